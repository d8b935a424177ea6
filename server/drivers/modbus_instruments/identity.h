// Identification of the maker's Modbus instruments: the basic device identification (vendor,
// product code, revision "a.b.c") and input registers 0..3 (model code, lowest protocol value P,
// a further word, firmware number F = a x 10000 + b x 100 + c).
#pragma once

#include <cstdint>

// The identity an instrument reports; fields in the order of the drivers' records.
typedef struct instr_identity_t {
    uint16_t protocol; // P, input register 1
    uint16_t word;     // input register 2
    uint16_t firmware; // F, input register 3
} instr_identity_t;

// Why an identification failed (for the drivers' debug lines).
enum instr_id_fault_t {
    INSTR_ID_OK,
    INSTR_ID_READ_ID,    // the identification could not be read
    INSTR_ID_DEV_ID,     // another vendor or product
    INSTR_ID_REVISION,   // the revision is not three numbers of at most 99
    INSTR_ID_READ_BLOCK, // the registers could not be read
    INSTR_ID_INVALID,    // another model code
    INSTR_ID_PROTOCOL,   // F below P
    INSTR_ID_FIRMWARE,   // F not the revision's number
};

// "a.b.c" with three decimal numbers of 0..99 and nothing after them: a x 10000 + b x 100 + c.
bool instr_revision_number(const char *text, uint32_t *number);

// Identifies the instrument on the Modbus context. 0, 0x20000007 for a mismatch, or the Modbus
// error; *fault says which step failed.
int instr_identify(void *modbus, const char *vendor, const char *product, uint16_t model,
                   instr_identity_t *out, instr_id_fault_t *fault);
