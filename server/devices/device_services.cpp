// The device services: see device_services.h.
#include "devices/device_services.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <unistd.h>

#include "base/config.h"
#include "base/status.h"
#include "base/vqxs.h"
#include "base/watchdog.h"
#include "common/cfg.h"
#include "common/formula.h"
#include "common/log.h"
#include "common/numtext.h"
#include "common/sys/time.h"
#include "db/buffered.h"
#include "db/copy.h"
#include "db/tablelist.h"
#include "db/vqxdb.h"
#include "devices/db_cache.h"
#include "devices/device_group.h"
#include "devices/device_status.h"
#include "devices/time_source.h"

namespace {

// Services shared by the code that works with a device: they turn communication errors into a
// device status, publish device variables, keep the logging settings and log times, write log
// data, convert older configuration entries and move cached data to an archive file. Variable
// tables, variable readers, data writers and the name stripper come in as atomic hooks set from
// outside; while a hook is unset, its callers report that, do nothing or leave the value alone.
// Device fields are mostly changed under the device lock, while the clock synchronisation and
// general alarm lists have mutexes of their own. Measurement data passes through the main data
// file, where records are buffered until a flush.
sys_debug_category_t g_devsvc_debug;
// The constant exists for its initialiser, which registers the trace category during static
// initialisation. It stands after g_devsvc_debug because it hands over that object's address, and
// nothing else reads it, hence maybe_unused.
[[maybe_unused]] const int g_devsvc_category = sys_debug_trace_register(&g_devsvc_debug, "device");
#define DEVSVC_TRACE(...) SYS_LOG_TRACE(g_devsvc_debug.number, "device", __VA_ARGS__)

// Users load this pointer once into a local and test and use that copy, so a change of the table
// from another thread cannot come between the check and the call.
std::atomic<const vqxs_device_var_ops_t *> g_devsvc_var_ops{nullptr};
std::atomic<vqxs_device_name_strip_t> g_devsvc_strip{nullptr};

// At most this many clock synchronisations of one source are kept.
constexpr uint32_t devsvc_clock_sync_keep = 5;

// One communication error code with the device status it leads to. The text is itself the printf
// format and gets the device name as its one argument, so a new text must hold exactly one %s and
// no other conversion.
struct devsvc_comm_row {
    int code;
    uint32_t status;
    const char *text; // NULL: no log line
};

// vqxs_device_comm_error takes the first row whose code matches. VQXS_E_RETRY and VQXS_E_LOCKED
// both mean that the connection is still being established, so they change the status without a
// log line. A code without a row gives the status OTHER, also without a log line.
const devsvc_comm_row g_devsvc_comm_rows[] = {
    {VQXS_E_ACCESS_DENIED, VQXS_DEVICE_STATUS_ACCESS_DENIED,
     "device <%s> connection error (access denied)"},
    {VQXS_E_DEVICE_TIMEOUT, VQXS_DEVICE_STATUS_TIMEOUT, "device <%s> connection error (timeout)"},
    {VQXS_E_DEVICE_DATA, VQXS_DEVICE_STATUS_DATA_ERROR,
     "device <%s> connection error (data error)"},
    {VQXS_E_DEVICE_FAILURE, VQXS_DEVICE_STATUS_FAILURE,
     "device <%s> connection error (device failure)"},
    {VQXS_E_RETRY, VQXS_DEVICE_STATUS_ESTABLISHING, nullptr},
    {VQXS_E_LOCKED, VQXS_DEVICE_STATUS_ESTABLISHING, nullptr},
    {VQXS_E_ABORTED, VQXS_DEVICE_STATUS_BROKEN, "device <%s> connection abort (I/O error)"},
    {VQXS_E_IO, VQXS_DEVICE_STATUS_IO_ERROR, "device <%s> connection error (I/O error)"},
    {VQXS_E_INVALID_DEVICE, VQXS_DEVICE_STATUS_WRONG_TYPE,
     "device <%s> connection error (invalid device)"},
    {VQXS_E_DEVICE_EXCEPTION, VQXS_DEVICE_STATUS_EXCEPTION,
     "device <%s> connection error (device exception)"},
};

// Types where one configured device stands for many loggers.
const char *const g_devsvc_multi_logger_types[] = {"ZT512", "ZT514", "ZT516",
                                                   "ZT529", "ZT527", "VQA"};
// Types for which vqxs_device_type_has_events answers true. The types of the multi-logger list are
// repeated here, since the two lists are searched independently; a new type that belongs to both
// must be entered in both.
const char *const g_devsvc_event_types[] = {
    "ZT416", "ZT420", "ZT424", "ZT426", "ZT428", "ZT432", "ZT434", "ZT436", "ZT438",
    "ZT512", "ZT514", "ZT516", "ZT529", "ZT527", "ZT681", "ZT684", "ZT826", "VQA"};

// The list is taken by reference to an array so that its length N is deduced and no end marker is
// needed. The comparison is exact, including case, and a NULL type is in no list.
template <size_t N> bool devsvc_type_in(const char *type, const char *const (&list)[N]) {
    if (type == nullptr) return false;
    for (const char *t : list)
        if (std::strcmp(t, type) == 0) return true;
    return false;
}

// Holds the device lock for the length of a scope, so an early return cannot leave it locked. It
// cannot be copied, because a copy would unlock the same device a second time. The device must not
// be NULL and must outlive the object.
class devsvc_lock {
  public:
    explicit devsvc_lock(vqxs_device_t *device) : device_(device) { vqxs_device_lock(device_); }
    ~devsvc_lock() { vqxs_device_unlock(device_); }
    devsvc_lock(const devsvc_lock &) = delete;
    devsvc_lock &operator=(const devsvc_lock &) = delete;

  private:
    vqxs_device_t *device_;
};

// The site name of a device: its data name up to the first '/'.
std::string devsvc_site_name(const vqxs_device_t *device) {
    // A NULL data name counts as empty, as std::string may not be built from NULL. With
    // "north/pump1" the result is "north"; a name without '/' is returned whole.
    std::string db = device->db_name != nullptr ? device->db_name : "";
    size_t slash = db.find('/');
    return slash == std::string::npos ? db : db.substr(0, slash);
}

// The latest multiple of period not after now (now >= period).
uint32_t devsvc_log_boundary(uint32_t now, uint32_t period) {
    // A period of 0 would divide by zero below, and a time before the first full period would make
    // the unsigned subtraction wrap, so both give the time itself.
    if (period == 0 || now < period) return now;
    // For now 1250 and period 600 this is 600 * (650 / 600 + 1) = 1200. When now is exactly 1200
    // the result is 1200 too, so a time on a boundary belongs to the period it starts.
    return period * ((now - period) / period + 1);
}

// Writes the time in the local zone for log lines. A time that cannot be converted gives "?", so
// the buffer holds a terminated text in that case as well.
void devsvc_local_time_text(uint32_t t, char *buffer, size_t size) {
    struct tm tm_local {};
    if (sys_localtime(&tm_local, &t) != 0) {
        std::snprintf(buffer, size, "?");
        return;
    }
    std::strftime(buffer, size, "%Y-%m-%d %H:%M:%S", &tm_local);
}

// A file-name part: the characters no file name may hold become '_'.
std::string devsvc_file_part(std::string text) {
    vqxs_db_file_name_clean(text);
    return text;
}

// Records a programming error, such as an index out of range, at debug level together with the
// caller's line number. The lookups below ignore the returned code and give a neutral value
// instead.
int devsvc_internal(const char *what, int index, unsigned line) {
    return vqxs_error_set(SYS_LOG_DEBUG, VQXS_E_INTERNAL, "internal error: %s:%u (%s %d)", __FILE__,
                          line, what, index);
}

// The "device" child of tree whose "name" equals.
cfg_node_t *devsvc_device_node(cfg_node_t *tree, const char *name) {
    if (tree == nullptr || name == nullptr) return nullptr;
    cfg_iter_t it;
    if (!cfg_children_begin(tree, "device", &it)) return nullptr;
    // The first child with the name wins when a name occurs twice. A child without a "name" value
    // is passed over rather than compared.
    while (auto *node = static_cast<cfg_node_t *>(cfg_iter_next_item(&it))) {
        const char *n = cfg_get_value(tree, node, "name");
        if (n != nullptr && std::strcmp(n, name) == 0) return node;
    }
    return nullptr;
}

// Tells whether a child under path already has the name. An excluded id of 0 means that nothing is
// excluded, so a node without an "id", which reads as 0, still counts as taken.
bool devsvc_name_taken(cfg_node_t *tree, const char *path, const char *candidate,
                       uint32_t excluded) {
    cfg_iter_t it;
    if (!cfg_children_begin(tree, path, &it)) return false;
    while (auto *node = static_cast<cfg_node_t *>(cfg_iter_next_item(&it))) {
        if (excluded != 0 && uint32_t(cfg_get_int(tree, node, "id", 0)) == excluded) continue;
        const char *n = cfg_get_value(tree, node, "name");
        if (n != nullptr && std::strcmp(n, candidate) == 0) return true;
    }
    return false;
}

// The per-record key "<key><i>".
std::string devsvc_key(const char *key, int i) {
    return std::string(key) + std::to_string(i);
}

} // namespace

