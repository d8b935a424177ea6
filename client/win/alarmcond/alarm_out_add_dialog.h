// CDialogConfigAlarmOutAdd (dialog 842, "Wyjście alarmowe"): the choice of one defined alarm
// output for an alarm, and whether the alarm uses settings of its own for it. The alarm dialogs
// run it to add an output reference to the alarm they edit, or to change one: the caller sets
// the alarm's kind, the configuration, the output id already chosen (0 for a new reference, and
// the list is then locked on it otherwise) and the own-settings flag; after IDOK it reads the
// chosen output's id and the flag, writes the reference ("cfg_id") and, with the flag, runs the
// output's parameter dialog.
//
// Controls: 3362 the outputs (sorted by name, item data the output's "id"), 3363 the
// own-settings box, whose state names the OK button: "Dalej" while checked, "OK" otherwise.
// A periodical report offers only e-mail and SMS outputs; an output kind without per-alarm
// parameters clears and disables the box.
#pragma once

#include <QString>
#include <memory>
#include <string>

#include "ui/dialog.h"

namespace Ui {
class CDialogConfigAlarmOutAdd;
}
class CSiteConfig;

class CDialogConfigAlarmOutAdd : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 842;
    static constexpr unsigned IDC_OUTPUT = 3362;
    static constexpr unsigned IDC_OWN_SETTINGS = 3363;

    explicit CDialogConfigAlarmOutAdd(QWidget *parent = nullptr);
    ~CDialogConfigAlarmOutAdd() override;

    // Inputs: the alarm's kind ("db", "device", "general", "log", "periodical_report", "var"),
    // the configuration (not owned), the chosen output id (0: a new reference), the flag.
    // Results after IDOK: m_outputId and m_ownSettings.
    std::string m_kind;
    CSiteConfig *m_config = nullptr;
    int m_outputId = 0;
    bool m_ownSettings = false;

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    void OnOutputChosen();
    void UpdateOkText();

    std::unique_ptr<Ui::CDialogConfigAlarmOutAdd> form_;
};
