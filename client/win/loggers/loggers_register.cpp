// The start-up registration of the folder (ui/registration.h): its texts, the SMS module's
// state texts the event report shows, the logger devices' classes and their views' factories.
#include "logdata/event_report.h"
#include "loggers/cargo_logger_device.h"
#include "loggers/depot_logger_device.h"
#include "loggers/loggers_string_ids.h"
#include "loggers/view_cargo_shipments.h"
#include "loggers/receiver_device.h"
#include "loggers/view_receiver_units.h"
#include "loggers/sms_module_state.h"
#include "loggers/view_wifi_logger_list.h"
#include "loggers/zt512_device.h"
#include "loggers/zt514_device.h"
#include "loggers/view_zt516_data.h"
#include "loggers/view_zt512_status.h"
#include "loggers/zt516_device.h"
#include "loggers/zt527_device.h"
#include "loggers/view_zt522_data.h"
#include "loggers/zt522_device.h"
#include "loggers/ztdm9_device.h"
#include "ui/doc_template.h"
#include "ui/registration.h"
#include "ui/strings.h"
#include "ui/template_rows.h"
#include "loggers/logger_settings_sheet.h"
#include "loggers/wifi_config_sheet.h"
#include "loggers/zt527_settings_sheet.h"
#include "loggers/wifi_firmware_dialog.h"

namespace {

// {row, resource, document class, view class, subsystem, help context}
const vqxw::template_row_t loggers_template_rows[] = {
    {65, 225, "CDocDevice", "CViewZT516Data", 25},
};

} // namespace

VQXW_FOLDER_REGISTRATION(loggers)
{
    vqxw::add_strings("loggers", vqxw::loggers_strings());
    logdata_sms_module_state_text.set(GetSmsModuleStateText);
    // The ZT512 Wi-Fi logger panel and its logger list.
    DeviceRegisterZT512();
    vqxw::add_template_factories(
        [](vqxw::doc_template_registry &templates) { Zt512RegisterViews(templates); });
    // The ZT514 GSM loggers and their list view.
    LoggersRegisterZT514();
    vqxw::add_template_factories(
        [](vqxw::doc_template_registry &templates) { LoggersRegisterZT514Views(templates); });
    // The ZT516 radio network and its data view.
    LoggersRegisterZT516();
    vqxw::add_template_rows(loggers_template_rows);
    vqxw::add_template_factories(
        [](vqxw::doc_template_registry &templates) { LoggersRegisterZT516View(templates); });
    // The ZT527 Wi-Fi logger system (its list view registered with the ZT512's above).
    DeviceRegisterZT527();
    // The ZTDM9 data-acquisition modules (their dialogs and views are another folder's).
    LoggersRegisterZTDM9();
    // The ZT522 logger and its data view.
    LoggersRegisterZT522();
    vqxw::add_template_factories(
        [](vqxw::doc_template_registry &templates) { LoggersRegisterZT522Views(templates); });
    // The ZT512 logger status tree.
    vqxw::add_template_factories(
        [](vqxw::doc_template_registry &templates) { Zt512RegisterStatusView(templates); });
    // The DEPOT-LOGGER storage logger and its data view.
    LoggersRegisterDepot();
    vqxw::add_template_factories(
        [](vqxw::doc_template_registry &templates) { LoggersRegisterDepotViews(templates); });
    // The CARGO-LOGGER shipment terminals.
    LoggersRegisterCargo();
    vqxw::add_template_factories(
        [](vqxw::doc_template_registry &templates) { LoggersRegisterCargoViews(templates); });
    // The receivers of transport units (VQA, VOYAGE-LOGGER-B).
    LoggersRegisterReceivers();
    vqxw::add_template_factories(
        [](vqxw::doc_template_registry &templates) { LoggersRegisterReceiverViews(templates); });
    // The logger settings sheet of the ZT512 panels.
    zt512_settings_sheet.set(&Zt512RunSettingsSheet);
    // The Wi-Fi module's configuration sheet of the ZT512 panels.
    zt512_wifi_config_sheet.set(&Zt512RunWifiConfigSheet);
    // The logger settings sheet of the ZT527 systems.
    zt527_settings_sheet.set(&Zt527RunSettingsSheet);
    // The Wi-Fi module's firmware update dialog of the ZT512 panels.
    zt512_firmware_dialog.set(&Zt512RunFirmwareDialog);
    // The Wi-Fi module's configuration sheet and firmware dialog of the ZT527 systems.
    zt527_wifi_config_sheet.set(&Zt527RunWifiConfigSheet);
    zt527_firmware_dialog.set(&Zt527RunFirmwareDialog);
}
