/*
 * Moves a list of BACnet objects and their groups between numbered keys of a configuration set,
 * tab-separated text lines and the text fields of dialog forms. LoadObjects and FillFromDevice
 * both go through InsertObject, which keeps the list sorted and free of repeated instance and type
 * pairs; Rows relies on that order to place its group headers. WriteObjects first removes the old
 * numbered keys, then writes the ticked objects. A form is filled by its Load, edited, and then
 * read back through checks that return a string id on refusal and leave their outputs untouched.
 * The edit set form needs Check to pass before ApplyTo is used, because ApplyTo reports nothing.
 */
#include "devcfg/bacnet_map.h"

#include <charconv>
#include <cstring>
#include <algorithm>
#include <iterator>
#include <set>
#include <string_view>
#include <utility>

#include "common/cfg.h"
#include "common/convert.h"
#include "controls/config_tree.h"
#include "devcfg/devcfg_string_ids.h"

namespace {

// The per-object keys, each followed by the object's index.
const char *const bacnet_object_keys[] = {"id",           "type",           "scale_enable",     "scale_a",
                                          "scale_b",      "filter_enable",  "filter_value",     "range",
                                          "range_from",   "range_to",       "bacnet_read_only", "log_enable",
                                          "double_dec_pos", "id_group"};

// Keys are the plain name with the index appended and no separator, so "scale_a" and 12 give
// "scale_a12". bacnet_is_object_key takes such a key apart again, and the two must agree on the
// form.
std::string bacnet_key(const char *name, size_t index)
{
    return std::string(name) + std::to_string(index);
}

const char *bacnet_get(const CConfigTree &keys, const std::string &key)
{
    return cfg_get_value(keys.Tree(), nullptr, key.c_str());
}

int bacnet_get_int(const CConfigTree &keys, const std::string &key, int def)
{
    return keys.GetInt("", key.c_str(), def);
}

double bacnet_get_double(const CConfigTree &keys, const std::string &key, double def)
{
    return cfg_get_double(keys.Tree(), nullptr, key.c_str(), def);
}

bool bacnet_set(CConfigTree &keys, const std::string &key, const QString &text)
{
    return keys.SetString("", key.c_str(), text.toUtf8().constData(), true) == 0;
}

bool bacnet_set_int(CConfigTree &keys, const std::string &key, long long value)
{
    return bacnet_set(keys, key, QString::number(value));
}

// True when key is one of the object keys followed by an index of at most limit, written as
// "%u" writes it (no sign, no leading zero). The name before the trailing digits is looked up
// by its length first: the walk of the apply asks this of every key of the set.
bool bacnet_is_object_key(const char *key, unsigned limit)
{
    // For "scale_a12" the length is 9, the walk back over the digits stops at 7, the prefix is
    // "scale_a" and the index 12.
    const size_t len = std::strlen(key);
    size_t digits = len;
    while (digits > 0 && key[digits - 1] >= '0' && key[digits - 1] <= '9')
        --digits;
    const size_t count = len - digits;
    // At most five digits keeps the index under 100000, so the sum below cannot overflow. A lone
    // zero is a valid index ("id0"), but "id00" and "id07" are not, since bacnet_key never writes
    // them.
    if (count == 0 || count > 5 || (key[digits] == '0' && count > 1))
        return false;
    unsigned index = 0;
    for (size_t i = digits; i < len; ++i)
        index = index * 10 + static_cast<unsigned>(key[i] - '0');
    if (index > limit)
        return false;
    static const std::vector<std::string_view> names(std::begin(bacnet_object_keys), std::end(bacnet_object_keys));
    const std::string_view prefix(key, digits);
    // The whole prefix must match, so "group_name3", "group_id3" and "bacnet_record_count" are not
    // object keys and survive the clearing.
    return std::find(names.begin(), names.end(), prefix) != names.end();
}

// A decimal instance number; 0 when the text starts with none or it passes 32 bits.
uint32_t bacnet_text_to_uint(const std::string &text)
{
    // std::from_chars skips no blanks itself, so leading spaces are passed over here.
    size_t at = text.find_first_not_of(' ');
    if (at == std::string::npos)
        return 0;
    uint32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data() + at, text.data() + text.size(), value);
    (void)end;
    // Parsing stops at the first character that is not a digit, so "12abc" gives 12. A minus sign
    // is not accepted for an unsigned value, so "-5" gives 0.
    return ec == std::errc() ? value : 0;
}

