// Document templates: every window of the client is a view of a document opened through one
// of the registered templates, and found again by its document's pseudo-path ("%d:", "%d:%d",
// a site name and a slash ...).
//
// The registry owns the templates (registration order = the order in which refreshes visit
// documents) and the open documents of each (in opening order). A document owns nothing of
// its views: a view is a widget inside its frame; when the view is destroyed it leaves its
// document, and a document left without views is deleted.
//
// A template whose document, view or frame factory is not there yet (its window is not
// built yet) refuses to open with a clear error text and code.
#pragma once

#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QObject;
class QWidget;

namespace vqxw {

class doc_template;
class doc_template_registry;

// Codes of a failed open.
constexpr int DOC_OPEN_OK = 0;
constexpr int DOC_OPEN_NO_FACTORY = 1;    // the template has no document, view or frame yet
constexpr int DOC_OPEN_REFUSED = 2;       // the document refused the path
constexpr int DOC_OPEN_BAD_TEMPLATE = 3;  // not a template of this registry

class document {
public:
    document();
    virtual ~document();
    document(const document &) = delete;
    document &operator=(const document &) = delete;

    const QString &path_name() const { return path_; }
    void set_path_name(const QString &path) { path_ = path; }
    const QString &title() const { return title_; }
    void set_title(const QString &title) { title_ = title; }
    vqxw::doc_template *doc_template() const { return template_; }

    // The views in the order they were added (destroyed views are gone).
    std::vector<QWidget *> views() const;
    // The frame of a view (null when it has none or is gone).
    QWidget *frame_of(QWidget *view) const;
    void add_view(QWidget *view, QWidget *frame = nullptr);
    void remove_view(QWidget *view);

    // Prepares the document for `path`; false refuses the open.
    virtual bool on_open_document(const QString &path);
    // Asked before the document closes (unsaved changes); false keeps it open.
    virtual bool can_close_frame() { return true; }
    // Runs action when the document goes (its last view closed, or closed by the registry),
    // after the document's own class has ended: e.g. a temporary file it shows is removed.
    void on_closed(std::function<void()> action);

private:
    friend class doc_template_registry;
    QString path_;
    QString title_;
    vqxw::doc_template *template_ = nullptr;
    doc_template_registry *registry_ = nullptr;
    struct view_entry {
        QPointer<QWidget> view;
        QPointer<QWidget> frame;
    };
    std::vector<view_entry> views_;
    std::unique_ptr<QObject> guard_; // context of the views' connections
    std::vector<std::function<void()>> closed_;
};

class doc_template {
public:
    using make_document_fn = std::function<std::unique_ptr<document>()>;
    // Makes the view of a document (not yet in a frame).
    using make_view_fn = std::function<QWidget *(document &)>;
    // Puts the view into a new frame and shows it; returns the frame (null: failed).
    using make_frame_fn = std::function<QWidget *(document &, QWidget *view)>;

    unsigned resource_id = 0;
    QString document_class;
    QString view_class;
    QString document_string;
    make_document_fn make_document;
    make_view_fn make_view;
    make_frame_fn make_frame;

    // The open documents of this template in opening order.
    std::vector<document *> documents() const;

private:
    friend class doc_template_registry;
    std::vector<std::unique_ptr<document>> documents_;
};

class doc_template_registry {
public:
    doc_template_registry();
    ~doc_template_registry();
    doc_template_registry(const doc_template_registry &) = delete;
    doc_template_registry &operator=(const doc_template_registry &) = delete;

    // Adds a template at the end; the registry keeps it.
    doc_template *add(doc_template tpl);
    const std::vector<std::unique_ptr<doc_template>> &templates() const { return templates_; }
    // The first template with this view class, or null.
    doc_template *find_template(const QString &view_class) const;

    // Opens a new document of `tpl` at `path` with its view in a new frame. Null on failure,
    // with the code in *code and the error text (already logged) in *error.
    document *open_document(doc_template *tpl, const QString &path, int *code = nullptr,
                            QString *error = nullptr);
    // Adds another view of an open document in a frame of its own (as "new window").
    QWidget *add_view(document *doc, int *code = nullptr, QString *error = nullptr);

    // The open document with this pseudo-path (exact), over all templates in order; or null.
    document *find_document(const QString &path) const;
    // Same, within one template.
    document *find_document(const doc_template *tpl, const QString &path) const;

    // Visits every view of every document of every template: templates in registration
    // order, documents and views in their order.
    void for_each_view(const std::function<void(document &, QWidget *view)> &visit) const;
    void for_each_document(const std::function<void(document &)> &visit) const;

    // Closes a document: deletes its views (and their frames) and the document.
    void close_document(document *doc);
    // Closes every document; with `ask`, a document whose can_close_frame says no stays and
    // the answer is false.
    bool close_all_documents(bool ask);
    size_t document_count() const;

private:
    friend class document;
    void view_gone(document *doc);

    std::vector<std::unique_ptr<doc_template>> templates_;
    bool closing_ = false;
};

} // namespace vqxw
