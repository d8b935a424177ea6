// The shell's programs run every folder's registration, from the ground up.
#include <gtest/gtest.h>

#include "ui/registration.h"

TEST(FolderRegistration, EveryFolderInLayerOrder)
{
    const std::vector<std::string> expected = {"ui",  "controls", "sitedlg",   "srvcfg",
                                               "logdata", "site", "device",   "devcfg",
                                               "alarmcond", "screens", "loggers", "climate",
                                               "modules",   "shell"};
    EXPECT_EQ(vqxw::registered_folders(), expected);
}
