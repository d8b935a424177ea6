// CDialogConfigSiteServer: the page "Serwer" (form 428) of the basic server sheet: whether the
// server takes clients over TCP/IP and on which port, whether they connect over TLS, and the
// server's announcement to relay servers (password, kind of address, gateway port, the relays
// to notify). It edits "server", "ssl" and "proxy" of the sheet's configuration copy.
//
// Leaving the page checks every field first and writes only when all pass. "server" is written
// again from the page (its one endpoint); of "ssl" and "proxy" only the page's own keys are
// replaced, so keys the page does not show stay. The page never marks itself changed.
#pragma once

#include <QString>

#include <memory>

#include "ui/property_sheet.h"

class CConfigTree;
class CSite;

namespace Ui {
class CDialogConfigSiteServer;
}

class CDialogConfigSiteServer : public vqxw::property_page {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 428;
    static constexpr unsigned IDC_TCP = 4281;
    static constexpr unsigned IDC_OWN_PORT = 4282;
    static constexpr unsigned IDC_PORT = 4283;
    static constexpr unsigned IDC_DEFAULT_PORT = 4284;
    static constexpr unsigned IDC_SSL = 4285;
    static constexpr unsigned IDC_PROXY_GROUP = 4286;
    static constexpr unsigned IDC_ANNOUNCE = 4287;
    static constexpr unsigned IDC_PASSWORD = 4289;
    static constexpr unsigned IDC_PUBLIC = 4291;
    static constexpr unsigned IDC_PRIVATE = 4292;
    static constexpr unsigned IDC_GATEWAY = 4293;
    static constexpr unsigned IDC_GATEWAY_PORT = 4295;
    static constexpr unsigned IDC_RELAYS = 4297;
    static constexpr unsigned IDC_ADD = 4298;
    static constexpr unsigned IDC_REMOVE = 4299;
    static constexpr unsigned IDC_INFO = 4300;

    CDialogConfigSiteServer(CConfigTree *config, CSite *site, QWidget *parent = nullptr);
    ~CDialogConfigSiteServer() override;

  protected:
    void OnInitDialog() override;
    bool OnKillActive() override;

  private:
    void UpdateEnabling();
    void OnAdd();
    void OnRemove();

    std::unique_ptr<Ui::CDialogConfigSiteServer> form_;
    CConfigTree *config_;
    CSite *site_;
    bool local_ = true;
    bool via_proxy_ = false;
};
