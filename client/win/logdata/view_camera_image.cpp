// The camera pictures pane (view_camera_image.h).
#include "logdata/view_camera_image.h"

#include <QAction>
#include <QCoreApplication>
#include <QFrame>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QSlider>
#include <QStyle>
#include <QThread>
#include <QToolBar>

#include <algorithm>
#include <filesystem>

#include "common/list.h"
#include "common/sys/time.h"
#include "controls/child_frame.h"
#include "controls/format.h"
#include "controls/picture_file.h"
#include "controls/report_ctrl.h"
#include "controls/view_frame.h"
#include "db/vqxdb.h"
#include "logdata/log_data_read.h"
#include "logdata/log_db_tables.h"
#include "logdata/log_pane.h"
#include "logdata/log_time_range.h"
#include "logdata/log_time_range_dialog.h"
#include "logdata/logdata_command_ids.h"
#include "logdata/logdata_host.h"
#include "logdata/logdata_string_ids.h"
#include "ui/command.h"
#include "ui/dialog.h"
#include "ui/doc_template.h"
#include "ui/strings.h"

namespace {

// The tool bar: flat, its buttons with their texts.
constexpr unsigned kCamViewBarStyle = 0x0900;
constexpr unsigned kCamViewFrameStyle = 0x0234;

// The time-range dialog for the camera tables: true on OK with the range and its preset.
bool camview_ask_range(CDocLogData &doc, QWidget *parent, int32_t *from, int32_t *to, int *kind, bool given)
{
    CLogDataTablesOfDb tables(doc.GetDatabase());
    LogDataDocTables(tables, doc);
    CDialogLogDataTimeRange dialog(parent);
    dialog.m_tables = &tables;
    dialog.m_type = VQXDB_TYPE_IMAGE;
    if (given) {
        dialog.m_start = *from;
        dialog.m_end = *to;
    }
    dialog.m_preset = *kind;
    if (dialog.DoModal() != vqxw::IDOK) return false;
    *from = static_cast<int32_t>(dialog.m_start);
    *to = static_cast<int32_t>(dialog.m_end);
    *kind = dialog.m_preset;
    return true;
}

CReportCtrl *camview_list(QWidget *owner, unsigned id)
{
    auto *list = new CReportCtrl(owner, RCS_SHOWSELALWAYS | RCS_TOOLTIPS);
    list->setObjectName(vqxw::dialog::ControlName(id));
    list->setFrameShape(QFrame::StyledPanel);
    list->setFrameShadow(QFrame::Sunken);
    list->SetFocusSelectionColors();
    return list;
}

void camview_column(CReportCtrl &list, int definition, unsigned title, int width)
{
    CReportModel::structSUBITEM column;
    column.title = vqxw::load_string(title).toStdString();
    column.width = width;
    list.DefineColumn(definition, column);
    list.ActivateColumn(definition, definition);
}

} // namespace

CViewLogDataCameraImage::CViewLogDataCameraImage(CDocLogData &doc, QWidget *parent)
    : vqxw::window<QWidget>(parent), doc_(doc)
{
    setObjectName(QString::fromLatin1(kViewClass));
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_to = static_cast<int32_t>(sys_time_now());
    last_ = m_to;
    CCameraLoader::hooks_t hooks;
    hooks.connected = [this] { return doc_.GetSite() != nullptr && LogDataSiteConnected(doc_.GetSite()); };
    hooks.exists = [this](const std::string &relative) {
        const std::string path = LocalPath(relative);
        std::error_code ec;
        return !path.empty() && std::filesystem::exists(path, ec);
    };
    hooks.fetch = [this](const std::string &relative) {
        // A refused name never reaches the server.
        const std::string name = CameraLocalName(relative);
        return !name.empty() && !folder_.empty() && LogDataFetchCameraFile(doc_.GetSite(), name);
    };
    hooks.show = [this](const std::string &relative) { ShowPicture(relative, true); };
    loader_ = std::make_unique<CCameraLoader>(std::move(hooks));
}

CViewLogDataCameraImage::~CViewLogDataCameraImage()
{
    StopLoader();
    // The lists go after this part of the pane: they must not call it while they do.
    if (cameras_ != nullptr) cameras_->SetParent({});
    if (pictures_ != nullptr) pictures_->SetParent({});
    if (slider_ != nullptr) slider_->disconnect(this);
    LogDataSetCurrentView(nullptr, this);
}

