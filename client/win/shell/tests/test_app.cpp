// The application object: start-up and shut-down order, directories, language, titles, the
// date check, the document templates and the hand-over between two starts.
#include <gtest/gtest.h>

#include "site/progress_dialog.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMdiArea>
#include <QSettings>
#include <QWidget>
#include <climits>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "controls/app_warning.h"
#include "controls/client_config.h"
#include "controls/controls_string_ids.h"
#include "shell/app.h"
#include "shell/shell_string_ids.h"
#include "shell/single_instance.h"
#include "ui/message.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "fake_service_runner.h"
#include "no_service_runner.h"
#include "vqx_test.h"

namespace fs = std::filesystem;

namespace {

// A program folder in a scratch directory, and an application whose hooks stay inside it.
class clapp_app : public ::testing::Test {
  public:
    // The client configuration is shared by the whole program, so the version switch is set here
    // for each test, whatever an earlier one left. The marks folder is apart from the program
    // folder, and every application of one test uses the same two.
    clapp_app() : dir("clapp-app-") {
        prog = dir.path() / "prog";
        marks = dir.path() / "marks";
        fs::create_directories(prog);
        fs::create_directories(marks);
        GetClientConfig()->m_showVersion = 1;
    }

    // Gives an application that is not started yet. Its hooks refer to this fixture, so it must
    // not outlive the test, and two applications made in one test share the step list, the clock
    // and the mark folder, which lets them meet as two starts of one user.
    std::unique_ptr<CApp> make_app(const std::string &user = "tester") {
        auto app = std::make_unique<CApp>();
        CAppHooks &h = app->Hooks();
        // Start-up and shut-down report each step by name here; the tests compare this list to
        // prove the order and to see where a start stopped.
        h.trace = [this](const char *step) { steps.push_back(step); };
        h.service_runner = &no_service;
        QString program = QString::fromStdString((prog / "vqxcwin").string());
        h.program_path = [program] { return program; };
        // Reads the fixture's clock at the time of the call, so a test may change now and clock_ok
        // after the application is made.
        h.current_time = [this](int64_t *t) {
            *t = now;
            return clock_ok;
        };
        h.user_name = [user] { return QString::fromStdString(user); };
        QString mark_dir = QString::fromStdString(marks.string());
        h.mark_dir = [mark_dir] { return mark_dir; };
        // Notes the folder and reports success without moving the test program's own working
        // directory.
        h.set_working_dir = [this](const QString &d) {
            working_dir = d.toStdString();
            return true;
        };
        h.ask_language = [this] {
            ++language_asked;
            return QString::fromStdString(language_answer);
        };
        // The brackets mark an entry made by a hook, to tell it from the steps the application
        // traces itself.
        h.run_wizard = [this] { steps.push_back("(wizard ran)"); };
        return app;
    }

    // Replaces a file that is already there. Binary mode keeps the line ends as given, which the
    // dir.cfg rows with a carriage return depend on.
    void write(const fs::path &p, const std::string &text) {
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }

    void set_language(const fs::path &settings, const char *value) {
        QSettings s(QString::fromStdString(settings.string()), QSettings::IniFormat);
        s.setValue(QStringLiteral("Install/Language"), QString::fromUtf8(value));
        // Puts the value into the file at once, before the application under test reads it.
        s.sync();
    }

