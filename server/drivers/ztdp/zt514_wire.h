// The ZT514 GSM logger's records on the wire: the status words decoded into the status block,
// the settings blocks written and their echoes, the configuration page, the recording memory
// (pages with their checksums, the page-pair chunk plan, the samples of pages and of the
// partial page), the firmware comparisons, the modem's message listing, the SMS test and the
// "+CUSD:" answer of an operator code.
//
// Pure functions over caller-owned records: no state, no locks, any thread may call them.
// Every reader checks lengths first and gives 13 for anything malformed.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "ztdp/ztdp_packet.h"

// The logger counts seconds (its clock) and minutes (memory pages) from 2012-01-01 00:00 UTC.
#define ZT514_EPOCH 1325376000u

#define ZT514_CHANNELS 8
#define ZT514_STATUS_WORDS 72 // words 0..71; the direct read asks for 44
#define ZT514_DIRECT_STATUS_WORDS 44
#define ZT514_PAGE_SIZE 256
#define ZT514_PAGES 256
#define ZT514_RING_FIRST 2 // pages 2..255 form the ring of recording pages
#define ZT514_RING_PAGES 254
#define ZT514_IMAGE_SIZE (ZT514_PAGES * ZT514_PAGE_SIZE)
#define ZT514_PARTIAL_VALUES 24
#define ZT514_NAME_SIZE 32
#define ZT514_SERVER1_SIZE 6
#define ZT514_SERVER2_SIZE 25
#define ZT514_CODE_SIZE 6
#define ZT514_TEXT_SIZE 50
#define ZT514_NUMBER_SIZE 16
#define ZT514_USER_DATA_SIZE 186
#define ZT514_MODEM_TEXT_SIZE 21
#define ZT514_OPERATOR_CODE_SIZE 30 // the driver's field; at most 29 characters
#define ZT514_SMS_TEXT_SIZE 161
#define ZT514_SMS_SENDER_SIZE 21
#define ZT514_WRITE_MAX 194 // data bytes of one configuration write
#define ZT514_CONFIG_BLOCK 42

// Packet types of the logger's commands.
#define ZT514_TYPE_STATUS 0x81
#define ZT514_TYPE_CLOCK 0x82
#define ZT514_TYPE_CLEAR 0x83
#define ZT514_TYPE_GSM_MODE 0x84
#define ZT514_TYPE_WRITE 0x85
#define ZT514_TYPE_PARAMETER 0x86
#define ZT514_TYPE_PAGE 0x87
#define ZT514_TYPE_SMS 0x88
#define ZT514_TYPE_PAIRS 0x89
#define ZT514_TYPE_OPERATOR 0x8A

// Addresses of the configuration writes.
#define ZT514_ADDR_CONFIG 0
#define ZT514_ADDR_SERVER 256
#define ZT514_ADDR_NAME 288
#define ZT514_ADDR_USER 320

// SMS sub-commands.
#define ZT514_SMS_READ 1
#define ZT514_SMS_DELETE 2
#define ZT514_SMS_MODEM_TEXT 3
#define ZT514_SMS_TEST 5

// Flags of the GSM-mode command.
#define ZT514_CLEAR_FIFO 0x01
#define ZT514_CLEAR_ALARMS 0x02
#define ZT514_CLEAR_ERRORS 0x04
#define ZT514_CLEAR_COUNTERS 0x08

#define ZT514_E_DATA 13
#define ZT514_E_STATE 0x20000002
#define ZT514_E_NOT_READY 1237
#define ZT514_E_SMS_UNREAD 0x20000006

// Places in the word-4 flags.
#define ZT514_W4_SLOW 4           // bit 3: the logger answers slowly
#define ZT514_W4_LATCHED 9        // bit 7: a further latched alarm
#define ZT514_W4_GSM_STATE 11     // 4 x bit 9 + 2 x bit 10 + bit 11
#define ZT514_W4_NO_DOWNLOAD 12   // bit 12
#define ZT514_W4_NOTHING 14       // bit 14: nothing to download
#define ZT514_W4_WRAPPED 15       // bit 15: the memory has wrapped
// Places in the word-5 flags.
#define ZT514_W5_MODEM_READY 13 // bit 12 of newer firmware
#define ZT514_W5_SMS_PRESENT 14 // bit 13
// Places in the word-17 flags of the four SMS-number enable flags (bits 9, 10, 14, 15).
#define ZT514_W17_SMS1 9
#define ZT514_W17_SMS2 10
#define ZT514_W17_SMS3 11
#define ZT514_W17_SMS4 12

