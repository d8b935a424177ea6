// The user-variable wizard on a virtual X display (picture.sh): a stored function opened for
// editing, taken from the type step to the function step with "Dalej >", grabbed once shown
// and checked at chosen pixels ("uservar_function_picture.png"): the dark blue picture band at
// the left, the white page, the bold title drawn, the argument's row with its texts, the hint
// at the step's bottom inside the frame, and the back button open on the second step.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <cstdlib>

#include "common/cfg.h"
#include "picture_support.h"
#include "shown_dialog_look.h"
#include "srvcfg/site_config_tree.h"
#include "srvcfg/user_var_wizard.h"
#include "test_guards.h"
#include "ui/dialog.h"

namespace {

bool uvpic_near(QColor got, QColor want, int tolerance = 12)
{
    return std::abs(got.red() - want.red()) <= tolerance && std::abs(got.green() - want.green()) <= tolerance &&
           std::abs(got.blue() - want.blue()) <= tolerance;
}

bool uvpic_dark(QColor c) { return c.lightness() < 100; }

} // namespace

TEST(UserVarPicture, FunctionStepOfAStoredFunction)
{
    if (!vqxc_test::picture_in_process())
        GTEST_SKIP() << vqxc_test::picture_skip_reason;
    clientwin_test::scripted_dialogs scripted; // the test ends the dialog itself
    vqxc_test::picture_fixed_look();

    CSiteConfig config;
    const char *rows[][3] = {{"user_var/1", "name", "user/F"},
                             {"user_var/1", "type", "2"},
                             {"user_var/1", "info", "f5||88888|0|4|c2c80000|43960000|43960001|43960001|7"},
                             {"user_var/1", "function", "X1*1.8+32"},
                             {"user_var1/0", "function_var", "X1:Piec/T"}};
    for (const auto &row : rows)
        ASSERT_EQ(cfg_set_string_at(config.Tree(), row[0], row[1], row[2]), 0);
    CDialogConfigVarWizard wizard;
    wizard.m_varName = "user/F";
    wizard.m_config = &config;

    int page_id = 0, title_dark = 0, row_dark = 0, hint_dark = 0;
    bool hint_inside = false;
    QColor band, page_blank;
    QString formula, argument;
    bool back = false;
    vqxc_test::shown_dialog_look runner([&](vqxw::dialog &) {
        wizard.NextButton()->click();
        CNewWizPage *page = wizard.GetActivePage();
        ASSERT_NE(page, nullptr);
        page_id = page->Id();
        ASSERT_TRUE(vqxc_test::picture_serve([page] { return page->isVisible(); }));
        const QImage shot = vqxc_test::picture_grab_screen("uservar_function_picture.png");
        ASSERT_FALSE(shot.isNull());
        auto *band_label = page->Control<QLabel>(672);
        auto *title = page->Control<QLabel>(1958);
        auto *list = page->Control<QTreeWidget>(CDialogConfigVarWizardStepFunction::IDC_LIST);
        ASSERT_TRUE(band_label != nullptr && title != nullptr && list != nullptr);
        band = shot.pixelColor(band_label->mapToGlobal(band_label->rect().center()));
        // Beside the title, right of its text: the page's own background.
        page_blank = shot.pixelColor(title->mapToGlobal(QPoint(title->width() - 3, title->height() / 2)));
        title_dark = vqxc_test::picture_count(shot, QRect(title->mapToGlobal(QPoint(0, 0)), title->size()), uvpic_dark);
        const QRect row = list->visualItemRect(list->topLevelItem(0));
        row_dark = vqxc_test::picture_count(shot, QRect(list->viewport()->mapToGlobal(row.topLeft()), row.size()),
                                            uvpic_dark);
        // The hint at the step's bottom is inside the frame and drawn.
        auto *hint = page->Control<QLabel>(5100);
        ASSERT_NE(hint, nullptr);
        const QRect hint_rect(hint->mapToGlobal(QPoint(0, 0)), hint->size());
        const QRect frame(page->parentWidget()->mapToGlobal(QPoint(0, 0)), page->parentWidget()->size());
        hint_inside = frame.contains(hint_rect);
        hint_dark = vqxc_test::picture_count(shot, hint_rect, uvpic_dark);
        formula = page->Control<QLineEdit>(CDialogConfigVarWizardStepFunction::IDC_FORMULA)->text();
        argument = list->topLevelItem(0)->text(0) + "|" + list->topLevelItem(0)->text(1);
        back = wizard.BackButton()->isEnabled();
    });
    wizard.DoModal();
    ASSERT_TRUE(runner.shown());
    EXPECT_EQ(page_id, CDialogConfigVarWizardStepFunction::IDD);
    EXPECT_TRUE(uvpic_near(band, QColor(0x1f, 0x4e, 0x8c))) << band.name().toStdString();
    EXPECT_TRUE(uvpic_near(page_blank, Qt::white)) << page_blank.name().toStdString();
    EXPECT_GT(title_dark, 60); // the bold capitals of "WYBÓR FUNKCJI"
    EXPECT_GT(row_dark, 10);
    EXPECT_TRUE(hint_inside);
    EXPECT_GT(hint_dark, 30);
    EXPECT_EQ(formula, QStringLiteral("X1*1.8+32"));
    EXPECT_EQ(argument, QStringLiteral("X1|Piec/T"));
    EXPECT_TRUE(back);
}
