// The ZT432 configuration sheet through a dialog script, run by the device's own configuration
// routine on a scripted device port: the pages each record format gets, what they show of the
// record (Ethernet byte, port codes, the permitted peer), the record written after OK (the
// password sent again when no new one is set, the peer cleared with the restriction off),
// each refusal keeping the sheet open, the scaling page's rows and its calculator, and Cancel
// writing nothing; the scaling and calculator rules over tables of cases.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "controls/format.h"
#include "device/zt432_device.h"
#include "modules/modules_string_ids.h"
#include "modules/zt432_config_sheet.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "device_test_support.h"
#include "sheet_page_control.h"

namespace {

using run = vqxw::dialog_script::run;

// A reply coded and decoded as the engine's for a module of that record format (the scaling's
// decimals travel from format 7).
template <class T> device_test::reply_t reply_at(int32_t version, const T &value)
{
    // The value and version are captured by copy, so the reply can be used long after reply_at()
    // has returned.
    return [value, version](CDeviceRequest *r) {
        // A request without a codec or a buffer, or with a buffer of another size, is refused
        // before anything is written to it.
        if (r->reply_codec == nullptr || r->reply == nullptr || r->reply_length != sizeof(T))
            return false;
        // The captured value is const inside the lambda, while the codec takes a writable pointer
        // for both directions.
        T copy = value;
        pbuf_t pb;
        pbuf_init(&pb);
        // Going through the codec instead of copying the struct drops whatever this format does
        // not carry. In format 6 a scaling entry therefore arrives without its decimals.
        bool ok = r->reply_codec(&pb, PBUF_MODE_ENCODE, &copy, version, nullptr) == 0;
        // Decoding must start from the first byte just written.
        pbuf_rewind(&pb);
        ok = ok && r->reply_codec(&pb, PBUF_MODE_DECODE, r->reply, version, nullptr) == 0;
        // Reached after a failed encode or decode too, so the buffer is released on both paths.
        pbuf_free(&pb);
        return ok;
    };
}

// The scaling rules: a typed pair of coefficients to the entry written, or refused.
TEST(Zt432Scaling, CoefficientsAsTheEntryWritten)
{
    // The accepted rows follow one rule: the result runs from B to A + B, and the entry keeps as
    // many decimals, up to three, as leave the larger end within 1000 units. For 25 and -5 the
    // ends are -5 and 20; 20 makes 200 tenths but 2000 hundredths, so one decimal is kept and the
    // entry is 250 and -50. For 1000 and 1 the end 1001 does not fit even in whole units, so the
    // pair is refused.
    const struct {
        const char *a, *b;
        bool ok;
        int decimals, coef_a, coef_b;
    } cases[] = {
        {"1", "0", true, 3, 1000, 0},
        {"1.5", "0", true, 2, 150, 0},
        {"-2", "1", true, 3, -2000, 1000}, // the result runs from +1 to -1
        {"0.5", "0.2", true, 3, 500, 200},
        {"25", "-5", true, 1, 250, -50},
        {"1000", "0", true, 0, 1000, 0},
        {"6.25", "-25", true, 1, 63, -250},
        {"1,5", "", true, 2, 150, 0}, // a comma is the point, an empty text 0
        {" 2", "0", true, 2, 200, 0},
        {"-10000", "0", false, 0, 0, 0}, // within the range, but a million thousandths over
        {"1000", "1", false, 0, 0, 0},
        {"1500", "0", false, 0, 0, 0},
        {"10000.5", "0", false, 0, 0, 0},
        {"1.5x", "0", false, 0, 0, 0}, // characters after the number
        {"1.5 ", "0", false, 0, 0, 0},
        {"abc", "0", false, 0, 0, 0},
        {"inf", "0", false, 0, 0, 0},
        {"nan", "0", false, 0, 0, 0},
        {"1e400", "0", false, 0, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        const auto a = Zt432ParseCoefficient(QString::fromUtf8(c.a));
        const auto b = Zt432ParseCoefficient(QString::fromUtf8(c.b));
        // The sevens are markers: they make it visible whether a refused pair touched the entry.
        zt432_scale_entry_t e{7, 7, 7, 0};
        // A text that does not parse ends the condition here, so Zt432ScaleEntry() is not called
        // with an empty value.
        const bool ok = a && b && Zt432ScaleEntry(*a, *b, &e);
        EXPECT_EQ(ok, c.ok);
        if (c.ok) {
            EXPECT_EQ(e.decimals, c.decimals);
            EXPECT_EQ(e.coef_a, c.coef_a);
            EXPECT_EQ(e.coef_b, c.coef_b);
        } else {
            EXPECT_EQ(e.coef_a, 7); // a refused row keeps its entry
        }
    }
    // A module of a format before 7 keeps no decimals: whole coefficients.
    const struct {
        // With no decimals a half is rounded away from zero: 1.5 becomes 2 and -0.5 becomes -1,
        // while 0.4 falls to 0. The limit of 1000 on the larger end still applies.
        double a, b;
        bool ok;
        int coef_a, coef_b;
    } whole[] = {
        {1, 0, true, 1, 0}, {1.5, -0.5, true, 2, -1}, {0.4, 0, true, 0, 0},
        {-2, 1, true, -2, 1}, {1000, 0, true, 1000, 0}, {1000, 1, false, 0, 0},
    };
    for (const auto &c : whole) {
        SCOPED_TRACE(c.a);
        zt432_scale_entry_t e{7, 7, 7, 0};
        // For format 6 the decimals allowed are 0, which caps the search for a scale at whole
        // units.
        EXPECT_EQ(Zt432ScaleEntry(c.a, c.b, &e, Zt432ScalingDecimals(6)), c.ok);
        if (c.ok) {
            EXPECT_EQ(e.decimals, 0);
            EXPECT_EQ(e.coef_a, c.coef_a);
            EXPECT_EQ(e.coef_b, c.coef_b);
        }
    }
    // Format 7 is the first with decimals. The port checks below sit on both sides of the steps in
    // the function list, at formats 3 and 9.
    EXPECT_EQ(Zt432ScalingDecimals(7), 3);
    EXPECT_EQ(Zt432PortFunctions(2), 4);
    EXPECT_EQ(Zt432PortFunctions(3), 11);
    EXPECT_EQ(Zt432PortFunctions(8), 14);
    EXPECT_EQ(Zt432PortFunctions(9), 17);
}

// The calculator: its numbers read as far as they go, A and B for each mode's normalisation.
TEST(Zt432Scaling, CalculatorCoefficients)
{
    // More lenient than Zt432ParseCoefficient(): trailing characters are ignored here, and a text
    // without a number or with one too large counts as 0 and is not refused.
    EXPECT_DOUBLE_EQ(Zt432CalcNumber(QStringLiteral("1,5")), 1.5);
    EXPECT_DOUBLE_EQ(Zt432CalcNumber(QStringLiteral("12mA")), 12);
    EXPECT_DOUBLE_EQ(Zt432CalcNumber(QStringLiteral("abc")), 0);
    EXPECT_DOUBLE_EQ(Zt432CalcNumber(QStringLiteral("1e999")), 0);
    // Both measurement ends are first divided by the mode's full scale, then A is the result's
    // span over the normalised span and B is the result at zero. For mode 10, 4 and 20 become 0.2
    // and 1.0, so A = 100 / 0.8 = 125 and B = 0 - 125 * 0.2 = -25. Equal measurement ends would
    // divide by zero and are refused.
    const struct {
        int mode;
        double mf, mt, rf, rt;
        bool ok;
        double a, b;
    } cases[] = {
        {10, 4, 20, 0, 100, true, 125, -25}, // 4..20 mA is 0.2..1.0
        {9, 0, 10, 0, 50, true, 50, 0},
        {8, 0, 1, -1, 1, true, 2, -1},
        {9, 5, 5, 0, 1, false, 0, 0},
    };
    for (const auto &c : cases) {
        double a = 0, b = 0;
        EXPECT_EQ(Zt432CalcCoefficients(c.mode, c.mf, c.mt, c.rf, c.rt, &a, &b), c.ok);
        if (c.ok) {
            EXPECT_DOUBLE_EQ(a, c.a);
            EXPECT_DOUBLE_EQ(b, c.b);
        }
    }
}

// A ZT432 of a record format on the scripted port (the coefficients' decimals travel from
// format 7): the record, the names, units and scaling
// its reads return, a configuration answer of 1.
class Zt432ConfigSheet : public ::testing::Test {
protected:
    // Lets EditConfig() open the real sheet. The hook outlives the test object, so the destructor
    // clears it.
    Zt432ConfigSheet() { zt432_config_dialog.set(&RunZT432ConfigSheet); }
    ~Zt432ConfigSheet() override { zt432_config_dialog.clear(); }

    static zt432_data_t record(int version)
    {
        // Zeroed, so whatever is not set below reads as 0. That includes the peer address, which
        // the sheet shows as no restriction.
        zt432_data_t d{};
        d.head.version = static_cast<uint8_t>(version);
        d.password_set = 1;
        d.eth_mode = 0x05; // fixed 10 Mbit/s, full duplex
        d.ip_mode = 0;
        const uint8_t ip[4] = {192, 168, 7, 20}, mask[4] = {255, 255, 255, 0},
                      gateway[4] = {192, 168, 7, 1};
        std::memcpy(d.ip, ip, 4);
        std::memcpy(d.mask, mask, 4);
        std::memcpy(d.gateway, gateway, 4);
        d.modbus_address = 12;
        // The low seven bits, 5, select the function. The sheet must recognise it despite bit 7,
        // and the record written later holds plain 5.
        d.port1_mode = 0x85; // RS-485 MODBUS with bit 7 set
        // Either value is missing from its format's list, so the port is shown as switched off and
        // written back as 0.
        d.port2_mode = static_cast<uint8_t>(version > 3 ? 19 : 2); // no function of the list
        const uint8_t mac[6] = {0x00, 0x50, 0xC2, 0x12, 0x34, 0x56};
        std::memcpy(d.mac, mac, 6);
        d.port1_option = 0x21;
        d.log_period = 60;
        d.log_mode = 1;
        std::strcpy(d.name, "HALA-A");
        // Input 1 is a scaled input and the others are not, so just the first row of the scaling
        // page starts enabled.
        for (int i = 0; i < ZT432_INPUTS; ++i)
            d.inputs[i].kind = static_cast<uint8_t>(i == 0 ? 9 : 4);
        return d;
    }
    // Sets up everything EditConfig() reads and the answer to its write. A test that wants another
    // answer must replace it after this call, or it is overwritten.
    void publish(int version, const zt432_data_t &d)
    {
        device_test::record_at(site_.library[1], d, version);
        zt432_names_t names{}, units{};
        std::strcpy(names.text[0], "Temp");
        std::strcpy(units.text[0], "mV");
        zt432_scaling_record_t scaling{};
        // With three decimals these read as 1.250 and -0.005. The second checks that the sign
        // survives when the whole part is 0.
        scaling.entry[0] = {1250, -5, 3, 0};
        device_.replies[VQXC_ZT432_FUNC_NAMES] = device_test::reply(names);
        device_.replies[VQXC_ZT432_FUNC_UNITS] = device_test::reply(units);
        device_.replies[VQXC_ZT432_FUNC_GET_SCALING] = reply_at(version, scaling);
        // 1 means that the module accepted the configuration; a refused password is answered with
        // 0.
        device_.replies[VQXC_ZT432_FUNC_CONFIG] = device_test::reply(uint8_t{1});
    }
    template <class T = QWidget> static T *on(vqxw::dialog &d, unsigned page_id, unsigned control)
    {
        return sheet_page_control<T>(d, page_id, control);
    }
    static void show(vqxw::dialog &d, int page)
    {
        // The cast is unchecked: the dialog handed over has to be the sheet, not the calculator
        // opened from it.
        EXPECT_TRUE(static_cast<vqxw::property_sheet &>(d).SetActivePage(page));
    }
    // An edit that shows a page and types a text into one of its entries.
    static std::function<void(vqxw::dialog &)> typed_on(int page, unsigned page_id,
                                                       unsigned control, const char *text)
    {
        // Captures the pointer, not the text, so callers must pass something that outlives the
        // step; the cases below use string literals.
        return [=](vqxw::dialog &d) {
            show(d, page);
            on<QLineEdit>(d, page_id, control)->setText(QString::fromUtf8(text));
        };
    }
    // Null when no configuration was sent. Tests clear device_.sent between rounds, so an earlier
    // round's write is not found by mistake.
    const device_test::call *written() const { return device_.last(VQXC_ZT432_FUNC_CONFIG); }

    // Declared before the device, which is built from this site's library entry and a pointer to
    // the site.
    device_test::offline_site<'N'> site_{{{1, "ZT432"}}};
    device_test::scripted<CDeviceZT432> device_{site_.library[1], &site_.site};
};

// The pages of formats 3 and 6 and what they show of the record.
TEST_F(Zt432ConfigSheet, PagesByRecordFormat)
{
    for (int version : {3, 6}) {
        SCOPED_TRACE(version);
        // The device is shared by both rounds, so the calls of the first must not count in the
        // second.
        device_.sent.clear();
        publish(version, record(version));
        struct {
            QString title, state, ethernet, port1, port2, name0, period;
            int pages = 0, modes = 0, ports = 0;
            bool group = true, names = true, peer_ticked = true, sample = true, average = false;
            bool masked = false;
        } seen;
        run user;
        user.fill(CDialogZT432ConfigPassword::IDC_PASSWORD, QStringLiteral("pwd"))
            .look([&](vqxw::dialog &d) {
                auto &sheet = static_cast<vqxw::property_sheet &>(d);
                seen.title = d.windowTitle();
                seen.pages = sheet.GetPageCount();
                seen.state = on<QLabel>(d, 336, 1009)->text();
                seen.masked = on<QLineEdit>(d, 336, 1780)->echoMode() == QLineEdit::Password;
                // Brings up each page in turn before its controls are read. Page 0 is skipped
                // because the sheet opens on it.
                for (int p = 1; p < sheet.GetPageCount(); ++p)
                    show(d, p);
                seen.group = on(d, 529, 2622)->isEnabled();
                seen.sample = on<QRadioButton>(d, 529, 2277)->isChecked();
                seen.average = on<QRadioButton>(d, 529, 2278)->isChecked();
                seen.period = on<QLineEdit>(d, 529, 1364)->text();
                seen.ethernet = on<QComboBox>(d, 337, 1822)->currentText();
                seen.peer_ticked = on<QCheckBox>(d, 337, 2390)->isChecked();
                seen.ports = on<QComboBox>(d, 339, 1831)->count();
                seen.port1 = on<QComboBox>(d, 339, 1831)->currentText();
                seen.port2 = on<QComboBox>(d, 339, 1832)->currentText();
                seen.modes = on<QComboBox>(d, 512, 2393)->count();
                seen.names = on(d, 512, 2285)->isEnabled();
                seen.name0 = on<QLineEdit>(d, 512, 2285)->text();
            })
            .press(vqxw::IDCANCEL);
        vqxw::dialog_script script{user};
        vqxw::message_box_script boxes;
        // Returns false on Cancel, the same result as for a refused write.
        EXPECT_FALSE(device_.EditConfig());
        EXPECT_TRUE(boxes.boxes().empty()) << device_test::boxes(boxes);
        EXPECT_EQ(seen.title.toStdString(), device_.GetDisplayName().toStdString() + " - konfiguracja");
        // The five pages read above exist in both formats; what format 3 lacks is the scaling
        // page.
        EXPECT_EQ(seen.pages, version > 3 ? 6 : 5);
        EXPECT_EQ(seen.state.toStdString(),
                  "Zmiana konfiguracji urządzenia aktualnie zabezpieczona jest hasłem.");
        EXPECT_TRUE(seen.masked);
        EXPECT_EQ(seen.group, version > 3);
        // The logging mode travels from format 4 (format 3 reads it as 0).
        EXPECT_EQ(seen.sample, version <= 3);
        EXPECT_EQ(seen.average, version > 3);
        EXPECT_EQ(seen.period, QStringLiteral("60"));
        EXPECT_EQ(seen.ethernet, QStringLiteral("10 Mbit/s full-duplex"));
        EXPECT_FALSE(seen.peer_ticked); // 0.0.0.0: no restriction
        EXPECT_EQ(seen.ports, 11);
        EXPECT_EQ(seen.port1, QStringLiteral("RS-485: MODBUS/RTU 19200/8E1 slave")); // 0x85
        EXPECT_EQ(seen.port2, QStringLiteral("wyłączony"));                           // 2, 19
        EXPECT_EQ(seen.modes, version > 3 ? 11 : 8);
        // Input names are kept from a format later than 5, so format 3 shows the edits disabled
        // and empty.
        EXPECT_EQ(seen.names, version > 5);
        EXPECT_EQ(seen.name0, version > 5 ? QStringLiteral("Temp") : QString());
        // Cancel wrote nothing.
        for (int f : device_.functions())
            EXPECT_TRUE(f != VQXC_ZT432_FUNC_CONFIG && f != VQXC_ZT432_FUNC_SET_SCALING) << f;
    }
}

// What OK writes: the edited pages in the record, the rest as read.
TEST_F(Zt432ConfigSheet, OkWritesThePages)
{
    // Each case pairs an edit made on the open sheet with the checks on the record that OK then
    // sends. Every round starts from a freshly published record, so the cases do not depend on
    // each other.
    const struct {
        const char *what;
        std::function<void(vqxw::dialog &)> edit;
        std::function<void(const zt432_config_write_t &)> expect;
    } cases[] = {
        {"nothing edited: the password resent as the new one, the rest as read",
         [](vqxw::dialog &) {},
         [](const zt432_config_write_t &w) {
             EXPECT_STREQ(w.current_password, "pwd");
             // The current password is sent as the new one when none is typed, so saving other
             // settings does not remove the protection.
             EXPECT_STREQ(w.new_password, "pwd");
             EXPECT_EQ(w.eth_mode, 0x05);
             EXPECT_EQ(w.ip_mode, 0);
             EXPECT_EQ(w.ip[3], 20);
             EXPECT_EQ(w.gateway[3], 1);
             EXPECT_EQ(w.peer[0], 0);
             EXPECT_EQ(w.modbus_address, 12);
             // 0x85 in the record without bit 7.
             EXPECT_EQ(w.port1_mode, 5);
             EXPECT_EQ(w.port2_mode, 0);
             EXPECT_EQ(w.mac[5], 0x56);
             EXPECT_EQ(w.port1_option, 0x21);
             EXPECT_EQ(w.log_period, 60);
             EXPECT_EQ(w.log_mode, 1);
             EXPECT_STREQ(w.name, "HALA-A");
             EXPECT_STREQ(w.input_name[0], "Temp");
             EXPECT_EQ(w.input_name[1][0], 0); // shown as the site's name, not edited
             // One bit for each input that has a name of its own, whether or not it was edited:
             // here bit 0 for "Temp". Naming input 2 in the last case adds bit 1 and gives 3.
             EXPECT_EQ(w.change_flags, 1);
         }},
        {"a new password, typed twice",
         [](vqxw::dialog &d) {
             on<QCheckBox>(d, 336, 1005)->setChecked(true);
             on<QLineEdit>(d, 336, 1006)->setText(QStringLiteral("nowe"));
             on<QLineEdit>(d, 336, 1007)->setText(QStringLiteral("nowe"));
         },
         [](const zt432_config_write_t &w) {
             EXPECT_STREQ(w.current_password, "pwd");
             EXPECT_STREQ(w.new_password, "nowe");
         }},
        {"100 Mbit/s full duplex, DHCP, a permitted peer",
         [](vqxw::dialog &d) {
             show(d, CDialogZT432Config::PAGE_NET);
             // The list position is not the stored value: entry 4 is written as 7.
             on<QComboBox>(d, 337, 1822)->setCurrentIndex(4);
             on<QRadioButton>(d, 337, 2392)->setChecked(true);
             on<QCheckBox>(d, 337, 2390)->setChecked(true);
             on<QLineEdit>(d, 337, 1826)->setText(QStringLiteral("10.1.2.3"));
         },
         [](const zt432_config_write_t &w) {
             EXPECT_EQ(w.eth_mode, 7);
             EXPECT_EQ(w.ip_mode, 2);
             EXPECT_EQ(w.peer[0], 10);
             EXPECT_EQ(w.peer[3], 3);
         }},
        {"a peer typed, then the restriction unticked",
         [](vqxw::dialog &d) {
             show(d, CDialogZT432Config::PAGE_NET);
             on<QCheckBox>(d, 337, 2390)->setChecked(true);
             on<QLineEdit>(d, 337, 1826)->setText(QStringLiteral("10.1.2.3"));
             // The typed address stays in the edit, so the record must be cleared because of the
             // unticked box, not because the text is empty.
             on<QCheckBox>(d, 337, 2390)->setChecked(false);
         },
         [](const zt432_config_write_t &w) {
             for (int i = 0; i < 4; ++i)
                 EXPECT_EQ(w.peer[i], 0) << i;
         }},
        {"ports, address, name, period, mode, input",
         [](vqxw::dialog &d) {
             // Visits every page up to the inputs, so that the edits below find their controls and
             // OK collects from pages that have been shown.
             for (int p = 1; p <= CDialogZT432Config::PAGE_INPUTS; ++p)
                 show(d, p);
             // Port lists are positions too: entry 10 is written as 12, and entry 1 of the second
             // port as 3. The input modes below differ, as entry 10 is written as 10.
             on<QComboBox>(d, 339, 1831)->setCurrentIndex(10);
             on<QComboBox>(d, 339, 1832)->setCurrentIndex(1);
             // The highest slave address Modbus allows; 248 is among the refusals tested below.
             on<QLineEdit>(d, 339, 1830)->setText(QStringLiteral("247"));
             on<QLineEdit>(d, 529, 1782)->setText(QStringLiteral("HALA-B"));
             // The largest period that fits in 16 bits.
             on<QLineEdit>(d, 529, 1364)->setText(QStringLiteral("65535"));
             on<QRadioButton>(d, 529, 2277)->setChecked(true);
             on<QComboBox>(d, 512, 2401)->setCurrentIndex(10);
             on<QLineEdit>(d, 512, 2286)->setText(QStringLiteral("Wilg"));
         },
         [](const zt432_config_write_t &w) {
             EXPECT_EQ(w.port1_mode, 12);
             EXPECT_EQ(w.port2_mode, 3);
             EXPECT_EQ(w.modbus_address, 247);
             EXPECT_STREQ(w.name, "HALA-B");
             EXPECT_EQ(w.log_period, 65535);
             EXPECT_EQ(w.log_mode, 0);
             EXPECT_EQ(w.input_type[1], 10);
             EXPECT_STREQ(w.input_name[1], "Wilg");
             EXPECT_EQ(w.change_flags, 3);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        device_.sent.clear();
        publish(9, record(9));
        run user;
        user.fill(CDialogZT432ConfigPassword::IDC_PASSWORD, QStringLiteral("pwd"))
            .look(c.edit)
            .press(vqxw::IDOK);
        vqxw::dialog_script script{user};
        vqxw::message_box_script boxes;
        EXPECT_TRUE(device_.EditConfig());
        EXPECT_TRUE(boxes.boxes().empty()) << device_test::boxes(boxes);
        // Fatal, because the checks of the case read through this pointer.
        ASSERT_NE(written(), nullptr);
        c.expect(written()->as<zt432_config_write_t>());
        // The scaling was not edited: not written.
        EXPECT_EQ(device_.last(VQXC_ZT432_FUNC_SET_SCALING), nullptr);
        EXPECT_EQ(script.dialogs().size(), 1u);
        // OK went through at the first press, with no page objecting.
        EXPECT_EQ(script.dialogs()[0].refused, 0);
    }
}

// Each refusal shows its message and keeps the sheet (nothing written when it is then
// cancelled).
TEST_F(Zt432ConfigSheet, EachRefusalKeepsTheSheetOpen)
{
    // A null message means that one box must appear but its text is not compared.
    const struct {
        const char *what;
        std::function<void(vqxw::dialog &)> edit;
        const char *message; // the start of the box's text
    } cases[] = {
        {"no password", [](vqxw::dialog &d) { on<QLineEdit>(d, 336, 1780)->clear(); },
         "Podaj hasło !"},
        {"repeated differently",
         [](vqxw::dialog &d) {
             on<QCheckBox>(d, 336, 1005)->setChecked(true);
             // Differs from the repeated text in one capital letter, so the comparison has to be
             // case-sensitive.
             on<QLineEdit>(d, 336, 1006)->setText(QStringLiteral("Nowe"));
             on<QLineEdit>(d, 336, 1007)->setText(QStringLiteral("nowe"));
         },
         "Nowe hasło nie zostało poprawnie powtórzone !"},
        {"gateway incomplete under DHCP",
         [](vqxw::dialog &d) {
             show(d, CDialogZT432Config::PAGE_NET);
             // DHCP does not lift the check: an incomplete gateway is refused even though the
             // module would not use it.
             on<QRadioButton>(d, 337, 2392)->setChecked(true);
             on<QLineEdit>(d, 337, 1820)->setText(QStringLiteral("192.168.7"));
         },
         "Uzupełnij konfigurację adresów !"},
        {"peer empty with the restriction on",
         [](vqxw::dialog &d) {
             show(d, CDialogZT432Config::PAGE_NET);
             on<QCheckBox>(d, 337, 2390)->setChecked(true);
             on<QLineEdit>(d, 337, 1826)->clear();
         },
         "Uzupełnij konfigurację adresów !"},
        {"Modbus address 248",
         typed_on(CDialogZT432Config::PAGE_PORTS, 339, 1830, "248"),
         nullptr},
        // Checked as typed, never as the address's byte (256 + 12).
        {"Modbus address 268",
         typed_on(CDialogZT432Config::PAGE_PORTS, 339, 1830, "268"),
         nullptr},
        {"period 65537 (1 in 16 bits)",
         typed_on(CDialogZT432Config::PAGE_GENERIC, 529, 1364, "65537"),
         nullptr},
        {"period 0",
         typed_on(CDialogZT432Config::PAGE_GENERIC, 529, 1364, "0"),
         nullptr},
        {"A with trailing characters",
         typed_on(CDialogZT432Config::PAGE_SCALING, 579, 2482, "1.5x"),
         "Prawidłowe wartości współczynników A i B:"},
        // A row greyed (its input not scaled) is checked too.
        {"B of a greyed row out of range",
         [](vqxw::dialog &d) {
             show(d, CDialogZT432Config::PAGE_SCALING);
             // Input 2 has mode 4, which is not scaled, so its row is disabled. 1000.5 lies just
             // over the limit and must still be caught.
             EXPECT_FALSE(on(d, 579, 2486)->isEnabled());
             on<QLineEdit>(d, 579, 2486)->setText(QStringLiteral("1000,5"));
         },
         "Prawidłowe wartości współczynników A i B:"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        device_.sent.clear();
        publish(9, record(9));
        run user;
        // The refused OK leaves the sheet open, so the script needs the Cancel that follows to end
        // the dialog.
        user.fill(CDialogZT432ConfigPassword::IDC_PASSWORD, QStringLiteral("pwd"))
            .look(c.edit)
            .press(vqxw::IDOK)
            .press(vqxw::IDCANCEL);
        vqxw::dialog_script script{user};
        vqxw::message_box_script boxes;
        EXPECT_FALSE(device_.EditConfig());
        ASSERT_EQ(script.dialogs().size(), 1u);
        // Exactly one press was refused: the OK. Cancel has to go through.
        EXPECT_EQ(script.dialogs()[0].refused, 1);
        ASSERT_EQ(boxes.boxes().size(), 1u) << device_test::boxes(boxes);
        if (c.message != nullptr) {
            // Compares as many characters as the expected start has, so the rest of a longer
            // message is left open.
            EXPECT_EQ(boxes.boxes()[0].text.left(static_cast<int>(QString::fromUtf8(c.message).size())),
                      QString::fromUtf8(c.message));
        }
        EXPECT_EQ(written(), nullptr);
    }
}

// The scaling page: the record's coefficients shown with their decimals, rows enabled by the
// inputs page's modes, "Oblicz AB" filling a row from the calculator (whose refusals keep it
// open), and the entry written after the configuration.
TEST_F(Zt432ConfigSheet, ScalingPageAndCalculator)
{
    // The sheet and the calculator are modal, one inside the other, and each gets its own run of
    // steps.
    publish(9, record(9));
    QString a_before, b_before, hint, a_after, b_after, unit;
    // The starting values are the opposite of those expected, so a step that does not run cannot
    // pass.
    bool row1 = false, row2 = true, row2_after = false;
    run sheet;
    sheet.fill(CDialogZT432ConfigPassword::IDC_PASSWORD, QStringLiteral("pwd"))
        .look([&](vqxw::dialog &d) {
            show(d, CDialogZT432Config::PAGE_INPUTS);
            // Input 2 becomes a scaled 0-20 mA input before the scaling page is shown.
            on<QComboBox>(d, 512, 2401)->setCurrentIndex(10);
            // The rows take their state from the inputs page as it stands now, not from the
            // record, so the page has to be shown again after each change of mode.
            show(d, CDialogZT432Config::PAGE_SCALING);
            a_before = on<QLineEdit>(d, 579, 2482)->text();
            b_before = on<QLineEdit>(d, 579, 2484)->text();
            unit = on<QComboBox>(d, 579, 2665)->currentText();
            row1 = on(d, 579, 2482)->isEnabled();
            row2 = on(d, 579, 2485)->isEnabled();
            show(d, CDialogZT432Config::PAGE_INPUTS);
            // Mode 4 is not scaled, so the row must be disabled again; this is also the mode the
            // record must carry in the end.
            on<QComboBox>(d, 512, 2401)->setCurrentIndex(4);
            show(d, CDialogZT432Config::PAGE_SCALING);
            row2_after = on(d, 579, 2485)->isEnabled();
        })
        .press(2640)
        .look([&](vqxw::dialog &d) {
            // Read after the calculator has closed, when its result has been put into the row.
            a_after = on<QLineEdit>(d, 579, 2482)->text();
            b_after = on<QLineEdit>(d, 579, 2484)->text();
        })
        .press(vqxw::IDOK);
    run calc;
    // The first OK finds three fields still empty. The second finds "0" and "0,0", different texts
    // but equal numbers, so the ends are compared by value. The third has 0 to 1 and passes.
    calc.look([&](vqxw::dialog &d) { hint = d.Control<QLabel>(2776)->text(); })
        .fill(2641, QStringLiteral("0"))
        .press(vqxw::IDOK) // fields empty
        .fill(2642, QStringLiteral("0,0"))
        .fill(2643, QStringLiteral("-25"))
        .fill(2644, QStringLiteral("37.5"))
        .press(vqxw::IDOK) // equal ends
        .fill(2642, QStringLiteral("1,0"))
        .press(vqxw::IDOK);
    // The runs are given in the order in which the dialogs open, whereas dialogs() lists them in
    // the order in which they end.
    vqxw::dialog_script script{sheet, calc};
    vqxw::message_box_script boxes;
    EXPECT_TRUE(device_.EditConfig()) << device_test::boxes(boxes);
    // Taken from the formatting code, so the expected texts follow the separator in use.
    const QChar sep = QLatin1Char(FormatDecimalSeparator());
    EXPECT_EQ(a_before, QStringLiteral("1") + sep + QStringLiteral("250"));
    EXPECT_EQ(b_before, QStringLiteral("-0") + sep + QStringLiteral("005"));
    EXPECT_EQ(unit, QStringLiteral("mV"));
    EXPECT_TRUE(row1);  // mode 9
    EXPECT_TRUE(row2);  // mode 10 on the inputs page
    EXPECT_FALSE(row2_after);
    // The calculator ended first.
    ASSERT_EQ(script.dialogs().size(), 2u);
    EXPECT_EQ(script.dialogs()[0].template_id, CDialogZT432ConfigCalcHelp::IDD);
    EXPECT_EQ(script.dialogs()[0].refused, 2);
    EXPECT_EQ(script.dialogs()[1].refused, 1); // "Oblicz AB" leaves the sheet open
    // Input 1 is a scaled 0-10 V input: the calculator's measurement is in volts.
    EXPECT_EQ(hint, QStringLiteral("0.00-10.00 V"));
    ASSERT_EQ(boxes.boxes().size(), 2u) << device_test::boxes(boxes);
    EXPECT_EQ(boxes.boxes()[0].text.toStdString(), "Pola zakresów muszą być wypełnione");
    EXPECT_EQ(boxes.boxes()[1].text.toStdString(), "Zakresy 'od' 'do' muszą być różne");
    // Mode 9 normalises 0..1 V to 0..0.1: A = 62.5 / 0.1 = 625, B = -25.
    EXPECT_EQ(a_after, QStringLiteral("625"));
    EXPECT_EQ(b_after, QStringLiteral("-25"));
    // The order matters: three reads fill the sheet, then the configuration is written, and the
    // scaling follows once it has been accepted.
    EXPECT_EQ(device_.functions(), (std::vector<int>{18, 19, 14, 7, 15}));
    const auto s = device_.last(VQXC_ZT432_FUNC_SET_SCALING)->as<zt432_scaling_record_t>();
    // The larger end is 600 (600000 thousandths): whole units.
    EXPECT_EQ(s.entry[0].decimals, 0);
    EXPECT_EQ(s.entry[0].coef_a, 625);
    EXPECT_EQ(s.entry[0].coef_b, -25);
    EXPECT_EQ(written()->as<zt432_config_write_t>().input_type[1], 4);
}

// A = 6.25 and B = -25 stored as tenths (63, -250), shown so the next time.
TEST_F(Zt432ConfigSheet, TypedCoefficientsRoundToTheEntry)
{
    publish(9, record(9));
    run sheet;
    sheet.fill(CDialogZT432ConfigPassword::IDC_PASSWORD, QStringLiteral("pwd"))
        .look([&](vqxw::dialog &d) { show(d, CDialogZT432Config::PAGE_SCALING); })
        .fill(2482, QStringLiteral("6.25"))
        .fill(2484, QStringLiteral("-25"))
        .press(vqxw::IDOK);
    vqxw::dialog_script script{sheet};
    vqxw::message_box_script boxes;
    EXPECT_TRUE(device_.EditConfig()) << device_test::boxes(boxes);
    const auto s = device_.last(VQXC_ZT432_FUNC_SET_SCALING)->as<zt432_scaling_record_t>();
    // The larger end is 25, which makes 250 tenths but 2500 hundredths, so one decimal is kept and
    // 62.5 is rounded to 63.
    EXPECT_EQ(s.entry[0].decimals, 1);
    EXPECT_EQ(s.entry[0].coef_a, 63);
    EXPECT_EQ(s.entry[0].coef_b, -250);
    const QChar sep = QLatin1Char(FormatDecimalSeparator());
    EXPECT_EQ(Zt432CoefficientText(63, 1), QStringLiteral("6") + sep + QStringLiteral("3"));
    EXPECT_EQ(Zt432CoefficientText(-250, 1), QStringLiteral("-25") + sep + QStringLiteral("0"));
    // Without decimals the text has no separator either.
    EXPECT_EQ(Zt432CoefficientText(-5, 0), QStringLiteral("-5"));
}

// A refused password: message 1317, no scaling written, the command failed.
TEST_F(Zt432ConfigSheet, RefusedPasswordWritesNoScaling)
{
    publish(9, record(9));
    // Replaces the accepting answer, so it must come after publish().
    device_.replies[VQXC_ZT432_FUNC_CONFIG] = device_test::reply(uint8_t{0});
    run sheet;
    sheet.fill(CDialogZT432ConfigPassword::IDC_PASSWORD, QStringLiteral("zle"))
        .look([&](vqxw::dialog &d) { show(d, CDialogZT432Config::PAGE_SCALING); })
        .fill(2482, QStringLiteral("2"))
        .press(vqxw::IDOK);
    vqxw::dialog_script script{sheet};
    vqxw::message_box_script boxes;
    EXPECT_FALSE(device_.EditConfig());
    // The list ends with the configuration. The edited coefficient would otherwise have added a
    // fifth call, 15.
    EXPECT_EQ(device_.functions(), (std::vector<int>{18, 19, 14, 7}));
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text.toStdString(), "Podane hasło jest nieprawidłowe !");
}

// A module of format 6 keeps whole coefficients: shown without decimals, unchanged entries
// not written, a typed 1,5 stored as 2 (never as 1500 thousandths the module would read as
// 1500).
TEST_F(Zt432ConfigSheet, OlderFormatStoresWholeCoefficients)
{
    // The cast gives both list elements the same type; a bare nullptr beside a string literal
    // would not compile here.
    for (const char *typed : {static_cast<const char *>(nullptr), "1,5"}) {
        SCOPED_TRACE(typed != nullptr ? typed : "unedited");
        device_.sent.clear();
        publish(6, record(6));
        zt432_scaling_record_t scaling{};
        scaling.entry[0] = {3, -5, 0, 0};
        // Replaces the entry set by publish(), whose three decimals format 6 cannot carry. It has
        // to use version 6 to be coded as that module would.
        device_.replies[VQXC_ZT432_FUNC_GET_SCALING] = reply_at(6, scaling);
        QString a_shown;
        run sheet;
        sheet.fill(CDialogZT432ConfigPassword::IDC_PASSWORD, QStringLiteral("pwd"))
            .look([&](vqxw::dialog &d) {
                show(d, CDialogZT432Config::PAGE_SCALING);
                a_shown = on<QLineEdit>(d, 579, 2482)->text();
                if (typed != nullptr)
                    on<QLineEdit>(d, 579, 2482)->setText(QString::fromUtf8(typed));
            })
            .press(vqxw::IDOK);
        vqxw::dialog_script script{sheet};
        vqxw::message_box_script boxes;
        EXPECT_TRUE(device_.EditConfig()) << device_test::boxes(boxes);
        EXPECT_EQ(a_shown, QStringLiteral("3"));
        // This local name hides the fixture's written(): here it is the scaling call, not the
        // configuration.
        const device_test::call *written = device_.last(VQXC_ZT432_FUNC_SET_SCALING);
        if (typed == nullptr) {
            EXPECT_EQ(written, nullptr);
            // Nothing was sent in the unedited round, so the checks that read through the pointer
            // are skipped.
            continue;
        }
        ASSERT_NE(written, nullptr);
        const auto s = written->as<zt432_scaling_record_t>();
        EXPECT_EQ(s.entry[0].decimals, 0);
        // 1.5 is rounded to 2, and the untouched B goes out again as -5 because the record is
        // written whole.
        EXPECT_EQ(s.entry[0].coef_a, 2);
        EXPECT_EQ(s.entry[0].coef_b, -5);
    }
}

} // namespace
