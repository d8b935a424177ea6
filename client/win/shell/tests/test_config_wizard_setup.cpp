// The configuration wizard's server set-up pages on a copy of a client configuration file: the
// server choice (names, the one row taken without a selection, 355), the installation type and
// server kind set from the wizard's state and taken back, the summary's text and its end for a
// remote server, the remote server's section in the client configuration (a new one named by
// the time, the 512-character refusal, the login kept when the user chose to be asked), and the
// checks of the devices, users and connection pages with the sheets they open (recorded by mode;
// a sheet may add what the page asks for).
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/cfg.h"
#include "controls/client_config.h"
#include "shell/config_wizard.h"
#include "shell/config_wizard_profiles.h"
#include "shell/config_wizard_setup.h"
#include "shell/shell_string_ids.h"
#include "site/site.h"
#include "site/site_config.h"
#include "site/site_list.h"
#include "site/site_texts.h"
#include "srvcfg/site_connection_dialog.h"
#include "ui/dialog.h"
#include "ui/message_box.h"
#include "ui/password_hash.h"
#include "ui/strings.h"
#include "vqx_test.h"
#include "wizard_host_fake.h"

namespace fs = std::filesystem;

namespace {

using W = CDialogConfigWizard;
using C = CDialogConfigSiteConnection;
using run = vqxw::dialog_script::run;

// A server section of the client configuration of a test.
struct cfgset_site {
    const char *path;
    const char *alias = nullptr;
    const char *login = nullptr;
    const char *password = nullptr;
};

QString cfgset_text(unsigned id) { return vqxw::load_string(id); }

std::string cfgset_value(const cfg_node_t *tree, const std::string &section, const char *key)
{
    const char *v = cfg_get_value_at(tree, section.c_str(), key);
    return v != nullptr ? v : "(none)";
}

// The names of the "site" sections of a file, in order.
std::vector<std::string> cfgset_sections(const std::string &file)
{
    CClientConfig c;
    EXPECT_EQ(c.Load(file.c_str(), false), 0);
    std::vector<std::string> names;
    for (cfg_node_t *n : SiteListSections(c.Tree()))
        names.push_back(cfg_node_name(c.Tree(), n));
    return names;
}

int cfgset_page(vqxw::dialog &d)
{
    CNewWizPage *p = static_cast<W &>(d).GetActivePage();
    return p != nullptr ? p->Id() : 0;
}

// The wizard of one test: the pages registered as the program does, the client configuration
// file with the test's servers (the wizard's copy), a site of this process that the host finds
// for either local kind (connected, its server configuration the test's rows), the basic sheet
// recorded by mode (each run may edit the copy through on_sheet), the written configuration kept.
class cfgset_rig {
public:
    explicit cfgset_rig(const std::vector<cfgset_site> &sites) : dir_("cfgset-")
    {
        ConfigWizardAddSetupPages();
        ConfigWizardAddProfilePages();
        // The mushroom house's page only where a test puts a stand-in for it.
        saved_mushroom_ = ConfigWizardPageMaker(CONFIG_WIZARD_PAGE_MUSHROOM_DEVICES);
        ConfigWizardSetPageMaker(CONFIG_WIZARD_PAGE_MUSHROOM_DEVICES, {});
        file = (dir_.path() / "vqxc.cfg").string();
        CClientConfig c;
        EXPECT_EQ(c.Load(file.c_str(), false), 0);
        int n = 0;
        for (const cfgset_site &s : sites) {
            const std::string section = "site/" + std::to_string(++n);
            EXPECT_EQ(cfg_set_string_at(c.Tree(), section.c_str(), "path", s.path), 0);
            if (s.alias != nullptr) {
                EXPECT_EQ(cfg_set_string_at(c.Tree(), section.c_str(), "alias", s.alias), 0);
            }
            if (s.login != nullptr) {
                EXPECT_EQ(cfg_set_string_at(c.Tree(), section.c_str(), "login", s.login), 0);
            }
            if (s.password != nullptr) {
                EXPECT_EQ(cfg_set_string_at(c.Tree(), section.c_str(), "password", s.password), 0);
            }
        }
        EXPECT_EQ(c.Save(true), 0);
        cfg_init(&server);
        cfg_init(&written);
        saved_sheets_ = SiteConfigSheets();
        site_config_sheets_t sheets = saved_sheets_;
        sheets.basic = [this](QWidget *, CSite &, cfg_node_t *copy, int mode) {
            sheet_modes.push_back(mode);
            if (on_sheet)
                on_sheet(copy, mode);
            return true;
        };
        SiteSetConfigSheets(sheets);
    }
    ~cfgset_rig()
    {
        SiteSetConfigSheets(saved_sheets_);
        ConfigWizardSetPageMaker(CONFIG_WIZARD_PAGE_MUSHROOM_DEVICES, saved_mushroom_);
        cfg_destroy(&server);
        cfg_destroy(&written);
    }
    cfgset_rig(const cfgset_rig &) = delete;
    cfgset_rig &operator=(const cfgset_rig &) = delete;

