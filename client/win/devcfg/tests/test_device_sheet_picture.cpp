// On a virtual X display: the basic server sheet on its devices page with three devices and
// the selected row drawn in the selection's colour ("device_list_picture.png"), then "Dodaj ..."
// with the wizard-mode device sheet over it on its general page, a kind and a connection
// chosen: the kind list shows the chosen kind, Back is disabled and Next enabled
// ("device_sheet_general_picture.png", both beside the test program).
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>

#include <functional>
#include <string>

#include "controls/report_ctrl.h"
#include "devcfg/device_general_page.h"
#include "devcfg/device_list_page.h"
#include "devcfg/device_sheet.h"
#include "devcfg_picture_support.h"
#include "devcfg_test_support.h"
#include "srvcfg/site_sheet.h"
#include "ui/dialog.h"

namespace {

// Shows the dialog at (at, at) and waits until the display has drawn it (texts show, most of
// it is light, two grabs in a row agree); the last grab, saved as png.
QImage devpic_show(vqxw::dialog &d, const char *png, int at)
{
    if (!devpic_shown(d, at))
        return QImage();
    QImage shot, previous;
    vqxc_test::picture_serve([&] {
        const QRect whole = devpic_global(&d, d.rect());
        previous = shot;
        shot = vqxc_test::picture_grab_screen(png);
        if (shot.isNull())
            return false;
        const int dark = vqxc_test::picture_count(shot, whole, devpic_dark);
        return dark > 200 && dark < whole.width() * whole.height() / 2 && shot == previous;
    });
    return shot;
}

} // namespace

