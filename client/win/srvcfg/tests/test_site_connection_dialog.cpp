// The server connection dialogs: paths turned into the address edits and back, the refusals of
// OK in their order, the stored digest kept by the placeholder, masked password edits.
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "srvcfg/config_site_link.h"
#include "srvcfg/site_connection_dialog.h"
#include "srvcfg/srvcfg_string_ids.h"
#include "ui/dialog.h"
#include "ui/message_box.h"
#include "ui/password_hash.h"
#include "ui/strings.h"

using D = CDialogConfigSiteConnection;

// Each path goes through site_connection_parse, site_connection_check and site_connection_path
// with no dialog open, so a failure here lies in these functions and not in the edits. The path
// that comes back is what OK would store for an address nobody touched.
TEST(SiteConnectionDialog, PathsOpenAsTheirKindAndComeBackTheSame)
{
    struct path_case {
        const char *path;
        int kind;
        const char *shown; // the edit of the kind
        const char *back;  // the path OK gives without a change
    };
    // Two rows do more than return their input. "tcp:serwer.lan/4000" comes back in the longer
    // form "inet:tcp/serwer.lan/4000", so an untouched OK rewrites such a path.
    // "proxy:relay/hala/se/kret" has one slash more than the other relay path and must still come
    // back whole.
    const path_case cases[] = {
        {"inet:tcp/10.0.0.5", SITE_ADDRESS_TCP, "10.0.0.5", "inet:tcp/10.0.0.5"},
        {"inet:tcp/10.0.0.5/3000", SITE_ADDRESS_TCP, "10.0.0.5:3000", "inet:tcp/10.0.0.5/3000"},
        {"tcp:serwer.lan/4000", SITE_ADDRESS_TCP, "serwer.lan:4000", "inet:tcp/serwer.lan/4000"},
        {"proxy:relay.example:9000/hala/sekret", SITE_ADDRESS_PROXY, "relay.example:9000",
         "proxy:relay.example:9000/hala/sekret"},
        {"proxy:relay/hala/se/kret", SITE_ADDRESS_PROXY, "relay", "proxy:relay/hala/se/kret"},
        {"pipe:vqx", SITE_ADDRESS_OTHER, "pipe:vqx", "pipe:vqx"},
        {"demo:", SITE_ADDRESS_OTHER, "demo:", "demo:"},
        {"", SITE_ADDRESS_NONE, "", ""},
    };
    for (const path_case &c : cases) {
        SCOPED_TRACE(c.path);
        const site_connection_address_t a = site_connection_parse(QString::fromUtf8(c.path));
        EXPECT_EQ(a.kind, c.kind);
        // A path of no kind falls through to the last branch, so for "" this also requires the
        // free-form field to be empty.
        const QString shown = c.kind == SITE_ADDRESS_TCP     ? a.host
                              : c.kind == SITE_ADDRESS_PROXY ? a.relay
                                                             : a.other;
        EXPECT_EQ(shown, QString::fromUtf8(c.shown));
        // The empty path is left out because an address of no kind is not acceptable: the dialog
        // test below expects OK to refuse it with IDS_SITE_CONN_NO_ADDRESS.
        if (c.kind != SITE_ADDRESS_NONE) {
            EXPECT_EQ(site_connection_check(a), 0u);
        }
        EXPECT_EQ(site_connection_path(a), QString::fromUtf8(c.back));
    }
    // A relay address without any '/': the name and the password stay empty.
    const site_connection_address_t bare = site_connection_parse(QStringLiteral("proxy:relay.example"));
    // Parsing accepts the incomplete relay address and keeps what it has. The missing name comes
    // to light only in the check, so the dialog can open on such a path and let the user complete
    // it.
    EXPECT_EQ(bare.relay, QStringLiteral("relay.example"));
    EXPECT_TRUE(bare.name.isEmpty());
    EXPECT_TRUE(bare.relay_password.isEmpty());
    EXPECT_EQ(site_connection_check(bare), vqxw::IDS_SITE_CONN_NO_SERVER_NAME);
}

