// The configuration wizard's profile pages: which names the export and the import refuse, what
// the profile file holds (the four profile sections, each only when the client has it), how an
// import merges (the file's keys win, the client's own keys stay, other sections untouched),
// and the pages' own run: an empty field, an existing target, the summary that ends the path.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>

#include <filesystem>
#include <string>
#include <vector>

#include "common/cfg.h"
#include "controls/client_config.h"
#include "shell/config_wizard.h"
#include "shell/config_wizard_profiles.h"
#include "ui/dialog.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "vqx_test.h"
#include "wizard_host_fake.h"

namespace fs = std::filesystem;

namespace {

// A client configuration at dir/name with a graph and a report profile (no histogram, no map),
// a server and an option.
std::string cfgprof_client(const fs::path &dir, const char *name, const char *graph_colour)
{
    const std::string file = (dir / name).string();
    CClientConfig c;
    EXPECT_EQ(c.Load(file.c_str(), false), 0);
    EXPECT_EQ(cfg_set_string_at(c.Tree(), "profiles/graph/Hala", "colour", graph_colour), 0);
    EXPECT_EQ(cfg_set_string_at(c.Tree(), "profiles/graph/Hala/series/1", "var", "T1"), 0);
    EXPECT_EQ(cfg_set_string_at(c.Tree(), "profiles/report", "name", "Dzienny"), 0);
    EXPECT_EQ(cfg_set_string_at(c.Tree(), "site/1", "path", "local:"), 0);
    EXPECT_EQ(c.Save(true), 0);
    return file;
}

std::string cfgprof_value(const cfg_node_t *tree, const char *path, const char *key)
{
    const char *v = cfg_get_value_at(tree, path, key);
    return v != nullptr ? v : "(none)";
}

QString cfgprof_text(unsigned id)
{
    return vqxw::load_string(id);
}

} // namespace

TEST(ConfigWizardProfiles, ExportRefusesReservedNamesAndWritesOnlyTheProfiles)
{
    vqx_test::temp_dir dir("cfgprof-");
    CClientConfig client;
    ASSERT_EQ(client.Load(cfgprof_client(dir.path(), "vqxc.cfg", "red").c_str(), false), 0);
    const std::string out = dir.path().string();
    struct export_case {
        const char *name;
        QString path;
        QString box; // empty: written
    };
    const export_case cases[] = {
        {"the client's file name", QString::fromStdString(out + "/vqxc.cfg"), cfgprof_text(4074)},
        {"the server's file name", QString::fromStdString(out + "/vqxs.cfg"), cfgprof_text(4074)},
        {"no folder in the path", QStringLiteral("profile.cfg"), cfgprof_text(4073)},
        {"a backslash path names its file after the backslash", QString::fromStdString(out + "/a\\vqxc.cfg"),
         cfgprof_text(4074)},
        {"the name in capitals is another name", QString::fromStdString(out + "/VQXC.CFG"), QString()},
        {"a folder that is not there", QString::fromStdString(out + "/none/p.cfg"), QStringLiteral("p.cfg")},
    };
    for (const export_case &c : cases) {
        SCOPED_TRACE(c.name);
        vqxw::message_box_script boxes;
        const bool written = ConfigWizardExportProfiles(client, c.path, nullptr);
        EXPECT_EQ(written, c.box.isEmpty());
        if (c.box.isEmpty()) {
            EXPECT_TRUE(boxes.boxes().empty());
        } else {
            ASSERT_EQ(boxes.boxes().size(), 1u);
            EXPECT_TRUE(boxes.boxes()[0].text.contains(c.box)) << boxes.boxes()[0].text.toStdString();
        }
        if (!written && c.path.endsWith(QLatin1String("vqxs.cfg"))) {
            EXPECT_FALSE(fs::exists(c.path.toStdString()));
        }
    }
    // The file holds the graph and report profiles whole, and nothing else (no empty map or
    // histogram section, no server list).
    cfg_node_t file;
    cfg_init(&file);
    ASSERT_EQ(cfg_load(&file, (out + "/VQXC.CFG").c_str()), 0);
    EXPECT_EQ(cfgprof_value(&file, "profiles/graph/Hala", "colour"), "red");
    EXPECT_EQ(cfgprof_value(&file, "profiles/graph/Hala/series/1", "var"), "T1");
    EXPECT_EQ(cfgprof_value(&file, "profiles/report", "name"), "Dzienny");
    for (const char *absent : {"profiles/histogram", "profiles/map", "site", "options"})
        EXPECT_EQ(cfg_find_node(&file, nullptr, absent), nullptr) << absent;
    cfg_destroy(&file);
}

