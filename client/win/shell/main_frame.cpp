/*
 * Runs the client's main window: builds its bars, menus, panel and MDI area, routes commands and
 * handles window messages, timers, profile rotation, preview mode, help and closing. Create reads
 * the saved placement, makes the MDI area, bars and menus, and only then restores the bar state,
 * since that needs the bars to exist. A command from a menu, the tool bar or a popup goes through
 * OnCommand along CommandRoute: the active child's map, the frame's own, then the application's
 * through the host; item states take the same route. The main_frame_ functions do the placement
 * arithmetic on plain values, and the CMainFrame methods feed them the live ones. OnClose asks
 * first, then stops timers, documents and sites in a fixed order and saves the placement last.
 */
#include "shell/main_frame.h"

#include "client/server_channel.h"
#include "common/log.h"
#include "controls/controls_command_ids.h"
#include "controls/settings_file.h"
#include "controls/status_bar.h"
#include "controls/child_frame.h"
#include "logdata/logdata_command_ids.h"
#include "shell/panel.h"
#include "shell/shell_command_ids.h"
#include "shell/shell_string_ids.h"
#include "site/site.h"
#include "site/site_list.h"
#include "site/site_string_ids.h"
#include "ui/command.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui/template_rows.h"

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
#include <climits>
#include <functional>
#include <span>
#include <string_view>

