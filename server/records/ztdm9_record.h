// The current-data record of the ZTDM9 data-acquisition modules (type keywords "ZT424" and
// "ZT438") that engine and clients exchange, and the one place its fields are named: the
// record is 11812 bytes, little-endian, carried raw (the codec copies the bytes), so its
// layout is a wire format. Engine and client reach its fields through the offsets and
// accessors below, never through offsets of their own.
//
//   0-71        header from the module's information exchange
//   72-8523     status: state words, counts, value entries (116 bytes each)
//   8524-9567   names: device name, input kinds and input names
//   9568-11807  ports: count, masks, one 372-byte descriptor per port
//   11808-11811 the server's flags (automatic reading, clock synchronisation) and the
//               logging-memory reading progress
//
// Decoding takes nothing of a record shorter than its 11812 bytes.
//
// Pure: no locks, no ownership.
#pragma once

#include <cstdint>
#include <cstring>

#include "common/byteorder.h"
#include "common/pbuf.h"
#include "ztdp/ztdm9.h"

#define VQXS_ZTDM9_RECORD_VERSION 1
#define VQXS_ZTDM9_RECORD_SIZE 11812

// Header.
#define ZTDM9_R_TYPE 0         // char[8], terminated
#define ZTDM9_R_STARTED 8      // uint32, nonzero once the module has started up
#define ZTDM9_R_SERIAL 12      // uint32
#define ZTDM9_R_UUID 16        // byte[16]
#define ZTDM9_R_MAC 32         // byte[6]
#define ZTDM9_R_PRODUCED 40    // int32 time, -1 not set
#define ZTDM9_R_HARDWARE 44    // uint32, low byte: major in the high nibble, minor in the low
#define ZTDM9_R_BOOTLOADER 48  // version record (8 bytes)
#define ZTDM9_R_FIRMWARE 56    // version record (8 bytes)
#define ZTDM9_R_LEVEL_MODULE 64 // uint8, the module's protocol version
#define ZTDM9_R_LEVEL_LOWEST 65 // uint8, the module's lowest
#define ZTDM9_R_LEVEL_IN_USE 66 // uint8, agreed (0: not compatible)
#define ZTDM9_R_LEVEL_SERVER 67 // uint8, 32
#define ZTDM9_R_PROGRAM 68      // uint32: 0 OK, 1 no program, 2 wrong firmware version
// Status.
#define ZTDM9_R_MASK 72        // uint32, the status blocks the module sent
#define ZTDM9_R_STATE 76       // uint32 state bits
#define ZTDM9_R_FAULTS 80      // uint32, bit n-1: error code n
#define ZTDM9_R_RESET 84       // uint8, cause of the last reset
#define ZTDM9_R_INPUTS 336     // uint32, analog inputs (8 or 16)
#define ZTDM9_R_PORTS 340      // uint32
#define ZTDM9_R_OUTPUTS 348    // uint32, digital outputs
#define ZTDM9_R_DIGITAL 352    // uint32, digital inputs
#define ZTDM9_R_PORT_STATUS 1060 // 180 bytes per port
#define ZTDM9_R_PORT_STATUS_SIZE 180
// Port status record: line configuration (+0), octets received (+4) and sent (+8), then
#define ZTDM9_PS_KIND 12      // uint32, the port's kind
#define ZTDM9_PS_STATUS 16    // uint32, low byte the module status code (bit 7: running)
#define ZTDM9_PS_DATA 20      // the kind's status fields
#define ZTDM9_PS_DATA_SIZE 160
#define ZTDM9_R_ENTRY_COUNTS 2932 // uint32 ×6: entries of the value groups
#define ZTDM9_R_ENTRIES 2956      // 48 value entries
#define ZTDM9_R_ENTRY_SIZE 116
#define ZTDM9_R_ENTRY_COUNT 48
#define ZTDM9_R_PORT_ENTRIES 4812    // entry 16 + j: port j's data
#define ZTDM9_R_FURTHER_ENTRIES 5508 // entry 22 + k: sub-inputs, digital inputs, battery
// Value entry: row slot, kind, value area, valid flag, main value.
#define ZTDM9_E_SLOT 0
#define ZTDM9_E_KIND 4
#define ZTDM9_E_VALUE 8
#define ZTDM9_E_VALUE_SIZE 100
#define ZTDM9_E_VALID 108
#define ZTDM9_E_MAIN 112
// Names.
#define ZTDM9_R_NAMES 8524
#define ZTDM9_R_NAMES_SIZE 1044
#define ZTDM9_R_FLAGS 8524        // uint8, bit 7: the battery input exists (ZT438)
#define ZTDM9_R_DEVICE_NAME 8539  // char[33]
#define ZTDM9_R_DEVICE_NAME_SIZE 33
#define ZTDM9_R_INPUT_KINDS 8576  // uint8 per analog input
#define ZTDM9_R_INPUT_NAMES 8592  // char[17] per analog input
#define ZTDM9_R_NAME_SIZE 17
// Ports.
#define ZTDM9_R_PORT_COUNT 9568   // uint32
#define ZTDM9_R_PORT_PRESENT 9572 // uint8, bit j: port j
#define ZTDM9_R_PORT_FAULT 9573   // uint8, bit j: port j
#define ZTDM9_R_PORT_DESC 9576    // 372 bytes per port
#define ZTDM9_R_PORT_DESC_SIZE 372
#define ZTDM9_P_KIND 0            // uint32; kinds 16 and 20 carry named channels
#define ZTDM9_P_NAME 4            // char[17]
#define ZTDM9_P_CHANNELS 24       // char[17] per channel, three
// The server's part.
#define ZTDM9_R_AUTO_READ 11808   // uint8
#define ZTDM9_R_AUTO_CLOCK 11809  // uint8
#define ZTDM9_R_PROGRESS 11810    // uint16 per mille: 1000 complete, 0xFFFF not read automatically

