// The active alarms window (view_active_alarms.h).
#include "alarmcond/view_active_alarms.h"

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPainter>
#include <QPushButton>
#include <QStyle>

#include <algorithm>
#include <string>

#include "alarmcond/alarm_config_texts.h"
#include "alarmcond/alarm_event.h"
#include "alarmcond/alarmcond_string_ids.h"
#include "controls/child_frame.h"
#include "controls/controls_string_ids.h"
#include "controls/profile_view.h"
#include "controls/report_ctrl.h"
#include "device/device_factory.h"
#include "device/device_host.h"
#include "device/view_helpers.h"
#include "logdata/logdata_host.h"
#include "logdata/logdata_string_ids.h"
#include "site/site.h"
#include "site/site_alarm_actions.h"
#include "site/site_config.h"
#include "site/site_documents.h"
#include "site/site_host.h"
#include "site/site_list.h"
#include "site/var_link.h"
#include "srvcfg/site_config_tree.h"
#include "ui/doc_template.h"
#include "ui/draw_surface.h"
#include "ui/strings.h"
#include "ui_view_active_alarms.h"

namespace {

// The filter boxes in filter order (active_alarm_filter_e).
constexpr unsigned aaview_filter_ids[AAF_COUNT] = {
    CViewActiveAlarms::IDC_NAME, CViewActiveAlarms::IDC_ORIGIN, CViewActiveAlarms::IDC_GROUP,
    CViewActiveAlarms::IDC_ID, CViewActiveAlarms::IDC_EVENT};

// One header column of the list. The table below is indexed by the AA_COL_ constants, and the same
// index is used for the cells and colours of a line, so its order must follow them.
struct aaview_column_t {
    unsigned title;
    int width; // -1: the frame's width less the scroll bar and 655
};
constexpr aaview_column_t aaview_columns[AA_COLUMNS] = {
    {vqxw::IDS_AALIST_COL_NAME, 150}, {vqxw::IDS_AALIST_COL_ORIGIN, 100}, {vqxw::IDS_AALIST_COL_EVENT, 110},
    {vqxw::IDS_AALIST_COL_START, 120}, {vqxw::IDS_AALIST_COL_END, 120}, {vqxw::IDS_AALIST_COL_ID, 50},
    {vqxw::IDS_AALIST_COL_INFO, -1}};
// The six fixed widths above add up to 650, so the info column leaves 5 pixels spare beside the
// scroll bar.
constexpr int aaview_fixed_width = 655;
// Two pairs of label and value side by side: columns 0 and 2 hold labels, 1 and 3 their values.
constexpr int aaview_panel_widths[CAlarmConfigPanel::kColumns] = {150, 300, 150, 300};

// The item data of a row: its entry's id and whether it is an active-alarm entry.
intptr_t aaview_item_data(uint32_t id, bool active)
{
    // The low bit keeps an active entry and a configured alarm with the same id apart: id 5 gives
    // 11 when active and 10 when configured. Widening to 64 bits before the shift keeps the top
    // bit of the id.
    return static_cast<intptr_t>((static_cast<uint64_t>(id) << 1) | (active ? 1u : 0u));
}
// Goes through the unsigned type so that the shift brings in zeros instead of copies of a sign
// bit.
uint32_t aaview_item_id(intptr_t data) { return static_cast<uint32_t>(static_cast<uint64_t>(data) >> 1); }
bool aaview_item_active(intptr_t data) { return (static_cast<uint64_t>(data) & 1u) != 0; }

// The three pictures of the list: a device (also a global alarm), a variable, a database (also
// a logger's memory), drawn small.
QImage aaview_icon(int kind)
{
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so the background has to be cleared before drawing.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 60), 1));
    switch (kind) {
    case AA_IMAGE_DEVICE:
        p.setBrush(QColor(200, 200, 210));
        p.drawRect(2, 3, 12, 10);
        p.setBrush(QColor(40, 160, 60));
        p.drawRect(4, 5, 8, 4);
        break;
    case AA_IMAGE_VARIABLE:
        p.setBrush(QColor(255, 220, 120));
        p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
        p.drawLine(8, 8, 11, 5);
        break;
    default:
        p.setBrush(QColor(150, 190, 240));
        p.drawEllipse(QRectF(3, 2, 10, 4));
        p.drawRect(QRectF(3, 4, 10, 9));
        p.drawEllipse(QRectF(3, 11, 10, 4));
        break;
    }
    return image;
}

