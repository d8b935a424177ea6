// CMainFrame: the client's main window. A QMainWindow whose central widget is a QMdiArea
// holding every document window as an overlapping child frame, with the menu bar, one tool
// bar, the one-pane status bar and the navigation panel docked at the left.
//
// It receives the client's own window messages: relays data changes to every view, handles
// lost sites, runs the view rotation (timer 276) and the sites' inactivity check (timer 277),
// shows the number of problems in the status bar, switches preview (kiosk) mode, maps F1 to
// the help file and saves its placement into the settings file when it closes.
//
// What the frame needs of the application object, the client configuration, the warnings
// and the document templates it asks through CMainFrameHost, which the application
// implements (tests give a scripted one). The host and the site list outlive the frame.
// Every call runs on the user-interface thread; sites reach the frame only by posted
// messages.
#pragma once

#include "controls/child_frame.h"
#include "ui/command.h"
#include "ui/message.h"

#include <atomic>

#include <QByteArray>
#include <QList>
#include <QMainWindow>
#include <QRect>
#include <QStringList>
#include <functional>
#include <map>
#include <vector>

class CPanel;
class CSite;
class CSiteList;
class QAction;
class QDockWidget;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QToolBar;
class XStatusBar;

// One application warning as the frame acts on it.
struct main_frame_warning_t {
    int category = 0;
    int subtype = 0;
    CSite *site = nullptr;
    QString text;
};

class CMainFrameHost {
public:
    virtual ~CMainFrameHost() = default;

    // Application object.
    virtual QString BuildTitle() = 0;
    virtual CSiteList *GetSiteList() = 0;
    // Makes the navigation panel with the frame as its parent; null when that fails.
    virtual CPanel *CreatePanel(QWidget *parent) = 0;
    // Commands of the application (menus "Plik", "Konfiguracja", "Pomoc" and the tool bar):
    // every id that is neither the frame's own nor of a run-time range. True when handled. The
    // update sets the command's state (enabled, check mark) in ui.
    virtual bool OnAppCommand(int id) = 0;
    virtual void OnUpdateAppCommand(vqxw::command_ui &ui) = 0;
    virtual void ApplyProfile(const QString &name) = 0;
    virtual void AddProfile() = 0;
    virtual void DeleteProfile(const QString &name) = 0;
    // An empty name lets the user pick the profile.
    virtual void ReplaceProfile(const QString &name) = 0;
    virtual void SetDefaultProfile(const QString &name) = 0;
    virtual void ClearDefaultProfile() = 0;
    virtual void RenameProfile(const QString &name) = 0;
    // True while a view profile is being applied.
    virtual bool IsApplyingProfile() = 0;
    virtual void OnSystemReport() = 0;
    virtual void OnAdminPassword() = 0;
    virtual void OnSites() = 0;
    virtual void UpdateWarningLevel(bool force) = 0;
    virtual void OpenFileArgument(const QString &path) = 0;
    virtual void RefreshAll() = 0;
    // Shows the splash screen when it is enabled.
    virtual void ShowSplash() = 0;

    // Documents. Every view of every document of every template, in template order.
    virtual QList<QWidget *> AllViews() = 0;
    // Closes every screen-editor document; each may ask to save. False when one stays open.
    virtual bool CloseScreenEditors() = 0;
    // Closes every document without asking.
    virtual void CloseAllDocuments() = 0;
    // The modal screen-import dialog for one package folder; returns when it is closed.
    virtual void ImportScreenPackage(const QString &folder, const QString &name) = 0;

    // Files and folders.
    virtual QString DataDirectory() = 0;
    virtual QString HelpFilePath() = 0;
    // The settings file beside "vqxc.cfg" (section "Frame", value "BarState").
    virtual QString SettingsFilePath() = 0;

    // Client configuration.
    virtual QStringList ProfileNames() = 0;
    virtual int ProfileViewInterval() = 0;
    virtual bool HasDefaultProfile() = 0;
    virtual void SaveClientConfig() = 0;

    // Application warnings.
    virtual unsigned WarningRevision() = 0;
    virtual int CountErrors() = 0;
    // Copies the warning of that id under the warnings' lock; false when none has it.
    virtual bool FindWarning(unsigned id, main_frame_warning_t *out) = 0;
};

// The saved placement of the frame: the show command and the normal-position rectangle
// (right and bottom exclusive), as written under "Frame".
struct main_frame_placement_t {
    int status = -1;
    int top = -1;
    int left = -1;
    int bottom = -1;
    int right = -1;
};

// Reads the "Frame" values of a settings file (missing or unreadable ones stay -1).
main_frame_placement_t main_frame_read_placement(const QString &settings_path);

// The file name of a second instance's hand-over record: the bytes up to the first NUL, when
// the record is 5 to 260 bytes long. False (and the name left empty) otherwise.
bool main_frame_handover_path(const QByteArray &record, QString *path);

