// The application's commands: the administrator check (salted and older plain entries, the
// wrong password's message 42), the password, language, web page and remote-support commands,
// the data-file command's folder, and the windows of the system report and the variables
// opened once and brought to the front afterwards.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QSettings>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "archive_files.h"
#include "common/cfg.h"
#include "common/password.h"
#include "local_time.h"
#include "controls/app_warning.h"
#include "controls/client_config.h"
#include "controls/client_settings.h"
#include "controls/settings_file.h"
#include "shell/app.h"
#include "shell/app_commands.h"
#include "shell/backup.h"
#include "shell/language_dialog.h"
#include "shell/many_files.h"
#include "shell/password_dialogs.h"
#include "site/progress_dialog.h"
#include "site/site.h"
#include "site/site_list.h"
#include "site_engine_fixture.h"
#include "ui/command.h"
#include "shell/shell_command_ids.h"
#include "ui/dialog.h"
#include "ui/message.h"
#include "ui/message_box.h"
#include "ui/password_hash.h"
#include "shell/shell_string_ids.h"
#include "ui/strings.h"
#include "vqx_test.h"

namespace fs = std::filesystem;

namespace {

// The mixed case matters: the check table types the same letters with their case swapped
// ("aDMIN-HASLO1") and a version one character short ("Admin-haslo"), and expects both to fail.
// Change this value and those two have to change with it.
const char kAdminPassword[] = "Admin-haslo1";

// A site of a fixed name whose connection state the test sets.
class appcmd_site : public CSite {
public:
    // Answers from the flag below instead of a real connection, so one site object can stand for a
    // disconnected and a connected site in turn without an engine behind it.
    bool IsConnected() const override { return online; }
    bool online = false;
};

// Counts the messages of one number that reach a window.
class appcmd_message_count : public QObject {
public:
    // Hooks into the window as an event filter, so the window's own class needs no change. The
    // pointer is kept raw: the window has to outlive the counter, because the destructor calls it
    // again to take the filter off.
    appcmd_message_count(QObject *window, unsigned msg) : window_(window), msg_(msg)
    {
        window_->installEventFilter(this);
    }
    ~appcmd_message_count() override { window_->removeEventFilter(this); }
    bool eventFilter(QObject *, QEvent *e) override
    {
        // The type is compared before the cast. An ordinary Qt event is not a message_event, so
        // reading msg() from it without that first test would be undefined behaviour; the && stops
        // the evaluation in time.
        if (e->type() == vqxw::message_event::type() && static_cast<vqxw::message_event *>(e)->msg() == msg_)
            ++count;
        // False passes the event on, so the window still handles what was counted. True would
        // swallow it and change the behaviour under test.
        return false;
    }
    int count = 0;

private:
    QObject *window_;
    unsigned msg_;
};

// Counts the close requests a window receives.
class appcmd_close_count : public QObject {
public:
    // Same arrangement as the message counter: a filter on a raw pointer, so the window must still
    // exist when this object is destroyed.
    explicit appcmd_close_count(QWidget *window) : window_(window) { window_->installEventFilter(this); }
    ~appcmd_close_count() override { window_->removeEventFilter(this); }
    bool eventFilter(QObject *, QEvent *e) override
    {
        // The comparison adds 1 for a close event and 0 for another. It counts requests as they
        // arrive, before the window decides whether it accepts them, so a count of 1 does not say
        // that the window has gone.
        count += e->type() == QEvent::Close;
        return false;
    }
    int count = 0;

private:
    QWidget *window_;
};

// An application whose program folder is a scratch folder, its directories and its
// configuration loaded from there (no main window); the desktop's services are recorders.
class appcmd_app : public ::testing::Test {
public:
    // The desktop services are copied before the body replaces them. AppDesktop() hands out a
    // shared object that outlives the fixture, so without this copy the destructor would have
    // nothing to put back.
    appcmd_app() : dir("appcmd-"), saved_desktop(AppDesktop())
    {
        fs::create_directories(dir.path() / "prog");
        app = std::make_unique<CApp>();
        const QString program = QString::fromStdString((dir.path() / "prog" / "vqxcwin").string());
        // The hooks come before LoadDirectories(), so that the folders are worked out from the
        // scratch program path. Set later, they would leave the application with the folders of
        // the real installation.
        app->Hooks().program_path = [program] { return program; };
        app->Hooks().local_site_mode = [] { return 0; };
        app->LoadDirectories();
        config_file = app->ClientConfigPath().toStdString();
        EXPECT_EQ(GetClientConfig()->Load(config_file.c_str(), false), 0);
        // Both recorders capture the fixture, so they are valid only while it lives; the
        // destructor replaces them before the members are destroyed. This one reports success for
        // whatever address it gets.
        AppDesktop().open_url = [this](const QUrl &url) {
            opened.push_back(url.toString().toStdString());
            return true;
        };
        AppDesktop().start_program = [this](const QString &program, const QString &folder) {
            started.push_back(program.toStdString() + " in " + folder.toStdString());
            // A test clears start_ok to play a desktop that refuses the start: the call is still
            // recorded, but the application sees a failure.
            return start_ok;
        };
    }
    ~appcmd_app() override
    {
        // The desktop services, the client configuration and the warnings are shared by the whole
        // process. Anything left here would leak into the next test: a stored digest, for example,
        // would make its commands ask for a password that no script answers.
        AppDesktop() = saved_desktop;
        GetClientConfig()->m_passwordEnable = 1;
        GetClientConfig()->m_adminDigest.clear();
        for (int subtype = 1; subtype <= 3; ++subtype)
            GetAppWarning()->Remove(nullptr, APP_WARNING_SETUP, subtype);
    }

    void set(const vqxw::text_setting &key, const QString &value)
    {
        // A short-lived settings object writes the application's own file, and sync() flushes it,
        // so a later read of that file finds the value at once. The application is not told about
        // the change; the tests rely on it reading the file when a command is asked for.
        QSettings s(app->SettingsFilePath(), QSettings::IniFormat);
        settings_file_set(s, key, value);
        s.sync();
    }
    QString language() const
    {
        // Opens the file afresh, so the result is what was really stored and not a value
        // remembered by the test.
        const QSettings s(app->SettingsFilePath(), QSettings::IniFormat);
        return settings_file_text(s, client_ini::kLanguage);
    }
    bool enabled(unsigned id, QString *text = nullptr, bool *visible = nullptr)
    {
        // Runs the update handler as a menu would and reads back what it set. Each value left
        // unset has a default: no text gives a null string, no visibility counts as visible, no
        // enabled state counts as disabled. A command the application does not handle therefore
        // reads as disabled.
        vqxw::command_ui ui(id);
        app->OnUpdateAppCommand(ui);
        if (text != nullptr)
            *text = ui.text().value_or(QString());
        if (visible != nullptr)
            *visible = ui.visible().value_or(true);
        return ui.enabled().value_or(false);
    }
    static std::string salted(const char *password)
    {
        // Builds the entry in two layers: MakePasswordHash gives the older plain digest, and
        // password_hash_make salts that digest rather than the password. Because of this order an
        // older plain entry and a salted one can both belong to the same typed password.
        std::string stored;
        EXPECT_TRUE(password_hash_make(MakePasswordHash(password).c_str(), 1000, &stored));
        return stored;
    }
    // The whole start-up, its single-instance marks in the scratch folder.
    bool start()
    {
        // The hooks have to be in place before InitInstance, which uses them. The marks go to the
        // scratch folder so that another running instance cannot make this start-up give way, and
        // the working directory of the test process is left alone.
        const QString marks = QString::fromStdString(dir.path().string());
        app->Hooks().mark_dir = [marks] { return marks; };
        app->Hooks().set_working_dir = [](const QString &) { return true; };
        app->Hooks().run_wizard = [] {}; // no server configured: the wizard is not this test's
        return app->InitInstance({QStringLiteral("-nologo")});
    }
    // The administrator prompt of the script: the password typed, or Cancel.
    static vqxw::dialog_script::run admin_prompt(const char *typed)
    {
        // Null and an empty string are different users. Null presses Cancel with the field
        // untouched; "" puts an empty password in the field and presses OK, which the application
        // has to treat as a wrong password.
        vqxw::dialog_script::run r;
        if (typed != nullptr)
            r.fill(CDialogPasswordAdmin::IDC_PASSWORD, QString::fromUtf8(typed));
        r.press(typed != nullptr ? vqxw::IDOK : vqxw::IDCANCEL);
        return r;
    }

