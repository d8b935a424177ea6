// Reading a status tree (CDataReportCtrl) in the tests: a row by the captions on its path, the
// captions below a row, whether a row's value is drawn in a colour of the table.
#pragma once

#include <QString>

#include <initializer_list>
#include <vector>

#include "controls/report_ctrl.h"
#include "device/view_device_report.h"

namespace status_tree_test {

// The child of a row (null: the top level) whose caption is the text, with or without the
// name rows' ":" (null: none).
inline report_tree_node *child(CDataReportCtrl *rc, report_tree_node *parent, const QString &name)
{
    for (report_tree_node *c = rc->GetNextTreeItem(parent != nullptr ? parent : RCTI_ROOT, 4);
         c != nullptr; c = c->nextSibling)
        if (rc->Name(c) == name || rc->Name(c) == name + QLatin1Char(':'))
            return c;
    return nullptr;
}

inline report_tree_node *path(CDataReportCtrl *rc, std::initializer_list<QString> names,
                              report_tree_node *from = nullptr)
{
    report_tree_node *node = from;
    for (const QString &name : names) {
        node = child(rc, node, name);
        if (node == nullptr)
            return nullptr;
    }
    return node;
}

inline std::vector<QString> names(CDataReportCtrl *rc, report_tree_node *parent)
{
    std::vector<QString> out;
    for (report_tree_node *c = rc->GetNextTreeItem(parent != nullptr ? parent : RCTI_ROOT, 4);
         c != nullptr; c = c->nextSibling)
        out.push_back(rc->Name(c));
    return out;
}

inline int count(CDataReportCtrl *rc, report_tree_node *parent)
{
    return int(names(rc, parent).size());
}

// The text colour index of the row's value.
inline int value_colour(CDataReportCtrl *rc, report_tree_node *row)
{
    CReportModel::structITEMINFO info;
    info.nMask = RCIF_TEXTCOLOR;
    info.iItem = row->item;
    info.iSubItem = 1;
    rc->GetItem(info);
    return info.iTextColor;
}

} // namespace status_tree_test
