#include "core/users.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/config.h"
#include "base/status.h"
#include "base/vqxs.h"
#include "common/cfg.h"
#include "common/log.h"
#include "common/sys/time.h"
#include "core/access.h"
#include "core/server.h"
#include "engine_home.h"
#include "vqx_client.h"
#include "vqx_test.h"

namespace {

// The digest is written as terminated text into the buffer, and returning the array builds the
// string up to that terminator. The tests use this form wherever a client would send a password.
std::string users_test_digest(const char *password) {
    char d[VQXS_PASSWORD_DIGEST_SIZE];
    vqxs_user_password_digest(password, d);
    return d;
}

// 2026-12-01 00:00:00 UTC.
constexpr uint32_t kUsersTestNow = 1796083200;

// A configuration store over a scratch folder, made from a text, a main log to read back and
// the fake clock.
class UsersTest : public ::testing::Test {
  protected:
    // Entry 0 gets no folder: the loop starts at 1, so paths_[0] stays an empty string that open()
    // can still pass as a valid pointer. The name list must be as long as VQXS_PATH_COUNT, because
    // an entry left out would be a null pointer when the path is joined.
    UsersTest() : tmp_("vqxs_users_") {
        const char *names[VQXS_PATH_COUNT] = {"",      "etc",  "lib",    "log",    "cache",
                                              "data",  "keys", "sounds", "backup", "screens",
                                              "spool", "www",  "images", "camera", "locale"};
        for (int i = 1; i < VQXS_PATH_COUNT; i++) {
            paths_[i] = (tmp_.path() / names[i]).string();
            std::filesystem::create_directories(paths_[i]);
        }
    }

    // The log is opened before the status code gets its address, and the clock is in place before
    // the waits are reset, so nothing in a test sees real time or a closed log.
    void SetUp() override {
        sys_log_init(&log_);
        ASSERT_EQ(sys_log_open(&log_, (tmp_.path() / "main.log").c_str(), nullptr), 0);
        sys_log_set_level(&log_, SYS_LOG_INFO);
        vqxs_status_set_logs(&log_, nullptr);
        // The wall time is pinned to kUsersTestNow, which lets tests compare a stored creation
        // time with one exact number.
        sys_fake_clock_install(1000000, kUsersTestNow, 0);
        vqxs_user_delays_reset();
    }
    // Takes things down in the reverse direction: the list and the store go first, while the clock
    // and the log still exist. The status code lets go of the log before it is closed, since it
    // holds a pointer to a member of this fixture.
    void TearDown() override {
        vqxs_users_free(&users_);
        cfg_.reset();
        vqxs_user_delays_reset();
        sys_fake_clock_remove();
        vqxs_status_set_logs(nullptr, nullptr);
        sys_log_close(&log_);
    }

    // Writes the text under a version header and builds the store from it. A test that opens a
    // second configuration resets cfg_ first: make_unique builds the new store before the
    // assignment drops the old one, and both would sit on the same file.
    void open(const std::string &text) {
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the store reads the file.
        std::ofstream(std::filesystem::path(paths_[VQXS_PATH_ETC]) / "vqxs.cfg")
            << "/version\nrevision 8\n"
            << text;
        const char *p[VQXS_PATH_COUNT];
        // The pointers refer to strings held by the fixture, which is destroyed after the store.
        for (int i = 0; i < VQXS_PATH_COUNT; i++)
            p[i] = paths_[i].c_str();
        // Device ids get the real converter; the others change nothing and return 0 for success.
        // The table is static because its address goes into the arguments and must not die with
        // this call.
        static const vqxs_config_converters_t none = {
            vqxs_config_convert_device_ids, [](cfg_node_t *, int) { return 0; },
            [](cfg_node_t *) { return 0; }, [](cfg_node_t *) { return 0; },
            [](cfg_node_t *) { return 0; }, [](cfg_node_t *) { return 0; },
            [](cfg_node_t *) { return 0; }, [](cfg_node_t *) { return 0; },
        };
        vqxs_config_create_t args{p, nullptr, nullptr, &none};
        cfg_ = std::make_unique<vqxs::config>(args);
    }

    std::string value(const char *path, const char *key) {
        cfg_node_t *tree = vqxs_config_lock(cfg_.get());
        const char *v = cfg_get_value_at(tree, path, key);
        std::string s = v != nullptr ? v : "<none>";
        vqxs_config_unlock(cfg_.get());
        return s;
    }
    // Reads the file on disk, not the tree, so it shows what was really saved.
    std::string file_text() {
        return vqx_test::read_file(std::filesystem::path(paths_[VQXS_PATH_ETC]) / "vqxs.cfg");
    }
    // The log is still open when this runs, so a message can be found here if it has already been
    // written out to the file.
    std::string main_log() { return vqx_test::read_file(tmp_.path() / "main.log"); }

    // Logs in the way a client does, with the digest instead of the password; the first false says
    // so. The result is the rights byte, 0 when refused. The default peer is not a loopback
    // address, so a login cannot pass as one from this computer by accident.
    uint8_t login(const char *user, const char *password, vqxs_login_outcome_t *out = nullptr,
                  const char *peer = "10.0.0.7", bool web = false) {
        return vqxs_user_get_rights(cfg_.get(), user, users_test_digest(password).c_str(), false,
                                    web, peer, out);
    }

    // Declared first because the constructor builds the other paths from it, and members are
    // destroyed in reverse order, so it outlasts the store and the log.
    vqx_test::temp_dir tmp_;
    std::string paths_[VQXS_PATH_COUNT];
    sys_log_t log_;
    std::unique_ptr<vqxs::config> cfg_;
    // Holds no accounts until a test loads it with vqxs_users_load; login() works on the
    // configuration and does not need it.
    vqxs_users_t users_;
};

// Accounts: anna (operate) with her plain old digest, root (administer), www (web only).
std::string users_test_accounts(int password_lock) {
    // The text ends with a newline, so a test can append more sections directly. A password_lock
    // of 0 leaves the lock off, 1 turns it on.
    return "/site\npassword_lock " + std::to_string(password_lock) +
           "\n/user/1\nid 1\nlogin anna\nrights w\npassword " + users_test_digest("haslo1") +
           "\n/user/2\nid 2\nlogin root\nrights a\npassword " + users_test_digest("korzen") +
           "\n/user/3\nid 3\nlogin www\nrights e\npassword " + users_test_digest("siec") + "\n";
}

// The letters build on each other: r is 1, w adds 2 for 3, s adds 4 for 7, a adds 8 for 15. The
// web letter e is a separate bit, 16, and does not include reading.
TEST(UsersRights, LettersGiveTheirBitsAndUnknownLettersNothing) {
    struct row {
        const char *text;
        uint8_t rights;
    };
    // After e, a second letter of w, s or a adds the operate bit alone: 16 + 2 = 18, so "ea" does
    // not make a web administrator. After another first letter the rest is ignored, so "we" stays
    // 3.
    const row rows[] = {
        {"n", 0},
        {"r", 1},
        {"w", 3},
        {"s", 7},
        {"a", 15},
        {"e", 16},
        {"x", 0},
        {"", 0},
        {nullptr, 0},
        {"ar", 15}, // only the first counts
        {"W", 0},   // letters are lowercase
        // A web account that also operates, through the web interface only.
        {"ew", 18},
        {"es", 18},
        {"ea", 18},
        {"er", 16},
        {"e ", 16},
        {"we", 3},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.text != nullptr ? r.text : "NULL");
        EXPECT_EQ(vqxs_user_rights_from_text(r.text, "anna"), r.rights);
    }

