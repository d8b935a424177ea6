// The notes view (view_log_notes.h).
#include "logdata/view_log_notes.h"

#include "logdata/log_pane.h"
#include "logdata/log_pickers.h"

#include <QAction>
#include <QComboBox>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPen>
#include <QPrinter>
#include <QPushButton>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "common/sys/time.h"
#include "controls/child_frame.h"
#include "controls/client_config.h"
#include "controls/client_settings.h"
#include "controls/controls_host.h"
#include "controls/error_box.h"
#include "controls/format.h"
#include "controls/pdf_writer.h"
#include "controls/profile_view.h"
#include "controls/report_ctrl.h"
#include "controls/view_frame.h"
#include "controls/worker.h"
#include "db/table_types.h"
#include "db/tablelist.h"
#include "db/vqxdb.h"
#include "logdata/log_data_read.h"
#include "logdata/log_time_range.h"
#include "logdata/logdata_host.h"
#include "logdata/logdata_string_ids.h"
#include "ui/command.h"
#include "ui/dialog.h"
#include "ui/doc_template.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_view_log_notes.h"

namespace {

// The fixed columns of the notes list: title and width.
struct notesview_column_t {
    unsigned title;
    int width;
};
constexpr notesview_column_t notesview_columns[CViewLogDataNote::kFieldColumn] = {
    {vqxw::IDS_NOTES_COL_MODIFIED, 100}, {vqxw::IDS_NOTES_DESCRIPTION, 200},
    {vqxw::IDS_NOTES_COL_FROM, 100},     {vqxw::IDS_NOTES_COL_TO, 100},
    {vqxw::IDS_NOTES_DEVICE, 100}};
constexpr int notesview_field_width = 100;
constexpr int notesview_poll_ms = 1000;

std::string notesview_no_seconds(int32_t t)
{
    std::string out;
    FormatDateTimeNoSeconds(out, static_cast<uint32_t>(t));
    return out;
}

QString notesview_text(unsigned id) { return vqxw::load_string(id); }

QString notesview_pair(unsigned id, const QString &value)
{
    return QStringLiteral("%1: %2").arg(notesview_text(id), value);
}

using notesview_self = LogDataPaneSelf<CViewLogDataNote>;

// The devices' list in a sorted list's order.
bool notesview_entry_less(const std::pair<QString, int> &a, const std::pair<QString, int> &b)
{
    return LogDataListLess(a.first, b.first);
}

} // namespace

// What a print keeps from its start to its end (device units).
struct CViewLogDataNote::print_state_t {
    int left = 0, top = 0, right = 0, bottom = 0, line = 1, pen = 1;
    int pages = 1;
    QFont font;
    QString caption;
    vqxdb_note_t note;
    std::string from, to, created;
    std::vector<std::vector<std::string>> fields; // the wrapped lines of every field
    log_note_page_plan_t plan;
    bool signature = true;
    QString user;
    QString printed;
};

CViewLogDataNote::CViewLogDataNote(CDocLogData &doc, QWidget *parent)
    : vqxw::window<QWidget>(parent), doc_(doc), form_(new Ui::CViewLogDataNote)
{
    form_->setupUi(this);
    setObjectName(QStringLiteral("CViewLogDataNote"));
    sys_event_init(&event_);
    event_made_ = sys_event_create(&event_, 0, 0, nullptr) == 0;
    for (QDateTimeEdit *e : {form_->id3745, form_->id3747})
        e->setDateRange(QDate(1969, 12, 31), QDate(2038, 1, 19));
    connect(form_->id3744, &QComboBox::activated, this, [this](int index) { SetRange(index); });
    connect(form_->id2804, &QComboBox::activated, this,
            [this](int index) { SetDeviceFilter(form_->id2804->itemText(index)); });
    connect(form_->id3479, &QPushButton::clicked, this, [this] { Reload(); });
    // A changed picker sets its end of the range (the date of one picker and the time of its
    // partner make the instant); the notes are read again only on "Zaktualizuj" or a choice.
    for (QDateTimeEdit *e : {form_->id3745, form_->id3746, form_->id3747, form_->id3748})
        connect(e, &QDateTimeEdit::dateTimeChanged, this, [this] {
            if (!showing_) ReadPickers();
        });
    details_ = new CReportCtrl(this, RCS_SHOWSELALWAYS);
    details_->setObjectName(QStringLiteral("id%1").arg(kDetailsId));
    list_ = new CReportCtrl(this, RCS_TOOLTIPS | RCS_SHOWSELALWAYS);
    list_->setObjectName(QStringLiteral("id%1").arg(kListId));
    list_->SetFocusSelectionColors();
    const notesview_self self{this, alive_};
    list_->SetParent([self](CReportModel::notification &n) -> intptr_t {
        if (self && n.code == RCN_ITEMCHANGED) {
            self->FillDetails();
            self->UpdateCommands();
        }
        return 0;
    });
    Layout();
}