    // Declared before the other members, so the scratch folder is the last of them to be
    // destroyed.
    vqx_test::temp_dir dir;
    clientwin_test::no_service_runner no_service;
    fs::path prog, marks;
    std::vector<std::string> steps;
    std::string working_dir;
    // Far enough below the 2038 limit of the date check that a normal start shows no box.
    int64_t now = 1700000000;
    bool clock_ok = true;
    int language_asked = 0;
    std::string language_answer;
};

// The hand-over comes before the directories and the configuration, so a second start that passes
// its file on ends without loading either. The mark is taken later, at "single_instance", once the
// main window exists and the date is checked.
const std::vector<std::string> clapp_startup_steps = {
    "libraries",     "registrations",     "command_line", "hand_over",  "splash",    "directories",
    "configuration", "templates",         "main_frame", "system_date", "single_instance",
    "help",          "working_directory", "sites",      "wizard",      "(wizard ran)",
    "warnings",      "preview",           "open_file",  "started"};
// The sites are disconnected first, before the database layer goes: their local caches write
// what they hold at their close.
const std::vector<std::string> clapp_exit_steps = {"exit_sites",     "(sites removed)",
                                                   "exit_language",  "exit_mark",
                                                   "exit_libraries", "exit_framework"};

TEST_F(clapp_app, StartsAndEndsInOrder) {
    // Collects the message boxes shown while it lives, so that the empty list below proves the
    // start was silent.
    vqxw::message_box_script boxes;
    auto app = make_app();
    app->Hooks().remove_sites = [this] { steps.push_back("(sites removed)"); };
    ASSERT_TRUE(app->InitInstance({}));
    EXPECT_EQ(steps, clapp_startup_steps);
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_NE(app->MainFrame(), nullptr);
    EXPECT_TRUE(app->SingleInstance()->HoldsMark());
    EXPECT_NE(app->LocalService(), nullptr);
    {
        // Wait dialogs run over the main window, which knows of them meanwhile.
        CDialogProgress dialog;
        CMainFrame *frame = app->MainFrame();
        // The frame comes back as the untyped first argument. Execute returns what this function
        // returns, so 5 means the frame knew of the running dialog and 6 that it did not.
        const int result = dialog.Execute(
            [](void *d, const vqxs_host_sink_t *) -> int {
                return static_cast<CMainFrame *>(d)->IsProgressRunning() ? 5 : 6;
            },
            frame, 0, false);
        EXPECT_EQ(result, 5);
        EXPECT_FALSE(frame->IsProgressRunning());
    }
    // The start-up warnings can be shown: the main window is asked to show them.
    uint32_t warning_id = 0;
    // Looks for a set-up warning that belongs to no site; 0 stays when there is none, and the
    // ASSERT then stops the test before Show is asked for an entry that does not exist.
    for (const CAppWarning::Entry &e : GetAppWarning()->Snapshot())
        if (e.site == nullptr && e.category == APP_WARNING_SETUP) warning_id = e.id;
    ASSERT_NE(warning_id, 0u);
    EXPECT_TRUE(GetAppWarning()->Show(warning_id, false));

    // Drops the start-up steps, so that the list compared below holds the shut-down alone.
    steps.clear();
    // The exit code given must come back unchanged.
    EXPECT_EQ(app->ExitInstance(7), 7);
    EXPECT_EQ(steps, clapp_exit_steps);
    EXPECT_EQ(app->MainFrame(), nullptr);
    EXPECT_FALSE(app->SingleInstance()->HoldsMark());
    // The same warning could be shown a moment ago; after the exit there is no main window left to
    // show it.
    EXPECT_FALSE(GetAppWarning()->Show(warning_id, false));
    // The local service's control went with the instance: asked now, the application asks the
    // runner its hooks hold, not the one it was started with (which may be gone).
    EXPECT_EQ(app->LocalService(), nullptr);
    fake_service_runner running;
    running.words = {"active"};
    app->Hooks().service_runner = &running;
    EXPECT_TRUE(app->IsHostRunning());
    // The single query proves that the answer came from the new runner and was not remembered from
    // the start.
    EXPECT_EQ(running.queries.size(), 1u);
}

// Each row spoils one step through arrange and expects the start to stop right there. A step is
// traced even when it fails, so the last entry names the culprit. The first row puts a folder
// where the configuration file belongs, which cannot be read as a file.
TEST_F(clapp_app, StartStopsAtTheFailingStep) {
    struct row {
        const char *name;
        std::function<void(clapp_app &, CAppHooks &)> arrange;
        const char *last_step;
        unsigned box; // string id of the box shown, 0 for none
    } rows[] = {
        // The configuration's own read error box is the only one.
        {"configuration unreadable",
         [](clapp_app &t, CAppHooks &) { fs::create_directories(t.prog / "vqxc.cfg"); },
         "configuration", vqxw::IDS_CONFIG_READ_ERROR},
        {"no main window",
         [](clapp_app &, CAppHooks &h) {
             h.create_main_frame = [](CMainFrameHost *) { return nullptr; };
         },
         "main_frame", 0},
        {"clock unreadable", [](clapp_app &t, CAppHooks &) { t.clock_ok = false; }, "system_date",
         vqxw::IDS_APP_DATE_ERROR},
        {"sites fail", [](clapp_app &, CAppHooks &h) { h.load_sites = [] { return 1; }; }, "sites",
         0},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        steps.clear();
        // Undoes what earlier rows leave behind. Without this the clock row would make the sites
        // row stop at "system_date", and the folder named vqxc.cfg would stop every later row at
        // "configuration".
        clock_ok = true;
        fs::remove_all(prog / "vqxc.cfg");
        vqxw::message_box_script boxes;
        auto app = make_app();
        // Runs after make_app, so that a row's hook replaces the default one.
        r.arrange(*this, app->Hooks());
        EXPECT_FALSE(app->InitInstance({}));
        // InitInstance also returns false after a hand-over; this tells a failure from that.
        EXPECT_FALSE(app->HandedOver());
        ASSERT_FALSE(steps.empty());
        EXPECT_EQ(steps.back(), r.last_step);
        auto shown = boxes.boxes();
        if (r.box == 0) {
            EXPECT_TRUE(shown.empty());
        } else {
            ASSERT_EQ(shown.size(), 1u);
            // The text up to its first argument.
            EXPECT_TRUE(
                shown[0].text.startsWith(vqxw::load_string(r.box).section(QLatin1Char('%'), 0, 0)))
                << shown[0].text.toStdString();
        }
        app->ExitInstance();
    }
}

TEST_F(clapp_app, SecondClientOfTheUserStopsWithTheMessage) {
    vqxw::message_box_script boxes;
    // The other client holds the mark but takes no hand-over (its socket is gone).
    CSingleInstance holder(QString::fromStdString(marks.string()), QStringLiteral("tester"));
    // The false answer also means that holder has now taken the mark, in the same folder and for
    // the same user name as the application below.
    ASSERT_FALSE(holder.IsAnotherInstanceRunning(false));
    // With the socket in place the start would end at "hand_over" without a box. With it gone the
    // hand-over fails, the start goes on, and the held mark stops it at "single_instance".
    fs::remove(fs::path(holder.SocketPath().toStdString()));

    auto app = make_app();
    EXPECT_FALSE(app->InitInstance({}));
    EXPECT_EQ(steps.back(), "single_instance");
    auto shown = boxes.boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, QString::fromUtf8(u8"Program VQX jest już uruchomiony w innym oknie "
                                               u8"lub na koncie innego użytkownika."));
    EXPECT_EQ(shown[0].type, vqxw::MB_OK | vqxw::MB_ICONWARNING);
    app->ExitInstance();
}