namespace {

// The main menu (menu 216): its entries in order, each a list of items (id 0: a separator).
// The sites' entries are filled by the site list ("Serwery", "Urządzenia"), which also appends
// the view-profile names to the fifth entry.
struct mainfrm_menu_item {
    unsigned id;
    const char *text;
    // Makes the action checkable; the tick itself comes from the command's update rule, such as
    // OnUpdateViewPanel.
    bool checkable;
};

const mainfrm_menu_item mainfrm_file_items[] = {
    {vqxw::ID_FILE_OPEN, "&Otwórz plik z danymi\tCtrl+O", false},
    {vqxw::ID_FILE_OPEN_MANY, "Otwórz wiele plików z danymi", false},
    {0, nullptr, false},
    {vqxw::ID_FILE_PRINT_SETUP, "&Ustawienia wydruku", false},
    {0, nullptr, false},
    {vqxw::ID_ARCHIVE_REMOVE_DUPLICATES, "Usuń duplikaty z archiwum", false},
    {vqxw::ID_SYSTEM_REPORT, "Raport działania systemu", false},
};
const mainfrm_menu_item mainfrm_view_items[] = {
    {vqxw::ID_VIEW_STATUS_BAR, "Pasek &statusu", true},
    {vqxw::ID_VIEW_PANEL, "&Panel serwera", true},
    {0, nullptr, false},
    {vqxw::ID_VIEW_PREVIEW, "Tryb podglądu", false},
    {vqxw::ID_VIEW_ALWAYS_ON_TOP, "Zawsze na wierzchu", true},
};
const mainfrm_menu_item mainfrm_profile_items[] = {
    {vqxw::ID_PROFILE_ADD, "Dodaj nowy schemat widoku", false},
    {vqxw::ID_PROFILE_REPLACE, "Zastąp istniejący widok", false},
    {vqxw::ID_PROFILE_CLEAR_DEFAULT, "Usuń opcję 'widok domyślny'", false},
    {vqxw::ID_PROFILE_ROTATION, "Cykliczne przełączanie widoków", false},
};
// The active logged-data document's exports (its window's frame runs them).
const mainfrm_menu_item mainfrm_export_items[] = {
    {vqxw::ID_LOGDATA_EXPORT_SWAT, "&SWAT", false},
};
const mainfrm_menu_item mainfrm_config_items[] = {
    {vqxw::ID_CONFIG_WIZARD, "&Kreator konfiguracji", false},
    {vqxw::ID_CONFIG_SITES, "&Serwery", false},
    {vqxw::ID_CONFIG_OPTIONS, "&Opcje", false},
    {vqxw::ID_CONFIG_LANGUAGE, "&Język (Language)", false},
    {vqxw::ID_CONFIG_ADMIN_PASSWORD, "&Hasło administratora VQX", false},
};
const mainfrm_menu_item mainfrm_help_items[] = {
    {vqxw::ID_HELP_INDEX, "&Spis treści pomocy", false},
    {vqxw::ID_HELP_WEB, "TOVRAN w internecie", false},
    // remote support: the texts follow the tools' names (CApp::OnUpdateAppCommand)
    {vqxw::ID_HELP_REMOTE_SUPPORT_A, "Zdalna pomoc", false},
    {vqxw::ID_HELP_REMOTE_SUPPORT_B, "Zdalna pomoc", false},
    {vqxw::ID_HELP_SEND_DIAGNOSTICS, "Wyślij dane diagnostyczne", false},
    {0, nullptr, false},
    {vqxw::ID_APP_ABOUT, "&O programie", false},
};

struct mainfrm_menu {
    const char *title;     // or, when null, the string of title_string
    unsigned title_string;
    std::span<const mainfrm_menu_item> items;
};

// The order of the rows matters: the three index constants below pick the menus handed to the site
// list. A row inserted before the fifth shifts them, so the constants must change with it.
const mainfrm_menu mainfrm_menus[] = {
    {"&Plik", 0, mainfrm_file_items},
    {"&Widok", 0, mainfrm_view_items},
    {"&Serwery", 0, {}},
    {nullptr, vqxw::IDS_SITE_LIST_DEVICES, {}},
    {"Sc&hematy widoków", 0, mainfrm_profile_items},
    {"Eksport", 0, mainfrm_export_items},
    {"&Konfiguracja", 0, mainfrm_config_items},
    {"Pomo&c", 0, mainfrm_help_items},
};
// The entries the site list fills: "Serwery", "Urządzenia" and the view profiles.
constexpr size_t mainfrm_SITE_MENU = 2;
constexpr size_t mainfrm_DEVICES_MENU = 3;
constexpr size_t mainfrm_PROFILE_MENU = 4;

// The tool bar (tool bar 128): its buttons in order (id 0: a separator) with their texts.
struct mainfrm_button {
    unsigned id;
    unsigned text;
};
// ID_FILE_SAVE and ID_FILE_PRINT stand here but in no menu table, so CommandAction finds them only
// among the tool bar's actions.
const mainfrm_button mainfrm_buttons[] = {
    {vqxw::ID_VIEW_PANEL, vqxw::IDS_MAINFRM_PANEL}, {0, 0},
    {vqxw::ID_FILE_OPEN, vqxw::IDS_MAINFRM_TB_OPEN}, {vqxw::ID_FILE_SAVE, vqxw::IDS_MAINFRM_TB_SAVE},
    {vqxw::ID_FILE_PRINT, vqxw::IDS_MAINFRM_TB_PRINT}, {0, 0},
    {vqxw::ID_CONFIG_OPTIONS, vqxw::IDS_MAINFRM_TB_OPTIONS}, {0, 0},
    {vqxw::ID_APP_ABOUT, vqxw::IDS_MAINFRM_TB_INFO},
};

bool mainfrm_is_dynamic(unsigned id)
{
    return id >= vqxw::ID_DYNAMIC_FIRST && id <= vqxw::ID_DYNAMIC_LAST;
}

constexpr unsigned mainfrm_INDICATOR = 1296;
// Becomes part of the dock's object name, "Panel32771", under which Qt saves and restores the
// panel's position; another value would drop the position users have saved.
constexpr int mainfrm_PANEL_BAR_ID = 32771;

// The frame's own help contexts: the frame (128), device views (225), view menus (132) and
// the panel (258). F1 on them asks the active view for its context instead.
bool mainfrm_is_frame_context(unsigned long data)
{
    const unsigned long base = CMainFrame::kHelpBase;
    return data == base + 128 || data == base + 132 || data == base + 225 || data == base + 258;
}

// Windows' point-in-rectangle: right and bottom exclusive.
bool mainfrm_inside(QSize client, int x, int y)
{
    // For a client of 800 by 600 the point (799, 599) is inside, while (800, 0) and (0, 600) are
    // not.
    return x >= 0 && y >= 0 && x < client.width() && y < client.height();
}

// Whether the view's class or one of its bases has that name, without a namespace.
bool mainfrm_view_is(const QWidget *view, const char *name)
{
    // Walks from the view's own class up through its bases, so a derived view matches its base's
    // name as well. Only the part after the last "::" is compared: "vqxw::CView" matches "CView".
    // A class without Q_OBJECT reports the name of its nearest base that has it.
    for (const QMetaObject *m = view->metaObject(); m != nullptr; m = m->superClass()) {
        const std::string_view full(m->className());
        const size_t colon = full.rfind("::");
        if ((colon == std::string_view::npos ? full : full.substr(colon + 2)) == name)
            return true;
    }
    return false;
}

// Minimised is tested first because a Qt window can carry both state flags at once: a maximised
// window that was then minimised counts as minimised.
int mainfrm_show_command(const QWidget *w)
{
    if (w->isMinimized())
        return CMainFrame::kShowMinimized;
    if (w->isMaximized())
        return CMainFrame::kShowMaximized;
    return CMainFrame::kShowNormal;
}

// The rectangle the window has, or would return to, in its normal state. A child frame keeps its
// own; for others Qt's normalGeometry is asked only in a special state, and the current geometry
// stands in when that one is not valid.
QRect mainfrm_normal_rect(const QWidget *w)
{
    if (const auto *child = qobject_cast<const CChildFrame *>(w))
        return child->NormalRect();
    if (w->isMinimized() || w->isMaximized() || w->isFullScreen()) {
        const QRect n = w->normalGeometry();
        if (n.isValid())
            return n;
    }
    return w->geometry();
}

} // namespace

int main_frame_show_command(const QWidget *frame)
{
    return mainfrm_show_command(frame);
}

QRect main_frame_normal_rect(const QWidget *frame)
{
    return mainfrm_normal_rect(frame);
}

main_frame_placement_t main_frame_read_placement(const QString &settings_path)
{
    const QSettings settings(settings_path, QSettings::IniFormat);
    main_frame_placement_t saved;
    saved.status = settings_file_int(settings, client_ini::kFrameStatus);
    saved.top = settings_file_int(settings, client_ini::kFrameTop);
    saved.bottom = settings_file_int(settings, client_ini::kFrameBottom);
    saved.left = settings_file_int(settings, client_ini::kFrameLeft);
    saved.right = settings_file_int(settings, client_ini::kFrameRight);
    return saved;
}

