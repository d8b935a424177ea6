// CPanelTree: the navigation panel docked at the main window's left side (dialog 258). One tree
// (1001) reaches everything of every configured site: the system report, each site with its
// logged data, active alarms, variables, PDF reports, devices and their commands, user screens,
// and the saved view profiles. A double click runs the item, the right button opens its menu.
// The frame rebuilds the tree when sites, devices or menus change (Rebuild) and refreshes the
// items' images and the sites' user screens after every data change (RefreshImages).
//
// What the panel reads and runs it asks through CPanelHost (the application's, tests give a
// scripted one). Item records live only as long as their tree items. User-interface thread
// only; site data is read through the sites' own accessors, devices under the menu lock.
#pragma once

#include <QByteArray>
#include <QIcon>
#include <QPoint>
#include <QString>

#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

#include "shell/panel.h"

class CAppWarning;
class CSite;
class CSiteMenu;
class CSiteMenuDevice;
struct CDeviceState;
class QMenu;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

// Kinds of the panel's items.
enum : int {
    PANEL_SITE = 0,
    PANEL_DEVICE = 1,
    PANEL_COMMAND = 2,
    PANEL_VARIABLES = 4,
    PANEL_LOG_DATA = 6,
    PANEL_SCREEN = 7,
    PANEL_SCREENS = 8,
    PANEL_ACTIVE_ALARMS = 9,
    PANEL_PROFILE = 10,
    PANEL_PROFILES = 11,
    PANEL_REPORT = 12,
    PANEL_ALL_VARIABLES = 13,
    PANEL_PDF_REPORTS = 14,
    PANEL_REPORT_CONFIG = 15,
    PANEL_SHEET = 16,
};

// Images of the panel's image list (the site list's icons) the rules below choose.
enum : int {
    PANEL_IMAGE_NONE = 0,
    PANEL_IMAGE_REPORT_FINE = 1,
    PANEL_IMAGE_DEVICE_ERROR = 4,
    PANEL_IMAGE_DEVICE_OK = 5,
    PANEL_IMAGE_DEVICE_WARNING = 6,
    PANEL_IMAGE_VARIABLES = 8,
    PANEL_IMAGE_SITE_CONNECTED = 9,
    PANEL_IMAGE_SITE_DISCONNECTED = 10,
    PANEL_IMAGE_SCREENS = 11,
    PANEL_IMAGE_SCREEN = 12,
    PANEL_IMAGE_LOG_DATA = 17,
    PANEL_IMAGE_ACTIVE_ALARMS = 22,
    PANEL_IMAGE_PROFILES = 23,
    PANEL_IMAGE_REPORT_ERROR = 24,
    PANEL_IMAGE_REPORT_WARNING = 25,
    PANEL_IMAGE_REPORT_OTHER = 26,
    PANEL_IMAGE_REPORT_CONFIG = 27,
    PANEL_IMAGE_PDF = 28,
    PANEL_IMAGE_COUNT = 29,
};

// One item's record.
struct panel_item_t {
    int kind = 0;
    // Kind 2: the window command number of the site's record; kind 16: the sheet or device
    // number; else 0.
    int number = 0;
    // Kind 2: the record's variant (-1 a group header, which runs nothing).
    int variant = 0;
    CSite *site = nullptr;               // the site of the item and of every item under it
    CSiteMenuDevice *device = nullptr;   // kind 1
    QString caption;
    QByteArray sort_key; // the caption in UTF-8, for the natural order
    int image = -1;
    // Kind 8: the screen list's revision its items show (known once filled).
    uint32_t screen_revision = 0;
    bool screens_filled = false;
};

// The image of a site item by its connect mode and connection (0 for another mode).
int PanelSiteImage(int connect_mode, bool connected);
// The system report's image by the worst level of the warnings (none: fine), and its caption
// by the number of warnings of level 2 or 3.
int PanelReportImage(bool any_warning, int worst_level);
QString PanelReportCaption(int problems);
// The image of a device: a state code not 0 -> 4; flag 4 or 8 -> 6; the site's pseudo device
// (type 9990) -> 0; the models that report a warning in their current data -> 6 when the
// record's field says so, 5 without the record or when it is too short; all others 5.
int PanelDeviceImage(int type, const CDeviceState &state, const void *record, uint32_t size);
// The panel's image list: the site list's icons (bitmap 249 cut into 16-pixel cells when the
// program has it, else drawn), PANEL_IMAGE_COUNT of them.
const std::vector<QIcon> &PanelImages();