CViewLogDataNote::~CViewLogDataNote()
{
    *alive_ = false;
    StopWatcher();
    if (listening_ && doc_.GetDatabase() != nullptr)
        vqxdb_pair_list_remove(doc_.GetDatabase(), &CViewLogDataNote::DatabaseChangeCallback, this);
    listening_ = false;
    list_->SetParent({});
    if (event_made_) sys_event_destroy(&event_);
    LogDataSetCurrentView(nullptr, this);
}

void CViewLogDataNote::SetTableName(const std::string &table)
{
    std::lock_guard<std::mutex> guard(table_lock_);
    table_ = table;
}

QComboBox *CViewLogDataNote::RangeBox() const { return form_->id3744; }
QComboBox *CViewLogDataNote::DeviceBox() const { return form_->id2804; }

QDateTimeEdit *CViewLogDataNote::Picker(unsigned id) const
{
    return findChild<QDateTimeEdit *>(QStringLiteral("id%1").arg(id));
}

int64_t CViewLogDataNote::Now() const
{
    return clock ? clock() : static_cast<int64_t>(sys_time_now());
}

std::string CViewLogDataNote::TypeName() const
{
    std::string name = table_;
    const std::string prefix = LogDataSiteOwnName(doc_.GetSite()).toStdString() + "/";
    if (doc_.GetSite() != nullptr && name.compare(0, prefix.size(), prefix) == 0) name.erase(0, prefix.size());
    return name;
}

log_note_type_t CViewLogDataNote::LoadNoteType() const
{
    if (noteType) return noteType();
    log_note_type_t type;
    const std::string name = TypeName();
    LogDataWithServerConfig(doc_.GetSite(), [&](const cfg_node_t *config) {
        type = LogNoteTypeFromConfig(config, name);
    });
    return type;
}

void CViewLogDataNote::OnInitialUpdate()
{
    frame_ = LogDataPaneFrame(this);
    if (frame_ != nullptr) {
        tool_bar_ = frame_->CreateToolBar(kToolBar, kToolBarStyle, kBarStyle, 0, 0);
        if (tool_bar_ == nullptr) return;
        // The buttons' labels, text beside the icons, each as wide as the first.
        const std::pair<unsigned, unsigned> labels[] = {
            {kCmdAdd, vqxw::IDS_NOTES_ADD},        {kCmdEdit, vqxw::IDS_NOTES_EDIT},
            {kCmdExport, vqxw::IDS_NOTES_EXPORT},  {kCmdExportPdf, vqxw::IDS_NOTES_EXPORT_PDF},
            {kCmdPrint, vqxw::IDS_NOTES_PRINT}};
        tool_bar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        for (QAction *action : tool_bar_->actions()) {
            const unsigned id = vqxw::action_command(action);
            if (action->isSeparator() || id == 0) continue;
            for (const auto &[command, text] : labels)
                if (command == id) action->setText(notesview_text(text));
        }
        int first_width = 0;
        for (QAction *action : tool_bar_->actions()) {
            auto *button = qobject_cast<QToolButton *>(tool_bar_->widgetForAction(action));
            if (button == nullptr) continue;
            if (first_width == 0) first_width = button->sizeHint().width();
            button->setMinimumWidth(first_width);
        }
        vqxw::command_map &commands = frame_->Commands().commands();
        const notesview_self self{this, alive_};
        const auto selected = [self](vqxw::command_ui &ui) {
            ui.enable(self && self->Document().GetSite() != nullptr && self->SelectedNote() != nullptr);
        };
        commands.on(kCmdAdd, [self](unsigned) { if (self) self->OnAddNote(); },
                    [self](vqxw::command_ui &ui) { ui.enable(self && self->Document().GetSite() != nullptr); });
        commands.on(kCmdEdit, [self](unsigned) { if (self) self->OnEditNote(); }, selected);
        commands.on(kCmdExport, [self](unsigned) { if (self) self->OnExportSelected(); }, selected);
        commands.on(kCmdExportPdf, [self](unsigned) { if (self) self->OnExportPdf(); }, selected);
        for (unsigned id : {kCmdPrint, kCmdPrintDirect})
            commands.on(id, [self](unsigned) { if (self) self->OnFilePrint(); }, selected);
        commands.on(kCmdPreview, [self](unsigned) { if (self) self->OnFilePrintPreview(); }, selected);
        if (auto *child = dynamic_cast<CChildFrame *>(frame_)) child->SetRestoreOnActivate(true);
    }
    int32_t oldest = 0, newest = 0;
    DataSpan(&oldest, &newest);
    range_ = DefaultTimeRangePresetAt(oldest, newest, Now());
    from_ = 0;
    to_ = static_cast<int32_t>(Now());
    const CProfileView::ProfileWnd *record = LogDataApplyingRecord();
    if (record != nullptr && record->kind == CProfileView::kNotes) RestoreState(*record);
    ShowRange();
    UpdateTitle();
    CreateLists();
    FillDeviceList();
    for (int p = 0; p < kTimeRangePresetCount; ++p) form_->id3744->addItem(TimeRangePresetText(p), p);
    form_->id3744->setCurrentIndex(range_);
    Reload();
    StartWatcher();
    initialised_ = true;
    if (doc_.GetDatabase() != nullptr) {
        const int rc = vqxdb_pair_list_add(doc_.GetDatabase(), &CViewLogDataNote::DatabaseChangeCallback, this);
        if (rc != 0)
            ShowErrorMessageText(static_cast<uint32_t>(rc), QString(), this);
        else
            listening_ = true;
    }
    Layout();
    LogDataSetCurrentView(this);
    UpdateCommands();
}

