// The screen's name, size and import dialogs and the two variable choices without a server:
// the name rule, the size's silent refusals, the users of a configuration, the recycle of an
// import folder, the import's states from what the folder holds, the binding dialog's place and
// its stored variable of a site that is not there, and the parameter dialog's user variables.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/cfg.h"
#include "controls/config_tree.h"
#include "screens/screen_list.h"
#include "common/sys/error.h"
#include "screens/screen_dialogs.h"
#include "screens/screen_docs.h"
#include "screens/screens_string_ids.h"
#include "screens/var_choice_dialogs.h"
#include "site/site_list.h"
#include "srvcfg/site_config_tree.h"
#include "srvcfg/user_var_wizard.h"
#include "ui/dialog.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "site/site.h"
#include "screen_test_files.h"
#include "site_test_host.h"
#include "vqx_test.h"

namespace {

namespace fs = std::filesystem;

using run = vqxw::dialog_script::run;

// Missing parent folders are made first because std::ofstream creates none. An existing file is
// truncated, so a test can call this again on one path to replace its content. The stream is a
// temporary that closes at the end of the statement, so the bytes are on disk when the function
// returns. Binary mode keeps newlines as given.
void scdt_write(const fs::path &path, const std::string &bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A site list with no site.
class scdt_no_sites : public CSiteList {
  public:
    std::vector<CSite *> Sites() const override { return {}; }
};

// Host for a site that must run without a window: there is no main window to hang a dialog on, and
// a login question is answered with false at once instead of waiting for a user.
class scdt_site_host : public site_test_host {
  public:
    scdt_site_host() : site_test_host("scdlg-home-") {}
    QWidget *MainWindow() override { return nullptr; }
    bool AskLogin(const QString &, site_login_t *) override { return false; }
};

// A site the test says is connected, in a list of its own.
class scdt_online_site : public CSite {
  public:
    bool IsConnected() const override { return true; }
};

// Returns its pointer without a null check, so site has to be set before a dialog asks for the
// list. The site is not owned and must outlive this object.
class scdt_one_site : public CSiteList {
  public:
    std::vector<CSite *> Sites() const override { return {site}; }
    CSite *site = nullptr;
};

} // namespace

// Each row types one name into a fresh dialog and presses OK. Outer spaces are cut before the rule
// is applied, so "  Hala 1  " is kept as "Hala 1" and three spaces count as empty. A leading dot
// is refused as well as separators, wildcards and control characters, and that covers "..".
TEST(ScreenDialogs, NameRuleAndItsBoxes)
{
    const QString characters = vqxw::load_string(vqxw::IDS_SCREEN_NAME_CHARACTERS);
    const QString empty = vqxw::load_string(vqxw::IDS_SCREEN_NAME_EMPTY);
    // The box text is compared only for refused names; accepted rows leave it empty because they
    // must raise no box.
    struct {
        const char *typed;
        const char *kept; // null: refused
        QString box;
    } cases[] = {
        {"  Hala 1  ", "Hala 1", {}},
        {"Hala [A]", "Hala [A]", {}},
        {"   ", nullptr, empty},
        {"", nullptr, empty},
        {"a/b", nullptr, characters},
        {"a|b", nullptr, characters},
        {"a\\b", nullptr, characters},
        {"a?b", nullptr, characters},
        {"..", nullptr, characters},
        {".hidden", nullptr, characters},
        {"a\tb", nullptr, characters},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        CDialogCollectiveScreenAdd dialog;
        // An old name that none of the rows types, so the check after a refusal shows that m_name
        // was left alone and not overwritten or cleared.
        dialog.m_name = "Stara";
        vqxw::message_box_script boxes({vqxw::IDOK});
        vqxw::dialog_script script({run().fill(CDialogCollectiveScreenAdd::IDC_NAME, QString::fromUtf8(c.typed)).press(vqxw::IDOK)});
        const int result = dialog.DoModal();
        if (c.kept != nullptr) {
            EXPECT_EQ(result, vqxw::IDOK);
            EXPECT_EQ(dialog.m_name, c.kept);
            EXPECT_TRUE(boxes.boxes().empty());
        } else {
            EXPECT_NE(result, vqxw::IDOK);
            EXPECT_EQ(dialog.m_name, "Stara");
            ASSERT_EQ(boxes.boxes().size(), 1u);
            EXPECT_EQ(boxes.boxes()[0].text, c.box);
            // The two refusals differ in icon too: the forbidden characters come with the error
            // icon, the empty name without it.
            EXPECT_EQ((boxes.boxes()[0].type & vqxw::MB_ICONERROR) != 0, c.box == characters);
        }
    }
}

// m_new changes only the caption here; the name already in m_name is shown in both cases. The
// dialog is left with Cancel since only its first look matters.
TEST(ScreenDialogs, RenameCaptionAndShownName)
{
    for (bool is_new : {true, false}) {
        CDialogCollectiveScreenAdd dialog;
        dialog.m_name = "Ekran 1";
        dialog.m_new = is_new;
        QString title, shown;
        vqxw::dialog_script script({run().look([&](vqxw::dialog &d) {
            title = d.windowTitle();
            shown = d.Control<QLineEdit>(CDialogCollectiveScreenAdd::IDC_NAME)->text();
        }).press(vqxw::IDCANCEL)});
        dialog.DoModal();
        EXPECT_EQ(title, is_new ? QStringLiteral("Nowy ekran zbiorczy") : QStringLiteral("Zmiana nazwy ekranu zbiorczego"));
        EXPECT_EQ(shown, QStringLiteral("Ekran 1"));
    }
}

TEST(ScreenDialogs, SizeRefusesSilently)
{
    // Both fields have to hold a non-zero number for OK to close the dialog. The rows put a zero
    // and an empty text in each field in turn, so neither check can hide behind the other.
    struct {
        const char *width, *height;
        bool closes;
    } cases[] = {{"640", "480", true}, {"0", "480", false}, {"640", "", false}, {"", "480", false}, {"640", "0", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.width) + "x" + c.height);
        CDialogCollectiveScreenSize dialog;
        dialog.m_width = 400;
        dialog.m_height = 300;
        QString shown;
        // No answers are prepared because no box may come up; the script is here to record one if
        // it does.
        vqxw::message_box_script boxes;
        vqxw::dialog_script script({run()
                                        .look([&](vqxw::dialog &d) {
                                            // Read before the two fills, so this is what the
                                            // dialog put there from m_width and m_height, not what
                                            // the script typed.
                                            shown = d.Control<QLineEdit>(CDialogCollectiveScreenSize::IDC_WIDTH)->text() + "x" +
                                                    d.Control<QLineEdit>(CDialogCollectiveScreenSize::IDC_HEIGHT)->text();
                                        })
                                        .fill(CDialogCollectiveScreenSize::IDC_WIDTH, c.width)
                                        .fill(CDialogCollectiveScreenSize::IDC_HEIGHT, c.height)
                                        .press(vqxw::IDOK)});
        const int result = dialog.DoModal();
        EXPECT_EQ(shown, QStringLiteral("400x300"));
        EXPECT_EQ(result == vqxw::IDOK, c.closes);
        EXPECT_TRUE(boxes.boxes().empty());
        if (c.closes) {
            EXPECT_EQ(dialog.m_width, 640);
            EXPECT_EQ(dialog.m_height, 480);
        } else {
            // In the rows with width 640 and a bad height the typed width is valid, yet 400 must
            // remain: nothing is stored until both fields have passed.
            EXPECT_EQ(dialog.m_width, 400);
        }
    }
}

