// CDialogLogDataFilter (dialog 399, "Filtr danych - wybierz dane do pokazania"): a check list of
// the values of one column of an event report; the caller's map from each value text to its
// shown flag goes in, and OK writes every row's check back into it (Cancel leaves it as it was).
// The list (1700) takes the place of 2685: column 0 "Pokaż" with the checks, column 1 the
// values under the caller's title, sorted ascending.
#pragma once

#include <QString>

#include <map>
#include <memory>

#include "ui/dialog.h"

namespace Ui {
class CDialogLogDataFilter;
}
class CReportCtrl;

class CDialogLogDataFilter : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 399;
    static constexpr unsigned IDC_LIST = 1700;
    static constexpr unsigned IDC_CHECK_ALL = 2765;
    static constexpr unsigned IDC_UNCHECK_ALL = 2766;

    explicit CDialogLogDataFilter(QWidget *parent = nullptr);
    ~CDialogLogDataFilter() override;

    // Set before DoModal: the values with their shown flags (nonzero: shown), the values' title.
    std::map<QString, int> *m_map = nullptr;
    QString m_title;

    CReportCtrl *List() const { return list_; }
    // Row i's check (the press on its check box inverts it).
    bool RowChecked(int row) const;
    void ToggleRow(int row);

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    void CheckAll(bool on);

    std::unique_ptr<Ui::CDialogLogDataFilter> form_;
    CReportCtrl *list_ = nullptr;
};
