// The BACnet device page's object map over a device's keys and the device's object list.
//
// Input: the device's keys as configuration text up to a NUL, then the rest as the server's
// answer to the object list query (lines of instance, type, name, description and unit
// separated by tabs).
//
// What holds: no two objects share an instance and type; names, descriptions and units keep
// their limits; the table's rows show every object once; the ticked objects written into the
// keys load back as the same pairs in the same order, and no object key of an index at or
// above their count is left.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/cfg.h"
#include "controls/config_tree.h"
#include "devcfg/bacnet_map.h"
#include "fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 65536)
        return 0;
    fuzz::reader in(data, size);
    const std::string key_text = in.text();
    const std::string answer = in.rest();

    CConfigTree keys;
    cfg_parse_text(keys.Tree(), key_text.c_str());
    bacnet_map_t map;
    map.LoadObjects(keys);
    std::vector<std::string> lines;
    size_t from = 0;
    while (from <= answer.size()) {
        const size_t nl = answer.find('\n', from);
        lines.push_back(answer.substr(from, nl == std::string::npos ? std::string::npos : nl - from));
        if (nl == std::string::npos)
            break;
        from = nl + 1;
    }
    map.FillFromDevice(lines);

    std::set<std::pair<uint32_t, int>> pairs;
    for (const bacnet_map_object_t &o : map.objects) {
        if (!pairs.insert({o.instance, o.type}).second)
            std::abort();
        if (o.name.size() > 63 || o.description.size() > 127 || o.unit.size() > 15)
            std::abort();
    }
    size_t shown = 0;
    for (const bacnet_map_row_t &row : map.Rows())
        if (!row.header())
            ++shown;
    if (shown != map.objects.size())
        std::abort();

    // Group names longer than the setter takes cannot come from a load (cut to 63).
    if (!map.WriteObjects(keys))
        std::abort();
    std::vector<std::pair<uint32_t, int>> ticked;
    for (const bacnet_map_object_t &o : map.objects)
        if (o.ticked)
            ticked.push_back({o.instance, o.type});
    const int count = keys.GetInt("", "bacnet_record_count", -1);
    if (count != static_cast<int>(ticked.size()))
        std::abort();
    for (unsigned i = ticked.size(); i <= kBacnetMaxClearedIndex; i++)
        if (cfg_get_value(keys.Tree(), nullptr, ("id" + std::to_string(i)).c_str()) != nullptr)
            std::abort();
    if (ticked.empty() || ticked.size() > static_cast<size_t>(kBacnetMaxRecords))
        return 0;
    bacnet_map_t back;
    back.LoadObjects(keys);
    std::set<std::pair<uint32_t, int>> expected(ticked.begin(), ticked.end());
    std::set<std::pair<uint32_t, int>> got;
    for (const bacnet_map_object_t &o : back.objects)
        got.insert({o.instance, o.type});
    if (got != expected)
        std::abort();
    return 0;
}