TEST(ScreenDialogs, UsersOfTheConfigurationAndTheirRights)
{
    cfg_node_t tree;
    cfg_init(&tree);
    // User 3 has rights "e" and user 5 has no name line, so these two drop out. User 4 has rights
    // "x", which stand for nothing in the text table below, and is still listed: unknown rights do
    // not hide a user.
    ASSERT_EQ(cfg_parse_text(&tree, "/user/1\nlogin ola\nid 1\nname Ola\nrights r\n"
                                    "/user/2\nlogin adm\nid 2\nname Admin\nrights a\n"
                                    "/user/3\nlogin ewa\nid 3\nname Ewa\nrights e\n"
                                    "/user/4\nlogin jan\nid 4\nname Jan\nrights x\n"
                                    "/user/5\nlogin bez\nid 5\nrights r\n"),
              0);
    const std::vector<screen_user_row_t> users = ScreenConfigUsers(&tree);
    // The tree is destroyed before the rows are read, so a row has to own its texts and must not
    // point into the tree.
    cfg_destroy(&tree);
    std::vector<std::string> ids;
    for (const screen_user_row_t &u : users)
        ids.push_back(u.id);
    // "e" rights and a user without a name are left out.
    EXPECT_EQ(ids, (std::vector<std::string>{"1", "2", "4"}));
    // Unknown and empty rights both give an empty text rather than an error, which is what a
    // listed user with rights "x" would show.
    struct {
        const char *rights;
        const char *text;
    } texts[] = {{"a", "administrator"}, {"n", "zablokowany"}, {"r", "podgląd"}, {"w", "podgląd, nastawy"},
                 {"s", "podgląd, nastawy, konfiguracja"}, {"x", ""}, {"", ""}};
    for (const auto &t : texts)
        EXPECT_EQ(ScreenRightsText(t.rights), QString::fromUtf8(t.text)) << t.rights;
}

