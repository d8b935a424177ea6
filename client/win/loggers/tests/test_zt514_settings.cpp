// The ZT514 settings without widgets (thresholds, checks, change flags), then the settings sheet
// and the operator-code dialog through the scripted dialogs over a scripted device port: what
// goes on the wire for function 2 (the 540-byte record field by field, against an encoding
// written here from the record's layout) and function 19 (the 34-byte block), nothing sent on
// Cancel, after a refused page or without a change, and the secrets kept masked.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/list.h"
#include "controls/client_config.h"
#include "srvcfg/srvcfg_string_ids.h"
#include "device/tests/device_test_support.h"
#include "loggers/loggers_string_ids.h"
#include "loggers/zt514_alarm_page.h"
#include "loggers/zt514_config_sheet.h"
#include "loggers/zt514_device.h"
#include "loggers/zt514_gsm_pages.h"
#include "loggers/zt514_settings.h"
#include "loggers/zt514_ussd_dialog.h"
#include "records/zt514_record.h"
#include "ui/dialog.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "zt514_record_support.h"

namespace {

using run = vqxw::dialog_script::run;

// A connected logger 1.0.5 with these input types (all measured) and settings that the pages
// show as they are.
vqxc_zt514_logger_t zt514s_logger(uint16_t serial, const char *name,
                                  std::vector<uint8_t> kinds = {1, 3})
{
    // The default types are 1, a temperature, and 3, a humidity. Thresholds are kept in tenths, so
    // the limits set below are -5.0 and 30.0 degrees for input 1, and 20.0 and 80.0 % for input 2.
    vqxc_zt514_logger_t r = zt514_test::connected_logger(serial, name, kinds);
    std::snprintf(r.current_name, sizeof r.current_name, "%s", name);
    r.logging[0] = 10;
    r.logging[1] = 5;
    r.switches1[13] = 1;
    r.low[0] = -50, r.high[0] = 300, r.low[1] = 200, r.high[1] = 800;
    std::snprintf(r.pin, sizeof r.pin, "%s", "****");
    // The texts are, by index, the APN, its user, its password, the server's address and its port.
    // The user is not set here. The password and the PIN carry the placeholder that the engine
    // gives in place of a secret.
    std::snprintf(r.texts[0], sizeof r.texts[0], "%s", "internet");
    std::snprintf(r.texts[2], sizeof r.texts[2], "%s", "****");
    std::snprintf(r.texts[3], sizeof r.texts[3], "%s", "10.0.0.1");
    std::snprintf(r.texts[4], sizeof r.texts[4], "%s", "5000");
    std::snprintf(r.numbers[0], sizeof r.numbers[0], "%s", "+48501200777");
    r.gsm = 1;
    return r;
}

void zt514s_publish(vqxc::device *device, const std::vector<vqxc_zt514_logger_t> &loggers,
                    uint32_t revision = 1)
{
    // The revision also goes into the record's change counter. A test that publishes again passes
    // a higher number, as PageRefusals does with 2 and 3.
    zt514_test::record_data r(loggers, revision);
    r.data.changes = revision;
    device_test::record(device, r.data, 0);
}

// The request of function 2 as the record's layout says it goes on the wire.
std::string zt514s_golden(const vqxc_zt514_settings_t &s)
{
    // The offsets are plain numbers and not the constants of the tested code. An error in a
    // constant then shows as a difference instead of appearing on both sides of the comparison.
    std::string out;
    const auto bytes = [&](int at, int n) {
        out.append(reinterpret_cast<const char *>(s.image + at), static_cast<size_t>(n));
    };
    // The low byte goes first whatever the host's byte order: a length of 50 becomes 32 00 00 00
    // in hexadecimal.
    const auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<char>(v >> (8 * i)));
    };
    // A block is its length followed by that many bytes, zero padding included, so a short text in
    // a 50-byte field still takes 54 bytes on the wire.
    const auto block = [&](int at, int n) {
        u32(static_cast<uint32_t>(n));
        bytes(at, n);
    };
    // The wire order is not the record's order: the two bytes at 536 go first, although they lie
    // behind everything else that is sent.
    bytes(536, 2);
    bytes(0, 2);
    bytes(2, 16);
    bytes(18, 12);
    // The 12 bytes from 18 end at 29, and this run starts at 32. Bytes 30 and 31 of the record are
    // not sent.
    bytes(32, 60);
    // The record keeps two separate runs of eight 16-bit values, at 92 and at 108. The wire takes
    // them in pairs: 92, 108, 94, 110 and so on up to 106 and 122.
    for (int i = 0; i < 8; ++i) {
        bytes(92 + 2 * i, 2);
        bytes(108 + 2 * i, 2);
    }
    bytes(124, 2);
    bytes(126, 1);
    // The name is the one field sent at its real length, and that length counts the closing zero:
    // "Pole 2" goes as 7, six characters and a zero. The search stops after 31 bytes, so a full
    // field cannot run into byte 159.
    const size_t name = strnlen(reinterpret_cast<const char *>(s.image + 127), 31);
    u32(static_cast<uint32_t>(name + 1));
    bytes(127, static_cast<int>(name));
    out.push_back('\0');
    bytes(159, 1);
    block(160, 6);
    block(166, 24);
    bytes(190, 1);
    block(191, 6);
    // Five texts of 50 bytes fill 197 to 446 and five numbers of 16 bytes fill 447 to 526, which
    // leads straight to the eight change flags at 527.
    for (int i = 0; i < 5; ++i)
        block(197 + 50 * i, 50);
    for (int i = 0; i < 5; ++i)
        block(447 + 16 * i, 16);
    bytes(527, 8);
    return device_test::framed(out);
}

std::vector<int> zt514s_flags(const vqxc_zt514_settings_t &s)
{
    // The eight flags in the order of the ZT514S_CHANGED_ indices, as ints so that a failed
    // comparison prints numbers and not characters.
    return std::vector<int>(s.image + 527, s.image + 535);
}

// The sheet's page of that form and a control of it (ids repeat between pages).
template <class T> T *zt514s_control(vqxw::dialog &d, unsigned page, unsigned id)
{
    // The cast needs the dialog to be the settings sheet. MakePage gives access to a page without
    // making it the active one, so a test can edit several pages in one callback.
    auto &sheet = static_cast<vqxw::property_sheet &>(d);
    const int index = sheet.FindPage(page);
    EXPECT_GE(index, 0) << page;
    vqxw::property_page *p = index >= 0 ? sheet.MakePage(index) : nullptr;
    T *c = p != nullptr ? p->Control<T>(id) : nullptr;
    // A missing page or control is recorded as a failure and returned as null, which zt514s_type
    // and zt514s_tick check before they use it.
    EXPECT_NE(c, nullptr) << page << "/" << id;
    return c;
}

