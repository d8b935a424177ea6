// The ZT505 radio logger's reading.
#include "loggers/view_zt505_data.h"

#include <QLabel>
#include <QToolBar>

#include <cstring>

#include "controls/child_frame.h"
#include "controls/format.h"
#include "controls/value_cell.h"
#include "device/device_document.h"
#include "device/device_generic.h"
#include "common/sys/time.h"
#include "records/zt505_record.h"
#include "ui/doc_template.h"
#include "ui/strings.h"

namespace {

constexpr unsigned kZt505Form = 4609;
constexpr int kZt505Margin = 8;
constexpr int kZt505LabelWidth = 120;
constexpr int kZt505CellWidth = 150;
constexpr int kZt505UnitWidth = 40;
constexpr int kZt505RowHeight = 22;
// Lowest value an int16_t can hold, so no reading in tenths is lost to it; a field holding it is
// shown as a dash.
constexpr int16_t kZt505NoValue = -32768;

// Offsets of the 64-byte reading.
constexpr size_t kZt505Id = 36;
constexpr size_t kZt505Temperature = 40;
constexpr size_t kZt505Humidity = 42;
constexpr size_t kZt505Signal = 44;
constexpr size_t kZt505Mac = 46;
constexpr size_t kZt505Firmware = 52;
constexpr size_t kZt505Battery = 53;
constexpr size_t kZt505Flags = 54;
// Arrival time as two little-endian 32-bit words, whole seconds here and the microseconds of that
// second right after; the last one ends at byte 64, the size of the record.
constexpr size_t kZt505Arrival = 56;
constexpr size_t kZt505ArrivalUs = 60;

// Assembled byte by byte, so neither the alignment of p nor the byte order of the machine matters.
// Each byte is widened before its shift, as a byte of 0x80 or more shifted by 24 would not fit an
// int.
uint32_t zt505_u32(const uint8_t *p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
// The sign comes from the last cast: bytes 38 FF give 0xFF38, which is 65336 unsigned and -200 as
// the result.
int16_t zt505_i16(const uint8_t *p) { return int16_t(uint16_t(p[0] | (p[1] << 8))); }

// Takes a value in tenths and adds the trailing blank that the other numeric texts carry too.
QString zt505_tenths(int16_t value)
{
    char buffer[FORMAT_BUFFER_SIZE];
    FormatFixedValue(buffer, value, 1, "", 0);
    return QString::fromUtf8(buffer) + QLatin1Char(' ');
}

struct zt505_cell_row_t {
    int id;
    const char *label;
    int unit_id; // 0: none
    const char *unit;
};
// The order must be that of cell_t: InitView walks this table by index while UpdateView addresses
// the cells by enumerator, so a row moved here alone would put readings beside the wrong label.
// The degree sign is split from its C because C is a hex digit and would be taken into the escape.
const zt505_cell_row_t kZt505Rows[CViewZT505Data::kCells] = {
    {1815, "ID:", 0, nullptr},
    {1821, "Adres MAC:", 0, nullptr},
    {1816, "Firmware:", 0, nullptr},
    {1648, "Bateria:", 2309, "%"},
    {1646, "RSSI:", 2306, "dBm"},
    {3032, "Temperatura:", 2303, "\xC2\xB0"
                                 "C"},
    {2903, "Wilgotność:", 2307, "%"},
    {1647, "Czas od odczytu:", 2308, "min:s"},
};

} // namespace

// Works on a local view and copies it out only at the end, so a false result leaves the caller's
// structure as it was.
bool Zt505ViewOf(const uint8_t *r, size_t size, uint32_t now_s, uint32_t now_us, zt505_view_t *out)
{
    if (r == nullptr || out == nullptr || size < VQXS_ZT505_RECORD_SIZE)
        return false;
    zt505_view_t v;
    const uint8_t flags = r[kZt505Flags];
    v.temperature_present = (flags & 0x01) != 0;
    v.humidity_present = (flags & 0x02) != 0;
    v.battery_alarm = (flags & 0x04) != 0;
    v.id = QString::asprintf("%08X ", zt505_u32(r + kZt505Id));
    char mac[FORMAT_BUFFER_SIZE];
    FormatMacAddress(mac, r + kZt505Mac);
    v.mac = QString::fromLatin1(mac);
    // One byte holds both parts, the major number in the high four bits: 0x23 gives "2.3 ".
    v.firmware = QString::asprintf("%u.%u ", unsigned(r[kZt505Firmware] >> 4),
                                   unsigned(r[kZt505Firmware] & 0x0F));
    v.battery = QString::asprintf("%u ", unsigned(r[kZt505Battery]));
    v.signal = QString::asprintf("%d ", int(zt505_i16(r + kZt505Signal)));
    const int16_t t = zt505_i16(r + kZt505Temperature);
    if (v.temperature_present) {
        v.temperature = t == kZt505NoValue ? QStringLiteral("- ") : zt505_tenths(t);
        // A sensor that is present but delivers no value alarms by itself, whatever the alarm bit
        // says.
        v.temperature_alarm = t == kZt505NoValue || (flags & 0x08) != 0;
    }
    const int16_t h = zt505_i16(r + kZt505Humidity);
    if (v.humidity_present) {
        v.humidity = h == kZt505NoValue ? QStringLiteral("- ") : zt505_tenths(h);
        v.humidity_alarm = h == kZt505NoValue;
    }
    // Rounded to whole seconds, a negative microsecond difference borrowing one second.
    int64_t sec = int64_t(now_s) - int64_t(zt505_u32(r + kZt505Arrival));
    // Signed 64-bit differences, because either part may come out negative and 32-bit unsigned
    // ones would wrap.
    int64_t usec = int64_t(now_us) - int64_t(zt505_u32(r + kZt505ArrivalUs));
    // Example: now 100.200000 and arrival 98.900000 give 2 s and -700000 us, which becomes 1 s and
    // 300000 us and is shown as "0:01 ".
    while (usec < 0) {
        usec += 1000000;
        --sec;
    }
    sec += usec / 1000000;
    usec %= 1000000;
    if (usec >= 500000)
        ++sec;
    // Must precede the conversion to unsigned below, where -2 seconds would turn into millions of
    // minutes.
    if (sec < 0)
        sec = 0;
    // Minutes are not carried into hours: 3725 seconds read "62:05 ".
    v.elapsed = QString::asprintf("%u:%02u ", unsigned(sec / 60), unsigned(sec % 60));
    *out = v;
    return true;
}

CViewZT505Data::CViewZT505Data(CDocDevice &document) : CViewDeviceData(document, kZt505Form)
{
    viewParam = 8401;
}

CViewZT505Data::~CViewZT505Data() = default;

bool CViewZT505Data::InitView()
{
    for (int i = 0; i < kCells; ++i) {
        const zt505_cell_row_t &row = kZt505Rows[i];
        // Rows lie 26 pixels apart (22 high and a gap of 4), so the third one starts at 8 + 2 * 26
        // = 60.
        const int y = kZt505Margin + i * (kZt505RowHeight + kZt505Margin / 2);
        labels_[i] = new QLabel(QString::fromUtf8(row.label), this);
        labels_[i]->setGeometry(kZt505Margin, y, kZt505LabelWidth, kZt505RowHeight);
        labels_[i]->show();
        cells_[i] = new CStaticTextDisplay(this);
        cells_[i]->setObjectName(QStringLiteral("id%1").arg(row.id));
        cells_[i]->setGeometry(2 * kZt505Margin + kZt505LabelWidth, y, kZt505CellWidth,
                               kZt505RowHeight);
        cells_[i]->show();
        // Rows without a unit keep a null units_ entry.
        if (row.unit_id != 0) {
            units_[i] = new QLabel(QString::fromUtf8(row.unit), this);
            units_[i]->setObjectName(QStringLiteral("id%1").arg(row.unit_id));
            units_[i]->setGeometry(3 * kZt505Margin + kZt505LabelWidth + kZt505CellWidth, y,
                                   kZt505UnitWidth, kZt505RowHeight);
            units_[i]->show();
        }
    }
    for (int i : {kId, kMac, kFirmware, kBattery, kSignal, kElapsed})
        cells_[i]->SetDefaultColors();
    // With eight rows this gives 342 by 224 pixels, four margins counted across: left, right and
    // the two between the columns.
    const int width = 4 * kZt505Margin + kZt505LabelWidth + kZt505CellWidth + kZt505UnitWidth;
    const int height = kZt505Margin + kCells * (kZt505RowHeight + kZt505Margin / 2) + kZt505Margin;
    setMinimumSize(width, height);
    // What the frame uses around its contents is kept and the view's size, with the tool bar's
    // height if there is one, put in place of the contents. A maximized frame keeps its size.
    if (Frame() != nullptr && !Frame()->isMaximized())
        Frame()->resize(Frame()->width() - Frame()->contentsRect().width() + width,
                        Frame()->height() - Frame()->contentsRect().height() + height +
                            (DeviceToolBar() != nullptr ? DeviceToolBar()->sizeHint().height() : 0));
    return false;
}

bool CViewZT505Data::UpdateView(bool ok)
{
    // Nothing to fill until InitView has made the cells.
    if (cells_[kId] == nullptr)
        return false;
    CDeviceGeneric *device = Device();
    vqxc::device *d = device != nullptr ? device->LibraryDevice() : nullptr;
    const uint8_t *record = d != nullptr ? static_cast<const uint8_t *>(d->record()) : nullptr;
    const size_t size = d != nullptr ? d->record_size() : 0;
    // The flags are read ahead of Zt505ViewOf, so the size is tested here as well; without a full
    // record both sensors count as absent.
    const uint8_t flags = record != nullptr && size >= VQXS_ZT505_RECORD_SIZE ? record[54] : 0;
    for (int i : {kId, kMac, kFirmware, kBattery, kSignal, kElapsed})
        cells_[i]->SetEnabled(ok, false);
    cells_[kTemperature]->SetEnabled(ok && (flags & 0x01) != 0, false);
    cells_[kHumidity]->SetEnabled(ok && (flags & 0x02) != 0, false);
    // Leaves after the cells were disabled, so lost contact greys them while their last texts
    // stay.
    if (!ok)
        return false;
    uint32_t now_s = 0, now_us = 0;
    if (clock) {
        clock(&now_s, &now_us);
    } else {
        sys_timestamp_t now;
        sys_time_get(&now);
        now_s = now.sec;
        // The system time has milliseconds only; scaled to the microseconds that Zt505ViewOf
        // expects.
        now_us = now.ms * 1000;
    }
    zt505_view_t v;
    if (!Zt505ViewOf(record, size, now_s, now_us, &v))
        return false;
    cells_[kId]->SetText(v.id);
    cells_[kMac]->SetText(v.mac);
    cells_[kFirmware]->SetText(v.firmware);
    cells_[kBattery]->SetText(v.battery);
    cells_[kBattery]->SetAlarm(v.battery_alarm);
    cells_[kSignal]->SetText(v.signal);
    // An absent sensor's cell is disabled above and keeps its former text.
    if (v.temperature_present) {
        cells_[kTemperature]->SetText(v.temperature);
        cells_[kTemperature]->SetAlarm(v.temperature_alarm);
    }
    if (v.humidity_present) {
        cells_[kHumidity]->SetText(v.humidity);
        // A value clears nothing: the humidity's alarm look follows only a missing value.
        if (v.humidity_alarm)
            cells_[kHumidity]->SetAlarm(true);
    }
    cells_[kElapsed]->SetText(v.elapsed);
    return false;
}

void LoggersRegisterZT505View(vqxw::doc_template_registry &templates,
                              std::function<QMdiArea *()> area)
{
    // Without a template of this name nothing is registered.
    if (vqxw::doc_template *tpl = templates.find_template(QStringLiteral("CViewZT505Data")))
        DeviceViewSetTemplate(
            *tpl, [](CDocDevice &doc) -> CViewDeviceData * { return new CViewZT505Data(doc); },
            std::move(area));
}

#include "moc_view_zt505_data.cpp"
