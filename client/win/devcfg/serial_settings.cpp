/*
 * Turns serial settings between three forms: the slash-separated text of a connection path, a
 * position per part, and a numbered settings class that stands for a device kind's defaults. The
 * value lists at the top tie the forms together, since a position is an index into one of them and
 * both parsing and class lookup go through the same search. A typical path is split first, its
 * settings text is then parsed into positions, and formatting turns complete positions back into
 * text. Unknown input ends as -1, an empty string, class 0 or false. The tables are constant, so
 * calls share no changing state.
 */
#include "devcfg/serial_settings.h"

#include <cstring>
#include <strings.h>

namespace {

// The index in each list is the position handed to callers, so inserting or reordering values
// changes what a position means. "9600" is position 6 here and "115200" is 11.
const char *const serial_baud_values[] = {"110",  "300",  "600",   "1200",  "2400",  "4800",
                                          "9600", "14400", "19200", "38400", "57600", "115200"};
const char *const serial_data_values[] = {"5", "6", "7", "8"};
const char *const serial_parity_values[] = {"N", "E", "O"};
const char *const serial_stop_values[] = {"1", "2"};
const char *const serial_flow_values[] = {"N", "RTSCTS"};

struct serial_part_list_t {
    const char *const *values;
    int count;
};
// Indexed by serial_part_t, so the rows must stay in the enum's order. The counts are written by
// hand and have to match the array lengths, because the loops and range checks rely on them.
const serial_part_list_t serial_part_lists[SERIAL_PARTS] = {
    {serial_baud_values, 12}, {serial_data_values, 4}, {serial_parity_values, 3},
    {serial_stop_values, 2},  {serial_flow_values, 2},
};

// The settings of each class by value texts (class 0 has none).
struct serial_class_row_t {
    int settings_class;
    const char *baud, *data_bits, *parity, *stop_bits, *flow;
};
// Each text must also occur in its part's value list; one that does not would come out as -1 and
// leave the class incomplete.
const serial_class_row_t serial_class_rows[] = {
    {2, "9600", "8", "N", "1", "N"},     {3, "9600", "8", "N", "1", "RTSCTS"},
    {4, "9600", "8", "O", "1", "N"},     {5, "19200", "8", "N", "1", "N"},
    {6, "19200", "8", "E", "1", "N"},    {7, "300", "7", "N", "1", "N"},
    {8, "4800", "8", "N", "1", "N"},     {9, "2400", "8", "N", "1", "N"},
    {10, "115200", "8", "N", "1", "RTSCTS"}, {11, "9600", "7", "N", "1", "N"},
    {12, "9600", "7", "E", "1", "N"},    {13, "115200", "8", "E", "1", "N"},
};

// The kinds of each class (the GSM modem's by its modem type, below).
struct serial_kind_class_t {
    const char *kind;
    int settings_class;
};
// Searched from the top with an exact, case-sensitive comparison. A kind without a row has class
// 0, and each class used here needs a row in serial_class_rows to yield settings.
const serial_kind_class_t serial_kind_classes[] = {
    {"ZT140", 2}, {"ZT418", 2}, {"ZT426", 2}, {"ZT428", 2}, {"ZT643", 2}, {"ZT645", 2},
    {"ZT647", 2}, {"ZT674", 2}, {"ZT681", 2}, {"ZT684", 2}, {"ZT691", 2}, {"ZT620A", 2},
    {"ZT620B", 2}, {"ZT620C", 2}, {"ZT620D", 2}, {"ZT620E", 2}, {"ADAM4017", 2}, {"SR50A", 2},
    {"CS450", 2}, {"MML16R", 2}, {"HERACELL240", 2}, {"WSH", 2},
    {"ZT548SER", 4},
    {"ZT416", 5}, {"ZT420", 5}, {"ZT522", 5}, {"DWK", 5}, {"ODE2", 5}, {"WXT520", 5},
    {"ZT236", 6}, {"ZT424", 6}, {"ZT432", 6}, {"ZT434", 6}, {"ZT438", 6}, {"ZT512", 6},
    {"ZT514", 6}, {"ZT516", 6}, {"ZT527", 6}, {"ZT667", 6}, {"ZT622", 6}, {"ZT622S", 6},
    {"ZT624", 6}, {"ZT626", 6}, {"ZT820", 6}, {"ZT821", 6}, {"ZT824", 6}, {"ZT827", 6},
    {"MPP04", 6},
    {"ZT412D", 7}, {"ZT643_K480", 7}, {"ZT652", 7}, {"ZT652A", 7}, {"ZT652AT", 7},
    {"ZT652T", 7}, {"ZT652E", 7}, {"ZT654", 7}, {"ZT656", 7}, {"ZT658", 7}, {"ZT658T", 7},
    {"ZT661", 7}, {"ZT663", 7}, {"ZT665", 7}, {"ZT686", 7}, {"ZT695", 7}, {"ZT698", 7},
    {"ZT702", 7}, {"ZT704", 7}, {"ZT820-K480", 7}, {"ZT824-K480", 7}, {"ZT940", 7},
    {"ZT941", 7}, {"ZT944", 7}, {"ZT946", 7}, {"ZT948", 7}, {"ZT949", 7}, {"ZT952", 7},
    {"ZT318", 7}, {"K480", 7},
    {"PCC50", 8}, {"GPS", 8},
    {"ASC105", 9},
    {"ZT702SER", 11}, {"ZT704SER", 11},
    {"MA500", 12},
    {"ZT529", 13},
};

// Indexes the part table without a range check, so `part` must lie between 0 and SERIAL_PARTS - 1,
// as the callers' loops ensure.
int serial_position(int part, std::string_view value)
{
    // Only the first 79 characters of a part count, as the page's fixed buffer had them.
    if (value.size() > 79)
        value = value.substr(0, 79);
    if (value.empty())
        return -1;
    const serial_part_list_t &list = serial_part_lists[part];
    for (int i = 0; i < list.count; i++) {
        const char *v = list.values[i];
        // The lengths must agree first: comparing just the value's characters would let "96" match
        // "9600". The explicit length is also needed because a string_view has no terminating
        // zero. Case is ignored, so "rtscts" finds position 1.
        if (std::strlen(v) == value.size() && strncasecmp(v, value.data(), value.size()) == 0)
            return i;
    }
    return -1;
}

} // namespace

