// The report template ("sheet") as the client reads and writes it: a configuration tree whose
// first "sheet" child is the template node ("id", "name", "title", the notes, the logo, the time
// range, the variable options) with its "var" list and its "graph" list, each graph holding a
// "graph_var" list. Lists are read in position order 0, 1, 2 ... and end at the first position
// no entry holds. Also the texts and names the template dialogs show of a template.
//
// Everything here works on a tree the caller owns; nothing locks.
#pragma once

#include <QString>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "common/cfg.h"
#include "records/command_records.h"

// A template not stored yet (the engine chooses its id when it is sent); ids up to this one
// less one are device numbers (the template the server makes for a device).
constexpr uint32_t kSheetNewId = VQX_SHEET_NEW_ID;
constexpr uint32_t kSheetDeviceLast = 0xFFFF;
// Titles and notes are shorter than this.
constexpr int kSheetTextMax = 512;
constexpr int kSheetSpanDefault = 13;
// The position a new graph is added at before renumbering makes it the last.
constexpr int kSheetGraphNewPos = 10000;

// A variable of the list or of a graph: its full name ("<site>/<variable>"), type and position.
struct sheet_var_t {
    std::string name;
    int type = 2;
    int pos = 0;
    bool operator==(const sheet_var_t &) const = default;
};

// A graph: its position and its variables in order.
struct sheet_graph_t {
    int pos = 0;
    std::vector<sheet_var_t> vars;
};

// The template node (the first child of "sheet"), or null.
cfg_node_t *SheetNode(const cfg_node_t *tree);
uint32_t SheetId(const cfg_node_t *tree, const cfg_node_t *node);

// The variables in position order.
std::vector<sheet_var_t> SheetVars(const cfg_node_t *tree, const cfg_node_t *node);
// Replaces every "var" entry by the given list (each keeps the position it carries).
void SheetSetVars(cfg_node_t *tree, cfg_node_t *node, const std::vector<sheet_var_t> &vars);
// The graphs in position order, each with its variables in order.
std::vector<sheet_graph_t> SheetGraphs(const cfg_node_t *tree, const cfg_node_t *node);
// Gives the graphs the positions 0..n-1 in their old order (an entry without a position, or
// with a negative one, takes the next position at once).
void SheetRenumberGraphs(cfg_node_t *tree, cfg_node_t *node);
// Replaces the graph at pos (-1: adds a new last one) by one of these variables.
void SheetReplaceGraph(cfg_node_t *tree, cfg_node_t *node, int pos, const std::vector<sheet_var_t> &vars);
// Deletes the graph at pos and renumbers; false when there is none.
bool SheetDeleteGraph(cfg_node_t *tree, cfg_node_t *node, int pos);

// A template name (already trimmed): not empty and none of : ; / \ ` ' " |.
bool SheetNameValid(const QString &name);
// Whether another template of the server configuration (another id) has this name.
bool SheetNameUsed(const cfg_node_t *config, uint32_t id, const QString &name);
// The file name a PDF of the template is offered under: "<name>_yymmddHHMMSS.pdf".
QString SheetPdfFileName(const QString &name, const struct tm &local);

// The summary's text of a time range kind with its ends (0..13; others "?").
QString SheetRangeText(int span, uint32_t from, uint32_t to);
// The text form of a tree ("" when memory ran out).
std::string SheetText(const cfg_node_t *tree);
