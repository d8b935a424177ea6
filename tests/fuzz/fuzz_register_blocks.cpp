// The register-block decoders of the maker's Modbus instruments (ZT667 and ZT827 status blocks,
// the ZT672 log ring) and the radio READ_ALL's derived values, on register contents as the
// devices return them: any words.
//
// Input: 2-byte words (high byte first), the first 129 of them used, missing ones 0.
//
// Checked: decoding completes for any contents (the derived values of any humidity convert
// without overflow); the ZT672 log gives 0x8000 everywhere for a write index of 64 or more.
#include <cstdint>
#include <vector>

#include "fuzz.h"
#include "modbus_instruments/register_block.h"
#include "modbus_instruments/zt672.h"
#include "radio/zt516.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::vector<uint16_t> regs(129, 0);
    for (size_t i = 0; i + 1 < size && i / 2 < regs.size(); i += 2)
        regs[i / 2] = static_cast<uint16_t>((data[i] << 8) | data[i + 1]);
    zt667_status_t a{};
    zt667_status_decode(regs.data(), &a);
    FUZZ_CHECK(a.year >= 2000 && a.year <= 2255);
    zt827_status_t b{};
    zt827_status_decode(regs.data(), &b);
    zt672_log_t log{};
    zt672_log_order(regs[0], regs.data() + 1, &log);
    if (regs[0] >= ZT672_LOG_ENTRIES)
        for (int i = 0; i < ZT672_LOG_ENTRIES; ++i)
            FUZZ_CHECK(log.first[i] == 0x8000 && log.second[i] == 0x8000);
    int16_t dew = 0;
    int32_t mix = 0, enthalpy = 0;
    radio_derived_values(static_cast<int16_t>(regs[1]), regs[2], &dew, &mix, &enthalpy);
    return 0;
}
