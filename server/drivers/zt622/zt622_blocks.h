// The ZT622 climate controller's records and the conversions of its wire blocks.
//
// The controller's layouts grew with its protocol level (1..34): each level appends fields, so
// every size and field place below is chosen by the level, and a field that a level does not
// send keeps a fixed no-value mark (0x8000 in 16-bit fields, -1 in 32-bit ones, 255 in bytes).
// Wire numbers are big-endian; records are native (little-endian on every host we build for)
// and reach the clients byte for byte as the current-data record (server/records/zt622_record.*).
//
// Pure functions of bytes: no locks, no ownership, no I/O. The state layouts of levels 1 to 4
// are not known; the decoders refuse them (zt622_status_size answers 0).
#pragma once

#include <cstddef>
#include <cstdint>

#define ZT622_LEVEL_MIN 1
#define ZT622_LEVEL_MAX 34
#define ZT622_NO_VALUE16 int16_t(-32768)
#define ZT622_NO_VALUE32 int32_t(-1)
#define ZT622_NO_VALUE8 uint8_t(255)

// State blocks of function 100, by their mask bits.
#define ZT622_BLOCK_STATUS 0x01
#define ZT622_BLOCK_EXT_STATUS 0x02
#define ZT622_BLOCK_CONTROLLER 0x04
#define ZT622_BLOCK_SENSORS 0x08
#define ZT622_BLOCK_IO_CONFIG 0x10
#define ZT622_BLOCK_INPUTS 0x40
#define ZT622_BLOCK_SENSORS_2 0x80

// Flags of the controller block's byte 0.
#define ZT622_CTL_SOS 0x02
#define ZT622_CTL_IO_MODULE 0x04
#define ZT622_CTL_FD_MODULE 0x10

// Support states of the identity.
#define ZT622_SUPPORTED 0
#define ZT622_LEVEL_NOT_GIVEN 1
#define ZT622_LEVEL_TOO_NEW 2

#define ZT622_NAME_SIZE 16
#define ZT622_SENSOR_WIRE 9
#define ZT622_INPUTS 15
#define ZT622_INPUTS_40 16

#pragma pack(push, 1)

// One firmware component: two version records (8 bytes each, the ztdp form) and six bytes; the
// main component's b[5] is the protocol level.
typedef struct zt622_component_t {
    uint8_t version_a[8];
    uint8_t version_b[8];
    uint8_t b[6];
} zt622_component_t;

// Request 1: the identity (bytes 0..87 of the current data).
typedef struct zt622_identity_t {
    uint32_t number1;
    uint32_t number2;
    uint8_t raw8[4];
    uint8_t raw12[2];
    zt622_component_t main;
    zt622_component_t fd;
    zt622_component_t io;
    uint32_t support; // ZT622_SUPPORTED, ZT622_LEVEL_NOT_GIVEN, ZT622_LEVEL_TOO_NEW
    uint8_t fd_present;
    uint8_t io_present;
    uint8_t fd_active;
    uint8_t io_active;
} zt622_identity_t;

// The controller block (block 4), decoded.
typedef struct zt622_controller_t {
    uint8_t flags;   // ZT622_CTL_*
    uint8_t byte1;   // 0 on the wire becomes 66
    uint8_t address; // the bus address the controller has
    char name[ZT622_NAME_SIZE + 1];
    uint8_t bytes19[4];
    uint8_t fields23[12]; // three 4-byte fields as they stand
    uint8_t byte35;
    char texts[3][ZT622_NAME_SIZE + 1];
    uint32_t value84;
    uint16_t value88;
    uint16_t per_mille;
    uint8_t byte94; // 64 below level 27
} zt622_controller_t;

