// The ZT514 driver without a logger: which answers it takes and what they change, what the
// verify callback lets in, the paths it opens, and the requests that set orders, hand out the
// published records, samples and SMS, and keep the logger's secrets inside the driver.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/comm/usb.h"
#include "request_case.h"
#include "ztdp/zt514.h"
#include "ztdp/ztdp_packet.h"

namespace {

using bytes = std::vector<uint8_t>;

// An answer packet of the logger with a payload (no identity: the contact is open).
bytes zt514_answer(uint8_t type, const bytes &payload, uint32_t mode = ZTDP_MODE_ANSWER) {
    // The checks in this helper and the next are EXPECT, not ASSERT, because a fatal assertion can
    // only stand in a function returning void. A failed build step is reported and the packet
    // still goes on to the test.
    uint8_t p[1200];
    EXPECT_EQ(0, ztdp_packet_init(p, sizeof p, mode, type));
    const uint8_t check[2] = {0, 1};
    EXPECT_EQ(0, ztdp_add_option(p, sizeof p, ZTDP_OPT_CHECK, check, 2));
    if (!payload.empty()) {
        EXPECT_EQ(0, ztdp_add_data(p, sizeof p, payload.data(), uint32_t(payload.size())));
    }
    // The checksum is added last, when options and data are in place. Anything added after it
    // would change a packet that is already summed.
    EXPECT_EQ(0, ztdp_add_checksum(p, sizeof p));
    // The length comes from the finished packet, so the unused rest of the 1200 bytes is not
    // handed over.
    return bytes(p, p + ztdp_packet_length(p));
}

// The logger's first packet of a contact: identity items, session, version, level, name.
bytes zt514_first_packet(const bytes &payload, uint16_t level, const std::string &name,
                         bool with_type = true, bool with_level = true) {
    uint8_t p[1200];
    EXPECT_EQ(0, ztdp_packet_init(p, sizeof p, ZTDP_MODE_NOTIFY, ZT514_TYPE_STATUS));
    // zt514_answers.first_packet_of_a_contact looks for these four bytes in client.session once
    // the packet is taken.
    const uint8_t session[4] = {9, 8, 7, 6};
    EXPECT_EQ(0, ztdp_add_option(p, sizeof p, ZTDP_OPT_SESSION, session, 4));
    if (with_type) {
        // Without this item a datagram gets no serial from the verify callback, and on a direct
        // line the packet is ignored.
        EXPECT_EQ(0, ztdp_add_item(p, sizeof p, ZTDP_OPT_ITEMS, ZTDP_ID_TYPE, "ZT-514", 6));
    }
    // High byte first: {0, 77} is the serial 77 that the verify test expects.
    const uint8_t serial[2] = {0, 77};
    EXPECT_EQ(0, ztdp_add_item(p, sizeof p, ZTDP_OPT_ITEMS, ZTDP_ID_SERIAL, serial, 2));
    const uint8_t version[8] = {1, 1, 0, 0, 0x07, 0xE9, 3, 4};
    EXPECT_EQ(0, ztdp_add_item(p, sizeof p, ZTDP_OPT_ITEMS, ZTDP_ID_FIRMWARE, version, 8));
    // The level also goes out high byte first, so level 2 is sent as {0, 2}. Status words and page
    // numbers have their low byte first.
    const uint8_t lv[2] = {uint8_t(level >> 8), uint8_t(level)};
    if (with_level) {
        EXPECT_EQ(0, ztdp_add_item(p, sizeof p, ZTDP_OPT_ITEMS, ZTDP_ID_FEATURE_LEVEL, lv, 2));
    }
    if (!name.empty()) {
        EXPECT_EQ(0, ztdp_add_item(p, sizeof p, ZTDP_OPT_ITEMS, ZTDP_ID_RELAY_TEXT2, name.data(),
                                   uint32_t(name.size())));
    }
    const uint8_t check[2] = {0, 1};
    EXPECT_EQ(0, ztdp_add_option(p, sizeof p, ZTDP_OPT_CHECK, check, 2));
    EXPECT_EQ(0, ztdp_add_data(p, sizeof p, payload.data(), uint32_t(payload.size())));
    EXPECT_EQ(0, ztdp_add_checksum(p, sizeof p));
    return bytes(p, p + ztdp_packet_length(p));
}

// Builds a status payload: the index of the first word (0), the number of words, then the words
// themselves, low byte first. Words not listed are zero. With count 44 the payload has 2 + 88 = 90
// bytes, and the pair {39, 9} puts 9 at p[80] and 0 at p[81]. An index must stay below count, as
// nothing checks it here.
bytes status_words(uint8_t count, std::vector<std::pair<int, uint16_t>> words = {}) {
    bytes p = {0, count};
    p.resize(2 + 2 * count, 0);
    for (auto [i, w] : words) {
        p[2 + 2 * i] = uint8_t(w);
        p[3 + 2 * i] = uint8_t(w >> 8);
    }
    return p;
}

// Builds a page answer: the page number low byte first, optional further header bytes, then one
// page of the fill byte. Page 256 becomes {0, 1}. The head serves the pair answer, which carries a
// second 16-bit number before its data.
bytes page_answer(uint16_t page, bytes head = {}, uint8_t fill = 0x33) {
    bytes p = {uint8_t(page), uint8_t(page >> 8)};
    p.insert(p.end(), head.begin(), head.end());
    p.resize(p.size() + ZT514_PAGE_SIZE, fill);
    return p;
}

// Joins header bytes and a text without adding a closing NUL, since the iterators of a std::string
// stop before it. A case that needs the NUL, such as the operator code that was sent, puts it into
// the string itself.
bytes sms_text(std::initializer_list<uint8_t> head, const std::string &t) {
    bytes p(head);
    p.insert(p.end(), t.begin(), t.end());
    return p;
}

// The configuration page: server text pair, name, user data.
bytes config_page() {
    bytes p = {1, 0};
    // The page starts as zeros, so a text copied in without its NUL still ends where its bytes
    // end.
    bytes page(ZT514_PAGE_SIZE, 0);
    // 13 bytes: five of the first text, the colon, seven of the second. The decoder splits at the
    // colon into server1 and server2.
    std::memcpy(page.data(), "12345:relaypw", 13);
    // The blanks around the name are there to be trimmed: the case expects the name without them.
    std::memcpy(page.data() + 32, " Stacja ", 8);
    std::memcpy(page.data() + 64, "1234", 4);
    // Three texts in one run, parted by quote, comma, quote: 3 + 3 + 4 + 3 + 5 = 18 bytes. They
    // start 6 bytes into the user data, behind the code, and the last one must arrive in
    // user.texts[2].
    std::memcpy(page.data() + 64 + 6, "apn\",\"user\",\"apnpw", 18);
    p.insert(p.end(), page.begin(), page.end());
    return p;
}

// A context and a client in the middle of a contact: contact open, a valid status and firmware
// 1.1. decode() can then be given an ordinary answer without a first packet going before it.
struct answer_fixture {
    zt514_ctx_t ctx;
    zt514_client_t client;
    answer_fixture() {
        ctx.mode = ZTLOG_MODE_UDPS;
        client.contact_open = 1;
        client.data.status.valid = 1;
        client.data.firmware.major = 1;
        client.data.firmware.minor = 1;
    }
    // Wraps the payload in an answer packet and decodes it against the bytes of the request it
    // answers. The type is used twice, inside the packet and as the type the driver waits for, so
    // these cases vary what was sent and what came back, never a mismatch of the two types.
    int decode(uint8_t type, const bytes &sent, const bytes &payload) {
        bytes packet = zt514_answer(type, payload);
        return zt514_decode_packet(&ctx, &client, packet.data(), uint32_t(packet.size()), type,
                                   sent.data(), uint32_t(sent.size()));
    }
};

TEST(zt514_answers, an_answer_is_taken_only_when_it_fits_what_was_sent) {
    // A write is an address with its low byte first, a length and the data. 0x0120 is offset 32 of
    // page 1 with pages of 256 bytes, the place where config_page() puts the name. The length 4
    // counts the closing NUL.
    bytes write_name = {0x20, 0x01, 4, 'A', 'b', 'c', 0};
    // 0x0140 is offset 64 of page 1, the user data. The block of 186 bytes is taken, while the
    // case with length 187 at the same address is refused.
    bytes user = {0x40, 0x01, 186};
    user.resize(3 + 186, 0);
    std::memcpy(user.data() + 3, "1234", 4);
    bytes short_page = page_answer(6);
    short_page.pop_back();
    bytes pairs = page_answer(255, {1, 0});
    // The four header bytes and the first page keep their content, and the answer grows to 516 = 4
    // + 2 * 256 bytes. The second page is filled with 0x44 so that it can be told from the first
    // one, filled with 0x33.
    pairs.resize(516, 0x44);
    // A case with a check has it run on the client after decoding. A refused case without one is
    // instead compared with the record as it was before, so nullptr beside a non-zero result asks
    // for an untouched record.
    struct {
        const char *name;
        uint8_t type;
        bytes sent, payload;
        int result;
        std::function<bool(const zt514_client_t &)> check;
    } cases[] = {
        {"a status of 44 words", ZT514_TYPE_STATUS, {0, 44}, status_words(44, {{39, 9}}), 0,
         [](auto &c) { return c.data.status.current_page == 9; }},
        {"a status of word 72", ZT514_TYPE_STATUS, {0, 44}, {71, 2, 0, 0, 0, 0}, 13, nullptr},
        {"the clock echoed", ZT514_TYPE_CLOCK, {1, 0, 0, 0}, {1, 0, 0, 0, 9, 9}, 0,
         [](auto &c) { return c.data.status.logger_time == int32_t(ZT514_EPOCH + 1); }},
        {"another clock echoed", ZT514_TYPE_CLOCK, {1, 0, 0, 0}, {2, 0, 0, 0, 9, 9}, 13, nullptr},
        {"a clock answer of 4 bytes", ZT514_TYPE_CLOCK, {1, 0, 0, 0}, {1, 0, 0, 0}, 13, nullptr},
        {"clear memory", ZT514_TYPE_CLEAR, {2}, {2, 0, 0, 0x02, 0, 0, 0, 0, 0, 0, 0}, 0,
         [](auto &c) { return c.data.status.latched_a[0] == 0 && c.data.status.latched_b[0]; }},
        {"clear memory without its 0x02", ZT514_TYPE_CLEAR, {2}, bytes(11, 0), 13, nullptr},
        {"a name written", ZT514_TYPE_WRITE, write_name, write_name, 0,
         [](auto &c) { return std::string(c.data.name) == "Abc" && c.data.name_valid; }},
        {"the user data written", ZT514_TYPE_WRITE, user, user, 0,
         [](auto &c) { return std::string(c.data.user.code) == "1234" && c.data.user.valid; }},
        {"a write echo that differs", ZT514_TYPE_WRITE, write_name,
         {0x20, 0x01, 4, 'A', 'b', 'd', 0}, 13, nullptr},
        {"a write to another address", ZT514_TYPE_WRITE, {0x10, 0, 1, 0}, {0x10, 0, 1, 0}, 13,
         nullptr},
        {"a write of 187 bytes", ZT514_TYPE_WRITE, {0x40, 0x01, 187}, {0x40, 0x01, 187}, 13,
         nullptr},
        {"the parameter echoed", ZT514_TYPE_PARAMETER, {5, 1}, {5, 1}, 0,
         [](auto &c) { return c.data.parameter_answer == 0x105; }},
        {"the page asked for", ZT514_TYPE_PAGE, {6, 0}, page_answer(6), 0,
         [](auto &c) { return c.page_valid[6] && c.image[6 * ZT514_PAGE_SIZE] == 0x33; }},
        {"another page than asked for", ZT514_TYPE_PAGE, {6, 0}, page_answer(7), 13, nullptr},
        {"a page beyond the memory", ZT514_TYPE_PAGE, {0, 1}, page_answer(256), 13, nullptr},
        {"a page one byte short", ZT514_TYPE_PAGE, {6, 0},
         short_page, 13, nullptr},
        {"the configuration page", ZT514_TYPE_PAGE, {1, 0}, config_page(), 0,
         [](auto &c) {
             // All fields come out of the one page, and server_valid is set with them. The name
             // has lost its blanks.
             return std::string(c.data.server1) == "12345" &&
                    std::string(c.data.server2) == "relaypw" &&
                    std::string(c.data.name) == "Stacja" &&
                    std::string(c.data.user.texts[2]) == "apnpw" && c.data.server_valid;
         }},
        {"the last pair: page 255 and then page 2", ZT514_TYPE_PAIRS, {255, 0, 1, 0}, pairs, 0,
         [](auto &c) {
             // The request names page 255 and one more page. That second page is stored as page 2,
             // not as 256 or 0, so the page number wraps past the first two pages.
             return c.page_valid[255] && c.page_valid[2] && c.last_answer_marker &&
                    c.image[2 * ZT514_PAGE_SIZE] == 0x44;
         }},
        {"an SMS of the listing", ZT514_TYPE_SMS, {1, 3},
         sms_text({1, 3}, "+CMGR: \"REC UNREAD\",\"+4860\",\"26/12/18,10:20:30+04\"\r\nHello\r\n"), 0,
         [](auto &c) {
             // The header line and the closing CR LF are cut off and only the text between them is
             // kept. The message goes to the client's own list, while data only counts it.
             return c.sms.size() == 1 && std::string(c.sms[0].text) == "Hello" &&
                    c.data.sms_counter == 1;
         }},
        {"no more SMS", ZT514_TYPE_SMS, {1, 3}, sms_text({1, 3}, "NO SMS"), 0,
         [](auto &c) { return c.sms_complete && c.sms.empty(); }},
        {"an SMS answer for another slot", ZT514_TYPE_SMS, {1, 3}, sms_text({1, 4}, "NO SMS"), 13,
         nullptr},
        {"an SMS answer without text", ZT514_TYPE_SMS, {1, 3}, {1, 3}, 13, nullptr},
        {"the modem text", ZT514_TYPE_SMS, {3, 0}, sms_text({3, 0}, "+48600700800"), 0,
         [](auto &c) { return std::string(c.data.modem_text) == "+48600700800"; }},
        {"an SMS test while the GSM part is not ready", ZT514_TYPE_SMS, {5, 0},
         sms_text({5, 0}, "GSM NOT READY"), 1237, nullptr},
        {"an SMS test", ZT514_TYPE_SMS, {5, 0}, sms_text({5, 0}, "SMS:1100"), 0,
         [](auto &c) { return c.data.sms_test_valid && c.data.sms_test_results[1] == 1; }},
        {"an operator answer", ZT514_TYPE_OPERATOR, sms_text({}, std::string("*101#") + '\0'),
         sms_text({}, "+CUSD: 0,\"Saldo 5 zl\",15"), 0,
         [](auto &c) {
             // operator_answer is the part between the quotes of the reply. operator_sent does not
             // come from the reply at all but from the request bytes, which is why decode() needs
             // them.
             return std::string(c.data.operator_answer) == "Saldo 5 zl" &&
                    std::string(c.data.operator_sent) == "*101#";
         }},
        {"an operator answer of 5 bytes", ZT514_TYPE_OPERATOR, {'*', 0}, sms_text({}, "+CUSD"), 13,
         nullptr},
        {"an unknown type", 0x8B, {}, {1, 2}, 13, nullptr},
    };
    for (const auto &c : cases) {
        // A new fixture for each case, so that pages, messages or flags taken in one case cannot
        // make a later one pass.
        answer_fixture f;
        // Set before the copy below is taken. The clear memory case relies on it to show that
        // latched_b survives an order that leaves latched_a[0] at zero.
        f.client.data.status.latched_b[0] = 1;
        zt514_data_t before = f.client.data;
        EXPECT_EQ(c.result, f.decode(c.type, c.sent, c.payload)) << c.name;
        if (c.check) {
            EXPECT_TRUE(c.check(f.client)) << c.name;
        } else if (c.result != 0) {
            // A refused answer leaves the record as it was.
            EXPECT_EQ(0, std::memcmp(&before, &f.client.data, sizeof before)) << c.name;
        }
    }
}

// The second byte of the echo is a set of bits, and an order is dropped only when its bit was
// confirmed. 0x06 is 2 + 4, alarms and errors, so the orders for the FIFO and the counters stay
// pending for a later contact.
TEST(zt514_answers, gsm_mode_echo_clears_what_the_logger_confirms) {
    answer_fixture f;
    zt514_data_t &d = f.client.data;
    d.clear_fifo = d.clear_alarms = d.clear_errors = d.clear_counters = 1;
    // Marks that go with the orders: latched_a and the latched word of w4 are cleared with the
    // alarms, w6 with the errors. The counter below belongs to the unconfirmed order and must keep
    // its 4.
    d.status.latched_a[3] = d.status.w4[ZT514_W4_LATCHED] = d.status.w6[12] = 1;
    d.status.counters[2] = 4;
    ASSERT_EQ(0, f.decode(ZT514_TYPE_GSM_MODE, {1, 0x06}, {1, 0x06}));
    EXPECT_EQ(1, d.clear_fifo);
    EXPECT_EQ(0, d.clear_alarms);
    EXPECT_EQ(0, d.status.latched_a[3]);
    EXPECT_EQ(0, d.status.w4[ZT514_W4_LATCHED]);
    EXPECT_EQ(0, d.clear_errors);
    EXPECT_EQ(0, d.status.w6[12]);
    EXPECT_EQ(1, d.clear_counters);
    EXPECT_EQ(4, d.status.counters[2]);
    // An echo with other bits than those sent is refused, even though the sent bit 0x01 is among
    // them in 0x03.
    EXPECT_EQ(13, f.decode(ZT514_TYPE_GSM_MODE, {1, 0x01}, {1, 0x03}));
}

// The two valid flags show how far the decoder got. Without a name item the result is 13 but the
// version is already known; without a feature level not even that is recorded. So a refused first
// packet may still leave a valid version behind, but not a valid status.
TEST(zt514_answers, first_packet_of_a_contact) {
    struct {
        const char *name;
        uint32_t mode;
        bytes packet;
        int result;
        uint8_t version_valid, status_valid;
        const char *name_text;
    } cases[] = {
        {"a report with its name", ZTLOG_MODE_UDPS, zt514_first_packet(status_words(44), 1, "Nad rzeka"),
         0, 1, 1, "Nad rzeka"},
        {"no name item", ZTLOG_MODE_UDPS, zt514_first_packet(status_words(44), 1, ""), 13, 1, 0,
         ""},
        {"no feature level", ZTLOG_MODE_UDPS,
         zt514_first_packet(status_words(44), 1, "x", true, false), 13, 0, 0, ""},
        // A logger of another level is known, not served.
        {"level 2", ZTLOG_MODE_UDPS, zt514_first_packet(status_words(44), 2, "x"), 0, 1, 0, ""},
        {"direct: no name needed", ZTLOG_MODE_DIRECT, zt514_first_packet(status_words(44), 1, ""),
         0, 1, 1, ""},
        {"direct: no type item is not an answer", ZTLOG_MODE_DIRECT,
         zt514_first_packet(status_words(44), 1, "", false), ZT514_IGNORED, 0, 0, ""},
    };
    for (const auto &c : cases) {
        zt514_ctx_t ctx;
        // The mode stands in the context and in its server part, and both are set to the same
        // value before the server is initialised.
        ctx.mode = ctx.server.mode = c.mode;
        ASSERT_EQ(0, ztlog_server_init(&ctx.server, &zt514_member, nullptr, &ctx));
        zt514_client_t client;
        ztlog_client_t link;
        // The client refers to its link by pointer, so the link must live as long as the client is
        // used; here both end with the loop pass.
        client.link = &link;
        // Type 0 and no sent bytes: this packet opens the contact and answers no request.
        EXPECT_EQ(c.result, zt514_decode_packet(&ctx, &client, c.packet.data(),
                                                uint32_t(c.packet.size()), 0, nullptr, 0))
            << c.name;
        EXPECT_EQ(c.version_valid, client.data.version_valid) << c.name;
        EXPECT_EQ(c.status_valid, client.data.status.valid) << c.name;
        EXPECT_STREQ(c.name_text, client.data.name) << c.name;
        // The session is compared only for packets that were taken; a refused one makes no promise
        // about it.
        if (c.result == 0) {
            EXPECT_EQ(0, std::memcmp(client.session, "\x09\x08\x07\x06", 4)) << c.name;
        }
        ztlog_server_fini(&ctx.server);
    }
}

TEST(zt514_verify, only_datagrams_of_a_zt514_with_a_serial_make_a_client) {
    bytes good = zt514_first_packet(status_words(44), 1, "x");
    // The 90 bytes are the payload of status_words(44), 2 + 2 * 44. What remains is the size of
    // everything around a payload, so a payload of 900 - overhead gives a datagram of exactly 900
    // bytes, the largest one taken. The name must stay one character long in the cases below, or
    // the sum no longer holds.
    const uint32_t overhead = uint32_t(good.size() - 90);
    struct {
        const char *name;
        bytes datagram;
        // The serial the callback returns, 0 when the datagram is not to make a client.
        uint32_t serial;
    } cases[] = {
        {"a report of serial 77", good, 77},
        {"900 bytes", zt514_first_packet(bytes(900 - overhead, 0), 1, "x"), 77},
        {"901 bytes", zt514_first_packet(bytes(901 - overhead, 0), 1, "x"), 0},
        {"no type item", zt514_first_packet(status_words(44), 1, "x", false), 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.serial, ztlog_datagram_serial(&zt514_member, c.datagram.data(),
                                                  uint32_t(c.datagram.size())))
            << c.name;
}

// On USB a number is padded to five digits behind the model prefix, 7 becoming ZT-514-00007, while
// other text is taken as the whole serial number. The relay path gets the two numbers and two
// texts of the context appended. The "inet:" and "incoming:" paths pass unchanged.
TEST(zt514_paths, the_channel_opens_the_real_path) {
    struct {
        uint32_t mode;
        const char *path, *real;
    } cases[] = {
        {ZTLOG_MODE_DIRECT, "usb:7", "usb:ftd2xx/TOVRAN ZT-514/ZT-514-00007:115200/8/N/1/N"},
        {ZTLOG_MODE_DIRECT, "usb:ABC", "usb:ftd2xx/TOVRAN ZT-514/ABC:115200/8/N/1/N"},
        {ZTLOG_MODE_UDPS, "udps:4100", "udps:/4100"},
        {ZTLOG_MODE_INCOMING, "incoming:logger.example/4100", "incoming:logger.example/4100"},
        {ZTLOG_MODE_PROXY, "proxy:relay/9", "proxy:relay/9/3/4/acc/pw"},
        {ZTLOG_MODE_DIRECT, "inet:10.0.0.2/4001", "inet:10.0.0.2/4001"},
    };
    for (const auto &c : cases) {
        zt514_ctx_t ctx;
        ctx.mode = c.mode;
        // Set for all cases though only the "proxy:" path uses them, so the other rows also show
        // that these values do not leak into their paths.
        ctx.proxy.proxy_numbers[0] = 3;
        ctx.proxy.proxy_numbers[1] = 4;
        std::strcpy(ctx.proxy.proxy_texts[0], "acc");
        std::strcpy(ctx.proxy.proxy_texts[1], "pw");
        char out[ZT514_PATH_MAX + 1];
        ASSERT_EQ(0, zt514_real_path(&ctx, c.path, out, sizeof out)) << c.path;
        EXPECT_STREQ(c.real, out) << c.path;
    }
    zt514_ctx_t ctx;
    char out[ZT514_PATH_MAX + 1];
    // 265 characters: the path is refused with 87 instead of being cut to fit.
    EXPECT_EQ(87, zt514_real_path(&ctx, ("inet:" + std::string(260, 'a')).c_str(), out,
                                  sizeof out));
    // All fields start empty, so the first match rests on the serial number alone. Once a product
    // name is given, one of another model rules the device out although its serial number still
    // fits.
    sys_usb_device_t usb{};
    std::strcpy(usb.serial_number, "ZT-514-00012");
    EXPECT_TRUE(dev_zt514_driver.usb_match(&usb));
    std::strcpy(usb.product, "TOVRAN ZT-512");
    EXPECT_FALSE(dev_zt514_driver.usb_match(&usb));
}

// Requests against loggers the driver knows from the model's saved records.
class zt514_requests : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(0, driver_object_create(&ctx_, &dev_zt514_driver));
        // Served on connections: clients are made without threads.
        auto *ctx = static_cast<zt514_ctx_t *>(ctx_);
        ctx->mode = ctx->server.mode = ZTLOG_MODE_INCOMING;
        // The loggers are made known through a restore request, as no logger reports in these
        // tests. 31 carries secrets and a removed mark, while 32 stays empty but for its serial,
        // to show the other case.
        std::vector<zt514_data_t> saved(2);
        std::memset(saved.data(), 0, sizeof(zt514_data_t) * 2);
        saved[0].serial = 31;
        saved[1].serial = 32;
        std::strcpy(saved[0].user.code, "1234");
        std::strcpy(saved[0].server2, "relaypw");
        const int32_t last = 1700000000;
        // The model's block is raw bytes: a 32-bit time in the machine's byte order at offset 0
        // and the removed mark at offset 7. logger(31) shows that mark as removed.
        std::memcpy(saved[0].model_block, &last, 4);
        saved[0].model_block[7] = 1; // removed
        // The mode must be set before this call, because the restore is what makes the clients.
        ASSERT_EQ(0, call<zt514_restore_request>(&saved));
    }
    void TearDown() override { driver_object_destroy(&ctx_, &dev_zt514_driver); }
    // A request of kind K with its records, made with their sizes, or one spelt out in a case.
    template <class K, class... R> int call(R... records) {
        // The sizes follow from the types of the arguments, so this form cannot send a record of a
        // wrong size. The overload below takes code, pointers and sizes as a table row gives them.
        dev_driver_request_t r = dev_request_make<K>(records...);
        return dev_zt514_driver.call(ctx_, &r);
    }
    int call(const vqx_test::request_case &rc) {
        dev_driver_request_t r = rc.request();
        return dev_zt514_driver.call(ctx_, &r);
    }
    // Returns a copy of the published record, the one a caller of the driver sees, with
    // placeholders for secrets. Use client() to look at what the driver itself holds.
    zt514_data_t logger(uint16_t serial) {
        zt514_data_set_t set;
        // The cast gives the template a pointer type to take the record's size from; a bare
        // nullptr would be deduced as nullptr_t. A null clock means an update without one.
        EXPECT_EQ(0, call<zt514_update_request>(static_cast<const zt514_clock_t *>(nullptr), &set));
        for (const zt514_data_t &d : set.loggers)
            if (d.serial == serial) return d;
        // Marks the test as failed but returns a zeroed record, so the caller goes on and its own
        // checks fail as well.
        ADD_FAILURE() << "no logger " << serial;
        return zt514_data_t{};
    }
    // The driver's own client, not a copy, or nullptr for an unknown serial. The tests use the
    // result unchecked, which holds for 31 and 32 since SetUp restored both. Lists shared with the
    // driver are changed under the client's lock.
    zt514_client_t *client(uint16_t serial) {
        auto *ctx = static_cast<zt514_ctx_t *>(ctx_);
        ztlog_client_t *link = ztlog_client_find(&ctx->server, serial);
        return link ? static_cast<zt514_client_t *>(link->data) : nullptr;
    }
    void *ctx_ = nullptr;
};

