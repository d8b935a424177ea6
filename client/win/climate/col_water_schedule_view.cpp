/*
 * Builds the watering schedule window and keeps it in step with the site's data. Setup creates the
 * lists once; from then on Refresh takes one snapshot of the site's watering state and hands it to
 * the planned list, the grid and the state cell in turn. Finished records come from the cached
 * table instead, and are read again when a run ends, when the table's markers move or when a
 * rebuild forces it. The button handlers collect the selected rows, turn them into plain values
 * and pass those to the source, which runs the dialogs and commands.
 */
#include "climate/col_water_schedule_view.h"

#include <QCheckBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>

#include <cstring>
#include <system_error>

#include "client/device.h"
#include "client/site_exchange.h"
#include "client/site_tables.h"
#include "climate/climate_string_ids.h"
#include "climate/col_water_dialog.h"
#include "climate/site_overview.h"
#include "common/sys/error.h"
#include "common/sys/sync.h"
#include "controls/child_frame.h"
#include "controls/format.h"
#include "controls/report_ctrl.h"
#include "controls/value_cell.h"
#include "db/tablelist.h"
#include "device/device_document.h"
#include "device/device_factory.h"
#include "device/device_generic.h"
#include "device/device_host.h"
#include "logdata/log_data_read.h"
#include "logdata/logdata_host.h"
#include "site/site.h"
#include "site/site_menu.h"
#include "ui/dialog_units.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_col_water_schedule_view.h"

namespace {

// The lists' styles as the form gives them to the report control.
constexpr uint32_t kPlannedStyle = 0x20b2, kGridStyle = 0x2130, kDoneStyle = 0x21b0;
// Each colour is registered in a list under its position here, so reordering the entries changes
// what an existing index shows.
constexpr QRgb kPalette[] = {qRgb(255, 0, 0), qRgb(255, 255, 255), qRgb(255, 165, 0), qRgb(0, 0, 0),
                             qRgb(212, 212, 212)};
// The finished list covers 48 h back and 24 h ahead.
constexpr int64_t kDoneBack = 172800, kDoneAhead = 86400;

// Holds the site by reference, so the site must outlive the source and the view that owns it.
class col_water_site_source : public CColWaterSource {
public:
    explicit col_water_site_source(CSite &site) : site_(site) {}

    // Returns false and leaves the output untouched when the site's exchange keeps no tables or
    // the watering table is not ready yet. Otherwise all fields are copied under one lock, so the
    // state, the running entry and the plan belong to the same moment.
    bool Snapshot(col_water_snapshot *out) override
    {
        auto *exchange = dynamic_cast<vqxc::table_exchange *>(&site_.exchange());
        if (exchange == nullptr)
            return false;
        vqxc_col_water_t &water = exchange->tables().water;
        if (!water.ready)
            return false;
        // A lock failure is thrown and not returned as false, because Refresh takes false to mean
        // an empty schedule.
        if (sys_mutex_lock(&water.mutex) != 0)
            throw std::system_error(SYS_ERROR_LOCK_VIOLATION, std::system_category(),
                                    "watering lock");
        out->state = water.state;
        out->running = water.current_count != 0;
        // Copied even when nothing is running; the running flag tells whether the entry counts.
        out->entry = water.running;
        std::memcpy(out->block, water.block, sizeof out->block);
        out->revision = water.revision;
        out->planned = water.planned;
        sys_mutex_unlock(&water.mutex);
        return true;
    }

    // On false the caller's name is left as it was.
    bool DeviceName(uint32_t device_id, QString *name) override
    {
        CDeviceGeneric *device = FindDevice(site_, int(device_id), false);
        if (device == nullptr)
            return false;
        *name = device->GetName();
        return true;
    }

