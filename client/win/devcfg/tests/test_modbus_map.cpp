// The MODBUS universal register map: its order, its keys in the device key set (a round trip
// of a full map, the count limits, a shorter map saved over a longer one) and the register
// map file in the current and the older format, with the files that are refused whole.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "controls/config_tree.h"
#include "devcfg/devcfg_string_ids.h"
#include "devcfg/modbus_map.h"

namespace {

// Builds an input register of value type 3 and leaves the other fields at the defaults of the
// struct. Group 0 means no group. The name is copied without a length check, so it must fit the
// field.
modbus_universal_reg_t make_reg(const char *name, uint16_t group = 0)
{
    modbus_universal_reg_t r;
    std::strcpy(r.name, name);
    r.group_id = group;
    r.read_code = kModbusReadInput;
    r.type = 3;
    return r;
}

// The id is what registers refer to in group_id; the name is only text and must fit its field.
modbus_universal_group_t make_group(const char *name, uint16_t id)
{
    modbus_universal_group_t g;
    std::strcpy(g.name, name);
    g.id = id;
    return g;
}

// Packs a register into a tuple so that one EXPECT_EQ compares it whole. The char arrays become
// std::string because arrays in a tuple would compare as pointers, not as text. The index field is
// left out: it tells where a register was loaded from, not what it is. A new field of the register
// must be added here, or the round trip tests will not notice its loss.
auto fields(const modbus_universal_reg_t &r)
{
    return std::make_tuple(r.data_number, r.reg, r.type, std::string(r.name), std::string(r.description),
                           std::string(r.unit), std::string(r.unit_type), r.decimals, r.scale_enable, r.scale_a,
                           r.scale_b, r.read_only, r.range_enable, r.range_from, r.range_to, r.log_enable, r.group_id,
                           r.bit_number, r.read_code, r.separate_reading, r.filter_enable, r.filter_value);
}

std::string value(const CConfigTree &keys, const char *key)
{
    const char *v = cfg_get_value(keys.Tree(), nullptr, key);
    return v != nullptr ? v : "<none>";
}

// A map of n registers of every kind: coils, holding registers with scaling, ranges and
// filters, bit registers and input registers, spread over three groups and none.
CModbusUniversalMap full_map(unsigned n)
{
    CModbusUniversalMap map;
    map.address = 17;
    map.device_type = kModbusDeviceDa605;
    map.float_order = 2;
    map.int32_order = 3;
    // The ids are out of order and include 65535, the largest that 16 bits hold, so a narrowing or
    // signed conversion on the way would show.
    map.Groups() = {make_group("Zasilanie", 7), make_group("Alarmy", 3), make_group("Pomiary", 65535)};
    // The last entry, 0, leaves every fourth register without a group. The index runs in step with
    // the switch below, so each kind has its own group: coils 7, scaled registers 3, bit registers
    // 65535 and input registers none.
    const uint16_t ids[] = {7, 3, 65535, 0};
    for (unsigned i = 0; i < n; ++i) {
        modbus_universal_reg_t r;
        // The number makes each name unique, which the import demands.
        std::snprintf(r.name, sizeof r.name, "R%u", i);
        // The letters outside ASCII check that the text passes through the keys and the file
        // unchanged.
        std::snprintf(r.description, sizeof r.description, "opis %u zażółć", i);
        const modbus_unit_t &unit = ModbusUnits()[i % ModbusUnits().size()];
        std::strcpy(r.unit, unit.text);
        std::strcpy(r.unit_type, unit.code);
        // The largest map has 5000 registers, so the highest number is 4999 * 13 = 64987, which
        // still fits in 16 bits.
        r.reg = static_cast<uint16_t>(i * 13);
        r.data_number = static_cast<unsigned char>(i % 2);
        r.group_id = ids[i % 4];
        r.log_enable = static_cast<unsigned char>(i % 3 == 0);
        r.separate_reading = static_cast<unsigned char>(i % 5 == 0);
        // Gives 0 to 10, the whole accepted range; 11 decimals are refused on import.
        r.decimals = static_cast<unsigned char>(i % 11);
        switch (i % 4) {
        case 0: // a coil
            r.read_code = kModbusReadCoil;
            r.type = kModbusTypeCoil;
            r.read_only = 0;
            break;
        case 1: // a scaled, filtered, range-limited holding register
            r.read_code = kModbusReadHolding;
            r.type = kModbusTypeFloat;
            r.read_only = 0;
            r.scale_enable = 1;
            // Halves, quarters and eighths are exact in binary and short in decimal, so the values
            // come back from their text form bit for bit and can be compared with ==. The factor
            // differs per register, so keys mixed up between two registers would show.
            r.scale_a = 0.5 + i;
            r.scale_b = -2.25;
            r.filter_enable = 1;
            r.filter_value = 0.125;
            r.range_enable = 1;
            r.range_from = -10.5f;
            r.range_to = 100.25f;
            break;
        case 2: // one bit of a holding register
            r.read_code = kModbusReadHolding;
            r.type = 5;
            r.read_only = 0;
            // Bit numbers count from 1, as 0 means the whole register. Here i is 2, 6, 10 and so
            // on, so i % 32 runs from 2 to 30 and the bits are 3, 7, up to 31.
            r.bit_number = static_cast<unsigned char>(1 + i % 32);
            break;
        default: // an input register
            r.read_code = kModbusReadInput;
            r.type = 6;
            r.read_only = 1;
            break;
        }
        // The register goes to its place in map order, so position i of the finished map is in
        // general not the register named R followed by i.
        map.InsertRegister(r);
    }
    return map;
}

// Compares two maps position by position, so their order counts as well. The address is not
// compared, because an exported file does not carry it; tests that need it check it themselves.
void expect_same_map(const CModbusUniversalMap &a, const CModbusUniversalMap &b)
{
    // The sizes must agree first, since the loop indexes both maps with one counter. A failed
    // ASSERT leaves only this function, and the calling test goes on.
    ASSERT_EQ(a.Registers().size(), b.Registers().size());
    for (size_t i = 0; i < a.Registers().size(); ++i) {
        SCOPED_TRACE(a.Registers()[i].name);
        // A failure prints both tuples, and the trace above adds the name of the register.
        EXPECT_EQ(fields(a.Registers()[i]), fields(b.Registers()[i]));
    }
    ASSERT_EQ(a.Groups().size(), b.Groups().size());
    for (size_t j = 0; j < a.Groups().size(); ++j) {
        EXPECT_STREQ(a.Groups()[j].name, b.Groups()[j].name);
        EXPECT_EQ(a.Groups()[j].id, b.Groups()[j].id);
    }
    EXPECT_EQ(a.device_type, b.device_type);
    EXPECT_EQ(a.float_order, b.float_order);
    EXPECT_EQ(a.int32_order, b.int32_order);
}

// The map file's tree through its text form, as a file would carry it.
void reparse(cfg_node_t *file)
{
    // cfg_to_text hands over a heap block, which is freed here once the parser has read it.
    char *text = nullptr;
    ASSERT_EQ(cfg_to_text(file, &text), 0);
    ASSERT_EQ(cfg_parse_text(file, text), 0);
    std::free(text);
}

// Ties a tree to its scope: the constructor initialises it and the destructor destroys it, even
// when a failed ASSERT returns from the test early. Copying is deleted, because two copies would
// destroy the same nodes.
struct tree_t {
    cfg_node_t tree;
    tree_t() { cfg_init(&tree); }
    ~tree_t() { cfg_destroy(&tree); }
    tree_t(const tree_t &) = delete;
    tree_t &operator=(const tree_t &) = delete;
};

} // namespace