// Fills a filter box with its entries and shows its filter: the entry of the chosen text
// selected, else the typed text (caret at its end) or the chosen text in the edit.
void aaview_fill_box(QComboBox *box, QStringList entries, const active_alarm_filter_t &filter, bool sort)
{
    // The first entry stays on top and the sort starts behind it. The list must therefore hold at
    // least one entry when sort is set, as begin() + 1 is not valid on an empty one.
    if (sort) {
        std::stable_sort(entries.begin() + 1, entries.end(), [](const QString &a, const QString &b) {
            // Texts that differ only in case fall back to the exact comparison, which gives them a
            // fixed order: "Pump" comes before "pump" on each refill.
            const int c = QString::compare(a, b, Qt::CaseInsensitive);
            return c != 0 ? c < 0 : a < b;
        });
    }
    // Read before clear(), which also empties the edit. A refill can come from changed alarm data
    // while the user is typing, and the caret should then not move.
    const QString edit = box->lineEdit() != nullptr ? box->lineEdit()->text() : QString();
    const int cursor = box->lineEdit() != nullptr ? box->lineEdit()->cursorPosition() : 0;
    // The earlier blocking state is kept and put back at the end, so a caller that had already
    // blocked the box finds it still blocked.
    const bool block = box->blockSignals(true);
    box->clear();
    box->addItems(entries);
    int selected = -1;
    // A chosen text that is no longer among the entries leaves selected at -1. It is then shown as
    // plain text in the edit, so the filter in force stays visible.
    if (!filter.chosen.isEmpty())
        selected = static_cast<int>(entries.indexOf(filter.chosen));
    if (selected >= 0) {
        box->setCurrentIndex(selected);
    } else {
        box->setCurrentIndex(-1);
        // With "pump" typed and the caret at 2, a refill leaves the caret at 2. If the edit held
        // some other text, the caret goes to the end, position 4.
        if (filter.chosen.isEmpty() && !filter.typed.isEmpty()) {
            box->setEditText(filter.typed);
            if (box->lineEdit() != nullptr)
                box->lineEdit()->setCursorPosition(edit == filter.typed ? cursor : static_cast<int>(filter.typed.size()));
        } else {
            box->setEditText(filter.chosen);
        }
    }
    box->blockSignals(block);
}

// Called when a frame is made and not when the template is set up, so the area need not exist at
// registration.
QMdiArea *(*g_aaview_area)() = DeviceMdiArea;

} // namespace

// Builds the controls and connects them, but leaves columns, groups and rows to OnInitialUpdate.
// Until that has set initialised_, OnUpdate and resizeEvent do no work on the lists.
CViewActiveAlarms::CViewActiveAlarms(CDocActiveAlarms &doc, QWidget *parent)
    : vqxw::window<QWidget>(parent), doc_(doc), form_(new Ui::CViewActiveAlarms)
{
    form_->setupUi(this);
    setObjectName(QLatin1String(kViewClass));
    for (int f = 0; f < AAF_COUNT; ++f) {
        QComboBox *box = FilterBox(f);
        // Without this, pressing Enter in the edit would add the typed filter text to the entries.
        box->setInsertPolicy(QComboBox::NoInsert);
        // Both signals come from user input alone, so refilling a box or setting its text from
        // code does not start another filter change. The edit is used without a null check: the
        // form has to make these boxes editable.
        connect(box, &QComboBox::activated, this, [this, f](int index) { ChooseFilter(f, index); });
        connect(box->lineEdit(), &QLineEdit::textEdited, this, [this, f](const QString &text) { TypeFilter(f, text); });
    }
    // clicked, unlike toggled, is not sent by setChecked, so the setters can correct the box
    // without calling themselves again.
    connect(form_->id2777, &QCheckBox::clicked, this, [this](bool on) { SetOnlyActive(on); });
    connect(form_->id2778, &QCheckBox::clicked, this, [this](bool on) { SetShowConfigured(on); });
    connect(form_->id2694, &QPushButton::clicked, this, [this] { OnRemove(); });
    connect(form_->id2697, &QPushButton::clicked, this, [this] { OnRemoveFinished(); });
    connect(form_->id2695, &QPushButton::clicked, this, [this] { OnDefer(); });
    connect(form_->id2696, &QPushButton::clicked, this, [this] { OnSwitchOff(); });
    // The window's help topic through its site.
    connect(form_->id2789, &QPushButton::clicked, this, [this] {
        if (CSite *site = Site()) site->ShowHelp(kSiteHelpBase + IDD);
    });
    form_->id2789->setEnabled(doc_.Site() != nullptr);

    list_ = new CReportCtrl(this, RCS_TOOLTIPS | RCS_SHOWSELALWAYS);
    list_->setObjectName(QStringLiteral("id%1").arg(IDC_LIST));
    list_->SetFocusSelectionColors();
    // No header and no sorting: the panel's rows must stay in the order in which they were filled.
    panel_ = new CReportCtrl(this, RCS_TOOLTIPS | RCS_NOSORT | RCS_NOHEADER | RCS_VGRID | RCS_HGRID);
    panel_->setObjectName(QStringLiteral("panel%1").arg(IDC_LIST));
    SetTexts();
}

// The list is a child widget and is deleted by the QWidget base, after this class's own members
// are gone. Its callback holds this view, so it is taken out first, or a late notification would
// reach destroyed members. The current view is cleared only if it is this one, since another
// window may have taken its place.
CViewActiveAlarms::~CViewActiveAlarms()
{
    kill_timer(kFilterTimer);
    list_->SetParent({});
    if (DeviceCurrentView() == this)
        DeviceSetCurrentView(nullptr);
}

CSite *CViewActiveAlarms::Site() const { return doc_.Site(); }

// Finds the control by its object name, "id" followed by the number, which the form must keep. The
// result is null if no child has that name and type.
QComboBox *CViewActiveAlarms::FilterBox(int filter) const
{
    return findChild<QComboBox *>(QStringLiteral("id%1").arg(aaview_filter_ids[filter]));
}