TEST_F(zt514_requests, orders_are_marked_and_cancel_leaves_the_fifo_and_removed_marks) {
    zt514_serial_t one{31};
    struct {
        // Each row pairs a request code with the member it must set, so one loop can send the
        // orders and another can check them, both before and after the cancel.
        uint32_t code;
        uint8_t zt514_data_t::*flag;
    } orders[] = {
        {ZT514_REQ_CLEAR_MEMORY, &zt514_data_t::clear_memory},
        {ZT514_REQ_CLEAR_ALARMS, &zt514_data_t::clear_alarms},
        {ZT514_REQ_CLEAR_ERRORS, &zt514_data_t::clear_errors},
        {ZT514_REQ_CLEAR_COUNTERS, &zt514_data_t::clear_counters},
        {ZT514_REQ_SMS_TEST, &zt514_data_t::sms_test},
        {ZT514_REQ_DELETE_SMS, &zt514_data_t::delete_sms},
    };
    for (const auto &o : orders)
        ASSERT_EQ(0, call({"order", o.code, &one, sizeof one, nullptr, 0})) << o.code;
    zt514_operator_t code{31, "*101#", 3};
    ASSERT_EQ(0, call<zt514_operator_request>(&code));
    zt514_parameter_t parameter{31, 500};
    ASSERT_EQ(0, call<zt514_parameter_request>(&parameter));
    // None of the requests above sets this flag, so it is set in the driver's own record. Cancel
    // has to leave it alone.
    client(31)->data.clear_fifo = 1;
    zt514_data_t set = logger(31);
    for (const auto &o : orders) EXPECT_EQ(1, set.*o.flag) << o.code;
    EXPECT_EQ(1, set.operator_order);
    EXPECT_STREQ("*101#", set.operator_code.code);
    EXPECT_EQ(1, set.parameter_order);
    EXPECT_EQ(500, set.parameter.value);
    EXPECT_EQ(1, set.removed); // from the saved record

    ASSERT_EQ(0, call<zt514_cancel_request>(&one));
    zt514_data_t cancelled = logger(31);
    for (const auto &o : orders) EXPECT_EQ(0, cancelled.*o.flag) << o.code;
    EXPECT_EQ(0, cancelled.operator_order);
    EXPECT_EQ(1, cancelled.parameter_order); // not one of the orders cancel drops
    EXPECT_EQ(1, cancelled.clear_fifo);
    EXPECT_EQ(1, cancelled.removed);

    // No record with serial 99 was restored. An unknown logger gives 13, whereas a code without a
    // row, as in the last two checks, gives 87 even with a valid logger.
    zt514_serial_t unknown{99};
    EXPECT_EQ(13, call<zt514_clear_alarms_request>(&unknown));
    EXPECT_EQ(13, call<zt514_read_sms_request>(&one)); // not on a direct line
    EXPECT_EQ(87, call({"no row", 4, &one, sizeof one, nullptr, 0}));
    EXPECT_EQ(87, call({"no row", 21, &one, sizeof one, nullptr, 0}));
}

