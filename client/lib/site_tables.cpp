/*
 * Keeps the client's copies of five server tables (variables, active alarms, alarm actions,
 * warnings and collective watering), each with its own mutex and held revision, and fills them
 * from answer buffers. The decoders read their section in strict sequence; helpers throw on short
 * data and site_tables_run turns that into an error code. The warnings and watering decoders lock
 * their table themselves, while those for variables, alarms and actions take no lock and leave
 * that to their caller. The tables must be created before a lock can succeed.
 */
#include "client/site_tables.h"

#include <cstring>
#include <new>
#include <set>

#include "client/last_error.h"
#include "common/convert.h"
#include "common/sys/error.h"
#include "records/command_records.h"
#include "records/var_value.h"

// This order does more than sort: vqxc_vars_decode reads the live values in map order with no
// names beside them, so it must agree with the order the server sends. Names that compare as equal
// share one entry.
bool vqxc::var_name_less::operator()(const std::string &a, const std::string &b) const {
    return string_compare_natural(a.c_str(), b.c_str(), nullptr) < 0;
}

namespace {

// A short or malformed section ends the decode; nothing tells where the rest begins.
struct site_tables_bad {
    const char *what;
};

void site_tables_need(int rc, const char *what) {
    if (rc != 0) throw site_tables_bad{what};
}

uint32_t site_tables_left(const pbuf_t *pb) { return pb->length - pbuf_cursor(pb); }

// A count of entries of at least min_size bytes each must fit into what remains.
void site_tables_count(pbuf_t *pb, uint32_t *count, uint32_t min_size, const char *what) {
    site_tables_need(pbuf_get_u32(pb, count), what);
    // Checked before the count drives a loop or a reserve. Dividing what remains avoids the
    // overflow that multiplying the count could bring: with 100 bytes left and 25 per entry, 4
    // passes and 5 is refused.
    if (min_size != 0 && *count > site_tables_left(pb) / min_size) throw site_tables_bad{what};
}

std::string site_tables_string(pbuf_t *pb, const char *what) {
    const char *s = nullptr;
    uint32_t n = 0;
    site_tables_need(pbuf_get_string_ref(pb, &s, &n), what);
    return std::string(s, n);
}

int site_tables_lock(sys_mutex_t *m, bool ready, const char *text) {
    // A table not yet created, or already destroyed, has ready false and gives SYS_E_INTERNAL
    // without its mutex being touched.
    int rc = ready ? sys_mutex_lock(m) : SYS_E_INTERNAL;
    return rc == 0 ? 0 : vqxc_error(VQXC_E_SYSTEM, rc, "%s", text);
}

int site_tables_unlock(sys_mutex_t *m, bool ready, const char *text) {
    int rc = ready ? sys_mutex_unlock(m) : SYS_E_INTERNAL;
    return rc == 0 ? 0 : vqxc_error(VQXC_E_SYSTEM, rc, "%s", text);
}

int site_tables_invalid(const char *table, const char *what) {
    return vqxc_error(VQXC_E_INVALID_DATA, 0, "%s: invalid server data (%s)", table, what);
}

int site_tables_memory(const char *table) {
    return vqxc_error(VQXC_E_COPY_MEMORY, SYS_ERROR_NOT_ENOUGH_MEMORY, "%s: out of memory", table);
}

// Runs a decoder body, turning its exceptions into the table's codes.
template <class F> int site_tables_run(const char *table, F &&body) {
    // A body may also return its own error code, as the unknown group case does. The warnings and
    // watering decoders release their mutex by a plain call after this returns, so an exception
    // passing through would leave it locked.
    try {
        return body();
    } catch (const site_tables_bad &b) {
        return site_tables_invalid(table, b.what);
    } catch (const std::bad_alloc &) {
        return site_tables_memory(table);
    }
}

} // namespace

// ---- life ----------------------------------------------------------------------------------

int vqxc_site_tables_create(vqxc_site_tables_t *t) {
    // Both arrays must list the tables in the same order, since index i pairs a mutex with its
    // flag.
    sys_mutex_t *m[] = {&t->vars.mutex, &t->alarms.mutex, &t->actions.mutex, &t->warnings.mutex,
                        &t->water.mutex};
    bool *ready[] = {&t->vars.ready, &t->alarms.ready, &t->actions.ready, &t->warnings.ready,
                     &t->water.ready};
    for (size_t i = 0; i < 5; ++i) {
        int rc = sys_mutex_init(m[i]);
        if (rc != 0) {
            // Undoes just the mutexes made so far: if the third fails, i is 2 and entries 0 and 1
            // are destroyed.
            for (size_t j = 0; j < i; ++j) {
                sys_mutex_destroy(m[j]);
                *ready[j] = false;
            }
            return vqxc_error(VQXC_E_SYSTEM, rc, "cannot create the site tables");
        }
        *ready[i] = true;
    }
    return 0;
}

