/*
 * Builds a tabbed configuration editor from registered page makers and runs it on a private copy
 * of a tree. The pages work on the CSiteConfig that the sheet is given, OK and Apply pass through
 * MayChange first, and SrvCfgRunAdvancedSheet writes the edited tree back only after an accepted
 * dialog.
 */
#include "srvcfg/advanced_sheet.h"

#include "srvcfg/config_pages.h"
#include "srvcfg/config_site_link.h"
#include "srvcfg/site_config_tree.h"
#include "srvcfg/srvcfg_string_ids.h"
#include "ui/message_box.h"
#include "ui/strings.h"

CDialogConfigSiteAdvanced::CDialogConfigSiteAdvanced(CSite *site, CSiteConfig *config, int mode,
                                                     QWidget *parent)
    : vqxw::property_sheet(IDD, vqxw::load_string(vqxw::IDS_SRVCFG_ADVANCED_TITLE), parent),
      site_(site), config_(config), mode_(mode)
{
    const srvcfg_page_context_t context{config, site};
    auto add = [&](unsigned id) {
        if (const srvcfg_page_maker_t maker = SrvCfgPageMaker(id))
            if (vqxw::property_page *page = maker(context))
                AddPage(page);
    };
    switch (mode) {
    case 0:
        for (unsigned id : {IDD_LOG, IDD_VARS_ALIAS, IDD_VARS_USER, IDD_VARS_MODIFIED, IDD_CUMULATIVE,
                            IDD_ODBC, IDD_SQL, IDD_MBS, IDD_SPECIAL, IDD_WWW,
                            IDD_FLOOR_HUMIDIFICATION, IDD_WATERING})
            add(id);
        break;
    case 1:
        add(IDD_LOG);
        break;
    default:
        break;
    }
    // Standing outside the switch, this puts the calibration page last in every mode; mode 0 with
    // a site asks for thirteen pages.
    if (site != nullptr)
        add(IDD_CALIBRATION);
}

CDialogConfigSiteAdvanced::~CDialogConfigSiteAdvanced() = default;

bool CDialogConfigSiteAdvanced::MayChange()
{
    const auto &link = SrvCfgSiteLink();
    // Exclusive access is requested only for a connected site and only when a request function is
    // set; otherwise the change is allowed at once.
    return !SrvCfgSiteConnected(site_) || !link.request_exclusive || link.request_exclusive(site_, this);
}

void CDialogConfigSiteAdvanced::OnOK()
{
    if (MayChange())
        property_sheet::OnOK();
}

void CDialogConfigSiteAdvanced::OnApplyNow()
{
    if (MayChange())
        property_sheet::OnApplyNow();
}

bool SrvCfgRunAdvancedSheet(QWidget *parent, CSite *site, cfg_node_t *copy, int mode)
{
    // Declared before the sheet, which keeps a pointer to it, so it is destroyed after the sheet.
    CSiteConfig config;
    if (cfg_copy(config.Tree(), copy) != 0)
        return false;
    config.LoadCachedValues();
    CDialogConfigSiteAdvanced sheet(site, &config, mode, parent);
    sheet.SetApplyButton(false);
    if (sheet.DoModal() != vqxw::IDOK)
        return false;
    // False can also mean that copying back failed, not only that the user cancelled.
    return cfg_copy(copy, config.Tree()) == 0;
}

#include "moc_advanced_sheet.cpp"