// The limit counts bytes of the stored string, not characters.
std::string bacnet_cut(const std::string &text, size_t limit)
{
    return text.size() > limit ? text.substr(0, limit) : text;
}

} // namespace

// 2 and 5 are the places of the AV and BV texts in bacnet_type_text_id. Objects of other types are
// forced to read-only on loading and when a form is applied.
bool bacnet_type_writable(int type)
{
    return type == 2 || type == 5;
}

// Returns 0 for a type outside the table, so a caller must be ready for an id without a text.
unsigned bacnet_type_text_id(int type)
{
    static const unsigned ids[] = {vqxw::IDS_BACNET_TYPE_AI, vqxw::IDS_BACNET_TYPE_AO, vqxw::IDS_BACNET_TYPE_AV,
                                   vqxw::IDS_BACNET_TYPE_BI, vqxw::IDS_BACNET_TYPE_BO, vqxw::IDS_BACNET_TYPE_BV};
    return type >= 0 && type < 6 ? ids[type] : 0;
}

QString bacnet_comma(double value)
{
    QString text = QString::asprintf("%.09f", value);
    // Zeros are only stripped behind a decimal point: 0.5 goes from "0.500000000" to "0,5", and
    // 100 goes from "100.000000000" through "100." to "100". Without the test for the point, whole
    // zeros could be lost.
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    text.replace(QLatin1Char('.'), QLatin1Char(','));
    return text;
}

bool bacnet_parse_real(const QString &text, double &value)
{
    // Takes both a comma and a point, so text made by bacnet_comma reads back. value is written
    // only on success, which lets callers preset a default.
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok); // always the C form
    if (ok)
        value = v;
    return ok;
}

const bacnet_map_group_t *bacnet_map_t::FindGroup(unsigned id) const
{
    // Id 0 means "no group", so it is never looked up, even if a group was loaded with id 0. The
    // pointer returned leads into groups and holds only until that vector changes.
    if (id == 0)
        return nullptr;
    for (const bacnet_map_group_t &g : groups)
        if (g.id == id)
            return &g;
    return nullptr;
}

// Instance and type together identify an object; the same instance number may occur once under
// each type. Returns -1 when there is no such pair.
int bacnet_map_t::FindObject(uint32_t instance, int type) const
{
    for (size_t i = 0; i < objects.size(); ++i)
        if (objects[i].instance == instance && objects[i].type == type)
            return static_cast<int>(i);
    return -1;
}

// Order kept: grouped objects first, by group name, then those without a group; inside a group, by
// name in natural order. Returns the index of the new object, or -1 when its instance and type are
// already present. The objects already in the list must be in this order, since the search stops
// at the first place that fits.
int bacnet_map_t::InsertObject(const bacnet_map_object_t &object)
{
    if (FindObject(object.instance, object.type) >= 0)
        return -1;
    const bacnet_map_group_t *g = FindGroup(object.group_id);
    size_t at = 0;
    for (; at < objects.size(); ++at) {
        const bacnet_map_group_t *h = FindGroup(objects[at].group_id);
        // A new object without a group passes over all the grouped ones, which come first.
        if (h != nullptr && g == nullptr)
            continue;
        // g cannot be null here, because the test above has already skipped that case. Equal group
        // names fall through to the comparison of object names.
        if (h != nullptr) {
            const int c = std::strcmp(g->name.c_str(), h->name.c_str());
            if (c > 0)
                continue;
            if (c < 0)
                break;
        } else if (g != nullptr) {
            // The new object has a group and this one has none, so the grouped part of the list
            // ends here.
            break;
        }
        // Only a strictly smaller name stops the search, so an object with an equal name goes
        // after those already there. With "a" and "c" in the group, "b" stops at "c" and lands
        // between them.
        if (string_compare_natural(object.name.c_str(), objects[at].name.c_str(), nullptr) < 0)
            break;
    }
    objects.insert(objects.begin() + static_cast<std::ptrdiff_t>(at), object);
    return static_cast<int>(at);
}

