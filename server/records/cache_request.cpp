#include "records/cache_request.h"

#include <cstring>
#include <new>

#include "common/sys/error.h"

int vqx_cache_table_requests_read(pbuf_t *pb, std::vector<vqx_cache_table_request_t> *out) {
    out->clear();
    uint32_t n = 0;
    if (pbuf_get_u32(pb, &n) != 0) return VQX_CACHE_REQUEST_E_DATA;
    // The smallest entry: type, an empty name (its length alone), both times, the flag, the
    // count.
    constexpr uint32_t smallest = 4 + 4 + 4 + 4 + 1 + 4;
    if (n > (pb->length - pb->cursor) / smallest) return VQX_CACHE_REQUEST_E_DATA;
    try {
        out->reserve(n);
    } catch (const std::bad_alloc &) {
        return SYS_ERROR_NOT_ENOUGH_MEMORY;
    }
    for (uint32_t i = 0; i < n; ++i) {
        vqx_cache_table_request_t r{};
        uint32_t type = 0, from = 0, to = 0;
        uint32_t name_size = sizeof r.name;
        bool flag = false;
        if (pbuf_get_u32(pb, &type) != 0 || pbuf_get_string_into(pb, r.name, &name_size) != 0 ||
            pbuf_get_u32(pb, &from) != 0 || pbuf_get_u32(pb, &to) != 0 ||
            pbuf_get_bool(pb, &flag) != 0 || pbuf_get_u32(pb, &r.known_count) != 0) {
            out->clear();
            return VQX_CACHE_REQUEST_E_DATA;
        }
        r.type = static_cast<int32_t>(type);
        r.from = static_cast<int32_t>(from);
        r.to = static_cast<int32_t>(to);
        r.only_changed = flag ? 1 : 0;
        out->push_back(r);
    }
    return 0;
}

int vqx_cache_table_requests_write(pbuf_t *pb, const std::vector<vqx_cache_table_request_t> &in) {
    if (in.size() > UINT32_MAX) return SYS_ERROR_INVALID_PARAMETER;
    int rc = pbuf_put_u32(pb, static_cast<uint32_t>(in.size()));
    for (const vqx_cache_table_request_t &r : in) {
        char name[VQX_CACHE_TABLE_NAME_MAX + 1];
        size_t len = strnlen(r.name, VQX_CACHE_TABLE_NAME_MAX);
        std::memcpy(name, r.name, len);
        name[len] = '\0';
        if (rc == 0) rc = pbuf_put_u32(pb, static_cast<uint32_t>(r.type));
        if (rc == 0) rc = pbuf_put_string(pb, name);
        if (rc == 0) rc = pbuf_put_u32(pb, static_cast<uint32_t>(r.from));
        if (rc == 0) rc = pbuf_put_u32(pb, static_cast<uint32_t>(r.to));
        if (rc == 0) rc = pbuf_put_bool(pb, r.only_changed != 0);
        if (rc == 0) rc = pbuf_put_u32(pb, r.known_count);
        if (rc != 0) return rc;
    }
    return rc;
}
