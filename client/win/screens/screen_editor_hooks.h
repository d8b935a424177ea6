// The screen management dialogs the screen editor opens: one slot per dialog, set by the
// folder's registration with the dialogs of screen_dialogs.h (ScreenDialogsRegister; ui/slot.h).
// While a slot is empty its editor command is disabled. The import of a found screen folder is
// the shell's (CApp::ImportScreenPackage, ScreenImportFolder).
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
