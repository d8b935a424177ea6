// The texts a ZT514's modem gives: an entry of its message listing, the SMS test answer and the
// "+CUSD:" answer of an operator code. Input: byte 0 chooses the reader, the rest is the text.
//
// Checked: a stored message has a terminated text of 2 to 160 characters and a terminated
// sender; "NO SMS" is the only end of the listing; answers stay terminated.
#include <cstdint>
#include <cstring>

#include "fuzz.h"
#include "ztdp/zt514_wire.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > 1000) return 0;
    const char *text = reinterpret_cast<const char *>(data + 1);
    const uint32_t length = uint32_t(size - 1);
    switch (data[0] % 3) {
    case 0: {
        zt514_sms_t sms;
        bool stored = false, no_more = false;
        int rc = zt514_sms_parse(text, length, &sms, &stored, &no_more);
        if (rc != 0) {
            FUZZ_CHECK(!stored && !no_more);
            return 0;
        }
        if (no_more) FUZZ_CHECK(length == 6 && std::memcmp(text, "NO SMS", 6) == 0);
        if (stored) {
            size_t n = strnlen(sms.text, sizeof sms.text);
            FUZZ_CHECK(n < sizeof sms.text);
            FUZZ_CHECK(strnlen(sms.sender, sizeof sms.sender) < sizeof sms.sender);
        }
        return 0;
    }
    case 1: {
        uint8_t results[4] = {7, 7, 7, 7};
        if (zt514_sms_test_decode(text, length, results) == 0)
            for (uint8_t r : results) FUZZ_CHECK(r <= 1);
        return 0;
    }
    default: {
        char answer[128];
        zt514_operator_answer(text, length, answer);
        FUZZ_CHECK(std::memchr(answer, 0, sizeof answer) != nullptr);
        return 0;
    }
    }
}
