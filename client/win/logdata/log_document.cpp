// The logged-data documents (log_document.h).
#include "logdata/log_document.h"

#include <QFile>
#include <QFileInfo>
#include <QWidget>

#include <cstring>
#include <map>
#include <mutex>
#include <utility>

#include "controls/error_box.h"
#include "db/tablelist.h"
#include "db/vqxdb.h"
#include "logdata/log_data_read.h"
#include "logdata/logdata_string_ids.h"
#include "ui/message_box.h"
#include "ui/strings.h"

// Filled in by whoever supplies the dialog. It answers false when no password was given;
// available() has to be asked before the call.
vqxw::slot<bool(QWidget *, const QString &, std::string *)> logdata_password_dialog{
    "logdata_password_dialog"};
vqxw::slot<void(QWidget *, const uint8_t *)> logdata_file_info_dialog{"logdata_file_info_dialog"};

namespace {

// Code of the database layer for a refused password.
constexpr int kLogDocWrongPassword = 86;
constexpr int kLogDocWrongType = 1006;
constexpr int kLogDocDamaged = 13;
constexpr int kLogDocNoFile = 2;

// Guards the three registries below: the pane openers, their ready conditions and the file opener.
// Each sits in a function-local static, so it is built on first use and can be filled during
// static initialisation elsewhere.
std::mutex logdoc_mutex;
std::map<std::string, log_pane_opener_t> &logdoc_openers()
{
    static std::map<std::string, log_pane_opener_t> openers;
    return openers;
}
std::map<std::string, std::function<bool()>> &logdoc_ready()
{
    static std::map<std::string, std::function<bool()>> ready;
    return ready;
}
log_file_open_fn &logdoc_file_opener()
{
    static log_file_open_fn opener;
    return opener;
}

int logdoc_open_file(vqxdb_t *db, const char *location, const vqxdb_open_options_t *options,
                     uint32_t flags, const char *password)
{
    log_file_open_fn opener;
    {
        // The opener is copied under the lock and called after it is released. A slow open then
        // holds up no other registry user, and an opener that calls LogDataSetFileOpener does not
        // deadlock on this mutex.
        std::lock_guard<std::mutex> guard(logdoc_mutex);
        opener = logdoc_file_opener();
    }
    if (opener) return opener(db, location, options, flags, password);
    return vqxdb_open(db, location, 0, options, flags);
}

// Overwrites a secret before its memory goes back.
void logdoc_clear(std::string &secret)
{
    // Writes through a volatile pointer may not be dropped as dead stores by the compiler. The
    // loop has to come before clear(), after which size() is 0 and nothing would be overwritten.
    volatile char *p = secret.data();
    for (size_t i = 0; i < secret.size(); ++i) p[i] = 0;
    secret.clear();
}

// The template of a view class with all its factories, or null.
vqxw::doc_template *logdoc_pane_template(const char *view_class)
{
    vqxw::doc_template_registry *docs = LogDataDocuments();
    if (docs == nullptr) return nullptr;
    vqxw::doc_template *tpl = docs->find_template(QString::fromLatin1(view_class));
    // A template lacking any one of its factories counts as absent, so openers can use all three
    // without testing them.
    if (tpl == nullptr || !tpl->make_document || !tpl->make_view || !tpl->make_frame)
        return nullptr;
    return tpl;
}

// Answers an empty opener when none is registered or when the class's condition says no; a class
// without a condition counts as ready. The condition is asked anew on every call, so the answer
// can change from one call to the next.
log_pane_opener_t logdoc_pane_opener(const char *view_class)
{
    std::function<bool()> ready;
    log_pane_opener_t opener;
    {
        std::lock_guard<std::mutex> guard(logdoc_mutex);
        const auto it = logdoc_openers().find(view_class);
        if (it != logdoc_openers().end()) opener = it->second;
        const auto r = logdoc_ready().find(view_class);
        if (r != logdoc_ready().end()) ready = r->second;
    }
    // Asked outside the lock: the condition may take locks of its own.
    if (ready && !ready()) return log_pane_opener_t();
    return opener;
}

std::vector<std::string> logdoc_names(const char *const *series)
{
    std::vector<std::string> names;
    // The array ends with a null pointer: {"a", "b", nullptr} gives two names. A null array gives
    // an empty vector.
    for (; series != nullptr && *series != nullptr; ++series) names.emplace_back(*series);
    return names;
}

// The request of a pane on one info pack of an existing info-pack table; false without it.
bool logdoc_info_pack_request(vqxdb_t *database, const std::string &table, uint32_t pack,
                              log_pane_request_t *r)
{
    // The request is filled in only after the table was found, so on false it is unchanged.
    if (database == nullptr || vqxdb_table_find(database, VQXDB_TYPE_INFO_PACK, table.c_str()) == nullptr)
        return false;
    r->table = table;
    r->table_type = VQXDB_TYPE_INFO_PACK;
    r->pack = pack;
    return true;
}

} // namespace

