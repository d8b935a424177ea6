// The connection dialog's relay list through the site's registration: the list is read from a
// scripted relay on loopback by the client library (each relay of a comma-separated address in
// turn, the first that answers) and shown in the relay's server list; a relay that does not
// answer gives the read error's box.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "client/connect.h"
#include "controls/report_ctrl.h"
#include "peers.h"
#include "sitedlg/relay_dialogs.h"
#include "srvcfg/config_site_link.h"
#include "srvcfg/site_connection_dialog.h"
#include "srvcfg/srvcfg_string_ids.h"
#include "ui/dialog.h"
#include "ui/message_box.h"
#include "ui/strings.h"

namespace {

// A relay on 127.0.0.1 that greets, answers "list" with two registered servers and ends at
// "exit"; one connection after another on its thread. The library's relay port points at it
// while it lives.
class site_test_relay {
public:
    site_test_relay()
    {
        fd_ = vqx_test::bind_loopback(SOCK_STREAM, false, &port_);
        if (fd_ >= 0)
            listen(fd_, 4);
        saved_port_ = vqxc_relay_port;
        vqxc_relay_port = port_;
        thread_ = std::thread([this] { run(); });
    }
    ~site_test_relay()
    {
        stop_.store(true);
        thread_.join();
        if (fd_ >= 0)
            ::close(fd_);
        vqxc_relay_port = saved_port_;
    }
    bool ok() const { return fd_ >= 0; }
    int lists()
    {
        std::lock_guard<std::mutex> hold(lock_);
        return lists_;
    }

private:
    static void send_text(int fd, const std::string &t) { (void)!::send(fd, t.data(), t.size(), MSG_NOSIGNAL); }
    static bool read_line(int fd, std::string *line)
    {
        line->clear();
        for (int i = 0; i < 1024; ++i) {
            pollfd p = {fd, POLLIN, 0};
            char c;
            if (poll(&p, 1, 10000) <= 0 || ::read(fd, &c, 1) != 1)
                return false;
            if (c == '\n')
                return true;
            if (c != '\r')
                *line += c;
        }
        return false;
    }
    void serve(int fd)
    {
        send_text(fd, "TOVRAN vqx proxy 1.0\r\n");
        std::string line;
        for (int i = 0; i < 8 && read_line(fd, &line); ++i) {
            if (line == "exit")
                return;
            if (line == "list") {
                {
                    std::lock_guard<std::mutex> hold(lock_);
                    ++lists_;
                }
                send_text(fd, "100 hala:10.0.0.7:3000:x:5.2:Linux:PC-HALA\r\n"
                              "100 magazyn:192.0.2.4:3001:y:5.1:Windows:PC-MAG\r\n000\r\n");
            } else {
                send_text(fd, "009 what\r\n");
            }
        }
    }
    void run()
    {
        for (long i = 0; i < 100000L && !stop_.load(); ++i) {
            pollfd p = {fd_, POLLIN, 0};
            if (fd_ < 0 || poll(&p, 1, 100) <= 0)
                continue;
            const int c = accept(fd_, nullptr, nullptr);
            if (c < 0)
                continue;
            serve(c);
            ::close(c);
        }
    }

    uint16_t port_ = 0;
    uint32_t saved_port_ = 0;
    int fd_ = -1;
    std::atomic<bool> stop_{false};
    std::mutex lock_;
    int lists_ = 0;
    std::thread thread_;
};

using D = CDialogConfigSiteConnection;

} // namespace

TEST(SiteRelayList, TheConnectionDialogShowsTheServersTheRelayLists)
{
    site_test_relay relay;
    ASSERT_TRUE(relay.ok());
    ASSERT_TRUE(srvcfg_proxy_list_read.available());
    ASSERT_TRUE(srvcfg_proxy_site_list_dialog.available());
    struct relay_case {
        const char *name;
        const char *relay; // the relay address typed
        int lists;         // the lists the relay gave
        bool shown;        // else the read error's box
    };
    // Nothing listens on 127.0.0.3 at the relay port (the scripted relay is bound to 127.0.0.1).
    const relay_case cases[] = {
        {"the relay answers", "127.0.0.1", 1, true},
        {"the second relay answers", "127.0.0.3, 127.0.0.1", 1, true},
        {"no relay answers", "127.0.0.3", 0, false},
    };
    int lists_before = 0;
    for (const relay_case &c : cases) {
        SCOPED_TRACE(c.name);
        D dialog;
        dialog.m_path = QStringLiteral("proxy:%1/hala/pw").arg(QString::fromUtf8(c.relay));
        vqxw::dialog_script::run user;
        user.press(D::IDC_RELAY_LIST).press(vqxw::IDCANCEL);
        int rows = -1;
        std::string second_address;
        vqxw::dialog_script::run list;
        list.look([&](vqxw::dialog &d) {
                CReportCtrl &rows_list = *static_cast<CDialogProxySiteList &>(d).List();
                rows = rows_list.GetItemCount();
                if (rows > 1)
                    second_address = rows_list.GetItemText(1, 1);
            })
            .press(vqxw::IDOK);
        vqxw::dialog_script script{user, list};
        vqxw::message_box_script boxes;
        EXPECT_EQ(dialog.DoModal(), vqxw::IDCANCEL);
        EXPECT_EQ(relay.lists() - lists_before, c.lists);
        lists_before = relay.lists();
        if (c.shown) {
            ASSERT_EQ(script.dialogs().size(), 2u);
            EXPECT_EQ(script.dialogs()[0].template_id, CDialogProxySiteList::IDD);
            EXPECT_EQ(rows, 2);
            EXPECT_EQ(second_address, "192.0.2.4:3001:y");
            EXPECT_TRUE(boxes.boxes().empty());
        } else {
            ASSERT_EQ(script.dialogs().size(), 1u);
            ASSERT_EQ(boxes.boxes().size(), 1u);
            EXPECT_EQ(boxes.boxes()[0].text, vqxw::load_string(vqxw::IDS_SITE_CONN_RELAY_LIST_ERROR));
        }
    }
}
