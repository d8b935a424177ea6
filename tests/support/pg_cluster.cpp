/*
 * Builds and runs a private PostgreSQL server by running its command-line tools as child
 * processes. The constructor prepares the data folder, forks the guard, then picks a port and
 * starts the server; the guard comes before the server so that a crash during start-up is covered
 * too. Server tools go through run_tool, which switches user when the test runs as root, while SQL
 * goes through psql in exec_on, the base of exec, rows and value. The scratch path, the port and
 * the running flag are the shared state: a set path tells the destructor there is something to
 * clean up, and the flag whether to stop the server first.
 */
#include "pg_cluster.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <system_error>

#include "channels.h"
#include "peers.h"
#include "vqx_test.h"

namespace vqx_test {

namespace {

const char *const pg_cluster_bin = "/usr/lib/postgresql/15/bin";

std::string pg_cluster_tool(const char *name) {
    return std::string(pg_cluster_bin) + "/" + name;
}

// Gives "pw" plus 20 characters, 22 in all. Only lower-case letters and digits are used, so the
// password needs no quoting in connection text. The modulus is 36, which leaves out the array's
// closing null.
std::string pg_cluster_random_password() {
    static const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device rd;
    std::string s = "pw";
    for (int i = 0; i < 20; i++)
        s += digits[rd() % (sizeof digits - 1)];
    return s;
}

// Replaces the whole file, so rewriting the settings for a new port leaves no older port line
// behind.
bool pg_cluster_write(const std::string &path, const std::string &text) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << text;
    return static_cast<bool>(f);
}

// Hands path (and everything below it) to uid/gid.
void pg_cluster_chown_tree(const std::string &path, uid_t uid, gid_t gid) {
    // If the top folder cannot be handed over, nothing below it is touched. Below it lchown
    // changes a symbolic link itself, never its target.
    if (chown(path.c_str(), uid, gid) != 0) return;
    std::error_code ec;
    if (!std::filesystem::is_directory(path, ec)) return;
    for (auto it = std::filesystem::recursive_directory_iterator(path, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (lchown(it->path().c_str(), uid, gid) != 0) break;
}

} // namespace

bool pg_cluster::available() {
    if (access(pg_cluster_tool("initdb").c_str(), X_OK) != 0 ||
        access(pg_cluster_tool("pg_ctl").c_str(), X_OK) != 0 ||
        access(pg_cluster_tool("psql").c_str(), X_OK) != 0)
        return false;
    // Root needs two more things: the account to switch to and setpriv to do the switch, since
    // run_tool and the guard both start their commands with it.
    if (geteuid() == 0)
        return getpwnam("postgres") != nullptr && access("/usr/bin/setpriv", X_OK) == 0;
    return true;
}

pg_cluster::pg_cluster(const std::vector<std::string> &extra_settings) {
    if (!available()) {
        error_ = "PostgreSQL 15 is not installed";
        return;
    }
    // A failure here leaves the running flag false, and the destructor still removes whatever
    // folder was made.
    if (!init(extra_settings)) return;
    start_guard();
    running_ = start_at_port();
}

pg_cluster::~pg_cluster() {
    // The order matters: the guard's pg_ctl reads the data folder, so the guard has to end before
    // the folder is removed. Its pg_ctl also waits up to 30 seconds for a server that was only
    // just sent SIGQUIT.
    if (!dir_.empty()) {
        if (running_) stop();
        // Whatever stop could not end must not outlive the test.
        kill_postmaster();
        end_guard();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
}

void pg_cluster::start_guard() {
    std::vector<std::string> args;
    if (as_postgres_)
        args = {"/usr/bin/setpriv", "--reuid=postgres", "--regid=postgres", "--init-groups"};
    std::vector<std::string> stop_args = {pg_cluster_tool("pg_ctl"),
                                          "-D",
                                          dir_ + "/data",
                                          "-m",
                                          "immediate",
                                          "-w",
                                          "-t",
                                          "30",
                                          "stop"};
    args.insert(args.end(), stop_args.begin(), stop_args.end());
    // The argument array is built before the fork because the child may not allocate memory. It
    // points into args, which must not change afterwards.
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    long max_fd = sysconf(_SC_OPEN_MAX);
    if (max_fd < 0 || max_fd > 65536) max_fd = 65536;
    int p[2];
    // Close-on-exec keeps the write end out of the tools started later. Were the server to inherit
    // it, the pipe would stay open after the test program's death and the guard would never wake.
    if (pipe2(p, O_CLOEXEC) != 0) return;
    pid_t pid = fork();
    if (pid == 0) {
        // The child of a threaded program: async-signal-safe calls only, then exec.
        struct sigaction ignore;
        // Ignored signals stay ignored across exec, so an interrupt from the terminal that ends
        // the tests ends neither the guard nor the pg_ctl it becomes.
        memset(&ignore, 0, sizeof ignore);
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGINT, &ignore, nullptr);
        sigaction(SIGTERM, &ignore, nullptr);
        sigaction(SIGHUP, &ignore, nullptr);
        sigaction(SIGPIPE, &ignore, nullptr);
        int null_fd = open("/dev/null", O_RDWR);
        // Descriptor 0 made by dup2 does not carry close-on-exec, and it is below the range closed
        // next, so it is the one copy of the pipe the guard keeps.
        if (dup2(p[0], 0) < 0) _exit(127);
        if (null_fd >= 0) {
            dup2(null_fd, 1);
            dup2(null_fd, 2);
        }
        // Nothing else of the test program stays open in the guard.
        for (long fd = 3; fd < max_fd; fd++)
            close(static_cast<int>(fd));
        char c;
        for (;;) {
            // Nothing is ever written to the pipe, so the read blocks until the last write end
            // closes, either in end_guard or when the test program dies.
            ssize_t r = read(0, &c, 1);
            if (r == 0 || (r < 0 && errno != EINTR)) break;
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(p[0]);
    if (pid < 0) {
        close(p[1]);
        return;
    }
    guard_fd_ = p[1];
    guard_pid_ = pid;
}

void pg_cluster::end_guard() {
    // Closing the write end is the signal to the guard, so it must come before the wait below.
    if (guard_fd_ >= 0) close(guard_fd_);
    guard_fd_ = -1;
    if (guard_pid_ > 0) {
        // The server is stopped already: the guard's pg_ctl finds none and ends at once (at
        // worst after its own time-out).
        int status;
        while (waitpid(guard_pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
    guard_pid_ = -1;
}

std::string pg_cluster::conninfo() const {
    return "host=127.0.0.1 port=" + std::to_string(port_) + " dbname=" + database_ +
           " user=" + user_ + " password=" + password_ + " connect_timeout=10";
}

// Standard error is merged into *out, so the callers' error texts show what the tool complained
// about. A time-out kills the tool and gives -1, yet the output read so far is still handed over.
int pg_cluster::run_tool(const std::vector<std::string> &argv, int timeout_s,
                         std::string *out) const {
    std::vector<std::string> args;
    if (as_postgres_)
        args = {"/usr/bin/setpriv", "--reuid=postgres", "--regid=postgres", "--init-groups"};
    args.insert(args.end(), argv.begin(), argv.end());
    child_process p(args, true);
    if (!p.ok()) return -1;
    p.close_stdin();
    int code = p.wait_exit(timeout_s * 1000);
    if (code < 0) p.kill();
    // What the tool wrote after it ended (the pipe may still hold some of it).
    p.wait_for_output("\x01", 100);
    if (out) *out = p.output();
    return code;
}

bool pg_cluster::init(const std::vector<std::string> &extra_settings) {
    // Set first, because run_tool and write_settings both depend on it.
    as_postgres_ = geteuid() == 0;
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) base = "/tmp";
    struct passwd *pw = nullptr;
    if (as_postgres_) {
        pw = getpwnam("postgres");
        // The server's user must be able to pass through the temporary directory (a private
        // 0700 folder made for the test run is opened for passing through, not for listing).
        struct stat st;
        if (stat(base.c_str(), &st) == 0 && !(st.st_mode & S_IXOTH))
            chmod(base.c_str(), (st.st_mode & 07777) | S_IXOTH);
    }
    std::string pattern = (base / "vqx-pg.XXXXXX").string();
    // mkdtemp fills in the X characters in place. The member is assigned only after success, so on
    // failure the destructor has no path to remove.
    if (!mkdtemp(pattern.data())) {
        error_ = "cannot make the scratch folder " + pattern;
        return false;
    }
    dir_ = pattern;
    chmod(dir_.c_str(), 0755);
    std::filesystem::create_directory(dir_ + "/sock", ec);
    password_ = pg_cluster_random_password();
    if (!pg_cluster_write(dir_ + "/pwfile", password_ + "\n")) {
        error_ = "cannot write the password file";
        return false;
    }
    // Done after the socket folder and password file exist, so that both change owner, and before
    // initdb, which must create the data folder in here.
    if (as_postgres_) pg_cluster_chown_tree(dir_, pw->pw_uid, pw->pw_gid);

    std::string out;
    int code = run_tool({pg_cluster_tool("initdb"), "-D", dir_ + "/data", "-U", user_,
                         "--pwfile=" + dir_ + "/pwfile", "--auth-local=scram-sha-256",
                         "--auth-host=scram-sha-256", "-E", "UTF8", "--locale=C", "--no-sync"},
                        120, &out);
    // The password file is needed by initdb alone, so it goes whether or not that succeeded.
    std::filesystem::remove(dir_ + "/pwfile", ec);
    if (code != 0) {
        error_ = "initdb failed (" + std::to_string(code) + "): " + out;
        return false;
    }
    settings_ = {"listen_addresses = '127.0.0.1'",
                 "unix_socket_directories = '" + dir_ + "/sock'",
                 "fsync = off",
                 "full_page_writes = off",
                 "shared_buffers = 16MB",
                 "max_connections = 40",
                 "dynamic_shared_memory_type = mmap"};
    // PostgreSQL uses the last value given for a setting, so a caller's "max_connections = 100"
    // overrides the 40 above.
    settings_.insert(settings_.end(), extra_settings.begin(), extra_settings.end());
    std::ofstream conf(dir_ + "/data/postgresql.conf", std::ios::app);
    // Appended at the end so the included file overrides what initdb wrote. The included file does
    // not exist yet: write_settings has to make it before the server starts.
    conf << "\ninclude 'vqx_test.conf'\n";
    if (!conf) {
        error_ = "cannot extend postgresql.conf";
        return false;
    }
    return true;
}

bool pg_cluster::write_settings() {
    std::string text;
    for (const auto &s : settings_)
        text += s + "\n";
    // The port comes last and therefore wins over a port line among the caller's settings.
    text += "port = " + std::to_string(port_) + "\n";
    std::string path = dir_ + "/data/vqx_test.conf";
    if (!pg_cluster_write(path, text)) return false;
    // A file newly made by root belongs to root, so it is handed over to let the server read it
    // whatever the umask.
    if (as_postgres_) {
        struct passwd *pw = getpwnam("postgres");
        if (pw && chown(path.c_str(), pw->pw_uid, pw->pw_gid) != 0) return false;
    }
    return true;
}

bool pg_cluster::start_at_port() {
    // Another process may take the port between the check and the server's bind: then
    // another one is tried.
    for (int attempt = 0; attempt < 5; attempt++) {
        port_ = free_loopback_port(SOCK_STREAM);
        if (port_ == 0 || !write_settings()) continue;
        std::string out;
        // pg_ctl gives up by itself after 60 seconds; the outer 90 let it report that before
        // run_tool kills it.
        int code = run_tool({pg_cluster_tool("pg_ctl"), "-D", dir_ + "/data", "-l",
                             dir_ + "/server.log", "-w", "-t", "60", "start"},
                            90, &out);
        if (code == 0) {
            std::string created;
            // Connects to the "postgres" database that initdb creates, as the test database does
            // not exist yet.
            if (!exec_on("postgres", "CREATE DATABASE " + database_ + ";", &created) &&
                created.find("already exists") == std::string::npos) {
                error_ = "CREATE DATABASE failed: " + created;
                stop();
                return false;
            }
            return true;
        }
        error_ = "pg_ctl start failed (" + std::to_string(code) + "): " + out + "\n" +
                 read_file(dir_ + "/server.log");
        // A server that came up too late would still hold the data folder and spoil the next
        // attempt.
        kill_postmaster();
    }
    return false;
}

bool pg_cluster::start() {
    if (running_) return true;
    if (dir_.empty()) return false;
    std::string out;
    // The settings file still holds the earlier port, so clients can reconnect with the same
    // conninfo. The guard from the constructor covers this server too, since it works on the data
    // folder.
    int code = run_tool({pg_cluster_tool("pg_ctl"), "-D", dir_ + "/data", "-l",
                         dir_ + "/server.log", "-w", "-t", "60", "start"},
                        90, &out);
    if (code != 0) {
        error_ = "pg_ctl start failed (" + std::to_string(code) + "): " + out;
        return false;
    }
    running_ = true;
    return true;
}

bool pg_cluster::stop() {
    if (dir_.empty()) return false;
    std::string out;
    // Fast mode disconnects the clients instead of waiting for them to leave.
    int code = run_tool(
        {pg_cluster_tool("pg_ctl"), "-D", dir_ + "/data", "-m", "fast", "-w", "-t", "60", "stop"},
        90, &out);
    if (code != 0) {
        error_ = "pg_ctl stop failed (" + std::to_string(code) + "): " + out;
        kill_postmaster();
    }
    // Cleared even when pg_ctl failed, as SIGQUIT has then been sent; the result still reports the
    // failure.
    running_ = false;
    return code == 0;
}

void pg_cluster::kill_postmaster() {
    // The first line of postmaster.pid is the server's process id.
    std::ifstream f(dir_ + "/data/postmaster.pid");
    long pid = 0;
    // No file means no server to signal. Values up to 1 are refused because kill treats 0 and
    // negative numbers as process groups, and 1 is the init process.
    if (!(f >> pid) || pid <= 1) return;
    // SIGQUIT: immediate shutdown of the server and its children.
    ::kill(static_cast<pid_t>(pid), SIGQUIT);
}

bool pg_cluster::exec(const std::string &sql, std::string *out) const {
    return exec_on(database_, sql, out);
}

// The -X option keeps a user's psqlrc from changing the output. A run is limited to 60 seconds,
// then psql is killed and the result is false.
bool pg_cluster::exec_on(const std::string &db, const std::string &sql, std::string *out) const {
    std::string conn = "host=127.0.0.1 port=" + std::to_string(port_) + " dbname=" + db +
                       " user=" + user_ + " password=" + password_ + " connect_timeout=10";
    // psql needs no rights of the server's user: it runs as the test program's user.
    std::vector<std::string> argv = {pg_cluster_tool("psql"), "-X", "-q", "-A", "-t", "-v",
                                     "ON_ERROR_STOP=1",       "-d", conn, "-c", sql};
    child_process p(argv, true);
    if (!p.ok()) {
        if (out) *out = "psql could not run";
        return false;
    }
    p.close_stdin();
    int code = p.wait_exit(60000);
    if (code < 0) p.kill();
    p.wait_for_output("\x01", 100);
    if (out) *out = p.output();
    return code == 0;
}

std::vector<std::string> pg_cluster::rows(const std::string &sql) const {
    std::string out;
    std::vector<std::string> lines;
    if (!exec(sql, &out)) {
        ADD_FAILURE() << "psql failed on: " << sql << "\n" << out;
        return lines;
    }
    std::istringstream in(out);
    std::string line;
    // Output "1|a\n2|b\n" gives the two entries "1|a" and "2|b". A row holding a single NULL gives
    // an empty entry, and a value containing a line break spans several. Server notices appear as
    // lines too, since standard error is merged.
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

std::string pg_cluster::value(const std::string &sql) const {
    std::vector<std::string> r = rows(sql);
    // An empty result can mean a failed query, no rows, or an empty first value; the first of
    // these has also failed the test.
    return r.empty() ? std::string() : r[0];
}

} // namespace vqx_test
