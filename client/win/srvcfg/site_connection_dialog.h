// The dialogs of one server of the client's server list: CDialogConfigSiteConnection (dialog
// 276, "Serwer") turns the operator's entries into a connection path and back and edits the
// remembered login and the connection mode; CDialogConfigSiteConnectionSetup (dialog 567,
// "Połączenie z serwerem") edits only the login and the connection mode of the server on this
// computer, whose path is fixed. Neither touches a configuration tree: the caller sets the
// fields before DoModal and reads them after IDOK.
//
// "Lista serwerów ..." beside the relay address reads the relay's list of registered servers
// (srvcfg_proxy_list_read, on a worker thread while the dialog waits disabled) and shows it
// (srvcfg_proxy_site_list_dialog); a failed read shows 2011. The button is there while both
// slots are set and the relay edits are enabled.
//
// Passwords: the field holds the stored digest (MakePasswordHash of the typed text), never the
// text. The password edit never shows a stored digest: it shows a fixed placeholder that stands
// for "unchanged"; OK keeps the digest while the placeholder is there, empties it when the edit
// was cleared and replaces it by the digest of anything else typed. Every password edit is
// masked and emptied when the dialog goes.
//
// The path rules are free functions (site_connection_*) so that tests read them as tables.
// User-interface thread only (the list read aside).
#pragma once

#include <QString>
#include <memory>

#include "ui/dialog.h"

namespace Ui {
class CDialogConfigSiteConnection;
class CDialogConfigSiteConnectionSetup;
}

// The address kinds of dialog 276.
enum : int {
    SITE_ADDRESS_NONE = -1,
    SITE_ADDRESS_TCP = 0,   // "Stały adres TCP/IP": inet:tcp/<host>[/<port>]
    SITE_ADDRESS_PROXY = 1, // "Proxy": proxy:<relay>/<name>/<relay password>
    SITE_ADDRESS_OTHER = 2, // "Inny": the path as typed
};

// A connection path split into the dialog's address edits.
struct site_connection_address_t {
    int kind = SITE_ADDRESS_NONE;
    QString host;           // host or host:port
    QString relay;          // the relay's address
    QString name;           // the server's name at the relay
    QString relay_password; // as stored in the path
    QString other;
};

// The edits shown for a path ("tcp:" and "inet:tcp/" with every '/' shown as ':'; "proxy:" split
// at its first two '/'; any other non-empty path as "Inny"; empty: no kind).
site_connection_address_t site_connection_parse(const QString &path);
// The message id refusing the address (0 when it passes): 1224, 1225, 2751, 1226, 1227, 1228.
unsigned site_connection_check(const site_connection_address_t &address);
// The path of a checked address.
QString site_connection_path(const site_connection_address_t &address);
// Whether a login and a password edit may be stored together: with "remember", both or
// neither must be empty.
bool site_connection_login_complete(bool remember, const QString &login, const QString &password_edit);
// The digest after OK from the stored one and what the password edit holds.
std::string site_connection_password(const std::string &stored, const QString &edit);
// The placeholder the password edit shows for a stored digest.
QString site_connection_placeholder();

// The connection modes ("connect").
enum : int { SITE_MODE_MANUAL = 0, SITE_MODE_AT_START = 1, SITE_MODE_TEMPORARY = 2 };

class CDialogConfigSiteConnection : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 276;
    // Controls of the form.
    static constexpr unsigned IDC_GROUP_ADDRESS = 1247, IDC_GROUP_USER = 1248, IDC_GROUP_CONNECT = 1249;
    static constexpr unsigned IDC_KIND_TCP = 1231, IDC_KIND_PROXY = 1232, IDC_KIND_OTHER = 1233;
    static constexpr unsigned IDC_HOST = 1234, IDC_RELAY = 1235, IDC_RELAY_NAME = 1236,
                              IDC_RELAY_PASSWORD = 1237, IDC_OTHER = 1238;
    // "Lista serwerów ...": the servers registered at the typed relay.
    static constexpr unsigned IDC_RELAY_LIST = 1239;
    static constexpr unsigned IDC_ASK = 1240, IDC_REMEMBER = 1241, IDC_LOGIN = 1242, IDC_PASSWORD = 1243;
    static constexpr unsigned IDC_MANUAL = 1244, IDC_AT_START = 1245, IDC_TEMPORARY = 1246;

    explicit CDialogConfigSiteConnection(QWidget *parent = nullptr);
    ~CDialogConfigSiteConnection() override;

    // Fields (in before DoModal, out after IDOK).
    QString m_path;
    int m_addressKind = SITE_ADDRESS_NONE; // derived from the path at opening
    QString m_login;
    std::string m_password; // the stored digest or empty
    int m_remember = 0;     // 0 "Pytaj przy każdym połączeniu", 1 "Zapamiętaj nazwę i hasło"
    int m_connect = SITE_MODE_MANUAL;
    bool m_addressEditable = true;

protected:
    void OnInitDialog() override;
    void OnOK() override;
    void OnDestroy() override;

private:
    void UpdateAddressControls();
    void UpdateUserControls();
    void OnRelayList();
    int ChosenKind() const;
    bool Refuse(unsigned message, QWidget *field);

    std::unique_ptr<Ui::CDialogConfigSiteConnection> form_;
};

class CDialogConfigSiteConnectionSetup : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 567;
    static constexpr unsigned IDC_GROUP_USER = 1248, IDC_GROUP_CONNECT = 1249;
    static constexpr unsigned IDC_ASK = 1240, IDC_REMEMBER = 1241, IDC_LOGIN = 1242, IDC_PASSWORD = 1243;
    static constexpr unsigned IDC_MANUAL = 1244, IDC_AT_START = 1245, IDC_TEMPORARY = 1246;

    explicit CDialogConfigSiteConnectionSetup(QWidget *parent = nullptr);
    ~CDialogConfigSiteConnectionSetup() override;

    QString m_login;
    std::string m_password;
    int m_remember = 0;
    int m_connect = SITE_MODE_MANUAL;

protected:
    void OnInitDialog() override;
    void OnOK() override;
    void OnDestroy() override;

private:
    void UpdateUserControls();

    std::unique_ptr<Ui::CDialogConfigSiteConnectionSetup> form_;
};