// Returns false only for a size outside 5 to 260 bytes. The path ends at the first null byte, or
// at the end of the record without one: the 8 bytes "a.dat", null, "xx" give "a.dat". A record
// that starts with a null byte gives true and an empty path, which OnCopyData takes as nothing to
// open.
bool main_frame_handover_path(const QByteArray &record, QString *path)
{
    path->clear();
    if (record.size() < 5 || record.size() > 260)
        return false;
    const qsizetype end = record.indexOf('\0');
    *path = QString::fromUtf8(end < 0 ? record : record.left(end));
    return true;
}

// Turns the saved edges into a rectangle for setGeometry, or returns false and leaves out
// untouched. The saved position is taken relative to the work area: with a work area starting at y
// = 40, the edges left 100, top 100, right 900, bottom 700 give the position (100, 140) and the
// size 800 by 600.
bool main_frame_placement_geometry(const main_frame_placement_t &saved, const QRect &desktop,
                                   const QRect &work_area, QSize icon, QRect *out)
{
    if (saved.status == -1 || saved.top == -1 || saved.left == -1 || saved.bottom == -1 || saved.right == -1)
        return false;
    // An empty or inverted rectangle is as unusable as a missing one.
    if (saved.right <= saved.left || saved.bottom <= saved.top)
        return false;
    // The rectangle may stick out by up to 10 pixels on each side: on a desktop of 1920 by 1080 at
    // the origin, left -10 and right 1930 pass, while -11 and 1931 fail. Without a valid desktop
    // neither this check nor the limit below applies.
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
    // Keeps at least an icon's size between the top-left corner and the desktop's far edges: with
    // a width of 1920 and an icon of 32, x is at most 1888.
    if (desktop.isValid()) {
        x = std::min(x, desktop.width() - icon.width());
        y = std::min(y, desktop.height() - icon.height());
    }
    *out = QRect(x, y, saved.right - saved.left, saved.bottom - saved.top);
    return true;
}

// Looks for a place in three steps: beside the other windows, then on a grid, then the wanted
// place pushed into the client. Only the position changes, never the size. The wanted position
// counts in the last step alone: with no other windows the grid gives (0, 0) for a rectangle that
// fits.
QRect main_frame_find_free_place(QSize client, const QList<QRect> &others, const QRect &wanted)
{
    const QRect area(QPoint(0, 0), client);
    // True when c overlaps none of the others. skip names the window whose corner is being tried,
    // which is left out; -1 leaves out none.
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
        // x + width is one past the last column, so a rectangle placed there touches its neighbour
        // without intersecting it.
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
            // The topmost place wins, and the leftmost among equals. In a client of 1000 by 800
            // with one window of 400 by 300 at the origin, a rectangle of 300 by 200 fits at (400,
            // 0), (400, 300) and (0, 300), and gets (400, 0).
            if (!found || c.top() < best.top() || (c.top() == best.top() && c.left() < best.left())) {
                best = c;
                found = true;
            }
        }
    }
    if (found)
        return best;
    // Goes down one column before moving 10 pixels to the right, so here the leftmost free place
    // wins, not the topmost. A rectangle larger than the client fails the loop conditions at once
    // and falls through.
    for (int x = 0; x + wanted.width() <= client.width(); x += 10) {
        for (int y = 0; y + wanted.height() <= client.height(); y += 10) {
            QRect c = wanted;
            c.moveTopLeft(QPoint(x, y));
            if (free_of(c, -1))
                return c;
        }
    }
    // Nothing is free, so an overlap is accepted. Each axis is treated by itself: one that sticks
    // out of the client goes to 0, the other keeps its wanted value.
    QRect moved = wanted;
    if (moved.left() < 0 || moved.x() + moved.width() > client.width())
        moved.moveLeft(0);
    if (moved.top() < 0 || moved.y() + moved.height() > client.height())
        moved.moveTop(0);
    return moved;
}