    struct bit_row {
        uint8_t rights;
        uint8_t right;
        bool has;
    };
    // The last row asks for right 0, which is no right at all: the answer is no even for a full
    // administrator, where a plain comparison of masked bits would say yes.
    const bit_row bits[] = {
        {1, VQXS_RIGHT_READ, true},    {1, VQXS_RIGHT_OPERATE, false},
        {3, VQXS_RIGHT_OPERATE, true}, {7, VQXS_RIGHT_ADMIN, false},
        {15, VQXS_RIGHT_ADMIN, true},  {16, VQXS_RIGHT_READ, false},
        {255, VQXS_RIGHT_ADMIN, true}, {15, 0, false},
    };
    for (const bit_row &b : bits) {
        SCOPED_TRACE(testing::Message() << int(b.rights) << "/" << int(b.right));
        EXPECT_EQ(vqxs_user_has_right(b.rights, b.right), b.has);
    }
    // Setting variables hangs on the operate bit: 3 has it, while 1 can read and 16 is a bare web
    // account.
    EXPECT_FALSE(vqxs_user_may_set_variables(1));
    EXPECT_TRUE(vqxs_user_may_set_variables(3));
    EXPECT_FALSE(vqxs_user_may_set_variables(16));
}

TEST(UsersPasswords, DigestAndStoredFormsMatchOnlyTheirPassword) {
    // Fixed values pin the exact form, 32 lowercase hex characters. Accounts that still store the
    // plain digest are compared in this form, so a change to it would shut them out.
    EXPECT_EQ(users_test_digest(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(users_test_digest("abc"), "900150983cd24fb0d6963f7d28e17f72");

    std::string salted, again;
    ASSERT_EQ(vqxs_user_password_hash(users_test_digest("abc").c_str(), &salted), 0);
    ASSERT_EQ(vqxs_user_password_hash(users_test_digest("abc").c_str(), &again), 0);
    // rfind with position 0 can match at the very start and nowhere else, so this is a prefix
    // test. It fixes the name of the scheme and the iteration count that new hashes carry.
    EXPECT_EQ(salted.rfind("pbkdf2-sha256$100000$", 0), 0u) << salted;
    EXPECT_NE(salted, again); // a fresh salt each time

    const std::string abc = users_test_digest("abc");
    // One stored text against one sent digest; upgrade says whether the caller should replace the
    // stored text with a salted one.
    struct row {
        std::string stored;
        std::string digest;
        bool matches;
        bool upgrade;
    };
    // An upgrade is wanted when a plain digest has matched, not when it failed, or a wrong guess
    // would rewrite the account. The last five rows break one field apiece: a count of 0, a count
    // of 1000001, a salt that is not hex, 63 hash digits instead of 64, and an empty count.
    const row rows[] = {
        {salted, abc, true, false},
        {salted, users_test_digest("abd"), false, false},
        {abc, abc, true, true}, // the old plain form is taken and wants the salted one
        {abc, users_test_digest("abd"), false, false},
        {"", "", true, false}, // no password: only the empty text
        {"", abc, false, false},
        // Broken salted forms are no hash: compared as plain text, they match nothing sent.
        {"pbkdf2-sha256$0$00$" + std::string(64, '0'), abc, false, false},
        {"pbkdf2-sha256$1000001$00$" + std::string(64, '0'), abc, false, false},
        {"pbkdf2-sha256$10$zz$" + std::string(64, '0'), abc, false, false},
        {"pbkdf2-sha256$10$00$" + std::string(63, '0'), abc, false, false},
        {"pbkdf2-sha256$$00$" + std::string(64, '0'), abc, false, false},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.stored);
        // Starts as true so that the rows expecting false also prove that the function writes the
        // flag.
        bool upgrade = true;
        EXPECT_EQ(vqxs_user_password_matches(r.stored.c_str(), r.digest.c_str(), &upgrade),
                  r.matches);
        EXPECT_EQ(upgrade, r.upgrade);
    }
}

// The stored hash is the standard PBKDF2-HMAC-SHA256: the library's own function gives the same
// bytes for keys shorter than, as long as and longer than the hash's block, several salts and
// iteration counts; a changed byte of the hash or a wrong key matches nothing.
TEST(UsersPasswords, SaltedFormIsTheStandardPbkdf2) {
    // Builds the stored text independently of the engine, as pbkdf2-sha256$count$salt$hash with
    // salt and hash in lowercase hex. The key is the digest's text, 32 characters, not the 16
    // bytes it spells.
    auto stored_by_library = [](const std::string &key, const std::vector<uint8_t> &salt,
                                int iterations) {
        // SHA-256 gives 32 bytes, which become the 64 hex digits the stored form requires.
        uint8_t hash[32];
        EXPECT_EQ(PKCS5_PBKDF2_HMAC(key.data(), static_cast<int>(key.size()), salt.data(),
                                    static_cast<int>(salt.size()), iterations, EVP_sha256(),
                                    static_cast<int>(sizeof hash), hash),
                  1);
        auto hex = [](const uint8_t *p, size_t n) {
            std::string h;
            // Two hex digits and the terminator that snprintf writes.
            char b[3];
            for (size_t i = 0; i < n; i++) {
                snprintf(b, sizeof b, "%02x", p[i]);
                h += b;
            }
            return h;
        };
        return "pbkdf2-sha256$" + std::to_string(iterations) + "$" + hex(salt.data(), salt.size()) +
               "$" + hex(hash, sizeof hash);
    };
    // The block is 64 bytes, and HMAC first hashes a key that is longer, so 64 and 65 take
    // different paths. In the last row the 61 salt bytes and the 4-byte block number that PBKDF2
    // appends make 65, which also spills into a second block.
    const struct {
        std::string key;
        std::vector<uint8_t> salt;
        int iterations;
    } rows[] = {
        {"", {0x00}, 1},
        {users_test_digest("abc"), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, 1},
        {users_test_digest("abc"), {0xff, 0xfe}, 2},
        {std::string(64, 'k'), {0x5a}, 3},
        {std::string(65, 'k'), {0x5a}, 3},
        {std::string(200, 'x'), std::vector<uint8_t>(61, 0x11), 1000},
    };
    for (const auto &r : rows) {
        const std::string stored = stored_by_library(r.key, r.salt, r.iterations);
        SCOPED_TRACE(stored);
        // The upgrade pointer may be null when the caller does not care.
        EXPECT_TRUE(vqxs_user_password_matches(stored.c_str(), r.key.c_str(), nullptr));
        EXPECT_FALSE(vqxs_user_password_matches(stored.c_str(), (r.key + "x").c_str(), nullptr));
        std::string changed = stored;
        // Swaps the last digit for another valid hex digit, so the text stays well formed and has
        // to fail on the comparison, not on its shape.
        changed.back() = changed.back() == '0' ? '1' : '0';
        EXPECT_FALSE(vqxs_user_password_matches(changed.c_str(), r.key.c_str(), nullptr));
    }
    // What this engine stores is read back by the library's function too.
    std::string salted;
    ASSERT_EQ(vqxs_user_password_hash(users_test_digest("abc").c_str(), &salted), 0);
    // "pbkdf2-sha256$" is 14 characters, so the search starts right after the first dollar sign
    // and finds the one that ends the count. With a count of 100000 that is position 20, and the
    // salt starts at 21. The last dollar sign ends the salt.
    const size_t a = salted.find('$', 14), b = salted.rfind('$');
    ASSERT_NE(a, std::string::npos);
    std::vector<uint8_t> salt;
    // Takes two hex digits per byte; i + 1 < b keeps the second digit of a pair in front of the
    // closing dollar sign.
    for (size_t i = a + 1; i + 1 < b; i += 2)
        salt.push_back(static_cast<uint8_t>(std::stoi(salted.substr(i, 2), nullptr, 16)));
    EXPECT_EQ(stored_by_library(users_test_digest("abc"), salt, VQXS_PASSWORD_HASH_ITERATIONS),
              salted);
}

// The check works on the text of the address. All of 127.x.x.x counts, as do ::1 with or without
// brackets and an IPv4 loopback mapped into IPv6. A null peer is not loopback here, although a
// login treats it as the in-process host.
TEST(UsersPeers, OnlyLoopbackAddressesAreThisComputer) {
    const std::pair<const char *, bool> rows[] = {
        {"127.0.0.1", true},  {"127.1.2.3", true},        {"::1", true},
        {"[::1]", true},      {"::ffff:127.0.0.1", true}, {"10.0.0.7", false},
        {"128.0.0.1", false}, {"::ffff:10.0.0.1", false}, {"fe80::1", false},
        {"", false},          {"relay", false},           {"/tmp/pipe", false},
        {nullptr, false},
    };
    for (const auto &[peer, loopback] : rows) {
        SCOPED_TRACE(peer != nullptr ? peer : "NULL");
        EXPECT_EQ(vqxs_user_peer_is_loopback(peer), loopback);
    }
}

// With no account of the asked kind, an empty login gets rights 255 if it comes from the process
// itself or from a loopback address. That differs from the 15 of a configured administrator, so
// the rows can tell the two apart. Client and web accounts are counted separately.
TEST_F(UsersTest, DefaultAdministratorOnlyForThisComputerWhileNoAccountExists) {
    struct row {
        const char *config;
        const char *user;
        const char *peer;
        bool web;
        uint8_t rights;
        int reason;
    };
    // With this account alone, a client login finds no client account and gets the default, while
    // a web login finds one and is refused.
    const char *only_web = "/user/3\nid 3\nlogin www\nrights e\n";
    // A name turns the default off even in process: "olga" fails for her password, not for her
    // address. "relay" is refused like a remote address because it is not a loopback one.
    const row rows[] = {
        {"", "", nullptr, false, 255, VQXS_LOGIN_GRANTED}, // the in-process host
        {"", "", "127.0.0.1", false, 255, VQXS_LOGIN_GRANTED},
        {"", "", "::1", false, 255, VQXS_LOGIN_GRANTED},
        {"", "", "192.168.1.20", false, 0, VQXS_LOGIN_REFUSED_REMOTE_DEFAULT},
        {"", "", "relay", false, 0, VQXS_LOGIN_REFUSED_REMOTE_DEFAULT},
        {"", "olga", nullptr, false, 0, VQXS_LOGIN_REFUSED_PASSWORD},
        // Only web accounts: no client account is considered, and the reverse.
        {only_web, "", "127.0.0.1", false, 255, VQXS_LOGIN_GRANTED},
        {only_web, "", "127.0.0.1", true, 0, VQXS_LOGIN_REFUSED_PASSWORD},
        {"/user/1\nid 1\nlogin anna\nrights w\n", "", "127.0.0.1", true, 255, VQXS_LOGIN_GRANTED},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.config << "|" << r.user << "|"
                                        << (r.peer ? r.peer : "NULL") << "|" << r.web);
        // The old store must be gone before open() writes the file and builds the next one.
        cfg_.reset();
        open(r.config);
        vqxs_login_outcome_t out{};
        EXPECT_EQ(vqxs_user_get_rights(cfg_.get(), r.user, "", false, r.web, r.peer, &out),
                  r.rights);
        EXPECT_EQ(out.reason, r.reason);
    }
    // A refusal for the address leaves a line in the log with the peer in it, so an administrator
    // can see why a fresh installation turns remote users away.
    EXPECT_NE(main_log().find("login from 192.168.1.20 refused: no user account is configured"),
              std::string::npos);
}

