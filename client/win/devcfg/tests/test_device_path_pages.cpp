// The network connection pages in a device sheet run by a dialog_script: the stored path's
// fields shown, what the user types built into the sheet's path through its connection-point
// check, the refusals with their boxes (the page stays, the path keeps its value).
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <string>
#include <utility>
#include <vector>

#include "devcfg/devcfg_string_ids.h"
#include "devcfg/device_path_pages.h"
#include "devkind_sheet_fixture.h"
#include "ui/dialog.h"
#include "ui/message_box.h"
#include "ui/strings.h"

namespace {

using run = vqxw::dialog_script::run;

const char kPathConfig[] = "/device/1\nname Sterownik\ntype K480\npath inet:10.0.0.9/502\n"
                           "/device/2\nname Rejestrator\ntype ZT512\npath udps:5000\n"
                           "/device/3\nname Brama\ntype K480\npath bacnet:77\n";

// Both edits and drop-down lists hold path fields, so the control is tried as one type and then as
// the other. A control that is neither yields "(none)", which makes the comparison fail with a
// readable value instead of crashing the run.
QString path_shown(vqxw::dialog &d, unsigned control)
{
    if (auto *edit = d.Control<QLineEdit>(control))
        return edit->text();
    if (auto *list = d.Control<QComboBox>(control))
        return list->currentText();
    return QStringLiteral("(none)");
}

} // namespace

