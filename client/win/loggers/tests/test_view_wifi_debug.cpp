// The Wi-Fi diagnostics views on an offline site with scripted device requests: the refresh
// button's read (function 20, nothing sent without a direct link or communication) filling the
// edit and the tree, the failure boxes, the test measurements (function 21) and the last
// connection's label of both models.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "controls/report_ctrl.h"
#include "device/device_factory.h"
#include "loggers/loggers_string_ids.h"
#include "loggers/view_wifi_debug.h"
#include "loggers/zt512_device.h"
#include "loggers/zt527_device.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "wifi_debug_support.h"
#include "zt512_test_support.h"

namespace {

using namespace vqxw;

// Takes the first node under the root and then follows nextSibling only, so nested nodes are left
// out and the titles come in display order.
std::vector<QString> wifidebugv_top(CReportCtrl *tree)
{
    std::vector<QString> out;
    for (report_tree_node *n = tree->GetNextTreeItem(RCTI_ROOT, 4); n != nullptr; n = n->nextSibling)
        out.push_back(QString::fromStdString(tree->GetItemText(n->item, 0)));
    return out;
}

// Taking the array by reference keeps its real size for sizeof; a plain pointer would give the
// pointer's size. Longer text is cut, and the last byte is never written, so the field must have
// been zeroed beforehand to stay terminated.
void wifidebugv_set(char (&field)[VQXC_ZT512_DIAG_TEXT], const char *text)
{
    std::strncpy(field, text, sizeof field - 1);
}

TEST(WifiDebugView, RefreshReadsAnalysesAndFillsTheTree)
{
    wifi_debug_test::view_bench<CViewZT512WifiDebug, CDeviceZT512> b(90, "ZT512", "CViewZT512WifiDebug");
    zt512_test::record_spec spec{{zt512_test::logger(5, "Hala")}};
    // The refresh button sends its request only over a direct link, so without this the read below
    // would never happen.
    spec.direct = true;
    zt512_test::publish(b.bench.site.library[1], spec);
    CViewZT512WifiDebug *view = b.bench.open();
    ASSERT_NE(view, nullptr);
    auto *device = b.device();
    ASSERT_NE(device, nullptr);
    // Before the first read the edit holds an instruction for the user, which the analysis later
    // replaces.
    EXPECT_TRUE(view->Edit()->toPlainText().startsWith(u8"W celu uzyskania danych diagnostycznych"));
    ASSERT_NE(view->Tree(), nullptr);
    EXPECT_EQ(view->Tree()->objectName(), "id1700");

    // make_shared with empty parentheses zeroes the structure, which wifidebugv_set relies on for
    // the terminating zero.
    auto reply = std::make_shared<vqxc_zt512_wifi_diag_t>();
    // The reply mixes one failure with good signs, so that both sections of the analysis get
    // lines: the failed association is the problem, while authentication, the scan and the network
    // are the positives. The SSID in the settings matches the one at the end of the network line.
    wifidebugv_set(reply->assoc, "Assoc=FAIL\r\nAuth=OK\r\n");
    wifidebugv_set(reply->conn_call, "SCAN OK\r\n");
    wifidebugv_set(reply->wifi_settings, "SSID=Moja Siec\r\nChan=1\r\n");
    wifidebugv_set(reply->networks, "01,1,-60,4,abcd,ef,gh,00:11:22:33:44:55,Moja Siec\r\n");
    device->replies[ZT512_FN_DIAGNOSTICS] = device_test::reply(*reply);
    {
        // Each block has a script of its own, so boxes are counted from zero for the clicks inside
        // it.
        message_box_script boxes;
        view->RefreshButton()->click();
        EXPECT_TRUE(boxes.boxes().empty());
    }
    // One click makes exactly one request.
    EXPECT_EQ(device->functions(), (std::vector<int>{ZT512_FN_DIAGNOSTICS}));
    const QString edit = view->Edit()->toPlainText();
    EXPECT_TRUE(edit.startsWith(QStringLiteral("Czas: "))) << edit.toStdString();
    // The reply's lines end in \r\n, while the edit is compared with plain \n and must hold no \r
    // at all.
    EXPECT_TRUE(edit.contains(QString::fromUtf8(u8"Potencjalne problemy:\n\nBłąd przy próbie połączenia do sieci WIFI\n")))
        << edit.toStdString();
    EXPECT_TRUE(edit.contains(QString::fromUtf8(u8"Pozytywy:\n\nHasło dla sieci WIFI: OK\nSkanowanie kanałów: OK\n"
                                                u8"Sieć Moja Siec: OK\n")))
        << edit.toStdString();
    EXPECT_FALSE(edit.contains(QLatin1Char('\r')));
    EXPECT_EQ(wifidebugv_top(view->Tree()),
              (std::vector<QString>{u8"Wywołanie połączenia", u8"Ustawienia połączenia WIFI",
                                    u8"Nawiązane połączenie WIFI", u8"Dostępne sieci"}));

    // A failed read: the box, and the analysis stays.
    device->replies[ZT512_FN_DIAGNOSTICS] = [](CDeviceRequest *) { return false; };
    {
        message_box_script boxes;
        view->RefreshButton()->click();
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, u8"Błąd odczytu danych");
    }
    EXPECT_EQ(view->Edit()->toPlainText(), edit);

