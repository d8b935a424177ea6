// The alarm events pane (view_alarm_events.h).
#include "logdata/view_alarm_events.h"

#include "logdata/log_pane.h"
#include "logdata/log_pickers.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QMimeData>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStyle>
#include <QToolBar>

#include <algorithm>
#include <map>

#include "common/list.h"
#include "common/sys/time.h"
#include "controls/child_frame.h"
#include "controls/controls_host.h"
#include "controls/format.h"
#include "controls/profile_view.h"
#include "controls/report_ctrl.h"
#include "controls/view_frame.h"
#include "db/table_types.h"
#include "db/tablelist.h"
#include "db/vqxdb.h"
#include "logdata/log_data_read.h"
#include "logdata/log_time_range.h"
#include "logdata/logdata_host.h"
#include "logdata/logdata_string_ids.h"
#include "ui/command.h"
#include "ui/dialog.h"
#include "ui/draw_surface.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_view_alarm_events.h"

namespace {

// The filter boxes in filter order (CAlarmEventList::filter_t).
constexpr unsigned alevview_filter_ids[CAlarmEventList::kFilterCount] = {
    CViewLogDataAlarmEvent::IDC_SOURCE, CViewLogDataAlarmEvent::IDC_NAME,
    CViewLogDataAlarmEvent::IDC_GROUP, CViewLogDataAlarmEvent::IDC_ID,
    CViewLogDataAlarmEvent::IDC_DESCRIPTION};

// The columns: title and width (the description's is computed).
struct alevview_column_t {
    unsigned title;
    int width;
};
// The position in this table is the column number: CreateColumns and FillEvents count through it,
// column 0 carries the time with its sort key, and LayoutList resizes the description as column 4.
// A reordering has to reach all three.
constexpr alevview_column_t alevview_columns[CAlarmEventList::kColumnCount] = {
    {vqxw::IDS_LOG_EVENT_COL_TIME, 115},   {vqxw::IDS_LOG_EVENT_COL_NAME, 180},
    {vqxw::IDS_LOG_EVENT_COL_STATUS, 130}, {vqxw::IDS_LOG_EVENT_COL_SOURCE, 160},
    {vqxw::IDS_LOG_EVENT_COL_DESCRIPTION, -1}, {vqxw::IDS_LOG_EVENT_COL_USER, 80},
    {vqxw::IDS_LOG_EVENT_COL_ID, 50}};
// Covers the six fixed widths, 115 + 180 + 130 + 160 + 80 + 50 = 715, with 5 to spare. A width
// changed in the table has to be carried over here by hand.
constexpr int alevview_fixed_width = 720;
constexpr int alevview_min_description = 100;

// Fills a filter box with its entries and shows the filter: the entry of the exact value
// selected, else the exact value or the search text in the box's edit.
void alevview_fill_box(QComboBox *box, QStringList entries, const log_event_filter_t &filter)
{
    // Sorted before the search below, so that an index in entries is also the index in the box.
    std::stable_sort(entries.begin(), entries.end(), LogDataListLess);
    // The earlier blocking state is kept and put back at the end, so a caller that had already
    // blocked the box still finds it blocked.
    const bool block = box->blockSignals(true);
    box->clear();
    box->addItems(entries);
    int selected = -1;
    if (!filter.exact.isEmpty())
        for (int i = 0; i < entries.size() && selected < 0; ++i)
            if (entries[i] == filter.exact) selected = i;
    if (selected >= 0) {
        box->setCurrentIndex(selected);
    } else {
        // The index goes first: changing it rewrites the edit of an editable box, which would wipe
        // a text set before it.
        box->setCurrentIndex(-1);
        box->setEditText(!filter.exact.isEmpty() ? filter.exact : filter.search);
    }
    box->blockSignals(block);
}

using alevview_self = LogDataPaneSelf<CViewLogDataAlarmEvent>;

} // namespace

