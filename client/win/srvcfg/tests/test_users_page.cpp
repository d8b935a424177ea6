// The users page and the user dialog: new and edited accounts with their salted passwords and
// device rights, the refusals of the dialog's OK and of the page's rules, the incomplete
// accounts dropped and the filter.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTreeWidget>

#include <functional>
#include <string>
#include <vector>

#include "common/password.h"
#include "srvcfg/config_site_link.h"
#include "srvcfg/site_config_tree.h"
#include "srvcfg/site_users_page.h"
#include "srvcfg/srvcfg_string_ids.h"
#include "srvcfg/user_dialog.h"
#include "ui/message_box.h"
#include "ui/password_hash.h"
#include "ui/property_sheet.h"
#include "ui/strings.h"

namespace {

using run = vqxw::dialog_script::run;

std::string users_value(CSiteConfig &config, const std::string &section, const char *key)
{
    const char *v = cfg_get_value_at(config.Tree(), section.c_str(), key);
    return v != nullptr ? v : "<none>";
}

// The helper returns void because ASSERT_EQ needs that. A failed ASSERT leaves only this helper:
// the calling test is marked failed but runs on, so later failures in the same test may just
// follow from this one.
void users_set(CSiteConfig &config, const std::string &section, const char *key, const char *value)
{
    ASSERT_EQ(cfg_set_string_at(config.Tree(), section.c_str(), key, value), 0);
}

// An account of the configuration with a stored salted password.
void users_account(CSiteConfig &config, const char *n, const char *login, const char *rights,
                   const char *password = "haslo123")
{
    // The section name and the "id" value are the same text here, which is also how the dialog
    // names a new account.
    const std::string s = std::string("user/") + n;
    std::string stored;
    // Hashing takes two steps, as in the dialog's OnOK: MakePasswordHash makes a digest, and
    // password_hash_make turns the digest into the salted form. The 1000 stands where the dialog
    // passes PASSWORD_HASH_ITERATIONS.
    ASSERT_TRUE(password_hash_make(MakePasswordHash(password).c_str(), 1000, &stored));
    users_set(config, s, "login", login);
    // The full name contains the login, so "Pan adm" matches a filter for "adm" as well. A test
    // that wants a match by login alone must overwrite the name afterwards.
    users_set(config, s, "name", (std::string("Pan ") + login).c_str());
    users_set(config, s, "password", stored.c_str());
    users_set(config, s, "rights", rights);
    users_set(config, s, "id", n);
}

// The devices 5 ("Piec", inputs 1 and 2 on the site) and 7 ("Hala") of a configuration.
void users_devices(CSiteConfig &config)
{
    // Section numbers and ids differ on purpose of the checks: section 10 holds id 5. A right
    // written with the section number instead of the id would give "10:0:0" and fail the expected
    // "5:0:0".
    users_set(config, "device/10", "name", "Piec");
    users_set(config, "device/10", "type", "ZT652");
    users_set(config, "device/10", "id", "5");
    users_set(config, "device/11", "name", "Hala");
    users_set(config, "device/11", "type", "K480");
    users_set(config, "device/11", "id", "7");
    // This device has no "id". FillDevices reads the missing id as 0 and passes over the node, so
    // "Bez id" must not turn up among the rows.
    users_set(config, "device/12", "name", "Bez id");
    users_set(config, "device/12", "type", "K480");
}

// The fixture installs a site link for each test and puts an empty one back afterwards. The link
// is shared state outside the fixture, so a test that sets its own link must do so after SetUp and
// can rely on TearDown to remove it.
class SrvCfgUsers : public ::testing::Test {
  protected:
    void SetUp() override
    {
        srvcfg_site_link_t link;
        // The callback ignores the site pointer and knows inputs for id 5 only. Other ids get an
        // empty vector, so "Hala" with id 7 has a single row for the whole device.
        link.device_inputs = [](CSite *, int id) {
            std::vector<std::pair<int, std::string>> inputs;
            if (id == 5)
                inputs = {{1, "T1"}, {2, "T2"}};
            return inputs;
        };
        SrvCfgSetSiteLink(link);
    }
    void TearDown() override { SrvCfgSetSiteLink({}); }
    // The dialog asks the link for inputs only when the site is not null, so the tests need some
    // address to pass. It points at an int, not at a CSite, and may therefore only be handed on
    // and compared with null.
    CSite *site() { return reinterpret_cast<CSite *>(&dummy_); }

