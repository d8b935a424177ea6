// The device object: construction from the configuration, the class descriptor, the query
// dispatch with its defaults, the default driver call and the default command execution with the
// built-in command table.
#include "devices/device.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <stdexcept>
#include <system_error>

#include <unistd.h>

#include "base/config.h"
#include "base/status.h"
#include "base/vqxs.h"
#include "base/watchdog.h"
#include "common/cfg.h"
#include "common/comm/comm.h"
#include "common/log.h"
#include "common/sys/error.h"
#include "common/sys/time.h"
#include "db/vqxdb.h"
#include "devices/db_cache.h"
#include "devices/device_services.h"
#include "devices/relay_order.h"

namespace {

sys_debug_category_t g_device_debug;
[[maybe_unused]] const int g_device_category =
    sys_debug_trace_register(&g_device_debug, "device");
#define DEVICE_TRACE(...) SYS_LOG_TRACE(g_device_debug.number, "device", __VA_ARGS__)

std::atomic<vqxs_device_user_event_writer_t> g_device_event_writer{nullptr};

std::mutex g_device_alias_mutex;
std::string g_device_alias;
bool g_device_alias_set = false;

// Times further ahead than this of the stored newest-record time are taken as a wrong clock.
constexpr uint32_t device_log_time_ahead_sec = 1800;

// A watchdog action entry for a scope; nothing while no engine is open.
class device_watch {
  public:
    device_watch(int32_t kind, uint32_t device_id, int32_t code) {
        wd_ = vqxs_watchdog_engine();
        if (wd_ == nullptr) return;
        if (vqxs_watchdog_add(wd_, kind, uint16_t(device_id), uint16_t(code), nullptr, &entry_) !=
            0)
            wd_ = nullptr;
    }
    ~device_watch() {
        if (wd_ != nullptr) vqxs_watchdog_remove(wd_, entry_);
    }
    device_watch(const device_watch &) = delete;
    device_watch &operator=(const device_watch &) = delete;

  private:
    vqxs::watchdog *wd_ = nullptr;
    uint32_t entry_ = 0;
};

// Holds the device lock (when enabled) for a scope.
class device_lock_guard {
  public:
    explicit device_lock_guard(vqxs_device_t *device) : device_(device) {
        vqxs_device_lock(device_);
    }
    ~device_lock_guard() { vqxs_device_unlock(device_); }
    device_lock_guard(const device_lock_guard &) = delete;
    device_lock_guard &operator=(const device_lock_guard &) = delete;

