/*
 * Keeps the main configuration tree and the nvs tree in memory, loaded from their files, with one
 * mutex over both and over the settings derived from the main tree. Construction runs in a fixed
 * order: load both files, convert the main tree step by step to the current revision, then derive
 * the settings, because each stage reads what the one before it left. Callers then borrow a tree
 * or the settings record between a lock and its unlock, and unlocking a tree writes what was
 * modified. Replacing the whole configuration also compares the old and new trees and records the
 * differences with secrets masked.
 */
#include "base/config.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <locale.h>
#include <system_error>
#include <vector>

#include "base/status.h"
#include "base/watchdog.h"
#include "common/comm/comm.h"
#include "common/sys/file.h"
#include "common/sys/time.h"

namespace {

// Defaults of the settings record.
constexpr int default_archive_delay = 60;
constexpr int max_archive_delay = 20160; // two weeks, in minutes
constexpr int default_purge_time = 365;
constexpr int max_purge_time = 1000;
constexpr double default_mkt_activation_energy = 83.144621;
constexpr double default_mkt_gas_constant = 8.3144621;
// Longest section path shown in a change record, in characters.
constexpr size_t change_path_max = 79;

// The code is kept under sys::error_category, so a catcher can read the original system code from
// the exception as well as the text.
[[noreturn]] void throw_sys(int code, const std::string &what) {
    throw std::system_error(code, sys::error_category(), what);
}

// Used with unlock() by the functions that return to their caller with the mutex still held, where
// a scope guard would release it too early.
void lock(vqxs::config *cfg, const char *who) {
    int rc = sys_mutex_lock(&cfg->mutex);
    if (rc != 0) throw_sys(rc, std::string(who) + ": unable to lock mutex");
}

void unlock(vqxs::config *cfg, const char *who) {
    int rc = sys_mutex_unlock(&cfg->mutex);
    if (rc != 0) throw_sys(rc, std::string(who) + ": unable to unlock mutex");
}

// A scope that holds the mutex takes it with a sys::mutex_guard, checks it with held() and
// ends with released(): each throws its failure as std::system_error. A scope left by an
// exception releases through the guard's destructor, which throws nothing.
void held(const sys::mutex_guard &hold, const char *who) {
    if (!hold.held()) throw_sys(hold.result(), std::string(who) + ": unable to lock mutex");
}

void released(sys::mutex_guard &hold, const char *who) {
    int rc = hold.release();
    if (rc != 0) throw_sys(rc, std::string(who) + ": unable to unlock mutex");
}

// With an empty directory the bare name is returned, which makes the file relative to the
// process's working directory.
std::string join_path(const std::string &dir, const char *name) {
    if (dir.empty()) return name;
    return (std::filesystem::path(dir) / name).string();
}

// Cuts s to at most max bytes without splitting a UTF-8 character.
void cut_utf8(std::string &s, size_t max) {
    if (s.size() <= max) return;
    // Steps back while the first byte to be dropped is a continuation byte (10xxxxxx). For "aż",
    // the bytes 61 C5 BC, and max 2: s[2] is BC, so n becomes 1; s[1] is C5, a lead byte, so the
    // result is "a" and not half a character.
    size_t n = max;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
        n--;
    s.resize(n);
}

// atof of the C locale: engine threads run under a Polish locale, whose separator is ','.
double text_to_double(const char *text) {
    // Created once, on the first call, and kept for the life of the process. With a comma
    // separator in force, atof would stop at the point and read "8.3144621" as 8; text that does
    // not start with a number gives 0.
    static locale_t c_locale = newlocale(LC_NUMERIC_MASK, "C", nullptr);
    if (!c_locale) return atof(text);
    return strtod_l(text, nullptr, c_locale);
}

void set_int(cfg_node_t *tree, const char *section, const char *key, int value) {
    int rc = cfg_set_int_at(tree, section, key, value);
    if (rc != 0) throw_sys(rc, std::string("cannot write config value ") + section + "/" + key);
}

void set_string(cfg_node_t *tree, const char *section, const char *key, const char *value) {
    int rc = cfg_set_string_at(tree, section, key, value);
    if (rc != 0) throw_sys(rc, std::string("cannot write config value ") + section + "/" + key);
}

// Writes the tree whatever its modified state; callers decide beforehand whether a write is
// needed.
void save_tree(cfg_node_t *tree, const std::string &path) {
    int rc = cfg_save(tree, path.c_str());
    if (rc != 0) throw_sys(rc, "cannot write file " + path);
}

// A directory key: its text, or the default when missing or empty.
void resolve_dir(const cfg_node_t *tree, const char *section, const char *key,
                 const std::string &def, std::string &out) {
    // An empty value counts as missing, so clearing a directory key brings back the default.
    const char *v = cfg_get_value_at(tree, section, key);
    out = (v && *v) ? v : def;
}

// ---- revision conversion ----

// One conversion of a revision step: what it converts (for the log) and the function, empty
// when the module that converts it is not part of this engine.
struct convert_part {
    const char *what;
    std::function<int(cfg_node_t *)> run;
};

// The conversions of the step from revision `from` to the next, in the order they run.
std::vector<convert_part> step_parts(const vqxs_config_converters_t *conv, int from) {
    std::function<int(cfg_node_t *)> alarms;
    // The test is needed because a lambda always makes a non-empty std::function, even around a
    // null pointer; the absent module would then be called and not skipped. The plain function
    // pointers below need no test, since a std::function built from a null pointer is itself
    // empty. The lambda also carries `from`, which only the alarm conversion takes.
    if (conv->alarms)
        alarms = [fn = conv->alarms, from](cfg_node_t *tree) { return fn(tree, from); };
    switch (from) {
    case 0:
        return {{"device ids", conv->device_ids}, {"alarm actions", alarms}};
    case 1:
        return {{"ZT605 devices", conv->zt605_to_modbus_universal}};
    case 2:
        // The parts run in the order listed, so a later conversion sees the tree as the earlier
        // ones left it.
        return {{"cumulative variable names", conv->cumulative_var_names},
                {"alarm actions", alarms},
                {"variable names", conv->var_names_strip_site},
                {"Modbus slave variable names", conv->modbus_slave_var_names},
                {"heliograph variable name", conv->heliograph_var_name}};
    case 3:
    case 4:
    case 5:
        return {{"alarm actions", alarms}};
    case 6:
        return {{"MODBUS_UNIVERSAL registers", conv->modbus_universal_registers}};
    default: // 7 to 8 changes nothing but the number
        return {};
    }
}

// ---- change log ----

bool is_word_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Finds part anywhere in s, even inside a longer word, unlike has_word_icase.
bool contains_icase(const char *s, const char *part) {
    size_t n = strlen(part);
    for (; *s; s++)
        if (strncasecmp(s, part, n) == 0) return true;
    return false;
}

// True when one word of key (split at anything but letters and digits) equals word.
bool has_word_icase(const char *key, const char *word) {
    size_t n = strlen(word);
    // Each round skips separators, then measures one run of letters and digits. "sim_pin" gives
    // "sim" and "pin", so it matches "pin"; "mapping" is a single word of seven characters and
    // does not, although it contains "pin".
    for (const char *p = key; *p;) {
        while (*p && !is_word_char(*p))
            p++;
        const char *start = p;
        while (*p && is_word_char(*p))
            p++;
        if (static_cast<size_t>(p - start) == n && strncasecmp(start, word, n) == 0) return true;
    }
    return false;
}

// Carries what all records of one comparison share: the user, the destination and a single time,
// so a batch has one timestamp.
struct change_log {
    const char *user;
    const vqxs_config_event_sink_t *sink;
    uint32_t now;

