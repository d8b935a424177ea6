#include "shell/main_frame.h"

#include "common/log.h"
#include "controls/status_bar.h"
#include "shell/child_frame.h"
#include "shell/panel.h"
#include "site/site.h"
#include "site/site_list.h"
#include "ui/command.h"
#include "ui/message_box.h"
#include "ui/string_ids.h"
#include "ui/strings.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSettings>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <algorithm>
#include <functional>
#include <string_view>

namespace {

// Command ids of the frame's menus and tool bar.
enum : int {
    mainfrm_ID_DYNAMIC_FIRST = 40000,
    mainfrm_ID_DYNAMIC_LAST = 45999,
    mainfrm_ID_PROFILE_FIRST = 46000,
    mainfrm_ID_PROFILE_LAST = 46100,
    mainfrm_ID_STATUS_BAR = 59393,
    mainfrm_ID_PANEL = 32917,
    mainfrm_ID_PROFILE_ADD = 32971,
    mainfrm_ID_PROFILE_ADD2 = 32973,
    mainfrm_ID_PROFILE_DELETE = 32972,
    mainfrm_ID_PROFILE_REPLACE_SELECTED = 32977,
    mainfrm_ID_PROFILE_REPLACE = 32979,
    mainfrm_ID_PROFILE_SET_DEFAULT = 32992,
    mainfrm_ID_PROFILE_CLEAR_DEFAULT = 32994,
    mainfrm_ID_PROFILE_RENAME = 32997,
    mainfrm_ID_ROTATION_1 = 32942,
    mainfrm_ID_ROTATION_2 = 32947,
    mainfrm_ID_ROTATION_3 = 32952,
    mainfrm_ID_ROTATION_4 = 32981,
    mainfrm_ID_PREVIEW = 33080,
    mainfrm_ID_ALWAYS_ON_TOP = 33081,
    mainfrm_ID_HELP_FINDER = 57667,
    mainfrm_ID_CONTEXT_HELP = 57669,
    mainfrm_ID_HELP = 57670,
    mainfrm_ID_DEFAULT_HELP = 57671,
    mainfrm_ID_OPEN = 57601,
    mainfrm_ID_SAVE = 32869,
    mainfrm_ID_PRINT = 57607,
    mainfrm_ID_OPTIONS = 32934,
    mainfrm_ID_ABOUT = 32937,
};

constexpr unsigned mainfrm_INDICATOR = 1296;
constexpr int mainfrm_PANEL_BAR_ID = 32771;

// The frame's own help contexts: the frame (128), device views (225), view menus (132) and
// the panel (258). F1 on them asks the active view for its context instead.
bool mainfrm_is_frame_context(unsigned long data)
{
    const unsigned long base = CMainFrame::kHelpBase;
    return data == base + 128 || data == base + 132 || data == base + 225 || data == base + 258;
}

struct mainfrm_view_context {
    const char *view_class;
    unsigned context;
};

// Help context of a view by its class, first match wins.
const mainfrm_view_context mainfrm_view_contexts[] = {
    {"CViewActiveAlarms", 245},      {"CViewSystemReport", 813},    {"CViewLogData", 212},
    {"CViewZT622Site", 587},         {"CViewZT622SSite", 3205},     {"CViewZT620ASite", 163},
    {"CViewZT620CSite", 323},        {"CViewLogDataCameraImage", 3513},
    {"CViewLogDataReportVar", 146},  {"CViewLogDataReportEvent", 146},
    {"CViewLogDataHistogram", 434},  {"CViewLogDataMap", 3508},     {"CViewLogDataGraph", 153},
    {"CViewLogDataInfoPack", 3506},  {"CViewVar", 147},             {"CViewCollective", 327},
    {"CViewCollectiveEditor", 513},  {"CViewCO2Site", 225},         {"CViewColFloorHum", 4595},
    {"CViewColWatering", 4607},
};

// Windows' point-in-rectangle: right and bottom exclusive.
bool mainfrm_inside(QSize client, int x, int y)
{
    return x >= 0 && y >= 0 && x < client.width() && y < client.height();
}

// Whether the view's class or one of its bases has that name, without a namespace.
bool mainfrm_view_is(const QWidget *view, const char *name)
{
    for (const QMetaObject *m = view->metaObject(); m != nullptr; m = m->superClass()) {
        const std::string_view full(m->className());
        const size_t colon = full.rfind("::");
        if ((colon == std::string_view::npos ? full : full.substr(colon + 2)) == name)
            return true;
    }
    return false;
}

int mainfrm_show_command(const QWidget *w)
{
    if (w->isMinimized())
        return CMainFrame::kShowMinimized;
    if (w->isMaximized())
        return CMainFrame::kShowMaximized;
    return CMainFrame::kShowNormal;
}

QRect mainfrm_normal_rect(const QWidget *w)
{
    if (w->isMinimized() || w->isMaximized() || w->isFullScreen()) {
        const QRect n = w->normalGeometry();
        if (n.isValid())
            return n;
    }
    return w->geometry();
}

} // namespace

