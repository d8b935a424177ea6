// The ZT620E's work-cycle scheduler (zt620e_scheduler.h).
#include "climate/zt620e_scheduler.h"

#include <QFileInfo>
#include <QMdiArea>
#include <QPointer>

#include <string>

#include "climate/climate_string_ids.h"
#include "climate/zt620_device.h"
#include "climate/zt620e_step_dialog.h"
#include "common/sys/time.h"
#include "controls/child_frame.h"
#include "controls/controls_string_ids.h"
#include "device/device_document.h"
#include "device/device_generic.h"
#include "device/device_host.h"
#include "ui/command.h"
#include "ui/doc_template.h"
#include "ui/message_box.h"
#include "ui/resources.h"
#include "ui/strings.h"

// Keeps the steps of a cycle in the rows of a table and plays them on a timer. The rows are the
// store: minutes and path are read back from the cell texts when saving, editing or running.
// OnStart fixes the row order in order_ and arms the timer; OnCycleTimer then advances current_,
// sends the step through sendStep and writes the progress cell, until the list ends or OnStop
// runs. Meanwhile running_ blocks the editing commands and busy_ keeps ticks from nesting, while
// modified_ decides whether the user is asked before changes are dropped.
CViewZT620EScheduler::CViewZT620EScheduler(CDocDevice &doc, QWidget *parent)
    : vqxw::window<CTableView>(parent), doc_(doc)
{
    setObjectName(QLatin1String(kViewClass));
    clock = [] { return sys_tick_sec(); };
    sendStep = [this](const QString &file) {
        // The device is looked up at each send, so a document without a ZT620E counts as a failed
        // step and the cycle goes on.
        auto *device = dynamic_cast<CDeviceZT620E *>(doc_.Device());
        return device != nullptr && device->LoadSettingsFile(file);
    };
}

CViewZT620EScheduler::~CViewZT620EScheduler() { kill_timer(kCycleTimer); }

void CViewZT620EScheduler::OnInitialUpdate()
{
    GetReportCtrl().SetStyle(kReportStyle);
    CTableView::OnInitialUpdate();
    CreateFrameToolBar(kToolBar);
    if (CViewFrame *frame = Frame()) {
        vqxw::command_map &commands = frame->Commands().commands();
        // The handlers sit in the frame's command map, not in the view; the guarded pointer turns
        // them into disabled no-ops once the view is gone.
        const QPointer<CViewZT620EScheduler> self(this);
        const struct {
            unsigned id;
            void (CViewZT620EScheduler::*run)();
        } rows[] = {
            {kCmdLoad, &CViewZT620EScheduler::OnLoad},   {kCmdSave, &CViewZT620EScheduler::OnSave},
            {kCmdAdd, &CViewZT620EScheduler::OnAdd},     {kCmdDelete, &CViewZT620EScheduler::OnDelete},
            {kCmdEdit, &CViewZT620EScheduler::OnEdit},   {kCmdUp, &CViewZT620EScheduler::OnUp},
            {kCmdDown, &CViewZT620EScheduler::OnDown},   {kCmdStart, &CViewZT620EScheduler::OnStart},
            {kCmdStop, &CViewZT620EScheduler::OnStop},   {kCmdClose, &CViewZT620EScheduler::OnClose},
        };
        for (const auto &row : rows) {
            const unsigned id = row.id;
            auto run = row.run;
            commands.on(
                id, [self, run](unsigned) { if (self) ((*self).*run)(); },
                [self, id](vqxw::command_ui &ui) { ui.enable(self && self->IsCommandEnabled(id)); });
        }
        frame->Commands().update_tool_bars();
    }
    SetTitle(QString());
    const std::string progress = vqxw::load_string(vqxw::IDS_ZT620E_CYCLE_COL_PROGRESS).toStdString();
    const std::string duration = vqxw::load_string(vqxw::IDS_ZT620E_CYCLE_COL_DURATION).toStdString();
    const std::string step = vqxw::load_string(vqxw::IDS_ZT620E_CYCLE_COL_STEP).toStdString();
    AddColumn(0, progress.c_str(), 0, kProgressWidth);
    AddColumn(1, duration.c_str(), 0, kDurationWidth);
    // The free width is asked for after the two fixed columns are in place.
    AddColumn(2, step.c_str(), 0, std::max(kStepMinWidth, GetFreeWidth()));
}

