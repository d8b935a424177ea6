// CDialogConfigSiteManager (dialog 255, "Serwery"): the list of servers this client connects
// to, edited in the dialog's own copy of the client configuration ("vqxc.cfg"): only the
// server sections, the children of "site". A remote server is one row (its section's name in
// the row); the server on this computer is the check box "Obsługa serwera na lokalnym
// komputerze" with its two kinds, the system service ("local:") and the server inside the
// client ("local_internal:"), whose section the site list's conversions keep single.
//
// Every change is made at once in the dialog's tree; Cancel drops it. The menu command
// "&Serwery" (CApp::OnSites) copies the client configuration in, and on OK makes a backup and
// hands the copy to the site list, which saves it (atomically, mode 0600). Remembered
// passwords are digests, shown by no control and written to no log.
//
// User-interface thread only.
#pragma once

#include <QString>
#include <memory>

#include "controls/config_tree.h"
#include "ui/dialog.h"

namespace Ui {
class CDialogConfigSiteManager;
}
class CSiteList;
class QTreeWidgetItem;

class CDialogConfigSiteManager : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 255;
    static constexpr unsigned IDC_LOCAL_HEADING = 1390, IDC_LOCAL = 1391, IDC_LOCAL_SERVICE = 1392,
                              IDC_LOCAL_IN_CLIENT = 1393, IDC_LOCAL_SETUP = 1394, IDC_REMOTE_HEADING = 1395,
                              IDC_LIST = 1396, IDC_ADD = 1397, IDC_EDIT = 1398, IDC_DELETE = 1399;

    // sites: whose tree conversions the local-server rule runs (the application's list).
    explicit CDialogConfigSiteManager(CSiteList *sites, QWidget *parent = nullptr);
    ~CDialogConfigSiteManager() override;

    // The dialog's tree: the caller fills it with a copy of the client configuration before
    // DoModal and reads it after IDOK.
    CConfigTree &Config() { return m_config; }

    // The list's rows: the server section of each, and the texts of a row's columns.
    int RowCount() const;
    QString RowSection(int row) const;
    QString RowText(int row, int column) const;
    // Selects a row (-1 none), as a click does.
    void SelectRow(int row);

    // The button handlers (public for the scripted runs of tests and keys).
    void OnAdd();
    void OnEdit();
    void OnDelete();
    void OnLocalSetup();

    // The readable text of a "connect" value in the list.
    static QString ConnectText(int connect);

protected:
    void OnInitDialog() override;
    void OnOK() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FillList();
    void UpdateButtons();
    // The local-server rule: the check box's state, or the kind just chosen.
    void OnLocalCheck();
    void OnLocalKind(bool in_client);
    void SetLocalKind(int kind); // 0 none, 1 service, 2 in the client (no handlers run)
    cfg_node_t *SelectedSection();
    // Writes a server's login and password (remember) or deletes both; false when a write
    // was refused.
    bool WriteLogin(const std::string &section, bool remember, const QString &login, const std::string &digest);

    std::unique_ptr<Ui::CDialogConfigSiteManager> form_;
    CSiteList *sites_;
    CConfigTree m_config;
    bool filling_ = false;
};
