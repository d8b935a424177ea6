// The user-variable wizard: the info string of its value settings step byte for byte, the
// number reading behind it, and the four steps run as an operator runs them (the page flow with
// its back history, what each step stores into the definition, its refusals).
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimeEdit>
#include <QTreeWidget>

#include <memory>
#include <string>
#include <vector>

#include "srvcfg/config_vars.h"
#include "srvcfg/site_config_tree.h"
#include "srvcfg/srvcfg_string_ids.h"
#include "srvcfg/user_var_wizard.h"
#include "ui/message_box.h"
#include "ui/strings.h"

namespace {

using run = vqxw::dialog_script::run;
using UvwWizard = CDialogConfigVarWizard;
constexpr unsigned kUvwNext = CNewWizDialog::IDC_NEXT, kUvwBack = CNewWizDialog::IDC_BACK,
                   kUvwFinish = CNewWizDialog::IDC_FINISH;

// ---- The info string ---------------------------------------------------------------------------

struct uvw_info_case {
    // Shown through SCOPED_TRACE, so a failing row of the table can be told apart from the others.
    const char *what;
    // Both are combo box rows. Type 0 is boolean, 1 unsigned, 2 signed, 3 floating point, and -1
    // means nothing is chosen, which is refused. A unit of -1 is accepted and gives the same empty
    // text and code 0 as row 0.
    int type, unit;
    // Decides whether the decimals text matters at all: with false an empty text is accepted and
    // the string starts with a bare u5, with true the same empty text is refused.
    bool fixed;
    const char *decimals, *min, *max, *initial;
    // 1 is a plain variable, 2 a function. It picks the last field of the string, 15 or 7, and
    // decides whether the initial text is read.
    int def_type;
    unsigned message;
    const char *info; // the string built, or the bounds "low;high" of message 277
};

TEST(UserVarInfo, BuildsTheStringByteForByteOrRefuses)
{
    const unsigned R = vqxw::IDS_SRVCFG_UVW_RANGE, ORDER = vqxw::IDS_SRVCFG_UVW_MAX_NOT_ABOVE_MIN,
                   INIT = vqxw::IDS_SRVCFG_UVW_INITIAL_RANGE, DEC = vqxw::IDS_SRVCFG_UVW_BAD_DECIMALS;
    // The parts between bars are type letter with width and decimals, unit text, digit pattern,
    // unit code, a 4, minimum, maximum, maximum plus one, initial value, and 15 or 7. Limits are
    // scaled by the decimals before they turn into hex: with one decimal, 1.0 becomes 10
    // (0000000a) and 100 becomes 1000 (000003e8), followed by 000003e9. Floats store their bit
    // pattern, so the value after 2 is 40000000 plus one. A function gets maximum plus one as its
    // initial value. That extra value is why 4294967294 is the highest unsigned maximum: one more
    // would leave no room above it in 32 bits.
    const uvw_info_case cases[] = {
        {"unsigned d1 degrees", 1, 2, true, "1", "1.0", "100", "10", 1, 0,
         "u5.1|\xC2\xB0" "C|88888.8|6|4|0000000a|000003e8|000003e9|00000064|15"},
        {"float function", 3, -1, false, "", "-1.5", "2", "", 2, 0,
         "f5||88888|0|4|bfc00000|40000000|40000001|40000001|7"},
        {"bool plain", 0, 0, true, "0", "0", "1", "1", 1, 0, "b2||88888|0|4|0000|0001|0002|0001|15"},
        {"bool function", 0, 0, true, "0", "0", "1", "", 2, 0, "b2||88888|0|4|0000|0001|0002|0002|7"},
        {"signed function", 2, 0, false, "", "-5", "5", "", 2, 0,
         "s5||88888|0|4|fffffffb|00000005|00000006|00000006|7"},
        {"unit row 22, d3", 2, 22, true, "3", "-1", "2,5", "", 2, 0,
         "s5.3|mS/m|88888.888|31|4|fffffc18|000009c4|000009c5|000009c5|7"},
        {"cut, not rounded", 1, 0, true, "2", "0", "7.125", "1,5", 1, 0,
         "u5.2||88888.88|0|4|00000000|000002c8|000002c9|00000096|15"},
        {"initial 12.5 with d1", 1, 0, true, "1", "0", "100", "12.5", 1, 0,
         "u5.1||88888.8|0|4|00000000|000003e8|000003e9|0000007d|15"},
        // Unsigned values are unsigned 32-bit numbers up to the bound the message names.
        {"unsigned 3000000000", 1, 0, false, "", "0", "3000000000", "", 2, 0,
         "u5||88888|0|4|00000000|b2d05e00|b2d05e01|b2d05e01|7"},
        {"unsigned 4294967294", 1, 0, false, "", "0", "4294967294", "", 2, 0,
         "u5||88888|0|4|00000000|fffffffe|ffffffff|ffffffff|7"},
        {"unsigned 4294967295", 1, 0, false, "", "0", "4294967295", "", 2, R, "0;4294967294"},
        {"unsigned minimum -1", 1, 0, false, "", "-1", "5", "", 2, R, "0;4294967294"},
        {"unsigned minimum -1 d2", 1, 0, true, "2", "-1", "5", "", 2, R, "0.00;42949672.94"},
        {"signed minimum at the limit", 2, 0, false, "", "-2147483648", "5", "", 2, R, "-2147483647;2147483647"},
        {"bool maximum 255", 0, 0, true, "0", "0", "255", "", 2, R, "0;254"},
        {"u equal limits", 1, 0, false, "", "5", "5", "", 2, ORDER, ""},
        {"s equal limits", 2, 0, false, "", "5", "5", "", 2, ORDER, ""},
        {"f equal limits", 3, 0, false, "", "5", "5", "", 2, ORDER, ""},
        {"decimals 10", 1, 0, true, "10", "0", "5", "", 2, DEC, ""},
        {"decimals -1", 1, 0, true, "-1", "0", "5", "", 2, DEC, ""},
        {"decimals empty", 1, 0, true, "", "0", "5", "", 2, DEC, ""},
        {"no type", -1, 0, false, "", "0", "5", "", 2, vqxw::IDS_SRVCFG_UVW_NO_TYPE, ""},
        {"initial below minimum, float", 3, 0, false, "", "1", "5", "0.5", 1, INIT, ""},
        {"initial above maximum, float", 3, 0, false, "", "1", "5", "5.5", 1, INIT, ""},
        {"initial above maximum, u", 1, 0, false, "", "1", "5", "6", 1, INIT, ""},
        {"bool initial 2", 0, 0, true, "0", "0", "1", "2", 1, INIT, ""},
        {"initial of a function not read", 1, 0, false, "", "1", "5", "99", 2, 0,
         "u5||88888|0|4|00000001|00000005|00000006|00000006|7"},
    };
    for (const uvw_info_case &c : cases) {
        SCOPED_TRACE(c.what);
        srvcfg_var_info_input_t in;
        // A fresh input is filled for each row, so nothing carries over from the row before.
        in.value_type = c.type;
        in.unit_row = c.unit;
        in.fixed_decimals = c.fixed;
        in.decimals = c.decimals;
        in.minimum = c.min;
        in.maximum = c.max;
        in.initial = c.initial;
        in.def_type = c.def_type;
        const srvcfg_var_info_result_t r = SrvCfgBuildVarInfo(in);
        EXPECT_EQ(r.message, c.message);
        // Message 0 means success. Otherwise the string has to be empty, so a caller cannot store
        // a half-built one.
        if (c.message == 0) {
            EXPECT_EQ(r.info, c.info);
        } else {
            EXPECT_TRUE(r.info.empty());
            // Just the range refusal reports bounds, written with the chosen number of decimals:
            // 4294967294 with two decimals reads 42949672.94. The other refusals leave the last
            // column empty and it is not compared.
            if (c.message == R) {
                EXPECT_EQ(r.low + ";" + r.high, c.info);
            }
        }
    }
}

TEST(UserVarInfo, ReadsAndScalesNumbersAsTheStepDoes)
{
    // Text, number of decimals and expected result. A comma or a point separates the decimals,
    // missing digits count as zeros and surplus ones are cut: "3" with two decimals gives 300,
    // "7.125" gives 712.
    struct {
        const char *text;
        int d;
        int64_t scaled;
    } const scaled[] = {
        {"10,5", 2, 1050}, {"3", 2, 300},   {"7.125", 2, 712}, {"12.7", 0, 12},   {"  -4.5  ", 1, -45},
        {"1.2,3", 2, 12}, {"12,3", 2, 1230}, {"abc", 2, 0},   {"", 1, 0},        {"+7", 0, 7},      {"1e5", 1, 1},
        {"99999999999999999999999", 0, INT64_MAX},
    };
    // The result is not a parsed number multiplied afterwards: "1e5" with one decimal gives 1, not
    // 10, and "1.2,3" with two gives 12. Text without a number gives 0, and a number too long for
    // 64 bits stops at INT64_MAX instead of wrapping.
    for (const auto &c : scaled)
        EXPECT_EQ(SrvCfgScaledValue(c.text, c.d), c.scaled) << c.text << " d=" << c.d;
    // Whole numbers outside the signed 32-bit range are clamped to its ends.
    EXPECT_EQ(SrvCfgReadWhole("3000000000"), 2147483647);
    // Written as a subtraction because 2147483648 does not fit an int, so the lowest int cannot be
    // spelled as one negated int literal.
    EXPECT_EQ(SrvCfgReadWhole("-3000000000"), -2147483647 - 1);
    // The float reader skips leading blanks and stops at the first character it cannot use. Unlike
    // the scaled reader it does not take a comma as a decimal separator, so "12,5" is 12.
    EXPECT_FLOAT_EQ(SrvCfgReadFloat(" -1.5x"), -1.5f);
    EXPECT_FLOAT_EQ(SrvCfgReadFloat("12,5"), 12.0f);
    EXPECT_FLOAT_EQ(SrvCfgReadFloat("x"), 0.0f);
    // The bound text takes a number that is already scaled and only places the decimal point,
    // padding with zeros where digits are missing: "-5" with three decimals becomes -0.005.
    EXPECT_EQ(SrvCfgBoundText("0", 2), "0.00");
    EXPECT_EQ(SrvCfgBoundText("2147483647", 2), "21474836.47");
    EXPECT_EQ(SrvCfgBoundText("-5", 3), "-0.005");
    EXPECT_EQ(SrvCfgBoundText("254", 0), "254");
}

// The row number is the combo box index, while the code is what goes into the info string. The two
// differ: row 22 is stored as 31. Inserting or moving a row changes which unit an index selects,
// so a few positions are pinned here.
TEST(UserVarInfo, UnitTableInListOrder)
{
    EXPECT_STREQ(srvcfg_unit_rows[0].code, "0");
    EXPECT_STREQ(srvcfg_unit_rows[0].text, "");
    // The literal is split because C is a hex digit: written together, the escape for the second
    // byte would swallow it.
    EXPECT_STREQ(srvcfg_unit_rows[2].text, "\xC2\xB0" "C");
    EXPECT_STREQ(srvcfg_unit_rows[9].code, "48");
    EXPECT_STREQ(srvcfg_unit_rows[10].text, "\xC2\xB0");
    EXPECT_STREQ(srvcfg_unit_rows[17].text, "0.01W/m2");
    EXPECT_STREQ(srvcfg_unit_rows[22].code, "31");
}

// ---- The wizard run ----------------------------------------------------------------------------

class UserVarWizard : public ::testing::Test {
  protected:
    void SetUp() override
    {
        reset();
        srvcfg_function_arg_dialog.set([this](QWidget *, CSite *, CSiteConfig *, const std::string &own,
                                              std::string *arg, std::string *var) {
            // Recorded before the answer is looked at, so a cancelled dialog leaves its proposal
            // in the list as well.
            proposed_.push_back(*arg);
            own_names_.push_back(own);
            // With no answers left the dialog counts as cancelled, and the two output strings keep
            // what the caller put in them.
            if (answers_.empty())
                return false;
            *arg = answers_.front().first;
            *var = answers_.front().second;
            // Each answer is used once, in the order the test listed them. It is removed only
            // after both parts have been copied out.
            answers_.erase(answers_.begin());
            return true;
        });
    }
    // The hook lives outside the fixture and its lambda holds this, so it has to be cleared before
    // the fixture is destroyed, or a later call would reach a dead object.
    void TearDown() override { srvcfg_function_arg_dialog.clear(); }
    // Replaces the configuration with an empty one and destroys the old one, so node pointers
    // taken from tree() earlier are no longer valid. Tests that loop over cases call it to start
    // each case clean.
    void reset() { config_ = std::make_unique<CSiteConfig>(); }
    cfg_node_t *tree() { return config_->Tree(); }