namespace {

// One run of the dialog: the members set before it opens, the user's steps, and what must hold
// afterwards. The rows are filled by position, so a new field has to be added to every row at the
// same place.
struct conn_case {
    const char *name;
    // in
    const char *path;
    const char *login;
    // "=" puts the digest made at the start of the test into m_password; other text goes in as it
    // is, and "" means that no password is stored.
    const char *digest;
    int remember;
    bool editable;
    // what the user does: the kind chosen (-1: as opened), the edit of that kind (null: as
    // opened), the user radio (-1: as opened), the login and password edits (null: as opened)
    int kind;
    // A row that gives an entry must also give the kind: with -1 conn_kind_edit would choose the
    // free-form edit.
    const char *entry;
    // 1 presses the button that remembers the login, 0 the one that asks for it.
    int user;
    const char *typed_login;
    const char *typed_password;
    // out
    unsigned refused; // the first box's message, 0 none (the dialog closes)
    // Null in the refused rows, where the loop goes on to the next row before it reads this field
    // or the next one.
    const char *out_path;
    const char *out_digest; // "=" the stored one; "#text" MakePasswordHash(text)
};

// Called only for a kind of 0 or more. Whatever is neither TCP nor proxy gets the free-form
// button, so a new kind needs its own branch here and in conn_kind_edit.
unsigned conn_kind_button(int kind)
{
    return kind == SITE_ADDRESS_TCP ? D::IDC_KIND_TCP : kind == SITE_ADDRESS_PROXY ? D::IDC_KIND_PROXY : D::IDC_KIND_OTHER;
}

// Has to pair with conn_kind_button, since a row presses the button of its kind and then fills the
// edit of the same kind.
unsigned conn_kind_edit(int kind)
{
    return kind == SITE_ADDRESS_TCP ? D::IDC_HOST : kind == SITE_ADDRESS_PROXY ? D::IDC_RELAY : D::IDC_OTHER;
}

} // namespace

