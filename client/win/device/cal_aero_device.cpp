// The air-flow calibration station's class.
#include "device/cal_aero_device.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

#include "device/device_string_ids.h"
#include "ui/message_box.h"
#include "ui/strings.h"

// Runs the calibration station's commands, each as one numbered device function with a
// little-endian request. A routine first passes Begin, which checks the communication and, for the
// point-adding commands, the pressure zero; it then builds its bytes and hands them to Send. The
// current values come from Station, a copy taken from the current-data record under the device
// lock. Two counters kept here number the mode requests, and a timer follows a manual flow until
// the station reports it or the wait runs out.
vqxw::slot<bool(QWidget *, cal_aero_value_form_t &)> cal_aero_value_dialog{
    "cal_aero_value_dialog"};

namespace {

constexpr int kCmdView = 5601;

// The table is handed on as a bare pointer, so the empty row closes it; new commands go above that
// row.
const site_command_row_t kCalAeroRows[] = {
    DeviceCommandRow(kCmdView, vqxw::IDS_DEVICE_CMD_DATA, 266, 0, 1, 1),
    site_command_row_t{},
};
const device_model_row_t kCalAeroRow = {
    86, kCalAeroRows, kCmdView, "CViewCalAero", 0, false, true, nullptr};

void put_u8(QByteArray &b, uint8_t v) { b.append(static_cast<char>(v)); }
// The request bytes are little-endian whatever the host's order, and the explicit length keeps
// zero bytes: 600 (0x0258) is appended as 58 02.
void put_u16(QByteArray &b, uint16_t v)
{
    char c[2];
    qToLittleEndian(v, c);
    b.append(c, 2);
}
void put_u32(QByteArray &b, uint32_t v)
{
    char c[4];
    qToLittleEndian(v, c);
    b.append(c, 4);
}

} // namespace

// The zeroed flags are indexed by flow mode less one, so mode 2 finds its flag in zeroed[1]. The
// manual flow is the reference of mode 4, hence reference[3].
cal_aero_station_t CalAeroStationOf(const cal_aero_data_t &data)
{
    cal_aero_station_t s;
    s.mode = data.flow_mode;
    s.zeroed[0] = data.pitot_zero.valid != 0;
    s.zeroed[1] = data.orifice_zero.valid != 0;
    s.zeroed[2] = data.nozzle_zero.valid != 0;
    s.busy = data.fan_error != 0;
    s.fan = data.fan.frequency;
    s.set_value[0] = static_cast<int32_t>(data.pressure);
    s.set_value[1] = data.kfactor;
    s.set_value[2] = static_cast<int32_t>(data.reference[3]);
    s.flow_sequence = data.mode_counter;
    s.calibration_sequence = data.tx.counter;
    return s;
}

CDeviceCalAero::CDeviceCalAero(vqxc::device *device, CSite *site)
    : CDeviceModelBase(device, site, kCalAeroRow)
{
}

// The values are copied out under the lock, so a caller works on one consistent snapshot after the
// lock is released. A record shorter than the structure is treated as none, as the cast would
// otherwise read past its end.
cal_aero_station_t CDeviceCalAero::Station() const
{
    cal_aero_station_t s;
    // The const_cast is there because Lock and Unlock are called from a const method; nothing of
    // the station is changed.
    auto *self = const_cast<CDeviceCalAero *>(this);
    self->Lock();
    if (device_ != nullptr && device_->record() != nullptr &&
        device_->record_size() >= sizeof(cal_aero_data_t))
        s = CalAeroStationOf(*static_cast<const cal_aero_data_t *>(device_->record()));
    self->Unlock();
    return s;
}