    // Writes one stored variable in the layout the wizard loads. The definition goes under
    // user_var/n, but the function's variables go under a separate branch named user_var followed
    // directly by n, such as user_var1/0, each as "name:variable".
    void user_var(const char *n, const char *name, const char *type, const char *info, const char *log,
                  const char *function = nullptr, std::vector<const char *> vars = {})
    {
        const std::string s = std::string("user_var/") + n;
        cfg_set_string_at(tree(), s.c_str(), "name", name);
        cfg_set_string_at(tree(), s.c_str(), "type", type);
        cfg_set_string_at(tree(), s.c_str(), "info", info);
        cfg_set_string_at(tree(), s.c_str(), "log", log);
        // A null function leaves the key out entirely, which is different from storing an empty
        // formula.
        if (function != nullptr)
            cfg_set_string_at(tree(), s.c_str(), "function", function);
        for (size_t i = 0; i < vars.size(); ++i) {
            const std::string fs = std::string("user_var") + n + "/" + std::to_string(i);
            cfg_set_string_at(tree(), fs.c_str(), "function_var", vars[i]);
        }
    }

    // Runs the wizard over the configuration; the definition when it ended with "Zakończ".
    int run_wizard(const std::string &name, run r, CUserVarDef *out = nullptr)
    {
        UvwWizard wizard;
        // An empty name starts a new variable, while a full name such as user/v loads the stored
        // one. Name and configuration have to be set before DoModal. The fixture keeps ownership
        // of the configuration.
        wizard.m_varName = name;
        wizard.m_config = config_.get();
        // The script has to exist before DoModal, which blocks until the scripted steps have
        // closed the dialog.
        vqxw::dialog_script script{std::move(r)};
        const int result = wizard.DoModal();
        // Copied whatever the result was, since the wizard is gone after the return.
        // RefusalsKeepThePage relies on this to look at the definition of a run that did not
        // finish.
        if (out != nullptr)
            *out = wizard.m_def;
        return result;
    }

