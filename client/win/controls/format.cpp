#include "controls/format.h"

#include <QDate>
#include <QLineEdit>
#include <QTime>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "client/site_tables.h"
#include "common/convert.h"
#include "common/sys/time.h"
#include "common/units.h"
#include "controls/client_config.h"
#include "controls/controls_host.h"
#include "ui/ddx.h"

namespace {

const char kDegree[] = "\xC2\xB0";
const char kDateTimeError[] = "????.??.?? ??:??:??";
// The locale date and time share an area of this many bytes (terminator included); a date that
// fills it is refused.
constexpr size_t kDateArea = 80;

std::optional<QLocale> g_user_locale;

int format_date_option() {
    CClientConfig *cfg = GetClientConfig();
    return cfg != nullptr ? cfg->m_dateFormat : 0;
}

// Copies text into a buffer of size bytes, cut at a UTF-8 character boundary.
void format_copy(char *buffer, size_t size, const char *text) {
    size_t n = strlen(text);
    if (n >= size) {
        n = size - 1;
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) n--;
    }
    memcpy(buffer, text, n);
    buffer[n] = '\0';
}

// Cuts a vsnprintf result that ran over the buffer back to a character boundary: a last
// character whose bytes were cut short goes.
void format_cut_tail(char *buffer, size_t size) {
    size_t n = strlen(buffer);
    if (n == 0 || n + 1 < size) return;
    size_t lead = n - 1;
    while (lead > 0 && (static_cast<unsigned char>(buffer[lead]) & 0xC0) == 0x80) lead--;
    unsigned char c = static_cast<unsigned char>(buffer[lead]);
    size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    if (n - lead < need) buffer[lead] = '\0';
}

bool format_local(uint32_t time, struct tm *tm) {
    if (time == UINT32_MAX) return false;
    return sys_localtime(tm, &time) == 0;
}

QDate format_qdate(const struct tm &tm) {
    return QDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

QTime format_qtime(const struct tm &tm) {
    // A leap second shows as :59.
    return QTime(tm.tm_hour, tm.tm_min, tm.tm_sec > 59 ? 59 : tm.tm_sec);
}

// The locale's time format with seconds: its long form without the time-zone field, which the
// client never shows.
QString format_time_with_seconds(const QLocale &loc) {
    QString f = loc.timeFormat(QLocale::LongFormat);
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < f.size(); i++) {
        QChar c = f[i];
        if (c == QLatin1Char('\'')) quoted = !quoted;
        if (!quoted && c == QLatin1Char('t')) continue;
        out += c;
    }
    return out.trimmed();
}

// A time format without its seconds field and the separator before it ("HH:mm:ss" gives
// "HH:mm"); the locales' short forms are not reliably without seconds.
QString format_drop_seconds(const QString &f) {
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < f.size(); i++) {
        QChar c = f[i];
        if (c == QLatin1Char('\'')) quoted = !quoted;
        if (!quoted && c == QLatin1Char('s')) {
            while (i + 1 < f.size() && f[i + 1] == QLatin1Char('s')) i++;
            if (!out.isEmpty() && !out.back().isLetter() && out.back() != QLatin1Char('\''))
                out.chop(1);
            continue;
        }
        out += c;
    }
    return out.trimmed();
}

// The locale date for the option (0 short, 1 long).
std::string format_locale_date(const struct tm &tm, int option) {
    QLocale loc = FormatUserLocale();
    QString text = loc.toString(format_qdate(tm),
                                option == 1 ? QLocale::LongFormat : QLocale::ShortFormat);
    return text.toStdString();
}

std::string format_locale_time(const struct tm &tm, bool seconds) {
    QLocale loc = FormatUserLocale();
    QString f = format_time_with_seconds(loc);
    if (!seconds) f = format_drop_seconds(f);
    return loc.toString(format_qtime(tm), f).toStdString();
}