TEST(ScreenDialogs, RecycleCopiesBeforeItDeletes)
{
    vqx_test::temp_dir home("scdlg-recycle-");
    const fs::path folder = home.path() / "controls" / "Hala";
    scdt_write(folder / "screen.cfg", "[screen]\nname=Hala\n");
    scdt_write(folder / "tlo.png", "PNG");
    const fs::path backup = home.path() / "backup";
    // The copy lands in backup/deleted-<date>-<name>/<folder>, so the folder keeps its own name
    // one level down. The date is passed in as text, which keeps the expected path the same on any
    // day. Zero means success.
    ASSERT_EQ(ScreenRecycleFolder(QString::fromStdString(folder.string()), QString::fromStdString(backup.string()),
                                  "Hala", "2026-12-29"),
              0);
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(fs::exists(backup / "deleted-2026-12-29-Hala" / "Hala" / "screen.cfg"));
    EXPECT_TRUE(fs::exists(backup / "deleted-2026-12-29-Hala" / "Hala" / "tlo.png"));

    // A second folder of that name that day goes beside the first one.
    scdt_write(folder / "screen.cfg", "x");
    // Same name and date as before, with the first backup still in place. The new one takes the
    // suffix "-2" instead of merging into the old folder or replacing its files.
    ASSERT_EQ(ScreenRecycleFolder(QString::fromStdString(folder.string()), QString::fromStdString(backup.string()),
                                  "Hala", "2026-12-29"),
              0);
    EXPECT_TRUE(fs::exists(backup / "deleted-2026-12-29-Hala-2" / "Hala" / "screen.cfg"));

    // A backup that cannot be made (a file in its place) or none at all deletes nothing.
    scdt_write(folder / "screen.cfg", "y");
    scdt_write(home.path() / "plik", "z");
    // The first path is a regular file, so no folder can be created beneath it; the second is
    // empty, meaning no backup place was given. Both must return non-zero before the delete step,
    // so one source folder serves both rounds.
    for (const fs::path &bad : {home.path() / "plik", fs::path()}) {
        EXPECT_NE(ScreenRecycleFolder(QString::fromStdString(folder.string()), QString::fromStdString(bad.string()),
                                      "Hala", "2026-12-29"),
                  0);
        EXPECT_TRUE(fs::exists(folder / "screen.cfg"));
    }
}

