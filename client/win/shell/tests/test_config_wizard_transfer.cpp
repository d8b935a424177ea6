// The configuration wizard's export and import of a whole installation, run through the wizard's
// pages as a user runs them: an installation exported into a folder and imported into a second
// one (configuration files, screens and the measurement database compared, the database read
// with isql-fb, the replaced state in the import's backup), an import of the server
// configuration alone, and the refusals, each leaving the installation as it was.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "archive_files.h"
#include "common/cfg.h"
#include "controls/client_config.h"
#include "controls/folder_dialog.h"
#include "shell/backup.h"
#include "shell/config_wizard.h"
#include "shell/config_wizard_profiles.h"
#include "shell/config_wizard_transfer.h"
#include "ui/dialog.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "vqx_test.h"
#include "wizard_host_fake.h"

namespace fs = std::filesystem;

namespace {

using run = vqxw::dialog_script::run;

// Creates the missing parent folders first, because a file stream does not create them. A test can
// therefore name a nested path at once, such as "old/vqxd.cfg" below an empty folder.
void wzx_write(const fs::path &p, const std::string &text)
{
    fs::create_directories(p.parent_path());
    // Binary mode keeps line ends and NUL bytes exactly as given on each platform. The temporary
    // stream is closed at the end of the statement, so the file is complete when the next line
    // reads or copies it.
    std::ofstream(p, std::ios::binary) << text;
}

// Every file below root by its relative path, with its content.
std::map<std::string, std::string> wzx_tree(const fs::path &root)
{
    // The keys are relative to root, so the trees of two installations can be compared directly,
    // and the map's sorting makes the order of the directory walk irrelevant. Empty folders leave
    // no entry. A root that is not there gives an empty map, where the iterator below would throw.
    std::map<std::string, std::string> files;
    if (!fs::is_directory(root))
        return files;
    for (const auto &e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file())
            files[fs::relative(e.path(), root).string()] = vqx_test::read_file(e.path());
    return files;
}

// Whether two files hold the same bytes (a database is not printed when they differ).
bool wzx_same_file(const fs::path &a, const fs::path &b)
{
    // A missing file on either side gives false, so two absent files do not count as equal.
    return fs::is_regular_file(a) && fs::is_regular_file(b) && vqx_test::read_file(a) == vqx_test::read_file(b);
}

// A configuration file's tree as text (the order and spacing of the file aside).
std::string wzx_config_text(const fs::path &file)
{
    cfg_node_t tree;
    cfg_init(&tree);
    // This text stays when loading or printing fails, so a comparison with a readable
    // configuration fails and shows the cause instead of an empty string.
    std::string text = "(unreadable)";
    if (cfg_load(&tree, file.c_str()) == 0) {
        char *out = nullptr;
        if (cfg_to_text(&tree, &out) == 0 && out != nullptr)
            text = out;
        // The text buffer belongs to the caller. It is still null when no text was made, and free
        // accepts that.
        free(out);
    }
    // The tree is released after a failed load as well, since cfg_init ran before it.
    cfg_destroy(&tree);
    return text;
}

// One installation: <root>/etc/vqxc.cfg (the client configuration), etc/vqxs.cfg, user_screens,
// cache and backup, with the host the pages use over it.
struct wzx_install {
    // The prefix goes to the temporary folder, and every path below is built from that folder. Two
    // installations in one test therefore share no files.
    explicit wzx_install(const char *prefix) : dir(prefix) {}

    fs::path root() const { return dir.path(); }
    fs::path client() const { return root() / "etc" / "vqxc.cfg"; }
    fs::path server() const { return root() / "etc" / "vqxs.cfg"; }
    fs::path screens() const { return root() / "user_screens"; }
    fs::path cache() const { return root() / "cache"; }
    fs::path backups() const { return root() / "backup"; }

    // Fills the installation with content that differs between two calls in each part the tests
    // compare. Seed 0 gives device K0 and 10 database records, seed 5 gives K5 and 15. The backup
    // folder is not created here, so its existence later shows that a backup was made.
    void fill(const std::string &server_name, const std::string &screen, int seed)
    {
        {
            // Written as the client writes it (the current revision: loading it changes nothing).
            fs::create_directories(client().parent_path());
            // Only the folder exists at this point, and Load is expected to return 0 for the
            // absent file too. The site's name is set to server_name, which is the name load_sites
            // records later.
            CClientConfig c;
            EXPECT_EQ(c.Load(client().c_str(), false), 0);
            EXPECT_EQ(cfg_set_string_at(c.Tree(), "site/1", "name", server_name.c_str()), 0);
            EXPECT_EQ(cfg_set_string_at(c.Tree(), "site/1", "path", "local:"), 0);
            EXPECT_EQ(c.Save(true), 0);
        }
        // Written by hand as text. The import may arrange the file differently, so the tests
        // compare an imported server configuration through wzx_config_text rather than by bytes.
        wzx_write(server(), "/site\nname " + server_name + "\n/device/1\nname K" + std::to_string(seed) +
                                "\ntype K480\npath demo:\n");
        wzx_write(screens() / "1" / (screen + ".xml"), "<screen name=\"" + screen + "\"/>");
        // The explicit length keeps the NUL in the middle: the four bytes 0x89, P, N, G, then 0
        // and 1 make 6. Without it the string would end after "PNG", and a copy that handles
        // screens as text could pass unnoticed.
        wzx_write(screens() / "2" / "pic.png", std::string("\x89PNG\0\1", 6));
        // The record count is 10 + seed, which is how count_records later tells whose database a
        // file is: 10 for seed 0, 15 for seed 5.
        shell_test::write_archive((cache() / "cache_fdb.dat").string(), "T", 1700000000, 10 + seed, seed);
        // Together with keep.txt below, this tells two outcomes apart: an import of a database
        // removes view_cache, yet it must not empty the whole cache folder.
        wzx_write(cache() / "view_cache" / "v.bin", "client cache");
        wzx_write(cache() / "keep.txt", "a file of the cache folder itself");
    }

