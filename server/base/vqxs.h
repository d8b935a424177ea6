// The engine's public C interface: the records a host fills, the host events it receives and
// the exported functions of libvqxs.so. The service host and the desktop client include this
// header and nothing else of the engine.
//
// Ownership: the host owns every record it passes in (open parameters, call record, sink);
// the engine only reads them during the call. A reply buffer belongs to the caller of
// vqxs_call; vqxs_free releases storage the engine grew inside it. The handle belongs to the
// host from a successful vqxs_open until vqxs_close.
//
// Locks: none visible here. vqxs_open, vqxs_close and restarts hold the engine's server lock
// exclusively; every other command tries it shared and answers busy (0x30000020) at once when
// it cannot have it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/pbuf.h"

// Release of this engine; loaders compare (major << 22) + (minor << 12) + patch.
#define VQXS_VERSION_MAJOR 3u
#define VQXS_VERSION_MINOR 11u
#define VQXS_VERSION_PATCH 0u
#define VQXS_VERSION_BETA 0u
#define VQXS_VERSION_YEAR 2022u
#define VQXS_VERSION_MONTH 1u
#define VQXS_VERSION_DAY 17u

// Client-server protocol numbers shown in the banner.
#define VQXS_PROTOCOL_MAJOR 1u
#define VQXS_PROTOCOL_MINOR 111u

// Rights bits of a user (one letter per user in the configuration).
#define VQXS_RIGHT_READ 0x01u
#define VQXS_RIGHT_OPERATE 0x02u
#define VQXS_RIGHT_CONFIGURE 0x04u
#define VQXS_RIGHT_ADMIN 0x08u
#define VQXS_RIGHT_WEB 0x10u

// Host events: the event number given to the host sink's callback (kind is always 1).
#define VQXS_HOST_EVENT_KIND 1
#define VQXS_EVENT_CONFIG_READ 201 // data: configuration file path with its NUL
#define VQXS_EVENT_LOG_OPEN 202    // data: log file path with its NUL
#define VQXS_EVENT_DB_OPEN 204     // data: main database path with its NUL
#define VQXS_EVENT_GROUP_OPEN 205
#define VQXS_EVENT_GROUP_CLOSE 206
#define VQXS_EVENT_OUTPUT_CREATE 207
#define VQXS_EVENT_OUTPUT_STOP 208
#define VQXS_EVENT_DATA_UP 209 // data layers up; the access points start next
#define VQXS_EVENT_DEVICES_DESTROY 210
#define VQXS_EVENT_START_DONE 212
#define VQXS_EVENT_PROGRESS 213 // length 0: started; length 1: one byte, percent done
#define VQXS_EVENT_WORK_DONE 214
#define VQXS_EVENT_PROXY 215
#define VQXS_EVENT_CACHE_INDEX 216
#define VQXS_EVENT_RESTORE 217
#define VQXS_EVENT_GROUP_STOP 218
#define VQXS_EVENT_COUNT_PROGRESS 219 // length 0: started; length 1: one byte, percent done

// Index of each entry of vqxs_open_params_t::paths.
enum {
    VQXS_PATH_CONFIG = 0, // the configuration file
    VQXS_PATH_ETC,
    VQXS_PATH_LIB,
    VQXS_PATH_LOG,
    VQXS_PATH_CACHE,
    VQXS_PATH_DATA,
    VQXS_PATH_KEYS,
    VQXS_PATH_SOUNDS,
    VQXS_PATH_BACKUP,
    VQXS_PATH_USER_SCREENS,
    VQXS_PATH_SPOOL,
    VQXS_PATH_WWW,
    VQXS_PATH_IMAGES,
    VQXS_PATH_CAMERA,
    VQXS_PATH_LOCALE,
    VQXS_PATH_COUNT
};

// Lengths of the name buffers, NUL included.
#define VQXS_USER_NAME_SIZE 34
#define VQXS_SESSION_HOST_SIZE 16

