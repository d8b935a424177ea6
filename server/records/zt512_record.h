// The current-data records of the Wi-Fi logger devices (ZT512 and ZT527) as the engine hands
// them to clients and the desktop client decodes them, and the small request records of their
// device functions.
//
// Wire form (packet-buffer fields, little-endian): a header of the blocked byte, a spare byte,
// the direct flag (bool), a spare u32, the list revision, the change counter, the device time
// (Unix seconds), then the u16 count and the loggers. A ZT512 logger travels field by field
// (vqxc_zt512_logger_t, in its declaration order); a ZT527 logger as one raw block of 636
// bytes. Decoding keeps the held list unless the revision changed: the records are decoded in
// order into the held ones, new ones appended, held ones beyond the count left as they are.
//
// Ownership: the record's list owns its items (malloc'ed); vqxc_zt512_data_free empties it.
// Pure otherwise: no locks.
#pragma once

#include <cstdint>

#include "common/list.h"
#include "common/pbuf.h"

#define VQXC_ZT512_RECORD_VERSION 1
#define VQXC_ZT527_RECORD_VERSION 1
#define VQXC_ZT512_NAME 33
#define VQXC_ZT527_LOGGER_SIZE 636
#define VQXC_ZT512_REC_VALUES 20

// The settings one logger is given (device function 5): the interval, timeouts and back-off,
// the alarm thresholds and switches, logging, the name and the relay account.
typedef struct vqxc_zt512_settings_t {
    uint16_t interval;       // s
    uint16_t server_timeout; // 10 ms
    uint8_t router_timeout;  // 100 ms
    uint8_t back_off;
    int16_t t_lo, t_hi;        // 0.1 °C
    int16_t rh_lo, rh_hi;      // 0.1 %
    uint16_t door_time;        // s
    uint8_t alarm_delay;       // min
    uint8_t power_alarm_delay; // min
    uint8_t signal_t, signal_rh, signal_door, signal_power;
    uint8_t rec_period, meas_period; // min
    uint8_t rec_on, rec_dew_point, rec_moisture, rec_enthalpy;
    uint8_t rename;
    char name[32];
    uint8_t relay_present, relay_on;
    char relay_account[6];
    char relay_password[24];
    uint8_t change_config, change_name, change_relay;
    uint16_t serial;
} vqxc_zt512_settings_t;

// One ZT512 logger as clients see it. Fields marked spare are carried for the client's layout
// and not read by its views.
typedef struct vqxc_zt512_logger_t {
    uint8_t removed;
    uint32_t last_contact; // Unix seconds
    uint32_t spare1;
    uint16_t contact_correction;
    uint32_t spare2;
    uint16_t serial;
    uint8_t fw_major, fw_minor, fw_beta, fw_build;
    uint16_t fw_year;
    uint8_t fw_month, fw_day;
    uint16_t spare3;
    uint8_t fw_valid;
    int16_t rssi; // dBm
    uint32_t rssi_time;
    int16_t temperature, humidity, spare4, dew_point; // 0.1 °C / 0.1 %
    uint32_t spare5, spare6;
    uint16_t battery_voltage; // 0.01 V
    uint16_t server_interval; // s
    uint16_t server_timeout;  // 10 ms
    uint8_t router_timeout;   // 100 ms
    uint8_t energy_saving;
    uint32_t time;
    uint16_t page_address, page_record, router_time, server_time, awake_time;
    int8_t router_fail, server_fail;
    uint8_t rec_on, authorization, valid;
    // status 1
    uint8_t st_thermohygrometer, st_baud, st_wake_button, st_wake_usb, st_wake_alarm, st_wake_power,
        st_power_usb, st_wifi_awake, st_wifi_off, st_power_accu, st_wifi_by_usb, st_ext_range,
        st_door_sensor;
    uint8_t battery_state;
    // status 2
    uint8_t start_rej, mem_erased, overwrite, err_mis, alarm_t_lo, alarm_t_hi, alarm_rh_lo,
        alarm_rh_hi, alarm_door, latch_t_lo, latch_t_hi, latch_rh_lo, latch_rh_hi, latch_door,
        st2_reserved, alarm_power, latch_power, door_open;
    // errors
    uint8_t err_flash0, err_flash1, err_t_meas, err_rh_meas, err_clock, err_iic, low_wifi_voltage,
        latch_low_wifi_voltage, low_rec_voltage, latch_low_rec_voltage, last_conn_error;
    // recording
    uint8_t rec_period, meas_period; // min
    uint32_t last_rec_time;
    uint8_t rec_count;
    uint8_t rec_dew_point, rec_moisture, rec_enthalpy;
    int16_t rec_values[VQXC_ZT512_REC_VALUES];
    // alarm settings
    int16_t t_lo, t_hi, rh_lo, rh_hi;
    uint16_t door_min_time;
    uint8_t alarm_delay, power_alarm_delay;
    uint8_t t_alarm_on, rh_alarm_on, door_alarm_on, power_alarm_on;
    uint32_t commands_sent, comm_errors;
    uint32_t spare7;
    uint16_t spare8;
    uint8_t spare9;
    uint8_t spare10;
    uint8_t link_state; // 2 connected, 3 firmware not supported
    uint8_t mem_fill_unknown;
    uint16_t mem_fill; // 0.1 %
    char name[VQXC_ZT512_NAME];
    uint8_t has_humidity, has_door;
    uint16_t spare11;
    uint8_t spare12, spare13;
    // the pending settings write and its flag, the current name and relay sections
    vqxc_zt512_settings_t pending;
    uint8_t settings_pending;
    // The other orders waiting for the logger's next contact, in the driver's order: read the
    // version, clear the logging memory, the alarms, the error flags and the counters.
    uint8_t pending_version, pending_clear_memory, pending_clear_alarms, pending_clear_errors,
        pending_clear_counters;
    uint8_t name_rename;
    char current_name[VQXC_ZT512_NAME];
    uint8_t relay_present, relay_on;
    uint8_t relay_account[6];
    uint8_t relay_password[24];
} vqxc_zt512_logger_t;

