// The ZT512 logger's Wi-Fi module in direct mode against a scripted channel: the
// configuration write in its order, arguments refused before anything is sent, the
// configuration read, the network test with the system's ping, and a firmware that is current.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fake_channel_test.h"
#include "request_case.h"
#include "common/sys/time.h"
#include "ztdp/zt512.h"

namespace {

// Copied into the client record by SetUp and used by mode() for commands and answers alike, so the
// bytes the tests expect match those the driver builds.
const uint8_t zt512_w_session[4] = {1, 2, 3, 4};

// Fixture for the tests below. A test first scripts the whole exchange in the order the driver
// must send it, then makes one request, which runs through that script. sequence_ mirrors the
// driver's own packet count, so the mode() calls have to be scripted in sending order too.
class zt512_wifi : public vqx_test::fake_channel_test {
  protected:
    // A failed ASSERT here leaves SetUp at once and googletest then skips the test body, but
    // TearDown still runs.
    void SetUp() override {
        vqx_test::fake_channel_reset();
        sys_fake_clock_install(1000000, 1800000000, 0);
        // The script is looked up by the same name the device is created and opened with; that
        // name is what ties the two together. The fixture keeps its pointer, so a test can go on
        // adding steps after the open.
        script_ = vqx_test::fake_channel_script("fake:zt512wifi");
        comm_device_init(&dev_);
        ASSERT_EQ(0, comm_device_create(&dev_, "fake:zt512wifi"));
        ASSERT_EQ(0, comm_device_open(&dev_, "fake:zt512wifi", 0));
        ASSERT_EQ(0, driver_object_create(&ctx_, &dev_zt512_driver));
        // These values come back in the firmware tests: the server name in the "lookup" command,
        // the user and password in "set ftp user" and "set ftp pass".
        zt512_open_param_t param{};
        param.update_server = "upd.example.net";
        param.ftp_user = "me";
        param.ftp_password = "pw-secret";
        dev_driver_open_t open{&dev_, "fake:zt512wifi", &param};
        ASSERT_EQ(0, dev_zt512_driver.open(ctx_, &open));
        // No session exchange is scripted. The session is put straight into the record of client 0
        // after the open, so the first packet a test sees is already its own.
        ztlog_client_t *link = nullptr;
        ASSERT_EQ(0, ztlog_client_get(&ctx()->server, 0, &link));
        std::memcpy(static_cast<zt512_client_t *>(link->data)->session, zt512_w_session, 4);
    }
    void TearDown() override {
        // The driver object goes first because it was opened on dev_; the device is closed and
        // destroyed after it, and the clock and channel are put back last.
        driver_object_destroy(&ctx_, &dev_zt512_driver);
        comm_device_close(&dev_);
        comm_device_destroy(&dev_);
        sys_fake_clock_remove();
        vqx_test::fake_channel_reset();
    }
    // The driver interface hands its object out as void *. The cast holds because ctx_ was made by
    // dev_zt512_driver.
    zt512_ctx_t *ctx() { return static_cast<zt512_ctx_t *>(ctx_); }
    // A request of kind K with its records, made with their sizes, or one spelt out in a case.
    template <class K, class... R> int call(R... records) {
        dev_driver_request_t r = dev_request_make<K>(records...);
        return dev_zt512_driver.call(ctx_, &r);
    }
    // Passes the record pointers and sizes just as the case states them, so a test can hand over
    // sizes that the template above would not produce.
    int call(const vqx_test::request_case &rc) {
        dev_driver_request_t r = rc.request();
        return dev_zt512_driver.call(ctx_, &r);
    }
    // A module command and its answer.
    void module(const std::string &text, const std::string &answer = "AOK\r\n<4.41> ") {
        // The default prompt stays at 4.41 even where a test plays a module at 4.75 or 4.81.
        // Replies that must show another version, such as those to "ver" and "save", are given
        // their prompt by the caller.
        script_->expect(text).answer(answer);
    }
    // The logger command '9' and, when answered, the logger's echo.
    void mode(uint8_t m, uint8_t clear = 0, bool answered = true) {
        uint8_t packet[256];
        const uint8_t payload[2] = {m, clear};
        // The expected bytes come from the driver's own builder, so this checks which command is
        // sent and with what sequence number, not the packet layout itself.
        uint32_t n = zt512_build_command(packet, sizeof packet, ZT512_TYPE_MODE, zt512_w_session,
                                         sequence_, payload, 2);
        script_->expect(std::string(reinterpret_cast<char *>(packet), n));
        if (!answered) {
            // An unanswered command still uses up its number: if it went out as 0, the repeat is
            // expected as 1.
            sequence_++;
            return;
        }
        uint8_t a[256];
        ztdp_packet_init(a, sizeof a, ZTDP_MODE_ANSWER, ZT512_TYPE_MODE);
        // High byte first: sequence 300 (0x012C) becomes the bytes 1 and 44.
        const uint8_t seq[2] = {uint8_t(sequence_ >> 8), uint8_t(sequence_)};
        // The answer repeats the session, sequence number and payload of the command it belongs
        // to.
        ztdp_add_option(a, sizeof a, ZTDP_OPT_SESSION, zt512_w_session, 4);
        ztdp_add_option(a, sizeof a, ZTDP_OPT_SEQUENCE, seq, 2);
        ztdp_add_item(a, sizeof a, ZTDP_OPT_ITEMS, ZTDP_ID_TYPE, "ZT-512", 6);
        const uint8_t serial[2] = {0, 7}, level[2] = {0, 2};
        ztdp_add_item(a, sizeof a, ZTDP_OPT_ITEMS, ZTDP_ID_SERIAL, serial, 2);
        ztdp_add_item(a, sizeof a, ZTDP_OPT_ITEMS, ZTDP_ID_FEATURE_LEVEL, level, 2);
        const uint8_t check[2] = {0, 1};
        ztdp_add_option(a, sizeof a, ZTDP_OPT_CHECK, check, 2);
        ztdp_add_data(a, sizeof a, payload, 2);
        // The checksum is added after every other part, and the length is read from the finished
        // packet, so nothing may be added below this line.
        ztdp_add_checksum(a, sizeof a);
        script_->answer(std::string(reinterpret_cast<char *>(a), ztdp_packet_length(a)));
        sequence_++;
    }
    // The module's configuration dump at a version.
    static std::string dump(const std::string &prompt) {
        return "wifly Ver\r\nBeacon=100\r\nReboot=0\r\nIF=UP\r\nDHCP=CACHE\r\nIP=127.0.0.1:2000\r\n"
               "NM=255.255.255.0\r\nGW=192.168.1.1\r\nHOST=10.0.0.5:19522\r\nDNS=192.168.1.1\r\n"
               "Name=\r\nSSID=Store\r\nChan=6\r\nExtAnt=0\r\nMask=0x1fff\r\nRate=12, 24\r\n"
               "Passphrase=phrase one\r\n" +
               prompt;
    }
    // The configuration write of the dump's configuration (DHCP, host address, SSID "Store",
    // pass phrase "phrase one"), the module already in command mode.
    void write_dump_configuration(const std::string &prompt) {
        module("ver\r", prompt);
        for (const char *text :
             {"set ip address 0.0.0.0\r", "set ip gateway 0.0.0.0\r",
              "set ip netmask 255.255.255.0\r", "set dns address 0.0.0.0\r", "set ip dhcp 3\r",
              "set dns name 0\r", "set ip host 10.0.0.5\r", "set ip remote 19522\r",
              "set opt replace 0x24\r", "set wlan ssid Store\r", "set wlan ext_antenna 0\r",
              "set wlan phrase phrase$one\r"})
            module(text);
        module("save\r", "Storing in config\r\n" + prompt);
        // The pass phrase is sent a second time after the first save, ahead of the radio, system
        // and UART settings. A second save follows them, before the reboot.
        for (const char *text :
             {"set wlan phrase phrase$one\r", "set wlan rate 12\r", "set wlan mask 0x1FFF\r",
              "set wlan channel 6\r", "set sys iofunc 0x50\r", "set broadcast interval 0\r",
              "set opt jointmr 10000\r", "set wlan linkmon 0\r", "set sys autoconn 0\r",
              "set sys trigger 0x20\r", "set comm idle 0\r", "set sys sleep 0\r",
              "set ip protocol 1\r", "set sys printlvl 0\r", "set uart mode 0x01\r",
              "set uart baud 115200\r", "set uart flow 0x00\r", "set wlan join 1\r"})
            module(text);
        module("save\r", "Storing in config\r\n" + prompt);
        module("reboot\r", "*Reboot*");
        // After the reboot the driver asks for the version again, and the prompt in the reply
        // shows the module in command mode before "join" is sent.
        module("ver\r", prompt);
        script_->expect("join\r").answer("join\r\nAssociated!\r\n");
        // The join reply carries no prompt to mark its end, so the script lets the channel fall
        // silent after it.
        script_->time_out();
        module("exit\r", "EXIT");
        // Three logger commands follow once the module has left command mode. The last two, 2 and
        // then 1, are the same pair a module restart request sends. They take three sequence
        // numbers.
        mode(1);
        mode(2);
        mode(1);
    }
    void read_configuration(const std::string &prompt) {
        // Does not script the "ver" that comes before the read, nor how the exchange ends, since
        // that differs: the read and the network test send "exit", the firmware request does not.
        module("get everything\r", dump(prompt));
        module("get mac\r", "Mac Addr=00:06:66:00:00:01\r\n" + prompt);
    }