    config_wizard_host_t host()
    {
        config_wizard_host_t h = clientwin_test::wizard_host_without_sites();
        h.find_site = [this](int) { return &site; };
        h.is_connected = [](CSite *) { return true; };
        h.read_config = [this](CSite *, cfg_node_t *out, QWidget *) { return cfg_copy(out, &server) == 0; };
        h.write_config = [this](CSite *, const cfg_node_t *config, QWidget *) {
            ++writes;
            return cfg_copy(&written, config) == 0;
        };
        return h;
    }

    std::string file;
    CSite site;
    cfg_node_t server; // what the site's server configuration holds
    cfg_node_t written;
    int writes = 0;
    std::vector<int> sheet_modes;
    std::function<void(cfg_node_t *copy, int mode)> on_sheet;

private:
    vqx_test::temp_dir dir_;
    site_config_sheets_t saved_sheets_;
    config_wizard_page_maker_t saved_mushroom_;
};

// A stand-in for the mushroom house's page.
class cfgset_mushroom_page : public CNewWizPage {
public:
    explicit cfgset_mushroom_page(W &wizard) : CNewWizPage(CONFIG_WIZARD_PAGE_MUSHROOM_DEVICES), wizard_(wizard) {}
    int OnWizardNext() override { return wizard_.GetNextPage(Id()); }
    int OnWizardBack() override { return wizard_.GetPrevPage(); }

private:
    W &wizard_;
};

// The rows of an account of the server configuration.
void cfgset_user(cfg_node_t *tree, int n, const char *login, const char *rights, bool complete = true)
{
    const std::string section = "user/" + std::to_string(n);
    cfg_set_string_at(tree, section.c_str(), "login", login);
    cfg_set_string_at(tree, section.c_str(), "rights", rights);
    cfg_set_string_at(tree, section.c_str(), "name", login);
    if (complete)
        cfg_set_string_at(tree, section.c_str(), "password", "x");
}

} // namespace

