// The BACnet device's records: the current-data record byte for byte and back (a signed value
// carried as its double), a decode into a list that already holds items, the logging and
// object-list records, and counts the buffer cannot hold.
#include "records/bacnet_record.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "record_codec.h"
#include "records/device_records.h"

namespace {

// The item is zeroed, so fields a test does not set have a known value. It comes from calloc
// because an owning list frees its items; the returned pointer is borrowed and ends with the list.
template <typename T> T *bacrt_item(list_t *list) {
    auto *item = static_cast<T *>(std::calloc(1, sizeof(T)));
    list_append(list, item);
    return item;
}

// Copies the items in list order, so the result can be indexed and does not depend on the list
// afterwards. The loop has no step of its own because list_next returns the current item and moves
// n on.
template <typename T> std::vector<T> bacrt_items(list_t *list) {
    std::vector<T> out;
    for (list_node_t *n = list_first(list); n != nullptr;)
        out.push_back(*static_cast<T *>(list_next(list, &n)));
    return out;
}

TEST(BacnetRecord, CurrentDataBytesAndBack) {
    // The codec is taken from the model table, so the row's type, version and record size are
    // checked together with the bytes.
    const vqxc_device_model_t *row = vqxc_device_model_find("BACNET");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->type, 120u);
    EXPECT_EQ(row->version, 1);
    EXPECT_EQ(row->size, sizeof(vqxc_bacnet_data_t));

    vqxc_bacnet_data_t data{};
    list_init(&data.values, true);
    data.log_period = 600;
    data.change_counter = 3;
    // The raw value 0xFFFFFFFB is -5 as a 32-bit two's complement number, next to the same value
    // as a double. The last member is the valid flag, which the wire form puts first.
    auto *v = bacrt_item<vqxc_bacnet_value_t>(&data.values);
    *v = {0x01020304u, 2, VQXC_BACNET_KIND_SIGNED, -5.0, 0xFFFFFFFBu, 0, 0, 1};
    const std::vector<uint8_t> bytes = record_test::encode(row->codec, &data);
    // 10 bytes of header and 19 for the value, 29 in all. Numbers are little-endian: 600 is 0x0258
    // and gives 58 02, and -5.0 is the double C014000000000000, stored from its lowest byte up.
    const std::vector<uint8_t> expected = {
        0x58, 0x02, 0, 0,       // log period 600
        3,    0,    0, 0,       // change counter
        1,    0,                // count
        1,                      // valid
        0x04, 0x03, 0x02, 0x01, // instance
        2,    3,                // type, kind
        0xFB, 0xFF, 0xFF, 0xFF, // raw -5
        0,    0,    0, 0, 0, 0, 0x14, 0xC0, // -5.0
    };
    EXPECT_EQ(bytes, expected);

    // Decoding into a record that holds three items keeps one and frees the others.
    vqxc_bacnet_data_t back{};
    list_init(&back.values, true);
    for (int i = 0; i < 3; ++i) bacrt_item<vqxc_bacnet_value_t>(&back.values);
    ASSERT_EQ(record_test::decode(row->codec, bytes, &back), 0);
    EXPECT_EQ(back.log_period, 600u);
    EXPECT_EQ(back.change_counter, 3u);
    auto values = bacrt_items<vqxc_bacnet_value_t>(&back.values);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].instance, 0x01020304u);
    EXPECT_EQ(values[0].kind, VQXC_BACNET_KIND_SIGNED);
    EXPECT_EQ(values[0].raw, 0xFFFFFFFBu);
    EXPECT_DOUBLE_EQ(values[0].value, -5.0);
    vqxc_bacnet_data_free(&back);
    vqxc_bacnet_data_free(&data);
}