// Runs the whole dialog once per row, from the members through the scripted user to the members
// again. Each refused row expects exactly one message, so a row with two faults also shows which
// of them is checked first.
TEST(SiteConnectionDialog, OkRefusesInOrderAndKeepsTheStoredDigest)
{
    // Made once and shared by the rows, so that "=" compares with the very string that was put in.
    const std::string stored = MakePasswordHash("haslo");
    const conn_case cases[] = {
        {"typed host", "", "", "", 0, true, SITE_ADDRESS_TCP, "10.0.0.5", -1, nullptr, nullptr, 0, "inet:tcp/10.0.0.5", ""},
        {"host and port, blanks trimmed", "", "", "", 0, true, SITE_ADDRESS_TCP, " 10.0.0.5:3000 ", -1, nullptr, nullptr, 0,
         "inet:tcp/10.0.0.5/3000", ""},
        {"nothing chosen", "", "", "", 0, true, -1, nullptr, -1, nullptr, nullptr, vqxw::IDS_SITE_CONN_NO_ADDRESS, nullptr, nullptr},
        {"empty host", "", "", "", 0, true, SITE_ADDRESS_TCP, "", -1, nullptr, nullptr, vqxw::IDS_SITE_CONN_NO_TCP_ADDRESS, nullptr, nullptr},
        {"comma in the host", "", "", "", 0, true, SITE_ADDRESS_TCP, "10.0.0.5,6", -1, nullptr, nullptr,
         vqxw::IDS_SITE_CONN_BAD_CHARACTERS, nullptr, nullptr},
        {"blank inside the host", "", "", "", 0, true, SITE_ADDRESS_TCP, "10.0 .0.5", -1, nullptr, nullptr,
         vqxw::IDS_SITE_CONN_BAD_CHARACTERS, nullptr, nullptr},
        {"empty relay", "", "", "", 0, true, SITE_ADDRESS_PROXY, "", -1, nullptr, nullptr, vqxw::IDS_SITE_CONN_NO_PROXY_ADDRESS, nullptr, nullptr},
        {"relay without a name", "proxy:relay.example", "", "", 0, true, -1, nullptr, -1, nullptr, nullptr,
         vqxw::IDS_SITE_CONN_NO_SERVER_NAME, nullptr, nullptr},
        {"empty other", "", "", "", 0, true, SITE_ADDRESS_OTHER, "", -1, nullptr, nullptr, vqxw::IDS_SITE_CONN_NO_OTHER_ADDRESS, nullptr, nullptr},
        {"other path unchanged", "pipe:vqx", "", "", 0, true, -1, nullptr, -1, nullptr, nullptr, 0, "pipe:vqx", ""},
        {"login without password", "demo:", "", "", 0, true, -1, nullptr, 1, "adm", "", vqxw::IDS_SITE_CONN_LOGIN_AND_PASSWORD, nullptr, nullptr},
        {"password without login", "demo:", "", "", 0, true, -1, nullptr, 1, "", "x", vqxw::IDS_SITE_CONN_LOGIN_AND_PASSWORD, nullptr, nullptr},
        {"remember with both empty", "demo:", "", "", 0, true, -1, nullptr, 1, "", "", 0, "demo:", ""},
        {"address refused before the login", "", "", "", 0, true, -1, nullptr, 1, "adm", "", vqxw::IDS_SITE_CONN_NO_ADDRESS, nullptr, nullptr},
        {"placeholder keeps the digest", "demo:", "adm", "=", 1, true, -1, nullptr, -1, nullptr, nullptr, 0, "demo:", "="},
        {"cleared edit empties it", "demo:", "adm", "=", 1, true, -1, nullptr, -1, nullptr, "", vqxw::IDS_SITE_CONN_LOGIN_AND_PASSWORD, nullptr, nullptr},
        {"cleared with the login", "demo:", "adm", "=", 1, true, -1, nullptr, -1, "", "", 0, "demo:", ""},
        {"typed password digested", "demo:", "adm", "=", 1, true, -1, nullptr, -1, nullptr, "nowe", 0, "demo:", "#nowe"},
        {"address not editable comes back as it came", "inet:tcp/h/1", "", "", 0, false, -1, nullptr, -1, nullptr, nullptr, 0,
         "inet:tcp/h/1", ""},
        {"address not editable: even a path of no kind", "", "", "", 0, false, -1, nullptr, -1, nullptr, nullptr, 0, "", ""},
    };
    for (const conn_case &c : cases) {
        SCOPED_TRACE(c.name);
        D dialog;
        dialog.m_path = QString::fromUtf8(c.path);
        dialog.m_login = QString::fromUtf8(c.login);
        // The comparison needs a std::string on the left; two char pointers would compare
        // addresses and not the text.
        dialog.m_password = std::string(c.digest) == "=" ? stored : c.digest;
        dialog.m_remember = c.remember;
        // No step touches the mode, so an accepted OK must hand the same value back.
        dialog.m_connect = SITE_MODE_TEMPORARY;
        dialog.m_addressEditable = c.editable;
        QString shown_password;
        // Both start at the value that fails the check, masked in every row and group_enabled in
        // the rows with a locked address, so a look step that never ran does not pass unnoticed.
        bool masked = false, group_enabled = true;
        vqxw::dialog_script::run user;
        // Looks before any other step, while the edits still show what the dialog filled in from
        // its members. The captured locals live until DoModal has returned.
        user.look([&](vqxw::dialog &d) {
            auto *edit = d.Control<QLineEdit>(D::IDC_PASSWORD);
            shown_password = edit->text();
            masked = edit->echoMode() == QLineEdit::Password &&
                     d.Control<QLineEdit>(D::IDC_RELAY_PASSWORD)->echoMode() == QLineEdit::Password;
            group_enabled = d.Control<QGroupBox>(D::IDC_GROUP_ADDRESS)->isEnabled();
        });
        // The kind is chosen before its edit is filled, because an edit is enabled only while its
        // own button is chosen, as RadiosEnableTheirEdits shows.
        if (c.kind >= 0)
            user.check(conn_kind_button(c.kind), true);
        if (c.entry != nullptr)
            user.fill(conn_kind_edit(c.kind), QString::fromUtf8(c.entry));
        if (c.user >= 0)
            user.check(c.user == 1 ? D::IDC_REMEMBER : D::IDC_ASK, true);
        if (c.typed_login != nullptr)
            user.fill(D::IDC_LOGIN, QString::fromUtf8(c.typed_login));
        if (c.typed_password != nullptr)
            user.fill(D::IDC_PASSWORD, QString::fromUtf8(c.typed_password));
        // Cancel serves the refused rows: OK leaves the dialog open there and the second press
        // ends it with IDCANCEL. An accepted OK ends the dialog first, so the result tells the two
        // outcomes apart.
        user.press(vqxw::IDOK).press(vqxw::IDCANCEL);
        // The script and the message box recorder have to exist before DoModal, which does not
        // return until the dialog is closed.
        vqxw::dialog_script script{user};
        vqxw::message_box_script boxes;
        const int result = dialog.DoModal();
        EXPECT_TRUE(masked);
        EXPECT_EQ(group_enabled, c.editable);
        // A stored digest is never shown: the placeholder stands for it.
        EXPECT_EQ(shown_password, std::string(c.digest).empty() ? QString() : site_connection_placeholder());
        if (c.refused != 0) {
            EXPECT_EQ(result, vqxw::IDCANCEL);
            // An assertion that stops the test, because the next lines index the first box. It
            // also proves that checking ended at the first refusal.
            ASSERT_EQ(boxes.boxes().size(), 1u);
            EXPECT_EQ(boxes.boxes()[0].text, vqxw::load_string(c.refused));
            EXPECT_NE(boxes.boxes()[0].type & vqxw::MB_ICONERROR, 0u);
            continue;
        }
        EXPECT_EQ(result, vqxw::IDOK);
        EXPECT_TRUE(boxes.boxes().empty());
        EXPECT_EQ(dialog.m_path, QString::fromUtf8(c.out_path));
        // "#nowe" is turned into the digest of "nowe" here, which relies on MakePasswordHash
        // giving the same result for the same text. The comparison also proves that the typed text
        // itself is not what ends up in m_password.
        const std::string want = std::string(c.out_digest) == "="   ? stored
                                 : c.out_digest[0] == '#' ? MakePasswordHash(c.out_digest + 1)
                                                          : std::string(c.out_digest);
        EXPECT_EQ(dialog.m_password, want);
        EXPECT_EQ(dialog.m_connect, SITE_MODE_TEMPORARY);
        // The dialog object is still in scope, so its controls can be read after DoModal has
        // returned.
        EXPECT_TRUE(dialog.Control<QLineEdit>(D::IDC_PASSWORD)->text().isEmpty()); // wiped
    }
}