QCheckBox *CViewActiveAlarms::CheckBox(unsigned id) const
{
    return findChild<QCheckBox *>(QStringLiteral("id%1").arg(id));
}

QPushButton *CViewActiveAlarms::Button(unsigned id) const
{
    return findChild<QPushButton *>(QStringLiteral("id%1").arg(id));
}

QLabel *CViewActiveAlarms::ConfigLabel() const { return form_->id2467; }

// Hands rows_ the callbacks with which it turns records into texts and checks rights. They capture
// the plain site pointer, so the site has to outlive their use. Without a site just general_event
// is set, and it is then called with a null site.
void CViewActiveAlarms::SetTexts()
{
    active_alarms_texts_t texts;
    CSite *site = Site();
    if (site != nullptr) {
        texts.active_visible = [site](const vqx_alarm_active_rec_t &e) { return site->CheckActiveAlarmRights(e); };
        texts.action_visible = [site](const vqx_alarm_action_rec_t &a) { return site->CheckEventRights(&a); };
        texts.var_name = [site](const char *name) {
            // A std::string must not be built from a null pointer, so a missing name becomes an
            // empty one.
            std::string out = name != nullptr ? name : "";
            GetVarDisplayName(site, name, out, true, false);
            return QString::fromStdString(out);
        };
        texts.device_name = [site](uint16_t device) -> std::optional<QString> {
            CDeviceGeneric *d = FindDevice(*site, device, false);
            // An unknown device gives nullopt, which rows_ can tell apart from a device whose name
            // is empty.
            if (d == nullptr) return std::nullopt;
            return d->GetName();
        };
        texts.device_alarm = [site](uint16_t device, int16_t alarm, uint32_t parameter) {
            // A temporary event carrying just these three values is enough to reuse the text code
            // of the device event.
            CAlarmEventDevice e;
            e.dev_id = device;
            e.dev_alarm_id = alarm;
            e.dev_alarm_id_param = parameter;
            return e.GetAlarmText(*site);
        };
    }
    texts.general_event = [site](const vqx_alarm_active_rec_t &entry) { return ActiveAlarmGeneralEventText(entry, site); };
    rows_.SetTexts(std::move(texts));
}

// Second stage of the set-up, run once the view sits in its frame because it searches the parents
// for it. The columns must exist before rows are put in, and the groups must be loaded before the
// group box is filled from them.
void CViewActiveAlarms::OnInitialUpdate()
{
    auto *frame = dynamic_cast<CChildFrame *>(parentWidget());
    // The frame need not be the direct parent, so the search goes up until it finds one or runs
    // out of parents.
    for (QWidget *p = parentWidget(); frame == nullptr && p != nullptr; p = p->parentWidget())
        frame = dynamic_cast<CChildFrame *>(p);
    if (frame != nullptr) {
        frame->SetMinTrackSize(kMinWidth, kMinHeight);
        frame->SetRestoreOnActivate(true);
        // The main frame's saved placement of the window (the application's, through the
        // panes' host it gives the logged-data folder).
        if (const auto restore = LogDataPaneHost().restore_placement) restore(this);
    }
    // The title.
    CSite *site = Site();
    CSiteList *sites = SiteListApp();
    const QString base = vqxw::load_string(vqxw::IDS_AALIST_TITLE);
    // The site's name is put in front only when there are at least two sites to tell apart.
    const QString title = site != nullptr && sites != nullptr && sites->Sites().size() >= 2
                              ? QStringLiteral("%1 - %2").arg(site->GetDisplayName(), base)
                              : base;
    doc_.set_title(title);
    setWindowTitle(title);
    if (frame != nullptr) frame->setWindowTitle(title);
    form_->id2778->setChecked(rows_.show_configured);
    InitColumns();
    InitConfigPanel();
    LoadGroups();
    // The group box is filled here and not in FillCombos, because its entries come from the groups
    // loaded once above and not from the alarm tables. It is left unsorted, in the order rows_
    // gives.
    aaview_fill_box(FilterBox(AAF_GROUP), rows_.FilterEntries(AAF_GROUP, {}, {}), rows_.Filter(AAF_GROUP), false);
    // Must come before the resize and OnUpdate below: resizeEvent skips the layout and OnUpdate
    // returns at once while this is false.
    initialised_ = true;
    if (width() < kMinWidth || height() < kMinHeight)
        resize(std::max(width(), kMinWidth), std::max(height(), kMinHeight));
    Layout();
    OnUpdate();
    UpdateSelection();
    DeviceSetCurrentView(this);
}

