// The documents of the logged-data windows: CDocLogData, the base of the document of a site's
// local cache (CDocLogDataCache) and of a data file (CDocLogDataFDB), and what a view of such a
// document tells the rest of the client about itself (CLogDataView).
//
// A cache document borrows its site's cache handle (the site opens and closes it); a data-file
// document opens "fdb:" + its path itself and closes it when it goes. Every walk of the tables
// and every read runs under CLogDataLock (log_data_read.h).
//
// The openers of the panes are members of the document; each answers true when the view was
// opened. An opener asks for its pane's template (by view class, among the application's
// document templates); while that template has no factories, or no pane folder gave the
// opener's body (LogDataSetPaneOpener), nothing is opened and CanOpenPane says so, which keeps
// the commands that need the pane disabled.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "logdata/logdata_host.h"
#include "ui/doc_template.h"
#include "ui/slot.h"

class CSite;
class QWidget;
struct vqxdb_open_options_t;
struct vqxdb_t;
struct vqxdb_table_t;

// The key of one info pack: the name of its info-pack table and the pack's id.
struct log_info_pack_key_t {
    std::string table;
    uint32_t pack = 0;
};

// A view on a logged-data document: its class (the view class of its template,
// "CViewLogDataMap", "CViewLogDataInfoPack" ...) and the info pack it shows.
class CLogDataView {
public:
    virtual ~CLogDataView();
    virtual const char *LogViewClass() const = 0;
    // The pack shown; false when the view shows none.
    virtual bool GetInfoPackKey(log_info_pack_key_t *key) const = 0;

    // The logged-data side of a view widget (null when it is not one).
    static CLogDataView *Of(QWidget *view);
};

class CDocLogData;

// What an opener hands its pane: the fields of the opener's call that the pane uses.
struct log_pane_request_t {
    std::vector<std::string> series; // series names (graph, report, map)
    int option = -1;                 // profile id, or the map's span kind
    std::string table;               // table name (histogram, alarm events, event report, notes, packs)
    int32_t table_type = 0;
    QString extra_text;              // event report
    QStringList cameras;             // camera pictures
    int mode = 0;
    QString filter;                  // camera pictures of a range
    int value = 0;
    QString device;
    uint32_t pack = 0;               // info packs (0: the pane asks)
};

// The body of a pane's opener, given by the folder that builds the pane: shows the pane's
// settings dialog, opens its frame from tpl on doc and fills the new view; true when opened.
using log_pane_opener_t =
    std::function<bool(CDocLogData &doc, vqxw::doc_template &tpl, const log_pane_request_t &)>;
void LogDataSetPaneOpener(const char *view_class, log_pane_opener_t opener);
// A condition the pane's opener needs besides its body (the graph's settings dialog being
// there): while it answers false the pane cannot be opened. null: none.
void LogDataSetPaneReady(const char *view_class, std::function<bool()> ready);

// The password of a protected data file (dialog 281): true with the typed password, false when
// cancelled. Empty: a protected file is not opened (as cancelled).
extern vqxw::slot<bool(QWidget *parent, const QString &path, std::string *password)>
    logdata_password_dialog;

// The information of a data file (dialog of the file information): the 300-byte record of
// cache control 203. Empty: the command has nothing to show it with.
extern vqxw::slot<void(QWidget *parent, const uint8_t *info)> logdata_file_info_dialog;

// How a data file's handle is opened ("fdb:" + path, the options, the open flags, the typed
// password or null); the database layer's vqxdb_open unless a test sets its own. null restores it.
using log_file_open_fn = std::function<int(vqxdb_t *db, const char *location,
                                           const vqxdb_open_options_t *options, uint32_t flags,
                                           const char *password)>;
void LogDataSetFileOpener(log_file_open_fn opener);
// Opens a data file's handle as the documents do (the opener above): 0 or the code.
int LogDataOpenFile(vqxdb_t *db, const char *location, const vqxdb_open_options_t *options,
                    uint32_t flags, const char *password);
// Overwrites a secret's characters before it is emptied.
void LogDataClearSecret(std::string &secret);

class CDocLogData : public vqxw::document {
public:
    CDocLogData();
    ~CDocLogData() override;

    // The site of the document (null for a data file of no site).
    CSite *GetSite() const { return site_; }
    void SetSite(CSite *site) { site_ = site; }
    // The database handle (null until opened).
    vqxdb_t *GetDatabase() const { return database_; }

    // Binds to the site of the "<id>:" path and its cache; false without a matching site.
    bool on_open_document(const QString &path) override;

    // Brings the cache up to date for the requests (cache documents; 1 done or nothing to do,
    // 0 failed or cancelled); a data file has nothing to update (1).
    virtual int UpdateCache(const std::vector<log_cache_request_t> &requests, bool count_first,
                            bool warn_large, QWidget *parent, bool show_busy);
    virtual int UpdateCacheForTables(int32_t type, const QStringList &names, int32_t from,
                                     int32_t to, bool count_first, bool warn_large,
                                     QWidget *parent, bool show_busy);