  private:
    vqxs_device_t *device_;
};

struct device_status_row {
    uint32_t status;
    const char *text;
};

const device_status_row g_device_status_rows[] = {
    {VQXS_DEVICE_STATUS_OK, "communication OK"},
    {VQXS_DEVICE_STATUS_INVALID_PATH, "invalid channel path"},
    {VQXS_DEVICE_STATUS_USB_MISSING, "USB device not connected"},
    {VQXS_DEVICE_STATUS_PORT_MISSING, "communication port does not exist"},
    {VQXS_DEVICE_STATUS_PORT_BUSY, "communication port busy (access denied)"},
    {VQXS_DEVICE_STATUS_OPENING, "opening the connection"},
    {VQXS_DEVICE_STATUS_RETRYING, "no connection, retrying"},
    {VQXS_DEVICE_STATUS_ESTABLISHING, "establishing communication"},
    {VQXS_DEVICE_STATUS_TIMEOUT, "no answer (timeout)"},
    {VQXS_DEVICE_STATUS_DATA_ERROR, "errors in data transmission"},
    {VQXS_DEVICE_STATUS_IO_ERROR, "I/O error of the communication port"},
    {VQXS_DEVICE_STATUS_FAILURE, "device failure"},
    {VQXS_DEVICE_STATUS_TUNNEL_NOT_READY, "intermediate device (tunnel) not ready"},
    {VQXS_DEVICE_STATUS_BROKEN, "connection broken"},
    {VQXS_DEVICE_STATUS_WRONG_TYPE, "wrong device type"},
    {VQXS_DEVICE_STATUS_EXCEPTION, "the device reported an exception"},
    {VQXS_DEVICE_STATUS_OUT_OF_RANGE, "device out of range"},
    {VQXS_DEVICE_STATUS_ACCESS_DENIED, "no authorization, access denied"},
    {VQXS_DEVICE_STATUS_OTHER, "status not otherwise listed"},
};

struct device_driver_map_row {
    int driver;
    int engine;
};

const device_driver_map_row g_device_driver_map[] = {
    {5, VQXS_E_ACCESS_DENIED},
    {13, VQXS_E_DEVICE_DATA},
    {31, VQXS_E_DEVICE_FAILURE},
    {995, VQXS_E_ABORTED},
    {1226, VQXS_E_ABORTED},
    {1006, VQXS_E_INVALID_FILE},
    {1117, VQXS_E_IO},
    {1237, VQXS_E_RETRY},
    {1460, VQXS_E_DEVICE_TIMEOUT},
    {SYS_E_CLOSING, VQXS_E_LOCKED},
    {SYS_E_CANCELLED, VQXS_E_CANCELLED},
    {SYS_E_INVALID_DEVICE, VQXS_E_INVALID_DEVICE},
    {SYS_E_DEVICE_EXCEPTION, VQXS_E_DEVICE_EXCEPTION},
};

// Copies text into a buffer of size bytes, always terminated (nothing for size <= 0).
void device_copy_text(char *buffer, int32_t size, const char *text) {
    if (buffer == nullptr || size <= 0) return;
    std::snprintf(buffer, size_t(size), "%s", text);
}

// The latest multiple of period not after now (now >= period); now when period is 0.
uint32_t device_log_boundary(uint32_t now, uint32_t period) {
    if (period == 0) return now;
    if (now < period) return 0;
    return period * ((now - period) / period + 1);
}

void device_local_time_text(uint32_t t, char *buffer, size_t size) {
    struct tm tm_local {};
    if (sys_localtime(&tm_local, &t) != 0) {
        std::snprintf(buffer, size, "?");
        return;
    }
    std::strftime(buffer, size, "%Y-%m-%d %H:%M:%S", &tm_local);
}

// Writes the user event of a command: one per text line when a filler marked the record
// changed, else one with the given text.
int device_write_user_event(vqxs_device_user_event_t *event, const char *text) {
    std::snprintf(event->text, sizeof event->text, "%s", text);
    event->time = sys_time_now();
    vqxs_device_user_event_writer_t writer = g_device_event_writer.load();
    if (writer == nullptr) {
        vqxs_log(SYS_LOG_INFO, "użytkownik: %s, %s, czynność: %s", event->user, event->title,
                 event->text);
        return 0;
    }
    return writer(event);
}

// ---- built-in commands ---------------------------------------------------------------------

int device_cmd_comm_read(vqxs_device_t *device, vqxs_device_request_t *request) {
    auto *out = static_cast<vqxs_device_comm_settings_t *>(request->param2);
    device_lock_guard lock(device);
    out->auto_log_read = device->auto_log_read;
    out->auto_log_archive = device->auto_log_archive;
    out->auto_sync_clock = device->auto_sync_clock;
    out->poll_period = device->poll_period;
    return 0;
}

bool device_setting_valid(int8_t value, int8_t max) { return value >= -1 && value <= max; }

int device_cmd_comm_write(vqxs_device_t *device, vqxs_device_request_t *request) {
    const auto *in = static_cast<const vqxs_device_comm_settings_t *>(request->param1);
    auto *event = static_cast<vqxs_device_user_event_t *>(request->param5);
    vqxdb_text_list_t *lines = event != nullptr ? &event->list : nullptr;

    // A value outside its range is refused before anything is stored.
    if (!device_setting_valid(in->auto_log_read, 1)) {
        vqxdb_text_list_printf(lines, "Automatyczny odczyt pamięci: %d", in->auto_log_read);
        return vqxs_error_set_sys(SYS_LOG_WARNING, VQXS_E_VQXC_DATA, SYS_ERROR_NOT_ENOUGH_MEMORY,
                                  "device <%s> invalid memory read setting %d", device->name,
                                  in->auto_log_read);
    }
    if (!device_setting_valid(in->auto_sync_clock, 2) ||
        !device_setting_valid(in->auto_log_archive, 1))
        return vqxs_error_set_sys(SYS_LOG_WARNING, VQXS_E_VQXC_DATA, SYS_ERROR_NOT_ENOUGH_MEMORY,
                                  "device <%s> invalid settings: clock %d archive %d", device->name,
                                  in->auto_sync_clock, in->auto_log_archive);

    {
        device_lock_guard lock(device);
        device->auto_log_read = in->auto_log_read;
        device->auto_log_archive = in->auto_log_archive;
        device->auto_sync_clock = in->auto_sync_clock;
        device->poll_period = in->poll_period;
    }
    if (device->config != nullptr) {
        cfg_node_t *tree = vqxs_config_lock(device->config);
        int rc = cfg_set_int_at(tree, device->section, "auto_log_read", in->auto_log_read);
        if (rc == 0)
            rc = cfg_set_int_at(tree, device->section, "auto_log_archive", in->auto_log_archive);
        if (rc == 0)
            rc = cfg_set_int_at(tree, device->section, "auto_sync_clock", in->auto_sync_clock);
        if (rc == 0)
            rc = cfg_set_int_at(tree, device->section, "poll_period", int(in->poll_period));
        vqxs_config_unlock(device->config);
        if (rc != 0)
            return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_CONFIG_INVALID, rc,
                                      "device <%s> cannot write settings", device->name);
    }

    static const char *const read_texts[] = {"Automatyczny odczyt pamięci: domyślny",
                                             "Automatyczny odczyt pamięci: wyłączony",
                                             "Automatyczny odczyt pamięci: włączony"};
    vqxdb_text_list_printf(lines, "%s", read_texts[in->auto_log_read + 1]);
    static const char *const clock_texts[] = {"Automatyczna synchronizacja zegara: domyślna",
                                              "Automatyczna synchronizacja zegara: wyłączona",
                                              "Automatyczna synchronizacja zegara: czas PC",
                                              "Automatyczna synchronizacja zegara: czas GPS"};
    vqxdb_text_list_printf(lines, "%s", clock_texts[in->auto_sync_clock + 1]);
    static const char *const archive_texts[] = {
        "Automatyczny zapis pamięci przy odczycie ręcznym: domyślnie",
        "Automatyczny zapis pamięci przy odczycie ręcznym: wyłączony",
        "Automatyczny zapis pamięci przy odczycie ręcznym: włączony"};
    vqxdb_text_list_printf(lines, "%s", archive_texts[in->auto_log_archive + 1]);
    return 0;
}

