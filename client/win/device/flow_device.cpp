// The air-flow transmitters' device classes.
#include "device/flow_device.h"

#include <cstring>
#include <mutex>
#include <string>

#include "common/cfg.h"
#include "device/device_factory.h"
#include "device/device_string_ids.h"
#include "records/k480_record.h"
#include "site/site.h"
#include "site/site_config.h"
#include "site/site_menu.h"
#include "ui/doc_template.h"

// Runs two device families: bus transmitters built on CDeviceK480 and service variants built on
// CDeviceGeneric. IsCommandEnabled tells whether a command can run. ExecuteCommand then opens a
// view or starts a routine, which checks the dialog and the communication, gathers the current
// values, shows the dialog and writes the result with Request. The ZT704 classes reuse the ZT702
// code and override the command numbers, view class names and record types. Values from the live
// record are read between Lock and Unlock, and the lock is released before a dialog opens or a
// request starts.
vqxw::slot<bool(QWidget *, flow_compensation_form_t &)> zt702_compensation_dialog{
    "zt702_compensation_dialog"};
vqxw::slot<bool(QWidget *, flow_compensation_form_t &)> zt704_compensation_dialog{
    "zt704_compensation_dialog"};
vqxw::slot<bool(QWidget *, flow_set_value_form_t &)> flow_set_value_dialog{
    "flow_set_value_dialog"};
vqxw::slot<bool(QWidget *, zt702ser_service_form_t &)> zt702ser_service_dialog{
    "zt702ser_service_dialog"};
vqxw::slot<bool(QWidget *, zt704ser_service_form_t &)> zt704ser_service_dialog{
    "zt704ser_service_dialog"};
vqxw::slot<bool(QWidget *, zt702ser_calibration_form_t &)> zt702ser_calibration_dialog{
    "zt702ser_calibration_dialog"};
vqxw::slot<bool(QWidget *, zt704ser_calibration_form_t &)> zt704ser_calibration_dialog{
    "zt704ser_calibration_dialog"};

