// On a virtual X display: the variable binding dialog on a stored variable of a site that is not
// there (its name in the list, both mode buttons greyed), the import dialog of an unreadable
// folder (its two-line message, "Usuń bez zapisu" chosen), the users dialog of a screen for
// every user (its list greyed), the parameter dialog and the name and size dialogs, each
// grabbed ("screen_*_picture.png" beside the test program) and checked at chosen places.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include <filesystem>
#include <vector>

#include "screens/screen_dialogs.h"
#include "screens/var_choice_dialogs.h"
#include "srvcfg/site_config_tree.h"
#include "common/cfg.h"
#include <QCheckBox>
#include "site/site_list.h"
#include "dialog_picture.h"
#include "picture_support.h"
#include "ui/dialog.h"
#include "vqx_test.h"

namespace {

// Opens the screen dialogs one after another and judges them by the pixels they draw. For each one
// the test fills in the dialog's members, builds a vqxw::dialog_script from a picture name and a
// checking lambda, and then calls DoModal. The script has to stand before DoModal, because the
// lambda does its checks on the open dialog and its grabbed image. scdp_no_sites hands out an
// empty list, so the site of a stored variable cannot be found in it.
class scdp_no_sites : public CSiteList {
  public:
    std::vector<CSite *> Sites() const override { return {}; }
};

// r is in w's own coordinates and is turned into those of the grab before counting, so a caller
// can pass w->rect() or a part of it. Callers hold the count against a loose bound such as 20,
// since the exact figure depends on the font.
int scdp_dark_in(QWidget *w, const QImage &shot, QRect r)
{
    return vqxc_test::picture_count(shot, dialog_picture_global(w, r), dialog_picture_dark);
}

} // namespace

class ScreenDialogsPicture : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp at once, so without a usable display the fixed look is not
        // set and the test body does not run.
        if (!vqxc_test::picture_in_process())
            GTEST_SKIP() << vqxc_test::picture_skip_reason;
        vqxc_test::picture_fixed_look();
    }
};