// The communication check and, when asked, the zero of the flow mode's pressure.
bool CDeviceCalAero::Begin(bool need_zeroed)
{
    if (!CheckCommunication())
        return false;
    if (!need_zeroed)
        return true;
    const cal_aero_station_t s = Station();
    // Only modes 1 to 3 have a pressure to zero. Mode 4, and mode 0 when there is no record, pass;
    // the range test must also come before the array index mode - 1.
    if (s.mode < 1 || s.mode > 3 || s.zeroed[s.mode - 1])
        return true;
    static const unsigned kMessages[3] = {vqxw::IDS_MODULES_CAL_AERO_PITOT_NOT_ZEROED,
                                          vqxw::IDS_MODULES_CAL_AERO_THROTTLE_NOT_ZEROED,
                                          vqxw::IDS_MODULES_CAL_AERO_NOZZLE_NOT_ZEROED};
    vqxw::message_box(nullptr, vqxw::load_string(kMessages[s.mode - 1]), QString(),
                      vqxw::MB_OK | vqxw::MB_ICONWARNING);
    return false;
}

// Success means that the request went through. A reply that cannot be unpacked still answers true
// but leaves reply empty, so callers that need its bytes must check the size.
bool CDeviceCalAero::Send(int function, const QByteArray &request, QByteArray *reply)
{
    QByteArray frame;
    if (SendBytes(vqxw::IDS_DEVICE_REQ_WRITE_SETTINGS, function, DeviceRecordBytes(request),
                  reply != nullptr ? &frame : nullptr) != 1)
        return false;
    if (reply != nullptr && !DeviceRecordOf(frame, reply))
        reply->clear();
    return true;
}

bool CDeviceCalAero::Plain(int function) { return Begin(false) && Send(function, QByteArray()); }

bool CDeviceCalAero::WithByte(int function, uint8_t value, bool need_zeroed)
{
    if (!Begin(need_zeroed))
        return false;
    QByteArray request;
    put_u8(request, value);
    return Send(function, request);
}

bool CDeviceCalAero::AddPoint() { return Begin(true) && Send(1001, QByteArray()); }

bool CDeviceCalAero::SetFlowMode(int mode)
{
    if (!Begin(false))
        return false;
    // The number must exceed both counters: with 7 here and 9 reported by the station, 10 is sent.
    // It is stored before the request goes out, so a failed request uses up its number and the
    // next one gets a higher one.
    const uint32_t sequence = std::max(flow_sequence_, Station().flow_sequence) + 1;
    flow_sequence_ = sequence;
    QByteArray request;
    put_u8(request, static_cast<uint8_t>(mode));
    put_u32(request, sequence);
    return Send(1002, request);
}

// Works like SetFlowMode but with the transmitter's own counter, which the tab control also reads
// and sets through ModeCounter and SetModeCounter. The request is five bytes: the mode, then the
// number.
bool CDeviceCalAero::SetCalibrationMode(int mode)
{
    if (!Begin(false))
        return false;
    const uint32_t sequence = std::max(calibration_sequence_, Station().calibration_sequence) + 1;
    calibration_sequence_ = sequence;
    QByteArray request;
    put_u8(request, static_cast<uint8_t>(mode));
    put_u32(request, sequence);
    return Send(1009, request);
}

// The reply is always collected locally and copied out only on success, so the caller's array is
// untouched when the request fails.
bool CDeviceCalAero::Calibrate(QByteArray *reply)
{
    QByteArray answer;
    if (!Begin(false) || !Send(1010, QByteArray(), &answer))
        return false;
    if (reply != nullptr)
        *reply = answer;
    return true;
}

bool CDeviceCalAero::CalculateMatrix(uint8_t save, QByteArray *reply)
{
    QByteArray answer;
    if (!Begin(false))
        return false;
    QByteArray request;
    put_u8(request, save);
    if (!Send(1019, request, &answer))
        return false;
    if (reply != nullptr)
        *reply = answer;
    return true;
}

bool CDeviceCalAero::WriteTable(const QByteArray &table, QByteArray *reply)
{
    QByteArray answer;
    if (!Begin(false) || !Send(1021, table, &answer))
        return false;
    if (reply != nullptr)
        *reply = answer;
    return true;
}

// On a cancelled or missing dialog *value keeps what the caller put there, and false stops the
// caller before anything is sent.
bool CDeviceCalAero::AskValue(int32_t current, bool ranged, int32_t min, int32_t max,
                              int decimals, int32_t *value)
{
    if (!cal_aero_value_dialog.available())
        return false;
    cal_aero_value_form_t form;
    form.title = GetDisplayName();
    form.ranged = ranged;
    form.min = min;
    form.max = max;
    form.decimals = decimals;
    form.value = current;
    if (!cal_aero_value_dialog(nullptr, form))
        return false;
    *value = form.value;
    return true;
}