TEST_F(UsersTest, GoodLoginStoresTheSaltedFormAndKeepsWorking) {
    open(users_test_accounts(0));
    // The stored password is still the plain digest here, so this login both succeeds and triggers
    // the rewrite checked below.
    EXPECT_EQ(login("anna", "haslo1"), 3);
    std::string stored = value("user/1", "password");
    EXPECT_EQ(stored.rfind("pbkdf2-sha256$", 0), 0u) << stored;
    // Looks at the file, because a rewrite in the tree alone would leave the plain digest on disk.
    EXPECT_EQ(file_text().find(users_test_digest("haslo1")), std::string::npos);
    EXPECT_EQ(login("anna", "haslo1"), 3);
    // A new hash takes a fresh salt, so equal text proves the second login did not write again.
    EXPECT_EQ(value("user/1", "password"), stored); // upgraded once
    EXPECT_EQ(login("anna", "haslo2"), 0);
    // Web accounts only take part in web logins, and the reverse; the web login hashes here.
    EXPECT_EQ(login("www", "siec"), 0);
    // The first true says that the password is plain text and the function has to digest it; the
    // second makes this a web login.
    EXPECT_EQ(vqxs_user_get_rights(cfg_.get(), "www", "siec", true, true, "10.0.0.7", nullptr), 16);
    EXPECT_EQ(vqxs_user_get_rights(cfg_.get(), "anna", "haslo1", true, true, "10.0.0.7", nullptr),
              0);
    // The password passed as a digest is cut to 32 characters.
    std::string longer = users_test_digest("korzen") + "tail";
    // The input is 32 + 4 = 36 characters and matches after the cut. The result is 15, root's own
    // rights, and not 255, so the null peer did not bring in the default administrator.
    EXPECT_EQ(
        vqxs_user_get_rights(cfg_.get(), "root", longer.c_str(), false, false, nullptr, nullptr),
        15);
}

