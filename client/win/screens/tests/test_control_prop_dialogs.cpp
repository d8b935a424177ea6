// The property dialogs of the screen controls run through dialog scripts: the number rules
// (the comma as decimal point everywhere), each dialog's refusals and what it hands back, the
// live previews following the controls, the keys of the gauge dialogs, and each kind's
// Configure storing and applying what its dialog gave.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <cstring>
#include <optional>
#include <string>

#include "controls/color_controls.h"
#include "screens/analog_meter.h"
#include "screens/collective_edit.h"
#include "screens/control_prop_dialogs.h"
#include "screens/gauge_controls.h"
#include "screens/screen_color_picker.h"
#include "screens/screen_label.h"
#include "screens/screens_string_ids.h"
#include "screens/tests/screen_test_util.h"
#include "site/site_list.h"
#include "site/var_link.h"
#include "ui/dialog.h"
#include "ui/message_box.h"
#include "ui/strings.h"

namespace {

using vqxw::dialog_script;

// The colour dialog of the colour buttons answered by the test; put back afterwards.
struct scrprop_chooser {
    explicit scrprop_chooser(uint32_t answer)
    {
        CColorSelectButton::SetChooser([answer](uint32_t, QWidget *) { return std::optional<uint32_t>(answer); });
    }
    ~scrprop_chooser() { CColorSelectButton::SetChooser(nullptr); }
};

// No site at all: the value field's lists hold only stored names.
class scrprop_no_sites : public CSiteList {
  public:
    std::vector<CSite *> Sites() const override { return {}; }
};

struct scrprop_site_list_scope {
    scrprop_site_list_scope() { VarNamesSetSiteList(&list); }
    ~scrprop_site_list_scope() { VarNamesSetSiteList(nullptr); }
    scrprop_no_sites list;
};

// The real classes of the gauge kinds (another suite may have put fakes in their place).
void scrprop_register()
{
    RegisterGaugeControls();
    ScreensRegisterEdit();
    RegisterScreenLabelControls();
    RegisterScreenMeterControl();
}

void scrprop_key(QWidget *to, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(to, &press);
}

template <class T> T *scrprop_ctl(vqxw::dialog &d, unsigned id)
{
    T *w = d.Control<T>(id);
    EXPECT_NE(w, nullptr) << id;
    return w;
}

QString scrprop_text(unsigned id)
{
    return vqxw::load_string(id);
}

} // namespace

TEST(ScreenPropNumbers, CommaAndPointReadAndShown)
{
    const struct {
        const char *text;
        double value;
    } reads[] = {{"12,5", 12.5},  {" 3.25 ", 3.25}, {"-4,5", -4.5}, {"12abc", 12}, {"abc", 0},
                 {"", 0},         {"1.2.3", 1.2},   {"1e999", 0},  {"7", 7}};
    for (const auto &r : reads) EXPECT_DOUBLE_EQ(ScreenPropNumber(QString::fromUtf8(r.text)), r.value) << r.text;

    EXPECT_EQ(ScreenPropNumberText(12.5), "12.5");
    EXPECT_EQ(ScreenPropNumberText(-3), "-3.0");

    const struct {
        double value;
        const char *text;
    } shows[] = {{1.5, "1,5"}, {2, "2"}, {0.125, "0,125"}, {10, "10"}, {1e-7, "0"}, {-2.5, "-2,5"}};
    for (const auto &s : shows) EXPECT_EQ(ScreenPropSwitchValueText(s.value), QString::fromUtf8(s.text)) << s.value;

    const struct {
        const char *text;
        bool valid;
    } valid[] = {{"5", true},  {"1,5", true}, {" 2 ", true}, {"1.2.3", true}, {"-1", false},
                 {"", false},  {" ", false},  {"1e3", false}, {"5 0", false}};
    for (const auto &v : valid) EXPECT_EQ(ScreenPropSwitchValueValid(QString::fromUtf8(v.text)), v.valid) << v.text;

    // Without the thumb the small shapes become their large ones.
    const int without_thumb[6] = {0, 0, 2, 2, 4, 4};
    for (int style = 0; style < 6; ++style) {
        EXPECT_EQ(ScreenPropSwitchStyle(style, false), without_thumb[style]) << style;
        EXPECT_EQ(ScreenPropSwitchStyle(style, true), style) << style;
    }
}