    // Declared before the application, so it is destroyed after it: members go in reverse order,
    // and the scratch folder still exists while the application object is torn down.
    vqx_test::temp_dir dir;
    app_desktop_t saved_desktop;
    std::unique_ptr<CApp> app;
    std::string config_file;
    std::vector<std::string> opened;
    std::vector<std::string> started;
    bool start_ok = true;
};

} // namespace

// Each row sets the two configuration fields, runs the check with a scripted user, and compares
// the result, the number of prompts, the message and what is stored afterwards.
TEST_F(appcmd_app, AdministratorCheck)
{
    const std::string plain = MakePasswordHash(kAdminPassword);
    // The same digest with its letters raised to upper case. It stands for a stored entry that
    // differs from the computed one by letter case alone, which shows that the comparison is
    // exact.
    std::string upper = plain;
    for (char &c : upper)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    // "asks" is separate from "result" because the check can succeed without a prompt. "wrong" is
    // separate too: Cancel also gives false, but without the message.
    struct check_case {
        const char *name;
        int enable;
        std::string stored;
        bool asks;
        const char *typed; // null: Cancel
        bool result;
        bool wrong; // message 42
    };
    // The first two rows pass without a question, since there is nothing stored to compare with.
    // From the third row on a digest is stored, so a prompt must appear. Cancel and a wrong
    // password both refuse, and only the wrong password brings up the message box.
    const check_case cases[] = {
        {"in force but none stored", 1, "", false, nullptr, true, false},
        {"switched off", 0, "", false, nullptr, true, false},
        {"salted, right", 1, salted(kAdminPassword), true, kAdminPassword, true, false},
        {"salted, letters in the other case", 1, salted(kAdminPassword), true, "aDMIN-HASLO1", false, true},
        {"salted, empty", 1, salted(kAdminPassword), true, "", false, true},
        {"salted, cancelled", 1, salted(kAdminPassword), true, nullptr, false, false},
        {"older plain entry, right", 1, plain, true, kAdminPassword, true, false},
        {"older plain entry, wrong", 1, plain, true, "Admin-haslo", false, true},
        {"older plain entry in upper case never matches", 1, upper, true, kAdminPassword, false, true},
    };
    for (const check_case &c : cases) {
        SCOPED_TRACE(c.name);
        GetClientConfig()->m_passwordEnable = c.enable;
        GetClientConfig()->m_adminDigest = c.stored;
        // The script starts empty and gets an answer only where a prompt is expected, so the
        // dialog count below also proves that no prompt appeared in the other rows.
        vqxw::dialog_script script;
        if (c.asks)
            script.push(admin_prompt(c.typed));
        vqxw::message_box_script boxes;
        EXPECT_EQ(app->CheckAdministrator(), c.result);
        // An assertion and not an expectation, because the next lines index the list; on an empty
        // list they would read past its end.
        ASSERT_EQ(script.dialogs().size(), c.asks ? 1u : 0u);
        if (c.asks) {
            EXPECT_EQ(script.dialogs()[0].template_id, 677u);
        }
        ASSERT_EQ(boxes.boxes().size(), c.wrong ? 1u : 0u);
        if (c.wrong) {
            // The literal pins the wording the user sees, and the second comparison ties the same
            // text to its entry in the string table, so a change to either one shows up.
            EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("Nieprawidłowe hasło administratora VQX"));
            EXPECT_EQ(boxes.boxes()[0].text, vqxw::load_string(42));
        }
        // Only a right password replaces an older plain entry, and the file keeps the new one.
        const bool upgraded = c.stored == plain && c.result;
        // Of the nine rows only "older plain entry, right" gets here. The wrong password has the
        // same stored digest but a false result, and the upper-case entry is a different string
        // from "plain".
        if (upgraded) {
            // rfind with position 0 can match only at the start, so a result of 0 means "begins
            // with this prefix".
            EXPECT_EQ(GetClientConfig()->m_adminDigest.rfind("pbkdf2-sha256$", 0), 0u);
            const std::string text = vqx_test::read_file(config_file);
            EXPECT_NE(text.find("admin pbkdf2-sha256$"), std::string::npos) << text;
            // Finding the new entry is not enough: the old digest must also be gone from the file,
            // or the weaker form would still be readable there.
            EXPECT_EQ(text.find(plain), std::string::npos) << text;
            // The salted entry lets the same password in again.
            vqxw::dialog_script again{admin_prompt(kAdminPassword)};
            EXPECT_TRUE(app->CheckAdministrator());
        } else if (c.enable != 0) {
            // Every other row with the check in force must leave the stored entry untouched,
            // whether the user was refused, cancelled, or was let in by an entry that was already
            // salted.
            EXPECT_EQ(GetClientConfig()->m_adminDigest, c.stored);
        }
    }
}

TEST_F(appcmd_app, AdministratorPasswordCommandRunsBehindTheCheck)
{
    // A digest has to be stored first. With none, the check lets everyone in without a prompt and
    // the scripts below would be one dialog out of step.
    GetClientConfig()->m_adminDigest = salted(kAdminPassword);
    ASSERT_TRUE(enabled(vqxw::ID_CONFIG_ADMIN_PASSWORD));
    {
        // A wrong password: the setting dialog never opens.
        vqxw::dialog_script script{admin_prompt("zle-haslo")};
        vqxw::message_box_script boxes;
        // The return value says that the command was taken, not that it succeeded: it is true here
        // although the password was refused. The refusal shows in the counts, one dialog (the
        // prompt) and one message box.
        EXPECT_TRUE(app->OnAppCommand(static_cast<int>(vqxw::ID_CONFIG_ADMIN_PASSWORD)));
        EXPECT_EQ(script.dialogs().size(), 1u);
        EXPECT_EQ(boxes.boxes().size(), 1u);
    }
    // The runs are used in the order in which the dialogs open: first the prompt, then the dialog
    // that sets the password. Both new fields get the same text.
    vqxw::dialog_script script{admin_prompt(kAdminPassword),
                               vqxw::dialog_script::run()
                                   .fill(CDialogPasswordSet::IDC_NEW, QStringLiteral("Nowe-haslo1"))
                                   .fill(CDialogPasswordSet::IDC_REPEAT, QStringLiteral("Nowe-haslo1"))
                                   .press(vqxw::IDOK)};
    vqxw::message_box_script boxes;
    EXPECT_TRUE(app->OnAppCommand(static_cast<int>(vqxw::ID_CONFIG_ADMIN_PASSWORD)));
    ASSERT_EQ(script.dialogs().size(), 2u);
    EXPECT_EQ(script.dialogs()[1].template_id, 676u);
    EXPECT_EQ(script.dialogs()[1].result, vqxw::IDOK);
    EXPECT_TRUE(boxes.boxes().empty());
    // The two checks belong together. The first shows that the new password was stored, the second
    // that it replaced the old one instead of being accepted beside it.
    EXPECT_TRUE(GetClientConfig()->VerifyAdminPassword("Nowe-haslo1"));
    EXPECT_FALSE(GetClientConfig()->VerifyAdminPassword(kAdminPassword));
}

