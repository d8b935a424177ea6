// What the logged-data panes share: the factories of a pane's template (documents of a site's
// cache or a data file, the pane's view over its logged-data document, its frame a child frame
// of the application's MDI area that runs the view's initial update), the opening of one pane
// by a template, the document's side of a table list, the frame a pane stands in, the sorted
// list boxes' order and printing a pane on the printer the print dialog chooses or in a preview.
#pragma once

#include <QDialog>
#include <QLatin1String>
#include <QMdiArea>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QRect>
#include <QWidget>

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/child_frame.h"
#include "controls/view_frame.h"
#include "logdata/log_db_tables.h"
#include "logdata/log_document.h"
#include "logdata/logdata_host.h"
#include "ui/dialog.h"
#include "ui/doc_template.h"

// Every template of View's class (View::kViewClass) gets its factories; Frame is the frame's
// class (a CChildFrame), given a status line first when status_line is set. Without an MDI
// area no frame is made.
template <class View, class Frame = CChildFrame>
void LogDataSetPaneFactories(vqxw::doc_template_registry &templates, bool status_line = false)
{
    for (const auto &tpl : templates.templates()) {
        if (tpl->view_class != QLatin1String(View::kViewClass)) continue;
        tpl->make_document = [] { return std::make_unique<CDocLogDataCache>(); };
        tpl->make_view = [](vqxw::document &doc) -> QWidget * {
            auto *log_doc = dynamic_cast<CDocLogData *>(&doc);
            return log_doc != nullptr ? new View(*log_doc) : nullptr;
        };
        tpl->make_frame = [status_line](vqxw::document &, QWidget *view) -> QWidget * {
            QMdiArea *mdi = LogDataMdiArea();
            if (mdi == nullptr) return nullptr;
            auto *frame = new Frame;
            if (!frame->Create(view, mdi, QRect())) {
                delete frame;
                return nullptr;
            }
            if (status_line) frame->CreateStatusBar();
            if (auto *pane = qobject_cast<View *>(view)) pane->OnInitialUpdate();
            return frame;
        };
    }
}

// Opens one pane of View by tpl on doc: the view made, fill given it, then its frame. False,
// with nothing left behind, when the template makes no view of View or no frame.
template <class View>
bool LogDataAddPane(CDocLogData &doc, vqxw::doc_template &tpl, const std::function<void(View &)> &fill)
{
    if (!tpl.make_view || !tpl.make_frame) return false;
    std::unique_ptr<QWidget> widget(tpl.make_view(doc));
    auto *view = dynamic_cast<View *>(widget.get());
    if (view == nullptr) return false;
    if (fill) fill(*view);
    QWidget *frame = tpl.make_frame(doc, view);
    if (frame == nullptr) return false;
    doc.add_view(widget.release(), frame);
    return true;
}

// The document's side of its table list: the site's display names, the database's error box
// and the cache filled for the tables asked (rights and request lists stay the caller's).
inline void LogDataDocTables(CLogDataTablesOfDb &tables, CDocLogData &doc)
{
    CSite *site = doc.GetSite();
    vqxdb_t *db = doc.GetDatabase();
    tables.display_name = [site](const std::string &name) { return LogDataDisplayName(site, name.c_str()); };
    tables.show_error = [db](int code) { CDocLogData::ShowDatabaseError(db, code, QString()); };
    tables.fill_cache = [&doc](int32_t type, const std::vector<std::string> &names, int64_t start, int64_t end,
                               QWidget *parent) {
        QStringList list;
        for (const std::string &n : names) list << QString::fromStdString(n);
        return doc.UpdateCacheForTables(type, list, static_cast<int32_t>(start), static_cast<int32_t>(end), true,
                                        true, parent, true) != 0;
    };
}

// A pane as its frame's commands hold it: false once the pane began to go.
template <class View> struct LogDataPaneSelf {
    View *view;
    std::shared_ptr<bool> alive;
    explicit operator bool() const { return *alive; }
    View *operator->() const { return view; }
};

// The view frame w stands in (its nearest ancestor that is one), or null.
inline CViewFrame *LogDataPaneFrame(QWidget *w)
{
    for (QWidget *p = w != nullptr ? w->parentWidget() : nullptr; p != nullptr; p = p->parentWidget())
        if (auto *f = dynamic_cast<CViewFrame *>(p)) return f;
    return nullptr;
}

// The order of a sorted drop-down list: without regard to case, the empty entry first.
inline bool LogDataListLess(const QString &a, const QString &b)
{
    const int c = QString::compare(a, b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
}

// The print dialog (one page only when one_page), then print on the chosen printer.
inline void LogDataPrint(QWidget *parent, bool one_page, const std::function<void(QPrinter &)> &print)
{
    QPrinter printer(QPrinter::HighResolution);
    if (one_page) printer.setFromTo(1, 1);
    QPrintDialog dialog(&printer, parent);
    if (one_page) dialog.setMinMax(1, 1);
    if (vqxw::run_modal(dialog) != QDialog::Accepted) return;
    print(printer);
}

inline void LogDataPrintPreview(QWidget *parent, const std::function<void(QPrinter &)> &print)
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog preview(&printer, parent);
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, parent,
                     [&print](QPrinter *target) { print(*target); });
    vqxw::run_modal(preview);
}
