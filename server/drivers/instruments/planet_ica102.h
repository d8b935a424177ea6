// dev_planet_ica102_driver: the Planet ICA102 network camera's status over UDP (port 916
// unless the path names another): an 8-byte query answered by a 247-byte datagram whose fields
// stand at fixed positions. Request 1 (param2 = planet_ica102_status_t*), up to five rounds;
// other codes give 87. The channel's open hook makes "inet:HOST" the path "inet:udp/HOST/916".
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/driver_object.h"
#include "common/driver_request.h"

#define PLANET_ICA102_PORT 916
#define PLANET_ICA102_ANSWER 247

typedef struct planet_ica102_status_t {
    uint8_t bytes35[16]; // answer bytes 35..50
    uint8_t byte51;
    uint8_t bytes52[32]; // answer bytes 52..83
    uint8_t byte84;
    uint8_t pad[2];
    uint32_t time;    // the answer's date (byte 85, M/D/Y) and time (byte 96) as seconds since 1970
    uint32_t bytes29; // answer bytes 29..32 as they came
    uint16_t bytes33; // answer bytes 33..34
    uint16_t pad2;
    uint32_t bytes135; // answer bytes 135..138
    uint32_t bytes139;
    uint32_t bytes143;
} planet_ica102_status_t;

// Request 1: the camera's status.
using planet_ica102_read_request = dev_request<1, dev_none, planet_ica102_status_t>;
static_assert(sizeof(planet_ica102_status_t) == 76, "Planet ICA102 record");

extern const dev_driver_t dev_planet_ica102_driver;

// The UDP path for a configured "inet:" path, or false (67) for any other path.
bool planet_ica102_path(const char *path, char *out, size_t size);
// The record from a whole answer.
void planet_ica102_decode(const uint8_t answer[PLANET_ICA102_ANSWER], planet_ica102_status_t *status);
int planet_ica102_open_hook(struct comm_device_t *channel, const char *path, void *user);
