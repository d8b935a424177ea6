// The desktop client's settings file: loading it (with the conversion of older layouts), and
// the round trip. Whatever the file holds, Load either takes it or refuses it with the code of
// a damaged file (the file then set aside); a file that was taken and saved loads again to the
// same values and saves to the same bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <dirent.h>
#include <unistd.h>

#include "common/sys/error.h"
#include "fuzz.h"
#include "controls/client_config.h"

// The windows show these as boxes; here they are only counted away.
void ConfigShowWarningBox(unsigned, const char *) {}
void ConfigShowErrorBox(unsigned, unsigned, const char *) {}

namespace {

const std::string &fuzz_client_config_dir() {
    static const std::string dir = [] {
        const char *base = getenv("TMPDIR");
        std::string pattern =
            std::string(base && *base ? base : "/tmp") + "/fuzz_client_config.XXXXXX";
        char *made = mkdtemp(pattern.data());
        FUZZ_CHECK(made != nullptr);
        return std::string(made);
    }();
    return dir;
}

bool fuzz_client_config_write(const std::string &path, const uint8_t *data, size_t size) {
    FILE *f = fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = fwrite(data, 1, size, f) == size;
    return fclose(f) == 0 && ok;
}

std::string fuzz_client_config_read(const std::string &path) {
    std::string out;
    FILE *f = fopen(path.c_str(), "rb");
    if (!f) return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
        out.append(buffer, n);
    fclose(f);
    return out;
}

void fuzz_client_config_clean(const std::string &dir) {
    for (const char *name : {"/in.cfg", "/out.cfg"})
        unlink((dir + name).c_str());
    // Damaged files are set aside beside the input; remove what the walk finds.
    if (DIR *d = opendir(dir.c_str())) {
        while (struct dirent *e = readdir(d)) {
            std::string n = e->d_name;
            if (n.rfind("in.cfg.damaged-", 0) == 0) unlink((dir + "/" + n).c_str());
        }
        closedir(d);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string &dir = fuzz_client_config_dir();
    const std::string in = dir + "/in.cfg";
    const std::string out = dir + "/out.cfg";
    fuzz_client_config_clean(dir);
    CClientConfig::SetAppPaths(out, ""); // no data directory: the controls folder is left alone
    FUZZ_CHECK(fuzz_client_config_write(in, data, size));

    CClientConfig first;
    int rc = first.Load(in.c_str(), true);
    FUZZ_CHECK(rc == 0 || rc == SYS_ERROR_FILE_INVALID);
    if (rc != 0) {
        FUZZ_CHECK(access(in.c_str(), F_OK) != 0); // set aside, not left in place
        fuzz_client_config_clean(dir);
        return 0;
    }
    // The file now has the current layout (unless a text too long to keep stopped the save).
    if (first.Save(true) == 0) {
        rename(in.c_str(), out.c_str());
        std::string written = fuzz_client_config_read(out);
        CClientConfig second;
        FUZZ_CHECK(second.Load(out.c_str(), true) == 0);
        FUZZ_CHECK(second.GetInt("version", "rev", 0) == CClientConfig::kRevision);
        FUZZ_CHECK(second.m_profiles.size() == first.m_profiles.size());
        FUZZ_CHECK(second.m_adminDigest == first.m_adminDigest);
        FUZZ_CHECK(second.m_graphFgColor == first.m_graphFgColor);
        FUZZ_CHECK(second.GetMapSettings().address == first.GetMapSettings().address);
        FUZZ_CHECK(second.Save(true) == 0);
        FUZZ_CHECK(fuzz_client_config_read(out) == written);
    }
    fuzz_client_config_clean(dir);
    return 0;
}