std::string format_fixed(const struct tm &tm, bool date, bool time, bool seconds) {
    char text[64];
    if (date && time && seconds)
        snprintf(text, sizeof text, "%04u.%02u.%02u %02u:%02u:%02u", unsigned(tm.tm_year + 1900),
                 unsigned(tm.tm_mon + 1), unsigned(tm.tm_mday), unsigned(tm.tm_hour),
                 unsigned(tm.tm_min), unsigned(tm.tm_sec));
    else if (date && time)
        snprintf(text, sizeof text, "%04u.%02u.%02u %02u:%02u", unsigned(tm.tm_year + 1900),
                 unsigned(tm.tm_mon + 1), unsigned(tm.tm_mday), unsigned(tm.tm_hour),
                 unsigned(tm.tm_min));
    else if (date)
        snprintf(text, sizeof text, "%04u.%02u.%02u", unsigned(tm.tm_year + 1900),
                 unsigned(tm.tm_mon + 1), unsigned(tm.tm_mday));
    else
        snprintf(text, sizeof text, "%02u:%02u:%02u", unsigned(tm.tm_hour), unsigned(tm.tm_min),
                 unsigned(tm.tm_sec));
    return text;
}

// Date and time in an area of area bytes: the fixed form, or the locale date, a blank and the
// locale time cut to the space left. A date that fills the area gives nullopt; an empty date
// gives the time alone.
std::optional<std::string> format_date_time(const struct tm &tm, bool seconds, size_t area) {
    int option = format_date_option();
    if (option != 0 && option != 1) return format_fixed(tm, true, true, seconds);
    std::string date = format_locale_date(tm, option);
    std::string time = format_locale_time(tm, seconds);
    if (date.empty()) return time;
    if (date.size() + 1 >= area) return std::nullopt;
    std::string text = date + " " + time;
    char cut[FORMAT_BUFFER_SIZE];
    format_copy(cut, area < sizeof cut ? area : sizeof cut, text.c_str());
    return std::string(cut);
}

struct unit_text_code {
    const char *text;
    uint32_t code;
};

// Compared exactly, in this order; the first match wins.
const unit_text_code kUnitTexts[] = {
    {"\xC2\xB0" "C", unit_celsius}, {"C", unit_celsius},
    {"\xC2\xB0" "K", unit_kelvin},  {"K", unit_kelvin},
    {"\xC2\xB0" "F", unit_fahrenheit}, {"F", unit_fahrenheit},
    {"%", unit_percent},     {"Pa", unit_pa},       {"hPa", unit_hpa},
    {"kPa", unit_kpa},       {"MPa", unit_mpa},     {"bar", unit_bar},
    {"mmH2O", unit_mm_h2o},  {"mmHg", unit_mm_hg},  {"micron", unit_micron},
    {"atm", unit_atm},       {"at", unit_at},       {"psi", unit_psi},
    {"psf", unit_psf},       {"m", unit_m},         {"cm", unit_cm},
    {"mm", unit_mm},         {"lx", unit_lx},       {"klx", unit_klx},
    {"W/m2", unit_w_m2},     {"umol/sm2", unit_umol_sm2},
    {"0.01 W/m2", unit_w_m2_hundredths},
    {"m/s", unit_m_s},       {"km/h", unit_km_h},
};

// The unit of a quantity whose info gives no unit text.
const uint32_t kQuantityDefaults[][2] = {
    {6, unit_celsius}, {7, unit_hpa},  {8, unit_m_s}, {16, unit_m},  {17, unit_pa},
    {18, unit_kpa},    {33, unit_mm},  {34, unit_cm}, {35, unit_m},  {47, unit_lx},
    {48, unit_km_h},
};

} // namespace

void FormatSetUserLocale(std::optional<QLocale> locale) { g_user_locale = std::move(locale); }

QLocale FormatUserLocale() { return g_user_locale ? *g_user_locale : QLocale(); }

char FormatDecimalSeparator() {
    CClientConfig *cfg = GetClientConfig();
    char sep = cfg != nullptr ? cfg->GetDecimalSeparator() : 0;
    return sep != 0 ? sep : '.';
}

void FormatDateTime(std::string &out, uint32_t time) {
    struct tm tm {};
    if (!format_local(time, &tm)) {
        out = kDateTimeError;
        return;
    }
    std::optional<std::string> text = format_date_time(tm, true, kDateArea);
    out = text ? *text : kDateTimeError;
}

void FormatDateTimeBuffer(char *buffer, uint32_t time) {
    struct tm tm {};
    std::optional<std::string> text;
    if (format_local(time, &tm)) text = format_date_time(tm, true, FORMAT_BUFFER_SIZE);
    format_copy(buffer, FORMAT_BUFFER_SIZE, text ? text->c_str() : "?");
}

