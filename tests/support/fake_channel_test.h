// The base of a test suite whose driver talks to the scripted fake channel: the channel
// library is set up and the "fake:" transport registered for the suite's lifetime.
#pragma once

#include <gtest/gtest.h>

#include "common/comm/comm.h"
#include "fake_channel.h"

namespace vqx_test {

class fake_channel_test : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        comm_device_library_init();
        fake_channel_register();
    }
    static void TearDownTestSuite() { comm_device_library_cleanup(); }
};

} // namespace vqx_test
