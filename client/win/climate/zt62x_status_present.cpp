// The ZT622, ZT624 and ZT626 status and data views' texts from the raw current-data records.
#include "climate/zt62x_status_present.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "climate/climate_string_ids.h"
#include "common/convert.h"
#include "common/units.h"
#include "controls/format.h"
#include "controls/value_cell.h"
#include "device/device_string_ids.h"
#include "records/zt622_layout.h"
#include "records/zt624_layout.h"
#include "ui/strings.h"

namespace {

using vqxw::load_string;

// Turns raw current-data records into display texts, colours and enabled states, and returns them
// as data for the caller to apply. CZT622StatusReport::Update keeps a copy of the last record and
// returns just the rows whose bytes changed, while the ZT624 and ZT626 passes hold no state and
// build their whole cell list on each call. Each of these entry points checks the device flag, the
// pointer and the record size before it reads a byte. The program fault code and, in the status
// views, the status marker then decide how much of the record is shown. The shared text functions
// do no such checks and rely on their callers for a record that is long enough.
constexpr uint32_t zp_kNoTime = 0xFFFFFFFFu;
// The 16-bit pattern 0x8000 marks a measurement that is absent. It is compared as a signed value,
// so fields must be read with zt62x_i16 before the test.
constexpr int16_t zp_kNoValue = int16_t(-32768);
// Colours hold red in the low byte, then green, then blue, so 0x0000FF is red and not blue.
constexpr uint32_t zp_kRed = 0x0000FFu;
constexpr uint32_t zp_kYellow = 0x00FFFFu;
constexpr uint32_t zp_kLightBlue = 0xFFC864u; // RGB(100,200,255)
constexpr uint32_t zp_kOrange = 0x0050FFu;    // RGB(255,80,0)
constexpr uint32_t zp_kGreen = 0x00FF00u;
constexpr uint32_t zp_kBlack = 0x000000u;

// The attribute sits on a separate declaration because GCC does not accept it after the declarator
// of a definition. It lets the compiler check the arguments of every call against the format,
// which is why byte and 16-bit fields are cast to unsigned at the calls.
QString zp_fmt(const char *format, ...) __attribute__((format(printf, 1, 2)));
QString zp_fmt(const char *format, ...)
{
    char buffer[FORMAT_BUFFER_SIZE];
    va_list args;
    va_start(args, format);
    // vsnprintf cuts a text that is too long at the buffer size and still terminates it, so the
    // conversion below always finds an end.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return QString::fromUtf8(buffer);
}

QString zp_date_time(uint32_t time)
{
    std::string out;
    FormatDateTime(out, time);
    return QString::fromStdString(out);
}

QString zp_ipv4(const uint8_t *rec, uint32_t at)
{
    char buffer[FORMAT_BUFFER_SIZE];
    FormatIPv4Address(buffer, rec + at, true);
    return QString::fromLatin1(buffer);
}

// A prefix of 255 is what callers pass to show an address without its prefix length; the ZT626
// local address passes the length from its record.
QString zp_ipv6(const uint8_t *rec, uint32_t at, unsigned prefix)
{
    char buffer[FORMAT_BUFFER_SIZE];
    FormatIPv6Address(buffer, rec + at, prefix, true);
    return QString::fromLatin1(buffer);
}

QString zp_mac(const uint8_t *rec, uint32_t at)
{
    char buffer[FORMAT_BUFFER_SIZE];
    FormatMacAddress(buffer, rec + at);
    return QString::fromLatin1(buffer);
}

// One decimal of a value in tenths, with the client's separator.
QString zp_tenths(int32_t value)
{
    // The value is widened before it is negated, since the smallest 32-bit number has no positive
    // counterpart in 32 bits. The sign is printed on its own because the whole part can be zero:
    // -5 gives a of 5 and prints as -0.5, where -5 / 10 alone would lose the minus.
    const int64_t v = value;
    const uint64_t a = uint64_t(v < 0 ? -v : v);
    return zp_fmt("%s%llu%c%llu", v < 0 ? "-" : "", static_cast<unsigned long long>(a / 10),
                  FormatDecimalSeparator(), static_cast<unsigned long long>(a % 10));
}

// A measured value in tenths in the user's unit of its quantity, or "---- ".
enum zp_measure_kind { zp_MEASURE_T, zp_MEASURE_RH };
QString zp_measured(int16_t value, zp_measure_kind kind)
{
    // The marker must be caught before formatting, otherwise it would show as a real reading of
    // -3276.8.
    if (value == zp_kNoValue)
        return QStringLiteral("---- ");
    std::string out;
    if (kind == zp_MEASURE_T)
        CStaticTextDisplayState::FormatValue(out, value, 1, 0, unit_celsius, false);
    else
        CStaticTextDisplayState::FormatValue(out, value, 1, 2, unit_percent, false);
    return QString::fromStdString(out);
}

// Indexed by the kind code minus one, so the order is part of the record format and new models may
// only go at the end. The 17 entries serve two callers with different limits: Zt62xInputText uses
// the first 11, the ZT622 sensor rows use them all.
const char *const zp_kK480Models[] = {"ZT-652", "ZT-654", "ZT-661", "ZT-663", "ZT-686", "ZT-940",
                                   "ZT-941", "ZT-944", "ZT-946", "ZT-948", "ZT-820", "ZT-652T",
                                   "ZT-652E", "ZT-695", "ZT-698", "ZT-949", "ZT-824"};

// Cell makers.
zt62x_cell_t zp_text_cell(unsigned id, const QString &text)
{
    zt62x_cell_t c;
    c.id = id;
    c.set_text = true;
    c.text = text;
    return c;
}

// Carries a state and no text, so the passes can push it beside a text cell for the same id.
zt62x_cell_t zp_state_cell(unsigned id, bool enabled)
{
    zt62x_cell_t c;
    c.id = id;
    c.enabled = enabled;
    return c;
}

zt62x_cell_t zp_measured_cell(unsigned id, int16_t value, zp_measure_kind kind, bool alarm)
{
    zt62x_cell_t c = zp_text_cell(id, zp_measured(value, kind));
    c.set_alarm = true;
    // An absent value never raises the alarm, even when its alarm bit is set in the record.
    // set_alarm is set in either case, so the cell also states that there is no alarm.
    c.alarm = alarm && value != zp_kNoValue;
    return c;
}

zt62x_cell_t zp_coloured_cell(unsigned id, const QString &text, uint32_t colour, uint32_t back)
{
    zt62x_cell_t c = zp_text_cell(id, text);
    c.coloured = true;
    c.text_colour = colour;
    c.back_colour = back;
    return c;
}

zt62x_cell_t zp_mode_cell(unsigned id, bool automatic)
{
    return zp_coloured_cell(id, automatic ? QStringLiteral("A") : QStringLiteral("R"),
                         automatic ? zp_kGreen : zp_kRed, zp_kBlack);
}

// The whole form disabled; the cells keep their texts.
void zp_disable_all(zt62x_form_pass_t &pass, const std::vector<unsigned> &ids)
{
    for (unsigned id : ids)
        pass.cells.push_back(zp_state_cell(id, false));
}

// The range test keeps the shift defined, as a shift by 32 or more is not. Bits past the word read
// as false.
bool zp_bit(uint32_t word, unsigned n) { return n < 32 && (word >> n & 1u) != 0; }

} // namespace

// ---- shared texts ----------------------------------------------------------------------------

QString Zt62xVersionText(const uint8_t *rec, uint32_t at)
{
    ztdp_version_t v{};
    v.major = rec[at];
    v.minor = rec[at + 1];
    v.patch = rec[at + 2];
    v.build = rec[at + 3];
    v.year = zt62x_u16(rec, at + 4);
    v.month = rec[at + 6];
    v.day = rec[at + 7];
    char text[64];
    ztdp_format_version(text, sizeof text, &v);
    return QString::fromLatin1(text);
}

QString Zt62xTypeText(const uint8_t *rec, uint32_t at)
{
    // The digits are stored last first and the byte at the offset itself is not shown: bytes 2, 2
    // and 6 at offsets 1, 2 and 3 give ZT-622. Each byte prints as unpadded hexadecimal.
    return zp_fmt("ZT-%X%x%x", unsigned(rec[at + 3]), unsigned(rec[at + 2]), unsigned(rec[at + 1]));
}

QString Zt62xNameText(const uint8_t *rec, uint32_t at, uint32_t size)
{
    const char *p = reinterpret_cast<const char *>(rec + at);
    // strnlen bounds the scan, so a name that fills its whole field needs no terminator, and a
    // field that starts with zero gives an empty text.
    return QString::fromUtf8(p, qsizetype(strnlen(p, size)));
}

// The low five bits select the speed, bit 5 the second stop bit and bits 6-7 the parity. Format
// 0x45 has speed code 5, parity index 1 and bit 5 clear, so it prints 115200 bps 8E1; 0xE2 prints
// 19200 bps 8N2.
QString Zt62xSerialModeText(uint8_t format)
{
    static const unsigned kSpeeds[] = {9600, 19200, 38400, 57600, 115200};
    const unsigned code = format & 0x1Fu;
    // Codes 1 to 5 index the table; any other code is printed as the number itself, so code 9
    // shows as 9 bps.
    const unsigned speed = code >= 1 && code <= 5 ? kSpeeds[code - 1] : code;
    static const char kParity[] = {'?', 'E', 'O', 'N'};
    return zp_fmt("%u bps 8%c%c", speed, kParity[format >> 6 & 3], (format & 0x20) != 0 ? '2' : '1');
}

