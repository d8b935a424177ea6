// The current-data record of the receiver devices, whose units report to one configured
// device (the CARGO-LOGGER shipment terminals, the VQA and VOYAGE-LOGGER-B mobile-app loggers),
// as the engine hands it to clients and the desktop client decodes it; and the device events
// of their units, numbered alike by server and clients.
//
// Wire form (packet-buffer fields, little-endian): the signed byte server_keeps_data, the pack
// revision, the list revision, the second revision, the server time (u32 each), the u16 unit
// count, then each unit as one raw block of the model's unit size. Decoding clears the held
// list first when the list revision changed, else decodes into the held units in order and
// appends new ones (held units beyond the count stay as they are).
//
// A CARGO-LOGGER unit is 248 bytes, little-endian: serial (u32) at 0, firmware major, minor,
// patch at 4, 5, 6, contact valid at 116, unsupported firmware at 157, the name (zero-
// terminated, up to 70 bytes) at 158, error code at 228 (1 memory read, 2 server data), clock
// not set at 229, hidden at 230, reading reports at 231, reports remaining (u32) at 232, reports
// total at 236, last contact (Unix seconds, 0 never) at 240.
//
// A VQA unit is 2712 bytes, a VOYAGE-LOGGER-B unit 8968: the receiver driver's logger record
// byte for byte (its layout: vqa_unit_layout_t of ztdp/vqa_wire.h).
//
// Ownership: the record's list owns its units (malloc'ed); vqxc_receiver_data_free empties it.
#pragma once

#include <cstdint>

#include "common/list.h"
#include "common/pbuf.h"

#define VQXC_CARGO_RECORD_VERSION 1
#define VQXC_VQA_RECORD_VERSION 1
#define VQXC_VQA_UNIT_SIZE 2712
#define VQXC_VGB_UNIT_SIZE 8968
#define VQXC_CARGO_UNIT_SIZE 248
// The encoded bytes before the units: unit i's block starts this far plus i unit sizes into
// the encoding.
#define VQXC_RECEIVER_HEADER_SIZE 19
// Offsets of a CARGO-LOGGER unit.
#define VQXC_CARGO_U_SERIAL 0
#define VQXC_CARGO_U_FIRMWARE 4
#define VQXC_CARGO_U_CONTACT_VALID 116
#define VQXC_CARGO_U_UNSUPPORTED 157
#define VQXC_CARGO_U_NAME 158
#define VQXC_CARGO_U_NAME_SIZE 70
#define VQXC_CARGO_U_ERROR 228
#define VQXC_CARGO_U_CLOCK_NOT_SET 229
#define VQXC_CARGO_U_HIDDEN 230
#define VQXC_CARGO_U_READING 231
#define VQXC_CARGO_U_REMAINING 232
#define VQXC_CARGO_U_TOTAL 236
#define VQXC_CARGO_U_LAST_CONTACT 240

typedef struct vqxc_receiver_data_t {
    list_t units;            // owning: raw unit blocks of the model's unit size
    uint32_t list_revision;  // changes when units come or go
    uint32_t revision2;
    uint32_t pack_revision;  // changes when shipment packs were written
    uint32_t now;            // server time of the record
    int8_t server_keeps_data;
} vqxc_receiver_data_t;

// The codec of a receiver record whose units are unit_size bytes: versions above the model's are
// refused with 87; a count past what the buffer holds gives 13, an allocation failure 8.
int vqxc_receiver_data_code(pbuf_t *pb, int mode, vqxc_receiver_data_t *d, uint32_t unit_size,
                            uint32_t *size);
// One unit of a receiver record by its place in the list.
typedef struct vqxc_receiver_unit_ref_t {
    uint32_t index;
    const void *unit; // unit_size bytes
    // With a part size, only the unit's parts with their bit set changed (bit k: the bytes
    // from k * part_size on; none, nothing); without (0), the whole unit.
    uint32_t part_size;
    uint64_t parts;
} vqxc_receiver_unit_ref_t;
// Brings the encoding of d that vqxc_receiver_data_code wrote at `at` in pb up to date when,
// since it was written, only d's fields before the units and the units (or their parts)
// listed in `changed` changed (the list the same length): those are written over in place,
// the cursor stays.
// 0; VQXC_RECEIVER_NOT_PATCHED when the bytes from `at` to the end are not an encoding of as
// many units as d has (the caller encodes d whole); 87 for an index past the list. Nothing is
// written unless 0.
#define VQXC_RECEIVER_NOT_PATCHED 1
int vqxc_receiver_data_patch(pbuf_t *pb, uint32_t at, vqxc_receiver_data_t *d,
                             uint32_t unit_size, const vqxc_receiver_unit_ref_t *changed,
                             uint32_t changed_count);
// The CARGO-LOGGER's codec (vqxc_receiver_data_t*, 248-byte units).
int vqxc_cargo_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                              uint32_t *size);
// The VQA's (2712-byte units) and the VOYAGE-LOGGER-B's (8968-byte units) codecs.
int vqxc_vqa_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                            uint32_t *size);
int vqxc_vgb_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                            uint32_t *size);
// Empties the record's list (the record itself stays).
void vqxc_receiver_data_free(vqxc_receiver_data_t *data);

// ---- device events of the units ----

// The events of a receiver model's unit, the unit's serial the event's parameter: the unit
// missing, and per channel below its low and above its high alarm limit. The VOYAGE-LOGGER-B's
// high alarms start at 62, after its 60 low ones, so that no two events share an id.
#define VQXC_RECEIVER_ALARM_MISSING 0
#define VQXC_RECEIVER_ALARM_LOW 1
#define VQXC_RECEIVER_ALARM_HIGH 2
typedef struct vqxc_receiver_alarms_t {
    const char *model; // the type keyword
    uint32_t channels;
    int32_t missing; // -1: the model has no such event
    int32_t low;     // the event of channel 0; channel c is low + c
    int32_t high;
} vqxc_receiver_alarms_t;

// The row of a model (NULL: none).
const vqxc_receiver_alarms_t *vqxc_receiver_alarms(const char *model);
// The event of a kind and channel, or -1.
int32_t vqxc_receiver_alarm_id(const vqxc_receiver_alarms_t *row, int kind, uint32_t channel);
// The kind and channel of an event; false when the model has no such event.
bool vqxc_receiver_alarm_of(const vqxc_receiver_alarms_t *row, int32_t id, int *kind,
                            uint32_t *channel);
