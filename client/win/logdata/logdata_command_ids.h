// The command ids of the logged-data folder (its windows' commands that no lower folder has).
// A new command is its line here and in the list below, which the folder's registration gives
// to the id check (ui/command_ids.h).
#pragma once

#include "ui/command_ids.h"

namespace vqxw {

// The alarm events pane: export of the selected rows.
constexpr unsigned ID_LOG_EXPORT_SELECTED = 33082;

// Every command of the folder, for the id check.
constexpr unsigned logdata_command_ids[] = {
    ID_LOG_EXPORT_SELECTED,
};
static_assert(command_ids_apart(logdata_command_ids),
              "a command id of logdata is given twice or lies in a run-time range");

} // namespace vqxw
