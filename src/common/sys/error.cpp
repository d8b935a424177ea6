// Result codes, their texts and the per-thread last-error record.
#include "common/sys/error.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iterator>
#include <mutex>
#include <new>
#include <stdexcept>
#include <system_error>

namespace {

thread_local sys_error_t t_record;
// Code set by sys_set_system_error; errno cannot hold these codes.
thread_local int t_pending_code;

struct errno_row {
    int err;
    int code;
};

// One table for every errno a file, process, socket or library call returns. Socket-only
// conditions keep the Windows sockets numbers so the channel layer sees the same codes on
// every platform.
const errno_row k_errno_table[] = {
    {ENOENT, SYS_ERROR_FILE_NOT_FOUND},
    {ENOTDIR, SYS_ERROR_PATH_NOT_FOUND},
    {ENAMETOOLONG, SYS_ERROR_FILE_NOT_FOUND}, // an invalid name counts as not found
    {ELOOP, SYS_ERROR_CANT_RESOLVE_FILENAME},
    {EMFILE, SYS_E_RESOURCES},
    {ENFILE, SYS_E_RESOURCES},
    {EACCES, SYS_ERROR_ACCESS_DENIED},
    {EPERM, SYS_ERROR_ACCESS_DENIED},
    {EISDIR, SYS_ERROR_ACCESS_DENIED},
    {EBADF, SYS_ERROR_INVALID_PARAMETER}, // invalid handle
    {EINVAL, SYS_ERROR_INVALID_PARAMETER},
    {EFAULT, SYS_ERROR_NOACCESS},
    {ENOMEM, SYS_ERROR_NOT_ENOUGH_MEMORY},
    {EEXIST, SYS_ERROR_ALREADY_EXISTS},
    {ENOTEMPTY, SYS_ERROR_DIR_NOT_EMPTY},
    {EXDEV, SYS_ERROR_NOT_SAME_DEVICE},
    {EROFS, SYS_ERROR_WRITE_PROTECT},
    {ENOSPC, SYS_ERROR_DISK_FULL},
    {EDQUOT, SYS_ERROR_DISK_FULL},
    {EFBIG, SYS_ERROR_FILE_TOO_LARGE},
    {ESPIPE, SYS_ERROR_SEEK_ON_DEVICE},
    {EIO, SYS_ERROR_IO_DEVICE},
    {ENXIO, SYS_ERROR_DEVICE_NOT_CONNECTED},
    {ENODEV, SYS_ERROR_DEVICE_NOT_CONNECTED},
    {EBUSY, SYS_ERROR_BUSY},
    {ETXTBSY, SYS_ERROR_SHARING_VIOLATION},
    {ENOLCK, SYS_ERROR_LOCK_VIOLATION},
    {ENOEXEC, SYS_ERROR_BAD_EXE_FORMAT},
    {E2BIG, SYS_ERROR_FILENAME_EXCED_RANGE},
    {EILSEQ, SYS_ERROR_NO_UNICODE_TRANSLATION},
    {ENOSYS, SYS_ERROR_NOT_SUPPORTED},
    {EOPNOTSUPP, SYS_ERROR_NOT_SUPPORTED},
    {ECANCELED, SYS_ERROR_OPERATION_ABORTED},
    {ETIMEDOUT, SYS_ERROR_TIMEOUT},
    {EPIPE, SYS_ERROR_BROKEN_PIPE},
    {EINTR, SYS_WSAEINTR},
    {EAGAIN, SYS_WSAEWOULDBLOCK},
    {EINPROGRESS, SYS_WSAEINPROGRESS},
    {EALREADY, SYS_WSAEALREADY},
    {ENOTSOCK, SYS_WSAENOTSOCK},
    {EDESTADDRREQ, SYS_WSAEDESTADDRREQ},
    {EMSGSIZE, SYS_WSAEMSGSIZE},
    {EPROTOTYPE, SYS_WSAEPROTOTYPE},
    {ENOPROTOOPT, SYS_WSAENOPROTOOPT},
    {EPROTONOSUPPORT, SYS_WSAEPROTONOSUPPORT},
    {EAFNOSUPPORT, SYS_WSAEAFNOSUPPORT},
    {EADDRINUSE, SYS_WSAEADDRINUSE},
    {EADDRNOTAVAIL, SYS_WSAEADDRNOTAVAIL},
    {ENETDOWN, SYS_WSAENETDOWN},
    {ENETUNREACH, SYS_WSAENETUNREACH},
    {ENETRESET, SYS_WSAENETRESET},
    {ECONNABORTED, SYS_WSAECONNABORTED},
    {ECONNRESET, SYS_WSAECONNRESET},
    {ENOBUFS, SYS_WSAENOBUFS},
    {EISCONN, SYS_WSAEISCONN},
    {ENOTCONN, SYS_WSAENOTCONN},
    {ESHUTDOWN, SYS_WSAESHUTDOWN},
    {ECONNREFUSED, SYS_WSAECONNREFUSED},
    {EHOSTDOWN, SYS_WSAEHOSTDOWN},
    {EHOSTUNREACH, SYS_WSAEHOSTUNREACH},
};

using text_row = sys_error_text_row_t;

// The texts of the codes this system produces. The numbers are Windows system error numbers,
// because the protocol and the stored records carry them; their texts read as this system's own
// (the C library's message for the errno the code stands for), so a user reads the same words
// here as from any other program of the machine. Codes without an errno equivalent get a text
// in the same style.
const text_row k_system_texts[] = {
    {0, "Success"},
    {2, "No such file or directory"},
    {3, "No such file or directory"},
    {4, "Too many open files"},
    {5, "Permission denied"},
    {6, "Bad file descriptor"},
    {8, "Cannot allocate memory"},
    {13, "Invalid data"},
    {14, "Cannot allocate memory"},
    {17, "Invalid cross-device link"},
    {18, "No more files"},
    {19, "Read-only file system"},
    {31, "Input/output error"},
    {32, "Device or resource busy"},
    {33, "No locks available"},
    {38, "End of file"},
    {50, "Operation not supported"},
    {64, "Connection reset by peer"},
    {67, "Protocol not supported"},
    {80, "File exists"},
    {87, "Invalid argument"},
    {109, "Broken pipe"},
    {112, "No space left on device"},
    {120, "Invalid state"},
    {122, "Buffer too small"},
    {123, "Invalid file name"},
    {126, "Cannot open shared object file"},
    {127, "Undefined symbol"},
    {132, "Illegal seek"},
    {145, "Directory not empty"},
    {170, "Device or resource busy"},
    {183, "File exists"},
    {193, "Exec format error"},
    {206, "File name too long"},
    {223, "File too large"},
    {232, "Broken pipe"},
    {234, "More data is available"},
    {258, "Timer expired"},
    {259, "No data available"},
    {995, "Operation canceled"},
    {998, "Bad address"},
    {1006, "Invalid file contents"},
    {1113, "Invalid or incomplete multibyte or wide character"},
    {1117, "Input/output error"},
    {1157, "Cannot open shared object file"},
    {1167, "No such device or address"},
    {1168, "Not found"},
    {1225, "Connection refused"},
    {1226, "Connection closed by peer"},
    {1236, "Software caused connection abort"},
    {1460, "Connection timed out"},
    {1921, "Too many levels of symbolic links"},
    {10004, "Interrupted system call"},
    {10035, "Resource temporarily unavailable"},
    {10036, "Operation now in progress"},
    {10037, "Operation already in progress"},
    {10038, "Socket operation on non-socket"},
    {10039, "Destination address required"},
    {10040, "Message too long"},
    {10041, "Protocol wrong type for socket"},
    {10042, "Protocol not available"},
    {10043, "Protocol not supported"},
    {10047, "Address family not supported by protocol"},
    {10048, "Address already in use"},
    {10049, "Cannot assign requested address"},
    {10050, "Network is down"},
    {10051, "Network is unreachable"},
    {10052, "Network dropped connection on reset"},
    {10053, "Software caused connection abort"},
    {10054, "Connection reset by peer"},
    {10055, "No buffer space available"},
    {10056, "Transport endpoint is already connected"},
    {10057, "Transport endpoint is not connected"},
    {10058, "Cannot send after transport endpoint shutdown"},
    {10060, "Connection timed out"},
    {10061, "Connection refused"},
    {10064, "Host is down"},
    {10065, "No route to host"},
};

// Telephony messages by message number. No telephony message file exists here; numbers not
// listed fall back to the generic telephony text.
const text_row k_tapi_texts[] = {
    {-1, nullptr},
};

// The library family (0x2000xxxx) and the base code of the application family.
const text_row k_library_texts[] = {
    {SYS_E_APPLICATION, "application error"}, {SYS_E_RESOURCES, "out of system resources"},
    {SYS_E_INTERNAL, "internal error"},       {SYS_E_SYSTEM, "system error"},
    {SYS_E_UNKNOWN, "unknown error"},         {SYS_E_TAPI, "TAPI subsystem error"},
    {SYS_E_NO_SOUND_DEVICE, "no sound device"},
};

const char *find_text(const text_row *rows, size_t n, int code) {
    for (size_t i = 0; i < n; i++)
        if (rows[i].text && rows[i].code == code) return rows[i].text;
    return nullptr;
}

// The registered tables. A slot is filled before the count that publishes it grows, so a
// lookup reads only complete slots without the lock; registrations take the lock.
struct text_table {
    const text_row *rows;
    size_t count;
};
text_table g_tables[SYS_ERROR_TEXT_TABLES_MAX];
std::atomic<size_t> g_table_count{0};
std::mutex g_tables_mutex;

} // namespace

