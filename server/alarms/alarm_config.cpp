/*
 * Turns the "alarm" section of the configuration tree into typed outputs, groups and actions, and
 * feeds these to an alarm manager, to variables and to clients. Reading parses the outputs first,
 * because an action is valid only if the outputs it refers to were read. Setting the result on a
 * manager moves the lists over and carries running state across to actions whose id and
 * fingerprint match. Conversion, device resolving and the validity check change the tree itself,
 * so the first two affect only a later read. The variable callbacks and the name stripper are
 * shared by the whole process, behind a mutex and an atomic.
 */
#include "alarms/alarm_config.h"

#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <strings.h>

#include "base/status.h"
#include "base/warnings.h"
#include "common/checksum.h"
#include "records/alarm_records.h"

namespace {

// The position of a text is the kind number that vqxs_alarm_kind_from_text returns, and
// vqxs_alarm_action_parse compares that number with the VQXS_ALARM_SOURCE_ constants. The order
// here must therefore follow the values of those constants.
const char *const alcfg_kind_texts[VQXS_ALARM_SOURCE_COUNT] = {
    VQXS_ALARM_KIND_DEVICE, VQXS_ALARM_KIND_VAR,     VQXS_ALARM_KIND_LOG,
    VQXS_ALARM_KIND_DB,     VQXS_ALARM_KIND_GENERAL, VQXS_ALARM_KIND_REPORT};

// Treats a missing key and a key with an empty text alike, which is what gives both of them the
// default in alcfg_int_key.
bool alcfg_empty(const char *s) {
    return s == nullptr || s[0] == '\0';
}

// Cuts the text to size - 1 characters and terminates it; null becomes an empty text. Where a cut
// text would be wrong, as for names, alcfg_required checks the length beforehand.
void alcfg_copy(char *dst, size_t size, const char *src) {
    snprintf(dst, size, "%s", src != nullptr ? src : "");
}

// The text with the blanks around it taken off.
std::string alcfg_trim(const char *s) {
    if (s == nullptr) return {};
    const char *b = s;
    while (*b == ' ' || *b == '\t')
        ++b;
    const char *e = b + strlen(b);
    // Line ends are taken off here but not at the front: " 5\r\n" gives "5", while "\n5" keeps its
    // line break and is then refused by the number readers.
    while (e > b && (e[-1] == ' ' || e[-1] == '\t' || e[-1] == '\r' || e[-1] == '\n'))
        --e;
    return std::string(b, e);
}

// A number as typed: blanks around, '.' or ',' as the separator. False for anything else
// (also for an empty text, trailing characters, not a number or infinity).
bool alcfg_number(const char *text, double *out) {
    std::string t = alcfg_trim(text);
    if (t.empty()) return false;
    // Since every ',' becomes '.', "1,5" reads as 1.5, but "1,234.5" becomes "1.234.5", where
    // parsing stops at the second point and the end check refuses it.
    for (char &c : t)
        if (c == ',') c = '.';
    const char *b = t.c_str();
    // std::from_chars takes no leading '+', so it is stepped over by hand.
    if (*b == '+') ++b;
    double v = 0;
    auto [end, ec] = std::from_chars(b, t.c_str() + t.size(), v);
    // v != v holds just for a NaN, and the two limits catch the infinities, as from_chars accepts
    // the texts "nan" and "inf". The limits also refuse finite values beyond 1e308.
    if (ec != std::errc() || end != t.c_str() + t.size() || v != v || v > 1e308 || v < -1e308)
        return false;
    *out = v;
    return true;
}

// A whole decimal number in [lo, hi]; false for anything else.
bool alcfg_integer(const char *text, long lo, long hi, long *out) {
    std::string t = alcfg_trim(text);
    if (t.empty()) return false;
    const char *b = t.c_str();
    if (*b == '+') ++b;
    long v = 0;
    auto [end, ec] = std::from_chars(b, t.c_str() + t.size(), v);
    // A number too large for long is reported through ec. The end check refuses leftovers, so
    // "12h" and "0x10" fail instead of reading as 12 and 0.
    if (ec != std::errc() || end != t.c_str() + t.size() || v < lo || v > hi) return false;
    *out = v;
    return true;
}

// An integer key with a default when it is missing or empty; false when it is present and not
// a whole number in [lo, hi].
bool alcfg_int_key(const cfg_node_t *tree, const cfg_node_t *node, const char *key, long def,
                   long lo, long hi, long *out) {
    const char *v = cfg_get_value(tree, node, key);
    // The default is not checked against [lo, hi]. A caller can thus pass a default that marks the
    // key as missing.
    if (alcfg_empty(v)) {
        *out = def;
        return true;
    }
    return alcfg_integer(v, lo, hi, out);
}

// "3:7:" lists (general exceptions, report parts): each decimal number followed by ':'; an
// empty or malformed token ends the list, values outside [0, count) are skipped.
void alcfg_flag_list(const char *text, uint8_t *flags, unsigned count) {
    if (alcfg_empty(text)) return;
    char buf[256];
    // The list is split by writing terminators into it, so the work is done on a copy and the text
    // in the tree stays as it is.
    alcfg_copy(buf, sizeof buf, text);
    char *p = buf;
    while (*p != '\0') {
        char *colon = strchr(p, ':');
        if (colon != nullptr) *colon = '\0';
        // With count 8, "3:7:" sets flags 3 and 7, while "3::7:" sets flag 3 alone, because the
        // empty token ends the list. Flags set before that point stay set.
        if (*p == '\0') return;
        char *end = nullptr;
        long v = strtol(p, &end, 10);
        if (end == p || *end != '\0') return;
        // The sign is tested before the cast, as a negative number would turn into a huge unsigned
        // one. A number beyond the range of long comes back from strtol as its limit and is
        // skipped like other values outside the range.
        if (v >= 0 && static_cast<unsigned long>(v) < count) flags[v] = 1;
        if (colon == nullptr) return;
        p = colon + 1;
    }
}

// The full path of a section, "" when it does not fit.
std::string alcfg_path(const cfg_node_t *tree, const cfg_node_t *node) {
    char buf[CFG_COPY_PATH_MAX + 1];
    if (cfg_node_path(tree, node, buf, sizeof buf) != 0) return {};
    return buf[0] == '/' ? buf + 1 : buf; // lookups take it without the leading slash
}

// Every value of a section, in key order.
std::vector<std::pair<std::string, std::string>> alcfg_values(const cfg_node_t *tree,
                                                              const cfg_node_t *node) {
    std::vector<std::pair<std::string, std::string>> out;
    std::string path = alcfg_path(tree, node);
    cfg_iter_t it;
    // A section whose path could not be built looks the same to the caller as a section without
    // values.
    if (path.empty() || !cfg_values_begin(tree, path.c_str(), &it)) return out;
    while (auto *v = static_cast<cfg_value_t *>(cfg_iter_next_item(&it)))
        out.emplace_back(v->key, v->value != nullptr ? v->value : "");
    return out;
}

// Returns a finished list instead of an open iterator, so a caller can recurse or change the tree
// while it goes through the nodes. A null node gives an empty list, which lets callers pass the
// result of cfg_find_node without a test.
std::vector<cfg_node_t *> alcfg_children(const cfg_node_t *tree, const cfg_node_t *node) {
    std::vector<cfg_node_t *> out;
    cfg_iter_t it;
    if (node == nullptr || !cfg_node_children_begin(tree, node, &it)) return out;
    while (auto *c = static_cast<cfg_node_t *>(cfg_iter_next_item(&it)))
        out.push_back(c);
    return out;
}

// CRC-32 over the section's keys and values and those of its subsections, in order; "valid"
// (the check's mark) and "off" (a switch, not a change of the alarm) are left out.
uint32_t alcfg_fingerprint(const cfg_node_t *tree, const cfg_node_t *node, uint32_t crc) {
    for (const auto &[k, v] : alcfg_values(tree, node)) {
        // These keys are skipped in subsections as well. As a result, switching an action off and
        // on again, or marking it during the check, leaves its fingerprint alone and its running
        // state survives vqxs_alarm_manager_set_config.
        if (k == "valid" || k == "off") continue;
        // The + 1 takes the terminating zero into the sum as a separator. Without it, key "ab"
        // with value "c" would give the same bytes as key "a" with value "bc".
        crc = vqx::crc32_update(crc, k.c_str(), k.size() + 1);
        crc = vqx::crc32_update(crc, v.c_str(), v.size() + 1);
    }
    for (cfg_node_t *c : alcfg_children(tree, node)) {
        const char *name = cfg_node_name(tree, c);
        // The brackets mark where a subsection begins and ends, so moving a key from a section
        // into its subsection changes the order of the bytes and not just their nesting.
        crc = vqx::crc32_update(crc, "[", 1);
        if (name != nullptr) crc = vqx::crc32_update(crc, name, strlen(name) + 1);
        crc = alcfg_fingerprint(tree, c, crc);
        crc = vqx::crc32_update(crc, "]", 1);
    }
    return crc;
}

// Sets the reason of an unsound action (the first one found counts).
struct alcfg_fault {
    // Borrowed from the caller and may be null; found still records the fault then.
    // vqxs_alarm_action_config_check parses this way when it needs the verdict without the words.
    char *why;
    size_t size;
    bool found = false;
    // fmt may hold at most one %s. A format without one is fine too, since printf ignores surplus
    // arguments.
    void set(const char *fmt, const char *arg = "") {
        if (found) return;
        found = true;
        if (why != nullptr && size > 0) snprintf(why, size, fmt, arg);
    }
};

// A required text key: copied into dst; false when missing or empty.
bool alcfg_required(const cfg_node_t *tree, const cfg_node_t *node, const char *key, char *dst,
                    size_t size, alcfg_fault &fault) {
    const char *v = cfg_get_value(tree, node, key);
    if (alcfg_empty(v)) {
        fault.set("\"%s\" missing", key);
        return false;
    }
    // A name that does not fit is a fault and is not cut, because a shortened name could refer to
    // something else. The comparison with >= leaves room for the terminating zero.
    if (strlen(v) >= size) {
        fault.set("\"%s\" too long", key);
        return false;
    }
    alcfg_copy(dst, size, v);
    return true;
}

// Both notifications are on unless the key says 0. A malformed number is a fault, and the initial
// 1 stays in place because alcfg_integer writes nothing on failure.
void alcfg_notify_keys(const cfg_node_t *tree, const cfg_node_t *node, vqxs_alarm_action_t *a,
                       alcfg_fault &fault) {
    long on = 1, off = 1;
    if (!alcfg_int_key(tree, node, "state_on", 1, INT32_MIN, INT32_MAX, &on))
        fault.set("\"%s\" not a number", "state_on");
    if (!alcfg_int_key(tree, node, "state_off", 1, INT32_MIN, INT32_MAX, &off))
        fault.set("\"%s\" not a number", "state_off");
    a->state_on = on != 0;
    a->state_off = off != 0;
}

void alcfg_parse_device(const cfg_node_t *tree, const cfg_node_t *node, vqxs_alarm_action_t *a,
                        alcfg_fault &fault) {
    long dev = -1, alarm = -1, delay = 0, param = 0;
    // The default -1 lies inside the range passed here and is caught by dev < 0, so a missing key
    // and a negative number end in the same fault. Device 0 is accepted.
    if (!alcfg_int_key(tree, node, "dev_id", -1, INT32_MIN, INT32_MAX, &dev) || dev < 0 ||
        dev > 0xFFFF)
        fault.set("\"%s\" missing or not a device number", "dev_id");
    // The range covers both the signed and the unsigned reading of 16 bits. After the cast below,
    // 40000 is stored as -25536, and 65535 as -1, which is also the value for a missing key.
    if (!alcfg_int_key(tree, node, "dev_alarm_id", -1, -32768, 65535, &alarm))
        fault.set("\"%s\" not a number", "dev_alarm_id");
    if (!alcfg_int_key(tree, node, "dev_alarm_id_param", 0, 0, UINT32_MAX, &param))
        fault.set("\"%s\" not a number", "dev_alarm_id_param");
    if (!alcfg_int_key(tree, node, "delay", 0, 0, INT32_MAX, &delay))
        fault.set("\"%s\" not a number of seconds", "delay");
    a->dev_id = static_cast<int32_t>(dev);
    a->dev_alarm_id = static_cast<int16_t>(alarm); // kept in 16 bits, as the client writes it
    a->dev_alarm_param = static_cast<uint32_t>(param);
    a->delay = static_cast<int32_t>(delay);
    alcfg_notify_keys(tree, node, a, fault);
}

// Does not stop at the first fault: the remaining fields are still filled, and alcfg_fault keeps
// the first reason. The name, condition, limit and hysteresis are required, while delay and the
// switches have defaults.
void alcfg_parse_var(const cfg_node_t *tree, const cfg_node_t *node, vqxs_alarm_action_t *a,
                     alcfg_fault &fault) {
    alcfg_required(tree, node, "var_name", a->var_name, sizeof a->var_name, fault);
    const char *cond = cfg_get_value(tree, node, "var_cond");
    a->condition = vqxs_alarm_condition_from_text(cond);
    if (a->condition == 0) fault.set("\"%s\" missing or not one of <, <=, >=, >", "var_cond");
    if (!alcfg_number(cfg_get_value(tree, node, "var_value"), &a->threshold))
        fault.set("\"%s\" missing or not a number", "var_value");
    // The hysteresis has no default: a missing key is a fault, and 0 has to be written out.
    if (!alcfg_number(cfg_get_value(tree, node, "var_hysteresis"), &a->hysteresis) ||
        a->hysteresis < 0)
        fault.set("\"%s\" missing or not a number of at least 0", "var_hysteresis");
    long delay = 0, write_db = 0, desc_enable = 0;
    if (!alcfg_int_key(tree, node, "delay", 0, 0, INT32_MAX, &delay))
        fault.set("\"%s\" not a number of seconds", "delay");
    if (!alcfg_int_key(tree, node, "var_write_db", 0, INT32_MIN, INT32_MAX, &write_db))
        fault.set("\"%s\" not a number", "var_write_db");
    if (!alcfg_int_key(tree, node, "var_cond_desc_enable", 0, INT32_MIN, INT32_MAX, &desc_enable))
        fault.set("\"%s\" not a number", "var_cond_desc_enable");
    a->delay = static_cast<int32_t>(delay);
    a->write_db = write_db != 0;
    a->desc_enable = desc_enable != 0;
    // Free text for people, so unlike var_name it may be missing, and it is cut silently when too
    // long.
    alcfg_copy(a->description, sizeof a->description, cfg_get_value(tree, node, "var_cond_desc"));
    alcfg_notify_keys(tree, node, a, fault);
}

void alcfg_parse_log(const cfg_node_t *tree, const cfg_node_t *node, vqxs_alarm_action_t *a,
                     alcfg_fault &fault) {
    // The logger's name goes into var_name and its limit into threshold, the fields a variable
    // alarm uses. This lets alcfg_action_record handle both kinds in one case.
    alcfg_required(tree, node, "log_name", a->var_name, sizeof a->var_name, fault);
    a->condition = vqxs_alarm_condition_from_text(cfg_get_value(tree, node, "log_cond"));
    if (a->condition == 0) fault.set("\"%s\" missing or not one of <, <=, >=, >", "log_cond");
    if (!alcfg_number(cfg_get_value(tree, node, "log_value"), &a->threshold))
        fault.set("\"%s\" missing or not a number", "log_value");
    long on = 1;
    if (!alcfg_int_key(tree, node, "state_on", 1, INT32_MIN, INT32_MAX, &on))
        fault.set("\"%s\" not a number", "state_on");
    a->state_on = on != 0;
    a->state_off = 0; // a logger alarm ends without notice
}

void alcfg_parse_db(const cfg_node_t *tree, const cfg_node_t *node, vqxs_alarm_action_t *a,
                    alcfg_fault &fault) {
    alcfg_required(tree, node, "db_name", a->db_name, sizeof a->db_name, fault);
    long hours = 0;
    // Read with alcfg_integer and not alcfg_int_key, which makes the key required. After a fault
    // hours is still 0, a value no valid action has.
    if (!alcfg_integer(cfg_get_value(tree, node, "db_interval"), 1, 24, &hours))
        fault.set("\"%s\" missing or not a number of hours from 1 to 24", "db_interval");
    a->db_interval = static_cast<uint8_t>(hours);
    alcfg_notify_keys(tree, node, a, fault);
}

// No key of this kind is required. A malformed exception list is no fault either; it merely sets
// fewer flags.
void alcfg_parse_general(const cfg_node_t *tree, const cfg_node_t *node, vqxs_alarm_action_t *a,
                         alcfg_fault &fault) {
    alcfg_flag_list(cfg_get_value(tree, node, "general_exceptions"), a->general_exceptions,
                    VQXS_ALARM_GENERAL_KINDS);
    alcfg_notify_keys(tree, node, a, fault);
}

// Every key has a default: with none present, the interval is 0, the time 9:00 and the mode 0. The
// ranges double as a guard for the casts below, as the largest value, 168, still fits in 8 bits.
void alcfg_parse_report(const cfg_node_t *tree, const cfg_node_t *node, vqxs_alarm_action_t *a,
                        alcfg_fault &fault) {
    long interval = 0, hour = 9, minute = 0, mode = 0, sheet = 0;
    if (!alcfg_int_key(tree, node, "periodical_report_interval", 0, 0, 168, &interval))
        fault.set("\"%s\" not a number of hours from 0 to 168", "periodical_report_interval");
    if (!alcfg_int_key(tree, node, "periodical_report_time_hour", 9, 0, 23, &hour))
        fault.set("\"%s\" not an hour", "periodical_report_time_hour");
    if (!alcfg_int_key(tree, node, "periodical_report_time_min", 0, 0, 59, &minute))
        fault.set("\"%s\" not a minute", "periodical_report_time_min");
    if (!alcfg_int_key(tree, node, "periodical_report_time_mode", 0, 0, 2, &mode))
        fault.set("\"%s\" not 0, 1 or 2", "periodical_report_time_mode");
    if (!alcfg_int_key(tree, node, "periodical_report_sheet_id", 0, INT32_MIN, INT32_MAX, &sheet))
        fault.set("\"%s\" not a number", "periodical_report_sheet_id");
    uint8_t parts[2] = {0, 0};
    alcfg_flag_list(cfg_get_value(tree, node, "periodical_report_parts"), parts, 2);
    a->report_interval = static_cast<uint8_t>(interval);
    a->report_hour = static_cast<uint8_t>(hour);
    a->report_minute = static_cast<uint8_t>(minute);
    a->report_mode = static_cast<uint8_t>(mode);
    a->report_sheet_id = static_cast<int32_t>(sheet);
    // The position in the list picks the part: "0:" gives the alarms bit, "0:1:" both bits, and a
    // missing list gives 0.
    a->report_parts = static_cast<uint8_t>((parts[0] ? VQXS_ALARM_REPORT_PART_ALARMS : 0) |
                                           (parts[1] ? VQXS_ALARM_REPORT_PART_WARNINGS : 0));
    // Fixed for reports; the state_on and state_off keys are not read for this kind.
    a->state_on = 1;
    a->state_off = 0;
}

// Output references ("out_cfg/<n>") and group memberships ("group/<n>").
void alcfg_parse_links(const cfg_node_t *tree, const cfg_node_t *node, vqxs_alarm_action_t *a,
                       alcfg_fault &fault) {
    // When there is no "out_cfg" section the list is empty, and an action without outputs is
    // sound.
    for (cfg_node_t *ref : alcfg_children(tree, cfg_find_node(tree, node, "out_cfg"))) {
        vqxs_alarm_out_ref_t out{};
        long id = 0;
        if (!alcfg_integer(cfg_get_value(tree, ref, "cfg_id"), 1, 0xFFFF, &id)) {
            // A broken output reference makes the whole action invalid, while a broken group
            // membership further down is passed over in silence.
            fault.set("output reference <%s> without an output id", cfg_node_name(tree, ref));
            continue;
        }
        out.cfg_id = static_cast<uint16_t>(id);
        // The other keys of the reference are kept as text, in key order. They can be moved
        // because alcfg_values returns a list of its own that lives until the loop ends.
        for (auto &kv : alcfg_values(tree, ref))
            if (kv.first != "cfg_id") out.params.push_back(std::move(kv));
        a->outputs.push_back(std::move(out));
    }
    for (cfg_node_t *g : alcfg_children(tree, cfg_find_node(tree, node, "group"))) {
        long id = 0;
        // A membership without a group id belongs to no group (the client's reading).
        if (alcfg_integer(cfg_get_value(tree, g, "group_id"), 1, UINT32_MAX, &id) && id != 0)
            a->groups.push_back(static_cast<uint32_t>(id));
    }
}

// For log lines, for example "12 <Pump>"; a long name is cut to fit the buffer.
std::string alcfg_action_label(const vqxs_alarm_action_t &a) {
    char buf[96];
    snprintf(buf, sizeof buf, "%u <%s>", a.id, a.name);
    return buf;
}

// True when every output the action refers to exists; else the first missing one in why.
bool alcfg_outputs_exist(const vqxs_alarm_action_t &a,
                         const std::vector<vqxs_alarm_out_cfg_t> &outputs, char *why, size_t size) {
    for (const vqxs_alarm_out_ref_t &ref : a.outputs) {
        bool found = false;
        // Compares against the outputs that were parsed successfully, so an output that was left
        // out for lack of a type counts as not existing.
        for (const vqxs_alarm_out_cfg_t &o : outputs)
            if (o.id == ref.cfg_id) found = true;
        if (!found) {
            if (why != nullptr && size > 0)
                snprintf(why, size, "output %u does not exist", ref.cfg_id);
            return false;
        }
    }
    return true;
}

// Guards alcfg_ops. Users copy the struct under the lock and call through the copy afterwards, so
// a callback can itself use the functions here without a deadlock.
std::mutex alcfg_ops_mutex;
vqxs_alarm_var_ops_t alcfg_ops{};
// A single pointer, so an atomic is enough and no lock is needed.
std::atomic<vqxs_alarm_name_strip_fn> alcfg_strip{nullptr};

// Output types that work without a device. They are compared without regard to case, so "Email"
// matches, whereas the texts of the action kinds must match exactly.
const char *const alcfg_unbound_outputs[] = {"email", "exec", "sound", "phone"};

bool alcfg_device_bound(const char *type) {
    // An output without a type counts as not bound, which keeps it from being given a device id.
    if (alcfg_empty(type)) return false;
    for (const char *t : alcfg_unbound_outputs)
        if (strcasecmp(type, t) == 0) return false;
    return true;
}

// Device names to ids from every section below "device" that has a name and an id.
void alcfg_device_ids(const cfg_node_t *tree, const cfg_node_t *node,
                      std::map<std::string, long> &ids, int depth) {
    // Bounds the recursion. The first call passes 0, so sections down to nine levels below
    // "device" are looked at.
    if (depth > 8) return;
    for (cfg_node_t *c : alcfg_children(tree, node)) {
        const char *name = cfg_get_value(tree, c, "name");
        long id = 0;
        if (!alcfg_empty(name) && alcfg_integer(cfg_get_value(tree, c, "id"), 1, INT32_MAX, &id))
            ids.emplace(name, id);
        alcfg_device_ids(tree, c, ids, depth + 1);
    }
}

} // namespace

