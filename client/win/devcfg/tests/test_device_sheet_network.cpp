// The device sheet with the folder's own general page and network connection pages, as the
// start-up registration puts them in: the wizard opens on the general page (no Back), its
// choices bring the connection page behind it (or none, and Finish on the general page), and
// the connection page's path goes through the sheet's connection-point check with the
// configuration's other devices.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>

#include <string>
#include <vector>

#include "devcfg/devcfg_string_ids.h"
#include "devcfg/device_general_page.h"
#include "devcfg/device_path_pages.h"
#include "devcfg/device_sheet.h"
#include "devcfg_test_support.h"
#include "ui/message_box.h"
#include "ui/strings.h"

namespace {

std::function<void(vqxw::dialog &)> devnet_pick(unsigned id, const char *text)
{
    return [id, text](vqxw::dialog &d) {
        auto *combo = d.Control<QComboBox>(id);
        ASSERT_NE(combo, nullptr);
        const int at = combo->findText(QString::fromUtf8(text));
        ASSERT_GE(at, 0) << text;
        combo->setCurrentIndex(at);
    };
}

} // namespace

TEST(DeviceSheetNetwork, GeneralPageFirstThenTheConnectionPageThroughTheCheck)
{
    const struct {
        const char *name;
        const char *kind;       // display name in the kind list
        const char *connection; // text in the connection list
        unsigned port_control;  // 0: no connection page
        const char *port;
        std::vector<int> answers; // the boxes' answers
        int result;
        std::vector<unsigned> pages; // the sheet's pages once the general page is left
        const char *path;
        size_t boxes;
    } cases[] = {
        // Both kinds share a connection point: no question.
        {"shared udps point", "TOVRAN ZT-527", "połączenie przychodzące UDP", 1195, "5000", {}, vqxw::IDOK,
         {CDialogConfigDeviceGeneral::IDD, CDialogConfigDevicePathUDPSMultiplexed::IDD}, "udps:5000", 0},
        // An incoming UDP point is checked without sharing: the conflict is shown; No keeps the page.
        {"taken point kept", "TOVRAN ZT-438", "połączenie przychodzące UDP", 1195, "4001", {vqxw::IDOK, vqxw::IDNO},
         vqxw::IDCANCEL, {CDialogConfigDeviceGeneral::IDD, CDialogConfigDevicePathUDPS::IDD}, "", 2},
        {"taken point ignored", "TOVRAN ZT-438", "połączenie przychodzące UDP", 1195, "4001", {vqxw::IDOK, vqxw::IDYES},
         vqxw::IDOK, {CDialogConfigDeviceGeneral::IDD, CDialogConfigDevicePathUDPS::IDD}, "inet:udps/4001", 2},
        // Demonstration has no page: the general page finishes the sheet with the path "demo:".
        {"demonstration", "TOVRAN ZT-418 (K480)", "demonstracja", 0, "", {}, vqxw::IDOK, {CDialogConfigDeviceGeneral::IDD}, "demo:", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CSiteConfig config;
        devtest_fill(config, {
                                 {"device/1", "name", "Rejestrator"}, {"device/1", "type", "ZT512"},
                                 {"device/1", "path", "udps:5000"},
                                 {"device/2", "name", "Logger"}, {"device/2", "type", "ZT512"},
                                 {"device/2", "path", "inet:udps/4001"},
                             });
        CDialogConfigDevice sheet;
        sheet.SetConfig(&config);
        sheet.SetSectionPath("device/9");
        bool back = true, next = false, finish = true;
        int first = -1;
        std::vector<unsigned> pages;
        auto read_pages = [&](vqxw::dialog &) {
            pages.clear();
            for (int i = 0; i < sheet.GetPageCount(); i++)
                for (unsigned id : {CDialogConfigDeviceGeneral::IDD, CDialogConfigDevicePathUDPS::IDD,
                                    CDialogConfigDevicePathUDPSMultiplexed::IDD})
                    if (sheet.FindPage(id) == i)
                        pages.push_back(id);
        };
        vqxw::dialog_script::run run;
        run.look([&](vqxw::dialog &) {
               first = sheet.GetActiveIndex();
               back = sheet.Button(vqxw::ID_WIZBACK)->isEnabled();
               next = sheet.Button(vqxw::ID_WIZNEXT)->isEnabled();
               finish = sheet.Button(vqxw::ID_WIZFINISH)->isEnabled();
           })
            .look(devnet_pick(CDialogConfigDeviceGeneral::IDC_KIND, c.kind))
            .fill(CDialogConfigDeviceGeneral::IDC_NAME, QStringLiteral("Nowy"))
            .look(devnet_pick(CDialogConfigDeviceGeneral::IDC_CONNECTION, c.connection))
            .look(read_pages);
        if (c.port_control != 0)
            run.press(vqxw::ID_WIZNEXT).fill(c.port_control, QString::fromUtf8(c.port));
        // The ZT-438 has its model page behind the connection page: Next runs the connection
        // page's check on the way to it.
        if (std::string(c.kind) == "TOVRAN ZT-438")
            run.press(vqxw::ID_WIZNEXT);
        run.press(vqxw::ID_WIZFINISH).press(vqxw::IDCANCEL);
        vqxw::message_box_script boxes;
        for (int answer : c.answers)
            boxes.push(answer);
        vqxw::dialog_script script{run};
        EXPECT_EQ(sheet.DoModal(), c.result);
        // The wizard opens on the general page: no Back, Next while nothing follows yet.
        EXPECT_EQ(first, 0);
        EXPECT_FALSE(back);
        EXPECT_TRUE(next || finish);
        EXPECT_EQ(pages, c.pages);
        EXPECT_EQ(sheet.ConnectionPath(), c.path);
        const auto shown = boxes.boxes();
        ASSERT_EQ(shown.size(), c.boxes);
        if (c.boxes == 2) {
            EXPECT_EQ(shown[0].text, vqxw::format_string(vqxw::IDS_DEVICE_PATH_CONFLICT, "Logger"));
            EXPECT_EQ(shown[1].type & 0xF, vqxw::MB_YESNO);
        }
        if (c.result == vqxw::IDOK) {
            EXPECT_EQ(sheet.DeviceName(), "Nowy");
            EXPECT_FALSE(sheet.KindKey().empty());
        }
    }
}