void zt514s_type(vqxw::dialog &d, unsigned page, unsigned id, const QString &text)
{
    // setText replaces the whole text and also works on a disabled or hidden edit, so a test can
    // put a value where a user could not type it. It emits textChanged but not textEdited.
    if (auto *e = zt514s_control<QLineEdit>(d, page, id))
        e->setText(text);
}

void zt514s_tick(vqxw::dialog &d, unsigned page, unsigned id, bool on)
{
    // One helper covers check boxes and radio buttons. setChecked emits toggled when the state
    // really changes and does not emit clicked; setting the state a button already has does
    // nothing.
    if (auto *b = zt514s_control<QAbstractButton>(d, page, id))
        b->setChecked(on);
}

struct Zt514Sheet : ::testing::Test {
    // The site must stay declared before the device: members are built in this order, and the
    // device's initializer takes its library entry and its site from here.
    device_test::offline_site<> s{{{1, "ZT514"}}};
    device_test::wire_scripted<CDeviceZT514> device{s.library[1], &s.site};

    // The settings the sheet starts from for a logger as published.
    vqxc_zt514_settings_t loaded(const vqxc_zt514_logger_t &r)
    {
        // The expected records of the tests start from this same extraction, so they differ from
        // what is sent by the edits alone. The extraction itself is checked in
        // TextFieldsAndChangeFlags.
        vqxc_zt514_settings_t out;
        CDeviceZT514::ExtractLoggerSettings(&out, r, false);
        return out;
    }
    // The record of the only function 2 sent (a failure when none).
    vqxc_zt514_settings_t sent_settings()
    {
        const device_test::call *c = device.last(ZT514_FN_SETTINGS);
        EXPECT_NE(c, nullptr);
        // When nothing was sent the failure is already recorded, and a zeroed record lets the
        // caller's comparison go on without a null pointer.
        return c != nullptr ? c->as<vqxc_zt514_settings_t>() : vqxc_zt514_settings_t{};
    }
};

} // namespace

// ---- the rules without widgets ----

// Thresholds by type: "," read as ".", ranges always checked (an input not measured too: its
// value would wrap in 16 bits), rounding half away from zero once, illuminance and rain coded.
TEST(Zt514SettingsRules, ThresholdCodes)
{
    vqxc_zt514_logger_t r = zt514s_logger(1, "");
    vqxc_zt514_logger_t fine_rain = r;
    fine_rain.switches2[3] = 1; // one pulse 0.2 mm
    // The range is checked on the typed value before rounding: wind 100.04 would round to 1000
    // tenths, which is allowed, and is still refused. The rain and direction results fit one
    // rounding to tenths followed by a cut: 12.3 mm is 123 tenths, halved and cut to 61 pulses of
    // 0.2 mm, and 10.94 is 109 tenths, cut to 10 degrees.
    const struct {
        const char *what;
        const vqxc_zt514_logger_t *record;
        uint8_t type;
        const char *text;
        bool ok;
        int code;
        unsigned message;
    } cases[] = {
        {"comma", &r, 1, "12,5", true, 125, 0},
        {"dot", &r, 1, "12.5", true, 125, 0},
        {"-0.04 rounds to 0", &r, 1, "-0.04", true, 0, 0},
        {"-0.06 rounds to -1", &r, 1, "-0.06", true, -1, 0},
        {"leading number only", &r, 1, " 20.5 C", true, 205, 0},
        {"no number reads 0", &r, 1, "abc", true, 0, 0},
        {"temperature above 260", &r, 1, "999", false, 0, vqxw::IDS_ZT514CFG_T1_RANGE},
        {"type 2 up to 550", &r, 2, "550", true, 5500, 0},
        {"type 2 below -200", &r, 2, "-200.1", false, 0, vqxw::IDS_ZT514CFG_T2_RANGE},
        {"humidity 100", &r, 3, "100", true, 1000, 0},
        {"humidity 100.1", &r, 3, "100.1", false, 0, vqxw::IDS_ZT514CFG_RH_RANGE},
        {"pressure 3276.7", &r, 4, "3276.7", true, 32767, 0},
        {"pressure -3276.8", &r, 5, "-3276.8", true, -32768, 0},
        {"pressure 3276.8", &r, 4, "3276.8", false, 0, vqxw::IDS_ZT514CFG_HPA_RANGE},
        {"illuminance 1000 lx", &r, 6, "1000", true, (7 << 12) | ((174 / 16) << 8) | (174 % 16), 0},
        {"illuminance 0.045 lx", &r, 6, "0,045", true, 1, 0},
        {"illuminance 0.044 lx", &r, 6, "0.044", false, 0, vqxw::IDS_ZT514CFG_LUX_RANGE},
        {"radiation 6553.5", &r, 8, "6553.5", true, -1, 0},
        {"radiation negative", &r, 7, "-1", false, 0, vqxw::IDS_ZT514CFG_RAD_RANGE},
        {"rain 12.34 mm at 0.1", &r, 9, "12.34", true, 123, 0},
        {"rain 12.35 mm at 0.1", &r, 9, "12.35", true, 124, 0},
        {"rain 12.3 mm at 0.2", &fine_rain, 9, "12.3", true, 61, 0},
        {"rain above the bound", &r, 9, "3276.8", false, 0, vqxw::IDS_ZT514CFG_RAIN_RANGE},
        {"wind 99.96", &r, 10, "99.96", true, 1000, 0},
        {"wind 100.04", &r, 10, "100.04", false, 0, vqxw::IDS_ZT514CFG_WIND_RANGE},
        {"rain 3276.7 mm", &r, 9, "3276.7", true, 32767, 0},
        {"direction 10.96", &r, 11, "10.96", true, 11, 0},
        {"direction 10.94", &r, 11, "10.94", true, 10, 0},
        {"direction 360", &r, 11, "360", false, 0, vqxw::IDS_ZT514CFG_DIR_RANGE},
        {"unknown type", &r, 12, "1", false, 0, 0},
    };
    for (const auto &c : cases) {
        const zt514_threshold_t t = Zt514ThresholdCode(*c.record, c.type, QString::fromUtf8(c.text));
        EXPECT_EQ(t.ok, c.ok) << c.what;
        // The message is compared for accepted cases too, where it must be 0. The unknown type is
        // refused with message 0, so a caller has to look at ok and not at the message.
        EXPECT_EQ(t.message, c.message) << c.what;
        if (c.ok) {
            // Codes are signed 16-bit values. A radiation of 6553.5 is 65535 tenths, whose bits
            // read as -1 here. After a refusal the code is not compared.
            EXPECT_EQ(t.code, static_cast<int16_t>(c.code)) << c.what;
        }
    }
    // The rain bound in the message is in whole millimetres.
    EXPECT_EQ(Zt514ThresholdCode(r, 9, QStringLiteral("5000")).argument, kZt514RainBoundMm);
    // 1000 lx shows as the code's own value again.
    EXPECT_EQ(Zt514ThresholdText(r, 6, Zt514ThresholdCode(r, 6, QStringLiteral("1000")).code),
              QStringLiteral("1002.240"));
}

