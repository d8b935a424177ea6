// The start-up registration of the folder (ui/registration.h): its texts, the climate
// controllers' device classes, their sheets and their windows.
#include "climate/climate_sheets.h"
#include "climate/climate_string_ids.h"
#include "ui/registration.h"
#include "ui/strings.h"
// The ZT620 advanced settings sheet and the ZT620D settings sheet.
#include "climate/zt620_advanced_sheet.h"
#include "climate/zt620d_settings_sheet.h"
// The ZT620A settings sheet and the ZT620C sheets.
#include "climate/zt620_settings_sheet.h"
#include "climate/zt620c_sheets.h"
// The ZT620 controllers' device objects.
#include "climate/zt620_device.h"
// The ZT620A set-up sheet.
#include "climate/zt620a_setup_sheet.h"
// The ZT620E settings and PID sheets.
#include "climate/zt620e_sheets.h"
// The ZT622 settings sheet.
#include "climate/zt622_settings_sheet.h"
// The ZT622 advanced settings sheet.
#include "climate/zt622_advanced_sheet.h"
// The ZT624 and ZT626 settings and set-up sheets.
#include "climate/zt624_sheets.h"
// The ZT622 set-up sheet.
#include "climate/zt622_setup_sheet.h"
#include "climate/zt62x_sheets.h"
// The ZT622, ZT624 and ZT626 device objects.
#include "climate/zt622_device.h"
// The ZT622 floor humidification dialog.
#include "climate/zt622_floor_hum_dialog.h"
#include "climate/zt62x_sheets.h"
// The floor humidification and watering group pages of the advanced server configuration.
#include "climate/col_group_pages.h"
#include "srvcfg/advanced_sheet.h"
#include "srvcfg/config_pages.h"
#include "srvcfg/site_config_tree.h"
// The watering schedule and the watering and floor humidification group overviews.
#include "climate/col_group_views.h"
#include "climate/col_water_schedule_view.h"
#include "ui/doc_template.h"
#include "ui/template_rows.h"
// The ZT622 and ZT622S current-data, outputs and picture views.
#include "climate/zt622_views.h"
#include "ui/template_rows.h"
// The ZT622 status report and the ZT624 and ZT626 data and status views.
#include "climate/zt62x_status_views.h"
#include "ui/doc_template.h"
// The ZT620E's status, results and work-cycle views.
#include "climate/zt620e_scheduler.h"
#include "climate/zt620e_views.h"
// The ZT620A self-tuning view.
#include "climate/zt620a_tuning_view.h"
// The site overviews of the ZT620A, ZT620C, ZT622 and ZT622S controllers.
#include "climate/zt620a_site_view.h"
#include "climate/zt620c_site_view.h"
#include "climate/zt622_site_view.h"
#include "climate/co2_site_view.h"
// The ZT620A-D data views and the ZT620 debug view.
#include "climate/zt620_data_views.h"
#include "ui/doc_template.h"
#include "ui/template_rows.h"

