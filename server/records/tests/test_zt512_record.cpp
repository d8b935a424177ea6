// The Wi-Fi logger devices' current-data records: the header and logger list both ways, the
// held list kept or emptied by the revision, the settings' wire order and refusals.
#include "records/zt512_record.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "records/device_records.h"
#include "record_codec.h"

namespace {

// The tests fill a record in memory, encode it, check chosen bytes or the total size, and decode
// the bytes into a second record for comparison. Loggers come from calloc so that unset fields and
// padding are zero, which the whole-struct memcmp checks rely on. A holder pairs list_init with
// vqxc_zt512_data_free, so the list is ready before a logger is added and is released even when an
// ASSERT leaves the test early. The refusal cases start from bytes a serializer produced and then
// cut or alter them.
vqxc_zt512_logger_t *zt512rec_add(vqxc_zt512_data_t *d, uint16_t serial) {
    auto *l = static_cast<vqxc_zt512_logger_t *>(std::calloc(1, sizeof(vqxc_zt512_logger_t)));
    l->serial = serial;
    list_append(&d->loggers, l);
    return l;
}

struct zt512rec_holder {
    vqxc_zt512_data_t data{};
    zt512rec_holder() { list_init(&data.loggers, true); }
    ~zt512rec_holder() { vqxc_zt512_data_free(&data); }
    // The index must lie within the list, since the result is dereferenced at once; the tests
    // assert the count before they call this.
    vqxc_zt512_logger_t &at(uint32_t i) {
        return *static_cast<vqxc_zt512_logger_t *>(list_get_at(&data.loggers, i));
    }
};

TEST(Zt512Record, LoggersTravelFieldByFieldAndBack) {
    zt512rec_holder sent;
    sent.data.revision = 7;
    sent.data.changes = 31;
    sent.data.now = 1797000000;
    sent.data.direct = 1;
    sent.data.memory_blocked = 1;
    vqxc_zt512_logger_t *a = zt512rec_add(&sent.data, 101);
    a->temperature = -123;
    a->humidity = 655;
    a->last_contact = 1796999990;
    a->mem_fill = 517;
    a->mem_fill_unknown = 0;
    a->link_state = 2;
    a->rec_values[19] = -7;
    a->alarm_t_hi = 1;
    a->router_fail = -100;
    // The name holds a character outside ASCII, so the comparison below also covers text bytes
    // above 0x7F.
    std::strcpy(a->name, "Chłodnia 1");
    a->pending.serial = 101;
    a->pending.t_hi = 80;
    std::strcpy(a->pending.name, "nowa");
    std::memcpy(a->relay_password, "********", 8);
    // Orders waiting for the logger's next contact besides the settings write.
    a->pending_clear_alarms = 1;
    a->pending_clear_counters = 1;
    vqxc_zt512_logger_t *b = zt512rec_add(&sent.data, 202);
    b->removed = 1;
    b->link_state = 3;

    std::vector<uint8_t> bytes = record_test::encode(vqxc_zt512_data_serialize, &sent.data);
    // The header's wire order: blocked, spare, direct, spare u32, revision, changes, now, count.
    ASSERT_GE(bytes.size(), 21u);
    // Offsets follow from the field widths: three single bytes and a four-byte spare put the
    // revision at 7, changes at 11, now at 15 and the two-byte count at 19, so the loggers begin
    // at 21.
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[2], 1);
    // The revision is little-endian, so a value below 256 shows in its first byte alone; the same
    // holds for changes at 11.
    EXPECT_EQ(bytes[7], 7);
    EXPECT_EQ(bytes[11], 31);
    EXPECT_EQ(bytes[19] | bytes[20] << 8, 2);
    // The first logger starts with the removed flag, last contact, then its serial at 15.
    EXPECT_EQ(bytes[21], 0);
    EXPECT_EQ(bytes[21 + 15] | bytes[21 + 16] << 8, 101);

    zt512rec_holder got;
    ASSERT_EQ(record_test::decode(vqxc_zt512_data_serialize, bytes, &got.data), 0);
    ASSERT_EQ(list_count(&got.data.loggers), 2u);
    EXPECT_EQ(got.data.revision, 7u);
    EXPECT_EQ(got.data.now, 1797000000u);
    EXPECT_EQ(got.data.direct, 1);
    // The comparison spans the whole struct, so a field that the serializer skips in both
    // directions still shows here as a zero against the value set above. The pointers a and b
    // belong to the sent list, which must outlive these checks.
    EXPECT_EQ(std::memcmp(&got.at(0), a, sizeof *a), 0);
    EXPECT_EQ(std::memcmp(&got.at(1), b, sizeof *b), 0);
}