    // Formats one difference and sends it to the sink, or to the log when there is no sink or no
    // write function. A failure here is logged and never thrown.
    void record(const char *fmt, const char *path, const char *key, const char *value) {
        char buf[1200];
        // The section format has one %s and the value formats have three; printf functions
        // evaluate and ignore surplus arguments, so one call serves both. NULL texts become ""
        // because %s must not be given a null pointer.
        snprintf(buf, sizeof buf, fmt, path, key ? key : "", value ? value : "");
        std::string text(buf);
        cut_utf8(text, VQXS_CONFIG_EVENT_TEXT_MAX);
        std::string who(user ? user : "");
        cut_utf8(who, VQXS_CONFIG_EVENT_USER_MAX);
        if (sink && sink->write) {
            int rc =
                sink->write(sink->ctx, now, who.c_str(), VQXS_CONFIG_EVENT_SUBJECT, text.c_str());
            // The text goes into the warning too, so a change the sink refused still leaves a
            // trace in the log.
            if (rc != 0)
                vqxs_log(SYS_LOG_WARNING, "cannot record config change (%d): %s", rc, text.c_str());
        } else {
            vqxs_log(SYS_LOG_WARNING, "użytkownik: %s, %s, czynność: %s",
                     who.empty() ? "<default>" : who.c_str(), VQXS_CONFIG_EVENT_SUBJECT,
                     text.c_str());
        }
    }
};

// The value as it may be shown in a record.
std::string shown_value(const char *key, const char *value) {
    if (!value) return std::string();
    // The secret test comes before anything else, so the value of such a key is not copied into
    // the record at all.
    if (vqxs_config_key_is_secret(key)) return "***";
    if (strcasecmp(key, "path") == 0) {
        char buf[600];
        // The conversion to std::string copies the text before buf goes out of scope.
        return comm_path_for_log(value, buf, sizeof buf);
    }
    return value;
}

// A section without a counterpart in the other tree gives NULL, the same answer as a missing key,
// so walk() needs no separate case for it.
const char *value_of(const cfg_node_t *tree, const cfg_node_t *node, const char *key) {
    return node ? cfg_get_value(tree, node, key) : nullptr;
}

// Walks `from` depth first (children before the section's own values); `other` is the
// section of the same path in the other tree, or NULL. removed: walking the old tree.
void walk(const cfg_node_t *from_tree, const cfg_node_t *node, const cfg_node_t *other_tree,
          const cfg_node_t *other, bool removed, change_log &log) {
    cfg_iter_t it;
    // Subsections are visited even when this section has no counterpart; peer is then NULL all the
    // way down, so everything below counts as removed or added as well.
    if (cfg_node_children_begin(from_tree, node, &it)) {
        while (auto *child = static_cast<cfg_node_t *>(cfg_iter_next_item(&it))) {
            const cfg_node_t *peer =
                other ? cfg_find_node(other_tree, other, child->name) : nullptr;
            // A name that does not look up as one component (too long) has no peer.
            if (peer && peer->parent != other) peer = nullptr;
            walk(from_tree, child, other_tree, peer, removed, log);
        }
    }
    // The root is recognised by address: a tree and its root section are the same cfg_node_t,
    // which is also why vqxs_config_log_changes passes each tree twice.
    if (node == from_tree) return; // the root's path is empty: its values are not recorded

    char path[change_path_max + 1];
    // When no path can be produced, only this section's own values are left out; its subsections
    // have already been walked.
    if (cfg_node_path(from_tree, node, path, sizeof path) != 0 || !path[0]) return;

    // The values of any section are walked as those of a root.
    cfg_iter_t values;
    if (!cfg_root_values_begin(node, &values)) return;
    while (auto *v = static_cast<cfg_value_t *>(cfg_iter_next_item(&values))) {
        if (!v->key || !*v->key) continue;
        const char *peer_value = value_of(other_tree, other, v->key);
        if (removed) {
            // A section that is gone gets one record in place of one per value. The test sits
            // inside the value loop, so a section that held no named values is not recorded.
            if (!other) {
                log.record("Usunięto sekcję: %s", path, nullptr, nullptr);
                return;
            }
            // Only values missing or empty in the new tree are recorded in this pass. One that
            // merely differs is left to the pass over the new tree, which can show the new value.
            if (!peer_value || !*peer_value) {
                std::string shown = shown_value(v->key, v->value);
                log.record("Usunięto: %s/%s = %s", path, v->key, shown.c_str());
            }
        } else {
            if (peer_value && strcmp(peer_value, v->value) == 0) continue;
            std::string shown = shown_value(v->key, v->value);
            // An old value that was empty counts as absent, so filling it in is recorded as an
            // addition and not as a change.
            log.record(peer_value && *peer_value ? "Zmieniono: %s/%s = %s" : "Dodano: %s/%s = %s",
                       path, v->key, shown.c_str());
        }
    }
}

} // namespace