QString Zt62xEthernetModeText(uint8_t flags, const QString &auto_text)
{
    // With neither the link bit 0x80 nor the fixed-mode bit 0x01 set there is no speed to show, so
    // the caller's text stands in. Otherwise the speed and duplex bits count: 0x86 gives 100
    // Mbit/s FDX [auto], and 0x03 gives 100 Mbit/s.
    if ((flags & 0x81) == 0)
        return auto_text;
    return zp_fmt("%s%s%s%s", (flags & 0x02) != 0 ? "100 Mbit/s" : "10 Mbit/s",
               (flags & 0x04) != 0 ? " FDX" : "", (flags & 0x08) != 0 ? " FC" : "",
               (flags & 0x01) != 0 ? "" : " [auto]");
}

QString Zt62xDurationText(uint32_t s)
{
    // 93784 seconds is one day and 7384 seconds over, which prints as 1 d 2 h 03 m 04 s. The days
    // are not limited, while hours, minutes and seconds wrap at 24, 60 and 60.
    return zp_fmt("%u d %u h %02u m %02u s", s / 86400, s / 3600 % 24, s / 60 % 60, s % 60);
}

QString Zt62xMemoryFillText(uint32_t stored, uint32_t capacity)
{
    // An empty capacity would divide by zero below.
    if (capacity == 0)
        return QStringLiteral("-");
    // Works out hundredths of a percent first and then rounds to tenths: 1234 of 5000 gives 2468,
    // plus 5 is 2473, and a tenth of that is 247, shown as 24.7%. The product is taken in 64 bits
    // because a stored count above 429496 times 10000 no longer fits in 32.
    const uint64_t fill = (uint64_t(stored) * 10000u / capacity + 5) / 10;
    return zp_fmt("%llu%c%llu%% (%u/%u) ", static_cast<unsigned long long>(fill / 10),
               FormatDecimalSeparator(), static_cast<unsigned long long>(fill % 10), stored,
               capacity);
}

QString Zt62xDateOrDash(uint32_t time)
{
    return time == zp_kNoTime ? QStringLiteral("-") : zp_date_time(time);
}

// The two special values are tested before the number is formatted: 0xFFFF is not a progress, and
// 1000 means all of it has been read. Anything else is in tenths of a percent, so 456 shows as
// 45.6%.
QString Zt62xReadProgressText(uint16_t per_mille)
{
    if (per_mille == 0xFFFFu)
        return load_string(vqxw::IDS_ZT622_READ_MANUAL);
    if (per_mille == 1000)
        return load_string(vqxw::IDS_ZT622_READ_DONE);
    return zp_tenths(per_mille) + QLatin1Char('%');
}

// Kind 0 means no input and 255 prints a question mark, both without a serial number. Kind 3 with
// serial 42 gives ZT-661 SN 42, while kinds 12 to 254 show the bare code, as in [12] SN 42.
QString Zt62xInputText(uint8_t kind, uint16_t serial)
{
    if (kind == 0)
        return load_string(vqxw::IDS_ZT62X_INPUT_NONE);
    if (kind == 255)
        return QStringLiteral("?");
    if (kind <= 11)
        return zp_fmt("%s SN %u", zp_kK480Models[kind - 1], unsigned(serial));
    return zp_fmt("[%u] SN %u", unsigned(kind), unsigned(serial));
}

// ---- ZT622 status report ----------------------------------------------------------------

std::vector<zt622_status_shape_t> Zt622StatusShape()
{
    using namespace vqxw;
    std::vector<zt622_status_shape_t> rows(ZT622ST_ROWS);
    // A parent of -1 puts the group at the top level; the IPv4 and IPv6 groups pass the network
    // group instead and nest under it.
    const auto group = [&](int row, const QString &caption, int parent = -1) {
        rows[size_t(row)] = {caption, true, parent};
    };
    const auto item = [&](int row, const QString &caption, int parent) {
        rows[size_t(row)] = {caption, false, parent};
    };
    // These captions occur in several groups, so they are loaded once and shared.
    const QString hardware = QStringLiteral("Hardware"), boot = QStringLiteral("Bootloader"),
                  firmware = QStringLiteral("Firmware"), protocol = load_string(IDS_ZT622ST_PROTOCOL),
                  type = load_string(IDS_ZT622ST_TYPE), config = load_string(IDS_ZT622ST_CONFIG),
                  restrict_text = load_string(IDS_ZT622ST_RESTRICT),
                  address = load_string(IDS_ZT622ST_ADDRESS), mode = load_string(IDS_ZT622ST_MODE);
    group(ZT622ST_G_GENERAL, load_string(IDS_ZT622ST_GENERAL));
    item(ZT622ST_TYPE, type, ZT622ST_G_GENERAL);
    item(ZT622ST_SERIAL, load_string(IDS_ZT622ST_SERIAL), ZT622ST_G_GENERAL);
    item(ZT622ST_HARDWARE, hardware, ZT622ST_G_GENERAL);
    item(ZT622ST_BOOTLOADER, boot, ZT622ST_G_GENERAL);
    item(ZT622ST_FIRMWARE, firmware, ZT622ST_G_GENERAL);
    item(ZT622ST_PROTOCOL, protocol, ZT622ST_G_GENERAL);
    item(ZT622ST_NAME, load_string(IDS_ZT622ST_NAME), ZT622ST_G_GENERAL);
    item(ZT622ST_NUMBER, load_string(IDS_ZT622ST_NUMBER), ZT622ST_G_GENERAL);
    group(ZT622ST_G_CLOCK, load_string(IDS_ZT622ST_CLOCK_GROUP));
    item(ZT622ST_BATTERY, load_string(IDS_ZT622ST_BATTERY), ZT622ST_G_CLOCK);
    item(ZT622ST_OPERATING, load_string(IDS_ZT622ST_OPERATING), ZT622ST_G_CLOCK);
    item(ZT622ST_CLOCK, load_string(IDS_ZT622ST_CLOCK), ZT622ST_G_CLOCK);
    group(ZT622ST_G_MEMORY, load_string(IDS_ZT622ST_MEMORY));
    item(ZT622ST_LOG_PERIOD, load_string(IDS_ZT622ST_LOG_PERIOD), ZT622ST_G_MEMORY);
    item(ZT622ST_LOG_RECORDS, load_string(IDS_ZT622ST_LOG_RECORDS), ZT622ST_G_MEMORY);
    item(ZT622ST_LOG_OCCUPANCY, load_string(IDS_ZT622ST_LOG_OCCUPANCY), ZT622ST_G_MEMORY);
    item(ZT622ST_LOG_OLDEST, load_string(IDS_ZT622ST_LOG_OLDEST), ZT622ST_G_MEMORY);
    item(ZT622ST_LOG_NEWEST, load_string(IDS_ZT622ST_LOG_NEWEST), ZT622ST_G_MEMORY);
    item(ZT622ST_LOG_READ, load_string(IDS_ZT622ST_LOG_READ), ZT622ST_G_MEMORY);
    group(ZT622ST_G_RS485, QStringLiteral("RS-485"));
    item(ZT622ST_RS485_ADDRESS, address, ZT622ST_G_RS485);
    item(ZT622ST_RS485_MODE, mode, ZT622ST_G_RS485);
    group(ZT622ST_G_ETHERNET, QStringLiteral("Ethernet"));
    item(ZT622ST_MAC, load_string(IDS_ZT622ST_MAC), ZT622ST_G_ETHERNET);
    item(ZT622ST_LINK, load_string(IDS_ZT622ST_LINK), ZT622ST_G_ETHERNET);
    item(ZT622ST_ETH_MODE, mode, ZT622ST_G_ETHERNET);
    group(ZT622ST_G_NETWORK, load_string(IDS_ZT622ST_NETWORK));
    group(ZT622ST_G_IPV4, QStringLiteral("IPv4"), ZT622ST_G_NETWORK);
    item(ZT622ST_IPV4_MODE, config, ZT622ST_G_IPV4);
    item(ZT622ST_IPV4_ADDRESS, address, ZT622ST_G_IPV4);
    item(ZT622ST_IPV4_NETMASK, load_string(IDS_ZT622ST_NETMASK), ZT622ST_G_IPV4);
    item(ZT622ST_IPV4_GATEWAY, load_string(IDS_ZT622ST_GATEWAY), ZT622ST_G_IPV4);
    item(ZT622ST_IPV4_RESTRICT, restrict_text, ZT622ST_G_IPV4);
    group(ZT622ST_G_IPV6, QStringLiteral("IPv6"), ZT622ST_G_NETWORK);
    item(ZT622ST_IPV6_MODE, config, ZT622ST_G_IPV6);
    item(ZT622ST_IPV6_GLOBAL, load_string(IDS_ZT622ST_IPV6_GLOBAL), ZT622ST_G_IPV6);
    item(ZT622ST_IPV6_LOCAL, load_string(IDS_ZT622ST_IPV6_LOCAL), ZT622ST_G_IPV6);
    item(ZT622ST_IPV6_ROUTER, QStringLiteral("Router"), ZT622ST_G_IPV6);
    item(ZT622ST_IPV6_RESTRICT, restrict_text, ZT622ST_G_IPV6);
    group(ZT622ST_G_PANEL, load_string(IDS_ZT622ST_PANEL));
    item(ZT622ST_PANEL_TYPE, type, ZT622ST_G_PANEL);
    item(ZT622ST_PANEL_HARDWARE, hardware, ZT622ST_G_PANEL);
    item(ZT622ST_PANEL_BOOTLOADER, boot, ZT622ST_G_PANEL);
    item(ZT622ST_PANEL_FIRMWARE, firmware, ZT622ST_G_PANEL);
    item(ZT622ST_PANEL_PROTOCOL, protocol, ZT622ST_G_PANEL);
    group(ZT622ST_G_IO, load_string(IDS_ZT622ST_IO));
    item(ZT622ST_IO_HARDWARE, hardware, ZT622ST_G_IO);
    item(ZT622ST_IO_BOOTLOADER, boot, ZT622ST_G_IO);
    item(ZT622ST_IO_FIRMWARE, firmware, ZT622ST_G_IO);
    item(ZT622ST_IO_PROTOCOL, protocol, ZT622ST_G_IO);
    group(ZT622ST_G_K480, QStringLiteral("K480"));
    // The four K480 enumerators must be consecutive, because this loop and the sensor loop in
    // Update reach them by adding to the first.
    for (int i = 0; i < 4; ++i)
        item(ZT622ST_K480_1 + i, zp_fmt("K480 #%d", i + 1), ZT622ST_G_K480);
    return rows;
}