void CViewLogDataNote::UpdateTitle()
{
    const QString title = notesview_text(vqxw::IDS_NOTES_TITLE) + QStringLiteral(": ") +
                          QString::fromStdString(TypeName());
    setWindowTitle(title);
    if (auto *w = dynamic_cast<QWidget *>(frame_)) w->setWindowTitle(title);
}

void CViewLogDataNote::CreateLists()
{
    const QStringList details = {notesview_text(vqxw::IDS_NOTES_COL_NUMBER),
                                 notesview_text(vqxw::IDS_NOTES_COL_NAME),
                                 notesview_text(vqxw::IDS_LOG_REPORT_COL_VALUE)};
    const int widths[] = {50, 200, -1};
    for (int c = 0; c < 3; ++c) {
        CReportModel::structSUBITEM def;
        def.title = details[c].toStdString();
        def.width = widths[c];
        if (def.width < 0) {
            const int scroll = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
            def.width = std::max(50, details_->width() - 2 * details_->frameWidth() - scroll - 275);
        }
        details_->ActivateColumn(details_->DefineColumn(c, def), c);
    }
    for (int c = 0; c < kFieldColumn; ++c) {
        CReportModel::structSUBITEM def;
        def.title = notesview_text(notesview_columns[c].title).toStdString();
        def.width = notesview_columns[c].width;
        list_->ActivateColumn(list_->DefineColumn(c, def), c);
    }
    AddRecordColumns();
    list_->SortItems(2, true);
}

void CViewLogDataNote::AddRecordColumns()
{
    type_ = LoadNoteType();
    for (const std::string &name : LogNoteFieldColumns(type_)) {
        CReportModel::structSUBITEM def;
        def.title = name;
        def.width = notesview_field_width;
        const int c = list_->GetColumnCount();
        list_->ActivateColumn(list_->DefineColumn(c, def), c);
    }
}

void CViewLogDataNote::FillDeviceList()
{
    std::vector<std::pair<QString, int>> devices = LogDataSiteDevices(doc_.GetSite());
    std::stable_sort(devices.begin(), devices.end(), notesview_entry_less);
    QComboBox *box = form_->id2804;
    const bool block = box->blockSignals(true);
    box->clear();
    box->addItem(QString(), 0);
    for (const auto &[name, id] : devices) box->addItem(name, id);
    int current = 0;
    for (int i = 1; i < box->count() && !device_filter_.isEmpty(); ++i)
        if (box->itemText(i) == device_filter_) current = i;
    box->setCurrentIndex(current);
    box->blockSignals(block);
}

void CViewLogDataNote::DataSpan(int32_t *oldest, int32_t *newest) const
{
    *oldest = 0;
    *newest = static_cast<int32_t>(Now());
    vqxdb_t *db = doc_.GetDatabase();
    if (db == nullptr || vqxdb_lock(db, false) != 0) return;
    int32_t t = 0;
    if (vqxdb_table_get_time_min(db, nullptr, &t) == 0) *oldest = t;
    if (vqxdb_table_get_time_max(db, nullptr, &t) == 0) *newest = t;
    vqxdb_unlock(db);
}

void CViewLogDataNote::SetRange(int choice)
{
    range_ = choice;
    if (form_->id3744->currentIndex() != choice) form_->id3744->setCurrentIndex(choice);
    Reload();
}

void CViewLogDataNote::SetDeviceFilter(const QString &device)
{
    device_filter_ = device;
    Reload();
}

void CViewLogDataNote::ReadPickers()
{
    from_ = LogPickerRead32(form_->id3745, form_->id3746);
    to_ = LogPickerRead32(form_->id3747, form_->id3748);
}

void CViewLogDataNote::ShowRange()
{
    showing_ = true;
    LogPickerWrite(form_->id3745, form_->id3746, from_);
    LogPickerWrite(form_->id3747, form_->id3748, to_);
    showing_ = false;
}

