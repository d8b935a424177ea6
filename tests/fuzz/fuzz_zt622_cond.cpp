// The ZT622 controller state dialog's rows over current-data records from a server.
//
// Input: a current-data record (shorter ones are padded with zeros to its 1216 bytes, longer
// ones cut). Checked: one row per exception bit outside the masked ones, per input alarm bit and
// per actuator error bit, each with a source and a description and an image of the four (or
// none); the state check agrees with whether any row is there.
#include <cstdint>
#include <cstring>
#include <vector>

#include "climate/zt622_cond_dialog.h"
#include "climate/zt622_device.h"
#include "fuzz.h"
#include "records/zt622_layout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::vector<uint8_t> record(ZT622_D_SIZE, 0);
    std::memcpy(record.data(), data, size < record.size() ? size : record.size());
    const zt622_state_words_t w = Zt622StateWords(record.data());
    const std::vector<zt622_cond_row_t> rows = Zt622CondRows(record.data());
    const size_t expected = size_t(__builtin_popcountll(w.exceptions & ~ZT622_EXCEPTION_MASKED)) +
                            size_t(__builtin_popcountll(w.alarms)) +
                            size_t(__builtin_popcount(w.actuators));
    FUZZ_CHECK(rows.size() == expected);
    FUZZ_CHECK(Zt622HasState(w) == !rows.empty());
    for (const zt622_cond_row_t &r : rows) {
        FUZZ_CHECK(r.image >= ZT622_COND_IMAGE_NONE && r.image <= ZT622_COND_IMAGE_RANGE);
        FUZZ_CHECK(!r.source.isEmpty());
        FUZZ_CHECK(!r.description.isEmpty());
    }
    return 0;
}
