// CDialogCollectiveWindConfig: the wind rose's own settings (dialog 809, "Ustawienia
// dodatkowe"): whether the arrow shows where the wind comes from (3241) or where it blows to
// (3242), and whether the value is shown (3243). The caller sets the record's two flags, runs
// it, and after IDOK reads them back.
#pragma once

#include <memory>

#include "ui/dialog.h"

namespace Ui {
class CDialogCollectiveWindConfig;
}

class CDialogCollectiveWindConfig : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 809;
    static constexpr unsigned IDC_FROM = 3241;
    static constexpr unsigned IDC_TO = 3242;
    static constexpr unsigned IDC_SHOW_VALUE = 3243;

    explicit CDialogCollectiveWindConfig(QWidget *parent = nullptr);
    ~CDialogCollectiveWindConfig() override;

    // The record's show_inverted and show_value.
    int m_show_inverted = 0;
    int m_show_value = 1;

protected:
    void DoDataExchange(vqxw::data_exchange &dx) override;

private:
    std::unique_ptr<Ui::CDialogCollectiveWindConfig> form_;
};