// The dialog is used in two steps: ReadScreenFolder sets m_state from the folder, then DoModal
// shows the choices that the state allows. The script presses OK without touching the radio
// buttons, so the outcome also tests which one was preselected.
TEST(ScreenDialogs, ImportStatesFromTheFolder)
{
    vqx_test::temp_dir home("scdlg-import-");
    scdt_no_sites sites;
    struct {
        const char *name;
        const char *file; // null: no screen.cfg
        int state;
        const char *message;
    } cases[] = {
        {"Brak", nullptr, CDialogCollectiveImport::kUnreadable, "Nie można odczytać"},
        {"Zly", nullptr, CDialogCollectiveImport::kUnreadable, "Nie można odczytać"},
        {"Dobry", "/options\nwidth 500\nheight 300\n", CDialogCollectiveImport::kNoSite,
         "nie zawiera informacji o serwerze"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = home.path() / "controls" / c.name;
        // Made even when no file follows, so "Brak" tests a folder without screen.cfg and not a
        // folder that is absent.
        fs::create_directories(folder);
        // A null file covers two rows: "Brak" gets no screen.cfg, while "Zly" gets one whose key
        // is 100000 characters long and cannot be parsed. Both must end as kUnreadable.
        if (c.file != nullptr)
            scdt_write(folder / "screen.cfg", c.file);
        else if (std::string(c.name) == "Zly") // a token no reader takes
            scdt_write(folder / "screen.cfg", "/options\n" + std::string(100000, 'k') + " v\n");
        CDialogCollectiveImport dialog;
        dialog.m_sites = &sites;
        dialog.m_folder_path = QString::fromStdString(folder.string());
        dialog.m_folder_name = c.name;
        dialog.m_backup_dir = QString::fromStdString((home.path() / "backup").string());
        // An unreadable screen still returns true, because the dialog has to open and offer the
        // deletion. The failure is told by m_state, not by the result.
        ASSERT_TRUE(dialog.ReadScreenFolder());
        EXPECT_EQ(dialog.m_state, c.state);
        bool save_on = false, save_checked = false, delete_checked = false;
        QString label, message, name;
        vqxw::message_box_script boxes({vqxw::IDOK});
        vqxw::dialog_script script({run()
                                        .look([&](vqxw::dialog &d) {
                                            save_on = d.Control<QRadioButton>(CDialogCollectiveImport::IDC_SAVE)->isEnabled();
                                            save_checked = d.Control<QRadioButton>(CDialogCollectiveImport::IDC_SAVE)->isChecked();
                                            delete_checked = d.Control<QRadioButton>(CDialogCollectiveImport::IDC_DELETE)->isChecked();
                                            label = d.Control<QLabel>(CDialogCollectiveImport::IDC_LABEL)->text();
                                            message = d.Control<QLabel>(CDialogCollectiveImport::IDC_MESSAGE)->text();
                                            name = d.Control<QLineEdit>(CDialogCollectiveImport::IDC_NAME)->text();
                                        })
                                        .press(vqxw::IDOK)});
        const int result = dialog.DoModal();
        // Saving needs a screen that could be read, so an unreadable one has the save button
        // disabled and the delete button checked. With kNoSite it is the other way round: saving
        // is enabled and preselected, though it cannot succeed until a server is chosen.
        EXPECT_EQ(save_on, c.state != CDialogCollectiveImport::kUnreadable);
        EXPECT_EQ(save_checked, c.state != CDialogCollectiveImport::kUnreadable);
        EXPECT_EQ(delete_checked, c.state == CDialogCollectiveImport::kUnreadable);
        EXPECT_EQ(label, QStringLiteral("W konfiguracji klienta VQX został wykryty ekran użytkownika: ") + c.name);
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.message))) << message.toStdString();
        EXPECT_EQ(name, QString::fromUtf8(c.name));
        // OK follows the preselected button: delete for the unreadable folders, save for the
        // readable one, which then stops at the missing server.
        if (c.state == CDialogCollectiveImport::kUnreadable) {
            // "Usuń bez zapisu": gone from controls, kept in the backup.
            EXPECT_EQ(result, vqxw::IDOK);
            EXPECT_FALSE(fs::exists(folder));
        } else {
            // No server chosen (none configured): refused, nothing deleted.
            EXPECT_NE(result, vqxw::IDOK);
            ASSERT_EQ(boxes.boxes().size(), 1u);
            EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("Nie wybrano serwera"));
            EXPECT_TRUE(fs::exists(folder / "screen.cfg"));
        }
    }
}

// The picture name comes from a file that may have been edited by hand, so it has to be a plain
// name. A path that climbs out, an absolute path and a name with a leading dot are replaced by an
// empty picture_file.
TEST(ScreenDialogs, ImportReadsNoPictureOutsideItsFolder)
{
    vqx_test::temp_dir home("scdlg-picture-");
    scdt_no_sites sites;
    struct {
        const char *bitmap;
        const char *kept;
    } cases[] = {{"tlo.png", "tlo.png"}, {"../../etc/passwd", ""}, {"/etc/passwd", ""}, {".ukryty", ""}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bitmap);
        const fs::path folder = home.path() / "Ekran";
        // The same screen.cfg is overwritten in each round. No tlo.png is ever written here, so
        // the first row shows that the name is kept on its form alone, without the picture being
        // there.
        scdt_write(folder / "screen.cfg", std::string("/options\nbitmap ") + c.bitmap + "\n");
        CDialogCollectiveImport dialog;
        dialog.m_sites = &sites;
        dialog.m_folder_path = QString::fromStdString(folder.string());
        dialog.m_folder_name = "Ekran";
        dialog.ReadScreenFolder();
        // A dropped picture does not make the screen unreadable; the state is the same as for the
        // good name.
        EXPECT_EQ(dialog.m_state, CDialogCollectiveImport::kNoSite);
        EXPECT_EQ(dialog.m_screen.picture_file, c.kept);
    }
}

