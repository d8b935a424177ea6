// What the application's commands (CApp, app_commands.cpp) share with their dialogs and tests:
// the desktop's services they use, which tests replace, and the rules they follow, kept apart
// so that tests read them as tables.
//
// - The data-file command's open dialog, the web page and mail links (QDesktopServices, that
//   is xdg-open) and the start of a remote-support tool (a program named by its absolute path
//   in the settings file, started as the user without arguments in its own folder; nothing is
//   started elevated).
// - Help topics go to the main frame's help layer, which has no topics of its own.
#pragma once

#include <QString>
#include <QUrl>
#include <functional>

#include "ui/slot.h"

class QWidget;

struct app_desktop_t {
    // The open-file dialog (filter in the dialog's own form "Name (*.x);;..."), starting in
    // folder; the chosen path, empty when cancelled.
    std::function<QString(QWidget *parent, const QString &filter, const QString &folder)> choose_file;
    // Opens an address with the desktop's handler; false when it could not.
    std::function<bool(const QUrl &url)> open_url;
    // Starts a program without arguments in folder, detached, as the user; false when it did
    // not start.
    std::function<bool(const QString &program, const QString &folder)> start_program;
};
// The services in use (the desktop's unless a test replaced them).
app_desktop_t &AppDesktop();

// Dialogs of the server configuration that the commands open: typed slots (ui/slot.h), set by
// the registration of the folder that builds them (tests set scripted ones); while one is
// empty its command is disabled.
struct cfg_node_t;
// The configuration wizard: its result, kAppWizardFinished when it ended with its finish
// button.
extern vqxw::slot<int(QWidget *parent)> app_config_wizard_dialog;
// The server list on a copy of the client configuration; true: OK (the copy edited).
extern vqxw::slot<bool(QWidget *parent, cfg_node_t *copy)> app_site_manager_dialog;
// The wizard's result when it ended with its finish button.
constexpr int kAppWizardFinished = 12325;

// The language codes of "Install"/"Language" and the language dialog's index: "pl" 0, "en" 1,
// "ru" 2, "cn" 3, any other value -1 (nothing preset). Back: 1 "en", 2 "ru", 3 "cn", any
// other index "pl".
int app_language_index(const QString &code);
QString app_language_value(int index);

// A remote-support tool of the settings file (tool 0 or 1): its program and the name its
// menu item shows. A program that is not an absolute path counts as none.
struct app_remote_tool_t {
    QString program;
    QString name;
    bool set = false; // the settings file names a program, usable or not
};
app_remote_tool_t app_remote_tool(const QString &settings_file, int tool);
// Whether the tool's menu item shows: a tool whose program is set does (a start that fails
// says so); so does the first one while neither is set (one item, which then says what to set).
bool app_remote_tool_shown(const QString &settings_file, int tool);
// "Zdalna pomoc", then " " and the tool's name when it has one.
QString app_remote_tool_caption(const app_remote_tool_t &tool);

// The folder the data-file dialog starts in: the last data-file folder when set and not the
// program folder; else the local server's archive folder when known; else the data folder.
QString app_data_file_folder(const QString &last, const QString &program_dir,
                             const QString &archive_dir, const QString &data_dir);

// The archive folder of the local server: the value "dir" of section "archive" of the server
// configuration of a connected local site; empty when there is none.
class CSite;
QString app_local_archive_folder(CSite *local);

// A filter of the form "Name (*.x)|*.x|All (*.*)|*.*||" in the dialog's own form
// "Name (*.x);;All (*.*)".
QString app_dialog_filter(const QString &filter);
