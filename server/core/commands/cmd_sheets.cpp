/*
 * Keeps the report sheets, notes and note record definitions of the configuration, builds sheets
 * as text or PDF for a caller, and passes on requests to test alarms. A change runs in a fixed
 * order: check the section, back up the configuration files, parse the request into a scratch
 * tree, and only then change the stored tree under the configuration hold. Reading goes through a
 * reader object that gathers site, configuration and login, and answers the sheet code's questions
 * about visible variables and their labels. Two small tables map command numbers to alarm kinds
 * and sections, so one handler can serve several commands.
 */
#include "core/commands/cmd_sheets.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "alarms/alarm_manager.h"
#include "alarms/sheet.h"
#include "base/config.h"
#include "base/status.h"
#include "common/call_data.h"
#include "common/cfg.h"
#include "common/log.h"
#include "common/sys/error.h"
#include "common/sys/file.h"
#include "common/sys/time.h"
#include "core/commands/cmd_files.h"
#include "core/server.h"
#include "core/site.h"
#include "core/users.h"
#include "core/vars.h"
#include "devices/db_cache.h"
#include "records/command_records.h"

namespace {

// What differs between the kinds of definition. Storing, finding and deleting share one code path
// and read the differences from here.
struct cmd_sheets_section_t {
    const char *name; // the configuration section
    const char *key;  // the key an item is found by
    bool numeric;     // the key is an unsigned id
    uint32_t new_id;  // numeric: the id that asks for a fresh one (and a missing id's value)
    const char *what; // for log lines
};

// Indexed directly by section number, so the rows must stand in the order of the VQXS_DEF_
// constants.
constexpr cmd_sheets_section_t g_cmd_sheets_sections[] = {
    {"sheet", "id", true, VQXS_SHEET_ID_NEW, "report sheet"},
    {"note", "id", true, VQXS_NOTE_ID_NEW, "note"},
    {"note_record_def", "name", false, 0, "note record definition"},
};

// 0 and *out, or 0x30000002 for a number that is no section.
int cmd_sheets_section(int section, const cmd_sheets_section_t **out) {
    // The number becomes an array index below, so both ends of the range are checked first.
    if (section < VQXS_DEF_SHEET || section > VQXS_DEF_NOTE_RECORD)
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_INTERNAL, "definition: no section %d", section);
    *out = &g_cmd_sheets_sections[section];
    return 0;
}

// A scratch tree for the scope.
struct cmd_sheets_tree {
    cmd_sheets_tree() { cfg_init(&t); }
    ~cmd_sheets_tree() { cfg_destroy(&t); }
    // Copying is forbidden because two objects would destroy the same nodes.
    cmd_sheets_tree(const cmd_sheets_tree &) = delete;
    cmd_sheets_tree &operator=(const cmd_sheets_tree &) = delete;
    cfg_node_t t;
};

// The configuration text of a request (vqx_definition_text): its bytes from the cursor up to
// the first NUL.
std::string cmd_sheets_request_text(pbuf_t *request) {
    vqx_definition_text::record r;
    // A missing request, one that does not decode and one without a text all give the empty
    // string; callers cannot tell them apart.
    if (request == nullptr || vqx_record_decode<vqx_definition_text>(request, &r) != 0 ||
        r.text == nullptr)
        return {};
    return std::string(r.text, r.length);
}

// Running out of memory has its own report. Any other code is recorded and returned unchanged,
// with the definition's kind and the step that failed.
int cmd_sheets_fail(int rc, const char *what, const char *doing) {
    if (rc == SYS_ERROR_NOT_ENOUGH_MEMORY) return vqxs_error_no_memory();
    return vqxs_error_set(SYS_LOG_ERROR, rc, "%s: %s", what, doing);
}

int cmd_sheets_parse(cfg_node_t *tree, const std::string &text, const char *what) {
    int rc = cfg_parse_text(tree, text.c_str());
    if (rc != 0) return cmd_sheets_fail(rc, what, "cannot parse the configuration text");
    return 0;
}

