// The client library's reader of the login answer (command 5), on any bytes.
//
// Checked: an answer is taken only when it is one byte of defined rights bits or the default
// administrator's 0xff, and then gives that byte; any other answer is refused with invalid data
// and gives no rights.
#include <cstdint>

#include "client/connect.h"
#include "client/last_error.h"
#include "fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 1000000) return 0;
    pbuf_t pb;
    pbuf_init(&pb);
    pbuf_assign(&pb, data, static_cast<uint32_t>(size));
    uint8_t rights = 0xaa;
    const int rc = vqxc_login_answer_decode(&pb, &rights);
    const bool shape = size == 1 && (data[0] == VQXC_LOGIN_RIGHTS_DEFAULT_ADMIN ||
                                     (data[0] & ~VQXC_LOGIN_RIGHTS_DEFINED) == 0);
    FUZZ_CHECK(rc == (shape ? 0 : VQXC_E_INVALID_DATA));
    FUZZ_CHECK(rights == (shape ? data[0] : 0));
    pbuf_free(&pb);
    return 0;
}