// ---- kinds and conditions ------------------------------------------------------------------

int vqxs_alarm_kind_from_text(const char *type) {
    if (type == nullptr) return -1;
    // Exact comparison, without trimming and with regard to case. The index found is the kind
    // number.
    for (int k = 0; k < VQXS_ALARM_SOURCE_COUNT; ++k)
        if (strcmp(type, alcfg_kind_texts[k]) == 0) return k;
    return -1;
}

// Also takes the 0xFF of an action with an unknown type, for which it gives "?".
const char *vqxs_alarm_kind_text(int kind) {
    return kind >= 0 && kind < VQXS_ALARM_SOURCE_COUNT ? alcfg_kind_texts[kind] : "?";
}

// Returns 0 for anything that is not one of the four signs, null and "=" included. The parsers
// take 0 as a fault, so none of the VQXS_ALARM_COND_ values may be 0.
uint8_t vqxs_alarm_condition_from_text(const char *text) {
    std::string t = alcfg_trim(text);
    if (t == "<") return VQXS_ALARM_COND_LT;
    if (t == "<=") return VQXS_ALARM_COND_LE;
    if (t == ">=") return VQXS_ALARM_COND_GE;
    if (t == ">") return VQXS_ALARM_COND_GT;
    return 0;
}

const char *vqxs_alarm_condition_text(uint8_t condition) {
    switch (condition) {
    case VQXS_ALARM_COND_LT:
        return "<";
    case VQXS_ALARM_COND_LE:
        return "<=";
    case VQXS_ALARM_COND_GE:
        return ">=";
    case VQXS_ALARM_COND_GT:
        return ">";
    default:
        return "?";
    }
}

