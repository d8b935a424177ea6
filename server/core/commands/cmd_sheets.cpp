#include "core/commands/cmd_sheets.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "alarms/alarm_manager.h"
#include "base/config.h"
#include "base/status.h"
#include "common/call_data.h"
#include "common/cfg.h"
#include "common/log.h"
#include "common/sys/error.h"
#include "common/sys/time.h"
#include "core/commands/cmd_files.h"
#include "core/server.h"
#include "core/site.h"
#include "core/users.h"

namespace {

struct cmd_sheets_section_t {
    const char *name; // the configuration section
    const char *key;  // the key an item is found by
    bool numeric;     // the key is an unsigned id
    uint32_t new_id;  // numeric: the id that asks for a fresh one (and a missing id's value)
    const char *what; // for log lines
};

constexpr cmd_sheets_section_t g_cmd_sheets_sections[] = {
    {"sheet", "id", true, VQXS_SHEET_ID_NEW, "report sheet"},
    {"note", "id", true, VQXS_NOTE_ID_NEW, "note"},
    {"note_record_def", "name", false, 0, "note record definition"},
};

const cmd_sheets_section_t &cmd_sheets_section(int section) {
    if (section < VQXS_DEF_SHEET || section > VQXS_DEF_NOTE_RECORD)
        throw vqxs::error(SYS_LOG_ERROR, VQXS_E_INTERNAL, 0, "definition: no section %d", section);
    return g_cmd_sheets_sections[section];
}

// A scratch tree for the scope.
struct cmd_sheets_tree {
    cmd_sheets_tree() { cfg_init(&t); }
    ~cmd_sheets_tree() { cfg_destroy(&t); }
    cmd_sheets_tree(const cmd_sheets_tree &) = delete;
    cmd_sheets_tree &operator=(const cmd_sheets_tree &) = delete;
    cfg_node_t t;
};

// The configuration text of a request: its bytes from the cursor up to the first NUL.
std::string cmd_sheets_request_text(const pbuf_t *request) {
    if (request == nullptr || request->data == nullptr || request->cursor >= request->length)
        return {};
    const char *p = reinterpret_cast<const char *>(request->data) + request->cursor;
    return std::string(p, strnlen(p, request->length - request->cursor));
}

int cmd_sheets_fail(int rc, const char *what, const char *doing) {
    if (rc == SYS_ERROR_NOT_ENOUGH_MEMORY) return vqxs_error_no_memory();
    return vqxs_error_set(SYS_LOG_ERROR, rc, "%s: %s", what, doing);
}

[[noreturn]] void cmd_sheets_throw(int rc, const char *what, const char *doing) {
    throw vqxs::error(cmd_sheets_fail(rc, what, doing));
}

void cmd_sheets_parse(cfg_node_t *tree, const std::string &text, const char *what) {
    int rc = cfg_parse_text(tree, text.c_str());
    if (rc != 0) cmd_sheets_throw(rc, what, "cannot parse the configuration text");
}

// The children of a section, in order (none when it is missing).
std::vector<cfg_node_t *> cmd_sheets_children(const cfg_node_t *tree, const cfg_node_t *section) {
    std::vector<cfg_node_t *> out;
    if (section == nullptr) return out;
    cfg_iter_t it;
    cfg_node_children_begin(tree, section, &it);
    while (void *item = cfg_iter_next_item(&it))
        out.push_back(static_cast<cfg_node_t *>(item));
    return out;
}

bool cmd_sheets_matches(const cfg_node_t *tree, const cfg_node_t *node,
                        const cmd_sheets_section_t &s, uint32_t id, const char *name) {
    if (s.numeric) return cfg_get_uint(tree, node, s.key, s.new_id) == id;
    const char *v = cfg_get_value(tree, node, s.key);
    return v != nullptr && name != nullptr && strcmp(v, name) == 0;
}

std::string cmd_sheets_path(const char *section, const char *child) {
    return std::string("/") + section + "/" + child;
}

vqxs::site *cmd_sheets_site(const vqxs_dispatch_ctx_t *ctx) {
    vqxs::site *site = ctx->server->site();
    if (site == nullptr)
        throw vqxs::error(SYS_LOG_INFO, VQXS_E_RETRY, 0, "the site is not running");
    return site;
}

vqxs::config *cmd_sheets_config(const vqxs_dispatch_ctx_t *ctx) {
    vqxs::config *cfg = ctx->server->cfg();
    if (cfg == nullptr) throw vqxs::error(SYS_LOG_INFO, VQXS_E_RETRY, 0, "no configuration");
    return cfg;
}

int cmd_sheets_short(const char *what) {
    return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_INTERNAL, "%s: invalid buffer size", what);
}