    int dummy_ = 0;
};

// Runs the dialog without a section, which makes it a new account. The first look records the
// state before any input, the following steps fill the form, and the checks after DoModal read the
// configuration back.
TEST_F(SrvCfgUsers, ANewAccountGetsASaltedPasswordAndItsDeviceRights)
{
    CSiteConfig config;
    users_devices(config);
    CDialogConfigUser dialog;
    dialog.SetConfig(&config, site());
    QStringList rows;
    bool rights_blocked = false, all_devices = false, list_enabled = true, masked = false;
    run user;
    // This look must come before the fills and the cleared check box, because it records the
    // defaults: blocked rights, all devices ticked and therefore a disabled device list.
    user.look([&](vqxw::dialog &d) {
        auto *list = d.Control<QTreeWidget>(CDialogConfigUser::IDC_DEVICES);
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            rows << list->topLevelItem(i)->text(0);
        rights_blocked = d.Control<QRadioButton>(CDialogConfigUser::IDC_RIGHTS_BLOCKED)->isChecked();
        all_devices = d.Control<QCheckBox>(CDialogConfigUser::IDC_ALL_DEVICES)->isChecked();
        list_enabled = list->isEnabled();
        masked = d.Control<QLineEdit>(CDialogConfigUser::IDC_PASSWORD)->echoMode() == QLineEdit::Password &&
                 d.Control<QLineEdit>(CDialogConfigUser::IDC_PASSWORD2)->echoMode() == QLineEdit::Password;
    });
    user.fill(CDialogConfigUser::IDC_LOGIN, QStringLiteral("ola"))
        .fill(CDialogConfigUser::IDC_NAME, QStringLiteral("Ola Nowak"))
        .fill(CDialogConfigUser::IDC_PASSWORD, QStringLiteral("zielona12"))
        .fill(CDialogConfigUser::IDC_PASSWORD2, QStringLiteral("zielona12"))
        .check(CDialogConfigUser::IDC_ALL_DEVICES, false)
        .look([](vqxw::dialog &d) {
            // The whole of device 5 and its input 2.
            auto *list = d.Control<QTreeWidget>(CDialogConfigUser::IDC_DEVICES);
            // The rows are 0 Piec, 1 Piec/T1, 2 Piec/T2 and 3 Hala, so indexes 0 and 2 are the
            // whole of device 5 and its input 2. The others have to be unticked explicitly, since
            // a new account starts with every row ticked.
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                list->topLevelItem(i)->setCheckState(1, i == 0 || i == 2 ? Qt::Checked : Qt::Unchecked);
        })
        .press(vqxw::IDOK);
    vqxw::dialog_script script{user};
    // The box script stands ready before DoModal so that a refusal would be recorded. An empty
    // list afterwards shows that OK went through without a message.
    vqxw::message_box_script boxes;
    ASSERT_EQ(dialog.DoModal(), vqxw::IDOK);
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_EQ(rows, (QStringList{QStringLiteral("Piec"), QStringLiteral("Piec/T1"), QStringLiteral("Piec/T2"),
                                 QStringLiteral("Hala")}));
    EXPECT_TRUE(rights_blocked);
    EXPECT_TRUE(all_devices);
    EXPECT_FALSE(list_enabled);
    EXPECT_TRUE(masked);
    // Section() is read after DoModal because the dialog picks the number of a new account only
    // when it initialises.
    const std::string s = "user/" + dialog.Section();
    EXPECT_EQ(users_value(config, s, "login"), "ola");
    EXPECT_EQ(users_value(config, s, "name"), "Ola Nowak");
    EXPECT_EQ(users_value(config, s, "id"), dialog.Section());
    // The rights were not touched, so the first button stays chosen and its letter is stored.
    EXPECT_EQ(users_value(config, s, "rights"), "n");
    EXPECT_EQ(users_value(config, s, "invalid_password"), "0");
    EXPECT_NE(users_value(config, s, "created"), "<none>");
    const std::string stored = users_value(config, s, "password");
    // rfind with position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(stored.rfind("pbkdf2-sha256$", 0), 0u) << stored;
    bool plain = true;
    // The flag starts as true and has to come back false, which proves that the match was made
    // against the salted form and not against a plain digest.
    EXPECT_TRUE(password_hash_matches(stored.c_str(), MakePasswordHash("zielona12").c_str(), &plain));
    EXPECT_FALSE(plain);
    // Two device rights of the account: the whole device 5 and its input 2.
    std::vector<std::string> rights;
    cfg_iter_t it;
    ASSERT_TRUE(cfg_children_begin(config.Tree(), "dev_rights", &it));
    // Each entry is written as user:device:input:type. A whole device has input 0 and type 0, an
    // input has its own number and type 1, so the two ticked rows give "5:0:0" and "5:2:1" after
    // the account's id.
    while (auto *node = static_cast<cfg_node_t *>(cfg_iter_next_item(&it)))
        rights.push_back(std::string(cfg_get_value(config.Tree(), node, "user")) + ":" +
                         cfg_get_value(config.Tree(), node, "device") + ":" +
                         cfg_get_value(config.Tree(), node, "input") + ":" +
                         cfg_get_value(config.Tree(), node, "type"));
    EXPECT_EQ(rights, (std::vector<std::string>{dialog.Section() + ":5:0:0", dialog.Section() + ":5:2:1"}));
}

// Each case edits account 100, types one password into both fields and presses OK. The stored text
// and its "created" time must change together or not at all.
TEST_F(SrvCfgUsers, RetypingTheSamePasswordKeepsItAndItsTime)
{
    struct retype_case {
        const char *name;
        const char *stored; // the stored form: "salted", "plain" (an older digest) or a text
        const char *typed;
        bool kept;
    };
    // The plain digest counts as kept because the dialog compares with password_hash_matches,
    // which accepts both forms. The row of asterisks matches no digest and is replaced, and an
    // empty field on an edit leaves the stored password alone.
    const retype_case cases[] = {
        {"salted, the same", "salted", "haslo123", true},
        {"older plain digest, the same", "plain", "haslo123", true},
        {"salted, another", "salted", "haslo456", false},
        {"a placeholder is never kept", "********", "haslo123", false},
        {"nothing typed", "salted", "", true},
    };
    for (const retype_case &c : cases) {
        SCOPED_TRACE(c.name);
        CSiteConfig config;
        users_account(config, "100", "adm", "a");
        // users_account has already stored the salted form, so only the other two kinds overwrite
        // it.
        if (std::string(c.stored) == "plain")
            users_set(config, "user/100", "password", MakePasswordHash("haslo123").c_str());
        else if (std::string(c.stored) != "salted")
            users_set(config, "user/100", "password", c.stored);
        // An old time and a count of 2 are planted so that both a change and the lack of one can
        // be seen.
        users_set(config, "user/100", "created", "1600000000");
        users_set(config, "user/100", "invalid_password", "2");
        const std::string before = users_value(config, "user/100", "password");
        CDialogConfigUser dialog;
        dialog.SetConfig(&config, site(), "100");
        QString shown_login;
        run user;
        // Login and full name are not filled, because the dialog loads them from the account. With
        // no dev_rights entries "all devices" is ticked as well, so OK has no reason to refuse.
        user.look([&](vqxw::dialog &d) { shown_login = d.Control<QLineEdit>(CDialogConfigUser::IDC_LOGIN)->text(); })
            .fill(CDialogConfigUser::IDC_PASSWORD, QString::fromUtf8(c.typed))
            .fill(CDialogConfigUser::IDC_PASSWORD2, QString::fromUtf8(c.typed))
            .press(vqxw::IDOK);
        vqxw::dialog_script script{user};
        ASSERT_EQ(dialog.DoModal(), vqxw::IDOK);
        EXPECT_EQ(shown_login, QStringLiteral("adm"));
        EXPECT_EQ(users_value(config, "user/100", "rights"), "a");
        const std::string after = users_value(config, "user/100", "password");
        if (c.kept) {
            EXPECT_EQ(after, before);
            EXPECT_EQ(users_value(config, "user/100", "created"), "1600000000");
        } else {
            EXPECT_NE(after, before);
            EXPECT_NE(after, "********");
            EXPECT_TRUE(password_hash_matches(after.c_str(), MakePasswordHash(c.typed).c_str(), nullptr));
            EXPECT_NE(users_value(config, "user/100", "created"), "1600000000");
        }
        // Any typed password resets the count, even one that matches and is kept: "salted, the
        // same" goes from 2 to 0. Only the case with nothing typed still has 2.
        EXPECT_EQ(users_value(config, "user/100", "invalid_password"), c.typed[0] != '\0' ? "0" : "2");
    }
}

// Each case has one reason for refusal and must produce exactly that message, leave the dialog
// open and change nothing in the configuration.
TEST_F(SrvCfgUsers, TheDialogRefusesIncompleteAccounts)
{
    struct refusal_case {
        const char *name;
        const char *section; // null: a new account
        const char *login, *full_name, *password, *again;
        bool all_devices;
        unsigned message;
    };
    // OnOK stops at the first failed check, so each row is valid for all checks before the one it
    // aims at. The lengths sit next to the limits of 8 and 20: "haslo12" has 7 characters and the
    // letters a to u are 21. The edit of account 100 shows that a short password is refused there
    // too, although an empty one would be allowed.
    const refusal_case cases[] = {
        {"no login", nullptr, "", "Ola", "haslo123", "haslo123", true, vqxw::IDS_SRVCFG_NO_LOGIN},
        {"login taken", nullptr, "adm", "Ola", "haslo123", "haslo123", true, vqxw::IDS_SRVCFG_LOGIN_EXISTS},
        {"no full name", nullptr, "ola", "", "haslo123", "haslo123", true, vqxw::IDS_SRVCFG_NO_FULL_NAME},
        {"passwords differ", nullptr, "ola", "Ola", "haslo123", "haslo124", true, vqxw::IDS_SRVCFG_PASSWORDS_DIFFER},
        {"no password", nullptr, "ola", "Ola", "", "", true, vqxw::IDS_SRVCFG_NO_PASSWORD},
        {"short", nullptr, "ola", "Ola", "haslo12", "haslo12", true, vqxw::IDS_SRVCFG_PASSWORD_TOO_SHORT},
        {"short on an edit", "100", "adm", "Adam", "abc", "abc", true, vqxw::IDS_SRVCFG_PASSWORD_TOO_SHORT},
        {"long", nullptr, "ola", "Ola", "abcdefghijklmnopqrstu", "abcdefghijklmnopqrstu", true,
         vqxw::IDS_SRVCFG_PASSWORD_TOO_LONG},
        {"no device", nullptr, "ola", "Ola", "haslo123", "haslo123", false, vqxw::IDS_SRVCFG_NO_DEVICE},
    };
    for (const refusal_case &c : cases) {
        SCOPED_TRACE(c.name);
        CSiteConfig config;
        users_devices(config);
        users_account(config, "100", "adm", "a");
        char *before = nullptr;
        // The whole tree is taken as text before and after, so a stray section left by a refused
        // new account would show up as well as a changed value. Both buffers belong to the test
        // and are released with free.
        ASSERT_EQ(cfg_to_text(config.Tree(), &before), 0);
        CDialogConfigUser dialog;
        dialog.SetConfig(&config, site(), c.section != nullptr ? c.section : "");
        run user;
        user.fill(CDialogConfigUser::IDC_LOGIN, QString::fromUtf8(c.login))
            .fill(CDialogConfigUser::IDC_NAME, QString::fromUtf8(c.full_name))
            .fill(CDialogConfigUser::IDC_PASSWORD, QString::fromUtf8(c.password))
            .fill(CDialogConfigUser::IDC_PASSWORD2, QString::fromUtf8(c.again))
            .check(CDialogConfigUser::IDC_ALL_DEVICES, c.all_devices)
            .look([](vqxw::dialog &d) {
                // A new account starts with all rows ticked, so "no device" needs them cleared.
                // For the other rows this has no effect, because "all devices" is ticked and the
                // list is not consulted.
                auto *list = d.Control<QTreeWidget>(CDialogConfigUser::IDC_DEVICES);
                for (int i = 0; i < list->topLevelItemCount(); ++i)
                    list->topLevelItem(i)->setCheckState(1, Qt::Unchecked);
            })
            .press(vqxw::IDOK);
        vqxw::dialog_script script{user};
        vqxw::message_box_script boxes;
        // The refused OK does not end the dialog. The script then has no steps left and the run
        // ends as a cancel, while the refusal itself is counted in refused.
        EXPECT_EQ(dialog.DoModal(), vqxw::IDCANCEL);
        ASSERT_EQ(script.dialogs().size(), 1u);
        EXPECT_EQ(script.dialogs()[0].refused, 1);
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, vqxw::load_string(c.message));
        char *after = nullptr;
        ASSERT_EQ(cfg_to_text(config.Tree(), &after), 0);
        EXPECT_STREQ(after, before); // nothing written
        free(before);
        free(after);
    }
}