// ---- the store ----

namespace vqxs {

config::config(const vqxs_config_create_t &args) {
    // The mutex and both trees get a defined state before the try block, because the handler below
    // destroys all three whichever step failed, even the creation of the mutex.
    sys_mutex_clear(&mutex);
    cfg_init(&tree);
    cfg_init(&nvs);
    try {
        int rc = sys_mutex_init(&mutex);
        if (rc != 0) throw_sys(rc, "vqxs::config: cannot create mutex");
        // The texts are copied, so the host's array need not outlive this call. Index 0 is the
        // configuration file and not a directory, hence the start at VQXS_PATH_ETC.
        for (int i = VQXS_PATH_ETC; i < VQXS_PATH_COUNT; i++)
            if (args.paths && args.paths[i]) defaults[i] = args.paths[i];

        // Declared inside the try block so that unwinding releases the mutex before the handler
        // destroys it.
        sys::mutex_guard hold(&mutex);
        held(hold, "vqxs::config");

        // Reading both files.
        const char *given = args.paths ? args.paths[VQXS_PATH_CONFIG] : nullptr;
        path = (given && *given) ? given : join_path(defaults[VQXS_PATH_ETC], "vqxs.cfg");
        // The host hears the path before the file is opened, so it learns which file was meant
        // even when reading fails. The size passed includes the terminating zero.
        if (args.sink && args.sink->callback)
            args.sink->callback(args.sink->user_data, VQXS_HOST_EVENT_KIND, VQXS_EVENT_CONFIG_READ,
                                static_cast<uint32_t>(path.size() + 1), path.c_str());
        cfg_parse_error_t where{};
        rc = cfg_load_at(&tree, path.c_str(), &where);
        // A missing file is a normal first start. The tree stays empty, has no revision number and
        // therefore passes through every conversion step as revision 0.
        if (rc == SYS_ERROR_FILE_NOT_FOUND) {
            vqxs_log(SYS_LOG_WARNING, "config file not found: %s", path.c_str());
            // A line number other than 0 means the file was read but its content was not
            // understood, so the place is reported; otherwise only the path is known.
            cfg_init(&tree);
        } else if (rc != 0 && where.line != 0) {
            throw vqxs::error(SYS_LOG_CRITICAL, VQXS_E_CONFIG_OPEN, rc,
                              "configuration file %s, line %u, key <%s>", path.c_str(), where.line,
                              where.key);
        } else if (rc != 0) {
            throw vqxs::error(SYS_LOG_CRITICAL, VQXS_E_CONFIG_OPEN, rc, "%s", path.c_str());
        }
        changes++;

        // Built from the host's cache directory and not from the "site"/"dir_data" setting, which
        // has not been resolved yet, so changing that setting does not move this file.
        nvs_path = join_path(defaults[VQXS_PATH_CACHE], "device.dat");
        vqxs_log(SYS_LOG_NOTICE, "nvs file read <%s>", nvs_path.c_str());
        rc = cfg_load_at(&nvs, nvs_path.c_str(), &where);
        if (rc == SYS_ERROR_FILE_NOT_FOUND) {
            vqxs_log(SYS_LOG_NOTICE, "nvs file not found: %s", nvs_path.c_str());
            cfg_init(&nvs);
        } else if (rc != 0 && where.line != 0) {
            throw vqxs::error(SYS_LOG_CRITICAL, VQXS_E_DATA_FILE, rc,
                              "nvs file %s, line %u, key <%s>", nvs_path.c_str(), where.line,
                              where.key);
        } else if (rc != 0) {
            throw vqxs::error(SYS_LOG_CRITICAL, VQXS_E_DATA_FILE, rc, "%s", nvs_path.c_str());
        }

        // Revision conversion, marked as a long operation for its whole run.
        {
            uint32_t entry = 0;
            // The entry is removed only if it was really added, on the normal path and on the
            // exception path alike; one left behind would keep reporting a conversion that has
            // ended.
            bool guarded =
                args.watchdog && vqxs_watchdog_add(args.watchdog, VQXS_ACTION_CONFIG_CONVERT, 0, 0,
                                                   "config convert", &entry) == 0;
            try {
                vqxs_config_convert(
                    &tree, args.converters ? args.converters : vqxs_config_converters_default(),
                    &notes);
            } catch (...) {
                if (guarded) vqxs_watchdog_remove(args.watchdog, entry);
                throw;
            }
            if (guarded) vqxs_watchdog_remove(args.watchdog, entry);
        }

        // Must follow the conversion, which may rewrite the keys read here. What both of them
        // change stays in memory; a later save, such as the one in vqxs_config_create_dirs, writes
        // it to the file.
        vqxs_config_read_settings(&tree, defaults, dirs, &settings);
        released(hold, "vqxs::config");
    } catch (...) {
        cfg_destroy(&tree);
        cfg_destroy(&nvs);
        sys_mutex_destroy(&mutex);
        throw;
    }
}

// Takes no lock, so no other thread may still be using the store, and no tree or settings pointer
// obtained from it may be used afterwards.
config::~config() {
    cfg_destroy(&tree);
    cfg_destroy(&nvs);
    sys_mutex_destroy(&mutex);
}

} // namespace vqxs

