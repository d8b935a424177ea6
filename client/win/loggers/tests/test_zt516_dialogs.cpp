// The radio network's read-only, power, voltage-scaling and simulator dialogs over a scripted
// device port: the requests each command sends, byte for byte as they go on the wire (both
// models where the dialog serves both), what the dialogs show of the replies and the logger's
// entry, the fields they refuse with their messages, and nothing written on Cancel or after a
// refused field.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTreeWidget>

#include <functional>
#include <string>
#include <vector>

#include "controls/format.h"
#include "device/device_string_ids.h"
#include "loggers/loggers_string_ids.h"
#include "loggers/zt516_device.h"
#include "loggers/zt516_dialog_support.h"
#include "loggers/zt516_channel_dialogs.h"
#include "loggers/zt516_info_dialogs.h"
#include "loggers/zt516_power_dialogs.h"
#include "loggers/zt516_simulator_dialogs.h"
#include "loggers/zt516_voltage_dialog.h"
#include "ui/dialog.h"
#include "ui/message_box.h"
#include "zt516_test_support.h"

namespace {

using zt516_test::network;
using wire_zt516 = device_test::scripted<CDeviceZT516, device_test::script_mode::wire>;
using wire_zt516_generic = device_test::scripted<CDeviceGeneric, device_test::script_mode::wire>;

// Takes ints so that values above 127 can be written without a cast each, and appends them one at
// a time, so zero bytes are kept and do not end the string.
std::string zt516dlg_bytes(std::initializer_list<int> bytes)
{
    std::string out;
    for (int b : bytes)
        out += static_cast<char>(b);
    return out;
}

// The wire of a request: its total length (itself included) and the bytes.
std::string zt516dlg_wire(std::initializer_list<int> bytes)
{
    return device_test::framed(zt516dlg_bytes(bytes));
}

// Expected numbers are written with a comma and changed to the decimal separator in force, so
// "-12,50 " also matches where the separator is a point. Every comma in the text is replaced, so
// it suits bare numbers and not sentences.
QString zt516dlg_sep(const char *text)
{
    QString t = QString::fromUtf8(text);
    t.replace(QLatin1Char(','), QLatin1Char(FormatDecimalSeparator()));
    return t;
}

// A network of one device with a logger at address 33 (answering), whose block the test sets.
struct zt516dlg_fixture {
    // Registers the dialogs for the life of the fixture. Without them a dialog command stays
    // disabled and returns 0. Being declared first, it is destroyed last, after the device that
    // uses it.
    zt516_test::registered_dialogs dialogs;
    device_test::offline_site<> s{{{1, "ZT516"}}};
    wire_zt516 device{s.library[1], &s.site};
    network net;
    // Points at the logger's entry inside net, so net has to be declared before it. Tests write
    // the entry's bytes first and then call send(), which is what hands the record to the device.
    uint8_t *logger = net.add(33);
    void send() { net.send(s.library[1], 1); }
};

// Both models share the reply structure and the fields on screen, and differ in the function that
// reads it (25 or 20) and the dialog template (613 or 942).
TEST(Zt516Dialogs, InterfaceInformationShowsTheReplyOfEitherModel)
{
    const struct {
        const char *what;
        zt516_radio_model model;
        int function;
        const char *title;
    } cases[] = {
        {"ZT516", zt516_radio_model::zt516, 25, "PZT516 - Interfejs: Informacje"},
        {"long range", zt516_radio_model::long_range, 20, "PZT516 - Interfejs: Informacje"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        zt516dlg_fixture f;
        f.send();
        // The values are channel 7, address 0x0519, power code 192, firmware 10203, protocol 0 and
        // serial number 48123. All differ, so a field shown in the wrong place would be noticed.
        vqxc_radio_interface_info_t info{7, 0x0519, 192, 10203, 0, 48123};
        f.device.replies[c.function] = device_test::reply(info);
        zt516_radio_target t = Zt516RadioTarget(f.device);
        t.model = c.model;
        QString shown[6];
        vqxw::dialog_script script{vqxw::dialog_script::run().look([&](vqxw::dialog &d) {
            shown[0] = d.windowTitle();
            // The order of these ids fixes what shown[1] to shown[5] mean: protocol, serial
            // number, firmware, address and channel.
            const unsigned ids[] = {2305, 2303, 2306, 1862, 2355};
            for (int i = 0; i < 5; ++i)
                shown[i + 1] = d.Control<QLineEdit>(ids[i])->text();
        }).press(vqxw::IDOK)};
        EXPECT_EQ(Zt516RunInterfaceInfo(t), 1);
        EXPECT_EQ(f.device.functions(), std::vector<int>{c.function});
        ASSERT_EQ(script.dialogs().size(), 1u);
        EXPECT_EQ(script.dialogs()[0].template_id,
                  c.model == zt516_radio_model::zt516 ? 613u : 942u);
        EXPECT_EQ(shown[0], QString::fromUtf8(c.title));
        // Protocol 0 reads 0.0.0; the firmware 10203 reads 1.2.3.
        EXPECT_EQ(shown[1], QStringLiteral("0.0.0"));
        EXPECT_EQ(shown[2], QStringLiteral("48123"));
        EXPECT_EQ(shown[3], QStringLiteral("1.2.3"));
        // The address is shown in decimal: 0x0519 is 5 * 256 + 25 = 1305.
        EXPECT_EQ(shown[4], QStringLiteral("1305"));
        EXPECT_EQ(shown[5], QStringLiteral("7"));
    }
    // A failed read shows no dialog.
    zt516dlg_fixture f;
    f.send();
    // This dialog needs its reply to open at all, unlike the channel dialogs, which open with
    // empty levels after a failed read.
    f.device.replies[25] = [](CDeviceRequest *) { return false; };
    vqxw::dialog_script script;
    EXPECT_EQ(Zt516RunInterfaceInfo(Zt516RadioTarget(f.device)), 0);
    EXPECT_TRUE(script.dialogs().empty());
}

TEST(Zt516Dialogs, InterfaceInformationCodecsTakeTheFieldsInWireOrder)
{
    // The ZT516's carries the power code after the address; the long-range one does not.
    const std::string zt516 = zt516dlg_bytes({7, 0x19, 0x05, 0xC0, 0xDB, 0x27, 0, 0, 0xFB, 0xBB});
    // Multi-byte fields are little-endian: DB 27 is 0x27DB = 10203, the firmware, and FB BB is
    // 0xBBFB = 48123, the serial number. The two zeros between them are the protocol. Without the
    // power byte this block has nine bytes against ten, so every field after the address sits one
    // byte earlier.
    const std::string lr = zt516dlg_bytes({7, 0x19, 0x05, 0xDB, 0x27, 0, 0, 0xFB, 0xBB});
    const struct {
        std::string bytes;
        CDeviceCodec codec;
    } cases[] = {{zt516, vqxc_zt516_interface_info_serialize},
                 {lr, vqxc_zt529_interface_info_serialize}};
    for (const auto &[bytes, codec] : cases) {
        pbuf_t pb;
        pbuf_init(&pb);
        ASSERT_EQ(pbuf_put_bytes(&pb, bytes.data(), static_cast<uint32_t>(bytes.size())), 0);
        // Writing the bytes leaves the buffer's position behind them, so it must go back to the
        // start before decoding.
        pbuf_rewind(&pb);
        vqxc_radio_interface_info_t info{};
        ASSERT_EQ(codec(&pb, PBUF_MODE_DECODE, &info, 1, nullptr), 0);
        pbuf_free(&pb);
        // The power code is not compared, because just one of the two blocks carries it and the
        // same checks run for both.
        EXPECT_EQ(info.channel, 7);
        EXPECT_EQ(info.address, 0x0519);
        EXPECT_EQ(info.firmware, 10203);
        EXPECT_EQ(info.protocol, 0);
        EXPECT_EQ(info.serial, 48123);
    }
}

// The counter is read from the selected logger, so the request carries its address: 33 goes out as
// 21 00 behind the length of 6. The models differ in function, 4 or 2, and in template.
TEST(Zt516Dialogs, MinuteCounterReadsTheSelectedLoggersClock)
{
    const struct {
        zt516_radio_model model;
        int function;
        unsigned idd;
    } cases[] = {{zt516_radio_model::zt516, 4, 616}, {zt516_radio_model::long_range, 2, 940}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.function);
        zt516dlg_fixture f;
        f.send();
        // 65535 fills sixteen bits, so a counter taken as a signed value would show as -1 and fail
        // the check.
        f.device.replies[c.function] = device_test::reply(vqxc_zt516_time_t{1700000000, 65535});
        zt516_radio_target t = Zt516RadioTarget(f.device);
        t.model = c.model;
        QString title, counter;
        vqxw::dialog_script script{vqxw::dialog_script::run().look([&](vqxw::dialog &d) {
            title = d.windowTitle();
            counter = d.Control<QLineEdit>(2356)->text();
        })};
        EXPECT_EQ(Zt516RunClockCounter(t), 1);
        ASSERT_EQ(f.device.sent.size(), 1u);
        EXPECT_EQ(f.device.sent[0].function, c.function);
        EXPECT_EQ(f.device.sent[0].wire, zt516dlg_wire({33, 0}));
        ASSERT_EQ(script.dialogs().size(), 1u);
        EXPECT_EQ(script.dialogs()[0].template_id, c.idd);
        EXPECT_EQ(title, QStringLiteral("PZT516 adres 33 - Licznik minut"));
        EXPECT_EQ(counter, QStringLiteral("65535"));
    }
    // Without communication: the message 5124 and nothing sent.
    zt516dlg_fixture f;
    // The third argument is the device's state; 3 stands for a device that is not working. The
    // dialog code finds this out before sending anything, so the user gets the message and the
    // call returns 0.
    f.net.send(f.s.library[1], 1, 3);
    vqxw::message_box_script boxes({vqxw::IDOK});
    vqxw::dialog_script script;
    EXPECT_EQ(Zt516RunClockCounter(Zt516RadioTarget(f.device)), 0);
    EXPECT_TRUE(f.device.sent.empty());
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_TRUE(boxes.boxes()[0].text.contains(QStringLiteral("brak poprawnej komunikacji")));
}

// --- transmit power ---------------------------------------------------------------------------

// The ticked button's index (-1: none).
int zt516dlg_ticked(vqxw::dialog &d)
{
    // Goes through the dialog's own table of buttons, so the index returned here is the one the
    // ticked and choose columns below use.
    for (int i = 0; i < 5; ++i)
        if (d.Control<QRadioButton>(kZt516PowerButtons[i])->isChecked())
            return i;
    return -1;
}

// The logger's present code comes from its entry in the record, so no read goes out first: an
// accepted OK sends one request, the write, and every other ending sends none.
TEST(Zt516Dialogs, LoggerPowerShowsItsCodeAndWritesTheChosenOne)
{
    // Taken together, the cases tie the buttons to their codes: 0 is 104, 1 is 96, 2 is 132, 3 is
    // 200 and 4 is 192. The codes do not rise with the power, as +7 dBm is 200 and +10 dBm is 192,
    // so they cannot be ordered or computed from the index.
    const struct {
        const char *what;
        int code;       // byte 142 of the entry
        int ticked;     // the button shown ticked
        int choose;     // the button the user ticks (-1: none)
        bool ok;
        int written;    // the code written (-1: nothing)
        int refusals;   // the message 127 shown
    } cases[] = {
        {"the recommended level kept", 96, 1, -1, true, 96, 0},
        {"+10 dBm chosen", 104, 0, 4, true, 192, 0},
        {"+7 dBm", 200, 3, -1, true, 200, 0},
        {"a code outside the table: none ticked, OK refused", 1, -1, -1, true, -1, 1},
        {"a code outside the table, then a choice", 77, -1, 2, true, 132, 0},
        {"cancelled", 96, 1, 4, false, -1, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        zt516dlg_fixture f;
        f.logger[ZT516_L_POWER] = static_cast<uint8_t>(c.code);
        f.send();
        // Neither a button's index nor the -1 for "none ticked", so a look step that did not run
        // cannot pass for a dialog without a choice.
        int ticked = -2;
        QString title;
        vqxw::dialog_script::run user;
        user.look([&](vqxw::dialog &d) {
            ticked = zt516dlg_ticked(d);
            title = d.windowTitle();
        });
        // The steps are added one by one because a case may leave the buttons alone; then OK has
        // to work with what the dialog showed by itself.
        if (c.choose >= 0)
            user.check(kZt516PowerButtons[c.choose], true);
        user.press(c.ok ? vqxw::IDOK : vqxw::IDCANCEL);
        vqxw::dialog_script script{user};
        vqxw::message_box_script boxes;
        EXPECT_EQ(f.device.ExecuteCommand(ZT516_CMD_POWER, 0, 0), c.written >= 0 ? 1 : 0);
        EXPECT_EQ(ticked, c.ticked);
        EXPECT_EQ(title, QStringLiteral("PZT516 adres 33 - Ustawienia zaawansowane"));
        ASSERT_EQ(script.dialogs().size(), 1u);
        // A refused OK is counted by the dialog script and also shows its message, so both counts
        // must match the case.
        EXPECT_EQ(script.dialogs()[0].refused, c.refusals);
        ASSERT_EQ(boxes.boxes().size(), size_t(c.refusals));
        if (c.refusals > 0) {
            EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("Należy wybrać moc sygnału wyjściowego"));
        }
        if (c.written < 0) {
            EXPECT_TRUE(f.device.sent.empty());
            continue;
        }
        ASSERT_EQ(f.device.sent.size(), 1u);
        EXPECT_EQ(f.device.sent[0].function, 23);
        // The address comes first and the code is a single byte: +10 dBm for logger 33 is 07 00 00
        // 00 21 00 C0 with its length.
        EXPECT_EQ(f.device.sent[0].wire, zt516dlg_wire({33, 0, c.written}));
    }
}

// Unlike the logger's, the interface's power is not taken from the record: function 22 reads it
// before the dialog opens and 24 writes it back.
TEST(Zt516Dialogs, InterfacePowerReadsTheInterfaceAndWritesItsCode)
{
    zt516dlg_fixture f;
    f.send();
    // The fields are channel 3, address 0x0519 and power code 192, and 192 ticks button 4.
    f.device.replies[22] = device_test::reply(vqxc_radio_interface_settings_t{3, 0x0519, 192});
    int ticked = -2;
    QString recommended, title;
    vqxw::dialog_script script{vqxw::dialog_script::run()
                                   .look([&](vqxw::dialog &d) {
                                       ticked = zt516dlg_ticked(d);
                                       recommended = d.Control<QRadioButton>(2357)->text();
                                       title = d.windowTitle();
                                   })
                                   .check(2378, true)
                                   .press(vqxw::IDOK)};
    EXPECT_EQ(f.device.ExecuteCommand(ZT516_CMD_INTERFACE_POWER, 0, 0), 1);
    EXPECT_EQ(ticked, 4);
    // The interface's recommended level is +10 dBm, the logger's 0 dBm.
    EXPECT_EQ(recommended, QStringLiteral("+10 dBm (zalecane)"));
    EXPECT_EQ(title, QStringLiteral("PZT516 - Interfejs: Ustawienia"));
    ASSERT_EQ(f.device.functions(), (std::vector<int>{22, 24}));
    // 0x60 is 96, the code of the level just ticked, followed by a zero byte. No address is sent,
    // since the order is for the interface itself.
    EXPECT_EQ(f.device.sent[1].wire, zt516dlg_wire({0x60, 0}));
    // Cancel writes nothing.
    f.device.sent.clear();
    // The read was done before the dialog opened, so it is there even on Cancel; what must be
    // missing is function 24.
    vqxw::dialog_script cancel{vqxw::dialog_script::run().press(vqxw::IDCANCEL)};
    EXPECT_EQ(f.device.ExecuteCommand(ZT516_CMD_INTERFACE_POWER, 0, 0), 0);
    EXPECT_EQ(f.device.functions(), std::vector<int>{22});
}

// --- voltage scaling ------------------------------------------------------------------------

vqxc_zt516_settings_t zt516dlg_settings(int32_t lo, int32_t hi, uint8_t unit, uint8_t on)
{
    vqxc_zt516_settings_t s{};
    // Each of these bytes gets its own value, A0 to AB, so a write that moved or cleared one of
    // them would show.
    for (int i = 0; i < 12; ++i)
        s.bytes[i] = static_cast<uint8_t>(0xA0 + i); // thresholds, lock and period: kept
    // The values for 0 V and 10 V are kept in hundredths, so -1250 is shown as "-12,50 ". Byte 20
    // is the unit's code and 21 the switch for scaling.
    qToLittleEndian<int32_t>(lo, s.bytes + 12);
    qToLittleEndian<int32_t>(hi, s.bytes + 16);
    s.bytes[20] = unit;
    s.bytes[21] = on;
    // All eight bytes at offsets 22 to 29 are filled, ending zeros included. Together with byte 31
    // they are outside what the dialog edits and must come back unchanged.
    std::memcpy(s.bytes + 22, "mbar\0\0\0\0", 8);
    s.bytes[30] = on;
    s.bytes[31] = 0x5A;
    return s;
}

// The dialog changes part of a 32-byte block, so it is read with function 1, altered and written
// whole with function 2. Bytes the dialog does not own must survive this, or saving the scaling
// would spoil the logger's other settings.
TEST(Zt516Dialogs, VoltageScalingWritesTheDialogsBytesOverTheReadOnes)
{
    // Typed values are rounded to hundredths, with a comma or a point: "1000.004" is 100000.4 and
    // becomes 100000. "30000000" would be 3000000000 hundredths, above the 32-bit limit of
    // 2147483647, and gets the same message as a missing number. With scaling switched off the
    // fields are not checked and zeros are written.
    const struct {
        const char *what;
        vqxc_zt516_settings_t read;
        bool on;              // the box as the user leaves it
        // Null and empty text differ: null leaves the field as the dialog filled it, while ""
        // clears it and leads to the missing value message.
        const char *low;      // null: left as shown
        const char *high;
        int unit;             // the code chosen (0: left as shown)
        const char *shown_low; // what edit 2013 showed
        int refused;          // message id shown (0: none, the write follows)
        int32_t lo, hi;
        uint8_t unit_code, scaling_on;
    } cases[] = {
        {"shown and kept", zt516dlg_settings(-1250, 100000, 6, 1), true, nullptr, nullptr, 0,
         "-12,50 ", 0, -1250, 100000, 6, 1},
        {"typed with a comma", zt516dlg_settings(0, 0, 0, 0), true, "-12,5", "1000.004", 31, "", 0,
         -1250, 100000, 31, 1},
        {"equal values accepted", zt516dlg_settings(0, 0, 0, 0), true, "5", "5", 4, "", 0, 500,
         500, 4, 1},
        {"scaling switched off: zeros, still valid", zt516dlg_settings(-1250, 100000, 6, 1), false,
         nullptr, nullptr, 0, "-12,50 ", 0, 0, 0, 0, 0},
        {"no value for 0 V", zt516dlg_settings(0, 0, 0, 0), true, "", "10", 4, "",
         vqxw::IDS_ZT516_NO_SCALING_VALUE, 0, 0, 0, 0},
        {"no value for 10 V", zt516dlg_settings(0, 0, 0, 0), true, "0", " ", 4, "",
         vqxw::IDS_ZT516_NO_SCALING_VALUE, 0, 0, 0, 0},
        {"not a number", zt516dlg_settings(0, 0, 0, 0), true, "abc", "10", 4, "",
         vqxw::IDS_ZT516_NO_SCALING_VALUE, 0, 0, 0, 0},
        {"a value beyond 32 bits", zt516dlg_settings(0, 0, 0, 0), true, "30000000", "10", 4, "",
         vqxw::IDS_ZT516_NO_SCALING_VALUE, 0, 0, 0, 0},
        {"a unit code outside 1..34: no unit", zt516dlg_settings(100, 200, 77, 1), true, nullptr,
         nullptr, 0, "1,00 ", vqxw::IDS_ZT516_NO_UNIT, 0, 0, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        zt516dlg_fixture f;
        // The entry must say that the logger has an input before the record is sent, as the
        // voltage command works from that record.
        f.logger[ZT516_L_HAS_IN] = 1;
        f.send();
        f.device.replies[1] = device_test::reply(c.read);
        QString shown_low, title;
        bool shown_on = false;
        vqxw::dialog_script::run user;
        user.look([&](vqxw::dialog &d) {
            shown_low = d.Control<QLineEdit>(2013)->text();
            shown_on = d.Control<QCheckBox>(2389)->isChecked();
            title = d.windowTitle();
            // The unit is found by its code, because the list is sorted by name and a code says
            // nothing about the position.
            if (c.unit != 0) {
                auto *units = d.Control<QComboBox>(2413);
                units->setCurrentIndex(units->findData(c.unit));
            }
        });
        user.check(2389, c.on);
        // Where the field is left alone, OK reads back the text the dialog wrote itself. The
        // "shown and kept" case proves that "-12,50 ", with its space at the end, returns as
        // -1250.
        if (c.low != nullptr)
            user.fill(2013, QString::fromUtf8(c.low));
        if (c.high != nullptr)
            user.fill(2014, QString::fromUtf8(c.high));
        user.press(vqxw::IDOK);
        vqxw::dialog_script script{user};
        vqxw::message_box_script boxes;
        EXPECT_EQ(f.device.ExecuteCommand(ZT516_CMD_VOLTAGE, 0, 0), c.refused == 0 ? 1 : 0);
        EXPECT_EQ(shown_low, zt516dlg_sep(c.shown_low));
        EXPECT_EQ(shown_on, c.read.bytes[21] != 0);
        EXPECT_EQ(title, QStringLiteral("PZT516 adres 33 - Skalowanie napięcia"));
        // The read comes before the dialog, so a refused case also has one request; it is the
        // second, the write, that must be missing.
        ASSERT_GE(f.device.sent.size(), 1u);
        EXPECT_EQ(f.device.sent[0].function, 1);
        EXPECT_EQ(f.device.sent[0].wire, zt516dlg_wire({33, 0}));
        if (c.refused != 0) {
            ASSERT_EQ(boxes.boxes().size(), 1u);
            EXPECT_EQ(boxes.boxes()[0].text, vqxw::load_string(unsigned(c.refused)));
            EXPECT_EQ(f.device.sent.size(), 1u);
            continue;
        }
        EXPECT_TRUE(boxes.boxes().empty());
        ASSERT_EQ(f.device.sent.size(), 2u);
        EXPECT_EQ(f.device.sent[1].function, 2);
        const auto w = f.device.sent[1].as<vqxc_zt516_settings_request_t>();
        EXPECT_EQ(w.address, 33);
        // The expectation starts from the bytes that were read and replaces just 12 to 21 and 30.
        // Any other byte that the dialog altered then makes the comparison fail.
        vqxc_zt516_settings_t want = c.read;
        qToLittleEndian<int32_t>(c.lo, want.bytes + 12);
        qToLittleEndian<int32_t>(c.hi, want.bytes + 16);
        want.bytes[20] = c.unit_code;
        want.bytes[21] = c.scaling_on;
        want.bytes[30] = 1; // valid on every OK
        // The length is given explicitly, because the block contains zeros that would otherwise
        // end the strings early and hide later differences.
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(w.settings.bytes), 32),
                  std::string(reinterpret_cast<const char *>(want.bytes), 32));
        EXPECT_EQ(f.device.sent[1].wire.size(), 4u + 2 + 32);
    }
}