TEST_F(clapp_app, DateCheck) {
    // The warning begins 365 days (31536000 s) before the largest 32-bit time. 2147483647 -
    // 31536000 = 2115947647 is still quiet and 2115947648 shows the box, yet the check passes; an
    // unreadable clock is the one case that fails it.
    struct row {
        bool ok;
        int64_t now;
        bool result;
        unsigned box;
    } rows[] = {
        {true, 1700000000, true, 0},
        {true, INT32_MAX - 31536000, true, 0},
        {true, INT32_MAX - 31536000 + 1, true, vqxw::IDS_APP_DATE_2038},
        {false, 0, false, vqxw::IDS_APP_DATE_ERROR},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.now);
        vqxw::message_box_script boxes;
        auto app = make_app();
        // Set after make_app, which works because the clock hook reads these members when it is
        // called.
        clock_ok = r.ok;
        now = r.now;
        EXPECT_EQ(app->CheckSystemDate(), r.result);
        auto shown = boxes.boxes();
        ASSERT_EQ(shown.size(), r.box != 0 ? 1u : 0u);
        if (r.box != 0) {
            EXPECT_EQ(shown[0].text, vqxw::load_string(r.box));
            // Both boxes carry the error icon, also the 2038 one that lets the program go on.
            EXPECT_EQ(shown[0].type, vqxw::MB_OK | vqxw::MB_ICONERROR);
        }
    }
    EXPECT_EQ(vqxw::load_string(vqxw::IDS_APP_DATE_2038),
              QString::fromUtf8(u8"Obecna wersja programu VQX jest wspierana do 19.01.2038. "
                                u8"Należy zaktualizować program VQX."));
}

