// The device sheet's wizard: the pages behind the general page follow its choices, going
// forward applies a page and going back never does; the serial page in its two roles; the
// tunnel page with a serial gateway's settings page behind it; the connection-point check.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>

#include <string>
#include <vector>

#include "devcfg/device_model_pages.h"
#include "devcfg/device_serial_page.h"
#include "devcfg/device_sheet.h"
#include "devcfg/device_tunnel_page.h"
#include "devcfg_test_support.h"
#include "ui/message_box.h"
#include "ui/strings.h"

namespace {

// The devices cover the roles the tunnel tests need: Konw is a serial gateway, Moduł a parent with
// inputs of its own, Wyjścia a parent that offers none, and Rejestrator a kind that must not
// appear among the parents. The parent names are also compared in the expected lists.
void devsheet_config(CSiteConfig &c)
{
    devtest_fill(c, {
                        {"device/1", "name", "Konw"}, {"device/1", "type", "I7188E"},
                        {"device/1", "path", "inet:10.0.0.7"},
                        {"device/2", "name", "Moduł"}, {"device/2", "type", "ZT424"},
                        {"device/2", "path", "serial:/dev/ttyS0"},
                        {"device/3", "name", "Wyjścia"}, {"device/3", "type", "ZT420"},
                        {"device/3", "path", "serial:/dev/ttyS1"},
                        {"device/4", "name", "Rejestrator"}, {"device/4", "type", "K480"},
                        {"device/4", "path", "demo:"},
                    });
}

// A new device's sheet ("device/9") over the devices above, with the tests' general page.
struct devsheet_new {
    // The sheet's own section is device/9, which the configuration lacks, so none of the four
    // devices is taken for the one being edited.
    devsheet_new()
    {
        devsheet_config(config);
        sheet.SetConfig(&config);
        sheet.SetSectionPath("device/9");
    }
    // The declaration order matters. Members are destroyed in reverse, so the sheet goes first,
    // while the configuration it was given by pointer still exists, and the guard for the general
    // page goes last.
    devtest_general_guard general;
    CSiteConfig config;
    CDialogConfigDevice sheet;
};

// A look that picks the entry of a drop-down list.
std::function<void(vqxw::dialog &)> devsheet_pick(unsigned id, const char *text)
{
    // The text pointer is captured as it is, so it must outlive the script; the callers pass
    // literals. An entry that is not found gives index -1, which leaves the list with no
    // selection.
    return [id, text](vqxw::dialog &d) {
        auto *combo = d.Control<QComboBox>(id);
        combo->setCurrentIndex(combo->findText(QString::fromUtf8(text)));
    };
}

// The ids of the sheet's pages in their order, read during the run.
std::function<void(vqxw::dialog &)> devsheet_pages(std::vector<unsigned> &out)
{
    // The vector is captured by reference and filled while the script runs, so it has to outlive
    // DoModal. The cast holds only for scripts that run a CDialogConfigDevice.
    return [&out](vqxw::dialog &d) {
        auto &sheet = static_cast<CDialogConfigDevice &>(d);
        // Each position starts at 0 and is overwritten when one of the four ids is found there. A
        // page with another id therefore stays 0 and makes the comparison fail, instead of
        // silently shortening the list.
        out.assign(static_cast<size_t>(sheet.GetPageCount()), 0);
        for (unsigned id : {DEVICE_PAGE_GENERAL, DEVICE_PAGE_SERIAL, DEVICE_PAGE_TUNNEL, DEVICE_PAGE_WXT520})
            if (const int i = sheet.FindPage(id); i >= 0)
                out[static_cast<size_t>(i)] = id;
    };
}

} // namespace

