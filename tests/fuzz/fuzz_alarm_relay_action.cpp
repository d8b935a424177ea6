// The relay action of a relay alarm output ("action" of the output, written by the client's
// dialogs): a keyword of the module's outputs and ":on" or ":off".
#include <cstddef>
#include <cstdint>
#include <string>

#include "alarms/out_relay.h"
#include "fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string text(reinterpret_cast<const char *>(data), size);
    text = text.c_str(); // a configuration value ends at its first NUL
    vqxs_alarm_relay_action_t a;
    if (vqxs_alarm_relay_action(text.c_str(), &a) != 0) return 0;
    FUZZ_CHECK(!a.keyword.empty() && a.keyword.size() <= 6);
    FUZZ_CHECK(text.rfind(a.keyword + ":", 0) == 0);
    FUZZ_CHECK(a.keyword.find(':') == std::string::npos);
    return 0;
}