// ---- reading -------------------------------------------------------------------------------

int vqxs_alarm_action_parse(const cfg_node_t *tree, const cfg_node_t *node, vqxs_alarm_action_t *a,
                            char *why, size_t why_size) {
    if (why != nullptr && why_size > 0) why[0] = '\0';
    if (a == nullptr || node == nullptr)
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_INTERNAL, "alarm action: no section");
    *a = vqxs_alarm_action_t{};
    // Set before any group has been looked at, so an action counts as enabled until
    // vqxs_alarm_groups_update finds one of its groups off.
    a->group_enabled = 1;
    alcfg_fault fault{why, why_size};

    const char *section = cfg_node_name(tree, node);
    long id = 0;
    // The section's name is the action's id. A name that is not a number is a fault, and the id
    // then stays 0.
    if (!alcfg_integer(section, 0, UINT32_MAX, &id))
        fault.set("section <%s> not a number", section);
    a->id = static_cast<uint32_t>(id);
    const char *name = cfg_get_value(tree, node, "alarm_name");
    // A missing or overlong name is no fault. It is replaced by one made from the id, so section
    // 12 becomes "Alarm12"; the id therefore has to be read first.
    if (!alcfg_empty(name) && strlen(name) < VQXS_ALARM_ACTION_NAME_SIZE)
        alcfg_copy(a->name, sizeof a->name, name);
    else
        snprintf(a->name, sizeof a->name, "Alarm%u", a->id);
    // Built from the final name, so it has to follow the choice between the configured and the
    // made-up one.
    snprintf(a->alarm_var, sizeof a->alarm_var, "%s/%s", VQXS_ALARM_VAR_PREFIX, a->name);
    // The presence of the key counts and not its value, so even "off" with the text "0" switches
    // the action off.
    a->off = cfg_get_value(tree, node, "off") != nullptr;
    a->fingerprint = alcfg_fingerprint(tree, node, 0);

    const char *type = cfg_get_value(tree, node, "type");
    int kind = vqxs_alarm_kind_from_text(type);
    // 0xFF lies outside the list of kinds, and vqxs_alarm_config_read uses that to keep such an
    // action out of the lists.
    a->kind = static_cast<uint8_t>(kind < 0 ? 0xFF : kind);
    switch (kind) {
    case VQXS_ALARM_SOURCE_DEVICE:
        alcfg_parse_device(tree, node, a, fault);
        break;
    case VQXS_ALARM_SOURCE_VARIABLE:
        alcfg_parse_var(tree, node, a, fault);
        break;
    case VQXS_ALARM_SOURCE_LOG:
        alcfg_parse_log(tree, node, a, fault);
        break;
    case VQXS_ALARM_SOURCE_DATABASE:
        alcfg_parse_db(tree, node, a, fault);
        break;
    case VQXS_ALARM_SOURCE_GENERAL:
        alcfg_parse_general(tree, node, a, fault);
        break;
    case VQXS_ALARM_SOURCE_REPORT:
        alcfg_parse_report(tree, node, a, fault);
        break;
    default:
        fault.set("unknown type <%s>", type != nullptr ? type : "");
        break;
    }
    // Read for all kinds and also after a fault, so even an invalid action carries its outputs and
    // groups.
    alcfg_parse_links(tree, node, a, fault);
    a->valid = fault.found ? 0 : 1;
    // The action is filled in as far as possible even when an error is returned. Callers here
    // ignore the return value and look at a->valid.
    return fault.found ? VQXS_E_INTERNAL : 0;
}

