// CDialogConfigUser: the dialog "Użytkownik" (form 298) that makes or edits one account of a
// server configuration (user/<n>): login, full name, password, rights, the two per-user flags
// and the devices and inputs the user may see (dev_rights/<n>). OK stores everything into the
// configuration before the dialog closes; a refusal keeps it open.
//
// Passwords: the edits are masked and start empty; a typed password is kept as the salted form
// of its digest (common/password.h), and one that matches the stored password (its salted form
// or an older plain digest) keeps "password" and "created". The typed texts are wiped when the
// dialog ends.
#pragma once

#include <QString>

#include <memory>
#include <string>
#include <vector>

#include "ui/dialog.h"

class CSite;
class CSiteConfig;
class QTreeWidgetItem;

namespace Ui {
class CDialogConfigUser;
}

class CDialogConfigUser : public vqxw::dialog {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 298;
    static constexpr unsigned IDC_LOGIN = 2981;
    static constexpr unsigned IDC_NAME = 2983;
    static constexpr unsigned IDC_PASSWORD = 2985;
    static constexpr unsigned IDC_PASSWORD2 = 2987;
    static constexpr unsigned IDC_RIGHTS_BLOCKED = 2990; // ... 2995 web only, in kRightsLetters order
    static constexpr unsigned IDC_IGNORE_ACTIVITY = 2996;
    static constexpr unsigned IDC_IGNORE_ALARM_GENERAL = 2997;
    static constexpr unsigned IDC_ALL_DEVICES = 2998;
    static constexpr unsigned IDC_DEVICES = 2999;
    static constexpr unsigned IDC_CHECK_ALL = 3000;
    static constexpr unsigned IDC_UNCHECK_ALL = 3001;
    // The letters of the rights buttons, in their order.
    static constexpr const char *kRightsLetters = "nrwsae";

    explicit CDialogConfigUser(QWidget *parent = nullptr);
    ~CDialogConfigUser() override;

    // Before the run: the configuration, the site (may be null) and, for an existing account,
    // its section number (empty: a new account).
    void SetConfig(CSiteConfig *config, CSite *site, const std::string &section = std::string());
    // The account's section number (a new one's once the dialog opened).
    const std::string &Section() const { return section_; }

    // A row of the device list: the device, the input (0 the whole device), its kind (0 the
    // whole device, 1 one input).
    struct device_row_t {
        int device = 0;
        int input = 0;
        int type = 0;
    };
    const std::vector<device_row_t> &DeviceRows() const { return rows_; }

  protected:
    void OnInitDialog() override;
    void OnOK() override;
    void OnDestroy() override;

  private:
    void FillDevices();
    void UpdateEnabling();
    void ClearPasswords();
    bool Refuse(unsigned string_id, QWidget *field, unsigned icon);

    std::unique_ptr<Ui::CDialogConfigUser> form_;
    CSiteConfig *config_ = nullptr;
    CSite *site_ = nullptr;
    std::string section_;
    bool new_account_ = true;
    std::string user_id_;
    std::vector<device_row_t> rows_;
};
