// The header of the client-server packets (vqxs_packet_check_header) and the check of the
// data that follows it (vqxs_packet_check_data), as an access point reads them.
//
// Input: one byte of fix-ups, the 28 header bytes, then the data. Fix-up bit 0 writes the
// right header CRC into the header, bit 1 sets the data size and the data CRC from the data
// given (before the header CRC is made), so that inputs get past the CRCs to the checks
// behind them.
//
// Checked: decoding and encoding give back the same 28 bytes; a header that passes holds the
// mark, the length and a command in range, and an empty packet a data CRC of 0; the data CRC
// is read over exactly the data size.
#include <cstdint>
#include <cstring>
#include <memory>

#include "common/checksum.h"
#include "common/vqxs_packet.h"
#include "fuzz.h"

namespace {

void put_be32(uint8_t *p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::reader in(data, size);
    uint8_t fix = in.u8();
    uint8_t raw[VQXS_PACKET_HEADER_SIZE];
    in.bytes(raw, sizeof raw);
    size_t data_size = in.left();
    const uint8_t *body = in.data();

    if (fix & 2) {
        put_be32(raw + 16, uint32_t(data_size));
        put_be32(raw + 24, data_size ? vqx::crc32(data_size, body) : 0);
    }
    if (fix & 1) put_be32(raw + 20, vqxs_packet_header_crc(raw));

    vqxs_packet_header_t h;
    int rc = vqxs_packet_check_header(raw, &h);
    FUZZ_CHECK(rc >= VQXS_PACKET_OK && rc <= VQXS_PACKET_BAD_EMPTY_CRC);

    uint8_t again[VQXS_PACKET_HEADER_SIZE];
    vqxs_packet_encode(&h, again);
    FUZZ_CHECK(std::memcmp(raw, again, sizeof raw) == 0);
    vqxs_packet_header_t h2;
    vqxs_packet_decode(again, &h2);
    FUZZ_CHECK(std::memcmp(&h, &h2, sizeof h) == 0);

    if (rc != VQXS_PACKET_OK) return 0;
    FUZZ_CHECK(h.mark == VQXS_PACKET_MARK && h.length == VQXS_PACKET_HEADER_SIZE);
    FUZZ_CHECK(h.command >= VQXS_PACKET_COMMAND_MIN && h.command <= VQXS_PACKET_COMMAND_MAX);
    FUZZ_CHECK(h.header_crc == vqxs_packet_header_crc(raw));
    FUZZ_CHECK(h.data_size != 0 || h.data_crc == 0);

    // The receiver reads exactly data_size bytes before it checks them; a header announcing
    // more than the input holds is where a reader would wait for the rest.
    if (h.data_size > data_size) return 0;
    auto copy = std::make_unique<uint8_t[]>(h.data_size ? h.data_size : 1);
    if (h.data_size) std::memcpy(copy.get(), body, h.data_size);
    int drc = vqxs_packet_check_data(&h, copy.get());
    FUZZ_CHECK(drc == VQXS_PACKET_OK || drc == VQXS_PACKET_BAD_DATA_CRC ||
               drc == VQXS_PACKET_BAD_EMPTY_CRC);
    bool crc_matches = h.data_size == 0 ? h.data_crc == 0
                                        : vqx::crc32(h.data_size, copy.get()) == h.data_crc;
    FUZZ_CHECK((drc == VQXS_PACKET_OK) == crc_matches);

    // A packet made from the decoded fields and the data is the same packet.
    uint8_t built[VQXS_PACKET_HEADER_SIZE];
    vqxs_packet_build(built, h.request_id, h.command, h.parameter, h.system_error, copy.get(),
                      h.data_size);
    if (drc == VQXS_PACKET_OK) FUZZ_CHECK(std::memcmp(built, raw, sizeof raw) == 0);
    return 0;
}