TEST_F(appcmd_app, OptionsCommandRunsBehindTheCheck)
{
    // As for the password command, the stored digest is what makes the prompt appear; the refused
    // and the admitted user then differ by one dialog.
    GetClientConfig()->m_adminDigest = salted(kAdminPassword);
    ASSERT_TRUE(enabled(vqxw::ID_CONFIG_OPTIONS));
    {
        // A wrong password: the sheet never opens.
        vqxw::dialog_script script{admin_prompt("zle-haslo")};
        vqxw::message_box_script boxes;
        EXPECT_TRUE(app->OnAppCommand(static_cast<int>(vqxw::ID_CONFIG_OPTIONS)));
        EXPECT_EQ(script.dialogs().size(), 1u);
        EXPECT_EQ(boxes.boxes().size(), 1u);
    }
    // Cancel leaves the sheet without applying anything, so the test can open the real options and
    // still change nothing in the configuration.
    vqxw::dialog_script script{admin_prompt(kAdminPassword),
                               vqxw::dialog_script::run().press(vqxw::IDCANCEL)};
    vqxw::message_box_script boxes;
    EXPECT_TRUE(app->OnAppCommand(static_cast<int>(vqxw::ID_CONFIG_OPTIONS)));
    ASSERT_EQ(script.dialogs().size(), 2u);
    EXPECT_EQ(script.dialogs()[1].template_id, 1490u); // the options sheet, at its first page
    EXPECT_TRUE(boxes.boxes().empty());
}

// The two functions are checked as a pair: the first turns a stored code into an index, the second
// an index into the code to store.
TEST(appcmd_text, LanguageCodes)
{
    struct code_case {
        const char *code;
        int index;
    };
    // Codes are compared exactly: "EN" is not "en", and Chinese is "cn", so "zh" is unknown.
    // Unknown and empty codes both give -1 rather than a default, which lets a caller tell
    // "nothing usable stored" from Polish.
    const code_case codes[] = {{"pl", 0}, {"en", 1}, {"ru", 2}, {"cn", 3},
                               {"", -1},  {"EN", -1}, {"de", -1}, {"zh", -1}};
    for (const code_case &c : codes)
        EXPECT_EQ(app_language_index(QString::fromUtf8(c.code)), c.index) << c.code;
    struct value_case {
        int index;
        const char *code;
    };
    // An index outside 0 to 3 falls back to Polish on both sides, shown by -1 and 4. An unknown
    // code such as "de" thus becomes -1 and, turned back into a code, "pl".
    const value_case values[] = {{0, "pl"}, {1, "en"}, {2, "ru"}, {3, "cn"}, {-1, "pl"}, {4, "pl"}};
    for (const value_case &v : values)
        EXPECT_EQ(app_language_value(v.index), QString::fromUtf8(v.code)) << v.index;
}

TEST_F(appcmd_app, LanguageCommand)
{
    struct language_case {
        const char *name;
        const char *stored; // null: none
        int preset;         // the radio checked when the dialog opens
        int choose;         // the radio ticked; -1 none (OK as it stands), -2 Cancel
        const char *after;
        bool notice;
    };
    // The restart notice depends on what was stored before, not on whether the choice changed.
    // "ru" confirmed as "ru" gives it; no entry, or the unknown "de", counts as a first choice and
    // gives none, although Polish is preset in both cases. Cancel keeps "cn" and says nothing.
    const language_case cases[] = {
        {"first choice, no notice", nullptr, 0, 2, "ru", false},
        {"confirmed without a change still gives the notice", "ru", 2, -1, "ru", true},
        {"English to Polish", "en", 1, 0, "pl", true},
        {"Polish to Chinese", "pl", 0, 3, "cn", true},
        {"another value presets Polish, no notice", "de", 0, 1, "en", false},
        {"cancelled", "cn", 3, -2, "cn", false},
    };
    for (const language_case &c : cases) {
        SCOPED_TRACE(c.name);
        {
            // The key is removed first because the previous row's choice is still in the file.
            // Without this a row with a null "stored" would start with a language. The inner scope
            // closes this settings object before set() opens its own.
            QSettings s(app->SettingsFilePath(), QSettings::IniFormat);
            s.remove(QStringLiteral("Install/Language"));
            s.sync();
        }
        if (c.stored != nullptr)
            set(client_ini::kLanguage, QString::fromUtf8(c.stored));
        int preset = -1;
        vqxw::dialog_script::run user;
        // The look step reads the radios before the later steps touch them, so it sees the state
        // the dialog gave itself. "preset" starts at -1, which no row expects, so a dialog with no
        // radio checked fails the comparison.
        user.look([&](vqxw::dialog &d) {
            for (int i = 0; i < 4; ++i)
                if (d.Control<QRadioButton>(CDialogLanguage::kRadios[i])->isChecked())
                    preset = i;
        });
        if (c.choose >= 0)
            user.check(CDialogLanguage::kRadios[c.choose], true);
        // A choice of -1 adds no tick and presses OK on the preset; -2 presses Cancel. Both skip
        // the check step above, since it needs an index from 0.
        user.press(c.choose == -2 ? vqxw::IDCANCEL : vqxw::IDOK);
        vqxw::dialog_script script{user};
        vqxw::message_box_script boxes;
        EXPECT_TRUE(app->OnAppCommand(static_cast<int>(vqxw::ID_CONFIG_LANGUAGE)));
        ASSERT_EQ(script.dialogs().size(), 1u);
        EXPECT_EQ(script.dialogs()[0].template_id, 294u);
        EXPECT_EQ(preset, c.preset);
        EXPECT_EQ(language(), QString::fromUtf8(c.after));
        ASSERT_EQ(boxes.boxes().size(), c.notice ? 1u : 0u);
        if (c.notice) {
            EXPECT_EQ(boxes.boxes()[0].text,
                      QStringLiteral("W celu dokończenia zmian proszę ponownie uruchomić program.\n"
                                     "To complete the changes please restart the program."));
        }
    }
}

TEST_F(appcmd_app, WebPageIsTheInstallationsAddress)
{
    // Without an address the command is disabled and also not taken when it is sent directly. The
    // same application object takes it once the address is written, so the setting is read at each
    // use and needs no restart.
    EXPECT_FALSE(enabled(vqxw::ID_HELP_WEB));
    EXPECT_FALSE(app->OnAppCommand(static_cast<int>(vqxw::ID_HELP_WEB)));
    EXPECT_TRUE(opened.empty());
    set(client_ini::kWebAddress, QStringLiteral("https://www.example.com/vqx"));
    EXPECT_TRUE(enabled(vqxw::ID_HELP_WEB));
    EXPECT_TRUE(app->OnAppCommand(static_cast<int>(vqxw::ID_HELP_WEB)));
    EXPECT_EQ(opened, std::vector<std::string>{"https://www.example.com/vqx"});
    // Commands the application does not handle are disabled and not taken.
    EXPECT_FALSE(enabled(vqxw::ID_FILE_SAVE));
    EXPECT_FALSE(app->OnAppCommand(static_cast<int>(vqxw::ID_FILE_SAVE)));
}