// The page alone in a sheet.
int users_run_page(CSiteConfig &config, CSite *site, run user, std::vector<run> more = {})
{
    // The first run drives the sheet. The runs in more serve the dialogs opened from the page, in
    // the order in which they open, and the script has to live until DoModal returns.
    vqxw::property_sheet sheet(0, QStringLiteral("Test"));
    sheet.AddPage(new CDialogConfigSiteUsers(&config, site));
    vqxw::dialog_script script{std::move(user)};
    for (run &r : more)
        script.push(std::move(r));
    return sheet.DoModal();
}

// Gives each row as login:rights text, taken from columns 0 and 2, for example "www:WWW". The rows
// keep the order of the list, so comparisons check the order too.
QStringList users_logins(vqxw::dialog &d)
{
    QStringList logins;
    auto *list = d.Control<QTreeWidget>(CDialogConfigSiteUsers::IDC_LIST);
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        logins << list->topLevelItem(i)->text(0) + QLatin1Char(':') + list->topLevelItem(i)->text(2);
    return logins;
}

// Lists four complete accounts and one incomplete one, then filters twice without leaving the
// page. The second filter replaces the first, so its result is taken from all accounts again.
TEST_F(SrvCfgUsers, ThePageListsCompleteAccountsAndFilters)
{
    CSiteConfig config;
    users_account(config, "100", "adm", "a");
    users_account(config, "101", "Kasia", "w");
    users_account(config, "102", "www", "e");
    // Account 103 gets a login, a name and rights but neither a password nor an id, so it counts
    // as incomplete.
    users_set(config, "user/103", "login", "bez_hasla");
    users_set(config, "user/103", "name", "Bez hasła");
    users_set(config, "user/103", "rights", "a");
    users_account(config, "104", "radmin", "r");
    // The name "Pan radmin" is replaced by "Radek", so the filter can find this account only by
    // its login.
    users_set(config, "user/104", "name", "Radek");
    QStringList all, filtered, web;
    run user;
    // The spaces around "adm" must be ignored, since no login, name or rights text here contains
    // them in that form.
    user.look([&](vqxw::dialog &d) { all = users_logins(d); })
        .fill(CDialogConfigSiteUsers::IDC_FILTER, QStringLiteral(" adm "))
        .look([&](vqxw::dialog &d) { filtered = users_logins(d); })
        .fill(CDialogConfigSiteUsers::IDC_FILTER, QStringLiteral("www"))
        .look([&](vqxw::dialog &d) { web = users_logins(d); })
        .press(vqxw::IDOK);
    EXPECT_EQ(users_run_page(config, site(), user), vqxw::IDOK);
    EXPECT_EQ(all, (QStringList{QStringLiteral("adm:administrator"), QStringLiteral("Kasia:podgląd, nastawy"),
                                QStringLiteral("www:WWW"), QStringLiteral("radmin:podgląd")}));
    // ADM: the administrator's rights text, and "radmin" by its login.
    EXPECT_EQ(filtered, (QStringList{QStringLiteral("adm:administrator"), QStringLiteral("radmin:podgląd")}));
    EXPECT_EQ(web, (QStringList{QStringLiteral("www:WWW")}));
    // The account without a password is gone from the configuration.
    EXPECT_EQ(cfg_find_node(config.Tree(), nullptr, "user/103"), nullptr);
}