int vqxs_alarm_out_parse(const cfg_node_t *tree, const cfg_node_t *node, vqxs_alarm_out_cfg_t *o,
                         char *why, size_t why_size) {
    if (why != nullptr && why_size > 0) why[0] = '\0';
    if (o == nullptr || node == nullptr)
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_INTERNAL, "alarm output: no section");
    *o = vqxs_alarm_out_cfg_t{};
    const char *section = cfg_node_name(tree, node);
    o->section = section != nullptr ? section : "";
    const char *type = cfg_get_value(tree, node, "type");
    o->type = type != nullptr ? type : "";
    const char *name = cfg_get_value(tree, node, "name");
    o->name = name != nullptr ? name : "";
    o->off = cfg_get_value(tree, node, "off") != nullptr;
    // All values are kept as text, including the ones read into fields of their own, so settings
    // particular to one output type need no field.
    o->keys = alcfg_values(tree, node);
    long dev = -1;
    // A missing or malformed device id is no fault and gives -1. For the types that need no
    // device, a "device_id" key is ignored.
    if (!alcfg_device_bound(type) ||
        !alcfg_integer(cfg_get_value(tree, node, "device_id"), 0, INT32_MAX, &dev))
        dev = -1;
    o->device_id = static_cast<int32_t>(dev);
    long id = 0;
    // The id comes late on purpose of order: by now the other fields are filled, so they are
    // usable even when the output is refused. 0 is no id, and the upper bound matches the 16 bits
    // of the field.
    if (!alcfg_integer(cfg_get_value(tree, node, "id"), 1, 0xFFFF, &id)) {
        if (why != nullptr && why_size > 0) snprintf(why, why_size, "no output id");
        return VQXS_E_INTERNAL;
    }
    o->id = static_cast<uint16_t>(id);
    if (o->type.empty()) {
        if (why != nullptr && why_size > 0) snprintf(why, why_size, "no type");
        return VQXS_E_INTERNAL;
    }
    return 0;
}

