// The in-process engine and the site with its poll thread, against the real engine: loaded
// into this process through "local_internal:", and started as a child vqxdnt on loopback.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "client/inprocess.h"
#include "client/last_error.h"
#include "client/site.h"
#include "client/site_exchange.h"
#include "common/call_data.h"
#include "common/cfg.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"

namespace fs = std::filesystem;

namespace {

// The library is looked for beside the test program, so the result does not depend on the current
// directory.
std::string clsite_engine_file() {
    return (fs::path(vqx_test::program_dir()) / VQXC_TEST_ENGINE).string();
}

// A client's 15 directories and an engine configuration with two users (password "haslo"),
// a user variable and a simulated sensor.
class clsite_home {
  public:
    clsite_home() {
        // The position in this list is the path's index. Entry 0 has no directory, which is why
        // the loop below starts at 1; the configuration is a file inside etc and gets its full
        // name separately.
        const char *names[VQXS_PATH_COUNT] = {nullptr, "etc",  "lib",    "log",    "cache",
                                              "data",  "keys", "sounds", "backup", "screens",
                                              "spool", "www",  "images", "camera", "locale"};
        texts_[VQXS_PATH_CONFIG] = (dir_.path() / "etc" / "vqxs.cfg").string();
        for (int i = 1; i < VQXS_PATH_COUNT; ++i) {
            texts_[i] = (dir_.path() / names[i]).string();
            fs::create_directories(texts_[i]);
        }
        // The pointers are taken once all the strings have their final contents, because assigning
        // to a string can move its characters.
        for (int i = 0; i < VQXS_PATH_COUNT; ++i)
            ptrs_[i] = texts_[i].c_str();
        cfg_node_t tree;
        cfg_init(&tree);
        // Both users get the same digest, and the tests log in with this digest in place of the
        // password itself.
        std::string digest = vqxc_test::password_digest("haslo");
        // Each row is a section, a key and a value. The tests use ola as a user who may only read
        // and adm as the administrator. The sensor is known by its id 5, not by the 1 in its
        // section name.
        const char *rows[][3] = {
            {"site", "name", "Szklarnia"},  {"site", "alias", "Szk"},
            {"user/1", "login", "ola"},     {"user/1", "rights", "r"},
            {"user/2", "login", "adm"},     {"user/2", "rights", "a"},
            {"user_var/1", "name", "zadana"},
            {"user_var/1", "info", "x3.1|C|888.8|6|4|f830|157c|7fff|d7|8"},
            {"user_var/1", "type", "1"},    {"device/1", "type", "ZT652"},
            {"device/1", "name", "Czujnik"}, {"device/1", "id", "5"},
            {"device/1", "path", "demo:k480"},
        };
        for (const auto &r : rows)
            cfg_set_string_at(&tree, r[0], r[1], r[2]);
        cfg_set_string_at(&tree, "user/1", "password", digest.c_str());
        cfg_set_string_at(&tree, "user/2", "password", digest.c_str());
        cfg_set_int_at(&tree, "access", "local_port", 0);
        cfg_set_int_at(&tree, "rlog", "enable", 0);
        // Written after the loop above created etc, and before any test opens an engine on these
        // paths.
        cfg_save(&tree, texts_[VQXS_PATH_CONFIG].c_str());
        cfg_destroy(&tree);
    }
    const char *const *paths() const { return ptrs_; }
    // The structure only borrows its pointers, so this object and the caller's user and password
    // strings have to outlive its use.
    vqxs_open_params_t params(const char *user, const char *password) const {
        vqxs_open_params_t p{};
        p.paths = ptrs_;
        p.user = user;
        p.password = password;
        return p;
    }

