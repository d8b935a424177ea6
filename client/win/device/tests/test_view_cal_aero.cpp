// The calibration station's view over a station of the tests (no site: its device port
// scripted), the station's current-data records made by the shared codec: the cells' texts,
// states and alarms by the record's fields, the radios and element buttons while a selection is
// pending and after the station took it over, the buttons' device functions through
// CDeviceCalAero; and on a virtual X display the view with the selected element's cells, an
// alarm cell, the other elements' inactive cells and the tab control below.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTabBar>
#include <QtEndian>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "common/units.h"
#include "controls/client_config.h"
#include "controls/value_cell.h"
#include "device/cal_aero_device.h"
#include "device/cal_aero_tab_ctrl.h"
#include "device/device_document.h"
#include "device/device_string_ids.h"
#include "device/view_cal_aero.h"
#include "records/device_records.h"
#include "ui/doc_template.h"
#include "ui/message_box.h"
#include "cal_aero_test_station.h"
#include "picture_support.h"

namespace {

// The view with the test's station in place of its document's device.
class cal_view_under_test : public CViewCalAero {
public:
    cal_view_under_test(CDocDevice &doc, CDeviceCalAero *station)
        : CViewCalAero(doc), station_(station)
    {
    }
    using CViewCalAero::InitView;

protected:
    CDeviceCalAero *Station() const override { return station_; }

private:
    CDeviceCalAero *station_;
};

// A variable's snapshot: a valid 32-bit value of the info string's letter.
cal_aero_var_t cal_view_var(int32_t raw, const char *info, bool valid = true)
{
    cal_aero_var_t v{};
    v.valid = valid ? 1 : 0;
    qToLittleEndian(raw, v.value);
    v.size = 4;
    std::snprintf(v.info, sizeof v.info, "%s", info);
    return v;
}

constexpr const char *kCalViewPa2 = "s4.2|Pa|8888.88|1|4|0|0|0";
constexpr const char *kCalViewPa1 = "s4.1|Pa|8888.8|1|4|0|0|0";

// A working station: a ZT702 with its data, the fan started, the Pitot tube selected.
cal_aero_data_t cal_view_record()
{
    cal_aero_data_t r{};
    r.kind = 'F';
    r.tx.id_number = 321;
    r.tx.cal_factor.letter = 'B';
    r.tx.cal_year = 24;
    r.tx.cal_month = 3;
    r.tx.temperature1 = 215;
    r.tx.complete = 1;
    r.fan.frequency = 253;
    r.fan.mode = 1;
    r.pressure = 101325;
    r.kfactor = 1400;
    r.reference[0] = 1234;
    r.reference[1] = 567;
    r.reference[2] = 890;
    r.reference[3] = 1000;
    r.flow_mode = 1;
    r.mode_counter = 4;
    r.pitot = cal_view_var(1234, kCalViewPa2);
    r.pitot_zero = cal_view_var(23, kCalViewPa1);
    r.orifice = cal_view_var(500, kCalViewPa1);
    r.nozzle = cal_view_var(700, kCalViewPa1);
    r.nozzle_static = cal_view_var(-50, kCalViewPa1);
    return r;
}

class CalAeroView : public ::testing::Test {
protected:
    CalAeroView()
        : library_(nullptr, nullptr, nullptr, "x", 1, "Stanowisko", "CAL_AERO"),
          station_(&library_, nullptr), view_(doc_, &station_)
    {
        CClientConfig *cfg = GetClientConfig();
        saved_sep_ = cfg->m_decSeparatorOption;
        saved_temp_ = cfg->m_tempUnit;
        saved_press_ = cfg->m_pressUnit;
        saved_speed_ = cfg->m_speedUnit;
        cfg->SetDecimalSeparator('.');
        cfg->m_tempUnit = unit_celsius;
        cfg->m_pressUnit = unit_hpa;
        cfg->m_speedUnit = unit_m_s;
        view_.resize(860, 640);
        view_.InitView();
    }
    ~CalAeroView() override
    {
        CClientConfig *cfg = GetClientConfig();
        cfg->SetDecimalSeparator(saved_sep_);
        cfg->m_tempUnit = saved_temp_;
        cfg->m_pressUnit = saved_press_;
        cfg->m_speedUnit = saved_speed_;
        cal_aero_value_dialog.clear();
    }