// Builds the form, its connections and an empty list. Columns, commands and data wait for
// OnInitialUpdate, which needs the frame and the table name.
CViewLogDataAlarmEvent::CViewLogDataAlarmEvent(CDocLogData &doc, QWidget *parent)
    : vqxw::window<QWidget>(parent), doc_(doc), form_(new Ui::CViewLogDataAlarmEvent)
{
    form_->setupUi(this);
    setObjectName(QStringLiteral("CViewLogDataAlarmEvent"));
    for (QDateTimeEdit *e : {form_->id3745, form_->id3747})
        e->setDateRange(QDate(1969, 12, 31), QDate(2038, 1, 19));
    // Presets are added in numeric order, so the box index equals the preset number. SetPreset and
    // OnInitialUpdate use the two interchangeably.
    for (int p = 0; p < kTimeRangePresetCount; ++p) form_->id3744->addItem(TimeRangePresetText(p), p);
    // The activated signal comes from user choices only, so setCurrentIndex calls in this class do
    // not start a second load.
    connect(form_->id3744, &QComboBox::activated, this, [this](int index) { SetPreset(index); });
    connect(form_->id3479, &QPushButton::clicked, this, [this] { ApplyTimeRange(); });
    // A picker changed by the user sets its end of the range; nothing is read until
    // "Zaktualizuj" or a preset.
    for (QDateTimeEdit *e : {form_->id3745, form_->id3746, form_->id3747, form_->id3748})
        connect(e, &QDateTimeEdit::dateTimeChanged, this, [this] {
            // ShowRange writes the start pickers before the end ones. Without this guard the first
            // write would call ReadPickers, which would overwrite end_ with the old end pickers
            // before it had been shown.
            if (!showing_) ReadPickers();
        });
    for (int f = 0; f < CAlarmEventList::kFilterCount; ++f) {
        QComboBox *box = FilterBox(static_cast<CAlarmEventList::filter_t>(f));
        // Pressing Enter in the edit must not add the typed text to the entries, which come from
        // the events and groups alone.
        box->setInsertPolicy(QComboBox::NoInsert);
        const auto filter = static_cast<CAlarmEventList::filter_t>(f);
        // The filter is captured by value because the lambda outlives the loop variable.
        connect(box, &QComboBox::activated, this, [this, filter](int index) { ChooseFilter(filter, index); });
        // The textEdited signal reports typing only, so text that alevview_fill_box puts into the
        // edit does not return as a new search filter.
        connect(box->lineEdit(), &QLineEdit::textEdited, this,
                [this, filter](const QString &text) { TypeFilter(filter, text); });
    }
    list_ = new CReportCtrl(this, RCS_TOOLTIPS | RCS_SHOWSELALWAYS);
    list_->setObjectName(QStringLiteral("id%1").arg(kListId));
    list_->SetFocusSelectionColors();
    LayoutList();
}

// The list is a child widget, deleted by the QWidget base after the members of this class are
// gone. The flag held by the frame's commands is therefore cleared first and the list's
// notifications are detached, so neither can call into a half-destroyed pane.
CViewLogDataAlarmEvent::~CViewLogDataAlarmEvent()
{
    *alive_ = false;
    list_->SetParent({});
}

// Finds the box by its object name, "id" followed by the number. The constructor uses the result
// unchecked, so the form must hold an editable combo box for each entry of alevview_filter_ids.
QComboBox *CViewLogDataAlarmEvent::FilterBox(CAlarmEventList::filter_t f) const
{
    return findChild<QComboBox *>(QStringLiteral("id%1").arg(alevview_filter_ids[f]));
}

QComboBox *CViewLogDataAlarmEvent::PresetBox() const { return form_->id3744; }
QPushButton *CViewLogDataAlarmEvent::UpdateButton() const { return form_->id3479; }

QDateTimeEdit *CViewLogDataAlarmEvent::Picker(unsigned id) const
{
    return findChild<QDateTimeEdit *>(QStringLiteral("id%1").arg(id));
}

// A clock that has been set takes the place of the system time, and everything here that depends
// on the present asks through this method.
int64_t CViewLogDataAlarmEvent::Now() const
{
    return clock ? clock() : static_cast<int64_t>(sys_time_now());
}

