// The GSM modem device's records as engine and clients decode them: the SMS record of function
// 13 and of the alarm outputs' requests, the PUK record of function 12 and the current-data
// record.
//
// Input: a selector byte (0 SMS record, 1 current data, 2 PUK record), then the record. A record
// that decodes is encoded again and decoded once more: the two encodings must be equal. A
// decoded SMS record never says more 8-bit bytes than it holds, and its texts end inside their
// fields.
#include <cstdint>
#include <cstring>
#include <memory>

#include "fuzz.h"
#include "records/gsm_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > 32768) return 0;
    const uint8_t which = data[0] % 3;
    ++data;
    --size;
    if (which == 0) {
        auto first = std::make_unique<vqxc_gsm_sms_t>();
        auto second = std::make_unique<vqxc_gsm_sms_t>();
        if (fuzz::decode(vqxc_gsm_sms_serialize, data, size, first.get(),
                         VQXC_GSM_RECORD_VERSION) != 0)
            return 0;
        FUZZ_CHECK(first->data_length <= VQXC_GSM_SMS_DATA ||
                   (first->flags & VQXC_GSM_FLAG_8BIT) == 0);
        FUZZ_CHECK(std::memchr(first->recipient, 0, sizeof first->recipient) != nullptr);
        FUZZ_CHECK(std::memchr(first->smsc, 0, sizeof first->smsc) != nullptr);
        fuzz::check_round_trip(vqxc_gsm_sms_serialize, first.get(), second.get(),
                               VQXC_GSM_RECORD_VERSION);
    } else if (which == 1) {
        auto first = std::make_unique<vqxc_gsm_data_t>();
        auto second = std::make_unique<vqxc_gsm_data_t>();
        if (fuzz::decode(vqxc_gsm_data_serialize, data, size, first.get(),
                         VQXC_GSM_RECORD_VERSION) != 0)
            return 0;
        fuzz::check_round_trip(vqxc_gsm_data_serialize, first.get(), second.get(),
                               VQXC_GSM_RECORD_VERSION);
    } else {
        vqxc_gsm_puk_t first{}, second{};
        if (fuzz::decode(vqxc_gsm_puk_serialize, data, size, &first, VQXC_GSM_RECORD_VERSION) !=
            0)
            return 0;
        fuzz::check_round_trip(vqxc_gsm_puk_serialize, &first, &second, VQXC_GSM_RECORD_VERSION);
    }
    return 0;
}