// Covers the two layouts. Without a usable first line in dir.cfg everything lies flat in the
// program folder; with one, the files spread over etc, data, doc and the other subfolders of the
// folder named. An empty first line counts as none, even when a path follows on the second.
TEST_F(clapp_app, DirectoriesFromDirCfg) {
    struct row {
        const char *name;
        const char *content;  // nullptr: no dir.cfg
        std::string data_dir; // "" : the program directory
    } rows[] = {
        {"no file", nullptr, ""},
        {"empty file", "", ""},
        {"empty first line", "\n/srv/vqx\n", ""},
        {"line feed", "/srv/vqx\n", "/srv/vqx"},
        {"no line feed", "/srv/vqx", "/srv/vqx"},
        {"carriage return", "/srv/vqx\r\n", "/srv/vqx"},
        {"second line ignored", "/srv/vqx\n/other\n", "/srv/vqx"},
        {"only one line feed removed", "/srv/vqx \n", "/srv/vqx "},
    };
    const QString p = QString::fromStdString(prog.string());
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        fs::remove(prog / "dir.cfg");
        if (r.content != nullptr) write(prog / "dir.cfg", r.content);
        auto app = make_app();
        // The directories must be loaded first, since the help file's path is built from them. No
        // row stores a language, and the help name comes out as the Polish one.
        app->LoadDirectories();
        app->InitHelpFile();
        if (r.data_dir.empty()) {
            EXPECT_EQ(app->DataDir(), p);
            // The value runs against the name: it is true when data and program share one folder
            // and false when dir.cfg names another.
            EXPECT_TRUE(app->SeparateData());
            EXPECT_EQ(app->ClientConfigPath(), p + "/vqxc.cfg");
            for (int i = 0; i < APP_PATH_COUNT; ++i)
                EXPECT_EQ(app->Path(i), p) << app_path_name(i);
            EXPECT_EQ(app->ServerConfigPath(), p + "/vqxs.cfg");
            EXPECT_EQ(app->WorkingDirectory(), p);
            EXPECT_EQ(app->HelpFilePath(), p + "/vqx_pl.chm");
        } else {
            QString d = QString::fromStdString(r.data_dir);
            EXPECT_EQ(app->DataDir(), d);
            EXPECT_FALSE(app->SeparateData());
            EXPECT_EQ(app->ClientConfigPath(), d + "/etc/vqxc.cfg");
            EXPECT_EQ(app->Path(APP_PATH_ETC), d + "/etc");
            EXPECT_EQ(app->Path(APP_PATH_USER_SCREENS), d + "/user_screens");
            EXPECT_EQ(app->Path(APP_PATH_LOCALE), d + "/locale");
            EXPECT_EQ(app->ServerConfigPath(), d + "/etc/vqxs.cfg");
            EXPECT_EQ(app->WorkingDirectory(), d + "/data");
            EXPECT_EQ(app->HelpFilePath(), d + "/doc/vqx_pl.chm");
        }
        // Before any file is opened, the last data folder is the data directory itself, in both
        // layouts.
        EXPECT_EQ(app->LastDataFolder(), app->DataDir());
    }
}

TEST_F(clapp_app, DirCfgLineIsCutAt260Characters) {
    std::string line;
    // 300 characters and a line feed go in. The line is still accepted, but its first 260
    // characters are all that is kept.
    ASSERT_TRUE(app_dir_cfg_line(std::string(300, 'a') + "\n", &line));
    EXPECT_EQ(line.size(), 260u);
}

// The smallest translation file Qt loads: its magic and no sections.
void clapp_write_qm(const fs::path &p) {
    static const unsigned char magic[] = {0x3C, 0xB8, 0x64, 0x18, 0xCA, 0xEF, 0x9C, 0x95,
                                          0xCD, 0x21, 0x1C, 0xBF, 0x60, 0xA1, 0xBD, 0xDD};
    fs::create_directories(p.parent_path());
    // The stream is a temporary, so the file is written out and closed by the end of this
    // statement, before an application looks for it.
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char *>(magic), sizeof magic);
}

TEST_F(clapp_app, Language) {
    // The language code and the translation file are separate matters: "de" has a file that loads,
    // yet the code stays Polish, while "ru" has no file and still gives the Russian code, locale
    // and help. Chinese uses the English help file.
    struct row {
        const char *value;
        bool qm_file;
        int code;
        bool loaded;
        unsigned locale;
        const char *help;
    } rows[] = {
        {"pl", false, APP_LANG_PL, false, 0, "vqx_pl.chm"}, // no file: Polish, no error
        {"en", true, APP_LANG_EN, true, 0, "vqx_en.chm"},
        {"ru", false, APP_LANG_RU, false, 1049, "vqx_ru.chm"},
        {"cn", true, APP_LANG_CN, true, 2052, "vqx_en.chm"},
        {"de", true, APP_LANG_PL, true, 0, "vqx_pl.chm"},
        {"../en", true, APP_LANG_PL, false, 0, "vqx_pl.chm"}, // not a code: no file looked for
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.value);
        fs::remove_all(prog / "locale");
        if (r.qm_file) {
            // Without dir.cfg the locale path is the program folder itself, so for "cn" and "de"
            // this is the file that gets loaded. For "../en" the name leads into a subfolder that
            // is made here, so a file does exist and must still not be loaded.
            clapp_write_qm(prog / (std::string("vqxcwin_") + r.value + ".qm"));
            clapp_write_qm(prog / "locale" / "vqxcwin_en.qm");
        }
        // Overwrites the value of the row before, as all rows share one settings file.
        set_language(prog / "vqxcwin.ini", r.value);
        auto app = make_app();
        app->LoadDirectories();
        app->InitHelpFile();
        EXPECT_EQ(app->LanguageCode(), r.code);
        EXPECT_EQ(app->IsNotChinese(), r.code != APP_LANG_CN);
        EXPECT_EQ(app->LanguageLoaded(), r.loaded);
        EXPECT_EQ(app->ThreadLocale(), r.locale);
        EXPECT_TRUE(app->HelpFilePath().endsWith(QLatin1String(r.help)));
        // Takes this row's translation away again, so that the next one finds its own file or
        // none.
        fs::remove(prog / (std::string("vqxcwin_") + r.value + ".qm"));
    }
    // Qt's default locale belongs to the whole program, so it is set to the C locale for the tests
    // that follow.
    QLocale::setDefault(QLocale::c());
    // A stored value is enough to skip the question, even one that is not accepted as a code, such
    // as "../en".
    EXPECT_EQ(language_asked, 0);
}

