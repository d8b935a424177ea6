// CDialogConfigSiteUsers: the page "Użytkownicy" (form 380) of the basic server sheet: the list
// of the accounts that may log in to the server (added, edited and deleted through the user
// dialog, CDialogConfigUser) and the server-wide login rules: password expiry, the lock after
// failed logins and the inactivity disconnect. An account that lacks its login, name, password
// or rights is dropped from the configuration when the list is shown.
#pragma once

#include <QString>

#include <memory>
#include <string>

#include "ui/property_sheet.h"

class CSite;
class CSiteConfig;

namespace Ui {
class CDialogConfigSiteUsers;
}

// The rights text of a rights value by its first letter (empty for any other).
QString SrvCfgRightsText(const char *rights);

class CDialogConfigSiteUsers : public vqxw::property_page {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 380;
    static constexpr unsigned IDC_FILTER = 3801;
    static constexpr unsigned IDC_LIST = 3802;
    static constexpr unsigned IDC_ADD = 3803;
    static constexpr unsigned IDC_EDIT = 3804;
    static constexpr unsigned IDC_DELETE = 3805;
    static constexpr unsigned IDC_EXPIRY = 3806;
    static constexpr unsigned IDC_EXPIRY_DAYS = 3807;
    static constexpr unsigned IDC_LOCK = 3808;
    static constexpr unsigned IDC_INACTIVITY = 3809;
    static constexpr unsigned IDC_INACTIVITY_MINUTES = 3810;

    CDialogConfigSiteUsers(CSiteConfig *config, CSite *site, QWidget *parent = nullptr);
    ~CDialogConfigSiteUsers() override;

    // The section number of the account shown in a row.
    std::string RowSection(int row) const;

    // The user dialog on an account (empty: a new one); the list refreshed after OK.
    void EditUser(const std::string &section);
    void DeleteSelected();

  protected:
    void OnInitDialog() override;
    bool OnKillActive() override;

  private:
    void Refresh();
    void UpdateFields();
    void OnFilter(const QString &text);
    int SelectedRow() const;

    std::unique_ptr<Ui::CDialogConfigSiteUsers> form_;
    CSiteConfig *config_;
    CSite *site_;
    QString filter_;
};
