// The logged-data browser view (view_log_data.h).
#include "logdata/view_log_data.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QMdiArea>
#include <QStyle>
#include <QTimerEvent>
#include <QVBoxLayout>

#include <memory>

#include "controls/child_frame.h"
#include "controls/report_ctrl.h"
#include "controls/view_frame.h"
#include "db/tablelist.h"
#include "db/vqxdb.h"
#include "logdata/log_data_read.h"
#include "logdata/log_export_dialog.h"
#include "logdata/log_pane.h"
#include "logdata/log_save.h"
#include "logdata/logdata_command_ids.h"
#include "logdata/logdata_host.h"
#include "logdata/logdata_string_ids.h"
#include "controls/error_box.h"
#include "ui/command.h"
#include "ui/message_box.h"
#include "ui/strings.h"

namespace {

// The event the database change callback posts (window message 1026).
const QEvent::Type kLogViewChanged = static_cast<QEvent::Type>(QEvent::User + 1026);
constexpr int kLogViewListId = 100;
// The device serial-number tables, shown on one row of the reports page.
constexpr int32_t kLogViewSerialType = 25;
// "Filtr:", the filter label of the controls' table views.
constexpr unsigned kLogViewFilterLabel = 439;

} // namespace

// Builds the widgets and reads no table: the tab widget stays empty until OnInitialUpdate calls
// Refresh. Qt's parent links own the buttons, the filter box and the tabs, so the members are
// plain pointers.
CViewLogData::CViewLogData(CDocLogData &doc, QWidget *parent) : QWidget(parent), doc_(doc)
{
    setObjectName(QStringLiteral("CViewLogData"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *row = new QHBoxLayout;
    filter_label_ = new QLabel(vqxw::load_string(kLogViewFilterLabel), this);
    filter_edit_ = new QLineEdit(this);
    filter_edit_->setObjectName(QStringLiteral("filter"));
    filter_edit_->setFixedWidth(160);
    // The captions stand in the order of command_t, because the loop below uses one index for the
    // caption, the button slot and the command. Entry 3, for instance, labels the button that runs
    // kCmdHistogram. A command put into the enum needs its caption at the same position.
    const unsigned captions[kCmdCount] = {vqxw::IDS_LOGDATA_CMD_INFO, vqxw::IDS_LOGDATA_CMD_GRAPH, vqxw::IDS_LOGDATA_CMD_REPORT,
                                          vqxw::IDS_LOGDATA_CMD_HISTOGRAM, vqxw::IDS_LOGDATA_CMD_MAP,
                                          vqxw::IDS_LOGDATA_CMD_CAMERAS, vqxw::IDS_LOGDATA_CMD_SAVE,
                                          vqxw::IDS_LOGDATA_CMD_APPEND, vqxw::IDS_LOGDATA_CMD_DELETE};
    for (int c = 0; c < kCmdCount; ++c) {
        auto *button = new QToolButton(this);
        button->setText(vqxw::load_string(captions[c]));
        button->setAutoRaise(true);
        // c is captured by value, so the button keeps its own command number after the loop has
        // moved on.
        connect(button, &QToolButton::clicked, this,
                [this, c] { RunCommand(static_cast<command_t>(c)); });
        buttons_[c] = button;
        row->addWidget(button);
    }
    row->addSpacing(12);
    row->addWidget(filter_label_);
    row->addWidget(filter_edit_);
    row->addStretch(1);
    layout->addLayout(row);
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("tabs"));
    layout->addWidget(tabs_, 1);
    // Until OnInitialUpdate sets initialised_, a tab change does nothing here; the first page is
    // then chosen by an explicit SelectPage.
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
        if (initialised_) SelectPage(index);
    });
}

