// The configuration wizard's frame: which pages each action and installation type lead
// through, the back history (emptied past the summary, never leading back to the page shown),
// the action page's choices, the actions offered only while their pages are there, the server
// kind applied to the client's server list and the write of "Zakończ".
#include <gtest/gtest.h>

#include <QPushButton>
#include <QRadioButton>

#include <map>
#include <string>
#include <vector>

#include "common/cfg.h"
#include "controls/client_config.h"
#include "shell/config_wizard.h"
#include "shell/shell_string_ids.h"
#include "site/site.h"
#include "ui/dialog.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "vqx_test.h"
#include "wizard_host_fake.h"

namespace {

using W = CDialogConfigWizard;

// A page of the flow standing in for the pages of the paths: it leaves through the wizard's
// table and goes back through its history, as every page of the wizard does.
class wizard_flow_page : public CNewWizPage {
public:
    wizard_flow_page(W &wizard, int id) : CNewWizPage(id), wizard_(wizard) {}
    int OnWizardNext() override { return wizard_.GetNextPage(Id()); }
    int OnWizardBack() override { return wizard_.GetPrevPage(); }
    // The summaries of the import and export paths end them: they offer "Zakończ" themselves
    // (the frame does so only on the last page of its list).
    void OnSetActive() override
    {
        if (Id() == CONFIG_WIZARD_PAGE_IMPORT_SUMMARY || Id() == CONFIG_WIZARD_PAGE_EXPORT_SUMMARY)
            wizard_.EnableFinish(true);
    }

private:
    W &wizard_;
};

// Registers the stand-in pages (all but those left out, which have no maker while it lives)
// for one test, and puts back the makers the program registered after.
class wizard_flow_pages {
public:
    explicit wizard_flow_pages(std::vector<int> left_out = {})
    {
        for (int id : config_wizard_page_order) {
            if (id == CONFIG_WIZARD_PAGE_ACTION)
                continue;
            saved_.emplace_back(id, ConfigWizardPageMaker(id));
            if (std::find(left_out.begin(), left_out.end(), id) != left_out.end())
                ConfigWizardSetPageMaker(id, {});
            else
                ConfigWizardSetPageMaker(id, [id](W &w) { return std::make_unique<wizard_flow_page>(w, id); });
        }
    }
    ~wizard_flow_pages()
    {
        for (auto &[id, maker] : saved_)
            ConfigWizardSetPageMaker(id, maker);
    }

private:
    std::vector<std::pair<int, config_wizard_page_maker_t>> saved_;
};

// A client configuration file with servers of these paths.
std::string wizard_flow_config(const vqx_test::temp_dir &dir, const std::vector<const char *> &paths)
{
    const std::string file = (dir.path() / "vqxc.cfg").string();
    CClientConfig c;
    EXPECT_EQ(c.Load(file.c_str(), false), 0);
    int n = 0;
    for (const char *p : paths)
        EXPECT_EQ(cfg_set_string_at(c.Tree(), ("site/" + std::to_string(++n)).c_str(), "path", p), 0);
    EXPECT_EQ(c.Save(true), 0);
    return file;
}

} // namespace

