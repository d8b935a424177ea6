// The command ids of the logged-data folder (its windows' commands that no lower folder has):
// the commands of a logged-data document (saving, appending, deleting, the SWAT export of the
// main menu's "Eksport"), the alarm events pane's and the histogram's tool bar. A new command is
// its line here and in the list below, which the folder's registration gives to the id check
// (ui/command_ids.h), and its row in its window's table.
#pragma once

#include "ui/command_ids.h"

namespace vqxw {

// ---- Saving, appending, deleting and the SWAT export ----
constexpr unsigned ID_LOGDATA_SAVE = 32884;
constexpr unsigned ID_LOGDATA_APPEND = 32921;
constexpr unsigned ID_LOGDATA_DELETE = 32966;
constexpr unsigned ID_LOGDATA_EXPORT_SWAT = 33013;
// ---- The alarm events pane: export of the selected rows ----
constexpr unsigned ID_LOG_EXPORT_SELECTED = 33082;
// ---- The notes view's tool bar ----
constexpr unsigned ID_NOTES_ADD = 33073;
constexpr unsigned ID_NOTES_EDIT = 33074;
constexpr unsigned ID_NOTES_EXPORT = 33075;
constexpr unsigned ID_NOTES_EXPORT_PDF = 33076;

// ---- The histogram ----
// Its tool bar's display options, each pair off / on.
constexpr unsigned ID_HISTOGRAM_X_DATA = 32871;
constexpr unsigned ID_HISTOGRAM_X_FULL = 32872;
constexpr unsigned ID_HISTOGRAM_Y_DATA = 32873;
constexpr unsigned ID_HISTOGRAM_Y_FULL = 32874;
constexpr unsigned ID_HISTOGRAM_Y_TIME = 32875;
constexpr unsigned ID_HISTOGRAM_Y_PERCENT = 32876;
constexpr unsigned ID_HISTOGRAM_LABELS = 32877;
constexpr unsigned ID_HISTOGRAM_NO_LABELS = 32878;
// ---- The event report's tool bar: the time range and the key filter ----
constexpr unsigned ID_EVREP_TIME_RANGE = 32943;
constexpr unsigned ID_EVREP_KEY_FILTER = 32944;

// ---- The variable report view: the report settings and the deletion of comments ----
constexpr unsigned ID_LOG_REPORT_SETTINGS = 32946;
constexpr unsigned ID_LOG_REPORT_DELETE_COMMENT = 33031;

// ---- The camera pictures pane's tool bar: the time range and the picture's proportions ----
constexpr unsigned ID_CAMERA_SETTINGS = 33069;
constexpr unsigned ID_CAMERA_KEEP_PROPORTIONS = 33070;
// ---- The info-pack view: its map, its graph and the server's PDF report ----
constexpr unsigned ID_INFOPACK_SHOW_MAP = 33044;
constexpr unsigned ID_INFOPACK_SHOW_GRAPH = 32882;
constexpr unsigned ID_INFOPACK_PDF = 33056;
// ---- The map pane's tool bar: the settings, the legend, its statistics, an info pack's
// graph and report ----
constexpr unsigned ID_MAP_SETTINGS = 33049;
constexpr unsigned ID_MAP_LEGEND = 33050;
constexpr unsigned ID_MAP_STATISTICS = 33057;
constexpr unsigned ID_MAP_GRAPH = ID_INFOPACK_SHOW_GRAPH; // the same command: the graph of the pack
constexpr unsigned ID_MAP_REPORT = 32881;

// Every command of the folder, for the id check.
constexpr unsigned logdata_command_ids[] = {
    ID_LOGDATA_SAVE, ID_LOGDATA_APPEND, ID_LOGDATA_DELETE, ID_LOGDATA_EXPORT_SWAT,
    ID_LOG_EXPORT_SELECTED,
    // ---- The histogram ----
    ID_HISTOGRAM_X_DATA, ID_HISTOGRAM_X_FULL, ID_HISTOGRAM_Y_DATA, ID_HISTOGRAM_Y_FULL,
    ID_HISTOGRAM_Y_TIME, ID_HISTOGRAM_Y_PERCENT, ID_HISTOGRAM_LABELS, ID_HISTOGRAM_NO_LABELS,
    // ---- The notes view ----
    ID_NOTES_ADD, ID_NOTES_EDIT, ID_NOTES_EXPORT, ID_NOTES_EXPORT_PDF,
    // ---- The event report ----
    ID_EVREP_TIME_RANGE, ID_EVREP_KEY_FILTER,
    // ---- The variable report view ----
    ID_LOG_REPORT_SETTINGS, ID_LOG_REPORT_DELETE_COMMENT,
    // ---- The camera pictures pane ----
    ID_CAMERA_SETTINGS, ID_CAMERA_KEEP_PROPORTIONS,
    // ---- The info-pack view ----
    ID_INFOPACK_SHOW_MAP, ID_INFOPACK_SHOW_GRAPH, ID_INFOPACK_PDF,
    // ---- The map pane ----
    ID_MAP_SETTINGS, ID_MAP_LEGEND, ID_MAP_STATISTICS, ID_MAP_REPORT,
};
static_assert(command_ids_apart(logdata_command_ids),
              "a command id of logdata is given twice or lies in a run-time range");

} // namespace vqxw