// Every rain count the page shows is stored back as the same count, at either resolution.
TEST(Zt514SettingsRules, RainThresholdsRoundTrip)
{
    for (const bool fine : {false, true}) {
        vqxc_zt514_logger_t r = zt514s_logger(1, "");
        r.switches2[3] = fine ? 1 : 0;
        // Both ends lie just under the bound of 3276.8 mm: 32767 pulses of 0.1 mm are 3276.7 mm,
        // and 16383 pulses of 0.2 mm are 3276.6 mm. One more pulse would be refused.
        const int last = fine ? 16383 : 32767;
        // Errors are counted and checked once after the loop, so a broken conversion gives one
        // failure per resolution and not thousands.
        int wrong = 0;
        for (int count = 0; count <= last; ++count) {
            const QString shown = Zt514ThresholdText(r, 9, static_cast<int16_t>(count));
            const zt514_threshold_t t = Zt514ThresholdCode(r, 9, shown);
            if (!t.ok || t.code != count)
                ++wrong;
        }
        EXPECT_EQ(wrong, 0) << "resolution 0.2: " << fine;
    }
}

TEST(Zt514SettingsRules, TextChecks)
{
    const QString thirty_one(31, QLatin1Char('a'));
    // Lengths are measured in UTF-8 bytes: 16 letters of two bytes make 32 and are refused,
    // although 16 characters look short. A text of digits and dots has to be a full address, so
    // "10.0.1" is refused, while a name with letters passes as a host. An empty PIN or port is
    // accepted, an empty operator code is not.
    const struct {
        const char *what;
        std::function<unsigned()> check;
        unsigned refusal;
    } cases[] = {
        {"name of 31", [&] { return Zt514NameRefusal(thirty_one); }, 0},
        {"name of 32", [&] { return Zt514NameRefusal(thirty_one + "b"); },
         vqxw::IDS_ZT514CFG_NAME_LONG},
        {"name of 16 two-byte letters", [] { return Zt514NameRefusal(QString(16, QChar(0x105))); },
         vqxw::IDS_ZT514CFG_NAME_LONG},
        {"name with a bar", [] { return Zt514NameRefusal(QStringLiteral("a|b")); },
         vqxw::IDS_SRVCFG_NAME_CHARACTERS},
        {"name with a grave", [] { return Zt514NameRefusal(QStringLiteral("a`b")); },
         vqxw::IDS_SRVCFG_NAME_CHARACTERS},
        {"PIN empty", [] { return Zt514PinRefusal(QString()); }, 0},
        {"PIN placeholder", [] { return Zt514PinRefusal(QStringLiteral("****")); }, 0},
        {"PIN of 3", [] { return Zt514PinRefusal(QStringLiteral("123")); }, vqxw::IDS_ZT514CFG_PIN},
        {"PIN of 4", [] { return Zt514PinRefusal(QStringLiteral("1234")); }, 0},
        {"PIN of 5", [] { return Zt514PinRefusal(QStringLiteral("12345")); }, 0},
        {"PIN of 6", [] { return Zt514PinRefusal(QStringLiteral("123456")); },
         vqxw::IDS_ZT514CFG_PIN},
        {"PIN with a letter", [] { return Zt514PinRefusal(QStringLiteral("12a4")); },
         vqxw::IDS_ZT514CFG_PIN},
        {"host name", [] { return Zt514AddressRefusal(QStringLiteral("vqx.example.pl")); }, 0},
        {"address 255", [] { return Zt514AddressRefusal(QStringLiteral("10.0.0.255")); }, 0},
        {"address 256", [] { return Zt514AddressRefusal(QStringLiteral("10.0.0.256")); },
         vqxw::IDS_ZT514CFG_ADDRESS},
        {"address of three", [] { return Zt514AddressRefusal(QStringLiteral("10.0.1")); },
         vqxw::IDS_ZT514CFG_ADDRESS},
        {"port empty", [] { return Zt514PortRefusal(QString()); }, 0},
        {"port 1", [] { return Zt514PortRefusal(QStringLiteral("1")); }, 0},
        {"port 65535", [] { return Zt514PortRefusal(QStringLiteral("65535")); }, 0},
        {"port 0", [] { return Zt514PortRefusal(QStringLiteral("0")); },
         vqxw::IDS_ZT514CFG_PORT_RANGE},
        {"port 65536", [] { return Zt514PortRefusal(QStringLiteral("65536")); },
         vqxw::IDS_ZT514CFG_PORT_RANGE},
        {"code", [] { return Zt514OperatorCodeRefusal(QStringLiteral("*100#")); }, 0},
        {"code with a plus", [] { return Zt514OperatorCodeRefusal(QStringLiteral("+48*1#")); }, 0},
        {"code empty", [] { return Zt514OperatorCodeRefusal(QString()); },
         vqxw::IDS_ZT514CFG_CODE_CHARS},
        {"code with a blank", [] { return Zt514OperatorCodeRefusal(QStringLiteral("*100# ")); },
         vqxw::IDS_ZT514CFG_CODE_CHARS},
        {"code of 29", [] { return Zt514OperatorCodeRefusal(QString(29, QLatin1Char('1'))); }, 0},
        {"code of 30", [] { return Zt514OperatorCodeRefusal(QString(30, QLatin1Char('1'))); },
         vqxw::IDS_ZT514CFG_CODE_LONG},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.check(), c.refusal) << c.what;
}