// Second half of the set-up. The table name must already be set, since both the title and the
// first load use it. Without a frame the pane still loads its events, but has no commands and no
// selection notifications.
void CViewLogDataAlarmEvent::OnInitialUpdate()
{
    frame_ = LogDataPaneFrame(this);
    if (frame_ != nullptr) {
        tool_bar_ = frame_->CreateToolBar(kToolBar, kToolBarStyle, kBarStyle, 0, 0);
        if (tool_bar_ == nullptr) return;
        // Each button's label is the first line of its command's text.
        for (QAction *action : tool_bar_->actions()) {
            const unsigned id = vqxw::action_command(action);
            if (action->isSeparator() || id == 0) continue;
            action->setText(vqxw::load_string(id).section(QLatin1Char('\n'), 0, 0));
        }
        vqxw::command_map &commands = frame_->Commands().commands();
        // The frame may ask its commands while the view is going: they then do nothing.
        const alevview_self self{this, alive_};
        commands.on(kCmdCopy, [self](unsigned) { if (self) self->OnEditCopy(); });
        commands.on(kCmdExport, [self](unsigned) { if (self) self->OnFileExport(); });
        // The second lambda gives the enabled state, which depends on the selection. It is asked
        // again through UpdateCommands whenever an item changes.
        commands.on(
            kCmdExportSelected, [self](unsigned) { if (self) self->OnExportSelected(); },
            [self](vqxw::command_ui &ui) { ui.enable(self && self->List().GetFirstSelectedItem() >= 0); });
        for (unsigned id : {kCmdPrint, kCmdPrintDirect})
            commands.on(id, [self](unsigned) { if (self) self->OnFilePrint(); });
        commands.on(kCmdPreview, [self](unsigned) { if (self) self->OnFilePrintPreview(); });
        frame_->Commands().update_tool_bars();
        if (auto *child = dynamic_cast<CChildFrame *>(frame_)) child->SetRestoreOnActivate(true);
        // The selection decides whether the selected rows can be exported.
        list_->SetParent([self](CReportModel::notification &n) -> intptr_t {
            if (self && n.code == RCN_ITEMCHANGED) self->UpdateCommands();
            return 0;
        });
    }
    int32_t oldest = 0, newest = 0;
    DataSpan(&oldest, &newest);
    preset_ = DefaultTimeRangePresetAt(oldest, newest, Now());
    // ApplyTimeRange begins by reading the pickers, so they need a valid range first: from 0 up to
    // now, until the preset is applied.
    start_ = 0;
    end_ = static_cast<int32_t>(Now());
    ShowRange();
    // The title: the table without its site's prefix.
    QString table = QString::fromStdString(table_);
    const QString prefix = LogDataSiteOwnName(doc_.GetSite());
    // With the prefix "North", "North/Alarms" becomes "Alarms" by dropping 5 + 1 characters. The
    // slash is part of the test, so "North2/Alarms" stays whole.
    if (!prefix.isEmpty() && table.startsWith(prefix + QLatin1Char('/'))) table.remove(0, prefix.size() + 1);
    // The pane's frame only: the document's title is its browser's too.
    const QString title = vqxw::load_string(vqxw::IDS_LOG_EVENT_TITLE) + QStringLiteral(": ") + table;
    setWindowTitle(title);
    if (auto *w = dynamic_cast<QWidget *>(frame_)) w->setWindowTitle(title);
    // The columns must exist before ApplyTimeRange, whose load fills rows through FillEvents.
    CreateColumns();
    LoadGroups();
    // Only moves the box. The single first load comes from the ApplyTimeRange call that follows.
    form_->id3744->setCurrentIndex(preset_);
    ApplyTimeRange();
    initialised_ = true;
    // The constructor's call could only place the list. Now that all columns exist, this one also
    // sets the description's width.
    LayoutList();
}

// For a list 1000 wide with a frame of 1 and a scroll bar of 17, the result is 998 - 17 - 720 =
// 261. At 700 wide the sum is -39, so the minimum of 100 applies and the columns exceed the list's
// width.
int CViewLogDataAlarmEvent::DescriptionWidth() const
{
    const int scroll = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // The list's client width from its own geometry: its viewport follows only at its next
    // layout.
    const int client = list_->width() - 2 * list_->frameWidth();
    return std::max(alevview_min_description, client - scroll - alevview_fixed_width);
}

