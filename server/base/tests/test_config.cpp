/*
 * Tests the configuration store from creation to replacement, and the functions under it: revision
 * conversion, settings, change records and secret masking. The ConfigTest cases work on real files
 * in a scratch directory and read the main log back from disk, while most of the others run one
 * function on trees parsed from short texts. Failures are checked twice where it matters, by the
 * exception's status and by the thread's last-error record. Some state outlives a test and has to
 * be put back: the reporter's log pointers, g_calls and g_fail_at, and the process's file size
 * limit.
 */
#include "base/config.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

#include "base/status.h"
#include "base/watchdog.h"
#include "common/log.h"
#include "vqx_test.h"

namespace fs = std::filesystem;
using vqx_test::read_file;

namespace {

// Binary mode keeps the bytes as given, and the stream closes on return, so the store reads a
// complete file. The parent directory must exist.
void write_file(const fs::path &p, const std::string &text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

// A host layout under a scratch directory, a main log to read back, and the store made from it.
class ConfigTest : public ::testing::Test {
  protected:
    // The list is positional: entry i must be the directory for path index i. Slot 0 stays empty,
    // so by default no explicit configuration file is given.
    ConfigTest() : tmp_("vqxs_config_") {
        const char *names[VQXS_PATH_COUNT] = {"",      "etc",  "lib",    "log",    "cache",
                                              "data",  "keys", "sounds", "backup", "screens",
                                              "spool", "www",  "images", "camera", "locale"};
        for (int i = 1; i < VQXS_PATH_COUNT; i++)
            paths_[i] = (tmp_.path() / names[i]).string();
        // Only these two directories are made. The rest stay missing on purpose:
        // CreateDirsMakesTheMissingWorkingDirectories needs something to create, and another test
        // puts a plain file where the archive directory belongs.
        fs::create_directories(etc());
        fs::create_directories(cache());
    }

    // The log is attached before a test calls open(), so the lines written during creation can be
    // read back.
    void SetUp() override {
        sys_log_init(&log_);
        ASSERT_EQ(sys_log_open(&log_, (tmp_.path() / "main.log").c_str(), nullptr), 0);
        sys_log_set_level(&log_, SYS_LOG_INFO);
        vqxs_status_set_logs(&log_, nullptr);
    }
    // The order matters: the store goes while the log is still attached, and the reporter drops
    // its pointer before the log closes and log_ disappears with the fixture.
    void TearDown() override {
        cfg_.reset();
        vqxs_status_set_logs(nullptr, nullptr);
        sys_log_close(&log_);
    }

    std::string etc() const { return paths_[VQXS_PATH_ETC]; }
    std::string cache() const { return paths_[VQXS_PATH_CACHE]; }
    fs::path cfg_file() const { return fs::path(etc()) / "vqxs.cfg"; }
    fs::path nvs_file() const { return fs::path(cache()) / "device.dat"; }
    std::string main_log() const { return read_file(tmp_.path() / "main.log"); }

    // Creates the store; a null converter table means all_converters(). If the constructor throws,
    // cfg_ keeps what it held, because the assignment is never reached. The pointer array p lives
    // only for this call, while the strings it points to belong to the fixture.
    void open(const vqxs_config_converters_t *conv = nullptr, vqxs::watchdog *wd = nullptr,
              const vqxs_host_sink_t *sink = nullptr) {
        const char *p[VQXS_PATH_COUNT];
        for (int i = 0; i < VQXS_PATH_COUNT; i++)
            p[i] = paths_[i].c_str();
        vqxs_config_create_t args{p, sink, wd, conv ? conv : &all_converters()};
        cfg_ = std::make_unique<vqxs::config>(args);
    }

    // A table with every conversion present and doing nothing.
    static const vqxs_config_converters_t &all_converters() {
        // The first entry is the engine's real device numbering; the other seven just return 0.
        // The table is static so that a reference to it stays valid after the call.
        static const vqxs_config_converters_t t = {
            vqxs_config_convert_device_ids, [](cfg_node_t *, int) { return 0; },
            [](cfg_node_t *) { return 0; }, [](cfg_node_t *) { return 0; },
            [](cfg_node_t *) { return 0; }, [](cfg_node_t *) { return 0; },
            [](cfg_node_t *) { return 0; }, [](cfg_node_t *) { return 0; },
        };
        return t;
    }

    vqx_test::temp_dir tmp_;
    std::string paths_[VQXS_PATH_COUNT];
    sys_log_t log_;
    std::unique_ptr<vqxs::config> cfg_;
};

// The shortest text that counts as current: no conversion runs on it and the tree stays
// unmodified.
const char *const kCurrent = "/version\nrevision 8\n";

// With neither file present, creation succeeds, announces the configuration path once and uses
// defaults. It writes nothing by itself; the first release of the locked tree does.
TEST_F(ConfigTest, MissingFilesStartEmptyWithDefaultsAndTheFirstSaveWritesAFile) {
    std::vector<std::string> events;
    // The sink is a plain function pointer, so the lambda captures nothing and gets the vector
    // through its user pointer.
    vqxs_host_sink_t sink{[](void *ud, int kind, int event, uint32_t len, const void *data) {
                              auto *ev = static_cast<std::vector<std::string> *>(ud);
                              EXPECT_EQ(kind, VQXS_HOST_EVENT_KIND);
                              EXPECT_EQ(event, VQXS_EVENT_CONFIG_READ);
                              // The length counts the terminator, hence len - 1 for the text.
                              EXPECT_EQ(static_cast<const char *>(data)[len - 1], '\0');
                              ev->emplace_back(static_cast<const char *>(data), len - 1);
                              return 0;
                          },
                          &events};
    open(nullptr, nullptr, &sink);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], cfg_file().string());
    EXPECT_EQ(std::string(vqxs_config_path(cfg_.get())), cfg_file().string());
    // Creation counts as the first change; the save further down makes it 2.
    EXPECT_EQ(vqxs_config_change_counter(cfg_.get()), 1u);

