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

// The system's message table for the codes this system produces.
const text_row k_system_texts[] = {
    {0, "The operation completed successfully."},
    {2, "The system cannot find the file specified."},
    {3, "The system cannot find the path specified."},
    {4, "The system cannot open the file."},
    {5, "Access is denied."},
    {6, "The handle is invalid."},
    {8, "Not enough memory resources are available to process this command."},
    {13, "The data is invalid."},
    {14, "Not enough memory resources are available to complete this operation."},
    {17, "The system cannot move the file to a different disk drive."},
    {18, "There are no more files."},
    {19, "The media is write protected."},
    {31, "A device attached to the system is not functioning."},
    {32, "The process cannot access the file because it is being used by another process."},
    {33, "The process cannot access the file because another process has locked a portion of "
         "the file."},
    {38, "Reached the end of the file."},
    {50, "The request is not supported."},
    {64, "The specified network name is no longer available."},
    {67, "The network name cannot be found."},
    {80, "The file exists."},
    {87, "The parameter is incorrect."},
    {109, "The pipe has been ended."},
    {112, "There is not enough space on the disk."},
    {120, "This function is not supported on this system."},
    {122, "The data area passed to a system call is too small."},
    {123, "The filename, directory name, or volume label syntax is incorrect."},
    {126, "The specified module could not be found."},
    {127, "The specified procedure could not be found."},
    {132, "The file pointer cannot be set on the specified device or file."},
    {145, "The directory is not empty."},
    {170, "The requested resource is in use."},
    {183, "Cannot create a file when that file already exists."},
    {193, "The file is not a valid application."},
    {206, "The filename or extension is too long."},
    {223, "The file size exceeds the limit allowed and cannot be saved."},
    {232, "The pipe is being closed."},
    {234, "More data is available."},
    {258, "The wait operation timed out."},
    {259, "No more data is available."},
    {995, "The I/O operation has been aborted because of either a thread exit or an "
          "application request."},
    {998, "Invalid access to memory location."},
    {1006, "The volume for a file has been externally altered so that the opened file is no "
           "longer valid."},
    {1113, "No mapping for the Unicode character exists in the target multi-byte code page."},
    {1117, "The request could not be performed because of an I/O device error."},
    {1157, "One of the library files needed to run this application cannot be found."},
    {1167, "The device is not connected."},
    {1168, "Element not found."},
    {1225, "The remote computer refused the network connection."},
    {1226, "The network connection was gracefully closed."},
    {1236, "The network connection was aborted by the local system."},
    {1460, "This operation returned because the timeout period expired."},
    {1921, "The name of the file cannot be resolved by the system."},
    {10004, "A blocking operation was interrupted."},
    {10035, "A non-blocking socket operation could not be completed immediately."},
    {10036, "A blocking operation is currently executing."},
    {10037, "An operation was attempted on a non-blocking socket that already had an operation "
            "in progress."},
    {10038, "An operation was attempted on something that is not a socket."},
    {10039, "A required address was omitted from an operation on a socket."},
    {10040, "A message sent on a datagram socket was larger than the internal message buffer or "
            "some other network limit, or the buffer used to receive a datagram into was "
            "smaller than the datagram itself."},
    {10041, "A protocol was specified in the socket function call that does not support the "
            "semantics of the socket type requested."},
    {10042, "An unknown, invalid, or unsupported option or level was specified in a getsockopt "
            "or setsockopt call."},
    {10043, "The requested protocol has not been configured into the system, or no "
            "implementation for it exists."},
    {10047, "An address incompatible with the requested protocol was used."},
    {10048, "Only one usage of each socket address (protocol/network address/port) is normally "
            "permitted."},
    {10049, "The requested address is not valid in its context."},
    {10050, "A socket operation encountered a dead network."},
    {10051, "A socket operation was attempted to an unreachable network."},
    {10052, "The connection has been broken due to keep-alive activity detecting a failure "
            "while the operation was in progress."},
    {10053, "An established connection was aborted by the software in your host machine."},
    {10054, "An existing connection was forcibly closed by the remote host."},
    {10055, "An operation on a socket could not be performed because the system lacked "
            "sufficient buffer space or because a queue was full."},
    {10056, "A connect request was made on an already connected socket."},
    {10057, "A request to send or receive data was disallowed because the socket is not "
            "connected and (when sending on a datagram socket using a sendto call) no address "
            "was supplied."},
    {10058, "A request to send or receive data was disallowed because the socket had already "
            "been shut down in that direction by a previous shutdown call."},
    {10060, "A connection attempt failed because the connected party did not properly respond "
            "after a period of time, or established connection failed because connected host "
            "has failed to respond."},
    {10061, "No connection could be made because the target machine actively refused it."},
    {10064, "A socket operation failed because the destination host was down."},
    {10065, "A socket operation was attempted to an unreachable host."},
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
    if (t_pending_code != 0) {
        int code = t_pending_code;
        t_pending_code = 0;
        return map_system_code(code);
    }
    return sys_errno_to_code(errno);
}

void sys_set_system_error(int code) {
    t_pending_code = code;
    if (code == 0) errno = 0;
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