int vqxs_alarm_group_parse(const cfg_node_t *tree, const cfg_node_t *node, vqxs_alarm_group_t *g) {
    if (g == nullptr || node == nullptr) return VQXS_E_INTERNAL;
    *g = vqxs_alarm_group_t{};
    long id = 0, active = 1;
    const char *name = cfg_get_value(tree, node, "name");
    g->name = name != nullptr ? name : "";
    const char *var = cfg_get_value(tree, node, "var_name");
    g->var_name = var != nullptr ? var : "";
    // A missing key means active, but a malformed one means inactive. Negative numbers count as
    // inactive too, because of the comparison with > 0 below.
    if (!alcfg_int_key(tree, node, "active", 1, INT32_MIN, INT32_MAX, &active)) active = 0;
    g->active = active > 0;
    // A group tied to a variable starts off, since its variable has not been read yet.
    // vqxs_alarm_groups_update sets the real state.
    g->on = g->active && g->var_name.empty();
    if (!alcfg_integer(cfg_get_value(tree, node, "id"), 1, UINT32_MAX, &id)) return VQXS_E_INTERNAL;
    g->id = static_cast<uint32_t>(id);
    return 0;
}

int vqxs_alarm_config_read(const cfg_node_t *tree, vqxs_alarm_config_t *out) {
    if (tree == nullptr || out == nullptr) return VQXS_E_INTERNAL;
    // Running out of memory in the lists and strings is turned into an error code here. *out may
    // then hold a part of the configuration.
    try {
        *out = vqxs_alarm_config_t{};
        char why[160];
        cfg_iter_t it;
        // The outputs have to be complete before the actions are read, because alcfg_outputs_exist
        // searches this list.
        if (cfg_children_begin(tree, "alarm/out", &it)) {
            while (auto *node = static_cast<cfg_node_t *>(cfg_iter_next_item(&it))) {
                vqxs_alarm_out_cfg_t o;
                if (vqxs_alarm_out_parse(tree, node, &o, why, sizeof why) != 0) {
                    vqxs_log(SYS_LOG_WARNING, "alarm output <%s> left out: %s",
                             cfg_node_name(tree, node), why);
                    continue;
                }
                out->outputs.push_back(std::move(o));
            }
        }
        if (cfg_children_begin(tree, "alarm/group", &it)) {
            while (auto *node = static_cast<cfg_node_t *>(cfg_iter_next_item(&it))) {
                vqxs_alarm_group_t g;
                if (vqxs_alarm_group_parse(tree, node, &g) != 0) {
                    vqxs_log(SYS_LOG_WARNING, "alarm group <%s> without an id left out",
                             cfg_node_name(tree, node));
                    continue;
                }
                out->groups.push_back(std::move(g));
            }
        }
        out->create_vars = cfg_get_int_at(tree, "alarm/options", "create_vars", 0) != 0;
        if (cfg_children_begin(tree, "alarm/action", &it)) {
            while (auto *node = static_cast<cfg_node_t *>(cfg_iter_next_item(&it))) {
                vqxs_alarm_action_t a;
                vqxs_alarm_action_parse(tree, node, &a, why, sizeof why);
                // The outputs are checked only for an action that is valid so far. Otherwise the
                // reason found by the parser would be overwritten in why.
                if (a.valid && !alcfg_outputs_exist(a, out->outputs, why, sizeof why)) a.valid = 0;
                // Unlike a broken output or group, an invalid action is counted and logged but
                // stays in the list of its kind, marked with valid = 0.
                if (!a.valid) {
                    ++out->invalid;
                    vqxs_log(SYS_LOG_WARNING, "alarm action %s invalid: %s",
                             alcfg_action_label(a).c_str(), why);
                }
                // An action of unknown type has no list to go to. It is dropped here but has
                // already been counted in invalid.
                if (a.kind < VQXS_ALARM_SOURCE_COUNT) out->actions[a.kind].push_back(std::move(a));
            }
        }
    } catch (const std::bad_alloc &) {
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_NO_MEMORY,
                              "alarm configuration: out of memory");
    }
    return 0;
}