// The children of a section, in order (none when it is missing).
std::vector<cfg_node_t *> cmd_sheets_children(const cfg_node_t *tree, const cfg_node_t *section) {
    // The nodes are collected before the caller touches them, so it may delete items while it
    // walks the result, which it could not do under a live iterator. The pointers belong to the
    // tree and are good only until their node is deleted.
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
    // An item without an id reads as new_id, so it can match only a search for that value and no
    // search for a real id.
    if (s.numeric) return cfg_get_uint(tree, node, s.key, s.new_id) == id;
    const char *v = cfg_get_value(tree, node, s.key);
    // An item without the key matches nothing, and a null name matches no item.
    return v != nullptr && name != nullptr && strcmp(v, name) == 0;
}

// Builds the absolute path of one item: "note" and "n1" give "/note/n1".
std::string cmd_sheets_path(const char *section, const char *child) {
    return std::string("/") + section + "/" + child;
}

int cmd_sheets_config(const vqxs_dispatch_ctx_t *ctx, vqxs::config **cfg) {
    return vqxs_cmd_config(ctx, SYS_LOG_INFO, VQXS_E_RETRY, cfg);
}

// A request that is too short for its record.
int cmd_sheets_short(const vqxs_dispatch_ctx_t *ctx) {
    return vqxs_cmd_bad_request(ctx, SYS_LOG_ERROR, VQXS_E_INTERNAL, 0);
}

int cmd_sheets_alarm_test(const vqxs_dispatch_ctx_t *ctx, int kind, bool with_flag) {
    vqxs::site *site = nullptr;
    int rc = vqxs_cmd_site(ctx, VQXS_CMD_SITE_PRESENT, &site);
    if (rc != 0) return rc;
    vqxs::alarm_manager *manager = site->alarm_manager();
    // A site can be present without its alarm manager; the client then gets the retry code.
    if (manager == nullptr)
        return vqxs_error_set(SYS_LOG_INFO, VQXS_E_RETRY, "the alarm manager is not there");
    return vqxs_alarm_test_request(manager, kind, ctx->call->request, with_flag,
                                   ctx->session->user);
}

int cmd_sheets_store(const vqxs_dispatch_ctx_t *ctx, int section) {
    vqxs::config *cfg = nullptr;
    int rc = cmd_sheets_config(ctx, &cfg);
    if (rc != 0) return rc;
    // The temporary string lives until the end of this statement, so its text stays valid during
    // the whole call.
    return vqxs_definition_store(cfg, section, cmd_sheets_request_text(ctx->call->request).c_str());
}

int cmd_sheets_delete_by_id(const vqxs_dispatch_ctx_t *ctx, int section) {
    vqx_number_request_t r;
    if (vqxs_cmd_request<vqx_number_request>(ctx, &r, SYS_ERROR_INVALID_DATA) != 0)
        return cmd_sheets_short(ctx);
    vqxs::config *cfg = nullptr;
    int rc = cmd_sheets_config(ctx, &cfg);
    if (rc != 0) return rc;
    // No name goes along, so this way of deleting suits the sections keyed by a number. In a
    // section keyed by name a null name would match nothing.
    return vqxs_definition_delete(cfg, section, r.number, nullptr);
}

// The text form of a tree.
int cmd_sheets_text(const cfg_node_t *tree, std::string *text) {
    char *t = nullptr;
    if (cfg_to_text(tree, &t) != 0) return vqxs_error_no_memory();
    // Owned before the assignment, which can throw, so the text is freed in that case too.
    std::unique_ptr<char, decltype(&free)> made(t, &free);
    text->assign(t);
    return 0;
}

// What the sheet functions read for the caller: the data cache, the site's devices, the images
// folder and MKT parameters of the configuration, the caller's view of the stored tables and
// the variables' names (alias, else description). The site and the configuration outlive the
// command.
struct cmd_sheets_reader {
    vqxs::site *site = nullptr;
    vqxs::config *cfg = nullptr;
    std::string login;
    vqxs_users_site_t users_site{};
    vqxs_sheet_t work;

