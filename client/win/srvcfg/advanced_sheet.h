// CDialogConfigSiteAdvanced: the property sheet "Konfiguracja serwera - ustawienia
// zaawansowane" in which an operator edits the less common parts of one server's configuration
// on a CSiteConfig its caller owns. The sheet holds no configuration logic of its own: it asks
// for its pages by form id (config_pages.h, a page not registered is left out), hands them the
// site and the configuration, and guards OK.
//
// Modes: 0 every page, 1 the log page and the calibration page, any other the calibration page
// alone; the calibration page only when the sheet has a site. Pages are made when their tab is
// first opened: a page never opened writes nothing. OK (and Apply, where a caller shows it) asks
// for exclusive access first while the site is connected; a refusal keeps the sheet open with
// everything entered.
#pragma once

#include "common/cfg.h"
#include "ui/property_sheet.h"

class CSite;
class CSiteConfig;

class CDialogConfigSiteAdvanced : public vqxw::property_sheet {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 1552;
    // The form ids of the pages, in tab order.
    static constexpr unsigned IDD_LOG = 483;
    static constexpr unsigned IDD_VARS_ALIAS = 524;
    static constexpr unsigned IDD_VARS_USER = 525;
    static constexpr unsigned IDD_VARS_MODIFIED = 526;
    static constexpr unsigned IDD_CUMULATIVE = 653;
    static constexpr unsigned IDD_ODBC = 625;
    static constexpr unsigned IDD_SQL = 532;
    static constexpr unsigned IDD_MBS = 553;
    static constexpr unsigned IDD_SPECIAL = 568;
    static constexpr unsigned IDD_WWW = 779;
    static constexpr unsigned IDD_FLOOR_HUMIDIFICATION = 4596;
    static constexpr unsigned IDD_WATERING = 5460;
    static constexpr unsigned IDD_CALIBRATION = 768;

    CDialogConfigSiteAdvanced(CSite *site, CSiteConfig *config, int mode, QWidget *parent = nullptr);
    ~CDialogConfigSiteAdvanced() override;

    int Mode() const { return mode_; }

  protected:
    void OnOK() override;
    void OnApplyNow() override;

  private:
    bool MayChange();

    CSite *site_;
    CSiteConfig *config_;
    int mode_;
};

// The advanced sheet run from the site's command on a server configuration tree (the site's
// copy) in a mode, without an Apply button: the copy is edited through a CSiteConfig and taken
// back on OK (true); Cancel leaves it (false).
bool SrvCfgRunAdvancedSheet(QWidget *parent, CSite *site, cfg_node_t *copy, int mode);
