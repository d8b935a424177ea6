// A real server for the client library's tests: the built vqxdnt started as a child process in
// console mode, in a temporary folder that holds its configuration, keys and logs. Its built-in
// local endpoint and one configured TCP endpoint listen on loopback ports chosen free; the
// configured one offers TLS when asked (a self-signed certificate made at test time). Users of
// the configuration get the password "haslo".
//
// The object owns the child: the destructor stops it (SIGINT, then SIGKILL) and reaps it.
// Every wait is bounded.
#pragma once

#include <sys/types.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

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
    vqx_test::temp_dir dir_{"vqxc-server-"};
    pid_t pid_ = -1;
    uint16_t local_port_ = 0;
    uint16_t tcp_port_ = 0;
};

} // namespace vqxc_test