main_frame_placement_t main_frame_read_placement(const QString &settings_path)
{
    QSettings settings(settings_path, QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("Frame"));
    const auto read = [&](const char *key) {
        bool ok = false;
        const int v = settings.value(QLatin1String(key), -1).toInt(&ok);
        return ok ? v : -1;
    };
    main_frame_placement_t saved;
    saved.status = read("Status");
    saved.top = read("Top");
    saved.bottom = read("Bottom");
    saved.left = read("Left");
    saved.right = read("Right");
    settings.endGroup();
    return saved;
}

bool main_frame_handover_path(const QByteArray &record, QString *path)
{
    path->clear();
    if (record.size() < 5 || record.size() > 260)
        return false;
    const qsizetype end = record.indexOf('\0');
    *path = QString::fromUtf8(end < 0 ? record : record.left(end));
    return true;
}

bool main_frame_placement_geometry(const main_frame_placement_t &saved, const QRect &desktop,
                                   const QRect &work_area, QSize icon, QRect *out)
{
    if (saved.status == -1 || saved.top == -1 || saved.left == -1 || saved.bottom == -1 || saved.right == -1)
        return false;
    // An empty or inverted rectangle is as unusable as a missing one.
    if (saved.right <= saved.left || saved.bottom <= saved.top)
        return false;
    if (desktop.isValid()) {
        const int l = desktop.x() - 10;
        const int t = desktop.y() - 10;
        const int r = desktop.x() + desktop.width() + 10;
        const int b = desktop.y() + desktop.height() + 10;
        if (saved.left < l || saved.top < t || saved.right > r || saved.bottom > b)
            return false;
    }
    int x = saved.left + work_area.x();
    int y = saved.top + work_area.y();
    if (desktop.isValid()) {
        x = std::min(x, desktop.width() - icon.width());
        y = std::min(y, desktop.height() - icon.height());
    }
    *out = QRect(x, y, saved.right - saved.left, saved.bottom - saved.top);
    return true;
}

QRect main_frame_find_free_place(QSize client, const QList<QRect> &others, const QRect &wanted)
{
    const QRect area(QPoint(0, 0), client);
    const auto free_of = [&](const QRect &c, qsizetype skip) {
        for (qsizetype j = 0; j < others.size(); ++j)
            if (j != skip && others[j].intersects(c))
                return false;
        return true;
    };
    bool found = false;
    QRect best;
    for (qsizetype i = 0; i < others.size(); ++i) {
        const QRect &r = others[i];
        const QPoint corners[] = {
            QPoint(r.x() + r.width(), r.y()),              // right-top
            QPoint(r.x() + r.width(), r.y() + r.height()), // right-bottom
            QPoint(r.x(), r.y() + r.height()),             // left-bottom
        };
        for (const QPoint &corner : corners) {
            QRect c = wanted;
            c.moveTopLeft(corner);
            if (!area.contains(c) || !free_of(c, i))
                continue;
            if (!found || c.top() < best.top() || (c.top() == best.top() && c.left() < best.left())) {
                best = c;
                found = true;
            }
        }
    }
    if (found)
        return best;
    for (int x = 0; x + wanted.width() <= client.width(); x += 10) {
        for (int y = 0; y + wanted.height() <= client.height(); y += 10) {
            QRect c = wanted;
            c.moveTopLeft(QPoint(x, y));
            if (free_of(c, -1))
                return c;
        }
    }
    QRect moved = wanted;
    if (moved.left() < 0 || moved.x() + moved.width() > client.width())
        moved.moveLeft(0);
    if (moved.top() < 0 || moved.y() + moved.height() > client.height())
        moved.moveTop(0);
    return moved;
}

void main_frame_dpi_scale(int dpi_x, int dpi_y, int base_x, int base_y, double *horizontal, double *vertical)
{
    double h = dpi_x / 96.0;
    double v = dpi_y / 96.0;
    if (h == 1.0 && v == 1.0) {
        *horizontal = h;
        *vertical = v;
        return;
    }
    h = h != 0.0 ? h : 1.0;
    v = v != 0.0 ? v : 1.0;
    if (base_x > 0 && base_y > 0) {
        // Dialog units: a quarter of the average character width, an eighth of its height.
        const double width = 1000.0 * base_x / 4.0;
        const double height = 500.0 * base_y / 8.0;
        h = width / 1500.0;
        v = height / 813.0;
    }
    *horizontal = h;
    *vertical = v;
}

bool main_frame_placement_visible(QSize client, int left, int top, int right, int bottom)
{
    const auto both = [&](int x1, int y1, int x2, int y2) {
        return mainfrm_inside(client, x1, y1) && mainfrm_inside(client, x2, y2);
    };
    return both(left, top, right, bottom) || both(left, top, left + 50, top + 50) ||
           both(left, top + 20, left + 50, top + 70) || both(right, top, right - 50, top + 50) ||
           both(right, top + 20, right - 50, top + 70);
}