CViewLogData::~CViewLogData()
{
    // The children go after this class: nothing of theirs may call back into it.
    tabs_->blockSignals(true);
    // The callback set in Refresh captures this and reads browser_ through CurrentKind. The lists
    // are deleted by the QWidget base, when browser_ is already gone, so the callback has to be
    // dropped here.
    for (CReportCtrl *list : lists_) list->SetParent(nullptr);
    if (timer_ != 0) killTimer(timer_);
    // listening_ is set after a successful registration, so the removal matches an earlier add
    // with the same function and pointer. Change events still queued for the view are discarded by
    // Qt when the object is destroyed.
    if (listening_ && doc_.GetDatabase() != nullptr)
        vqxdb_pair_list_remove(doc_.GetDatabase(), &CViewLogData::OnDatabaseChanged, this);
}

// The order matters: Refresh creates the tabs that SelectPage chooses from, and the database
// callback is registered once the lists have had their first fill. If Refresh fails and leaves no
// tabs, SelectPage returns at its range check.
void CViewLogData::OnInitialUpdate()
{
    Refresh();
    // PageIndex gives a negative number when there is no history page; the first tab is taken
    // then.
    const int history = browser_.PageIndex(VQXDB_TYPE_DATA);
    initialised_ = true;
    SelectPage(history >= 0 ? history : 0);
    if (doc_.GetDatabase() != nullptr) {
        // A failed registration is reported but does not stop the view. It then hears of no
        // database changes, and the lists are reread when the filter changes.
        const int rc = vqxdb_pair_list_add(doc_.GetDatabase(), &CViewLogData::OnDatabaseChanged, this);
        if (rc != 0)
            ShowErrorMessageText(static_cast<uint32_t>(rc), QString(), this);
        else
            listening_ = true;
    }
    // The filter box is polled once in 1000 ms rather than on each keystroke, so several letters
    // typed within one period cost a single refresh.
    timer_ = startTimer(kFilterPeriodMs);
}

void CViewLogData::OnDatabaseChanged(void *user)
{
    // Touches no widget or member of the view: postEvent may be called from any thread, and Qt
    // takes ownership of the event and deletes it after delivery.
    QCoreApplication::postEvent(static_cast<CViewLogData *>(user), new QEvent(kLogViewChanged));
}

void CViewLogData::customEvent(QEvent *event)
{
    if (event->type() == kLogViewChanged) {
        // Posted events are delivered in the thread the view lives in, so the lists may be changed
        // here. The code is ignored because Refresh has already shown its error box.
        Refresh();
        return;
    }
    QWidget::customEvent(event);
}

void CViewLogData::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == timer_) {
        CheckFilter();
        return;
    }
    QWidget::timerEvent(event);
}

void CViewLogData::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    for (CReportCtrl *list : lists_) LayoutColumns(list);
}

CReportCtrl *CViewLogData::PageList(int index) const
{
    // Gives null for -1, so callers can pass currentIndex() straight in when there is no tab, and
    // have to test the result.
    return index >= 0 && static_cast<size_t>(index) < lists_.size() ? lists_[static_cast<size_t>(index)]
                                                                    : nullptr;
}

// The name column takes what the three others and the scroll bar leave. With a width of 1000 and a
// scroll bar of 17, records get 100, each time column 180 and the name 1000 - 100 - 360 - 17 =
// 523. Widths under 200 are counted as 200, so in a very narrow view the columns are wider than
// the tabs.
void CViewLogData::LayoutColumns(CReportCtrl *list)
{
    const int w = std::max(200, tabs_->width());
    const int scroll = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int records = w / 10, times = w * 18 / 100;
    list->SetColumnWidth(0, std::max(40, w - records - 2 * times - scroll));
    list->SetColumnWidth(1, records);
    list->SetColumnWidth(2, times);
    list->SetColumnWidth(3, times);
}