namespace {

// The null entry ends the list, since no count goes with it; a new name belongs before it.
// GetVariableNames returns this list for whichever variant is asked.
const char *const kFlowNames[] = {"T", "V", "komentarz", nullptr};

// Rows hold full command numbers, while the code below switches on the offset from Base(): 5303 -
// 5300 = 3 here and 7403 - 7400 = 3 in the ZT704 table. A new command needs the same offset in
// both tables and a case in both switches. The default-constructed row closes the table.
const site_command_row_t kZT702SerRows[] = {
    DeviceCommandRow(ZT702SER_CMD_DATA, vqxw::IDS_DEVICE_CMD_DATA, 266, 0, 1, 1),
    DeviceSeparatorRow(1, 1),
    DeviceCommandRow(ZT702SER_CMD_SERVICE, vqxw::IDS_FLOW_CMD_SERVICE, 267, 0, 1),
    DeviceCommandRow(ZT702SER_CMD_CALIBRATION, vqxw::IDS_FLOW_CMD_CALIBRATION, 315, 0, 1),
    DeviceCommandRow(ZT702SER_CMD_AIR_FLOW, vqxw::IDS_FLOW_CMD_AIR_FLOW, 314, 0, 1),
    site_command_row_t{},
};

// Differs from the ZT702SER rows in the command numbers and in the texts of the service and
// calibration rows.
const site_command_row_t kZT704SerRows[] = {
    DeviceCommandRow(ZT704SER_CMD_DATA, vqxw::IDS_DEVICE_CMD_DATA, 266, 0, 1, 1),
    DeviceSeparatorRow(1, 1),
    DeviceCommandRow(ZT704SER_CMD_SERVICE, vqxw::IDS_FLOW_CMD_SERVICE_ZT704, 267, 0, 1),
    DeviceCommandRow(ZT704SER_CMD_CALIBRATION, vqxw::IDS_FLOW_CMD_CALIBRATION_ZT704, 315, 0, 1),
    DeviceCommandRow(ZT704SER_CMD_AIR_FLOW, vqxw::IDS_FLOW_CMD_AIR_FLOW, 314, 0, 1),
    site_command_row_t{},
};

// Looks a view's template up by its class name in the registry of the site's menu. A missing site,
// menu, registry or template gives null, so callers need one test only.
vqxw::doc_template *flow_template(CSite *site, const char *view_class, bool *enabled)
{
    vqxw::doc_template_registry *docs =
        site != nullptr && site->Menu() != nullptr ? site->Menu()->Documents() : nullptr;
    vqxw::doc_template *tpl =
        docs != nullptr ? docs->find_template(QString::fromLatin1(view_class)) : nullptr;
    // A template can be registered before its factories are set, so finding it is not enough to
    // enable a command. The flag is written in the null case too and becomes false there.
    if (enabled != nullptr)
        *enabled = tpl != nullptr && tpl->make_document && tpl->make_view && tpl->make_frame;
    return tpl;
}

// The node of the device named name in a configuration (null: none).
const cfg_node_t *flow_device_node(const cfg_node_t *config, const std::string &name)
{
    cfg_iter_t it;
    cfg_children_begin(config, "device", &it);
    // The first node with a matching name wins. Later nodes of the same name are not looked at.
    while (void *entry = cfg_iter_next_item(&it)) {
        const auto *node = static_cast<const cfg_node_t *>(entry);
        const char *n = cfg_get_value(config, node, "name");
        // A node may lack a name, and comparing a std::string with a null pointer is undefined, so
        // null is tested first.
        if (n != nullptr && name == n)
            return node;
    }
    return nullptr;
}

// The trailing block of a compensated reading (null for another kind).
const k480_trailer_t *flow_trailer(const k480_data_t &reading)
{
    // The kind selects which member of the reading is valid, so the trailer is taken from k15 or
    // k28 accordingly. The pointer leads into the caller's reading and must not outlive it.
    if (reading.kind == 15)
        return &reading.k15.trailer;
    if (reading.kind == 28)
        return &reading.k28.trailer;
    return nullptr;
}

// A name into its 256-byte field; false when it does not fit with its end.
bool flow_copy_name(const QString &name, char (&field)[256])
{
    const QByteArray bytes = name.toUtf8();
    // One byte is kept for the terminating zero, so 255 bytes fit and 256 are refused. The limit
    // counts UTF-8 bytes, not characters: 128 two-byte letters make 256 bytes and fail.
    if (bytes.size() >= static_cast<qsizetype>(sizeof field))
        return false;
    // Clearing the whole field first supplies the terminator and leaves no old bytes behind a
    // short name.
    std::memset(field, 0, sizeof field);
    std::memcpy(field, bytes.constData(), static_cast<size_t>(bytes.size()));
    return true;
}

// Pairs each type code with the function that constructs its class. Registering and unregistering
// use this same array, so a new row is covered by both.
const device_maker_row_t kFlowMakers[] = {
    {70, DeviceMake<CDeviceZT702Ser>},
    {83, DeviceMake<CDeviceZT702>},
    {100, DeviceMake<CDeviceZT704Ser>},
    {101, DeviceMake<CDeviceZT704>},
};

} // namespace

// ---- ZT702 / ZT704 ----

CDeviceZT702::CDeviceZT702(vqxc::device *device, CSite *site) : CDeviceK480(device, site)
{
    // CDeviceZT704 inherits this constructor. During it, virtual calls still reach the ZT702
    // versions, so nothing that depends on CompensationCommand or ViewClass may be done here.
    ReadConfigFlags();
}