    static void select(vqxw::dialog &d, unsigned combo, int index)
    {
        d.Control<QComboBox>(combo)->setCurrentIndex(index);
    }
    // Gives the id of the page shown: 518 is the type step, 517 the function step, 519 the value
    // step and 573 the logging step. The cast holds only while the scripted dialog is the wizard
    // itself.
    static int active(vqxw::dialog &d) { return static_cast<UvwWizard &>(d).GetActivePage()->Id(); }

    std::unique_ptr<CSiteConfig> config_;
    // Answers of the scripted argument dialog: argument name first, variable second.
    std::vector<std::pair<std::string, std::string>> answers_;
    // What the wizard handed to that dialog on each opening: the proposed argument name and the
    // full name of the variable being defined.
    std::vector<std::string> proposed_, own_names_;
};

TEST_F(UserVarWizard, FunctionThroughTheFourSteps)
{
    answers_ = {{"X1", "demo/T"}, {"X2", "user/b"}};
    vqxw::message_box_script boxes;
    std::vector<int> pages;
    // Notes the current page at chosen points of the script. The list is compared after the run as
    // one sequence, which shows both the moves and the places where Next was refused.
    auto where = [&](vqxw::dialog &d) { pages.push_back(active(d)); };
    CUserVarDef def;
    const int result = run_wizard(
        std::string(),
        run()
            .press(kUvwNext) // nothing chosen: stays
            .check(CDialogConfigVarWizardStepType::kRadio[1], true)
            .press(kUvwNext) // no name: stays
            .look(where)
            .fill(CDialogConfigVarWizardStepType::IDC_NAME, QStringLiteral("  tank 1 "))
            .look([](vqxw::dialog &d) {
                // The full name follows the typing: outer blanks are dropped, the inner one stays
                // and the user/ prefix is added.
                EXPECT_EQ(d.Control<QLabel>(CDialogConfigVarWizardStepType::IDC_FULL_NAME)->text(),
                          QStringLiteral("user/tank 1"));
            })
            .press(kUvwNext)
            .look(where)
            .press(CDialogConfigVarWizardStepFunction::IDC_ADD)
            .press(CDialogConfigVarWizardStepFunction::IDC_ADD)
            .press(kUvwNext) // empty formula: message 95
            .look(where)
            .fill(CDialogConfigVarWizardStepFunction::IDC_FORMULA, QStringLiteral("  x1 * 1,8 + 32 "))
            .press(kUvwNext)
            .look(where)
            .look([](vqxw::dialog &d) { select(d, CDialogConfigVarWizardStepVar::IDC_VALUE_TYPE, 3); })
            .look([](vqxw::dialog &d) { select(d, CDialogConfigVarWizardStepVar::IDC_UNIT, 2); })
            .look([](vqxw::dialog &d) {
                // The initial value is closed because the definition is a function.
                EXPECT_FALSE(d.Control<QWidget>(CDialogConfigVarWizardStepVar::IDC_INITIAL)->isEnabled());
                // Fixed decimals are closed because the value type chosen above is floating point.
                EXPECT_FALSE(d.Control<QCheckBox>(CDialogConfigVarWizardStepVar::IDC_FIXED)->isEnabled());
            })
            .fill(CDialogConfigVarWizardStepVar::IDC_MIN, QStringLiteral("-40"))
            .fill(CDialogConfigVarWizardStepVar::IDC_MAX, QStringLiteral("200"))
            .press(kUvwNext)
            .look(where)
            .check(CDialogConfigVarWizardStepLog::IDC_LOG, true)
            .look([](vqxw::dialog &d) {
                d.Control<QTimeEdit>(CDialogConfigVarWizardStepLog::IDC_INTERVAL)->setTime(QTime(0, 1, 30));
            })
            .press(kUvwFinish),
        &def);
    ASSERT_EQ(result, CNewWizDialog::kFinishResult);
    // The second 517 is the Next refused for the empty formula.
    EXPECT_EQ(pages, (std::vector<int>{518, 517, 517, 519, 573}));
    // Three presses of Next were refused but only one box appeared: the type step holds its page
    // silently.
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("Podaj funkcję"));
    EXPECT_EQ(def.m_name, "user/tank 1");
    EXPECT_EQ(def.m_type, 2);
    // The formula is stored normalised: blanks removed, letters in upper case, the decimal comma
    // turned into a point.
    EXPECT_EQ(def.m_function, "X1*1.8+32");
    EXPECT_EQ(def.m_functionVars, (std::vector<std::string>{"X1:demo/T", "X2:user/b"}));
    // -40 is c2200000 and 200 is 43480000 as float bits. The next two fields are the maximum plus
    // one, the second standing in for the initial value a function does not have.
    EXPECT_EQ(def.m_info, "f5|\xC2\xB0" "C|88888|6|4|c2200000|43480000|43480001|43480001|7");
    EXPECT_EQ(def.m_log, 90);
    // The proposed name is X followed by the number of rows plus one, so two additions to an empty
    // list ask for X1 and then X2.
    EXPECT_EQ(proposed_, (std::vector<std::string>{"X1", "X2"}));
    EXPECT_EQ(own_names_[0], "user/tank 1");
}

