// What the logged-data documents ask of the sites, which the site folder answers (its
// registration sets it once, LogDataSetHost): the site a "<id>:" path names, its display name,
// the handle of its local data cache, the server's reads of a table (command 15) and of info
// packs and their entries (commands 48 and 47) for a cache the site serves, the cache brought
// up to date for a range before a read, the user's right to see a table, the site's constants
// of the mean kinetic temperature, the display name of a table or variable, the document
// templates the panes open from, and what the alarm events pane asks (the user's event
// rights, the alarm groups of the server configuration, his name).
// Unset, the answers are those of a program without sites: no site, no cache, every read
// refused with 0x30000006, every update done, every table visible, the default constants, the
// name itself, no templates, no event restriction and no configuration. Tests set their own.
//
// The saving and deleting of logged data adds: a long operation run behind the site's wait
// dialog (without a site answer it runs directly) and the server's delete of a time range of
// tables (command 25, its refusal in the site's error box).
//
// Threads: set before the windows open; read on the user-interface thread, except read_table
// and update_cache, which the series' load workers call too.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/list.h"
#include "common/series_stats.h"
#include "controls/client_config.h"
#include "controls/profile_view.h"
#include "db/vqxdb.h"

struct customize_item_t;

class CChildFrame;
class CSite;
class QMdiArea;
class QWidget;
struct cfg_node_t;
namespace vqxw {
class doc_template_registry;
}

// One range of a cache update: {table type, table name, from, to}.
struct log_cache_request_t {
    int32_t type = 0;
    std::string name;
    int32_t from = 0;
    int32_t to = 0;
};

// A table named for the server's delete: {table type, table name}.
struct log_table_ref_t {
    int32_t type = 0;
    std::string name;
};

// The progress of a long operation: a percentage (0-100) in, 0 to go on or 0x20000006
// (VQXDB_E_CANCELLED) once the user cancelled.
using log_progress_fn = std::function<int(int percent)>;
// The body of a long operation, run on a worker thread; its result code.
using log_progress_body_t = std::function<int(const log_progress_fn &progress)>;

// A current variable of a site, as the graph settings dialog offers it: its full name (the site's
// key name, "/", its name, as the site's tables are named), its kind and its info string.
struct log_site_variable_t {
    std::string name;
    int32_t kind = 0;
    std::string info;
};

struct logdata_host_t {
    // The first site of the site list whose "%d:" text of its number is a prefix of path.
    std::function<CSite *(const QString &path)> find_site;
    std::function<QString(CSite *site)> site_name;
    // The site's open cache handle (null while it has none); the site keeps it.
    std::function<vqxdb_t *(CSite *site)> site_cache;
    // The server's records of [from, to] of one table appended to records (each a malloc'ed
    // record of the table type's size) and its damaged days to days; the command's result.
    std::function<int(CSite *site, int32_t type, const char *name, int32_t from, int32_t to,
                      list_t *records, list_t *days)>
        read_table;
    // 1 when the cache holds the ranges or nothing had to be done, 0 failed or cancelled.
    std::function<int(CSite *site, const std::vector<log_cache_request_t> &requests,
                      bool interactive, bool check_size, QWidget *parent, bool show_busy)>
        update_cache;
    std::function<bool(CSite *site, int32_t type, const char *name)> table_visible;
    std::function<series_mkt_t(CSite *site)> mkt_parameters;
    std::function<QString(CSite *site, const char *name)> display_name;
    std::function<vqxw::doc_template_registry *()> documents;
    // The server's information record of its data file (command 73): 0 or the code.
    std::function<int(CSite *site, uint8_t info[300])> file_info;
    // Runs body behind a wait dialog owned by parent, with the status text of that string id;
    // the body's result, or -1 when no dialog could be shown.
    std::function<int(CSite *site, QWidget *parent, unsigned status_id,
                      const log_progress_body_t &body)>
        run_progress;
    // The server's delete of [from, to] of the tables (0: an open end) behind the site's wait
    // dialog; true when deleted, false after the site's error box.
    std::function<bool(CSite *site, QWidget *parent, int32_t from, int32_t to,
                       const std::vector<log_table_ref_t> &tables)>
        delete_data;
    // The alarm events: whether the logged-in user's rights restrict the alarms and events he
    // may see; whether he may see the events of an alarm (the site's alarm action of that name
    // passes his event rights; a name without an action does not); a walk over the site's
    // server configuration brought up to date (false, walk not run: none); the logged-in
    // user's full name.
    std::function<bool(CSite *site)> rights_filter_active;
    std::function<bool(CSite *site, const QString &alarm)> event_visible;
    std::function<bool(CSite *site, const std::function<void(const cfg_node_t *config)> &walk)>
        server_config;
    std::function<QString(CSite *site)> logged_user_name;
    // The site's current variables that the logged user may see, in the variables table's order
    // (taken under the table's lock) and named as its tables are; empty while the site has no
    // variables table.
    std::function<std::vector<log_site_variable_t>(CSite *site)> site_variables;
    // For the chart: whether the site is connected; whether the logged user may see a site
    // variable (true when the site has no such variable); a variable's current value (its
    // info string and value cell of VQXDB_VALUE_SIZE bytes; false when missing or not valid);
    // a comment added at a time (0 now) through the site's comment dialog (command 44), true
    // when written.
    std::function<bool(CSite *site)> connected;
    // The site's own name (not its alias): its table names begin with it and view profiles
    // find the site again by it (CSite::GetName).
    std::function<QString(CSite *site)> own_name;
    std::function<bool(CSite *site, const char *name)> variable_visible;
    std::function<bool(CSite *site, const std::string &name, std::string &info, uint8_t *cell)>
        variable_value;
    std::function<bool(CSite *site, int32_t time)> add_comment;
    // A stored comment of a table changed or deleted through the site's comment dialog (the
    // old record replaced, the old one written back when the new one cannot be), true when
    // written.
    std::function<bool(CSite *site, const std::string &table, int32_t time, const std::string &text)>
        modify_comment;
    // The cache brought up to date in the background without the site's error box: a chart's
    // load worker reports a failure itself, once per run of failures (1 done, 0 failed).
    std::function<int(CSite *site, const std::vector<log_cache_request_t> &requests)> update_cache_quiet;