// Rereads the tables through browser_ and fills the lists again, the hidden ones included, so that
// changing tabs needs no reading of rows. The first call, a changed filter and a database change
// all come through here.
int CViewLogData::Refresh()
{
    doc_.set_title(doc_.title());
    // The cast goes from the frame interface to its widget side; without a frame the pointer is
    // null, the cast stays null and the title is skipped.
    if (auto *frame = dynamic_cast<QWidget *>(LogDataPaneFrame(this))) frame->setWindowTitle(doc_.title());
    // On failure the function returns before any list is touched, so the tabs go on showing the
    // rows of the last good refresh.
    const int rc = browser_.Refresh(doc_.GetSite(), doc_.GetDatabase());
    if (rc != 0) {
        vqxw::message_box(this, vqxw::load_string(vqxw::IDS_LOGDATA_REFRESH_ERROR), QString(),
                          vqxw::MB_OK | vqxw::MB_ICONERROR);
        return rc;
    }
    // New pages get their tab at the end.
    const auto &pages = browser_.Pages();
    // Lists are added and not removed, so one index serves lists_, the tabs and the browser's
    // pages. With three lists and four pages, just the list for page 3 is made.
    for (size_t i = lists_.size(); i < pages.size(); ++i) {
        auto *list = new CReportCtrl(tabs_);
        list->setObjectName(QStringLiteral("list%1").arg(kLogViewListId));
        const unsigned titles[] = {vqxw::IDS_LOGDATA_COL_NAME, vqxw::IDS_LOGDATA_COL_RECORDS,
                                   vqxw::IDS_LOGDATA_COL_FROM, vqxw::IDS_LOGDATA_COL_TO};
        for (int c = 0; c < 4; ++c) {
            CReportModel::structSUBITEM def;
            def.title = vqxw::load_string(titles[c]).toStdString();
            // A provisional width; LayoutColumns sets the real one once the tab has been added.
            def.width = 100;
            // DefineColumn returns the number of the definition, and ActivateColumn puts that
            // definition at position c.
            const int d = list->DefineColumn(c, def);
            list->ActivateColumn(d, c);
        }
        // The callback asks for the kind of the current tab, not of the page this list was made
        // for. It can do so because the user clicks in the list that is showing.
        list->SetParent([this](CReportModel::notification &n) -> intptr_t {
            const int kind = CurrentKind();
            // The pages whose rows open on a double click: reports, alarms, info packs, notes.
            if (n.code == RCN_DBLCLICK && (kind == 2 || kind == 4 || kind == 5 || kind == 7))
                RunCommand(kCmdReport);
            // "Usuń" of the reports page follows the selected row.
            if (n.code == RCN_ITEMCHANGED && kind == 2) UpdateCommands();
            return 0;
        });
        lists_.push_back(list);
        // QTabWidget makes the first tab added current and signals it. With the signals on and
        // initialised_ set, that would run SelectPage in the middle of this loop. The earlier
        // blocking state is put back, not simply cleared.
        const bool block = tabs_->blockSignals(true);
        tabs_->addTab(list, vqxw::load_string(LogBrowserTabCaption(pages[i].kind)));
        tabs_->blockSignals(block);
        LayoutColumns(list);
    }
    for (size_t i = 0; i < pages.size(); ++i) FillPage(i);
    // Before initialised_ is set the text comes from SelectPage, which follows the first Refresh.
    // Here a failure leaves the old text without a box, and a current index of -1 is read as page
    // 0.
    if (initialised_) {
        QString text;
        if (browser_.StatusText(static_cast<size_t>(std::max(0, tabs_->currentIndex())),
                                doc_.GetDatabase(), &text) == 0)
            SetStatus(text);
    }
    return 0;
}

// Items go in at the end, in the order of page.rows. The commands depend on this: they use an
// item's number as its index in the rows, so filling in another order would make them act on the
// wrong table.
void CViewLogData::FillPage(size_t index)
{
    CReportCtrl *list = lists_[index];
    const log_browser_page_t &page = browser_.Pages()[index];
    list->DeleteAllItems();
    for (const log_browser_row_t &row : page.rows) {
        const int item = list->InsertItem(list->GetItemCount(), row.display.toUtf8().constData());
        list->SetItemText(item, 1, LogBrowserCountText(row.type, row.count).toStdString());
        list->SetItemTextEx(item, 2, LogBrowserTimeText(row.count, row.first, false).toStdString(),
                            row.first, true);
        list->SetItemTextEx(item, 3, LogBrowserTimeText(row.count, row.last, true).toStdString(),
                            row.last, true);
        list->SetItemData(item, row.type);
    }
}