void LogDataSetPaneOpener(const char *view_class, log_pane_opener_t opener)
{
    std::lock_guard<std::mutex> guard(logdoc_mutex);
    // An empty function removes the entry instead of storing it, so an opener found in the map can
    // always be called.
    if (opener)
        logdoc_openers()[view_class] = std::move(opener);
    else
        logdoc_openers().erase(view_class);
}

void LogDataSetPaneReady(const char *view_class, std::function<bool()> ready)
{
    std::lock_guard<std::mutex> guard(logdoc_mutex);
    // Removing the condition makes the class ready without a test; it does not remove its opener.
    if (ready)
        logdoc_ready()[view_class] = std::move(ready);
    else
        logdoc_ready().erase(view_class);
}

int LogDataOpenFile(vqxdb_t *db, const char *location, const vqxdb_open_options_t *options,
                    uint32_t flags, const char *password)
{
    return logdoc_open_file(db, location, options, flags, password);
}

void LogDataClearSecret(std::string &secret)
{
    logdoc_clear(secret);
}

void LogDataSetFileOpener(log_file_open_fn opener)
{
    std::lock_guard<std::mutex> guard(logdoc_mutex);
    logdoc_file_opener() = std::move(opener);
}

CLogDataView::~CLogDataView() = default;

CLogDataView *CLogDataView::Of(QWidget *view)
{
    // Null for a null widget and for a widget that is not a logged-data view, so the result has to
    // be tested.
    return dynamic_cast<CLogDataView *>(view);
}

// ---- the base ----

CDocLogData::CDocLogData() = default;
CDocLogData::~CDocLogData() = default;

bool CDocLogData::on_open_document(const QString &path)
{
    // The path names a site here, not a file. When no site matches, the database and the title
    // stay as they were. The cache handle is stored untested; GetFileInfo and the pane openers
    // that look up a table test it for null.
    site_ = LogDataFindSite(path);
    if (site_ == nullptr) return false;
    database_ = LogDataSiteCache(site_);
    set_title(vqxw::format_text(vqxw::load_string(vqxw::IDS_LOGDATA_DB_TITLE),
                                LogDataSiteName(site_)));
    return true;
}

int CDocLogData::UpdateCache(const std::vector<log_cache_request_t> &, bool, bool, QWidget *,
                             bool)
{
    // 1 is success and 0 failure in this pair of methods, unlike the database codes. The base has
    // nothing to fetch, so its data counts as up to date; CDocLogDataCache overrides both.
    return 1;
}

int CDocLogData::UpdateCacheForTables(int32_t, const QStringList &, int32_t, int32_t, bool, bool,
                                      QWidget *, bool)
{
    return 1;
}

unsigned CDocLogData::DatabaseErrorMessage(int code, const QString &path)
{
    // The code decides first; the extension matters only for codes without a text of their own.
    // The length test shuts out a path that is just the extension: "a.fdb" gets the FDB text,
    // while ".fdb" and "a.Fdb" get the general one.
    switch (code) {
    case kLogDocWrongPassword: return vqxw::IDS_LOGDATA_WRONG_PASSWORD;
    case kLogDocWrongType: return vqxw::IDS_LOGDATA_WRONG_FILE_TYPE;
    case kLogDocDamaged: return vqxw::IDS_LOGDATA_FILE_DAMAGED;
    case VQXDB_E_CANCELLED: return vqxw::IDS_LOGDATA_CANCELLED;
    default: break;
    }
    // Exactly these two spellings of the extension.
    if (path.size() > 4 && (path.endsWith(QLatin1String(".fdb")) ||
                            path.endsWith(QLatin1String(".FDB"))))
        return vqxw::IDS_LOGDATA_FILE_ACCESS_FDB;
    return vqxw::IDS_LOGDATA_FILE_ACCESS;
}

