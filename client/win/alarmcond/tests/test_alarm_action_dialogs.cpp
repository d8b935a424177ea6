// The settings an alarm gives one of its outputs: each kind's dialog run on an output reference
// as the alarm dialogs run it, what it shows from the reference, the checks of OK (repetition,
// sound file, SMS numbers) and the keys handed back in their order.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <string>
#include <vector>

#include "alarmcond/alarm_action_dialogs.h"
#include "alarmcond/alarmcond_string_ids.h"
#include "common/cfg.h"
#include "ui/dialog.h"
#include "ui/message_box.h"
#include "ui/strings.h"

namespace {

// One thing the user does: fill an edit (text) or set a box (check 0 or 1).
struct alarmaction_step {
    // Handed to the script as the number of the control to fill or check; the tables below give it
    // as a plain number such as 2050 or 2699.
    unsigned control;
    const char *text;
    // The sign picks the kind of step in alarmaction_play: -1 means that text is typed, while 0 or
    // 1 sets a box and leaves text unread, which is why box steps can pass nullptr there.
    int check = -1;
};

// Keys as "key=value" rows, in order.
using alarmaction_rows = std::vector<std::string>;

// The order of the keys is kept, so comparing two row lists finds a key in the wrong place as well
// as a wrong value. A key "sound" with the value "gong.wav" becomes "sound=gong.wav".
alarmaction_rows alarmaction_keys(const std::vector<alarm_action_key_t> &keys)
{
    alarmaction_rows out;
    for (const alarm_action_key_t &k : keys)
        out.push_back(k.key + "=" + k.value);
    return out;
}

// A configuration tree for one test.
struct alarmaction_tree {
    // Pairs the set-up with the destructor, so the tree is freed on every way out of a test, also
    // when a failed ASSERT returns early.
    alarmaction_tree() { cfg_init(&node); }
    ~alarmaction_tree() { cfg_destroy(&node); }
    // A copy would hold the same tree and destroy it a second time.
    alarmaction_tree(const alarmaction_tree &) = delete;
    alarmaction_tree &operator=(const alarmaction_tree &) = delete;
    cfg_node_t node;
};

// What a run of kind's dialog on reference gave.
struct alarmaction_outcome {
    int result = -1;
    // How many dialogs the script saw. It stays 0 for a kind that has none, which a result alone
    // would not show.
    size_t shown = 0;
    alarmaction_rows keys;
    std::vector<std::string> boxes;
    QStringList missing;
};

// Runs kind's dialog on the reference "/out_cfg/1" of the text reference (empty: none), the
// user doing steps and pressing OK (then Cancel, which ends a refused OK), the boxes answered
// with answers.
alarmaction_outcome alarmaction_play(const char *kind, const std::string &reference,
                                     const std::vector<alarmaction_step> &steps, std::initializer_list<int> answers = {},
                                     std::function<void(vqxw::dialog &)> look = {})
{
    alarmaction_outcome out;
    alarmaction_tree holder;
    cfg_node_t *tree = &holder.node;
    const cfg_node_t *ref = nullptr;
    if (!reference.empty()) {
        // The caller's keys are appended below the section line and cfg_id, so "repeat 5\n"
        // becomes a key of /out_cfg/1. EXPECT is used because gtest's fatal checks need a function
        // returning void.
        EXPECT_EQ(cfg_parse_text(tree, ("/out_cfg/1\ncfg_id 7\n" + reference).c_str()), 0) << reference;
        ref = cfg_find_node(tree, nullptr, "out_cfg/1");
    }
    vqxw::dialog_script::run user;
    // Queued ahead of the steps, so look sees the dialog as it was loaded from the reference,
    // before the user touches it.
    if (look)
        user.look(look);
    // The steps run in the order given, and that matters for the repetition: box 2698 has to be
    // checked before edit 2699 is filled, since the edit is disabled while the box is clear.
    for (const alarmaction_step &s : steps) {
        if (s.check >= 0)
            user.check(s.control, s.check != 0);
        else
            user.fill(s.control, QString::fromUtf8(s.text));
    }
    user.press(vqxw::IDOK).press(vqxw::IDCANCEL);
    {
        // Both scripts must exist before the dialog runs, and what they recorded is copied into
        // out before this block ends them.
        vqxw::message_box_script boxes(answers);
        vqxw::dialog_script script{user};
        std::vector<alarm_action_key_t> keys;
        out.result = RunAlarmActionDialog(kind, tree, ref, keys);
        out.shown = script.dialogs().size();
        if (out.shown > 0)
            out.missing = script.dialogs()[0].missing;
        out.keys = alarmaction_keys(keys);
        for (const auto &b : boxes.boxes())
            out.boxes.push_back(b.text.toStdString());
    }
    return out;
}

// Expected messages come from the string table, so a reworded message does not break the tests.
std::string alarmaction_text(unsigned id) { return vqxw::load_string(id).toStdString(); }

} // namespace