void CViewLogDataNote::RestoreState(const CProfileView::ProfileWnd &record)
{
    SetTableName(record.tableName);
    from_ = static_cast<int32_t>(record.timeMin);
    to_ = static_cast<int32_t>(record.timeMax);
    range_ = std::clamp(record.timeSpan, 0, kTimeRangePresetCount - 1);
    ShowRange();
}

void CViewLogDataNote::Reload()
{
    LogPickersEnable(range_, form_->id3745, form_->id3746, form_->id3747, form_->id3748);
    ReadPickers();
    int32_t oldest = 0, newest = 0;
    DataSpan(&oldest, &newest);
    LogPresetApply(range_, &from_, &to_, oldest, newest, Now());
    ShowRange();
    const bool had_details = details_->GetItemCount() > 0;
    FillList();
    FillDetails();
    if (initialised_ && !had_details && details_->GetItemCount() > 0) Layout();
    UpdateCommands();
}

bool CViewLogDataNote::TableTime(int32_t *newest)
{
    vqxdb_t *db = doc_.GetDatabase();
    std::string table;
    {
        std::lock_guard<std::mutex> guard(table_lock_);
        table = table_;
    }
    if (db == nullptr || vqxdb_lock(db, false) != 0) return false;
    bool ok = false;
    if (vqxdb_table_t *t = vqxdb_table_find(db, VQXDB_TYPE_NOTE, table.c_str()))
        ok = vqxdb_table_get_time_max(db, t, newest) == 0;
    vqxdb_unlock(db);
    return ok;
}

void CViewLogDataNote::RememberTableTime()
{
    int32_t t = 0;
    newest_ = TableTime(&t) ? t : 0;
}

bool CViewLogDataNote::HasTableChanged()
{
    int32_t t = 0;
    return TableTime(&t) && newest_.load() < t;
}

const vqxdb_note_t *CViewLogDataNote::SelectedNote() const
{
    const int item = list_->GetFirstSelectedItem();
    if (item < 0) return nullptr;
    const intptr_t index = list_->GetItemData(item);
    return index >= 0 && static_cast<size_t>(index) < notes_.size() ? &notes_[static_cast<size_t>(index)]
                                                                     : nullptr;
}

int CViewLogDataNote::FindFieldColumn(const std::string &key) const
{
    for (int c = kFieldColumn; c < list_->GetColumnCount(); ++c)
        if (list_->GetColumnTitle(c) == key) return c;
    return -1;
}

void CViewLogDataNote::FillList()
{
    ++fills_;
    const vqxdb_note_t *selected = SelectedNote();
    const uint32_t keep = selected != nullptr ? selected->id : 0;
    list_->SetRedraw(false);
    list_->DeleteAllItems();
    notes_.clear();
    fields_.clear();
    RememberTableTime();
    const auto done = [this] {
        list_->SetRedraw(true);
    };
    if (auto *cache = dynamic_cast<CDocLogDataCache *>(&doc_);
        cache != nullptr && doc_.GetSite() != nullptr &&
        cache->UpdateCacheForTables(VQXDB_TYPE_NOTE, {QString::fromStdString(table_)}, from_, to_, false,
                                    false, this, false) == 0) {
        done();
        return;
    }
    vqxdb_t *db = doc_.GetDatabase();
    if (db == nullptr || vqxdb_lock(db, false) != 0) {
        done();
        return;
    }
    bool ok = LogDataServedBySite(db) || vqxdb_table_find(db, VQXDB_TYPE_NOTE, table_.c_str()) != nullptr;
    ok = ok && ReadNotesInRange(doc_.GetSite(), db, table_.c_str(), from_, to_, &notes_) == 0;
    ok = ok && ReadNoteEntitiesInRange(doc_.GetSite(), db, table_.c_str(), from_, to_, &fields_) == 0;
    if (vqxdb_unlock(db) != 0) ok = false;
    if (!ok) {
        notes_.clear();
        fields_.clear();
        done();
        return;
    }
    int keep_row = -1;
    std::vector<int> item_of_note(notes_.size(), -1);
    for (size_t i = 0; i < notes_.size(); ++i) {
        const vqxdb_note_t &n = notes_[i];
        if (!device_filter_.isEmpty() && device_filter_.toStdString() != n.device) continue;
        const int item = list_->InsertItem(list_->GetItemCount(), "");
        list_->SetItemTextEx(item, 0, notesview_no_seconds(n.t), n.t, true);
        list_->SetItemText(item, 1, n.name);
        list_->SetItemTextEx(item, 2, notesview_no_seconds(n.time_from), n.time_from, true);
        list_->SetItemTextEx(item, 3, notesview_no_seconds(n.time_to), n.time_to, true);
        list_->SetItemText(item, 4, n.device);
        list_->SetItemData(item, static_cast<intptr_t>(i));
        item_of_note[i] = item;
        if (keep != 0 && n.id == keep) keep_row = item;
    }
    // The field values: the row of their note (the same as the record before when the note id
    // repeats), the column of their name (a new one at the end when none has it).
    uint32_t last_id = 0;
    int last_item = -1;
    bool have_last = false;
    for (const vqxdb_note_entity_t &f : fields_) {
        if (!have_last || f.note_id != last_id) {
            last_item = -1;
            for (size_t i = 0; i < notes_.size(); ++i)
                if (notes_[i].id == f.note_id && item_of_note[i] >= 0) last_item = item_of_note[i];
            last_id = f.note_id;
            have_last = true;
        }
        if (last_item < 0) continue;
        int c = FindFieldColumn(f.key_col);
        if (c < 0) {
            CReportModel::structSUBITEM def;
            def.title = f.key_col;
            def.width = notesview_field_width;
            c = list_->GetColumnCount();
            list_->ActivateColumn(list_->DefineColumn(c, def), c);
        }
        list_->SetItemText(last_item, c, f.data_col);
    }
    list_->ReSort();
    const int count = list_->GetItemCount();
    if (count > 0) {
        const int item = keep_row >= 0 ? keep_row : list_->GetItemFromRow(list_->GetRowCount() - 1);
        list_->SelectItem(item, false);
        list_->EnsureVisible(item, false);
    }
    done();
}

