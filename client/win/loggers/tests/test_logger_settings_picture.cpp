// On a virtual X display, the Wi-Fi panels' settings sheets (their PNGs beside the test
// program): the ZT512 logger settings sheet on its loggers page, three loggers listed with the
// current one ticked ("zt512_settings_picture.png": the tick of the current logger's row is
// drawn, the other rows' boxes are empty, the names are written in the list), the Wi-Fi
// module's configuration sheet on its network page, the ZT527 sheet on its alarms page and the
// module's firmware dialog.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QWindow>

#include <cstring>

#include "controls/report_ctrl.h"
#include "loggers/logger_settings_sheet.h"
#include "loggers/wifi_config_sheet.h"
#include "loggers/wifi_firmware_dialog.h"
#include "loggers/zt527_settings_sheet.h"
#include "loggers/zt512_device.h"
#include "device_test_support.h"
#include "logger_picture_support.h"
#include "zt512_test_support.h"

namespace {

bool lsp_dark(QColor c) { return vqxc_test::picture_dark(c); }

// An offline ZT512 on a direct link to its module, which lists logger 5 "Hala".
struct lsp_direct_panel {
    lsp_direct_panel() : s({{1, "ZT512"}}), device(s.library[1], &s.site)
    {
        zt512_test::record_spec panel{{zt512_test::logger(5, "Hala")}};
        panel.direct = true;
        zt512_test::publish(s.library[1], panel);
    }
    device_test::offline_site<> s;
    CDeviceZT512 device;
};

using Zt512SettingsSheetPicture = logger_picture_test;

TEST_F(Zt512SettingsSheetPicture, LoggersPageWithTheCurrentLoggerTicked)
{
    device_test::offline_site<> s({{1, "ZT512"}});
    CDeviceZT512 device(s.library[1], &s.site);
    zt512_test::record_spec panel{{zt512_test::logger(5, "Hala"), zt512_test::logger(6, "Magazyn"),
                                  zt512_test::logger(7, "Biuro")}};
    zt512_test::publish(s.library[1], panel);
    zt512_settings_form_t form;
    form.logger = zt512_test::logger(5, "Hala");
    form.settings = Zt512ExtractSettings(form.logger, false);

    CDialogZT512DevConfig sheet(device, form);
    int ticked_dark = 0, empty_dark = -1, text_dark = 0;
    QString title;
    vqxw::dialog_script::run user;
    user.look([&](vqxw::dialog &d) {
            ASSERT_TRUE(vqxc_test::picture_show_exposed(d, QPoint(30, 30)));
            title = d.windowTitle();
            CReportCtrl *list = sheet.DevicesPage()->List();
            const QImage shot = vqxc_test::picture_settled_grab("zt512_settings_picture.png");
            ASSERT_FALSE(shot.isNull());
            QWidget *port = list->viewport();
            // The check part (2) and the text part (3) of the first two rows.
            const QRect tick0 = vqxc_test::picture_global(port, list->GetSubItemRect(0, 0, 2));
            const QRect tick1 = vqxc_test::picture_global(port, list->GetSubItemRect(1, 0, 2));
            const QRect text0 = vqxc_test::picture_global(port, list->GetSubItemRect(0, 0, 3));
            ticked_dark = vqxc_test::picture_count(shot, tick0, lsp_dark);
            empty_dark = vqxc_test::picture_count(shot, tick1, lsp_dark);
            text_dark = vqxc_test::picture_count(shot, text0, lsp_dark);
            d.hide();
        })
        .press(vqxw::IDCANCEL);
    vqxw::dialog_script script{user};
    EXPECT_EQ(sheet.DoModal(), vqxw::IDCANCEL);
    EXPECT_EQ(title, QStringLiteral("Hala - Ustawienia"));
    EXPECT_GT(ticked_dark, empty_dark + 3); // the tick's strokes inside its box
    EXPECT_GT(text_dark, 10);   // "Hala"
}

} // namespace

