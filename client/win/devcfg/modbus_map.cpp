/*
 * Converts a MODBUS register map between memory, a device's indexed key set and a standalone map
 * file, and checks what the map's editors type in. Both sources pass through one field reader and
 * then InsertRegister, which keeps the register list sorted; groups have to be in the map before
 * registers, because the sort uses group names. Both destinations share one field writer and take
 * the list in that sorted order. An import is built in a separate map that replaces the current
 * one only after its checks pass. The editor functions likewise collect their result aside and
 * return a refusal carrying a message id, or a default-constructed refusal for success.
 */
#include "devcfg/modbus_map.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <unordered_map>

#include "common/convert.h"
#include "controls/config_tree.h"
#include "devcfg/devcfg_string_ids.h"

namespace {

// The sections and keys of the map file.
constexpr const char *kFileGeneral = "modbus_general";
constexpr const char *kFileRegs = "modbus_reg";
constexpr const char *kFileGroups = "modbus_group";
constexpr const char *kFileVersion = "modbus_file_version";
constexpr const char *kFileRevision = "modbus_file_revision";

// Builds a numbered key of the flat key set: "modbus_name" with 3 gives "modbus_name3". The buffer
// takes 63 characters, and snprintf would cut anything longer.
std::string indexed(const char *name, unsigned i)
{
    char key[64];
    std::snprintf(key, sizeof key, "%s%u", name, i);
    return key;
}

// A real in fixed notation with that many decimals and a point whatever the locale.
std::string fixed(double value, int decimals)
{
    // The largest double has 309 digits before the point, so with a sign, the point and the 9
    // decimals used here it still fits into 400 characters.
    char text[400];
    const auto r = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    if (r.ec != std::errc())
        return "0";
    return std::string(text, r.ptr);
}

// Reads the keys of one register from a section (the key set's root with the keys' index, or
// a child of the file's register section without one). get(name) gives the value or nullptr.
template <class Get> int get_int(Get &get, const char *key, int def)
{
    const char *v = get(key);
    return v != nullptr ? ConfigTextToInt(v) : def;
}

// Missing or unreadable text gives 0. from_chars ignores the locale but accepts neither leading
// blanks nor a plus sign, so both are stepped over first. Text after the number is ignored. The
// words inf and nan do parse, which is why ModbusRegisterValid tests the reals for being finite.
template <class Get> double get_real(Get &get, const char *key)
{
    const char *v = get(key);
    if (v == nullptr)
        return 0;
    double value = 0;
    const char *p = v;
    while (*p == ' ' || *p == '\t')
        ++p;
    if (*p == '+')
        ++p;
    const auto r = std::from_chars(p, p + std::strlen(p), value);
    return r.ec == std::errc() ? value : 0;
}

// A missing key empties the field, so no earlier content survives; longer text is cut to the
// field's size.
template <class Get> void get_text(Get &get, const char *key, char *field, size_t size)
{
    const char *v = get(key);
    sys_strlcpy(field, v != nullptr ? v : "", size);
}

// The keys common to the key set and both file formats, read in the key set's order. The
// current forms of addressing mode, read code, read only and filter are read by the caller.
template <class Get> void read_common(Get &get, modbus_universal_reg_t &r)
{
    get_text(get, "modbus_name", r.name, sizeof r.name);
    get_text(get, "modbus_description", r.description, sizeof r.description);
}

// Fills r from either format; current picks the one with explicit addressing mode, read code and
// filter. The casts cut values to the field widths without any check, so ImportMap tests the
// file's numbers beforehand.
template <class Get> void read_current(Get &get, modbus_universal_reg_t &r, bool current)
{
    read_common(get, r);
    const int stored_reg = get_int(get, "modbus_reg", 0);
    if (current) {
        r.reg = static_cast<uint16_t>(stored_reg);
        r.data_number = static_cast<unsigned char>(get_int(get, "modbus_data_number", 1));
        r.read_code = static_cast<unsigned char>(get_int(get, "modbus_read_code", 0));
    } else {
        // The older format stores the register number plus one: a stored 1 becomes 0 and 65536
        // becomes 65535. A stored or missing 0 stays 0 instead of wrapping round to 65535.
        r.reg = static_cast<uint16_t>(stored_reg != 0 ? stored_reg - 1 : 0);
        r.data_number = 1;
    }
    r.bit_number = static_cast<unsigned char>(get_int(get, "bit_number", 0));
    get_text(get, "modbus_unit", r.unit, sizeof r.unit);
    get_text(get, "modbus_unit_type", r.unit_type, sizeof r.unit_type);
    r.type = static_cast<unsigned char>(get_int(get, "modbus_type", 0));
    r.scale_enable = static_cast<unsigned char>(get_int(get, "scale_enable", 0));
    r.scale_a = get_real(get, "scale_a");
    r.scale_b = get_real(get, "scale_b");
    if (current) {
        r.filter_enable = static_cast<unsigned char>(get_int(get, "filter_enable", 0));
        r.filter_value = get_real(get, "filter_value");
    }
    r.range_from = static_cast<float>(get_real(get, "range_from"));
    r.range_to = static_cast<float>(get_real(get, "range_to"));
    r.range_enable = static_cast<unsigned char>(get_int(get, "range", 0));
    // The default differs by format: a register without this key is read only in the current one
    // and writable in the older one.
    r.read_only = static_cast<unsigned char>(get_int(get, "modbus_read_only", current ? 1 : 0));
    // The older format has no read code, so it is derived from two flags, the coil flag taking
    // precedence. A register with modbus_coil 0 and modbus_read_only 1 becomes an input register,
    // and with both 0 a holding register. read_only must already be set at this point.
    if (!current)
        r.read_code = get_int(get, "modbus_coil", 0) != 0 ? kModbusReadCoil
                      : r.read_only != 0                   ? kModbusReadInput
                                                           : kModbusReadHolding;
    r.separate_reading = static_cast<unsigned char>(get_int(get, "separate_reading", 0));
    r.log_enable = static_cast<unsigned char>(get_int(get, "log_enable", 0));
    r.group_id = static_cast<uint16_t>(get_int(get, "id_group", 0));
    r.decimals = static_cast<unsigned char>(get_int(get, "decimal_pos", 3));
}

// The register's keys in the written order, each given to put(name, text); the optional ones
// (scaling, filter, range) given to drop(name) when off. Stops at the first refusal.
template <class Put, class Drop> bool write_register(const modbus_universal_reg_t &r, Put &put, Drop &drop)
{
    auto num = [](long long v) { return std::to_string(v); };
    if (!put("modbus_name", r.name) || !put("modbus_description", r.description) ||
        !put("modbus_reg", num(r.reg)) || !put("modbus_data_number", num(r.data_number)) ||
        !put("modbus_read_code", num(r.read_code)) || !put("bit_number", num(r.bit_number)) ||
        !put("modbus_unit", r.unit) || !put("modbus_unit_type", r.unit_type) || !put("modbus_type", num(r.type)) ||
        !put("scale_enable", num(r.scale_enable)))
        return false;
    // The key set may still hold factors from whichever register had this index before. They have
    // to be dropped, since read_current reads scale_a and scale_b even when scaling is off.
    if (r.scale_enable != 0) {
        if (!put("scale_a", fixed(r.scale_a, 9)) || !put("scale_b", fixed(r.scale_b, 9)))
            return false;
    } else {
        drop("scale_a");
        drop("scale_b");
    }
    if (!put("filter_enable", num(r.filter_enable)))
        return false;
    if (r.filter_enable != 0) {
        if (!put("filter_value", fixed(r.filter_value, 9)))
            return false;
    } else {
        drop("filter_value");
    }
    if (!put("range", num(r.range_enable)))
        return false;
    if (r.range_enable != 0) {
        if (!put("range_from", fixed(r.range_from, 3)) || !put("range_to", fixed(r.range_to, 3)))
            return false;
    } else {
        drop("range_from");
        drop("range_to");
    }
    // The decimals and the group id are left to the callers, because the key set and the file
    // write these two in opposite orders.
    return put("modbus_read_only", num(r.read_only)) && put("separate_reading", num(r.separate_reading)) &&
           put("log_enable", num(r.log_enable));
}

// Appends to groups without clearing it, in the order of the file's sections, so the caller passes
// an empty list if it wants only the file's groups.
void read_groups(const cfg_node_t *file, std::vector<modbus_universal_group_t> &groups)
{
    cfg_iter_t it;
    cfg_children_begin(file, kFileGroups, &it);
    while (void *item = cfg_iter_next_item(&it)) {
        const cfg_node_t *node = static_cast<const cfg_node_t *>(item);
        modbus_universal_group_t g;
        sys_strlcpy(g.name, cfg_get_string(file, node, "group_name", ""), sizeof g.name);
        g.id = static_cast<uint16_t>(cfg_get_int(file, node, "group_id", 0));
        groups.push_back(g);
    }
}

// The groups must have been read already, since InsertRegister places each register by its group's
// name. The reader argument chooses how a section's keys are interpreted.
template <class Reader> void read_registers(const cfg_node_t *file, CModbusUniversalMap &map, Reader reader)
{
    cfg_iter_t it;
    cfg_children_begin(file, kFileRegs, &it);
    while (void *item = cfg_iter_next_item(&it)) {
        const cfg_node_t *node = static_cast<const cfg_node_t *>(item);
        auto get = [file, node](const char *key) { return cfg_get_value(file, node, key); };
        modbus_universal_reg_t r; // every field is read below (the older format's filter stays off)
        reader(get, r);
        map.InsertRegister(r);
    }
}

// Whether a key holds a whole number within [low; high] (a file's register must fit its field).
bool file_int_in(const cfg_node_t *file, const cfg_node_t *node, const char *key, long long low, long long high)
{
    const char *v = cfg_get_value(file, node, key);
    // An absent key is accepted because the reader has a default for it. A present one must be a
    // number from its first to its last character, so "12 ", "+12" and empty text are refused.
    if (v == nullptr)
        return true;
    long long value = 0;
    const char *end = v + std::strlen(v);
    const auto r = std::from_chars(v, end, value);
    return r.ec == std::errc() && r.ptr == end && value >= low && value <= high;
}

} // namespace

