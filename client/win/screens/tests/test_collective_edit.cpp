// The value field without a site: what it shows, the background slots, and which typed texts it
// writes (the write itself is recorded by a field of the test).
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <vector>

#include "screens/collective_edit.h"

namespace {

// A value field that records its writes instead of sending them.
class sce_recording_edit : public CCollectiveControlEdit {
  public:
    // Keeps the value instead of sending it and reports success, so the field carries on as after
    // an accepted write. The flag plays no part in these tests.
    bool WriteValue(double value, int flag) override
    {
        written.push_back(value);
        (void)flag;
        return true;
    }
    // Values in the order written; the tests hold its size as well, so a second write of the same
    // number would show.
    std::vector<double> written;
};

// A field 100 wide and 30 high showing "10.0", ready for input when control_mode is 1 and closed
// to it when 0. The parent is declared first and so destroyed last, after the field created in it.
struct sce_fixture {
    explicit sce_fixture(int control_mode)
    {
        parent.resize(300, 200);
        // A child of the parent, which deletes it; the field is given it as its focus window.
        focus = new QWidget(&parent);
        field.Record().control_type = COLLECTIVE_CONTROL_TYPE_EDIT;
        field.Record().SetDefaults();
        // The mode and the rectangle are set after SetDefaults, so no default can replace them.
        field.Record().var_control_mode = control_mode;
        field.Record().left = 10, field.Record().top = 10, field.Record().right = 110, field.Record().bottom = 40;
        // The third argument puts the field in the editor, the fourth marks it as just placed;
        // with both false it is a stored field on a running screen.
        field.CreateControl(&parent, "Ekran 1", false, false);
        field.SetFocusWindow(focus);
        parent.show();
        // The starting text that a refused input has to bring back.
        field.SetValueText("10.0", "", false);
    }
    // Sends just the press, straight to the widget: input mode has to start on it, without a
    // release.
    void click()
    {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(field.Widget(), &press);
    }
    // The line edit inserts the event's text, not its key code, so typed characters go with
    // Key_unknown and just their text.
    void key(int code, const QString &text = QString())
    {
        QKeyEvent ev(QEvent::KeyPress, code, Qt::NoModifier, text);
        QApplication::sendEvent(field.Widget(), &ev);
    }
    // Selects the old text first, so the first character replaces it. An empty text sends no key
    // and leaves the old text selected. Characters go one byte at a time, so the texts must stay
    // within Latin-1.
    void type(const std::string &text)
    {
        field.Widget()->selectAll();
        for (char c : text) key(Qt::Key_unknown, QString(QChar::fromLatin1(c)));
    }
    QString shown() const { return field.Widget()->text(); }

    QWidget parent;
    QWidget *focus = nullptr;
    sce_recording_edit field;
};

} // namespace

// A comma and a point both serve as the decimal sign, and blanks around the number are allowed.
// Anything left over refuses the whole text: "12abc" is not 12. Words for infinity, overflow
// (1e999), hexadecimal and the field's own " ---" are refused too.
TEST(CollectiveEdit, TypedTextIsANumberOnlyWhenWhollyOne)
{
    struct row {
        const char *text;
        bool ok;
        double value;
    } rows[] = {
        {"12,5", true, 12.5},  {"12.5", true, 12.5}, {" 7 ", true, 7},     {"-3,25", true, -3.25},
        {"+4", true, 4},       {"1e3", true, 1000},  {"0", true, 0},       {"", false, 0},
        {"   ", false, 0},     {" ---", false, 0},   {"abc", false, 0},    {"12abc", false, 0},
        {"abc12", false, 0},   {"1,2,3", false, 0},  {"1 2", false, 0},    {"inf", false, 0},
        {"nan", false, 0},     {"1e999", false, 0},  {"0x10", false, 0},   {"-", false, 0},
    };
    for (const row &r : rows) {
        // A value no row expects, so a parser that reports success without storing a number fails.
        double v = -99;
        EXPECT_EQ(ParseScreenEditInput(r.text, &v), r.ok) << '"' << r.text << '"';
        if (r.ok) {
            EXPECT_DOUBLE_EQ(v, r.value) << r.text;
        }
    }
}

