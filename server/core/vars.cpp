// The site's variables table (see vars.h).
#include "core/vars.h"

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

#include "base/config.h"
#include "base/status.h"
#include "common/byteorder.h"
#include "common/convert.h"
#include "common/log.h"
#include "core/services.h"
#include "db/infostr.h"
#include "records/var_value.h"

namespace {

// Maps a group type to the Polish label stored in the variable's group_name. Types 0 and 1 share
// one label, and an unknown type gives an empty string rather than NULL, so the result can be
// assigned to a string without a check.
const char *vars_group_name(uint16_t type) {
    switch (type) {
    case 0:
    case 1:
        return "Pomiary";
    case 2:
        return "Dane wyliczone";
    case 3:
        return "Pozostałe";
    case 4:
        return "Wejścia binarne";
    case 5:
        return "Wyjścia";
    default:
        return "";
    }
}

// The first character of an info string selects the value's storage type. An empty string gives 0,
// which matches no case in vars_raw_integer and so counts as an unknown type.
char vars_type(const std::string &info) { return info.empty() ? 0 : info[0]; }

// The size comes from the records layer and decides how many bytes vqxs_var_set_value copies and
// how far vqxs_vars_serialize advances, so value_size must be set again whenever the info string
// changes.
uint32_t vars_value_size(char type) { return vqx_var_value_size(type); }

// Decimals of an info string: its third character is '.', its fourth the digit. "f" has none.
int vars_decimals(const std::string &info) {
    // The length check comes before the two index reads, so a short info string means no decimals.
    // With "x5.1" the third character is '.' and the answer is 1; with "b3||888" it is '|' and the
    // answer is 0.
    if (vars_type(info) == 'f' || info.size() < 4 || info[2] != '.') return 0;
    char d = info[3];
    return d >= '0' && d <= '9' ? d - '0' : 0;
}

// Zero or a negative n gives 1. The callers pass a digit from vars_decimals, so the largest result
// is 10^9, far inside int64_t.
int64_t vars_power10(int n) {
    int64_t p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

// The raw value as an integer by type; false for "f" and unknown types.
bool vars_raw_integer(const vqxs_var_t *v, int64_t *out) {
    // The type decides the width and the sign: the bytes ff ff read as 65535 under 'w' and as -1
    // under 'x', and the byte ff as 255 under 'b' and -1 under 'c'. The decimals of the info
    // string are not applied here, the callers scale the result. On false *out is left unset.
    const uint8_t *p = v->value;
    switch (vars_type(v->info)) {
    case 'D':
    case 'T':
    case 'r':
    case 's':
        *out = int32_t(vqx::get_le32(p));
        return true;
    case 'u':
        *out = vqx::get_le32(p);
        return true;
    case 'b':
        *out = p[0];
        return true;
    case 'c':
        *out = int8_t(p[0]);
        return true;
    case 'w':
        *out = vqx::get_le16(p);
        return true;
    case 'x':
        *out = int16_t(vqx::get_le16(p));
        return true;
    default:
        return false;
    }
}

// The cell holds the float's bits in little-endian order whatever the host is. They are moved with
// memcpy because reading a uint32_t through a float pointer would break the aliasing rules.
float vars_raw_float(const vqxs_var_t *v) {
    uint32_t bits = vqx::get_le32(v->value);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// Halves go up, not away from zero: 2.5 gives 3 and -2.5 gives -2.
int64_t vars_round_half_up(double x) {
    double r = std::floor(x + 0.5);
    // Converting a double outside int64_t's range is undefined, so such values are clamped to the
    // nearest end. The negated test also catches NaN, which fails both comparisons and ends as the
    // minimum.
    if (!(r > -9.2e18 && r < 9.2e18)) return r > 0 ? std::numeric_limits<int64_t>::max()
                                                    : std::numeric_limits<int64_t>::min();
    return int64_t(r);
}

// The value converted into the format of another info string (same type: copied).
bool vars_convert(const vqxs_var_t *from, const std::string &to_info, uint8_t out[5]) {
    // The output is cleared first because a narrow type fills only part of the cell, and the whole
    // cell is copied later.
    std::memset(out, 0, VQXS_VAR_VALUE_SIZE);
    // Equal info strings mean the same type and the same decimals, so the raw bytes can be taken
    // as they are. Otherwise the database layer converts them, and its false makes the callers
    // skip the write instead of sending a wrong value.
    if (from->info == to_info) {
        std::memcpy(out, from->value, VQXS_VAR_VALUE_SIZE);
        return true;
    }
    return vqxdb_value_convert(from->value, from->info.c_str(), to_info.c_str(), out);
}

// Finds the write target that vqxs_var_modify registered for a variable. NULL means nothing can be
// written to that variable's device. The result points into t->modified and must not be kept
// across a change of that list.
const vqxs_var_modified_t *vars_target(const vqxs_vars_t *t, const std::string &name) {
    for (const auto &m : t->modified)
        if (m.name == name) return &m;
    return nullptr;
}

// 0 when the device of the target exists and is available.
int vars_device_state(const vqxs_vars_t *t, const char *device) {
    // Without device operations the target counts as an unknown device, so a table with no device
    // manager attached still works and just forwards nothing.
    if (t->device_ops == nullptr || t->device_ops->state == nullptr) return VQXS_E_UNKNOWN;
    return t->device_ops->state(t->device_ctx, device);
}

// Passes the value on in the format of info, so the caller must have converted it to that format
// first. The status is the device layer's own.
int vars_device_write(const vqxs_vars_t *t, const vqxs_var_modified_t *target, const char *info,
                      const uint8_t *value) {
    if (t->device_ops == nullptr || t->device_ops->write == nullptr) return VQXS_E_UNKNOWN;
    return t->device_ops->write(t->device_ctx, target, info, value);
}

// The follower and buddy writes after a variable was created, stored or got a write target.
void vars_change_step(vqxs_vars_t *t, vqxs_var_t *p) {
    // Most variables have neither: nothing to forward at their every store (the flag spares
    // the store a look at the lists' own memory).
    if (!p->valid || !p->forwards) return;
    // This variable is the source here: its value goes out to the device behind each follower.
    // Followers are kept by name and looked up at every pass, since a follower may be created
    // after its source.
    for (const std::string &name : p->followers) {
        vqxs_var_t *s = vqxs_var_find(t, name.c_str());
        if (s == nullptr) continue;
        // vqxs_var_equal also answers true for a follower without a valid value, so nothing is
        // sent to a device that has not reported yet. Equality with a valid follower is what
        // confirms an earlier write, and the written mark is dropped.
        if (vqxs_var_equal(p, s)) {
            s->written = false;
            continue;
        }
        const vqxs_var_modified_t *target = vars_target(t, s->name);
        if (target == nullptr) continue;
        uint8_t value[VQXS_VAR_VALUE_SIZE];
        // The follower may have another type or other decimals than the source, and its device
        // expects the follower's own format.
        if (!vars_convert(p, s->info, value)) continue;
        if (vars_device_state(t, target->device.c_str()) != 0) continue;
        if (vars_device_write(t, target, s->info.c_str(), value) == 0) {
            // Remembers at which of the follower's stores the write was made. The buddy step below
            // compares against it to tell a late old reading from a real change at the device.
            s->write_counter = s->change_counter;
            s->written = true;
        }
    }

    // From here the variable is itself a follower, and its value is compared with the buddy it
    // should mirror.
    if (p->buddy.empty()) return;
    vqxs_var_t *b = vqxs_var_find(t, p->buddy.c_str());
    // A missing or not valid buddy counts as equal in vqxs_var_equal, so this return also
    // guarantees that b is not NULL in the lines below.
    if (vqxs_var_equal(p, b)) {
        p->written = false;
        return;
    }
    // The variable needs a write target of its own even when only the buddy would change: one that
    // was never passed to vqxs_var_modify leaves its buddy alone.
    const vqxs_var_modified_t *target = vars_target(t, p->name);
    if (target == nullptr) return;
    uint8_t value[VQXS_VAR_VALUE_SIZE];
    // The buddy's kind gives the direction. A user variable accepts what the device reports, while
    // any other kind wins over the device. For a write made at change counter 10, stores 11 and 12
    // that still differ are ignored as old readings, and store 13 is taken as a change made at the
    // device.
    if (b->kind == VQXS_VAR_KIND_USER) {
        // The device changed the follower: the user variable takes its value, unless the change
        // is our own write not confirmed yet.
        if (p->written && p->change_counter <= p->write_counter + 2) return;
        if (!vars_convert(p, b->info, value)) return;
        std::memcpy(b->value, value, VQXS_VAR_VALUE_SIZE);
        b->valid = true;
        return;
    }
    // A buddy the follower cannot change: its value goes back into the follower's device.
    if (!vars_convert(b, p->info, value)) return;
    if (vars_device_state(t, target->device.c_str()) != 0) return;
    // The status is not looked at. While the two values still differ, the next store of this
    // variable comes here again and repeats the write.
    vars_device_write(t, target, p->info.c_str(), value);
}

// The owner counts for device variables only. Two alarm variables with different owners but the
// same type, title, number and index therefore share one input record, while two devices always
// get separate ones.
bool vars_input_matches(const vqxs_var_device_input_t *d, const std::string &type,
                        const std::string &title, int32_t number, int16_t index, uint8_t kind,
                        uint32_t owner) {
    return d->type == type && d->title == title && d->number == number && d->index == index &&
           d->kind == kind && (kind != VQXS_VAR_KIND_DEVICE || d->owner == owner);
}

static int vars_no_memory(const char *what) {
    return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_NO_MEMORY, "cannot create %s", what);
}

// The matching device input, created when missing; NULL after a reported failure.
vqxs_var_device_input_t *vars_input_get(vqxs_vars_t *t, const std::string &type,
                                        const std::string &title, int32_t number, int16_t index,
                                        uint8_t kind, uint32_t owner) {
    // A linear search over all inputs. Records are shared between variables, and it is this search
    // that keeps a second equal record from being added.
    for (auto &[seq, d] : t->device_inputs)
        if (vars_input_matches(d.get(), type, title, number, index, kind, owner)) return d.get();
    std::unique_ptr<vqxs_var_device_input_t> d(new (std::nothrow) vqxs_var_device_input_t);
    if (!d) {
        vars_no_memory("var device_input");
        return nullptr;
    }
    // These string copies may throw. The function does not catch that itself, both of its callers
    // run it inside a try block.
    d->type = type;
    d->title = title;
    d->number = number;
    d->index = index;
    d->kind = kind;
    d->owner = owner;
    d->sequence = t->last_sequence + 1;
    try {
        // The plain pointer is taken before the move, as d is empty once the map owns the record.
        auto *raw = d.get();
        t->device_inputs.emplace(d->sequence, std::move(d));
        // The counters move only after the insertion succeeded, so a failure leaves the table
        // unchanged and the sequence number free for the next try. The new change counter makes
        // clients fetch the description with this input in it.
        t->last_sequence++;
        t->change_counter++;
        return raw;
    } catch (...) {
        vars_no_memory("variable");
        return nullptr;
    }
}

// The "modified_var" pairs that name a new variable: its followers and its buddy.
void vars_read_modified(vqxs_vars_t *t, vqxs_var_t *v) {
    // Without a configuration there are no pairs, and the variable is created with nothing to
    // forward.
    if (t->config == nullptr) return;
    cfg_node_t *tree = vqxs_config_lock(t->config);
    try {
        cfg_iter_t it;
        if (cfg_children_begin(tree, "modified_var", &it)) {
            while (auto *node = static_cast<cfg_node_t *>(cfg_iter_next_item(&it))) {
                // Each pair is tested from both sides, because the new variable can be the source
                // in one pair and the follower in another. It may gather many followers but has
                // one buddy: if several pairs name one, the last read stays. The pairs are read
                // only here, at creation.
                const char *modified = cfg_get_value(tree, node, "modified_name");
                const char *buddy = cfg_get_value(tree, node, "buddy");
                if (buddy == nullptr || buddy[0] == 0)
                    vqxs_log(SYS_LOG_WARNING, "conf: missing buddy name for /%s/%s",
                             "modified_var", node->name);
                else if (v->name == buddy && modified != nullptr && modified[0] != 0)
                    v->followers.emplace_back(modified);
                if (modified == nullptr || modified[0] == 0)
                    vqxs_log(SYS_LOG_WARNING, "conf: missing var name for /%s/%s", "modified_var",
                             node->name);
                else if (v->name == modified && buddy != nullptr && buddy[0] != 0)
                    v->buddy = buddy;
            }
        }
        // The flag sums up both lists for the early return in vars_change_step, so it must be set
        // again by any code that changes followers or buddy.
        v->forwards = !v->followers.empty() || !v->buddy.empty();
    } catch (...) {
        // The lock has to be released before the exception leaves, or the configuration would stay
        // locked for its other users.
        vqxs_config_unlock(t->config);
        throw;
    }
    vqxs_config_unlock(t->config);
}

// Stores the info text and its copy beside the value (may throw std::bad_alloc).
void vars_info_assign(vqxs_var_t *v, const char *info, size_t length) {
    // The string is assigned first because it is the only step that can throw. If it does, the old
    // text and the old held copy are both still in place and still agree.
    v->info.assign(info, length);
    if (length < VQXS_VAR_INFO_HELD) {
        std::memcpy(v->info_held, info, length);
        v->info_held_size = uint8_t(length);
    } else {
        // A size equal to the full capacity marks a text too long to be held, and vars_info_same
        // then compares the string itself. A held text is always shorter than that.
        v->info_held_size = VQXS_VAR_INFO_HELD;
    }
}

// True when info is the variable's info text. The held copy is compared in one pass, without
// measuring info first: it has no NUL in its length, so an equal run ends inside info and the
// character after it is info's end exactly when the texts are the same.
bool vars_info_same(const vqxs_var_t *v, const char *info) {
    const size_t held = v->info_held_size;
    if (held < VQXS_VAR_INFO_HELD)
        return std::strncmp(v->info_held, info, held) == 0 && info[held] == 0;
    return v->info == info;
}

// Builds the record completely before it enters the table, so until the insertion any failure just
// frees it through the unique_ptr. On success *out borrows a record that t->vars owns. On failure
// *out is not touched.
int vars_create(vqxs_vars_t *t, vqxs_var_t **out, uint32_t owner, const char *name,
                const char *description, uint16_t group_type, const char *info, uint8_t kind) {
    if (name == nullptr || name[0] == 0 || info == nullptr || info[0] == 0)
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_SYSTEM, "var name or info missing");
    try {
        auto v = std::make_unique<vqxs_var_t>();
        v->name = name;
        v->description = description != nullptr && description[0] != 0 ? description : name;
        vars_info_assign(v.get(), info, std::strlen(info));
        v->group_type = group_type;
        v->group_name = vars_group_name(group_type);
        v->value_size = vars_value_size(vars_type(v->info));
        v->kind = kind;
        v->owner = owner;
        // The pairs must be known before the change step at the end of this function, which works
        // from followers, buddy and the forwards flag.
        vars_read_modified(t, v.get());
        // A variable always has an input: this general one serves until vqxs_var_set_device_input
        // names the real one.
        v->device_input = vars_input_get(t, "", VQXS_VAR_INPUT_TITLE_OTHER, -1,
                                         VQXS_VAR_INPUT_INDEX_DEFAULT, kind, owner);
        if (v->device_input == nullptr) return SYS_E_INTERNAL; // the variable is freed
        vqxs_var_t *raw = v.get();
        // The map key is a copy of the name, and the record moves in with its address unchanged,
        // so raw stays usable.
        auto [pos, inserted] = t->vars.emplace(raw->name, std::move(v));
        if (!inserted) return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_INTERNAL, "variable exists");
        try {
            if (kind == VQXS_VAR_KIND_DEVICE) t->device_vars.push_back(raw);
            if (kind == VQXS_VAR_KIND_COMPUTED) t->computed_vars.push_back(raw);
        } catch (...) {
            // The map owns the variable and the lists only point to it. Both have to go together,
            // otherwise a list would keep a pointer to freed memory.
            std::erase(t->device_vars, raw);
            t->vars.erase(pos);
            throw;
        }
        // The number is taken after everything that can throw, so a failed creation uses none up.
        // vqxs_vars_clear does not reset the counter, and numbers given before a clear do not come
        // back after it.
        raw->number = t->next_number++;
        t->change_counter++;
        raw->change_counter++;
        vars_change_step(t, raw);
        *out = raw;
        return 0;
    } catch (const std::bad_alloc &) {
        return vars_no_memory("variable");
    } catch (...) {
        return vqxs_exception_to_status();
    }
}

} // namespace

