// The client program ends on SIGTERM and SIGINT as when its window is closed: a child client,
// its site logged in to an engine child, gets the signal and ends within a bounded wait, having
// saved its configuration and its window placement, and its site's local cache having written
// what it held at its close. Runs on Qt's offscreen platform.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QSettings>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "client_child_support.h"
#include "controls/client_config.h"
#include "db/vqxdb.h"
#include "site/site.h"
#include "test_paths.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"

namespace fs = std::filesystem;

namespace {

// A client program beside its own "vqxc.cfg" in a folder of its own.
class client_child {
public:
    explicit client_child(const std::string &site_path)
    {
        clientwin_test::place_client_program(program_);
        clientwin_test::write_client_config(config_, site_path);
        clientwin_test::start_client_child(proc_, home_.path(), program_,
                                           QProcess::ForwardedChannels);
    }
    ~client_child()
    {
        if (proc_.state() != QProcess::NotRunning) {
            proc_.kill();
            proc_.waitForFinished(10000);
        }
    }

    // Waits (60 s at most) until the site has logged in: it writes the server's name into
    // the file.
    bool wait_logged_in()
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 60000 && proc_.state() != QProcess::NotRunning) {
            CClientConfig c;
            if (c.Load(config_.string().c_str(), false) == 0 &&
                c.GetStringF("name", "site", "1", nullptr) != nullptr)
                return true;
            proc_.waitForFinished(50);
        }
        return false;
    }

    QProcess &proc() { return proc_; }
    const fs::path &config() const { return config_; }
    fs::path settings() const { return home_.path() / "vqxcwin.ini"; }
    // The site's local cache files under the client's folder.
    std::vector<fs::path> caches() const
    {
        std::vector<fs::path> out;
        std::error_code ec;
        for (fs::recursive_directory_iterator it(home_.path(), ec), end; !ec && it != end;
             it.increment(ec))
            if (it->path().filename() == "cache_local.dat")
                out.push_back(it->path());
        return out;
    }

private:
    vqx_test::temp_dir home_{"clapp-stop-"};
    fs::path program_ = home_.path() / "vqxcwin";
    fs::path config_ = home_.path() / "vqxc.cfg";
    QProcess proc_;
};

TEST(AppStopSignal, TheClientClosesAsItsWindowDoesWithASiteLoggedIn)
{
    vqxc_test::server_child server;
    ASSERT_TRUE(server.running()) << server.output();
    ASSERT_EQ(vqxdb_global_init(), 0);

    const struct {
        int signal;
        const char *name;
    } cases[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        client_child client(server.local_path());
        ASSERT_TRUE(client.proc().waitForStarted(10000));
        ASSERT_TRUE(client.wait_logged_in()) << server.output();

        ASSERT_EQ(::kill(static_cast<pid_t>(client.proc().processId()), c.signal), 0);
        // The close disconnects the site and saves; the wait is bounded far above it.
        ASSERT_TRUE(client.proc().waitForFinished(15000)) << "the client still runs";
        EXPECT_EQ(client.proc().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(client.proc().exitCode(), 0);

        // Saved as by the window's close: the placement, and the configuration with its site.
        QSettings placement(QString::fromStdString(client.settings().string()),
                            QSettings::IniFormat);
        EXPECT_TRUE(placement.contains(QStringLiteral("Frame/Status")));
        CClientConfig saved;
        ASSERT_EQ(saved.Load(client.config().string().c_str(), false), 0);
        EXPECT_STREQ(saved.GetStringF("path", "site", "1", nullptr), server.local_path().c_str());
        EXPECT_EQ(saved.GetInt("version", "rev", 0), CClientConfig::kRevision);

        // The cache's close wrote what its buffers held (every open of a cache buffers the
        // count of slow opens in its info table): the stop left the database to that close.
        const std::vector<fs::path> caches = client.caches();
        ASSERT_EQ(caches.size(), 1u);
        vqxdb_t cache;
        vqxdb_init(&cache);
        ASSERT_EQ(vqxdb_open(&cache, ("fdb:" + caches[0].string()).c_str(), 0, nullptr, 0), 0);
        char *count = nullptr;
        EXPECT_EQ(vqxdb_info_get(&cache, VQXDB_INFO_TABLE, VQXDB_KEY_CACHE_SLOW_OPEN, &count), 0);
        EXPECT_STREQ(count, "0");
        std::free(count);
        vqxdb_close(&cache);
    }
    vqxdb_global_done();
}

} // namespace