void CDeviceZT702::ReadConfigFlags()
{
    if (site_ == nullptr)
        return;
    const std::string name = GetDeviceName();
    site_->Config().WithServerConfig([&](const cfg_node_t *config) {
        // Without a matching node both flags keep the zeros of their member initialisers, which
        // means no compensation row and the plain data view.
        if (const cfg_node_t *node = flow_device_node(config, name)) {
            compensation_ = cfg_get_int(config, node, "compensation", 0);
            settings_done_ = cfg_get_int(config, node, "settings_done", 0);
        }
    });
}

const site_command_row_t *CDeviceZT702::GetCommandTable() const
{
    // Building waits for the first call because BuildTable uses the virtual CompensationCommand,
    // which answers 103 for a ZT704 only once construction is over. The once flag makes concurrent
    // first callers wait for one build, and the returned pointer relies on table_ staying
    // unchanged afterwards.
    std::call_once(table_once_, [this] { BuildTable(); });
    return table_.data();
}

void CDeviceZT702::BuildTable() const
{
    // The K480 rows (up to their end row), then the compensation rows, then the end row.
    std::vector<site_command_row_t> rows;
    // The qualified name calls the base version directly; an unqualified call would come back into
    // GetCommandTable and into the call_once that is still running.
    const site_command_row_t *k480 = CDeviceK480::GetCommandTable();
    size_t count = 0;
    while (k480[count].command != SITE_COMMAND_TABLE_END)
        ++count;
    // Three more rows at most: separator, compensation command and end row. Ten K480 rows, for
    // example, become 13 with compensation and 11 without.
    rows.reserve(count + 3);
    rows.assign(k480, k480 + count);
    if (compensation_ != 0) {
        rows.push_back(DeviceSeparatorRow(0, 1));
        rows.push_back(DeviceCommandRow(CompensationCommand(), vqxw::IDS_FLOW_CMD_COMPENSATION, 314, 1, 1));
    }
    rows.push_back(site_command_row_t{});
    table_ = std::move(rows);
}

const char *const *CDeviceZT702::GetVariableNames(int) const { return kFlowNames; }

const char *CDeviceZT702::ViewClass(bool compensated) const
{
    return compensated ? "CViewZT702CompensationData" : "CViewZT702Data";
}

const char *CDeviceZT704::ViewClass(bool compensated) const
{
    return compensated ? "CViewZT704CompensationData" : "CViewZT704Data";
}

vqxw::doc_template *CDeviceZT702::ViewTemplate(bool *enabled) const
{
    // The compensation flag picks the view class, and the virtual ViewClass picks the name for the
    // ZT702 or the ZT704.
    return flow_template(site_, ViewClass(compensation_ != 0), enabled);
}

bool CDeviceZT702::IsCommandEnabled(int command, int argument) const
{
    if (command == DEVICE_CMD_DATA) {
        bool enabled = false;
        ViewTemplate(&enabled);
        return enabled;
    }
    // The command number is virtual, so one comparison serves both classes; it also tells which of
    // the two dialogs has to be there.
    if (command == CompensationCommand()) {
        const auto &dialog = CompensationCommand() == ZT704_CMD_COMPENSATION
                                 ? zt704_compensation_dialog
                                 : zt702_compensation_dialog;
        return GetState().code == DEVICE_STATE_OK && dialog.available();
    }
    return CDeviceK480::IsCommandEnabled(command, argument);
}

int CDeviceZT702::ExecuteCommand(int command, int variant, int argument)
{
    if (command == DEVICE_CMD_DATA) {
        // Only the template's presence matters here, so no enabled flag is asked for. Without a
        // template the command answers 0.
        if (vqxw::doc_template *tpl = ViewTemplate(nullptr))
            return OpenView(DEVICE_CMD_DATA, tpl, 0);
        return 0;
    }
    if (command == CompensationCommand())
        return EditCompensation() ? 1 : 0;
    return CDeviceK480::ExecuteCommand(command, variant, argument);
}

