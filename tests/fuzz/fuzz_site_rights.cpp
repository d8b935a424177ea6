// The rights table and the alarm-action index the desktop client builds from a server's
// configuration text (the text comes from the server).
//
// Input: a configuration text. The table is built for the logins the text names and for one
// it does not; every allowed input of a device makes the device visible; every report sheet of
// the text is checked (allowed without a table, refused when its device is hidden); every
// indexed action is a valid action of one of the six kinds whose condition saves and loads
// back.
#include <cstdint>
#include <cstdlib>
#include <variant>
#include <string>
#include <vector>

#include "alarmcond/alarm_action_index.h"
#include "common/cfg.h"
#include "fuzz.h"
#include "site/site.h"
#include "alarmcond/site_rights.h"

namespace {

template <class Condition> bool fuzz_round_trip(const Condition &c)
{
    cfg_node_t tree;
    cfg_init(&tree);
    cfg_add_section(&tree, "a");
    cfg_node_t *node = cfg_find_node(&tree, nullptr, "a");
    bool ok = true;
    if (node != nullptr && c.Save(&tree, node)) {
        Condition back;
        ok = back.Load(&tree, node);
    }
    cfg_destroy(&tree);
    return ok;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 16384) return 0;
    const std::string text(reinterpret_cast<const char *>(data), size);
    cfg_node_t tree;
    cfg_init(&tree);
    if (cfg_parse_text(&tree, text.c_str()) != 0) {
        cfg_destroy(&tree);
        return 0;
    }
    std::vector<std::string> logins{"", "nobody-at-all"};
    cfg_iter_t it;
    cfg_children_begin(&tree, "user", &it);
    while (void *item = cfg_iter_next_item(&it)) {
        const char *login = cfg_get_value(&tree, static_cast<const cfg_node_t *>(item), "login");
        if (login != nullptr) logins.push_back(login);
    }
    for (const std::string &login : logins) {
        CSiteRights rights;
        FUZZ_CHECK(rights.Build(&tree, login));
        if (login.empty() || login == "nobody-at-all") FUZZ_CHECK(!rights.HasTable());
        cfg_children_begin(&tree, "dev_rights", &it);
        while (void *item = cfg_iter_next_item(&it)) {
            const auto *e = static_cast<const cfg_node_t *>(item);
            const int device = cfg_get_int(&tree, e, "device", 0);
            const auto input = static_cast<uint32_t>(cfg_get_int(&tree, e, "input", 0));
            const auto kind = static_cast<uint8_t>(cfg_get_int(&tree, e, "type", 0));
            if (device > 0 && rights.CheckDeviceRights(static_cast<uint32_t>(device), input, kind))
                FUZZ_CHECK(rights.CheckDeviceRights(static_cast<uint32_t>(device), 0,
                                                    RIGHTS_KIND_VISIBLE));
        }
        FUZZ_CHECK(rights.CheckDeviceRights(0, 1, RIGHTS_KIND_INPUT));

        // Report sheets, against a site without devices whose catalogue holds every table.
        static CSite site;
        rights.table_exists = [](CSite &, int, const char *) { return true; };
        cfg_children_begin(&tree, "sheet", &it);
        while (void *item = cfg_iter_next_item(&it)) {
            const unsigned id =
                cfg_get_uint(&tree, static_cast<const cfg_node_t *>(item), "id", 0x10000);
            const bool allowed = rights.CheckSheetRights(site, &tree, id);
            if (!rights.HasTable()) FUZZ_CHECK(allowed);
            if (id <= 0xFFFF && !rights.CheckDeviceRights(id, 0, RIGHTS_KIND_VISIBLE))
                FUZZ_CHECK(!allowed);
        }
    }

    CAlarmActionIndex index;
    index.Build(&tree);
    size_t found = 0;
    cfg_children_begin(&tree, "alarm/action", &it);
    while (const char *name = cfg_iter_next(&it)) {
        const alarm_action_entry_t *e = index.Find(static_cast<uint32_t>(std::strtoul(name, nullptr, 10)));
        if (e == nullptr) continue;
        ++found;
        FUZZ_CHECK(e->kind <= ALARM_KIND_PERIODICAL_REPORT);
        std::visit([](const auto &c) { FUZZ_CHECK(fuzz_round_trip(c)); }, e->condition);
    }
    FUZZ_CHECK(found <= index.Size());
    cfg_destroy(&tree);
    return 0;
}