// A text is copied zero-filled and cut on a character boundary; the flags follow the sections
// that differ and leave the others as they were.
TEST(Zt514SettingsRules, TextFieldsAndChangeFlags)
{
    vqxc_zt514_settings_t s;
    // The fill value makes two things visible: that the rest of the field is really zeroed, and
    // that no byte behind the field is touched.
    std::memset(s.image, 0xEE, sizeof s.image);
    Zt514SetSettingsText(s, VQXC_ZT514_S_PIN, ZT514S_PIN_WIDTH, QStringLiteral("ab\u0105\u0105"));
    // "ab" and one two-byte letter fit the five bytes; the second letter would be split.
    EXPECT_EQ(std::string(reinterpret_cast<char *>(s.image + VQXC_ZT514_S_PIN), 6),
              std::string("ab\xC4\x85\0\0", 6));
    EXPECT_EQ(s.image[VQXC_ZT514_S_PIN + 6], 0xEE);

    vqxc_zt514_logger_t r = zt514s_logger(41, "Pole");
    vqxc_zt514_settings_t before;
    CDeviceZT514::ExtractLoggerSettings(&before, r, false);
    EXPECT_EQ(Zt514SettingsU16(before, VQXC_ZT514_S_SERIAL), 41);
    // The record keeps the wake-up interval in seconds. These 600 are the 10 minutes that the
    // sheet shows.
    EXPECT_EQ(Zt514SettingsU16(before, VQXC_ZT514_S_INTERVAL), 600);
    EXPECT_EQ(Zt514Threshold(before, true, 1), 800);
    EXPECT_EQ(Zt514SettingsText(before, VQXC_ZT514_S_NAME, 32), QStringLiteral("Pole"));
    // Several cases use the last byte of a section, written as the start of the next field minus
    // one. A section compared one byte short would miss the change, and one compared too far would
    // raise a second flag.
    const struct {
        const char *what;
        int at;
        int flag;
    } cases[] = {
        {"interval", VQXC_ZT514_S_INTERVAL + 1, ZT514S_CHANGED_CONNECTION},
        {"energy saving", ZT514S_ENERGY, ZT514S_CHANGED_SWITCHES1},
        {"input 8 measured", ZT514S_ACTIVE + 7, ZT514S_CHANGED_SWITCHES2},
        {"logging block's last byte", VQXC_ZT514_S_LOW - 1, ZT514S_CHANGED_LOGGING},
        {"power delay", ZT514S_POWER_DELAY, ZT514S_CHANGED_THRESHOLDS},
        {"rename", VQXC_ZT514_S_RENAME, ZT514S_CHANGED_NAME},
        {"name's last byte", VQXC_ZT514_S_PROXY - 1, ZT514S_CHANGED_NAME},
        {"relay password", VQXC_ZT514_S_GSM - 1, ZT514S_CHANGED_PROXY},
        {"SMS 4's last byte", VQXC_ZT514_S_CHANGES - 1, ZT514S_CHANGED_GSM},
    };
    for (const auto &c : cases) {
        vqxc_zt514_settings_t edited = before;
        // Flipping one bit changes the byte whatever it held, so no case depends on the values
        // that the logger was built with.
        edited.image[c.at] ^= 1;
        CDeviceZT514::CompareLoggerSettings(before, edited);
        std::vector<int> expected(8, 0);
        expected[static_cast<size_t>(c.flag)] = 1;
        EXPECT_EQ(zt514s_flags(edited), expected) << c.what;
    }
    vqxc_zt514_settings_t same = before;
    // Comparing sets flags and does not clear them. A flag stored in a pending copy therefore
    // survives a comparison that finds no difference, and PendingSettingsQuestion relies on this.
    same.image[VQXC_ZT514_S_CHANGES + ZT514S_CHANGED_GSM] = 1; // as stored in a pending copy
    CDeviceZT514::CompareLoggerSettings(before, same);
    EXPECT_EQ(zt514s_flags(same), (std::vector<int>{0, 0, 1, 0, 0, 0, 0, 0}));
}

// The operator table comes from the client's settings when they carry one.
TEST(Zt514SettingsRules, OperatorTable)
{
    const std::vector<zt514_operator_t> built_in = Zt514BuiltInOperators();
    ASSERT_EQ(built_in.size(), 11u);
    // The blank at the end of this APN is part of the expected value; trimming the table's texts
    // would break the check.
    EXPECT_EQ(built_in[0].apn, QStringLiteral("internet.cp "));
    EXPECT_EQ(built_in[6].name, QStringLiteral("PL - Play"));
    // A built-in value has to fit the record's field, or choosing that operator would fill the
    // page with a text that its own check refuses.
    for (const zt514_operator_t &o : built_in) {
        EXPECT_TRUE(Zt514FitsField(o.apn, ZT514S_TEXT_WIDTH)) << o.name.toStdString();
        EXPECT_TRUE(Zt514FitsField(o.smsc, ZT514S_NUMBER_WIDTH)) << o.name.toStdString();
    }
    CClientConfig *config = GetClientConfig();
    ASSERT_NE(config, nullptr);
    // A single configured operator replaces the whole built-in table and is not added to it: the
    // list read below has one entry, not twelve.
    ASSERT_EQ(config->SetString("zt514/operator1", "name", "Test - Sieć", false), 0);
    ASSERT_EQ(config->SetString("zt514/operator1", "apn", "apn.test", false), 0);
    ASSERT_EQ(config->SetString("zt514", "relay-host", "relay.example.net", false), 0);
    const std::vector<zt514_operator_t> own = Zt514Operators();
    const QString relay = Zt514RelayHost();
    // The values are removed before the checks on what was read. A failing ASSERT leaves the test
    // at once and would otherwise keep them in the configuration, where the operator list of a
    // later test would pick them up.
    cfg_delete_value_at(config->Tree(), "zt514/operator1", "name");
    cfg_delete_value_at(config->Tree(), "zt514/operator1", "apn");
    cfg_delete_value_at(config->Tree(), "zt514", "relay-host");
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(own[0].name, QStringLiteral("Test - Sieć"));
    EXPECT_EQ(own[0].apn, QStringLiteral("apn.test"));
    EXPECT_TRUE(own[0].smsc.isEmpty());
    EXPECT_EQ(relay, QStringLiteral("relay.example.net"));
    // With the configured entry gone the eleven built-in operators are back, which also proves
    // that the clean-up above worked.
    EXPECT_EQ(Zt514Operators().size(), 11u);
}

// ---- the sheet ----

// The pages by firmware and rain gauge; the title names the logger.
TEST_F(Zt514Sheet, PagesByFirmwareAndRainGauge)
{
    // Page 915 is left out for firmware 1.0.2 but shown when the version is not known. Page 865
    // needs an input of type 9 that is also measured: kinds[2] is the type of input 3 and
    // switches2[6] its measured switch, so the last case, with the type alone, does not get the
    // page.
    const struct {
        const char *what;
        std::function<void(vqxc_zt514_logger_t &)> change;
        std::vector<unsigned> pages;
    } cases[] = {
        {"1.0.5", [](auto &) {}, {915, 857, 858, 855, 859, 860, 856}},
        {"1.0.2", [](auto &r) { r.fw_build = 2; }, {857, 858, 855, 859, 860, 856}},
        {"version not known", [](auto &r) { r.fw_valid = 0; }, {915, 857, 858, 855, 859, 860, 856}},
        {"a measured rain input", [](auto &r) { r.kinds[2] = 9, r.switches2[6] = 1; },
         {915, 857, 858, 855, 865, 859, 860, 856}},
        {"a rain input not measured", [](auto &r) { r.kinds[2] = 9; },
         {915, 857, 858, 855, 859, 860, 856}},
    };
    for (const auto &c : cases) {
        vqxc_zt514_logger_t r = zt514s_logger(41, "Stacja 1");
        c.change(r);
        CDialogZT514DevConfig sheet(device, loaded(r), r);
        std::vector<unsigned> pages;
        // The pages are listed before DoModal, so the list depends on the sheet's construction
        // alone and not on which pages have been opened.
        for (int i = 0; i < sheet.GetPageCount(); ++i)
            pages.push_back(sheet.GetPage(i)->TemplateId());
        EXPECT_EQ(pages, c.pages) << c.what;
        QString title;
        vqxw::dialog_script script{run().look([&](vqxw::dialog &d) { title = d.windowTitle(); })
                                       .press(vqxw::IDCANCEL)};
        EXPECT_EQ(sheet.DoModal(), vqxw::IDCANCEL);
        EXPECT_EQ(title, QStringLiteral("Stacja 1 - Ustawienia")) << c.what;
    }
}