    std::shared_ptr<vqx_test::fake_script> script_;
    comm_device_t dev_;
    void *ctx_ = nullptr;
    // Number expected in the next logger command. googletest builds a new fixture for each test,
    // so it starts at 0 every time, but it runs on across several requests within one test.
    uint16_t sequence_ = 0;
};

TEST_F(zt512_wifi, configuration_write_sends_the_module_commands_in_order) {
    wifly_config_t cfg{};
    cfg.dhcp = 1;
    std::snprintf(cfg.host_name, sizeof cfg.host_name, "logs.example.org");
    cfg.host_port = 19522;
    // The replacement code must be a character the SSID does not hold, or the module would turn a
    // real one into a blank. With '$' in use, "My $Net" is sent as "My", byte 1, "$Net".
    std::snprintf(cfg.ssid, sizeof cfg.ssid, "My $Net"); // '$' taken: code 1 replaces blanks
    std::snprintf(cfg.key, sizeof cfg.key, "0123456789ABCDEF0123456789"); // 26: a WEP key
    cfg.channel = 6;
    const std::string key = "0123456789ABCDEF0123456789";
    module("ver\r", "<4.41> "); // already in command mode
    // The host is a name this time, so the two commands swap roles compared with a dotted address:
    // "set ip host 0" clears the address and "set dns name" carries the name. The key goes out
    // with "set wlan key" instead of "set wlan phrase".
    for (const std::string &text : std::vector<std::string>{
             "set ip address 0.0.0.0\r", "set ip gateway 0.0.0.0\r",
             "set ip netmask 255.255.255.0\r", "set dns address 0.0.0.0\r", "set ip dhcp 3\r",
             "set ip host 0\r", "set dns name logs.example.org\r", "set ip remote 19522\r",
             "set opt replace 0x01\r", "set wlan ssid My\x01$Net\r", "set wlan ext_antenna 0\r",
             "set wlan key " + key + "\r"})
        module(text);
    module("save\r", "Storing in config\r\n<4.41> ");
    // This extra round of key, phrase and save belongs to the WEP key; the pass phrase in
    // write_dump_configuration() goes from the first save straight to the second batch.
    module("set wlan key " + key + "\r");
    module("set wlan phrase " + key + "\r");
    module("save\r", "Storing in config\r\n<4.41> ");
    for (const char *text :
         {"set wlan phrase 0123456789ABCDEF0123456789\r", "set wlan rate 12\r",
          "set wlan mask 0x1FFF\r", "set wlan channel 6\r", "set sys iofunc 0x50\r",
          "set broadcast interval 0\r", "set opt jointmr 10000\r", "set wlan linkmon 0\r",
          "set sys autoconn 0\r", "set sys trigger 0x20\r", "set comm idle 0\r",
          "set sys sleep 0\r", "set ip protocol 1\r", "set sys printlvl 0\r",
          "set uart mode 0x01\r", "set uart baud 115200\r", "set uart flow 0x00\r",
          "set wlan join 1\r"})
        module(text);
    module("save\r", "Storing in config\r\n<4.41> ");
    module("reboot\r", "*Reboot*");
    module("ver\r", "<4.41> ");
    script_->expect("join\r").answer("join\r\nAuto-Assoc My$Net chan=6\r\nAssociated!\r\n");
    script_->time_out();
    module("exit\r", "EXIT");
    mode(1);
    mode(2);
    mode(1);
    ASSERT_EQ(0, call<zt512_wifi_write_request>(&cfg)) << script_->report();
    // The two checks complement each other: failures() reports traffic that departs from the
    // script, while done() catches a driver that stops early and leaves steps unused.
    EXPECT_TRUE(script_->failures().empty()) << script_->report();
    EXPECT_TRUE(script_->done()) << script_->report();
}

TEST_F(zt512_wifi, arguments_that_do_not_fit_are_refused_before_anything_is_sent) {
    struct {
        const char *name;
        // The lambdas in the table capture nothing, so they convert to this plain function
        // pointer.
        void (*spoil)(wifly_config_t *);
    } cases[] = {
        {"a control character in the SSID", [](wifly_config_t *c) { c->ssid[2] = '\t'; }},
        {"a key with a line end", [](wifly_config_t *c) { c->key[1] = '\r'; }},
        {"a host name longer than a command takes",
         [](wifly_config_t *c) { std::memset(c->host_name, 'h', 200); }},
    };
    for (const auto &c : cases) {
        // Built anew for each case, so that a single spoilt field is the one possible reason for
        // the refusal.
        wifly_config_t cfg{};
        std::snprintf(cfg.ssid, sizeof cfg.ssid, "Store");
        std::snprintf(cfg.key, sizeof cfg.key, "phrase");
        c.spoil(&cfg);
        EXPECT_EQ(87, call<zt512_wifi_write_request>(&cfg)) << c.name;
        // Not even "ver" may have gone out, so the whole configuration has to be checked before
        // the driver talks to the module.
        EXPECT_EQ("", script_->written()) << c.name;
    }
}

TEST_F(zt512_wifi, configuration_read_gives_the_dump_and_the_mac) {
    module("ver\r", "<4.41> ");
    read_configuration("<4.41> ");
    module("exit\r", "EXIT");
    mode(1);
    wifly_config_t cfg{};
    ASSERT_EQ(0, call<zt512_wifi_read_request>(&cfg)) << script_->report();
    EXPECT_TRUE(script_->done()) << script_->report();
    // Taken from the prompt: "<4.41>" gives 4 * 100 + 41 = 441.
    EXPECT_EQ(441, cfg.version);
    EXPECT_STREQ("Store", cfg.ssid);
    EXPECT_STREQ("phrase one", cfg.key);
    EXPECT_STREQ("00:06:66:00:00:01", cfg.mac);
}

TEST_F(zt512_wifi, network_test_keeps_each_answer_and_pings_the_module_address) {
    // pinged tells whether the system's ping is expected to run for the address in get_ip.
    // Loopback is used so that the one case that does ping needs no network.
    struct {
        const char *name;
        std::string get_ip;
        bool pinged;
    } cases[] = {
        {"a link up with an address", "IF=UP\r\nDHCP=ON\r\nIP=127.0.0.1:2000\r\n<4.81> ", true},
        {"a link down", "IF=DOWN\r\nIP=127.0.0.1:2000\r\n<4.81> ", false},
        // Only a dotted address is ever handed to ping.
        {"an address that is no address", "IF=UP\r\nIP=127.0.0.1;true:2000\r\n<4.81> ", false},
        {"no address yet", "IF=UP\r\nIP=0.0.0.0:2000\r\n<4.81> ", false},
    };
    // The cases share one fixture, so their closing mode(1) commands carry the sequence numbers 0,
    // 1, 2 and 3.
    for (const auto &c : cases) {
        module("ver\r", "<4.81> ");
        read_configuration("<4.81> ");
        script_->expect("join\r").answer("join\r\nAssociated!\r\n");
        script_->time_out();
        module("get ip\r", c.get_ip);
        module("get wlan\r", "SSID=Store\r\n<4.81> ");
        // Like "join", the scan ends in silence and not with a prompt.
        script_->expect("scan\r").answer("SCAN:Found 1\r\n01,06,-45,Store\r\n");
        script_->time_out();
        module("show net\r", "Assoc=OK\r\n<4.81> ");
        module("exit\r", "EXIT");
        mode(1);
        zt512_net_test_t t;
        ASSERT_EQ(0, call<zt512_net_test_request>(&t)) << c.name;
        EXPECT_TRUE(script_->done()) << c.name << script_->report();
        // The reply is kept whole, prompt included, and not just the address found in it.
        EXPECT_EQ(c.get_ip, t.get_ip) << c.name;
        EXPECT_NE(std::string::npos, t.join.find("Associated!")) << c.name;
        EXPECT_NE(std::string::npos, t.scan.find("01,06,-45,Store")) << c.name;
        EXPECT_EQ("", t.ping_g) << c.name; // a module from 4.75 on has no "ping g" here
        // Looks for the address in ping's output instead of its wording, which differs between
        // systems and languages. In the case with ";true" the text must stay without the address,
        // although a valid one stands at its start.
        EXPECT_EQ(c.pinged, t.system_ping.find("127.0.0.1") != std::string::npos)
            << c.name << ": " << t.system_ping;
    }
}

TEST_F(zt512_wifi, firmware_that_is_current_is_left_alone) {
    module("ver\r", "<4.81> ");
    read_configuration("<4.81> ");
    // No "exit" is scripted: the firmware request goes straight from the module's last reply to
    // the logger command.
    mode(1);
    zt512_fw_update_t u;
    ASSERT_EQ(0, call<zt512_firmware_request>(&u)) << script_->report();
    EXPECT_TRUE(script_->done()) << script_->report();
    // Being up to date counts as success, although nothing was installed. The log is compared in
    // full, so any added or reworded step shows up here.
    EXPECT_EQ(1, u.success);
    EXPECT_EQ("Ustawienie trybu CMD\r\n\r\nOdczyt konfiguracji WiFi\r\n\r\nFirmware jest aktualny\r\n",
              u.log);
    EXPECT_EQ(std::string::npos, script_->written().find("ftp"));
}

TEST_F(zt512_wifi, failed_update_server_lookup_ends_the_update_with_its_reason) {
    module("ver\r", "<4.41> ");
    read_configuration("<4.41> ");
    // The version is asked for a second time once the driver has decided to update; with current
    // firmware this step does not occur.
    module("ver\r", "<4.41> ");
    // Five failed lookups end the update. A sixth would meet the mode command in the script and be
    // reported as a failure.
    for (int attempt = 0; attempt < 5; ++attempt)
        module("lookup upd.example.net\r",
               "lookup\r\nERR: Lookup failed\r\n<4.41> ");
    mode(1);
    zt512_fw_update_t u;
    // The request itself returns 0 although the update failed; the outcome is in u.success and the
    // reason in u.log. The closing mode(1) is sent in this case as well.
    ASSERT_EQ(0, call<zt512_firmware_request>(&u)) << script_->report();
    EXPECT_TRUE(script_->done()) << script_->report();
    EXPECT_TRUE(script_->failures().empty()) << script_->report();
    EXPECT_EQ(0, u.success);
    EXPECT_NE(std::string::npos, u.log.find("Blad przy probie pobrania adresu IP serwera FTP"));
    EXPECT_NE(std::string::npos, u.log.find("BlaD\r\n"));
}

TEST_F(zt512_wifi, firmware_update_from_441_goes_through_475i_to_481_with_the_set_account) {
    module("ver\r", "<4.41> ");
    read_configuration("<4.41> ");
    module("ver\r", "<4.41> ");
    module("lookup upd.example.net\r", "upd.example.net=203.0.113.7\r\n<4.41> ");
    // To 4.75i: factory defaults, the configuration again, then the FTP update.
    module("factory RESET \r", "Set Factory Defaults");
    // The reset wipes the settings, so the configuration read at the start is written back before
    // the download, which needs the network. This happens again after each new firmware. Each
    // write uses three sequence numbers, so the three writes take 0 to 8 and the closing mode(1)
    // is number 9.
    write_dump_configuration("<4.41> ");
    module("ver\r", "<4.41> ");
    // The address is the one the lookup returned, not the server's name.
    module("set ftp address 203.0.113.7\r");
    module("set ftp user me\r");
    module("set ftp pass pw-secret\r");
    module("ftp update wifly3-475-r1955i.img\r", "downloading...\r\nFTP OK");
    // After this image the driver sends the reboot itself; the reply to the later "ftp cupdate"
    // already ends in "*Reboot*", so no command follows there.
    module("reboot\r", "*Reboot*");
    module("ver\r", "<4.75> ");
    write_dump_configuration("<4.75> ");
    // Then to 4.81.
    module("ver\r", "<4.75> ");
    // Neither the server address nor the account is set again for the second step, and no factory
    // reset comes before it.
    module("ftp cupdate wifly3-481.mif\r", "UPDATE OK\r\n*Reboot*");
    module("ver\r", "<4.81> ");
    write_dump_configuration("<4.81> ");
    mode(1);
    zt512_fw_update_t u;
    ASSERT_EQ(0, call<zt512_firmware_request>(&u)) << script_->report();
    EXPECT_TRUE(script_->failures().empty()) << script_->report() << u.log;
    EXPECT_TRUE(script_->done()) << script_->report();
    EXPECT_EQ(1, u.success) << u.log;
    EXPECT_NE(std::string::npos, u.log.find("Aktualizacja firmware do 4.75i")) << u.log;
    EXPECT_NE(std::string::npos, u.log.find("Aktualizacja firmware do 4.81")) << u.log;
    EXPECT_NE(std::string::npos, u.log.find("Aktualizacja zakonczona")) << u.log;
    // The log handed to the client never shows the FTP password.
    EXPECT_EQ(std::string::npos, u.log.find("pw-secret")) << u.log;
    // Shows that commands do reach the log, so the password check above is not met merely by a log
    // without them.
    EXPECT_NE(std::string::npos, u.log.find("ftp update wifly3-475-r1955i.img")) << u.log;
}

// A logger that keeps sending what is never the answer (requests of its own, one every 5 s):
// the driver gives the attempt up once 40 s have passed, never taking the command as done, and
// asks again; the second attempt is answered. A receive without that bound would read on and
// find the script waiting for the second attempt's command.
// A request whose records are not those of its code's row is refused (87) before anything is
// sent to the module or set for a logger: records left out, a byte short or long, a record on
// a side that has none. The clock, order and wake-up records were read at their full size
// whatever the caller handed over.
TEST_F(zt512_wifi, requests_of_other_sizes_are_refused_unsent) {
    // Plain storage for the cases to point at. The contents do not matter, since the size or the
    // presence of a record decides the refusal.
    uint8_t byte = 1;
    uint16_t word = 0;
    uint32_t dword = 0;
    zt512_data_set_t set;
    std::vector<zt512_taken_t> taken;
    std::vector<zt512_data_t> saved;
    zt512_settings_order_t settings{};
    zt512_clock_order_t clock{};
    zt512_wakeup_order_t wakeup{};
    wifly_config_t cfg{};
    zt512_net_test_t test;
    // The fields are a label, the request code, the request record with its size and the answer
    // record with its size. For the vectors, sizeof is the size of the vector object, not of its
    // elements.
    const vqx_test::request_case cases[] = {
        {"poll into nothing", ZT512_REQ_POLL, nullptr, 0, nullptr, 0},
        {"poll with a request record", ZT512_REQ_POLL, &byte, 1, &set, sizeof set},
        {"Wi-Fi read into a smaller record", ZT512_REQ_WIFI_READ, nullptr, 0, &cfg, sizeof cfg - 1},
        {"Wi-Fi write a byte long", ZT512_REQ_WIFI_WRITE, &cfg, sizeof cfg + 1, nullptr, 0},
        {"firmware into nothing", ZT512_REQ_FIRMWARE, nullptr, 0, nullptr, 0},
        {"settings a byte short", ZT512_REQ_SETTINGS, &settings, sizeof settings - 1, nullptr, 0},
        {"clock order as four bytes", ZT512_REQ_CLOCK, &clock, 4, nullptr, 0},
        {"memory cleared with one byte", ZT512_REQ_CLEAR_MEMORY, &byte, 1, nullptr, 0},
        {"alarms cleared without the logger", ZT512_REQ_CLEAR_ALARMS, nullptr, 0, nullptr, 0},
        {"errors cleared with four bytes", ZT512_REQ_CLEAR_ERRORS, &dword, 4, nullptr, 0},
        {"removal with an answer", ZT512_REQ_REMOVE, &word, 2, &word, 2},
        {"records into nothing", ZT512_REQ_RECORDS, nullptr, 0, nullptr, 0},
        {"records done without the list", ZT512_REQ_RECORDS_DONE, nullptr, 0, nullptr, 0},
        {"records done as an answer", ZT512_REQ_RECORDS_DONE, nullptr, 0, &taken, sizeof taken},
        {"restore a byte short", ZT512_REQ_RESTORE, &saved, sizeof saved - 1, nullptr, 0},
        {"automatic memory as a word", ZT512_REQ_AUTO_MEMORY, &word, 2, nullptr, 0},
        {"cancel without the logger", ZT512_REQ_CANCEL, nullptr, 0, nullptr, 0},
        {"wake-up as the logger alone", ZT512_REQ_WAKEUP, &wakeup, 2, nullptr, 0},
        {"version with one byte", ZT512_REQ_VERSION, &byte, 1, nullptr, 0},
        {"counters cleared without the logger", ZT512_REQ_CLEAR_COUNTERS, nullptr, 0, nullptr, 0},
        {"network test into a smaller record", ZT512_REQ_NET_TEST, nullptr, 0, &test,
         sizeof test - 1},
        {"module restart with a record", ZT512_REQ_MODULE_RESTART, &byte, 1, nullptr, 0},
        {"group settings without them", ZT512_REQ_SETTINGS_MANY, nullptr, 0, nullptr, 0},
        {"factory settings with an answer", ZT512_REQ_MODULE_MODE5, nullptr, 0, &byte, 1},
        {"a code without a row", 8, nullptr, 0, nullptr, 0},
    };
    // The automatic memory request changes a field of the driver instead of sending, so an empty
    // channel would not reveal that a wrongly sized one had been accepted.
    const uint8_t auto_memory = ctx()->auto_memory;
    for (const auto &rc : cases)
        EXPECT_EQ(87, call(rc)) << rc.what;
    // One check after the loop covers all the cases, as nothing clears the written text in
    // between.
    EXPECT_EQ("", script_->written());
    EXPECT_EQ(auto_memory, ctx()->auto_memory);
}

TEST_F(zt512_wifi, a_logger_that_never_answers_is_given_up_after_40_s_of_other_packets) {
    uint8_t junk[64];
    // A well-formed packet with the right session and a checksum, but of request mode and without
    // a sequence number, so it arrives intact and still is not the answer.
    ztdp_packet_init(junk, sizeof junk, ZTDP_MODE_REQUEST, ZT512_TYPE_MODE);
    ztdp_add_option(junk, sizeof junk, ZTDP_OPT_SESSION, zt512_w_session, 4);
    ztdp_add_checksum(junk, sizeof junk);
    // The length is passed explicitly because a packet may hold zero bytes, which would cut a
    // plain C string short.
    const std::string other(reinterpret_cast<char *>(junk), ztdp_packet_length(junk));
    mode(2, 0, false);
    // The eighth packet brings the wait to exactly 40 s and the ninth to 45 s. The script counts
    // as done only if the ninth is read too, so the driver must give up past 40 s and not on
    // reaching it.
    for (int i = 0; i < 9; ++i) // 45 s of packets that are no answer
        script_->pause(5000).answer(other);
    // The repeat has the same payload but sequence number 1, as the unanswered attempt used 0; the
    // mode(1) after it is number 2.
    mode(2);
    mode(1);
    const uint64_t t0 = sys_tick_ms();
    ASSERT_EQ(0, call<zt512_module_restart_request>()) << script_->report();
    EXPECT_TRUE(script_->failures().empty()) << script_->report();
    EXPECT_TRUE(script_->done()) << script_->report();
    // 9 * 5000 ms is the least the clock can have moved if the first attempt read through every
    // pause.
    EXPECT_GE(sys_tick_ms() - t0, 45000u);
}

} // namespace