    // The menu lock is held for the whole walk, so the device list cannot change under the loop.
    // Each device's own lock is taken inside it, which sets the order: menu first, then device.
    std::vector<std::pair<uint32_t, QString>> Controllers() override
    {
        std::vector<std::pair<uint32_t, QString>> out;
        CSiteMenu *menu = site_.Menu();
        if (menu == nullptr)
            return out;
        std::lock_guard<std::recursive_mutex> hold(menu->MenuLock());
        for (const auto &item : menu->Devices()) {
            auto *device = dynamic_cast<CDeviceGeneric *>(item->device.get());
            if (device == nullptr || device->GetType() != kColWaterControllerType ||
                device->LibraryDevice() == nullptr)
                continue;
            // The record pointer is looked at under the device's lock; only the answer is kept,
            // never the pointer.
            device->Lock();
            const bool has_record = device->LibraryDevice()->record() != nullptr;
            device->Unlock();
            if (has_record)
                out.emplace_back(uint32_t(device->GetId()), device->GetName());
        }
        return out;
    }

    // The markers are written only if the table is found, so on false the caller's values stay as
    // they were. The database lock is released on both outcomes once it has been taken.
    bool DoneMarkers(int32_t *update_id, uint32_t *newest) override
    {
        vqxdb_t *db = LogDataSiteCache(&site_);
        if (db == nullptr || vqxdb_lock(db, true) != 0)
            return false;
        const vqxdb_table_t *table = vqxdb_table_find(db, kColWaterDoneTable, kColWaterDoneTableName);
        if (table != nullptr) {
            *update_id = table->update_id;
            *newest = table->t_newest;
        }
        vqxdb_unlock(db);
        return table != nullptr;
    }

    int ReadDone(int32_t from, int32_t to, std::vector<std::vector<uint8_t>> *rows) override
    {
        return ColWaterReadDoneRecords(site_, from, to, rows);
    }

    int Send(QWidget *parent, uint8_t operation,
             const std::vector<vqx_water_plan_entry_t> &entries) override
    {
        // The temporary host lives until the end of this statement, which covers the whole
        // command.
        return ColWaterSiteHost(site_)->Send(parent, operation, entries);
    }

    int AddSet(QWidget *parent, bool change, const std::vector<water_section_item> &items,
               int64_t start, uint8_t kind, uint16_t amount) override
    {
        // The dialog takes the host by reference, so a local keeps it alive until the dialog
        // returns.
        std::unique_ptr<CColWaterHost> host = ColWaterSiteHost(site_);
        return RunColWaterAddSet(parent, *host, change, items, start, kind, amount);
    }

    int64_t Now() override { return QDateTime::currentSecsSinceEpoch(); }

private:
    CSite &site_;
};

// Hour of the day in local time, 0 to 23. Setup uses it for the grid's first column and
// ColWaterGrid receives the same function, so headings and cells agree on time zone and daylight
// saving.
int local_hour_of(int64_t t) { return QDateTime::fromSecsSinceEpoch(t).time().hour(); }

} // namespace

std::unique_ptr<CColWaterSource> ColWaterSiteSource(CSite &site)
{
    return std::make_unique<col_water_site_source>(site);
}