void CViewLogDataCameraImage::OnInitialUpdate()
{
    frame_ = LogDataPaneFrame(this);
    const QString title = vqxw::load_string(vqxw::IDS_CAMERA_TITLE);
    setWindowTitle(title);
    doc_.set_title(title);
    if (frame_ != nullptr) {
        if (QToolBar *bar = frame_->CreateToolBar(kToolBar, kCamViewBarStyle, kCamViewFrameStyle, 0, 0)) {
            bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
            for (QAction *action : bar->actions()) {
                const unsigned id = vqxw::action_command(action);
                if (id == vqxw::ID_CAMERA_SETTINGS) action->setText(vqxw::load_string(vqxw::IDS_CAMERA_SETTINGS));
                if (id == vqxw::ID_CAMERA_KEEP_PROPORTIONS)
                    action->setText(vqxw::load_string(vqxw::IDS_CAMERA_KEEP_PROPORTIONS));
            }
        }
        if (auto *child = dynamic_cast<CChildFrame *>(frame_)) child->SetRestoreOnActivate(true);
        if (auto *w = dynamic_cast<QWidget *>(frame_)) w->setWindowTitle(title);
        vqxw::command_map &commands = frame_->Commands().commands();
        const QPointer<CViewLogDataCameraImage> self(this);
        commands.on(vqxw::ID_CAMERA_SETTINGS, [self](unsigned) { if (self) self->OnSettings(); });
        commands.on(
            vqxw::ID_CAMERA_KEEP_PROPORTIONS, [self](unsigned) { if (self) self->OnKeepProportions(); },
            [self](vqxw::command_ui &ui) {
                ui.enable(true);
                if (self) ui.set_check(self->m_keep_proportions ? 1 : 0);
            });
        frame_->Commands().update_tool_bars();
    }
    const logdata_pane_host_t host = LogDataPaneHost();
    if (host.restore_placement && parentWidget() != nullptr) host.restore_placement(this);
    const CProfileView::ProfileWnd *record = LogDataApplyingRecord();
    if (record != nullptr && record->kind == CProfileView::kCameraImages) ApplyViewState(*record);

    folder_ = LogDataCameraFolder(doc_.GetSite());
    const int scroll_bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    cameras_ = camview_list(this, IDC_CAMERAS);
    camview_column(*cameras_, 0, vqxw::IDS_CAMERA_COLUMN_CAMERAS, 195 - scroll_bar);
    pictures_ = camview_list(this, IDC_PICTURES);
    camview_column(*pictures_, 0, vqxw::IDS_CAMERA_COLUMN_TIME, 100);
    camview_column(*pictures_, 1, vqxw::IDS_CAMERA_COLUMN_DESCRIPTION, 95 - scroll_bar);
    const QPointer<CViewLogDataCameraImage> self(this);
    cameras_->SetParent([self](CReportModel::notification &n) -> intptr_t {
        if (self && n.code == RCN_ITEMCHANGED) self->OnCameraChanged();
        return 0;
    });
    pictures_->SetParent([self](CReportModel::notification &n) -> intptr_t {
        if (self && n.code == RCN_ITEMCHANGED) self->OnPictureChanged();
        return 0;
    });
    slider_ = new QSlider(Qt::Horizontal, this);
    slider_->setObjectName(vqxw::dialog::ControlName(IDC_SLIDER));
    slider_->setRange(0, kCameraSliderRange);
    slider_->setPageStep(kCameraSliderRange / 10);
    connect(slider_, &QSlider::valueChanged, this, [this](int position) {
        if (!filling_) OnSlider(position);
    });

    // Made after the pane may be shown already: shown themselves.
    cameras_->show();
    pictures_->show();
    slider_->show();

    FillCameraList();
    LoadPictureList();
    initialised_ = true;
    Layout();
    SelectPictureAt(m_current);
    Synchronise(false);
    LogDataSetCurrentView(this);
    StartLoader();
}

