// The variable pages of the advanced sheet and their dialogs: the rows they list from the
// configuration and the site's variables, the two lists of the binding dialog, the names the
// alias dialog offers, the alias rule, and what each button writes (or refuses to write) into
// the configuration copy.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <map>
#include <string>
#include <vector>

#include "srvcfg/config_vars.h"
#include "srvcfg/config_vars_pages.h"
#include "srvcfg/site_config_tree.h"
#include "srvcfg/srvcfg_string_ids.h"
#include "srvcfg/var_alias_dialog.h"
#include "srvcfg/var_binding_dialog.h"
#include "ui/message_box.h"
#include "ui/property_sheet.h"
#include "ui/strings.h"

namespace {

using run = vqxw::dialog_script::run;
using Rows = std::vector<srvcfg_var_row_t>;

// The assertion leaves only this helper when a write fails: the calling test is marked failed but
// goes on with the key missing. gtest allows the ASSERT_ macros only in functions that return
// void, so a variant that hands back a value could not use them.
void vars_set(CSiteConfig &config, const std::string &section, const char *key, const char *value)
{
    ASSERT_EQ(cfg_set_string_at(config.Tree(), section.c_str(), key, value), 0);
}

std::string vars_value(CSiteConfig &config, const std::string &section, const char *key)
{
    const char *v = cfg_get_value_at(config.Tree(), section.c_str(), key);
    return v != nullptr ? v : "<none>";
}

// One user variable is one numbered section: n "2" writes name, type and info under "user_var/2".
// The type is stored as text, and the page rows turn it into words: "1" is listed as "Zmienna
// użytkownika", "2" as "Funkcja".
void vars_user_var(CSiteConfig &config, const char *n, const char *name, const char *type)
{
    const std::string s = std::string("user_var/") + n;
    vars_set(config, s, "name", name);
    vars_set(config, s, "type", type);
    vars_set(config, s, "info", "f");
}

// A null buddy leaves the key out, an empty one stores it without text, and the two behave
// differently: SrvCfgModifiedRows gives no row for piec/T2 without the key, while the page test
// lists it as "piec/T2|" when the key is empty. With the empty buddy the variable still counts as
// unbound when the binding dialog makes its offer.
void vars_binding(CSiteConfig &config, const char *n, const char *name, const char *buddy)
{
    const std::string s = std::string("modified_var/") + n;
    vars_set(config, s, "modified_name", name);
    if (buddy != nullptr)
        vars_set(config, s, "buddy", buddy);
}

// The buddies of every modified_var of that name, in section order.
std::vector<std::string> vars_buddies(CSiteConfig &config, const std::string &name)
{
    std::vector<std::string> out;
    cfg_iter_t it;
    if (cfg_children_begin(config.Tree(), "modified_var", &it))
        while (auto *node = static_cast<cfg_node_t *>(cfg_iter_next_item(&it))) {
            const char *n = cfg_get_value(config.Tree(), node, "modified_name");
            const char *b = cfg_get_value(config.Tree(), node, "buddy");
            if (n != nullptr && name == n)
                out.push_back(b != nullptr ? b : "<none>");
        }
    return out;
}

// The names keep the order of the configuration, unlike the sorted rows of the page. An edit can
// be seen in it: after user/a is edited to user/a2, the name stands behind user/c, which was added
// earlier.
std::vector<std::string> vars_user_names(const CSiteConfig &config)
{
    std::vector<std::string> out;
    cfg_iter_t it;
    if (config.BeginUserVars(&it))
        while (const char *n = config.NextUserVarName(&it))
            out.emplace_back(n);
    return out;
}

// The site of the tests: its variables table (connected unless cleared), its cache's history
// tables, the server's aliases and the map of well-known names.
class SrvCfgVars : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // The second value is the text the variable is shown by; where it differs from the name,
        // as for piec/T2, the variable counts as having an alias. The last value says whether it
        // can be written: only those with true can be the controlled side of a binding, so
        // piec/IN, user/fun and alarm/a1 are offered as feeders alone.
        vars_ = {
            {"piec/T1", "piec/T1", 0, true},
            {"piec/T2", "Temperatura pieca", 0, true}, // has an alias
            {"piec/OUT1", "piec/OUT1", 0, true},
            {"piec/IN", "piec/IN", 0, false},
            {"user/suma", "user/suma", 1, true},
            {"user/fun", "user/fun", 2, false},
            {"alarm/a1", "alarm/a1", 3, false},
        };
        // Each entry tests one rule of the merge with the table: stary/T9 is known from history
        // only, piec/T1 is in the table too and must not be listed twice, Inny/x/T belongs to
        // another site, and stary/Aliased has an alias according to display_name below.
        history_ = {"Hala/stary/T9", "Hala/piec/T1", "Inny/x/T", "Hala/stary/Aliased"};
        srvcfg_vars_link_t link;
        // The functions of the link capture the fixture and read its members when they are called,
        // not here. A test can therefore clear connected_ after SetUp and the next call already
        // fails, with the caller's vector left as it was.
        link.variables = [this](CSite *, std::vector<srvcfg_site_var_t> *out) {
            if (!connected_)
                return false;
            *out = vars_;
            return true;
        };
        link.site_name = [](CSite *) { return std::string("Hala"); };
        // The prefix is matched from the start of the table name, so a prefix beginning with
        // "Hala/" keeps Inny/x/T out. The names go back with the site still in front; the choices
        // the tests expect no longer have it.
        link.history_tables = [this](CSite *, const std::string &prefix) {
            std::vector<std::string> out;
            for (const std::string &t : history_)
                if (t.compare(0, prefix.size(), prefix) == 0)
                    out.push_back(t);
            return out;
        };
        // Only two names have an alias here. The one of user/suma shows in the rows of the user
        // variables page, yet the alias list still offers user/suma, because for a variable of the
        // table it is the table's second value that decides. For stary/Aliased, which the table
        // does not hold, this answer is what hides it.
        link.display_name = [](CSite *, const std::string &name, bool use_alias) {
            if (use_alias && name == "stary/Aliased")
                return std::string("Stara");
            if (use_alias && name == "user/suma")
                return std::string("Suma");
            return name;
        };
        // This map changes only the text shown for piec/OUT1, and giving it a text is not the same
        // as giving it an alias: the variable is still offered for a new one.
        link.resolve_alias = [](const std::string &name) {
            return name == "piec/OUT1" ? std::string("Wyjście 1") : name;
        };
        SrvCfgSetVarsLink(link);
    }
    void TearDown() override
    {
        // The link and the wizard are set for the whole program, and the functions of the link
        // hold a pointer to this fixture. They have to be taken away before the fixture is
        // destroyed, or a later test would call into a dead object.
        SrvCfgSetVarsLink({});
        srvcfg_user_var_wizard.clear();
    }
    // The pointer only stands for a site: there is no CSite behind it, just the address of an int.
    // The functions of the link ignore it, and code under test that looked inside it would read
    // unrelated memory.
    CSite *site() { return reinterpret_cast<CSite *>(&dummy_); }

    std::vector<srvcfg_site_var_t> vars_;
    std::vector<std::string> history_;
    bool connected_ = true;
    int dummy_ = 0;
};