TEST(AlarmActionDialogs, KeysHandedBackByKind)
{
    struct action_case {
        const char *name;
        const char *kind;
        std::string reference; // keys of the reference; empty: a new one
        std::vector<alarmaction_step> steps;
        alarmaction_rows keys;
    };
    // The reference and the steps together give the keys. In the "phone" case the number comes
    // from the reference and the sound and the interval from the steps, and they are expected as
    // number, sound, repeat. Keys nobody filled are still handed back, empty or 0, as in "e-mail
    // flag cleared".
    const action_case cases[] = {
        {"sound kept as loaded", "sound", "sound syrena.wav\nrepeat 5\n", {},
         {"sound=syrena.wav", "repeat=5"}},
        {"sound new, repetition 1440", "sound", "", {{2050, " gong.wav "}, {2698, nullptr, 1}, {2699, "1440"}},
         {"sound=gong.wav", "repeat=1440"}},
        {"sound emptied, repetition off", "sound", "sound a.wav\nrepeat 9\n", {{2050, ""}, {2698, nullptr, 0}},
         {"sound=", "repeat=0"}},
        {"phone", "phone", "number 600100200\n", {{2050, "dzwonek.wav"}, {2698, nullptr, 1}, {2699, "1"}},
         {"number=600100200", "sound=dzwonek.wav", "repeat=1"}},
        {"e-mail: texts, then the flag and the repetition", "email",
         "email_recipient a@b.pl\nemail_add_default_body 1\nrepeat 3\n",
         {{2052, "Awaria"}, {2053, "Linia 1\nstoi"}},
         {"email_recipient=a@b.pl", "email_subject=Awaria", "email_body=Linia 1\nstoi", "email_add_default_body=1",
          "repeat=3"}},
        {"e-mail flag cleared", "email", "email_add_default_body 1\n", {{2701, nullptr, 0}},
         {"email_recipient=", "email_subject=", "email_body=", "email_add_default_body=0", "repeat=0"}},
        {"SMS numbers trimmed behind the prefix", "GSM", "",
         {{2004, "  +48600100200 600100200  "}, {1636, "Pompa"}, {2701, nullptr, 1}},
         {"action=sms:+48600100200 600100200", "text=Pompa", "add_default_text=1", "repeat=0"}},
        {"SMS without numbers stores no action", "ZT424SMS", "action sms:600100200\n", {{2004, "   "}},
         {"action=", "text=", "add_default_text=0", "repeat=0"}},
        {"SMS action of another form", "ZT438SMS", "action tel:600100200\ntext T\n", {},
         {"action=", "text=T", "add_default_text=0", "repeat=0"}},
        {"program line kept as loaded", "exec", "cmd /usr/bin/logger\n", {}, {"cmd=/usr/bin/logger"}},
        {"program line as typed", "exec", "", {{2079, "\"/opt/moje programy/alarm\" --strefa 2 ; rm x"}},
         {"cmd=\"/opt/moje programy/alarm\" --strefa 2 ; rm x"}},
    };
    for (const action_case &c : cases) {
        SCOPED_TRACE(c.name);
        const alarmaction_outcome out = alarmaction_play(c.kind, c.reference, c.steps);
        // Fatal, because without exactly one dialog the checks below would say nothing about this
        // kind.
        ASSERT_EQ(out.shown, 1u);
        EXPECT_TRUE(out.missing.isEmpty()) << out.missing.join(',').toStdString();
        EXPECT_EQ(out.result, vqxw::IDOK);
        EXPECT_TRUE(out.boxes.empty());
        // Whole lists are compared, so an additional or missing key fails as well.
        EXPECT_EQ(out.keys, c.keys);
    }
}

