// The storage logger device class (type keyword DEPOT-LOGGER): one configured device stands for
// the one logger (up to 15 sensors of 6 inputs, 90 inputs) that reports to its "udps:" or
// "proxy:" path, served by the DEPOT-LOGGER driver (ztdp/depot_logger.h).
//
// Each poll asks the driver for the logger's record (request 1, carrying the class's block of
// the record back to the driver), takes the downloaded logs (request 3), writes their records
// into the data cache under "<site>/<device>/<sensor name>/<input>" ("<site>/<device>/" when the
// sensor has no name) and flushes it, saves the record and the log catalogue into the class's
// cache data file "depot_logger_<device id>.dat" (through a temporary file) and only then
// acknowledges the logs (request 4). At configuration the saved record and catalogue are handed
// back to the driver (requests 5 and 7), so a restart neither forgets the logger nor stores a
// record twice.
//
// The class's block of the driver's record (bytes 1746 to 3511): byte 1746 the link state
// (2 communicating, 3 firmware this server cannot serve, 0 otherwise; the client shows its
// warning image at 3), then from byte 1748 the Unix time of the newest record stored per input
// (90 little-endian 32-bit words): records not newer are never written again.
//
// Per input: a variable when it is enabled and of a kind, and the alarms i + 1 (below its lower
// threshold) and i + 91 (above its upper threshold), each with the logger's serial as its
// parameter.
//
// Locks: the device lock guards the published record; driver requests run on the poll thread
// (and the command threads) without it.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>

#include "devices/device.h"
#include "ztdp/depot_logger.h"

#define DEPOT_DEV_ALARM_LOW 1   // + input (0..89)
#define DEPOT_DEV_ALARM_HIGH 91 // + input (0..89)
#define DEPOT_DEV_ALARMS 180
#define DEPOT_DEV_TIMEOUT_FACTOR 3u

// The class's block within the driver's record.
#define DEPOT_DEV_LINK_STATE DEPOT_D_MODEL_BLOCK
#define DEPOT_DEV_STORED (DEPOT_D_MODEL_BLOCK + 2)
#define DEPOT_DEV_LINK_COMMUNICATING 2
#define DEPOT_DEV_LINK_UNSUPPORTED 3

int depot_logger_device_query(vqxs_device_t *device, int32_t code, void *arg);

// True when input i (0..89) of the record is of a kind and enabled.
bool depot_logger_device_input_on(const uint8_t *record, unsigned input);
// The series name of input i within its sensor's table: the kind's short name ("T", "RH", "P",
// "R", "S", "SPEED", "DIR", "D"), followed by its ordinal among the sensor's inputs of the same
// kind group when the sensor has more than one of them ("T1", "T2"); "" for an input without a
// kind.
std::string depot_logger_device_series(const uint8_t *record, unsigned input);
// The full series name of input i: "<db name>/<sensor name>/<series>" when the names were read
// and the sensor's name is not empty, else "<db name>/Rejestrator <sensor> - <series>".
std::string depot_logger_device_series_path(const uint8_t *record, const char *db_name,
                                            unsigned input);
// The alarms on (bit id - 1) of a record whose report is valid: input i below / above its
// thresholds, for the enabled inputs only.
std::bitset<DEPOT_DEV_ALARMS> depot_logger_device_alarms(const uint8_t *record);
// The link state of the record: unsupported firmware when the logger named a feature level the
// driver does not serve, communicating when the logger's last contact (monotonic seconds `age`
// ago) is within its interval x factor, else 0.
uint8_t depot_logger_device_link_state(const uint8_t *record, uint64_t age, uint32_t factor);
