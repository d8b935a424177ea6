// Result codes of the system and the per-thread last-error record.
//
// Every function returns an int result: 0 for success, a Windows system error number
// (1..0xFFFF, the codes this system speaks on every platform), 0x20000000 for "closing",
// 0x2000xxxx library codes and 0x3000xxxx application codes. System errors (errno) are
// turned into these codes by one table (sys_errno_to_code). The last-error record is
// thread-local: each thread reads and writes only its own, no lock is taken.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

// Library and application families.
#define SYS_E_CLOSING 0x20000000     // object closing or stopped; loops end quietly on it
#define SYS_E_RESOURCES 0x20000001   // out of system resources (too many open files)
#define SYS_E_INTERNAL 0x20000002    // a caller broke a contract
#define SYS_E_SYSTEM 0x20000003      // a system service failed without a code of its own
#define SYS_E_UNKNOWN 0x20000004     // a system query failed without a reason
#define SYS_E_TAPI 0x20000005        // telephony line failure
// The codes from here on are each module's to give a meaning; the device framework reads these
// three as the device's answers.
#define SYS_E_CANCELLED 0x20000006        // the caller (its progress callback, its host) said stop
#define SYS_E_INVALID_DEVICE 0x20000007   // the device is not the one (the model) expected
#define SYS_E_DEVICE_EXCEPTION 0x20000008 // the device answered with an exception or a refusal
#define SYS_E_NO_SOUND_DEVICE 0x20000100 // no sound output device to play on
#define SYS_E_APPLICATION 0x30000000 // base of the server's application family

// Windows error numbers produced by this system (their standard meaning unless noted).
#define SYS_ERROR_FILE_NOT_FOUND 2
#define SYS_ERROR_PATH_NOT_FOUND 3
#define SYS_ERROR_TOO_MANY_OPEN_FILES 4
#define SYS_ERROR_ACCESS_DENIED 5
#define SYS_ERROR_INVALID_HANDLE 6
#define SYS_ERROR_NOT_ENOUGH_MEMORY 8
#define SYS_ERROR_INVALID_DATA 13
#define SYS_ERROR_OUTOFMEMORY 14
#define SYS_ERROR_NOT_SAME_DEVICE 17
#define SYS_ERROR_NO_MORE_FILES 18
#define SYS_ERROR_WRITE_PROTECT 19
#define SYS_ERROR_GEN_FAILURE 31
#define SYS_ERROR_SHARING_VIOLATION 32
#define SYS_ERROR_LOCK_VIOLATION 33
#define SYS_ERROR_HANDLE_EOF 38
#define SYS_ERROR_NOT_SUPPORTED 50
#define SYS_ERROR_NETNAME_DELETED 64
#define SYS_ERROR_BAD_NET_NAME 67 // channel layer: a path that names no transport
#define SYS_ERROR_FILE_EXISTS 80
#define SYS_ERROR_INVALID_PARAMETER 87
#define SYS_ERROR_BROKEN_PIPE 109
#define SYS_ERROR_DISK_FULL 112
#define SYS_ERROR_INVALID_STATE 120 // Windows "call not implemented"; here: object in wrong state
#define SYS_ERROR_INSUFFICIENT_BUFFER 122
#define SYS_ERROR_INVALID_NAME 123
#define SYS_ERROR_MOD_NOT_FOUND 126
#define SYS_ERROR_PROC_NOT_FOUND 127
#define SYS_ERROR_SEEK_ON_DEVICE 132
#define SYS_ERROR_DIR_NOT_EMPTY 145
#define SYS_ERROR_BUSY 170
#define SYS_ERROR_ALREADY_EXISTS 183
#define SYS_ERROR_BAD_EXE_FORMAT 193
#define SYS_ERROR_FILENAME_EXCED_RANGE 206
#define SYS_ERROR_FILE_TOO_LARGE 223
#define SYS_ERROR_NO_DATA 232
#define SYS_ERROR_MORE_DATA 234
#define SYS_ERROR_WAIT_TIMEOUT 258
#define SYS_ERROR_NO_MORE_ITEMS 259
#define SYS_ERROR_OPERATION_ABORTED 995 // channel layer: connection broken
#define SYS_ERROR_NOACCESS 998
#define SYS_ERROR_NO_UNICODE_TRANSLATION 1113
#define SYS_ERROR_FILE_INVALID 1006 // a file whose content is not what its kind requires
#define SYS_ERROR_IO_DEVICE 1117 // channel layer: aborted by its owner
#define SYS_ERROR_DLL_NOT_FOUND 1157
#define SYS_ERROR_DEVICE_NOT_CONNECTED 1167
#define SYS_ERROR_NOT_FOUND 1168
#define SYS_ERROR_CONNECTION_REFUSED 1225
#define SYS_ERROR_GRACEFUL_DISCONNECT 1226 // peer closed
#define SYS_ERROR_CONNECTION_ABORTED 1236
#define SYS_ERROR_TIMEOUT 1460
#define SYS_ERROR_CANT_RESOLVE_FILENAME 1921