// ---- status and errors --------------------------------------------------------------------------

int vqxs_device_comm_error(vqxs_device_t *device, int code) {
    if (device == nullptr) return code;
    uint32_t status = VQXS_DEVICE_STATUS_OTHER;
    for (const auto &row : g_devsvc_comm_rows)
        if (row.code == code) {
            status = row.status;
            if (row.text != nullptr) vqxs_log(SYS_LOG_NOTICE, row.text, device->name);
            break;
        }
    vqxs_device_set_status(device, status, nullptr);
    return code;
}

// Sets the time of the last communication: clear stores 0, a time of 0 or less stands for the
// present moment, and a positive time is taken as given. The valid flag is set even when clearing,
// so that vqxs_device_publish_time_var goes on to publish the variable as invalid instead of
// leaving its old value standing.
void vqxs_device_set_comm_time(vqxs_device_t *device, int32_t time, bool clear) {
    if (device == nullptr) return;
    devsvc_lock lock(device);
    device->comm_time = clear ? 0 : time <= 0 ? sys_time_now() : uint32_t(time);
    device->comm_time_valid = 1;
}

// ---- driver access ------------------------------------------------------------------------------

int vqxs_device_call_direct(vqxs_device_t *device, uint32_t code, void *param1, void *param2) {
    if (device == nullptr || device->driver == nullptr || device->driver->call == nullptr)
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_INTERNAL, "device <%s> has no driver",
                              device != nullptr ? device->name : "?");
    dev_driver_request_t record{};
    record.code = code;
    record.param1 = param1;
    record.param2 = param2;
    return device->driver->call(device->driver_ctx, &record);
}

// Sends another command on behalf of a running one. The base request is copied, so its remaining
// fields, such as the callback, its user and param5, travel along while the caller's own request
// stays unchanged. Without a base a fresh request is initialised.
int vqxs_device_call_code(vqxs_device_t *device, const vqxs_device_request_t *base, uint32_t code,
                          void *param1, void *param2) {
    vqxs_device_request_t request{};
    if (base != nullptr) request = *base;
    else vqxs_device_request_init(&request, device, code, param1, param2);
    // After a copy these three still hold the base's command and parameters, so they are replaced
    // in either case.
    request.code = code;
    request.param1 = param1;
    request.param2 = param2;
    return vqxs_device_call(device, &request);
}

// Builds the five-byte stored form of a 32-bit value: four bytes with the lowest first, then a
// zero byte. The value 258 becomes 02 01 00 00 00. An invalid value is stored as 0x80000000, that
// is 00 00 00 80 00, so a valid value of INT32_MIN cannot be told from it.
void vqxs_device_value_cell(int32_t value, bool valid, uint8_t cell[5]) {
    std::memset(cell, 0, 5);
    const uint32_t v = valid ? uint32_t(value) : 0x80000000u;
    for (int i = 0; i < 4; ++i) cell[i] = uint8_t(v >> (8 * i));
}

// Takes the mutex that serialises reading of the device's log. After 0 the caller owns it and must
// call vqxs_device_log_read_unlock on every path; after any error it is not held and must not be
// unlocked.
int vqxs_device_log_read_lock(vqxs_device_t *device) {
    if (device == nullptr) return VQXS_E_INTERNAL;
    int rc = sys_mutex_lock(&device->log_read_mutex);
    if (rc != 0)
        return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_SYSTEM, rc,
                                  "cannot lock device log read access");
    return 0;
}

int vqxs_device_log_read_unlock(vqxs_device_t *device) {
    if (device == nullptr) return VQXS_E_INTERNAL;
    int rc = sys_mutex_unlock(&device->log_read_mutex);
    if (rc != 0)
        return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_SYSTEM, rc,
                                  "cannot unlock device log read access");
    return 0;
}

// ---- lookups ----------------------------------------------------------------------------------

const char *vqxs_device_name(const vqxs_device_t *device) {
    return device != nullptr ? device->name : "";
}

const char *vqxs_device_db_name(const vqxs_device_t *device) {
    return device != nullptr ? device->db_name : "";
}

// Gives the path of the communication group the device is attached to. A NULL device and a device
// without a group both give an empty text, so the caller needs no NULL check.
const char *vqxs_device_path(const vqxs_device_t *device) {
    if (device == nullptr) return "";
    const auto *object = static_cast<const vqxs::device *>(device);
    vqxs::device_comm_group *group = object->attached().group;
    return group != nullptr ? group->path().c_str() : "";
}

// Gives the path status of the device's group, or 0 when there is no device or no group; the
// caller cannot tell these cases from a group whose status is 0.
uint32_t vqxs_device_path_status(const vqxs_device_t *device) {
    if (device == nullptr) return 0;
    const auto *object = static_cast<const vqxs::device *>(device);
    vqxs::device_comm_group *group = object->attached().group;
    return group != nullptr ? group->path_status() : 0;
}

vqxs::device_manager *vqxs_device_get_manager(const vqxs_device_t *device) {
    if (device == nullptr) return nullptr;
    return static_cast<const vqxs::device *>(device)->attached().manager;
}

uint8_t vqxs_device_input_active(vqxs_device_t *device, int index) {
    if (device == nullptr) return 0;
    const auto &inputs = vqxs::device::from_view(device)->inputs();
    // The index usually comes from a driver, so one outside the list is traced and recorded as an
    // internal error. The input then reads as inactive and nothing beyond the list is touched.
    if (index < 0 || size_t(index) >= inputs.size()) {
        DEVSVC_TRACE("invalid device <%s> input active <%d>", device->name, index);
        devsvc_internal("input active", index, __LINE__);
        return 0;
    }
    return inputs[size_t(index)].active;
}

const char *vqxs_device_input_name(vqxs_device_t *device, int index) {
    if (device == nullptr) return "?";
    const auto &inputs = vqxs::device::from_view(device)->inputs();
    if (index < 0 || size_t(index) >= inputs.size()) {
        DEVSVC_TRACE("invalid device <%s> input name <%d>", device->name, index);
        devsvc_internal("input name", index, __LINE__);
        return "?";
    }
    return inputs[size_t(index)].name.c_str();
}

// Gives the address of a variable slot, not its content, so that vqxs_device_add_var can fill it
// and find it again at the next poll. The address points into the device's own list. An index out
// of range gives NULL, which vqxs_device_add_var accepts as having no slot.
void **vqxs_device_var(vqxs_device_t *device, int index) {
    if (device == nullptr) return nullptr;
    auto &vars = vqxs::device::from_view(device)->vars();
    if (index < 0 || size_t(index) >= vars.size()) {
        DEVSVC_TRACE("invalid device <%s> var pos <%d>", device->name, index);
        devsvc_internal("var pos", index, __LINE__);
        return nullptr;
    }
    return &vars[size_t(index)];
}

// Returns 0 both for an unknown name and for a device entry without an "id", so 0 must be treated
// as no id.
uint32_t vqxs_device_id_by_name(cfg_node_t *tree, const char *name) {
    cfg_node_t *node = devsvc_device_node(tree, name);
    return node != nullptr ? uint32_t(cfg_get_int(tree, node, "id", 0)) : 0;
}