    // name without the site's prefix ("<site>/"), or the whole name when it has none.
    std::string local_name(const char *name) const {
        const std::string prefix = site != nullptr ? site->name() + "/" : std::string();
        // For a site called "plant", "plant/temp" becomes "temp", while "plant/" alone stays whole
        // because nothing would be left of it.
        if (!prefix.empty() && strncmp(name, prefix.c_str(), prefix.size()) == 0 &&
            name[prefix.size()] != '\0')
            return name + prefix.size();
        return name;
    }
    bool visible(const char *name) const {
        // Without a site there is no user list to ask, and the answer is true. Otherwise rights
        // are looked up by the login and the name without its site prefix.
        if (site == nullptr) return true;
        return vqxs_user_table_visible(site->users(), &users_site, login.c_str(),
                                       local_name(name).c_str());
    }
    std::string label(const char *name) const {
        if (site == nullptr) return {};
        const std::string local = local_name(name);
        vqxs_vars_t *vars = site->vars();
        // When the lock fails the label is simply empty, and nothing must be unlocked.
        if (vqxs_var_lock(vars) != 0) return {};
        // Filled while the variables are locked, because the alias and the description belong to
        // them. The alias wins; a description equal to the name gives an empty label, as does a
        // variable that is not found.
        std::string out;
        if (const char *alias = vqxs_var_alias_find(vars, local.c_str()))
            out = alias;
        else if (const vqxs_var_t *v = vqxs_var_find(vars, local.c_str()))
            out = v->description != v->name ? v->description : "";
        vqxs_var_unlock(vars);
        return out;
    }
};

// Fills *r for one command. The configuration is required, the site is not: without it there are
// no devices, labels are empty and no user list is consulted. The object must stay at its address
// afterwards, because the callbacks set at the end point back to it.
int cmd_sheets_reader_open(const vqxs_dispatch_ctx_t *ctx, cmd_sheets_reader *r) {
    int rc = cmd_sheets_config(ctx, &r->cfg);
    if (rc != 0) return rc;
    r->site = ctx->server->site();
    r->login = ctx->session->user;
    if (r->site != nullptr) vqxs_site_users_ops(r->site, &r->users_site);
    vqxs_sheet_init(&r->work);
    r->work.devices = r->site != nullptr ? r->site->device_manager() : nullptr;
    // The settings are read only between this lock and the unlock below. A null answer leaves at
    // once, without an unlock.
    const vqxs_config_settings_t *st = vqxs_config_lock_paths(r->cfg);
    if (st == nullptr)
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_SYSTEM, "report sheet: the configuration's folders cannot be read");
    r->work.images_dir = st->dir_images != nullptr ? st->dir_images : "";
    // Only positive settings replace the values vqxs_sheet_init left in work; zero or a negative
    // number keeps them.
    if (st->mkt_activation_energy > 0) r->work.mkt_activation_energy = st->mkt_activation_energy;
    if (st->mkt_gas_constant > 0) r->work.mkt_gas_constant = st->mkt_gas_constant;
    vqxs_config_unlock_paths(r->cfg);
    // Both callbacks capture the pointer r, not a copy. A reader that was moved or destroyed while
    // work is still in use would leave them dangling.
    r->work.table_visible = [r](const char *name) { return r->visible(name); };
    r->work.label = [r](const char *name) { return r->label(name); };
    return 0;
}

} // namespace