int device_cmd_log_read(vqxs_device_t *device, vqxs_device_request_t *request) {
    auto *out = static_cast<vqxs_device_log_settings_t *>(request->param2);
    device_lock_guard lock(device);
    out->log_run = device->log_run != 0;
    out->log_period = device->log_period;
    return 0;
}

int device_cmd_log_write(vqxs_device_t *device, vqxs_device_request_t *request) {
    const auto *in = static_cast<const vqxs_device_log_settings_t *>(request->param1);
    // The period divides the time line into log boundaries: 0 is refused.
    if (in->log_period == 0)
        return vqxs_error_set_sys(SYS_LOG_WARNING, VQXS_E_VQXC_DATA, SYS_ERROR_INVALID_PARAMETER,
                                  "device <%s> invalid log period 0", device->name);
    {
        device_lock_guard lock(device);
        device->log_run = in->log_run ? 1 : 0;
        device->log_period = in->log_period;
    }
    return vqxs_device_write_log_config(device, request);
}

} // namespace

// ---- records -----------------------------------------------------------------------------------

// The settings records' codecs: records/device_settings.cpp.

const vqxs_device_command_entry_t vqxs_device_builtin_commands[] = {
    {VQXS_DEVICE_CMD_COMM_READ, VQXS_RIGHT_CONFIGURE, nullptr,
     vqxs_device_comm_settings_serialize, device_cmd_comm_read, "Odczyt ustawień komunikacyjnych",
     1},
    {VQXS_DEVICE_CMD_COMM_WRITE, VQXS_RIGHT_CONFIGURE, vqxs_device_comm_settings_serialize,
     nullptr, device_cmd_comm_write, "Zapis ustawień komunikacyjnych", 0},
    {VQXS_DEVICE_CMD_LOG_READ, VQXS_RIGHT_CONFIGURE, nullptr, vqxs_device_log_settings_serialize,
     device_cmd_log_read, "Odczyt ustawień rejestracji", 1},
    {VQXS_DEVICE_CMD_LOG_WRITE, VQXS_RIGHT_CONFIGURE, vqxs_device_log_settings_serialize, nullptr,
     device_cmd_log_write, "Zapis ustawień rejestracji", 0},
    {VQXS_DEVICE_CMD_DB_COPY, VQXS_RIGHT_OPERATE, nullptr, nullptr, vqxs_device_db_copy,
     "Zapis do bazy danych", 0},
    {-1, 0, nullptr, nullptr, nullptr, nullptr, 0},
};

void vqxs_device_set_user_event_writer(vqxs_device_user_event_writer_t writer) {
    g_device_event_writer.store(writer);
}

// ---- status numbers and driver results ---------------------------------------------------------

bool vqxs_device_status_communicating(uint32_t status) {
    return status == VQXS_DEVICE_STATUS_OK || status == VQXS_DEVICE_STATUS_OPENING ||
           status == VQXS_DEVICE_STATUS_ESTABLISHING;
}

const char *vqxs_device_status_text(uint32_t status) {
    for (const auto &row : g_device_status_rows)
        if (row.status == status) return row.text;
    return "unknown status";
}

int vqxs_device_map_driver_result(int driver_result) {
    if (driver_result == 0) return 0;
    for (const auto &row : g_device_driver_map)
        if (row.driver == driver_result) return row.engine;
    return -1;
}

void vqxs_device_set_site_alias(const char *alias) {
    std::lock_guard<std::mutex> guard(g_device_alias_mutex);
    g_device_alias_set = alias != nullptr;
    g_device_alias = alias != nullptr ? alias : "";
}

