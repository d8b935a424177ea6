// The three variable pages of the advanced server sheet, twins over one layout (a bold
// description line, a two-column list with a filter, "Dodaj", "Edytuj", "Usuń"):
//   CConfigVarsAlias    "Nazwy zmiennych" (form 524): the variables' short names (var/<n>);
//   CConfigVarsUser     "Zmienne użytkownika" (form 525): the user variables (user_var/<n>),
//                       added and edited through the user-variable wizard;
//   CConfigVarsModified "Zmienne modyfikowalne" (form 526): the bindings of the site's writable
//                       variables (modified_var/<n>).
// Every button writes through at once into the sheet's configuration copy; the lists are built
// again from it whenever a page is shown. An edit whose new name another entry already has is
// refused (the configuration-data error box) and both entries stay.
#pragma once

#include <QPushButton>
#include <QString>

#include <string>
#include <vector>

#include "srvcfg/config_vars.h"
#include "ui/property_sheet.h"

class QTreeWidget;

class CConfigVarsPage : public vqxw::property_page {
    Q_OBJECT
  public:
    static constexpr unsigned IDC_DESCRIPTION = 5241;
    static constexpr unsigned IDC_LIST = 5242;
    static constexpr unsigned IDC_FILTER = 5244;
    static constexpr unsigned IDC_ADD = 5245;
    static constexpr unsigned IDC_EDIT = 5246;
    static constexpr unsigned IDC_DELETE = 5247;

    // Builds the list again.
    virtual void Refresh() = 0;

    // The rows as listed (hidden ones included) and whether a row is hidden by the filter.
    const std::vector<srvcfg_var_row_t> &Rows() const { return rows_; }
    bool RowHidden(int row) const;

  protected:
    CConfigVarsPage(unsigned template_id, CSiteConfig *config, CSite *site, QWidget *parent);
    // After the form is set up: the second column's title and width; typing_both: the typed
    // filter looks at both columns (else the first only).
    void SetUp(unsigned column_id, int width, bool typing_both);

    void OnInitDialog() override;
    bool OnSetActive() override;

    // The list shows rows; filter_first: the stored filter applied to the first column.
    void ShowRows(std::vector<srvcfg_var_row_t> rows, bool filter_first);
    int SelectedRow() const;
    QTreeWidget *List() const;
    // The question of string_id with the row's first column in place of "%s": true for Yes.
    bool AskAboutRow(unsigned string_id, int row);

    virtual void OnAdd() = 0;
    virtual void OnEdit(int row) = 0;
    virtual void OnDelete(int row) = 0;
    // Whether "Dodaj" and "Edytuj" can open their dialog.
    virtual bool CanOpen() const { return true; }

    CSiteConfig *config_;
    CSite *site_;
    std::vector<srvcfg_var_row_t> rows_;

  private:
    void ApplyFilter(bool both);
    void OnFilter(const QString &text);
    void UpdateButtons();
    void FitFirstColumn();

    QString filter_;
    int second_width_ = 0;
    bool typing_both_ = true;
};

class CConfigVarsAlias : public CConfigVarsPage {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 524;
    CConfigVarsAlias(CSiteConfig *config, CSite *site, QWidget *parent = nullptr);
    void Refresh() override;

  protected:
    void OnInitDialog() override;
    void OnAdd() override;
    void OnEdit(int row) override;
    void OnDelete(int row) override;
};

class CConfigVarsUser : public CConfigVarsPage {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 525;
    CConfigVarsUser(CSiteConfig *config, CSite *site, QWidget *parent = nullptr);
    void Refresh() override;

  protected:
    void OnAdd() override;
    void OnEdit(int row) override;
    void OnDelete(int row) override;
    bool CanOpen() const override;
};

class CConfigVarsModified : public CConfigVarsPage {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 526;
    CConfigVarsModified(CSiteConfig *config, CSite *site, QWidget *parent = nullptr);
    void Refresh() override;

  protected:
    void OnAdd() override;
    void OnEdit(int row) override;
    void OnDelete(int row) override;
};