#define ZTDM9_PROGRESS_OFF 0xFFFFu
#define ZTDM9_MAX_RECORD_PORTS 6
#define ZTDM9_MAX_RECORD_INPUTS 16

typedef struct vqxs_ztdm9_data_t {
    uint8_t bytes[VQXS_ZTDM9_RECORD_SIZE];
} vqxs_ztdm9_data_t;

int vqxs_ztdm9_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                              uint32_t *size);

// Field access by offset (little-endian).
inline uint8_t ztdm9_rec_u8(const vqxs_ztdm9_data_t *r, uint32_t at) { return r->bytes[at]; }
inline uint16_t ztdm9_rec_u16(const vqxs_ztdm9_data_t *r, uint32_t at) {
    return vqx::get_le16(r->bytes + at);
}
inline uint32_t ztdm9_rec_u32(const vqxs_ztdm9_data_t *r, uint32_t at) {
    return vqx::get_le32(r->bytes + at);
}
inline void ztdm9_rec_put_u8(vqxs_ztdm9_data_t *r, uint32_t at, uint8_t v) { r->bytes[at] = v; }
inline void ztdm9_rec_put_u16(vqxs_ztdm9_data_t *r, uint32_t at, uint16_t v) {
    vqx::put_le16(r->bytes + at, v);
}
inline void ztdm9_rec_put_u32(vqxs_ztdm9_data_t *r, uint32_t at, uint32_t v) {
    vqx::put_le32(r->bytes + at, v);
}
// A text field of size bytes: copied and cut so that it ends inside the field.
void ztdm9_rec_put_text(vqxs_ztdm9_data_t *r, uint32_t at, uint32_t size, const char *text);
// A text field read: at most size - 1 characters (the field need not be terminated).
void ztdm9_rec_text(const vqxs_ztdm9_data_t *r, uint32_t at, uint32_t size, char *out);