// Opens the dialog class directly, without a device, since the list does not depend on a reply.
TEST(Zt516Dialogs, VoltageScalingListsTheUnitsSortedWithTheirCodes)
{
    // Unit code 0 in this empty block stands for no unit, so the list must open without a
    // selection, at index -1.
    const uint8_t bytes[20] = {};
    CDialogZT516VoltageSettings dialog(bytes, 5, QStringLiteral("Radio"));
    QStringList names;
    vqxw::dialog_script script{vqxw::dialog_script::run().look([&](vqxw::dialog &d) {
        auto *units = d.Control<QComboBox>(2413);
        for (int i = 0; i < units->count(); ++i)
            names << units->itemText(i);
        EXPECT_EQ(units->currentIndex(), -1);
        // Looking up code 20 after the sorting shows that each name moved together with its code.
        EXPECT_EQ(units->itemText(units->findData(20)), QStringLiteral("klx"));
    })};
    dialog.DoModal();
    // One name for each of the codes 1 to 34, the range outside which the voltage test expects the
    // "no unit" message.
    EXPECT_EQ(names.size(), 34);
    QStringList sorted = names;
    // QString compares by character code and not by the rules of a language, so the list is
    // expected in that order, with "°C" behind the names that begin with a plain letter.
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(names, sorted);
    EXPECT_TRUE(names.contains(QStringLiteral("°C")));
}