// Empties the tables one after another, each under its own lock, so another thread may see some
// cleared and others not yet. A table that cannot be locked is skipped without an error. The
// variable counter is not set back, so variables made later carry on with new numbers.
void vqxc_site_tables_clear(vqxc_site_tables_t *t) {
    if (vqxc_vars_lock(&t->vars) == 0) {
        // Variables hold plain pointers to groups, so they go first.
        t->vars.vars.clear();
        t->vars.groups.clear();
        t->vars.aliases.clear();
        // An empty table must not keep its old revision: the next answer with that revision would
        // be read as values only.
        t->vars.revision = 0;
        vqxc_vars_unlock(&t->vars);
    }
    if (vqxc_alarms_lock(&t->alarms) == 0) {
        t->alarms.entries.clear();
        t->alarms.revision = 0;
        vqxc_alarms_unlock(&t->alarms);
    }
    if (vqxc_actions_lock(&t->actions) == 0) {
        t->actions.entries.clear();
        t->actions.revision = 0;
        vqxc_actions_unlock(&t->actions);
    }
    if (vqxc_warnings_lock(&t->warnings) == 0) {
        t->warnings.entries.clear();
        t->warnings.revision = 0;
        vqxc_warnings_unlock(&t->warnings);
    }
    if (t->water.ready && sys_mutex_lock(&t->water.mutex) == 0) {
        t->water.state = 0;
        t->water.revision = 0;
        sys_mutex_unlock(&t->water.mutex);
    }
}

// Clearing comes first because it needs the mutexes. With the flags false afterwards, a later lock
// call gets an error instead of a destroyed mutex, and a second destroy does nothing.
void vqxc_site_tables_destroy(vqxc_site_tables_t *t) {
    vqxc_site_tables_clear(t);
    sys_mutex_t *m[] = {&t->vars.mutex, &t->alarms.mutex, &t->actions.mutex, &t->warnings.mutex,
                        &t->water.mutex};
    bool *ready[] = {&t->vars.ready, &t->alarms.ready, &t->actions.ready, &t->warnings.ready,
                     &t->water.ready};
    for (size_t i = 0; i < 5; ++i) {
        if (*ready[i]) sys_mutex_destroy(m[i]);
        *ready[i] = false;
    }
}

// ---- locks ---------------------------------------------------------------------------------

int vqxc_vars_lock(vqxc_vars_t *t) {
    return site_tables_lock(&t->mutex, t->ready, "cannot lock variables table access");
}
int vqxc_vars_unlock(vqxc_vars_t *t) {
    return site_tables_unlock(&t->mutex, t->ready, "cannot unlock variables table access");
}
int vqxc_alarms_lock(vqxc_alarms_t *t) {
    return site_tables_lock(&t->mutex, t->ready, "cannot lock alarm active table access");
}
int vqxc_alarms_unlock(vqxc_alarms_t *t) {
    return site_tables_unlock(&t->mutex, t->ready, "cannot unlock alarm active table access");
}
int vqxc_actions_lock(vqxc_actions_t *t) {
    return site_tables_lock(&t->mutex, t->ready, "cannot lock alarm action table access");
}
int vqxc_actions_unlock(vqxc_actions_t *t) {
    return site_tables_unlock(&t->mutex, t->ready, "cannot unlock alarm action table access");
}
int vqxc_warnings_lock(vqxc_warnings_t *t) {
    return site_tables_lock(&t->mutex, t->ready, "cannot lock warning table access");
}
int vqxc_warnings_unlock(vqxc_warnings_t *t) {
    return site_tables_unlock(&t->mutex, t->ready, "cannot unlock warning table access");
}

// ---- variables -----------------------------------------------------------------------------

uint32_t vqxc_var_width(const char *info) {
    // Only the first character of info is the type code; null and an empty string both give code
    // 0.
    return vqx_var_value_size(info != nullptr ? info[0] : 0);
}

// Takes no lock. The entry belongs to the table and a decode or a clear can erase it, so the
// caller holds the variables lock for as long as it uses the pointer. The same goes for the
// iterators below.
const vqxc::var_entry *vqxc_vars_find(const vqxc_vars_t *t, const char *name) {
    if (name == nullptr) return nullptr;
    auto it = t->vars.find(name);
    return it == t->vars.end() ? nullptr : it->second.get();
}