int sys_error_register_texts(const sys_error_text_row_t *rows, size_t count) {
    if (rows == nullptr && count != 0) return SYS_ERROR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> lock(g_tables_mutex);
    size_t n = g_table_count.load(std::memory_order_relaxed);
    for (size_t i = 0; i < n; i++)
        if (g_tables[i].rows == rows) return 0;
    if (n == SYS_ERROR_TEXT_TABLES_MAX) return SYS_ERROR_NOT_ENOUGH_MEMORY;
    g_tables[n] = {rows, count};
    g_table_count.store(n + 1, std::memory_order_release);
    return 0;
}

const char *sys_error_lookup(int code) {
    const char *text = find_text(k_system_texts, std::size(k_system_texts), code);
    if (!text) text = find_text(k_library_texts, std::size(k_library_texts), code);
    size_t n = g_table_count.load(std::memory_order_acquire);
    for (size_t i = 0; i < n && !text; i++)
        text = find_text(g_tables[i].rows, g_tables[i].count, code);
    return text;
}

int sys_errno_to_code(int err) {
    if (err == 0) return 0;
    for (const auto &row : k_errno_table)
        if (row.err == err) return row.code;
    return SYS_E_SYSTEM;
}

// Windows codes set directly are read the way the system's own last error is.
static int map_system_code(int code) {
    switch (code) {
    case SYS_ERROR_TOO_MANY_OPEN_FILES:
        return SYS_E_RESOURCES;
    case SYS_ERROR_INVALID_HANDLE:
        return SYS_ERROR_INVALID_PARAMETER;
    case SYS_ERROR_OUTOFMEMORY:
        return SYS_ERROR_NOT_ENOUGH_MEMORY;
    case SYS_ERROR_GEN_FAILURE:
        return SYS_ERROR_IO_DEVICE;
    case SYS_ERROR_INVALID_NAME:
        return SYS_ERROR_FILE_NOT_FOUND;
    default:
        return code;
    }
}