    // The database error box: 86, 1006 and 13 with the path (the handle's when empty), 0x20000006
    // alone, any other code with 3747 for a path ending ".fdb" or ".FDB", else 1315.
    static void ShowDatabaseError(vqxdb_t *database, int code, const QString &path);
    // The message id the box above uses for a code and path (0: the code's own text alone).
    static unsigned DatabaseErrorMessage(int code, const QString &path);

    // The file information (browser command "Informacje"): for a cache the site serves, the
    // server's record (command 73); otherwise the handle's own (cache control 203) under the
    // lock. A failure ends silently; a valid record is shown by logdata_file_info_dialog.
    // True when it was shown.
    bool OnFileInfo(QWidget *parent);
    // The record itself: 0 or the code.
    int GetFileInfo(uint8_t info[300]);

    // Whether the pane of that view class can be opened: its template has its factories and
    // its opener's body is there.
    static bool CanOpenPane(const char *view_class);

    // The openers: series prefixes (null-terminated) and the option or profile; the camera
    // names and mode; the pictures' filter text, value and device name; the info-pack table
    // and pack; the table of a histogram, alarm-event, event-report or note pane.
    virtual bool OpenGraph(const char *const *series, int option);
    virtual bool OpenReport(const char *const *series, int option);
    virtual bool OpenMap(const char *const *series, int option);
    virtual bool OpenCameraImages(const QStringList &cameras, int mode);
    virtual bool OpenCameraImageRange(const QString &filter, int value, const QString &device);
    virtual bool OpenInfoPackMap(const std::string &table, uint32_t pack);
    virtual bool OpenInfoPackList(const std::string &table, uint32_t pack);
    virtual bool OpenHistogram(const std::string &table, int32_t type);
    virtual bool OpenAlarmEvents(const std::string &table);
    virtual bool OpenEventReport(const std::string &table, int32_t type, const QString &extra);
    virtual bool OpenNote(const std::string &table);

    // Saving, appending, deleting and the SWAT export (log_save.cpp). Everything is reported
    // to the user; parent owns the dialogs and boxes.
    // "Zapisz": a time range of every table into a new data file (an existing one is replaced
    // only by a complete copy).
    void OnSaveToNewFile(QWidget *parent);
    // "Dopisz": a time range of every table appended to a data file (created when missing).
    void OnAppendToFile(QWidget *parent);
    // "Eksport" -> "SWAT": the daily weather inputs of the chosen history tables.
    void OnExportSwat(QWidget *parent);
    // The server's delete of [from, to] of the tables (0: an open end); false without a site
    // or after the site's error box.
    bool DeleteTableData(const std::vector<log_table_ref_t> &tables, int32_t from, int32_t to,
                         QWidget *parent);
    // The records of [from, to] of every table written into the data file at path (the save:
    // into a new file renamed over path once complete; the append: into path itself, asking
    // a protected file's password once). 0, -1 when the user cancelled the password or the
    // cache question (nothing written), or the code, after its box.
    int SaveToFile(const QString &path, int32_t from, int32_t to, bool append, QWidget *parent);
    // One SWAT file of kind (1-5) in folder from the history table over [from, to]: 1 written,
    // 0 failed (after its box; nothing of the file is left).
    int ExportSwatFile(int kind, const QString &folder, vqxdb_table_t *table, int32_t from,
                       int32_t to, QWidget *parent);
    // The oldest and newest time over all tables, under the lock (false after its box).
    bool GetDataSpan(int32_t *begin, int32_t *end);

protected:
    // Runs the opener of the pane of view_class with the request; false when it cannot open.
    bool OpenPane(const char *view_class, const log_pane_request_t &request);
    void SetDatabase(vqxdb_t *database) { database_ = database; }

private:
    CSite *site_ = nullptr;
    vqxdb_t *database_ = nullptr;
};

// The document of a site's local cache (path "<site id>:").
class CDocLogDataCache : public CDocLogData {
public:
    static constexpr const char *kClassName = "CDocLogDataCache";
    bool on_open_document(const QString &path) override;
    int UpdateCache(const std::vector<log_cache_request_t> &requests, bool count_first,
                    bool warn_large, QWidget *parent, bool show_busy) override;
    int UpdateCacheForTables(int32_t type, const QStringList &names, int32_t from, int32_t to,
                             bool count_first, bool warn_large, QWidget *parent,
                             bool show_busy) override;
};

// The document of a data file (".fdb"). A temporary file (an image of a device's logging
// memory) is removed when its document goes; while it is modified, closing asks first.
class CDocLogDataFDB : public CDocLogData {
public:
    static constexpr const char *kClassName = "CDocLogDataFDB";
    ~CDocLogDataFDB() override;
    bool IsTemporary() const { return temporary_; }
    void SetTemporary(bool temporary) { temporary_ = temporary; }
    bool IsModified() const { return modified_; }
    void SetModified(bool modified) { modified_ = modified; }

    // Opens "fdb:" + path: a missing file is code 2's box; a protected one asks its password
    // (Cancel ends silently, a wrong one is 2017's box); any other failure is the error box.
    bool on_open_document(const QString &path) override;
    // A modified temporary file asks 1404 (No by default); true only for Yes.
    bool can_close_frame() override;

private:
    bool temporary_ = false;
    bool modified_ = false;
    vqxdb_t *handle_ = nullptr;
};