TEST(ScreenPropStatic, PreviewFollowsAndOkNeedsAnAlignment)
{
    CDialogCollectiveStaticConfig dialog;
    collective_settings_t &s = dialog.m_settings;
    ScreenSetText(s.static_text, "Pompa");
    ScreenSetText(s.screen, "");
    s.horz_alignment = 0; // none of the three
    s.text_color = ScreenRgb(0, 0, 0);
    s.bk_color = ScreenRgb(255, 255, 255);
    scrprop_chooser chooser(ScreenRgb(255, 0, 0));
    vqxw::message_box_script boxes({vqxw::IDOK});
    dialog_script script({dialog_script::run()
                              .look([](vqxw::dialog &d) {
                                  auto &dlg = static_cast<CDialogCollectiveStaticConfig &>(d);
                                  ASSERT_NE(dlg.Preview(), nullptr);
                                  EXPECT_EQ(dlg.Preview()->LabelText(), "Pompa");
                                  EXPECT_FALSE(dlg.Preview()->HasBorder());
                                  // The preview took the static's place in the form's layout.
                                  d.layout()->activate();
                                  EXPECT_GE(dlg.Preview()->width(), 300);
                                  EXPECT_FALSE(d.Control(2394)->isVisibleTo(&d));
                                  for (unsigned id : {3901u, 3900u, 3899u})
                                      EXPECT_FALSE(scrprop_ctl<QRadioButton>(d, id)->isChecked());
                              })
                              .fill(2395, "Pompa 2\nzasilanie")
                              .fill(2399, "Opis")
                              .look([](vqxw::dialog &d) {
                                  auto &dlg = static_cast<CDialogCollectiveStaticConfig &>(d);
                                  EXPECT_EQ(dlg.Preview()->LabelText(), "Pompa 2\nzasilanie");
                                  EXPECT_EQ(dlg.Preview()->ToolTip().Text(), "Opis");
                                  // The background button: the colour goes to the preview at once.
                                  scrprop_ctl<CColorSelectButton>(d, 2398)->Choose();
                                  EXPECT_EQ(dlg.Preview()->PaintedBackground(), QColor(255, 0, 0));
                              })
                              .press(vqxw::IDOK)
                              .check(3899, true)
                              .look([](vqxw::dialog &d) {
                                  auto &dlg = static_cast<CDialogCollectiveStaticConfig &>(d);
                                  EXPECT_EQ(dlg.Preview()->LabelAlignment(), LABEL_ALIGN_RIGHT | LABEL_ALIGN_VCENTER);
                              })
                              .press(vqxw::IDOK)});
    ASSERT_EQ(dialog.DoModal(), vqxw::IDOK);
    ASSERT_EQ(script.dialogs().size(), 1u);
    EXPECT_EQ(script.dialogs()[0].refused, 1);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, scrprop_text(vqxw::IDS_SCREEN_PROP_NO_ALIGNMENT));
    EXPECT_STREQ(s.static_text, "Pompa 2\nzasilanie");
    EXPECT_STREQ(s.screen, "Opis");
    EXPECT_EQ(s.horz_alignment, LABEL_ALIGN_RIGHT);
    EXPECT_EQ(s.bk_color, ScreenRgb(255, 0, 0));
    EXPECT_EQ(s.text_color, ScreenRgb(0, 0, 0));
    EXPECT_LT(s.font_height, 0);
    EXPECT_NE(s.font_name[0], 0);
}

