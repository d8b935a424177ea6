// The start-up registration of the folder (ui/registration.h): its texts and the settings
// dialogs the device objects open through their slots.
#include "modules/modules_string_ids.h"
#include "ui/registration.h"
#include "ui/strings.h"
// The calibration station's tab pages.
#include "device/cal_aero_tab_ctrl.h"
#include "modules/cal_aero_pages.h"
#include "modules/cal_aero_config.h"
#include "srvcfg/advanced_sheet.h"
#include "srvcfg/config_pages.h"

VQXW_FOLDER_REGISTRATION(modules)
{
    vqxw::add_strings("modules", vqxw::modules_strings());
    // The calibration station's tab pages, made by its tab control.
    cal_aero_wizard_page.set(&CalAeroMakeWizardPage);
    cal_aero_cal_page.set(&CalAeroMakeCalPage);
    cal_aero_matrix_page.set(&CalAeroMakeMatrixPage);
    cal_aero_table_page.set(&CalAeroMakeTablePage);
    // The calibration stations' page, the last of the advanced server sheet (which takes the
    // whole copy back on OK: no change flag of its own).
    SrvCfgSetPageMaker(CDialogConfigSiteAdvanced::IDD_CALIBRATION,
                       [](const srvcfg_page_context_t &c) -> vqxw::property_page * {
                           return new CDialogConfigSiteCalAero({c.site, c.config, nullptr, {}});
                       });
}