    // Builds a new host on each call. Its callbacks hold a pointer to this installation, so the
    // installation must outlive any wizard that uses the host.
    config_wizard_transfer_host_t host()
    {
        config_wizard_transfer_host_t h;
        h.data_dir = QString::fromStdString(root().string());
        h.etc_dir = QString::fromStdString((root() / "etc").string());
        h.screens_dir = QString::fromStdString(screens().string());
        h.cache_dir = QString::fromStdString(cache().string());
        h.backup_dir = QString::fromStdString(backups().string());
        h.close_local_sites = [this] { ++closed; };
        // The callback keeps its own copy of h as it is here, so the folders have to be set above
        // this line. Changing the folders in the returned host later does not reach this copy, and
        // such a caller has to replace the callback as well.
        h.backup = [this, h](const QString &folder, bool config, bool database) {
            app_backup_env_t env;
            env.backup_dir = h.backup_dir;
            env.client_config = QString::fromStdString(client().string());
            env.etc_dir = h.etc_dir;
            env.screens_dir = h.screens_dir;
            env.cache_dir = h.cache_dir;
            // Read at the time of the call, through the installation, and before app_backup_config
            // runs. A simulated failure therefore leaves no backup folder behind.
            if (backup_fails)
                return false;
            return app_backup_config(env, folder, config, database);
        };
        h.reload_app_config = [this] { ++reloaded; };
        h.load_sites = [this](const cfg_node_t *tree) {
            // The value may be null when the tree has no such site, and a std::string must not be
            // built from null, hence the replacement text below.
            const char *name = cfg_get_value_at(tree, "site/1", "name");
            loaded_sites.push_back(name != nullptr ? name : "(none)");
        };
        // Also read at the time of the call, so a test may set local_server after fill and before
        // it runs the wizard.
        h.local_server = [this]() { return local_server; };
        // Takes the place of the file chooser: each call uses up the next entry of chosen, and an
        // empty queue gives an empty path.
        h.choose_file = [this](QWidget *, int row, const QString &) {
            if (chosen.empty())
                return QString();
            // The pair is copied, not referenced, because pop_front destroys the element while the
            // path is still needed for the return value.
            const auto [want_row, path] = chosen.front();
            chosen.pop_front();
            // The row the page asks for must be the one the test expected, so a button wired to
            // another row fails here.
            EXPECT_EQ(want_row, row);
            return QString::fromStdString(path);
        };
        return h;
    }

    vqx_test::temp_dir dir;
    // Counts of the calls to close_local_sites and reload_app_config. The tests use them to see
    // that a step ran once, or not at all.
    int closed = 0, reloaded = 0;
    bool backup_fails = false;
    // The name of site/1 at each call of load_sites, in call order. An empty list means that the
    // server list was not rebuilt.
    std::vector<std::string> loaded_sites;
    // Without a value there is no local server, which is the state until a test sets one.
    std::optional<QString> local_server;
    // Pairs of a files page row (0 client configuration, 1 server configuration, 2 database) and
    // the path to answer with.
    std::deque<std::pair<int, std::string>> chosen;
};

// The wizard on an installation, its pages registered; the program's host again at the end.
class ConfigWizardTransfer : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so both registrations run again before each
    // one.
    ConfigWizardTransfer()
    {
        ConfigWizardAddTransferPages();
        ConfigWizardAddProfilePages();
    }
    // The host a test sets refers to an installation in the test's body, which is already
    // destroyed when the fixture goes. The empty function ends that reference.
    ~ConfigWizardTransfer() override { ConfigWizardSetTransferHost({}); }

    // Runs the wizard on the installation with the script's runs (the wizard's first).
    int wzx_run(wzx_install &at, std::initializer_list<run> runs)
    {
        // The reference is enough, since DoModal returns before the caller's installation goes out
        // of scope. The counters and records of the callbacks therefore end up in the installation
        // the test inspects.
        ConfigWizardSetTransferHost([&at] { return at.host(); });
        CDialogConfigWizard wizard(nullptr, clientwin_test::wizard_host_without_sites(), at.client().string());
        // The script has to exist before DoModal, which returns only when the wizard closes. The
        // first run drives the wizard, and the next ones serve the dialogs opened on top of it in
        // the order they appear, such as the folder chooser.
        vqxw::dialog_script script(runs);
        const int result = wizard.DoModal();
        // Controls that a run named but its dialog did not have are reported as failures. Without
        // this check a step on a wrong id could be passed over and the test could still succeed.
        for (const auto &d : script.dialogs())
            EXPECT_TRUE(d.missing.isEmpty()) << d.dialog.toStdString() << ": " << d.missing.join(',').toStdString();
        return result;
    }

    // Valid only in the wizard's own run. The folder chooser's run gets a different dialog class,
    // for which the cast would be wrong.
    static int wzx_page(vqxw::dialog &d) { return static_cast<CDialogConfigWizard &>(d).GetActivePage()->Id(); }
};

QString wzx_text(unsigned id)
{
    return vqxw::load_string(id);
}

// The wizard's pages share control ids: a step on a control of the page shown.
std::function<void(vqxw::dialog &)> wzx_tick(unsigned id, bool on)
{
    // The values are captured by copy because the step runs after this function has returned. The
    // failed assertion leaves only this step, not the whole test.
    return [id, on](vqxw::dialog &d) {
        auto *button = static_cast<CDialogConfigWizard &>(d).GetActivePage()->Control<QAbstractButton>(id);
        ASSERT_NE(button, nullptr) << id;
        // Clicks only when the state differs, since a click toggles. Going through click also
        // emits the clicked signal, which setChecked would not. On a disabled button click does
        // nothing, so the box keeps its state.
        if (button->isChecked() != on)
            button->click();
    };
}

std::function<void(vqxw::dialog &)> wzx_click(unsigned id)
{
    // When the button opens a dialog, the click returns only after that dialog has closed, so the
    // following step of the same run already sees the chosen path in the page.
    return [id](vqxw::dialog &d) {
        auto *button = static_cast<CDialogConfigWizard &>(d).GetActivePage()->Control<QAbstractButton>(id);
        ASSERT_NE(button, nullptr) << id;
        button->click();
    };
}

// The run for the folder chooser. It is passed after the wizard's run, because the chooser opens
// second.
run wzx_choose_folder(const fs::path &folder)
{
    return run().fill(QString::fromLatin1(CPathDialog::kPathEdit), QString::fromStdString(folder.string())).press(vqxw::IDOK);
}

} // namespace