// Gives the factors by which layouts made for 96 dpi are stretched. Exactly 96 by 96 gives 1.0 and
// 1.0, whatever the font sizes are.
void main_frame_dpi_scale(int dpi_x, int dpi_y, int base_x, int base_y, double *horizontal, double *vertical)
{
    double h = dpi_x / 96.0;
    double v = dpi_y / 96.0;
    if (h == 1.0 && v == 1.0) {
        *horizontal = h;
        *vertical = v;
        return;
    }
    // A resolution reported as 0 would give a factor of 0 and collapse sizes to nothing, so it
    // counts as 1.
    h = h != 0.0 ? h : 1.0;
    v = v != 0.0 ? v : 1.0;
    // Known font sizes replace the dpi ratio altogether: an average width of 7 and a height of 16
    // give 1750 / 1500, about 1.17, and 1000 / 813, about 1.23. Without them 120 dpi stays at
    // 1.25.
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

// True when the whole rectangle lies in the client, or when one of four patches of 50 by 50 at its
// top corners does, two of them set 20 lower. In a client of 1000 by 800 a window from 900 to 1300
// passes by its left patch, 900 to 950; one from 960 to 1360 fails, as its patch ends at 1010.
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
    MakeCommandMaps();
    // Answers whether the file could be handed to a viewer; ShowHelpFile shows its message when
    // this is false.
    help_viewer_ = [](const QString &path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
}

CMainFrame::~CMainFrame()
{
    // Create installs the filter on the application. Removing one that was never installed does
    // nothing, so this also suits a frame that never got that far.
    if (qApp != nullptr)
        qApp->removeEventFilter(this);
    // The dock is hidden while the window's children are ended, after this frame's part is gone.
    if (panel_bar_ != nullptr)
        disconnect(panel_bar_, &QDockWidget::visibilityChanged, this, nullptr);
}

// Returns false when CreateBars fails, and then no menu, timer or event filter has been set up.
bool CMainFrame::Create()
{
    // The saved placement, when it is whole and on the desktop.
    {
        const main_frame_placement_t saved = main_frame_read_placement(host_->SettingsFilePath());
        QRect desktop;
        QRect work;
        // Without a screen both rectangles stay invalid: the saved placement is then not checked
        // against a desktop, and the work area adds 0 to its position.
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

    // SavePlacement wrote this state as base64 text. restoreState finds tool bars and docks by
    // their object names, so it must run after CreateBars, and the names must stay the same
    // between versions. An empty entry keeps the layout CreateBars made.
    const QSettings settings(host_->SettingsFilePath(), QSettings::IniFormat);
    const QByteArray state = QByteArray::fromBase64(settings_file_text(settings, client_ini::kBarState).toLatin1());
    if (!state.isEmpty())
        restoreState(state);

    host_->ShowSplash();
    // While progress_ is set, OnDataChanged still passes the message to the views but leaves the
    // warnings and the panel alone; from here on it refreshes them too.
    progress_ = false;
    set_timer(kInactivityTimer, kInactivityPeriodMs);
    qApp->installEventFilter(this);
    return true;
}

// Returns false when the status bar or the host's panel cannot be made. The tool bar and the dock
// need fixed object names, because the saved bar state is matched by them.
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
    for (const mainfrm_button &b : mainfrm_buttons) {
        if (b.id == 0) {
            tool_bar_->addSeparator();
            continue;
        }
        QAction *a = tool_bar_->addAction(vqxw::load_string(b.text));
        a->setData(b.id);
        // Qt flips a checkable action itself on a click; the refresh that follows the command then
        // sets the tick to the panel's real state.
        if (b.id == vqxw::ID_VIEW_PANEL)
            a->setCheckable(true);
        // Kept apart from the menus' actions because one id can have both, such as ID_VIEW_PANEL,
        // and both need their state updated.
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
    // The dock can also be closed by its own button, which runs no command of the frame, so the
    // ticks are refreshed from the signal. It may fire before BuildMenus has run;
    // UpdateAllCommands copes, as its maps are then empty and it tests the menus for null.
    connect(panel_bar_, &QDockWidget::visibilityChanged, this, [this](bool) { UpdateAllCommands(); });
    return true;
}

// Can run again: the bar and the map of its actions are emptied together, so that actions_ holds
// only items of the current menus. The site list's items are not made here but by
// RebuildSiteMenus.
void CMainFrame::BuildMenus()
{
    QMenuBar *bar = menuBar();
    bar->clear();
    actions_.clear();
    QMenu *menus[std::size(mainfrm_menus)] = {};
    for (size_t m = 0; m < std::size(mainfrm_menus); ++m) {
        const mainfrm_menu &entry = mainfrm_menus[m];
        QMenu *menu = bar->addMenu(entry.title != nullptr ? QString::fromUtf8(entry.title)
                                                          : vqxw::load_string(entry.title_string));
        for (const mainfrm_menu_item &item : entry.items) {
            if (item.id == 0) {
                menu->addSeparator();
                continue;
            }
            QAction *a = menu->addAction(QString::fromUtf8(item.text));
            a->setData(item.id);
            a->setCheckable(item.checkable);
            actions_.emplace(item.id, a);
        }
        // One handler per menu also serves items added to it later by the site list. An item whose
        // data is no number, or is 0, runs nothing.
        connect(menu, &QMenu::triggered, this, [this](QAction *a) {
            bool ok = false;
            const int id = a->data().toInt(&ok);
            if (ok && id != 0)
                OnCommand(id);
        });
        connect(menu, &QMenu::aboutToShow, this, [this] { UpdateAllCommands(); });
        menus[m] = menu;
    }
    site_menu_ = menus[mainfrm_SITE_MENU];
    devices_menu_ = menus[mainfrm_DEVICES_MENU];
    profile_menu_ = menus[mainfrm_PROFILE_MENU];
}

// Looks in the menus' fixed items first, then the tool bar, then the profile menu. The last is
// searched live because its profile items come from the site list and are not in actions_. Returns
// null for an unknown id.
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

// The frame's own commands: id, what it runs, its enable rule (none: enabled while the frame
// handles it). A frame command refreshes the states of every item when it has run.
const CMainFrame::command_row CMainFrame::kCommandRows[] = {
    {vqxw::ID_VIEW_STATUS_BAR, &CMainFrame::OnViewStatusBar, &CMainFrame::OnUpdateViewStatusBar},
    {vqxw::ID_VIEW_PANEL, &CMainFrame::OnViewPanel, &CMainFrame::OnUpdateViewPanel},
    {vqxw::ID_PROFILE_ADD, &CMainFrame::OnProfileAdd, nullptr},
    {vqxw::ID_PROFILE_ADD_PANEL, &CMainFrame::OnProfileAdd, nullptr},
    {vqxw::ID_PROFILE_DELETE, &CMainFrame::OnProfileDelete, nullptr},
    {vqxw::ID_PROFILE_REPLACE_SELECTED, &CMainFrame::OnProfileReplaceSelected, nullptr},
    {vqxw::ID_PROFILE_REPLACE, &CMainFrame::OnProfileReplace, nullptr},
    {vqxw::ID_PROFILE_SET_DEFAULT, &CMainFrame::OnProfileSetDefault, nullptr},
    {vqxw::ID_PROFILE_CLEAR_DEFAULT, &CMainFrame::OnProfileClearDefault,
     &CMainFrame::OnUpdateProfileClearDefault},
    {vqxw::ID_PROFILE_RENAME, &CMainFrame::OnProfileRename, nullptr},
    {vqxw::ID_PROFILE_ROTATION, &CMainFrame::OnProfileRotation, nullptr},
    {vqxw::ID_PROFILE_ROTATION_2, &CMainFrame::OnProfileRotation, nullptr},
    {vqxw::ID_PROFILE_ROTATION_3, &CMainFrame::OnProfileRotation, nullptr},
    {vqxw::ID_PROFILE_ROTATION_PANEL, &CMainFrame::OnProfileRotation, nullptr},
    {vqxw::ID_VIEW_PREVIEW, &CMainFrame::OnViewPreview, nullptr},
    {vqxw::ID_VIEW_ALWAYS_ON_TOP, &CMainFrame::OnAlwaysOnTop, &CMainFrame::OnUpdateAlwaysOnTop},
    {vqxw::ID_HELP, &CMainFrame::OnHelp, nullptr},
    {vqxw::ID_CONTEXT_HELP, &CMainFrame::OnHelp, nullptr},
    {vqxw::ID_HELP_FINDER, &CMainFrame::OnHelpFinder, nullptr},
    {vqxw::ID_DEFAULT_HELP, &CMainFrame::OnHelpFinder, nullptr},
};

void CMainFrame::MakeCommandMaps()
{
    for (const command_row &row : kCommandRows) {
        // The method pointers are copied into the handlers; a row without an update rule passes an
        // empty function instead of one that would call a null pointer.
        const auto run = row.run;
        const auto update = row.update;
        commands_.on(
            row.id,
            [this, run](unsigned) {
                (this->*run)();
                UpdateAllCommands();
            },
            update == nullptr ? vqxw::command_map::update_fn()
                              : [this, update](vqxw::command_ui &ui) { (this->*update)(ui); });
    }
    // The sites' and devices' items go to the site list; one no site takes goes no further.
    commands_.on_range(
        vqxw::ID_DYNAMIC_FIRST, vqxw::ID_DYNAMIC_LAST,
        [this](unsigned id) {
            CSiteList *sites = host_->GetSiteList();
            // The result tells the dispatcher whether a site took the command. Without a site list
            // it is false.
            return sites != nullptr && sites->OnCommand(static_cast<int>(id));
        },
        [this](vqxw::command_ui &ui) {
            if (CSiteList *sites = host_->GetSiteList())
                sites->UpdateCommand(ui);
            return true;
        });
    // A view-profile item applies the profile of its text (an empty text does nothing).
    commands_.on_range(
        vqxw::ID_PROFILE_ITEMS_FIRST, vqxw::ID_PROFILE_ITEMS_LAST,
        [this](unsigned id) {
            // The item carries only an id, so the profile's name is read from the text of its menu
            // action. That text must therefore be exactly the profile's name.
            const QAction *a = CommandAction(static_cast<int>(id));
            if (a != nullptr && !a->text().isEmpty())
                host_->ApplyProfile(a->text());
            return true;
        },
        [](vqxw::command_ui &) { return true; });
    // Every other command is the application's.
    const auto app_run = [this](unsigned id) { return host_->OnAppCommand(static_cast<int>(id)); };
    const auto app_update = [this](vqxw::command_ui &ui) {
        host_->OnUpdateAppCommand(ui);
        return true;
    };
    // These two ranges leave out everything from the first dynamic id to the last profile item, so
    // such an id never reaches the host, even when no earlier map takes it. The frame's own ids
    // can lie inside them, but its map comes first in the route.
    app_commands_.on_range(1, vqxw::ID_DYNAMIC_FIRST - 1, app_run, app_update);
    app_commands_.on_range(vqxw::ID_PROFILE_ITEMS_LAST + 1, UINT_MAX, app_run, app_update);
}

// Built anew for each command and each update, so it follows the active window. The order decides
// who wins when two maps know the same id. The first entry is null when no active child offers a
// map.
std::vector<const vqxw::command_map *> CMainFrame::CommandRoute() const
{
    // The active child frame (its view) knows its own commands first.
    return {ActiveCommands(), &commands_, &app_commands_};
}

void CMainFrame::UpdateCommand(int id, QAction *action)
{
    vqxw::command_ui ui(static_cast<unsigned>(id));
    vqxw::update_command(CommandRoute(), ui);
    ui.apply(action);
}

// Sets the states of all items, submenus included, before showing the menu, then runs the chosen
// one through the same route as the main menu. exec gives null when the menu is dismissed, and
// items without a command id are skipped.
void CMainFrame::TrackPopupMenu(QMenu &menu, const QPoint &global)
{
    const std::function<void(QMenu *)> update = [&](QMenu *m) {
        for (QAction *a : m->actions()) {
            if (a->menu() != nullptr)
                update(a->menu());
            else if (const unsigned id = vqxw::action_command(a); id != 0)
                UpdateCommand(static_cast<int>(id), a);
        }
    };
    update(&menu);
    if (QAction *chosen = menu.exec(global))
        OnCommand(static_cast<int>(vqxw::action_command(chosen)));
}

void CMainFrame::UpdateAllCommands()
{
    // A tool button and a menu item of the same id are updated separately, each by its own full
    // pass through the route.
    for (const auto &[id, action] : actions_)
        UpdateCommand(id, action);
    for (const auto &[id, action] : tool_actions_)
        UpdateCommand(id, action);
    // The sites' dynamic items, in their submenus too.
    std::function<void(QMenu *)> walk = [&](QMenu *menu) {
        for (QAction *a : menu->actions()) {
            if (a->menu() != nullptr)
                walk(a->menu());
            else if (const int id = a->data().toInt(); mainfrm_is_dynamic(static_cast<unsigned>(id)))
                UpdateCommand(id, a);
        }
    };
    for (QMenu *m : {site_menu_, devices_menu_})
        if (m != nullptr)
            walk(m);
}

// An action without data gives id 0, which is refused here, as are negative ids, before the cast
// to unsigned could turn them into large ones.
bool CMainFrame::OnCommand(int id)
{
    return id > 0 && vqxw::dispatch_command(CommandRoute(), static_cast<unsigned>(id));
}

// At most 255 characters of the panel's selection. Empty means no panel or no selection, and the
// profile commands that work on the selection then do nothing.
QString CMainFrame::SelectedProfile() const
{
    return panel_ != nullptr ? panel_->GetSelectedProfile().left(255) : QString();
}

void CMainFrame::OnViewStatusBar()
{
    // isHidden reflects only an explicit hide, while isVisible is also false when the frame itself
    // is not shown; the toggle and its tick therefore stay right in that case.
    status_bar_->setVisible(status_bar_->isHidden());
}

void CMainFrame::OnUpdateViewStatusBar(vqxw::command_ui &ui) const
{
    ui.set_check(status_bar_ != nullptr && !status_bar_->isHidden() ? 1 : 0);
}

void CMainFrame::OnViewPanel()
{
    panel_bar_->setVisible(panel_bar_->isHidden());
}

void CMainFrame::OnUpdateViewPanel(vqxw::command_ui &ui) const
{
    ui.set_check(panel_bar_ != nullptr && !panel_bar_->isHidden() ? 1 : 0);
}

void CMainFrame::OnProfileAdd()
{
    host_->AddProfile();
}

void CMainFrame::OnProfileDelete()
{
    if (const QString name = SelectedProfile(); !name.isEmpty())
        host_->DeleteProfile(name);
}

void CMainFrame::OnProfileReplaceSelected()
{
    if (const QString name = SelectedProfile(); !name.isEmpty())
        host_->ReplaceProfile(name);
}

void CMainFrame::OnProfileReplace()
{
    // Passes no name at all, where OnProfileReplaceSelected passes the panel's selection and does
    // nothing without one.
    host_->ReplaceProfile(QString());
}

void CMainFrame::OnProfileSetDefault()
{
    if (const QString name = SelectedProfile(); !name.isEmpty())
        host_->SetDefaultProfile(name);
}

void CMainFrame::OnProfileClearDefault()
{
    host_->ClearDefaultProfile();
}

void CMainFrame::OnUpdateProfileClearDefault(vqxw::command_ui &ui) const
{
    ui.enable(host_->HasDefaultProfile());
}

void CMainFrame::OnProfileRename()
{
    if (const QString name = SelectedProfile(); !name.isEmpty())
        host_->RenameProfile(name);
}

void CMainFrame::OnProfileRotation()
{
    OnStartRotation();
}

void CMainFrame::OnViewPreview()
{
    TogglePreviewMode(true);
}

void CMainFrame::OnUpdateAlwaysOnTop(vqxw::command_ui &ui) const
{
    ui.set_check(always_on_top_ ? 1 : 0);
}

void CMainFrame::OnHelp()
{
    HtmlHelp(kHelpBase + 128, kHelpContext);
}

void CMainFrame::OnHelpFinder()
{
    HtmlHelp(0, 0);
}

intptr_t CMainFrame::on_message(unsigned msg, uintptr_t wparam, intptr_t lparam)
{
    switch (msg) {
    case vqxw::WM_DATA_CHANGED:
        return OnDataChanged();
    // The site travels as a bare address in lparam, so it must still exist when the message is
    // handled.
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

// The views hear of new data first, even while progress_ holds back the frame's own refresh of
// warnings and panel images.
intptr_t CMainFrame::OnDataChanged()
{
    for (QWidget *view : host_->AllViews())
        vqxw::send_message(view, vqxw::WM_DATA_CHANGED);
    if (!progress_) {
        UpdateStatusWarnings();
        host_->UpdateWarningLevel(false);
        if (panel_ != nullptr)
            panel_->RefreshImages();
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
    // Starting at -1 makes NextProfile move to index 0, so the first profile appears at once and
    // not after the first interval.
    rotation_index_ = -1;
    NextProfile();
    // A single profile is applied once and needs no timer. The interval is kept within 1 to 60
    // seconds: 0 gives 1000 ms and 90 gives 60000 ms.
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
    // The names are read again at every step, so a list that has shrunk since just wraps to 0.
    // With three names the index runs 0, 1, 2, 0.
    rotation_index_ = rotation_index_ + 1 >= names.size() ? 0 : rotation_index_ + 1;
    host_->ApplyProfile(names.at(rotation_index_));
}

void CMainFrame::StopRotation()
{
    // The position is reset only when a rotation was really running, which kill_timer reports.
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
    // The errors are counted and the text rebuilt only when the host's revision has changed, so
    // frequent data messages cost little here. A change in the warnings must therefore raise the
    // revision to become visible.
    if (revision == warnings_revision_)
        return;
    warnings_revision_ = revision;
    error_count_ = std::max(0, host_->CountErrors());
    if (error_count_ == 0) {
        SetStatusText(vqxw::load_string(vqxw::IDS_MAINFRM_HELP_F1), false);
        return;
    }
    // Three texts for the plural forms: 1 takes the first, 3 the second, 5 the third.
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
    // The text's colour in both looks of the pane (enabled and disabled) on the bar's own
    // background: red and bold for problems, else the button text's colour.
    if (error) {
        pane.SetWeight(700);
        // Colours are packed with red in the lowest byte, so 255 is pure red. The palette colour
        // below is packed the same way: red 16, green 32, blue 48 give 0x302010.
        pane.SetTextColors(255, 255);
    } else {
        pane.SetWeight(400);
        const QColor c = QApplication::palette().color(QPalette::ButtonText);
        const auto rgb = static_cast<uint32_t>(c.red() | (c.green() << 8) | (c.blue() << 16));
        pane.SetTextColors(rgb, rgb);
    }
    pane.SetText(text);
}

QString CMainFrame::StatusText() const
{
    if (status_bar_ == nullptr || status_bar_->PaneCount() == 0)
        return QString();
    return status_bar_->GetPane(0).GetText();
}

// Looks the warning up by id and acts by its category; an unknown id does nothing. Categories 2
// and 3 need a site, category 4 reacts to subtypes 1 to 3 only, and other categories show the
// warning's text when there is one.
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
    // TogglePreviewMode would leave the preview if it were already on, so a repeated message must
    // stop here.
    if (!preview_)
        TogglePreviewMode(false);
    return 0;
}

intptr_t CMainFrame::OnRunControls()
{
    // Imports each direct subfolder of "controls" in the order of names, with the folder's name as
    // the package's name. A missing directory gives an empty list and nothing happens.
    const QDir controls(QDir(host_->DataDirectory()).filePath(QStringLiteral("controls")));
    const QFileInfoList folders = controls.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &folder : folders) {
        host_->ImportScreenPackage(folder.absoluteFilePath(), folder.fileName());
        host_->RefreshAll();
    }
    return 0;
}

// Brings the window to the front whatever the record holds: a record of the wrong size is only
// logged, and one with an empty path opens no file.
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
    // Only the minimised flag is switched on and off, so a maximised frame comes back maximised.
    setWindowState(states | Qt::WindowMinimized);
    setWindowState(states & ~Qt::WindowMinimized);
    raise();
    activateWindow();
}

void CMainFrame::ApplyZOrder()
{
    const bool top = preview_ || always_on_top_;
    // Changing a window flag makes Qt hide the window, so it is shown again if it was visible, and
    // nothing is touched when the flag is already right.
    if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) != top) {
        const bool was_visible = isVisible();
        setWindowFlag(Qt::WindowStaysOnTopHint, top);
        if (was_visible)
            show();
    }
}