const std::vector<modbus_unit_t> &ModbusUnits()
{
    // The position in this table is what the register editor's unit field holds, and both strings
    // of a pair are stored in the register, so reordering entries changes what a given position
    // means. The literal before "C" is split because a hex escape swallows every hex digit that
    // follows, and C is one.
    static const std::vector<modbus_unit_t> units = {
        {"0", ""},       {"5", "%"},     {"6", "\xC2\xB0" "C"}, {"17", "Pa"},      {"7", "hPa"},
        {"18", "kPa"},   {"4", "mm"},    {"16", "m"},           {"8", "m/s"},      {"48", "km/h"},
        {"9", "\xC2\xB0"}, {"10", "ppm"}, {"11", "s"},          {"15", "ohm"},     {"19", "W/m2"},
        {"20", "klx"},   {"21", "umol/sm2"}, {"22", "0.01W/m2"}, {"24", "V"},      {"25", "mA"},
        {"28", "g/kg"},  {"29", "kJ/kg"}, {"31", "mS/m"},
    };
    return units;
}

// Orders 1 to 3 are kept and everything else, negative numbers included, falls back to 0.
int ModbusByteOrder(int stored)
{
    return stored >= 1 && stored <= 3 ? stored : 0;
}

// Tests whether the fields of one register agree with each other, as ImportMap demands of each
// register it reads. Uniqueness among registers is not looked at here. The upper limits also catch
// values that fit a byte but name no known type or read code.
bool ModbusRegisterValid(const modbus_universal_reg_t &r)
{
    if (r.data_number > 1 || r.type > kModbusTypeFloat || r.read_code > kModbusReadCoil ||
        r.bit_number > kModbusLastBit || r.decimals > kModbusMaxDecimals)
        return false;
    if (!std::isfinite(r.scale_a) || !std::isfinite(r.scale_b) || !std::isfinite(r.range_from) ||
        !std::isfinite(r.range_to) || !std::isfinite(r.filter_value))
        return false;
    // A register that picks out a single bit has nothing to scale or filter. Registers that came
    // through InsertRegister already meet this, since it switches both off for them.
    if (r.bit_number != 0 && (r.scale_enable != 0 || r.filter_enable != 0))
        return false;
    // Comparing the two tests for inequality rejects both mismatches at once: a coil with a
    // numeric type, and a bit type on an ordinary register.
    if ((r.read_code == kModbusReadCoil) != (r.type == kModbusTypeCoil))
        return false;
    if (r.read_code == kModbusReadInput && r.read_only == 0)
        return false;
    // The range limits values to be written, so it has no place on a read-only register.
    if (r.read_only != 0 && r.range_enable != 0)
        return false;
    if (r.filter_enable != 0 && !(r.filter_value >= 0.001 && r.filter_value <= 0.999))
        return false;
    if (r.range_enable != 0 && !(r.range_to > r.range_from))
        return false;
    return true;
}