// --- simulator ------------------------------------------------------------------------------

TEST(Zt516Dialogs, SimulatorOrdersOfAZt516Logger)
{
    // The block is six little-endian 16-bit fields: mode, temperature in tenths, voltage in
    // hundredths, humidity in tenths, seconds and address. "-12,3" is -123, or 85 FF; "45,6" is
    // 456, or C8 01; 10 V is 1000, or E8 03. The limits are tried on both sides: 10 V passes and
    // 10.01 V does not, 65535 seconds pass and 65536 do not.
    const struct {
        const char *what;
        bool input;     // the logger's input scaling is on: voltage mode
        bool humidity;  // byte 22
        bool probe;     // byte 114
        // Whether the user ticks box 2403. With the box cleared the order is still written, with
        // everything but the address zero, even though values were typed.
        bool send;
        const char *first, *rh, *seconds;
        unsigned refused; // message shown (0: written)
        std::string block;
    } cases[] = {
        {"temperature and humidity", false, true, false, true, "-12,3", "45,6", "120", 0,
         zt516dlg_bytes({0, 0, 0x85, 0xFF, 0, 0, 0xC8, 0x01, 120, 0, 33, 0})},
        {"box cleared: zeros but the address", false, true, false, false, "20", "50", "60", 0,
         zt516dlg_bytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 33, 0})},
        {"10 V accepted, temperature 0", true, false, false, true, "10", "", "5", 0,
         zt516dlg_bytes({1, 0, 0, 0, 0xE8, 0x03, 0, 0, 5, 0, 33, 0})},
        {"10.01 V refused", true, false, false, true, "10,01", "", "5",
         vqxw::IDS_ZT516_SIM_BAD_VOLTAGE, {}},
        {"a negative voltage refused", true, false, false, true, "-1", "", "5",
         vqxw::IDS_ZT516_SIM_BAD_VOLTAGE, {}},
        {"an external probe: humidity 0 whatever was typed", false, true, true, true, "20", "99",
         "10", 0, zt516dlg_bytes({0, 0, 200, 0, 0, 0, 0, 0, 10, 0, 33, 0})},
        {"85.1 °C refused", false, false, false, true, "85,1", "", "10",
         vqxw::IDS_ZT516_SIM_BAD_TEMPERATURE, {}},
        {"no temperature", false, false, false, true, "", "", "10",
         vqxw::IDS_ZT516_SIM_BAD_TEMPERATURE, {}},
        {"humidity empty", false, true, false, true, "20", "", "10",
         vqxw::IDS_ZT516_SIM_BAD_HUMIDITY, {}},
        {"humidity above 100 %", false, true, false, true, "20", "100,1", "10",
         vqxw::IDS_ZT516_SIM_BAD_HUMIDITY, {}},
        {"no seconds", false, false, false, true, "20", "", "0", vqxw::IDS_ZT516_SIM_BAD_SECONDS, {}},
        {"more seconds than the field holds", false, false, false, true, "20", "", "65536",
         vqxw::IDS_ZT516_SIM_BAD_SECONDS, {}},
        {"the most seconds", false, false, false, true, "20", "", "65535", 0,
         zt516dlg_bytes({0, 0, 200, 0, 0, 0, 0, 0, 0xFF, 0xFF, 33, 0})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        zt516dlg_fixture f;
        f.logger[ZT516_L_VERSION] = 20;
        f.logger[ZT516_L_HAS_RH] = c.humidity ? 1 : 0;
        f.logger[ZT516_L_PROBE] = c.probe ? 1 : 0;
        // Byte 21 of the settings is the same scaling switch the voltage dialog writes. When it is
        // on, field 3520 takes volts in place of degrees, with its own label, unit and limits.
        f.logger[ZT516_L_SETTINGS + 21] = c.input ? 1 : 0;
        // The measured values the fields start from: 21.5 °C, 5.05 V in hundredths and 45.6 %
        // humidity. All are set in every case, so the mode decides which of the first two is
        // shown.
        network::i16(f.logger, ZT516_L_T, 215);
        network::u16(f.logger, ZT516_L_RAW_IN, 505);
        network::u16(f.logger, ZT516_L_RH, 456);
        f.send();
        QString first, label, unit, rh;
        bool rh_enabled = true;
        // The first look sees the fields as opened. The second comes after the box is set but
        // before anything is typed, because it is the box that enables the humidity field.
        vqxw::dialog_script script{vqxw::dialog_script::run()
                                       .look([&](vqxw::dialog &d) {
                                           first = d.Control<QLineEdit>(3520)->text();
                                           label = d.Control<QLabel>(3621)->text();
                                           unit = d.Control<QLabel>(3622)->text();
                                           rh = d.Control<QLineEdit>(3521)->text();
                                       })
                                       .check(2403, c.send)
                                       .look([&](vqxw::dialog &d) {
                                           rh_enabled = d.Control<QLineEdit>(3521)->isEnabled();
                                       })
                                       .fill(3520, QString::fromUtf8(c.first))
                                       .fill(3521, QString::fromUtf8(c.rh))
                                       .fill(3522, QString::fromUtf8(c.seconds))
                                       .press(vqxw::IDOK)};
        vqxw::message_box_script boxes;
        EXPECT_EQ(f.device.ExecuteCommand(ZT516_CMD_SIMULATOR, 0, 0), c.refused == 0 ? 1 : 0);
        EXPECT_EQ(first, zt516dlg_sep(c.input ? "5,05 " : "21,5 "));
        EXPECT_EQ(label, QString::fromUtf8(c.input ? "Zadane napięcie:" : "Zadana temperatura:"));
        EXPECT_EQ(unit, QString::fromUtf8(c.input ? "V" : "°C"));
        // Humidity can be ordered only for a logger with a humidity sensor and without an external
        // probe. Otherwise the field is empty and disabled, and the block carries 0.
        const bool has_rh = c.humidity && !c.probe;
        EXPECT_EQ(rh, has_rh ? zt516dlg_sep("45,6 ") : QString());
        EXPECT_EQ(rh_enabled, c.send && has_rh);
        if (c.refused != 0) {
            ASSERT_EQ(boxes.boxes().size(), 1u);
            EXPECT_EQ(boxes.boxes()[0].text, vqxw::load_string(c.refused));
            // The simulator starts from the record and reads nothing from the logger, so a refused
            // order leaves no request at all.
            EXPECT_TRUE(f.device.sent.empty());
            continue;
        }
        ASSERT_EQ(f.device.sent.size(), 1u);
        EXPECT_EQ(f.device.sent[0].function, 37);
        EXPECT_EQ(f.device.sent[0].wire, device_test::framed(c.block));
    }
}