void CViewZT620EScheduler::SetTitle(const QString &file)
{
    title_ = file.isEmpty() ? vqxw::load_string(vqxw::IDS_ZT620E_CYCLE_TITLE)
                            : vqxw::format_string(vqxw::IDS_ZT620E_CYCLE_TITLE_FILE,
                                                  QFileInfo(file).fileName());
    doc_.set_title(title_);
    setWindowTitle(title_);
    if (auto *frame = dynamic_cast<QWidget *>(Frame()))
        frame->setWindowTitle(title_);
}

void CViewZT620EScheduler::ShowError(unsigned text)
{
    vqxw::message_box(this, vqxw::load_string(text), QString(), vqxw::MB_ICONERROR | vqxw::MB_OK);
}

bool CViewZT620EScheduler::DiscardChanges()
{
    // An unmodified list passes without a question; otherwise nothing but an explicit Yes lets the
    // caller go on.
    if (!modified_)
        return true;
    return vqxw::message_box(this, vqxw::load_string(vqxw::IDS_ZT620E_CYCLE_DISCARD), QString(),
                             vqxw::MB_ICONWARNING | vqxw::MB_YESNO) == vqxw::IDYES;
}

std::vector<zt620e_cycle_step_t> CViewZT620EScheduler::Steps() const
{
    const CReportCtrl &report = GetReportCtrl();
    std::vector<zt620e_cycle_step_t> out;
    for (int row = 0; row < report.GetItemCount(); ++row) {
        // Moving rows changes the display order, so each row is mapped to its item before the
        // cells are read.
        const int item = report.GetItemFromRow(row);
        out.push_back({ItemMinutes(item), QString::fromStdString(report.GetItemText(item, 2))});
    }
    return out;
}

void CViewZT620EScheduler::AppendRow(const zt620e_cycle_step_t &step)
{
    // The cell text is also the stored value: ItemMinutes must be able to read it back, so the
    // number has to stay in front of the unit.
    const std::string minutes = std::to_string(step.minutes) + " min";
    const std::string path = step.path.toStdString();
    AddRow({"", minutes.c_str(), path.c_str()});
}

void CViewZT620EScheduler::SetSteps(const std::vector<zt620e_cycle_step_t> &steps)
{
    CReportCtrl &report = GetReportCtrl();
    report.DeleteAllItems();
    for (const zt620e_cycle_step_t &s : steps)
        AppendRow(s);
}

uint32_t CViewZT620EScheduler::ItemMinutes(int item) const
{
    uint32_t minutes = 0;
    int end = 0;
    const QByteArray text = QByteArray::fromStdString(GetReportCtrl().GetItemText(item, 1));
    // Parsing stops at the first non-digit, so "15 min" gives 15; a cell without a leading number
    // counts as 0 minutes.
    return Zt620ECycleNumber(text, &minutes, &end) ? minutes : 0;
}

int CViewZT620EScheduler::SelectedItem() const { return GetReportCtrl().GetFirstSelectedItem(); }

bool CViewZT620EScheduler::IsCommandEnabled(unsigned command) const
{
    const CReportCtrl &report = GetReportCtrl();
    const int item = SelectedItem();
    // With no selection the row is -1, which fails the tests for both moves. Of three rows, row 0
    // cannot go up and row 2 cannot go down.
    const int row = item >= 0 ? report.GetRowFromItem(item) : -1;
    switch (command) {
    case kCmdLoad:
    case kCmdAdd: return !running_;
    case kCmdSave: return !running_ && modified_;
    case kCmdDelete:
    case kCmdEdit: return !running_ && item >= 0;
    case kCmdUp: return !running_ && row > 0;
    case kCmdDown: return !running_ && row >= 0 && row + 1 < report.GetItemCount();
    case kCmdStart: return !running_ && report.GetItemCount() > 0;
    case kCmdStop: return running_;
    case kCmdClose: return true;
    default: return false;
    }
}