// The first part drives the command with a recorder in place of the desktop's start; the second
// checks which menu items show; the last puts the real start back and runs a script as the tool.
TEST_F(appcmd_app, RemoteSupportStartsTheConfiguredProgramAsItIs)
{
    const fs::path tools = dir.path() / "tools";
    fs::create_directories(tools);
    const fs::path program = tools / "pomoc-zdalna";
    // The script writes its user number to a relative name. The file can therefore appear in the
    // tools folder only if the program was started with that folder as its working directory, so
    // one file proves both the user and the folder.
    std::ofstream(program) << "#!/bin/sh\nid -u > started-by\n";
    // A file made by a stream has no execute permission, so it must be added here. The second file
    // gets 0644 explicitly, to be a file that exists but cannot be run.
    chmod(program.c_str(), 0755);
    const fs::path plain = tools / "not-a-program";
    std::ofstream(plain) << "text";
    chmod(plain.c_str(), 0644);
    const QString p = QString::fromStdString(program.string());
    // "start_ok" is what the recorder answers and "started" is whether it should be called at all.
    // They differ on purpose: a refused start is still a call, while a bad path must be caught
    // before the desktop is asked.
    struct tool_case {
        const char *name;
        int tool;
        QString path;
        bool start_ok;
        bool started;
        QString message; // the box's text; empty: none
    };
    // Ends with a space because the program's file name follows it. Rows that expect a name append
    // it; the relative name expects this text with nothing after it.
    const QString failed = QStringLiteral("Wystąpił błąd w trakcie uruchamiania programu ");
    // Without a program the box says what to set, not that a start failed.
    const QString not_set = QStringLiteral("Zdalna pomoc nie jest skonfigurowana.\nPełną ścieżkę "
                                           "programu zdalnej pomocy podaje wpis %1 w sekcji "
                                           "[RemoteSupport] pliku ustawień:\n%2");
    const QString settings_file = app->SettingsFilePath();
    // Three kinds of outcome: no path gives the text that names the settings entry (ProgramA or
    // ProgramB); a path that is relative, missing or not executable fails before any start; a
    // refused start fails after it. The relative name is one that really exists in the tools
    // folder, yet it is not searched for.
    const tool_case cases[] = {
        {"first tool", 0, p, true, true, {}},
        {"second tool", 1, p, true, true, {}},
        {"not configured", 0, QString(), true, false,
         not_set.arg(QStringLiteral("ProgramA"), settings_file)},
        {"second not configured", 1, QString(), true, false,
         not_set.arg(QStringLiteral("ProgramB"), settings_file)},
        {"a relative name is never looked up", 1, QStringLiteral("pomoc-zdalna"), true, false, failed},
        {"missing", 0, QString::fromStdString((tools / "gone").string()), true, false, failed + "gone"},
        {"not executable", 1, QString::fromStdString(plain.string()), true, false, failed + "not-a-program"},
        {"start refused", 1, p, false, true, failed + "pomoc-zdalna"},
    };
    for (const tool_case &c : cases) {
        SCOPED_TRACE(c.name);
        started.clear();
        start_ok = c.start_ok;
        set(c.tool == 0 ? client_ini::kRemoteSupportProgramA : client_ini::kRemoteSupportProgramB, c.path);
        vqxw::message_box_script boxes;
        const unsigned id = c.tool == 0 ? vqxw::ID_HELP_REMOTE_SUPPORT_A : vqxw::ID_HELP_REMOTE_SUPPORT_B;
        EXPECT_TRUE(enabled(id));
        EXPECT_TRUE(app->OnAppCommand(static_cast<int>(id)));
        EXPECT_EQ(started.size(), c.started ? 1u : 0u);
        if (c.started) {
            // The recorder joins program and folder, so this also checks that the working folder
            // is the program's own parent folder.
            EXPECT_EQ(started[0], program.string() + " in " + tools.string());
        }
        ASSERT_EQ(boxes.boxes().size(), c.message.isEmpty() ? 0u : 1u);
        if (!c.message.isEmpty()) {
            EXPECT_EQ(boxes.boxes()[0].text, c.message);
            if (c.message.startsWith(failed)) {
                // Each tool has its own string for the failure, 489 and 4145. The part after the
                // common text, the file name, is cut from the expected message and added to the
                // loaded string, so both strings must carry the same wording.
                EXPECT_EQ(boxes.boxes()[0].text,
                          vqxw::load_string(c.tool == 0 ? 489 : 4145) + c.message.mid(failed.size()));
            }
        }
    }
    // One item while neither tool has a program; each tool with a program has its own.
    struct shown_case {
        const char *name;
        QString a, b;
        bool a_shown, b_shown;
    };
    // The second item shows when its entry is set. The first shows when its own entry is set or
    // when both are empty, so the menu keeps one item that can tell the user what to configure.
    // With the second alone set, the first is hidden.
    const shown_case shown_cases[] = {
        {"neither set", QString(), QString(), true, false},
        {"the first set", p, QString(), true, false},
        {"the second set", QString(), p, false, true},
        {"both set", p, p, true, true},
        {"a relative name shows its item (to say it fails)", QString(),
         QStringLiteral("pomoc-zdalna"), false, true},
    };
    for (const shown_case &c : shown_cases) {
        SCOPED_TRACE(c.name);
        set(client_ini::kRemoteSupportProgramA, c.a);
        set(client_ini::kRemoteSupportProgramB, c.b);
        bool shown_a = false, shown_b = true;
        enabled(vqxw::ID_HELP_REMOTE_SUPPORT_A, nullptr, &shown_a);
        enabled(vqxw::ID_HELP_REMOTE_SUPPORT_B, nullptr, &shown_b);
        EXPECT_EQ(shown_a, c.a_shown);
        EXPECT_EQ(shown_b, c.b_shown);
    }
    // The menu items carry the tools' names.
    set(client_ini::kRemoteSupportNameA, QStringLiteral("Pomocnik"));
    QString caption;
    enabled(vqxw::ID_HELP_REMOTE_SUPPORT_A, &caption);
    EXPECT_EQ(caption, QStringLiteral("Zdalna pomoc Pomocnik"));
    // No name was stored for the second tool, so its caption is the bare text, without a trailing
    // space.
    enabled(vqxw::ID_HELP_REMOTE_SUPPORT_B, &caption);
    EXPECT_EQ(caption, QStringLiteral("Zdalna pomoc"));

    // The desktop's own start: the tool runs as this user, in its own folder.
    AppDesktop() = saved_desktop;
    set(client_ini::kRemoteSupportProgramA, p);
    // From here the start is a real process, not the recorder.
    vqxw::message_box_script boxes;
    EXPECT_TRUE(app->OnAppCommand(static_cast<int>(vqxw::ID_HELP_REMOTE_SUPPORT_A)));
    EXPECT_TRUE(boxes.boxes().empty());
    const fs::path mark = tools / "started-by";
    // The tool runs on its own, and its file can exist before anything is in it. Waiting for the
    // line end means that the whole number has been written, so the comparison below cannot read
    // half of it.
    ASSERT_TRUE(vqx_test::wait_until([&] { return vqx_test::read_file(mark).find('\n') != std::string::npos; }));
    EXPECT_EQ(vqx_test::read_file(mark), std::to_string(getuid()) + "\n");
}

TEST(appcmd_text, DataFileFolder)
{
    struct folder_case {
        const char *last, *program, *archive, *data, *want;
    };
    // The last folder wins unless it is empty or is the program folder; a closing slash does not
    // hide that match, so "/opt/vqx/" counts as "/opt/vqx". Then comes the archive folder, and the
    // data folder when the archive is empty as well.
    const folder_case cases[] = {
        {"/d/pomiary", "/opt/vqx", "/srv/archiwum", "/opt/vqx/data", "/d/pomiary"},
        {"/opt/vqx", "/opt/vqx", "/srv/archiwum", "/opt/vqx/data", "/srv/archiwum"},
        {"/opt/vqx/", "/opt/vqx", "/srv/archiwum", "/opt/vqx/data", "/srv/archiwum"},
        {"", "/opt/vqx", "/srv/archiwum", "/opt/vqx/data", "/srv/archiwum"},
        {"", "/opt/vqx", "", "/opt/vqx/data", "/opt/vqx/data"},
    };
    for (const folder_case &c : cases)
        EXPECT_EQ(app_data_file_folder(QString::fromUtf8(c.last), QString::fromUtf8(c.program),
                                       QString::fromUtf8(c.archive), QString::fromUtf8(c.data)),
                  QString::fromUtf8(c.want))
            << c.last;
    // The result has the form Qt's file dialog takes, the filters separated by two semicolons.
    EXPECT_EQ(app_dialog_filter(vqxw::load_string(1398)),
              QStringLiteral("Pliki rejestracji danych (*.fdb);;Wszystkie pliki (*.*)"));
}