// The status block: every field a status answer sets, replaced as one block.
typedef struct zt514_status_t {
    uint8_t kinds[ZT514_CHANNELS]; // 0 off, 1-2 temperature, 3 humidity, 4-5 pressure, ...
    uint8_t logged_count;
    uint8_t alarm_a[ZT514_CHANNELS], alarm_b[ZT514_CHANNELS];
    uint8_t latched_a[ZT514_CHANNELS], latched_b[ZT514_CHANNELS];
    uint8_t w4[16];
    uint8_t w5[17];
    uint8_t w6[14];
    uint16_t values[ZT514_CHANNELS];
    uint8_t w15_low, w15_high;
    uint16_t w16;
    uint8_t w17[16];
    uint8_t w18[12]; // publish dew point, mixing ratio, enthalpy, bit 4; channel-logged 1..8
    uint8_t period, w19_high; // logging period in minutes
    int32_t partial_time;     // s since 1970, 0 none
    uint8_t partial_count;
    uint16_t partial_values[ZT514_PARTIAL_VALUES];
    uint16_t threshold_a[ZT514_CHANNELS], threshold_b[ZT514_CHANNELS];
    uint8_t w20_low, w20_high;
    int32_t logger_time; // s since 1970
    uint16_t current_page;
    uint16_t wrap_counter;
    uint8_t times[4];    // GSM, GPRS, to the server, whole handling (s)
    uint8_t counters[4];
    uint8_t gsm_signal;  // -dBm
    uint8_t config_counter;
    int16_t dew_point;     // 0.1 °C
    int32_t mixing_ratio;  // 0.01 g/kg
    int32_t enthalpy;      // 0.1 kJ/kg
    uint8_t derived_valid;
    uint8_t derived_alarm;
    uint8_t valid;
} zt514_status_t;

// The settings a client writes (request 2); the serial follows as the last field.
typedef struct zt514_settings_t {
    uint16_t w16;
    uint8_t w17[16];
    uint8_t w18[4];
    uint8_t logged[ZT514_CHANNELS];
    uint8_t period, w19_high;
    uint8_t unused[58];
    uint16_t threshold_a[ZT514_CHANNELS], threshold_b[ZT514_CHANNELS];
    uint8_t w20_low, w20_high;
    char name[ZT514_NAME_SIZE];
    char server1[ZT514_SERVER1_SIZE];
    char server2[ZT514_SERVER2_SIZE]; // the relay password
    char code[ZT514_CODE_SIZE];       // the SIM PIN
    char texts[5][ZT514_TEXT_SIZE];   // APN, user, password, server address, port
    char numbers[5][ZT514_NUMBER_SIZE];
    uint8_t name_changed, server_changed, user_changed;
    uint8_t block0_changed[5];
    uint32_t serial;
} zt514_settings_t;

// The user data of the configuration page (the GSM settings).
typedef struct zt514_user_data_t {
    uint8_t valid;
    char code[ZT514_CODE_SIZE];
    char texts[5][ZT514_TEXT_SIZE];
    char numbers[5][ZT514_NUMBER_SIZE];
} zt514_user_data_t;

// One measurement.
typedef struct zt514_record_t {
    int32_t time; // s since 1970
    uint16_t values[ZT514_CHANNELS];
    uint8_t present[ZT514_CHANNELS];
    int16_t dew_point;
    int32_t mixing_ratio;
    int32_t enthalpy;
    uint8_t publish_dew_point, publish_mixing_ratio, publish_enthalpy;
} zt514_record_t;

// One received SMS.
typedef struct zt514_sms_t {
    int32_t time; // the message's local time as mktime gives it
    char text[ZT514_SMS_TEXT_SIZE];
    char sender[ZT514_SMS_SENDER_SIZE];
} zt514_sms_t;

// A logger time (seconds since 2012) as seconds since 1970, or 0 when a signed 32-bit time
// cannot hold it (after 2038): such a time is taken as none.
int32_t zt514_time(uint64_t since_2012);

// Firmware a.b.c or older (major, minor and patch weighed 10000, 100, 1).
bool zt514_firmware_at_most(const ztdp_version_t *v, unsigned a, unsigned b, unsigned c);
// Firmware 1.0.5 build 5 or older; a build of 0 (a release) is later than every build.
bool zt514_firmware_pairs_unknown(const ztdp_version_t *v);

// A status answer {first word, count, count little-endian words} decoded into a fresh status
// block (words not present are 0), with the logged channel count, derived values and the valid
// flag. 13 when the length is not 2 x count + 2 or a word passes 71.
int zt514_status_decode(const uint8_t *payload, uint32_t length, const ztdp_version_t *firmware,
                        zt514_status_t *out);
// Words 2-6 of a clear-memory answer into the alarm and flag fields of the block.
void zt514_status_flags(const uint16_t words[5], const ztdp_version_t *firmware,
                        zt514_status_t *s);
// The channels counted as logged: a non-zero kind and its logged flag (firmware 1.0.2 or older:
// every configured channel).
void zt514_count_logged(zt514_status_t *s, const ztdp_version_t *firmware);
// Dew point, mixing ratio and enthalpy of the status's pair of logged temperature and humidity
// channels, with the derived-values flag and the derived alarm.
void zt514_status_derived(zt514_status_t *s);