CMainFrame::CMainFrame(CMainFrameHost *host, QWidget *parent) : vqxw::window<QMainWindow>(parent), host_(host)
{
    setObjectName(QStringLiteral("CMainFrame"));
    help_viewer_ = [](const QString &path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
}

CMainFrame::~CMainFrame()
{
    if (qApp != nullptr)
        qApp->removeEventFilter(this);
    // The dock is hidden while the window's children are ended, after this frame's part is gone.
    if (panel_bar_ != nullptr)
        disconnect(panel_bar_, &QDockWidget::visibilityChanged, this, nullptr);
}

bool CMainFrame::Create()
{
    // The saved placement, when it is whole and on the desktop.
    {
        const main_frame_placement_t saved = main_frame_read_placement(host_->SettingsFilePath());
        QRect desktop;
        QRect work;
        if (const QScreen *screen = QGuiApplication::primaryScreen()) {
            desktop = screen->geometry();
            work = screen->availableGeometry();
        }
        QRect geometry;
        if (main_frame_placement_geometry(saved, desktop, work, QSize(32, 32), &geometry)) {
            saved_show_ = saved.status;
            setGeometry(geometry);
        }
    }
    UpdateTitle();

    const QFontMetrics metrics(QApplication::font());
    main_frame_dpi_scale(logicalDpiX(), logicalDpiY(), metrics.averageCharWidth(), metrics.height(), &dpi_x_,
                         &dpi_y_);

    mdi_ = new QMdiArea(this);
    mdi_->setObjectName(QStringLiteral("MDIClient"));
    setCentralWidget(mdi_);

    if (!CreateBars())
        return false;
    BuildMenus();

    QSettings settings(host_->SettingsFilePath(), QSettings::IniFormat);
    const QByteArray state =
        QByteArray::fromBase64(settings.value(QStringLiteral("BarState/State")).toString().toLatin1());
    if (!state.isEmpty())
        restoreState(state);

    host_->ShowSplash();
    progress_ = false;
    set_timer(kInactivityTimer, kInactivityPeriodMs);
    qApp->installEventFilter(this);
    return true;
}

bool CMainFrame::CreateBars()
{
    status_bar_ = new XStatusBar(this);
    static const unsigned indicators[] = {mainfrm_INDICATOR};
    if (!status_bar_->CreateBar(this, indicators, 1, 1))
        return false;
    setStatusBar(status_bar_);
    SetStatusText(vqxw::load_string(vqxw::IDS_MAINFRM_HELP_F1), false);

    tool_bar_ = new QToolBar(this);
    tool_bar_->setObjectName(QStringLiteral("ToolBar128"));
    tool_bar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tool_bar_->setFloatable(true);
    tool_bar_->setMovable(true);
    struct button {
        int id;
        unsigned text;
    };
    static const button buttons[] = {
        {mainfrm_ID_PANEL, vqxw::IDS_MAINFRM_PANEL}, {0, 0},
        {mainfrm_ID_OPEN, vqxw::IDS_MAINFRM_TB_OPEN}, {mainfrm_ID_SAVE, vqxw::IDS_MAINFRM_TB_SAVE},
        {mainfrm_ID_PRINT, vqxw::IDS_MAINFRM_TB_PRINT}, {0, 0},
        {mainfrm_ID_OPTIONS, vqxw::IDS_MAINFRM_TB_OPTIONS}, {0, 0},
        {mainfrm_ID_ABOUT, vqxw::IDS_MAINFRM_TB_INFO},
    };
    for (const button &b : buttons) {
        if (b.id == 0) {
            tool_bar_->addSeparator();
            continue;
        }
        QAction *a = tool_bar_->addAction(vqxw::load_string(b.text));
        a->setData(b.id);
        if (b.id == mainfrm_ID_PANEL)
            a->setCheckable(true);
        tool_actions_.emplace(b.id, a);
    }
    connect(tool_bar_, &QToolBar::actionTriggered, this, [this](QAction *a) { OnCommand(a->data().toInt()); });
    addToolBar(Qt::TopToolBarArea, tool_bar_);

    panel_ = host_->CreatePanel(this);
    if (panel_ == nullptr)
        return false;
    panel_bar_ = new QDockWidget(vqxw::load_string(vqxw::IDS_MAINFRM_PANEL), this);
    panel_bar_->setObjectName(QStringLiteral("Panel%1").arg(mainfrm_PANEL_BAR_ID));
    panel_bar_->setAllowedAreas(Qt::AllDockWidgetAreas);
    panel_bar_->setWidget(panel_);
    addDockWidget(Qt::LeftDockWidgetArea, panel_bar_);
    connect(panel_bar_, &QDockWidget::visibilityChanged, this, [this](bool) { UpdateAllCommands(); });
    return true;
}

QAction *CMainFrame::AddCommand(QMenu *menu, int id, const QString &text)
{
    QAction *a = menu->addAction(text);
    a->setData(id);
    actions_.emplace(id, a);
    return a;
}

void CMainFrame::BuildMenus()
{
    QMenuBar *bar = menuBar();
    bar->clear();
    actions_.clear();

    QMenu *file = bar->addMenu(QStringLiteral("&Plik"));
    AddCommand(file, mainfrm_ID_OPEN, QStringLiteral("&Otwórz plik z danymi\tCtrl+O"));
    AddCommand(file, 32983, QStringLiteral("Otwórz wiele plików z danymi"));
    file->addSeparator();
    AddCommand(file, 57606, QStringLiteral("&Ustawienia wydruku"));
    file->addSeparator();
    AddCommand(file, 33083, QStringLiteral("Usuń duplikaty z archiwum"));
    AddCommand(file, 33019, QStringLiteral("Raport działania systemu"));

    QMenu *view = bar->addMenu(QStringLiteral("&Widok"));
    AddCommand(view, mainfrm_ID_STATUS_BAR, QStringLiteral("Pasek &statusu"))->setCheckable(true);
    AddCommand(view, mainfrm_ID_PANEL, QStringLiteral("&Panel serwera"))->setCheckable(true);
    view->addSeparator();
    AddCommand(view, mainfrm_ID_PREVIEW, QStringLiteral("Tryb podglądu"));
    AddCommand(view, mainfrm_ID_ALWAYS_ON_TOP, QStringLiteral("Zawsze na wierzchu"))->setCheckable(true);

    // The site list fills these two with each site's own items and with its devices.
    site_menu_ = bar->addMenu(QStringLiteral("&Serwery"));
    devices_menu_ = bar->addMenu(vqxw::load_string(vqxw::IDS_SITE_LIST_DEVICES));

    // The fifth entry: view profiles; the site list appends the profile names (46001...).
    profile_menu_ = bar->addMenu(QStringLiteral("Sc&hematy widoków"));
    AddCommand(profile_menu_, mainfrm_ID_PROFILE_ADD, QStringLiteral("Dodaj nowy schemat widoku"));
    AddCommand(profile_menu_, mainfrm_ID_PROFILE_REPLACE, QStringLiteral("Zastąp istniejący widok"));
    AddCommand(profile_menu_, mainfrm_ID_PROFILE_CLEAR_DEFAULT, QStringLiteral("Usuń opcję 'widok domyślny'"));
    AddCommand(profile_menu_, mainfrm_ID_ROTATION_1, QStringLiteral("Cykliczne przełączanie widoków"));

    QMenu *config = bar->addMenu(QStringLiteral("&Konfiguracja"));
    AddCommand(config, 32951, QStringLiteral("&Kreator konfiguracji"));
    AddCommand(config, 32908, QStringLiteral("&Serwery"));
    AddCommand(config, mainfrm_ID_OPTIONS, QStringLiteral("&Opcje"));
    AddCommand(config, 32922, QStringLiteral("&Język (Language)"));
    AddCommand(config, 32985, QStringLiteral("&Hasło administratora VQX"));

    QMenu *help = bar->addMenu(QStringLiteral("Pomo&c"));
    AddCommand(help, 57666, QStringLiteral("&Spis treści pomocy"));
    AddCommand(help, 32938, QStringLiteral("TOVRAN w internecie"));
    AddCommand(help, 32989, QStringLiteral("Wyślij dane diagnostyczne"));
    help->addSeparator();
    AddCommand(help, mainfrm_ID_ABOUT, QStringLiteral("&O programie"));

    for (QAction *top : bar->actions()) {
        QMenu *menu = top->menu();
        if (menu == nullptr)
            continue;
        connect(menu, &QMenu::triggered, this, [this](QAction *a) {
            bool ok = false;
            const int id = a->data().toInt(&ok);
            if (ok && id != 0)
                OnCommand(id);
        });
        connect(menu, &QMenu::aboutToShow, this, [this] { UpdateAllCommands(); });
    }
}

QAction *CMainFrame::CommandAction(int id) const
{
    const auto it = actions_.find(id);
    if (it != actions_.end())
        return it->second;
    const auto tool = tool_actions_.find(id);
    if (tool != tool_actions_.end())
        return tool->second;
    if (profile_menu_ != nullptr)
        for (QAction *a : profile_menu_->actions())
            if (a->data().toInt() == id)
                return a;
    return nullptr;
}

void CMainFrame::UpdateCommand(int id, QAction *action)
{
    // The active child frame (its view) knows its own commands first.
    if (const vqxw::command_map *active = ActiveCommands()) {
        vqxw::command_ui ui(static_cast<unsigned>(id));
        if (active->update(ui)) {
            ui.apply(action);
            return;
        }
    }
    switch (id) {
    case mainfrm_ID_STATUS_BAR:
        action->setChecked(status_bar_ != nullptr && !status_bar_->isHidden());
        return;
    case mainfrm_ID_PANEL:
        action->setChecked(panel_bar_ != nullptr && !panel_bar_->isHidden());
        return;
    case mainfrm_ID_PROFILE_CLEAR_DEFAULT:
        action->setEnabled(host_->HasDefaultProfile());
        return;
    case mainfrm_ID_ALWAYS_ON_TOP:
        action->setChecked(always_on_top_);
        return;
    default:
        break;
    }
    if (id >= mainfrm_ID_DYNAMIC_FIRST && id <= mainfrm_ID_DYNAMIC_LAST) {
        if (CSiteList *sites = host_->GetSiteList())
            sites->OnUpdateCommand(id, action);
        return;
    }
    if (id >= mainfrm_ID_PROFILE_FIRST && id <= mainfrm_ID_PROFILE_LAST)
        return;
    host_->OnUpdateAppCommand(id, action);
}

void CMainFrame::UpdateAllCommands()
{
    for (const auto &[id, action] : actions_)
        UpdateCommand(id, action);
    for (const auto &[id, action] : tool_actions_)
        UpdateCommand(id, action);
    // The sites' dynamic items, in their submenus too.
    std::function<void(QMenu *)> walk = [&](QMenu *menu) {
        for (QAction *a : menu->actions()) {
            if (a->menu() != nullptr)
                walk(a->menu());
            else if (const int id = a->data().toInt();
                     id >= mainfrm_ID_DYNAMIC_FIRST && id <= mainfrm_ID_DYNAMIC_LAST)
                UpdateCommand(id, a);
        }
    };
    for (QMenu *m : {site_menu_, devices_menu_})
        if (m != nullptr)
            walk(m);
}

bool CMainFrame::OnCommand(int id)
{
    if (const vqxw::command_map *active = ActiveCommands())
        if (active->dispatch(static_cast<unsigned>(id)))
            return true;
    if (id >= mainfrm_ID_DYNAMIC_FIRST && id <= mainfrm_ID_DYNAMIC_LAST) {
        CSiteList *sites = host_->GetSiteList();
        return sites != nullptr && sites->OnCommand(id);
    }
    if (id >= mainfrm_ID_PROFILE_FIRST && id <= mainfrm_ID_PROFILE_LAST) {
        const QAction *a = CommandAction(id);
        if (a != nullptr && !a->text().isEmpty())
            host_->ApplyProfile(a->text());
        return true;
    }
    const auto selected = [this]() { return panel_ != nullptr ? panel_->GetSelectedProfile().left(255) : QString(); };
    switch (id) {
    case mainfrm_ID_STATUS_BAR:
        status_bar_->setVisible(status_bar_->isHidden());
        break;
    case mainfrm_ID_PANEL:
        panel_bar_->setVisible(panel_bar_->isHidden());
        break;
    case mainfrm_ID_PROFILE_ADD:
    case mainfrm_ID_PROFILE_ADD2:
        host_->AddProfile();
        break;
    case mainfrm_ID_PROFILE_DELETE:
        if (const QString name = selected(); !name.isEmpty())
            host_->DeleteProfile(name);
        break;
    case mainfrm_ID_PROFILE_REPLACE_SELECTED:
        if (const QString name = selected(); !name.isEmpty())
            host_->ReplaceProfile(name);
        break;
    case mainfrm_ID_PROFILE_REPLACE:
        host_->ReplaceProfile(QString());
        break;
    case mainfrm_ID_PROFILE_SET_DEFAULT:
        if (const QString name = selected(); !name.isEmpty())
            host_->SetDefaultProfile(name);
        break;
    case mainfrm_ID_PROFILE_CLEAR_DEFAULT:
        host_->ClearDefaultProfile();
        break;
    case mainfrm_ID_PROFILE_RENAME:
        if (const QString name = selected(); !name.isEmpty())
            host_->RenameProfile(name);
        break;
    case mainfrm_ID_ROTATION_1:
    case mainfrm_ID_ROTATION_2:
    case mainfrm_ID_ROTATION_3:
    case mainfrm_ID_ROTATION_4:
        OnStartRotation();
        break;
    case mainfrm_ID_PREVIEW:
        TogglePreviewMode(true);
        break;
    case mainfrm_ID_ALWAYS_ON_TOP:
        OnAlwaysOnTop();
        break;
    case mainfrm_ID_HELP:
    case mainfrm_ID_CONTEXT_HELP:
        HtmlHelp(kHelpBase + 128, kHelpContext);
        break;
    case mainfrm_ID_HELP_FINDER:
    case mainfrm_ID_DEFAULT_HELP:
        HtmlHelp(0, 0);
        break;
    default:
        return host_->OnAppCommand(id);
    }
    UpdateAllCommands();
    return true;
}

intptr_t CMainFrame::on_message(unsigned msg, uintptr_t wparam, intptr_t lparam)
{
    switch (msg) {
    case vqxw::WM_DATA_CHANGED:
        return OnDataChanged();
    case vqxw::WM_SITE_LOST:
        return OnSiteLost(reinterpret_cast<CSite *>(lparam));
    case vqxw::WM_START_ROTATION:
        return OnStartRotation();
    case vqxw::WM_SHOW_WARNING:
        return OnShowWarning(static_cast<unsigned>(wparam));
    case vqxw::WM_ENTER_PREVIEW:
        return OnEnterPreview();
    case vqxw::WM_RUN_CONTROLS:
        return OnRunControls();
    default:
        return 0;
    }
}

void CMainFrame::on_timer(unsigned id)
{
    if (id == kRotationTimer)
        NextProfile();
    else if (id == kInactivityTimer)
        CheckInactivity();
}

intptr_t CMainFrame::OnDataChanged()
{
    for (QWidget *view : host_->AllViews())
        vqxw::send_message(view, vqxw::WM_DATA_CHANGED);
    if (!progress_) {
        UpdateStatusWarnings();
        host_->UpdateWarningLevel(false);
        if (panel_ != nullptr)
            panel_->Refresh();
    }
    return 0;
}

intptr_t CMainFrame::OnSiteLost(CSite *site)
{
    if (site == nullptr) {
        sys_log_print(nullptr, SYS_LOG_WARNING, "mainfrm", "lost-site message without a site");
        return 0;
    }
    site->Disconnect(true);
    site->ShowError(vqxw::load_string(vqxw::IDS_MAINFRM_SITE_LOST));
    return 0;
}

intptr_t CMainFrame::OnStartRotation()
{
    if (IsRotating())
        return 0;
    rotation_index_ = -1;
    NextProfile();
    if (host_->ProfileNames().size() > 1) {
        const int seconds = std::clamp(host_->ProfileViewInterval(), 1, 60);
        set_timer(kRotationTimer, static_cast<unsigned>(seconds) * 1000U);
    }
    return 0;
}

void CMainFrame::NextProfile()
{
    const QStringList names = host_->ProfileNames();
    if (names.isEmpty()) {
        StopRotation();
        return;
    }
    rotation_index_ = rotation_index_ + 1 >= names.size() ? 0 : rotation_index_ + 1;
    host_->ApplyProfile(names.at(rotation_index_));
}

void CMainFrame::StopRotation()
{
    if (kill_timer(kRotationTimer))
        rotation_index_ = -1;
}

void CMainFrame::CheckInactivity()
{
    CSiteList *sites = host_->GetSiteList();
    if (sites == nullptr)
        return;
    for (CSite *site : sites->Sites())
        if (site->IsConnected())
            site->CheckInactivity();
}

void CMainFrame::NoteUserActivity()
{
    CSiteList *sites = host_->GetSiteList();
    if (sites == nullptr)
        return;
    for (CSite *site : sites->Sites())
        site->NoteUserActivity();
}

void CMainFrame::UpdateStatusWarnings()
{
    const unsigned revision = host_->WarningRevision();
    if (revision == warnings_revision_)
        return;
    warnings_revision_ = revision;
    error_count_ = std::max(0, host_->CountErrors());
    if (error_count_ == 0) {
        SetStatusText(vqxw::load_string(vqxw::IDS_MAINFRM_HELP_F1), false);
        return;
    }
    const unsigned id = error_count_ == 1   ? vqxw::IDS_MAINFRM_PROBLEMS_1
                        : error_count_ <= 4 ? vqxw::IDS_MAINFRM_PROBLEMS_2_4
                                            : vqxw::IDS_MAINFRM_PROBLEMS_MANY;
    SetStatusText(vqxw::format_string(id, error_count_), true);
}

void CMainFrame::SetStatusText(const QString &text, bool error)
{
    if (status_bar_ == nullptr || status_bar_->PaneCount() == 0)
        return;
    XPaneInfo &pane = status_bar_->GetPane(0);
    status_error_ = error;
    if (error) {
        pane.SetWeight(700);
        pane.SetColors(255, 255);
    } else {
        pane.SetWeight(400);
        const QColor c = QApplication::palette().color(QPalette::ButtonText);
        const int64_t rgb = c.red() | (c.green() << 8) | (c.blue() << 16);
        pane.SetColors(rgb, rgb);
    }
    pane.SetText(text);
}

QString CMainFrame::StatusText() const
{
    if (status_bar_ == nullptr || status_bar_->PaneCount() == 0)
        return QString();
    return status_bar_->GetPane(0).GetText();
}

intptr_t CMainFrame::OnShowWarning(unsigned id)
{
    main_frame_warning_t w;
    if (!host_->FindWarning(id, &w))
        return 0;
    switch (w.category) {
    case 2:
        if (w.site != nullptr)
            w.site->ShowActiveAlarms();
        break;
    case 3:
        if (w.site != nullptr)
            w.site->OfferDisconnect();
        break;
    case 4:
        if (w.subtype == 1)
            host_->OnAdminPassword();
        else if (w.subtype == 2 || w.subtype == 3)
            host_->OnSites();
        break;
    default:
        if (!w.text.isEmpty())
            Ask(w.text, vqxw::MB_OK);
        break;
    }
    return 0;
}

intptr_t CMainFrame::OnEnterPreview()
{
    if (!preview_)
        TogglePreviewMode(false);
    return 0;
}

intptr_t CMainFrame::OnRunControls()
{
    const QDir controls(QDir(host_->DataDirectory()).filePath(QStringLiteral("controls")));
    const QFileInfoList folders = controls.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &folder : folders) {
        host_->ImportScreenPackage(folder.absoluteFilePath(), folder.fileName());
        host_->RefreshAll();
    }
    return 0;
}