namespace {

// The protocol text of a module block and whether it is red.
zt622_status_value_t zt622_protocol(const uint8_t *block)
{
    const unsigned host_max = block[ZT622_D_MODULE_HOST_MAX], host_min = block[ZT622_D_MODULE_HOST_MIN],
                   mod_max = block[ZT622_D_MODULE_MAX], mod_min = block[ZT622_D_MODULE_MIN],
                   agreed = block[ZT622_D_MODULE_AGREED];
    const QString older_module = vqxw::load_string(vqxw::IDS_ZT622_UPDATE_MODULE);
    const QString older_main = vqxw::load_string(vqxw::IDS_ZT622_UPDATE_MAIN);
    zt622_status_value_t v;
    v.write = true;
    v.red = true;
    if (agreed != 0) {
        if (host_max == mod_max) {
            v.text = zp_fmt("%u", agreed);
            v.red = false;
        } else if (mod_max < host_max) {
            v.text = zp_fmt("%u/%u - ", agreed, host_max) + older_module;
        } else {
            v.text = zp_fmt("%u/%u - ", agreed, mod_max) + older_main;
        }
    } else if (mod_max < host_min) {
        v.text = zp_fmt("%u/%u - ", mod_max, host_min) + older_module;
    } else if (host_max < mod_min) {
        v.text = zp_fmt("%u/%u - ", host_max, mod_min) + older_main;
    } else {
        // The ranges overlap and yet no version was agreed, so no side can be named and both
        // ranges are printed.
        v.text = zp_fmt("%u (mod %u-%u host %u-%u)", 0u, mod_min, mod_max, host_min, host_max);
    }
    return v;
}

// Sets write, which marks the row as having new content in this pass. An empty text with write set
// therefore blanks a row, which differs from leaving the row alone.
zt622_status_value_t zp_value_of(const QString &text, bool red = false)
{
    zt622_status_value_t v;
    v.write = true;
    v.text = text;
    v.red = red;
    return v;
}

bool zp_differs(const std::vector<uint8_t> &copy, const uint8_t *rec, uint32_t at, uint32_t size)
{
    // The length test must come first: it counts an empty copy as changed and keeps memcmp from
    // reading past the end of the copy.
    return copy.size() < at + size || std::memcmp(copy.data() + at, rec + at, size) != 0;
}

} // namespace

