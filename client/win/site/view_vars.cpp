/*
 * Shows live variable values in two views, one for a single variable and one for a whole site, and
 * registers the factories that build them. A factory makes the document and the view, puts the
 * view in a frame and then runs OnInitialUpdate, which needs that frame for the caption and
 * placement. Until then initialised_ is false and refreshes do nothing. Afterwards both views
 * route window messages through one shared helper, which calls back into their refresh and save
 * handlers. The single view reads its variable through the document's link under a lock, while the
 * site view leaves reading and locking to its grid.
 */
#include "site/view_vars.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QResizeEvent>
#include <QSlider>

#include "controls/child_frame.h"
#include "controls/format.h"
#include "controls/profile_view.h"
#include "controls/value_cell.h"
#include "logdata/logdata_host.h"
#include "site/site.h"
#include "site/site_documents.h"
#include "site/site_string_ids.h"
#include "site/var_link.h"
#include "site/vars_grid.h"
#include "ui/doc_template.h"
#include "ui/strings.h"
#include "ui_view_var.h"
#include "ui_view_vars.h"

namespace {

// The zoom slider's range and start, in per cent.
constexpr int kVarsZoomMin = 80;
constexpr int kVarsZoomMax = 250;
constexpr int kVarsZoomStart = 100;

// The frame a view sits in, once it is in one.
CChildFrame *vars_view_frame(QWidget *view)
{
    // The search starts at the parent and goes up through any widgets in between. It gives null
    // while the view has not been put in a frame.
    for (QWidget *w = view->parentWidget(); w != nullptr; w = w->parentWidget())
        if (auto *frame = qobject_cast<CChildFrame *>(w))
            return frame;
    return nullptr;
}

// The common end of both views' set-up: the frame restores itself when activated, fits the
// form, takes its saved placement and the caption.
void vars_view_place(QWidget *view, const QString &caption)
{
    view->setWindowTitle(caption);
    CChildFrame *frame = vars_view_frame(view);
    if (frame == nullptr)
        return;
    frame->SetRestoreOnActivate(true);
    frame->setWindowTitle(caption);
    frame->adjustSize();
    // The hook may be unset. It runs after adjustSize, so that a saved placement is not
    // overwritten by the fitted size.
    if (const auto &restore = LogDataPaneHost().restore_placement)
        restore(view);
}

// The document's site has its variables table now (a connected site fills it only once the
// server sent it): without one there is nothing to lock, and no box to show about it.
bool vars_view_has_table(CDocVar &doc)
{
    return doc.Site() != nullptr && doc.Site()->GetVariables() != nullptr;
}

// The messages both variable views answer alike: a data change refreshes the view, the
// view-state request records it. False: the message is not one of them.
template <class Update, class Save>
bool vars_view_message(unsigned msg, intptr_t lparam, Update update, Save save)
{
    // For the save request, lparam carries the address of the profile record to fill in, so it is
    // handed on. The data change needs nothing from it.
    switch (msg) {
    case vqxw::WM_DATA_CHANGED:
        update();
        return true;
    case vqxw::WM_SAVE_VIEW_STATE:
        save(lparam);
        return true;
    default:
        return false;
    }
}

} // namespace

// ---- CViewVar -------------------------------------------------------------------------------

CViewVar::CViewVar(CDocVar &document, QWidget *parent)
    : vqxw::window<QWidget>(parent), document_(document), form_(new Ui::CViewVar)
{
    form_->setupUi(this);
}

// Defined here because the header only declares Ui::CViewVar, and unique_ptr needs the complete
// type to delete the form.
CViewVar::~CViewVar()
{
    LogDataSetCurrentView(nullptr, this);
}

CStaticTextDisplay *CViewVar::NameCell() const { return form_->id1046; }
CStaticTextDisplay *CViewVar::ValueCell() const { return form_->id1049; }

