// The ZT420's state file written from a diagnostic record as the desktop client receives it:
// whatever the image and words hold, the text has 124 blocks of a header and 512 lines of eight
// bytes, then the two configuration sections of 145 and 7 lines, every line ended by "\n",
// and each byte of the image is in its place.
//
// Input: two bytes of version, a 16-bit serial, then the diagnostic answer's bytes (short ones
// repeated to the answer's length, so the fuzzer reaches the words behind the image).
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/pbuf.h"
#include "device/zt420_device.h"
#include "fuzz.h"
#include "records/zt420_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 5 || size > 4096) return 0;
    const unsigned major = data[0], minor = data[1];
    const unsigned serial = unsigned(data[2]) | unsigned(data[3]) << 8;
    std::vector<uint8_t> bytes(data + 4, data + size);
    const size_t whole =
        VQXC_ZT420_IMAGE_BYTES + 2 * (VQXC_ZT420_DIAG_ALARM_WORDS + VQXC_ZT420_DIAG_REGULATION_WORDS);
    std::vector<uint8_t> grown(whole);
    for (size_t i = 0; i < grown.size(); ++i) grown[i] = bytes[i % bytes.size()];
    pbuf_t in;
    pbuf_init(&in);
    FUZZ_CHECK(pbuf_assign(&in, grown.data(), uint32_t(grown.size())) == 0);
    zt420_diagnostic_t d;
    d.image = std::make_unique<uint8_t[]>(VQXC_ZT420_IMAGE_BYTES);
    const int rc = vqxc_zt420_diagnostic_serialize(&in, PBUF_MODE_DECODE, &d, 1, nullptr);
    pbuf_free(&in);
    if (rc != 0) return 0;

    const std::string text = Zt420StateFileText(d, major, minor, serial, "vqx/1.2.3b4");
    FUZZ_CHECK(!text.empty() && text.back() == '\n');
    char head[64];
    std::snprintf(head, sizeof head, "# ZT-420/%u.%u/%u ", major, minor, serial);
    const std::string identity = head;
    size_t at = 0, line = 0;
    uint32_t image_at = 0;
    int block = -1;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        FUZZ_CHECK(end != std::string::npos);
        const std::string l = text.substr(at, end - at);
        const size_t in_block = line % 513;
        if (line < 124 * 513) {
            if (in_block == 0) {
                ++block;
                FUZZ_CHECK(l == identity + "File #" + std::to_string(block));
            } else {
                FUZZ_CHECK(l.size() == 39);
                for (int i = 0; i < 8; ++i) {
                    unsigned b = 0;
                    FUZZ_CHECK(std::sscanf(l.c_str() + 5 * i, "0x%2X", &b) == 1);
                    FUZZ_CHECK(b == d.image[image_at++]);
                }
            }
        } else if (line == 124 * 513) {
            FUZZ_CHECK(l == identity + "Almconf (vqx/1.2.3b4)");
        } else if (line == 124 * 513 + 146) {
            FUZZ_CHECK(l == identity + "Regconf (vqx/1.2.3b4)");
        } else {
            FUZZ_CHECK(l.size() == (line == 124 * 513 + 153 ? 19u : 39u));
        }
        at = end + 1;
        ++line;
    }
    FUZZ_CHECK(line == 124 * 513 + 1 + 145 + 1 + 7);
    FUZZ_CHECK(image_at == VQXC_ZT420_IMAGE_BYTES);
    return 0;
}