// ---- Rows and choices -----------------------------------------------------------------------

TEST_F(SrvCfgVars, PageRowsComeFromTheConfigurationAndTheWritableVariables)
{
    // A row holds the shown text, the second column and the stored name. The name has to travel
    // along because the text can differ from it: piec/OUT1 is listed as "Wyjście 1", and a button
    // needs the real name to find the section.
    CSiteConfig config;
    vars_set(config, "var/1", "name", "piec/T1");
    vars_set(config, "var/1", "alias", "Zasilanie");
    vars_set(config, "var/2", "name", "piec/T2"); // no alias: no row
    vars_set(config, "var/3", "name", "piec/OUT1");
    vars_set(config, "var/3", "alias", "Wy");
    EXPECT_EQ(SrvCfgAliasRows(config),
              (Rows{{"piec/T1", "Zasilanie", "piec/T1"}, {"Wyjście 1", "Wy", "piec/OUT1"}}));

    // The rows are sorted by the shown text and not by section: user/suma is listed as "Suma" and
    // comes first, and user/fun, the second section, comes last. A type without a word of its own,
    // here "4", keeps its row with an empty second column.
    vars_user_var(config, "1", "user/suma", "1");
    vars_user_var(config, "2", "user/fun", "2");
    vars_user_var(config, "3", "user/alarm", "3");
    vars_user_var(config, "4", "user/czas", "4");
    vars_set(config, "user_var/5", "info", "f"); // no name: not a user variable
    EXPECT_EQ(SrvCfgUserVarRows(config, site()),
              (Rows{{"Suma", "Zmienna użytkownika", "user/suma"},
                    {"user/alarm", "Alarm", "user/alarm"},
                    {"user/czas", "", "user/czas"},
                    {"user/fun", "Funkcja", "user/fun"}}));

    // Table order; not writable, not in the table, unbound or bound without a buddy: no row.
    vars_binding(config, "1", "piec/OUT1", "user/suma");
    // This section follows the one of piec/OUT1, but its row comes first because the rows are made
    // by walking the variables table. With an empty table there is accordingly no row, whatever
    // the configuration holds.
    vars_binding(config, "2", "piec/T1", "user/fun");
    vars_binding(config, "3", "piec/IN", "user/suma");
    vars_binding(config, "4", "gone/X", "user/suma");
    vars_binding(config, "5", "piec/T2", nullptr);
    EXPECT_EQ(SrvCfgModifiedRows(config, vars_),
              (Rows{{"piec/T1", "user/fun", "piec/T1"}, {"piec/OUT1", "user/suma", "piec/OUT1"}}));
    EXPECT_TRUE(SrvCfgModifiedRows(config, {}).empty());
    // The binding of piec/T2 has no buddy and so gave no row above, yet it is found here: the
    // check looks for the section's name only.
    EXPECT_TRUE(SrvCfgBindingExists(config, "piec/T2"));
    EXPECT_FALSE(SrvCfgBindingExists(config, "piec/T3"));
}