const char *vqxs_device_site_alias(void) {
    thread_local std::string copy;
    {
        std::lock_guard<std::mutex> guard(g_device_alias_mutex);
        if (g_device_alias_set) {
            copy = g_device_alias;
            return copy.c_str();
        }
    }
    char host[256] = "";
    if (gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
    copy = host;
    return copy.c_str();
}

uint64_t vqxs_device_now_ns(void) { return sys_tick_ms() * 1000000ull; }

// ---- the object ----------------------------------------------------------------------------------

namespace vqxs {

device::device(vqxs_device_query_t query_fn, uint32_t device_id, vqxs::config *store,
               cfg_node_t *tree, cfg_node_t *node, const char *device_name,
               const char *device_type)
    : vqxs_device_t{} {
    device_watch watch(VQXS_ACTION_DEVICE_CREATE, device_id, 0);
    name_text_ = device_name != nullptr ? device_name : "";
    type_text_ = device_type != nullptr ? device_type : "";
    id = device_id;
    data_version = 1;
    name = name_text_.c_str();
    type = type_text_.c_str();
    config = store;
    vqxs_device_t::query = query_fn;
    status = VQXS_DEVICE_STATUS_ESTABLISHING;
    log_period = 600;
    serial = -1;
    first_status = VQXS_DEVICE_STATUS_ESTABLISHING;
    firmware_ok = 1;
    list_init(&clock_sync, true);
    list_init(&general_alarms, true);
    pbuf_init(&snapshot_);

    const char *node_name = (tree != nullptr && node != nullptr) ? cfg_node_name(tree, node) : "";
    section_text_ = std::string("device/") + (node_name != nullptr ? node_name : "");
    section = section_text_.c_str();
    const char *site = tree != nullptr ? cfg_get_value_at(tree, "site", "name") : nullptr;
    db_name_text_ = std::string(site != nullptr && site[0] != '\0' ? site : "0000") + "/" +
                    name_text_;
    db_name = db_name_text_.c_str();

    try {
        int rc = sys_critical_section_init(&lock);
        if (rc != 0) throw std::system_error(rc, std::generic_category(), "device lock");
        critical_ready_ = true;
        lock_enabled = 1;
        if ((rc = sys_mutex_init(&log_read_mutex)) != 0 ||
            (rc = sys_mutex_init(&clock_sync_mutex)) != 0 ||
            (rc = sys_mutex_init(&general_alarm_mutex)) != 0 ||
            (rc = access_request_init(&access_node)) != 0)
            throw std::system_error(rc, std::generic_category(), "device mutex");

        // Automatic operation and server-side logging.
        if (tree != nullptr && node != nullptr) {
            auto_log_read = int8_t(cfg_get_int(tree, node, "auto_log_read", -1));
            auto_log_archive = int8_t(cfg_get_int(tree, node, "auto_log_archive", -1));
            auto_sync_clock = int8_t(cfg_get_int(tree, node, "auto_sync_clock", -1));
            poll_period = uint32_t(cfg_get_int(tree, node, "poll_period", 0));
            log_run = cfg_get_int(tree, node, "log_run", 0) != 0 ? 1 : 0;
            int period = cfg_get_int(tree, node, "log_period", 600);
            log_period = period > 0 ? uint32_t(period) : 600;
        }
        vqxs_log(SYS_LOG_NOTICE,
                 "  auto log read <%d> auto log archive <%d> auto sync clock <%d> poll period "
                 "ms <%lu>",
                 auto_log_read, auto_log_archive, auto_sync_clock,
                 static_cast<unsigned long>(poll_period));
        if (log_run) {
            log_boundary = device_log_boundary(sys_time_now(), log_period);
            char when[32];
            device_local_time_text(log_boundary + log_period, when, sizeof when);
            vqxs_log(SYS_LOG_NOTICE, "K480 (%s): get cfg: logger enabled, period %lu s", name,
                     static_cast<unsigned long>(log_period));
            vqxs_log(SYS_LOG_NOTICE, "K480 (%s): next log at %s", name, when);
        }

        // Newest record already taken from the device's memory.
        vqxdb_t *db = vqxs_db_main();
        if (db != nullptr && db->opened) {
            int32_t stored = 0;
            rc = vqxdb_name_time_get(db, "log", db_name, &stored, false);
            if (rc != 0) throw vqxs::error(SYS_LOG_ERROR, VQXS_E_READ_DATA_FILE, rc,
                                           "cannot read from file");
            uint32_t t = uint32_t(stored);
            if (t >= sys_time_now() + device_log_time_ahead_sec) t = 0;
            last_log_time = t;
        }

        if (vqxs_device_t::query != nullptr) load_class_descriptor(tree, node);
    } catch (...) {
        release();
        throw;
    }
}

device::~device() {
    device_watch watch(VQXS_ACTION_DEVICE_DESTROY, id, 0);
    vqxs_log(SYS_LOG_NOTICE, "device destroy <%s>", name);
    release();
}

void device::release() {
    if (released_) return;
    released_ = true;
    access_request_destroy(&access_node);
    sys_mutex_destroy(&log_read_mutex);
    sys_mutex_destroy(&clock_sync_mutex);
    sys_mutex_destroy(&general_alarm_mutex);
    if (critical_ready_) sys_critical_section_destroy(&lock);
    critical_ready_ = false;
    lock_enabled = 0;
    if (driver != nullptr) driver_object_destroy(&driver_ctx, driver);
    driver_ctx = nullptr;
    list_destroy(&clock_sync);
    list_destroy(&general_alarms);
    pbuf_free(&snapshot_);
    private_data = nullptr;
}

void device::load_class_descriptor(cfg_node_t *tree, cfg_node_t *node) {
    vqxs_device_class_info_t info{};
    info.first_input = first_input_number();
    if (vqxs_device_t::query != nullptr) {
        int rc = vqxs_device_t::query(this, VQXS_QUERY_DESCRIPTOR, &info);
        if (rc != 0)
            throw vqxs::error(SYS_LOG_ERROR, rc, 0, "device <%s> class descriptor error", name);
    } else {
        get_descriptor(&info);
    }

    driver = info.driver;
    if (driver != nullptr) {
        int rc = driver_object_create(&driver_ctx, driver);
        if (rc == SYS_ERROR_NOT_ENOUGH_MEMORY) throw vqxs::error(vqxs_error_no_memory());
        if (rc != 0)
            throw vqxs::error(SYS_LOG_ERROR, VQXS_E_SYSTEM, rc,
                              "device <%s> cannot make its driver context", name);
    }
    if (vqxs_device_t::query != nullptr) {
        private_buffer_.assign(info.private_size, 0);
        private_data = private_buffer_.empty() ? nullptr : private_buffer_.data();
    }
    data_buffer_.assign(info.data_size, 0);
    data_size_ = info.data_size;
    data_serializer_ = info.data_serializer;
    data_flat_ = info.data_flat;
    snapshot_source_.clear();

    inputs_.clear();
    inputs_.reserve(info.input_count);
    for (uint32_t i = 0; i < info.input_count; ++i) {
        uint32_t n = info.first_input + i;
        char key[32];
        input in;
        std::snprintf(key, sizeof key, "active%u", n);
        in.active = (tree != nullptr && node != nullptr) ? uint8_t(cfg_get_int(tree, node, key, 1))
                                                         : 1;
        std::snprintf(key, sizeof key, "input%u", n);
        const char *text = (tree != nullptr && node != nullptr) ? cfg_get_value(tree, node, key)
                                                                : nullptr;
        if (text != nullptr && text[0] != '\0') {
            in.name = text;
        } else {
            char made[32];
            std::snprintf(made, sizeof made, "input %u", n);
            in.name = made;
        }
        for (char &c : in.name)
            if (c == '"' || c == '/' || c == ':') c = '_';
        DEVICE_TRACE("  input <%u> active <%u> name <%s>", n, unsigned(in.active),
                     in.name.c_str());
        inputs_.push_back(std::move(in));
    }
    vars_.assign(info.var_count, nullptr);
}

void device::attach(const vqxs_device_attach_t *record) {
    if (record == nullptr) return;
    attach_ = *record;
    config = record->config;
    calibration = record->calibration;
    if (record->queue != nullptr) access_queue = record->queue;
}

bool device::group_closing() const {
    return attach_.closing != nullptr && attach_.closing->load();
}

int device::open_driver(const void *param) {
    if (driver_opened) return 0;
    driver_opened = 1;
    if (driver == nullptr || driver->open == nullptr) return 0;
    dev_driver_open_t open{};
    open.comm = attach_.comm;
    open.path = attach_.comm != nullptr ? attach_.comm->path : nullptr;
    open.param = param;
    int rc = driver->open(driver_ctx, &open);
    if (rc == 0 || rc == 50) return rc;
    throw vqxs::error(SYS_LOG_ERROR, VQXS_E_DEVICE_CONNECTION, rc,
                      "device <%s> cannot open its driver", name);
}

void device::close_driver() {
    if (!driver_opened || driver == nullptr || driver->close == nullptr) return;
    driver->close(driver_ctx);
}

int device::query(int32_t code, void *arg) {
    device_watch watch(VQXS_ACTION_DEVICE_QUERY, id, code);
    if (code == VQXS_QUERY_CALL && arg != nullptr) {
        auto *request = static_cast<vqxs_device_request_t *>(arg);
        if (request->queue == nullptr) request->queue = access_queue;
    }
    if (code == VQXS_QUERY_EVENT_TEXT && arg != nullptr &&
        static_cast<vqxs_device_event_text_t *>(arg)->event < 0) {
        default_event_text(static_cast<vqxs_device_event_text_t *>(arg));
        return 0;
    }

    int result = dispatch(code, arg);

    if (code == VQXS_QUERY_POLL) {
        device_lock_guard guard(this);
        ++poll_count;
        // Client flag bits expire: the clock is read only when one is set.
        const uint64_t now = client_flags != 0 ? sys_tick_ms() : 0;
        for (int bit = 0; client_flags != 0 && bit < VQXS_DEVICE_CLIENT_FLAG_COUNT; ++bit) {
            if ((client_flags & (1u << bit)) != 0 &&
                now - client_flag_times[bit] >= VQXS_DEVICE_CLIENT_FLAG_MS)
                client_flags &= ~(1u << bit);
        }
    } else if (code == VQXS_QUERY_CALL) {
        auto *request = static_cast<vqxs_device_request_t *>(arg);
        // A relay order is the classes' own code, never a driver request: one the class does
        // not map stays unsupported and nothing reaches the device.
        if (result == VQXS_E_NOT_SUPPORTED &&
            (request == nullptr || request->code != VQXS_RELAY_ORDER))
            result = device::call(request);
        device_lock_guard guard(this);
        if (poll_after_call) {
            next_poll = vqxs_device_now_ns();
            poll_after_call = 0;
        }
    } else if (code == VQXS_QUERY_COMMAND && result == VQXS_E_NOT_SUPPORTED) {
        result = execute_command(static_cast<vqxs_device_command_t *>(arg), nullptr, nullptr,
                                 nullptr);
    }
    return result;
}

int device::dispatch(int32_t code, void *arg) {
    if (vqxs_device_t::query != nullptr) return vqxs_device_t::query(this, code, arg);
    switch (code) {
    case VQXS_QUERY_MATCH:
    case VQXS_QUERY_DESCRIPTOR:
        return VQXS_E_INTERNAL;
    case VQXS_QUERY_CONFIG:
        return read_config(static_cast<vqxs_device_config_t *>(arg));
    case VQXS_QUERY_STOP:
        return stop();
    case VQXS_QUERY_CALL:
        return call(static_cast<vqxs_device_request_t *>(arg));
    case VQXS_QUERY_COMMAND:
        return command(static_cast<vqxs_device_command_t *>(arg));
    case VQXS_QUERY_POLL:
        return poll(static_cast<vqxs_device_poll_t *>(arg));
    case VQXS_QUERY_VARS:
        return publish_vars(static_cast<vqxs_vars_t *>(arg));
    case VQXS_QUERY_EVENT_TEXT:
        return event_text(static_cast<vqxs_device_event_text_t *>(arg));
    case VQXS_QUERY_WRITE_VALUE:
        return write_value(static_cast<vqxs_device_write_value_t *>(arg));
    case VQXS_QUERY_COMM_STOP:
        return comm_stop();
    default:
        return extended_query(code, arg);
    }
}

void device::default_event_text(vqxs_device_event_text_t *text) const {
    const char *word;
    if (text->event == -1)
        word = text->state != 0 ? "zanik komunikacji" : "wznowienie komunikacji";
    else
        word = text->state != 0 ? "wystapienie zdarzenia" : "zakonczenie zdarzenia";
    if (text->buffer == nullptr || text->size <= 0) return;
    size_t size = size_t(text->size);
    const char *alias = vqxs_device_site_alias();
    switch (text->kind) {
    case 0:
    case 13:
        std::snprintf(text->buffer, size, "%s\n%s", name, word);
        break;
    case 1:
        std::snprintf(text->buffer, size, "Serwer: %s\nUrzadzenie: %s\nZdarzenie: %s", alias,
                      name, word);
        break;
    case 4:
        std::snprintf(text->buffer, size, "%s: %s: %s", alias, name, word);
        break;
    case 5:
        if (text->event == -1)
            device_copy_text(text->buffer, text->size,
                             text->state != 0 ? "alarm-comm-lost.wav" : "alarm-comm-restored.wav");
        break;
    default:
        break;
    }
}

int device::call(vqxs_device_request_t *request) {
    if (request == nullptr)
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_INTERNAL, "device <%s> call without request",
                              name);
    if (driver == nullptr || driver->call == nullptr)
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_INTERNAL, "device <%s> has no driver", name);
    access_queue_t *queue = request->queue != nullptr ? request->queue : access_queue;
    access_request_t *node = request->node != nullptr ? request->node : &access_node;
    if (queue == nullptr)
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_INTERNAL, "device <%s> has no access queue",
                              name);
    access_request_set_callback(node, request->callback, request->user);
    dev_driver_request_t record{};
    record.code = request->code;
    record.param1 = request->param1;
    record.param2 = request->param2;
    record.callback = request->callback;
    record.user = request->user;
    record.extra = request->param5;
    record.size1 = request->size1;
    record.size2 = request->size2;
    int rc = access_queue_execute(queue, node, driver, &driver_ctx, &record);
    if (rc == 0) return 0;
    int mapped = vqxs_device_map_driver_result(rc);
    if (mapped > 0)
        return vqxs_error_set_sys(SYS_LOG_DEBUG, mapped, rc, "<%s>", name);
    if (group_closing()) return VQXS_E_LOCKED;
    return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_SYSTEM, rc, "device <%s> call error", name);
}