void CViewLogDataAlarmEvent::CreateColumns()
{
    for (int c = 0; c < CAlarmEventList::kColumnCount; ++c) {
        CReportModel::structSUBITEM def;
        def.title = vqxw::load_string(alevview_columns[c].title).toStdString();
        def.width = alevview_columns[c].width;
        if (def.width < 0) def.width = DescriptionWidth();
        // DefineColumn returns the number of the definition, which is then activated at display
        // position c.
        const int d = list_->DefineColumn(c, def);
        list_->ActivateColumn(d, c);
    }
    list_->SortItems(0, true);
}

// Runs once, from OnInitialUpdate: the groups come from the server configuration and not from the
// loaded events, which is why FillFilterLists leaves their box out. If the callback is not run,
// the group list stays empty.
void CViewLogDataAlarmEvent::LoadGroups()
{
    std::vector<log_alarm_group_t> groups;
    LogDataWithServerConfig(doc_.GetSite(),
                            [&groups](const cfg_node_t *config) { groups = LoadAlarmGroups(config); });
    events_.SetGroups(std::move(groups));
    alevview_fill_box(FilterBox(CAlarmEventList::kGroup), events_.FilterEntries(CAlarmEventList::kGroup),
                      events_.Filter(CAlarmEventList::kGroup));
}

// Each end has its own fallback. Without a database or a lock the span is 0 to now, and when only
// one of the two queries fails, that end alone keeps its default.
void CViewLogDataAlarmEvent::DataSpan(int32_t *oldest, int32_t *newest) const
{
    *oldest = 0;
    *newest = static_cast<int32_t>(Now());
    vqxdb_t *db = doc_.GetDatabase();
    if (db == nullptr) return;
    CLogDataLock lock(db);
    if (lock.Lock() == 0) return;
    int32_t t = 0;
    if (vqxdb_table_get_time_min(db, nullptr, &t) == 0) *oldest = t;
    if (vqxdb_table_get_time_max(db, nullptr, &t) == 0) *newest = t;
}

// When the user picked the preset, the box already shows it. The comparison matters for other
// callers, for whom the box has to be moved.
void CViewLogDataAlarmEvent::SetPreset(int preset)
{
    preset_ = preset;
    if (form_->id3744->currentIndex() != preset) form_->id3744->setCurrentIndex(preset);
    ApplyTimeRange();
}

// Takes over both ends at once, whichever picker changed.
void CViewLogDataAlarmEvent::ReadPickers()
{
    start_ = LogPickerRead32(form_->id3745, form_->id3746);
    end_ = LogPickerRead32(form_->id3747, form_->id3748);
}

void CViewLogDataAlarmEvent::ShowRange()
{
    showing_ = true;
    LogPickerWrite(form_->id3745, form_->id3746, start_);
    LogPickerWrite(form_->id3747, form_->id3748, end_);
    showing_ = false;
}

// The order matters: the pickers are read so that LogPresetApply starts from the range on screen,
// the resulting range is written back to them, and only then are events loaded for it.
void CViewLogDataAlarmEvent::ApplyTimeRange()
{
    LogPickersEnable(preset_, form_->id3745, form_->id3746, form_->id3747, form_->id3748);
    ReadPickers();
    int32_t oldest = 0, newest = 0;
    DataSpan(&oldest, &newest);
    LogPresetApply(preset_, &start_, &end_, oldest, newest, Now());
    ShowRange();
    LoadEvents();
}