// The scripted device stays a ZT516; the model, the selected address and the entry are replaced in
// the target, which is all the dialog takes to behave as for a long-range logger.
TEST(Zt516Dialogs, SimulatorOrdersOfALongRangeLogger)
{
    zt516dlg_fixture f;
    f.send();
    // The long-range entry: temperature -5.0 °C, humidity 45.6 %, with a humidity sensor.
    std::vector<uint8_t> entry(VQXC_ZT529_LOGGER_SIZE, 0);
    // A negative temperature next to a positive humidity checks that the sign of the first field
    // does not reach the second.
    qToLittleEndian<int16_t>(-50, entry.data() + ZT529_L_TEMPERATURE);
    qToLittleEndian<uint16_t>(456, entry.data() + ZT529_L_HUMIDITY);
    entry[ZT529_L_HAS_HUMIDITY] = 1;
    zt516_radio_target t = Zt516RadioTarget(f.device);
    t.model = zt516_radio_model::long_range;
    t.selected_address = [] { return uint16_t(700); };
    // The entry is captured by reference, so the vector has to live as long as the target is used.
    t.selected_entry = [&] { return entry; };
    QString first, rh, title;
    vqxw::dialog_script script{vqxw::dialog_script::run()
                                   .look([&](vqxw::dialog &d) {
                                       first = d.Control<QLineEdit>(3520)->text();
                                       rh = d.Control<QLineEdit>(3521)->text();
                                       title = d.windowTitle();
                                   })
                                   .check(2403, true)
                                   .fill(3522, QStringLiteral("300"))
                                   .press(vqxw::IDOK)};
    EXPECT_EQ(Zt516RunSimulator(t), 1);
    ASSERT_EQ(script.dialogs().size(), 1u);
    // The long-range simulator has its own template and sends its order with function 31, where a
    // ZT516 uses 37.
    EXPECT_EQ(script.dialogs()[0].template_id, 934u);
    EXPECT_EQ(title, QStringLiteral("PZT516 adres 700 - Symulator wartości"));
    EXPECT_EQ(first, zt516dlg_sep("-5,0 "));
    // No minus sign carried over to the humidity.
    EXPECT_EQ(rh, zt516dlg_sep("45,6 "));
    ASSERT_EQ(f.device.sent.size(), 1u);
    EXPECT_EQ(f.device.sent[0].function, 31);
    // The long-range order has no mode and no voltage: temperature -50 (CE FF), humidity 456 (C8
    // 01), 300 seconds (2C 01) and address 700 (BC 02). Only the seconds were typed, so the first
    // two also prove that the shown texts are read back correctly.
    EXPECT_EQ(f.device.sent[0].wire,
              zt516dlg_wire({0xCE, 0xFF, 0xC8, 0x01, 0x2C, 0x01, 0xBC, 0x02}));
    // Cancel writes nothing; a logger not in the list opens nothing.
    f.device.sent.clear();
    vqxw::dialog_script cancel{vqxw::dialog_script::run().press(vqxw::IDCANCEL)};
    EXPECT_EQ(Zt516RunSimulator(t), 0);
    // An empty entry means that the logger is not in the list. Run then returns 0 as on Cancel, so
    // the dialog count of 1 below is what shows that nothing opened this time.
    t.selected_entry = [] { return std::vector<uint8_t>(); };
    EXPECT_EQ(Zt516RunSimulator(t), 0);
    EXPECT_TRUE(f.device.sent.empty());
    EXPECT_EQ(cancel.dialogs().size(), 1u);
}

