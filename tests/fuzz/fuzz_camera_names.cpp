// The camera pictures pane's names: a picture path from a server's camera record mapped to the
// relative name and its local name. A local name that is not refused has plain components only
// (no drive, no ":", no leading "/", no "." or ".."), and the site's own check joins it inside
// the camera folder, as a file below that folder.
//
// Input: the record's path field (at most its 260 bytes, up to the first NUL).
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/sys/file.h"
#include "logdata/camera_pictures.h"
#include "site/site_files.h"
#include "fuzz.h"

namespace {

std::string g_camera_folder;

void fuzz_camera_names_cleanup() {
    if (!g_camera_folder.empty()) rmdir(g_camera_folder.c_str());
}

const std::string &fuzz_camera_names_folder() {
    if (g_camera_folder.empty()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "fuzz_camera_names.XXXXXX");
        FUZZ_CHECK(mkdtemp(pattern.data()) != nullptr);
        g_camera_folder = pattern;
        atexit(fuzz_camera_names_cleanup);
    }
    return g_camera_folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string path(reinterpret_cast<const char *>(data), size < kCameraRecordPathSize ? size : kCameraRecordPathSize);
    path = path.substr(0, path.find('\0'));
    const std::string relative = CameraRelativeName(path);
    const std::string local = CameraLocalName(relative);
    if (local.empty()) return 0;
    FUZZ_CHECK(local.find('\\') == std::string::npos);
    FUZZ_CHECK(local.find(':') == std::string::npos);
    FUZZ_CHECK(local.front() != '/');
    size_t start = 0;
    for (;;) {
        const size_t slash = local.find('/', start);
        const std::string part = local.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        FUZZ_CHECK(sys_file_name_plain(part.c_str()));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    const std::string &folder = fuzz_camera_names_folder();
    std::string joined;
    FUZZ_CHECK(SiteJoinInside(folder, local, true, &joined));
    FUZZ_CHECK(joined == folder + "/" + local);
    const std::filesystem::path normal = std::filesystem::path(joined).lexically_normal();
    const std::string inside = std::filesystem::path(folder).lexically_normal().string() + "/";
    FUZZ_CHECK(normal.string().compare(0, inside.size(), inside) == 0);
    return 0;
}