TEST_F(appcmd_app, WindowsOpenOnceAndComeToTheFront)
{
    // Covers the whole test, so a box that appears anywhere before the help command is caught by
    // the check for an empty list further down.
    vqxw::message_box_script boxes;
    ASSERT_TRUE(start());
    // The templates get plain documents and bare widgets in place of the real views. The opening
    // logic and its document names still run as in the program, but no view needs a live site. The
    // frame factory returns the view itself, so a document's first view is also its window.
    for (int row : {1, 12, 13, 14, 15, 17}) {
        vqxw::doc_template *t = app->Template(row);
        ASSERT_NE(t, nullptr);
        t->make_document = [] { return std::make_unique<vqxw::document>(); };
        t->make_view = [](vqxw::document &) { return new QWidget; };
        t->make_frame = [](vqxw::document &, QWidget *view) { return view; };
    }
    // Lists a template's documents by path name. That name is the key by which the application
    // finds a window that is already open, so the tests below compare these strings.
    const auto paths = [this](int row) {
        std::vector<std::string> out;
        for (vqxw::document *d : app->Template(row)->documents())
            out.push_back(d->path_name().toStdString());
        return out;
    };

    // The system report: one window, restored when it was minimised.
    EXPECT_TRUE(app->OnAppCommand(static_cast<int>(vqxw::ID_SYSTEM_REPORT)));
    app->OnSystemReport();
    ASSERT_EQ(paths(17), std::vector<std::string>{"1:"});
    QWidget *report = app->Template(17)->documents()[0]->views().front();
    report->showMinimized();
    app->OnSystemReport();
    EXPECT_FALSE(report->isMinimized());
    EXPECT_EQ(paths(17).size(), 1u);

    // Variables: one window per variable name, compared exactly; the list opens every time.
    appcmd_site site;
    // The address only has to be well formed: whether this site counts as connected is decided by
    // the flag in appcmd_site.
    ASSERT_TRUE(site.Init("Kotłownia", nullptr, "inet:tcp/127.0.0.1/9", "", "", 0, false));
    EXPECT_TRUE(app->OpenVariable(&site, QStringLiteral("T1")));
    EXPECT_TRUE(app->OpenVariable(&site, QStringLiteral("T1")));
    EXPECT_TRUE(app->OpenVariable(&site, QStringLiteral("t1")));
    // Three calls leave two documents: the second "T1" found the first one, while "t1" did not
    // match it. The site's name is part of the key.
    EXPECT_EQ(paths(12), (std::vector<std::string>{"Kotłownia/T1", "Kotłownia/t1"}));
    EXPECT_TRUE(app->OpenVariableList(&site, QStringLiteral("T")));
    EXPECT_TRUE(app->OpenVariableList(&site, QStringLiteral("T")));
    EXPECT_EQ(paths(13).size(), 2u);

    // Screens: nothing for a disconnected site, nor an editor without the screens right.
    EXPECT_FALSE(app->OpenScreen(&site, QStringLiteral("Hala")));
    site.online = true;
    // The site now counts as connected, so this refusal comes from the missing right and not from
    // the connection that stopped the call before.
    EXPECT_FALSE(app->OpenScreenEditor(&site, QStringLiteral("Hala"), true));
    EXPECT_TRUE(paths(14).empty());
    EXPECT_TRUE(paths(15).empty());
    // Closing one screen closes the frames of that name and site only; no name closes all.
    site.SetId(5);
    // Screen documents are keyed by the site's number and the screen's name, hence "5:Hala". The
    // three paths vary one part at a time: the same site with another screen, and the same screen
    // on another site.
    vqxw::doc_template *screens = app->Template(14);
    for (const char *path : {"5:Hala", "5:Kotłownia", "6:Hala"})
        ASSERT_NE(app->Templates().open_document(screens, QString::fromUtf8(path)), nullptr);
    {
        // The counters stand in the order of the documents, so index 0 is "5:Hala". They hold raw
        // window pointers and end with this block, before the next call closes the remaining
        // screens.
        std::vector<std::unique_ptr<appcmd_close_count>> closes;
        for (vqxw::document *d : screens->documents())
            closes.push_back(std::make_unique<appcmd_close_count>(d->views().front()));
        app->CloseScreens(&site, QStringLiteral("Hala"));
        // Delivers what is still queued before the counts are read, so a close request that was
        // posted rather than sent is counted too.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(closes[0]->count, 1);
        EXPECT_EQ(closes[1]->count, 0);
        EXPECT_EQ(closes[2]->count, 0);
    }
    app->CloseScreens(&site, QString());
    EXPECT_TRUE(paths(14).empty());

    // A data file: the dialog starts where the last one was found.
    const fs::path archive = dir.path() / "archiwum";
    fs::create_directories(archive);
    std::ofstream(archive / "a.fdb") << "x";
    std::vector<std::string> folders;
    // Stands in for the file dialog: it records the folder proposed and picks the same file each
    // time. It refers to locals of this test, and the fixture's destructor puts the saved service
    // back.
    AppDesktop().choose_file = [&](QWidget *, const QString &filter, const QString &folder) {
        folders.push_back(folder.toStdString());
        EXPECT_EQ(filter, QStringLiteral("Pliki rejestracji danych (*.fdb);;Wszystkie pliki (*.*)"));
        return QString::fromStdString((archive / "a.fdb").string());
    };
    EXPECT_TRUE(app->OnAppCommand(static_cast<int>(vqxw::ID_FILE_OPEN)));
    // The chosen file's full path becomes the document's name, and its folder is remembered. The
    // second call shows the effect: the folder it proposes is the one the first file came from.
    EXPECT_EQ(paths(1), std::vector<std::string>{(archive / "a.fdb").string()});
    EXPECT_EQ(app->LastDataFolder().toStdString(), archive.string());
    app->OnOpenDataFile();
    ASSERT_EQ(folders.size(), 2u);
    EXPECT_EQ(folders[1], archive.string());
    EXPECT_TRUE(boxes.boxes().empty());
    site.Release();

    // Help has no topics of its own: without a help file the layer says so and opens nothing.
    EXPECT_TRUE(app->OnAppCommand(static_cast<int>(vqxw::ID_HELP_INDEX)));
    // This is the first box of the whole test. The text is compared up to the percent sign, where
    // the string's argument would be filled in.
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_TRUE(boxes.boxes()[0].text.startsWith(
        vqxw::load_string(vqxw::IDS_MAINFRM_NO_HELP_FILE).section(QLatin1Char('%'), 0, 0)))
        << boxes.boxes()[0].text.toStdString();
    // The about box opens over the main window.
    {
        vqxw::dialog_script script{vqxw::dialog_script::run().press(vqxw::IDOK)};
        EXPECT_TRUE(app->OnAppCommand(static_cast<int>(vqxw::ID_APP_ABOUT)));
        ASSERT_EQ(script.dialogs().size(), 1u);
        EXPECT_EQ(script.dialogs()[0].template_id, 100u);
    }

    // A screen package in the folder "controls": the main frame is told once, for a folder
    // whose "screen.cfg" reads as a configuration or that has none; an unreadable one is
    // skipped. (The counter goes before the application shuts down.)
    {
        appcmd_message_count told(app->MainFrame(), vqxw::WM_RUN_CONTROLS);
        // The import dialogs the main frame then opens, one per folder, are cancelled.
        vqxw::dialog_script imports;
        const fs::path controls = dir.path() / "prog" / "controls";
        // One round of the folder check. The count is reset, and the posted message is delivered
        // here, to the main frame and of that type alone, so the result belongs to this call and
        // not to an earlier one.
        const auto check = [&] {
            told.count = 0;
            app->CheckControlsFolder();
            QCoreApplication::sendPostedEvents(app->MainFrame(), vqxw::message_event::type());
            return told.count;
        };
        EXPECT_EQ(check(), 0);
        // A directory with the name of the settings file cannot be read as a configuration. It
        // stays in place for the later rounds, which shows that one bad folder does not hide a
        // good one.
        fs::create_directories(controls / "a-unreadable" / "screen.cfg"); // a folder, not a file
        EXPECT_EQ(check(), 0);
        fs::create_directories(controls / "b-package");
        std::ofstream(controls / "b-package" / "screen.cfg") << "/screen\nname Hala\n";
        // Two folders are present and one of them is usable: the frame gets a single message.
        EXPECT_EQ(check(), 1);
        fs::remove_all(controls / "b-package");
        fs::create_directories(controls / "c-without-settings");
        EXPECT_EQ(check(), 1);
    }
    app->ExitInstance();
}