// Takes the lists out of *config, which is left without useful content. Pointers and references
// into the manager's old lists are no longer valid afterwards.
void vqxs_alarm_manager_set_config(vqxs::alarm_manager *m, vqxs_alarm_config_t *config) {
    for (int k = 0; k < VQXS_ALARM_SOURCE_COUNT; ++k) {
        std::vector<vqxs_alarm_action_t> &old = m->actions[k];
        for (vqxs_alarm_action_t &a : config->actions[k]) {
            for (const vqxs_alarm_action_t &o : old) {
                // Both id and fingerprint must match, within the same kind. Changing var_value
                // from 5 to 6 alters the fingerprint, so that action starts afresh, with no
                // pending time and no active alarm number.
                if (o.id != a.id || o.fingerprint != a.fingerprint) continue;
                // Same action: what it was doing and what operators asked of it stays.
                a.test_request = o.test_request;
                memcpy(a.test_user, o.test_user, sizeof a.test_user);
                a.manual_end_tick = o.manual_end_tick;
                memcpy(a.manual_text, o.manual_text, sizeof a.manual_text);
                memcpy(a.manual_user, o.manual_user, sizeof a.manual_user);
                a.on = o.on;
                a.pending_tick = o.pending_tick;
                a.active_number = o.active_number;
                break;
            }
        }
        // Has to come after the copying above, because old refers to this very list. group_enabled
        // is not carried over and is 1 again until the next vqxs_alarm_groups_update.
        m->actions[k] = std::move(config->actions[k]);
    }
    m->outputs = std::move(config->outputs);
    m->groups = std::move(config->groups);
    m->create_vars = config->create_vars;
}

// ---- checks and conversions ----------------------------------------------------------------

int vqxs_alarm_action_config_check(cfg_node_t *tree, vqxs_warnings_t *warnings, uint8_t *flag) {
    if (flag != nullptr) *flag = 0;
    if (tree == nullptr) return VQXS_E_INTERNAL;
    // Supplies the outputs that the actions are judged against, and the valid actions that are
    // counted for the warnings below.
    vqxs_alarm_config_t config;
    int rc = vqxs_alarm_config_read(tree, &config);
    if (rc != 0) return rc;
    // Mark the sections, each judged on its own.
    uint32_t invalid = 0;
    cfg_iter_t it;
    if (cfg_children_begin(tree, "alarm/action", &it)) {
        // The nodes are collected first because the next loop sets and deletes values in the tree,
        // which should not happen under an open iterator.
        std::vector<cfg_node_t *> nodes;
        while (auto *node = static_cast<cfg_node_t *>(cfg_iter_next_item(&it)))
            nodes.push_back(node);
        for (cfg_node_t *node : nodes) {
            vqxs_alarm_action_t a;
            // No buffer for the reason: vqxs_alarm_config_read above has already logged it.
            vqxs_alarm_action_parse(tree, node, &a, nullptr, 0);
            bool sound = a.valid && alcfg_outputs_exist(a, config.outputs, nullptr, 0);
            if (!sound) {
                ++invalid;
                // The mark is "0" or absent; a sound action gets no "1", its old mark is deleted
                // instead. A section without a mark that is sound is not touched.
                rc = cfg_set_string(tree, node, "valid", "0");
                if (rc != 0)
                    return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_SYSTEM, rc,
                                              "alarm check: cannot mark an action invalid");
            } else if (cfg_get_value(tree, node, "valid") != nullptr) {
                cfg_delete_value(tree, node, "valid");
            }
        }
    }
    // Set before the warnings are dealt with, so the caller gets the verdict even if these fail or
    // are not wanted.
    if (flag != nullptr) *flag = invalid != 0;
    if (warnings == nullptr) return 0;
    auto count = [&](int kind) {
        size_t n = 0;
        // valid is 0 or 1, so adding it counts the valid actions. Switched-off ones are included,
        // as off plays no part in valid.
        for (const vqxs_alarm_action_t &a : config.actions[kind])
            n += a.valid;
        return n;
    };
    // One row for each possible warning: whether it applies, how severe it is and which kind it
    // has. The last three apply when no valid action of the given kind exists.
    struct {
        bool raise;
        uint8_t state;
        int16_t kind;
    } const raised[] = {
        {invalid != 0, VQXS_WARNING_ERROR, VQXS_WARNING_ALARM_CONFIG},
        {count(VQXS_ALARM_SOURCE_DATABASE) == 0, VQXS_WARNING_WARNING,
         VQXS_WARNING_ALARM_NO_REGISTRATION},
        {count(VQXS_ALARM_SOURCE_GENERAL) == 0, VQXS_WARNING_WARNING, VQXS_WARNING_ALARM_NO_GLOBAL},
        {count(VQXS_ALARM_SOURCE_DEVICE) == 0, VQXS_WARNING_WARNING, VQXS_WARNING_ALARM_NO_DEVICES},
    };
    rc = vqxs_warnings_remove(warnings, VQXS_WARNING_CAT_ALARMS, 0, 0, 0);
    for (const auto &r : raised) {
        // After a failed removal or add, the remaining rows are passed over, and that first error
        // is what the function returns.
        if (!r.raise || rc != 0) continue;
        rc = vqxs_warnings_add(warnings, r.state, VQXS_WARNING_CAT_ALARMS, r.kind, 0, 0);
    }
    return rc;
}