// The counter and the lock are kept in the account's section of the configuration, not in memory
// alone, so the test reads them there after the attempts.
TEST_F(UsersTest, LockAfterThreeWrongPasswordsSparesAdministrators) {
    open(users_test_accounts(1));
    // Two wrong, then the right one: the count starts again.
    EXPECT_EQ(login("anna", "x"), 0);
    EXPECT_EQ(login("anna", "y"), 0);
    // The count is stored as text under the account and grows by one for a wrong password.
    EXPECT_EQ(value("user/1", "invalid_password"), "2");
    EXPECT_EQ(login("anna", "haslo1"), 3);
    // The good login writes 0 and leaves the key in place; without that the next single mistake
    // would be the third and lock the account.
    EXPECT_EQ(value("user/1", "invalid_password"), "0");

    for (int i = 0; i < 3; i++)
        EXPECT_EQ(login("anna", "x"), 0);
    // The lock replaces the rights letter with n, so the former letter is no longer in the
    // configuration and somebody has to set it again.
    EXPECT_EQ(value("user/1", "rights"), "n");
    EXPECT_NE(main_log().find("invalid password for user anna, account has been disabled"),
              std::string::npos);
    vqxs_login_outcome_t out{};
    // Even the right password is refused now, with a reason of its own, so the user learns that it
    // is the account and not the typing.
    EXPECT_EQ(login("anna", "haslo1", &out), 0);
    EXPECT_EQ(out.reason, VQXS_LOGIN_REFUSED_LOCKED);

    // Four attempts go past the limit of three. Nothing is counted for an administrator, so the
    // key does not even appear, and nobody can shut the last administrator out by guessing.
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(login("root", "x"), 0);
    EXPECT_EQ(value("user/2", "rights"), "a");
    EXPECT_EQ(value("user/2", "invalid_password"), "<none>");
    EXPECT_EQ(login("root", "korzen"), 15);
}

// With password_lock 0, five failures write neither a counter nor new rights. The waits of the
// next test apply with this setting too.
TEST_F(UsersTest, WithoutTheLockWrongPasswordsChangeNothingStored) {
    open(users_test_accounts(0));
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(login("anna", "x"), 0);
    EXPECT_EQ(value("user/1", "rights"), "w");
    EXPECT_EQ(value("user/1", "invalid_password"), "<none>");
}

// The wait doubles from 500 ms and is counted per login, as olga starts at 500 while root is
// already at the cap. Unlike the lock, it also holds for administrators and for names that do not
// exist.
TEST_F(UsersTest, WrongPasswordsMakeEveryAccountWaitLongerUntilAGoodLogin) {
    open(users_test_accounts(0));
    struct row {
        const char *user;
        const char *password;
        uint32_t delay_ms;
        uint64_t advance_ms; // fake time passing after the attempt
    };
    // The fourth wait of 4000 is still running when the fifth attempt comes, so its own 8000 is
    // added: 4000 + 8000 = 12000. The sixth would go further and is cut to 15000; the 20000 that
    // follow let the queue run out before the next row.
    const row rows[] = {
        {"root", "x", 500, 500},     {"root", "x", 1000, 1000}, {"root", "x", 2000, 2000},
        {"root", "x", 4000, 0},      {"root", "x", 12000, 0}, // queued behind the last
        {"root", "x", 15000, 20000},                          // never beyond the cap
        {"olga", "x", 500, 0},                                // unknown logins too
        {"root", "korzen", 0, 0},    {"root", "x", 500, 0},   // a good login starts again
    };
    for (const row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.user << " " << r.delay_ms);
        vqxs_login_outcome_t out{};
        login(r.user, r.password, &out);
        EXPECT_EQ(out.delay_ms, r.delay_ms);
        // Moves time on after the check; 0 leaves the wait pending, so the next attempt for the
        // login queues behind it.
        sys_fake_clock_advance(r.advance_ms);
    }
    // An hour without attempts forgets the count.
    sys_fake_clock_advance(3600 * 1000 + 1000);
    vqxs_login_outcome_t out{};
    // olga already has one failure from the rows above, so without the forgetting this second one
    // would give 1000.
    login("olga", "x", &out);
    EXPECT_EQ(out.delay_ms, 500u);
}

