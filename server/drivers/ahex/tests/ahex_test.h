// What the ASCII-hex tests share: answer lines with their LRC, and a link on the scripted fake
// channel with the fake clock.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <type_traits>
#include <string>
#include <utility>
#include <vector>

#include "ahex/ahex.h"
#include "common/comm/comm.h"
#include "common/driver_object.h"
#include "fake_channel.h"

namespace ahex_test {

// A request of code with its records, each with the size of the type it points to (none for
// nullptr), as a caller making the request for a driver's kind gives them.
template <class In, class Out>
dev_driver_request_t sized_request(uint32_t code, In in, Out out) {
    auto put = [](auto p, void *&param, uint32_t &size) {
        if constexpr (std::is_null_pointer_v<decltype(p)>) {
            param = nullptr;
            size = 0;
        } else {
            param = const_cast<void *>(static_cast<const void *>(p));
            size = p != nullptr ? uint32_t(sizeof(*p)) : 0;
        }
    };
    dev_driver_request_t r{};
    r.code = code;
    put(in, r.param1, r.size1);
    put(out, r.param2, r.size2);
    return r;
}

// Panel clocks count from 2000-01-01 00:00:00 UTC.
constexpr uint32_t k_panel_epoch = 946684800;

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

namespace ahex_test {

// Bits written most significant first, as the panels pack their log records.
class bit_writer {
  public:
    void put(uint32_t value, unsigned bits);
    // The bytes, the last one filled with 0 bits.
    std::vector<uint8_t> bytes() const;

  private:
    std::vector<bool> bits_;
};

// A data record: bit 7 of the first byte 0, then the fields.
std::vector<uint8_t> log_record(const std::vector<std::pair<uint32_t, unsigned>> &fields);
// A header record: flags, panel seconds, interval in minutes.
std::vector<uint8_t> log_header(uint8_t flags, uint32_t seconds, uint16_t interval);
// The answers of the page commands for a page's bytes.
std::string page_state_text(unsigned page, uint8_t marker);
std::string page_text(unsigned page, const uint8_t *bytes);

} // namespace ahex_test
