#include <gtest/gtest.h>

#include "modules/zt420_dialogs.h"

TEST(Zt420Rules, Placeholder) { EXPECT_EQ(Zt420ModeOfRadio(3), 3); }