TEST(ScreenPropStatic, FontChosenGoesToThePreviewAndTheLinkStaysUnderlined)
{
    // The label: the font dialog's answer becomes the preview's font and the settings'.
    {
        CDialogCollectiveStaticConfig dialog;
        dialog.m_settings.horz_alignment = LABEL_ALIGN_LEFT;
        ScreenSetText(dialog.m_settings.font_name, "");
        dialog_script script({dialog_script::run().press(2396).press(vqxw::IDOK), dialog_script::run().press(vqxw::IDOK)});
        ASSERT_EQ(dialog.DoModal(), vqxw::IDOK);
        ASSERT_EQ(script.dialogs().size(), 2u);
        EXPECT_EQ(script.dialogs()[0].result, QDialog::Accepted);
        EXPECT_EQ(QString::fromUtf8(dialog.m_settings.font_name), dialog.Preview()->GetLabelFont().family());
    }
    // The link: underlined from the start and after a chosen font; without a site no screen is
    // offered and OK is refused.
    CDialogCollectiveHyperlinkConfig link;
    ScreenSetText(link.m_settings.static_text, "Hala");
    ScreenSetText(link.m_settings.screen, "Hala 2");
    vqxw::message_box_script boxes({vqxw::IDOK});
    dialog_script script({dialog_script::run()
                              .look([](vqxw::dialog &d) {
                                  auto &dlg = static_cast<CDialogCollectiveHyperlinkConfig &>(d);
                                  EXPECT_TRUE(dlg.Preview()->GetLabelFont().underline());
                                  EXPECT_EQ(dlg.Preview()->LabelAlignment(), LABEL_ALIGN_CENTER | LABEL_ALIGN_VCENTER);
                                  EXPECT_EQ(scrprop_ctl<QComboBox>(d, 3678)->count(), 0);
                              })
                              .press(2396)
                              .look([](vqxw::dialog &d) {
                                  auto &dlg = static_cast<CDialogCollectiveHyperlinkConfig &>(d);
                                  EXPECT_TRUE(dlg.Preview()->GetLabelFont().underline());
                              })
                              .press(vqxw::IDOK),
                          dialog_script::run().press(vqxw::IDOK)});
    EXPECT_EQ(link.DoModal(), vqxw::IDCANCEL);
    // The font dialog ends first, inside the link's run.
    ASSERT_EQ(script.dialogs().size(), 2u);
    EXPECT_EQ(script.dialogs()[1].template_id, CDialogCollectiveHyperlinkConfig::IDD);
    // The font button and the refused OK.
    EXPECT_EQ(script.dialogs()[1].refused, 2);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, scrprop_text(vqxw::IDS_SCREEN_PROP_NO_TARGET));
    EXPECT_EQ(boxes.boxes()[0].type, vqxw::MB_ICONWARNING);
}

TEST(ScreenPropEdit, RowsPreviewAndOk)
{
    scrprop_register();
    scrprop_site_list_scope sites;
    scrprop_chooser chooser(ScreenRgb(0, 0, 255));
    CDialogCollectiveEditConfig dialog;
    collective_settings_t &s = dialog.m_settings;
    s.alarm[1] = 1;
    s.show_unit = 0;
    s.text_color = ScreenRgb(255, 255, 0);
    dialog.m_alarm_var[1] = "Inny/zawor";
    vqxw::message_box_script boxes({vqxw::IDOK});
    dialog_script script({dialog_script::run()
                              .look([](vqxw::dialog &d) {
                                  auto &dlg = static_cast<CDialogCollectiveEditConfig &>(d);
                                  ASSERT_NE(dlg.Preview(), nullptr);
                                  EXPECT_EQ(dlg.Preview()->ShownText(), "123,4");
                                  EXPECT_FALSE(d.Control(1969)->isVisibleTo(&d));
                                  EXPECT_EQ(dlg.Preview()->Widget()->size(), d.Control(1969)->minimumSize());
                                  EXPECT_TRUE(dlg.Preview()->Widget()->isVisibleTo(&d));
                                  // Row 2's stored variable of a site not connected stays, chosen.
                                  ASSERT_EQ(dlg.RowNames(1), std::vector<std::string>{"Inny/zawor"});
                                  EXPECT_EQ(scrprop_ctl<QComboBox>(d, 2692)->currentIndex(), 0);
                                  EXPECT_TRUE(scrprop_ctl<QComboBox>(d, 2692)->isEnabled());
                                  // The unticked rows are disabled.
                                  EXPECT_FALSE(scrprop_ctl<QComboBox>(d, 2702)->isEnabled());
                                  EXPECT_FALSE(scrprop_ctl<QLineEdit>(d, 3520)->isEnabled());
                                  EXPECT_FALSE(scrprop_ctl<CColorSelectButton>(d, 2403)->isEnabled());
                                  EXPECT_TRUE(dlg.RowNames(0).empty());
                              })
                              .check(2081, true)
                              .look([](vqxw::dialog &d) {
                                  auto &dlg = static_cast<CDialogCollectiveEditConfig &>(d);
                                  EXPECT_EQ(dlg.Preview()->ShownText(), "123,4\xC2\xB0" "C");
                                  scrprop_ctl<CColorSelectButton>(d, 2398)->Choose();
                                  EXPECT_EQ(dlg.Preview()->CurrentBkColor(), ScreenRgb(0, 0, 255));
                                  // A filter that matches nothing keeps the stored name.
                                  scrprop_ctl<QLineEdit>(d, 3518)->setText("xyz");
                                  EXPECT_EQ(dlg.RowNames(1), std::vector<std::string>{"Inny/zawor"});
                              })
                              // Row 3 ticked without a variable: refused.
                              .check(2695, true)
                              .press(vqxw::IDOK)
                              .check(2695, false)
                              .press(vqxw::IDOK)});
    ASSERT_EQ(dialog.DoModal(), vqxw::IDOK);
    EXPECT_EQ(script.dialogs()[0].refused, 1);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, scrprop_text(vqxw::IDS_SCREEN_PROP_NO_ALARM_VARIABLE));
    const int flags[4] = {0, 1, 0, 0};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(s.alarm[i], flags[i]) << i;
    EXPECT_EQ(dialog.m_alarm_var[1], "Inny/zawor");
    EXPECT_EQ(s.show_unit, 1);
    EXPECT_EQ(s.bk_color, ScreenRgb(0, 0, 255));
    EXPECT_EQ(s.text_color, ScreenRgb(255, 255, 0));
}