// Each case inserts registers one at a time and compares the order of the names with the expected
// one. The group decides first, then the name, then the arrival.
TEST(ModbusMap, MapOrder)
{
    struct case_t {
        const char *what;
        std::vector<std::pair<const char *, uint16_t>> inserted;
        std::vector<std::string> order;
    };
    // In the first case R9 comes before R10 because digits compare as numbers; as plain text, R10
    // would come first. In the fourth, id 99 matches no group, so a is ungrouped just like c with
    // id 0, and the two are ordered by name after b. In the last, both X registers come before x
    // although one of them arrived after it.
    const case_t cases[] = {
        {"natural order of names", {{"R10", 1}, {"R9", 1}, {"R1", 1}}, {"R1", "R9", "R10"}},
        {"group A before group B whatever the names", {{"a", 2}, {"z", 1}}, {"z", "a"}},
        {"ungrouped registers last", {{"a", 0}, {"b", 2}, {"c", 1}}, {"c", "b", "a"}},
        {"an id without a group is ungrouped", {{"a", 99}, {"b", 2}, {"c", 0}}, {"b", "a", "c"}},
        {"equal registers keep their arrival", {{"X", 1}, {"x", 1}, {"X", 1}}, {"X", "X", "x"}},
    };
    for (const case_t &c : cases) {
        SCOPED_TRACE(c.what);
        CModbusUniversalMap map;
        // B stands first in the list on purpose: an order with A first cannot come from the
        // position of the groups in the list.
        map.Groups() = {make_group("B", 2), make_group("A", 1)};
        std::vector<std::string> seen;
        for (const auto &[name, group] : c.inserted)
            map.InsertRegister(make_reg(name, group));
        for (const modbus_universal_reg_t &r : map.Registers())
            seen.emplace_back(r.name);
        EXPECT_EQ(seen, c.order);
        // The register whose id names no group keeps it.
        for (const modbus_universal_reg_t &r : map.Registers()) {
            // Only the case whose first register has group 99 is meant; in the other cases the
            // register a has a different id.
            if (std::strcmp(r.name, "a") == 0 && c.inserted[0].second == 99) {
                EXPECT_EQ(r.group_id, 99);
            }
        }
    }
    // Id 0 stands for no group, so looking it up finds nothing.
    EXPECT_EQ(CModbusUniversalMap().FindGroup(0), nullptr);
}