// Reads the table for start_ to end_ and replaces the events shown. Returns 0 or the read error;
// without a database that is LOGDATA_E_INPUT.
int CViewLogDataAlarmEvent::LoadEvents()
{
    ++loads_;
    std::vector<log_alarm_event_t> events;
    list_t records, days;
    // Both lists are initialised before the database is checked, because they are walked, counted
    // and destroyed below even when nothing was read.
    list_init(&records, true);
    list_init(&days, true);
    vqxdb_t *db = doc_.GetDatabase();
    const int rc = db != nullptr ? ReadTableData(doc_.GetSite(), db, VQXDB_TYPE_ALARM, table_.c_str(),
                                                 start_, end_, &records, &days)
                                 : LOGDATA_E_INPUT;
    const vqxdb_type_row_t *row = vqxdb_type_row(VQXDB_TYPE_ALARM);
    const size_t size = row != nullptr ? static_cast<size_t>(row->size) : 0;
    list_node_t *it = list_first(&records);
    while (const void *record = list_next(&records, &it)) {
        log_alarm_event_t e;
        // A record that cannot be converted is skipped, and the rest of the load goes on.
        if (AlarmEventFromRecord(record, size, &e)) events.push_back(std::move(e));
    }
    // Has to be taken before the lists are destroyed. Any entry in days counts as altered data.
    const bool altered = list_count(&days) != 0;
    list_destroy(&records);
    list_destroy(&days);
    // A failed read is reported, yet ShowEvents still runs, so the events of the previous range do
    // not stay under the new one. The integrity message below needs a successful read, so a load
    // shows one of the two messages at most.
    if (rc != 0) CDocLogData::ShowDatabaseError(db, rc, QString());
    ShowEvents(std::move(events));
    if (rc == 0 && altered)
        vqxw::message_box(this, vqxw::load_string(vqxw::IDS_LOGDATA_INTEGRITY), QString(),
                          vqxw::MB_OK | vqxw::MB_ICONERROR);
    return rc;
}

void CViewLogDataAlarmEvent::ShowEvents(std::vector<log_alarm_event_t> events)
{
    events_.SetEvents(std::move(events));
    // Who may see what is asked once per alarm name and load.
    CSite *site = doc_.GetSite();
    if (LogDataRightsFilterActive(site)) {
        // Shared ownership lets the predicate and its copies use one cache, which lasts as long as
        // they do. Filtering again reuses the answers, and the next load starts with an empty map.
        auto seen = std::make_shared<std::map<QString, bool>>();
        events_.SetVisible([site, seen](const QString &alarm) {
            const auto found = seen->find(alarm);
            if (found != seen->end()) return found->second;
            const bool visible = LogDataEventVisible(site, alarm);
            seen->emplace(alarm, visible);
            return visible;
        });
    } else {
        // Removes a predicate left by an earlier load, which would otherwise go on hiding rows.
        events_.SetVisible({});
    }
    FillEvents();
    FillFilterLists();
}

// Rebuilds every row from events_ after a load and after each filter change, including each typed
// character.
void CViewLogDataAlarmEvent::FillEvents()
{
    list_->SetRedraw(false);
    list_->DeleteAllItems();
    const std::vector<CAlarmEventList::row_t> rows = events_.Rows();
    // The time column sorts by the events' order in time, and events of one second in the order
    // they were stored: the list's sort is not stable, so a sort key of the second alone would
    // show a change and the next one of that second in either order.
    std::vector<size_t> order(rows.size());
    // Starts with the row numbers in sequence. For rows 0, 1, 2 with times 50, 40, 40 and
    // ascending event indexes, sorting gives the order 1, 2, 0.
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const int32_t ta = events_.Events()[rows[a].event].time, tb = events_.Events()[rows[b].event].time;
        return ta != tb ? ta < tb : rows[a].event < rows[b].event;
    });
    std::vector<int> rank(rows.size());
    // Inverts the order, from place to row into row to place. The order 1, 2, 0 gives row 0 rank
    // 2, row 1 rank 0 and row 2 rank 1.
    for (size_t i = 0; i < order.size(); ++i)
        rank[order[i]] = static_cast<int>(i);
    std::string time;
    for (size_t i = 0; i < rows.size(); ++i) {
        const CAlarmEventList::row_t &r = rows[i];
        const log_alarm_event_t &e = events_.Events()[r.event];
        FormatDateTime(time, static_cast<uint32_t>(e.time));
        const int item = list_->InsertItem(list_->GetItemCount(), "");
        // The cell shows the formatted time but carries the rank as its sort key, so the text's
        // format has no effect on the sorting.
        list_->SetItemTextEx(item, 0, time, rank[i], true);
        for (int c = 1; c < CAlarmEventList::kColumnCount; ++c)
            list_->SetItemText(item, c, r.texts[static_cast<size_t>(c)].toStdString());
        // Keeps the index into events_.Events(), since the row's position changes with sorting. It
        // holds only until the next SetEvents.
        list_->SetItemData(item, static_cast<intptr_t>(r.event));
    }
    list_->ReSort();
    list_->SetRedraw(true);
    // Deleting the items also dropped the selection, so the state of the export command for
    // selected rows has to be worked out again.
    UpdateCommands();
}