const vqxs_config_converters_t *vqxs_config_converters_default(void) {
    // The entries are matched to the fields by position, and most fields share one function type,
    // so two swapped entries would still compile. Keep the order of vqxs_config_converters_t.
    static const vqxs_config_converters_t table = {
        vqxs_config_convert_device_ids,
        nullptr, // alarm actions: the alarm manager's conversions
        nullptr, // ZT605 devices: the device models
        nullptr, // cumulative devices' variable names: the device models
        nullptr, // site prefix of variable names: the variables table
        nullptr, // Modbus/TCP slave's variable names: the Modbus/TCP slave
        nullptr, // heliograph's variable name: the heliograph
        nullptr, // MODBUS_UNIVERSAL registers: the device models
    };
    return &table;
}

// On success the mutex stays held after the return, so each call needs its vqxs_config_unlock, and
// the tree pointer must not be used after that.
cfg_node_t *vqxs_config_lock(vqxs::config *cfg) {
    lock(cfg, "vqxs_config_lock");
    return &cfg->tree;
}

void vqxs_config_unlock(vqxs::config *cfg) {
    try {
        vqxs_config_save_if_modified(cfg);
    } catch (...) {
        // The write failure is the one the caller has to see, so the result of this unlock is
        // dropped.
        sys_mutex_unlock(&cfg->mutex);
        throw;
    }
    unlock(cfg, "vqxs_config_unlock");
}

