// The single-view devices: GPS, HERAcell 240, the ZT140 and ZT145 display boards, the ZT230 and
// ZT236 program loaders, the ZT310, ZT426 and ZT505.
#include "device/single_view_devices.h"

#include <algorithm>
#include <utility>

#include "device/device_factory.h"
#include "device/device_string_ids.h"
#include "site/site.h"
#include "site/site_menu.h"
#include "ui/doc_template.h"
#include "ui/strings.h"

vqxw::slot<bool(QWidget *, CSite *, display_board_form_t &)> zt140_settings_dialog{
    "zt140_settings_dialog"};
vqxw::slot<bool(QWidget *, CSite *, display_board_form_t &)> zt145_settings_dialog{
    "zt145_settings_dialog"};

vqxw::doc_template *DeviceViewTemplate(const CDeviceGeneric &device, const char *view_class)
{
    CSite *site = device.Site();
    vqxw::doc_template_registry *docs =
        site != nullptr && site->Menu() != nullptr ? site->Menu()->Documents() : nullptr;
    return docs != nullptr && view_class != nullptr
               ? docs->find_template(QString::fromLatin1(view_class))
               : nullptr;
}

bool DeviceViewReady(const CDeviceGeneric &device, const char *view_class)
{
    const vqxw::doc_template *tpl = DeviceViewTemplate(device, view_class);
    return tpl != nullptr && tpl->make_document && tpl->make_view && tpl->make_frame;
}

int DeviceOpenViewOf(CDeviceGeneric &device, int command, const char *view_class)
{
    if (vqxw::doc_template *tpl = DeviceViewTemplate(device, view_class))
        return device.OpenView(command, tpl, 0);
    return 0;
}

