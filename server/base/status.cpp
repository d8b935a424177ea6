/*
 * Turns status codes into text, log lines, the calling thread's last-error record and C++
 * exceptions, and exceptions back into codes. The front ends only choose level, kind and text;
 * every report meets in vqxs_error_vset_full, which logs first and fills the record last.
 * vqxs::error runs that reporter when built with a level, or just carries a status, and
 * vqxs_exception_to_status ends the path where no exception may pass. The logs, the translator and
 * the early sink are file-level state set by the vqxs_status_set_* functions.
 */
#include "base/status.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iterator>
#include <new>
#include <stdexcept>
#include <string>

#include "common/cfg.h"
#include "common/convert.h"
#include "common/sys/sync.h"
#include "common/sys/time.h"

namespace {

// The texts of the status family, registered in the one code-to-text lookup of sys/error.
constexpr sys_error_text_row_t k_status_texts[] = {
    {VQXS_E_UNKNOWN, "unknown error"},
    {VQXS_E_INTERNAL, "internal error"},
    {VQXS_E_SYSTEM, "system error"},
    {VQXS_E_NO_MEMORY, "not enough memory"},
    {VQXS_E_ACCESS_POINT, "cannot open access point"},
    {VQXS_E_DEVICE_CONNECTION, "device connection error"},
    {VQXS_E_CONFIG_OPEN, "cannot open config file"},
    {VQXS_E_DATA_FILE, "cannot access data file"},
    {VQXS_E_CONFIG_INVALID, "invalid config file"},
    {VQXS_E_LOG_FILE, "cannot open log file"},
    {VQXS_E_QUERY, "query error"},
    {VQXS_E_PROGRESS, "progress"},
    {VQXS_E_BYE, "bye"},
    {VQXS_E_ACCESS_DENIED, "access denied"},
    {VQXS_E_DEVICE_ADDRESS, "device address error"},
    {VQXS_E_WRITE_DATA_FILE, "write data file error"},
    {VQXS_E_READ_DATA_FILE, "read data file error"},
    {VQXS_E_DEVICE_TIMEOUT, "device timeout"},
    {VQXS_E_DEVICE_DATA, "device data error"},
    {VQXS_E_DEVICE_FAILURE, "device failure"},
    {VQXS_E_RETRY, "retry"},
    {VQXS_E_DEVICE_CODE, "device code"},
    {VQXS_E_INVALID_FILE, "invalid file"},
    {VQXS_E_ABORTED, "operation aborted"},
    {VQXS_E_TELEPHONY, "telephony device access error"},
    {VQXS_E_EMAIL, "email send failed"},
    {VQXS_E_IO, "I/O error"},
    {VQXS_E_VQXC_DATA, "vqxc data error"},
    {VQXS_E_PROXY, "proxy communication error"},
    {VQXS_E_LOCKED, "server locked"},
    {VQXS_E_CANCELLED, "operation cancelled"},
    {VQXS_E_INVALID_DEVICE, "invalid device"},
    {VQXS_E_SQL, "SQL database access error"},
    {VQXS_E_GD, "gd image library error"},
    {VQXS_E_NOT_SUPPORTED, "operation not supported"},
    {VQXS_E_DEVICE_EXCEPTION, "device exception"},
    {VQXS_E_SERVER_EXISTS, "vqx server already exists"},
    {VQXS_E_SERVER_ACCESS, "vqx server access error"},
    {VQXS_E_BUSY, "server busy"},
    {VQXS_E_LOGIN, "login failure"},
    {VQXS_E_CPP_EXCEPTION, "unknown C++ exception"},
    {VQXS_E_RUNTIME, "runtime error"},
    {VQXS_E_TLS_NOT_SUPPORTED, "TLS not supported"},
};

// Runs during static initialisation, so no caller has to register the texts; the table is
// constexpr and therefore ready by then. The variable exists only to cause the call.
[[maybe_unused]] const int k_status_texts_registered =
    sys_error_register_texts(k_status_texts, std::size(k_status_texts));

// The log message holds at most this many characters; the record's text SYS_ERROR_TEXT_SIZE-1.
constexpr size_t LOG_MESSAGE_MAX = 254;
constexpr size_t RECORD_TEXT_MAX = SYS_ERROR_TEXT_SIZE - 1;
constexpr size_t CONFIG_PATH_MAX = 80;

// Borrowed pointers: nothing here opens or closes the logs, so their owner must hand in nullptr
// before a log goes away.
sys_log_t *g_main_log = nullptr;
sys_log_t *g_debug_log = nullptr;
bool g_starting = false;
int g_early_sink = VQXS_EARLY_SINK_NONE;
std::string g_log_dir;
std::string g_source_name = "vqxs";
const gettext_translator_t *g_translator = nullptr;

bool log_open(const sys_log_t *log) {
    return log != nullptr && log->open;
}

// Appends to buf (holding len characters) without going beyond max characters.
__attribute__((format(printf, 4, 5))) void append(char *buf, size_t *len, size_t max,
                                                  const char *fmt, ...) {
    // max leaves out the terminator, so buf needs max + 1 bytes. vsnprintf returns the length the
    // whole text would have had, and the min below brings that back to what was stored: with max
    // 254, 250 characters present and 10 to add, 4 are written and *len becomes 254, not 260.
    if (*len >= max) return;
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(buf + *len, max - *len + 1, fmt, ap);
    va_end(ap);
    if (n > 0) *len = std::min(max, *len + static_cast<size_t>(n));
}

// A file sink needs a path, built from the log directory and the source name; any other kind gets
// the bare source name. The message is finished text, so it goes through "%s" and its percent
// signs stay literal.
void write_early(int level, int kind, int system_code, const char *message) {
    if (g_early_sink == VQXS_EARLY_SINK_FILE) {
        std::string path = g_log_dir + '/' + g_source_name + ".log";
        sys_log_write_simple(g_early_sink, level, kind, system_code, path.c_str(), "%s", message);
    } else {
        sys_log_write_simple(g_early_sink, level, kind, system_code, g_source_name.c_str(), "%s",
                             message);
    }
}

class status_category : public std::error_category {
  public:
    const char *name() const noexcept override { return "vqxs"; }
    // vqxs::error always carries the value 0; the status is in the object.
    std::string message(int value) const override {
        if (value == 0) return "success";
        char buf[64];
        vqxs_status_describe(value, buf, sizeof buf);
        return buf;
    }
};

} // namespace