// A long-range network's record as the server sends it: the target finds the selected logger's
// entry and the loggers' states in it, so the simulator and the channel change work on it.
TEST(Zt516Dialogs, LongRangeTargetReadsTheNetworksRecord)
{
    zt516_test::registered_dialogs dialogs;
    device_test::offline_site<> s({{1, "ZT529"}});
    // The target is built over the generic device class here, so it cannot lean on anything
    // particular to CDeviceZT516.
    wire_zt516_generic device(s.library[1], &s.site);
    vqxc_zt529_data_t data{};
    list_init(&data.loggers, true);
    // Builds one entry and appends it to the list. calloc leaves every byte not set here at zero,
    // and the list keeps the pointer, so the block must not be freed in this lambda.
    const auto add = [&](uint16_t address, int16_t state, int16_t t, uint16_t rh) {
        auto *l = static_cast<uint8_t *>(std::calloc(1, VQXC_ZT529_LOGGER_SIZE));
        qToLittleEndian<int16_t>(state, l + ZT529_L_STATE);
        qToLittleEndian<uint16_t>(address, l + ZT529_L_ADDRESS);
        qToLittleEndian<int16_t>(t, l + ZT529_L_TEMPERATURE);
        qToLittleEndian<uint16_t>(rh, l + ZT529_L_HUMIDITY);
        l[ZT529_L_HAS_HUMIDITY] = 1;
        list_append(&data.loggers, l);
    };
    add(700, 1, 123, 456);
    add(701, 0, 0, 0);
    add(702, 3, 0, 0);
    data.revision = 1;
    // Codes the structure into the library device's record, so the local copy can be released on
    // the next line, before the target reads anything.
    device_test::record_at(s.library[1], data, VQXC_ZT529_RECORD_VERSION);
    vqxc_zt529_data_free(&data);
    uint16_t selected = 700;
    int refreshed = 0;
    // Both callbacks capture by reference: changing selected below changes the target's logger at
    // once, and refreshed counts the requests for a new list.
    zt516_radio_target t = Zt516LongRangeTarget(device, [&] { return selected; }, [&] {
        ++refreshed;
        return true;
    });
    t.connected = [] { return true; };
    // The target reports every logger, 701 with state 0 included. Leaving out those without
    // contact is up to the channel change further down.
    EXPECT_EQ(t.loggers(), (std::vector<std::pair<uint16_t, int16_t>>{{700, 1}, {701, 0}, {702, 3}}));
    const std::vector<uint8_t> entry = t.SelectedEntry();
    ASSERT_EQ(entry.size(), size_t(VQXC_ZT529_LOGGER_SIZE));
    EXPECT_EQ(qFromLittleEndian<int16_t>(entry.data() + ZT529_L_TEMPERATURE), 123);
    // Address 9 is not in the record, so the target must give an empty entry and not that of some
    // other logger. 700 is then restored for the simulator.
    selected = 9;
    EXPECT_TRUE(t.SelectedEntry().empty());
    selected = 700;

    // The simulator starts from the entry and sends its order with function 31.
    QString first;
    {
        // The inner block ends this script before the next dialog gets its own.
        vqxw::dialog_script script{vqxw::dialog_script::run()
                                       .look([&](vqxw::dialog &d) { first = d.Control<QLineEdit>(3520)->text(); })
                                       .check(2403, true)
                                       .fill(3522, QStringLiteral("60"))
                                       .press(vqxw::IDOK)};
        EXPECT_EQ(Zt516RunSimulator(t), 1);
    }
    EXPECT_EQ(first, zt516dlg_sep("12,3 "));
    ASSERT_EQ(device.functions(), std::vector<int>{31});
    // 123 tenths of a degree and 456 tenths of a percent come from the entry, 60 is the typed time
    // and BC 02 is address 700.
    EXPECT_EQ(device.sent[0].wire, zt516dlg_wire({123, 0, 0xC8, 0x01, 60, 0, 0xBC, 0x02}));

    // The channel change: the loggers in contact (700, 702), then the interface, function 18.
    device.sent.clear();
    device.replies[15] = device_test::reply(vqxc_radio_signal_table_t{});
    {
        vqxw::dialog_script script{vqxw::dialog_script::run()
                                       .look([&](vqxw::dialog &d) {
                                           auto *list = d.Control<QTreeWidget>(2354);
                                           // Row 2 is channel 6 in the long-range list, so the 6
                                           // at the start of each request below shows that the
                                           // row's channel is sent and not its index.
                                           list->setCurrentItem(list->topLevelItem(2)); // channel 6
                                       })
                                       .press(2342)
                                       .press(vqxw::IDOK)};
        EXPECT_EQ(Zt516RunNoise(t), 1);
    }
    // One read and three moves: 700 and 702 are told, 701 is skipped for its state 0, and the last
    // move is the interface's.
    ASSERT_EQ(device.functions(), (std::vector<int>{15, 18, 18, 18}));
    // BC 02 is address 700 and BE 02 is 702, each with 0 in the byte after it. The interface's
    // request has address 0 and a 1 in that byte.
    EXPECT_EQ(device.sent[1].wire, device_test::framed(std::string{6, char(0xBC), 2, 0, 0, 0}));
    EXPECT_EQ(device.sent[2].wire, device_test::framed(std::string{6, char(0xBE), 2, 0, 0, 0}));
    EXPECT_EQ(device.sent[3].wire, device_test::framed(std::string{6, 0, 0, 1, 0, 0}));
    // The list is refreshed once, after all the moves, and through the target's callback: no poll
    // function appears among the requests above.
    EXPECT_EQ(refreshed, 1);
}