// Brings both record forms into one, then marks the matching actions under the manager's lock. The
// lock is held only for the marking; decoding comes before it and the log line after it.
int vqxs_alarm_test_request(vqxs::alarm_manager *manager, int kind, pbuf_t *request, bool with_flag,
                            const char *user) {
    // 39's record carries a flag behind the name; the other tests send the name alone.
    vqx_general_alarm_test_request_t rec;
    int rc = 0;
    if (with_flag) {
        rc = vqx_record_decode<vqx_general_alarm_test_request>(request, &rec);
    } else {
        // The name is carried over into the larger record, so the steps below deal with one form
        // only.
        vqx_alarm_test_request::record name;
        rc = vqx_record_decode<vqx_alarm_test_request>(request, &name);
        memcpy(rec.name, name.text, sizeof rec.name);
    }
    if (rc != 0)
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_INTERNAL, "alarm test: invalid buffer size");
    // The last byte is given up for the terminating zero, so a name that fills the whole field
    // loses its last character.
    rec.name[sizeof rec.name - 1] = '\0';

    rc = vqxs_alarm_manager_lock(manager);
    if (rc != 0) return rc;
    uint32_t marked = 0;
    rc = vqxs_alarm_manager_request_test(manager, kind, rec.name, user, rec.flag, &marked);
    // Written while the manager is still locked, and only for a database test whose request
    // succeeded.
    if (rc == 0 && kind == VQXS_ALARM_SOURCE_DATABASE)
        manager->db_check_stamp = VQXS_ALARM_DB_CHECK_NOW;
    // Unlocks whether or not the request succeeded. The error of the request is answered first, an
    // error of the unlock only when there is no other.
    int unlocked = vqxs_alarm_manager_unlock(manager);
    if (rc != 0) return rc;
    if (unlocked != 0) return unlocked;
    vqxs_log(SYS_LOG_INFO, "alarm test of <%s> (source kind %d) asked by <%s>: %u action(s)",
             rec.name, kind, user != nullptr ? user : "", marked);
    return 0;
}

// Works in three steps: it picks and checks the item of the request, makes room for it in the
// tree, and copies it in. The caller must hold the configuration mutex when tree is the live
// configuration. The request tree is only read, and *key is set on success alone.
int vqxs_definition_merge(cfg_node_t *tree, int section, const cfg_node_t *request, uint32_t now,
                          std::string *key) {
    const cmd_sheets_section_t *sp = nullptr;
    int section_rc = cmd_sheets_section(section, &sp);
    if (section_rc != 0) return section_rc;
    const cmd_sheets_section_t &s = *sp;
    std::vector<cfg_node_t *> items =
        cmd_sheets_children(request, cfg_find_node(request, nullptr, s.name));
    if (items.empty()) {
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_INTERNAL, "%s: no \"%s\" item in the request",
                              s.what, s.name);
    }
    // With several items of the section in the request, the last one is taken and the others are
    // ignored without a report.
    cfg_node_t *item = items.back();
    const char *item_name = cfg_node_name(request, item);
    // A numeric item without an id reads as new_id and so counts as a new item, just like one that
    // asks for a fresh id.
    uint32_t id = s.numeric ? cfg_get_uint(request, item, s.key, s.new_id) : 0;
    // Points into the request tree, so it stays valid while stored items are deleted below.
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
        // With now = 1000 and the ids 1000 and 999 in use, the search ends at 998. The id is
        // unsigned, so a step below 0 would go on from the highest value.
        for (;;) {
            // The asking value itself is never given out: an item stored with it would look like
            // one without an id.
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
            // There is no break, so when several stored items share the key all of them go, and
            // the key belongs to one item afterwards.
            if (cmd_sheets_matches(tree, c, s, id, name)) cfg_node_delete(tree, c);
        }
    }
    // The item keeps its section name unless another item has it.
    std::string child = item_name;
    // Looked up after the deletion, so an item that replaces its own older form finds its name
    // free. A request "s1" with id 5 over a stored "s1" with id 5 stays "s1"; when the stored "s1"
    // has id 7, that one is kept and the new item gets a unique name.
    if (cfg_find_node(tree, stored, item_name) != nullptr) {
        cfg_node_t *unique = cfg_add_node_unique(tree, stored);
        if (unique == nullptr) return vqxs_error_no_memory();
        child = cfg_node_name(tree, unique);
    }
    const std::string destination = cmd_sheets_path(s.name, child.c_str());
    int rc = cfg_copy_subtree(request, tree, source.c_str(), destination.c_str());
    // Looked up even when the copy failed, so that a partly copied item can be found and removed
    // below.
    cfg_node_t *copy = cfg_find_node(tree, stored, child.c_str());
    // The copy still has the asking value or no id at all, so the chosen id is written into the
    // stored item.
    if (rc == 0 && fresh) rc = cfg_set_uint(tree, copy, s.key, id);
    if (rc != 0) {
        // Takes the incomplete item out again; otherwise a part of it would remain in the tree as
        // a definition.
        if (copy != nullptr) cfg_node_delete(tree, copy);
        return cmd_sheets_fail(rc, s.what, "the item cannot be stored");
    }
    if (key != nullptr) *key = s.numeric ? std::to_string(id) : std::string(name);
    return 0;
}

