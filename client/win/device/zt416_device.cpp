// The panel controllers ZT416 and ZT418.
#include "device/zt416_device.h"

#include <cstring>

#include "device/device_factory.h"
#include "device/device_string_ids.h"
#include "site/site.h"
#include "site/site_menu.h"
#include "ui/doc_template.h"
#include "ui/strings.h"

vqxw::slot<bool(QWidget *, const zt_panel_info_form_t &)> zt416_info_dialog{"zt416_info_dialog"};
vqxw::slot<bool(QWidget *, zt416_alarm_mode_form_t &)> zt416_alarm_mode_dialog{
    "zt416_alarm_mode_dialog"};
vqxw::slot<bool(QWidget *, const zt418_info_form_t &)> zt418_info_dialog{"zt418_info_dialog"};
vqxw::slot<bool(QWidget *, int &)> zt418_track_dialog{"zt418_track_dialog"};
vqxw::slot<bool(QWidget *, zt418_control_form_t &)> zt418_pid_dialog{"zt418_pid_dialog"};
vqxw::slot<bool(QWidget *, zt418_cv_form_t &)> zt418_cv_dialog{"zt418_cv_dialog"};
vqxw::slot<bool(QWidget *, zt418_sp_form_t &)> zt418_sp_dialog{"zt418_sp_dialog"};
vqxw::slot<bool(QWidget *, zt418_param_b_form_t &)> zt418_param_b_dialog{"zt418_param_b_dialog"};
vqxw::slot<bool(QWidget *, zt418_control_form_t &)> zt418_param_t_dialog{"zt418_param_t_dialog"};
vqxw::slot<bool(QWidget *, zt418_word_form_t &)> zt418_pressure_dialog{"zt418_pressure_dialog"};
vqxw::slot<bool(QWidget *, zt418_word_form_t &)> zt418_display_dialog{"zt418_display_dialog"};

namespace {

const site_command_row_t kZT416Rows[] = {
    DeviceCommandRow(ZT416_CMD_DATA, vqxw::IDS_DEVICE_CMD_DATA, 266, 0, 1, 1),
    DeviceCommandRow(ZT416_CMD_INFO, vqxw::IDS_DEVICE_CMD_INFO, 401, 1, 1),
    DeviceCommandRow(ZT416_CMD_ALARMS, vqxw::IDS_ZTP_CMD_ALARMS, 222, 1, 1),
    DeviceSeparatorRow(1, 1),
    DEVICE_LOGGED_DATA_ROWS,
    DeviceSeparatorRow(1, 1),
    DeviceCommandRow(ZT416_CMD_LOGGING, vqxw::IDS_K480_CMD_LOGGING, 267, 1, 1),
    DeviceCommandRow(ZT416_CMD_COMM, vqxw::IDS_K480_CMD_SETUP, 267, 0, 0),
    site_command_row_t{},
};

const site_command_row_t kZT418Rows[] = {
    DeviceCommandRow(ZT418_CMD_DATA, vqxw::IDS_DEVICE_CMD_DATA, 266, 0, 1, 1),
    DeviceCommandRow(ZT418_CMD_INFO, vqxw::IDS_DEVICE_CMD_INFO, 401, 1, 1),
    DeviceSeparatorRow(0, 1),
    DeviceCommandRow(ZT418_CMD_PID, vqxw::IDS_ZTP_CMD_PID, 267, 0, 0),
    DeviceCommandRow(ZT418_CMD_CV, vqxw::IDS_ZTP_CMD_CV, 267, 0, 0),
    DeviceCommandRow(ZT418_CMD_SP, vqxw::IDS_ZTP_CMD_SP, 267, 0, 0),
    DeviceCommandRow(ZT418_CMD_PARAMS, vqxw::IDS_ZTP_CMD_CONTROL, 267, 0, 0),
    DeviceCommandRow(ZT418_CMD_PRESSURE, vqxw::IDS_ZTP_CMD_DEFAULT_PRESSURE, 267, 0, 0),
    DeviceCommandRow(ZT418_CMD_DISPLAY, vqxw::IDS_ZTP_CMD_DISPLAY, 267, 0, 0),
    DeviceCommandRow(ZT418_CMD_SERVICE, vqxw::IDS_ZTP_CMD_SERVICE, 267, 0, 0),
    DeviceSeparatorRow(1, 1),
    DEVICE_LOGGED_DATA_ROWS,
    DeviceSeparatorRow(0, 0),
    DeviceCommandRow(ZT418_CMD_LOGGING, vqxw::IDS_K480_CMD_LOGGING, 267, 1, 1),
    site_command_row_t{},
};

const device_alarm_entry_t kZT416Alarms[] = {
    ZtPanelAlarm(0, vqxw::IDS_ZTP_ALARM_NO_SENSOR_1), ZtPanelAlarm(1, vqxw::IDS_ZTP_ALARM_NO_SENSOR_2),
    ZtPanelAlarm(2, vqxw::IDS_ZTP_ALARM_NO_SENSOR_3), ZtPanelAlarm(3, vqxw::IDS_ZTP_ALARM_NO_SENSOR_4),
    ZtPanelAlarm(4, vqxw::IDS_ZTP_ALARM_NO_SENSOR_5), ZtPanelAlarm(5, vqxw::IDS_ZTP_ALARM_NO_SENSOR_6),
    ZtPanelAlarm(6, vqxw::IDS_ZTP_ALARM_NO_SENSOR_7), ZtPanelAlarm(7, vqxw::IDS_ZTP_ALARM_NO_SENSOR_8),
    device_alarm_entry_t{DEVICE_ALARM_END, 0, 0, -1, {}},
};

// The records of the ZT418's functions with their codecs (the wire forms of zt418_record.h).
device_request_row_t zt418_row(int function, uint32_t in_size, CDeviceCodec in_codec,
                               uint32_t out_size = 0, CDeviceCodec out_codec = nullptr)
{
    return {function, in_size, in_codec, out_size, out_codec};
}

} // namespace