  private:
    // Declared first, so the directory exists before the texts are built from it and is removed
    // after them. The pointers below refer into texts_, so a copied object would point into the
    // original.
    vqx_test::temp_dir dir_{"vqxc-site-"};
    std::string texts_[VQXS_PATH_COUNT];
    const char *ptrs_[VQXS_PATH_COUNT];
};

// A site that counts what its poll thread tells it.
class clsite_probe : public vqxc::site {
  public:
    // The poll thread calls this while the test thread reads the counters, hence the atomics. The
    // returned value is the owner's verdict: anything but 0 ends polling.
    int OnSiteChanged(int flags) override {
        changes.fetch_add(1);
        last_flags.store(flags);
        return fail_with.load();
    }
    // The text is copied while the call lasts. The counter is raised last, under the lock, so a
    // test that sees it change and then takes the mutex finds the other fields complete.
    void OnConnectionLost(int result, int system_code, const char *text) override {
        std::lock_guard<std::mutex> hold(mutex);
        lost_result = result;
        lost_system = system_code;
        lost_text = text ? text : "";
        lost.fetch_add(1);
    }
    std::atomic<int> changes{0}, last_flags{0}, lost{0}, fail_with{0};
    std::mutex mutex;
    // Starts at -1 so that a 0 found later proves that a loss was reported with result 0.
    int lost_result = -1, lost_system = 0;
    std::string lost_text;
};


// The cast to a reference throws if the site was given another kind of exchange, so a wrong setup
// shows at once.
vqxc::raw_exchange &clsite_raw(vqxc::site &s) {
    return dynamic_cast<vqxc::raw_exchange &>(s.exchange());
}

// Command 21 through the site's channel: the user variable set to raw.
int clsite_set_variable(vqxc::site &s, const char *name, uint16_t raw) {
    // The raw value goes out with its low byte first: 215 is 0x00d7 and becomes d7 00.
    uint8_t value[2] = {static_cast<uint8_t>(raw), static_cast<uint8_t>(raw >> 8)};
    call_data_string_blob_bool_t rec{};
    snprintf(rec.string, sizeof rec.string, "%s", name);
    // The record refers to the local bytes without owning them, so it has to be encoded before
    // this function returns.
    rec.blob = value;
    rec.blob_size = sizeof value;
    rec.flag = true;
    pbuf_t request, reply;
    pbuf_init(&request);
    pbuf_init(&reply);
    int rc = call_data_encode(&request, call_data_string_blob_bool, &rec);
    if (rc == 0)
        rc = vqxc_server_call(s.channel(), nullptr, 21, &request, &reply, VQXC_PRIORITY_FOREGROUND);
    // Reached also when encoding failed and no call was made. The reply is given back through the
    // channel that filled it, while the request was built here and is freed directly.
    vqxc_server_free_reply(s.channel(), &reply);
    pbuf_free(&request);
    return rc;
}

class ClsiteInProcess : public ::testing::Test {
  protected:
    // The library name is a setting of the whole process. It is set before each test and taken
    // back afterwards, so a name chosen inside one test does not reach the next.
    void SetUp() override { vqxc_engine_library_set(clsite_engine_file().c_str()); }
    void TearDown() override { vqxc_engine_library_set(nullptr); }
    clsite_home home_;
};

} // namespace

TEST(ClsiteVersion, OnlyMajorMinorAndPatchAreCompared) {
    const vqxs_version_t own{VQXS_VERSION_MAJOR, VQXS_VERSION_MINOR, VQXS_VERSION_PATCH,
                             VQXS_VERSION_BETA,  VQXS_VERSION_YEAR,  VQXS_VERSION_MONTH,
                             VQXS_VERSION_DAY};
    struct row {
        vqxs_version_t v;
        bool accepted;
    };
    // Each copy changes the own version in one respect, except wide, which changes two that cancel
    // each other out in a packed number.
    vqxs_version_t beta = own, date = own, patch = own, minor = own, wide = own;
    beta.beta = own.beta + 3;
    date.year = 1999;
    date.day = 2;
    patch.patch = own.patch + 1;
    minor.minor = own.minor + 1;
    // A minor number over 10 bits must not wrap into an equal packed value.
    wide.minor = own.minor + 1024;
    // With ten bits for the minor number, 3.11 packs to 3 * 1024 + 11 = 3083, and 2.1035 packs to
    // 2 * 1024 + 1035 = 3083 as well. Only a comparison field by field tells them apart.
    wide.major = own.major - 1;
    const row rows[] = {{own, true},     {beta, true},   {date, true},
                        {patch, false},  {minor, false}, {wide, false}};
    for (const row &r : rows)
        EXPECT_EQ(vqxc_engine_version_matches(&r.v), r.accepted)
            << r.v.major << "." << r.v.minor << "." << r.v.patch;
    EXPECT_FALSE(vqxc_engine_version_matches(nullptr));
}

