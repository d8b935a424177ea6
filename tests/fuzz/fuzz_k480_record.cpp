// The K480 current-data record as a client receives it in the site data: the kind, then the
// reading's fields.
//
// Input: byte 0 is the record version (taken modulo 5, so versions 0 to 4 occur), the rest is
// the record. A record that decodes is encoded again: the encoding must be the bytes the
// decoder consumed, and its size pass must agree. A refused record leaves the reading zeroed.
#include <cstdint>
#include <cstring>

#include "common/pbuf.h"
#include "fuzz.h"
#include "records/k480_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > 4096) return 0;
    int32_t version = int32_t(data[0] % 5);
    pbuf_t in;
    pbuf_init(&in);
    FUZZ_CHECK(pbuf_assign(&in, data + 1, uint32_t(size - 1)) == 0);
    k480_data_t reading;
    std::memset(&reading, 0xA5, sizeof reading);
    int rc = vqxs_k480_data_serialize(&in, PBUF_MODE_DECODE, &reading, version, nullptr);
    if (rc != 0) {
        if (version >= 1 && version <= VQXS_K480_RECORD_VERSION) {
            static const k480_data_t zero{};
            FUZZ_CHECK(std::memcmp(&reading, &zero, sizeof reading) == 0);
        }
        pbuf_free(&in);
        return 0;
    }
    FUZZ_CHECK(version >= 1 && version <= VQXS_K480_RECORD_VERSION);
    FUZZ_CHECK(reading.kind <= K480_KIND_LAST);
    uint32_t consumed = in.cursor;

    uint32_t expected = 0;
    FUZZ_CHECK(vqxs_k480_data_serialize(nullptr, PBUF_MODE_SIZE, &reading, version, &expected) ==
               0);
    FUZZ_CHECK(expected == consumed);
    pbuf_t out;
    pbuf_init(&out);
    FUZZ_CHECK(vqxs_k480_data_serialize(&out, PBUF_MODE_ENCODE, &reading, version, nullptr) == 0);
    FUZZ_CHECK(out.length == consumed);
    FUZZ_CHECK(std::memcmp(out.data, data + 1, consumed) == 0);
    pbuf_free(&out);
    pbuf_free(&in);
    return 0;
}