// Changes a function into a plain variable halfway, to show that Back follows the pages really
// visited and that the definition ends up with the last choice made on the type step.
TEST_F(UserVarWizard, PlainVariablePathAndBackHistory)
{
    std::vector<int> pages;
    auto where = [&](vqxw::dialog &d) { pages.push_back(active(d)); };
    CUserVarDef def;
    vqxw::message_box_script boxes;
    const int result = run_wizard(
        std::string(),
        run()
            .check(CDialogConfigVarWizardStepType::kRadio[1], true)
            .fill(CDialogConfigVarWizardStepType::IDC_NAME, QStringLiteral("a"))
            .press(kUvwNext)
            .fill(CDialogConfigVarWizardStepFunction::IDC_FORMULA, QStringLiteral("1"))
            .press(kUvwNext) // to the value step
            .look([](vqxw::dialog &d) { select(d, CDialogConfigVarWizardStepVar::IDC_VALUE_TYPE, 1); })
            .fill(CDialogConfigVarWizardStepVar::IDC_MIN, QStringLiteral("0"))
            .fill(CDialogConfigVarWizardStepVar::IDC_MAX, QStringLiteral("10"))
            .press(kUvwBack) // back to the function step
            .look(where)
            .fill(CDialogConfigVarWizardStepFunction::IDC_FORMULA, QStringLiteral("   "))
            .press(kUvwBack) // an empty formula is taken going back
            .look(where)
            .look([](vqxw::dialog &d) { EXPECT_FALSE(static_cast<UvwWizard &>(d).BackButton()->isEnabled()); })
            .check(CDialogConfigVarWizardStepType::kRadio[0], true)
            .press(kUvwNext) // a plain variable goes straight to the value step
            .look(where)
            .look([](vqxw::dialog &d) {
                // The page was loaded for a function and is not loaded again.
                EXPECT_FALSE(d.Control<QWidget>(CDialogConfigVarWizardStepVar::IDC_INITIAL)->isEnabled());
            })
            .press(kUvwBack) // from the value step of a plain variable back to the type step
            .look(where)
            .look([](vqxw::dialog &d) { EXPECT_EQ(static_cast<UvwWizard &>(d).History(), std::vector<int>{}); })
            .press(kUvwNext)
            .press(kUvwNext)
            .look(where)
            .look([](vqxw::dialog &d) {
                // The last page: back closed, finish open.
                EXPECT_FALSE(static_cast<UvwWizard &>(d).BackButton()->isEnabled());
                EXPECT_TRUE(static_cast<UvwWizard &>(d).FinishButton()->isEnabled());
            })
            .press(kUvwFinish),
        &def);
    ASSERT_EQ(result, CNewWizDialog::kFinishResult);
    // The first two entries come from going back through the function step. After the switch the
    // function step is skipped in both directions, giving 519 and then 518.
    EXPECT_EQ(pages, (std::vector<int>{517, 518, 519, 518, 573}));
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_EQ(def.m_name, "user/a");
    EXPECT_EQ(def.m_type, 1);
    EXPECT_EQ(def.m_function, ""); // kept in the definition, saved only for functions
    // The limits typed while this was still a function survived the trip back. The ending 15 and
    // the initial value 0 instead of 0000000b show that the string was built for the type chosen
    // last, with the empty initial text read as 0.
    EXPECT_EQ(def.m_info, "u5||88888|0|4|00000000|0000000a|0000000b|00000000|15");
    EXPECT_EQ(def.m_log, 0);
}

