// The header blocks of the ZTDM9 modules' memory-card files (a file the user picks, written by
// a module): format 1 (ZT424) and format 2 (ZT438).
//
// Input: a format byte (odd: format 1), a file size (4 bytes), then the header area (short
// input padded with zeros). A copy taken holds a capacity, whole 512-byte blocks in use within
// it and within the file, and a start packet of the format's length built from the area's raw
// bytes.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz.h"
#include "loggers/ztdm9_card_import.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::reader in(data, size);
    const int format = (in.u8() & 1) != 0 ? 1 : 2;
    const uint64_t file_size = in.u32();
    std::vector<uint8_t> area(Ztdm9CardHeaderArea(format), 0);
    std::memcpy(area.data(), in.data(), std::min(in.left(), area.size()));

    for (size_t at = 0; at < area.size(); at += ZTDM9_CARD_BLOCK) {
        const ztdm9_card_header_t h = format == 1 ? Ztdm9CheckCardHeader1(area.data() + at, file_size)
                                                  : Ztdm9CheckCardHeader2(area.data() + at, file_size);
        if (h.valid) {
            FUZZ_CHECK(h.capacity != 0 && h.used <= h.capacity);
            FUZZ_CHECK(h.used % ZTDM9_CARD_BLOCK == 0 && h.capacity % ZTDM9_CARD_BLOCK == 0);
        }
        (void)Ztdm9CheckCardExtra(area.data() + at, nullptr);
    }
    const ztdm9_card_choice_t c = Ztdm9ChooseCardHeader(format, area.data(), file_size);
    if (!c.ok)
        return 0;
    FUZZ_CHECK(c.header.valid);
    FUZZ_CHECK(c.start.size() == (format == 1 ? 513 : 667));
    FUZZ_CHECK(c.data_offset == Ztdm9CardHeaderArea(format));
    FUZZ_CHECK(file_size == 0 || c.data_offset + uint64_t{c.header.used} <= file_size);
    FUZZ_CHECK(std::memcmp(c.start.constData(), area.data() + c.header_copy * ZTDM9_CARD_BLOCK,
                           format == 1 ? 512 : 487) == 0);
    if (format == 2)
        FUZZ_CHECK(std::memcmp(c.start.constData() + 487,
                               area.data() + (2 + c.extra_copy) * ZTDM9_CARD_BLOCK, 180) == 0);
    return 0;
}
