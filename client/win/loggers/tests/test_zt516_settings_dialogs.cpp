// The radio logger's configuration and log-settings commands over a scripted device port: the
// input's scale both ways over every raw value, the requests as they go on the wire (functions
// 1, 16, 17, 2; 4, 3, 6), the dialogs' checks (a refused field keeps the dialog open and sends
// nothing), the name written before the settings and the settings not written after a failed
// name, and the clock window of the log settings at its boundary.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtEndian>

#include <cstring>
#include <string>
#include <vector>

#include "controls/format.h"
#include "loggers/loggers_string_ids.h"
#include "loggers/radio_dialog_support.h"
#include "loggers/zt516_device.h"
#include "loggers/zt516_log_settings_dialog.h"
#include "loggers/zt516_settings_dialog.h"
#include "ui/dialog.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "zt516_test_support.h"

namespace {

using zt516_test::network;
using scripted_zt516 = device_test::scripted<CDeviceZT516, device_test::script_mode::wire>;

// Builds a settings block with just the input scale filled in: the two ends as little-endian
// 32-bit hundredths, so 0..10.00 is passed as 0 and 1000, then the flag that turns scaling on and
// the flag that marks the scale valid. The rest stays zero, the alarm thresholds and the period
// included, so a test that presses OK in the dialog has to set a period itself.
vqxc_zt516_settings_t zt516sd_scale(int32_t lo, int32_t hi, bool on = true, bool valid = true)
{
    vqxc_zt516_settings_t s{};
    qToLittleEndian<int32_t>(lo, s.bytes + 12);
    qToLittleEndian<int32_t>(hi, s.bytes + 16);
    s.bytes[21] = on ? 1 : 0;
    s.bytes[30] = valid ? 1 : 0;
    return s;
}

// Two digits a byte, so a failed comparison of wire bytes can be read in the log. Taking each char
// as unsigned keeps c >> 4 within 0..15; a signed 0xFF would index before the digits.
std::string zt516sd_hex(const std::string &bytes)
{
    static const char *digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Scales each raw value and turns the result back. This can hold only while neighbouring raw
// values get different scaled values, so each span in the table is at least 1000 steps wide in one
// direction or the other. On a span of 10, a hundred raw values would share one result.
TEST(Zt516InputScale, ScaledAndUnscaledGiveBackEveryRawValue)
{
    // The spans rise, fall, cross zero and fail to divide evenly. In the widest, raw 1000 times
    // the span is 2e12, which needs more than 32 bits on the way.
    const struct {
        const char *what;
        vqxc_zt516_settings_t settings;
    } scales[] = {
        {"0..10.00", zt516sd_scale(0, 1000)},
        {"-50.00..50.00", zt516sd_scale(-5000, 5000)},
        {"falling 20.00..-10.00", zt516sd_scale(2000, -1000)},
        {"0..1000.00", zt516sd_scale(0, 100000)},
        {"odd span 3.33..-13.34", zt516sd_scale(333, -1334)},
        {"wide 0..2e9", zt516sd_scale(0, 2000000000)},
        {"scaling off", zt516sd_scale(0, 1000, false)},
        {"scale not valid", zt516sd_scale(-7, 123456, true, false)},
    };
    for (const auto &s : scales)
        for (int raw = 0; raw <= 1000; ++raw) {
            const int32_t v = CDeviceZT516::ScaleInput(s.settings, raw);
            // An assertion that ends the test, since one wrong formula would otherwise report up
            // to 1001 failures for a scale.
            ASSERT_EQ(CDeviceZT516::UnscaleInput(s.settings, v), raw) << s.what << " raw " << raw;
        }
    // Known points: halves away from zero, the ends of the scale.
    const struct {
        vqxc_zt516_settings_t settings;
        int32_t value;
        // The raw value is (value - low) * 1000 / span. On 0..2000 the value 3 gives 1.5 and so 2;
        // on 0..-2000 the value -1 gives 0.5 and so 1. With equal ends there is nothing to divide
        // by and the value passes through.
        int16_t raw;
    } points[] = {
        {zt516sd_scale(0, 2000), 1, 1},       // 0.5 up
        {zt516sd_scale(0, 2000), 3, 2},       // 1.5 up
        {zt516sd_scale(0, -2000), -1, 1},     // -0.5 of the span
        {zt516sd_scale(1000, 3000), 1000, 0},
        {zt516sd_scale(1000, 3000), 3000, 1000},
        {zt516sd_scale(5, 5), 777, 777},      // no span: unchanged
        {zt516sd_scale(0, 1000, false), 70000, int16_t(70000 - 65536)},
    };
    // The narrow form keeps the low 16 bits: 70000 with scaling off comes back as 4464, which
    // looks like an ordinary number. Range checks therefore need the wide form.
    for (const auto &p : points)
        EXPECT_EQ(CDeviceZT516::UnscaleInput(p.settings, p.value), p.raw) << p.value;
    EXPECT_EQ(CDeviceZT516::ScaleInput(zt516sd_scale(0, 2000), 1), 2);
    EXPECT_EQ(CDeviceZT516::ScaleInput(zt516sd_scale(0, 1000, false), 345), 345);
    // The wide form is what a range check sees: no wrap into 0..1000.
    EXPECT_EQ(CDeviceZT516::UnscaleInputWide(zt516sd_scale(0, 1000, false), 66536), 66536);
    // 1000000 on a span of 10 is 1000000 * 1000 / 10, far beyond 16 bits, and has to arrive whole.
    EXPECT_EQ(CDeviceZT516::UnscaleInputWide(zt516sd_scale(0, 10), 1000000), 100000000);
}

// The network's dialog openers as the program sets them, those before given back.
struct zt516sd_openers {
    // The member is initialised before the body runs, so the openers are saved before the
    // registration replaces them.
    zt516sd_openers() : before(Zt516Dialogs()) { LoggersRegisterRadioSearchDialogs(); }
    ~zt516sd_openers() { Zt516SetDialogs(before); }
    // Held by value: a reference to the program's current openers would follow the registration,
    // and there would be nothing to give back.
    const zt516_dialogs_t before;
};

// A network with one selected logger of address 0x0102 and the device over it.
struct zt516sd_fixture {
    // The order of the members matters. The openers are set first and restored last, and the site
    // comes before the device, which is built with pointers into it and so has to be destroyed
    // earlier.
    zt516sd_openers openers;
    device_test::offline_site<> s{{1, "ZT516"}};
    network net;
    // The logger's record inside the network's list. A test may change it after construction, but
    // must then send the list again with a higher revision, as the first settings test does for
    // the name.
    uint8_t *logger = nullptr;
    scripted_zt516 device{s.library[1], &s.site};
    // The fill runs before the list is sent, so the device's first view of the logger already has
    // its features and version.
    explicit zt516sd_fixture(const std::function<void(uint8_t *)> &fill = {})
    {
        // The two bytes of the address differ, so a swapped byte order shows on the wire as 01 02
        // instead of 02 01. In window titles the same address reads 258.
        logger = net.add(0x0102);
        if (fill)
            fill(logger);
        net.send(s.library[1], 1);
    }
    // Scripts the answer to function 1, the read that comes before the dialog. It has to be set
    // before the command is executed.
    void settings_reply(const vqxc_zt516_settings_t &settings)
    {
        device.replies[1] = device_test::reply(settings);
    }
};

vqxc_zt516_settings_t zt516sd_read_settings()
{
    vqxc_zt516_settings_t s{};
    qToLittleEndian<int16_t>(-100, s.bytes + 0);
    qToLittleEndian<int16_t>(255, s.bytes + 2);
    qToLittleEndian<uint16_t>(300, s.bytes + 4);
    qToLittleEndian<uint16_t>(805, s.bytes + 6);
    s.bytes[8] = 0;
    s.bytes[9] = 60;
    s.bytes[10] = 0xAA; // kept as read
    s.bytes[31] = 0x55;
    return s;
}

// Runs the whole command on a logger whose name is already valid in the list, which is why
// function 16, the name read, is missing from the expected requests. The input test below leaves
// that flag clear and sees it.
TEST(Zt516SettingsCommand, WritesTheNameThenTheSettingsAsTyped)
{
    struct settings_case {
        const char *what;
        std::function<void(uint8_t *)> logger;
        // Edit and text, typed in this order. Edits 1820 and 1821 are the temperature or input
        // thresholds, 1822 and 1823 the humidity ones, 1824 the period.
        std::vector<std::pair<unsigned, const char *>> fills;
        bool battery_lock;
        // What the dialog showed first (edit 1820, 1821, 1822 and the label 3619).
        const char *shown_min;
        const char *shown_rh_min;
        // Null where the label is not checked.
        const char *shown_label;
        // The settings written: thresholds, humidity, period, lock.
        int16_t lo, hi;
        uint16_t rh_lo, rh_hi;
        uint8_t period;
    };
    // Both decimal separators are accepted, and 30.04 is stored as 300 tenths. The probe case goes
    // beyond the -40..85 allowed without a probe. A logger without humidity gets zeros there
    // although 300 and 805 were read, and one with neither temperature nor input gets -500 and
    // 2000 in place of the thresholds read.
    const settings_case cases[] = {
        {"temperature and humidity, seconds",
         [](uint8_t *l) {
             l[ZT516_L_HAS_T] = 1;
             l[ZT516_L_HAS_RH] = 1;
         },
         {{1820, "-12,5"}, {1821, "30.04"}, {1822, "0"}, {1823, "100,0"}, {1824, "30"}}, true,
         "-10.0 ", "30.0 ", "Progi alarmu temperatury:", -125, 300, 0, 1000, 30},
        {"external probe: wide range, no humidity",
         [](uint8_t *l) {
             l[ZT516_L_HAS_T] = 1;
             l[ZT516_L_HAS_RH] = 1;
             l[ZT516_L_PROBE] = 1;
         },
         {{1820, "-70"}, {1821, "380"}, {1824, "255"}}, false, "-10.0 ", "", nullptr, -700, 3800,
         0, 0, 255},
        {"neither temperature nor input",
         [](uint8_t *l) { l[ZT516_L_VERSION] = 7; }, {{1824, "1"}}, false, "", "", nullptr, -500,
         2000, 0, 0, 1},
    };
    for (const settings_case &c : cases) {
        SCOPED_TRACE(c.what);
        zt516sd_fixture f(c.logger);
        f.settings_reply(zt516sd_read_settings());
        // The name is put in as UTF-8 bytes without the ending zero. The first list has already
        // been sent, so the change reaches the device with the next revision.
        std::memcpy(f.logger + ZT516_L_NAME, "Chłodnia", std::strlen("Chłodnia"));
        f.logger[ZT516_L_NAME_VALID] = 1;
        f.net.send(f.s.library[1], 2);
        QString shown_min, shown_rh_min, shown_label, title, name;
        bool min_enabled = true;
        vqxw::dialog_script::run user;
        // Steps run in the order they were added: this look comes before the fills and sees what
        // the dialog loaded, not what is typed later.
        user.look([&](vqxw::dialog &d) {
            shown_min = d.Control<QLineEdit>(1820u)->text();
            min_enabled = d.Control<QLineEdit>(1820u)->isEnabled();
            shown_rh_min = d.Control<QLineEdit>(1822u)->text();
            shown_label = d.Control<QLabel>(3619u)->text();
            title = d.windowTitle();
            name = d.Control<QPlainTextEdit>(2330u)->toPlainText();
        });
        user.fill(2330u, QStringLiteral("Linia 1\r\nLinia 2"));
        for (const auto &[id, text] : c.fills)
            user.fill(id, QString::fromUtf8(text));
        user.check(3623u, c.battery_lock).press(vqxw::IDOK);
        // The script has to exist before the command, because the command does not return until
        // its dialog has been closed.
        vqxw::dialog_script script{user};
        EXPECT_EQ(f.device.ExecuteCommand(ZT516_CMD_SETTINGS, 0, 0), 1);
        ASSERT_EQ(script.dialogs().size(), 1u);
        EXPECT_EQ(script.dialogs()[0].refused, 0);
        // The order is the point: read, name, settings. A failed name write can then still stop
        // the settings, as a later test checks.
        EXPECT_EQ(f.device.functions(), (std::vector<int>{1, 17, 2}));
        // Shown with the client's decimal separator.
        const auto shown_as = [](const char *text) {
            return QString::fromUtf8(text).replace(QLatin1Char('.'), QLatin1Char(FormatDecimalSeparator()));
        };
        EXPECT_EQ(shown_min, shown_as(c.shown_min));
        // An empty expected text also means the edit is disabled, since there is no threshold to
        // set.
        EXPECT_EQ(min_enabled, *c.shown_min != 0);
        EXPECT_EQ(shown_rh_min, shown_as(c.shown_rh_min));
        if (c.shown_label != nullptr) {
            EXPECT_EQ(shown_label, QString::fromUtf8(c.shown_label));
        }
        EXPECT_EQ(title, QStringLiteral("PZT516 adres 258 - Konfiguracja rejestratora"));
        EXPECT_EQ(name, QStringLiteral("Chłodnia"));
        // Function 1: the address.
        EXPECT_EQ(f.device.sent[0].wire, std::string("\x06\x00\x00\x00\x02\x01", 6));
        // Function 17: the address and the name as a string field (length with its zero),
        // carriage returns gone.
        const std::string text = "Linia 1\nLinia 2";
        std::string name_wire = std::string("\x02\x01", 2);
        // The text is 15 bytes once the carriage return is gone, so the length field holds 16. The
        // zeros need strings built with an explicit size; a plain literal would end at the first
        // one.
        name_wire += char(text.size() + 1) + std::string("\x00\x00\x00", 3) + text + '\0';
        EXPECT_EQ(f.device.sent[1].wire, device_test::framed(name_wire));
        // Function 2: the address and the 32-byte block, the bytes the dialog does not own as
        // read.
        vqxc_zt516_settings_t want = zt516sd_read_settings();
        // Starts from the block as read and replaces just the dialog's fields, so the marks 0xAA
        // and 0x55 must come back untouched. A write built from an empty block would fail here.
        qToLittleEndian<int16_t>(c.lo, want.bytes + 0);
        qToLittleEndian<int16_t>(c.hi, want.bytes + 2);
        qToLittleEndian<uint16_t>(c.rh_lo, want.bytes + 4);
        qToLittleEndian<uint16_t>(c.rh_hi, want.bytes + 6);
        want.bytes[8] = c.battery_lock ? 1 : 0;
        want.bytes[9] = c.period;
        EXPECT_EQ(zt516sd_hex(f.device.sent[2].wire),
                  zt516sd_hex(device_test::framed(
                      std::string("\x02\x01", 2) +
                      std::string(reinterpret_cast<const char *>(want.bytes), 32))));
    }
}

// Typed input thresholds are in the scale's units but go out as raw 0..1000, and the range is
// checked on the raw value before narrowing.
TEST(Zt516SettingsCommand, InputThresholdsGoThroughTheScale)
{
    struct input_case {
        const char *what;
        vqxc_zt516_settings_t scale;
        const char *min, *max;
        bool ok;
        int16_t lo, hi;
    };
    // Without scaling the raw value is the typed one in hundredths: 10,01 is 1001 and refused, and
    // 665,36 is 66536, which cut to 16 bits would be an acceptable 1000. On -50..50, 0 becomes
    // 5000 * 1000 / 10000 = 500, while -50,1 becomes -1 and is refused.
    const input_case cases[] = {
        {"volts without scaling: 10 is raw 1000", zt516sd_scale(0, 1000, false), "0", "10", true,
         0, 1000},
        {"volts without scaling: 10.01 refused", zt516sd_scale(0, 1000, false), "0", "10,01",
         false, 0, 0},
        {"a value 65536 above 10 V does not wrap", zt516sd_scale(0, 1000, false), "0", "665,36",
         false, 0, 0},
        {"scaled -50..50: -50 and 0", zt516sd_scale(-5000, 5000), "-50", "0", true, 0, 500},
        {"scaled: a step below the scale refused", zt516sd_scale(-5000, 5000), "-50,1", "0", false, 0,
         0},
        {"not a number", zt516sd_scale(0, 1000, false), "abc", "1", false, 0, 0},
        {"empty", zt516sd_scale(0, 1000, false), "", "1", false, 0, 0},
    };
    for (const input_case &c : cases) {
        SCOPED_TRACE(c.what);
        // The name is left not valid in the list, so the command reads it with function 16 before
        // the dialog, and the reply set below is needed.
        zt516sd_fixture f([](uint8_t *l) { l[ZT516_L_HAS_IN] = 1; });
        vqxc_zt516_settings_t read = c.scale;
        std::memcpy(read.bytes + 22, "bar", 3);
        // A period of 40 passes the check in seconds and in minutes alike. With the zero left by
        // the scale helper, OK would be refused for the period, not the threshold.
        read.bytes[9] = 40;
        f.settings_reply(read);
        QString unit, shown;
        vqxw::dialog_script::run user;
        user.look([&](vqxw::dialog &d) {
            unit = d.Control<QLabel>(2336u)->text();
            shown = d.Control<QLabel>(3619u)->text();
        });
        user.fill(1820u, QString::fromUtf8(c.min)).fill(1821u, QString::fromUtf8(c.max)).press(vqxw::IDOK);
        // A refused OK leaves the dialog running, so the script needs a second press to end it.
        if (!c.ok)
            user.press(vqxw::IDCANCEL);
        vqxw::dialog_script script{user};
        vqxw::message_box_script boxes;
        std::string name_wire;
        f.device.replies[16] = device_test::reply(vqxc_zt516_name_text_t{"x"});
        EXPECT_EQ(f.device.ExecuteCommand(ZT516_CMD_SETTINGS, 0, 0), c.ok ? 1 : 0);
        EXPECT_EQ(unit, QStringLiteral("bar"));
        EXPECT_EQ(shown, QStringLiteral("Progi alarmu wejścia 1:"));
        if (!c.ok) {
            // The message, the dialog kept open, then nothing written after Cancel.
            ASSERT_EQ(boxes.boxes().size(), 1u);
            EXPECT_EQ(boxes.boxes()[0].text, vqxw::load_string(vqxw::IDS_ZT516_BAD_THRESHOLD));
            EXPECT_EQ(script.dialogs()[0].refused, 1);
            EXPECT_EQ(f.device.functions(), (std::vector<int>{1, 16}));
            continue;
        }
        // Stops the test on a mismatch, because the fourth request is read next.
        ASSERT_EQ(f.device.functions(), (std::vector<int>{1, 16, 17, 2}));
        const std::string &w = f.device.sent[3].wire;
        ASSERT_EQ(w.size(), 38u);
        // The block starts at offset 6, after the 4-byte length and the 2-byte address; with its
        // 32 bytes that makes the 38 checked above.
        EXPECT_EQ(qFromLittleEndian<int16_t>(w.data() + 6), c.lo);
        EXPECT_EQ(qFromLittleEndian<int16_t>(w.data() + 8), c.hi);
    }
}

// Each refusal must show one message and leave the read as the sole request; failures of the port
// itself follow after the table.
TEST(Zt516SettingsCommand, RefusedFieldsAndFailuresWriteNothingMore)
{
    struct refusal_case {
        const char *what;
        // Picks the unit of the period and with it the lower limit and the message: 29 is too
        // small in seconds, while in minutes 1 is accepted by the first test.
        uint8_t version; // above 6: minutes
        unsigned field;
        const char *text;
        unsigned message;
    };
    // The values lie just outside the limits, and the first test accepts 30, 255 and, in minutes,
    // 1. Even -40.05, half a tenth too low, is refused.
    const refusal_case cases[] = {
        {"minutes: 0", 7, 1824, "0", vqxw::IDS_ZT516_BAD_PERIOD_MINUTES},
        {"minutes: 256", 7, 1824, "256", vqxw::IDS_ZT516_BAD_PERIOD_MINUTES},
        {"minutes: -5", 7, 1824, "-5", vqxw::IDS_ZT516_BAD_PERIOD_MINUTES},
        {"seconds: 29", 3, 1824, "29", vqxw::IDS_ZT516_BAD_PERIOD_SECONDS},
        {"seconds: 256", 3, 1824, "256", vqxw::IDS_ZT516_BAD_PERIOD_SECONDS},
        {"seconds: empty", 3, 1824, "", vqxw::IDS_ZT516_BAD_PERIOD_SECONDS},
        {"temperature above 85.0", 3, 1821, "85,1", vqxw::IDS_ZT516_BAD_THRESHOLD},
        {"temperature below -40.0", 3, 1820, "-40.05", vqxw::IDS_ZT516_BAD_THRESHOLD},
        {"humidity above 100.0", 3, 1823, "100.1", vqxw::IDS_ZT516_BAD_THRESHOLD},
        {"humidity below 0", 3, 1822, "-0,1", vqxw::IDS_ZT516_BAD_THRESHOLD},
    };
    for (const refusal_case &c : cases) {
        SCOPED_TRACE(c.what);
        zt516sd_fixture f([&](uint8_t *l) {
            l[ZT516_L_VERSION] = c.version;
            l[ZT516_L_HAS_T] = 1;
            l[ZT516_L_HAS_RH] = 1;
            // With the name valid no name read is sent, so the expected list is function 1 alone.
            l[ZT516_L_NAME_VALID] = 1;
        });
        f.settings_reply(zt516sd_read_settings());
        QString period_text;
        vqxw::dialog_script::run user;
        user.look([&](vqxw::dialog &d) { period_text = d.Control<QLabel>(3089u)->text(); })
            .fill(c.field, QString::fromUtf8(c.text))
            .press(vqxw::IDOK)
            .press(vqxw::IDCANCEL);
        vqxw::dialog_script script{user};
        vqxw::message_box_script boxes;
        EXPECT_EQ(f.device.ExecuteCommand(ZT516_CMD_SETTINGS, 0, 0), 0);
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, vqxw::load_string(c.message));
        // The mask keeps the icon bits of the message box type and drops the buttons.
        EXPECT_EQ(boxes.boxes()[0].type & 0xF0, unsigned(vqxw::MB_ICONERROR));
        EXPECT_EQ(script.dialogs()[0].refused, 1);
        EXPECT_EQ(period_text.contains(QStringLiteral("minutach")), c.version > 6);
        EXPECT_EQ(f.device.functions(), (std::vector<int>{1}));
    }

    // A failed name write: the settings are not written.
    {
        zt516sd_fixture f([](uint8_t *l) { l[ZT516_L_NAME_VALID] = 1; });
        f.settings_reply(zt516sd_read_settings());
        // A reply that returns false is a failed request; the request is still recorded, so 17
        // appears in the list. The name was not edited, yet OK sends it.
        f.device.replies[17] = [](CDeviceRequest *) { return false; };
        vqxw::dialog_script script{vqxw::dialog_script::run().press(vqxw::IDOK)};
        EXPECT_EQ(f.device.ExecuteCommand(ZT516_CMD_SETTINGS, 0, 0), 0);
        EXPECT_EQ(f.device.functions(), (std::vector<int>{1, 17}));
    }
    // A failed settings read or name read: no dialog.
    for (int failing : {1, 16}) {
        // Without a fill the name is not valid, so both reads are due: failing function 1 or
        // function 16 must each end the command before a dialog opens.
        zt516sd_fixture f;
        f.settings_reply(zt516sd_read_settings());
        f.device.replies[failing] = [](CDeviceRequest *) { return false; };
        vqxw::dialog_script script;
        EXPECT_EQ(f.device.ExecuteCommand(ZT516_CMD_SETTINGS, 0, 0), 0);
        EXPECT_TRUE(script.dialogs().empty()) << failing;
    }
}

// Two limits apply together: a number of characters, which depends on the logger, and 256 bytes of
// UTF-8. The counter shows what the tighter one leaves.
TEST(Zt516SettingsDialog, TheNameKeepsWithinItsLimitsAndCountsWhatIsLeft)
{
    const struct {
        const char *what;
        int limit;
        QString typed;
        int kept; // characters
        // For the two-byte letter 128 of them fill the 256 bytes, so the counter shows 0 although
        // 245 - 128 = 117 characters would remain by the other limit.
        unsigned left;
    } cases[] = {
        {"short", 245, QStringLiteral("abc"), 3, 242},
        {"at the input logger's limit", 235, QString(240, QLatin1Char('a')), 235, 0},
        {"two-byte letters end at 256 bytes", 245, QString(200, QChar(0x0142)), 128, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        CDialogZT516Settings dialog;
        // Set before DoModal, as the command's caller would normally be the one to supply the
        // limit.
        dialog.m_nameLimit = c.limit;
        QString kept, counter;
        // Both start at the opposite of what is expected, so a look that did not run would fail
        // the test.
        bool group_bold = false, counter_bold = true;
        vqxw::dialog_script script{vqxw::dialog_script::run()
                                       .fill(2330u, c.typed)
                                       .look([&](vqxw::dialog &d) {
                                           kept = d.Control<QPlainTextEdit>(2330u)->toPlainText();
                                           counter = d.Control<QLabel>(2329u)->text();
                                           // Only the group's caption is bold.
                                           group_bold = d.Control<QWidget>(2328u)->font().bold();
                                           counter_bold = d.Control<QLabel>(2329u)->font().bold();
                                       })
                                       .press(vqxw::IDCANCEL)};
        EXPECT_EQ(dialog.DoModal(), vqxw::IDCANCEL);
        EXPECT_EQ(kept.size(), c.kept);
        EXPECT_EQ(counter, QStringLiteral("Liczba znaków możliwych do wpisania: %1").arg(c.left));
        EXPECT_TRUE(group_bold);
        EXPECT_FALSE(counter_bold);
    }
}

// --- log settings -------------------------------------------------------------------------------

constexpr int64_t kZt516sdNow = 1800000000;
// The clock is passed in as a function, so an offset of exactly 300 seconds stays exact however
// slowly the test runs.
int64_t zt516sd_now() { return kZt516sdNow; }

TEST(Zt516LogSettingsCommand, AsksAboutTheClockBeyondFiveMinutesOnly)
{
    struct clock_case {
        const char *what;
        int64_t offset;
        bool asked;
    };
    // The offset is the logger's time minus the computer's. The limit itself is still accepted on
    // both sides, and 301 is the first to be asked about.
    const clock_case cases[] = {
        {"on time", 0, false},
        {"exactly 300 s behind", -300, false},
        {"exactly 300 s ahead", 300, false},
        {"301 s behind", -301, true},
        {"301 s ahead", 301, true},
        {"a minute and a half off", 90, false},
    };
    for (const clock_case &c : cases) {
        SCOPED_TRACE(c.what);
        zt516sd_fixture f;
        f.device.replies[4] = device_test::reply(
            vqxc_zt516_time_t{static_cast<int32_t>(kZt516sdNow + c.offset), 5});
        // The answer is queued in each case; where no question is expected it stays unused, and
        // the count of boxes below tells the two apart.
        vqxw::message_box_script boxes({vqxw::IDNO});
        vqxw::dialog_script script{vqxw::dialog_script::run().press(vqxw::IDCANCEL)};
        // The result is 0 in each case because the dialog is cancelled, whether or not the
        // question came up.
        EXPECT_EQ(Zt516RunLogSettings(f.device, zt516sd_now), 0);
        EXPECT_EQ(boxes.boxes().size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_EQ(boxes.boxes()[0].text, vqxw::load_string(vqxw::IDS_ZT516_ASK_CLOCK_DIFFERS));
        }
        // No goes on to the dialog; Cancel there sends nothing more.
        EXPECT_EQ(script.dialogs().size(), 1u);
        EXPECT_EQ(f.device.functions(), (std::vector<int>{4}));
        EXPECT_EQ(f.device.sent[0].wire, std::string("\x06\x00\x00\x00\x02\x01", 6));
    }
}

// Follows the two ways to the clock: a logger reporting a clock error is asked about at once,
// without reading its time, and one that is far off after function 4. Yes sets the clock and goes
// on to the dialog.
TEST(Zt516LogSettingsCommand, SetsTheClockWhenAskedAndWritesTheLogging)
{
    struct log_case {
        const char *what;
        bool clock_error;
        int64_t offset;
        // Answers for the boxes in the order they appear. A single Yes in the far-off case shows
        // that setting the clock brings no second question.
        std::vector<int> answers;
        bool logging_before;
        uint8_t period_before;
        std::vector<std::pair<unsigned, const char *>> fills;
        bool logging;
        int result;
        std::vector<int> functions;
        const char *write; // function 6's wire after its length, or null
    };
    // No ends the command after a clock error, unlike No to the difference question in the test
    // above. The four bytes written are the address, the logging flag and the period: 0x0a is 10
    // and 0x0f the 15 kept from before. A period of 0 is refused even with logging off.
    const log_case cases[] = {
        {"clock error, Yes: set, then the dialog", true, 0, {vqxw::IDYES}, true, 15,
         {{1364, "10"}}, true, 1, {3, 6}, "\x02\x01\x01\x0a"},
        {"clock error, No: ends", true, 0, {vqxw::IDNO}, true, 15, {}, true, 0, {}, nullptr},
        {"far off, Yes: the clock set without its own question", false, 1000, {vqxw::IDYES},
         false, 0, {{1364, "255"}}, true, 1, {4, 3, 6}, "\x02\x01\x01\xff"},
        {"logging switched off keeps its period", false, 0, {}, true, 15, {}, false, 1, {4, 6},
         "\x02\x01\x00\x0f"},
        {"the period checked while logging is off", false, 0, {vqxw::IDOK}, true, 15,
         {{1364, "0"}}, false, 0, {4}, nullptr},
    };
    for (const log_case &c : cases) {
        SCOPED_TRACE(c.what);
        zt516sd_fixture f([&](uint8_t *l) {
            l[ZT516_L_CLOCK_ERROR] = c.clock_error ? 1 : 0;
            l[ZT516_L_LOG_ON] = c.logging_before ? 1 : 0;
            l[ZT516_L_INTERVAL] = c.period_before;
            l[ZT516_L_EMPTY] = 1;
        });
        f.device.replies[4] = device_test::reply(
            vqxc_zt516_time_t{static_cast<int32_t>(kZt516sdNow + c.offset), 5});
        vqxw::message_box_script boxes;
        for (int a : c.answers)
            boxes.push(a);
        bool shown_on = false;
        QString shown_period;
        bool period_enabled = false;
        vqxw::dialog_script::run user;
        user.look([&](vqxw::dialog &d) {
            shown_on = d.Control<QCheckBox>(2403u)->isChecked();
            shown_period = d.Control<QLineEdit>(1364u)->text();
        });
        user.check(2403u, c.logging);
        // A second look, placed after the box is changed, because the period edit has to follow
        // the box while the dialog is open.
        user.look([&](vqxw::dialog &d) { period_enabled = d.Control<QLineEdit>(1364u)->isEnabled(); });
        for (const auto &[id, text] : c.fills)
            user.fill(id, QString::fromUtf8(text));
        // Cancel serves the case where OK is refused and the dialog stays open.
        user.press(vqxw::IDOK).press(vqxw::IDCANCEL);
        vqxw::dialog_script script{user};
        EXPECT_EQ(Zt516RunLogSettings(f.device, zt516sd_now), c.result);
        EXPECT_EQ(f.device.functions(), c.functions);
        // Without an expected write the dialog may not have opened at all, as after No, and the
        // values above would still be their defaults.
        if (c.write != nullptr) {
            EXPECT_EQ(shown_on, c.logging_before);
            EXPECT_EQ(shown_period, QString::number(c.period_before));
            EXPECT_EQ(period_enabled, c.logging);
        }
        if (c.write != nullptr) {
            EXPECT_EQ(f.device.last(6)->wire, device_test::framed(std::string(c.write, 4)));
        }
        if (const device_test::call *set = f.device.last(3)) {
            // The 12 counts its own four bytes, then the address, -1 as a 32-bit time in place of
            // a computer time, and a zero word.
            EXPECT_EQ(set->wire,
                      std::string("\x0c\x00\x00\x00\x02\x01\xff\xff\xff\xff\x00\x00", 12));
        }
    }
}

} // namespace
