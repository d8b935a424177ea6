// The map's tile cache folder made from a map server's address, which comes from the server's
// configuration: the name keeps only letters, digits, ".", "_" and "-", is never "." or "..",
// and the folder lies directly inside "<data>/map".
//
// Input: the address's bytes.
#include <cstdint>
#include <string>

#include "controls/map_view.h"
#include "fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 4096) return 0;
    const std::string address(reinterpret_cast<const char *>(data), size);
    std::string name;
    const bool ok = map_tile_folder_name(address, name);
    FUZZ_CHECK(ok == !name.empty());
    if (ok) {
        FUZZ_CHECK(name != "." && name != "..");
        for (char c : name)
            FUZZ_CHECK((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                       c == '_' || c == '-');
        // The rule is idempotent: a name is its own folder name.
        std::string again;
        FUZZ_CHECK(map_tile_folder_name(name, again) && again == name);
    }
    std::string folder;
    const bool inside = map_tile_cache_folder("/data/dir", address, folder);
    FUZZ_CHECK(inside == ok);
    if (inside) FUZZ_CHECK(folder == "/data/dir/map/" + name);
    return 0;
}