// A request whose records are not those of its code's row is refused (87) before anything is
// set for a logger: records left out, a byte short or long, a record on a side that has none.
// The orders read their logger's number at two bytes whatever the caller handed over.
TEST_F(zt514_requests, requests_of_other_sizes_are_refused_untouched) {
    // Both hold 31, a logger the driver knows, so a request made with them is refused for its size
    // and not for an unknown serial.
    uint8_t byte = 31;
    uint32_t dword = 31;
    zt514_serial_t one{31};
    zt514_clock_t clock{1700000000, 5, 1};
    zt514_data_set_t set;
    zt514_settings_t settings{};
    settings.serial = 31;
    zt514_parameter_t parameter{31, 500};
    zt514_operator_t code{31, "*101#", 3};
    std::vector<zt514_data_t> saved;
    std::vector<zt514_sms_t> sms;
    const vqx_test::request_case cases[] = {
        {"update into nothing", ZT514_REQ_UPDATE, &clock, sizeof clock, nullptr, 0},
        {"update with a short clock", ZT514_REQ_UPDATE, &clock, 8, &set, sizeof set},
        {"settings a byte short", ZT514_REQ_SETTINGS, &settings, sizeof settings - 1, nullptr, 0},
        {"memory cleared with one byte", ZT514_REQ_CLEAR_MEMORY, &byte, 1, nullptr, 0},
        {"samples into nothing", ZT514_REQ_SAMPLES, nullptr, 0, nullptr, 0},
        {"samples done without the list", ZT514_REQ_SAMPLES_DONE, nullptr, 0, nullptr, 0},
        {"restore a byte short", ZT514_REQ_RESTORE, &saved, sizeof saved - 1, nullptr, 0},
        {"alarms cleared without the logger", ZT514_REQ_CLEAR_ALARMS, nullptr, 0, nullptr, 0},
        {"errors cleared with four bytes", ZT514_REQ_CLEAR_ERRORS, &dword, 4, nullptr, 0},
        {"removal with an answer", ZT514_REQ_REMOVE, &one, sizeof one, &one, sizeof one},
        {"download as four bytes", ZT514_REQ_DOWNLOAD, &dword, 4, nullptr, 0},
        {"cancel with one byte", ZT514_REQ_CANCEL, &byte, 1, nullptr, 0},
        {"parameter as the logger alone", ZT514_REQ_PARAMETER, &parameter, 2, nullptr, 0},
        {"counters cleared with one byte", ZT514_REQ_CLEAR_COUNTERS, &byte, 1, nullptr, 0},
        {"SMS taken into nothing", ZT514_REQ_TAKE_SMS, &one, sizeof one, nullptr, 0},
        {"SMS taken a byte short", ZT514_REQ_TAKE_SMS, &one, sizeof one, &sms, sizeof sms - 1},
        {"SMS marked with one byte", ZT514_REQ_SMS_TAKEN, &byte, 1, nullptr, 0},
        {"SMS read without the logger", ZT514_REQ_READ_SMS, nullptr, 0, nullptr, 0},
        {"SMS test with four bytes", ZT514_REQ_SMS_TEST, &dword, 4, nullptr, 0},
        {"operator code a byte short", ZT514_REQ_OPERATOR, &code, sizeof code - 1, nullptr, 0},
        {"SMS deleted with one byte", ZT514_REQ_DELETE_SMS, &byte, 1, nullptr, 0},
    };
    auto *ctx = static_cast<zt514_ctx_t *>(ctx_);
    const uint8_t download = ctx->download;
    // Taken before the refused requests, because some flags are not zero to begin with: removed is
    // 1 for logger 31. The comparison afterwards is therefore with this copy and not with zero.
    const zt514_data_t before = logger(31);
    for (const auto &rc : cases)
        EXPECT_EQ(87, call(rc)) << rc.what;
    const zt514_data_t after = logger(31);
    for (uint8_t zt514_data_t::*flag :
         {&zt514_data_t::write_settings, &zt514_data_t::clear_memory, &zt514_data_t::clear_alarms,
          &zt514_data_t::clear_errors, &zt514_data_t::clear_counters, &zt514_data_t::sms_test,
          &zt514_data_t::delete_sms, &zt514_data_t::operator_order, &zt514_data_t::parameter_order,
          &zt514_data_t::removed, &zt514_data_t::new_sms})
        EXPECT_EQ(before.*flag, after.*flag);
    EXPECT_EQ(download, ctx->download);
    // The row with the 8-byte clock carried the same time that is accepted below, so a zero here
    // shows that no part of the short record was taken over.
    EXPECT_EQ(0, ctx->clock_server);
    // The update may leave its clock out; given, it is taken.
    ASSERT_EQ(0, call<zt514_update_request>(&clock, &set));
    EXPECT_EQ(1700000000, ctx->clock_server);
    EXPECT_EQ(1, ctx->clock_sync);
}