void CViewActiveAlarms::InitColumns()
{
    for (int c = 0; c < AA_COLUMNS; ++c) {
        CReportModel::structSUBITEM def;
        def.title = vqxw::load_string(aaview_columns[c].title).toStdString();
        def.width = aaview_columns[c].width;
        if (def.width < 0) {
            const int scroll = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
            // With a view 900 wide and a scroll bar of 17, the info column gets 900 - 17 - 655 =
            // 228. At 700 the result would be 28, so the minimum of 50 applies.
            def.width = std::max(50, width() - scroll - aaview_fixed_width);
        }
        // DefineColumn returns the number of the definition, and ActivateColumn shows it at
        // position c.
        const int d = list_->DefineColumn(c, def);
        list_->ActivateColumn(d, c);
    }
    images_ = std::make_unique<vqxw::image_list>(16, 16, "active-alarms");
    // The position in the image list is the picture's kind, which ShowRows passes as l.image, so
    // the AA_IMAGE_ values have to stay within 0 to 2.
    for (int i = 0; i < 3; ++i) images_->add(aaview_icon(i));
    list_->SetImageList(images_.get(), nullptr, nullptr);
    // Registers the colours under the AA_COLOR_ numbers that the lines carry in their colors
    // array.
    list_->InsertColor(AA_COLOR_GREY, kGrey);
    list_->InsertColor(AA_COLOR_RED, kRed);
    list_->InsertColor(AA_COLOR_BLUE, kBlue);
    // The selection changes the panel and the buttons.
    list_->SetParent([this](CReportModel::notification &n) -> intptr_t {
        if (n.code == RCN_ITEMCHANGED && initialised_) UpdateSelection();
        return 0;
    });
}

// Sets widths but no titles, as the panel has no header.
void CViewActiveAlarms::InitConfigPanel()
{
    for (int c = 0; c < CAlarmConfigPanel::kColumns; ++c) {
        CReportModel::structSUBITEM def;
        def.width = aaview_panel_widths[c];
        const int d = panel_->DefineColumn(c, def);
        panel_->ActivateColumn(d, c);
    }
}

// Reads the groups inside the configuration callback and hands them to rows_ afterwards. Without a
// site rows_ gets an empty list. This runs once, from OnInitialUpdate.
void CViewActiveAlarms::LoadGroups()
{
    CSite *site = Site();
    std::vector<active_alarm_group_t> groups;
    if (site != nullptr)
        site->Config().WithServerConfig([&groups](const cfg_node_t *config) { groups = LoadActiveAlarmGroups(config); });
    rows_.SetGroups(std::move(groups));
}

// Makes the next OnUpdate rebuild even when no table has changed. Zeroing the revisions would not
// be enough, since the site's own revision may be 0 too; forced_ settles that case.
void CViewActiveAlarms::ResetRevisions()
{
    active_revision_ = 0;
    configured_revision_ = 0;
    forced_ = true;
}

// Brings the list up to date with the site, and returns early if neither table's revision nor a
// display option has changed since the last rebuild. It can therefore be called on each data
// notification at little cost. Filter changes show in none of these values, so their callers use
// ResetRevisions first.
void CViewActiveAlarms::OnUpdate()
{
    CSite *site = Site();
    if (!initialised_ || site == nullptr) return;
    CSiteAlarms &alarms = site->Alarms();
    const uint32_t active_revision = alarms.GetActiveAlarmsRevision();
    const uint32_t configured_revision = alarms.GetAlarmActionsRevision();
    if (!forced_ && active_revision == active_revision_ && configured_revision == configured_revision_ &&
        rows_.show_all == applied_show_all_ && rows_.show_configured == applied_show_configured_)
        return;
    forced_ = false;
    applied_show_all_ = rows_.show_all;
    applied_show_configured_ = rows_.show_configured;
    ++rebuilds_;
    // The tables as copies taken under their locks: the texts look at the site afterwards.
    active_.clear();
    if (alarms.LockActiveAlarms() == 0) {
        // Read again under the lock, because the table may have changed since the check above. The
        // stored number then belongs to exactly the rows copied here. If the lock fails, the copy
        // stays empty and the old number is kept.
        active_revision_ = alarms.GetActiveAlarmsRevision();
        site_active_alarm_iter_t it;
        for (const vqx_alarm_active_rec_t *e = alarms.FirstActiveAlarm(it); e != nullptr; e = alarms.NextActiveAlarm(it))
            active_.push_back(*e);
        alarms.UnlockActiveAlarms();
    }
    configured_.clear();
    if (alarms.LockAlarmActions() == 0) {
        configured_revision_ = alarms.GetAlarmActionsRevision();
        site_alarm_action_iter_t it;
        for (const vqx_alarm_action_rec_t *a = alarms.FirstAlarmAction(it); a != nullptr; a = alarms.NextAlarmAction(it))
            configured_.push_back(*a);
        alarms.UnlockAlarmActions();
    }
    Rebuild();
}

// Shows the given tables instead of the site's, leaving the stored revisions as they are. A later
// OnUpdate that finds a change replaces them.
void CViewActiveAlarms::Rebuild(std::vector<vqx_alarm_active_rec_t> active, std::vector<vqx_alarm_action_rec_t> configured)
{
    active_ = std::move(active);
    configured_ = std::move(configured);
    Rebuild();
}

// Shows the two table copies with the filters as they stand now. Drawing is off from the first row
// change until the sort is done, so the intermediate states do not appear.
void CViewActiveAlarms::Rebuild()
{
    list_->SetRedraw(false);
    ShowRows(rows_.Build(active_, configured_));
    FillCombos();
    // With an active count of 3 and a filtered count of 12 the check box shows "3/12" within its
    // text.
    form_->id2777->setText(vqxw::format_string(
        vqxw::IDS_AALIST_SHOW_ACTIVE_COUNT, QStringLiteral("%1/%2").arg(rows_.ActiveCount()).arg(rows_.FilteredCount())));
    // By the header's sort marker, else by the start time ascending.
    int marked = -1;
    bool ascending = true;
    // Sorting is repeated on each rebuild because ShowRows appends new rows at the end and may
    // change the texts and times of old ones.
    list_->GetSortSettings(&marked, &ascending);
    if (marked >= 0)
        list_->SortItems(marked, ascending);
    else
        list_->SortItems(AA_COL_START, true);
    // A selected row may have been deleted, and the counts that decide the buttons may differ,
    // even if the list reported no selection change.
    UpdateSelection();
    list_->SetRedraw(true);
}