void CViewZT620EScheduler::OnLoad()
{
    // The discard question comes before the file is chosen; the rows themselves stay until the new
    // file has parsed.
    if (running_ || !DiscardChanges())
        return;
    const QString path = DeviceChooseFileIn(this, vqxw::load_string(vqxw::IDS_ZT620E_CYCLE_TITLE),
                                            vqxw::load_string(vqxw::IDS_ZT620E_CYCLE_OPEN_FILTER),
                                            DeviceDataSubfolder(QStringLiteral("settings")));
    if (path.isEmpty())
        return;
    std::vector<zt620e_cycle_step_t> steps;
    switch (Zt620ECycleRead(path, &steps)) {
    case ZT620E_CYCLE_OK: break;
    case ZT620E_CYCLE_OPEN_READ: ShowError(vqxw::IDS_DEVICE_FILE_OPEN_READ); return;
    case ZT620E_CYCLE_FORMAT: ShowError(vqxw::IDS_ZT620_DUMP_FORMAT); return;
    default: ShowError(vqxw::IDS_DEVICE_FILE_READ); return;
    }
    SetSteps(steps);
    // Relative step texts are resolved against this folder when the cycle runs.
    folder_ = QFileInfo(path).absolutePath();
    modified_ = false;
    SetTitle(path);
}

void CViewZT620EScheduler::OnSave()
{
    if (running_)
        return;
    const QString path = DeviceChooseSaveFileIn(
        this, vqxw::load_string(vqxw::IDS_ZT620E_CYCLE_TITLE),
        vqxw::load_string(vqxw::IDS_ZT620E_CYCLE_SAVE_FILTER), QStringLiteral("ccl"), QString(),
        DeviceDataSubfolder(QStringLiteral("settings")));
    if (path.isEmpty())
        return;
    switch (Zt620ECycleWrite(path, Steps())) {
    case ZT620E_CYCLE_OK: break;
    case ZT620E_CYCLE_OPEN_WRITE: ShowError(vqxw::IDS_DEVICE_FILE_OPEN_WRITE); return;
    case ZT620E_CYCLE_WRITE: ShowError(vqxw::IDS_ZT620E_CYCLE_WRITE); return;
    default: ShowError(vqxw::IDS_DEVICE_FILE_CLOSE); return;
    }
    // From here on relative step texts resolve against the saved file's folder, as they do after
    // loading it. A failed write returns earlier and leaves folder, title and modified_ as they
    // were.
    folder_ = QFileInfo(path).absolutePath();
    modified_ = false;
    SetTitle(path);
}

bool CViewZT620EScheduler::EditStep(uint32_t *minutes, QString *path)
{
    CDialogZT620ESchedulerItem dialog(this);
    dialog.m_duration = static_cast<int>(*minutes);
    dialog.m_file = *path;
    // On cancel the caller's values stay untouched, so OnAdd and OnEdit can return without undoing
    // anything.
    if (dialog.DoModal() != vqxw::IDOK)
        return false;
    *minutes = static_cast<uint32_t>(dialog.m_duration);
    *path = dialog.m_file;
    return true;
}

void CViewZT620EScheduler::OnAdd()
{
    if (running_)
        return;
    uint32_t minutes = 0;
    QString path;
    if (!EditStep(&minutes, &path))
        return;
    AppendRow({minutes, path});
    modified_ = true;
}

void CViewZT620EScheduler::OnDelete()
{
    const int item = SelectedItem();
    if (running_ || item < 0)
        return;
    GetReportCtrl().DeleteItem(item);
    modified_ = true;
}

