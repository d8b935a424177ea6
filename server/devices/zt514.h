// The GSM logger device class (type keyword ZT514): one configured device stands for every
// logger that reports to its path (or the one logger of a direct link), served by the ZT514
// driver (ztdp/zt514.h).
//
// Each poll asks the driver for the loggers (request 1, with the server's clock so that a
// logger's clock is set when it is a minute off and the device key "clock_sync" is not 0),
// takes the downloaded samples (request 5), writes them into the data cache under
// "<site>/<device>/<logger>/<input>" (the logger's name made safe by zt514_device_var_name, the input's series by its kind: T, T1..T4, RH, P, R, UV,
// RAIN, SPEED, DIR) and flushes it, saves the loggers into the class's cache data file
// "zt514_<device id>.dat" (through a temporary file) and only then acknowledges the samples
// (request 6). The received SMS are taken (request 15) into the device's SMS list and written
// as text records into "<site>/<device>/<logger>/SMS"; the logger's new-SMS flag stays set for
// the clients until an operator clears it (function 16). The loggers are published in the
// device's current-data record (records/zt514_record.h). At configuration the saved loggers
// are handed back to the driver (request 7), so that a restart neither forgets the loggers nor
// takes their samples again. Device function 4 answers a logger's stored series as the image
// of a database file; the other functions go to the driver as its requests of the same code.
//
// Per logger: a variable per configured input, and the alarms 1 logger missing (no contact
// for its wake-up interval times the device key "timeout_factor", default 3), i + 2 / i + 10
// input i below / above its threshold (inputs logged and of a kind), 18 external power, each
// with the logger number as its parameter.
//
// Locks: the device lock guards the class's published loggers and SMS list; driver requests
// run on the poll thread (and the command threads) without it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "devices/device.h"
#include "ztdp/zt514.h"

#define ZT514_DEV_TIMEOUT_FACTOR 3u
#define ZT514_ALARM_MISSING 1
#define ZT514_ALARM_LOW 2   // + input (0..7)
#define ZT514_ALARM_HIGH 10 // + input (0..7)
#define ZT514_ALARM_POWER 18
#define ZT514_DEV_VARS 1024
// SMS kept per device (the oldest go first).
#define ZT514_DEV_SMS_MAX 200

int zt514_device_query(vqxs_device_t *device, int32_t code, void *arg);

// Device function 4 (request: the logger number, u16): the logger's recorded samples as the
// image of a database file, the rest of the answer; empty when nothing of the logger is stored.
#define ZT514_DEV_READ_MEMORY 4

// The series name of input `channel` (0..7) of a logger with these input kinds, or "" for an
// input without a kind: the first temperature input is "T", further ones "T1".."T4".
std::string zt514_device_series(const uint8_t kinds[ZT514_CHANNELS], unsigned channel);
// A name below the device's: "<logger name>/<suffix>" with every "/" and control character of
// the logger's name replaced by "_" (vqxc_radio_series_name, as the clients build it), so that
// a name a logger supplies can never reach another logger's or device's series.
std::string zt514_device_var_name(const std::string &logger, const std::string &suffix);
// Which alarms of a logger are on (bit id - 1); a missing logger raises only alarm 1.
uint32_t zt514_device_alarms(const zt514_data_t *logger, bool missing);
// True when the last contact (Unix seconds, 0 never) is older than interval x factor seconds;
// a logger whose interval is not known yet is never missing.
bool zt514_device_missing(uint32_t now, uint32_t last_contact, uint16_t interval,
                          uint32_t factor);

// The client's 540-byte settings image (function 2, records/zt514_record.h) as the driver's
// settings record (request 2), texts cut to the driver's fields and terminated.
void zt514_device_settings_in(const uint8_t *image, zt514_settings_t *out);

// The client's record of one logger (records/zt514_record.h) filled field by field from the
// driver's record: the secrets as the driver's placeholder (hidden here once more), the time of
// the last contact in Unix seconds, and `hidden` for a removed logger.
struct vqxc_zt514_logger_t;
void zt514_device_logger_out(const zt514_data_t *logger, uint32_t last_contact,
                             vqxc_zt514_logger_t *out);
// The driver's settings record as the client's 540-byte image (the inverse of
// zt514_device_settings_in).
void zt514_device_settings_out(const zt514_settings_t *in, uint8_t *image);

// One SMS of the device's list: the logger and the message.
typedef struct zt514_device_sms_t {
    uint16_t serial;
    zt514_sms_t sms;
} zt514_device_sms_t;
// Appends the SMS of a logger not yet in the list (same time, sender and text), keeping at most
// ZT514_DEV_SMS_MAX; the number appended.
size_t zt514_device_sms_merge(std::vector<zt514_device_sms_t> *list, uint16_t serial,
                              const std::vector<zt514_sms_t> &taken);