namespace {

// What every change of a definition does first: its section, then the configuration's backup.
int cmd_sheets_change(vqxs::config *cfg, int section, const cmd_sheets_section_t **out) {
    // The section comes first so that a wrong number makes no backup. A failed backup ends the
    // change before the tree is touched.
    int rc = cmd_sheets_section(section, out);
    return rc != 0 ? rc : vqxs_config_backup(cfg);
}

} // namespace

// Stores the one item the text holds for the section. A null text is treated as an empty one, and
// *key receives the id or name under which the item was stored, only on success.
int vqxs_definition_store(vqxs::config *cfg, int section, const char *text, std::string *key) {
    const cmd_sheets_section_t *sp = nullptr;
    int rc = cmd_sheets_change(cfg, section, &sp);
    if (rc != 0) return rc;
    const cmd_sheets_section_t &s = *sp;
    cmd_sheets_tree request;
    rc = cmd_sheets_parse(&request.t, text != nullptr ? text : "", s.what);
    if (rc != 0) return rc;
    std::string stored_key;
    // Taken only now: the backup uses the configuration mutex itself, and parsing works on a
    // scratch tree that needs no lock. The hold covers nothing but the merge.
    vqxs::config_hold hold(cfg);
    rc = vqxs_definition_merge(hold.tree(), section, &request.t, sys_time_now(), &stored_key);
    hold.release();
    if (rc != 0) return rc;
    vqxs_log(SYS_LOG_INFO, "%s %s stored", s.what, stored_key.c_str());
    if (key != nullptr) *key = stored_key;
    return 0;
}

// Deletes the first item with the given key; id counts for numeric sections and name for the
// others. An item that is not there is no error: the answer is 0 and nothing is logged, though the
// backup has been made by then.
int vqxs_definition_delete(vqxs::config *cfg, int section, uint32_t id, const char *name) {
    const cmd_sheets_section_t *sp = nullptr;
    int rc = cmd_sheets_change(cfg, section, &sp);
    if (rc != 0) return rc;
    const cmd_sheets_section_t &s = *sp;
    vqxs::config_hold hold(cfg);
    cfg_node_t *tree = hold.tree();
    bool found = false;
    for (cfg_node_t *c : cmd_sheets_children(tree, cfg_find_node(tree, nullptr, s.name))) {
        if (!cmd_sheets_matches(tree, c, s, id, name)) continue;
        // The node is gone after this call, so c must not be used again; the loop ends right
        // behind it.
        cfg_node_delete(tree, c);
        found = true;
        break;
    }
    hold.release();
    if (found) {
        // name cannot be null here: in a section keyed by name, an item is found only when
        // cmd_sheets_matches had a name to compare.
        std::string key = s.numeric ? std::to_string(id) : std::string(name);
        vqxs_log(SYS_LOG_INFO, "%s %s deleted", s.what, key.c_str());
    }
    return 0;
}