int cmd_sheets_alarm_test(const vqxs_dispatch_ctx_t *ctx, int kind, bool with_flag) {
    vqxs::alarm_manager *manager = cmd_sheets_site(ctx)->alarm_manager();
    if (manager == nullptr)
        throw vqxs::error(SYS_LOG_INFO, VQXS_E_RETRY, 0, "the alarm manager is not there");
    return vqxs_alarm_test_request(manager, kind, ctx->call->request, with_flag,
                                   ctx->session->user);
}

int cmd_sheets_store(const vqxs_dispatch_ctx_t *ctx, int section) {
    return vqxs_definition_store(cmd_sheets_config(ctx), section,
                                 cmd_sheets_request_text(ctx->call->request).c_str());
}

int cmd_sheets_delete_by_id(const vqxs_dispatch_ctx_t *ctx, int section) {
    uint32_t id = 0;
    if (ctx->call->request == nullptr || pbuf_get_u32(ctx->call->request, &id) != 0)
        return cmd_sheets_short(g_cmd_sheets_sections[section].what);
    return vqxs_definition_delete(cmd_sheets_config(ctx), section, id, nullptr);
}

} // namespace

int vqxs_alarm_test_request(vqxs::alarm_manager *manager, int kind, pbuf_t *request, bool with_flag,
                            const char *user) {
    call_data_string_bool_t rec{};
    int rc = 0;
    if (with_flag) {
        rc = call_data_decode(request, call_data_string_bool, &rec);
    } else {
        call_data_string_t name{};
        rc = call_data_decode(request, call_data_string_b, &name);
        memcpy(rec.string, name.string, sizeof rec.string);
    }
    if (rc != 0) return cmd_sheets_short("alarm test");
    rec.string[sizeof rec.string - 1] = '\0';

    rc = vqxs_alarm_manager_lock(manager);
    if (rc != 0) return rc;
    uint32_t marked = 0;
    rc = vqxs_alarm_manager_request_test(manager, kind, rec.string, user, rec.flag, &marked);
    if (rc == 0 && kind == VQXS_ALARM_SOURCE_DATABASE)
        manager->db_check_stamp = VQXS_ALARM_DB_CHECK_NOW;
    int unlocked = vqxs_alarm_manager_unlock(manager);
    if (rc != 0) return rc;
    if (unlocked != 0) return unlocked;
    vqxs_log(SYS_LOG_INFO, "alarm test of <%s> (source kind %d) asked by <%s>: %u action(s)",
             rec.string, kind, user != nullptr ? user : "", marked);
    return 0;
}

