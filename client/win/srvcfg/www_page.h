// CDialogConfigSiteWWW2: the page "Serwer WWW" (form 779) of the advanced server sheet: the
// server's web interface on or off, its TCP port and, for encrypted connections, a second port.
// It edits the section "www2" of the sheet's configuration copy and writes only the keys whose
// value differs from what it loaded (a missing key counts as its default); the sheet finds it by
// its form id (config_pages.h).
#pragma once

#include <QString>

#include <memory>

#include "ui/property_sheet.h"

class CConfigTree;

namespace Ui {
class CDialogConfigSiteWWW2;
}

// The TCP port of a typed text: 1-65535 as decimal digits (blanks around allowed), else 0.
int SrvCfgPortNumber(const QString &text);

class CDialogConfigSiteWWW2 : public vqxw::property_page {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 779;
    static constexpr unsigned IDC_ENABLE = 7791;
    static constexpr unsigned IDC_SSL = 7792;
    static constexpr unsigned IDC_PORT = 7794;
    static constexpr unsigned IDC_PORT_SSL = 7796;

    explicit CDialogConfigSiteWWW2(CConfigTree *config, QWidget *parent = nullptr);
    ~CDialogConfigSiteWWW2() override;

  protected:
    void OnInitDialog() override;
    bool OnKillActive() override;

  private:
    void OnChange();

    std::unique_ptr<Ui::CDialogConfigSiteWWW2> form_;
    CConfigTree *config_;
    // What was loaded (the defaults for missing keys).
    int enable_ = 0, ssl_ = 0, port_ = 0, port_ssl_ = 0;
};