TEST(DeviceSheetPicture, DeviceListWithTheGeneralPageOverIt)
{
    if (!vqxc_test::picture_in_process())
        GTEST_SKIP() << vqxc_test::picture_skip_reason;
    vqxc_test::picture_fixed_look();

    CSiteConfig config;
    devtest_fill(config, {
                             {"device/1", "name", "Chłodnia"}, {"device/1", "type", "ZT418_K480"},
                             {"device/1", "path", "demo:"}, {"device/1", "id", "1"},
                             {"device/2", "name", "Piec"}, {"device/2", "type", "K480"},
                             {"device/2", "path", "serial:/dev/ttyUSB0"}, {"device/2", "id", "2"},
                             {"device/3", "name", "Suszarnia"}, {"device/3", "type", "ZT512"},
                             {"device/3", "path", "udps:5000"}, {"device/3", "id", "3"},
                         });
    // The basic server sheet, opened on its devices page (the folder's registration gives it).
    CDialogConfigSite sheet(nullptr, &config, 0);
    const int devices = sheet.FindPage(CDialogConfigSite::IDD_DEVICES);
    ASSERT_GE(devices, 0);
    auto *page = static_cast<CDialogConfigSiteDevices *>(sheet.GetPage(devices));
    sheet.SetActivePage(devices);
    int shown_page = -1;

    int rows = 0;
    int selected_base = -1, other_base = -1, selected_area = 0;
    bool list_focused = false;
    QString kind_shown;
    int kind_dark = 0, back_dark = -1, next_dark = 0;
    bool back_enabled = true, next_enabled = false, general_first = false;

    vqxw::dialog_script::run outer;
    outer.look([&](vqxw::dialog &d) {
        if (devpic_show(d, "device_list_picture.png", 40).isNull())
            return;
        shown_page = sheet.GetActiveIndex();
        CReportCtrl *list = page->List();
        rows = list->GetRowCount();
        int piec = -1;
        for (int row = 0; row < rows; row++)
            if (list->GetItemText(list->GetItemFromRow(row), 0) == "Piec")
                piec = row;
        ASSERT_GE(piec, 0);
        d.activateWindow();
        list->setFocus();
        vqxc_test::picture_serve([&] { return list->hasFocus(); });
        list->SelectItems(piec, piec, true, false, false, true); // as a click does
        const QImage shot = devpic_settled_grab("device_list_picture.png");
        // The selected row is drawn in the selection's colour (the highlight while the list has
        // the focus), the other rows not.
        const QColor selection = list->palette().color(QPalette::Active, list->hasFocus() ? QPalette::Highlight
                                                                                           : QPalette::Button);
        list_focused = list->hasFocus();
        auto on_base = [&](QColor c) { return vqxc_test::picture_near(c, selection, 6); };
        const QRect marked = devpic_global(list->viewport(), list->GetItemRect(piec).intersected(list->viewport()->rect()));
        const QRect plain = devpic_global(list->viewport(),
                                          list->GetItemRect(piec == 0 ? 1 : 0).intersected(list->viewport()->rect()));
        selected_area = marked.width() * marked.height();
        selected_base = vqxc_test::picture_count(shot, marked, on_base);
        other_base = vqxc_test::picture_count(shot, plain, on_base);
        // "Dodaj ...": the device sheet over the list.
        page->EditDevice(false);
        d.hide();
    }).press(vqxw::IDCANCEL);

    vqxw::dialog_script::run device;
    device.look([&](vqxw::dialog &d) {
        auto &ds = static_cast<CDialogConfigDevice &>(d);
        if (devpic_show(d, "device_sheet_general_picture.png", 260).isNull())
            return;
        general_first = ds.GetActiveIndex() == 0 && ds.FindPage(CDialogConfigDeviceGeneral::IDD) == 0;
        auto *kinds = d.Control<QComboBox>(CDialogConfigDeviceGeneral::IDC_KIND);
        auto *connections = d.Control<QComboBox>(CDialogConfigDeviceGeneral::IDC_CONNECTION);
        ASSERT_NE(kinds, nullptr);
        ASSERT_NE(connections, nullptr);
        kinds->setCurrentIndex(kinds->findText(QStringLiteral("TOVRAN K480")));
        connections->setCurrentIndex(connections->findText(QStringLiteral("COM (port szeregowy)")));
        const QImage shot = devpic_settled_grab("device_sheet_general_picture.png");
        kind_shown = kinds->currentText();
        kind_dark = vqxc_test::picture_count(shot, devpic_global(kinds, kinds->rect().adjusted(3, 3, -20, -3)), devpic_dark);
        QPushButton *back = ds.Button(vqxw::ID_WIZBACK);
        QPushButton *next = ds.Button(vqxw::ID_WIZNEXT);
        back_enabled = back->isEnabled();
        next_enabled = next->isEnabled();
        back_dark = vqxc_test::picture_count(shot, devpic_global(back, back->rect().adjusted(3, 3, -3, -3)), devpic_dark);
        next_dark = vqxc_test::picture_count(shot, devpic_global(next, next->rect().adjusted(3, 3, -3, -3)), devpic_dark);
        d.hide();
    }).press(vqxw::IDCANCEL);

    vqxw::dialog_script script{outer, device};
    sheet.DoModal();
    ASSERT_EQ(script.dialogs().size(), 2u);

    EXPECT_EQ(shown_page, devices);
    EXPECT_EQ(rows, 3);
    ASSERT_GT(selected_area, 100);
    EXPECT_TRUE(list_focused);
    EXPECT_GT(selected_base, selected_area / 2) << selected_base << " of " << selected_area;
    EXPECT_LT(other_base, selected_area / 10) << other_base << " of " << selected_area;

    EXPECT_TRUE(general_first);
    EXPECT_EQ(kind_shown, QStringLiteral("TOVRAN K480"));
    EXPECT_GT(kind_dark, 20);
    // Back is disabled and drawn so: its text lighter than that of the enabled Next.
    EXPECT_FALSE(back_enabled);
    EXPECT_TRUE(next_enabled);
    EXPECT_GT(next_dark, 15);
    EXPECT_LT(back_dark, next_dark / 2) << back_dark << " vs " << next_dark;
    // Nothing was added: the sheet was cancelled.
    EXPECT_EQ(page->Sections().size(), 3u);
}