void FormatDateTimeNoSeconds(std::string &out, uint32_t time) {
    struct tm tm {};
    std::optional<std::string> text;
    if (format_local(time, &tm)) text = format_date_time(tm, false, kDateArea);
    out = text ? *text : "?";
}

void FormatDate(std::string &out, uint32_t time) {
    struct tm tm {};
    if (!format_local(time, &tm)) {
        out = "?";
        return;
    }
    int option = format_date_option();
    if (option != 0 && option != 1) {
        out = format_fixed(tm, true, false, false);
        return;
    }
    out = format_locale_date(tm, option);
    if (out.empty()) out = "?";
}

void FormatTime(std::string &out, uint32_t time) {
    struct tm tm {};
    out = format_local(time, &tm) ? format_fixed(tm, false, true, true) : "?";
}

void FormatUnknown(std::string &out) { out = "?"; }

void FormatByteSize(char *buffer, uint32_t bytes, bool exact) {
    if (bytes < 1024) {
        snprintf(buffer, FORMAT_BUFFER_SIZE, "%u B", bytes);
        return;
    }
    uint32_t count = bytes;
    uint32_t unit;
    const char *name;
    if (bytes < 1048576u) {
        unit = 1024;
        name = "KiB";
    } else if (bytes < 1073741824u) {
        unit = 1048576u;
        name = "MiB";
    } else {
        // In whole KiB, so that the tenths below stay within 32 bits.
        count = bytes / 1024 + (bytes % 1024 >= 512 ? 1 : 0);
        unit = 1048576u;
        name = "GiB";
    }
    uint32_t whole = count / unit;
    uint32_t tenths = ((count % unit) * 10 + unit / 2) / unit;
    if (tenths >= 10) {
        whole++;
        tenths = 0;
    }
    char sep = FormatDecimalSeparator();
    if (exact)
        snprintf(buffer, FORMAT_BUFFER_SIZE, "%u B (%u%c%u %s)", bytes, whole, sep, tenths, name);
    else
        snprintf(buffer, FORMAT_BUFFER_SIZE, "%u%c%u %s", whole, sep, tenths, name);
}

void FormatIPv4Address(char *buffer, const uint8_t *b, bool dash) {
    if (b[0] == 0 && b[1] == 0 && b[2] == 0 && b[3] == 0) {
        format_copy(buffer, FORMAT_BUFFER_SIZE, dash ? "-" : "");
        return;
    }
    snprintf(buffer, FORMAT_BUFFER_SIZE, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
}

void FormatIPv6Address(char *buffer, const uint8_t *b, unsigned prefix, bool dash) {
    uint16_t groups[8];
    bool any = false;
    for (int i = 0; i < 8; i++) {
        groups[i] = static_cast<uint16_t>(b[2 * i] << 8 | b[2 * i + 1]);
        any = any || groups[i] != 0;
    }
    if (!any) {
        format_copy(buffer, FORMAT_BUFFER_SIZE, dash ? "-" : "");
        return;
    }
    std::string text;
    char part[8];
    int i = 0;
    for (; i < 8 && groups[i] != 0; i++) {
        snprintf(part, sizeof part, i > 0 ? ":%x" : "%x", groups[i]);
        text += part;
    }
    if (i < 8) {
        while (i < 8 && groups[i] == 0) i++;
        text += "::";
        for (bool first = true; i < 8; i++, first = false) {
            snprintf(part, sizeof part, first ? "%x" : ":%x", groups[i]);
            text += part;
        }
    }
    if (prefix <= 128) {
        snprintf(part, sizeof part, "/%u", prefix);
        text += part;
    }
    format_copy(buffer, FORMAT_BUFFER_SIZE, text.c_str());
}

void FormatMacAddress(char *buffer, const uint8_t *b) {
    snprintf(buffer, FORMAT_BUFFER_SIZE, "%02x:%02x:%02x:%02x:%02x:%02x", b[0], b[1], b[2], b[3],
             b[4], b[5]);
}

void FormatGuid(char *buffer, const uint8_t *b) {
    snprintf(buffer, FORMAT_BUFFER_SIZE,
             "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0], b[1],
             b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14],
             b[15]);
}

void FormatBuffer(char *buffer, const char *format, ...) {
    va_list args;
    va_start(args, format);
    int n = vsnprintf(buffer, FORMAT_BUFFER_SIZE, format, args);
    va_end(args);
    if (n < 0)
        buffer[0] = '\0';
    else
        format_cut_tail(buffer, FORMAT_BUFFER_SIZE);
}