// A single bit has nothing to scale or smooth, and InsertRegister enforces this itself. The values
// are cleared along with the flags, so no old factor stays behind in the map.
TEST(ModbusMap, ABitRegisterLosesItsScalingAndFilterWhenInserted)
{
    CModbusUniversalMap map;
    modbus_universal_reg_t r = make_reg("bit");
    // Any number other than 0 makes this a bit register; the options set below are the ones
    // expected to be gone.
    r.bit_number = 3;
    r.scale_enable = 1;
    r.scale_a = 2;
    r.scale_b = 1;
    r.filter_enable = 1;
    r.filter_value = 0.5;
    map.InsertRegister(r);
    const modbus_universal_reg_t &in = map.Registers()[0];
    EXPECT_EQ(std::make_tuple(in.bit_number, in.scale_enable, in.scale_a, in.scale_b, in.filter_enable, in.filter_value),
              std::make_tuple(3, 0, 0.0, 0.0, 0, 0.0));
}

TEST(ModbusMap, KeySetRoundTripOfAFullMap)
{
    // The largest map allowed: 5000 registers must still be stored and read, while the next test
    // shows that a count of 6000 is not.
    const CModbusUniversalMap map = full_map(kModbusMapMaxCount);
    CConfigTree keys;
    ASSERT_TRUE(map.StoreMap(keys));
    EXPECT_EQ(value(keys, "modbus_record_count"), "5000");
    EXPECT_EQ(value(keys, "group_count"), "3");
    EXPECT_EQ(value(keys, "modbus_address"), "17");
    CModbusUniversalMap read;
    read.LoadMap(keys);
    expect_same_map(map, read);
    // The key set does carry the address, unlike the map file, so it is checked apart from
    // expect_same_map.
    EXPECT_EQ(read.address, 17);
    // Loaded in map order, each register keeps the number behind its keys.
    for (size_t i = 0; i < read.Registers().size(); ++i)
        ASSERT_EQ(read.Registers()[i].index, i);
    // The optional keys are there only while their option is on.
    for (unsigned i = 0; i < 8; ++i) {
        const modbus_universal_reg_t &r = map.Registers()[i];
        // The number at the end of a key is the position of the register in map order, not the
        // number in its name.
        const std::string n = std::to_string(i);
        EXPECT_EQ(value(keys, ("scale_a" + n).c_str()) != "<none>", r.scale_enable != 0);
        EXPECT_EQ(value(keys, ("filter_value" + n).c_str()) != "<none>", r.filter_enable != 0);
        EXPECT_EQ(value(keys, ("range_to" + n).c_str()) != "<none>", r.range_enable != 0);
        // full_map turns range and filter on for the same registers, so the filter key can be
        // checked under the range flag. Ranges are written with three digits after the point and
        // filter coefficients with nine.
        if (r.range_enable != 0) {
            EXPECT_EQ(value(keys, ("range_from" + n).c_str()), "-10.500");
            EXPECT_EQ(value(keys, ("filter_value" + n).c_str()), "0.125000000");
        }
    }
}

// Feeds hand-written keys to LoadMap. A count over the limit is not cut down to the limit: the
// list it belongs to stays empty, and for groups the registers after it are not read either.
TEST(ModbusMap, LoadingTakesTheDefaultsAndTheCountLimits)
{
    struct case_t {
        const char *what;
        const char *text;
        size_t groups, registers;
    };
    // In the first case the register count of 1 is valid but still gives no registers, because the
    // group count before it was refused. In the last, one count alone is enough for a register
    // made of defaults.
    const case_t cases[] = {
        {"group_count above 5000: nothing", "group_count 6000\ngroup_name0 G\ngroup_id0 1\nmodbus_record_count 1\n", 0, 0},
        {"modbus_record_count above 5000: the groups only",
         "group_count 1\ngroup_name0 G\ngroup_id0 1\nmodbus_record_count 6000\nmodbus_name0 a\n", 1, 0},
        {"a count that is no number", "modbus_record_count x\nmodbus_name0 a\n", 0, 0},
        {"one register with no other key", "modbus_record_count 1\n", 0, 1},
    };
    for (const case_t &c : cases) {
        SCOPED_TRACE(c.what);
        CConfigTree keys;
        ASSERT_EQ(cfg_parse_text(keys.Tree(), c.text), 0);
        CModbusUniversalMap map;
        // This register must be gone after the load, even where the count is refused: loading
        // replaces the content of the map and does not add to it.
        map.InsertRegister(make_reg("old"));
        map.LoadMap(keys);
        EXPECT_EQ(map.Groups().size(), c.groups);
        EXPECT_EQ(map.Registers().size(), c.registers);
    }
    CConfigTree keys;
    // A byte order of 7 is not accepted, and the load falls back to 0. The address has no key here
    // and becomes 1.
    ASSERT_EQ(cfg_parse_text(keys.Tree(), "modbus_record_count 1\nmodbus_float_bytes_order 7\n"), 0);
    CModbusUniversalMap map;
    map.LoadMap(keys);
    // A newly constructed register already holds the defaults that missing keys give, except for
    // the type, which is 0 when its key is missing.
    modbus_universal_reg_t expected;
    expected.type = 0;
    EXPECT_EQ(fields(map.Registers()[0]), fields(expected)); // mode 1, read only, 3 decimals
    EXPECT_EQ(map.address, 1);
    EXPECT_EQ(map.float_order, 0);
}