void CViewZT620EScheduler::OnEdit()
{
    const int item = SelectedItem();
    if (running_ || item < 0)
        return;
    uint32_t minutes = ItemMinutes(item);
    QString path = QString::fromStdString(GetReportCtrl().GetItemText(item, 2));
    if (!EditStep(&minutes, &path))
        return;
    // Same format as in AppendRow, since ItemMinutes reads this cell again. OK marks the list as
    // modified even when the values are the same.
    GetReportCtrl().SetItemText(item, 1, std::to_string(minutes) + " min");
    GetReportCtrl().SetItemText(item, 2, path.toStdString());
    modified_ = true;
}

void CViewZT620EScheduler::OnUp()
{
    // Tests the same condition as the tool bar, so a direct call with no selection, on the first
    // row or during a run does nothing.
    if (!IsCommandEnabled(kCmdUp))
        return;
    GetReportCtrl().MoveRowUp(GetReportCtrl().GetRowFromItem(SelectedItem()));
    modified_ = true;
}

void CViewZT620EScheduler::OnDown()
{
    if (!IsCommandEnabled(kCmdDown))
        return;
    GetReportCtrl().MoveRowDown(GetReportCtrl().GetRowFromItem(SelectedItem()));
    modified_ = true;
}

void CViewZT620EScheduler::OnStart()
{
    if (!IsCommandEnabled(kCmdStart))
        return;
    const CReportCtrl &report = GetReportCtrl();
    order_.clear();
    // Items rather than rows are kept, and the editing commands are off during a run, so these
    // entries stay valid until the cycle stops.
    for (int row = 0; row < report.GetItemCount(); ++row)
        order_.push_back(report.GetItemFromRow(row));
    // Starting before the first step with a length of 0 makes the first tick see its time as up
    // and send step 0; nothing is sent here.
    current_ = -1;
    step_seconds_ = 0;
    step_start_ = clock();
    failed_.clear();
    set_timer(kCycleTimer, 1000);
    running_ = true;
    busy_ = false;
}

void CViewZT620EScheduler::ClearProgress()
{
    const QString mark = vqxw::load_string(vqxw::IDS_ZT620E_CYCLE_ROW_FAILED);
    // During a run failed steps keep their mark while the other progress cells are emptied. Once
    // running_ is false, all of them are emptied.
    for (int item : order_)
        GetReportCtrl().SetItemText(item, 0, failed_.count(item) != 0 && running_
                                                 ? mark.toStdString()
                                                 : std::string());
}

void CViewZT620EScheduler::OnStop()
{
    kill_timer(kCycleTimer);
    // Must be cleared before ClearProgress, which would otherwise leave the failure marks in the
    // rows.
    running_ = false;
    ClearProgress();
}

void CViewZT620EScheduler::OnCycleTimer()
{
    // sendStep can let further ticks in while it waits; without busy_ such a tick could advance
    // current_ and send another step in the middle of this one.
    if (!running_ || busy_)
        return;
    busy_ = true;
    const QPointer<CViewZT620EScheduler> self(this);
    uint64_t elapsed = clock() - step_start_;
    // A 15-minute step lasts 900 seconds and is left on the first tick with elapsed at 900 or
    // more. It is a loop because a 0-minute step is sent and then passed in the same tick.
    while (elapsed >= step_seconds_) {
        ClearProgress();
        ++current_;
        // Past the last step the cycle ends; it does not start over.
        if (current_ >= static_cast<int>(order_.size())) {
            OnStop();
            busy_ = false;
            return;
        }
        const int item = order_[static_cast<size_t>(current_)];
        // The 64-bit product cannot overflow for a 32-bit number of minutes.
        step_seconds_ = uint64_t(60) * ItemMinutes(item);
        const QString text = QString::fromStdString(GetReportCtrl().GetItemText(item, 2));
        const bool sent = sendStep(Zt620ECycleStepFile(folder_, text));
        // The view may have been destroyed while the step was being sent. In that case no member
        // may be touched, not even busy_.
        if (!self)
            return;
        if (!sent) {
            // A failed step still takes its full time; the set lets its mark survive later calls
            // of ClearProgress.
            failed_.insert(item);
            SetStatusText(vqxw::format_string(vqxw::IDS_ZT620E_CYCLE_STEP_FAILED, text));
        }
        if (!running_) { // stopped while the step was written
            busy_ = false;
            return;
        }
        // Timing starts after the send, so the time spent writing the settings does not shorten
        // the step.
        step_start_ = clock();
        elapsed = clock() - step_start_;
    }
    QString progress = Zt620ECycleProgress(elapsed, step_seconds_);
    // The loop is left here only with current_ on a valid step, since the end of the list returns
    // above.
    const int item = order_[static_cast<size_t>(current_)];
    if (failed_.count(item) != 0)
        progress += QStringLiteral(" - ") + vqxw::load_string(vqxw::IDS_ZT620E_CYCLE_ROW_FAILED);
    GetReportCtrl().SetItemText(item, 0, progress.toStdString());
    busy_ = false;
}