// This comparison is the key order of t->vars, and so the order of iteration and of the entries
// sent to clients. Two names that it calls equal are one key to the map, whatever their bytes.
bool vqxs_var_name_less::operator()(const std::string &a, const std::string &b) const {
    return string_compare_natural(a.c_str(), b.c_str(), nullptr) < 0;
}

// ---- life ----------------------------------------------------------------------------------

int vqxs_vars_init(vqxs_vars_t *t, vqxs::config *config) {
    sys_mutex_clear(&t->mutex);
    int rc = sys_mutex_init(&t->mutex);
    if (rc != 0) return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_SYSTEM, rc, "unable to create mutex");
    t->vars.clear();
    t->device_inputs.clear();
    t->device_vars.clear();
    t->computed_vars.clear();
    t->modified.clear();
    t->aliases.clear();
    t->ordered.clear();
    t->change_counter = 0;
    // A cache kept outside the table tells a new table from an old one at the same address.
    static std::atomic<uint32_t> generations{0};
    // The increment is atomic because tables may be set up from different threads. The first table
    // gets 1, which leaves 0 free for a cache that has seen no table yet.
    t->generation = ++generations;
    t->last_sequence = 0;
    // Variable numbers start at 1.
    t->next_number = 1;
    t->config = config;
    t->device_ops = nullptr;
    t->device_ctx = nullptr;
    return 0;
}