// OK without a change sends nothing; Cancel sends nothing; a refused page keeps the sheet and a
// Cancel after it sends nothing; one change sends the record with that section's flag alone.
TEST_F(Zt514Sheet, WritesOnlyChangedSectionsAfterOk)
{
    const vqxc_zt514_logger_t r = zt514s_logger(41, "Stacja 1");
    zt514s_publish(s.library[1], {r});
    {
        vqxw::dialog_script script{run().press(vqxw::IDOK)};
        // The return value does not tell whether anything was sent: it is true after OK without a
        // change and after Cancel as well. The list of sent requests is what decides.
        EXPECT_TRUE(device.EditLoggerSettings(41));
        EXPECT_TRUE(device.sent.empty()) << "nothing changed";
    }
    {
        vqxw::dialog_script script{
            run().look([](vqxw::dialog &d) { zt514s_type(d, 856, 3284, QStringLiteral("30")); })
                .press(vqxw::IDCANCEL)};
        EXPECT_TRUE(device.EditLoggerSettings(41));
        EXPECT_TRUE(device.sent.empty()) << "cancelled";
    }
    {
        vqxw::message_box_script boxes;
        // A refused OK leaves the sheet open, so the script needs a second press to end it. The
        // refusal is counted in refused, and the box text is collected separately.
        vqxw::dialog_script script{
            run().look([](vqxw::dialog &d) { zt514s_type(d, 856, 3284, QStringLiteral("241")); })
                .press(vqxw::IDOK)
                .press(vqxw::IDCANCEL)};
        EXPECT_TRUE(device.EditLoggerSettings(41));
        EXPECT_EQ(script.dialogs().at(0).refused, 1);
        EXPECT_EQ(device_test::boxes(boxes),
                  "Czas pobudki powinien zawierać się w zakresie od 2 do 240 minut|");
        EXPECT_TRUE(device.sent.empty()) << "refused, then cancelled";
    }
    vqxw::dialog_script script{
        run().look([](vqxw::dialog &d) { zt514s_type(d, 856, 3284, QStringLiteral("30")); })
            .press(vqxw::IDOK)};
    EXPECT_TRUE(device.EditLoggerSettings(41));
    ASSERT_EQ(device.functions(), std::vector<int>{ZT514_FN_SETTINGS});
    vqxc_zt514_settings_t expected = loaded(r);
    // The page takes minutes and the record holds seconds: 30 becomes 1800.
    Zt514SetSettingsU16(expected, VQXC_ZT514_S_INTERVAL, 1800);
    expected.image[VQXC_ZT514_S_CHANGES + ZT514S_CHANGED_CONNECTION] = 1;
    // The comparison covers all 540 bytes, so it also shows that the other seven flags stayed 0
    // and that no untouched field was rewritten on its way through the pages.
    EXPECT_EQ(std::memcmp(sent_settings().image, expected.image, VQXC_ZT514_SETTINGS_SIZE), 0);
    EXPECT_EQ(device.sent[0].wire, zt514s_golden(expected));
}

// Every page edited at once: the record carries the eight section flags and each field where
// the layout puts it; the secrets the engine hid go back as its placeholder.
TEST_F(Zt514Sheet, EveryPageEditedGoldenRecord)
{
    // The number has two different bytes, so a swapped byte order on the wire cannot pass
    // unnoticed as it could with a small number such as 41.
    vqxc_zt514_logger_t r = zt514s_logger(0x1234, "Stacja 1", {1, 9});
    r.derived = 1;
    zt514s_publish(s.library[1], {r, zt514s_logger(7, "Inna")});
    vqxw::dialog_script script{run().look([](vqxw::dialog &d) {
        zt514s_tick(d, 915, 3511, false);                          // input 2 off
        zt514s_type(d, 857, 3275, QStringLiteral("15"));           // logging period
        zt514s_tick(d, 857, 3309, true);                           // store WM
        zt514s_tick(d, 858, 3304, true);                           // rename
        zt514s_type(d, 858, 1861, QStringLiteral("  Pole 2  "));   // trimmed
        zt514s_type(d, 855, 3409, QStringLiteral("-12,5"));        // input 1 low
        zt514s_type(d, 855, 3412, QStringLiteral("2.35"));         // input 2 (rain) high: 24
        zt514s_tick(d, 855, 3439, true);
        zt514s_type(d, 855, 3440, QStringLiteral("5"));            // input delay
        zt514s_tick(d, 855, 3291, true);                           // SMS 3
        zt514s_tick(d, 865, 1023, true);                           // rain 0.2 mm
        zt514s_type(d, 859, 1068, QStringLiteral("+48600100200")); // SMS 1
        zt514s_tick(d, 860, 2920, true);
        zt514s_type(d, 860, 3308, QStringLiteral("12345"));        // relay account
        zt514s_type(d, 860, 3307, QStringLiteral("tajne"));        // relay password
        zt514s_type(d, 856, 3284, QStringLiteral("20"));
    }).press(vqxw::IDOK)};
    EXPECT_TRUE(device.EditLoggerSettings(0x1234));
    ASSERT_EQ(device.functions(), std::vector<int>{ZT514_FN_SETTINGS});
    // The expected record takes the loaded settings and repeats the edits of the script on them
    // one by one. A new edit in the script needs its line here too.
    vqxc_zt514_settings_t e = loaded(r);
    e.image[ZT514S_ACTIVE + 1] = 0;
    e.image[ZT514S_LOG_PERIOD] = 15;
    e.image[ZT514S_STORE_DP + 1] = 1;
    e.image[VQXC_ZT514_S_RENAME] = 1;
    Zt514SetSettingsText(e, VQXC_ZT514_S_NAME, 32, QStringLiteral("Pole 2"));
    // Typed as "-12,5", the threshold is stored in tenths of a degree as -125.
    Zt514SetThreshold(e, false, 0, -125);
    Zt514SetThreshold(e, true, 1, 24); // 2.35 mm at 0.1 mm a pulse (the record's resolution)
    e.image[ZT514S_INPUT_DELAY] = 5;
    e.image[ZT514S_SMS + 2] = 1;
    e.image[ZT514S_RAIN_02] = 1;
    Zt514SetSettingsText(e, Zt514NumberAt(ZT514S_SMS1), 16, QStringLiteral("+48600100200"));
    // Two separate bytes: this one says that the relay data is present in the record, the next one
    // that the relay is switched on. GsmAndServerPages shows them with different values.
    e.image[VQXC_ZT514_S_PROXY] = 1;
    e.image[ZT514S_PROXY_ON] = 1;
    Zt514SetSettingsText(e, VQXC_ZT514_S_ACCOUNT, 6, QStringLiteral("12345"));
    Zt514SetSettingsText(e, VQXC_ZT514_S_PASSWORD, 24, QStringLiteral("tajne"));
    Zt514SetSettingsU16(e, VQXC_ZT514_S_INTERVAL, 1200);
    // The script touches all eight sections at least once, among them the input switches, logging,
    // name, thresholds, relay, GSM and wake-up interval, so no flag may stay 0.
    for (int i = 0; i < 8; ++i)
        e.image[VQXC_ZT514_S_CHANGES + i] = 1;
    const vqxc_zt514_settings_t got = sent_settings();
    // Comparing byte by byte names the offset of each difference, which can be looked up in the
    // layout; one comparison of the whole record would just say that it differs.
    for (int i = 0; i < VQXC_ZT514_SETTINGS_SIZE; ++i)
        EXPECT_EQ(got.image[i], e.image[i]) << "byte " << i;
    EXPECT_EQ(Zt514SettingsText(got, VQXC_ZT514_S_PIN, 6), QStringLiteral("****"));
    EXPECT_EQ(Zt514SettingsText(got, Zt514TextAt(ZT514S_APN_PASSWORD), 50),
              QStringLiteral("****"));
    EXPECT_EQ(device.sent[0].wire, zt514s_golden(e));
}