int device::execute_command(vqxs_device_command_t *command,
                            const vqxs_device_command_entry_t *table, void *input_record,
                            void *output_record) {
    if (command == nullptr)
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_INTERNAL, "device <%s> command without record",
                              name);
    device_watch watch(VQXS_ACTION_DEVICE_COMMAND, id, command->code);

    const vqxs_device_command_entry_t *entry = nullptr;
    for (const vqxs_device_command_entry_t *row = table; row != nullptr && row->code != -1; ++row)
        if (row->code == command->code) {
            entry = row;
            break;
        }
    int32_t version = data_version;
    // Records of the built-in commands live here.
    vqxs_device_comm_settings_t comm_in{}, comm_out{};
    vqxs_device_log_settings_t log_in{}, log_out{};
    if (entry == nullptr) {
        for (const vqxs_device_command_entry_t *row = vqxs_device_builtin_commands;
             row->code != -1; ++row)
            if (row->code == command->code) {
                entry = row;
                break;
            }
        if (entry == nullptr)
            return vqxs_error_set_sys(SYS_LOG_WARNING, VQXS_E_QUERY, SYS_ERROR_INVALID_PARAMETER,
                                      "device <%s> unknown command %d", name, command->code);
        version = VQXS_DEVICE_BUILTIN_VERSION;
        if (entry->code == VQXS_DEVICE_CMD_COMM_READ || entry->code == VQXS_DEVICE_CMD_COMM_WRITE) {
            input_record = &comm_in;
            output_record = &comm_out;
        } else if (entry->code == VQXS_DEVICE_CMD_LOG_READ ||
                   entry->code == VQXS_DEVICE_CMD_LOG_WRITE) {
            input_record = &log_in;
            output_record = &log_out;
        } else {
            input_record = nullptr;
            output_record = nullptr;
        }
    }

    // Rights come from the caller's session only (the command record), never from the
    // client's bytes.
    if ((command->rights & entry->rights) == 0)
        return vqxs_error_set(SYS_LOG_WARNING, VQXS_E_ACCESS_DENIED,
                              "device <%s> command %d: access denied for <%s>", name,
                              command->code, command->user_name != nullptr ? command->user_name
                                                                           : "");

    // A typed row makes its own records and comes back through run_command.
    if (entry->records != nullptr) return entry->records(this, command, entry);
    return run_command(command, entry, version, input_record, output_record);
}

