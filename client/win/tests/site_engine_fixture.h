// What the tests of a site connected to an engine child share: the main window that answers a
// lost site by disconnecting it, the application's side of the site (site_test_host with that
// window), the site list's ids handed out from 40000, and the connect of a site as "Zaklad" to
// the child with a user of the child (password "haslo"), alone on it when a write must not
// meet an exclusive-access question; the server configuration read and written, and a page of
// a sheet run alone.
#pragma once

#include <QWidget>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "client/commands.h"
#include "common/cfg.h"
#include "site/progress_dialog.h"
#include "site/site.h"
#include "site/site_config.h"
#include "site/site_menu.h"
#include "ui/message.h"
#include "ui/message_box.h"
#include "ui/property_sheet.h"
#include "site_test_host.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"

class engine_site_window : public vqxw::window<QWidget> {
public:
    intptr_t on_message(unsigned msg, uintptr_t, intptr_t lparam) override
    {
        if (msg == vqxw::WM_SITE_LOST)
            reinterpret_cast<CSite *>(lparam)->Disconnect(true);
        return 0;
    }
};

class engine_site_host : public site_test_host {
public:
    explicit engine_site_host(const char *prefix) : site_test_host(prefix) {}
    QWidget *MainWindow() override { return &window; }
    bool StartLocalService() override { return true; }
    bool SaveSites() override { return true; }
    bool AskLogin(const QString &, site_login_t *) override { return false; }
    engine_site_window window;
};

// Ids from 40000 upwards, never taken back.
class engine_site_ids : public CSiteMenuHost {
public:
    int AllocateCommandId() override { return next_ <= 45999 ? next_++ : 0; }
    void ReleaseCommandId(int) override {}

private:
    int next_ = 40000;
};

// The same with a document registry for the site's windows (docs, set by the test).
template <class Host = engine_site_ids>
class engine_site_documents : public Host {
public:
    vqxw::doc_template_registry *Documents() override { return docs; }
    vqxw::doc_template_registry *docs = nullptr;
};

// A site of these parts and host, connected (without questions) to the child as login; id is
// the site list's id of the site (a second client of the child takes another).
inline std::unique_ptr<CSite> engine_site_connect(vqxc_test::server_child &server,
                                                  CSiteHost &host, CSiteParts &parts,
                                                  const char *login, uint32_t id = 1)
{
    auto site = std::make_unique<CSite>();
    site->SetHost(&host);
    site->SetParts(&parts);
    site->SetId(id);
    const std::string digest = vqxc_test::password_digest("haslo");
    EXPECT_TRUE(site->Init("Zaklad", "Hala", server.local_path().c_str(), login, digest.c_str(),
                           SITE_CONNECT_MANUAL, false));
    vqxw::message_box_script boxes;
    EXPECT_TRUE(site->Connect(false));
    return site;
}

// As engine_site_connect, with the site's session the child's only one, so that a write needs no
// exclusive-access question: the others' channels closed first (and made ready again), the
// site's channel opening again at once when a restarted child answers, and a bounded wait until
// the child counts one session. *alone false when the site did not connect or others stayed.
inline std::unique_ptr<CSite> engine_site_connect_alone(vqxc_test::server_child &server,
                                                        CSiteHost &host, CSiteParts &parts,
                                                        const char *login,
                                                        std::initializer_list<vqxc_server_t *> others,
                                                        bool *alone)
{
    for (vqxc_server_t *ch : others) {
        vqxc_server_close(ch, nullptr);
        vqxc_server_destroy(ch, nullptr);
        vqxc_server_init(ch, nullptr);
    }
    std::unique_ptr<CSite> site = engine_site_connect(server, host, parts, login);
    *alone = site->IsConnected();
    if (!*alone)
        return site;
    site->channel()->restart_wait_ms = 0;
    *alone = vqx_test::wait_until([&] {
        uint16_t count = 0;
        return vqxc_cmd_get_session_count(site->channel(), nullptr, &count) == 0 && count == 1;
    });
    return site;
}

// The server's configuration now, read into tree (emptied first) as the caller's own copy.
inline bool engine_site_read_config(CSite &site, cfg_node_t *tree)
{
    cfg_clear(tree);
    return site.Config().ReadServerConfig(tree, false, true, nullptr);
}

// The tree written to the server as the site's configuration (command 12, the engine
// restarted); a box the write shows fails the test.
inline bool engine_site_write_config(CSite &site, cfg_node_t *tree)
{
    vqxw::message_box_script boxes;
    const bool ok = site.Config().WriteServerConfig(tree, true, true, nullptr);
    for (const auto &b : boxes.boxes())
        ADD_FAILURE() << b.text.toStdString();
    return ok;
}

// The page alone in a sheet, run by the page's steps and those of the dialogs it opens; a dialog
// left unanswered or a step that missed its control fails the test. Returns the sheet's result.
inline int engine_site_run_page(vqxw::property_page *page, std::vector<vqxw::dialog_script::run> runs)
{
    vqxw::property_sheet sheet(1, QStringLiteral("Konfiguracja zaawansowana"));
    sheet.AddPage(page);
    vqxw::dialog_script script;
    for (vqxw::dialog_script::run &r : runs)
        script.push(std::move(r));
    const int result = sheet.DoModal();
    for (const auto &shown : script.dialogs()) {
        EXPECT_FALSE(shown.unanswered) << shown.dialog.toStdString();
        EXPECT_TRUE(shown.missing.isEmpty()) << shown.dialog.toStdString();
    }
    return result;
}

// The wait dialogs of the test find their main window in host (until engine_site_release).
inline void engine_site_use_window(engine_site_host &host)
{
    SetProgressFrameLink({[&host] { return &host.window; }, [](bool) {}, [] {}});
}

// The end of a test's site: disconnected, forgotten by its parts, deleted; the wait dialogs'
// window link gone.
inline void engine_site_release(std::unique_ptr<CSite> &site, CSiteParts &parts)
{
    if (site && site->IsConnected(true))
        site->Disconnect(false);
    if (site)
        parts.Forget(*site);
    site.reset();
    SetProgressFrameLink({});
}

// The child's rows of the site "Zaklad" with the user variable "T" (a temperature), then more.
inline std::vector<std::array<std::string, 3>> engine_site_rows_with_t(
    std::initializer_list<std::array<std::string, 3>> more = {})
{
    std::vector<std::array<std::string, 3>> rows = {{"site", "name", "Zaklad"},
                                                    {"user_var/1", "name", "T"},
                                                    {"user_var/1", "info", "x3.1|C|888.8|6|4|f830|157c|7fff|d7|0"},
                                                    {"user_var/1", "type", "1"}};
    rows.insert(rows.end(), more.begin(), more.end());
    return rows;
}

// A suite of one site of the engine child per test: its host (home folder named from prefix),
// the site list's ids (Ids, for a suite whose menu makes devices) and menu parts, and the site
// the test connects, released after the test.
template <class Suite, class Ids = engine_site_ids> class engine_site_suite : public vqxc_test::engine_suite<Suite> {
protected:
    explicit engine_site_suite(const char *prefix) : host_(prefix) { engine_site_use_window(host_); }
    ~engine_site_suite() override { engine_site_release(site_, parts_); }

    engine_site_host host_;
    Ids ids_;
    CSiteMenuParts parts_{ids_};
    std::unique_ptr<CSite> site_;
};
