// Real peers on loopback for the tests: openssl s_server / s_client as child processes, a
// self-signed certificate made at test time, and in-process TCP and UDP echo servers.
//
// Every object owns what it starts: the destructor kills and reaps the child, or stops and
// joins the server thread and closes its sockets. Every wait is bounded by a time-out given
// in milliseconds. The echo servers use plain sockets (not the channel layer) so that they
// can check it.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "vqx_test.h"

namespace vqx_test {

// A socket of the given type (SOCK_STREAM, SOCK_DGRAM) bound to 127.0.0.1 or ::1 at a port
// chosen by the system, its port in *port; -1 on failure.
int bind_loopback(int type, bool ipv6, uint16_t *port);

// True when the openssl program can be run.
bool openssl_available();

// A program with its standard input and output on pipes (standard error discarded, or merged
// into the output).
class child_process {
  public:
    // Starts argv[0] (looked up in PATH); ok() tells whether it started.
    explicit child_process(const std::vector<std::string> &argv, bool merge_stderr = false);
    ~child_process();
    child_process(const child_process &) = delete;
    child_process &operator=(const child_process &) = delete;

    bool ok() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    // Writes all bytes to the child's standard input.
    bool write(const std::string &data);
    void close_stdin();
    // Reads output until it contains needle (true) or timeout_ms passes or the output ends.
    bool wait_for_output(const std::string &needle, int timeout_ms);
    // Reads output until needle has appeared `times` times (true) or as wait_for_output gives up.
    bool wait_for_output_count(const std::string &needle, size_t times, int timeout_ms);
    // Everything read from the child's output so far.
    const std::string &output() const { return output_; }
    // Waits up to timeout_ms for the child to end; its exit status, or -1.
    int wait_exit(int timeout_ms);
    // Kills (SIGKILL) and reaps the child.
    void kill();

  private:
    // Reads what is available within timeout_ms; false at end of output.
    bool read_some(int timeout_ms);

    pid_t pid_ = -1;
    int in_ = -1;  // child's standard input (write end)
    int out_ = -1; // child's standard output (read end)
    std::string output_;
};

// A self-signed RSA certificate for CN=localhost with its key, in a fresh temporary folder.
class test_certificate {
  public:
    test_certificate();
    bool ok() const { return ok_; }
    std::string cert() const { return (dir_.path() / "cert.pem").string(); }
    std::string key() const { return (dir_.path() / "key.pem").string(); }
    const std::filesystem::path &dir() const { return dir_.path(); }

  private:
    temp_dir dir_;
    bool ok_ = false;
};

// openssl s_server on 127.0.0.1 at a port chosen by the system, serving one connection. What
// the client sends appears in process().output(); what is written to process() goes to the
// client. Lines of one or two characters are commands of s_server: send longer lines.
class openssl_server {
  public:
    explicit openssl_server(const test_certificate &cert,
                            const std::vector<std::string> &extra_args = {});
    bool ok() const { return port_ != 0; }
    uint16_t port() const { return port_; }
    child_process &process() { return *proc_; }

  private:
    std::unique_ptr<child_process> proc_;
    uint16_t port_ = 0;
};

// openssl s_client -quiet connected to 127.0.0.1:port: its output is what the server sent,
// what is written to it goes to the server.
class openssl_client {
  public:
    explicit openssl_client(uint16_t port, const std::vector<std::string> &extra_args = {});
    bool ok() const { return proc_->ok(); }
    child_process &process() { return *proc_; }

  private:
    std::unique_ptr<child_process> proc_;
};

// TCP echo server on loopback (127.0.0.1, or ::1) at a port chosen by the system; one thread
// serves every connection, sending back each byte received.
class tcp_echo_server {
  public:
    explicit tcp_echo_server(bool ipv6 = false);
    ~tcp_echo_server();
    tcp_echo_server(const tcp_echo_server &) = delete;
    tcp_echo_server &operator=(const tcp_echo_server &) = delete;

    bool ok() const { return port_ != 0; }
    uint16_t port() const { return port_; }
    int connections() const { return connections_.load(); }

  private:
    void run();

    int listen_fd_ = -1;
    int stop_[2] = {-1, -1};
    uint16_t port_ = 0;
    std::atomic<int> connections_{0};
    std::thread thread_;
};

// UDP echo server on loopback: each datagram goes back to its sender unchanged.
class udp_echo_server {
  public:
    explicit udp_echo_server(bool ipv6 = false);
    ~udp_echo_server();
    udp_echo_server(const udp_echo_server &) = delete;
    udp_echo_server &operator=(const udp_echo_server &) = delete;

    bool ok() const { return port_ != 0; }
    uint16_t port() const { return port_; }
    int datagrams() const { return datagrams_.load(); }

  private:
    void run();

    int fd_ = -1;
    int stop_[2] = {-1, -1};
    uint16_t port_ = 0;
    std::atomic<int> datagrams_{0};
    std::thread thread_;
};

} // namespace vqx_test