// Updates the list by difference instead of clearing it. Rows are matched by id and active flag,
// so a configured alarm and an active entry with equal ids are two rows.
void CViewActiveAlarms::ShowRows(const std::vector<active_alarm_line_t> &lines)
{
    std::map<std::pair<uint32_t, bool>, const active_alarm_line_t *> wanted;
    for (const active_alarm_line_t &l : lines) wanted.emplace(std::make_pair(l.id, l.active), &l);
    // Rows no longer listed go; the others keep their place, data and selection.
    for (int item = list_->GetItemCount() - 1; item >= 0; --item) {
        // Counting down keeps the numbers still to be visited valid when a row is deleted.
        const intptr_t data = list_->GetItemData(item);
        if (wanted.count({aaview_item_id(data), aaview_item_active(data)}) == 0) list_->DeleteItem(item);
    }
    // Built anew because deletions above can shift the item numbers.
    items_.clear();
    for (int item = 0; item < list_->GetItemCount(); ++item) {
        const intptr_t data = list_->GetItemData(item);
        items_[{aaview_item_id(data), aaview_item_active(data)}] = item;
    }
    for (const active_alarm_line_t &l : lines) {
        const auto key = std::make_pair(l.id, l.active);
        auto found = items_.find(key);
        int item;
        if (found != items_.end()) {
            item = found->second;
        } else {
            item = list_->InsertItem(list_->GetItemCount(), "");
            list_->SetItemData(item, aaview_item_data(l.id, l.active));
            // Entered at once, so a second line with the same key updates this row instead of
            // adding another.
            items_[key] = item;
        }
        for (int c = 0; c < AA_COLUMNS; ++c) {
            const std::string text = l.cells[static_cast<size_t>(c)].toStdString();
            if (c == AA_COL_START || c == AA_COL_END) {
                // Times are stored with a number beside their text, so that they can be sorted by
                // value. The number is an int, hence the clamp before the cast: 3000000000 becomes
                // 2147483647 and -5 becomes -1.
                const int64_t v = c == AA_COL_START ? l.start : l.end;
                list_->SetItemTextEx(item, c, text, static_cast<int>(std::clamp<int64_t>(v, -1, INT32_MAX)), true);
            } else {
                list_->SetItemText(item, c, text);
            }
            list_->SetItemColor(item, c, l.colors[static_cast<size_t>(c)], -1);
        }
        list_->SetItemImage(item, AA_COL_NAME, l.image);
    }
}

// Refills the four boxes whose entries depend on the alarm tables. Each keeps its filter and,
// where the text is unchanged, its caret.
void CViewActiveAlarms::FillCombos()
{
    for (int f : {AAF_ORIGIN, AAF_NAME, AAF_ID, AAF_EVENT})
        aaview_fill_box(FilterBox(f), rows_.FilterEntries(f, active_, configured_), rows_.Filter(f), true);
}

// items_ holds item numbers, which the sort leaves alone; the position on screen is asked for
// separately. Returns -1 for an entry that is not listed.
int CViewActiveAlarms::RowOf(uint32_t id, bool active) const
{
    const auto found = items_.find({id, active});
    return found == items_.end() ? -1 : list_->GetRowFromItem(found->second);
}

// Returns the selection in list order. Active rows get their entry from the site as it is now, not
// from the copy in active_; configured rows carry just their id.
std::vector<active_alarm_row_t> CViewActiveAlarms::SelectedRows()
{
    std::vector<active_alarm_row_t> rows;
    std::vector<uint32_t> ids;
    std::vector<size_t> at;
    for (int item = list_->GetFirstSelectedItem(); item >= 0; item = list_->GetNextSelectedItem(item)) {
        const intptr_t data = list_->GetItemData(item);
        active_alarm_row_t row;
        row.id = aaview_item_id(data);
        row.configured = !aaview_item_active(data);
        if (!row.configured) {
            // at remembers where each active row stands in the result. Selecting active 7,
            // configured 3 and active 9 gives ids {7, 9} and at {0, 2}, so found[1] belongs to
            // rows[2].
            ids.push_back(row.id);
            at.push_back(rows.size());
        }
        rows.push_back(row);
    }
    if (CSite *site = Site(); site != nullptr && !ids.empty()) {
        // The lookup has to answer in the order of ids and with no more rows than were asked for,
        // as its results are assigned by position.
        std::vector<active_alarm_row_t> found = SiteActiveAlarmRows(site->Alarms(), ids);
        for (size_t i = 0; i < found.size(); ++i) rows[at[i]].entry = found[i].entry;
    }
    return rows;
}