// A source passed in wins; otherwise one is made from the document's site. With neither, source_
// stays null. The lists do not exist until Setup runs, so handlers that can fire earlier check
// set_up_ or rows_.
CViewColWateringSchedule::CViewColWateringSchedule(CDocDevice &document,
                                                   std::unique_ptr<CColWaterSource> source,
                                                   QWidget *parent)
    : CViewDeviceData(document, IDD, parent),
      form_(std::make_unique<Ui::CViewColWateringScheduleForm>()), source_(std::move(source))
{
    wantsToolBar = false;
    form_->setupUi(this);
    if (!source_ && Site() != nullptr)
        source_ = ColWaterSiteSource(*Site());
    connect(form_->id1702, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(form_->id1703, &QPushButton::clicked, this, [this] { OnEdit(); });
    connect(form_->id1769, &QPushButton::clicked, this, [this] { OnDelete(); });
    connect(form_->id1872, &QPushButton::clicked, this, [this] { OnPause(); });
    connect(form_->id2098, &QPushButton::clicked, this, [this] { OnResume(); });
    // The clicked signal is sent for the user's clicks and not for setChecked, so Setup can tick
    // the box without starting a rebuild.
    connect(form_->id2691, &QCheckBox::clicked, this, [this] { OnGroup(); });
    connect(form_->id3020, &QLineEdit::textChanged, this, [this] { OnFilterChanged(); });
}

// This body runs before the QWidget base destroys the child widgets, so the list that rows_ works
// on still exists here. rows_ is null if Setup never ran.
CViewColWateringSchedule::~CViewColWateringSchedule()
{
    // The row records go with the list's rows.
    if (rows_)
        rows_->Clear();
}

// Finds a button by the object name the form gives it, so id 1702 is looked up as "id1702". An id
// with no push button behind it gives null.
QPushButton *CViewColWateringSchedule::Button(unsigned id) const
{
    return findChild<QPushButton *>(QStringLiteral("id%1").arg(id));
}

QLineEdit *CViewColWateringSchedule::Filter() const { return form_->id3020; }
QCheckBox *CViewColWateringSchedule::GroupBox() const { return form_->id2691; }

// Puts a report list in the place of a form widget and gives it that widget's object name. The
// view is the list's parent and deletes it.
CReportCtrl *CViewColWateringSchedule::MakeList(unsigned place, uint32_t style, bool palette)
{
    QWidget *placeholder = findChild<QWidget *>(QStringLiteral("id%1").arg(place));
    auto *list = new CReportCtrl(this, style);
    list->setObjectName(QStringLiteral("id%1").arg(place));
    if (placeholder != nullptr) {
        // For a moment both widgets carry the same name; clearing the placeholder's makes later
        // lookups by id find the list.
        placeholder->setObjectName(QString());
        placeholder->hide();
    }
    list->setFrameShape(QFrame::StyledPanel);
    list->setFocusPolicy(Qt::StrongFocus);
    list->SetItemHeight(list->GetRowHeight() + 2);
    list->SetProperty(3, reinterpret_cast<intptr_t>(""));
    if (palette)
        for (int i = 0; i < int(std::size(kPalette)); ++i)
            list->InsertColor(i, kPalette[i]);
    list->show();
    return list;
}

// Runs its body once; later calls return at the top. The lists must exist before set_up_ is set,
// since Layout and Refresh use them without checking them for null.
void CViewColWateringSchedule::Setup()
{
    if (set_up_)
        return;
    group_ = true;
    form_->id2691->setChecked(group_);
    // Defines a column and, if active, shows it at the position equal to its definition number.
    const auto column = [](CReportCtrl *list, int definition, unsigned title, int width,
                           bool active) {
        CReportModel::structSUBITEM c;
        c.title = vqxw::load_string(title).toStdString();
        c.width = width;
        list->DefineColumn(definition, c);
        if (active)
            list->ActivateColumn(definition, definition);
    };
    planned_ = MakeList(IDC_PLANNED, kPlannedStyle, true);
    column(planned_, 0, vqxw::IDS_COL_WATER_COL_START, 120, true);
    column(planned_, 1, vqxw::IDS_COL_WATER_COL_SECTIONS, 200, true);
    column(planned_, 2, vqxw::IDS_COL_WATER_COL_AMOUNT, 150, true);
    column(planned_, 3, vqxw::IDS_COL_WATER_COL_DURATION, 150, true);
    column(planned_, 4, vqxw::IDS_COL_WATER_COL_STATUS, 200, true);
    column(planned_, 5, vqxw::IDS_COL_WATER_COL_MODE, 200, false);
    // A change of selection decides whether edit and delete are available. The callback is
    // installed before rows_ exists, which UpdateButtons allows for by returning early.
    planned_->SetParent([this](CReportModel::notification &n) -> intptr_t {
        if (n.code == RCN_ITEMCHANGED)
            UpdateButtons();
        return 0;
    });
    rows_ = std::make_unique<CColWaterPlannedList>(*planned_);

    grid_ = MakeList(IDC_GRID, kGridStyle, true);
    // The start time and hour are fixed here and used for both the headings below and the cells in
    // RefreshGrid; changing one without the other would put waterings under the wrong hour.
    grid_built_ = source_ ? source_->Now() : 0;
    grid_hour_ = local_hour_of(grid_built_);
    column(grid_, 0, vqxw::IDS_COL_WATER_COL_DEVICE, 100, true);
    for (int i = 1; i <= 24; ++i) {
        CReportModel::structSUBITEM c;
        // With a start hour of 22, column 1 is (22 + 0) % 24 = 22, column 3 is 24 % 24 = 0 and
        // column 24 is 45 % 24 = 21.
        c.title = std::to_string((grid_hour_ + i - 1) % 24);
        c.width = 32;
        grid_->DefineColumn(i, c);
        grid_->ActivateColumn(i, i);
    }
    if (source_)
        for (const auto &[id, name] : source_->Controllers()) {
            grid_->AddItem(name.toStdString().c_str());
            // The position in grid_devices_ is the grid's row number: ColWaterGrid gets this
            // vector and answers with row indexes. Both must be filled in the same order.
            grid_devices_.push_back(id);
        }

    done_ = MakeList(IDC_DONE, kDoneStyle, false);
    column(done_, 0, vqxw::IDS_COL_WATER_COL_START, 120, true);
    column(done_, 1, vqxw::IDS_COL_WATER_COL_END, 120, true);
    column(done_, 2, vqxw::IDS_COL_WATER_COL_SECTIONS, 200, true);
    column(done_, 3, vqxw::IDS_COL_WATER_COL_AMOUNT, 100, true);
    column(done_, 4, vqxw::IDS_COL_WATER_COL_DURATION, 100, true);
    column(done_, 5, vqxw::IDS_COL_WATER_COL_STATUS, 200, true);

    // The same exchange of placeholder and real widget as in MakeList, done by hand because this
    // is a text cell and not a list.
    QWidget *state_place = form_->id3896;
    state_ = new CStaticTextDisplay(this);
    state_->setObjectName(QStringLiteral("id%1").arg(IDC_STATE));
    state_place->setObjectName(QString());
    state_place->hide();
    state_->show();

    const QString site = Site() != nullptr ? Site()->GetDisplayName() : QString();
    const QString title = vqxw::load_string(vqxw::IDS_COL_WATER_TITLE).replace(QLatin1String("%s"), site);
    SiteViewSetTitle(*this, title);
    if (Frame() != nullptr) {
        Frame()->SetMinTrackSize(900, 400);
        Frame()->SetRestoreOnActivate(true);
    }
    const vqxw::dialog_units du(font());
    resize(du.x(628), du.y(283));
    // Must come before the calls below: Layout and Refresh return at once while it is false.
    set_up_ = true;
    Layout();
    Refresh();
    // Refresh ends with this call too, but returns early without a source; here the buttons get
    // their first state in that case as well.
    UpdateButtons();
}

bool CViewColWateringSchedule::InitView()
{
    Setup();
    return true;
}

// The argument is ignored, so the lists are refreshed whatever the device's condition.
bool CViewColWateringSchedule::UpdateView(bool)
{
    // The frame is fitted to the dialog's size.
    SiteViewFitFrameOnce(*this, fitted_);
    Refresh();
    return false;
}

// The function holds the bare source pointer and does not own it, so it must not be kept longer
// than the view. Without a source it reports every name as unknown.
col_water_name_fn CViewColWateringSchedule::NameFn()
{
    CColWaterSource *source = source_.get();
    return [source](uint32_t id, QString *name) {
        return source != nullptr && source->DeviceName(id, name);
    };
}

// Does nothing before Setup or without a source. One snapshot serves all parts, so they cannot
// show different moments of the watering state.
void CViewColWateringSchedule::Refresh()
{
    if (!set_up_ || !source_)
        return;
    col_water_snapshot s;
    const bool has = source_->Snapshot(&s);
    // Without watering tables an empty snapshot is shown, so old rows do not stay on screen.
    if (!has)
        s = col_water_snapshot{};
    RefreshPlanned(s);
    RefreshGrid(s);
    // The server writes a finished record when a run ends: read the table again then.
    const bool ended = was_running_ && (!s.running || s.entry.id != running_id_);
    was_running_ = s.running;
    running_id_ = s.entry.id;
    // The first refresh forces a read because done_read_ is still false.
    RefreshDone(ended || !done_read_);
    RefreshState(s);
    // Rows may have gone with their selection.
    UpdateButtons();
}

void CViewColWateringSchedule::RefreshPlanned(const col_water_snapshot &s)
{
    rows_->Refresh(s, group_, filter_, NameFn(), QLatin1Char(FormatDecimalSeparator()));
}

// Redraws only when the plan's revision has changed. The filter and the grouping play no part in
// the grid.
void CViewColWateringSchedule::RefreshGrid(const col_water_snapshot &s)
{
    // grid_valid_ lets the first call through even if its revision equals the initial 0.
    if (grid_valid_ && s.revision == grid_revision_)
        return;
    grid_valid_ = true;
    grid_revision_ = s.revision;
    for (int item = 0; item < grid_->GetItemCount(); ++item)
        for (int c = 1; c <= 24; ++c) {
            grid_->SetItemText(item, c, std::string());
            grid_->SetItemColor(item, c, -1, -1);
        }
    for (const col_water_grid_cell &cell :
         ColWaterGrid(s.planned, grid_devices_, grid_built_, grid_hour_, local_hour_of)) {
        grid_->SetItemText(cell.row, cell.column, cell.text.toStdString());
        grid_->SetItemColor(cell.row, cell.column, -1, cell.color);
    }
}

// Unless forced, compares the table's two markers with those of the last read and returns if both
// are equal, which spares a read on most data changes.
void CViewColWateringSchedule::RefreshDone(bool force)
{
    int32_t update = 0;
    uint32_t newest = 0;
    const bool exists = source_->DoneMarkers(&update, &newest);
    if (!force) {
        if (!exists) {
            // No table: nothing finished to show.
            if (done_->GetItemCount() != 0)
                done_->DeleteAllItems();
            // Markers from an earlier table no longer count, so a table that appears later is read
            // whatever its markers are.
            done_valid_ = false;
            return;
        }
        if (done_valid_ && update == done_update_ && newest == done_newest_)
            return;
    }
    // Cleared before the read, so after a failure the list is empty and shows no outdated rows.
    done_->DeleteAllItems();
    // Set before the result is known, so a failed first read is not forced again on every refresh.
    done_read_ = true;
    const int64_t now = source_->Now();
    std::vector<std::vector<uint8_t>> records;
    // The window moves with the clock: at second 1000000 it runs from 827200 to 1086400.
    const int rc = source_->ReadDone(int32_t(now - kDoneBack), int32_t(now + kDoneAhead), &records);
    // The markers after the read (it brings the cache up to date); a failed read waits for
    // them to change.
    done_valid_ = source_->DoneMarkers(&done_update_, &done_newest_);
    if (rc != 0)
        return;
    // The filter is applied to the records after reading, so a new filter needs a forced pass
    // through here although the table is unchanged.
    for (const col_water_done_row &r :
         ColWaterDoneRows(records, filter_, QLatin1Char(FormatDecimalSeparator()))) {
        std::string start, end;
        FormatDateTime(start, r.start);
        FormatDateTime(end, r.end);
        const int item = done_->AddItem(start.c_str());
        done_->SetItemText(item, 1, end);
        done_->SetItemText(item, 2, r.text.toStdString());
        done_->SetItemText(item, 3, r.amount.toStdString());
        done_->SetItemText(item, 4, r.duration.toStdString());
        done_->SetItemText(item, 5, r.status.toStdString());
    }
}

// Pause and resume depend on the group's state alone; edit and delete follow the selection in
// UpdateButtons.
void CViewColWateringSchedule::RefreshState(const col_water_snapshot &s)
{
    const col_water_state_look look = ColWaterStateLook(s.state);
    state_->SetText(look.text);
    state_->SetTextColor(look.red ? kValueCellRed : kValueCellYellow);
    form_->id1872->setEnabled(look.pause);
    form_->id2098->setEnabled(look.resume);
}

void CViewColWateringSchedule::UpdateButtons()
{
    if (!rows_)
        return;
    const col_water_buttons b = ColWaterButtons(rows_->Selected());
    form_->id1703->setEnabled(b.edit);
    form_->id1769->setEnabled(b.remove);
}

// Opens the entry dialog in new mode with no sections chosen. The list is not touched here; a new
// watering appears with a later refresh.
void CViewColWateringSchedule::OnAdd()
{
    if (source_)
        source_->AddSet(this, false, {}, 0, 1, 0);
}

// The pointers refer to records kept with the planned list's rows, so use them before anything can
// refresh that list.
std::vector<const col_water_row *> CViewColWateringSchedule::ChosenRows()
{
    if (!rows_ || !source_)
        return {};
    std::vector<const col_water_row *> selected = rows_->Selected();
    if (selected.empty())
        UpdateButtons();
    return selected;
}

void CViewColWateringSchedule::OnEdit()
{
    const std::vector<const col_water_row *> selected = ChosenRows();
    if (selected.empty())
        return;
    // Section names are looked up and the start, kind and amount are copied before the dialog
    // opens, so the dialog does not depend on rows that a refresh may replace meanwhile.
    const col_water_edit edit = ColWaterEditItems(selected, NameFn());
    if (edit.items.empty())
        return;
    source_->AddSet(this, true, edit.items, edit.base.t, edit.base.amount_type, edit.base.amount);
}

void CViewColWateringSchedule::OnDelete()
{
    const std::vector<const col_water_row *> selected = ChosenRows();
    if (selected.empty())
        return;
    // The entries are copied out before the question is shown: a refresh while it is open may
    // remove the selected rows, and the copies still name what the user chose.
    const std::vector<vqx_water_plan_entry_t> entries = ColWaterDeleteEntries(selected);
    if (vqxw::message_box(this, vqxw::load_string(vqxw::IDS_COL_WATER_DELETE_ASK), QString(),
                          vqxw::MB_YESNO | vqxw::MB_ICONQUESTION) != vqxw::IDYES)
        return;
    if (source_->Send(this, VQX_WATER_DELETE, entries) != 0)
        vqxw::message_box(this, vqxw::load_string(vqxw::IDS_COL_WATER_DELETE_FAILED), QString(),
                          vqxw::MB_OK | vqxw::MB_ICONERROR);
}

// The command goes out with no entries because it concerns the group and not single waterings.
// Without a source nothing is sent and no message appears.
void CViewColWateringSchedule::OnPause()
{
    if (source_ && source_->Send(this, VQX_WATER_PAUSE, {}) != 0)
        vqxw::message_box(this, vqxw::load_string(vqxw::IDS_COL_WATER_PAUSE_FAILED), QString(),
                          vqxw::MB_OK | vqxw::MB_ICONERROR);
}

void CViewColWateringSchedule::OnResume()
{
    if (source_ && source_->Send(this, VQX_WATER_RESUME, {}) != 0)
        vqxw::message_box(this, vqxw::load_string(vqxw::IDS_COL_WATER_RESUME_FAILED), QString(),
                          vqxw::MB_OK | vqxw::MB_ICONERROR);
}

void CViewColWateringSchedule::OnGroup()
{
    group_ = form_->id2691->isChecked();
    if (!set_up_)
        return;
    Rebuild();
}

// The text is put in upper case and trimmed before the comparison, so typing a space after "zt"
// still gives "ZT" and causes no rebuild. A filter entered before Setup is kept for the first
// refresh.
void CViewColWateringSchedule::OnFilterChanged()
{
    const QString filter = form_->id3020->text().toUpper().trimmed();
    if (filter == filter_)
        return;
    filter_ = filter;
    if (!set_up_)
        return;
    Rebuild();
}

// Leaves the grid out, since it ignores both filter and grouping. The running flag and id are not
// updated either, so a run that ended meanwhile is still noticed by the next Refresh.
void CViewColWateringSchedule::Rebuild()
{
    // The snapshot may be the same as last time while the filter or grouping is new, so rows_ has
    // to forget before it is given the data again.
    rows_->Forget();
    done_valid_ = false;
    col_water_snapshot s;
    if (!source_->Snapshot(&s))
        s = col_water_snapshot{};
    RefreshPlanned(s);
    RefreshDone(true);
    UpdateButtons();
}

// Stacks the button row, the grid, the planned list, the title of the finished list and the
// finished list from top to bottom. The x and y positions accumulate, so the order of the calls is
// the order on screen.
void CViewColWateringSchedule::Layout()
{
    if (!set_up_)
        return;
    const vqxw::dialog_units du(font());
    const int margin_x = du.x(5), margin_y = du.y(5);
    const int button_w = std::max(form_->id1702->sizeHint().width(), du.x(50));
    const int row_h = std::max(form_->id1702->sizeHint().height(), du.y(14));
    int x = margin_x;
    const auto place = [&](QWidget *w, int width) {
        w->setGeometry(x, margin_y, width, row_h);
        x += width + margin_x;
    };
    place(state_, button_w * 3 / 2);
    place(form_->id1872, button_w);
    place(form_->id2098, button_w);
    place(form_->id1702, button_w);
    place(form_->id1703, button_w);
    place(form_->id1769, button_w);
    place(form_->id3722, form_->id3722->sizeHint().width());
    place(form_->id3020, du.x(80));
    place(form_->id2691, button_w * 3 / 2);
    const int width = std::max(0, this->width() - 2 * margin_x);
    int y = margin_y + row_h + margin_y;
    // One row per controller and two more: at a row height of 20, three controllers give 20 * 5 =
    // 100 pixels.
    const int grid_h = grid_->GetRowHeight() * (int(grid_devices_.size()) + 2);
    grid_->setGeometry(margin_x, y, width, grid_h);
    y += grid_h + margin_y;
    const int label_h = form_->id3863->sizeHint().height();
    // What remains after three margins and the label is split two to one: 300 pixels give the
    // planned list 200 and the finished list 100. In a very low window the clamp to 0 prevents
    // negative heights.
    const int rest = std::max(0, height() - y - 2 * margin_y - label_h - margin_y);
    const int planned_h = rest * 2 / 3;
    planned_->setGeometry(margin_x, y, width, planned_h);
    y += planned_h + margin_y;
    form_->id3863->setGeometry(margin_x, y, width, label_h);
    y += label_h + margin_y;
    done_->setGeometry(margin_x, y, width, std::max(0, height() - margin_y - y));
}

// The same dialog units as the resize in Setup; keep the two in step.
QSize CViewColWateringSchedule::sizeHint() const
{
    const vqxw::dialog_units du(font());
    return QSize(du.x(628), du.y(283));
}

// Can arrive before Setup, when Layout returns at once; Setup calls Layout itself to make up for
// that.
void CViewColWateringSchedule::resizeEvent(QResizeEvent *event)
{
    CViewDeviceData::resizeEvent(event);
    Layout();
}

// Saving the view's state is answered here and does not reach the base class; other messages go on
// to it.
intptr_t CViewColWateringSchedule::on_message(unsigned msg, uintptr_t wparam, intptr_t lparam)
{
    if (msg == vqxw::WM_SAVE_VIEW_STATE) {
        SiteViewSaveState(*this, lparam, kCommand);
        return 0;
    }
    return CViewDeviceData::on_message(msg, wparam, lparam);
}

#include "moc_col_water_schedule_view.cpp"