TEST(Zt512Record, TheRevisionDecidesWhetherTheHeldListIsKept) {
    struct revision_case {
        uint32_t held_revision;
        uint32_t sent_revision;
        uint32_t held_after; // loggers held after decoding one
        uint16_t second;     // serial of the second held logger afterwards (0: none)
    };
    const revision_case cases[] = {
        {5, 5, 3, 202}, // the same list: decoded into the held records, the rest stay
        {5, 6, 1, 0},   // a new list: emptied first
    };
    for (const revision_case &c : cases) {
        // The sent revision differs between the two cases, so it is enough to tell which one
        // failed.
        SCOPED_TRACE(c.sent_revision);
        zt512rec_holder held;
        held.data.revision = c.held_revision;
        // Three held loggers against one sent make the outcomes distinct: with equal revisions 999
        // overwrites 101 while 202 and 303 stay, giving three; with a new revision only 999 is
        // left.
        zt512rec_add(&held.data, 101);
        zt512rec_add(&held.data, 202);
        zt512rec_add(&held.data, 303);
        zt512rec_holder sent;
        sent.data.revision = c.sent_revision;
        zt512rec_add(&sent.data, 999)->temperature = 250;
        std::vector<uint8_t> bytes = record_test::encode(vqxc_zt512_data_serialize, &sent.data);
        ASSERT_EQ(record_test::decode(vqxc_zt512_data_serialize, bytes, &held.data), 0);
        ASSERT_EQ(list_count(&held.data.loggers), c.held_after);
        EXPECT_EQ(held.at(0).serial, 999);
        EXPECT_EQ(held.at(0).temperature, 250);
        // With an emptied list there is no second logger, so index 1 may be read only in the case
        // that names a serial.
        if (c.second != 0) {
            EXPECT_EQ(held.at(1).serial, c.second);
        }
    }
}

TEST(Zt512Record, DamagedOrNewerRecordsAreRefused) {
    zt512rec_holder sent;
    sent.data.revision = 1;
    zt512rec_add(&sent.data, 1);
    std::vector<uint8_t> bytes = record_test::encode(vqxc_zt512_data_serialize, &sent.data);
    // Each row changes the length, the count or the version, and the expected code tells a damaged
    // record (13) from a version that is not accepted (87).
    struct refusal_case {
        size_t keep;    // bytes kept of the record
        uint16_t count; // 0: as encoded
        int32_t version;
        int expected;
    };
    const refusal_case cases[] = {
        {bytes.size() - 1, 0, 1, 13}, // cut in the last logger
        {21, 0, 1, 13},               // the header only
        {21, 60000, 1, 13},           // a count far past the bytes that follow
        {bytes.size(), 0, 2, 87},     // a version above this build's
        {bytes.size(), 0, 0, 87},
    };
    for (const refusal_case &c : cases) {
        SCOPED_TRACE(c.keep);
        std::vector<uint8_t> part(bytes.begin(), bytes.begin() + long(c.keep));
        // The count is overwritten in place at its header offset, low byte first: 60000 is 0xEA60,
        // so byte 19 becomes 0x60 and byte 20 becomes 0xEA. Zero leaves the encoded count of 1,
        // which in the header-only row promises a logger that has no bytes.
        if (c.count != 0) {
            part[19] = uint8_t(c.count);
            part[20] = uint8_t(c.count >> 8);
        }
        // A fresh holder for each row keeps one decode from affecting the next, and its destructor
        // releases whatever a refused decode left in the list.
        zt512rec_holder got;
        EXPECT_EQ(record_test::decode(vqxc_zt512_data_serialize, part, &got.data, c.version),
                  c.expected);
    }
}