TEST_F(clapp_app, NoLanguageYetAsksAndStoresTheAnswer) {
    language_answer = "ru";
    auto app = make_app();
    app->LoadDirectories();
    // The question is part of loading the directories, since the settings file's place must be
    // known first. The answer takes effect in this same start and is stored, as the check of the
    // file below shows.
    EXPECT_EQ(language_asked, 1);
    EXPECT_EQ(app->LanguageCode(), APP_LANG_RU);
    QSettings s(QString::fromStdString((prog / "vqxcwin.ini").string()), QSettings::IniFormat);
    EXPECT_EQ(s.value(QStringLiteral("Install/Language")).toString(), QStringLiteral("ru"));
    QLocale::setDefault(QLocale::c());
}

TEST(clapp_app_text, VersionAndTitle) {
    // A third number or beta of 0 is left out, each on its own: {3, 11, 0, 2} gives "3.11 beta 2"
    // and {3, 11, 4, 0} gives "3.11.4".
    struct row {
        app_version_t v;
        const char *text;
    } rows[] = {
        {{3, 11, 0, 0, 2022}, "3.11"},
        {{3, 11, 4, 0, 2022}, "3.11.4"},
        {{3, 11, 0, 2, 2022}, "3.11 beta 2"},
        {{1, 0, 7, 3, 2022}, "1.0.7 beta 3"},
    };
    for (const row &r : rows)
        EXPECT_EQ(FormatVersion(&r.v), QLatin1String(r.text));
    EXPECT_EQ(FormatVersion(), QStringLiteral("3.11"));

    // The application is neither given hooks nor started; the title needs just the version and the
    // configuration's switch.
    CApp app;
    GetClientConfig()->m_showVersion = 1;
    EXPECT_EQ(app.BuildTitle(), QStringLiteral("TOVRAN VQX 2022, wersja 3.11"));
    GetClientConfig()->m_showVersion = 0;
    EXPECT_EQ(app.BuildTitle(), QStringLiteral("TOVRAN VQX 2022"));
    // Puts the shared switch back to the value the fixture also sets.
    GetClientConfig()->m_showVersion = 1;
}

// Without arguments the program opens nothing and shows the splash. The "-nologo" switch turns the
// splash off and is not taken for a file name, while the path after it selects the open command.
TEST(clapp_app_text, CommandLine) {
    app_command_line_t a = app_parse_command_line({});
    EXPECT_EQ(a.shell_command, APP_SHELL_NEW);
    EXPECT_TRUE(a.show_splash);
    app_command_line_t b =
        app_parse_command_line({QStringLiteral("-nologo"), QStringLiteral("/d/x.FDB")});
    EXPECT_EQ(b.shell_command, APP_SHELL_OPEN);
    EXPECT_EQ(b.file_name, QStringLiteral("/d/x.FDB"));
    EXPECT_FALSE(b.show_splash);
}