namespace {

using vqxw::IDS_DEVICE_CMD_DATA;
using vqxw::IDS_DEVICE_CMD_STATUS;
using vqxw::IDS_DEVICE_REQ_FIRMWARE;
using vqxw::IDS_K480_CMD_LOGGING;

enum sv_model_index_t {
    SV_GPS,
    SV_HC240,
    SV_ZT140,
    SV_ZT145,
    SV_ZT230,
    SV_ZT236,
    SV_ZT310,
    SV_ZT426,
    SV_ZT505,
};

const single_view_model_t kSingleViewModels[] = {
    {75, GPS_CMD_DATA, "CViewGPSData", GPS_CMD_DATA},
    {114, HC240_CMD_DATA, "CViewHC240Data", HC240_CMD_DATA},
    {94, ZT140_CMD_DATA, "CViewZT140Data", ZT140_CMD_DATA},
    {95, ZT145_CMD_DATA, "CViewZT145Data", ZT145_CMD_DATA},
    {4, ZT230_CMD_STATUS, "CViewZT230Status", 0},
    {5, ZT236_CMD_STATUS, "CViewZT236Status", 0},
    {6, ZT310_CMD_STATUS, "CViewZT310Status", ZT310_CMD_STATUS},
    {41, ZT426_CMD_INFO, "CViewZT426Data", ZT426_CMD_INFO},
    {110, ZT505_CMD_DATA, "CViewZT505Data", ZT505_CMD_DATA},
    {0, 0, nullptr, 0},
};

const site_command_row_t kGpsRows[] = {
    DeviceCommandRow(GPS_CMD_DATA, IDS_DEVICE_CMD_DATA, 266, 0, 1, 1),
    site_command_row_t{},
};
const site_command_row_t kHc240Rows[] = {
    DeviceCommandRow(HC240_CMD_DATA, IDS_DEVICE_CMD_DATA, 266, 0, 1, 1),
    DeviceSeparatorRow(1, 1),
    DeviceCommandRow(HC240_CMD_LOGGING, IDS_K480_CMD_LOGGING, 267, 1, 1, 0),
    DeviceSeparatorRow(0, 0),
    DEVICE_LOGGED_DATA_ROWS,
    site_command_row_t{},
};
const site_command_row_t kZt140Rows[] = {
    DeviceCommandRow(ZT140_CMD_DATA, IDS_DEVICE_CMD_DATA, 266, 0, 1, 1),
    DeviceSeparatorRow(1, 1),
    DeviceCommandRow(ZT140_CMD_SETTINGS, vqxw::IDS_DEVICE_CMD_SETTINGS, 267, 1, 1, 0),
    site_command_row_t{},
};
const site_command_row_t kZt145Rows[] = {
    DeviceCommandRow(ZT145_CMD_DATA, IDS_DEVICE_CMD_DATA, 266, 0, 1, 1),
    DeviceSeparatorRow(1, 1),
    DeviceCommandRow(ZT145_CMD_SETTINGS, vqxw::IDS_DEVICE_CMD_SETTINGS, 267, 1, 1, 0),
    site_command_row_t{},
};
const site_command_row_t kZt230Rows[] = {
    DeviceCommandRow(ZT230_CMD_STATUS, IDS_DEVICE_CMD_STATUS, 268, 0, 1, 1),
    DeviceSeparatorRow(0, 0),
    DeviceCommandRow(ZT230_CMD_FIRMWARE, IDS_DEVICE_REQ_FIRMWARE, 0, 0, 0, 0),
    site_command_row_t{},
};
const site_command_row_t kZt236Rows[] = {
    DeviceCommandRow(ZT236_CMD_STATUS, IDS_DEVICE_CMD_STATUS, 268, 0, 1, 1),
    DeviceSeparatorRow(0, 0),
    DeviceCommandRow(ZT236_CMD_FIRMWARE, IDS_DEVICE_REQ_FIRMWARE, 0, 0, 0, 0),
    site_command_row_t{},
};
const site_command_row_t kZt310Rows[] = {
    DeviceCommandRow(ZT310_CMD_STATUS, IDS_DEVICE_CMD_STATUS, 268, 0, 1, 1),
    site_command_row_t{},
};
const site_command_row_t kZt426Rows[] = {
    DeviceCommandRow(ZT426_CMD_INFO, vqxw::IDS_DEVICE_CMD_INFORMATION, 268, 0, 1, 1),
    site_command_row_t{},
};
const site_command_row_t kZt505Rows[] = {
    DeviceCommandRow(ZT505_CMD_DATA, IDS_DEVICE_CMD_DATA, 266, 0, 1, 1),
    DeviceSeparatorRow(0, 0),
    DeviceCommandRow(ZT505_CMD_LOGGING, IDS_K480_CMD_LOGGING, 267, 1, 1, 0),
    site_command_row_t{},
};

const device_maker_row_t kSingleViewMakers[] = {
    {75, DeviceMake<CDeviceGPS>},    {114, DeviceMake<CDeviceHC240>},
    {94, DeviceMake<CDeviceZT140>},  {95, DeviceMake<CDeviceZT145>},
    {4, DeviceMake<CDeviceZT230>},   {5, DeviceMake<CDeviceZT236>},
    {6, DeviceMake<CDeviceZT310>},   {41, DeviceMake<CDeviceZT426>},
    {110, DeviceMake<CDeviceZT505>},
};

// The board's texts as the form's items and back (at most 255 characters each).
std::vector<QString> sv_form_items(const std::vector<std::string> &items)
{
    std::vector<QString> out;
    out.reserve(items.size());
    for (const std::string &item : items)
        out.push_back(QString::fromUtf8(item.data(), static_cast<qsizetype>(item.size())));
    return out;
}
std::vector<std::string> sv_record_items(const std::vector<QString> &items)
{
    std::vector<std::string> out;
    out.reserve(items.size());
    for (const QString &item : items) {
        QByteArray bytes = item.toUtf8();
        qsizetype n = std::min<qsizetype>(bytes.size(), VQXS_DISPLAY_BOARD_TEXT_MAX);
        // Never cut inside a character.
        while (n > 0 && n < bytes.size() && (static_cast<uint8_t>(bytes[n]) & 0xC0) == 0x80)
            --n;
        out.emplace_back(bytes.constData(), static_cast<size_t>(n));
    }
    return out;
}

} // namespace