int CDeviceZT702::GetPressureFlag()
{
    int flag = 0;
    Lock();
    vqxc::device *d = device_;
    if (d != nullptr && d->record() != nullptr && d->record_size() >= sizeof(k480_data_t)) {
        k480_data_t reading;
        // The reading is copied out as a whole, so flow_trailer works on a properly typed local
        // object and not on the raw record.
        std::memcpy(&reading, d->record(), sizeof reading);
        if (const k480_trailer_t *t = flow_trailer(reading))
            flag = t->byte2;
    }
    Unlock();
    return flag;
}

bool CDeviceZT702::ReadCompensationForm(flow_compensation_form_t *form)
{
    if (site_ == nullptr)
        return false;
    cfg_node_t config;
    // The configuration is initialised before the read, because cfg_destroy below runs whether or
    // not the read succeeds.
    cfg_init(&config);
    bool found = false;
    if (site_->Config().ReadServerConfig(&config, false, false, nullptr)) {
        if (const cfg_node_t *node = flow_device_node(&config, GetDeviceName())) {
            const char *var = cfg_get_value(&config, node, "calibration_var");
            // The text is converted into a QString while the configuration still exists; var may
            // point into it and is not used after cfg_destroy. A missing key gives an empty name.
            form->variable = QString::fromUtf8(var != nullptr ? var : "");
            // The defaults apply when a key is absent: 10132 in units of 0.1 hPa is 1013.2 hPa.
            form->calibration_pressure = cfg_get_int(&config, node, "calibration_pressure", 10132);
            form->use_variable = cfg_get_int(&config, node, "calibration_var_enable", 1);
            form->default_pressure = cfg_get_int(&config, node, "default_pressure", 10132);
            found = true;
        }
    }
    cfg_destroy(&config);
    return found;
}

bool CDeviceZT702::EditCompensation()
{
    // The dialog is tested first, so the device is not contacted when the settings could not be
    // edited anyway.
    if (!zt702_compensation_dialog.available() || !CheckCommunication())
        return false;
    flow_compensation_form_t form;
    if (!ReadCompensationForm(&form))
        return false;
    form.title = GetDisplayName();
    form.site = site_;
    if (!zt702_compensation_dialog(nullptr, form))
        return false;
    zt702_compensation_t record{};
    // A variable name that is too long stops the routine before anything is sent, as a shortened
    // name could denote another variable.
    if (!flow_copy_name(form.variable, record.variable))
        return false;
    // Any nonzero choice is sent as 1. The form's default pressure travels in the record's
    // current_pressure field.
    record.use_variable = form.use_variable != 0 ? 1 : 0;
    record.calibration_pressure = form.calibration_pressure;
    record.current_pressure = form.default_pressure;
    if (Request<zt702_compensation_write_function>(true, vqxw::IDS_DEVICE_REQ_WRITE_SETTINGS,
                                                   record) != 1)
        return false;
    // The flag was read from the configuration only at construction, so it is updated here by
    // hand, and only after the write has succeeded.
    settings_done_ = 1;
    return true;
}

// Takes the same path as the ZT702 version but with its own dialog, record type and write
// function. The ZT704 record gets no calibration pressure, although ReadCompensationForm fills
// that form field.
bool CDeviceZT704::EditCompensation()
{
    if (!zt704_compensation_dialog.available() || !CheckCommunication())
        return false;
    flow_compensation_form_t form;
    if (!ReadCompensationForm(&form))
        return false;
    form.title = GetDisplayName();
    form.site = site_;
    if (!zt704_compensation_dialog(nullptr, form))
        return false;
    zt704_compensation_t record{};
    if (!flow_copy_name(form.variable, record.variable))
        return false;
    record.use_variable = form.use_variable != 0 ? 1 : 0;
    record.current_pressure = form.default_pressure;
    if (Request<zt704_compensation_write_function>(true, vqxw::IDS_DEVICE_REQ_WRITE_SETTINGS,
                                                   record) != 1)
        return false;
    settings_done_ = 1;
    return true;
}