    // The record as the poll puts it (coded and decoded by the station's codec), with a state
    // code; the view refreshed from the decoded copy as its refresh takes it.
    void Put(const cal_aero_data_t &record, int32_t state = 0)
    {
        const vqxc_device_model_t *row = vqxc_device_model_find("CAL_AERO");
        ASSERT_NE(row, nullptr);
        cal_aero_data_t copy = record;
        uint32_t size = 4;
        ASSERT_EQ(row->codec(nullptr, PBUF_MODE_SIZE, &copy, row->version, &size), 0);
        pbuf_t pb;
        pbuf_init(&pb);
        pbuf_put_u32(&pb, size);
        ASSERT_EQ(row->codec(&pb, PBUF_MODE_ENCODE, &copy, row->version, nullptr), 0);
        pbuf_rewind(&pb);
        EXPECT_EQ(library_.update(row->version, state, 0, &pb), 0);
        pbuf_free(&pb);
        cal_aero_data_t decoded{};
        library_.lock();
        ASSERT_NE(library_.record(), nullptr);
        std::memcpy(&decoded, library_.record(), sizeof decoded);
        library_.unlock();
        view_.Refresh(state == 0, decoded);
    }
    std::string Text(int id) { return view_.Cell(id)->State().Text(); }
    bool Enabled(int id) { return !view_.Cell(id)->State().Disabled(); }
    bool Checked(int id) { return view_.Button(id)->isChecked(); }

    vqxc::device library_;
    cal_aero_scripted_station station_;
    CDocDevice doc_;
    cal_view_under_test view_;
    char saved_sep_ = 0;
    int32_t saved_temp_ = 0, saved_press_ = 0, saved_speed_ = 0;
};

} // namespace