void CViewLogData::SelectPage(int index)
{
    if (index < 0 || index >= tabs_->count()) return;
    // Reached both from code and from the tab signal. When the tab is changed from code the signal
    // is blocked, since its handler would enter SelectPage again, read the status text twice and
    // show a failure box twice.
    if (tabs_->currentIndex() != index) {
        const bool block = tabs_->blockSignals(true);
        tabs_->setCurrentIndex(index);
        tabs_->blockSignals(block);
    }
    QString text;
    // When the text cannot be had, the error message also takes its place in the status line, and
    // the buttons are still updated for the new page.
    if (browser_.StatusText(static_cast<size_t>(index), doc_.GetDatabase(), &text) != 0) {
        text = vqxw::load_string(vqxw::IDS_LOGDATA_PAGE_ERROR);
        vqxw::message_box(this, text, QString(), vqxw::MB_OK | vqxw::MB_ICONERROR);
    }
    SetStatus(text);
    UpdateCommands();
}

// The text is kept in status_ even when the view has no frame, so StatusText() can still return
// it.
void CViewLogData::SetStatus(const QString &text)
{
    status_ = text;
    if (CViewFrame *frame = LogDataPaneFrame(this)) frame->SetStatusText(text);
}

void CViewLogData::SetFilterText(const QString &text)
{
    filter_edit_->setText(text);
    // Applies the text at once instead of leaving it to the next timer tick, up to a second later.
    CheckFilter();
}

void CViewLogData::CheckFilter()
{
    // SetFilter tells whether the text differs from the last one. The timer comes here every
    // second, so without that test the tables would be reread every second.
    if (browser_.SetFilter(filter_edit_->text())) Refresh();
}

// ---- the page commands ----

int CViewLogData::CurrentKind() const
{
    // The commands go by the page's kind, not by the tab's position. With no tab or no matching
    // page the result is -1, which equals none of the kinds tested, so the commands tied to a kind
    // are off.
    const int index = tabs_->currentIndex();
    if (index < 0 || static_cast<size_t>(index) >= browser_.Pages().size()) return -1;
    return browser_.Pages()[static_cast<size_t>(index)].kind;
}

// The one rule for buttons, menu item and double clicks: UpdateCommands shows its result and
// RunCommand tests it again before acting. A kind allowed here needs its branch in RunCommand as
// well.
bool CViewLogData::CommandEnabled(command_t command) const
{
    const int kind = CurrentKind();
    switch (command) {
    case kCmdInfo: return logdata_file_info_dialog.available();
    case kCmdGraph: return kind == 1 && CDocLogData::CanOpenPane("CViewLogDataGraph");
    case kCmdHistogram: return kind == 1 && CDocLogData::CanOpenPane("CViewLogDataHistogram");
    case kCmdCameras: return kind == 6 && CDocLogData::CanOpenPane("CViewLogDataCameraImage");
    case kCmdMap:
        return browser_.HasGps() && (kind == 1 || kind == 5) &&
               CDocLogData::CanOpenPane("CViewLogDataMap");
    case kCmdReport:
        switch (kind) {
        case 1: return CDocLogData::CanOpenPane("CViewLogDataReportVar");
        case 2: case 6: return CDocLogData::CanOpenPane("CViewLogDataReportEvent");
        case 4: return CDocLogData::CanOpenPane("CViewLogDataAlarmEvent");
        case 5: return CDocLogData::CanOpenPane("CViewLogDataInfoPack");
        case 7: return CDocLogData::CanOpenPane("CViewLogDataNote");
        default: return false;
        }
    case kCmdSave:
    case kCmdAppend: return doc_.GetDatabase() != nullptr;
    case kCmdDelete: {
        if (kind == 1 || kind == 7) return true;
        if (kind != 2) return false;
        // Only the serial-number row is deleted from the reports page.
        const CReportCtrl *list = PageList(tabs_->currentIndex());
        // Looks at the first selected row alone. If row 1 is the serial-number row, selecting it
        // enables the command, while selecting rows 0 and 1 together does not. The index into
        // Pages() is in range because CurrentKind has just returned 2.
        const int item = list != nullptr ? list->GetFirstSelectedItem() : -1;
        const auto &rows = browser_.Pages()[static_cast<size_t>(tabs_->currentIndex())].rows;
        return item >= 0 && static_cast<size_t>(item) < rows.size() &&
               rows[static_cast<size_t>(item)].type == kLogViewSerialType;
    }
    default: return false;
    }
}