// Drops the content but keeps the configuration, the device operations and the mutex, so the table
// can be filled again. The counters move on instead of going back to 0: a client that still holds
// an old counter then sees a difference and fetches the full description. Every vqxs_var_t pointer
// held elsewhere is dead after this call, and the lock is the caller's business.
void vqxs_vars_clear(vqxs_vars_t *t) {
    t->device_vars.clear();
    t->computed_vars.clear();
    t->ordered.clear();
    t->vars.clear();
    t->device_inputs.clear();
    t->modified.clear();
    t->aliases.clear();
    t->change_counter++;
    t->last_sequence++;
}

// The mutex goes last and is not locked here, so no other thread may be using the table any more.
void vqxs_vars_destroy(vqxs_vars_t *t) {
    vqxs_vars_clear(t);
    t->config = nullptr;
    t->device_ops = nullptr;
    sys_mutex_destroy(&t->mutex);
}

// Only the pointers are stored. Both ops and ctx must live as long as the table uses them, and
// NULL for ops turns device writes off.
void vqxs_vars_set_device_ops(vqxs_vars_t *t, const vqxs_var_device_ops_t *ops, void *ctx) {
    t->device_ops = ops;
    t->device_ctx = ctx;
}

// Apart from vqxs_vars_serialize, the functions here that read or change the table do not take
// this lock themselves, so a caller that shares the table between threads has to hold it around
// them and around its use of the returned pointers.
int vqxs_var_lock(vqxs_vars_t *t) {
    int rc = sys_mutex_lock(&t->mutex);
    if (rc != 0) return vqxs_error_mutex_lock(rc);
    return 0;
}

int vqxs_var_unlock(vqxs_vars_t *t) {
    int rc = sys_mutex_unlock(&t->mutex);
    if (rc != 0) return vqxs_error_mutex_unlock(rc);
    return 0;
}

// ---- lookups -------------------------------------------------------------------------------

vqxs_var_t *vqxs_var_find(vqxs_vars_t *t, const char *name) {
    if (name == nullptr) return nullptr;
    auto it = t->vars.find(name);
    // The pointer is borrowed from the map. The record keeps its address when other variables are
    // added, and lives until vqxs_vars_clear.
    return it == t->vars.end() ? nullptr : it->second.get();
}

// Resolves a name as a client may write it, in this order: the exact name, the name with the site
// alias replaced by the site name, the name with the site put in front. With site "S1" and alias
// "plant", both "plant/T1" and "T1" lead to "S1/T1".
vqxs_var_t *vqxs_var_find_external(vqxs_vars_t *t, const char *name) {
    if (name == nullptr) return nullptr;
    if (vqxs_var_t *v = vqxs_var_find(t, name)) return v;
    std::string n = name;
    const std::string &alias = t->site_alias, &site = t->site_name;
    // The alias case is final: when the translated name does not exist the answer is NULL, without
    // trying the site prefix as well.
    if (!alias.empty() && n.compare(0, alias.size(), alias) == 0)
        return vqxs_var_find(t, (site + n.substr(alias.size())).c_str());
    // A name that already begins with the site and was not found exactly does not exist. Going on
    // would only look for a doubled prefix such as "S1/S1/T1".
    if (!site.empty() && n.compare(0, site.size(), site) == 0) return nullptr;
    return vqxs_var_find(t, (site + "/" + n).c_str());
}