// Opens a stored variable and steps through without changing anything, so whatever a page loads it
// has to write back unchanged.
TEST_F(UserVarWizard, EditLoadsTheStoredVariable)
{
    // Stored values are scaled: with two decimals, 00000064 is 1.00, 00002710 is 100.00 and the
    // initial 000001f4 is 5.00.
    user_var("1", "user/outside", "1", "u5.2|%|88888.88|5|4|00000064|00002710|00002711|000001f4|15", "90061");
    CUserVarDef def;
    const int result = run_wizard(
        "user/outside",
        run()
            .look([](vqxw::dialog &d) {
                EXPECT_EQ(d.Control<QLineEdit>(CDialogConfigVarWizardStepType::IDC_NAME)->text(),
                          QStringLiteral("outside"));
                EXPECT_TRUE(d.Control<QRadioButton>(CDialogConfigVarWizardStepType::kRadio[0])->isChecked());
            })
            .press(kUvwNext)
            .look([](vqxw::dialog &d) {
                EXPECT_EQ(d.Control<QComboBox>(CDialogConfigVarWizardStepVar::IDC_VALUE_TYPE)->currentIndex(), 1);
                // The unit is found back through its code: the stored 5 belongs to row 1, the
                // percent sign.
                EXPECT_EQ(d.Control<QComboBox>(CDialogConfigVarWizardStepVar::IDC_UNIT)->currentIndex(), 1);
                EXPECT_TRUE(d.Control<QCheckBox>(CDialogConfigVarWizardStepVar::IDC_FIXED)->isChecked());
                EXPECT_EQ(d.Control<QLineEdit>(CDialogConfigVarWizardStepVar::IDC_DECIMALS)->text(),
                          QStringLiteral("2"));
            })
            .press(kUvwNext)
            .look([](vqxw::dialog &d) {
                // 90061 seconds are one day and 01:01:01. A time field has no place for days, so
                // it shows the remainder only.
                EXPECT_EQ(d.Control<QTimeEdit>(CDialogConfigVarWizardStepLog::IDC_INTERVAL)->time(), QTime(1, 1, 1));
            })
            .press(kUvwFinish),
        &def);
    ASSERT_EQ(result, CNewWizDialog::kFinishResult);
    EXPECT_EQ(def.m_name, "user/outside");
    EXPECT_EQ(def.m_info, "u5.2|%|88888.88|5|4|00000064|00002710|00002711|000001f4|15");
    EXPECT_EQ(def.m_log, 90061); // left alone: not cut to a day
}

