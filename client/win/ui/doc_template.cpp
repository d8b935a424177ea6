#include "ui/doc_template.h"

#include <QObject>
#include <QWidget>
#include <algorithm>

#include "common/log.h"
#include "ui/string_ids.h"
#include "ui/strings.h"

namespace vqxw {

document::document() : guard_(std::make_unique<QObject>()) {}

document::~document()
{
    for (const auto &action : closed_)
        action();
}

void document::on_closed(std::function<void()> action)
{
    if (action) closed_.push_back(std::move(action));
}

bool document::on_open_document(const QString &path)
{
    (void)path;
    return true;
}

std::vector<QWidget *> document::views() const
{
    std::vector<QWidget *> out;
    for (const auto &e : views_)
        if (e.view) out.push_back(e.view.data());
    return out;
}

QWidget *document::frame_of(QWidget *view) const
{
    for (const auto &e : views_)
        if (e.view == view) return e.frame.data();
    return nullptr;
}

void document::add_view(QWidget *view, QWidget *frame)
{
    if (view == nullptr) return;
    views_.push_back(view_entry{view, frame});
    QObject::connect(view, &QObject::destroyed, guard_.get(), [this, view] {
        remove_view(view);
    });
}

void document::remove_view(QWidget *view)
{
    const auto before = views_.size();
    std::erase_if(views_, [view](const view_entry &e) { return e.view.isNull() || e.view == view; });
    if (views_.size() != before && views_.empty() && registry_ != nullptr) registry_->view_gone(this);
}

std::vector<document *> doc_template::documents() const
{
    std::vector<document *> out;
    out.reserve(documents_.size());
    for (const auto &d : documents_) out.push_back(d.get());
    return out;
}

doc_template_registry::doc_template_registry() = default;

doc_template_registry::~doc_template_registry()
{
    close_all_documents(false);
}

doc_template *doc_template_registry::add(doc_template tpl)
{
    templates_.push_back(std::make_unique<doc_template>(std::move(tpl)));
    return templates_.back().get();
}

doc_template *doc_template_registry::find_template(const QString &view_class) const
{
    for (const auto &t : templates_)
        if (t->view_class == view_class) return t.get();
    return nullptr;
}

namespace {

document *doc_open_fail(int c, const QString &text, int *code, QString *error)
{
    sys_log_print(nullptr, SYS_LOG_ERROR, "vqxw", "%s", text.toUtf8().constData());
    if (code != nullptr) *code = c;
    if (error != nullptr) *error = text;
    return nullptr;
}

} // namespace

document *doc_template_registry::open_document(doc_template *tpl, const QString &path, int *code,
                                               QString *error)
{
    if (code != nullptr) *code = DOC_OPEN_OK;
    const bool ours = std::any_of(templates_.begin(), templates_.end(),
                                  [tpl](const auto &t) { return t.get() == tpl; });
    if (tpl == nullptr || !ours)
        return doc_open_fail(DOC_OPEN_BAD_TEMPLATE, QStringLiteral("document template unknown"),
                             code, error);
    if (!tpl->make_document || !tpl->make_view || !tpl->make_frame)
        return doc_open_fail(DOC_OPEN_NO_FACTORY, format_string(IDS_DOC_NO_VIEW, tpl->view_class),
                             code, error);
    std::unique_ptr<document> doc = tpl->make_document();
    if (!doc)
        return doc_open_fail(DOC_OPEN_NO_FACTORY, format_string(IDS_DOC_NO_VIEW, tpl->view_class),
                             code, error);
    doc->template_ = tpl;
    doc->registry_ = this;
    doc->set_path_name(path);
    if (!doc->on_open_document(path))
        return doc_open_fail(DOC_OPEN_REFUSED,
                             QStringLiteral("document \"%1\" of %2 could not be opened")
                                 .arg(path, tpl->document_class),
                             code, error);
    document *d = doc.get();
    tpl->documents_.push_back(std::move(doc));
    if (add_view(d, code, error) == nullptr) {
        std::erase_if(tpl->documents_, [d](const auto &p) { return p.get() == d; });
        return nullptr;
    }
    return d;
}

QWidget *doc_template_registry::add_view(document *doc, int *code, QString *error)
{
    doc_template *tpl = doc != nullptr ? doc->doc_template() : nullptr;
    if (tpl == nullptr || !tpl->make_view || !tpl->make_frame) {
        doc_open_fail(DOC_OPEN_NO_FACTORY,
                      format_string(IDS_DOC_NO_VIEW, tpl != nullptr ? tpl->view_class : QString()),
                      code, error);
        return nullptr;
    }
    QWidget *view = tpl->make_view(*doc);
    if (view == nullptr) {
        doc_open_fail(DOC_OPEN_NO_FACTORY, format_string(IDS_DOC_NO_VIEW, tpl->view_class), code,
                      error);
        return nullptr;
    }
    QWidget *frame = tpl->make_frame(*doc, view);
    if (frame == nullptr) {
        delete view;
        doc_open_fail(DOC_OPEN_NO_FACTORY, format_string(IDS_DOC_NO_VIEW, tpl->view_class), code,
                      error);
        return nullptr;
    }
    doc->add_view(view, frame);
    return frame;
}

document *doc_template_registry::find_document(const QString &path) const
{
    for (const auto &t : templates_)
        if (document *d = find_document(t.get(), path)) return d;
    return nullptr;
}

document *doc_template_registry::find_document(const doc_template *tpl, const QString &path) const
{
    if (tpl == nullptr) return nullptr;
    for (const auto &d : tpl->documents_)
        if (d->path_name() == path) return d.get();
    return nullptr;
}

void doc_template_registry::for_each_view(
    const std::function<void(document &, QWidget *)> &visit) const
{
    // A visit may close windows: each list is copied before it is walked, and a document
    // closed meanwhile is skipped.
    for (const auto &t : templates_) {
        for (document *d : t->documents()) {
            const auto docs = t->documents();
            if (std::find(docs.begin(), docs.end(), d) == docs.end()) continue;
            std::vector<QPointer<QWidget>> views;
            for (QWidget *v : d->views()) views.emplace_back(v);
            for (const auto &v : views)
                if (v) visit(*d, v.data());
        }
    }
}

void doc_template_registry::for_each_document(const std::function<void(document &)> &visit) const
{
    for (const auto &t : templates_)
        for (document *d : t->documents()) {
            const auto docs = t->documents();
            if (std::find(docs.begin(), docs.end(), d) != docs.end()) visit(*d);
        }
}

void doc_template_registry::close_document(document *doc)
{
    if (doc == nullptr || doc->registry_ != this) return;
    doc_template *tpl = doc->doc_template();
    // Take the document out first, so that the views' ends do not delete it again.
    std::unique_ptr<document> owned;
    for (auto &p : tpl->documents_)
        if (p.get() == doc) owned = std::move(p);
    std::erase_if(tpl->documents_, [](const auto &p) { return !p; });
    if (!owned) return;
    owned->registry_ = nullptr;
    auto entries = std::move(owned->views_);
    owned->views_.clear();
    owned->guard_.reset();
    for (auto &e : entries) {
        if (e.frame) delete e.frame.data();
        else if (e.view) delete e.view.data();
    }
}

bool doc_template_registry::close_all_documents(bool ask)
{
    bool all = true;
    for (const auto &t : templates_) {
        for (document *d : t->documents()) {
            if (ask && !d->can_close_frame()) {
                all = false;
                continue;
            }
            close_document(d);
        }
    }
    return all;
}

size_t doc_template_registry::document_count() const
{
    size_t n = 0;
    for (const auto &t : templates_) n += t->documents_.size();
    return n;
}

void doc_template_registry::view_gone(document *doc)
{
    doc_template *tpl = doc->doc_template();
    if (tpl == nullptr) return;
    std::unique_ptr<document> owned;
    for (auto &p : tpl->documents_)
        if (p.get() == doc) owned = std::move(p);
    std::erase_if(tpl->documents_, [](const auto &p) { return !p; });
    // `owned` ends here: the document goes with its last view.
}

} // namespace vqxw