cfg_node_t *vqxs_config_lock_nvs(vqxs::config *cfg) {
    lock(cfg, "vqxs_config_lock_nvs");
    return &cfg->nvs;
}

void vqxs_config_unlock_nvs(vqxs::config *cfg) {
    try {
        // This call takes the mutex a second time while the caller's lock is still in force, which
        // works only because the mutex is recursive. Its own guard gives back just that second
        // hold; the caller's is released below.
        vqxs_config_write_files(cfg);
    } catch (...) {
        sys_mutex_unlock(&cfg->mutex);
        throw;
    }
    unlock(cfg, "vqxs_config_unlock_nvs");
}

const vqxs_config_settings_t *vqxs_config_lock_paths(vqxs::config *cfg) {
    lock(cfg, "vqxs_config_lock_paths");
    return &cfg->settings;
}

void vqxs_config_unlock_paths(vqxs::config *cfg) {
    unlock(cfg, "vqxs_config_unlock_paths");
}

void vqxs_config_save_if_modified(vqxs::config *cfg) {
    if (!cfg_is_modified(&cfg->tree)) return;
    // Counted before the write, so the counter moves even if the write then throws: the tree in
    // memory has changed either way.
    cfg->changes++;
    save_tree(&cfg->tree, cfg->path);
}

void vqxs_config_write_files(vqxs::config *cfg) {
    sys::mutex_guard hold(&cfg->mutex);
    held(hold, "vqxs_config_write_files");
    // The first failure is remembered and not thrown at once, so an unwritable configuration file
    // does not keep the nvs values from being saved. If both fail, the configuration file is the
    // one reported.
    int first = 0;
    std::string failed;
    if (cfg_is_modified(&cfg->tree)) {
        vqxs_log(SYS_LOG_NOTICE, "writing config file %s", cfg->path.c_str());
        int rc = cfg_save(&cfg->tree, cfg->path.c_str());
        if (rc != 0) {
            first = rc;
            failed = cfg->path;
        }
    }
    if (cfg_is_modified(&cfg->nvs)) {
        vqxs_log(SYS_LOG_NOTICE, "writing nvs file %s", cfg->nvs_path.c_str());
        int rc = cfg_save(&cfg->nvs, cfg->nvs_path.c_str());
        if (rc != 0 && first == 0) {
            first = rc;
            failed = cfg->nvs_path;
        }
    }
    if (first != 0) throw_sys(first, "cannot write file " + failed);
    released(hold, "vqxs_config_write_files");
}

void vqxs_config_set_new(vqxs::config *cfg, const cfg_node_t *new_tree,
                         const vqxs_config_event_sink_t *sink, const char *user) {
    sys::mutex_guard hold(&cfg->mutex);
    held(hold, "vqxs_config_set_new");

    // The previous tree, kept until the change log has compared it with the new one and
    // restored should the copy or the write fail.
    struct tree_holder {
        cfg_node_t t;
        tree_holder() { cfg_init(&t); }
        ~tree_holder() { cfg_destroy(&t); }
    } old;
    int rc = cfg_copy(&old.t, &cfg->tree);
    if (rc != 0) throw_sys(rc, "vqxs_config_set_new: cannot copy the configuration");

    // The modified mark is cleared because putting the old tree back is not a change that the next
    // unlock should write.
    auto restore = [&] {
        if (cfg_copy(&cfg->tree, &old.t) == 0) cfg->tree.modified = 0;
    };
    rc = cfg_copy(&cfg->tree, new_tree);
    // A failed copy may have left the live tree partly replaced, so the old one is put back before
    // the failure is thrown.
    if (rc != 0) {
        restore();
        throw_sys(rc, "vqxs_config_set_new: cannot copy the new configuration");
    }
    cfg->changes++;
    // Written before the settings are read again: if the write fails, the settings record still
    // matches the restored tree.
    rc = cfg_save(&cfg->tree, cfg->path.c_str());
    if (rc != 0) {
        restore();
        throw_sys(rc, "cannot write file " + cfg->path);
    }

    // Reassigns the strings behind the settings record, so directory pointers read earlier through
    // vqxs_config_lock_paths are no longer valid.
    vqxs_config_read_settings(&cfg->tree, cfg->defaults, cfg->dirs, &cfg->settings);

    // Compared after the settings were read, so the records show corrected values. A new
    // "archive"/"purge_time" of 5000 has become 1000 by now and is recorded as 1000.
    vqxs_config_log_changes(&old.t, &cfg->tree, user, sink);
    released(hold, "vqxs_config_set_new");
}