// The cells by the record's fields: the calibrated transmitter's text by its kind and letter,
// the date, temperature, fan and flows in their units, the pressure differences with their
// alarms, and what a station without a transmitter still shows.
TEST_F(CalAeroView, CellsFromTheRecord)
{
    struct cell_case {
        const char *name;
        std::function<void(cal_aero_data_t &)> change;
        std::map<int, std::string> texts;
        std::map<int, bool> alarms;
        std::map<int, bool> enabled;
    };
    const cell_case cases[] = {
        {"a ZT702 at work",
         [](cal_aero_data_t &) {},
         {{2019, "ZT-702B nr 321"}, {1817, "2024 03"}, {3032, " 21.5 °C "}, {3033, " 25.3 Hz "},
          {3034, " Start"}, {2406, " 1013.25 hPa "}, {2407, " 10.0 Pa"}, {2408, " 12.34 m/s "},
          {2409, " 50.0 Pa"}, {2410, " 5.67 m/s "}, {2411, " 14.00 "}, {2412, " 70.0 Pa"},
          {2413, " 8.90 m/s "}, {2414, " -5.0 Pa"}, {2415, " 10.00 m/s "}},
         {{2407, false}, {2409, false}, {2414, true}},
         {{2019, true}, {1817, true}, {3032, true}, {3033, true}, {2407, true}}},
        {"a ZT704", [](cal_aero_data_t &r) { r.kind = 'd'; }, {{2019, "ZT-704B nr 321"}}, {}, {}},
        {"a ZT548 without a letter",
         [](cal_aero_data_t &r) {
             r.kind = 'W';
             r.tx.cal_factor.letter = ' ';
         },
         {{2019, "ZT-548 nr sondy 321"}}, {}, {}},
        {"a ZT548 with its letter", [](cal_aero_data_t &r) { r.kind = 'W'; },
         {{2019, "ZT-548B nr sondy 321"}}, {}, {}},
        {"a transmitter of no known kind", [](cal_aero_data_t &r) { r.kind = 0; },
         {{2019, "?"}}, {}, {}},
        {"the fan stopped", [](cal_aero_data_t &r) { r.fan.mode = 2; }, {{3034, " Stop"}}, {}, {}},
        {"the fan reset", [](cal_aero_data_t &r) { r.fan.mode = 3; }, {{3034, " Reset"}}, {}, {}},
        {"a fan mode of no meaning", [](cal_aero_data_t &r) { r.fan.mode = 7; }, {{3034, "?"}},
         {}, {}},
        {"a negative difference",
         [](cal_aero_data_t &r) { r.pitot = cal_view_var(100, kCalViewPa2); },
         {{2407, " -1.3 Pa"}}, {{2407, true}}, {}},
        {"a pressure in another unit",
         [](cal_aero_data_t &r) {
             r.orifice = cal_view_var(500, "s4.1|hPa|8888.8|1|4|0|0|0");
             r.orifice_zero = cal_view_var(1, "s4.1|hPa|8888.8|1|4|0|0|0");
         },
         {{2409, " 49.9 hPa"}}, {{2409, true}}, {}},
        {"a reference not valid: the pressure alone",
         [](cal_aero_data_t &r) { r.pitot_zero.valid = 0; }, {{2407, " 12.3 Pa"}},
         {{2407, false}}, {}},
        {"a reference that does not parse: the pressure alone",
         [](cal_aero_data_t &r) { r.pitot_zero = cal_view_var(23, "x"); }, {{2407, " 12.3 Pa"}},
         {}, {}},
        {"a pressure not valid: an empty, disabled cell",
         [](cal_aero_data_t &r) { r.pitot.valid = 0; }, {{2407, ""}}, {},
         {{2407, false}, {2408, true}}},
        {"a pressure whose info does not parse",
         [](cal_aero_data_t &r) { r.nozzle = cal_view_var(700, "s4.1|Pa"); }, {{2412, ""}}, {},
         {}},
        {"a float pressure that is no number",
         [](cal_aero_data_t &r) {
             float nan = std::numeric_limits<float>::quiet_NaN();
             int32_t raw = 0;
             std::memcpy(&raw, &nan, sizeof raw);
             r.nozzle = cal_view_var(raw, "f|Pa|8888.8|1|4|0|0|0");
         },
         {{2412, ""}}, {{2412, false}}, {}},
        {"no transmitter: identity cells off, pressures and flows still shown",
         [](cal_aero_data_t &r) { r.tx_error = 1; }, {{2407, " 10.0 Pa"}, {2408, " 12.34 m/s "}},
         {}, {{2019, false}, {1817, false}, {3032, false}, {2407, true}, {2406, true}}},
        {"no fan", [](cal_aero_data_t &r) { r.fan_error = 1; }, {},
         {}, {{3033, false}, {3034, false}, {2406, true}}},
        {"a flow not valid", [](cal_aero_data_t &r) { r.error[1] = 1; }, {}, {},
         {{2410, false}, {2408, true}}},
    };
    for (const cell_case &c : cases) {
        SCOPED_TRACE(c.name);
        cal_aero_data_t r = cal_view_record();
        c.change(r);
        Put(r);
        for (const auto &[id, text] : c.texts)
            EXPECT_EQ(Text(id), text) << id;
        for (const auto &[id, alarm] : c.alarms)
            EXPECT_EQ(view_.Cell(id)->State().Alarm(), alarm) << id;
        for (const auto &[id, enabled] : c.enabled)
            EXPECT_EQ(Enabled(id), enabled) << id;
        const bool radios = r.tx_error == 0;
        for (int id : {3106, 3107, 3109, 3110})
            EXPECT_EQ(view_.Button(id)->isEnabled(), radios) << id;
    }

    // The tab control below, its four tabs with the station's captions.
    QTabBar *bar = view_.TabCtrl()->TabBar();
    ASSERT_EQ(bar->count(), 4);
    const char *const captions[] = {"Wzorcowanie", "Kalibracja - stary typ", "Kalibracja Etap 1",
                                    "Kalibracja Etap 2"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(bar->tabText(i), QString::fromUtf8(captions[i])) << i;

    // The client's decimal separator in the differences.
    GetClientConfig()->SetDecimalSeparator(',');
    Put(cal_view_record());
    EXPECT_EQ(Text(2407), " 10,0 Pa");
}

// The element's cells are active only while it is selected; without valid data every cell is
// disabled and the element buttons with them, the station's buttons stay usable.
TEST_F(CalAeroView, SelectedElementAndInvalidData)
{
    struct element_case {
        int element;
        std::vector<int> active;  // cells drawn active
        std::vector<int> buttons; // element buttons enabled
    };
    const element_case cases[] = {
        {1, {2407, 2408}, {2786}},
        {2, {2409, 2410, 2411}, {3108, 3120}},
        {3, {2412, 2414, 2413}, {2788}},
        {4, {2415}, {2789}},
    };
    const int element_cells[] = {2407, 2408, 2409, 2410, 2411, 2412, 2413, 2414, 2415};
    const int element_buttons[] = {2786, 3108, 3120, 2788, 2789};
    const int radios[] = {3106, 3107, 3109, 3110};
    for (const element_case &c : cases) {
        SCOPED_TRACE(c.element);
        cal_aero_data_t r = cal_view_record();
        r.flow_mode = static_cast<uint8_t>(c.element);
        Put(r);
        for (int id : element_cells) {
            const bool active = std::find(c.active.begin(), c.active.end(), id) != c.active.end();
            EXPECT_EQ(view_.Cell(id)->State().Inactive(), !active) << id;
        }
        for (int id : element_buttons) {
            const bool on = std::find(c.buttons.begin(), c.buttons.end(), id) != c.buttons.end();
            EXPECT_EQ(view_.Button(id)->isEnabled(), on) << id;
        }
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(Checked(radios[i]), i == c.element - 1) << radios[i];
    }

    Put(cal_view_record(), 5);
    for (int id : {2019, 1817, 3032, 2406, 3033, 3034, 2407, 2408, 2411, 2415})
        EXPECT_FALSE(Enabled(id)) << id;
    for (int id : element_buttons)
        EXPECT_FALSE(view_.Button(id)->isEnabled()) << id;
    for (int id : {3119, 3118, 2784, 2787, 2785})
        EXPECT_TRUE(view_.Button(id)->isEnabled()) << id;
}

// A radio sends the element with the next sequence; until the station reports it the element
// buttons are off and the radios keep the choice; then they follow the station again, also when
// it selects an element on its own.
TEST_F(CalAeroView, SelectionPendingUntilTakenOver)
{
    cal_aero_data_t r = cal_view_record(); // Pitot tube, sequence 4
    Put(r);
    EXPECT_TRUE(Checked(3106));
    EXPECT_EQ(station_.FlowSequence(), 4u);

    view_.Button(3107)->click();
    ASSERT_EQ(station_.sent.size(), 1u);
    EXPECT_EQ(station_.sent[0].function, 1002);
    EXPECT_EQ(station_.sent[0].bytes, QByteArray::fromHex("0205000000"));
    EXPECT_EQ(station_.FlowSequence(), 5u);

    Put(r); // the station has not taken it over yet
    EXPECT_TRUE(Checked(3107));
    EXPECT_FALSE(Checked(3106));
    for (int id : {2786, 3108, 3120, 2788, 2789})
        EXPECT_FALSE(view_.Button(id)->isEnabled()) << id;

    r.flow_mode = 2;
    r.mode_counter = 5;
    Put(r);
    EXPECT_TRUE(Checked(3107));
    EXPECT_TRUE(view_.Button(3108)->isEnabled());
    EXPECT_TRUE(view_.Button(3120)->isEnabled());

    // Another client selects the nozzle.
    r.flow_mode = 3;
    r.mode_counter = 9;
    Put(r);
    EXPECT_TRUE(Checked(3109));
    EXPECT_FALSE(Checked(3107));
    EXPECT_EQ(station_.FlowSequence(), 9u);
    EXPECT_TRUE(view_.Button(2788)->isEnabled());
    EXPECT_EQ(station_.sent.size(), 1u);
}

// Each button's device function and request through the station's class; the value dialogs'
// results sent as they came; nothing without communication or (the fan's) without a fan.
TEST_F(CalAeroView, ButtonsCommandTheStation)
{
    std::vector<int32_t> old_values;
    cal_aero_value_dialog.set([&](QWidget *, cal_aero_value_form_t &form) {
        old_values.push_back(form.value);
        form.value = 4321;
        return true;
    });
    cal_aero_data_t r = cal_view_record();
    r.flow_mode = 4;
    Put(r);
    const struct {
        int button;
        cal_aero_sent_t sent;
    } cases[] = {
        {2784, {1014, QByteArray::fromHex("01")}},
        {2787, {1014, QByteArray::fromHex("02")}},
        {2785, {1014, QByteArray::fromHex("03")}},
        {2786, {1003, {}}},
        {3108, {1006, {}}},
        {2788, {1015, {}}},
        {3118, {1013, QByteArray::fromHex("e110")}},
        {3119, {1011, QByteArray::fromHex("e1100000")}},
        {3120, {1012, QByteArray::fromHex("e1100000")}},
        {2789, {1020, QByteArray::fromHex("e1100000")}},
        {3110, {1002, QByteArray::fromHex("0405000000")}},
    };
    for (const auto &c : cases) {
        station_.sent.clear();
        view_.OnClicked(c.button);
        ASSERT_EQ(station_.sent.size(), 1u) << c.button;
        EXPECT_EQ(station_.sent[0], c.sent) << c.button;
    }
    // The dialogs were given the record's values: fan speed, pressure, K factor, manual flow.
    EXPECT_EQ(old_values, (std::vector<int32_t>{253, 101325, 1400, 1000}));

    // Without a fan its buttons send nothing (and say nothing).
    station_.sent.clear();
    r.fan_error = 1;
    Put(r);
    vqxw::message_box_script quiet;
    for (int id : {2784, 2787, 2785, 3118})
        view_.OnClicked(id);
    EXPECT_TRUE(station_.sent.empty());
    EXPECT_TRUE(quiet.boxes().empty());

    // Lost communication: the error box, nothing sent.
    Put(r, 5);
    vqxw::message_box_script boxes({vqxw::IDOK});
    view_.OnClicked(2786);
    EXPECT_TRUE(station_.sent.empty());
    EXPECT_EQ(boxes.boxes().size(), 1u);

    // A view without a station does nothing.
    cal_view_under_test alone(doc_, nullptr);
    alone.OnClicked(2786);
    EXPECT_TRUE(station_.sent.empty());
}

// The template's factories come with the folder's registration of the view.
TEST(CalAeroViewRegistration, TheTemplateGetsItsFactories)
{
    vqxw::doc_template_registry templates;
    vqxw::doc_template tpl;
    tpl.resource_id = 225;
    tpl.document_class = QStringLiteral("CDocDevice");
    tpl.view_class = QStringLiteral("CViewCalAero");
    vqxw::doc_template *added = templates.add(std::move(tpl));
    EXPECT_FALSE(added->make_view);
    CalAeroRegisterView(templates);
    EXPECT_TRUE(added->make_document && added->make_view && added->make_frame);
}

// On a virtual X display: the Pitot tube selected (its cells black, its negative difference
// red), the other elements' cells inactive in the button face, and the tab control below with
// its first tab selected.
class CalAeroViewPicture : public CalAeroView {};

TEST_F(CalAeroViewPicture, SelectedElementAlarmAndTabs)
{
    if (!vqxc_test::picture_in_process())
        GTEST_SKIP() << vqxc_test::picture_skip_reason;
    vqxc_test::picture_fixed_look();
    cal_aero_data_t r = cal_view_record();
    r.pitot_zero = cal_view_var(2000, kCalViewPa1); // 12.34 - 200.0: negative
    view_.setGeometry(20, 20, 860, 640);
    view_.show();
    Put(r);
    ASSERT_TRUE(view_.Cell(2407)->State().Alarm());
    ASSERT_TRUE(vqxc_test::picture_serve([&] { return view_.isVisible(); }));

    const auto rect_of = [](QWidget *w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); };
    const auto red = [](QColor c) { return c.red() > 180 && c.green() < 60 && c.blue() < 60; };
    const auto black = [](QColor c) { return c.red() < 30 && c.green() < 30 && c.blue() < 30; };
    const auto grey = [](QColor c) {
        return c.red() > 150 && std::abs(c.red() - c.green()) < 20 && std::abs(c.red() - c.blue()) < 20;
    };
    const auto share = [](int count, QRect rect) { return count * 100 / (rect.width() * rect.height()); };
    QImage shot;
    const auto drawn = [&] {
        const QRect alarm = rect_of(view_.Cell(2407));
        return !shot.isNull() && share(vqxc_test::picture_count(shot, alarm, red), alarm) > 50;
    };
    vqxc_test::picture_serve([&] {
        shot = vqxc_test::picture_grab_screen("cal_aero_view_picture.png");
        return drawn();
    });
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(drawn());
    const QRect flow = rect_of(view_.Cell(2408));
    EXPECT_GT(share(vqxc_test::picture_count(shot, flow, black), flow), 50);
    for (int id : {2409, 2410, 2412, 2415}) {
        const QRect inactive = rect_of(view_.Cell(id));
        EXPECT_GT(share(vqxc_test::picture_count(shot, inactive, grey), inactive), 50) << id;
        EXPECT_EQ(vqxc_test::picture_count(shot, inactive, black), 0) << id;
    }
    // The tab control's four tabs below the cells, the first selected.
    QTabBar *bar = view_.TabCtrl()->TabBar();
    ASSERT_EQ(bar->count(), CCalAeroTabCtrl::kTabs);
    EXPECT_EQ(bar->currentIndex(), 0);
    EXPECT_GT(bar->mapToGlobal(QPoint(0, 0)).y(), rect_of(view_.Cell(2415)).bottom());
    const auto dark = [](QColor c) { return c.red() < 90 && c.green() < 90 && c.blue() < 90; };
    for (int i = 0; i < CCalAeroTabCtrl::kTabs; ++i) {
        const QRect tab(bar->mapToGlobal(bar->tabRect(i).topLeft()), bar->tabRect(i).size());
        EXPECT_GT(vqxc_test::picture_count(shot, tab, dark), 20) << i;
    }
}
