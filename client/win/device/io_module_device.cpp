// The I/O modules', meters' and virtual devices' classes and their shared base.
#include "device/io_module_device.h"

#include <QtEndian>

#include "device/bacnet_device.h"
#include "device/cal_aero_device.h"
#include "device/device_factory.h"
#include "device/device_string_ids.h"
#include "device/display_device.h"
#include "site/site.h"
#include "site/site_menu.h"
#include "ui/doc_template.h"

QByteArray DeviceRecordBytes(const QByteArray &record)
{
    if (record.isEmpty())
        return {};
    char head[4];
    qToLittleEndian(static_cast<uint32_t>(record.size() + 4), head);
    return QByteArray(head, 4) + record;
}

bool DeviceRecordOf(const QByteArray &frame, QByteArray *record)
{
    if (frame.size() < 4 ||
        qFromLittleEndian<uint32_t>(reinterpret_cast<const uchar *>(frame.constData())) !=
            static_cast<uint32_t>(frame.size()))
        return false;
    *record = frame.mid(4);
    return true;
}

namespace {

using vqxw::IDS_DEVICE_CMD_CAMERA;
using vqxw::IDS_DEVICE_CMD_DATA;
using vqxw::IDS_DEVICE_CMD_STATUS;
using vqxw::IDS_K480_CMD_LOGGING;
using vqxw::IDS_K480_CMD_SETUP;

const site_command_row_t kAdam4017Rows[] = {
    DeviceCommandRow(2701, IDS_DEVICE_CMD_DATA, 266, 0, 1, 1),
    DeviceSeparatorRow(0, 0),
    DeviceCommandRow(2702, IDS_K480_CMD_LOGGING, 267, 1, 1, 0),
    DeviceCommandRow(2703, IDS_K480_CMD_SETUP, 267, 0, 0, 0),
    site_command_row_t{},
};
const site_command_row_t kCameraRows[] = {
    DeviceCommandRow(7901, IDS_DEVICE_CMD_STATUS, 268, 0, 1, 0),
    DeviceCommandRow(DEVICE_CMD_CAMERA, IDS_DEVICE_CMD_CAMERA, 3514, 0, 1, 0),
    site_command_row_t{},
};
const site_command_row_t kCO2ARows[] = {
    DeviceCommandRow(6001, IDS_DEVICE_CMD_DATA, 266, 0, 1, 1),
    DeviceSeparatorRow(0, 0),
    DeviceCommandRow(6002, IDS_K480_CMD_LOGGING, 267, 1, 1, 0),
    site_command_row_t{},
};
const site_command_row_t kCS450Rows[] = {
    DeviceCommandRow(5001, IDS_DEVICE_CMD_DATA, 266, 0, 1, 1),
    DeviceSeparatorRow(0, 0),
    DeviceCommandRow(5003, IDS_K480_CMD_LOGGING, 267, 1, 1, 0),
    DeviceSeparatorRow(0, 0),
    DEVICE_LOGGED_DATA_ROWS,
    site_command_row_t{},
};
const site_command_row_t kCumulativeRows[] = {
    DeviceCommandRow(4201, IDS_DEVICE_CMD_DATA, 266, 0, 1, 1),
    DeviceSeparatorRow(1, 1),
    DEVICE_LOGGED_DATA_ROWS,
    DeviceSeparatorRow(1, 1),
    DeviceCommandRow(4203, IDS_K480_CMD_LOGGING, 267, 1, 1, 0),
    site_command_row_t{},
};
const site_command_row_t kDov2idiRows[] = {
    DeviceCommandRow(2001, IDS_DEVICE_CMD_STATUS, 268, 0, 1, 1),
    site_command_row_t{},
};
const site_command_row_t kFlowRows[] = {
    DeviceCommandRow(8301, IDS_DEVICE_CMD_DATA, 266, 0, 1, 1),
    DeviceSeparatorRow(0, 0),
    DeviceCommandRow(8302, IDS_K480_CMD_LOGGING, 267, 1, 1, 0),
    site_command_row_t{},
};

const int kAdam4017Always[] = {2703, 0};
const int kCS450Always[] = {5002, 0};

const device_model_row_t kModuleRows[] = {
    {66, kAdam4017Rows, 2701, "CViewADAM4017Data", 2702, false, true, kAdam4017Always},
    {113, kCameraRows, 7901, "CViewCameraStatus", 0, false, false, nullptr},
    {89, kCO2ARows, 6001, "CViewCO2AData", 6002, false, true, nullptr},
    {82, kCS450Rows, 5001, "CViewCS450Data", 5003, true, true, kCS450Always},
    {77, kCumulativeRows, 4201, "CViewCumulativeData", 4203, true, true, nullptr},
    {1, kDov2idiRows, 2001, "CViewDov2idiMoxaData", 0, false, false, nullptr},
    {117, kFlowRows, 8301, "CViewFlowData", 8302, false, true, nullptr},
};

const device_model_row_t &module_row(int type)
{
    return *DeviceModuleRow(type);
}

const device_maker_row_t kModuleMakers[] = {
    {66, DeviceMake<CDeviceADAM4017>},    {76, DeviceMake<CDeviceASC105>},
    {120, DeviceMake<CDeviceBacnet>},     {86, DeviceMake<CDeviceCalAero>},
    {113, DeviceMake<CDeviceCamera>},     {89, DeviceMake<CDeviceCO2A>},
    {122, DeviceMake<CDeviceCPower50>},   {82, DeviceMake<CDeviceCS450>},
    {77, DeviceMake<CDeviceCumulative>},  {81, DeviceMake<CDeviceDWK>},
    {1, DeviceMake<CDeviceDov2idi>},      {117, DeviceMake<CDeviceFlow>},
};

} // namespace