// A logger with settings still pending asks first: No continues from the pending copy (sent
// again with its stored flags), Yes from the current values, Cancel stops.
TEST_F(Zt514Sheet, PendingSettingsQuestion)
{
    vqxc_zt514_logger_t r = zt514s_logger(41, "Stacja 1");
    vqxc_zt514_settings_t pending = loaded(r);
    // The pending copy holds 3600 seconds and the current record 600, so the sheet shows 60 or 10
    // minutes depending on which of the two it started from.
    Zt514SetSettingsU16(pending, VQXC_ZT514_S_INTERVAL, 3600);
    pending.image[VQXC_ZT514_S_CHANGES + ZT514S_CHANGED_CONNECTION] = 1;
    std::memcpy(r.pending, pending.image, VQXC_ZT514_SETTINGS_SIZE);
    // The bytes behind the settings copy tell which orders are pending. This one marks the
    // settings, and with it EditLoggerSettings asks its question before the sheet opens.
    r.pending[VQXC_ZT514_SETTINGS_SIZE + VQXC_ZT514_P_SETTINGS] = 1;
    zt514s_publish(s.library[1], {r});
    {
        vqxw::message_box_script boxes({vqxw::IDCANCEL});
        vqxw::dialog_script script;
        // Cancelling the question is the one case in these tests where EditLoggerSettings returns
        // false. The empty dialog list confirms that the sheet was not opened.
        EXPECT_FALSE(device.EditLoggerSettings(41));
        EXPECT_TRUE(script.dialogs().empty());
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, vqxw::load_string(vqxw::IDS_ZT514CFG_ASK_PENDING));
    }
    {
        vqxw::message_box_script boxes({vqxw::IDYES});
        QString shown;
        vqxw::dialog_script script{run().look([&](vqxw::dialog &d) {
            shown = zt514s_control<QLineEdit>(d, 856, 3284)->text();
        }).press(vqxw::IDOK)};
        EXPECT_TRUE(device.EditLoggerSettings(41));
        EXPECT_EQ(shown, QStringLiteral("10"));
        // Started from the current values, OK without an edit finds no difference and no stored
        // flag, so the pending order is not replaced by this path.
        EXPECT_TRUE(device.sent.empty());
    }
    vqxw::message_box_script boxes({vqxw::IDNO});
    QString shown;
    vqxw::dialog_script script{run().look([&](vqxw::dialog &d) {
        shown = zt514s_control<QLineEdit>(d, 856, 3284)->text();
    }).press(vqxw::IDOK)};
    EXPECT_TRUE(device.EditLoggerSettings(41));
    EXPECT_EQ(shown, QStringLiteral("60"));
    ASSERT_EQ(device.functions(), std::vector<int>{ZT514_FN_SETTINGS});
    // Nothing was edited here either, yet the record goes out: the flag stored in the pending copy
    // survives the comparison and counts as a change. The bytes equal the pending copy, flag
    // included.
    EXPECT_EQ(std::memcmp(sent_settings().image, pending.image, VQXC_ZT514_SETTINGS_SIZE), 0);
}