    // The test measurements: function 21, no data; a failure says "Błąd".
    device->sent.clear();
    {
        message_box_script boxes;
        // No reply is scripted for this function yet, and the click still has to pass without a
        // box. The failing reply is set only for the second click.
        view->SendTestButton()->click();
        EXPECT_TRUE(boxes.boxes().empty());
        device->replies[ZT512_FN_TEST_MEASUREMENTS] = [](CDeviceRequest *) { return false; };
        view->SendTestButton()->click();
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, u8"Błąd");
    }
    // A failed request is recorded as well, hence two entries. This must be an ASSERT, since
    // sent[0] is read next.
    ASSERT_EQ(device->functions(), (std::vector<int>{ZT512_FN_TEST_MEASUREMENTS, ZT512_FN_TEST_MEASUREMENTS}));
    EXPECT_TRUE(device->sent[0].request.empty());
}

// Each case clicks both buttons and expects c.boxes boxes from each click, the view's own box
// last. With 2 per click there are 4 in all, and the view's are at indexes 1 and 3; with 1 per
// click they are at 0 and 1.
TEST(WifiDebugView, NothingIsSentWithoutADirectLinkOrCommunication)
{
    wifi_debug_test::view_bench<CViewZT527WifiDebug, CDeviceZT527> b(97, "ZT527", "CViewZT527WifiDebug");
    struct case_t {
        const char *what;
        bool direct;
        int32_t state;
        size_t boxes; // the communication's own box, then the view's
    };
    const case_t cases[] = {
        {"through the server", false, 0, 1},
        {"no communication", true, 3, 2},
    };
    for (const case_t &c : cases) {
        SCOPED_TRACE(c.what);
        vqxc_zt512_data_t data{};
        list_init(&data.loggers, true);
        // The list takes over a zeroed heap block, which is released with the data by
        // vqxc_zt512_data_free, so l must not be used after that. The ZT527 records travel in the
        // ZT512 data type.
        auto *l = static_cast<vqxc_zt527_logger_t *>(std::calloc(1, sizeof(vqxc_zt527_logger_t)));
        l->block[0] = 7;
        list_append(&data.loggers, l);
        data.revision = 1;
        data.direct = c.direct ? 1 : 0;
        device_test::record(b.bench.site.library[1], data, c.state);
        vqxc_zt512_data_free(&data);
        CViewZT527WifiDebug *view = b.bench.open();
        ASSERT_NE(view, nullptr);
        auto *device = b.device();
        // Drops whatever was sent earlier, so that only the two clicks count.
        device->sent.clear();
        message_box_script boxes;
        view->RefreshButton()->click();
        view->SendTestButton()->click();
        EXPECT_TRUE(device->sent.empty());
        ASSERT_EQ(boxes.boxes().size(), 2 * c.boxes);
        EXPECT_EQ(boxes.boxes()[c.boxes - 1].text, u8"Błąd odczytu danych");
        EXPECT_EQ(boxes.boxes()[2 * c.boxes - 1].text, u8"Błąd");
    }
}