TEST(ScreenPropMeter, RangeMustGrowAndTakesTheComma)
{
    const struct {
        const char *low, *high;
        bool accepted;
        double min, max;
    } cases[] = {
        {"10", "10", false, 0, 0},     {"12,5", "20", true, 12.5, 20}, {"-5,5", "0", true, -5.5, 0},
        {"5", "4,5", false, 0, 0},     {"abc", "5", true, 0, 5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.low);
        CDialogCollectiveAnalogMeterConfig dialog;
        dialog.m_range_min = 1;
        dialog.m_range_max = 2;
        vqxw::message_box_script boxes({vqxw::IDOK});
        dialog_script script({dialog_script::run()
                                  .look([](vqxw::dialog &d) {
                                      EXPECT_EQ(scrprop_ctl<QLineEdit>(d, 2013)->text(), "1.0");
                                  })
                                  .fill(2013, QString::fromUtf8(c.low))
                                  .fill(2014, QString::fromUtf8(c.high))
                                  .press(vqxw::IDOK)});
        const int result = dialog.DoModal();
        EXPECT_EQ(result, c.accepted ? vqxw::IDOK : vqxw::IDCANCEL);
        if (c.accepted) {
            EXPECT_DOUBLE_EQ(dialog.m_range_min, c.min);
            EXPECT_DOUBLE_EQ(dialog.m_range_max, c.max);
            EXPECT_TRUE(boxes.boxes().empty());
        } else {
            EXPECT_DOUBLE_EQ(dialog.m_range_min, 1);
            ASSERT_EQ(boxes.boxes().size(), 1u);
            EXPECT_EQ(boxes.boxes()[0].text, scrprop_text(vqxw::IDS_SCREEN_PROP_METER_RANGE));
        }
    }
}