// The second modulo the number of slots on picks one of those slots in order. With slots 0 and 2
// on, 11 % 2 = 1 gives the second of them, slot 2; with slots 1 to 3 on, 5 % 3 = 2 gives slot 3.
// No slot on gives -1.
TEST(CollectiveEdit, BackgroundSlotFollowsTheSecondAmongTheSlotsOn)
{
    struct row {
        bool on[4];
        uint64_t t;
        int slot;
    } rows[] = {
        {{false, false, false, false}, 7, -1},
        {{false, true, false, false}, 0, 1},   {{false, true, false, false}, 5, 1},
        {{true, false, true, false}, 10, 0},   {{true, false, true, false}, 11, 2},
        {{true, true, true, true}, 6, 2},      {{false, true, true, true}, 5, 3},
    };
    for (const row &r : rows) EXPECT_EQ(ScreenEditAlarmSlot(r.on, r.t), r.slot) << r.t;
}

TEST(CollectiveEdit, ShowsValueUnitAndNoValue)
{
    QWidget parent;
    // A stored field without a variable: " ---" from its creation and the no-value state.
    CCollectiveControlEdit stored;
    stored.Record().control_type = COLLECTIVE_CONTROL_TYPE_EDIT;
    stored.Record().SetDefaults();
    ASSERT_TRUE(stored.CreateControl(&parent, "Ekran 1", false, false));
    stored.UpdateValue();
    EXPECT_EQ(stored.Widget()->text(), QStringLiteral(" ---"));
    EXPECT_EQ(stored.GetNoValue(), 1);
    EXPECT_EQ(stored.CurrentBkColor(), 0u);

    stored.SetValueText("12.5", "°C", false);
    EXPECT_EQ(stored.Widget()->text(), QStringLiteral("12.5"));
    // The unit came with the earlier text and was kept unshown; switching it on shows it without a
    // new value.
    stored.SetShowUnit(true);
    EXPECT_EQ(stored.Widget()->text(), QStringLiteral("12.5°C"));
    // The no-value flag wins over the unit, although units are still switched on.
    stored.SetValueText("", "°C", true);
    EXPECT_EQ(stored.Widget()->text(), QStringLiteral(" ---"));

    // A field just placed takes the defaults into its record and stays empty.
    CCollectiveControlEdit placed;
    // SetDefaults is left out on purpose here: CreateControl, told that the field is just placed,
    // has to fill the record.
    placed.Record().control_type = COLLECTIVE_CONTROL_TYPE_EDIT;
    ASSERT_TRUE(placed.CreateControl(&parent, "Ekran 1", true, true));
    EXPECT_EQ(placed.Widget()->text(), QString());
    const collective_settings_t &s = placed.Record().settings;
    EXPECT_EQ(s.text_color, ScreenRgb(255, 255, 0));
    EXPECT_EQ(s.edit_color, ScreenRgb(0, 255, 0));
    EXPECT_EQ(s.bk_alarm_color[2], ScreenRgb(0, 128, 204));
    EXPECT_LT(s.font_height, 0);
    EXPECT_STRNE(s.font_name, "");
}

// Input mode changes the text from the record's text_color to its edit_color, and leaving it
// changes it back, also when nothing was typed.
TEST(CollectiveEdit, ColoursOfTheRecordAndOfInputMode)
{
    sce_fixture f(1);
    f.field.SetNormalBkColor(ScreenRgb(0, 0, 64));
    EXPECT_EQ(f.field.Widget()->palette().color(QPalette::Base), QColor(0, 0, 64));
    EXPECT_EQ(f.field.Widget()->palette().color(QPalette::Text), QColor(255, 255, 0));
    f.click();
    ASSERT_TRUE(f.field.InInputMode());
    EXPECT_EQ(f.field.Widget()->palette().color(QPalette::Text), QColor(0, 255, 0));
    f.key(Qt::Key_Return);
    EXPECT_FALSE(f.field.InInputMode());
    EXPECT_EQ(f.field.Widget()->palette().color(QPalette::Text), QColor(255, 255, 0));
    // Slots outside 0-3 are ignored.
    f.field.SetSpecialColor(4, ScreenRgb(1, 2, 3));
    f.field.SetSpecialColor(-1, ScreenRgb(1, 2, 3));
    EXPECT_EQ(f.field.CurrentBkColor(), ScreenRgb(0, 0, 64));
}

