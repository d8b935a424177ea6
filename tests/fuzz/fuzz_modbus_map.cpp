// The MODBUS universal register map over whatever text a register map file or a device key set
// holds. The file is imported (current or older format by its revision key): a refusal leaves
// the map as it was, an accepted map keeps the editors' rules with unique names and stays in
// map order, and its export reads back as the same map (reals to the file's decimals). The key
// set is loaded, stored into a fresh key set and loaded again with the same registers.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "common/cfg.h"
#include "common/convert.h"
#include "controls/config_tree.h"
#include "devcfg/modbus_map.h"
#include "fuzz.h"

void ConfigShowWarningBox(unsigned, const char *) {}
void ConfigShowErrorBox(unsigned, unsigned, const char *) {}

namespace {

bool fuzz_modbus_map_close(double a, double b, double decimals) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    if (std::isinf(a) || std::isinf(b)) return a == b;
    return std::fabs(a - b) <= std::pow(10.0, -decimals) + std::fabs(a) * 1e-12;
}

bool fuzz_modbus_map_same(const modbus_universal_reg_t &a, const modbus_universal_reg_t &b) {
    return a.data_number == b.data_number && a.reg == b.reg && a.type == b.type &&
           std::strcmp(a.name, b.name) == 0 && std::strcmp(a.description, b.description) == 0 &&
           std::strcmp(a.unit, b.unit) == 0 && std::strcmp(a.unit_type, b.unit_type) == 0 &&
           a.decimals == b.decimals && a.scale_enable == b.scale_enable && a.read_only == b.read_only &&
           a.range_enable == b.range_enable && a.log_enable == b.log_enable && a.group_id == b.group_id &&
           a.bit_number == b.bit_number && a.read_code == b.read_code &&
           a.separate_reading == b.separate_reading && a.filter_enable == b.filter_enable &&
           (a.scale_enable == 0 ||
            (fuzz_modbus_map_close(a.scale_a, b.scale_a, 9) && fuzz_modbus_map_close(a.scale_b, b.scale_b, 9))) &&
           (a.filter_enable == 0 || fuzz_modbus_map_close(a.filter_value, b.filter_value, 9)) &&
           (a.range_enable == 0 || (fuzz_modbus_map_close(a.range_from, b.range_from, 3) &&
                                    fuzz_modbus_map_close(a.range_to, b.range_to, 3)));
}

std::string fuzz_modbus_map_text(const CModbusUniversalMap &map) {
    cfg_node_t file;
    cfg_init(&file);
    map.ExportMap(&file);
    char *text = nullptr;
    FUZZ_CHECK(cfg_to_text(&file, &text) == 0);
    std::string out(text);
    std::free(text);
    cfg_destroy(&file);
    return out;
}

// Whether b may follow a in map order.
bool fuzz_modbus_map_ordered(const CModbusUniversalMap &map, const modbus_universal_reg_t &a,
                             const modbus_universal_reg_t &b) {
    const modbus_universal_group_t *ga = map.FindGroup(a.group_id);
    const modbus_universal_group_t *gb = map.FindGroup(b.group_id);
    if ((ga != nullptr) != (gb != nullptr)) return ga != nullptr;
    if (ga != nullptr) {
        const int c = std::strcmp(ga->name, gb->name);
        if (c != 0) return c < 0;
    }
    return string_compare_natural(b.name, a.name, nullptr) >= 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string text(reinterpret_cast<const char *>(data), size);
    text.resize(std::strlen(text.c_str()));
    cfg_node_t file;
    cfg_init(&file);
    cfg_parse_text(&file, text.c_str());

    CModbusUniversalMap map;
    modbus_universal_reg_t first;
    std::strcpy(first.name, "before");
    map.InsertRegister(first);
    const std::string before = fuzz_modbus_map_text(map);
    if (!map.ImportMap(&file)) {
        FUZZ_CHECK(fuzz_modbus_map_text(map) == before);
    } else {
        std::set<std::string> names;
        const auto &regs = map.Registers();
        for (size_t i = 0; i < regs.size(); ++i) {
            FUZZ_CHECK(ModbusRegisterValid(regs[i]));
            FUZZ_CHECK(names.insert(regs[i].name).second);
            if (i > 0) FUZZ_CHECK(fuzz_modbus_map_ordered(map, regs[i - 1], regs[i]));
        }
        cfg_node_t exported;
        cfg_init(&exported);
        FUZZ_CHECK(cfg_parse_text(&exported, fuzz_modbus_map_text(map).c_str()) == 0);
        CModbusUniversalMap again;
        // Reals cut to the file's decimals may break a rule (a range of 0.0001-0.0002 becomes
        // 0.000-0.000); an accepted export is the same map.
        if (again.ImportMap(&exported)) {
            FUZZ_CHECK(again.Registers().size() == regs.size());
            FUZZ_CHECK(again.Groups().size() == map.Groups().size());
            for (size_t i = 0; i < regs.size(); ++i) FUZZ_CHECK(fuzz_modbus_map_same(regs[i], again.Registers()[i]));
            FUZZ_CHECK(again.float_order == map.float_order && again.int32_order == map.int32_order);
        }
        cfg_destroy(&exported);
    }

    // The same text as a device key set (registers bounded to keep each run short).
    CConfigTree keys;
    cfg_parse_text(keys.Tree(), text.c_str());
    if (keys.GetInt("", "modbus_record_count", 0) <= 300) {
        CModbusUniversalMap loaded;
        loaded.LoadMap(keys);
        CConfigTree stored;
        if (loaded.StoreMap(stored)) {
            CModbusUniversalMap reloaded;
            reloaded.LoadMap(stored);
            FUZZ_CHECK(reloaded.Registers().size() == loaded.Registers().size());
            for (size_t i = 0; i < loaded.Registers().size(); ++i)
                FUZZ_CHECK(std::strcmp(reloaded.Registers()[i].name, loaded.Registers()[i].name) == 0);
        }
    }
    cfg_destroy(&file);
    return 0;
}