// The run goes general, serial, modem, back to serial, then modem again and Finish. Values read in
// the middle show what was applied at that moment, those read after DoModal what finally counts.
TEST(DeviceSheet, ForwardAppliesAndBackNeverDoes)
{
    devsheet_new fresh;
    CDialogConfigDevice &sheet = fresh.sheet;
    std::string keys_after_back = "?", path_after_back = "?";
    bool back_on_model = false, finish_on_model = false, next_on_general = false, back_on_general = true;
    int count = 0;
    vqxw::dialog_script script{
        devtest_general("GSM", "Modem", DEVICE_PAGE_SERIAL, DEVICE_PAGE_MODEM_GSM)
            .look([&](vqxw::dialog &) {
                // Read on the first page, where there is nothing to go back to but a page ahead.
                next_on_general = sheet.Button(vqxw::ID_WIZNEXT)->isEnabled();
                back_on_general = sheet.Button(vqxw::ID_WIZBACK)->isEnabled();
            })
            .press(vqxw::ID_WIZNEXT)
            .fill(CDialogConfigDeviceSerial::IDC_PORT, QStringLiteral("/dev/ttyUSB0 (USB Serial)"))
            .press(vqxw::ID_WIZNEXT)
            .look([&](vqxw::dialog &) {
                count = sheet.GetPageCount();
                back_on_model = sheet.Button(vqxw::ID_WIZBACK)->isEnabled();
                finish_on_model = sheet.Button(vqxw::ID_WIZFINISH)->isEnabled();
            })
            .fill(1290, QStringLiteral("1234"))
            .fill(1291, QStringLiteral("+48602951111"))
            .check(1293, true)
            .check(1296, true)
            .press(vqxw::ID_WIZBACK)
            .look([&](vqxw::dialog &) {
                // At this point 1234 has been typed on the modem page and then left with Back. The
                // pin must still be missing, while the path is there because Next had applied the
                // serial page.
                keys_after_back = devtest_value(sheet.DeviceKeys(), "", "pin");
                path_after_back = sheet.ConnectionPath();
            })
            .press(vqxw::ID_WIZNEXT)
            .fill(1290, QStringLiteral("4321"))
            .fill(1291, QStringLiteral("+48601000310"))
            .press(vqxw::ID_WIZFINISH)};
    EXPECT_EQ(sheet.DoModal(), vqxw::IDOK);
    EXPECT_TRUE(next_on_general);
    EXPECT_FALSE(back_on_general);
    EXPECT_EQ(count, 3);
    EXPECT_TRUE(back_on_model);
    EXPECT_TRUE(finish_on_model);
    // Back from the modem page wrote nothing; the serial page applied on the way forward.
    EXPECT_EQ(keys_after_back, "<none>");
    // The port was typed with its description, "/dev/ttyUSB0 (USB Serial)"; only the device name
    // before the bracket may enter the path.
    EXPECT_EQ(path_after_back, "serial:/dev/ttyUSB0");
    EXPECT_EQ(sheet.ConnectionPath(), "serial:/dev/ttyUSB0");
    // The modem page stayed in the list: what it showed counts, with the second filling.
    const CConfigTree &keys = sheet.DeviceKeys();
    // 4321 replaced 1234 before Finish, so the second filling is the one stored.
    EXPECT_EQ(devtest_value(keys, "", "pin"), "4321");
    EXPECT_EQ(devtest_value(keys, "", "smsc"), "+48601000310");
    // Nothing is ticked after the way back, so this and the next two values come from what the
    // page still showed from its first visit. Rebuilding the page on each Next would lose the
    // ticks.
    EXPECT_EQ(devtest_value(keys, "", "alarm_device"), "1");
    EXPECT_EQ(devtest_value(keys, "", "power"), "dtr");
    EXPECT_EQ(devtest_value(keys, "", "modem_type"), "other");
    EXPECT_EQ(sheet.KindKey(), "GSM");
    EXPECT_EQ(sheet.DeviceName(), "Modem");
}

// Changing the connection from serial to tunnel on the general page must swap the middle page and
// leave the model page behind it. A leftover serial page would make the second list four entries
// long.
TEST(DeviceSheet, AnotherConnectionReplacesTheConnectionPage)
{
    devsheet_new fresh;
    CDialogConfigDevice &sheet = fresh.sheet;
    std::vector<unsigned> first, second;
    vqxw::dialog_script script{
        devtest_general("K480", "Piec", DEVICE_PAGE_SERIAL, DEVICE_PAGE_WXT520)
            .press(vqxw::ID_WIZNEXT)
            .look(devsheet_pages(first))
            .press(vqxw::ID_WIZBACK)
            .fill(devtest_general_page::IDC_CONNECTION, QString::number(DEVICE_PAGE_TUNNEL))
            .press(vqxw::ID_WIZNEXT)
            .look(devsheet_pages(second))
            .press(vqxw::IDCANCEL)};
    EXPECT_EQ(sheet.DoModal(), vqxw::IDCANCEL);
    EXPECT_EQ(first, (std::vector<unsigned>{DEVICE_PAGE_GENERAL, DEVICE_PAGE_SERIAL, DEVICE_PAGE_WXT520}));
    EXPECT_EQ(second, (std::vector<unsigned>{DEVICE_PAGE_GENERAL, DEVICE_PAGE_TUNNEL, DEVICE_PAGE_WXT520}));
}