// SetCompensationPressure calls this through the virtual table, so the shared dialog code ends in
// the write function of the right class.
bool CDeviceZT702::WritePressure(const k480_pressure_t &pressure)
{
    return Request<zt702_pressure_write_function>(true, vqxw::IDS_DEVICE_REQ_WRITE_SETTINGS,
                                                  pressure) == 1;
}

bool CDeviceZT704::WritePressure(const k480_pressure_t &pressure)
{
    return Request<zt704_pressure_write_function>(true, vqxw::IDS_DEVICE_REQ_WRITE_SETTINGS,
                                                  pressure) == 1;
}

bool CDeviceZT702::SetCompensationPressure()
{
    if (!flow_set_value_dialog.available() || !CheckCommunication())
        return false;
    flow_set_value_form_t form;
    form.title = GetDisplayName();
    form.minimum = K480_COMPENSATION_PRESSURE_MIN;
    form.maximum = K480_COMPENSATION_PRESSURE_MAX;
    // With one decimal the integer 10132 stands for 1013.2, matching the 0.1 hPa unit.
    form.decimals = 1;
    Lock();
    if (device_ != nullptr && device_->record() != nullptr &&
        device_->record_size() >= sizeof(k480_data_t)) {
        k480_data_t reading;
        std::memcpy(&reading, device_->record(), sizeof reading);
        // For a reading without a trailer the form's value stays 0, so the dialog then starts from
        // 0 and not from a measured pressure.
        if (const k480_trailer_t *t = flow_trailer(reading))
            form.value = static_cast<int32_t>(t->word2);
    }
    // Released before the dialog opens; otherwise everything waiting for the device lock would
    // stall until the user closes the window.
    Unlock();
    if (!flow_set_value_dialog(nullptr, form))
        return false;
    return WritePressure(k480_pressure_t{form.value});
}

// ---- ZT702SER / ZT704SER ----

const site_command_row_t *CDeviceZT702Ser::GetCommandTable() const { return kZT702SerRows; }
const site_command_row_t *CDeviceZT704Ser::GetCommandTable() const { return kZT704SerRows; }

vqxw::doc_template *CDeviceZT702Ser::ViewTemplate() const
{
    return flow_template(site_, ViewClass(), nullptr);
}

bool CDeviceZT702Ser::IsCommandEnabled(int command, int argument) const
{
    // Reduces both command ranges to the same small offsets: 5304 - 5300 and 7404 - 7400 both give
    // 4. Command numbers outside the family fall to the default case and the base class.
    const int own = command - Base();
    switch (own) {
    case 2: {
        bool enabled = false;
        flow_template(site_, ViewClass(), &enabled);
        return enabled;
    }
    case 3:
        return GetState().code == DEVICE_STATE_OK &&
               (Base() == 7400 ? zt704ser_service_dialog.available()
                               : zt702ser_service_dialog.available());
    case 4:
        return GetState().code == DEVICE_STATE_OK &&
               (Base() == 7400 ? zt704ser_calibration_dialog.available()
                               : zt702ser_calibration_dialog.available());
    // Switching the air flow opens no dialog, so the device state alone decides.
    case 5: return GetState().code == DEVICE_STATE_OK;
    default: return CDeviceGeneric::IsCommandEnabled(command, argument);
    }
}

int CDeviceZT702Ser::ExecuteCommand(int command, int variant, int argument)
{
    switch (command - Base()) {
    case 2:
        if (vqxw::doc_template *tpl = ViewTemplate())
            return OpenView(command, tpl, 0);
        return 0;
    case 3: return EditService() ? 1 : 0;
    case 4: return ShowCalibration() ? 1 : 0;
    case 5: return SetAirFlow() ? 1 : 0;
    default: return CDeviceGeneric::ExecuteCommand(command, variant, argument);
    }
}

