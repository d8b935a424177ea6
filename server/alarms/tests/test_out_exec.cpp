/*
 * Checks alarm outputs that run a program, from splitting the command line to the status reported.
 * The split is tested alone first. The fixture then writes a real shell script that appends its
 * arguments to a file, so a test posts a notice, calls step() and reads that file to see what ran
 * and with which arguments. Retries and repeats follow the fake clock, while a hanging script is
 * cut off by the run timeout.
 */
#include "alarms/out_exec.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "alarm_out_fixture.h"
#include "common/sys/error.h"
#include "vqx_test.h"

namespace {

using namespace alarm_out_test;

TEST(AlarmExecSplit, BlanksSeparateAndQuotesGroup) {
    using V = std::vector<std::string>;
    // Only double quotes group, and they may open inside a word: x"a b"y becomes the one argument
    // "xa by". An empty pair gives an empty argument, while single quotes are ordinary characters.
    const struct {
        const char *cmd;
        int rc;
        V args;
    } cases[] = {
        {"prog a b", 0, {"prog", "a", "b"}},
        {"  prog\t a  ", 0, {"prog", "a"}},
        {"prog \"a b\" c", 0, {"prog", "a b", "c"}},
        {"prog x\"a b\"y", 0, {"prog", "xa by"}},
        {"prog \"\" z", 0, {"prog", "", "z"}},
        // No shell reads the line: these are plain arguments.
        {"prog ; rm -rf / | $HOME *", 0, {"prog", ";", "rm", "-rf", "/", "|", "$HOME", "*"}},
        {"prog 'a b'", 0, {"prog", "'a", "b'"}},
        {"prog \"open", SYS_ERROR_INVALID_DATA, {}},
        {"", SYS_ERROR_INVALID_PARAMETER, {}},
        {"  \t ", SYS_ERROR_INVALID_PARAMETER, {}},
    };
    for (const auto &c : cases) {
        // The old entry shows that the result is replaced in all cases, and left empty when the
        // line is refused.
        V args{"stale"};
        EXPECT_EQ(vqxs_alarm_exec_split(c.cmd, &args), c.rc) << c.cmd;
        EXPECT_EQ(args, c.args) << c.cmd;
    }
    // "p " and MAX - 2 letters make exactly the longest line accepted; one more letter is refused.
    std::string longest = "p " + std::string(VQXS_ALARM_EXEC_COMMAND_MAX - 2, 'x');
    V args;
    EXPECT_EQ(vqxs_alarm_exec_split(longest.c_str(), &args), 0);
    EXPECT_EQ(vqxs_alarm_exec_split((longest + "x").c_str(), &args),
              SYS_ERROR_FILENAME_EXCED_RANGE);
    EXPECT_TRUE(args.empty());
    EXPECT_EQ(vqxs_alarm_exec_split(nullptr, &args), SYS_ERROR_INVALID_PARAMETER);
}

// Exec outputs with a script that writes its arguments, one a line, to a file.
class AlarmOutExec : public AlarmOut {
  protected:
    void SetUp() override {
        AlarmOut::SetUp();
        script_ = (dir_.path() / "notify.sh").string();
        out_ = (dir_.path() / "args.txt").string();
        std::ofstream f(script_);
        // The arguments are written before the script hangs or fails, so even those runs leave
        // their lines in the file.
        f << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\" >> " << out_ << "; done\n"
          << "if [ \"$1\" = hang ]; then sleep 60; fi\nif [ \"$1\" = fail ]; then exit 3; fi\n";
        // Closing writes out the buffered text, and Linux refuses to execute a file that is still
        // open for writing.
        f.close();
        chmod(script_.c_str(), 0755);
    }
    // Reads the whole file at every call, so the lines of earlier runs stay in the result. With no
    // file yet, which means nothing ran, it is empty.
    std::vector<std::string> written() {
        std::ifstream f(out_);
        std::vector<std::string> lines;
        for (std::string l; std::getline(f, l);)
            lines.push_back(l);
        return lines;
    }
    // The command stands in quotes here, so quotes within it must arrive already escaped. The text
    // ends with a newline so that a test can append further keys.
    std::string output(uint32_t id, const std::string &cmd) {
        return "/alarm/out/" + std::to_string(id) + "\ntype exec\nid " + std::to_string(id) +
               "\nname program\ncmd \"" + cmd + "\"\n";
    }
    vqx_test::temp_dir dir_{"vqxs_alarm_exec_"};
    std::string script_, out_;
};

TEST_F(AlarmOutExec, RunsTheOwnOrTheOutputsCommandAtEachNotification) {
    // The configuration text keeps the inner quotes as \".
    open(output(4, script_ + " default \\\"two words\\\" ;"));
    EXPECT_EQ(vqxs_alarm_out_is_supported(pool_, 4), 1);
    auto n = alarm_out_notice(VQXS_ALARM_NOTICE_TEST, 11, 0);
    ASSERT_EQ(vqxs_alarm_out_notify(pool_, 4, &n), 0);
    step();
    EXPECT_EQ(written(), (std::vector<std::string>{"default", "two words", ";"}));
    auto own = alarm_out_notice(VQXS_ALARM_NOTICE_ON, 11, 21);
    // A "cmd" key on the notice takes the place of the output's command for that notice.
    vqxs_alarm_notice_set_key(&own, "cmd", (script_ + " own $PATH").c_str());
    ASSERT_EQ(vqxs_alarm_out_notify(pool_, 4, &own), 0);
    step();
    EXPECT_EQ(written(), (std::vector<std::string>{"default", "two words", ";", "own", "$PATH"}));
    EXPECT_EQ(sink_.statuses(), (std::vector<int>{0, 0}));
}

TEST_F(AlarmOutExec, FailuresAreToldAndRetriedButRefusedLinesNeverRun) {
    run_timeout_ms_ = 100;
    open(output(4, script_ + " fail"));
    auto n = alarm_out_notice(VQXS_ALARM_NOTICE_TEST, 11, 0);
    // An exit code other than 0 is a failure, retried as configured.
    ASSERT_EQ(vqxs_alarm_out_notify(pool_, 4, &n), 0);
    // The next attempt is due in 60000 ms, which shows that the failure was scheduled for a retry.
    EXPECT_EQ(step(), 60000u);
    EXPECT_EQ(sink_.statuses(), std::vector<int>{SYS_ERROR_GEN_FAILURE});
    // Drops the waiting retry; left in place, it would mix with the cases that follow.
    vqxs_alarm_out_stop(pool_, 4, 11, 0);
    // A script that hangs is killed at the bound.
    auto hang = n;
    vqxs_alarm_notice_set_key(&hang, "cmd", (script_ + " hang").c_str());
    ASSERT_EQ(vqxs_alarm_out_notify(pool_, 4, &hang), 0);
    step();
    // The list of statuses grows through the test, so only its last entry belongs to this case.
    EXPECT_EQ(sink_.statuses().back(), SYS_ERROR_TIMEOUT);
    vqxs_alarm_out_stop(pool_, 4, 11, 0);
    // A program that is not there.
    auto missing = n;
    vqxs_alarm_notice_set_key(&missing, "cmd", "vqx-no-such-program x");
    ASSERT_EQ(vqxs_alarm_out_notify(pool_, 4, &missing), 0);
    step();
    EXPECT_EQ(sink_.statuses().back(), SYS_ERROR_FILE_NOT_FOUND);
    vqxs_alarm_out_stop(pool_, 4, 11, 0);
    // Over-long and badly quoted lines are refused, not cut, and not retried.
    size_t before = written().size();
    for (std::string cmd : {script_ + " " + std::string(VQXS_ALARM_EXEC_COMMAND_MAX, 'x'),
                            script_ + " \"open"}) {
        auto bad = n;
        vqxs_alarm_notice_set_key(&bad, "cmd", cmd.c_str());
        ASSERT_EQ(vqxs_alarm_out_notify(pool_, 4, &bad), 0);
        // UINT32_MAX instead of 60000 means no retry is waiting. Splitting gives these two lines
        // different errors, yet both are reported with the same status.
        EXPECT_EQ(step(), UINT32_MAX);
        EXPECT_EQ(sink_.statuses().back(), 0x30000009);
    }
    EXPECT_EQ(written().size(), before);
}

TEST_F(AlarmOutExec, AfterARestartTheProgramIsNotRunAgainButItsRepeatsGoOn) {
    open(output(4, script_ + " again") + "repeat 1\n");
    auto resumed = alarm_out_notice(VQXS_ALARM_NOTICE_ON, 11, 21);
    resumed.last_sent = resumed.time - 30; // run half a minute before the restart
    ASSERT_EQ(vqxs_alarm_out_notify(pool_, 4, &resumed), 0);
    // With a repeat of one minute and the last run 30 seconds ago, 30000 ms remain; the restart
    // does not begin a new minute.
    EXPECT_EQ(step(), 30000u);
    EXPECT_TRUE(written().empty());
    sys_fake_clock_advance(30000);
    step();
    EXPECT_EQ(written(), std::vector<std::string>{"again"});
}

} // namespace