device_alarm_entry_t ZtPanelAlarm(uint16_t id, unsigned caption)
{
    device_alarm_entry_t e;
    e.id = id;
    e.caption = static_cast<int32_t>(caption);
    e.param = 0;
    e.argument = 0;
    return e;
}

zt_panel_info_form_t ZtPanelInfo(const QString &type, uint8_t address, uint8_t letter,
                                 uint8_t major, uint8_t minor, uint8_t compat_major,
                                 uint8_t compat_minor, uint16_t serial)
{
    zt_panel_info_form_t f;
    f.type = type;
    f.serial = QString::number(serial);
    f.compat = QStringLiteral("%1.%2").arg(compat_major).arg(compat_minor);
    if (letter != 0)
        f.version = QStringLiteral("%1.%2.%3")
                        .arg(QChar(static_cast<char16_t>('A' + letter - 1)))
                        .arg(major)
                        .arg(minor);
    else
        f.version = QStringLiteral("%1.%2").arg(major).arg(minor);
    f.address = QString::number(address);
    return f;
}

vqxw::doc_template *ZtPanelViewTemplate(CSite *site, const char *view_class)
{
    vqxw::doc_template_registry *docs =
        site != nullptr && site->Menu() != nullptr ? site->Menu()->Documents() : nullptr;
    vqxw::doc_template *tpl =
        docs != nullptr ? docs->find_template(QString::fromLatin1(view_class)) : nullptr;
    if (tpl == nullptr || !tpl->make_document || !tpl->make_view || !tpl->make_frame)
        return nullptr;
    return tpl;
}

int ZtPanelOpenView(CDeviceGeneric &device, int command, const char *view_class)
{
    if (vqxw::doc_template *tpl = ZtPanelViewTemplate(device.Site(), view_class))
        return device.OpenView(command, tpl, 0);
    return 0;
}

// --- ZT416 ---------------------------------------------------------------------------------

const site_command_row_t *CDeviceZT416::GetCommandTable() const { return kZT416Rows; }

const device_alarm_entry_t *ZtPanelSensorAlarms() { return kZT416Alarms; }

const device_alarm_entry_t *CDeviceZT416::GetAlarmTable() const { return kZT416Alarms; }

bool CDeviceZT416::IsCommandEnabled(int command, int argument) const
{
    const bool ok = GetState().code == DEVICE_STATE_OK;
    switch (command) {
    case ZT416_CMD_DATA: return ZtPanelViewTemplate(site_, "CViewZT416Data") != nullptr;
    case ZT416_CMD_COMM: return ok && device_comm_settings_dialog.available();
    case ZT416_CMD_INFO: return ok && zt416_info_dialog.available();
    case ZT416_CMD_ALARMS: return ok && zt416_alarm_mode_dialog.available();
    case ZT416_CMD_LOGGING: return ok && device_log_settings_dialog.available();
    default: return CDeviceGeneric::IsCommandEnabled(command, argument);
    }
}