TEST_F(ScreenDialogsPicture, EachDialogDrawnWithItsValues)
{
    scdp_no_sites sites;
    CDialogCollectiveControlValue value;
    value.m_sites = &sites;
    value.m_record.SetVarName(0, "Daleko/piec/T");
    value.m_record.var_control_mode = 0;
    vqxw::dialog_script value_script{dialog_picture_run("screen_value_picture.png", [](vqxw::dialog &d, const QImage &shot) {
        auto *list = d.Control<QComboBox>(CDialogCollectiveControlValue::IDC_VARIABLE);
        // The inset leaves out the frame (3 pixels) and the drop-down arrow at the right (20
        // pixels); their dark pixels would otherwise pass for text in an empty box.
        EXPECT_GT(scdp_dark_in(list, shot, list->rect().adjusted(3, 3, -20, -3)), 20);
        // Greyed mode buttons draw their texts lighter than a live label.
        auto *view = d.Control<QRadioButton>(CDialogCollectiveControlValue::IDC_VIEW);
        EXPECT_FALSE(view->isEnabled());
        // Zero is asked over the whole button, its round mark included, so a single pixel that
        // counts as dark fails the check.
        EXPECT_EQ(scdp_dark_in(view, shot, view->rect()), 0);
        auto *label = d.findChild<QLabel *>(QStringLiteral("var_label"));
        EXPECT_GT(scdp_dark_in(label, shot, label->rect()), 10);
    })};
    value.DoModal();
    // The checks above live in a lambda and would go unnoticed if no dialog came up; the count
    // shows that exactly one did.
    EXPECT_EQ(value_script.dialogs().size(), 1u);

    vqx_test::temp_dir home("scdlg-pic-");
    // The folder exists but is left empty, so ReadScreenFolder, called once the path and the name
    // are set, finds no screen in it.
    std::filesystem::create_directories(home.path() / "Hala");
    CDialogCollectiveImport import;
    import.m_sites = &sites;
    import.m_folder_path = QString::fromStdString((home.path() / "Hala").string());
    import.m_folder_name = QStringLiteral("Hala");
    import.ReadScreenFolder();
    vqxw::dialog_script import_script{dialog_picture_run("screen_import_picture.png", [](vqxw::dialog &d, const QImage &shot) {
        auto *message = d.Control<QLabel>(CDialogCollectiveImport::IDC_MESSAGE);
        // Two lines of text: dark pixels in the upper and the lower half.
        const QRect r = message->rect();
        EXPECT_GT(scdp_dark_in(message, shot, QRect(r.left(), r.top(), r.width(), r.height() / 2)), 20);
        // Integer halves: with a height of 41 the upper part takes rows 0 to 19 and this one rows
        // 20 to 39, leaving the last row uncounted.
        EXPECT_GT(scdp_dark_in(message, shot, QRect(r.left(), r.top() + r.height() / 2, r.width(), r.height() / 2)), 20);
        EXPECT_TRUE(d.Control<QRadioButton>(CDialogCollectiveImport::IDC_DELETE)->isChecked());
        auto *name = d.Control<QLineEdit>(CDialogCollectiveImport::IDC_NAME);
        EXPECT_GT(scdp_dark_in(name, shot, name->rect().adjusted(2, 2, -2, -2)), 10);
    })};
    import.DoModal();
    EXPECT_EQ(import_script.dialogs().size(), 1u);

    CDialogCollectiveScreenUsers users;
    users.m_screen_name = "Hala";
    vqxw::dialog_script users_script{dialog_picture_run("screen_users_picture.png", [](vqxw::dialog &d, const QImage &shot) {
        auto *all = d.Control<QCheckBox>(CDialogCollectiveScreenUsers::IDC_ALL_USERS);
        // Just the screen's name was set, so the checked box is the state the dialog has by
        // default.
        EXPECT_TRUE(all->isChecked());
        EXPECT_GT(scdp_dark_in(all, shot, all->rect()), 20);
        QWidget *list = d.Control<QWidget>(CDialogCollectiveScreenUsers::IDC_LIST);
        // A failed ASSERT returns from the lambda alone: it guards the two lines below from a null
        // pointer, while the test itself goes on after DoModal.
        ASSERT_NE(list, nullptr);
        EXPECT_FALSE(list->isEnabled());
        EXPECT_GT(list->width(), 400);
    })};
    users.DoModal();
    EXPECT_EQ(users_script.dialogs().size(), 1u);

    CSiteConfig config;
    // The tree gets one user variable with the same name as m_variable below, so the dialog has a
    // matching entry to show.
    ASSERT_EQ(cfg_parse_text(config.Tree(), "/user_var/1\nname Suma temperatur\n"), 0);
    CDialogCollectiveFunctionAdd function;
    function.m_config = &config;
    function.m_parameter = "X3";
    function.m_variable = "Suma temperatur";
    vqxw::dialog_script function_script{dialog_picture_run("screen_function_picture.png", [](vqxw::dialog &d, const QImage &shot) {
        auto *variable = d.Control<QComboBox>(CDialogCollectiveFunctionAdd::IDC_VARIABLE);
        auto *parameter = d.Control<QComboBox>(CDialogCollectiveFunctionAdd::IDC_PARAMETER);
        // Both boxes are counted with the same insets, so the difference between v and p comes
        // from their texts.
        const int v = scdp_dark_in(variable, shot, variable->rect().adjusted(3, 3, -20, -3));
        const int p = scdp_dark_in(parameter, shot, parameter->rect().adjusted(3, 3, -20, -3));
        // "Suma temperatur" draws more than "X3".
        EXPECT_GT(p, 5);
        EXPECT_GT(v, p);
    })};
    function.DoModal();
    EXPECT_EQ(function_script.dialogs().size(), 1u);

    CDialogCollectiveScreenAdd name;
    name.m_name = "Ekran 1";
    name.m_new = false;
    vqxw::dialog_script name_script{dialog_picture_run("screen_name_picture.png", [](vqxw::dialog &d, const QImage &shot) {
        auto *edit = d.Control<QLineEdit>(CDialogCollectiveScreenAdd::IDC_NAME);
        EXPECT_GT(scdp_dark_in(edit, shot, edit->rect().adjusted(2, 2, -2, -2)), 10);
    })};
    name.DoModal();

    CDialogCollectiveScreenSize size;
    size.m_width = 1024;
    size.m_height = 7;
    vqxw::dialog_script size_script{dialog_picture_run("screen_size_picture.png", [](vqxw::dialog &d, const QImage &shot) {
        auto *width = d.Control<QLineEdit>(CDialogCollectiveScreenSize::IDC_WIDTH);
        auto *height = d.Control<QLineEdit>(CDialogCollectiveScreenSize::IDC_HEIGHT);
        // "1024" draws more than "7".
        const int w = scdp_dark_in(width, shot, width->rect().adjusted(2, 2, -2, -2));
        const int h = scdp_dark_in(height, shot, height->rect().adjusted(2, 2, -2, -2));
        // This lower bound matters for the comparison below: an empty height field would give h =
        // 0, and w > h would then hold without the "7" being drawn.
        EXPECT_GT(h, 3);
        EXPECT_GT(w, h);
    })};
    size.DoModal();
}