// Runs once per refresh and moves between three states: no rows, rows with only the identity
// filled, and rows fully filled. rows_ says that the tree exists, filled_ that the status part has
// been written once, and copy_ is the record that the shown texts came from. These three must
// change together, or rows would keep old texts or be skipped as unchanged.
zt622_status_pass_t CZT622StatusReport::Update(bool device_ok, const uint8_t *rec, size_t size)
{
    using namespace vqxw;
    zt622_status_pass_t pass;
    if (!device_ok || rec == nullptr || size < ZT622_D_SIZE) {
        // Drops all that is remembered, so that the next good record is treated as the first one.
        // clear is set only if rows were shown, so repeated failures ask for it once.
        program_ = kProgramUnknown;
        if (rows_)
            pass.clear = true;
        rows_ = false;
        filled_ = false;
        copy_.clear();
        return pass;
    }
    const uint32_t program = zt62x_u32(rec, ZT622_D_PROGRAM_FAULT);
    // A different fault code starts the view afresh. The pass then has both clear and build set,
    // and the clearing has to be applied first.
    if (rows_ && program != program_) {
        pass.clear = true;
        rows_ = false;
    }
    program_ = program;
    pass.values.assign(ZT622ST_ROWS, {});
    auto &v = pass.values;
    // Taken before rows_ is set below; read later it would be false in the very pass that builds
    // the rows, and only the emptied copy would still force the identity out.
    const bool first = !rows_;
    if (!rows_) {
        pass.build = true;
        rows_ = true;
        filled_ = false;
        copy_.clear();
    }
    // All bytes before the status marker are compared as one range, and one difference rewrites
    // all seven identity rows. This comes before the fault and waiting exits, so the identity is
    // shown in those states too.
    if (first || zp_differs(copy_, rec, 0, ZT622_D_STATUS_PRESENT)) {
        v[ZT622ST_TYPE] = zp_value_of(Zt62xTypeText(rec, ZT622_D_TYPE));
        v[ZT622ST_SERIAL] = zp_value_of(zp_fmt("%u", zt62x_u32(rec, ZT622_D_SERIAL)));
        const unsigned hw = rec[ZT622_D_HW_VERSION];
        // Hardware version 0 is shown as an empty text, here and for the panel and IO modules.
        v[ZT622ST_HARDWARE] = zp_value_of(hw != 0 ? zp_fmt("%u", hw) : QString());
        v[ZT622ST_BOOTLOADER] = zp_value_of(Zt62xVersionText(rec, ZT622_D_BOOTLOADER_VERSION));
        v[ZT622ST_FIRMWARE] = zp_value_of(program == 1 ? load_string(IDS_ZT62X_NO_PROGRAM_DEVICE)
                                                    : Zt62xVersionText(rec, ZT622_D_FIRMWARE_VERSION));
        v[ZT622ST_PROTOCOL] = zp_value_of(zp_fmt("%u", unsigned(rec[ZT622_D_PROTOCOL])));
        v[ZT622ST_MAC] = zp_value_of(zp_mac(rec, ZT622_D_MAC));
    }
    // Codes 1 and 2 stop the pass after the identity rows; the status line explains why the rest
    // is empty.
    if (program == 1 || program == 2) {
        pass.own_status = true;
        pass.status = load_string(program == 1 ? IDS_ZT62X_NO_PROGRAM_DEVICE : IDS_ZT622_DEVICE_NEWER);
        pass.status_error = true;
        // The copy is kept so that an unchanged identity is not written again next time, while
        // filled_ stays false so that the first usable status writes every row.
        copy_.assign(rec, rec + ZT622_D_SIZE);
        filled_ = false;
        return pass;
    }
    // No status has arrived yet. This is a normal state, so status_error is not set, unlike in the
    // fault case above.
    if (rec[ZT622_D_STATUS_PRESENT] == 0) {
        pass.own_status = true;
        pass.status = load_string(IDS_DEVICE_VIEW_WAITING);
        copy_.assign(rec, rec + ZT622_D_SIZE);
        filled_ = false;
        return pass;
    }
    // On the first filled pass every test below answers true, whatever the copy holds. The copy
    // alone would not do, because the waiting and fault exits save a record whose status rows were
    // never shown.
    const bool all = !filled_;
    const auto changed = [&](uint32_t at, uint32_t n) { return all || zp_differs(copy_, rec, at, n); };

    if (changed(ZT622_D_NAME, ZT622_D_NAME_SIZE))
        v[ZT622ST_NAME] = zp_value_of(Zt62xNameText(rec, ZT622_D_NAME, ZT622_D_NAME_SIZE));
    if (changed(ZT622_D_NUMBER, 1) || changed(ZT622_D_CONFIG_NUMBER, 2)) {
        const unsigned number = rec[ZT622_D_NUMBER];
        // A number that differs from the configured one is reported before a conflict, so only one
        // hint appears when both hold. Number 3 with 5 configured shows 3 and the hint in red.
        if (number != rec[ZT622_D_CONFIG_NUMBER])
            v[ZT622ST_NUMBER] = zp_value_of(zp_fmt("%u - ", number) + load_string(IDS_ZT62X_NUMBER_DIFFERS), true);
        else if (rec[ZT622_D_NUMBER_CONFLICT] != 0)
            v[ZT622ST_NUMBER] = zp_value_of(zp_fmt("%u - ", number) + load_string(IDS_ZT62X_NUMBER_USED), true);
        else
            v[ZT622ST_NUMBER] = zp_value_of(zp_fmt("%u", number));
        // The RS-485 address is the same number, shown without hints and never red.
        v[ZT622ST_RS485_ADDRESS] = zp_value_of(zp_fmt("%u", number));
    }
    if (changed(ZT622_D_RS485_FORMAT, 1))
        v[ZT622ST_RS485_MODE] = zp_value_of(Zt62xSerialModeText(rec[ZT622_D_RS485_FORMAT]));
    // One byte feeds two rows: bit 0x80 is the link, and the remaining flags go to
    // Zt62xEthernetModeText.
    if (changed(ZT622_D_ETH_FLAGS, 1)) {
        const uint8_t flags = rec[ZT622_D_ETH_FLAGS];
        v[ZT622ST_LINK] = zp_value_of(load_string((flags & 0x80) != 0 ? IDS_ZT622_LINK_UP : IDS_ZT622_LINK_DOWN));
        v[ZT622ST_ETH_MODE] = zp_value_of(Zt62xEthernetModeText(flags, load_string(IDS_ZT622_ETH_AUTO)));
    }
    if (changed(ZT622_D_IPV4_MODE, 1)) {
        const uint8_t m = rec[ZT622_D_IPV4_MODE];
        v[ZT622ST_IPV4_MODE] = zp_value_of(m == 0   ? load_string(IDS_ZT622_IP_STATIC)
                                        : m == 1 ? QStringLiteral("BOOTP")
                                        : m == 2 ? QStringLiteral("DHCP")
                                                 : QStringLiteral("?"));
    }
    // Twelve bytes cover three IPv4 addresses of four bytes; a change in one rewrites all three
    // rows.
    if (changed(ZT622_D_IPV4_ADDRESS, 12)) {
        v[ZT622ST_IPV4_ADDRESS] = zp_value_of(zp_ipv4(rec, ZT622_D_IPV4_ADDRESS));
        v[ZT622ST_IPV4_NETMASK] = zp_value_of(zp_ipv4(rec, ZT622_D_IPV4_NETMASK));
        v[ZT622ST_IPV4_GATEWAY] = zp_value_of(zp_ipv4(rec, ZT622_D_IPV4_GATEWAY));
    }
    // The three addresses lie at equal steps in the order local, global, router, which is not the
    // order of the rows in the view.
    if (changed(ZT622_D_IPV6_LOCAL, 3 * ZT622_D_IPV6_STEP)) {
        // The prefix length is not carried: the global address is shown without it.
        v[ZT622ST_IPV6_LOCAL] = zp_value_of(zp_ipv6(rec, ZT622_D_IPV6_LOCAL, 255));
        v[ZT622ST_IPV6_GLOBAL] = zp_value_of(zp_ipv6(rec, ZT622_D_IPV6_LOCAL + ZT622_D_IPV6_STEP, 255));
        v[ZT622ST_IPV6_ROUTER] = zp_value_of(zp_ipv6(rec, ZT622_D_IPV6_LOCAL + 2 * ZT622_D_IPV6_STEP, 255));
    }
    // These texts never change, so they are written once and not again until filled_ has been
    // reset.
    if (all) {
        // What the record does not carry shows as no value.
        for (int row : {ZT622ST_IPV4_RESTRICT, ZT622ST_IPV6_MODE, ZT622ST_IPV6_RESTRICT,
                        ZT622ST_LOG_RECORDS})
            v[size_t(row)] = zp_value_of(QStringLiteral("-"));
    }
    if (changed(ZT622_D_HW_OPTIONS, 1)) {
        // A set bit 0x20 reports the battery fault, so a clear bit gives OK.
        const bool battery = (rec[ZT622_D_HW_OPTIONS] & 0x20) != 0;
        v[ZT622ST_BATTERY] = battery ? zp_value_of(load_string(IDS_ZT622_BATTERY_OFF), true)
                                     : zp_value_of(QStringLiteral("OK"));
    }
    if (changed(ZT622_D_OPERATING_TIME, 4))
        v[ZT622ST_OPERATING] = zp_value_of(Zt62xDurationText(zt62x_u32(rec, ZT622_D_OPERATING_TIME)));
    if (changed(ZT622_D_CLOCK, 4)) {
        const uint32_t clock = zt62x_u32(rec, ZT622_D_CLOCK);
        // The all-ones clock is still passed to the formatter, but the row turns red.
        v[ZT622ST_CLOCK] = zp_value_of(zp_date_time(clock), clock == zp_kNoTime);
    }
    if (changed(ZT622_D_LOG_PERIOD, 2))
        v[ZT622ST_LOG_PERIOD] = zp_value_of(zp_fmt("%u s", unsigned(zt62x_u16(rec, ZT622_D_LOG_PERIOD))));
    // The occupancy is in tenths of a percent, so 873 shows as 87.3%.
    if (changed(ZT622_D_LOG_OCCUPANCY, 2))
        v[ZT622ST_LOG_OCCUPANCY] = zp_value_of(zp_tenths(zt62x_u16(rec, ZT622_D_LOG_OCCUPANCY)) + QLatin1Char('%'));
    if (changed(ZT622_D_LOG_OLDEST, 8)) {
        v[ZT622ST_LOG_OLDEST] = zp_value_of(Zt62xDateOrDash(zt62x_u32(rec, ZT622_D_LOG_OLDEST)));
        v[ZT622ST_LOG_NEWEST] = zp_value_of(Zt62xDateOrDash(zt62x_u32(rec, ZT622_D_LOG_NEWEST)));
    }
    if (changed(ZT622_D_LOGMEM_READ_PROGRESS, 2))
        v[ZT622ST_LOG_READ] = zp_value_of(Zt62xReadProgressText(zt62x_u16(rec, ZT622_D_LOGMEM_READ_PROGRESS)));
    if (rec[ZT622_D_SENSORS_PRESENT] != 0) {
        for (int i = 0; i < ZT622_D_SENSOR_COUNT; ++i) {
            const uint32_t at = ZT622_D_SENSORS + uint32_t(i) * ZT622_D_SENSOR_STEP;
            // An entry is written when its own bytes changed or when the presence byte did. The
            // second test matters when sensors appear: the entries may have been equal in the last
            // record, but that pass skipped them and their rows were not yet filled.
            if (!changed(at, ZT622_D_SENSOR_STEP) && !zp_differs(copy_, rec, ZT622_D_SENSORS_PRESENT, 1))
                continue;
            // The entry keeps the sensor's kind; its number is not carried.
            const uint32_t kind = zt62x_u32(rec, at);
            QString text;
            if (kind == 0)
                text = QStringLiteral("-");
            else if (kind == 255)
                text = QStringLiteral("?");
            else if (kind <= 17)
                text = zp_fmt("%s #-", zp_kK480Models[kind - 1]);
            else
                text = zp_fmt("[%u] #-", kind);
            v[size_t(ZT622ST_K480_1 + i)] = zp_value_of(text);
        }
    }
    // The option byte decides how both module blocks are read, so each block is redone when either
    // this byte or the block itself changes.
    const uint8_t flags = rec[ZT622_D_HW_OPTIONS];
    if (changed(ZT622_D_HW_OPTIONS, 1) || changed(ZT622_D_PANEL_BLOCK, ZT622_D_MODULE_BLOCK_SIZE)) {
        const uint8_t *b = rec + ZT622_D_PANEL_BLOCK;
        // Bit 0x10 (LCD) is tested before 0x08 (LED), so the LCD form wins if both are set. Only
        // the LCD panel has a complete module block.
        if ((flags & 0x10) != 0) {
            v[ZT622ST_PANEL_TYPE] = zp_value_of(QStringLiteral("LCD"));
            const unsigned hw = b[ZT622_D_MODULE_HW];
            v[ZT622ST_PANEL_HARDWARE] = zp_value_of(hw != 0 ? zp_fmt("%u", hw) : QString());
            v[ZT622ST_PANEL_BOOTLOADER] = zp_value_of(Zt62xVersionText(b, 0));
            v[ZT622ST_PANEL_FIRMWARE] = zp_value_of(Zt62xVersionText(b, ZT622_D_MODULE_FIRMWARE));
            v[ZT622ST_PANEL_PROTOCOL] = zt622_protocol(b);
        } else if ((flags & 0x08) != 0) {
            v[ZT622ST_PANEL_TYPE] = zp_value_of(QStringLiteral("LED"));
            v[ZT622ST_PANEL_HARDWARE] = zp_value_of(QString());
            v[ZT622ST_PANEL_BOOTLOADER] = zp_value_of(QString());
            v[ZT622ST_PANEL_PROTOCOL] = zp_value_of(QString());
            // From an LED panel only a two-part firmware version is taken, as major.minor, so it
            // does not go through Zt62xVersionText.
            const unsigned major = b[ZT622_D_MODULE_FIRMWARE], minor = b[ZT622_D_MODULE_FIRMWARE + 1];
            if (major != 0 || minor != 0)
                v[ZT622ST_PANEL_FIRMWARE] = zp_value_of(zp_fmt("%u.%u", major, minor));
        } else {
            v[ZT622ST_PANEL_TYPE] = zp_value_of(QStringLiteral("-"));
            for (int row : {ZT622ST_PANEL_HARDWARE, ZT622ST_PANEL_BOOTLOADER, ZT622ST_PANEL_FIRMWARE,
                            ZT622ST_PANEL_PROTOCOL})
                v[size_t(row)] = zp_value_of(QString());
        }
    }
    if (changed(ZT622_D_HW_OPTIONS, 1) || changed(ZT622_D_IO_BLOCK, ZT622_D_MODULE_BLOCK_SIZE)) {
        const uint8_t *b = rec + ZT622_D_IO_BLOCK;
        // Bit 0x04 tells whether the IO module is there. Without it the block's bytes are not
        // interpreted and its four rows show a dash.
        if ((flags & 0x04) != 0) {
            const unsigned hw = b[ZT622_D_MODULE_HW];
            v[ZT622ST_IO_HARDWARE] = zp_value_of(hw != 0 ? zp_fmt("%u", hw) : QString());
            v[ZT622ST_IO_BOOTLOADER] = zp_value_of(Zt62xVersionText(b, 0));
            v[ZT622ST_IO_FIRMWARE] = zp_value_of(Zt62xVersionText(b, ZT622_D_MODULE_FIRMWARE));
            v[ZT622ST_IO_PROTOCOL] = zt622_protocol(b);
        } else {
            for (int row : {ZT622ST_IO_HARDWARE, ZT622ST_IO_BOOTLOADER, ZT622ST_IO_FIRMWARE,
                            ZT622ST_IO_PROTOCOL})
                v[size_t(row)] = zp_value_of(QStringLiteral("-"));
        }
    }
    // Must stay last: the tests above compare with the previous record, and a copy taken earlier
    // would make every field look unchanged.
    copy_.assign(rec, rec + ZT622_D_SIZE);
    filled_ = true;
    return pass;
}