void CMainFrame::OnCopyData(const QByteArray &record)
{
    QString path;
    if (main_frame_handover_path(record, &path)) {
        if (!path.isEmpty())
            host_->OpenFileArgument(path);
    } else {
        sys_log_print(nullptr, SYS_LOG_WARNING, "mainfrm", "hand-over record of %lld bytes ignored",
                      static_cast<long long>(record.size()));
    }
    // Minimise and restore: brings the window to the front.
    const Qt::WindowStates states = windowState();
    setWindowState(states | Qt::WindowMinimized);
    setWindowState(states & ~Qt::WindowMinimized);
    raise();
    activateWindow();
}

void CMainFrame::ApplyZOrder()
{
    const bool top = preview_ || always_on_top_;
    if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) != top) {
        const bool was_visible = isVisible();
        setWindowFlag(Qt::WindowStaysOnTopHint, top);
        if (was_visible)
            show();
    }
}

void CMainFrame::TogglePreviewMode(bool notice)
{
    const bool was_visible = isVisible();
    if (!preview_) {
        preview_ = true;
        menuBar()->hide();
        saved_geometry_ = saveGeometry();
        saved_flags_ = windowFlags();
        saved_states_ = windowState();
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        tool_bar_was_visible_ = !tool_bar_->isHidden();
        panel_was_visible_ = !panel_bar_->isHidden();
        if (tool_bar_was_visible_)
            tool_bar_->hide();
        if (panel_was_visible_)
            panel_bar_->hide();
        setWindowState(Qt::WindowMaximized);
        if (was_visible)
            show();
        if (notice)
            Ask(vqxw::load_string(vqxw::IDS_MAINFRM_PREVIEW_ON), vqxw::MB_OK | vqxw::MB_ICONWARNING);
    } else {
        preview_ = false;
        setWindowFlags(saved_flags_);
        menuBar()->show();
        if (QMdiSubWindow *sub = mdi_->currentSubWindow(); sub != nullptr && sub->isMaximized())
            ShowChildFrame(sub->widget(), kShowMaximized);
        if (tool_bar_was_visible_)
            tool_bar_->show();
        if (panel_was_visible_)
            panel_bar_->show();
        RebuildSiteMenus();
        restoreGeometry(saved_geometry_);
        setWindowState(saved_states_);
        if (was_visible)
            show();
    }
    ApplyZOrder();
    UpdateAllCommands();
}

