// The 28-byte header of every binary packet between a client and the engine, in both
// directions: a request (client to engine), a final reply (command 1) and an intermediate
// progress packet (command 2). Shared by the engine's access points and by clients.
//
// All multi-byte fields are big-endian, unlike the rest of the system's records. Two CRC-32s
// (IEEE 802.3, the one of zlib) protect the packet: one over the first 20 header bytes and one
// over the data that follows the header (0 for no data).
//
// Plain functions on caller-owned records; no state, no locks.
#pragma once

#include <cstddef>
#include <cstdint>

#define VQXS_PACKET_HEADER_SIZE 28u
#define VQXS_PACKET_MARK 0x80u
// Commands of the engine's packets; a request carries one of the dispatcher's numbers.
#define VQXS_PACKET_REPLY 1u
#define VQXS_PACKET_PROGRESS 2u
#define VQXS_PACKET_COMMAND_MIN 1u
#define VQXS_PACKET_COMMAND_MAX 73u

// Results of the checks.
enum {
    VQXS_PACKET_OK = 0,
    VQXS_PACKET_BAD_MARK,
    VQXS_PACKET_BAD_LENGTH,
    VQXS_PACKET_BAD_COMMAND,
    VQXS_PACKET_BAD_HEADER_CRC,
    VQXS_PACKET_BAD_EMPTY_CRC, // no data but a data CRC other than 0
    VQXS_PACKET_BAD_DATA_CRC,
};

struct vqxs_packet_header_t {
    uint8_t mark;          // 0x80
    uint8_t length;        // 28
    uint16_t request_id;   // chosen by the client, echoed in every packet of its request
    uint32_t command;      // request: 1..73; reply 1; progress 2
    uint32_t parameter;    // request: parameter; reply: status - 0x30000000; progress: event
    uint32_t system_error; // reply: system code of a failure; else 0
    uint32_t data_size;    // bytes that follow the header
    uint32_t header_crc;   // CRC-32 of bytes 0..19
    uint32_t data_crc;     // CRC-32 of the data, 0 for none
};

// Fills every field of a packet of this kind, both CRCs included.
void vqxs_packet_make(vqxs_packet_header_t *h, uint16_t request_id, uint32_t command,
                      uint32_t parameter, uint32_t system_error, const void *data,
                      uint32_t data_size);
// Writes the header field by field; the CRCs are taken from the record as they are.
void vqxs_packet_encode(const vqxs_packet_header_t *h, uint8_t out[VQXS_PACKET_HEADER_SIZE]);
void vqxs_packet_decode(const uint8_t in[VQXS_PACKET_HEADER_SIZE], vqxs_packet_header_t *h);
// CRC-32 of the first 20 encoded bytes.
uint32_t vqxs_packet_header_crc(const uint8_t raw[VQXS_PACKET_HEADER_SIZE]);
// Encodes a header and returns both: the bytes with the header CRC of those bytes.
void vqxs_packet_build(uint8_t out[VQXS_PACKET_HEADER_SIZE], uint16_t request_id, uint32_t command,
                       uint32_t parameter, uint32_t system_error, const void *data,
                       uint32_t data_size);
// Checks a received header as the engine checks a request (and a client every packet): mark,
// header length, command 1..73, header CRC, data CRC 0 when there is no data.
int vqxs_packet_check_header(const uint8_t raw[VQXS_PACKET_HEADER_SIZE],
                             vqxs_packet_header_t *out);
// VQXS_PACKET_OK when the data's CRC matches the header.
int vqxs_packet_check_data(const vqxs_packet_header_t *h, const void *data);
// The status word of a reply for a result code (modulo 2^32), and back.
inline uint32_t vqxs_packet_status(int code) {
    return static_cast<uint32_t>(code) - 0x30000000u;
}
inline int vqxs_packet_code(uint32_t status) {
    return status == 0 ? 0 : static_cast<int>(status + 0x30000000u);
}