int vqxs_definition_merge(cfg_node_t *tree, int section, const cfg_node_t *request, uint32_t now,
                          std::string *key) {
    if (section < VQXS_DEF_SHEET || section > VQXS_DEF_NOTE_RECORD)
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_INTERNAL, "definition: no section %d", section);
    const cmd_sheets_section_t &s = g_cmd_sheets_sections[section];
    std::vector<cfg_node_t *> items =
        cmd_sheets_children(request, cfg_find_node(request, nullptr, s.name));
    if (items.empty()) {
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_INTERNAL, "%s: no \"%s\" item in the request",
                              s.what, s.name);
    }
    cfg_node_t *item = items.back();
    const char *item_name = cfg_node_name(request, item);
    uint32_t id = s.numeric ? cfg_get_uint(request, item, s.key, s.new_id) : 0;
    const char *name = s.numeric ? nullptr : cfg_get_value(request, item, s.key);
    if (!s.numeric && (name == nullptr || name[0] == '\0')) {
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_INTERNAL, "%s: the item has no \"%s\"", s.what,
                              s.key);
    }
    const std::string source = cmd_sheets_path(s.name, item_name);
    {
        // What the configuration would refuse (values over its limit, too long a path) ends
        // here, before anything stored changes.
        cmd_sheets_tree check;
        int rc = cfg_copy_subtree(request, &check.t, source.c_str(), source.c_str());
        if (rc != 0) return cmd_sheets_fail(rc, s.what, "the item cannot be stored");
    }

    const bool fresh = s.numeric && id == s.new_id;
    cfg_node_t *stored = cfg_add_node(tree, nullptr, s.name);
    if (stored == nullptr) return vqxs_error_no_memory();
    std::vector<cfg_node_t *> children = cmd_sheets_children(tree, stored);
    if (fresh) {
        // Downwards from now to the first id no item has; the caller holds the configuration
        // mutex, so two stores in the same second get different ids.
        id = now;
        for (;;) {
            bool taken = id == s.new_id;
            for (const cfg_node_t *c : children) {
                if (taken) break;
                taken = cmd_sheets_matches(tree, c, s, id, nullptr);
            }
            if (!taken) break;
            --id;
        }
    } else {
        // The item replaces every stored one with its key. (A new item replaces nothing: an
        // item stored without an id must not be lost to it.)
        for (cfg_node_t *c : children) {
            if (cmd_sheets_matches(tree, c, s, id, name)) cfg_node_delete(tree, c);
        }
    }
    // The item keeps its section name unless another item has it.
    std::string child = item_name;
    if (cfg_find_node(tree, stored, item_name) != nullptr) {
        cfg_node_t *unique = cfg_add_node_unique(tree, stored);
        if (unique == nullptr) return vqxs_error_no_memory();
        child = cfg_node_name(tree, unique);
    }
    const std::string destination = cmd_sheets_path(s.name, child.c_str());
    int rc = cfg_copy_subtree(request, tree, source.c_str(), destination.c_str());
    cfg_node_t *copy = cfg_find_node(tree, stored, child.c_str());
    if (rc == 0 && fresh) rc = cfg_set_uint(tree, copy, s.key, id);
    if (rc != 0) {
        if (copy != nullptr) cfg_node_delete(tree, copy);
        return cmd_sheets_fail(rc, s.what, "the item cannot be stored");
    }
    if (key != nullptr) *key = s.numeric ? std::to_string(id) : std::string(name);
    return 0;
}

int vqxs_definition_store(vqxs::config *cfg, int section, const char *text, std::string *key) {
    const cmd_sheets_section_t &s = cmd_sheets_section(section);
    int rc = vqxs_config_backup(cfg);
    if (rc != 0) return rc;
    cmd_sheets_tree request;
    cmd_sheets_parse(&request.t, text != nullptr ? text : "", s.what);
    std::string stored_key;
    vqxs::config_hold hold(cfg);
    rc = vqxs_definition_merge(hold.tree(), section, &request.t, sys_time_now(), &stored_key);
    hold.release();
    if (rc != 0) return rc;
    vqxs_log(SYS_LOG_INFO, "%s %s stored", s.what, stored_key.c_str());
    if (key != nullptr) *key = stored_key;
    return 0;
}

int vqxs_definition_delete(vqxs::config *cfg, int section, uint32_t id, const char *name) {
    const cmd_sheets_section_t &s = cmd_sheets_section(section);
    int rc = vqxs_config_backup(cfg);
    if (rc != 0) return rc;
    vqxs::config_hold hold(cfg);
    cfg_node_t *tree = hold.tree();
    bool found = false;
    for (cfg_node_t *c : cmd_sheets_children(tree, cfg_find_node(tree, nullptr, s.name))) {
        if (!cmd_sheets_matches(tree, c, s, id, name)) continue;
        cfg_node_delete(tree, c);
        found = true;
        break;
    }
    hold.release();
    if (found) {
        std::string key = s.numeric ? std::to_string(id) : std::string(name);
        vqxs_log(SYS_LOG_INFO, "%s %s deleted", s.what, key.c_str());
    }
    return 0;
}

