// The report template's tree (report_sheet_model.h).
#include "logdata/report_sheet_model.h"

#include <cstdio>
#include <cstdlib>

#include "controls/format.h"
#include "logdata/logdata_string_ids.h"
#include "logdata/log_time_range.h"
#include "ui/strings.h"

namespace {

// The entries of a list section below node, in section order.
std::vector<cfg_node_t *> SheetChildren(const cfg_node_t *tree, const cfg_node_t *node, const char *list)
{
    // The pointers still belong to the tree. Collecting them first lets a caller delete or
    // renumber entries without disturbing a running iterator, but a pointer is dead once its node
    // is deleted. A null node or a missing section gives an empty list, so callers need no check
    // of their own.
    std::vector<cfg_node_t *> out;
    if (node == nullptr) return out;
    cfg_node_t *section = cfg_find_node(tree, node, list);
    if (section == nullptr) return out;
    cfg_iter_t iter;
    cfg_node_children_begin(tree, section, &iter);
    while (auto *child = static_cast<cfg_node_t *>(cfg_iter_next_item(&iter)))
        out.push_back(child);
    return out;
}

// A list read in position order: for 0, 1, 2 ... the first entry of that position that has a
// name; the end at the first position without one.
std::vector<sheet_var_t> SheetList(const cfg_node_t *tree, const cfg_node_t *node, const char *list,
                                   const char *name_key, const char *type_key, const char *pos_key)
{
    std::vector<sheet_var_t> out;
    const std::vector<cfg_node_t *> entries = SheetChildren(tree, node, list);
    // n entries can fill at most the positions 0 to n-1, so their count bounds the search.
    // Positions 0, 1 and 3 yield two variables: nothing matches 2, and the entry at 3 is not
    // reached. Of two named entries with the same position, the first in section order wins.
    for (int pos = 0; pos < static_cast<int>(entries.size()); ++pos) {
        const cfg_node_t *found = nullptr;
        for (const cfg_node_t *e : entries)
            if (cfg_get_int(tree, e, pos_key, -1) == pos && cfg_get_value(tree, e, name_key) != nullptr) {
                found = e;
                break;
            }
        if (found == nullptr) break;
        out.push_back({cfg_get_string(tree, found, name_key, ""), cfg_get_int(tree, found, type_key, 2), pos});
    }
    return out;
}

void SheetDeleteChildren(cfg_node_t *tree, cfg_node_t *node, const char *list)
{
    for (cfg_node_t *child : SheetChildren(tree, node, list))
        cfg_node_delete(tree, child);
}

} // namespace

// The template is the first entry of the tree's "sheet" section; null when the tree has no such
// section.
cfg_node_t *SheetNode(const cfg_node_t *tree)
{
    cfg_iter_t iter;
    if (!cfg_children_begin(tree, "sheet", &iter)) return nullptr;
    return static_cast<cfg_node_t *>(cfg_iter_next_item(&iter));
}

uint32_t SheetId(const cfg_node_t *tree, const cfg_node_t *node)
{
    return node != nullptr ? cfg_get_uint(tree, node, "id", kSheetNewId) : kSheetNewId;
}

std::vector<sheet_var_t> SheetVars(const cfg_node_t *tree, const cfg_node_t *node)
{
    return SheetList(tree, node, "var", "var_name", "var_type", "var_pos");
}

// Replaces the whole list. The positions are written as given, so they must run 0, 1, 2 ...
// without a gap, or SheetVars stops reading at the gap. The old entries go first; if adding a node
// then fails, the list keeps just the entries written so far.
void SheetSetVars(cfg_node_t *tree, cfg_node_t *node, const std::vector<sheet_var_t> &vars)
{
    if (node == nullptr) return;
    SheetDeleteChildren(tree, node, "var");
    cfg_node_t *list = cfg_add_node(tree, node, "var");
    if (list == nullptr) return;
    for (const sheet_var_t &v : vars) {
        cfg_node_t *entry = cfg_add_node_unique(tree, list);
        if (entry == nullptr) return;
        cfg_set_string(tree, entry, "var_name", v.name.c_str());
        cfg_set_int(tree, entry, "var_type", v.type);
        cfg_set_int(tree, entry, "var_pos", v.pos);
    }
}

// Reads by position as SheetList does, except that a graph needs no name: one without readable
// variables is still returned, with an empty list.
std::vector<sheet_graph_t> SheetGraphs(const cfg_node_t *tree, const cfg_node_t *node)
{
    std::vector<sheet_graph_t> out;
    const std::vector<cfg_node_t *> entries = SheetChildren(tree, node, "graph");
    for (int pos = 0; pos < static_cast<int>(entries.size()); ++pos) {
        const cfg_node_t *found = nullptr;
        for (const cfg_node_t *e : entries)
            if (cfg_get_int(tree, e, "graph_pos", -1) == pos) {
                found = e;
                break;
            }
        if (found == nullptr) break;
        out.push_back({pos, SheetList(tree, found, "graph_var", "graph_var_name", "graph_var_type", "graph_var_pos")});
    }
    return out;
}