int device::run_command(vqxs_device_command_t *command, const vqxs_device_command_entry_t *entry,
                        int32_t version, void *input_record, void *output_record) {
    // The sizes of the records a plain driver call hands on: a typed row's, or the length of
    // the client's bytes handed on as they came.
    uint32_t input_size = entry->records != nullptr ? entry->input_size : 0;
    uint32_t output_size = entry->records != nullptr ? entry->output_size : 0;
    if (entry->input_serializer != nullptr) {
        if (command->input == nullptr || input_record == nullptr)
            return vqxs_error_set_sys(SYS_LOG_WARNING, VQXS_E_SYSTEM, SYS_E_INTERNAL,
                                      "invalid buffer size");
        uint32_t total = 0;
        int rc = pbuf_field_u32(command->input, PBUF_MODE_DECODE, &total, nullptr);
        if (rc == 0)
            rc = entry->input_serializer(command->input, PBUF_MODE_DECODE, input_record, version,
                                         nullptr);
        if (rc != 0)
            return vqxs_error_set_sys(SYS_LOG_WARNING, VQXS_E_SYSTEM, rc,
                                      "device <%s> command %d: invalid input", name,
                                      command->code);
        uint32_t size = 0;
        pbuf_field_u32(nullptr, PBUF_MODE_SIZE, &total, &size);
        entry->input_serializer(nullptr, PBUF_MODE_SIZE, input_record, version, &size);
        if (size != total)
            return vqxs_error_set_sys(SYS_LOG_WARNING, VQXS_E_SYSTEM, SYS_E_INTERNAL,
                                      "invalid buffer size");
    } else if (entry->records == nullptr && input_record == nullptr && command->input != nullptr &&
               command->input->data != nullptr) {
        // A row of an untyped table without a codec hands the client's bytes on as they came.
        input_record = command->input->data + command->input->cursor;
        input_size = command->input->length > command->input->cursor
                         ? command->input->length - command->input->cursor
                         : 0;
    }

    vqxs_device_user_event_t event{};
    list_t lines;
    list_init(&lines, true);
    event.list.lines = &lines;
    std::snprintf(event.user, sizeof event.user, "%s",
                  command->user_name != nullptr ? command->user_name : "");
    std::snprintf(event.title, sizeof event.title, "%s(%s)", name, type);

    vqxs_device_request_t request{};
    request.queue = command->queue != nullptr ? command->queue : access_queue;
    request.node = command->node != nullptr ? command->node : &access_node;
    request.callback = command->callback;
    request.user = command->user;
    request.reserved = command->reserved;
    request.priority = command->priority;
    request.code = uint32_t(command->code);
    request.param1 = input_record;
    request.param2 = output_record;
    request.param3 = command->input;
    request.param4 = command->output;
    request.param5 = &event;
    request.size1 = input_record != nullptr ? input_size : 0;
    request.size2 = output_record != nullptr ? output_size : 0;

    int result = entry->execute != nullptr ? entry->execute(this, &request)
                                           : vqxs_device_call(this, &request);
    if (result == 0) {
        if (event.list.changed) {
            list_node_t *it = list_first(&lines);
            while (it != nullptr) {
                const char *line = static_cast<const char *>(list_next(&lines, &it));
                int rc = device_write_user_event(&event, line);
                if (rc != 0 && result == 0) result = rc;
            }
        } else if (!entry->no_event) {
            char text[64];
            if (entry->event_text == nullptr)
                std::snprintf(text, sizeof text, "Wywołanie komendy: %d", command->code);
            result = device_write_user_event(&event, entry->event_text != nullptr
                                                         ? entry->event_text
                                                         : text);
        }
    }
    if (result == 0 && entry->output_serializer != nullptr) {
        if (command->output == nullptr || output_record == nullptr) {
            result = vqxs_error_set(SYS_LOG_ERROR, VQXS_E_SYSTEM,
                                    "device <%s> command %d: no output buffer", name,
                                    command->code);
        } else {
            uint32_t size = 0;
            uint32_t total = 0;
            pbuf_field_u32(nullptr, PBUF_MODE_SIZE, &total, &size);
            entry->output_serializer(nullptr, PBUF_MODE_SIZE, output_record, version, &size);
            total = size;
            int rc = pbuf_reset(command->output, size);
            if (rc == 0) rc = pbuf_field_u32(command->output, PBUF_MODE_ENCODE, &total, nullptr);
            if (rc == 0)
                rc = entry->output_serializer(command->output, PBUF_MODE_ENCODE, output_record,
                                              version, nullptr);
            if (rc != 0)
                result = vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_SYSTEM, rc,
                                            "device <%s> command %d: cannot encode the answer",
                                            name, command->code);
        }
    }
    list_destroy(&lines);
    return result;
}

