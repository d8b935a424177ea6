// The "sms:" action of an SMS alarm output ("default_action" of the output or "action" of one
// alarm, written by the client's dialogs): only numbers a modem may see are kept.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "alarms/out_sms.h"
#include "fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string text(reinterpret_cast<const char *>(data), size);
    text = text.c_str(); // a configuration value ends at its first NUL
    std::vector<std::string> numbers, refused;
    int rc = vqxs_alarm_sms_numbers(text.c_str(), &numbers, &refused);
    FUZZ_CHECK(rc == 0 || (numbers.empty() && refused.empty()));
    for (const std::string &n : numbers) {
        FUZZ_CHECK(vqxs_alarm_sms_number_valid(n));
        FUZZ_CHECK(n.size() <= VQXS_ALARM_SMS_NUMBER_MAX);
        FUZZ_CHECK(n.find_first_not_of("0123456789+#*") == std::string::npos);
    }
    for (const std::string &n : refused)
        FUZZ_CHECK(!n.empty() && !vqxs_alarm_sms_number_valid(n));
    return 0;
}
