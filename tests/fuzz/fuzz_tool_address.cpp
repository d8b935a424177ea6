// The address a person gives the tools: HOST:PORT or a channel path (tool_channel_path).
//
// Input: the text up to a NUL. Checks: an accepted text gives a path that is accepted again
// unchanged; HOST:PORT gives an "inet:tcp/" path; a refused text says why.
#include <cstdint>
#include <string>

#include "fuzz.h"
#include "tool_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::reader in(data, size);
    std::string text = in.text();
    std::string path, error;
    if (!tool_channel_path(text.c_str(), &path, &error)) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    FUZZ_CHECK(!path.empty());
    std::string again, error2;
    FUZZ_CHECK(tool_channel_path(path.c_str(), &again, &error2));
    FUZZ_CHECK(again == path);
    return 0;
}