void CViewLogDataAlarmEvent::UpdateCommands()
{
    if (frame_ != nullptr) frame_->Commands().update_tool_bars();
}

// Called after a load only. ChooseFilter and TypeFilter leave it out, so the box the user is
// typing in is not rebuilt under the cursor.
void CViewLogDataAlarmEvent::FillFilterLists()
{
    for (CAlarmEventList::filter_t f : {CAlarmEventList::kSource, CAlarmEventList::kName,
                                        CAlarmEventList::kId, CAlarmEventList::kDescription})
        alevview_fill_box(FilterBox(f), events_.FilterEntries(f), events_.Filter(f));
}

void CViewLogDataAlarmEvent::ChooseFilter(CAlarmEventList::filter_t f, int index)
{
    QComboBox *box = FilterBox(f);
    // An index outside the box passes an empty text, the same value that alevview_fill_box treats
    // as no exact choice.
    events_.ChooseFilter(f, index >= 0 && index < box->count() ? box->itemText(index) : QString());
    FillEvents();
}

void CViewLogDataAlarmEvent::TypeFilter(CAlarmEventList::filter_t f, const QString &text)
{
    events_.TypeFilter(f, text);
    FillEvents();
}

// ---- copy, export, print ----

int CViewLogDataAlarmEvent::OnEditCopy()
{
    std::string text, line;
    // Copies all rows the filters let through, in the list's current order and regardless of the
    // selection.
    for (int item = 0; item < list_->GetItemCount(); ++item) {
        list_->FormatItemLine(line, item, ';');
        text += line;
    }
    QClipboard *clipboard = QApplication::clipboard();
    if (clipboard == nullptr) {
        report_show_error(this, 1599);
        return 1599;
    }
    // Created only once the clipboard is known to exist, because setMimeData takes ownership and
    // nothing here deletes it.
    auto *data = new QMimeData;
    data->setText(QString::fromStdString(text));
    clipboard->setMimeData(data);
    return 0;
}

QString CViewLogDataAlarmEvent::AskExportPath()
{
    // A function set here answers in place of the dialog, and its path is used as it is, without
    // an added suffix.
    if (exportPath) return exportPath();
    QString path = QFileDialog::getSaveFileName(this, vqxw::load_string(1714), QString(),
                                                QStringLiteral("CSV (*.csv);;TXT (*.txt);;All Files (*)"));
    // "events" becomes "events.csv", while "events.txt" is kept. A cancelled dialog must stay
    // empty, since callers take an empty path as a cancel.
    if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".csv");
    return path;
}

int CViewLogDataAlarmEvent::ExportTo(const std::string &path, bool selected)
{
    const bool csv = report_export_is_csv(path);
    if (selected) return list_->ExportSelected(path, csv);
    const int message = report_export_file(path, list_->ExportAllLines(csv, report_list_separator()));
    if (message != 0) report_show_error(this, static_cast<unsigned>(message));
    return message;
}

int CViewLogDataAlarmEvent::OnFileExport()
{
    const QString path = AskExportPath();
    // Cancelling returns 0, just as a successful export does.
    return path.isEmpty() ? 0 : ExportTo(path.toStdString(), false);
}

int CViewLogDataAlarmEvent::OnExportSelected()
{
    // Checked here as well as in the command's enabled state, so that no path is asked for when
    // there is nothing to export.
    if (list_->GetFirstSelectedItem() < 0) return 0;
    const QString path = AskExportPath();
    return path.isEmpty() ? 0 : ExportTo(path.toStdString(), true);
}