// Id 0 means "no group" and is never looked up. The returned pointer leads into the group list and
// is valid only until that list changes.
const modbus_universal_group_t *CModbusUniversalMap::FindGroup(unsigned id) const
{
    if (id == 0)
        return nullptr;
    for (const modbus_universal_group_t &g : groups_)
        if (g.id == id)
            return &g;
    return nullptr;
}

// Inserts a copy at its sorted place and returns that position; positions from there on move up by
// one. Registers with a known group come first, ordered by group name, then those without one, and
// within a group string_compare_natural decides on the register names. With groups "A" and "B", a
// new register of "A" goes before all of "B" and before the ungrouped ones. The walk relies on the
// list being sorted already.
size_t CModbusUniversalMap::InsertRegister(modbus_universal_reg_t reg)
{
    // For a single-bit register the scaling and filter are cleared without a message, factors
    // included, whatever the source held.
    if (reg.bit_number != 0) {
        reg.scale_enable = 0;
        reg.scale_a = 0;
        reg.scale_b = 0;
        reg.filter_enable = 0;
        reg.filter_value = 0;
    }
    // The groups by id, looked up once per register of the walk.
    std::unordered_map<unsigned, const char *> names;
    names.reserve(groups_.size());
    // If two groups share an id, emplace keeps the first, the same one FindGroup would return. The
    // map stores pointers to the names, so the groups must not change during the call.
    for (const modbus_universal_group_t &g : groups_)
        if (g.id != 0)
            names.emplace(g.id, g.name);
    // An id that matches no group gives nullptr, so such a register is sorted with the ungrouped
    // ones while keeping its id.
    auto group_of = [&names](unsigned id) -> const char * {
        const auto found = names.find(id);
        return found != names.end() ? found->second : nullptr;
    };
    const char *g = group_of(reg.group_id);
    size_t pos = 0;
    for (; pos < regs_.size(); ++pos) {
        const modbus_universal_reg_t &other = regs_[pos];
        const char *h = group_of(other.group_id);
        if (h != nullptr && g == nullptr)
            continue;
        // g cannot be null here, because the test above has already skipped grouped entries for an
        // ungrouped register; strcmp depends on that.
        if (h != nullptr) {
            const int c = std::strcmp(g, h);
            if (c > 0)
                continue;
            if (c < 0)
                break;
        } else if (g != nullptr) {
            break;
        }
        // Only a strictly smaller name stops the walk, so a register with an equal name goes after
        // those already present and the loading order is kept among equals.
        if (string_compare_natural(reg.name, other.name, nullptr) < 0)
            break;
    }
    regs_.insert(regs_.begin() + static_cast<std::ptrdiff_t>(pos), reg);
    return pos;
}