const char *vqxs_device_type_by_name(cfg_node_t *tree, const char *name) {
    cfg_node_t *node = devsvc_device_node(tree, name);
    return node != nullptr ? cfg_get_value(tree, node, "type") : nullptr;
}

// Gives -1 when there is no single serial number to report: for a NULL device, and for the
// multi-logger types, whose one entry covers many loggers.
int32_t vqxs_device_serial(const vqxs_device_t *device) {
    if (device == nullptr) return -1;
    return devsvc_type_in(device->type, g_devsvc_multi_logger_types) ? -1 : device->serial;
}

bool vqxs_device_type_has_events(const char *type) {
    return devsvc_type_in(type, g_devsvc_event_types);
}

bool vqxs_device_is_zt512_family(const vqxs_device_t *device) {
    return device != nullptr && device->type != nullptr &&
           (std::strcmp(device->type, "ZT512") == 0 || std::strcmp(device->type, "ZT527") == 0);
}

// Builds the name of the text table that holds a user's data, from the site name and the user
// path. With the data name "north/pump1" and the user "dev7/anna/x" the full text
// "north/dev7/anna/x" is cut to "north/dev7/anna". It works for the ZT512 family only, and out is
// left untouched when false is returned.
bool vqxs_device_user_name(const vqxs_device_t *device, const char *user, char *out, size_t size) {
    if (!vqxs_device_is_zt512_family(device) || user == nullptr || out == nullptr || size == 0)
        return false;
    std::string full = devsvc_site_name(device) + "/" + user;
    // Site, device and user: cut before the third '/'.
    size_t slashes = 0, cut = std::string::npos;
    // The counter rises only at a '/', since the && tests the character first, and the loop ends
    // at the third one.
    for (size_t i = 0; i < full.size(); ++i)
        if (full[i] == '/' && ++slashes == 3) {
            cut = i;
            break;
        }
    // Fewer than two slashes means that the device or user part is missing: a user of plain "anna"
    // gives "north/anna" and is refused.
    if (slashes < 2) return false;
    if (cut != std::string::npos) full.resize(cut);
    std::snprintf(out, size, "%s", full.c_str());
    return true;
}

// Reads a user's rights from the newest text record in that user's table. The number is written to
// rights only when true is returned. A closed data file, an unknown table, a failed read and a
// table without recent records all give false.
bool vqxs_device_user_rights(const vqxs_device_t *device, const char *user, int32_t *rights) {
    char name[VQXDB_NAME_MAX + 1];
    if (rights == nullptr || !vqxs_device_user_name(device, user, name, sizeof name)) return false;
    vqxdb_t *db = vqxs_db_main();
    if (db == nullptr || !db->opened) return false;
    vqxdb_table_t *table = vqxdb_table_find(db, VQXDB_TYPE_TEXT, name);
    if (table == nullptr) return false;
    int64_t now = vqxs_time_now();
    // The search covers the last 365 days and one day ahead, the latter so that a record stamped
    // slightly in the future is still found. Both ends are computed in 64 bits and then clamped,
    // because the table's times are signed 32-bit values.
    int32_t from = int32_t(std::max<int64_t>(0, now - 31536000));
    int32_t to = int32_t(std::min<int64_t>(0x7FFFFFFF, now + 86400));
    list_t records;
    list_init(&records, true);
    bool found = false;
    if (vqxdb_table_read(db, table, from, to, &records, nullptr) == 0) {
        const auto *last = static_cast<const char *>(list_last_data(&records));
        if (last != nullptr) {
            // The text field begins after the time; it is terminated within its 255 bytes.
            char text[256];
            std::snprintf(text, sizeof text, "%.*s", 255, last + 4);
            *rights = int32_t(std::strtol(text, nullptr, 10));
            found = true;
        }
    }
    // Reached after a failed read too, so records collected before the failure are released as
    // well.
    list_destroy(&records);
    return found;
}

// Finds a name that neither a device nor an alarm output uses. With base "pump" the candidates are
// "pump", "pump_2", "pump_3"; with the middle part "north" they are "pump", "pump_north",
// "pump_north_2". The excluded ids let an entry that is being edited keep its own name.
int vqxs_device_unique_name(cfg_node_t *tree, const char *base, const char *middle, char *out,
                            size_t size, uint32_t excluded_device, uint32_t excluded_output) {
    if (tree == nullptr || base == nullptr || out == nullptr || size == 0)
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_INTERNAL, "unique name without arguments");
    bool with_middle = middle != nullptr && middle[0] != '\0';
    std::string candidate = base;
    // Bounded: every candidate differs, and the tree holds finitely many names.
    for (uint32_t e = 1; e < 100000; ++e) {
        // Both lists are checked because devices and alarm outputs share one set of names here.
        // Each list has its own excluded id, as ids are compared only within the list being
        // searched.
        if (!devsvc_name_taken(tree, "device", candidate.c_str(), excluded_device) &&
            !devsvc_name_taken(tree, "alarm/out", candidate.c_str(), excluded_output))
            break;
        if (with_middle)
            candidate = e == 1 ? std::string(base) + "_" + middle
                               : std::string(base) + "_" + middle + "_" + std::to_string(e);
        else
            candidate = std::string(base) + "_" + std::to_string(e + 1);
    }
    std::snprintf(out, size, "%s", candidate.c_str());
    return 0;
}

// ---- variables --------------------------------------------------------------------------------

void vqxs_device_set_var_ops(const vqxs_device_var_ops_t *ops) {
    g_devsvc_var_ops.store(ops);
}

namespace {
std::atomic<vqxs_device_var_reader_t> g_devsvc_var_reader{nullptr};
std::atomic<void *> g_devsvc_var_reader_ctx{nullptr};
} // namespace

// The context is stored before the reader, and devsvc_read_var loads them in the opposite order. A
// call that already sees a newly installed reader therefore sees its context too, and not the
// initial NULL.
void vqxs_device_set_var_reader(vqxs_device_var_reader_t reader, void *ctx) {
    g_devsvc_var_reader_ctx.store(ctx);
    g_devsvc_var_reader.store(reader);
}

namespace {
// Common part of the two read functions, which differ in the locked flag passed on to the reader.
// Missing arguments are reported as an internal error, a missing reader as not supported, and
// neither case adds a log message, so callers can probe freely.
int devsvc_read_var(const char *name, bool locked, vqxs_device_var_reading_t *out) {
    vqxs_device_var_reader_t reader = g_devsvc_var_reader.load();
    if (name == nullptr || out == nullptr) return VQXS_E_INTERNAL;
    if (reader == nullptr) return VQXS_E_NOT_SUPPORTED;
    return reader(g_devsvc_var_reader_ctx.load(), name, locked, out);
}
} // namespace

int vqxs_device_read_var(const char *name, vqxs_device_var_reading_t *out) {
    return devsvc_read_var(name, false, out);
}

int vqxs_device_read_var_locked(const char *name, vqxs_device_var_reading_t *out) {
    return devsvc_read_var(name, true, out);
}

