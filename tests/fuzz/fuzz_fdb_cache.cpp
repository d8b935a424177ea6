// The packets of the Firebird backend's cache mode that come from a server: the table list a
// reload takes over (vqxdb_fdb_cache_parse_list) and the records and days of the requests of
// cache control 201 (vqxdb_fdb_cache_request_read, after the two counts the backend reads).
// Neither needs a database.
//
// Input: a mode byte. Even: the rest is a table list. Odd: (mode >> 1) % 4 + 1 requests, each
// with a type byte (the record size of the type's layout, or the byte, made odd, for a type
// without one), then the packet, read request after request as the backend reads it (two u32
// counts, then the record blocks and the day blocks).
//
// Checked against the packet decoded here: a list or a request is taken exactly when it is
// whole and every entry is one the backend can hold, with the same fields (texts cut at their
// terminator and to 80 characters), and the cursor ends just after it; a refused one answers
// 13. Records are zero-padded allocations of the record size holding the block's bytes, days
// likewise of 4 bytes.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/list.h"
#include "common/pbuf.h"
#include "common/sys/error.h"
#include "db/fdb/fdb.h"
#include "db/fdb/fdb_cache_parse.h"
#include "db/fdb/fdb_types.h"
#include "db/table_types.h"
#include "db/vqxdb.h"
#include "fuzz.h"

namespace {

// The packet as the server meant it.
struct decoder {
    const uint8_t *p;
    size_t left;
    size_t used = 0;