void CViewActiveAlarms::AddConfigLine(unsigned label, const QString &value)
{
    panel_cells_.AddConfigLine(vqxw::load_string(label), value);
}

// Describes the configured alarm behind the first selected row; further selected rows are ignored.
// The link is the alarm's name and not its id, so it works for active entries and configured
// alarms alike. With no site, selection, name or match the cells stay empty.
void CViewActiveAlarms::FillConfigPanel()
{
    panel_cells_.Clear();
    CSite *site = Site();
    const int item = list_->GetFirstSelectedItem();
    if (site == nullptr || item < 0) return;
    const QString name = QString::fromStdString(list_->GetItemText(item, AA_COL_NAME));
    if (name.isEmpty()) return;
    const vqx_alarm_action_rec_t *alarm = nullptr;
    for (const vqx_alarm_action_rec_t &a : configured_) {
        // If several alarms share the name, the first one the user may see is taken.
        if (QString::fromUtf8(a.name) == name && site->CheckEventRights(&a)) {
            alarm = &a;
            break;
        }
    }
    if (alarm == nullptr) return;
    using namespace vqxw;
    AddConfigLine(IDS_AALIST_PANEL_NAME, name);
    switch (alarm->kind) {
    case 0: {
        AddConfigLine(IDS_AALIST_PANEL_TYPE, load_string(IDS_AALIST_PANEL_KIND_DEVICE));
        CDeviceGeneric *d = FindDevice(*site, alarm->device, false);
        // A device that cannot be found still gets its line, with question marks for the name.
        AddConfigLine(IDS_AALIST_PANEL_DEVICE, d != nullptr ? d->GetName() : QStringLiteral("???"));
        AddConfigLine(IDS_AALIST_PANEL_CONDITION, rows_.EventText(*alarm).toLower());
        break;
    }
    case 1:
        AddConfigLine(IDS_AALIST_PANEL_TYPE, load_string(IDS_AALIST_PANEL_KIND_VAR));
        AddConfigLine(IDS_AALIST_PANEL_VARIABLE, rows_.OriginText(*alarm));
        AddConfigLine(IDS_AALIST_PANEL_CONDITION, rows_.EventText(*alarm));
        // A hysteresis of zero gets no line. %g drops trailing zeros, so 0.50 is shown as 0.5.
        if (alarm->hysteresis != 0)
            AddConfigLine(IDS_AALIST_PANEL_HYSTERESIS, QString::asprintf("%g", alarm->hysteresis));
        AddConfigLine(IDS_AALIST_PANEL_WRITE_THRESHOLD,
                      load_string(alarm->write_db ? IDS_YES_TEXT : IDS_LOG_NO).toLower());
        break;
    case 2:
        AddConfigLine(IDS_AALIST_PANEL_TYPE, load_string(IDS_AALIST_PANEL_KIND_LOG));
        AddConfigLine(IDS_AALIST_PANEL_VARIABLE, rows_.OriginText(*alarm));
        AddConfigLine(IDS_AALIST_PANEL_CONDITION, rows_.EventText(*alarm));
        break;
    case 3:
        AddConfigLine(IDS_AALIST_PANEL_TYPE, load_string(IDS_AALIST_PANEL_KIND_DB));
        AddConfigLine(IDS_AALIST_PANEL_VARIABLE, rows_.OriginText(*alarm));
        AddConfigLine(IDS_AALIST_PANEL_CONDITION, rows_.EventText(*alarm));
        break;
    case 4:
        AddConfigLine(IDS_AALIST_PANEL_TYPE, load_string(IDS_AALIST_PANEL_KIND_GLOBAL));
        break;
    default:
        break;
    }
    // Tested before the cast, since a negative delay would turn into a huge unsigned value.
    if (alarm->delay > 0)
        AddConfigLine(IDS_AALIST_PANEL_MIN_DURATION, AlarmMinDurationText(static_cast<uint32_t>(alarm->delay)));
    // The outputs and groups from the cached configuration.
    std::string outputs, groups;
    // Tells a missing section from one without outputs: a section that was found gets its outputs
    // line even if the text is empty, while the groups line needs a text.
    bool found = false;
    site->Config().WithServerConfig([&](const cfg_node_t *config) {
        // The text functions below take a CSiteConfig, so the alarm branch is copied into a local
        // one. If the copy fails, found stays false and both lines are left out.
        CSiteConfig copy;
        if (cfg_copy_subtree(config, copy.Tree(), "alarm", "alarm") != 0) return;
        cfg_iter_t it;
        if (!cfg_children_begin(copy.Tree(), "alarm/action", &it)) return;
        // Converted once before the loop, so that the names are compared as UTF-8 bytes.
        const QByteArray wanted = name.toUtf8();
        while (const char *section = cfg_iter_next(&it)) {
            const std::string path = std::string("alarm/action/") + section;
            // The section is found by its alarm_name value, as its own key is not the alarm's
            // name. Sections without a name are passed over and the first match ends the search.
            const char *alarm_name = cfg_get_value_at(copy.Tree(), path.c_str(), "alarm_name");
            if (alarm_name == nullptr || alarm_name[0] == '\0' || wanted != alarm_name) continue;
            const cfg_node_t *node = cfg_find_node(copy.Tree(), nullptr, path.c_str());
            outputs = GetAlarmOutputsText(&copy, node);
            groups = GetAlarmGroupsText(&copy, node);
            found = true;
            break;
        }
    });
    if (found) {
        AddConfigLine(IDS_AALIST_PANEL_OUTPUTS, QString::fromStdString(outputs));
        if (!groups.empty()) AddConfigLine(IDS_AALIST_PANEL_GROUPS, QString::fromStdString(groups));
    }
    QString signal;
    // Both flags are tested together first; otherwise an alarm with both would be reported as on
    // alone.
    if (alarm->state_on && alarm->state_off)
        signal = load_string(IDS_AALIST_PANEL_BOTH);
    else if (alarm->state_on)
        signal = load_string(IDS_ALARMS_REACTION_ON);
    else if (alarm->state_off)
        signal = load_string(IDS_ALARMS_REACTION_OFF);
    else
        signal = QStringLiteral("?");
    AddConfigLine(IDS_AALIST_PANEL_SIGNAL, signal);
}