// StoreMap writes the keys of its own registers and the count but removes nothing. After five
// registers and then three, the names 3 and 4 are still in the key set, so a reader must go by
// modbus_record_count and not by which keys exist.
TEST(ModbusMap, ASaveOverALongerMapLeavesTheKeysAboveItsCount)
{
    CConfigTree keys;
    ASSERT_TRUE(full_map(5).StoreMap(keys));
    // Kept in a variable because the name behind key 2 is compared below with the register at
    // position 2 in map order.
    CModbusUniversalMap shorter = full_map(3);
    ASSERT_TRUE(shorter.StoreMap(keys));
    EXPECT_EQ(value(keys, "modbus_record_count"), "3");
    EXPECT_EQ(value(keys, "modbus_name2"), shorter.Registers()[2].name);
    EXPECT_NE(value(keys, "modbus_name3"), "<none>");
    EXPECT_NE(value(keys, "modbus_name4"), "<none>");
}

// Export, text form, parse and import must give the same map. The address belongs to the device
// and not to the file: it is missing from the export, and the import leaves the target's own
// address alone.
TEST(ModbusMap, AnExportedFileReadsBackAsTheSameMap)
{
    const CModbusUniversalMap map = full_map(400);
    tree_t file;
    map.ExportMap(&file.tree);
    reparse(&file.tree);
    EXPECT_EQ(cfg_get_value_at(&file.tree, "modbus_general", "modbus_address"), nullptr);
    // The revision separates this format from the older one, which has no such section and is read
    // by other rules.
    EXPECT_EQ(cfg_get_int_at(&file.tree, "modbus_file_version", "modbus_file_revision", 0), 1);
    EXPECT_EQ(cfg_get_int_at(&file.tree, "modbus_general", "modbus_record_count", 0), 400);
    CModbusUniversalMap read;
    // Both are set before the import to tell replaced from kept: the register must disappear,
    // while address 5 must stay.
    read.address = 5;
    read.InsertRegister(make_reg("replaced"));
    ASSERT_TRUE(read.ImportMap(&file.tree));
    expect_same_map(map, read);
    EXPECT_EQ(read.address, 5);
}

// A file without a modbus_file_version section is converted while it is read. Register numbers in
// it are one higher than the protocol address, so 40001 becomes 40000 with data_number 1, and the
// read code is worked out from the coil and read-only flags.
TEST(ModbusMap, AnOlderFile)
{
    struct case_t {
        const char *what;
        const char *keys;
        uint16_t reg;
        unsigned char read_code, read_only;
    };
    // A coil flag gives read code 2, a read-only register 0 and a writable one 1. A stored 0 stays
    // 0: taking one off would wrap to 65535 in 16 bits.
    const case_t cases[] = {
        {"a writable register", "modbus_reg 40001\nmodbus_coil 0\nmodbus_read_only 0\nmodbus_type 3\n", 40000, 1, 0},
        {"a coil", "modbus_reg 40001\nmodbus_coil 1\nmodbus_type 0\n", 40000, 2, 0},
        {"a read-only register", "modbus_reg 30001\nmodbus_read_only 1\nmodbus_type 4\n", 30000, 0, 1},
        {"a stored 0", "modbus_reg 0\nmodbus_read_only 1\nmodbus_type 4\n", 0, 0, 1},
    };
    for (const case_t &c : cases) {
        SCOPED_TRACE(c.what);
        tree_t file;
        // The byte order 3 and the filter in this text are there to be ignored: the import is
        // expected to give 0 for both. The case's own keys are added at the end, so they fall into
        // the section of register 1.
        const std::string text = std::string("/modbus_general\nmodbus_device_type 1\nmodbus_float_bytes_order 3\n"
                                             "/modbus_group/1\ngroup_name G\ngroup_id 4\n/modbus_reg/1\nmodbus_name a\n"
                                             "filter_enable 1\nfilter_value 0.5\nid_group 4\n") + c.keys;
        ASSERT_EQ(cfg_parse_text(&file.tree, text.c_str()), 0);
        CModbusUniversalMap map;
        // Set to a value other than 0, so the check below proves that the import resets the byte
        // order and does not merely leave it alone.
        map.float_order = 1;
        ASSERT_TRUE(map.ImportMap(&file.tree));
        ASSERT_EQ(map.Registers().size(), 1u);
        const modbus_universal_reg_t &r = map.Registers()[0];
        // The last value, 3, is the default number of decimals, as the text has no key for it.
        EXPECT_EQ(std::make_tuple(r.reg, r.data_number, r.read_code, r.read_only, r.filter_enable, r.group_id, r.decimals),
                  std::make_tuple(c.reg, 1, c.read_code, c.read_only, 0, 4, 3));
        EXPECT_EQ(map.device_type, kModbusDeviceDa605);
        EXPECT_EQ(map.float_order, 0);
        ASSERT_EQ(map.Groups().size(), 1u);
    }
}

