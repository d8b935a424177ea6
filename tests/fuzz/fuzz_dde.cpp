// The DDE window's wire format: the input is a byte stream as a client would send it, taken
// apart frame by frame with sys_dde_message_decode until the stream ends or a frame is refused.
//
// Checked: a frame taken is within the input, no longer than the largest body allows, of a kind
// the format has with that kind's number of fields, each field terminated within its buffer and
// without a NUL; a refusal names its reason; and encoding the message again gives exactly the
// bytes taken (the format has one spelling of each message).
#include <cstdint>
#include <cstring>

#include "common/sys/dde.h"
#include "fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    size_t at = 0;
    for (int frames = 0; frames < 100000 && at < size; ++frames) {
        sys_dde_message_t m;
        size_t used = 0;
        const char *error = nullptr;
        int r = sys_dde_message_decode(data + at, size - at, &m, &used, &error);
        if (r != 0) {
            FUZZ_CHECK(r == SYS_ERROR_INVALID_DATA);
            FUZZ_CHECK(error != nullptr && *error);
            FUZZ_CHECK(used == 0);
            break;
        }
        FUZZ_CHECK(error == nullptr);
        if (used == 0) break; // the last frame is not complete
        FUZZ_CHECK(used <= size - at);
        FUZZ_CHECK(used >= 3 && used <= 2 + SYS_DDE_MESSAGE_MAX);
        int count = sys_dde_message_fields(m.kind);
        FUZZ_CHECK(count >= 0 && count == m.count);
        for (int i = 0; i < count; ++i)
            FUZZ_CHECK(memchr(m.field[i], 0, sizeof m.field[i]) != nullptr);
        uint8_t again[2 + SYS_DDE_MESSAGE_MAX];
        size_t written = 0;
        FUZZ_CHECK(sys_dde_message_encode(&m, again, sizeof again, &written) == 0);
        FUZZ_CHECK(written == used && memcmp(again, data + at, used) == 0);
        at += used;
    }
    return 0;
}
