// The alarm records of the site data (command 9) as engine and client exchange them: the
// active-alarm entry and the alarm-action entry, each described once by a field function in
// the packet-buffer convention (mode 0 size, 1 encode, 2 decode), and the two sections built
// of them.
//
// Wire forms (little-endian, strings with a u32 length that counts the NUL):
//   active alarm: u8 type (1 variable, 2 device, 3 database, 4 general, 5 logger memory), u32
//     id, string name, u8 state, i32 begin, i32 end, i32 postponement end (seconds since
//     1970, 0 none), string comment, string user, bool may be ended by hand, then by type:
//     1: string variable, u8 condition, double threshold, bool, string description
//     2: u16 device, i16 alarm id, u32 parameter
//     3: string table, u8 hours
//     4: i16 event kind, u16 device, u32, u32
//     5: string variable, u8 condition, double threshold
//   alarm action: u32 id, bool on in the configuration, bool enabled by its groups, bool
//     notify on, bool notify off, i32 minimum duration, u8 kind (0 device, 1 variable, 2
//     logger memory, 3 database, 4 general; 5, a report, has no kind part), string name (63
//     characters at most), then by kind:
//     0: u16 device, i16 alarm id, u32 parameter
//     1: string variable, u8 condition, double threshold, bool write to the database, double
//        hysteresis, bool description used, string description
//     2: string table, u8 condition, double threshold
//     3: string table, u8 hours
//     4: i16 event kind, u16 device, u32, u32, bool on
//
// Decoding cuts texts to their fields (always terminated) and refuses an entry of an unknown
// type or kind with 13, since nothing tells where it ends.
//
// Locks: none.
#pragma once

#include <cstdint>
#include <vector>

#include "common/pbuf.h"

#define VQX_ALARM_REC_NAME_SIZE 64
#define VQX_ALARM_REC_USER_SIZE 64
#define VQX_ALARM_REC_COMMENT_SIZE 500
#define VQX_ALARM_REC_SOURCE_SIZE 81
#define VQX_ALARM_REC_DESCRIPTION_SIZE 256

struct vqx_alarm_active_rec_t {
    uint8_t type;
    uint32_t id;
    char name[VQX_ALARM_REC_NAME_SIZE];
    uint8_t state;
    int32_t begin;
    int32_t end;
    int32_t postpone_end;
    char comment[VQX_ALARM_REC_COMMENT_SIZE];
    char user[VQX_ALARM_REC_USER_SIZE];
    bool terminable;
    // Type part.
    char source[VQX_ALARM_REC_SOURCE_SIZE]; // 1, 5: the variable; 3: the table
    uint8_t condition;                      // 1, 5: the comparison; 3: hours
    double value;                           // 1, 5: the threshold
    bool has_description;                   // 1
    char description[VQX_ALARM_REC_DESCRIPTION_SIZE];
    uint16_t device;    // 2; 4: the general record's device
    int16_t event;      // 2: the device's alarm id; 4: the event kind
    uint32_t parameter; // 2
    uint32_t general_b; // 4
    uint32_t general_c; // 4
};

struct vqx_alarm_action_rec_t {
    uint32_t id;
    bool enabled;      // no "off" in the configuration
    bool group_active; // its groups let it run
    bool state_on;     // notifies when it begins
    bool state_off;    // notifies when it ends
    int32_t delay;     // minimum duration, seconds
    uint8_t kind;      // 0 to 5
    char name[VQX_ALARM_REC_NAME_SIZE];
    // Kind part.
    uint16_t device;                        // 0; 4: the general record's device
    int16_t event;                          // 0: the device's alarm id; 4: the event kind
    uint32_t parameter;                     // 0; 4: the general record's first value
    uint32_t general_c;                     // 4
    char source[VQX_ALARM_REC_SOURCE_SIZE]; // 1: the variable; 2, 3: the table
    uint8_t condition;                      // 1, 2: the comparison; 3: hours
    double threshold;                       // 1, 2
    bool write_db;                          // 1
    double hysteresis;                      // 1
    bool has_description;                   // 1
    char description[VQX_ALARM_REC_DESCRIPTION_SIZE];
    bool on; // 4
};

// One entry; 0, 13 for an unknown type when encoding or decoding, or the buffer's code.
int vqx_alarm_active_rec_field(pbuf_t *pb, int mode, vqx_alarm_active_rec_t *rec, uint32_t *size);
int vqx_alarm_action_rec_field(pbuf_t *pb, int mode, vqx_alarm_action_rec_t *rec, uint32_t *size);

// A decoded active-alarm section: u32 revision; when it differs from the one held, u32
// new-alarm counter, u32 count and the entries.
struct vqx_alarm_active_section_t {
    uint32_t revision;
    bool changed; // the entries follow (revision differs from the one held)
    uint32_t new_alarms;
    std::vector<vqx_alarm_active_rec_t> entries;
};
// A decoded alarm-action section: u32 revision; when changed, u32 count and the entries
// (reports are read and left out).
struct vqx_alarm_action_section_t {
    uint32_t revision;
    bool changed;
    std::vector<vqx_alarm_action_rec_t> entries;
};

// Read at the cursor; held is the revision the reader holds. 0, 13 for a malformed section
// (the count is checked against the bytes that remain), or the buffer's code.
int vqx_alarm_active_section_decode(pbuf_t *pb, uint32_t held, vqx_alarm_active_section_t *out);
int vqx_alarm_action_section_decode(pbuf_t *pb, uint32_t held, vqx_alarm_action_section_t *out);