void CViewLogDataAlarmEvent::PrintTo(QPagedPaintDevice &device)
{
    // The user named in the signature: the site's, else the first logged in over all sites.
    QString user = LogDataLoggedUserName(doc_.GetSite());
    if (doc_.GetSite() == nullptr) user = ControlsFirstLoggedUser();
    // Set before OnBeginPrinting, so the name is in place before pages are counted and drawn.
    list_->SetPrintUser(user.toStdString());
    QPainter painter(&device);
    vqxw::painter_surface surface(painter, device);
    const int pages = list_->OnBeginPrinting(surface);
    for (int page = 1; page <= pages; ++page) {
        // The painter already starts on the first page, so three pages need two calls. A call
        // before page 1 would put out a blank sheet.
        if (page > 1) device.newPage();
        list_->OnPrint(surface, page);
    }
    list_->OnEndPrinting();
}

void CViewLogDataAlarmEvent::OnFilePrint()
{
    LogDataPrint(this, false, [this](QPrinter &printer) { PrintTo(printer); });
}

void CViewLogDataAlarmEvent::OnFilePrintPreview()
{
    LogDataPrintPreview(this, [this](QPrinter &printer) { PrintTo(printer); });
}

// ---- messages and layout ----

intptr_t CViewLogDataAlarmEvent::on_message(unsigned msg, uintptr_t wparam, intptr_t lparam)
{
    if (msg == vqxw::WM_SAVE_VIEW_STATE) {
        if (lparam == 0) return 0;
        auto &record = *reinterpret_cast<CProfileView::ProfileWnd *>(lparam);
        // Without a site the record is left untouched, keep included.
        if (doc_.GetSite() == nullptr) return 0;
        record.kind = CProfileView::kAlarmEvents;
        record.site = LogDataSiteOwnName(doc_.GetSite()).toStdString();
        record.tableName = table_;
        // The range is stored along with its preset, with the signed 32-bit times converted to
        // unsigned.
        record.timeMin = static_cast<uint32_t>(start_);
        record.timeMax = static_cast<uint32_t>(end_);
        record.timeSpan = preset_;
        record.keep = 1;
        return 0;
    }
    return vqxw::window<QWidget>::on_message(msg, wparam, lparam);
}

void CViewLogDataAlarmEvent::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    LayoutList();
}

// Runs on every resize and at both stages of the set-up. The list's geometry is set before the
// column width, because DescriptionWidth reads the list's new width. Until all columns are
// defined, only the geometry is set.
void CViewLogDataAlarmEvent::LayoutList()
{
    // From half a box's height under the description's box down to a pixel above the bottom.
    const QRect box = form_->id1867->geometry();
    // A box with its top at 100 and a height of 24 has its bottom at 123, so the list starts at
    // 123 + 1 + 12 = 136. In a pane 400 high it is then 263 high; in one too short for it, the
    // height is held at 0.
    const int top = box.bottom() + 1 + box.height() / 2;
    list_->setGeometry(0, top, width(), std::max(0, height() - 1 - top));
    // The description takes what the other columns leave of the list's width.
    if (list_->GetColumnCount() == CAlarmEventList::kColumnCount)
        list_->SetColumnWidth(4, DescriptionWidth());
}

// ---- the template ----

void LogDataSetAlarmEventTemplate(vqxw::doc_template_registry &templates)
{
    LogDataSetPaneFactories<CViewLogDataAlarmEvent>(templates, true);
    // The pane opens on the document it is asked from, with its table.
    LogDataSetPaneOpener(CViewLogDataAlarmEvent::kViewClass,
                         [](CDocLogData &doc, vqxw::doc_template &t, const log_pane_request_t &r) {
                             // The callback gives the new pane its table name, which
                             // OnInitialUpdate relies on. It captures the request by reference, so
                             // it may only be called while the opener is running.
                             return LogDataAddPane<CViewLogDataAlarmEvent>(
                                 doc, t, [&r](CViewLogDataAlarmEvent &pane) { pane.SetTableName(r.table); });
                         });
}

#include "moc_view_alarm_events.cpp"
