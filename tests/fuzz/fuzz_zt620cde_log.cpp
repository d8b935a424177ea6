// The log answers of the ZT620C, ZT620D and ZT620E controllers: header words, the record count
// and the records (the ZT620C's packed 10-bit groups, the others' base time and offsets).
//
// Input: byte 0 picks the model (0 ZT620C, 1 ZT620D, 2-7 ZT620E with data layouts 1-6, taken
// modulo 8), the rest is the answer's data. An accepted answer holds every record it announced;
// a refused one leaves the answer record untouched.
#include <cstdint>
#include <cstring>

#include "fuzz.h"
#include "zt620/zt620c.h"
#include "zt620/zt620d.h"
#include "zt620/zt620e.h"

namespace {

int fuzz_progress_calls = 0;
int fuzz_progress_last = -1;
void fuzz_progress(void *, int percent) {
    FUZZ_CHECK(percent >= 0 && percent <= 100);
    FUZZ_CHECK(percent >= fuzz_progress_last);
    fuzz_progress_last = percent;
    ++fuzz_progress_calls;
}

template <typename Answer>
void fuzz_check(int rc, const Answer &answer, size_t size, size_t header, size_t record) {
    if (rc == 13) {
        FUZZ_CHECK(answer.records == nullptr && answer.record_count == 0xBEEF);
        FUZZ_CHECK(fuzz_progress_calls == 0);
        return;
    }
    FUZZ_CHECK(rc == 0);
    FUZZ_CHECK(header + size_t(answer.record_count) * record <= size);
    FUZZ_CHECK((answer.record_count == 0) == (answer.records == nullptr));
    FUZZ_CHECK(answer.record_count == 0 ? fuzz_progress_calls == 0
                                        : fuzz_progress_calls == answer.record_count + 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > 65536) return 0;
    const unsigned pick = data[0] % 8;
    const uint8_t *answer = data + 1;
    const size_t n = size - 1;
    fuzz_progress_calls = 0;
    fuzz_progress_last = -1;
    if (pick == 0) {
        zt620c_log_answer_t a{};
        a.record_count = 0xBEEF;
        int rc = zt620c_log_parse(answer, n, &a, fuzz_progress, nullptr);
        fuzz_check(rc, a, n, ZT620C_LOG_HEADER, ZT620C_LOG_RECORD);
        for (uint32_t i = 0; rc == 0 && i < a.record_count; ++i)
            FUZZ_CHECK(a.records[i].t_compost1 == int16_t(0x8000) ||
                       (a.records[i].t_compost1 >= 0 && a.records[i].t_compost1 < 1023));
        zt620c_log_free(&a);
    } else if (pick == 1) {
        zt620d_log_answer_t a{};
        a.record_count = 0xBEEF;
        int rc = zt620d_log_parse(answer, n, &a, fuzz_progress, nullptr);
        fuzz_check(rc, a, n, ZT620D_LOG_HEADER, ZT620D_LOG_RECORD);
        zt620d_log_free(&a);
    } else {
        const auto layout = uint8_t(pick - 1);
        zt620e_log_answer_t a{};
        a.record_count = 0xBEEF;
        int rc = zt620e_log_parse(answer, n, layout, &a, fuzz_progress, nullptr);
        fuzz_check(rc, a, n, ZT620E_LOG_HEADER,
                   layout >= 5 ? ZT620E_LOG_RECORD_LONG : ZT620E_LOG_RECORD_SHORT);
        for (uint32_t i = 0; rc == 0 && layout < 5 && i < a.record_count; ++i)
            FUZZ_CHECK(a.records[i].pid_p == int16_t(0x8000));
        zt620e_log_free(&a);
    }
    return 0;
}