// The controlled side takes the writable variables that are not bound yet, the feeding side takes
// the whole table, read-only variables included, together with the user variables of the
// configuration. user/suma and user/fun are in both sources and must come out once. Both lists are
// sorted by name.
TEST_F(SrvCfgVars, TheBindingListsOfferUnboundWritableVariablesAndEachFeederOnce)
{
    CSiteConfig config;
    vars_user_var(config, "1", "user/suma", "1");
    vars_user_var(config, "2", "user/fun", "2");
    vars_binding(config, "1", "piec/T1", "user/suma");
    vars_binding(config, "2", "piec/T2", ""); // an empty buddy is offered again
    const std::vector<std::string> feeding = {"alarm/a1",  "piec/IN",  "piec/OUT1", "piec/T1",
                                              "piec/T2",   "user/fun", "user/suma"};
    // The selected values are indexes counted from 0, with -1 for no selection. When a binding is
    // edited, its own variable joins the list although it is bound: piec/T1 goes in at index 1,
    // between piec/OUT1 and piec/T2. The buddy user/suma is the last of seven feeders, index 6,
    // and the buddy "gone" is in no list, which gives -1 and not a new entry.
    struct Case {
        bool add;
        std::string name, buddy;
        std::vector<std::string> controlled;
        int controlled_selected, feeding_selected;
    } cases[] = {
        {true, "", "", {"piec/OUT1", "piec/T2", "user/suma"}, -1, -1},
        {false, "piec/T1", "user/suma", {"piec/OUT1", "piec/T1", "piec/T2", "user/suma"}, 1, 6},
        {false, "piec/T1", "gone", {"piec/OUT1", "piec/T1", "piec/T2", "user/suma"}, 1, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const srvcfg_binding_choices_t got =
            SrvCfgBindingChoices(config, &vars_, c.add, c.name, c.buddy);
        EXPECT_EQ(got.controlled, c.controlled);
        EXPECT_EQ(got.feeding, feeding);
        EXPECT_EQ(got.controlled_selected, c.controlled_selected);
        EXPECT_EQ(got.feeding_selected, c.feeding_selected);
    }
    // Without a variables table: the configuration's user variables only, nothing to bind.
    const srvcfg_binding_choices_t none = SrvCfgBindingChoices(config, nullptr, true, "", "");
    // A null table stands for a site that cannot be asked. The feeders known from the
    // configuration remain, but without the table nothing tells which variables are writable, so
    // the controlled list is empty.
    EXPECT_TRUE(none.controlled.empty());
    EXPECT_EQ(none.feeding, (std::vector<std::string>{"user/fun", "user/suma"}));
}

// The list is the table in its own order, followed by what only the history knows: stary/T9 is
// added at the end, and piec/T1 from the history is dropped as already present. piec/T2 is missing
// from a new alias because it has one.
TEST_F(SrvCfgVars, TheAliasListOffersVariablesWithoutAnAliasAndKeepsTheEditedOne)
{
    // The filter is compared with the variable's name as well as what is seen: "T1" finds
    // piec/OUT1 although its text is "Wyjście 1". The chosen name escapes both the filter and the
    // rule about existing aliases, and is selected. With "OUT" and piec/T2 chosen, piec/T2 stays
    // at index 0, its place in the table, and piec/T1 goes.
    struct Case {
        const char *what;
        std::string chosen;
        QString filter;
        std::vector<std::pair<std::string, std::string>> items; // name, text
        int selected;
    } cases[] = {
        {"new alias",
         "",
         "",
         {{"piec/T1", "piec/T1"},
          {"piec/OUT1", "Wyjście 1"},
          {"piec/IN", "piec/IN"},
          {"user/suma", "user/suma"},
          {"user/fun", "user/fun"},
          {"alarm/a1", "alarm/a1"},
          {"stary/T9", "stary/T9"}},
         -1},
        {"filter", "", "T1", {{"piec/T1", "piec/T1"}, {"piec/OUT1", "Wyjście 1"}}, -1},
        {"edited kept whatever the filter",
         "piec/T2",
         "OUT",
         {{"piec/T2", "piec/T2"}, {"piec/OUT1", "Wyjście 1"}},
         0},
        {"history only, edited", "stary/Aliased", "ZZZ", {{"stary/Aliased", "stary/Aliased"}}, 0},
        {"unknown chosen name appended", "nowa/X", "ZZZ", {{"nowa/X", "nowa/X"}}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const srvcfg_alias_choices_t got = SrvCfgAliasChoices(site(), c.chosen, c.filter);
        std::vector<std::pair<std::string, std::string>> items;
        for (const srvcfg_alias_choice_t &i : got.items)
            items.emplace_back(i.name, i.text);
        EXPECT_EQ(items, c.items);
        EXPECT_EQ(got.selected, c.selected);
    }
    // Not connected: the cache's history tables of this site only.
    connected_ = false;
    // Without the table the order is that of the history, which puts stary/T9 before piec/T1. Two
    // of the four entries remain: one belongs to the other site and one has an alias.
    const srvcfg_alias_choices_t away = SrvCfgAliasChoices(site(), "", "");
    ASSERT_EQ(away.items.size(), 2u);
    EXPECT_EQ(away.items[0].name, "stary/T9");
    EXPECT_EQ(away.items[1].name, "piec/T1");
}

// Trimming comes before the checks, so a text of blanks is empty rather than forbidden. The
// trimmed text is handed out with a refusal too: "  a/b " gives kAliasForbidden and "a/b". Letters
// outside ASCII, the dash and the dot pass.
TEST(SrvCfgVarsAlias, TheAliasRuleTrimsAndRefusesTheEightCharacters)
{
    struct Case {
        QString text;
        int result;
        QString trimmed;
    } cases[] = {
        {"  Piec 1 ", kAliasOk, "Piec 1"}, {"  ", kAliasEmpty, ""}, {"", kAliasEmpty, ""},
        {"  a/b ", kAliasForbidden, "a/b"}, {"a:b", kAliasForbidden, "a:b"},
        {"a;b", kAliasForbidden, "a;b"},   {"a\\b", kAliasForbidden, "a\\b"},
        {"a`b", kAliasForbidden, "a`b"},   {"a'b", kAliasForbidden, "a'b"},
        {"a\"b", kAliasForbidden, "a\"b"}, {"a|b", kAliasForbidden, "a|b"},
        {"zażółć-1.5", kAliasOk, "zażółć-1.5"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        QString trimmed;
        EXPECT_EQ(SrvCfgCheckAlias(c.text, &trimmed), c.result);
        EXPECT_EQ(trimmed, c.trimmed);
    }
}

// ---- Dialogs ----------------------------------------------------------------------------------

TEST_F(SrvCfgVars, TheAliasDialogTakesATrimmedAliasAndRefusesForbiddenOnes)
{
    // The steps are only collected here; they run inside DoModal once the script exists. An OK
    // that is refused leaves the dialog open, so the later steps go on with the same dialog and
    // what was typed before.
    CDialogConfigVarAlias dialog;
    dialog.m_site = site();
    QStringList shown;
    run user;
    user.look([&](vqxw::dialog &d) {
            auto *list = d.Control<QComboBox>(CDialogConfigVarAlias::IDC_NAME);
            for (int i = 0; i < list->count(); ++i)
                shown << list->itemText(i);
            EXPECT_EQ(list->currentIndex(), -1);
        })
        .fill(CDialogConfigVarAlias::IDC_ALIAS, QStringLiteral("Wy 1"))
        .press(vqxw::IDOK) // no variable chosen: stays
        .fill(CDialogConfigVarAlias::IDC_FILTER, QStringLiteral(" out "))
        .look([](vqxw::dialog &d) {
            // The filter " out " is trimmed and ignores case, and matches the name piec/OUT1
            // behind the text "Wyjście 1". The item has to be chosen by hand even when it is the
            // only one left.
            auto *list = d.Control<QComboBox>(CDialogConfigVarAlias::IDC_NAME);
            ASSERT_EQ(list->count(), 1);
            list->setCurrentIndex(0);
        })
        .fill(CDialogConfigVarAlias::IDC_ALIAS, QStringLiteral("  "))
        .press(vqxw::IDOK) // empty: stays, no box
        .fill(CDialogConfigVarAlias::IDC_ALIAS, QStringLiteral("  a/b "))
        .press(vqxw::IDOK) // forbidden: box 1549, stays
        .fill(CDialogConfigVarAlias::IDC_ALIAS, QStringLiteral("  Wy 1 "))
        .press(vqxw::IDOK);
    vqxw::dialog_script script{user};
    vqxw::message_box_script boxes;
    ASSERT_EQ(dialog.DoModal(), vqxw::IDOK);
    // Sorted by text; the variable with an alias is not offered.
    EXPECT_EQ(shown, (QStringList{"alarm/a1", "piec/IN", "piec/T1", "stary/T9", "user/fun",
                                  "user/suma", "Wyjście 1"}));
    // The three refusals are no variable, a blank alias and the alias with a slash. Only the last
    // one shows a box, so the counts of refusals and boxes differ on purpose.
    EXPECT_EQ(script.dialogs().at(0).refused, 3);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, vqxw::load_string(vqxw::IDS_SRVCFG_NAME_CHARACTERS));
    // The dialog gives back the name of the variable, not the text the user picked from the list.
    EXPECT_EQ(dialog.m_name, "piec/OUT1");
    EXPECT_EQ(dialog.m_alias, "Wy 1");
}

// Run looks for something to offer before it opens the dialog. The four names are the writable
// ones of the fixture; a new writable variable there needs a binding here, or the connected round
// would open the dialog. The away round reaches the same message because there is no table to
// offer from.
TEST_F(SrvCfgVars, TheBindingDialogHasNothingToOfferWhenAllAreBoundOrTheSiteIsAway)
{
    CSiteConfig config;
    const char *writable[][2] = {{"1", "piec/T1"}, {"2", "piec/T2"}, {"3", "piec/OUT1"}, {"4", "user/suma"}};
    for (const auto &w : writable)
        vars_binding(config, w[0], w[1], "user/x");
    for (bool connected : {true, false}) {
        SCOPED_TRACE(connected);
        connected_ = connected;
        CDialogConfigModifiedVarsEdit dialog;
        dialog.m_site = site();
        dialog.m_config = &config;
        vqxw::dialog_script script{run().press(vqxw::IDOK)};
        vqxw::message_box_script boxes;
        EXPECT_EQ(dialog.Run(), vqxw::IDCANCEL);
        EXPECT_TRUE(script.dialogs().empty()); // no dialog shown
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, vqxw::load_string(vqxw::IDS_SRVCFG_ALL_BOUND));
    }
}

// ---- Pages ------------------------------------------------------------------------------------

// The page alone in a sheet, after a second page to switch to and back; the user's steps run on
// the sheet, the dialogs it opens take the runs that follow.
int vars_run_sheet(vqxw::property_page *page, std::vector<run> runs)
{
    // The first run drives the sheet and the others go, in order, to the dialogs its buttons open,
    // so the vector has to follow the order of the presses in the first run. The script must exist
    // before DoModal, which does not return until the sheet is closed.
    vqxw::property_sheet sheet(0, QStringLiteral("Test"));
    sheet.AddPage(page);
    sheet.AddPage(new vqxw::property_page(999));
    vqxw::dialog_script script;
    for (run &r : runs)
        script.push(std::move(r));
    return sheet.DoModal();
}

// The row is an index over the whole list, hidden rows included, while vars_shown leaves those
// out. The two agree only when no filter is active, so a test empties the filter before it
// selects. The row must exist: topLevelItem gives null outside the list.
void vars_select(vqxw::dialog &d, int row)
{
    auto *list = d.Control<QTreeWidget>(CConfigVarsPage::IDC_LIST);
    list->clearSelection();
    list->topLevelItem(row)->setSelected(true);
}

// Both columns are joined with a bar, so "piec/T2|" is a row whose second column is empty. Rows
// hidden by the filter are still in the widget and have to be skipped one by one.
QStringList vars_shown(vqxw::dialog &d)
{
    QStringList out;
    auto *list = d.Control<QTreeWidget>(CConfigVarsPage::IDC_LIST);
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (!list->topLevelItem(i)->isHidden())
            out << list->topLevelItem(i)->text(0) + "|" + list->topLevelItem(i)->text(1);
    return out;
}

// The cast holds only for the run that drives the sheet itself; the dialogs opened from the page
// are not property sheets. Leaving page 0 and coming back makes the page show itself again, which
// is when it applies its filter anew.
void vars_switch_back(vqxw::dialog &d)
{
    auto &sheet = static_cast<vqxw::property_sheet &>(d);
    ASSERT_TRUE(sheet.SetActivePage(1));
    ASSERT_TRUE(sheet.SetActivePage(0));
}

TEST_F(SrvCfgVars, TheAliasesPageAddsFiltersAndDeletes)
{
    CSiteConfig config;
    vars_set(config, "var/1", "name", "piec/T2");
    vars_set(config, "var/1", "alias", "OUTLET");
    vars_set(config, "var/2", "name", "piec/OUT1"); // listed through the map of names
    vars_set(config, "var/2", "alias", "W1");
    vars_set(config, "var/3", "name", "piec/OUT2");
    vars_set(config, "var/3", "alias", "Wy");
    vars_set(config, "var/4", "name", "piec/IN"); // no alias: no row
    QStringList start, typed, after_switch, after_add;
    bool edit_enabled = true;
    run page;
    // The flag starts as true, the opposite of what is expected, so the check also fails if this
    // step did not run. Nothing is selected yet, hence "Edit" must be disabled.
    page.look([&](vqxw::dialog &d) {
            edit_enabled = d.Control(CConfigVarsPage::IDC_EDIT)->isEnabled();
            start = vars_shown(d);
        })
        .fill(CConfigVarsPage::IDC_FILTER, QStringLiteral(" out"))
        .look([&](vqxw::dialog &d) { typed = vars_shown(d); })
        .look([&](vqxw::dialog &d) {
            vars_switch_back(d);
            after_switch = vars_shown(d);
        })
        .fill(CConfigVarsPage::IDC_FILTER, QString())
        .press(CConfigVarsPage::IDC_ADD)
        .look([&](vqxw::dialog &d) { after_add = vars_shown(d); })
        .look([](vqxw::dialog &d) { vars_select(d, 1); }) // "piec/T1|Zasilanie"
        .press(CConfigVarsPage::IDC_DELETE)
        .press(vqxw::IDOK);
    run add;
    add.look([](vqxw::dialog &d) {
           auto *list = d.Control<QComboBox>(CDialogConfigVarAlias::IDC_NAME);
           list->setCurrentIndex(list->findText("piec/T1"));
       })
        .fill(CDialogConfigVarAlias::IDC_ALIAS, QStringLiteral("Zasilanie"))
        .press(vqxw::IDOK);
    vqxw::message_box_script boxes{vqxw::IDYES};
    ASSERT_EQ(vars_run_sheet(new CConfigVarsAlias(&config, site()), {page, add}), vqxw::IDOK);
    EXPECT_FALSE(edit_enabled);
    // Rows are sorted by the shown text without regard to the code of capitals: "Wyjście 1" comes
    // after "piec/T2". The filter sees the texts in the columns, not the stored name, so "out"
    // finds "OUTLET" but not the row of piec/OUT1. The alias column no longer counts after the
    // switch, and the row of piec/T2 goes too.
    EXPECT_EQ(start, (QStringList{"piec/OUT2|Wy", "piec/T2|OUTLET", "Wyjście 1|W1"}));
    // Typed: both columns; after the page is shown again: the first column only.
    EXPECT_EQ(typed, (QStringList{"piec/OUT2|Wy", "piec/T2|OUTLET"}));
    EXPECT_EQ(after_switch, (QStringList{"piec/OUT2|Wy"}));
    EXPECT_EQ(after_add,
              (QStringList{"piec/OUT2|Wy", "piec/T1|Zasilanie", "piec/T2|OUTLET", "Wyjście 1|W1"}));
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text,
              QStringLiteral("Na pewno usunąć opisową nazwę dla zmiennej piec/T1?"));
    // The section keeps its name without the alias.
    std::map<std::string, std::string> sections;
    cfg_iter_t it;
    ASSERT_TRUE(config.BeginVarAliases(&it));
    const char *name = nullptr, *alias = nullptr;
    // The walk also reports sections that have a name and no alias, with a null alias. This is the
    // only place where piec/IN and the cleared piec/T1 can be seen, since the page gives them no
    // row.
    while (config.NextVarAlias(&it, &name, &alias))
        sections[name] = alias != nullptr ? alias : "<none>";
    EXPECT_EQ(sections, (std::map<std::string, std::string>{{"piec/IN", "<none>"},
                                                            {"piec/OUT1", "W1"},
                                                            {"piec/OUT2", "Wy"},
                                                            {"piec/T1", "<none>"},
                                                            {"piec/T2", "OUTLET"}}));
}