TEST(CollectiveEdit, WritesOnlyAnEditedNumber)
{
    struct row {
        const char *typed; // null: Enter without typing
        bool writes;
        double value;
    } rows[] = {
        {"12,5", true, 12.5}, {"-4", true, -4}, {"abc", false, 0}, {"12abc", false, 0},
        {"", false, 0},       {nullptr, false, 0}, {" ---", false, 0},
    };
    // A new field for each row, so neither a recorded write nor a changed text reaches the next
    // one.
    for (const row &r : rows) {
        sce_fixture f(1);
        f.click();
        ASSERT_TRUE(f.field.InInputMode()) << (r.typed ? r.typed : "(none)");
        if (r.typed != nullptr) {
            f.type(r.typed);
            // For the empty row type() has merely selected "10.0"; Backspace deletes it, so Enter
            // meets an edited but empty field.
            if (*r.typed == '\0') f.key(Qt::Key_Backspace);
        }
        f.key(Qt::Key_Return);
        EXPECT_FALSE(f.field.InInputMode());
        if (r.writes) {
            ASSERT_EQ(f.field.written.size(), 1u) << r.typed;
            EXPECT_DOUBLE_EQ(f.field.written[0], r.value);
        } else {
            EXPECT_TRUE(f.field.written.empty()) << (r.typed ? r.typed : "(none)");
            // A refused text is replaced by the value shown before, so the operator does not take
            // it for the real one.
            EXPECT_EQ(f.shown(), QStringLiteral("10.0")) << (r.typed ? r.typed : "(none)");
        }
    }
}

TEST(CollectiveEdit, LeavingTheFieldCommitsLikeEnter)
{
    sce_fixture f(1);
    f.click();
    f.type("3,5");
    // Calls the commit directly, so the test does not depend on the window system moving the
    // focus.
    f.field.CommitInput(false);
    ASSERT_EQ(f.field.written.size(), 1u);
    EXPECT_DOUBLE_EQ(f.field.written[0], 3.5);
    // A second commit after input mode ended writes nothing more.
    f.field.CommitInput(false);
    EXPECT_EQ(f.field.written.size(), 1u);
}

TEST(CollectiveEdit, WithoutControlModeOrInTheEditorNoInput)
{
    sce_fixture f(0);
    f.click();
    EXPECT_FALSE(f.field.InInputMode());
    EXPECT_EQ(f.field.Widget()->focusPolicy(), Qt::NoFocus);
    // Events sent straight to the widget pass by the focus policy, so the field itself has to drop
    // the keys.
    f.key(Qt::Key_unknown, QStringLiteral("7"));
    f.key(Qt::Key_Return);
    EXPECT_EQ(f.shown(), QStringLiteral("10.0"));
    EXPECT_TRUE(f.field.written.empty());

    QWidget parent;
    sce_recording_edit editor_field;
    editor_field.Record().control_type = COLLECTIVE_CONTROL_TYPE_EDIT;
    editor_field.Record().SetDefaults();
    // The record allows control, so it is the editor flag passed to CreateControl that has to
    // close the input.
    editor_field.Record().var_control_mode = 1;
    ASSERT_TRUE(editor_field.CreateControl(&parent, "Ekran 1", true, false));
    EXPECT_FALSE(editor_field.CanInput());
}

TEST(CollectiveEdit, FactoryMakesTheValueField)
{
    QWidget parent;
    CCollectiveControlType r;
    r.control_type = COLLECTIVE_CONTROL_TYPE_EDIT;
    r.SetDefaults();
    r.settings.bk_color = ScreenRgb(10, 20, 30);
    auto control = CreateCollectiveControl(nullptr, &parent, r, false, false, "Ekran 1", nullptr);
    ASSERT_NE(control, nullptr);
    // The dynamic cast checks the class the factory really made; a static cast would accept
    // another one.
    auto *edit = dynamic_cast<CCollectiveControlEdit *>(control.get());
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->CurrentBkColor(), ScreenRgb(10, 20, 30));
    EXPECT_EQ(edit->Widget()->text(), QStringLiteral(" ---"));
    // The record's rectangle was not set, so this is the default one: 100 x 100 at (100, 100).
    EXPECT_EQ(edit->Widget()->geometry(), QRect(100, 100, 100, 100));
}