TEST(ConfigWizardProfiles, ImportMergesTheFileIntoTheClientAndSavesIt)
{
    vqx_test::temp_dir dir("cfgprof-");
    fs::create_directories(dir.path() / "other");
    // Another installation's client file: its graph profile in another colour with a key of
    // its own, and a map profile; its server list must not come over.
    const std::string theirs = cfgprof_client(dir.path() / "other", "vqxc.cfg", "blue");
    {
        CClientConfig c;
        ASSERT_EQ(c.Load(theirs.c_str(), false), 0);
        ASSERT_EQ(cfg_set_string_at(c.Tree(), "profiles/graph/Hala", "width", "3"), 0);
        ASSERT_EQ(cfg_set_string_at(c.Tree(), "profiles/map/Plan", "zoom", "12"), 0);
        ASSERT_EQ(cfg_set_string_at(c.Tree(), "site/1", "path", "inet:tcp/elsewhere"), 0);
        ASSERT_EQ(c.Save(true), 0);
    }
    const std::string mine = cfgprof_client(dir.path(), "vqxc.cfg", "red");
    {
        CClientConfig c;
        ASSERT_EQ(c.Load(mine.c_str(), false), 0);
        ASSERT_EQ(cfg_set_string_at(c.Tree(), "profiles/graph/Hala", "mine", "1"), 0);
        ASSERT_EQ(c.Save(true), 0);
    }
    const std::string plain = (dir.path() / "plain.cfg").string();
    {
        cfg_node_t t;
        cfg_init(&t);
        ASSERT_EQ(cfg_set_string_at(&t, "options", "x", "1"), 0);
        ASSERT_EQ(cfg_save(&t, plain.c_str()), 0);
        cfg_destroy(&t);
    }
    const std::string server = (dir.path() / "vqxs.cfg").string();
    fs::copy_file(plain, server);

    struct import_case {
        const char *name;
        std::string path;
        QString box; // empty: merged
    };
    const import_case cases[] = {
        {"the server's file", server, cfgprof_text(4075)},
        {"a file that is not there", (dir.path() / "gone.cfg").string(), QStringLiteral("gone.cfg")},
        {"a file without profiles", plain, QString()},
        {"another installation's client file", theirs, QString()},
    };
    CClientConfig client;
    ASSERT_EQ(client.Load(mine.c_str(), false), 0);
    for (const import_case &c : cases) {
        SCOPED_TRACE(c.name);
        vqxw::message_box_script boxes;
        EXPECT_EQ(ConfigWizardImportProfiles(client, QString::fromStdString(c.path), nullptr), c.box.isEmpty());
        if (c.box.isEmpty()) {
            EXPECT_TRUE(boxes.boxes().empty());
        } else {
            ASSERT_EQ(boxes.boxes().size(), 1u);
            EXPECT_TRUE(boxes.boxes()[0].text.contains(c.box)) << boxes.boxes()[0].text.toStdString();
        }
    }
    // What reached the client's file: the file's keys over the client's, the client's own
    // keys kept, the map profile added, the server list and options untouched.
    CClientConfig saved;
    ASSERT_EQ(saved.Load(mine.c_str(), false), 0);
    EXPECT_EQ(cfgprof_value(saved.Tree(), "profiles/graph/Hala", "colour"), "blue");
    EXPECT_EQ(cfgprof_value(saved.Tree(), "profiles/graph/Hala", "width"), "3");
    EXPECT_EQ(cfgprof_value(saved.Tree(), "profiles/graph/Hala", "mine"), "1");
    EXPECT_EQ(cfgprof_value(saved.Tree(), "profiles/map/Plan", "zoom"), "12");
    EXPECT_EQ(cfgprof_value(saved.Tree(), "site/1", "path"), "local:");
    EXPECT_EQ(cfgprof_value(saved.Tree(), "options", "x"), "(none)");
}

