// dev_memmert_driver: the measured temperature and set point of a Memmert appliance over the
// network, through the maker's shared library (its file name a setting, memmert_set_library;
// default "libmemmert.so"), which exports CreateDevice, GetValue and SetValue.
//
// Requests: 1 sets the set point (param1 = memmert_set_t*), 2 reads (param2 =
// memmert_values_t*); other codes give 87. Reads within 9 s answer from the cache. The
// appliance's RemoteState decides whether reading (bit 0) and writing (bit 1) are allowed; a
// refusal is a status message in the answer for an hour, not an error. The user name and the
// password go to the library only: never into a log line.
//
// Locks: each context's mutex around its library calls and its cached answer; one process-wide
// mutex around the library's reference count (init and fini only).
#pragma once

#include <cstdint>

#include "common/driver_object.h"
#include "common/driver_request.h"
#include "common/sys/sync.h"

#define MEMMERT_SET 1
#define MEMMERT_READ 2
#define MEMMERT_LIBRARY_DEFAULT "libmemmert.so"
#define MEMMERT_E_NOT_CREATED 0x20000004

typedef struct memmert_param_t {
    char path[260]; // "inet:" and the appliance's address
    const char *user;
    const char *password;
} memmert_param_t;

typedef struct memmert_set_t {
    int32_t value;    // 0.1 °C
    uint32_t selector; // must be 1
} memmert_set_t;

typedef struct memmert_values_t {
    int16_t measured; // T1Real, 0.1 °C
    int16_t set_point; // TSet, 0.1 °C
    uint8_t set_point_invalid;
    uint8_t measured_invalid;
    char status[260]; // empty when none or older than one hour
} memmert_values_t;

// The set temperature written; the temperatures and status read.
using memmert_set_request = dev_request<MEMMERT_SET, memmert_set_t>;
using memmert_read_request = dev_request<MEMMERT_READ, dev_none, memmert_values_t>;

typedef struct memmert_ctx_t {
    sys_mutex_t lock{};
    char address[260] = {};
    char user[32] = {};
    char password[32] = {};
    uint8_t created = 0;
    char status[256] = {};
    uint32_t status_time = 0; // wall clock seconds
    memmert_values_t cached{};
    bool read_once = false;
    uint64_t read_time = 0; // monotonic seconds
    uint32_t remote_state = 0;
    bool attached = false;
} memmert_ctx_t;

extern const dev_driver_t dev_memmert_driver;
void memmert_set_library(const char *file_name);
