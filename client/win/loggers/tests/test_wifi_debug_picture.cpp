// Under Xvfb: the ZT512 logger's Wi-Fi diagnostics after a read: the answers' tree on the
// left with its sections, the analysis in the edit on the right, the last connection's result
// in bold at the bottom.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <cstring>
#include <memory>

#include "controls/report_ctrl.h"
#include "loggers/zt512_device.h"
#include "ui/message.h"
#include "logger_picture_support.h"
#include "picture_support.h"
#include "wifi_debug_support.h"
#include "zt512_test_support.h"

namespace {

class WifiDebugPicture : public logger_picture_test {};

TEST_F(WifiDebugPicture, TreeAnalysisAndLabel)
{
    wifi_debug_test::view_bench<CViewZT512WifiDebug, CDeviceZT512> b(90, "ZT512", "CViewZT512WifiDebug");
    vqxc_zt512_logger_t l = zt512_test::logger(5, "Hala");
    l.fw_major = 1;
    l.fw_build = 3;
    l.last_conn_error = 1;
    zt512_test::record_spec spec{{l}};
    spec.direct = true;
    zt512_test::publish(b.bench.site.library[1], spec);
    CViewZT512WifiDebug *view = logger_picture_view(b.bench, {900, 600}, {820, 520});
    ASSERT_NE(view, nullptr);
    auto reply = std::make_shared<vqxc_zt512_wifi_diag_t>();
    std::strcpy(reply->conn_call, "SCAN OK\r\n");
    std::strcpy(reply->assoc, "Assoc=OK\r\nAuth=FAIL\r\n");
    std::strcpy(reply->wifi_settings, "SSID=Hala Glowna\r\nChan=6\r\n");
    std::strcpy(reply->networks, "01,6,-75,4,abcd,ef,gh,00:11:22:33:44:55,Hala Glowna\r\n");
    b.device()->replies[ZT512_FN_DIAGNOSTICS] = device_test::reply(*reply);
    view->RefreshButton()->click();
    vqxw::send_message(view, vqxw::WM_DATA_CHANGED);
    CReportCtrl *tree = view->Tree();
    ASSERT_NE(tree, nullptr);
    ASSERT_TRUE(vqxc_test::picture_serve([&] { return view->isVisible() && tree->isVisible(); }));

    const QImage shot = vqxc_test::picture_grab_screen("wifi_debug_view.png");
    ASSERT_FALSE(shot.isNull());
    const auto dark = [](QColor c) { return c.lightness() < 90; };
    const auto global = [](QWidget *w, QRect r) {
        r.translate(w->mapToGlobal(QPoint(0, 0)));
        return r;
    };
    // The first section's caption is drawn in the tree.
    report_tree_node *first = tree->GetNextTreeItem(RCTI_ROOT, 4);
    ASSERT_NE(first, nullptr);
    QRect caption = tree->GetSubItemRect(first->item, 0, 3);
    caption.translate(tree->viewport()->mapToGlobal(QPoint(0, 0)));
    EXPECT_GT(vqxc_test::picture_count(shot, caption, dark), 10);
    // The analysis in the edit's upper part, the label in bold at the bottom.
    QWidget *edit = view->Edit()->viewport();
    EXPECT_GT(vqxc_test::picture_count(shot, global(edit, QRect(0, 0, edit->width(), 60)), dark), 40);
    QLabel *label = view->Label();
    EXPECT_EQ(label->text(), QString::fromUtf8(u8"Ostatnie połączenie: BŁĄD"));
    EXPECT_GT(vqxc_test::picture_count(shot, global(label, label->rect()), dark), 40);
    // The edit on the right of the tree.
    EXPECT_GT(edit->mapToGlobal(QPoint(0, 0)).x(), tree->mapToGlobal(QPoint(tree->width(), 0)).x() - 1);
}

} // namespace