void CDocLogData::ShowDatabaseError(vqxdb_t *database, int code, const QString &path)
{
    // A caller that has no path can pass an empty one, and the handle's path is shown instead.
    // Without either, the name in the message is empty.
    QString file = path;
    if (file.isEmpty() && database != nullptr)
        file = QString::fromUtf8(vqxdb_get_path(database) != nullptr ? vqxdb_get_path(database) : "");
    const unsigned id = DatabaseErrorMessage(code, file);
    // The cases mirror those of DatabaseErrorMessage and have to be kept in step with it. Codes
    // with their own text get a plain box; any other goes to ShowErrorMessageText together with
    // the code. The cancelled text is loaded without the file name.
    switch (code) {
    case kLogDocWrongPassword:
    case kLogDocWrongType:
    case kLogDocDamaged:
        vqxw::message_box(nullptr, vqxw::format_text(vqxw::load_string(id), file), QString(),
                          vqxw::MB_OK | vqxw::MB_ICONERROR);
        return;
    case VQXDB_E_CANCELLED:
        vqxw::message_box(nullptr, vqxw::load_string(id), QString(),
                          vqxw::MB_OK | vqxw::MB_ICONERROR);
        return;
    default:
        ShowErrorMessageText(static_cast<uint32_t>(code),
                             vqxw::format_text(vqxw::load_string(id), file));
        return;
    }
}

int CDocLogData::GetFileInfo(uint8_t info[VQXDB_FILE_INFO_SIZE])
{
    // Cleared before any test, so the buffer holds zeros and not stray bytes when the call ends
    // early for a missing handle or a failed lock.
    std::memset(info, 0, VQXDB_FILE_INFO_SIZE);
    if (database_ == nullptr) return LOGDATA_E_INPUT;
    // Asked before locking: for a handle served by the site the record comes from the site, and
    // the handle's lock is not taken.
    if (LogDataServedBySite(database_)) return LogDataSiteFileInfo(site_, info);
    if (vqxdb_lock(database_, false) != 0) return LOGDATA_E_CACHE;
    const int rc = vqxdb_cache_control(database_, VQXDB_CACHE_FILE_INFO, 0, info);
    vqxdb_unlock(database_);
    return rc;
}

bool CDocLogData::OnFileInfo(QWidget *parent)
{
    uint8_t info[VQXDB_FILE_INFO_SIZE];
    // Read errors end here without a box; the caller learns only that nothing was shown.
    if (GetFileInfo(info) != 0) return false;
    vqxdb_file_info_t decoded;
    vqxdb_file_info_decode(info, &decoded);
    // A record with marker 0 is treated as having no file information. The decoded copy serves
    // this test alone, as the dialog receives the raw bytes.
    if (decoded.marker == 0 || !logdata_file_info_dialog.available())
        return false;
    logdata_file_info_dialog(parent, info);
    return true;
}

bool CDocLogData::CanOpenPane(const char *view_class)
{
    // Tests the same two conditions as OpenPane, the complete template and the ready opener, but
    // opens nothing. A true answer still does not promise success, as the opener can itself answer
    // false.
    return logdoc_pane_template(view_class) != nullptr && logdoc_pane_opener(view_class);
}

bool CDocLogData::OpenPane(const char *view_class, const log_pane_request_t &request)
{
    // Both are looked up again instead of relying on an earlier CanOpenPane, since a condition or
    // registration may have changed. The opener gets this document, the template and the request,
    // and its answer is passed on unchanged.
    vqxw::doc_template *tpl = logdoc_pane_template(view_class);
    const log_pane_opener_t opener = logdoc_pane_opener(view_class);
    if (tpl == nullptr || !opener) return false;
    return opener(*this, *tpl, request);
}