// Block 0 of a settings write: 42 bytes from the settings for the logger's firmware.
void zt514_config_encode(const zt514_settings_t *st, const ztdp_version_t *firmware,
                         uint8_t out[ZT514_CONFIG_BLOCK]);
// The echo of a block-0 write (its data words are status words 16-36); 13 for a word past 20.
int zt514_config_decode(const uint8_t *data, uint32_t length, const ztdp_version_t *firmware,
                        zt514_status_t *s);
// The server text pair "%s:%s" zero-padded to 32 bytes; 87 when it does not fit.
int zt514_server_encode(const char *first, const char *second, uint8_t out[32]);
// The 32 bytes of the server text pair: before the first ':' (at most 5 characters) and after
// it (at most 23); without ':' the text is the first part.
void zt514_server_decode(const uint8_t in[32], char first[ZT514_SERVER1_SIZE],
                         char second[ZT514_SERVER2_SIZE]);
// The name: at most 31 characters, leading blanks skipped, trailing blanks removed.
void zt514_name_decode(const uint8_t in[32], char name[ZT514_NAME_SIZE]);
// The 186-byte user-data block: texts joined by the three characters "," (cut to 49);
// numbers 4 and 5 only for firmware newer than 1.0.4.
void zt514_user_encode(const char code[ZT514_CODE_SIZE], const char texts[5][ZT514_TEXT_SIZE],
                       const char numbers[5][ZT514_NUMBER_SIZE], const ztdp_version_t *firmware,
                       uint8_t out[ZT514_USER_DATA_SIZE]);
void zt514_user_decode(const uint8_t in[ZT514_USER_DATA_SIZE], const ztdp_version_t *firmware,
                       zt514_user_data_t *out);

// The checksum of a recording page of n values a sample and h samples: the 16-bit sum of
// bytes 0 to 8 + 2nh - 1 without bytes 6 and 7.
uint16_t zt514_page_checksum(const uint8_t page[ZT514_PAGE_SIZE], uint32_t n, uint32_t h);
// The channels recorded in a page (mask bit and a configured kind); 0 for a page that is not
// used (no channel, too many samples, a wrong checksum, an old firmware's page without bit 7).
uint32_t zt514_page_channels(const uint8_t page[ZT514_PAGE_SIZE], const zt514_status_t *s,
                             const ztdp_version_t *firmware, uint8_t present[ZT514_CHANNELS]);
// The ring page after a page (255 → 2).
uint16_t zt514_next_page(uint16_t page);
// The oldest recording page of the status.
uint16_t zt514_oldest_page(const zt514_status_t *s);
// The samples of the pages (valid flags set) once around the ring from the oldest page, each
// newer than *previous (updated); *pages counts the pages that gave samples.
void zt514_pages_decode(const uint8_t *image, const uint8_t valid[ZT514_PAGES],
                        const zt514_status_t *s, const ztdp_version_t *firmware,
                        int32_t *previous, std::vector<zt514_record_t> *out, uint32_t *pages);
// The samples of the status's partial page, oldest first, each newer than *previous (updated).
void zt514_partial_decode(const zt514_status_t *s, int32_t *previous,
                          std::vector<zt514_record_t> *out);
// Derived values of a sample (its present temperature and humidity pair) and its publish flags.
void zt514_record_derived(zt514_record_t *r, const zt514_status_t *s);

// The page-pair reading of n pages from page s: chunks of 22 pages (direct) or 2 (server
// modes), each asked with ask(first page, pairs) up to 3 times while a third or more of it (at
// least 2 pages) is missing in valid[]; ask's error on the third try ends the plan with it.
int zt514_read_chunks(uint16_t s, uint32_t n, bool direct, const uint8_t valid[ZT514_PAGES],
                      const std::function<int(uint16_t first, uint16_t pairs)> &ask);

// One entry of the modem's message listing. 0 with *out filled (text or sender not empty), or
// with nothing stored for the logger's own messages; *no_more for "NO SMS". 13 for a malformed
// entry, 1237 for "MODEM NOT READY", 0x20000002 for a sender too long or no date.
int zt514_sms_parse(const char *text, uint32_t length, zt514_sms_t *out, bool *stored,
                    bool *no_more);
// The SMS test answer "SMS:" and four result characters; 13, or 1237 when not ready.
int zt514_sms_test_decode(const char *text, uint32_t length, uint8_t results[4]);
// The answer of an operator code into the answer text (at most 127 characters).
void zt514_operator_answer(const char *text, uint32_t length, char answer[128]);
// An operator code the modem may be given: digits, '*', '#', '+', 1 to 29 characters.
bool zt514_operator_code_valid(const char *code, uint32_t capacity);