TEST_F(appcmd_app, ConfigurationWizardRunsBehindTheCheckOnceRegistered)
{
    // The shell's registration gives the wizard; without it the command is disabled.
    const auto registered = app_config_wizard_dialog.get();
    EXPECT_TRUE(registered);
    app_config_wizard_dialog.clear();
    EXPECT_FALSE(enabled(vqxw::ID_CONFIG_WIZARD));
    EXPECT_FALSE(app->OnAppCommand(static_cast<int>(vqxw::ID_CONFIG_WIZARD)));
    int runs = 0, result = kAppWizardFinished;
    app_config_wizard_dialog.set([&](QWidget *) {
        ++runs;
        return result;
    });
    GetClientConfig()->m_adminDigest = salted(kAdminPassword);
    struct wizard_case {
        const char *name;
        const char *typed;
        int result;
        int runs;
        bool warnings; // the start-up warnings set again
    };
    // Only a wizard that reports itself finished sets the warnings again. Leaving it another way
    // still counts as a run, whereas a wrong password means that it does not run at all.
    const wizard_case cases[] = {
        {"finished", kAdminPassword, kAppWizardFinished, 1, true},
        {"left another way", kAdminPassword, vqxw::IDCANCEL, 1, false},
        {"wrong password", "zle", kAppWizardFinished, 0, false},
    };
    for (const wizard_case &c : cases) {
        SCOPED_TRACE(c.name);
        runs = 0;
        result = c.result;
        // Cleared before each row; otherwise the warning set by "finished" would still be there
        // and the rows after it would seem to set it too.
        GetAppWarning()->Remove(nullptr, APP_WARNING_SETUP, 1);
        vqxw::dialog_script script{admin_prompt(c.typed)};
        vqxw::message_box_script boxes;
        EXPECT_TRUE(enabled(vqxw::ID_CONFIG_WIZARD));
        EXPECT_TRUE(app->OnAppCommand(static_cast<int>(vqxw::ID_CONFIG_WIZARD)));
        EXPECT_EQ(runs, c.runs);
        bool set = false;
        // Looks for the entry that belongs to no site, with the set-up category and subtype 1: the
        // same one that was removed at the start of the row.
        for (const CAppWarning::Entry &e : GetAppWarning()->Snapshot())
            set = set || (e.site == nullptr && e.category == APP_WARNING_SETUP && e.subType == 1);
        EXPECT_EQ(set, c.warnings);
    }
    app_config_wizard_dialog.set(registered);
}

// The edge of a client whose last data-file folder is its program folder: the dialog starts in
// the archive folder of the local server, as that server's configuration names it.
TEST(appcmd_engine, DataFileDialogStartsInTheLocalServersArchive)
{
    vqx_test::temp_dir archive("appcmd-archive-");
    vqxc_test::server_options options;
    // Gives the engine an archive folder of its own, so the path that comes back to the client can
    // only have come from the server's configuration.
    options.rows = {{"archive", "dir", archive.path().string()}};
    vqxc_test::server_child server(options);
    ASSERT_TRUE(server.running()) << server.output();
    engine_site_host host("appcmd-site-");
    engine_site_ids ids;
    CSiteMenuParts parts{ids};
    engine_site_use_window(host);
    std::unique_ptr<CSite> site = engine_site_connect(server, host, parts, "adm");
    ASSERT_TRUE(site->IsConnected());
    // The server's configuration reaches the site shortly after the login.
    ASSERT_TRUE(vqx_test::wait_until([&] { return !app_local_archive_folder(site.get()).isEmpty(); }))
        << server.output();
    const QString folder = app_local_archive_folder(site.get());
    EXPECT_EQ(folder.toStdString(), archive.path().string());
    // The last folder equals the program folder, so it is passed over and the server's archive is
    // proposed; "/opt/vqx/data" would be used only if the archive were empty.
    EXPECT_EQ(app_data_file_folder(QStringLiteral("/opt/vqx"), QStringLiteral("/opt/vqx"), folder,
                                   QStringLiteral("/opt/vqx/data"))
                  .toStdString(),
              archive.path().string());
    // The archive clean-up takes the same folder, and the data folder once the site is gone.
    const QString data = QStringLiteral("/opt/vqx/data");
    EXPECT_EQ(app_local_archive_folder(site.get(), data).toStdString(), archive.path().string());
    // After the disconnection the one-argument form gives an empty string and the other gives its
    // fallback. A null site is accepted as well and counts as having no archive.
    site->Disconnect(false);
    EXPECT_TRUE(app_local_archive_folder(site.get()).isEmpty());
    EXPECT_EQ(app_local_archive_folder(site.get(), data), data);
    EXPECT_TRUE(app_local_archive_folder(nullptr).isEmpty());
    engine_site_release(site, parts);
}

TEST_F(appcmd_app, ServerListWorksOnACopyAndReloadsTheSitesOnOk)
{
    // The shell's registration gives the server list; without it the command is disabled.
    const auto registered = app_site_manager_dialog.get();
    EXPECT_TRUE(registered);
    app_site_manager_dialog.clear();
    EXPECT_FALSE(enabled(vqxw::ID_CONFIG_SITES));
    EXPECT_FALSE(app->OnAppCommand(static_cast<int>(vqxw::ID_CONFIG_SITES)));
    bool accept = false;
    const char *add = nullptr; // the site the user adds to the copy, or none (removes all)
    int runs = 0;
    // Plays the user of the dialog. It clears every site from the copy it is handed, adds one if a
    // name is set, and returns whether OK was pressed. It changes the copy in the Cancel case as
    // well, so that a leak into the real configuration would be seen.
    app_site_manager_dialog.set([&](QWidget *, cfg_node_t *copy) {
        ++runs;
        cfg_delete_section(copy, "site");
        if (add != nullptr) {
            cfg_set_string_at(copy, "site/1", "name", add);
            cfg_set_string_at(copy, "site/1", "path", "inet:tcp/127.0.0.1/9");
            cfg_set_string_at(copy, "site/1", "connect", "0");
        }
        return accept;
    });
    // Asks the live site list, not the configuration, so it shows whether the sites were really
    // reloaded.
    const auto named = [](const char *name) {
        return GetSiteList()->FindByName(QString::fromUtf8(name)) != nullptr;
    };
    ASSERT_TRUE(enabled(vqxw::ID_CONFIG_SITES));
    // Cancel: the copy is dropped, the sites stay as they were.
    add = "Nowa";
    EXPECT_TRUE(app->OnAppCommand(static_cast<int>(vqxw::ID_CONFIG_SITES)));
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(named("Nowa"));
    // Each OK first backs the configuration as it was up into a new dated folder.
    const fs::path backups = app->Path(APP_PATH_BACKUP).toStdString();
    // Collects the contents of the saved configurations, one for each folder whose name begins
    // with "backup_". The iterator throws if the folder itself is missing, so the backup folder
    // has to exist even before the first backup.
    const auto backed_up = [&] {
        std::vector<std::string> copies;
        for (const auto &e : fs::directory_iterator(backups))
            if (e.is_directory() && e.path().filename().string().rfind("backup_", 0) == 0)
                copies.push_back(vqx_test::read_file(e.path() / "vqxc.cfg"));
        return copies;
    };
    // Writes the file first, so "before" is the exact text that the first backup must hold. The
    // empty list after it shows that the cancelled run made no backup.
    ASSERT_EQ(GetClientConfig()->Save(true), 0);
    const std::string before = vqx_test::read_file(config_file);
    ASSERT_FALSE(before.empty());
    EXPECT_TRUE(backed_up().empty());
    // OK: the site list follows the edited copy, and so does the file.
    accept = true;
    EXPECT_TRUE(app->OnAppCommand(static_cast<int>(vqxw::ID_CONFIG_SITES)));
    EXPECT_TRUE(named("Nowa"));
    EXPECT_NE(vqx_test::read_file(config_file).find("Nowa"), std::string::npos);
    std::vector<std::string> copies = backed_up();
    ASSERT_EQ(copies.size(), 1u);
    // The backup equals the file as it was before OK, byte for byte; a copy taken after the edit
    // would contain "Nowa".
    EXPECT_EQ(copies[0], before);
    EXPECT_EQ(copies[0].find("Nowa"), std::string::npos) << copies[0];
    add = nullptr;
    EXPECT_TRUE(app->OnAppCommand(static_cast<int>(vqxw::ID_CONFIG_SITES)));
    EXPECT_FALSE(named("Nowa"));
    copies = backed_up();
    ASSERT_EQ(copies.size(), 2u);
    // A directory is listed in no fixed order, so the copies are counted and not indexed. Exactly
    // one may name "Nowa": the second backup, taken just before that site was removed. The first
    // was taken before it was added.
    EXPECT_EQ(std::count_if(copies.begin(), copies.end(),
                            [](const std::string &c) { return c.find("Nowa") != std::string::npos; }),
              1);
    // Behind the administrator check: a wrong password opens nothing.
    GetClientConfig()->m_adminDigest = salted(kAdminPassword);
    {
        vqxw::dialog_script script{admin_prompt("zle")};
        vqxw::message_box_script boxes;
        EXPECT_TRUE(app->OnAppCommand(static_cast<int>(vqxw::ID_CONFIG_SITES)));
        // Still three runs, one cancelled and two accepted: the refused password added none.
        EXPECT_EQ(runs, 3);
    }
    app_site_manager_dialog.set(registered);
}

