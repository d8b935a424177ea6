// The ZT140 and ZT145 display boards' settings records: the wire form (the ZT145's period and
// brightness first, the count, the texts), texts cut to 255 characters, and the decoder's
// refusals of counts and texts the bytes or the record cannot hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/meter_records.h"
#include "record_codec.h"

namespace {

std::vector<uint8_t> board_wire_string(const std::string &s)
{
    std::vector<uint8_t> out = {uint8_t(s.size() + 1), 0, 0, 0};
    out.insert(out.end(), s.begin(), s.end());
    out.push_back(0);
    return out;
}

} // namespace

TEST(DisplayBoardRecord, WireFormAndRoundTrip)
{
    vqxs_zt145_settings_t zt145{};
    zt145.period = 12;
    zt145.brightness = 40;
    zt145.items = {"Hala/T", "Hala/RH"};
    std::vector<uint8_t> expected = {12, 0, 40, 2, 0};
    for (const std::string &s : zt145.items) {
        const std::vector<uint8_t> w = board_wire_string(s);
        expected.insert(expected.end(), w.begin(), w.end());
    }
    const std::vector<uint8_t> bytes = record_test::encode(vqxs_zt145_settings_serialize, &zt145);
    EXPECT_EQ(bytes, expected);
    vqxs_zt145_settings_t back{};
    back.items = {"old"};
    ASSERT_EQ(record_test::decode(vqxs_zt145_settings_serialize, bytes, &back), 0);
    EXPECT_EQ(back.period, 12);
    EXPECT_EQ(back.brightness, 40);
    EXPECT_EQ(back.items, zt145.items);

    // The ZT140's is the list alone; an empty list is its count of 0.
    vqxs_zt140_settings_t zt140{};
    EXPECT_EQ(record_test::encode(vqxs_zt140_settings_serialize, &zt140),
              (std::vector<uint8_t>{0, 0}));
    zt140.items = {std::string(300, 'x')};
    const std::vector<uint8_t> cut = record_test::encode(vqxs_zt140_settings_serialize, &zt140);
    vqxs_zt140_settings_t cut_back{};
    ASSERT_EQ(record_test::decode(vqxs_zt140_settings_serialize, cut, &cut_back), 0);
    ASSERT_EQ(cut_back.items.size(), 1u);
    EXPECT_EQ(cut_back.items[0], std::string(VQXS_DISPLAY_BOARD_TEXT_MAX, 'x'));
}

TEST(DisplayBoardRecord, DecoderRefusesWhatTheRecordCannotHold)
{
    std::vector<uint8_t> long_text = {1, 0};
    const std::vector<uint8_t> w = board_wire_string(std::string(256, 'y'));
    long_text.insert(long_text.end(), w.begin(), w.end());
    const struct {
        const char *what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"a count the bytes left cannot carry", {0xFF, 0xFF, 1, 0, 0, 0, 0}},
        {"a text longer than 255 characters", long_text},
        {"a count with no texts", {2, 0}},
        {"no count", {7}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        vqxs_zt140_settings_t record{};
        record.items = {"kept?"};
        EXPECT_NE(record_test::decode(vqxs_zt140_settings_serialize, c.bytes, &record), 0);
        EXPECT_TRUE(record.items.empty());
    }
}
