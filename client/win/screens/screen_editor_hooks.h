// The screen management dialogs the screen editor and the shell open: one slot per dialog,
// set by the registration of the folder part that builds them (ui/slot.h). While a slot is
// empty its editor command is disabled.
//
// Threads: the user-interface thread.
#pragma once

#include <string>
#include <vector>

#include "ui/slot.h"

class CSite;
class QWidget;

// The name of a screen: name in (the current one) and out (trimmed and valid). new_screen false
// gives the rename caption. True on OK.
extern vqxw::slot<bool(QWidget *parent, std::string &name, bool new_screen)> screen_name_dialog;
// The size of a screen: width and height in and out (both positive on OK). True on OK.
extern vqxw::slot<bool(QWidget *parent, int &width, int &height)> screen_size_dialog;
// Who may see the screen: users in (a copy of the screen's list) and out (empty: everybody).
// True on OK.
extern vqxw::slot<bool(QWidget *parent, CSite *site, const std::string &screen_name,
                       std::vector<std::string> &users)>
    screen_users_dialog;
// The import of a screen folder found in the client's data folder ("<data>/controls/<name>"):
// its path and name; the dialog reads the folder itself. True on OK.
extern vqxw::slot<bool(QWidget *parent, const std::string &folder_path,
                       const std::string &folder_name)>
    screen_import_dialog;