    std::string log = main_log();
    EXPECT_NE(log.find("config file not found: " + cfg_file().string()), std::string::npos);
    EXPECT_NE(log.find("nvs file read <" + nvs_file().string() + ">"), std::string::npos);
    EXPECT_NE(log.find("nvs file not found: " + nvs_file().string()), std::string::npos);

    const vqxs_config_settings_t *s = vqxs_config_lock_paths(cfg_.get());
    EXPECT_EQ(s->auto_log_read, 1);
    EXPECT_EQ(s->auto_log_archive, 1);
    EXPECT_EQ(s->auto_sync_clock, 1);
    EXPECT_EQ(s->archive_period, 'm');
    EXPECT_EQ(s->archive_delay, 60);
    EXPECT_EQ(s->purge_time, 365);
    EXPECT_FALSE(s->archive_backup_enable);
    EXPECT_EQ(s->language, 1);
    EXPECT_DOUBLE_EQ(s->mkt_activation_energy, 83.144621);
    EXPECT_DOUBLE_EQ(s->mkt_gas_constant, 8.3144621);
    // The engine's data live in the host's cache directory; the archive in its data directory.
    EXPECT_EQ(std::string(s->dir_data), cache());
    EXPECT_EQ(std::string(s->dir_archive), paths_[VQXS_PATH_DATA]);
    EXPECT_EQ(std::string(s->dir_user_screens), paths_[VQXS_PATH_USER_SCREENS]);
    EXPECT_EQ(std::string(s->dir_locale), paths_[VQXS_PATH_LOCALE]);
    EXPECT_EQ(std::string(s->dir_archive_backup), "");
    vqxs_config_unlock_paths(cfg_.get());

    // Taking and releasing the settings with the paths lock has not saved anything, although
    // creation already changed the tree in memory.
    EXPECT_FALSE(fs::exists(cfg_file()));
    cfg_node_t *tree = vqxs_config_lock(cfg_.get());
    EXPECT_EQ(cfg_get_int_at(tree, "version", "revision", 0), VQXS_CONFIG_REVISION);
    EXPECT_STREQ(cfg_get_value_at(tree, "archive", "dir"), paths_[VQXS_PATH_DATA].c_str());
    // This release finds a modified tree, holding the revision and the archive directory set at
    // creation, and writes the file.
    vqxs_config_unlock(cfg_.get());
    std::string text = read_file(cfg_file());
    EXPECT_NE(text.find("revision 8"), std::string::npos);
    EXPECT_EQ(vqxs_config_change_counter(cfg_.get()), 2u);
}

TEST_F(ConfigTest, ConfigurationFileFallsBackToEtcAndAGivenPathWins) {
    fs::path other = tmp_.path() / "other.cfg";
    // The default language is 1, so reading 2 proves that this file was used and not a missing one
    // in etc.
    write_file(other, std::string(kCurrent) + "/site\nlanguage 2\n");
    paths_[VQXS_PATH_CONFIG] = other.string();
    open();
    EXPECT_EQ(std::string(vqxs_config_path(cfg_.get())), other.string());
    EXPECT_EQ(vqxs_config_lock_paths(cfg_.get())->language, 2);
    vqxs_config_unlock_paths(cfg_.get());
}

// Each round makes one of the two files unreadable and leaves the other missing, which alone is no
// error. So the status shows which file failed.
TEST_F(ConfigTest, UnreadableFilesEndTheCreateWithTheirCodes) {
    struct Case {
        bool config_bad;
        int status;
    } cases[] = {{true, VQXS_E_CONFIG_OPEN}, {false, VQXS_E_DATA_FILE}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        // remove_all and not remove, because the round before may have left a directory under this
        // name.
        fs::remove_all(cfg_file());
        fs::remove_all(nvs_file());
        // A directory in place of the file cannot be read.
        fs::create_directories(c.config_bad ? cfg_file() : nvs_file());
        try {
            open();
            ADD_FAILURE() << "create succeeded";
        } catch (const vqxs::error &e) {
            EXPECT_EQ(e.status(), c.status);
            const char *text = nullptr;
            int code = 0;
            // The exception carries only the status; the path is in the last-error record, which
            // the throwing code filled on this same thread.
            sys_error_get(&code, nullptr, nullptr, &text);
            EXPECT_EQ(code, c.status);
            std::string expect = (c.config_bad ? cfg_file() : nvs_file()).string();
            EXPECT_NE(std::string(text).find(expect), std::string::npos) << text;
        }
    }
}

// Records the conversions in the order they run.
std::vector<std::string> g_calls;
// The converter table holds plain function pointers without a user argument, so the recorders need
// globals. A g_fail_at of -1 means no failure, as no step starts at that revision.
int g_fail_at = -1;

// Also checks that the tree already carries the revision the step starts from, so each finished
// step must write its number before the next one runs. Returns a failure at g_fail_at.
int record_alarms(cfg_node_t *tree, int revision) {
    g_calls.push_back("alarms" + std::to_string(revision));
    EXPECT_EQ(cfg_get_int_at(tree, "version", "revision", 0), revision);
    return revision == g_fail_at ? VQXS_E_CONFIG_INVALID : 0;
}

