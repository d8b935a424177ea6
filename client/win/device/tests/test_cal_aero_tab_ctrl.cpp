// The calibration stand's tab control over a scripted stand (its current-data record made by
// the shared codec): the tab rules and their messages, the mode sent for a selected tab, the
// stand's reported mode followed only with a newer sequence number, the pages given the data;
// and on a virtual X display the four tabs with the selected one and its page.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTabBar>

#include <memory>
#include <vector>

#include "device/cal_aero_tab_ctrl.h"
#include "device/device_generic.h"
#include "device/device_string_ids.h"
#include "records/device_records.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "picture_support.h"

namespace {

// The stand's side: the record's flags the test sets, the modes sent and the counter as the
// stand's class keeps it (one more than the larger of its own and the reported number).
class scripted_stand : public CCalAeroTabStation {
public:
    scripted_stand() : library_(nullptr, nullptr, nullptr, "x", 1, "Stanowisko", "CAL_AERO"),
                       device_(&library_, nullptr)
    {
    }
    CDeviceGeneric &StationDevice() override { return device_; }
    uint32_t ModeCounter() const override { return counter_; }
    void SetModeCounter(uint32_t counter) override { counter_ = counter; }
    bool SetCalibrationMode(int mode) override
    {
        modes.push_back(mode);
        counter_ = std::max(counter_, record.tx.counter) + 1;
        return true;
    }
    // The record as the poll would have put it, with a state code.
    void Put(int32_t state)
    {
        const vqxc_device_model_t *row = vqxc_device_model_find("CAL_AERO");
        ASSERT_NE(row, nullptr);
        uint32_t size = 4;
        ASSERT_EQ(row->codec(nullptr, PBUF_MODE_SIZE, &record, row->version, &size), 0);
        pbuf_t pb;
        pbuf_init(&pb);
        pbuf_put_u32(&pb, size);
        ASSERT_EQ(row->codec(&pb, PBUF_MODE_ENCODE, &record, row->version, nullptr), 0);
        pbuf_rewind(&pb);
        EXPECT_EQ(library_.update(row->version, state, 0, &pb), 0);
        pbuf_free(&pb);
    }
    // A stand whose transmitter answers with complete data.
    void Ready(bool multipoint, bool table)
    {
        record = cal_aero_data_t{};
        record.tx.complete = 1;
        record.tx.extended_form = multipoint ? 1 : 0;
        record.tx.table_supported = table ? 1 : 0;
        Put(0);
    }

    cal_aero_data_t record{};
    std::vector<int> modes;

private:
    vqxc::device library_;
    CDeviceGeneric device_;
    uint32_t counter_ = 0;
};

// A page that keeps what it is given, in a colour of its own.
class recording_page : public CCalAeroTabPage {
public:
    explicit recording_page(QWidget *parent) : CCalAeroTabPage(parent)
    {
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, QColor(0, 160, 0));
        setPalette(p);
    }
    void UpdateData(bool ok, const cal_aero_data_t &record, int value) override
    {
        updates.push_back({ok, record.tx.counter, value});
    }
    struct update {
        bool ok;
        uint32_t counter;
        int value;
    };
    std::vector<update> updates;
};

std::vector<QString> box_texts(const vqxw::message_box_script &script)
{
    std::vector<QString> out;
    for (const auto &b : script.boxes())
        out.push_back(b.text);
    return out;
}

class CalAeroTab : public ::testing::Test {
protected:
    ~CalAeroTab() override { cal_aero_matrix_page.clear(); }
    scripted_stand stand_;
};

} // namespace