// The number picks the source: the asking value gives a default sheet, numbers from
// VQXS_SHEET_STORED_FIRST up a stored sheet, and lower ones a sheet made for the device of that
// number. A stored number that no sheet has gives the text of an empty tree, not an error. A null
// users skips the device right check.
int vqxs_sheet_definition(vqxs::config *cfg, vqxs_sheet_t *work, vqxs_users_t *users,
                          const char *login, uint32_t number, std::string *text) {
    cmd_sheets_tree out;
    // Tested before the range below, so the asking value is never searched for among the stored
    // sheets.
    if (number == VQXS_SHEET_ID_NEW) {
        int rc = vqxs_sheet_create_default(&out.t);
        if (rc != 0) return rc;
    } else if (number >= VQXS_SHEET_STORED_FIRST) {
        const cmd_sheets_section_t &s = g_cmd_sheets_sections[VQXS_DEF_SHEET];
        vqxs::config_hold hold(cfg);
        cfg_node_t *tree = hold.tree();
        for (cfg_node_t *c : cmd_sheets_children(tree, cfg_find_node(tree, nullptr, s.name))) {
            if (!cmd_sheets_matches(tree, c, s, number, nullptr)) continue;
            const std::string path = cmd_sheets_path(s.name, cfg_node_name(tree, c));
            // Copied under the hold because the nodes belong to the configuration. The text is
            // made from the copy after the release, so the lock is not kept for the conversion.
            int rc = cfg_copy_subtree(tree, &out.t, path.c_str(), path.c_str());
            if (rc != 0) {
                hold.release();
                return cmd_sheets_fail(rc, s.what, "cannot copy the sheet");
            }
            break;
        }
        hold.release();
    } else if (users == nullptr ||
               vqxs_users_device_allowed(users, login != nullptr ? login : "",
                                         static_cast<int32_t>(number), 0, VQXS_DEV_RIGHT_SHOWN)) {
        int rc = vqxs_sheet_create_for_device(work, number, &out.t);
        if (rc != 0) return rc;
    }
    // A device the user may not see gives the empty tree.
    return cmd_sheets_text(&out.t, text);
}

// ---- dispatcher rows ----

namespace {

// The alarm tests by command: the source kind of the actions tested, and whether a flag follows
// the name (39).
struct cmd_sheets_alarm_test_row {
    const vqx_command_record_t *command;
    int kind;
    bool with_flag;
};
constexpr cmd_sheets_alarm_test_row cmd_sheets_alarm_tests[] = {
    {&vqx_cmd_device_alarm_test, VQXS_ALARM_SOURCE_DEVICE, false},
    {&vqx_cmd_var_alarm_test, VQXS_ALARM_SOURCE_VARIABLE, false},
    {&vqx_cmd_db_alarm_test, VQXS_ALARM_SOURCE_DATABASE, false},
    {&vqx_cmd_general_alarm_test, VQXS_ALARM_SOURCE_GENERAL, true},
    {&vqx_cmd_report_alarm_test, VQXS_ALARM_SOURCE_REPORT, false},
    {&vqx_cmd_log_alarm_test, VQXS_ALARM_SOURCE_LOG, false},
};

// The definition commands by command: the section each stores in or deletes from.
struct cmd_sheets_definition_row {
    const vqx_command_record_t *command;
    int section;
};
// Storing and deleting share these rows: the row gives only the section, and the handler that was
// called decides what is done. Deleting a note record definition has no row, as its request
// carries a name instead of a number.
constexpr cmd_sheets_definition_row cmd_sheets_definitions[] = {
    {&vqx_cmd_sheet_store, VQXS_DEF_SHEET},
    {&vqx_cmd_sheet_delete, VQXS_DEF_SHEET},
    {&vqx_cmd_note_store, VQXS_DEF_NOTE},
    {&vqx_cmd_note_delete, VQXS_DEF_NOTE},
    {&vqx_cmd_note_def_store, VQXS_DEF_NOTE_RECORD},
};

// The table's length is deduced from its type, so a row can be added without keeping a count. The
// answer is null when no row has the command.
template <class Row, size_t N>
const Row *cmd_sheets_row_of(const Row (&rows)[N], uint32_t command) {
    for (const Row &r : rows)
        if (r.command->command == command) return &r;
    return nullptr;
}

// Reached when a handler is called for a command its table does not list; it is answered as an
// internal error instead of falling back to some row.
int cmd_sheets_no_row(const vqxs_dispatch_ctx_t *ctx) {
    return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_INTERNAL, "command %u has no row here",
                          ctx->call->command);
}

} // namespace