// "zmiana konfiguracji istniejącego serwera": the list of the client's servers, the server taken
// and the type page that follows set from its path.
TEST(ConfigWizardSetup, TheServerChoiceTakesTheChosenOrTheOnlyServer)
{
    struct choice_case {
        const char *name;
        std::vector<cfgset_site> sites;
        int select; // -1 none
        int page;   // shown after "Dalej >"
        QString box;
        const char *path;
        int type_radio; // the type page's checked radio, 0 none
        bool mushroom_page = false;
    };
    const choice_case cases[] = {
        {"one server without a name, none selected", {{"local:"}}, -1, CONFIG_WIZARD_PAGE_TYPE, QString(), "local:", 2258},
        {"two servers, none selected", {{"local:", "Hala"}, {"inet:tcp/192.0.2.1", "Biuro"}}, -1,
         CONFIG_WIZARD_PAGE_SITE, cfgset_text(355), nullptr, 0},
        {"the remote one of two selected", {{"local:", "Hala"}, {"inet:tcp/192.0.2.1", "Biuro"}}, 1,
         CONFIG_WIZARD_PAGE_SERVER_VIEWER, QString(), "inet:tcp/192.0.2.1", 0},
        {"a demonstration server", {{"demo:", "Pokaz"}}, 0, CONFIG_WIZARD_PAGE_TYPE, QString(), "demo:", 2261},
        {"with the mushroom house's page", {{"local_internal:", "Hala"}}, -1, CONFIG_WIZARD_PAGE_TYPE, QString(),
         "local_internal:", 2258, true},
    };
    for (const choice_case &c : cases) {
        SCOPED_TRACE(c.name);
        cfgset_rig rig(c.sites);
        if (c.mushroom_page) {
            ConfigWizardSetPageMaker(CONFIG_WIZARD_PAGE_MUSHROOM_DEVICES,
                                     [](W &w) { return std::make_unique<cfgset_mushroom_page>(w); });
        }
        W wizard(nullptr, rig.host(), rig.file);
        QStringList names, addresses;
        int page = 0, checked = 0;
        bool demo_enabled = true, mushroom_enabled = true;
        run user;
        user.check(CDialogConfigWizardStepAction::kRadio[CONFIG_WIZARD_CHANGE_SERVER], true)
            .press(W::IDC_NEXT)
            .look([&](vqxw::dialog &d) {
                QTreeWidget *list = d.Control<QTreeWidget>(CDialogConfigWizardStepSite::IDC_LIST);
                ASSERT_NE(list, nullptr);
                for (int r = 0; r < list->topLevelItemCount(); ++r) {
                    names << list->topLevelItem(r)->text(0);
                    addresses << list->topLevelItem(r)->text(1);
                }
                if (c.select >= 0)
                    list->topLevelItem(c.select)->setSelected(true);
            })
            .press(W::IDC_NEXT)
            .look([&](vqxw::dialog &d) {
                page = cfgset_page(d);
                if (page != CONFIG_WIZARD_PAGE_TYPE)
                    return;
                for (unsigned id : CDialogConfigWizardStepType::kRadio)
                    if (d.Control<QRadioButton>(id)->isChecked())
                        checked = static_cast<int>(id);
                demo_enabled = d.Control<QRadioButton>(2261)->isEnabled();
                mushroom_enabled = d.Control<QRadioButton>(2259)->isEnabled();
            })
            .press(vqxw::IDCANCEL);
        vqxw::dialog_script script{user};
        vqxw::message_box_script boxes;
        wizard.DoModal();
        ASSERT_EQ(names.size(), static_cast<qsizetype>(c.sites.size()));
        for (size_t i = 0; i < c.sites.size(); ++i) {
            EXPECT_EQ(names[i], c.sites[i].alias != nullptr ? QString::fromUtf8(c.sites[i].alias) : cfgset_text(1664));
            EXPECT_EQ(addresses[i], GetAddressText(c.sites[i].path));
        }
        EXPECT_EQ(page, c.page);
        if (c.box.isEmpty()) {
            EXPECT_TRUE(boxes.boxes().empty());
        } else {
            ASSERT_EQ(boxes.boxes().size(), 1u);
            EXPECT_EQ(boxes.boxes()[0].text, c.box);
        }
        EXPECT_STREQ(wizard.GetSitePath(), c.path);
        EXPECT_EQ(checked, c.type_radio);
        if (page == CONFIG_WIZARD_PAGE_TYPE) {
            EXPECT_FALSE(demo_enabled);
            // "Pieczarkarnia" leads through the mushroom house's page: offered only with it.
            EXPECT_EQ(mushroom_enabled, c.mushroom_page);
        }
    }
}