    bool take(size_t n) {
        if (n > left) return false;
        p += n;
        left -= n;
        used += n;
        return true;
    }
    bool u32(uint32_t *v) {
        if (left < 4) return false;
        *v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        return take(4);
    }
    // A block with its u32 length; *at points at its bytes.
    bool block(const uint8_t **at, uint32_t *n) {
        if (!u32(n) || *n > left) return false;
        *at = p;
        return take(*n);
    }
    bool text(std::string *s) {
        const uint8_t *at = nullptr;
        uint32_t n = 0;
        if (!block(&at, &n)) return false;
        const char *c = reinterpret_cast<const char *>(at);
        *s = std::string(c, strnlen(c, n));
        if (s->size() > VQXDB_NAME_MAX) s->resize(VQXDB_NAME_MAX);
        return true;
    }
};

bool decode_list(decoder &d, bool *checksums, std::vector<vqxdb_fdb_server_table_t> *out) {
    if (d.left < 1) return false;
    *checksums = *d.p != 0;
    d.take(1);
    uint32_t n = 0;
    if (!d.u32(&n)) return false;
    for (uint32_t i = 0; i < n; i++) {
        vqxdb_fdb_server_table_t s;
        uint32_t type = 0, rec = 0, lo = 0, hi = 0, uid = 0;
        if (!d.u32(&type) || !d.text(&s.name) || !d.text(&s.info) || !d.u32(&rec) || !d.u32(&lo) ||
            !d.u32(&hi) || !d.u32(&s.id) || !d.u32(&uid))
            return false;
        if (type > 255) return false;
        if (vqxdb_type_has(int(type), VQXDB_TYPE_F_NAMED) &&
            !vqxdb_fdb_identifier_ok(s.name.c_str()))
            return false;
        s.type = int32_t(type);
        s.rec_count = int32_t(rec);
        s.t_min = int32_t(lo);
        s.t_max = int32_t(hi);
        s.update_id = int32_t(uid);
        out->push_back(s);
    }
    return true;
}

void check_list(const uint8_t *data, size_t size) {
    decoder d{data, size};
    bool want_checksums = false;
    std::vector<vqxdb_fdb_server_table_t> want;
    bool whole = decode_list(d, &want_checksums, &want);

    pbuf_t pb;
    pbuf_init(&pb);
    FUZZ_CHECK(pbuf_assign(&pb, data, uint32_t(size)) == 0);
    bool checksums = false;
    std::vector<vqxdb_fdb_server_table_t> got;
    int rc = vqxdb_fdb_cache_parse_list(&pb, &checksums, &got);
    FUZZ_CHECK(pb.cursor <= pb.length);
    if (!whole) {
        FUZZ_CHECK(rc == SYS_ERROR_INVALID_DATA);
    } else {
        FUZZ_CHECK(rc == 0);
        FUZZ_CHECK(pb.cursor == d.used);
        FUZZ_CHECK(checksums == want_checksums);
        FUZZ_CHECK(got.size() == want.size());
        for (size_t i = 0; i < got.size(); i++) {
            const vqxdb_fdb_server_table_t &a = got[i], &b = want[i];
            FUZZ_CHECK(a.type == b.type && a.name == b.name && a.info == b.info);
            FUZZ_CHECK(a.rec_count == b.rec_count && a.t_min == b.t_min && a.t_max == b.t_max);
            FUZZ_CHECK(a.id == b.id && a.update_id == b.update_id);
        }
    }
    pbuf_free(&pb);
}

// The blocks of one request: n records of at most size bytes, m days of at most 4.
bool decode_request(decoder &d, uint32_t n, uint32_t m, size_t size,
                    std::vector<std::vector<uint8_t>> *records,
                    std::vector<std::vector<uint8_t>> *days) {
    for (uint64_t k = 0; k < uint64_t(n) + m; k++) {
        const uint8_t *at = nullptr;
        uint32_t len = 0;
        size_t cap = k < n ? size : 4;
        if (!d.block(&at, &len) || len > cap) return false;
        std::vector<uint8_t> item(cap, 0);
        if (len) std::memcpy(item.data(), at, len);
        (k < n ? records : days)->push_back(std::move(item));
    }
    return true;
}

bool same_items(const list_t *list, const std::vector<std::vector<uint8_t>> &want) {
    if (list_count(list) != want.size()) return false;
    size_t i = 0;
    for (list_node_t *node = list_first(list); node; node = list_node_next(list, node), i++) {
        const void *item = list_node_data(list, node);
        if (item == nullptr || std::memcmp(item, want[i].data(), want[i].size()) != 0) return false;
    }
    return true;
}

void check_requests(fuzz::reader &in, int requests) {
    std::vector<size_t> sizes;
    for (int i = 0; i < requests; i++) {
        uint8_t type = in.u8();
        const vqxdb_type_row_t *row = vqxdb_fdb_type_find(type);
        sizes.push_back(row && row->record_size > 0 ? size_t(row->record_size) : type | 1u);
    }
    // A copy of exactly the packet's size, so that reading past it is seen.
    std::vector<uint8_t> packet(in.left());
    in.bytes(packet.data(), packet.size());

    pbuf_t pb;
    pbuf_init(&pb);
    FUZZ_CHECK(pbuf_assign(&pb, packet.data(), uint32_t(packet.size())) == 0);
    decoder d{packet.data(), packet.size()};
    for (size_t size : sizes) {
        uint32_t n = 0, m = 0;
        if (pbuf_get_u32(&pb, &n) != 0 || pbuf_get_u32(&pb, &m) != 0) break;
        FUZZ_CHECK(d.take(8));
        std::vector<std::vector<uint8_t>> want_records, want_days;
        bool whole = decode_request(d, n, m, size, &want_records, &want_days);

        list_t records, days;
        list_init(&records, true);
        list_init(&days, true);
        int rc = vqxdb_fdb_cache_request_read(&pb, n, m, size, &records, &days);
        FUZZ_CHECK(pb.cursor <= pb.length);
        bool go_on = false;
        if (!whole) {
            FUZZ_CHECK(rc == SYS_ERROR_INVALID_DATA);
        } else {
            FUZZ_CHECK(rc == 0);
            FUZZ_CHECK(pb.cursor == d.used);
            FUZZ_CHECK(same_items(&records, want_records));
            FUZZ_CHECK(same_items(&days, want_days));
            go_on = true;
        }
        list_destroy(&records);
        list_destroy(&days);
        if (!go_on) break;
    }
    pbuf_free(&pb);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::reader in(data, size);
    uint8_t mode = in.u8();
    if (mode & 1) {
        check_requests(in, (mode >> 1) % 4 + 1);
        return 0;
    }
    // A copy of exactly the packet's size.
    std::vector<uint8_t> packet(in.left());
    in.bytes(packet.data(), packet.size());
    check_list(packet.data(), packet.size());
    return 0;
}
