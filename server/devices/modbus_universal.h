// The configurable Modbus device class (type keyword "MODBUS_UNIVERSAL"): any Modbus instrument
// from a register map in its configuration, without model-specific code.
//
// Configuration ("device" section): modbus_address (unit, 255), modbus_record_count, the word
// orders modbus_float_bytes_order and modbus_int32_bytes_order (0..3), modbus_device_type (1: a
// DA-605 module whose clock the class keeps, through auto_sync_clock), and per register n the
// keys modbus_name<n>, modbus_reg<n>, modbus_read_code<n> (0 input registers, 1 holding
// registers, 2 coils), modbus_type<n> (1 u8, 2 i8, 3 u16, 4 i16, 5 u32, 6 i32, 7 float),
// modbus_data_number<n>, bit_number<n>, scale_enable<n>/scale_a<n>/scale_b<n>,
// filter_enable<n>/filter_value<n>, modbus_read_only<n>, log_enable<n>, separate_reading<n>,
// modbus_unit<n>, modbus_unit_type<n>, modbus_description<n>, decimal_pos<n>, range*, id_group.
//
// Registers are kept sorted by register number and bit. The registers of one table that are
// not read separately are read in blocks (at most 125 registers, 1024 coils): the first
// register of a run of adjacent addresses carries the run's length and starts the block, the
// ones inside it take their words from that block. A register whose read failed is not asked
// again for 10 seconds. Each register is the variable "<device>/<name>"; a register that is not
// read-only takes writes (query 10, device function 1001); device function 1002 sets logging.
//
// Locks: the device lock guards the current values, the register records' log flags and the
// published record; the configuration lock is taken before it. The register map is built by
// the configuration query and read by the poll, the variables and the writes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "devices/device.h"

#define MBU_MAX_BLOCK_REGISTERS 125
#define MBU_MAX_BLOCK_COILS 1024
#define MBU_RETRY_S 10u          // a failed register waits this long before it is asked again
#define MBU_FILTER_GAP_S 15u     // a reading older than this is not smoothed into
#define MBU_PUBLISH_GAP_S 5u     // intermediate publications during a poll
#define MBU_CLOCK_CHECK_S 60u    // DA-605 clock checks
#define MBU_NAME 64
#define MBU_DESCRIPTION 128
#define MBU_UNIT 16

// The register record (one per configured register); it is also the write context of the
// register's variable, copied into the variables table, so it is plain data.
typedef struct mbu_register_t {
    uint32_t index;      // n of the configuration keys
    uint8_t data_number; // 1: reg is the protocol address; 0: a data number (30001, 40001, ...)
    uint16_t reg;        // configured register number
    uint16_t address;    // protocol address
    uint8_t type;
    char name[MBU_NAME];
    char description[MBU_DESCRIPTION];
    char unit[MBU_UNIT];
    char unit_type[MBU_UNIT];
    uint8_t decimals;
    uint8_t scale;
    double scale_a, scale_b;
    uint8_t read_only;
    uint8_t range;
    float range_from, range_to;
    uint8_t log;
    uint16_t id_group;
    uint16_t index16;
    uint16_t count; // registers (coils) read from here: the block length at a block start
    uint8_t bit;    // 1..32 or 0
    uint8_t read_code;
    uint8_t separate;
    uint8_t filter;
    double weight; // weight of a new reading in the smoothing
} mbu_register_t;

// The class query function (registry row "MODBUS_UNIVERSAL").
int modbus_universal_device_query(vqxs_device_t *device, int32_t code, void *arg);

// The block plan of a register list sorted as the class keeps it: each register's count is
// set (the run length at a block start, 0 inside a block; a separate read keeps 1 or 2).
void mbu_plan_blocks(mbu_register_t *registers, size_t n);

// The protocol address of a configured number (data-number conversion when data_number is 0).
uint16_t mbu_protocol_address(uint16_t reg, uint8_t read_code, uint8_t data_number);

// Two words as read combined into 32 bits by a word order (0..3).
uint32_t mbu_combine_words(uint16_t first, uint16_t second, uint32_t order);