// Template rows count from 1 and follow the order of registration, so a template added in the
// middle shifts the rows after it. Resource ids do not identify a template: 225 stands in rows 18,
// 19 and 177.
TEST_F(clapp_app, TemplatesInRegistrationOrder) {
    auto app = make_app();
    ASSERT_TRUE(app->InitInstance({}));
    ASSERT_EQ(app->Templates().templates().size(), 177u);
    struct row {
        int row;
        unsigned id;
        const char *doc;
        const char *view;
    } rows[] = {
        {1, 668, "CDocLogDataFDB", "CViewLogData"},
        {2, 212, "CDocLogDataCache", "CViewLogData"},
        {17, 813, "CDocSystemReport", "CViewSystemReport"},
        {18, 225, "CDocNoteEditor", "CViewNoteEditor"},
        {19, 225, "CDocDevice", "CViewCO2Site"},
        {23, 132, "CDocDevice", "CViewUpdateReport"},
        {109, 558, "CDocDevice", "CViewZT620EScheduler"},
        {150, 422, "CDocDevice", "CViewPlanetICA102Data"},
        {175, 132, "CDocDevice", "CViewZT505Data"},
        {177, 225, "CDocDevice", "CViewCPower50Data"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.row);
        vqxw::doc_template *t = app->Template(r.row);
        ASSERT_NE(t, nullptr);
        // Row r is element r - 1 of the list; rows 0 and 178 lie just outside its 177 entries and
        // give null.
        EXPECT_EQ(t, app->Templates().templates()[static_cast<size_t>(r.row - 1)].get());
        EXPECT_EQ(t->resource_id, r.id);
        EXPECT_EQ(t->document_class, QLatin1String(r.doc));
        EXPECT_EQ(t->view_class, QLatin1String(r.view));
    }
    EXPECT_TRUE(app->Template(1)->document_string.contains(QLatin1String("\n.fdb\n")));
    EXPECT_EQ(app->Template(0), nullptr);
    EXPECT_EQ(app->Template(178), nullptr);
    app->ExitInstance();
}

TEST_F(clapp_app, StartupWarnings) {
    // The third level follows the password settings: none when protection is on with no digest, 4
    // when a digest is set, 1 when protection is off. The first is 2 for local mode 0 and 1 for
    // the other two modes.
    struct row {
        int local_mode;
        int password_enable;
        std::string digest;
        int level1, level2, level3; // 0: no entry
    } rows[] = {
        {0, 1, "", 2, 2, 0},
        {1, 1, "abc", 1, 2, 4},
        {2, 0, "", 1, 2, 1},
    };
    for (const row &r : rows) {
        auto app = make_app();
        app->Hooks().local_site_mode = [&r] { return r.local_mode; };
        GetClientConfig()->m_passwordEnable = r.password_enable;
        GetClientConfig()->m_adminDigest = r.digest;
        app->ShowStartupWarnings();
        // Indexed by subType, with element 0 unused; the subType <= 3 test below keeps the write
        // inside the array. A level of 0 means that no entry was found.
        int level[4] = {0, 0, 0, 0};
        for (const CAppWarning::Entry &e : GetAppWarning()->Snapshot())
            if (e.site == nullptr && e.category == APP_WARNING_SETUP && e.subType <= 3)
                level[e.subType] = e.level;
        EXPECT_EQ(level[1], r.level1);
        EXPECT_EQ(level[2], r.level2);
        EXPECT_EQ(level[3], r.level3);
    }
    // The warning list and the configuration are shared by the whole program and do not go with
    // the application, so the entries are removed and the password fields set back by hand.
    GetAppWarning()->Remove(nullptr, APP_WARNING_SETUP, 1);
    GetAppWarning()->Remove(nullptr, APP_WARNING_SETUP, 2);
    GetAppWarning()->Remove(nullptr, APP_WARNING_SETUP, 3);
    GetClientConfig()->m_passwordEnable = 1;
    GetClientConfig()->m_adminDigest.clear();
}

