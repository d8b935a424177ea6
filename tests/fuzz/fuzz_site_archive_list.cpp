// The archive list a server answers (command 19) as the site's archive copy reads it: each
// entry's name is joined to the client's data folder only when it is one plain file name, and
// a joined path is always a file directly inside that folder.
//
// Input: the answer's bytes (entries {u32 size, string name}, ended by a size of 0).
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/pbuf.h"
#include "common/sys/file.h"
#include "records/command_records.h"
#include "site/site_files.h"
#include "fuzz.h"

namespace {

std::string g_folder;

void fuzz_site_archive_cleanup() {
    if (!g_folder.empty()) rmdir(g_folder.c_str());
}

const std::string &fuzz_site_archive_folder() {
    if (g_folder.empty()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "fuzz_site_archive.XXXXXX");
        FUZZ_CHECK(mkdtemp(pattern.data()) != nullptr);
        g_folder = pattern;
        atexit(fuzz_site_archive_cleanup);
    }
    return g_folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 65536) return 0;
    pbuf_t pb;
    pbuf_init(&pb);
    if (pbuf_assign(&pb, data, static_cast<uint32_t>(size)) != 0) {
        pbuf_free(&pb);
        return 0;
    }
    vqx_archive_files_answer_t answer;
    const int rc = vqx_record_decode<vqx_archive_files_answer>(&pb, &answer);
    pbuf_free(&pb);
    if (rc != 0) return 0;
    const std::string &folder = fuzz_site_archive_folder();
    for (const vqx_archive_file_t &file : answer.files) {
        // The client keeps at most 260 characters of a name.
        const std::string name = file.name.substr(0, file.name.find('\0')).substr(0, 260);
        std::string path;
        const bool joined = SiteJoinInside(folder, name, false, &path);
        FUZZ_CHECK(!joined || sys_file_name_plain(name.c_str()));
        if (joined) {
            FUZZ_CHECK(path == folder + "/" + name);
            FUZZ_CHECK(std::filesystem::path(path).lexically_normal().parent_path() ==
                       std::filesystem::path(folder).lexically_normal());
        }
    }
    return 0;
}
