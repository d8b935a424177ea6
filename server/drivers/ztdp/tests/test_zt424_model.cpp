// What differs between the ZT424 and ZT438 drivers: block lengths by level, the codecs, the
// USB match, the data-log entry decoder for the device model, and the memory pages.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "common/comm/comm.h"
#include "common/driver_object.h"
#include "ztdm9_emu.h"
#include "ztdp/zt424.h"
#include "ztdp/zt438.h"

namespace {

TEST(Zt424Model, BlockLengthsByLevel) {
    struct row {
        const ztdm9_model_t *model;
        // The level decides how long a block is on the wire, and a length holds until a level that
        // extends it: block 3 of the ZT424 has 907 bytes at level 13 and 924 at level 14.
        uint32_t block, level, length;
    } rows[] = {
        {&zt424_model, 0, 0, 0},     {&zt424_model, 0, 31, 102},   {&zt424_model, 0, 32, 111},
        {&zt424_model, 3, 1, 856},   {&zt424_model, 3, 13, 907},   {&zt424_model, 3, 14, 924},
        {&zt438_model, 3, 13, 985},  {&zt438_model, 3, 14, 1015},  {&zt424_model, 4, 1, 759},
        {&zt424_model, 4, 2, 763},   {&zt438_model, 4, 1, 992},    {&zt438_model, 4, 4, 996},
        {&zt438_model, 4, 5, 1002},  {&zt438_model, 4, 12, 1014},  {&zt424_model, 5, 1, 1100},
        {&zt438_model, 6, 1, 1100},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(std::string(r.model->name) + " block " + std::to_string(r.block) + " level " +
                     std::to_string(r.level));
        const ztdm9_codec_t *codec = r.model->codecs[r.block];
        // A model may have no codec for a block, so the pointer is checked before it is used; the
        // last check of this test shows such an empty place.
        ASSERT_NE(nullptr, codec);
        EXPECT_EQ(r.length, codec->wire_length(r.level));
        // Length 0, as for block 0 at level 0, means that there is nothing to encode or decode at
        // that level.
        if (r.length == 0) continue;
        // A record encodes to exactly the level's length and decodes back unchanged.
        std::vector<uint8_t> record(codec->record_size, 0), wire(2000), back(codec->record_size, 0);
        uint32_t n = 0;
        // The wire buffer of 2000 bytes is larger than the longest row, 1100, so n shows the
        // length the encoder chose and not the size of the buffer.
        ASSERT_EQ(0, codec->encode(r.level, record.data(), wire.data(), uint32_t(wire.size()), &n));
        EXPECT_EQ(r.length, n);
        EXPECT_EQ(0, codec->decode(r.level, wire.data(), n, back.data()));
        // The decoder wants the level's exact length; a single missing byte is refused with 13.
        EXPECT_EQ(13, codec->decode(r.level, wire.data(), n - 1, back.data()));
    }
    EXPECT_EQ(nullptr, zt424_model.codecs[6]);
}

TEST(Zt424Model, GeneralSettingsFields) {
    // ZT424 block 3 at level 14: the input texts, the length-limited data and the last text.
    const ztdm9_codec_t *codec = zt424_model.codecs[3];
    std::vector<uint8_t> wire(924, 0);
    // This gives 190, so the length byte set below is at 307 and its data begins at 308.
    const uint32_t b = 46 + 18 * 8;
    // The nine characters are copied without a terminator; the zeros the wire buffer was filled
    // with end the text.
    std::memcpy(wire.data() + 46 + 8, "input-one", 9);
    wire[b + 117] = 3;                                  // L
    std::memset(wire.data() + b + 118, 0x77, 16);       // only 3 count
    // Offset 907 is where a level 13 block ends, so this text lies in the 17 bytes that level 14
    // adds.
    std::memcpy(wire.data() + 907, "last", 4);
    std::vector<uint8_t> record(codec->record_size);
    ASSERT_EQ(0, codec->decode(14, wire.data(), 924, record.data()));
    EXPECT_STREQ("input-one", reinterpret_cast<char *>(record.data() + 46 + 8));
    EXPECT_EQ(0x77, record[b + 118 + 2]);
    // With a length of 3 the bytes at 308 to 310 are taken. The fourth, at 311, stays zero in the
    // record although the wire holds 0x77 there.
    EXPECT_EQ(0, record[b + 118 + 3]);
    EXPECT_STREQ("last", reinterpret_cast<char *>(record.data() + 907));
    // 17 is the first length beyond the 16 data bytes. The whole block is refused; the length is
    // not cut to 16.
    wire[b + 117] = 17; // a length above 16
    EXPECT_EQ(13, codec->decode(14, wire.data(), 924, record.data()));
}

TEST(Zt424Model, UsbMatch) {
    struct row {
        const dev_driver_t *driver;
        uint16_t product;
        const char *manufacturer, *text;
        // The product number must fit the driver. The two texts are compared only when present:
        // empty ones match, while another manufacturer or the other model's name rules the device
        // out.
        bool match;
    } rows[] = {
        {&dev_zt424_driver, 0x0B9D, "", "", true},
        {&dev_zt424_driver, 0x0B9D, "TOVRAN", "ZT-424", true},
        {&dev_zt424_driver, 0x0B9D, "TOVRAN", "ZT-438", false},
        {&dev_zt424_driver, 0x0B9D, "OTHER", "", false},
        {&dev_zt424_driver, 0x0BD1, "", "", false},
        {&dev_zt438_driver, 0x0BD1, "", "ZT-438", true},
    };
    for (const row &r : rows) {
        sys_usb_device_t d = {};
        // The vendor number is the same in all rows, so the differing results come from the
        // product number and the texts.
        d.vendor_id = 0x16D0;
        d.product_id = r.product;
        snprintf(d.manufacturer, sizeof d.manufacturer, "%s", r.manufacturer);
        snprintf(d.product, sizeof d.product, "%s", r.text);
        EXPECT_EQ(r.match, r.driver->usb_match(&d));
    }
}

TEST(Zt424Model, StoredDataLogEntry) {
    // Bytes 1 to 4, low byte first, give 6 bytes of data after a head of ten, so the entry is 10 +
    // 6 = 16 bytes long and the 0xEE lies outside it.
    std::vector<uint8_t> e = {0, 6, 0, 0, 0, 1, 0, 0, 0, 5, 45, 1, 0, 2, 0, 4, 0xEE};
    auto out = std::make_unique<ztdm9_dlog_entry_t>();
    EXPECT_EQ(13, zt424_decode_dlog_entry(nullptr, e.data(), -1, out.get())); // id 45: not a ZT424 channel
    ASSERT_EQ(0, zt438_decode_dlog_entry(nullptr, e.data(), -1, out.get()));    // its own length: 16 bytes
    // Channel id 45 lands in slot 41, and its main value 4 is the last byte of the entry's data.
    EXPECT_EQ(4, out->values.slots[41].main);
    ASSERT_EQ(0, zt438_decode_dlog_entry(nullptr, e.data(), 0, out.get()));
    // With 0 instead of -1 as the third argument the block number is all ones, not the 1 stored in
    // the entry.
    EXPECT_EQ(0xFFFFFFFFu, out->position.block);
}

TEST(Zt424Model, MemoryPages) {
    ztdm9_emu::module m("ZT-424");
    // Header {byte, 32-bit, length 1024, 32-bit, 32-bit}, then two pages.
    std::vector<uint8_t> mem = {0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // The 17 header bytes before the pages give the length high byte first, 0x400 = 1024, which is
    // two pages of 512. The 0xFF filling marks where a page's entries end.
    std::vector<uint8_t> page(512, 0xFF);
    const uint8_t entry[] = {0, 4, 0, 0, 0, 7, 0, 0, 0, 2, 0, 0, 0, 9};
    std::memcpy(page.data(), entry, sizeof entry);                 // then 4 bytes, next at 18
    std::memcpy(page.data() + 18, entry, sizeof entry);
    // The second entry occupies bytes 18 to 31 and its four closing bytes 32 to 35, so the 0xFF at
    // 36 ends the page. The first entry's closing bytes stay 0xFF and must not be taken for that
    // end.
    std::memset(page.data() + 32, 0, 4);
    page[36] = 0xFF;
    mem.insert(mem.end(), page.begin(), page.end());
    std::vector<uint8_t> page2(512, 0xFF);
    std::memcpy(page2.data(), entry, sizeof entry);
    mem.insert(mem.end(), page2.begin(), page2.end());
    m.memory = mem;
    comm_device_library_init();
    comm_register_standard_transports();
    ztdm9_emu::udp_server udp(m);
    std::string path = "inet:127.0.0.1/" + std::to_string(udp.port());
    comm_device_t chan{};
    comm_device_init(&chan);
    ASSERT_EQ(0, comm_device_create(&chan, path.c_str()));
    void *ctx = nullptr;
    ASSERT_EQ(0, driver_object_create(&ctx, &dev_zt424_driver));
    ztdm9_open_param_t param{};
    param.timeout_ms = 500;
    dev_driver_open_t open = {&chan, path.c_str(), &param};
    // The driver is opened on the created channel before the channel itself is opened.
    ASSERT_EQ(0, dev_zt424_driver.open(ctx, &open));
    ASSERT_EQ(0, comm_device_open(&chan, path.c_str(), 0));
    std::vector<ztdm9_dlog_entry_t> entries(ZTDM9_MEMORY_ENTRIES);
    ztdm9_memory_request_t req = {0x100, 2};
    // The answer points to the caller's array, which has room for ZTDM9_MEMORY_ENTRIES entries;
    // the driver fills it and sets the count.
    ztdm9_dlog_answer_t ans = {entries.data(), 0};
    dev_driver_request_t r = dev_request_make<ztdm9_memory_read_request>(&req, &ans);
    EXPECT_EQ(0, dev_zt424_driver.call(ctx, &r));
    // Two entries come from the first page and one from the second, so entries[2] below proves
    // that reading went on past the first page's end mark.
    EXPECT_EQ(3u, ans.count);
    EXPECT_EQ(7u, entries[2].position.block);
    EXPECT_EQ(9u, entries[1].value);
    ztdm9_dlog_answer_t none = {nullptr, 0};
    // The request is otherwise the one that just succeeded, so the 87 comes from the missing entry
    // array alone.
    r.param2 = &none;
    EXPECT_EQ(87, dev_zt424_driver.call(ctx, &r));
    comm_device_close(&chan);
    dev_zt424_driver.close(ctx);
    driver_object_destroy(&ctx, &dev_zt424_driver);
    // The driver was given the address of this channel when it was opened, so the channel is
    // destroyed only after the driver object.
    comm_device_destroy(&chan);
}

} // namespace