TEST_F(ConfigWizardTransfer, ReadersOfTheChosenFiles)
{
    vqx_test::temp_dir dir("wzx-read-");
    const fs::path d = dir.path();
    wzx_write(d / "old" / "vqxd.cfg", "/site\nname Old\n");
    wzx_write(d / "both" / "vqxd.cfg", "/site\nname Old\n");
    wzx_write(d / "both" / "vqxs.cfg", "/site\nname New\n");
    fs::create_directories(d / "dir_named" / "vqxc.cfg"); // any entry of the name counts
    fs::create_directories(d / "none");
    struct row_case {
        const char *folder;
        int row;
        const char *found; // empty: none
    };
    // Row 1 accepts two names and prefers "vqxs.cfg": the folder "both" gives that one, the folder
    // "old" falls back to "vqxd.cfg". The old name counts for row 1 only, so "old" with row 0
    // finds nothing.
    const row_case rows[] = {
        {"old", 1, "vqxd.cfg"}, {"both", 1, "vqxs.cfg"}, {"none", 1, ""},  {"none", 0, ""},
        {"none", 2, ""},        {"dir_named", 0, "vqxc.cfg"}, {"old", 0, ""},
    };
    for (const row_case &c : rows) {
        SCOPED_TRACE(std::string(c.folder) + " row " + std::to_string(c.row));
        const QString folder = QString::fromStdString((d / c.folder).string());
        // The expected path is joined with a forward slash on each platform. For an empty name a
        // null string is expected, which Qt compares as equal to an empty one.
        const QString want = *c.found ? folder + QLatin1Char('/') + QLatin1String(c.found) : QString();
        EXPECT_EQ(ConfigWizardImportFileIn(folder, c.row), want);
    }

    // The path is cut at the last separator of either kind, so "/a\b/vqxc.cfg" gives "/a\b". A
    // bare file name comes back unchanged, and a file directly below the root gives an empty
    // folder rather than "/".
    const std::pair<const char *, const char *> folders[] = {
        {"/a/b/vqxc.cfg", "/a/b"}, {"C:\\kopia\\vqxc.cfg", "C:\\kopia"}, {"/a\\b/vqxc.cfg", "/a\\b"},
        {"vqxc.cfg", "vqxc.cfg"},  {"/vqxc.cfg", ""},
    };
    for (const auto &[path, folder] : folders)
        EXPECT_EQ(ConfigWizardFileFolder(QString::fromLatin1(path)), QString::fromLatin1(folder)) << path;

    // 5 characters of "/site", the NUL, 6 of "name X" and the line end make 13. The explicit
    // length is what brings the NUL into the file.
    wzx_write(d / "nul.cfg", std::string("/site\0name X\n", 13));
    wzx_write(d / "good.cfg", "/site/1\nname A\n");
    struct client_case {
        const char *name;
        fs::path path;
        bool error;
        bool has_text;
    };
    // Three outcomes are told apart: success with text, success without text for something that
    // does not exist, and an error for something that exists but cannot be used. A caller
    // therefore has to look at the optional as well as at the return value.
    const client_case clients[] = {
        {"a configuration", d / "good.cfg", false, true},
        {"a missing file: nothing to read", d / "gone.cfg", false, false},
        {"a missing folder: nothing to read", d / "gone" / "vqxc.cfg", false, false},
        {"a NUL byte", d / "nul.cfg", true, false},
        {"a folder", d / "dir_named" / "vqxc.cfg", true, false},
    };
    for (const client_case &c : clients) {
        SCOPED_TRACE(c.name);
        const std::string before = fs::is_regular_file(c.path) ? vqx_test::read_file(c.path) : std::string();
        std::optional<std::string> text;
        EXPECT_EQ(ConfigWizardReadClientFile(c.path.string(), &text) != 0, c.error);
        EXPECT_EQ(text.has_value(), c.has_text);
        if (c.has_text) {
            // The text is the file's own bytes, not a tree printed again. This is what lets an
            // import reproduce the client configuration byte for byte.
            EXPECT_EQ(*text, before);
        }
        // The file is left as it is (a damaged one is not set aside).
        if (fs::is_regular_file(c.path)) {
            EXPECT_EQ(vqx_test::read_file(c.path), before);
        }
    }
}

// The folder and file fields take no typing: the focus they get goes on to their "..." button
// (the folder page, each row of the files page, the export's folder page).
TEST_F(ConfigWizardTransfer, ThePathFieldsHandTheirFocusToTheirButtons)
{
    wzx_install b("wzx-focus-");
    b.fill("Inny", "stary", 5);
    b.local_server = QStringLiteral("Inny");
    std::vector<std::pair<unsigned, unsigned>> got;
    // Makes a step that sends focus to a field and records which button got it. The list is held
    // by reference, so it must outlive both wizard runs below.
    auto focus = [&got](unsigned field, unsigned button) {
        return [&got, field, button](vqxw::dialog &d) {
            CNewWizPage *page = static_cast<CDialogConfigWizard &>(d).GetActivePage();
            QWidget *edit = page->Control<QWidget>(field);
            ASSERT_NE(edit, nullptr) << field;
            ASSERT_NE(page->Control<QWidget>(button), nullptr) << button;
            // The event is delivered directly and handled before sendEvent returns, so the check
            // does not depend on the test window being active.
            QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
            QCoreApplication::sendEvent(edit, &in);
            // Within a page, focusWidget names the child that was last given focus, even when the
            // window itself does not have it.
            QWidget *now = page->focusWidget();
            // Focus that went anywhere other than the expected button is recorded as 0, so the
            // final comparison shows which field failed.
            got.emplace_back(field, now != nullptr && now->objectName() == vqxw::dialog::ControlName(button) ? button : 0);
        };
    };
    run import;
    import.check(CDialogConfigWizardStepAction::kRadio[CONFIG_WIZARD_IMPORT], true)
        .press(CDialogConfigWizard::IDC_NEXT)
        .look(focus(CDialogConfigWizardStepImport::IDC_FOLDER, CDialogConfigWizardStepImport::IDC_CHOOSE))
        .look(wzx_tick(CDialogConfigWizardStepImport::IDC_MANUAL, true))
        .press(CDialogConfigWizard::IDC_NEXT);
    for (int row = 0; row < 3; ++row)
        import.look(focus(CDialogConfigWizardStepImportDir::kPath[row], CDialogConfigWizardStepImportDir::kChoose[row]));
    import.press(vqxw::IDCANCEL);
    wzx_run(b, {import});
    // No box is touched on the data page. Next refuses when nothing is ticked, so reaching the
    // folder page relies on the page's initial ticks.
    wzx_run(b, {run()
                    .check(CDialogConfigWizardStepAction::kRadio[CONFIG_WIZARD_EXPORT], true)
                    .press(CDialogConfigWizard::IDC_NEXT)
                    .press(CDialogConfigWizard::IDC_NEXT)
                    .look(focus(CDialogConfigWizardStepExport::IDC_FOLDER, CDialogConfigWizardStepExport::IDC_CHOOSE))
                    .press(vqxw::IDCANCEL)});
    const std::vector<std::pair<unsigned, unsigned>> want = {
        {CDialogConfigWizardStepImport::IDC_FOLDER, CDialogConfigWizardStepImport::IDC_CHOOSE},
        {CDialogConfigWizardStepImportDir::kPath[0], CDialogConfigWizardStepImportDir::kChoose[0]},
        {CDialogConfigWizardStepImportDir::kPath[1], CDialogConfigWizardStepImportDir::kChoose[1]},
        {CDialogConfigWizardStepImportDir::kPath[2], CDialogConfigWizardStepImportDir::kChoose[2]},
        {CDialogConfigWizardStepExport::IDC_FOLDER, CDialogConfigWizardStepExport::IDC_CHOOSE},
    };
    // Compares the number and order of the records too, so a step that never ran or stopped at an
    // assertion also fails the test.
    EXPECT_EQ(got, want);
}