bool bacnet_map_t::AnyTicked() const
{
    for (const bacnet_map_object_t &o : objects)
        if (o.ticked)
            return true;
    return false;
}

void bacnet_map_t::LoadObjects(const CConfigTree &keys)
{
    objects.clear();
    groups.clear();
    // Groups are read before objects because InsertObject needs their names to sort. A count above
    // the limit leaves the map without groups, and a count of zero or less reads none.
    const int group_count = keys.GetInt("", "group_count", 0);
    if (group_count <= kBacnetMaxGroups) {
        for (int j = 0; j < group_count; ++j) {
            bacnet_map_group_t g;
            const char *name = bacnet_get(keys, bacnet_key("group_name", static_cast<size_t>(j)));
            g.name = bacnet_cut(name != nullptr ? name : "", 63);
            g.id = static_cast<uint16_t>(bacnet_get_int(keys, bacnet_key("group_id", static_cast<size_t>(j)), 0));
            groups.push_back(std::move(g));
        }
    }
    const int count = keys.GetInt("", "bacnet_record_count", 0);
    // A missing or out-of-range count leaves the object list empty, while the groups already read
    // stay.
    if (count < 1 || count > kBacnetMaxRecords)
        return;
    for (size_t i = 0; i < static_cast<size_t>(count); ++i) {
        bacnet_map_object_t o;
        o.decimals = 0;
        o.ticked = true;
        o.instance = cfg_get_uint(keys.Tree(), nullptr, bacnet_key("id", i).c_str(), 0);
        o.type = static_cast<uint8_t>(bacnet_get_int(keys, bacnet_key("type", i), 0));
        // The first of two records with the same instance and type wins. Testing here also saves
        // reading the other keys of a record that InsertObject would refuse.
        if (FindObject(o.instance, o.type) >= 0)
            continue;
        o.scale_enable = bacnet_get_int(keys, bacnet_key("scale_enable", i), 0) != 0;
        o.scale_a = bacnet_get_double(keys, bacnet_key("scale_a", i), 0);
        o.scale_b = bacnet_get_double(keys, bacnet_key("scale_b", i), 0);
        o.filter_enable = bacnet_get_int(keys, bacnet_key("filter_enable", i), 0) != 0;
        o.filter_value = bacnet_get_double(keys, bacnet_key("filter_value", i), 0);
        o.range_from = static_cast<float>(bacnet_get_double(keys, bacnet_key("range_from", i), 0));
        o.range_to = static_cast<float>(bacnet_get_double(keys, bacnet_key("range_to", i), 0));
        o.range_enable = bacnet_get_int(keys, bacnet_key("range", i), 0) != 0;
        // A missing key counts as read-only, and a type that cannot be written is read-only
        // whatever the key says.
        o.read_only = bacnet_get_int(keys, bacnet_key("bacnet_read_only", i), 1) != 0 || !bacnet_type_writable(o.type);
        o.log_enable = bacnet_get_int(keys, bacnet_key("log_enable", i), 0) != 0;
        o.group_id = static_cast<uint16_t>(bacnet_get_int(keys, bacnet_key("id_group", i), 0));
        o.decimals = bacnet_get_int(keys, bacnet_key("double_dec_pos", i), 3);
        InsertObject(o);
    }
}

