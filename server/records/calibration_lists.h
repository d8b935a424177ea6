// Command 45's answer record: the calibration certificates the engine holds and the devices
// that measure with calibrated inputs, as the engine writes them and the client reads them.
// One field function in the packet-buffer convention (mode 0 size, 1 encode, 2 decode); the
// command sends it behind its total size (call_data_encode / call_data_decode).
//
// Wire form (little-endian, strings with a u32 length that counts the NUL):
//   u32 count, per certificate: bool valid, bool expiring, i32 date, i32 expiry, string type
//     (31 characters at most), string serial (15), string description (63), u8 months,
//     u32 flags;
//   u32 count, per device: u32 id, u32 device type, u32 serial, u32 last report (the engine's
//     monotonic second), i32 expiry (0 without a valid certificate), bool expiring.
//
// Encoding cuts texts to their fields. Decoding replaces both lists; a count that the
// remaining bytes cannot hold or a text longer than its field is refused with 13 (both lists
// are then empty), a list that cannot be allocated with 8.
//
// Ownership: the vectors and strings belong to the record. Locks: none.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/pbuf.h"

// Field sizes with the terminating zero (the certificate record's text fields).
#define VQX_CALIBRATION_TYPE_FIELD 32
#define VQX_CALIBRATION_SERIAL_FIELD 16
#define VQX_CALIBRATION_DESCRIPTION_FIELD 64

// The least a certificate and a device take on the wire (empty texts).
#define VQX_CALIBRATION_CERT_MIN_BYTES 30
#define VQX_CALIBRATION_IN_USE_MIN_BYTES 21

struct vqx_calibration_cert_t {
    bool valid = false;    // date <= now < expiry
    bool expiring = false; // valid, and the device's newest valid certificate ends within 30 days
    int32_t date = 0;      // seconds since 1970
    int32_t expiry = 0;    // date plus months
    std::string type;      // device model
    std::string serial;
    std::string description;
    uint8_t months = 0;
    uint32_t flags = 0; // bit 0 marks the row
};

struct vqx_calibration_in_use_t {
    uint32_t device_id = 0;
    uint32_t device_type = 0; // device type number (1..122)
    uint32_t serial = 0;
    uint32_t last_touch = 0; // the engine's monotonic second of the device's last report
    int32_t expiry = 0;      // next calibration date; <= 0: no certificate
    bool expiring = false;
};

struct vqx_calibration_lists_t {
    std::vector<vqx_calibration_cert_t> certificates;
    std::vector<vqx_calibration_in_use_t> in_use;
};

// 0, 13 for malformed data, 8 when memory runs out, 87 for a NULL record or an unknown mode,
// or the buffer's code.
int vqx_calibration_lists_field(pbuf_t *pb, int mode, vqx_calibration_lists_t *lists,
                                uint32_t *size);
