// The system report window (view_system_report.h).
#include "sitedlg/view_system_report.h"

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QStyle>

#include <algorithm>
#include <string>

#include "controls/app_warning.h"
#include "controls/color_controls.h"
#include "controls/profile_view.h"
#include "controls/report_ctrl.h"
#include "sitedlg/sitedlg_string_ids.h"
#include "ui/doc_template.h"
#include "ui/draw_surface.h"
#include "ui/strings.h"
#include "ui_view_system_report.h"

namespace {

// Holds a callable rather than a pointer, so the helper is looked up anew on each call of
// SystemReportHelper.
std::function<CWarningHelper *()> g_sysrep_helper;

constexpr int sysrep_level_width = 30;
constexpr int sysrep_status_width = 100;
constexpr int sysrep_place_width = 100;
// What the title column gives up: the three fixed columns take 30 + 100 + 100 = 230, and 5 pixels
// stay spare. With a frame 560 wide and a scroll bar of 17, the title gets 560 - 17 - 235 = 308.
constexpr int sysrep_description_less = 235;
// The form's own width: a frame made smaller before the first layout still gets a title column
// of the form's width.
constexpr int sysrep_form_width = 560;

// The severity order of the summary: 3 above 2 above 4 above 1.
int sysrep_rank(int level)
{
    switch (level) {
    case APP_WARNING_ERROR: return 3;
    case APP_WARNING_WARNING: return 2;
    case APP_WARNING_NOTICE: return 1;
    default: return 0;
    }
}

// Rebuild indexes level_texts_ with level - 1, so CollectRows must drop whatever fails this test
// before a row is made.
bool sysrep_valid_level(int level) { return level >= APP_WARNING_FINE && level <= APP_WARNING_NOTICE; }

QString sysrep_one_line(QString text)
{
    // One space for each line feed, so "a\nb" becomes "a b"; a list row shows a single line.
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

// The list's pictures: a red disc with a cross (error), a yellow triangle (warning), a blue disc
// with an "i" (advice), a green disc with a tick (OK).
QImage sysrep_icon(int image)
{
    QImage picture(16, 16, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels; without the fill, the area around the shape would show
    // garbage.
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    switch (image) {
    case CViewSystemReport::IMAGE_ERROR:
        p.setPen(QPen(QColor(128, 0, 0), 1));
        p.setBrush(QColor(220, 0, 0));
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        p.setPen(QPen(Qt::white, 2));
        p.drawLine(QPointF(5, 5), QPointF(11, 11));
        p.drawLine(QPointF(11, 5), QPointF(5, 11));
        break;
    case CViewSystemReport::IMAGE_WARNING: {
        p.setPen(QPen(QColor(120, 90, 0), 1));
        p.setBrush(QColor(255, 200, 0));
        const QPointF corners[3] = {QPointF(8, 1.5), QPointF(15, 14.5), QPointF(1, 14.5)};
        p.drawPolygon(corners, 3);
        p.setPen(QPen(Qt::black, 2));
        p.drawLine(QPointF(8, 5.5), QPointF(8, 10));
        p.drawPoint(QPointF(8, 12.5));
        break;
    }
    case CViewSystemReport::IMAGE_ADVICE:
        p.setPen(QPen(QColor(0, 40, 120), 1));
        p.setBrush(QColor(40, 110, 230));
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        p.setPen(QPen(Qt::white, 2));
        p.drawPoint(QPointF(8, 4.5));
        p.drawLine(QPointF(8, 7), QPointF(8, 12));
        break;
    default:
        p.setPen(QPen(QColor(0, 90, 0), 1));
        p.setBrush(QColor(30, 170, 60));
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        p.setPen(QPen(Qt::white, 2));
        p.drawLine(QPointF(4.5, 8.5), QPointF(7, 11));
        p.drawLine(QPointF(7, 11), QPointF(11.5, 5));
        break;
    }
    return picture;
}

} // namespace

// Replaces the callable set before. An empty one is allowed and makes SystemReportHelper return
// null, which the window's methods test for.
void SystemReportSetHelper(std::function<CWarningHelper *()> helper) { g_sysrep_helper = std::move(helper); }

CWarningHelper *SystemReportHelper() { return g_sysrep_helper ? g_sysrep_helper() : nullptr; }

CViewSystemReport::CViewSystemReport(vqxw::document &doc, CWarningHelper *helper, QWidget *parent)
    : vqxw::window<QWidget>(parent), doc_(doc), helper_(helper), form_(new Ui::CViewSystemReport)
{
    form_->setupUi(this);
    setObjectName(QLatin1String(kViewClass));
    // This frame is never shown; OnInitialUpdate gives it the list's rectangle and takes the
    // column widths from it.
    form_->id2685->hide();
    for (QLabel *text : {form_->id2921, form_->id2922}) {
        text->setAutoFillBackground(true);
        text->setBackgroundRole(QPalette::Base);
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // Warning texts are shown as they stand; by default a QLabel would render text that looks
        // like HTML as rich text.
        text->setTextFormat(Qt::PlainText);
    }
    form_->id1876->setTextFormat(Qt::PlainText);
    // clicked, unlike toggled, is not emitted by setChecked, so the setChecked in SetErrorsOnly
    // does not call back into this handler.
    connect(form_->id3248, &QCheckBox::clicked, this, [this](bool on) { SetErrorsOnly(on); });
    connect(form_->id2784, &QPushButton::clicked, this, [this] { OnFix(); });
    connect(form_->id2789, &QPushButton::clicked, this, [this] { OnHelp(); });

    list_ = new CReportCtrl(this, RCS_SHOWSELALWAYS | RCS_TOOLTIPS);
    list_->setObjectName(QStringLiteral("id%1").arg(IDC_LIST));
    list_->SetFocusSelectionColors();
    form_->id2784->setEnabled(false);
    form_->id2789->setEnabled(false);
}

// Takes back the handler that captures this, so a notification sent during teardown cannot reach
// members already destroyed.
CViewSystemReport::~CViewSystemReport() { list_->SetParent({}); }

QLabel *CViewSystemReport::Summary() const { return form_->id1876; }
QLabel *CViewSystemReport::Description() const { return form_->id2921; }
QLabel *CViewSystemReport::Solution() const { return form_->id2922; }
QCheckBox *CViewSystemReport::ErrorsOnly() const { return form_->id3248; }

QPushButton *CViewSystemReport::Button(unsigned id) const
{
    // Relies on the "id" plus number naming of the form's widgets: 2784 looks for "id2784". Null
    // when there is no such child or it is not a push button.
    return findChild<QPushButton *>(QStringLiteral("id%1").arg(id));
}

// The result serves both as the index into images_ and as the sort key of the first column, so the
// order of the IMAGE_ values must stay both the order of adding and the order of severity.
int CViewSystemReport::LevelImage(int level)
{
    switch (level) {
    case APP_WARNING_WARNING: return IMAGE_WARNING;
    case APP_WARNING_ERROR: return IMAGE_ERROR;
    case APP_WARNING_NOTICE: return IMAGE_ADVICE;
    default: return IMAGE_OK;
    }
}

void CViewSystemReport::OnInitialUpdate()
{
    form_->id1876->SetBold(true);
    const QString title = vqxw::load_string(vqxw::IDS_SYSREP_TITLE);
    doc_.set_title(title);
    setWindowTitle(title);
    // Climbs to the nearest MDI subwindow or top-level window and stops there, so the title shows
    // on the frame around this view and windows further out keep theirs.
    for (QWidget *p = parentWidget(); p != nullptr; p = p->parentWidget()) {
        if (p->inherits("QMdiSubWindow") || p->isWindow()) {
            p->setWindowTitle(title);
            break;
        }
    }
    // The columns: the level's picture, status, place and title, the last one taking what the
    // list's frame leaves (the frame laid out as the list will be).
    initialised_ = true;
    // resizeEvent lays out only while initialised_ is set, hence the flag is raised before this
    // resize.
    if (width() < kMinWidth || height() < kMinHeight)
        resize(std::max(width(), kMinWidth), std::max(height(), kMinHeight));
    // Called directly because Qt holds back the resize event of a hidden widget, and the list's
    // geometry is needed just below.
    Layout();
    // Lowered again during the setup: list notifications are ignored and NeedsRefresh refuses, so
    // no row is built before the columns, pictures and level texts exist.
    initialised_ = false;
    form_->id2685->setGeometry(list_->geometry());
    const int scroll = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int widths[4] = {sysrep_level_width, sysrep_status_width, sysrep_place_width,
                           std::max(sysrep_form_width, form_->id2685->width()) - scroll - sysrep_description_less};
    const unsigned titles[4] = {0, vqxw::IDS_SYSREP_COLUMN_STATUS, vqxw::IDS_SYSREP_COLUMN_PLACE,
                                vqxw::IDS_SYSREP_COLUMN_DESCRIPTION};
    for (int c = 0; c < 4; ++c) {
        CReportModel::structSUBITEM def;
        def.title = titles[c] != 0 ? vqxw::load_string(titles[c]).toStdString() : std::string();
        def.width = widths[c];
        // DefineColumn returns the column's own index, which ActivateColumn then places at
        // position c.
        const int d = list_->DefineColumn(c, def);
        list_->ActivateColumn(d, c);
    }
    images_ = std::make_unique<vqxw::image_list>(16, 16, "system-report");
    for (int i = IMAGE_ERROR; i <= IMAGE_OK; ++i) images_->add(sysrep_icon(i));
    list_->SetImageList(images_.get(), nullptr, nullptr);
    // A change of selection refreshes the texts and buttons; a double click does the same as the
    // fix button.
    list_->SetParent([this](CReportModel::notification &n) -> intptr_t {
        if (!initialised_) return 0;
        if (n.code == RCN_ITEMCHANGED) UpdateTexts();
        else if (n.code == RCN_DBLCLICK) OnFix();
        return 0;
    });
    for (int level = APP_WARNING_FINE; level <= APP_WARNING_NOTICE; ++level)
        level_texts_[level - 1] = vqxw::load_string(WarningLevelTextId(level));
    initialised_ = true;
    // OnUpdate fills the list if NeedsRefresh agrees. UpdateTexts follows on its own so that the
    // texts and buttons are set even when no rebuild took place.
    OnUpdate();
    UpdateTexts();
}

// Not a plain query: a true answer records the revision and filter as applied, so the caller must
// rebuild. If revision 7 was applied, another change message at 7 is ignored, while 8, a changed
// filter or force_ brings a rebuild. Without a helper the revision counts as 0.
bool CViewSystemReport::NeedsRefresh()
{
    if (!initialised_) return false;
    const int revision = helper_ != nullptr ? helper_->GetRevision() : 0;
    if (revision == revision_ && !force_ && show_all_ == applied_show_all_) return false;
    revision_ = revision;
    applied_show_all_ = show_all_;
    return true;
}

void CViewSystemReport::OnUpdate()
{
    if (NeedsRefresh()) Rebuild();
}

// Gathers the application's warnings first, then those of each site. It must run before the list
// and refs_ are cleared, because it finds the selected warning through both.
std::vector<CViewSystemReport::row_t> CViewSystemReport::CollectRows()
{
    std::vector<row_t> rows;
    if (helper_ == nullptr) return rows;
    // The selected warning by what it is.
    const int selected_item = SelectedItem();
    const row_ref_t *selected = nullptr;
    // RefOf has checked the item and its data against the bounds, so the same index can be used
    // here directly to reach the whole key.
    if (RefOf(selected_item) != nullptr)
        selected = &refs_[static_cast<size_t>(list_->GetItemData(selected_item))];
    // Compares what a warning is about and leaves out ref's own number (e.id or w.sequence), so a
    // warning raised again under a new number stays selected. Application warnings carry 0 for id
    // and sub_id, so those are compared for site warnings only.
    auto same = [selected](const row_ref_t &key) {
        if (selected == nullptr || selected->ref.source != key.ref.source) return false;
        if (key.ref.source == WARNING_REF_APP)
            return selected->category == key.category && selected->kind == key.kind &&
                   selected->ref.site == key.ref.site;
        return selected->ref.site == key.ref.site && selected->category == key.category &&
               selected->kind == key.kind && selected->id == key.id && selected->sub_id == key.sub_id;
    };
    const QString client = vqxw::load_string(vqxw::IDS_SYSREP_CLIENT);
    if (CAppWarning *app = helper_->AppWarnings()) {
        for (const CAppWarning::Entry &e : app->Snapshot()) {
            if (!sysrep_valid_level(e.level) || (!show_all_ && e.level == APP_WARNING_FINE)) continue;
            row_t row;
            row.key = {{WARNING_REF_APP, e.id, e.site}, e.category, e.subType, 0, 0};
            row.level = e.level;
            row.place = e.site != nullptr ? helper_->SiteName(e.site) : client;
            std::string text;
            CAppWarning::GetText(e, &text, true, false);
            row.text = sysrep_one_line(QString::fromStdString(text));
            row.select = same(row.key);
            rows.push_back(std::move(row));
        }
    }
    for (CSite *site : helper_->Sites()) {
        vqxc_warnings_t *table = helper_->Table(site);
        // A table that cannot be locked is passed over; its site has no rows in this pass.
        if (table == nullptr || vqxc_warnings_lock(table) != 0) continue;
        // Works on a copy so that the lock is released before the helper is asked for names and
        // texts.
        const std::vector<vqxc::warning_entry> entries = table->entries;
        vqxc_warnings_unlock(table);
        const QString place = helper_->SiteName(site);
        for (const vqxc::warning_entry &w : entries) {
            if (!sysrep_valid_level(w.state) || (!show_all_ && w.state == APP_WARNING_FINE)) continue;
            row_t row;
            row.key = {{WARNING_REF_SITE, w.sequence, site}, w.category, w.kind, w.id, w.sub_id};
            row.level = w.state;
            row.place = place;
            QString text;
            helper_->GetWarningText(site, w, true, false, &text);
            row.text = sysrep_one_line(text);
            row.select = same(row.key);
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

void CViewSystemReport::Rebuild()
{
    ++rebuilds_;
    // Collected before anything is deleted, since the old selection is read from the list and
    // refs_.
    std::vector<row_t> rows = CollectRows();
    list_->DeleteAllItems();
    refs_.clear();
    int worst = APP_WARNING_FINE;
    int select = -1;
    for (row_t &row : rows) {
        const int item = list_->InsertItem(list_->GetItemCount(), "");
        refs_.resize(static_cast<size_t>(item) + 1);
        refs_[static_cast<size_t>(item)] = row.key;
        // The item data is the index into refs_; RefOf goes from a list item to its warning
        // through it.
        list_->SetItemData(item, item);
        // The picture's column sorts by severity, errors first.
        const int image = LevelImage(row.level);
        list_->SetItemTextEx(item, 0, std::string(), image, true);
        list_->SetItemImage(item, 0, image);
        list_->SetItemText(item, 1, level_texts_[row.level - 1].toStdString());
        list_->SetItemText(item, 2, row.place.toStdString());
        list_->SetItemText(item, 3, row.text.toStdString());
        // Several warnings can match the old selection; the first one collected wins.
        if (row.select && select < 0) select = item;
        // Levels 4, 2, 4 rank 1, 2, 1, so worst ends as 2. With no rows it stays APP_WARNING_FINE
        // and the summary reports no problems.
        if (sysrep_rank(row.level) > sysrep_rank(worst)) worst = row.level;
    }
    int column = 0;
    bool ascending = true;
    // A result of 0 is taken as no sorting chosen: the picture column, ascending, then puts errors
    // first. Otherwise the user's column and direction survive the rebuild.
    if (list_->GetSortSettings(&column, &ascending) == 0) {
        column = 0;
        ascending = true;
    }
    list_->SortItems(column, ascending);
    if (select >= 0) {
        list_->SelectItem(select, false);
        list_->EnsureVisible(select, false);
    }
    SetSummary(worst);
    // The selected warning may be gone or its text changed, so the lower panes are read afresh.
    UpdateTexts();
    force_ = false;
}

// Warnings and errors share one red text, and advice keeps the plain colour. The errors-only
// filter does not alter the result, as it hides just the lowest-ranked level.
void CViewSystemReport::SetSummary(int level)
{
    summary_level_ = level;
    unsigned text = vqxw::IDS_SYSREP_NO_PROBLEMS;
    int64_t colour = kSummaryPlain;
    if (level == APP_WARNING_NOTICE) {
        text = vqxw::IDS_SYSREP_ADVICE;
    } else if (level == APP_WARNING_WARNING || level == APP_WARNING_ERROR) {
        text = vqxw::IDS_SYSREP_PROBLEMS;
        colour = kSummaryRed;
    }
    form_->id1876->SetTextColor(colour);
    form_->id1876->setText(vqxw::load_string(text));
}

// The pointer leads into refs_ and is valid until the next Rebuild. Null for item -1, so the
// result of SelectedItem can be passed unchecked.
const WarningRef *CViewSystemReport::RefOf(int item) const
{
    if (item < 0 || item >= list_->GetItemCount()) return nullptr;
    const intptr_t data = list_->GetItemData(item);
    if (data < 0 || static_cast<size_t>(data) >= refs_.size()) return nullptr;
    return &refs_[static_cast<size_t>(data)].ref;
}

int CViewSystemReport::SelectedItem() const
{
    const int item = list_->GetFirstSelectedItem();
    return item >= 0 ? item : -1;
}

void CViewSystemReport::UpdateTexts()
{
    const WarningRef *ref = RefOf(SelectedItem());
    QString description, solution;
    if (ref != nullptr && helper_ != nullptr) {
        description = helper_->GetText(*ref, false);
        // The flag picks the solution instead of the description; a warning at the OK level has
        // nothing to solve and leaves that pane blank.
        if (helper_->GetLevel(*ref) != APP_WARNING_FINE) solution = helper_->GetText(*ref, true);
    }
    form_->id2921->setText(description);
    form_->id2922->setText(solution);
    UpdateButtons();
}

void CViewSystemReport::UpdateButtons()
{
    const WarningRef *ref = RefOf(SelectedItem());
    // A warning that went meanwhile has neither help nor fix.
    bool present = ref != nullptr && helper_ != nullptr;
    if (present && ref->source == WARNING_REF_SITE) {
        vqxc::warning_entry w;
        present = helper_->FindSiteWarning(*ref, &w);
    } else if (present && ref->source == WARNING_REF_APP) {
        CAppWarning *app = helper_->AppWarnings();
        present = app != nullptr;
        if (present) {
            // The lock covers the lookup, and the entry's pointer is compared with null only,
            // never kept past Unlock.
            app->Lock();
            present = app->FindById(ref->id) != nullptr;
            app->Unlock();
        }
    }
    form_->id2789->setEnabled(present);
    // With true, Fix serves as a question whose answer enables the button; OnFixMessage passes
    // false to carry the fix out. The present test comes first because it guarantees that ref and
    // helper_ are not null.
    form_->id2784->setEnabled(present && helper_->GetLevel(*ref) != APP_WARNING_FINE &&
                              helper_->Fix(*ref, true));
}

void CViewSystemReport::OnFix()
{
    const int item = SelectedItem();
    if (item < 0) {
        UpdateButtons();
        return;
    }
    // Posted, so the fix starts after the click or list notification has returned and not from
    // inside the list's own handler.
    vqxw::post_message(this, WM_FIX_WARNING, static_cast<uintptr_t>(item));
}

void CViewSystemReport::OnFixMessage(int item)
{
    const WarningRef *ref = RefOf(item);
    if (ref == nullptr || helper_ == nullptr) return;
    // A copy, because a fix may lead to a Rebuild, which clears refs_ and would leave ref
    // dangling.
    const WarningRef copy = *ref;
    helper_->Fix(copy, false);
}

void CViewSystemReport::OnHelp()
{
    const WarningRef *ref = RefOf(SelectedItem());
    if (ref == nullptr || helper_ == nullptr) {
        UpdateButtons();
        return;
    }
    // Copied for the same reason as in OnFixMessage: refs_ may be rebuilt while the help is being
    // shown.
    const WarningRef copy = *ref;
    helper_->ShowHelp(copy);
}

void CViewSystemReport::SetErrorsOnly(bool checked)
{
    // Brings the box into line when the call comes from code; after a click it already agrees.
    if (form_->id3248->isChecked() != checked) form_->id3248->setChecked(checked);
    show_all_ = !checked;
    OnUpdate();
}

intptr_t CViewSystemReport::on_message(unsigned msg, uintptr_t wparam, intptr_t lparam)
{
    switch (msg) {
    case vqxw::WM_DATA_CHANGED:
        OnUpdate();
        return 0;
    case vqxw::WM_SAVE_VIEW_STATE:
        // lparam carries the address of the caller's record, which is filled in place; with 0
        // there is nothing to fill.
        if (lparam != 0) {
            auto &record = *reinterpret_cast<CProfileView::ProfileWnd *>(lparam);
            record.kind = CProfileView::kSystemReport;
            record.keep = 1;
        }
        return 0;
    case WM_FIX_WARNING:
        OnFixMessage(static_cast<int>(wparam));
        return 0;
    default:
        return vqxw::window<QWidget>::on_message(msg, wparam, lparam);
    }
}

void CViewSystemReport::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Before OnInitialUpdate has raised the flag, resize events leave the children where they are.
    if (initialised_) Layout();
}

void CViewSystemReport::Layout()
{
    // C, widened to the least size; the buttons keep the size of "Napraw".
    const QRect c(0, 0, std::max(width(), kMinWidth), std::max(height(), kMinHeight));
    const int wn = form_->id2784->width();
    const int hn = form_->id2784->height();
    const int hs = std::max(form_->id1876->sizeHint().height(), form_->id3248->sizeHint().height());
    // Height of each text pane, cut to whole pixels: a button 25 high gives 62 + 10 = 72.
    const int a = static_cast<int>(hn * 2.5) + 10;
    // QRect::right() is left + width - 1, so 1 is added to get the true edge; the same goes for
    // bottom.
    const int right = c.right() + 1;
    const int bottom = c.bottom() + 1;
    form_->id2784->move(right - wn - 10, bottom - hn - 10);
    form_->id2789->setGeometry(right - wn - 10, bottom - 2 * hn - 20, wn, hn);
    form_->id3250->setGeometry(c.left() + 10, bottom - a - 10, 80, hs);
    // Ends 10 pixels short of the button column, while the description pane above runs on to 10
    // pixels from the right edge.
    form_->id2922->setGeometry(c.left() + 100, bottom - a - 10, right - 2 * c.left() - wn - 120, a);
    form_->id3249->setGeometry(c.left() + 10, bottom - 2 * a - 20, 80, hs);
    form_->id2921->setGeometry(c.left() + 100, bottom - 2 * a - 20, right - 2 * c.left() - 110, a);
    form_->id3248->setGeometry(c.left() + 10, bottom - hs - 2 * a - 30, right - c.left() - 11, hs);
    form_->id1876->setGeometry(c.left() + 10, c.top() + 10, right - c.left() - 20, hs);
    // The list takes the height left over. With bottom 400, hs 20 and a 70 it starts at 40 and is
    // 400 - 40 - 140 - 60 = 160 high, ending at 200, 10 above the check box at 210. A change to
    // any gap above must be matched in the 60.
    list_->setGeometry(c.left(), c.top() + hs + 20, right - 3 * c.left(),
                       bottom - c.top() - 2 * hs - 2 * a - 60);
}

#include "moc_view_system_report.cpp"