bool bacnet_map_t::ClearObjectKeys(CConfigTree &keys)
{
    // One walk sorts the keys into those that go and those that stay.
    std::vector<std::pair<std::string, std::string>> kept;
    // An index above kBacnetMaxClearedIndex does not count as an object key, so such a key stays
    // in the set.
    size_t stale = 0;
    cfg_iter_t it;
    if (cfg_root_values_begin(keys.Tree(), &it))
        while (const char *value = cfg_iter_next(&it)) {
            const char *key = cfg_iter_key(&it);
            if (key == nullptr)
                continue;
            if (bacnet_is_object_key(key, kBacnetMaxClearedIndex))
                ++stale;
            else
                kept.emplace_back(key, value);
        }
    if (stale == 0)
        return true;
    cfg_iter_t sections;
    const bool has_sections = cfg_node_children_begin(keys.Tree(), keys.Tree(), &sections) &&
                              cfg_iter_next(&sections) != nullptr;
    // Sections force this branch because kept holds only root values, so emptying the whole set
    // would lose them. Otherwise the counts decide: 30 to go against 100 to stay are deleted
    // singly, 5000 against 40 go through the clearing below.
    if (has_sections || stale <= kept.size()) {
        // Few to go (or sections beside the keys): each is deleted.
        std::vector<std::string> gone;
        // The names are copied first and deleted after the walk, so the iterator never runs over a
        // tree that is being changed.
        gone.reserve(stale);
        if (cfg_root_values_begin(keys.Tree(), &it))
            while (cfg_iter_next(&it) != nullptr) {
                const char *key = cfg_iter_key(&it);
                if (key != nullptr && bacnet_is_object_key(key, kBacnetMaxClearedIndex))
                    gone.emplace_back(key);
            }
        for (const std::string &key : gone)
            cfg_delete_value(keys.Tree(), nullptr, key.c_str());
        return true;
    }
    // Most keys go: the set is emptied and the others put back, which costs far less than
    // taking the object keys out of the ordered table one by one. They were in the set, so
    // only a want of memory can refuse one; the set is the sheet's working copy.
    cfg_clear(keys.Tree());
    // By now the set has been emptied, so after a refusal it lacks this key and those after it.
    // The false result tells the caller that the set is incomplete.
    for (const auto &[key, value] : kept)
        if (cfg_set_string(keys.Tree(), nullptr, key.c_str(), value.c_str()) != 0)
            return false;
    return true;
}