template <class ReadKind, class Form>
bool CDeviceZT702Ser::ReadRecordForm(const vqxw::slot<bool(QWidget *, Form &)> &dialog,
                                     Form &form)
{
    // The dialog is passed in only to test that it is present; opening it is left to the caller,
    // after the record has been read.
    if (!dialog.available() || !CheckCommunication())
        return false;
    // A failed read ends the routine, so the user never edits a blank record that could then be
    // written over the device's settings.
    if (Request<ReadKind>(true, vqxw::IDS_DEVICE_REQ_READ_SETTINGS, form.record) != 1)
        return false;
    form.title = GetDisplayName();
    form.device = this;
    return true;
}

bool CDeviceZT702Ser::EditService()
{
    zt702ser_service_form_t form;
    if (!ReadRecordForm<zt702ser_service_read_function>(zt702ser_service_dialog, form) ||
        !zt702ser_service_dialog(nullptr, form))
        return false;
    // The record read from the device goes back whole, with the dialog's edits in it, so fields
    // the dialog leaves alone return with the values that were read.
    return Request<zt702ser_service_write_function>(true, vqxw::IDS_DEVICE_REQ_WRITE_SETTINGS,
                                                    form.record) == 1;
}

bool CDeviceZT704Ser::EditService()
{
    zt704ser_service_form_t form;
    if (!ReadRecordForm<zt704ser_service_read_function>(zt704ser_service_dialog, form) ||
        !zt704ser_service_dialog(nullptr, form))
        return false;
    return Request<zt704ser_service_write_function>(true, vqxw::IDS_DEVICE_REQ_WRITE_SETTINGS,
                                                    form.record) == 1;
}

bool CDeviceZT702Ser::ShowCalibration()
{
    zt702ser_calibration_form_t form;
    if (!ReadRecordForm<zt702ser_calibration_read_function>(zt702ser_calibration_dialog, form))
        return false;
    // The calibration record has already been read by its own request; this part adds the protocol
    // number from the current-data record. If that record is missing or too short, the value stays
    // 0.
    Lock();
    if (device_ != nullptr && device_->record() != nullptr &&
        device_->record_size() >= sizeof(zt702ser_data_t))
        form.value = static_cast<const zt702ser_data_t *>(device_->record())->protocol;
    Unlock();
    return zt702ser_calibration_dialog(nullptr, form);
}

bool CDeviceZT704Ser::ShowCalibration()
{
    zt704ser_calibration_form_t form;
    return ReadRecordForm<zt704ser_calibration_read_function>(zt704ser_calibration_dialog,
                                                              form) &&
           zt704ser_calibration_dialog(nullptr, form);
}

bool CDeviceZT702Ser::SetAirFlow()
{
    if (!CheckCommunication())
        return false;
    // The record's flow-on flag and, next to it, its valid flag.
    uint8_t flow_on = 0, valid = 0;
    Lock();
    if (device_ != nullptr && device_->record() != nullptr &&
        device_->record_size() >= sizeof(zt702ser_data_t)) {
        const auto *data = static_cast<const zt702ser_data_t *>(device_->record());
        flow_on = data->block.status[4];
        valid = data->block.status[5];
    }
    Unlock();
    zt702ser_status_t settings{};
    // With valid set, flow_on 0 sends 1 and flow_on 1 sends 0. With valid clear, or with no usable
    // record, the result is 0, so the flow is never switched on from an unknown state.
    settings.flow_active = valid != 0 && flow_on == 0 ? 1 : 0;
    return Request<flow_service_settings_function>(true, vqxw::IDS_DEVICE_REQ_WRITE_SETTINGS,
                                                   settings) == 1;
}

void DeviceRegisterFlow()
{
    // Until this has run, the factory has no constructors from this table for the family's type
    // codes.
    DeviceFactoryRegisterRows(kFlowMakers);
}

void DeviceUnregisterFlow()
{
    DeviceFactoryUnregisterRows(kFlowMakers);
}