// Publishes one variable under the path "<device>/<name>". A slot already filled for this name
// takes the short way through ops->store; otherwise ops->set gets the full path together with the
// slot, and a grouped variable is then placed in its group. The slot may be NULL, at the price of
// going by path every time.
int vqxs_device_add_var(vqxs_device_t *device, vqxs_vars_t *vars, void **slot, bool valid,
                        const void *value, const char *name, const char *description,
                        const char *group, uint16_t position, uint16_t kind, const char *info) {
    const vqxs_device_var_ops_t *ops = g_devsvc_var_ops.load();
    if (device == nullptr || name == nullptr)
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_INTERNAL, "device variable without name");
    if (ops == nullptr || ops->set == nullptr)
        return vqxs_error_set(SYS_LOG_DEBUG, VQXS_E_NOT_SUPPORTED,
                              "device <%s>: no variables table", device->name);
    // The default group needs no placing, so such a variable counts as not grouped and may use the
    // short way. A position of NONE, a missing group name or a table without set_group has the
    // same effect.
    const bool grouped = position != VQXS_DEVICE_VAR_POSITION_NONE && group != nullptr &&
                         ops->set_group != nullptr &&
                         std::strcmp(group, VQXS_DEVICE_VAR_GROUP_DEFAULT) != 0;
    // The update of every poll: the slot holds the variable, which needs no path, as long as it
    // is still the variable of this name. A slot that a shifted list gave another name lets its
    // variable go and takes the one of the new name below.
    if (slot != nullptr && *slot != nullptr && ops->holds != nullptr &&
        !ops->holds(*slot, device->name, name))
        *slot = nullptr;
    // A grouped variable does not take this way, because its group and position are set again
    // after each ops->set below.
    if (slot != nullptr && *slot != nullptr && ops->store != nullptr && !grouped)
        return ops->store(vars, *slot, info, value, valid);
    // "<device>/<name>", made on the stack when it fits.
    char buffer[160];
    std::string long_path;
    const char *path = buffer;
    const size_t device_len = std::strlen(device->name), name_len = std::strlen(name);
    // The '/' and the terminating zero need room too: in 160 bytes the two names may have 158
    // characters together, since 158 + 1 = 159 is still below 160. Longer ones go to the heap
    // string, which lives until the end of the function.
    if (device_len + 1 + name_len < sizeof buffer) {
        std::memcpy(buffer, device->name, device_len);
        buffer[device_len] = '/';
        // Copies name_len + 1 bytes so that the terminating zero comes along with the name.
        std::memcpy(buffer + device_len + 1, name, name_len + 1);
    } else {
        long_path = std::string(device->name) + '/' + name;
        path = long_path.c_str();
    }
    int rc = ops->set(vars, slot, device->id, path, description, kind, info, value, valid);
    // The group is set only after the variable itself was stored, since set_group refers to it by
    // the slot or the path.
    if (rc != 0 || !grouped) return rc;
    return ops->set_group(vars, slot != nullptr ? *slot : nullptr, path, group, position);
}

// Updates the value of a variable by its path alone. The slot parameter has no name because it is
// not used, and neither description nor kind is passed, so this gives a new value and no
// definition.
int vqxs_device_set_text_var(vqxs_device_t *device, vqxs_vars_t *vars, void **, const char *name,
                             bool valid, const void *value) {
    const vqxs_device_var_ops_t *ops = g_devsvc_var_ops.load();
    if (device == nullptr || name == nullptr)
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_INTERNAL, "device variable without name");
    if (ops == nullptr || ops->set_value == nullptr)
        return vqxs_error_set(SYS_LOG_DEBUG, VQXS_E_NOT_SUPPORTED,
                              "device <%s>: no variables table", device->name);
    std::string path = std::string(device->name) + '/' + name;
    return ops->set_value(vars, path.c_str(), value, valid);
}

// Passes the context a later write will need to the table's modify operation. Unlike the two
// functions above, a table that is missing or has no modify counts as success, so a driver can
// offer writable variables whether or not anything accepts writes.
int vqxs_device_var_writable(vqxs_device_t *device, vqxs_vars_t *vars, const char *name,
                             const void *context, uint32_t size) {
    const vqxs_device_var_ops_t *ops = g_devsvc_var_ops.load();
    if (device == nullptr || name == nullptr)
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_INTERNAL, "device variable without name");
    if (ops == nullptr || ops->modify == nullptr) return 0; // no table that takes writes
    std::string path = std::string(device->name) + '/' + name;
    return ops->modify(vars, path.c_str(), device->name, context, size);
}

int vqxs_device_publish_time_var(vqxs_device_t *device, vqxs_vars_t *vars) {
    // Until a communication time has been set or cleared for the first time there is nothing to
    // publish, and this is success, not an error.
    if (device == nullptr || !device->comm_time_valid) return 0;
    // Checked here so that a server without a variables table returns quietly; vqxs_device_add_var
    // would report an error at every poll.
    if (g_devsvc_var_ops.load() == nullptr) return 0;
    uint32_t t = 0;
    bool valid = false;
    {
        // Time and status are read under one lock so that they belong together. The lock is given
        // up at the end of this block, before the variables table is called, so the two are not
        // held at once through this function.
        devsvc_lock lock(device);
        t = device->comm_time;
        valid = device->status == VQXS_DEVICE_STATUS_OK && t > 0;
    }
    // Five bytes as in vqxs_device_value_cell: the time in the first four and a zero in the last.
    uint8_t value[5] = {};
    std::memcpy(value, &t, sizeof t); // little-endian like every stored value
    // The slot spares the table's search by name at every update.
    return vqxs_device_add_var(device, vars, vqxs::device::from_view(device)->time_var(), valid,
                               value, "Time", "Czas urządzenia",
                               VQXS_DEVICE_VAR_GROUP_DEFAULT, VQXS_DEVICE_VAR_POSITION_NONE, 3,
                               "T||8888.88.88 88:88:88|36|9|00000000|7fffffff|ffffffff|ffffffff|7");
}

// ---- settings and logging -----------------------------------------------------------------------

int vqxs_device_read_auto_config(vqxs_device_t *device) {
    if (device == nullptr || device->config == nullptr) return 0;
    cfg_node_t *tree = vqxs_config_lock(device->config);
    int8_t read = int8_t(cfg_get_int_at(tree, device->section, "auto_log_read", -1));
    int8_t archive = int8_t(cfg_get_int_at(tree, device->section, "auto_log_archive", -1));
    int8_t clock = int8_t(cfg_get_int_at(tree, device->section, "auto_sync_clock", -1));
    uint32_t period = uint32_t(cfg_get_int_at(tree, device->section, "poll_period", 0));
    vqxs_config_unlock(device->config);
    {
        // The configuration lock has already been released here, so the two locks are not nested
        // and no order between them has to be kept.
        devsvc_lock lock(device);
        device->auto_log_read = read;
        device->auto_log_archive = archive;
        device->auto_sync_clock = clock;
        device->poll_period = period;
    }
    vqxs_log(SYS_LOG_NOTICE,
             "  auto log read <%d> auto log archive <%d> auto sync clock <%d> poll period ms <%lu>",
             read, archive, clock, static_cast<unsigned long>(period));
    return 0;
}

// The device's own setting decides unless it is -1; then the general setting is read under the
// paths lock. With neither available, reading the log automatically counts as switched off.
bool vqxs_device_get_auto_log_read(vqxs_device_t *device) {
    if (device == nullptr) return false;
    if (device->auto_log_read != -1) return device->auto_log_read != 0;
    if (device->config == nullptr) return false;
    const vqxs_config_settings_t *s = vqxs_config_lock_paths(device->config);
    const bool on = s != nullptr && s->auto_log_read != 0;
    vqxs_config_unlock_paths(device->config);
    return on;
}

bool vqxs_device_get_auto_log_archive(vqxs_device_t *device) {
    if (device == nullptr) return false;
    if (device->auto_log_archive != -1) return device->auto_log_archive != 0;
    if (device->config == nullptr) return false;
    const vqxs_config_settings_t *s = vqxs_config_lock_paths(device->config);
    // The answer is computed before the unlock because s points into settings that the lock
    // guards.
    bool yes = s != nullptr && s->auto_log_archive != 0;
    vqxs_config_unlock_paths(device->config);
    return yes;
}

// Loads the logger switch and period and works out the boundary from which vqxs_device_log_due
// counts. A device without a configuration keeps its switch and period but still gets a new
// boundary, which is how vqxs_device_log_due recovers after the clock was set back.
int vqxs_device_read_log_config(vqxs_device_t *device) {
    if (device == nullptr) return VQXS_E_INTERNAL;
    uint8_t run = device->log_run;
    uint32_t period = device->log_period;
    if (device->config != nullptr) {
        cfg_node_t *tree = vqxs_config_lock(device->config);
        run = cfg_get_int_at(tree, device->section, "log_run", 0) != 0 ? 1 : 0;
        int p = cfg_get_int_at(tree, device->section, "log_period", 600);
        // A period of 0 or less would leave the logger without a usable interval, so it is
        // replaced by the same 600 seconds that apply when the key is missing.
        period = p > 0 ? uint32_t(p) : 600;
        vqxs_config_unlock(device->config);
    }
    uint32_t boundary = 0;
    {
        devsvc_lock lock(device);
        device->log_run = run;
        device->log_period = period;
        if (run) device->log_boundary = boundary = devsvc_log_boundary(vqxs_time_now(), period);
    }
    if (run) {
        char when[32];
        // The boundary lies at or before now, so the next record is due one period later: at 1250
        // with a period of 600 the boundary is 1200 and the next log comes at 1800.
        devsvc_local_time_text(boundary + period, when, sizeof when);
        vqxs_log(SYS_LOG_NOTICE, "K480 (%s): get cfg: logger enabled, period %lu s", device->name,
                 static_cast<unsigned long>(period));
        vqxs_log(SYS_LOG_NOTICE, "K480 (%s): next log at %s", device->name, when);
    }
    return 0;
}