// "dodanie nowego serwera" on a client without servers: the type and the kind as chosen, the
// summary's text; back from the summary the kind page shows the kind taken; a client
// installation goes to the remote server page.
TEST(ConfigWizardSetup, TheTypeAndKindChoicesLeadToTheirSummary)
{
    struct type_case {
        const char *name;
        unsigned type_radio;
        unsigned kind_radio; // 0: the kind page is not reached
        int page;            // after the type page or, with a kind, after the kind page
        int kind;
        QString summary;
    };
    const QString head = cfgset_text(2148) + QLatin1Char('\n');
    const type_case cases[] = {
        {"devices, local service", 2258, 2259, CONFIG_WIZARD_PAGE_SERVER_SUMMARY, CONFIG_WIZARD_KIND_SERVICE,
         head + QStringLiteral("Klient + serwer jako usługa\n")},
        {"devices, in the client", 2258, 2260, CONFIG_WIZARD_PAGE_SERVER_SUMMARY, CONFIG_WIZARD_KIND_IN_CLIENT,
         head + QStringLiteral("Bezpośrednia obsługa lokalnego serwera\n")},
        {"a client of another computer", 2260, 0, CONFIG_WIZARD_PAGE_SERVER_VIEWER, CONFIG_WIZARD_KIND_SERVICE,
         QString()},
    };
    for (const type_case &c : cases) {
        SCOPED_TRACE(c.name);
        cfgset_rig rig({});
        W wizard(nullptr, rig.host(), rig.file);
        int type_checked = 0, kind_checked = -1, kind_after_back = -1, page = 0;
        QString summary;
        bool next_on = false, finish_on = true;
        // The kind page's radios by the active page: the type page has radios of the same ids.
        auto kind_radio = [](vqxw::dialog &d, unsigned id) {
            return static_cast<W &>(d).GetActivePage()->Control<QRadioButton>(id);
        };
        auto kind_shown = [&](vqxw::dialog &d) {
            for (int k = 0; k < 2; ++k)
                if (kind_radio(d, CDialogConfigWizardStepServer::kRadio[k])->isChecked())
                    return k;
            return -1;
        };
        run user;
        user.check(CDialogConfigWizardStepAction::kRadio[CONFIG_WIZARD_ADD_SERVER], true)
            .press(W::IDC_NEXT)
            .look([&](vqxw::dialog &d) {
                for (unsigned id : CDialogConfigWizardStepType::kRadio)
                    if (d.Control<QRadioButton>(id)->isChecked())
                        type_checked = static_cast<int>(id);
            })
            .check(c.type_radio, true)
            .press(W::IDC_NEXT);
        if (c.kind_radio != 0) {
            user.look([&](vqxw::dialog &d) {
                    kind_checked = kind_shown(d);
                    kind_radio(d, c.kind_radio)->setChecked(true);
                })
                .press(W::IDC_NEXT)
                .press(W::IDC_BACK) // from the summary: the kind page shows the kind taken
                .look([&](vqxw::dialog &d) { kind_after_back = kind_shown(d); })
                .press(W::IDC_NEXT);
        }
        user.look([&](vqxw::dialog &d) {
                page = cfgset_page(d);
                if (auto *text = d.Control<QLabel>(CDialogConfigWizardStepServerSummary::IDC_TEXT))
                    summary = text->text();
                next_on = static_cast<W &>(d).NextButton()->isEnabled();
                finish_on = static_cast<W &>(d).FinishButton()->isEnabled();
            })
            .press(vqxw::IDCANCEL);
        vqxw::dialog_script script{user};
        vqxw::message_box_script boxes;
        wizard.DoModal();
        EXPECT_TRUE(boxes.boxes().empty());
        // A new server on a client without one is set up as a server with devices.
        EXPECT_EQ(type_checked, 2258);
        EXPECT_EQ(page, c.page);
        if (c.kind_radio != 0) {
            EXPECT_EQ(kind_checked, CONFIG_WIZARD_KIND_SERVICE);
            EXPECT_EQ(kind_after_back, c.kind);
            EXPECT_EQ(wizard.GetServerKind(), c.kind);
            EXPECT_EQ(summary, c.summary);
            EXPECT_TRUE(next_on);
            EXPECT_FALSE(finish_on);
        }
    }
}