// Sets both ends of the iterator, so it must run before vqxs_var_iter_next, even when the table
// turns out to be empty and the answer is NULL.
vqxs_var_t *vqxs_var_first(vqxs_vars_t *t, vqxs_var_iter_t *iter) {
    iter->it = t->vars.begin();
    iter->end = t->vars.end();
    return iter->it == iter->end ? nullptr : iter->it->second.get();
}

// Once at the end it keeps answering NULL. The first test is needed because stepping an end
// iterator is undefined.
vqxs_var_t *vqxs_var_iter_next(vqxs_var_iter_t *iter) {
    if (iter->it == iter->end) return nullptr;
    ++iter->it;
    return iter->it == iter->end ? nullptr : iter->it->second.get();
}

// Answers the first match in table order; an empty prefix matches the first variable. When iter is
// given, vqxs_var_iter_next goes on from there through all later names, matching or not, so the
// caller has to test the prefix again on each one. Without a match iter is left as it was.
vqxs_var_t *vqxs_var_find_prefix(vqxs_vars_t *t, const char *prefix, vqxs_var_iter_t *iter) {
    if (prefix == nullptr) return nullptr;
    size_t n = std::strlen(prefix);
    // Natural order does not keep the names of one prefix together ("a1", "a2", "a10"): scan.
    for (auto it = t->vars.begin(); it != t->vars.end(); ++it) {
        if (it->first.compare(0, n, prefix) != 0) continue;
        if (iter != nullptr) {
            iter->it = it;
            iter->end = t->vars.end();
        }
        return it->second.get();
    }
    return nullptr;
}

uint32_t vqxs_vars_count(const vqxs_vars_t *t) { return uint32_t(t->vars.size()); }
uint32_t vqxs_vars_alias_count(const vqxs_vars_t *t) { return uint32_t(t->aliases.size()); }
uint32_t vqxs_vars_device_input_count(const vqxs_vars_t *t) {
    return uint32_t(t->device_inputs.size());
}

// ---- changes -------------------------------------------------------------------------------

int vqxs_var_set(vqxs_vars_t *t, vqxs_var_t **var, uint32_t owner, const char *name,
                 const char *description, uint16_t group_type, const char *info,
                 const void *value, bool valid, uint8_t kind) {
    vqxs_var_t *v = var != nullptr ? *var : nullptr;
    // A given variable of another name is not this name's (a device's shifted slot).
    if (v != nullptr && name != nullptr && v->name != name) v = nullptr;
    // The caller's pointer saves this lookup on repeated stores, and the search by name is the
    // fallback for the first store or a moved slot.
    if (v == nullptr) v = vqxs_var_find(t, name);
    if (v == nullptr) {
        // Owner, description, group type and kind are used only here, at creation. For a variable
        // that exists already they are ignored, and only the info string and the value are brought
        // up to date.
        int rc = vars_create(t, &v, owner, name, description, group_type, info, kind);
        if (rc != 0) return rc;
    } else if (info != nullptr && info[0] != 0 && !vars_info_same(v, info)) {
        try {
            vars_info_assign(v, info, std::strlen(info));
        } catch (...) {
            return vars_no_memory("variable");
        }
        // A new info string can mean another type, so the size has to follow before the value is
        // copied below. Clients read the width of a value from the info string, hence the table's
        // change counter.
        v->value_size = vars_value_size(vars_type(v->info));
        t->change_counter++;
    }
    if (var != nullptr) *var = v;
    // The value is given in the format of info and must provide at least value_size bytes when
    // valid is true.
    return vqxs_var_set_value(t, v, nullptr, value, valid);
}

// The level is a parameter because stores to an unknown name may come every second and are
// reported at debug level only, while a wrong name in a setup call is an error.
static int vars_missing(int level, const char *name) {
    return vqxs_error_set(level, VQXS_E_INTERNAL, "no variable <%s>", name != nullptr ? name : "");
}

// Whether a value for the variable is a float that is no number or infinite: no reading.
static bool vars_float_missing(const vqxs_var_t *v, const void *value) {
    // Only type 'f' can hold such a value, as every bit pattern of the integer types is a number.
    // A NULL value carries nothing to test.
    if (value == nullptr || vars_type(v->info) != 'f') return false;
    const uint32_t bits = vqx::get_le32(static_cast<const uint8_t *>(value));
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return !std::isfinite(f);
}

int vqxs_var_set_value(vqxs_vars_t *t, vqxs_var_t *var, const char *name, const void *value,
                       bool valid) {
    // A given variable wins and name is then not looked at.
    vqxs_var_t *v = var != nullptr ? var : vqxs_var_find(t, name);
    if (v == nullptr) return vars_missing(SYS_LOG_DEBUG, name);
    // Every value enters here: what is no number never shows as one, to clients, the web
    // pages, the cloud or the alarms.
    if (valid && vars_float_missing(v, value)) valid = false;
    v->valid = valid;
    // A store that is not valid keeps the last good bytes and changes only the flag. With valid
    // true and no value, the bytes already there are declared valid again.
    if (valid && value != nullptr) std::memcpy(v->value, value, v->value_size);
    // The counter moves at every store, even of an equal value, because the change step measures
    // the age of an unconfirmed write in stores. It has to move before that step runs.
    v->change_counter++;
    vars_change_step(t, v);
    return 0;
}

int vqxs_var_set_device_input(vqxs_vars_t *t, vqxs_var_t *var, const char *name, int16_t index,
                              const char *title, const char *type, int32_t number) {
    vqxs_var_t *v = var != nullptr ? var : vqxs_var_find(t, name);
    if (v == nullptr) return vars_missing(SYS_LOG_DEBUG, name);
    const std::string type_text = type != nullptr ? type : "";
    const vqxs_var_device_input_t *cur = v->device_input;
    // Devices may name the same input again at every reading, so the unchanged case returns before
    // any search and without moving the change counter.
    if (cur != nullptr &&
        vars_input_matches(cur, type_text, title != nullptr ? title : "", number, index, v->kind,
                           v->owner))
        return 0;
    try {
        // A new or shared record replaces the pointer only. The old one stays in t->device_inputs,
        // since other variables may still point to it.
        vqxs_var_device_input_t *d =
            vars_input_get(t, type_text, title != nullptr ? title : VQXS_VAR_INPUT_TITLE_DEFAULT,
                           number, index, v->kind, v->owner);
        if (d == nullptr) return VQXS_E_NO_MEMORY;
        if (d != v->device_input) {
            // Clients place the variable by its group: the description changed.
            v->device_input = d;
            t->change_counter++;
        }
        return 0;
    } catch (...) {
        return vars_no_memory("var device_input");
    }
}