TEST(DeviceSheet, SerialPageShowsAndBuildsItsPath)
{
    // The expected values fall into two groups: shown_port, individual_shown and the two radios
    // describe the page as it opens, while finished, path and box describe what Finish makes of
    // it.
    struct serial_case {
        const char *name;
        const char *kind;
        const char *stored; // the sheet's path before
        std::vector<std::pair<unsigned, bool>> ticks;
        const char *port; // typed, null: as shown
        bool finished;
        const char *path;
        unsigned box; // the refusal's text id
        const char *shown_port;
        bool individual_shown;
        // Radio control ids, with 0 meaning that none is ticked. For 9600/8/N/1/N the page ticks
        // 1106 and 1130; the unknown parity X leaves the parity group without a choice, hence 0.
        unsigned baud_shown, parity_shown; // the radios ticked when the page opened
    };
    // A path carries a settings part only in the individual mode, so ticking 1052 shortens the
    // first row's path to serial:/dev/ttyS1. In the ZT424 row, ticking 1053, 1111 and 1132 gives
    // 115200/8/O/1/N, where the 8, 1 and N are defaults the user never touched.
    const serial_case cases[] = {
        {"stored settings shown, defaults chosen", "K480", "serial:/dev/ttyS1:9600/8/N/1/N", {{1052, true}}, nullptr, true,
         "serial:/dev/ttyS1", 0, "/dev/ttyS1", true, 1106, 1130},
        {"stored settings kept", "K480", "serial:/dev/ttyS1:9600/8/N/1/N", {}, nullptr, true,
         "serial:/dev/ttyS1:9600/8/N/1/N", 0, "/dev/ttyS1", true, 1106, 1130},
        {"a new ZT424 shows its defaults", "ZT424", "", {}, "/dev/ttyUSB1", true, "serial:/dev/ttyUSB1", 0, "", false,
         1108, 1131},
        {"defaults changed one by one", "ZT424", "", {{1053, true}, {1111, true}, {1132, true}}, "/dev/ttyUSB1", true,
         "serial:/dev/ttyUSB1:115200/8/O/1/N", 0, "", false, 1108, 1131},
        {"an unknown parity is no choice", "K480", "serial:/dev/ttyS1:9600/8/X/1/N", {}, nullptr, false, "", 1543,
         "/dev/ttyS1", true, 1106, 0},
        {"no port", "K480", "", {}, "  ", false, "", 4086, "", false, 1101, 1130},
    };
    for (const serial_case &c : cases) {
        SCOPED_TRACE(c.name);
        devsheet_new fresh;
        CDialogConfigDevice &sheet = fresh.sheet;
        sheet.SetConnectionPath(c.stored);
        QString shown_port;
        bool individual = false, groups_enabled = true;
        unsigned baud = 0, parity = 0;
        // The general page names no model page here (0), so the serial page is the last one and
        // Finish can be pressed on it.
        auto run = devtest_general(c.kind, "Nowy", DEVICE_PAGE_SERIAL, 0).press(vqxw::ID_WIZNEXT);
        run.look([&](vqxw::dialog &d) {
            shown_port = d.Control<QComboBox>(CDialogConfigDeviceSerial::IDC_PORT)->currentText();
            individual = d.Control<QRadioButton>(CDialogConfigDeviceSerial::IDC_INDIVIDUAL)->isChecked();
            groups_enabled = d.Control<QGroupBox>(1099)->isEnabled();
            // The two loops cover the baud radios 1100 to 1111 and the parity radios 1130 to 1132.
            // The variables keep their 0 if no radio in the range is checked.
            for (unsigned id = 1100; id < 1112; id++)
                if (d.Control<QRadioButton>(id)->isChecked())
                    baud = id;
            for (unsigned id = 1130; id < 1133; id++)
                if (d.Control<QRadioButton>(id)->isChecked())
                    parity = id;
        });
        // Ticks are queued in the listed order, after the look. Where individual settings are
        // wanted, 1053 comes first, because the groups are disabled while the defaults are chosen.
        for (const auto &[id, on] : c.ticks)
            run.check(id, on);
        if (c.port != nullptr)
            run.fill(CDialogConfigDeviceSerial::IDC_PORT, QString::fromUtf8(c.port));
        // The refused rows, such as the port of two blanks, stay on the page after Finish and need
        // the Cancel to end the run.
        run.press(vqxw::ID_WIZFINISH).press(vqxw::IDCANCEL);
        vqxw::dialog_script script{run};
        vqxw::message_box_script boxes;
        EXPECT_EQ(sheet.DoModal(), c.finished ? vqxw::IDOK : vqxw::IDCANCEL);
        EXPECT_EQ(shown_port.toStdString(), c.shown_port);
        EXPECT_EQ(individual, c.individual_shown);
        // The settings groups follow the mode: enabled for individual settings, disabled for the
        // defaults even though their radios still show the default values.
        EXPECT_EQ(groups_enabled, c.individual_shown);
        EXPECT_EQ(baud, c.baud_shown);
        EXPECT_EQ(parity, c.parity_shown);
        if (c.finished) {
            EXPECT_EQ(sheet.ConnectionPath(), c.path);
        }
        // Exactly one box for a refusal and none for a success. It is fatal because the text of
        // the first box is read next.
        ASSERT_EQ(boxes.boxes().size(), c.box != 0 ? 1u : 0u);
        if (c.box != 0) {
            EXPECT_EQ(boxes.boxes()[0].text, vqxw::load_string(c.box));
        }
    }
}

