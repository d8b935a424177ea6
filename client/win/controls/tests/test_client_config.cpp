/*
 * Checks the client's configuration file from end to end: loading, converting older revisions,
 * setting damaged files aside, saving, and the typed values read from it. Each test writes a file
 * into a temporary data directory, loads it through CClientConfig or works on a bare CConfigTree,
 * and then compares return codes, the tree, the bytes on disk and the message boxes. The fixture
 * sets the paths, the locale's separators, the clock and the box script, which are shared by the
 * process, so it has to put them back afterwards. Load with a null path uses the application's
 * file, and its second argument turns on conversion.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "common/log.h"
#include "common/sys/error.h"
#include "common/sys/time.h"
#include "controls/client_config.h"
#include "controls/controls_string_ids.h"
#include "ui/message_box.h"
#include "ui/password_hash.h"
#include "ui/strings.h"
#include "vqx_test.h"

namespace fs = std::filesystem;

namespace {

// Reads in binary so that line ends and NUL characters compare byte for byte. A file that cannot
// be opened gives an empty text, not an error.
std::string clcfg_read(const fs::path &p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// Makes the parent folders first, since several tests delete etc before writing, and replaces
// whatever the file held.
void clcfg_write(const fs::path &p, const std::string &text) {
    fs::create_directories(p.parent_path());
    std::ofstream f(p, std::ios::binary);
    f << text;
}

// A box as the scripted message box saw it.
struct ClientConfigBox {
    bool error; // the error icon (else the warning icon)
    std::string text;

    // Compares only the part of the message before its first '%', because the rest is filled in
    // when the box is shown. For a message without '%' the whole text has to be equal.
    bool startsWith(unsigned string_id) const {
        std::string format = vqxw::load_string(string_id).toStdString();
        return text.compare(0, format.find('%'), format, 0, format.find('%')) == 0;
    }
    bool hasCode(int code) const {
        // The line end is part of the search, so that code 2 does not match a box that shows 21.
        return text.find("Kod błędu: " + std::to_string(code) + "\n") != std::string::npos;
    }
};

// Separators of a locale with a decimal comma. The list separator has to differ from it, or "1,5"
// would read as two items.
char clcfg_comma_locale(bool list) {
    return list ? ';' : ',';
}
char clcfg_dot_locale(bool list) {
    return list ? ',' : '.';
}

// A data directory with its etc/vqxc.cfg as the application's paths, the boxes recorded and
// the clock fixed (the damaged file's name carries the time).
class ClientConfigTest : public ::testing::Test {
  protected:
    void SetUp() override {
        CClientConfig::SetAppPaths(cfgPath().string(), dir.path().string());
        // A fixed source keeps the results independent of the locale of the machine that runs the
        // tests.
        CClientConfig::SetLocaleSeparatorSource(clcfg_dot_locale);
        script = std::make_unique<vqxw::message_box_script>();
        sys_fake_clock_install(1000, 1700000000, 0); // 2023-11-14 22:13:20 UTC
    }
    void TearDown() override {
        // The clock, the separator source and the paths outlive the fixture object, so without
        // these calls they would leak into the next test.
        sys_fake_clock_remove();
        script.reset();
        CClientConfig::SetLocaleSeparatorSource(nullptr);
        CClientConfig::SetAppPaths("", "");
    }
    fs::path cfgPath() const { return dir.path() / "etc" / "vqxc.cfg"; }

    vqx_test::temp_dir dir{"clcfg_"};
    std::vector<ClientConfigBox> boxes() const {
        std::vector<ClientConfigBox> out;
        // The bits 0xF0 of a box's type hold its icon; the button bits beside them are left out of
        // the comparison.
        for (const auto &b : script->boxes())
            out.push_back({(b.type & 0xF0) == vqxw::MB_ICONERROR, b.text.toStdString()});
        return out;
    }
    void clearBoxes() {
        // The reset has to come first: a plain assignment would construct the new script while the
        // old one still exists.
        script.reset(); // one script at a time
        script = std::make_unique<vqxw::message_box_script>();
    }

    std::unique_ptr<vqxw::message_box_script> script;
};

// ---- The file, read, converted and written back -------------------------------------------

struct ClientConfigFixture {
    const char *input;    // file of tests/data/client_config, nullptr: no file at all
    const char *expected; // what the start-up load (with conversion) and the save at the end leave
};

const ClientConfigFixture clcfg_fixtures[] = {
    {nullptr, "defaults.out"},
    {"rev0_passwords.in", "rev0_passwords.out"},
    {"rev1_password.in", "rev1_password.out"},
    {"map_not_valid.in", "map_not_valid.out"},
    {"password_off.in", "password_off.out"},
    {"profiles.in", "profiles.out"},
    {"full.in", "full.cfg"},
    {"full.cfg", "full.cfg"}, // the current layout comes back byte for byte
};

TEST_F(ClientConfigTest, FixturesLoadConvertAndSave) {
    const fs::path data = fs::path(VQX_TEST_DATA_DIR) / "client_config";
    for (const ClientConfigFixture &f : clcfg_fixtures) {
        SCOPED_TRACE(f.input ? f.input : "(no file)");
        // Each row starts without the folder, which the first row needs because it tests a start
        // with no file.
        fs::remove_all(cfgPath().parent_path());
        if (f.input) clcfg_write(cfgPath(), clcfg_read(data / f.input));
        CClientConfig config;
        ASSERT_EQ(config.Load(nullptr, true), 0);
        // A file of an older revision (or none) is written by the load itself.
        ASSERT_TRUE(fs::exists(cfgPath()));
        ASSERT_EQ(config.Save(false), 0);
        std::string first = clcfg_read(cfgPath());
        EXPECT_EQ(first, clcfg_read(data / f.expected)) << first;
        // Loading and saving again changes nothing.
        CClientConfig again;
        // A second round has to reproduce the same bytes. A conversion applied again, or a default
        // added late, would show up here.
        ASSERT_EQ(again.Load(nullptr, true), 0);
        ASSERT_EQ(again.Save(true), 0);
        EXPECT_EQ(clcfg_read(cfgPath()), first);
    }
    // The boxes are not cleared between the rows, so this covers all of them: conversion runs
    // without asking or telling the user.
    EXPECT_TRUE(boxes().empty());
}

TEST_F(ClientConfigTest, SitePasswordBecomesItsDigestOnce) {
    // Without a version section the file counts as revision 0, so its readable password is
    // converted.
    clcfg_write(cfgPath(), "/site/1\npassword tajne\n");
    CClientConfig config;
    ASSERT_EQ(config.Load(nullptr, true), 0);
    const std::string digest = MakePasswordHash("tajne");
    EXPECT_EQ(digest.size(), 32u);
    EXPECT_STREQ(config.GetStringF("password", "site", "1", nullptr), digest.c_str());
    EXPECT_EQ(config.GetInt("version", "rev", 0), 2);
    // The first load stored revision 2. If the second ignored it, the digest itself would be
    // hashed again and the password would no longer match.
    CClientConfig second;
    ASSERT_EQ(second.Load(nullptr, true), 0);
    EXPECT_STREQ(second.GetStringF("password", "site", "1", nullptr), digest.c_str());
    // Without conversion (the wizard's other files) nothing is touched.
    clcfg_write(dir.path() / "other.cfg", "/site/1\npassword plain\n");
    CClientConfig other;
    ASSERT_EQ(other.Load((dir.path() / "other.cfg").c_str(), false), 0);
    EXPECT_STREQ(other.GetStringF("password", "site", "1", nullptr), "plain");
    // A load without conversion does not write the file either.
    EXPECT_EQ(clcfg_read(dir.path() / "other.cfg"), "/site/1\npassword plain\n");
}

TEST_F(ClientConfigTest, ControlsFolderTidiedOnlyFromRevisionZero) {
    struct Case {
        const char *file;
        bool tidied;
    } cases[] = {{"", true},
                 {"/version\nrev 0\n", true},
                 {"/version\nrev 1\n", false},
                 {"/version\nrev 2\n", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path controls = dir.path() / "controls";
        fs::remove_all(controls);
        fs::create_directories(controls / "subdir");
        // Each file holds its own name, which lets the content show where a renamed file came
        // from. "a_temp.bak" has "_temp" in the middle rather than at the end, and stays.
        for (const char *name : {"y_temp", "x", "keep.ztc", "a_temp.bak"})
            clcfg_write(controls / name, name);
        fs::remove(cfgPath());
        // The empty case writes nothing, so it tests a missing file, not an empty one.
        if (*c.file) clcfg_write(cfgPath(), c.file);
        CClientConfig config;
        ASSERT_EQ(config.Load(nullptr, true), 0);
        EXPECT_EQ(fs::exists(controls / "y_temp"), !c.tidied);
        EXPECT_EQ(fs::exists(controls / "x"), !c.tidied);
        EXPECT_EQ(fs::exists(controls / "x.ztc"), c.tidied);
        if (c.tidied) {
            // The content "x" shows that the file was renamed with its data and not made anew.
            EXPECT_EQ(clcfg_read(controls / "x.ztc"), "x");
        }
        EXPECT_TRUE(fs::exists(controls / "keep.ztc"));
        EXPECT_TRUE(fs::exists(controls / "a_temp.bak"));
        // The folder's name has no extension either, but only files are renamed.
        EXPECT_TRUE(fs::is_directory(controls / "subdir"));
    }
}

// ---- Damaged and unreadable files ---------------------------------------------------------

// Random bytes without a NUL, made once from a fixed seed.
std::string clcfg_random_text() {
    std::string out;
    uint32_t x = 92;
    while (out.size() < 4096) {
        // The unsigned arithmetic wraps at 32 bits by definition, so the sequence is the same on
        // every platform.
        x = x * 1103515245u + 12345u;
        // Takes bits 16 to 23, because the lowest bits of such a generator repeat after few steps.
        const char c = static_cast<char>(x >> 16);
        // NUL is left out so that this text has to be refused for its other bytes; a separate case
        // covers NUL. Skipped bytes do not count, so the length is always 4096.
        if (c != '\0') out += c;
    }
    return out;
}

// The default log into a file while the object lives.
struct clcfg_log {
    explicit clcfg_log(const fs::path &file) : path(file) {
        sys_log_init(&log);
        sys_log_open(&log, path.c_str(), nullptr);
        sys_log_set_level(&log, SYS_LOG_DEBUG);
        sys_log_set_default_first(&log);
    }
    ~clcfg_log() {
        // The default is taken away before the log is closed, so that later messages do not go to
        // a closed log.
        sys_log_set_default_first(nullptr);
        sys_log_close(&log);
    }
    std::string text() const { return clcfg_read(path); }
    fs::path path;
    sys_log_t log;
};

TEST_F(ClientConfigTest, DamagedFileIsSetAsideAndReported) {
    const std::string long_token(1100, 'k');
    // The text with NUL characters is given a length, since construction from a plain literal
    // would stop at the first of them.
    const std::string cases[] = {
        std::string("/options\nlegend 1\n\0\0garbage", 26),
        "/options\n" + long_token + " 1\n",
        clcfg_random_text(),
        // Cut inside a quoted value, at the file's end and on a line of its own.
        "/version\nrev 2\n/site/1\nname \"Zaklad gl",
        "/site/1\nname \"Zaklad gl\npath local:\n",
        "/site/1\n\"name with a blank\n",
        // A control character that no configuration text holds.
        "/options\nlegend 1\x01\n",
    };
    for (const std::string &content : cases) {
        SCOPED_TRACE(content.substr(0, 40));
        // This also removes the copy set aside in the round before. With the clock standing still,
        // that copy would hold the name expected below.
        fs::remove_all(cfgPath().parent_path());
        clearBoxes();
        clcfg_log log(dir.path() / "client.log");
        clcfg_write(cfgPath(), content);
        CClientConfig config;
        EXPECT_EQ(config.Load(nullptr, true), SYS_ERROR_FILE_INVALID);
        // Kept aside as it was, never replaced by a file of defaults.
        const fs::path aside = cfgPath().string() + ".damaged-20231114-221320";
        // The damaged file is moved, not copied, so nothing is left under its usual name.
        EXPECT_FALSE(fs::exists(cfgPath()));
        ASSERT_TRUE(fs::exists(aside));
        EXPECT_EQ(clcfg_read(aside), content);
        ASSERT_EQ(boxes().size(), 1u);
        EXPECT_TRUE(boxes()[0].error);
        EXPECT_TRUE(boxes()[0].hasCode(SYS_ERROR_FILE_INVALID)) << boxes()[0].text;
        // Searching backwards from position 0 can only match at the very start, which makes this a
        // test for a prefix.
        EXPECT_EQ(boxes()[0].text.rfind(
                      "Błąd odczytu pliku konfiguracyjnego: " + cfgPath().string() + "\r\n", 0),
                  0u)
            << boxes()[0].text;
        // Some of the texts hold a readable "legend 1" before the damage. The given default -1
        // still comes back, so no part of a damaged file is used.
        EXPECT_EQ(config.GetInt("options", "legend", -1), -1); // nothing read
        // Named in the log with the name it was given.
        EXPECT_NE(log.text().find("configuration file " + cfgPath().string() +
                                  " is damaged; kept as " + aside.string()),
                  std::string::npos)
            << log.text();
    }
}

// Texts the reader takes as they are: quotes closed on their lines, escaped quotes, quotes and
// hashes in comments, tabs, text in other encodings.
TEST_F(ClientConfigTest, QuotedAndEscapedTextIsNoDamage) {
    const struct {
        const char *text;
        const char *section;
        const char *key;
        const char *value;
    } cases[] = {
        {"/site/1\nname \"Zaklad glowny\"\n", "site/1", "name", "Zaklad glowny"},
        {"/site/1\nname \"a \\\" b\"\n", "site/1", "name", "a \" b"},
        {"/site/1\nname x # a \"comment\n", "site/1", "name", "x"},
        {"/site/1\nname\tx\t\"tail\r\n", "site/1", "name", "x"},
        {"/\"a b\"\nname x\n", "a b", "name", "x"},
        {"/site/1\nname \xc5\xbc\xf3\xb3w\n", "site/1", "name", "\xc5\xbc\xf3\xb3w"},
    };
    // A quote counts only where a name or value is read. After the value x, a comment or an
    // unclosed "tail is ignored, while an unclosed quote in the value itself is damage.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        clearBoxes();
        clcfg_write(cfgPath(), c.text);
        CClientConfig config;
        ASSERT_EQ(config.Load(nullptr, false), 0);
        EXPECT_TRUE(fs::exists(cfgPath()));
        EXPECT_TRUE(boxes().empty());
        EXPECT_STREQ(cfg_get_value_at(config.Tree(), c.section, c.key), c.value);
    }
}

TEST_F(ClientConfigTest, SecondDamagedFileOfTheSameSecondGetsItsOwnName) {
    // The clock stands still, so both rounds build the same name. The second finds it taken and
    // adds "-1"; otherwise it would overwrite the copy kept first.
    for (int i = 0; i < 2; i++) {
        clcfg_write(cfgPath(), std::string("a\0b", 3));
        CClientConfig config;
        EXPECT_EQ(config.Load(nullptr, true), SYS_ERROR_FILE_INVALID);
    }
    EXPECT_TRUE(fs::exists(cfgPath().string() + ".damaged-20231114-221320"));
    EXPECT_TRUE(fs::exists(cfgPath().string() + ".damaged-20231114-221320-1"));
}

TEST_F(ClientConfigTest, UnreadableFileIsReportedAndLeftInPlace) {
    fs::create_directories(cfgPath()); // a folder where the file should be
    clcfg_log log(dir.path() / "client.log");
    CClientConfig config;
    int rc = config.Load(nullptr, true);
    EXPECT_NE(rc, 0);
    EXPECT_TRUE(fs::is_directory(cfgPath()));
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_TRUE(boxes()[0].hasCode(rc)) << boxes()[0].text;
    EXPECT_TRUE(boxes()[0].startsWith(vqxw::IDS_CONFIG_READ_ERROR));
    // Said for what it is, not as a refused permission.
    EXPECT_NE(rc, SYS_ERROR_ACCESS_DENIED);
    EXPECT_NE(boxes()[0].text.find("(folder)"), std::string::npos) << boxes()[0].text;
    EXPECT_NE(log.text().find("configuration file " + cfgPath().string() + " is a folder"),
              std::string::npos)
        << log.text();
}

// ---- Writing the file ---------------------------------------------------------------------

TEST_F(ClientConfigTest, SavedFileIsPrivateAndWrittenWhole) {
    clcfg_write(cfgPath(), "/version\nrev 2\n");
    // Starts with a file that others can read, so that the check below proves that the save
    // narrows the rights instead of taking them over.
    chmod(cfgPath().c_str(), 0644);
    CClientConfig config;
    ASSERT_EQ(config.Load(nullptr, true), 0);
    config.SetAdminPassword("x");
    ASSERT_EQ(config.Save(false), 0);
    struct stat st;
    ASSERT_EQ(stat(cfgPath().c_str(), &st), 0);
    // The mask drops the file type and keeps the permission and special bits, so only reading and
    // writing by the owner may be set.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // Only the file itself is left in its folder: the temporary copy was renamed over it.
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(cfgPath().parent_path()))
        names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"vqxc.cfg"});
    // The salted form is stored, never the digest itself.
    const std::string text = clcfg_read(cfgPath());
    EXPECT_NE(text.find("admin pbkdf2-sha256$"), std::string::npos) << text;
    EXPECT_EQ(text.find(MakePasswordHash("x")), std::string::npos) << text;
}

TEST_F(ClientConfigTest, FailedSaveIsReportedAndTriedAgain) {
    // A plain file named "etc" makes it impossible to create the folder. Unlike missing
    // permissions, this also stops a privileged user.
    clcfg_write(dir.path() / "etc", "a file where the folder should be");
    CClientConfig config;
    // A path that leads through a plain file counts as no file, so the load succeeds with defaults
    // and shows no box.
    ASSERT_EQ(config.Load(nullptr, false), 0);
    int rc = config.Save(false);
    EXPECT_NE(rc, 0);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_TRUE(boxes()[0].hasCode(rc)) << boxes()[0].text;
    EXPECT_EQ(boxes()[0].text.rfind(
                  "Błąd zapisu pliku konfiguracyjnego: " + cfgPath().string() + "\r\n", 0),
              0u)
        << boxes()[0].text;
    // A failed save must leave the tree marked as modified, or the change would pass for stored.
    EXPECT_TRUE(cfg_is_modified(config.Tree()));
    fs::remove(dir.path() / "etc");
    // The folder is gone as well at this point, so the save has to create it.
    EXPECT_EQ(config.Save(false), 0);
    EXPECT_TRUE(fs::exists(cfgPath()));
}

TEST_F(ClientConfigTest, OverlongDigestStopsTheSave) {
    CClientConfig config;
    ASSERT_EQ(config.Load(nullptr, false), 0);
    // 512 characters is the shortest length refused; 511 are still taken.
    config.m_adminDigest.assign(512, 'a');
    EXPECT_EQ(config.Save(true), SYS_ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(fs::exists(cfgPath()));
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_TRUE(boxes()[0].startsWith(vqxw::IDS_CONFIG_VALUE_TOO_LONG));
}

// A profile text too long for the file stops the save before anything is written.
TEST_F(ClientConfigTest, OverlongProfileTextStopsTheSave) {
    enum { kName, kDefault, kWindowText } cases[] = {kName, kDefault, kWindowText};
    for (auto c : cases) {
        SCOPED_TRACE(c);
        fs::remove_all(cfgPath().parent_path());
        clearBoxes();
        CClientConfig config;
        ASSERT_EQ(config.Load(nullptr, false), 0);
        auto profile = std::make_unique<CProfileView>();
        // Only the text of the current case is too long and the others are short, so the refusal
        // can come from that text alone.
        profile->m_name = c == kName ? std::string(512, 'n') : "p";
        CProfileView::ProfileWnd w;
        w.kind = CProfileView::kVariable;
        w.name = c == kWindowText ? std::string(600, 'v') : "v";
        profile->m_windows.push_back(w);
        // The list takes over the profile, and the local pointer is empty from here on.
        config.m_profiles.push_back(std::move(profile));
        if (c == kDefault) config.m_defaultProfile.assign(512, 'd');
        EXPECT_EQ(config.Save(true), SYS_ERROR_INVALID_PARAMETER);
        EXPECT_FALSE(fs::exists(cfgPath()));
        ASSERT_EQ(boxes().size(), 1u);
        EXPECT_TRUE(boxes()[0].startsWith(vqxw::IDS_CONFIG_VALUE_TOO_LONG));
    }
}

// A refused value leaves the stored profiles as they were, in the tree as in the file: the
// new section replaces the old one only once every value of it has been taken.
TEST_F(ClientConfigTest, RefusedProfileValueKeepsTheStoredProfiles) {
    const std::string stored = "/profiles\ndefault_view stary\n/profiles/view/1\nname stary\n"
                               "/profiles/view/1/window/1\nwindow_type 10\nwindow_show_cmd 1\n"
                               "window_rect_top 0\nwindow_rect_bottom 9\nwindow_rect_left 0\n"
                               "window_rect_right 9\n/version\nrev 2\n";
    enum Refused { kDefault, kLaterProfileName, kSeriesName, kCameraName };
    // The refused value comes at a different depth each time: the default's name, the name of the
    // second profile, a graph's series or a camera.
    for (Refused c : {kDefault, kLaterProfileName, kSeriesName, kCameraName}) {
        SCOPED_TRACE(c);
        clearBoxes();
        clcfg_write(cfgPath(), stored);
        CClientConfig config;
        ASSERT_EQ(config.Load(nullptr, false), 0);
        ASSERT_EQ(config.m_profiles.size(), 1u);
        const std::string before = clcfg_read(cfgPath());
        // The second profile with the refused value, or (bad false) as it is mended.
        const auto second = [c](bool bad) {
            auto p = std::make_unique<CProfileView>();
            p->m_name = bad && c == kLaterProfileName ? std::string(512, 'n') : std::string("drugi");
            CProfileView::ProfileWnd w;
            // Only the camera case needs a window with cameras; the others use a graph with one
            // series.
            w.kind = c == kCameraName ? CProfileView::kCameraImages : CProfileView::kGraph;
            if (c == kCameraName)
                w.cameras.push_back(std::string(bad ? 512 : 1, 'c'));
            else
                w.series.push_back({std::string(bad && c == kSeriesName ? 600 : 1, 's'), 2, 0, 255, -1});
            p->m_windows.push_back(w);
            return p;
        };
        // The first profile is valid and changed. A save that wrote profile by profile into the
        // live section would leave "nowy" there when the second one fails.
        config.m_profiles[0]->m_name = std::string("nowy");
        config.m_profiles.push_back(second(true));
        config.m_defaultProfile = c == kDefault ? std::string(512, 'd') : std::string("nowy");

        EXPECT_EQ(config.Save(true), SYS_ERROR_INVALID_PARAMETER);
        ASSERT_EQ(boxes().size(), 1u);
        EXPECT_TRUE(boxes()[0].startsWith(vqxw::IDS_CONFIG_VALUE_TOO_LONG));
        EXPECT_EQ(clcfg_read(cfgPath()), before);
        EXPECT_STREQ(config.GetStringF("name", "profiles", "view", "1", nullptr), "stary");
        // Null shows that no part of the second profile was left in the tree.
        EXPECT_EQ(config.GetStringF("name", "profiles", "view", "2", nullptr), nullptr);
        EXPECT_STREQ(config.Get(client_cfg::kDefaultProfile), "stary");

        // Once the value is mended, the whole list is stored.
        config.m_profiles[1] = second(false);
        config.m_defaultProfile = std::string("drugi");
        ASSERT_EQ(config.Save(false), 0);
        CClientConfig again;
        ASSERT_EQ(again.Load(nullptr, false), 0);
        ASSERT_EQ(again.m_profiles.size(), 2u);
        EXPECT_EQ(again.m_profiles[0]->m_name, "nowy");
        EXPECT_EQ(again.m_profiles[1]->m_name, "drugi");
        // The windows are compared whole, so their kinds, series and cameras have to survive the
        // save and the load.
        EXPECT_EQ(again.m_profiles[1]->m_windows, config.m_profiles[1]->m_windows);
        EXPECT_EQ(again.m_defaultProfile, "drugi");
    }
}

// The wizard's other files are written where they came from.
TEST_F(ClientConfigTest, SaveWritesTheFileItWasLoadedFrom) {
    const fs::path other = dir.path() / "other.cfg";
    clcfg_write(other, "/version\nrev 2\n");
    CClientConfig config;
    ASSERT_EQ(config.Load(other.c_str(), false), 0);
    ASSERT_EQ(config.Save(true), 0);
    EXPECT_FALSE(fs::exists(cfgPath()));
    // The file held only its revision before, so this default value shows that the save wrote
    // here.
    EXPECT_NE(clcfg_read(other).find("vqxc-log 0"), std::string::npos);
}

// ---- Values -------------------------------------------------------------------------------

TEST_F(ClientConfigTest, DefaultsOfTheConstructorAreTheLoadersDefaults) {
    // The file is present but holds none of the settings, so the loader has to use its own default
    // for each one compared below.
    clcfg_write(cfgPath(), "/version\nrev 2\n/unrelated\nkey 1\n");
    CClientConfig fresh;
    CClientConfig loaded;
    ASSERT_EQ(loaded.Load(nullptr, false), 0);
    fresh.SetDecimalSeparator(0); // the constructor leaves the locale alone
    fresh.SetListSeparator(0);
// The field's name is added to the message, because the values alone would not tell which line
// failed. A setting without a line here is not compared.
#define CLCFG_SAME(field) EXPECT_EQ(fresh.field, loaded.field) << #field
    CLCFG_SAME(m_adminDigest);
    CLCFG_SAME(m_passwordEnable);
    CLCFG_SAME(m_orfe);
    CLCFG_SAME(m_zt681Opt2);
    CLCFG_SAME(m_clientLog);
    CLCFG_SAME(m_systemReportShow);
    CLCFG_SAME(m_decSeparatorOption);
    CLCFG_SAME(m_decSeparator);
    CLCFG_SAME(m_listSeparatorOption);
    CLCFG_SAME(m_listSeparator);
    CLCFG_SAME(m_dateFormat);
    CLCFG_SAME(m_timeFormat);
    CLCFG_SAME(m_profileViewInterval);
    CLCFG_SAME(m_profileViewStart);
    CLCFG_SAME(m_showModeStart);
    CLCFG_SAME(m_autoRangeMargin);
    CLCFG_SAME(m_graphBkColor);
    CLCFG_SAME(m_graphFgColor);
    CLCFG_SAME(m_graphLegend);
    CLCFG_SAME(m_graphGridX);
    CLCFG_SAME(m_graphGridY);
    CLCFG_SAME(m_drawPointInterval);
    CLCFG_SAME(m_graphMinMax);
    CLCFG_SAME(m_graphLineWidth);
    CLCFG_SAME(m_showSignature);
    CLCFG_SAME(m_showVersion);
    CLCFG_SAME(m_profiles.size());
    CLCFG_SAME(m_defaultProfile);
    CLCFG_SAME(m_tempUnit);
    CLCFG_SAME(m_pressUnit);
    CLCFG_SAME(m_radUnit);
    CLCFG_SAME(m_distUnit);
    CLCFG_SAME(m_speedUnit);
    CLCFG_SAME(GetMapSettings().enabled);
    CLCFG_SAME(GetMapSettings().address);
    CLCFG_SAME(GetMapSettings().port);
    CLCFG_SAME(GetMapSettings().valid);
#undef CLCFG_SAME
}

TEST_F(ClientConfigTest, PresentButNotANumberReadsZero) {
    struct Case {
        const char *line; // in options/graph; nullptr: no key
        int legend;
    } cases[] = {{nullptr, 1},
                 {"legend yes", 0},
                 {"legend \"\"", 0},
                 {"legend 0", 0},
                 {"legend 7x", 7},
                 {"legend -3", -3},
                 {"legend 99999999999", 2147483647}};
    // Only a missing key gives the default 1. Text without leading digits reads as 0, "7x" stops
    // at the x and gives 7, and a number that is too large is held at 2147483647.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line ? c.line : "(missing)");
        clcfg_write(cfgPath(), std::string("/version\nrev 2\n/options/graph\n") +
                                   (c.line ? c.line : "") + "\n");
        CClientConfig config;
        ASSERT_EQ(config.Load(nullptr, false), 0);
        EXPECT_EQ(config.m_graphLegend, c.legend);
    }
}

TEST_F(ClientConfigTest, SettersRefuseTextsOf512Characters) {
    struct Case {
        size_t key_len, value_len;
        bool warn;
        int rc;
        unsigned box; // 0: none
    } cases[] = {
        {511, 1, true, 0, 0},
        {512, 1, true, SYS_ERROR_INVALID_PARAMETER, vqxw::IDS_CONFIG_KEY_TOO_LONG},
        {3, 511, true, 0, 0},
        {3, 512, true, SYS_ERROR_INVALID_PARAMETER, vqxw::IDS_CONFIG_VALUE_TOO_LONG},
        {3, 512, false, SYS_ERROR_INVALID_PARAMETER, 0},
        {512, 1, false, SYS_ERROR_INVALID_PARAMETER, 0},
    };
    // Key and value share the limit of 511 characters. The last argument of SetString decides only
    // whether a box appears; the error code is returned either way.
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.key_len << "/" << c.value_len << "/" << c.warn);
        clearBoxes();
        CConfigTree tree;
        const std::string key(c.key_len, 'k'), value(c.value_len, '7');
        EXPECT_EQ(tree.SetString("a/b", key.c_str(), value.c_str(), c.warn), c.rc);
        // A refused text must change nothing: the tree is not marked as modified and the key does
        // not exist.
        EXPECT_EQ(cfg_is_modified(tree.Tree()), c.rc == 0);
        EXPECT_EQ(cfg_get_value_at(tree.Tree(), "a/b", key.c_str()) != nullptr, c.rc == 0);
        ASSERT_EQ(boxes().size(), c.box ? 1u : 0u);
        if (c.box) {
            EXPECT_TRUE(boxes()[0].startsWith(c.box));
            EXPECT_FALSE(boxes()[0].error);
        }
    }
    // SetInt always shows the box.
    clearBoxes();
    CConfigTree tree;
    EXPECT_EQ(tree.SetInt("a", std::string(600, 'k').c_str(), 1), SYS_ERROR_INVALID_PARAMETER);
    ASSERT_EQ(boxes().size(), 1u);
    // The box repeats the whole key of 600 characters, uncut.
    EXPECT_EQ(boxes()[0].text, "Błąd zapisu do pliku konfiguracyjnego.\nPodany klucz jest zbyt "
                               "długi:\n" +
                                   std::string(600, 'k'));
}

TEST_F(ClientConfigTest, PathPartsAndCopies) {
    CConfigTree tree;
    // Sections missing on the path are created along the way.
    ASSERT_EQ(tree.SetInt("a/b/c", "n", 5), 0);
    // The default and the key come first, then one argument for each section. The closing null
    // ends the variable argument list and must not be left out.
    EXPECT_EQ(tree.GetIntF(9, "n", "a", "b", "c", nullptr), 5);
    EXPECT_EQ(tree.GetIntF(9, "n", "a", "x", "c", nullptr), 9); // middle section missing
    EXPECT_EQ(tree.GetStringF("n", "a", "x", "c", nullptr), nullptr);
    // Numbers are kept as text, so a value set as an integer can be read as a string.
    EXPECT_STREQ(tree.GetStringF("n", "a", "b", "c", nullptr), "5");

    CConfigTree other;
    // A missing source section is no error; the call returns 0 and leaves the target alone.
    EXPECT_EQ(tree.CopyTo(other, "a/missing", "z"), 0);
    EXPECT_EQ(cfg_find_node(other.Tree(), nullptr, "z"), nullptr); // nothing created
    EXPECT_EQ(tree.CopyTo(other, "a/b", "z/y"), 0);
    // The copy includes the sections below the source, so a/b/c arrives as z/y/c.
    EXPECT_EQ(other.GetInt("z/y/c", "n", 0), 5);
}

TEST_F(ClientConfigTest, NumberedSectionsGoDownFromNow) {
    CConfigTree tree;
    cfg_node_t *parent = cfg_add_node(tree.Tree(), nullptr, "events");
    // Takes the name that the fixed clock would give, so the next section has to move down to
    // 1699999999.
    cfg_add_node(tree.Tree(), parent, "1700000000");
    cfg_node_t *made = tree.AddNumberedSection(parent);
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(cfg_node_name(tree.Tree(), made), "1699999999");
    EXPECT_STREQ(cfg_node_name(tree.Tree(), tree.AddNumberedSection(parent)), "1699999998");
    // A null parent means the top level. Names need to be unique only among sections of the same
    // parent, so the time itself is still free there.
    EXPECT_STREQ(cfg_node_name(tree.Tree(), tree.AddNumberedSection(nullptr)), "1700000000");
}

TEST_F(ClientConfigTest, SeparatorsFollowTheLocaleOnlyForZero) {
    CClientConfig::SetLocaleSeparatorSource(clcfg_comma_locale);
    struct Case {
        int dec_option, list_option;
        char dec, list;
    } cases[] = {{0, 0, ',', ';'}, {46, 0, '.', ';'}, {44, 9, ',', '\t'}, {0, 59, ',', ';'}};
    for (const Case &c : cases) {
        clcfg_write(cfgPath(), "/options/format\ndec-separator " + std::to_string(c.dec_option) +
                                   "\nlist-separator " + std::to_string(c.list_option) + "\n");
        CClientConfig config;
        ASSERT_EQ(config.Load(nullptr, false), 0);
        EXPECT_EQ(config.GetDecimalSeparator(), c.dec) << c.dec_option;
        EXPECT_EQ(config.GetListSeparator(), c.list) << c.list_option;
        // The option stays 0 even when the separator in use is ',', so following the locale
        // remains distinct from choosing the comma.
        EXPECT_EQ(config.m_decSeparatorOption, char(c.dec_option));
    }
}

TEST_F(ClientConfigTest, UnitsByKind) {
    CClientConfig config;
    config.SetTempUnit(3);
    config.SetPressUnit(9);
    config.SetDistUnit(18);
    config.SetRadUnit(5);
    config.SetSpeedUnit(34);
    // Kinds 2 and 6 have no setter here and give 4 and 0. Kinds outside 0 to 6 return the caller's
    // fallback, -7. The values all differ, so two units swapped by mistake would show.
    const int expected[] = {3, 9, 4, 18, 5, 34, 0, -7, -7};
    const int kinds[] = {0, 1, 2, 3, 4, 5, 6, 7, -1};
    for (size_t i = 0; i < std::size(kinds); i++)
        EXPECT_EQ(config.GetUnit(kinds[i], -7), expected[i]) << kinds[i];
}

TEST_F(ClientConfigTest, LocalSitesAndServerMapSettings) {
    struct Case {
        const char *sites; // site sections of the file
        int own_valid;     // the client's own settings valid
        bool in_process;   // the settings come from the in-process site
        int server_valid;
        bool taken;
    } cases[] = {
        {"/site/1\npath local:\n", 1, false, 1, false},
        {"/site/1\npath local:\n", 1, true, 1, true},
        {"/site/1\npath local_internal:\n", 1, false, 1, false},
        {"/site/1\npath local:\n", 0, false, 1, true},
        {"/site/1\npath tcp:h:2800\n", 1, false, 1, true},
        {"/site/1\nname nopath\n", 1, false, 1, true},
        {"/site/1\npath local:\n", 0, true, 0, false},
    };
    // The server's settings are taken only when they are valid. The client's own valid settings
    // hold them off only if a local site exists and the settings do not come from the in-process
    // site. A site without a path is not local.
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.sites << c.own_valid << c.in_process);
        clcfg_write(cfgPath(), std::string(c.sites) + "/map\nserver_address own\nvalid " +
                                   std::to_string(c.own_valid) + "\n");
        CClientConfig config;
        ASSERT_EQ(config.Load(nullptr, false), 0);
        ClientMapSettings server;
        server.enabled = 1;
        server.address = "server";
        server.port = 8080;
        server.valid = c.server_valid;
        config.TakeServerMapSettings(c.in_process, server);
        ClientMapSettings now = config.GetMapSettings();
        EXPECT_EQ(now.address, c.taken ? "server" : "own");
        // The file names no port, so the client's own settings show the default 80.
        EXPECT_EQ(now.port, c.taken ? 8080 : 80);
    }
    clcfg_write(cfgPath(), "/site/1\npath local:\n/site/2\npath local_internal:\n/site/3\n");
    CClientConfig config;
    ASSERT_EQ(config.Load(nullptr, false), 0);
    // The file has both local kinds, so either flag alone finds a site, and with neither flag set
    // nothing counts as local.
    EXPECT_TRUE(config.HasLocalSite(true, false));
    EXPECT_TRUE(config.HasLocalSite(false, true));
    EXPECT_FALSE(config.HasLocalSite(false, false));
    clcfg_write(cfgPath(), "/site/1\npath local:x\n");
    // Loading again into the same object has to replace the old sites, or the local ones from
    // before would still be found. "local:x" is not local, since the whole path is compared.
    ASSERT_EQ(config.Load(nullptr, false), 0);
    EXPECT_FALSE(config.HasLocalSite(true, true));
}

TEST_F(ClientConfigTest, AdministratorPassword) {
    CClientConfig config;
    EXPECT_FALSE(config.IsAdminPasswordActive()); // in force but none stored
    // With no password stored, even the empty one is refused, so a missing entry never works as a
    // blank password.
    EXPECT_FALSE(config.VerifyAdminPassword(""));
    ASSERT_TRUE(config.SetAdminPassword("Hasło1"));
    EXPECT_TRUE(config.IsAdminPasswordActive());
    EXPECT_EQ(config.m_adminDigest.rfind("pbkdf2-sha256$", 0), 0u) << config.m_adminDigest;
    const std::string salted = config.m_adminDigest;
    EXPECT_TRUE(config.VerifyAdminPassword("Hasło1"));
    EXPECT_FALSE(config.VerifyAdminPassword("hasło1"));
    EXPECT_EQ(config.m_adminDigest, salted); // a salted entry stays as it is
    // Each setting takes a fresh salt.
    ASSERT_TRUE(config.SetAdminPassword("Hasło1"));
    // The same password gives a different text each time, so stored entries cannot be compared
    // with each other; only VerifyAdminPassword can tell.
    EXPECT_NE(config.m_adminDigest, salted);
    // RFC 1321's test value.
    EXPECT_EQ(CClientConfig::HashPassword("abc"), "9098b617171e5464c43a69093fed6963");
    config.m_adminDigest = "900150983CD24FB0D6963F7D28E17F72"; // upper case never matches
    EXPECT_FALSE(config.VerifyAdminPassword("abc"));
    // Turning the password off also discards the stored entry, so turning it on again does not
    // bring it back.
    config.EnableAdminPassword(0);
    EXPECT_FALSE(config.IsAdminPasswordActive());
    EXPECT_TRUE(config.m_adminDigest.empty());
}

TEST_F(ClientConfigTest, ToolBarChoice) {
    CClientConfig config;
    // Nothing is stored yet, so the caller's default comes back.
    EXPECT_TRUE(config.GetCustomizeEnable(0, 42, true));
    config.SetCustomizeEnable(0, 42, false);
    config.SetCustomizeEnable(0, 43, true);
    // The section is found by its id and updated, so three calls of kind 0 leave two sections, 1
    // for id 42 and 2 for id 43.
    config.SetCustomizeEnable(0, 42, true);  // the same section again
    config.SetCustomizeEnable(1, 44, false); // other kinds store nothing
    EXPECT_TRUE(config.GetCustomizeEnable(0, 42, false));
    EXPECT_TRUE(config.GetCustomizeEnable(0, 43, false));
    // Id 42 is stored as true for kind 0, but kind 1 does not look there and returns the default
    // false.
    EXPECT_FALSE(config.GetCustomizeEnable(1, 42, false));
    EXPECT_EQ(config.GetInt("customize_options/graph/1", "id", 0), 42);
    EXPECT_EQ(config.GetInt("customize_options/graph/2", "id", 0), 43);
    EXPECT_EQ(cfg_find_node(config.Tree(), nullptr, "customize_options/graph/3"), nullptr);
    // The first free number is taken, and a section without "enable" gives the default.
    cfg_delete_section(config.Tree(), "customize_options/graph/1");
    // Section 2 still exists, so a number taken from the count of sections, 1 + 1, would collide
    // with it. The search from 1 finds the gap instead.
    config.SetCustomizeEnable(0, 50, false);
    EXPECT_EQ(config.GetInt("customize_options/graph/1", "id", 0), 50);
    cfg_delete_value_at(config.Tree(), "customize_options/graph/2", "enable");
    EXPECT_FALSE(config.GetCustomizeEnable(0, 43, false));
}

} // namespace