int vqxs_var_modify(vqxs_vars_t *t, vqxs_var_t *var, const char *device, const void *data,
                    uint32_t size) {
    if (var == nullptr) return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_INTERNAL, "no variable");
    // The first registration stays: a later call with another device or other data changes nothing
    // and still answers 0. This also keeps one target per variable in t->modified.
    if (var->writable) return 0;
    try {
        vqxs_var_modified_t m;
        m.name = var->name;
        m.device = device != nullptr ? device : "";
        // The device's data is copied, so the caller's buffer need not outlive the call.
        if (data != nullptr && size > 0) {
            auto *p = static_cast<const uint8_t *>(data);
            m.data.assign(p, p + size);
        }
        t->modified.push_back(std::move(m));
    } catch (...) {
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_NO_MEMORY, "cannot create modified variable");
    }
    // Marked only after the target is in the list, so a failed registration can be tried again.
    var->writable = true;
    t->change_counter++;
    var->change_counter++;
    // Forwarding back to a buddy needs the target that was just added, so a difference that had to
    // wait for it is handled now and not at the next store.
    vars_change_step(t, var);
    return 0;
}

int vqxs_var_set_formula(vqxs_vars_t *t, const char *name, const char *formula,
                         const std::vector<vqxs_var_symbol_t> &symbols) {
    vqxs_var_t *v = vqxs_var_find(t, name);
    if (v == nullptr || v->kind != VQXS_VAR_KIND_COMPUTED)
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_INTERNAL, "no computed variable <%s>",
                              name != nullptr ? name : "");
    // The first formula that is not empty stays; later calls answer 0 and change nothing.
    if (!v->formula.empty()) return 0;
    try {
        v->formula = formula != nullptr ? formula : "";
        v->formula_symbols = symbols;
    } catch (...) {
        // The text may already be stored when copying the symbols fails. Left in place, it would
        // look like a finished formula and block a second try through the test above.
        v->formula.clear();
        return vars_no_memory("variable");
    }
    v->formula_expanded = false;
    t->change_counter++;
    return 0;
}

int vqxs_var_set_log_period(vqxs_vars_t *t, const char *name, uint32_t seconds) {
    vqxs_var_t *v = vqxs_var_find(t, name);
    if (v == nullptr) return vars_missing(SYS_LOG_ERROR, name);
    // A moved counter costs every client a full description at its next poll, so setting the same
    // period again leaves it alone.
    if (v->log_period != seconds) {
        v->log_period = seconds;
        t->change_counter++;
    }
    return 0;
}

int vqxs_var_alias_set(vqxs_vars_t *t, const char *name, const char *alias) {
    if (name == nullptr || name[0] == 0 || alias == nullptr || alias[0] == 0)
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_SYSTEM, "var alias name or alias missing");
    try {
        // A variable has one alias: a second call for the name replaces the text, and an equal
        // alias does not move the change counter.
        for (auto &a : t->aliases) {
            if (a.name != name) continue;
            if (a.alias != alias) {
                a.alias = alias;
                t->change_counter++;
            }
            return 0;
        }
        t->aliases.push_back({name, alias});
    } catch (...) {
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_NO_MEMORY, "cannot create var alias");
    }
    t->change_counter++;
    return 0;
}

// The search is by the exact full name. The returned text belongs to the table and holds only
// until that alias is replaced or the aliases are cleared.
const char *vqxs_var_alias_find(vqxs_vars_t *t, const char *name) {
    if (name == nullptr) return nullptr;
    for (const auto &a : t->aliases)
        if (a.name == name) return a.alias.c_str();
    return nullptr;
}

// Sends a client's value to the device and leaves the table's own value as it is; the table
// follows when a new reading is stored. The value must be in the variable's own format and hold
// value_size bytes.
int vqxs_var_write(vqxs_vars_t *t, const char *name, const void *value) {
    vqxs_var_t *v = vqxs_var_find(t, name);
    if (v == nullptr || value == nullptr)
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_UNKNOWN, "var write: no variable <%s>",
                              name != nullptr ? name : "");
    if (v->value_size == 0)
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_UNKNOWN, "var write: bad type of <%s>",
                              v->name.c_str());
    // A temporary record with the same info string lets vqxs_var_get_double decode the new bytes
    // exactly as it decodes the current ones.
    vqxs_var_t next;
    next.info = v->info;
    std::memcpy(next.value, value, v->value_size);
    double a = vqxs_var_get_double(v), b = vqxs_var_get_double(&next);
    // A value that is already there is a success without touching the device, and this comes
    // before the target check: writing the same value to a variable that cannot be written also
    // answers 0. The limit 2^-52 leaves room for no more than rounding noise.
    if (std::fabs(a - b) < std::ldexp(1.0, -52)) return 0;
    const vqxs_var_modified_t *target = vars_target(t, v->name);
    if (target == nullptr)
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_NOT_SUPPORTED, "var write: <%s> not writable",
                              v->name.c_str());
    int state = vars_device_state(t, target->device.c_str());
    // A device that exists but does not answer is reported apart from one that is not known, so
    // that the caller can tell them apart.
    if (state == VQXS_E_DEVICE_TIMEOUT)
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_DEVICE_TIMEOUT,
                              "var write: device <%s> not available", target->device.c_str());
    if (state != 0)
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_UNKNOWN, "var write: no device <%s>",
                              target->device.c_str());
    return vars_device_write(t, target, v->info.c_str(), next.value);
}

// Mirrors one alarm into the table: its state under the alarm's name and, for kind 1 with
// thresholds, also the comparison, the threshold and the enable flag under "/cond", "/value" and
// "/enable". The alarm's number becomes the owner. A failed store ends the call, and what was
// stored before it stays.
int vqxs_var_table(vqxs_vars_t *t, const vqxs_var_alarm_action_t *a) {
    static const char kByteInfo[] = "b3||888|0|4|00|fe|ff|ff|7";
    static const char kFloatInfo[] = "f6||888888|0|4|C9742400|49742400|49742410|49742410|7";
    // Kind 5 gets no variables, and that is not an error.
    if (a == nullptr || a->kind == 5) return 0;
    if (a->name == nullptr || a->name[0] == 0)
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_INTERNAL, "vqxs_var_table: empty alarm name");
    // A test request shows as 1 even when the alarm is not active. Without one, an inactive alarm
    // shows 0 whatever its state says: state 2 gives 2 while active and 0 otherwise.
    uint8_t state = a->test_request ? 1 : a->active ? a->state : 0;
    uint8_t cell[VQXS_VAR_VALUE_SIZE] = {state};
    std::string name = a->name;
    int rc = vqxs_var_set(t, nullptr, a->number, name.c_str(), nullptr, 0, kByteInfo, cell, true,
                          VQXS_VAR_KIND_ALARM);
    if (rc != 0 || a->kind != 1 || !a->thresholds) return rc;
    // Only the comparisons 1 to 4 are passed on, everything else is shown as 0.
    uint8_t cond = a->comparison >= 1 && a->comparison <= 4 ? a->comparison : 0;
    uint8_t cond_cell[VQXS_VAR_VALUE_SIZE] = {cond};
    rc = vqxs_var_set(t, nullptr, a->number, (name + "/cond").c_str(), nullptr, 0, kByteInfo,
                      cond_cell, true, VQXS_VAR_KIND_ALARM);
    if (rc != 0) return rc;
    uint8_t value_cell[VQXS_VAR_VALUE_SIZE] = {};
    uint32_t bits;
    // The threshold is stored as the float's bits in little-endian order, the form vars_raw_float
    // reads back.
    std::memcpy(&bits, &a->threshold, sizeof bits);
    vqx::put_le32(value_cell, bits);
    rc = vqxs_var_set(t, nullptr, a->number, (name + "/value").c_str(), nullptr, 0, kFloatInfo,
                      value_cell, true, VQXS_VAR_KIND_ALARM);
    if (rc != 0) return rc;
    uint8_t enable_cell[VQXS_VAR_VALUE_SIZE] = {uint8_t(a->active ? 1 : 0)};
    return vqxs_var_set(t, nullptr, a->number, (name + "/enable").c_str(), nullptr, 0, kByteInfo,
                        enable_cell, true, VQXS_VAR_KIND_ALARM);
}