// A period of 0 switches expiry off. With a period set, a missing or empty creation time counts as
// expired, and so does a login that does not exist.
TEST_F(UsersTest, PasswordExpiresAfterThePeriodOrWhenCreatedLiesInTheFuture) {
    struct row {
        int period;
        const char *created; // nullptr: no key
        const char *login;
        bool expired;
    };
    // Ten seconds short of 30 full days, so the password is just inside a period of 30.
    const std::string d30 = std::to_string(kUsersTestNow - 30 * 86400 + 10);
    const std::string d31 = std::to_string(kUsersTestNow - 31 * 86400);
    // Two days ahead of the clock is taken as a wrong date and expires the password; the one day
    // of the next value is still accepted, which leaves room for clocks that differ.
    const std::string f2 = std::to_string(kUsersTestNow + 2 * 86400);
    const std::string f1 = std::to_string(kUsersTestNow + 86400);
    const row rows[] = {
        {0, d31.c_str(), "anna", false}, {30, d30.c_str(), "anna", false},
        {30, d31.c_str(), "anna", true}, {30, f2.c_str(), "anna", true},
        {30, f1.c_str(), "anna", false}, {30, nullptr, "anna", true},
        {30, "", "anna", true},          {30, d30.c_str(), "olga", true},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.period << " " << (r.created ? r.created : "-"));
        cfg_.reset();
        std::string text = "/site\nchange_password_period " + std::to_string(r.period) +
                           "\n/user/1\nid 1\nlogin anna\nrights w\n";
        // The user section is the last one in the text, so the line appended here still belongs to
        // it.
        if (r.created != nullptr) text += std::string("created ") + r.created + "\n";
        open(text);
        EXPECT_EQ(vqxs_user_password_expired(cfg_.get(), r.login), r.expired);
    }
}

// The second section for anna has no password and fewer rights. It shows that a change reaches all
// sections of a login, while the login itself keeps using the first.
TEST_F(UsersTest, PasswordChangeNeedsTheOldPasswordOrTheAdministerBit) {
    open(users_test_accounts(0) + "/user/4\nid 4\nlogin anna\nrights r\n");
    // Loaded before the changes, so the checks at the end show that a change also updates a list
    // already in memory.
    ASSERT_EQ(vqxs_users_load(&users_, cfg_.get()), 0);
    const std::string n1 = users_test_digest("nowe1");
    struct row {
        const char *caller;
        uint8_t rights;
        const char *login;
        const char *old_password;
        int status;
    };
    // The rows run in order on one configuration. The second is refused although the old password
    // is right, because the caller lacks the administer bit. The third replaces haslo1, and the
    // fourth needs no old password at all.
    const row rows[] = {
        {"anna", 3, "anna", "zle", VQXS_E_ACCESS_DENIED},
        {"anna", 3, "root", "korzen", VQXS_E_ACCESS_DENIED}, // another's needs administer
        {"anna", 3, "anna", "haslo1", 0},
        {"root", 15, "anna", nullptr, 0},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.caller << "->" << r.login);
        // Keeps the digest alive for the c_str() in the call. No old password is passed as a null
        // pointer and not as an empty text.
        std::string old = r.old_password ? users_test_digest(r.old_password) : "";
        EXPECT_EQ(vqxs_user_change_password(&users_, cfg_.get(), r.caller, r.rights, r.login,
                                            r.old_password ? old.c_str() : nullptr, n1.c_str()),
                  r.status);
    }
    // The refused attempt on root has left her password as it was.
    EXPECT_EQ(login("root", "korzen"), 15);
    EXPECT_EQ(login("anna", "nowe1"), 3);
    // Both sections of the login get it, with the time it was set.
    EXPECT_EQ(value("user/4", "password").rfind("pbkdf2-sha256$", 0), 0u);
    // The clock has not moved since SetUp, so the time can be compared exactly.
    EXPECT_EQ(value("user/1", "created"), std::to_string(kUsersTestNow));
    EXPECT_EQ(value("user/4", "created"), std::to_string(kUsersTestNow));
    // The list follows without a reload; it kept the first section of the login.
    EXPECT_TRUE(vqxs_users_password_check(&users_, "anna", "nowe1"));
    EXPECT_FALSE(vqxs_users_password_check(&users_, "anna", "haslo1"));
}

// The new password has to take hold in the file, the tree and the list together. If saving fails,
// all of them must go on with the old one, or the password would change back at the next start.
TEST_F(UsersTest, APasswordThatCannotBeSavedLeavesTheOldOneInForce) {
    open(users_test_accounts(0));
    ASSERT_EQ(vqxs_users_load(&users_, cfg_.get()), 0);
    // Without its folder the configuration file cannot be written.
    const std::filesystem::path etc = paths_[VQXS_PATH_ETC];
    // Moving the folder away makes the save fail without depending on file permissions, which may
    // not stop a privileged user.
    std::filesystem::rename(etc, tmp_.path() / "etc-away");
    EXPECT_NE(vqxs_user_set_password(&users_, cfg_.get(), "anna", "nowe1", true), 0);
    // The folder has to be back before the logins, because the good one below rewrites the plain
    // digest and saves the file.
    std::filesystem::rename(tmp_.path() / "etc-away", etc);
    EXPECT_EQ(login("anna", "nowe1"), 0);
    EXPECT_EQ(login("anna", "haslo1"), 3);
    EXPECT_TRUE(vqxs_users_password_check(&users_, "anna", "haslo1"));
    EXPECT_FALSE(vqxs_users_password_check(&users_, "anna", "nowe1"));
    // That login has saved the whole tree by now, so a creation time left over from the failed
    // change would have reached the file.
    EXPECT_EQ(file_text().find(std::to_string(kUsersTestNow)), std::string::npos);
}

// The section /user/0 is written last but sorts first, so it decides anna's id, rights and
// password. Sections without an id or a login are left out of the list and named in the log.
TEST_F(UsersTest, ListKeepsTheFirstSectionOfALoginAndItsFlags) {
    open(
        users_test_accounts(0) + "/user/0\nid 0\nlogin anna\nrights a\npassword " +
        users_test_digest("inne") +
        "\n/user/5\nlogin noid\n/user/6\nid 6\n"
        "/user/7\nid 7\nlogin ewa\nrights r\nignore_alarm_general 1\nignore_activity_interval 1\n");
    ASSERT_EQ(vqxs_users_load(&users_, cfg_.get()), 0);
    ASSERT_EQ(users_.users.size(), 4u);         // anna, ewa, root, www
    EXPECT_EQ(users_.users.at("anna").id, "0"); // "0" sorts first among the sections
    EXPECT_EQ(users_.users.at("anna").rights, 15);
    EXPECT_TRUE(users_.users.at("ewa").hide_general_alarms);
    // The key ignore_activity_interval exempts ewa from being disconnected when idle. An unknown
    // or empty login also gives false, so it is not an answer that the user exists.
    EXPECT_FALSE(vqxs_users_disconnect_inactive(&users_, "ewa"));
    EXPECT_TRUE(vqxs_users_disconnect_inactive(&users_, "root"));
    EXPECT_FALSE(vqxs_users_disconnect_inactive(&users_, "olga"));
    EXPECT_FALSE(vqxs_users_disconnect_inactive(&users_, ""));
    EXPECT_TRUE(vqxs_users_web_account_exists(&users_));
    EXPECT_TRUE(vqxs_users_password_check(&users_, "anna", "inne"));
    // ewa has no password, and this check does not accept an empty one for her; an empty login is
    // refused as well.
    EXPECT_FALSE(vqxs_users_password_check(&users_, "ewa", ""));
    EXPECT_FALSE(vqxs_users_password_check(&users_, "", "inne"));
    std::string log = main_log();
    EXPECT_NE(log.find("conf: missing id for /user/5"), std::string::npos);
    EXPECT_NE(log.find("conf: missing login for /user/6"), std::string::npos);
    // The login check also takes the first section of the tree's order.
    EXPECT_EQ(login("anna", "inne"), 15);
    // The password of the later section does not work as a second one for the same login.
    EXPECT_EQ(login("anna", "haslo1"), 0);
}