// Installation A exported into a folder, the folder imported into installation B: B's client
// configuration is A's byte for byte, its server configuration holds A's, its screens are A's
// (B's own gone), its database is A's and opens in isql-fb, its client caches are gone; B's
// previous state is in its backup folder.
TEST_F(ConfigWizardTransfer, AnExportedInstallationImportsIntoASecondOne)
{
    wzx_install a("wzx-a-"), b("wzx-b-");
    a.fill("Zaklad", "hala", 0);
    b.fill("Inny", "stary", 5);
    // Deliberately different from the configured name "Zaklad", so the text on the data page shows
    // which of the two names it uses.
    a.local_server = QStringLiteral("Zaklad (lokalny)");
    vqx_test::temp_dir out_dir("wzx-out-");
    const fs::path out = out_dir.path() / "eksport";
    fs::create_directories(out);

    // Export.
    QString info;
    std::vector<int> export_pages;
    bool server_box_on = false;
    QString chooser_start;
    {
        // Holds a single answer. The size check after the run then proves that the question was
        // the only box, with no error message following it.
        vqxw::message_box_script boxes{vqxw::IDYES};
        const int result = wzx_run(
            a, {run()
                    .check(CDialogConfigWizardStepAction::kRadio[CONFIG_WIZARD_EXPORT], true)
                    .press(CDialogConfigWizard::IDC_NEXT)
                    .look([&](vqxw::dialog &d) {
                        export_pages.push_back(wzx_page(d));
                        info = d.Control<QLabel>(CDialogConfigWizardStepExportData::IDC_INFO)->text();
                        // The box can be used here because the installation has a local server.
                        // The refusal cases cover an installation without one.
                        server_box_on = d.Control<QCheckBox>(CDialogConfigWizardStepExportData::IDC_SERVER)->isEnabled();
                    })
                    .look(wzx_tick(CDialogConfigWizardStepExportData::IDC_CLIENT, true))
                    .look(wzx_tick(CDialogConfigWizardStepExportData::IDC_SERVER, true))
                    .look(wzx_tick(CDialogConfigWizardStepExportData::IDC_DATABASE, true))
                    .press(CDialogConfigWizard::IDC_NEXT)
                    .look([&](vqxw::dialog &d) { export_pages.push_back(wzx_page(d)); })
                    .look(wzx_click(CDialogConfigWizardStepExport::IDC_CHOOSE))
                    .press(CDialogConfigWizard::IDC_NEXT)
                    .look([&](vqxw::dialog &d) { export_pages.push_back(wzx_page(d)); })
                    .press(CDialogConfigWizard::IDC_FINISH),
                run()
                    .look([&](vqxw::dialog &d) {
                        // Read before the fill step below replaces the text, otherwise the
                        // proposed starting folder would be lost.
                        chooser_start = d.Control<QLineEdit>(QString::fromLatin1(CPathDialog::kPathEdit))->text();
                    })
                    .fill(QString::fromLatin1(CPathDialog::kPathEdit), QString::fromStdString(out.string()))
                    .press(vqxw::IDOK)});
        EXPECT_EQ(result, CNewWizDialog::kFinishResult);
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, wzx_text(391));
    }
    EXPECT_EQ(export_pages, (std::vector<int>{CONFIG_WIZARD_PAGE_EXPORT_DATA, CONFIG_WIZARD_PAGE_EXPORT,
                                              CONFIG_WIZARD_PAGE_EXPORT_SUMMARY}));
    EXPECT_EQ(info, QStringLiteral("Zostanie wykonana kopia danych serwera Zaklad (lokalny)."));
    EXPECT_TRUE(server_box_on);
    // The folder chooser starts in the backup folder while the field is empty.
    EXPECT_EQ(chooser_start, QString::fromStdString(a.backups().string()));
    // An export stops no local server, unlike the import further down.
    EXPECT_EQ(a.closed, 0);
    ASSERT_TRUE(fs::exists(out / "vqxc.cfg"));
    ASSERT_TRUE(fs::exists(out / "vqxs.cfg"));
    ASSERT_TRUE(fs::exists(out / "cache_fdb.dat"));
    EXPECT_EQ(wzx_tree(out / "user_screens"), wzx_tree(a.screens()));
    // Has to come before count_records, because opening the exported file as a database may change
    // its bytes.
    EXPECT_TRUE(wzx_same_file(out / "cache_fdb.dat", a.cache() / "cache_fdb.dat"));
    EXPECT_EQ(shell_test::count_records((out / "cache_fdb.dat").string(), "T", 1700000000, 1800000000,
                                        out_dir.path().string()),
              10);

    // Import into B from the export folder.
    const auto b_before_client = vqx_test::read_file(b.client());
    const auto b_before_screens = wzx_tree(b.screens());
    std::vector<int> import_pages;
    QString rows[3];
    bool ticked[3] = {};
    {
        vqxw::message_box_script boxes{vqxw::IDYES};
        const int result = wzx_run(
            b, {run()
                    .check(CDialogConfigWizardStepAction::kRadio[CONFIG_WIZARD_IMPORT], true)
                    .press(CDialogConfigWizard::IDC_NEXT)
                    .look([&](vqxw::dialog &d) { import_pages.push_back(wzx_page(d)); })
                    .look(wzx_click(CDialogConfigWizardStepImport::IDC_CHOOSE))
                    .press(CDialogConfigWizard::IDC_NEXT)
                    .look([&](vqxw::dialog &d) {
                        // Nothing was entered on this page, so the paths and ticks read here are
                        // the ones the wizard derived from the folder chosen on the page before.
                        import_pages.push_back(wzx_page(d));
                        for (int r = 0; r < 3; ++r) {
                            rows[r] = d.Control<QLineEdit>(CDialogConfigWizardStepImportDir::kPath[r])->text();
                            ticked[r] = d.Control<QCheckBox>(CDialogConfigWizardStepImportDir::kCheck[r])->isChecked();
                        }
                    })
                    .press(CDialogConfigWizard::IDC_NEXT)
                    .look([&](vqxw::dialog &d) { import_pages.push_back(wzx_page(d)); })
                    .press(CDialogConfigWizard::IDC_FINISH),
                wzx_choose_folder(out)});
        EXPECT_EQ(result, CNewWizDialog::kFinishResult);
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, wzx_text(206));
    }
    EXPECT_EQ(import_pages, (std::vector<int>{CONFIG_WIZARD_PAGE_IMPORT, CONFIG_WIZARD_PAGE_IMPORT_DIR,
                                              CONFIG_WIZARD_PAGE_IMPORT_SUMMARY}));
    const QString o = QString::fromStdString(out.string());
    EXPECT_EQ(rows[0], o + QStringLiteral("/vqxc.cfg"));
    EXPECT_EQ(rows[1], o + QStringLiteral("/vqxs.cfg"));
    EXPECT_EQ(rows[2], o + QStringLiteral("/cache_fdb.dat"));
    EXPECT_TRUE(ticked[0] && ticked[1] && ticked[2]);

    // What "diff -r" of the two installations would show: nothing in the configuration, the
    // screens and the database.
    EXPECT_EQ(vqx_test::read_file(b.client()), vqx_test::read_file(a.client()));
    EXPECT_EQ(wzx_config_text(b.server()), wzx_config_text(a.server()));
    // Equal maps also prove that B's own screen is gone: "1/stary.xml" is no key in A's tree,
    // which has "1/hala.xml" instead.
    EXPECT_EQ(wzx_tree(b.screens()), wzx_tree(a.screens()));
    // (isql-fb has opened the exported file: the import's copy is compared with that one.)
    EXPECT_TRUE(wzx_same_file(b.cache() / "cache_fdb.dat", out / "cache_fdb.dat"));
    EXPECT_EQ(shell_test::count_records((b.cache() / "cache_fdb.dat").string(), "T", 1700000000, 1800000000,
                                        out_dir.path().string()),
              10);
    // The client's caches went with the old database; files of the cache folder stay.
    EXPECT_FALSE(fs::exists(b.cache() / "view_cache"));
    EXPECT_TRUE(fs::exists(b.cache() / "keep.txt"));
    // The local servers were stopped, the server list rebuilt from the imported configuration.
    EXPECT_EQ(b.closed, 1);
    EXPECT_EQ(b.reloaded, 1);
    // One entry means one rebuild, and the name is A's, so the list was read after the client
    // configuration had been replaced.
    EXPECT_EQ(b.loaded_sites, std::vector<std::string>{"Zaklad"});
    // B's previous state is in its one backup folder.
    std::vector<fs::path> made;
    for (const auto &e : fs::directory_iterator(b.backups()))
        made.push_back(e.path());
    ASSERT_EQ(made.size(), 1u);
    // Searching backwards from position 0 can match only at the start of the name, so this is a
    // test for the prefix.
    EXPECT_EQ(made[0].filename().string().rfind("backup_", 0), 0u);
    EXPECT_EQ(vqx_test::read_file(made[0] / "vqxc.cfg"), b_before_client);
    EXPECT_EQ(wzx_tree(made[0] / "user_screens"), b_before_screens);
    // 10 + seed 5 gives 15 records, so the backup was taken from B's database before A's 10
    // records replaced it.
    EXPECT_EQ(shell_test::count_records((made[0] / "cache_fdb.dat").string(), "T", 1700000000, 1800000000,
                                        out_dir.path().string()),
              15);
}