// Takes three snapshots of the enabled edits: as opened on a relay path, after TCP with a
// remembered login, and after the free-form kind with the login asked for.
TEST(SiteConnectionDialog, RadiosEnableTheirEdits)
{
    D dialog;
    dialog.m_path = QStringLiteral("proxy:r/n/p");
    struct state {
        bool host, relay, other, login;
    };
    // Filled from inside DoModal by the look steps, one entry for each of them and in the order of
    // the script.
    std::vector<state> seen;
    auto look = [&](vqxw::dialog &d) {
        seen.push_back({d.Control<QLineEdit>(D::IDC_HOST)->isEnabled(), d.Control<QLineEdit>(D::IDC_RELAY)->isEnabled(),
                        d.Control<QLineEdit>(D::IDC_OTHER)->isEnabled(), d.Control<QLineEdit>(D::IDC_LOGIN)->isEnabled()});
    };
    vqxw::dialog_script::run user;
    user.look(look).check(D::IDC_KIND_TCP, true).check(D::IDC_REMEMBER, true).look(look)
        .check(D::IDC_KIND_OTHER, true).check(D::IDC_ASK, true).look(look).press(vqxw::IDCANCEL);
    vqxw::dialog_script script{user};
    EXPECT_EQ(dialog.DoModal(), vqxw::IDCANCEL);
    // Stops the test if a look was skipped, since the lines below index all three entries.
    ASSERT_EQ(seen.size(), 3u);
    // The relay kind comes from the path. Nothing sets m_remember, and the login edit is expected
    // to be disabled in that state.
    EXPECT_TRUE(!seen[0].host && seen[0].relay && !seen[0].other && !seen[0].login);
    EXPECT_TRUE(seen[1].host && !seen[1].relay && !seen[1].other && seen[1].login);
    EXPECT_TRUE(!seen[2].host && !seen[2].relay && seen[2].other && !seen[2].login);
}

