// The ztdp packet: the maker's binary packet between the engine and its data-acquisition
// modules, data loggers and meters, and the stateless helpers that build and read it.
//
// A packet is 5 to 1200 bytes: byte 0 = mode * 64 + protocol version 1, byte 1 = packet type
// (a reason code in a negative answer), bytes 2-3 = total length (big-endian, check byte
// included), then options {tag 1..255, length, value} ended by a 0 byte, then the payload, then
// the check byte when the options hold a check option (tag 12) {kind 0, count 1}.
//
// Builders work in place on a caller's buffer of a given capacity; the packet's current length
// is its length field. They return 0 or a code and leave the packet as it was on failure.
// Readers take a received packet and its length and never read past that length: every length
// and offset in the packet is checked against it first. They answer false for anything
// malformed. No state, no locks: any thread may call them.
#pragma once

#include "common/convert.h"
#include <cstddef>
#include <cstdint>

#define ZTDP_PROTOCOL_VERSION 1
#define ZTDP_PACKET_MIN 5
#define ZTDP_PACKET_MAX 1200

// Modes (bits 6-7 of byte 0).
#define ZTDP_MODE_REQUEST 0  // also a device's own announcement (type 7)
#define ZTDP_MODE_ANSWER 1   // answer to a request
#define ZTDP_MODE_NOTIFY 2   // sent by a device unasked
#define ZTDP_MODE_NEGATIVE 3 // negative answer; byte 1 holds the reason

// Reason of a negative answer meaning "access denied" (authentication refused).
#define ZTDP_REASON_ACCESS_DENIED 6

// Top-level option tags.
#define ZTDP_OPT_ITEMS 4          // item list of the sender
#define ZTDP_OPT_SESSION 6        // 4 opaque session bytes
#define ZTDP_OPT_FEATURE_LEVEL 7  // 1 byte, sent only when not 0
#define ZTDP_OPT_AUTH 10          // 0x02, 0x12, MD5 of "auth:" user ":" password
#define ZTDP_OPT_CHECK 12         // {kind, count}
#define ZTDP_OPT_SEQUENCE 13      // request counter
#define ZTDP_OPT_PEER_ITEMS 14    // item list of the addressed peer
#define ZTDP_OPT_VALUE 15         // {id, data}: one item of the sender
#define ZTDP_OPT_PEER_VALUE 16    // {id, data}: one item of the peer

// Item ids (inside options 4 and 14, ids of options 15 and 16, information answers).
#define ZTDP_ID_MANUFACTURER 3
#define ZTDP_ID_TYPE 5 // device type text, no terminator; the server is "vqxs"
#define ZTDP_ID_SERIAL 8 // 4 bytes, big-endian
#define ZTDP_ID_NAME 9
#define ZTDP_ID_VERSION 12  // version record
#define ZTDP_ID_FIRMWARE 16 // firmware version record
#define ZTDP_ID_RELAY_TEXT1 17
#define ZTDP_ID_FEATURE_LEVEL 20  // level the device works at (1, 2 or 4 bytes)
#define ZTDP_ID_FEATURE_LOWEST 21 // lowest level the device can fall back to
#define ZTDP_ID_RELAY_TEXT2 23
#define ZTDP_ID_KEY 37 // access key (relay proxy)

// Packet types of the connection layer (drivers add their own).
#define ZTDP_TYPE_SWITCHES 2
#define ZTDP_TYPE_LOG 3
#define ZTDP_TYPE_INFO 4
#define ZTDP_TYPE_PRESENCE 7
#define ZTDP_TYPE_SUBCHANNEL_DATA 16
#define ZTDP_TYPE_SUBCHANNEL_WRITE 17
#define ZTDP_TYPE_RELAYED 18

// Size of a version record on the wire.
#define ZTDP_VERSION_SIZE 8

// The version record ztdp_version_t and its formatter ztdp_format_version: common/convert.h.

// Fields of a packet's header (the caller has checked that 4 bytes are there).
inline uint32_t ztdp_packet_mode(const uint8_t *packet) {
    return packet[0] >> 6;
}
inline uint8_t ztdp_packet_type(const uint8_t *packet) {
    return packet[1];
}
inline uint32_t ztdp_packet_length(const uint8_t *packet) {
    return (uint32_t(packet[2]) << 8) | packet[3];
}

// Builders: 0, or 87 when the packet or the capacity cannot take the addition.
int ztdp_packet_init(uint8_t *buffer, uint32_t capacity, uint32_t mode, uint8_t type);
// Only while the packet still ends with the option-list terminator (no payload yet).
int ztdp_add_option(uint8_t *buffer, uint32_t capacity, uint8_t tag, const void *value,
                    uint32_t length);
// Extends the first option with this tag by the data, or adds it when there is none. The
// option's value must stay within 255 bytes (the caller keeps to that; 87 otherwise).
int ztdp_append_option(uint8_t *buffer, uint32_t capacity, uint8_t tag, const void *data,
                       uint32_t length);
// Appends the item {sub_tag, length, value} to the item-list option option_tag (4 or 14);
// 0x20000002 for an item longer than 1198 bytes.
int ztdp_add_item(uint8_t *buffer, uint32_t capacity, uint8_t option_tag, uint8_t sub_tag,
                  const void *value, uint32_t length);
int ztdp_add_data(uint8_t *buffer, uint32_t capacity, const void *data, uint32_t length);
// Called last: adds the check byte so that all bytes sum to 0 modulo 256.
int ztdp_add_checksum(uint8_t *buffer, uint32_t capacity);

// The packet check: size, version, length field, option list, check byte. On success gives the
// payload (NULL when empty) without the check bytes.
bool ztdp_check_packet(const uint8_t *packet, uint32_t length, const uint8_t **payload,
                       uint32_t *payload_length);
// The checksum rule alone (the first check option decides); true without a check option.
bool ztdp_verify_checksum(const uint8_t *packet, uint32_t length);
// The first top-level option with the tag.
bool ztdp_find_option(const uint8_t *packet, uint32_t length, uint8_t tag, const uint8_t **value,
                      uint32_t *value_length);
// An item of the sender (peer 0: options 15 and 4) or of the addressed peer (peer 1: options
// 16 and 14); in a type-7 packet also in the payload's item list.
bool ztdp_find_id(const uint8_t *packet, uint32_t length, int peer, uint8_t id,
                  const uint8_t **value, uint32_t *value_length);
// An item by id in a bare item list {id, length, value}...; false when the list is malformed
// before the item is met.
bool ztdp_find_item(const uint8_t *items, uint32_t length, uint8_t id, const uint8_t **value,
                    uint32_t *value_length);
// A big-endian number of width 1, 2 or 4; false for any other width.
bool ztdp_get_uint(const uint8_t *bytes, uint32_t width, uint32_t *value);

// Version records: copies the 8 bytes and answers whether the record is valid.
bool ztdp_version_parse(ztdp_version_t *out, const uint8_t *bytes);
// The same, only for an item of exactly 8 bytes.
bool ztdp_version_from_item(ztdp_version_t *out, const uint8_t *value, uint32_t length);
bool ztdp_version_valid(const ztdp_version_t *record);