TEST(ScreenPropKnob, EnterRefreshesThePreviewAndOkNeedsARange)
{
    scrprop_register();
    CDialogCollectiveKnobConfig dialog;
    dialog.m_record = screen_test_record(COLLECTIVE_CONTROL_TYPE_KNOB, 3, 0, 0, 150, 150);
    dialog.m_record.settings.range_color_enable[1] = 0;
    vqxw::message_box_script boxes({vqxw::IDOK});
    dialog_script script({dialog_script::run()
                              .look([](vqxw::dialog &d) {
                                  auto &dlg = static_cast<CDialogCollectiveKnobConfig &>(d);
                                  ASSERT_NE(dlg.Preview(), nullptr);
                                  EXPECT_FALSE(d.Control(3585)->isVisibleTo(&d));
                                  EXPECT_FALSE(scrprop_ctl<QLineEdit>(d, 2018)->isEnabled());
                                  const int before = dlg.RefreshCount();
                                  // Enter in a range edit: the preview takes the range, the
                                  // dialog stays.
                                  QLineEdit *high = scrprop_ctl<QLineEdit>(d, 2014);
                                  high->setText("12,5");
                                  scrprop_key(high, Qt::Key_Return);
                                  EXPECT_FALSE(d.Ended());
                                  EXPECT_GT(dlg.RefreshCount(), before);
                                  EXPECT_DOUBLE_EQ(dlg.Preview()->Knob()->Range().hi, 12.5);
                                  // Escape does not cancel.
                                  scrprop_key(&d, Qt::Key_Escape);
                                  EXPECT_FALSE(d.Ended());
                                  // A band ticked: its controls enabled, the preview has it.
                                  scrprop_ctl<QCheckBox>(d, 2692)->setChecked(true);
                                  EXPECT_TRUE(scrprop_ctl<QLineEdit>(d, 2018)->isEnabled());
                                  scrprop_ctl<QComboBox>(d, 3587)->setCurrentIndex(3);
                                  EXPECT_EQ(dlg.Preview()->Knob()->Theme(), 3);
                                  scrprop_ctl<QComboBox>(d, 3588)->setCurrentIndex(2);
                                  EXPECT_EQ(dlg.Preview()->Knob()->PointerStyle(), 2);
                              })
                              .fill(2013, "12,5")
                              .press(vqxw::IDOK)
                              .fill(2013, "2")
                              .fill(3275, "0,5")
                              .press(vqxw::IDOK)});
    ASSERT_EQ(dialog.DoModal(), vqxw::IDOK);
    EXPECT_EQ(script.dialogs()[0].refused, 1);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, scrprop_text(vqxw::IDS_SCREEN_PROP_KNOB_RANGE));
    const collective_settings_t &s = dialog.m_record.settings;
    EXPECT_DOUBLE_EQ(s.range_min, 2);
    EXPECT_DOUBLE_EQ(s.range_max, 12.5);
    EXPECT_DOUBLE_EQ(s.scale_minor, 0.5);
    EXPECT_EQ(s.range_color_enable[1], 1);
    EXPECT_EQ(s.color_theme, 3);
    EXPECT_EQ(s.pointer_style, 2);
}

TEST(ScreenPropSlide, PreviewShapeByOrientationAndRangeRule)
{
    scrprop_register();
    for (bool vertical : {true, false}) {
        SCOPED_TRACE(vertical);
        CDialogCollectiveSlideConfig dialog;
        dialog.m_record = screen_test_record(COLLECTIVE_CONTROL_TYPE_SLIDE, 4, 0, 0, 40, 200);
        dialog.m_vertical = vertical;
        vqxw::message_box_script boxes({vqxw::IDOK});
        dialog_script script({dialog_script::run()
                                  .look([vertical](vqxw::dialog &d) {
                                      auto &dlg = static_cast<CDialogCollectiveSlideConfig &>(d);
                                      ASSERT_NE(dlg.Preview(), nullptr);
                                      const QSize area = d.Control(3589)->minimumSize();
                                      const QSize size = dlg.Preview()->Linear()->size();
                                      EXPECT_EQ(size, vertical ? QSize(80, area.height()) : QSize(area.width(), 80));
                                      EXPECT_EQ(dlg.Preview()->Linear()->IsVertical(), vertical);
                                      // A check box refreshes at once; the preview's scale turns.
                                      scrprop_ctl<QCheckBox>(d, 3600)->setChecked(true);
                                      EXPECT_TRUE(dlg.Preview()->Linear()->Reversed());
                                      scrprop_key(scrprop_ctl<QLineEdit>(d, 2014), Qt::Key_Return);
                                      EXPECT_FALSE(d.Ended());
                                  })
                                  .fill(2013, "100")
                                  .press(vqxw::IDOK)
                                  .fill(2013, "0,5")
                                  .press(vqxw::IDOK)});
        ASSERT_EQ(dialog.DoModal(), vqxw::IDOK);
        EXPECT_EQ(script.dialogs()[0].refused, 1);
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, scrprop_text(vqxw::IDS_SCREEN_PROP_GAUGE_RANGE));
        EXPECT_DOUBLE_EQ(dialog.m_record.settings.range_min, 0.5);
        EXPECT_EQ(dialog.m_record.settings.reverse_scale, 1);
    }
}