// The geometry the frame opens with from a saved placement, or false when the saved values
// are incomplete or lie beyond the desktop (widened by 10 pixels on every side).
bool main_frame_placement_geometry(const main_frame_placement_t &saved, const QRect &desktop,
                                   const QRect &work_area, QSize icon, QRect *out);

// The place for a new child rectangle inside a client area of the given size, beside the
// existing child rectangles or else the first free 10-pixel position, or else moved inside.
QRect main_frame_find_free_place(QSize client, const QList<QRect> &others, const QRect &wanted);

// The scale factors of the views' layouts: the logical dots per inch over 96; when those are
// not both 1.0 (a 0 counting as 1.0), the size of a 1000 x 500 dialog-unit dialog in the
// given dialog base units (average character width, character height) over 1500 x 813.
void main_frame_dpi_scale(int dpi_x, int dpi_y, int base_x, int base_y, double *horizontal, double *vertical);

// True when the rectangle (right and bottom exclusive) is visible enough in a client area.
bool main_frame_placement_visible(QSize client, int left, int top, int right, int bottom);
// A child frame's show command (CMainFrame::kShow...) and its normal rectangle (the geometry it
// has, or returns to, when shown normally).
int main_frame_show_command(const QWidget *frame);
QRect main_frame_normal_rect(const QWidget *frame);

class CMainFrame : public vqxw::window<QMainWindow>, public CChildFrameHost {
    Q_OBJECT
public:
    // Timer ids and periods.
    static constexpr unsigned kRotationTimer = 276;
    static constexpr unsigned kInactivityTimer = 277;
    static constexpr unsigned kInactivityPeriodMs = 30000;
    // Show commands of the saved placement.
    static constexpr int kShowNormal = 1;
    static constexpr int kShowMinimized = 2;
    static constexpr int kShowMaximized = 3;
    // Help: the help-context command and the base of every window's context.
    static constexpr unsigned kHelpContext = 15;
    static constexpr unsigned long kHelpBase = 0x20000;

    explicit CMainFrame(CMainFrameHost *host, QWidget *parent = nullptr);
    ~CMainFrame() override;

    // Reads the saved placement (before the window is shown) and builds the bars; false
    // when a bar cannot be made. Call once.
    bool Create();

    // Messages and timers.
    intptr_t on_message(unsigned msg, uintptr_t wparam, intptr_t lparam) override;
    void on_timer(unsigned id) override;

    // Runs a menu or tool-bar command; false when nobody handles it. Its route: the active
    // child frame's commands, the frame's own (the rows of kCommandRows, the sites' dynamic
    // items, the view-profile items), the application's.
    bool OnCommand(int id) override;
    // The action of a command of the menus or the tool bar, or null.
    QAction *CommandAction(int id) const override;
    // A popup of command items owned by the frame (the navigation panel's): every item's state
    // set through the frame's route, the popup shown at global, the chosen command run.
    void TrackPopupMenu(QMenu &menu, const QPoint &global);

    intptr_t OnDataChanged();
    intptr_t OnSiteLost(CSite *site);
    intptr_t OnStartRotation();
    intptr_t OnShowWarning(unsigned id);
    intptr_t OnEnterPreview();
    intptr_t OnRunControls();
    // The hand-over of a second instance: the record's bytes.
    void OnCopyData(const QByteArray &record);

    void NextProfile();
    void StopRotation();
    bool IsRotating() const { return has_timer(kRotationTimer); }
    int RotationIndex() const { return rotation_index_; }
    void CheckInactivity();
    void NoteUserActivity();

    void UpdateStatusWarnings();
    void SetStatusText(const QString &text, bool error);
    QString StatusText() const;
    bool StatusIsError() const { return status_error_; }

    void TogglePreviewMode(bool notice);
    bool IsInPreviewMode() const override { return preview_; }
    void OnAlwaysOnTop();
    bool IsAlwaysOnTop() const { return always_on_top_; }

    // Help with a data word and a command; WinHelp passes on with the context command.
    void HtmlHelp(unsigned long data, unsigned command);
    void WinHelp(unsigned long data, unsigned command) { HtmlHelp(data, kHelpContext); (void)command; }

    void GetDpiScale(double *horizontal, double *vertical) const;
    void ShowChildFrame(QWidget *view, int show_command);
    void RestoreViewPlacement(QWidget *view);
    QRect FindFreePlace(QWidget *view, const QRect &wanted) const;
    bool IsPlacementVisible(int left, int top, int right, int bottom) const;
    // The child frame that holds a view, or null.
    QMdiSubWindow *ChildFrameOf(QWidget *view) const;
    void RefreshStatusAndMenus();
    void UpdateTitle();
    void RebuildSiteMenus() override;
    static void GetWindowSize(const QWidget *window, int *width, int *height);