// The archive clean-up: without a local site only message 4738; with one (the local service,
// not connected: the data folder is the archive) the administrator check and the question
// come first, and only "yes" runs the wait dialog over the archives the database layer made:
// a copy whose records the first file of its series holds is deleted, a file with records of
// its own stays.
TEST_F(appcmd_app, ArchiveCleanupRunsOnlyAfterYes)
{
    QWidget window;
    // Gives the progress dialog a window to belong to. The link refers to a local widget, so it is
    // cleared at the end of the test.
    SetProgressFrameLink({[&window] { return &window; }, [](bool) {}, [] {}});
    const fs::path data = app->Path(APP_PATH_DATA).toStdString();
    const int32_t t0 = 1600000000;
    const fs::path first = data / "arch_1.fdb", copy = data / "arch_2.fdb", more = data / "arch_3.fdb";
    // Two archives of 30 records for one variable, the second starting 600 seconds later. The file
    // between them by name is a byte copy of the first, so it is the one the clean-up can remove
    // without losing a record.
    shell_test::write_archive(first.string(), "S/dev/T", t0, 30);
    shell_test::write_archive(more.string(), "S/dev/T", t0 + 600, 30);
    // Run before each row so that each starts with the duplicate in place; it overwrites, because
    // the rows that refuse leave the file there.
    const auto copy_again = [&] { fs::copy_file(first, copy, fs::copy_options::overwrite_existing); };
    copy_again();
    ASSERT_TRUE(enabled(vqxw::ID_ARCHIVE_REMOVE_DUPLICATES));
    const QString ask = QStringLiteral("Na pewno usunąć zdublowane pliki z folderu archiwum?");
    {
        vqxw::dialog_script script;
        vqxw::message_box_script boxes;
        EXPECT_TRUE(app->OnAppCommand(static_cast<int>(vqxw::ID_ARCHIVE_REMOVE_DUPLICATES)));
        EXPECT_TRUE(script.dialogs().empty());
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("Nie znaleziono lokalnego serwera"));
        EXPECT_EQ(boxes.boxes()[0].type, vqxw::MB_OK | vqxw::MB_ICONINFORMATION);
        EXPECT_TRUE(fs::exists(copy));
    }
    CSite *local = nullptr;
    // With this site in the list the command gets past its first test. The site is not connected,
    // so the folder searched is the client's data folder, where the three files are.
    ASSERT_TRUE(GetSiteList()->AddSite("Lokalny", nullptr, "local:", "", "", 0, false, &local));
    ASSERT_FALSE(local->IsConnected());
    GetClientConfig()->m_adminDigest = salted(kAdminPassword);
    struct cleanup_case {
        const char *name;
        const char *typed; // the administrator password; null: Cancel
        int answer;        // the question's answer; 0: not asked
        bool deleted;
    };
    const cleanup_case cases[] = {
        {"wrong password", "zle", 0, false},
        {"password cancelled", nullptr, 0, false},
        {"no", kAdminPassword, vqxw::IDNO, false},
        {"cancel", kAdminPassword, vqxw::IDCANCEL, false},
        {"yes", kAdminPassword, vqxw::IDYES, true},
    };
    for (const cleanup_case &c : cases) {
        SCOPED_TRACE(c.name);
        copy_again();
        vqxw::dialog_script script{admin_prompt(c.typed)};
        vqxw::message_box_script boxes;
        // An answer is queued only where the question is expected. In the other rows the password
        // step must stop the command first.
        if (c.answer != 0)
            boxes.push(c.answer);
        EXPECT_TRUE(app->OnAppCommand(static_cast<int>(vqxw::ID_ARCHIVE_REMOVE_DUPLICATES)));
        EXPECT_EQ(script.dialogs().size(), 1u);
        const std::vector<vqxw::message_box_script::shown> shown = boxes.boxes();
        if (c.answer != 0) {
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0].text, ask);
            EXPECT_EQ(shown[0].type, vqxw::MB_YESNOCANCEL | vqxw::MB_ICONERROR);
        } else {
            // A wrong password brings up its message and a cancelled prompt brings up nothing;
            // neither reaches the question.
            EXPECT_EQ(shown.size(), c.typed != nullptr ? 1u : 0u); // message 42 of a wrong one
        }
        EXPECT_EQ(fs::exists(copy), !c.deleted);
        EXPECT_TRUE(fs::exists(first));
        EXPECT_TRUE(fs::exists(more));
    }
    // The surviving files are checked by their contents too: both must still give all 30 records,
    // so the clean-up removed a file and did not rewrite the others.
    EXPECT_EQ(shell_test::count_records(first.string(), "S/dev/T", t0, t0 + 3600, dir.path().string()), 30);
    EXPECT_EQ(shell_test::count_records(more.string(), "S/dev/T", t0, t0 + 3600, dir.path().string()), 30);
    EXPECT_EQ(vqxw::load_string(vqxw::IDS_APP_DUPLICATES_TITLE),
              QStringLiteral("Usuwanie duplikatów z archiwum ..."));
    // The site list is shared by the process, so the site is taken out before the next test.
    GetSiteList()->RemoveSite(local);
    SetProgressFrameLink({});
}

namespace {

// A database-file document that notes what the application told it while it opened.
struct appcmd_data_document : vqxw::document {
    // A snapshot of one opening. The application's flag and title are valid only while the
    // document opens, so they have to be copied at that moment to be checked later.
    struct seen {
        std::string path;
        bool multi = false;
        QString title;
    };
    appcmd_data_document(CApp *app, std::vector<seen> *log, bool refuse) : app_(app), log_(log), refuse_(refuse) {}
    bool on_open_document(const QString &path) override
    {
        // Notes the state first and refuses afterwards, so a refused opening leaves its record as
        // well. Returning false is how a document tells the template that it could not be opened.
        log_->push_back({path.toStdString(), app_->IsMultiFile(), app_->MultiFileTitle()});
        return !refuse_;
    }
    CApp *app_;
    std::vector<seen> *log_;
    bool refuse_;
};

} // namespace

