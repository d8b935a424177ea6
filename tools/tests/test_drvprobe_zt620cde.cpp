// drvprobe's ZT620C, ZT620D and ZT620E rows: the words of each request become the driver's
// request code and records, malformed words are refused with a text, and a ZT620E settings
// write carries exactly the fields named.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drvprobe.h"
#include "drvprobe_words.h"
#include "zt620/zt620c.h"
#include "zt620/zt620d.h"
#include "zt620/zt620e.h"

// These tests cover the way from words to request records without opening a driver. On these rows
// the address and the layout are optional name=value words ahead of the request word. Parsing
// fills a drvprobe_request_t with the code and the pointers to its records. For a ZT620E settings
// write the row's prepare step has to follow, and it takes the parsed request together with a
// driver context.
extern const drvprobe_row_t drvprobe_row_zt620c;
extern const drvprobe_row_t drvprobe_row_zt620d;
extern const drvprobe_row_t drvprobe_row_zt620e;

namespace {

// Takes the words by value, so a braced list can be passed directly and a table's const list is
// copied and stays unchanged.
int dz620_parse(const drvprobe_row_t &row, std::vector<std::string> words, drvprobe_request_t *r,
                std::string *error) {
    return drvprobe_parse_words(row, std::move(words), r, error);
}

// In "memory 64" the number does not show up as a param1 record: the request has param2 alone. The
// log case for the ZT620C uses 2147483647, the largest signed 32-bit value, as its second number.
TEST(DrvprobeZt620cde, WordsBecomeRequests) {
    const struct {
        const drvprobe_row_t *row;
        std::vector<std::string> words;
        uint32_t code;
        bool param1, param2;
    } cases[] = {
        {&drvprobe_row_zt620c, {"ident"}, ZT62X_REQ_IDENT, false, true},
        {&drvprobe_row_zt620c, {"address=12", "state"}, ZT620C_REQ_STATE, false, true},
        {&drvprobe_row_zt620c, {"settings"}, ZT620C_REQ_SETTINGS_READ, false, true},
        {&drvprobe_row_zt620c,
         {"settings-write", "f19=90"},
         ZT620C_REQ_SETTINGS_WRITE,
         true,
         false},
        {&drvprobe_row_zt620c, {"clock-set", "1700000000"}, ZT620C_REQ_CLOCK_SET, true, false},
        {&drvprobe_row_zt620c, {"log", "0", "2147483647", "2"}, ZT620C_REQ_LOG_READ, true, true},
        {&drvprobe_row_zt620c, {"outside-air", "655", "-12"}, ZT620C_REQ_OUTSIDE_AIR, true, false},
        {&drvprobe_row_zt620c, {"gas", "1", "0", "209", "-32768"}, ZT620C_REQ_GAS_SET, true, false},
        {&drvprobe_row_zt620d, {"layout=1", "state"}, ZT620D_REQ_STATE, false, true},
        {&drvprobe_row_zt620d, {"init"}, ZT620D_REQ_DEVICE_INIT, false, false},
        {&drvprobe_row_zt620d, {"memory", "64"}, ZT620D_REQ_MEMORY_READ, false, true},
        {&drvprobe_row_zt620d, {"log-erase"}, ZT620D_REQ_LOG_ERASE, false, false},
        {&drvprobe_row_zt620e, {"clock-set", "now"}, ZT620E_REQ_CLOCK_SET, true, false},
        {&drvprobe_row_zt620e, {"log", "1", "2"}, ZT620E_REQ_LOG_READ, true, true},
        {&drvprobe_row_zt620e, {"log-erase"}, ZT620E_REQ_LOG_ERASE, false, false},
        {&drvprobe_row_zt620e, {"clock"}, ZT62X_REQ_CLOCK_GET, false, true},
    };
    for (const auto &c : cases) {
        drvprobe_request_t r;
        std::string error;
        // The label is the last word, which may be an argument: the memory case is traced as "64".
        // Each list here has at least one word, so back() is valid.
        SCOPED_TRACE(std::string(c.row->name) + " " + c.words.back());
        ASSERT_EQ(dz620_parse(*c.row, c.words, &r, &error), 0) << error;
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.param1 != nullptr, c.param1);
        EXPECT_EQ(r.param2 != nullptr, c.param2);
        // Holds for the cases without "address=" too: open_param is set even when no address is
        // named.
        ASSERT_NE(r.open_param, nullptr);
    }
    drvprobe_request_t r;
    std::string error;
    // The oxygen values 209 and 210 differ on purpose of the check, as do 1 and 0, so two swapped
    // fields would be noticed.
    ASSERT_EQ(dz620_parse(drvprobe_row_zt620c, {"gas", "1", "0", "209", "210"}, &r, &error), 0);
    // The record is read through r, so the checks on gas have to come before r is parsed into
    // again below.
    const auto *gas = static_cast<const vqxs_zt62x_gas_set_t *>(r.param1);
    EXPECT_EQ(gas->internal, 1u);
    EXPECT_EQ(gas->external, 0u);
    EXPECT_EQ(gas->int_o2, 209);
    EXPECT_EQ(gas->ext_o2, 210);
    ASSERT_EQ(dz620_parse(drvprobe_row_zt620d, {"address=7", "ident"}, &r, &error), 0);
    EXPECT_EQ(*static_cast<const uint32_t *>(r.open_param), 7u);
}