// "Zdalny serwer": what the connection dialog's OK writes into the wizard's client
// configuration, and where "Dalej >" leads then; a remote server's summary ends the wizard and
// "Zakończ" saves the client configuration.
TEST(ConfigWizardSetup, TheRemoteServerPageWritesItsSiteSection)
{
    const std::string digest = MakePasswordHash("haslo-oli");
    const QString long_path(512, QLatin1Char('p')), fits(511, QLatin1Char('p'));
    struct remote_case {
        const char *name;
        std::vector<cfgset_site> sites; // with one, the change-server path on it; else add server
        run dialog;
        QString box;             // the first box (empty: none)
        bool at_summary;         // "Dalej >" reached the summary
        const char *path;        // the server section's path afterwards (nullptr: no new section)
        const char *login;       // its login ("(none)": none)
        const char *password;    // its password digest
        int connect;
    };
    auto other = [](const QString &path) {
        run r;
        r.check(C::IDC_KIND_OTHER, true).fill(C::IDC_OTHER, path);
        return r;
    };
    const std::string fits_path = fits.toStdString();
    const remote_case cases[] = {
        {"cancelled", {}, run().press(vqxw::IDCANCEL), cfgset_text(2514), false, nullptr, "(none)", "(none)", 0},
        {"a path of 512 characters", {}, other(long_path).press(vqxw::IDOK), long_path, false, nullptr, "(none)",
         "(none)", 0},
        {"511 characters, asked each time", {}, other(fits).check(C::IDC_ASK, true).press(vqxw::IDOK), QString(), true,
         fits_path.c_str(), "(none)", "(none)", 0},
        {"the login remembered, connected at start", {},
         other(QStringLiteral("inet:tcp/192.0.2.5"))
             .check(C::IDC_REMEMBER, true)
             .fill(C::IDC_LOGIN, QStringLiteral("ola"))
             .fill(C::IDC_PASSWORD, QStringLiteral("haslo-oli"))
             .check(C::IDC_AT_START, true)
             .press(vqxw::IDOK),
         QString(), true, "inet:tcp/192.0.2.5", "ola", digest.c_str(), 1},
        {"a known server asked each time keeps its stored login",
         {{"inet:tcp/192.0.2.1", "Biuro", "ola", digest.c_str()}},
         run()
             .look([](vqxw::dialog &d) {
                 EXPECT_TRUE(d.Control<QRadioButton>(C::IDC_REMEMBER)->isChecked());
                 EXPECT_EQ(d.Control<QLineEdit>(C::IDC_LOGIN)->text(), QStringLiteral("ola"));
             })
             .check(C::IDC_ASK, true)
             .press(vqxw::IDOK),
         QString(), true, "inet:tcp/192.0.2.1", "ola", digest.c_str(), 0},
    };
    for (const remote_case &c : cases) {
        SCOPED_TRACE(c.name);
        cfgset_rig rig(c.sites);
        W wizard(nullptr, rig.host(), rig.file);
        const bool known = !c.sites.empty();
        bool back_on = true, next_on = true, finish_on = false;
        int page = 0;
        run user;
        user.check(CDialogConfigWizardStepAction::kRadio[known ? CONFIG_WIZARD_CHANGE_SERVER : CONFIG_WIZARD_ADD_SERVER],
                   true)
            .press(W::IDC_NEXT);
        if (known)
            user.press(W::IDC_NEXT); // the one server
        else
            user.check(2260, true).press(W::IDC_NEXT); // "Klient - podgląd danych ..."
        user.press(CDialogConfigWizardStepServerViewer::IDC_REMOTE)
            .press(W::IDC_NEXT)
            .look([&](vqxw::dialog &d) {
                auto &w = static_cast<W &>(d);
                page = cfgset_page(d);
                back_on = w.BackButton()->isEnabled();
                next_on = w.NextButton()->isEnabled();
                finish_on = w.FinishButton()->isEnabled();
            })
            .press(c.at_summary ? W::IDC_FINISH : static_cast<unsigned>(vqxw::IDCANCEL));
        vqxw::dialog_script script{user, c.dialog};
        vqxw::message_box_script boxes;
        const int result = wizard.DoModal();
        EXPECT_EQ(script.left(), 0u);
        if (c.box.isEmpty()) {
            EXPECT_TRUE(boxes.boxes().empty()) << boxes.boxes().front().text.toStdString();
        } else {
            ASSERT_FALSE(boxes.boxes().empty());
            EXPECT_TRUE(boxes.boxes()[0].text.contains(c.box)) << boxes.boxes()[0].text.toStdString();
        }
        const std::vector<std::string> sections = cfgset_sections(rig.file);
        if (!c.at_summary) {
            // Nothing written; "Dalej >" refused with 2514 at the end.
            EXPECT_EQ(page, CONFIG_WIZARD_PAGE_SERVER_VIEWER);
            EXPECT_EQ(boxes.boxes().back().text, cfgset_text(2514));
            EXPECT_EQ(wizard.GetSitePath(), nullptr);
            EXPECT_TRUE(sections.empty());
            continue;
        }
        EXPECT_EQ(result, CNewWizDialog::kFinishResult);
        EXPECT_EQ(page, CONFIG_WIZARD_PAGE_SERVER_SUMMARY);
        EXPECT_FALSE(back_on);
        EXPECT_FALSE(next_on);
        EXPECT_TRUE(finish_on);
        EXPECT_EQ(wizard.GetServerKind(), CONFIG_WIZARD_KIND_REMOTE);
        EXPECT_STREQ(wizard.GetSitePath(), c.path);
        // "Zakończ" saved the section to the file; a new one is named by the time.
        ASSERT_EQ(sections.size(), 1u);
        if (!known) {
            EXPECT_GT(std::stoll(sections[0]), 1700000000LL);
        }
        CClientConfig saved;
        ASSERT_EQ(saved.Load(rig.file.c_str(), false), 0);
        const std::string s = "site/" + sections[0];
        EXPECT_EQ(cfgset_value(saved.Tree(), s, "path"), c.path);
        EXPECT_EQ(cfgset_value(saved.Tree(), s, "connect"), std::to_string(c.connect));
        EXPECT_EQ(cfgset_value(saved.Tree(), s, "login"), c.login);
        EXPECT_EQ(cfgset_value(saved.Tree(), s, "password"), c.password);
        EXPECT_EQ(rig.writes, 0); // a remote server's configuration is not written
    }
}