// Each case builds its accounts, sets the expiry and inactivity boxes and presses OK on the page.
// Accepted values must be stored, and a refusal must leave the old ones.
TEST_F(SrvCfgUsers, ThePageKeepsItsRules)
{
    struct rule_case {
        const char *name;
        std::vector<const char *> rights; // the accounts' rights letters
        const char *days, *minutes;        // null: the box cleared
        bool lock;
        unsigned message; // 0: accepted
    };
    // The limits are tested on both sides: 365 days and 21600 minutes pass, 366 and 21601 do not.
    // An administrator is demanded for "s" and "w" accounts, but not when there are no accounts or
    // only "e" ones.
    const rule_case cases[] = {
        {"no accounts", {}, nullptr, nullptr, false, 0},
        {"web accounts only", {"e"}, "30", "15", true, 0},
        {"no administrator", {"s", "w"}, nullptr, nullptr, false, vqxw::IDS_SRVCFG_NO_ADMIN},
        {"days out of range", {"a"}, "366", nullptr, false, vqxw::IDS_SRVCFG_PASSWORD_PERIOD},
        {"days empty", {"a"}, "", nullptr, false, vqxw::IDS_SRVCFG_PASSWORD_PERIOD},
        {"minutes out of range", {"a"}, "365", "21601", false, vqxw::IDS_SRVCFG_INACTIVITY_RANGE},
        {"all in range", {"a", "w"}, "365", "21600", true, 0},
    };
    for (const rule_case &c : cases) {
        SCOPED_TRACE(c.name);
        CSiteConfig config;
        int n = 100;
        // Ids count up from 100, so {"a", "w"} gives u100 with "a" and u101 with "w".
        for (const char *r : c.rights) {
            const std::string id = std::to_string(n++);
            users_account(config, id.c_str(), ("u" + id).c_str(), r);
        }
        // The starting values differ from 0 and from every value in the table. A cleared box must
        // therefore really write 0, and a refused OK must really leave 10 and 5. The key names
        // have to match the configuration's spelling exactly.
        users_set(config, "site", "change_password_period", "10");
        users_set(config, "site", "user_activity_inteval", "5");
        run user;
        user.check(CDialogConfigSiteUsers::IDC_EXPIRY, c.days != nullptr);
        // The number is filled in only when its box is ticked. Null means a cleared box, while ""
        // means a ticked box with an empty field, which the page refuses.
        if (c.days != nullptr)
            user.fill(CDialogConfigSiteUsers::IDC_EXPIRY_DAYS, QString::fromUtf8(c.days));
        user.check(CDialogConfigSiteUsers::IDC_INACTIVITY, c.minutes != nullptr);
        if (c.minutes != nullptr)
            user.fill(CDialogConfigSiteUsers::IDC_INACTIVITY_MINUTES, QString::fromUtf8(c.minutes));
        user.check(CDialogConfigSiteUsers::IDC_LOCK, c.lock).press(vqxw::IDOK);
        vqxw::message_box_script boxes;
        EXPECT_EQ(users_run_page(config, site(), user), c.message == 0 ? vqxw::IDOK : vqxw::IDCANCEL);
        if (c.message != 0) {
            ASSERT_EQ(boxes.boxes().size(), 1u);
            EXPECT_EQ(boxes.boxes()[0].text, vqxw::load_string(c.message));
            // In "minutes out of range" the 365 days are valid, yet the old 10 must remain:
            // nothing is stored until all the values have passed.
            EXPECT_EQ(config.GetInt("site", "change_password_period", -1), 10);
            EXPECT_EQ(config.GetInt("site", "user_activity_inteval", -1), 5);
            continue;
        }
        EXPECT_TRUE(boxes.boxes().empty());
        // The default of -1 tells a missing key from a stored 0, which is what a cleared box
        // writes.
        EXPECT_EQ(config.GetInt("site", "change_password_period", -1), c.days != nullptr ? atoi(c.days) : 0);
        EXPECT_EQ(config.GetInt("site", "user_activity_inteval", -1), c.minutes != nullptr ? atoi(c.minutes) : 0);
        EXPECT_EQ(config.GetInt("site", "password_lock", -1), c.lock ? 1 : 0);
    }
}

