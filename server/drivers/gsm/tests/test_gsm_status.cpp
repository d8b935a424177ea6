// GSM status words, their texts and the channel-free parsers: error lines, answer fields, PDU
// addresses and septet packing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "gsm/gsm_status.h"

namespace {

TEST(GsmStatus, ErrorLinesGiveTheirWords) {
    struct {
        const char *line;
        uint32_t family;
        uint32_t word;
    } cases[] = {
        {"+CME ERROR: 11", 0, 0x600B},
        {"  +CME ERROR: 11", 0, 0x600B},
        {"+CME ERROR: 14", 0, 0xA00E},
        {"+CME ERROR: 0", 0, 0xE000},
        {"+CME ERROR: 2000", 0, 0xE064},    // unlisted
        {"+CME ERROR: 99", 0, 0xE064},      // has a text, but no class
        {"+CME ERROR:", 0, 0xE064},         // no number
        {"+CME ERROR: 99999999999", 0, 0xE064},
        {"+CMS ERROR: 330", 0, 0x714A},
        {"+CMS ERROR: 314", 0, 0xB13A},
        {"+CMS ERROR: 400", 0, 0xF1F4},     // unlisted
        {"+CMS ERROR: 600", 12, 0xF3E8},    // a Telit modem: 512 and more name nothing
        {"+CMS ERROR: 515", 0, 0xF3E8},     // listed, but not a Wavecom/Sierra modem
        {"+CMS ERROR: 515", 11, 0xB203},
        {"+CMS ERROR: 600", 11, 0xF3E8},    // unlisted from a Wavecom/Sierra modem too
        {"ERROR", 0, 0xD003},
        {"BUSY", 0, 0x9005},
        {"NO CARRIER", 0, 0x9004},
        {"NO DIALTONE", 0, 0x9006},
        {"NO ANSWER", 0, 0x9007},
        {"ERRORS", 0, 0xD002},
        {"RING", 0, 0xD002},
    };
    for (const auto &c : cases)
        EXPECT_EQ(gsm_parse_error(c.line, c.family), c.word) << c.line << " family " << c.family;
}

TEST(GsmStatus, WordsNameTheirTexts) {
    struct {
        uint32_t word;
        const char *text;
    } cases[] = {
        {0x600B, "SIM_PIN_REQUIRED"},
        {0xD002, "UNKNOWN_ANSWER"},
        {0x9005, "BUSY"},
        {0xD00E, "INVALID_FIRMWARE"},
        {0x63E8, "SIM_BLOCKED"},
        {0x63EA, "INVALID_PUK"},
        {0xF1F4, "UNKNOWN_ERROR"},
        {0xF3E8, "?"},                     // CMS 1000 is in no table
        {0x714A, "SMSC_ADDRESS_UNKNOWN"},
        {0x3000, "OK"},
        {0xB215, "MISSING_OR_UNKNOWN_APN"},
        {0x2009, "?"},                     // CME 9: a gap in the table
        {0x1000, "?"},
        {0x100F, "?"},
        {0x0005, "?"},                     // table 0
    };
    for (const auto &c : cases)
        EXPECT_STREQ(gsm_status_text(c.word), c.text) << std::hex << c.word;
    // The ends of each table are found.
    EXPECT_STREQ(gsm_text_cme(0), "PHONE_FAILURE");
    EXPECT_STREQ(gsm_text_cme(1002), "INVALID_PUK");
    EXPECT_STREQ(gsm_text_cms(533), "MISSING_OR_UNKNOWN_APN");
    EXPECT_STREQ(gsm_text_generic(1), "UNKNOWN");
    EXPECT_STREQ(gsm_text_generic(0), "?");
    EXPECT_STREQ(gsm_text_generic(15), "?");
}

TEST(GsmStatus, AnswerFields) {
    const char *cursor = "20, 0";
    EXPECT_EQ(gsm_field_number(&cursor), 20);
    EXPECT_EQ(gsm_field_number(&cursor), 0);
    EXPECT_EQ(gsm_field_number(&cursor), 0); // past the end

    cursor = ",-7,x,12";
    EXPECT_EQ(gsm_field_number(&cursor), 0); // empty field
    EXPECT_EQ(gsm_field_number(&cursor), -7);
    EXPECT_EQ(gsm_field_number(&cursor), 0); // no number
    EXPECT_EQ(gsm_field_number(&cursor), 12);

    cursor = "0,0,\"Plus, the network\",2";
    EXPECT_EQ(gsm_field_number(&cursor), 0);
    EXPECT_EQ(gsm_field_number(&cursor), 0);
    char name[17];
    gsm_field_text(&cursor, name, sizeof name);
    EXPECT_STREQ(name, "Plus, the networ"); // cut to the field's size
    EXPECT_EQ(gsm_field_number(&cursor), 2);

    cursor = "  \"+48601000310\",145";
    char number[21];
    gsm_field_text(&cursor, number, sizeof number);
    EXPECT_STREQ(number, "+48601000310");
    EXPECT_EQ(gsm_field_number(&cursor), 145);
}

TEST(GsmStatus, NumbersAndCodesForCommands) {
    EXPECT_TRUE(gsm_number_valid("+48123", 20));
    EXPECT_TRUE(gsm_number_valid("0048123", 20));
    EXPECT_FALSE(gsm_number_valid("", 20));
    EXPECT_FALSE(gsm_number_valid("+", 20));
    EXPECT_FALSE(gsm_number_valid("48\"123", 20));
    EXPECT_FALSE(gsm_number_valid("48 123", 20));
    EXPECT_FALSE(gsm_number_valid("4+8", 20));
    EXPECT_TRUE(gsm_number_valid("*100#", 20));
    EXPECT_FALSE(gsm_number_valid("48a123", 20));
    EXPECT_FALSE(gsm_number_valid("123456789012345678901", 20));
    EXPECT_TRUE(gsm_code_valid("1234"));
    EXPECT_TRUE(gsm_code_valid("12345678"));
    EXPECT_FALSE(gsm_code_valid("123456789"));
    EXPECT_FALSE(gsm_code_valid("12\"4"));
    EXPECT_FALSE(gsm_code_valid(""));
}

TEST(GsmStatus, PduAddressesAndSeptets) {
    EXPECT_EQ(gsm_pdu_address("+48123", false), "05918421F3");
    EXPECT_EQ(gsm_pdu_address("48123", false), "05818421F3");
    EXPECT_EQ(gsm_pdu_address("*100#", false), "05811A00FB");
    EXPECT_EQ(gsm_pdu_address("+48601000310", true), "07918406010013F0");
    EXPECT_EQ(gsm_pdu_address("+4860100031", true), "06918406010013");
    // "hellohello" as GSM 03.38 packs it.
    const std::string packed = gsm_pack_septets("hellohello");
    EXPECT_EQ(gsm_hex(reinterpret_cast<const uint8_t *>(packed.data()), packed.size()),
              "E8329BFD4697D9EC37");
    EXPECT_EQ(gsm_pack_septets(""), "");
}

} // namespace
