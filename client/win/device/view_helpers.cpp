// The status line, column widths, word wrapping and unit names shared by device views.
#include "device/view_helpers.h"

#include <algorithm>
#include <cstdlib>

#include "common/units.h"
#include "controls/client_config.h"
#include "controls/controls_host.h"
#include "controls/report_model.h"

namespace {

enum : int32_t {
    DEVICE_STATE_OPENING = 5,
    DEVICE_STATE_STARTING = 7,
};

// The item reader caps numbers at 1000000, far above this limit, so an oversized width is still
// recognised as out of range and dropped instead of being cut to 2000.
constexpr int kColumnWidthMax = 2000;

// The first width item of text at pos: the digits before the next ';' as atoi reads them.
// false when no ';' follows.
bool column_width_item(const std::string &text, size_t &pos, int &value)
{
    // An item counts only with its closing ';': from "120;80" the first call gives 120, the second
    // returns false and leaves pos and value unchanged.
    const size_t end = text.find(';', pos);
    if (end == std::string::npos)
        return false;
    const std::string item = text.substr(pos, end - pos);
    // atoi without its undefined results: the sign and digits, capped well past the limit.
    size_t i = 0;
    while (i < item.size() && (item[i] == ' ' || (item[i] >= '\t' && item[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < item.size() && (item[i] == '+' || item[i] == '-'))
        negative = item[i++] == '-';
    // Capping after each digit keeps the largest intermediate at 10000009, which a 32-bit long
    // holds however many digits follow. An item without leading digits, such as "" or "x12", gives
    // 0, which the caller skips.
    long number = 0;
    for (; i < item.size() && item[i] >= '0' && item[i] <= '9'; ++i)
        number = std::min<long>(number * 10 + (item[i] - '0'), 1000000L);
    value = static_cast<int>(negative ? -number : number);
    pos = end + 1;
    return true;
}

bool wrap_delimiter(QChar c)
{
    switch (c.unicode()) {
    case '\n':
    case '\r':
    case '\t':
    case ' ':
    case '.':
    case ',':
    case ':':
    case ';':
        return true;
    default:
        return false;
    }
}

qsizetype wrap_next_delimiter(const QString &text, qsizetype from)
{
    for (qsizetype i = from; i < text.size(); ++i)
        if (wrap_delimiter(text[i]))
            return i;
    return -1;
}

// A non-zero preference replaces the given unit before the membership test, so a preferred code
// outside the quantity gives "" even when the given unit would have passed.
const char *preferred_unit_name(int preferred, uint32_t unit, bool (*belongs)(uint32_t))
{
    const uint32_t code = preferred != 0 ? static_cast<uint32_t>(preferred) : unit;
    if (!belongs(code))
        return "";
    return unit_name(code, ControlsLatinUnitNames());
}

// Reads one unit option through a member pointer, so the five getters share the null test; without
// a configuration the result is 0, which means no preference.
int preferred_option(int32_t CClientConfig::*option)
{
    CClientConfig *cfg = GetClientConfig();
    return cfg != nullptr ? cfg->*option : 0;
}

} // namespace

device_status_line_t DeviceStatusLine(const CDeviceState &state)
{
    device_status_line_t line;
    line.text = DeviceStateText(state);
    // The flags count only for a working device: a device that is opening with the malfunction
    // flag set is not drawn as an error.
    if (state.code != DEVICE_STATE_OK)
        line.error = state.code != DEVICE_STATE_OPENING && state.code != DEVICE_STATE_STARTING;
    else
        line.error = (state.flags & (DEVICE_FLAG_CONFIG_ERROR | DEVICE_FLAG_MALFUNCTION)) != 0;
    return line;
}

std::string ColumnWidthsText(const std::vector<int> &widths)
{
    std::string text;
    for (int width : widths)
        text += std::to_string(width) + ';';
    return text;
}

std::vector<int> ColumnWidthsFromText(const std::string &text, size_t columns)
{
    std::vector<int> widths;
    size_t pos = 0;
    int value = 0;
    // The count is tested first, so no item is read once the columns are filled. With two columns,
    // "120;0;80;" gives 120 and 80: the 0 is dropped and 80 moves up to the second column.
    while (widths.size() < columns && column_width_item(text, pos, value))
        if (value >= 1 && value <= kColumnWidthMax)
            widths.push_back(value);
    return widths;
}

void SaveReportColumnWidths(const CReportModel &report, CProfileView::ProfileWnd &record)
{
    std::vector<int> widths;
    // Widths are stored by position on screen, not by column index; the restore maps positions
    // back the same way, so both loops must keep this order.
    for (int position = 0; position < report.GetActiveColumnCount(); ++position)
        widths.push_back(report.GetColumnWidth(report.GetColumnFromPosition(position)));
    record.columnWidths = ColumnWidthsText(widths);
    // With no active columns the text becomes empty and the flag keeps its earlier value.
    if (!record.columnWidths.empty())
        record.hasColumnWidths = 1;
}

void RestoreReportColumnWidths(CReportModel &report, const CProfileView::ProfileWnd &record)
{
    const int columns = report.GetActiveColumnCount();
    // A negative count would turn into a huge size_t, hence the lower bound of 0. Fewer stored
    // widths than columns leave the remaining columns as they are.
    const std::vector<int> widths =
        ColumnWidthsFromText(record.columnWidths, static_cast<size_t>(std::max(columns, 0)));
    for (size_t position = 0; position < widths.size(); ++position)
        report.SetColumnWidth(report.GetColumnFromPosition(static_cast<int>(position)),
                              widths[position]);
}

QString WrapText(const QString &text, int n)
{
    if (n < 1)
        return text;
    // s is the start of the current line in out. With n = 10, "hello world foo" breaks after the
    // first space, giving "hello " and "world foo".
    QString out = text;
    qsizetype s = 0;
    // Tells whether the line start at s still needs a break inserted; it is false after a line
    // break of the text itself, which would otherwise be doubled.
    bool broken = true;
    while (s <= out.size()) {
        if (s > 0 && broken) {
            out.insert(s, QLatin1Char('\n'));
            ++s;
        }
        // A line break of the text within the line ends it.
        const qsizetype p = out.indexOf(QLatin1Char('\n'), s);
        if (p >= 0 && p < s + n) {
            s = p + 1;
            broken = false;
            continue;
        }
        broken = true;
        qsizetype b = s;
        // Moves b past each delimiter that still fits, so b ends just after the last one. If the
        // rest holds no further delimiter and fits in n characters, the work is done.
        for (;;) {
            const qsizetype q = wrap_next_delimiter(out, b);
            if (q < 0) {
                if (out.size() - s <= n)
                    return out;
                break;
            }
            if (q + 1 >= s + n)
                break;
            b = q + 1;
        }
        // b still equal to s means that no delimiter fitted, so the word is cut at n characters;
        // this also guarantees that s advances.
        s = b > s ? b : s + n;
    }
    return out;
}

namespace {
bool unit_is_temperature(uint32_t u) { return u >= 1 && u <= 3; }
bool unit_is_pressure(uint32_t u) { return u >= 5 && u <= 16; }
bool unit_is_distance(uint32_t u) { return u >= 17 && u <= 19; }
// The codes of this quantity are not contiguous, so a new one may need its own test here; a code
// missing from its predicate yields an empty name.
bool unit_is_radiation(uint32_t u) { return (u >= 20 && u <= 23) || u == 33; }
bool unit_is_speed(uint32_t u) { return u == 24 || u == 32 || u == 34; }
} // namespace

// This getter and the four below differ only in the option and the predicate, which must belong to
// the same quantity.
const char *GetTempUnitName(uint32_t unit)
{
    return preferred_unit_name(preferred_option(&CClientConfig::m_tempUnit), unit,
                               unit_is_temperature);
}
const char *GetPressUnitName(uint32_t unit)
{
    return preferred_unit_name(preferred_option(&CClientConfig::m_pressUnit), unit,
                               unit_is_pressure);
}
const char *GetDistUnitName(uint32_t unit)
{
    return preferred_unit_name(preferred_option(&CClientConfig::m_distUnit), unit,
                               unit_is_distance);
}
const char *GetRadiationUnitName(uint32_t unit)
{
    return preferred_unit_name(preferred_option(&CClientConfig::m_radUnit), unit,
                               unit_is_radiation);
}
const char *GetSpeedUnitName(uint32_t unit)
{
    return preferred_unit_name(preferred_option(&CClientConfig::m_speedUnit), unit,
                               unit_is_speed);
}
