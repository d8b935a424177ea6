// The ZT647GPRS recorder: a frame from the network decoded into the record (first byte 0), and
// the record as a client decodes it from the engine's answer (1); the rest is the bytes.
//
// Checked: a frame is taken only within 54..511 bytes with its markers and gives its serial
// number; a record decode takes 62 bytes or leaves the record as it was, and what it took
// encodes back to the same bytes.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz.h"
#include "records/zt647gprs_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > 4096) return 0;
    const uint8_t *rest = data + 1;
    const size_t n = size - 1;
    vqxs_zt647gprs_data_t record;
    std::memset(&record, 0xA5, sizeof record);
    if (data[0] % 2 == 0) {
        if (vqxs_zt647gprs_frame_decode(rest, uint32_t(n), 7, &record) != 0) return 0;
        FUZZ_CHECK(n >= 54 && n <= 511 && rest[0] == 2 && rest[7] == 7 && rest[8] == 7);
        FUZZ_CHECK(record.panel_serial == uint16_t(rest[9] << 8 | rest[10]));
        FUZZ_CHECK(record.read_time == 7 && record.t1_present == 0);
        return 0;
    }
    size_t used = 0;
    if (fuzz::decode(vqxs_zt647gprs_data_serialize, rest, n, &record, 1, &used) != 0) {
        for (size_t i = 0; i < sizeof record; ++i)
            FUZZ_CHECK(reinterpret_cast<const uint8_t *>(&record)[i] == 0xA5);
        return 0;
    }
    FUZZ_CHECK(used == VQXS_ZT647GPRS_WIRE_SIZE);
    std::vector<uint8_t> again = fuzz::encode(vqxs_zt647gprs_data_serialize, &record, 1);
    FUZZ_CHECK(again.size() == used && std::memcmp(again.data(), rest, used) == 0);
    return 0;
}
