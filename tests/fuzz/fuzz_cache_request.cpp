// The requests of the client-cache commands as a client sends them: the table requests of
// commands 15 and 36, command 44's record list, command 25's table list and command 48's
// info-pack request with its filters.
//
// Input: a mode byte (mode % 4: 0 table requests, 1 record list, 2 table list, 3 info-pack
// request), then the request.
//
// Checked: a request is taken (0) or refused with the decoder's codes only; what is taken holds
// names that end inside their fields and are at most 80 characters, ranges as the front end
// takes them, records of exactly the table type's size (every byte read here, so that a short
// allocation shows), filters whose texts end inside their fields; the cursor stays inside the
// request; the table requests, encoded again, read back to the same entries.
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/status.h"
#include "common/call_data.h"
#include "common/list.h"
#include "common/pbuf.h"
#include "common/sys/error.h"
#include "core/commands/cmd_cache.h"
#include "db/table_types.h"
#include "db/vqxdb.h"
#include "fuzz.h"

namespace {

bool name_ok(const char *s, size_t size) {
    size_t n = strnlen(s, size);
    return n < size && n <= VQXDB_NAME_MAX;
}

void check_table_requests(pbuf_t *pb) {
    std::vector<vqxs_cache_table_request_t> out;
    int rc = vqxs_cache_table_requests_read(pb, &out);
    FUZZ_CHECK(rc == 0 || rc == VQXS_E_VQXC_DATA || rc == SYS_ERROR_NOT_ENOUGH_MEMORY);
    FUZZ_CHECK(pb->cursor <= pb->length);
    if (rc != 0) {
        FUZZ_CHECK(out.empty());
        return;
    }
    pbuf_t again;
    pbuf_init(&again);
    pbuf_put_u32(&again, static_cast<uint32_t>(out.size()));
    for (const vqxs_cache_table_request_t &r : out) {
        FUZZ_CHECK(name_ok(r.name, sizeof r.name));
        FUZZ_CHECK(r.from >= 0 && r.to > 0);
        FUZZ_CHECK(r.only_changed <= 1);
        pbuf_put_u32(&again, static_cast<uint32_t>(r.type));
        pbuf_put_string(&again, r.name);
        pbuf_put_u32(&again, static_cast<uint32_t>(r.from));
        pbuf_put_u32(&again, static_cast<uint32_t>(r.to));
        pbuf_put_bool(&again, r.only_changed != 0);
        pbuf_put_u32(&again, r.known_count);
    }
    pbuf_rewind(&again);
    std::vector<vqxs_cache_table_request_t> back;
    FUZZ_CHECK(vqxs_cache_table_requests_read(&again, &back) == 0);
    FUZZ_CHECK(back.size() == out.size());
    for (size_t i = 0; i < out.size(); ++i) {
        FUZZ_CHECK(back[i].type == out[i].type && strcmp(back[i].name, out[i].name) == 0);
        FUZZ_CHECK(back[i].from == out[i].from && back[i].to == out[i].to);
        FUZZ_CHECK(back[i].only_changed == out[i].only_changed);
        FUZZ_CHECK(back[i].known_count == out[i].known_count);
    }
    FUZZ_CHECK(again.cursor == again.length);
    pbuf_free(&again);
}

void check_records(pbuf_t *pb) {
    vqxs_cache_records_t rec;
    vqxs_cache_records_init(&rec);
    int rc = vqxs_cache_records_read(pb, &rec);
    FUZZ_CHECK(rc == 0 || rc == VQXS_E_VQXC_DATA || rc == SYS_E_INTERNAL ||
               rc == SYS_ERROR_NOT_ENOUGH_MEMORY);
    FUZZ_CHECK(pb->cursor <= pb->length);
    if (rc == 0) {
        const vqxdb_type_row_t *row = vqxdb_type_row(static_cast<int32_t>(rec.list.u32));
        FUZZ_CHECK(row != nullptr && static_cast<uint32_t>(row->size) == rec.record_size);
        FUZZ_CHECK(name_ok(rec.list.string, sizeof rec.list.string));
        const list_t *l = &rec.list.blocks;
        unsigned sum = 0;
        for (list_node_t *n = list_first(l); n != nullptr; n = list_node_next(l, n)) {
            const auto *b = static_cast<const uint8_t *>(list_node_data(l, n));
            for (uint32_t i = 0; i < rec.record_size; ++i)
                sum += b[i];
        }
        (void)sum;
    }
    vqxs_cache_records_destroy(&rec);
}

void check_delete(pbuf_t *pb) {
    call_data_pair_list_t rec;
    int rc = vqxs_cache_delete_read(pb, &rec);
    FUZZ_CHECK(rc == 0 || rc == SYS_E_INTERNAL || rc == SYS_ERROR_NOT_ENOUGH_MEMORY);
    FUZZ_CHECK(pb->cursor <= pb->length);
    if (rc == 0) {
        for (list_node_t *n = list_first(&rec.items); n != nullptr;
             n = list_node_next(&rec.items, n)) {
            auto *item = static_cast<const call_data_pair_item_t *>(list_node_data(&rec.items, n));
            if (item->name != nullptr) (void)strlen(item->name);
        }
    }
    call_data_pair_list_destroy(&rec);
}

void check_info_pack(pbuf_t *pb) {
    vqxs_cache_info_pack_request_t r{};
    int rc = vqxs_cache_info_pack_request_read(pb, &r);
    FUZZ_CHECK(rc == 0 || rc == VQXS_E_VQXC_DATA || rc == SYS_ERROR_NOT_ENOUGH_MEMORY);
    FUZZ_CHECK(pb->cursor <= pb->length);
    if (rc != 0) {
        FUZZ_CHECK(r.filters.empty());
        return;
    }
    FUZZ_CHECK(name_ok(r.name, sizeof r.name));
    for (const vqxdb_info_pack_filter_t &f : r.filters) {
        FUZZ_CHECK(strnlen(f.key, sizeof f.key) < sizeof f.key);
        FUZZ_CHECK(strnlen(f.value, sizeof f.value) < sizeof f.value);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    pbuf_t pb;
    pbuf_init(&pb);
    if (pbuf_assign(&pb, data + 1, static_cast<uint32_t>(size - 1)) != 0) {
        pbuf_free(&pb);
        return 0;
    }
    switch (data[0] % 4) {
    case 0:
        check_table_requests(&pb);
        break;
    case 1:
        check_records(&pb);
        break;
    case 2:
        check_delete(&pb);
        break;
    default:
        check_info_pack(&pb);
        break;
    }
    pbuf_free(&pb);
    return 0;
}