// The dialog is centred on the control: 400 + 40/2 - 300/2 = 270. It goes above when the control's
// top lies more than the dialog's height plus 100 below the screen's top, here 300. So 301 gives
// 301 - 200 = 101, while 300 stays below at 300 + 40 = 340. Below means top plus height;
// QRect::bottom() would be one pixel less.
TEST(ScreenDialogs, ValueDialogAboveOrBelowItsControl)
{
    const QSize size(300, 200);
    struct {
        QRect control;
        int screen_top;
        QPoint at;
    } cases[] = {
        {QRect(100, 50, 100, 40), 0, QPoint(0, 90)},      // near the top: below
        {QRect(100, 400, 100, 40), 0, QPoint(0, 200)},    // lower: above
        {QRect(100, 300, 100, 40), 0, QPoint(0, 340)},    // exactly height + 100: still below
        {QRect(100, 301, 100, 40), 0, QPoint(0, 101)},    // one more: above
        {QRect(100, 400, 100, 40), 1000, QPoint(0, 440)}, // the top of a screen lower down
        {QRect(400, 400, 40, 40), 0, QPoint(270, 200)},   // centred on a narrow control
    };
    for (const auto &c : cases)
        EXPECT_EQ(ScreenValueDialogPlace(c.control, size, c.screen_top), c.at) << c.control.top();
}

TEST(ScreenDialogs, StoredVariableOfAMissingSiteStaysChoosableInViewMode)
{
    scdt_no_sites sites;
    // Runs once from view mode (0) and once from control mode (1); both must end in mode 0, as the
    // variable's site cannot be found to tell whether it may be controlled.
    for (int mode : {0, 1}) {
        CDialogCollectiveControlValue dialog;
        dialog.m_sites = &sites;
        dialog.m_record.SetVarName(0, "Daleko/user/T");
        dialog.m_record.var_control_mode = mode;
        // The starting values here and below are the opposite of what is expected, so the checks
        // fail if the look step never runs.
        int rows = -1;
        std::string chosen;
        bool view_on = true, control_on = true, view_checked = false;
        vqxw::message_box_script boxes;
        vqxw::dialog_script script({run()
                                        .fill(CDialogCollectiveControlValue::IDC_FILTER, "nic takiego")
                                        .look([&](vqxw::dialog &) {
                                            rows = dialog.List()->count();
                                            chosen = dialog.EntryName(dialog.List()->currentIndex());
                                            view_on = dialog.Control(CDialogCollectiveControlValue::IDC_VIEW)->isEnabled();
                                            control_on = dialog.Control(CDialogCollectiveControlValue::IDC_CONTROL)->isEnabled();
                                            view_checked =
                                                dialog.Control<QRadioButton>(CDialogCollectiveControlValue::IDC_VIEW)->isChecked();
                                        })
                                        .press(vqxw::IDOK)});
        ASSERT_EQ(dialog.DoModal(), vqxw::IDOK) << mode;
        // The filter matches nothing, yet the current choice stays listed and chosen.
        EXPECT_EQ(rows, 1);
        EXPECT_EQ(chosen, "Daleko/user/T");
        EXPECT_FALSE(view_on);
        EXPECT_FALSE(control_on);
        // Even a control that was in control mode comes back in view mode.
        EXPECT_TRUE(view_checked);
        // OK writes the record back even though the variable cannot be looked up: the name must
        // survive unchanged, or opening and confirming the dialog would lose the binding.
        EXPECT_EQ(dialog.m_record.GetVarName(0), "Daleko/user/T");
        EXPECT_EQ(dialog.m_record.var_control_mode, 0);
        EXPECT_TRUE(boxes.boxes().empty());
    }
}

TEST(ScreenDialogs, ValueDialogWithoutAVariableAsks)
{
    scdt_no_sites sites;
    CDialogCollectiveControlValue dialog;
    dialog.m_sites = &sites;
    dialog.m_record.var_control_mode = 0;
    vqxw::message_box_script boxes({vqxw::IDOK});
    // The first OK only raises the question and leaves the dialog open. The Cancel after it is
    // what ends DoModal, and the result proves it.
    vqxw::dialog_script script({run().press(vqxw::IDOK).press(vqxw::IDCANCEL)});
    EXPECT_EQ(dialog.DoModal(), vqxw::IDCANCEL);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("Wybierz nazwę zmiennej"));
}

