// Secret values of configuration trees and texts: what is hidden, what is left alone, and what
// a configuration written back with placeholders keeps.
#include "base/config_secrets.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "common/cfg.h"

namespace {

// A macro, because the tests join it to neighbouring string literals, as in "proxy:relay/3000/" PH
// "/site"; a constant pointer could not be joined that way.
#define PH VQXS_CONFIG_SECRET_PLACEHOLDER

// A tree made from text for one test.
class secrets_tree {
  public:
    // cfg_init has to run before the parse. A parse failure is recorded with EXPECT because
    // gtest's ASSERT macros cannot be used in a constructor, so the test goes on with whatever the
    // tree holds.
    explicit secrets_tree(const char *text) {
        cfg_init(&tree);
        EXPECT_EQ(cfg_parse_text(&tree, text), 0);
    }
    ~secrets_tree() { cfg_destroy(&tree); }
    // The destructor destroys the tree, so a copied object would have the same nodes destroyed
    // twice.
    secrets_tree(const secrets_tree &) = delete;
    secrets_tree &operator=(const secrets_tree &) = delete;
    // A null path reads a key of the root, which is where lines before the first section go.
    // Otherwise the section is named without its leading slash: "/user/1" in the text is "user/1"
    // here.
    const char *get(const char *path, const char *key) const {
        return path ? cfg_get_value_at(&tree, path, key) : cfg_get_value(&tree, nullptr, key);
    }
    cfg_node_t tree;
};

// The configuration of an installation with one of each kind of secret.
constexpr char config_secrets_sample[] =
    "site_password s3cret-root\n"
    "/user/1\nlogin ola\npassword pbkdf2-sha256$100000$00$11\nrights r\n"
    "/alarm/output/2\ntype email\nsmtp_user alarmy\nsmtp_password \"p@ss word\"\n"
    "/device/4\nname Modem\npin 1234\npath proxy:relay.example/3000/tunnelpw/site7\n"
    "/device/5\nname Rejestrator\ngprs_password abcdef12\npath inet:tcp/10.0.0.5/4001\n"
    "/odbc\nlogin sa\npassword \"\"\n"
    "/proxy\npassword relaypw\ndirect 0\n"
    "/web\napi_key K-1\nsession_token T-2\nkeys_dir /var/keys\n";

TEST(ConfigSecrets, KeysOfTheTable) {
    struct row {
        const char *key;
        bool secret;
    };
    // In these rows a secret word counts when it ends the key, in upper or lower case:
    // "smtp_password" and "PIN" match, "ping" and "spin_time" merely contain "pin", and
    // "password_lock" has the word too early. "invalid_password" ends in the word and is still not
    // a secret.
    const row rows[] = {
        {"password", true},
        {"Password", true},
        {"smtp_password", true},
        {"gprs_password", true},
        {"pin", true},
        {"PIN", true},
        {"puk", true},
        {"api_key", true},
        {"session_token", true},
        {"client_secret", true},
        {"db_pwd", true},
        {"pass", true},
        {"wifi_passphrase", true},
        {"login", false},
        {"smtp_user", false},
        {"ping", false},
        {"spin_time", false},
        {"keys_dir", false},
        {"monkey", false},
        {"password_lock", false},
        {"path", false},
        {"", false},
        {"change_password_period", false},
        {"invalid_password", false},
        {"password_enable", false},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.key);
        EXPECT_EQ(vqxs_config_secret_key(r.key), r.secret);
    }
    EXPECT_FALSE(vqxs_config_secret_key(nullptr));
}