int vqxs_sheet_definition(vqxs::config *cfg, vqxs_users_t *users, const char *login,
                          uint32_t number, std::string *text) {
    cmd_sheets_tree out;
    if (number == VQXS_SHEET_ID_NEW) {
        cfg_node_t *section = cfg_add_node(&out.t, nullptr, "sheet");
        cfg_node_t *sheet = section != nullptr ? cfg_add_node_unique(&out.t, section) : nullptr;
        if (sheet == nullptr || cfg_set_uint(&out.t, sheet, "id", VQXS_SHEET_ID_NEW) != 0 ||
            cfg_set_string(&out.t, sheet, "name", VQXS_SHEET_DEFAULT_NAME) != 0)
            throw vqxs::error(vqxs_error_no_memory());
    } else if (number >= VQXS_SHEET_STORED_FIRST) {
        const cmd_sheets_section_t &s = g_cmd_sheets_sections[VQXS_DEF_SHEET];
        vqxs::config_hold hold(cfg);
        cfg_node_t *tree = hold.tree();
        for (cfg_node_t *c : cmd_sheets_children(tree, cfg_find_node(tree, nullptr, s.name))) {
            if (!cmd_sheets_matches(tree, c, s, number, nullptr)) continue;
            const std::string path = cmd_sheets_path(s.name, cfg_node_name(tree, c));
            int rc = cfg_copy_subtree(tree, &out.t, path.c_str(), path.c_str());
            if (rc != 0) cmd_sheets_throw(rc, s.what, "cannot copy the sheet");
            break;
        }
        hold.release();
    } else if (users == nullptr ||
               vqxs_users_device_allowed(users, login != nullptr ? login : "",
                                         static_cast<int32_t>(number), 0, VQXS_DEV_RIGHT_SHOWN)) {
        return vqxs_error_set(SYS_LOG_WARNING, VQXS_E_NOT_SUPPORTED,
                              "report sheet of device %u: report sheets are not in this build",
                              number);
    }
    // A device the user may not see gives the empty tree.
    char *t = nullptr;
    if (cfg_to_text(&out.t, &t) != 0) throw vqxs::error(vqxs_error_no_memory());
    try {
        text->assign(t);
    } catch (...) {
        free(t);
        throw;
    }
    free(t);
    return 0;
}

// ---- dispatcher rows ----

int vqxs_cmd_device_alarm_test(const vqxs_dispatch_ctx_t *ctx) {
    return cmd_sheets_alarm_test(ctx, VQXS_ALARM_SOURCE_DEVICE, false);
}

int vqxs_cmd_var_alarm_test(const vqxs_dispatch_ctx_t *ctx) {
    return cmd_sheets_alarm_test(ctx, VQXS_ALARM_SOURCE_VARIABLE, false);
}

int vqxs_cmd_db_alarm_test(const vqxs_dispatch_ctx_t *ctx) {
    return cmd_sheets_alarm_test(ctx, VQXS_ALARM_SOURCE_DATABASE, false);
}

int vqxs_cmd_general_alarm_test(const vqxs_dispatch_ctx_t *ctx) {
    return cmd_sheets_alarm_test(ctx, VQXS_ALARM_SOURCE_GENERAL, true);
}

int vqxs_cmd_report_alarm_test(const vqxs_dispatch_ctx_t *ctx) {
    return cmd_sheets_alarm_test(ctx, VQXS_ALARM_SOURCE_REPORT, false);
}

int vqxs_cmd_log_alarm_test(const vqxs_dispatch_ctx_t *ctx) {
    return cmd_sheets_alarm_test(ctx, VQXS_ALARM_SOURCE_LOG, false);
}