// ---- ZT624 and ZT626 forms ---------------------------------------------------------------

const zt62x_cell_t *zt62x_form_pass_t::Find(unsigned id) const
{
    const zt62x_cell_t *found = nullptr;
    for (const zt62x_cell_t &c : cells)
        if (c.id == id)
            found = &c; // the last word on a cell holds
    return found;
}

namespace {

// ZT624 data form 673.
constexpr unsigned k624Outputs[6] = {2915, 2916, 2920, 2922, 2924, 2926};
// Runs parallel to k624Outputs: the same index is the same output, so the two tables must be
// reordered together.
constexpr unsigned k624Modes[6] = {2917, 2918, 2921, 2923, 2925, 2927};
constexpr unsigned k624Measured[] = {2903, 2904, 2902, 2905, 2908, 2907, 2906, 2913, 2417, 2919, 2914, 1888};
// The label, value and unit tables share the index probe number minus one. The ids have gaps and
// cannot be computed from one another: probe 10 has label 2951, value 2944 and unit 2965.
constexpr unsigned k624ProbeLabel[15] = {2930, 2931, 2932, 2933, 2934, 2935, 2936, 2937, 2938,
                                         2951, 2952, 2953, 2954, 2955, 2956};
constexpr unsigned k624ProbeValue[15] = {2909, 2910, 2911, 2912, 2939, 2940, 2941, 2942,
                                         2943, 2944, 2945, 2946, 2947, 2948, 2949};
constexpr unsigned k624ProbeUnit[15] = {2950, 2957, 2958, 2959, 2960, 2961, 2962, 2963,
                                        2964, 2965, 2966, 2967, 2968, 2969, 2970};

QString zt624_place_name(uint8_t code)
{
    using namespace vqxw;
    static const unsigned kNames[9] = {IDS_ZT624_PLACE_OFF,     IDS_ZT624_PLACE_PSYCH_DRY,
                                       IDS_ZT624_PLACE_PSYCH_WET, IDS_ZT624_PLACE_HALL,
                                       IDS_ZT624_PLACE_COMPOST, IDS_ZT624_PLACE_INLET,
                                       IDS_ZT624_PLACE_OUTLET,  IDS_ZT624_PLACE_HEATER,
                                       IDS_ZT624_PLACE_COOLER};
    // Place codes 0 to 8 index the table. Code 0 has a name as well, but Zt624DataPass takes a
    // probe with place 0 as absent and does not ask for it.
    return code <= 8 ? load_string(kNames[code]) : QStringLiteral("?");
}

// A negative time means that it is not known. The leading flag only moves the padding space to the
// front, as the ZT626 form wants it: 93784 gives 1 d 02 h 03 m 04 s in both forms.
QString zp_phase_time_text(int32_t seconds, bool leading)
{
    if (seconds < 0)
        return leading ? QStringLiteral(" ?") : QStringLiteral("? ");
    const uint32_t s = uint32_t(seconds);
    return zp_fmt(leading ? " %u d %02u h %02u m %02u s" : "%u d %02u h %02u m %02u s ", s / 86400,
               s / 3600 % 24, s / 60 % 60, s % 60);
}

// What both status views share: ids of the identity cells, and the texts of the common cells.
void zp_status_identity(zt62x_form_pass_t &pass, const uint8_t *rec, uint32_t type, uint32_t serial,
                     uint32_t boot, uint32_t firmware, bool no_program)
{
    // Fills four cells; the fifth identity cell, 1821 with the MAC address, is left to the
    // callers, which write it only once they go on to the status part.
    pass.cells.push_back(zp_text_cell(1813, Zt62xTypeText(rec, type)));
    pass.cells.push_back(zp_text_cell(1815, zp_fmt("%u", zt62x_u32(rec, serial))));
    pass.cells.push_back(zp_text_cell(1827, Zt62xVersionText(rec, boot)));
    pass.cells.push_back(zp_text_cell(1828, no_program ? load_string(vqxw::IDS_ZT62X_NO_PROGRAM_DEVICE)
                                                    : Zt62xVersionText(rec, firmware)));
}

// These cells are enabled as soon as there is a record, even if its program is faulty or its
// status has not arrived. The list is short, so the search in zp_status_enable is linear.
constexpr unsigned zp_kStatusIdentity[] = {1813, 1815, 1827, 1828, 1821};

void zp_status_enable(zt62x_form_pass_t &pass, const std::vector<unsigned> &ids, bool identity,
                   bool others)
{
    for (unsigned id : ids) {
        bool is_identity = false;
        for (unsigned i : zp_kStatusIdentity)
            is_identity = is_identity || i == id;
        // Every listed id gets exactly one state entry, so a cell enabled in an earlier pass is
        // disabled again when its condition no longer holds.
        pass.cells.push_back(zp_state_cell(id, is_identity ? identity : others));
    }
}

QString zp_link_text(uint8_t flags)
{
    // Tests the same bit 0x80 that lets Zt62xEthernetModeText show a speed.
    return load_string((flags & 0x80) != 0 ? vqxw::IDS_ZT62X_PLUGGED : vqxw::IDS_ZT622_LINK_DOWN);
}

} // namespace

// This list is also what Zt624DataPass disables when there is nothing to show. A cell added to the
// pass but not to these tables would stay enabled then.
std::vector<unsigned> Zt624DataCellIds()
{
    std::vector<unsigned> ids = {2537, 2538};
    ids.insert(ids.end(), std::begin(k624Outputs), std::end(k624Outputs));
    ids.insert(ids.end(), std::begin(k624Modes), std::end(k624Modes));
    ids.insert(ids.end(), std::begin(k624Measured), std::end(k624Measured));
    ids.insert(ids.end(), std::begin(k624ProbeLabel), std::end(k624ProbeLabel));
    ids.insert(ids.end(), std::begin(k624ProbeValue), std::end(k624ProbeValue));
    ids.insert(ids.end(), std::begin(k624ProbeUnit), std::end(k624ProbeUnit));
    return ids;
}