TEST(Zt512Record, SettingsGoInTheirWireOrder) {
    vqxc_zt512_settings_t s{};
    // The two bytes of each 16-bit value differ, so a swapped byte order or exchanged fields would
    // show in the expected head.
    s.serial = 0x0102;
    s.interval = 0x0304;
    s.server_timeout = 0x0506;
    s.router_timeout = 7;
    s.back_off = 1;
    s.rec_period = 9;
    s.meas_period = 10;
    s.signal_t = 1;
    s.t_lo = -5;
    s.rename = 1;
    std::strcpy(s.name, "abc");
    s.relay_on = 1;
    std::memcpy(s.relay_account, "12345", 5);
    s.change_relay = 1;
    std::vector<uint8_t> bytes = record_test::encode(vqxc_zt512_settings_serialize, &s);
    // After the ten leading bytes come four zeros for switches left unset, then signal_t as the 1
    // at offset 14. The low limit -5 is 0xFFFB in two's complement and ends the head as FB FF.
    const std::vector<uint8_t> head = {0x02, 0x01, 0x04, 0x03, 0x06, 0x05, 7, 1, 9,    10,
                                       0,    0,    0,    0,    1,    0,    0, 0, 0xFB, 0xFF};
    ASSERT_GE(bytes.size(), head.size());
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(head.size())), head);
    // 6 + 2 + 2 + 4 + 4 + 8 + 2 + 2 + 1 + (4 + 32) + 2 + (4 + 6) + (4 + 24) + 3.
    EXPECT_EQ(bytes.size(), 110u);
    EXPECT_EQ(bytes[bytes.size() - 1], 1); // the relay's change flag last
    vqxc_zt512_settings_t back{};
    ASSERT_EQ(record_test::decode(vqxc_zt512_settings_serialize, bytes, &back), 0);
    EXPECT_EQ(std::memcmp(&back, &s, sizeof s), 0);
}

// Group settings (function 22): the settings as function 5 sends them, the three apply switches,
// then the chosen loggers behind their count; the ZT527's the same behind its raw block.
TEST(Zt512Record, GroupSettingsCarryTheChosenLoggersBehindTheSettings) {
    auto g = std::make_unique<vqxc_zt512_group_settings_t>();
    g->settings.serial = 41;
    g->settings.t_hi = 300;
    g->apply_alarms = 1;
    g->count = 3;
    // Only the first three entries are set, matching the count; the rest of the array stays zero
    // from make_unique.
    g->serials[0] = 41, g->serials[1] = 0x0203, g->serials[2] = 7;
    std::vector<uint8_t> bytes = record_test::encode(vqxc_zt512_group_settings_serialize, g.get());
    // Three switches with apply_alarms in the middle, the count 3 in two bytes, then 41, 0x0203
    // and 7 in two bytes each: 11 bytes. The size check below thus also proves that unused array
    // entries are not sent.
    const std::vector<uint8_t> tail = {0, 1, 0, 3, 0, 41, 0, 0x03, 0x02, 7, 0};
    ASSERT_EQ(bytes.size(), 110u + tail.size());
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 110, bytes.end()), tail);
    auto back = std::make_unique<vqxc_zt512_group_settings_t>();
    ASSERT_EQ(record_test::decode(vqxc_zt512_group_settings_serialize, bytes, back.get()), 0);
    EXPECT_EQ(std::memcmp(back.get(), g.get(), sizeof *g), 0);

    auto g527 = std::make_unique<vqxc_zt527_group_settings_t>();
    g527->block[134] = 51;
    g527->apply_logging = 1;
    g527->count = 1;
    g527->serials[0] = 51;
    bytes = record_test::encode(vqxc_zt527_group_settings_serialize, g527.get());
    // The raw block takes 136 bytes, the switches 3, the count 2 and the single serial 2, which
    // makes 143. The first switch, apply_logging, therefore sits at offset 136.
    ASSERT_EQ(bytes.size(), 136u + 3u + 2u + 2u);
    EXPECT_EQ(bytes[134], 51);
    EXPECT_EQ(bytes[136], 1);
    auto back527 = std::make_unique<vqxc_zt527_group_settings_t>();
    ASSERT_EQ(record_test::decode(vqxc_zt527_group_settings_serialize, bytes, back527.get()), 0);
    EXPECT_EQ(std::memcmp(back527.get(), g527.get(), sizeof *g527), 0);

    // More chosen loggers than a record holds: refused before any is read.
    std::vector<uint8_t> many(bytes.begin(), bytes.begin() + 139);
    // The 139 bytes kept are the block and the three switches, so the count comes next, low byte
    // first, one above the limit.
    many.push_back(uint8_t(VQXC_ZT512_GROUP_MAX + 1));
    many.push_back(uint8_t((VQXC_ZT512_GROUP_MAX + 1) >> 8));
    // Enough zero bytes follow for every serial the count announces, so the record is not short
    // and the refusal can come only from the limit.
    many.resize(many.size() + 2 * (VQXC_ZT512_GROUP_MAX + 1));
    EXPECT_EQ(record_test::decode(vqxc_zt527_group_settings_serialize, many, back527.get()), 13);
}