// Each page's refusals keep the sheet open with its box; the page's rule decides what counts.
TEST_F(Zt514Sheet, PageRefusals)
{
    vqxc_zt514_logger_t hidden = zt514s_logger(9, "Ukryty");
    // A hidden logger does not reserve its name: renaming logger 41 to "Ukryty" is accepted below,
    // while "Inna", the name of a listed logger, is refused.
    hidden.hidden = 1;
    zt514s_publish(s.library[1], {zt514s_logger(41, "Stacja 1"), zt514s_logger(7, "Inna"), hidden});
    using fill = std::function<void(vqxw::dialog &)>;
    const auto name = [](const char *text) {
        // The callback keeps the pointer and not a copy of the text. That holds for the string
        // literals passed below, which live as long as the program.
        return [text](vqxw::dialog &d) {
            zt514s_tick(d, 858, 3304, true);
            zt514s_type(d, 858, 1861, QString::fromUtf8(text));
        };
    };
    // The accepted cases mark where a check stops: a logging period or a power delay is not
    // checked while its box is unticked, but a threshold is checked even for an input that is not
    // measured. The long texts exceed their fields by one: 50 characters for an APN of at most 49,
    // 16 for a number of at most 15, and 6 for a relay account of at most 5.
    const struct {
        const char *what;
        fill change;
        unsigned box; // 0: accepted
    } cases[] = {
        {"no input measured",
         [](vqxw::dialog &d) {
             zt514s_tick(d, 915, 3510, false);
             zt514s_tick(d, 915, 3511, false);
         },
         vqxw::IDS_ZT514CFG_ONE_INPUT},
        {"measurement period 0", [](vqxw::dialog &d) { zt514s_type(d, 857, 3269, "0"); },
         vqxw::IDS_ZT514CFG_MEAS_PERIOD},
        {"logging period 256", [](vqxw::dialog &d) { zt514s_type(d, 857, 3275, "256"); },
         vqxw::IDS_ZT514CFG_LOG_PERIOD},
        {"logging off, period not read",
         [](vqxw::dialog &d) {
             zt514s_tick(d, 857, 3276, false);
             zt514s_type(d, 857, 3275, "xyz");
         },
         0},
        {"name of 31", name("1234567890123456789012345678901"), 0},
        {"name of 32", name("12345678901234567890123456789012"), vqxw::IDS_ZT514CFG_NAME_LONG},
        {"name with a colon", name("a:b"), vqxw::IDS_SRVCFG_NAME_CHARACTERS},
        {"another logger's name", name("Inna"), vqxw::IDS_ZT514CFG_NAME_USED},
        {"a hidden logger's name", name("Ukryty"), 0},
        {"temperature threshold 261", [](vqxw::dialog &d) { zt514s_type(d, 855, 3408, "261"); },
         vqxw::IDS_ZT514CFG_T1_RANGE},
        {"a threshold of an input not measured, out of range",
         [](vqxw::dialog &d) {
             zt514s_tick(d, 915, 3511, false);
             zt514s_type(d, 855, 3412, "100.5");
         },
         vqxw::IDS_ZT514CFG_RH_RANGE},
        {"input delay 0 ticked",
         [](vqxw::dialog &d) {
             zt514s_tick(d, 855, 3439, true);
             zt514s_type(d, 855, 3440, "0");
         },
         vqxw::IDS_ZT514CFG_INPUT_DELAY},
        {"power delay 0 ticked",
         [](vqxw::dialog &d) {
             zt514s_tick(d, 855, 3286, true);
             zt514s_type(d, 855, 3287, "0");
         },
         vqxw::IDS_ZT514CFG_POWER_DELAY},
        {"power delay 0 not ticked",
         [](vqxw::dialog &d) {
             zt514s_tick(d, 855, 3286, false);
             zt514s_type(d, 855, 3287, "0");
         },
         0},
        {"PIN of 3", [](vqxw::dialog &d) { zt514s_type(d, 859, 1109, "123"); },
         vqxw::IDS_ZT514CFG_PIN},
        {"APN of 50", [](vqxw::dialog &d) { zt514s_type(d, 859, 3394, QString(50, QLatin1Char('a'))); },
         vqxw::IDS_ZT514CFG_TEXT_LONG},
        {"SMSC of 16", [](vqxw::dialog &d) { zt514s_type(d, 859, 3397, "+48123456789012x"); },
         vqxw::IDS_ZT514CFG_TEXT_LONG},
        {"address octet 300", [](vqxw::dialog &d) { zt514s_type(d, 860, 3402, "10.0.0.300"); },
         vqxw::IDS_ZT514CFG_ADDRESS},
        {"port 70000", [](vqxw::dialog &d) { zt514s_type(d, 860, 3266, "70000"); },
         vqxw::IDS_ZT514CFG_PORT_RANGE},
        {"relay account of 6",
         [](vqxw::dialog &d) {
             zt514s_tick(d, 860, 2920, true);
             zt514s_type(d, 860, 3308, "123456");
         },
         vqxw::IDS_ZT514CFG_TEXT_LONG},
        {"wake-up 1 minute", [](vqxw::dialog &d) { zt514s_type(d, 856, 3284, "1"); },
         vqxw::IDS_ZT514CFG_WAKE},
        {"wake-up 240 minutes", [](vqxw::dialog &d) { zt514s_type(d, 856, 3284, "240"); }, 0},
    };
    // A logger that reports no input type can still end its sheet with OK.
    {
        // With eight inputs of type 0 there is nothing to tick, so the rule that one input must be
        // measured, which is the first case of the table, must not hold the sheet open.
        zt514s_publish(s.library[1], {zt514s_logger(41, "Stacja 1", {0, 0, 0, 0, 0, 0, 0, 0})}, 2);
        vqxw::message_box_script boxes;
        vqxw::dialog_script script{run().press(vqxw::IDOK)};
        EXPECT_TRUE(device.EditLoggerSettings(41));
        EXPECT_EQ(script.dialogs().at(0).result, vqxw::IDOK);
        EXPECT_TRUE(boxes.boxes().empty());
        // The loggers are put back under a new revision, because the cases need the temperature
        // and humidity inputs of logger 41 and the names of the other two.
        zt514s_publish(s.library[1], {zt514s_logger(41, "Stacja 1"), zt514s_logger(7, "Inna"), hidden}, 3);
    }
    for (const auto &c : cases) {
        // Accepted cases may send a request, and it must not be counted against a refused case
        // that follows.
        device.sent.clear();
        vqxw::message_box_script boxes;
        // One script serves both outcomes. When OK is accepted the sheet ends there and the Cancel
        // is left over; when it is refused the Cancel closes the sheet, and the result tells which
        // of the two happened.
        vqxw::dialog_script script{run().look(c.change).press(vqxw::IDOK).press(vqxw::IDCANCEL)};
        EXPECT_TRUE(device.EditLoggerSettings(41)) << c.what;
        if (c.box == 0) {
            EXPECT_TRUE(boxes.boxes().empty()) << c.what << ": " << device_test::boxes(boxes);
            EXPECT_EQ(script.dialogs().at(0).result, vqxw::IDOK) << c.what;
            continue;
        }
        ASSERT_EQ(boxes.boxes().size(), 1u) << c.what;
        // The beginning of the text is enough to identify the box, as some messages have a number
        // filled in further on, such as the bound of a range.
        EXPECT_TRUE(boxes.boxes()[0].text.startsWith(vqxw::load_string(c.box).left(20)))
            << c.what << ": " << boxes.boxes()[0].text.toStdString();
        EXPECT_EQ(script.dialogs().at(0).result, vqxw::IDCANCEL) << c.what;
        EXPECT_TRUE(device.sent.empty()) << c.what;
    }
}