// Each case: the servers listed, the action chosen, then steps: "N" Dalej, "B" Cofnij, "T<n>"
// the installation type set (as the type page does), "P<path>" a server path chosen (as the
// server-choice page does); after each N or B the page shown and whether "< Cofnij" is enabled.
TEST(ConfigWizard, EachPathLeadsThroughItsPagesAndBack)
{
    struct flow_case {
        const char *name;
        std::vector<const char *> servers;
        int action; // -1: the choice the page makes itself
        std::vector<std::string> steps;
        std::vector<int> pages;   // after each N or B
        std::vector<bool> back;   // "< Cofnij" enabled then
        int setup_type, server_kind; // at the end
    };
    const flow_case cases[] = {
        {"quick start on an empty list",
         {}, -1, {"N", "N", "B", "N"}, {490, 487, 487, 489}, {true, true, false, false},
         CONFIG_WIZARD_SETUP_QUICK, CONFIG_WIZARD_KIND_SERVICE},
        {"new server with devices, and back to the start",
         {}, CONFIG_WIZARD_ADD_SERVER, {"N", "T0", "N", "N", "B", "B", "B", "N", "N", "N", "N", "N", "N", "N", "N"},
         {485, 486, 490, 486, 485, 601, 485, 486, 490, 491, 487, 488, 494, 489},
         {true, true, true, true, true, false, true, true, true, true, true, true, true, false},
         CONFIG_WIZARD_SETUP_DEVICES, CONFIG_WIZARD_KIND_SERVICE},
        {"mushroom house", {}, CONFIG_WIZARD_ADD_SERVER, {"N", "T2", "N", "N", "N", "N", "N"},
         {485, 486, 490, 491, 496, 487}, {true, true, true, true, true, true}, CONFIG_WIZARD_SETUP_MUSHROOM,
         CONFIG_WIZARD_KIND_SERVICE},
        {"client of a remote server ends on the summary", {}, CONFIG_WIZARD_ADD_SERVER, {"N", "T1", "N", "N", "N"},
         {485, 492, 490, 490}, {true, true, true, true}, CONFIG_WIZARD_SETUP_DEVICES + 1, CONFIG_WIZARD_KIND_SERVICE},
        {"an unknown type stays and leaves no trace in the history", {}, CONFIG_WIZARD_ADD_SERVER, {"N", "T4", "N", "B"},
         {485, 485, 601}, {true, true, false}, CONFIG_WIZARD_SETUP_QUICK, CONFIG_WIZARD_KIND_SERVICE},
        {"a local server listed: a further one is remote", {"local_internal:"}, CONFIG_WIZARD_ADD_SERVER, {"N", "N"},
         {492, 490}, {true, true}, CONFIG_WIZARD_SETUP_CLIENT, CONFIG_WIZARD_KIND_REMOTE},
        {"a path that only begins with local: does not count", {"local:x"}, CONFIG_WIZARD_ADD_SERVER, {"N"}, {485},
         {true}, CONFIG_WIZARD_SETUP_DEVICES, CONFIG_WIZARD_KIND_SERVICE},
        {"changing a demonstration server", {"pipe:x"}, CONFIG_WIZARD_CHANGE_SERVER,
         {"N", "Pdemo:zaklad", "N", "N", "N", "N", "N", "N", "N"}, {600, 485, 486, 490, 491, 487, 488, 489},
         {true, true, true, true, true, true, true, false}, CONFIG_WIZARD_SETUP_DEMO, CONFIG_WIZARD_KIND_IN_CLIENT},
        {"changing a remote server", {"pipe:x"}, CONFIG_WIZARD_CHANGE_SERVER, {"N", "Pinet:tcp/h", "N", "N", "B"},
         {600, 492, 490, 492}, {true, true, true, true}, CONFIG_WIZARD_SETUP_CLIENT, CONFIG_WIZARD_KIND_REMOTE},
        {"import", {}, CONFIG_WIZARD_IMPORT, {"N", "N", "N"}, {602, 626, 603}, {true, true, false},
         CONFIG_WIZARD_SETUP_DEVICES, CONFIG_WIZARD_KIND_NONE},
        {"export, one step back", {}, CONFIG_WIZARD_EXPORT, {"N", "N", "B", "N", "N"}, {700, 684, 700, 684, 685},
         {true, true, true, true, false},
         CONFIG_WIZARD_SETUP_DEVICES, CONFIG_WIZARD_KIND_NONE},
        {"profiles import", {}, CONFIG_WIZARD_PROFILES_IMPORT, {"N", "N"}, {3185, 603}, {true, false},
         CONFIG_WIZARD_SETUP_DEVICES, CONFIG_WIZARD_KIND_NONE},
        {"profiles export", {}, CONFIG_WIZARD_PROFILES_EXPORT, {"N", "B", "N", "N"}, {3184, 601, 3184, 685},
         {true, false, true, false}, CONFIG_WIZARD_SETUP_DEVICES, CONFIG_WIZARD_KIND_NONE},
    };
    wizard_flow_pages pages;
    for (const flow_case &c : cases) {
        SCOPED_TRACE(c.name);
        vqx_test::temp_dir dir("cfgwiz-");
        W wizard(nullptr, clientwin_test::wizard_host_without_sites(), wizard_flow_config(dir, c.servers));
        std::vector<int> shown;
        std::vector<bool> back;
        auto look = [&](vqxw::dialog &d) {
            auto &w = static_cast<W &>(d);
            shown.push_back(w.GetActivePage() != nullptr ? w.GetActivePage()->Id() : 0);
            back.push_back(w.BackButton()->isEnabled());
        };
        vqxw::dialog_script::run user;
        if (c.action >= 0)
            user.check(CDialogConfigWizardStepAction::kRadio[c.action], true);
        for (const std::string &s : c.steps) {
            if (s == "N" || s == "B") {
                user.press(s == "N" ? W::IDC_NEXT : W::IDC_BACK).look(look);
            } else if (s[0] == 'T') {
                const int type = std::stoi(s.substr(1));
                user.look([type](vqxw::dialog &d) { static_cast<W &>(d).SetSetupType(type); });
            } else {
                const std::string path = s.substr(1);
                user.look([path](vqxw::dialog &d) { static_cast<W &>(d).SetSitePath(path.c_str()); });
            }
        }
        user.press(vqxw::IDCANCEL);
        vqxw::dialog_script script{user};
        EXPECT_EQ(wizard.DoModal(), QDialog::Rejected);
        EXPECT_EQ(shown, c.pages);
        EXPECT_EQ(back, c.back);
        EXPECT_EQ(wizard.GetSetupType(), c.setup_type);
        EXPECT_EQ(wizard.GetServerKind(), c.server_kind);
    }
}