VQXW_FOLDER_REGISTRATION(climate)
{
    vqxw::add_strings("climate", vqxw::climate_strings());
    // The ZT620 advanced settings sheet and the ZT620D settings sheet.
    zt620_advanced_sheet.set(&Zt620RunAdvancedSheet);
    zt620d_settings_sheet.set(&Zt620dRunSettingsSheet);
    // The ZT620A settings sheet and the ZT620C settings and set-up sheets.
    zt620_settings_sheet.set(&RunZT620SettingsSheet);
    zt620c_settings_sheet.set(&RunZT620CSettingsSheet);
    zt620c_setup_sheet.set(&RunZT620CSetupSheet);
    // The ZT620 controllers' device classes (type codes 50-54).
    ClimateRegisterZT620();
    // The ZT620A set-up sheet.
    zt620a_setup_sheet.set(&RunZT620SetupSheet);
    // The ZT620E settings and PID sheets.
    zt620e_settings_sheet.set(&Zt620eRunSettingsSheet);
    zt620e_pid_sheet.set(&Zt620eRunPidSheet);
    // The ZT622 settings sheet (the growing phases).
    zt622_settings_sheet.set(&RunZT622SettingsSheet);
    // The ZT622 advanced settings sheet.
    zt622_advanced_sheet.set(&Zt622RunAdvancedSheet);
    // The ZT624 and ZT626 settings and set-up sheets.
    zt624_settings_sheet.set(&RunZT624SettingsSheet);
    zt626_settings_sheet.set(&RunZT626SettingsSheet);
    zt624_setup_sheet.set(&RunZT624SetupSheet);
    zt626_setup_sheet.set(&RunZT626SetupSheet);
    // The ZT622 set-up sheet.
    zt622_setup_sheet.set(&RunZT622SetupSheet);
    // The ZT622, ZT624 and ZT626 device classes (type codes 55-58).
    ClimateRegisterZT62x();
    // The ZT622 floor humidification dialog.
    zt622_floor_hum_dialog.set(&Zt622RunFloorHumDialog);
    // The central floor humidification and watering pages of the advanced server configuration
    // (the sheet takes the whole copy back on OK: no change flag of its own).
    SrvCfgSetPageMaker(CDialogConfigSiteAdvanced::IDD_FLOOR_HUMIDIFICATION,
                       [](const srvcfg_page_context_t &c) -> vqxw::property_page * {
                           return new CDialogConfigSiteColFloorHum({c.site, c.config, nullptr});
                       });
    SrvCfgSetPageMaker(CDialogConfigSiteAdvanced::IDD_WATERING,
                       [](const srvcfg_page_context_t &c) -> vqxw::property_page * {
                           return new CDialogConfigSiteColWatering({c.site, c.config, nullptr});
                       });
    // The site's watering schedule and its watering and floor humidification group overviews
    // (opened by the site's pseudo device).
    vqxw::add_template_factories([](vqxw::doc_template_registry &templates) {
        if (vqxw::doc_template *t = templates.find_template(
                QLatin1String(CViewColWateringSchedule::kViewClass)))
            DeviceViewSetTemplate(*t, [](CDocDevice &doc) -> CViewDeviceData * {
                return new CViewColWateringSchedule(doc);
            });
        if (vqxw::doc_template *t =
                templates.find_template(QLatin1String(CViewColWatering::kViewClass)))
            DeviceViewSetTemplate(*t, [](CDocDevice &doc) -> CViewDeviceData * {
                return new CViewColWatering(doc);
            });
        if (vqxw::doc_template *t =
                templates.find_template(QLatin1String(CViewColFloorHum::kViewClass)))
            DeviceViewSetTemplate(*t, [](CDocDevice &doc) -> CViewDeviceData * {
                return new CViewColFloorHum(doc);
            });
    });
    // The ZT622 and ZT622S current-data, outputs and picture views.
    vqxw::add_template_factories(
        [](vqxw::doc_template_registry &templates) { ClimateRegisterZT622Views(templates); });
    // The ZT622 status report and the ZT624 and ZT626 data and status views.
    vqxw::add_template_factories(
        [](vqxw::doc_template_registry &templates) { Zt62xRegisterStatusViews(templates); });
    // The ZT620E's status and results views and its work-cycle scheduler (tool bar 229).
    Zt620ERegisterSchedulerToolBar();
    vqxw::add_template_factories([](vqxw::doc_template_registry &templates) {
        Zt620ERegisterDataViews(templates);
        Zt620ERegisterScheduler(templates);
    });
    // The ZT620A self-tuning view.
    vqxw::add_template_factories(
        [](vqxw::doc_template_registry &templates) { Zt620ARegisterTuningView(templates); });
    // The site overviews of the ZT620A, ZT620C, ZT622 and ZT622S controllers (commands of the
    // site's pseudo device).
    vqxw::add_template_factories([](vqxw::doc_template_registry &templates) {
        Zt620ASiteSetTemplate(templates);
        Zt620CSiteSetTemplate(templates);
        Zt622SiteSetTemplates(templates);
        Co2SiteSetTemplate(templates);
    });
    // The ZT620A-D data views and the ZT620 debug view.
    vqxw::add_template_factories(
        [](vqxw::doc_template_registry &templates) { Zt620RegisterDataViews(templates); });
}
