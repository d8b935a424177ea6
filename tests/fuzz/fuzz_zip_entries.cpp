// Reading a zip archive that came from elsewhere (a server's diagnostic archive) entry by entry
// (zip_read_entries). The input is the archive's bytes.
//
// Checked: every entry handed on has an accepted name and at most the size limit, and the
// walk ends with 0 or one of the documented codes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "common/zip.h"
#include "fuzz.h"

namespace {

constexpr size_t kMax = 1u << 20;

int check_entry(void *ctx, const char *name, const void *, size_t size) {
    FUZZ_CHECK(zip_entry_name_valid(name));
    FUZZ_CHECK(size <= kMax);
    ++*static_cast<unsigned *>(ctx);
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const char *dir = getenv("TMPDIR");
    std::string path = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/fuzz_zip.XXXXXX";
    int fd = mkstemp(path.data());
    if (fd < 0) return 0;
    const bool written = size == 0 || write(fd, data, size) == ssize_t(size);
    close(fd);
    if (written) {
        zip_library_t lib;
        zip_library_init(&lib);
        FUZZ_CHECK(zip_library_load(&lib) == 0);
        unsigned entries = 0;
        const int rc = zip_read_entries(&lib, path.c_str(), kMax, check_entry, &entries);
        FUZZ_CHECK(rc == 0 || rc == ZIP_E_ENTRY || rc == 87);
        zip_library_unload(&lib);
    }
    unlink(path.c_str());
    return 0;
}