bool bacnet_map_t::WriteObjects(CConfigTree &keys) const
{
    // Clearing comes first because fewer objects may be written than before, and because values of
    // switched-off options are not written at all. An old scale_a or range_from would otherwise
    // stay under an index that now belongs to another object.
    if (!ClearObjectKeys(keys))
        return false;

    // i counts only ticked objects, so indexes have no gaps: with the first and third of three
    // ticked, they become 0 and 1 and the count is 2. Unticked objects are not saved.
    size_t i = 0;
    for (const bacnet_map_object_t &o : objects) {
        if (!o.ticked)
            continue;
        if (!bacnet_set(keys, bacnet_key("id", i), QString::number(o.instance)) ||
            !bacnet_set_int(keys, bacnet_key("type", i), o.type) ||
            !bacnet_set_int(keys, bacnet_key("scale_enable", i), o.scale_enable ? 1 : 0))
            return false;
        // The factors are written only while scaling is on; LoadObjects reads missing ones as 0.
        // The filter value and the range bounds are treated the same way.
        if (o.scale_enable) {
            if (!bacnet_set(keys, bacnet_key("scale_a", i), QString::asprintf("%.09f", o.scale_a)) ||
                !bacnet_set(keys, bacnet_key("scale_b", i), QString::asprintf("%.09f", o.scale_b)))
                return false;
        }
        if (!bacnet_set_int(keys, bacnet_key("filter_enable", i), o.filter_enable ? 1 : 0))
            return false;
        if (o.filter_enable && !bacnet_set(keys, bacnet_key("filter_value", i), QString::asprintf("%.09f", o.filter_value)))
            return false;
        if (!bacnet_set_int(keys, bacnet_key("range", i), o.range_enable ? 1 : 0))
            return false;
        if (o.range_enable) {
            if (!bacnet_set(keys, bacnet_key("range_from", i), QString::asprintf("%.03f", double(o.range_from))) ||
                !bacnet_set(keys, bacnet_key("range_to", i), QString::asprintf("%.03f", double(o.range_to))))
                return false;
        }
        if (!bacnet_set_int(keys, bacnet_key("bacnet_read_only", i), o.read_only ? 1 : 0) ||
            !bacnet_set_int(keys, bacnet_key("log_enable", i), o.log_enable ? 1 : 0) ||
            !bacnet_set_int(keys, bacnet_key("double_dec_pos", i), o.decimals) ||
            !bacnet_set_int(keys, bacnet_key("id_group", i), o.group_id))
            return false;
        ++i;
    }
    if (!bacnet_set_int(keys, "bacnet_record_count", static_cast<long long>(i)))
        return false;
    // Group keys are not removed by ClearObjectKeys but overwritten in place, and group_count
    // tells LoadObjects how many to read.
    for (size_t j = 0; j < groups.size(); ++j)
        if (!bacnet_set(keys, bacnet_key("group_name", j), QString::fromStdString(groups[j].name)) ||
            !bacnet_set_int(keys, bacnet_key("group_id", j), groups[j].id))
            return false;
    return bacnet_set_int(keys, "group_count", static_cast<long long>(groups.size()));
}

void bacnet_map_t::FillFromDevice(const std::vector<std::string> &lines)
{
    // Taken before the loop, because the loop itself adds objects. Objects found for an empty map
    // start ticked; those added to an existing list start unticked, so a refresh does not widen
    // what is saved.
    const bool tick_new = objects.empty();
    for (const std::string &line : lines) {
        size_t tabs[4];
        size_t from = 0;
        bool enough = true;
        // Four tabs split a line into five fields: instance, type, name, description and unit. In
        // "7\t2\tTemp\tRoom\tC" they are at 1, 3, 8 and 13. A line with fewer is skipped, and
        // further tabs become part of the unit.
        for (size_t &t : tabs) {
            t = line.find('\t', from);
            if (t == std::string::npos) {
                enough = false;
                break;
            }
            from = t + 1;
        }
        if (!enough)
            continue;
        const std::string instance_text = line.substr(0, tabs[0]);
        const std::string type_text = line.substr(tabs[0] + 1, tabs[1] - tabs[0] - 1);
        const unsigned instance = bacnet_text_to_uint(instance_text);
        // Narrowed to 8 bits before the lookup, so that the type compared is the one that would be
        // stored.
        const int type = static_cast<uint8_t>(ConfigTextToInt(type_text.c_str()));
        const std::string name = bacnet_cut(line.substr(tabs[1] + 1, tabs[2] - tabs[1] - 1), 63);
        const std::string description = bacnet_cut(line.substr(tabs[2] + 1, tabs[3] - tabs[2] - 1), 127);
        const std::string unit = bacnet_cut(line.substr(tabs[3] + 1), 15);
        const int known = FindObject(instance, type);
        if (known >= 0) {
            // The new name may move the object: it is put back in order.
            bacnet_map_object_t o = objects[static_cast<size_t>(known)];
            // The old entry must go before InsertObject runs, or the insertion would be refused as
            // a duplicate. The copy keeps the user's settings, such as the tick, group, scaling
            // and logging; only name, description and unit come from the line.
            objects.erase(objects.begin() + known);
            o.name = name;
            o.description = description;
            o.unit = unit;
            InsertObject(o);
            continue;
        }
        bacnet_map_object_t o;
        o.instance = instance;
        o.type = static_cast<uint8_t>(type);
        o.name = name;
        o.description = description;
        o.unit = unit;
        o.ticked = tick_new;
        o.scale_a = 1;
        o.scale_b = 0;
        o.read_only = true;
        o.decimals = 3;
        o.filter_value = 0.5;
        InsertObject(o);
    }
}

