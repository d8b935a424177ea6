#include "vqxc_server_child.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include <openssl/evp.h>

#include "common/cfg.h"
#include "peers.h"
#include "stored_password.h"
#include "test_paths.h"
#include "vqx_test.h"

extern char **environ;

namespace fs = std::filesystem;

namespace vqxc_test {

namespace {

// Waits for the child to end within timeout_ms; true when it was reaped.
bool server_child_reap(pid_t pid, int timeout_ms) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (long i = 0; i < 1000000L; ++i) {
        int status = 0;
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid || r < 0) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        vqx_test::wait_pause(i);
    }
    return false;
}

} // namespace

std::string password_digest(const char *password) {
    unsigned char d[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(password, strlen(password), d, &n, EVP_md5(), nullptr);
    std::string s;
    char hex[3];
    for (unsigned i = 0; i < n; ++i) {
        snprintf(hex, sizeof hex, "%02x", d[i]);
        s += hex;
    }
    return s;
}

uint16_t free_port() {
    uint16_t port = 0;
    int fd = vqx_test::bind_loopback(SOCK_STREAM, false, &port);
    if (fd >= 0) ::close(fd);
    return port;
}

// The child binds the ports itself, so another process may take one between its choice and
// the child's start: the child is then started again on new ones, a few times at most.
constexpr int kServerChildStarts = 5;

server_child::server_child(const server_options &options) : options_(options) {
    fs::path program = fs::path(vqx_test::program_dir()) / VQXC_TEST_VQXDNT;
    std::error_code ec;
    fs::copy_file(program, dir() / "vqxdnt", ec);
    fs::permissions(dir() / "vqxdnt", fs::perms::owner_all, ec);
    if (options.tls) {
        vqx_test::test_certificate cert;
        if (cert.ok()) {
            fs::copy_file(cert.cert(), dir() / "cert.pem", ec);
            fs::copy_file(cert.key(), dir() / "key.pem", ec);
        }
    }
    for (int i = 0; i < kServerChildStarts; ++i) {
        // Both held while the other is chosen, so they differ.
        int local = vqx_test::bind_loopback(SOCK_STREAM, false, &local_port_);
        int tcp = vqx_test::bind_loopback(SOCK_STREAM, false, &tcp_port_);
        if (local >= 0) ::close(local);
        if (tcp >= 0) ::close(tcp);
        write_config();
        if (start()) return;
        stop(true);
        if (output().find("in use") == std::string::npos) return;
    }
}

void server_child::write_config() {
    const server_options &options = options_;
    cfg_node_t tree;
    cfg_init(&tree);
    cfg_set_string_at(&tree, "log", "level", "debug");
    cfg_set_int_at(&tree, "access", "local_port", local_port_);
    std::string tcp = "inet:tcp/127.0.0.1/" + std::to_string(tcp_port_);
    cfg_set_string_at(&tree, "server", tcp.c_str(), "");
    for (const std::string &e : options.endpoints)
        cfg_set_string_at(&tree, "server", e.c_str(), "");
    if (options.tls) cfg_set_int_at(&tree, "ssl", "enable", 1);
    const char *users[][3] = {{"user/1", "ola", "r"}, {"user/2", "adm", "a"}};
    std::string digest = vqx_test::stored_password(password_digest("haslo"));
    for (const auto &u : users) {
        cfg_set_string_at(&tree, u[0], "login", u[1]);
        cfg_set_string_at(&tree, u[0], "rights", u[2]);
        cfg_set_string_at(&tree, u[0], "password", digest.c_str());
    }
    for (const auto &r : options.rows)
        cfg_set_string_at(&tree, r[0].c_str(), r[1].c_str(), r[2].c_str());
    // The remote-log receiver (UDP 514 unless switched off) runs only when the rows ask for it.
    if (cfg_find_node(&tree, nullptr, "rlog") == nullptr) cfg_set_int_at(&tree, "rlog", "enable", 0);
    cfg_save(&tree, (dir() / "vqxs.cfg").c_str());
    cfg_destroy(&tree);
}

server_child::~server_child() {
    stop();
}

std::string server_child::local_path() const {
    return "inet:tcp/127.0.0.1/" + std::to_string(local_port_);
}

std::string server_child::tcp_path() const {
    return "inet:tcp/127.0.0.1/" + std::to_string(tcp_port_);
}

std::string server_child::certificate_file() const {
    return (dir() / "cert.pem").string();
}

std::string server_child::output() const {
    return vqx_test::read_file(dir() / "console.out") + vqx_test::read_file(dir() / "vqxs.log");
}

bool server_child::start() {
    if (pid_ > 0) return true;
    std::vector<std::string> env_s;
    // The child's embedded database engine keeps its lock and temporary files in a folder of
    // its own (unless the test names one): the lock tables of the run's folder are shared by
    // every process of the run that opens a data file, and a process killed while it held
    // their mutex (a crash trial, a hard stop) would leave the child waiting on it for ever.
    // The engine takes each database file for the one process that has it open whatever the
    // folder, so nothing else is shared through it.
    bool own_lock_folder = true;
    for (const std::string &extra : options_.environment)
        own_lock_folder = own_lock_folder && extra.rfind("FIREBIRD_LOCK=", 0) != 0;
    for (char **e = environ; *e != nullptr; ++e) {
        std::string v = *e;
        if (v.rfind("VQXDNT_", 0) == 0 || v.rfind("NOTIFY_SOCKET=", 0) == 0) continue;
        if (own_lock_folder && (v.rfind("FIREBIRD_LOCK=", 0) == 0 || v.rfind("FIREBIRD_TMP=", 0) == 0)) continue;
        bool replaced = false;
        for (const std::string &extra : options_.environment) {
            const size_t name = extra.find('=');
            replaced = replaced || (name != std::string::npos && v.size() > name &&
                                    v.compare(0, name + 1, extra, 0, name + 1) == 0);
        }
        if (!replaced) env_s.push_back(v);
    }
    for (const std::string &extra : options_.environment) env_s.push_back(extra);
    if (own_lock_folder) {
        std::error_code made;
        std::filesystem::create_directories(dir() / "firebird" / "lock", made);
        std::filesystem::create_directories(dir() / "firebird" / "tmp", made);
        env_s.push_back("FIREBIRD_LOCK=" + (dir() / "firebird" / "lock").string());
        env_s.push_back("FIREBIRD_TMP=" + (dir() / "firebird" / "tmp").string());
    }
    env_s.push_back("VQXDNT_MANAGER=fallback");
    env_s.push_back("VQXDNT_STATE_DIR=" + (dir() / "state").string());
    std::vector<char *> envp;
    for (auto &e : env_s)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = (dir() / "vqxdnt").string();
    std::string arg = "console";
    char *argv[] = {program.data(), arg.data(), nullptr};
    fs::path out = dir() / "console.out";
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, program.c_str(), &fa, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return false;
    pid_ = pid;
    // The console says where it listens once the engine is up; its output file changes then.
    std::string needle = "127.0.0.1:" + std::to_string(tcp_port_);
    int in = inotify_init1(IN_CLOEXEC);
    if (in >= 0) inotify_add_watch(in, out.c_str(), IN_MODIFY | IN_CLOSE_WRITE);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    bool up = false;
    for (long i = 0; i < 100000L && !up; ++i) {
        std::string said = vqx_test::read_file(out);
        if (said.find("running, listening on") != std::string::npos) {
            // Up, but maybe without the configured endpoint (its port was taken).
            up = said.find(needle) != std::string::npos;
            break;
        }
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) break;
        pollfd p = {in, POLLIN, 0};
        if (in >= 0 && poll(&p, 1, 200) > 0) {
            char buf[4096];
            ssize_t n = read(in, buf, sizeof buf);
            (void)n;
        }
    }
    if (in >= 0) ::close(in);
    return up;
}

void server_child::stop(bool hard) {
    if (pid_ <= 0) return;
    if (!hard) {
        kill(pid_, SIGINT);
        if (server_child_reap(pid_, 30000)) {
            pid_ = -1;
            return;
        }
    }
    kill(pid_, SIGKILL);
    server_child_reap(pid_, 30000);
    pid_ = -1;
}

} // namespace vqxc_test
