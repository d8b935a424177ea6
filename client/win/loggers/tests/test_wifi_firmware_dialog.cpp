// The Wi-Fi module's firmware dialog of the ZT512 panel through a dialog script, opened by the
// panel's firmware command on a scripted device port: the update started (or declined), the
// block read again, the previous access point written back only when the update reset it and
// the re-read worked, the new version and the server's log shown, each failure told.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>

#include <cstring>
#include <string>
#include <vector>

#include "loggers/loggers_string_ids.h"
#include "loggers/wifi_config_sheet.h"
#include "loggers/wifi_firmware_dialog.h"
#include "loggers/zt512_device.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "device_test_support.h"
#include "zt512_test_support.h"

namespace {

using run = vqxw::dialog_script::run;

vqxc_zt512_wifi_t wfdt_block(int version, const char *ssid)
{
    vqxc_zt512_wifi_t w{};
    wifi_block_set_u16(w, WIFI_VERSION, static_cast<uint16_t>(version));
    wifi_block_set_text(w, WIFI_SSID, 64, QString::fromUtf8(ssid));
    wifi_block_set_u32(w, WIFI_IP, 0xC0A8010Au);
    return w;
}

TEST(WifiFirmwareDialog, UpdateReReadAndRestore)
{
    // The registration outlives the device made below, so it is cleared at the end of the test.
    zt512_firmware_dialog.set(&Zt512RunFirmwareDialog);
    device_test::offline_site<> s({{1, "ZT512"}});
    device_test::wire_scripted<CDeviceZT512> device(s.library[1], &s.site);
    zt512_test::record_spec panel{{zt512_test::logger(5, "Hala")}};
    panel.direct = true;
    zt512_test::publish(s.library[1], panel);
    device.SetSelectedLogger(5);
    // This is both the block the command reads first and the one a write-back has to send.
    const vqxc_zt512_wifi_t before = wfdt_block(400, "Zaklad");
    // A marker for the member "after", not an SSID: it makes the second read fail.
    const std::string fail = "fail";
    // The functions leave out the command's own read, and the boxes leave out the update question,
    // since both occur in every case; the loop accounts for them.
    const struct {
        const char *what;
        int answer;            // to "update?"
        bool update_ok;
        std::string after;     // the SSID the re-read gives, or fail
        bool write_ok;
        std::vector<int> functions; // after the command's own read
        std::vector<QString> boxes; // after the question
        QString version, log;
    } cases[] = {
        {"declined: re-read, nothing else", vqxw::IDNO, true, "Zaklad", true, {ZT512_FN_WIFI_READ}, {}, "4.81", ""},
        {"updated, access point kept", vqxw::IDYES, true, "Zaklad", true,
         {ZT512_FN_FIRMWARE, ZT512_FN_WIFI_READ}, {}, "4.81", "UPDATE OK"},
        {"updated, access point reset: written back", vqxw::IDYES, true, "", true,
         {ZT512_FN_FIRMWARE, ZT512_FN_WIFI_READ, ZT512_FN_WIFI_WRITE}, {}, "4.81", "UPDATE OK"},
        {"re-read failed: nothing written", vqxw::IDYES, true, fail, true, {ZT512_FN_FIRMWARE, ZT512_FN_WIFI_READ},
         {"Błąd odczytu danych"}, "4.00", "UPDATE OK"},
        {"update failed", vqxw::IDYES, false, "Zaklad", true, {ZT512_FN_FIRMWARE}, {"Błąd odczytu danych"}, "4.00", ""},
        {"write-back failed", vqxw::IDYES, true, "", false,
         {ZT512_FN_FIRMWARE, ZT512_FN_WIFI_READ, ZT512_FN_WIFI_WRITE},
         {"Błąd zapisu poprzednich ustawień WiFi"}, "4.81", "UPDATE OK"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        int reads = 0;
        const vqxc_zt512_wifi_t after = wfdt_block(481, c.after == fail ? "" : c.after.c_str());
        // The command's read comes first and gets the old block; the read made in the dialog gets
        // the new one. The lambda refers to locals of this pass, so the next pass has to replace
        // it before it sends anything.
        device.replies[ZT512_FN_WIFI_READ] = [&](CDeviceRequest *r) {
            ++reads;
            // False is a failed request. The first read still works in this case, so the old
            // version is there to be shown.
            if (reads > 1 && c.after == fail)
                return false;
            return device_test::reply(reads == 1 ? before : after)(r);
        };
        vqxc_zt512_fw_reply_t log{};
        std::strcpy(log.log, "UPDATE OK");
        log.success = 1;
        if (c.update_ok) {
            device.replies[ZT512_FN_FIRMWARE] = device_test::reply(log);
        } else {
            device.replies[ZT512_FN_FIRMWARE] = [](CDeviceRequest *) { return false; };
        }
        if (c.write_ok) {
            // With no handler the write succeeds. Erasing also removes a failing handler that an
            // earlier case may have left.
            device.replies.erase(ZT512_FN_WIFI_WRITE);
        } else {
            device.replies[ZT512_FN_WIFI_WRITE] = [](CDeviceRequest *) { return false; };
        }
        // The functions compared below are those sent from here on.
        device.sent.clear();
        QString title, serial, version_before, version, text;
        run user;
        // The dialog's texts are copied while it is open, once before the update button and once
        // after it, because ExecuteCommand below returns after the script has closed the dialog.
        user.look([&](vqxw::dialog &d) {
                title = d.windowTitle();
                serial = d.Control<QLabel>(CDialogZT512Firmware::IDC_SERIAL)->text();
                version_before = d.Control<QLabel>(CDialogZT512Firmware::IDC_VERSION)->text();
            })
            .press(CDialogZT512Firmware::IDC_UPDATE)
            .look([&](vqxw::dialog &d) {
                version = d.Control<QLabel>(CDialogZT512Firmware::IDC_VERSION)->text();
                text = d.Control<QPlainTextEdit>(CDialogZT512Firmware::IDC_LOG)->toPlainText();
            })
            .press(vqxw::IDOK);
        vqxw::dialog_script script{user};
        // The first answer goes to the update question, the second to a failure message where one
        // appears.
        vqxw::message_box_script boxes({c.answer, vqxw::IDOK});
        EXPECT_EQ(device.ExecuteCommand(ZT512_CMD_FIRMWARE, 0, 0), 1);
        ASSERT_EQ(script.dialogs().size(), 1u);
        EXPECT_FALSE(script.dialogs()[0].unanswered);
        EXPECT_EQ(title, QStringLiteral("Hala - ZT-512: Aktualizacja firmware WiFi"));
        EXPECT_EQ(serial, QStringLiteral("5"));
        EXPECT_EQ(version_before, QStringLiteral("4.00"));
        std::vector<int> functions = c.functions;
        // The command's own read goes in front, so a declined update expects two reads: one before
        // the dialog and one in it.
        functions.insert(functions.begin(), ZT512_FN_WIFI_READ);
        EXPECT_EQ(device.functions(), functions);
        ASSERT_GE(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, vqxw::load_string(vqxw::IDS_ZT512_WIFI_ASK_SERVER_UPDATE));
        std::vector<QString> told;
        // Starts at 1 to pass over the question.
        for (size_t i = 1; i < boxes.boxes().size(); ++i)
            told.push_back(boxes.boxes()[i].text);
        EXPECT_EQ(told, c.boxes);
        // After a failed re-read the old "4.00" stays, while a declined update still shows "4.81",
        // because the block is read again in that case too.
        EXPECT_EQ(version, c.version);
        EXPECT_EQ(text, c.log);
        // Null where nothing was written. The whole earlier block goes back, with its version of
        // 400, not the SSID alone.
        if (const auto *write = device.last(ZT512_FN_WIFI_WRITE)) {
            EXPECT_EQ(write->wire, device_test::framed(std::string(reinterpret_cast<const char *>(before.block),
                                                                   sizeof before.block)));
        }
    }
    zt512_firmware_dialog.clear();
}

} // namespace