void device::get_poll_data(vqxs_device_poll_data_t *entry, uint32_t path_status) {
    device_lock_guard guard(this);
    entry->id = id;
    entry->data_version = uint32_t(data_version);
    if (path_status != 0) {
        entry->status = path_status;
        entry->data.length = 0;
        entry->data.cursor = 0;
        return;
    }
    entry->status = status;
    entry->flags = problem_flags;
    if (status == VQXS_DEVICE_STATUS_OK && snapshot_.length > 0) {
        if (pbuf_assign(&entry->data, snapshot_.data, snapshot_.length) != 0)
            throw std::bad_alloc();
    } else {
        entry->data.length = 0;
        entry->data.cursor = 0;
    }
}

int device::update_vars(vqxs_vars_t *vars) {
    // The variables the class stores into lie apart on the heap and have mostly left the caches
    // since the last update (a site updates thousands): their fetches start here together,
    // ahead of the class's stores, instead of one after the other at each store. The table
    // keeps what a store touches in a variable's first two cache lines.
    const auto fetch = [](const void *var) {
        __builtin_prefetch(var, 1);
        __builtin_prefetch(static_cast<const char *>(var) + 64, 1);
    };
    for (const void *var : vars_)
        if (var != nullptr) fetch(var);
    if (time_var_ != nullptr) fetch(time_var_);
    int rc = query(VQXS_QUERY_VARS, vars);
    if (rc == VQXS_E_NOT_SUPPORTED) rc = 0;
    return rc != 0 ? rc : vqxs_device_publish_time_var(this, vars);
}

