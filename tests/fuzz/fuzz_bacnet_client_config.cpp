// The desktop client's BACnet device over a server configuration's text (the server sends it):
// its objects and groups read from the device's section, and a frame of a record sent as bytes.
//
// Input: the configuration text. Every object kept has a distinct id and type, is read-only
// unless its type is 2 or 5, and the lists stay within their counts' bound; the input as a
// frame is taken only when its length field is its size.
#include <QByteArray>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <utility>

#include "common/cfg.h"
#include "device/bacnet_device.h"
#include "device/io_module_device.h"
#include "fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 65536) return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QByteArray record;
    if (DeviceRecordOf(bytes, &record)) {
        FUZZ_CHECK(record.size() + 4 == bytes.size());
        FUZZ_CHECK(DeviceRecordBytes(record) == bytes || record.isEmpty());
    }

    const std::string text(reinterpret_cast<const char *>(data), size);
    if (text.find('\0') != std::string::npos) return 0;
    cfg_node_t tree;
    cfg_init(&tree);
    if (cfg_parse_text(&tree, text.c_str()) == 0) {
        if (const cfg_node_t *node = DeviceConfigFindNode(&tree, "B1")) {
            list_t groups, objects;
            list_init(&groups, true);
            list_init(&objects, true);
            DeviceConfigLoadGroups(&tree, node, &groups);
            BacnetLoadObjects(&tree, node, &groups, &objects);
            (void)DeviceConfigLoggingPeriod(&tree, node);
            FUZZ_CHECK(list_count(&objects) <= 5000 && list_count(&groups) <= 5000);
            std::set<std::pair<uint32_t, uint8_t>> seen;
            list_node_t *at = list_first(&objects);
            while (at != nullptr) {
                const auto &o = *static_cast<const bacnet_object_t *>(list_next(&objects, &at));
                FUZZ_CHECK(seen.insert({o.id, o.type}).second);
                FUZZ_CHECK(o.read_only || o.type == 2 || o.type == 5);
                FUZZ_CHECK(o.name[sizeof o.name - 1] == '\0');
            }
            at = list_first(&groups);
            while (at != nullptr) {
                const auto &g = *static_cast<const bacnet_group_t *>(list_next(&groups, &at));
                FUZZ_CHECK(std::memchr(g.name, '\0', sizeof g.name) != nullptr);
            }
            list_clear(&objects);
            list_clear(&groups);
        }
    }
    cfg_destroy(&tree);
    return 0;
}
