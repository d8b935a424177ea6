// The desktop client's MODBUS universal entry loader fed with a configuration text: every
// "device" section's groups, entries and logging period loaded as the device object loads its
// own. The counts stay within their bounds, every text field is terminated, no entry sorts
// before the one in front of it, each entry is what looking up its keys one by one gives, and
// an entry of a single bit carries no scaling or filter.
#include <cstdint>
#include <cstring>
#include <string>

#include "common/cfg.h"
#include "common/list.h"
#include "device/modbus_universal_device.h"
#include "fuzz.h"

namespace {

void check_terminated(const char *text, size_t size) { FUZZ_CHECK(memchr(text, 0, size) != nullptr); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 65536) return 0;
    const std::string text(reinterpret_cast<const char *>(data), size);
    cfg_node_t tree;
    cfg_init(&tree);
    if (cfg_parse_text(&tree, text.c_str()) != 0) {
        cfg_destroy(&tree);
        return 0;
    }
    list_t groups, entries;
    list_init(&groups, true);
    list_init(&entries, true);
    cfg_iter_t it;
    cfg_children_begin(&tree, "device", &it);
    while (void *item = cfg_iter_next_item(&it)) {
        const auto *node = static_cast<const cfg_node_t *>(item);
        DeviceConfigLoadGroups(&tree, node, &groups);
        MbuLoadEntries(&tree, node, &groups, &entries);
        (void)DeviceConfigLoggingPeriod(&tree, node);
        FUZZ_CHECK(list_count(&groups) <= uint32_t(DEVICE_CONFIG_MAX_COUNT));
        FUZZ_CHECK(list_count(&entries) <= uint32_t(MBU_MAX_ENTRIES));
        list_node_t *g = list_first(&groups);
        while (g != nullptr) {
            const auto *group = static_cast<const mbu_group_t *>(list_next(&groups, &g));
            check_terminated(group->name, sizeof group->name);
        }
        const mbu_entry_t *previous = nullptr;
        list_node_t *e = list_first(&entries);
        while (e != nullptr) {
            const auto *entry = static_cast<const mbu_entry_t *>(list_next(&entries, &e));
            check_terminated(entry->name, sizeof entry->name);
            check_terminated(entry->description, sizeof entry->description);
            check_terminated(entry->unit, sizeof entry->unit);
            check_terminated(entry->unit_type, sizeof entry->unit_type);
            FUZZ_CHECK(entry->index < list_count(&entries));
            // The loader's walk over the values agrees with looking every key up.
            mbu_entry_t looked_up;
            MbuReadEntry(&tree, node, entry->index, &looked_up);
            FUZZ_CHECK(std::memcmp(&looked_up, entry, sizeof looked_up) == 0);
            if (entry->bit_number != 0)
                FUZZ_CHECK(entry->scale_enable == 0 && entry->scale_a == 0.0 &&
                           entry->scale_b == 0.0 && entry->filter_enable == 0 &&
                           entry->filter_value == 0.0);
            if (previous != nullptr) FUZZ_CHECK(!MbuEntrySortsBefore(*entry, *previous, &groups));
            previous = entry;
        }
    }
    list_clear(&entries);
    list_clear(&groups);
    cfg_destroy(&tree);
    return 0;
}