    // Info packs: the server's queries for a cache the site serves, their records appended to
    // out as the database layer gives them (each a malloc'ed record of the table type's size).
    // The info packs of a pack table (command 48): of one id (0 any), of [from, to] (0 an open
    // end), passing every filter; *limited, when given, tells that more matched than came.
    std::function<int(CSite *site, const char *table, uint32_t id, int32_t from, int32_t to,
                      const std::vector<vqxdb_info_pack_filter_t> &filters, list_t *out,
                      uint8_t *limited)>
        read_info_packs;
    // The entries of one pack (command 47), of one key only when key is not empty, and the days
    // the server found altered to days (may be null), as read_table gives them.
    std::function<int(CSite *site, const char *table, uint32_t pack_id, const char *key,
                      list_t *out, list_t *days)>
        read_pack_entities;

    // The notes view: the site's number (the "%d:" of its documents' paths); its devices with a
    // client-library device, in the site's order, as {name, number}; the server's notes of a
    // notes table whose period meets [from, to] (command 65) and the field records of those
    // notes (command 64), each a malloc'ed record of the table type's size appended to out.
    std::function<uint32_t(CSite *site)> site_id;
    std::function<std::vector<std::pair<QString, int>>(CSite *site)> site_devices;
    std::function<int(CSite *site, const char *table, int32_t from, int32_t to, list_t *out)> read_notes;
    std::function<int(CSite *site, const char *table, int32_t from, int32_t to, list_t *out)>
        read_note_fields;
    // A stored comment deleted from a text table on the server (command 44 with the delete flag,
    // table type 17, the record of ReportCommentRecord) behind the site's progress dialog; false
    // after the site's error box.
    std::function<bool(CSite *site, const std::string &table, const uint8_t *record, size_t size)>
        delete_comment;
    // The camera pictures: the client's folder of the site's pictures ("" without one); one
    // picture of the server's camera folder (a local name, "/" between its folders) put there
    // whole, true when it is there (a site in a local mode reads the server's folder itself:
    // nothing to fetch). Called on the pane's loader thread.
    std::function<std::string(CSite *site)> camera_folder;
    std::function<bool(CSite *site, const std::string &name)> fetch_camera_file;
    // The map tile-server settings of the site's cached server configuration (valid 0 while
    // none was read).
    std::function<ClientMapSettings(CSite *site)> map_settings;
};

void LogDataSetHost(logdata_host_t host);

CSite *LogDataFindSite(const QString &path);
QString LogDataSiteName(CSite *site);
vqxdb_t *LogDataSiteCache(CSite *site);
int LogDataReadSiteTable(CSite *site, int32_t type, const char *name, int32_t from, int32_t to,
                         list_t *records, list_t *days);
int LogDataUpdateCache(CSite *site, const std::vector<log_cache_request_t> &requests,
                       bool interactive, bool check_size, QWidget *parent, bool show_busy);
bool LogDataTableVisible(CSite *site, int32_t type, const char *name);
series_mkt_t LogDataMktParameters(CSite *site);
QString LogDataDisplayName(CSite *site, const char *name);
vqxw::doc_template_registry *LogDataDocuments();
int LogDataSiteFileInfo(CSite *site, uint8_t info[300]);
int LogDataRunProgress(CSite *site, QWidget *parent, unsigned status_id,
                       const log_progress_body_t &body);