void CViewLogDataNote::FillDetails()
{
    details_->SetRedraw(false);
    details_->DeleteAllItems();
    const vqxdb_note_t *note = SelectedNote();
    if (note != nullptr) {
        std::vector<const vqxdb_note_entity_t *> own;
        for (const vqxdb_note_entity_t &f : fields_)
            if (f.note_id == note->id) own.push_back(&f);
        for (size_t k = 0; k < own.size(); ++k) {
            const int item = details_->InsertItem(details_->GetItemCount(), "");
            details_->SetItemTextEx(item, 0, std::to_string(k + 1), static_cast<int>(k + 1), true);
        }
        std::vector<bool> named(own.size(), false);
        for (const vqxdb_note_entity_t *f : own) {
            const int row = LogNoteDetailsRow(type_, f->key_col, named);
            const int item = details_->GetItemFromRow(row);
            details_->SetItemText(item, 1, f->key_col);
            details_->SetItemText(item, 2, f->data_col);
            named[static_cast<size_t>(row)] = true;
        }
    }
    details_->SetRedraw(true);
}

void CViewLogDataNote::UpdateCommands()
{
    if (frame_ != nullptr) frame_->Commands().update_tool_bars();
}

// ---- the watcher ----

void CViewLogDataNote::DatabaseChangeCallback(void *view)
{
    auto *self = static_cast<CViewLogDataNote *>(view);
    if (self->event_made_) sys_event_set(&self->event_);
}

unsigned CViewLogDataNote::WatchThread(void *view)
{
    auto *self = static_cast<CViewLogDataNote *>(view);
    while (!self->stop_) {
        int signalled = 0;
        if (sys_event_wait_with_timeout(&self->event_, notesview_poll_ms, &signalled) != 0) break;
        if (self->stop_) break;
        if (signalled == 0 || !self->HasTableChanged()) continue;
        // The writer's other records (the note's fields) come a moment later: wait for them,
        // but end at once when asked to stop.
        const int64_t until = static_cast<int64_t>(sys_tick_ms()) + self->watchDelayMs.load();
        while (!self->stop_) {
            const int64_t left = until - static_cast<int64_t>(sys_tick_ms());
            if (left <= 0) break;
            int again = 0;
            sys_event_wait_with_timeout(&self->event_, static_cast<uint32_t>(left), &again);
        }
        if (self->stop_) break;
        vqxw::post_message(self, kMsgCommand, IDC_UPDATE);
    }
    return 0;
}

void CViewLogDataNote::StartWatcher()
{
    StopWatcher();
    if (!event_made_) return;
    stop_ = false;
    thread_ = BeginWorkerThread(&CViewLogDataNote::WatchThread, this, 0, 0, WORKER_CREATE_SUSPENDED);
    if (thread_ == nullptr) return;
    thread_->m_bAutoDelete = false;
    thread_->ResumeThread();
}

void CViewLogDataNote::StopWatcher()
{
    if (thread_ == nullptr) return;
    stop_ = true;
    sys_event_set(&event_);
    unsigned code = 0;
    thread_->Join(&code);
    delete thread_;
    thread_ = nullptr;
}

// ---- the editor ----

bool CViewLogDataNote::OpenEditorPath(const QString &path)
{
    if (openEditor) return openEditor(path);
    vqxw::doc_template_registry *docs = LogDataDocuments();
    if (docs == nullptr) return false;
    for (const auto &tpl : docs->templates())
        if (tpl->document_class == QLatin1String("CDocNoteEditor"))
            return docs->open_document(tpl.get(), path) != nullptr;
    return false;
}

