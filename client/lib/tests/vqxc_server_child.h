// A real server for the client library's tests: the built vqxdnt started as a child process in
// console mode, in a temporary folder that holds its configuration, keys and logs. Its built-in
// local endpoint and one configured TCP endpoint listen on loopback ports chosen free; the
// configured one offers TLS when asked (a self-signed certificate made at test time). Users of
// the configuration get the password "haslo".
//
// The object owns the child: the destructor stops it (SIGINT, then SIGKILL) and reaps it.
// Every wait is bounded.
//
// engine_suite is the fixture of a test suite against one such child: the child is started
// once for the suite, and each test gets two logged-in channels, "adm" (administrator) and
// "ola" (reader). The channels re-open at once after a failed exchange (no restart pause), so
// no test waits for real time.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "client/connect.h"
#include "client/server_channel.h"
#include "vqx_test.h"

namespace vqxc_test {

// The MD5 digest text of a password, as clients send it.
std::string password_digest(const char *password);
// A loopback TCP port that was free a moment ago.
uint16_t free_port();

struct server_options {
    bool tls = false;
    // Extra configuration rows (section path, key, value).
    std::vector<std::array<std::string, 3>> rows;
    // Extra endpoints ("pipe:<name>", "shm:<name>").
    std::vector<std::string> endpoints;
    // Extra entries of the child's environment ("NAME=value"), in place of the test's own of
    // that name: what the engine reads from its environment only (the Bluetooth LE back end,
    // the library search path).
    std::vector<std::string> environment;
};

class server_child {
  public:
    explicit server_child(const server_options &options = {});
    ~server_child();
    server_child(const server_child &) = delete;
    server_child &operator=(const server_child &) = delete;

    // Starts (again) with the same folder and ports; true once it listens.
    bool start();
    // Stops the child: SIGINT and a wait (or SIGKILL when hard).
    void stop(bool hard = false);
    bool running() const { return pid_ > 0; }

    uint16_t local_port() const { return local_port_; }
    uint16_t tcp_port() const { return tcp_port_; }
    std::string local_path() const;
    std::string tcp_path() const;
    const std::filesystem::path &dir() const { return dir_.path(); }
    std::string certificate_file() const;
    // The console's output and the engine's log, for failure messages.
    std::string output() const;

  private:
    // Writes the configuration for the ports chosen.
    void write_config();

    server_options options_;
    vqx_test::temp_dir dir_{"vqxc-server-"};
    pid_t pid_ = -1;
    uint16_t local_port_ = 0;
    uint16_t tcp_port_ = 0;
};

// Suite is the derived fixture; it may define `static server_options options()` for the child.
template <class Suite> class engine_suite : public ::testing::Test {
  protected:
    static server_options options() { return {}; }
    static void SetUpTestSuite() { server_ = new server_child(Suite::options()); }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(server_->running()) << server_->output();
        vqxc_server_init(&admin_, nullptr);
        vqxc_server_init(&reader_, nullptr);
        ASSERT_EQ(open(&admin_, "adm"), 0) << server_->output();
        ASSERT_EQ(open(&reader_, "ola"), 0) << server_->output();
    }
    void TearDown() override {
        for (vqxc_server_t *ch : {&admin_, &reader_}) {
            vqxc_server_close(ch, nullptr);
            vqxc_server_destroy(ch, nullptr);
        }
    }
    // Logs in with the password "haslo".
    int open(vqxc_server_t *ch, const char *login) {
        std::string digest = password_digest("haslo");
        return vqxc_server_create_remote(ch, nullptr, server_->local_path().c_str(), login,
                                         digest.c_str(), keys_.path().c_str(), "Zaklad");
    }
    // A new administrator session, for a case that must start from a fresh one.
    void reopen_admin() {
        vqxc_server_close(&admin_, nullptr);
        vqxc_server_destroy(&admin_, nullptr);
        vqxc_server_init(&admin_, nullptr);
        ASSERT_EQ(open(&admin_, "adm"), 0) << server_->output();
    }

    static inline server_child *server_ = nullptr;
    vqx_test::temp_dir keys_{"vqxc-suite-keys-"};
    vqxc_server_t admin_;
    vqxc_server_t reader_;
};

} // namespace vqxc_test