// Has to run after a change of page or, on the reports page, of selection; the buttons do not ask
// for their state themselves.
void CViewLogData::UpdateCommands()
{
    for (int c = 0; c < kCmdCount; ++c) buttons_[c]->setEnabled(CommandEnabled(static_cast<command_t>(c)));
    // "Usuń" shows on the pages it applies to.
    const int kind = CurrentKind();
    // On the reports page the button is visible but stays disabled until CommandEnabled finds the
    // serial-number row selected.
    buttons_[kCmdDelete]->setVisible(kind == 1 || kind == 2 || kind == 7);
}

// A true result can still come with an empty list, when the selected rows are of a type that this
// page does not delete; OnDelete therefore tests both.
bool CViewLogData::GetTablesToDelete(std::vector<log_table_ref_t> *out) const
{
    out->clear();
    const int index = tabs_->currentIndex();
    CReportCtrl *list = PageList(index);
    if (list == nullptr || list->GetItemCount() == 0) return false;
    if (list->GetFirstSelectedItem() < 0) {
        vqxw::message_box(const_cast<CViewLogData *>(this), vqxw::load_string(vqxw::IDS_LOGDATA_DELETE_CHOOSE),
                          QString(), vqxw::MB_OK | vqxw::MB_ICONERROR);
        return false;
    }
    const log_browser_page_t &page = browser_.Pages()[static_cast<size_t>(index)];
    for (int item = list->GetFirstSelectedItem(); item >= 0; item = list->GetNextSelectedItem(item)) {
        if (static_cast<size_t>(item) >= page.rows.size()) continue;
        const log_browser_row_t &row = page.rows[static_cast<size_t>(item)];
        if (page.kind == 1 || page.kind == 7) {
            out->push_back({row.type, row.name});
        } else if (page.kind == 2 && row.type == kLogViewSerialType && doc_.GetDatabase() != nullptr) {
            // The one row stands for every serial-number table.
            CLogDataLock lock(doc_.GetDatabase());
            // The lock must be held before the table list is walked. If it cannot be had the
            // deletion is given up, with no message from this function.
            if (!lock.Lock()) return false;
            vqxdb_iter_t it;
            // One selected row can yield several entries: with three named tables of the
            // serial-number type, three are added. Tables without a name are passed over.
            for (vqxdb_table_t *t = vqxdb_table_first(doc_.GetDatabase(), &it); t != nullptr;
                 t = vqxdb_table_next(doc_.GetDatabase(), &it))
                if (t->type == kLogViewSerialType && t->name != nullptr) out->push_back({t->type, t->name});
        }
    }
    return true;
}

// Nothing is deleted until the question, the choice of tables and the range dialog have all been
// passed; leaving at any of them ends the flow. The lists are not refreshed here, but when the
// database reports a change.
void CViewLogData::OnDelete()
{
    if (CurrentKind() < 0) return;
    if (vqxw::message_box(this, vqxw::load_string(vqxw::IDS_LOGDATA_DELETE_ASK), QString(),
                          vqxw::MB_YESNO | vqxw::MB_ICONWARNING) != vqxw::IDYES)
        return;
    std::vector<log_table_ref_t> tables;
    if (!GetTablesToDelete(&tables) || tables.empty()) return;
    // A data file is never deleted from.
    if (doc_.GetSite() == nullptr) return;
    CDialogLogDataRemove dialog(this);
    // The dialog needs its database, site and tables before DoModal; the range in m_from and m_to
    // is read after it closes with OK.
    dialog.m_database = doc_.GetDatabase();
    dialog.m_site = doc_.GetSite();
    dialog.m_tables = tables;
    if (dialog.DoModal() != vqxw::IDOK) return;
    if (doc_.DeleteTableData(tables, dialog.m_from, dialog.m_to, this))
        vqxw::message_box(this, vqxw::load_string(vqxw::IDS_LOGDATA_DELETED), QString(),
                          vqxw::MB_OK | vqxw::MB_ICONINFORMATION);
}