// A site with devices 1 ("kotlownia", inputs by name "kotlownia/t<n>" = n) and 2 ("hala"), a
// user variable "zadana" and a server variable "czas"; it counts the device questions.
struct users_test_site {
    // Counted in input_of_name alone, which lets a test see whether an answer came from the cache.
    int input_questions = 0;
    // Gives a kind for variables that belong to no device and -1 for other names.
    static int var_kind(void *, const char *name) {
        std::string n = name;
        if (n == "zadana") return 1;
        if (n == "czas") return 5;
        if (n == "wzor") return 2;
        return -1;
    }
    // Returns 0 for a known device and 1 for an unknown one, where the number is set to 0.
    static int device_number(void *, const char *device, int32_t *out) {
        std::string d = device;
        *out = d == "kotlownia" ? 1 : d == "hala" ? 2 : 0;
        return *out != 0 ? 0 : 1;
    }
    // Takes the number after "/t": "kotlownia/t3" gives input 3. A name without "/t", such as
    // "kotlownia/opis", returns 1, which means that no input stands behind the variable.
    static int input_of_name(void *ctx, int32_t, const char *name, int32_t *input) {
        static_cast<users_test_site *>(ctx)->input_questions++;
        const char *t = strstr(name, "/t");
        if (t == nullptr) return 1;
        *input = atoi(t + 2);
        return 0;
    }
    // Channel 0 with sub 3 gives input 3, channel 7 with sub 7 gives 77. A negative channel has no
    // answer.
    static int input_of_channel(void *, int32_t, int32_t channel, int32_t sub, int32_t *input) {
        if (channel < 0) return 1;
        *input = channel * 10 + sub;
        return 0;
    }
    // Lists variables for one device, so a caller can fill its cache for all of them at once;
    // another device gets no calls.
    static void var_names(void *, const char *device, void (*each)(void *, const char *),
                          void *each_ctx) {
        if (std::string(device) != "kotlownia") return;
        for (const char *n : {"kotlownia/t1", "kotlownia/t2", "kotlownia/t3"})
            each(each_ctx, n);
    }
    // The functions are static and find the object through the context pointer, so the site must
    // outlive the table returned here.
    vqxs_users_site_t ops() {
        return {this, var_kind, device_number, input_of_name, input_of_channel, var_names};
    }
};