void CViewLogDataCameraImage::FillCameraList()
{
    filling_ = true;
    cameras_->DeleteAllItems();
    names_.clear();
    vqxdb_t *db = doc_.GetDatabase();
    CLogDataLock lock(db);
    if (db != nullptr && lock.Lock() != 0) {
        vqxdb_iter_t iter{};
        for (vqxdb_table_t *t = vqxdb_table_first(db, &iter); t != nullptr; t = vqxdb_table_next(db, &iter)) {
            if (t->type != VQXDB_TYPE_IMAGE) continue;
            const std::string name = t->name;
            if (!m_all_cameras && std::find(m_filter.begin(), m_filter.end(), name) == m_filter.end()) continue;
            const int item = cameras_->AddItem(name.c_str());
            cameras_->SetItemData(item, static_cast<intptr_t>(names_.size()));
            names_.push_back(name);
            if (m_camera.empty()) m_camera = name;
            if (name == m_camera) cameras_->SelectItem(item, false);
        }
        lock.Unlock();
    }
    filling_ = false;
}

void CViewLogDataCameraImage::LoadPictureList()
{
    filling_ = true;
    pictures_->DeleteAllItems();
    records_.clear();
    loader_->ClearQueue();
    if (m_current == 0) m_current = last_;
    const auto done = [this] { filling_ = false; };
    QStringList names;
    names << QString::fromStdString(m_camera);
    if (m_camera.empty() ||
        doc_.UpdateCacheForTables(VQXDB_TYPE_IMAGE, names, m_from, m_to, false, false, this, false) == 0)
        return done();
    vqxdb_t *db = doc_.GetDatabase();
    CLogDataLock lock(db);
    if (db == nullptr || lock.Lock() == 0) return done();
    vqxdb_table_t *table = vqxdb_table_find(db, VQXDB_TYPE_IMAGE, m_camera.c_str());
    if (table == nullptr) return done();
    list_t records, days;
    list_init(&records, true);
    list_init(&days, true);
    const int rc = ReadLogDataTable(doc_.GetSite(), db, table, m_from, m_to, &records, &days);
    const bool unlocked = lock.Unlock() != 0;
    if (rc == 0 && unlocked) {
        first_ = 0;
        last_ = 0;
        pictures_->SetRedraw(false);
        list_node_t *it = list_first(&records);
        while (const void *bytes = list_next(&records, &it)) {
            const camera_record_t r = CameraRecordFrom(bytes);
            if (records_.empty()) first_ = r.time;
            last_ = std::max(last_, r.time);
            std::string text;
            FormatDateTimeNoSeconds(text, static_cast<uint32_t>(r.time));
            const int item = pictures_->AddItem("");
            pictures_->SetItemTextEx(item, 0, text, r.time, true);
            pictures_->SetItemData(item, static_cast<intptr_t>(records_.size()));
            records_.push_back({r.time, CameraRelativeName(r.path)});
            if (r.time == m_current) {
                pictures_->SelectItem(item, false);
                pictures_->EnsureVisible(item, false);
            }
            loader_->Queue(records_.back().relative);
        }
        pictures_->SetRedraw(true);
    }
    list_destroy(&records);
    list_destroy(&days);
    done();
}

void CViewLogDataCameraImage::SelectPictureAt(int32_t t)
{
    if (records_.empty()) {
        ShowPicture(std::string(), false);
        return;
    }
    std::vector<int32_t> times;
    times.reserve(records_.size());
    for (const picture_row_t &r : records_) times.push_back(r.time);
    const picture_row_t &chosen = records_[static_cast<size_t>(CameraPickIndex(times, first_, last_, t))];
    if (chosen.time != m_current) {
        m_current = chosen.time;
        Synchronise(false);
    }
    ShowPicture(chosen.relative, false);
}

std::string CViewLogDataCameraImage::LocalPath(const std::string &relative) const
{
    const std::string name = CameraLocalName(relative);
    if (name.empty() || folder_.empty()) return std::string();
    return folder_ + "/" + name;
}

void CViewLogDataCameraImage::ShowPicture(const std::string &relative, bool forced)
{
    const std::string name = CameraRelativeName(relative);
    {
        std::lock_guard<std::mutex> guard(picture_lock_);
        if (!forced && name == shown_) return;
        shown_ = name;
    }
    const std::string path = LocalPath(name);
    QImage image = path.empty() ? QImage() : LoadPictureFile(path);
    bool current;
    {
        std::lock_guard<std::mutex> guard(picture_lock_);
        current = name == shown_;
        if (current) picture_ = image;
    }
    if (current) {
        if (!image.isNull())
            loader_->ClearPending(name);
        else if (!path.empty())
            loader_->SetPending(name);
    }
    // The loader asks the pane's thread to paint.
    if (QThread::currentThread() == thread()) {
        if (initialised_) repaint();
    } else {
        QMetaObject::invokeMethod(this, [this] { update(); }, Qt::QueuedConnection);
    }
}

