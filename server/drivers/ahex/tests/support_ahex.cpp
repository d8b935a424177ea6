#include <cstdio>

#include "ahex_test.h"
#include "common/convert.h"
#include "common/sys/time.h"

namespace ahex_test {

namespace {

std::string with_lrc(const std::string &text, bool skip_colons) {
    unsigned sum = 0;
    for (size_t i = 0; i < text.size();) {
        if (skip_colons && text[i] == ':') {
            i++;
            continue;
        }
        const int high = hex_digit_value(text[i]);
        const int low = i + 1 < text.size() ? hex_digit_value(text[i + 1]) : 0;
        sum += unsigned(high << 4 | low);
        i += 2;
    }
    char lrc[3];
    snprintf(lrc, sizeof lrc, "%02X", (0x100 - (sum & 0xFF)) & 0xFF);
    return text + lrc + "\r\n";
}

} // namespace

std::string line(const std::string &text) { return with_lrc(text, true); }

std::string request(const std::string &code, const std::string &data) {
    return with_lrc(code + "00" + data, false);
}

void channel_fixture::SetUp() {
    sys_fake_clock_install(1000000, 1700000000, 0);
    ASSERT_EQ(0, comm_device_library_init());
    ASSERT_EQ(0, vqx_test::fake_channel_register());
    script_ = vqx_test::fake_channel_script("fake:ahex");
    comm_device_init(&dev_);
    ASSERT_EQ(0, comm_device_create(&dev_, "fake:ahex"));
    ASSERT_EQ(0, comm_device_open(&dev_, nullptr, 0));
}

void channel_fixture::fresh_channel() {
    static int number = 0;
    comm_device_destroy(&dev_);
    const std::string path = "fake:ahex" + std::to_string(++number);
    script_ = vqx_test::fake_channel_script(path);
    comm_device_init(&dev_);
    ASSERT_EQ(0, comm_device_create(&dev_, path.c_str()));
    ASSERT_EQ(0, comm_device_open(&dev_, nullptr, 0));
}

void channel_fixture::TearDown() {
    comm_device_destroy(&dev_);
    comm_device_library_cleanup();
    vqx_test::fake_channel_reset();
    sys_fake_clock_remove();
}

} // namespace ahex_test