// One broken entry is enough to refuse the file, and the map in memory must then be exactly as it
// was, with no entries taken over from the part that was read before the error.
TEST(ModbusMap, AFileThatBreaksTheRulesIsRefusedWhole)
{
    // A file that is accepted as it stands. Each case adds one section to it, so a refusal can
    // come only from that section.
    const char *good = "/modbus_file_version\nmodbus_file_revision 1\n/modbus_group/1\ngroup_name G\ngroup_id 4\n"
                       "/modbus_reg/1\nmodbus_name ok\nmodbus_read_code 1\nmodbus_type 3\nmodbus_read_only 0\n";
    struct case_t {
        const char *what;
        const char *more;
    };
    // Values too wide for their field must be checked before they are narrowed. Type 259 would
    // become 3 in a byte, decimals 258 would become 2 and register 65536 would become 0 in 16
    // bits, all of them acceptable values. Sections without a read code or read-only key describe
    // a read-only input register, which is why a range is refused there and why read-only 0 alone
    // makes an entry invalid.
    const case_t cases[] = {
        {"no registers", nullptr},
        {"two registers of one name", "/modbus_reg/2\nmodbus_name ok\nmodbus_type 3\n"},
        {"a register number beyond 16 bits", "/modbus_reg/2\nmodbus_name b\nmodbus_type 3\nmodbus_reg 65536\n"},
        {"a value type beyond float", "/modbus_reg/2\nmodbus_name b\nmodbus_type 8\n"},
        {"a coil of another value type", "/modbus_reg/2\nmodbus_name b\nmodbus_read_code 2\nmodbus_type 3\n"},
        {"value type 0 for a register", "/modbus_reg/2\nmodbus_name b\nmodbus_type 0\n"},
        {"a writable input register", "/modbus_reg/2\nmodbus_name b\nmodbus_type 3\nmodbus_read_only 0\n"},
        {"a bit beyond 32", "/modbus_reg/2\nmodbus_name b\nmodbus_type 3\nbit_number 33\n"},
        {"11 decimals", "/modbus_reg/2\nmodbus_name b\nmodbus_type 3\ndecimal_pos 11\n"},
        {"a filter coefficient of 1", "/modbus_reg/2\nmodbus_name b\nmodbus_type 3\nfilter_enable 1\nfilter_value 1\n"},
        {"a range on a read-only register",
         "/modbus_reg/2\nmodbus_name b\nmodbus_type 3\nrange 1\nrange_from 0\nrange_to 5\n"},
        {"a range whose end is not above its start",
         "/modbus_reg/2\nmodbus_name b\nmodbus_read_code 1\nmodbus_read_only 0\nmodbus_type 3\nrange 1\nrange_from 5\nrange_to 5\n"},
        {"a value type wider than its field", "/modbus_reg/2\nmodbus_name b\nmodbus_type 259\n"},
        {"decimals wider than their field", "/modbus_reg/2\nmodbus_name b\nmodbus_type 3\ndecimal_pos 258\n"},
        {"a flag of 2", "/modbus_reg/2\nmodbus_name b\nmodbus_type 3\nlog_enable 2\n"},
        {"a scale of nan", "/modbus_reg/2\nmodbus_name b\nmodbus_type 3\nscale_enable 1\nscale_a nan\n"},
        {"a group of id 0", "/modbus_group/2\ngroup_name H\ngroup_id 0\n"},
        {"two groups of one id", "/modbus_group/2\ngroup_name H\ngroup_id 4\n"},
    };
    {
        // Shows first that the base text is accepted; without this, every refusal below could have
        // its cause in the base.
        tree_t file;
        ASSERT_EQ(cfg_parse_text(&file.tree, good), 0);
        CModbusUniversalMap map;
        ASSERT_TRUE(map.ImportMap(&file.tree));
    }
    for (const case_t &c : cases) {
        SCOPED_TRACE(c.what);
        tree_t file;
        // The null case does not use the base at all: its file announces one register but has only
        // an empty register section.
        const std::string text = c.more != nullptr ? std::string(good) + c.more : "/modbus_general\nmodbus_record_count 1\n/modbus_reg\n";
        ASSERT_EQ(cfg_parse_text(&file.tree, text.c_str()), 0);
        // Two maps built the same way: one takes the failed import, the other serves as the
        // picture of its state before.
        CModbusUniversalMap map = full_map(6);
        const CModbusUniversalMap before = full_map(6);
        EXPECT_FALSE(map.ImportMap(&file.tree));
        expect_same_map(before, map);
    }
}