// Four rows with nothing selected, or with rows 1 and 3 selected, give the box and -1. A single
// row is taken as 0 even when it is not selected.
int CViewLogData::ChosenRow(unsigned message) const
{
    CReportCtrl *list = PageList(tabs_->currentIndex());
    if (list == nullptr || list->GetItemCount() == 0) return -1;
    if (list->GetItemCount() == 1) return 0;
    const int first = list->GetFirstSelectedItem();
    // A second selected item after the first means the choice is ambiguous, which is refused like
    // no choice at all.
    if (first < 0 || list->GetNextSelectedItem(first) >= 0) {
        vqxw::message_box(const_cast<CViewLogData *>(this), vqxw::load_string(message), QString(),
                          vqxw::MB_OK | vqxw::MB_ICONERROR);
        return -1;
    }
    return first;
}

std::vector<std::string> CViewLogData::SelectedNames() const
{
    std::vector<std::string> names;
    CReportCtrl *list = PageList(tabs_->currentIndex());
    const int index = tabs_->currentIndex();
    if (list == nullptr || index < 0) return names;
    // The names come from row.name, which identifies the table; the list shows row.display, so the
    // text of an item must not be used in its place.
    const auto &rows = browser_.Pages()[static_cast<size_t>(index)].rows;
    for (int item = list->GetFirstSelectedItem(); item >= 0; item = list->GetNextSelectedItem(item))
        if (static_cast<size_t>(item) < rows.size()) names.push_back(rows[static_cast<size_t>(item)].name);
    return names;
}

void CViewLogData::RunCommand(command_t command)
{
    // Needed because a double click arrives here without looking at any button, and the state may
    // have changed since the buttons were last updated.
    if (!CommandEnabled(command)) return;
    const int index = tabs_->currentIndex();
    // Without a tab just the commands on the whole document can run. The code below would turn -1
    // into a huge index into Pages().
    if (index < 0) {
        if (command == kCmdInfo) doc_.OnFileInfo(this);
        if (command == kCmdSave) doc_.OnSaveToNewFile(this);
        if (command == kCmdAppend) doc_.OnAppendToFile(this);
        return;
    }
    const int kind = CurrentKind();
    const auto &rows = browser_.Pages()[static_cast<size_t>(index)].rows;
    // Turns the -1 of ChosenRow into null, so a refused choice and a row number out of range end
    // the command in the same way.
    const auto row_at = [&](int item) -> const log_browser_row_t * {
        return item >= 0 && static_cast<size_t>(item) < rows.size() ? &rows[static_cast<size_t>(item)]
                                                                   : nullptr;
    };
    // The series names of the selected history rows, null-terminated.
    std::vector<std::string> names = SelectedNames();
    // The pointers lead into the strings of names, which must stay unchanged until the command
    // returns. Two selected rows give two names and the closing null; no selection gives the null
    // alone, and the graph, map and report calls still get that list.
    std::vector<const char *> series;
    for (const std::string &n : names) series.push_back(n.c_str());
    series.push_back(nullptr);

    switch (command) {
    case kCmdInfo: doc_.OnFileInfo(this); return;
    case kCmdSave: doc_.OnSaveToNewFile(this); return;
    case kCmdAppend: doc_.OnAppendToFile(this); return;
    case kCmdDelete: OnDelete(); return;
    case kCmdGraph: doc_.OpenGraph(series.data(), -1); return;
    case kCmdHistogram:
        if (const log_browser_row_t *r = row_at(ChosenRow(vqxw::IDS_LOGDATA_CHOOSE_HISTOGRAM)))
            doc_.OpenHistogram(r->name, r->type);
        return;
    case kCmdCameras: {
        // Several cameras may be opened together, so ChosenRow, which refuses more than one row,
        // is not used. At least one has to be selected, even on a page with a single row.
        if (names.empty()) {
            vqxw::message_box(this, vqxw::load_string(vqxw::IDS_LOGDATA_CHOOSE_CAMERA), QString(),
                              vqxw::MB_OK | vqxw::MB_ICONERROR);
            return;
        }
        QStringList cameras;
        for (const std::string &n : names) cameras << QString::fromStdString(n);
        doc_.OpenCameraImages(cameras, 1);
        return;
    }
    case kCmdMap:
        // CommandEnabled lets kinds 1 and 5 through, so the else branch is the info packs. A
        // further kind with a map would need its own branch here.
        if (kind == 1) {
            doc_.OpenMap(series.data(), -1);
        } else if (const log_browser_row_t *r = row_at(ChosenRow(vqxw::IDS_LOGDATA_CHOOSE_REPORT))) {
            doc_.OpenInfoPackMap(r->name, 0);
        }
        return;
    case kCmdReport: {
        // History rows are handled before ChosenRow, because a report may take several series and
        // ChosenRow would reject them.
        if (kind == 1) {
            doc_.OpenReport(series.data(), -1);
            return;
        }
        const log_browser_row_t *r = row_at(ChosenRow(vqxw::IDS_LOGDATA_CHOOSE_REPORT));
        if (r == nullptr) return;
        switch (kind) {
        case 2: case 6: doc_.OpenEventReport(r->name, r->type, QString()); return;
        case 4: doc_.OpenAlarmEvents(r->name); return;
        case 5: doc_.OpenInfoPackList(r->name, 0); return;
        case 7: doc_.OpenNote(r->name); return;
        default: return;
        }
    }
    default: return;
    }
}

