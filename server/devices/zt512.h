// The Wi-Fi logger device class (type keyword ZT512): one configured device stands for every
// logger that reports to its path (or the one logger of a direct link), served by the ZT512
// driver (ztdp/zt512.h).
//
// Each poll asks the driver for the loggers (request 1), turns them into the device's
// current-data record (records/zt512_record.h: the header and the list of loggers), takes the
// downloaded measurements (request 9), writes them into the data cache under
// "<site>/<device>/<logger>/T", ".../RH" and, for a logger with a door input, ".../DOOR" (the
// logger's name with "/" and control characters made "_", zt512_device_series_name) and
// flushes it, saves the loggers into the class's cache data file "zt512_<device id>.dat" and
// only then acknowledges the measurements (request 10). At configuration the saved loggers are
// handed back to the driver (request 11), so that a restart neither forgets the loggers nor
// takes their measurements again.
//
// Per logger: the variables "<logger>/T" and "<logger>/RH", the memory fill (tenths of a percent
// of the 508-page ring below the page being written; 1000 once the ring has wrapped; unknown
// for a page outside the ring), the link state (connected while the last contact is younger than
// the logger's interval times the device key "timeout_factor", default 3) and the alarms 1
// logger missing, 2/3 temperature below/above, 4/5 humidity below/above, 6 external power and 7
// door, each with the logger number as its parameter.
//
// Locks: the device lock guards the class's state and its held record; driver requests run on
// the poll thread (and the command threads) without it.
#pragma once

#include <cstdint>
#include <string>

#include "devices/device.h"
#include "records/zt512_record.h"
#include "ztdp/wifly.h"

// Default of the device key "timeout_factor".
#define ZT512_DEV_TIMEOUT_FACTOR 3u
// Alarm ids of one logger (the parameter is the logger number).
#define ZT512_ALARM_MISSING 1
#define ZT512_ALARM_T_LO 2
#define ZT512_ALARM_T_HI 3
#define ZT512_ALARM_RH_LO 4
#define ZT512_ALARM_RH_HI 5
#define ZT512_ALARM_POWER 6
#define ZT512_ALARM_DOOR 7
#define ZT512_ALARM_COUNT 7
// Variables a device publishes at most (a ZT512 logger has two, a ZT527 one per input).
#define ZT512_DEV_VARS 1024

// The class query functions (registry rows "ZT512" and "ZT527": one class over a row of each
// model's own parts).
int zt512_device_query(vqxs_device_t *device, int32_t code, void *arg);
int zt527_device_query(vqxs_device_t *device, int32_t code, void *arg);

// The memory fill of a logger writing page `page` with the ring wrapped `cycle` times: tenths
// of a percent, or false when the page is outside the ring.
bool zt512_device_mem_fill(uint16_t page, uint16_t cycle, uint16_t *fill);
// A value's name below the device, "<logger name>/<suffix>", the name made safe as every class
// of loggers that name themselves does (vqxc_radio_series_name): a "/" of a logger's name can
// never point at another logger's series.
std::string zt512_device_series_name(const std::string &logger_name, const char *suffix);
// Link state: 2 when the last contact (Unix seconds, 0 never) lies at most interval x factor
// seconds before now, else 0; 3 for a logger whose firmware the driver does not serve fully.
uint8_t zt512_device_link_state(uint32_t now, uint32_t last_contact, uint16_t interval,
                                uint32_t factor, bool unsupported);
// The Wi-Fi module's configuration between the clients' 452-byte block (little-endian: the
// four addresses, the server's address, name and port, DHCP, SSID, key, channel, antenna, rate,
// then the module's version, MAC text and its valid flag at 426, 428 and 448) and the driver's
// record. Texts are cut to their fields and always terminated.
void zt512_device_wifi_from_block(const uint8_t block[VQXC_ZT512_WIFI_SIZE], wifly_config_t *out);
void zt512_device_wifi_to_block(const wifly_config_t *in, uint8_t block[VQXC_ZT512_WIFI_SIZE]);
// Which of the alarms 1..7 of a logger are on (bit id-1).
uint32_t zt512_device_alarms(const vqxc_zt512_logger_t *logger);
// The door of a door logger (the second channel a door input): open when the newest recent
// pair's second value is not 0; its alarm when it has stood open, by the logger's clock, at
// least the door time (E5, s) since the first of the newest run of open pairs (one logging
// interval apart). Both 0 for a logger without the door input or without recent pairs.
struct zt512_status_t;
void zt512_device_door(const zt512_status_t *status, uint8_t *open, uint8_t *alarm);
// The ZT527's: its ring of 254 pages from page 2; alarms 1 logger missing, 2 + i and 10 + i
// input i below / above its limit (for an enabled input of a kind), 18 external power, from
// the logger's 636-byte block (bit id-1).
bool zt527_device_mem_fill(uint16_t page, uint16_t cycle, uint16_t *fill);
uint32_t zt527_device_alarms(const uint8_t *block);