// A user with usable entries is restricted to them; one without any sees everything. An entry for
// device 0 does not count as a restriction.
TEST_F(UsersTest, PerDeviceRightsDecideDevicesInputsVariablesAndAlarms) {
    // ewa: input 2 of device 1 and the whole device 2; piotr: an entry of device 0 only
    // (ignored: unrestricted); anna: no entries.
    open(users_test_accounts(0) + "/user/7\nid 7\nlogin ewa\nrights r\nignore_alarm_general 1\n"
                                  "/user/8\nid 8\nlogin piotr\nrights r\n"
                                  "/dev_rights/1\nuser 7\ndevice 1\ninput 2\ntype 1\n"
                                  "/dev_rights/2\nuser 7\ndevice 2\n"
                                  "/dev_rights/3\nuser 7\ndevice 2\n"
                                  "/dev_rights/4\nuser 8\ndevice 0\n");
    ASSERT_EQ(vqxs_users_load(&users_, cfg_.get()), 0);
    EXPECT_TRUE(users_.users.at("ewa").restricted);
    // The entry for input 2 also adds a mark that some part of device 1 is open. The repeated
    // entry for device 2 adds nothing, so three sections give four rights and not six.
    EXPECT_EQ(users_.users.at("ewa").device_rights.size(), 4u); // (1,2,1) (1,0,2) (2,0,0) (2,0,2)
    EXPECT_FALSE(users_.users.at("piotr").restricted);

    struct dev_row {
        const char *login;
        int32_t device, input, kind;
        bool allowed;
    };
    // Kind 0 asks for the whole device, 1 for one input and 2 for any part of the device. So ewa
    // is refused device 1 as a whole but allowed it under kind 2. An empty login is unrestricted,
    // while an unknown one is refused.
    const dev_row devs[] = {
        {"", 5, 0, 0, true},      {"olga", 1, 0, 0, false}, {"anna", 9, 9, 1, true},
        {"piotr", 9, 0, 0, true}, {"ewa", 1, 2, 1, true},   {"ewa", 1, 3, 1, false},
        {"ewa", 1, 0, 0, false},  {"ewa", 1, 0, 2, true},   {"ewa", 2, 0, 0, true},
        {"ewa", 3, 0, 2, false},
    };
    for (const dev_row &r : devs) {
        SCOPED_TRACE(testing::Message()
                     << r.login << " " << r.device << "/" << r.input << "/" << r.kind);
        EXPECT_EQ(vqxs_users_device_allowed(&users_, r.login, r.device, r.input, r.kind),
                  r.allowed);
    }

    users_test_site site;
    vqxs_users_site_t ops = site.ops();
    EXPECT_TRUE(vqxs_users_input_allowed(&users_, &ops, "ewa", 2, 7, 7));   // whole device
    EXPECT_FALSE(vqxs_users_input_allowed(&users_, &ops, "ewa", 1, 0, 3));  // input 3
    EXPECT_FALSE(vqxs_users_input_allowed(&users_, &ops, "ewa", 1, -1, 0)); // no answer
    // Channel 0 with sub 2 would be input 2, which ewa may see. Without the site's functions the
    // input cannot be found, and a restricted user is then refused.
    EXPECT_FALSE(vqxs_users_input_allowed(&users_, nullptr, "ewa", 1, 0, 2));

    struct var_row {
        const char *login;
        const char *name;
        bool allowed;
    };
    // Variables without a device, known by kind or by the missing slash, are open to ewa. For
    // "nieznane/t2" the device is unknown, so she is refused. "hala/x" has no input but passes
    // because the whole device is hers, whereas "kotlownia/opis" has none and only part of the
    // device is open.
    const var_row vars[] = {
        {"", "kotlownia/t3", true},     {"ewa", "", true},
        {"anna", "kotlownia/t3", true}, {"olga", "kotlownia/t3", false},
        {"ewa", "zadana", true},        {"ewa", "czas", true},
        {"ewa", "bez_ukosnika", true},  {"ewa", "nieznane/t2", false},
        {"ewa", "hala/x", true},        {"ewa", "kotlownia/t2", true},
        {"ewa", "kotlownia/t3", false}, {"ewa", "kotlownia/opis", false},
    };
    for (const var_row &r : vars) {
        SCOPED_TRACE(testing::Message() << r.login << " " << r.name);
        EXPECT_EQ(vqxs_users_var_allowed(&users_, &ops, r.login, r.name), r.allowed);
    }
    // The first input answer of a device answered all its variables: later ones come from the
    // cache without asking the device again.
    int asked = site.input_questions;
    // Neither call asks the site again, though t1 has not come up before: it was stored with the
    // other names of its device when the first answer arrived.
    EXPECT_TRUE(vqxs_users_var_allowed(&users_, &ops, "ewa", "kotlownia/t2"));
    EXPECT_FALSE(vqxs_users_var_allowed(&users_, &ops, "ewa", "kotlownia/t1"));
    EXPECT_EQ(site.input_questions, asked);
    EXPECT_EQ(users_.users.at("ewa").var_cache.count("kotlownia/opis"), 0u); // refusals without
                                                                             // an input: not kept
    struct alarm_row {
        const char *login;
        vqxs_users_alarm_t alarm;
        bool allowed;
    };
    // Kind 0 is judged by its device input, here 0 * 10 + 2 = 2 against 3. Kinds 1 and 5 are
    // judged by the variable's name. Kind 4 is a general alarm, hidden from ewa by
    // ignore_alarm_general, and the unknown kind 9 is shown.
    const alarm_row alarms[] = {
        {"ewa", {0, 1, 0, 2, nullptr}, true},
        {"ewa", {0, 1, 0, 3, nullptr}, false},
        {"ewa", {4, 0, 0, 0, nullptr}, false}, // hides general alarms
        {"anna", {4, 0, 0, 0, nullptr}, true},
        {"olga", {4, 0, 0, 0, nullptr}, false},
        {"", {4, 3, 0, 0, nullptr}, true},
        {"piotr", {4, 3, 0, 0, nullptr}, true},
        {"ewa", {1, 0, 0, 0, "kotlownia/t3"}, false},
        {"ewa", {5, 0, 0, 0, "zadana"}, true},
        {"ewa", {9, 0, 0, 0, nullptr}, true},
    };
    for (const alarm_row &r : alarms) {
        SCOPED_TRACE(testing::Message() << r.login << " kind " << r.alarm.source_kind);
        EXPECT_EQ(vqxs_users_alarm_allowed(&users_, &ops, r.login, &r.alarm), r.allowed);
    }
}

// A stored table can outlive its device, and then nothing tells which rights applied to it.
// Restricted users are refused such a table, while unrestricted ones can still read it.
TEST_F(UsersTest, StoredTablesOfAVanishedDeviceAreClosedToRestrictedUsersOnly) {
    // ewa: input 2 of device 1 ("kotlownia"); piotr: unrestricted.
    open(users_test_accounts(0) + "/user/7\nid 7\nlogin ewa\nrights r\n"
                                  "/user/8\nid 8\nlogin piotr\nrights r\n"
                                  "/dev_rights/1\nuser 7\ndevice 1\ninput 2\ntype 1\n");
    ASSERT_EQ(vqxs_users_load(&users_, cfg_.get()), 0);
    users_test_site site;
    vqxs_users_site_t ops = site.ops();
    struct row {
        const char *login;
        const char *table;
        bool visible;
    };
    // "hala/t1" belongs to a known device, but in this configuration ewa has no entry for it. olga
    // does not exist, so she is refused even the user variable that ewa may see.
    const row rows[] = {
        {"", "usunieta/t1", true},      {"ewa", "", true},
        {"piotr", "usunieta/t1", true}, {"ewa", "usunieta/t1", false},
        {"ewa", "kotlownia/t2", true},  {"ewa", "kotlownia/t3", false},
        {"ewa", "hala/t1", false},      {"ewa", "zadana", true},
        {"olga", "zadana", false},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.login << " " << r.table);
        EXPECT_EQ(vqxs_user_table_visible(&users_, &ops, r.login, r.table), r.visible);
    }
    // Without a user list only the unrestricted questions have an answer.
    EXPECT_TRUE(vqxs_user_table_visible(nullptr, &ops, "", "usunieta/t1"));
    // The same question is answered yes above; without the list the restrictions are unknown, so a
    // named user is refused.
    EXPECT_FALSE(vqxs_user_table_visible(nullptr, &ops, "ewa", "kotlownia/t2"));
}