const char *vqxs_status_text(int code) {
    // The lookup is shared with other code families; the range test keeps their texts from being
    // returned as status texts. The base value itself is not a status.
    bool status = code > SYS_E_APPLICATION && code <= SYS_E_APPLICATION + 0xFFFF;
    return status ? sys_error_lookup(code) : nullptr;
}

// A code with no registered text still gives a readable line: 0x3000001E would become "unknown
// status code 805306398/0x3000001E". The longest such text has 42 characters, so the 64-byte
// buffers used here take it whole.
void vqxs_status_describe(int code, char *buf, size_t size) {
    if (buf == nullptr || size == 0) return;
    const char *text = vqxs_status_text(code);
    if (text != nullptr)
        snprintf(buf, size, "%s", text);
    else
        snprintf(buf, size, "unknown status code %d/0x%X", code, unsigned(code));
}

void vqxs_status_set_logs(sys_log_t *main_log, sys_log_t *debug_log) {
    g_main_log = main_log;
    g_debug_log = debug_log;
}

void vqxs_status_set_starting(bool starting) {
    g_starting = starting;
}

void vqxs_status_set_early_sink(int kind, const char *log_dir, const char *source_name) {
    g_early_sink = kind;
    g_log_dir = log_dir != nullptr ? log_dir : "";
    g_source_name = source_name != nullptr ? source_name : "vqxs";
}