// One visit to the page adds an account through the dialog and deletes another. Two runs are
// needed: page for the sheet and added for the dialog that IDC_ADD opens.
TEST_F(SrvCfgUsers, ThePageAddsEditsAndDeletesThroughTheDialog)
{
    CSiteConfig config;
    users_account(config, "100", "adm", "a");
    users_account(config, "101", "kasia", "w");
    QStringList after_add, after_delete;
    run page;
    page.press(CDialogConfigSiteUsers::IDC_ADD)
        .look([&](vqxw::dialog &d) { after_add = users_logins(d); })
        .look([](vqxw::dialog &d) {
            auto *list = d.Control<QTreeWidget>(CDialogConfigSiteUsers::IDC_LIST);
            // After the addition the rows are adm, kasia, ola, so index 1 is kasia. The deletion
            // acts on the current row, which is why it is chosen first.
            list->setCurrentItem(list->topLevelItem(1));
        })
        .press(CDialogConfigSiteUsers::IDC_DELETE)
        .look([&](vqxw::dialog &d) { after_delete = users_logins(d); })
        .press(vqxw::IDOK);
    run added;
    added.fill(CDialogConfigUser::IDC_LOGIN, QStringLiteral("ola"))
        .fill(CDialogConfigUser::IDC_NAME, QStringLiteral("Ola"))
        .fill(CDialogConfigUser::IDC_PASSWORD, QStringLiteral("haslo123"))
        .fill(CDialogConfigUser::IDC_PASSWORD2, QStringLiteral("haslo123"))
        .check(CDialogConfigUser::IDC_RIGHTS_BLOCKED + 2, true)
        .press(vqxw::IDOK);
    // The single scripted answer is for the question before the deletion. A second box would break
    // the count checked below.
    vqxw::message_box_script boxes{vqxw::IDYES};
    EXPECT_EQ(users_run_page(config, site(), page, {added}), vqxw::IDOK);
    EXPECT_EQ(after_add, (QStringList{QStringLiteral("adm:administrator"), QStringLiteral("kasia:podgląd, nastawy"),
                                      QStringLiteral("ola:podgląd, nastawy")}));
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, vqxw::load_string(vqxw::IDS_SRVCFG_USER_DELETE_ASK));
    EXPECT_EQ(after_delete, (QStringList{QStringLiteral("adm:administrator"), QStringLiteral("ola:podgląd, nastawy")}));
    // The page list alone would not prove the result, so the logins are looked up in the
    // configuration too.
    EXPECT_EQ(config.GetUserId("kasia"), nullptr);
    EXPECT_NE(config.GetUserId("ola"), nullptr);
}

} // namespace