// Saves the logger settings the device holds at the moment; the caller changes log_run and
// log_period in the device first. The boundary starts afresh, as a new period has different
// multiples. When the configuration cannot be written the error is returned before anything is
// logged or added to the user event.
int vqxs_device_write_log_config(vqxs_device_t *device, vqxs_device_request_t *request) {
    if (device == nullptr) return VQXS_E_INTERNAL;
    uint8_t run;
    uint32_t period, boundary = 0;
    {
        // Copies are taken under the lock and used from here on, so the configuration, the log
        // lines and the event text all show the same pair of values.
        devsvc_lock lock(device);
        run = device->log_run ? 1 : 0;
        period = device->log_period;
        if (run) device->log_boundary = boundary = devsvc_log_boundary(vqxs_time_now(), period);
    }
    if (device->config != nullptr) {
        cfg_node_t *tree = vqxs_config_lock(device->config);
        int rc = cfg_set_int_at(tree, device->section, "log_run", run);
        // Written only when the first value went in, so rc keeps the first error.
        if (rc == 0) rc = cfg_set_int_at(tree, device->section, "log_period", int(period));
        vqxs_config_unlock(device->config);
        if (rc != 0)
            return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_CONFIG_INVALID, rc,
                                      "device <%s> cannot write log settings", device->name);
    }
    if (run) {
        char when[32];
        devsvc_local_time_text(boundary + period, when, sizeof when);
        vqxs_log(SYS_LOG_NOTICE, "device (%s): get cfg: logger enabled, period %lu s", device->name,
                 static_cast<unsigned long>(period));
        vqxs_log(SYS_LOG_NOTICE, "device (%s): next log at %s", device->name, when);
    }
    if (request != nullptr && request->param5 != nullptr) {
        // param5 is untyped. Whoever sends this request must put a vqxs_device_user_event_t there
        // or leave it NULL.
        auto *event = static_cast<vqxs_device_user_event_t *>(request->param5);
        if (run)
            vqxdb_text_list_printf(&event->list, "Rejestracja włączona, interwał %u s", period);
        else
            vqxdb_text_list_printf(&event->list, "Rejestracja wyłączona");
    }
    return 0;
}

// Tells whether a log record is due: -1 when it is not, otherwise the present time, to be used as
// the time of the record. A positive answer also moves the boundary on, so each due period is
// reported once and the caller must write the record then.
int64_t vqxs_device_log_due(vqxs_device_t *device) {
    if (device == nullptr || !device->log_run || device->log_period == 0) return -1;
    uint32_t now = vqxs_time_now();
    // The clock was set back behind the last boundary. Without a new boundary the unsigned
    // difference below would wrap to a huge number and pass as a due record. The settings are read
    // again before the lock is taken, as that function locks the device itself.
    if (now < device->log_boundary) {
        vqxs_log(SYS_LOG_WARNING, "device last log time error, getting new time");
        vqxs_device_read_log_config(device);
        if (!device->log_run) return -1;
    }
    devsvc_lock lock(device);
    if (now - device->log_boundary < device->log_period) return -1;
    // Moves to the latest multiple of the period, not just one period on. With boundary 1200,
    // period 600 and now 3100 this gives 3100 - 2500 % 600 = 3000, so several missed periods lead
    // to one record and the next one is due at 3600.
    device->log_boundary = now - (now - device->log_period) % device->log_period;
    return int64_t(now);
}

// ---- data ------------------------------------------------------------------------------------

int vqxs_device_write_log_data(vqxs_device_t *device, vqxs_device_log_writer_t writer, void *user,
                               uint32_t *time, bool to_cache, const char *path) {
    if (device == nullptr || writer == nullptr)
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_INTERNAL, "log data without writer");
    DEVSVC_TRACE("device write log data start <%s>", device->name);
    int cache_rc = 0, file_rc = 0;

    // The cache and the separate file are independent targets: the writer runs once for each, and
    // a failure of the cache does not prevent the file. When both fail, the error of the cache is
    // the one returned.
    if (to_cache) {
        vqxdb_t *db = vqxs_db_main();
        // The writer gets a local copy of the start time and may change it. The caller's value is
        // updated only after the writer succeeded, so a failed attempt can be repeated from the
        // same time.
        uint32_t t = time != nullptr ? *time : device->last_log_time;
        if (db == nullptr || !db->opened)
            cache_rc = vqxs_error_set(SYS_LOG_ERROR, VQXS_E_DATA_FILE, "cache data file not open");
        else
            cache_rc = writer(device, db, user, &t);
        if (cache_rc == 0) {
            if (time != nullptr) *time = t;
            // The last log time only moves forward. It is stored in the data file first and raised
            // in the device only when that worked, so the device does not run ahead of what a
            // restart would read back.
            if (t > device->last_log_time) {
                int rc = vqxdb_name_time_set(db, "log", device->db_name, int32_t(t));
                if (rc != 0)
                    cache_rc = vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_WRITE_DATA_FILE, rc,
                                                  "cannot write to file");
                else
                    vqxs::device::from_view(device)->raise_last_log_time(t);
            }
            // The flush is tried even if storing the log time failed, since the records themselves
            // were written; the earlier error is kept.
            int rc = vqxdb_buffer_flush(db, device->db_name);
            if (rc != 0 && cache_rc == 0)
                cache_rc = vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_WRITE_DATA_FILE, rc,
                                              "cannot flush cache data file");
        }
    }

    if (path != nullptr && path[0] != '\0') {
        ::unlink(path);
        vqxdb_t file;
        vqxdb_init(&file);
        vqxdb_open_options_t options;
        vqxdb_open_options_init(&options);
        std::string location = std::string("fdb:") + path;
        int rc = vqxdb_open(&file, location.c_str(), 0, &options, 0);
        if (rc != 0) {
            file_rc = vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_DATA_FILE, rc,
                                         "cannot open data file: %s", path);
        } else {
            // The file starts from time 0, independent of what the cache already holds, and the
            // time the writer leaves here is not passed back to the caller.
            uint32_t t = 0;
            file_rc = writer(device, &file, user, &t);
            rc = vqxdb_close(&file);
            // Closing can still fail to write, so its error counts as a failed file unless the
            // writer already reported one.
            if (rc != 0 && file_rc == 0)
                file_rc = vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_WRITE_DATA_FILE, rc,
                                             "cannot close data file: %s", path);
        }
    }

    int result = cache_rc != 0 ? cache_rc : file_rc;
    if (result == 0) DEVSVC_TRACE("device write log data end <%s>", device->name);
    return result;
}

namespace {
std::atomic<vqxs_device_data_writer_t> g_devsvc_data_writer{nullptr};
} // namespace

void vqxs_device_set_data_writer(vqxs_device_data_writer_t writer) {
    g_devsvc_data_writer.store(writer);
}

// Hands a measurement record to the installed engine. The writer is loaded once, so removing it
// from another thread cannot turn the call into one through NULL. Without an engine the record is
// not stored and the caller gets an error.
int vqxs_device_data_write(vqxdb_t *db, const char *name, const char *info, const void *record) {
    vqxs_device_data_writer_t writer = g_devsvc_data_writer.load();
    if (writer == nullptr)
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_NOT_SUPPORTED, "measurement write of <%s>: %s",
                              name != nullptr ? name : "", "no engine");
    return writer(db, name, info, record);
}

