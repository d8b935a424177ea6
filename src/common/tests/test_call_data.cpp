#include "common/call_data.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/cfg.h"

#include "pbuf_bytes.h"

namespace {

using namespace pbuf_test;

struct two_doubles_t {
    double a, b;
    uint32_t n;
};

int two_doubles(pbuf_t *pb, int mode, two_doubles_t *r, uint32_t *size) {
    int rc = pbuf_field_double(pb, mode, &r->a, size);
    if (!rc) rc = pbuf_field_double(pb, mode, &r->b, size);
    if (!rc) rc = pbuf_field_u32(pb, mode, &r->n, size);
    return rc;
}

TEST(CallDataFraming, TotalComesFirstAndCountsItself) {
    two_doubles_t r{1.5, -0.25, 7};
    uint32_t size = 0;
    ASSERT_EQ(0, two_doubles(nullptr, PBUF_MODE_SIZE, &r, &size));
    EXPECT_EQ(20u, size);
    pbuf_holder h;
    ASSERT_EQ(0, call_data_encode(&h.pb, two_doubles, &r));
    EXPECT_EQ(24u, h.pb.length);
    EXPECT_EQ(24u, h.pb.capacity); // counted first, allocated once
    EXPECT_EQ(le32(24), bytes_t(h.pb.data, h.pb.data + 4));

    pbuf_rewind(&h.pb);
    two_doubles_t back{};
    ASSERT_EQ(0, call_data_decode(&h.pb, two_doubles, &back));
    EXPECT_EQ(1.5, back.a);
    EXPECT_EQ(-0.25, back.b);
    EXPECT_EQ(7u, back.n);
}

TEST(CallDataFraming, TwoSizeFieldsMakeATwelveByteRecord) {
    struct pair_t {
        uint32_t a, b;
    } r{100, 3000};
    auto fn = +[](pbuf_t *pb, int mode, pair_t *p, uint32_t *size) {
        int rc = pbuf_field_size(pb, mode, &p->a, size);
        return rc ? rc : pbuf_field_size(pb, mode, &p->b, size);
    };
    pbuf_holder h;
    ASSERT_EQ(0, call_data_encode(&h.pb, fn, &r));
    EXPECT_EQ(cat({le32(12), le32(100), le32(3000)}), h.content());
}

TEST(CallDataFraming, ReceiverRefusesAWrongTotalOrATruncatedRecord) {
    call_data_string_u8_t r{};
    strcpy(r.string, "file.txt");
    r.u8 = 3;
    pbuf_holder h;
    ASSERT_EQ(0, call_data_encode(&h.pb, call_data_string_u8, &r));
    bytes_t good = h.content();

    struct {
        const char *what;
        bytes_t wire;
    } cases[] = {
        {"total one too many",
         cat({le32(uint32_t(good.size() + 1)), {good.begin() + 4, good.end()}})},
        {"total one too few",
         cat({le32(uint32_t(good.size() - 1)), {good.begin() + 4, good.end()}})},
        {"last byte missing", {good.begin(), good.end() - 1}},
        {"only the total", {good.begin(), good.begin() + 4}},
        {"nothing", {}},
        // decodes field by field, but the string read back is shorter than what was sent
        {"string with an inner NUL", cat({le32(15), le32(6), {'a', 'b', 0, 'c', 'd', 0}, {3}})},
        // an empty string sent as length 0 reads as "", which is written as length 1 and its
        // NUL: a total that matches the record read back is one byte more than was sent
        {"empty string without its NUL", cat({le32(10), le32(0), {3}})},
        {"empty string without its NUL, padded", cat({le32(10), le32(0), {3}, {0}})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        pbuf_holder in(c.wire);
        call_data_string_u8_t back{};
        EXPECT_EQ(E_INTERNAL, call_data_decode(&in.pb, call_data_string_u8, &back));
    }
    pbuf_holder in(good);
    call_data_string_u8_t back{};
    ASSERT_EQ(0, call_data_decode(&in.pb, call_data_string_u8, &back));
    EXPECT_STREQ("file.txt", back.string);
    EXPECT_EQ(3, back.u8);
}

// Encodes a record with the framing, decodes it into a fresh record, and hands both over.
template <class R, class Fn> void round_trip(Fn fn, R *sent, R *received, uint32_t expected_total) {
    pbuf_holder h;
    ASSERT_EQ(0, call_data_encode(&h.pb, fn, sent));
    EXPECT_EQ(expected_total, h.pb.length);
    uint32_t total;
    pbuf_rewind(&h.pb);
    ASSERT_EQ(0, pbuf_get_u32(&h.pb, &total));
    EXPECT_EQ(h.pb.length, total);
    pbuf_rewind(&h.pb);
    ASSERT_EQ(0, call_data_decode(&h.pb, fn, received));
    EXPECT_EQ(h.pb.length, pbuf_cursor(&h.pb));
}

// Strings that the records carry: empty, one character, the longest a 256-byte field holds,
// and UTF-8 text.
const std::string kStrings[] = {"", "a", std::string(255, 'n'), "Zażółć gęślą jaźń"};

TEST(CallData, StringRecordsRoundTrip) {
    for (const auto &s : kStrings) {
        SCOPED_TRACE(s.size());
        uint32_t slen = static_cast<uint32_t>(s.size());
        {
            call_data_string_t a{}, b{};
            strcpy(a.string, s.c_str());
            round_trip(call_data_string, &a, &b, 4 + slen + 5);
            EXPECT_EQ(s, b.string);
            call_data_string_t c{};
            round_trip(call_data_string_b, &a, &c, 4 + slen + 5);
            EXPECT_EQ(s, c.string);
        }
        {
            call_data_string_bool_t a{}, b{};
            strcpy(a.string, s.c_str());
            a.flag = true;
            round_trip(call_data_string_bool, &a, &b, 4 + slen + 5 + 1);
            EXPECT_EQ(s, b.string);
            EXPECT_TRUE(b.flag);
        }
        {
            call_data_string_u8_u16_t a{}, b{};
            strcpy(a.string, s.c_str());
            a.u8 = 4;
            a.u16 = 0xBEEF;
            round_trip(call_data_string_u8_u16, &a, &b, 4 + slen + 5 + 3);
            EXPECT_EQ(s, b.string);
            EXPECT_EQ(4, b.u8);
            EXPECT_EQ(0xBEEF, b.u16);
        }
        {
            uint8_t data[5] = {1, 2, 3, 4, 5}, got[5] = {};
            call_data_string_u8_u16_blob_t a{}, b{};
            strcpy(a.string, s.c_str());
            a.u8 = 2;
            a.u16 = 1;
            a.blob = data;
            a.blob_size = sizeof data;
            b.blob = got;
            b.blob_size = sizeof got;
            round_trip(call_data_string_u8_u16_blob, &a, &b, 4 + slen + 5 + 3 + 4 + 5);
            EXPECT_EQ(s, b.string);
            EXPECT_EQ(5u, b.blob_size);
            EXPECT_EQ(0, memcmp(data, got, 5));
        }
        {
            uint8_t data[3] = {7, 7, 7}, got[5] = {};
            call_data_string_blob_bool_t a{}, b{};
            strcpy(a.string, s.c_str());
            a.blob = data;
            a.blob_size = sizeof data;
            a.flag = true;
            b.blob = got;
            b.blob_size = sizeof got;
            round_trip(call_data_string_blob_bool, &a, &b, 4 + slen + 5 + 4 + 3 + 1);
            EXPECT_EQ(s, b.string);
            EXPECT_EQ(3u, b.blob_size);
            EXPECT_TRUE(b.flag);
        }
        {
            call_data_u32_u32_string_t a{}, b{};
            a.first = 1;
            a.second = 0xFFFFFFFF;
            strcpy(a.string, s.c_str());
            round_trip(call_data_u32_u32_string, &a, &b, 4 + 8 + slen + 5);
            EXPECT_EQ(1u, b.first);
            EXPECT_EQ(0xFFFFFFFFu, b.second);
            EXPECT_EQ(s, b.string);
        }
        {
            call_data_strings6_t a{}, b{};
            for (int i = 0; i < 5; i++)
                snprintf(a.string[i], sizeof a.string[i], "%d%s", i, s.c_str());
            std::string last = s + s; // up to 510 characters
            strcpy(a.last, last.c_str());
            uint32_t expected = 4 + uint32_t(last.size()) + 5;
            for (auto &f : a.string)
                expected += uint32_t(strlen(f)) + 5;
            round_trip(call_data_strings6, &a, &b, expected);
            for (int i = 0; i < 5; i++)
                EXPECT_STREQ(a.string[i], b.string[i]);
            EXPECT_EQ(last, b.last);
        }
    }
}

TEST(CallData, NumberRecordsRoundTrip) {
    call_data_u16_u32_u32_t a{0x1234, 5, 6}, b{};
    round_trip(call_data_u16_u32_u32, &a, &b, 4 + 10);
    EXPECT_EQ(0x1234, b.u16);
    EXPECT_EQ(5u, b.first);
    EXPECT_EQ(6u, b.second);
    call_data_u32_t c{42}, d{};
    round_trip(call_data_u32, &c, &d, 8);
    EXPECT_EQ(42u, d.value);
}

TEST(CallData, StringTooLongForTheReceiversFieldIsRefused) {
    // A 300-character path sent by a hand-made sender does not fit a 256-byte field.
    pbuf_holder h;
    std::string s(300, 'p');
    ASSERT_EQ(0, pbuf_put_u32(&h.pb, uint32_t(4 + s.size() + 5)));
    ASSERT_EQ(0, pbuf_put_string(&h.pb, s.c_str()));
    pbuf_rewind(&h.pb);
    call_data_string_t r{};
    EXPECT_EQ(E_INTERNAL, call_data_decode(&h.pb, call_data_string, &r));
}

TEST(CallData, StringAndNumberLists) {
    call_data_string_u32_list_t a, b;
    call_data_string_u32_list_init(&a);
    call_data_string_u32_list_init(&b);
    strcpy(a.string, "ids");
    for (uint32_t v : {1u, 0x80000000u, 3u}) {
        auto *p = static_cast<uint32_t *>(malloc(sizeof v));
        *p = v;
        list_append(&a.values, p);
    }
    round_trip(call_data_string_u32_list, &a, &b, 4 + 8 + 4 + 12);
    EXPECT_STREQ("ids", b.string);
    ASSERT_EQ(3u, list_count(&b.values));
    EXPECT_EQ(0x80000000u, *static_cast<uint32_t *>(list_get_at(&b.values, 1)));
    call_data_string_u32_list_destroy(&a);
    call_data_string_u32_list_destroy(&b);

    call_data_string_list_t s, t;
    call_data_string_list_init(&s);
    call_data_string_list_init(&t);
    list_append(&s.strings, strdup("a.jpg"));
    list_append(&s.strings, nullptr);
    list_append(&s.strings, strdup(""));
    round_trip(call_data_string_list, &s, &t, 4 + 4 + 10 + 4 + 5);
    ASSERT_EQ(3u, list_count(&t.strings));
    EXPECT_STREQ("a.jpg", static_cast<char *>(list_get_at(&t.strings, 0)));
    EXPECT_EQ(nullptr, list_get_at(&t.strings, 1));
    EXPECT_STREQ("", static_cast<char *>(list_get_at(&t.strings, 2)));
    call_data_string_list_destroy(&s);
    call_data_string_list_destroy(&t);
}

TEST(CallData, PairAndEntryLists) {
    call_data_string_pair_list_t sp, sp2;
    call_data_string_pair_list_init(&sp);
    call_data_string_pair_list_init(&sp2);
    auto *pair = static_cast<call_data_string_pair_t *>(calloc(1, sizeof(call_data_string_pair_t)));
    strcpy(pair->first, "dsn");
    strcpy(pair->second, "Źródło danych");
    list_append(&sp.pairs, pair);
    round_trip(call_data_string_pair_list, &sp, &sp2,
               4 + 4 + 8 + uint32_t(strlen(pair->second)) + 5);
    ASSERT_EQ(1u, list_count(&sp2.pairs));
    auto *pair2 = static_cast<call_data_string_pair_t *>(list_first_data(&sp2.pairs));
    EXPECT_STREQ("dsn", pair2->first);
    EXPECT_STREQ("Źródło danych", pair2->second);
    call_data_string_pair_list_destroy(&sp);
    call_data_string_pair_list_destroy(&sp2);

    call_data_pair_list_t pl, pl2;
    call_data_pair_list_init(&pl);
    call_data_pair_list_init(&pl2);
    pl.first = 100;
    pl.second = 200;
    list_append(&pl.items, call_data_pair_item_create(3, "table_a"));
    list_append(&pl.items, call_data_pair_item_create(4, nullptr));
    round_trip(call_data_pair_list, &pl, &pl2, 4 + 8 + 4 + (1 + 12) + (1 + 4));
    EXPECT_EQ(100u, pl2.first);
    EXPECT_EQ(200u, pl2.second);
    ASSERT_EQ(2u, list_count(&pl2.items));
    auto *i0 = static_cast<call_data_pair_item_t *>(list_get_at(&pl2.items, 0));
    auto *i1 = static_cast<call_data_pair_item_t *>(list_get_at(&pl2.items, 1));
    EXPECT_EQ(3, i0->type);
    EXPECT_STREQ("table_a", i0->name);
    EXPECT_EQ(4, i1->type);
    EXPECT_EQ(nullptr, i1->name);
    call_data_pair_list_destroy(&pl);
    call_data_pair_list_destroy(&pl2); // the names go with their items (LeakSanitizer checks)

    call_data_entry_list_t el, el2;
    call_data_entry_list_init(&el);
    call_data_entry_list_init(&el2);
    auto *e = static_cast<call_data_entry_t *>(calloc(1, sizeof(call_data_entry_t)));
    strcpy(e->name, "temp");
    e->value = 0xA0B0C0D0;
    e->byte = 9;
    e->number = 513;
    list_append(&el.entries, e);
    pbuf_holder h;
    ASSERT_EQ(0, call_data_encode(&h.pb, call_data_entry_list, &el));
    // number, byte, value, then the name
    EXPECT_EQ(cat({le32(4 + 4 + 2 + 1 + 4 + 9),
                   le32(1),
                   {0x01, 0x02, 9},
                   le32(0xA0B0C0D0),
                   le32(5),
                   str_bytes("temp"),
                   {0}}),
              h.content());
    pbuf_rewind(&h.pb);
    ASSERT_EQ(0, call_data_decode(&h.pb, call_data_entry_list, &el2));
    auto *e2 = static_cast<call_data_entry_t *>(list_first_data(&el2.entries));
    ASSERT_NE(nullptr, e2);
    EXPECT_STREQ("temp", e2->name);
    EXPECT_EQ(0xA0B0C0D0u, e2->value);
    EXPECT_EQ(9, e2->byte);
    EXPECT_EQ(513, e2->number);
    call_data_entry_list_destroy(&el);
    call_data_entry_list_destroy(&el2);
}

TEST(CallData, BlobListItemsHaveTheCallersFixedSize) {
    call_data_blob_list_t a, b;
    call_data_blob_list_init(&a);
    call_data_blob_list_init(&b);
    a.u32 = 18;
    strcpy(a.string, "calibration");
    a.flag1 = true;
    a.item_size = b.item_size = 6;
    for (uint8_t i = 0; i < 2; i++) {
        auto *item = static_cast<uint8_t *>(malloc(6));
        memset(item, 0x10 + i, 6);
        list_append(&a.blocks, item);
    }
    round_trip(call_data_blob_list, &a, &b, 4 + 4 + 16 + 2 + 4 + 2 * 10);
    EXPECT_EQ(18u, b.u32);
    EXPECT_STREQ("calibration", b.string);
    EXPECT_TRUE(b.flag1);
    EXPECT_FALSE(b.flag2);
    ASSERT_EQ(2u, list_count(&b.blocks));
    EXPECT_EQ(0, memcmp(list_get_at(&b.blocks, 1), "\x11\x11\x11\x11\x11\x11", 6));

    // A receiver expecting smaller items refuses the record and keeps no half-made item.
    call_data_blob_list_t small;
    call_data_blob_list_init(&small);
    small.item_size = 4;
    pbuf_holder h;
    ASSERT_EQ(0, call_data_encode(&h.pb, call_data_blob_list, &a));
    pbuf_rewind(&h.pb);
    EXPECT_EQ(E_INTERNAL, call_data_decode(&h.pb, call_data_blob_list, &small));
    EXPECT_EQ(0u, list_count(&small.blocks));
    call_data_blob_list_destroy(&small);
    call_data_blob_list_destroy(&a);
    call_data_blob_list_destroy(&b);
}

TEST(CallData, HostileListCountsEndAtTheData) {
    struct {
        const char *what;
        std::function<int(pbuf_t *)> decode;
        bytes_t body;
    } cases[] = {
        {"string list",
         [](pbuf_t *pb) {
             call_data_string_list_t r;
             call_data_string_list_init(&r);
             int rc = call_data_decode(pb, call_data_string_list, &r);
             call_data_string_list_destroy(&r);
             return rc;
         },
         cat({le32(0xFFFFFFFF), le32(2), {'x', 0}})},
        {"u32 list",
         [](pbuf_t *pb) {
             call_data_string_u32_list_t r;
             call_data_string_u32_list_init(&r);
             int rc = call_data_decode(pb, call_data_string_u32_list, &r);
             call_data_string_u32_list_destroy(&r);
             return rc;
         },
         cat({le32(1), {0}, le32(0x7FFFFFFF), le32(5)})},
        {"blob list",
         [](pbuf_t *pb) {
             call_data_blob_list_t r;
             call_data_blob_list_init(&r);
             r.item_size = 1000000;
             int rc = call_data_decode(pb, call_data_blob_list, &r);
             call_data_blob_list_destroy(&r);
             return rc;
         },
         cat({le32(1), le32(1), {0}, {0, 0}, le32(0xFFFFFFFF), le32(1), {5}})},
        {"pair list",
         [](pbuf_t *pb) {
             call_data_pair_list_t r;
             call_data_pair_list_init(&r);
             int rc = call_data_decode(pb, call_data_pair_list, &r);
             call_data_pair_list_destroy(&r);
             return rc;
         },
         cat({le32(0), le32(0), le32(0xFFFFFFFF), {1}, le32(0)})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        pbuf_holder h(cat({le32(uint32_t(4 + c.body.size())), c.body}));
        EXPECT_EQ(E_INTERNAL, c.decode(&h.pb));
    }
}

TEST(CallData, SiteConfigCarriesTheTreeAsText) {
    cfg_node_t tree, back;
    cfg_init(&tree);
    cfg_init(&back);
    ASSERT_EQ(0, cfg_set_string_at(&tree, "options", "version", "1700000000"));
    ASSERT_EQ(0, cfg_set_string_at(&tree, "screen/1", "title", "Hala główna"));

    call_data_site_config_t a, b;
    call_data_site_config_init(&a);
    call_data_site_config_init(&b);
    strcpy(a.name, "ekran 1");
    a.config = &tree;
    std::string long_id(100, '7');
    list_append(&a.ids, strdup("12"));
    list_append(&a.ids, strdup(long_id.c_str()));
    b.config = &back;

    pbuf_holder h;
    ASSERT_EQ(0, call_data_encode(&h.pb, call_data_site_config, &a));
    pbuf_rewind(&h.pb);
    ASSERT_EQ(0, call_data_decode(&h.pb, call_data_site_config, &b));
    EXPECT_STREQ("ekran 1", b.name);
    ASSERT_EQ(2u, list_count(&b.ids));
    EXPECT_STREQ("12", static_cast<char *>(list_get_at(&b.ids, 0)));
    EXPECT_EQ(long_id.substr(0, 63), static_cast<char *>(list_get_at(&b.ids, 1)));
    EXPECT_STREQ("Hala główna", cfg_get_value_at(&back, "screen/1", "title"));
    EXPECT_STREQ("1700000000", cfg_get_value_at(&back, "options", "version"));

    call_data_site_config_destroy(&a);
    call_data_site_config_destroy(&b);
    cfg_destroy(&tree);
    cfg_destroy(&back);
}

TEST(CallData, SiteConfigAcceptsTextInAnotherLayout) {
    // Another writer's text (comments, CR LF) is not what this side would write from the parsed
    // tree, yet the record's size is that of the text received.
    std::string text = "# saved by hand\r\n/options\r\nversion 5\r\n";
    pbuf_holder h;
    uint32_t total = 4 + 5 + 4 + uint32_t(text.size()) + 5;
    ASSERT_EQ(0, pbuf_put_u32(&h.pb, total));
    ASSERT_EQ(0, pbuf_put_string(&h.pb, ""));
    ASSERT_EQ(0, pbuf_put_u32(&h.pb, 0));
    ASSERT_EQ(0, pbuf_put_string(&h.pb, text.c_str()));
    pbuf_rewind(&h.pb);

    cfg_node_t tree;
    cfg_init(&tree);
    call_data_site_config_t r;
    call_data_site_config_init(&r);
    r.config = &tree;
    ASSERT_EQ(0, call_data_decode(&h.pb, call_data_site_config, &r));
    EXPECT_STREQ("5", cfg_get_value_at(&tree, "options", "version"));
    call_data_site_config_destroy(&r);
    cfg_destroy(&tree);
}

} // namespace