// Several data files: the dialog starts in the data folder; its merge of the archives there
// opens through the database-file template while the multi-file flag and title 653 are set
// (cleared afterwards); the merged file goes when its document closes, or at once when the
// document refuses it; a cancelled dialog opens nothing.
TEST_F(appcmd_app, SeveralDataFilesOpenAsOneMergedFile)
{
    vqxw::message_box_script boxes;
    ASSERT_TRUE(start());
    const fs::path data = app->Path(APP_PATH_DATA).toStdString();
    const int32_t t0 = 1700000000;
    // The second archive begins 1800 seconds after the first, and the third file repeats the first
    // record for record. The merged result must therefore hold 30 + 30 = 60 records and not 90.
    shell_test::write_archive((data / "a_1.fdb").string(), "Zaklad/Piec/T", t0, 30);
    shell_test::write_archive((data / "a_2.fdb").string(), "Zaklad/Piec/T", t0 + 1800, 30, 30);
    fs::copy_file(data / "a_1.fdb", data / "b_1.fdb");
    std::vector<appcmd_data_document::seen> opened_docs;
    bool refuse = false;
    vqxw::doc_template *files = app->Template(1);
    // The factory reads "refuse" by reference each time it makes a document, so switching the flag
    // later changes the next opening without a new factory.
    files->make_document = [&] { return std::make_unique<appcmd_data_document>(app.get(), &opened_docs, refuse); };
    files->make_view = [](vqxw::document &) { return new QWidget; };
    files->make_frame = [](vqxw::document &, QWidget *view) { return view; };
    ASSERT_TRUE(enabled(vqxw::ID_FILE_OPEN_MANY));
    // One pass through the dialog, ended with OK or Cancel. It reads the proposed folder before
    // anything is pressed and chooses the whole time range, so the fixed dates of the archives do
    // not matter.
    const auto run = [&](bool ok) {
        QString folder;
        vqxw::dialog_script script{
            vqxw::dialog_script::run()
                .look([&](vqxw::dialog &d) {
                    folder = d.Control<QLineEdit>(CDialogDBOpen::IDC_FOLDER)->text();
                    d.Control<QComboBox>(CDialogDBOpen::IDC_RANGE)->setCurrentIndex(DBOPEN_RANGE_ALL);
                })
                .press(ok ? vqxw::IDOK : vqxw::IDCANCEL)};
        EXPECT_TRUE(app->OnAppCommand(static_cast<int>(vqxw::ID_FILE_OPEN_MANY)));
        EXPECT_EQ(script.dialogs().size(), 1u);
        EXPECT_EQ(folder.toStdString(), data.string());
    };

    run(false);
    EXPECT_TRUE(opened_docs.empty());
    EXPECT_TRUE(files->documents().empty());

    run(true);
    ASSERT_EQ(opened_docs.size(), 1u);
    const fs::path merged = opened_docs[0].path;
    EXPECT_TRUE(opened_docs[0].multi);
    EXPECT_EQ(opened_docs[0].title, QStringLiteral("Wybrane dane z archiwum"));
    // The flag that was set while the document opened is off again, so a single file opened next
    // is not taken for a merged one.
    EXPECT_FALSE(app->IsMultiFile());
    ASSERT_EQ(files->documents().size(), 1u);
    EXPECT_EQ(files->documents()[0]->path_name().toStdString(), merged.string());
    EXPECT_EQ(merged.filename().string().rfind("vqx.", 0), 0u);
    ASSERT_TRUE(fs::exists(merged));
    EXPECT_EQ(shell_test::count_records(merged.string(), "Zaklad/Piec/T", t0, t0 + 3600, dir.path().string()), 60);
    // Its window closed: the document goes, and the merged file with it.
    delete files->documents()[0]->views().front();
    EXPECT_TRUE(files->documents().empty());
    EXPECT_FALSE(fs::exists(merged));
    // The folder goes with the file: the merge makes a folder for its result, and closing the
    // document must leave neither behind.
    EXPECT_FALSE(fs::exists(merged.parent_path()));

    refuse = true;
    run(true);
    ASSERT_EQ(opened_docs.size(), 2u);
    EXPECT_TRUE(opened_docs[1].multi);
    // With no document left to close, the file has to be removed at the refusal itself. The flag
    // must be cleared on this path as well.
    EXPECT_FALSE(fs::exists(opened_docs[1].path));
    EXPECT_TRUE(files->documents().empty());
    ASSERT_EQ(boxes.boxes().size(), 1u); // the template's refusal
    EXPECT_FALSE(app->IsMultiFile());
    app->ExitInstance();
}

// The diagnostic package as a command: the save dialog proposes "vqx_data.zip"; cancelled,
// nothing is written; a chosen file gets both configurations (the administrator's digest
// masked) and the closing message names it.
TEST_F(appcmd_app, DiagnosticPackageCommand)
{
    // A server configuration is put where the application looks for it, so that the package has
    // both files to collect.
    std::ofstream(fs::path(app->Path(APP_PATH_ETC).toStdString()) / "vqxs.cfg") << "/site\nname S\n";
    GetClientConfig()->m_adminDigest = salted(kAdminPassword);
    ASSERT_EQ(GetClientConfig()->Save(true), 0);
    const fs::path zip = dir.path() / "wyslij.zip";
    QString chosen;
    std::vector<QString> filters;
    // Takes the place of the save dialog. It returns "chosen", which is still empty during the
    // first command and so plays a cancelled dialog; what was asked for is recorded in both cases.
    SiteSetSaveFileChooser([&](QWidget *, const QString &filter, const QString &suffix) {
        filters.push_back(filter + QLatin1Char('|') + suffix);
        return chosen;
    });
    ASSERT_TRUE(enabled(vqxw::ID_HELP_SEND_DIAGNOSTICS));
    {
        vqxw::message_box_script boxes;
        EXPECT_TRUE(app->OnAppCommand(static_cast<int>(vqxw::ID_HELP_SEND_DIAGNOSTICS)));
        EXPECT_TRUE(boxes.boxes().empty());
        EXPECT_FALSE(fs::exists(zip));
    }
    chosen = QString::fromStdString(zip.string());
    vqxw::message_box_script boxes;
    EXPECT_TRUE(app->OnAppCommand(static_cast<int>(vqxw::ID_HELP_SEND_DIAGNOSTICS)));
    // Resets the chooser as soon as it is no longer needed, since the function refers to locals of
    // this test.
    SiteSetSaveFileChooser(nullptr);
    ASSERT_EQ(filters.size(), 2u);
    EXPECT_EQ(filters[0], QStringLiteral("Zip file (*.zip);;All Files (*.*)|zip"));
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_TRUE(boxes.boxes()[0].text.contains(chosen)) << boxes.boxes()[0].text.toStdString();
    // The package is read back with the system's unzip, so the test checks it with a program other
    // than the one that wrote it; unzip has to be installed.
    const std::string list = vqx_test::command_output("unzip -l '" + zip.string() + "'");
    EXPECT_NE(list.find("vqxs.cfg"), std::string::npos) << list;
    EXPECT_NE(list.find("vqxc.cfg"), std::string::npos) << list;
    const std::string client = vqx_test::command_output("unzip -p '" + zip.string() + "' vqxc.cfg");
    // The digest in memory is the one saved before the command, so finding it in the packed file
    // would mean that the masking did not take place.
    EXPECT_EQ(client.find(GetClientConfig()->m_adminDigest), std::string::npos) << client;
}