int vqxs_cmd_alarm_test(const vqxs_dispatch_ctx_t *ctx) {
    const cmd_sheets_alarm_test_row *t =
        cmd_sheets_row_of(cmd_sheets_alarm_tests, ctx->call->command);
    if (t == nullptr) return cmd_sheets_no_row(ctx);
    return cmd_sheets_alarm_test(ctx, t->kind, t->with_flag);
}

int vqxs_cmd_definition_store(const vqxs_dispatch_ctx_t *ctx) {
    const cmd_sheets_definition_row *d =
        cmd_sheets_row_of(cmd_sheets_definitions, ctx->call->command);
    if (d == nullptr) return cmd_sheets_no_row(ctx);
    return cmd_sheets_store(ctx, d->section);
}

int vqxs_cmd_definition_delete(const vqxs_dispatch_ctx_t *ctx) {
    const cmd_sheets_definition_row *d =
        cmd_sheets_row_of(cmd_sheets_definitions, ctx->call->command);
    if (d == nullptr) return cmd_sheets_no_row(ctx);
    return cmd_sheets_delete_by_id(ctx, d->section);
}

// Prints the sheet sent in the request, not a stored one, so a sheet can be printed before it is
// saved. The variables it uses are checked against the caller's rights before the temporary file
// is made, so a refusal leaves no file behind.
int vqxs_cmd_sheet_pdf(const vqxs_dispatch_ctx_t *ctx) {
    const char *what = g_cmd_sheets_sections[VQXS_DEF_SHEET].what;
    cmd_sheets_tree sheet;
    int rc = cmd_sheets_parse(&sheet.t, cmd_sheets_request_text(ctx->call->request), what);
    if (rc != 0) return rc;
    std::vector<cfg_node_t *> items =
        cmd_sheets_children(&sheet.t, cfg_find_node(&sheet.t, nullptr, "sheet"));
    if (items.empty())
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_INTERNAL, "%s: no sheet in the request", what);
    // A sheet without an id gets the asking value, which then also appears in the log lines.
    const uint32_t id = cfg_get_uint(&sheet.t, items.front(), "id", VQXS_SHEET_ID_NEW);
    cmd_sheets_reader reader;
    rc = cmd_sheets_reader_open(ctx, &reader);
    if (rc != 0) return rc;
    // Every variable of the sheet must be one the caller may see.
    for (const std::string &name : vqxs_sheet_tables(&sheet.t, items.front())) {
        if (!reader.visible(name.c_str()))
            return vqxs_error_set(SYS_LOG_WARNING, VQXS_E_INTERNAL,
                                  "%s %u: <%s> may not read the variable <%s>", what, id,
                                  reader.login.c_str(), name.c_str());
    }
    // A new file of its own (mode 0600) that no other process can have opened; it is deleted
    // whatever happens.
    char path[SYS_PATH_MAX + 1];
    rc = sys_temp_file_name(path, sizeof path, "vqx_report");
    if (rc != 0)
        return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_SYSTEM, rc,
                                  "%s %u: cannot make a temporary file", what, id);
    // No return stands between this call and the unlink below, so the temporary file is removed
    // after success as well as after a failed generation or load.
    rc = vqxs_sheet_generate(&reader.work, &sheet.t, id, path);
    if (rc == 0) {
        // The answer's form is vqx_file_bytes': the PDF, read straight into the reply.
        int load = pbuf_load_file(ctx->call->reply, path);
        if (load != 0) {
            // A load that failed midway may have left bytes in the reply; they are dropped so that
            // no partial PDF goes out with the error.
            pbuf_reset(ctx->call->reply, 0);
            rc = vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_READ_DATA_FILE, load,
                                    "%s %u: cannot read the PDF file", what, id);
        }
    }
    ::unlink(path);
    if (rc == 0)
        vqxs_log(SYS_LOG_INFO, "%s %u: PDF of %d page(s) made for <%s>", what, id,
                 reader.work.pages, reader.login.c_str());
    return rc;
}

