// The web tests' engine: a whole engine with its web server in a child process (this test
// program run again, filtered to the disabled test WebEngineChild.DISABLED_Run), on a clock the
// parent moves, in a home folder the parent prepared; and curl runs against it.
//
// The parent talks to the child through two pipes, one line each way: "advance <ms>" moves the
// child's monotonic and wall clocks, "advance_wall <ms>" the wall clock alone, also back (the
// engine's watchdog counts on the monotonic one and takes a long jump of it for a hung thread),
// "restart" destroys and creates the web server again (new ports, a new token key), "purge" runs
// the maintenance thread's round at once, "fail_writes 1" makes every file write of the system
// layer fail until "fail_writes 0", "stop" closes the engine. The child answers "ports <http>
// <https>" after the open and after each restart, and "ok" after every other command. Every wait is
// bounded; a child that does not answer is killed.
#pragma once

#include <gtest/gtest.h>

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace web_test {

// The child's wall clock at its start (seconds since 1970).
constexpr uint32_t k_child_start_sec = 1800000000;

// ---- the child's side ----

// True in the engine's child.
bool in_engine_child();
// Opens the engine in the home the parent named and serves commands until "stop" (the child
// test's body).
void run_engine_child();

// ---- the parent's side ----

// The home of an engine: the directories of the open parameters under one temporary folder.
class home {
  public:
    home();
    ~home();
    home(const home &) = delete;
    home &operator=(const home &) = delete;
    const std::filesystem::path &root() const { return root_; }
    std::filesystem::path dir(const char *name) const { return root_ / name; }
    std::filesystem::path config() const { return root_ / "etc" / "vqxs.cfg"; }

  private:
    std::filesystem::path root_;
};

class engine_child {
  public:
    // Starts the child on the home (its configuration written); false in ok() when it did not
    // answer with its ports.
    explicit engine_child(const home &h);
    ~engine_child(); // "stop", then waits (bounded) and kills a child that stays
    engine_child(const engine_child &) = delete;
    engine_child &operator=(const engine_child &) = delete;

    bool ok() const { return ok_; }
    uint16_t http_port() const { return http_; }
    uint16_t https_port() const { return https_; }
    // Sends one command and waits for its answer; false when none came.
    bool advance(uint64_t ms);
    bool advance_wall(int64_t ms); // negative: the wall clock set back
    bool restart();
    bool purge();
    bool fail_writes(bool on);
    // Closes the engine and waits for the child's end; true when it ended by itself with 0.
    bool stop();
    // The child's output so far (for failure messages).
    std::string log() const;

  private:
    bool command(const std::string &line, std::string *answer);
    bool read_ports(const std::string &answer);

    pid_t pid_ = -1;
    int to_child_ = -1;
    int from_child_ = -1;
    std::string pending_;
    std::filesystem::path log_;
    std::string start_answer_; // the child's first line: its ports, or why the engine did not open
    bool ok_ = false;
    uint16_t http_ = 0;
    uint16_t https_ = 0;
};

// A self-signed certificate for 127.0.0.1 as the web server's "vqx_www.pem" (certificate and
// key) in the home's www folder; the certificate alone in cert.pem of its root for the clients.
void make_certificate(const home &h);

// A test suite whose tests share one engine child, started once for the suite on the home
// that Suite::write_home(home &) writes.
template <class Suite> class engine_suite : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        home_ = new home();
        Suite::write_home(*home_);
        child_ = new engine_child(*home_);
    }
    static void TearDownTestSuite() {
        delete child_;
        child_ = nullptr;
        delete home_;
        home_ = nullptr;
    }
    static std::string https(const std::string &path) {
        return "https://127.0.0.1:" + std::to_string(child_->https_port()) + path;
    }
    static std::string http(const std::string &path) {
        return "http://127.0.0.1:" + std::to_string(child_->http_port()) + path;
    }

    static inline home *home_ = nullptr;
    static inline engine_child *child_ = nullptr;
};

// One curl run: its exit code, the response heads (every response's, as -D writes them) and
// the body.
struct curl_result {
    int exit_code = -1;
    std::string headers;
    std::string body;
    // The value of the first header of this name (case-insensitive) in the last response, "".
    std::string header(const std::string &name) const;
    // The status code of the last response, 0 when none.
    int status() const;
};
// Runs curl with the arguments (no shell), bounded to 30 s; work is a folder for its files.
curl_result curl(const std::filesystem::path &work, const std::vector<std::string> &args);

// A browser's request of path from the web server on port with curl: cookies in the jar file of
// work, redirects followed when follow, extra options; the body converted from Windows-1250 to
// UTF-8.
curl_result page_get(const std::filesystem::path &work, uint16_t port, const std::string &path,
                     const std::string &jar = "jar", bool follow = true,
                     const std::vector<std::string> &extra = {});
// Logs in through the login form with the login page's token; false when the page had none.
bool page_login(const std::filesystem::path &work, uint16_t port, const std::string &user,
                const std::string &password, const std::string &jar = "jar");

// Runs a program with arguments (no shell) and its standard input, bounded in time; its exit
// code (-1 when it could not run or was killed) and standard output and error together.
int run_program(const std::vector<std::string> &args, const std::string &input, std::string *output,
                int timeout_ms = 30000);

// A program started in the background (no shell; output discarded): its pid, or -1.
pid_t start_program(const std::vector<std::string> &args);
// Whether it still runs.
bool program_running(pid_t pid);
// Waits for the first of two to end (bounded); that one's pid (not yet reaped), or -1.
pid_t wait_first(pid_t a, pid_t b, int timeout_ms = 30000);
// Waits for its end, bounded; its exit code, or -1 (killed at the time-out).
int wait_program(pid_t pid, int timeout_ms = 30000);

} // namespace web_test
