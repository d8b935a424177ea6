// The requests of the report-sheet, note and alarm-test commands: a client's configuration text
// merged into the stored definitions (sheets and notes by id, note record definitions by name),
// and the sized name records of the alarm tests.
//
// Input: the first byte selects what is fed. Below 0xC0, the definitions: byte % 3 is the
// section, then the stored configuration's text up to a NUL, then the request's text. From
// 0xC0 on, an alarm test: bit 0 selects the name-and-flag record, (byte >> 1) % 6 the source
// kind, the rest is the request.
#include <cstdint>
#include <cstring>
#include <string>

#include "alarms/alarm_manager.h"
#include "base/status.h"
#include "common/cfg.h"
#include "common/pbuf.h"
#include "core/commands/cmd_sheets.h"
#include "fuzz.h"

namespace {

const char *const g_fuzz_sheets_names[] = {"sheet", "note", "note_record_def"};

// The items of the section whose key is key.
int fuzz_sheets_count(cfg_node_t *tree, int section, const std::string &key) {
    int n = 0;
    cfg_iter_t it;
    cfg_children_begin(tree, g_fuzz_sheets_names[section], &it);
    while (void *item = cfg_iter_next_item(&it)) {
        auto *node = static_cast<cfg_node_t *>(item);
        if (section == VQXS_DEF_NOTE_RECORD) {
            const char *v = cfg_get_value(tree, node, "name");
            n += v != nullptr && key == v;
        } else {
            uint32_t fresh = section == VQXS_DEF_SHEET ? VQXS_SHEET_ID_NEW : VQXS_NOTE_ID_NEW;
            n += std::to_string(cfg_get_uint(tree, node, "id", fresh)) == key;
        }
    }
    return n;
}

void fuzz_sheets_definitions(int section, fuzz::reader &in) {
    std::string stored_text = in.text();
    std::string request_text(reinterpret_cast<const char *>(in.data()), in.left());
    cfg_node_t stored, request;
    cfg_init(&stored);
    cfg_init(&request);
    cfg_parse_text(&stored, stored_text.c_str());
    if (cfg_parse_text(&request, request_text.c_str()) == 0) {
        std::string key;
        int rc = vqxs_definition_merge(&stored, section, &request, 1760000000u, &key);
        if (rc == 0) {
            // The stored item is the only one with its key, and a fresh id is never the "new"
            // value.
            FUZZ_CHECK(fuzz_sheets_count(&stored, section, key) == 1);
            FUZZ_CHECK(key != std::to_string(VQXS_SHEET_ID_NEW) || section != VQXS_DEF_SHEET);
            FUZZ_CHECK(key != "0" || section != VQXS_DEF_NOTE);
        }
        // Whatever happened, the tree still has a text form that reads back the same.
        char *a = nullptr;
        FUZZ_CHECK(cfg_to_text(&stored, &a) == 0);
        cfg_node_t again;
        cfg_init(&again);
        FUZZ_CHECK(cfg_parse_text(&again, a) == 0);
        char *b = nullptr;
        FUZZ_CHECK(cfg_to_text(&again, &b) == 0);
        FUZZ_CHECK(std::strcmp(a, b) == 0);
        free(a);
        free(b);
        cfg_destroy(&again);
    }
    cfg_destroy(&request);
    cfg_destroy(&stored);
}

void fuzz_sheets_alarm_test(uint8_t selector, fuzz::reader &in) {
    vqxs::alarm_manager manager;
    for (auto &list : manager.actions) {
        for (const char *name : {"A", "B", "A"}) {
            vqxs_alarm_action_t a{};
            std::strcpy(a.name, name);
            list.push_back(a);
        }
    }
    int kind = (selector >> 1) % VQXS_ALARM_SOURCE_COUNT;
    pbuf_t pb;
    pbuf_init(&pb);
    if (pbuf_assign(&pb, in.data(), static_cast<uint32_t>(in.left())) == 0) {
        pbuf_rewind(&pb);
        int rc = vqxs_alarm_test_request(&manager, kind, &pb, selector & 1, "fuzz");
        FUZZ_CHECK(rc == 0 || rc == VQXS_E_INTERNAL);
        FUZZ_CHECK(pbuf_cursor(&pb) <= in.left());
        for (int k = 0; k < VQXS_ALARM_SOURCE_COUNT; ++k) {
            for (const vqxs_alarm_action_t &a : manager.actions[k]) {
                FUZZ_CHECK(a.test_request == 0 || (rc == 0 && k == kind));
                FUZZ_CHECK(std::strcmp(a.test_user, a.test_request ? "fuzz" : "") == 0);
            }
        }
        // Without the flag record only the first "A" can be marked.
        FUZZ_CHECK((selector & 1) || manager.actions[kind][2].test_request == 0);
        FUZZ_CHECK(manager.db_check_stamp ==
                   (rc == 0 && kind == VQXS_ALARM_SOURCE_DATABASE ? VQXS_ALARM_DB_CHECK_NOW : 0));
    }
    pbuf_free(&pb);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::reader in(data, size);
    uint8_t selector = in.u8();
    if (selector < 0xC0) {
        fuzz_sheets_definitions(selector % 3, in);
    } else {
        fuzz_sheets_alarm_test(selector, in);
    }
    return 0;
}
