// The service manager's state of the service "vqxd" as the host and the desktop client read
// it (common/sys/service.h): the fallback's pid and status files, and systemctl's word.
//
// Input: the pid file's text up to a NUL, then the status file's text (the rest); an input
// without a NUL leaves the status file out. The files go into a state folder of this process.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/sys/service.h"
#include "fuzz.h"

namespace {

const std::string &state_dir() {
    static const std::string dir = [] {
        std::filesystem::path p = std::filesystem::temp_directory_path() /
                                  ("fuzz-service-state-" + std::to_string(getpid()));
        std::filesystem::create_directories(p);
        return p.string();
    }();
    return dir;
}

void put(const char *name, const std::string &text, bool present) {
    const std::string path = state_dir() + "/" + name;
    if (!present) {
        std::filesystem::remove(path);
        return;
    }
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::reader in(data, size);
    const bool has_nul = std::string(reinterpret_cast<const char *>(data), size).find('\0') !=
                         std::string::npos;
    const std::string pid = in.text();
    const std::string status = in.rest();
    put(SYS_SERVICE_PID_FILE, pid, true);
    put(SYS_SERVICE_STATUS_FILE, status, has_nul);

    int state = 0, exit_code = 0;
    FUZZ_CHECK(sys_service_fallback_state(state_dir(), &state, &exit_code) == 0);
    FUZZ_CHECK(state >= SYS_SERVICE_STOPPED && state <= SYS_SERVICE_RUNNING);
    // A code comes only with the stopped state.
    FUZZ_CHECK(state == SYS_SERVICE_STOPPED || exit_code == -1);

    int word_state = 0;
    if (sys_service_systemd_state(pid, &word_state) == 0)
        FUZZ_CHECK(word_state >= SYS_SERVICE_STOPPED && word_state <= SYS_SERVICE_RUNNING);
    return 0;
}
