// The requests of the active-alarm commands (30 delete, 31 postpone, 34 terminate): a length
// field that counts the whole request, a comment of at most 500 bytes, and a list of alarm
// numbers or one number with seconds.
//
// Input: the first byte selects the form (even: the list of 30 and 34, odd: the postponement
// of 31), the rest is the request.
#include <cstdint>
#include <cstring>

#include "common/pbuf.h"
#include "core/commands/cmd_site.h"
#include "fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    int form = (data[0] & 1) ? VQXS_ALARM_REQUEST_POSTPONE : VQXS_ALARM_REQUEST_LIST;
    pbuf_t pb;
    pbuf_init(&pb);
    if (pbuf_assign(&pb, data + 1, static_cast<uint32_t>(size - 1)) != 0) {
        pbuf_free(&pb);
        return 0;
    }
    pbuf_rewind(&pb);
    vqxs_alarm_request_t req;
    if (vqxs_alarm_request_decode(&pb, form, &req) == 0) {
        size_t comment = strnlen(req.comment, sizeof req.comment);
        FUZZ_CHECK(comment < sizeof req.comment);
        // What was read is exactly what the length field says, and inside the input.
        uint32_t length = 0;
        std::memcpy(&length, data + 1, sizeof length);
        uint32_t expected = 4 + 4 + static_cast<uint32_t>(comment) + 1;
        expected +=
            form == VQXS_ALARM_REQUEST_LIST ? 4 + 4 * static_cast<uint32_t>(req.numbers.size()) : 8;
        FUZZ_CHECK(length == expected);
        FUZZ_CHECK(pbuf_cursor(&pb) <= size - 1);
        FUZZ_CHECK(form == VQXS_ALARM_REQUEST_LIST || req.numbers.empty());
    }
    pbuf_free(&pb);
    return 0;
}