TEST_F(ClsiteInProcess, MissingLibraryOrRefusedUserLeavesTheChannelEmpty) {
    // The lib directory of the fresh home is empty, so the load fails at its very first step.
    vqxc_engine_library_set((home_.paths()[VQXS_PATH_LIB] + std::string("/libvqxs.so")).c_str());
    vqxc_server_t ch{};
    vqxc_server_init(&ch, nullptr);
    std::string digest = vqxc_test::password_digest("haslo");
    vqxs_open_params_t p = home_.params("adm", digest.c_str());
    EXPECT_EQ(vqxc_site_create_local(&ch, nullptr, &p), VQXC_E_ENGINE_LOAD);
    const char *text = nullptr;
    vqxc_error_get(nullptr, nullptr, &text);
    EXPECT_NE(std::string(text).find("cannot open DLL"), std::string::npos) << text;
    // The same channel serves all three attempts without being destroyed in between, so each
    // failure has to leave it as if nothing had been opened.
    EXPECT_EQ(ch.open.load(), 0);
    EXPECT_EQ(ch.engine.call, nullptr);

    // A library that is not the engine lacks its exports: a wrong version.
    vqxc_engine_library_set("libc.so.6");
    EXPECT_EQ(vqxc_site_create_local(&ch, nullptr, &p), VQXC_E_ENGINE_VERSION);
    EXPECT_EQ(ch.open.load(), 0);

    vqxc_engine_library_set(clsite_engine_file().c_str());
    std::string wrong = vqxc_test::password_digest("zle");
    p = home_.params("adm", wrong.c_str());
    // This time the library loads and its version fits; it is the engine itself that refuses the
    // user. The handle must still end up null.
    EXPECT_EQ(vqxc_site_create_local(&ch, nullptr, &p), VQXC_E_LOGIN);
    EXPECT_EQ(ch.open.load(), 0);
    EXPECT_EQ(ch.engine_handle, nullptr);
}

TEST_F(ClsiteInProcess, OpensTheEngineAndReadsItsIdentity) {
    vqxc_server_t ch{};
    vqxc_server_init(&ch, nullptr);
    std::string digest = vqxc_test::password_digest("haslo");
    vqxs_open_params_t p = home_.params("ola", digest.c_str());
    ASSERT_EQ(vqxc_site_create_local(&ch, nullptr, &p), 0);
    EXPECT_EQ(ch.open.load(), 1);
    EXPECT_EQ(ch.in_process, 1);
    EXPECT_FALSE(ch.version_line.empty());
    // ola was configured with the right r only, so the administrator's bit has to be absent from
    // what the engine granted.
    EXPECT_EQ(ch.rights & VQXS_RIGHT_ADMIN, 0);
    // Both sides live in one program here, and the channel takes the client's own protocol number.
    EXPECT_EQ(ch.protocol_minor, VQXC_PROTOCOL_MINOR);
    EXPECT_EQ(ch.version_major, VQXS_VERSION_MAJOR);
    // An engine failure comes back as a failure, never as success: a reader may not set.
    pbuf_t reply;
    pbuf_init(&reply);
    // Only a failure is asked for, not a particular code, so the check does not depend on which of
    // the engine's refusals comes first.
    EXPECT_NE(vqxc_server_call(&ch, nullptr, 21, nullptr, &reply, VQXC_PRIORITY_FOREGROUND), 0);
    vqxc_server_free_reply(&ch, &reply);
    vqxc_server_close(&ch, nullptr);
    vqxc_server_destroy(&ch, nullptr);
}