TEST(ConfigConvert, OldRevisionsRunEveryStepInOrderAndEndAtTheCurrentRevision) {
    static const vqxs_config_converters_t conv = {
        [](cfg_node_t *t) {
            g_calls.push_back("ids");
            return vqxs_config_convert_device_ids(t);
        },
        record_alarms,
        [](cfg_node_t *) { return g_calls.push_back("zt605"), 0; },
        [](cfg_node_t *) { return g_calls.push_back("cumulative"), 0; },
        [](cfg_node_t *) { return g_calls.push_back("vars"), 0; },
        [](cfg_node_t *) { return g_calls.push_back("modbus_slave"), 0; },
        [](cfg_node_t *) { return g_calls.push_back("heliograph"), 0; },
        [](cfg_node_t *) { return g_calls.push_back("universal"), 0; },
    };
    // A text without a revision starts at 0 and passes through every step. Alarm actions take part
    // in steps 0, 2, 3, 4 and 5, so there is no "alarms1". From 4, only alarms4, alarms5 and the
    // universal registers of step 6 remain. Step 7 calls no converter.
    struct Case {
        const char *text;
        std::vector<std::string> calls;
    } cases[] = {
        {"/site\nlanguage 1\n",
         {"ids", "alarms0", "zt605", "cumulative", "alarms2", "vars", "modbus_slave", "heliograph",
          "alarms3", "alarms4", "alarms5", "universal"}},
        {"/version\nrevision 4\n", {"alarms4", "alarms5", "universal"}},
        {"/version\nrevision 7\n", {}},
        {kCurrent, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        g_calls.clear();
        g_fail_at = -1;
        cfg_node_t tree;
        cfg_init(&tree);
        ASSERT_EQ(cfg_parse_text(&tree, c.text), 0);
        // Cleared so that the check below sees only what the conversion changes, not what parsing
        // did.
        tree.modified = 0;
        vqxs_config_convert(&tree, &conv);
        EXPECT_EQ(g_calls, c.calls);
        EXPECT_EQ(cfg_get_int_at(&tree, "version", "revision", 0), 8);
        // This compares the contents of the texts. Revision 7 calls no converter and still counts
        // as modified, because its number becomes 8.
        EXPECT_EQ(cfg_is_modified(&tree), std::string(c.text) != kCurrent);
        cfg_destroy(&tree);
    }
}

TEST(ConfigConvert, RefusesNewerRevisionsAndStopsAtAFailingConversion) {
    cfg_node_t tree;
    cfg_init(&tree);
    // One revision above the current 8 and one below 0: both are refused before any conversion,
    // with the same status and text.
    for (const char *text : {"/version\nrevision 9\n", "/version\nrevision -1\n"}) {
        ASSERT_EQ(cfg_parse_text(&tree, text), 0);
        try {
            vqxs_config_convert(&tree, vqxs_config_converters_default());
            ADD_FAILURE() << text;
        } catch (const vqxs::error &e) {
            EXPECT_EQ(e.status(), VQXS_E_CONFIG_INVALID);
            const char *msg = nullptr;
            sys_error_get(nullptr, nullptr, nullptr, &msg);
            EXPECT_STREQ(msg, "unuspported config file version");
        }
    }

    static const vqxs_config_converters_t conv = {
        vqxs_config_convert_device_ids, record_alarms,           [](cfg_node_t *) { return 0; },
        [](cfg_node_t *) { return 0; }, [](cfg_node_t *) { return 0; },
        [](cfg_node_t *) { return 0; }, [](cfg_node_t *) { return 0; },
        [](cfg_node_t *) { return 0; },
    };
    g_calls.clear();
    // Starting at 2, the step to 3 succeeds and writes 3. The next step then calls record_alarms
    // with 3, which fails, so the tree must stay at 3 and not reach 4.
    g_fail_at = 3;
    ASSERT_EQ(cfg_parse_text(&tree, "/version\nrevision 2\n"), 0);
    try {
        vqxs_config_convert(&tree, &conv);
        ADD_FAILURE();
    } catch (const vqxs::error &e) {
        EXPECT_EQ(e.status(), VQXS_E_CONFIG_INVALID);
    }
    // Steps done so far keep their revision; the failing one does not write its number.
    EXPECT_EQ(cfg_get_int_at(&tree, "version", "revision", 0), 3);
    // The global would otherwise make record_alarms fail in a later test.
    g_fail_at = -1;
    cfg_destroy(&tree);
}

// A module that is not part of the engine leaves its part of each step out with a warning;
// the steps still run, the other conversions with them, and the file ends at the current
// revision.
TEST(ConfigConvert, AnAbsentModulesPartIsLeftOutWithAWarningAndTheStepsGoOn) {
    // Only the alarm conversion is missing: steps 0, 2, 3, 4 and 5 have a part of it.
    static const vqxs_config_converters_t conv = {
        [](cfg_node_t *t) {
            g_calls.push_back("ids");
            return vqxs_config_convert_device_ids(t);
        },
        nullptr,
        [](cfg_node_t *) { return g_calls.push_back("zt605"), 0; },
        [](cfg_node_t *) { return g_calls.push_back("cumulative"), 0; },
        [](cfg_node_t *) { return g_calls.push_back("vars"), 0; },
        [](cfg_node_t *) { return 0; },
        [](cfg_node_t *) { return 0; },
        [](cfg_node_t *) { return g_calls.push_back("universal"), 0; },
    };
    // Builds the expected warning for the step that starts at the given revision.
    auto alarm_note = [](int from) {
        return "config file revision " + std::to_string(from) + " to " + std::to_string(from + 1) +
               ": alarm actions not converted, module not present";
    };
    // From revision 1 the alarm part is missing in steps 2 to 5, which gives four notes; from 6 it
    // is not needed at all, so there is none. The Modbus slave and heliograph converters return 0
    // without recording, so they do not show in calls.
    struct Case {
        const char *text;
        std::vector<std::string> calls;
        std::vector<std::string> notes;
    } cases[] = {
        {"/device/a\nname x\n",
         {"ids", "zt605", "cumulative", "vars", "universal"},
         {alarm_note(0), alarm_note(2), alarm_note(3), alarm_note(4), alarm_note(5)}},
        {"/version\nrevision 1\n",
         {"zt605", "cumulative", "vars", "universal"},
         {alarm_note(2), alarm_note(3), alarm_note(4), alarm_note(5)}},
        {"/version\nrevision 6\n", {"universal"}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        g_calls.clear();
        cfg_node_t tree;
        cfg_init(&tree);
        ASSERT_EQ(cfg_parse_text(&tree, c.text), 0);
        std::vector<std::string> notes;
        // With a list given, the warnings are collected there and can be compared as whole texts.
        vqxs_config_convert(&tree, &conv, &notes);
        EXPECT_EQ(g_calls, c.calls);
        EXPECT_EQ(notes, c.notes);
        // The default of -1 keeps a missing key from looking like a valid revision.
        EXPECT_EQ(cfg_get_int_at(&tree, "version", "revision", -1), VQXS_CONFIG_REVISION);
        cfg_destroy(&tree);
    }
}

// The engine's own table has only the device numbering so far: a configuration without a
// revision is numbered, brought to the current revision, and every other module's part is
// named once per step. Without a list for them the warnings go to the log at once.
TEST(ConfigConvert, EngineTableBringsAConfigurationWithoutRevisionToTheCurrentOne) {
    vqx_test::temp_dir dir("vqxs_convert_");
    sys_log_t log;
    sys_log_init(&log);
    ASSERT_EQ(sys_log_open(&log, (dir.path() / "main.log").c_str(), nullptr), 0);
    sys_log_set_level(&log, SYS_LOG_INFO);
    // This is a plain TEST without the fixture, so it attaches its own log and must detach it
    // again before log goes out of scope.
    vqxs_status_set_logs(&log, nullptr);

    cfg_node_t tree;
    cfg_init(&tree);
    // Device b holds the highest id, 4, so device a, which has none, gets 5.
    ASSERT_EQ(cfg_parse_text(&tree, "/device/a\nname x\n/device/b\nid 4\n"), 0);
    vqxs_config_convert(&tree, vqxs_config_converters_default());
    EXPECT_EQ(cfg_get_int_at(&tree, "version", "revision", -1), VQXS_CONFIG_REVISION);
    EXPECT_EQ(cfg_get_int_at(&tree, "device/a", "id", 0), 5);
    cfg_destroy(&tree);

    vqxs_status_set_logs(nullptr, nullptr);
    sys_log_close(&log);
    std::string text = read_file(dir.path() / "main.log");
    const char *const left_out[] = {
        "revision 0 to 1: alarm actions not converted",
        "revision 1 to 2: ZT605 devices not converted",
        "revision 2 to 3: cumulative variable names not converted",
        "revision 2 to 3: alarm actions not converted",
        "revision 2 to 3: variable names not converted",
        "revision 2 to 3: Modbus slave variable names not converted",
        "revision 2 to 3: heliograph variable name not converted",
        "revision 3 to 4: alarm actions not converted",
        "revision 4 to 5: alarm actions not converted",
        "revision 5 to 6: alarm actions not converted",
        "revision 6 to 7: MODBUS_UNIVERSAL registers not converted",
    };
    // Each search starts where the last line was found, so the order is checked along with the
    // presence. A missing line leaves the position alone, and the lines after it are still tested.
    size_t at = 0;
    for (const char *line : left_out) {
        size_t found = text.find(line, at);
        EXPECT_NE(found, std::string::npos) << line << "\n" << text;
        if (found != std::string::npos) at = found;
    }
    // Device numbering is the one part this table has, so no warning may name it.
    EXPECT_EQ(text.find("device ids not converted"), std::string::npos);
}

// The store is made before the engine's logs: it keeps the warnings of its conversion until
// they can be written.
TEST_F(ConfigTest, ConversionWarningsAreKeptUntilWritten) {
    // The step from 5 to 6 has an alarm part, so leaving that converter out gives exactly one
    // note.
    write_file(cfg_file(), "/version\nrevision 5\n");
    vqxs_config_converters_t conv = all_converters();
    conv.alarms = nullptr;
    open(&conv);
    const std::string note =
        "config file revision 5 to 6: alarm actions not converted, module not present";
    EXPECT_EQ(cfg_->notes, std::vector<std::string>{note});
    // The main log is open here, yet creation must not write the note itself: it goes out only
    // with vqxs_config_log_notes, which also empties the list so that nothing is logged twice.
    EXPECT_EQ(main_log().find(note), std::string::npos);
    vqxs_config_log_notes(cfg_.get());
    EXPECT_NE(main_log().find(note), std::string::npos);
    EXPECT_TRUE(cfg_->notes.empty());
}

TEST(ConfigConvert, DevicesWithoutIdAreNumberedAfterTheHighestInSectionOrder) {
    cfg_node_t tree;
    cfg_init(&tree);
    // The highest id is 7. Device a has none and gets 8; c has 0, which counts as none, and gets
    // 9. The ids of b and d stay, although 3 is out of order.
    ASSERT_EQ(cfg_parse_text(&tree, "/device/a\nname x\n/device/b\nid 7\n/device/c\nid 0\n"
                                    "/device/d\nid 3\n"),
              0);
    ASSERT_EQ(vqxs_config_convert_device_ids(&tree), 0);
    EXPECT_EQ(cfg_get_int_at(&tree, "device/a", "id", 0), 8);
    EXPECT_EQ(cfg_get_int_at(&tree, "device/b", "id", 0), 7);
    EXPECT_EQ(cfg_get_int_at(&tree, "device/c", "id", 0), 9);
    EXPECT_EQ(cfg_get_int_at(&tree, "device/d", "id", 0), 3);
    cfg_destroy(&tree);
}

TEST_F(ConfigTest, ConversionRunsUnderAWatchdogActionEntry) {
    write_file(cfg_file(), "/version\nrevision 6\n");
    // Static because the converter below is a function pointer and cannot capture. s_seen is set
    // again in the body, since statics keep their value when a test is repeated in one process.
    static vqxs::watchdog *s_wd;
    static bool s_seen;
    vqxs::watchdog wd;
    s_wd = &wd;
    s_seen = false;
    vqxs_config_converters_t conv = all_converters();
    // Runs in the middle of the step from 6 to 7 and looks for the entry the store should have
    // opened around it.
    conv.modbus_universal_registers = [](cfg_node_t *) {
        for (const auto &[id, e] : s_wd->actions())
            if (e.in_use && e.code == VQXS_ACTION_CONFIG_CONVERT) s_seen = true;
        return 0;
    };
    open(&conv, &wd);
    EXPECT_TRUE(s_seen);
    // Entries may stay in the table, but none may still be in use, or the watchdog would go on
    // counting the conversion as running.
    for (const auto &[id, e] : wd.actions())
        EXPECT_FALSE(e.in_use);

    // Also on a failure.
    write_file(cfg_file(), "/version\nrevision 6\n");
    conv.modbus_universal_registers = [](cfg_node_t *) { return VQXS_E_CONFIG_INVALID; };
    // Dropped by hand because the open() below throws and so would leave the old store in place.
    cfg_.reset();
    EXPECT_THROW(open(&conv, &wd), vqxs::error);
    for (const auto &[id, e] : wd.actions())
        EXPECT_FALSE(e.in_use);
}

TEST(ConfigSettings, ArchiveValuesAreBoundedAndWrittenBack) {
    // The lower bound of purge_time depends on the period: 2 for day, 8 for week, 32 for month;
    // the upper one is 1000. So 5 stays 5 with "d" but becomes 8 with "week". Only the first
    // letter of the period counts, in lower case, and anything else means month. A delay outside 0
    // to 20160 becomes 20160, -1 included.
    struct Case {
        const char *text;
        int period, delay, purge;
        const char *purge_in_tree; // NULL: the key stays absent
    } cases[] = {
        {"", 'm', 60, 365, nullptr},
        {"purge_time 1500\n", 'm', 60, 1000, "1000"},
        {"purge_time 5\nperiod week\n", 'w', 60, 8, "8"},
        {"purge_time 5\nperiod d\n", 'd', 60, 5, "5"},
        {"purge_time 1\nperiod day\n", 'd', 60, 2, "2"},
        {"purge_time 5\nperiod x\n", 'm', 60, 32, "32"},
        {"period \"\"\n", 'm', 60, 365, nullptr},
        {"period W\n", 'm', 60, 365, nullptr},
        {"delay -1\n", 'm', 20160, 365, nullptr},
        {"delay 30000\n", 'm', 20160, 365, nullptr},
        {"delay 20160\n", 'm', 20160, 365, nullptr},
        {"delay 0\n", 'm', 0, 365, nullptr},
    };
    std::string defaults[VQXS_PATH_COUNT], dirs[VQXS_PATH_COUNT];
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        cfg_node_t tree;
        cfg_init(&tree);
        // The case text holds only keys; the section line is put in front here, so an empty case
        // is an empty section.
        ASSERT_EQ(cfg_parse_text(&tree, (std::string("/archive\n") + c.text).c_str()), 0);
        tree.modified = 0;
        vqxs_config_settings_t s{};
        vqxs_config_read_settings(&tree, defaults, dirs, &s);
        EXPECT_EQ(s.archive_period, c.period);
        EXPECT_EQ(s.archive_delay, c.delay);
        EXPECT_EQ(s.purge_time, c.purge);
        // A purge_time that was given is written back as bounded, while one that was absent must
        // not appear just because the default was used.
        const char *v = cfg_get_value_at(&tree, "archive", "purge_time");
        if (c.purge_in_tree)
            EXPECT_STREQ(v, c.purge_in_tree);
        else
            EXPECT_EQ(v, nullptr);
        cfg_destroy(&tree);
    }
}

TEST(ConfigSettings, DirectoriesTakeTheirKeyOrTheHostDefault) {
    std::string defaults[VQXS_PATH_COUNT], dirs[VQXS_PATH_COUNT];
    // Each default is a different text, so a setting that took the wrong directory's default would
    // show.
    for (int i = 1; i < VQXS_PATH_COUNT; i++)
        defaults[i] = "/host/" + std::to_string(i);
    cfg_node_t tree;
    cfg_init(&tree);
    // An empty value counts as absent: dir_data falls back to the cache directory and gas_constant
    // to its default. dir_collective is the key behind the user screens setting, and an enable
    // value of 3 reads as true.
    ASSERT_EQ(cfg_parse_text(&tree, "/site\ndir_log /var/log/x\ndir_data \"\"\ndir_backup /bk\n"
                                    "dir_collective /screens\n/archive\ndir /arch\n"
                                    "archive_backup_dir /ab\narchive_backup_enable 3\n"
                                    "/mkt\nactivation_energy 80.5\ngas_constant \"\"\n"),
              0);
    tree.modified = 0;
    vqxs_config_settings_t s{};
    vqxs_config_read_settings(&tree, defaults, dirs, &s);
    EXPECT_STREQ(s.dir_log, "/var/log/x");
    EXPECT_EQ(std::string(s.dir_data), defaults[VQXS_PATH_CACHE]);
    EXPECT_STREQ(s.dir_user_screens, "/screens");
    EXPECT_STREQ(s.dir_archive, "/arch");
    EXPECT_STREQ(s.dir_archive_backup, "/ab");
    EXPECT_STREQ(s.dir_backup, "/bk");
    EXPECT_EQ(std::string(s.dir_etc), defaults[VQXS_PATH_ETC]);
    EXPECT_EQ(std::string(s.dir_camera), defaults[VQXS_PATH_CAMERA]);
    EXPECT_TRUE(s.archive_backup_enable);
    EXPECT_DOUBLE_EQ(s.mkt_activation_energy, 80.5);
    EXPECT_DOUBLE_EQ(s.mkt_gas_constant, 8.3144621);
    // The archive directory is given and purge_time is absent, so there is nothing to write back
    // and no reason to save.
    EXPECT_FALSE(cfg_is_modified(&tree));
    cfg_destroy(&tree);
}

TEST_F(ConfigTest, CreateDirsMakesTheMissingWorkingDirectories) {
    // Two missing levels, so the parent "deep" has to be made as well.
    write_file(cfg_file(), std::string(kCurrent) + "/site\ndir_spool " +
                               (tmp_.path() / "deep/spool").string() + "\n");
    open();
    vqxs_config_create_dirs(cfg_.get());
    for (const fs::path &p :
         {fs::path(cache()), fs::path(paths_[VQXS_PATH_DATA]), tmp_.path() / "deep/spool",
          fs::path(paths_[VQXS_PATH_CAMERA]), fs::path(paths_[VQXS_PATH_USER_SCREENS])})
        EXPECT_TRUE(fs::is_directory(p)) << p;
    // The www directory is not one that the engine creates, so it must still be missing.
    EXPECT_FALSE(fs::exists(paths_[VQXS_PATH_WWW]));
    // The archive directory default was recorded in the tree, so the file was written.
    EXPECT_NE(read_file(cfg_file()).find(paths_[VQXS_PATH_DATA]), std::string::npos);
}

TEST_F(ConfigTest, NvsUnlockWritesBothFilesAndKeepsTheirContent) {
    // The text has no archive directory, so creation changes the tree; that pending change is what
    // makes the main file part of the write below.
    write_file(cfg_file(), kCurrent);
    write_file(nvs_file(), "/1234\ncounter 5\n");
    open();
    cfg_node_t *nvs = vqxs_config_lock_nvs(cfg_.get());
    EXPECT_EQ(cfg_get_int_at(nvs, "1234", "counter", 0), 5);
    ASSERT_EQ(cfg_set_int_at(nvs, "1234", "counter", 6), 0);
    vqxs_config_unlock_nvs(cfg_.get());

    std::string log = main_log();
    EXPECT_NE(log.find("writing nvs file " + nvs_file().string()), std::string::npos);
    // "archive"/"dir" was written back at create: the main file is written too.
    EXPECT_NE(log.find("writing config file " + cfg_file().string()), std::string::npos);
    // Loaded into a separate tree, so the value comes from disk and not from the store's memory.
    cfg_node_t check;
    cfg_init(&check);
    ASSERT_EQ(cfg_load(&check, nvs_file().c_str()), 0);
    EXPECT_EQ(cfg_get_int_at(&check, "1234", "counter", 0), 6);
    cfg_destroy(&check);
}

TEST_F(ConfigTest, MutexIsRecursiveAndExcludesOtherThreads) {
    open();
    cfg_node_t *a = vqxs_config_lock(cfg_.get());
    cfg_node_t *b = vqxs_config_lock(cfg_.get()); // same thread again
    EXPECT_EQ(a, b);
    // Written by the other thread and read here before the join, hence atomic.
    std::atomic<bool> got{false};
    std::thread other([&] {
        vqxs_config_lock_paths(cfg_.get());
        got = true;
        vqxs_config_unlock_paths(cfg_.get());
    });
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Waits until the other thread is really queued on the mutex. The limits on rounds and time
    // end the loop if that never happens, so the test fails and does not hang.
    for (int i = 0; i < 10000000 && sys_mutex_waiters(&cfg_->mutex) == 0 &&
                    std::chrono::steady_clock::now() < deadline;
         i++)
        sys_yield();
    EXPECT_EQ(sys_mutex_waiters(&cfg_->mutex), 1);
    vqxs_config_unlock(cfg_.get());
    // After one of two unlocks the mutex is still held by this thread, so the other one cannot
    // have come through yet. The second unlock lets it go on.
    EXPECT_FALSE(got.load());
    vqxs_config_unlock(cfg_.get());
    other.join();
    EXPECT_TRUE(got.load());
}

// The calls that hold the mutex for their own scope leave it free whether they return or
// throw (a failure to release it is reported by the call, never thrown from a destructor).
TEST_F(ConfigTest, ScopedCallsLeaveTheMutexFreeWhenTheyReturnAndWhenTheyThrow) {
    // A file where the archive directory should be made, and, once the store is open, a
    // directory where the configuration file should be written.
    write_file(paths_[VQXS_PATH_DATA], "not a directory");
    open();
    // This must follow open(): a directory here at creation would already fail with
    // VQXS_E_CONFIG_OPEN.
    fs::create_directories(cfg_file());
    cfg_node_t next;
    cfg_init(&next);
    ASSERT_EQ(cfg_set_string_at(&next, "site", "name", "x"), 0);
    // The last three calls fail for the reasons set up above: the archive path is a plain file,
    // and the configuration path is a directory that no file can replace.
    struct Case {
        const char *what;
        std::function<void()> call;
        bool throws;
    } cases[] = {
        {"change counter", [&] { vqxs_config_change_counter(cfg_.get()); }, false},
        {"notes", [&] { vqxs_config_log_notes(cfg_.get()); }, false},
        {"directories", [&] { vqxs_config_create_dirs(cfg_.get()); }, true},
        {"files", [&] { vqxs_config_write_files(cfg_.get()); }, true},
        {"new configuration", [&] { vqxs_config_set_new(cfg_.get(), &next, nullptr, "u"); }, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.throws)
            EXPECT_THROW(c.call(), std::system_error);
        else
            EXPECT_NO_THROW(c.call());
        // The count is the recursion depth; anything but 0 would mean that a call kept the mutex.
        EXPECT_EQ(cfg_->mutex.count, 0u);
    }
    cfg_destroy(&next);
}

// Limits the size of files this process may write, so that a write fails half-way.
class FileSizeLimit {
  public:
    // Going over the limit raises SIGXFSZ, which by default ends the process; when it is ignored,
    // the write fails with an error instead. It is therefore ignored before the limit is set. Only
    // the soft limit is lowered, so the destructor can raise it again without privileges. The
    // limit holds for every file the process writes, the main log too.
    explicit FileSizeLimit(rlim_t bytes) {
        old_handler_ = signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit lim = old_;
        lim.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lim);
    }
    // Undone in reverse: the signal gets its old handler back only once the limit can no longer
    // trigger it.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        signal(SIGXFSZ, old_handler_);
    }

  private:
    rlimit old_;
    sighandler_t old_handler_;
};

