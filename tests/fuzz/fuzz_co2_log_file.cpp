// The CO2 loggers' log-file decoder and the ring summary, on files as the device returns them
// (function 20, 128 bytes): any bytes.
//
// Input: one byte of flags (bit 0: the model knows the negate flag), then the file, padded with
// zeros or cut to 128 bytes; the same file is also placed in every slot of a ring for the
// summary.
//
// Checked: a decoded file's values fit its 120 value bytes (at most 60 values, 30 pairs); a
// clear or invalid file has no samples; the summary counts every slot's samples.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "fuzz.h"
#include "modbus_instruments/co2_log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    std::vector<uint8_t> file(CO2_FILE_SIZE, 0);
    std::copy(data + 1, data + std::min<size_t>(size, CO2_FILE_SIZE + 1), file.begin());
    log_file_slot_t slot{};
    const co2_file_state_t st =
        co2_file_decode(file.data(), file.size(), (data[0] & 1) != 0, &slot);
    if (st != CO2_FILE_OK) {
        FUZZ_CHECK(slot.count == 0);
        return 0;
    }
    FUZZ_CHECK(slot.count >= 0 && slot.count * (slot.pair ? 4 : 2) <= CO2_SAMPLE_BYTES);
    FUZZ_CHECK(slot.period > 0);
    std::vector<log_file_slot_t> ring(CO2_FILES + 1, slot);
    ring[0].count = 0;
    const co2_summary_t s = co2_log_summary(ring.data(), 1 + data[0] % CO2_FILES);
    FUZZ_CHECK(s.total == slot.count * CO2_FILES);
    return 0;
}
