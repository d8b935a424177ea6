// Info-pack records of the tests as the database layer keeps them (a pack of 14 bytes: id,
// type, from, to; an entry of 328: time, pack id, key of 64 bytes, value of 256), and an
// owning list of the records a read gives back.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/list.h"

namespace clientwin_test {

inline std::vector<uint8_t> info_pack_record(int32_t id, uint16_t type, int32_t from, int32_t to)
{
    std::vector<uint8_t> r(14, 0);
    std::memcpy(r.data(), &id, 4);
    std::memcpy(r.data() + 4, &type, 2);
    std::memcpy(r.data() + 6, &from, 4);
    std::memcpy(r.data() + 10, &to, 4);
    return r;
}

inline std::vector<uint8_t> info_pack_entry_record(int32_t t, int32_t id, const char *key, const char *value)
{
    std::vector<uint8_t> r(328, 0);
    std::memcpy(r.data(), &t, 4);
    std::memcpy(r.data() + 4, &id, 4);
    std::strncpy(reinterpret_cast<char *>(r.data()) + 8, key, 63);
    std::strncpy(reinterpret_cast<char *>(r.data()) + 72, value, 255);
    return r;
}

// An owning list of malloc'ed records: the packs' ids and the entries' values.
struct info_pack_records {
    list_t list;
    info_pack_records() { list_init(&list, true); }
    ~info_pack_records() { list_destroy(&list); }
    info_pack_records(const info_pack_records &) = delete;
    info_pack_records &operator=(const info_pack_records &) = delete;
    std::vector<const uint8_t *> all() const
    {
        std::vector<const uint8_t *> out;
        for (list_node_t *n = list_first(&list); n != nullptr; n = list_node_next(&list, n))
            out.push_back(static_cast<const uint8_t *>(list_node_data(&list, n)));
        return out;
    }
    std::vector<int32_t> ids() const
    {
        std::vector<int32_t> out;
        for (const uint8_t *r : all()) {
            int32_t id;
            std::memcpy(&id, r, 4);
            out.push_back(id);
        }
        return out;
    }
    std::vector<std::string> values() const
    {
        std::vector<std::string> out;
        for (const uint8_t *r : all()) out.emplace_back(reinterpret_cast<const char *>(r) + 72);
        return out;
    }
    void add(const void *data, size_t size)
    {
        void *p = std::malloc(size);
        std::memcpy(p, data, size);
        list_append(&list, p);
    }
};

} // namespace clientwin_test