std::string CViewLogDataCameraImage::ShownName() const
{
    std::lock_guard<std::mutex> guard(picture_lock_);
    return shown_;
}

QImage CViewLogDataCameraImage::Picture() const
{
    std::lock_guard<std::mutex> guard(picture_lock_);
    return picture_;
}

int CViewLogDataCameraImage::ItemOfTime(int32_t t) const
{
    for (int item = 0; item < pictures_->GetItemCount(); ++item) {
        const intptr_t at = pictures_->GetItemData(item);
        if (at >= 0 && static_cast<size_t>(at) < records_.size() && records_[static_cast<size_t>(at)].time == t)
            return item;
    }
    return -1;
}

void CViewLogDataCameraImage::Synchronise(bool list_only)
{
    if (pictures_ == nullptr) return;
    const bool was = filling_;
    filling_ = true;
    const int item = ItemOfTime(m_current);
    if (item >= 0) {
        pictures_->SelectItem(item, false);
        pictures_->EnsureVisible(item, false);
    }
    if (!list_only) {
        const int position = CameraSliderPosition(first_, last_, m_current);
        if (position >= 0) slider_->setValue(position);
    }
    filling_ = was;
}

void CViewLogDataCameraImage::OnSlider(int position)
{
    const int32_t t = CameraSliderTime(first_, last_, position);
    if (records_.empty()) return;
    std::vector<int32_t> times;
    for (const picture_row_t &r : records_) times.push_back(r.time);
    const picture_row_t &chosen = records_[static_cast<size_t>(CameraPickIndex(times, first_, last_, t))];
    if (chosen.time != m_current) {
        m_current = chosen.time;
        Synchronise(true);
    }
    ShowPicture(chosen.relative, false);
}

void CViewLogDataCameraImage::OnCameraChanged()
{
    if (filling_) return;
    const int item = cameras_->GetFirstSelectedItem();
    if (item < 0) return;
    const intptr_t at = cameras_->GetItemData(item);
    if (at < 0 || static_cast<size_t>(at) >= names_.size()) return;
    m_camera = names_[static_cast<size_t>(at)];
    LoadPictureList();
    SelectPictureAt(m_current);
    Synchronise(false);
}

void CViewLogDataCameraImage::OnPictureChanged()
{
    if (filling_) return;
    const int item = pictures_->GetFirstSelectedItem();
    if (item < 0) return;
    const intptr_t at = pictures_->GetItemData(item);
    if (at < 0 || static_cast<size_t>(at) >= records_.size()) return;
    SelectPictureAt(records_[static_cast<size_t>(at)].time);
    Synchronise(false);
}

bool CViewLogDataCameraImage::OnSettings()
{
    StopLoader();
    int32_t from = m_from, to = m_to;
    int kind = m_kind;
    const bool ok = camview_ask_range(doc_, this, &from, &to, &kind, true);
    if (ok) {
        m_from = from;
        m_to = to;
        m_kind = kind;
        m_current = 0;
        FillCameraList();
        LoadPictureList();
        SelectPictureAt(m_current);
        Synchronise(false);
    }
    StartLoader();
    return ok;
}

void CViewLogDataCameraImage::OnKeepProportions()
{
    m_keep_proportions = !m_keep_proportions;
    repaint();
    if (frame_ != nullptr) frame_->Commands().update_tool_bars();
}

void CViewLogDataCameraImage::ApplyViewState(const CProfileView::ProfileWnd &record)
{
    m_current = static_cast<int32_t>(record.time);
    m_from = static_cast<int32_t>(record.timeMin);
    m_to = static_cast<int32_t>(record.timeMax);
    m_kind = record.timeSpan;
    int64_t reference = clock ? clock() : sys_time_now();
    if (vqxdb_t *db = doc_.GetDatabase(); db != nullptr && vqxdb_lock(db, false) == 0) {
        int32_t t = 0;
        if (vqxdb_type_get_time_max(db, VQXDB_TYPE_IMAGE, &t) == 0) reference = t;
        vqxdb_unlock(db);
    }
    const auto ref = static_cast<int32_t>(reference);
    switch (m_kind) {
    case 0:
    case 3: m_to = ref; break;
    case 4: case 5: case 6: case 7: case 8: case 10: {
        static const int32_t spans[] = {3600, 6 * 3600, 12 * 3600, 24 * 3600, 7 * 24 * 3600, 0, 28 * 24 * 3600};
        m_to = ref;
        m_from = ref - spans[m_kind - 4];
        break;
    }
    case 14: m_to = ref < m_from ? m_from + 1 : ref; break;
    default: break;
    }
    m_camera = record.camera;
    m_all_cameras = record.showAll != 0;
    m_filter = record.cameras;
}