TEST_F(ClsiteInProcess, PollSeesVariableAndDeviceChangesAndStopsCleanly) {
    clsite_probe site;
    // No path is given, which selects the engine in this process, and the site then reports the
    // internal path as its own.
    ASSERT_EQ(site.vqxc_site_create(false, "lokalna", nullptr, home_.paths(), nullptr, false), 0);
    EXPECT_EQ(site.kind(), VQXC_SITE_IN_PROCESS);
    EXPECT_EQ(site.path(), VQXC_LOCAL_INTERNAL);
    EXPECT_EQ(site.cache_path(), "fake:");
    std::string digest = vqxc_test::password_digest("haslo");
    vqxs_open_params_t p = home_.params("adm", digest.c_str());
    ASSERT_EQ(site.vqxc_site_connect_local(nullptr, &p), 0);
    EXPECT_TRUE(site.local_server());
    EXPECT_TRUE(site.thread_running());
    // A time of -1 stands for a site that is not connected; the same value has to be back after
    // the stop.
    EXPECT_NE(site.connection_time(), -1);
    EXPECT_EQ(site.name(), "Szklarnia");
    EXPECT_EQ(site.alias(), "Szk");
    ASSERT_EQ(site.devices().count(5), 1u);
    EXPECT_EQ(site.devices().at(5).type, "ZT652");
    EXPECT_EQ(site.server_version().major, VQXS_VERSION_MAJOR);

    // The first pass runs both steps at once.
    ASSERT_TRUE(vqx_test::wait_until([&] { return site.changes.load() > 0; }));
    EXPECT_EQ(site.last_flags.load(), VQXC_CHANGED_SITE_DATA | VQXC_CHANGED_VARIABLES);

    // A written variable is read back at once, without waiting for the next second.
    vqxc::raw_exchange &raw = clsite_raw(site);
    // The counter is read before the variable is written. Read afterwards, it could already
    // include the change, and the wait would then look for a second one.
    uint64_t before = raw.variable_changes();
    uint32_t revision = raw.variables_revision();
    ASSERT_EQ(clsite_set_variable(site, "zadana", 215), 0);
    site.refresh_now();
    ASSERT_TRUE(vqx_test::wait_until([&] { return raw.variable_changes() > before; }));
    (void)revision;

    // The simulated sensor's record changes the site data.
    uint64_t data_before = raw.site_data_changes();
    EXPECT_TRUE(vqx_test::wait_until([&] { return raw.site_data_changes() > data_before; }));

    // The stop returns with the poll thread ended, so the probe's plain fields can be read below
    // without the mutex.
    EXPECT_EQ(site.vqxc_site_stop(nullptr, true), 0);
    EXPECT_EQ(site.lost.load(), 1);
    // A stop asked for by the owner is reported through the same callback as a loss, but with
    // result 0.
    EXPECT_EQ(site.lost_result, 0);
    EXPECT_FALSE(site.thread_running());
    EXPECT_TRUE(site.devices().empty());
    EXPECT_EQ(site.connection_time(), -1);
    // Disconnecting after a stop is allowed and succeeds; the stop ended polling, and this closes
    // the connection.
    EXPECT_EQ(site.vqxc_site_disconnect(nullptr), 0);
    EXPECT_FALSE(site.connected());
}