// ---- the templates ----

void LogDataSetBrowserTemplates(vqxw::doc_template_registry &templates)
{
    // Gives factories to the templates of this view class and leaves the others as they are. The
    // document class picks the document: the file class gets CDocLogDataFDB, any other gets
    // CDocLogDataCache.
    for (const auto &tpl : templates.templates()) {
        if (tpl->view_class != QLatin1String(CViewLogData::kViewClass)) continue;
        const bool file = tpl->document_class == QLatin1String(CDocLogDataFDB::kClassName);
        if (file)
            tpl->make_document = [] { return std::make_unique<CDocLogDataFDB>(); };
        else
            tpl->make_document = [] { return std::make_unique<CDocLogDataCache>(); };
        tpl->make_view = [](vqxw::document &doc) -> QWidget * {
            // A document of another class gives no view instead of a view bound to the wrong data.
            auto *log_doc = dynamic_cast<CDocLogData *>(&doc);
            return log_doc != nullptr ? new CViewLogData(*log_doc) : nullptr;
        };
        tpl->make_frame = [](vqxw::document &doc, QWidget *view) -> QWidget * {
            CChildFrame *frame = LogDataChildFrame(view);
            if (frame == nullptr) return nullptr;
            // Created before OnInitialUpdate, which writes the first page's status text through
            // the frame.
            frame->CreateStatusBar();
            // The document's commands of the main menu ("Eksport" -> "SWAT") and the buttons'.
            if (auto *log_doc = dynamic_cast<CDocLogData *>(&doc))
                LogDataAddDocumentCommands(frame->Commands().commands(), *log_doc, view);
            if (auto *browser = qobject_cast<CViewLogData *>(view))
                frame->Commands().commands().on(
                    vqxw::ID_LOGDATA_DELETE,
                    [browser](unsigned) { browser->RunCommand(CViewLogData::kCmdDelete); },
                    [browser](vqxw::command_ui &ui) { ui.enable(browser->CommandEnabled(CViewLogData::kCmdDelete)); });
            // Comes last: the update looks up the view's frame for the title and the status text,
            // so the view must already be inside it.
            if (auto *browser = qobject_cast<CViewLogData *>(view)) browser->OnInitialUpdate();
            return frame;
        };
    }
}

#include "moc_view_log_data.cpp"
