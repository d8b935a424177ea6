// A report sheet as a client writes it (command 51's configuration text, any keys and values):
// rendered without stored data into a PDF file; only result codes come back, and a failure
// leaves no file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "alarms/sheet.h"
#include "common/cfg.h"
#include "fuzz.h"

namespace {

std::filesystem::path fuzz_sheet_dir() {
    static const std::filesystem::path dir = [] {
        std::filesystem::path d =
            std::filesystem::temp_directory_path() / ("vqx_fuzz_sheet_" + std::to_string(getpid()));
        std::filesystem::create_directories(d / "images");
        return d;
    }();
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 16384) return 0;
    std::string text(reinterpret_cast<const char *>(data), size);
    text = text.c_str(); // a request's text ends at its first NUL
    cfg_node_t tree;
    cfg_init(&tree);
    if (cfg_parse_text(&tree, text.c_str()) == 0) {
        // The first sheet's id, as command 51 takes it.
        uint32_t id = VQXS_SHEET_NEW_ID;
        cfg_iter_t it;
        if (cfg_children_begin(&tree, "sheet", &it)) {
            if (void *item = cfg_iter_next_item(&it))
                id = cfg_get_uint(&tree, static_cast<cfg_node_t *>(item), "id", VQXS_SHEET_NEW_ID);
        }
        const std::filesystem::path dir = fuzz_sheet_dir();
        const std::filesystem::path out = dir / "out.pdf";
        vqxs_sheet_t work;
        vqxs_sheet_init(&work);
        work.images_dir = (dir / "images").string();
        const int rc = vqxs_sheet_generate(&work, &tree, id, out.c_str());
        std::error_code ec;
        FUZZ_CHECK(rc != 0 || std::filesystem::file_size(out, ec) > 0);
        FUZZ_CHECK(rc == 0 || !std::filesystem::exists(out, ec));
        FUZZ_CHECK(work.from >= 0 && work.to >= 0);
        vqxs_sheet_free(&work);
        std::filesystem::remove(out, ec);
        std::filesystem::remove_all(dir / "images" / "temp", ec);
    }
    cfg_destroy(&tree);
    return 0;
}
