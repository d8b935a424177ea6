// The active alarms window on a virtual X display (picture.sh), grabbed into a picture beside
// the test program and checked at chosen pixels: an active alarm's row is written in red, a
// deferred one's in blue, and a finished one's in grey.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QWidget>

#include <cstring>
#include <vector>

#include "alarmcond/view_active_alarms.h"
#include "controls/report_ctrl.h"
#include "picture_support.h"
#include "site/site_documents.h"

namespace {

vqx_alarm_active_rec_t aapic_entry(uint32_t id, const char *name, uint8_t state, int32_t begin)
{
    vqx_alarm_active_rec_t e{};
    e.type = 1;
    e.id = id;
    std::strncpy(e.name, name, sizeof e.name - 1);
    std::strncpy(e.source, "T", sizeof e.source - 1);
    e.state = state;
    e.begin = begin;
    e.condition = 4;
    e.value = 25;
    return e;
}

// Pixels of the row's text cells near the colour.
int aapic_count(const QImage &shot, const CReportCtrl &list, int row, QColor colour)
{
    const QRect r = list.GetItemRect(row);
    const QPoint top_left = list.viewport()->mapToGlobal(r.topLeft());
    return vqxc_test::picture_count(shot, QRect(top_left, r.size()),
                                    [&](QColor c) { return vqxc_test::picture_near(c, colour, 40); });
}

} // namespace

TEST(ActiveAlarmsPicture, RowColoursOfTheStates)
{
    if (!vqxc_test::picture_in_process())
        GTEST_SKIP() << vqxc_test::picture_skip_reason;
    vqxc_test::picture_fixed_look();
    CDocActiveAlarms doc;
    CViewActiveAlarms view(doc);
    view.resize(900, 420);
    view.OnInitialUpdate();
    vqx_alarm_active_rec_t deferred = aapic_entry(42, "Zimno", 3, 1700000100);
    deferred.postpone_end = 1700003700;
    std::strcpy(deferred.comment, "Sprawdzone");
    std::strcpy(deferred.user, "jan");
    view.Rebuild({aapic_entry(41, "Piec", 1, 1700000000), deferred, aapic_entry(43, "Para", 2, 1700000200)}, {});
    view.move(0, 0);
    view.show();
    ASSERT_TRUE(vqxc_test::picture_serve([&] { return view.isVisible(); }));
    const CReportCtrl &list = view.List();
    ASSERT_EQ(list.GetRowCount(), 3);
    // Sorted by the start: the active, the deferred and the finished alarm. The screen is grabbed
    // until the display server has drawn the rows (a loaded machine draws late).
    const QColor red(CViewActiveAlarms::kRed), blue(CViewActiveAlarms::kBlue), grey(CViewActiveAlarms::kGrey);
    QImage shot;
    vqxc_test::picture_serve([&] {
        shot = vqxc_test::picture_grab_screen("active_alarms_picture.png");
        return !shot.isNull() && aapic_count(shot, list, 2, grey) > 20;
    });
    ASSERT_FALSE(shot.isNull());
    EXPECT_GT(aapic_count(shot, list, 0, red), 20);
    EXPECT_EQ(aapic_count(shot, list, 0, blue), 0);
    EXPECT_GT(aapic_count(shot, list, 1, blue), 20);
    EXPECT_EQ(aapic_count(shot, list, 1, red), 0);
    EXPECT_GT(aapic_count(shot, list, 2, grey), 20);
    EXPECT_EQ(aapic_count(shot, list, 2, red), 0);
}