// ---- values --------------------------------------------------------------------------------

double vqxs_var_get_double(const vqxs_var_t *v) {
    // Floats are taken as they are, integers are divided by their decimals: raw 215 under "x5.1"
    // gives 21.5. An unknown type gives 0.0. The valid flag is not looked at, so the caller has to
    // test it.
    double d;
    int64_t i;
    if (vars_type(v->info) == 'f') return double(vars_raw_float(v));
    if (!vars_raw_integer(v, &i)) return 0.0;
    d = double(i);
    int decimals = vars_decimals(v->info);
    if (decimals > 0) d /= double(vars_power10(decimals));
    return d;
}

// The reverse of vqxs_var_get_double. It changes only the value's bytes: the valid flag, the
// change counters and the forwarding are left to the caller.
int vqxs_var_set_double(vqxs_var_t *v, double value) {
    char type = vars_type(v->info);
    uint8_t cell[VQXS_VAR_VALUE_SIZE] = {};
    bool in_range;
    if (type == 'f') {
        // Not a number, infinite, or beyond the float's range: no value of this variable.
        in_range = std::isfinite(value) && std::fabs(value) <= double(FLT_MAX);
        if (in_range) {
            float f = float(value);
            uint32_t bits;
            std::memcpy(&bits, &f, sizeof bits);
            vqx::put_le32(cell, bits);
        }
    } else {
        vqxdb_cell_value_t back;
        // Decoding the zeroed cell is only a test that the type is known; its result is not used.
        if (!vqxdb_value_decode(cell, type, &back))
            return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_INTERNAL, "variable set float error");
        // Truncation toward zero; the result must be a value the type holds. The cell keeps
        // the low bits, and the database layer's decoder (the one table of widths and signs)
        // reads them back: a value outside the type's range does not come back as itself.
        double scaled = std::trunc(value * double(vars_power10(vars_decimals(v->info))));
        // The conversion to int64_t on the next lines is defined only inside its range, so NaN,
        // infinity and huge values must be turned away first.
        in_range = std::isfinite(scaled) && scaled > -9.2e18 && scaled < 9.2e18;
        if (in_range) {
            int64_t i = int64_t(scaled);
            // For type 'b' the value 300 keeps only its low byte 2c, which reads back as 44 and
            // not 300, so it is refused. In the same way -1 under 'w' comes back as 65535.
            vqx::put_le32(cell, uint32_t(uint64_t(i)));
            vqxdb_value_decode(cell, type, &back);
            in_range = back.integer == i;
        }
    }
    // The variable is still untouched here, so it keeps its old value when the new one does not
    // fit.
    if (!in_range)
        return vqxs_error_set(SYS_LOG_DEBUG, VQXS_E_INTERNAL,
                              "variable value %g out of range of type %c", value, type);
    // The type's own bytes only: byte 4 of "r" (its decimals) stays.
    std::memcpy(v->value, cell, std::min<size_t>(vars_value_size(type), 4));
    return 0;
}

// Compares with the precision both sides can show, so that rounding between two formats is not
// taken for a change and written to the device again and again. The order of the arguments
// matters: a missing or not valid s counts as equal, while a p that is not valid counts as
// different from a valid s.
bool vqxs_var_equal(const vqxs_var_t *p, const vqxs_var_t *s) {
    if (s == nullptr || !s->valid) return true;
    if (!p->valid) return false;
    bool pf = vars_type(p->info) == 'f', sf = vars_type(s->info) == 'f';
    int64_t ps = vars_power10(vars_decimals(p->info)), ss = vars_power10(vars_decimals(s->info));
    int64_t a = 0, b = 0;
    // Two floats are equal when they agree to four decimals: 1.00001 and 1.00002 both become
    // 10000.
    if (pf && sf) {
        a = vars_round_half_up(double(vars_raw_float(p)) * 10000.0);
        b = vars_round_half_up(double(vars_raw_float(s)) * 10000.0);
    } else if (pf) {
        if (!vars_raw_integer(s, &b)) return false;
        // The float is brought to the integer's scale and rounded: 21.46 against raw 215 with one
        // decimal becomes 214.6, then 215, and is equal.
        a = vars_round_half_up(double(vars_raw_float(p)) * double(ss));
    } else if (sf) {
        if (!vars_raw_integer(p, &a)) return false;
        b = vars_round_half_up(double(vars_raw_float(s)) * double(ps));
    } else {
        if (!vars_raw_integer(p, &a) || !vars_raw_integer(s, &b)) return false;
        // The side with more decimals loses the extra digits by truncation: raw 2157 with two
        // decimals against raw 215 with one becomes 215, and is equal.
        if (ps > ss)
            a /= ps / ss;
        else if (ss > ps)
            b /= ss / ps;
    }
    return a == b;
}

// ---- configuration and clients -------------------------------------------------------------

namespace {

// The table's variables in name order (the caller holds the table lock). Every change of the
// set of variables moves the description change counter; the count is checked as well.
const std::vector<vqxs_var_t *> &vars_ordered(vqxs_vars_t *t) {
    // Rebuilds the list only after a change, as walking an array at every poll is much cheaper
    // than walking the map. If reserve throws, the list is left empty, and the size test makes the
    // next call build it again.
    if (t->ordered.size() != t->vars.size() || t->ordered_counter != t->change_counter) {
        t->ordered.clear();
        t->ordered.reserve(t->vars.size());
        for (const auto &[name, v] : t->vars)
            t->ordered.push_back(v.get());
        t->ordered_counter = t->change_counter;
    }
    return t->ordered;
}

// Bytes of one variable's values entry at most: valid, kind, value, change counter, writable.
constexpr uint32_t vars_value_entry_max = 1 + 1 + VQXS_VAR_VALUE_SIZE + 4 + 1;

} // namespace