int CDeviceZT416::ExecuteCommand(int command, int variant, int argument)
{
    switch (command) {
    case ZT416_CMD_COMM: return EditCommSettings() ? 1 : 0;
    case ZT416_CMD_DATA:
        return ZtPanelOpenView(*this, ZT416_CMD_DATA, "CViewZT416Data");
    case ZT416_CMD_INFO: return ShowInfo();
    case ZT416_CMD_ALARMS: return EditAlarmMode() ? 1 : 0;
    case ZT416_CMD_LOGGING: return EditLoggingSettings() ? 1 : 0;
    // The logged data opens directly, whatever the variant.
    case DEVICE_CMD_DATABASE: return OpenLogData(-1, nullptr, 0, nullptr, 7) ? 1 : 0;
    case DEVICE_CMD_GRAPH_24H: return OpenLogData(-1, nullptr, 1, nullptr, 7) ? 1 : 0;
    case DEVICE_CMD_REPORT_24H: return OpenLogData(-1, nullptr, 2, nullptr, 7) ? 1 : 0;
    default: return CDeviceGeneric::ExecuteCommand(command, variant, argument);
    }
}

void CDeviceZT416::GetFunctionText(int function, QString &text) const
{
    if (function >= 1 && function <= 3)
        text = vqxw::load_string(vqxw::IDS_DEVICE_FN_READ_DATA);
    else if (function == 4)
        text = vqxw::load_string(vqxw::IDS_DEVICE_FN_WRITE_DATA);
}

int CDeviceZT416::ShowInfo()
{
    if (!zt416_info_dialog.available() || !CheckCommunication())
        return 0;
    zt416_data_t data{};
    ZtPanelRecordCopy(*this, &data);
    zt_panel_info_form_t form =
        ZtPanelInfo(QStringLiteral("ZT-416"), data.address, data.version_letter, data.major,
                    data.minor, data.compat_major, data.compat_minor, data.serial);
    form.title = GetDisplayName();
    zt416_info_dialog(nullptr, form);
    return 1;
}

bool CDeviceZT416::EditAlarmMode()
{
    if (!zt416_alarm_mode_dialog.available() || !CheckCommunication())
        return false;
    zt416_alarm_mode_t mode{};
    if (!ReadSettingsRecord(VQXC_ZT416_FUNC_GET_ALARM_MODE, vqxc_zt416_alarm_mode_serialize,
                            &mode))
        return false;
    zt416_alarm_mode_form_t form;
    form.title = GetDisplayName();
    form.buzzer_mode = mode.buzzer_mode;
    form.relay_mode = mode.relay_mode;
    if (!zt416_alarm_mode_dialog(nullptr, form))
        return false;
    mode.buzzer_mode = form.buzzer_mode;
    mode.relay_mode = form.relay_mode;
    return WriteSettingsRecord(VQXC_ZT416_FUNC_SET_ALARM_MODE, vqxc_zt416_alarm_mode_serialize,
                               mode);
}

// --- ZT418 ---------------------------------------------------------------------------------

const site_command_row_t *CDeviceZT418::GetCommandTable() const { return kZT418Rows; }

void CDeviceZT418::GetMode(int *mode, int32_t *firmware) const
{
    zt418_data_t data{};
    *mode = 0;
    *firmware = 0;
    if (!ZtPanelRecordCopy(*this, &data))
        return;
    *mode = data.ident[12];
    std::memcpy(firmware, data.ident + 16, sizeof *firmware);
}

zt418_control_t CDeviceZT418::ControlFromRecord() const
{
    zt418_data_t data{};
    zt418_control_t c{};
    ZtPanelRecordCopy(*this, &data);
    // Pair i of a track is its parameter i (1 kp ... 11 cv_lock); pairs 0 and 12 stay unused.
    for (int t = 0; t < 2; ++t)
        for (int i = 1; i < ZT418_P_COUNT; ++i) {
            c.value[t][i] = data.param[t][i];
            c.flag[t][i] = data.param_valid[t][i];
        }
    for (int i = 0; i < ZT418_S_COUNT; ++i) {
        c.single[i] = data.single[i];
        c.single_flag[i] = data.single_valid[i];
    }
    return c;
}

