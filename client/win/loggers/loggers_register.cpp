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
#include "loggers/zt514_config_sheet.h"
#include "loggers/view_zt514_status.h"
#include "ui/doc_template.h"
// The radio network's dialogs and the route's preceding-device dialog.
#include "loggers/config_smesh_prev.h"
#include "loggers/radio_dialog_support.h"
#include "ui/registration.h"
#include "ui/strings.h"
#include "ui/template_rows.h"
#include "loggers/view_zt516lr_data.h"
#include "loggers/view_zt516lr_status.h"
#include "loggers/zt516lr_device.h"
#include "loggers/zt516_dialog_support.h"
#include "loggers/view_cargo_terminals.h"
#include "loggers/view_zt505_data.h"
#include "loggers/view_depot_logger_status.h"
#include "loggers/view_receiver_status.h"
#include "loggers/view_vgb_single.h"
#include "loggers/view_zt522_service.h"
#include "loggers/zt522_dialogs.h"
#include "loggers/ztdm9_card_import.h"
// The ZT527 logger status tree and the Wi-Fi loggers' diagnostics views.
#include "loggers/view_wifi_debug.h"
#include "loggers/view_zt527_status.h"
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
    // The ZT516LR long-range radio network, its data view and its status tree.
    LoggersRegisterZT516LR();
    vqxw::add_template_factories([](vqxw::doc_template_registry &templates) {
        LoggersRegisterZT516LRDataView(templates);
        LoggersRegisterZT516LRStatusView(templates);
    });
    // The ZT516 radio network's interface, channel, power, scaling and simulator dialogs and
    // its loggers' extended-data window.
    LoggersRegisterZT516Dialogs();
    // The ZT514 settings sheet and operator-code dialog, and its logger status tree.
    LoggersRegisterZT514Settings();
    LoggersRegisterZT514StatusCommand();
    vqxw::add_template_factories(
        [](vqxw::doc_template_registry &templates) { LoggersRegisterZT514StatusView(templates); });
    // The receivers' status trees, the VOYAGE-LOGGER-B unit view, the CARGO-LOGGER terminals,
    // the DEPOT-LOGGER status tree and the ZT505 reading (the ZT505 is the device folder's class).
    vqxw::add_template_factories([](vqxw::doc_template_registry &templates) {
        LoggersRegisterCargoTerminalsView(templates);
        LoggersRegisterZT505View(templates);
        LoggersRegisterDepotStatusView(templates);
        LoggersRegisterReceiverStatusViews(templates);
        LoggersRegisterVgbSingleView(templates);
    });
    // The radio network's settings, log settings, broadcast search and finder dialogs, and the
    // preceding-device dialog of the device configuration's radio receiver pages.
    LoggersRegisterRadioSearchDialogs();
    LoggersRegisterSmeshPrev();
    // The ZT522 settings dialogs, its service view and the modules' memory-card import.
    LoggersSetZT522Dialogs();
    vqxw::add_template_factories(
        [](vqxw::doc_template_registry &templates) { LoggersRegisterZT522ServiceView(templates); });
    LoggersSetZTDM9CardImport();
    // The ZT527 logger status tree and the Wi-Fi loggers' diagnostics views.
    vqxw::add_template_factories([](vqxw::doc_template_registry &templates) {
        Zt527RegisterStatusView(templates);
        WifiRegisterDebugViews(templates);
    });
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