// Every reply carries the change counter and all values. The description (aliases, inputs, names
// and info strings) is added only when the client's counter differs from the table's. The reply is
// sized in full before the first byte is written, so a failure leaves no partial reply behind.
int vqxs_vars_serialize(vqxs_vars_t *t, uint32_t client_counter, pbuf_t *reply) {
    int rc = vqxs_var_lock(t);
    if (rc != 0) return rc;
    // Released however the writer ends.
    struct var_hold {
        vqxs_vars_t *vars;
        ~var_hold() { vqxs_var_unlock(vars); }
    } hold{t};
    bool full = client_counter != t->change_counter;
    const auto no_room = [] {
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_NO_MEMORY, "cannot reserve var reply");
    };
    const std::vector<vqxs_var_t *> *ordered;
    try {
        ordered = &vars_ordered(t);
    } catch (const std::bad_alloc &) {
        return no_room();
    }
    // An upper bound, summed in 64 bits so that it cannot wrap before the test against UINT32_MAX.
    // With a value array of 5 bytes an entry takes at most 12, so 1000 variables without a
    // description need 4 + 12000 bytes.
    uint64_t size = 4 + uint64_t(ordered->size()) * vars_value_entry_max;
    if (full) {
        // Three counts of four bytes: aliases, inputs and variables. The sums below must cover
        // each field that the full part writes, so a field added there has to be added here too.
        size += 12;
        for (const auto &a : t->aliases)
            size += 8 + uint32_t(a.name.size() + a.alias.size()) + 2;
        for (const auto &[seq, d] : t->device_inputs)
            size += 8 + uint32_t(d->title.size() + d->type.size()) + 2 + 2 + 4 + 4 + 1 + 4;
        for (const vqxs_var_t *v : *ordered)
            size += 8 + uint32_t(v->name.size() + v->info.size()) + 2 + 2 + 4 + 4;
    }
    if (size > UINT32_MAX || pbuf_reserve(reply, uint32_t(size)) != 0) return no_room();
    // The space is reserved: the appends below cannot fail.
    pbuf_put_u32(reply, t->change_counter);
    if (full) {
        pbuf_put_u32(reply, uint32_t(t->aliases.size()));
        for (const auto &a : t->aliases) {
            pbuf_put_string(reply, a.name.c_str());
            pbuf_put_string(reply, a.alias.c_str());
        }
        pbuf_put_u32(reply, uint32_t(t->device_inputs.size()));
        for (const auto &[seq, d] : t->device_inputs) {
            pbuf_put_string(reply, d->title.c_str());
            pbuf_put_string(reply, d->type.c_str());
            pbuf_put_i16(reply, d->index);
            pbuf_put_u32(reply, uint32_t(d->number));
            pbuf_put_u32(reply, d->owner);
            pbuf_put_u8(reply, d->kind);
            pbuf_put_u32(reply, d->sequence);
        }
        pbuf_put_u32(reply, uint32_t(ordered->size()));
        // The value entries further down carry no names. A client matches them to this list by
        // position, which is why both loops walk the same ordered list under one lock.
        for (const vqxs_var_t *v : *ordered) {
            pbuf_put_string(reply, v->name.c_str());
            pbuf_put_string(reply, v->info.c_str());
            pbuf_put_i16(reply, int16_t(v->group_type));
            pbuf_put_u32(reply, v->owner);
            // The sequence number refers to an input sent above. Inputs are numbered from 1, so 0
            // is free to mean none.
            pbuf_put_u32(reply, v->device_input != nullptr ? v->device_input->sequence : 0);
        }
    }
    // The values of every poll, written straight into the reserved space. The whole value
    // array is copied (a fixed size, no call), its unused end overwritten by what follows; the
    // variables a few places ahead are fetched meanwhile.
    static_assert(vars_value_entry_max == 7 + sizeof(vqxs_var_t::value));
    uint8_t *start = reply->data + reply->cursor;
    uint8_t *p = start;
    const size_t n = ordered->size();
    constexpr size_t ahead = 8;
    for (size_t i = 0; i < n; ++i) {
        if (i + ahead < n) __builtin_prefetch((*ordered)[i + ahead]);
        const vqxs_var_t *v = (*ordered)[i];
        *p++ = v->valid ? 1 : 0;
        *p++ = v->kind;
        memcpy(p, v->value, sizeof v->value);
        // Only the bytes the type uses remain in the reply: a value of one byte makes an entry of
        // 8 bytes. The full copy stays inside the reserved space even for the last variable,
        // because each entry was counted with the whole array.
        p += v->value_size;
        vqx::put_le32(p, v->change_counter);
        p += 4;
        *p++ = v->writable ? 1 : 0;
    }
    // The loop wrote past the buffer's own functions, so the cursor is moved by hand, and the
    // length grows only when the cursor has passed it.
    reply->cursor += uint32_t(p - start);
    if (reply->length < reply->cursor) reply->length = reply->cursor;
    return 0;
}

int vqxs_vars_load_aliases(vqxs_vars_t *t, cfg_node_t *tree) {
    cfg_iter_t it;
    if (!cfg_children_begin(tree, "var", &it)) return 0;
    while (auto *node = static_cast<cfg_node_t *>(cfg_iter_next_item(&it))) {
        const char *name = cfg_get_value(tree, node, "name");
        const char *alias = cfg_get_value(tree, node, "alias");
        // An incomplete entry is skipped with a warning and the rest is still read. Only a failure
        // to store an alias ends the loading.
        if (name == nullptr || name[0] == 0) {
            vqxs_log(SYS_LOG_WARNING, "conf: missing name for var alias /%s/%s", "var", node->name);
            continue;
        }
        if (alias == nullptr || alias[0] == 0) {
            vqxs_log(SYS_LOG_WARNING, "conf: missing alias for var alias /%s/%s", "var",
                     node->name);
            continue;
        }
        int rc = vqxs_var_alias_set(t, name, alias);
        if (rc != 0) return rc;
    }
    return 0;
}