bool CDocLogData::OpenGraph(const char *const *series, int option)
{
    // The pane methods from here on share one pattern: fill the request fields that matter, leave
    // the rest at their defaults, and name the view class. That string is the key for both the
    // template and the opener, so it must match the registered spelling exactly.
    log_pane_request_t r;
    r.series = logdoc_names(series);
    r.option = option;
    return OpenPane("CViewLogDataGraph", r);
}

bool CDocLogData::OpenReport(const char *const *series, int option)
{
    log_pane_request_t r;
    r.series = logdoc_names(series);
    r.option = option;
    return OpenPane("CViewLogDataReportVar", r);
}

bool CDocLogData::OpenMap(const char *const *series, int option)
{
    log_pane_request_t r;
    r.series = logdoc_names(series);
    r.option = option;
    return OpenPane("CViewLogDataMap", r);
}

bool CDocLogData::OpenCameraImages(const QStringList &cameras, int mode)
{
    // Shares its view class with OpenCameraImageRange. This one fills the camera list and the
    // mode, that one the filter, the value and the device, so the opener can tell them apart only
    // by the fields.
    log_pane_request_t r;
    r.cameras = cameras;
    r.mode = mode;
    r.table_type = VQXDB_TYPE_IMAGE;
    return OpenPane("CViewLogDataCameraImage", r);
}

bool CDocLogData::OpenCameraImageRange(const QString &filter, int value, const QString &device)
{
    log_pane_request_t r;
    r.filter = filter;
    r.value = value;
    r.device = device;
    r.table_type = VQXDB_TYPE_IMAGE;
    return OpenPane("CViewLogDataCameraImage", r);
}

bool CDocLogData::OpenInfoPackMap(const std::string &table, uint32_t pack)
{
    log_pane_request_t r;
    // The && keeps OpenPane from running when the table does not exist, so no pane opens on a
    // missing pack table. The pack number itself is not checked here.
    return logdoc_info_pack_request(database_, table, pack, &r) && OpenPane("CViewLogDataMap", r);
}

bool CDocLogData::OpenInfoPackList(const std::string &table, uint32_t pack)
{
    log_pane_request_t r;
    // The same request as for the map, sent to the list view instead.
    return logdoc_info_pack_request(database_, table, pack, &r) && OpenPane("CViewLogDataInfoPack", r);
}

bool CDocLogData::OpenHistogram(const std::string &table, int32_t type)
{
    // Only an existing history table has a histogram.
    if (type != VQXDB_TYPE_DATA || database_ == nullptr ||
        vqxdb_table_find(database_, VQXDB_TYPE_DATA, table.c_str()) == nullptr)
        return false;
    log_pane_request_t r;
    r.table = table;
    r.table_type = type;
    return OpenPane("CViewLogDataHistogram", r);
}

bool CDocLogData::OpenAlarmEvents(const std::string &table)
{
    // The table is not looked up here, in contrast to OpenHistogram; the name reaches the opener
    // as given.
    log_pane_request_t r;
    r.table = table;
    r.table_type = VQXDB_TYPE_ALARM;
    return OpenPane("CViewLogDataAlarmEvent", r);
}

bool CDocLogData::OpenEventReport(const std::string &table, int32_t type, const QString &extra)
{
    log_pane_request_t r;
    r.table = table;
    r.table_type = type;
    r.extra_text = extra;
    return OpenPane("CViewLogDataReportEvent", r);
}

bool CDocLogData::OpenNote(const std::string &table)
{
    log_pane_request_t r;
    r.table = table;
    r.table_type = VQXDB_TYPE_NOTE;
    return OpenPane("CViewLogDataNote", r);
}

// ---- the cache ----

bool CDocLogDataCache::on_open_document(const QString &path)
{
    return CDocLogData::on_open_document(path);
}

int CDocLogDataCache::UpdateCache(const std::vector<log_cache_request_t> &requests,
                                  bool count_first, bool warn_large, QWidget *parent,
                                  bool show_busy)
{
    // Without a site there is nothing to fetch from, which counts as failure (0), while the base
    // class answers 1.
    if (GetSite() == nullptr) return 0;
    (void)count_first;
    return LogDataUpdateCache(GetSite(), requests, true, warn_large, parent, show_busy);
}