void CMainFrame::OnAlwaysOnTop()
{
    always_on_top_ = !always_on_top_;
    ApplyZOrder();
    if (QAction *a = CommandAction(mainfrm_ID_ALWAYS_ON_TOP))
        a->setChecked(always_on_top_);
}

int CMainFrame::Ask(const QString &text, unsigned type)
{
    return vqxw::message_box(this, text, QString(), type);
}

void CMainFrame::HtmlHelp(unsigned long data, unsigned command)
{
    if (command == kHelpContext && mainfrm_is_frame_context(data)) {
        if (const QWidget *view = ActiveView()) {
            if (mainfrm_view_is(view, "CViewDeviceData")) {
                // Device views keep the id of their form template in this property.
                data = kHelpBase + view->property("formTemplateId").toUInt();
            } else {
                for (const auto &row : mainfrm_view_contexts) {
                    if (mainfrm_view_is(view, row.view_class)) {
                        data = kHelpBase + row.context;
                        break;
                    }
                }
            }
        }
    }
    if (f2_held_) {
        if (help_id_shown_)
            return;
        if (data >= kHelpBase + 1 && data <= kHelpBase + 9999) {
            help_id_shown_ = true;
            Ask(vqxw::format_text(QStringLiteral("Window ID: %lu"), data - kHelpBase),
                vqxw::MB_OK | vqxw::MB_ICONINFORMATION);
            help_id_shown_ = false;
            return;
        }
    }
    // The help file has no topics of its own here: any context opens the file.
    ShowHelpFile();
}