namespace {

int cmd_sheets_reply_text(const vqxs_dispatch_ctx_t *ctx, const std::string &text) {
    vqx_config_text::record answer;
    // The record only points at the text, which must live until the encoding is done; the
    // reference keeps it with the caller.
    answer.text = text.c_str();
    if (vqx_record_encode<vqx_config_text>(ctx->call->reply, &answer) != 0)
        return vqxs_error_no_memory();
    return 0;
}

} // namespace

// The reader is opened first because a device sheet needs its devices, folders and callbacks. The
// choice of the sheet and the check of the device right happen in vqxs_sheet_definition.
int vqxs_cmd_sheet_get(const vqxs_dispatch_ctx_t *ctx) {
    vqx_number_request_t r;
    if (vqxs_cmd_request<vqx_number_request>(ctx, &r, SYS_ERROR_INVALID_DATA) != 0)
        return cmd_sheets_short(ctx);
    cmd_sheets_reader reader;
    int rc = cmd_sheets_reader_open(ctx, &reader);
    if (rc != 0) return rc;
    std::string text;
    rc = vqxs_sheet_definition(reader.cfg, &reader.work,
                               reader.site != nullptr ? reader.site->users() : nullptr,
                               reader.login.c_str(), r.number, &text);
    return rc != 0 ? rc : cmd_sheets_reply_text(ctx, text);
}

int vqxs_cmd_sheet_info_pack(const vqxs_dispatch_ctx_t *ctx) {
    vqx_info_pack_sheet_request_t r;
    if (vqxs_cmd_request<vqx_info_pack_sheet_request>(ctx, &r, SYS_ERROR_INVALID_DATA) != 0)
        return cmd_sheets_short(ctx);
    // The name field may be filled to its end without a zero, so its length is bounded by the
    // field's maximum.
    std::string name(r.table, strnlen(r.table, VQXS_SHEET_TABLE_NAME_MAX));
    cmd_sheets_reader reader;
    int rc = cmd_sheets_reader_open(ctx, &reader);
    if (rc != 0) return rc;
    // Asked before anything is built for the pack, so a refused caller gets only the error.
    if (!reader.visible(name.c_str()))
        return vqxs_error_set(SYS_LOG_WARNING, VQXS_E_INTERNAL,
                              "sheet of info pack %u: <%s> may not read <%s>", r.pack,
                              reader.login.c_str(), name.c_str());
    cmd_sheets_tree out;
    rc = vqxs_sheet_create_for_info_pack(&reader.work, r.pack, name.c_str(), &out.t);
    std::string text;
    if (rc == 0) rc = cmd_sheets_text(&out.t, &text);
    return rc != 0 ? rc : cmd_sheets_reply_text(ctx, text);
}

// Has a handler of its own because these definitions are found by name. The id 0 it passes on is
// not looked at in a section keyed by name.
int vqxs_cmd_note_def_delete(const vqxs_dispatch_ctx_t *ctx) {
    vqx_note_def_name_request::record r;
    if (vqxs_cmd_request<vqx_note_def_name_request>(ctx, &r, SYS_ERROR_INVALID_DATA) != 0)
        return cmd_sheets_short(ctx);
    // Cut at the first zero or at the maximum length, whichever comes first, and copied so that
    // the name is terminated for the comparison.
    std::string cut(r.text, strnlen(r.text, VQXS_NOTE_RECORD_NAME_MAX));
    vqxs::config *cfg = nullptr;
    int rc = cmd_sheets_config(ctx, &cfg);
    if (rc != 0) return rc;
    return vqxs_definition_delete(cfg, VQXS_DEF_NOTE_RECORD, 0, cut.c_str());
}