// One ZT527 logger: its raw block (offsets in zt527 terms, see the model).
typedef struct vqxc_zt527_logger_t {
    uint8_t block[VQXC_ZT527_LOGGER_SIZE];
} vqxc_zt527_logger_t;

// The reply of the Wi-Fi module's firmware update (device function 4): the update log as a
// string (NULL-able on the wire: an empty log travels as length 0) and the success flag.
#define VQXC_ZT512_FW_LOG 8192
typedef struct vqxc_zt512_fw_reply_t {
    char log[VQXC_ZT512_FW_LOG];
    uint8_t success;
} vqxc_zt512_fw_reply_t;

// The Wi-Fi module's configuration (device functions 2 and 3): one raw block of 452 bytes,
// little-endian, passed through as the module's fields (see the device class).
#define VQXC_ZT512_WIFI_SIZE 452
typedef struct vqxc_zt512_wifi_t {
    uint8_t block[VQXC_ZT512_WIFI_SIZE];
} vqxc_zt512_wifi_t;

// A ZT527 logger's settings (device function 5): one raw block of 136 bytes, the logger number
// in its last two bytes.
#define VQXC_ZT527_SETTINGS_SIZE 136
typedef struct vqxc_zt527_settings_t {
    uint8_t block[VQXC_ZT527_SETTINGS_SIZE];
} vqxc_zt527_settings_t;

// Settings written to a group of loggers (device function 22): the settings of the logger they
// were edited on (its number in settings.serial), whether the logging, alarm and connection
// settings also go to the other chosen loggers, and the chosen loggers' numbers.
#define VQXC_ZT512_GROUP_MAX 4096
typedef struct vqxc_zt512_group_settings_t {
    vqxc_zt512_settings_t settings;
    uint8_t apply_logging, apply_alarms, apply_connection;
    uint16_t count;
    uint16_t serials[VQXC_ZT512_GROUP_MAX];
} vqxc_zt512_group_settings_t;

// The ZT527's (device function 22): its raw settings block, then as the ZT512's.
typedef struct vqxc_zt527_group_settings_t {
    uint8_t block[VQXC_ZT527_SETTINGS_SIZE];
    uint8_t apply_logging, apply_alarms, apply_connection;
    uint16_t count;
    uint16_t serials[VQXC_ZT512_GROUP_MAX];
} vqxc_zt527_group_settings_t;

// The Wi-Fi module's network test (device function 20 of both models, no request): eight texts,
// each the answer of one step as the module or the system gave it (empty when the step failed
// or did not run): the logger's pings to its gateway and to the server, the interface and
// address lines, the join's answer, the association state, the Wi-Fi settings, the visible
// networks and the server's ping to the logger.
#define VQXC_ZT512_DIAG_TEXT 4096
typedef struct vqxc_zt512_wifi_diag_t {
    char ping_gateway[VQXC_ZT512_DIAG_TEXT];
    char ping_server[VQXC_ZT512_DIAG_TEXT];
    char ip_data[VQXC_ZT512_DIAG_TEXT];
    char conn_call[VQXC_ZT512_DIAG_TEXT];
    char assoc[VQXC_ZT512_DIAG_TEXT];
    char wifi_settings[VQXC_ZT512_DIAG_TEXT];
    char networks[VQXC_ZT512_DIAG_TEXT];
    char ping_from_server[VQXC_ZT512_DIAG_TEXT];
} vqxc_zt512_wifi_diag_t;

// The held current-data record of both models.
typedef struct vqxc_zt512_data_t {
    list_t loggers; // owning: vqxc_zt512_logger_t or vqxc_zt527_logger_t items
    uint32_t revision;
    uint32_t changes;
    uint32_t spare;
    uint32_t now;
    uint8_t memory_blocked;
    uint8_t spare_byte;
    uint8_t direct;
} vqxc_zt512_data_t;

// The codecs of the two records (vqxc_zt512_data_t*): versions above the model's are refused
// with 87; decoding a count past what the buffer holds gives 13, an allocation failure 8.
int vqxc_zt512_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size);
int vqxc_zt527_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size);
// One ZT512 logger alone (vqxc_zt512_logger_t*).
int vqxc_zt512_logger_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                uint32_t *size);
// The settings of device function 5 (vqxc_zt512_settings_t*).
int vqxc_zt512_settings_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                  uint32_t *size);
// The logger-number request of the functions that name one logger (uint16_t*).
int vqxc_zt512_logger_request_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                        uint32_t *size);
// The Wi-Fi module block (vqxc_zt512_wifi_t*).
int vqxc_zt512_wifi_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size);
// The ZT527 settings block (vqxc_zt527_settings_t*).
int vqxc_zt527_settings_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                  uint32_t *size);
// The firmware update's reply (vqxc_zt512_fw_reply_t*).
int vqxc_zt512_fw_reply_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                  uint32_t *size);
// The group settings of both models (vqxc_zt512_group_settings_t*, vqxc_zt527_group_settings_t*):
// a count above VQXC_ZT512_GROUP_MAX is refused with 13.
int vqxc_zt512_group_settings_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                        uint32_t *size);
int vqxc_zt527_group_settings_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                        uint32_t *size);
// The network test's reply (vqxc_zt512_wifi_diag_t*).
int vqxc_zt512_wifi_diag_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                   uint32_t *size);
// Empties the record's list (the record itself stays).
void vqxc_zt512_data_free(vqxc_zt512_data_t *data);