// A kind without a dialog returns 0, which a caller can tell from IDCANCEL, the result of a dialog
// the user closed.
TEST(AlarmActionDialogs, KindsWithoutADialogAndCancel)
{
    for (const char *kind : {"ZT416", "ZT420", "relay", ""}) {
        SCOPED_TRACE(kind);
        EXPECT_FALSE(HasAlarmActionDialog(kind));
        const alarmaction_outcome out = alarmaction_play(kind, "sound a.wav\n", {});
        EXPECT_EQ(out.result, 0);
        EXPECT_EQ(out.shown, 0u) << "nothing is shown";
        EXPECT_TRUE(out.keys.empty());
    }
    EXPECT_FALSE(HasAlarmActionDialog(nullptr));
    for (const char *kind : {"sound", "phone", "email", "GSM", "ZT424SMS", "ZT438SMS", "exec"}) {
        SCOPED_TRACE(kind);
        EXPECT_TRUE(HasAlarmActionDialog(kind));
        alarmaction_tree tree;
        vqxw::dialog_script script{vqxw::dialog_script::run().fill(2050, "x.wav").press(vqxw::IDCANCEL)};
        // The list starts with a stale key, so finding it empty proves that the run clears what
        // the caller passed in, and that the typed "x.wav" does not get out after Cancel.
        std::vector<alarm_action_key_t> keys{{"stale", "1", false}};
        EXPECT_EQ(RunAlarmActionDialog(kind, &tree.node, nullptr, keys), vqxw::IDCANCEL);
        EXPECT_TRUE(keys.empty());
    }
}

TEST(AlarmActionDialogs, RepetitionGroupOfTheFourKinds)
{
    // Opened with no repetition the box is clear and the edit empty and disabled; a loaded
    // repetition shows checked and enabled; unchecking empties and disables the edit, checking
    // enables it.
    for (const char *kind : {"sound", "phone", "email", "GSM"}) {
        SCOPED_TRACE(kind);
        for (const int repeat : {0, 15}) {
            const std::string ref = "repeat " + std::to_string(repeat) + "\n";
            // The checks run inside the callback while the dialog is open, so the outcome is not
            // used. At the end the box is checked with an empty edit; the OK that follows is
            // refused and the Cancel closes the dialog.
            alarmaction_play(kind, ref, {}, {}, [repeat](vqxw::dialog &d) {
                auto *box = d.Control<QCheckBox>(2698);
                auto *edit = d.Control<QLineEdit>(2699);
                auto *label = d.Control<QLabel>(2700);
                // Returns from the callback before a missing control is dereferenced.
                ASSERT_TRUE(box && edit && label);
                EXPECT_EQ(box->isChecked(), repeat > 0);
                EXPECT_EQ(edit->text(), repeat > 0 ? QString::number(repeat) : QString());
                EXPECT_EQ(edit->isEnabled(), repeat > 0);
                EXPECT_EQ(label->isEnabled(), repeat > 0);
                // With 15 loaded, this click clears the box and the next one checks it again. With
                // 0 the block is skipped and the click below checks the box for the first time.
                if (box->isChecked()) {
                    box->click();
                    EXPECT_TRUE(edit->text().isEmpty());
                    EXPECT_FALSE(edit->isEnabled());
                    EXPECT_FALSE(label->isEnabled());
                }
                box->click();
                EXPECT_TRUE(edit->isEnabled());
                EXPECT_TRUE(label->isEnabled());
            });
        }
    }
    // Checked, the interval must be 1 to 1440; a refusal keeps the dialog open.
    struct interval_case {
        // Typed into edit 2699 after the box is checked. The cases sit on both sides of each
        // limit, 0 and 1, 1440 and 1441; the eleven digits do not fit in 32 bits and must be
        // refused, not wrapped into the range.
        const char *text;
        bool accepted;
    } intervals[] = {{"1", true}, {"1440", true}, {"0", false}, {"1441", false}, {"", false}, {"99999999999", false}};
    for (const char *kind : {"sound", "phone", "email", "GSM"})
        for (const interval_case &c : intervals) {
            SCOPED_TRACE(std::string(kind) + " interval '" + c.text + "'");
            const alarmaction_outcome out = alarmaction_play(kind, "", {{2698, nullptr, 1}, {2699, c.text}});
            if (c.accepted) {
                EXPECT_EQ(out.result, vqxw::IDOK);
                // The repetition is the last key for all four kinds, so back() finds it whatever
                // comes before.
                EXPECT_EQ(out.keys.back(), std::string("repeat=") + c.text);
                EXPECT_TRUE(out.boxes.empty());
            } else {
                EXPECT_EQ(out.result, vqxw::IDCANCEL);
                EXPECT_TRUE(out.keys.empty());
                EXPECT_EQ(out.boxes, std::vector<std::string>{alarmaction_text(vqxw::IDS_ALARMOUT_REPEAT_INTERVAL)});
            }
        }
}