void vqxs_status_set_translator(const gettext_translator_t *translator) {
    g_translator = translator;
}

int vqxs_error_vset_full(int level, int code, int kind, int system_code, const char *fmt,
                         va_list ap) {
    // Status 0 sets the record to "no error" and logs nothing; the format is not looked at.
    if (code == 0) {
        sys_error_set(0, kind, system_code, nullptr);
        return 0;
    }

    // The caller's text, formatted once for both the log and the record.
    char text[SYS_ERROR_TEXT_SIZE] = "";
    // A va_list can be walked only once, so the log line and the record both take the result from
    // this buffer.
    if (fmt != nullptr) vsnprintf(text, sizeof text, fmt, ap);

    char message[LOG_MESSAGE_MAX + 1];
    char status[64];
    vqxs_status_describe(code, status, sizeof status);
    size_t len = 0;
    message[0] = '\0';
    append(message, &len, LOG_MESSAGE_MAX, "error: %s", status);
    if (fmt != nullptr) append(message, &len, LOG_MESSAGE_MAX, ": %s", text);

    if (log_open(g_debug_log))
        sys_log_with_error(g_debug_log, level, kind, system_code, nullptr, "%s", message);
    // The early sink stands in for the main log alone, and only while the engine starts. Smaller
    // levels are more severe, so VQXS_LEVEL_QUIET (-1) would pass the severity test and has to be
    // excluded by name.
    if (log_open(g_main_log))
        sys_log_with_error(g_main_log, level, kind, system_code, nullptr, "%s", message);
    else if (g_starting && level != VQXS_LEVEL_QUIET && level <= SYS_LOG_ERROR)
        write_early(level, kind, system_code, message);

    char record[RECORD_TEXT_MAX + 1];
    len = 0;
    record[0] = '\0';
    append(record, &len, RECORD_TEXT_MAX, "%s", text);
    // With VQXS_E_DEVICE_CODE the number belongs to the device, and looking it up as a system
    // error would give an unrelated text. The number itself still reaches the logs and the record.
    if (system_code != 0 && code != VQXS_E_DEVICE_CODE) {
        char sys_text[SYS_ERROR_TEXT_SIZE];
        sys_error_text(kind, system_code, sys_text, sizeof sys_text);
        // For system code 2 the added line ends in "(error code #2/0x2)". A caller's text that
        // already fills the record leaves no room, and append then adds nothing.
        if (sys_text[0] != '\0')
            append(record, &len, RECORD_TEXT_MAX, "\r\n%s (error code #%d/0x%X)", sys_text,
                   system_code, unsigned(system_code));
        else
            append(record, &len, RECORD_TEXT_MAX, "\r\nerror code #%d/0x%X", system_code,
                   unsigned(system_code));
    }
    // Comes last so that the record shows this report even if the log calls above touched it.
    sys_error_set(code, kind, system_code, "%s", record);
    return code;
}

int vqxs_error_set_full(int level, int code, int kind, int system_code, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    int r = vqxs_error_vset_full(level, code, kind, system_code, fmt, ap);
    va_end(ap);
    return r;
}

int vqxs_error_set(int level, int code, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    int r = vqxs_error_vset_full(level, code, SYS_ERROR_KIND_SYSTEM, 0, fmt, ap);
    va_end(ap);
    return r;
}

int vqxs_error_set_sys(int level, int code, int system_code, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    int r = vqxs_error_vset_full(level, code, SYS_ERROR_KIND_SYSTEM, system_code, fmt, ap);
    va_end(ap);
    return r;
}

int vqxs_error_set_auto(int code, int system_code, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    int level = system_code != 0 ? SYS_LOG_ERROR : SYS_LOG_WARNING;
    int r = vqxs_error_vset_full(level, code, SYS_ERROR_KIND_SYSTEM, system_code, fmt, ap);
    va_end(ap);
    return r;
}