int vqxs_vars_load_user_vars(vqxs_vars_t *t, cfg_node_t *tree) {
    cfg_iter_t it;
    if (!cfg_children_begin(tree, "user_var", &it)) return 0;
    while (auto *node = static_cast<cfg_node_t *>(cfg_iter_next_item(&it))) {
        const char *name = cfg_get_value(tree, node, "name");
        const char *info = cfg_get_value(tree, node, "info");
        const char *type = cfg_get_value(tree, node, "type");
        if (name == nullptr || name[0] == 0) {
            vqxs_log(SYS_LOG_WARNING, "conf: missing user var name for /%s/%s", "user_var",
                     node->name);
            continue;
        }
        if (info == nullptr || info[0] == 0) {
            vqxs_log(SYS_LOG_WARNING, "conf: missing user var info for /%s/%s", "user_var",
                     node->name);
            continue;
        }
        // The type is tested as text because the numeric read below answers 0 for a missing entry,
        // which could not be told from a configured 0.
        if (type == nullptr || type[0] == 0) {
            vqxs_log(SYS_LOG_WARNING, "conf: missing user var type for /%s/%s", "user_var",
                     node->name);
            continue;
        }
        int kind = cfg_get_int(tree, node, "type", 0);
        unsigned log = cfg_get_uint(tree, node, "log", 0);
        std::string formula;
        std::vector<vqxs_var_symbol_t> symbols;
        const char *function = cfg_get_value(tree, node, "function");
        try {
            if (function != nullptr && function[0] != 0) {
                formula = function;
                // Formulas may be written with a decimal comma, so "0,5*a" is stored as "0.5*a".
                // Every comma is replaced, whatever its place in the text.
                for (char &c : formula)
                    if (c == ',') c = '.';
                // The symbols: section "user_var<entry>", one subsection per symbol.
                std::string section = std::string("user_var") + node->name;
                cfg_iter_t sit;
                if (cfg_children_begin(tree, section.c_str(), &sit)) {
                    while (auto *sub = static_cast<cfg_node_t *>(cfg_iter_next_item(&sit))) {
                        const char *pair = cfg_get_value(tree, sub, "function_var");
                        const char *colon = pair != nullptr ? std::strchr(pair, ':') : nullptr;
                        if (colon == nullptr) continue;
                        // The pair is split at its first colon: "t:S1/T1" gives the symbol "t" for
                        // the variable "S1/T1". Pairs without a colon are passed over silently.
                        symbols.push_back({std::string(pair, colon), std::string(colon + 1)});
                    }
                }
            }
        } catch (...) {
            return vars_no_memory("variable");
        }
        vqxdb_info_t parsed;
        vqxdb_info_parse(&parsed, info);
        // Without an initial value in the info string the variable exists but is not valid until
        // something is stored in it.
        bool valid = (parsed.flags & VQXDB_INFO_FLAG_INITIAL) != 0;
        int rc = vqxs_var_set(t, nullptr, 0, name, nullptr, 0, info, parsed.initial, valid,
                              uint8_t(kind));
        // One variable that cannot be created does not stop the others; the entry is skipped
        // together with its formula and log period.
        if (rc != 0) {
            vqxs_log(SYS_LOG_WARNING, "conf: cannot create user var /%s/%s", "user_var",
                     node->name);
            continue;
        }
        if (!formula.empty() && kind != VQXS_VAR_KIND_COMPUTED) {
            // Only computed variables have formulas; a plain one keeps its value.
            vqxs_log(SYS_LOG_WARNING, "conf: function of a plain user var ignored for /%s/%s",
                     "user_var", node->name);
        } else if (!formula.empty()) {
            // The formula and the log period are set by name, so both have to come after the
            // variable's creation.
            rc = vqxs_var_set_formula(t, name, formula.c_str(), symbols);
            if (rc != 0) return rc;
        }
        if (log != 0) vqxs_var_set_log_period(t, name, log);
    }
    return 0;
}

namespace {

// Replaces the value of key by its name without the site prefix. 1 when the stripped name is
// empty (nothing changed), 0 when replaced, else the failure's status.
int vars_strip_value(cfg_node_t *tree, cfg_node_t *node, const char *key, const char *name) {
    char out[CFG_TEXT_MAX + 1];
    int rc = vqxs_var_name_strip_site(tree, name, out, sizeof out);
    if (rc != 0) return rc;
    // A name that is nothing but the site prefix would become empty and could not be found any
    // more, so the old text stays and the caller is told with 1.
    if (out[0] == 0) return 1;
    rc = cfg_set_string(tree, node, key, out);
    return rc == 0 ? 0 : vqxs_error_config(node, "cannot write %s", key);
}

// The "function_var" pairs of one user variable's symbol section.
int vars_convert_symbols(cfg_node_t *tree, const char *entry) {
    std::string section = std::string("user_var") + entry;
    cfg_iter_t it;
    if (!cfg_children_begin(tree, section.c_str(), &it)) return 0;
    while (auto *sub = static_cast<cfg_node_t *>(cfg_iter_next_item(&it))) {
        const char *pair = cfg_get_value(tree, sub, "function_var");
        // A text over the configuration's limit is left as it is, as are pairs without a colon or
        // without a name after it.
        if (pair == nullptr || std::strlen(pair) > CFG_TEXT_MAX) continue;
        const char *colon = std::strchr(pair, ':');
        if (colon == nullptr || colon[1] == 0) continue;
        char out[CFG_TEXT_MAX + 1];
        int rc = vqxs_var_name_strip_site(tree, colon + 1, out, sizeof out);
        if (rc != 0) return rc;
        if (out[0] == 0) continue;
        // The first part keeps the symbol and its colon, and only the variable's name is replaced:
        // with site "S1", "t:S1/T1" becomes "t:T1".
        std::string text = std::string(pair, colon + 1) + out;
        if (text.size() > CFG_TEXT_MAX) continue;
        rc = cfg_set_string(tree, sub, "function_var", text.c_str());
        if (rc != 0) return vqxs_error_config(sub, "cannot write function_var");
    }
    return 0;
}

} // namespace

// Removes the site prefix from the names in the configuration tree. All three sections and the
// formula symbols have to be converted alike, since these entries refer to each other by name. The
// changes are made in place, so a failure leaves the entries before it converted.
int vqxs_vars_config_convert(cfg_node_t *tree) {
    try {
        cfg_iter_t it;
        if (cfg_children_begin(tree, "var", &it)) {
            while (auto *node = static_cast<cfg_node_t *>(cfg_iter_next_item(&it))) {
                const char *name = cfg_get_value(tree, node, "name");
                if (name == nullptr || name[0] == 0) {
                    vqxs_log(SYS_LOG_WARNING, "conf: missing name for var alias /%s/%s", "var",
                             node->name);
                    continue;
                }
                // A copy of the name is passed because the text belongs to the node whose value is
                // about to be replaced.
                int rc = vars_strip_value(tree, node, "name", std::string(name).c_str());
                // The answer 1 only says that the name was left alone, so just the higher codes
                // end the conversion.
                if (rc > 1) return rc;
            }
        }
        if (cfg_children_begin(tree, "user_var", &it)) {
            while (auto *node = static_cast<cfg_node_t *>(cfg_iter_next_item(&it))) {
                const char *name = cfg_get_value(tree, node, "name");
                if (name == nullptr || name[0] == 0) {
                    vqxs_log(SYS_LOG_WARNING, "conf: missing user var name for /%s/%s",
                             "user_var", node->name);
                    continue;
                }
                int rc = vars_strip_value(tree, node, "name", std::string(name).c_str());
                if (rc > 1) return rc;
                // When the variable's own name was left alone, its formula symbols are left alone
                // as well.
                if (rc == 1) continue;
                const char *function = cfg_get_value(tree, node, "function");
                if (function == nullptr || function[0] == 0) continue;
                rc = vars_convert_symbols(tree, node->name);
                if (rc != 0) return rc;
            }
        }
        if (cfg_children_begin(tree, "modified_var", &it)) {
            while (auto *node = static_cast<cfg_node_t *>(cfg_iter_next_item(&it))) {
                // vars_read_modified compares both names with the variable's name as exact text,
                // so each has to lose its prefix just as the variable's name did.
                for (const char *key : {"modified_name", "buddy"}) {
                    const char *name = cfg_get_value(tree, node, key);
                    if (name == nullptr || name[0] == 0) {
                        vqxs_log(SYS_LOG_WARNING, "conf: missing name for var alias /%s/%s",
                                 "modified_var", node->name);
                        break;
                    }
                    int rc = vars_strip_value(tree, node, key, std::string(name).c_str());
                    if (rc > 1) return rc;
                    if (rc == 1) break;
                }
            }
        }
        return 0;
    } catch (...) {
        // The string copies above may throw, and the exception is turned into a status here so
        // that it does not reach the caller.
        return vqxs_exception_to_status();
    }
}