TEST(ConfigWizard, TheActionPageOffersWhatTheListAndThePagesAllow)
{
    struct offer_case {
        const char *name;
        std::vector<const char *> servers;
        std::vector<int> left_out; // pages without a maker
        std::vector<bool> enabled; // by action
        int chosen;                // the page's own choice, -1 none
    };
    const std::vector<int> all_pages(std::begin(config_wizard_page_order), std::end(config_wizard_page_order));
    const offer_case cases[] = {
        {"empty list", {}, {}, {true, true, false, true, true, true, true}, CONFIG_WIZARD_QUICK_START},
        {"servers listed", {"pipe:x"}, {}, {false, true, true, true, true, true, true}, -1},
        {"the export pages missing", {"pipe:x"}, {700}, {false, true, true, true, false, true, true}, -1},
        {"the summary of imports missing", {}, {603}, {true, true, false, false, true, false, true},
         CONFIG_WIZARD_QUICK_START},
        {"no page but its own", {}, all_pages, {false, false, false, false, false, false, false}, -1},
    };
    for (const offer_case &c : cases) {
        SCOPED_TRACE(c.name);
        wizard_flow_pages pages(c.left_out);
        vqx_test::temp_dir dir("cfgwiz-");
        W wizard(nullptr, clientwin_test::wizard_host_without_sites(), wizard_flow_config(dir, c.servers));
        std::vector<bool> enabled;
        int chosen = -2, after_next = 0;
        vqxw::dialog_script::run user;
        user.look([&](vqxw::dialog &d) {
                for (unsigned id : CDialogConfigWizardStepAction::kRadio)
                    enabled.push_back(d.Control<QRadioButton>(id)->isEnabled());
                chosen = static_cast<CDialogConfigWizardStepAction *>(static_cast<W &>(d).GetActivePage())->Choice();
            })
            .press(W::IDC_NEXT)
            .look([&](vqxw::dialog &d) { after_next = static_cast<W &>(d).GetActivePage()->Id(); })
            .press(vqxw::IDCANCEL);
        vqxw::dialog_script script{user};
        wizard.DoModal();
        EXPECT_EQ(enabled, c.enabled);
        EXPECT_EQ(chosen, c.chosen);
        // Without a choice "Dalej >" stays on the action page.
        if (c.chosen < 0) {
            EXPECT_EQ(after_next, CONFIG_WIZARD_PAGE_ACTION);
        }
        EXPECT_TRUE(wizard.History().empty() || c.chosen >= 0);
    }
}