TEST(AlarmActionDialogs, SoundFileIsAPlainFileName)
{
    // An empty name is accepted and stores no sound. Slashes, a backslash, a tab and two dots in a
    // row are refused, the dots even without a separator, as in "a..wav".
    struct sound_case {
        const char *name;
        bool accepted;
    } cases[] = {
        {"alarm.wav", true}, {"", true}, {"syrena 2.wav", true}, {"../../etc/passwd", false},
        {"dzwieki/a.wav", false}, {"/tmp/a.wav", false}, {"c:\\a.wav", false}, {"a..wav", false},
        {"a\tb.wav", false},
    };
    for (const char *kind : {"sound", "phone"})
        for (const sound_case &c : cases) {
            SCOPED_TRACE(std::string(kind) + " '" + c.name + "'");
            const alarmaction_outcome out = alarmaction_play(kind, "", {{2050, c.name}});
            EXPECT_EQ(out.result, c.accepted ? vqxw::IDOK : vqxw::IDCANCEL);
            EXPECT_EQ(out.boxes.size(), c.accepted ? 0u : 1u);
            if (!c.accepted) {
                // The message quotes the refused name after trimming, so the expected text is
                // built the same way.
                EXPECT_EQ(out.boxes[0], vqxw::format_string(vqxw::IDS_ALARMACTION_SOUND_FILE,
                                                            QString::fromUtf8(c.name).trimmed())
                                            .toStdString());
            }
        }
}

TEST(AlarmActionDialogs, SmsNumbersFollowTheOutputRule)
{
    // One row holds the typed numbers, the answers to the boxes in turn, the stored action and the
    // boxes expected. An odd length is a question: "*100# 600100200" is stored after Yes and
    // "12345" is refused after No. A bad character is refused without a choice.
    struct sms_case {
        const char *numbers;
        std::vector<int> answers;
        const char *action; // nullptr: refused
        std::vector<unsigned> boxes;
    } cases[] = {
        {"600100200 +48600100200", {}, "sms:600100200 +48600100200", {}},
        {"*100# 600100200", {vqxw::IDYES}, "sms:*100# 600100200", {vqxw::IDS_ALARMOUT_SMS_ODD_LENGTH}},
        {"12345", {vqxw::IDNO}, nullptr, {vqxw::IDS_ALARMOUT_SMS_ODD_LENGTH}},
        {"600100200,600100201", {}, nullptr, {vqxw::IDS_ALARMOUT_SMS_BAD_CHAR}},
        {"600-100-200", {}, nullptr, {vqxw::IDS_ALARMOUT_SMS_BAD_CHAR}},
        {"Jan", {}, nullptr, {vqxw::IDS_ALARMOUT_SMS_BAD_CHAR}},
    };
    for (const sms_case &c : cases) {
        SCOPED_TRACE(c.numbers);
        vqxw::message_box_script boxes;
        for (int a : c.answers)
            boxes.push(a);
        // The run is written out here because alarmaction_play takes its answers as an
        // initializer_list, which cannot be built from the vector of a case.
        vqxw::dialog_script script{
            vqxw::dialog_script::run().fill(2004, QString::fromUtf8(c.numbers)).press(vqxw::IDOK).press(vqxw::IDCANCEL)};
        alarmaction_tree tree;
        std::vector<alarm_action_key_t> keys;
        const int result = RunAlarmActionDialog("GSM", &tree.node, nullptr, keys);
        const auto shown = boxes.boxes();
        ASSERT_EQ(shown.size(), c.boxes.size());
        // The texts are compared up to the first apostrophe, so what the message quotes after it
        // does not have to match.
        for (size_t i = 0; i < shown.size(); ++i)
            EXPECT_EQ(shown[i].text.section(u'\'', 0, 0), vqxw::load_string(c.boxes[i]).section(u'\'', 0, 0));
        if (c.action == nullptr) {
            EXPECT_EQ(result, vqxw::IDCANCEL);
            continue;
        }
        ASSERT_EQ(result, vqxw::IDOK);
        EXPECT_EQ(keys.at(0).value, c.action);
    }
}

TEST(AlarmActionDialogs, SmsTextKeepsAtMost160Characters)
{
    const std::string long_text(200, 'x');
    // The step keeps a bare pointer to the text, so long_text has to be a variable that outlives
    // the run.
    const alarmaction_outcome typed = alarmaction_play("GSM", "", {{1636, long_text.c_str()}});
    ASSERT_EQ(typed.result, vqxw::IDOK);
    EXPECT_EQ(typed.keys.at(1), "text=" + std::string(160, 'x'));
    // A longer text of the reference is cut when it is shown.
    const alarmaction_outcome loaded =
        alarmaction_play("GSM", "text " + std::string(170, 'y') + "\n", {}, {}, [](vqxw::dialog &d) {
            EXPECT_EQ(d.Control<QPlainTextEdit>(1636)->toPlainText().size(), 160);
        });
    // Nothing was typed here: the cut made on showing the text is what OK stores, so 170
    // characters come back as 160.
    EXPECT_EQ(loaded.keys.at(1), "text=" + std::string(160, 'y'));
}