int sys_last_error(void) {
    const int code = t_pending_code;
    t_pending_code = 0;
    // errno was cleared when the code was set: a system call that failed since has the last
    // word, so a code nobody read never stands for a later, unrelated failure.
    if (code != 0 && errno == 0) return map_system_code(code);
    return sys_errno_to_code(errno);
}

void sys_set_system_error(int code) {
    t_pending_code = code;
    errno = 0;
}

uint32_t sys_tapi_message_number(uint32_t code) {
    if (code > 0xFFFF0000u) return code & 0xFFFFu;
    if (code & 0x10000000u) return code + 0x7000F000u;
    return code - 0x7FFF2000u;
}

void sys_error_text(int kind, int code, char *buf, size_t size) {
    if (!buf || size == 0) return;
    const char *text;
    if (kind == SYS_ERROR_KIND_TAPI) {
        uint32_t number = sys_tapi_message_number(static_cast<uint32_t>(code));
        text = find_text(k_tapi_texts, std::size(k_tapi_texts), static_cast<int>(number));
        if (!text) text = "TAPI subsystem error";
    } else {
        text = code > SYS_E_APPLICATION ? nullptr : sys_error_lookup(code);
        if (!text) text = "";
    }
    size_t len = strnlen(text, size - 1);
    memcpy(buf, text, len);
    while (len > 0 && (buf[len - 1] == '\r' || buf[len - 1] == '\n'))
        len--;
    buf[len] = '\0';
}

void sys_error_vset(int code, int kind, int system_code, const char *fmt, va_list ap) {
    // Formatted apart first: the arguments may point into the record's own text.
    char text[SYS_ERROR_TEXT_SIZE] = "";
    if (fmt && vsnprintf(text, sizeof text, fmt, ap) < 0) text[0] = '\0';
    t_record.code = code;
    t_record.kind = kind;
    t_record.system_code = system_code;
    memcpy(t_record.text, text, sizeof text);
}

void sys_error_set(int code, int kind, int system_code, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    sys_error_vset(code, kind, system_code, fmt, ap);
    va_end(ap);
}

void sys_error_get(int *code, int *kind, int *system_code, const char **text) {
    if (code) *code = t_record.code;
    if (kind) *kind = t_record.kind;
    if (system_code) *system_code = t_record.system_code;
    if (text) *text = t_record.text;
}

int sys_exception_code(void) {
    std::exception_ptr current = std::current_exception();
    if (!current) return SYS_E_UNKNOWN;
    try {
        std::rethrow_exception(current);
    } catch (const std::system_error &e) {
        return e.code().value();
    } catch (const std::logic_error &) {
        return SYS_E_INTERNAL;
    } catch (const std::bad_alloc &) {
        return SYS_ERROR_NOT_ENOUGH_MEMORY;
    } catch (...) {
        return SYS_E_UNKNOWN;
    }
}