// Offered are the variables with a name, except m_own_name, so that a variable cannot be picked as
// its own argument. Of the four in the configuration "Srednia" is the own name and number 4 has no
// name line, which leaves "Suma" and "Roznica".
TEST(ScreenDialogs, ParameterDialogOffersUserVariablesButNotItsOwn)
{
    CSiteConfig config;
    ASSERT_EQ(cfg_parse_text(config.Tree(), "/user_var/1\nname Suma\n/user_var/2\nname Srednia\n"
                                            "/user_var/3\nname Roznica\n/user_var/4\ninfo x\n"),
              0);
    // In the third row "su" matches only "Suma"; "Roznica" is listed because it is the current
    // choice. In the last row nothing matches and nothing is chosen, so the list is empty.
    struct {
        const char *parameter;
        const char *variable;
        const char *filter;
        std::vector<std::string> listed;
        std::string chosen;
        std::string parameter_shown;
    } cases[] = {
        {"X3", "", "", {"Suma", "Roznica"}, "", "X3"},
        {"X20", "Roznica", "", {"Suma", "Roznica"}, "Roznica", "X20"},
        // Lower case matches; the current choice stays listed.
        {"X1", "Roznica", "su", {"Suma", "Roznica"}, "Roznica", "X1"},
        {"X1", "", "zzz", {}, "", "X1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.parameter) + "/" + c.variable + "/" + c.filter);
        CDialogCollectiveFunctionAdd dialog;
        dialog.m_config = &config;
        dialog.m_own_name = "Srednia";
        dialog.m_parameter = c.parameter;
        dialog.m_variable = c.variable;
        std::vector<std::string> listed;
        std::string chosen;
        QString parameter;
        int parameters = 0;
        vqxw::dialog_script script({run()
                                        .fill(CDialogCollectiveFunctionAdd::IDC_FILTER, c.filter)
                                        .look([&](vqxw::dialog &) {
                                            for (int r = 0; r < dialog.List()->count(); ++r)
                                                listed.push_back(dialog.EntryName(r));
                                            // With no current choice nothing is selected, and
                                            // EntryName has to give an empty name for that index
                                            // too, as the first and last rows expect.
                                            chosen = dialog.EntryName(dialog.List()->currentIndex());
                                            auto *p = dialog.Control<QComboBox>(CDialogCollectiveFunctionAdd::IDC_PARAMETER);
                                            parameter = p->currentText();
                                            parameters = p->count();
                                        })
                                        .press(vqxw::IDCANCEL)});
        dialog.DoModal();
        EXPECT_EQ(listed, c.listed);
        EXPECT_EQ(chosen, c.chosen);
        EXPECT_EQ(parameter.toStdString(), c.parameter_shown);
        // The filter narrows the variables only; the parameter list keeps its 20 entries in every
        // row.
        EXPECT_EQ(parameters, 20);
    }

    // OK: without a variable it asks; with one it gives the plain name and the parameter.
    CDialogCollectiveFunctionAdd dialog;
    // m_own_name is left unset here, so all three named variables are listed and index 2 in the
    // script is "Roznica". With "Srednia" excluded the list would end at index 1.
    dialog.m_config = &config;
    dialog.m_parameter = "X2";
    vqxw::message_box_script boxes({vqxw::IDOK});
    // The first OK meets an empty choice and raises the box, the dialog stays open, a variable is
    // selected, and the second OK closes it.
    vqxw::dialog_script script({run()
                                    .press(vqxw::IDOK)
                                    .look([&](vqxw::dialog &) { dialog.List()->setCurrentIndex(2); })
                                    .press(vqxw::IDOK)});
    ASSERT_EQ(dialog.DoModal(), vqxw::IDOK);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("Wybierz nazwę zmiennej"));
    EXPECT_EQ(dialog.m_variable, "Roznica");
    EXPECT_EQ(dialog.m_parameter, "X2");
}

// Both slots must be filled before the test starts; it only asks them and sets nothing itself.
TEST(ScreenDialogs, RegistrationSetsTheChoiceSlots)
{
    EXPECT_TRUE(screen_choose_variable.available());
    EXPECT_TRUE(srvcfg_function_arg_dialog.available());
}