TEST(ScreenPropSwitch, ValuesMustBeNumbersInOrder)
{
    scrprop_register();
    const struct {
        const char *threshold, *on, *off;
        unsigned box; // 0: accepted
        double value_threshold;
    } cases[] = {
        {"5", "10", "0", 0, 5},
        {"1,5", "2", "0", 0, 1.5},
        {"5", "10", "5", vqxw::IDS_SCREEN_PROP_VALUE_ORDER, 0},
        {"5", "5", "0", vqxw::IDS_SCREEN_PROP_VALUE_ORDER, 0},
        {"-1", "10", "0", vqxw::IDS_SCREEN_PROP_BAD_VALUE, 0},
        {"5", "", "0", vqxw::IDS_SCREEN_PROP_BAD_VALUE, 0},
        {"5", "10", "abc", vqxw::IDS_SCREEN_PROP_BAD_VALUE, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.threshold) + " " + c.on + " " + c.off);
        CDialogCollectiveSwitchConfig dialog;
        dialog.m_record = screen_test_record(COLLECTIVE_CONTROL_TYPE_BUTTON, 5, 0, 0, 120, 40);
        vqxw::message_box_script boxes({vqxw::IDOK});
        dialog_script script({dialog_script::run()
                                  .fill(3601, QString::fromUtf8(c.threshold))
                                  .fill(1865, QString::fromUtf8(c.on))
                                  .fill(1866, QString::fromUtf8(c.off))
                                  .press(vqxw::IDOK)});
        const int result = dialog.DoModal();
        if (c.box == 0) {
            EXPECT_EQ(result, vqxw::IDOK);
            EXPECT_TRUE(boxes.boxes().empty());
            EXPECT_DOUBLE_EQ(dialog.m_record.settings.value_threshold, c.value_threshold);
        } else {
            EXPECT_EQ(result, vqxw::IDCANCEL);
            ASSERT_EQ(boxes.boxes().size(), 1u);
            EXPECT_EQ(boxes.boxes()[0].text, scrprop_text(c.box));
        }
    }
}

TEST(ScreenPropSwitch, PreviewFlipsKeepsKeysAndDropsTheSmallShapeWithoutThumb)
{
    scrprop_register();
    CDialogCollectiveSwitchConfig dialog;
    dialog.m_record = screen_test_record(COLLECTIVE_CONTROL_TYPE_BUTTON, 5, 0, 0, 40, 120);
    collective_settings_t &s = dialog.m_record.settings;
    s.style = 5; // "mały owal"
    s.show_thumb = 1;
    s.value_threshold = 0.5;
    s.value_on = 1;
    s.value_off = 0;
    dialog.m_narrow = true;
    dialog_script script({dialog_script::run()
                              .look([](vqxw::dialog &d) {
                                  auto &dlg = static_cast<CDialogCollectiveSwitchConfig &>(d);
                                  ASSERT_NE(dlg.Preview(), nullptr);
                                  EXPECT_EQ(scrprop_ctl<QLineEdit>(d, 3601)->text(), "0,5");
                                  EXPECT_EQ(dlg.Preview()->Switch()->width(), 40);
                                  EXPECT_TRUE(dlg.has_timer(CDialogCollectiveSwitchConfig::kFlipTimer));
                                  EXPECT_EQ(dlg.timer_period(CDialogCollectiveSwitchConfig::kFlipTimer), 3000u);
                                  const int state = dlg.Preview()->GetSwitchState();
                                  dlg.on_timer(CDialogCollectiveSwitchConfig::kFlipTimer);
                                  EXPECT_EQ(dlg.Preview()->GetSwitchState(), 1 - state);
                                  dlg.on_timer(CDialogCollectiveSwitchConfig::kFlipTimer);
                                  EXPECT_EQ(dlg.Preview()->GetSwitchState(), state);
                                  // Enter in a value edit does not close.
                                  scrprop_key(scrprop_ctl<QLineEdit>(d, 3601), Qt::Key_Return);
                                  scrprop_key(&d, Qt::Key_Escape);
                                  EXPECT_FALSE(d.Ended());
                                  // The thumb off: the preview shows the large oval.
                                  scrprop_ctl<QCheckBox>(d, 3594)->setChecked(false);
                                  EXPECT_EQ(dlg.Preview()->Switch()->Style(), 4);
                                  EXPECT_FALSE(dlg.Preview()->Switch()->ThumbVisible());
                              })
                              .fill(2096, "ZAŁ")
                              .press(vqxw::IDOK)});
    ASSERT_EQ(dialog.DoModal(), vqxw::IDOK);
    EXPECT_EQ(s.style, 4);
    EXPECT_EQ(s.show_thumb, 0);
    EXPECT_STREQ(s.name_turn_on, "ZAŁ");
    EXPECT_FALSE(dialog.has_timer(CDialogCollectiveSwitchConfig::kFlipTimer));
}

