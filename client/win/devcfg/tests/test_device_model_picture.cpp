// On a virtual X display: the device sheet on the ZT428 page of a device without an address:
// "Zdefiniuj adres" unticked, the address label and edit drawn disabled (lighter than the check
// box's text); ticked, the label is drawn as enabled text ("device_zt428_picture.png", beside
// the test program).
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>

#include "devcfg/device_input_pages.h"
#include "devcfg_picture_support.h"
#include "devmodel_page_run.h"

TEST(DeviceSheetPicture, ZT428AddressFollowsItsBox)
{
    if (!vqxc_test::picture_in_process())
        GTEST_SKIP() << vqxc_test::picture_skip_reason;
    vqxc_test::picture_fixed_look();

    int label_off = -1, label_on = -1, box_text = -1;
    CSiteConfig config;
    devmodel_sheet_t held;
    devmodel_run(config, held.sheet, CDialogConfigDeviceZT428::IDD, {{"address", "0"}}, {}, "Deszcz", "demo:",
                 [&](vqxw::dialog &d) {
                     if (!devpic_shown(d))
                         return;
                     auto *label = d.Control<QLabel>(1402);
                     auto *box = d.Control<QCheckBox>(1401);
                     ASSERT_NE(label, nullptr);
                     ASSERT_NE(box, nullptr);
                     QImage shot = devpic_settled_grab("device_zt428_picture.png");
                     label_off = vqxc_test::picture_count(shot, devpic_global(label), devpic_dark);
                     box_text = vqxc_test::picture_count(shot, devpic_global(box), devpic_dark);
                     box->setChecked(true);
                     shot = devpic_settled_grab("device_zt428_on_picture.png");
                     label_on = vqxc_test::picture_count(shot, devpic_global(label), devpic_dark);
                     box->setChecked(false);
                 });
    // Disabled: next to no dark text; enabled: about as much as the box's own caption.
    EXPECT_GT(box_text, 30);
    EXPECT_GT(label_on, box_text / 2) << label_on << " vs " << box_text;
    EXPECT_LT(label_off, label_on / 4) << label_off << " vs " << label_on;
}