const device_model_row_t *DeviceModelRowOf(std::span<const device_model_row_t> rows, int type)
{
    for (const device_model_row_t &row : rows)
        if (row.type == type)
            return &row;
    return nullptr;
}

const device_model_row_t *DeviceModuleRow(int type)
{
    return DeviceModelRowOf(kModuleRows, type);
}

CDeviceModelBase::CDeviceModelBase(vqxc::device *device, CSite *site,
                                   const device_model_row_t &row)
    : CDeviceGeneric(device, site), row_(row)
{
}

vqxw::doc_template *CDeviceModelBase::ViewTemplate() const
{
    if (row_.view_class == nullptr)
        return nullptr;
    vqxw::doc_template_registry *docs =
        site_ != nullptr && site_->Menu() != nullptr ? site_->Menu()->Documents() : nullptr;
    return docs != nullptr ? docs->find_template(QString::fromLatin1(row_.view_class))
                           : nullptr;
}

int CDeviceModelBase::SendRecords(unsigned title_id, const device_request_row_t &row,
                                  const void *request, uint32_t request_size, void *reply,
                                  uint32_t reply_size)
{
    return RequestRecords(true, title_id, row, request, request_size, reply, reply_size);
}

int CDeviceModelBase::SendBytes(unsigned title_id, int function, const QByteArray &request,
                                QByteArray *reply)
{
    return RequestBytes(true, title_id, function, request, reply);
}

bool CDeviceModelBase::RunOwnCommand(int, int, int, int *) { return false; }

bool CDeviceModelBase::OwnCommandEnabled(int, bool *) const { return false; }

bool DeviceModelCommandDone(int command, int done_command, int *result)
{
    if (command != done_command)
        return false;
    *result = 1;
    return true;
}

bool CDeviceModelBase::IsCommandEnabled(int command, int argument) const
{
    bool enabled = false;
    if (OwnCommandEnabled(command, &enabled))
        return enabled;
    if (row_.view_command != 0 && command == row_.view_command) {
        const vqxw::doc_template *tpl = ViewTemplate();
        return tpl != nullptr && tpl->make_document && tpl->make_view && tpl->make_frame;
    }
    if (row_.logging_command != 0 && command == row_.logging_command)
        return device_log_settings_dialog.available();
    for (const int *c = row_.always; c != nullptr && *c != 0; ++c)
        if (*c == command)
            return true;
    return CDeviceGeneric::IsCommandEnabled(command, argument);
}

int CDeviceModelBase::ExecuteCommand(int command, int variant, int argument)
{
    int result = 0;
    if (RunOwnCommand(command, variant, argument, &result))
        return result;
    if (row_.view_command != 0 && command == row_.view_command) {
        if (vqxw::doc_template *tpl = ViewTemplate())
            return OpenView(command, tpl, 0);
        return 0;
    }
    if (row_.logging_command != 0 && command == row_.logging_command)
        return EditLoggingSettings() ? 1 : 0;
    switch (command) {
    case DEVICE_CMD_DATABASE: return OpenData(0, 0, 0);
    case DEVICE_CMD_GRAPH_24H: return OpenData(1, variant, 0);
    case DEVICE_CMD_REPORT_24H: return OpenData(2, variant, 0);
    default: return CDeviceGeneric::ExecuteCommand(command, variant, argument);
    }
}

void CDeviceModelBase::OpenDefaultView()
{
    ExecuteCommand(row_.default_view ? row_.view_command : DEVICE_CMD_DATA, 0, 0);
}

int CDeviceModelBase::OpenData(int kind, int variant, int argument)
{
    return row_.opens_data ? CDeviceGeneric::OpenData(kind, variant, argument) : 0;
}

CDeviceADAM4017::CDeviceADAM4017(vqxc::device *device, CSite *site)
    : CDeviceModelBase(device, site, module_row(66))
{
}

// What the communication settings of the module are to do is not settled: the command only
// answers done.
bool CDeviceADAM4017::RunOwnCommand(int command, int, int, int *result)
{
    return DeviceModelCommandDone(command, 2703, result);
}

CDeviceCO2A::CDeviceCO2A(vqxc::device *device, CSite *site)
    : CDeviceModelBase(device, site, module_row(89))
{
}

CDeviceCS450::CDeviceCS450(vqxc::device *device, CSite *site)
    : CDeviceModelBase(device, site, module_row(82))
{
}

// 5002 has no row and nothing to do yet: it answers done.
bool CDeviceCS450::RunOwnCommand(int command, int, int, int *result)
{
    return DeviceModelCommandDone(command, 5002, result);
}

CDeviceCumulative::CDeviceCumulative(vqxc::device *device, CSite *site)
    : CDeviceModelBase(device, site, module_row(77))
{
}

CDeviceDov2idi::CDeviceDov2idi(vqxc::device *device, CSite *site)
    : CDeviceModelBase(device, site, module_row(1))
{
}

CDeviceFlow::CDeviceFlow(vqxc::device *device, CSite *site)
    : CDeviceModelBase(device, site, module_row(117))
{
}

CDeviceCamera::CDeviceCamera(vqxc::device *device, CSite *site)
    : CDeviceModelBase(device, site, module_row(113))
{
}

void DeviceRegisterModules()
{
    DeviceFactoryRegisterRows(kModuleMakers);
}

void DeviceUnregisterModules()
{
    DeviceFactoryUnregisterRows(kModuleMakers);
}