// Runs the event loop until cond holds (bounded: the other side is a local socket in this
// process).
template <class Cond> bool clapp_pump_until(Cond cond) {
    QElapsedTimer t;
    t.start();
    // Stops after 1000 rounds or 10 seconds, whichever comes first, so a message that never
    // arrives fails the test and does not hang it.
    for (int i = 0; i < 1000 && t.elapsed() < 10000; ++i) {
        if (cond()) return true;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    // Asks once more, since the last round of events may have made the condition true.
    return cond();
}

// All the instances share one folder, so the user name and the machine-wide switch alone decide
// which of them meet.
TEST(clapp_single_instance, HandOverReachesTheRunningClient) {
    vqx_test::temp_dir dir("clapp-si-");
    const QString d = QString::fromStdString(dir.path().string());
    CSingleInstance first(d, QStringLiteral("anna"));
    CSingleInstance second(d, QStringLiteral("anna"));
    CSingleInstance other_user(d, QStringLiteral("ben"));
    std::vector<QString> got;
    QObject::connect(&first, &CSingleInstance::fileReceived,
                     [&got](const QString &f) { got.push_back(f); });

    EXPECT_FALSE(second.HandOver(QStringLiteral("x.fdb"))); // nobody runs yet
    // Takes the mark for this user and starts to listen; until then the hand-over above has nobody
    // to reach.
    ASSERT_FALSE(first.IsAnotherInstanceRunning(false));
    EXPECT_FALSE(other_user.HandOver(QStringLiteral("y.fdb"))); // another user's socket
    EXPECT_FALSE(other_user.IsAnotherInstanceRunning(false));   // per-user marks
    // Gives up the second user's own mark, so that the questions asked of it at the end start
    // afresh.
    other_user.Release();

    const QString name = QString::fromUtf8(u8"/dane/pamięć.FDB");
    // Success here says that the message was sent. The receiver is in this same thread, so its
    // signal comes when the event loop is run below.
    ASSERT_TRUE(second.HandOver(name));
    // An empty name is a valid message: a start without a file, which asks just for the window to
    // come forward.
    ASSERT_TRUE(second.HandOver(QString()));
    ASSERT_TRUE(clapp_pump_until([&got] { return got.size() == 2; }));
    EXPECT_EQ(got[0], name);
    EXPECT_EQ(got[1], QString());
    // Although second has handed over twice it never held the mark, so it still finds the first
    // one running.
    EXPECT_TRUE(second.IsAnotherInstanceRunning(false));
    // A machine-wide mark shuts out every user.
    first.Release();
    CSingleInstance wide(d, QStringLiteral("anna"));
    ASSERT_FALSE(wide.IsAnotherInstanceRunning(true));
    // The machine-wide mark and the per-user marks are separate: the same object is refused the
    // first and, in the next line, granted the second.
    EXPECT_TRUE(other_user.IsAnotherInstanceRunning(true));
    EXPECT_FALSE(other_user.IsAnotherInstanceRunning(false));
}

TEST_F(clapp_app, SecondStartHandsItsFileToTheFirst) {
    vqxw::message_box_script boxes;
    auto first = make_app();
    ASSERT_TRUE(first->InitInstance({}));
    vqxw::doc_template *fdb = first->Template(1);
    // Replaces the factories of the first template, so that opening a file gives a plain document
    // and an empty widget and no database is needed.
    fdb->make_document = [] { return std::make_unique<vqxw::document>(); };
    fdb->make_view = [](vqxw::document &) { return new QWidget; };
    fdb->make_frame = [](vqxw::document &, QWidget *view) { return view; };

    // Both names are handed over, as the sender does not look at the extension. The first client
    // opens the second one alone, and finds its extension although it is written in mixed case.
    for (const char *file : {"/data/notes.txt", "/data/a.Fdb"}) {
        SCOPED_TRACE(file);
        steps.clear();
        auto second = make_app();
        EXPECT_FALSE(second->InitInstance({QString::fromUtf8(file)}));
        EXPECT_TRUE(second->HandedOver());
        EXPECT_EQ(steps.back(), "hand_over");
        // The end of the second application must leave the first one's mark and socket alone, or
        // the next pass could not hand over.
        second->ExitInstance();
    }
    // The messages of both starts wait until the event loop runs here; the extra round below gives
    // a wrongly opened second document the chance to appear before the count is checked.
    ASSERT_TRUE(clapp_pump_until([fdb] { return fdb->documents().size() == 1; }));
    // Only the ".fdb" file is opened; the other start only brought the window forward.
    QCoreApplication::processEvents();
    ASSERT_EQ(fdb->documents().size(), 1u);
    EXPECT_EQ(fdb->documents()[0]->path_name(), QStringLiteral("/data/a.Fdb"));
    EXPECT_TRUE(boxes.boxes().empty());
    first->ExitInstance();
}

// A message is a 4-byte length, low byte first, then the name with its closing zero, which the
// length includes: "a.fdb" has length 6 and uses 4 + 6 = 10 bytes, an empty name 5. Result 0 with
// nothing used means that more bytes are needed, and 87 that the message is refused.
TEST(clapp_single_instance, MessageParse) {
    struct row {
        const char *name;
        std::string bytes;
        int rc;
        size_t used;
        std::string file;
    } rows[] = {
        {"whole", single_instance_encode("a.fdb"), 0, 10, "a.fdb"},
        {"empty name", single_instance_encode(""), 0, 5, ""},
        {"short head", std::string("\x06\x00", 2), 0, 0, ""},
        {"short body",
         std::string("\x06\x00\x00\x00"
                     "a.f",
                     7),
         0, 0, ""},
        {"zero length", std::string("\x00\x00\x00\x00", 4), 87, 0, ""},
        {"too long", std::string("\xff\xff\x00\x00", 4), 87, 0, ""},
        {"no closing zero",
         std::string("\x02\x00\x00\x00"
                     "ab",
                     6),
         87, 0, ""},
        {"zero inside",
         std::string("\x03\x00\x00\x00"
                     "a\0\0",
                     7),
         87, 0, ""},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        // The starting values are ones that no row expects, so the check of used proves that it is
        // set to 0 on refused and incomplete messages too.
        std::string file = "unchanged";
        size_t used = 99;
        EXPECT_EQ(single_instance_parse(reinterpret_cast<const uint8_t *>(r.bytes.data()),
                                        r.bytes.size(), &file, &used),
                  r.rc);
        EXPECT_EQ(used, r.used);
        // The name means something only when a whole message was read.
        if (r.rc == 0 && r.used != 0) {
            EXPECT_EQ(file, r.file);
        }
    }
    // A long name is cut at 260 characters, not bytes.
    std::string longname;
    for (int i = 0; i < 300; ++i)
        longname += "ż";
    std::string msg = single_instance_encode(longname);
    std::string file;
    size_t used = 0;
    ASSERT_EQ(single_instance_parse(reinterpret_cast<const uint8_t *>(msg.data()), msg.size(),
                                    &file, &used),
              0);
    // The letter takes two bytes in UTF-8, so the 600 bytes put in are cut to 260 characters,
    // which is 520 bytes, and no letter is split.
    EXPECT_EQ(file, longname.substr(0, 520));
}

// A dot, a dash and a letter outside ASCII each become one underscore. A machine-wide mark and an
// empty user name both give the bare name. The whole name is held to 63 characters, so after the
// 11 of the prefix and its space 52 of the 100 letters remain.
TEST(clapp_single_instance, MarkNames) {
    EXPECT_EQ(single_instance_mark_name(QStringLiteral("jan.kowalski"), false),
              QStringLiteral("VQX CLIENT jan_kowalski"));
    EXPECT_EQ(single_instance_mark_name(QStringLiteral("jan"), true), QStringLiteral("VQX CLIENT"));
    EXPECT_EQ(single_instance_mark_name(QString(), false), QStringLiteral("VQX CLIENT"));
    EXPECT_EQ(single_instance_mark_name(QString(100, QLatin1Char('a')), false).size(), 63);
    EXPECT_EQ(single_instance_safe_user_name(QString::fromUtf8(u8"łukasz-1")),
              QStringLiteral("_ukasz_1"));
}

} // namespace