// Replaces the whole map with the one in the key set. The groups are read before the registers
// because InsertRegister sorts by them. A missing key takes the default given with it.
void CModbusUniversalMap::LoadMap(const CConfigTree &keys)
{
    regs_.clear();
    groups_.clear();
    address = keys.GetInt("", "modbus_address", 1);
    device_type = keys.GetInt("", "modbus_device_type", kModbusDeviceStandard);
    float_order = ModbusByteOrder(keys.GetInt("", "modbus_float_bytes_order", 0));
    int32_order = ModbusByteOrder(keys.GetInt("", "modbus_int32_bytes_order", 0));
    const int group_count = keys.GetInt("", "group_count", 0);
    // A group count above the limit ends the load with both lists empty, though the address,
    // device type and byte orders have already been taken over.
    if (group_count > static_cast<int>(kModbusMapMaxCount))
        return;
    for (int j = 0; j < group_count; ++j) {
        modbus_universal_group_t g;
        const char *name = cfg_get_value(keys.Tree(), nullptr, indexed("group_name", static_cast<unsigned>(j)).c_str());
        sys_strlcpy(g.name, name != nullptr ? name : "", sizeof g.name);
        g.id = static_cast<uint16_t>(keys.GetInt("", indexed("group_id", static_cast<unsigned>(j)).c_str(), 0));
        groups_.push_back(g);
    }
    const int count = keys.GetInt("", "modbus_record_count", 0);
    if (count < 1 || count > static_cast<int>(kModbusMapMaxCount))
        return;
    regs_.reserve(static_cast<size_t>(count));
    for (unsigned i = 0; i < static_cast<unsigned>(count); ++i) {
        auto get = [&keys, i](const char *key) {
            return cfg_get_value(keys.Tree(), nullptr, indexed(key, i).c_str());
        };
        modbus_universal_reg_t r; // every field is read below (the older format's filter stays off)
        // Remembers the position in the key set, which the sorted insertion below would otherwise
        // lose.
        r.index = i;
        read_current(get, r, true);
        InsertRegister(r);
    }
}

// Writes the registers renumbered from 0 in list order, so the indexes can differ from those
// loaded. The first failed write returns false and leaves the earlier ones in place, so keys can
// be partly updated after a failure.
bool CModbusUniversalMap::StoreMap(CConfigTree &keys) const
{
    if (keys.SetInt("", "modbus_address", address) != 0 || keys.SetInt("", "modbus_device_type", device_type) != 0 ||
        keys.SetInt("", "modbus_float_bytes_order", float_order) != 0 ||
        keys.SetInt("", "modbus_int32_bytes_order", int32_order) != 0)
        return false;
    unsigned i = 0;
    for (const modbus_universal_reg_t &r : regs_) {
        auto put = [&keys, i](const char *name, const std::string &text) {
            return keys.SetString("", indexed(name, i).c_str(), text.c_str(), true) == 0;
        };
        auto drop = [&keys, i](const char *name) { cfg_delete_value(keys.Tree(), nullptr, indexed(name, i).c_str()); };
        if (!write_register(r, put, drop) || !put("decimal_pos", std::to_string(r.decimals)) ||
            !put("id_group", std::to_string(r.group_id)))
            return false;
        ++i;
    }
    // The count follows the registers it covers. Keys left at higher indexes by a longer earlier
    // map are not deleted, but LoadMap stops at this count and does not reach them.
    if (keys.SetInt("", "modbus_record_count", static_cast<int>(i)) != 0)
        return false;
    unsigned j = 0;
    for (const modbus_universal_group_t &g : groups_) {
        if (keys.SetString("", indexed("group_name", j).c_str(), g.name, true) != 0 ||
            keys.SetInt("", indexed("group_id", j).c_str(), g.id) != 0)
            return false;
        ++j;
    }
    return keys.SetInt("", "group_count", static_cast<int>(j)) == 0;
}