// The filter must already be in upper case, as SetFilter makes it, because only the object and
// group texts are converted here. Header rows have object -1. The rows hold pointers into groups,
// so they must be built again after the groups change.
std::vector<bacnet_map_row_t> bacnet_map_t::Rows(const QString &filter) const
{
    std::vector<bacnet_map_row_t> rows;
    const bacnet_map_group_t *current = nullptr;
    bool any_shown = false;
    for (size_t i = 0; i < objects.size(); ++i) {
        const bacnet_map_object_t &o = objects[i];
        const bacnet_map_group_t *g = FindGroup(o.group_id);
        if (!filter.isEmpty()) {
            const bool hit = QString::fromStdString(o.name).toUpper().contains(filter) ||
                             QString::fromStdString(o.description).toUpper().contains(filter) ||
                             (g != nullptr && QString::fromStdString(g->name).toUpper().contains(filter));
            if (!hit)
                continue;
        }
        // A header is added when the group differs from that of the last object shown, so a group
        // with no matching object gets none. Objects without a group get an empty header only if
        // grouped ones are shown above them; a list without groups has no headers.
        if (g != nullptr && g != current)
            rows.push_back({-1, g});
        else if (g == nullptr && current != nullptr && any_shown)
            rows.push_back({-1, nullptr});
        current = g;
        any_shown = true;
        rows.push_back({static_cast<int>(i), g});
    }
    return rows;
}

// ---- The editors' and dialogs' forms ----

void bacnet_edit_form_t::Load(const bacnet_map_object_t &o)
{
    type = o.type;
    read_only = o.read_only;
    scale_enable = o.scale_enable;
    filter_enable = o.filter_enable;
    range_enable = o.range_enable;
    // Values of switched-off options are shown blank, not as zeros.
    a = o.scale_enable ? bacnet_comma(o.scale_a) : QString();
    b = o.scale_enable ? bacnet_comma(o.scale_b) : QString();
    coefficient = o.filter_enable ? bacnet_comma(o.filter_value) : QString();
    decimals = QString::number(o.decimals);
    from = o.range_enable ? QString::asprintf("%.03f", double(o.range_from)) : QString();
    to = o.range_enable ? QString::asprintf("%.03f", double(o.range_to)) : QString();
    group_id = o.group_id;
    if (!ReadOnlyFree())
        read_only = true;
    // This must follow the setting of type and scale_enable, which DecimalsUsed reads.
    if (!DecimalsUsed())
        decimals.clear();
}

// Types 0 to 2 are the AI, AO and AV entries of bacnet_type_text_id. The others use decimals only
// when scaling is on.
bool bacnet_edit_form_t::DecimalsUsed() const
{
    return scale_enable || (type >= 0 && type <= 2);
}

namespace {

// A decimals text of 0-10.
bool bacnet_decimals(const QString &text, int &value)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (!ok || v < 0 || v > 10)
        return false;
    value = v;
    return true;
}

// The filter's checks: 4822 empty, 5267 outside 0.001-0.999.
unsigned bacnet_filter_check(const QString &text, double &value)
{
    if (text.trimmed().isEmpty())
        return vqxw::IDS_BACNET_NO_FILTER;
    double v = 0;
    if (!bacnet_parse_real(text, v) || v < 0.001 || v > 0.999)
        return vqxw::IDS_BACNET_FILTER_RANGE;
    value = v;
    return 0;
}

} // namespace

