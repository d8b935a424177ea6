// What the ASCII-hex tests share: answer lines with their LRC, and a link on the scripted fake
// channel with the fake clock.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ahex/ahex.h"
#include "common/comm/comm.h"
#include "fake_channel.h"

namespace ahex_test {

// text + its LRC (the pairs counted with every ":" skipped) + CR LF.
std::string line(const std::string &text);
// The request frame of code and data as the device expects it.
std::string request(const std::string &code, const std::string &data = {});

// A fake channel "fake:ahex" opened on the fake clock.
class channel_fixture : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // A new channel on a path of its own with an empty script (rows of a table each get one).
    void fresh_channel();

    std::shared_ptr<vqx_test::fake_script> script_;
    comm_device_t dev_;
};

} // namespace ahex_test
