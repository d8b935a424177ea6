// CDialogConfigVarWizard (dialog 728, "Kreator konfiguracji"): the user-variable wizard that the
// user variables page opens for "Dodaj" and "Edytuj". It edits one CUserVarDef in memory and
// never writes the configuration; the caller takes the definition when the run ended with
// "Zakończ" (kFinishResult). Pages, in the order they are added:
//   518 type step (name and type)      517 function step (formula and arguments, type 2 only)
//   519 value settings step (info)     573 logging step (recording interval)
// A plain user variable goes type -> value settings -> logging; a function type -> function ->
// value settings -> logging. "< Cofnij" walks back the pages left with "Dalej >".
//
// The value settings step's info string is built by SrvCfgBuildVarInfo (srvcfg/user_var_info.h,
// no widgets); the page only gathers the controls into its input.
//
// User-interface thread only; one modal run per object.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "controls/wizard.h"
#include "srvcfg/site_config_tree.h"
#include "srvcfg/user_var_info.h"
#include "ui/slot.h"

class CSite;
class QTreeWidgetItem;

namespace Ui {
class CDialogConfigVarWizardStepType;
class CDialogConfigVarWizardStepFunction;
class CDialogConfigVarWizardStepVar;
class CDialogConfigVarWizardStepLog;
} // namespace Ui

// ---- The argument dialog of the function step -------------------------------------------------

// The variable-choice dialog of a function's argument, built with another folder: true on OK with
// *arg_name (one of "X1" to "X20") and *var_name (the variable's name in the site's table or a
// user variable's name) chosen. own_name: the variable being defined (never offered). While it
// is empty "Dodaj" and "Edytuj" are disabled.
extern vqxw::slot<bool(QWidget *parent, CSite *site, CSiteConfig *config, const std::string &own_name,
                       std::string *arg_name, std::string *var_name)>
    srvcfg_function_arg_dialog;

// ---- The wizard and its pages -----------------------------------------------------------------

class CDialogConfigVarWizard;

// The look of the wizard's pages: the bold 16-pixel title and the picture band.
void SrvCfgStyleWizardPage(CNewWizPage &page);

class CDialogConfigVarWizardStepType : public CNewWizPage {
    Q_OBJECT
  public:
    static constexpr int IDD = 518;
    static constexpr unsigned IDC_NAME = 5181, IDC_FULL_NAME = 5183;
    static constexpr unsigned kRadio[4] = {5185, 5186, 5187, 5188};
    static constexpr int kRadioType[4] = {1, 2, 4, 3};

    explicit CDialogConfigVarWizardStepType(CDialogConfigVarWizard &wizard);
    ~CDialogConfigVarWizardStepType() override;

    bool OnCreatePage() override;
    int OnWizardNext() override;
    int OnWizardBack() override;
    int RadioIndex() const;

    CUserVarDef *m_def = nullptr;

  private:
    void UpdateFullName();
    CDialogConfigVarWizard &wizard_;
    std::unique_ptr<Ui::CDialogConfigVarWizardStepType> form_;
};

class CDialogConfigVarWizardStepFunction : public CNewWizPage {
    Q_OBJECT
  public:
    static constexpr int IDD = 517;
    static constexpr unsigned IDC_FORMULA = 5171, IDC_LIST = 5173, IDC_ADD = 5174, IDC_EDIT = 5175,
                              IDC_DELETE = 5176;

    explicit CDialogConfigVarWizardStepFunction(CDialogConfigVarWizard &wizard);
    ~CDialogConfigVarWizardStepFunction() override;

    bool OnCreatePage() override;
    int OnWizardNext() override;
    int OnWizardBack() override;
    // The rows are stored on "Zakończ" too (strictly for a function), so that an edit made just
    // before finishing is kept.
    bool OnWizardFinish() override;
    bool SaveFunction(bool strict);

    void OnAdd();
    void OnEdit();
    void OnDelete();

    CUserVarDef *m_def = nullptr;
    CSite *m_site = nullptr;
    CSiteConfig *m_config = nullptr;
    // The full variable name of each row.
    std::vector<std::string> m_argVars;

  private:
    void AppendRow(const std::string &arg, const std::string &var);
    CDialogConfigVarWizard &wizard_;
    std::unique_ptr<Ui::CDialogConfigVarWizardStepFunction> form_;
};

class CDialogConfigVarWizardStepVar : public CNewWizPage {
    Q_OBJECT
  public:
    static constexpr int IDD = 519;
    static constexpr unsigned IDC_VALUE_TYPE = 5191, IDC_UNIT = 5193, IDC_FIXED = 5194, IDC_DECIMALS = 5196,
                              IDC_MIN = 5198, IDC_MAX = 5200, IDC_INITIAL = 5202;

    explicit CDialogConfigVarWizardStepVar(CDialogConfigVarWizard &wizard);
    ~CDialogConfigVarWizardStepVar() override;

    bool OnCreatePage() override;
    int OnWizardNext() override;
    int OnWizardBack() override;
    bool OnWizardFinish() override { return BuildInfo(); }
    bool BuildInfo();
    // The value-type rule and the decimals rule.
    void OnValueType();
    void OnFixedDecimals();

    CUserVarDef *m_def = nullptr;

  private:
    CDialogConfigVarWizard &wizard_;
    std::unique_ptr<Ui::CDialogConfigVarWizardStepVar> form_;
};

class CDialogConfigVarWizardStepLog : public CNewWizPage {
    Q_OBJECT
  public:
    static constexpr int IDD = 573;
    static constexpr unsigned IDC_LOG = 5731, IDC_INTERVAL_LABEL = 5732, IDC_INTERVAL = 5733;

    explicit CDialogConfigVarWizardStepLog(CDialogConfigVarWizard &wizard);
    ~CDialogConfigVarWizardStepLog() override;

    bool OnCreatePage() override;
    int OnWizardNext() override;
    int OnWizardBack() override;
    bool OnWizardFinish() override;
    // Stores the interval. A stored interval of a day or more that the operator left alone is
    // written back as it was (the picker shows it modulo a day).
    void SaveLog();
    void OnLogClicked();

    CUserVarDef *m_def = nullptr;

  private:
    CDialogConfigVarWizard &wizard_;
    std::unique_ptr<Ui::CDialogConfigVarWizardStepLog> form_;
    int loaded_log_ = 0;
    bool touched_ = false;
};

// Holds the pages so that they outlive the frame's teardown (the first base).
struct srvcfg_var_wizard_pages {
    std::unique_ptr<CDialogConfigVarWizardStepType> type;
    std::unique_ptr<CDialogConfigVarWizardStepFunction> function;
    std::unique_ptr<CDialogConfigVarWizardStepVar> var;
    std::unique_ptr<CDialogConfigVarWizardStepLog> log;
};

// (No Q_OBJECT: the page holder must be the first base, and the wizard adds no signals.)
class CDialogConfigVarWizard : private srvcfg_var_wizard_pages, public CNewWizDialog {
  public:
    static constexpr unsigned IDD = 728;
    static constexpr unsigned IDC_FRAME = 1010;

    explicit CDialogConfigVarWizard(QWidget *parent = nullptr);
    ~CDialogConfigVarWizard() override;

    int GetNextPage(int current);
    int GetPrevPage();
    const std::vector<int> &History() const { return history_; }

    std::string m_varName;
    CSite *m_site = nullptr;
    CSiteConfig *m_config = nullptr;
    CUserVarDef m_def;

  protected:
    void OnInitDialog() override;

  private:
    void OnFinish();
    std::vector<int> history_;
};