TEST(Zt516Dialogs, NumbersAreReadAndShownAsTheUserTypesThem)
{
    // The value is the typed number times the scale, rounded with halves away from zero: "0.005"
    // at 100 is 0.5 and gives 1, "-0,005" gives -1, and "21.54" at 10 is 215.4 and gives 215.
    // Spaces around a number are accepted; empty text, stray letters and values out of range are
    // not.
    const struct {
        const char *text;
        int scale;
        bool ok;
        int64_t value;
    } reads[] = {
        {"-12,5", 100, true, -1250}, {"0.005", 100, true, 1},   {"-0,005", 100, true, -1},
        {"21.54", 10, true, 215},    {" 7 ", 10, true, 70},     {"", 10, false, 0},
        {"x1", 10, false, 0},        {"1x", 10, false, 0},      {"1e30", 100, false, 0},
    };
    for (const auto &r : reads) {
        SCOPED_TRACE(r.text);
        int64_t v = 0;
        EXPECT_EQ(Zt516ReadScaled(QString::fromUtf8(r.text), r.scale, &v), r.ok);
        // The value is compared only after a successful read, so nothing is laid down about what a
        // failed one leaves in v.
        if (r.ok) {
            EXPECT_EQ(v, r.value);
        }
    }
    // The whole part of -0.5 is 0 and cannot carry a sign, so the minus has to be written
    // separately.
    EXPECT_EQ(Zt516Tenths(-5), zt516dlg_sep("-0,5 "));
    EXPECT_EQ(Zt516Hundredths(-1250), zt516dlg_sep("-12,50 "));
    // The lowest 32-bit value has no positive counterpart in 32 bits, so the digits must be worked
    // out in a wider type.
    EXPECT_EQ(Zt516Hundredths(INT32_MIN), zt516dlg_sep("-21474836,48 "));
    // The last two decimal digits are the third part, the two before them the second, and the rest
    // the first, without leading zeros: 10203 reads 1.2.3.
    EXPECT_EQ(Zt516VersionText(65535), QStringLiteral("6.55.35"));
}