namespace {

// The Wi-Fi module's configuration sheet on its network page ("wifi_config_picture.png"): the
// module's address written in its field, the relay password drawn masked (its bullets, none of
// its letters' width), the MAC shown read-only.
using WifiConfigSheetPicture = logger_picture_test;

TEST_F(WifiConfigSheetPicture, NetworkPageWithTheMaskedRelayPassword)
{
    lsp_direct_panel p;
    CDeviceZT512 &device = p.device;
    zt512_wifi_form_t form;
    form.logger = zt512_test::logger(5, "Hala");
    form.settings.relay_present = form.settings.relay_on = 1;
    std::memcpy(form.settings.relay_account, "12345", 5);
    std::memcpy(form.settings.relay_password, "sekret", 6);
    wifi_block_set_u32(form.wifi, WIFI_IP, 0xC0A8010Au);
    wifi_block_set_u32(form.wifi, WIFI_MASK, 0xFFFFFF00u);
    wifi_block_set_text(form.wifi, WIFI_SERVER_NAME, 256, QStringLiteral("dane.zaklad.pl"));
    wifi_block_set_u16(form.wifi, WIFI_SERVER_PORT, 5000);
    wifi_block_set_text(form.wifi, WIFI_MAC, 20, QStringLiteral("00:1e:c0:12:34:56"));
    form.wifi.block[WIFI_MAC_VALID] = 1;
    wifi_block_set_u16(form.wifi, WIFI_VERSION, 481);

    CDialogZT512Config sheet(device, form);
    int ip_dark = 0, password_dark = 0;
    QString password_shown;
    vqxw::dialog_script::run user;
    user.look([&](vqxw::dialog &d) {
            ASSERT_TRUE(vqxc_test::picture_show_exposed(d, QPoint(30, 30)));
            vqxw::property_page *net = sheet.GetPage(0);
            auto *ip = net->Control<QLineEdit>(CDialogZT512ConfigNet::IDC_IP);
            auto *password = net->Control<QLineEdit>(CDialogZT512ConfigNet::IDC_RELAY_PASSWORD);
            password_shown = password->displayText();
            const QImage shot = vqxc_test::picture_settled_grab("wifi_config_picture.png");
            ASSERT_FALSE(shot.isNull());
            ip_dark = vqxc_test::picture_count(shot, vqxc_test::picture_global(ip, ip->rect().adjusted(3, 3, -3, -3)), lsp_dark);
            password_dark = vqxc_test::picture_count(shot, vqxc_test::picture_global(password, password->rect().adjusted(3, 3, -3, -3)),
                                                     lsp_dark);
            d.hide();
        })
        .press(vqxw::IDCANCEL);
    vqxw::dialog_script script{user};
    EXPECT_EQ(sheet.DoModal(), vqxw::IDCANCEL);
    EXPECT_GT(ip_dark, 20);       // "192.168.1.10"
    EXPECT_GT(password_dark, 10); // the bullets
    EXPECT_FALSE(password_shown.contains(QStringLiteral("sekret")));
    EXPECT_EQ(password_shown.size(), 6);
}

} // namespace

