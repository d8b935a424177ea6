// The configuration wizard's server set-up pages, between the action page and the finish page:
// - 600 CDialogConfigWizardStepSite: the server to change, from the client's server list;
// - 485 CDialogConfigWizardStepType: the installation type;
// - 486 CDialogConfigWizardStepServer: the server kind (local service or in the client);
// - 492 CDialogConfigWizardStepServerViewer: the connection of a remote server;
// - 490 CDialogConfigWizardStepServerSummary: the choice summed up; leaving it applies the
//   server kind to the client's server list (CDialogConfigWizard::ApplyServerKind);
// - 491, 487, 488 CDialogConfigWizardStepServerGeneral / ...Devices / ...Users: the basic
//   server sheet in its name, devices and users mode, on the wizard's configuration copy;
// - 494 CDialogConfigWizardStepServerConnection: how the client connects to its local service.
// What the pages write of the client goes into the wizard's copy of the client configuration
// (the server's section under "site": "path", "connect", "login", "password"); the server's
// configuration changes only through the sheets. A sheet button does nothing while the wizard
// has no server. The pages are registered into the wizard by the shell's start-up
// (ConfigWizardAddSetupPages).
//
// User-interface thread only.
#pragma once

#include <QString>
#include <memory>
#include <string>

#include "shell/config_wizard.h"

namespace Ui {
class CDialogConfigWizardStepSite;
class CDialogConfigWizardStepType;
class CDialogConfigWizardStepServer;
class CDialogConfigWizardStepServerViewer;
class CDialogConfigWizardStepServerSummary;
class CDialogConfigWizardStepServerGeneral;
class CDialogConfigWizardStepDevices;
class CDialogConfigWizardStepUsers;
class CDialogConfigWizardStepServerConnection;
}

class QTreeWidget;

// Registers the nine set-up pages into the wizard.
void ConfigWizardAddSetupPages();

// What the server's connection dialog edits of a server section of the client configuration.
struct config_wizard_connection_t {
    QString path;
    int connect = 0;
    bool remember = false; // "Zapamiętaj nazwę i hasło"
    QString login;
    std::string password; // the stored digest
};
// The dialog's fields from the section (nullptr: empty ones): the login and the password only
// when both are there and not empty.
config_wizard_connection_t ConfigWizardReadConnection(const cfg_node_t *tree, const cfg_node_t *section);
// The server section under "site" of the tree whose "path" is exactly path; nullptr when none
// (or path is nullptr).
cfg_node_t *ConfigWizardFindSiteSection(cfg_node_t *tree, const char *path);

// A set-up page: a wizard page that also runs the server's connection dialog.
class config_wizard_setup_page : public config_wizard_page {
    Q_OBJECT
public:
    using config_wizard_page::config_wizard_page;

protected:
    // The connection dialog filled from con; false when cancelled (con is then as it was).
    bool RunConnectionDialog(config_wizard_connection_t &con, bool path_editable);
};

class CDialogConfigWizardStepSite : public config_wizard_setup_page {
    Q_OBJECT
public:
    static constexpr int IDD = CONFIG_WIZARD_PAGE_SITE;
    static constexpr unsigned IDC_LIST = 1700;

    explicit CDialogConfigWizardStepSite(CDialogConfigWizard &wizard);
    ~CDialogConfigWizardStepSite() override;

    bool OnCreatePage() override;
    void OnSetActive() override { FillList(); }
    int OnWizardNext() override;

    // One row per server section of the wizard's client configuration, in its order.
    void FillList();
    QTreeWidget *List() const;

private:
    std::unique_ptr<Ui::CDialogConfigWizardStepSite> form_;
};

class CDialogConfigWizardStepType : public config_wizard_setup_page {
    Q_OBJECT
public:
    static constexpr int IDD = CONFIG_WIZARD_PAGE_TYPE;
    // The radios by installation type (0 devices, 1 client, 2 mushroom house, 3 demonstration).
    static constexpr unsigned kRadio[4] = {2258, 2260, 2259, 2261};

    explicit CDialogConfigWizardStepType(CDialogConfigWizard &wizard);
    ~CDialogConfigWizardStepType() override;

    bool OnCreatePage() override;
    void OnSetActive() override;
    int OnWizardNext() override;
    // The chosen type, -1 none.
    int Choice() const;

private:
    std::unique_ptr<Ui::CDialogConfigWizardStepType> form_;
};

