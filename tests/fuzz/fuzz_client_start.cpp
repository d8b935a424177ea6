// What the desktop client reads at start-up from outside: the hand-over message of a second
// start (single_instance_parse, on a stream of messages as the socket delivers them) and the
// first line of dir.cfg (app_dir_cfg_line).
//
// Input: the bytes of the socket; the same bytes are also read as a dir.cfg text.
#include <cstdint>
#include <string>

#include "fuzz.h"
#include "shell/app.h"
#include "shell/single_instance.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    size_t at = 0;
    for (int messages = 0; messages < 1000 && at < size; ++messages) {
        std::string file;
        size_t used = 0;
        int rc = single_instance_parse(data + at, size - at, &file, &used);
        if (rc != 0 || used == 0) break;
        FUZZ_CHECK(used <= size - at);
        FUZZ_CHECK(file.find('\0') == std::string::npos);
        // A name read back encodes to the very bytes it came from, when it was not cut.
        std::string again = single_instance_encode(file);
        if (again.size() == used) FUZZ_CHECK(again == std::string(reinterpret_cast<const char *>(data + at), used));
        at += used;
    }

    std::string line;
    std::string text(reinterpret_cast<const char *>(data), size);
    if (app_dir_cfg_line(text, &line)) {
        FUZZ_CHECK(!line.empty());
        FUZZ_CHECK(line.size() <= 260);
        FUZZ_CHECK(line.find('\n') == std::string::npos);
    }
    return 0;
}
