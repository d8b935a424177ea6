/*
 * Reads and writes a profile, a name and a list of windows, as sections of a configuration tree.
 * Tables give the keys and lists of each window kind in order, and both directions walk the same
 * table, so a key added there is read and written alike. Reading goes from ProfileViewRead to
 * profile_read_window for each window section, then to keys, lists and fonts; writing mirrors it
 * from ProfileViewWrite. A window that lacks a required key is left out, while writing stops at
 * the first non-zero code. Keys outside the tables are handled by hand in both window functions
 * and must be kept in step.
 */
#include "controls/profile_view.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "controls/config_tree.h"

namespace {

using ProfileRec = CProfileView::ProfileWnd;

// One key of a window section: its value lives in exactly one of the three members.
struct ProfileKey {
    const char *key;
    // The pointer that is not null names the field and also picks the conversion: signed number,
    // unsigned number or text.
    int32_t ProfileRec::*d;
    uint32_t ProfileRec::*u;
    std::string ProfileRec::*t;
    // Matters for reading only: a missing required key rejects the whole window. The writer stores
    // optional keys as well.
    bool required;
    int32_t def; // for an optional number
    size_t keep; // texts: at most this many characters kept (0 = all)
};

constexpr ProfileKey pk_d(const char *key, int32_t ProfileRec::*m) {
    return {key, m, nullptr, nullptr, true, 0, 0};
}
// The default is stored when the key is missing: a chart without "show_desc" gets 1, one without
// "show_seconds" gets 0.
constexpr ProfileKey pk_dopt(const char *key, int32_t ProfileRec::*m, int32_t def) {
    return {key, m, nullptr, nullptr, false, def, 0};
}
constexpr ProfileKey pk_u(const char *key, uint32_t ProfileRec::*m) {
    return {key, nullptr, m, nullptr, true, 0, 0};
}
// A missing key reads as 0.
constexpr ProfileKey pk_uopt(const char *key, uint32_t ProfileRec::*m) {
    return {key, nullptr, m, nullptr, false, 0, 0};
}
constexpr ProfileKey pk_t(const char *key, std::string ProfileRec::*m) {
    return {key, nullptr, nullptr, m, true, 0, 0};
}
// A missing key reads as an empty text; keep = 0 leaves a stored text uncut.
constexpr ProfileKey pk_topt(const char *key, std::string ProfileRec::*m, size_t keep = 0) {
    return {key, nullptr, nullptr, m, false, 0, keep};
}

// Lists of a kind, placed in the key order by these marks.
enum ProfileList {
    kProfileListNone,
    kProfileListGraphSeries,
    kProfileListReportSeries,
    kProfileListAxes,
    kProfileListCameras
};

// The order of the items is the order of writing. Reading looks keys up by name.
struct ProfileItem {
    ProfileKey key;
    ProfileList list; // kProfileListNone: the key; otherwise the list written at this place
};

constexpr ProfileItem pk_key(ProfileKey k) {
    return {k, kProfileListNone};
}
// The key part stays all null, so code that looks at key.key must allow for a null pointer on list
// items.
constexpr ProfileItem pk_list(ProfileList l) {
    return {{nullptr, nullptr, nullptr, nullptr, false, 0, 0}, l};
}

// Only window_param1 may be missing here; without one of the other three the window is dropped.
const ProfileItem profile_kind0[] = {pk_key(pk_t("window_site", &ProfileRec::site)),
                                     pk_key(pk_t("window_device", &ProfileRec::device)),
                                     pk_key(pk_d("window_command", &ProfileRec::command)),
                                     pk_key(pk_uopt("window_param1", &ProfileRec::param1))};
const ProfileItem profile_kind1[] = {pk_key(pk_t("window_site", &ProfileRec::site))};
// The chart's table. The axes follow the series, and the header and footer are written just before
// the series although no item stands for them.
const ProfileItem profile_kind2[] = {
    pk_key(pk_t("window_site", &ProfileRec::site)),
    pk_key(pk_d("show_info", &ProfileRec::showInfo)),
    pk_key(pk_d("show_legend", &ProfileRec::showLegend)),
    pk_key(pk_dopt("show_desc", &ProfileRec::showDesc, 1)),
    pk_key(pk_dopt("show_min_max", &ProfileRec::showMinMax, 1)),
    pk_key(pk_dopt("show_seconds", &ProfileRec::showSeconds, 0)),
    pk_key(pk_d("time_span", &ProfileRec::timeSpan)),
    pk_key(pk_d("time_mode", &ProfileRec::timeMode)),
    pk_key(pk_u("time_min", &ProfileRec::timeMin)), pk_key(pk_u("time_max", &ProfileRec::timeMax)),
    pk_key(pk_u("time_scroll_pos", &ProfileRec::timeScrollPos)),
    pk_key(pk_u("time_step", &ProfileRec::timeStep)),
    pk_key(pk_u("time_window", &ProfileRec::timeWindow)),
    // header_ and footer_ keys are handled with the fonts below
    pk_list(kProfileListGraphSeries), pk_list(kProfileListAxes),
    pk_key(pk_uopt("info_pack_id", &ProfileRec::infoPackId)),
    pk_key(pk_topt("info_pack_table_name", &ProfileRec::infoPackTableName))};
// The report_align_ keys are optional and read as 0, so a section without them still loads.
const ProfileItem profile_kind3[] = {
    pk_key(pk_t("window_site", &ProfileRec::site)),
    pk_key(pk_u("time_min", &ProfileRec::timeMin)),
    pk_key(pk_u("time_max", &ProfileRec::timeMax)),
    pk_key(pk_d("time_span", &ProfileRec::timeSpan)),
    pk_list(kProfileListReportSeries),
    pk_key(pk_dopt("report_align_enable", &ProfileRec::reportAlignEnable, 0)),
    pk_key(pk_dopt("report_align_move", &ProfileRec::reportAlignMove, 0)),
    pk_key(pk_dopt("report_align_equal_enable", &ProfileRec::reportAlignEqualEnable, 0)),
    pk_key(pk_dopt("report_align_equal", &ProfileRec::reportAlignEqual, 0)),
    pk_key(pk_dopt("report_align_fill_enable", &ProfileRec::reportAlignFillEnable, 0)),
    pk_key(pk_dopt("report_align_fill_av", &ProfileRec::reportAlignFillAv, 0)),
    pk_key(pk_dopt("report_align_vertically", &ProfileRec::reportAlignVertically, 0))};
const ProfileItem profile_kind4[] = {
    pk_key(pk_t("window_site", &ProfileRec::site)),
    pk_key(pk_t("histogram_name", &ProfileRec::histogramName)),
    pk_key(pk_d("histogram_type", &ProfileRec::histogramType)),
    pk_key(pk_d("histogram_xmin", &ProfileRec::histogramXMin)),
    pk_key(pk_d("histogram_xmax", &ProfileRec::histogramXMax)),
    pk_key(pk_d("histogram_xstep", &ProfileRec::histogramXStep)),
    pk_key(pk_u("histogram_min_time", &ProfileRec::histogramMinTime)),
    pk_key(pk_u("histogram_max_time", &ProfileRec::histogramMaxTime)),
    pk_key(pk_d("histogram_time_span", &ProfileRec::histogramTimeSpan))};
const ProfileItem profile_kind5[] = {pk_key(pk_t("window_site", &ProfileRec::site)),
                                     pk_key(pk_t("window_name", &ProfileRec::name))};
// Used for kinds 6 and 11, so a change here affects both.
const ProfileItem profile_kind6[] = {pk_key(pk_t("window_name", &ProfileRec::name))};
const ProfileItem profile_kind7[] = {pk_key(pk_t("window_site", &ProfileRec::site)),
                                     pk_key(pk_d("window_tab", &ProfileRec::tab))};
const ProfileItem profile_kind8[] = {pk_key(pk_t("window_site", &ProfileRec::site)),
                                     pk_key(pk_t("window_name", &ProfileRec::name)),
                                     pk_key(pk_d("report_type", &ProfileRec::reportType)),
                                     pk_key(pk_u("time_min", &ProfileRec::timeMin)),
                                     pk_key(pk_u("time_max", &ProfileRec::timeMax)),
                                     pk_key(pk_d("time_span", &ProfileRec::timeSpan))};
const ProfileItem profile_kind9[] = {pk_key(pk_t("window_site", &ProfileRec::site)),
                                     pk_key(pk_t("window_device", &ProfileRec::device)),
                                     pk_key(pk_d("window_command", &ProfileRec::command))};
// Its series are of the report sort: they carry no colour and no variable flag.
const ProfileItem profile_kind12[] = {
    pk_key(pk_t("window_site", &ProfileRec::site)),
    pk_key(pk_d("show_info", &ProfileRec::showInfo)),
    pk_key(pk_dopt("show_min_max", &ProfileRec::showMinMax, 1)),
    pk_key(pk_d("time_span", &ProfileRec::timeSpan)),
    pk_key(pk_u("time_min", &ProfileRec::timeMin)),
    pk_key(pk_u("time_max", &ProfileRec::timeMax)),
    pk_key(pk_dopt("info_pack", &ProfileRec::infoPack, 0)),
    pk_key(pk_topt("profile_name", &ProfileRec::profileName)),
    pk_key(pk_uopt("info_pack_id", &ProfileRec::infoPackId)),
    pk_key(pk_topt("info_pack_table_name", &ProfileRec::infoPackTableName)),
    pk_list(kProfileListReportSeries)};
const ProfileItem profile_kind13[] = {
    pk_key(pk_t("window_site", &ProfileRec::site)),
    pk_key(pk_uopt("info_pack_id", &ProfileRec::infoPackId)),
    pk_key(pk_topt("info_pack_table_name", &ProfileRec::infoPackTableName))};
// The camera window's time span is kept as an unsigned text; the record holds it signed.
const ProfileItem profile_kind14[] = {pk_key(pk_t("window_site", &ProfileRec::site)),
                                      pk_key(pk_uopt("time", &ProfileRec::time)),
                                      pk_key(pk_uopt("time_min", &ProfileRec::timeMin)),
                                      pk_key(pk_uopt("time_max", &ProfileRec::timeMax)),
                                      pk_list(kProfileListCameras),
                                      pk_key(pk_topt("camera", &ProfileRec::camera)),
                                      pk_key(pk_dopt("show_all", &ProfileRec::showAll, 1))};
// Used for kinds 15 and 16.
const ProfileItem profile_kind15[] = {pk_key(pk_t("window_site", &ProfileRec::site)),
                                      pk_key(pk_t("table_name", &ProfileRec::tableName)),
                                      pk_key(pk_u("time_min", &ProfileRec::timeMin)),
                                      pk_key(pk_u("time_max", &ProfileRec::timeMax)),
                                      pk_key(pk_d("time_span", &ProfileRec::timeSpan))};
// Read and written after the table for every kind, also one with an empty table. All five are
// required, so a window without its show command or a full rectangle is dropped.
const ProfileKey profile_common_last[] = {
    pk_d("window_show_cmd", &ProfileRec::showCmd), pk_d("window_rect_top", &ProfileRec::top),
    pk_d("window_rect_bottom", &ProfileRec::bottom), pk_d("window_rect_left", &ProfileRec::left),
    pk_d("window_rect_right", &ProfileRec::right)};

struct ProfileKindTable {
    const ProfileItem *items;
    size_t count;
};

// The array length is deduced, so a row can be added to a table without keeping a count anywhere.
template <size_t N> ProfileKindTable profile_table(const ProfileItem (&a)[N]) {
    return {a, N};
}

ProfileKindTable profile_kind_table(int32_t kind) {
    switch (kind) {
    case 0:
        return profile_table(profile_kind0);
    case 1:
        return profile_table(profile_kind1);
    case 2:
        return profile_table(profile_kind2);
    case 3:
        return profile_table(profile_kind3);
    case 4:
        return profile_table(profile_kind4);
    case 5:
        return profile_table(profile_kind5);
    case 6:
        return profile_table(profile_kind6);
    case 7:
        return profile_table(profile_kind7);
    case 8:
        return profile_table(profile_kind8);
    case 9:
        return profile_table(profile_kind9);
    case 11:
        return profile_table(profile_kind6);
    case 12:
        return profile_table(profile_kind12);
    case 13:
        return profile_table(profile_kind13);
    case 14:
        return profile_table(profile_kind14);
    case 15:
    case 16:
        return profile_table(profile_kind15);
    // Kind 10 and unlisted numbers get an empty table. Such a window is not rejected: its type,
    // column widths and common last keys are still read and written.
    default:
        return {nullptr, 0};
    }
}

int32_t profile_to_int(const char *v) {
    return ConfigTextToInt(v);
}

uint32_t profile_to_uint(const char *v) {
    char *end = nullptr;
    // Parses in 64 bits and keeps the low 32: "-5" gives 4294967291 and "4294967297" gives 1.
    // Digits are read up to the first other character, so "12ab" gives 12.
    unsigned long long n = strtoull(v, &end, 10);
    if (end == v) return 0;
    // A leading '-' wraps as a 32-bit conversion would.
    return static_cast<uint32_t>(n);
}

std::string profile_cut(const char *v, size_t keep) {
    std::string s = v;
    // The length is in bytes: with keep 80, a name of 100 bytes keeps its first 80 and one of 80
    // is left alone.
    if (keep && s.size() > keep) s.resize(keep);
    return s;
}

// Reads one key into w: false when a required key is missing.
bool profile_read_key(const cfg_node_t *tree, const cfg_node_t *node, const ProfileKey &k,
                      ProfileRec *w) {
    const char *v = cfg_get_value(tree, node, k.key);
    if (!v) {
        // For an optional key the field is still assigned, so the result does not depend on what w
        // held before.
        if (k.required) return false;
        if (k.d) w->*k.d = k.def;
        if (k.u) w->*k.u = static_cast<uint32_t>(k.def);
        if (k.t) (w->*k.t).clear();
        return true;
    }
    if (k.d) w->*k.d = profile_to_int(v);
    if (k.u) w->*k.u = profile_to_uint(v);
    if (k.t) w->*k.t = profile_cut(v, k.keep);
    return true;
}

// The child sections of name below node, in the tree's order.
template <typename F>
void profile_each_child(const cfg_node_t *tree, const cfg_node_t *node, const char *name, F f) {
    const cfg_node_t *list = cfg_find_node(tree, node, name);
    // A missing section counts as an empty list; f is simply not called.
    if (!list) return;
    cfg_iter_t it;
    cfg_node_children_begin(tree, list, &it);
    while (void *item = cfg_iter_next_item(&it))
        f(static_cast<const cfg_node_t *>(item));
}

// An incomplete entry is skipped on its own and the window stays, unlike a missing required key.
// Good entries are appended in the tree's order.
void profile_read_list(const cfg_node_t *tree, const cfg_node_t *node, ProfileList list,
                       ProfileRec *w) {
    auto get = [tree](const cfg_node_t *n, const char *key) { return cfg_get_value(tree, n, key); };
    switch (list) {
    case kProfileListGraphSeries:
    case kProfileListReportSeries:
        profile_each_child(tree, node, "series", [&](const cfg_node_t *n) {
            CProfileView::Series s;
            const char *name = get(n, "series_name");
            const char *color = get(n, "series_color");
            // A chart series needs both name and colour, a report series only its name. Type,
            // position and the variable flag keep the defaults of Series when missing.
            if (!name || (list == kProfileListGraphSeries && !color)) return;
            s.name = profile_cut(name, 80);
            if (const char *v = get(n, "series_type")) s.type = profile_to_int(v);
            // The check above guarantees a colour only for chart series, so color may be converted
            // only inside this branch.
            if (list == kProfileListGraphSeries) {
                if (const char *v = get(n, "series_is_var")) s.isVariable = profile_to_int(v);
                s.color = profile_to_uint(color);
            }
            if (const char *v = get(n, "series_pos")) s.position = profile_to_int(v);
            w->series.push_back(std::move(s));
        });
        break;
    case kProfileListAxes:
        profile_each_child(tree, node, "axis", [&](const cfg_node_t *n) {
            const char *name = get(n, "axis_name");
            const char *mn = get(n, "axis_min");
            const char *mx = get(n, "axis_max");
            const char *ar = get(n, "axis_autorange");
            // An axis needs all four values; one with a minimum but no maximum is left out.
            if (!name || !mn || !mx || !ar) return;
            w->axes.push_back({profile_cut(name, 80), profile_to_int(mn), profile_to_int(mx),
                               profile_to_int(ar)});
        });
        break;
    case kProfileListCameras:
        profile_each_child(tree, node, "camera_series", [&](const cfg_node_t *n) {
            if (const char *v = get(n, "series_camera")) w->cameras.push_back(profile_cut(v, 80));
        });
        break;
    case kProfileListNone:
        break;
    }
}

// Builds the key from prefix and suffix, so "header" reads "header_name", "header_font_height" and
// so on. Nothing is required: a missing text becomes empty and a missing number 0.
void profile_read_font(const cfg_node_t *tree, const cfg_node_t *node, const char *prefix,
                       CProfileView::Font *f) {
    auto get = [&](const char *suffix) {
        std::string key = std::string(prefix) + suffix;
        return cfg_get_value(tree, node, key.c_str());
    };
    const char *v;
    f->text = (v = get("_name")) ? v : "";
    f->printOnly = (v = get("_print_only")) ? profile_to_int(v) : 0;
    f->height = (v = get("_font_height")) ? profile_to_int(v) : 0;
    f->fontName = (v = get("_font_name")) ? profile_cut(v, 31) : "";
    // Only the low byte is kept: 257 gives 1 and 256 gives 0. The writer applies the same mask.
    f->italic = (v = get("_font_italic")) ? (profile_to_int(v) & 0xFF) : 0;
    f->weight = (v = get("_font_weight")) ? profile_to_int(v) : 0;
}

bool profile_read_window(const cfg_node_t *tree, const cfg_node_t *node, ProfileRec *w) {
    const char *type = cfg_get_value(tree, node, "window_type");
    if (!type) return false;
    // The type is read first because it selects the table for the rest. On a later failure w is
    // left partly filled, and the caller must discard it.
    w->kind = profile_to_int(type);
    ProfileKindTable table = profile_kind_table(w->kind);
    for (size_t i = 0; i < table.count; i++) {
        const ProfileItem &item = table.items[i];
        if (item.list != kProfileListNone) {
            profile_read_list(tree, node, item.list, w);
        } else if (!profile_read_key(tree, node, item.key, w)) {
            return false;
        }
    }
    if (w->kind == CProfileView::kGraph) {
        profile_read_font(tree, node, "header", &w->header);
        profile_read_font(tree, node, "footer", &w->footer);
    }
    if (w->kind == CProfileView::kCameraImages) {
        // time_span of a camera window: optional, 0 by default.
        const char *v = cfg_get_value(tree, node, "time_span");
        // Unsigned text goes back to a signed field, so "4294967295" gives -1.
        w->timeSpan = v ? static_cast<int32_t>(profile_to_uint(v)) : 0;
    }
    const char *columns = cfg_get_value(tree, node, "list_columns_data");
    w->columnWidths = columns ? columns : "";
    // Derived from the text and not stored itself: an empty value counts the same as a missing
    // key.
    w->hasColumnWidths = !w->columnWidths.empty();
    for (const ProfileKey &k : profile_common_last)
        if (!profile_read_key(tree, node, k, w)) return false;
    return true;
}

// ---- Writing -------------------------------------------------------------------------------

int profile_write_int(CConfigTree &c, const std::string &path, const char *key, int32_t v) {
    return c.SetInt(path.c_str(), key, v);
}

int profile_write_uint(CConfigTree &c, const std::string &path, const char *key, uint32_t v) {
    // The largest 32-bit value, 4294967295, has ten digits, so 16 bytes hold it with the closing
    // zero.
    char text[16];
    snprintf(text, sizeof text, "%u", v);
    return c.SetString(path.c_str(), key, text, true);
}

int profile_write_text(CConfigTree &c, const std::string &path, const char *key,
                       const std::string &v) {
    return c.SetString(path.c_str(), key, v.c_str(), true);
}

// The null pointers pick the format, as in profile_read_key. What is neither signed nor unsigned
// is taken as text, so a list item's empty key must not get here.
int profile_write_key(CConfigTree &c, const std::string &path, const ProfileKey &k,
                      const ProfileRec &w) {
    if (k.d) return profile_write_int(c, path, k.key, w.*k.d);
    if (k.u) return profile_write_uint(c, path, k.key, w.*k.u);
    return profile_write_text(c, path, k.key, w.*k.t);
}

int profile_write_list(CConfigTree &c, const std::string &path, ProfileList list,
                       const ProfileRec &w) {
    int rc = 0;
    switch (list) {
    case kProfileListGraphSeries:
    case kProfileListReportSeries:
        // The rc test in the loop condition ends the list at the first failure, and that code is
        // returned.
        for (size_t g = 0; rc == 0 && g < w.series.size(); g++) {
            const CProfileView::Series &s = w.series[g];
            // Sections are numbered from 1: the series at index 0 goes to path + "/series/1".
            std::string p = path + "/series/" + std::to_string(g + 1);
            rc = profile_write_text(c, p, "series_name", s.name);
            if (rc == 0) rc = profile_write_int(c, p, "series_type", s.type);
            // The colour is written for a chart series because the reader skips one without it; a
            // report series is read without either of these two keys.
            if (rc == 0 && list == kProfileListGraphSeries) {
                rc = profile_write_int(c, p, "series_is_var", s.isVariable);
                if (rc == 0) rc = profile_write_uint(c, p, "series_color", s.color);
            }
            if (rc == 0) rc = profile_write_int(c, p, "series_pos", s.position);
        }
        break;
    case kProfileListAxes:
        // All four keys are written for an axis, as the reader drops one that lacks any of them.
        for (size_t h = 0; rc == 0 && h < w.axes.size(); h++) {
            const CProfileView::Axis &a = w.axes[h];
            std::string p = path + "/axis/" + std::to_string(h + 1);
            rc = profile_write_text(c, p, "axis_name", a.name);
            if (rc == 0) rc = profile_write_int(c, p, "axis_min", a.minimum);
            if (rc == 0) rc = profile_write_int(c, p, "axis_max", a.maximum);
            if (rc == 0) rc = profile_write_int(c, p, "axis_autorange", a.autoRange);
        }
        break;
    case kProfileListCameras:
        for (size_t g = 0; rc == 0 && g < w.cameras.size(); g++)
            rc = profile_write_text(c, path + "/camera_series/" + std::to_string(g + 1),
                                    "series_camera", w.cameras[g]);
        break;
    case kProfileListNone:
        break;
    }
    return rc;
}

int profile_write_font(CConfigTree &c, const std::string &path, const char *prefix,
                       const CProfileView::Font &f) {
    // The same suffixes as in profile_read_font; a key renamed in one place must be renamed in the
    // other.
    std::string p = prefix;
    int rc = profile_write_text(c, path, (p + "_name").c_str(), f.text);
    if (rc == 0) rc = profile_write_int(c, path, (p + "_print_only").c_str(), f.printOnly);
    if (rc == 0) rc = profile_write_int(c, path, (p + "_font_height").c_str(), f.height);
    if (rc == 0) rc = profile_write_text(c, path, (p + "_font_name").c_str(), f.fontName);
    if (rc == 0) rc = profile_write_int(c, path, (p + "_font_italic").c_str(), f.italic & 0xFF);
    if (rc == 0) rc = profile_write_int(c, path, (p + "_font_weight").c_str(), f.weight);
    return rc;
}

int profile_write_window(CConfigTree &c, const std::string &path, const ProfileRec &w) {
    int rc = profile_write_int(c, path, "window_type", w.kind);
    ProfileKindTable table = profile_kind_table(w.kind);
    for (size_t i = 0; rc == 0 && i < table.count; i++) {
        const ProfileItem &item = table.items[i];
        if (item.list != kProfileListNone) {
            // The chart's header and footer come before its series.
            if (w.kind == CProfileView::kGraph && item.list == kProfileListGraphSeries) {
                rc = profile_write_font(c, path, "header", w.header);
                if (rc == 0) rc = profile_write_font(c, path, "footer", w.footer);
                // Leaves the loop with the code set, so the columns and the common keys below are
                // skipped too.
                if (rc != 0) break;
            }
            rc = profile_write_list(c, path, item.list, w);
        } else {
            rc = profile_write_key(c, path, item.key, w);
        }
        // A camera window's span has no table item and is added right after time_max. The null
        // test must come before strcmp, because the camera list item in the same table has no key.
        if (rc == 0 && w.kind == CProfileView::kCameraImages && item.key.key &&
            strcmp(item.key.key, "time_max") == 0)
            rc = profile_write_uint(c, path, "time_span", static_cast<uint32_t>(w.timeSpan));
    }
    // Written even when empty, which reads back as no column widths.
    if (rc == 0) rc = profile_write_text(c, path, "list_columns_data", w.columnWidths);
    for (const ProfileKey &k : profile_common_last)
        if (rc == 0) rc = profile_write_key(c, path, k, w);
    return rc;
}

} // namespace

