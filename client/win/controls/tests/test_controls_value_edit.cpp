#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QWidget>
#include <string>

#include "controls/client_config.h"
#include "controls/value_edit.h"
#include "ui/ddx.h"
#include "ui/message_box.h"

TEST(CtlValueEditRules, ParseRoundsOnceAndRefusesWhatDoesNotFit) {
    struct Case {
        const char *text;
        int decimals;
        char sep;
        bool fits;
        int32_t value;
    };
    const Case cases[] = {
        {"21,57", 1, ',', true, 216},
        {"21", 1, ',', true, 210},
        // Rounded once from all typed digits: 2,149 is 2,1 (not 2,15 then 2,2).
        {"2,149", 1, ',', true, 21},
        {"2,15", 1, ',', true, 22},
        {"2,1499999", 1, ',', true, 21},
        {"-5", 0, ',', true, -5},
        {"5-", 0, ',', true, -5},
        {"-0,05", 1, ',', true, -1},
        {"0,05", 2, ',', true, 5},
        // Only the client's separator marks decimals; the other one is skipped.
        {"21.5", 1, ',', true, 2150},
        {"21.5", 1, '.', true, 215},
        {"1 2a3", 0, ',', true, 123},
        {"", 2, ',', true, 0},
        {"-", 0, ',', true, 0},
        {"2147483647", 0, ',', true, INT32_MAX},
        {"-2147483648", 0, ',', true, INT32_MIN},
        {"2147483648", 0, ',', false, 0},
        {"214748364,8", 1, ',', false, 0},
        {"99999999999", 0, ',', false, 0},
        {"0000000000000000000042", 0, ',', true, 42},
        {"214748364,75", 1, ',', false, 0},
        {"214748364,74", 1, ',', true, 2147483647},
    };
    for (const Case &c : cases) {
        scaled_value_descriptor d;
        d.decimals = c.decimals;
        d.value = 777;
        EXPECT_EQ(d.Parse(c.text, c.sep), c.fits) << c.text;
        EXPECT_EQ(d.value, c.fits ? c.value : 777) << c.text;
    }
}

TEST(CtlValueEditRules, FormatKeepsLeadingZerosAndShowsTheMarker) {
    struct Case {
        int32_t value;
        int decimals;
        bool dashes;
        const char *text;
    };
    const Case cases[] = {
        {5, 2, false, "0,05"},     {-5, 2, false, "-0,05"},   {215, 1, false, "21,5"},
        {-215, 0, false, "-215"},  {32767, 1, true, "----"},  {32767, 1, false, "3276,7"},
        {INT32_MIN, 0, false, "-2147483648"}, {INT32_MIN, 3, false, "-2147483,648"},
    };
    for (const Case &c : cases) {
        scaled_value_descriptor d;
        d.decimals = c.decimals;
        d.show_dashes = c.dashes;
        d.marker = 32767;
        EXPECT_EQ(d.Format(c.value, ','), c.text) << c.value;
        if (!c.dashes) {
            // What is shown reads back as the same value.
            ASSERT_TRUE(d.Parse(c.text, ','));
            EXPECT_EQ(d.value, c.value);
        }
    }
    scaled_value_descriptor range;
    range.min = -100;
    range.max = 1000;
    range.decimals = 1;
    EXPECT_EQ(range.MaxTextLength(','), 5); // "100,0"
}

TEST(CtlValueEditRules, TypingFilterSwallowsLettersAndSigns) {
    for (char32_t c : std::u32string(U"azAZqQ`~!@#$%^&*()_+|=\\[]{};:'\"/<>?"))
        EXPECT_FALSE(value_edit_accepts_char(c)) << static_cast<unsigned>(c);
    for (char32_t c : std::u32string(U"0123456789-,. \bąé°"))
        EXPECT_TRUE(value_edit_accepts_char(c)) << static_cast<unsigned>(c);
    CZT620ValueEdit edit;
    for (const char *typed : {"2", "x", ";", "1", ",", "5", "."}) {
        QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromLatin1(typed));
        QCoreApplication::sendEvent(&edit, &key);
    }
    EXPECT_EQ(edit.text(), QStringLiteral("21,5."));
}

TEST(CtlValueEditDdx, SavingRefusesEmptyAndOutOfRangeWithTheLimits) {
    CClientConfig *cfg = GetClientConfig();
    const char saved = cfg->m_decSeparatorOption;
    cfg->SetDecimalSeparator(',');
    struct Case {
        const char *typed;
        bool ok;
        int32_t value;
        const char *message;
    };
    const Case cases[] = {
        {"100,0", true, 1000, nullptr},
        {"0", true, 0, nullptr},
        {"100,1", false, 1001, "Wprowadzona liczba jest poza dopuszczalnym zakresem.\n\n"
                               "Wprowadź liczbę z zakresu 0,0 do 100,0"},
        {"", false, 55, "Brak podanej wartości !"},
        // The field's length limit (five characters here) keeps the first digits only.
        {"9999999999", false, 999990, "Wprowadzona liczba jest poza dopuszczalnym zakresem.\n\n"
                                  "Wprowadź liczbę z zakresu 0,0 do 100,0"},
    };
    for (const Case &c : cases) {
        QWidget dialog;
        CZT620ValueEdit edit(&dialog);
        edit.InitTenths1000(55);
        vqxw::data_exchange load(&dialog, false);
        EXPECT_TRUE(DDX_ValueEdit(load, &edit));
        EXPECT_EQ(edit.text(), QStringLiteral("5,5"));
        EXPECT_EQ(edit.maxLength(), 5);
        edit.setText(QString::fromUtf8(c.typed));
        vqxw::message_box_script boxes{vqxw::IDOK};
        vqxw::data_exchange save(&dialog, true);
        EXPECT_EQ(DDX_ValueEdit(save, &edit), c.ok) << c.typed;
        EXPECT_EQ(edit.GetValue(), c.value) << c.typed;
        if (c.message != nullptr) {
            ASSERT_EQ(boxes.boxes().size(), 1u) << c.typed;
            EXPECT_EQ(boxes.boxes()[0].text.toStdString(), c.message);
        } else {
            EXPECT_TRUE(boxes.boxes().empty());
        }
    }
    cfg->SetDecimalSeparator(saved);
}