// Enters the preview, or leaves it when it is on. notice asks for the message on entering and has
// no effect on leaving.
void CMainFrame::TogglePreviewMode(bool notice)
{
    const bool was_visible = isVisible();
    if (!preview_) {
        preview_ = true;
        menuBar()->hide();
        // Geometry, flags and states must be saved before the frameless flags and the maximised
        // state replace them; leaving the preview restores these three.
        saved_geometry_ = saveGeometry();
        saved_flags_ = windowFlags();
        saved_states_ = windowState();
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        // Remembers which bars the user had open, so that leaving the preview does not bring back
        // one that was already hidden.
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
    // Both branches replaced the whole set of window flags, the stay-on-top one included, so it is
    // settled again here. On leaving, the saved flags may also be out of date if the always-on-top
    // setting changed during the preview.
    ApplyZOrder();
    UpdateAllCommands();
}

void CMainFrame::OnAlwaysOnTop()
{
    // During the preview the window stays on top anyway, so a change made then shows only after
    // the preview ends.
    always_on_top_ = !always_on_top_;
    ApplyZOrder();
    if (QAction *a = CommandAction(vqxw::ID_VIEW_ALWAYS_ON_TOP))
        a->setChecked(always_on_top_);
}

int CMainFrame::Ask(const QString &text, unsigned type)
{
    return vqxw::message_box(this, text, QString(), type);
}

void CMainFrame::HtmlHelp(unsigned long data, unsigned command)
{
    // A request from the frame itself is redirected to the active view's own topic number. Without
    // an active view, or when no template row matches, the frame's number stays.
    if (command == kHelpContext && mainfrm_is_frame_context(data)) {
        if (const QWidget *view = ActiveView()) {
            if (mainfrm_view_is(view, "CViewDeviceData")) {
                // Device views keep the id of their form template in this property.
                data = kHelpBase + view->property("formTemplateId").toUInt();
            } else {
                // The help context of the view's template row (ui/template_rows.h), the
                // first row of its class or a class it derives from.
                for (const vqxw::template_row_t &row : vqxw::template_rows()) {
                    if (row.help_context != 0 && mainfrm_view_is(view, row.view_class)) {
                        data = kHelpBase + row.help_context;
                        break;
                    }
                }
            }
        }
    }
    if (f2_held_) {
        // The message box lets further events in while it is open; a second help request arriving
        // then is dropped instead of stacking another box.
        if (help_id_shown_)
            return;
        // With F2 held, help shows the number instead of a topic: kHelpBase + 128 shows 128. A
        // value outside 1 to 9999 above the base, such as the 0 from OnHelpFinder, goes on to the
        // help file.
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
    // Every condition must hold, the viewer's own success last; any failure, an empty path
    // included, ends in the message that names the path.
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

// Starts at the view itself, so a view that is a sub-window returns itself. A null view, or one
// outside the MDI area, gives null.
QMdiSubWindow *CMainFrame::ChildFrameOf(QWidget *view) const
{
    for (QWidget *w = view; w != nullptr; w = w->parentWidget())
        if (auto *sub = qobject_cast<QMdiSubWindow *>(w))
            return sub;
    return nullptr;
}

QWidget *CMainFrame::ActiveView() const
{
    // currentSubWindow keeps its answer while the application is not active, where activeSubWindow
    // would give null.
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
    // A view in a plain sub-window takes part only when it is a command_target itself. With no
    // view the cast gives null, and so does the method.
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

// show_command is the state the child must be in now, not the one it will get: a child that
// matches gets its system menu and size buttons and is shown at normal size, another is left
// alone. Nothing happens while a profile is being applied.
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

// The view's own window is left out, or it would block its own place. Minimised and maximised
// windows count with their normal rectangles, and the viewport's size is used because children are
// positioned in it.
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
    // While a profile is applied its own positions must stand, and a frame or child that is not at
    // normal size gives no useful client area to search.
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
        panel_->Rebuild();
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

// geometry leaves out a top-level window's frame, so the size is that of its inner area.
void CMainFrame::GetWindowSize(const QWidget *window, int *width, int *height)
{
    const QRect r = window->geometry();
    *width = r.width();
    *height = r.height();
}

// A view that is already a sub-window goes in as it is; any other gets a sub-window made around it
// by the MDI area. Returns that sub-window, placed and shown.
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
    settings_file_set(settings, client_ini::kFrameStatus, mainfrm_show_command(this));
    settings_file_set(settings, client_ini::kFrameTop, r.y());
    settings_file_set(settings, client_ini::kFrameLeft, r.x());
    // Bottom and right are stored as one past the last pixel, since main_frame_placement_geometry
    // gets the size by subtraction: 100 and 900 give 800. QRect's own right() would be one less
    // and shrink the window at each start.
    settings_file_set(settings, client_ini::kFrameBottom, r.y() + r.height());
    settings_file_set(settings, client_ini::kFrameRight, r.x() + r.width());
    settings_file_set(settings, client_ini::kBarState, QString::fromLatin1(saveState().toBase64()));
    // Writes the file now, so that the status below can report one that could not be written.
    settings.sync();
    if (settings.status() != QSettings::NoError)
        sys_log_print(nullptr, SYS_LOG_ERROR, "mainfrm", "the frame's placement could not be saved");
}

// Returns false when the user declines or a screen editor stays open. Both can happen only before
// the timers, documents and sites are touched, so the program then carries on as it was.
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

    // The timers go first: a tick during what follows could apply a profile or query sites that
    // are being taken down.
    kill_timer(kInactivityTimer);
    StopRotation();
    host_->CloseAllDocuments();
    // The program ends: a site's thread that waits on its server returns at once, so that the
    // sites' disconnection below waits for none of them.
    vqxc_server_abort_all();
    if (sites != nullptr)
        sites->RemoveAll();
    // Runs after the sites are removed, so that the menus and the panel are rebuilt without them.
    RefreshStatusAndMenus();
    host_->SaveClientConfig();
    SavePlacement();
    return true;
}

// Leaves out only the exit question; CloseScreenEditors can still refuse. The result is therefore
// whether closing really went through, and the question is switched on again for a later attempt.
bool CMainFrame::CloseWithoutAsking()
{
    ask_on_close_ = false;
    close();
    ask_on_close_ = true;
    return closing_done_;
}

void CMainFrame::closeEvent(QCloseEvent *event)
{
    // Once closing has succeeded, a further close event is accepted at once and OnClose does not
    // run its shutdown twice.
    if (closing_done_ || OnClose()) {
        closing_done_ = true;
        event->accept();
    } else {
        event->ignore();
    }
}

// With at least one error counted, a left click on pane 0, where the problem text stands, opens
// the system report. The point is converted to the bar's coordinates first.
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
        // Followed in all windows of the application, not just this one. A held key sends repeated
        // presses and releases; leaving those out keeps f2_held_ true until the real release.
        if (key->key() == Qt::Key_F2 && !key->isAutoRepeat())
            f2_held_ = event->type() == QEvent::KeyPress;
        if (event->type() == QEvent::KeyPress && !key->isAutoRepeat()) {
            // The filter sits on the application, so it also sees objects that are no widgets and
            // widgets of other windows, dialogs for instance; their Escape and F1 pass through
            // untouched. Returning true below keeps the key from reaching the widget.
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
