// The alarm configuration read from a "vqxs.cfg" text (the client writes it): the actions,
// outputs, groups and options, the check with its marks, the output devices and the
// conversions of the revision steps.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "alarms/alarm_config.h"
#include "common/cfg.h"
#include "fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string text(reinterpret_cast<const char *>(data), size);
    cfg_node_t tree;
    cfg_init(&tree);
    cfg_parse_text(&tree, text.c_str()); // what was read before a refused token stays

    vqxs_alarm_config_t c;
    FUZZ_CHECK(vqxs_alarm_config_read(&tree, &c) == 0);
    for (const auto &list : c.actions) {
        for (const vqxs_alarm_action_t &a : list) {
            FUZZ_CHECK(a.name[0] != '\0');
            FUZZ_CHECK(strnlen(a.alarm_var, sizeof a.alarm_var) < sizeof a.alarm_var);
            FUZZ_CHECK(a.kind < VQXS_ALARM_SOURCE_COUNT);
        }
    }
    uint8_t flag = 0;
    vqxs_alarm_out_config_resolve_devices(&tree);
    vqxs_alarm_action_config_check(&tree, nullptr, &flag);
    FUZZ_CHECK((flag != 0) == (c.invalid != 0));
    for (int rev : {0, 2, 3, 4, 5})
        vqxs_alarm_config_convert(&tree, rev);
    cfg_destroy(&tree);
    return 0;
}