bacnet_check_t bacnet_edit_form_t::Apply(bacnet_map_object_t &object) const
{
    // All changes go to a copy that replaces the object only at the end, so a refusal halfway
    // leaves it as it was. The order of the checks decides which message appears when several
    // fields are wrong.
    bacnet_map_object_t o = object;
    o.read_only = read_only || !ReadOnlyFree();
    if (scale_enable) {
        if (a.trimmed().isEmpty())
            return {vqxw::IDS_BACNET_NO_SCALING};
        double va = 0, vb = 0;
        // The first factor is required, while a blank second one counts as 0: "2" with an empty b
        // gives a = 2 and b = 0.
        if (!bacnet_parse_real(a, va) || (!b.trimmed().isEmpty() && !bacnet_parse_real(b, vb)))
            return {vqxw::IDS_BACNET_NO_SCALING};
        o.scale_a = va;
        o.scale_b = vb;
    } else {
        o.scale_a = o.scale_b = 0;
    }
    o.scale_enable = scale_enable;
    if (filter_enable) {
        if (const unsigned m = bacnet_filter_check(coefficient, o.filter_value))
            return {m};
    } else {
        o.filter_value = 0;
    }
    o.filter_enable = filter_enable;
    // When decimals are not used, the field is blank and the object keeps its earlier number.
    if (DecimalsUsed() && !bacnet_decimals(decimals, o.decimals))
        return {vqxw::IDS_BACNET_DECIMALS};
    // Tests o.read_only, not the form's flag, so a type that cannot be written loses its range as
    // well.
    if (o.read_only || !range_enable) {
        o.range_enable = false;
        o.range_from = o.range_to = 0;
    } else {
        double f = 0, t = 0;
        if (from.trimmed().isEmpty() || to.trimmed().isEmpty() || !bacnet_parse_real(from, f) || !bacnet_parse_real(to, t))
            return {vqxw::IDS_BACNET_NO_RANGE};
        // Equal bounds are refused too: 10 to 10 is no range, 10 to 10.5 is.
        if (f >= t)
            return {vqxw::IDS_BACNET_BAD_RANGE};
        o.range_enable = true;
        o.range_from = static_cast<float>(f);
        o.range_to = static_cast<float>(t);
    }
    // Only the fields change here. A new group does not move the object within a map's list, whose
    // order Rows depends on.
    o.group_id = group_id;
    object = o;
    return {};
}

void bacnet_edit_set_form_t::Load(const std::vector<const bacnet_map_object_t *> &objects)
{
    change_group = change_read_only = change_filter = change_decimals = false;
    filter_enable = false;
    coefficient.clear();
    // One object that cannot be written is enough to lock the read-only option for the whole
    // selection.
    read_only_free = true;
    for (const bacnet_map_object_t *o : objects)
        if (!bacnet_type_writable(o->type))
            read_only_free = false;
    // The first object only supplies the starting values shown; they reach the others only if the
    // matching change flag is set.
    if (!objects.empty()) {
        read_only = objects.front()->read_only;
        decimals = QString::number(objects.front()->decimals);
        group_id = objects.front()->group_id;
    }
    if (!read_only_free)
        read_only = true;
}

bacnet_check_t bacnet_edit_set_form_t::Check() const
{
    // A ticked read-only change counts for nothing while the option is locked, so that tick alone
    // still gives the "no option" message.
    if (!change_group && !(change_read_only && read_only_free) && !change_filter && !change_decimals)
        return {vqxw::IDS_BACNET_NO_OPTION};
    double coef = 0;
    if (change_filter && filter_enable)
        if (const unsigned m = bacnet_filter_check(coefficient, coef))
            return {m};
    int d = 0;
    if (change_decimals && !bacnet_decimals(decimals, d))
        return {vqxw::IDS_BACNET_DECIMALS};
    return {};
}