// Socket errors (the Windows sockets numbers).
#define SYS_WSAEINTR 10004
#define SYS_WSAEWOULDBLOCK 10035
#define SYS_WSAEINPROGRESS 10036
#define SYS_WSAEALREADY 10037
#define SYS_WSAENOTSOCK 10038
#define SYS_WSAEDESTADDRREQ 10039
#define SYS_WSAEMSGSIZE 10040
#define SYS_WSAEPROTOTYPE 10041
#define SYS_WSAENOPROTOOPT 10042
#define SYS_WSAEPROTONOSUPPORT 10043
#define SYS_WSAEAFNOSUPPORT 10047
#define SYS_WSAEADDRINUSE 10048
#define SYS_WSAEADDRNOTAVAIL 10049
#define SYS_WSAENETDOWN 10050
#define SYS_WSAENETUNREACH 10051
#define SYS_WSAENETRESET 10052
#define SYS_WSAECONNABORTED 10053
#define SYS_WSAECONNRESET 10054
#define SYS_WSAENOBUFS 10055
#define SYS_WSAEISCONN 10056
#define SYS_WSAENOTCONN 10057
#define SYS_WSAESHUTDOWN 10058
#define SYS_WSAETIMEDOUT 10060
#define SYS_WSAECONNREFUSED 10061
#define SYS_WSAEHOSTDOWN 10064
#define SYS_WSAEHOSTUNREACH 10065

// Error-source kind of a system code: how it is turned into text.
#define SYS_ERROR_KIND_SYSTEM 0
#define SYS_ERROR_KIND_TAPI (-2)

#define SYS_ERROR_TEXT_SIZE 256

typedef struct sys_error_t {
    int32_t code;
    int32_t kind;
    int32_t system_code;
    char text[SYS_ERROR_TEXT_SIZE];
} sys_error_t;

// The calling thread's system error (errno, or a code set by sys_set_system_error, which is
// reported once and then forgotten, and only while no system call failed after it was set)
// after the mapping of sys_errno_to_code. 0 when neither is set.
int sys_last_error(void);

// The result code for an errno value; 0 gives 0, an errno without a Windows equivalent
// gives SYS_E_SYSTEM.
int sys_errno_to_code(int err);

// Sets the code the next sys_last_error of this thread reports; clears errno (0: both).
void sys_set_system_error(int code);

// One row of a table of code texts.
typedef struct sys_error_text_row_t {
    int32_t code;
    const char *text; // NULL: the row gives no text
} sys_error_text_row_t;

// Most tables that can be registered besides the system's own.
#define SYS_ERROR_TEXT_TABLES_MAX 16

// Adds a table of code texts to the one lookup that turns codes into texts: the system's own
// table (system and library codes) comes first, then the registered tables in their order.
// Every family registers its table once, before its codes are turned into text (a module does
// it while the program starts); the rows are not copied and must stay. Registering a table again
// does nothing; 8 when SYS_ERROR_TEXT_TABLES_MAX tables are registered already. Lookups may run
// on any thread meanwhile.
int sys_error_register_texts(const sys_error_text_row_t *rows, size_t count);

// The text of any code in that lookup, or NULL when no table has one.
const char *sys_error_lookup(int code);

// Writes the text of a system or library code into buf (always terminated, cut to size - 1, no
// trailing line break; empty when the code has none). The application's status codes (above
// 0x30000000) are not system errors: they get no text here. kind SYS_ERROR_KIND_TAPI reads
// code as a telephony result.
void sys_error_text(int kind, int code, char *buf, size_t size);

// The telephony message number of a telephony result code.
uint32_t sys_tapi_message_number(uint32_t code);

void sys_error_set(int code, int kind, int system_code, const char *fmt, ...)
    __attribute__((format(printf, 4, 5)));
void sys_error_vset(int code, int kind, int system_code, const char *fmt, va_list ap)
    __attribute__((format(printf, 4, 0)));

// Each non-NULL pointer receives its field; *text points into the thread's record and stays
// valid until the thread's next sys_error_set.
void sys_error_get(int *code, int *kind, int *system_code, const char **text);

// Inside a catch handler: the result code of the exception being handled
// (std::logic_error 0x20000002, std::system_error its value, std::bad_alloc 8, others
// 0x20000004).
int sys_exception_code(void);