TEST_F(UserVarWizard, LoggingStepIntervals)
{
    struct {
        const char *stored;
        // Distinguishes a field that was left alone, which keeps the stored number, from one that
        // was touched, which saves what the field shows.
        int action; // 0 leave, 1 clear the box, 2 clear and tick again, 3 set 00:02:00
        int saved;
    } const cases[] = {{"90", 0, 90}, {"90", 1, 0}, {"90", 2, 0}, {"90061", 3, 120}, {"0", 0, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.stored) + " action " + std::to_string(c.action));
        reset();
        user_var("1", "user/v", "2", "f5||88888|0|4|00000000|3f800000|3f800001|3f800001|7", c.stored, "1",
                 {"X1:user/a"});
        run r;
        // The stored variable is a function, so three steps lie before the logging page.
        r.press(kUvwNext).press(kUvwNext).press(kUvwNext);
        if (c.action == 1 || c.action == 2)
            r.check(CDialogConfigVarWizardStepLog::IDC_LOG, false);
        if (c.action == 2)
            r.check(CDialogConfigVarWizardStepLog::IDC_LOG, true).look([](vqxw::dialog &d) {
                // Clearing the box resets the interval. Ticking it again starts from zero and does
                // not bring back the stored 90, so 0 is saved.
                EXPECT_EQ(d.Control<QTimeEdit>(CDialogConfigVarWizardStepLog::IDC_INTERVAL)->time(), QTime(0, 0, 0));
            });
        // Setting a time replaces the stored number completely: the day hidden in 90061 is lost
        // and 120 is saved.
        if (c.action == 3)
            r.look([](vqxw::dialog &d) {
                d.Control<QTimeEdit>(CDialogConfigVarWizardStepLog::IDC_INTERVAL)->setTime(QTime(0, 2, 0));
            });
        r.press(kUvwFinish);
        CUserVarDef def;
        // The script is moved into the run and cannot be used again, so each case builds its own.
        ASSERT_EQ(run_wizard("user/v", std::move(r), &def), CNewWizDialog::kFinishResult);
        EXPECT_EQ(def.m_log, c.saved);
    }
}

