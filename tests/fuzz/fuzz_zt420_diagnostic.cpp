// The ZT420's diagnostic data as the desktop client receives it (the whole memory image, the
// alarm and regulation words): a refused answer leaves the caller's record as it was; an
// answer that decodes is encoded again to the bytes the decoder consumed.
//
// Input: the answer's bytes (short ones are padded with the input repeated, so the fuzzer
// reaches the words behind the image).
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/pbuf.h"
#include "fuzz.h"
#include "records/zt420_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > 4096) return 0;
    // The input's first byte tells whether it is the whole answer (odd: repeated to the
    // answer's length and cut by its second byte) or taken as it is.
    std::vector<uint8_t> bytes(data + 1, data + size);
    if ((data[0] & 1) != 0 && !bytes.empty()) {
        const size_t whole = VQXC_ZT420_IMAGE_BYTES + 2 * (VQXC_ZT420_DIAG_ALARM_WORDS +
                                                           VQXC_ZT420_DIAG_REGULATION_WORDS);
        std::vector<uint8_t> grown(whole - (data[0] >> 1));
        for (size_t i = 0; i < grown.size(); ++i) grown[i] = bytes[i % bytes.size()];
        bytes.swap(grown);
    }
    pbuf_t in;
    pbuf_init(&in);
    FUZZ_CHECK(pbuf_assign(&in, bytes.data(), uint32_t(bytes.size())) == 0);
    zt420_diagnostic_t d;
    d.image = std::make_unique<uint8_t[]>(VQXC_ZT420_IMAGE_BYTES);
    std::memset(d.image.get(), 0xA5, VQXC_ZT420_IMAGE_BYTES);
    std::memset(d.alarm_words, 0xA5, sizeof d.alarm_words);
    std::memset(d.regulation_words, 0xA5, sizeof d.regulation_words);
    const int rc = vqxc_zt420_diagnostic_serialize(&in, PBUF_MODE_DECODE, &d, 1, nullptr);
    if (rc != 0) {
        FUZZ_CHECK(d.image[0] == 0xA5 && d.alarm_words[0] == 0xA5A5 &&
                   d.regulation_words[VQXC_ZT420_DIAG_REGULATION_WORDS - 1] == 0xA5A5);
        pbuf_free(&in);
        return 0;
    }
    const uint32_t consumed = in.cursor;
    uint32_t expected = 0;
    FUZZ_CHECK(vqxc_zt420_diagnostic_serialize(nullptr, PBUF_MODE_SIZE, &d, 1, &expected) == 0);
    FUZZ_CHECK(expected == consumed);
    pbuf_t out;
    pbuf_init(&out);
    FUZZ_CHECK(vqxc_zt420_diagnostic_serialize(&out, PBUF_MODE_ENCODE, &d, 1, nullptr) == 0);
    FUZZ_CHECK(out.length == consumed);
    FUZZ_CHECK(std::memcmp(out.data, bytes.data(), consumed) == 0);
    pbuf_free(&out);
    pbuf_free(&in);
    return 0;
}