int vqxs_cmd_sheet_pdf(const vqxs_dispatch_ctx_t *ctx) {
    const char *what = g_cmd_sheets_sections[VQXS_DEF_SHEET].what;
    cmd_sheets_tree sheet;
    cmd_sheets_parse(&sheet.t, cmd_sheets_request_text(ctx->call->request), what);
    std::vector<cfg_node_t *> items =
        cmd_sheets_children(&sheet.t, cfg_find_node(&sheet.t, nullptr, "sheet"));
    if (items.empty())
        throw vqxs::error(SYS_LOG_ERROR, VQXS_E_INTERNAL, 0, "%s: no sheet in the request", what);
    uint32_t id = cfg_get_uint(&sheet.t, items.front(), "id", VQXS_SHEET_ID_NEW);
    return vqxs_error_set(SYS_LOG_WARNING, VQXS_E_NOT_SUPPORTED,
                          "report sheet %u: report sheets are not in this build", id);
}

int vqxs_cmd_sheet_store(const vqxs_dispatch_ctx_t *ctx) {
    return cmd_sheets_store(ctx, VQXS_DEF_SHEET);
}

int vqxs_cmd_sheet_delete(const vqxs_dispatch_ctx_t *ctx) {
    return cmd_sheets_delete_by_id(ctx, VQXS_DEF_SHEET);
}

int vqxs_cmd_sheet_get(const vqxs_dispatch_ctx_t *ctx) {
    uint32_t number = 0;
    if (ctx->call->request == nullptr || pbuf_get_u32(ctx->call->request, &number) != 0)
        return cmd_sheets_short("report sheet");
    vqxs::site *site = ctx->server->site();
    std::string text;
    int rc =
        vqxs_sheet_definition(cmd_sheets_config(ctx), site != nullptr ? site->users() : nullptr,
                              ctx->session->user, number, &text);
    if (rc != 0) return rc;
    if (pbuf_put_string(ctx->call->reply, text.c_str()) != 0)
        throw vqxs::error(vqxs_error_no_memory());
    return 0;
}

int vqxs_cmd_sheet_info_pack(const vqxs_dispatch_ctx_t *ctx) {
    pbuf_t *request = ctx->call->request;
    uint32_t pack = 0;
    const char *table = nullptr;
    uint32_t length = 0;
    if (request == nullptr || pbuf_get_u32(request, &pack) != 0 ||
        pbuf_get_string_ref(request, &table, &length) != 0)
        return cmd_sheets_short("info pack sheet");
    std::string name(table, strnlen(table, VQXS_SHEET_TABLE_NAME_MAX));
    return vqxs_error_set(SYS_LOG_WARNING, VQXS_E_NOT_SUPPORTED,
                          "sheet of info pack %u <%s>: report sheets are not in this build", pack,
                          name.c_str());
}

int vqxs_cmd_note_store(const vqxs_dispatch_ctx_t *ctx) {
    return cmd_sheets_store(ctx, VQXS_DEF_NOTE);
}

int vqxs_cmd_note_delete(const vqxs_dispatch_ctx_t *ctx) {
    return cmd_sheets_delete_by_id(ctx, VQXS_DEF_NOTE);
}

int vqxs_cmd_note_def_store(const vqxs_dispatch_ctx_t *ctx) {
    return cmd_sheets_store(ctx, VQXS_DEF_NOTE_RECORD);
}

int vqxs_cmd_note_def_delete(const vqxs_dispatch_ctx_t *ctx) {
    const char *name = nullptr;
    uint32_t length = 0;
    if (ctx->call->request == nullptr ||
        pbuf_get_string_ref(ctx->call->request, &name, &length) != 0)
        return cmd_sheets_short("note record definition");
    std::string cut(name, strnlen(name, VQXS_NOTE_RECORD_NAME_MAX));
    return vqxs_definition_delete(cmd_sheets_config(ctx), VQXS_DEF_NOTE_RECORD, 0, cut.c_str());
}
