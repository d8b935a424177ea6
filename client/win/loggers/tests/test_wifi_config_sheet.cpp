// The Wi-Fi module's configuration sheet of the ZT512 panel through a dialog script, run by the
// panel's own command on a scripted device port: what the pages show of the module block and
// the relay account, every refusal keeping the sheet open, OK writing the 452-byte block with
// the typed fields at their offsets (and the settings before it when the relay changed),
// "Zastosuj" writing at once, and the IPv4 edit's rule over a table of texts.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "controls/ipv4_edit.h"
#include "loggers/loggers_string_ids.h"
#include "loggers/wifi_config_sheet.h"
#include "loggers/wifi_firmware_dialog.h"
#include "loggers/zt527_device.h"
#include "loggers/zt512_device.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "device_test_support.h"
#include "zt512_test_support.h"
#include "sheet_page_control.h"

namespace {

using run = vqxw::dialog_script::run;

// Checks the parser and the formatter alone, without a dialog or a device.
TEST(Ipv4Edit, FourOctetsOrNone)
{
    const struct {
        const char *text;
        bool valid, empty;
        uint32_t address;
    } cases[] = {
        {"192.168.1.20", true, false, 0xC0A80114u},
        {" 10.0.0.1 ", true, false, 0x0A000001u},
        {"0.0.0.0", true, false, 0},
        {"255.255.255.255", true, false, 0xFFFFFFFFu},
        {"", true, true, 0},
        {"...", true, true, 0},
        {"192.168.1", false, false, 0},
        {"192.168..1", false, false, 0},
        {"192.168.1.256", false, false, 0},
        {"1.2.3.4.5", false, false, 0},
        {"1.2.3.a", false, false, 0},
        {"1.2.3.0004", false, false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const vqxw::ipv4_value v = vqxw::ipv4_parse(QString::fromUtf8(c.text));
        EXPECT_EQ(v.valid, c.valid);
        EXPECT_EQ(v.empty, c.empty);
        // A refused text promises no address, so the zeros in those rows are only fillers.
        if (c.valid) {
            EXPECT_EQ(v.address, c.address);
        }
    }
    EXPECT_EQ(vqxw::ipv4_text(0xC0A80114u), QStringLiteral("192.168.1.20"));
    EXPECT_EQ(vqxw::ipv4_text(0), QStringLiteral("0.0.0.0"));
}

// The panel on a direct link with logger 5 and a module block: addresses, a named server,
// channel 6, the external antenna, 24 Mb/s, version 4.81, a MAC; the logger's relay account
// on, with the engine's placeholder for its password.
class WifiConfigSheet : public ::testing::Test {
protected:
    WifiConfigSheet() : device_(site_.library[1], &site_.site)
    {
        // The command reaches the sheet through this global hook. It is set for each test and
        // cleared in the destructor, so one test's setting does not carry over to the next.
        zt512_wifi_config_sheet.set(&Zt512RunWifiConfigSheet);
        vqxc_zt512_logger_t l = zt512_test::logger(5, "Hala");
        l.relay_present = 1;
        l.relay_on = 1;
        std::memcpy(l.relay_account, "12345", 5);
        std::memcpy(l.relay_password, "********", 8);
        zt512_test::record_spec panel{{l}};
        panel.direct = true;
        zt512_test::publish(site_.library[1], panel);
        // The sheet works on the selected logger: its name "Hala" opens the window title, and its
        // number 5 goes into the settings that are written.
        device_.SetSelectedLogger(5);
        wifi_block_set_u32(module_, WIFI_IP, 0xC0A8010Au);
        wifi_block_set_u32(module_, WIFI_MASK, 0xFFFFFF00u);
        wifi_block_set_u32(module_, WIFI_GATEWAY, 0xC0A80101u);
        wifi_block_set_u32(module_, WIFI_DNS, 0x08080808u);
        // A named server: its address word is 0 (the name is used).
        wifi_block_set_u32(module_, WIFI_SERVER_IP, 0);
        wifi_block_set_text(module_, WIFI_SERVER_NAME, 256, QStringLiteral("dane.zaklad.pl"));
        wifi_block_set_u16(module_, WIFI_SERVER_PORT, 5000);
        wifi_block_set_text(module_, WIFI_SSID, 64, QStringLiteral("Hala WiFi"));
        wifi_block_set_text(module_, WIFI_PASSWORD, 65, QStringLiteral("tajne hasło"));
        module_.block[WIFI_CHANNEL] = 6;
        module_.block[WIFI_ANTENNA] = 1;
        module_.block[WIFI_SPEED] = 0;
        // The version is kept in hundredths, 481 being shown as 4.81.
        wifi_block_set_u16(module_, WIFI_VERSION, 481);
        wifi_block_set_text(module_, WIFI_MAC, 20, QStringLiteral("00:1e:c0:12:34:56"));
        module_.block[WIFI_MAC_VALID] = 1;
        // The writes are compared byte for byte, so this value has to come back untouched. It
        // catches a sheet that builds a new block instead of editing the one it read.
        module_.block[450] = 0x5A; // a byte no page edits
        // Every read of the module block is answered with this content, whatever was written
        // before, so a sheet opened a second time in a test starts from module_ again.
        device_.replies[ZT512_FN_WIFI_READ] = device_test::reply(module_);
    }
    ~WifiConfigSheet() override { zt512_wifi_config_sheet.clear(); }

    // The page is needed because control numbers repeat: 3267 is the DNS address on page 777 and
    // the network password on page 785. Being static, it can be called from lambdas that capture
    // nothing.
    template <class T = QWidget> static T *on(vqxw::dialog &d, unsigned page_id, unsigned control)
    {
        return sheet_page_control<T>(d, page_id, control);
    }
    // The frame around all 452 bytes of the block, so comparing it with a sent request also shows
    // a change at an offset nobody meant to touch.
    std::string block_wire(const vqxc_zt512_wifi_t &w)
    {
        return device_test::framed(std::string(reinterpret_cast<const char *>(w.block), sizeof w.block));
    }

    // Must stay declared before device_: members are built in the order of declaration, and
    // device_ is built from the site and its library.
    device_test::offline_site<> site_{{{1, "ZT512"}}};
    device_test::wire_scripted<CDeviceZT512> device_;
    vqxc_zt512_wifi_t module_{};
};

TEST_F(WifiConfigSheet, PagesShowTheBlockAndTheRelayAccount)
{
    std::vector<QString> seen;
    // The flags start with the opposite of what is expected, slow included, so a look step that
    // never ran would fail the checks below.
    bool addresses_enabled = false, password_masked = false, shown_clear = false;
    QString channel;
    int channels = 0;
    bool external = false, slow = true;
    run user;
    user.look([&](vqxw::dialog &d) {
            seen.push_back(d.windowTitle());
            // The order of these numbers is the order of the expected list further down: address,
            // mask, gateway, DNS, server, port, MAC, relay account, relay password.
            for (unsigned id : {3262u, 3263u, 3264u, 3267u, 3306u, 3266u, 3309u, 3308u, 3307u})
                seen.push_back(on<QLineEdit>(d, 777, id)->text());
            addresses_enabled = on(d, 777, 3262)->isEnabled();
            seen.push_back(on<QLineEdit>(d, 785, 3270)->text());
            seen.push_back(on<QLineEdit>(d, 785, 3267)->text());
            password_masked = on<QLineEdit>(d, 785, 3267)->echoMode() == QLineEdit::Password;
            // Ticking this box turns the network password from masked to readable at once, so the
            // echo mode is read both before and after.
            on<QCheckBox>(d, 785, 3309)->setChecked(true);
            shown_clear = on<QLineEdit>(d, 785, 3267)->echoMode() == QLineEdit::Normal;
            auto *box = on<QComboBox>(d, 785, 2805);
            channel = box->currentText();
            channels = box->count();
            external = on<QRadioButton>(d, 785, 3312)->isChecked();
            slow = on<QRadioButton>(d, 785, 3313)->isChecked();
            seen.push_back(on<QLabel>(d, 3173, 3673)->text());
            seen.push_back(QString::number(on<QLineEdit>(d, 777, 3307)->echoMode() == QLineEdit::Password));
        })
        .press(vqxw::IDCANCEL);
    // The script has to exist before the command runs, since ExecuteCommand returns only after the
    // sheet has closed. What the sheet showed is therefore copied into locals and compared
    // afterwards.
    vqxw::dialog_script script{user};
    vqxw::message_box_script boxes;
    EXPECT_EQ(device_.ExecuteCommand(ZT512_CMD_WIFI_CONFIG, 0, 0), 1);
    EXPECT_TRUE(boxes.boxes().empty()) << device_test::boxes(boxes);
    EXPECT_EQ(seen, (std::vector<QString>{"Hala - Konfiguracja modułu WIFI", "192.168.1.10", "255.255.255.0",
                                          "192.168.1.1", "8.8.8.8", "dane.zaklad.pl", "5000",
                                          "00:1e:c0:12:34:56", "12345", "********", "Hala WiFi",
                                          "tajne hasło", "4.81", "1"}));
    EXPECT_TRUE(addresses_enabled);
    EXPECT_TRUE(password_masked);
    EXPECT_TRUE(shown_clear);
    EXPECT_EQ(channel, QStringLiteral("6"));
    // The first entry is the automatic choice, stored as channel 0, which leaves thirteen numbered
    // channels.
    EXPECT_EQ(channels, 14);
    EXPECT_TRUE(external);
    EXPECT_FALSE(slow);
    EXPECT_EQ(device_.functions(), std::vector<int>{ZT512_FN_WIFI_READ}); // Cancel writes nothing
}

TEST_F(WifiConfigSheet, EachRefusalKeepsTheSheetOpen)
{
    using step = std::function<void(vqxw::dialog &)>;
    // Each case spoils one field of an otherwise good sheet, so the message can only come from
    // that field. The limits shown: an SSID of spaces counts as empty, 64 characters are too many,
    // a port is 1 to 65535, and a relay account of 6 is too long. A server text that looks like an
    // address but has an octet of 300 is refused instead of being taken for a name.
    const struct {
        const char *what;
        step edit;
        unsigned message;
    } cases[] = {
        {"empty SSID", [](vqxw::dialog &d) { on<QLineEdit>(d, 785, 3270)->setText("  "); },
         vqxw::IDS_WIFI_CFG_NO_SSID},
        {"no channel", [](vqxw::dialog &d) { on<QComboBox>(d, 785, 2805)->setCurrentIndex(-1); },
         vqxw::IDS_WIFI_CFG_NO_CHANNEL},
        {"SSID of 64", [](vqxw::dialog &d) { on<QLineEdit>(d, 785, 3270)->setText(QString(64, 'x')); },
         vqxw::IDS_WIFI_CFG_TEXT_LONG},
        {"three octets", [](vqxw::dialog &d) { on<QLineEdit>(d, 777, 3262)->setText("192.168.1"); },
         vqxw::IDS_WIFI_CFG_BAD_ADDRESS},
        {"octet 256", [](vqxw::dialog &d) { on<QLineEdit>(d, 777, 3264)->setText("192.168.1.256"); },
         vqxw::IDS_WIFI_CFG_BAD_ADDRESS},
        {"server octet 300", [](vqxw::dialog &d) { on<QLineEdit>(d, 777, 3306)->setText("10.0.0.300"); },
         vqxw::IDS_WIFI_CFG_BAD_SERVER},
        {"port 0", [](vqxw::dialog &d) { on<QLineEdit>(d, 777, 3266)->setText("0"); }, vqxw::IDS_WIFI_CFG_BAD_PORT},
        {"port 65536", [](vqxw::dialog &d) { on<QLineEdit>(d, 777, 3266)->setText("65536"); },
         vqxw::IDS_WIFI_CFG_BAD_PORT},
        {"account of 6", [](vqxw::dialog &d) { on<QLineEdit>(d, 777, 3308)->setText("123456"); },
         vqxw::IDS_WIFI_CFG_RELAY_LONG},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Requests pile up across the cases, so the list is emptied for functions() to show this
        // case alone.
        device_.sent.clear();
        run user;
        // OK and Apply must both refuse. Apply and Cancel can only be pressed because the refused
        // OK left the sheet open, and the final result is then IDCANCEL.
        user.look(c.edit).press(vqxw::IDOK).press(vqxw::ID_APPLY_NOW).press(vqxw::IDCANCEL);
        vqxw::dialog_script script{user};
        vqxw::message_box_script boxes;
        EXPECT_EQ(device_.ExecuteCommand(ZT512_CMD_WIFI_CONFIG, 0, 0), 1);
        ASSERT_EQ(script.dialogs().size(), 1u);
        EXPECT_EQ(script.dialogs()[0].result, vqxw::IDCANCEL);
        ASSERT_EQ(boxes.boxes().size(), 2u) << device_test::boxes(boxes); // OK, then Apply
        EXPECT_EQ(boxes.boxes()[0].text, vqxw::load_string(c.message));
        EXPECT_EQ(boxes.boxes()[1].text, vqxw::load_string(c.message));
        EXPECT_EQ(device_.functions(), std::vector<int>{ZT512_FN_WIFI_READ});
    }
}

TEST_F(WifiConfigSheet, OkWritesTheTypedFieldsAtTheirOffsets)
{
    run user;
    user.look([](vqxw::dialog &d) {
            on<QLineEdit>(d, 777, 3262)->setText("10.1.2.3");
            on<QLineEdit>(d, 777, 3263)->setText("255.255.0.0");
            on<QLineEdit>(d, 777, 3264)->setText(""); // none: 0
            on<QLineEdit>(d, 777, 3267)->setText("10.1.0.254");
            on<QLineEdit>(d, 777, 3306)->setText(" 192.168.1.20 ");
            on<QLineEdit>(d, 777, 3266)->setText("19522");
            on<QCheckBox>(d, 777, 2920)->setChecked(false); // relay off
            on<QLineEdit>(d, 785, 3270)->setText(" Biuro ");
            on<QLineEdit>(d, 785, 3267)->setText(" nowe ");
            on<QComboBox>(d, 785, 2805)->setCurrentIndex(0); // automatic
            on<QRadioButton>(d, 785, 3311)->setChecked(true);
            on<QRadioButton>(d, 785, 3313)->setChecked(true);
        })
        .press(vqxw::IDOK);
    vqxw::dialog_script script{user};
    vqxw::message_box_script boxes;
    EXPECT_EQ(device_.ExecuteCommand(ZT512_CMD_WIFI_CONFIG, 0, 0), 1);
    EXPECT_TRUE(boxes.boxes().empty()) << device_test::boxes(boxes);
    // The logger's settings go out before the module block. They are there only because the relay
    // was switched off; the second part of this test has no such request.
    ASSERT_EQ(device_.functions(), (std::vector<int>{ZT512_FN_WIFI_READ, ZT512_FN_SETTINGS, ZT512_FN_WIFI_WRITE}));
    // Starts from the block that was read, so all bytes not changed below are expected back as
    // they were.
    vqxc_zt512_wifi_t want = module_;
    const uint8_t words[] = {
        0x03, 0x02, 0x01, 0x0A, // 10.1.2.3, first octet most significant
        0x00, 0x00, 0xFF, 0xFF, // 255.255.0.0
        0x00, 0x00, 0x00, 0x00, // gateway left empty
        0xFE, 0x00, 0x01, 0x0A, // DNS 10.1.0.254
        0x14, 0x01, 0xA8, 0xC0, // the server as an address
    };
    std::memcpy(want.block, words, sizeof words);
    // A server is stored as an address or as a name, never both here: a typed address fills the
    // word and wipes the 256 bytes of the old name.
    std::memset(want.block + WIFI_SERVER_NAME, 0, 256); // and no name
    // 19522 is 0x4C42, low byte first.
    want.block[WIFI_SERVER_PORT] = 0x42;
    want.block[WIFI_SERVER_PORT + 1] = 0x4C; // 19522
    want.block[WIFI_DHCP] = 0;
    // The whole field is cleared before the new text, since "Biuro" is shorter than "Hala WiFi"
    // and the tail of the old name must not survive. The outer spaces of the SSID are dropped,
    // unlike those of the password.
    std::memset(want.block + WIFI_SSID, 0, 64);
    std::memcpy(want.block + WIFI_SSID, "Biuro", 5);
    std::memset(want.block + WIFI_PASSWORD, 0, 65);
    std::memcpy(want.block + WIFI_PASSWORD, " nowe ", 6); // the password as typed
    want.block[WIFI_CHANNEL] = 0;
    want.block[WIFI_ANTENNA] = 0;
    want.block[WIFI_SPEED] = 1;
    EXPECT_EQ(device_.last(ZT512_FN_WIFI_WRITE)->wire, block_wire(want));
    // The relay off: account and password cleared, "present" kept, "on" cleared.
    const auto settings = device_.last(ZT512_FN_SETTINGS)->as<vqxc_zt512_settings_t>();
    EXPECT_EQ(settings.relay_present, 1);
    EXPECT_EQ(settings.relay_on, 0);
    // Compares the full 6 and 24 bytes, so remains of the old account after a first zero would
    // also show.
    EXPECT_EQ(std::string(settings.relay_account, 6), std::string(6, '\0'));
    EXPECT_EQ(std::string(settings.relay_password, 24), std::string(24, '\0'));
    // The change flags tell which part of the settings is meant: the relay part here, with the
    // configuration part left alone.
    EXPECT_EQ(settings.change_relay, 1);
    EXPECT_EQ(settings.change_config, 0);

    // DHCP ticked: the addresses stay as read; the relay's placeholder goes back unchanged, so
    // the settings are not written.
    device_.sent.clear();
    run dhcp;
    dhcp.look([](vqxw::dialog &d) {
            // The address typed after ticking DHCP must not reach the block; only the DHCP byte
            // differs from what was read.
            on<QCheckBox>(d, 777, 3305)->setChecked(true);
            on<QLineEdit>(d, 777, 3262)->setText("1.1.1.1");
        })
        .press(vqxw::IDOK);
    vqxw::dialog_script second{dhcp};
    EXPECT_EQ(device_.ExecuteCommand(ZT512_CMD_WIFI_CONFIG, 0, 0), 1);
    ASSERT_EQ(device_.functions(), (std::vector<int>{ZT512_FN_WIFI_READ, ZT512_FN_WIFI_WRITE}));
    vqxc_zt512_wifi_t kept = module_;
    kept.block[WIFI_DHCP] = 1;
    EXPECT_EQ(device_.last(ZT512_FN_WIFI_WRITE)->wire, block_wire(kept));
}

TEST_F(WifiConfigSheet, ApplyWritesAtOnceAndTellsAFailure)
{
    run user;
    // Only the relay account is edited. The module block is still written by Apply, with its
    // content unchanged.
    user.look([](vqxw::dialog &d) { on<QLineEdit>(d, 777, 3308)->setText("777"); })
        .press(vqxw::ID_APPLY_NOW)
        .press(vqxw::IDCANCEL);
    {
        // The inner scope ends this script and its message boxes before the second pair is set up
        // for the failing write.
        vqxw::dialog_script script{user};
        vqxw::message_box_script boxes;
        EXPECT_EQ(device_.ExecuteCommand(ZT512_CMD_WIFI_CONFIG, 0, 0), 1);
        EXPECT_TRUE(boxes.boxes().empty()) << device_test::boxes(boxes);
    }
    // Apply: the changed relay account, then the block; Cancel afterwards writes nothing more.
    ASSERT_EQ(device_.functions(), (std::vector<int>{ZT512_FN_WIFI_READ, ZT512_FN_SETTINGS, ZT512_FN_WIFI_WRITE}));
    const auto settings = device_.last(ZT512_FN_SETTINGS)->as<vqxc_zt512_settings_t>();
    EXPECT_EQ(settings.serial, 5);
    EXPECT_EQ(std::string(settings.relay_account), "777");
    // The placeholder goes back as it was read, next to the new account, so a change of account
    // alone does not clear the password.
    EXPECT_EQ(std::string(settings.relay_password), "********");
    EXPECT_EQ(device_.last(ZT512_FN_WIFI_WRITE)->wire, block_wire(module_));

    // A failed block write: the sheet's error box after the request's own, the sheet kept.
    device_.sent.clear();
    // Only the block write fails; the read answer from the fixture stays, so the sheet still
    // opens.
    device_.replies[ZT512_FN_WIFI_WRITE] = [](CDeviceRequest *) { return false; };
    run failing;
    failing.press(vqxw::ID_APPLY_NOW).press(vqxw::IDCANCEL);
    vqxw::dialog_script script{failing};
    vqxw::message_box_script boxes;
    EXPECT_EQ(device_.ExecuteCommand(ZT512_CMD_WIFI_CONFIG, 0, 0), 1);
    ASSERT_FALSE(boxes.boxes().empty());
    // Only the last box is pinned, because the failed request puts up its own message first.
    EXPECT_EQ(boxes.boxes().back().text, vqxw::load_string(vqxw::IDS_WIFI_CFG_WRITE_FAILED));
    EXPECT_EQ(script.dialogs()[0].result, vqxw::IDCANCEL);
}

} // namespace

namespace {

// The ZT527 system on a direct link: its sheet over the ZT527's settings block (the relay
// fields at 99..130, the change flags at 131..133, the logger number at 134) and its firmware
// dialog with its own caption.
TEST(Zt527WifiConfigSheet, RelayOffInTheBlockAndTheFirmwareDialog)
{
    // This test has no fixture, so it sets both global hooks itself and clears them at its end.
    zt527_wifi_config_sheet.set(&Zt527RunWifiConfigSheet);
    zt527_firmware_dialog.set(&Zt527RunFirmwareDialog);
    device_test::offline_site<> s({{1, "ZT527"}});
    device_test::wire_scripted<CDeviceZT527> device(s.library[1], &s.site);
    // Built by hand at the offsets of the ZT527 block: the number in byte 0, the relay flags at
    // 577 and 578, the account from 579 and the password from 585.
    vqxc_zt527_logger_t l{};
    l.block[0] = 31;
    l.block[ZT527_B_STATE] = 2;
    std::strcpy(reinterpret_cast<char *>(l.block + ZT527_B_NAME), "Stacja");
    l.block[577] = l.block[578] = 1; // relay present and on
    std::memcpy(l.block + 579, "54321", 5);
    std::memcpy(l.block + 585, "********", 8);
    vqxc_zt512_data_t data{};
    list_init(&data.loggers, true);
    // The list holds pointers, so the logger is copied to the heap. Nothing here frees the copy on
    // its own; vqxc_zt512_data_free releases the data as a whole.
    auto *copy = static_cast<vqxc_zt527_logger_t *>(std::malloc(sizeof l));
    *copy = l;
    list_append(&data.loggers, copy);
    data.revision = data.changes = 1;
    data.direct = 1;
    device_test::record(s.library[1], data, 0);
    // The test goes on reading logger 31 from the device after this, so it relies on record having
    // taken its own copy of the data.
    vqxc_zt512_data_free(&data);
    device.SetSelectedLogger(31);
    vqxc_zt512_wifi_t module{};
    wifi_block_set_u16(module, WIFI_VERSION, 481);
    wifi_block_set_text(module, WIFI_SSID, 64, QStringLiteral("Pole"));
    wifi_block_set_u16(module, WIFI_SERVER_PORT, 5000);
    device.replies[ZT512_FN_WIFI_READ] = device_test::reply(module);

    QString title, group, account;
    run user;
    user.look([&](vqxw::dialog &d) {
            title = d.windowTitle();
            // The script hands over a plain dialog; the cast is needed to find pages by their
            // template numbers and relies on this command opening a property sheet.
            auto &sheet = static_cast<vqxw::property_sheet &>(d);
            vqxw::property_page *net = sheet.GetPage(sheet.FindPage(CDialogZT527Config::IDD_NET));
            // A fatal check inside the lambda leaves only the lambda, so the script carries on
            // with the OK press.
            ASSERT_NE(net, nullptr);
            group = net->findChild<QGroupBox *>(QStringLiteral("id3261"))->title();
            account = net->Control<QLineEdit>(CDialogZT512ConfigNet::IDC_ACCOUNT)->text();
            net->Control<QCheckBox>(CDialogZT512ConfigNet::IDC_RELAY)->setChecked(false);
            EXPECT_GE(sheet.FindPage(CDialogZT527Config::IDD_INFO), 0);
        })
        .press(vqxw::IDOK);
    {
        vqxw::dialog_script script{user};
        vqxw::message_box_script boxes;
        ASSERT_TRUE(device.IsCommandEnabled(ZT527_CMD_WIFI_CONFIG, 0));
        EXPECT_EQ(device.ExecuteCommand(ZT527_CMD_WIFI_CONFIG, 0, 0), 1);
        EXPECT_TRUE(boxes.boxes().empty()) << device_test::boxes(boxes);
    }
    EXPECT_EQ(title, QStringLiteral("Stacja - Konfiguracja modułu WIFI"));
    EXPECT_EQ(group, QStringLiteral("Adres rejestratora ZT-527"));
    EXPECT_EQ(account, QStringLiteral("54321"));
    // The same functions in the same order as for the ZT512; only the layout of the settings
    // differs.
    ASSERT_EQ(device.functions(), (std::vector<int>{ZT512_FN_WIFI_READ, ZT512_FN_SETTINGS, ZT512_FN_WIFI_WRITE}));
    const auto written = device.last(ZT512_FN_SETTINGS)->as<vqxc_zt527_settings_t>();
    // The 32 bytes are present (1), on (1), account (6) and password (24). With the relay switched
    // off only the first stays 1.
    std::string relay(reinterpret_cast<const char *>(written.block + 99), 32);
    EXPECT_EQ(relay, std::string("\x01", 1) + std::string(31, '\0')); // present kept, the rest cleared
    // Switching the relay off raises the flag at 133 and leaves the one at 131 at 0. Byte 134
    // carries the number of the logger, 31.
    EXPECT_EQ(written.block[131], 0);
    EXPECT_EQ(written.block[133], 1);
    EXPECT_EQ(written.block[134], 31);

    // The firmware dialog of an old module, the update declined: the block read again.
    wifi_block_set_u16(module, WIFI_VERSION, 400);
    // Set again after the version was lowered to 400, so that the dialog reads the old version.
    device.replies[ZT512_FN_WIFI_READ] = device_test::reply(module);
    device.sent.clear();
    QString fw_title;
    run fw;
    fw.look([&](vqxw::dialog &d) { fw_title = d.windowTitle(); })
        .press(CDialogZT512Firmware::IDC_UPDATE)
        .press(vqxw::IDOK);
    vqxw::dialog_script script{fw};
    // Answers No to the question raised by the update button, so nothing is sent to the module; OK
    // then closes the dialog.
    vqxw::message_box_script boxes({vqxw::IDNO});
    ASSERT_TRUE(device.IsCommandEnabled(ZT527_CMD_FIRMWARE, 0));
    EXPECT_EQ(device.ExecuteCommand(ZT527_CMD_FIRMWARE, 0, 0), 1);
    EXPECT_EQ(fw_title, QStringLiteral("Stacja - ZT-527: Aktualizacja firmware WiFi"));
    EXPECT_EQ(script.dialogs().at(0).template_id, 3177u);
    // One read on opening and one after the declined update, with no write between them.
    EXPECT_EQ(device.functions(), (std::vector<int>{ZT512_FN_WIFI_READ, ZT512_FN_WIFI_READ}));
    zt527_wifi_config_sheet.clear();
    zt527_firmware_dialog.clear();
}

} // namespace