std::vector<log_site_variable_t> LogDataSiteVariables(CSite *site);
bool LogDataDeleteSiteData(CSite *site, QWidget *parent, int32_t from, int32_t to,
                           const std::vector<log_table_ref_t> &tables);
// Unset (or without a site): no restriction, every alarm visible, no configuration, no user.
bool LogDataRightsFilterActive(CSite *site);
bool LogDataEventVisible(CSite *site, const QString &alarm);
bool LogDataWithServerConfig(CSite *site, const std::function<void(const cfg_node_t *config)> &walk);
QString LogDataLoggedUserName(CSite *site);
bool LogDataSiteConnected(CSite *site);
QString LogDataSiteOwnName(CSite *site);
bool LogDataVariableVisible(CSite *site, const char *name);
bool LogDataVariableValue(CSite *site, const std::string &name, std::string &info, uint8_t *cell);
bool LogDataAddComment(CSite *site, int32_t time);
bool LogDataModifyComment(CSite *site, const std::string &table, int32_t time, const std::string &text);
int LogDataUpdateCacheQuiet(CSite *site, const std::vector<log_cache_request_t> &requests);
// Unset (or without a site): refused with 0x30000006.
int LogDataReadSiteInfoPacks(CSite *site, const char *table, uint32_t id, int32_t from, int32_t to,
                             const std::vector<vqxdb_info_pack_filter_t> &filters, list_t *out,
                             uint8_t *limited);
int LogDataReadSitePackEntities(CSite *site, const char *table, uint32_t pack_id, const char *key,
                                list_t *out, list_t *days);
// Unset (or without a site): no number (0), no devices, reads refused with 0x30000006.
uint32_t LogDataSiteId(CSite *site);
std::vector<std::pair<QString, int>> LogDataSiteDevices(CSite *site);
int LogDataReadSiteNotes(CSite *site, const char *table, int32_t from, int32_t to, list_t *out);
int LogDataReadSiteNoteFields(CSite *site, const char *table, int32_t from, int32_t to, list_t *out);
// Unset (or without a site): nothing deleted (false).
bool LogDataDeleteComment(CSite *site, const std::string &table, const uint8_t *record, size_t size);
// Unset (or without a site): no folder, nothing fetched (false).
std::string LogDataCameraFolder(CSite *site);
bool LogDataFetchCameraFile(CSite *site, const std::string &name);
// The site's map settings when it has valid ones, else (and without a site) the client's.
ClientMapSettings LogDataMapSettings(CSite *site);

// What the panes ask of the application (the shell sets it with the MDI area): the dynamic
// command ids of their tool bars (the site list's pool), the view-profile record being applied
// while a profile opens its windows (null otherwise), the current view (read and set), the saved placement of
// a new pane's frame, the tool-bar choice dialog over a button table (true on OK) and the
// global options. Unset: no ids (no tool bar), no record, nothing else happens.
struct logdata_pane_host_t {
    std::function<unsigned()> alloc_command_id;
    std::function<void(unsigned id)> release_command_id;
    std::function<const CProfileView::ProfileWnd *()> applying_record;
    std::function<QWidget *()> current_view;
    std::function<void(QWidget *view)> set_current_view;
    std::function<void(QWidget *view)> restore_placement;
    std::function<bool(QWidget *parent, const customize_item_t *table, int kind)> customize;
    std::function<void()> global_options;
    // Whether map tiles can be shown for the site (unset: none).
    std::function<bool(CSite *site)> map_available;
    // The client's data directory (the map's tile folders lie in its "map" folder).
    std::function<QString()> data_dir;
    // Whether map tiles can be shown for the site (null: a data file); false after the box that
    // says the map files are missing. Unset: a map always opens.
    std::function<bool(CSite *site)> check_map;
};
void LogDataSetPaneHost(logdata_pane_host_t host);
logdata_pane_host_t LogDataPaneHost();
// The record of the view profile whose windows are being opened (null at any other time).
const CProfileView::ProfileWnd *LogDataApplyingRecord();
// Makes view the current one (null: clears it when view_gone is the current one).
void LogDataSetCurrentView(QWidget *view, QWidget *view_gone = nullptr);

// The application's MDI area the logged-data windows open in (the shell sets it with the
// device framework's answers); null without a main window.
void LogDataSetMdiArea(std::function<QMdiArea *()> area);
QMdiArea *LogDataMdiArea();
// A new child frame of that area over view; null (nothing made) without the area or when the
// frame cannot be made.
CChildFrame *LogDataChildFrame(QWidget *view);

