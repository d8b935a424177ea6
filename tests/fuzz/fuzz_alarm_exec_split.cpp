// The command line of a program alarm output ("cmd" of the output or of one alarm, written by
// the client's dialogs): split into arguments, never through a shell.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "alarms/out_exec.h"
#include "fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string text(reinterpret_cast<const char *>(data), size);
    text = text.c_str(); // a configuration value ends at its first NUL
    std::vector<std::string> args;
    int rc = vqxs_alarm_exec_split(text.c_str(), &args);
    FUZZ_CHECK((rc == 0) == !args.empty());
    if (rc != 0) return 0;
    FUZZ_CHECK(text.size() <= VQXS_ALARM_EXEC_COMMAND_MAX);
    size_t total = 0;
    for (const std::string &a : args) {
        FUZZ_CHECK(a.find('"') == std::string::npos);
        total += a.size();
    }
    FUZZ_CHECK(total <= text.size());
    FUZZ_CHECK(!args[0].empty() || text.find('"') != std::string::npos);
    return 0;
}