zt62x_form_pass_t Zt624DataPass(bool device_ok, const uint8_t *rec, size_t size)
{
    using namespace vqxw;
    zt62x_form_pass_t pass;
    // The order of the tests counts, because nothing may be read from the record until the pointer
    // and the size have been checked.
    const bool have = device_ok && rec != nullptr && size >= ZT624_D_SIZE;
    const uint8_t program = have ? rec[ZT624_D_PROGRAM_FAULT] : 0;
    // Both cases disable the form, but a status text is set only if there is a record. Without one
    // the pass returns no message of its own.
    if (!have || program != 0) {
        zp_disable_all(pass, Zt624DataCellIds());
        if (have) {
            pass.own_status = true;
            pass.status_error = true;
            // Code 1 has its own text; every other nonzero code falls to the wrong-program text.
            pass.status = load_string(program == 1 ? IDS_ZT62X_NO_PROGRAM : IDS_ZT62X_WRONG_PROGRAM);
        }
        return pass;
    }
    // Enables all but the probe cells, whose state depends on the probe mask and is settled in the
    // loop at the end.
    for (unsigned id : {2537u, 2538u})
        pass.cells.push_back(zp_state_cell(id, true));
    for (unsigned id : k624Outputs)
        pass.cells.push_back(zp_state_cell(id, true));
    for (unsigned id : k624Modes)
        pass.cells.push_back(zp_state_cell(id, true));
    for (unsigned id : k624Measured)
        pass.cells.push_back(zp_state_cell(id, true));

    const uint8_t phase = rec[ZT624_D_PHASE];
    static const unsigned kPhases[3] = {IDS_ZT620_PHASE_OFF, IDS_ZT624_PHASE_INCUBATION_1,
                                        IDS_ZT624_PHASE_INCUBATION_2};
    // Phases 0 to 2 have names; a higher one prints its number, so it stays visible and does not
    // run past the table.
    pass.cells.push_back(zp_text_cell(2537, phase <= 2 ? load_string(kPhases[phase]) : zp_fmt("%u", unsigned(phase))));
    pass.cells.push_back(zp_text_cell(2538, zp_phase_time_text(zt62x_i32(rec, ZT624_D_PHASE_TIME), false)));

    // The record carries no automatic-mode bits: the levels are shown as in manual mode, the
    // mode cells as no value.
    const uint32_t state = zt62x_u32(rec, ZT624_D_OUTPUT_STATE);
    (void)state;
    // -1 marks an output with no level in the record and shows as a dash. The order has to follow
    // k624Outputs, so the heating level lands in cell 2922.
    const int levels[6] = {rec[ZT624_D_OUT_FAN], rec[ZT624_D_OUT_AIR], rec[ZT624_D_OUT_PREHEAT],
                           rec[ZT624_D_OUT_HEAT], -1, -1};
    for (int i = 0; i < 6; ++i) {
        const QString text = levels[i] >= 0 ? zp_fmt("%u ", unsigned(levels[i])) : QStringLiteral("- ");
        pass.cells.push_back(zp_coloured_cell(k624Outputs[i], text, zp_kYellow, zp_kBlack));
        pass.cells.push_back(zp_coloured_cell(k624Modes[i], QStringLiteral("-"), zp_kYellow, zp_kBlack));
    }
    const uint32_t alarms = zt62x_u32(rec, ZT624_D_ALARMS);
    const auto i16 = [rec](uint32_t at) { return zt62x_i16(rec, at); };
    pass.cells.push_back(zp_measured_cell(2903, i16(ZT624_D_AIR_RH), zp_MEASURE_RH, false));
    pass.cells.push_back(zp_measured_cell(2904, i16(ZT624_D_AIR_T), zp_MEASURE_T, false));
    // The inlet alarm is read as bit 0 of the third alarm byte, which is bit 16 of the word when
    // it is stored low byte first.
    pass.cells.push_back(zp_measured_cell(2902, i16(ZT624_D_INLET_T), zp_MEASURE_T, (rec[ZT624_D_ALARMS + 2] & 1) != 0));
    // From bit 17 on the alarm bits belong to single measurements; the low bits belong to the
    // probes, one each, and are used in the loop below.
    pass.cells.push_back(zp_measured_cell(2905, i16(ZT624_D_OUTLET_T), zp_MEASURE_T, zp_bit(alarms, 17)));
    pass.cells.push_back(zp_measured_cell(2908, i16(ZT624_D_COMPOST_T), zp_MEASURE_T, zp_bit(alarms, 18)));
    pass.cells.push_back(zp_measured_cell(2907, i16(ZT624_D_HEATER_T), zp_MEASURE_T, false));
    pass.cells.push_back(zp_measured_cell(2906, i16(ZT624_D_COOLER_T), zp_MEASURE_T, false));
    {
        const int16_t o2 = i16(ZT624_D_O2);
        // Oxygen does not go through zp_measured, so there is no unit conversion, and the cell has
        // to set its own alarm with the same rule that an absent value raises none.
        zt62x_cell_t c = zp_text_cell(2913, o2 == zp_kNoValue ? QStringLiteral(" ---- ") : zp_tenths(o2));
        c.set_alarm = true;
        c.alarm = o2 != zp_kNoValue && zp_bit(alarms, 19);
        pass.cells.push_back(c);
    }
    {
        const int16_t co2 = i16(ZT624_D_CO2);
        // Apart from the marker the value counts as unsigned, so a stored -25536 shows as 40000.
        pass.cells.push_back(zp_text_cell(2417, co2 == zp_kNoValue ? QStringLiteral(" ---- ") : zp_fmt("%u ", unsigned(uint16_t(co2)))));
    }
    // The humidity set value is not carried.
    pass.cells.push_back(zp_measured_cell(2919, zp_kNoValue, zp_MEASURE_RH, false));
    pass.cells.push_back(zp_measured_cell(2914, i16(ZT624_D_T_SET), zp_MEASURE_T, false));
    {
        const int16_t o2_set = i16(ZT624_D_O2_SET);
        pass.cells.push_back(zp_text_cell(1888, o2_set == zp_kNoValue ? QStringLiteral("---- ") : zp_tenths(o2_set)));
    }
    const uint16_t mask = zt62x_u16(rec, ZT624_D_PROBE_MASK);
    // Probes are numbered from 1 for the label, while the mask, the places, the temperatures and
    // the alarm bits count from 0. The probe count must not exceed the 15 entries of the id
    // tables.
    for (unsigned n = 1; n <= ZT624_D_PROBES; ++n) {
        const uint8_t place = rec[ZT624_D_PROBE_PLACE + n - 1];
        // A probe needs both its mask bit and an assigned place. Mask 0x0005 offers probes 1 and
        // 3, and if probe 3 has place 0, only probe 1 is enabled.
        const bool present = (mask >> (n - 1) & 1u) != 0 && place != 0;
        if (present) {
            pass.cells.push_back(zp_state_cell(k624ProbeValue[n - 1], true));
            // Temperatures take two bytes each, so probe 3 is read at offset 4 from the first.
            pass.cells.push_back(zp_measured_cell(k624ProbeValue[n - 1], i16(ZT624_D_PROBE_T + 2 * (n - 1)),
                                               zp_MEASURE_T, zp_bit(alarms, n - 1)));
            zt62x_cell_t label = zp_text_cell(k624ProbeLabel[n - 1], zp_fmt("T#%u - ", n) + zt624_place_name(place) + QLatin1Char(':'));
            pass.cells.push_back(label);
            pass.cells.push_back(zp_state_cell(k624ProbeLabel[n - 1], true));
            pass.cells.push_back(zp_state_cell(k624ProbeUnit[n - 1], true));
        } else {
            // Disables the value without giving it a text; only the label is rewritten, so that it
            // no longer names a place.
            pass.cells.push_back(zp_state_cell(k624ProbeValue[n - 1], false));
            pass.cells.push_back(zp_text_cell(k624ProbeLabel[n - 1], zp_fmt("T#%u:", n)));
            pass.cells.push_back(zp_state_cell(k624ProbeLabel[n - 1], false));
            pass.cells.push_back(zp_state_cell(k624ProbeUnit[n - 1], false));
        }
    }
    return pass;
}

std::vector<unsigned> Zt624StatusCellIds()
{
    return {1813, 1815, 1827, 1828, 1821, 1782, 1783, 2025, 1829, 1822, 1823, 2477, 2478, 2479, 2480,
            1825, 1831, 1832, 1833, 1830, 2467, 1824, 2024, 1364, 2468, 2469, 2027, 2028, 2029, 1826, 1834};
}