// The status block (block 1), decoded; the fields of levels 21 on come from the extended
// status block (block 2) at levels up to 20.
typedef struct zt622_status_t {
    uint32_t clock;
    uint32_t log_first;
    uint32_t log_last;
    uint32_t v1;
    uint32_t v2;
    uint32_t v4;
    uint64_t bits_b;
    uint16_t config_flags;
    uint16_t status_flags_low;
    uint32_t status_flags; // bit 30: recirculation
    uint32_t second_flags; // bits 9..13: floor pre-humidification, valve, watering, pump
    uint8_t phase;
    uint8_t gas_flags;
    uint8_t co2_source;
    uint8_t ext_inlet_source;
    uint16_t gas_time;
    int16_t gas_co2;
    // preheater, aux heat exch, heater, cooler, humidifier, drier, steam, air flow, air inlet
    uint8_t outputs[9];
    uint8_t byte71;
    uint8_t heat_pump_flags;
    uint8_t heat_pump_target; // 255 below level 6
    uint8_t byte74;
    uint8_t byte75;
    uint8_t byte76;
    uint8_t command; // low nibble and high nibble: a start request is high 1, low not 0
    uint8_t byte80;
    uint8_t byte89;
    // RH set point, temperature set point, compost set point, CO2 set point, room RH, room
    // temperature, heater, cooler, aux heat exch, preheater and compost temperatures, CO2, one
    int16_t values[13];
    int16_t value87;
    int16_t value90;
    int16_t value92;
    int16_t o2[4]; // gas measurement O2, room O2, two more (tenths of a percent)
    uint8_t byte102;
    uint8_t heat_pump_held;
    uint8_t floor_share;
    uint8_t byte115;
    int16_t value105;
    int16_t pad0;
    int32_t phase_time;
    int32_t time116;
    int32_t time121;
    uint8_t byte120;
    uint8_t byte125;
    uint8_t byte126;
    uint8_t byte145;
    int16_t value127;
    int16_t value129;
    int16_t aux[7]; // aux[1] is the "0-10V" analog output
    int16_t value146;
    int16_t value148;
    int16_t inputs[ZT622_INPUTS];
    uint8_t input_kinds[ZT622_INPUTS]; // 10: compost probe
    uint8_t ext_byte54;
    uint32_t value195;
    int16_t value199;
    int16_t value201;
    int32_t cycle_time;
    int16_t outside_rh;
    int16_t outside_t;
    int16_t value213;
    uint8_t ext_byte55;
} zt622_status_t;

// One external sensor as the current data keeps it.
typedef struct zt622_sensor_t {
    uint32_t kind;
    int16_t value;
    uint8_t zero[2];
} zt622_sensor_t;

// A channel entry of the I/O configuration and block 0x40.
typedef struct zt622_channel_t {
    uint8_t type;  // the type byte's low 6 bits
    uint8_t bit7;
    uint8_t bit6;
    uint8_t value_a;
    uint8_t value_b;
} zt622_channel_t;

// The I/O configuration (block 0x10), decoded.
typedef struct zt622_io_config_t {
    uint8_t output_types[8];
    uint8_t inversion; // bit k: output k inverted (the sense flips for type 9)
    uint32_t value9;
    int16_t per_output16[7];
    uint8_t per_output8[7];
    zt622_channel_t channels[8];
    uint8_t rest[109]; // wire bytes 58..166 as sent (fewer below level 26)
} zt622_io_config_t;

// Block 0x40, decoded.
typedef struct zt622_inputs_t {
    uint8_t kinds[ZT622_INPUTS_40];
    int16_t values[ZT622_INPUTS_40];
    int16_t value48;
    int16_t nine[9];
    zt622_channel_t channels[8];
} zt622_inputs_t;

// The floor pre-humidification record the floor group gives (12 bytes; its last byte is the
// valve request).
typedef struct zt622_floor_hum_t {
    uint8_t bytes[12];
} zt622_floor_hum_t;

// The current-data record (1216 bytes); request 4 fills bytes 88..1095 and the identity.
typedef struct zt622_current_t {
    zt622_identity_t identity;          // 0
    uint8_t status_present;             // 88
    uint8_t controller_present;         // 89
    uint8_t pad90[2];
    zt622_controller_t controller;      // 92
    uint8_t pad_ctl[132 - sizeof(zt622_controller_t)];
    zt622_status_t status;              // 224
    uint8_t pad_status[248 - sizeof(zt622_status_t)];
    uint8_t sensors_present;            // 472
    uint8_t pad473[3];
    zt622_sensor_t sensors[4];          // 476
    uint8_t io_present;                 // 508
    uint8_t pad509[3];
    zt622_io_config_t io;               // 512
    uint8_t pad_io[416 - sizeof(zt622_io_config_t)];
    uint8_t inputs_present;             // 928
    uint8_t pad929[3];
    zt622_inputs_t inputs;              // 932
    uint8_t pad_inputs[164 - sizeof(zt622_inputs_t)];
    int16_t outside_sent[2];            // 1096: RH, temperature sent to the controller
    uint16_t gas_time;                  // 1100
    uint8_t auto_log_read;              // 1102
    uint8_t auto_sync_clock;            // 1103
    int16_t log_progress;               // 1104: per mille, -1 with automatic reading off
    uint8_t pad1106[2];
    zt622_floor_hum_t floor_hum;        // 1108
    uint8_t address;                    // 1120
    uint8_t address_conflict;           // 1121
    uint8_t pad1122[2];
    uint8_t watering_capable;           // 1124
    uint8_t pad1125[3];
    uint8_t watering_sections[4][16];   // 1128
    uint32_t watering_phase;            // 1192
    uint32_t watering_mode;             // 1196
    uint8_t watering_section;           // 1200
    uint8_t pad1201[3];
    uint32_t watering_amount_type;      // 1204
    uint16_t watering_amount;           // 1208
    uint16_t watering_done;             // 1210
    uint8_t watering_progress;          // 1212
    uint8_t watering_output;            // 1213
    uint8_t pump_output;                // 1214
    uint8_t pad1215;
} zt622_current_t;