TEST_F(zt514_requests, operator_codes_that_are_not_such_codes_are_refused_before_stored) {
    // A valid start followed by a line break and a second command, an empty code, a text with
    // letters, and 30 digits.
    for (const char *bad : {"*101#\r\nAT+CFUN=0", "", "ATD123;", "123456789012345678901234567890"}) {
        zt514_operator_t code{31, {}, 0};
        // Copies at most the size of the field and no NUL of its own. A code that fills the field
        // completely therefore reaches the driver unterminated, which strcpy could not arrange
        // without writing past the end.
        std::memcpy(code.code, bad, std::min<size_t>(std::strlen(bad), sizeof code.code));
        EXPECT_EQ(87, call<zt514_operator_request>(&code)) << bad;
    }
    // None of the refused codes may have left an order behind.
    EXPECT_EQ(0, logger(31).operator_order);
}

TEST_F(zt514_requests, published_records_carry_placeholders_for_the_secrets) {
    // The new values go to the pending settings, while the user data and server text restored in
    // SetUp stay as they are. So there are two sets of secrets, and both must be hidden in the
    // published record.
    zt514_settings_t st{};
    st.serial = 31;
    std::strcpy(st.code, "4321");
    std::strcpy(st.server2, "newpw");
    std::strcpy(st.texts[2], "apnpw");
    std::strcpy(st.texts[0], "internet");
    ASSERT_EQ(0, call<zt514_settings_request>(&st));
    zt514_data_t d = logger(31);
    EXPECT_EQ(1, d.write_settings);
    EXPECT_STREQ(ZT514_SECRET_PLACEHOLDER, d.user.code);
    EXPECT_STREQ(ZT514_SECRET_PLACEHOLDER, d.server2);
    EXPECT_STREQ(ZT514_SECRET_PLACEHOLDER, d.settings.code);
    EXPECT_STREQ(ZT514_SECRET_PLACEHOLDER, d.settings.server2);
    EXPECT_STREQ(ZT514_SECRET_PLACEHOLDER, d.settings.texts[2]);
    // Only the third of these texts is a secret; the first is published as it was set.
    EXPECT_STREQ("internet", d.settings.texts[0]);
    // The driver keeps the values to write.
    EXPECT_STREQ("4321", client(31)->data.settings.code);
    // An empty secret stays empty (nothing to hide).
    EXPECT_STREQ("", logger(32).user.code);
}