const single_view_model_t *SingleViewModels() { return kSingleViewModels; }

CDeviceSingleView::CDeviceSingleView(vqxc::device *device, CSite *site,
                                     const single_view_model_t &model,
                                     const site_command_row_t *rows)
    : CDeviceGeneric(device, site), model_(model), rows_(rows)
{
}

bool CDeviceSingleView::IsCommandEnabled(int command, int argument) const
{
    if (command == model_.view_command)
        return DeviceViewReady(*this, model_.view_class);
    switch (command) {
    case ZT230_CMD_FIRMWARE:
    case ZT236_CMD_FIRMWARE:
        if (!HasRow(command))
            break;
        return GetState().code == DEVICE_STATE_OK;
    case HC240_CMD_LOGGING:
    case ZT505_CMD_LOGGING:
        if (!HasRow(command))
            break;
        return device_log_settings_dialog.available();
    case ZT140_CMD_SETTINGS:
        if (!HasRow(command))
            break;
        return zt140_settings_dialog.available();
    case ZT145_CMD_SETTINGS:
        if (!HasRow(command))
            break;
        return zt145_settings_dialog.available();
    default: break;
    }
    return CDeviceGeneric::IsCommandEnabled(command, argument);
}

int CDeviceSingleView::ExecuteCommand(int command, int variant, int argument)
{
    if (command == model_.view_command)
        return DeviceOpenViewOf(*this, command, model_.view_class);
    if (HasRow(command)) {
        switch (command) {
        case ZT230_CMD_FIRMWARE:
        case ZT236_CMD_FIRMWARE: return UploadFirmware() ? 1 : 0;
        case HC240_CMD_LOGGING:
        case ZT505_CMD_LOGGING: return EditLoggingSettings() ? 1 : 0;
        case DEVICE_CMD_DATABASE: return OpenData(0, 0, 0);
        case DEVICE_CMD_GRAPH_24H: return OpenData(1, variant, 0);
        case DEVICE_CMD_REPORT_24H: return OpenData(2, variant, 0);
        default: break;
        }
    }
    return CDeviceGeneric::ExecuteCommand(command, variant, argument);
}

bool CDeviceSingleView::HasRow(int command) const
{
    for (const site_command_row_t *row = rows_; row->command != SITE_COMMAND_TABLE_END; ++row)
        if (row->command == command)
            return true;
    return false;
}

void CDeviceSingleView::OpenDefaultView()
{
    if (model_.default_command != 0)
        ExecuteCommand(model_.default_command, 0, 0);
    else
        CDeviceGeneric::OpenDefaultView();
}

int CDeviceSingleView::OpenData(int kind, int variant, int argument)
{
    return CDeviceGeneric::OpenData(kind, variant, argument);
}