TEST_F(ConfigTest, AFailedWriteKeepsThePreviousFileAndTree) {
    // The archive directory is in the text so that opening the store leaves the file as it is, and
    // the comparison at the end can be exact.
    std::string original = std::string(kCurrent) + "/archive\ndir /arch\n/site\nname old\n";
    write_file(cfg_file(), original);
    open();

    cfg_node_t big;
    cfg_init(&big);
    ASSERT_EQ(cfg_set_string_at(&big, "site", "name", "new"), 0);
    ASSERT_EQ(cfg_set_string_at(&big, "site", "padding", std::string(400, 'x').c_str()), 0);
    {
        // The original has 54 bytes, so the limit is 70. A configuration with 400 bytes of padding
        // cannot fit, while the old contents would.
        FileSizeLimit limit(original.size() + 16);
        EXPECT_THROW(vqxs_config_set_new(cfg_.get(), &big, nullptr, "u"), std::system_error);

        // A failing save inside unlock still releases the mutex.
        cfg_node_t *tree = vqxs_config_lock(cfg_.get());
        // The failed replacement must not have reached memory either: the old name is still there.
        EXPECT_STREQ(cfg_get_value_at(tree, "site", "name"), "old");
        ASSERT_EQ(cfg_set_string_at(tree, "site", "padding", std::string(400, 'y').c_str()), 0);
        EXPECT_THROW(vqxs_config_unlock(cfg_.get()), std::system_error);
        EXPECT_EQ(cfg_->mutex.count, 0u);
    }
    // Two failed writes later, the file is still the original byte for byte, and etc holds nothing
    // else.
    EXPECT_EQ(read_file(cfg_file()), original);
    for (const auto &entry : fs::directory_iterator(etc()))
        EXPECT_EQ(entry.path().filename(), "vqxs.cfg") << "temporary file left behind";
    cfg_destroy(&big);
}

