// On a virtual X display, the ZT432 configuration sheet on its "Sieć" page
// ("zt432_config_picture.png", beside the test program): a DHCP module with a permitted peer,
// so the address, mask and gateway are drawn disabled beside the enabled peer's edit, and the
// group titles in bold over plain labels.
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QWindow>

#include "modules/zt432_config_sheet.h"
#include "picture_support.h"
#include "ui/message_box.h"

namespace {

// Shows the sheet from a form filled in by hand, with no device behind it, and checks both widget
// state and drawn pixels. The test sets the start page, then lets a script's look step run inside
// DoModal() to show the window, grab it and record fonts, enabled states and sampled colours.
// Cancel closes the sheet, and the recorded values are checked after that.
class Zt432ConfigPicture : public vqxc_test::picture_in_process_test {};

TEST_F(Zt432ConfigPicture, NetworkPageOfADhcpModule)
{
    zt432_config_form_t form;
    form.title = QStringLiteral("Koncentrator");
    form.version = 9;
    form.scaling_page = true;
    // These flags are set by hand, so they have to agree with version 9 above.
    form.above_1 = form.above_3 = true;
    form.ethernet = 3;
    form.ip_config = 2;
    // Addresses are packed with the first octet in the top byte, as the mask 0xFFFFFF00 below
    // shows: 0xC0 is 192 and the closing 0x14 is 20.
    form.address[0] = 0xC0A80714u;
    form.address[1] = 0xFFFFFF00u;
    form.address[2] = 0xC0A80701u;
    // A peer other than zero stands for a restriction that is switched on, which is why its edit
    // is expected to be enabled.
    form.address[3] = 0x0A010203u;
    form.modbus_address = 1;
    form.log_period = 60;
    CDialogZT432Config sheet(form);
    sheet.SetStartPage(CDialogZT432Config::PAGE_NET);
    int title_dark = 0;
    // Each flag starts opposite to what is expected, and the two colours start equal, so a look
    // step that stops early fails the checks.
    bool title_bold = false, label_bold = true, ip_enabled = true, peer_enabled = false;
    QColor disabled_bg, enabled_bg;
    QString caption;
    vqxw::dialog_script::run user;
    user.look([&](vqxw::dialog &d) {
            d.setWindowModality(Qt::NonModal);
            d.move(30, 30);
            d.resize(560, 520);
            d.show();
            // Waits until the window is really exposed, since a grab made earlier could miss it.
            ASSERT_TRUE(vqxc_test::picture_serve([&] {
                return d.isVisible() && d.windowHandle() != nullptr && d.windowHandle()->isExposed();
            }));
            const QImage shot = vqxc_test::picture_settled_grab("zt432_config_picture.png");
            ASSERT_FALSE(shot.isNull());
            caption = d.windowTitle();
            vqxw::property_page *page = sheet.GetActivePage();
            ASSERT_NE(page, nullptr);
            auto *group = page->findChild<QGroupBox *>(QStringLiteral("addressing"));
            ASSERT_NE(group, nullptr);
            title_bold = group->font().bold();
            label_bold = page->findChild<QLabel *>(QStringLiteral("ip_label"))->font().bold();
            // The title sits on the group's top edge, so only a strip 16 pixels high is counted
            // and the fields below do not add to it.
            title_dark = vqxc_test::picture_count(
                shot, QRect(vqxc_test::picture_global(group).topLeft(), QSize(group->width(), 16)),
                [](QColor c) { return vqxc_test::picture_dark(c); });
            QWidget *ip = page->Control(CDialogZT432ConfigNet::IDC_IP);
            QWidget *peer = page->Control(CDialogZT432ConfigNet::IDC_PEER);
            ip_enabled = ip->isEnabled();
            peer_enabled = peer->isEnabled();
            const QRect off = vqxc_test::picture_global(ip), on = vqxc_test::picture_global(peer);
            // Sampled near the right edge at mid-height, away from the text at the left. The two
            // backgrounds are compared with each other, not with set colours, so the theme does
            // not matter.
            disabled_bg = shot.pixelColor(off.right() - 4, off.center().y());
            enabled_bg = shot.pixelColor(on.right() - 4, on.center().y());
            d.hide();
        })
        .press(vqxw::IDCANCEL);
    vqxw::dialog_script script{user};
    EXPECT_EQ(sheet.DoModal(), vqxw::IDCANCEL);
    EXPECT_EQ(caption.toStdString(), "Koncentrator - konfiguracja");
    EXPECT_TRUE(title_bold);
    EXPECT_FALSE(label_bold);
    EXPECT_GT(title_dark, 10); // "Konfiguracja adresów"
    EXPECT_FALSE(ip_enabled);  // DHCP
    EXPECT_TRUE(peer_enabled); // a permitted peer
    EXPECT_NE(enabled_bg, disabled_bg);
}

} // namespace