// Without a format the log line is just "error: not enough memory" and the record's text stays
// empty.
int vqxs_error_no_memory(void) {
    return vqxs_error_set_full(SYS_LOG_CRITICAL, VQXS_E_NO_MEMORY, SYS_ERROR_KIND_SYSTEM, 0,
                               nullptr);
}

int vqxs_error_no_memory_3(void) {
    return vqxs_error_set_full(SYS_LOG_ERROR, VQXS_E_NO_MEMORY, SYS_ERROR_KIND_SYSTEM, 0, nullptr);
}

int vqxs_error_no_resources(int system_code) {
    return vqxs_error_set_sys(SYS_LOG_CRITICAL, VQXS_E_SYSTEM, system_code,
                              "cannot allocate/initialize system resources");
}

int vqxs_error_data_file_write(int system_code, const char *path) {
    return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_WRITE_DATA_FILE, system_code,
                              "cannot write data file: %s", path != nullptr ? path : "");
}

int vqxs_error_data_file_read(int system_code, const char *path) {
    return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_READ_DATA_FILE, system_code,
                              "cannot read data file: %s", path != nullptr ? path : "");
}

int vqxs_error_mutex_lock(int system_code) {
    return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_SYSTEM, system_code, "unable to lock mutex");
}

int vqxs_error_mutex_unlock(int system_code) {
    return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_SYSTEM, system_code, "unable to unlock mutex");
}

int vqxs_error_resources(int system_code) {
    return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_SYSTEM, system_code,
                              "error accessing system resources");
}

// The caller's text is formatted here first because the node path has to follow it in one string.
// A null section leaves the path in the brackets empty.
int vqxs_error_config(const cfg_node_t *section, const char *fmt, ...) {
    char path[CONFIG_PATH_MAX + 1] = "";
    if (section != nullptr) cfg_node_path(section->tree, section, path, sizeof path);
    char text[SYS_ERROR_TEXT_SIZE] = "";
    if (fmt != nullptr) {
        va_list ap;
        va_start(ap, fmt);
        vsnprintf(text, sizeof text, fmt, ap);
        va_end(ap);
    }
    return vqxs_error_set(SYS_LOG_CRITICAL, VQXS_E_CONFIG_INVALID, "%s (cfg node %s)", text, path);
}

void vqxs_throw_if_error(int code) {
    if (code != 0) throw vqxs::error(code);
}

int vqxs_exception_to_status(void) {
    // The order of the handlers matters: vqxs::error derives from std::system_error, and that from
    // std::runtime_error. With a base class first, a carried status would be replaced by
    // VQXS_E_SYSTEM or VQXS_E_RUNTIME and reported again.
    try {
        // Rethrows the exception being handled to sort it by type. With none being handled this
        // calls std::terminate.
        throw;
    } catch (const vqxs::error &e) {
        return e.status();
    } catch (const std::logic_error &e) {
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_INTERNAL, "%s", e.what());
    } catch (const std::system_error &e) {
        return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_SYSTEM, e.code().value(), "%s - %s",
                                  e.code().category().name(), e.what());
    } catch (const std::runtime_error &e) {
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_RUNTIME, "%s", e.what());
    } catch (const std::bad_alloc &e) {
        return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_NO_MEMORY, SYS_ERROR_NOT_ENOUGH_MEMORY,
                                  "%s", e.what());
    } catch (const std::exception &e) {
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_CPP_EXCEPTION, "%s", e.what());
    } catch (...) {
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_CPP_EXCEPTION, nullptr);
    }
}