// The server configuration alone, from files pointed to: the screens, the client configuration
// and the database stay; the server configuration is the chosen one (an old "vqxd.cfg").
TEST_F(ConfigWizardTransfer, AServerOnlyImportLeavesTheScreens)
{
    wzx_install b("wzx-srv-");
    b.fill("Inny", "stary", 5);
    vqx_test::temp_dir src("wzx-srvsrc-");
    wzx_write(src.path() / "vqxd.cfg", "/site\nname Stary serwer\n");
    // Screens lying beside the server file. They must not come along, since only the server
    // configuration is imported.
    wzx_write(src.path() / "user_screens" / "9" / "obcy.xml", "<screen/>");
    const auto screens = wzx_tree(b.screens());
    const auto client = vqx_test::read_file(b.client());
    const fs::path database = src.path() / "database_before";
    // A copy kept outside the installation, so that the database can be compared by bytes
    // afterwards without being opened.
    fs::copy_file(b.cache() / "cache_fdb.dat", database);
    b.chosen = {{1, (src.path() / "vqxd.cfg").string()}};
    vqxw::message_box_script boxes{vqxw::IDYES};
    int summary = 0;
    const int result =
        wzx_run(b, {run()
                        .check(CDialogConfigWizardStepAction::kRadio[CONFIG_WIZARD_IMPORT], true)
                        .press(CDialogConfigWizard::IDC_NEXT)
                        .look(wzx_tick(CDialogConfigWizardStepImport::IDC_MANUAL, true))
                        .press(CDialogConfigWizard::IDC_NEXT)
                        .look(wzx_tick(CDialogConfigWizardStepImportDir::kCheck[0], false))
                        .look(wzx_tick(CDialogConfigWizardStepImportDir::kCheck[2], false))
                        .look(wzx_click(CDialogConfigWizardStepImportDir::kChoose[1]))
                        .press(CDialogConfigWizard::IDC_NEXT)
                        .look([&](vqxw::dialog &d) { summary = wzx_page(d); })
                        .press(CDialogConfigWizard::IDC_FINISH)});
    EXPECT_EQ(result, CNewWizDialog::kFinishResult);
    EXPECT_EQ(summary, CONFIG_WIZARD_PAGE_IMPORT_SUMMARY);
    // The old "vqxd.cfg" is read under its old name, but its content is stored in "vqxs.cfg".
    EXPECT_EQ(wzx_config_text(b.server()), wzx_config_text(src.path() / "vqxd.cfg"));
    EXPECT_EQ(wzx_tree(b.screens()), screens);
    EXPECT_EQ(vqx_test::read_file(b.client()), client);
    EXPECT_TRUE(wzx_same_file(b.cache() / "cache_fdb.dat", database));
    // The client caches go only together with a replaced database, so they stay here.
    EXPECT_TRUE(fs::exists(b.cache() / "view_cache"));
    // Replacing the server configuration alone is enough to stop the local servers. The server
    // list is rebuilt as well, from the client configuration that stayed.
    EXPECT_EQ(b.closed, 1);
    EXPECT_EQ(b.loaded_sites, std::vector<std::string>{"Inny"});
}