TEST(BacnetRecord, LoggingAndObjectListRoundTrip) {
    vqxc_bacnet_logging_t logging{};
    list_init(&logging.items, true);
    logging.log_period = 60;
    *bacrt_item<vqxc_bacnet_log_item_t>(&logging.items) = {1, 4999, 1};
    *bacrt_item<vqxc_bacnet_log_item_t>(&logging.items) = {0, 7, 5};
    std::vector<uint8_t> bytes = record_test::encode(vqxc_bacnet_logging_serialize, &logging);
    // Period, u16 count and two items of 6 bytes each (enable, the u32 instance, type) give 18
    // bytes.
    EXPECT_EQ(bytes.size(), 4u + 2u + 2u * 6u);
    // The list is only zeroed here, without list_init, unlike the decode target of the
    // current-data test, so the decode has to cope with a list nobody set up.
    vqxc_bacnet_logging_t back{};
    ASSERT_EQ(record_test::decode(vqxc_bacnet_logging_serialize, bytes, &back), 0);
    auto items = bacrt_items<vqxc_bacnet_log_item_t>(&back.items);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].instance, 4999u);
    EXPECT_EQ(items[0].type, 1);
    EXPECT_EQ(items[1].enable, 0);
    EXPECT_EQ(items[1].type, 5);
    vqxc_bacnet_logging_free(&back);
    vqxc_bacnet_logging_free(&logging);

    vqxc_bacnet_objects_t objects{};
    list_init(&objects.objects, true);
    auto *o = bacrt_item<vqxc_bacnet_object_info_t>(&objects.objects);
    o->instance = 3;
    o->type = 2;
    std::strcpy(o->name, "Set point");
    std::strcpy(o->description, "Heating");
    // The degree sign lies outside ASCII, so the unit also checks that text bytes come back
    // unchanged.
    std::strcpy(o->unit, "°C");
    bytes = record_test::encode(vqxc_bacnet_objects_serialize, &objects);
    vqxc_bacnet_objects_t list{};
    ASSERT_EQ(record_test::decode(vqxc_bacnet_objects_serialize, bytes, &list), 0);
    auto infos = bacrt_items<vqxc_bacnet_object_info_t>(&list.objects);
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_STREQ(infos[0].name, "Set point");
    EXPECT_STREQ(infos[0].unit, "°C");
    vqxc_bacnet_objects_free(&list);
    vqxc_bacnet_objects_free(&objects);
}

// Each case is a short or oversized encoding that its codec must answer with an error, leaving a
// record that can still be freed.
TEST(BacnetRecord, CountsTheBufferCannotHoldAreRefused) {
    struct refusal {
        const char *what;
        vqxc_record_codec_t codec;
        std::vector<uint8_t> bytes;
    };
    // The cut value has 3 of its 19 bytes. The logging case announces two items of 6 bytes, but
    // only 6 bytes follow its header, so the second item is missing.
    const refusal cases[] = {
        // 65535 values announced, none there: refused before any item is made.
        {"data", vqxc_bacnet_data_serialize, {0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF}},
        // One value cut short.
        {"data cut", vqxc_bacnet_data_serialize, {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 2, 3}},
        {"logging", vqxc_bacnet_logging_serialize, {0, 0, 0, 0, 2, 0, 1, 0, 0, 0, 0, 2}},
        // A written value without its double.
        {"write", vqxc_bacnet_value_serialize, {1, 0, 0, 0, 0, 2, 5, 0, 0, 0, 0, 0, 0}},
        // An object name longer than its field.
        {"objects", vqxc_bacnet_objects_serialize,
         [] {
             // Count 1, instance 0, type 2 and a text length of 100, ahead of the letters.
             std::vector<uint8_t> b = {1, 0, 0, 0, 0, 0, 2, 100, 0, 0, 0};
             b.insert(b.end(), 100, 'a');
             b.push_back(0);
             return b;
         }()},
    };
    for (const refusal &c : cases) {
        SCOPED_TRACE(c.what);
        // All four records are zeroed anew for each case, though only one is decoded into. The
        // others stay empty, so the list check and the free calls below hold whichever codec ran.
        vqxc_bacnet_data_t data{};
        vqxc_bacnet_value_t value{};
        vqxc_bacnet_logging_t logging{};
        vqxc_bacnet_objects_t objects{};
        // The codec takes a void pointer, so the record must match it. The last branch catches
        // whatever is not named before it: a case with a further codec needs its own branch, or it
        // would decode into the objects record.
        void *record = c.codec == vqxc_bacnet_data_serialize      ? static_cast<void *>(&data)
                       : c.codec == vqxc_bacnet_value_serialize   ? static_cast<void *>(&value)
                       : c.codec == vqxc_bacnet_logging_serialize ? static_cast<void *>(&logging)
                                                                  : static_cast<void *>(&objects);
        EXPECT_NE(record_test::decode(c.codec, c.bytes, record), 0);
        // The cut value may leave its one item behind, but the 65535 announced ones must not have
        // been made.
        EXPECT_LE(list_count(&data.values), 1u);
        // A failed decode can leave items in a list, and the record still owns them. The single
        // value has no free call since it holds no list.
        vqxc_bacnet_data_free(&data);
        vqxc_bacnet_logging_free(&logging);
        vqxc_bacnet_objects_free(&objects);
    }
}

} // namespace