const vqxc::var_entry *vqxc_vars_first(const vqxc_vars_t *t, vqxc_vars_iter_t *it) {
    *it = t->vars.begin();
    return *it == t->vars.end() ? nullptr : (*it)->second.get();
}

const vqxc::var_entry *vqxc_vars_next(const vqxc_vars_t *t, vqxc_vars_iter_t *it) {
    if (*it == t->vars.end()) return nullptr;
    ++*it;
    return *it == t->vars.end() ? nullptr : (*it)->second.get();
}

const vqxc::var_entry *vqxc_vars_find_prefix(const vqxc_vars_t *t, const char *prefix,
                                             vqxc_vars_iter_t *it) {
    // Natural order keeps names with a common prefix together only up to digit runs, so the
    // first match is searched from the start.
    size_t n = prefix != nullptr ? strlen(prefix) : 0;
    for (*it = t->vars.begin(); *it != t->vars.end(); ++*it) {
        // A name shorter than the prefix does not match; a null or empty prefix has n = 0 and
        // matches the first variable. Going on with vqxc_vars_next gives the next in table order,
        // which need not have the prefix.
        if ((*it)->first.compare(0, n, prefix != nullptr ? prefix : "") == 0)
            return (*it)->second.get();
    }
    return nullptr;
}

const vqxc::var_group *vqxc_vars_group(const vqxc_vars_t *t, uint32_t key) {
    auto it = t->groups.find(key);
    return it == t->groups.end() ? nullptr : it->second.get();
}