int CViewLogDataNote::OnAddNote()
{
    CSite *site = doc_.GetSite();
    if (site == nullptr) return 0;
    OpenEditorPath(QStringLiteral("%1:").arg(LogDataSiteId(site)));
    return 0;
}

int CViewLogDataNote::OnEditNote()
{
    CSite *site = doc_.GetSite();
    const vqxdb_note_t *note = SelectedNote();
    if (site == nullptr || note == nullptr) return 0;
    OpenEditorPath(QStringLiteral("%1:0:%2:%3")
                       .arg(LogDataSiteId(site))
                       .arg(note->id)
                       .arg(QString::fromStdString(table_)));
    return 0;
}

// ---- exports ----

std::vector<int> CViewLogDataNote::SelectedRows() const
{
    std::vector<int> items;
    for (int row = 0; row < list_->GetRowCount(); ++row) {
        const int item = list_->GetItemFromRow(row);
        const std::vector<int> &selected = list_->SelectedList();
        if (std::find(selected.begin(), selected.end(), item) != selected.end()) items.push_back(item);
    }
    return items;
}

QString CViewLogDataNote::AskPath(bool pdf)
{
    if (exportPath) return exportPath(pdf);
    const QString title = notesview_text(1714);
    if (!pdf) {
        QString path = QFileDialog::getSaveFileName(this, title, QString(),
                                                    QStringLiteral("CSV (*.csv);;TXT (*.txt);;All Files (*)"));
        if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".csv");
        return path;
    }
    const std::time_t now = static_cast<std::time_t>(Now());
    std::tm tm{};
    localtime_r(&now, &tm);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "_%02d%02d%02d%02d%02d%02d.pdf", (tm.tm_year - 100) % 100,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    QString path = QFileDialog::getSaveFileName(this, title, QString::fromStdString(TypeName()) + QLatin1String(stamp),
                                                QStringLiteral("PDF (*.pdf)"));
    if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".pdf");
    return path;
}

int CViewLogDataNote::OnExportSelected()
{
    if (SelectedNote() == nullptr) return 0;
    const QString path = AskPath(false);
    return path.isEmpty() ? 0 : ExportTo(path.toStdString());
}

int CViewLogDataNote::ExportTo(const std::string &path)
{
    return list_->ExportSelected(path, report_export_is_csv(path));
}

int CViewLogDataNote::OnExportPdf()
{
    if (SelectedNote() == nullptr) return 0;
    const QString path = AskPath(true);
    if (path.isEmpty()) return 0;
    const int rc = ExportPdfTo(path.toStdString());
    if (rc == 0) {
        if (openFile)
            openFile(path);
        else
            QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    }
    return rc;
}

int CViewLogDataNote::ExportPdfTo(const std::string &path)
{
    const std::vector<int> items = SelectedRows();
    if (items.empty()) return 0;
    CPdfHelper pdf;
    pdf.SetTitle(QStringLiteral("%1: %2")
                     .arg(notesview_text(vqxw::IDS_NOTES_TYPE), QString::fromStdString(TypeName()))
                     .toStdString());
    pdf.BeginDocument();
    const auto add = [&pdf](const QString &text, bool bold) { pdf.AddParagraph(text.toStdString(), bold, false); };
    for (size_t k = 0; k < items.size(); ++k) {
        const int item = items[k];
        const auto cell = [&](int c) { return QString::fromStdString(list_->GetItemText(item, c)); };
        if (k > 0) {
            add(QString(), false);
            add(QString(), false);
        }
        QString heading = notesview_text(vqxw::IDS_NOTES_NOTE);
        if (items.size() > 1) heading = QStringLiteral("%1. ").arg(k + 1) + heading;
        add(heading, true);
        if (!cell(1).isEmpty()) add(notesview_pair(vqxw::IDS_NOTES_DESCRIPTION, cell(1)), false);
        add(QStringLiteral("%1: %2 - %3").arg(notesview_text(vqxw::IDS_NOTES_PERIOD), cell(2), cell(3)), false);
        add(notesview_pair(vqxw::IDS_NOTES_MODIFIED, cell(0)), false);
        if (!cell(4).isEmpty()) add(notesview_pair(vqxw::IDS_NOTES_DEVICE, cell(4)), false);
        add(QString(), false);
        add(notesview_text(vqxw::IDS_NOTES_DATA), true);
        for (int c = kFieldColumn; c < list_->GetColumnCount(); ++c)
            add(QStringLiteral("%1: %2").arg(QString::fromStdString(list_->GetColumnTitle(c)), cell(c)), false);
    }
    if (!pdf.SaveToFile(path)) {
        report_show_error(this, 1190);
        return 1190;
    }
    return 0;
}

// ---- printing ----

