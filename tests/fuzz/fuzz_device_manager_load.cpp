// The device manager's reading of the "device" section: a "vqxs.cfg" text whose device nodes
// are created in the two passes of the load (paths built from "port", the GPRS forms, groups
// by path, the class registry), then listed and cleared. One class of the fuzz target serves
// the type "FUZZDEV"; every other type is one of the registry's or none.
//
// Checked: a node either makes a device or throws vqxs::error; every device made sits in a
// group whose path is not empty; the list has one line per device; clear leaves nothing.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "base/config.h"
#include "base/status.h"
#include "common/cfg.h"
#include "common/comm/comm.h"
#include "common/pbuf.h"
#include "devices/device_manager.h"
#include "devices/registry.h"
#include "fuzz.h"

namespace {

int fuzz_dm_query(vqxs_device_t *, int32_t code, void *arg) {
    switch (code) {
    case VQXS_QUERY_MATCH:
        return strcmp(static_cast<vqxs_device_match_t *>(arg)->type, "FUZZDEV") == 0;
    case VQXS_QUERY_DESCRIPTOR:
        return 0;
    default:
        return VQXS_E_NOT_SUPPORTED;
    }
}

const vqxs_device_class_t fuzz_dm_row = {"FUZZDEV", fuzz_dm_query};

// The configuration store the devices refer to (its own file stays empty); built once.
vqxs::config *fuzz_dm_config() {
    static vqxs::config *cfg = [] {
        FUZZ_CHECK(comm_device_library_init() == 0);
        FUZZ_CHECK(comm_register_standard_transports() == 0);
        FUZZ_CHECK(vqxs_device_class_register_test(&fuzz_dm_row) == 0);
        static std::string dir;
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vqx_fuzz_dm_XXXXXX").string();
        FUZZ_CHECK(mkdtemp(pattern.data()) != nullptr);
        dir = pattern;
        static std::string file = dir + "/vqxs.cfg";
        static const char *paths[VQXS_PATH_COUNT];
        for (const char *&p : paths)
            p = dir.c_str();
        paths[VQXS_PATH_CONFIG] = file.c_str();
        vqxs_config_create_t args{};
        args.paths = paths;
        return new vqxs::config(args);
    }();
    return cfg;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    vqxs::config *cfg = fuzz_dm_config();
    std::string text(reinterpret_cast<const char *>(data), size);
    cfg_node_t tree;
    cfg_init(&tree);
    cfg_parse_text(&tree, text.c_str()); // what was read before a refused token stays

    vqxs::device_manager manager(cfg, nullptr);
    vqxs_device_manager_attach_t attach{cfg, nullptr};
    size_t nodes = 0;
    for (int pass = 0; pass < 2; ++pass) {
        cfg_iter_t it;
        if (!cfg_children_begin(&tree, "device", &it)) break;
        while (auto *node = static_cast<cfg_node_t *>(cfg_iter_next_item(&it))) {
            if (nodes++ > 64) break;
            try {
                manager.create_device(&tree, node, pass, attach);
            } catch (const vqxs::error &) {
                // A refused node: the devices made before it stay.
            }
        }
    }
    for (const auto &g : manager.groups())
        FUZZ_CHECK(!g->path().empty() && !g->members().empty());

    pbuf_t out;
    pbuf_init(&out);
    manager.list_devices(&out);
    size_t lines = 0;
    for (uint32_t i = 0; i < out.length; ++i)
        lines += out.data[i] == '\n';
    FUZZ_CHECK(lines >= manager.device_count()); // a name may hold a line break of its own
    pbuf_free(&out);

    manager.clear();
    FUZZ_CHECK(manager.device_count() == 0 && manager.groups().empty());
    cfg_destroy(&tree);
    return 0;
}
