// The Wi-Fi module's texts: values of its dump, the configuration it gives, commands made from
// a client's configuration, and how its answers are recognised and checked.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ztdp/wifly.h"

namespace {

// A configuration dump as the module prints it after "get everything" (the lines before the
// SSID pad it past the 100 characters the SSID is looked for after).
std::string wifly_dump(const std::string &extra = "", const std::string &prompt = "<4.41> ") {
    // The first line carries the version, read as 441 from "Ver 4.41". Extra lines go between the
    // last setting and the prompt, so the prompt still ends the dump as it does in a real answer.
    return "wifly-GSX Ver 4.41 Build r1057\r\n"
           "Beacon=100\r\nReboot=0\r\nIF=UP\r\n"
           "DHCP=CACHE\r\nIP=192.168.1.50:2000\r\nNM=255.255.255.0\r\nGW=192.168.1.1\r\n"
           "HOST=10.0.0.5:19522\r\nPROTO=UDP,\r\nMTU=1460\r\n"
           "DNS=192.168.1.1\r\nName=\r\n"
           "SSID=Cold store 2\r\nChan=6\r\nExtAnt=1\r\nJoin=1\r\nAuth=MIXED\r\n"
           "Mask=0x1fff\r\nRate=12, 24 Mb\r\nLinkmon=0\r\nPassphrase=open sesame\r\n" +
           extra + prompt;
}

TEST(wifly, find_value_takes_a_line_of_the_dump) {
    struct {
        std::string text, key;
        int result;
        std::string value;
    } cases[] = {
        {"A=1\r\nB=2\r\n", "A", 0, "1"},
        {"A=1\r\nB=2\r\n", "B", 0, "2"},
        {"XA=1\r\n", "A", 13, ""},      // only at a line start
        {"A=1", "A", 13, ""},           // no line end
        {"\nAB=1\r\nA=2\n", "A", 0, "2"},
        {"A=\r\n", "A", 0, ""},
        {"A=0123456789abcdef\r\n", "A", 0, "0123456"}, // cut to the output
    };
    for (const auto &c : cases) {
        // Eight bytes leave room for seven characters and the terminator, which is why the
        // sixteen-character value is expected as "0123456" with result 0. The "x" put in
        // beforehand makes the empty value of "A=" a real check: the function has to write an
        // empty text over it.
        char out[8] = "x";
        EXPECT_EQ(c.result, wifly_find_value(c.text.c_str(), c.key.c_str(), out, sizeof out))
            << c.text;
        // The value is compared only on success, so nothing is fixed here about what the output
        // holds after a result of 13.
        if (c.result == 0) {
            EXPECT_EQ(c.value, out) << c.text;
        }
    }
}

TEST(wifly, configuration_dump_gives_the_record) {
    wifly_config_t c{};
    ASSERT_EQ(0, wifly_parse_config(&c, wifly_dump().c_str()));
    EXPECT_EQ(441, c.version);
    EXPECT_EQ(0xC0A80132u, c.ip);
    EXPECT_EQ(0xFFFFFF00u, c.netmask);
    EXPECT_EQ(0xC0A80101u, c.gateway);
    EXPECT_EQ(0x0A000005u, c.host_address);
    EXPECT_EQ(19522, c.host_port);
    EXPECT_EQ(1, c.dhcp);
    EXPECT_STREQ("Cold store 2", c.ssid);
    EXPECT_STREQ("open sesame", c.key);
    EXPECT_EQ(6, c.channel);
    EXPECT_EQ(1, c.ext_antenna);
    EXPECT_EQ(0, c.rate_flag);
    // The mask becomes one flag per bit, lowest bit first. 0x1fff has its thirteen low bits set,
    // so the flags at 0 and 12 are the two ends of the run.
    EXPECT_EQ(1, c.channel_mask[0]);
    EXPECT_EQ(1, c.channel_mask[12]);

    struct {
        const char *name;
        std::string text;
        int result;
    } refused[] = {
        {"100 characters", std::string(100, 'x'), 13},
        {"an address part beyond 255",
         [] {
             std::string d = wifly_dump();
             // Both texts are 16 characters long, so the rest of the dump stays as it was and only
             // the 256, which does not fit in a byte, can cause the refusal.
             d.replace(d.find("NM=255.255.255.0"), 16, "NM=255.255.256.0");
             return d;
         }(),
         13},
        {"no channel",
         [] {
             std::string d = wifly_dump();
             // The eight characters are "Chan=6" with its line end, so the whole line goes and the
             // lines around it stay intact.
             d.erase(d.find("Chan=6\r\n"), 8);
             return d;
         }(),
         13},
        {"a mask that is no number",
         [] {
             std::string d = wifly_dump();
             d.replace(d.find("0x1fff"), 6, "zzzzzz");
             return d;
         }(),
         13},
    };
    for (const auto &r : refused) {
        wifly_config_t before{};
        // The 99 is a mark that no dump here contains. In the netmask and mask cases the dump
        // still says "Chan=6", so a parser that stored values while reading, before the whole dump
        // had proved good, could leave a 6 here.
        before.channel = 99;
        EXPECT_EQ(r.result, wifly_parse_config(&before, r.text.c_str())) << r.name;
        EXPECT_EQ(99, before.channel) << r.name; // unchanged
    }
    // A host name wins over the host address.
    std::string named = wifly_dump();
    named.replace(named.find("Name=\r\n"), 7, "Name=logs.example.org\r\n");
    // The record is reused on purpose: it still holds 0x0A000005 from the first parse, and this
    // dump still has its HOST line. The zero expected below therefore shows that a given name
    // makes the parser set the address to 0, not merely skip it.
    ASSERT_EQ(0, wifly_parse_config(&c, named.c_str()));
    EXPECT_STREQ("logs.example.org", c.host_name);
    EXPECT_EQ(0u, c.host_address);
}

TEST(wifly, lookup_and_mac_answers) {
    char address[32] = "";
    // The name comes from the default accounts, so the answers below are built with the same text
    // that is searched for, whatever that default is.
    const std::string server = wifly_default_accounts.update_server;
    EXPECT_EQ(0, wifly_parse_lookup(address, ("lookup\r\n" + server + "=203.0.113.7\r\n").c_str(),
                                    server.c_str()));
    EXPECT_STREQ("203.0.113.7", address);
    // Four parts between dots are not enough for an address; they must also be numbers. An answer
    // without a line for the server, as in the next check, gives the same 13.
    EXPECT_EQ(13, wifly_parse_lookup(address, (server + "=not.an.address.x\r\n").c_str(),
                                     server.c_str()));
    EXPECT_EQ(13, wifly_parse_lookup(address, "ERR: ?\r\n", server.c_str()));
    wifly_config_t c{};
    EXPECT_EQ(0, wifly_parse_mac(&c, "get mac\r\nMac Addr=00:06:66:12:34:56\r\n<4.41> "));
    EXPECT_STREQ("00:06:66:12:34:56", c.mac);
    EXPECT_EQ(1, c.mac_valid);
}

TEST(wifly, commands_from_a_client_configuration) {
    struct {
        uint32_t number;
        const char *argument;
        int result;
        const char *text;
        // What the log may show for the same command. It differs from the sent text only for the
        // key, the phrase and the FTP password, whose values become four asterisks whatever their
        // length; the SSID and the FTP user stay readable.
        const char *logged;
    } cases[] = {
        {13, "Cold$store", 0, "set wlan ssid Cold$store\r", "set wlan ssid Cold$store\r"},
        {15, "0123456789", 0, "set wlan key 0123456789\r", "set wlan key ****\r"},
        {17, "secret phrase", 0, "set wlan phrase secret phrase\r", "set wlan phrase ****\r"},
        {37, nullptr, 0, "set ftp pass Tulo846\r", "set ftp pass ****\r"},
        {36, nullptr, 0, "set ftp user roving\r", "set ftp user roving\r"},
        {4, nullptr, 0, "$$$", "$$$"},
        {11, "host\nname", 87, "", ""},        // a control character
        {13, "tab\there", 87, "", ""},
        {0, nullptr, 87, "", ""},
        {57, nullptr, 87, "", ""},
    };
    for (const auto &c : cases) {
        char out[300], logged[300];
        // With a null last argument the built-in accounts are used, which is how commands 36 and
        // 37 find a user and a password without an argument. Both formatters must give the same
        // result, so a command that is refused for sending is refused for the log as well.
        EXPECT_EQ(c.result, wifly_format_command(out, sizeof out, c.number, c.argument, nullptr))
            << c.number;
        EXPECT_EQ(c.result, wifly_format_command_for_log(logged, sizeof logged, c.number,
                                                         c.argument, nullptr));
        if (c.result == 0) {
            EXPECT_STREQ(c.text, out);
            EXPECT_STREQ(c.logged, logged);
        }
    }
    // Arguments are refused whole, never cut.
    EXPECT_EQ(0, wifly_check_argument(std::string(63, 'a').c_str(), 63));
    // The limit counts characters without the terminator: 63 still pass, 64 do not.
    EXPECT_EQ(87, wifly_check_argument(std::string(64, 'a').c_str(), 63));
    char out[300];
    // The output has 300 bytes, ample for 128 characters, so the refusal comes from the limit on
    // the argument and not from a full buffer.
    EXPECT_EQ(87, wifly_format_command(out, sizeof out, 11, std::string(128, 'h').c_str(),
                                       nullptr));
    // The FTP account comes from the settings.
    const wifly_accounts_t mine = {"upd.example.net", "me", "pw"};
    // With accounts passed in, command 37 takes the password and command 3 the server name from
    // them instead of the defaults.
    EXPECT_EQ(0, wifly_format_command(out, sizeof out, 37, nullptr, &mine));
    EXPECT_STREQ("set ftp pass pw\r", out);
    EXPECT_EQ(0, wifly_format_command(out, sizeof out, 3, nullptr, &mine));
    EXPECT_STREQ("lookup upd.example.net\r", out);
}

TEST(wifly, replace_character_avoids_what_the_texts_hold) {
    struct {
        std::string ssid, key;
        // The dollar sign is the first choice. If either text holds it, the lowest character from
        // 1 upwards that is in neither is taken: with both '$' and 1 in the SSID the result is 2.
        uint8_t expected;
    } cases[] = {
        {"Cold store", "a b", '$'},
        {"Cold$store", "key", 1},
        {"Cold$store\x01", "key", 2},
        {"", "", '$'},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.expected, wifly_choose_replace_char(c.ssid.c_str(), c.key.c_str())) << c.ssid;
    std::string all;
    // The loop starts at 1 because a zero would end the text in c_str(). With each character from
    // 1 to 127 in use none is free, and the choice falls back to '$' although the text contains
    // it.
    for (int ch = 1; ch <= 127; ++ch) all += char(ch);
    EXPECT_EQ('$', wifly_choose_replace_char(all.c_str(), ""));
    char out[64];
    // Only the blanks are replaced. The '$' already in the text stays, which is why the replace
    // character must be one that the text does not hold: otherwise the two could not be told
    // apart.
    wifly_replace_blanks(out, sizeof out, "My $ Net", 1);
    EXPECT_EQ(std::string("My\x01$\x01Net"), out);
}

TEST(wifly, answers_are_recognised_and_checked_by_command) {
    struct {
        std::string answer;
        bool complete;
        // This is a separate question from completeness. An error text without the prompt after it
        // shows that the module takes commands, but the answer is not finished; "AOK" without the
        // prompt shows neither.
        bool command_mode;
    } texts[] = {
        {"AOK\r\n<4.41> ", true, true},
        {"*READY*", true, true},
        {"...UPDATE OK", true, true},
        {"CMD\r\n", true, true},
        {"*Reboot*", true, true},
        {"AOK\r\n", false, false},
        {"ERR: ?-Cmd", false, true},
        {"xERR: ?-Cmd", false, true},
        {"0123456789 ERR: ?", false, true},
        {"ERR:", false, false},
    };
    for (const auto &t : texts) {
        EXPECT_EQ(t.complete, wifly_answer_complete(t.answer.data(), t.answer.size(), nullptr))
            << t.answer;
        EXPECT_EQ(t.command_mode, wifly_in_command_mode(t.answer.data(), t.answer.size()))
            << t.answer;
    }
    // The third argument names one more text that finishes an answer. It has to stand at the very
    // end, so the single dot after it in the next check makes the answer incomplete.
    EXPECT_TRUE(wifly_answer_complete("FTP OK", 6, "FTP OK"));
    EXPECT_FALSE(wifly_answer_complete("FTP OK.", 7, "FTP OK"));

    struct {
        uint32_t number;
        std::string answer;
        // A prompt at the end does not make an answer good: an ERR line before it still gives 13.
        // What counts as good depends on the command, so 46 needs the address line and refuses a
        // plain "AOK".
        int result;
    } checks[] = {
        {5, "set ip address 1.2.3.4\r\r\nAOK\r\n<4.41> ", 0},
        {5, "set ip address 1.2.3.4\r\r\nERR: Bad Args\r\n<4.41> ", 13},
        {13, "set wlan ssid x\r\r\nAOK\r\n<4.41> ", 0},
        {13, "set wlan ssid x\r\r\nERR: ?\r\n<4.41> ", 13},
        {4, "CMD\r\n", 0},
        {5, "CMD\r\n", 13}, // the enter text answers only "$$$"
        {2, "wifly Ver 4.41\r\n<4.41> ", 0},
        {1, std::string(99, 'x'), 13},
        {46, "Mac Addr=00:06:66:12:34:56\r\n<4.41> ", 0},
        {46, "AOK\r\n<4.41> ", 13},
    };
    for (const auto &c : checks)
        EXPECT_EQ(c.result, wifly_check_answer(c.number, c.answer.data(), c.answer.size(),
                                               nullptr, nullptr, nullptr))
            << c.number << " " << c.answer;
}

} // namespace