// Each tab's rule: the message and the old tab kept, or the tab shown and its mode sent.
TEST_F(CalAeroTab, SelectionRules)
{
    struct tab_case {
        int32_t state;
        bool tx_error, complete, multipoint, table;
        int tab;
        int selected;    // after
        unsigned message; // 0: none
        std::vector<int> modes;
    };
    const tab_case cases[] = {
        {5, false, true, false, true, 1, 0, vqxw::IDS_CAL_TAB_NO_COMMUNICATION, {}},
        {0, true, true, false, true, 1, 0, vqxw::IDS_CAL_TAB_NO_COMMUNICATION, {}},
        {0, false, false, false, true, 1, 0, vqxw::IDS_CAL_TAB_NO_COMMUNICATION, {}},
        {0, false, true, true, true, 1, 0, vqxw::IDS_CAL_TAB_NEEDS_MULTIPOINT, {}},
        {0, false, true, false, true, 2, 0, vqxw::IDS_CAL_TAB_NEEDS_OLD_TYPE, {}},
        {0, false, true, false, false, 3, 0, vqxw::IDS_CAL_TAB_NO_TABLE, {}},
        {0, false, true, false, false, 1, 1, 0, {2}},
        {0, false, true, true, false, 2, 2, 0, {3}},
        {0, false, true, false, true, 3, 3, 0, {4}},
        {0, false, true, false, true, 0, 0, 0, {}}, // the selected tab
        {0, false, true, false, true, 4, 0, 0, {}},
    };
    for (const tab_case &c : cases) {
        CCalAeroTabCtrl ctrl;
        ctrl.resize(500, 300);
        stand_.modes.clear();
        stand_.record = cal_aero_data_t{};
        stand_.record.tx_error = c.tx_error ? 1 : 0;
        stand_.record.tx.complete = c.complete ? 1 : 0;
        stand_.record.tx.extended_form = c.multipoint ? 1 : 0;
        stand_.record.tx.table_supported = c.table ? 1 : 0;
        stand_.Put(c.state);
        ctrl.Attach(&stand_);
        vqxw::message_box_script boxes({vqxw::IDOK});
        ctrl.SelectCalibration(c.tab);
        EXPECT_EQ(ctrl.Selected(), c.selected) << c.tab << " " << c.message;
        EXPECT_EQ(ctrl.TabBar()->currentIndex(), c.selected);
        EXPECT_EQ(stand_.modes, c.modes) << c.tab << " " << c.message;
        const auto texts = box_texts(boxes);
        if (c.message == 0) {
            EXPECT_TRUE(texts.empty());
        } else {
            ASSERT_EQ(texts.size(), 1u);
            EXPECT_EQ(texts[0], vqxw::load_string(c.message));
            EXPECT_EQ(boxes.boxes()[0].type, vqxw::MB_OK); // a plain box without icon
        }
        for (int i = 0; i < CCalAeroTabCtrl::kTabs; ++i)
            EXPECT_EQ(ctrl.Page(i)->isVisibleTo(&ctrl), i == c.selected);
    }
}