namespace {

// Counts the window messages of one number that reach an object.
class clapp_message_counter : public QObject {
  public:
    explicit clapp_message_counter(unsigned msg) : msg_(msg) {}
    bool eventFilter(QObject *, QEvent *e) override {
        // The type is compared first because the cast is valid for this kind of event alone.
        if (e->type() == vqxw::message_event::type() &&
            static_cast<vqxw::message_event *>(e)->msg() == msg_)
            ++count;
        // False lets the event go on to the frame, so counting does not change what the frame
        // does.
        return false;
    }
    int count = 0;

  private:
    unsigned msg_;
};

TEST_F(clapp_app, F5StartsTheRotationOncePerKeyPress) {
    auto app = make_app();
    ASSERT_TRUE(app->InitInstance({}));
    // Lets through what start-up left in the queue before the counter is put on the frame.
    QCoreApplication::processEvents();
    clapp_message_counter counter(vqxw::WM_START_ROTATION);
    app->MainFrame()->installEventFilter(&counter);
    // A key that no widget takes travels from the inner widget up to the frame.
    QWidget *inner = app->MainFrame()->MdiArea();
    struct row {
        int key;
        int rotations;
    } rows[] = {{Qt::Key_F5, 1}, {Qt::Key_F6, 0}, {Qt::Key_F5, 1}};
    // Each press gets a time stamp of its own, 1000, 1001 and 1002, so the second F5 is a new key
    // press and must start the rotation again.
    uint64_t stamp = 1000;
    for (const row &r : rows) {
        counter.count = 0;
        QKeyEvent press(QEvent::KeyPress, r.key, Qt::NoModifier);
        press.setTimestamp(stamp++);
        QCoreApplication::sendEvent(inner, &press);
        // Runs the event loop so that a message posted by the key handler also reaches the counter
        // before the check.
        QCoreApplication::processEvents();
        EXPECT_EQ(counter.count, r.rotations) << r.key;
    }
    app->MainFrame()->removeEventFilter(&counter);
    app->ExitInstance();
}

} // namespace