// The GSM page: secrets masked, an operator's row fills the four fields whatever mode is chosen
// after, SMS 3 and 4 hidden and stored empty on 1.0.4; the server page: the relay button, and
// unticking the relay clears its account and password with its data-present flag set.
TEST_F(Zt514Sheet, GsmAndServerPages)
{
    vqxc_zt514_logger_t r = zt514s_logger(41, "Stacja 1");
    r.fw_build = 4;
    std::snprintf(r.numbers[3], sizeof r.numbers[3], "%s", "+48111");
    // The relay starts present and switched on, with an account and a masked password, so that
    // unticking it below has something to clear.
    r.proxy_present = 1;
    r.switches1[14] = 1;
    std::snprintf(r.proxy_account, sizeof r.proxy_account, "%s", "77");
    std::snprintf(r.proxy_password, sizeof r.proxy_password, "%s", "****");
    zt514s_publish(s.library[1], {r});
    bool masked = false, sms3_hidden = false;
    QString relay_host, relay_port, account;
    vqxw::dialog_script script{run().look([&](vqxw::dialog &d) {
        masked = zt514s_control<QLineEdit>(d, 859, 1109)->echoMode() == QLineEdit::Password &&
                 zt514s_control<QLineEdit>(d, 859, 3396)->echoMode() == QLineEdit::Password &&
                 zt514s_control<QLineEdit>(d, 860, 3307)->echoMode() == QLineEdit::Password;
        // isHidden reports that the control itself was hidden. isVisible would not do here,
        // because it is also false for any control on a page that is not on the screen.
        sms3_hidden = zt514s_control<QLineEdit>(d, 859, 1070)->isHidden();
        // The account has to be read before the relay is unticked at the end of this callback, as
        // unticking empties it.
        account = zt514s_control<QLineEdit>(d, 860, 3308)->text();
        zt514s_tick(d, 859, 3392, true);
        auto *combo = zt514s_control<QComboBox>(d, 859, 3401);
        // Eleven built-in operators and the "<bez zmian>" row. The count holds as long as the
        // configuration carries no operators of its own.
        EXPECT_EQ(combo->count(), 12);
        EXPECT_EQ(combo->itemText(0), QStringLiteral("<bez zmian>"));
        combo->setCurrentIndex(combo->findText(QStringLiteral("PL - Play")));
        // The mode is changed after the operator was chosen. The checks on the sent record below
        // show that the operator's values outlast the switch.
        zt514s_tick(d, 859, 3393, true);
        // click does nothing on a disabled button, so the host and port read next also show that
        // the button was enabled.
        zt514s_control<QPushButton>(d, 860, 3310)->click();
        relay_host = zt514s_control<QLineEdit>(d, 860, 3402)->text();
        relay_port = zt514s_control<QLineEdit>(d, 860, 3266)->text();
        zt514s_tick(d, 860, 2920, false);
    }).press(vqxw::IDOK)};
    EXPECT_TRUE(device.EditLoggerSettings(41));
    EXPECT_TRUE(masked);
    EXPECT_TRUE(sms3_hidden);
    EXPECT_EQ(account, QStringLiteral("77"));
    EXPECT_EQ(relay_host, Zt514RelayHost());
    EXPECT_EQ(relay_port, QStringLiteral("19522"));
    const vqxc_zt514_settings_t got = sent_settings();
    EXPECT_EQ(Zt514SettingsText(got, Zt514NumberAt(ZT514S_SMSC), 16),
              QStringLiteral("+48790998250"));
    EXPECT_EQ(Zt514SettingsText(got, Zt514TextAt(ZT514S_APN), 50), QStringLiteral("internet"));
    // The operator's row carries no user or password, and the empty values overwrite what was
    // there. The "****" of the APN password is therefore gone and not sent back as a placeholder.
    EXPECT_EQ(Zt514SettingsText(got, Zt514TextAt(ZT514S_APN_USER), 50), QString());
    EXPECT_EQ(Zt514SettingsText(got, Zt514TextAt(ZT514S_APN_PASSWORD), 50), QString());
    EXPECT_EQ(Zt514SettingsText(got, Zt514NumberAt(ZT514S_SMS1 + 3), 16), QString());
    EXPECT_EQ(Zt514SettingsText(got, Zt514TextAt(ZT514S_PORT), 50), QStringLiteral("19522"));
    // The data-present byte stays 1 while the switch goes to 0, so the record carries the emptied
    // account and password as values to be stored, and not as fields to be ignored.
    EXPECT_EQ(got.image[VQXC_ZT514_S_PROXY], 1);
    EXPECT_EQ(got.image[ZT514S_PROXY_ON], 0);
    EXPECT_EQ(Zt514SettingsText(got, VQXC_ZT514_S_ACCOUNT, 6), QString());
    EXPECT_EQ(Zt514SettingsText(got, VQXC_ZT514_S_PASSWORD, 24), QString());
    // The PIN does not belong to the operator's row, so its placeholder goes back unchanged.
    EXPECT_EQ(Zt514SettingsText(got, VQXC_ZT514_S_PIN, 6), QStringLiteral("****"));
}

// The operator code: the 34 bytes (number, code zero-filled) on OK; refused codes keep the
// dialog; Cancel sends nothing.
TEST_F(Zt514Sheet, OperatorCodeRequest)
{
    // The number 0x0229 has two different bytes, so the request below can show their order: 29
    // first, then 02.
    zt514s_publish(s.library[1], {zt514s_logger(0x0229, "Stacja 1")});
    device.SetSelectedLogger(0x0229);
    {
        vqxw::dialog_script script{run().fill(CDialogZT514USSD::IDC_CODE, "*100#").press(vqxw::IDCANCEL)};
        // The command returns 1 after Cancel too, so the empty list of requests is what shows that
        // nothing was sent.
        EXPECT_EQ(device.ExecuteCommand(ZT514_CMD_OPERATOR_CODE, 0, 0), 1);
        EXPECT_TRUE(device.sent.empty());
    }
    vqxw::message_box_script boxes;
    // Three attempts in one dialog: 40 digits fail on the length, "*100# saldo" on the blank and
    // the letters, and "*124*#" passes. Both refusals leave the dialog open for the next fill.
    vqxw::dialog_script script{run()
                                   .fill(CDialogZT514USSD::IDC_CODE, QString(40, QLatin1Char('1')))
                                   .press(vqxw::IDOK)
                                   .fill(CDialogZT514USSD::IDC_CODE, "*100# saldo")
                                   .press(vqxw::IDOK)
                                   .fill(CDialogZT514USSD::IDC_CODE, "*124*#")
                                   .press(vqxw::IDOK)};
    EXPECT_EQ(device.ExecuteCommand(ZT514_CMD_OPERATOR_CODE, 0, 0), 1);
    EXPECT_EQ(script.dialogs().at(0).refused, 2);
    EXPECT_EQ(device_test::boxes(boxes),
              "Kod operatora może mieć najwyżej 29 znaków|Kod operatora może zawierać tylko cyfry "
              "oraz znaki \"*\", \"#\" i \"+\"|");
    ASSERT_EQ(device.functions(), std::vector<int>{ZT514_FN_OPERATOR_CODE});
    // The length is given because of the raw bytes: two for the number and six for the code.
    // Resizing to 34 adds 26 zeros, which leaves the code a field of 32 bytes, more than the 29
    // characters allowed.
    std::string block("\x29\x02*124*#", 8);
    block.resize(VQXC_ZT514_USSD_SIZE, '\0');
    EXPECT_EQ(device.sent[0].wire, device_test::framed(block));
}