// Closes gaps so that SheetGraphs, which stops at the first missing position, reaches the graphs
// behind them. Each round gives position i to one remaining entry: 0, 2, 3 become 0, 1, 2, because
// round 1 finds no 1 and takes 2, the smallest above it, and round 2 takes 3.
void SheetRenumberGraphs(cfg_node_t *tree, cfg_node_t *node)
{
    std::vector<cfg_node_t *> left = SheetChildren(tree, node, "graph");
    for (int i = 0; !left.empty(); ++i) {
        size_t best = left.size();
        int best_pos = 0;
        for (size_t k = 0; k < left.size(); ++k) {
            const int pos = cfg_get_int(tree, left[k], "graph_pos", -1);
            // An exact match, or an entry whose position is missing or negative, ends the search
            // at once, whichever comes first in section order.
            if (pos == i || pos < 0) {
                best = k;
                break;
            }
            if (pos > i && (best == left.size() || pos < best_pos)) {
                best = k;
                best_pos = pos;
            }
        }
        if (best == left.size()) break;
        if (cfg_get_int(tree, left[best], "graph_pos", -1) != i) cfg_set_int(tree, left[best], "graph_pos", i);
        left.erase(left.begin() + static_cast<std::ptrdiff_t>(best));
    }
}

// With pos 0 or above, the graph there is deleted and the new one takes the same position, so the
// others keep theirs. A negative pos deletes nothing and adds a graph under kSheetGraphNewPos,
// which holds until the renumbering at the end.
void SheetReplaceGraph(cfg_node_t *tree, cfg_node_t *node, int pos, const std::vector<sheet_var_t> &vars)
{
    if (node == nullptr) return;
    if (pos >= 0)
        for (cfg_node_t *g : SheetChildren(tree, node, "graph"))
            if (cfg_get_int(tree, g, "graph_pos", -1) == pos) {
                cfg_node_delete(tree, g);
                break;
            }
    cfg_node_t *list = cfg_add_node(tree, node, "graph");
    cfg_node_t *graph = list != nullptr ? cfg_add_node_unique(tree, list) : nullptr;
    if (graph != nullptr) {
        cfg_set_int(tree, graph, "graph_pos", pos >= 0 ? pos : kSheetGraphNewPos);
        cfg_node_t *graph_vars = cfg_add_node(tree, graph, "graph_var");
        for (const sheet_var_t &v : vars) {
            cfg_node_t *entry = graph_vars != nullptr ? cfg_add_node_unique(tree, graph_vars) : nullptr;
            if (entry == nullptr) break;
            cfg_set_string(tree, entry, "graph_var_name", v.name.c_str());
            cfg_set_int(tree, entry, "graph_var_type", v.type);
            cfg_set_int(tree, entry, "graph_var_pos", v.pos);
        }
    }
    SheetRenumberGraphs(tree, node);
}

bool SheetDeleteGraph(cfg_node_t *tree, cfg_node_t *node, int pos)
{
    for (cfg_node_t *g : SheetChildren(tree, node, "graph"))
        if (cfg_get_int(tree, g, "graph_pos", -1) == pos) {
            cfg_node_delete(tree, g);
            // The graphs behind the deleted one move up: removing 1 from 0, 1, 2 turns 2 into 1.
            // Positions a caller remembered from before are then out of date.
            SheetRenumberGraphs(tree, node);
            return true;
        }
    return false;
}

// The name is judged as given, so trimming is up to the caller.
bool SheetNameValid(const QString &name)
{
    static const QString refused = QStringLiteral(":;/\\`'\"|");
    if (name.isEmpty()) return false;
    for (const QChar c : name)
        if (refused.contains(c)) return false;
    return true;
}

// The entry with the template's own id is skipped, so storing a template under its present name is
// no clash. The comparison is of exact UTF-8 bytes, hence case matters.
bool SheetNameUsed(const cfg_node_t *config, uint32_t id, const QString &name)
{
    const QByteArray wanted = name.toUtf8();
    cfg_iter_t iter;
    if (!cfg_children_begin(config, "sheet", &iter)) return false;
    while (auto *s = static_cast<const cfg_node_t *>(cfg_iter_next_item(&iter)))
        if (cfg_get_uint(config, s, "id", kSheetNewId) != id && wanted == cfg_get_string(config, s, "name", ""))
            return true;
    return false;
}

QString SheetPdfFileName(const QString &name, const struct tm &local)
{
    char stamp[32];
    // tm_year counts from 1900 and tm_mon from 0: year 124, month 2, day 5 at 14:07:09 gives
    // "_240305140709.pdf".
    snprintf(stamp, sizeof stamp, "_%02d%02d%02d%02d%02d%02d.pdf", (local.tm_year + 1900 - 2000) % 100,
             local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return name + QString::fromLatin1(stamp);
}

QString SheetRangeText(int span, uint32_t from, uint32_t to)
{
    const auto time_text = [](uint32_t t) {
        std::string out;
        FormatDateTime(out, t);
        return QString::fromStdString(out);
    };
    switch (span) {
    case 1:
        return QStringLiteral("%1 - %2").arg(time_text(from), time_text(to));
    // The texts of the open ends hold their time as "%s".
    case 2:
        return vqxw::load_string(vqxw::IDS_SHEET_RANGE_UNTIL).replace(QStringLiteral("%s"), time_text(to));
    case 3:
        return vqxw::load_string(vqxw::IDS_SHEET_RANGE_SINCE).replace(QStringLiteral("%s"), time_text(from));
    default:
        // Kinds 1 to 3 were handled above, so just the remaining presets get here; a kind outside
        // the table shows as "?".
        if (span >= 0 && span < kTimeRangePresetCount) return TimeRangePresetText(span);
        return QStringLiteral("?");
    }
}

// cfg_to_text hands over a buffer that is copied and then freed here. An empty result means the
// tree could not be written as text.
std::string SheetText(const cfg_node_t *tree)
{
    char *text = nullptr;
    if (cfg_to_text(tree, &text) != 0 || text == nullptr) return std::string();
    std::string out(text);
    free(text);
    return out;
}