void FormatFixedValue(char *buffer, int32_t value, int decimals, const char *unit,
                      unsigned flags) {
    format_number(buffer, FORMAT_BUFFER_SIZE, value, decimals, unit, flags);
}

void FormatValueWithUnit(char *buffer, const char *value, const char *unit) {
    if (unit == nullptr || unit[0] == '\0')
        format_copy(buffer, FORMAT_BUFFER_SIZE, value);
    else if (strcmp(unit, kDegree) == 0)
        FormatBuffer(buffer, "%s%s", value, unit);
    else
        FormatBuffer(buffer, "%s %s", value, unit);
}

int ParseFormatCode(const vqxdb_info_t *info, char *type, int *decimals) {
    if (info == nullptr || info->format[0] == '\0') return 0;
    *type = info->format[0];
    *decimals = 0;
    if (info->format[0] != 'f' && info->format[1] != '\0' && info->format[2] == '.')
        *decimals = info->format[3] - '0';
    return 1;
}

uint32_t GetUnitCodeForFormat(const vqxdb_info_t *info) {
    if (info == nullptr) return 0;
    if (info->unit[0] == '\0') {
        for (const auto &row : kQuantityDefaults)
            if (static_cast<uint32_t>(info->quantity) == row[0]) return row[1];
        return 0;
    }
    for (const auto &row : kUnitTexts)
        if (strcmp(info->unit, row.text) == 0) return row.code;
    return 0;
}

uint32_t GetPreferredUnitForQuantity(const vqxdb_info_t *info) {
    CClientConfig *cfg = GetClientConfig();
    if (info == nullptr || cfg == nullptr) return 0;
    int32_t option;
    switch (info->quantity) {
    case 6:
        option = cfg->m_tempUnit;
        break;
    case 7:
    case 17:
    case 18:
        option = cfg->m_pressUnit;
        break;
    case 8:
    case 48:
        option = cfg->m_speedUnit;
        break;
    case 4:
    case 16:
    case 32:
    case 33:
    case 34:
    case 35:
        option = cfg->m_distUnit;
        break;
    default:
        return 0;
    }
    return option > 0 ? static_cast<uint32_t>(option) : 0;
}

int NeedsUnitConversion(const vqxdb_info_t *info) {
    uint32_t own = GetUnitCodeForFormat(info);
    uint32_t preferred = GetPreferredUnitForQuantity(info);
    return own != 0 && preferred != 0 && own != preferred ? 1 : 0;
}

std::string GetDisplayUnitName(const vqxdb_info_t *info) {
    if (info == nullptr) return std::string();
    if (NeedsUnitConversion(info) == 0) return info->unit;
    return unit_name(GetPreferredUnitForQuantity(info), ControlsLatinUnitNames());
}

int GetVarValueAsDouble(const vqxc::var_entry *var, const vqxdb_info_t *info, double *out) {
    if (var == nullptr || info == nullptr || !var->valid) return 0;
    if (!vqxdb_value_is_valid(var->value, info)) return 0;
    return vqxdb_value_to_double(var->value, info, out, false) ? 1 : 0;
}

int GetVarValueConverted(const vqxc::var_entry *var, const vqxdb_info_t *info, double *out,
                         int *decimals) {
    double value = 0;
    if (GetVarValueAsDouble(var, info, &value) == 0) return 0;
    char type = 0;
    int dec = 0;
    if (ParseFormatCode(info, &type, &dec) == 0) return 0;
    int8_t new_dec = 0;
    if (!unit_convert(value, GetUnitCodeForFormat(info), GetPreferredUnitForQuantity(info),
                      static_cast<int8_t>(dec), out, &new_dec))
        return 0;
    *decimals = new_dec;
    return 1;
}

void DDX_TextBuffer(vqxw::data_exchange &dx, QLineEdit *edit, char *buffer) {
    if (!dx.saving()) {
        edit->setText(QString::fromUtf8(buffer));
        return;
    }
    QByteArray text = edit->text().toUtf8();
    // At most 254 bytes of text; the last byte of the buffer is always a terminator.
    format_copy(buffer, FORMAT_BUFFER_SIZE - 1, text.constData());
    buffer[FORMAT_BUFFER_SIZE - 1] = '\0';
}
