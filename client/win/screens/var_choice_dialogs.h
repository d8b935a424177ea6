// The two dialogs that pick one variable out of long lists, both filtered by typed text:
// CDialogCollectiveControlValue binds a screen control to the variable it shows and decides
// whether the operator may write it through the control; CDialogCollectiveFunctionAdd picks
// the variable behind one parameter ("X1" .. "X20") of a computed variable's formula.
// User-interface thread; each site's variables table is read only while it is locked.
#pragma once

#include <QRect>
#include <QString>

#include <memory>
#include <string>
#include <vector>

#include "screens/screen_model.h"
#include "ui/dialog.h"

class CCollectiveControl;
class CSite;
class CSiteConfig;
class CSiteList;
class QComboBox;

namespace Ui {
class CDialogCollectiveControlValue;
class CDialogCollectiveFunctionAdd;
} // namespace Ui

// Where the binding dialog of size dialog goes beside the control's rectangle (both in screen
// coordinates; screen_top: the top of the screen): centred over the control, above it when
// the control's top lies more than the dialog's height plus 100 below the screen's top, else
// below it.
QPoint ScreenValueDialogPlace(const QRect &control, const QSize &dialog, int screen_top);

// The variable binding (dialog 475). Set m_record (a copy of the control's) and m_owner, run;
// on IDOK m_record carries the chosen first variable and var_control_mode.
class CDialogCollectiveControlValue : public vqxw::dialog {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 475;
    static constexpr unsigned IDC_FILTER = 3020, IDC_VARIABLE = 2381, IDC_VIEW = 2386, IDC_CONTROL = 2387;

    explicit CDialogCollectiveControlValue(QWidget *parent = nullptr);
    ~CDialogCollectiveControlValue() override;

    CCollectiveControlType m_record;
    QWidget *m_owner = nullptr;
    // The sites listed (the application's unless a test sets one).
    CSiteList *m_sites = nullptr;
    int m_mode = -1;

    // The entries of the list in their order: full name and writable flag.
    QComboBox *List() const;
    std::string EntryName(int row) const;
    bool EntryWritable(int row) const;

  protected:
    void OnInitDialog() override;
    void OnOK() override;

  private:
    void Fill();
    void OnSelectionChanged();
    int ChosenEntry() const;

    std::unique_ptr<Ui::CDialogCollectiveControlValue> form_;
    QString m_filter;
    std::vector<std::string> m_names;
    std::vector<bool> m_writable;
};

// The binding of a control: the dialog over a copy of its record, given back on OK. False when
// cancelled.
bool ScreenChooseControlVariable(CCollectiveControl &control, QWidget *parent);

// The parameter variable (dialog 468). Set m_site, m_config, m_own_name and m_parameter (and
// m_variable when editing), run; on IDOK m_variable is the chosen plain name and m_parameter
// one of "X1" .. "X20".
class CDialogCollectiveFunctionAdd : public vqxw::dialog {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 468;
    static constexpr unsigned IDC_PARAMETER = 2399, IDC_FILTER = 3020, IDC_VARIABLE = 2397;

    explicit CDialogCollectiveFunctionAdd(QWidget *parent = nullptr);
    ~CDialogCollectiveFunctionAdd() override;

    CSite *m_site = nullptr;
    const CSiteConfig *m_config = nullptr;
    std::string m_own_name;
    std::string m_variable;
    std::string m_parameter;

    QComboBox *List() const;
    std::string EntryName(int row) const;

  protected:
    void OnInitDialog() override;
    void OnOK() override;

  private:
    void Fill();

    std::unique_ptr<Ui::CDialogCollectiveFunctionAdd> form_;
    QString m_filter;
    std::vector<std::string> m_names;
};