void CMainFrame::ShowHelpFile()
{
    const QString path = host_->HelpFilePath();
    if (!path.isEmpty() && QFileInfo(path).isFile() && help_viewer_ && help_viewer_(path))
        return;
    Ask(vqxw::format_string(vqxw::IDS_MAINFRM_NO_HELP_FILE, path), vqxw::MB_OK | vqxw::MB_ICONINFORMATION);
}

void CMainFrame::GetDpiScale(double *horizontal, double *vertical) const
{
    *horizontal = dpi_x_;
    *vertical = dpi_y_;
}

QMdiSubWindow *CMainFrame::ChildFrameOf(QWidget *view) const
{
    for (QWidget *w = view; w != nullptr; w = w->parentWidget())
        if (auto *sub = qobject_cast<QMdiSubWindow *>(w))
            return sub;
    return nullptr;
}

QWidget *CMainFrame::ActiveView() const
{
    QMdiSubWindow *sub = mdi_ != nullptr ? mdi_->currentSubWindow() : nullptr;
    if (const auto *child = qobject_cast<CChildFrame *>(sub))
        return child->View();
    return sub != nullptr ? sub->widget() : nullptr;
}

const vqxw::command_map *CMainFrame::ActiveCommands() const
{
    QMdiSubWindow *sub = mdi_ != nullptr ? mdi_->currentSubWindow() : nullptr;
    // Only the frame's own map: its route leads back here.
    if (auto *child = qobject_cast<CChildFrame *>(sub))
        return &child->Commands().commands();
    if (auto *target = dynamic_cast<vqxw::command_target *>(ActiveView()))
        return &target->commands();
    return nullptr;
}

