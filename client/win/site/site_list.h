// CSiteList as the main frame sees it: the configured sites in order, their dynamic menu
// commands (ids 40000-45999) and the server and device items of the main menu.
//
// The site list owns its CSite objects; the pointers it hands out stay valid until
// RemoveAll. User-interface thread only.
#pragma once

#include <QString>
#include <vector>

class CSite;
class QAction;
class QMenu;

class CSiteList {
public:
    virtual ~CSiteList() = default;

    // The sites in configuration order.
    virtual std::vector<CSite *> Sites() const = 0;
    // Offers a dynamic command to the sites in order; true when one handled it.
    virtual bool OnCommand(int id) = 0;
    // Enables or checks the action of a dynamic command.
    virtual void OnUpdateCommand(int id, QAction *action) = 0;
    // Rebuilds the server and device items in the given submenu of the main menu.
    virtual void BuildMenus(QMenu *menu) = 0;
    // Disconnects and removes every site.
    virtual void RemoveAll() = 0;
};