// "Add" calls the wizard with an empty name and "Edit" with the name of the selected row, and the
// definition it gives back is checked against the existing names before it is stored. The steps
// rely on the rows being sorted: user/a stays row 0 through the refused rename, and user/b is row
// 1 when it is deleted.
TEST_F(SrvCfgVars, TheUserVariablesPageRunsTheWizardAndKeepsEntriesOnAClash)
{
    CSiteConfig config;
    vars_user_var(config, "1", "user/a", "1");
    vars_user_var(config, "2", "user/b", "2");
    vars_set(config, "user_var/2", "function", "X1*2");
    vars_set(config, "user_var2/0", "function_var", "piec/T1");
    // The wizard's answers, in order: a new variable, a duplicate new one, a rename onto b, an
    // edit of a.
    std::vector<CUserVarDef> answers(4);
    answers[0].m_name = "user/c", answers[0].m_type = 1;
    answers[1].m_name = "user/a", answers[1].m_type = 3;
    answers[2].m_name = "user/b", answers[2].m_type = 1;
    answers[3].m_name = "user/a2", answers[3].m_type = 2, answers[3].m_function = "X1+1",
    answers[3].m_functionVars = {"piec/T2"};
    std::vector<std::string> asked;
    size_t next = 0;
    QStringList rows_at_end;
    bool add_without_wizard = true;
    {
        // This part must come before the wizard is set: without one the page has nothing to open,
        // and "Add" is disabled.
        CSiteConfig empty;
        run page;
        page.look([&](vqxw::dialog &d) {
                add_without_wizard = d.Control(CConfigVarsPage::IDC_ADD)->isEnabled();
            })
            .press(vqxw::IDCANCEL);
        ASSERT_EQ(vars_run_sheet(new CConfigVarsUser(&empty, site()), {page}), vqxw::IDCANCEL);
    }
    EXPECT_FALSE(add_without_wizard);
    srvcfg_user_var_wizard.set([&](QWidget *, CSite *, CSiteConfig *, const std::string &name,
                                   CUserVarDef *def) {
        // The names asked for are kept so the test can check them afterwards. Each call uses up
        // one answer; at() throws if the page asks a fifth time, instead of reading past the end.
        asked.push_back(name);
        *def = answers.at(next++);
        return true;
    });
    run page;
    page.press(CConfigVarsPage::IDC_ADD)
        .press(CConfigVarsPage::IDC_ADD)
        .look([](vqxw::dialog &d) { vars_select(d, 0); }) // user/a
        .press(CConfigVarsPage::IDC_EDIT)
        .look([](vqxw::dialog &d) { vars_select(d, 0); })
        .press(CConfigVarsPage::IDC_EDIT)
        .look([](vqxw::dialog &d) { vars_select(d, 1); }) // user/b
        .press(CConfigVarsPage::IDC_DELETE)
        .look([&](vqxw::dialog &d) { rows_at_end = vars_shown(d); })
        .press(vqxw::IDOK);
    vqxw::message_box_script boxes{vqxw::IDOK, vqxw::IDYES};
    ASSERT_EQ(vars_run_sheet(new CConfigVarsUser(&config, site()), {page}), vqxw::IDOK);
    // The second "user/a" shows that the rename onto user/b changed nothing: had it gone through,
    // row 0 would have another name by then.
    EXPECT_EQ(asked, (std::vector<std::string>{"", "", "user/a", "user/a"}));
    ASSERT_EQ(boxes.boxes().size(), 2u);
    EXPECT_EQ(boxes.boxes()[0].text, vqxw::load_string(vqxw::IDS_SRVCFG_CONFIG_DATA_ERROR));
    EXPECT_EQ(boxes.boxes()[1].text, QStringLiteral("Na pewno usunąć zmienną użytkownika user/b?"));
    EXPECT_EQ(rows_at_end, (QStringList{"user/a2|Funkcja", "user/c|Zmienna użytkownika"}));
    EXPECT_EQ(vars_user_names(config), (std::vector<std::string>{"user/c", "user/a2"}));
    // The deleted function's variables went with it; the new one has its own.
    EXPECT_EQ(vars_value(config, "user_var2/0", "function_var"), "<none>");
    CUserVarDef a2;
    a2.m_name = "user/a2";
    // The name is the key of the search and must be set before the call; the function and its
    // variables are filled in from the configuration.
    config.LoadUserVar(&a2);
    EXPECT_EQ(a2.m_function, "X1+1");
    EXPECT_EQ(a2.m_functionVars, (std::vector<std::string>{"piec/T2"}));
}