namespace {

// A holding register as the editor would be filled for it.
modbus_reg_edit_form_t holding_form(const char *name, const char *reg)
{
    // The number fields of the form are texts, just as typed, and Accept does the parsing. Data
    // number 1 means protocol addresses, where any number from 0 to 65535 will do; with 0, the
    // standard numbering, the number must also suit the kind of register.
    modbus_reg_edit_form_t f;
    f.name = name;
    f.reg = reg;
    f.data_number = 1;
    f.read_code = kModbusReadHolding;
    f.type = 4;
    f.read_only = false;
    return f;
}

} // namespace

// Each case changes a valid form in one respect and expects the message of the first rule broken,
// or 0 when the form is accepted.
TEST(ModbusEditors, TheRegisterEditorsChecks)
{
    CModbusUniversalMap map;
    map.Groups() = {make_group("Pompy", 9)};
    // T1 has the number, kind and type that the form uses by default, so number 100 alone is
    // enough for a clash. With type 3 the same number is accepted, because the type is part of the
    // comparison.
    modbus_universal_reg_t taken = make_reg("T1");
    taken.reg = 100;
    taken.read_code = kModbusReadHolding;
    taken.type = 4;
    taken.read_only = 0;
    map.InsertRegister(taken);
    struct case_t {
        const char *what;
        std::function<void(modbus_reg_edit_form_t &)> change;
        unsigned message;
        // The index of the register being edited, which is left out of the search for a taken name
        // or number; -1 means that a new register is being added.
        long skip = -1;
    };
    // Some accepted cases show what Accept fills in or drops: an empty B counts as 0, and on a
    // read-only register a range is dropped before its empty ends could be refused. Bits run from
    // 1 to 32, so both 0 and 33 are refused.
    const case_t cases[] = {
        {"a plain holding register", [](auto &) {}, 0},
        {"no register", [](auto &f) { f.reg = " "; }, vqxw::IDS_MODBUS_REG_NUMBER},
        {"a register beyond 65535", [](auto &f) { f.reg = "65536"; }, vqxw::IDS_MODBUS_REG_NUMBER},
        {"no numbering", [](auto &f) { f.data_number = -1; }, vqxw::IDS_MODBUS_NO_NUMBERING},
        {"no kind", [](auto &f) { f.read_code = -1; }, vqxw::IDS_MODBUS_NO_KIND},
        {"standard holding 30001", [](auto &f) { f.data_number = 0; f.reg = "30001"; }, vqxw::IDS_MODBUS_HOLDING_RANGE},
        {"protocol address 30001", [](auto &f) { f.reg = "30001"; }, 0},
        {"standard input 40001",
         [](auto &f) { f.data_number = 0; f.reg = "40001"; f.read_code = kModbusReadInput; f.read_only = true; },
         vqxw::IDS_MODBUS_INPUT_RANGE},
        {"standard coil 0",
         [](auto &f) { f.data_number = 0; f.reg = "0"; f.read_code = kModbusReadCoil; f.type = 0; },
         vqxw::IDS_MODBUS_COIL_RANGE},
        {"no type", [](auto &f) { f.type = -1; }, vqxw::IDS_MODBUS_NO_TYPE},
        {"1 bit for an input register",
         [](auto &f) { f.read_code = kModbusReadInput; f.type = 0; }, vqxw::IDS_MODBUS_BIT_TYPE_FOR_REGISTER},
        {"16 bits for a coil", [](auto &f) { f.read_code = kModbusReadCoil; }, vqxw::IDS_MODBUS_COIL_NEEDS_BIT},
        {"a bit of a float", [](auto &f) { f.bit = true; f.bit_number = "2"; f.type = 7; }, vqxw::IDS_MODBUS_BIT_TYPE},
        {"bit 33", [](auto &f) { f.bit = true; f.bit_number = "33"; }, vqxw::IDS_MODBUS_BIT_NUMBER},
        {"bit 0", [](auto &f) { f.bit = true; f.bit_number = "0"; }, vqxw::IDS_MODBUS_BIT_NUMBER},
        {"a scaled bit", [](auto &f) { f.bit = true; f.bit_number = "2"; f.scale = true; f.scale_a = "1"; },
         vqxw::IDS_MODBUS_BIT_SCALED},
        {"a filtered bit", [](auto &f) { f.bit = true; f.bit_number = "2"; f.filter = true; },
         vqxw::IDS_MODBUS_BIT_FILTERED},
        {"scaling without A", [](auto &f) { f.scale = true; f.scale_b = "1"; }, vqxw::IDS_MODBUS_NO_SCALE},
        {"A = 10 with B empty", [](auto &f) { f.scale = true; f.scale_a = "10"; }, 0},
        {"a filter without its coefficient", [](auto &f) { f.filter = true; }, vqxw::IDS_MODBUS_NO_FILTER},
        {"a filter of 1", [](auto &f) { f.filter = true; f.filter_value = "1"; }, vqxw::IDS_MODBUS_FILTER_RANGE},
        {"a filter of 0,5", [](auto &f) { f.filter = true; f.filter_value = "0,5"; }, 0},
        {"11 decimals of a float", [](auto &f) { f.type = 7; f.decimals = "11"; }, vqxw::IDS_MODBUS_DECIMALS},
        {"a range without its end", [](auto &f) { f.range = true; f.range_from = "1"; }, vqxw::IDS_MODBUS_NO_RANGE},
        {"a range 5 to 5", [](auto &f) { f.range = true; f.range_from = "5"; f.range_to = "5,0"; },
         vqxw::IDS_MODBUS_BAD_RANGE},
        {"a range on a read-only register is dropped",
         [](auto &f) { f.read_only = true; f.range = true; }, 0},
        {"no unit", [](auto &f) { f.unit = -1; }, vqxw::IDS_MODBUS_NO_UNIT},
        {"no name", [](auto &f) { f.name = "  "; }, vqxw::IDS_MODBUS_NO_NAME},
        {"a name taken", [](auto &f) { f.name = "T1"; f.reg = "5"; }, vqxw::IDS_MODBUS_NAME_TAKEN},
        {"a register taken", [](auto &f) { f.reg = "100"; }, vqxw::IDS_MODBUS_REG_TAKEN},
        {"the edited register itself", [](auto &f) { f.name = "T1"; f.reg = "100"; }, 0, 0},
        {"the same number of another type", [](auto &f) { f.reg = "100"; f.type = 3; }, 0},
    };
    for (const case_t &c : cases) {
        SCOPED_TRACE(c.what);
        // A new form for each case, so no change carries over into the next one.
        modbus_reg_edit_form_t f = holding_form("nowy", "7");
        f.group = "Pompy";
        c.change(f);
        modbus_universal_reg_t out;
        // The form has no field for logging here, so Accept must leave this flag of the register
        // as it finds it.
        out.log_enable = 1;
        const modbus_refusal_t refusal = f.Accept(map, c.skip, out);
        EXPECT_EQ(refusal.message, c.message);
        // The argument names the register that already has the number, for use in the message.
        if (c.message == vqxw::IDS_MODBUS_REG_TAKEN) {
            EXPECT_EQ(refusal.argument, "T1");
        }
        // Whatever the editor accepts must also pass the general check of a register. The group is
        // chosen by name and stored by id, here Pompy as 9.
        if (c.message == 0) {
            EXPECT_TRUE(ModbusRegisterValid(out)) << out.name;
            EXPECT_EQ(out.group_id, 9);
            EXPECT_EQ(out.log_enable, 1);
        }
    }
    // The fields taken: a comma read as a point, trimmed texts, the unit's both columns.
    modbus_reg_edit_form_t f = holding_form(" Temp ", " 40001 ");
    // Standard numbering, in which 40001 is a valid holding register; it is stored as typed, with
    // no offset taken off.
    f.data_number = 0;
    f.scale = true;
    f.scale_a = "0,1";
    f.decimals = "2";
    // An index into the table of units, where -1 means none chosen. The entry at 2 has the code
    // "6", which goes into unit_type.
    f.unit = 2;
    f.range = true;
    f.range_from = "-1,5";
    f.range_to = "10";
    modbus_universal_reg_t out;
    ASSERT_TRUE(f.Accept(map, -1, out).ok());
    // B was left empty and comes out as 0.0.
    EXPECT_EQ(std::make_tuple(std::string(out.name), out.reg, out.scale_a, out.scale_b, out.decimals,
                              std::string(out.unit_type), out.range_from, out.data_number),
              std::make_tuple(std::string("Temp"), 40001, 0.1, 0.0, 2, std::string("6"), -1.5f, 0));
}