void device::raise_last_log_time(uint32_t t) {
    device_lock_guard guard(this);
    if (t > last_log_time) last_log_time = t;
}

void device::request_client_flags(uint32_t bits) {
    device_lock_guard guard(this);
    uint64_t now = sys_tick_ms();
    for (int bit = 0; bit < VQXS_DEVICE_CLIENT_FLAG_COUNT; ++bit)
        if ((bits & (1u << bit)) != 0) {
            client_flags |= 1u << bit;
            client_flag_times[bit] = now;
        }
}

void device::get_descriptor(vqxs_device_class_info_t *) {}
uint32_t device::first_input_number() { return 1; }
int device::read_config(vqxs_device_config_t *) { throw std::logic_error("invalid call"); }
int device::stop() { throw std::logic_error("invalid call"); }
int device::poll(vqxs_device_poll_t *) { return VQXS_E_NOT_SUPPORTED; }
int device::command(vqxs_device_command_t *) { return VQXS_E_NOT_SUPPORTED; }
int device::publish_vars(vqxs_vars_t *) { return VQXS_E_NOT_SUPPORTED; }
int device::write_value(vqxs_device_write_value_t *) { return VQXS_E_NOT_SUPPORTED; }
int device::event_text(vqxs_device_event_text_t *) { return VQXS_E_NOT_SUPPORTED; }
int device::comm_stop() { return 0; }
int device::extended_query(int32_t, void *) { return VQXS_E_NOT_SUPPORTED; }

} // namespace vqxs

// ---- flat entries ------------------------------------------------------------------------------

int vqxs_device_query(vqxs_device_t *device, int32_t code, void *arg) {
    if (device == nullptr)
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_INTERNAL, "device query without device");
    try {
        return vqxs::device::from_view(device)->query(code, arg);
    } catch (...) {
        return vqxs_exception_to_status();
    }
}

int vqxs_device_call(vqxs_device_t *device, vqxs_device_request_t *request) {
    if (device == nullptr)
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_INTERNAL, "device call without device");
    try {
        return vqxs::device::from_view(device)->call(request);
    } catch (...) {
        return vqxs_exception_to_status();
    }
}

int vqxs_device_open(vqxs_device_t *device, const void *param) {
    if (device == nullptr)
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_INTERNAL, "device open without device");
    try {
        return vqxs::device::from_view(device)->open_driver(param);
    } catch (...) {
        return vqxs_exception_to_status();
    }
}

int vqxs_device_command(vqxs_device_t *device, vqxs_device_command_t *command,
                        const vqxs_device_command_entry_t *table, void *input_record,
                        void *output_record) {
    if (device == nullptr)
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_INTERNAL, "device command without device");
    try {
        return vqxs::device::from_view(device)->execute_command(command, table, input_record,
                                                                 output_record);
    } catch (...) {
        return vqxs_exception_to_status();
    }
}

void vqxs_device_request_init(vqxs_device_request_t *request, vqxs_device_t *device,
                              uint32_t code, void *param1, void *param2) {
    if (request == nullptr) return;
    *request = vqxs_device_request_t{};
    if (device != nullptr) {
        const vqxs_device_attach_t &att = vqxs::device::from_view(device)->attached();
        request->queue = att.queue != nullptr ? att.queue : device->access_queue;
        request->node = att.node != nullptr ? att.node : &device->access_node;
    }
    request->priority = VQXS_DEVICE_PRIORITY;
    request->code = code;
    request->param1 = param1;
    request->param2 = param2;
}

int vqxs_device_lock(vqxs_device_t *device) {
    if (device != nullptr && device->lock_enabled) sys_critical_section_enter(&device->lock);
    return 0;
}

int vqxs_device_unlock(vqxs_device_t *device) {
    if (device != nullptr && device->lock_enabled) sys_critical_section_leave(&device->lock);
    return 0;
}