TEST(DevicePathPages, StoredPathShownAndTypedFieldsBuiltIntoThePath)
{
    using fields = std::vector<std::pair<unsigned, const char *>>;
    const struct {
        const char *name;
        unsigned page;
        const char *kind;
        const char *stored;
        fields shown;  // what the page shows as it opens
        fields typed;  // what the user types then
        std::vector<int> answers; // the boxes' answers in order
        // IDCANCEL stands for a refused finish: the page stayed open and the script's closing
        // Cancel ended the run.
        int result;
        const char *path; // the sheet's path after the run
        std::vector<unsigned> boxes; // string ids of the boxes shown (0: the conflict's)
        // The connection-point checks asked of the sheet, in order, as the path followed by
        // "alone" or "shared". An empty list also says something: the field was refused before the
        // check, as with the comma in an address, or the path is stored without one, as with
        // "usb:" and the proxy paths.
        std::vector<std::string> checks;
    } cases[] = {
        {"usb: the stored number", 3186, "K480", "usb:AB12", {{1191, "AB12"}}, {}, {}, vqxw::IDOK, "usb:AB12", {}, {"usb:AB12 alone"}},
        {"usb: no number, No keeps the page", 3186, "K480", "usb:AB12", {}, {{1191, " "}}, {vqxw::IDNO}, vqxw::IDCANCEL,
         "usb:AB12", {vqxw::IDS_DEVICE_USB_NO_SERIAL}, {}},
        {"usb: no number, Yes stores usb: unchecked", 3186, "K480", "", {{1191, ""}}, {}, {vqxw::IDYES}, vqxw::IDOK, "usb:",
         {vqxw::IDS_DEVICE_USB_NO_SERIAL}, {}},
        {"inet: another kind's path not shown", 3191, "K480", "inet:udps/4001", {{1193, ""}, {1194, ""}},
         {{1193, "host"}}, {}, vqxw::IDOK, "inet:host", {}, {"inet:host alone"}},
        {"inet: the stored address and port", 3191, "K480", "inet:h/1/2", {{1193, "h"}, {1194, "1/2"}}, {}, {},
         vqxw::IDOK, "inet:h/1/2", {}, {"inet:h/1/2 alone"}},
        {"inet: a comma", 3191, "K480", "", {}, {{1193, "10,0.0.1"}}, {}, vqxw::IDCANCEL, "",
         {vqxw::IDS_DEVICE_ADDRESS_CHARACTERS}, {}},
        {"inet: no address", 3191, "K480", "", {}, {{1194, "502"}}, {}, vqxw::IDCANCEL, "", {vqxw::IDS_DEVICE_NO_ADDRESS}, {}},
        {"inet: another device's point, No", 3191, "K480", "", {}, {{1193, "10.0.0.9"}, {1194, "502"}}, {vqxw::IDNO},
         vqxw::IDCANCEL, "", {0}, {"inet:10.0.0.9/502 alone"}},
        {"inet: another device's point, Yes ignores it", 3191, "K480", "", {}, {{1193, "10.0.0.9"}, {1194, "502"}},
         {vqxw::IDYES}, vqxw::IDOK, "inet:10.0.0.9/502", {0}, {"inet:10.0.0.9/502 alone"}},
        {"udp: no port", 3188, "ZT512", "", {}, {}, {}, vqxw::IDCANCEL, "", {vqxw::IDS_DEVICE_NO_UDP_PORT}, {}},
        {"udp: the stored port", 3188, "ZT512", "inet:udps/4001", {{1195, "4001"}}, {}, {}, vqxw::IDOK, "inet:udps/4001",
         {}, {"inet:udps/4001 alone"}},
        {"multiplexed udp: a sharing kind shares", 3189, "ZT527", "", {}, {{1195, "5000"}}, {}, vqxw::IDOK, "udps:5000",
         {}, {"udps:5000 shared"}},
        {"multiplexed udp: a plain kind does not", 3189, "K480", "", {}, {{1195, "5000"}}, {vqxw::IDNO}, vqxw::IDCANCEL, "",
         {0}, {"udps:5000 shared"}},
        {"incoming: another kind's path empties the port", 3190, "DOV2IDI", "inet:x/7", {{1195, ""}}, {{1195, "7000"}}, {},
         vqxw::IDOK, "incoming:7000", {}, {"incoming:7000 alone"}},
        {"incoming: no port", 3190, "DOV2IDI", "", {}, {}, {}, vqxw::IDCANCEL, "", {vqxw::IDS_DEVICE_NO_PORT}, {}},
        {"proxy: the default port is shown and stored, unchecked", 3192, "K480", "",
         {}, {{1196, "relay.example"}, {1198, "tajne"}}, {}, vqxw::IDOK, "proxy:relay.example/19522/tajne", {}, {}},
        {"proxy: the stored fields", 3192, "K480", "proxy:r/2000/p", {{1196, "r"}, {1197, "2000"}, {1198, "p"}}, {}, {},
         vqxw::IDOK, "proxy:r/2000/p", {}, {}},
        {"proxy: no password", 3192, "K480", "", {}, {{1196, "r"}}, {}, vqxw::IDCANCEL, "",
         {vqxw::IDS_DEVICE_NO_PROXY_PASSWORD}, {}},
        {"bacnet: the stored address and interface", 4623, "BACNET", "bacnet:1234/192.168.1.10",
         {{1200, "1234"}, {1199, "192.168.1.10"}}, {}, {}, vqxw::IDOK, "bacnet:1234/192.168.1.10", {},
         {"bacnet:1234/192.168.1.10 alone"}},
        {"bacnet: a detected entry and the default interface", 4623, "BACNET", "", {},
         {{1200, "4321 Centrala wentylacji"}, {1199, "0.0.0.0"}}, {}, vqxw::IDOK, "bacnet:4321", {}, {"bacnet:4321 alone"}},
        {"bacnet: a partly typed interface reads its empty octets as 0", 4623, "BACNET", "", {},
         {{1200, "5"}, {1199, "10.1"}}, {}, vqxw::IDOK, "bacnet:5/10.1.0.0", {}, {"bacnet:5/10.1.0.0 alone"}},
        {"bacnet: no address", 4623, "BACNET", "", {}, {{1199, "10.0.0.1"}}, {}, vqxw::IDCANCEL, "",
         {vqxw::IDS_DEVICE_NO_BACNET_ADDRESS}, {}},
        {"bacnet: another device's address, Yes", 4623, "BACNET", "", {}, {{1200, "77"}}, {vqxw::IDYES}, vqxw::IDOK,
         "bacnet:77", {0}, {"bacnet:77 alone"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        devkind_sheet sheet(kPathConfig, c.page);
        sheet.kind = c.kind;
        sheet.path = c.stored;
        // Taken before the run because a refused page must leave the stored path as it was, and
        // that is what a cancelled case is compared with.
        const std::string before = sheet.path;
        // The box script has to be in place, with its answers queued, before DoModal opens the
        // page, because the refusals and conflict questions come up inside that call.
        vqxw::message_box_script boxes;
        for (int answer : c.answers)
            boxes.push(answer);
        std::vector<std::pair<unsigned, QString>> seen;
        run user;
        // The look is queued ahead of the fills, so it records what the page made of the stored
        // path and not what the user typed afterwards.
        user.look([&](vqxw::dialog &d) {
            for (const auto &f : c.shown)
                seen.emplace_back(f.first, path_shown(d, f.first));
        });
        for (const auto &f : c.typed)
            user.fill(f.first, QString::fromUtf8(f.second));
        // Cancel follows Finish for the refused cases, where the page is still open and would
        // otherwise keep DoModal from returning. An accepted Finish has already ended the sheet
        // with IDOK.
        user.press(vqxw::ID_WIZFINISH).press(vqxw::IDCANCEL);
        vqxw::dialog_script script{user};
        EXPECT_EQ(sheet.DoModal(), c.result);
        // Fatal on a mismatch, since the loop below indexes the expected fields by position in the
        // seen ones.
        ASSERT_EQ(seen.size(), c.shown.size());
        for (size_t i = 0; i < seen.size(); i++)
            EXPECT_EQ(seen[i].second, QString::fromUtf8(c.shown[i].second)) << "control " << seen[i].first;
        ASSERT_EQ(script.dialogs().size(), 1u);
        EXPECT_TRUE(script.dialogs()[0].missing.isEmpty()) << script.dialogs()[0].missing.join(u',').toStdString();
        // The expected path counts for finished runs; a cancelled one is held to the value before
        // it. With "usb:AB12" stored, a blank number and the answer No, the path must still be
        // usb:AB12.
        EXPECT_EQ(sheet.path, c.result == vqxw::IDOK ? std::string(c.path) : before);
        const auto shown = boxes.boxes();
        ASSERT_EQ(shown.size(), c.boxes.size());
        for (size_t i = 0; i < shown.size(); i++) {
            // A refusal is compared with its whole string resource. The conflict box has no id in
            // the table, so 0 selects a test of its opening words alone.
            if (c.boxes[i] != 0) {
                EXPECT_EQ(shown[i].text, vqxw::load_string(c.boxes[i]));
            } else {
                EXPECT_TRUE(shown[i].text.startsWith(QStringLiteral("konflikt: ")));
            }
        }
        // Order and sharing mode both matter here. ZT527 and K480 each ask for "udps:5000 shared",
        // yet only the K480 case expects a conflict box.
        EXPECT_EQ(sheet.checks, c.checks);
        // The pages write nothing into the device key set.
        EXPECT_FALSE(cfg_values_begin(sheet.keys.Tree(), "", nullptr));
    }
}

TEST(DevicePathPages, FieldsTheKindOrTheSiteTurnOff)
{
    const struct {
        unsigned page;
        const char *kind;
        unsigned control;
        bool enabled;
    } cases[] = {
        {3191, "I7188E", CDialogConfigDevicePathInet::IDC_PORT, false},
        {3191, "DOV2IDI", CDialogConfigDevicePathInet::IDC_PORT, false},
        {3191, "K480", CDialogConfigDevicePathInet::IDC_PORT, true},
        // Without a site the server's lists cannot be asked for.
        {3186, "K480", CDialogConfigDevicePathUSB::IDC_DETECT, false},
        {4623, "BACNET", CDialogConfigDevicePathBacnet::IDC_DETECT, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.page) + " " + c.kind);
        devkind_sheet sheet(kPathConfig, c.page);
        sheet.kind = c.kind;
        // Starts as the opposite of the expected state, so a look that never ran fails the case
        // instead of passing by chance.
        bool enabled = !c.enabled;
        QString password_echo;
        vqxw::dialog_script script{
            run().look([&](vqxw::dialog &d) { enabled = d.Control<QWidget>(c.control)->isEnabled(); }).press(vqxw::IDCANCEL)};
        sheet.DoModal();
        EXPECT_EQ(enabled, c.enabled);
    }
    // The proxy's password is typed masked; the interface takes octets 0-255 only.
    devkind_sheet sheet(kPathConfig, CDialogConfigDevicePathProxy::IDD);
    // The page is built directly, without a modal run, because its controls are only inspected and
    // nothing is typed or finished.
    sheet.MakePage(0);
    EXPECT_EQ(sheet.Control<QLineEdit>(CDialogConfigDevicePathProxy::IDC_PASSWORD)->echoMode(), QLineEdit::Password);
    devkind_sheet bacnet(kPathConfig, CDialogConfigDevicePathBacnet::IDD);
    bacnet.MakePage(0);
    auto *iface = bacnet.Control<QLineEdit>(CDialogConfigDevicePathBacnet::IDC_INTERFACE);
    const struct {
        const char *text;
        bool acceptable;
    } octets[] = {{"192.168.1.10", true}, {"10.1", true}, {"", true}, {"256.1.1.1", false}, {"1.2.3.4.5", false}, {"a.b", false}};
    // Anything but Acceptable counts as refused, including a validator's Intermediate answer. A
    // short "10.1" and an empty text must be Acceptable because the page fills absent octets with
    // 0, while 256 exceeds an octet and "1.2.3.4.5" has one octet too many.
    for (const auto &o : octets) {
        QString text = QString::fromUtf8(o.text);
        // QValidator::validate takes the text and the cursor position by non-const reference,
        // hence the two local variables.
        int pos = 0;
        EXPECT_EQ(iface->validator()->validate(text, pos) == QValidator::Acceptable, o.acceptable) << o.text;
    }
}
