// The start-up registration of the folder (ui/registration.h): its texts, the device list page
// of the basic server sheet, and the pages of the device sheet by their form ids.
#include <QString>

#include <string>
#include <utility>

#include "devcfg/devcfg_string_ids.h"
#include "devcfg/bacnet_dialogs.h"
#include "devcfg/device_bacnet_page.h"
#include "devcfg/device_cumulative.h"
#include "devcfg/device_gprs_pages.h"
#include "devcfg/device_input_pages.h"
#include "devcfg/device_kind.h"
#include "devcfg/device_list_page.h"
#include "devcfg/device_model_pages.h"
#include "devcfg/device_modbus_page.h"
#include "devcfg/device_pages.h"
#include "devcfg/device_serial_page.h"
#include "devcfg/device_settings_pages.h"
#include "devcfg/device_sheet.h"
#include "devcfg/device_smesh_page.h"
#include "devcfg/device_tunnel_page.h"
#include "devcfg/modbus_dialogs.h"
#include "device/modbus_universal_device.h"
#include "srvcfg/config_pages.h"
#include "srvcfg/site_config_report.h"
#include "ui/registration.h"
#include "ui/strings.h"

namespace {

// The fields of a data view's entry that the value-write dialog shows and checks.
modbus_universal_reg_t devcfg_register_of_entry(const mbu_entry_t &e)
{
    modbus_universal_reg_t r;
    r.index = e.index;
    r.data_number = e.data_number;
    r.reg = e.reg;
    r.type = e.type;
    DeviceConfigCopyText(r.name, sizeof r.name, e.name);
    DeviceConfigCopyText(r.description, sizeof r.description, e.description);
    DeviceConfigCopyText(r.unit, sizeof r.unit, e.unit);
    DeviceConfigCopyText(r.unit_type, sizeof r.unit_type, e.unit_type);
    r.decimals = e.decimal_pos;
    r.scale_enable = e.scale_enable;
    r.scale_a = e.scale_a;
    r.scale_b = e.scale_b;
    r.read_only = e.read_only;
    r.range_enable = e.range;
    r.range_from = e.range_from;
    r.range_to = e.range_to;
    r.log_enable = e.log_enable;
    r.group_id = e.id_group;
    r.bit_number = e.bit_number;
    r.read_code = e.read_code;
    r.separate_reading = e.separate_reading;
    r.filter_enable = e.filter_enable;
    r.filter_value = e.filter_value;
    return r;
}

} // namespace

VQXW_FOLDER_REGISTRATION(devcfg)
{
    vqxw::add_strings("devcfg", vqxw::devcfg_strings());
    // The device sheet, the device list, the model, serial and tunnel pages.
    SrvCfgSetPageMaker(CDialogConfigSiteDevices::IDD, [](const srvcfg_page_context_t &c) -> vqxw::property_page * {
        return new CDialogConfigSiteDevices(c.config, c.site);
    });
    DeviceSheetSetPageMaker(DEVICE_PAGE_SERIAL, [](CDialogConfigDevice &s) { return new CDialogConfigDeviceSerial(s); });
    DeviceSheetSetPageMaker(DEVICE_PAGE_TUNNEL, [](CDialogConfigDevice &s) { return new CDialogConfigDevicePathTunnel(s); });
    DeviceRegisterModelPages();
    // The general page and the network connection pages.
    DeviceSheetSetPageMaker(DEVICE_PAGE_GENERAL, [](CDialogConfigDevice &s) { return MakeDeviceGeneralPage(s); });
    for (unsigned id : DevicePathPageIds())
        DeviceSheetSetPageMaker(id, [id](CDialogConfigDevice &s) { return MakeDevicePathPage(id, s); });
    // The model pages with named inputs.
    DeviceRegisterInputPages();
    // The model settings pages.
    DeviceRegisterSettingsPages();
    // The GPRS connection page and the GPRS gateway's page.
    DeviceRegisterGprsPages();
    // The radio receiver pages.
    DeviceRegisterSmeshPages();
    // The switched measurements page of the advanced server sheet.
    DeviceRegisterCumulativePage();
    // The BACnet device page.
    DeviceRegisterBacnetPage();
    // The value-write dialog of the MODBUS universal devices' data view.
    modbus_universal_write_dialog.set(
        [](QWidget *parent, const mbu_entry_t &entry, const QString &current, QString *value) {
            std::string text;
            if (!DeviceModbusWriteValue(parent, devcfg_register_of_entry(entry), current.toStdString(), &text))
                return false;
            *value = QString::fromStdString(text);
            return true;
        });
    // The MODBUS universal device page.
    DeviceRegisterModbusPage();
    // The BACnet device's logging and value-write dialogs.
    DeviceRegisterBacnetDialogs();
    // The device kinds' display names of the configuration report.
    site_config_report_parts_t parts = SiteConfigReportParts();
    parts.device_kind_name = [](const char *type) {
        const device_kind_t *kind = FindDeviceKind(type);
        return std::string(kind != nullptr ? kind->display_name : "");
    };
    SiteConfigSetReportParts(std::move(parts));
}