// Stores a text record in a table below the device's data name, in "komentarz" when no table is
// given. The flush flag is passed on to the write and decides whether the record may stay
// buffered.
int vqxs_device_write_comment(vqxs_device_t *device, const char *table, uint32_t time,
                              const char *text, bool flush) {
    if (device == nullptr || text == nullptr)
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_INTERNAL, "comment without text");
    std::string name = std::string(device->db_name) + '/' +
                       (table != nullptr && table[0] != '\0' ? table : "komentarz");
    // The record is four bytes of time followed by 255 bytes of text, the layout that
    // vqxs_device_user_rights reads by skipping four bytes. snprintf keeps at most 254 bytes of
    // the text and ends it with a zero; the zeroed array leaves no stray bytes behind it.
    uint8_t record[259] = {};
    std::memcpy(record, &time, sizeof time);
    std::snprintf(reinterpret_cast<char *>(record + 4), 255, "%s", text);
    return vqxs_db_write(nullptr, VQXDB_TYPE_TEXT, name.c_str(), int(sizeof record), record, true,
                         flush);
}

namespace {

// Flushes the buffered records of one device, either waiting for the write or only requesting it.
// The watchdog is told of the action for as long as it runs.
int devsvc_flush(vqxs_device_t *device, bool async) {
    if (device == nullptr) return VQXS_E_INTERNAL;
    vqxs::watchdog *wd = vqxs_watchdog_engine();
    uint32_t entry = 0;
    // Registration is optional: without a watchdog, or when adding the entry fails, the flush goes
    // ahead unwatched. The flag remembers whether there is an entry to remove, because entry would
    // otherwise be meaningless.
    bool watched =
        wd != nullptr && vqxs_watchdog_add(wd, VQXS_ACTION_DEVICE_FLUSH, uint16_t(device->id), 0,
                                           nullptr, &entry) == 0;
    vqxdb_t *db = vqxs_db_main();
    int rc = async ? vqxdb_buffer_request_flush(db, device->db_name)
                   : vqxdb_buffer_flush(db, device->db_name);
    // Removed before the result is looked at, so a failed flush does not leave an entry that the
    // watchdog would take for a hanging action.
    if (watched) vqxs_watchdog_remove(wd, entry);
    if (rc != 0)
        return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_WRITE_DATA_FILE, rc,
                                  async ? "cannot flush async cache data file"
                                        : "cannot flush cache data file");
    return 0;
}

} // namespace

int vqxs_device_flush_data(vqxs_device_t *device) {
    return devsvc_flush(device, false);
}
int vqxs_device_flush_data_async(vqxs_device_t *device) {
    return devsvc_flush(device, true);
}

// Notes that the device's clock was synchronised from the given source and keeps a short history
// for each source. The entry is allocated and filled before the mutex is taken, which keeps the
// locked part short; once appended it belongs to the list.
int vqxs_device_clock_sync_record(vqxs_device_t *device, uint32_t source) {
    if (device == nullptr) return VQXS_E_INTERNAL;
    auto *entry =
        static_cast<vqxs_device_clock_sync_t *>(std::malloc(sizeof(vqxs_device_clock_sync_t)));
    if (entry == nullptr) return vqxs_error_no_memory();
    entry->time = uint32_t(sys_tick_sec());
    entry->source = source;
    int rc = sys_mutex_lock(&device->clock_sync_mutex);
    if (rc != 0) {
        std::free(entry);
        return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_SYSTEM, rc,
                                  "cannot lock sync clock access");
    }
    int result = 0;
    if (list_append(&device->clock_sync, entry) == nullptr) {
        // The list did not take the entry, so it is still owned here and has to be freed.
        std::free(entry);
        result = vqxs_error_no_memory();
    } else {
        uint32_t count = 0;
        list_node_t *oldest = nullptr;
        for (list_node_t *n = list_first(&device->clock_sync); n != nullptr;
             n = list_node_next(&device->clock_sync, n)) {
            auto *e = static_cast<vqxs_device_clock_sync_t *>(n->data);
            if (e->source != source) continue;
            // New entries go to the end, so the first one found for this source is its oldest.
            if (oldest == nullptr) oldest = n;
            ++count;
        }
        // One entry is added at a time, so removing one is enough: the sixth entry of a source
        // makes the count 6 and the oldest goes, leaving 5. Entries of other sources are neither
        // counted nor removed.
        if (count > devsvc_clock_sync_keep && oldest != nullptr)
            list_remove_node(&device->clock_sync, oldest);
    }
    rc = sys_mutex_unlock(&device->clock_sync_mutex);
    if (rc != 0 && result == 0)
        result =
            vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_SYSTEM, rc, "cannot unlock sync clock access");
    return result;
}

// Sets or clears a general alarm, identified by event and param together. An entry stays in the
// list after it is cleared and is used again when the same alarm returns, so the list grows with
// the number of different alarms and not with how often they occur.
int vqxs_device_general_alarm_set(vqxs_device_t *device, uint32_t event, uint32_t param,
                                  bool active) {
    if (device == nullptr) return VQXS_E_INTERNAL;
    int rc = sys_mutex_lock(&device->general_alarm_mutex);
    if (rc != 0)
        return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_SYSTEM, rc,
                                  "cannot lock device alarm general access");
    int result = 0;
    uint32_t now = uint32_t(sys_tick_sec());
    vqxs_device_general_alarm_t *found = nullptr;
    for (list_node_t *n = list_first(&device->general_alarms); n != nullptr;
         n = list_node_next(&device->general_alarms, n)) {
        auto *e = static_cast<vqxs_device_general_alarm_t *>(n->data);
        if (e->event == event && e->param == param) {
            found = e;
            break;
        }
    }
    if (found != nullptr) {
        // The time changes only when an inactive alarm becomes active. Reporting an active alarm
        // again keeps the time at which it began.
        if (!found->active && active) found->first_time = now;
        found->active = active ? 1 : 0;
    } else if (active) {
        auto *e = static_cast<vqxs_device_general_alarm_t *>(
            std::malloc(sizeof(vqxs_device_general_alarm_t)));
        if (e == nullptr) {
            result = vqxs_error_no_memory();
        } else {
            *e = {now, 1, event, param};
            if (list_append(&device->general_alarms, e) == nullptr) {
                std::free(e);
                result = vqxs_error_no_memory();
            }
        }
    }
    rc = sys_mutex_unlock(&device->general_alarm_mutex);
    if (rc != 0 && result == 0)
        result = vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_SYSTEM, rc,
                                    "cannot unlock device alarm general access");
    return result;
}

// ---- variable write requests
// ---------------------------------------------------------------------

int vqxs_var_request_init(vqxs_var_request_t *request, const char *name, const char *text,
                          const void *value, uint32_t size) {
    if (request == nullptr) return VQXS_E_INTERNAL;
    *request = vqxs_var_request_t{};
    if (name != nullptr && (request->name = strdup(name)) == nullptr) goto no_memory;
    if (text != nullptr && (request->text = strdup(text)) == nullptr) goto no_memory;
    if (size > 0 && value != nullptr) {
        request->value = std::malloc(size);
        if (request->value == nullptr) goto no_memory;
        std::memcpy(request->value, value, size);
        // Set only after the copy exists, so a non-zero size implies a value.
        request->size = size;
    }
    return 0;
// The request was zeroed at the start, so pointers not reached yet are NULL and the common free
// function can release whatever part was copied.
no_memory:
    vqxs_var_request_free(request);
    return vqxs_error_no_memory();
}

void vqxs_var_request_free(vqxs_var_request_t *request) {
    if (request == nullptr) return;
    std::free(request->name);
    std::free(request->text);
    std::free(request->value);
    // The pointers are reset after the release, so freeing the same request a second time does
    // nothing.
    vqxs_var_request_clear(request);
}

// Forgets the contents without releasing them. Use it when another owner has taken over the
// pointers; otherwise vqxs_var_request_free is the right call, as the copies would be lost.
void vqxs_var_request_clear(vqxs_var_request_t *request) {
    if (request != nullptr) *request = vqxs_var_request_t{};
}

// ---- configuration conversions --------------------------------------------------------------

void vqxs_device_set_name_strip(vqxs_device_name_strip_t strip) {
    g_devsvc_strip.store(strip);
}

