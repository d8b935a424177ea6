// CConfigSmeshPrev: the preceding device of one logger on its radio route (form 615): the
// interface unit (0) or another logger of the caller's list, which never offers the logger
// itself. The current one is preselected; a current one the list does not hold leaves the list
// without a choice, and OK then does nothing until one is chosen. The dialog sends nothing: the
// radio receiver pages of the device configuration keep the answer.
//
// LoggersRegisterSmeshPrev hands the dialog to those pages (their relay-dialog hook).
//
// User-interface thread.
#pragma once

#include <QString>

#include <memory>
#include <utility>
#include <vector>

#include "ui/dialog.h"

// The list's items (text and preceding address, in order) and the one selected (-1 none).
struct smesh_prev_choices_t {
    std::vector<std::pair<QString, int>> items;
    int selected = -1;
};
smesh_prev_choices_t SmeshPrevChoices(int configured, int preceding, const std::vector<int> &loggers);

namespace Ui {
class CConfigSmeshPrev;
}

class CConfigSmeshPrev : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 615;
    static constexpr unsigned IDC_CONFIGURED = 2649;
    static constexpr unsigned IDC_PRECEDING = 2667;

    explicit CConfigSmeshPrev(QWidget *parent = nullptr);
    ~CConfigSmeshPrev() override;

    int m_configured = 0;
    // In: the current preceding device (0 the interface); out after IDOK: the chosen one.
    int m_preceding = 0;
    // The caller's loggers by address, in its order.
    std::vector<int> m_loggers;

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    std::unique_ptr<Ui::CConfigSmeshPrev> form_;
};

void LoggersRegisterSmeshPrev();
void LoggersUnregisterSmeshPrev();
