// The operators' output tests end to end: an engine with one action of every source kind, each
// using a program output, and the variable action a second one whose program fails. Each
// alarm-test command (16 device, 24 variable, 33 database, 39 general, 46 report, 63 logger
// memory) sent by the test client runs every output of its action once; after the stop
// "Testy wyjsc alarmowych" holds, for each action, the test's request and one row per output
// with its real result, all with the asking user.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "alarm_engine.h"
#include "vqx_test.h"

namespace {

class AlarmTestsEngine : public engine_test::alarm_engine {
  protected:
    void SetUp() override {
        ran_ = (home_.path(VQXS_PATH_CACHE) / "ran.txt").string();
        // Each run appends its action's name to the file; output 2 then fails with exit code 3.
        // The actions notify nothing of their own alarms ("state_on" 0): every run is a test.
        const std::string own = "sh -c \"echo $0 >> " + ran_ + "\" ";
        cmds_.clear();
        for (const char *name : {"Goraco", "Awaria", "Baza", "Ogolny", "Raport", "Pamiec"})
            cmds_.push_back(own + name);
        failing_ = "sh -c \"echo Zle >> " + ran_ + "; exit 3\"";
        const char *rows[][3] = {
            {"alarm/out/1", "type", "exec"},
            {"alarm/out/1", "id", "1"},
            {"alarm/out/1", "name", "skrypt"},
            {"alarm/out/1", "cmd", "true"},
            {"alarm/out/2", "type", "exec"},
            {"alarm/out/2", "id", "2"},
            {"alarm/out/2", "name", "zly"},
            {"alarm/out/2", "cmd", failing_.c_str()},
            {"alarm/action/1/out_cfg/1", "cmd", cmds_[0].c_str()},
            {"alarm/action/1/out_cfg/2", "cfg_id", "2"},
            {"alarm/action/2", "type", "device"},
            {"alarm/action/2", "alarm_name", "Awaria"},
            {"alarm/action/2", "dev_id", "0"},
            {"alarm/action/2", "state_on", "0"},
            {"alarm/action/2", "state_off", "0"},
            {"alarm/action/2/out_cfg/1", "cfg_id", "1"},
            {"alarm/action/2/out_cfg/1", "cmd", cmds_[1].c_str()},
            {"alarm/action/3", "type", "db"},
            {"alarm/action/3", "alarm_name", "Baza"},
            {"alarm/action/3", "db_name", "Pomiary"},
            {"alarm/action/3", "db_interval", "24"},
            {"alarm/action/3", "state_on", "0"},
            {"alarm/action/3", "state_off", "0"},
            {"alarm/action/3/out_cfg/1", "cfg_id", "1"},
            {"alarm/action/3/out_cfg/1", "cmd", cmds_[2].c_str()},
            {"alarm/action/4", "type", "general"},
            {"alarm/action/4", "alarm_name", "Ogolny"},
            {"alarm/action/4", "state_on", "0"},
            {"alarm/action/4", "state_off", "0"},
            {"alarm/action/4/out_cfg/1", "cfg_id", "1"},
            {"alarm/action/4/out_cfg/1", "cmd", cmds_[3].c_str()},
            {"alarm/action/5", "type", "periodical_report"},
            {"alarm/action/5", "alarm_name", "Raport"},
            {"alarm/action/5/out_cfg/1", "cfg_id", "1"},
            {"alarm/action/5/out_cfg/1", "cmd", cmds_[4].c_str()},
            {"alarm/action/6", "type", "log"},
            {"alarm/action/6", "alarm_name", "Pamiec"},
            {"alarm/action/6", "log_name", "L"},
            {"alarm/action/6", "log_cond", ">"},
            {"alarm/action/6", "log_value", "5"},
            {"alarm/action/6", "state_on", "0"},
            {"alarm/action/6", "state_off", "0"},
            {"alarm/action/6/out_cfg/1", "cfg_id", "1"},
            {"alarm/action/6/out_cfg/1", "cmd", cmds_[5].c_str()},
        };
        open(rows);
    }
    // How often each name is in the file of runs.
    size_t runs(const std::string &name) {
        std::ifstream in(ran_);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return size_t(std::count(lines.begin(), lines.end(), name));
    }

    std::string ran_, failing_;
    std::vector<std::string> cmds_;
};

TEST_F(AlarmTestsEngine, EveryTestCommandRunsTheOutputsOfItsActionAndRecordsTheirResults) {
    const struct {
        uint32_t command;
        const char *name;
    } cases[] = {{24, "Goraco"}, {16, "Awaria"}, {33, "Baza"},
                 {39, "Ogolny"}, {46, "Raport"}, {63, "Pamiec"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = runs(c.name);
        ASSERT_EQ(test_action(c.command, c.name), 0);
        ASSERT_TRUE(vqx_test::wait_until([&] { return runs(c.name) > before; }));
    }
    ASSERT_TRUE(vqx_test::wait_until([&] { return runs("Zle") >= 1; }));
    stop();

    std::vector<std::string> tests =
        rows(8, "Testy wyjsc alarmowych",
             "name || ';' || username || ';' || COALESCE(source, '') || ';' || description");
    std::sort(tests.begin(), tests.end());
    std::vector<std::string> expected;
    for (const auto &c : cases) {
        expected.push_back(std::string(c.name) + ";anna;;Test");
        expected.push_back(std::string(c.name) +
                           ";anna;1 skrypt;Test wyjscia alarmowego: wykonany");
    }
    expected.push_back("Goraco;anna;2 zly;Test wyjscia alarmowego: blad 0x0000001f");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(tests, expected);
}

} // namespace