// A view profile as the panel lists it.
struct panel_profile_t {
    QString name;
    bool is_default = false;
};

class CPanelHost {
public:
    virtual ~CPanelHost() = default;
    // The sites in list order; the warnings of every site and of the application (null: none).
    virtual std::vector<CSite *> Sites() = 0;
    virtual CAppWarning *Warnings() = 0;
    virtual std::vector<panel_profile_t> Profiles() = 0;
    // The user screens of a site in their list's order, and the list's revision.
    virtual std::vector<QString> ScreenNames(CSite &site) = 0;
    virtual uint32_t ScreenRevision(CSite &site) = 0;
    // The site list's dispatch of a window command number (a site's or device's record).
    virtual bool RunCommand(int id) = 0;
    // Shows the popup at the cursor, owned by the main window, its items enabled through the
    // command updates; the chosen command runs.
    virtual void TrackPopup(QMenu &menu, const QPoint &global) = 0;
    // What the items run; false when the window is not there.
    virtual bool OnSystemReport() = 0;
    virtual bool ApplyProfile(const QString &name) = 0;
    virtual bool OpenLogData(CSite &site) = 0;
    virtual bool OpenActiveAlarms(CSite &site) = 0;
    virtual bool OpenVariableList(CSite &site, const QString &caption) = 0;
    virtual bool EditReportTemplates(CSite &site) = 0;
    virtual bool MakeSheetReport(CSite &site, int number) = 0;
    virtual bool OpenScreen(CSite &site, const QString &name) = 0;
};

class CPanelTree : public CPanel {
public:
    explicit CPanelTree(CPanelHost &host, QWidget *parent = nullptr);
    ~CPanelTree() override;

    // The trees' styles and images; tree 1001 shown, tree 1002 and the tab control hidden.
    bool OnInitDialog();
    void Rebuild() override;
    void RefreshImages() override;
    void Refresh() override { Rebuild(); }
    QString GetSelectedProfile() const override;
    // The caption of the selected item when it is a view profile with a non-empty name, copied
    // with at most length - 1 characters and a terminating zero.
    bool GetSelectedProfileName(char *buffer, int length) const;

    // The double click on the selected item, and the context menu of an item at a global
    // position (the item selected first).
    void RunSelected();
    void ShowContextMenu(QTreeWidgetItem *item, const QPoint &global);

    QTreeWidget *Tree() const { return tree_; }
    // The record of an item (null: not one of the tree's).
    const panel_item_t *Record(const QTreeWidgetItem *item) const;
    // The item of a site's user screen (null: none).
    QTreeWidgetItem *ScreenItem(CSite *site, const QString &name) const;

    // The form's size (152 x 257 dialog units).
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QTreeWidgetItem *AddItem(QTreeWidgetItem *parent, int kind, const QString &caption, int image,
                             CSite *site, bool sorted);
    void SetImage(QTreeWidgetItem *item, int image);
    void AddSite(CSite *site);
    void AddDevices(CSite *site, QTreeWidgetItem *site_item);
    void AddReports(CSite *site, QTreeWidgetItem *group);
    void RefreshScreens(QTreeWidgetItem *group);
    void RefreshReport(QTreeWidgetItem *item);
    // A device the site's menus hold (the menu lock held).
    void RefreshDevice(QTreeWidgetItem *item);
    // Whether the site's menus still hold the device (the menu lock held).
    static bool Listed(CSiteMenu &menu, const CSiteMenuDevice *device);
    void Forget(QTreeWidgetItem *item);

    CPanelHost &host_;
    QTreeWidget *tree_ = nullptr;
    QTreeWidget *second_ = nullptr;
    QTabWidget *tabs_ = nullptr;
    std::unordered_map<const QTreeWidgetItem *, panel_item_t> items_;
    std::map<std::pair<const CSite *, QString>, QTreeWidgetItem *> screens_;
    uint32_t warnings_revision_ = 0;
    bool warnings_shown_ = false;
    bool initialised_ = false;
};
