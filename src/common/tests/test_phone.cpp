// The telephone line on a system without a telephony service: no lines, and every road to a
// call ends in 0x20000005 with the reason in the thread's last-error record.
#include "common/sys/phone.h"

#include <gtest/gtest.h>

#include <functional>

#include "common/sys/error.h"

namespace {

int phone_test_connected(void *argument) {
    ++*static_cast<int *>(argument);
    return 0;
}

TEST(PhoneLine, NoLinesAndEveryCallRefusedWithAReason) {
    uint32_t count = 7;
    char *text = reinterpret_cast<char *>(1);
    EXPECT_EQ(sys_tapi_list_lines(&count, &text), 0);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(text, nullptr);

    sys_tapi_line_t line;
    sys_tapi_line_init(&line);
    struct {
        const char *what;
        std::function<int()> run;
    } refused[] = {
        {"open", [&] { return sys_tapi_line_open(&line, "Modem"); }},
        {"call",
         [&] {
             int calls = 0;
             int rc = sys_tapi_call(&line, "123456789", phone_test_connected, &calls);
             EXPECT_EQ(calls, 0);
             return rc;
         }},
        {"wave output",
         [&] {
             char *name = reinterpret_cast<char *>(1);
             int rc = sys_tapi_wave_out_name(&line, &name);
             EXPECT_EQ(name, nullptr);
             return rc;
         }},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.what);
        sys_error_set(0, 0, 0, "%s", "");
        EXPECT_EQ(c.run(), SYS_E_TAPI);
        int code = 0;
        const char *reason = nullptr;
        sys_error_get(&code, nullptr, nullptr, &reason);
        EXPECT_EQ(code, SYS_E_TAPI);
        EXPECT_STREQ(reason, SYS_TAPI_UNAVAILABLE_TEXT);
        EXPECT_EQ(line.device, -1);
        EXPECT_EQ(line.last_result, 0);
        EXPECT_EQ(line.application, 0u);
    }
    EXPECT_FALSE(sys_tapi_line_has_wave_out("Modem"));
    sys_tapi_line_close(&line);

    EXPECT_EQ(sys_tapi_call(nullptr, "1", phone_test_connected, nullptr),
              SYS_ERROR_INVALID_PARAMETER);
    EXPECT_EQ(sys_tapi_call(&line, nullptr, phone_test_connected, nullptr),
              SYS_ERROR_INVALID_PARAMETER);
    EXPECT_EQ(sys_tapi_list_lines(nullptr, &text), SYS_ERROR_INVALID_PARAMETER);
}

} // namespace