// The pages past the summary, each shown with the wizard's state of the case: whether "Dalej >"
// leaves, which box comes with which answer, which sheet opens.
TEST(ConfigWizardSetup, TheServerPagesCheckTheConfigurationBeforeTheyAreLeft)
{
    struct check_case {
        const char *name;
        int page;
        int setup_type;
        int kind;
        std::function<void(cfg_node_t *)> server; // the configuration copy's rows
        std::vector<int> answers;
        std::vector<QString> boxes;
        std::vector<int> sheets; // the modes opened
        int next;                // the page shown afterwards (the page itself: it stays)
    };
    auto device = [](cfg_node_t *t) { cfg_set_string_at(t, "device/1", "name", "Piec"); };
    auto admins = [](cfg_node_t *t) { cfgset_user(t, 1, "adm", "a"); };
    auto operators = [](cfg_node_t *t) {
        cfgset_user(t, 1, "adm", "a");
        cfgset_user(t, 2, "ola", "w");
    };
    auto incomplete = [](cfg_node_t *t) {
        cfgset_user(t, 1, "adm", "a");
        cfgset_user(t, 2, "ola", "w", false);
    };
    auto none = [](cfg_node_t *) {};
    const QString q_devices = cfgset_text(2161), q_users = cfgset_text(2162), q_conn = cfgset_text(2163);
    const check_case cases[] = {
        {"quick start without devices", CONFIG_WIZARD_PAGE_DEVICES, CONFIG_WIZARD_SETUP_QUICK,
         CONFIG_WIZARD_KIND_SERVICE, none, {}, {cfgset_text(2762)}, {3}, CONFIG_WIZARD_PAGE_DEVICES},
        {"quick start with a device", CONFIG_WIZARD_PAGE_DEVICES, CONFIG_WIZARD_SETUP_QUICK, CONFIG_WIZARD_KIND_SERVICE,
         device, {}, {}, {}, CONFIG_WIZARD_PAGE_FINISH},
        {"no devices, the devices wanted", CONFIG_WIZARD_PAGE_DEVICES, CONFIG_WIZARD_SETUP_DEVICES,
         CONFIG_WIZARD_KIND_SERVICE, none, {vqxw::IDYES}, {q_devices}, {3}, CONFIG_WIZARD_PAGE_DEVICES},
        {"no devices, none wanted", CONFIG_WIZARD_PAGE_DEVICES, CONFIG_WIZARD_SETUP_DEVICES,
         CONFIG_WIZARD_KIND_SERVICE, none, {vqxw::IDNO}, {q_devices}, {}, CONFIG_WIZARD_PAGE_USERS},
        {"only administrators, users wanted", CONFIG_WIZARD_PAGE_USERS, CONFIG_WIZARD_SETUP_DEVICES,
         CONFIG_WIZARD_KIND_IN_CLIENT, admins, {vqxw::IDYES}, {q_users}, {2}, CONFIG_WIZARD_PAGE_USERS},
        {"only administrators, none wanted", CONFIG_WIZARD_PAGE_USERS, CONFIG_WIZARD_SETUP_DEVICES,
         CONFIG_WIZARD_KIND_IN_CLIENT, admins, {vqxw::IDNO}, {q_users}, {}, CONFIG_WIZARD_PAGE_FINISH},
        {"an operator's complete account", CONFIG_WIZARD_PAGE_USERS, CONFIG_WIZARD_SETUP_DEVICES,
         CONFIG_WIZARD_KIND_SERVICE, operators, {}, {}, {}, CONFIG_WIZARD_PAGE_SERVER_CONNECTION},
        {"an operator's account without a password is dropped", CONFIG_WIZARD_PAGE_USERS, CONFIG_WIZARD_SETUP_DEVICES,
         CONFIG_WIZARD_KIND_REMOTE, incomplete, {vqxw::IDNO}, {q_users}, {}, CONFIG_WIZARD_PAGE_FINISH},
        {"the connection without operators", CONFIG_WIZARD_PAGE_SERVER_CONNECTION, CONFIG_WIZARD_SETUP_DEVICES,
         CONFIG_WIZARD_KIND_SERVICE, admins, {}, {}, {}, CONFIG_WIZARD_PAGE_FINISH},
        {"the connection with an operator, not now", CONFIG_WIZARD_PAGE_SERVER_CONNECTION, CONFIG_WIZARD_SETUP_DEVICES,
         CONFIG_WIZARD_KIND_SERVICE, operators, {vqxw::IDNO}, {q_conn}, {}, CONFIG_WIZARD_PAGE_FINISH},
    };
    for (const check_case &c : cases) {
        SCOPED_TRACE(c.name);
        cfgset_rig rig({});
        W wizard(nullptr, rig.host(), rig.file);
        int next = 0;
        run user;
        user.look([&](vqxw::dialog &d) {
                auto &w = static_cast<W &>(d);
                w.SetSetupType(c.setup_type);
                w.SetServerKind(c.kind);
                w.SetSite(&rig.site);
                c.server(w.SiteConfig().Tree());
                ASSERT_TRUE(w.ActivatePage(w.FindPage(c.page)));
            })
            .press(W::IDC_NEXT)
            .look([&](vqxw::dialog &d) { next = cfgset_page(d); })
            .press(vqxw::IDCANCEL);
        vqxw::dialog_script script{user};
        vqxw::message_box_script boxes;
        for (int a : c.answers)
            boxes.push(a);
        wizard.DoModal();
        EXPECT_EQ(next, c.next);
        std::vector<QString> shown;
        for (const auto &b : boxes.boxes())
            shown.push_back(b.text);
        EXPECT_EQ(shown, c.boxes);
        EXPECT_EQ(rig.sheet_modes, c.sheets);
        EXPECT_EQ(boxes.left(), 0u);
        if (std::string(c.name).find("dropped") != std::string::npos) {
            EXPECT_EQ(cfg_find_node(wizard.SiteConfig().Tree(), nullptr, "user/2"), nullptr);
        }
    }
}