void vqxs_config_create_dirs(vqxs::config *cfg) {
    sys::mutex_guard hold(&cfg->mutex);
    held(hold, "vqxs_config_create_dirs");
    const char *dirs[] = {cfg->settings.dir_data, cfg->settings.dir_archive,
                          cfg->settings.dir_spool, cfg->settings.dir_camera,
                          cfg->settings.dir_user_screens};
    for (const char *dir : dirs) {
        // A directory with no name configured is skipped, not treated as an error.
        if (!dir || !*dir || sys_is_directory(dir)) continue;
        int rc = sys_mkdir_recursive(dir);
        if (rc != 0) throw_sys(rc, std::string("cannot create directory ") + dir);
    }
    // Saves what reading the settings wrote back into the tree, such as the default archive
    // directory. It is not reached when a directory cannot be made.
    vqxs_config_save_if_modified(cfg);
    released(hold, "vqxs_config_create_dirs");
}

uint32_t vqxs_config_change_counter(vqxs::config *cfg) {
    sys::mutex_guard hold(&cfg->mutex);
    held(hold, "vqxs_config_change_counter");
    // Copied while the mutex is held, since another thread may count a change as soon as it is
    // released.
    uint32_t changes = cfg->changes;
    released(hold, "vqxs_config_change_counter");
    return changes;
}

const char *vqxs_config_path(const vqxs::config *cfg) {
    // Needs no mutex, because the path is assigned only in the constructor. The pointer stays
    // valid as long as the store.
    return cfg->path.c_str();
}

void vqxs_config_convert(cfg_node_t *tree, const vqxs_config_converters_t *converters,
                         std::vector<std::string> *notes) {
    int revision = cfg_get_int_at(tree, "version", "revision", 0);
    // A current configuration returns untouched, so merely starting up does not mark it modified
    // through the conversion.
    if (revision == VQXS_CONFIG_REVISION) return;
    // A negative number is as unknown as a newer one.
    if (revision > VQXS_CONFIG_REVISION || revision < 0)
        throw vqxs::error(SYS_LOG_CRITICAL, VQXS_E_CONFIG_INVALID, 0,
                          "unuspported config file version");
    // Each round lifts the tree by one revision. From revision 5 the rounds are 5 (alarm actions),
    // 6 (MODBUS_UNIVERSAL registers) and 7 (nothing to convert), and the number written goes 6, 7,
    // 8.
    for (int from = revision; from < VQXS_CONFIG_REVISION; from++) {
        for (const convert_part &part : step_parts(converters, from)) {
            if (!part.run) {
                // What the absent module would have converted stays as the old revision wrote
                // it; the line says what was left.
                char note[160];
                snprintf(note, sizeof note,
                         "config file revision %d to %d: %s not converted, module not present",
                         from, from + 1, part.what);
                if (notes != nullptr)
                    notes->push_back(note);
                else
                    vqxs_log(SYS_LOG_WARNING, "%s", note);
                continue;
            }
            int rc = part.run(tree);
            if (rc != 0) throw vqxs::error(rc);
        }
        // Written only after all parts of the step have succeeded or been skipped, so the number
        // never claims a step that failed.
        set_int(tree, "version", "revision", from + 1);
    }
}

void vqxs_config_log_notes(vqxs::config *cfg) {
    sys::mutex_guard hold(&cfg->mutex);
    held(hold, "vqxs_config_log_notes");
    for (const std::string &note : cfg->notes)
        vqxs_log(SYS_LOG_WARNING, "%s", note.c_str());
    // Emptied so that a second call does not log the same warnings again.
    cfg->notes.clear();
    released(hold, "vqxs_config_log_notes");
}

