// The command ids of the shell folder: the application's and the main frame's menu items and
// tool-bar buttons.
// A new command is its line here and in the list below, which the folder's registration gives
// to the id check (ui/command_ids.h), and its row in its window's table.
#pragma once

#include "ui/command_ids.h"

namespace vqxw {

// "Plik" and the documents' own files.
constexpr unsigned ID_FILE_OPEN = 57601;
constexpr unsigned ID_FILE_OPEN_MANY = 32983;
constexpr unsigned ID_FILE_SAVE = 32869;
constexpr unsigned ID_FILE_PRINT_SETUP = 57606;
constexpr unsigned ID_ARCHIVE_REMOVE_DUPLICATES = 33083;
constexpr unsigned ID_SYSTEM_REPORT = 33019;

// "Widok". The status bar's command has the number of the bar's own window id.
constexpr unsigned ID_VIEW_STATUS_BAR = 59393;
constexpr unsigned ID_VIEW_PANEL = 32917;
constexpr unsigned ID_VIEW_PREVIEW = 33080;
constexpr unsigned ID_VIEW_ALWAYS_ON_TOP = 33081;

// View profiles: "Schematy widoków" and the panel's menus 474 and 475.
constexpr unsigned ID_PROFILE_ADD = 32971;
constexpr unsigned ID_PROFILE_ADD_PANEL = 32973;
constexpr unsigned ID_PROFILE_DELETE = 32972;
constexpr unsigned ID_PROFILE_REPLACE_SELECTED = 32977;
constexpr unsigned ID_PROFILE_REPLACE = 32979;
constexpr unsigned ID_PROFILE_SET_DEFAULT = 32992;
constexpr unsigned ID_PROFILE_CLEAR_DEFAULT = 32994;
constexpr unsigned ID_PROFILE_RENAME = 32997;
constexpr unsigned ID_PROFILE_ROTATION = 32942;
constexpr unsigned ID_PROFILE_ROTATION_2 = 32947;
constexpr unsigned ID_PROFILE_ROTATION_3 = 32952;
constexpr unsigned ID_PROFILE_ROTATION_PANEL = 32981;

// "Konfiguracja".
constexpr unsigned ID_CONFIG_WIZARD = 32951;
constexpr unsigned ID_CONFIG_SITES = 32908;
constexpr unsigned ID_CONFIG_OPTIONS = 32934;
constexpr unsigned ID_CONFIG_LANGUAGE = 32922;
constexpr unsigned ID_CONFIG_ADMIN_PASSWORD = 32985;

// "Pomoc" and the framework's help commands.
constexpr unsigned ID_HELP_INDEX = 57666;
constexpr unsigned ID_HELP_FINDER = 57667;
constexpr unsigned ID_CONTEXT_HELP = 57669;
constexpr unsigned ID_HELP = 57670;
constexpr unsigned ID_DEFAULT_HELP = 57671;
constexpr unsigned ID_HELP_WEB = 32938;
constexpr unsigned ID_HELP_SEND_DIAGNOSTICS = 32989;
constexpr unsigned ID_APP_ABOUT = 32937;
// remote support: the two tools of the settings file
constexpr unsigned ID_HELP_REMOTE_SUPPORT_A = 33010;
constexpr unsigned ID_HELP_REMOTE_SUPPORT_B = 33064;

// Every command of the folder, for the id check.
constexpr unsigned shell_command_ids[] = {
    ID_FILE_OPEN, ID_FILE_OPEN_MANY, ID_FILE_SAVE, ID_FILE_PRINT_SETUP,
    ID_ARCHIVE_REMOVE_DUPLICATES, ID_SYSTEM_REPORT, ID_VIEW_STATUS_BAR, ID_VIEW_PANEL,
    ID_VIEW_PREVIEW, ID_VIEW_ALWAYS_ON_TOP, ID_PROFILE_ADD, ID_PROFILE_ADD_PANEL, ID_PROFILE_DELETE,
    ID_PROFILE_REPLACE_SELECTED, ID_PROFILE_REPLACE, ID_PROFILE_SET_DEFAULT,
    ID_PROFILE_CLEAR_DEFAULT, ID_PROFILE_RENAME, ID_PROFILE_ROTATION, ID_PROFILE_ROTATION_2,
    ID_PROFILE_ROTATION_3, ID_PROFILE_ROTATION_PANEL, ID_CONFIG_WIZARD, ID_CONFIG_SITES,
    ID_CONFIG_OPTIONS, ID_CONFIG_LANGUAGE, ID_CONFIG_ADMIN_PASSWORD, ID_HELP_INDEX, ID_HELP_FINDER,
    ID_CONTEXT_HELP, ID_HELP, ID_DEFAULT_HELP, ID_HELP_WEB, ID_HELP_SEND_DIAGNOSTICS, ID_APP_ABOUT,
    ID_HELP_REMOTE_SUPPORT_A, ID_HELP_REMOTE_SUPPORT_B,
};
static_assert(command_ids_apart(shell_command_ids),
              "a command id of shell is given twice or lies in a run-time range");

} // namespace vqxw