// Some of these lists are well formed but belong to another row: "gas" is refused by the ZT620D
// and "init" by the ZT620C. Others break a limit or lack a part: "memory 0" against the accepted
// 64, "f19" without "=value", and an empty list.
TEST(DrvprobeZt620cde, MalformedWordsAreRefused) {
    const struct {
        const drvprobe_row_t *row;
        std::vector<std::string> words;
    } cases[] = {
        {&drvprobe_row_zt620c, {}},
        {&drvprobe_row_zt620c, {"address=100", "state"}},
        {&drvprobe_row_zt620c, {"state", "1"}},
        {&drvprobe_row_zt620c, {"init"}},   // the ZT620D's
        {&drvprobe_row_zt620c, {"memory"}}, // the ZT620D's
        {&drvprobe_row_zt620d, {"gas", "1", "0", "1", "2"}},
        {&drvprobe_row_zt620e, {"settings"}}, // the ZT620E has no settings read
        {&drvprobe_row_zt620c, {"clock-set"}},
        {&drvprobe_row_zt620c, {"log", "1"}},
        {&drvprobe_row_zt620c, {"gas", "2", "0", "1"}},
        {&drvprobe_row_zt620c, {"settings-write", "f19"}},
        {&drvprobe_row_zt620d, {"memory", "0"}},
    };
    for (const auto &c : cases) {
        drvprobe_request_t r;
        std::string error;
        // The message falls back to an empty string because the first case has no words at all,
        // and words[0] would then be undefined.
        EXPECT_EQ(dz620_parse(*c.row, c.words, &r, &error), 87)
            << c.row->name << " " << (c.words.empty() ? "" : c.words[0]);
        EXPECT_FALSE(error.empty());
    }
}

// Field names count from 1 while each array starts at the first number in its name. So value18 is
// values17_47[18 - 17], index 1, value47 is index 30, byte12 is bytes12_13[0] and group20 is
// groups[19].
TEST(DrvprobeZt620cde, Zt620eSettingsWriteCarriesTheNamedFieldsOnly) {
    drvprobe_request_t r;
    std::string error;
    ASSERT_EQ(dz620_parse(drvprobe_row_zt620e,
                          {"layout=6", "settings-write", "byte1=5", "byte12=7", "value18=250",
                           "value47=-3", "flags=24", "group20=9"},
                          &r, &error),
              0)
        << error;
    zt620_comm_t context;
    // Has to run before the record is read. The field names are judged here and not in the parse,
    // as the value48 case below shows, and the context comes out with the layout named in the
    // words.
    ASSERT_EQ(drvprobe_row_zt620e.prepare(&context, &r), 0);
    EXPECT_EQ(context.layout, 6);
    const auto *s = static_cast<const zt620e_settings_t *>(r.param1);
    EXPECT_EQ(s->bytes1_6[0], 5);
    EXPECT_EQ(s->bytes12_13[0], 7);
    EXPECT_EQ(s->values17_47[1], 250);
    EXPECT_EQ(s->values17_47[30], -3);
    EXPECT_EQ(s->flags, 24);
    EXPECT_EQ(s->groups[19], 9);
    // value1 was not named, so it must still be 0.
    EXPECT_EQ(s->values1_10[0], 0);

    // The parse accepts value48 although the last array ends at 47; the refusal comes only from
    // prepare. From here on s must not be used, because r holds a new request.
    ASSERT_EQ(
        dz620_parse(drvprobe_row_zt620e, {"layout=6", "settings-write", "value48=1"}, &r, &error),
        0);
    EXPECT_EQ(drvprobe_row_zt620e.prepare(&context, &r), 87);
}

} // namespace
