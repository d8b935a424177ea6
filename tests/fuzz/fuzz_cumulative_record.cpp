// The switched measurement's current-data record as clients decode it.
//
// Input: the record. A record that decodes is encoded again and decoded once more: the two
// encodings must be equal and the size pass must agree with them.
#include <cstdint>
#include <memory>
#include <vector>

#include "common/pbuf.h"
#include "fuzz.h"
#include "records/cumulative_record.h"

namespace {

std::vector<uint8_t> cumfz_encode(vqxc_cumulative_data_t *record) {
    uint32_t size = 0;
    FUZZ_CHECK(vqxc_cumulative_data_serialize(nullptr, PBUF_MODE_SIZE, record,
                                              VQXC_CUMULATIVE_RECORD_VERSION, &size) == 0);
    pbuf_t out;
    pbuf_init(&out);
    FUZZ_CHECK(vqxc_cumulative_data_serialize(&out, PBUF_MODE_ENCODE, record,
                                              VQXC_CUMULATIVE_RECORD_VERSION, nullptr) == 0);
    FUZZ_CHECK(out.length == size);
    std::vector<uint8_t> bytes(out.data, out.data + out.length);
    pbuf_free(&out);
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 16384) return 0;
    auto first = std::make_unique<vqxc_cumulative_data_t>();
    auto second = std::make_unique<vqxc_cumulative_data_t>();
    pbuf_t in;
    pbuf_init(&in);
    FUZZ_CHECK(pbuf_assign(&in, data, uint32_t(size)) == 0);
    int rc = vqxc_cumulative_data_serialize(&in, PBUF_MODE_DECODE, first.get(),
                                            VQXC_CUMULATIVE_RECORD_VERSION, nullptr);
    pbuf_free(&in);
    if (rc != 0) return 0;
    std::vector<uint8_t> once = cumfz_encode(first.get());
    pbuf_init(&in);
    FUZZ_CHECK(pbuf_assign(&in, once.data(), uint32_t(once.size())) == 0);
    FUZZ_CHECK(vqxc_cumulative_data_serialize(&in, PBUF_MODE_DECODE, second.get(),
                                              VQXC_CUMULATIVE_RECORD_VERSION, nullptr) == 0);
    pbuf_free(&in);
    FUZZ_CHECK(cumfz_encode(second.get()) == once);
    return 0;
}