#pragma pack(pop)

static_assert(sizeof(zt622_identity_t) == 88);
static_assert(sizeof(zt622_current_t) == 1216);
static_assert(offsetof(zt622_current_t, status) == 224);
static_assert(offsetof(zt622_current_t, io) == 512);
static_assert(offsetof(zt622_current_t, inputs) == 932);
static_assert(offsetof(zt622_current_t, outside_sent) == 1096);
static_assert(offsetof(zt622_current_t, address) == 1120);
static_assert(offsetof(zt622_current_t, watering_phase) == 1192);

// The identity from object 128 (31 bytes: the old form; 80 bytes: three components). 0, or 13
// for any other length or a level-1 controller whose version is not 1.0; *variant is 'g' or
// 'h' for level 1, else 0.
int zt622_identity_decode(const uint8_t *object, size_t length, zt622_identity_t *out,
                          char *variant);
// The main component's level.
inline uint8_t zt622_identity_level(const zt622_identity_t *id) {
    return id->main.b[5];
}

// Sizes of the blocks at a level; 0: the level does not send the block (the status block of
// levels below 5 or above 34, too).
uint32_t zt622_status_size(uint32_t level);
uint32_t zt622_block_size(uint8_t bit, uint32_t level);

// Decoders: the block's bytes (exactly its size at the level) into the record. The status
// decoder first sets every field to its no-value mark, then fills what the level sends.
void zt622_status_decode(const uint8_t *wire, uint32_t level, zt622_status_t *out);
// Levels up to 20: the extended status block fills the fields of level 21's bytes 111..149,
// the inputs and the input kinds.
void zt622_ext_status_decode(const uint8_t *wire, zt622_status_t *out);
void zt622_controller_decode(const uint8_t *wire, uint32_t level, zt622_controller_t *out);
// An external-sensor entry (blocks 8 and 0x80 of the ZT622, block 8 of the ZT624 and ZT626):
// a kind byte and four 16-bit words, which are the sensor's serial number, its state flags and
// its two measured values, the order of the K480 reading the entry stands for. The words of
// a 9-byte wire entry into entry[1..4] (entry[0] the kind), and the one reading of those words
// that the current data and the "K480-" sub-channels both take.
typedef struct zt62x_sensor_reading_t {
    uint8_t kind;
    uint16_t serial;
    uint16_t flags;
    int16_t value1;
    int16_t value2;
} zt62x_sensor_reading_t;
void zt62x_sensor_words(const uint8_t *wire, int16_t entry[5]);
zt62x_sensor_reading_t zt62x_sensor_reading(const int16_t entry[5]);

// One 9-byte wire entry: the record keeps the kind and the sensor's first measured value
// (value1 above); `cache` (5 16-bit slots: the kind, then the four words) keeps it all for the
// sub-channels, when not NULL.
void zt622_sensor_decode(const uint8_t *wire, zt622_sensor_t *out, int16_t *cache);
void zt622_io_config_decode(const uint8_t *wire, uint32_t length, uint32_t level,
                            zt622_io_config_t *out);
void zt622_inputs_decode(const uint8_t *wire, zt622_inputs_t *out);

// The gas state a poll rebuilds from the status block.
typedef struct zt622_gas_view_t {
    uint8_t co2_source;
    uint8_t ext_inlet_source;
    uint32_t measure_time;
    uint8_t request;
    uint32_t valve_state; // 1 internal, 2 external, 0 none
    int16_t co2;
    int16_t o2;
} zt622_gas_view_t;
void zt622_gas_view(const zt622_status_t *status, zt622_gas_view_t *out);
