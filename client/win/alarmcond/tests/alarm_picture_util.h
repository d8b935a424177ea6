// What the alarm dialogs' picture tests share besides the dialogs' run (dialog_picture.h): the
// fixture that skips without a picture display.
#pragma once

#include <gtest/gtest.h>

#include "dialog_picture.h"
#include "picture_support.h"

// The picture suites' base: skipped without a picture display, in the fixed look otherwise.
class AlarmPictureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!vqxc_test::picture_in_process())
            GTEST_SKIP() << vqxc_test::picture_skip_reason;
        vqxc_test::picture_fixed_look();
    }
};