// Fills in "device_id" from the name in "device". vqxs_alarm_out_parse takes the device from
// "device_id" alone, so this has to run before the configuration is read.
int vqxs_alarm_out_config_resolve_devices(cfg_node_t *tree) {
    if (tree == nullptr) return VQXS_E_INTERNAL;
    std::map<std::string, long> ids;
    cfg_node_t *devices = cfg_find_node(tree, tree, "device");
    if (devices != nullptr) alcfg_device_ids(tree, devices, ids, 0);
    cfg_iter_t it;
    if (!cfg_children_begin(tree, "alarm/out", &it)) return 0;
    while (auto *node = static_cast<cfg_node_t *>(cfg_iter_next_item(&it))) {
        const char *type = cfg_get_value(tree, node, "type");
        // An id that is already there wins over the name, so running this a second time changes
        // nothing that is resolved.
        if (!alcfg_device_bound(type) || !alcfg_empty(cfg_get_value(tree, node, "device_id")))
            continue;
        const char *device = cfg_get_value(tree, node, "device");
        if (alcfg_empty(device)) continue;
        long id = -1;
        if (auto found = ids.find(device); found != ids.end()) id = found->second;
        if (id < 0) {
            // An unknown name is no error: the output keeps no id, is read with device_id -1, and
            // the others are still resolved.
            vqxs_log(SYS_LOG_WARNING, "alarm output <%s>: no device named <%s>",
                     cfg_node_name(tree, node), device);
            continue;
        }
        int rc = cfg_set_int(tree, node, "device_id", static_cast<int>(id));
        if (rc != 0)
            return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_SYSTEM, rc,
                                      "alarm output <%s>: cannot write the device id",
                                      cfg_node_name(tree, node));
    }
    return 0;
}

// Null takes the function away again; the step from revision 2 then leaves the names as they are.
void vqxs_alarm_config_set_name_strip(vqxs_alarm_name_strip_fn strip) {
    alcfg_strip.store(strip);
}

int vqxs_alarm_config_convert(cfg_node_t *tree, int revision) {
    auto fail = [revision]() {
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_CONFIG_INVALID,
                              "config file convert error from revision %d", revision);
    };
    if (tree == nullptr) return fail();
    if (revision != 2 && revision != 5) return 0; // steps 0, 3 and 4 change no alarm key
    cfg_iter_t it;
    if (!cfg_children_begin(tree, "alarm/action", &it)) return 0;
    // Collected before any change, as the loop below adds nodes and deletes values inside these
    // sections.
    std::vector<cfg_node_t *> nodes;
    while (auto *node = static_cast<cfg_node_t *>(cfg_iter_next_item(&it)))
        nodes.push_back(node);
    vqxs_alarm_name_strip_fn strip = alcfg_strip.load();
    for (cfg_node_t *node : nodes) {
        if (revision == 2) {
            if (strip == nullptr) continue;
            for (const char *key : {"var_name", "log_name", "db_name"}) {
                const char *name = cfg_get_value(tree, node, key);
                if (alcfg_empty(name)) continue;
                char stripped[CFG_TEXT_MAX + 1];
                // If stripping fails or would leave nothing, the old name is kept and the
                // conversion goes on. Only a failed write to the tree ends it with an error.
                if (strip(tree, name, stripped, sizeof stripped) != 0 || stripped[0] == '\0')
                    continue;
                if (strcmp(stripped, name) == 0) continue;
                std::string keep = stripped;
                if (cfg_set_string(tree, node, key, keep.c_str()) != 0) return fail();
            }
            continue;
        }
        // Step 5: the single output reference becomes the first entry of the output list.
        const char *out_id = cfg_get_value(tree, node, "out_id");
        if (out_id == nullptr) continue;
        long id = 0;
        if (alcfg_integer(out_id, 1, 0xFFFF, &id)) {
            cfg_node_t *list = cfg_find_node(tree, node, "out_cfg");
            bool taken = false;
            // If the list already refers to this output, no second reference is added and just the
            // old key goes.
            for (cfg_node_t *ref : alcfg_children(tree, list))
                if (cfg_get_int(tree, ref, "cfg_id", 0) == id) taken = true;
            if (!taken) {
                // The first free entry number.
                char entry[32];
                // With "out_id" 4 and an existing "out_cfg/0" for output 2, number 0 is taken and
                // 1 is free, so "out_cfg/1" is added with "cfg_id" 4. The loop ends because the
                // list has finitely many entries.
                for (unsigned n = 0;; ++n) {
                    snprintf(entry, sizeof entry, "out_cfg/%u", n);
                    if (cfg_find_node(tree, node, entry) == nullptr) break;
                }
                cfg_node_t *ref = cfg_add_node(tree, node, entry);
                if (ref == nullptr || cfg_set_int(tree, ref, "cfg_id", static_cast<int>(id)) != 0)
                    return fail();
            }
        } else {
            vqxs_log(SYS_LOG_WARNING, "alarm action <%s>: output reference <%s> dropped",
                     cfg_node_name(tree, node), out_id);
        }
        // Deleted last, because out_id is used up to the log line above, and because a failure
        // while adding then leaves the old reference in place. Once the key is gone, a further run
        // skips this action.
        if (!cfg_delete_value(tree, node, "out_id")) return fail();
    }
    return 0;
}

// ---- groups --------------------------------------------------------------------------------

bool vqxs_alarm_action_is_active(const vqxs_alarm_action_t *a) {
    // Combines the action's own switch with the state of its groups. Whether the configuration was
    // sound, a->valid, plays no part here.
    return a != nullptr && !a->off && a->group_enabled;
}

// Works in two passes: first the state of each group is settled, then the actions are set from it.
// Returns how many actions changed, not how many groups.
uint32_t vqxs_alarm_groups_update(vqxs::alarm_manager *m) {
    std::map<uint32_t, bool> on;
    for (vqxs_alarm_group_t &g : m->groups) {
        bool state = g.active != 0;
        if (state && !g.var_name.empty()) {
            double v = 0;
            // A variable that cannot be read switches the group off, as does a value of 0 or
            // below.
            state = vqxs_alarm_var_read(g.var_name.c_str(), &v) == 0 && v > 0;
        }
        g.on = state;
        on[g.id] = state;
    }
    uint32_t changed = 0;
    for (auto &list : m->actions) {
        for (vqxs_alarm_action_t &a : list) {
            uint8_t enabled = 1;
            for (uint32_t id : a.groups) {
                auto found = on.find(id);
                // One group that is off is enough to disable the action. With group 3 on and 5
                // off, an action in both is disabled; a membership in an id that no group has is
                // ignored.
                if (found != on.end() && !found->second) enabled = 0;
            }
            if (a.group_enabled != enabled) ++changed;
            a.group_enabled = enabled;
        }
    }
    return changed;
}

