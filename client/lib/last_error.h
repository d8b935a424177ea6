// The client library's result codes and the calling thread's last-error record.
//
// Every failure of the library is described twice: by the int it returns and by the thread's
// last-error record of the common library (code, sub-code 0, system code, text of at most 255
// characters), which the site's error box reads. vqxc_error writes the record and returns the
// code, so a failing function ends with `return vqxc_error(...)`.
//
// Locks: none; the record is per thread.
#pragma once

#include <cstdint>

#define VQXC_E_SERVER 0x30000001      // the server (or the engine in process) failed
#define VQXC_E_VERSION 0x30000002     // protocol version is not 1.111
#define VQXC_E_INIT 0x30000003        // connection or site cannot be initialised
#define VQXC_E_CLOSE 0x30000004       // connection or site cannot be closed
#define VQXC_E_COPY_MEMORY 0x30000005 // memory exhausted while copying
#define VQXC_E_SYSTEM 0x30000006      // lock, event, buffer, missing engine function, closed
#define VQXC_E_ENGINE_LOAD 0x30000007 // the engine library cannot be loaded
#define VQXC_E_ENGINE_VERSION                                                                      \
    0x30000008                         // the engine library has another version or lacks an export
#define VQXC_E_OPEN 0x30000009         // non-network connection or relay attach cannot be opened
#define VQXC_E_INVALID_DATA 0x3000000a // invalid data from the server
#define VQXC_E_IO 0x3000000b           // reading or writing the connection failed or timed out
#define VQXC_E_ACCESS 0x3000000c       // access denied
#define VQXC_E_DATA_CHANGED 0x3000000d // the owner's data-changed operation failed
#define VQXC_E_DEVICE 0x3000000e       // a device reported its own error (system code)
#define VQXC_E_SHUTDOWN 0x3000000f     // the server is shutting down or was restarted
#define VQXC_E_CACHE_OPEN 0x30000010   // the cache database cannot be opened
#define VQXC_E_CACHE 0x30000011        // the cache database cannot be locked/reloaded/queried
#define VQXC_E_RELAY_NOT_FOUND 0x30000012
#define VQXC_E_RELAY_NOT_REGISTERED 0x30000013
#define VQXC_E_RELAY_AUTH 0x30000014
#define VQXC_E_RELAY_COMM 0x30000015
#define VQXC_E_CONN_LIMIT 0x30000016    // the server's limit of network connections
#define VQXC_E_CANCELLED 0x30000017     // cancelled, or a background call gave way
#define VQXC_E_OTHER_CLIENTS 0x30000018 // other clients are logged in
#define VQXC_E_BUSY 0x3000001a          // the server is busy
#define VQXC_E_NET_OPEN 0x3000001b      // a network connection cannot be opened
#define VQXC_E_LOGIN 0x3000001c         // login refused ("login@path")
#define VQXC_E_TLS 0x3000001d           // TLS failure or certificate refused

// Plain codes of the library.
#define VQXC_E_NO_CREDENTIALS 2 // login or password missing
#define VQXC_E_MEMORY 4         // memory inside the channel ("mem size: %lu")
#define VQXC_E_LIST_MEMORY 8    // memory while building result lists
#define VQXC_E_RELAY_PROTOCOL 13

// Answers of the host's question callback.
#define VQXC_ANSWER_YES 0
#define VQXC_ANSWER_NO 0x20000006

// Writes code, sub-code 0, system code and the formatted text (NULL: empty) into the calling
// thread's last-error record; returns code.
int vqxc_error(int code, int system_code, const char *fmt, ...)
    __attribute__((format(printf, 3, 4)));
// The failures several parts of the library report, each with its one text.
// "access denied" (VQXC_E_ACCESS).
int vqxc_error_access_denied(void);
// "cancelled" (VQXC_E_CANCELLED).
int vqxc_error_cancelled(void);
// "mem size: <size>": memory for a buffer of size bytes.
int vqxc_error_mem_size(int code, int system_code, unsigned long size);
// "invalid buffer size": a record whose size does not match (system code 0x20000002).
int vqxc_error_buffer_size(int code);

// The meaning of one of the library's own codes (the 0x3000xxxx codes above and the plain codes
// 2, 4, 8 and 13), or NULL for any other code. The engine's status codes share the numbers of
// the 0x3000xxxx family and mean something else: a code is looked up in the table of the
// family that gave it.
const char *vqxc_error_name(int code);

// Reads the calling thread's record; any out pointer may be NULL. *text points into the
// thread's record and stays valid until its next change.
void vqxc_error_get(int *code, int *system_code, const char **text);
