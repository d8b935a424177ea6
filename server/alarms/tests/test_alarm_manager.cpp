#include "alarms/alarm_manager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/status.h"

namespace {

vqxs_alarm_action_t alarm_manager_action(const char *name) {
    vqxs_alarm_action_t a{};
    snprintf(a.name, sizeof a.name, "%s", name);
    return a;
}

// A manager whose general list holds "Awaria", "awaria", "Awaria" and whose device list holds
// "Awaria" too.
class AlarmManager : public ::testing::Test {
  protected:
    void SetUp() override { reset(); }
    void reset() {
        for (auto &list : m_.actions)
            list.clear();
        for (const char *n : {"Awaria", "awaria", "Awaria"})
            m_.actions[VQXS_ALARM_SOURCE_GENERAL].push_back(alarm_manager_action(n));
        m_.actions[VQXS_ALARM_SOURCE_DEVICE].push_back(alarm_manager_action("Awaria"));
    }
    std::vector<int> requests(int kind) const {
        std::vector<int> out;
        for (const auto &a : m_.actions[kind])
            out.push_back(a.test_request);
        return out;
    }
    vqxs::alarm_manager m_;
};

TEST_F(AlarmManager, TestRequestMarksByExactNameInItsListOnly) {
    struct {
        const char *name;
        bool all;
        uint32_t marked;
        std::vector<int> general;
    } cases[] = {
        {"Awaria", false, 1, {1, 0, 0}}, // the first of the name
        {"Awaria", true, 2, {1, 0, 1}},  // every one of the name
        {"awaria", false, 1, {0, 1, 0}}, // case-sensitive
        {"Awari", true, 0, {0, 0, 0}},   // no prefix match
        {"", true, 0, {0, 0, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.all ? " all" : ""));
        reset();
        ASSERT_EQ(vqxs_alarm_manager_lock(&m_), 0);
        uint32_t marked = 99;
        EXPECT_EQ(vqxs_alarm_manager_request_test(&m_, VQXS_ALARM_SOURCE_GENERAL, c.name, "ala",
                                                  c.all, &marked),
                  0);
        EXPECT_EQ(vqxs_alarm_manager_unlock(&m_), 0);
        EXPECT_EQ(marked, c.marked);
        EXPECT_EQ(requests(VQXS_ALARM_SOURCE_GENERAL), c.general);
        // The device list's action of the same name stays untouched.
        EXPECT_EQ(requests(VQXS_ALARM_SOURCE_DEVICE), std::vector<int>{0});
        for (const auto &a : m_.actions[VQXS_ALARM_SOURCE_GENERAL])
            EXPECT_STREQ(a.test_user, a.test_request ? "ala" : "");
    }
}

TEST_F(AlarmManager, RequesterIsCutToItsFieldAndEmptyForNobody) {
    std::string long_user(200, 'u');
    ASSERT_EQ(vqxs_alarm_manager_request_test(&m_, VQXS_ALARM_SOURCE_DEVICE, "Awaria",
                                              long_user.c_str(), false, nullptr),
              0);
    const vqxs_alarm_action_t &a = m_.actions[VQXS_ALARM_SOURCE_DEVICE][0];
    EXPECT_EQ(std::string(a.test_user), long_user.substr(0, VQXS_ALARM_ACTION_USER_SIZE - 1));
    ASSERT_EQ(vqxs_alarm_manager_request_test(&m_, VQXS_ALARM_SOURCE_DEVICE, "Awaria", nullptr,
                                              false, nullptr),
              0);
    EXPECT_STREQ(a.test_user, "");
}

TEST_F(AlarmManager, FindByNameAndInvalidArguments) {
    vqxs_alarm_action_t *found =
        vqxs_alarm_action_find_by_name(&m_, VQXS_ALARM_SOURCE_GENERAL, "awaria");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found, &m_.actions[VQXS_ALARM_SOURCE_GENERAL][1]);
    EXPECT_EQ(vqxs_alarm_action_find_by_name(&m_, VQXS_ALARM_SOURCE_GENERAL, "Brak"), nullptr);
    EXPECT_EQ(vqxs_alarm_action_find_by_name(&m_, VQXS_ALARM_SOURCE_VARIABLE, "Awaria"), nullptr);
    for (int kind : {-1, VQXS_ALARM_SOURCE_COUNT}) {
        EXPECT_EQ(vqxs_alarm_action_find_by_name(&m_, kind, "Awaria"), nullptr);
        EXPECT_EQ(vqxs_alarm_manager_request_test(&m_, kind, "Awaria", "ala", true, nullptr),
                  VQXS_E_INTERNAL);
    }
    EXPECT_EQ(vqxs_alarm_action_find_by_name(&m_, VQXS_ALARM_SOURCE_GENERAL, nullptr), nullptr);
    EXPECT_EQ(
        vqxs_alarm_manager_request_test(&m_, VQXS_ALARM_SOURCE_GENERAL, nullptr, "", true, nullptr),
        VQXS_E_INTERNAL);
}

} // namespace
