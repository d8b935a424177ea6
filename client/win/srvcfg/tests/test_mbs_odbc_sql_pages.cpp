// The Modbus/TCP, ODBC export and PostgreSQL pages of the advanced sheet with their dialogs, on
// a configuration copy and a site whose variables, data sources and ODBC test the link gives:
// what the pages show of the stored keys, what they write, and the refusals that keep the user
// on the page with the copy unchanged.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "controls/controls_string_ids.h"
#include "srvcfg/config_site_link.h"
#include "srvcfg/mbs_page.h"
#include "srvcfg/odbc_page.h"
#include "srvcfg/site_config_tree.h"
#include "srvcfg/sql_page.h"
#include "srvcfg/srvcfg_string_ids.h"
#include "ui/message_box.h"
#include "ui/property_sheet.h"
#include "ui/strings.h"
#include "vqx_test.h"

namespace {

using run = vqxw::dialog_script::run;

struct mop_key_t {
    const char *section, *key, *value;
};

// Seeds a configuration copy before a page reads it. It returns void because ASSERT_EQ needs that;
// a failed store ends this helper, not the calling test, which goes on with the keys stored so
// far.
void mop_fill(CSiteConfig &config, const std::vector<mop_key_t> &keys)
{
    for (const mop_key_t &k : keys)
        ASSERT_EQ(cfg_set_string_at(config.Tree(), k.section, k.key, k.value), 0);
}

std::string mop_value(CSiteConfig &config, const char *section, const char *key)
{
    const char *v = cfg_get_value_at(config.Tree(), section, key);
    return v != nullptr ? v : "<none>";
}

// The words of a text sorted (the tree keeps its keys in its own order).
std::string mop_sorted(const std::string &text)
{
    // Splits at single spaces, so this works for keys and values that hold no space themselves.
    // Both the stored text and the expected text go through it, which lets a test list its keys in
    // whatever order reads best.
    std::vector<std::string> words;
    for (size_t at = 0; at < text.size();) {
        // The last word has no space after it; find then gives npos and min cuts it to the text
        // size. For "b a" the words end at 1 and 3, and the next start, 4, ends the loop.
        const size_t end = std::min(text.find(' ', at), text.size());
        words.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    std::sort(words.begin(), words.end());
    std::string out;
    for (const std::string &w : words)
        out += (out.empty() ? "" : " ") + w;
    return out;
}

// Every key=value of a section, sorted.
std::string mop_section_text(CSiteConfig &config, const char *section)
{
    // A key with an empty value appears as "300:7=", so it still counts in a comparison. Comparing
    // the whole section also catches keys that a page added or left behind, which single lookups
    // with mop_value would miss.
    std::string out;
    cfg_iter_t it;
    if (!cfg_values_begin(config.Tree(), section, &it))
        return "<none>";
    while (const char *key = cfg_iter_next_key(&it))
        out += std::string(out.empty() ? "" : " ") + key + "=" + mop_value(config, section, key);
    return mop_sorted(out);
}

// Runs a page in a one-page sheet and returns how the sheet ended. The runs are taken in the order
// in which dialogs open: the first drives the sheet, a second one drives the dialog that the page
// opens from inside it.
int mop_run_page(vqxw::property_page *page, std::vector<run> runs)
{
    vqxw::property_sheet sheet(0, QStringLiteral("Test"));
    sheet.AddPage(page);
    // The script has to exist before DoModal, since it is what plays the user for the sheet and
    // for the dialogs nested in it. It goes out of scope with this function, so the next call
    // starts with a fresh one.
    vqxw::dialog_script script;
    for (run &r : runs)
        script.push(std::move(r));
    return sheet.DoModal();
}

// Gives the texts of the shown boxes in order. Comparing the whole list with one expected text
// also proves that no second box followed the first.
QStringList mop_texts(const vqxw::message_box_script &boxes)
{
    QStringList out;
    for (const auto &b : boxes.boxes())
        out << b.text;
    return out;
}

// A site as the link tells it: its variables {name, display, info}, data sources and the test.
struct mop_fake_site_t {
    // The callbacks that SetUp installs read these fields at the time of the call, so a test may
    // change them up to the moment when the page asks for them.
    bool has_table = true;
    std::vector<srvcfg_variable_t> vars;
    bool sources_ok = true;
    std::vector<std::pair<std::string, std::string>> sources;
    std::vector<std::string> cached;
    int test_rc = 0;
    // The six strings of the latest ODBC test request. It stays empty when the link was not
    // called, so a test that expects no call must clear it first.
    std::vector<std::string> tested;
};

// Connects the pages to the fake site through the site link. That link is global state, so it is
// installed before each test of this fixture and emptied after it.
class SrvCfgAdvancedPages : public ::testing::Test {
  protected:
    void SetUp() override
    {
        srvcfg_site_link_t link;
        // The callbacks capture this and read the fake site of the running test. A false return
        // means that the site has no variable table, and the output vector is then left as it was.
        link.variables = [this](CSite *, std::vector<srvcfg_variable_t> *out) {
            if (!site_.has_table)
                return false;
            *out = site_.vars;
            return true;
        };
        // The "~" marks a display name that came from this call. A test can thus tell it from the
        // names in the variable table: "dev/t1" shows as "~dev/t1" here, but as "T1" when taken
        // from the table's entry.
        link.var_display_name = [](CSite *, const char *name) { return std::string("~") + name; };
        // The list is filled even when the call reports failure. The refresh test uses this to
        // prove that the page goes by the return value and ignores what was put into the list.
        link.odbc_sources = [this](CSite *, std::vector<std::pair<std::string, std::string>> *out) {
            *out = site_.sources;
            return site_.sources_ok;
        };
        // The array has exactly six entries, each copied into a string at once, so none may be
        // null. The order, as the ODBC test case shows, is data source, login, password, database,
        // host, connection string.
        link.test_odbc = [this](CSite *, const char *const s[6]) {
            site_.tested.assign(s, s + 6);
            return site_.test_rc;
        };
        link.cached_variables = [this](CSite *) { return site_.cached; };
        SrvCfgSetSiteLink(link);
    }
    // The installed callbacks point into the fixture object, so the link must be emptied before
    // that object is destroyed.
    void TearDown() override { SrvCfgSetSiteLink({}); }
    // Only a token to hand to the pages: the callbacks above ignore the pointer and reach the fake
    // site through this instead.
    CSite *site() { return reinterpret_cast<CSite *>(&site_); }

    mop_fake_site_t site_;
    CSiteConfig config_;
};

// ---- Modbus/TCP ----------------------------------------------------------------------------

TEST(SrvCfgMbsKeys, ParseTheTwoFormsAndNothingElse)
{
    // A key is a register number, a colon and one type character, with "f" as another spelling of
    // type 0. An unknown type such as 9 still parses. An empty type, trailing characters, an empty
    // register and 4294967296, one more than 32 bits can hold, are refused.
    struct key_case {
        const char *key;
        bool ok;
        unsigned reg, type;
    } cases[] = {
        {"100:1", true, 100, 1},         {"0:4", true, 0, 4},       {"100:f", true, 100, 0},
        {"65535:0", true, 65535, 0},     {"7:9", true, 7, 9},       {"100:", false, 0, 0},
        {"100:12x", false, 0, 0},        {"enable", false, 0, 0},   {"port", false, 0, 0},
        {"4294967296:1", false, 0, 0},   {":1", false, 0, 0},       {"1x:1", false, 0, 0},
    };
    for (const key_case &c : cases) {
        SCOPED_TRACE(c.key);
        // The start value 77 occurs in none of the cases, so a parser that returns true without
        // setting its outputs is caught. After a refusal the outputs are not checked.
        unsigned reg = 77, type = 77;
        EXPECT_EQ(SrvCfgMbsParseKey(c.key, &reg, &type), c.ok);
        if (c.ok) {
            EXPECT_EQ(reg, c.reg);
            EXPECT_EQ(type, c.type);
        }
    }
    // The type comes from the letter before the first "|": "f|" gives 0, "w|" gives 1, "x3.1|"
    // gives 2, "u|" gives 3. Without the bar the letter does not count, so a bare "f" falls to 4,
    // as an empty string does.
    struct info_case {
        const char *info;
        unsigned type;
    } infos[] = {{"T|s|m|0|4|0|0|0", 3}, {"u|", 3}, {"b|", 1}, {"w|", 1}, {"c|", 2}, {"x3.1|", 2},
                 {"f|", 0}, {"s|", 4}, {"", 4}, {"f", 4}};
    for (const info_case &c : infos)
        EXPECT_EQ(SrvCfgMbsTypeOfInfo(c.info), c.type) << c.info;
}

TEST(SrvCfgMbsKeys, RegisterSearchStepsPastUsedRegistersAndStartsAgainFromZero)
{
    // A 32-bit value or a float needs two neighbouring registers, a 16-bit one needs a single
    // register. From 100 with 101 used, a float cannot take 100 because its second half is
    // occupied, so it lands on 102.
    struct search_case {
        const char *name;
        std::vector<unsigned> used;
        bool all_used;
        unsigned start, type;
        bool found;
        unsigned reg;
    } cases[] = {
        {"free start", {}, false, 10, kMbsTypeU16, true, 10},
        {"float on the last register goes to 0", {}, false, 65535, kMbsTypeFloat, true, 0},
        {"next one used: two past", {101}, false, 100, kMbsTypeFloat, true, 102},
        {"used start: one past", {100}, false, 100, kMbsTypeU16, true, 101},
        {"16-bit fits the last register", {}, false, 65535, kMbsTypeS16, true, 65535},
        {"everything used", {}, true, 0, kMbsTypeU16, false, 0},
        {"only one free register left for a float", {}, true, 0, kMbsTypeFloat, false, 0},
    };
    for (const search_case &c : cases) {
        SCOPED_TRACE(c.name);
        // One flag for each register from 0 to 65535. A float at 65535 would need a register
        // 65536, which does not exist, so the search goes on from 0.
        std::vector<bool> used(65536, c.all_used);
        for (unsigned r : c.used)
            used[r] = true;
        // This case is recognised by the words "one free" in its name; renaming it would leave
        // register 500 used and turn it into a copy of the case before it. With 500 alone free, a
        // float still finds no pair.
        if (std::string(c.name).find("one free") != std::string::npos)
            used[500] = false;
        unsigned reg = 9;
        EXPECT_EQ(SrvCfgMbsFindRegister(used, c.start, c.type, &reg), c.found);
        if (c.found) {
            EXPECT_EQ(reg, c.reg);
        }
    }
}

TEST_F(SrvCfgAdvancedPages, MbsPageShowsBindingsSortedAndWritesItsOwnKeys)
{
    // The keys are stored out of register order on purpose, so the expected rows 100, 200, 300
    // prove the sorting. Type 7 is unknown and shows as "?", and an empty variable name shows as
    // empty text instead of a bare "~".
    mop_fill(config_, {{"mbs", "enable", "1"},
                   {"mbs", "200:2", "b"},
                   {"mbs", "100:f", "a"},
                   {"mbs", "300:7", ""},
                   {"other", "x", "y"}});
    auto *page = new CDialogConfigSiteMBS(&config_, site());
    std::vector<QStringList> rows;
    QString port;
    run user;
    user.look([&](vqxw::dialog &d) {
        port = d.Control<QLineEdit>(CDialogConfigSiteMBS::IDC_PORT)->text();
        auto *list = d.Control<QTreeWidget>(CDialogConfigSiteMBS::IDC_LIST);
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            rows.push_back({list->topLevelItem(i)->text(0), list->topLevelItem(i)->text(1),
                            list->topLevelItem(i)->text(2)});
    });
    // No port is stored, so the page shows 502. Emptying the field must not be refused or store an
    // empty value: OK writes 502 again.
    user.fill(CDialogConfigSiteMBS::IDC_PORT, QString());
    user.press(vqxw::IDOK);
    EXPECT_EQ(mop_run_page(page, {user}), vqxw::IDOK);
    EXPECT_EQ(port, QStringLiteral("502"));
    const std::vector<QStringList> expected = {{"100", "float", "~a"}, {"200", "16 bitów ze znakiem", "~b"},
                                               {"300", "?", ""}};
    EXPECT_EQ(rows, expected);
    // Saving the page leaves the binding keys as they are: "100:f" keeps its older spelling, and
    // the unknown 300:7 survives. The section named other must not be touched at all.
    EXPECT_EQ(mop_section_text(config_, "mbs"), mop_sorted("enable=1 200:2=b 100:f=a 300:7= port=502"));
    EXPECT_EQ(mop_value(config_, "other", "x"), "y");
}

TEST_F(SrvCfgAdvancedPages, MbsPortOutsideTcpRangeKeepsThePage)
{
    // Just below the range, just above it, and a number too large for 32 bits, which must be
    // refused as well instead of wrapping round to a port that looks valid.
    for (const char *typed : {"0", "65536", "99999999999"}) {
        SCOPED_TRACE(typed);
        CSiteConfig config;
        vqxw::message_box_script boxes;
        run user;
        user.fill(CDialogConfigSiteMBS::IDC_PORT, QString::fromLatin1(typed)).press(vqxw::IDOK);
        // OK is refused and the page stays, so the sheet cannot return IDOK. The missing port key
        // afterwards shows that the check runs before anything is written.
        EXPECT_NE(mop_run_page(new CDialogConfigSiteMBS(&config, site()), {user}), vqxw::IDOK);
        EXPECT_EQ(mop_texts(boxes), QStringList{vqxw::load_string(vqxw::IDS_SRVCFG_TCP_PORT_ERROR)});
        EXPECT_EQ(mop_value(config, "mbs", "port"), "<none>");
    }
}

TEST_F(SrvCfgAdvancedPages, MbsUncheckingDisablesTheMapButKeepsIt)
{
    mop_fill(config_, {{"mbs", "enable", "1"}, {"mbs", "5:1", "a"}});
    // These start as true, the opposite of what is expected, so the test fails if the look step
    // never runs. The two buttons are joined with "or", which means one button left enabled is
    // enough to fail.
    bool list_on = true, add_on = true, port_on = true;
    run user;
    user.check(CDialogConfigSiteMBS::IDC_ENABLE, false).look([&](vqxw::dialog &d) {
        list_on = d.Control<QTreeWidget>(CDialogConfigSiteMBS::IDC_LIST)->isEnabled();
        add_on = d.Control<QPushButton>(CDialogConfigSiteMBS::IDC_ADD)->isEnabled() ||
                 d.Control<QPushButton>(CDialogConfigSiteMBS::IDC_BULK)->isEnabled();
        port_on = d.Control<QLineEdit>(CDialogConfigSiteMBS::IDC_PORT)->isEnabled();
    });
    user.press(vqxw::IDOK);
    EXPECT_EQ(mop_run_page(new CDialogConfigSiteMBS(&config_, site()), {user}), vqxw::IDOK);
    EXPECT_FALSE(list_on || add_on || port_on);
    // Only the enable flag changes to 0. The binding 5:1 must survive, so that ticking the box
    // later brings the map back. The default port is written even though its field was disabled.
    EXPECT_EQ(mop_section_text(config_, "mbs"), mop_sorted("enable=0 5:1=a port=502"));
}

TEST_F(SrvCfgAdvancedPages, MbsBindingDialogAddsEditsAndRefuses)
{
    site_.vars = {{"dev/t1", "Temp 1", "x3.1|C|8|6|4|0|0|0"}, {"dev/h1", "Hum 1", "w|%|8|6|4|0|0|0"}};
    // One pass through the binding dialog. With an empty mbs text the stored bindings must come
    // back unchanged, and message then names the one box expected. The key is built from address
    // and type, so "40" with list index 0 gives "40:1", and "41" with index 3 gives "41:4".
    struct edit_case {
        const char *name;
        std::vector<mop_key_t> stored;
        int row; // -1 a new binding
        const char *address, *filter;
        int type_index; // in the list: u16, s16, u32, s32, float; -1 untouched
        int var_index;  // in the (filtered) variable list; -1 untouched
        const char *mbs;
        unsigned message; // the box of a refusal (the dialog then ends as Cancel)
    } cases[] = {
        {"new 16-bit on a variable", {}, -1, "40", "", 0, 0, "40:1=dev/t1", 0},
        {"filter narrows the choice", {}, -1, "41", " hum", 3, 0, "41:4=dev/h1", 0},
        {"only the variable changes: same key", {{"mbs", "7:2", "dev/t1"}}, 0, nullptr, "", -1, 1,
         "7:2=dev/h1", 0},
        {"older float form is rewritten", {{"mbs", "100:f", "dev/t1"}}, 0, nullptr, "", -1, -1,
         "100:0=dev/t1", 0},
        {"an equal key replaces its variable", {{"mbs", "9:1", "dev/t1"}}, -1, "9", "", 0, 1,
         "9:1=dev/h1", 0},
        {"no variable", {}, -1, "1", "zzz", 0, -1, "", vqxw::IDS_SRVCFG_MBS_NO_VARIABLE},
        {"address beyond 65535", {}, -1, "65536", "", 0, 0, "", vqxw::IDS_SRVCFG_MBS_BAD_ADDRESS},
        {"no type", {}, -1, "1", "", -1, 0, "", vqxw::IDS_SRVCFG_MBS_NO_TYPE},
    };
    for (const edit_case &c : cases) {
        SCOPED_TRACE(c.name);
        CSiteConfig config;
        mop_fill(config, c.stored);
        mop_fill(config, {{"mbs", "enable", "1"}});
        auto *page = new CDialogConfigSiteMBS(&config, site());
        run sheet_run;
        // EditBinding opens its dialog while the sheet is still running, so the second run of the
        // script plays inside this step. The sheet itself is pressed only after that dialog has
        // ended.
        sheet_run.look([&](vqxw::dialog &) {
            if (c.row >= 0)
                page->EditBinding(c.row);
            else
                page->EditBinding(-1);
        });
        // The sheet ends with Cancel, yet the expected section holds the new binding: the dialog
        // writes to the configuration copy itself. It also explains why no port key is expected
        // here, as the page's own save does not run.
        sheet_run.press(vqxw::IDCANCEL);
        run dialog_run;
        if (c.address != nullptr)
            dialog_run.fill(CDialogConfigMBSReg::IDC_ADDRESS, QString::fromLatin1(c.address));
        // The filter has to be set before the look step, because var_index counts rows of the
        // narrowed list. " hum" leaves "Hum 1" at index 0, so leading space and letter case must
        // not matter.
        dialog_run.fill(CDialogConfigMBSReg::IDC_FILTER, QString::fromLatin1(c.filter));
        // For a new binding a type_index of -1 clears the type, which the refusal for a missing
        // type needs. For a stored binding it leaves the type that the dialog loaded, as when only
        // the variable changes.
        dialog_run.look([&](vqxw::dialog &d) {
            // The variables are sorted as the site gives them; the choice by index.
            if (c.type_index >= 0)
                d.Control<QComboBox>(CDialogConfigMBSReg::IDC_TYPE)->setCurrentIndex(c.type_index);
            else if (c.row < 0)
                d.Control<QComboBox>(CDialogConfigMBSReg::IDC_TYPE)->setCurrentIndex(-1);
            if (c.var_index >= 0)
                d.Control<QComboBox>(CDialogConfigMBSReg::IDC_VARIABLE)->setCurrentIndex(c.var_index);
        });
        dialog_run.press(vqxw::IDOK);
        // The box script must be in place before the page runs, or a refusal would have nothing to
        // answer it.
        vqxw::message_box_script boxes;
        mop_run_page(page, {sheet_run, dialog_run});
        // The expected text always starts from the enable key. A success adds the new binding
        // alone, which also proves that the old key is gone: after "100:f" is edited, only "100:0"
        // may remain.
        std::string expected = "enable=1";
        if (c.mbs[0] != '\0')
            expected += std::string(" ") + c.mbs;
        else
            for (const mop_key_t &k : c.stored)
                expected += std::string(" ") + k.key + "=" + k.value;
        EXPECT_EQ(mop_section_text(config, "mbs"), mop_sorted(expected));
        if (c.message != 0) {
            EXPECT_EQ(mop_texts(boxes), QStringList{vqxw::load_string(c.message)});
        } else {
            EXPECT_TRUE(boxes.boxes().empty());
        }
    }
}

TEST_F(SrvCfgAdvancedPages, MbsRefusedRewriteKeepsTheOldBinding)
{
    // A name of 600 characters is longer than the configuration accepts as a value, so storing the
    // moved binding fails. The new key has to be stored before the old one goes, or restored on
    // failure; otherwise 7:2 would be lost.
    const std::string long_name(600, 'v');
    site_.vars = {{long_name, "Long", "x|"}};
    mop_fill(config_, {{"mbs", "enable", "1"}, {"mbs", "7:2", "dev/t1"}});
    auto *page = new CDialogConfigSiteMBS(&config_, site());
    run sheet_run;
    sheet_run.look([&](vqxw::dialog &) { page->EditBinding(0); }).press(vqxw::IDCANCEL);
    run dialog_run;
    // The address changes from 7 to 8, so the edit needs a different key and is more than a new
    // value under the same one. The variable is picked by its text, since its index depends on
    // what else the list holds.
    dialog_run.fill(CDialogConfigMBSReg::IDC_ADDRESS, QStringLiteral("8")).look([](vqxw::dialog &d) {
        auto *vars = d.Control<QComboBox>(CDialogConfigMBSReg::IDC_VARIABLE);
        vars->setCurrentIndex(vars->findText(QStringLiteral("Long")));
    });
    dialog_run.press(vqxw::IDOK);
    vqxw::message_box_script boxes;
    mop_run_page(page, {sheet_run, dialog_run});
    EXPECT_EQ(mop_section_text(config_, "mbs"), mop_sorted("enable=1 7:2=dev/t1"));
    ASSERT_EQ(boxes.boxes().size(), 1u);
    // Only the first 20 characters are compared, so the rest of the shown text may differ from the
    // string resource.
    EXPECT_TRUE(boxes.boxes()[0].text.startsWith(vqxw::load_string(vqxw::IDS_CONFIG_VALUE_TOO_LONG).left(20)));
}

TEST_F(SrvCfgAdvancedPages, MbsDeleteAsksAndRemovesTheSelectedBindings)
{
    // Runs the same deletion with both answers. With No the rows must stay as they were; with Yes
    // the two selected bindings go and the one between them stays.
    for (const int answer : {vqxw::IDNO, vqxw::IDYES}) {
        CSiteConfig config;
        mop_fill(config, {{"mbs", "enable", "1"}, {"mbs", "3:1", "a"}, {"mbs", "1:1", "b"}, {"mbs", "2:1", "c"}});
        auto *page = new CDialogConfigSiteMBS(&config, site());
        std::vector<std::string> after;
        run user;
        user.look([&](vqxw::dialog &) {
            // Rows follow the register order, not the stored order 3, 1, 2. Removing rows 0 and 2
            // together also checks that taking out the first does not shift the second onto the
            // wrong binding.
            page->SelectRows({0, 2}); // registers 1 and 3
            page->DeleteBindings();
            // The row keys are read inside the step, while the sheet and its page are still
            // running.
            after = page->RowKeys();
        });
        user.press(vqxw::IDOK);
        // The scripted answer for the one box that the deletion shows.
        vqxw::message_box_script boxes({answer});
        mop_run_page(page, {user});
        EXPECT_EQ(mop_texts(boxes), QStringList{vqxw::load_string(vqxw::IDS_SRVCFG_MBS_DELETE_ASK)});
        if (answer == vqxw::IDYES) {
            EXPECT_EQ(after, std::vector<std::string>{"2:1"});
            EXPECT_EQ(mop_section_text(config, "mbs"), mop_sorted("enable=1 2:1=c port=502"));
        } else {
            EXPECT_EQ(after, (std::vector<std::string>{"1:1", "2:1", "3:1"}));
        }
    }
}

TEST_F(SrvCfgAdvancedPages, MbsBulkAddPlacesVariablesOnFreeRegisters)
{
    // Rows are in display-name order: a, b, c.
    site_.vars = {{"v/c", "c", "w|u|8|6|4|0|0|0"},
                  {"v/a", "a", "b|u|8|6|4|0|0|0"},
                  {"v/b", "b", "f|u|8|6|4|0|0|0"},
                  {"v/bad", "d", "f|x"}};
    // One pass through the bulk dialog. In the first case a takes register 10, b is a float and
    // takes 11 and 12, and c follows at 13. With 101 used and a start of 100, the float b moves on
    // to 102 and 103.
    struct bulk_case {
        const char *name;
        std::vector<mop_key_t> stored;
        const char *start;
        std::vector<const char *> ticked; // display names
        const char *filter;
        bool select_all;
        const char *mbs; // the section after the dialog
        unsigned message;
        bool closed;
    } cases[] = {
        {"16-bit, float, 16-bit from 10", {}, "10", {"a", "b", "c"}, "", false,
         "enable=1 10:1=v/a 11:0=v/b 13:1=v/c", 0, true},
        {"a used register is stepped past", {{"mbs", "101:1", "x"}}, "100", {"b"}, "", false,
         "enable=1 101:1=x 102:0=v/b", 0, true},
        {"float from the last register starts at 0", {}, "65535", {"b"}, "", false, "enable=1 0:0=v/b", 0, true},
        {"an info string that does not parse is skipped", {}, "5", {"d", "a"}, "", false,
         "enable=1 5:1=v/a", 0, true},
        {"select all takes only the shown rows", {}, "1", {}, "B", true, "enable=1 1:0=v/b", 0, true},
        {"nothing ticked", {}, "1", {}, "", false, "enable=1", vqxw::IDS_SRVCFG_MBS_BULK_NONE, false},
        {"start beyond 65535", {}, "65536", {"a"}, "", false, "enable=1", vqxw::IDS_SRVCFG_MBS_BULK_START, false},
        {"empty start", {}, "", {"a"}, "", false, "enable=1", vqxw::IDS_SRVCFG_MBS_BULK_START, false},
    };
    for (const bulk_case &c : cases) {
        SCOPED_TRACE(c.name);
        CSiteConfig config;
        // The enable key is stored in each case, so a refused dialog still leaves a section to
        // compare, "enable=1" alone.
        mop_fill(config, {{"mbs", "enable", "1"}});
        mop_fill(config, c.stored);
        auto *page = new CDialogConfigSiteMBS(&config, site());
        run sheet_run;
        // Pressing the button opens the bulk dialog inside the sheet, which uses up dialog_run.
        // The sheet is then cancelled, so whatever is in the section was written by the dialog,
        // and no port key appears.
        sheet_run.press(CDialogConfigSiteMBS::IDC_BULK).press(vqxw::IDCANCEL);
        run dialog_run;
        dialog_run.fill(CDialogConfigMBSVars::IDC_FILTER, QString::fromLatin1(c.filter));
        dialog_run.fill(CDialogConfigMBSVars::IDC_START, QString::fromLatin1(c.start));
        // Ticks rows by display name, and the order of the names in ticked has no effect on the
        // registers. Variable d is ticked too in one case, but its info "f|x" does not parse, so
        // it takes no register and a still gets 5.
        dialog_run.look([&](vqxw::dialog &d) {
            auto *list = d.Control<QTreeWidget>(CDialogConfigMBSVars::IDC_LIST);
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                for (const char *t : c.ticked)
                    if (list->topLevelItem(i)->text(0) == QLatin1String(t))
                        list->topLevelItem(i)->setCheckState(1, Qt::Checked);
        });
        // This comes after the filter was filled: "B" leaves the row b, whatever the letter case,
        // and the button must not tick rows that the filter hides.
        if (c.select_all)
            dialog_run.press(CDialogConfigMBSVars::IDC_SELECT_ALL);
        dialog_run.press(vqxw::IDOK);
        vqxw::message_box_script boxes;
        // The sheet is built here instead of through mop_run_page because the test needs the
        // script afterwards, to see how each of the two dialogs ended.
        vqxw::property_sheet sheet(0, QStringLiteral("Test"));
        sheet.AddPage(page);
        vqxw::dialog_script script{sheet_run, dialog_run};
        sheet.DoModal();
        // The bulk add ends first, then the sheet.
        ASSERT_EQ(script.dialogs().size(), 2u);
        EXPECT_EQ(script.dialogs()[0].template_id, CDialogConfigMBSVars::IDD);
        // After a refusal the dialog must stay open for the user to correct it, so its recorded
        // result is then something other than IDOK.
        EXPECT_EQ(script.dialogs()[0].result == vqxw::IDOK, c.closed);
        std::string stored = mop_section_text(config, "mbs");
        EXPECT_EQ(stored, mop_sorted(c.mbs));
        if (c.message != 0) {
            EXPECT_EQ(mop_texts(boxes), QStringList{vqxw::load_string(c.message)});
        } else {
            EXPECT_TRUE(boxes.boxes().empty());
        }
    }
}

TEST_F(SrvCfgAdvancedPages, MbsBulkAddWithEveryRegisterUsedStaysOpen)
{
    // A single 16-bit variable, which needs just one free register. With none left, the refusal
    // cannot be put down to a missing pair.
    site_.vars = {{"v/a", "a", "b|u|8|6|4|0|0|0"}};
    mop_fill(config_, {{"mbs", "enable", "1"}, {"mbs", "0:1", "x"}});
    // Registers 1..65535 taken by two-register bindings from 1 on (the last one runs past).
    for (unsigned r = 1; r <= 65535; r += 2)
        ASSERT_EQ(cfg_set_string_at(config_.Tree(), "mbs", SrvCfgMbsKey(r, 0).c_str(), "y"), 0);
    run dialog_run;
    dialog_run.fill(CDialogConfigMBSVars::IDC_START, QStringLiteral("0"));
    dialog_run.look([](vqxw::dialog &d) {
        d.Control<QTreeWidget>(CDialogConfigMBSVars::IDC_LIST)->topLevelItem(0)->setCheckState(1, Qt::Checked);
    });
    dialog_run.press(vqxw::IDOK);
    // The dialog is run on its own here, without the page and sheet, so the script holds one run.
    vqxw::dialog_script script{dialog_run};
    vqxw::message_box_script boxes;
    CDialogConfigMBSVars dialog(&config_, site());
    EXPECT_NE(dialog.DoModal(), vqxw::IDOK);
    // The refusal is counted once but shows no box, unlike the bulk refusals for a bad start or
    // for nothing ticked.
    EXPECT_EQ(script.dialogs().at(0).refused, 1);
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_EQ(mop_value(config_, "mbs", "0:1"), "x");
}

// ---- ODBC ----------------------------------------------------------------------------------

TEST_F(SrvCfgAdvancedPages, OdbcPageShowsItsKeysAndValidatesOnLeaving)
{
    // One visit to the ODBC page: the stored keys, the user's steps, the summary shown after those
    // steps, and the refusal or the keys expected after OK. The written list names the keys worth
    // checking and need not be complete.
    struct odbc_case {
        const char *name;
        std::vector<mop_key_t> stored;
        std::function<void(run &)> user;
        const char *summary;
        unsigned message; // 0: accepted
        std::vector<mop_key_t> written;
    };
    // A stored separator of 5 or time format of 3 matches no choice, so none is selected and OK is
    // refused. The interval must be at least 10 when its box is ticked, even with the export off;
    // with the box clear, a 3 in the field is ignored and 0 is written.
    const odbc_case cases[] = {
        {"off, nothing chosen: zeros", {}, [](run &) {}, "Nie wybrano żadnej zmiennej", 0,
         {{"odbc", "enable", "0"}, {"odbc", "dec_sep", "0"}, {"odbc", "time_format", "0"},
          {"odbc", "current_interval", "0"}, {"odbc", "dsn", ""}}},
        {"on without variables", {{"odbc", "enable", "1"}, {"odbc", "dsn", "baza"}}, [](run &) {},
         "Nie wybrano żadnej zmiennej", vqxw::IDS_SRVCFG_ODBC_NO_VARS, {}},
        {"on without a data source", {{"odbc", "enable", "1"}, {"odbc", "all_vars", "1"}}, [](run &) {},
         "Wybrano wszystkie zmienne", vqxw::IDS_SRVCFG_ODBC_NO_DSN, {}},
        {"on without a separator",
         {{"odbc", "enable", "1"}, {"odbc", "dsn", "baza"}, {"odbc_var/0", "name", "a"}, {"odbc", "dec_sep", "5"}},
         [](run &) {}, "Wybrano 1 zmienn.", vqxw::IDS_SRVCFG_ODBC_NO_SEPARATOR, {}},
        {"on without a time format",
         {{"odbc", "enable", "1"}, {"odbc", "dsn", "baza"}, {"odbc_var/0", "name", "a"}, {"odbc", "time_format", "3"}},
         [](run &) {}, "Wybrano 1 zmienn.", vqxw::IDS_SRVCFG_ODBC_NO_TIME_FORMAT, {}},
        {"interval 9", {}, [](run &u) { u.check(6269, true).fill(6270, QStringLiteral("9")); },
         "Nie wybrano żadnej zmiennej", vqxw::IDS_SRVCFG_ODBC_INTERVAL_RANGE, {}},
        {"interval 10", {}, [](run &u) { u.check(6269, true).fill(6270, QStringLiteral("10")); },
         "Nie wybrano żadnej zmiennej", 0, {{"odbc", "current_interval", "10"}}},
        {"interval 21600 kept",
         {{"odbc", "current_interval", "21600"}, {"odbc_var/0", "name", "a"}, {"odbc_var/1", "name", "b"}},
         [](run &) {}, "Wybrano 2 zmienn.", 0, {{"odbc", "current_interval", "21600"}}},
        {"box clear writes 0 whatever the edit holds", {{"odbc", "current_interval", "50"}},
         [](run &u) { u.fill(6270, QStringLiteral("3")).check(6269, false); }, "Nie wybrano żadnej zmiennej", 0,
         {{"odbc", "current_interval", "0"}}},
        {"stored cloud mode drops the address",
         {{"odbc", "cloud_mode", "1"}, {"odbc", "host", "srv"}, {"odbc", "login", "u"}, {"odbc", "dec_sep", "1"},
          {"odbc", "prefix_enable", "1"}},
         [](run &) {}, "Nie wybrano żadnej zmiennej", 0,
         {{"odbc", "host", ""}, {"odbc", "login", ""}, {"odbc", "dec_sep", "0"}, {"odbc", "current_interval", "30"},
          {"odbc", "prefix_enable", "0"}, {"odbc", "cloud_mode", "1"}}},
        {"texts and options written",
         {{"odbc", "enable", "1"}, {"odbc", "dsn", "baza"}, {"odbc", "all_vars", "1"}},
         [](run &u) {
             // The values written show which setting each control feeds: 6262 to 6266 become
             // login, password, host, db and connection_string in that order.
             u.fill(6262, QStringLiteral("jan")).fill(6263, QStringLiteral("tajne")).fill(6264, QStringLiteral("h"));
             u.fill(6265, QStringLiteral("db")).fill(6266, QStringLiteral("x=1")).check(6267, true).check(6268, true);
             u.check(6258, true).check(6261, true);
         },
         "Wybrano wszystkie zmienne", 0,
         {{"odbc", "enable", "1"}, {"odbc", "dsn", "baza"}, {"odbc", "login", "jan"}, {"odbc", "password", "tajne"},
          {"odbc", "host", "h"}, {"odbc", "db", "db"}, {"odbc", "connection_string", "x=1"},
          {"odbc", "single_insert", "1"}, {"odbc", "prefix_enable", "1"}, {"odbc", "dec_sep", "1"},
          {"odbc", "time_format", "1"}}},
    };
    for (const odbc_case &c : cases) {
        SCOPED_TRACE(c.name);
        CSiteConfig config;
        mop_fill(config, c.stored);
        QString summary;
        run user;
        // The case's own steps are queued before the look step, so the summary is read as the page
        // stands just before OK.
        c.user(user);
        user.look([&](vqxw::dialog &d) { summary = d.Control<QLabel>(CDialogConfigSiteODBC::IDC_SUMMARY)->text(); });
        user.press(vqxw::IDOK);
        vqxw::message_box_script boxes;
        const int result = mop_run_page(new CDialogConfigSiteODBC(&config, site()), {user});
        EXPECT_EQ(summary.toStdString(), c.summary);
        if (c.message != 0) {
            EXPECT_NE(result, vqxw::IDOK);
            EXPECT_EQ(mop_texts(boxes), QStringList{vqxw::load_string(c.message)});
            // None of the refused cases stores this key beforehand, so its absence shows that the
            // page checked its input before writing anything.
            EXPECT_EQ(mop_value(config, "odbc", "current_interval"), "<none>") << "nothing written";
        } else {
            EXPECT_EQ(result, vqxw::IDOK);
            EXPECT_EQ(mop_texts(boxes), QStringList());
        }
        for (const mop_key_t &k : c.written)
            EXPECT_EQ(mop_value(config, k.section, k.key), k.value) << k.key;
    }
}

TEST_F(SrvCfgAdvancedPages, OdbcCloudBoxEmptiesTheLoginAndSetsItsFormats)
{
    // The separator and time format stored here differ from what the cloud box sets, so the checks
    // below can pass only if ticking the box really changes them.
    mop_fill(config_, {{"odbc", "enable", "1"}, {"odbc", "host", "srv"}, {"odbc", "db", "d"}, {"odbc", "password", "p"},
                   {"odbc", "dec_sep", "2"}, {"odbc", "time_format", "1"}, {"odbc", "single_insert", "1"}});
    QStringList fields;
    // Each flag starts opposite to the expected state, so a look step that does not run cannot
    // pass.
    bool host_on = true, point = false, timestamp = false, interval = false;
    run user;
    user.check(CDialogConfigSiteODBC::IDC_CLOUD, true).look([&](vqxw::dialog &d) {
        for (unsigned id : {6262u, 6263u, 6264u, 6265u, 6266u})
            fields << d.Control<QLineEdit>(id)->text();
        host_on = d.Control<QLineEdit>(CDialogConfigSiteODBC::IDC_HOST)->isEnabled();
        point = d.Control<QRadioButton>(CDialogConfigSiteODBC::IDC_SEP_POINT)->isChecked();
        timestamp = d.Control<QRadioButton>(CDialogConfigSiteODBC::IDC_TIME_TIMESTAMP)->isChecked();
        interval = d.Control<QCheckBox>(CDialogConfigSiteODBC::IDC_INTERVAL_CHECK)->isChecked() &&
                   d.Control<QLineEdit>(CDialogConfigSiteODBC::IDC_INTERVAL)->text() == QLatin1String("30");
    });
    // Cancel is enough, since the test is about what the controls show at once after the box is
    // ticked, not about what gets stored.
    user.press(vqxw::IDCANCEL);
    mop_run_page(new CDialogConfigSiteODBC(&config_, site()), {user});
    EXPECT_EQ(fields, QStringList({"", "", "", "", ""}));
    EXPECT_FALSE(host_on);
    EXPECT_TRUE(point && timestamp && interval);
}

TEST_F(SrvCfgAdvancedPages, OdbcRefreshKeepsAStoredSourceTheServerNoLongerLists)
{
    // The stored source "baza" must stay selected whatever the server answers. If listed, it shows
    // with the description from the link, "baza (PG)"; if not, it is appended with its bare name.
    struct refresh_case {
        const char *name;
        bool ok;
        std::vector<std::pair<std::string, std::string>> sources;
        QStringList shown;
        QString selected;
    } cases[] = {
        {"listed", true, {{"a", "SQLite"}, {"baza", "PG"}}, {"a (SQLite)", "baza (PG)"}, "baza (PG)"},
        {"no longer listed: appended", true, {{"a", "SQLite"}}, {"a (SQLite)", "baza"}, "baza"},
        {"server refuses: only the stored one", false, {{"a", "SQLite"}}, {"baza"}, "baza"},
    };
    for (const refresh_case &c : cases) {
        SCOPED_TRACE(c.name);
        CSiteConfig config;
        mop_fill(config, {{"odbc", "enable", "1"}, {"odbc", "dsn", "baza"}, {"odbc", "all_vars", "1"}});
        // In the refusing case the sources are still handed over with a false return, so "a
        // (SQLite)" must not turn up in the list.
        site_.sources_ok = c.ok;
        site_.sources = c.sources;
        QStringList shown;
        QString selected;
        run user;
        user.press(CDialogConfigSiteODBC::IDC_REFRESH).look([&](vqxw::dialog &d) {
            auto *list = d.Control<QComboBox>(CDialogConfigSiteODBC::IDC_DSN);
            for (int i = 0; i < list->count(); ++i)
                shown << list->itemText(i);
            selected = list->currentText();
        });
        user.press(vqxw::IDOK);
        EXPECT_EQ(mop_run_page(new CDialogConfigSiteODBC(&config, site()), {user}), vqxw::IDOK);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(selected, c.selected);
        // The plain name has to be stored, not the shown text: "baza (PG)" in the key would name
        // no data source.
        EXPECT_EQ(mop_value(config, "odbc", "dsn"), "baza");
    }
}

TEST_F(SrvCfgAdvancedPages, OdbcTestSendsTheShownSettingsAndReportsTheResult)
{
    // Any result other than 0 has to be reported as a failure; the second code is an example of
    // one.
    for (const int rc : {0, 0x30000023}) {
        CSiteConfig config;
        mop_fill(config, {{"odbc", "enable", "1"}, {"odbc", "dsn", "baza"}, {"odbc", "all_vars", "1"},
                      {"odbc", "login", "jan"}, {"odbc", "db", "d"}});
        site_.test_rc = rc;
        // Cleared for each pass, so the six strings compared below belong to this request and not
        // to the one before.
        site_.tested.clear();
        run user;
        // Password and host are only typed and not stored, while login and database come from the
        // stored keys. The request must therefore be built from the fields as shown, without
        // saving the page first.
        user.fill(6263, QStringLiteral("pw")).fill(6264, QStringLiteral("host")).press(CDialogConfigSiteODBC::IDC_TEST);
        user.press(vqxw::IDCANCEL);
        vqxw::message_box_script boxes;
        mop_run_page(new CDialogConfigSiteODBC(&config, site()), {user});
        EXPECT_EQ(site_.tested, (std::vector<std::string>{"baza", "jan", "pw", "d", "host", ""}));
        EXPECT_EQ(mop_texts(boxes), QStringList{vqxw::load_string(rc == 0 ? vqxw::IDS_SRVCFG_ODBC_TEST_OK
                                                                      : vqxw::IDS_SRVCFG_ODBC_TEST_FAILED)});
    }
    // Export off: nothing is asked.
    CSiteConfig off;
    site_.tested.clear();
    run user;
    user.press(CDialogConfigSiteODBC::IDC_TEST).press(vqxw::IDCANCEL);
    vqxw::message_box_script boxes;
    mop_run_page(new CDialogConfigSiteODBC(&off, site()), {user});
    EXPECT_TRUE(site_.tested.empty());
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(SrvCfgAdvancedPages, OdbcAdministratorOnlyWhenTheSettingsNameOne)
{
    // An empty program name must leave the button disabled, and pressing it then shows nothing. A
    // relative name and an absolute path that does not exist both leave it enabled but end in the
    // same failure box.
    struct admin_case {
        const char *program;
        bool enabled;
        bool refused; // pressing it shows the start failure
    } cases[] = {{"", false, false}, {"odbc-admin-relative", true, true}, {"/nonexistent/odbc-admin", true, true}};
    for (const admin_case &c : cases) {
        SCOPED_TRACE(c.program);
        // Starts from the installed link, so the callbacks from SetUp stay in place and only the
        // program name is added. The new callback refers to the case by reference, which holds
        // because the array outlives the loop that uses it.
        srvcfg_site_link_t link = SrvCfgSiteLink();
        link.odbc_admin_program = [&c] { return QString::fromLatin1(c.program); };
        SrvCfgSetSiteLink(link);
        CSiteConfig config;
        mop_fill(config, {{"odbc", "enable", "1"}});
        // Starts as the wrong answer, so the comparison below fails if the look step never sets
        // it.
        bool enabled = !c.enabled;
        run user;
        user.look([&](vqxw::dialog &d) { enabled = d.Control<QPushButton>(CDialogConfigSiteODBC::IDC_ADMIN)->isEnabled(); });
        user.press(CDialogConfigSiteODBC::IDC_ADMIN).press(vqxw::IDCANCEL);
        vqxw::message_box_script boxes;
        mop_run_page(new CDialogConfigSiteODBC(&config, site()), {user});
        EXPECT_EQ(enabled, c.enabled);
        EXPECT_EQ(mop_texts(boxes),
                  c.refused ? QStringList{vqxw::load_string(vqxw::IDS_SRVCFG_ODBC_ADMIN_FAILED)} : QStringList());
    }
}

TEST_F(SrvCfgAdvancedPages, OdbcVariableChoiceListsEachVariableOnceAndStoresTheTicked)
{
    // dev/t1 is both cached and in the variable table, and one case also stores it as selected, so
    // it could turn up three times. dev/old is known only from the cache.
    site_.cached = {"dev/t1", "dev/old"};
    site_.vars = {{"dev/t1", "T1", "x|"}, {"dev/h1", "H1", "w|"}};
    // One run of the variable choice. The chosen names are expected under odbc_var/0, odbc_var/1
    // and so on in row order: ticking H1 beside the stored odbc_var/5 gives 0=dev/h1 and 1=dev/t1,
    // and the old number 5 is gone.
    struct vars_case {
        const char *name;
        std::vector<mop_key_t> stored;
        std::vector<const char *> tick;   // shown names to tick
        std::vector<const char *> untick; // shown names to clear
        bool all;
        int result;
        unsigned message;
        const char *all_vars;
        std::vector<const char *> chosen; // odbc_var/0, 1, ... after
    } cases[] = {
        {"selected and cached listed once, ticked", {{"odbc_var/5", "name", "dev/t1"}}, {"H1"}, {}, false,
         vqxw::IDOK, 0, "0", {"dev/h1", "dev/t1"}},
        {"cached only variable", {}, {"~dev/old"}, {}, false, vqxw::IDOK, 0, "0", {"dev/old"}},
        {"all variables deletes the selection", {{"odbc_var/0", "name", "dev/t1"}}, {}, {}, true, vqxw::IDOK, 0,
         "1", {}},
        {"nothing ticked", {{"odbc_var/0", "name", "dev/t1"}}, {}, {"~dev/t1"}, false, vqxw::IDCANCEL,
         vqxw::IDS_SRVCFG_ODBC_NONE_TICKED, "<none>", {"dev/t1"}},
    };
    for (const vars_case &c : cases) {
        SCOPED_TRACE(c.name);
        CSiteConfig config;
        mop_fill(config, c.stored);
        QStringList rows;
        run user;
        user.look([&](vqxw::dialog &d) {
            auto *list = d.Control<QTreeWidget>(CDialogConfigODBCVars::IDC_LIST);
            for (int i = 0; i < list->topLevelItemCount(); ++i) {
                QTreeWidgetItem *item = list->topLevelItem(i);
                // The row is noted before its tick is changed, so "+" marks what the dialog ticked
                // by itself from the stored selection.
                rows << item->text(0) + (item->checkState(1) == Qt::Checked ? "+" : "");
                for (const char *t : c.tick)
                    if (item->text(0) == QLatin1String(t))
                        item->setCheckState(1, Qt::Checked);
                for (const char *t : c.untick)
                    if (item->text(0) == QLatin1String(t))
                        item->setCheckState(1, Qt::Unchecked);
            }
        });
        if (c.all)
            user.check(CDialogConfigODBCVars::IDC_ALL, true);
        user.press(vqxw::IDOK);
        // This dialog is also run directly, without the ODBC page around it, so one run is enough
        // and DoModal gives its result.
        vqxw::dialog_script script{user};
        vqxw::message_box_script boxes;
        CDialogConfigODBCVars dialog(&config, site());
        EXPECT_EQ(dialog.DoModal(), c.result);
        if (std::string(c.name) == "selected and cached listed once, ticked") {
            // A selected or cached variable shows the name from the link, "~dev/t1", and not "T1"
            // from the table. That the table's entry adds no second row is the point of this case.
            EXPECT_EQ(rows, QStringList({"H1", "~dev/old", "~dev/t1+"}));
        }
        EXPECT_EQ(mop_value(config, "odbc", "all_vars"), c.all_vars);
        std::vector<std::string> chosen;
        cfg_iter_t it;
        // When the selection was deleted there is no odbc_var section to walk, and the list stays
        // empty, as the case for all variables expects.
        if (cfg_children_begin(config.Tree(), "odbc_var", &it))
            while (const char *child = cfg_iter_next(&it))
                chosen.push_back(std::string(child) + "=" +
                                 mop_value(config, (std::string("odbc_var/") + child).c_str(), "name"));
        std::vector<std::string> expected;
        // After a refusal the selection must be the one stored before, under its number 0. After
        // OK the numbers run from 0 without gaps.
        for (size_t k = 0; k < c.chosen.size(); ++k)
            expected.push_back((c.message != 0 ? std::string("0") : std::to_string(k)) + "=" + c.chosen[k]);
        EXPECT_EQ(chosen, expected);
        if (c.message != 0) {
            EXPECT_EQ(mop_texts(boxes), QStringList{vqxw::load_string(c.message)});
        }
    }
}

// ---- PostgreSQL ----------------------------------------------------------------------------

TEST(SrvCfgSqlPage, WritesTheConnectionAndRefusesAnIncompleteOne)
{
    struct sql_case {
        const char *name;
        std::vector<mop_key_t> stored;
        std::function<void(run &)> user;
        QString shown_port;
        unsigned message;
        std::vector<mop_key_t> written;
    };
    // Fills in a complete connection. Each refusal case then spoils a single field, so the box it
    // gets can be due to that field alone.
    auto all = [](run &u) {
        u.check(5320, true).fill(5321, QStringLiteral("h")).fill(5323, QStringLiteral("d"));
        u.fill(5324, QStringLiteral("u")).fill(5325, QStringLiteral("p"));
    };
    // Empty fields are accepted while the connection is off. An emptied port is stored as 5432,
    // the default, even when 6000 was stored before. In the last case the database name is too
    // long, and the host must stay unwritten too: either the whole set is stored or nothing.
    const sql_case cases[] = {
        {"off with empty fields", {}, [](run &) {}, "5432", 0,
         {{"sql", "enable", "0"}, {"sql", "host", ""}, {"sql", "port", "5432"}, {"sql", "db", ""},
          {"sql", "login", ""}, {"sql", "password", ""}}},
        {"on, port empty is 5432", {{"sql", "port", "6000"}}, [&](run &u) { all(u); u.fill(5322, QString()); }, "6000",
         0, {{"sql", "enable", "1"}, {"sql", "host", "h"}, {"sql", "port", "5432"}, {"sql", "password", "p"}}},
        {"on without password", {}, [&](run &u) { all(u); u.fill(5325, QString()); }, "5432",
         vqxw::IDS_SRVCFG_SQL_INCOMPLETE, {{"sql", "enable", "<none>"}}},
        {"on without address", {}, [&](run &u) { all(u); u.fill(5321, QString()); }, "5432",
         vqxw::IDS_SRVCFG_SQL_INCOMPLETE, {{"sql", "enable", "<none>"}}},
        {"port 0", {}, [&](run &u) { all(u); u.fill(5322, QStringLiteral("0")); }, "5432",
         vqxw::IDS_SRVCFG_TCP_PORT_ERROR, {{"sql", "enable", "<none>"}}},
        {"port 65536", {}, [&](run &u) { all(u); u.fill(5322, QStringLiteral("65536")); }, "5432",
         vqxw::IDS_SRVCFG_TCP_PORT_ERROR, {{"sql", "enable", "<none>"}}},
        {"a value too long", {}, [&](run &u) { all(u); u.fill(5323, QString(600, QLatin1Char('d'))); }, "5432",
         vqxw::IDS_CONFIG_VALUE_TOO_LONG, {{"sql", "enable", "<none>"}, {"sql", "host", "<none>"}}},
    };
    for (const sql_case &c : cases) {
        SCOPED_TRACE(c.name);
        CSiteConfig config;
        mop_fill(config, c.stored);
        QString port;
        bool masked = false;
        run user;
        // This step is queued before the case's own steps, so it sees the page as loaded from the
        // stored keys.
        user.look([&](vqxw::dialog &d) {
            port = d.Control<QLineEdit>(CDialogConfigSiteSQL::IDC_PORT)->text();
            // The password field must hide its text in each case, whatever is stored.
            masked = d.Control<QLineEdit>(CDialogConfigSiteSQL::IDC_PASSWORD)->echoMode() == QLineEdit::Password;
        });
        c.user(user);
        user.press(vqxw::IDOK);
        vqxw::message_box_script boxes;
        const int result = mop_run_page(new CDialogConfigSiteSQL(&config), {user});
        EXPECT_EQ(port, c.shown_port);
        EXPECT_TRUE(masked);
        EXPECT_EQ(result == vqxw::IDOK, c.message == 0);
        if (c.message != 0) {
            // An ASSERT, because the next line reads the first box and would run past the end of
            // an empty list.
            ASSERT_EQ(boxes.boxes().size(), 1u);
            EXPECT_TRUE(boxes.boxes()[0].text.startsWith(vqxw::load_string(c.message).left(20)));
        }
        for (const mop_key_t &k : c.written)
            EXPECT_EQ(mop_value(config, k.section, k.key), k.value) << k.key;
    }
}

} // namespace