// ---- variables -----------------------------------------------------------------------------

void vqxs_alarm_set_var_ops(const vqxs_alarm_var_ops_t *ops) {
    std::lock_guard<std::mutex> g(alcfg_ops_mutex);
    // The struct is copied, but what ctx points to is not. A call that took its copy earlier can
    // still be using the previous ctx after this returns, so ctx has to outlive such calls.
    alcfg_ops = ops != nullptr ? *ops : vqxs_alarm_var_ops_t{};
}

int vqxs_alarm_var_read(const char *name, double *value) {
    vqxs_alarm_var_ops_t ops;
    {
        // The lock covers the copy alone; the callback runs without it and may take as long as it
        // needs.
        std::lock_guard<std::mutex> g(alcfg_ops_mutex);
        ops = alcfg_ops;
    }
    if (ops.read == nullptr || alcfg_empty(name) || value == nullptr) return VQXS_E_INTERNAL;
    // Whatever error the callback reports becomes VQXS_E_INTERNAL, so callers can tell success
    // from failure but not the cause.
    return ops.read(ops.ctx, name, value) == 0 ? 0 : VQXS_E_INTERNAL;
}

void vqxs_alarm_action_var_state(const vqxs_alarm_action_t *a, bool create_vars,
                                 vqxs_alarm_var_state_t *out) {
    *out = vqxs_alarm_var_state_t{};
    out->number = a->id;
    out->kind = a->kind;
    out->name = a->alarm_var;
    out->test_request = a->test_request != 0;
    out->active = vqxs_alarm_action_is_active(a);
    out->state = a->on ? 1 : 0;
    // Limits are offered just for variable alarms, and only if "create_vars" is set in the
    // options. comparison and threshold are filled in regardless.
    out->thresholds = create_vars && a->kind == VQXS_ALARM_SOURCE_VARIABLE;
    out->comparison = a->condition;
    // Narrowed to float, so a limit such as 0.1 arrives with fewer digits than the action holds.
    out->threshold = static_cast<float>(a->threshold);
}

int vqxs_alarm_manager_publish_vars(vqxs::alarm_manager *m) {
    vqxs_alarm_var_ops_t ops;
    {
        std::lock_guard<std::mutex> g(alcfg_ops_mutex);
        ops = alcfg_ops;
    }
    // Nobody to publish to is not an error.
    if (ops.publish == nullptr) return 0;
    int first = 0;
    for (int k = 0; k < VQXS_ALARM_SOURCE_COUNT; ++k) {
        // Reports have no alarm state to show, so they get no variable. Switched-off actions of
        // the other kinds are published, with active set to false.
        if (k == VQXS_ALARM_SOURCE_REPORT) continue;
        for (const vqxs_alarm_action_t &a : m->actions[k]) {
            vqxs_alarm_var_state_t s;
            vqxs_alarm_action_var_state(&a, m->create_vars != 0, &s);
            int rc = ops.publish(ops.ctx, &s);
            // A failure does not stop the loop. The remaining actions are still published, and the
            // first error is returned at the end.
            if (rc != 0 && first == 0) first = rc;
        }
    }
    return first;
}

// ---- clients -------------------------------------------------------------------------------

namespace {

// Fills the common fields for each kind and then those of the kind at hand; fields that do not
// apply keep the defaults of the fresh record.
void alcfg_action_record(const vqxs_alarm_action_t &a, vqx_alarm_action_rec_t *r) {
    *r = vqx_alarm_action_rec_t{};
    r->id = a.id;
    r->enabled = !a.off;
    r->group_active = a.group_enabled != 0;
    r->state_on = a.state_on != 0;
    r->state_off = a.state_off != 0;
    r->delay = a.delay;
    r->kind = a.kind;
    alcfg_copy(r->name, sizeof r->name, a.name);
    switch (a.kind) {
    case VQXS_ALARM_SOURCE_DEVICE:
        // A valid device id fits in 16 bits because the parser limits it to 0xFFFF. The -1 of an
        // invalid action goes out as 65535.
        r->device = static_cast<uint16_t>(a.dev_id);
        r->event = a.dev_alarm_id;
        r->parameter = a.dev_alarm_param;
        break;
    case VQXS_ALARM_SOURCE_VARIABLE:
    case VQXS_ALARM_SOURCE_LOG:
        alcfg_copy(r->source, sizeof r->source, a.var_name);
        r->condition = a.condition;
        r->threshold = a.threshold;
        r->write_db = a.write_db != 0;
        r->hysteresis = a.hysteresis;
        r->has_description = a.desc_enable != 0;
        alcfg_copy(r->description, sizeof r->description, a.description);
        break;
    case VQXS_ALARM_SOURCE_DATABASE:
        alcfg_copy(r->source, sizeof r->source, a.db_name);
        // For this kind the condition field carries the interval in hours, 1 to 24, and not a
        // comparison.
        r->condition = a.db_interval;
        break;
    case VQXS_ALARM_SOURCE_GENERAL:
        r->on = a.on != 0;
        break;
    default:
        break;
    }
}

} // namespace

// Writes the change counter, then the number of records, then the records. After an error the
// reply may hold a part of this.
int vqxs_alarm_actions_serialize(vqxs::alarm_manager *m, pbuf_t *reply, uint32_t client_counter) {
    int rc = pbuf_put_u32(reply, m->changes);
    // The counter goes out in either case. If the client already has this state, the reply ends
    // here, and the missing record count tells it that nothing follows. The test is for equality,
    // so a client with a higher counter gets the full list too.
    if (rc != 0 || client_counter == m->changes) return rc;
    uint32_t count = 0;
    // Leaves out the reports and relies on VQXS_ALARM_SOURCE_REPORT being the highest kind. The
    // loop below must cover the same kinds, or the count would not match the records.
    for (int k = 0; k < VQXS_ALARM_SOURCE_REPORT; ++k)
        count += static_cast<uint32_t>(m->actions[k].size());
    if ((rc = pbuf_put_u32(reply, count)) != 0) return rc;
    for (int k = 0; k < VQXS_ALARM_SOURCE_REPORT; ++k) {
        for (const vqxs_alarm_action_t &a : m->actions[k]) {
            vqx_alarm_action_rec_t r;
            alcfg_action_record(a, &r);
            if ((rc = vqx_alarm_action_rec_field(reply, PBUF_MODE_ENCODE, &r, nullptr)) != 0)
                return rc;
        }
    }
    return 0;
}