// Rewrites the file tree from scratch, with sections numbered from 1, unlike the key set's indexes
// from 0. The device address is not exported, so ImportMap keeps the address of the map it is
// called on.
void CModbusUniversalMap::ExportMap(cfg_node_t *file) const
{
    cfg_clear(file);
    cfg_set_int_at(file, kFileGeneral, "modbus_device_type", device_type);
    cfg_set_int_at(file, kFileGeneral, "modbus_float_bytes_order", float_order);
    cfg_set_int_at(file, kFileGeneral, "modbus_int32_bytes_order", int32_order);
    int n = 1;
    for (const modbus_universal_reg_t &r : regs_) {
        char path[48];
        std::snprintf(path, sizeof path, "%s/%d", kFileRegs, n++);
        auto put = [file, &path](const char *key, const std::string &text) {
            cfg_set_string_at(file, path, key, text.c_str());
            return true;
        };
        // Nothing has to be dropped, since the tree was cleared at the start and holds no old
        // values.
        auto drop = [](const char *) {};
        write_register(r, put, drop);
        put("id_group", std::to_string(r.group_id));
        put("decimal_pos", std::to_string(r.decimals));
    }
    // ImportMap walks the sections themselves and does not consult this count or the group count
    // below.
    cfg_set_int_at(file, kFileGeneral, "modbus_record_count", static_cast<int>(regs_.size()));
    n = 1;
    for (const modbus_universal_group_t &g : groups_) {
        char path[48];
        std::snprintf(path, sizeof path, "%s/%d", kFileGroups, n++);
        cfg_set_string_at(file, path, "group_name", g.name);
        cfg_set_int_at(file, path, "group_id", g.id);
    }
    cfg_set_int_at(file, kFileGeneral, "group_count", static_cast<int>(groups_.size()));
    // A revision other than 0 is what makes ImportMap choose the current format. Without it the
    // same registers would be read as the older one and their numbers would come out one lower.
    cfg_set_int_at(file, kFileVersion, kFileRevision, 1);
}

// Adds the file's groups and registers to map without clearing it, so ImportMap hands over a fresh
// one. A device type that is missing or not one of the two known values leaves the map's own
// unchanged.
void ModbusReadMapFile(const cfg_node_t *file, CModbusUniversalMap &map)
{
    const int type = cfg_get_int_at(file, kFileGeneral, "modbus_device_type", -1);
    if (type == kModbusDeviceStandard || type == kModbusDeviceDa605)
        map.device_type = type;
    map.float_order = ModbusByteOrder(cfg_get_int_at(file, kFileGeneral, "modbus_float_bytes_order", 0));
    map.int32_order = ModbusByteOrder(cfg_get_int_at(file, kFileGeneral, "modbus_int32_bytes_order", 0));
    read_groups(file, map.Groups());
    read_registers(file, map, [](auto &get, modbus_universal_reg_t &r) { read_current(get, r, true); });
}

// The older format's reader: byte orders are set to 0 without looking in the file, and each
// register goes through the older branch of read_current.
void ModbusReadMapFileOld(const cfg_node_t *file, CModbusUniversalMap &map)
{
    const int type = cfg_get_int_at(file, kFileGeneral, "modbus_device_type", -1);
    if (type == kModbusDeviceStandard || type == kModbusDeviceDa605)
        map.device_type = type;
    map.float_order = 0;
    map.int32_order = 0;
    read_groups(file, map.Groups());
    read_registers(file, map, [](auto &get, modbus_universal_reg_t &r) { read_current(get, r, false); });
}

// Returns false and leaves this map untouched if anything in the file fails a check. The number
// tests come first, on the raw text, because after the casts an oversized value would look valid:
// 256 in a byte field would be read as 0.
bool CModbusUniversalMap::ImportMap(const cfg_node_t *file)
{
    cfg_iter_t it;
    cfg_children_begin(file, kFileRegs, &it);
    if (cfg_iter_next_item(&it) == nullptr)
        return false;
    // Each register's whole numbers must fit their fields before they are cut to them.
    cfg_children_begin(file, kFileRegs, &it);
    while (void *item = cfg_iter_next_item(&it)) {
        const cfg_node_t *node = static_cast<const cfg_node_t *>(item);
        // The limit is 65536 because the older format stores numbers one higher; the current
        // format is held to 65535 further down, once the revision is known.
        if (!file_int_in(file, node, "modbus_reg", 0, 65536) || !file_int_in(file, node, "id_group", 0, 65535))
            return false;
        for (const char *key : {"modbus_data_number", "modbus_read_code", "bit_number", "modbus_type", "decimal_pos"})
            if (!file_int_in(file, node, key, 0, 255))
                return false;
        for (const char *key : {"scale_enable", "filter_enable", "range", "modbus_read_only", "separate_reading",
                                "log_enable"})
            if (!file_int_in(file, node, key, 0, 1))
                return false;
    }
    // Starts with this map's address, which files do not carry, and its device type, which the
    // file may replace.
    CModbusUniversalMap read;
    read.address = address;
    read.device_type = device_type;
    const bool current = cfg_get_int_at(file, kFileVersion, kFileRevision, 0) != 0;
    if (current) {
        cfg_children_begin(file, kFileRegs, &it);
        while (void *item = cfg_iter_next_item(&it))
            if (!file_int_in(file, static_cast<const cfg_node_t *>(item), "modbus_reg", 0, 65535))
                return false;
        ModbusReadMapFile(file, read);
    } else {
        ModbusReadMapFileOld(file, read);
    }
    std::set<unsigned> ids;
    std::set<std::string> names;
    // Group id 0 is refused because it stands for "no group". Ids and names must each be unique,
    // as registers refer to groups by id and the editor finds them by name.
    for (const modbus_universal_group_t &g : read.Groups())
        if (g.id == 0 || !ids.insert(g.id).second || !names.insert(g.name).second)
            return false;
    names.clear();
    for (const modbus_universal_reg_t &r : read.Registers())
        if (!ModbusRegisterValid(r) || !names.insert(r.name).second)
            return false;
    *this = std::move(read);
    return true;
}