TEST_F(ClsiteInProcess, StepDrivenPollAndAFailingOwnerEndTheLoop) {
    clsite_probe site;
    // Has to come before the connect, which would otherwise start the thread. The passes then run
    // only when this test calls poll_step, so their number is known exactly.
    site.set_poll_thread_enabled(false);
    ASSERT_EQ(site.vqxc_site_create(false, "lokalna", VQXC_LOCAL_INTERNAL, home_.paths(), nullptr,
                                    false), 0);
    std::string digest = vqxc_test::password_digest("haslo");
    vqxs_open_params_t p = home_.params("adm", digest.c_str());
    ASSERT_EQ(site.vqxc_site_connect_local(nullptr, &p), 0);
    int64_t wait = -1;
    ASSERT_EQ(site.poll_step(&wait), 0);
    EXPECT_EQ(site.changes.load(), 1);
    // The step tells how long the caller may sleep. Right after a pass that is more than nothing
    // and at most one interval.
    EXPECT_GT(wait, 0);
    EXPECT_LE(wait, site.interval1_ms());
    // Within the interval nothing runs again.
    ASSERT_EQ(site.poll_step(&wait), 0);
    EXPECT_EQ(site.changes.load(), 1);
    EXPECT_FALSE(site.exchange().lease_taken());

    // The edit lease taken on the server makes the channel quiet about failures.
    pbuf_t reply;
    pbuf_init(&reply);
    ASSERT_EQ(vqxc_server_call(site.channel(), nullptr, 37, nullptr, &reply,
                               VQXC_PRIORITY_FOREGROUND), 0);
    vqxc_server_free_reply(site.channel(), &reply);
    // Makes the next step due at once, so the test need not sleep through an interval to let the
    // site notice the lease.
    site.poll_due_now();
    ASSERT_EQ(site.poll_step(&wait), 0);
    EXPECT_TRUE(site.exchange().lease_taken());
    EXPECT_EQ(site.channel()->quiet_failures, 1);
    // Command 38 gives back the lease that 37 took. The site learns of either only from its next
    // pass.
    ASSERT_EQ(vqxc_server_call(site.channel(), nullptr, 38, nullptr, &reply,
                               VQXC_PRIORITY_FOREGROUND), 0);
    vqxc_server_free_reply(site.channel(), &reply);
    site.poll_due_now();
    ASSERT_EQ(site.poll_step(&wait), 0);
    EXPECT_FALSE(site.exchange().lease_taken());
    // Quiet for a while after the lease ended.
    EXPECT_EQ(site.channel()->quiet_failures, 1);

    site.fail_with.store(7);
    // A step with nothing due does not ask the owner, so the steps are repeated until one has a
    // change to report and the owner's 7 comes back as a failure.
    ASSERT_TRUE(vqx_test::wait_until([&] {
        int64_t w = 0;
        int rc = site.poll_step(&w);
        return rc != 0;
    }));
    int code = 0, sys = 0;
    vqxc_error_get(&code, &sys, nullptr);
    EXPECT_EQ(code, VQXC_E_DATA_CHANGED);
    // The owner's own value is kept as the system code, under the general code for data the owner
    // did not accept.
    EXPECT_EQ(sys, 7);
    EXPECT_EQ(site.vqxc_site_disconnect(nullptr), 0);
}

TEST(ClsiteKind, PathsChooseTheKind) {
    // A missing path means the engine in this process. The next two share their first letters, so
    // the kind has to be decided on the whole prefix up to the colon.
    EXPECT_EQ(vqxc::vqxc_site_kind(nullptr), VQXC_SITE_IN_PROCESS);
    EXPECT_EQ(vqxc::vqxc_site_kind("local_internal:"), VQXC_SITE_IN_PROCESS);
    EXPECT_EQ(vqxc::vqxc_site_kind("local:"), VQXC_SITE_LOCAL_SERVICE);
    EXPECT_EQ(vqxc::vqxc_site_kind("inet:tcp/10.0.0.1/2800"), VQXC_SITE_REMOTE);
    EXPECT_EQ(vqxc::vqxc_site_kind(""), VQXC_SITE_REMOTE);
}

TEST(ClsiteRemote, LostConnectionIsNoticedAndTheSiteReopens) {
    vqxc_test::server_child server;
    ASSERT_TRUE(server.running()) << server.output();
    vqx_test::temp_dir keys("vqxc-site-keys-");
    std::string dirs_text[VQXS_PATH_COUNT];
    const char *dirs[VQXS_PATH_COUNT];
    // A remote site keeps its files on the client's side, and one temporary directory serves for
    // all the entries. Each pointer is taken after its string is final.
    for (int i = 0; i < VQXS_PATH_COUNT; ++i) {
        dirs_text[i] = keys.path().string();
        dirs[i] = dirs_text[i].c_str();
    }
    clsite_probe site;
    std::string path = server.tcp_path();
    ASSERT_EQ(site.vqxc_site_create(false, "zdalna", path.c_str(), dirs, nullptr, false), 0);
    EXPECT_EQ(site.kind(), VQXC_SITE_REMOTE);
    std::string digest = vqxc_test::password_digest("haslo");
    ASSERT_EQ(site.vqxc_site_connect_remote(nullptr, "adm", digest.c_str()), 0);
    EXPECT_FALSE(site.local_server());
    site.channel()->restart_wait_ms = 0;
    // Waits for a first successful pass, so that the loss below happens to a session that was
    // really working.
    ASSERT_TRUE(vqx_test::wait_until([&] { return site.changes.load() > 0; }));

    server.stop();
    ASSERT_TRUE(vqx_test::wait_until([&] { return site.lost.load() > 0; }));
    {
        std::lock_guard<std::mutex> hold(site.mutex);
        // Unlike a stop asked for by the owner, a lost server carries a failure code. Busy is
        // excluded because it is an answer and so means that the server is still there.
        EXPECT_NE(site.lost_result, 0);
        EXPECT_NE(site.lost_result, VQXC_E_BUSY);
    }
    // The owner disconnects; once the server is back the site opens again.
    EXPECT_EQ(site.vqxc_site_disconnect(nullptr), 0);
    // The connect below takes no address and uses the one given when the site was created, so the
    // server has to come back under the same address.
    ASSERT_TRUE(server.start()) << server.output();
    // Cleared before connecting, so that the wait below can be met only by a pass of the new
    // session.
    site.changes.store(0);
    ASSERT_EQ(site.vqxc_site_connect_remote(nullptr, "adm", digest.c_str()), 0);
    ASSERT_TRUE(vqx_test::wait_until([&] { return site.changes.load() > 0; }));
    EXPECT_EQ(site.vqxc_site_disconnect(nullptr), 0);
}

