// CPanel as the main frame sees it: the navigation panel docked at the frame's left side.
//
// The panel (its tree of servers, devices, screens and view profiles) fills these calls in;
// the frame creates the dock around it. User-interface thread only.
#pragma once

#include <QString>
#include <QWidget>

class CPanel : public QWidget {
public:
    using QWidget::QWidget;

    // Name of the view profile selected in the panel (at most 255 characters), or empty
    // when the selection is not a profile.
    virtual QString GetSelectedProfile() const = 0;
    // Re-reads sites, devices, screens and profiles.
    virtual void Refresh() = 0;
    // The tree made again from the sites, devices, menus and profiles (the frame's status and
    // menu refresh), and the items' images and screens brought up to date (every data change).
    virtual void Rebuild() { Refresh(); }
    virtual void RefreshImages() { Refresh(); }
};