// A click on a tab selects it as SelectCalibration does; a click on the selected tab sends
// nothing, and the keyboard does not reach the tabs.
TEST_F(CalAeroTab, ClicksOnTheTabs)
{
    stand_.Ready(false, false);
    CCalAeroTabCtrl ctrl;
    ctrl.resize(500, 300);
    ctrl.Attach(&stand_);
    const auto click = [&](int tab) {
        const QPointF at = ctrl.TabBar()->tabRect(tab).center();
        QMouseEvent press(QEvent::MouseButtonPress, at, ctrl.TabBar()->mapToGlobal(at),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(ctrl.TabBar(), &press);
    };
    click(0);
    EXPECT_TRUE(stand_.modes.empty());
    click(1);
    EXPECT_EQ(ctrl.Selected(), 1);
    EXPECT_EQ(stand_.modes, std::vector<int>{2});
    click(1);
    EXPECT_EQ(stand_.modes, std::vector<int>{2});
    vqxw::message_box_script boxes({vqxw::IDOK});
    click(3);
    EXPECT_EQ(ctrl.Selected(), 1);
    EXPECT_EQ(ctrl.TabBar()->currentIndex(), 1);
    ASSERT_EQ(box_texts(boxes).size(), 1u);
    EXPECT_EQ(ctrl.TabBar()->focusPolicy(), Qt::NoFocus);
}

// The data reach the pages (the registered one; the others are empty pages); the stand's
// mode is followed only when it is valid, active, another tab's and newer than the counter.
TEST_F(CalAeroTab, FollowsTheStand)
{
    recording_page *page = nullptr;
    cal_aero_matrix_page.set([&](QWidget *parent, CCalAeroTabStation *station) {
        EXPECT_EQ(station, &stand_);
        page = new recording_page(parent);
        return page;
    });
    stand_.Ready(true, true);
    CCalAeroTabCtrl ctrl;
    ctrl.resize(500, 300);
    ctrl.Attach(&stand_);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(ctrl.Page(2), page);
    EXPECT_EQ(page->parentWidget(), &ctrl);

    struct follow_case {
        bool inactive;
        uint32_t mode, sequence;
        int selected;
        std::vector<int> modes;
        uint32_t counter;
    };
    const follow_case cases[] = {
        {false, 3, 0, 0, {}, 0},  // not newer than the counter
        {true, 3, 5, 0, {}, 0},   // the stand inactive
        {false, 7, 5, 0, {}, 0},  // no such mode
        {false, 1, 5, 0, {}, 0},  // the selected tab's
        {false, 3, 5, 2, {3}, 5}, // followed: the tab's mode sent, the counter the stand's
        {false, 4, 5, 2, {}, 5},  // not newer
        {false, 4, 9, 3, {4}, 9},
    };
    for (const follow_case &c : cases) {
        stand_.modes.clear();
        cal_aero_data_t record = stand_.record;
        record.tx_error = c.inactive ? 1 : 0;
        record.tx.mode = c.mode;
        record.tx.counter = c.sequence;
        ctrl.OnDeviceData(true, record, 42);
        EXPECT_EQ(ctrl.Selected(), c.selected) << c.mode << "/" << c.sequence;
        EXPECT_EQ(stand_.modes, c.modes) << c.mode << "/" << c.sequence;
        EXPECT_EQ(stand_.ModeCounter(), c.counter) << c.mode << "/" << c.sequence;
        ASSERT_FALSE(page->updates.empty());
        EXPECT_EQ(page->updates.back().counter, c.sequence);
        EXPECT_EQ(page->updates.back().value, 42);
    }
    EXPECT_EQ(page->updates.size(), std::size(cases));
}

// On a virtual X display: the four tabs with the multi-point tab selected, its page (the only
// registered one, green) filling the area below the tab row; the others hidden.
class CalAeroTabPicture : public CalAeroTab {};

TEST_F(CalAeroTabPicture, SelectedTabAndPage)
{
    if (!vqxc_test::picture_in_process())
        GTEST_SKIP() << vqxc_test::picture_skip_reason;
    vqxc_test::picture_fixed_look();
    cal_aero_matrix_page.set(
        [](QWidget *parent, CCalAeroTabStation *) { return new recording_page(parent); });
    stand_.Ready(true, true);
    CCalAeroTabCtrl ctrl;
    ctrl.setGeometry(40, 40, 640, 360);
    ctrl.Attach(&stand_);
    ctrl.show();
    ctrl.SelectCalibration(2);
    ASSERT_EQ(ctrl.Selected(), 2);
    ASSERT_TRUE(vqxc_test::picture_serve([&] { return ctrl.isVisible() && ctrl.Page(2)->isVisible(); }));

    QTabBar *bar = ctrl.TabBar();
    const auto global = [&](QWidget *w, QRect r) { return QRect(w->mapToGlobal(r.topLeft()), r.size()); };
    const auto green = [](QColor c) { return c.green() > 120 && c.red() < 60 && c.blue() < 60; };
    const auto dark = [](QColor c) { return c.red() < 90 && c.green() < 90 && c.blue() < 90; };
    // The selected page fills the area below the tabs (the screen grabbed again until the
    // display server has drawn it: on a loaded machine the first grab may come before).
    const QRect page = global(ctrl.Page(2), ctrl.Page(2)->rect());
    EXPECT_GT(ctrl.Page(2)->width(), 600);
    QImage shot;
    const auto page_drawn = [&] {
        return !shot.isNull() &&
               vqxc_test::picture_count(shot, page, green) > page.width() * page.height() * 9 / 10;
    };
    vqxc_test::picture_serve([&] {
        shot = vqxc_test::picture_grab_screen("cal_aero_tab_picture.png");
        return page_drawn();
    });
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(page_drawn()) << vqxc_test::picture_count(shot, page, green) << " green of "
                              << page.width() * page.height();
    // Every tab shows its caption; the selected one is drawn apart from the others (Fusion
    // draws the selected tab in the window colour, the others darker).
    for (int i = 0; i < CCalAeroTabCtrl::kTabs; ++i)
        EXPECT_GT(vqxc_test::picture_count(shot, global(bar, bar->tabRect(i)), dark), 20) << i;
    const auto light = [](QColor c) { return c.lightness() > 235; };
    const QRect selected = global(bar, bar->tabRect(2)).adjusted(3, 3, -3, -3);
    const QRect other = global(bar, bar->tabRect(0)).adjusted(3, 3, -3, -3);
    const int selected_light = vqxc_test::picture_count(shot, selected, light);
    const int other_light = vqxc_test::picture_count(shot, other, light);
    EXPECT_NE(selected_light * 100 / (selected.width() * selected.height()),
              other_light * 100 / (other.width() * other.height()));
}