TEST(ClsiteRemote, ConfigurationUploadNeedsTheRightAndTheOnlySession) {
    vqxc_test::server_child server;
    ASSERT_TRUE(server.running()) << server.output();
    vqx_test::temp_dir keys("vqxc-site-keys-");
    std::string dir = keys.path().string();
    const char *dirs[VQXS_PATH_COUNT];
    for (auto &d : dirs) d = dir.c_str();
    std::string path = server.tcp_path();
    std::string digest = vqxc_test::password_digest("haslo");
    clsite_probe admin, reader;
    ASSERT_EQ(admin.vqxc_site_create(false, "a", path.c_str(), dirs, nullptr, false), 0);
    ASSERT_EQ(reader.vqxc_site_create(false, "b", path.c_str(), dirs, nullptr, false), 0);
    ASSERT_EQ(admin.vqxc_site_connect_remote(nullptr, "adm", digest.c_str()), 0);
    ASSERT_EQ(reader.vqxc_site_connect_remote(nullptr, "ola", digest.c_str()), 0);

    // The reader is refused for the missing right, although a second user is logged in at this
    // moment as well.
    EXPECT_EQ(reader.vqxc_site_set_config(nullptr, reader.server_config(), false), VQXC_E_ACCESS);
    // Another user is logged in: refused before anything is stopped.
    EXPECT_EQ(admin.vqxc_site_set_config(nullptr, admin.server_config(), true),
              VQXC_E_OTHER_CLIENTS);
    EXPECT_TRUE(admin.thread_running());
    EXPECT_EQ(admin.lost.load(), 0);
    EXPECT_EQ(reader.vqxc_site_disconnect(nullptr), 0);
    EXPECT_EQ(admin.vqxc_site_disconnect(nullptr), 0);
}