void bacnet_edit_set_form_t::ApplyTo(bacnet_map_object_t &o) const
{
    if (change_read_only && read_only_free)
        o.read_only = read_only;
    if (!bacnet_type_writable(o.type))
        o.read_only = true;
    if (change_group)
        o.group_id = group_id;
    // The result is ignored because Check has already accepted the text; on a failure the object
    // would keep its old number.
    if (change_decimals)
        bacnet_decimals(decimals, o.decimals);
    if (change_filter) {
        o.filter_enable = filter_enable;
        // The value is reset first, so switching the filter off leaves 0, as
        // bacnet_edit_form_t::Apply does.
        o.filter_value = 0;
        if (filter_enable)
            bacnet_filter_check(coefficient, o.filter_value);
    }
}

void bacnet_log_form_t::Load(const std::vector<bacnet_map_object_t> &objects, const std::vector<bacnet_map_group_t> &groups,
                             int device_period)
{
    // The form works on copies, so ticking changes nothing for the caller until Result hands the
    // entries over. The objects are taken in the order given and not sorted again.
    map.objects = objects;
    map.groups = groups;
    logging = device_period > 0;
    period = device_period > 0 ? QString::number(device_period) : QString();
    filter.clear();
}

// Stores the text in the upper case that Rows expects. False means that the rows shown stay the
// same, for example after adding a space at the end or changing only the case.
bool bacnet_log_form_t::SetFilter(const QString &text)
{
    const QString f = text.trimmed().toUpper();
    if (f == filter)
        return false;
    filter = f;
    return true;
}

void bacnet_log_form_t::SetAllShown(bool logged)
{
    // Only objects that pass the filter change; hidden ones keep their flag. Changing log_enable
    // does not affect which rows are shown.
    for (const bacnet_map_row_t &row : map.Rows(filter))
        if (!row.header())
            map.objects[static_cast<size_t>(row.object)].log_enable = logged;
}

bacnet_check_t bacnet_log_form_t::Result(int &period_out, std::vector<bacnet_map_log_entry_t> &entries) const
{
    int p = 0;
    if (logging) {
        bool ok = false;
        p = period.trimmed().toInt(&ok);
        // The period is in whole seconds, from 1 up to 86400, which is one day. With logging off,
        // the text is not looked at and the period is 0.
        if (!ok || p < 1 || p > 86400)
            return {vqxw::IDS_BACNET_LOG_PERIOD};
    }
    std::vector<bacnet_map_log_entry_t> out;
    bool any = false;
    for (const bacnet_map_object_t &o : map.objects) {
        // Every object gets an entry, including those hidden by the filter and those not logged,
        // so the result describes the whole device.
        out.push_back({o.log_enable, o.instance, o.type});
        any = any || o.log_enable;
    }
    // Logging that is switched on needs at least one object; with logging off, an empty choice is
    // accepted.
    if (p > 0 && !any)
        return {vqxw::IDS_BACNET_LOG_NONE};
    period_out = p;
    entries = std::move(out);
    return {};
}

bacnet_check_t bacnet_check_written_value(const bacnet_map_object_t &object, const QString &text, QString &value_out)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return {vqxw::IDS_BACNET_NO_VALUE};
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    if (object.range_enable) {
        // Narrowed to float because the bounds are floats. A lower bound of 0.1 is stored as about
        // 0.1000000015, so a typed 0.1 compared as a double would fall below it. Both bounds
        // themselves are allowed.
        const float v = static_cast<float>(t.toDouble());
        if (v < object.range_from || v > object.range_to)
            return {vqxw::IDS_BACNET_OUT_OF_RANGE};
    }
    // The text goes out as typed apart from trimming and the decimal point, not reformatted from
    // the float, so no digits are lost.
    value_out = t;
    return {};
}

// Bounds 0 and 100 give "<0.000; 100.000>". range_enable is not consulted, so the caller decides
// whether there is a range to show.
QString bacnet_range_text(const bacnet_map_object_t &object)
{
    return QString::asprintf("<%.03f; %.03f>", double(object.range_from), double(object.range_to));
}