// A record holds a login and a stored password as terminated texts in a block of fixed size. The
// test covers the way there and back, then the limits on what fits and what a web user may enter.
TEST(UsersDataPassword, RecordsRoundTripAndTheWebCheckRefusesBadShapes) {
    uint8_t rec[VQXS_DATA_PASSWORD_SIZE];
    ASSERT_EQ(vqxs_user_data_password_encode("anna", "pbkdf2-sha256$1$00$ab", rec), 0);
    std::string login, stored;
    ASSERT_EQ(vqxs_user_data_password_decode(rec, &login, &stored), 0);
    EXPECT_EQ(login, "anna");
    EXPECT_EQ(stored, "pbkdf2-sha256$1$00$ab");
    // Lies beyond both short texts. The buffer was not initialised, so the zero has to come from
    // the encoder and no old stack bytes end up in a record.
    EXPECT_EQ(rec[300], 0);
    // Without a terminator inside the record, decoding has to fail instead of reading on past its
    // end.
    memset(rec, 'x', sizeof rec); // no terminators
    EXPECT_NE(vqxs_user_data_password_decode(rec, &login, &stored), 0);
    EXPECT_NE(vqxs_user_data_password_encode(std::string(256, 'a').c_str(), "", rec), 0);

    struct row {
        const char *password;
        int result;
    };
    // Blanks at the edges are checked before the length: " a" is also too short but is reported
    // for its blank. Lengths from 8 to 20 pass, so 7 and 21 characters are the nearest refusals.
    const row rows[] = {
        {"", VQXS_DATA_PASSWORD_EMPTY},
        {nullptr, VQXS_DATA_PASSWORD_EMPTY},
        {" abcdefgh", VQXS_DATA_PASSWORD_BLANK_EDGE},
        {" a", VQXS_DATA_PASSWORD_BLANK_EDGE},
        {"abcdefgh ", VQXS_DATA_PASSWORD_BLANK_EDGE},
        {"abcdefg", VQXS_DATA_PASSWORD_BAD_LENGTH},
        {"abcdefghijklmnopqrstu", VQXS_DATA_PASSWORD_BAD_LENGTH},
        // The right shape is checked against the records: none without the database.
        {"abcdefgh", VQXS_DATA_PASSWORD_NOT_MATCHED},
        {"abcdefghijklmnopqrst", VQXS_DATA_PASSWORD_NOT_MATCHED},
    };
    vqxs_users_t users;
    for (const row &r : rows) {
        SCOPED_TRACE(r.password ? r.password : "NULL");
        int result = 0;
        // The return value says that the check could be made; the verdict comes through result.
        EXPECT_EQ(vqxs_user_data_password_verify(&users, "anna", r.password, &result), 0);
        EXPECT_EQ(result, r.result);
    }
}

// A whole engine with one account "anna" in its configuration file.
class UsersEngineTest : public ::testing::Test {
  protected:
    // Writes the file before an engine opens it. The password goes in as the plain digest, so a
    // good login has something to upgrade.
    void SetUp() override {
        vqxs_user_delays_reset();
        std::string file = home_.path(VQXS_PATH_CONFIG).string();
        cfg_node_t tree;
        cfg_init(&tree);
        const char *keys[][2] = {{"id", "1"}, {"login", "anna"}, {"rights", "w"}};
        for (const auto &kv : keys)
            ASSERT_EQ(cfg_set_string_at(&tree, "user/1", kv[0], kv[1]), 0);
        ASSERT_EQ(
            cfg_set_string_at(&tree, "user/1", "password", users_test_digest("haslo1").c_str()), 0);
        // No fixed port, so the engine does not collide with another program; the protocol test
        // asks it where it listens.
        ASSERT_EQ(cfg_set_int_at(&tree, "access", "local_port", 0), 0);
        ASSERT_EQ(cfg_save(&tree, file.c_str()), 0);
        cfg_destroy(&tree);
    }
    engine_test::engine_home home_;
};

TEST_F(UsersEngineTest, AnAccountLogsInOverTheProtocol) {
    vqxs::main srv;
    ASSERT_EQ(engine_test::status_of_open(srv, nullptr, home_.params(nullptr, nullptr, 1), nullptr),
              0);
    // The port is known after the engine has opened, and the client's address is built from it.
    std::vector<uint16_t> ports = srv.access()->listening_ports();
    ASSERT_FALSE(ports.empty());
    {
        // The inner block ends the client before the engine is closed below.
        vqx_test::vqx_client c;
        ASSERT_EQ(c.connect("inet:tcp/127.0.0.1/" + std::to_string(ports[0])), 0);
        vqx_test::packet rep;
        ASSERT_EQ(c.login("anna", users_test_digest("haslo1"), &rep), 0);
        EXPECT_EQ(rep.header.parameter, 0u);
        // The reply's data is the rights byte itself: w gives 3.
        EXPECT_EQ(rep.data, std::string(1, '\3'));
    }
    srv.close(nullptr);
    // The good login left the salted form in the file.
    std::string text = vqx_test::read_file(home_.path(VQXS_PATH_CONFIG));
    EXPECT_NE(text.find("pbkdf2-sha256$"), std::string::npos);
    EXPECT_EQ(text.find(users_test_digest("haslo1")), std::string::npos);
}

// Data passwords keep the history of a user's passwords, so data protected under an earlier one
// can still be claimed. Opening the engine as a user records the current password, and setting a
// new one adds to the record.
TEST_F(UsersEngineTest, TheOpensUserAndEveryPasswordChangeLeaveADataPassword) {
    vqxs::main srv;
    const std::string old_digest = users_test_digest("haslo1");
    const std::string new_digest = users_test_digest("haslo2");
    uint8_t rights = 0;
    ASSERT_EQ(engine_test::status_of_open(srv, nullptr, home_.params("anna", old_digest.c_str()),
                                          &rights),
              0);
    EXPECT_EQ(rights, 3);
    struct row {
        const char *login;
        const std::string *digest;
        bool matched;
    };
    bool matched = false;
    // The null list is accepted here, and false says that the password is already a digest.
    ASSERT_EQ(vqxs_user_data_password_check(nullptr, "anna", old_digest.c_str(), false, &matched),
              0);
    EXPECT_TRUE(matched);
    // The later password does not match yet, which shows that the match further down comes from
    // the change.
    ASSERT_EQ(vqxs_user_data_password_check(nullptr, "anna", new_digest.c_str(), false, &matched),
              0);
    EXPECT_FALSE(matched);

    // The true marks the password as plain text; the rows compare its digest.
    ASSERT_EQ(vqxs_user_set_password(nullptr, srv.cfg(), "anna", "haslo2", true), 0);
    const row rows[] = {
        {"anna", &old_digest, true}, // every password the user ever had
        {"anna", &new_digest, true},
        {"ewa", &new_digest, false},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.login);
        ASSERT_EQ(
            vqxs_user_data_password_check(nullptr, r.login, r.digest->c_str(), false, &matched), 0);
        EXPECT_EQ(matched, r.matched);
    }
    int result = 0;
    // haslo1 is on record, but it has 6 characters and the web check wants at least 8, so it fails
    // on its shape before the records matter.
    ASSERT_EQ(vqxs_user_data_password_verify(nullptr, "anna", "haslo1", &result), 0);
    EXPECT_EQ(result, VQXS_DATA_PASSWORD_BAD_LENGTH);
    srv.close(nullptr);
}

} // namespace