// Reads the revision, then the aliases, groups and variables if it differs from the held one, and
// lastly one value record per variable. Entries already present are updated in place, so their
// address and number survive a new configuration. An error part-way leaves what was read so far in
// the table.
int vqxc_vars_decode(vqxc_vars_t *t, pbuf_t *pb, const char *site_name) {
    const std::string site = site_name != nullptr ? site_name : "";
    return site_tables_run("variables", [&]() -> int {
        uint32_t revision = 0;
        site_tables_need(pbuf_get_u32(pb, &revision), "revision");
        if (revision != t->revision) {
            // Aliases: name, alias.
            uint32_t count = 0;
            // 10 bytes are two strings at their smallest, 5 each. The counts below add the fixed
            // numbers: 10 + 2 + 4 + 4 + 1 + 4 = 25 for a group, 10 + 2 + 4 + 4 = 20 for a
            // variable.
            site_tables_count(pb, &count, 10, "aliases");
            for (uint32_t i = 0; i < count; ++i) {
                std::string name = site_tables_string(pb, "alias name");
                std::string alias = site_tables_string(pb, "alias");
                vqxc::var_alias *a = nullptr;
                for (auto &x : t->aliases)
                    if (x->name == name) a = x.get();
                if (a == nullptr) {
                    t->aliases.push_back(std::make_unique<vqxc::var_alias>());
                    a = t->aliases.back().get();
                    a->name = name;
                }
                a->alias = alias;
                a->full_alias = site + "/" + alias;
            }
            // Groups: name, text, i16, u32, u32, u8, u32 key.
            site_tables_count(pb, &count, 25, "groups");
            std::set<uint32_t> group_keys;
            for (uint32_t i = 0; i < count; ++i) {
                std::string name = site_tables_string(pb, "group name");
                std::string text = site_tables_string(pb, "group text");
                int16_t index = 0;
                uint32_t first = 0, second = 0, key = 0;
                uint8_t kind = 0;
                site_tables_need(pbuf_get_i16(pb, &index), "group");
                site_tables_need(pbuf_get_u32(pb, &first), "group");
                site_tables_need(pbuf_get_u32(pb, &second), "group");
                site_tables_need(pbuf_get_u8(pb, &kind), "group");
                site_tables_need(pbuf_get_u32(pb, &key), "group");
                auto &g = t->groups[key];
                if (!g) g = std::make_unique<vqxc::var_group>();
                g->key = key;
                if (g->name != name) g->name = name;
                if (g->text != text) g->text = text;
                g->index = index;
                g->first = first;
                g->second = second;
                g->kind = kind;
                group_keys.insert(key);
            }
            // Variables: name, info, i16, u32, u32 group key (0: none).
            site_tables_count(pb, &count, 20, "variables");
            std::set<std::string, vqxc::var_name_less> received;
            for (uint32_t i = 0; i < count; ++i) {
                std::string name = site_tables_string(pb, "variable name");
                std::string info = site_tables_string(pb, "variable info");
                int16_t def16 = 0;
                uint32_t def32 = 0, key = 0;
                site_tables_need(pbuf_get_i16(pb, &def16), "variable");
                site_tables_need(pbuf_get_u32(pb, &def32), "variable");
                site_tables_need(pbuf_get_u32(pb, &key), "variable");
                const vqxc::var_group *group = nullptr;
                if (key != 0) {
                    group = vqxc_vars_group(t, key);
                    if (group == nullptr)
                        return vqxc_error(VQXC_E_INVALID_DATA, 0,
                                          "variables: variable %s of unknown group %u",
                                          name.c_str(), key);
                }
                auto &v = t->vars[name];
                if (!v) {
                    v = std::make_unique<vqxc::var_entry>();
                    v->name = name;
                    v->full_name = site + "/" + name;
                    // Given once, when the entry is made. A variable that is dropped and comes
                    // back later gets a new number.
                    v->number = ++t->counter;
                    // This lookup relies on the aliases being read before the variables.
                    for (auto &a : t->aliases) {
                        if (a->name == name) {
                            v->alias = a->alias;
                            v->full_alias = a->full_alias;
                        }
                    }
                }
                // A new entry starts with an empty info. If the server's is empty too, the
                // comparison sees no change, and the second test still gets the width set.
                if (v->info != info || v->info.empty()) {
                    v->info = info;
                    v->width = vqxc_var_width(info.c_str());
                }
                v->def16 = def16;
                v->def32 = def32;
                v->group = group;
                received.insert(name);
            }
            // The live values follow for exactly the received variables: a variable the
            // server no longer has goes, and so does a group no variable can point to.
            for (auto it = t->vars.begin(); it != t->vars.end();)
                it = received.count(it->first) ? std::next(it) : t->vars.erase(it);
            for (auto it = t->groups.begin(); it != t->groups.end();)
                it = group_keys.count(it->first) ? std::next(it) : t->groups.erase(it);
            // Taken over only once the lists are complete. If reading stops earlier, the old
            // revision stays, and the next answer with the new one is again read with its lists.
            t->revision = revision;
        }
        // Values are matched by position alone, so the table must hold exactly the server's
        // variables by now. A variable of width 4 takes 1 + 1 + 4 + 4 + 1 = 11 bytes; one wrong
        // width would shift everything after it.
        for (auto &[name, v] : t->vars) {
            uint8_t valid = 0, flag = 0;
            site_tables_need(pbuf_get_u8(pb, &valid), "value");
            site_tables_need(pbuf_get_u8(pb, &v->status), "value");
            site_tables_need(pbuf_get_bytes(pb, v->value, v->width), "value");
            site_tables_need(pbuf_get_u32(pb, &v->time), "value");
            site_tables_need(pbuf_get_u8(pb, &flag), "value");
            v->valid = valid != 0;
            v->flag = flag != 0;
        }
        // The values of the variables end the answer.
        if (pbuf_cursor(pb) != pb->length) throw site_tables_bad{"bytes after the values"};
        return 0;
    });
}

// ---- active alarms and alarm actions -------------------------------------------------------

bool vqxc_alarms_any_on(vqxc_alarms_t *t) {
    // A failed lock answers true, so callers cannot take it for "no alarm".
    if (vqxc_alarms_lock(t) != 0) return true;
    bool on = false;
    for (const auto &[key, a] : t->entries)
        if (a.state == 1 || a.state == 5) on = true;
    vqxc_alarms_unlock(t);
    return on;
}

bool vqxc_alarms_general_on(vqxc_alarms_t *t) {
    if (vqxc_alarms_lock(t) != 0) return true;
    bool on = false;
    for (const auto &[key, a] : t->entries)
        if (a.type == 4 && (a.state == 1 || a.state == 5)) on = true;
    vqxc_alarms_unlock(t);
    return on;
}

bool vqxc_actions_find(vqxc_actions_t *t, const char *name, vqx_alarm_action_rec_t *out) {
    if (name == nullptr) return false;
    char key[VQX_ALARM_REC_NAME_SIZE];
    snprintf(key, sizeof key, "%s", name);
    if (vqxc_actions_lock(t) != 0) return false;
    // Keys are pairs of name and id, so searching from id 0 lands on the first entry of that name,
    // or on a later name or the end if there is none; hence the test that follows. With ids 3 and
    // 7 stored, 3 is found.
    auto it = t->entries.lower_bound({std::string(key), 0});
    bool found = it != t->entries.end() && it->first.first == key;
    if (found && out != nullptr) *out = it->second;
    // A failed unlock gives false even though the record may already have been copied to out.
    if (vqxc_actions_unlock(t) != 0) return false;
    return found;
}

