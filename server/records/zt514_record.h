// The request records of the ZT514 GSM logger device's functions that carry more than a logger
// number: the settings of function 2 (a 540-byte memory image, sent field by field) and the
// operator code of function 19 (one fixed block of 34 bytes: the logger number, little-endian,
// then the code in 32 characters, zero-terminated).
//
// Pure: no state, no locks.
#pragma once

#include <cstdint>

#include "common/pbuf.h"

#define VQXC_ZT514_SETTINGS_SIZE 540
// Offsets of the settings image (little-endian numbers, one byte per flag).
#define VQXC_ZT514_S_INTERVAL 0    // u16, s
#define VQXC_ZT514_S_SWITCHES1 2   // 16 flags: alarm signalling of inputs 1-8, power loss,
                                   // SMS to numbers 1-4, logging, proxy, energy saving
#define VQXC_ZT514_S_SWITCHES2 18  // 12 flags: store DP, WM, ENT, rain 0.2 mm, inputs 1-8 on
#define VQXC_ZT514_S_LOGGING 32    // 60 bytes: logging period, measurement period, the rest
#define VQXC_ZT514_S_LOW 92        // 8 x i16
#define VQXC_ZT514_S_HIGH 108      // 8 x i16
#define VQXC_ZT514_S_DELAYS 124    // input alarm delay, power alarm delay (min)
#define VQXC_ZT514_S_RENAME 126
#define VQXC_ZT514_S_NAME 127      // 32
#define VQXC_ZT514_S_PROXY 159
#define VQXC_ZT514_S_ACCOUNT 160   // 6
#define VQXC_ZT514_S_PASSWORD 166  // 24
#define VQXC_ZT514_S_GSM 190
#define VQXC_ZT514_S_PIN 191       // 6
#define VQXC_ZT514_S_TEXTS 197     // 5 x 50: APN, APN user, APN password, server, port
#define VQXC_ZT514_S_NUMBERS 447   // 5 x 16: SMSC, SMS numbers 1-4
#define VQXC_ZT514_S_CHANGES 527   // 8 flags: name, proxy, GSM, connection, switches-1,
                                   // switches-2, logging, thresholds
#define VQXC_ZT514_S_SERIAL 536    // u16

typedef struct vqxc_zt514_settings_t {
    uint8_t image[VQXC_ZT514_SETTINGS_SIZE];
} vqxc_zt514_settings_t;

#define VQXC_ZT514_USSD_SIZE 34
#define VQXC_ZT514_USSD_CODE 32

typedef struct vqxc_zt514_ussd_t {
    uint16_t serial;
    char code[VQXC_ZT514_USSD_CODE]; // decoded: always terminated
} vqxc_zt514_ussd_t;

// Codec of function 2's request: the logger number, the interval, the flags, the logging block
// raw, the thresholds as (low i, high i), the delays, rename and the name (a string of at most
// 31 characters), proxy flag, account and password (blocks of 6 and 24), GSM flag, PIN (block
// of 6), the five texts (blocks of 50), the five numbers (blocks of 16), the change flags.
// Decoded texts are always terminated within their fields.
int vqxc_zt514_settings_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                  uint32_t *size);
// Codec of function 19's request (vqxc_record_codec_t).
int vqxc_zt514_ussd_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                              uint32_t *size);
