// The server configuration object: names, ids, new sections, look-ups, deletes, logins, user
// variables and the folder check, on the tree in memory.
#include "srvcfg/site_config_tree.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "common/password.h"
#include "common/sys/error.h"
#include "common/sys/file.h"
#include "common/sys/time.h"
#include "controls/controls_string_ids.h"
#include "srvcfg/server_config_keys.h"
#include "srvcfg/srvcfg_string_ids.h"

namespace {

// The function-local static is built on first use, so a caller in another translation unit's
// start-up code still gets a constructed object. The reference lets SiteConfigSetFolderChooser
// replace the same object that CheckDirectories reads.
site_config_folder_chooser_t &sitecfg_folder_chooser() {
    static site_config_folder_chooser_t chooser;
    return chooser;
}

// Shared by the whole program like the chooser above, not kept per CSiteConfig. The two hooks in
// it may be unset: MakeAlarmName and sitecfg_var_display_name test them before the call and fall
// back to "?" or the plain name.
site_config_alarm_texts_t &sitecfg_alarm_texts() {
    static site_config_alarm_texts_t texts;
    return texts;
}

// A device path that starts with this prefix names another device through which it is reached, as
// in "device:gw/ZT652".
constexpr const char *sitecfg_tunnel_prefix = "device:";
// The characters of the prefix without its terminator. It is both the length compared and the
// distance skipped to the name, so it must change together with the prefix.
constexpr size_t sitecfg_tunnel_prefix_length = 7;
// An alarm's name has at most this many characters.
constexpr size_t sitecfg_alarm_name_max = 63;
// Default alarm names tried before giving up.
constexpr int sitecfg_alarm_name_attempts = 1000;

// Null equals nothing, not even another null. A section without the key, or a search for a null
// name, therefore matches no entry, and the look-ups below need no null tests of their own.
bool sitecfg_equal(const char *a, const char *b) {
    return a != nullptr && b != nullptr && std::strcmp(a, b) == 0;
}

// The value of key in node as an unsigned number by the configuration's integer rule (a
// negative text wraps as the engine reads it).
unsigned sitecfg_uint(const cfg_node_t *tree, const cfg_node_t *node, const char *key, int def) {
    // Only a missing key gives def. With a def of 0 a missing id and an id of "0" read the same,
    // which is why the callers that delete or test by id turn 0 away or test that the key exists.
    const char *v = cfg_get_value(tree, node, key);
    return static_cast<unsigned>(v != nullptr ? ConfigTextToInt(v) : def);
}

// The children of the section of path, in order (empty when it is missing). The nodes stay
// valid while nothing is deleted.
std::vector<cfg_node_t *> sitecfg_children(const cfg_node_t *tree, const cfg_node_t *section) {
    // A copy of the node pointers rather than a live walk, so the loop over the result may delete
    // things below each node, as RemoveAlarmGroup does below the alarms.
    std::vector<cfg_node_t *> out;
    cfg_iter_t it;
    // A null section is accepted here, so callers hand over the result of cfg_find_node without
    // testing it; a missing section then behaves as an empty one.
    if (section == nullptr || !cfg_node_children_begin(tree, section, &it)) return out;
    while (void *item = cfg_iter_next_item(&it))
        out.push_back(static_cast<cfg_node_t *>(item));
    return out;
}

// The first child of section for which match is true; null when none.
template <class Match>
cfg_node_t *sitecfg_first(const cfg_node_t *tree, const cfg_node_t *section, Match match) {
    // The walk stops at the first match, so of several entries with the same name or id the
    // earliest in the configuration is the one found. The node comes back writable even from a
    // const tree, since the changing methods share this search.
    cfg_iter_t it;
    if (section == nullptr || !cfg_node_children_begin(tree, section, &it)) return nullptr;
    while (void *item = cfg_iter_next_item(&it)) {
        auto *node = static_cast<cfg_node_t *>(item);
        if (match(node)) return node;
    }
    return nullptr;
}

// Deletes every matching child. The matches are taken in one walk before the first delete, so
// no deleted section is visited (what a walk started again after each delete gives, in one
// pass). The number deleted.
template <class Match> int sitecfg_delete_all(cfg_node_t *tree, cfg_node_t *section, Match match) {
    // match runs only while the section is still whole, so it may read any node of the section.
    // The section itself stays, even when its last child goes.
    std::vector<cfg_node_t *> doomed;
    for (cfg_node_t *node : sitecfg_children(tree, section))
        if (match(node)) doomed.push_back(node);
    for (cfg_node_t *node : doomed)
        cfg_node_delete(tree, node);
    return static_cast<int>(doomed.size());
}

// Characters that no device or output name holds; alarm names may hold the slashes.
bool sitecfg_forbidden(char c, bool slashes) {
    switch (c) {
    case ':':
    case ';':
    case '`':
    case '\'':
    case '"':
    case '|':
        return true;
    // With slashes true these two are refused as well. Device names need that:
    // SiteConfigTunnelParent ends a name at the first '/' or ':', so a name holding one would be
    // cut short inside a tunnel path.
    case '/':
    case '\\':
        return slashes;
    default:
        return false;
    }
}

// Testing single bytes is enough for UTF-8 text, because the refused characters are all ASCII and
// the bytes of a longer character are 0x80 or above. The name must not be null.
bool sitecfg_has_forbidden(const char *name, bool slashes) {
    for (const char *p = name; *p != '\0'; ++p)
        if (sitecfg_forbidden(*p, slashes)) return true;
    return false;
}

// Characters of a UTF-8 text (bytes that do not continue a character).
size_t sitecfg_utf8_length(const char *text) {
    size_t n = 0;
    // Continuation bytes have the form 10xxxxxx and are skipped. "zł" is the three bytes 7A C5 82:
    // 82 does not count, so the length is 2.
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p != 0; ++p)
        if ((*p & 0xC0) != 0x80) ++n;
    return n;
}

