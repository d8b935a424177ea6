// The command ids of the logged-data windows (ui/command_ids.h tells how ids are kept).
#pragma once

#include "ui/command_ids.h"

namespace vqxw {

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

// Every command of the folder, for the id check.
constexpr unsigned logdata_command_ids[] = {
    // ---- The histogram ----
    ID_HISTOGRAM_X_DATA, ID_HISTOGRAM_X_FULL, ID_HISTOGRAM_Y_DATA, ID_HISTOGRAM_Y_FULL,
    ID_HISTOGRAM_Y_TIME, ID_HISTOGRAM_Y_PERCENT, ID_HISTOGRAM_LABELS, ID_HISTOGRAM_NO_LABELS,
};
static_assert(command_ids_apart(logdata_command_ids),
              "a command id of logdata is given twice or lies in a run-time range");

} // namespace vqxw