struct Event {
    std::string user, subject, text;
    bool operator==(const Event &) const = default;
};

// Collects what the change log sends to its sink. The strings are copied because the pointers need
// not outlive the callback, and sink() stores this, so the recorder must stay in place while the
// sink is used.
struct Recorder {
    std::vector<Event> events;
    int flushes = 0;
    vqxs_config_event_sink_t sink() {
        return {[](void *ctx, uint32_t, const char *user, const char *subject, const char *text) {
                    static_cast<Recorder *>(ctx)->events.push_back({user, subject, text});
                    return 0;
                },
                [](void *ctx) { return ++static_cast<Recorder *>(ctx)->flushes, 0; }, this};
    }
    std::vector<std::string> texts() const {
        std::vector<std::string> t;
        for (const Event &e : events)
            t.push_back(e.text);
        return t;
    }
};

TEST(ConfigChangeLog, RecordsDifferencesInWalkOrder) {
    // A deleted section gives one record, after its subsections, without its keys; /gone/empty
    // held no value and gives none. A value that is emptied gives two records, removed and then
    // changed, while an empty old value counts as absent. Sections come out as gsm, mail, user
    // although the text has user first.
    struct Case {
        const char *name, *old_text, *new_text;
        std::vector<std::string> expected;
    } cases[] = {
        {"one value changed",
         "/site\nname a\nlanguage 1\n",
         "/site\nname b\nlanguage 1\n",
         {"Zmieniono: /site/name = b"}},
        {"section with values deleted, subsections first",
         "/keep\nx 1\n/gone\na 1\nb 2\n/gone/sub\nc 3\n/gone/empty\n",
         "/keep\nx 1\n",
         {"Usunięto sekcję: /gone/sub", "Usunięto sekcję: /gone"}},
        {"sections without values record nothing", "/a/b\n", "/a/b\n/c\n", {}},
        {"value removed or emptied",
         "/s\na 1\nb 2\n",
         "/s\nb \"\"\n",
         {"Usunięto: /s/a = 1", "Usunięto: /s/b = 2", "Zmieniono: /s/b = "}},
        {"value added, also an empty one",
         "/s\na 1\n",
         "/s\na 1\nb 2\nc \"\"\n/t\nd 4\n",
         {"Dodano: /s/b = 2", "Dodano: /s/c = ", "Dodano: /t/d = 4"}},
        {"empty old value counts as added", "/s\na \"\"\n", "/s\na 5\n", {"Dodano: /s/a = 5"}},
        {"root values have no path", "r 1\n", "r 2\n", {}},
        {"secrets are masked",
         "/user/jan\npassword 0123456789abcdef\n/gsm\npin 1234\n",
         "/user/jan\npassword fedcba9876543210\n/gsm\npin 4321\n/mail\nsmtp_password pw\n",
         {"Zmieniono: /gsm/pin = ***", "Dodano: /mail/smtp_password = ***",
          "Zmieniono: /user/jan/password = ***"}},
        {"deleted secret stays masked",
         "/gsm\npin 1234\nsmsc 1\n",
         "/gsm\nsmsc 1\n",
         {"Usunięto: /gsm/pin = ***"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        cfg_node_t a, b;
        cfg_init(&a);
        cfg_init(&b);
        ASSERT_EQ(cfg_parse_text(&a, c.old_text), 0);
        ASSERT_EQ(cfg_parse_text(&b, c.new_text), 0);
        Recorder rec;
        vqxs_config_event_sink_t sink = rec.sink();
        vqxs_config_log_changes(&a, &b, "jan", &sink);
        EXPECT_EQ(rec.texts(), c.expected);
        // One flush for each comparison, even when it found no difference to record.
        EXPECT_EQ(rec.flushes, 1);
        for (const Event &e : rec.events) {
            EXPECT_EQ(e.user, "jan");
            EXPECT_EQ(e.subject, "Konfiguracja");
        }
        cfg_destroy(&a);
        cfg_destroy(&b);
    }
}

TEST(ConfigChangeLog, CutsLongTextsAndUsersAtCharacterBoundaries) {
    cfg_node_t a, b;
    cfg_init(&a);
    cfg_init(&b);
    std::string value;
    for (int i = 0; i < 200; i++)
        value += "ż"; // two bytes each
    ASSERT_EQ(cfg_set_string_at(&b, "s", "k", value.c_str()), 0);
    Recorder rec;
    vqxs_config_event_sink_t sink = rec.sink();
    std::string user(40, 'u');
    vqxs_config_log_changes(&a, &b, user.c_str(), &sink);
    ASSERT_EQ(rec.events.size(), 1u);
    EXPECT_EQ(rec.events[0].user, std::string(32, 'u'));
    const std::string &t = rec.events[0].text;
    // "Dodano: /s/k = " takes 15 bytes and leaves 241 of 256. That is 120 whole characters of two
    // bytes, so the text ends at 255 and the last byte stays unused.
    EXPECT_LE(t.size(), 256u);
    EXPECT_GE(t.size(), 255u);
    EXPECT_EQ(t.rfind("Dodano: /s/k = ż", 0), 0u);
    // 0xC5 is the first byte of this letter in UTF-8; it would be last if the cut had split a
    // character.
    EXPECT_NE(static_cast<unsigned char>(t.back()), 0xC5); // no half character at the end
    cfg_destroy(&a);
    cfg_destroy(&b);
}

TEST(ConfigChangeLog, SecretKeys) {
    // Case does not matter, and prefixes such as "sim_" are allowed. The negative cases contain
    // "pin", "key" or "pass" only as part of a longer word, which must not hide their values.
    struct Case {
        const char *key;
        bool secret;
    } cases[] = {{"password", true},    {"smtp_password", true}, {"gprs_password", true},
                 {"pin", true},         {"PIN", true},           {"sim_pin", true},
                 {"token", true},       {"api_key", true},       {"name", false},
                 {"ping", false},       {"dir_keys", false},     {"path", false},
                 {"spin_count", false}, {"passive", false}};
    for (const Case &c : cases)
        EXPECT_EQ(vqxs_config_key_is_secret(c.key), c.secret) << c.key;
}

// Replaces a configuration with both files present and follows the change through the counter, the
// settings, the file on disk, the sink and the log.
TEST_F(ConfigTest, NewConfigurationIsWrittenReadAndRecorded) {
    write_file(cfg_file(), std::string(kCurrent) + "/archive\ndir /arch\n/site\nlanguage 1\n"
                                                   "/user/jan\npassword 00112233\n");
    write_file(nvs_file(), "/1\nc 1\n");
    open();
    uint32_t before = vqxs_config_change_counter(cfg_.get());

    cfg_node_t fresh;
    cfg_init(&fresh);
    ASSERT_EQ(cfg_parse_text(&fresh, "/version\nrevision 8\n/archive\ndir /arch\n"
                                     "/site\nlanguage 2\n/user/jan\npassword 44556677\n"),
              0);
    Recorder rec;
    vqxs_config_event_sink_t sink = rec.sink();
    vqxs_config_set_new(cfg_.get(), &fresh, &sink, "admin");
    // Destroyed before the store is read again, so the checks below would fail if the store still
    // used the caller's tree.
    cfg_destroy(&fresh);

    EXPECT_EQ(vqxs_config_change_counter(cfg_.get()), before + 1);
    EXPECT_EQ(vqxs_config_lock_paths(cfg_.get())->language, 2);
    vqxs_config_unlock_paths(cfg_.get());
    EXPECT_NE(read_file(cfg_file()).find("language 2"), std::string::npos);
    // Setting a new configuration leaves the nvs file as it was.
    EXPECT_EQ(read_file(nvs_file()), "/1\nc 1\n");
    EXPECT_EQ(rec.texts(), (std::vector<std::string>{"Zmieniono: /site/language = 2",
                                                     "Zmieniono: /user/jan/password = ***"}));
    EXPECT_EQ(rec.flushes, 1);

    // Without a sink the records go to the log only, masked as well.
    cfg_node_t again;
    cfg_init(&again);
    ASSERT_EQ(cfg_parse_text(&again, "/version\nrevision 8\n/archive\ndir /arch\n"
                                     "/user/jan\npassword 8899aabb\n"),
              0);
    // No sink and an empty user name: the log line then shows "<default>". The new tree has no
    // /site section, which gives the deletion record looked for below.
    vqxs_config_set_new(cfg_.get(), &again, nullptr, "");
    cfg_destroy(&again);
    std::string log = main_log();
    EXPECT_NE(log.find("użytkownik: <default>, Konfiguracja, czynność: Usunięto sekcję: /site"),
              std::string::npos)
        << log;
    // Neither the new nor the replaced password may appear anywhere in the log, counting both
    // replacements in this test.
    EXPECT_EQ(log.find("8899aabb"), std::string::npos);
    EXPECT_EQ(log.find("44556677"), std::string::npos);
}

} // namespace