void CViewLogDataCameraImage::CaptureViewState(CProfileView::ProfileWnd &record) const
{
    CSite *site = doc_.GetSite();
    if (site == nullptr) {
        record.kind = -1;
        return;
    }
    record.kind = CProfileView::kCameraImages;
    record.site = LogDataSiteOwnName(site).toStdString();
    record.camera = m_camera.substr(0, 80);
    record.showAll = m_all_cameras ? 1 : 0;
    record.cameras.clear();
    if (!m_all_cameras)
        for (const std::string &name : m_filter) record.cameras.push_back(name.substr(0, 80));
    record.time = static_cast<uint32_t>(m_current);
    record.timeMin = static_cast<uint32_t>(m_from);
    record.timeMax = static_cast<uint32_t>(m_to);
    record.timeSpan = m_kind;
    record.keep = 1;
}

void CViewLogDataCameraImage::StartLoader()
{
    loader_->Start();
}

void CViewLogDataCameraImage::StopLoader()
{
    // The repaints the loader asked for are served while it ends.
    loader_->Stop([this] { QCoreApplication::sendPostedEvents(this); });
}

QRect CViewLogDataCameraImage::PictureArea() const
{
    return QRect(kListWidth, 0, std::max(0, width() - kListWidth), std::max(0, height() - kSliderHeight));
}

void CViewLogDataCameraImage::Layout()
{
    if (!initialised_) return;
    const int w = width(), h = height();
    cameras_->setGeometry(0, 0, kListWidth, h / 2 - 1);
    pictures_->setGeometry(0, h / 2, kListWidth, h / 2 - 1);
    slider_->setGeometry(kListWidth, std::max(0, h - kSliderHeight), std::max(0, w - kListWidth), kSliderHeight);
}

void CViewLogDataCameraImage::resizeEvent(QResizeEvent *event)
{
    vqxw::window<QWidget>::resizeEvent(event);
    Layout();
}

void CViewLogDataCameraImage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect area = PictureArea();
    painter.fillRect(rect(), palette().color(QPalette::Button));
    std::lock_guard<std::mutex> guard(picture_lock_);
    if (picture_.isNull() || area.isEmpty()) return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(CameraPictureTarget(area, picture_.width(), picture_.height(), m_keep_proportions), picture_);
}

intptr_t CViewLogDataCameraImage::on_message(unsigned msg, uintptr_t wparam, intptr_t lparam)
{
    if (msg == vqxw::WM_SAVE_VIEW_STATE) {
        if (lparam != 0) CaptureViewState(*reinterpret_cast<CProfileView::ProfileWnd *>(lparam));
        return 0;
    }
    return vqxw::window<QWidget>::on_message(msg, wparam, lparam);
}

// ---- the template and the openers ----

namespace {

bool camview_open(CDocLogData &doc, vqxw::doc_template &tpl, const log_pane_request_t &request)
{
    if (doc.GetDatabase() == nullptr || !tpl.make_view || !tpl.make_frame) return false;
    std::vector<std::string> filter;
    for (const QString &name : request.cameras) filter.push_back(name.toStdString());
    if (!request.filter.isEmpty()) filter.push_back(request.filter.toStdString());
    int32_t from = 0, to = 0;
    int kind = request.value > 0 && request.value < kTimeRangePresetCount ? request.value : 8;
    if (!camview_ask_range(doc, LogDataMdiArea(), &from, &to, &kind, false)) return false;
    return LogDataAddPane<CViewLogDataCameraImage>(doc, tpl, [&](CViewLogDataCameraImage &view) {
        view.m_filter = filter;
        view.m_all_cameras = request.mode != 0 || filter.empty();
        view.m_from = from;
        view.m_to = to;
        view.m_kind = kind;
    });
}

} // namespace

void LogDataSetCameraImageTemplate(vqxw::doc_template_registry &templates)
{
    LogDataSetPaneFactories<CViewLogDataCameraImage>(templates);
    LogDataSetPaneOpener(CViewLogDataCameraImage::kViewClass, camview_open);
}

#include "moc_view_camera_image.cpp"