// A failed store or picture leaves the dialog open and the folder in place: the screen is never
// half imported on this side.
TEST(ScreenDialogs, ImportFailuresKeepTheFolder)
{
    // Declared before the site that keeps a pointer to it, so it is destroyed after the site.
    scdt_site_host host;
    // IsConnected is fixed to true, so the import goes on to its store step with no server behind
    // it; the transfer functions below stand in for the traffic.
    scdt_online_site site;
    site.SetHost(&host);
    ASSERT_TRUE(site.Init("Zaklad", "Hala", "inet:tcp/127.0.0.1/9", "", "", SITE_CONNECT_MANUAL, false));
    scdt_one_site sites;
    sites.site = &site;
    vqx_test::temp_dir home("scdlg-fail-");
    const fs::path folder = home.path() / "Obraz";
    {
        CCollectiveScreen found;
        found.name = "Obraz";
        found.picture_file = "tlo.png";
        // The variable's first part is the name given to site.Init, which lets the dialog tie the
        // folder to this site; without a match the state could not be kSiteFound.
        found.records.push_back(screen_test_label(1, "Zaklad/T"));
        // A fatal failure inside a helper ends only the helper, so this wrapper is needed to stop
        // the test when the folder was not written.
        ASSERT_NO_FATAL_FAILURE(screen_test_save_folder(folder, found));
    }
    scdt_write(folder / "tlo.png", "PNG");
    // The store comes first, and when it fails no picture is sent and no box is shown by the
    // dialog. When the picture fails after a good store, the dialog adds its own box. In both rows
    // show_error is called once.
    struct {
        const char *what;
        int store_rc, send_rc;
        std::vector<QString> boxes;
        int sent;
    } cases[] = {
        {"store refused", 5, 0, {}, 0},
        {"picture refused", 0, 5, {QStringLiteral("Błąd w trakcie kopiowania pliku tła")}, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Declared before the dialog because the transfer functions write to them by reference and
        // must not outlive them.
        int errors = 0, sent = 0;
        std::string stored, remote, local;
        CDialogCollectiveImport dialog;
        dialog.m_sites = &sites;
        dialog.m_folder_path = QString::fromStdString(folder.string());
        dialog.m_folder_name = "Obraz";
        dialog.m_backup_dir = QString::fromStdString((home.path() / "backup").string());
        // The dialog asks for the transfer of the chosen site, and each function returns 0 for
        // success. The codes from the row make one step fail at a time.
        dialog.m_transfer = [&](CSite *) {
            screen_list_transfer_t t;
            t.store = [&](const std::string &name, const std::vector<std::string> &, cfg_node_t *) {
                stored = name;
                return c.store_rc;
            };
            t.send_file = [&](uint8_t kind, const std::string &r, const std::string &l) {
                EXPECT_EQ(kind, 2);
                remote = r, local = l, ++sent;
                return c.send_rc;
            };
            t.show_error = [&] { ++errors; };
            return t;
        };
        dialog.ReadScreenFolder();
        ASSERT_EQ(dialog.m_state, CDialogCollectiveImport::kSiteFound);
        // More answers than boxes are prepared, so an unexpected second box is recorded and fails
        // the comparison of texts below.
        vqxw::message_box_script boxes({vqxw::IDOK, vqxw::IDOK});
        vqxw::dialog_script script({run().fill(CDialogCollectiveImport::IDC_NAME, "Nowy").press(vqxw::IDOK)});
        EXPECT_NE(dialog.DoModal(), vqxw::IDOK);
        EXPECT_EQ(stored, "Nowy");
        EXPECT_EQ(errors, 1);
        EXPECT_EQ(sent, c.sent);
        if (c.sent > 0) {
            // The remote name uses the name typed in the dialog, not the folder's "Obraz", and a
            // backslash as separator. The local path still points into the old folder.
            EXPECT_EQ(remote, "Nowy\\tlo.png");
            EXPECT_EQ(local, (folder / "tlo.png").string());
        }
        std::vector<QString> texts;
        for (const auto &b : boxes.boxes())
            texts.push_back(b.text);
        EXPECT_EQ(texts, c.boxes);
        // The second row imports from this same folder, so it also depends on the first failure
        // having left it whole.
        EXPECT_TRUE(fs::exists(folder / "screen.cfg"));
        // Not even a copy may exist: the recycling starts only after both the store and the
        // picture have succeeded.
        EXPECT_FALSE(fs::exists(home.path() / "backup"));
    }
    // Called once after both rows, while the site is still alive.
    ForgetScreenList(site);
}