// The pages in the wizard, on the application's own client configuration: "Dalej >" with no
// file, a chosen target that exists, then a new one; the path ends on its summary, where only
// "Zakończ" is left.
TEST(ConfigWizardProfiles, ThePagesRunTheirPathToTheSummary)
{
    ConfigWizardAddProfilePages();
    // (The set-up path's finish page, registered with them, is the frame's last page, so the
    // profile pages are not taken for the end of the wizard.)
    vqx_test::temp_dir dir("cfgprof-");
    const std::string mine = cfgprof_client(dir.path(), "vqxc.cfg", "red");
    const std::string wizard_copy = (dir.path() / "wizard.cfg").string();
    fs::copy_file(mine, wizard_copy);
    const std::string target = (dir.path() / "profile.cfg").string();
    ASSERT_EQ(GetClientConfig()->Load(mine.c_str(), false), 0);
    struct page_case {
        const char *name;
        config_wizard_action_t action;
        unsigned page;
        std::vector<std::string> chosen; // one per "..." press
        int summary;
        QString last_box;
    };
    const page_case cases[] = {
        {"export", CONFIG_WIZARD_PROFILES_EXPORT, CONFIG_WIZARD_PAGE_PROFILES_EXPORT, {mine, target},
         CONFIG_WIZARD_PAGE_EXPORT_SUMMARY, cfgprof_text(4072)},
        {"import of what was exported", CONFIG_WIZARD_PROFILES_IMPORT, CONFIG_WIZARD_PAGE_PROFILES_IMPORT,
         {(dir.path() / "gone.cfg").string(), target}, CONFIG_WIZARD_PAGE_IMPORT_SUMMARY, cfgprof_text(4070)},
    };
    for (const page_case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> choices = c.chosen;
        size_t next_choice = 0;
        ConfigWizardSetProfileChooser([&](QWidget *, bool) {
            return next_choice < choices.size() ? QString::fromStdString(choices[next_choice++]) : QString();
        });
        CDialogConfigWizard wizard(nullptr, clientwin_test::wizard_host_without_sites(), wizard_copy);
        int page_after_empty = 0, page_at_end = 0;
        QString field_after_first, field_after_second;
        bool cancel_on = true, finish_on = false, back_on = true, focus_to_button = false;
        auto field = [](vqxw::dialog &d) {
            return d.Control<QLineEdit>(CDialogConfigWizardStepProfiles::IDC_PATH)->text();
        };
        vqxw::dialog_script::run user;
        user.check(CDialogConfigWizardStepAction::kRadio[c.action], true)
            .press(CDialogConfigWizard::IDC_NEXT)
            .press(CDialogConfigWizard::IDC_NEXT)
            .look([&](vqxw::dialog &d) { page_after_empty = static_cast<CDialogConfigWizard &>(d).GetActivePage()->Id(); })
            .look([&](vqxw::dialog &d) {
                // The path takes no typing: the focus it gets goes on to "...".
                CNewWizPage *page = static_cast<CDialogConfigWizard &>(d).GetActivePage();
                QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
                QCoreApplication::sendEvent(page->Control<QLineEdit>(CDialogConfigWizardStepProfiles::IDC_PATH), &in);
                focus_to_button =
                    page->focusWidget() == page->Control<QPushButton>(CDialogConfigWizardStepProfiles::IDC_CHOOSE);
            })
            .press(CDialogConfigWizardStepProfiles::IDC_CHOOSE)
            .look([&](vqxw::dialog &d) { field_after_first = field(d); })
            .press(CDialogConfigWizardStepProfiles::IDC_CHOOSE)
            .look([&](vqxw::dialog &d) { field_after_second = field(d); })
            .press(CDialogConfigWizard::IDC_NEXT)
            .look([&](vqxw::dialog &d) {
                auto &w = static_cast<CDialogConfigWizard &>(d);
                page_at_end = w.GetActivePage()->Id();
                cancel_on = w.CancelButton()->isEnabled();
                finish_on = w.FinishButton()->isEnabled();
                back_on = w.BackButton()->isEnabled();
            })
            .press(CDialogConfigWizard::IDC_FINISH);
        vqxw::message_box_script boxes;
        vqxw::dialog_script script{user};
        EXPECT_EQ(wizard.DoModal(), CNewWizDialog::kFinishResult);
        EXPECT_EQ(page_after_empty, static_cast<int>(c.page));
        EXPECT_TRUE(focus_to_button);
        // The export refuses an existing file (the field stays empty); the import takes only a
        // file that is there.
        EXPECT_EQ(field_after_first, QString());
        EXPECT_EQ(field_after_second, QString::fromStdString(target));
        EXPECT_EQ(page_at_end, c.summary);
        EXPECT_FALSE(cancel_on);
        EXPECT_TRUE(finish_on);
        EXPECT_FALSE(back_on);
        ASSERT_FALSE(boxes.boxes().empty());
        EXPECT_EQ(boxes.boxes().front().text, cfgprof_text(4070));
        EXPECT_EQ(boxes.boxes().back().text, c.last_box);
    }
    ConfigWizardSetProfileChooser({});
    // The exported file came back into the application's configuration file.
    CClientConfig saved;
    ASSERT_EQ(saved.Load(mine.c_str(), false), 0);
    EXPECT_EQ(cfgprof_value(saved.Tree(), "profiles/graph/Hala", "colour"), "red");
    EXPECT_EQ(cfgprof_value(saved.Tree(), "site/1", "path"), "local:");
    GetClientConfig()->Load(nullptr, false); // the application's file again
}

// The finish page offers the sheets only for a server being set up.
TEST(ConfigWizardProfiles, TheFinishPageNeedsAServerForItsSheets)
{
    ConfigWizardAddProfilePages();
    vqx_test::temp_dir dir("cfgprof-");
    const std::string copy = cfgprof_client(dir.path(), "vqxc.cfg", "red");
    CDialogConfigWizard wizard(nullptr, clientwin_test::wizard_host_without_sites(), copy);
    bool shown = false, basic_on = true, advanced_on = true;
    vqxw::dialog_script::run user;
    user.look([&](vqxw::dialog &d) {
            auto &w = static_cast<CDialogConfigWizard &>(d);
            CNewWizPage *finish = w.FindPage(CONFIG_WIZARD_PAGE_FINISH);
            ASSERT_NE(finish, nullptr);
            EXPECT_EQ(finish, w.GetLastPage());
            shown = w.ActivatePage(finish);
            basic_on = finish->findChild<QPushButton *>(QStringLiteral("basic_button"))->isEnabled();
            advanced_on = finish->findChild<QPushButton *>(QStringLiteral("advanced_button"))->isEnabled();
        })
        .press(vqxw::IDCANCEL);
    vqxw::dialog_script script{user};
    wizard.DoModal();
    EXPECT_TRUE(shown);
    EXPECT_FALSE(basic_on);
    EXPECT_FALSE(advanced_on);
}
