// The rows below one parent of a status tree (CDataReportCtrl), made in order when the tree is
// built and met again in the same order when only the values are written (first child, then
// the next siblings): one walk of the rows serves both, so the rows a refill writes are the
// rows the build made. Below it, the small pieces the logger status trees share: the walk of a
// record's loggers, the lookup of a logger's group, one-line texts, the firmware version row
// and the selection notice.
//
// Threads: user-interface thread.
#pragma once

#include <QString>

#include "common/list.h"
#include "device/view_device_report.h"
#include "ui/strings.h"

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

// A text on one row: line breaks become spaces, carriage returns go.
inline QString status_tree_one_line(QString text)
{
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.remove(QLatin1Char('\r'));
    return text;
}

// The top-level group whose item data matches (match(data) true), or null.
template <class Match>
report_tree_node *status_tree_find_group(const CDataReportCtrl *report, Match &&match)
{
    if (report == nullptr)
        return nullptr;
    for (report_tree_node *g = report->GetNextTreeItem(RCTI_ROOT, 4); g != nullptr;
         g = g->nextSibling)
        if (match(report->GetItemData(g->item)))
            return g;
    return nullptr;
}

// A logger firmware's version and date as the diagnosis row shows it ("1.2.3-b4 / 2024-05-06",
// no "-b" part for a release), at most 29 characters.
inline QString status_tree_fw_version(unsigned major, unsigned minor, unsigned build,
                                      unsigned beta, unsigned year, unsigned month, unsigned day)
{
    const QString text =
        beta != 0 ? vqxw::format_text(QStringLiteral("%u.%u.%u-b%u / %04u-%02u-%02u"), major, minor,
                                      build, beta, year, month, day)
                  : vqxw::format_text(QStringLiteral("%u.%u.%u / %04u-%02u-%02u"), major, minor,
                                      build, year, month, day);
    return text.left(29);
}

// The items of an owning list of Logger records in list order, at most list_count of them;
// f(logger) false stops the walk.
template <class Logger, class F> void status_tree_each(const list_t *loggers, F &&f)
{
    if (loggers == nullptr)
        return;
    list_node_t *it = list_first(loggers);
    for (uint32_t n = 0; n < list_count(loggers) && it != nullptr; ++n) {
        const auto *logger = static_cast<const Logger *>(list_next(loggers, &it));
        if (logger != nullptr && !f(*logger))
            return;
    }
}

// Calls on_change each time the tree's selected row changes.
template <class F> void status_tree_on_selection(CDataReportCtrl *report, F on_change)
{
    report->SetParent([on_change](CReportModel::notification &n) -> intptr_t {
        if (n.code == RCN_ITEMCHANGED)
            on_change();
        return 0;
    });
}