// Reads a record count strictly: digits only, no sign, no blanks, and not above limit. A missing
// node, key or text counts as 0. On error the count is left at 0, so a caller's loop over the
// records would not run.
int vqxs_device_config_count(const cfg_node_t *tree, const cfg_node_t *node, const char *key,
                             uint32_t limit, uint32_t *count) {
    *count = 0;
    const char *text = node != nullptr ? cfg_get_value(tree, node, key) : nullptr;
    if (text == nullptr || text[0] == '\0') return 0;
    uint64_t n = 0;
    const char *p = text;
    // Stops as soon as the number exceeds the limit, so a long row of digits cannot overflow. With
    // a limit of 64 the text "1000" stops at 100 with one digit left and is refused below.
    for (; *p >= '0' && *p <= '9' && n <= limit; ++p)
        n = n * 10 + uint64_t(*p - '0');
    if (*p != '\0' || n > limit)
        return vqxs_error_config(node, "%s <%.40s>: not a count from 0 to %u", key, text,
                                 unsigned(limit));
    *count = uint32_t(n);
    return 0;
}

int vqxs_device_assign_ids(cfg_node_t *tree) {
    return vqxs_config_convert_device_ids(tree);
}

// Turns devices of type ZT605 into MODBUS_UNIVERSAL ones, record by record, with the input and
// output ranges replaced by a factor and an offset. Converted devices no longer match the type, so
// running it again skips them.
int vqxs_device_config_convert_zt605(cfg_node_t *tree) {
    cfg_iter_t it;
    if (tree == nullptr || !cfg_children_begin(tree, "device", &it)) return 0;
    while (auto *dev = static_cast<cfg_node_t *>(cfg_iter_next_item(&it))) {
        const char *type = cfg_get_value(tree, dev, "type");
        if (type == nullptr || std::strcmp(type, "ZT605") != 0) continue;
        int rc = cfg_set_string(tree, dev, "type", "MODBUS_UNIVERSAL");
        if (rc == 0)
            rc = cfg_set_int(tree, dev, "modbus_address",
                             cfg_get_int(tree, dev, devsvc_key("modbus_address", 0).c_str(), 1));
        if (rc != 0) return rc;
        uint32_t count = 0;
        rc = vqxs_device_config_count(tree, dev, "modbus_record_count",
                                      VQXS_DEVICE_RECORD_COUNT_MAX, &count);
        if (rc != 0) return rc;
        for (int i = 0; i < int(count); ++i) {
            std::string reg = devsvc_key("modbus_reg", i);
            // Registers are raised by one here, while vqxs_device_config_convert_modbus_universal
            // lowers positive ones by one. A register of 0 becomes 1 and returns to 0 when that
            // conversion follows, so this one has to come before it.
            rc = cfg_set_int(tree, dev, reg.c_str(), cfg_get_int(tree, dev, reg.c_str(), 0) + 1);
            if (rc != 0) return rc;
            double in_from = cfg_get_double(tree, dev, devsvc_key("modbus_in_from", i).c_str(), 0);
            double in_to = cfg_get_double(tree, dev, devsvc_key("modbus_in_to", i).c_str(), 0);
            double out_from =
                cfg_get_double(tree, dev, devsvc_key("modbus_out_from", i).c_str(), 0);
            double out_to = cfg_get_double(tree, dev, devsvc_key("modbus_out_to", i).c_str(), 0);
            bool scaled = false;
            double a = 1, b = 0;
            // Equal input ends would divide by zero, and equal output ends would map every input
            // to one constant; such records stay unscaled.
            if (!double_equal(in_from, in_to) && !double_equal(out_from, out_to)) {
                // The line through both pairs of ends. Input 0 to 100 and output -50 to 150 give a
                // = (-50 - 150) / (0 - 100) = 2 and b = -50 - 0 * 2 = -50, so an input of 100
                // gives 150.
                a = (out_from - out_to) / (in_from - in_to);
                b = out_from - in_from * a;
                // A factor of 1 with an offset of 0 changes nothing, so it is stored as scaling
                // switched off.
                scaled = !(double_equal(a, 1) && double_equal(b, 0));
            }
            if (scaled) {
                // Nine decimals after a '.' whatever the thread's locale (a comma would be
                // read back as the whole part only); room for the largest double.
                char text[CFG_TEXT_MAX + 1];
                numtext_fixed(text, sizeof text, a, 9);
                rc = cfg_set_string(tree, dev, devsvc_key("scale_a", i).c_str(), text);
                numtext_fixed(text, sizeof text, b, 9);
                if (rc == 0) rc = cfg_set_string(tree, dev, devsvc_key("scale_b", i).c_str(), text);
            }
            if (rc == 0)
                rc = cfg_set_int(tree, dev, devsvc_key("scale_enable", i).c_str(), scaled ? 1 : 0);
            if (rc != 0) return rc;
        }
    }
    return 0;
}

// Moves the records of MODBUS_UNIVERSAL devices to registers counted from 0 and to a single read
// code. The type stays the same and nothing marks a converted device, so it must run once for a
// given tree: a second run would lower the registers again and no longer find the coil flags.
int vqxs_device_config_convert_modbus_universal(cfg_node_t *tree) {
    cfg_iter_t it;
    if (tree == nullptr || !cfg_children_begin(tree, "device", &it)) return 0;
    while (auto *dev = static_cast<cfg_node_t *>(cfg_iter_next_item(&it))) {
        const char *type = cfg_get_value(tree, dev, "type");
        if (type == nullptr || std::strcmp(type, "MODBUS_UNIVERSAL") != 0) continue;
        uint32_t count = 0;
        int rc = vqxs_device_config_count(tree, dev, "modbus_record_count",
                                          VQXS_DEVICE_RECORD_COUNT_MAX, &count);
        if (rc != 0) return rc;
        for (int i = 0; i < int(count); ++i) {
            std::string reg = devsvc_key("modbus_reg", i);
            std::string coil = devsvc_key("modbus_coil", i);
            int r = cfg_get_int(tree, dev, reg.c_str(), 0);
            // A register of 0 is left alone, as lowering it would make it negative.
            if (r > 0) rc = cfg_set_int(tree, dev, reg.c_str(), r - 1);
            // A coil gives 2 whatever the read-only flag says. Otherwise a read-only register
            // gives 0 and a writable one gives 1, and a missing flag counts as read-only.
            int code = cfg_get_int(tree, dev, coil.c_str(), 0) != 0 ? 2
                       : cfg_get_int(tree, dev, devsvc_key("modbus_read_only", i).c_str(), 1) != 0
                           ? 0
                           : 1;
            if (rc == 0)
                rc = cfg_set_int(tree, dev, devsvc_key("modbus_read_code", i).c_str(), code);
            if (rc == 0)
                rc = cfg_set_int(tree, dev, devsvc_key("modbus_data_number", i).c_str(), 1);
            if (rc != 0) return rc;
            // The coil key goes last, after the read code derived from it has been stored; an
            // error above leaves it in place.
            cfg_delete_value(tree, dev, coil.c_str());
        }
    }
    return 0;
}

// Rewrites the variable name of CUMULATIVE devices through the installed stripping function. An
// entry whose name is missing, cannot be stripped or would become empty keeps what it has, and
// only a failure to write the tree ends the conversion.
int vqxs_device_config_convert_cumulative(cfg_node_t *tree) {
    vqxs_device_name_strip_t strip = g_devsvc_strip.load();
    cfg_iter_t it;
    if (tree == nullptr || !cfg_children_begin(tree, "device", &it)) return 0;
    while (auto *dev = static_cast<cfg_node_t *>(cfg_iter_next_item(&it))) {
        const char *type = cfg_get_value(tree, dev, "type");
        if (type == nullptr || std::strcmp(type, "CUMULATIVE") != 0) continue;
        const char *name = cfg_get_value(tree, dev, "cumulative_var_name");
        if (name == nullptr || name[0] == '\0') continue;
        // The function is looked at only here, so its absence is logged once for each name that
        // would have been converted and not for other devices.
        if (strip == nullptr) {
            vqxs_log(SYS_LOG_WARNING, "cumulative variable name <%s> left as it is", name);
            continue;
        }
        char out[261] = "";
        if (strip(tree, name, out, sizeof out) != 0 || out[0] == '\0') continue;
        int rc = cfg_set_string(tree, dev, "cumulative_var_name", out);
        if (rc != 0) return rc;
    }
    return 0;
}