// The network test's reply: eight texts, each behind its length with the NUL, in this order.
TEST(Zt512Record, NetworkTestTextsTravelInTheirOrder) {
    auto d = std::make_unique<vqxc_zt512_wifi_diag_t>();
    std::strcpy(d->ping_gateway, "g");
    std::strcpy(d->ip_data, "IF=UP");
    std::strcpy(d->ping_from_server, "=32");
    std::vector<uint8_t> bytes = record_test::encode(vqxc_zt512_wifi_diag_serialize, d.get());
    // g, "", IF=UP, "", "", "", "", =32: 8 lengths and 2 + 1 + 6 + 1 + 1 + 1 + 1 + 4 bytes.
    ASSERT_EQ(bytes.size(), 8u * 4u + 17u);
    // Each length is four bytes and includes the NUL: "g" gives length 2 and text at 4 and 5, the
    // empty second text has its length at 6 and its NUL at 10, and the third length follows at 11.
    EXPECT_EQ(bytes[0], 2);
    EXPECT_EQ(bytes[4], 'g');
    EXPECT_EQ(bytes[6], 1); // the logger's ping to the server: empty
    EXPECT_EQ(bytes[11], 6);
    // The last text occupies the final four bytes, NUL included; building the string from a bare
    // pointer depends on that terminator being inside the buffer.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(bytes.data()) + bytes.size() - 4), "=32");
    auto back = std::make_unique<vqxc_zt512_wifi_diag_t>();
    ASSERT_EQ(record_test::decode(vqxc_zt512_wifi_diag_serialize, bytes, back.get()), 0);
    EXPECT_STREQ(back->ip_data, "IF=UP");
    EXPECT_STREQ(back->ping_from_server, "=32");
    EXPECT_STREQ(back->networks, "");
}

TEST(Zt512Record, Zt527LoggersTravelAsRawBlocks) {
    vqxc_zt512_data_t sent{};
    list_init(&sent.loggers, true);
    // The ZT527 logger goes into the same list and header type as the ZT512's; only the serializer
    // chosen decides how an element is read.
    auto *l = static_cast<vqxc_zt527_logger_t *>(std::calloc(1, sizeof(vqxc_zt527_logger_t)));
    // The step 7 shares no factor with 256, so the values repeat only after 256 bytes and a
    // shifted or shortened block would show; at i = 37 the product 259 wraps to 3.
    for (size_t i = 0; i < sizeof l->block; ++i)
        l->block[i] = uint8_t(i * 7);
    list_append(&sent.loggers, l);
    std::vector<uint8_t> bytes = record_test::encode(vqxc_zt527_data_serialize, &sent);
    EXPECT_EQ(bytes.size(), 21u + VQXC_ZT527_LOGGER_SIZE);
    vqxc_zt512_data_t got{};
    list_init(&got.loggers, true);
    ASSERT_EQ(record_test::decode(vqxc_zt527_data_serialize, bytes, &got), 0);
    ASSERT_EQ(list_count(&got.loggers), 1u);
    EXPECT_EQ(std::memcmp(list_first_data(&got.loggers), l, sizeof *l), 0);
    // The logger l belongs to the sent list, so this must come after the last comparison that uses
    // it.
    vqxc_zt512_data_free(&sent);
    vqxc_zt512_data_free(&got);

    for (const char *model : {"ZT512", "ZT527"}) {
        const vqxc_device_model_t *row = vqxc_device_model_find(model);
        ASSERT_NE(row, nullptr) << model;
        EXPECT_EQ(row->version, 1);
        EXPECT_EQ(row->size, sizeof(vqxc_zt512_data_t));
    }
}

TEST(Zt512Record, FirmwareReplyCarriesTheLogOrNone) {
    for (const char *log : {"", "set ftp pass ****\nAOK\n"}) {
        SCOPED_TRACE(log);
        auto sent = std::make_unique<vqxc_zt512_fw_reply_t>();
        std::strcpy(sent->log, log);
        sent->success = 1;
        std::vector<uint8_t> bytes = record_test::encode(vqxc_zt512_fw_reply_serialize, sent.get());
        // An empty log sends a zero length and no NUL, unlike the network test's texts: 4 + 0 + 1
        // = 5 bytes. The second log has 22 characters and takes 4 + 23 + 1 = 28.
        EXPECT_EQ(bytes.size(), 4u + (log[0] != '\0' ? std::strlen(log) + 1 : 0) + 1);
        auto got = std::make_unique<vqxc_zt512_fw_reply_t>();
        // The stale character makes the empty case meaningful: the decoder must clear the text
        // itself, although no log bytes arrive.
        got->log[0] = 'x';
        ASSERT_EQ(record_test::decode(vqxc_zt512_fw_reply_serialize, bytes, got.get()), 0);
        EXPECT_STREQ(got->log, log);
        EXPECT_EQ(got->success, 1);
    }
}

} // namespace
