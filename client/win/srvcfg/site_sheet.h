// CDialogConfigSite: the property sheet "Konfiguracja serwera - ustawienia podstawowe" in which
// an operator edits the basic settings of one server on a CSiteConfig its caller owns: the name
// page (CDialogConfigSiteName), the devices (the device configuration's page 378), the alarm
// outputs (the alarm configuration's page 367), the archive (CDialogConfigSiteArchive), the
// options (CDialogConfigSiteOptions), the server page and the users page. The pages of other
// folders come through SrvCfgPageMaker (config_pages.h); one not registered is left out.
//
// Modes: 0 every page, 1 the name page, 2 the users page, 3 the devices page. OK and Apply ask
// for exclusive access first while the site is connected; Apply sends the copy to the server at
// once (the changed marks stay when that fails). Every page is made when the sheet opens, so
// each is checked when the sheet is left.
//
// What the sheet and its pages need of the site goes through config_site_link.h.
#pragma once

#include <QString>

#include <memory>
#include <vector>

#include "common/cfg.h"
#include "ui/property_sheet.h"

class CSite;
class CSiteConfig;
class QRadioButton;

namespace Ui {
class CDialogConfigSiteName;
class CDialogConfigSiteArchive;
class CDialogConfigSiteOptions;
}

// The name page (form 377, "Ogólne"): "site"/"alias" and "site"/"language".
class CDialogConfigSiteName : public vqxw::property_page {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 377;
    static constexpr unsigned IDC_ALIAS = 3771;
    static constexpr unsigned IDC_ADDRESS = 3773;
    static constexpr unsigned IDC_LANGUAGE = 3775;

    CDialogConfigSiteName(CSiteConfig *config, CSite *site, QWidget *parent = nullptr);
    ~CDialogConfigSiteName() override;

  protected:
    void OnInitDialog() override;
    bool OnKillActive() override;

  private:
    std::unique_ptr<Ui::CDialogConfigSiteName> form_;
    CSiteConfig *config_;
    CSite *site_;
};

// The archive page (form 227, "Archiwum"): the archive's folder, period, the days kept, the
// hours left for the readings and the second copy. The folders are on the server's machine:
// for a site that is not local they are shown but cannot be changed.
class CDialogConfigSiteArchive : public vqxw::property_page {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 227;
    static constexpr unsigned IDC_HEADING = 2270;
    static constexpr unsigned IDC_DIR = 2272;
    static constexpr unsigned IDC_DIR_BROWSE = 2273;
    static constexpr unsigned IDC_DAILY = 2275;
    static constexpr unsigned IDC_WEEKLY = 2276;
    static constexpr unsigned IDC_MONTHLY = 2277;
    static constexpr unsigned IDC_PURGE_DAYS = 2279;
    static constexpr unsigned IDC_DELAY_HOURS = 2281;
    static constexpr unsigned IDC_BACKUP = 2282;
    static constexpr unsigned IDC_BACKUP_DIR = 2283;
    static constexpr unsigned IDC_BACKUP_BROWSE = 2284;
    static constexpr unsigned IDC_TEST = 2285;

    CDialogConfigSiteArchive(CSiteConfig *config, CSite *site, QWidget *parent = nullptr);
    ~CDialogConfigSiteArchive() override;

    // The folder the archive uses when "dir" is empty (the client's data folder on this
    // computer); tests give their own.
    static void SetDefaultArchiveDir(const QString &dir);

  protected:
    void OnInitDialog() override;
    bool OnKillActive() override;

  private:
    void UpdateBackup();
    void Browse(class QLineEdit *edit);
    void OnTest();
    void Changed();
    std::vector<QRadioButton *> Periods() const;

    std::unique_ptr<Ui::CDialogConfigSiteArchive> form_;
    CSiteConfig *config_;
    CSite *site_;
    bool local_ = true;
    bool initialised_ = false;
};

// The options page (form 226, "Opcje"): the memory readings and the clock synchronisation.
class CDialogConfigSiteOptions : public vqxw::property_page {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 226;
    static constexpr unsigned IDC_AUTO_READ = 2261;
    static constexpr unsigned IDC_AUTO_ARCHIVE = 2262;
    static constexpr unsigned IDC_SYNC_NONE = 2264; // ... 2266 GPS

    CDialogConfigSiteOptions(CSiteConfig *config, QWidget *parent = nullptr);
    ~CDialogConfigSiteOptions() override;

  protected:
    void OnInitDialog() override;
    bool OnKillActive() override;

  private:
    std::unique_ptr<Ui::CDialogConfigSiteOptions> form_;
    CSiteConfig *config_;
};

class CDialogConfigSite : public vqxw::property_sheet {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 1551;
    // The form ids of the pages other folders give.
    static constexpr unsigned IDD_DEVICES = 378;
    static constexpr unsigned IDD_ALARM_OUTPUTS = 367;

    CDialogConfigSite(CSite *site, CSiteConfig *config, int mode, QWidget *parent = nullptr);
    ~CDialogConfigSite() override;

    int Mode() const { return mode_; }

  protected:
    void OnInitDialog() override;
    void OnOK() override;
    void OnApplyNow() override;
    // OK and Apply check the pages in the order name, options, archive, devices, alarm
    // outputs, users, server (the pages the sheet has).
    std::vector<int> LeaveOrder() const override;

  private:
    bool MayChange();

    CSite *site_;
    CSiteConfig *config_;
    int mode_;
};

// The basic sheet run on a server configuration tree (the site's copy) in a mode: the copy is
// edited through a CSiteConfig and taken back on OK (true); Cancel leaves it (false).
bool SrvCfgRunBasicSheet(QWidget *parent, CSite *site, cfg_node_t *copy, int mode);