struct cfg_node_t;
// A client connection of the access points; opaque to hosts.
struct vqxs_client_t;
// An open engine instance; opaque to hosts.
typedef struct vqxs_engine_t *vqxs_handle_t;

extern "C" {

typedef struct vqxs_version_t {
    uint32_t major;
    uint32_t minor;
    uint32_t patch;
    uint32_t beta; // a beta number when nonzero
    uint32_t year;
    uint32_t month;
    uint32_t day;
} vqxs_version_t;

// Receives host events; its result goes back to the part of the engine that reported.
typedef int (*vqxs_host_callback_t)(void *user_data, int kind, int event, uint32_t length,
                                    const void *data);

typedef struct vqxs_host_sink_t {
    vqxs_host_callback_t callback;
    void *user_data;
} vqxs_host_sink_t;

typedef struct vqxs_open_params_t {
    // Called when the host must close and reopen the engine; may be NULL.
    void (*restart_callback)(void);
    // VQXS_PATH_COUNT zero-terminated strings in the order of VQXS_PATH_*.
    const char *const *paths;
    const char *user;     // login of the host's user, or NULL
    const char *password; // that user's password, or NULL
    uint8_t service;      // 1 for the service host (network server), 0 inside a client
} vqxs_open_params_t;

typedef struct vqxs_call_t {
    uint32_t command;          // 3 to 73
    uint32_t parameter;        // command 8: device number in the low 16 bits, function in the high
    pbuf_t *request;           // may be NULL; rewound before the command runs
    pbuf_t *reply;             // emptied before the command runs
    vqxs_client_t *connection; // NULL for a call from the host's process
    uint8_t rights;            // VQXS_RIGHT_* of the caller
} vqxs_call_t;

typedef struct vqxs_session_t {
    char user[VQXS_USER_NAME_SIZE];
    char host[VQXS_SESSION_HOST_SIZE];
    uint32_t login_time; // seconds since 1970
    uint8_t rights;
} vqxs_session_t;

typedef struct vqxs_restart_t {
    uint32_t mode;                 // 1 also restarts the access points; 0 and 2 leave them running
    const cfg_node_t *new_config;  // a copy replaces the current configuration; may be NULL
    uint8_t reopen_db;             // close and reopen the main measurement database
    uint8_t keep_proxy;            // leave the relay proxy link running
    const vqxs_session_t *session; // who asked for it, or NULL
} vqxs_restart_t;

const vqxs_version_t *vqxs_version(void);
// 0 and the handle in *out, or a status code (0x30000004 out of memory, 0x3000002a login
// refused, ...) with *out unchanged. *rights (may be NULL) gets the rights of the parameters'
// user, 0 without user and password.
int vqxs_open(vqxs_handle_t *out, const vqxs_host_sink_t *sink, const vqxs_open_params_t *params,
              uint8_t *rights);
// Always 0; a NULL handle is ignored.
int vqxs_close(vqxs_handle_t handle, const vqxs_host_sink_t *sink);
int vqxs_call(vqxs_handle_t handle, const vqxs_host_sink_t *sink, vqxs_call_t *call);
// Frees the storage of a reply buffer; 0x30000003 when that fails.
int vqxs_free(pbuf_t *pb);
// The calling thread's last error; each NULL pointer is skipped. Returns the code.
int vqxs_get_error(int *code, int *kind, int *system_code, const char **text);
int DllRegisterServer(void);
int DllUnregisterServer(void);

} // extern "C"

inline uint32_t vqxs_version_pack(const vqxs_version_t *v) {
    return (v->major << 22) + (v->minor << 12) + v->patch;
}

// Fills major, minor and patch; the other fields are left as they are. The minor number has
// the 10 bits between the patch and the major number: a 12-bit mask would take the major
// number's low bits into it.
inline void vqxs_version_unpack(uint32_t packed, vqxs_version_t *v) {
    v->major = packed >> 22;
    v->minor = (packed >> 12) & 0x3FFu;
    v->patch = packed & 0xFFFu;
}