zt62x_form_pass_t Zt624StatusPass(bool device_ok, const uint8_t *rec, size_t size)
{
    using namespace vqxw;
    zt62x_form_pass_t pass;
    const bool have = device_ok && rec != nullptr && size >= ZT624_D_SIZE;
    const uint8_t program = have ? rec[ZT624_D_PROGRAM_FAULT] : 0;
    const bool status = have && rec[ZT624_D_STATUS_PRESENT] != 0;
    // Always gives a state to every cell, so that the early returns below leave no cell with the
    // state of an earlier pass.
    zp_status_enable(pass, Zt624StatusCellIds(), have, have && program == 0 && status);
    if (!have)
        return pass;
    // Tested before the fault code, so a record without status reports waiting whatever that code
    // is.
    if (!status) {
        pass.own_status = true;
        pass.status = load_string(IDS_DEVICE_VIEW_WAITING);
        return pass;
    }
    zp_status_identity(pass, rec, ZT624_D_TYPE, ZT624_D_SERIAL, ZT624_D_BOOTLOADER_VERSION,
                    ZT624_D_FIRMWARE_VERSION, program == 1);
    // The identity has already been written, with the no-program text in place of the firmware
    // version for code 1, so the view still tells which device this is.
    if (program == 1 || program == 2) {
        pass.own_status = true;
        pass.status_error = true;
        pass.status = load_string(program == 1 ? IDS_ZT62X_NO_PROGRAM_DEVICE : IDS_ZT62X_WRONG_FIRMWARE);
        return pass;
    }
    pass.cells.push_back(zp_text_cell(1821, zp_mac(rec, ZT624_D_MAC)));
    pass.cells.push_back(zp_text_cell(1782, Zt62xNameText(rec, ZT624_D_NAME, ZT624_D_NAME_SIZE)));
    const uint8_t language = rec[ZT624_D_LANGUAGE], zone = rec[ZT624_D_TIME_ZONE];
    pass.cells.push_back(zp_text_cell(1783, language == 0 ? QStringLiteral("EN") : zp_fmt("%u", unsigned(language))));
    pass.cells.push_back(zp_text_cell(2025, zone == 0 ? QStringLiteral("UTC") : zp_fmt("%+d", int(zone))));
    const uint8_t eth = rec[ZT624_D_ETH_FLAGS];
    pass.cells.push_back(zp_text_cell(1829, zp_link_text(eth)));
    pass.cells.push_back(zp_text_cell(1822, Zt62xEthernetModeText(eth, QStringLiteral("[auto]"))));
    const uint8_t m = rec[ZT624_D_IPV4_MODE];
    pass.cells.push_back(zp_text_cell(1823, m == 0   ? load_string(IDS_ZT622_IP_STATIC)
                                         : m == 1 ? QStringLiteral("BOOTP")
                                         : m == 2 ? QStringLiteral("DHCP")
                                                  : QStringLiteral("???")));
    pass.cells.push_back(zp_text_cell(2477, zp_ipv4(rec, ZT624_D_IPV4_ADDRESS)));
    pass.cells.push_back(zp_text_cell(2478, zp_ipv4(rec, ZT624_D_IPV4_NETMASK)));
    pass.cells.push_back(zp_text_cell(2479, zp_ipv4(rec, ZT624_D_IPV4_GATEWAY)));
    // The ZT624 addresses all pass 255 and appear without a prefix length.
    pass.cells.push_back(zp_text_cell(1825, zp_ipv6(rec, ZT624_D_IPV6_LOCAL, 255)));
    pass.cells.push_back(zp_text_cell(1831, zp_ipv6(rec, ZT624_D_IPV6_GLOBAL, 255)));
    pass.cells.push_back(zp_text_cell(1832, zp_ipv6(rec, ZT624_D_IPV6_ROUTER, 255)));
    // The record carries no restriction addresses and no free-memory figure.
    for (unsigned id : {2480u, 1833u, 2469u})
        pass.cells.push_back(zp_text_cell(id, QStringLiteral("-")));
    pass.cells.push_back(zp_text_cell(1830, zp_fmt("%u", unsigned(rec[ZT624_D_ADDRESS]))));
    pass.cells.push_back(zp_text_cell(2467, Zt62xSerialModeText(rec[ZT624_D_RS485_FORMAT])));
    pass.cells.push_back(zp_text_cell(1824, Zt62xDurationText(zt62x_u32(rec, ZT624_D_OPERATING_TIME))));
    {
        const uint32_t clock = zt62x_u32(rec, ZT624_D_CLOCK);
        zt62x_cell_t c = zp_text_cell(2024, zp_date_time(clock));
        c.set_alarm = true;
        // An all-ones clock raises the alarm but is still formatted as a date, as in the ZT622
        // report.
        c.alarm = clock == zp_kNoTime;
        pass.cells.push_back(c);
    }
    pass.cells.push_back(zp_text_cell(1364, zp_fmt("%u s", unsigned(zt62x_u16(rec, ZT624_D_LOG_PERIOD)))));
    // Both counters have 16 bits here and are widened by the call; the ZT626 has 32-bit ones.
    pass.cells.push_back(zp_text_cell(2468, Zt62xMemoryFillText(zt62x_u16(rec, ZT624_D_LOG_STORED),
                                                             zt62x_u16(rec, ZT624_D_LOG_CAPACITY))));
    pass.cells.push_back(zp_text_cell(2027, Zt62xDateOrDash(zt62x_u32(rec, ZT624_D_LOG_OLDEST))));
    pass.cells.push_back(zp_text_cell(2028, Zt62xDateOrDash(zt62x_u32(rec, ZT624_D_LOG_NEWEST))));
    pass.cells.push_back(zp_text_cell(2029, Zt62xReadProgressText(zt62x_u16(rec, ZT624_D_LOGMEM_READ_PROGRESS))));
    pass.cells.push_back(zp_text_cell(1826, Zt62xInputText(rec[ZT624_D_K480_1_KIND], zt62x_u16(rec, ZT624_D_K480_1_SERIAL))));
    pass.cells.push_back(zp_text_cell(1834, Zt62xInputText(rec[ZT624_D_K480_2_KIND], zt62x_u16(rec, ZT624_D_K480_2_SERIAL))));
    return pass;
}

namespace {

// ZT626 data form 739: outputs in the order of the level bytes and the mode bits.
constexpr unsigned k626Outputs[5] = {2915, 2916, 2924, 2922, 2926};
// The index is also the bit number in the automatic word and selects the bit pair in the state
// word, so the order is bound to the record and must match k626Outputs.
constexpr unsigned k626Modes[5] = {2917, 2918, 2925, 2923, 2927};
// Filled from the front with the probes that measure the product, so a cell does not stand for a
// fixed probe number.
constexpr unsigned k626Product[6] = {3062, 3063, 3064, 3065, 3066, 3067};
constexpr unsigned k626Measured[] = {3056, 3058, 3059, 2902, 3060, 3061, 2931, 2929, 2930,
                                     2417, 2919, 2914, 3068};

} // namespace

std::vector<unsigned> Zt626DataCellIds()
{
    std::vector<unsigned> ids = {2537, 2538};
    ids.insert(ids.end(), std::begin(k626Outputs), std::end(k626Outputs));
    ids.insert(ids.end(), std::begin(k626Modes), std::end(k626Modes));
    ids.insert(ids.end(), std::begin(k626Measured), std::end(k626Measured));
    ids.insert(ids.end(), std::begin(k626Product), std::end(k626Product));
    return ids;
}

zt62x_form_pass_t Zt626DataPass(bool device_ok, const uint8_t *rec, size_t size)
{
    using namespace vqxw;
    zt62x_form_pass_t pass;
    const bool have = device_ok && rec != nullptr && size >= ZT626_D_SIZE;
    const uint32_t program = have ? zt62x_u32(rec, ZT626_D_PROGRAM_FAULT) : 0;
    // As in Zt624DataPass, every nonzero code stops the pass, but the code is a 32-bit word here
    // and a single byte there.
    if (!have || program != 0) {
        zp_disable_all(pass, Zt626DataCellIds());
        if (have) {
            pass.own_status = true;
            pass.status_error = true;
            pass.status = load_string(program == 1 ? IDS_ZT62X_NO_PROGRAM : IDS_ZT62X_WRONG_PROGRAM);
        }
        return pass;
    }
    // Every cell is enabled first, including the six product cells, because unused ones show the
    // no-value text and are not disabled.
    for (unsigned id : Zt626DataCellIds())
        pass.cells.push_back(zp_state_cell(id, true));
    const uint32_t phase = zt62x_u32(rec, ZT626_D_PHASE);
    pass.cells.push_back(zp_text_cell(2537, phase == 0   ? QLatin1Char(' ') + load_string(IDS_ZT620_PHASE_OFF)
                                         : phase == 1 ? QLatin1Char(' ') + load_string(IDS_ZT626_PHASE_WORK)
                                                      : zp_fmt(" %u", phase)));
    pass.cells.push_back(zp_text_cell(2538, zp_phase_time_text(zt62x_i32(rec, ZT626_D_PHASE_TIME), true)));
    const uint32_t automatic = zt62x_u32(rec, ZT626_D_OUTPUT_AUTO);
    const uint32_t state = zt62x_u32(rec, ZT626_D_OUTPUT_STATE);
    for (unsigned i = 0; i < 5; ++i) {
        const bool is_auto = zp_bit(automatic, i);
        // The state word holds two bits per output in bits 0 to 9, followed by a fault bit for
        // output 0 at bit 10 and one for output 1 at bit 11. A state of 0x404 means that output 0
        // has a fault and output 1 is on.
        const bool fault = (i == 0 && zp_bit(state, 10)) || (i == 1 && zp_bit(state, 11));
        const bool on = (state >> (2 * i) & 3u) != 0;
        // A fault overrides the rest. Light blue needs both automatic mode and a running output;
        // an output that is off or run by hand is yellow.
        const uint32_t colour = fault ? zp_kOrange : (is_auto && on) ? zp_kLightBlue : zp_kYellow;
        pass.cells.push_back(zp_coloured_cell(k626Outputs[i], zp_fmt("%u ", unsigned(rec[ZT626_D_OUT_LEVELS + i])),
                                           colour, zp_kBlack));
        pass.cells.push_back(zp_mode_cell(k626Modes[i], is_auto));
    }
    const uint32_t alarms = zt62x_u32(rec, ZT626_D_ALARMS);
    const auto i16 = [rec](uint32_t at) { return zt62x_i16(rec, at); };
    pass.cells.push_back(zp_measured_cell(3056, i16(ZT626_D_INSIDE_RH), zp_MEASURE_RH, zp_bit(alarms, 19)));
    pass.cells.push_back(zp_measured_cell(3058, i16(ZT626_D_INSIDE_T), zp_MEASURE_T, zp_bit(alarms, 17)));
    pass.cells.push_back(zp_measured_cell(3059, i16(ZT626_D_INLET_RH), zp_MEASURE_RH, false));
    pass.cells.push_back(zp_measured_cell(2902, i16(ZT626_D_INLET_T), zp_MEASURE_T, zp_bit(alarms, 16)));
    pass.cells.push_back(zp_measured_cell(3060, i16(ZT626_D_OUTSIDE_RH), zp_MEASURE_RH, false));
    pass.cells.push_back(zp_measured_cell(3061, i16(ZT626_D_OUTSIDE_T), zp_MEASURE_T, false));
    unsigned next = 0;
    // Takes the probes with function code 9 in probe order and packs them into the cells. With
    // functions 9, 0, 9 and no others, cells 3062 and 3063 show probes 0 and 2. The test of next
    // stops at six, the length of the table.
    for (unsigned n = 0; n < ZT626_D_PROBES && next < 6; ++n)
        if (zt62x_u32(rec, ZT626_D_PROBE_FUNCTION + 4 * n) == 9)
            pass.cells.push_back(zp_measured_cell(k626Product[next++], i16(ZT626_D_PROBE_T + 2 * n), zp_MEASURE_T, false));
    // The cells left over are written too, otherwise they would keep readings from when more
    // probes had this function.
    for (; next < 6; ++next)
        pass.cells.push_back(zp_measured_cell(k626Product[next], zp_kNoValue, zp_MEASURE_T, false));
    pass.cells.push_back(zp_measured_cell(2931, i16(ZT626_D_PRODUCT_MIN), zp_MEASURE_T, false));
    pass.cells.push_back(zp_measured_cell(2929, i16(ZT626_D_PRODUCT_MEAN), zp_MEASURE_T, zp_bit(alarms, 18)));
    pass.cells.push_back(zp_measured_cell(2930, i16(ZT626_D_PRODUCT_MAX), zp_MEASURE_T, false));
    {
        const int16_t co2 = i16(ZT626_D_CO2);
        zt62x_cell_t c = zp_text_cell(2417, co2 == zp_kNoValue ? QStringLiteral(" ---- ") : zp_fmt("%u ", unsigned(uint16_t(co2))));
        c.set_alarm = true;
        // Same rule as in zp_measured_cell, repeated because this value is unsigned and has no
        // unit conversion.
        c.alarm = co2 != zp_kNoValue && zp_bit(alarms, 20);
        pass.cells.push_back(c);
    }
    pass.cells.push_back(zp_measured_cell(2919, i16(ZT626_D_RH_SET), zp_MEASURE_RH, false));
    pass.cells.push_back(zp_measured_cell(2914, i16(ZT626_D_T_PRODUCT_SET), zp_MEASURE_T, false));
    {
        const int16_t co2_set = i16(ZT626_D_CO2_SET);
        // The value is cast to 16 bits before it is widened, so that a figure above 32767 is not
        // sign-extended into a huge number.
        pass.cells.push_back(zp_text_cell(3068, co2_set == zp_kNoValue ? QStringLiteral("---- ") : zp_fmt("%u ", unsigned(uint16_t(co2_set)))));
    }
    return pass;
}