TEST(ConfigSecrets, ValuesAsAUserWithoutAdministerSeesThem) {
    struct row {
        const char *key;
        const char *value;
        const char *shown;
        bool changed;
    };
    // In a proxy path the third field after "proxy:" is the password: in
    // "proxy:relay/3000/pw/site" the fields are relay, 3000, pw and site, and pw alone is
    // replaced. This holds for "backup_path" as well as "path", while the bare value "proxy" under
    // "name" is left alone.
    const row rows[] = {
        {"password", "abc", PH, true},
        {"password", "", PH, true}, // whether one is set is not shown either
        {"pin", PH, PH, true},
        {"path", "proxy:relay/3000/pw/site", "proxy:relay/3000/" PH "/site", true},
        {"path", "proxy:relay/3000/pw", "proxy:relay/3000/" PH, true},
        {"path", "proxy:relay/3000", "proxy:relay/3000", false}, // no password field
        {"backup_path", "proxy:h/1/x/y", "proxy:h/1/" PH "/y", true},
        {"path", "inet:tcp/10.0.0.5/4001", "inet:tcp/10.0.0.5/4001", false},
        {"name", "proxy", "proxy", false},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(std::string(r.key) + "=" + r.value);
        std::string out;
        // The result says whether the value was hidden, not whether the text differs: a pin that
        // already equals the placeholder still gives true. The output is filled in both cases,
        // with the plain value when the result is false.
        EXPECT_EQ(vqxs_config_mask_value(r.key, r.value, &out), r.changed);
        EXPECT_EQ(out, r.shown);
    }
}

TEST(ConfigSecrets, TreeIsMaskedInEverySection) {
    secrets_tree t(config_secrets_sample);
    ASSERT_EQ(vqxs_config_mask_secrets(&t.tree), 0);
    EXPECT_STREQ(t.get(nullptr, "site_password"), PH);
    EXPECT_STREQ(t.get("user/1", "password"), PH);
    EXPECT_STREQ(t.get("user/1", "login"), "ola");
    EXPECT_STREQ(t.get("user/1", "rights"), "r");
    EXPECT_STREQ(t.get("alarm/output/2", "smtp_password"), PH);
    EXPECT_STREQ(t.get("alarm/output/2", "smtp_user"), "alarmy");
    EXPECT_STREQ(t.get("device/4", "pin"), PH);
    EXPECT_STREQ(t.get("device/4", "path"), "proxy:relay.example/3000/" PH "/site7");
    EXPECT_STREQ(t.get("device/5", "gprs_password"), PH);
    EXPECT_STREQ(t.get("device/5", "path"), "inet:tcp/10.0.0.5/4001");
    // The stored value is empty, yet it shows as a placeholder like the others.
    EXPECT_STREQ(t.get("odbc", "password"), PH);
    EXPECT_STREQ(t.get("proxy", "password"), PH);
    EXPECT_STREQ(t.get("web", "api_key"), PH);
    EXPECT_STREQ(t.get("web", "session_token"), PH);
    EXPECT_STREQ(t.get("web", "keys_dir"), "/var/keys");
}

TEST(ConfigSecrets, TextKeepsNoSecretAndRejectsWhatDoesNotParse) {
    std::string out;
    ASSERT_EQ(vqxs_config_mask_secrets_text(config_secrets_sample, &out), 0);
    // The search covers the whole text, so a secret in the sample must not also occur in a part
    // that stays visible; a port of 12345, for example, would fail the check for pin 1234.
    for (const char *secret : {"s3cret-root", "pbkdf2", "p@ss word", "1234", "tunnelpw", "abcdef12",
                               "relaypw", "K-1", "T-2"}) {
        SCOPED_TRACE(secret);
        EXPECT_EQ(out.find(secret), std::string::npos);
    }
    // An empty result would pass the loop above, so one public value has to be found as well.
    EXPECT_NE(out.find("alarmy"), std::string::npos);
    // The masked text reads back as a configuration with the same sections.
    secrets_tree back(out.c_str());
    EXPECT_STREQ(back.get("device/5", "name"), "Rejestrator");

    // A token longer than the format allows: nothing is passed on.
    std::string bad = "/user/1\npassword " + std::string(CFG_TOKEN_SIZE + 10, 'x') + "\n";
    // Filled beforehand, so that finding it empty proves the failed call cleared it.
    out = "left over";
    EXPECT_NE(vqxs_config_mask_secrets_text(bad.c_str(), &out), 0);
    EXPECT_TRUE(out.empty());
    EXPECT_NE(vqxs_config_mask_secrets_text(nullptr, &out), 0);
}