bool CMainFrame::AnyChildMaximized() const
{
    if (mdi_ == nullptr)
        return false;
    const QList<QMdiSubWindow *> subs = mdi_->subWindowList();
    return std::any_of(subs.begin(), subs.end(), [](const QMdiSubWindow *s) { return s->isMaximized(); });
}

void CMainFrame::ShowChildFrame(QWidget *view, int show_command)
{
    if (host_->IsApplyingProfile())
        return;
    if (show_command != kShowMaximized && AnyChildMaximized())
        return;
    QMdiSubWindow *sub = ChildFrameOf(view);
    if (sub == nullptr || mainfrm_show_command(sub) != show_command)
        return;
    sub->setWindowFlags(sub->windowFlags() | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint);
    sub->showNormal();
}

QRect CMainFrame::FindFreePlace(QWidget *view, const QRect &wanted) const
{
    const QMdiSubWindow *own = ChildFrameOf(view);
    QList<QRect> others;
    for (const QMdiSubWindow *sub : mdi_->subWindowList())
        if (sub != own)
            others.append(mainfrm_normal_rect(sub));
    return main_frame_find_free_place(mdi_->viewport()->size(), others, wanted);
}

void CMainFrame::RestoreViewPlacement(QWidget *view)
{
    if (host_->IsApplyingProfile() || AnyChildMaximized() || isMaximized() || isMinimized())
        return;
    QMdiSubWindow *sub = ChildFrameOf(view);
    if (sub == nullptr)
        return;
    const QRect current = mainfrm_normal_rect(sub);
    const QRect place = FindFreePlace(view, current);
    if (place != current)
        sub->setGeometry(place);
}