// Places of the repeated parts.
inline uint32_t ztdm9_rec_entry(uint32_t slot) { return ZTDM9_R_ENTRIES + ZTDM9_R_ENTRY_SIZE * slot; }
inline uint32_t ztdm9_rec_input_name(uint32_t i) {
    return ZTDM9_R_INPUT_NAMES + ZTDM9_R_NAME_SIZE * i;
}
inline uint32_t ztdm9_rec_port(uint32_t k) { return ZTDM9_R_PORT_DESC + ZTDM9_R_PORT_DESC_SIZE * k; }
inline uint32_t ztdm9_rec_port_channel(uint32_t k, uint32_t c) {
    return ztdm9_rec_port(k) + ZTDM9_P_CHANNELS + ZTDM9_R_NAME_SIZE * c;
}
// The status record of port j (its kind at ZTDM9_PS_KIND; the SMS command looks at ports 0-2,
// where a GSM modem is kind 11 or 29).
inline uint32_t ztdm9_rec_port_status(uint32_t j) {
    return ZTDM9_R_PORT_STATUS + ZTDM9_R_PORT_STATUS_SIZE * j;
}
inline uint32_t ztdm9_rec_port_status_kind(const vqxs_ztdm9_data_t *r, uint32_t j) {
    return ztdm9_rec_u32(r, ztdm9_rec_port_status(j) + ZTDM9_PS_KIND);
}
#define ZTDM9_PORT_KIND_GSM 11
#define ZTDM9_PORT_KIND_GSM2 29
#define ZTDM9_SMS_PORTS 3
// The kind of port k's descriptor; kinds 16 and 20 name their three channels.
inline uint32_t ztdm9_rec_port_kind(const vqxs_ztdm9_data_t *r, uint32_t k) {
    return ztdm9_rec_u32(r, ztdm9_rec_port(k) + ZTDM9_P_KIND);
}
inline bool ztdm9_port_kind_named(uint32_t kind) { return kind == 16 || kind == 20; }
// A version record (bootloader or firmware): major, minor, patch, build, year (little-endian
// here), month, day.
inline ztdp_version_t ztdm9_rec_version(const vqxs_ztdm9_data_t *r, uint32_t at) {
    ztdp_version_t v{};
    v.major = r->bytes[at];
    v.minor = r->bytes[at + 1];
    v.patch = r->bytes[at + 2];
    v.build = r->bytes[at + 3];
    v.year = ztdm9_rec_u16(r, at + 4);
    v.month = r->bytes[at + 6];
    v.day = r->bytes[at + 7];
    return v;
}
// The module's fault word: bit n - 1 is fault n.
inline uint32_t ztdm9_rec_faults(const vqxs_ztdm9_data_t *r) { return ztdm9_rec_u32(r, ZTDM9_R_FAULTS); }

// The navigation panel's warning: the program state is not 0.
inline bool ztdm9_rec_warning(const vqxs_ztdm9_data_t *r) {
    return ztdm9_rec_u32(r, ZTDM9_R_PROGRAM) != 0;
}

// ---- device function records ----

// Function 1003's request, vqxs_ztdm9_sms_t (192 bytes): state at 0 (255 pending), recipient
// at 1 (21 bytes), text at 22 (161 bytes), time-out in seconds at 184, flag at 188.
#define VQXS_ZTDM9_SMS_SIZE 192
#define VQXS_ZTDM9_SMS_PENDING 255
#define VQXS_ZTDM9_SMS_TIMEOUT_S 60
int vqxs_ztdm9_sms_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                             uint32_t *size);
// The request filled as the client sends it: state 255, recipient cut to 20 characters, text to
// 160, time-out 60 s.
void vqxs_ztdm9_sms_init(vqxs_ztdm9_sms_t *sms, const char *recipient, const char *text,
                         uint32_t flag);

// Its answer (8 bytes): the send status (below) and the modem status.
#define VQXS_ZTDM9_SMS_REPLY_SIZE 8
#define ZTDM9_SMS_EMPTY 0
#define ZTDM9_SMS_QUEUED 1
#define ZTDM9_SMS_RETRY 2
#define ZTDM9_SMS_SENT 3
#define ZTDM9_SMS_SEND_ERROR 4
#define ZTDM9_SMS_TIMEOUT 5
#define ZTDM9_SMS_SENDING 10
typedef struct ztdm9_sms_reply_t {
    uint32_t status;
    uint32_t modem;
} ztdm9_sms_reply_t;
int ztdm9_sms_reply_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                              uint32_t *size);

// Functions 10 and 11's settings (4428 bytes) and function 12's version text (1204 bytes: the
// length, at most 1200, then the text), raw.
#define VQXS_ZTDM9_SETUP_SIZE 4428
#define VQXS_ZTDM9_VSTR_SIZE 1204
typedef struct ztdm9_setup_t {
    uint8_t bytes[VQXS_ZTDM9_SETUP_SIZE];
} ztdm9_setup_t;
typedef struct ztdm9_vstr_t {
    uint8_t bytes[VQXS_ZTDM9_VSTR_SIZE];
} ztdm9_vstr_t;
int ztdm9_setup_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size);
int ztdm9_vstr_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size);
