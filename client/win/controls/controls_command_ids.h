// The command ids of the controls folder: the table views' commands (copy, export, print, filter).
// A new command is its line here and in the list below, which the folder's registration gives
// to the id check (ui/command_ids.h), and its row in its window's table.
#pragma once

#include "ui/command_ids.h"

namespace vqxw {

// "Plik": a document's print and export.
constexpr unsigned ID_FILE_PRINT = 57607;
constexpr unsigned ID_FILE_PRINT_DIRECT = 57608;
constexpr unsigned ID_FILE_PRINT_PREVIEW = 57609;
constexpr unsigned ID_FILE_EXPORT = 32885;

// Tables.
constexpr unsigned ID_EDIT_COPY = 32862;
constexpr unsigned ID_TABLE_FILTER = 33001;

// Every command of the folder, for the id check.
constexpr unsigned controls_command_ids[] = {
    ID_FILE_PRINT, ID_FILE_PRINT_DIRECT, ID_FILE_PRINT_PREVIEW, ID_FILE_EXPORT, ID_EDIT_COPY,
    ID_TABLE_FILTER,
};
static_assert(command_ids_apart(controls_command_ids),
              "a command id of controls is given twice or lies in a run-time range");

} // namespace vqxw
