// The wave file header reader (sys_wave_parse) and the format check behind it.
//
// Input: a whole wave file. A header it accepts must describe a data chunk that lies inside the
// input right behind its own "data" header, and a format with channels, alignment, bits and a
// rate in range; the format check answers 0 or 13 only.
#include <cstdint>
#include <cstring>

#include "common/byteorder.h"
#include "common/sys/error.h"
#include "common/sys/sound.h"
#include "fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    sys_wave_format_t f;
    std::memset(&f, 0xA5, sizeof f);
    int rc = sys_wave_parse(data, size, &f);
    FUZZ_CHECK(rc == 0 || rc == SYS_ERROR_FILE_INVALID);
    if (rc != 0) return 0;
    FUZZ_CHECK(size >= 12 && std::memcmp(data, "RIFF", 4) == 0 &&
               std::memcmp(data + 8, "WAVE", 4) == 0);
    FUZZ_CHECK(f.data_size > 0);
    FUZZ_CHECK(f.data_offset >= 20 && f.data_offset <= size);
    FUZZ_CHECK(f.data_size <= size - f.data_offset);
    FUZZ_CHECK(std::memcmp(data + f.data_offset - 8, "data", 4) == 0);
    FUZZ_CHECK(vqx::get_le32(data + f.data_offset - 4) == f.data_size);
    FUZZ_CHECK(f.channels > 0 && f.block_align > 0 && f.bits_per_sample > 0);
    FUZZ_CHECK(f.samples_per_sec >= SYS_WAVE_RATE_MIN && f.samples_per_sec <= SYS_WAVE_RATE_MAX);
    int check = sys_wave_check_format(&f);
    FUZZ_CHECK(check == 0 || check == SYS_ERROR_INVALID_DATA);
    return 0;
}