TEST(ModbusEditors, TheScalingCalculatorTheValueWriteAndTheNewGroupId)
{
    double a = 0, b = 0;
    // A is the ratio of the widths, (100 - 0) / (20 - 4) = 6.25, and B moves the start into place:
    // 0 - 6.25 * 4 = -25.
    ASSERT_TRUE(ModbusScaleFromRanges("4", "20", "0", "100", &a, &b).ok());
    EXPECT_DOUBLE_EQ(a, 6.25);
    EXPECT_DOUBLE_EQ(b, -25);
    EXPECT_EQ(ModbusScaleFromRanges("4", "", "0", "100", &a, &b).message, vqxw::IDS_MODBUS_ALL_RANGES);
    // "4" and "4,0" are the same number, so the input range has no width and the ratio would
    // divide by zero. The ends are compared as numbers, not as text.
    EXPECT_EQ(ModbusScaleFromRanges("4", "4,0", "0", "100", &a, &b).message, vqxw::IDS_MODBUS_RANGES_DIFFER);

    modbus_universal_reg_t reg = make_reg("w");
    // Both ends of the range belong to it: 10 is accepted below, 10.5 and -0.1 are not.
    reg.range_enable = 1;
    reg.range_from = 0;
    reg.range_to = 10;
    struct write_t {
        const char *text;
        unsigned message;
        const char *value;
    };
    // A comma and a point are read alike, and an accepted value is given back trimmed and with a
    // point, so "2,5" becomes "2.5".
    const write_t writes[] = {
        {" 10 ", 0, "10"}, {"10.5", vqxw::IDS_MODBUS_VALUE_RANGE, ""}, {"10,5", vqxw::IDS_MODBUS_VALUE_RANGE, ""},
        {"2,5", 0, "2.5"}, {"-0.1", vqxw::IDS_MODBUS_VALUE_RANGE, ""}, {"  ", vqxw::IDS_MODBUS_NO_VALUE, ""},
    };
    for (const write_t &w : writes) {
        SCOPED_TRACE(w.text);
        // Starts empty for each text, so a refused value must leave nothing in it.
        std::string value;
        EXPECT_EQ(ModbusCheckWriteValue(reg, w.text, &value).message, w.message);
        EXPECT_EQ(value, w.value);
    }

    // Groups 1 and 2 on the page; 1 deleted in the dialog stays taken, a new one is 3.
    const std::vector<modbus_universal_group_t> page = {make_group("a", 1), make_group("b", 2)};
    EXPECT_EQ(ModbusNewGroupId(page, {make_group("b", 2)}), 3u);
    EXPECT_EQ(ModbusNewGroupId({make_group("b", 2), make_group("c", 3)}, {make_group("b", 2), make_group("c", 3)}), 1u);
}