TEST_F(UserVarWizard, FunctionStepRowsAndItsFinish)
{
    // Of these five entries X1, X2 and X3 with a variable become rows. The one named A and the X1
    // with nothing after the colon are dropped when the list is loaded.
    user_var("1", "user/f", "2", "f5||88888|0|4|00000000|3f800000|3f800001|3f800001|7", "0", "X1+X2",
             {"X1:user/a", "A:user/b", "X1:", "X2:user/c", "X3:user/d"});
    // A single answer for two openings: the addition takes it, and the later edit finds none and
    // is cancelled.
    answers_ = {{"X5", "user/e"}};
    // Replies to the two delete questions, in the order the questions come up.
    vqxw::message_box_script boxes{vqxw::IDNO, vqxw::IDYES};
    auto pick = [](int row) {
        // The row is captured by value because the step runs long after pick has returned. The
        // list is looked up inside the step, since the dialog does not exist yet while the script
        // is being built.
        return [row](vqxw::dialog &d) {
            auto *list = d.Control<QTreeWidget>(CDialogConfigVarWizardStepFunction::IDC_LIST);
            // Selecting an item can add to the selection in a list that allows several, so the old
            // one is cleared to leave exactly one row for the buttons to work on.
            list->clearSelection();
            list->topLevelItem(row)->setSelected(true);
        };
    };
    CUserVarDef def;
    const int result = run_wizard(
        "user/f",
        run()
            .press(kUvwNext)
            .look([](vqxw::dialog &d) {
                auto *list = d.Control<QTreeWidget>(CDialogConfigVarWizardStepFunction::IDC_LIST);
                // A failed ASSERT leaves only this lambda, not the test. It still matters here,
                // because with fewer than two rows the lookups below would use a null item.
                ASSERT_EQ(list->topLevelItemCount(), 3); // the entries without a name or variable are not shown
                EXPECT_EQ(list->topLevelItem(1)->text(0), QStringLiteral("X2"));
                EXPECT_EQ(list->topLevelItem(1)->text(1), QStringLiteral("user/c"));
            })
            .look(pick(1))
            .press(CDialogConfigVarWizardStepFunction::IDC_DELETE) // No
            .press(CDialogConfigVarWizardStepFunction::IDC_DELETE) // Yes
            .press(CDialogConfigVarWizardStepFunction::IDC_ADD)    // proposes X3: counts rows
            .fill(CDialogConfigVarWizardStepFunction::IDC_FORMULA, QStringLiteral("x1+x5"))
            .look(pick(0))
            .press(CDialogConfigVarWizardStepFunction::IDC_EDIT) // cancelled: the row stays
            .press(kUvwNext)
            .press(kUvwBack)
            .fill(CDialogConfigVarWizardStepFunction::IDC_FORMULA, QStringLiteral("x1 - x5"))
            .press(kUvwNext)
            .press(kUvwNext)
            .press(kUvwFinish),
        &def);
    ASSERT_EQ(result, CNewWizDialog::kFinishResult);
    ASSERT_EQ(boxes.boxes().size(), 2u);
    EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("Na pewno usunąć paramter: X2?"));
    // After X2 is deleted two rows are left, X1 and X3, so the addition proposes X3 although that
    // name is in use. The second entry is the cancelled edit, which was offered the name of its
    // own row.
    EXPECT_EQ(proposed_, (std::vector<std::string>{"X3", "X1"}));
    // The formula entered after going back replaces the one accepted on the first pass.
    EXPECT_EQ(def.m_function, "X1-X5");
    // X3 stays in the list although the formula does not use it: only the delete button removes a
    // row.
    EXPECT_EQ(def.m_functionVars, (std::vector<std::string>{"X1:user/a", "X3:user/d", "X5:user/e"}));
}