int CDocLogDataCache::UpdateCacheForTables(int32_t type, const QStringList &names, int32_t from,
                                           int32_t to, bool count_first, bool warn_large,
                                           QWidget *parent, bool show_busy)
{
    if (GetSite() == nullptr) return 0;
    // An empty name list is a success and sends no request at all.
    if (names.isEmpty()) return 1;
    // One request per name, all with the same type and range: two names with 100 to 200 give two
    // requests, handed to UpdateCache in a single call. A name listed twice is requested twice.
    std::vector<log_cache_request_t> requests;
    for (const QString &name : names) {
        log_cache_request_t r;
        r.type = type;
        r.name = name.toStdString();
        r.from = from;
        r.to = to;
        requests.push_back(std::move(r));
    }
    return UpdateCache(requests, count_first, warn_large, parent, show_busy);
}

// ---- a data file ----

bool CDocLogDataFDB::on_open_document(const QString &path)
{
    // Set before any test, so the title is the path even when opening fails.
    set_title(path);
    // Tested before anything is allocated, so a missing file gets its own error code and there is
    // no handle to give back.
    if (!QFileInfo::exists(path)) {
        ShowDatabaseError(nullptr, kLogDocNoFile, path);
        return false;
    }
    // Owned by this function until handle_ takes it at the end; each earlier return has to delete
    // it.
    auto *db = new vqxdb_t;
    vqxdb_init(db);
    vqxdb_open_options_t options;
    vqxdb_open_options_init(&options);
    options.checksum_default = 1;
    const std::string location = "fdb:" + path.toStdString();
    // The first try goes without a password. Only the wrong-password code leads to the prompt; any
    // other failure falls through to the error box below.
    int rc = logdoc_open_file(db, location.c_str(), &options, VQXDB_OPEN_KEEP_PERIODS, nullptr);
    if (rc == kLogDocWrongPassword) {
        std::string password;
        // With no dialog installed, or when the dialog answers false, the method ends without an
        // error box.
        if (!logdata_password_dialog.available() ||
            !logdata_password_dialog(nullptr, path, &password)) {
            // Wiped here too, because the dialog may have written to the string before answering
            // false.
            logdoc_clear(password);
            delete db;
            return false;
        }
        // The failed open has used the handle, so it is set up afresh before the second try.
        vqxdb_init(db);
        vqxdb_open_options_init(&options);
        rc = logdoc_open_file(db, location.c_str(), &options, VQXDB_OPEN_KEEP_PERIODS,
                              password.c_str());
        // The password is wiped as soon as the open returns, whether it worked or not, and so
        // before an error box can hold the function up.
        logdoc_clear(password);
    }
    // Reached after either try. A second wrong password ends here with the error box; there is no
    // further prompt.
    if (rc != 0) {
        ShowDatabaseError(nullptr, rc, path);
        delete db;
        return false;
    }
    // Two pointers to one handle: handle_ owns it and is what the destructor closes and deletes,
    // while the base class's pointer serves the shared reads.
    handle_ = db;
    SetDatabase(db);
    return true;
}

bool CDocLogDataFDB::can_close_frame()
{
    // Asks only for a temporary file with changes, which the destructor would remove. A modified
    // permanent file, or an unmodified temporary one, closes without a question.
    if (!modified_ || !temporary_) return true;
    // No is the default button, so pressing Enter keeps the frame open.
    return vqxw::message_box(nullptr, vqxw::load_string(vqxw::IDS_LOGDATA_NOT_SAVED), QString(),
                             vqxw::MB_YESNO | vqxw::MB_ICONQUESTION | vqxw::MB_DEFBUTTON2) ==
           vqxw::IDYES;
}

CDocLogDataFDB::~CDocLogDataFDB()
{
    if (handle_ != nullptr) {
        // Taken from the base class first, so that nothing reaches the handle through the document
        // while it is being closed.
        SetDatabase(nullptr);
        const int rc = vqxdb_close(handle_);
        // Shown before the delete because the handle is still passed along. A failed close does
        // not stop the cleanup.
        if (rc != 0) ShowDatabaseError(handle_, rc, path_name());
        delete handle_;
        handle_ = nullptr;
    }
    // Comes after the close, since an open file may not be removable on Windows. An empty path, as
    // in a document that was never given one, is skipped.
    if (temporary_ && !path_name().isEmpty())
        QFile::remove(path_name());
}
