// The alarm output definitions page of the basic server sheet (form 367, "Wyjścia alarmowe"):
// the outputs of "alarm/out" with their kind images and info texts, a filter, and Add (the kind
// choice, form 370, then the kind's dialog), Edit, Copy and Delete. The page edits the sheet's
// configuration copy directly; its dialogs come from the kind table (AlarmOutKinds).
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "ui/property_sheet.h"

class CSite;
class CSiteConfig;
class CDialogConfigAlarmOut;
class QTreeWidgetItem;

namespace Ui {
class CDialogConfigAlarmOutSelection;
class CDialogConfigAlarmOuts;
} // namespace Ui

class CDialogConfigAlarmOutSelection : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 370;
    explicit CDialogConfigAlarmOutSelection(QWidget *parent = nullptr);
    ~CDialogConfigAlarmOutSelection() override;
    // The kind index of the checked button after IDOK; -1 for none.
    int Kind() const { return m_kind; }

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    std::unique_ptr<Ui::CDialogConfigAlarmOutSelection> form_;
    int m_kind = -1;
};

// The dialog of a kind index, set up for the output of path (empty: a new one); null for an
// index outside the table.
std::unique_ptr<CDialogConfigAlarmOut> MakeAlarmOutDialog(int kind, QWidget *parent);

class CDialogConfigAlarmOuts : public vqxw::property_page {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 367;
    static constexpr unsigned IDC_LIST = 1700;
    static constexpr unsigned IDC_ADD = 2009;
    static constexpr unsigned IDC_EDIT = 2010;
    static constexpr unsigned IDC_DELETE = 2011;
    static constexpr unsigned IDC_COPY = 2012;
    static constexpr unsigned IDC_FILTER = 3020;

    explicit CDialogConfigAlarmOuts(QWidget *parent = nullptr);
    ~CDialogConfigAlarmOuts() override;

    void SetSite(CSite *site) { m_site = site; }
    void SetConfig(CSiteConfig *config) { m_config = config; }

    // The operations (also the buttons').
    void Add();
    void Edit();
    void Copy();
    void Delete();
    void Refill();
    // Opens the dialog of kind on path (empty for a new output); for a copy, path is the
    // copied output's section.
    void Open(int kind, const std::string &path, bool copy);
    // Selects the row of that section number (tests, the sheet's initial selection).
    bool SelectNumber(unsigned number);

protected:
    void OnInitDialog() override;
    bool OnSetActive() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void OnSelectionChanged();
    void OnFilterChanged(const QString &text);
    // The selected row's section number; -1 for no selection.
    long long SelectedNumber() const;
    void AssignIds();

    std::unique_ptr<Ui::CDialogConfigAlarmOuts> form_;
    CSite *m_site = nullptr;
    CSiteConfig *m_config = nullptr;
    QString m_filter;
};
