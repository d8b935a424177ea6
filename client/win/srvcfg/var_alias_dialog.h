// CDialogConfigVarAlias: "Nazwa zmiennej" (form 520), a variable of the site and the short name
// that clients show instead of its full name, for the aliases page. A new alias is offered only
// for variables without one (those of the variables table and those known only from the local
// cache's history tables); an edited one keeps its variable. It only collects the two texts;
// the page writes them.
#pragma once

#include <QString>

#include <memory>
#include <string>
#include <vector>

#include "srvcfg/config_vars.h"
#include "ui/dialog.h"

namespace Ui {
class CDialogConfigVarAlias;
}

class CDialogConfigVarAlias : public vqxw::dialog {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 520;
    static constexpr unsigned IDC_FILTER = 5201;
    static constexpr unsigned IDC_NAME = 5203;
    static constexpr unsigned IDC_ALIAS = 5205;

    explicit CDialogConfigVarAlias(QWidget *parent = nullptr);
    ~CDialogConfigVarAlias() override;

    CSite *m_site = nullptr;
    // In: empty for a new alias, else the variable edited; out (OK): the chosen variable.
    std::string m_name;
    // In: the alias edited; out (OK): the alias, trimmed.
    std::string m_alias;

  protected:
    void OnInitDialog() override;
    void OnOK() override;

  private:
    void Fill();
    void OnFilter(const QString &text);
    // The full name behind the selected item; empty when none is selected.
    std::string SelectedName() const;

    std::unique_ptr<Ui::CDialogConfigVarAlias> form_;
    QString filter_;
    std::vector<std::string> names_;
};