void CViewVar::OnInitialUpdate()
{
    if (initialised_)
        return;
    // The alias or description wanted, the site's name first when several sites are known.
    std::string shown;
    // Without a site there is nothing to look the name up in, so the document's own variable name
    // goes into the title.
    if (document_.Site() != nullptr)
        GetVarDisplayName(document_.Site(), document_.VariableName().toUtf8().constData(), shown,
                          true, true);
    else
        shown = document_.VariableName().toStdString();
    const QString title = vqxw::format_string(vqxw::IDS_VIEW_VAR_TITLE, shown);
    document_.set_title(title);
    form_->id1046->SetTipText(vqxw::load_string(vqxw::IDS_VIEW_VAR_NAME_TIP));
    form_->id1049->SetTipText(vqxw::load_string(vqxw::IDS_VIEW_VAR_VALUE_TIP));
    vars_view_place(this, title);
    // Must be set before OnUpdate, which returns at once while it is false and would leave the
    // cells unfilled.
    initialised_ = true;
    OnUpdate();
    LogDataSetCurrentView(this);
}

// Starts from placeholders and replaces each one separately, so the name and the value can fail
// independently. Without a table or without the lock both placeholders are shown.
void CViewVar::OnUpdate()
{
    if (!initialised_)
        return;
    CVarLink &link = document_.Link();
    QString name = QStringLiteral("???");
    QString value = QStringLiteral(" ---");
    // The table check comes first, and && then skips LockVariables when there is no table. From
    // here to UnlockVariables the block must not return early, or the lock would stay held.
    if (vars_view_has_table(document_) && link.LockVariables()) {
        const std::string display = link.GetDisplayName(true);
        if (link.IsAvailable() && !display.empty())
            name = QStringLiteral(" ") + QString::fromStdString(display);
        char buffer[FORMAT_BUFFER_SIZE] = {};
        if (link.FormatValue(true, true, buffer))
            value = QString::fromUtf8(buffer);
        link.UnlockVariables();
    }
    form_->id1046->SetText(name);
    form_->id1049->SetText(value);
}

void CViewVar::OnSaveViewState(intptr_t record)
{
    auto *r = reinterpret_cast<CProfileView::ProfileWnd *>(record);
    if (r == nullptr)
        return;
    // Kind and keep are written before the early exit, so a record that cannot be named is still
    // left with keep 0. It becomes 1 once a name is stored, for example "Home/Temp" for variable
    // "Temp" of site "Home".
    r->kind = kProfileKind;
    r->keep = 0;
    CVarLink &link = document_.Link();
    if (!vars_view_has_table(document_) || !link.LockVariables())
        return;
    const std::string name = link.GetDisplayName(false);
    if (!name.empty() && document_.Site() != nullptr) {
        r->name = document_.Site()->GetName().toStdString() + "/" + name;
        r->keep = 1;
    }
    // Reached with or without a name, so a successful lock is released on both paths.
    link.UnlockVariables();
}

intptr_t CViewVar::on_message(unsigned msg, uintptr_t wparam, intptr_t lparam)
{
    if (vars_view_message(msg, lparam, [this] { OnUpdate(); }, [this](intptr_t record) { OnSaveViewState(record); }))
        return 0;
    return vqxw::window<QWidget>::on_message(msg, wparam, lparam);
}

// ---- CViewVars ------------------------------------------------------------------------------

CViewVars::CViewVars(CDocVars &document, QWidget *parent)
    : vqxw::window<QWidget>(parent), document_(document), form_(new Ui::CViewVars)
{
    form_->setupUi(this);
    // clicked is emitted for the user's clicks but not for setChecked, so code that ticks a box
    // must call the handler itself, as OnInitialUpdate and OnGroupDevices do.
    connect(form_->id3616, &QCheckBox::clicked, this, [this] { OnGroupDevices(); });
    connect(form_->id3617, &QCheckBox::clicked, this, [this] { OnGroupInputs(); });
    connect(form_->id3618, &QSlider::valueChanged, this, [this](int p) { OnSizeChanged(p); });
}

