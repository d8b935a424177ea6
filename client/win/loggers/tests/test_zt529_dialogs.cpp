// The long-range radio network's name and log-settings commands over a scripted device port and
// a network record made with the shared codec: the name's rules (length in characters and in the
// name block's bytes, forbidden characters, another logger's name), the log settings' checks
// and what they write (functions 14 and 4 on the wire), the clock question beyond the window,
// and nothing written after Cancel or a refused field.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QtEndian>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "device/device_generic.h"
#include "loggers/loggers_string_ids.h"
#include "loggers/zt529_dialogs.h"
#include "srvcfg/srvcfg_string_ids.h"
#include "ui/dialog.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "zt516_test_support.h"

namespace {

using scripted_zt529 = device_test::scripted<CDeviceGeneric, device_test::script_mode::wire>;

// A long-range network of loggers (address, name, humidity) as the server publishes it, the
// device over it and the network's view the dialogs take.
struct zt529d_fixture {
    device_test::offline_site<> s{{1, "ZT529"}};
    vqxc_zt529_data_t data{};
    // Built over the site's library device, so it has to stay declared after s.
    scripted_zt529 device{s.library[1], &s.site};
    // Address 772 in decimal, as the dialog's title shows it.
    uint16_t selected = 0x0304;
    int clock_sets = 0;
    // Its functions capture this fixture by address, so the fixture must not be copied or moved
    // and has to outlive each dialog run.
    zt529_network_t network;
    zt529d_fixture()
    {
        list_init(&data.loggers, true);
        add(0x0304, "Chłodnia", true);
        // The logger without humidity, which the log settings test selects to see the options
        // hidden.
        add(9, "Mroźnia", false);
        data.revision = 1;
        device_test::record_at(s.library[1], data, VQXC_ZT529_RECORD_VERSION, 0);
        network.device = &device;
        // Read at each call, so a test can change selected after the fixture has been built.
        network.selected = [this] { return selected; };
        // Walks the record the device holds, not the fixture's data. The pointers lead into that
        // record and are good only as long as it stays in place.
        network.loggers = [this] {
            std::vector<const uint8_t *> out;
            auto *record = static_cast<vqxc_zt529_data_t *>(device.LibraryDevice()->record());
            for (list_node_t *n = list_first(&record->loggers); n != nullptr;
                 n = list_node_next(&record->loggers, n))
                out.push_back(static_cast<const vqxc_zt529_logger_t *>(list_node_data(&record->loggers, n))->bytes);
            return out;
        };
        // Succeeds by default and counts its calls. The clock test puts a failing one in its
        // place.
        network.set_clock = [this] {
            ++clock_sets;
            return true;
        };
    }
    ~zt529d_fixture() { vqxc_zt529_data_free(&data); }
    void add(uint16_t address, const char *name, bool humidity)
    {
        // Zeroed memory leaves the fields not set below at 0. The block is handed to the list and
        // released with the fixture's data, not here.
        auto *l = static_cast<uint8_t *>(std::calloc(1, VQXC_ZT529_LOGGER_SIZE));
        qToLittleEndian<int16_t>(1, l + ZT529_L_STATE);
        qToLittleEndian<uint16_t>(address, l + ZT529_L_ADDRESS);
        l[ZT529_L_HAS_HUMIDITY] = humidity ? 1 : 0;
        // Copies at most 20 bytes, not characters: a Polish letter such as ł takes two, so
        // "Chłodnia" uses nine.
        std::strncpy(reinterpret_cast<char *>(l + ZT529_L_NAME), name, 20);
        list_append(&data.loggers, l);
    }
    // Prepares the answer to function 13, which the dialog uses to read the current name. Copying
    // 21 bytes leaves the last of the block's 22 at zero.
    void name_reply(const char *name)
    {
        vqxc_zt529_name_block_t block{};
        std::strncpy(reinterpret_cast<char *>(block.bytes), name, 21);
        device.replies[13] = device_test::reply(block);
    }
};

// Each case types one name over the name that was read and presses OK. An accepted name is written
// with function 14, and a refused one leaves function 13 as the only request.
TEST(Zt529NameCommand, WritesANameThatPassesItsRules)
{
    struct name_case {
        const char *what;
        const char *typed;
        unsigned message; // 0: accepted
        const char *stored;
    };
    // Two limits apply to the length. Eleven letters ą are well below twenty characters but take
    // 22 bytes, which fills the block and leaves no room for the closing zero. Blanks are cut off
    // before storing, and the logger's own name is not taken for a duplicate.
    const name_case cases[] = {
        {"twenty characters", "Komora 1 - poziom 12", 0, "Komora 1 - poziom 12"},
        {"blanks around trimmed", "  Hala  ", 0, "Hala"},
        {"its own name", "Chłodnia", 0, "Chłodnia"},
        {"twenty-one characters", "Komora 1 - poziom 123", vqxw::IDS_ZT529_NAME_TOO_LONG, nullptr},
        {"eleven two-byte letters: 22 bytes", "ąąąąąąąąąąą", vqxw::IDS_ZT529_NAME_TOO_LONG, nullptr},
        {"a colon", "Hala:1", vqxw::IDS_SRVCFG_NAME_CHARACTERS, nullptr},
        {"a backslash", "Hala\\1", vqxw::IDS_SRVCFG_NAME_CHARACTERS, nullptr},
        {"a vertical bar", "a|b", vqxw::IDS_SRVCFG_NAME_CHARACTERS, nullptr},
        {"another logger's name", "Mroźnia", vqxw::IDS_ZT529_NAME_USED, nullptr},
    };
    for (const name_case &c : cases) {
        SCOPED_TRACE(c.what);
        zt529d_fixture f;
        f.name_reply("Chłodnia");
        QString shown, title;
        vqxw::dialog_script::run user;
        // The field is read before it is filled, so shown holds the name that came from the
        // logger.
        user.look([&](vqxw::dialog &d) {
                shown = d.Control<QLineEdit>(1861u)->text();
                title = d.windowTitle();
            })
            .fill(1861u, QString::fromUtf8(c.typed))
            .press(vqxw::IDOK);
        // A refused name keeps the dialog open, and Cancel is needed to end the run.
        if (c.message != 0)
            user.press(vqxw::IDCANCEL);
        vqxw::dialog_script script{user};
        vqxw::message_box_script boxes;
        EXPECT_EQ(Zt529RunName(f.network), c.message == 0 ? 1 : 0);
        EXPECT_EQ(shown, QStringLiteral("Chłodnia"));
        EXPECT_EQ(title, QStringLiteral("PZT529 adres 772 - Nazwa rejestratora"));
        if (c.message != 0) {
            ASSERT_EQ(boxes.boxes().size(), 1u);
            EXPECT_EQ(boxes.boxes()[0].text, vqxw::load_string(c.message));
            EXPECT_EQ(f.device.functions(), (std::vector<int>{13}));
            // Refused cases have no stored name, so the comparison below, which measures it, must
            // not be reached.
            continue;
        }
        ASSERT_EQ(f.device.functions(), (std::vector<int>{13, 14}));
        // The first four bytes are the request's length, low byte first, and count themselves: 4 +
        // 2 bytes of address = 6. The address follows as 04 03 for 0x0304.
        EXPECT_EQ(f.device.sent[0].wire, std::string("\x06\x00\x00\x00\x04\x03", 6));
        // Function 14: the address and the 22-byte block, zero-filled after the name.
        std::string block(22, '\0');
        std::memcpy(block.data(), c.stored, std::strlen(c.stored));
        EXPECT_EQ(f.device.sent[1].wire, device_test::framed(std::string("\x04\x03", 2) + block));
    }
}

// Builds the ten-byte settings block: the address in bytes 0 and 1, what the dialog edits in bytes
// 2 to 7, and two more bytes that it must hand back unchanged.
vqxc_zt529_log_settings_t zt529d_log(uint8_t on, uint8_t period, uint8_t measurement, uint8_t dp,
                                     uint8_t wm, uint8_t ent)
{
    vqxc_zt529_log_settings_t s{};
    // A default address, which a test for another logger overwrites.
    qToLittleEndian<uint16_t>(0x0304, s.bytes);
    s.bytes[2] = on, s.bytes[3] = period, s.bytes[4] = measurement;
    s.bytes[5] = dp, s.bytes[6] = wm, s.bytes[7] = ent;
    s.bytes[8] = 0x5A, s.bytes[9] = 0xA5; // kept as read
    return s;
}

constexpr int64_t kZt529dNow = 1790000000;
// Given to the command in place of the real time, so that the difference from the logger's clock
// is exact.
int64_t zt529d_now() { return kZt529dNow; }

// Every case starts from the same settings: logging on, period 15, measurement period 3 and
// options 1, 0, 1. The bytes expected in a write differ from these just where the case edits them
// or a rule changes them.
TEST(Zt529LogSettingsCommand, WritesTheLoggingAsTypedAndRefusesItsRanges)
{
    struct log_case {
        const char *what;
        uint16_t address; // the selected logger (9: without humidity)
        std::vector<std::pair<unsigned, const char *>> fills;
        std::vector<std::pair<unsigned, bool>> checks;
        unsigned message;      // 0: written
        const char *write;     // bytes 2..7 written
        bool store_hidden;
    };
    // With logging off the period goes out as 0 in place of the 15 that was read, yet the
    // measurement period is still checked. Both periods are single bytes, so 255 passes and 256 is
    // refused. A logger without humidity gets its three options cleared even though they were read
    // as 1, 0, 1.
    const log_case cases[] = {
        {"switched off: the period written as 0", 0x0304, {{3269, "5"}}, {{3276, false}}, 0,
         "\x00\x00\x05\x01\x00\x01", false},
        {"on with 1 and 255", 0x0304, {{3275, "1"}, {3269, "255"}}, {{3276, true}, {3309, true}}, 0,
         "\x01\x01\xff\x01\x01\x01", false},
        {"on again needs a period", 0x0304, {{3275, "0"}}, {{3276, true}},
         vqxw::IDS_ZT529_BAD_LOG_PERIOD, nullptr, false},
        {"a period of 256", 0x0304, {{3275, "256"}}, {{3276, true}}, vqxw::IDS_ZT529_BAD_LOG_PERIOD,
         nullptr, false},
        {"a measurement period of 0, even when off", 0x0304, {{3269, "0"}}, {{3276, false}},
         vqxw::IDS_ZT529_BAD_MEASUREMENT, nullptr, false},
        {"without humidity the options are hidden and written as 0", 9, {}, {{3276, true}}, 0,
         "\x01\x0f\x03\x00\x00\x00", true},
    };
    for (const log_case &c : cases) {
        SCOPED_TRACE(c.what);
        zt529d_fixture f;
        f.selected = c.address;
        // The logger's clock agrees with the given time, so no question about it comes before the
        // dialog.
        f.device.replies[2] = device_test::reply(vqxc_zt516_time_t{int32_t(kZt529dNow), 0});
        vqxc_zt529_log_settings_t read = zt529d_log(1, 15, 3, 1, 0, 1);
        qToLittleEndian<uint16_t>(c.address, read.bytes);
        f.device.replies[33] = device_test::reply(read);
        bool hidden = false;
        QString period, measurement;
        vqxw::dialog_script::run user;
        user.look([&](vqxw::dialog &d) {
            period = d.Control<QLineEdit>(3275u)->text();
            measurement = d.Control<QLineEdit>(3269u)->text();
            hidden = d.Control<QGroupBox>(3489u)->isHidden();
        });
        for (const auto &[id, on] : c.checks)
            user.check(id, on);
        for (const auto &[id, text] : c.fills)
            user.fill(id, QString::fromUtf8(text));
        user.press(vqxw::IDOK);
        if (c.message != 0)
            user.press(vqxw::IDCANCEL);
        vqxw::dialog_script script{user};
        vqxw::message_box_script boxes;
        EXPECT_EQ(Zt529RunLogSettings(f.network, zt529d_now), c.message == 0 ? 1 : 0);
        EXPECT_EQ(period, QStringLiteral("15"));
        EXPECT_EQ(measurement, QStringLiteral("3"));
        EXPECT_EQ(hidden, c.store_hidden);
        if (c.message != 0) {
            ASSERT_EQ(boxes.boxes().size(), 1u);
            EXPECT_EQ(boxes.boxes()[0].text, vqxw::load_string(c.message));
            // Both reads took place, the time and the settings, but the refused dialog sent no
            // write.
            EXPECT_EQ(f.device.functions(), (std::vector<int>{2, 33}));
            continue;
        }
        EXPECT_TRUE(boxes.boxes().empty());
        ASSERT_EQ(f.device.functions(), (std::vector<int>{2, 33, 4}));
        // Function 4: the block as read, bytes 2..7 as the dialog left them.
        std::string want(reinterpret_cast<const char *>(read.bytes), 10);
        // Replacing six bytes from position 2 leaves the address and the last two bytes as they
        // were read. The explicit 6 is needed because the expected bytes contain zeros.
        want.replace(2, 6, std::string(c.write, 6));
        EXPECT_EQ(f.device.last(4)->wire, device_test::framed(want));
    }
}

// Follows the steps that come before the dialog: read the time, ask if it is too far off, set the
// clock on Yes, then read the settings. A failure at any of them ends the command without a
// dialog.
TEST(Zt529LogSettingsCommand, OffersTheClockBeyondTheWindowAndStopsOnFailures)
{
    struct clock_case {
        const char *what;
        int64_t offset;
        int answer;
        bool set_fails;
        bool fail_read;
        unsigned questions;
        int clock_sets;
        std::vector<int> functions; // up to the dialog, which is cancelled
    };
    // The window includes its edge: 300 s passes and 301 s asks, whether the clock is ahead or
    // behind. No goes on to the dialog without setting the clock. If setting it fails, function 33
    // is not sent at all.
    const clock_case cases[] = {
        {"300 s off: no question", 300, vqxw::IDYES, false, false, 0, 0, {2, 33}},
        {"301 s off, Yes: set", -301, vqxw::IDYES, false, false, 1, 1, {2, 33}},
        {"301 s off, No: on to the dialog", 301, vqxw::IDNO, false, false, 1, 0, {2, 33}},
        {"the clock's setting fails: ends", 400, vqxw::IDYES, true, false, 1, 1, {2}},
        {"the settings' read fails: no dialog", 0, vqxw::IDYES, false, true, 0, 0, {2, 33}},
    };
    for (const clock_case &c : cases) {
        SCOPED_TRACE(c.what);
        zt529d_fixture f;
        f.device.replies[2] = device_test::reply(vqxc_zt516_time_t{int32_t(kZt529dNow + c.offset), 0});
        // A reply function that returns false makes the request fail, while the request itself
        // still counts as sent.
        if (c.fail_read)
            f.device.replies[33] = [](CDeviceRequest *) { return false; };
        else
            f.device.replies[33] = device_test::reply(zt529d_log(1, 15, 3, 0, 0, 0));
        if (c.set_fails)
            f.network.set_clock = [&f] {
                // The attempt is counted although it fails, which is why that case expects one
                // clock setting.
                ++f.clock_sets;
                return false;
            };
        vqxw::message_box_script boxes({c.answer});
        vqxw::dialog_script script{vqxw::dialog_script::run().press(vqxw::IDCANCEL)};
        // The result is 0 in all cases, as the dialog is either cancelled or not reached.
        EXPECT_EQ(Zt529RunLogSettings(f.network, zt529d_now), 0);
        EXPECT_EQ(boxes.boxes().size(), c.questions);
        if (c.questions > 0) {
            EXPECT_EQ(boxes.boxes()[0].text, vqxw::load_string(vqxw::IDS_ZT529_ASK_CLOCK_DIFFERS));
        }
        EXPECT_EQ(f.clock_sets, c.clock_sets);
        EXPECT_EQ(f.device.functions(), c.functions);
        // A dialog is expected where both reads were sent and the second one succeeded. The failed
        // read also sends two requests, so their number alone would not tell the two apart.
        EXPECT_EQ(script.dialogs().size(), c.functions.size() == 2 && !c.fail_read ? 1u : 0u);
    }
}

} // namespace