// Writes one code point in one, two or three bytes; there is no four-byte form, so cp must stay at
// or below 0xFFFF. For 0x142 the two-byte branch gives 0xC0 | 5 and 0x80 | 2, that is C5 82.
void sitecfg_append_utf8(std::string &out, unsigned cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The lower-case form of the Latin letters of a UTF-8 text (ASCII, Latin-1 and Latin
// Extended-A, where the Polish letters are); everything else is copied unchanged.
std::string sitecfg_lower(const std::string &text) {
    std::string out;
    out.reserve(text.size());
    const auto *p = reinterpret_cast<const unsigned char *>(text.c_str());
    const auto *end = p + text.size();
    while (p < end) {
        if (p[0] < 0x80) {
            // Plain arithmetic on 'A' to 'Z' instead of tolower keeps the result independent of
            // the process locale.
            out += static_cast<char>(p[0] >= 'A' && p[0] <= 'Z' ? p[0] + 32 : p[0]);
            ++p;
            continue;
        }
        // Decodes a character only when it is a full two-byte sequence: the lead byte is 110xxxxx
        // and a continuation byte follows before the end. All the letters changed below lie in
        // that range.
        if ((p[0] & 0xE0) == 0xC0 && p + 1 < end && (p[1] & 0xC0) == 0x80) {
            unsigned cp = ((p[0] & 0x1Fu) << 6) | (p[1] & 0x3Fu);
            // Latin-1 capitals lie 0x20 below their small letters; 0xD7 is the multiplication sign
            // and has no case. In Latin Extended-A the two forms are neighbours, but whether the
            // capital is even or odd changes by range. Ą is 0x104, even, and becomes 0x105; Ł is
            // 0x141, odd in 0x139 to 0x148, and becomes 0x142. Ÿ at 0x178 is the exception whose
            // small letter is back in Latin-1.
            if (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7)
                cp += 0x20;
            else if (cp >= 0x100 && cp <= 0x137 && cp % 2 == 0)
                cp += 1;
            else if (cp >= 0x139 && cp <= 0x148 && cp % 2 == 1)
                cp += 1;
            else if (cp >= 0x14A && cp <= 0x177 && cp % 2 == 0)
                cp += 1;
            else if (cp == 0x178)
                cp = 0xFF;
            else if (cp >= 0x179 && cp <= 0x17E && cp % 2 == 1)
                cp += 1;
            sitecfg_append_utf8(out, cp);
            p += 2;
            continue;
        }
        // Bytes of three-byte and four-byte characters, and bytes that form no valid pair, pass
        // through one at a time, so such text comes out as it went in.
        out += static_cast<char>(*p++);
    }
    return out;
}

std::string sitecfg_trim(const std::string &text) {
    const char *blanks = " \t\r\n\v\f";
    size_t first = text.find_first_not_of(blanks);
    // A text of blanks alone becomes empty, which CheckAlarmName then refuses as no name.
    if (first == std::string::npos) return std::string();
    size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

// The value of key when present and not empty (what a condition requires).
const char *sitecfg_required(const cfg_node_t *tree, const cfg_node_t *node, const char *key) {
    // Missing and empty are folded into null, so MakeAlarmName can reject an incomplete condition
    // with one kind of test.
    const char *v = cfg_get_value(tree, node, key);
    return v != nullptr && *v != '\0' ? v : nullptr;
}

// The device id of an alarm whose condition loads as a device condition; -1 for any other.
int sitecfg_device_condition_id(const cfg_node_t *tree, const cfg_node_t *alarm) {
    // The result stays signed so that -1 can mean no device. Callers must test for >= 0 before
    // they convert it to unsigned, or -1 would turn into the largest id.
    if (!sitecfg_equal(cfg_get_value(tree, alarm, "type"), "device")) return -1;
    int id = cfg_get_int(tree, alarm, "dev_id", -1);
    return id >= 0 ? id : -1;
}

std::string sitecfg_var_display_name(CSite *site, const char *name) {
    // Without the hook the variable's own name is used, so a default alarm name can be made before
    // any texts are set.
    const auto &hook = sitecfg_alarm_texts().var_display_name;
    return hook ? hook(site, name) : std::string(name);
}

// "a//b" becomes "a/b" (every doubled separator collapsed).
std::string sitecfg_collapse_separators(const std::string &path) {
    std::string out;
    for (char c : path) {
        // Compares with the last character written, not the last one read, so a run of any length
        // shrinks to one: "a///b" also gives "a/b".
        if (c == '/' && !out.empty() && out.back() == '/') continue;
        out += c;
    }
    return out;
}

// A section path without its leading separators.
std::string sitecfg_plain_path(const char *path) {
    // Null gives an empty path. "/device/5" becomes "device/5", the form in which
    // CheckDeviceOrOutputName builds the paths it compares with; separators at the end are kept.
    if (path == nullptr) return std::string();
    while (*path == '/')
        ++path;
    return path;
}

} // namespace

// ---- Hooks and free helpers -------------------------------------------------------------

void SiteConfigSetFolderChooser(site_config_folder_chooser_t chooser) {
    // Replaces the chooser set before. While none is set, CheckDirectories answers false as soon
    // as it meets a missing folder.
    sitecfg_folder_chooser() = std::move(chooser);
}

void SiteConfigSetAlarmTexts(site_config_alarm_texts_t texts) {
    sitecfg_alarm_texts() = std::move(texts);
}

// The order used by ListAlarmsOfType: negative, zero or positive as with strcmp, but with missing
// names allowed.
int CompareAlarmNames(const CAlarmListItem &a, const CAlarmListItem &b) {
    // A missing name sorts before any present one, and two missing names are equal: with only a
    // missing the result is 0 - 1 = -1.
    if (a.name == nullptr || b.name == nullptr) return (a.name != nullptr) - (b.name != nullptr);
    // Read as unsigned bytes so that letters outside ASCII, whose bytes are 0x80 or more, sort
    // after the ASCII ones; a signed char would put them first.
    const auto *x = reinterpret_cast<const unsigned char *>(a.name);
    const auto *y = reinterpret_cast<const unsigned char *>(b.name);
    while (*x != 0 && *x == *y)
        ++x, ++y;
    // The loop stopped at the first difference or at the end of both. A shorter name meets its
    // terminator first: "ab" against "abc" gives 0 - 99, so it sorts earlier.
    return static_cast<int>(*x) - static_cast<int>(*y);
}

// Splits a tunnel path: "device:gw/ZT652" gives the parent "gw" and the rest "/ZT652". The rest
// keeps its separator, so prefix, name and rest joined again form the path, which
// RenameTunnelPaths relies on. Either output may be null, and both are left alone when the result
// is false.
bool SiteConfigTunnelParent(const char *path, std::string *parent, std::string *rest) {
    if (path == nullptr ||
        std::strncmp(path, sitecfg_tunnel_prefix, sitecfg_tunnel_prefix_length) != 0)
        return false;
    const char *name = path + sitecfg_tunnel_prefix_length;
    // Without a '/' or ':' the whole remainder is the name and the rest is empty.
    size_t length = std::strcspn(name, "/:");
    if (parent != nullptr) parent->assign(name, length);
    if (rest != nullptr) rest->assign(name + length);
    return true;
}

// ---- Life --------------------------------------------------------------------------------

CSiteConfig::CSiteConfig() : m_gasConstant(8.3144621), m_activationEnergy(83.144621) {}

CSiteConfig::~CSiteConfig() = default;

// ---- Names, ids, new sections -----------------------------------------------------------

bool CSiteConfig::CheckAlarmName(const char *name, const cfg_node_t *alarm, bool show) const {
    // The first test that fails picks the message, so a name that is both taken and holds a
    // refused character is reported as taken. The null test must come first, since the later ones
    // read the text.
    unsigned message = 0;
    if (name == nullptr || *name == '\0') {
        message = vqxw::IDS_SRVCFG_NO_NAME;
    } else if (sitecfg_utf8_length(name) > sitecfg_alarm_name_max) {
        message = vqxw::IDS_SRVCFG_ALARM_NAME_TOO_LONG;
    } else if (sitecfg_first(&m_tree, cfg_find_node(&m_tree, nullptr, "alarm/action"),
                             [&](const cfg_node_t *n) {
                                 // The alarm being edited does not clash with itself, so it may
                                 // keep its name. A null alarm, for one not yet in the tree,
                                 // excludes nothing.
                                 return n != alarm &&
                                        sitecfg_equal(cfg_get_value(&m_tree, n, "alarm_name"),
                                                      name);
                             }) != nullptr) {
        message = vqxw::IDS_SRVCFG_ALARM_NAME_EXISTS;
    } else if (sitecfg_has_forbidden(name, false)) {
        message = vqxw::IDS_SRVCFG_ALARM_NAME_CHARACTERS;
    }
    // 0 stands for accepted, so the string ids used above must not be 0. MakeAlarmName passes show
    // as false to try many names without a box for each.
    if (message == 0) return true;
    if (show) SiteConfigShowErrorBox(message);
    return false;
}

// Devices and alarm outputs share one set of names: a new device may not take the name of an
// output, nor the reverse. The entry being edited is known by its path, not its node, and a null
// path fits a new entry because it equals no path built below.
bool CSiteConfig::CheckDeviceOrOutputName(const char *name, const char *path, bool show) const {
    const std::string edited = sitecfg_plain_path(path);
    // Another entry of the section of that name (its own path differs from the edited one).
    auto taken = [&](const char *section) {
        // For the edited path "/device/5" the entry "5" of "device" gives "device/" + "5", which
        // equals the stripped path, so that entry is passed over while any other with the same
        // name counts as taken.
        const std::string prefix = std::string(section) + "/";
        return sitecfg_first(&m_tree, cfg_find_node(&m_tree, nullptr, section),
                             [&](const cfg_node_t *n) {
                                 return prefix + n->name != edited &&
                                        sitecfg_equal(cfg_get_value(&m_tree, n, "name"), name);
                             }) != nullptr;
    };
    unsigned message = 0;
    if (name == nullptr || *name == '\0')
        message = vqxw::IDS_SRVCFG_NO_NAME;
    else if (taken("device"))
        message = vqxw::IDS_SRVCFG_DEVICE_NAME_EXISTS;
    else if (taken("alarm/out"))
        message = vqxw::IDS_SRVCFG_OUTPUT_NAME_EXISTS;
    else if (sitecfg_has_forbidden(name, true))
        message = vqxw::IDS_SRVCFG_NAME_CHARACTERS;
    if (message == 0) return true;
    if (show) SiteConfigShowErrorBox(message);
    return false;
}

// Builds a base text from the alarm's condition, then tries it and numbered variants until
// CheckAlarmName accepts one. False, with out left empty, means that the condition is incomplete,
// its type is not one of the four handled, or no variant was accepted.
bool CSiteConfig::MakeAlarmName(CSite *site, const cfg_node_t *alarm, std::string *out) const {
    if (out == nullptr) return false;
    out->clear();
    if (alarm == nullptr) return false;
    const char *type = cfg_get_value(&m_tree, alarm, "type");
    std::string base;
    if (sitecfg_equal(type, "device")) {
        int id = sitecfg_device_condition_id(&m_tree, alarm);
        if (id < 0) return false;
        // A device that is no longer found leaves an empty name. The base then starts with a
        // blank, which the trimming below removes.
        const char *device = GetDeviceName(static_cast<unsigned>(id));
        const auto &hook = sitecfg_alarm_texts().device_alarm_text;
        std::string text = hook ? hook(site, &m_tree, alarm) : std::string("?");
        base = std::string(device != nullptr ? device : "") + " " + sitecfg_lower(text);
    } else if (sitecfg_equal(type, "var")) {
        const char *var = sitecfg_required(&m_tree, alarm, "var_name");
        const char *cond = sitecfg_required(&m_tree, alarm, "var_cond");
        const char *value = sitecfg_required(&m_tree, alarm, "var_value");
        const char *hysteresis = sitecfg_required(&m_tree, alarm, "var_hysteresis");
        if (var == nullptr || cond == nullptr || value == nullptr || hysteresis == nullptr)
            return false;
        // The comparison signs are written as short codes in the name. A condition that is not in
        // this table goes into the name as it stands, because code starts out as cond.
        static const struct {
            const char *cond;
            const char *code;
        } codes[] = {{">=", "_wr_"}, {">", "_w_"}, {"<=", "_mr_"}, {"<", "_m_"}};
        const char *code = cond;
        for (const auto &c : codes)
            if (std::strcmp(cond, c.cond) == 0) code = c.code;
        // With no display hook, variable "temp", condition ">=", value "10,5", hysteresis "2" and
        // delay 30 give "temp_wr_10,5_hist_2_t_30"; the loop below then turns the comma into a
        // point. A hysteresis or delay of 0 adds no part.
        base = sitecfg_var_display_name(site, var) + code + value;
        if (ConfigTextToInt(hysteresis) != 0) base += std::string("_hist_") + hysteresis;
        int delay = cfg_get_int(&m_tree, alarm, "delay", 0);
        if (delay > 0) base += "_t_" + std::to_string(delay);
    } else if (sitecfg_equal(type, "db")) {
        const char *db = sitecfg_required(&m_tree, alarm, "db_name");
        const char *interval = sitecfg_required(&m_tree, alarm, "db_interval");
        if (db == nullptr || interval == nullptr) return false;
        base = sitecfg_var_display_name(site, db) + " odst " + interval;
    } else if (sitecfg_equal(type, "general")) {
        base = SiteConfigLoadString(vqxw::IDS_SRVCFG_GENERAL_ALARM);
    } else {
        return false;
    }
    // The first try is the base itself, the second adds " 2", and the last adds " 1000". Nothing
    // shortens the base, so one that is over the length limit after trimming fails each try and
    // the result is false.
    for (int k = 0; k < sitecfg_alarm_name_attempts; ++k) {
        std::string text = base;
        if (k > 0) text += " " + std::to_string(k + 1);
        // Commas and colons are replaced before the trimming, so a colon at the end becomes a
        // blank and disappears instead of becoming an underscore: "Door:" gives "Door".
        for (char &c : text) {
            if (c == ',') c = '.';
            if (c == ':') c = ' ';
        }
        // The refused characters that are left become underscores. Slashes are replaced too,
        // although CheckAlarmName would let them through.
        text = sitecfg_trim(text);
        for (char &c : text)
            if (sitecfg_forbidden(c, true)) c = '_';
        if (CheckAlarmName(text.c_str(), alarm, false)) {
            *out = text;
            return true;
        }
    }
    return false;
}

// One above the highest id in use, so gaps left by deleted devices are not filled. With no devices
// the result is 1, which keeps 0 free to mean no id.
unsigned CSiteConfig::NextDeviceId() const {
    unsigned highest = 0;
    for (const cfg_node_t *n : sitecfg_children(&m_tree, cfg_find_node(&m_tree, nullptr, "device")))
        highest = std::max(highest, sitecfg_uint(&m_tree, n, "id", 0));
    return highest + 1;
}

// Only makes a path; the section appears when the caller writes its first value there. Callers
// therefore ask once and use the same path for all the values of the new entry.
std::string CSiteConfig::MakeUniqueSectionPath(const char *parent) const {
    const std::string path = sitecfg_plain_path(parent);
    // An empty parent means the root, and the result is then the bare name without a separator.
    const cfg_node_t *node = path.empty() ? &m_tree : cfg_find_node(&m_tree, nullptr, path.c_str());
    // A parent that does not exist yet has no children: the clock's reading is free.
    std::string name = node != nullptr ? cfg_unique_child_name(&m_tree, node, +1)
                                       : std::to_string(static_cast<unsigned long>(sys_time_now()));
    return path.empty() ? name : path + "/" + name;
}

// ---- Devices ----------------------------------------------------------------------------

cfg_node_t *CSiteConfig::FindDevice(const char *name) {
    // Both versions share the const search. Dropping const is allowed here because this overload
    // is called on an object that may be changed.
    return const_cast<cfg_node_t *>(static_cast<const CSiteConfig *>(this)->FindDevice(name));
}

// The comparison is exact, including case. A null name finds nothing, and of two devices with the
// same name the first is returned.
const cfg_node_t *CSiteConfig::FindDevice(const char *name) const {
    return sitecfg_first(&m_tree, cfg_find_node(&m_tree, nullptr, "device"),
                         [&](const cfg_node_t *n) {
                             return sitecfg_equal(cfg_get_value(&m_tree, n, "name"), name);
                         });
}

namespace {

// The key of the first device of the section that matches and has that key; null when none.
template <class Match>
const char *sitecfg_device_value(const cfg_node_t *tree, const char *key, Match match) {
    // Having the key is part of the match. If the first device of a name lacks the key, a later
    // one of the same name that has it supplies the value, so the answer can come from another
    // node than the one FindDevice returns.
    const cfg_node_t *node =
        sitecfg_first(tree, cfg_find_node(tree, nullptr, "device"), [&](const cfg_node_t *n) {
            return match(n) && cfg_get_value(tree, n, key) != nullptr;
        });
    return node != nullptr ? cfg_get_value(tree, node, key) : nullptr;
}

} // namespace

const char *CSiteConfig::GetDevicePath(const char *name) const {
    return sitecfg_device_value(&m_tree, "path", [&](const cfg_node_t *n) {
        return sitecfg_equal(cfg_get_value(&m_tree, n, "name"), name);
    });
}

const char *CSiteConfig::GetDeviceTypeByName(const char *name) const {
    return sitecfg_device_value(&m_tree, "type", [&](const cfg_node_t *n) {
        return sitecfg_equal(cfg_get_value(&m_tree, n, "name"), name);
    });
}

// A device without an id reads as id 0, so asking for 0 finds the first named device that has no
// id. GetDeviceType treats 0 the same way.
const char *CSiteConfig::GetDeviceName(unsigned id) const {
    return sitecfg_device_value(&m_tree, "name", [&](const cfg_node_t *n) {
        return sitecfg_uint(&m_tree, n, "id", 0) == id;
    });
}

const char *CSiteConfig::GetDeviceType(unsigned id) const {
    return sitecfg_device_value(&m_tree, "type", [&](const cfg_node_t *n) {
        return sitecfg_uint(&m_tree, n, "id", 0) == id;
    });
}

// Gives the first device of the type that has a name; unnamed ones are passed over.
const char *CSiteConfig::FindDeviceNameByType(const char *type) const {
    return sitecfg_device_value(&m_tree, "name", [&](const cfg_node_t *n) {
        return sitecfg_equal(cfg_get_value(&m_tree, n, "type"), type);
    });
}

// Sections without a name are not counted, as they cannot be found by name either.
int CSiteConfig::CountDevices() const {
    int n = 0;
    for (const cfg_node_t *d : sitecfg_children(&m_tree, cfg_find_node(&m_tree, nullptr, "device")))
        if (cfg_get_value(&m_tree, d, "name") != nullptr) ++n;
    return n;
}

// No name is needed here, so the counts of the types can add up to more than CountDevices.
int CSiteConfig::CountDevicesOfType(const char *type) const {
    int n = 0;
    for (const cfg_node_t *d : sitecfg_children(&m_tree, cfg_find_node(&m_tree, nullptr, "device")))
        if (sitecfg_equal(cfg_get_value(&m_tree, d, "type"), type)) ++n;
    return n;
}

namespace {

// Counts the address keys of one receiver. Type and name must both fit, so a receiver of another
// type gives 0, the same as a missing one.
int sitecfg_count_sensors(const cfg_node_t *tree, const char *receiver, const char *type) {
    const cfg_node_t *device =
        sitecfg_first(tree, cfg_find_node(tree, nullptr, "device"), [&](const cfg_node_t *n) {
            return sitecfg_equal(cfg_get_value(tree, n, "type"), type) &&
                   sitecfg_equal(cfg_get_value(tree, n, "name"), receiver);
        });
    if (device == nullptr) return 0;
    int n = 0;
    cfg_iter_t it;
    if (!cfg_node_values_begin(tree, device, &it)) return 0;
    // Any key that begins with these seven characters counts, such as "address", "address1" and
    // "address12". The values are not looked at, so an empty address is counted as well.
    while (const char *key = cfg_iter_next_key(&it))
        if (std::strncmp(key, "address", 7) == 0) ++n;
    return n;
}

} // namespace

int CSiteConfig::CountZT516Sensors(const char *receiver) const {
    return sitecfg_count_sensors(&m_tree, receiver, "ZT516");
}

int CSiteConfig::CountZT529Sensors(const char *receiver) const {
    return sitecfg_count_sensors(&m_tree, receiver, "ZT529");
}

bool CSiteConfig::HasTunnelledDevices(const char *name) const {
    // Needed because the comparison of parent with a null pointer below would be undefined.
    if (name == nullptr) return false;
    std::string parent;
    // Looks one step down only: a device tunnelled through a device that is itself tunnelled
    // through name does not count. The parent buffer is shared by all the calls of the match to
    // save allocations.
    return sitecfg_first(&m_tree, cfg_find_node(&m_tree, nullptr, "device"),
                         [&](const cfg_node_t *n) {
                             return SiteConfigTunnelParent(cfg_get_value(&m_tree, n, "path"),
                                                           &parent, nullptr) &&
                                    parent == name;
                         }) != nullptr;
}

bool CSiteConfig::HasTunnelledZT652(const char *name) const {
    if (name == nullptr) return false;
    // The whole path must be equal, for example "device:gw/ZT652". A path with anything after that
    // does not count here, while HasTunnelledDevices accepts any rest.
    const std::string path = std::string(sitecfg_tunnel_prefix) + name + "/ZT652";
    return sitecfg_first(&m_tree, cfg_find_node(&m_tree, nullptr, "device"),
                         [&](const cfg_node_t *n) {
                             return sitecfg_equal(cfg_get_value(&m_tree, n, "type"), "ZT652") &&
                                    sitecfg_equal(cfg_get_value(&m_tree, n, "path"), path.c_str());
                         }) != nullptr;
}

bool CSiteConfig::IsDeviceUsedByAlarmOutput(unsigned id) const {
    // 0 means a device without an id, to which no output can be bound. The test for the key below
    // likewise keeps an output without device_id from being read as bound to device 0.
    if (id == 0) return false;
    return sitecfg_first(&m_tree, cfg_find_node(&m_tree, nullptr, "alarm/out"),
                         [&](const cfg_node_t *n) {
                             return cfg_get_value(&m_tree, n, "device_id") != nullptr &&
                                    sitecfg_uint(&m_tree, n, "device_id", 0) == id;
                         }) != nullptr;
}

namespace {

// What the device delete cascade knows of the configuration, read once: the devices in order
// with the first of each name and the devices tunnelled through each name, and the outputs by
// their device and by their own id.
struct sitecfg_cascade_index {
    // node and name are borrowed from the tree, so the index describes the configuration as it was
    // before the first delete. DeleteDevice takes all its decisions from it before it changes
    // anything.
    struct device {
        cfg_node_t *node;
        const char *name;
        unsigned id;
    };
    // The maps refer to devices and outputs by position in these vectors. Positions stay right
    // while the vectors grow; pointers to their elements would not.
    std::vector<device> devices;
    std::unordered_map<std::string, size_t> first_by_name;
    // Keyed by the name in the path, whether or not a device of that name exists.
    std::unordered_map<std::string, std::vector<size_t>> tunnelled_through;
    std::vector<cfg_node_t *> outputs;
    // Outputs without a device_id are left out, so they are never taken along with a device.
    std::unordered_map<unsigned, std::vector<size_t>> outputs_of_device;
    // Outputs without an id gather under 0, a key DeleteDevice does not ask for.
    std::unordered_map<unsigned, std::vector<size_t>> outputs_by_id;

    explicit sitecfg_cascade_index(const cfg_node_t *tree) {
        std::string parent;
        for (cfg_node_t *n : sitecfg_children(tree, cfg_find_node(tree, nullptr, "device"))) {
            const char *name = cfg_get_value(tree, n, "name");
            if (name == nullptr) continue; // never found by its name
            const size_t at = devices.size();
            devices.push_back({n, name, sitecfg_uint(tree, n, "id", 0)});
            // emplace leaves an existing entry alone, so the first device of a name stays, the
            // same one FindDevice returns. A later device of that name is still listed under its
            // own parent.
            first_by_name.emplace(name, at);
            if (SiteConfigTunnelParent(cfg_get_value(tree, n, "path"), &parent, nullptr))
                tunnelled_through[parent].push_back(at);
        }
        for (cfg_node_t *n : sitecfg_children(tree, cfg_find_node(tree, nullptr, "alarm/out"))) {
            const size_t at = outputs.size();
            outputs.push_back(n);
            if (cfg_get_value(tree, n, "device_id") != nullptr)
                outputs_of_device[sitecfg_uint(tree, n, "device_id", 0)].push_back(at);
            outputs_by_id[sitecfg_uint(tree, n, "id", 0)].push_back(at);
        }
    }
};

} // namespace

// True only when the named device itself was deleted. A null or unknown name ends before any
// question is asked, and refusing the question for the named device leaves the tree unchanged.
bool CSiteConfig::DeleteDevice(const char *name) {
    if (name == nullptr) return false;
    const sitecfg_cascade_index index(&m_tree);
    if (index.first_by_name.find(name) == index.first_by_name.end()) return false;

    // The cascade is decided first, in the order the questions are asked: a device, then each
    // device tunnelled through it with everything behind that one, in configuration order. A
    // device whose question is not answered Yes is kept with what is behind it. Each name is
    // taken once, so a ring or a device tunnelled through itself ends. What a device takes
    // with it (its device alarms, the outputs bound to it, every output of those outputs' ids
    // and their references in the alarms) is gathered, and deleted in one pass at the end.
    std::vector<bool> output_gone(index.outputs.size(), false);
    std::unordered_set<unsigned> alarm_devices, removed_outputs;
    std::vector<cfg_node_t *> doomed_devices;
    std::unordered_set<std::string> visited;
    std::vector<std::string> pending{name};
    bool root_deleted = false;
    // pending is used as a stack, so everything behind one device is handled before its next
    // neighbour.
    while (!pending.empty()) {
        const std::string current = std::move(pending.back());
        pending.pop_back();
        // A device counts as visited even when its question was refused, so it is not asked about
        // again when another path leads to it.
        if (!visited.insert(current).second) continue;
        const auto found = index.first_by_name.find(current);
        if (found == index.first_by_name.end()) continue;
        const auto &device = index.devices[found->second];
        // Outputs already gathered with an earlier device do not count. If they were all this
        // device had, it is deleted without a question, since nothing more is lost with it.
        bool used = false;
        if (device.id != 0) {
            const auto bound = index.outputs_of_device.find(device.id);
            if (bound != index.outputs_of_device.end())
                for (size_t o : bound->second)
                    used = used || !output_gone[o];
        }
        // Leaving here, before the children are pushed, is what keeps the devices behind a refused
        // one.
        if (used && !SiteConfigAskYesNo(vqxw::IDS_SRVCFG_DELETE_DEVICE_CASCADE)) continue;
        if (current == name) root_deleted = true;
        doomed_devices.push_back(device.node);
        alarm_devices.insert(device.id);
        if (device.id != 0) {
            const auto bound = index.outputs_of_device.find(device.id);
            if (bound != index.outputs_of_device.end()) {
                for (size_t o : bound->second) {
                    if (output_gone[o]) continue;
                    const unsigned output_id = sitecfg_uint(&m_tree, index.outputs[o], "id", 0);
                    output_gone[o] = true;
                    // An output without an id is referred to by no alarm; one with an id goes
                    // with every output of that id and their references.
                    if (output_id == 0) continue;
                    removed_outputs.insert(output_id);
                    // Each output was indexed under the id read from the same tree, so at() finds
                    // an entry. If device 3 has output 7 and a second output with id 7 is bound to
                    // device 5, that one is marked here too, and device 5 is not asked about it
                    // later.
                    for (size_t same : index.outputs_by_id.at(output_id))
                        output_gone[same] = true;
                }
            }
        }
        // The children go on the stack in reverse, so the first in the configuration is taken off
        // first. With B and C tunnelled through A, and D through B, the order is A, B, D, C.
        const auto children = index.tunnelled_through.find(current);
        if (children != index.tunnelled_through.end())
            for (auto c = children->second.rbegin(); c != children->second.rend(); ++c)
                if (visited.count(index.devices[*c].name) == 0)
                    pending.emplace_back(index.devices[*c].name);
    }
    // Nothing has been changed up to this point; from here on the gathered nodes are deleted
    // without further questions.
    if (doomed_devices.empty()) return false;

    // The doomed alarms go first, so the walk over the output references below visits only the
    // alarms that stay.
    cfg_node_t *alarms = cfg_find_node(&m_tree, nullptr, "alarm/action");
    sitecfg_delete_all(&m_tree, alarms, [&](const cfg_node_t *n) {
        const int device = sitecfg_device_condition_id(&m_tree, n);
        return device >= 0 && alarm_devices.count(static_cast<unsigned>(device)) != 0;
    });
    if (!removed_outputs.empty()) {
        // Only the entries of out_cfg are removed. An alarm that loses its last output stays, with
        // its section.
        for (cfg_node_t *alarm : sitecfg_children(&m_tree, alarms))
            sitecfg_delete_all(
                &m_tree, cfg_find_node(&m_tree, alarm, "out_cfg"), [&](const cfg_node_t *e) {
                    return cfg_get_value(&m_tree, e, "cfg_id") != nullptr &&
                           removed_outputs.count(sitecfg_uint(&m_tree, e, "cfg_id", 0)) != 0;
                });
    }
    // One flag per output means each node is deleted once, however many devices or shared ids led
    // to it.
    for (size_t o = 0; o < index.outputs.size(); ++o)
        if (output_gone[o]) cfg_node_delete(&m_tree, index.outputs[o]);
    // A name is visited once and leads to one node, so no device can be in this list twice.
    for (cfg_node_t *node : doomed_devices)
        cfg_node_delete(&m_tree, node);
    m_tree.modified = 1;
    return root_deleted;
}

// Keeps the paths of tunnelled devices in step with the new name of the device they go through.
// Renaming "gw" to "hub" turns "device:gw/ZT652" into "device:hub/ZT652". The name of the device
// itself is not written here.
bool CSiteConfig::RenameTunnelPaths(const char *old_name, const char *new_name) {
    if (old_name == nullptr || new_name == nullptr) return false;
    std::string parent, rest;
    for (cfg_node_t *n : sitecfg_children(&m_tree, cfg_find_node(&m_tree, nullptr, "device"))) {
        if (!SiteConfigTunnelParent(cfg_get_value(&m_tree, n, "path"), &parent, &rest) ||
            parent != old_name)
            continue;
        const std::string path = std::string(sitecfg_tunnel_prefix) + new_name + rest;
        // The limit counts bytes and is itself refused, so the longest path stored has
        // kConfigTextLimit - 1 bytes. The test is made here because the path is written with
        // cfg_set_string directly, not through sitecfg_set.
        if (path.size() >= kConfigTextLimit) {
            ConfigShowWarningBox(vqxw::IDS_CONFIG_VALUE_TOO_LONG, path.c_str());
            return false;
        }
        if (cfg_set_string(&m_tree, n, "path", path.c_str()) != 0) return false;
    }
    return true;
}

// ---- Alarms, outputs, groups ------------------------------------------------------------

const char *SiteConfigAlarmName(const cfg_node_t *tree, unsigned id) {
    // An alarm's id is the name of its section read as a number, not a value inside it as with
    // devices and outputs. A caller must therefore keep the section name if the alarm is to keep
    // its id.
    const cfg_node_t *alarm = sitecfg_first(
        tree, cfg_find_node(tree, nullptr, "alarm/action"),
        [&](const cfg_node_t *n) { return static_cast<unsigned>(ConfigTextToInt(n->name)) == id; });
    return alarm != nullptr ? cfg_get_value(tree, alarm, "alarm_name") : nullptr;
}

const char *CSiteConfig::GetAlarmName(unsigned id) const { return SiteConfigAlarmName(&m_tree, id); }

const char *CSiteConfig::GetAlarmOutputName(unsigned id) const {
    // The first output of the id decides, even when it has no name; the result is then null. This
    // differs from the device look-ups, which go on to a later entry that has the key.
    const cfg_node_t *out =
        sitecfg_first(&m_tree, cfg_find_node(&m_tree, nullptr, "alarm/out"),
                      [&](const cfg_node_t *n) { return sitecfg_uint(&m_tree, n, "id", 0) == id; });
    return out != nullptr ? cfg_get_value(&m_tree, out, "name") : nullptr;
}

const char *CSiteConfig::GetAlarmOutputType(unsigned id) const {
    const cfg_node_t *out =
        sitecfg_first(&m_tree, cfg_find_node(&m_tree, nullptr, "alarm/out"),
                      [&](const cfg_node_t *n) { return sitecfg_uint(&m_tree, n, "id", 0) == id; });
    return out != nullptr ? cfg_get_value(&m_tree, out, "type") : nullptr;
}

namespace {

// An alarm's out_cfg entry naming the output id.
bool sitecfg_refers_to_output(const cfg_node_t *tree, const cfg_node_t *entry, unsigned id) {
    // The key must exist, otherwise an entry without cfg_id would read as 0 and fit a search for
    // id 0.
    return cfg_get_value(tree, entry, "cfg_id") != nullptr &&
           sitecfg_uint(tree, entry, "cfg_id", 0) == id;
}

} // namespace

bool CSiteConfig::IsAlarmOutputUsed(unsigned id) const {
    for (const cfg_node_t *alarm :
         sitecfg_children(&m_tree, cfg_find_node(&m_tree, nullptr, "alarm/action"))) {
        if (sitecfg_first(
                &m_tree, cfg_find_node(&m_tree, alarm, "out_cfg"),
                [&](const cfg_node_t *e) { return sitecfg_refers_to_output(&m_tree, e, id); }))
            return true;
    }
    return false;
}

// Refills out with the alarms of one type, sorted by name; what it held before is dropped. The
// items point at nodes of the tree, so the list must not be used for an alarm that has been
// deleted since.
int CSiteConfig::ListAlarmsOfType(const char *type, std::vector<CAlarmListItem> &out) {
    out.clear();
    for (cfg_node_t *alarm :
         sitecfg_children(&m_tree, cfg_find_node(&m_tree, nullptr, "alarm/action")))
        if (sitecfg_equal(cfg_get_value(&m_tree, alarm, "type"), type))
            out.push_back({alarm, cfg_get_value(&m_tree, alarm, "alarm_name")});
    // A stable sort keeps alarms with equal names, or with none, in configuration order, so the
    // list does not shuffle between calls.
    std::stable_sort(out.begin(), out.end(), [](const CAlarmListItem &a, const CAlarmListItem &b) {
        return CompareAlarmNames(a, b) < 0;
    });
    return static_cast<int>(out.size());
}

void CSiteConfig::FreeAlarmList(std::vector<CAlarmListItem> &list) {
    // Swapping with an empty vector gives back the memory too, which clear would not promise. The
    // alarms themselves stay in the tree.
    std::vector<CAlarmListItem>().swap(list);
}

void CSiteConfig::DeleteDeviceAlarms(unsigned id) {
    if (sitecfg_delete_all(&m_tree, cfg_find_node(&m_tree, nullptr, "alarm/action"),
                           [&](const cfg_node_t *n) {
                               // An alarm of another type gives -1. Without the test for >= 0 it
                               // would wrap when converted and fit a search for the largest id.
                               int device = sitecfg_device_condition_id(&m_tree, n);
                               return device >= 0 && static_cast<unsigned>(device) == id;
                           }) > 0)
        m_tree.modified = 1;
}

// Takes the references to the output out of each alarm's out_cfg. The output itself is not
// touched; DeleteAlarmOutput removes it after this call.
void CSiteConfig::RemoveOutputFromAlarms(unsigned id) {
    for (cfg_node_t *alarm :
         sitecfg_children(&m_tree, cfg_find_node(&m_tree, nullptr, "alarm/action"))) {
        sitecfg_delete_all(
            &m_tree, cfg_find_node(&m_tree, alarm, "out_cfg"),
            [&](const cfg_node_t *e) { return sitecfg_refers_to_output(&m_tree, e, id); });
    }
}

void CSiteConfig::DeleteAlarmOutput(unsigned id) {
    // 0 is what an output without an id reads as, so going on would delete all the outputs that
    // have no id.
    if (id == 0) return;
    cfg_node_t *outputs = cfg_find_node(&m_tree, nullptr, "alarm/out");
    // When no output has this id, the method ends here and references to it in the alarms are left
    // as they are.
    if (sitecfg_first(&m_tree, outputs, [&](const cfg_node_t *n) {
            return sitecfg_uint(&m_tree, n, "id", 0) == id;
        }) == nullptr)
        return;
    // The references go once for all the outputs of that id.
    RemoveOutputFromAlarms(id);
    sitecfg_delete_all(&m_tree, outputs, [&](const cfg_node_t *n) {
        return sitecfg_uint(&m_tree, n, "id", 0) == id;
    });
}

// Takes one group out of each alarm that lists it, then removes a group section left without
// entries.
void CSiteConfig::RemoveAlarmGroup(unsigned id) {
    for (cfg_node_t *alarm :
         sitecfg_children(&m_tree, cfg_find_node(&m_tree, nullptr, "alarm/action"))) {
        cfg_node_t *groups = cfg_find_node(&m_tree, alarm, "group");
        if (groups == nullptr) continue;
        sitecfg_delete_all(&m_tree, groups, [&](const cfg_node_t *g) {
            return sitecfg_uint(&m_tree, g, "group_id", 0) == id;
        });
        // The children pointer may be null or lead to a list with nothing in it, so both forms of
        // empty are tested. Only children of groups were deleted above, so groups is still a valid
        // node here.
        if (groups->children == nullptr || sitecfg_children(&m_tree, groups).empty())
            cfg_node_delete(&m_tree, groups);
    }
}

void CSiteConfig::ShowConfigError() {
    SiteConfigShowErrorBox(vqxw::IDS_SRVCFG_CONFIG_DATA_ERROR);
}

// ---- Users ------------------------------------------------------------------------------

namespace {

// Logins are compared exactly, including case, and the first account with the login is the one
// used. A null login finds none.
const cfg_node_t *sitecfg_user(const cfg_node_t *tree, const char *login) {
    return sitecfg_first(tree, cfg_find_node(tree, nullptr, "user"), [&](const cfg_node_t *n) {
        return sitecfg_equal(cfg_get_value(tree, n, server_cfg::kUserLogin.key), login);
    });
}

// A missing account and a missing value both give null, so the getters built on this cannot tell
// the two apart.
const char *sitecfg_user_value(const cfg_node_t *tree, const char *login, const char *key) {
    const cfg_node_t *user = sitecfg_user(tree, login);
    return user != nullptr ? cfg_get_value(tree, user, key) : nullptr;
}

} // namespace

// The result and rights are read together. False means that the account's password did not match
// or that it has no rights value. A login that has no account gives true with rights 0, unless the
// rule for a configuration without accounts applies.
bool CSiteConfig::CheckUserLogin(const char *login, const char *digest, int *rights,
                                 bool local_stopped_service) const {
    int granted = 0;
    // Null is treated as empty text, so the test below for an empty login and digest can read the
    // first character.
    if (login == nullptr) login = "";
    if (digest == nullptr) digest = "";
    const std::vector<cfg_node_t *> users =
        sitecfg_children(&m_tree, cfg_find_node(&m_tree, nullptr, "user"));
    // The first account with the login decides: a wrong password ends the method and no later
    // account of the same login is tried.
    for (const cfg_node_t *user : users) {
        if (!sitecfg_equal(cfg_get_value(&m_tree, user, server_cfg::kUserLogin.key), login))
            continue;
        const char *stored = cfg_get_value(&m_tree, user, server_cfg::kUserPassword.key);
        if (!password_hash_matches(stored != nullptr ? stored : "", digest, nullptr)) {
            if (rights != nullptr) *rights = 0;
            return false;
        }
        const char *text = cfg_get_value(&m_tree, user, server_cfg::kUserRights.key);
        if (text == nullptr) {
            if (rights != nullptr) *rights = 0;
            return false;
        }
        // Only the first letter of the value counts. The letters a, s, w and r each grant what the
        // next one does and more, while e stands apart with events only. An empty or unknown value
        // grants nothing.
        switch (text[0]) {
        case 'a':
            granted = kRightRead | kRightWrite | kRightService | kRightAdminister;
            break;
        case 's':
            granted = kRightRead | kRightWrite | kRightService;
            break;
        case 'w':
            granted = kRightRead | kRightWrite;
            break;
        case 'r':
            granted = kRightRead;
            break;
        case 'e':
            granted = kRightEventsOnly;
            break;
        default:
            granted = 0;
            break;
        }
        break;
    }
    // A configuration without accounts is administered from this computer only: the local file
    // of a stopped local service.
    if (users.empty() && *login == '\0' && *digest == '\0' && local_stopped_service)
        granted = kRightsDefaultAdministrator;
    // rights may be null when the caller wants the result alone; the early returns above make the
    // same test.
    if (rights != nullptr) *rights = granted;
    return true;
}

// With events_only the accounts whose rights are exactly "e" are counted, otherwise all the
// others. An account without a rights value is in neither count.
int CSiteConfig::CountUsers(bool events_only) const {
    int n = 0;
    for (const cfg_node_t *user :
         sitecfg_children(&m_tree, cfg_find_node(&m_tree, nullptr, "user"))) {
        const char *rights = cfg_get_value(&m_tree, user, server_cfg::kUserRights.key);
        if (rights != nullptr && (std::strcmp(rights, "e") == 0) == events_only) ++n;
    }
    return n;
}

// Deletes the accounts that lack a login, name, password or rights value, then returns how many of
// those left are not administrators. Only a missing key counts as incomplete; an empty value is
// kept.
int CSiteConfig::RemoveIncompleteUsers() {
    cfg_node_t *users = cfg_find_node(&m_tree, nullptr, "user");
    if (sitecfg_delete_all(&m_tree, users, [&](const cfg_node_t *u) {
            for (const char *key : {server_cfg::kUserLogin.key, server_cfg::kUserName.key,
                                    server_cfg::kUserPassword.key, server_cfg::kUserRights.key})
                if (cfg_get_value(&m_tree, u, key) == nullptr) return true;
            return false;
        }) > 0)
        m_tree.modified = 1;
    int n = 0;
    // The deletes above removed children only, so users is still valid and is walked again to
    // count what is left.
    for (const cfg_node_t *user : sitecfg_children(&m_tree, users)) {
        const char *rights = cfg_get_value(&m_tree, user, server_cfg::kUserRights.key);
        if (rights != nullptr && rights[0] != 'a') ++n;
    }
    return n;
}

const char *CSiteConfig::GetUserId(const char *login) const {
    return sitecfg_user_value(&m_tree, login, server_cfg::kUserId.key);
}

const char *CSiteConfig::GetUserName(const char *login) const {
    return sitecfg_user_value(&m_tree, login, server_cfg::kUserName.key);
}

const char *CSiteConfig::GetUserPassword(const char *login) const {
    return sitecfg_user_value(&m_tree, login, server_cfg::kUserPassword.key);
}

// 0 is returned for an unknown login as well as for an account without the value.
int CSiteConfig::GetUserIgnoreActivityInterval(const char *login) const {
    const cfg_node_t *user = sitecfg_user(&m_tree, login);
    return user != nullptr
               ? cfg_get_int(&m_tree, user, server_cfg::kUserIgnoreActivityInterval.key, 0)
               : 0;
}

int CSiteConfig::GetUserIgnoreAlarmGeneral(const char *login) const {
    const cfg_node_t *user = sitecfg_user(&m_tree, login);
    return user != nullptr ? cfg_get_int(&m_tree, user, server_cfg::kUserIgnoreAlarmGeneral.key, 0)
                           : 0;
}

// The tests run from the general to the particular: a period of 0 or less switches expiry off, an
// unknown login is not expired, and an account that does not say when its password was made counts
// as expired.
bool CSiteConfig::IsPasswordExpired(const char *login) const {
    const long long period = Get(server_cfg::kChangePasswordPeriod);
    if (period <= 0) return false;
    const cfg_node_t *user = sitecfg_user(&m_tree, login);
    if (user == nullptr) return false;
    const char *created_text = cfg_get_value(&m_tree, user, server_cfg::kUserCreated.key);
    if (created_text == nullptr) return true;
    // Text that is not a number reads as 0, so such a password counts as very old.
    const long long created = std::strtoll(created_text, nullptr, 10);
    const long long now = sys_time_now();
    constexpr long long day = 86400;
    // With a period of 30 days and a creation time of 1000000 the password expires once now is
    // above 1000000 + 30 * 86400 = 3592000. A creation time more than a day ahead of this clock is
    // also treated as expired; a smaller lead is put up with as a clock difference.
    return created + period * day < now || created > now + day;
}

// ---- Variables --------------------------------------------------------------------------

bool CSiteConfig::BeginVarAliases(cfg_iter_t *iter) const {
    // Starts a live walk that NextVarAlias continues until it returns false. Entries of the
    // section must not be deleted in between, as the iterator still refers to them.
    return iter != nullptr && cfg_children_begin(&m_tree, "var", iter);
}

// True means that there was an entry, not that it is complete. name or alias is set to null when
// the entry lacks that value, as after DeleteVarAlias, so callers test the pointers.
bool CSiteConfig::NextVarAlias(cfg_iter_t *iter, const char **name, const char **alias) const {
    if (iter == nullptr) return false;
    const auto *node = static_cast<const cfg_node_t *>(cfg_iter_next_item(iter));
    if (node == nullptr) return false;
    if (name != nullptr) *name = cfg_get_value(&m_tree, node, "name");
    if (alias != nullptr) *alias = cfg_get_value(&m_tree, node, "alias");
    return true;
}

namespace {

// The first entry of a section whose key has the given text. The variable methods below share it,
// each with its own section and key.
cfg_node_t *sitecfg_named(const cfg_node_t *tree, const char *section, const char *key,
                          const char *name) {
    return sitecfg_first(tree, cfg_find_node(tree, nullptr, section), [&](const cfg_node_t *n) {
        return sitecfg_equal(cfg_get_value(tree, n, key), name);
    });
}

// Sets key in node under the client's length limits: a key or text of kConfigTextLimit
// characters or more is refused with its warning box; 0 or the refusal's code.
int sitecfg_set(cfg_node_t *tree, cfg_node_t *node, const char *key, const char *text) {
    // key and text must not be null. As the limit itself is refused, the longest text accepted has
    // kConfigTextLimit - 1 characters.
    if (std::strlen(key) >= kConfigTextLimit) {
        ConfigShowWarningBox(vqxw::IDS_CONFIG_KEY_TOO_LONG, key);
        return SYS_ERROR_INVALID_PARAMETER;
    }
    if (std::strlen(text) >= kConfigTextLimit) {
        ConfigShowWarningBox(vqxw::IDS_CONFIG_VALUE_TOO_LONG, text);
        return SYS_ERROR_INVALID_PARAMETER;
    }
    return cfg_set_string(tree, node, key, text);
}

} // namespace

// A known variable gets only its alias changed; an unknown one gets a new section with both
// values.
bool CSiteConfig::SetVarAlias(const char *name, const char *alias) {
    if (name == nullptr || alias == nullptr) return false;
    cfg_node_t *var = sitecfg_named(&m_tree, "var", "name", name);
    if (var != nullptr) return sitecfg_set(&m_tree, var, "alias", alias) == 0;
    // The path is asked for once and used for both writes, so name and alias land in the same
    // section.
    const std::string path = MakeUniqueSectionPath("var");
    return SetString(path.c_str(), "name", name, true) == 0 &&
           SetString(path.c_str(), "alias", alias, true) == 0;
}

// Only the alias value goes. The entry keeps its name, so a later SetVarAlias finds it and writes
// into it again.
void CSiteConfig::DeleteVarAlias(const char *name) {
    cfg_node_t *var = sitecfg_named(&m_tree, "var", "name", name);
    if (var != nullptr) cfg_delete_value(&m_tree, var, "alias");
}

// A name already listed counts as success and keeps its present buddy; the one in pair is then not
// written.
bool CSiteConfig::AddModifiedVar(const CModifiedVarPair &pair) {
    if (sitecfg_named(&m_tree, "modified_var", "modified_name", pair.first.c_str()) != nullptr)
        return true;
    const std::string path = MakeUniqueSectionPath("modified_var");
    return SetString(path.c_str(), "modified_name", pair.first.c_str(), true) == 0 &&
           SetString(path.c_str(), "buddy", pair.second.c_str(), true) == 0;
}

// pair.first is the name searched for and pair.second receives the answer. It is left as it was
// when the result is false.
bool CSiteConfig::GetModifiedVarBuddy(CModifiedVarPair &pair) const {
    const cfg_node_t *var =
        sitecfg_named(&m_tree, "modified_var", "modified_name", pair.first.c_str());
    const char *buddy = var != nullptr ? cfg_get_value(&m_tree, var, "buddy") : nullptr;
    if (buddy == nullptr) return false;
    pair.second = buddy;
    return true;
}

void CSiteConfig::DeleteModifiedVar(const char *name) {
    // All the entries of that name go, not just the one the look-ups would find first.
    if (sitecfg_delete_all(
            &m_tree, cfg_find_node(&m_tree, nullptr, "modified_var"), [&](const cfg_node_t *n) {
                return sitecfg_equal(cfg_get_value(&m_tree, n, "modified_name"), name);
            }) > 0)
        m_tree.modified = 1;
}

bool CSiteConfig::BeginUserVars(cfg_iter_t *iter) const {
    return iter != nullptr && cfg_children_begin(&m_tree, "user_var", iter);
}

const char *CSiteConfig::NextUserVarName(cfg_iter_t *iter) const {
    if (iter == nullptr) return nullptr;
    // Entries without a name are skipped, so null means the end of the list and a caller can stop
    // at it.
    while (const auto *node = static_cast<const cfg_node_t *>(cfg_iter_next_item(iter))) {
        if (const char *name = cfg_get_value(&m_tree, node, "name")) return name;
    }
    return nullptr;
}

// A variable that already exists is left as it is and reported as success, even if def differs
// from it.
bool CSiteConfig::AddUserVar(const CUserVarDef *def) {
    if (def == nullptr) return false;
    if (sitecfg_named(&m_tree, "user_var", "name", def->m_name.c_str()) != nullptr) return true;
    const std::string path = MakeUniqueSectionPath("user_var");
    // The name of the new section alone, "1234" from "user_var/1234". It also names the separate
    // section that holds the function's variables.
    const std::string key = path.substr(path.rfind('/') + 1);
    if (SetString(path.c_str(), "name", def->m_name.c_str(), true) != 0 ||
        SetInt(path.c_str(), "type", def->m_type) != 0 ||
        SetString(path.c_str(), "info", def->m_info.c_str(), true) != 0 ||
        SetInt(path.c_str(), "log", def->m_log) != 0)
        return false;
    // The function and its variables are stored only for type 2; for other types they are dropped
    // even when def has them.
    if (def->m_type == 2 && !def->m_function.empty()) {
        if (SetString(path.c_str(), "function", def->m_function.c_str(), true) != 0) return false;
        for (size_t i = 0; i < def->m_functionVars.size(); ++i) {
            // The key is joined on without a separator: for key "1234" the variables go to
            // "user_var1234/0", "user_var1234/1" and so on, beside "user_var" and not inside it.
            // LoadUserVar and DeleteUserVar build the same name, so the three must change
            // together.
            const std::string section = "user_var" + key + "/" + std::to_string(i);
            if (SetString(section.c_str(), "function_var", def->m_functionVars[i].c_str(), true) !=
                0)
                return false;
        }
    }
    return true;
}

// def->m_name says which variable to load. The fields are filled in order and the method stops at
// the first value that is missing, so the later fields keep what the caller put there.
void CSiteConfig::LoadUserVar(CUserVarDef *def) const {
    if (def == nullptr) return;
    const cfg_node_t *var = sitecfg_named(&m_tree, "user_var", "name", def->m_name.c_str());
    if (var == nullptr) return;
    // 255 stands for a missing type. It is left in m_type, which lets the caller see that nothing
    // more was loaded.
    def->m_type = cfg_get_int(&m_tree, var, "type", 255);
    if (def->m_type == 255) return;
    const char *info = cfg_get_value(&m_tree, var, "info");
    if (info == nullptr) return;
    def->m_info = info;
    def->m_log = cfg_get_int(&m_tree, var, "log", 0);
    const char *function = cfg_get_value(&m_tree, var, "function");
    if (function == nullptr) return;
    def->m_function = function;
    const std::string section = std::string("user_var") + var->name;
    // The texts are added to the end of m_functionVars without clearing it, so the caller should
    // pass a def whose list is empty.
    for (const cfg_node_t *v :
         sitecfg_children(&m_tree, cfg_find_node(&m_tree, nullptr, section.c_str())))
        if (const char *text = cfg_get_value(&m_tree, v, "function_var"))
            def->m_functionVars.emplace_back(text);
}

void CSiteConfig::DeleteUserVar(const char *name) {
    cfg_node_t *var = sitecfg_named(&m_tree, "user_var", "name", name);
    if (var == nullptr) return;
    // The name of the function section comes from var, so it has to be built before var is deleted
    // at the end.
    const std::string section = std::string("user_var") + var->name;
    if (cfg_node_t *functions = cfg_find_node(&m_tree, nullptr, section.c_str())) {
        sitecfg_delete_all(&m_tree, functions, [](const cfg_node_t *) { return true; });
        // The section itself holds nothing else of the variable's.
        if (functions->values == nullptr || avl_count(functions->values) == 0)
            cfg_node_delete(&m_tree, functions);
    }
    cfg_node_delete(&m_tree, var);
    m_tree.modified = 1;
}

// ---- Other ------------------------------------------------------------------------------

void CSiteConfig::LoadCachedValues() {
    // One look-up serves both constants, as they are read from the same section. The defaults
    // equal those in the constructor, so a configuration without the section or the values behaves
    // like a new object; a changed default must be changed in all these places.
    const cfg_node_t *mkt = cfg_find_node(&m_tree, nullptr, server_cfg::kMktGasConstant.section);
    m_activationEnergy =
        mkt != nullptr
            ? cfg_get_double(&m_tree, mkt, server_cfg::kMktActivationEnergy.key, 83.144621)
            : 83.144621;
    m_gasConstant = mkt != nullptr
                        ? cfg_get_double(&m_tree, mkt, server_cfg::kMktGasConstant.key, 8.3144621)
                        : 8.3144621;
    // A copy of the settings at this moment. Later changes to the tree reach GetMapSettings only
    // after this method has run again.
    m_map.enabled = Get(server_cfg::kMapServerEnable);
    m_map.address = Get(server_cfg::kMapServerAddress);
    m_map.port = static_cast<uint16_t>(Get(server_cfg::kMapServerPort));
    m_map.valid = 1;
}

// Hands out a copy, so the caller may change it without touching the cached one. Null is ignored.
void CSiteConfig::GetMapSettings(CMapSettings *out) const {
    if (out != nullptr) *out = m_map;
}

bool CSiteConfig::IsCalibrationEnabled() const {
    return Get(server_cfg::kCalibrationEnable) != 0;
}

// Returns the code of Set, where 0 means that the value was written.
int CSiteConfig::SetCalibrationEnabled(int enable) {
    return Set(server_cfg::kCalibrationEnable, enable);
}

// Tests for equality, so a configuration with a higher revision is not current either.
bool CSiteConfig::IsCurrentRevision() const {
    return Get(server_cfg::kVersionRevision) == server_cfg::kSupportedRevision;
}

// Checks the folder of the log file, then the archive folder. For a missing one the chooser is
// asked with a proposed folder under the client's data, and its answer is stored. False means no
// chooser, no choice made, or a value that could not be written.
bool CSiteConfig::CheckDirectories(const std::string &client_data_folder) {
    const std::string &data = client_data_folder;
    const auto &chooser = sitecfg_folder_chooser();
    const std::string log = Get(server_cfg::kLogOut);
    const size_t slash = log.rfind('/');
    // An empty value, one that starts with '@' and a name without a '/' have no folder to test and
    // are left as they are.
    if (!log.empty() && log[0] != '@' && slash != std::string::npos) {
        // The part before the last '/'. "/var/log/x.log" gives "/var/log"; for "/x.log" the part
        // would be empty, so the root is used instead.
        const std::string folder = slash == 0 ? std::string("/") : log.substr(0, slash);
        if (!sys_is_directory(folder.c_str())) {
            std::string chosen;
            if (!chooser || !chooser(vqxw::IDS_SRVCFG_LOG_FOLDER_MISSING, folder,
                                     sitecfg_collapse_separators(data + "/log"), &chosen))
                return false;
            // The log file gets this fixed name in the chosen folder, whatever it was called
            // before. A folder that already ends with '/' would give a doubled separator, which is
            // collapsed.
            const std::string file = sitecfg_collapse_separators(chosen + "/vqxs.log");
            if (Set(server_cfg::kLogOut, file.c_str(), true) != 0) return false;
        }
    }
    // Unlike the log setting, this value is the folder itself, so it is tested whole. An empty
    // value is accepted without a question.
    const std::string archive = Get(server_cfg::kArchiveDir);
    if (!archive.empty() && !sys_is_directory(archive.c_str())) {
        std::string chosen;
        if (!chooser || !chooser(vqxw::IDS_SRVCFG_ARCHIVE_FOLDER_MISSING, archive,
                                 sitecfg_collapse_separators(data + "/data"), &chosen))
            return false;
        if (Set(server_cfg::kArchiveDir, chosen.c_str(), true) != 0) return false;
    }
    return true;
}