bool CDeviceCalAero::ChangePressure()
{
    int32_t value = 0;
    // The communication is checked before the dialog opens, and the current value is read only
    // after that check. The limits are in pascals with two decimals, so 95000 to 105000 appears as
    // 950.00 to 1050.00.
    if (!Begin(false) || !AskValue(Station().set_value[0], true, 95000, 105000, 2, &value))
        return false;
    QByteArray request;
    put_u32(request, static_cast<uint32_t>(value));
    return Send(1011, request);
}

bool CDeviceCalAero::ChangeKFactor()
{
    int32_t value = 0;
    if (!Begin(false) || !AskValue(Station().set_value[1], false, 0, 0, 2, &value))
        return false;
    QByteArray request;
    put_u32(request, static_cast<uint32_t>(value));
    return Send(1012, request);
}

bool CDeviceCalAero::ChangeFanSpeed()
{
    if (!Begin(false))
        return false;
    const cal_aero_station_t s = Station();
    int32_t value = 0;
    // With one decimal the limits 1 to 600 stand for 0.1 to 60.0 Hz.
    if (s.busy || !AskValue(s.fan, true, 1, 600, 1, &value))
        return false;
    QByteArray request;
    // A negative number would turn into a large one in the unsigned cast, -1 becoming 65535, so it
    // is raised to 0 first.
    put_u16(request, static_cast<uint16_t>(std::max(value, 0)));
    return Send(1013, request);
}

bool CDeviceCalAero::FanMode(uint8_t mode)
{
    if (!Begin(false) || Station().busy)
        return false;
    QByteArray request;
    put_u8(request, mode);
    return Send(1014, request);
}

bool CDeviceCalAero::ChangeManualFlow(bool *cancelled, std::function<void()> done)
{
    *cancelled = false;
    if (!Begin(false))
        return false;
    const cal_aero_station_t s = Station();
    int32_t value = 0;
    if (s.mode != 4) {
        *cancelled = true;
        return true;
    }
    // Checked apart from AskValue, whose false cannot tell a missing dialog from a cancelled one:
    // the first is a failure here, the second a cancel that answers true.
    if (!cal_aero_value_dialog.available())
        return false;
    if (!AskValue(s.set_value[2], true, 0, 5000, 2, &value)) {
        *cancelled = true;
        return true;
    }
    value = std::max(value, 0);
    QByteArray request;
    put_u32(request, static_cast<uint32_t>(value));
    if (!Send(1020, request))
        return false;
    // Reached only after a successful write, so a failed one leaves an earlier watch running. That
    // earlier watch is ended, and its callback called, before the new value and callback replace
    // its own.
    EndWatch();
    watch_value_ = value;
    watch_elapsed_ = 0;
    watch_done_ = std::move(done);
    // The timer and its connection are made once and reused; connecting again for each watch would
    // run WatchStep several times per tick.
    if (watch_ == nullptr) {
        watch_ = std::make_unique<QTimer>();
        watch_->setInterval(CAL_AERO_WAIT_STEP_MS);
        QObject::connect(watch_.get(), &QTimer::timeout, [this] { WatchStep(); });
    }
    watch_->start();
    return true;
}

void CDeviceCalAero::WatchStep()
{
    if (!Watching())
        return;
    watch_elapsed_ += CAL_AERO_WAIT_STEP_MS;
    // The limit allows 15000 / 500 = 30 steps. The callback runs in both cases, so it does not
    // tell whether the value arrived.
    if (Station().set_value[2] == watch_value_ || watch_elapsed_ >= CAL_AERO_WAIT_LIMIT_MS)
        EndWatch();
}

void CDeviceCalAero::EndWatch()
{
    if (!Watching())
        return;
    watch_->stop();
    // The timer is stopped and the callback moved out before it is called, so the callback may
    // itself start a new watch without having it overwritten here.
    std::function<void()> done = std::move(watch_done_);
    watch_done_ = nullptr;
    if (done)
        done();
}
