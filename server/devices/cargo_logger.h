// The shipment terminal device class (type keyword CARGO-LOGGER, device type 111): one
// configured device stands for every terminal that reports to its path, served by the
// CARGO-LOGGER driver (ztdp/cargo_logger.h).
//
// Each poll asks the driver for the terminals (request 1), takes the downloaded logs
// (request 3) and stores each log as a shipment of the device: an info pack (type 23) and its
// entries (type 24) in the device's table "<site>/<device>", the input reports in the series
// "<site>/<device>/<serial>/<T|RH>" and the comments in the text table
// "<site>/<device>/<serial>/komentarz". Once the data cache is flushed the terminals, with where
// their downloads stood, are saved into the class's cache data file
// "cargo_logger_<device id>.dat" (through a temporary file), and only then are the logs
// acknowledged (request 4). At configuration the saved terminals go back to the driver
// (request 5), so that a restart neither forgets a terminal nor downloads a log again. The
// terminals' newest reports (their variables) and the alarms raised from them are kept in
// "cargo_logger_inputs_<device id>.dat" whenever they change, so that after a restart the
// variables show before the terminals report again and no alarm is raised a second time.
//
// The terminals ask the server for their shipment's comments and settings (the driver's
// callbacks, request 8): comments come from the terminal's comment table above, settings from
// the device's keys "input1_type", "input2_type" (1 temperature, 2 relative humidity, 0 none),
// "input1_alarm_lo", "input1_alarm_hi", "input2_alarm_lo", "input2_alarm_hi" (tenths of the
// input's unit).
//
// The current-data record is the receiver record (records/receiver_record.h) with one 248-byte
// unit per terminal, filled field by field; its server_keeps_data follows the device's
// automatic memory reading. Each terminal's inputs are variables "<serial>/<T|RH>" with the
// newest report of its newest log stored (invalid while the device does not communicate or
// the terminal is hidden).
//
// Locks: the device lock guards the published record and the settings the callbacks read;
// driver requests run on the poll thread without it; the callbacks run on the driver's client
// threads.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/pbuf.h"
#include "devices/device.h"
#include "devices/receiver_class.h"
#include "ztdp/cargo_logger.h"

int cargo_logger_device_query(vqxs_device_t *device, int32_t code, void *arg);

// Device functions: 2 the terminal's recorded data as a database image, 6 the terminal leaves
// the device's list. Both take the terminal's serial (u32).
#define CARGO_DEV_READ_MEMORY 2
#define CARGO_DEV_REMOVE 6
typedef receiver_unit_request_t vqxc_cargo_terminal_t;
typedef receiver_image_t vqxc_cargo_image_t;
inline int vqxc_cargo_terminal_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                         uint32_t *size) {
    return vqxc_receiver_unit_serialize(pb, mode, record, version, size);
}
inline int vqxc_cargo_image_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                      uint32_t *size) {
    return vqxc_receiver_image_serialize(pb, mode, record, version, size);
}

// One terminal as the record's 248-byte unit (times as Unix seconds): last_contact is the Unix
// time of the last contact, 0 never.
void cargo_logger_device_unit(const cargo_logger_data_t &d, uint32_t last_contact,
                              uint8_t unit[248]);

// Alarms of a terminal (the receivers' ids, the terminal's serial the parameter): 2 + input
// below its low limit, 10 + input above its high limit, by the newest report of each input of
// the terminal's newest log and that log's limits.
#define CARGO_DEV_ALARM_LOW 2
#define CARGO_DEV_ALARM_HIGH 10
// The alarm bits (bit id - 1) of a log's newest reports.
uint32_t cargo_logger_device_alarms(const cargo_logger_log_t &log);

// The newest report of each input (0, 1) of a log: its kind, value (tenths) and series name;
// valid false for an input without a kind or without reports.
struct cargo_logger_reading_t {
    bool valid = false;
    uint8_t kind = 0;
    int16_t value = 0;
    std::string series;
};
std::array<cargo_logger_reading_t, 2> cargo_logger_device_readings(const cargo_logger_log_t &log);
// The alarm bits of the given newest reports against a log's limits.
uint32_t cargo_logger_device_alarms(const std::array<cargo_logger_reading_t, 2> &readings,
                                    const cargo_logger_log_t &log);
// Variable slots of the device: two inputs of up to 512 terminals.
#define CARGO_DEV_VARS 1024

// One entry of a shipment's info pack: key and value text.
typedef receiver_pack_entry_t cargo_logger_pack_entry_t;
// The info pack id of a terminal's log: stable across downloads of the same log, positive.
int32_t cargo_logger_device_pack_id(uint32_t serial, uint32_t log_id, int32_t start);
// The entries of a log's info pack, in the order written.
std::vector<cargo_logger_pack_entry_t> cargo_logger_device_pack(uint32_t serial,
                                                                const cargo_logger_log_t &log);
// The series of a log's input (0, 1) by its kind: "T" / "RH", a second input of the same kind
// "T1" / "RH1", "" for an input without a kind.
std::string cargo_logger_device_series(const cargo_logger_log_t &log, unsigned input);