int vqxs_log_va(int level, const char *fmt, va_list ap) {
    int r = 0;
    va_list copy;
    // Printing uses up an argument list, so each log gets its own va_copy and ap stays usable for
    // the second one.
    if (log_open(g_main_log) && level < SYS_LOG_DEBUG) {
        va_copy(copy, ap);
        r = sys_log_vprint(g_main_log, level, nullptr, fmt, copy);
        va_end(copy);
    }
    if (log_open(g_debug_log)) {
        va_copy(copy, ap);
        r = sys_log_vprint(g_debug_log, level, nullptr, fmt, copy);
        va_end(copy);
    }
    return r;
}

int vqxs_log(int level, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    int r = vqxs_log_va(level, fmt, ap);
    va_end(ap);
    return r;
}

vqxs_log_time_t vqxs_log_time(int64_t t) {
    vqxs_log_time_t out{};
    struct tm tm {};
    const uint32_t u = static_cast<uint32_t>(t);
    // The range tests run before u is used, so a count cut to 32 bits never reaches the
    // conversion. A count without a date is printed as it is: -1 gives "-1", and the longest, 20
    // characters, fits the 24 bytes.
    if (t < 0 || t > int64_t{UINT32_MAX} || sys_localtime(&tm, &u) != 0) {
        snprintf(out.text, sizeof out.text, "%lld", static_cast<long long>(t));
        return out;
    }
    // The remainders bound each field to its printed width, so the text has exactly 19 characters.
    snprintf(out.text, sizeof out.text, "%04u.%02u.%02u %02u:%02u:%02u",
             static_cast<unsigned>(tm.tm_year + 1900) % 10000u,
             static_cast<unsigned>(tm.tm_mon + 1) % 100u, static_cast<unsigned>(tm.tm_mday) % 100u,
             static_cast<unsigned>(tm.tm_hour) % 100u, static_cast<unsigned>(tm.tm_min) % 100u,
             static_cast<unsigned>(tm.tm_sec) % 100u);
    return out;
}

int vqxs_log_time_range(int level, const char *text, uint32_t first, uint32_t second) {
    if (!log_open(g_main_log) && !log_open(g_debug_log)) return 0;
    char a[24];
    char b[24];
    format_time(a, sizeof a, first, -1);
    format_time(b, sizeof b, second, -1);
    int r = 0;
    for (sys_log_t *log : {g_main_log, g_debug_log})
        if (log_open(log))
            r = sys_log_print(log, level, nullptr, "%s <%s> : <%s>", text ? text : "", a, b);
    return r;
}

void vqxs_set_thread_language(void) {
    // A thread keeps the language it has when there is no translator or when the mode is neither
    // of the two tested below.
    if (g_translator == nullptr) return;
    // The translator's mode is the server's language setting: 1 Polish, 2 English.
    if (g_translator->mode == 1)
        sys_thread_set_language(1);
    else if (g_translator->mode == GETTEXT_MODE_NONE)
        sys_thread_set_language(0);
}

const char *vqxs_translate(const char *text) {
    // Without a translator the argument itself comes back, so a caller must not count on the
    // result outliving text.
    if (g_translator == nullptr) return text;
    return gettext_translate(g_translator, text);
}

namespace vqxs {

const std::error_category &error_category() {
    // Categories are compared by address, so there must be one object. A function-local static is
    // built once, on first use, even when several threads arrive together.
    static const status_category category;
    return category;
}

// Reports nothing, so the failure should be in the record already. The text is stored in the
// object, and what() needs no allocation.
error::error(int status) : std::system_error(0, error_category()), status_(status) {
    vqxs_status_describe(status, text_, sizeof text_);
}

error::error(int level, int status, int system_code, const char *fmt, ...)
    : std::system_error(0, error_category()), status_(status) {
    vqxs_status_describe(status, text_, sizeof text_);
    va_list ap;
    va_start(ap, fmt);
    // The formatted text goes to the logs and the record; what() shows only the status text. A
    // catcher who wants the details reads the last-error record on the same thread.
    vqxs_error_vset_full(level, status, SYS_ERROR_KIND_SYSTEM, system_code, fmt, ap);
    va_end(ap);
}

} // namespace vqxs
