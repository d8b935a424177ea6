// The Modbus/TCP slave's register map over whatever configuration text a server sends: every
// key of "mbs" is read as a binding or refused, the registers the bindings occupy are marked,
// and the free-register search runs for each type from a start taken from the input. None may
// crash; a parsed key written back in the standard form reads back the same, a register found
// is free (with its next one for a two-register type), and a search that finds nothing has no
// room left for that type.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/cfg.h"
#include "fuzz.h"
#include "srvcfg/mbs_map.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2) return 0;
    const unsigned start = (static_cast<unsigned>(data[0]) << 8 | data[1]);
    std::string text(reinterpret_cast<const char *>(data + 2), size - 2);
    text.resize(std::strlen(text.c_str()));
    cfg_node_t tree;
    cfg_init(&tree);
    cfg_parse_text(&tree, text.c_str());
    cfg_iter_t it;
    if (cfg_values_begin(&tree, "mbs", &it)) {
        while (const char *key = cfg_iter_next_key(&it)) {
            unsigned reg = 0, type = 0;
            if (!SrvCfgMbsParseKey(key, &reg, &type)) continue;
            unsigned reg2 = 1, type2 = 1;
            FUZZ_CHECK(SrvCfgMbsParseKey(SrvCfgMbsKey(reg, type).c_str(), &reg2, &type2));
            FUZZ_CHECK(reg2 == reg && type2 == type);
        }
    }
    const std::vector<bool> used = SrvCfgMbsUsedRegisters(&tree);
    FUZZ_CHECK(used.size() == kMbsLastRegister + 1);
    for (unsigned type = 0; type <= kMbsTypeS32; ++type) {
        unsigned reg = 0;
        const unsigned width = SrvCfgMbsWidth(type);
        if (SrvCfgMbsFindRegister(used, start, type, &reg)) {
            FUZZ_CHECK(reg + width - 1 <= kMbsLastRegister);
            for (unsigned i = 0; i < width; ++i) FUZZ_CHECK(!used[reg + i]);
        } else {
            for (unsigned r = 0; r + width - 1 <= kMbsLastRegister; ++r) {
                bool free = true;
                for (unsigned i = 0; i < width; ++i) free = free && !used[r + i];
                FUZZ_CHECK(!free);
            }
        }
    }
    (void)SrvCfgMbsTypeOfInfo(text);
    cfg_destroy(&tree);
    return 0;
}