// "Zakończ" on a set-up path with a local kind and no server applied keeps the wizard open;
// on the other paths it closes.
TEST(ConfigWizard, FinishNeedsTheServerOfALocalKind)
{
    wizard_flow_pages pages;
    struct finish_case {
        const char *name;
        int action;
        int pages_forward;
        bool closes;
    };
    const finish_case cases[] = {
        {"quick start without a server", CONFIG_WIZARD_QUICK_START, 3, false},
        {"export", CONFIG_WIZARD_EXPORT, 3, true},
    };
    for (const finish_case &c : cases) {
        SCOPED_TRACE(c.name);
        vqx_test::temp_dir dir("cfgwiz-");
        W wizard(nullptr, clientwin_test::wizard_host_without_sites(), wizard_flow_config(dir, {}));
        vqxw::dialog_script::run user;
        user.check(CDialogConfigWizardStepAction::kRadio[c.action], true);
        for (int i = 0; i < c.pages_forward; ++i)
            user.press(W::IDC_NEXT);
        user.press(W::IDC_FINISH).press(vqxw::IDCANCEL);
        vqxw::dialog_script script{user};
        EXPECT_EQ(wizard.DoModal(), c.closes ? W::kFinishResult : QDialog::Rejected);
    }
}

namespace {

// A host that records what the wizard asks of the application: the server lists handed to the
// site list, the connects with their interactive flag, the reads and writes of the server
// configuration; the site of each kind and the connects' answers are the case's.
struct wizard_record_host {
    CSite *service = nullptr, *in_client = nullptr;
    bool connected = false;
    std::vector<bool> connect_answers; // in turn; the last one for ever after
    bool exclusive = true;
    std::vector<std::vector<std::string>> loaded;
    std::vector<bool> connects;
    int reads = 0, writes = 0;

    config_wizard_host_t host()
    {
        config_wizard_host_t h;
        h.save_app_config = [] {};
        h.load_sites = [this](const cfg_node_t *tree) {
            std::vector<std::string> paths;
            cfg_iter_t it;
            if (cfg_children_begin(tree, "site", &it))
                while (void *item = cfg_iter_next_item(&it)) {
                    const char *p = cfg_get_value(tree, static_cast<cfg_node_t *>(item), "path");
                    paths.push_back(p != nullptr ? p : "");
                }
            loaded.push_back(paths);
        };
        h.find_site = [this](int kind) { return kind == CONFIG_WIZARD_KIND_SERVICE ? service : in_client; };
        h.is_connected = [this](CSite *) { return connected; };
        h.connect = [this](CSite *, bool interactive) {
            connects.push_back(interactive);
            if (!connect_answers.empty()) {
                connected = connect_answers.front();
                if (connect_answers.size() > 1)
                    connect_answers.erase(connect_answers.begin());
            }
            return connected;
        };
        h.read_config = [this](CSite *, cfg_node_t *out, QWidget *) {
            ++reads;
            return cfg_set_string_at(out, "site", "name", "Odczytany") == 0;
        };
        h.request_exclusive_access = [this](CSite *, QWidget *) { return exclusive; };
        h.write_config = [this](CSite *, const cfg_node_t *, QWidget *) {
            ++writes;
            return true;
        };
        return h;
    }
};

// The paths of the client configuration file's servers.
std::vector<std::string> wizard_file_paths(const std::string &file)
{
    CClientConfig c;
    EXPECT_EQ(c.Load(file.c_str(), false), 0);
    std::vector<std::string> paths;
    cfg_iter_t it;
    if (cfg_children_begin(c.Tree(), "site", &it))
        while (void *item = cfg_iter_next_item(&it)) {
            const char *p = cfg_get_value(c.Tree(), static_cast<cfg_node_t *>(item), "path");
            paths.push_back(p != nullptr ? p : "");
        }
    return paths;
}

} // namespace

