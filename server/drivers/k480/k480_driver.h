// dev_k480_driver: reads one K480 sensor.
//
// The sensor sends its answer frame by itself on a 300 baud 7N1 line (a serial port, a USB
// serial cable or a module's K480 sub-channel on a "device:" path); the driver listens, checks
// parity and checksum, decodes the frame (k480_frame.h) and keeps the last reading for the
// device class. Frames that piled up between polls are read at once and the newest good one is
// the reading; without one the driver waits for the next frame. On a "demo:" path it
// simulates a sensor of the model named by the open's class parameter (the device's type
// keyword, a text) with slowly drifting values.
//
// Requests, each a kind below (common/driver_request.h: callers make them with
// dev_request_make, the driver's table checks their records before anything is sent):
//   k480_read_request (1)   answer k480_data_t: read (or simulate) one reading; 0 or the error
//   k480_cmd0_request (2)   no records: send the command 0x01 '0' CR (on the wire 0x01 0x70 0x0D)
//   k480_cmd1_request (3)   no records: send the command 0x01 '1' CR (on the wire 0x01 0x31 0x0D)
//   other codes, and records of other sizes: 87
// Results: 1460 no complete frame in time, 13 bad checksum/parity/overlong frame, channel errors
// as they come. Open: 2 for a "demo:" type keyword without a simulated model.
//
// The device class may set packet_timeout_ms and char_timeout_ms after open (its "packet_timeout"
// and "char_timeout" keys). Requests arrive one at a time (the comm path's access queue); the
// reading lock guards last/valid for readers outside a request (k480_last_reading).
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "common/driver_object.h"
#include "common/driver_request.h"
#include "common/sys/sync.h"
#include "k480/k480_frame.h"

#define K480_REQ_READ 1
#define K480_REQ_CMD0 2
#define K480_REQ_CMD1 3

using k480_read_request = dev_request<K480_REQ_READ, dev_none, k480_data_t>;
using k480_cmd0_request = dev_request<K480_REQ_CMD0>;
using k480_cmd1_request = dev_request<K480_REQ_CMD1>;

#define K480_PACKET_TIMEOUT_MS 6000
#define K480_CHAR_TIMEOUT_MS 500
#define K480_PACKET_TIMEOUT_ZT633_MS 15000
#define K480_RECEIVE_BUFFER 256
#define K480_SIM_FIRST_SERIAL 12345

// The state of one simulated value. Each channel owns its pseudo-random generator.
typedef struct k480_sim_channel_t {
    float minimum = 0;
    float maximum = 0;
    float value = 0;
    float centre = 0;
    uint8_t pull = 0;      // percent
    uint8_t amplitude = 0;
    uint32_t last_step = 0; // seconds of the monotonic tick
    float velocity = 0;
    uint8_t unseeded = 1;
    uint32_t seed = 0;
    uint32_t rng = 0; // the generator's state once seeded
} k480_sim_channel_t;

// Driver context, constructed by driver_object_create.
typedef struct k480_ctx_t {
    struct comm_device_t *comm = nullptr;
    uint32_t sim_kind = 0; // 0 real sensor, else the kind the simulator produces
    std::vector<k480_sim_channel_t> sim;
    uint32_t packet_timeout_ms = K480_PACKET_TIMEOUT_MS;
    uint32_t char_timeout_ms = K480_CHAR_TIMEOUT_MS;
    k480_data_t last{};
    sys_mutex_t lock{};
    uint8_t valid = 0;
    uint64_t last_time_ms = 0;
    uint16_t sim_serial = 0;
} k480_ctx_t;

extern const dev_driver_t dev_k480_driver;

int dev_k480_init(void *ctx);
int dev_k480_fini(void *ctx);
int dev_k480_open(void *ctx, const dev_driver_open_t *open);
int dev_k480_close(void *ctx);
int dev_k480_call(void *ctx, dev_driver_request_t *request);

// Copies the last reading under the reading lock; true when the last read was valid.
bool k480_last_reading(k480_ctx_t *ctx, k480_data_t *out);

// Simulator pieces, public for tests and the module drivers' demo paths.
// The number of models of the simulator table and the keyword of row i (NULL past the end).
size_t k480_sim_model_count(void);
const char *k480_sim_model_keyword(size_t index);
// The kind the model produces, or 0 when the keyword is not in the table.
uint32_t k480_sim_model_kind(const char *keyword);
// One step of a simulated value at the monotonic second `now_sec`.
float k480_sim_step(k480_sim_channel_t *channel, uint32_t now_sec);
// Fills `data` (whose kind is set) from the simulator channels; an unsimulated kind gets kind 0.
void k480_simulate(k480_data_t *data, std::vector<k480_sim_channel_t> &channels,
                   uint16_t serial, uint32_t now_sec);