CViewVars::~CViewVars()
{
    kill_timer(kFilterTimer);
    LogDataSetCurrentView(nullptr, this);
}

void CViewVars::OnInitialUpdate()
{
    if (initialised_)
        return;
    {
        // Unlike clicked, valueChanged also fires for changes made in code, so it is blocked here.
        // The grid's zoom already starts at 1.0, which matches 100 per cent.
        const QSignalBlocker quiet(form_->id3618);
        form_->id3618->setRange(kVarsZoomMin, kVarsZoomMax);
        form_->id3618->setValue(kVarsZoomStart);
    }
    // The grid takes the place and size of the hidden static.
    QLabel *place = form_->id2685;
    place->hide();
    // The view is the grid's Qt parent and deletes it, so grid_ is a plain pointer. It is null
    // until this point, which is why the handlers test it.
    grid_ = new CGridVarsCtrl(this);
    grid_->setObjectName(QStringLiteral("id%1").arg(IDC_GRID));
    grid_->setGeometry(place->geometry());
    // The site is set before the grouping calls below, because each change of grouping makes the
    // grid read the site's variables at once.
    grid_->SetSite(document_.Site());
    grid_->setHeaderLabels({vqxw::load_string(vqxw::IDS_VIEW_VARS_COLUMN_NAME),
                            vqxw::load_string(vqxw::IDS_VIEW_VARS_COLUMN_VALUE),
                            vqxw::load_string(vqxw::IDS_VIEW_VARS_COLUMN_UNIT)});
    grid_->setColumnWidth(0, 240);
    grid_->setColumnWidth(1, 130);
    grid_->setColumnWidth(2, 70);
    grid_->show();
    form_->id3616->setChecked(true);
    form_->id3617->setChecked(true);
    OnGroupDevices();
    OnGroupInputs();
    grid_->UpdateValues();
    document_.set_title(document_.Rest());
    vars_view_place(this, document_.title());
    // Layout and OnUpdate both return early without this flag. A resize caused by fitting the
    // frame above was ignored for the same reason, so Layout is called explicitly.
    initialised_ = true;
    Layout();
    OnUpdate();
    set_timer(kFilterTimer, kFilterPeriodMs);
    LogDataSetCurrentView(this);
}

void CViewVars::OnUpdate()
{
    if (!initialised_ || grid_ == nullptr)
        return;
    grid_->UpdateValues();
}

void CViewVars::OnGroupDevices()
{
    const bool devices = form_->id3616->isChecked();
    // Grouping by inputs is offered only beneath devices. Unticking devices therefore clears the
    // inputs box too, and the handler is called by hand to pass that on to the grid before its
    // origin level goes off.
    if (!devices && form_->id3617->isChecked()) {
        form_->id3617->setChecked(false);
        OnGroupInputs();
    }
    form_->id3617->setEnabled(devices);
    if (grid_ != nullptr)
        grid_->SetGroupByOrigin(devices);
}

void CViewVars::OnGroupInputs()
{
    if (grid_ != nullptr)
        grid_->SetGroupByGroup(form_->id3617->isChecked());
}

void CViewVars::OnSizeChanged(int position)
{
    // The slider's range of 80 to 250 gives factors from 0.8 to 2.5, inside the limits that
    // SetZoom clamps to.
    const double factor = position / 100.0;
    if (factor == 0 || grid_ == nullptr)
        return;
    grid_->SetZoom(factor);
}

void CViewVars::on_timer(unsigned id)
{
    if (id != kFilterTimer || grid_ == nullptr)
        return;
    // The edit is polled, so typed text takes effect at the next tick, about a second later at
    // most. " temp " becomes "TEMP", and while that result stays the same the rows are not
    // rebuilt.
    const QString text = form_->id3615->text().toUpper().trimmed();
    if (text == filter_)
        return;
    filter_ = text;
    grid_->SetFilter(text);
}

