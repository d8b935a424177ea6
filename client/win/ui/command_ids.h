// Command ids: every menu item and tool-bar button of the client has its number. Each folder
// names its own commands in <folder>/<folder>_command_ids.h: the constants and the list of them,
// <folder>_command_ids, that the folder's registration gives to add_command_ids (first thing,
// after its texts). A window's command rows (a command_map's handlers and enable rules), its
// menus and its tool bars name these constants; a new command is its line in its folder's
// header and in the list there, and its row in its window's table.
//
// The check: each list gives each number once and keeps out of the run-time ranges below
// (command_ids_apart, at compile time); across folders, add_command_ids refuses a list that
// brings a number another folder's list has, with an error line in the log per id, and adds
// none of it. The sites' and devices' items take ids from the dynamic range at run time, the
// view profiles of the main menu from the profile range; those ranges are this file's.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace vqxw {

// The ranges handed out at run time: the sites' and devices' menu items, and the view
// profiles of the main menu (the first id marks their separator).
constexpr unsigned ID_DYNAMIC_FIRST = 40000;
constexpr unsigned ID_DYNAMIC_LAST = 45999;
constexpr unsigned ID_PROFILE_ITEMS_FIRST = 46000;
constexpr unsigned ID_PROFILE_ITEMS_LAST = 46100;
static_assert(ID_DYNAMIC_LAST < ID_PROFILE_ITEMS_FIRST, "the run-time ranges overlap");

// Every id of a folder's list is given once and lies outside the run-time ranges.
template <size_t N>
constexpr bool command_ids_apart(const unsigned (&list)[N])
{
    std::array<unsigned, N> ids{};
    std::copy(list, list + N, ids.begin());
    std::sort(ids.begin(), ids.end());
    for (size_t i = 0; i < N; ++i) {
        if (i > 0 && ids[i] == ids[i - 1])
            return false;
        if (ids[i] >= ID_DYNAMIC_FIRST && ids[i] <= ID_PROFILE_ITEMS_LAST)
            return false;
    }
    return true;
}

// Adds a folder's command ids to the program's (its registration does); false, and nothing
// added, when one of them is another folder's already or is given twice. User-interface
// thread, at start-up.
bool add_command_ids(const char *folder, std::span<const unsigned> ids);
// The folders whose lists were refused.
std::vector<std::string> refused_command_ids();

} // namespace vqxw
