// The program's start-up registrations: run once, in the table's order, before the tests.
#include <gtest/gtest.h>

#include "ui/registration.h"

TEST(FolderRegistration, RunOnceBeforeTheTests)
{
    const std::vector<std::string> before = vqxw::registered_folders();
    EXPECT_EQ(before, std::vector<std::string>{"ui"});
    vqxw::run_registrations();
    EXPECT_EQ(vqxw::registered_folders(), before);
}
