// The records of the ZT672 humidity and temperature controller that engine and desktop client
// exchange, raw blocks laid out by offset (integers little-endian):
//
// Configuration (device functions 4 read, 2 write; 112 bytes): 0 address mode (0 manual, 2
// DHCP), 4, 8, 12, 16 IPv4 address, mask, gateway, name server; 20 name-server mode (0 off,
// 1 user, 2 DHCP); 24..27 link by auto-negotiation, 10 Mbit/s, 100 Mbit/s, full duplex; 28 the
// one admitted client; 32 access restriction (0 none, 1 that client); 36 registration in the
// finder; 37 NTP mode; 38 NTP server (char[33]); 71 change the password settings; 72 password
// required; 73 password (char[17], 5..16 ASCII characters); 90 device name (char[17]); 107
// RH alarm threshold, 108 RH maximum, 109 RH minimum, 110 T maximum.
//
// Current data (460 bytes, version 1): 0 identity word, 2 firmware minor and 3 major, 4 a
// further word, 6 protocol version, 8 serial, 10 MAC, 16 model (4 A, 5 AT, 6 AC); 20 T and 24
// RH (int32, tenths; 0x80000000 missing); 28..31 T present, RH present, T error, RH error; 32
// heater and 36 dehumidifier hours (tenths of a second), 40 a further counter, 44 a further
// word, 46 sensor serial, 48 sensor type (char[11]); 59..61 normal, dehumidifier and heater
// on; 84 the controller's clock; 88 the log index; 92 the configuration as above, its
// password bytes (71..89) cleared but for the password-required flag; 204 and 332 the T and RH
// history (int16 x 64, tenths, newest first, 0x8000 missing).
//
// Pure: no locks, no ownership.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/pbuf.h"

#define VQXC_ZT672_RECORD_VERSION 1
#define VQXC_ZT672_RECORD_SIZE 460
#define VQXC_ZT672_CONFIG_SIZE 112
#define VQXC_ZT672_FUNC_SET_CONFIG 2
#define VQXC_ZT672_FUNC_GET_CONFIG 4
#define VQXC_ZT672_HISTORY 64
#define VQXC_ZT672_MISSING 0x80000000u

typedef struct zt672_config_record_t {
    uint32_t address_mode;
    uint8_t ip[4], mask[4], gateway[4], dns[4];
    uint32_t dns_mode;
    uint8_t link_auto, link_10, link_100, full_duplex;
    uint8_t client[4];
    uint32_t access_limit;
    uint8_t finder_registration;
    uint8_t ntp_mode;
    char ntp_server[33];
    uint8_t change_password;
    uint8_t password_required;
    char password[17];
    char name[17];
    uint8_t rh_alarm, rh_max, rh_min, t_max;
    uint8_t reserved;
} zt672_config_record_t;

static_assert(sizeof(zt672_config_record_t) == VQXC_ZT672_CONFIG_SIZE, "112 bytes");
static_assert(offsetof(zt672_config_record_t, ntp_server) == 38 &&
                  offsetof(zt672_config_record_t, change_password) == 71 &&
                  offsetof(zt672_config_record_t, password) == 73 &&
                  offsetof(zt672_config_record_t, name) == 90 &&
                  offsetof(zt672_config_record_t, rh_alarm) == 107,
              "the configuration's offsets");

typedef struct zt672_data_t {
    uint16_t id_word;
    uint16_t firmware; // low byte minor, high byte major
    uint16_t word4;
    uint16_t protocol;
    uint16_t serial;
    uint8_t mac[6];
    uint32_t model;
    int32_t t, rh;
    uint8_t t_present, rh_present, t_error, rh_error;
    uint32_t heater_hours, dehumidifier_hours, counter40;
    uint16_t word44;
    uint16_t sensor_serial;
    char sensor_type[11];
    uint8_t normal_on, dehumidifier_on, heater_on;
    uint8_t reserved62[22];
    int32_t current_time;
    uint32_t log_index;
    zt672_config_record_t config;
    int16_t t_history[VQXC_ZT672_HISTORY];
    int16_t rh_history[VQXC_ZT672_HISTORY];
} zt672_data_t;

static_assert(sizeof(zt672_data_t) == VQXC_ZT672_RECORD_SIZE, "the ZT672 record's size");
static_assert(offsetof(zt672_data_t, serial) == 8 && offsetof(zt672_data_t, model) == 16 &&
                  offsetof(zt672_data_t, sensor_serial) == 46 &&
                  offsetof(zt672_data_t, normal_on) == 59 &&
                  offsetof(zt672_data_t, current_time) == 84 &&
                  offsetof(zt672_data_t, config) == 92 &&
                  offsetof(zt672_data_t, t_history) == 204 &&
                  offsetof(zt672_data_t, rh_history) == 332,
              "the current data's offsets");

int vqxc_zt672_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size);
int vqxc_zt672_config_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                uint32_t *size);
