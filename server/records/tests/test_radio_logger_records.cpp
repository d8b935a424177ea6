// The radio-network logger systems' current-data records: their header orders by version,
// lists of 0, 1 and many loggers, a list that changes between two decodes into one record, the
// refusals, and the series names built from logger names.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/byteorder.h"
#include "common/sys/error.h"
#include "record_codec.h"
#include "records/device_records.h"
#include "records/radio_logger_records.h"

namespace {

// Checks the radio systems' codecs, whose records are a header, a 16-bit count and that many
// fixed-size logger blocks. The fill helper gives a record an owned list of patterned blocks,
// which the tests encode, decode and compare, so every filled record has to be freed through its
// model's free or release call. The patch template uses the same helper to compare an encoding
// updated in place with a fresh one. The last test covers the building of series names and uses no
// records.
template <class T, size_t N> void radio_test_fill(T *r, size_t loggers, uint8_t seed) {
    list_init(&r->loggers, true);
    for (size_t i = 0; i < loggers; ++i) {
        auto *b = static_cast<uint8_t *>(std::calloc(1, N));
        for (size_t k = 0; k < N; ++k) b[k] = uint8_t(seed + i * 7 + k);
        ASSERT_NE(list_append(&r->loggers, b), nullptr);
    }
}

TEST(radio_logger_records, zt529_lists_of_zero_one_and_many_loggers_round_trip) {
    const vqxc_device_model_t *m = vqxc_device_model_find("ZT529");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(99u, m->type);
    // One record is kept across the rounds, so each decode has to replace the list left by the one
    // before.
    vqxc_zt529_data_t held{};
    list_init(&held.loggers, true);
    // The order matters: the list grows from 0 to 40 and then shrinks to 3, so blocks left over
    // from the longer list would show in the count and in the re-encoded bytes.
    for (size_t loggers : {size_t(0), size_t(1), size_t(40), size_t(3)}) {
        SCOPED_TRACE(loggers);
        vqxc_zt529_data_t sent{};
        radio_test_fill<vqxc_zt529_data_t, VQXC_ZT529_LOGGER_SIZE>(&sent, loggers, uint8_t(loggers));
        // The last round has 3 loggers and so leaves revision 4 in held, which the refusal checks
        // below rely on.
        sent.revision = uint32_t(loggers + 1);
        sent.data_revision = 0x01020304;
        sent.next_check_s = -5;
        sent.check_period_s = 600;
        sent.reading = 1;
        sent.progress = VQXC_RADIO_PROGRESS_NONE;
        sent.awaited_id = 0x0519;
        sent.reading_address = 12;
        std::vector<uint8_t> w = record_test::encode(m->codec, &sent, m->version);
        // The header is 27 bytes, the last two being the count at offset 25. The check period sits
        // just before it at 21.
        ASSERT_EQ(4u + 4 + 4 + 1 + 8 + 4 + 2 + VQXC_ZT529_LOGGER_SIZE * loggers, w.size());
        EXPECT_EQ(0x01020304u, vqx::get_le32(w.data())); // the data revision first
        EXPECT_EQ(sent.revision, vqx::get_le32(w.data() + 4));
        EXPECT_EQ(600u, vqx::get_le32(w.data() + 21));
        EXPECT_EQ(loggers, vqx::get_le16(w.data() + 25));
        // Decoded into the one record the client keeps: the list follows the count.
        ASSERT_EQ(0, record_test::decode(m->codec, w, &held, m->version));
        EXPECT_EQ(loggers, list_count(&held.loggers));
        EXPECT_EQ(sent.revision, held.revision);
        EXPECT_EQ(w, record_test::encode(m->codec, &held, m->version));
        vqxc_zt529_data_free(&sent);
    }
    // A short record and a newer version leave the held one as it was.
    std::vector<uint8_t> w = record_test::encode(m->codec, &held, m->version);
    // Drops the last byte of the third logger. The header and count are still intact, so the
    // decoder must not change held before it knows that the blocks are complete.
    w.pop_back();
    EXPECT_NE(0, record_test::decode(m->codec, w, &held, m->version));
    EXPECT_EQ(3u, list_count(&held.loggers));
    EXPECT_EQ(4u, held.revision);
    EXPECT_NE(0, record_test::decode(m->codec, w, &held, m->version + 1));
    // A count past the bytes that follow.
    std::vector<uint8_t> lying = record_test::encode(m->codec, &held, m->version);
    // The count now claims 9 loggers while the bytes of 3 follow.
    vqx::put_le16(lying.data() + 25, 9);
    EXPECT_NE(0, record_test::decode(m->codec, lying, &held, m->version));
    vqxc_device_record_release(m->codec, &held);
    EXPECT_EQ(0u, list_count(&held.loggers));
}

TEST(radio_logger_records, zt516_header_follows_the_record_version) {
    const vqxc_device_model_t *m = vqxc_device_model_find("ZT516");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(10u, m->type);
    EXPECT_EQ(7, m->version);
    vqxc_zt516_data_t sent{};
    radio_test_fill<vqxc_zt516_data_t, VQXC_ZT516_LOGGER_SIZE>(&sent, 2, 9);
    sent.revision = 77;
    sent.check_period_s = 300;
    sent.awaited_id = 0x0520;
    sent.reading_address = 3;
    sent.progress = 500;
    // The first 13 bytes are common to the versions listed. Version 4 adds the 4-byte check period
    // and version 6 the 2-byte awaited id, so version 7 has 13 + 2 + 4 = 19 bytes before the
    // count.
    struct row {
        int32_t version;
        size_t header; // bytes before the count
    } rows[] = {{7, 13 + 2 + 4}, {6, 13 + 2 + 4}, {5, 13 + 4}, {4, 13 + 4}, {3, 13}};
    for (const row &r : rows) {
        SCOPED_TRACE(r.version);
        std::vector<uint8_t> w = record_test::encode(m->codec, &sent, r.version);
        ASSERT_EQ(r.header + 2 + 2 * VQXC_ZT516_LOGGER_SIZE, w.size());
        EXPECT_EQ(3, vqx::get_le16(w.data() + 9));    // the address being read
        EXPECT_EQ(500, vqx::get_le16(w.data() + 11)); // then the progress
        // The awaited id is inserted right after the common 13 bytes, so from version 6 the check
        // period moves from offset 13 to 15.
        if (r.version > 5) {
            EXPECT_EQ(0x0520, vqx::get_le16(w.data() + 13));
        }
        vqxc_zt516_data_t back{};
        list_init(&back.loggers, true);
        ASSERT_EQ(0, record_test::decode(m->codec, w, &back, r.version));
        EXPECT_EQ(2u, list_count(&back.loggers));
        // Version 3 does not carry the period, so back keeps the 0 it started with.
        EXPECT_EQ(r.version >= 4 ? 300u : 0u, back.check_period_s);
        EXPECT_EQ(0, std::memcmp(list_first_data(&back.loggers), list_first_data(&sent.loggers),
                                 VQXC_ZT516_LOGGER_SIZE));
        vqxc_zt516_data_free(&back);
    }
    vqxc_zt516_data_free(&sent);
}

// A snapshot patched with the header and the changed blocks is the whole encoding of the
// record; a snapshot of another count, or of other bytes, is left for a whole encoding.
template <class T, size_t N, int (*Patch)(pbuf_t *, uint32_t, T *, int32_t, const uint32_t *, uint32_t)>
void radio_test_patch(const char *model) {
    const vqxc_device_model_t *m = vqxc_device_model_find(model);
    ASSERT_NE(m, nullptr);
    T r{};
    radio_test_fill<T, N>(&r, 5, 3);
    r.revision = 4;
    r.check_period_s = 60;
    const std::vector<uint8_t> before = record_test::encode(m->codec, &r, m->version);
    pbuf_t snapshot;
    pbuf_init(&snapshot);
    // The four 0xEE bytes stand in front of the record, so the patch gets 4 as its offset and must
    // leave them alone.
    std::vector<uint8_t> framed(4, 0xEE); // the snapshot's total length, then the record
    framed.insert(framed.end(), before.begin(), before.end());
    ASSERT_EQ(0, pbuf_assign(&snapshot, framed.data(), uint32_t(framed.size())));
    // The header and blocks 1 and 4 change.
    r.revision = 5;
    r.next_check_s = 17;
    r.progress = 250;
    uint32_t index = 0;
    for (list_node_t *node = list_first(&r.loggers); node != nullptr;
         node = list_node_next(&r.loggers, node), ++index)
        if (index == 1 || index == 4) static_cast<uint8_t *>(list_node_data(&r.loggers, node))[7] ^= 0x5A;
    const uint32_t changed[] = {1, 4};
    // Five loggers have indexes 0 to 4, so 5 is the first one past the list.
    const uint32_t past[] = {5};
    // The record already holds the new header here. An index refused after the header was written
    // would break the comparison below.
    EXPECT_EQ(SYS_ERROR_INVALID_PARAMETER, Patch(&snapshot, 4, &r, m->version, past, 1));
    EXPECT_EQ(0, std::memcmp(snapshot.data + 4, before.data(), before.size())); // untouched
    ASSERT_EQ(0, Patch(&snapshot, 4, &r, m->version, changed, 2));
    const std::vector<uint8_t> whole = record_test::encode(m->codec, &r, m->version);
    ASSERT_EQ(framed.size(), snapshot.length);
    EXPECT_EQ(0xEE, snapshot.data[0]);
    EXPECT_EQ(0, std::memcmp(snapshot.data + 4, whole.data(), whole.size()));
    // Another count: refused, nothing written.
    void *extra = std::calloc(1, N);
    ASSERT_NE(list_append(&r.loggers, extra), nullptr);
    r.revision = 6;
    // The snapshot holds 5 loggers and the record now 6, so the blocks no longer fit. No blocks
    // are listed, so the refusal comes from the count and not from an index.
    EXPECT_EQ(VQXC_RADIO_NOT_PATCHED, Patch(&snapshot, 4, &r, m->version, changed, 0));
    EXPECT_EQ(0, std::memcmp(snapshot.data + 4, whole.data(), whole.size()));
    // The record's encoding looked for at the wrong place.
    const std::vector<uint8_t> six = record_test::encode(m->codec, &r, m->version);
    ASSERT_EQ(0, pbuf_assign(&snapshot, six.data(), uint32_t(six.size())));
    // The snapshot now has no prefix, so offset 1 does not line up with the record, while offset 0
    // on the next line does.
    EXPECT_EQ(VQXC_RADIO_NOT_PATCHED, Patch(&snapshot, 1, &r, m->version, changed, 0));
    EXPECT_EQ(0, Patch(&snapshot, 0, &r, m->version, changed, 2));
    pbuf_free(&snapshot);
    vqxc_device_record_release(m->codec, &r);
}

TEST(radio_logger_records, a_patched_snapshot_is_the_whole_encoding) {
    {
        SCOPED_TRACE("ZT516");
        // The patch function is a template argument, so the record type, block size and function
        // must belong to the same model as the name. A failed ASSERT returns from the helper
        // alone, and the other model still runs.
        radio_test_patch<vqxc_zt516_data_t, VQXC_ZT516_LOGGER_SIZE, vqxc_zt516_data_patch>("ZT516");
    }
    {
        SCOPED_TRACE("ZT529");
        radio_test_patch<vqxc_zt529_data_t, VQXC_ZT529_LOGGER_SIZE, vqxc_zt529_data_patch>("ZT529");
    }
}

// A slash in a logger name would add a level to the path, so "A/B" becomes A_B. The newline and
// 0x7F are replaced in the same way, and an empty name keeps its empty level.
TEST(radio_logger_records, series_names_of_logger_names_stay_one_series) {
    struct row {
        const char *name;
        const char *series;
    } rows[] = {
        {"Chlodnia", "Lab/Siec/Chlodnia/T"},
        {"A/B", "Lab/Siec/A_B/T"},
        {"x\ny\x7f", "Lab/Siec/x_y_/T"},
        {"", "Lab/Siec//T"},
    };
    for (const row &r : rows) {
        char out[128];
        vqxc_radio_series_name("Lab", "Siec", r.name, "T", out, sizeof out);
        EXPECT_STREQ(r.series, out);
    }
}

} // namespace