// ---- built-in command 105 ----------------------------------------------------------------------

namespace {

// What a copy to the archive covers: the table names and the time span over all of them. A time of
// -1 means that no table has given one yet.
struct devsvc_copy_range {
    std::vector<std::string> names;
    int32_t oldest = -1;
    int32_t newest = -1;
};

// The data tables of the cache whose name begins with prefix, and their time range.
int devsvc_copy_collect(vqxdb_t *db, const std::string &prefix, devsvc_copy_range *range) {
    vqxdb_iter_t iter;
    // Only names are collected during the walk, and the tables are looked up again afterwards.
    // Copying and deleting can thus work from the names without depending on the iterator or on
    // table pointers that a later change may invalidate.
    for (vqxdb_table_t *t = vqxdb_table_first(db, &iter); t != nullptr;
         t = vqxdb_table_next(db, &iter)) {
        if (t->type != VQXDB_TYPE_DATA || std::strncmp(t->name, prefix.c_str(), prefix.size()) != 0)
            continue;
        range->names.emplace_back(t->name);
    }
    for (const std::string &name : range->names) {
        vqxdb_table_t *t = vqxdb_table_find(db, VQXDB_TYPE_DATA, name.c_str());
        if (t == nullptr) continue;
        int32_t lo = -1, hi = -1;
        int rc = vqxdb_table_get_time_min(db, t, &lo);
        if (rc == 0) rc = vqxdb_table_get_time_max(db, t, &hi);
        if (rc != 0)
            return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_READ_DATA_FILE, rc,
                                      "cannot read cache data file");
        // A table without records leaves its times at -1 and does not affect the span. The first
        // valid time replaces the initial -1, which would otherwise stay the smallest.
        if (lo >= 0 && (range->oldest < 0 || lo < range->oldest)) range->oldest = lo;
        if (hi >= 0 && hi > range->newest) range->newest = hi;
    }
    return 0;
}

// Gives a time as fourteen digits for use in a file name, for example 0 as "19700101000000". UTC
// keeps the name independent of the server's time zone and of changes to summer time, and such
// names sort by time.
std::string devsvc_utc_stamp(int32_t t) {
    time_t tt = t;
    struct tm tm {};
    gmtime_r(&tt, &tm);
    char text[32];
    std::snprintf(text, sizeof text, "%04u%02u%02u%02u%02u%02u", unsigned(tm.tm_year + 1900),
                  unsigned(tm.tm_mon + 1), unsigned(tm.tm_mday), unsigned(tm.tm_hour),
                  unsigned(tm.tm_min), unsigned(tm.tm_sec));
    return text;
}

// Writes the tables of range into a new file; 0 only when it was written and closed.
int devsvc_copy_to_file(vqxs_device_t *device, vqxdb_t *cache, const devsvc_copy_range &range,
                        const std::string &path, vqxs_device_request_t *request) {
    vqxdb_t file;
    vqxdb_init(&file);
    vqxdb_open_options_t options;
    vqxdb_open_options_init(&options);
    std::string location = "fdb:" + path;
    int rc = vqxdb_open(&file, location.c_str(), 0, &options, 0);
    if (rc != 0)
        return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_DATA_FILE, rc, "cannot open data file: %s",
                                  path.c_str());
    int result = 0;
    size_t done = 0;
    for (const std::string &name : range.names) {
        vqxdb_table_t *t = vqxdb_table_find(cache, VQXDB_TYPE_DATA, name.c_str());
        if (t != nullptr) {
            // Every table is copied over the common span, which holds all the records found for
            // the device when the span was collected.
            rc = vqxdb_copy(&file, cache, t, range.oldest, range.newest, false, nullptr);
            if (rc != 0) {
                result =
                    vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_WRITE_DATA_FILE, rc,
                                       "device <%s> cannot copy <%s>", device->name, name.c_str());
                break;
            }
        }
        // A table that has disappeared since the names were collected counts as done as well, so
        // the progress still reaches 100. With three tables the callback gets 33, 66 and 100.
        ++done;
        if (request != nullptr && request->callback != nullptr)
            request->callback(request->user, 1, int(done * 100 / range.names.size()), 0, 0);
    }
    rc = vqxdb_close(&file);
    // An error on closing must not be lost, because the caller deletes the cached tables when this
    // function returns 0.
    if (rc != 0 && result == 0)
        result = vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_WRITE_DATA_FILE, rc,
                                    "cannot close data file: %s", path.c_str());
    return result;
}

} // namespace

// Moves a device's data from the cache to a new file in the archive directory: flush, collect the
// tables, copy them, then delete them from the cache. Each step runs only if the ones before it
// succeeded, and the cache is held from the flush to the last deletion.
int vqxs_device_db_copy(vqxs_device_t *device, vqxs_device_request_t *request) {
    if (device == nullptr) return VQXS_E_INTERNAL;
    vqxdb_t *cache = vqxs_db_main();
    if (cache == nullptr || !cache->opened)
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_DATA_FILE, "cache data file not open");
    std::string archive;
    if (device->config != nullptr) {
        const vqxs_config_settings_t *s = vqxs_config_lock_paths(device->config);
        // Copied into a string of its own, because the settings may change once the paths are
        // unlocked.
        if (s != nullptr && s->dir_archive != nullptr) archive = s->dir_archive;
        vqxs_config_unlock_paths(device->config);
    }
    if (archive.empty())
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_DATA_FILE, "no archive directory");

    // The closing '/' keeps the match to this device: "north/pump1/" does not take the tables of
    // "north/pump10/".
    std::string prefix = std::string(device->db_name) + '/';
    vqxs::db_cache_hold hold(cache, VQXS_DB_LOCK_SHARED);
    if (hold.status() != 0) return hold.status();

    // Records still buffered for the device belong in the copy, not in the cache after it.
    int result = vqxdb_buffer_flush(cache, prefix.c_str());
    if (result != 0)
        result = vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_WRITE_DATA_FILE, result,
                                    "cannot flush cache data file");
    devsvc_copy_range range;
    if (result == 0) result = devsvc_copy_collect(cache, prefix, &range);
    // Without any time in the tables there is no span to copy or to name a file after, so no file
    // is made.
    if (result == 0 && range.oldest >= 0 && range.newest >= 0) {
        // The name joins the site, the device and both ends of the span, such as
        // "north-pump1-20240101000000-20240131235959.fdb". Site and device are cleaned separately,
        // so that neither can add a directory to the path.
        std::string path = archive + '/' + devsvc_file_part(devsvc_site_name(device)) + '-' +
                           devsvc_file_part(device->name) + '-' + devsvc_utc_stamp(range.oldest) +
                           '-' + devsvc_utc_stamp(range.newest) + ".fdb";
        result = devsvc_copy_to_file(device, cache, range, path, request);
        if (result == 0)
            vqxs_log(SYS_LOG_NOTICE, "device <%s> data copied to %s (%zu tables)", device->name,
                     path.c_str(), range.names.size());
    }
    // The cache keeps the device's data unless the copy is safely in its file. Only the tables
    // copied are deleted, each looked up again since a deletion changes the list.
    if (result == 0) {
        for (const std::string &name : range.names) {
            vqxdb_table_t *t = vqxdb_table_find(cache, VQXDB_TYPE_DATA, name.c_str());
            if (t == nullptr) continue;
            int rc = vqxdb_table_delete(cache, t);
            if (rc != 0) {
                result = vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_WRITE_DATA_FILE, rc,
                                            "device <%s> cannot delete <%s>", device->name,
                                            name.c_str());
                // Stops at the first table that cannot be deleted; the ones after it stay in the
                // cache although the file holds them too.
                break;
            }
        }
    }
    // Released explicitly, not left to the destructor, so that its result can be returned. An
    // earlier error takes precedence over it.
    int rc = hold.release();
    return result != 0 ? result : rc;
}