    // Saves "Frame" and "BarState" into the settings file.
    void SavePlacement();
    // The show command the saved placement asked for, 0 when none was taken.
    int SavedShowCommand() const { return saved_show_; }

    QMdiArea *MdiArea() const { return mdi_; }
    XStatusBar *StatusBar() const { return status_bar_; }
    QToolBar *ToolBar() const { return tool_bar_; }
    QDockWidget *PanelBar() const { return panel_bar_; }
    CPanel *Panel() const { return panel_; }
    // Opens a view as a child frame at a rectangle of the client area and shows it.
    QMdiSubWindow *AddChildFrame(QWidget *view, const QRect &rect);

    // The help viewer, replaceable by tests: opens a file and says whether it could.
    using help_viewer_fn = std::function<bool(const QString &path)>;
    void SetHelpViewer(help_viewer_fn fn) { help_viewer_ = std::move(fn); }
    // Whether F2 is held down (kept from key events seen by the application).
    void SetHelpIdKeyHeld(bool held) { f2_held_ = held; }

    // Closes the window as the user's close does, without asking first (a stop signal has
    // decided already): documents closed, sites disconnected, the configuration and the
    // placement saved. True when the window closed.
    bool CloseWithoutAsking();

protected:
    void closeEvent(QCloseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool OnClose();
    bool CreateBars();
    void BuildMenus();
    void MakeCommandMaps();
    std::vector<const vqxw::command_map *> CommandRoute() const;
    void UpdateCommand(int id, QAction *action);
    void UpdateAllCommands();
    bool AnyChildMaximized() const;
    // The view of the active child frame, or null.
    QWidget *ActiveView() const;
    // The commands of the active child frame (its view's handlers), or null.
    const vqxw::command_map *ActiveCommands() const;
    void ApplyZOrder();
    void ShowHelpFile();
    int Ask(const QString &text, unsigned type);

    // One of the frame's own commands: what it runs and its enable rule (none: enabled).
    struct command_row {
        unsigned id;
        void (CMainFrame::*run)();
        void (CMainFrame::*update)(vqxw::command_ui &ui) const;
    };
    static const command_row kCommandRows[];
    // The panel's selected profile name (at most 255 characters; empty: none).
    QString SelectedProfile() const;
    void OnViewStatusBar();
    void OnUpdateViewStatusBar(vqxw::command_ui &ui) const;
    void OnViewPanel();
    void OnUpdateViewPanel(vqxw::command_ui &ui) const;
    void OnProfileAdd();
    void OnProfileDelete();
    void OnProfileReplaceSelected();
    void OnProfileReplace();
    void OnProfileSetDefault();
    void OnProfileClearDefault();
    void OnUpdateProfileClearDefault(vqxw::command_ui &ui) const;
    void OnProfileRename();
    void OnProfileRotation();
    void OnViewPreview();
    void OnUpdateAlwaysOnTop(vqxw::command_ui &ui) const;
    void OnHelp();
    void OnHelpFinder();

    CMainFrameHost *host_;
    vqxw::command_map commands_;     // the frame's own
    vqxw::command_map app_commands_; // the application's, asked last
    QMdiArea *mdi_ = nullptr;
    XStatusBar *status_bar_ = nullptr;
    QToolBar *tool_bar_ = nullptr;
    QDockWidget *panel_bar_ = nullptr;
    CPanel *panel_ = nullptr;
    QMenu *site_menu_ = nullptr;
    QMenu *devices_menu_ = nullptr;
    QMenu *profile_menu_ = nullptr;
    std::map<int, QAction *> actions_;
    std::map<int, QAction *> tool_actions_;

    double dpi_x_ = 1.0;
    double dpi_y_ = 1.0;
    int rotation_index_ = -1;
    std::atomic<bool> progress_{false};
    bool preview_ = false;
    bool always_on_top_ = false;
    bool help_id_shown_ = false;
    bool f2_held_ = false;
    bool status_error_ = false;
    bool closing_done_ = false;
    bool ask_on_close_ = true;
    int saved_show_ = 0;
    unsigned warnings_revision_ = 0;
    bool warnings_shown_ = false;
    int error_count_ = 0;

    // What preview mode restores.
    QByteArray saved_geometry_;
    Qt::WindowFlags saved_flags_;
    Qt::WindowStates saved_states_;
    bool tool_bar_was_visible_ = false;
    bool panel_was_visible_ = false;

    help_viewer_fn help_viewer_;

public:
    // The progress dialog sets this while it runs: data changes then skip the status bar,
    // the warning level and the panel.
    void SetProgressFlag(bool on) { progress_ = on; }
    bool IsProgressRunning() const { return progress_; }
};
