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
};
