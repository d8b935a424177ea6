// On a virtual X display: the long-range radio receiver page in the device sheet with a chain
// of relays and a logger another receiver serves ("device_smesh_picture.png", beside the test
// program): the chain's text is drawn in the first row's information cell, and the logger in
// use elsewhere is drawn on the grey of the list's colour 0.
#include <gtest/gtest.h>

#include <QComboBox>

#include <string>
#include <vector>

#include "controls/report_ctrl.h"
#include "devcfg/device_sheet.h"
#include "devcfg/device_smesh_page.h"
#include "devcfg_picture_support.h"
#include "devcfg_test_support.h"
#include "picture_support.h"
#include "site/site.h"
#include "ui/dialog.h"

TEST(DeviceSmeshPicture, RelayChainAndALoggerInUseElsewhere)
{
    if (!vqxc_test::picture_in_process())
        GTEST_SKIP() << vqxc_test::picture_skip_reason;
    vqxc_test::picture_fixed_look();

    devtest_general_guard general;
    DeviceSetRadioLoggerSource([](CSite &, const char *) { return std::vector<int>{5, 7, 9, 1003}; });
    CSite site;
    CSiteConfig config;
    devtest_fill(config, {{"device/1", "name", "Hala"}, {"device/1", "type", "ZT529"}, {"device/1", "address0", "1003"}});
    CDialogConfigDevice sheet;
    sheet.SetConfig(&config);
    sheet.SetSite(&site);
    sheet.SetSectionPath("device/9");
    for (const auto &[k, v] : std::vector<std::pair<const char *, const char *>>{
             {"address0", "5"}, {"prev0", "7"}, {"address1", "7"}, {"prev1", "9"}, {"address2", "9"}})
        cfg_set_string(sheet.DeviceKeys().Tree(), nullptr, k, v);

    int chain_dark = 0, plain_dark = -1, grey = 0, grey_area = 0, rows = 0;
    std::string chain;
    auto run = devtest_general("ZT529", "Biuro", 0, CDialogConfigDeviceZT516LR::IDD, "serial:/dev/ttyS0");
    run.press(vqxw::ID_WIZNEXT).look([&](vqxw::dialog &d) {
        if (!devpic_shown(d))
            return;
        auto *list = d.Control<CReportCtrl>(CDialogConfigDeviceZT516::IDC_LIST);
        ASSERT_NE(list, nullptr);
        rows = list->GetItemCount();
        chain = list->GetItemText(0, 1);
        QImage shot, previous;
        vqxc_test::picture_serve([&] {
            previous = shot;
            shot = vqxc_test::picture_grab_screen("device_smesh_picture.png");
            return !shot.isNull() && shot == previous &&
                   vqxc_test::picture_count(shot, devpic_global(&d), devpic_dark) > 200;
        });
        // Row 0 (logger 5): its information cell carries the chain; row 2 (logger 9, no relay)
        // has an empty one.
        auto cell = [&](int row, int column) {
            return devpic_global(list->viewport(),
                                   list->GetSubItemRect(row, column, 0).intersected(list->viewport()->rect()));
        };
        chain_dark = vqxc_test::picture_count(shot, cell(0, 1), devpic_dark);
        plain_dark = vqxc_test::picture_count(shot, cell(2, 1), devpic_dark);
        const QRect used = cell(3, 0);
        grey_area = used.width() * used.height();
        grey = vqxc_test::picture_count(shot, used, [](QColor c) { return vqxc_test::picture_near(c, QColor(216, 216, 216), 6); });
        d.hide();
    }).press(vqxw::IDCANCEL);
    vqxw::dialog_script script{run};
    sheet.DoModal();
    DeviceSetRadioLoggerSource({});

    EXPECT_EQ(rows, 4);
    EXPECT_EQ(chain, "<7<9");
    EXPECT_GT(chain_dark, 10);
    EXPECT_EQ(plain_dark, 0);
    EXPECT_GT(grey, grey_area / 3) << grey << " of " << grey_area;
}