// Choosing a serial gateway as the parent inserts the serial page between the tunnel and model
// pages, this time to set up the gateway's line instead of a local port. The run visits it, goes
// back, switches to another parent and returns.
TEST(DeviceSheet, TunnelThroughASerialGatewayAddsItsSettingsPage)
{
    devsheet_new fresh;
    CDialogConfigDevice &sheet = fresh.sheet;
    QStringList parents, inputs;
    std::vector<unsigned> with_gateway, after_back, with_module;
    std::string path_on_model = "?";
    vqxw::dialog_script script{
        devtest_general("K480", "Piec", DEVICE_PAGE_TUNNEL, DEVICE_PAGE_WXT520)
            .press(vqxw::ID_WIZNEXT)
            .look([&](vqxw::dialog &d) {
                // Read before any parent is picked, so it holds the full choice on offer.
                // Rejestrator must be missing from it.
                auto *list = d.Control<QComboBox>(CDialogConfigDevicePathTunnel::IDC_PARENT);
                for (int i = 0; i < list->count(); i++)
                    parents << list->itemText(i);
            })
            .look(devsheet_pick(CDialogConfigDevicePathTunnel::IDC_PARENT, "Konw"))
            .look([&](vqxw::dialog &d) {
                // Read after Konw was picked, because the input list depends on the parent.
                auto *list = d.Control<QComboBox>(CDialogConfigDevicePathTunnel::IDC_INPUT);
                for (int i = 0; i < list->count(); i++)
                    inputs << list->itemText(i);
            })
            .look(devsheet_pick(CDialogConfigDevicePathTunnel::IDC_INPUT, "COM2"))
            .look(devsheet_pages(with_gateway))
            .press(vqxw::ID_WIZNEXT)
            .check(1053, true)
            .check(1108, true)
            .check(1123, true)
            .check(1130, true)
            .check(1140, true)
            .check(1150, true)
            .press(vqxw::ID_WIZNEXT)
            .look([&](vqxw::dialog &) { path_on_model = sheet.ConnectionPath(); })
            .press(vqxw::ID_WIZBACK)
            .press(vqxw::ID_WIZNEXT)
            .press(vqxw::ID_WIZBACK)
            .press(vqxw::ID_WIZBACK)
            .look(devsheet_pages(after_back))
            .look(devsheet_pick(CDialogConfigDevicePathTunnel::IDC_PARENT, "Moduł"))
            .look(devsheet_pages(with_module))
            .look(devsheet_pick(CDialogConfigDevicePathTunnel::IDC_PARENT, "Konw"))
            .look(devsheet_pick(CDialogConfigDevicePathTunnel::IDC_INPUT, "COM2"))
            .press(vqxw::ID_WIZNEXT)
            .press(vqxw::ID_WIZNEXT)
            .press(vqxw::ID_WIZFINISH)};
    EXPECT_EQ(sheet.DoModal(), vqxw::IDOK);
    // The parents: the kinds others connect through, sorted; the ZT424 on a serial line has
    // no "PORT-" inputs, the gateway its four lines.
    EXPECT_EQ(parents, (QStringList{QStringLiteral("Konw"), QStringLiteral("Moduł"), QStringLiteral("Wyjścia")}));
    EXPECT_EQ(inputs, (QStringList{QStringLiteral("COM1"), QStringLiteral("COM2"), QStringLiteral("COM3"),
                                   QStringLiteral("COM4")}));
    EXPECT_EQ(with_gateway, (std::vector<unsigned>{DEVICE_PAGE_GENERAL, DEVICE_PAGE_TUNNEL, DEVICE_PAGE_SERIAL,
                                                   DEVICE_PAGE_WXT520}));
    // The ticks on the gateway page spell the part after the colon: 1108 gives 19200, 1123 the 8
    // data bits, 1130 parity N, 1140 one stop bit and 1150 the last N. The part before it comes
    // from the parent and input on the tunnel page.
    EXPECT_EQ(path_on_model, "device:Konw/COM2:19200/8/N/1/N");
    // Going back past the settings page must not remove it, since the gateway is still the chosen
    // parent.
    EXPECT_EQ(after_back, with_gateway);
    // Another kind of parent takes the settings page away.
    EXPECT_EQ(with_module, (std::vector<unsigned>{DEVICE_PAGE_GENERAL, DEVICE_PAGE_TUNNEL, DEVICE_PAGE_WXT520}));
    // Back and forward again: one settings part, the settings shown again from the path.
    EXPECT_EQ(sheet.ConnectionPath(), "device:Konw/COM2:19200/8/N/1/N");
}