// Each refusal keeps its page and leaves the installation as it was (no backup made, nothing
// replaced), except where the backup has been made already.
TEST_F(ConfigWizardTransfer, RefusalsKeepThePageAndTheInstallation)
{
    vqx_test::temp_dir src("wzx-refsrc-");
    // Length 7 covers "/site", the NUL and the "x". The NUL makes the file unusable as a client
    // configuration.
    wzx_write(src.path() / "vqxc.cfg", std::string("/site\0x", 7));
    fs::create_directories(src.path() / "vqxs.cfg"); // no file to read
    wzx_write(src.path() / "good" / "vqxs.cfg", "/site\nname Nowy\n");
    const std::string bad_client = (src.path() / "vqxc.cfg").string();
    const std::string bad_server = (src.path() / "vqxs.cfg").string();
    const std::string good_server = (src.path() / "good" / "vqxs.cfg").string();
    const std::string no_database = (src.path() / "gone" / "cache_fdb.dat").string();
    const unsigned next = CDialogConfigWizard::IDC_NEXT;
    // Leads to the files page without choosing a folder, so the rows have no paths unless the case
    // fills them in.
    auto import_manual = [&] {
        return run()
            .check(CDialogConfigWizardStepAction::kRadio[CONFIG_WIZARD_IMPORT], true)
            .press(next)
            .look(wzx_tick(CDialogConfigWizardStepImport::IDC_MANUAL, true))
            .press(next);
    };
    // The files page with the one row ticked, its file chosen.
    auto import_one = [&](int row) {
        run r = import_manual();
        for (int other = 0; other < 3; ++other)
            if (other != row)
                r.look(wzx_tick(CDialogConfigWizardStepImportDir::kCheck[other], false));
        // The last Next already runs the checks, the question and the import, so a case built with
        // this needs no further step.
        r.look(wzx_click(CDialogConfigWizardStepImportDir::kChoose[row])).press(next);
        return r;
    };
    // Stops on the export's folder page. The cases add the last Next themselves, unlike those
    // built with import_one.
    auto export_to = [&](bool choose) {
        run r;
        r.check(CDialogConfigWizardStepAction::kRadio[CONFIG_WIZARD_EXPORT], true)
            .press(next)
            .look(wzx_tick(CDialogConfigWizardStepExportData::IDC_CLIENT, true))
            .press(next);
        if (choose)
            r.look(wzx_click(CDialogConfigWizardStepExport::IDC_CHOOSE));
        return r;
    };
    struct refusal_case {
        const char *name;
        std::function<run()> user;
        // The answers of the file chooser for this case, copied into the installation. The message
        // box answers are held separately in the next field.
        std::deque<std::pair<int, std::string>> chosen;
        std::vector<int> answers;
        int page;            // where the wizard stays
        // Only a part of the text has to match, so a case can name just the file path that the
        // message must contain.
        QString box;         // the last box (contained)
        // The three flags are set by position at the end of a case. "false, true, true" therefore
        // means no backup made, a local server present, and a failing backup.
        bool backup = false; // a backup was made before the refusal
        bool local = true;   // a local server is listed
        bool backup_fails = false;
    };
    // Shared by all cases and looked at only after the loop, where it must still be empty.
    const fs::path out = src.path() / "out";
    fs::create_directories(out);
    std::vector<refusal_case> cases = {
        {"a backup folder not chosen",
         [&] {
             return run().check(CDialogConfigWizardStepAction::kRadio[CONFIG_WIZARD_IMPORT], true).press(next).press(next);
         },
         {}, {}, CONFIG_WIZARD_PAGE_IMPORT, wzx_text(2512)},
        {"a ticked row without a path", [&] { return import_manual().press(next); }, {}, {}, CONFIG_WIZARD_PAGE_IMPORT_DIR,
         wzx_text(2512)},
        {"a client file that is no configuration", [&] { return import_one(0); },
         {{0, bad_client}}, {}, CONFIG_WIZARD_PAGE_IMPORT_DIR, QString::fromStdString(bad_client)},
        {"a server file that is no configuration", [&] { return import_one(1); },
         {{1, bad_server}}, {}, CONFIG_WIZARD_PAGE_IMPORT_DIR, QString::fromStdString(bad_server)},
        {"the question answered No", [&] { return import_one(1); },
         {{1, good_server}}, {vqxw::IDNO}, CONFIG_WIZARD_PAGE_IMPORT_DIR, wzx_text(206)},
        {"a failed backup imports nothing", [&] { return import_one(1); },
         {{1, good_server}}, {vqxw::IDYES}, CONFIG_WIZARD_PAGE_IMPORT_DIR, wzx_text(206), false, true, true},
        {"a database that cannot be copied", [&] { return import_one(2); },
         {{2, no_database}}, {vqxw::IDYES}, CONFIG_WIZARD_PAGE_IMPORT_DIR, QStringLiteral("cache_fdb.dat"), true},
        {"nothing chosen for the export",
         [&] {
             // The three boxes are cleared explicitly, because the page may open with some of them
             // ticked.
             return run()
                 .check(CDialogConfigWizardStepAction::kRadio[CONFIG_WIZARD_EXPORT], true)
                 .press(next)
                 .look(wzx_tick(CDialogConfigWizardStepExportData::IDC_CLIENT, false))
                 .look(wzx_tick(CDialogConfigWizardStepExportData::IDC_SERVER, false))
                 .look(wzx_tick(CDialogConfigWizardStepExportData::IDC_DATABASE, false))
                 .press(next);
         },
         {}, {}, CONFIG_WIZARD_PAGE_EXPORT_DATA, wzx_text(66)},
        {"without a local server only the client configuration is offered",
         [&] {
             // The step asks for the server box to be ticked, but without a local server the click
             // must have no effect. With the client box cleared nothing is chosen, hence the same
             // message as in the case before.
             return run()
                 .check(CDialogConfigWizardStepAction::kRadio[CONFIG_WIZARD_EXPORT], true)
                 .press(next)
                 .look(wzx_tick(CDialogConfigWizardStepExportData::IDC_CLIENT, false))
                 .look(wzx_tick(CDialogConfigWizardStepExportData::IDC_SERVER, true))
                 .press(next);
         },
         {}, {}, CONFIG_WIZARD_PAGE_EXPORT_DATA, wzx_text(66), false, false},
        {"an export folder not chosen", [&] { return export_to(false).press(next); }, {}, {}, CONFIG_WIZARD_PAGE_EXPORT,
         wzx_text(2512)},
        {"the export question answered No", [&] { return export_to(true).press(next); }, {}, {vqxw::IDNO},
         CONFIG_WIZARD_PAGE_EXPORT, wzx_text(391)},
    };
    for (refusal_case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new installation for each case, so that a change made by one case cannot hide in the
        // next.
        wzx_install b("wzx-ref-");
        b.fill("Inny", "stary", 5);
        b.chosen = c.chosen;
        b.backup_fails = c.backup_fails;
        if (c.local)
            b.local_server = QStringLiteral("Inny");
        const auto before_screens = wzx_tree(b.screens());
        const auto before_client = vqx_test::read_file(b.client());
        const auto before_server = vqx_test::read_file(b.server());
        const fs::path before_database = src.path() / "database_before";
        // The copy of the previous case has to go first, because copy_file without options fails
        // when the target exists.
        fs::remove(before_database);
        fs::copy_file(b.cache() / "cache_fdb.dat", before_database);
        vqxw::message_box_script boxes;
        for (int a : c.answers)
            boxes.push(a);
        int page = 0;
        run user = c.user();
        // Appended after the refused step: it records the page the wizard stayed on, then cancels
        // so that DoModal returns.
        user.look([&](vqxw::dialog &d) { page = wzx_page(d); }).press(vqxw::IDCANCEL);
        // The folder chooser opens in one case only, the export question answered No. The other
        // case on that page never clicks the button, recognisable by its empty answers.
        if (c.page == CONFIG_WIZARD_PAGE_EXPORT && !c.answers.empty())
            wzx_run(b, {user, wzx_choose_folder(out)});
        else
            wzx_run(b, {user});
        EXPECT_EQ(page, c.page);
        ASSERT_FALSE(boxes.boxes().empty());
        // The last box is the one that counts, because a refusal may come after a question. For
        // the database that cannot be copied, the question answered Yes comes first and the
        // message naming "cache_fdb.dat" second.
        EXPECT_TRUE(boxes.boxes().back().text.contains(c.box)) << boxes.boxes().back().text.toStdString();
        EXPECT_EQ(wzx_tree(b.screens()), before_screens);
        EXPECT_EQ(vqx_test::read_file(b.client()), before_client);
        EXPECT_EQ(vqx_test::read_file(b.server()), before_server);
        EXPECT_TRUE(wzx_same_file(b.cache() / "cache_fdb.dat", before_database));
        EXPECT_TRUE(fs::exists(b.cache() / "view_cache"));
        // fill makes no backup folder, so its existence alone shows whether a backup was made.
        // Among these cases only the failed database copy gets that far.
        EXPECT_EQ(fs::exists(b.backups()), c.backup);
        // The server list is not rebuilt after a refusal, not even when the backup had been made.
        EXPECT_TRUE(b.loaded_sites.empty());
    }
    EXPECT_TRUE(fs::is_empty(out));
}