bool CDeviceZT418::IsCommandEnabled(int command, int argument) const
{
    const bool ok = GetState().code == DEVICE_STATE_OK;
    int mode = 0;
    int32_t firmware = 0;
    switch (command) {
    case ZT418_CMD_DATA: return ZtPanelViewTemplate(site_, "CViewZT418Data") != nullptr;
    case ZT418_CMD_LOGGING: return device_log_settings_dialog.available();
    case ZT418_CMD_INFO: return ok && zt418_info_dialog.available();
    case ZT418_CMD_PRESSURE: return ok && zt418_pressure_dialog.available();
    case ZT418_CMD_PID:
    case ZT418_CMD_CV:
    case ZT418_CMD_SP: {
        if (!ok)
            return false;
        GetMode(&mode, &firmware);
        if (mode != 2)
            return false;
        if (command == ZT418_CMD_SP)
            return zt418_sp_dialog.available();
        return zt418_track_dialog.available() &&
               (command == ZT418_CMD_PID ? zt418_pid_dialog.available()
                                         : zt418_cv_dialog.available());
    }
    case ZT418_CMD_PARAMS:
        if (!ok)
            return false;
        GetMode(&mode, &firmware);
        if (mode == 2)
            return zt418_track_dialog.available() && zt418_param_t_dialog.available();
        return (mode == 1 || mode == 3) && zt418_track_dialog.available() &&
               zt418_param_b_dialog.available();
    case ZT418_CMD_SERVICE:
        if (!ok)
            return false;
        GetMode(&mode, &firmware);
        return (mode >= 1 && mode <= 3) && ZtPanelViewTemplate(site_, "CViewZT418Service");
    case ZT418_CMD_DISPLAY:
        if (!ok)
            return false;
        GetMode(&mode, &firmware);
        return (mode == 3 || (mode == 1 && firmware >= 101)) && zt418_display_dialog.available();
    default: return CDeviceGeneric::IsCommandEnabled(command, argument);
    }
}

int CDeviceZT418::ExecuteCommand(int command, int variant, int argument)
{
    switch (command) {
    case ZT418_CMD_DATA:
    case ZT418_CMD_SERVICE: {
        const char *view = command == ZT418_CMD_DATA ? "CViewZT418Data" : "CViewZT418Service";
        return ZtPanelOpenView(*this, command, view);
    }
    case ZT418_CMD_INFO: return ShowInfo();
    case ZT418_CMD_PRESSURE: return EditDefaultPressure() ? 1 : 0;
    case ZT418_CMD_PID: return EditPid() ? 1 : 0;
    case ZT418_CMD_CV: return EditManualOutput() ? 1 : 0;
    case ZT418_CMD_SP: return EditSetValue() ? 1 : 0;
    case ZT418_CMD_PARAMS: return EditParameters() ? 1 : 0;
    case ZT418_CMD_LOGGING: return EditLoggingSettings() ? 1 : 0;
    case ZT418_CMD_DISPLAY: return EditDisplay() ? 1 : 0;
    case DEVICE_CMD_DATABASE: return OpenData(0, 0, 0);
    case DEVICE_CMD_GRAPH_24H: return OpenData(1, variant, 0);
    case DEVICE_CMD_REPORT_24H: return OpenData(2, variant, 0);
    default: return CDeviceGeneric::ExecuteCommand(command, variant, argument);
    }
}

void CDeviceZT418::GetFunctionText(int function, QString &text) const
{
    switch (function) {
    case 5: case 7: case 8: case 9: case 10: case 12: case 15: case 17:
        text = vqxw::load_string(vqxw::IDS_DEVICE_FN_WRITE_DATA);
        return;
    default:
        if (function >= 1 && function <= 17)
            text = vqxw::load_string(vqxw::IDS_DEVICE_FN_READ_DATA);
    }
}

int CDeviceZT418::ShowInfo()
{
    if (!zt418_info_dialog.available() || !CheckCommunication())
        return 0;
    zt418_data_t data{};
    ZtPanelRecordCopy(*this, &data);
    zt418_info_form_t form;
    form.title = GetDisplayName();
    std::memcpy(form.ident, data.ident, sizeof form.ident);
    std::memcpy(&form.firmware, data.ident + 16, sizeof form.firmware);
    zt418_info_dialog(nullptr, form);
    return 1;
}

bool CDeviceZT418::EditPid()
{
    int track = 0;
    if (!zt418_pid_dialog.available() || !zt418_track_dialog.available() ||
        !zt418_track_dialog(nullptr, track))
        return false;
    zt418_control_form_t form;
    form.title = GetDisplayName();
    form.track = track;
    form.control = ControlFromRecord();
    if (!zt418_pid_dialog(nullptr, form))
        return false;
    return WriteSettingsRecord(ZT418_FN_PID, vqxs_zt418_control_serialize, form.control);
}

