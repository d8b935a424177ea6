// CViewFrame: the frame a view sits in, as the controls' views see it: its status line, its
// tool bars and its command target. The application's child frame (a higher folder's) is one;
// a view finds it among its parent widgets.
//
// Threads: user-interface thread only.
#pragma once

#include <QString>

class QStatusBar;
class QToolBar;

namespace vqxw {
class command_target;
}

class CViewFrame {
public:
    virtual QStatusBar *CreateStatusBar() = 0;
    // A tool bar in slot `index` (0 or 1), its buttons from a tool-bar resource and its images
    // from a bitmap; null for another index or a slot in use.
    virtual QToolBar *CreateToolBar(unsigned resource_id, unsigned control_style,
                                    unsigned window_style, int index, unsigned bitmap_id) = 0;
    virtual void SetStatusText(const QString &text) = 0;
    // The frame's commands: the view registers its handlers here.
    virtual vqxw::command_target &Commands() = 0;

protected:
    ~CViewFrame() = default;
};
