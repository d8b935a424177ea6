/*
 * Converts the packet header between its record and its 28 wire bytes, and computes and tests its
 * two CRCs. A sender's fields go through vqxs_packet_build, which encodes them and then stamps the
 * header CRC into the finished bytes; vqxs_packet_make decodes that result, so both forms come
 * from one path. A receiver runs vqxs_packet_check_header first, since it yields the data_size
 * that vqxs_packet_check_data needs once the data is there.
 */
#include "common/vqxs_packet.h"

#include "common/byteorder.h"
#include "common/checksum.h"

namespace {

constexpr size_t crc_span = 20; // the header CRC covers the bytes before itself

using vqx::get_be16;
using vqx::get_be32;
using vqx::put_be16;
using vqx::put_be32;

} // namespace

// The offsets here and in vqxs_packet_decode must change together, and the fields the header CRC
// protects must stay within the first crc_span bytes.
void vqxs_packet_encode(const vqxs_packet_header_t *h, uint8_t out[VQXS_PACKET_HEADER_SIZE]) {
    out[0] = h->mark;
    out[1] = h->length;
    put_be16(out + 2, h->request_id);
    put_be32(out + 4, h->command);
    put_be32(out + 8, h->parameter);
    put_be32(out + 12, h->system_error);
    put_be32(out + 16, h->data_size);
    put_be32(out + 20, h->header_crc);
    put_be32(out + 24, h->data_crc);
}

void vqxs_packet_decode(const uint8_t in[VQXS_PACKET_HEADER_SIZE], vqxs_packet_header_t *h) {
    h->mark = in[0];
    h->length = in[1];
    h->request_id = get_be16(in + 2);
    h->command = get_be32(in + 4);
    h->parameter = get_be32(in + 8);
    h->system_error = get_be32(in + 12);
    h->data_size = get_be32(in + 16);
    h->header_crc = get_be32(in + 20);
    h->data_crc = get_be32(in + 24);
}

uint32_t vqxs_packet_header_crc(const uint8_t raw[VQXS_PACKET_HEADER_SIZE]) {
    return vqx::crc32(crc_span, raw);
}

void vqxs_packet_make(vqxs_packet_header_t *h, uint16_t request_id, uint32_t command,
                      uint32_t parameter, uint32_t system_error, const void *data,
                      uint32_t data_size) {
    uint8_t raw[VQXS_PACKET_HEADER_SIZE];
    vqxs_packet_build(raw, request_id, command, parameter, system_error, data, data_size);
    vqxs_packet_decode(raw, h);
}

void vqxs_packet_build(uint8_t out[VQXS_PACKET_HEADER_SIZE], uint16_t request_id, uint32_t command,
                       uint32_t parameter, uint32_t system_error, const void *data,
                       uint32_t data_size) {
    vqxs_packet_header_t h{};
    h.mark = VQXS_PACKET_MARK;
    h.length = VQXS_PACKET_HEADER_SIZE;
    h.request_id = request_id;
    h.command = command;
    h.parameter = parameter;
    h.system_error = system_error;
    h.data_size = data_size;
    h.data_crc = data_size != 0 && data != nullptr ? vqx::crc32(data_size, data) : 0;
    vqxs_packet_encode(&h, out);
    // Has to follow the encoding, because the CRC is taken over the big-endian bytes and not over
    // the record. The zero just encoded at bytes 20 to 23 lies outside the span, so it does not
    // affect the result.
    put_be32(out + 20, vqxs_packet_header_crc(out));
}

int vqxs_packet_check_header(const uint8_t raw[VQXS_PACKET_HEADER_SIZE],
                             vqxs_packet_header_t *out) {
    vqxs_packet_header_t h;
    vqxs_packet_decode(raw, &h);
    // Copied before the tests, so the caller also gets the fields of a refused header; they are
    // unverified then.
    if (out != nullptr) *out = h;
    if (h.mark != VQXS_PACKET_MARK) return VQXS_PACKET_BAD_MARK;
    if (h.length != VQXS_PACKET_HEADER_SIZE) return VQXS_PACKET_BAD_LENGTH;
    if (h.command < VQXS_PACKET_COMMAND_MIN || h.command > VQXS_PACKET_COMMAND_MAX)
        return VQXS_PACKET_BAD_COMMAND;
    if (h.header_crc != vqxs_packet_header_crc(raw)) return VQXS_PACKET_BAD_HEADER_CRC;
    // data_crc sits at bytes 24 to 27, outside the header CRC, so a matching header CRC says
    // nothing about it.
    if (h.data_size == 0 && h.data_crc != 0) return VQXS_PACKET_BAD_EMPTY_CRC;
    return VQXS_PACKET_OK;
}

int vqxs_packet_check_data(const vqxs_packet_header_t *h, const void *data) {
    if (h->data_size == 0) return h->data_crc == 0 ? VQXS_PACKET_OK : VQXS_PACKET_BAD_EMPTY_CRC;
    return vqx::crc32(h->data_size, data) == h->data_crc ? VQXS_PACKET_OK
                                                          : VQXS_PACKET_BAD_DATA_CRC;
}