// The raw input runs from 0 to 1000, hundredths of a volt, and is mapped in a straight line from
// the value for 0 V to the value for 10 V. With ends of 0 and 1, raw 499 is 0.499 and gives 0,
// while 500 is 0.5 and gives 1; rounding twice on the way could move that step.
TEST(Zt516Dialogs, InputScalingRoundsOnceHalfAwayFromZero)
{
    const struct {
        const char *what;
        int32_t lo, hi;
        // Both switches, bytes 21 and 30 of the settings, must be set for scaling to apply; with
        // either at 0 the raw value comes back unchanged.
        uint8_t on, valid;
        std::function<int32_t(int32_t)> want;
    } cases[] = {
        {"scaling off", -1000, 5000, 0, 1, [](int32_t raw) { return raw; }},
        {"scaling not valid", -1000, 5000, 1, 0, [](int32_t raw) { return raw; }},
        {"exact steps", -1000, 5000, 1, 1, [](int32_t raw) { return 6 * raw - 1000; }},
        {"halves away from zero", 0, 1, 1, 1, [](int32_t raw) { return raw >= 500 ? 1 : 0; }},
        {"negative halves away from zero", 0, -1, 1, 1, [](int32_t raw) { return raw >= 500 ? -1 : 0; }},
        {"equal ends", 700, 700, 1, 1, [](int32_t) { return 700; }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        uint8_t settings[32] = {};
        qToLittleEndian<int32_t>(c.lo, settings + 12);
        qToLittleEndian<int32_t>(c.hi, settings + 16);
        settings[21] = c.on;
        settings[30] = c.valid;
        int wrong = 0;
        // Goes through all 1001 raw values, so the exact place of each rounding step is checked.
        // Every mismatch is counted, but only the first three are printed, to keep a broken
        // formula from flooding the output.
        for (int32_t raw = 0; raw <= 1000; ++raw)
            if (Zt516ScaleInputValue(settings, raw) != c.want(raw) && ++wrong < 4)
                ADD_FAILURE() << "raw " << raw << ": " << Zt516ScaleInputValue(settings, raw);
        EXPECT_EQ(wrong, 0);
    }
}

} // namespace
