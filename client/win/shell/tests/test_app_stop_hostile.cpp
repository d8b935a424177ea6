// The client program ends within two seconds of SIGTERM whatever its server and its disk do:
// a child client whose site connects at start to a hostile server (tests/support) gets the
// signal while its connection waits on that server, and a child client whose configuration
// file cannot be written gets it after start-up failed to save it. Runs on Qt's offscreen
// platform.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "client/server_channel.h"
#include "client_child_support.h"
#include "controls/client_config.h"
#include "hostile_server.h"
#include "site/site.h"
#include "test_paths.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"

namespace fs = std::filesystem;

namespace {

using vqx_test::hostile_mode;
using vqx_test::hostile_script;
using vqx_test::hostile_server;

// The bound of the stop, and the far longer bound of the waits that lead up to it.
constexpr qint64 stop_limit_ms = 2000;
constexpr qint64 setup_limit_ms = 60000;
constexpr const char *unsaved_line = "unable to save configuration file";

// A client program in a folder of its own: its site (when a path is given) connects at start
// with a stored login; dir.cfg (when given) names the data folder. Its log (standard error) is
// collected.
class stop_child {
  public:
    stop_child(const std::string &site_path, const std::string *dir_cfg) {
        clientwin_test::place_client_program(program_);
        if (dir_cfg != nullptr)
            std::ofstream(home_.path() / "dir.cfg", std::ios::binary) << *dir_cfg;
        else
            clientwin_test::write_client_config(home_.path() / "vqxc.cfg", site_path);
        clientwin_test::start_client_child(proc_, home_.path(), program_,
                                           QProcess::MergedChannels);
    }
    ~stop_child() {
        if (proc_.state() != QProcess::NotRunning) {
            proc_.kill();
            proc_.waitForFinished(10000);
        }
    }

    // Polls the child (bounded) until the condition holds; false when it ended or the time ran
    // out.
    bool wait_for(const std::function<bool()> &condition) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < setup_limit_ms && proc_.state() != QProcess::NotRunning) {
            collect();
            if (condition()) return true;
            proc_.waitForReadyRead(50);
        }
        return false;
    }

    // SIGTERM, then how long the child took to end (-1: still running after the bound).
    qint64 stop() {
        stop_at_ = output_.size();
        QElapsedTimer t;
        t.start();
        if (::kill(static_cast<pid_t>(proc_.processId()), SIGTERM) != 0) return -1;
        proc_.waitForFinished(static_cast<int>(4 * stop_limit_ms));
        const qint64 took = t.elapsed();
        collect();
        return proc_.state() == QProcess::NotRunning ? took : -1;
    }

    QProcess &proc() { return proc_; }
    const std::string &output() {
        collect();
        return output_;
    }
    // What the child logged after the signal.
    std::string output_after_stop() { return output().substr(stop_at_); }

  private:
    void collect() { output_ += proc_.readAll().toStdString(); }

    vqx_test::temp_dir home_{"clapp-hstop-"};
    fs::path program_ = home_.path() / "vqxcwin";
    QProcess proc_;
    std::string output_;
    size_t stop_at_ = 0;
};

size_t count_of(const std::string &text, const std::string &part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// The site connects at start to a server that holds its connection (or breaks it): SIGTERM
// ends the client within the bound, the waiting connection being shut down rather than waited
// for.
TEST(AppStopHostileServer, TheClientEndsInTimeWhateverTheServerDoes) {
    const struct {
        const char *name;
        hostile_mode mode;
        uint32_t command;
        uint32_t interval_ms;
    } cases[] = {
        {"silent after id", hostile_mode::silent_after_id, vqx_test::hostile_id_answer, 0},
        {"trickled id answer", hostile_mode::trickle, vqx_test::hostile_id_answer, 200},
        {"silent after the login request", hostile_mode::silent_after_request, VQXC_CMD_LOGIN, 0},
        {"trickled login answer", hostile_mode::trickle, VQXC_CMD_LOGIN, 200},
        {"intermediate packets on the login", hostile_mode::intermediate_flood, VQXC_CMD_LOGIN, 10},
        {"closed in the middle of the login answer", hostile_mode::close_mid_answer, VQXC_CMD_LOGIN,
         0},
        {"silent after the configuration request", hostile_mode::silent_after_request,
         vqx_cmd_config_read.command, 0},
        {"trickled configuration answer", hostile_mode::trickle, vqx_cmd_config_read.command, 200},
        // Nothing asks the wait dialog while the handshake waits: only the stop's shutdown of
        // the connection ends it before its time-out.
        {"silent in the TLS handshake", hostile_mode::silent_tls_handshake,
         vqx_test::hostile_id_answer, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        hostile_script s;
        s.mode = c.mode;
        s.command = c.command;
        s.login_command = VQXC_CMD_LOGIN;
        s.logout_command = VQXC_CMD_END_SESSION;
        s.interval_ms = c.interval_ms;
        hostile_server server(s);
        ASSERT_TRUE(server.ok());
        stop_child client(server.path(), nullptr);
        ASSERT_TRUE(client.proc().waitForStarted(10000));
        // The signal comes once the server has begun to misbehave on the client's request (in
        // the handshake: once the client's first bytes of it came).
        const bool handshake = c.mode == hostile_mode::silent_tls_handshake;
        ASSERT_TRUE(client.wait_for([&] {
            return server.targets() > 0 && (!handshake || server.late_bytes() > 0);
        })) << client.output();

        const qint64 took = client.stop();
        ASSERT_GE(took, 0) << "the client still runs\n" << client.output();
        EXPECT_LT(took, stop_limit_ms) << client.output();
        EXPECT_EQ(client.proc().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(client.proc().exitCode(), 0) << client.output();
    }
}

// The configuration file cannot be written where dir.cfg puts it: start-up says so, and
// SIGTERM ends the client within the bound, the failed save of the close logged once and
// shown to nobody.
TEST(AppStopHostileServer, TheClientEndsInTimeWhenItsConfigurationCannotBeSaved) {
    // One folder name of bytes 1 to 255 but the line end and the slash, longer than a name may
    // be (with no NUL that would cut it down to a folder that exists).
    std::string garbage;
    for (int i = 0; garbage.size() < 300; ++i) {
        const char b = static_cast<char>(1 + i * 37 % 255);
        if (b != '\n' && b != '/') garbage += b;
    }
    const struct {
        const char *name;
        std::string dir_cfg;
    } cases[] = {
        {"a folder of the kernel", "/proc\n"},
        {"a 5000-byte line", std::string(5000, 'a') + "\n"},
        {"binary garbage", garbage + "\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        stop_child client(std::string(), &c.dir_cfg);
        ASSERT_TRUE(client.proc().waitForStarted(10000));
        ASSERT_TRUE(client.wait_for([&] { return count_of(client.output(), unsaved_line) > 0; }))
            << client.output();

        const qint64 took = client.stop();
        ASSERT_GE(took, 0) << "the client still runs\n" << client.output();
        EXPECT_LT(took, stop_limit_ms) << client.output();
        EXPECT_EQ(client.proc().exitStatus(), QProcess::NormalExit);
        EXPECT_LE(count_of(client.output_after_stop(), unsaved_line), 1u) << client.output();
    }
}

} // namespace