TEST(ScreenPropPicker, PaletteOtherAndReport)
{
    CScreenColorPicker picker;
    EXPECT_EQ(CScreenColorPicker::Palette().size() % CScreenColorPicker::kColumns, 0u);
    std::vector<uint32_t> got;
    QObject::connect(&picker, &CScreenColorPicker::picked, [&](uint32_t c) { got.push_back(c); });
    picker.Pick(ScreenRgb(1, 2, 3));
    // "Inne": the colour dialog accepted on the present colour, refused leaves it.
    dialog_script script({dialog_script::run().press(vqxw::IDOK), dialog_script::run().press(vqxw::IDCANCEL)});
    picker.ChooseOther();
    picker.ChooseOther();
    EXPECT_EQ(got, (std::vector<uint32_t>{ScreenRgb(1, 2, 3), ScreenRgb(1, 2, 3)}));
    EXPECT_EQ(picker.GetColor(), ScreenRgb(1, 2, 3));
}

// Each kind's Configure: the dialog's answer stored in the record and shown; Cancel changes
// nothing.
TEST(ScreenPropConfigure, AcceptedSettingsAreStoredAndApplied)
{
    scrprop_register();
    scrprop_site_list_scope sites;
    QWidget parent;
    {
        CCollectiveControlType r = screen_test_record(COLLECTIVE_CONTROL_TYPE_KNOB, 1, 0, 0, 100, 100);
        auto control = CreateCollectiveControl(nullptr, &parent, r, true, false, "Ekran 1", nullptr);
        auto *knob = dynamic_cast<CCollectiveControlBCGKnob *>(control.get());
        ASSERT_NE(knob, nullptr);
        dialog_script script({dialog_script::run().fill(2014, "50").press(vqxw::IDCANCEL),
                              dialog_script::run().fill(2014, "50").press(vqxw::IDOK)});
        knob->Configure();
        EXPECT_DOUBLE_EQ(knob->Record().settings.range_max, 100);
        knob->Configure();
        EXPECT_DOUBLE_EQ(knob->Record().settings.range_max, 50);
        EXPECT_DOUBLE_EQ(knob->Knob()->Range().hi, 50);
    }
    {
        CCollectiveControlType r = screen_test_record(COLLECTIVE_CONTROL_TYPE_ANALOG_METER, 2, 0, 0, 100, 100);
        auto control = CreateCollectiveControl(nullptr, &parent, r, true, false, "Ekran 1", nullptr);
        ASSERT_NE(control, nullptr);
        dialog_script script({dialog_script::run().fill(2013, "-2,5").press(vqxw::IDOK)});
        control->Configure();
        EXPECT_DOUBLE_EQ(control->Record().settings.range_min, -2.5);
    }
    {
        CCollectiveControlType r = screen_test_record(COLLECTIVE_CONTROL_TYPE_STATIC, 3, 0, 0, 100, 30);
        r.settings.horz_alignment = LABEL_ALIGN_LEFT;
        auto control = CreateCollectiveControl(nullptr, &parent, r, true, false, "Ekran 1", nullptr);
        auto *label = dynamic_cast<CCollectiveControlStatic *>(control.get());
        ASSERT_NE(label, nullptr);
        dialog_script script({dialog_script::run().fill(2395, "Zbiornik").fill(2399, "Poziom").press(vqxw::IDOK)});
        label->Configure();
        EXPECT_STREQ(label->Record().settings.static_text, "Zbiornik");
        EXPECT_EQ(label->Label()->LabelText(), "Zbiornik");
        EXPECT_EQ(label->Label()->ToolTip().Text(), "Poziom");
    }
    {
        CCollectiveControlType r = screen_test_record(COLLECTIVE_CONTROL_TYPE_BUTTON, 4, 0, 0, 100, 40);
        r.settings.style = 1;
        auto control = CreateCollectiveControl(nullptr, &parent, r, true, false, "Ekran 1", nullptr);
        auto *sw = dynamic_cast<CCollectiveControlBCGSwitch *>(control.get());
        ASSERT_NE(sw, nullptr);
        dialog_script script({dialog_script::run().check(3594, false).press(vqxw::IDOK)});
        sw->Configure();
        EXPECT_EQ(sw->Record().settings.style, 0);
        EXPECT_EQ(sw->Switch()->Style(), 0);
    }
    {
        // The link belongs to no site here: nothing opens.
        CCollectiveControlType r = screen_test_record(COLLECTIVE_CONTROL_TYPE_HYPERLINK, 5, 0, 0, 100, 30);
        auto control = CreateCollectiveControl(nullptr, &parent, r, true, false, "Ekran 1", nullptr);
        ASSERT_NE(control, nullptr);
        dialog_script script;
        control->Configure();
        EXPECT_TRUE(script.dialogs().empty());
    }
}