int CViewLogDataNote::PrintTo(QPagedPaintDevice &device)
{
    const vqxdb_note_t *note = SelectedNote();
    if (note == nullptr) return 0;
    print_state_t s;
    s.note = *note;
    // The printable area's offset on the sheet and its size in device units.
    const QPageLayout layout = device.pageLayout();
    const int dpi_x = device.logicalDpiX(), dpi_y = device.logicalDpiY();
    const QRect full = layout.fullRectPixels(dpi_x);
    const QRect paint = layout.paintRectPixels(dpi_x);
    const int offset_x = paint.left() - full.left();
    const int offset_y = static_cast<int>(static_cast<int64_t>(layout.paintRectPixels(dpi_y).top() -
                                                               layout.fullRectPixels(dpi_y).top()));
    const int horz = device.width(), vert = device.height();
    s.left = std::max(offset_x, horz / 20);
    s.top = std::max(offset_y, vert / 30);
    s.right = horz - 2 * s.left;
    s.bottom = vert - 2 * s.top;
    s.font = QFont(font().family());
    s.font.setPointSizeF(8);
    const QFontMetrics metrics(s.font, &device);
    s.line = std::max(1, static_cast<int>((metrics.height() + metrics.leading()) * 1.2));
    s.pen = std::max(1, static_cast<int>(dpi_x / 130.7705));
    s.caption = frame_ != nullptr ? dynamic_cast<QWidget *>(frame_)->windowTitle() : windowTitle();
    s.from = notesview_no_seconds(note->time_from);
    s.to = notesview_no_seconds(note->time_to);
    s.created = notesview_no_seconds(note->t);
    const int width = s.right - s.left;
    const auto measure = [&metrics](const std::string &t) {
        return metrics.horizontalAdvance(QString::fromStdString(t));
    };
    std::vector<int> lines;
    for (int row = 0; row < details_->GetRowCount(); ++row) {
        const int item = details_->GetItemFromRow(row);
        const std::string text = details_->GetItemText(item, 1) + ": " + details_->GetItemText(item, 2);
        s.fields.push_back(LogNoteWrap(text, width, measure));
        lines.push_back(static_cast<int>(s.fields.back().size()));
    }
    // The pages from the same pass the print makes, so that every field has its page.
    s.plan = LogNotePagePlan(lines, s.top, s.line, s.bottom);
    s.pages = s.plan.pages;
    const CClientConfig *config = GetClientConfig();
    s.signature = config == nullptr || config->m_showSignature != 0;
    s.user = LogDataLoggedUserName(doc_.GetSite());
    if (doc_.GetSite() == nullptr) s.user = ControlsFirstLoggedUser();
    std::string now;
    FormatDateTime(now, static_cast<uint32_t>(Now()));
    s.printed = QString::fromStdString(now);
    QPainter painter(&device);
    for (int page = 1; page <= s.pages; ++page) {
        if (page > 1) device.newPage();
        PrintPage(painter, s, page);
    }
    return s.pages;
}

void CViewLogDataNote::PrintPage(QPainter &painter, const print_state_t &s, int page) const
{
    painter.setFont(s.font);
    painter.setPen(Qt::black);
    int y = s.top;
    const auto line_rect = [&](int at) { return QRect(s.left, at, s.right - s.left, 2 * s.line); };
    const auto text = [&](int at, const QString &t, int align = Qt::AlignLeft) {
        painter.drawText(line_rect(at), align | Qt::AlignTop | Qt::TextSingleLine, t);
    };
    text(y, s.caption);
    text(y, QStringLiteral("%1/%2").arg(page).arg(s.pages), Qt::AlignRight);
    y += s.line * 3 / 2;
    painter.save();
    painter.setPen(QPen(Qt::black, s.pen, Qt::SolidLine));
    painter.drawLine(s.left, y, s.right, y);
    painter.restore();
    y += s.line * 3 / 2;
    const QString name = QString::fromStdString(s.note.name), device = QString::fromStdString(s.note.device);
    if (page == 1 && !name.isEmpty()) text(y, notesview_pair(vqxw::IDS_NOTES_DESCRIPTION, name));
    y += s.line;
    if (page == 1)
        text(y, QStringLiteral("%1: %2 - %3")
                    .arg(notesview_text(vqxw::IDS_NOTES_PERIOD), QString::fromStdString(s.from),
                         QString::fromStdString(s.to)));
    y += s.line;
    if (page == 1) text(y, notesview_pair(vqxw::IDS_NOTES_CREATED, QString::fromStdString(s.created)));
    y += s.line;
    if (page == 1 && !device.isEmpty()) text(y, notesview_pair(vqxw::IDS_NOTES_DEVICE, device));
    y += s.line;
    y += 2 * s.line;
    // The fields where the plan put them; the others only move y as on their own page.
    int field_page = 0;
    y = s.top + static_cast<int>(kNotePrintFirstFieldLines * s.line);
    for (size_t i = 0; i < s.fields.size(); ++i) {
        field_page = s.plan.page_of_field[i];
        for (const std::string &l : s.fields[i]) {
            if (field_page == page - 1) text(y, QString::fromStdString(l));
            y += s.line;
        }
        if (i + 1 < s.fields.size() && s.plan.page_of_field[i + 1] != field_page)
            y = s.top + static_cast<int>(kNotePrintPageFieldLines * s.line);
    }
    if (y > s.bottom) y = s.top + static_cast<int>(kNotePrintPageFieldLines * s.line);
    if (page == s.pages && s.signature) {
        const QString signature =
            s.user.isEmpty()
                ? vqxw::format_text(notesview_text(3994), s.printed)
                : vqxw::format_text(notesview_text(3993), s.printed, s.user);
        text(y + s.line, signature);
    }
}

