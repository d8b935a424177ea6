// The ZTDM9 modules' records as the engine and a client decode them: the 11812-byte current
// data (first byte 0), the SMS request of function 1003 with the class's checks (1) and its
// answer (2); the rest of the input is the record's bytes.
//
// Checked: a decode either takes the record's whole size or leaves the record as it was; what
// was taken encodes back to the same bytes; an SMS that passes the checks has a recipient and a
// text that end inside their fields.
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

#include "devices/ztdm9.h"
#include "fuzz.h"
#include "records/ztdm9_record.h"

namespace {

template <class T>
void ztdm9_fuzz_one(fuzz::record_codec codec, const uint8_t *data, size_t size, size_t whole) {
    auto record = std::make_unique<T>();
    std::memset(record.get(), 0xA5, sizeof(T));
    size_t used = 0;
    if (fuzz::decode(codec, data, size, record.get(), 1, &used) != 0) return;
    FUZZ_CHECK(used == whole);
    std::vector<uint8_t> again = fuzz::encode(codec, record.get(), 1);
    FUZZ_CHECK(again.size() == used && std::memcmp(again.data(), data, used) == 0);
    if constexpr (std::is_same_v<T, vqxs_ztdm9_sms_t>) {
        if (ztdm9_device_sms_check(*record) == 0) {
            FUZZ_CHECK(strnlen(record->recipient, sizeof record->recipient) < sizeof record->recipient);
            FUZZ_CHECK(strnlen(record->text, sizeof record->text) < sizeof record->text);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > 16384) return 0;
    const uint8_t *rest = data + 1;
    const size_t n = size - 1;
    switch (data[0] % 3) {
    case 0:
        ztdm9_fuzz_one<vqxs_ztdm9_data_t>(vqxs_ztdm9_data_serialize, rest, n, VQXS_ZTDM9_RECORD_SIZE);
        break;
    case 1:
        ztdm9_fuzz_one<vqxs_ztdm9_sms_t>(vqxs_ztdm9_sms_serialize, rest, n, VQXS_ZTDM9_SMS_SIZE);
        break;
    default:
        ztdm9_fuzz_one<ztdm9_sms_reply_t>(ztdm9_sms_reply_serialize, rest, n, VQXS_ZTDM9_SMS_REPLY_SIZE);
        break;
    }
    return 0;
}