CDeviceGPS::CDeviceGPS(vqxc::device *device, CSite *site)
    : CDeviceSingleView(device, site, kSingleViewModels[SV_GPS], kGpsRows)
{
}
CDeviceHC240::CDeviceHC240(vqxc::device *device, CSite *site)
    : CDeviceSingleView(device, site, kSingleViewModels[SV_HC240], kHc240Rows)
{
}
CDeviceZT310::CDeviceZT310(vqxc::device *device, CSite *site)
    : CDeviceSingleView(device, site, kSingleViewModels[SV_ZT310], kZt310Rows)
{
}
CDeviceZT426::CDeviceZT426(vqxc::device *device, CSite *site)
    : CDeviceSingleView(device, site, kSingleViewModels[SV_ZT426], kZt426Rows)
{
}
void CDeviceZT426::GetFunctionText(int function, QString &text) const
{
    if (function >= 1 && function <= 4)
        text = vqxw::load_string(vqxw::IDS_DEVICE_FN_READ_DATA);
}
CDeviceZT505::CDeviceZT505(vqxc::device *device, CSite *site)
    : CDeviceSingleView(device, site, kSingleViewModels[SV_ZT505], kZt505Rows)
{
}
CDeviceZT230::CDeviceZT230(vqxc::device *device, CSite *site)
    : CDeviceSingleView(device, site, kSingleViewModels[SV_ZT230], kZt230Rows)
{
}
int CDeviceZT230::OpenData(int, int, int) { return ExecuteCommand(ZT230_CMD_STATUS, 0, 0); }
CDeviceZT236::CDeviceZT236(vqxc::device *device, CSite *site)
    : CDeviceSingleView(device, site, kSingleViewModels[SV_ZT236], kZt236Rows)
{
}
int CDeviceZT236::OpenData(int, int, int) { return ExecuteCommand(ZT236_CMD_STATUS, 0, 0); }

CDeviceZT140::CDeviceZT140(vqxc::device *device, CSite *site)
    : CDeviceSingleView(device, site, kSingleViewModels[SV_ZT140], kZt140Rows)
{
}
CDeviceZT140::CDeviceZT140(vqxc::device *device, CSite *site, const single_view_model_t &model,
                           const site_command_row_t *rows)
    : CDeviceSingleView(device, site, model, rows)
{
}
CDeviceZT145::CDeviceZT145(vqxc::device *device, CSite *site)
    : CDeviceZT140(device, site, kSingleViewModels[SV_ZT145], kZt145Rows)
{
}

int CDeviceZT140::ExecuteCommand(int command, int variant, int argument)
{
    if (command == (IsZT145() ? ZT145_CMD_SETTINGS : ZT140_CMD_SETTINGS))
        return EditSettings() ? 1 : 0;
    return CDeviceSingleView::ExecuteCommand(command, variant, argument);
}

bool CDeviceZT140::ReadSettings(display_board_form_t *settings)
{
    if (!CheckCommunication())
        return false;
    settings->title = GetDisplayName();
    if (IsZT145()) {
        vqxs_zt145_settings_t record{};
        if (Request<vqxs_zt145_settings_read_function>(true, vqxw::IDS_DEVICE_REQ_READ_SETTINGS,
                                                       record) != 1)
            return false;
        settings->items = sv_form_items(record.items);
        settings->period = record.period;
        settings->brightness = record.brightness;
        return true;
    }
    vqxs_zt140_settings_t record{};
    if (Request<vqxs_zt140_settings_read_function>(true, vqxw::IDS_DEVICE_REQ_READ_SETTINGS,
                                                   record) != 1)
        return false;
    settings->items = sv_form_items(record.items);
    return true;
}

bool CDeviceZT140::EditSettings()
{
    auto &dialog = IsZT145() ? zt145_settings_dialog : zt140_settings_dialog;
    if (!dialog.available())
        return false;
    display_board_form_t form;
    if (!ReadSettings(&form) || !dialog(nullptr, site_, form))
        return false;
    if (IsZT145()) {
        vqxs_zt145_settings_t record{};
        record.period = form.period;
        record.brightness = form.brightness;
        record.items = sv_record_items(form.items);
        return Request<vqxs_zt145_settings_write_function>(
                   true, vqxw::IDS_DEVICE_REQ_WRITE_SETTINGS, record) == 1;
    }
    vqxs_zt140_settings_t record{};
    record.items = sv_record_items(form.items);
    return Request<vqxs_zt140_settings_write_function>(true, vqxw::IDS_DEVICE_REQ_WRITE_SETTINGS,
                                                       record) == 1;
}

void DeviceRegisterSingleView()
{
    DeviceFactoryRegisterRows(kSingleViewMakers);
}

void DeviceUnregisterSingleView()
{
    DeviceFactoryUnregisterRows(kSingleViewMakers);
}