class CDialogConfigWizardStepServer : public config_wizard_setup_page {
    Q_OBJECT
public:
    static constexpr int IDD = CONFIG_WIZARD_PAGE_SERVER;
    // The radios by server kind (0 local service, 1 in the client).
    static constexpr unsigned kRadio[2] = {2259, 2260};

    explicit CDialogConfigWizardStepServer(CDialogConfigWizard &wizard);
    ~CDialogConfigWizardStepServer() override;

    void OnSetActive() override;
    int OnWizardNext() override;
    int Choice() const;

private:
    std::unique_ptr<Ui::CDialogConfigWizardStepServer> form_;
};

class CDialogConfigWizardStepServerViewer : public config_wizard_setup_page {
    Q_OBJECT
public:
    static constexpr int IDD = CONFIG_WIZARD_PAGE_SERVER_VIEWER;
    static constexpr unsigned IDC_REMOTE = 2269;

    explicit CDialogConfigWizardStepServerViewer(CDialogConfigWizard &wizard);
    ~CDialogConfigWizardStepServerViewer() override;

    int OnWizardNext() override;
    // "Zdalny serwer".
    void OnRemote();

private:
    std::unique_ptr<Ui::CDialogConfigWizardStepServerViewer> form_;
};

class CDialogConfigWizardStepServerSummary : public config_wizard_setup_page {
    Q_OBJECT
public:
    static constexpr int IDD = CONFIG_WIZARD_PAGE_SERVER_SUMMARY;
    static constexpr unsigned IDC_TEXT = 2266, IDC_WARNING = 2268;

    explicit CDialogConfigWizardStepServerSummary(CDialogConfigWizard &wizard);
    ~CDialogConfigWizardStepServerSummary() override;

    bool OnCreatePage() override;
    void OnSetActive() override;
    int OnWizardNext() override;

private:
    std::unique_ptr<Ui::CDialogConfigWizardStepServerSummary> form_;
};

class CDialogConfigWizardStepServerGeneral : public config_wizard_setup_page {
    Q_OBJECT
public:
    static constexpr int IDD = CONFIG_WIZARD_PAGE_SERVER_GENERAL;
    static constexpr unsigned IDC_GENERAL = 2267;

    explicit CDialogConfigWizardStepServerGeneral(CDialogConfigWizard &wizard);
    ~CDialogConfigWizardStepServerGeneral() override;

private:
    std::unique_ptr<Ui::CDialogConfigWizardStepServerGeneral> form_;
};

class CDialogConfigWizardStepDevices : public config_wizard_setup_page {
    Q_OBJECT
public:
    static constexpr int IDD = CONFIG_WIZARD_PAGE_DEVICES;
    static constexpr unsigned IDC_DEVICES = 2260;

    explicit CDialogConfigWizardStepDevices(CDialogConfigWizard &wizard);
    ~CDialogConfigWizardStepDevices() override;

    int OnWizardNext() override;

private:
    std::unique_ptr<Ui::CDialogConfigWizardStepDevices> form_;
};

class CDialogConfigWizardStepUsers : public config_wizard_setup_page {
    Q_OBJECT
public:
    static constexpr int IDD = CONFIG_WIZARD_PAGE_USERS;
    static constexpr unsigned IDC_USERS = 2261;

    explicit CDialogConfigWizardStepUsers(CDialogConfigWizard &wizard);
    ~CDialogConfigWizardStepUsers() override;

    int OnWizardNext() override;

private:
    std::unique_ptr<Ui::CDialogConfigWizardStepUsers> form_;
};

class CDialogConfigWizardStepServerConnection : public config_wizard_setup_page {
    Q_OBJECT
public:
    static constexpr int IDD = CONFIG_WIZARD_PAGE_SERVER_CONNECTION;
    static constexpr unsigned IDC_CONNECTION = 2276;

    explicit CDialogConfigWizardStepServerConnection(CDialogConfigWizard &wizard);
    ~CDialogConfigWizardStepServerConnection() override;

    int OnWizardNext() override;
    // "Połączenie".
    void OnConnection();

private:
    std::unique_ptr<Ui::CDialogConfigWizardStepServerConnection> form_;
    bool ask_ = true; // the question is asked once per wizard run
};