// Recomputes everything that depends on the selection: the panel's cells, its rows and the four
// action buttons. Besides selection changes, it runs after each rebuild and after the actions.
void CViewActiveAlarms::UpdateSelection()
{
    FillConfigPanel();
    panel_->SetRedraw(false);
    panel_->DeleteAllItems();
    for (int r = 0; r < CAlarmConfigPanel::kRows; ++r) {
        // A row is left out when both its labels are empty, so the panel shows no blank lines.
        if (panel_cells_.Cell(r, 0).isEmpty() && panel_cells_.Cell(r, 2).isEmpty()) continue;
        const int item = panel_->InsertItem(panel_->GetItemCount(), "");
        for (int c = 0; c < CAlarmConfigPanel::kColumns; ++c)
            panel_->SetItemText(item, c, panel_cells_.Cell(r, c).toStdString());
    }
    panel_->SetRedraw(true);
    const std::vector<active_alarm_row_t> selection = SelectedRows();
    const alarm_action_buttons_t b =
        AlarmActionButtons(selection, static_cast<size_t>(rows_.FilteredCount()), static_cast<size_t>(rows_.ActiveCount()));
    form_->id2697->setEnabled(b.remove_finished);
    form_->id2694->setEnabled(b.remove);
    form_->id2696->setEnabled(b.switch_off);
    form_->id2695->setEnabled(b.defer);
}

// An override takes precedence and works without a site. Otherwise the site's sender is made on
// first use and kept for later actions. Null means there is nothing to send to, and the handlers
// then return without doing anything.
CAlarmActionSender *CViewActiveAlarms::Sender()
{
    if (sender_override_ != nullptr) return sender_override_;
    CSite *site = Site();
    if (site == nullptr) return nullptr;
    if (!sender_) sender_ = std::make_unique<CSiteAlarmSender>(site->Alarms());
    return sender_.get();
}

void CViewActiveAlarms::OnRemove()
{
    CAlarmActionSender *sender = Sender();
    if (sender == nullptr) return;
    // The selection is read again at the click, because the entries may have changed since the
    // button was enabled.
    const std::vector<active_alarm_row_t> rows = SelectedRows();
    if (rows.empty()) return;
    AlarmActionRemove(this, sender, rows);
    UpdateSelection();
}

void CViewActiveAlarms::OnSwitchOff()
{
    CAlarmActionSender *sender = Sender();
    if (sender == nullptr) return;
    const std::vector<active_alarm_row_t> rows = SelectedRows();
    if (rows.empty()) return;
    AlarmActionSwitchOff(this, sender, rows);
    UpdateSelection();
}

void CViewActiveAlarms::OnDefer()
{
    CAlarmActionSender *sender = Sender();
    if (sender == nullptr) return;
    const std::vector<active_alarm_row_t> rows = SelectedRows();
    if (rows.empty()) return;
    AlarmActionDefer(this, sender, rows);
    UpdateSelection();
}

void CViewActiveAlarms::OnRemoveFinished()
{
    CAlarmActionSender *sender = Sender();
    if (sender == nullptr) return;
    // Works without a selection, so unlike the other actions it passes no rows.
    AlarmActionRemoveFinished(this, sender);
    UpdateSelection();
}

void CViewActiveAlarms::ChooseFilter(int filter, int index)
{
    QComboBox *box = FilterBox(filter);
    // A wait left over from typing is ended, as the rebuild below already uses the filters'
    // current state.
    kill_timer(kFilterTimer);
    // An index outside the box, such as -1, chooses the empty text.
    rows_.Choose(filter, index >= 0 && index < box->count() ? box->itemText(index) : QString());
    ResetRevisions();
    OnUpdate();
}

// The text is stored at once, but the rebuild waits for the timer, so that the list is not rebuilt
// on each keystroke. The boxes share one timer. If the alarm data changes in the meantime, that
// rebuild already uses the new text.
void CViewActiveAlarms::TypeFilter(int filter, const QString &text)
{
    rows_.Type(filter, text);
    set_timer(kFilterTimer, kFilterDelay);
}

void CViewActiveAlarms::on_timer(unsigned id)
{
    if (id != kFilterTimer) return;
    // Stopped first, so that one pause in typing leads to one rebuild.
    kill_timer(kFilterTimer);
    ResetRevisions();
    OnUpdate();
}

