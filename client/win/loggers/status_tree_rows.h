// The rows below one parent of a status tree (CDataReportCtrl), made in order when the tree is
// built and met again in the same order when only the values are written (first child, then
// the next siblings): one walk of the rows serves both, so the rows a refill writes are the
// rows the build made.
//
// Threads: user-interface thread.
#pragma once

#include <QString>

#include "device/view_device_report.h"

struct status_tree_rows {
    CDataReportCtrl *report;
    report_tree_node *parent;
    bool build;
    report_tree_node *last = nullptr;

    // The next existing row (null: none left).
    report_tree_node *advance()
    {
        if (parent == nullptr)
            return nullptr;
        last = last != nullptr ? last->nextSibling : parent->firstChild;
        return last;
    }
    report_tree_node *item(unsigned id)
    {
        if (!build)
            return advance();
        return last = report->AddItem(id, parent, false);
    }
    report_tree_node *item_text(const QString &text)
    {
        if (!build)
            return advance();
        return last = report->AddItemText(text, parent, false);
    }
    // A group made collapsed (expand: shown open).
    report_tree_node *group(unsigned id, bool expand = false)
    {
        if (!build)
            return advance();
        return last = report->AddGroup(id, parent, expand);
    }
};