// A section without a name returns false before profile is touched, so the caller's old content
// stays. With a name, the old windows are replaced.
bool ProfileViewRead(const cfg_node_t *tree, const cfg_node_t *node, CProfileView *profile) {
    const char *name = cfg_get_value(tree, node, "name");
    if (!name) return false;
    profile->m_name = name;
    profile->m_windows.clear();
    profile_each_child(tree, node, "window", [&](const cfg_node_t *n) {
        // A fresh record for each section keeps values of one window, or of a rejected one, from
        // reaching the next.
        ProfileRec w;
        // A rejected window is left out silently: of three sections with a bad second one, the
        // first and third are kept and the result is still true.
        if (profile_read_window(tree, n, &w)) profile->m_windows.push_back(std::move(w));
    });
    return true;
}

// Returns 0 or the first failing code. What was written before a failure stays in config; nothing
// here takes it back.
int ProfileViewWrite(CConfigTree &config, const std::string &path, const CProfileView &profile) {
    int rc = config.SetString(path.c_str(), "name", profile.m_name.c_str(), true);
    // Windows are numbered from 1 in list order, so the first goes to path + "/window/1". One that
    // was rejected on reading has no record, so the later ones move up a number.
    for (size_t e = 0; rc == 0 && e < profile.m_windows.size(); e++)
        rc = profile_write_window(config, path + "/window/" + std::to_string(e + 1),
                                  profile.m_windows[e]);
    return rc;
}