void CViewLogDataNote::OnFilePrint()
{
    if (SelectedNote() == nullptr) return;
    LogDataPrint(this, false, [this](QPrinter &printer) { PrintTo(printer); });
}

void CViewLogDataNote::OnFilePrintPreview()
{
    if (SelectedNote() == nullptr) return;
    LogDataPrintPreview(this, [this](QPrinter &printer) { PrintTo(printer); });
}

// ---- messages and layout ----

intptr_t CViewLogDataNote::on_message(unsigned msg, uintptr_t wparam, intptr_t lparam)
{
    switch (msg) {
    case kMsgCommand:
        if (wparam == IDC_UPDATE) Reload();
        return 0;
    case kMsgDatabaseChanged:
        if (event_made_) sys_event_set(&event_);
        return 0;
    case vqxw::WM_RENEW_DB_CALLBACK:
        if (initialised_ && doc_.GetDatabase() != nullptr) {
            vqxdb_pair_list_remove(doc_.GetDatabase(), &CViewLogDataNote::DatabaseChangeCallback, this);
            const int rc = vqxdb_pair_list_add(doc_.GetDatabase(), &CViewLogDataNote::DatabaseChangeCallback, this);
            listening_ = rc == 0;
            if (rc != 0) ShowErrorMessageText(static_cast<uint32_t>(rc), QString(), this);
        }
        return 0;
    case vqxw::WM_SAVE_VIEW_STATE: {
        if (lparam == 0) return 0;
        auto &record = *reinterpret_cast<CProfileView::ProfileWnd *>(lparam);
        if (doc_.GetSite() == nullptr) {
            record.keep = 0;
            return 0;
        }
        record.kind = CProfileView::kNotes;
        record.site = LogDataSiteOwnName(doc_.GetSite()).toStdString();
        record.tableName = table_;
        record.timeMin = static_cast<uint32_t>(from_);
        record.timeMax = static_cast<uint32_t>(to_);
        record.timeSpan = range_;
        record.keep = 1;
        return 0;
    }
    default:
        return vqxw::window<QWidget>::on_message(msg, wparam, lparam);
    }
}

void CViewLogDataNote::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Layout();
}

void CViewLogDataNote::Layout()
{
    const QRect c = rect();
    const QRect d = form_->id2804->geometry();
    const int gap = d.height() / 2;
    const int free = c.bottom() - 2 * gap - c.top() - d.bottom();
    int rows = details_->GetItemCount();
    if (rows < 1) rows = 10;
    const int details = std::max(0, std::min(free * 7 / 10, details_->GetRowHeight() * (rows + 3)));
    list_->setGeometry(c.left(), d.bottom() + gap, c.width(),
                       std::max(0, c.bottom() - details - c.top() - d.bottom() - gap - 1));
    details_->setGeometry(c.left(), c.bottom() - details - c.top() - 1, c.width(), details);
    if (details_->GetColumnCount() == 3) {
        const int scroll = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        details_->SetColumnWidth(2, std::max(50, details_->width() - 2 * details_->frameWidth() - scroll - 275));
    }
}

// ---- the template ----

void LogDataSetNoteTemplate(vqxw::doc_template_registry &templates)
{
    LogDataSetPaneFactories<CViewLogDataNote>(templates, false);
    // The view opens on the document it is asked from, with its table; an open view of the same
    // table is brought forward instead.
    LogDataSetPaneOpener(CViewLogDataNote::kViewClass,
                         [](CDocLogData &doc, vqxw::doc_template &t, const log_pane_request_t &r) {
                             for (QWidget *open : doc.views()) {
                                 auto *notes = qobject_cast<CViewLogDataNote *>(open);
                                 if (notes == nullptr || notes->TableName() != r.table) continue;
                                 if (QWidget *frame = doc.frame_of(open)) {
                                     frame->show();
                                     frame->raise();
                                     frame->activateWindow();
                                 }
                                 return true;
                             }
                             return LogDataAddPane<CViewLogDataNote>(
                                 doc, t, [&r](CViewLogDataNote &pane) { pane.SetTableName(r.table); });
                         });
}

#include "moc_view_log_notes.cpp"