// The whole set-up of a local service on a client without servers: the summary applies the
// kind (the client's "local:" entry, the server's configuration read), the general settings,
// devices and users sheets add what the pages ask for, the connection's question is asked once
// and its dialog remembers the login in the "local:" entry; "Zakończ" writes the configuration
// the sheets made.
TEST(ConfigWizardSetup, ALocalServiceIsSetUpThroughEveryPage)
{
    cfgset_rig rig({});
    cfgset_user(&rig.server, 1, "adm", "a");
    ASSERT_EQ(cfg_set_string_at(&rig.server, "site", "name", "Kotłownia"), 0);
    ASSERT_TRUE(rig.site.Init("Kotłownia", nullptr, "local:", nullptr, nullptr, SITE_CONNECT_AT_START, false));
    rig.on_sheet = [](cfg_node_t *copy, int mode) {
        if (mode == 1)
            cfg_set_string_at(copy, "site", "name", "Hala");
        if (mode == 3)
            cfg_set_string_at(copy, "device/1", "name", "Piec");
        if (mode == 2)
            cfgset_user(copy, 2, "ola", "w");
    };
    W wizard(nullptr, rig.host(), rig.file);
    std::vector<int> pages;
    auto page = [&](vqxw::dialog &d) { pages.push_back(cfgset_page(d)); };
    const std::string digest = MakePasswordHash("haslo-oli");
    run user;
    user.check(CDialogConfigWizardStepAction::kRadio[CONFIG_WIZARD_ADD_SERVER], true)
        .press(W::IDC_NEXT)
        .look(page)
        .press(W::IDC_NEXT) // a server with devices
        .look(page)
        .press(W::IDC_NEXT) // as a local service
        .look(page)
        .press(W::IDC_NEXT) // applied
        .look(page)
        .press(W::IDC_BACK) // the pages before the summary are out of reach
        .look(page)
        .look([](vqxw::dialog &d) { EXPECT_FALSE(static_cast<W &>(d).BackButton()->isEnabled()); })
        .press(CDialogConfigWizardStepServerGeneral::IDC_GENERAL)
        .press(W::IDC_NEXT)
        .look(page)
        .press(W::IDC_NEXT) // 2161: Yes, the devices sheet
        .press(W::IDC_NEXT)
        .look(page)
        .press(W::IDC_NEXT) // 2162: Yes, the users sheet
        .press(W::IDC_NEXT)
        .look(page)
        .press(W::IDC_NEXT) // 2163: Yes, the connection dialog
        .press(W::IDC_NEXT) // not asked again
        .look(page)
        .press(W::IDC_FINISH);
    run connection;
    connection.look([](vqxw::dialog &d) { EXPECT_FALSE(d.Control<QRadioButton>(C::IDC_REMEMBER)->isChecked()); })
        .check(C::IDC_REMEMBER, true)
        .fill(C::IDC_LOGIN, QStringLiteral("ola"))
        .fill(C::IDC_PASSWORD, QStringLiteral("haslo-oli"))
        .press(vqxw::IDOK);
    vqxw::dialog_script script{user, connection};
    vqxw::message_box_script boxes{vqxw::IDYES, vqxw::IDYES, vqxw::IDYES};
    EXPECT_EQ(wizard.DoModal(), CNewWizDialog::kFinishResult);
    EXPECT_EQ(script.left(), 0u);
    EXPECT_EQ(pages, (std::vector<int>{CONFIG_WIZARD_PAGE_TYPE, CONFIG_WIZARD_PAGE_SERVER,
                                       CONFIG_WIZARD_PAGE_SERVER_SUMMARY, CONFIG_WIZARD_PAGE_SERVER_GENERAL,
                                       CONFIG_WIZARD_PAGE_SERVER_GENERAL, CONFIG_WIZARD_PAGE_DEVICES, CONFIG_WIZARD_PAGE_USERS,
                                       CONFIG_WIZARD_PAGE_SERVER_CONNECTION, CONFIG_WIZARD_PAGE_FINISH}));
    std::vector<QString> asked;
    for (const auto &b : boxes.boxes())
        asked.push_back(b.text);
    EXPECT_EQ(asked, (std::vector<QString>{cfgset_text(2161), cfgset_text(2162), cfgset_text(2163)}));
    EXPECT_EQ(rig.sheet_modes, (std::vector<int>{1, 3, 2}));
    // The server's configuration as the sheets left it, written once.
    EXPECT_EQ(rig.writes, 1);
    EXPECT_EQ(cfgset_value(&rig.written, "site", "name"), "Hala");
    EXPECT_EQ(cfgset_value(&rig.written, "device/1", "name"), "Piec");
    EXPECT_EQ(cfgset_value(&rig.written, "user/2", "login"), "ola");
    // The client's one server: the local service, connected at start, with the login.
    const std::vector<std::string> sections = cfgset_sections(rig.file);
    ASSERT_EQ(sections.size(), 1u);
    CClientConfig saved;
    ASSERT_EQ(saved.Load(rig.file.c_str(), false), 0);
    const std::string s = "site/" + sections[0];
    EXPECT_EQ(cfgset_value(saved.Tree(), s, "path"), "local:");
    EXPECT_EQ(cfgset_value(saved.Tree(), s, "connect"), "1");
    EXPECT_EQ(cfgset_value(saved.Tree(), s, "login"), "ola");
    EXPECT_EQ(cfgset_value(saved.Tree(), s, "password"), digest);
}
