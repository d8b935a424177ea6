// Names that clients give the file commands (file names, screen names, the database copy's
// target): a name is accepted only as one plain component, and a joined path never leaves
// its folder.
//
// Input: the name (up to the first NUL).
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "base/status.h"
#include "core/commands/cmd_files.h"
#include "fuzz.h"

namespace {

std::string g_folder;

void fuzz_file_name_cleanup() {
    if (!g_folder.empty()) rmdir(g_folder.c_str());
}

const std::string &fuzz_file_name_folder() {
    if (g_folder.empty()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "fuzz_file_name.XXXXXX");
        FUZZ_CHECK(mkdtemp(pattern.data()) != nullptr);
        g_folder = pattern;
        atexit(fuzz_file_name_cleanup);
    }
    return g_folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::reader in(data, size);
    const std::string name = in.text();
    const bool valid = vqxs_file_name_valid(name.c_str());
    if (valid) {
        FUZZ_CHECK(!name.empty() && name[0] != '.');
        FUZZ_CHECK(name.find_first_of("/\\") == std::string::npos);
        FUZZ_CHECK(name.find("..") == std::string::npos);
        for (unsigned char c : name)
            FUZZ_CHECK(c >= 0x20 && c != 0x7f);
    }
    const std::string &folder = fuzz_file_name_folder();
    std::string out = "untouched";
    int rc = vqxs_file_join(folder, name.c_str(), &out);
    if (!valid) FUZZ_CHECK(rc == VQXS_E_INTERNAL && out == "untouched");
    if (rc == 0) {
        FUZZ_CHECK(out == folder + "/" + name);
        FUZZ_CHECK(std::filesystem::path(out).lexically_normal().parent_path() ==
                   std::filesystem::path(folder).lexically_normal());
    }
    return 0;
}