TEST_F(zt514_requests, samples_are_dropped_only_by_the_acknowledgement_of_what_was_taken) {
    zt514_client_t *c = client(31);
    // Adds a sample the way a download would leave it: the list grows, the generation goes up by
    // one, and taken becomes a copy of both. The generation is what ties an acknowledgement to the
    // list it was given for, so adding a sample without raising it would let an old
    // acknowledgement drop the new sample.
    auto add_sample = [&](int32_t t) {
        std::lock_guard<std::mutex> g(c->lock);
        zt514_record_t r{};
        r.time = t;
        c->samples.push_back(r);
        c->generation++;
        c->taken.serial = 31;
        c->taken.samples = c->samples;
        c->taken.generation = c->generation;
    };
    add_sample(100);
    std::vector<zt514_taken_t> taken;
    ASSERT_EQ(0, call<zt514_samples_request>(&taken));
    ASSERT_EQ(1u, taken.size());
    EXPECT_EQ(31, taken[0].serial);
    // A sample that came after the list was taken: the acknowledgement clears nothing.
    add_sample(200);
    // A copy is sent because the request changes the list it is given.
    std::vector<zt514_taken_t> stale = taken;
    // An outdated generation is not an error: the call returns 0 and tells the caller by emptying
    // the samples in the list. With generation 1 acknowledged and 2 current, both samples stay and
    // are handed out again below.
    ASSERT_EQ(0, call<zt514_samples_done_request>(&stale));
    EXPECT_TRUE(stale[0].samples.empty());
    std::vector<zt514_taken_t> again;
    ASSERT_EQ(0, call<zt514_samples_request>(&again));
    ASSERT_EQ(1u, again.size());
    EXPECT_EQ(2u, again[0].samples.size());
    // This list has the current generation, so the driver drops the samples, and a logger without
    // samples no longer appears in the next answer.
    ASSERT_EQ(0, call<zt514_samples_done_request>(&again));
    std::vector<zt514_taken_t> none;
    ASSERT_EQ(0, call<zt514_samples_request>(&none));
    EXPECT_TRUE(none.empty());
}

TEST_F(zt514_requests, sms_are_taken_and_the_new_sms_flag_marked) {
    zt514_client_t *c = client(32);
    {
        // The inner block releases the lock before the first request. std::mutex is not recursive,
        // so a request that takes the same lock would hang if the guard were still alive.
        std::lock_guard<std::mutex> g(c->lock);
        zt514_sms_t sms{};
        std::strcpy(sms.text, "Alarm");
        c->sms.push_back(sms);
    }
    zt514_serial_t two{32};
    std::vector<zt514_sms_t> list;
    ASSERT_EQ(0, call<zt514_take_sms_request>(&two, &list));
    ASSERT_EQ(1u, list.size());
    EXPECT_STREQ("Alarm", list[0].text);
    // The flag reaches the published copy at the next publish.
    ASSERT_EQ(0, call<zt514_clear_alarms_request>(&two));
    EXPECT_EQ(1, logger(32).new_sms);
    // After this request the cleared flag shows in the next update at once, with no other request
    // in between to publish it.
    ASSERT_EQ(0, call<zt514_sms_taken_request>(&two));
    EXPECT_EQ(0, logger(32).new_sms);
}

} // namespace