TEST(ScreenPropConfigure, ValueFieldMapsTheSlotVariables)
{
    scrprop_register();
    scrprop_site_list_scope sites;
    QWidget parent;
    CCollectiveControlType r = screen_test_record(COLLECTIVE_CONTROL_TYPE_EDIT, 6, 0, 0, 100, 30);
    r.settings.alarm[0] = 1;
    r.settings.alarm[2] = 1;
    r.AddVarName("Hala/temp");
    r.AddVarName("Hala/alarm1");
    r.AddVarName("Hala/alarm3");
    auto control = CreateCollectiveControl(nullptr, &parent, r, true, false, "Ekran 1", nullptr);
    auto *edit = dynamic_cast<CCollectiveControlEdit *>(control.get());
    ASSERT_NE(edit, nullptr);
    // Slot 1 and 3 show their variables; slot 1 is unticked.
    dialog_script script({dialog_script::run()
                              .look([](vqxw::dialog &d) {
                                  auto &dlg = static_cast<CDialogCollectiveEditConfig &>(d);
                                  EXPECT_EQ(dlg.RowNames(0), std::vector<std::string>{"Hala/alarm1"});
                                  EXPECT_EQ(dlg.RowNames(2), std::vector<std::string>{"Hala/alarm3"});
                                  EXPECT_TRUE(dlg.RowNames(1).empty());
                              })
                              .check(2700, false)
                              .press(vqxw::IDOK)});
    edit->Configure();
    EXPECT_EQ(edit->Record().var_names, (std::vector<std::string>{"Hala/temp", "Hala/alarm3"}));
    const int flags[4] = {0, 0, 1, 0};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(edit->Record().settings.alarm[i], flags[i]) << i;
}

// Texts longer than their fields are cut between characters, never inside one.
TEST(ScreenPropTexts, LongTextsCutOnACharacterBoundary)
{
    scrprop_register();
    const QString polish = QString(300, QChar(0x017C)); // "ż", two bytes each
    {
        CDialogCollectiveStaticConfig dialog;
        dialog.m_settings.horz_alignment = LABEL_ALIGN_LEFT;
        dialog_script script({dialog_script::run().fill(2395, polish).fill(2399, "a" + polish).press(vqxw::IDOK)});
        ASSERT_EQ(dialog.DoModal(), vqxw::IDOK);
        EXPECT_EQ(QString::fromUtf8(dialog.m_settings.static_text), QString(127, QChar(0x017C)));
        EXPECT_EQ(QString::fromUtf8(dialog.m_settings.screen), "a" + QString(127, QChar(0x017C)));
    }
    {
        CDialogCollectiveSwitchConfig dialog;
        dialog.m_record = screen_test_record(COLLECTIVE_CONTROL_TYPE_BUTTON, 5, 0, 0, 120, 40);
        dialog.m_record.settings.value_threshold = 5;
        dialog.m_record.settings.value_on = 10;
        dialog_script script({dialog_script::run().fill(2096, polish).fill(3593, "Wył").press(vqxw::IDOK)});
        ASSERT_EQ(dialog.DoModal(), vqxw::IDOK);
        EXPECT_EQ(QString::fromUtf8(dialog.m_record.settings.name_turn_on), QString(15, QChar(0x017C)));
        EXPECT_STREQ(dialog.m_record.settings.name_turn_off, "Wył");
    }
}
