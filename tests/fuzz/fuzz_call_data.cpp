// The call records and their framing (call_data_decode over every record function of
// common/call_data.h), as a receiver reads a request or an answer that a peer sent.
//
// Input: a byte that picks the record, a byte that gives the receiver's block size (the caller
// block of a blob field, the item size of a blob list), then the framed record.
//
// Checked: a record is taken or refused with 0x20000002 (8 only when memory runs out); a
// record taken ends exactly where its total says, its strings end inside their fields and its
// lists hold what their items may hold; encoding it again gives a record of the same total,
// and that encoding read back and encoded again gives the same bytes. The encoding is the
// received record byte for byte where no field has a second form: a boolean reads any
// non-zero byte as true and writes 1, and a fixed string field reads a length of 0 as the
// empty string (written with its NUL, one byte more) and ends at an inner NUL (fewer bytes),
// so that two such fields can make up for each other in the count.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/call_data.h"
#include "common/cfg.h"
#include "common/list.h"
#include "common/pbuf.h"
#include "common/sys/error.h"
#include "fuzz.h"

namespace {

bool ends_inside(const char *s, size_t size) {
    return strnlen(s, size) < size;
}

// A record with what the receiver gives it: a block for a blob field, a tree for the site
// configuration.
template <class R> struct holder {
    R rec{};
    std::vector<uint8_t> block;
    cfg_node_t tree;
};

struct string_kind {
    using R = call_data_string_t;
    static constexpr auto fn = call_data_string;
    static constexpr bool exact = true;
    static void init(holder<R> &, uint8_t) {}
    static void destroy(holder<R> &) {}
    static void check(const holder<R> &h) {
        FUZZ_CHECK(ends_inside(h.rec.string, CALL_DATA_STRING_SIZE));
    }
};

struct string_b_kind : string_kind {
    static constexpr auto fn = call_data_string_b;
};

struct string_bool_kind {
    using R = call_data_string_bool_t;
    static constexpr auto fn = call_data_string_bool;
    static constexpr bool exact = false;
    static void init(holder<R> &, uint8_t) {}
    static void destroy(holder<R> &) {}
    static void check(const holder<R> &h) {
        FUZZ_CHECK(ends_inside(h.rec.string, CALL_DATA_STRING_SIZE));
    }
};

struct string_u8_kind {
    using R = call_data_string_u8_t;
    static constexpr auto fn = call_data_string_u8;
    static constexpr bool exact = true;
    static void init(holder<R> &, uint8_t) {}
    static void destroy(holder<R> &) {}
    static void check(const holder<R> &h) {
        FUZZ_CHECK(ends_inside(h.rec.string, CALL_DATA_STRING_SIZE));
    }
};

struct string_u8_u16_kind {
    using R = call_data_string_u8_u16_t;
    static constexpr auto fn = call_data_string_u8_u16;
    static constexpr bool exact = true;
    static void init(holder<R> &, uint8_t) {}
    static void destroy(holder<R> &) {}
    static void check(const holder<R> &h) {
        FUZZ_CHECK(ends_inside(h.rec.string, CALL_DATA_STRING_SIZE));
    }
};

// Records of a string and a blob; the receiver's block is exactly cap bytes, so that a write
// past it is seen.
template <class Record, auto Fn, bool Exact> struct string_blob_kind_of {
    using R = Record;
    static constexpr auto fn = Fn;
    static constexpr bool exact = Exact;
    static void init(holder<R> &h, uint8_t cap) {
        h.block.assign(cap, 0);
        h.rec.blob = cap ? h.block.data() : nullptr;
        h.rec.blob_size = cap;
    }
    static void destroy(holder<R> &) {}
    static void check(const holder<R> &h) {
        FUZZ_CHECK(ends_inside(h.rec.string, CALL_DATA_STRING_SIZE));
        FUZZ_CHECK(h.rec.blob_size <= h.block.size());
    }
};

using string_u8_u16_blob_kind =
    string_blob_kind_of<call_data_string_u8_u16_blob_t, call_data_string_u8_u16_blob, true>;
using string_blob_bool_kind =
    string_blob_kind_of<call_data_string_blob_bool_t, call_data_string_blob_bool, false>;

struct u32_u32_string_kind {
    using R = call_data_u32_u32_string_t;
    static constexpr auto fn = call_data_u32_u32_string;
    static constexpr bool exact = true;
    static void init(holder<R> &, uint8_t) {}
    static void destroy(holder<R> &) {}
    static void check(const holder<R> &h) {
        FUZZ_CHECK(ends_inside(h.rec.string, CALL_DATA_STRING_SIZE));
    }
};

struct u16_u32_u32_kind {
    using R = call_data_u16_u32_u32_t;
    static constexpr auto fn = call_data_u16_u32_u32;
    static constexpr bool exact = true;
    static void init(holder<R> &, uint8_t) {}
    static void destroy(holder<R> &) {}
    static void check(const holder<R> &) {}
};

struct u32_kind {
    using R = call_data_u32_t;
    static constexpr auto fn = call_data_u32;
    static constexpr bool exact = true;
    static void init(holder<R> &, uint8_t) {}
    static void destroy(holder<R> &) {}
    static void check(const holder<R> &) {}
};

struct strings6_kind {
    using R = call_data_strings6_t;
    static constexpr auto fn = call_data_strings6;
    static constexpr bool exact = false;
    static void init(holder<R> &, uint8_t) {}
    static void destroy(holder<R> &) {}
    static void check(const holder<R> &h) {
        for (const auto &s : h.rec.string)
            FUZZ_CHECK(ends_inside(s, CALL_DATA_STRING_SIZE));
        FUZZ_CHECK(ends_inside(h.rec.last, CALL_DATA_LONG_STRING_SIZE));
    }
};

struct string_u32_list_kind {
    using R = call_data_string_u32_list_t;
    static constexpr auto fn = call_data_string_u32_list;
    static constexpr bool exact = true;
    static void init(holder<R> &h, uint8_t) { call_data_string_u32_list_init(&h.rec); }
    static void destroy(holder<R> &h) { call_data_string_u32_list_destroy(&h.rec); }
    static void check(const holder<R> &h) {
        FUZZ_CHECK(ends_inside(h.rec.string, CALL_DATA_STRING_SIZE));
    }
};

struct string_list_kind {
    using R = call_data_string_list_t;
    static constexpr auto fn = call_data_string_list;
    static constexpr bool exact = true;
    static void init(holder<R> &h, uint8_t) { call_data_string_list_init(&h.rec); }
    static void destroy(holder<R> &h) { call_data_string_list_destroy(&h.rec); }
    static void check(const holder<R> &) {}
};

struct string_pair_list_kind {
    using R = call_data_string_pair_list_t;
    static constexpr auto fn = call_data_string_pair_list;
    static constexpr bool exact = false;
    static void init(holder<R> &h, uint8_t) { call_data_string_pair_list_init(&h.rec); }
    static void destroy(holder<R> &h) { call_data_string_pair_list_destroy(&h.rec); }
    static void check(const holder<R> &h) {
        list_t *l = const_cast<list_t *>(&h.rec.pairs);
        for (list_node_t *n = list_first(l); n; n = list_node_next(l, n)) {
            auto *p = static_cast<const call_data_string_pair_t *>(list_node_data(l, n));
            FUZZ_CHECK(p != nullptr);
            FUZZ_CHECK(ends_inside(p->first, CALL_DATA_STRING_SIZE));
            FUZZ_CHECK(ends_inside(p->second, CALL_DATA_STRING_SIZE));
        }
    }
};

struct pair_list_kind {
    using R = call_data_pair_list_t;
    static constexpr auto fn = call_data_pair_list;
    static constexpr bool exact = true;
    static void init(holder<R> &h, uint8_t) { call_data_pair_list_init(&h.rec); }
    static void destroy(holder<R> &h) { call_data_pair_list_destroy(&h.rec); }
    static void check(const holder<R> &h) {
        list_t *l = const_cast<list_t *>(&h.rec.items);
        for (list_node_t *n = list_first(l); n; n = list_node_next(l, n)) {
            auto *p = static_cast<const call_data_pair_item_t *>(list_node_data(l, n));
            FUZZ_CHECK(p != nullptr);
            // The name lives in the item's own allocation.
            FUZZ_CHECK(p->name == nullptr || p->name == reinterpret_cast<const char *>(p + 1));
        }
    }
};

struct entry_list_kind {
    using R = call_data_entry_list_t;
    static constexpr auto fn = call_data_entry_list;
    static constexpr bool exact = false;
    static void init(holder<R> &h, uint8_t) { call_data_entry_list_init(&h.rec); }
    static void destroy(holder<R> &h) { call_data_entry_list_destroy(&h.rec); }
    static void check(const holder<R> &h) {
        list_t *l = const_cast<list_t *>(&h.rec.entries);
        for (list_node_t *n = list_first(l); n; n = list_node_next(l, n)) {
            auto *e = static_cast<const call_data_entry_t *>(list_node_data(l, n));
            FUZZ_CHECK(e != nullptr && ends_inside(e->name, CALL_DATA_ENTRY_NAME_SIZE));
        }
    }
};

struct blob_list_kind {
    using R = call_data_blob_list_t;
    static constexpr auto fn = call_data_blob_list;
    static constexpr bool exact = false;
    static void init(holder<R> &h, uint8_t cap) {
        call_data_blob_list_init(&h.rec);
        h.rec.item_size = cap;
    }
    static void destroy(holder<R> &h) { call_data_blob_list_destroy(&h.rec); }
    static void check(const holder<R> &h) {
        FUZZ_CHECK(ends_inside(h.rec.string, CALL_DATA_STRING_SIZE));
        list_t *l = const_cast<list_t *>(&h.rec.blocks);
        for (list_node_t *n = list_first(l); n; n = list_node_next(l, n))
            FUZZ_CHECK(list_node_data(l, n) != nullptr);
    }
};

struct site_config_kind {
    using R = call_data_site_config_t;
    static constexpr auto fn = call_data_site_config;
    static constexpr bool exact = false;
    static void init(holder<R> &h, uint8_t) {
        call_data_site_config_init(&h.rec);
        cfg_init(&h.tree);
        h.rec.config = &h.tree;
    }
    static void destroy(holder<R> &h) {
        call_data_site_config_destroy(&h.rec);
        cfg_destroy(&h.tree);
    }
    static void check(const holder<R> &h) {
        FUZZ_CHECK(ends_inside(h.rec.name, CALL_DATA_SITE_NAME_SIZE));
        FUZZ_CHECK(h.rec.text != nullptr);
        list_t *l = const_cast<list_t *>(&h.rec.ids);
        for (list_node_t *n = list_first(l); n; n = list_node_next(l, n)) {
            auto *id = static_cast<const char *>(list_node_data(l, n));
            FUZZ_CHECK(id == nullptr || std::strlen(id) <= CALL_DATA_SITE_ID_MAX);
        }
    }
};

template <class K> void run(const uint8_t *data, size_t size, uint8_t cap) {
    holder<typename K::R> a;
    K::init(a, cap);
    pbuf_t in;
    pbuf_init(&in);
    FUZZ_CHECK(pbuf_assign(&in, data, uint32_t(size)) == 0);
    int rc = call_data_decode(&in, K::fn, &a.rec);
    FUZZ_CHECK(rc == 0 || rc == SYS_E_INTERNAL || rc == SYS_ERROR_NOT_ENOUGH_MEMORY);
    FUZZ_CHECK(in.cursor <= in.length);
    if (rc == 0) {
        uint32_t total = 0;
        FUZZ_CHECK(size >= 4);
        std::memcpy(&total, data, 4); // little-endian hosts only, as the engine
        FUZZ_CHECK(in.cursor == total);
        K::check(a);

        pbuf_t out;
        pbuf_init(&out);
        FUZZ_CHECK(call_data_encode(&out, K::fn, &a.rec) == 0);
        FUZZ_CHECK(out.length == total);
        if (K::exact) FUZZ_CHECK(std::memcmp(out.data, data, total) == 0);

        holder<typename K::R> b;
        K::init(b, cap);
        pbuf_rewind(&out);
        FUZZ_CHECK(call_data_decode(&out, K::fn, &b.rec) == 0);
        K::check(b);
        pbuf_t again;
        pbuf_init(&again);
        FUZZ_CHECK(call_data_encode(&again, K::fn, &b.rec) == 0);
        FUZZ_CHECK(again.length == out.length &&
                   std::memcmp(again.data, out.data, out.length) == 0);
        pbuf_free(&again);
        K::destroy(b);
        pbuf_free(&out);
    }
    K::destroy(a);
    pbuf_free(&in);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::reader in(data, size);
    uint8_t kind = in.u8();
    uint8_t cap = in.u8();
    // A copy of exactly the record's size, so that reading past it is seen.
    std::vector<uint8_t> record(in.left());
    in.bytes(record.data(), record.size());
    const uint8_t *p = record.data();
    size_t n = record.size();
    switch (kind % 18) {
    case 0:
        run<string_kind>(p, n, cap);
        break;
    case 1:
        run<string_b_kind>(p, n, cap);
        break;
    case 2:
        run<string_bool_kind>(p, n, cap);
        break;
    case 3:
        run<string_u8_kind>(p, n, cap);
        break;
    case 4:
        run<string_u8_u16_kind>(p, n, cap);
        break;
    case 5:
        run<string_u8_u16_blob_kind>(p, n, cap);
        break;
    case 6:
        run<string_blob_bool_kind>(p, n, cap);
        break;
    case 7:
        run<u32_u32_string_kind>(p, n, cap);
        break;
    case 8:
        run<u16_u32_u32_kind>(p, n, cap);
        break;
    case 9:
        run<u32_kind>(p, n, cap);
        break;
    case 10:
        run<strings6_kind>(p, n, cap);
        break;
    case 11:
        run<string_u32_list_kind>(p, n, cap);
        break;
    case 12:
        run<string_list_kind>(p, n, cap);
        break;
    case 13:
        run<string_pair_list_kind>(p, n, cap);
        break;
    case 14:
        run<pair_list_kind>(p, n, cap);
        break;
    case 15:
        run<entry_list_kind>(p, n, cap);
        break;
    case 16:
        run<blob_list_kind>(p, n, cap);
        break;
    default:
        run<site_config_kind>(p, n, cap);
        break;
    }
    return 0;
}