// Follows one run of the group dialog from start to end and then the start of a second. The steps
// build on each other, so a change to one of them shifts the ids and positions expected later.
TEST(ModbusEditors, TheGroupDialogsList)
{
    std::vector<modbus_universal_group_t> page = {make_group("a", 1), make_group("b", 2)};
    // The list works on the groups of the page but remembers which ids the page had when the run
    // began.
    CModbusGroupList list(page);
    // An id of the page's list stays taken after its group is deleted in this run.
    list.Delete("a");
    ASSERT_TRUE(list.Add("  c ").ok());
    EXPECT_EQ(list.Groups().back().id, 3);
    EXPECT_STREQ(list.Groups().back().name, "c");
    // An id added and deleted in this run is free again at once.
    ASSERT_TRUE(list.Add("d").ok());
    // Id 4 is the next free one, as 1 and 2 belong to the page and 3 to c. After d is deleted the
    // same id is given out again, since no group of the page ever had it.
    EXPECT_EQ(list.Groups().back().id, 4);
    list.Delete("d");
    ASSERT_TRUE(list.Add(std::string(70, 'x')).ok());
    EXPECT_EQ(list.Groups().back().id, 4);
    // A name that is too long is cut to 63 characters and not refused.
    EXPECT_EQ(std::string(list.Groups().back().name), std::string(63, 'x'));
    EXPECT_EQ(list.Add("b").message, vqxw::IDS_MODBUS_GROUP_TAKEN);
    // A blank name is no error but adds nothing: the list still has b, c and the long name.
    EXPECT_TRUE(list.Add(" ").ok());
    EXPECT_EQ(list.Groups().size(), 3u);
    // Renaming keeps the id; a name of another group is refused, its own is not.
    EXPECT_EQ(list.Rename(0, "c").message, vqxw::IDS_MODBUS_GROUP_TAKEN);
    // Position 0 is b, because a was deleted; the group itself does not count as a clash with its
    // own name.
    ASSERT_TRUE(list.Rename(0, "b").ok());
    ASSERT_TRUE(list.Rename(0, "e").ok());
    EXPECT_STREQ(list.Groups()[0].name, "e");
    EXPECT_EQ(list.Groups()[0].id, 2);
    // After OK the page takes the list; the next run gives id 1 again.
    page = list.Groups();
    CModbusGroupList next(page);
    ASSERT_TRUE(next.Add("f").ok());
    EXPECT_EQ(next.Groups().back().id, 1);
}