// An installation that keeps everything in one folder (the program's): the import replaces the
// files, and deletes no subfolder of that folder (its screens and caches are no trees of their
// own there; the backup lies in it too).
TEST_F(ConfigWizardTransfer, AnInstallationInOneFolderKeepsItsFolders)
{
    wzx_install a("wzx-one-src-");
    a.fill("Zaklad", "hala", 0);
    vqx_test::temp_dir one("wzx-one-");
    const fs::path root = one.path();
    // Stands for a subfolder of the program itself, which would be lost if the shared folder were
    // cleared as a screens or cache folder.
    wzx_write(root / "lib" / "x.so", "library");
    wzx_write(root / "vqxs.cfg", "/site\nname Stary\n");
    fs::copy_file(a.client(), root / "vqxc.cfg");
    // The source folder: A's files side by side, as an export leaves them.
    const fs::path src = root.parent_path() / (root.filename().string() + "-src");
    fs::create_directories(src);
    fs::copy_file(a.client(), src / "vqxc.cfg");
    fs::copy_file(a.server(), src / "vqxs.cfg");
    fs::copy_file(a.cache() / "cache_fdb.dat", src / "cache_fdb.dat");
    fs::copy(a.screens(), src / "user_screens", fs::copy_options::recursive);
    // Never filled: it only lends its callbacks and counters. The installation under test is root.
    wzx_install b("wzx-one-host-");
    config_wizard_transfer_host_t h = b.host();
    const QString r = QString::fromStdString(root.string());
    h.data_dir = h.etc_dir = h.screens_dir = h.cache_dir = h.backup_dir = r;
    // The callback from b.host() carries its own copy of b's folders, which the assignment above
    // does not change. It is replaced so that the backup reads from and writes to root.
    h.backup = [r, root](const QString &folder, bool config, bool database) {
        app_backup_env_t env;
        env.backup_dir = env.etc_dir = env.screens_dir = env.cache_dir = r;
        env.client_config = QString::fromStdString((root / "vqxc.cfg").string());
        return app_backup_config(env, folder, config, database);
    };
    ConfigWizardSetTransferHost([h] { return h; });
    CDialogConfigWizard wizard(nullptr, clientwin_test::wizard_host_without_sites(), (root / "vqxc.cfg").string());
    // The choices are set directly instead of through the pages. The sources of the client
    // configuration and the screens are given as the folder that contains them, the database as a
    // file.
    wizard.SetImportSource(true, QString::fromStdString(src.string()));
    wizard.SetUserScreensSource(QString::fromStdString(src.string()));
    wizard.SetImportServer(true);
    wizard.SetDatabaseSource(QString::fromStdString((src / "cache_fdb.dat").string()));
    // The import takes the server configuration from the wizard's own tree, so the tree has to be
    // loaded before ApplyImport.
    ASSERT_EQ(cfg_load(wizard.SiteConfig().Tree(), (src / "vqxs.cfg").c_str()), 0);
    vqxw::message_box_script boxes;
    EXPECT_TRUE(wizard.ApplyImport());
    // The streamed part is evaluated only when the expectation fails, so front is not called on an
    // empty list.
    EXPECT_TRUE(boxes.boxes().empty()) << boxes.boxes().front().text.toStdString();
    EXPECT_TRUE(fs::exists(root / "lib" / "x.so"));
    // A's screens have the subfolders "1" and "2". Here the screens folder is root itself, and "1"
    // must not appear there.
    EXPECT_FALSE(fs::exists(root / "1"));
    EXPECT_EQ(wzx_config_text(root / "vqxs.cfg"), wzx_config_text(a.server()));
    EXPECT_TRUE(wzx_same_file(root / "cache_fdb.dat", src / "cache_fdb.dat"));
    int backups = 0;
    for (const auto &e : fs::directory_iterator(root))
        if (e.path().filename().string().rfind("backup_", 0) == 0)
            ++backups;
    EXPECT_EQ(backups, 1);
    fs::remove_all(src);
}