void CViewZT620EScheduler::on_timer(unsigned id)
{
    if (id == kCycleTimer)
        OnCycleTimer();
}

intptr_t CViewZT620EScheduler::QueryClose()
{
    // A running cycle and unsaved changes are asked about separately, and refusing either keeps
    // the window. The timer is stopped only after both answers, so a refused close leaves the
    // cycle running.
    if (running_ &&
        vqxw::message_box(this, vqxw::load_string(vqxw::IDS_ZT620E_CYCLE_RUNNING), QString(),
                          vqxw::MB_ICONWARNING | vqxw::MB_YESNO) != vqxw::IDYES)
        return 1;
    if (!DiscardChanges())
        return 1;
    if (running_)
        kill_timer(kCycleTimer);
    return 0;
}

intptr_t CViewZT620EScheduler::on_message(unsigned msg, uintptr_t wparam, intptr_t lparam)
{
    if (msg == vqxw::WM_QUERY_CLOSE_VIEW)
        return QueryClose();
    return vqxw::window<CTableView>::on_message(msg, wparam, lparam);
}

void CViewZT620EScheduler::OnClose()
{
    if (auto *frame = dynamic_cast<QWidget *>(Frame()))
        QMetaObject::invokeMethod(frame, &QWidget::close, Qt::QueuedConnection);
}

void Zt620ERegisterScheduler(vqxw::doc_template_registry &templates,
                             std::function<QMdiArea *()> area)
{
    vqxw::doc_template *tpl = templates.find_template(QLatin1String(CViewZT620EScheduler::kViewClass));
    if (tpl == nullptr)
        return;
    tpl->make_document = [] { return std::make_unique<CDocDevice>(); };
    tpl->make_view = [](vqxw::document &doc) -> QWidget * {
        auto *device_doc = dynamic_cast<CDocDevice *>(&doc);
        // Any other kind of document gets no view.
        return device_doc != nullptr ? new CViewZT620EScheduler(*device_doc) : nullptr;
    };
    tpl->make_frame = [area](vqxw::document &, QWidget *view) -> QWidget * {
        QMdiArea *mdi = area ? area() : DeviceMdiArea();
        if (mdi == nullptr)
            return nullptr;
        auto *frame = new CChildFrame;
        // A frame that cannot be created is deleted here, and the caller gets null.
        if (!frame->Create(view, mdi, QRect())) {
            delete frame;
            return nullptr;
        }
        // Has to follow Create: OnInitialUpdate attaches the tool bar and commands to the view's
        // frame and skips the commands when there is none.
        if (auto *scheduler = qobject_cast<CViewZT620EScheduler *>(view))
            scheduler->OnInitialUpdate();
        return frame;
    };
}

void Zt620ERegisterSchedulerToolBar()
{
    using V = CViewZT620EScheduler;
    // A command added here also needs a row in OnInitialUpdate's table and a case in
    // IsCommandEnabled, whose default answer is disabled.
    vqxw::register_tool_bar(V::kToolBar, {V::kCmdLoad, V::kCmdSave, 0, V::kCmdAdd, V::kCmdDelete,
                                          V::kCmdEdit, V::kCmdUp, V::kCmdDown, 0, V::kCmdStart,
                                          V::kCmdStop, 0, V::kCmdClose});
}

#include "moc_zt620e_scheduler.cpp"