int vqxs_config_convert_device_ids(cfg_node_t *tree) {
    // Two passes are needed: the highest id must be known before any is given out, or a new number
    // could collide with a device further down. Ids 0, 5, 0, 7 become 8, 5, 9, 7; with no ids at
    // all the numbering starts at 1.
    int highest = 0;
    cfg_iter_t it;
    // A configuration without devices is a success, not an error.
    if (!cfg_children_begin(tree, "device", &it)) return 0;
    while (auto *dev = static_cast<cfg_node_t *>(cfg_iter_next_item(&it))) {
        int id = cfg_get_int(tree, dev, "id", 0);
        if (id > highest) highest = id;
    }
    cfg_children_begin(tree, "device", &it);
    while (auto *dev = static_cast<cfg_node_t *>(cfg_iter_next_item(&it))) {
        if (cfg_get_int(tree, dev, "id", 0) != 0) continue;
        int rc = cfg_set_int(tree, dev, "id", ++highest);
        if (rc != 0) return rc;
    }
    return 0;
}

void vqxs_config_read_settings(cfg_node_t *tree, const std::string defaults[VQXS_PATH_COUNT],
                               std::string dirs[VQXS_PATH_COUNT], vqxs_config_settings_t *s) {
    s->auto_log_read = cfg_get_int_at(tree, "site", "auto_log_read", 1);
    s->auto_log_archive = cfg_get_int_at(tree, "site", "auto_log_archive", 1);
    s->auto_sync_clock = cfg_get_int_at(tree, "site", "auto_sync_clock", 1);

    // Only the first letter counts, so "d" and "daily" mean the same. A missing or unknown period
    // means monthly.
    const char *period = cfg_get_value_at(tree, "archive", "period");
    if (period && period[0] == 'd')
        s->archive_period = VQXS_ARCHIVE_DAILY;
    else if (period && period[0] == 'w')
        s->archive_period = VQXS_ARCHIVE_WEEKLY;
    else
        s->archive_period = VQXS_ARCHIVE_MONTHLY;

    s->archive_delay = cfg_get_int_at(tree, "archive", "delay", default_archive_delay);
    if (s->archive_delay < 0 || s->archive_delay > max_archive_delay)
        s->archive_delay = max_archive_delay;

    s->purge_time = cfg_get_int_at(tree, "archive", "purge_time", default_purge_time);
    if (s->purge_time > max_purge_time) {
        s->purge_time = max_purge_time;
        // The corrected number is written back so that the tree, and later the file, shows the
        // value actually in force.
        set_int(tree, "archive", "purge_time", s->purge_time);
    } else {
        // Data younger than one archive period is never purged.
        int least = s->archive_period == VQXS_ARCHIVE_DAILY    ? 2
                    : s->archive_period == VQXS_ARCHIVE_WEEKLY ? 8
                                                               : 32;
        if (s->purge_time < least) {
            s->purge_time = least;
            set_int(tree, "archive", "purge_time", s->purge_time);
        }
    }

    s->archive_backup_enable = cfg_get_int_at(tree, "archive", "archive_backup_enable", 0) != 0;
    s->language = cfg_get_int_at(tree, "site", "language", 1);

    const char *t = cfg_get_value_at(tree, "mkt", "activation_energy");
    s->mkt_activation_energy = (t && *t) ? text_to_double(t) : default_mkt_activation_energy;
    t = cfg_get_value_at(tree, "mkt", "gas_constant");
    s->mkt_gas_constant = (t && *t) ? text_to_double(t) : default_mkt_gas_constant;

    // Texts, in the order etc, lib, log, data, archive, keys, sounds, backup, user-screen,
    // spool, www, images, camera, locale, archive backup. The slots of dirs follow the host's
    // path indices; the archive takes the configuration file's slot, the archive backup the
    // cache's.
    std::string &archive = dirs[VQXS_PATH_CONFIG];
    std::string &archive_backup = dirs[VQXS_PATH_CACHE];
    resolve_dir(tree, "site", "dir_etc", defaults[VQXS_PATH_ETC], dirs[VQXS_PATH_ETC]);
    resolve_dir(tree, "site", "dir_lib", defaults[VQXS_PATH_LIB], dirs[VQXS_PATH_LIB]);
    resolve_dir(tree, "site", "dir_log", defaults[VQXS_PATH_LOG], dirs[VQXS_PATH_LOG]);
    // The defaults cross over: the engine's working data falls back to the host's cache directory,
    // while the host's data directory is the fallback for the archive below.
    resolve_dir(tree, "site", "dir_data", defaults[VQXS_PATH_CACHE], dirs[VQXS_PATH_DATA]);
    // Unlike the other directories, the archive's default is recorded in the tree. Once that is
    // saved, a different default from the host no longer moves an existing archive.
    const char *a = cfg_get_value_at(tree, "archive", "dir");
    if (a && *a) {
        archive = a;
    } else {
        archive = defaults[VQXS_PATH_DATA];
        // Nothing to record while the host gave no data directory.
        if (!archive.empty()) set_string(tree, "archive", "dir", archive.c_str());
    }
    resolve_dir(tree, "site", "dir_keys", defaults[VQXS_PATH_KEYS], dirs[VQXS_PATH_KEYS]);
    resolve_dir(tree, "site", "dir_sounds", defaults[VQXS_PATH_SOUNDS], dirs[VQXS_PATH_SOUNDS]);
    resolve_dir(tree, "site", "dir_backup", defaults[VQXS_PATH_BACKUP], dirs[VQXS_PATH_BACKUP]);
    resolve_dir(tree, "site", "dir_collective", defaults[VQXS_PATH_USER_SCREENS],
                dirs[VQXS_PATH_USER_SCREENS]);
    resolve_dir(tree, "site", "dir_spool", defaults[VQXS_PATH_SPOOL], dirs[VQXS_PATH_SPOOL]);
    resolve_dir(tree, "site", "dir_www", defaults[VQXS_PATH_WWW], dirs[VQXS_PATH_WWW]);
    resolve_dir(tree, "site", "dir_images", defaults[VQXS_PATH_IMAGES], dirs[VQXS_PATH_IMAGES]);
    resolve_dir(tree, "site", "dir_camera", defaults[VQXS_PATH_CAMERA], dirs[VQXS_PATH_CAMERA]);
    resolve_dir(tree, "site", "dir_locale", defaults[VQXS_PATH_LOCALE], dirs[VQXS_PATH_LOCALE]);
    // Has no default: a missing key gives an empty text.
    const char *b = cfg_get_value_at(tree, "archive", "archive_backup_dir");
    archive_backup = b ? b : "";

    // The pointers are taken only now that every string has its final value, since assigning to a
    // std::string may move its text. For the same reason dirs must outlive the record and stay
    // unchanged while it is in use.
    s->dir_archive = archive.c_str();
    s->dir_lib = dirs[VQXS_PATH_LIB].c_str();
    s->dir_log = dirs[VQXS_PATH_LOG].c_str();
    s->dir_data = dirs[VQXS_PATH_DATA].c_str();
    s->dir_keys = dirs[VQXS_PATH_KEYS].c_str();
    s->dir_sounds = dirs[VQXS_PATH_SOUNDS].c_str();
    s->dir_backup = dirs[VQXS_PATH_BACKUP].c_str();
    s->dir_user_screens = dirs[VQXS_PATH_USER_SCREENS].c_str();
    s->dir_etc = dirs[VQXS_PATH_ETC].c_str();
    s->dir_archive_backup = archive_backup.c_str();
    s->dir_spool = dirs[VQXS_PATH_SPOOL].c_str();
    s->dir_www = dirs[VQXS_PATH_WWW].c_str();
    s->dir_images = dirs[VQXS_PATH_IMAGES].c_str();
    s->dir_camera = dirs[VQXS_PATH_CAMERA].c_str();
    s->dir_locale = dirs[VQXS_PATH_LOCALE].c_str();
}