// This dialog has no address to check, which leaves the login, the password and the mode. The rows
// cover a password left alone, one cleared and one replaced.
TEST(SiteConnectionSetupDialog, EditsOnlyTheLoginAndTheMode)
{
    const std::string stored = MakePasswordHash("haslo");
    struct setup_case {
        const char *name;
        const char *password; // typed, null: as opened
        // 0 leaves the mode as the dialog opened it.
        int mode_button;
        unsigned refused;
        const char *digest; // "=" stored
        int connect;
    };
    const setup_case cases[] = {
        {"untouched keeps the digest", nullptr, CDialogConfigSiteConnectionSetup::IDC_AT_START, 0, "=", SITE_MODE_AT_START},
        {"cleared password", "", 0, vqxw::IDS_SITE_CONN_LOGIN_AND_PASSWORD, "=", SITE_MODE_MANUAL},
        {"new password", "inne", CDialogConfigSiteConnectionSetup::IDC_TEMPORARY, 0, "#inne", SITE_MODE_TEMPORARY},
    };
    for (const setup_case &c : cases) {
        SCOPED_TRACE(c.name);
        CDialogConfigSiteConnectionSetup dialog;
        dialog.m_login = QStringLiteral("adm");
        dialog.m_password = stored;
        // With the login remembered, "adm" stays in its edit. Clearing the password then leaves a
        // login without a password, which is the refused row.
        dialog.m_remember = 1;
        vqxw::dialog_script::run user;
        if (c.password != nullptr)
            user.fill(CDialogConfigSiteConnectionSetup::IDC_PASSWORD, QString::fromUtf8(c.password));
        if (c.mode_button != 0)
            user.check(static_cast<unsigned>(c.mode_button), true);
        user.press(vqxw::IDOK).press(vqxw::IDCANCEL);
        vqxw::dialog_script script{user};
        vqxw::message_box_script boxes;
        const int result = dialog.DoModal();
        EXPECT_TRUE(script.dialogs()[0].missing.isEmpty());
        if (c.refused != 0) {
            EXPECT_EQ(result, vqxw::IDCANCEL);
            ASSERT_EQ(boxes.boxes().size(), 1u);
            EXPECT_EQ(boxes.boxes()[0].text, vqxw::load_string(c.refused));
            // A refused OK followed by Cancel must leave the digest in the member as it was,
            // although the edit had already been cleared.
            EXPECT_EQ(dialog.m_password, stored);
            continue;
        }
        EXPECT_EQ(result, vqxw::IDOK);
        // The + 1 steps over the '#', so "#inne" is compared with the digest of "inne".
        EXPECT_EQ(dialog.m_password, std::string(c.digest) == "=" ? stored : MakePasswordHash(c.digest + 1));
        EXPECT_EQ(dialog.m_connect, c.connect);
    }
}