TEST(ConfigSecrets, WriteBackKeepsStoredValuesBehindPlaceholders) {
    secrets_tree stored(config_secrets_sample);
    // What a client sends back after seeing the masked text and changing some of it.
    std::string sent;
    ASSERT_EQ(vqxs_config_mask_secrets_text(config_secrets_sample, &sent), 0);
    secrets_tree next(sent.c_str());
    ASSERT_EQ(cfg_set_string_at(&next.tree, "proxy", "password", "nowe-haslo"), 0);
    // The port goes from 3000 to 3001 while the password field stays a placeholder.
    ASSERT_EQ(
        cfg_set_string_at(&next.tree, "device/4", "path", "proxy:relay.example/3001/" PH "/site7"),
        0);
    ASSERT_EQ(cfg_set_string_at(&next.tree, "user/2", "password", PH), 0); // nothing stored
    // "note" is not a secret key, so a placeholder inside its value is ordinary text.
    ASSERT_EQ(cfg_set_string_at(&next.tree, "user/1", "note", "x" PH), 0);

    unsigned kept = 0;
    ASSERT_EQ(vqxs_config_restore_secrets(&next.tree, &stored.tree, &kept), 0);
    EXPECT_STREQ(next.get(nullptr, "site_password"), "s3cret-root");
    EXPECT_STREQ(next.get("user/1", "password"), "pbkdf2-sha256$100000$00$11");
    EXPECT_STREQ(next.get("alarm/output/2", "smtp_password"), "p@ss word");
    EXPECT_STREQ(next.get("device/4", "pin"), "1234");
    EXPECT_STREQ(next.get("device/5", "gprs_password"), "abcdef12");
    // An empty stored password is restored as empty, which differs from having nothing stored, as
    // with user/2 below.
    EXPECT_STREQ(next.get("odbc", "password"), "");
    // Changed by the client: its value stands.
    EXPECT_STREQ(next.get("proxy", "password"), "nowe-haslo");
    // A path whose other fields changed is no longer the masked stored one.
    EXPECT_STREQ(next.get("device/4", "path"), "proxy:relay.example/3001/" PH "/site7");
    EXPECT_STREQ(next.get("user/2", "password"), PH);
    EXPECT_STREQ(next.get("user/1", "note"), "x" PH);
    // The eight are site_password, the passwords of user/1 and odbc, smtp_password, pin,
    // gprs_password, api_key and session_token. The new proxy password, the edited path, user/2
    // and the note are not counted.
    EXPECT_EQ(kept, 8u);

    // The unchanged proxy path comes back whole.
    secrets_tree again(sent.c_str());
    // The counter is optional, so null is accepted.
    ASSERT_EQ(vqxs_config_restore_secrets(&again.tree, &stored.tree, nullptr), 0);
    EXPECT_STREQ(again.get("device/4", "path"), "proxy:relay.example/3000/tunnelpw/site7");
    char *a = nullptr;
    char *b = nullptr;
    ASSERT_EQ(cfg_to_text(&again.tree, &a), 0);
    ASSERT_EQ(cfg_to_text(&stored.tree, &b), 0);
    // Comparing the full texts also catches a key that was lost, added or moved, which the single
    // lookups above would miss.
    EXPECT_STREQ(a, b);
    free(a);
    free(b);
}

TEST(ConfigSecrets, ProxyPathTooLongForItsPlaceholderIsHiddenWhole) {
    // The stored password field is shorter than the placeholder and the path at the limit.
    std::string path = "proxy:h/1/p/" + std::string(CFG_TEXT_MAX - 12, 's');
    // The prefix "proxy:h/1/p/" is 12 characters, which is why 12 are taken off the filler.
    // Putting the placeholder in place of the single "p" would push the path over the limit.
    ASSERT_EQ(path.size(), static_cast<size_t>(CFG_TEXT_MAX));
    secrets_tree stored("");
    ASSERT_EQ(cfg_set_string_at(&stored.tree, "device/1", "path", path.c_str()), 0);
    secrets_tree shown("");
    // Masking works in place, so it is done on a copy and the original stays available for the
    // restore.
    ASSERT_EQ(cfg_copy(&shown.tree, &stored.tree), 0);
    ASSERT_EQ(vqxs_config_mask_secrets(&shown.tree), 0);
    EXPECT_STREQ(shown.get("device/1", "path"), PH);
    // The whole value is a placeholder now, and the restore still has to recognise it as the
    // masked form of the stored path.
    ASSERT_EQ(vqxs_config_restore_secrets(&shown.tree, &stored.tree), 0);
    EXPECT_EQ(std::string(shown.get("device/1", "path")), path);
}

} // namespace