// Finish is pressed twice on the tunnel page: once with no parent chosen, which gives text 4089,
// and once with Wyjścia, a ZT420 without inputs, which gives 4090. The final Cancel is needed
// because both attempts leave the page open.
TEST(DeviceSheet, TunnelRefusesAParentWithoutInputs)
{
    devsheet_new fresh;
    CDialogConfigDevice &sheet = fresh.sheet;
    vqxw::message_box_script boxes;
    vqxw::dialog_script script{devtest_general("K480", "Piec", DEVICE_PAGE_TUNNEL, 0)
                                   .press(vqxw::ID_WIZNEXT)
                                   .press(vqxw::ID_WIZFINISH)
                                   .look(devsheet_pick(CDialogConfigDevicePathTunnel::IDC_PARENT, "Wyjścia"))
                                   .press(vqxw::ID_WIZFINISH)
                                   .press(vqxw::IDCANCEL)};
    EXPECT_EQ(sheet.DoModal(), vqxw::IDCANCEL);
    const auto shown = boxes.boxes();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, vqxw::load_string(4089));
    EXPECT_EQ(shown[1].text, vqxw::load_string(4090));
}

// The inputs depend on the parent's kind and, for some kinds, on how it is connected: a ZT424 has
// 16 on a serial line and 19 over inet, where three ports join the end of the list.
TEST(DeviceSheet, TunnelInputsByTheParentsKindAndPath)
{
    CSiteConfig config;
    // Only the DOV2IDI row draws on these keys. Its inputs are the numbers of the configured
    // ports, so port1 and port3 give "1" and "3" with no "2" between them, and the model key is
    // not counted.
    devtest_fill(config, {{"device/1", "name", "Konwerter"}, {"device/1", "type", "DOV2IDI"},
                          {"device/1", "port1", "tcp:1001"}, {"device/1", "model", "0"},
                          {"device/1", "port3", "udp:1003"}});
    struct inputs_case {
        const char *kind, *path;
        size_t count;
        const char *first, *last;
    };
    const inputs_case cases[] = {
        {"ZT424", "serial:/dev/ttyS0", 16, "IN-1", "K480-8"},
        {"ZT424", "inet:10.0.0.1", 19, "IN-1", "PORT-3"},
        {"ZT438", "usb:123", 38, "IN-1", "PORT-6"},
        {"ZT432", "inet:a", 10, "K480-1", "PORT2"},
        {"ZT432", "usb:1", 8, "K480-1", "K480-8"},
        {"ZT434", "inet:a", 3, "K480", "COM2"},
        {"ZT681", "serial:x", 16, "01", "16"},
        {"ZT622S", "serial:x", 3, "K480-1", "0-10V"},
        {"ZT426", "serial:x", 2, "ZT652", "ZT620"},
        {"VIV2UDO", "inet:x", 1, "UART1", "UART1"},
        {"DOV2IDI", "inet:x", 2, "1", "3"},
        {"ZT420", "serial:x", 0, "", ""},
    };
    for (const inputs_case &c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.path);
        const auto inputs = TunnelParentInputs(config, "Konwerter", c.kind, c.path);
        ASSERT_EQ(inputs.size(), c.count);
        // front and back must not be called on an empty vector, and the ZT420 row expects one.
        if (c.count != 0) {
            EXPECT_EQ(inputs.front(), c.first);
            EXPECT_EQ(inputs.back(), c.last);
        }
    }
}