TEST_F(ClsiteInProcess, TablesAndDevicesFollowTheEngine) {
    clsite_probe site;
    // The exchange is replaced before the site is created and connected, and the site owns it from
    // here on.
    site.set_exchange(std::make_unique<vqxc::table_exchange>());
    ASSERT_EQ(site.vqxc_site_create(false, "lokalna", nullptr, home_.paths(), nullptr, false), 0);
    std::string digest = vqxc_test::password_digest("haslo");
    vqxs_open_params_t p = home_.params("adm", digest.c_str());
    // The text after the check is put together only when it fails, and then shows the engine's own
    // message.
    ASSERT_EQ(site.vqxc_site_connect_local(nullptr, &p), 0) << [] {
        const char *t = nullptr;
        vqxc_error_get(nullptr, nullptr, &t);
        return std::string(t ? t : "");
    }();
    // Refers to the object the site owns, so it must not be used after the site is gone.
    auto &tx = dynamic_cast<vqxc::table_exchange &>(site.exchange());
    ASSERT_EQ(tx.device_map().count(5), 1u);
    ASSERT_EQ(clsite_set_variable(site, "zadana", 215), 0);
    site.refresh_now();
    // Reads the table under its lock because the poll thread writes it. The result is -1 if the
    // lock fails or the variable is missing or not yet valid. The bytes d7 00 are joined low byte
    // first to 215.
    auto value_of = [&]() {
        int v = -1;
        if (vqxc_vars_lock(&tx.tables().vars) != 0) return v;
        const vqxc::var_entry *e = vqxc_vars_find(&tx.tables().vars, "zadana");
        if (e && e->valid) v = e->value[0] | e->value[1] << 8;
        vqxc_vars_unlock(&tx.tables().vars);
        return v;
    };
    EXPECT_TRUE(vqx_test::wait_until([&] { return value_of() == 215; })) << value_of();
    // The simulated sensor's record reaches its device object.
    auto state_of = [&]() {
        int32_t code = -1, flags = 0;
        tx.device_map().at(5)->get_state(&code, &flags);
        return code;
    };
    EXPECT_TRUE(vqx_test::wait_until([&] { return state_of() != VQXC_DEVICE_STATE_NONE; }))
        << state_of();
    // The site-data requests carry what the device's open windows want: nothing, then the bits
    // two windows hold, then what is still held once one of them let go.
    auto reported = [&]() {
        for (const vqxc_site_device_t &d : tx.data().devices)
            if (d.number == 5) return d.request_flags;
        // Returned when device 5 is not in the data; no check expects 99, so a missing device
        // cannot pass for one that asks for nothing.
        return uint32_t(99);
    };
    vqxc::device &dev = *tx.device_map().at(5);
    // A new pass is asked for at each attempt, since a pass already under way may have gathered
    // the flags before they were changed.
    const auto reported_after_refresh = [&](uint32_t bits) {
        return vqx_test::wait_until([&] {
            site.refresh_now();
            return reported() == bits;
        });
    };
    EXPECT_TRUE(reported_after_refresh(0)) << reported();
    // Holds are counted per flag: flag 1 is held twice and flag 2 once, which gives the bits 1 <<
    // 1 and 1 << 2, together 0x6.
    dev.hold_request_flag(1);
    dev.hold_request_flag(1);
    dev.hold_request_flag(2);
    EXPECT_TRUE(reported_after_refresh(0x6)) << reported();
    dev.release_request_flag(1);
    dev.release_request_flag(2);
    dev.release_request_flag(2); // a release without its hold changes nothing
    // One hold of flag 1 is left, so its bit stays and the value is 0x2. The surplus release of
    // flag 2 must not disturb the other flag.
    EXPECT_TRUE(reported_after_refresh(0x2)) << reported();
    dev.release_request_flag(1);
    EXPECT_TRUE(reported_after_refresh(0)) << reported();
    EXPECT_EQ(site.vqxc_site_disconnect(nullptr), 0);
    // Disconnecting without a stop beforehand also ends polling and reports it exactly once.
    EXPECT_EQ(site.lost.load(), 1);
    EXPECT_EQ(site.lost_result, 0);
}

// A relay path carries the relay's password: the site's client log names the path with the
// password masked.
TEST(ClsiteLog, TheRelayPasswordOfAPathStaysOutOfTheClientLog) {
    vqx_test::temp_dir program("vqxc-site-log-");
    {
        // The inner block destroys the site before the file is read, so the log is finished by
        // then. The site is never connected: creating it is enough to write the line.
        clsite_probe site;
        ASSERT_EQ(site.vqxc_site_create(false, "Zaklad", "proxy:127.0.0.1/srv/tajne", nullptr,
                                        program.path().c_str(), true),
                  0);
        EXPECT_EQ(site.kind(), VQXC_SITE_REMOTE);
    }
    const std::string text =
        vqx_test::read_file(program.path() / "log" / "Zaklad" / "vqxc_log.txt");
    // The first check proves that the path was logged at all, with only its last part replaced.
    // The second looks through the entire file, so the password may not turn up in another line
    // either.
    EXPECT_NE(text.find("site create, path: proxy:127.0.0.1/srv/***"), std::string::npos) << text;
    EXPECT_EQ(text.find("tajne"), std::string::npos) << text;
}