// A backup folder without any of the files: no row is ticked, and "Dalej >" still makes the
// backup, leaves the configuration as it was (nothing stopped), rebuilds the server list and
// shows the summary.
TEST_F(ConfigWizardTransfer, AFolderWithoutTheFilesImportsNothing)
{
    wzx_install b("wzx-empty-");
    b.fill("Inny", "stary", 5);
    vqx_test::temp_dir empty("wzx-emptysrc-");
    const auto client = vqx_test::read_file(b.client());
    const auto screens = wzx_tree(b.screens());
    // Starts as true and is cleared only inside the step, so the test fails if the files page is
    // never looked at. The summary's 0 below works the same way.
    bool any_ticked = true;
    int summary = 0;
    vqxw::message_box_script boxes{vqxw::IDYES};
    wzx_run(b, {run()
                    .check(CDialogConfigWizardStepAction::kRadio[CONFIG_WIZARD_IMPORT], true)
                    .press(CDialogConfigWizard::IDC_NEXT)
                    .look(wzx_click(CDialogConfigWizardStepImport::IDC_CHOOSE))
                    .press(CDialogConfigWizard::IDC_NEXT)
                    .look([&](vqxw::dialog &d) {
                        CNewWizPage *page = static_cast<CDialogConfigWizard &>(d).GetActivePage();
                        any_ticked = false;
                        for (unsigned id : CDialogConfigWizardStepImportDir::kCheck)
                            any_ticked = any_ticked || page->Control<QCheckBox>(id)->isChecked();
                    })
                    .press(CDialogConfigWizard::IDC_NEXT)
                    .look([&](vqxw::dialog &d) { summary = wzx_page(d); })
                    .press(CDialogConfigWizard::IDC_FINISH),
                wzx_choose_folder(empty.path())});
    EXPECT_FALSE(any_ticked);
    EXPECT_EQ(summary, CONFIG_WIZARD_PAGE_IMPORT_SUMMARY);
    EXPECT_EQ(vqx_test::read_file(b.client()), client);
    EXPECT_EQ(wzx_tree(b.screens()), screens);
    EXPECT_TRUE(fs::exists(b.cache() / "view_cache"));
    // With no row ticked nothing is replaced, so no local server has to stop. The server-only
    // import, by contrast, counts one stop.
    EXPECT_EQ(b.closed, 0);
    EXPECT_EQ(b.loaded_sites, std::vector<std::string>{"Inny"});
    ASSERT_TRUE(fs::is_directory(b.backups()));
    EXPECT_FALSE(fs::is_empty(b.backups()));
}

// A client configuration whose screens lie inside this installation's screens (a copy kept
// there): the screens are not cleared, so the source is not lost; the configuration comes in.
TEST_F(ConfigWizardTransfer, ScreensFromInsideTheScreensAreNotCleared)
{
    wzx_install b("wzx-inside-");
    b.fill("Inny", "stary", 5);
    // Clearing the screens before copying would delete this folder, and with it the source of the
    // import.
    const fs::path kept = b.screens() / "kopia";
    wzx_write(kept / "vqxc.cfg", vqx_test::read_file(b.client()));
    wzx_write(kept / "user_screens" / "7" / "nowy.xml", "<screen/>");
    // Taken after the copy was put in place, so the expected tree includes the files below
    // "kopia".
    const auto screens = wzx_tree(b.screens());
    ConfigWizardSetTransferHost([&b] { return b.host(); });
    CDialogConfigWizard wizard(nullptr, clientwin_test::wizard_host_without_sites(), b.client().string());
    // The folder that holds "user_screens", not "user_screens" itself, as in the test with one
    // folder.
    wizard.SetUserScreensSource(QString::fromStdString(kept.string()));
    wizard.SetImportedClientText(vqx_test::read_file(kept / "vqxc.cfg"));
    vqxw::message_box_script boxes;
    EXPECT_TRUE(wizard.ApplyImport());
    EXPECT_TRUE(boxes.boxes().empty());
    // Equality shows two things: nothing was cleared, and "7/nowy.xml" was not copied to the top
    // level of the screens either.
    EXPECT_EQ(wzx_tree(b.screens()), screens);
    // The import still runs to its end and rebuilds the server list. The name is the old one
    // because the kept configuration is a copy of the current one.
    EXPECT_EQ(b.loaded_sites, std::vector<std::string>{"Inny"});
}