bool vqxs_config_key_is_secret(const char *key) {
    if (!key) return false;
    // These are distinctive enough to match anywhere in a key, so "smtp_password2" is caught.
    static const char *const parts[] = {"password", "passwd", "passphrase", "secret", "token"};
    for (const char *p : parts)
        if (contains_icase(key, p)) return true;
    // These are short and turn up inside harmless names, so they must stand as a whole word:
    // "sim_pin" is secret, "mapping" is not.
    static const char *const words[] = {"pin", "puk", "key", "pwd", "pass"};
    for (const char *w : words)
        if (has_word_icase(key, w)) return true;
    return false;
}

void vqxs_config_log_changes(const cfg_node_t *old_tree, const cfg_node_t *new_tree,
                             const char *user, const vqxs_config_event_sink_t *sink) {
    change_log log{user, sink, sys_time_now()};
    // The first pass finds what disappeared, the second what is new or different. Each root is
    // passed as the other's counterpart, and the sections below are paired by name from there.
    walk(old_tree, old_tree, new_tree, new_tree, true, log);
    walk(new_tree, new_tree, old_tree, old_tree, false, log);
    // Runs once after both passes, so the whole batch is flushed together. A failure is only
    // logged, because vqxs_config_set_new has already put the new configuration in force by then.
    if (sink && sink->flush) {
        int rc = sink->flush(sink->ctx);
        if (rc != 0) vqxs_log(SYS_LOG_WARNING, "cannot flush config change records (%d)", rc);
    }
}