// Each model has its bench in a block of its own, so the first is torn down before the second is
// built.
TEST(WifiDebugView, LastConnectionLabelOfBothModels)
{
    {
        wifi_debug_test::view_bench<CViewZT512WifiDebug, CDeviceZT512> b(90, "ZT512", "CViewZT512WifiDebug");
        CViewZT512WifiDebug *view = b.bench.open();
        ASSERT_NE(view, nullptr);
        // The rows depend on their order, as one view goes through them all. The third has error 1
        // but state 2, and must still show the OK left by the second. The last is firmware 1.1.0:
        // its build 0 is below 3, yet the higher minor number makes it newer than 1.0.3.
        struct case_t {
            uint8_t minor, build, error;
            int32_t state;
            QString label;
        };
        // From 1.0.3 on; an older firmware gives no label; a device not working keeps it.
        const case_t cases[] = {
            {0, 3, 1, 0, QString::fromUtf8(u8"Ostatnie połączenie: BŁĄD")},
            {0, 3, 0, 0, QStringLiteral("Ostatnie połączenie: OK")},
            {0, 3, 1, 2, QStringLiteral("Ostatnie połączenie: OK")},
            {0, 2, 1, 0, QString()},
            {1, 0, 1, 0, QString::fromUtf8(u8"Ostatnie połączenie: BŁĄD")},
        };
        for (const case_t &c : cases) {
            vqxc_zt512_logger_t l = zt512_test::logger(5, "Hala");
            l.fw_major = 1;
            l.fw_minor = c.minor;
            l.fw_build = c.build;
            l.last_conn_error = c.error;
            zt512_test::publish(b.bench.site.library[1], {{l}}, c.state);
            send_message(view, WM_DATA_CHANGED);
            // The casts make the message print numbers; a uint8_t would be streamed as a
            // character.
            EXPECT_EQ(view->Label()->text(), c.label) << int(c.minor) << "." << int(c.build);
        }
        EXPECT_TRUE(view->Label()->font().bold());
    }
    {
        wifi_debug_test::view_bench<CViewZT527WifiDebug, CDeviceZT527> b(97, "ZT527", "CViewZT527WifiDebug");
        CViewZT527WifiDebug *view = b.bench.open();
        ASSERT_NE(view, nullptr);
        // The error comes first, so the second pass proves that the label changes back to OK.
        for (uint8_t error : {uint8_t{1}, uint8_t{0}}) {
            vqxc_zt512_data_t data{};
            list_init(&data.loggers, true);
            auto *l = static_cast<vqxc_zt527_logger_t *>(std::calloc(1, sizeof(vqxc_zt527_logger_t)));
            l->block[0] = 7;
            // In this model's record the last connection's error is a byte of the raw block, where
            // the ZT512 has the field last_conn_error.
            l->block[63] = error;
            list_append(&data.loggers, l);
            // The revision stays 1 in both passes, so the label has to follow the record even when
            // the list's revision is unchanged.
            data.revision = 1;
            device_test::record(b.bench.site.library[1], data);
            vqxc_zt512_data_free(&data);
            send_message(view, WM_DATA_CHANGED);
            EXPECT_EQ(view->Label()->text(), error != 0 ? QString::fromUtf8(u8"Ostatnie połączenie: BŁĄD")
                                                        : QStringLiteral("Ostatnie połączenie: OK"));
        }
    }
}

} // namespace