bool CDeviceZT418::EditManualOutput()
{
    int track = 0;
    if (!zt418_cv_dialog.available() || !zt418_track_dialog.available() ||
        !zt418_track_dialog(nullptr, track))
        return false;
    zt418_data_t data{};
    ZtPanelRecordCopy(*this, &data);
    zt418_cv_form_t form;
    form.title = GetDisplayName();
    form.track = track;
    form.control = ControlFromRecord();
    for (int t = 0; t < 2; ++t) {
        form.enable[t] = data.param[t][ZT418_P_CV_LOCK] != 0 ? 1 : 0;
        form.cv[t] = data.pid[t][ZT418_PID_CV];
    }
    if (!zt418_cv_dialog(nullptr, form))
        return false;
    zt418_cv_request_t request{};
    for (int t = 0; t < 2; ++t) {
        request.cv_lock[t] = form.enable[t] != 0 ? 1 : 0;
        request.cv[t] = form.cv[t];
        request.apply[t] = 1;
    }
    return WriteSettingsRecord(ZT418_FN_CV, vqxs_zt418_cv_serialize, request);
}

bool CDeviceZT418::EditSetValue()
{
    if (!zt418_sp_dialog.available())
        return false;
    zt418_data_t data{};
    ZtPanelRecordCopy(*this, &data);
    zt418_sp_form_t form;
    form.title = GetDisplayName();
    form.sp.set_point[0] = data.sp1;
    form.sp.set_point[1] = data.sp2;
    form.sp.flag[0][0] = data.sp1_alarm;
    form.sp.flag[0][1] = data.sp1_valid;
    form.sp.flag[1][0] = data.sp2_alarm;
    form.sp.flag[1][1] = data.sp2_valid;
    if (!zt418_sp_dialog(nullptr, form))
        return false;
    return WriteSettingsRecord(ZT418_FN_SP, vqxs_zt418_sp_serialize, form.sp);
}

bool CDeviceZT418::EditParameters()
{
    if (!zt418_track_dialog.available() || !CheckCommunication())
        return false;
    int mode = 0;
    int32_t firmware = 0;
    GetMode(&mode, &firmware);
    int track = 0;
    if (mode == 1 || mode == 3) {
        if (!zt418_param_b_dialog.available() || !zt418_track_dialog(nullptr, track))
            return false;
        const zt418_track_t ask{static_cast<uint8_t>(track)};
        zt418_param_b_form_t form;
        if (RequestRecords(true, vqxw::IDS_DEVICE_REQ_READ_SETTINGS,
                           zt418_row(ZT418_FN_PARAM_B_READ, sizeof ask,
                                     vqxs_zt418_track_serialize, sizeof form.params,
                                     vqxs_zt418_param_b_serialize),
                           &ask, sizeof ask, &form.params, sizeof form.params) != 1)
            return false;
        form.title = GetDisplayName();
        form.track = track;
        form.extended = firmware > 100;
        if (!zt418_param_b_dialog(nullptr, form))
            return false;
        return WriteSettingsRecord(ZT418_FN_PARAM_B_WRITE, vqxs_zt418_param_b_serialize,
                                   form.params);
    }
    if (mode == 2) {
        if (!zt418_param_t_dialog.available() || !zt418_track_dialog(nullptr, track))
            return false;
        zt418_control_form_t form;
        if (!ReadSettingsRecord(ZT418_FN_CONTROL_READ, vqxs_zt418_control_serialize,
                                &form.control))
            return false;
        form.title = GetDisplayName();
        form.track = track;
        if (!zt418_param_t_dialog(nullptr, form))
            return false;
        return WriteSettingsRecord(ZT418_FN_CONTROL_WRITE, vqxs_zt418_control_serialize,
                                   form.control);
    }
    return false;
}

bool CDeviceZT418::EditWord(int read_function, int write_function,
                            vqxw::slot<bool(QWidget *, zt418_word_form_t &)> &dialog)
{
    if (!dialog.available() || !CheckCommunication())
        return false;
    zt418_word_t word{};
    if (!ReadSettingsRecord(read_function, vqxs_zt418_word_serialize, &word))
        return false;
    zt418_word_form_t form;
    form.title = GetDisplayName();
    form.value = word.value;
    if (!dialog(nullptr, form))
        return false;
    word.value = form.value;
    return WriteSettingsRecord(write_function, vqxs_zt418_word_serialize, word);
}

bool CDeviceZT418::EditDefaultPressure()
{
    return EditWord(ZT418_FN_PRESSURE_READ, ZT418_FN_PRESSURE_WRITE, zt418_pressure_dialog);
}

bool CDeviceZT418::EditDisplay()
{
    return EditWord(ZT418_FN_DISPLAY_READ, ZT418_FN_DISPLAY_WRITE, zt418_display_dialog);
}

void DeviceRegisterZT416()
{
    DeviceFactoryRegister(37, DeviceMake<CDeviceZT416>);
    DeviceFactoryRegister(38, DeviceMake<CDeviceZT418>);
}

void DeviceUnregisterZT416()
{
    DeviceFactoryRegister(37, nullptr);
    DeviceFactoryRegister(38, nullptr);
}