// ---- The register editors' checks ------------------------------------------------------------

namespace {

std::string trimmed(const std::string &text)
{
    const char *blanks = " \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    // Text of blanks alone has to leave here, since substr throws for a start position of npos.
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// The optional argument goes with the message; the register editor passes the name of the register
// that already occupies the address.
modbus_refusal_t refuse(unsigned message, std::string argument = std::string())
{
    modbus_refusal_t r;
    r.message = message;
    r.argument = std::move(argument);
    return r;
}

// A whole number of digits only (the editors' number edits), within 0-max.
bool digits_in(const std::string &text, unsigned long long max, unsigned long long *value)
{
    // At most 18 digits always fit an unsigned long long, so stoull below cannot throw. Signs and
    // inner blanks are refused, while leading zeros pass: "007" is 7.
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    *value = std::stoull(text);
    return *value <= max;
}

} // namespace

// Reads a real as typed, with a comma or a point for decimals: " 1,5 " gives 1.5. The entire
// trimmed text must be the number, so "1.000,5" turns into "1.000.5" and is refused, as are inf
// and nan. After a false result *value may have been changed, so callers should not use it.
bool ModbusParseReal(const std::string &text, double *value)
{
    std::string t = trimmed(text);
    for (char &c : t)
        if (c == ',')
            c = '.';
    if (t.empty())
        return false;
    const char *p = t.c_str();
    if (*p == '+')
        ++p;
    const auto r = std::from_chars(p, t.c_str() + t.size(), *value);
    return r.ec == std::errc() && r.ptr == t.c_str() + t.size() && std::isfinite(*value);
}

// Checks the form field by field and returns the first refusal, so the order of the tests decides
// which message appears. skip is the position of the register being edited; -1 matches no
// position, so every register is compared.
modbus_refusal_t modbus_reg_edit_form_t::Accept(const CModbusUniversalMap &map, long skip,
                                                modbus_universal_reg_t &out) const
{
    // Work is done on a copy, so out stays as it was after any refusal, and whatever the form does
    // not set, such as index, is carried over.
    modbus_universal_reg_t r = out;
    unsigned long long number = 0;
    if (!digits_in(trimmed(reg), 65535, &number))
        return refuse(vqxw::IDS_MODBUS_REG_NUMBER);
    r.reg = static_cast<uint16_t>(number);
    if (data_number != 0 && data_number != 1)
        return refuse(vqxw::IDS_MODBUS_NO_NUMBERING);
    r.data_number = static_cast<unsigned char>(data_number);
    if (read_code < 0 || read_code > kModbusReadCoil)
        return refuse(vqxw::IDS_MODBUS_NO_KIND);
    r.read_code = static_cast<unsigned char>(read_code);
    // With data_number 0 the number itself carries the kind of register: 1-9999 for coils,
    // 30001-39999 for input registers and 40001-49999 for holding registers. Thus 40001 passes
    // only with the holding read code. With data_number 1 any number from 0 to 65535 is accepted.
    if (data_number == 0) {
        if (read_code == kModbusReadCoil && (number < 1 || number > 9999))
            return refuse(vqxw::IDS_MODBUS_COIL_RANGE);
        if (read_code == kModbusReadInput && (number < 30001 || number > 39999))
            return refuse(vqxw::IDS_MODBUS_INPUT_RANGE);
        if (read_code == kModbusReadHolding && (number < 40001 || number > 49999))
            return refuse(vqxw::IDS_MODBUS_HOLDING_RANGE);
    }
    if (type < 0 || type > kModbusTypeFloat)
        return refuse(vqxw::IDS_MODBUS_NO_TYPE);
    if (type == kModbusTypeCoil && read_code != kModbusReadCoil)
        return refuse(vqxw::IDS_MODBUS_BIT_TYPE_FOR_REGISTER);
    if (type != kModbusTypeCoil && read_code == kModbusReadCoil)
        return refuse(vqxw::IDS_MODBUS_COIL_NEEDS_BIT);
    r.type = static_cast<unsigned char>(type);
    r.read_only = read_only ? 1 : 0;
    r.separate_reading = separate_reading ? 1 : 0;
    r.bit_number = 0;
    // Here a bit combined with scaling or a filter is refused with a message, whereas
    // InsertRegister would clear both silently. Bit numbers start at 1, because a stored 0 means
    // the whole register.
    if (bit) {
        if (scale)
            return refuse(vqxw::IDS_MODBUS_BIT_SCALED);
        if (filter)
            return refuse(vqxw::IDS_MODBUS_BIT_FILTERED);
        unsigned long long b = 0;
        if (!digits_in(trimmed(bit_number), kModbusLastBit, &b) || b < 1)
            return refuse(vqxw::IDS_MODBUS_BIT_NUMBER);
        if (type < 1 || type > 6)
            return refuse(vqxw::IDS_MODBUS_BIT_TYPE);
        r.bit_number = static_cast<unsigned char>(b);
    }
    r.scale_enable = scale ? 1 : 0;
    // Zeroed first, so that a register whose scaling was switched off does not keep its old
    // factors. When scaling is on, A is required and an empty B stays 0.
    r.scale_a = r.scale_b = 0;
    if (scale) {
        if (!ModbusParseReal(scale_a, &r.scale_a))
            return refuse(vqxw::IDS_MODBUS_NO_SCALE);
        if (!trimmed(scale_b).empty() && !ModbusParseReal(scale_b, &r.scale_b))
            return refuse(vqxw::IDS_MODBUS_NO_SCALE);
    }
    r.filter_enable = filter ? 1 : 0;
    r.filter_value = 0;
    if (filter) {
        if (trimmed(filter_value).empty())
            return refuse(vqxw::IDS_MODBUS_NO_FILTER);
        if (!ModbusParseReal(filter_value, &r.filter_value) || r.filter_value < 0.001 || r.filter_value > 0.999)
            return refuse(vqxw::IDS_MODBUS_FILTER_RANGE);
    }
    // Decimals matter only for scaled or float values; otherwise the field is not checked and the
    // register keeps the number it had.
    if (scale || type == kModbusTypeFloat) {
        unsigned long long d = 0;
        if (!digits_in(trimmed(decimals), kModbusMaxDecimals, &d))
            return refuse(vqxw::IDS_MODBUS_DECIMALS);
        r.decimals = static_cast<unsigned char>(d);
    }
    r.range_enable = 0;
    r.range_from = r.range_to = 0;
    if (!read_only && range) {
        double from = 0, to = 0;
        if (trimmed(range_from).empty() || trimmed(range_to).empty())
            return refuse(vqxw::IDS_MODBUS_NO_RANGE);
        // The bounds are compared as floats because they are stored that way. 16777216 and
        // 16777217 differ as doubles but become the same float, so that pair is refused rather
        // than stored as an empty range.
        if (!ModbusParseReal(range_from, &from) || !ModbusParseReal(range_to, &to) ||
            !(static_cast<float>(from) < static_cast<float>(to)))
            return refuse(vqxw::IDS_MODBUS_BAD_RANGE);
        r.range_enable = 1;
        r.range_from = static_cast<float>(from);
        r.range_to = static_cast<float>(to);
    }
    // unit is a position in ModbusUnits, not a unit code, and a negative one means nothing is
    // chosen. Position 1, for example, stores "%" as the text and "5" as the code.
    if (unit < 0 || unit >= static_cast<int>(ModbusUnits().size()))
        return refuse(vqxw::IDS_MODBUS_NO_UNIT);
    sys_strlcpy(r.unit, ModbusUnits()[static_cast<size_t>(unit)].text, sizeof r.unit);
    sys_strlcpy(r.unit_type, ModbusUnits()[static_cast<size_t>(unit)].code, sizeof r.unit_type);
    const std::string n = trimmed(name);
    if (n.empty())
        return refuse(vqxw::IDS_MODBUS_NO_NAME);
    sys_strlcpy(r.name, n.c_str(), sizeof r.name);
    sys_strlcpy(r.description, trimmed(description).c_str(), sizeof r.description);
    r.group_id = 0;
    // The form holds the group by name while the register stores its id. An empty or unknown name
    // leaves id 0, no group.
    for (const modbus_universal_group_t &g : map.Groups())
        if (!group.empty() && group == g.name) {
            r.group_id = g.id;
            break;
        }
    const auto &regs = map.Registers();
    for (size_t i = 0; i < regs.size(); ++i) {
        if (static_cast<long>(i) == skip)
            continue;
        const modbus_universal_reg_t &o = regs[i];
        // The comparison uses the name as cut to its field, so two long names that differ only
        // beyond the field's size count as taken.
        if (std::strcmp(o.name, r.name) == 0)
            return refuse(vqxw::IDS_MODBUS_NAME_TAKEN);
        // A clash needs all five fields equal, so bits 1 and 2 of one register may be two entries,
        // and so may the same number read as different types.
        if (o.reg == r.reg && o.bit_number == r.bit_number && o.type == r.type && o.read_code == r.read_code &&
            o.data_number == r.data_number)
            return refuse(vqxw::IDS_MODBUS_REG_TAKEN, o.name);
    }
    out = r;
    return modbus_refusal_t();
}

// Finds the line result = A*input + B through the points (m1, r1) and (m2, r2). Inputs 4 and 20
// with results 0 and 100 give A = -100 / -16 = 6.25 and B = 0 - 6.25*4 = -25; checking the other
// end, 6.25*20 - 25 = 100. On a refusal *a and *b are not touched.
modbus_refusal_t ModbusScaleFromRanges(const std::string &m1, const std::string &m2, const std::string &r1,
                                       const std::string &r2, double *a, double *b)
{
    double v[4];
    const std::string *texts[4] = {&m1, &m2, &r1, &r2};
    for (int i = 0; i < 4; ++i)
        if (!ModbusParseReal(*texts[i], &v[i]))
            return refuse(vqxw::IDS_MODBUS_ALL_RANGES);
    // Equal inputs would divide by zero, and equal results would give A = 0, a line that ignores
    // its input.
    if (v[0] == v[1] || v[2] == v[3])
        return refuse(vqxw::IDS_MODBUS_RANGES_DIFFER);
    *a = (v[2] - v[3]) / (v[0] - v[1]);
    *b = v[2] - *a * v[0];
    return modbus_refusal_t();
}

// On success *out receives the typed text, trimmed and with points for commas, not a reformatted
// number, so the user's digits are kept. It is left alone on a refusal.
modbus_refusal_t ModbusCheckWriteValue(const modbus_universal_reg_t &reg, const std::string &text, std::string *out)
{
    std::string t = trimmed(text);
    if (t.empty())
        return refuse(vqxw::IDS_MODBUS_NO_VALUE);
    for (char &c : t)
        if (c == ',')
            c = '.';
    // Both bounds are allowed values. The value is cut to float like the bounds: with a lower
    // bound of 0.1, the double 0.1 is slightly below the stored float 0.1 and typing the bound
    // itself would be refused.
    if (reg.range_enable != 0) {
        double value = 0;
        if (!ModbusParseReal(t, &value) || static_cast<float>(value) < reg.range_from ||
            static_cast<float>(value) > reg.range_to)
            return refuse(vqxw::IDS_MODBUS_VALUE_RANGE);
    }
    *out = t;
    return modbus_refusal_t();
}

// Gives the lowest id from 1 that neither list uses, or 0 when all 65535 are taken. Looking at
// page as well keeps an id reserved after its group is deleted from working: with page 1, 2 and
// working 1 the result is 3. Reusing 2 would attach registers that still carry it to the new
// group.
unsigned ModbusNewGroupId(const std::vector<modbus_universal_group_t> &page,
                          const std::vector<modbus_universal_group_t> &working)
{
    std::set<unsigned> taken;
    for (const modbus_universal_group_t &g : page)
        taken.insert(g.id);
    for (const modbus_universal_group_t &g : working)
        taken.insert(g.id);
    for (unsigned id = 1; id <= 65535; ++id)
        if (taken.count(id) == 0)
            return id;
    return 0;
}

// A blank name adds nothing and still returns no refusal, so no message results. The new group
// goes to the end of the list.
modbus_refusal_t CModbusGroupList::Add(const std::string &name)
{
    const std::string n = trimmed(name);
    if (n.empty())
        return modbus_refusal_t();
    for (const modbus_universal_group_t &g : groups_)
        if (n == g.name)
            return refuse(vqxw::IDS_MODBUS_GROUP_TAKEN);
    modbus_universal_group_t g;
    sys_strlcpy(g.name, n.c_str(), sizeof g.name);
    g.id = static_cast<uint16_t>(ModbusNewGroupId(page_, groups_));
    if (g.id == 0)
        return refuse(vqxw::IDS_MODBUS_GROUP_TAKEN);
    groups_.push_back(g);
    return modbus_refusal_t();
}

// Only the name changes; the id stays, so registers remain in the group. A blank name or a
// position past the end does nothing, without a refusal.
modbus_refusal_t CModbusGroupList::Rename(size_t position, const std::string &name)
{
    const std::string n = trimmed(name);
    if (n.empty() || position >= groups_.size())
        return modbus_refusal_t();
    for (size_t i = 0; i < groups_.size(); ++i)
        if (i != position && n == groups_[i].name)
            return refuse(vqxw::IDS_MODBUS_GROUP_TAKEN);
    sys_strlcpy(groups_[position].name, n.c_str(), sizeof groups_[position].name);
    return modbus_refusal_t();
}

// Removes the first group with exactly this name, and does nothing if there is none. Registers are
// not touched here.
void CModbusGroupList::Delete(const std::string &name)
{
    for (auto it = groups_.begin(); it != groups_.end(); ++it)
        if (name == it->name) {
            // erase invalidates the iterator, so the loop must be left at once.
            groups_.erase(it);
            return;
        }
}
