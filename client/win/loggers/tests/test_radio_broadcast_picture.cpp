// On a virtual X display, the broadcast search of a radio network after a search that found
// four loggers ("radio_broadcast_picture.png"): the bold column titles, the rows in address
// order with their signal levels drawn in both columns, the grid between them, and the empty
// list below the last row.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QTableWidget>
#include <QtEndian>

#include <vector>

#include "../../devcfg/tests/devcfg_picture_support.h"
#include "logger_picture_support.h"
#include "loggers/radio_broadcast_dialog.h"
#include "loggers/zt516_device.h"
#include "ui/dialog.h"
#include "zt516_test_support.h"

namespace {

using RadioBroadcastPicture = logger_picture_test;
using scripted_rbp = device_test::scripted<CDeviceZT516, device_test::script_mode::wire>;

// Lays out one answer as the device sends it: the address unsigned at byte 0, the logger's level
// signed at byte 2, the base's at byte 4, low byte first whatever the host's order. rbp_answer(7,
// -61, -64) gives 07 00 C3 FF C0 FF.
vqxc_radio_search_reply_t rbp_answer(uint16_t address, int16_t logger, int16_t base)
{
    vqxc_radio_search_reply_t r{};
    qToLittleEndian<uint16_t>(address, r.bytes);
    qToLittleEndian<int16_t>(logger, r.bytes + 2);
    qToLittleEndian<int16_t>(base, r.bytes + 4);
    return r;
}

TEST_F(RadioBroadcastPicture, FoundLoggersWithTheirSignalLevels)
{
    device_test::offline_site<> s({{1, "ZT516"}});
    zt516_test::network net;
    net.add(3);
    net.send(s.library[1], 1);
    scripted_rbp device(s.library[1], &s.site);
    const std::vector<vqxc_radio_search_reply_t> answers = {
        rbp_answer(7, -61, -64), rbp_answer(3, -72, -70), rbp_answer(7, -55, -58),
        rbp_answer(12, -80, -83)};
    size_t next = 0;
    // Each search request takes the next answer. The fifth finds the queue used up and gets
    // address 0, which ends the search, so four rows are left, the two answers of logger 7 among
    // them. The lambda holds answers and next by reference: both must live until DoModal returns.
    device.replies[33] = [&](CDeviceRequest *r) {
        return device_test::reply(next < answers.size() ? answers[next++] : rbp_answer(0, 0, 0))(r);
    };
    CDialogZT516Broadcast dialog(device, [] { return true; });
    dialog.resize(340, 300);
    std::vector<int> cell_dark;
    // below_dark starts at -1 because 0 is the wanted result: if the look leaves early, an
    // untouched 0 would pass for an empty strip.
    int header_dark = 0, below_dark = -1, grid = 0, rows = 0, width0 = 0, width1 = 0;
    vqxw::dialog_script script{vqxw::dialog_script::run()
                                   .press(CDialogZT516Broadcast::IDC_REFRESH)
                                   .look([&](vqxw::dialog &d) {
                                       if (!devpic_shown(d))
                                           return;
                                       const QImage shot = devpic_settled_grab("radio_broadcast_picture.png");
                                       auto *list = d.Control<QTableWidget>(CDialogZT516Broadcast::IDC_LIST);
                                       rows = list->rowCount();
                                       width0 = list->columnWidth(0);
                                       width1 = list->columnWidth(1);
                                       QWidget *port = list->viewport();
                                       for (int row = 0; row < rows; ++row)
                                           for (int column = 0; column < 2; ++column) {
                                               // The cells are taken row by row, so cell_dark[0] is
                                               // the first row's address and cell_dark[1] its
                                               // levels. Two pixels are cut from each side to keep
                                               // the grid and borders out of the count.
                                               const QRect cell = list->visualItemRect(list->item(row, column));
                                               cell_dark.push_back(vqxc_test::picture_count(
                                                   shot, devpic_global(port, cell.adjusted(2, 2, -2, -2)), devpic_dark));
                                           }
                                       QHeaderView *header = list->horizontalHeader();
                                       header_dark = vqxc_test::picture_count(
                                           shot, devpic_global(header, header->rect().adjusted(2, 2, -2, -2)), devpic_dark);
                                       const QRect last = list->visualItemRect(list->item(rows - 1, 0));
                                       // A strip 30 pixels high from 6 below the last row, clear
                                       // of that row's own grid line.
                                       const QRect below(2, last.bottom() + 6, port->width() - 4, 30);
                                       below_dark = vqxc_test::picture_count(shot, devpic_global(port, below), devpic_dark);
                                       // The grid line under the first row: not the cells' white.
                                       const QRect first = list->visualItemRect(list->item(0, 0));
                                       // Three pixel rows, from one above the first row's last to
                                       // one below it, so the line is caught on either side of the
                                       // edge. One unbroken line across the 20 pixel width counts
                                       // 20, and the test asks for more than 10.
                                       const QRect line(first.left() + 4, first.bottom() - 1, 20, 3);
                                       grid = vqxc_test::picture_count(shot, devpic_global(port, line), [](QColor c) {
                                           return !vqxc_test::picture_near(c, QColor(255, 255, 255), 6);
                                       });
                                       d.hide();
                                   })
                                   .press(vqxw::IDOK)};
    dialog.DoModal();
    // Asserted before the cells are indexed: a look that left early has rows at 0 and no cells,
    // and the test stops here.
    ASSERT_EQ(rows, 4);
    ASSERT_EQ(cell_dark.size(), 8u);
    for (size_t i = 0; i < cell_dark.size(); ++i)
        EXPECT_GT(cell_dark[i], 5) << "cell " << i;
    // The level texts are wider than the addresses.
    EXPECT_GT(cell_dark[1], cell_dark[0]);
    EXPECT_GT(header_dark, 40);
    EXPECT_EQ(below_dark, 0);
    EXPECT_GT(grid, 10);
    // The columns: a quarter and three quarters of the list.
    EXPECT_GT(width0, 40);
    // The ratio by itself would also hold for two columns of width 0; the check of width0 rules
    // that out.
    EXPECT_EQ(width1, 3 * width0);
}

} // namespace