std::vector<unsigned> Zt626StatusCellIds()
{
    return {1813, 1815, 3004, 1827, 1828, 1821, 1782, 1829, 1822, 3010, 2478, 2479, 1825, 1831, 1832,
            1830, 2467, 3008, 3009, 3006, 3007, 2024, 1364, 2468, 2469, 2027, 2028, 2029, 1826, 1834};
}

zt62x_form_pass_t Zt626StatusPass(bool device_ok, const uint8_t *rec, size_t size)
{
    using namespace vqxw;
    zt62x_form_pass_t pass;
    const bool have = device_ok && rec != nullptr && size >= ZT626_D_SIZE;
    const uint32_t program = have ? zt62x_u32(rec, ZT626_D_PROGRAM_FAULT) : 0;
    const bool status = have && rec[ZT626_D_STATUS_PRESENT] != 0;
    // The identity cells follow the record alone; all others also need fault code 0 and a status
    // that is present.
    zp_status_enable(pass, Zt626StatusCellIds(), have, have && program == 0 && status);
    if (!have)
        return pass;
    // Comes before both early returns, so type, serial number and versions are shown during a
    // fault and while waiting.
    zp_status_identity(pass, rec, ZT626_D_TYPE, ZT626_D_SERIAL, ZT626_D_BOOTLOADER_VERSION,
                    ZT626_D_FIRMWARE_VERSION, program == 1);
    // The fault is tested before the status marker here, the reverse of Zt624StatusPass, so a
    // faulty device without status shows the error and not the waiting text.
    if (program == 1 || program == 2) {
        pass.own_status = true;
        pass.status_error = true;
        pass.status = load_string(program == 1 ? IDS_ZT62X_NO_PROGRAM_DEVICE : IDS_ZT62X_WRONG_FIRMWARE);
        return pass;
    }
    if (!status) {
        pass.own_status = true;
        pass.status = load_string(IDS_DEVICE_VIEW_WAITING);
        return pass;
    }
    pass.cells.push_back(zp_text_cell(1821, zp_mac(rec, ZT626_D_MAC)));
    pass.cells.push_back(zp_text_cell(1782, Zt62xNameText(rec, ZT626_D_NAME, ZT626_D_NAME_SIZE)));
    const uint8_t eth = rec[ZT626_D_ETH_FLAGS];
    pass.cells.push_back(zp_text_cell(1829, zp_link_text(eth)));
    pass.cells.push_back(zp_text_cell(1822, Zt62xEthernetModeText(eth, QStringLiteral("[auto]"))));
    pass.cells.push_back(zp_text_cell(3010, zp_ipv4(rec, ZT626_D_IPV4_ADDRESS)));
    pass.cells.push_back(zp_text_cell(2478, zp_ipv4(rec, ZT626_D_IPV4_NETMASK)));
    pass.cells.push_back(zp_text_cell(2479, zp_ipv4(rec, ZT626_D_IPV4_GATEWAY)));
    // Only the local address comes with its prefix length, so it alone passes a real one.
    pass.cells.push_back(zp_text_cell(1825, zp_ipv6(rec, ZT626_D_IPV6_LOCAL, rec[ZT626_D_IPV6_PREFIX])));
    pass.cells.push_back(zp_text_cell(1831, zp_ipv6(rec, ZT626_D_IPV6_GLOBAL, 255)));
    pass.cells.push_back(zp_text_cell(1832, zp_ipv6(rec, ZT626_D_IPV6_ROUTER, 255)));
    {
        const unsigned address = rec[ZT626_D_ADDRESS];
        QString text;
        // Makes the same choice as the ZT622 number row: a difference from the configured address
        // comes before a conflict. Address 3 with 5 configured shows 3 and the hint, here as plain
        // text with no colour.
        if (address != rec[ZT626_D_CONFIG_ADDRESS])
            text = zp_fmt("%u - ", address) + load_string(IDS_ZT62X_NUMBER_DIFFERS);
        else if (rec[ZT626_D_ADDRESS_CONFLICT] != 0)
            text = zp_fmt("%u - ", address) + load_string(IDS_ZT62X_NUMBER_USED);
        else
            text = zp_fmt("%u", address);
        pass.cells.push_back(zp_text_cell(1830, text));
    }
    pass.cells.push_back(zp_text_cell(2467, Zt62xSerialModeText(rec[ZT626_D_RS485_FORMAT])));
    pass.cells.push_back(zp_text_cell(3008, zp_fmt("%u", zt62x_u32(rec, ZT626_D_POWER_ONS))));
    pass.cells.push_back(zp_text_cell(3009, zp_fmt("%u", zt62x_u32(rec, ZT626_D_WATCHDOG))));
    pass.cells.push_back(zp_text_cell(3006, Zt62xDurationText(zt62x_u32(rec, ZT626_D_OPERATING_TIME))));
    // Time since power-on is a second counter beside the total operating time, and both use the
    // same format.
    pass.cells.push_back(zp_text_cell(3007, Zt62xDurationText(zt62x_u32(rec, ZT626_D_SINCE_POWER_ON))));
    pass.cells.push_back(zp_text_cell(2024, zp_date_time(zt62x_u32(rec, ZT626_D_CLOCK))));
    pass.cells.push_back(zp_text_cell(1364, zp_fmt("%u s", unsigned(zt62x_u16(rec, ZT626_D_LOG_PERIOD)))));
    // With 32-bit counters the 64-bit product inside Zt62xMemoryFillText is really needed, for
    // instance for a million stored records.
    pass.cells.push_back(zp_text_cell(2468, Zt62xMemoryFillText(zt62x_u32(rec, ZT626_D_LOG_STORED),
                                                             zt62x_u32(rec, ZT626_D_LOG_CAPACITY))));
    // No production date or free-memory figure is carried.
    for (unsigned id : {3004u, 2469u})
        pass.cells.push_back(zp_text_cell(id, QStringLiteral("-")));
    pass.cells.push_back(zp_text_cell(2027, Zt62xDateOrDash(zt62x_u32(rec, ZT626_D_LOG_OLDEST))));
    pass.cells.push_back(zp_text_cell(2028, Zt62xDateOrDash(zt62x_u32(rec, ZT626_D_LOG_NEWEST))));
    pass.cells.push_back(zp_text_cell(2029, Zt62xReadProgressText(zt62x_u16(rec, ZT626_D_LOGMEM_READ_PROGRESS))));
    // The input cells follow the same kind codes as in the ZT624 view, so both views name only the
    // first 11 models.
    pass.cells.push_back(zp_text_cell(1826, Zt62xInputText(rec[ZT626_D_K480_1_KIND], zt62x_u16(rec, ZT626_D_K480_1_SERIAL))));
    pass.cells.push_back(zp_text_cell(1834, Zt62xInputText(rec[ZT626_D_K480_2_KIND], zt62x_u16(rec, ZT626_D_K480_2_SERIAL))));
    return pass;
}
