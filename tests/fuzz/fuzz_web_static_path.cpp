// The static-file resolver of the web server (vqxs_www2_static_resolve) over request paths,
// in a folder tree made once: an images folder with an icon, a chart and links that lead out of
// it, and a www folder with the certificate's key and a user screen.
//
// Input: a byte (bit 0: the path comes from a user screen's page), then the path.
//
// Checked: an accepted name lies inside the images folder, or inside the screen's folder when
// one was given and the path is not a chart or image path; it is never the key file and holds
// no "..".
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz.h"
#include "web/www2_check.h"

namespace fs = std::filesystem;

namespace {

struct fuzz_static_tree {
    fs::path root;
    std::string images;
    std::string screen;
    std::string key;
    fuzz_static_tree() {
        std::string pattern = (fs::temp_directory_path() / "vqx_fuzz_static_XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        root = fs::canonical(pattern);
        fs::create_directories(root / "images" / "temp");
        fs::create_directories(root / "www" / "scr");
        std::ofstream(root / "images" / "icon.png") << "i";
        std::ofstream(root / "images" / "temp" / "c.png") << "c";
        std::ofstream(root / "www" / "vqx_www.pem") << "k";
        std::ofstream(root / "www" / "scr" / "bg.png") << "b";
        fs::create_symlink(root / "www" / "vqx_www.pem", root / "images" / "key.png");
        fs::create_directory_symlink(root / "www", root / "images" / "up");
        fs::create_directory_symlink(root / "www", root / "www" / "scr" / "up");
        images = (root / "images").string();
        screen = (root / "www" / "scr").string();
        key = (root / "www" / "vqx_www.pem").string();
    }
    ~fuzz_static_tree() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

bool fuzz_static_inside(const std::string &file, const std::string &root) {
    return file.size() > root.size() + 1 && file.compare(0, root.size(), root) == 0 &&
           file[root.size()] == '/';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static fuzz_static_tree tree;
    fuzz::reader in(data, size);
    bool from_screen = (in.u8() & 1) != 0;
    std::string path = in.rest();
    path = path.substr(0, strnlen(path.c_str(), path.size()));
    if (path.size() > 300) path.resize(300);
    std::string file;
    bool ok = vqxs_www2_static_resolve(path.c_str(), tree.images.c_str(), "images",
                                       from_screen ? tree.screen.c_str() : nullptr, &file);
    if (!ok) {
        FUZZ_CHECK(file.empty());
        return 0;
    }
    FUZZ_CHECK(file != tree.key);
    FUZZ_CHECK(file.find("..") == std::string::npos);
    FUZZ_CHECK(fuzz_static_inside(file, tree.images) ||
               (from_screen && fuzz_static_inside(file, tree.screen)));
    return 0;
}
