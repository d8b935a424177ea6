/*
 * Turns a screen into a configuration tree and back, and brings trees of older revisions up to the
 * current layout. Each kind of control has a table that ties file keys to fields of
 * collective_settings_t, and the same table drives both writing and reading, so the two directions
 * cannot drift apart. Loading goes from the file to a tree, through the upgrade when the revision
 * differs, and then into records; an upgraded screen is written to a fresh tree and handed to the
 * upload callback. Lists such as controls, variables, series and axes are sections with numeric
 * names that ScreenSectionNames picks.
 */
#include "screens/screen_file.h"

#include <charconv>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/sys/time.h"
#include "controls/config_tree.h"

namespace {

// How a key's value is written and read.
enum class scf_format { kText, kInt, kByte, kColor, kTime, kDouble1, kDouble6 };

// One row of a key table. The field is reached through its offset with a cast chosen by format, so
// the format has to match the field's real type: int for kInt, uint8_t for kByte, uint32_t for
// kColor and kTime, double for both kDouble formats. A wrong pairing compiles and then reads or
// writes the wrong bytes.
struct scf_key {
    const char *key;
    scf_format format;
    size_t offset; // in collective_settings_t
    size_t size;   // of a text field
};

// The size is taken from the field itself, so copying into a text field follows its declared
// length when that changes. The field must be a char array; for a pointer sizeof would give the
// pointer's size.
#define SCF_T(k, f) {k, scf_format::kText, offsetof(collective_settings_t, f), sizeof(collective_settings_t::f)}
#define SCF_F(k, kind, f) {k, scf_format::kind, offsetof(collective_settings_t, f), 0}

// The tooltip of a static text lives in the field named screen, which a hyperlink uses for its
// "screen" key. The spelling "font_wieght" belongs to the file format: under another spelling the
// reader would not find the value in stored files.
const scf_key scf_static_keys[] = {
    SCF_T("static_text", static_text), SCF_T("tooltip", screen), SCF_T("font_name", font_name),
    SCF_F("bk_color", kColor, bk_color), SCF_F("text_color", kColor, text_color),
    SCF_F("font_height", kInt, font_height), SCF_F("font_italic", kByte, font_italic),
    SCF_F("font_wieght", kInt, font_wieght), SCF_F("horz_alignment", kInt, horz_alignment),
};
const scf_key scf_hyperlink_keys[] = {
    SCF_T("static_text", static_text), SCF_T("screen", screen), SCF_T("font_name", font_name),
    SCF_F("bk_color", kColor, bk_color), SCF_F("text_color", kColor, text_color),
    SCF_F("font_height", kInt, font_height), SCF_F("font_italic", kByte, font_italic),
    SCF_F("font_wieght", kInt, font_wieght),
};
// The first alarm has keys without a number, the others count from 2, so the number is one above
// the array index: "alarm3" is alarm[2].
const scf_key scf_edit_keys[] = {
    SCF_F("bk_color", kColor, bk_color), SCF_F("bk_alarm_color", kColor, bk_alarm_color[0]),
    SCF_F("bk_alarm_color2", kColor, bk_alarm_color[1]), SCF_F("bk_alarm_color3", kColor, bk_alarm_color[2]),
    SCF_F("bk_alarm_color4", kColor, bk_alarm_color[3]), SCF_F("alarm", kInt, alarm[0]),
    SCF_F("alarm2", kInt, alarm[1]), SCF_F("alarm3", kInt, alarm[2]), SCF_F("alarm4", kInt, alarm[3]),
    SCF_F("text_color", kColor, text_color), SCF_F("edit_color", kColor, edit_color),
    SCF_T("font_name", font_name), SCF_F("font_height", kInt, font_height),
    SCF_F("font_italic", kByte, font_italic), SCF_F("font_wieght", kInt, font_wieght),
    SCF_F("show_unit", kInt, show_unit),
};
const scf_key scf_meter_keys[] = {
    SCF_F("range_min", kDouble1, range_min), SCF_F("range_max", kDouble1, range_max),
};
// Makes the five keys of one colour range, with n as the number in the key and i as the array
// index. SCF_RANGE(2, 1) ties "range_color_left2" to range_color_left[1].
#define SCF_RANGE(n, i)                                                                            \
    SCF_F("range_color_left" #n, kColor, range_color_left[i]),                                     \
        SCF_F("range_color_right" #n, kColor, range_color_right[i]),                               \
        SCF_F("range_color_min" #n, kDouble1, range_color_min[i]),                                 \
        SCF_F("range_color_max" #n, kDouble1, range_color_max[i]),                                 \
        SCF_F("range_color_enable" #n, kInt, range_color_enable[i])
const scf_key scf_knob_keys[] = {
    SCF_F("range_min", kDouble1, range_min), SCF_F("range_max", kDouble1, range_max),
    SCF_F("scale_major", kDouble1, scale_major), SCF_F("scale_minor", kDouble1, scale_minor),
    SCF_F("color_theme", kInt, color_theme), SCF_F("pointer_style", kInt, pointer_style),
    SCF_RANGE(1, 0), SCF_RANGE(2, 1), SCF_RANGE(3, 2),
};
const scf_key scf_slide_keys[] = {
    SCF_F("range_min", kDouble1, range_min), SCF_F("range_max", kDouble1, range_max),
    SCF_F("scale_major", kDouble1, scale_major), SCF_F("scale_minor", kDouble1, scale_minor),
    SCF_F("color_theme", kInt, color_theme), SCF_F("color_fill", kColor, color_fill),
    SCF_F("fill_enable", kInt, fill_enable), SCF_F("reverse_filling", kInt, reverse_filling),
    SCF_F("reverse_scale", kInt, reverse_scale),
};
// The threshold and the two values keep six decimals, so 0.000125 survives a save; with the one
// decimal of the scale keys it would be written as 0.0.
const scf_key scf_button_keys[] = {
    SCF_F("labels_enable", kInt, labels_enable), SCF_F("value_threshold", kDouble6, value_threshold),
    SCF_F("value_on", kDouble6, value_on), SCF_F("value_off", kDouble6, value_off),
    SCF_F("style", kInt, style), SCF_F("color_thumb", kColor, color_thumb),
    SCF_F("show_thumb", kInt, show_thumb), SCF_F("color_thumb_gradient", kColor, color_thumb_gradient),
    SCF_F("color_on", kColor, color_on), SCF_F("color_on_gradient", kColor, color_on_gradient),
    SCF_F("color_off", kColor, color_off), SCF_F("color_off_gradient", kColor, color_off_gradient),
    SCF_T("name_turn_on", name_turn_on), SCF_T("name_turn_off", name_turn_off),
};
const scf_key scf_wind_keys[] = {
    SCF_F("show_value", kInt, show_value), SCF_F("show_inverted", kInt, show_inverted),
};
const scf_key scf_graph_keys[] = {
    SCF_F("show_info", kInt, show_info), SCF_F("show_legend", kInt, show_legend),
    SCF_F("show_desc", kInt, show_desc), SCF_F("show_min_max", kInt, show_min_max),
    SCF_F("time_span", kInt, time_span), SCF_F("time_mode", kInt, time_mode),
    SCF_F("time_min", kTime, time_min), SCF_F("time_max", kTime, time_max),
    SCF_F("time_scroll_pos", kTime, time_scroll_pos), SCF_F("time_step", kTime, time_step),
    SCF_F("time_window", kTime, time_window), SCF_F("show_seconds", kInt, show_seconds),
    SCF_T("header_name", header_name), SCF_F("header_print_only", kInt, header_print_only),
    SCF_F("header_font_height", kInt, header_font_height), SCF_T("header_font_name", header_font_name),
    SCF_F("header_font_italic", kByte, header_font_italic), SCF_F("header_font_weight", kInt, header_font_weight),
    SCF_T("footer_name", footer_name), SCF_F("footer_print_only", kInt, footer_print_only),
    SCF_F("footer_font_height", kInt, footer_font_height), SCF_T("footer_font_name", footer_font_name),
    SCF_F("footer_font_italic", kByte, footer_font_italic), SCF_F("footer_font_weight", kInt, footer_font_weight),
};

#undef SCF_RANGE
#undef SCF_F
#undef SCF_T

// A table with its length, so that tables of different sizes pass through the same read and write
// loops.
struct scf_key_span {
    const scf_key *keys;
    size_t count;
};

template <size_t N> scf_key_span scf_span(const scf_key (&keys)[N])
{
    return {keys, N};
}

// A kind without a table gets an empty span. Its record is still written and read with id, type,
// variables and rectangle, and the key loops just do nothing. A new kind needs its table and its
// case here, or its settings are silently left out of the file.
scf_key_span scf_keys_of(collective_kind kind)
{
    switch (kind) {
    case collective_kind::kStatic: return scf_span(scf_static_keys);
    case collective_kind::kHyperlink: return scf_span(scf_hyperlink_keys);
    case collective_kind::kEdit: return scf_span(scf_edit_keys);
    case collective_kind::kAnalogMeter: return scf_span(scf_meter_keys);
    case collective_kind::kKnob: return scf_span(scf_knob_keys);
    case collective_kind::kSlide: return scf_span(scf_slide_keys);
    case collective_kind::kButton: return scf_span(scf_button_keys);
    case collective_kind::kWind: return scf_span(scf_wind_keys);
    case collective_kind::kGraph: return scf_span(scf_graph_keys);
    case collective_kind::kOther: break;
    }
    return {nullptr, 0};
}

// A double with the given decimals and '.' whatever the locale.
std::string scf_double_text(double v, int decimals)
{
    // Fixed notation writes out every digit. The largest double has 309 digits before the point,
    // which with sign, point and six decimals still fits.
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    if (r.ec != std::errc()) return "0";
    return std::string(buf, r.ptr);
}

// atof with '.' whatever the locale: blanks, an optional sign, then the number; 0 without one.
double scf_text_to_double(const char *text)
{
    while (*text == ' ' || *text == '\t') ++text;
    bool negative = false;
    // The sign is taken off by hand because from_chars accepts no plus.
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    // from_chars would accept a minus here, so without this test "--5" would read as 5 instead of
    // 0.
    if (*text == '+' || *text == '-') return 0;
    double v = 0;
    const char *end = text + strlen(text);
    // Reading stops at the first character that does not fit, so "2.5abc" gives 2.5.
    auto r = std::from_chars(text, end, v, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) v = HUGE_VAL;
    else if (r.ec != std::errc()) v = 0;
    return negative ? -v : v;
}

// An unsigned 32-bit number as the file writes it; a negative wraps as the platform's number did.
uint32_t scf_text_to_uint(const char *text)
{
    errno = 0;
    char *end = nullptr;
    // The detour over 64 bits lets both spellings of a value arrive at the same bits: "-1" and
    // "4294967295" both give 4294967295. Only the low 32 bits are kept, so "4294967297" gives 1.
    long long v = strtoll(text, &end, 10);
    if (end == text) return 0;
    return static_cast<uint32_t>(v);
}

// Sets one key of node, refusing a key or value of kConfigTextLimit characters or more with its
// warning box.
bool scf_set(cfg_node_t *tree, cfg_node_t *node, const char *key, const std::string &value)
{
    // The limit is checked before the tree is touched, so a refused key or value leaves the node
    // as it was.
    if (strlen(key) >= kConfigTextLimit) {
        ConfigShowWarningBox(vqxw::IDS_CONFIG_KEY_TOO_LONG, key);
        return false;
    }
    if (value.size() >= kConfigTextLimit || strlen(value.c_str()) >= kConfigTextLimit) {
        ConfigShowWarningBox(vqxw::IDS_CONFIG_VALUE_TOO_LONG, value.c_str());
        return false;
    }
    return cfg_set_string(tree, node, key, value.c_str()) == 0;
}

// long long takes a signed int and an unsigned 32-bit colour alike, so a colour above the int
// range is not written as a negative number.
bool scf_set_int(cfg_node_t *tree, cfg_node_t *node, const char *key, long long v)
{
    return scf_set(tree, node, key, std::to_string(v));
}

// Stops at the first key that is refused. The keys before it stay in the node, so after false the
// tree is incomplete and must not be stored.
bool scf_write_keys(cfg_node_t *tree, cfg_node_t *node, const collective_settings_t &s, scf_key_span keys)
{
    const char *base = reinterpret_cast<const char *>(&s);
    for (size_t i = 0; i < keys.count; ++i) {
        const scf_key &k = keys.keys[i];
        const char *p = base + k.offset;
        std::string v;
        switch (k.format) {
        // strnlen keeps the read inside the field even when the text fills it without a
        // terminating zero.
        case scf_format::kText: v.assign(p, strnlen(p, k.size)); break;
        case scf_format::kInt: v = std::to_string(*reinterpret_cast<const int *>(p)); break;
        case scf_format::kByte: v = std::to_string(*reinterpret_cast<const uint8_t *>(p)); break;
        case scf_format::kColor:
        case scf_format::kTime: v = std::to_string(*reinterpret_cast<const uint32_t *>(p)); break;
        case scf_format::kDouble1: v = scf_double_text(*reinterpret_cast<const double *>(p), 1); break;
        case scf_format::kDouble6: v = scf_double_text(*reinterpret_cast<const double *>(p), 6); break;
        }
        if (!scf_set(tree, node, k.key, v)) return false;
    }
    return true;
}

// Fills only the fields whose keys the node has. The caller therefore puts the defaults in first;
// they are what remains for a missing key.
void scf_read_keys(const cfg_node_t *tree, const cfg_node_t *node, collective_settings_t &s, scf_key_span keys)
{
    char *base = reinterpret_cast<char *>(&s);
    for (size_t i = 0; i < keys.count; ++i) {
        const scf_key &k = keys.keys[i];
        const char *v = cfg_get_value(tree, node, k.key);
        if (v == nullptr) continue;
        char *p = base + k.offset;
        switch (k.format) {
        case scf_format::kText: ScreenCopyText(p, k.size, v); break;
        case scf_format::kInt: *reinterpret_cast<int *>(p) = ConfigTextToInt(v); break;
        // Only the low eight bits are kept: 300 becomes 44.
        case scf_format::kByte: *reinterpret_cast<uint8_t *>(p) = static_cast<uint8_t>(ConfigTextToInt(v)); break;
        case scf_format::kColor:
        case scf_format::kTime: *reinterpret_cast<uint32_t *>(p) = scf_text_to_uint(v); break;
        case scf_format::kDouble1:
        case scf_format::kDouble6: *reinterpret_cast<double *>(p) = scf_text_to_double(v); break;
        }
    }
}

// New children of parent, one per entry, named as a block (ScreenSectionNames).
std::vector<cfg_node_t *> scf_add_children(cfg_node_t *tree, cfg_node_t *parent, size_t n)
{
    // All names are fixed before the first child is added, so the new children do not disturb the
    // search for free numbers.
    std::vector<cfg_node_t *> out;
    for (const std::string &name : ScreenSectionNames(tree, parent, n, sys_time_now())) {
        cfg_node_t *child = cfg_add_node(tree, parent, name.c_str());
        // An empty result stands for failure, and children added before it stay in the tree.
        // Callers compare the size with the number they asked for before they index into the
        // result.
        if (child == nullptr) return {};
        out.push_back(child);
    }
    return out;
}

// A null node gives an empty list, so the result of cfg_find_node can be passed in without a test.
// The children are collected first, so callers that change the tree have no iterator open
// meanwhile.
std::vector<const cfg_node_t *> scf_children(const cfg_node_t *tree, const cfg_node_t *node)
{
    std::vector<const cfg_node_t *> out;
    cfg_iter_t it;
    if (node == nullptr || !cfg_node_children_begin(tree, node, &it)) return out;
    while (void *item = cfg_iter_next_item(&it)) out.push_back(static_cast<const cfg_node_t *>(item));
    return out;
}

const char *const scf_var_keys[5] = {"control_var_name", "control_var_name2", "control_var_name3",
                                     "control_var_name4", "control_var_name5"};

// Writes the parts in which the record has something: an empty list of variables, series or axes
// gets no section, which reads back as an empty list. False at the first failure, with the node
// left half filled.
bool scf_write_record(cfg_node_t *tree, cfg_node_t *node, const CCollectiveControlType &r)
{
    if (!scf_set_int(tree, node, "control_id", r.control_id)) return false;
    if (!scf_set(tree, node, "control_type", r.control_type)) return false;
    if (!r.var_names.empty()) {
        cfg_node_t *vars = cfg_add_node(tree, node, "var_names");
        if (vars == nullptr) return false;
        std::vector<cfg_node_t *> children = scf_add_children(tree, vars, r.var_names.size());
        if (children.size() != r.var_names.size()) return false;
        const bool edit = r.Kind() == collective_kind::kEdit;
        for (size_t i = 0; i < children.size(); ++i) {
            // In an edit control the key tells which variable it is, since scf_read_record orders
            // by key. The third variable of an edit goes under control_var_name3, the third of a
            // graph under control_var_name like all the others of that graph.
            const char *key = edit && i >= 1 && i <= 4 ? scf_var_keys[i] : scf_var_keys[0];
            if (!scf_set(tree, children[i], key, r.var_names[i])) return false;
        }
    }
    if (!scf_set_int(tree, node, "var_control_mode", r.var_control_mode) ||
        !scf_set_int(tree, node, "control_rect_top", r.top) ||
        !scf_set_int(tree, node, "control_rect_bottom", r.bottom) ||
        !scf_set_int(tree, node, "control_rect_left", r.left) ||
        !scf_set_int(tree, node, "control_rect_right", r.right))
        return false;
    if (!scf_write_keys(tree, node, r.settings, scf_keys_of(r.Kind()))) return false;
    if (r.Kind() != collective_kind::kGraph) return true;
    if (!r.series.empty()) {
        cfg_node_t *list = cfg_add_node(tree, node, "series");
        // A section that could not be added gives an empty vector, so the size test below catches
        // this failure as well.
        std::vector<cfg_node_t *> children = list ? scf_add_children(tree, list, r.series.size()) : std::vector<cfg_node_t *>();
        if (children.size() != r.series.size()) return false;
        for (size_t i = 0; i < children.size(); ++i) {
            const collective_series_t &e = *r.series[i];
            cfg_node_t *c = children[i];
            if (!scf_set(tree, c, "series_name", std::string(e.series_name, strnlen(e.series_name, sizeof e.series_name))) ||
                !scf_set_int(tree, c, "series_type", e.series_type) ||
                !scf_set_int(tree, c, "series_is_var", e.series_is_var) ||
                !scf_set_int(tree, c, "series_color", e.series_color) ||
                !scf_set_int(tree, c, "series_pos", e.series_pos))
                return false;
        }
    }
    if (!r.axes.empty()) {
        cfg_node_t *list = cfg_add_node(tree, node, "axis");
        std::vector<cfg_node_t *> children = list ? scf_add_children(tree, list, r.axes.size()) : std::vector<cfg_node_t *>();
        if (children.size() != r.axes.size()) return false;
        for (size_t i = 0; i < children.size(); ++i) {
            const collective_axis_t &e = *r.axes[i];
            cfg_node_t *c = children[i];
            if (!scf_set(tree, c, "axis_name", std::string(e.axis_name, strnlen(e.axis_name, sizeof e.axis_name))) ||
                !scf_set_int(tree, c, "axis_min", e.axis_min) || !scf_set_int(tree, c, "axis_max", e.axis_max) ||
                !scf_set_int(tree, c, "axis_autorange", e.axis_autorange))
                return false;
        }
    }
    return true;
}

// One control section into a record; false when the section is to be skipped.
bool scf_read_record(const cfg_node_t *tree, const cfg_node_t *node, CCollectiveControlType &r)
{
    // An absent or negative id leaves the record with the id it was constructed with.
    int id = cfg_get_value(tree, node, "control_id") ? ConfigTextToInt(cfg_get_value(tree, node, "control_id")) : -1;
    if (id >= 0) r.control_id = id;
    const char *type = cfg_get_value(tree, node, "control_type");
    if (type == nullptr) return false;
    r.control_type = type;

    std::vector<const cfg_node_t *> vars = scf_children(tree, cfg_find_node(tree, node, "var_names"));
    bool has_first_key = false;
    // The keys are the outer loop, so variables come out by key number first and by section order
    // second. Sections holding control_var_name2 = A and control_var_name = B give B, then A.
    for (const char *key : scf_var_keys) {
        for (const cfg_node_t *v : vars) {
            if (const char *name = cfg_get_value(tree, v, key)) {
                r.var_names.emplace_back(name);
                // Comparing the pointers is enough, as key is itself an element of scf_var_keys.
                if (key == scf_var_keys[0]) has_first_key = true;
            }
        }
    }
    const collective_kind kind = r.Kind();
    // Other kinds need at least one variable under the first key; a control that has only
    // control_var_name2 is skipped.
    if (!has_first_key && kind != collective_kind::kGraph && kind != collective_kind::kStatic &&
        kind != collective_kind::kHyperlink)
        return false;

    const char *mode = cfg_get_value(tree, node, "var_control_mode");
    const char *top = cfg_get_value(tree, node, "control_rect_top");
    const char *bottom = cfg_get_value(tree, node, "control_rect_bottom");
    const char *left = cfg_get_value(tree, node, "control_rect_left");
    const char *right = cfg_get_value(tree, node, "control_rect_right");
    // The mode and all four edges are required, and one missing key drops the whole control. An
    // empty string is not missing and goes through ConfigTextToInt.
    if (!mode || !top || !bottom || !left || !right) return false;
    r.var_control_mode = ConfigTextToInt(mode);
    r.top = ConfigTextToInt(top);
    r.bottom = ConfigTextToInt(bottom);
    r.left = ConfigTextToInt(left);
    r.right = ConfigTextToInt(right);

    // The defaults come before scf_read_keys, which leaves fields without a key alone; set
    // afterwards they could undo what the file says.
    r.SetDefaults();
    if (kind == collective_kind::kGraph) {
        // A chart of a file without them shows its description and its extremes.
        r.settings.show_desc = 1;
        r.settings.show_min_max = 1;
    }
    scf_read_keys(tree, node, r.settings, scf_keys_of(kind));
    if (kind != collective_kind::kGraph) return true;

    for (const cfg_node_t *c : scf_children(tree, cfg_find_node(tree, node, "series"))) {
        const char *name = cfg_get_value(tree, c, "series_name");
        const char *color = cfg_get_value(tree, c, "series_color");
        // An entry without a name or colour is passed over, and the rest of the chart is still
        // read. The other three keys are optional and fall back to 2, 0 and -1.
        if (!name || !color) continue;
        auto e = std::make_unique<collective_series_t>();
        ScreenCopyText(e->series_name, kCollectiveListNameMax + 1, name);
        e->series_color = scf_text_to_uint(color);
        e->series_type = cfg_get_value(tree, c, "series_type") ? ConfigTextToInt(cfg_get_value(tree, c, "series_type")) : 2;
        e->series_is_var = cfg_get_value(tree, c, "series_is_var") ? ConfigTextToInt(cfg_get_value(tree, c, "series_is_var")) : 0;
        e->series_pos = cfg_get_value(tree, c, "series_pos") ? ConfigTextToInt(cfg_get_value(tree, c, "series_pos")) : -1;
        r.series.push_back(std::move(e));
    }
    for (const cfg_node_t *c : scf_children(tree, cfg_find_node(tree, node, "axis"))) {
        const char *name = cfg_get_value(tree, c, "axis_name");
        const char *mn = cfg_get_value(tree, c, "axis_min");
        const char *mx = cfg_get_value(tree, c, "axis_max");
        const char *ar = cfg_get_value(tree, c, "axis_autorange");
        // An axis has no fallbacks: without all four keys it is left out.
        if (!name || !mn || !mx || !ar) continue;
        auto e = std::make_unique<collective_axis_t>();
        ScreenCopyText(e->axis_name, kCollectiveListNameMax + 1, name);
        e->axis_min = ConfigTextToInt(mn);
        e->axis_max = ConfigTextToInt(mx);
        e->axis_autorange = ConfigTextToInt(ar);
        r.axes.push_back(std::move(e));
    }
    return true;
}

} // namespace

// Gives n consecutive numbers that no child of parent has as its name, as a block ending at now if
// possible. With now = 1000 and n = 3 the first try is 998, 999, 1000. Only names are returned;
// the caller adds the nodes.
std::vector<std::string> ScreenSectionNames(const cfg_node_t *tree, const cfg_node_t *parent, size_t n, uint32_t now)
{
    std::vector<std::string> out;
    if (n == 0) return out;
    size_t siblings = parent ? scf_children(tree, parent).size() : 0;
    // The largest name of the block base .. base+n-1 that parent has; -1 when none.
    auto taken = [&](int64_t base) -> int64_t {
        if (parent == nullptr) return -1;
        // The search runs from the top so that the largest clash is found, and one jump past it
        // clears the whole tried block when moving down.
        for (int64_t k = base + static_cast<int64_t>(n) - 1; k >= base; --k)
            if (cfg_find_node(tree, parent, std::to_string(k).c_str())) return k;
        return -1;
    };
    // Signed 64-bit numbers let the base fall below zero, which ends the downward search, and let
    // the upward one pass the 32-bit range without wrapping.
    int64_t base = static_cast<int64_t>(now) - static_cast<int64_t>(n) + 1;
    bool found = false;
    // Each step passes at least one sibling: at most siblings + 1 steps each way.
    for (size_t step = 0; base >= 0 && step <= siblings; ++step) {
        int64_t k = taken(base);
        if (k < 0) {
            found = true;
            break;
        }
        // The next block ends just below the clash: if 999 is taken, 998 to 1000 is followed by
        // 996 to 998.
        base = k - static_cast<int64_t>(n);
    }
    // Reached when the base fell below zero. With now = 2, n = 3 and a child "1" the base goes
    // from 0 to -2, and the search starts again at 3, 4, 5.
    if (!found) {
        // No room below: above the current second.
        base = static_cast<int64_t>(now) + 1;
        for (size_t step = 0; step <= siblings; ++step) {
            int64_t k = taken(base);
            if (k < 0) break;
            // Going up, the block starts right after its largest clash, so no number already found
            // taken is tried again.
            base = k + 1;
        }
    }
    for (size_t i = 0; i < n; ++i) out.push_back(std::to_string(base + static_cast<int64_t>(i)));
    return out;
}

// The tree has to be empty at the start, since the control section is added and not replaced. The
// screen's name and users are not written into it; whoever stores the tree passes them along
// separately.
bool CCollectiveScreen::SaveConfig(const CCollectiveScreen &screen, CConfigTree &config)
{
    cfg_node_t *tree = config.Tree();
    if (config.SetString("options", "bitmap", screen.picture_file.c_str(), true) != 0 ||
        config.SetString("options", "color", std::to_string(screen.color).c_str(), true) != 0 ||
        config.SetInt("options", "background_mode", screen.background_mode) != 0 ||
        config.SetInt("options", "width", screen.width) != 0 || config.SetInt("options", "height", screen.height) != 0)
        return false;
    if (!screen.records.empty()) {
        cfg_node_t *controls = cfg_add_node(tree, nullptr, "control");
        if (controls == nullptr) return false;
        std::vector<cfg_node_t *> nodes = scf_add_children(tree, controls, screen.records.size());
        // A shortfall means that a section could not be added; going on would store a screen with
        // controls missing.
        if (nodes.size() != screen.records.size()) return false;
        for (size_t i = 0; i < nodes.size(); ++i)
            if (!scf_write_record(tree, nodes[i], screen.records[i])) return false;
    }
    // The revision makes ReadScreenConfig take the tree as current. Raising kScreenFileRevision
    // calls for a matching step in UpgradeScreenConfig.
    return config.SetInt("version", "rev", kScreenFileRevision) == 0;
}

// Moves the name in the first variable section of an edit to the second key. Two sections A and B,
// both under control_var_name, then read back as B, A, because scf_read_record takes the first key
// before the second. An edit with fewer than two sections stays as it is.
bool ConvertEditVarNames(cfg_node_t *tree)
{
    for (const cfg_node_t *c : scf_children(tree, cfg_find_node(tree, nullptr, "control"))) {
        const char *type = cfg_get_value(tree, c, "control_type");
        if (type == nullptr || strcmp(type, COLLECTIVE_CONTROL_TYPE_EDIT) != 0) continue;
        std::vector<const cfg_node_t *> vars = scf_children(tree, cfg_find_node(tree, c, "var_names"));
        if (vars.size() < 2) continue;
        cfg_node_t *first = const_cast<cfg_node_t *>(vars.front());
        const char *name = cfg_get_value(tree, first, scf_var_keys[0]);
        if (name == nullptr) continue;
        // The name is copied because the pointer leads into the node that the next call changes.
        std::string value = name;
        // The old key goes only once the new one is stored, so a failure cannot lose the name.
        if (cfg_set_string(tree, first, scf_var_keys[1], value.c_str()) == 0)
            cfg_delete_value(tree, first, scf_var_keys[0]);
    }
    return true;
}

// Renames the types of the older controls and rebuilds the older graph, whose variables become
// series. Controls of other types are not touched, and a step that fails leaves the remaining
// controls to be converted.
bool CCollectiveScreen::ConvertLegacyControls(cfg_node_t *tree)
{
    static const colorref_t palette[12] = {
        ScreenRgb(255, 0, 0),   ScreenRgb(0, 255, 0),   ScreenRgb(0, 0, 255),   ScreenRgb(255, 255, 0),
        ScreenRgb(255, 0, 255), ScreenRgb(0, 255, 255), ScreenRgb(128, 0, 0),   ScreenRgb(0, 128, 0),
        ScreenRgb(0, 0, 128),   ScreenRgb(128, 128, 0), ScreenRgb(128, 0, 128), ScreenRgb(0, 128, 128),
    };
    static const struct {
        const char *from, *to;
    } renames[] = {
        {"COLLECTIVE_CONTROL_TYPE_NI_SLIDE", COLLECTIVE_CONTROL_TYPE_SLIDE},
        {"COLLECTIVE_CONTROL_TYPE_NI_BUTTON", COLLECTIVE_CONTROL_TYPE_BUTTON},
        {"COLLECTIVE_CONTROL_TYPE_NI_KNOB", COLLECTIVE_CONTROL_TYPE_KNOB},
    };
    for (const cfg_node_t *cc : scf_children(tree, cfg_find_node(tree, nullptr, "control"))) {
        cfg_node_t *c = const_cast<cfg_node_t *>(cc);
        const char *type = cfg_get_value(tree, c, "control_type");
        if (type == nullptr) continue;
        for (const auto &r : renames)
            if (strcmp(type, r.from) == 0) {
                cfg_set_string(tree, c, "control_type", r.to);
                // Null marks the control as done for the test after the loop; the old pointer led
                // to the value just replaced.
                type = nullptr;
                break;
            }
        if (type == nullptr || strcmp(type, "COLLECTIVE_CONTROL_TYPE_NI_GRAPH") != 0) continue;
        cfg_set_string(tree, c, "control_type", COLLECTIVE_CONTROL_TYPE_GRAPH);
        cfg_set_string(tree, c, "time_span", "4");
        // The variables become series, in their order.
        std::vector<std::pair<cfg_node_t *, std::string>> names;
        for (const cfg_node_t *v : scf_children(tree, cfg_find_node(tree, c, "var_names"))) {
            const char *name = cfg_get_value(tree, v, scf_var_keys[0]);
            if (name == nullptr || *name == '\0') continue;
            std::string n = name;
            size_t slash = n.find('/');
            // Drops the part up to the first slash: "Plant/Temp" becomes "Temp" and "A/B/C"
            // becomes "B/C". A name that begins with a slash stays whole.
            if (slash != std::string::npos && slash > 0) n = n.substr(slash + 1);
            names.emplace_back(const_cast<cfg_node_t *>(v), n);
        }
        if (names.empty()) continue;
        cfg_node_t *series = cfg_add_node(tree, c, "series");
        if (series == nullptr) continue;
        std::vector<cfg_node_t *> entries = scf_add_children(tree, series, names.size());
        // If the sections could not be added, entries is empty and the loop does not run, so the
        // variables keep their names under var_names.
        for (size_t i = 0; i < entries.size(); ++i) {
            cfg_set_string(tree, entries[i], "series_name", names[i].second.c_str());
            cfg_set_int(tree, entries[i], "series_type", 2);
            cfg_set_int(tree, entries[i], "series_is_var", 1);
            // The first twelve series take the palette in order; from the thirteenth on they share
            // one green.
            cfg_set_uint(tree, entries[i], "series_color", i < 12 ? palette[i] : ScreenRgb(0, 128, 0));
            // The variable now lives in its series entry; left here as well, scf_read_record would
            // also list it among the variables.
            cfg_delete_value(tree, names[i].first, scf_var_keys[0]);
        }
    }
    return true;
}

bool UpgradeScreenConfig(cfg_node_t *tree)
{
    // A tree without a revision counts as 0 and takes both steps in order; revision 1 takes only
    // the second. The number in the tree itself is not changed, and the current one comes with the
    // next SaveConfig.
    int rev = cfg_get_int_at(tree, "version", "rev", 0);
    if (rev <= 0) ConvertEditVarNames(tree);
    if (rev <= 1) CCollectiveScreen::ConvertLegacyControls(tree);
    return true;
}

// Appends the controls to screen.records and leaves fields without a key as they are, so the
// caller passes a freshly reset screen. The tree itself is changed when an upgrade is due.
bool ReadScreenConfig(cfg_node_t *tree, CCollectiveScreen &screen, bool *upgraded)
{
    bool older = false;
    const char *rev = cfg_get_value_at(tree, "version", "rev");
    if (rev == nullptr || ConfigTextToInt(rev) != kScreenFileRevision) {
        UpgradeScreenConfig(tree);
        older = true;
    }
    if (upgraded) *upgraded = older;
    auto get_int = [tree](const char *key, int &field) {
        if (const char *v = cfg_get_value_at(tree, "options", key)) field = ConfigTextToInt(v);
    };
    get_int("version", screen.version);
    if (const char *v = cfg_get_value_at(tree, "options", "bitmap")) screen.picture_file = v;
    if (const char *v = cfg_get_value_at(tree, "options", "color")) screen.color = scf_text_to_uint(v);
    get_int("background_mode", screen.background_mode);
    get_int("width", screen.width);
    get_int("height", screen.height);
    for (const cfg_node_t *c : scf_children(tree, cfg_find_node(tree, nullptr, "control"))) {
        CCollectiveControlType r;
        // Each section starts with a new record, so one that is refused halfway is dropped with
        // all it had read.
        if (scf_read_record(tree, c, r)) screen.records.push_back(std::move(r));
    }
    screen.loaded = true;
    return true;
}

// The name must be set beforehand, as it is handed to upload. When the file cannot be loaded the
// screen is left reset, without its former contents.
bool CCollectiveScreen::LoadConfig(const char *path, CCollectiveScreen &screen, const screen_upload_fn &upload, bool *upgraded)
{
    if (upgraded) *upgraded = false;
    if (screen.name.empty() || path == nullptr) return false;
    screen.Reset(false);
    CConfigTree file;
    if (cfg_load(file.Tree(), path) != 0) return false;
    bool older = false;
    ReadScreenConfig(file.Tree(), screen, &older);
    // Set before the upload, so the caller learns of the upgrade even when the upload fails.
    if (upgraded) *upgraded = older;
    if (older && upload) {
        CConfigTree fresh;
        // The upgraded screen is written out anew, so upload gets the current layout and revision.
        // If that writing fails, nothing is uploaded and the load still succeeds; a failed upload
        // gives false although the screen is already filled.
        if (CCollectiveScreen::SaveConfig(screen, fresh) && !upload(screen.name, screen.users, fresh.Tree())) return false;
    }
    return true;
}