namespace {

// The ZT527 logger settings sheet on its alarms page ("zt527_alarms_picture.png"): each input's
// row with its name, thresholds and unit; the binary input shows only its high field; the rows of
// inputs without a kind are not drawn.
using Zt527SettingsSheetPicture = logger_picture_test;

TEST_F(Zt527SettingsSheetPicture, AlarmsPageByInputKinds)
{
    device_test::offline_site<> s({{1, "ZT527"}});
    CDeviceZT527 device(s.library[1], &s.site);
    vqxc_zt527_logger_t l{};
    l.block[0] = 31;
    l.block[ZT527_B_STATE] = 2;
    const int kinds[] = {1, 3, 12, 0, 9};
    for (int i = 0; i < 5; ++i) {
        l.block[ZT527_B_KIND + i] = static_cast<uint8_t>(kinds[i]);
        l.block[ZT527_B_CH_ON + i] = kinds[i] != 0 ? 1 : 0;
    }
    zt527_settings_form_t form;
    form.logger = l;
    form.settings = Zt527ExtractSettings(l, false);
    CDialogZT527DevConfig sheet(device, form);
    int binary_low_dark = -1, t_low_dark = 0, empty_row_dark = -1;
    vqxw::dialog_script::run user;
    user.look([&](vqxw::dialog &d) {
            sheet.SetActivePage(sheet.FindPage(CDialogZT527DevConfigAlarm::IDD));
            ASSERT_TRUE(vqxc_test::picture_show_exposed(d, QPoint(30, 30)));
            vqxw::property_page *alarms = sheet.GetActivePage();
            const QImage shot = vqxc_test::picture_settled_grab("zt527_alarms_picture.png");
            ASSERT_FALSE(shot.isNull());
            QWidget *t_low = alarms->Control(CDialogZT527DevConfigAlarm::LowId(0));
            QWidget *binary_low = alarms->Control(CDialogZT527DevConfigAlarm::LowId(2));
            QWidget *t_high = alarms->Control(CDialogZT527DevConfigAlarm::HighId(0));
            QWidget *empty_box = alarms->Control(CDialogZT527DevConfigAlarm::BoxId(3));
            t_low_dark = vqxc_test::picture_count(shot, vqxc_test::picture_global(t_low, t_low->rect()), lsp_dark);
            // Where the binary input's low field would be, in the temperature row's column.
            const QPoint at = t_low->mapTo(alarms, QPoint(0, 0));
            const QPoint row = alarms->Control(CDialogZT527DevConfigAlarm::HighId(2))->mapTo(alarms, QPoint(0, 0));
            const QRect hole(alarms->mapToGlobal(QPoint(at.x(), row.y())), t_low->size());
            binary_low_dark = vqxc_test::picture_count(shot, hole, lsp_dark);
            empty_row_dark = empty_box->isVisible() ? 1 : 0;
            (void)t_high;
            (void)binary_low;
            d.hide();
        })
        .press(vqxw::IDCANCEL);
    vqxw::dialog_script script{user};
    EXPECT_EQ(sheet.DoModal(), vqxw::IDCANCEL);
    EXPECT_GT(t_low_dark, 10); // "0.0" in its field, and its frame
    EXPECT_LT(binary_low_dark, 5); // no field drawn there
    EXPECT_EQ(empty_row_dark, 0);
}

} // namespace

namespace {

// The Wi-Fi module's firmware dialog ("wifi_firmware_picture.png"): the logger's number and the
// module's version written in bold beside their labels, the log field empty, both buttons.
using WifiFirmwareDialogPicture = logger_picture_test;

TEST_F(WifiFirmwareDialogPicture, NumberAndVersionBesideTheirLabels)
{
    lsp_direct_panel p;
    CDeviceZT512 &device = p.device;
    vqxc_zt512_wifi_t block{};
    wifi_block_set_u16(block, WIFI_VERSION, 400);
    CDialogZT512Firmware dialog(device, 5, block);
    int version_dark = 0, log_dark = -1;
    QString version;
    vqxw::dialog_script::run user;
    user.look([&](vqxw::dialog &d) {
            ASSERT_TRUE(vqxc_test::picture_show_exposed(d, QPoint(30, 30)));
            auto *label = d.Control<QLabel>(CDialogZT512Firmware::IDC_VERSION);
            QWidget *log = d.Control(CDialogZT512Firmware::IDC_LOG);
            version = label->text();
            const QImage shot = vqxc_test::picture_settled_grab("wifi_firmware_picture.png");
            ASSERT_FALSE(shot.isNull());
            version_dark = vqxc_test::picture_count(shot, vqxc_test::picture_global(label, label->rect()), lsp_dark);
            log_dark = vqxc_test::picture_count(shot, vqxc_test::picture_global(log, log->rect().adjusted(4, 4, -4, -4)), lsp_dark);
            d.hide();
        })
        .press(vqxw::IDOK);
    vqxw::dialog_script script{user};
    dialog.DoModal();
    EXPECT_EQ(version, QStringLiteral("4.00"));
    EXPECT_GT(version_dark, 10); // "4.00" in bold
    EXPECT_EQ(log_dark, 0);      // no log yet
}

} // namespace