void CViewActiveAlarms::SetOnlyActive(bool checked)
{
    // When called from the click the box already has this state; a call from code brings it into
    // line.
    if (form_->id2777->isChecked() != checked) form_->id2777->setChecked(checked);
    // The box and the option are opposites: ticked means that show_all is false.
    rows_.show_all = !checked;
    ResetRevisions();
    OnUpdate();
}

void CViewActiveAlarms::SetShowConfigured(bool checked)
{
    if (form_->id2778->isChecked() != checked) form_->id2778->setChecked(checked);
    rows_.show_configured = checked;
    ResetRevisions();
    OnUpdate();
}

intptr_t CViewActiveAlarms::on_message(unsigned msg, uintptr_t wparam, intptr_t lparam)
{
    switch (msg) {
    case vqxw::WM_DATA_CHANGED:
        OnUpdate();
        return 0;
    case vqxw::WM_SAVE_VIEW_STATE:
        if (lparam != 0) {
            // For both view state messages lparam must be the address of a ProfileWnd record, or
            // 0, in which case the message is answered without doing anything.
            auto &record = *reinterpret_cast<CProfileView::ProfileWnd *>(lparam);
            CSite *site = Site();
            if (site != nullptr) {
                record.kind = CProfileView::kActiveAlarms;
                record.site = site->GetName().toStdString();
                SaveReportColumnWidths(*list_, record);
                record.keep = 1;
            } else {
                // Without a site there is no name to store the widths under, so the record is
                // marked as not to be kept.
                record.keep = 0;
            }
        }
        return 0;
    case vqxw::WM_RESTORE_VIEW_STATE:
        if (lparam != 0) RestoreReportColumnWidths(*list_, *reinterpret_cast<const CProfileView::ProfileWnd *>(lparam));
        return 0;
    default:
        return vqxw::window<QWidget>::on_message(msg, wparam, lparam);
    }
}

void CViewActiveAlarms::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Earlier size changes need no layout here, because OnInitialUpdate calls Layout itself.
    if (initialised_) Layout();
}

// Places the controls from the bottom up and gives the list the height that remains. For a 900 by
// 600 view, buttons 24 high and top at 40: v is 16, the buttons start at 566, the list runs from
// 50 to 445, the label from 450 to 466 and the panel from 466 to 551.
void CViewActiveAlarms::Layout()
{
    const QRect c = rect();
    QPushButton *remove = form_->id2694;
    const QRect a = remove->geometry();
    const int ha = a.height();
    const int v = 2 * ha / 3;
    // QRect::bottom() and right() name the last pixel inside, so 1 is added to get the edge.
    const int y = c.bottom() + 1 - ha - 10;
    remove->move(c.left() + 10, y);
    const QRect moved = remove->geometry();
    QPushButton *finished = form_->id2697;
    finished->move(moved.right() + 1 + 10, y);
    const int fw = finished->width();
    // The finished button keeps its own width. With remove ending at 90 and finished 120 wide,
    // finished covers 100 to 220 and the next button starts at 230.
    int x = moved.right() + 1 + fw + 20;
    for (QPushButton *b : {form_->id2695, form_->id2696, form_->id2789}) {
        b->setGeometry(x, y, a.width(), ha);
        x += a.width() + 10;
    }
    const int top = form_->id2777->geometry().bottom() + 1;
    const int width = c.right() + 1 - 3 * c.left();
    const int height = c.height() - ha - top - v - 125;
    // In a very low window the remaining height would be negative, so it is cut off at 0.
    list_->setGeometry(c.left(), top + 10, width, std::max(0, height));
    form_->id2467->setGeometry(c.left() + 5, c.height() - ha - v - 110, std::max(0, width - 5), v);
    panel_->setGeometry(c.left(), c.height() - ha - 110, width, 85);
}

// ---- the template ----

void AlarmSetActiveAlarmsTemplate(vqxw::doc_template_registry &templates)
{
    // The template must already be registered under the view's class name; without it nothing is
    // set up.
    vqxw::doc_template *tpl = templates.find_template(QLatin1String(CViewActiveAlarms::kViewClass));
    if (tpl == nullptr) return;
    tpl->make_document = [] { return std::make_unique<CDocActiveAlarms>(); };
    tpl->make_view = [](vqxw::document &doc) -> QWidget * {
        // A document of another type gives no view instead of a wrong cast.
        auto *alarms = dynamic_cast<CDocActiveAlarms *>(&doc);
        return alarms != nullptr ? new CViewActiveAlarms(*alarms) : nullptr;
    };
    tpl->make_frame = [](vqxw::document &, QWidget *view) -> QWidget * {
        QMdiArea *mdi = g_aaview_area();
        if (mdi == nullptr) return nullptr;
        auto *frame = new CChildFrame;
        if (!frame->Create(view, mdi, QRect())) {
            delete frame;
            return nullptr;
        }
        // Called after Create, which has placed the view in the frame; earlier, the search for the
        // frame would find nothing and the minimum size and saved placement would be skipped.
        if (auto *alarms = qobject_cast<CViewActiveAlarms *>(view)) alarms->OnInitialUpdate();
        return frame;
    };
}

#include "moc_view_active_alarms.cpp"