namespace {

// Any non-zero answer of the read (the client library's codes are not this folder's).
constexpr int VQXC_RELAY_TEST_FAILURE = 1;

// The list slots scripted for one test: the read answers rc and text and notes the relay and
// its thread; the dialog notes the text it was given.
struct relay_list_slots {
    // Both functions capture this, so the object must stay in place and outlive any dialog that
    // can call them. The return code and the text are copied into the read function.
    relay_list_slots(int rc, std::string text)
    {
        srvcfg_proxy_list_read.set([this, rc, text](const std::string &relay, std::string *out) {
            // The read is expected to run on a thread of its own while the test's thread owns the
            // object, so what it notes is written under the lock.
            std::lock_guard<std::mutex> hold(lock);
            relays.push_back(relay);
            off_ui_thread = std::this_thread::get_id() != ui_thread;
            *out = text;
            // The text is handed out whatever the code is. In the failing row the dialog therefore
            // gets a full list and must still not show it, going by the code alone.
            return rc;
        });
        srvcfg_proxy_site_list_dialog.set([this](QWidget *parent, const std::string &text) {
            shown.push_back(text);
            parent_ok = parent != nullptr;
        });
    }
    // The two slots are global. Left set, they would call into a destroyed object and would also
    // spoil the case that needs them empty.
    ~relay_list_slots()
    {
        srvcfg_proxy_list_read.clear();
        srvcfg_proxy_site_list_dialog.clear();
    }
    std::mutex lock;
    // Set before the constructor's body installs the read function. The thread that builds the
    // object counts as the UI thread, and the tests run DoModal on that same thread.
    std::thread::id ui_thread = std::this_thread::get_id();
    std::vector<std::string> relays;
    bool off_ui_thread = false;
    std::vector<std::string> shown;
    bool parent_ok = false;
};

} // namespace

// Follows the list button from the relay edit through the read to the list dialog or the error
// box. The typed relay wins over the one in the path: "  nowy.example  " typed over "old" must ask
// for "nowy.example", while blanks alone trim to nothing and must not start a read.
TEST(SiteConnectionDialog, RelayListReadsTheTypedRelayAndShowsItsList)
{
    // Has to reach the list dialog unchanged, the closing line feed included; the connection
    // dialog only passes it on.
    const std::string list = "hala:10.0.0.7:3000:x:5.2:Linux:PC1\n";
    struct list_case {
        const char *name;
        const char *path;
        const char *typed_relay; // null: as opened
        int rc;                  // what the read answers
        bool read;               // the read was asked
        unsigned box;            // the error box, 0 none
        bool shown;              // the list dialog opened
    };
    const list_case cases[] = {
        {"list shown", "proxy:relay.example/hala/pw", nullptr, 0, true, 0, true},
        {"typed relay trimmed", "proxy:old/hala/pw", "  nowy.example  ", 0, true, 0, true},
        {"read fails", "proxy:relay.example/hala/pw", nullptr, VQXC_RELAY_TEST_FAILURE, true,
         vqxw::IDS_SITE_CONN_RELAY_LIST_ERROR, false},
        {"no relay typed", "proxy:relay.example/hala/pw", "   ", 0, false, vqxw::IDS_SITE_CONN_NO_PROXY_ADDRESS, false},
    };
    for (const list_case &c : cases) {
        SCOPED_TRACE(c.name);
        // Built before the dialog, because the list button is enabled only while the slots are
        // set, and destroyed after it, so the functions stay valid for the dialog's whole life.
        relay_list_slots listing(c.rc, list);
        D dialog;
        dialog.m_path = QString::fromUtf8(c.path);
        vqxw::dialog_script::run user;
        if (c.typed_relay != nullptr)
            user.fill(D::IDC_RELAY, QString::fromUtf8(c.typed_relay));
        // The look step comes after the press on the list button, so this shows whether the dialog
        // can be used again afterwards, both after a failed read and when no read was started.
        bool enabled_after = false;
        user.press(D::IDC_RELAY_LIST).look([&](vqxw::dialog &d) { enabled_after = d.isEnabled(); }).press(vqxw::IDCANCEL);
        vqxw::dialog_script script{user};
        vqxw::message_box_script boxes;
        EXPECT_EQ(dialog.DoModal(), vqxw::IDCANCEL);
        EXPECT_TRUE(script.dialogs().at(0).missing.isEmpty());
        EXPECT_TRUE(enabled_after);
        // Held for the rest of the row, since the fields below may have been written by the
        // reading thread. It is released before listing is destroyed.
        std::lock_guard<std::mutex> hold(listing.lock);
        if (c.read) {
            ASSERT_EQ(listing.relays.size(), 1u);
            // A row with no typed relay must name relay.example in its path, because that name is
            // written here and not taken from the path.
            EXPECT_EQ(listing.relays[0], c.typed_relay != nullptr ? QString::fromUtf8(c.typed_relay).trimmed().toStdString()
                                                                : std::string("relay.example"));
            EXPECT_TRUE(listing.off_ui_thread);
        } else {
            EXPECT_TRUE(listing.relays.empty());
        }
        if (c.box != 0) {
            ASSERT_EQ(boxes.boxes().size(), 1u);
            EXPECT_EQ(boxes.boxes()[0].text, vqxw::load_string(c.box));
            EXPECT_NE(boxes.boxes()[0].type & vqxw::MB_ICONERROR, 0u);
        } else {
            EXPECT_TRUE(boxes.boxes().empty());
        }
        // Checked for the rows without a list too: after an error box the list dialog must not
        // open as well.
        ASSERT_EQ(listing.shown.size(), c.shown ? 1u : 0u);
        if (c.shown) {
            EXPECT_EQ(listing.shown[0], list);
            EXPECT_TRUE(listing.parent_ok);
        }
    }
}

