// What the logged-data panes share: the factories of a pane's template (documents of a site's
// cache or a data file, the pane's view over its logged-data document, its frame a child frame
// of the application's MDI area that runs the view's initial update), and printing a pane on
// the printer the print dialog chooses or in a preview.
#pragma once

#include <QDialog>
#include <QLatin1String>
#include <QMdiArea>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QRect>
#include <QWidget>

#include <functional>
#include <memory>

#include "controls/child_frame.h"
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