// The server kind made the client's server list: saved to the file, handed to the site list, the
// local server connected (quietly first, then interactively after message 2164) and its
// configuration read into the wizard's copy.
TEST(ConfigWizard, TheServerKindIsAppliedToTheServerList)
{
    CSite service, in_client;
    struct apply_case {
        const char *name;
        std::vector<const char *> servers;
        int kind;
        bool has_site, connected;
        std::vector<bool> answers;    // of the connects
        std::vector<bool> results;    // of the calls in turn
        std::vector<std::string> file; // the servers after the last call
        std::vector<bool> connects;   // their interactive flags
        int boxes, reads;
    };
    const apply_case cases[] = {
        {"the service, started on the second try", {"local_internal:", "pipe:x"}, CONFIG_WIZARD_KIND_SERVICE, true,
         false, {false, true}, {false, true}, {"pipe:x", "local:"}, {false, true}, 1, 1},
        {"the service, connected already", {"local:"}, CONFIG_WIZARD_KIND_SERVICE, true, true, {}, {true},
         {"local:"}, {}, 0, 1},
        {"no service in the rebuilt list: no message", {}, CONFIG_WIZARD_KIND_SERVICE, false, false, {}, {false},
         {"local:"}, {}, 0, 0},
        {"the server in the client", {"local:"}, CONFIG_WIZARD_KIND_IN_CLIENT, true, false, {}, {true},
         {"local_internal:"}, {}, 0, 1},
        {"a remote server", {"pipe:x"}, CONFIG_WIZARD_KIND_REMOTE, false, false, {}, {true}, {"pipe:x"}, {}, 0, 0},
    };
    for (const apply_case &c : cases) {
        SCOPED_TRACE(c.name);
        vqx_test::temp_dir dir("cfgwiz-");
        const std::string file = wizard_flow_config(dir, c.servers);
        wizard_record_host rec;
        rec.service = c.has_site ? &service : nullptr;
        rec.in_client = c.has_site ? &in_client : nullptr;
        rec.connected = c.connected;
        rec.connect_answers = c.answers;
        W wizard(nullptr, rec.host(), file);
        wizard.SetServerKind(c.kind);
        vqxw::message_box_script boxes;
        for (size_t i = 0; i < c.results.size(); ++i)
            EXPECT_EQ(wizard.ApplyServerKind(), c.results[i]) << "call " << i;
        EXPECT_EQ(wizard_file_paths(file), c.file);
        ASSERT_EQ(rec.loaded.size(), c.results.size());
        EXPECT_EQ(rec.loaded.back(), c.file);
        EXPECT_EQ(rec.connects, c.connects);
        ASSERT_EQ(boxes.boxes().size(), static_cast<size_t>(c.boxes));
        for (const auto &b : boxes.boxes())
            EXPECT_EQ(b.text, vqxw::load_string(vqxw::IDS_CONFIG_WIZARD_NO_LOCAL_SERVER));
        EXPECT_EQ(rec.reads, c.reads);
        EXPECT_EQ(cfg_get_value_at(wizard.SiteConfig().Tree(), "site", "name") != nullptr, c.reads > 0);
        const CSite *expected = c.kind == CONFIG_WIZARD_KIND_SERVICE ? rec.service
                                : c.kind == CONFIG_WIZARD_KIND_IN_CLIENT ? rec.in_client
                                                                         : nullptr;
        EXPECT_EQ(wizard.GetSite(), expected);
    }
}

// "Zakończ" on a set-up path of a local kind with the server applied: the configuration is
// written whether the server is connected or not, unless the other users' exclusive access is
// refused, which keeps the wizard open.
TEST(ConfigWizard, FinishWritesTheConfigurationOfTheAppliedServer)
{
    wizard_flow_pages pages;
    CSite site;
    struct write_case {
        const char *name;
        bool connected, exclusive;
        int writes;
        bool closes;
    };
    const write_case cases[] = {
        {"not connected: the local file is written", false, true, 1, true},
        {"connected, the others leave", true, true, 1, true},
        {"connected, access refused", true, false, 0, false},
    };
    for (const write_case &c : cases) {
        SCOPED_TRACE(c.name);
        vqx_test::temp_dir dir("cfgwiz-");
        wizard_record_host rec;
        rec.connected = c.connected;
        rec.exclusive = c.exclusive;
        W wizard(nullptr, rec.host(), wizard_flow_config(dir, {}));
        vqxw::dialog_script::run user;
        user.check(CDialogConfigWizardStepAction::kRadio[CONFIG_WIZARD_QUICK_START], true)
            .press(W::IDC_NEXT)
            .look([&site](vqxw::dialog &d) { static_cast<W &>(d).SetSite(&site); })
            .press(W::IDC_NEXT)
            .press(W::IDC_NEXT)
            .press(W::IDC_FINISH)
            .press(vqxw::IDCANCEL);
        vqxw::dialog_script script{user};
        EXPECT_EQ(wizard.DoModal(), c.closes ? W::kFinishResult : QDialog::Rejected);
        EXPECT_EQ(rec.writes, c.writes);
    }
}