int SerialPartCount(int part)
{
    // A part out of range counts 0 values, which makes SerialPartValue refuse every position of it
    // before touching the table.
    return part >= 0 && part < SERIAL_PARTS ? serial_part_lists[part].count : 0;
}

const char *SerialPartValue(int part, int position)
{
    if (position < 0 || position >= SerialPartCount(part))
        return nullptr;
    return serial_part_lists[part].values[position];
}

serial_settings_t SerialSettingsParse(std::string_view text)
{
    serial_settings_t s;
    for (int part = 0; part < SERIAL_PARTS; part++) {
        // "9600/8/N/1/RTSCTS" gives the positions 6, 3, 0, 0, 1. Text after a fifth slash is
        // ignored, since the loop ends with the parts.
        const size_t slash = text.find('/');
        const std::string_view value = text.substr(0, slash);
        s.part[static_cast<size_t>(part)] = serial_position(part, value);
        // Leaving here matters: npos + 1 wraps to 0, so nothing would be removed and the same text
        // would be read again as the next part. The parts not reached keep their initial -1.
        if (slash == std::string_view::npos)
            break; // the parts after the last are missing
        text.remove_prefix(slash + 1);
    }
    return s;
}

bool SerialSettingsComplete(const serial_settings_t &settings)
{
    // Going through SerialPartValue rejects positions past the end of a list as well as -1.
    for (int part = 0; part < SERIAL_PARTS; part++)
        if (SerialPartValue(part, settings.part[static_cast<size_t>(part)]) == nullptr)
            return false;
    return true;
}

std::string SerialSettingsFormat(const serial_settings_t &settings)
{
    // With this check passed, no lookup below can return null, which must not be appended to a
    // string.
    if (!SerialSettingsComplete(settings))
        return {};
    std::string text;
    for (int part = 0; part < SERIAL_PARTS; part++) {
        if (part > 0)
            text += '/';
        text += SerialPartValue(part, settings.part[static_cast<size_t>(part)]);
    }
    return text;
}

int SerialDefaultSettingsClass(std::string_view kind, const char *modem_type)
{
    // The GSM kind is settled before the table: "other" gives class 3 (9600 with RTSCTS), while a
    // null or different type gives class 10 (115200 with RTSCTS).
    if (kind == "GSM")
        return modem_type != nullptr && std::strcmp(modem_type, "other") == 0 ? 3 : 10;
    for (const serial_kind_class_t &row : serial_kind_classes)
        if (kind == row.kind)
            return row.settings_class;
    return 0;
}

serial_settings_t SerialClassSettings(int settings_class)
{
    for (const serial_class_row_t &row : serial_class_rows) {
        if (row.settings_class != settings_class)
            continue;
        serial_settings_t s;
        const char *values[SERIAL_PARTS] = {row.baud, row.data_bits, row.parity, row.stop_bits, row.flow};
        // The row's texts become positions through the same search as parsed text: class 7,
        // 300/7/N/1/N, gives 1, 2, 0, 0, 0.
        for (int part = 0; part < SERIAL_PARTS; part++)
            s.part[static_cast<size_t>(part)] = serial_position(part, values[part]);
        return s;
    }
    return {};
}

// "serial:COM3:9600/8/N/1/N" gives the port "COM3" and the settings "9600/8/N/1/N"; without a
// second colon the settings become empty. On false both outputs are left as they were. The prefix
// is case-sensitive.
bool SerialPathSplit(std::string_view path, std::string *port, std::string *settings)
{
    constexpr std::string_view prefix = "serial:";
    if (path.substr(0, prefix.size()) != prefix)
        return false;
    const std::string_view rest = path.substr(prefix.size());
    const size_t colon = rest.find(':');
    *port = std::string(rest.substr(0, colon));
    *settings = colon == std::string_view::npos ? std::string() : std::string(rest.substr(colon + 1));
    return true;
}

std::string SerialTunnelBasePath(std::string_view path)
{
    const size_t slash = path.find('/');
    if (slash == std::string_view::npos)
        return std::string(path);
    // The search starts after the slash to pass over the colon of "device:".
    // "device:12/1:9600/8/N/1/N" becomes "device:12/1"; with no later colon the whole path is
    // kept.
    const size_t colon = path.find(':', slash + 1);
    return std::string(path.substr(0, colon));
}

bool SerialTunnelPathSplit(std::string_view path, std::string *parent, std::string *input,
                           std::string *settings)
{
    constexpr std::string_view prefix = "device:";
    if (path.substr(0, prefix.size()) != prefix)
        return false;
    const std::string_view rest = path.substr(prefix.size());
    // The first slash ends the parent, although the settings contain slashes too:
    // "device:12/1:9600/8/N/1/N" gives "12", "1" and "9600/8/N/1/N". Without any slash, input and
    // settings are both empty.
    const size_t slash = rest.find('/');
    *parent = std::string(rest.substr(0, slash));
    std::string_view in = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    const size_t colon = in.find(':');
    *settings = colon == std::string_view::npos ? std::string() : std::string(in.substr(colon + 1));
    *input = std::string(in.substr(0, colon));
    return true;
}