TEST_F(UserVarWizard, RefusalsKeepThePage)
{
    // A stored variable of a type the wizard cannot finish, and value types it loads or not.
    struct {
        // Type and info string as stored in the configuration, before the wizard reads them.
        const char *type, *info;
        int shown_type; // -1: Next stays on the type step
        // Expected row of the value type box, with -1 for no selection. The letter w loads as the
        // unsigned row, the letter D matches no row.
        int value_index;
        const char *built; // nullptr: message 2257 when leaving the value step
    } const cases[] = {
        {"3", "f", -1, -1, nullptr},
        {"1", "w5|%|88888|5|4|0000|0064|0065|0001|15", 1, 1, "u5|%|88888|5|4|00000000|00000064|00000065|00000001|15"},
        {"1", "D5|%|88888|5|4|0000|0064|0065|0001|15", 1, -1, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.info);
        reset();
        user_var("1", "user/z", c.type, c.info, "0");
        vqxw::message_box_script boxes;
        std::vector<int> pages;
        // Neither a row nor the -1 Qt gives for no selection, so a run that does not reach the
        // value step cannot pass for one that found nothing selected.
        int index = -2;
        CUserVarDef def;
        const int result = run_wizard("user/z",
                                      run()
                                          .press(kUvwNext)
                                          .look([&](vqxw::dialog &d) {
                                              pages.push_back(active(d));
                                              // The value type box is read only on its own page,
                                              // as the first case is still on the type step here.
                                              if (active(d) == 519)
                                                  index = d.Control<QComboBox>(CDialogConfigVarWizardStepVar::IDC_VALUE_TYPE)
                                                              ->currentIndex();
                                          })
                                          .press(kUvwNext)
                                          .look([&](vqxw::dialog &d) { pages.push_back(active(d)); })
                                          .press(kUvwFinish),
                                      &def);
        if (c.shown_type < 0) {
            // A stored type of 3 matches neither choice of the type step, so both presses of Next
            // leave the page where it is and Finish does not end the run.
            EXPECT_EQ(pages, (std::vector<int>{518, 518}));
            EXPECT_NE(result, CNewWizDialog::kFinishResult);
            continue;
        }
        EXPECT_EQ(index, c.value_index);
        if (c.built == nullptr) {
            EXPECT_EQ(pages, (std::vector<int>{519, 519}));
            // Stops here if no box was shown, since the next line reads the first one.
            ASSERT_FALSE(boxes.boxes().empty());
            EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("Wybierz typ zmiennej"));
            // A refused step writes nothing: the definition still holds the string it was loaded
            // with.
            EXPECT_EQ(def.m_info, c.info);
        } else {
            EXPECT_EQ(pages, (std::vector<int>{519, 573}));
            EXPECT_EQ(result, CNewWizDialog::kFinishResult);
            // The old string is rebuilt on the way out, not copied: w5 becomes u5 and the
            // four-digit values become eight digits, so 0064 is written as 00000064.
            EXPECT_EQ(def.m_info, c.built);
        }
    }
}

TEST_F(UserVarWizard, CancelAndNoConfigurationGiveNothing)
{
    EXPECT_NE(run_wizard(std::string(), run().press(vqxw::IDCANCEL)), CNewWizDialog::kFinishResult);
    // Built by hand because run_wizard always sets a configuration, and this case needs one
    // without it.
    UvwWizard wizard;
    vqxw::dialog_script script{run()
                                   .check(CDialogConfigVarWizardStepType::kRadio[0], true)
                                   .fill(CDialogConfigVarWizardStepType::IDC_NAME, QStringLiteral("a"))
                                   .press(kUvwNext)
                                   .look([](vqxw::dialog &d) { select(d, CDialogConfigVarWizardStepVar::IDC_VALUE_TYPE, 0); })
                                   .press(kUvwNext)
                                   .press(kUvwFinish)};
    EXPECT_NE(wizard.DoModal(), CNewWizDialog::kFinishResult); // no configuration: "Zakończ" does nothing
}

} // namespace