void CViewVars::OnSaveViewState(intptr_t record)
{
    auto *r = reinterpret_cast<CProfileView::ProfileWnd *>(record);
    if (r == nullptr)
        return;
    r->kind = kProfileKind;
    const QString site = document_.Site() != nullptr ? document_.Site()->GetName() : QString();
    // Without a site the name begins with the slash. Unlike the single view, this one needs no
    // lock and marks each record it fills as kept.
    r->name = (site + QLatin1Char('/') + document_.title()).toStdString();
    r->keep = 1;
}

void CViewVars::Layout()
{
    if (!initialised_ || grid_ == nullptr)
        return;
    // The grid keeps its top edge, starts at the left edge and reaches the bottom.
    const QRect c = rect();
    // The top edge was inherited from the hidden label, so reading it back from the grid keeps the
    // space above free for the form's controls.
    const int top = grid_->geometry().top();
    // rect() starts at 0, so the term with c.left() is zero and the grid takes the full width. A
    // 600 by 400 view with top 90 gives 600 by 310, and a view 60 high gives height 0 instead of
    // -30.
    grid_->setGeometry(c.left(), top, std::max(0, c.width() - 3 * c.left()),
                       std::max(0, c.height() - top));
}

void CViewVars::resizeEvent(QResizeEvent *event)
{
    vqxw::window<QWidget>::resizeEvent(event);
    // Qt can send a resize before the grid exists. Layout's own check covers that case.
    Layout();
}

intptr_t CViewVars::on_message(unsigned msg, uintptr_t wparam, intptr_t lparam)
{
    if (vars_view_message(msg, lparam, [this] { OnUpdate(); }, [this](intptr_t record) { OnSaveViewState(record); }))
        return 0;
    return vqxw::window<QWidget>::on_message(msg, wparam, lparam);
}

// ---- templates ------------------------------------------------------------------------------

void SiteSetVarTemplates(vqxw::doc_template_registry &templates)
{
    if (vqxw::doc_template *tpl = templates.find_template(QLatin1String(CViewVar::kViewClass))) {
        tpl->make_document = [] { return std::make_unique<CDocVar>(); };
        tpl->make_view = [](vqxw::document &doc) -> QWidget * {
            // A document of another type yields null here, and no view is created for it.
            auto *var = dynamic_cast<CDocVar *>(&doc);
            return var != nullptr ? new CViewVar(*var) : nullptr;
        };
        tpl->make_frame = [](vqxw::document &, QWidget *view) -> QWidget * {
            QWidget *frame = LogDataChildFrame(view);
            // The first update waits for the frame, because vars_view_place finds it by walking up
            // the view's parents. If no frame was made, the view stays uninitialised.
            if (auto *v = qobject_cast<CViewVar *>(view); v != nullptr && frame != nullptr)
                v->OnInitialUpdate();
            return frame;
        };
    }
    if (vqxw::doc_template *tpl = templates.find_template(QLatin1String(CViewVars::kViewClass))) {
        tpl->make_document = [] { return std::make_unique<CDocVars>(); };
        tpl->make_view = [](vqxw::document &doc) -> QWidget * {
            auto *vars = dynamic_cast<CDocVars *>(&doc);
            return vars != nullptr ? new CViewVars(*vars) : nullptr;
        };
        tpl->make_frame = [](vqxw::document &, QWidget *view) -> QWidget * {
            QWidget *frame = LogDataChildFrame(view);
            // The same order holds here: the grid, its grouping and the filter timer are set up
            // once the view sits in its frame.
            if (auto *v = qobject_cast<CViewVars *>(view); v != nullptr && frame != nullptr)
                v->OnInitialUpdate();
            return frame;
        };
    }
}

#include "moc_view_vars.cpp"
