// CDialogConfigModifiedVarsEdit: "Powiązanie zmiennej modyfikowalnej" (form 477), the pair of a
// writable variable of the server (the controlled one) and the variable whose value the server
// writes into it (the controlling one), for the modified variables page. It only collects the
// two names; the page writes them.
#pragma once

#include <memory>

#include "srvcfg/config_vars.h"
#include "srvcfg/site_config_tree.h"
#include "ui/dialog.h"

namespace Ui {
class CDialogConfigModifiedVarsEdit;
}

class CDialogConfigModifiedVarsEdit : public vqxw::dialog {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 477;
    static constexpr unsigned IDC_CONTROLLED = 4771;
    static constexpr unsigned IDC_FEEDING = 4773;

    explicit CDialogConfigModifiedVarsEdit(QWidget *parent = nullptr);
    ~CDialogConfigModifiedVarsEdit() override;

    // The dialog's run: when no writable variable can be offered (none left without a binding
    // in add mode, or the site has no variables table) message 2295 and IDCANCEL without the
    // dialog; else the dialog's result.
    int Run();

    CSite *m_site = nullptr;
    CSiteConfig *m_config = nullptr;
    bool m_addMode = true;
    // In: the binding edited; out (OK): the two fields as they stand, either may be empty.
    CModifiedVarPair m_pair;

  protected:
    void OnInitDialog() override;
    void OnOK() override;

  private:
    std::unique_ptr<Ui::CDialogConfigModifiedVarsEdit> form_;
    srvcfg_binding_choices_t choices_;
};