// The page lists a variable once even when two sections bind it, with the first buddy: piec/T1
// shows user/suma and not alarm/a1. Deleting the row therefore has to remove both sections, or the
// second binding would come to light in its place.
TEST_F(SrvCfgVars, TheModifiedVariablesPageBindsRebindsAndUnbinds)
{
    CSiteConfig config;
    vars_user_var(config, "1", "user/suma", "1");
    vars_binding(config, "1", "piec/T1", "user/suma");
    vars_binding(config, "2", "piec/T2", "");
    vars_binding(config, "3", "piec/T1", "alarm/a1"); // a second binding of the same variable
    QStringList first, after;
    run page;
    page.look([&](vqxw::dialog &d) { first = vars_shown(d); })
        .press(CConfigVarsPage::IDC_ADD)           // piec/T2 (bound without a buddy) to piec/IN
        .look([](vqxw::dialog &d) { vars_select(d, 0); }) // piec/T1
        .press(CConfigVarsPage::IDC_EDIT)          // name emptied: nothing changes
        .press(CConfigVarsPage::IDC_EDIT)          // onto piec/T2, bound: refused
        .press(CConfigVarsPage::IDC_DELETE)        // piec/T1, every binding of it
        .look([&](vqxw::dialog &d) { after = vars_shown(d); })
        .press(vqxw::IDOK);
    run add;
    add.look([](vqxw::dialog &d) {
           auto *controlled = d.Control<QComboBox>(CDialogConfigModifiedVarsEdit::IDC_CONTROLLED);
           QStringList items;
           for (int i = 0; i < controlled->count(); ++i)
               items << controlled->itemText(i);
           EXPECT_EQ(items, (QStringList{"piec/OUT1", "piec/T2", "user/suma"}));
           controlled->setCurrentIndex(1);
           auto *feeding = d.Control<QComboBox>(CDialogConfigModifiedVarsEdit::IDC_FEEDING);
           feeding->setCurrentIndex(feeding->findText("piec/IN"));
       })
        .press(vqxw::IDOK);
    // The name is captured by value because the step runs long after this lambda has returned.
    // Both edits check that they start from piec/T1 and user/suma, so the second one also proves
    // that the emptied name changed nothing. The row is selected once and stays selected through
    // both edits up to the delete.
    auto rename = [](const QString &name) {
        run r;
        r.look([name](vqxw::dialog &d) {
             auto *controlled = d.Control<QComboBox>(CDialogConfigModifiedVarsEdit::IDC_CONTROLLED);
             EXPECT_EQ(controlled->currentText(), "piec/T1");
             EXPECT_EQ(d.Control<QComboBox>(CDialogConfigModifiedVarsEdit::IDC_FEEDING)->currentText(),
                       "user/suma");
             controlled->setEditText(name);
         })
            .press(vqxw::IDOK);
        return r;
    };
    vqxw::message_box_script boxes{vqxw::IDOK, vqxw::IDYES};
    ASSERT_EQ(vars_run_sheet(new CConfigVarsModified(&config, site()),
                             {page, add, rename(QString()), rename("piec/T2")}),
              vqxw::IDOK);
    EXPECT_EQ(first, (QStringList{"piec/T1|user/suma", "piec/T2|"}));
    EXPECT_EQ(after, (QStringList{"piec/T2|piec/IN"}));
    ASSERT_EQ(boxes.boxes().size(), 2u);
    EXPECT_EQ(boxes.boxes()[0].text, vqxw::load_string(vqxw::IDS_SRVCFG_CONFIG_DATA_ERROR));
    EXPECT_EQ(boxes.boxes()[1].text,
              QStringLiteral("Na pewno usunąć  powiązanie zmiennej modyfikowalnej piec/T1?"));
    EXPECT_TRUE(vars_buddies(config, "piec/T1").empty());
    // One entry, not two: the new binding took the place of the one with the empty buddy.
    EXPECT_EQ(vars_buddies(config, "piec/T2"), (std::vector<std::string>{"piec/IN"}));
}

// The rows need the variables table, so the page is empty although a binding is stored. OK must
// not take the empty list for the user's wish: the stored binding has to survive it.
TEST_F(SrvCfgVars, TheModifiedVariablesPageOfASiteAwayIsEmptyAndCannotAdd)
{
    connected_ = false;
    CSiteConfig config;
    vars_binding(config, "1", "piec/T1", "user/suma");
    QStringList rows;
    run page;
    page.look([&](vqxw::dialog &d) { rows = vars_shown(d); })
        .press(CConfigVarsPage::IDC_ADD)
        .press(vqxw::IDOK);
    vqxw::message_box_script boxes;
    ASSERT_EQ(vars_run_sheet(new CConfigVarsModified(&config, site()), {page}), vqxw::IDOK);
    EXPECT_TRUE(rows.isEmpty());
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, vqxw::load_string(vqxw::IDS_SRVCFG_ALL_BOUND));
    EXPECT_EQ(vars_buddies(config, "piec/T1"), (std::vector<std::string>{"user/suma"}));
}

} // namespace