int vqxc_alarms_decode(vqxc_alarms_t *t, pbuf_t *pb) {
    return site_tables_run("active alarms", [&]() -> int {
        // Decoded into a section of its own first, so a bad one leaves the table as it was.
        auto section = std::make_unique<vqx_alarm_active_section_t>();
        if (vqx_alarm_active_section_decode(pb, t->revision, section.get()) != 0)
            throw site_tables_bad{"section"};
        if (!section->changed) return 0;
        // A change replaces the table whole. Of entries with the same name and id the last one
        // stays, and types outside 1 to 5 are dropped without an error.
        t->entries.clear();
        t->revision = section->revision;
        t->new_alarms = section->new_alarms;
        for (const auto &e : section->entries)
            if (e.type >= 1 && e.type <= 5) t->entries[{std::string(e.name), e.id}] = e;
        return 0;
    });
}

int vqxc_actions_decode(vqxc_actions_t *t, pbuf_t *pb) {
    return site_tables_run("alarm actions", [&]() -> int {
        auto section = std::make_unique<vqx_alarm_action_section_t>();
        if (vqx_alarm_action_section_decode(pb, t->revision, section.get()) != 0)
            throw site_tables_bad{"section"};
        if (!section->changed) return 0;
        t->entries.clear();
        t->revision = section->revision;
        // Kinds above 4 are dropped without an error. The name comes before the id in the key,
        // which vqxc_actions_find relies on.
        for (const auto &e : section->entries)
            if (e.kind <= 4) t->entries[{std::string(e.name), e.id}] = e;
        return 0;
    });
}

// ---- warnings and watering -----------------------------------------------------------------

int vqxc_warnings_decode(vqxc_warnings_t *t, pbuf_t *pb) {
    uint32_t revision = 0;
    if (pbuf_get_u32(pb, &revision) != 0) return site_tables_invalid("warnings", "revision");
    if (revision == t->revision) return 0;
    int rc = vqxc_warnings_lock(t);
    if (rc != 0) return rc;
    rc = site_tables_run("warnings", [&]() -> int {
        t->entries.clear();
        uint32_t count = 0;
        // 17 is the fixed size of an entry: 4 + 2 + 2 + 4 + 4 + 1.
        site_tables_count(pb, &count, 17, "count");
        t->entries.reserve(count);
        for (uint32_t i = 0; i < count; ++i) {
            vqxc::warning_entry w;
            site_tables_need(pbuf_get_u32(pb, &w.sequence), "entry");
            site_tables_need(pbuf_get_u16(pb, &w.category), "entry");
            site_tables_need(pbuf_get_u16(pb, &w.kind), "entry");
            site_tables_need(pbuf_get_u32(pb, &w.id), "entry");
            site_tables_need(pbuf_get_u32(pb, &w.sub_id), "entry");
            site_tables_need(pbuf_get_u8(pb, &w.state), "entry");
            t->entries.push_back(w);
        }
        // Set last: when an entry is cut off, the old revision stays held, so the new one still
        // counts as a change when it comes again.
        t->revision = revision;
        return 0;
    });
    int unlock = vqxc_warnings_unlock(t);
    // The unlock has run in either case; an error of the decode wins over one of the unlock.
    return rc != 0 ? rc : unlock;
}

int vqxc_col_water_decode(vqxc_col_water_t *t, pbuf_t *pb) {
    if (!t->ready || sys_mutex_lock(&t->mutex) != 0)
        return vqxc_error(VQXC_E_SYSTEM, 0, "cannot lock collective watering access");
    int rc = site_tables_run("collective watering", [&]() -> int {
        vqx_site_watering_t watering;
        watering.plan.held = t->revision;
        site_tables_need(vqx_record_decode<vqx_site_watering>(pb, &watering), "section");
        // These fields are taken from each section that decodes, the planned list only when its
        // revision differs from the held one.
        t->state = watering.state;
        t->current_count = watering.current != 0 ? 1 : 0;
        t->running = watering.entry;
        std::memcpy(t->block, watering.block, sizeof t->block);
        if (watering.plan.revision == t->revision) return 0;
        // Swapping takes over the decoded list without copying; the former one is freed with the
        // local record.
        t->planned.swap(watering.entries);
        t->planned_count = watering.plan.count;
        t->revision = watering.plan.revision;
        return 0;
    });
    sys_mutex_unlock(&t->mutex);
    return rc;
}