// A point is free if nobody else holds it, if the holder is the device itself, or if sharing was
// asked for and both kinds allow it.
TEST(DeviceSheet, ConnectionPointConflicts)
{
    struct conflict_case {
        const char *name;
        const char *kind;
        const char *section; // the sheet's own
        const char *path;
        bool sharing;
        bool free;
    };
    // The first three rows use the same path and drop one condition of sharing at a time: K480 is
    // not a sharing kind, and the third row does not ask to share. In the serial row device/3
    // holds the very same path, yet there is no conflict.
    const conflict_case cases[] = {
        {"both kinds share the point", "ZT512", "device/9", "udps:5000", true, true},
        {"this kind does not share", "K480", "device/9", "udps:5000", true, false},
        {"checked without sharing", "ZT512", "device/9", "udps:5000", false, false},
        {"incoming UDP taken", "K480", "device/9", "inet:udps/6000", false, false},
        {"a kind that never conflicts", "K480", "device/9", "serial:/dev/ttyS3", false, true},
        {"the device's own section", "ZT512", "device/1", "udps:5000", false, true},
        {"a free path", "K480", "device/9", "inet:10.0.0.1", false, true},
    };
    CSiteConfig config;
    // device/4 has no path at all and must never match. K480 on device/2 holds the incoming UDP
    // point that both the silent check and the one with messages run into.
    devtest_fill(config, {{"device/1", "name", "Moduł"}, {"device/1", "type", "ZT512"}, {"device/1", "path", "udps:5000"},
                          {"device/2", "name", "Piec"}, {"device/2", "type", "K480"},
                          {"device/2", "path", "inet:udps/6000"},
                          {"device/3", "name", "Wejścia"}, {"device/3", "type", "ZT416"},
                          {"device/3", "path", "serial:/dev/ttyS3"},
                          {"device/4", "name", "Bez ścieżki"}, {"device/4", "type", "K480"}});
    for (const conflict_case &c : cases) {
        SCOPED_TRACE(c.name);
        CDialogConfigDevice sheet;
        sheet.SetConfig(&config);
        sheet.SetKindKey(c.kind);
        sheet.SetSectionPath(c.section);
        vqxw::message_box_script boxes;
        // The last argument switches the messages off, so even the rows with a conflict must
        // report it by the result alone.
        EXPECT_EQ(sheet.CheckPathConflict(c.path, c.sharing, false), c.free);
        EXPECT_TRUE(boxes.boxes().empty());
    }
    // With the message: the other device named, then whether to ignore it.
    for (int answer : {vqxw::IDYES, vqxw::IDNO}) {
        CDialogConfigDevice sheet;
        sheet.SetConfig(&config);
        sheet.SetKindKey("K480");
        sheet.SetSectionPath("device/9");
        // The answers are used in order: OK closes the message naming the other device, then Yes
        // or No answers the question whether to ignore it.
        vqxw::message_box_script boxes{vqxw::IDOK, answer};
        // Yes makes the check return true, as if the point were free, and No keeps the conflict.
        EXPECT_EQ(sheet.CheckPathConflict("inet:udps/6000", false, true), answer == vqxw::IDYES);
        const auto shown = boxes.boxes();
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_EQ(shown[0].text, vqxw::format_string(4678, "Piec"));
        // The mask keeps the button bits of the box type, so the icon of the question does not
        // matter here.
        EXPECT_EQ(shown[1].type & 0xF, vqxw::MB_YESNO);
    }
}