bool CMainFrame::IsPlacementVisible(int left, int top, int right, int bottom) const
{
    return main_frame_placement_visible(mdi_->viewport()->size(), left, top, right, bottom);
}

void CMainFrame::RefreshStatusAndMenus()
{
    UpdateStatusWarnings();
    RebuildSiteMenus();
    if (panel_ != nullptr)
        panel_->Refresh();
}

void CMainFrame::UpdateTitle()
{
    setWindowTitle(host_->BuildTitle());
}

void CMainFrame::RebuildSiteMenus()
{
    if (CSiteList *sites = host_->GetSiteList())
        sites->BuildMenus(site_menu_, devices_menu_, profile_menu_);
    menuBar()->update();
}

void CMainFrame::GetWindowSize(const QWidget *window, int *width, int *height)
{
    const QRect r = window->geometry();
    *width = r.width();
    *height = r.height();
}

QMdiSubWindow *CMainFrame::AddChildFrame(QWidget *view, const QRect &rect)
{
    QMdiSubWindow *sub = qobject_cast<QMdiSubWindow *>(view);
    if (sub != nullptr)
        mdi_->addSubWindow(sub);
    else
        sub = mdi_->addSubWindow(view);
    sub->setGeometry(rect);
    sub->show();
    return sub;
}

void CMainFrame::SavePlacement()
{
    QSettings settings(host_->SettingsFilePath(), QSettings::IniFormat);
    const QRect r = preview_ && !saved_geometry_.isEmpty() ? normalGeometry() : mainfrm_normal_rect(this);
    settings.beginGroup(QStringLiteral("Frame"));
    settings.setValue(QStringLiteral("Status"), mainfrm_show_command(this));
    settings.setValue(QStringLiteral("Top"), r.y());
    settings.setValue(QStringLiteral("Left"), r.x());
    settings.setValue(QStringLiteral("Bottom"), r.y() + r.height());
    settings.setValue(QStringLiteral("Right"), r.x() + r.width());
    settings.endGroup();
    settings.setValue(QStringLiteral("BarState/State"), QString::fromLatin1(saveState().toBase64()));
    settings.sync();
    if (settings.status() != QSettings::NoError)
        sys_log_print(nullptr, SYS_LOG_ERROR, "mainfrm", "the frame's placement could not be saved");
}

bool CMainFrame::OnClose()
{
    CSiteList *sites = host_->GetSiteList();
    bool in_process = false;
    if (sites != nullptr)
        for (const CSite *site : sites->Sites())
            in_process = in_process || site->IsInProcess();
    const unsigned question = in_process ? vqxw::IDS_MAINFRM_EXIT_IN_PROCESS : vqxw::IDS_MAINFRM_EXIT_VIEW_ONLY;
    if (ask_on_close_ &&
        Ask(vqxw::load_string(question), vqxw::MB_YESNO | vqxw::MB_ICONQUESTION) != vqxw::IDYES)
        return false;
    if (!host_->CloseScreenEditors())
        return false;

    kill_timer(kInactivityTimer);
    StopRotation();
    host_->CloseAllDocuments();
    if (sites != nullptr)
        sites->RemoveAll();
    RefreshStatusAndMenus();
    host_->SaveClientConfig();
    SavePlacement();
    return true;
}

bool CMainFrame::CloseWithoutAsking()
{
    ask_on_close_ = false;
    close();
    ask_on_close_ = true;
    return closing_done_;
}

void CMainFrame::closeEvent(QCloseEvent *event)
{
    if (closing_done_ || OnClose()) {
        closing_done_ = true;
        event->accept();
    } else {
        event->ignore();
    }
}

void CMainFrame::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && status_bar_ != nullptr && error_count_ > 0) {
        const QPoint at = status_bar_->mapFrom(this, event->position().toPoint());
        if (status_bar_->HitTestPane(at) == 0)
            host_->OnSystemReport();
    }
    QMainWindow::mousePressEvent(event);
}

bool CMainFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_F2 && !key->isAutoRepeat())
            f2_held_ = event->type() == QEvent::KeyPress;
        if (event->type() == QEvent::KeyPress && !key->isAutoRepeat()) {
            const auto *w = qobject_cast<const QWidget *>(watched);
            const bool in_frame = w != nullptr && w->window() == this;
            if (in_frame && key->key() == Qt::Key_Escape && preview_) {
                TogglePreviewMode(false);
                return true;
            }
            if (in_frame && key->key() == Qt::Key_F1) {
                HtmlHelp(kHelpBase + 128, kHelpContext);
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

#include "moc_main_frame.cpp"
