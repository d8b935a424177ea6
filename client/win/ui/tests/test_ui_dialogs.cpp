/*
 * Exercises message boxes and dialog data exchange with nobody at the screen. While a
 * message_box_script object is alive, message_box returns its queued answers, or the box's default
 * once they run out, and the script records the boxes for later checks. The data exchange tests
 * rely on this: a field that fails to save reports through a box, so a script has to exist before
 * the save runs. Loads (false) copy a variable into its control, and saves (true) parse the
 * control back into the variable, which keeps its old value on failure.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <thread>

#include "ui/ddx.h"
#include "ui/message_box.h"
#include "ui/string_ids.h"
#include "ui/strings.h"

TEST(UiMessageBox, DefaultAnswers)
{
    struct row {
        unsigned type;
        int answer;
    };
    // The default answer is the button that MB_DEFBUTTONn points at, counted in the box's own
    // order: for MB_YESNOCANCEL with MB_DEFBUTTON3 that is IDCANCEL. Icon bits in the same word
    // must not disturb the choice.
    const row rows[] = {
        {vqxw::MB_OK, vqxw::IDOK},
        {vqxw::MB_OK | vqxw::MB_ICONERROR, vqxw::IDOK},
        {vqxw::MB_OKCANCEL, vqxw::IDOK},
        {vqxw::MB_OKCANCEL | vqxw::MB_DEFBUTTON2, vqxw::IDCANCEL},
        {vqxw::MB_YESNO | vqxw::MB_ICONQUESTION, vqxw::IDYES},
        {vqxw::MB_YESNO | vqxw::MB_DEFBUTTON2, vqxw::IDNO},
        {vqxw::MB_YESNOCANCEL | vqxw::MB_DEFBUTTON3, vqxw::IDCANCEL},
        {vqxw::MB_RETRYCANCEL, vqxw::IDRETRY},
        {vqxw::MB_OK | vqxw::MB_DEFBUTTON2, vqxw::IDOK}, // no second button
    };
    for (const auto &r : rows) EXPECT_EQ(vqxw::message_box_default_answer(r.type), r.answer) << r.type;
}

TEST(UiMessageBox, ScriptAnswersInOrderThenDefaults)
{
    vqxw::message_box_script script{vqxw::IDNO};
    EXPECT_EQ(vqxw::message_box(nullptr, "a", "t", vqxw::MB_YESNO), vqxw::IDNO);
    // The one queued answer is used up by the first box, so this IDNO is the default that
    // MB_DEFBUTTON2 selects.
    EXPECT_EQ(vqxw::message_box(nullptr, "b", "", vqxw::MB_YESNO | vqxw::MB_DEFBUTTON2), vqxw::IDNO);
    // Answers can be queued while the script is already in use; this one serves the next box.
    script.push(vqxw::IDRETRY);
    EXPECT_EQ(vqxw::message_box(nullptr, "c", "", vqxw::MB_RETRYCANCEL), vqxw::IDRETRY);
    const auto boxes = script.boxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].text, "a");
    EXPECT_EQ(boxes[0].caption, "t");
    EXPECT_EQ(boxes[2].type, vqxw::MB_RETRYCANCEL);
    EXPECT_EQ(script.left(), 0u);
}

TEST(UiMessageBox, WorkerThreadsAreAnsweredByTheScript)
{
    // IDCANCEL differs from the box's default IDOK, so getting it back proves that the script
    // answered.
    vqxw::message_box_script script{vqxw::IDCANCEL};
    int answer = 0;
    std::thread worker([&] {
        answer = vqxw::message_box(nullptr, "pytanie", "", vqxw::MB_OKCANCEL | vqxw::MB_ICONQUESTION);
    });
    // This thread blocks here without running an event loop, so the worker's box has to be
    // answered without its help.
    worker.join();
    EXPECT_EQ(answer, vqxw::IDCANCEL);
    ASSERT_EQ(script.boxes().size(), 1u);
}

namespace {

struct ui_ddx_dialog {
    QDialog dialog;
    // The dialog is the parent and deletes the edit, so nobody else may. It must stay declared
    // before the edit, whose initializer takes its address.
    QLineEdit *edit = new QLineEdit(&dialog);
};

} // namespace

TEST(UiDataExchange, ParsersTable)
{
    struct row {
        const char *text;
        std::optional<int64_t> i;
        std::optional<uint64_t> u;
        std::optional<double> d;
    };
    // Surrounding spaces are accepted and a comma counts as a decimal point, but exponents and
    // trailing letters are refused. 18446744073709551615 is the largest 64-bit unsigned value, so
    // just the signed parser rejects it; twenty nines overflow both integer parsers and still give
    // a double.
    const row rows[] = {
        {"12", 12, 12u, 12.0},
        {" -7 ", -7, std::nullopt, -7.0},
        {"+3", 3, 3u, 3.0},
        {"1.5", std::nullopt, std::nullopt, 1.5},
        {"1,5", std::nullopt, std::nullopt, 1.5},
        {"", std::nullopt, std::nullopt, std::nullopt},
        {"-", std::nullopt, std::nullopt, std::nullopt},
        {"1e5", std::nullopt, std::nullopt, std::nullopt},
        {"12x", std::nullopt, std::nullopt, std::nullopt},
        {"1.2.3", std::nullopt, std::nullopt, std::nullopt},
        {"99999999999999999999", std::nullopt, std::nullopt, 1e20},
        {"18446744073709551615", std::nullopt, 18446744073709551615ull, 18446744073709551615.0},
        {"１２", std::nullopt, std::nullopt, std::nullopt}, // full-width digits are not ours
    };
    for (const auto &r : rows) {
        const QString t = QString::fromUtf8(r.text);
        EXPECT_EQ(vqxw::ddx_parse_int(t), r.i) << r.text;
        EXPECT_EQ(vqxw::ddx_parse_unsigned(t), r.u) << r.text;
        EXPECT_EQ(vqxw::ddx_parse_double(t), r.d) << r.text;
    }
}

TEST(UiDataExchange, LoadThenSaveInRange)
{
    ui_ddx_dialog d;
    int value = 15;
    vqxw::data_exchange load(&d.dialog, false);
    EXPECT_TRUE(load.text(d.edit, value, 1, 60));
    EXPECT_EQ(d.edit->text(), "15");
    d.edit->setText(" 42 ");
    vqxw::message_box_script script;
    vqxw::data_exchange save(&d.dialog, true);
    EXPECT_TRUE(save.text(d.edit, value, 1, 60));
    EXPECT_EQ(value, 42);
    EXPECT_TRUE(script.boxes().empty());
}

TEST(UiDataExchange, FailuresShowTheirBoxAndStopTheExchange)
{
    struct row {
        const char *text;
        QString box;
    };
    const row rows[] = {
        {"", vqxw::load_string(vqxw::IDS_DDX_NO_VALUE)},
        {"abc", vqxw::load_string(vqxw::IDS_DDX_NOT_INTEGER)},
        {"61", vqxw::format_string(vqxw::IDS_DDX_OUT_OF_RANGE, "1", "60")},
        {"0", vqxw::format_string(vqxw::IDS_DDX_OUT_OF_RANGE, "1", "60")},
        {"-3", vqxw::format_string(vqxw::IDS_DDX_OUT_OF_RANGE, "1", "60")},
    };
    for (const auto &r : rows) {
        ui_ddx_dialog d;
        QLineEdit *other = new QLineEdit(&d.dialog);
        other->setText("5");
        // 7 lies inside 1..60 and is typed in no row, so any write by the failed save would show.
        int value = 7;
        unsigned uvalue = 7;
        d.edit->setText(QString::fromUtf8(r.text));
        vqxw::message_box_script script;
        vqxw::data_exchange save(&d.dialog, true);
        EXPECT_FALSE(save.text(d.edit, value, 1, 60)) << r.text;
        EXPECT_TRUE(save.failed());
        EXPECT_EQ(value, 7);
        // Later fields of a failed exchange are left alone.
        EXPECT_FALSE(save.text(other, uvalue, 1u, 60u));
        EXPECT_EQ(uvalue, 7u);
        const auto boxes = script.boxes();
        // Two fields were tried but one box is expected: the second call fails silently.
        ASSERT_EQ(boxes.size(), 1u) << r.text;
        EXPECT_EQ(boxes[0].text, r.box) << r.text;
        EXPECT_EQ(boxes[0].type, vqxw::MB_OK | vqxw::MB_ICONWARNING);
    }
}

TEST(UiDataExchange, UnsignedDoubleTextCheckAndList)
{
    ui_ddx_dialog d;
    vqxw::message_box_script script;
    unsigned u = 0;
    d.edit->setText("-1");
    // A failed exchange stays failed, so each step here uses a fresh temporary. For an unsigned
    // field -1 is reported as out of range, not as something that is no integer.
    EXPECT_FALSE(vqxw::data_exchange(&d.dialog, true).text(d.edit, u, 0u, 10u));
    EXPECT_EQ(script.boxes().back().text, vqxw::format_string(vqxw::IDS_DDX_OUT_OF_RANGE, "0", "10"));

    double v = 0;
    d.edit->setText("2,5");
    EXPECT_TRUE(vqxw::data_exchange(&d.dialog, true).text(d.edit, v, 0.0, 10.0));
    EXPECT_DOUBLE_EQ(v, 2.5);
    d.edit->setText("10.5");
    EXPECT_FALSE(vqxw::data_exchange(&d.dialog, true).text(d.edit, v, 0.0, 10.0));
    EXPECT_DOUBLE_EQ(v, 2.5);

    QString name = "abc";
    vqxw::data_exchange(&d.dialog, false).text(d.edit, name, 5);
    EXPECT_EQ(d.edit->maxLength(), 5);
    // The load limited the edit to 5 characters, and setText would cut "abcdef" to fit. Raising
    // the limit lets 6 characters through, so that the save's own length check is what refuses
    // them.
    d.edit->setMaxLength(100);
    d.edit->setText("abcdef");
    EXPECT_FALSE(vqxw::data_exchange(&d.dialog, true).text(d.edit, name, 5));
    EXPECT_EQ(name, "abc");

    QCheckBox box(&d.dialog);
    bool on = true;
    vqxw::data_exchange(&d.dialog, false).check(&box, on);
    EXPECT_TRUE(box.isChecked());
    box.setChecked(false);
    vqxw::data_exchange(&d.dialog, true).check(&box, on);
    EXPECT_FALSE(on);

    QComboBox combo(&d.dialog);
    combo.addItems({"a", "b"});
    // Index 5 has no entry in a list of two, so loading it leaves nothing selected.
    int index = 5;
    vqxw::data_exchange(&d.dialog, false).combo_index(&combo, index);
    EXPECT_EQ(combo.currentIndex(), -1);
    combo.setCurrentIndex(1);
    vqxw::data_exchange(&d.dialog, true).combo_index(&combo, index);
    EXPECT_EQ(index, 1);
}