// The button needs three things at once: the relay kind chosen, an editable address and both slots
// set. Each disabled row takes away one of them.
TEST(SiteConnectionDialog, RelayListButtonOnlyForAnEditableRelayWithItsSlots)
{
    struct enabling_case {
        const char *name;
        const char *path;
        bool editable;
        bool with_slots;
        bool enabled;
    };
    const enabling_case cases[] = {
        {"relay path", "proxy:r/n/p", true, true, true},
        {"tcp path", "inet:tcp/h", true, true, false},
        {"address not editable", "proxy:r/n/p", false, true, false},
        {"slots not set", "proxy:r/n/p", true, false, false},
    };
    for (const enabling_case &c : cases) {
        SCOPED_TRACE(c.name);
        // A pointer, so that a row can run without the slots. It is destroyed at the end of each
        // pass, which leaves them empty for the last row.
        std::unique_ptr<relay_list_slots> listing;
        if (c.with_slots)
            listing = std::make_unique<relay_list_slots>(0, std::string());
        D dialog;
        dialog.m_path = QString::fromUtf8(c.path);
        dialog.m_addressEditable = c.editable;
        // Starts as the opposite of what is expected, so the row fails if the look step never
        // runs.
        bool enabled = !c.enabled;
        vqxw::dialog_script::run user;
        user.look([&](vqxw::dialog &d) { enabled = d.Control<QPushButton>(D::IDC_RELAY_LIST)->isEnabled(); })
            .press(vqxw::IDCANCEL);
        vqxw::dialog_script script{user};
        dialog.DoModal();
        EXPECT_EQ(enabled, c.enabled);
    }
    // Choosing the relay kind enables it.
    relay_list_slots listing(0, std::string());
    D dialog;
    // Opens on the TCP kind, for which the table above expects a disabled button, so finding it
    // enabled can only come from the change of kind.
    dialog.m_path = QStringLiteral("inet:tcp/h");
    bool enabled = false;
    vqxw::dialog_script::run user;
    user.check(D::IDC_KIND_PROXY, true)
        .look([&](vqxw::dialog &d) { enabled = d.Control<QPushButton>(D::IDC_RELAY_LIST)->isEnabled(); })
        .press(vqxw::IDCANCEL);
    vqxw::dialog_script script{user};
    dialog.DoModal();
    EXPECT_TRUE(enabled);
}
