// A device class as a row of named functions and its typed device functions, on a toy class
// over a toy driver with a table of typed requests and a scripted line: the codes the row
// answers, the log after a reading, and a client's function refused for want of rights or for
// a record of another length before anything reaches the line.
#include "devices/device_class.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "base/status.h"
#include "base/vqxs.h"
#include "devices/time_source.h"
#include "fake_channel.h"
#include "support_class_calls.h"
#include "support_line_device.h"

namespace {

// ---- the toy driver: two requests, each written to the line ----

struct toyd_setting_t {
    uint32_t value;
};

int toyd_setting_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    return pbuf_field_u32(pb, mode, &static_cast<toyd_setting_t *>(record)->value, size);
}

using toyd_set_request = dev_request<7, toyd_setting_t>;
using toyd_reset_request = dev_request<8>;

struct toyd_ctx_t {
    comm_device_t *comm;
};

int toyd_write(toyd_ctx_t *c, const void *bytes, uint32_t length) {
    return comm_device_write(c->comm, &length, bytes, 100);
}
int toyd_set(toyd_ctx_t *c, const toyd_setting_t &in) {
    return toyd_write(c, &in.value, 4);
}
int toyd_reset(toyd_ctx_t *c) {
    return toyd_write(c, "R", 1);
}

constexpr dev_request_row_t toyd_rows[] = {
    dev_requests<toyd_ctx_t>::row<toyd_set_request, toyd_set>(),
    dev_requests<toyd_ctx_t>::row<toyd_reset_request, toyd_reset>(),
};
constexpr dev_request_table_t toyd_requests = dev_request_table("toyd", toyd_rows);

int toyd_open(void *context, const dev_driver_open_t *open) {
    static_cast<toyd_ctx_t *>(context)->comm = open->comm;
    return 0;
}
int toyd_call(void *context, dev_driver_request_t *request) {
    return dev_request_call(&toyd_requests, context, request);
}
const dev_driver_t toyd_driver = {
    .context_size = sizeof(toyd_ctx_t), .open = toyd_open, .call = toyd_call};

// ---- the toy class ----

struct toyc_private_t {
    uint32_t stored;
};

// What the class's functions saw, for the tests.
struct toyc_seen_t {
    bool read = false;     // what the next poll says of its values
    int poll_result = 0;   // and answers
    int log_result = 0;    // what the log answers
    int logs = 0;          // logs written
    uint32_t log_time = 0; // the last one's time
    int extra_queries = 0; // codes handed to the row's query
} g_toyc;

int toyc_poll(vqxs_device_t *, vqxs_device_poll_t *, bool *read) {
    *read = g_toyc.read;
    return g_toyc.poll_result;
}
int toyc_log(vqxs_device_t *, uint32_t time) {
    ++g_toyc.logs;
    g_toyc.log_time = time;
    return g_toyc.log_result;
}
int toyc_query(vqxs_device_t *, int32_t, void *) {
    ++g_toyc.extra_queries;
    return 0;
}

int toyc_read_stored(vqxs_device_t *device, toyd_setting_t &out) {
    out.value = static_cast<toyc_private_t *>(device->private_data)->stored;
    return 0;
}
int toyc_store(vqxs_device_t *device, const toyd_setting_t &in, vqxs_device_request_t *request) {
    static_cast<toyc_private_t *>(device->private_data)->stored = in.value;
    return request->param5 != nullptr ? 0 : VQXS_E_INTERNAL;
}

using toyc_setting = vqxs_record<toyd_setting_t, toyd_setting_serialize>;
constexpr int32_t toyc_func_read = 500;
constexpr int32_t toyc_func_store = 501;

constexpr vqxs_device_command_entry_t toyc_functions[] = {
    vqxs_device_driver_function<toyd_set_request, toyd_setting_serialize, nullptr>(
        VQXS_RIGHT_CONFIGURE, "Zapis"),
    vqxs_device_driver_function<toyd_reset_request, nullptr, nullptr>(VQXS_RIGHT_OPERATE,
                                                                      "Kasowanie"),
    vqxs_device_function<vqxs_no_record, toyc_setting, toyc_read_stored>(
        toyc_func_read, VQXS_RIGHT_READ | VQXS_RIGHT_CONFIGURE, "Odczyt", 1),
    vqxs_device_function<toyc_setting, vqxs_no_record, toyc_store>(
        toyc_func_store, VQXS_RIGHT_CONFIGURE, "Zapis ustawień"),
    {-1, 0, nullptr, nullptr, nullptr, nullptr, 0},
};

const vqxs_device_class_ops_t toyc_class = {
    .keyword = "TOYCLASS",
    .driver = &toyd_driver,
    .private_size = sizeof(toyc_private_t),
    .input_count = 2,
    .var_count = 3,
    .poll = toyc_poll,
    .log = toyc_log,
    .functions = toyc_functions,
    .query = toyc_query,
};

int toyc_device_query(vqxs_device_t *device, int32_t code, void *arg) {
    return vqxs_device_class_query(&toyc_class, device, code, arg);
}

static_assert(toyc_functions[0].code == 7 && toyc_functions[0].input_size == 4,
              "a driver function's row is its kind's");

TEST(DeviceClassRow, AnswersTheQueryCodesFromItsRow) {
    vqxs_device_match_t match{"TOYCLASS"};
    EXPECT_EQ(1, vqxs_device_class_query(&toyc_class, nullptr, VQXS_QUERY_MATCH, &match));
    match.type = "TOYCLASS2";
    EXPECT_EQ(0, vqxs_device_class_query(&toyc_class, nullptr, VQXS_QUERY_MATCH, &match));
    match.type = nullptr;
    EXPECT_EQ(0, vqxs_device_class_query(&toyc_class, nullptr, VQXS_QUERY_MATCH, &match));

    vqxs_device_class_info_t info{};
    info.first_input = 5;
    ASSERT_EQ(0, vqxs_device_class_query(&toyc_class, nullptr, VQXS_QUERY_DESCRIPTOR, &info));
    EXPECT_EQ(&toyd_driver, info.driver);
    EXPECT_EQ(sizeof(toyc_private_t), info.private_size);
    EXPECT_EQ(2u, info.input_count);
    EXPECT_EQ(3u, info.var_count);
    EXPECT_EQ(5u, info.first_input) << "the framework's, left as it was";

    // Members the row leaves out: their defaults; codes of no member: the row's query.
    const vqxs_device_class_ops_t bare{.keyword = "BARE"};
    EXPECT_EQ(0, vqxs_device_class_query(&bare, nullptr, VQXS_QUERY_STOP, nullptr));
    EXPECT_EQ(0, vqxs_device_class_query(&bare, nullptr, VQXS_QUERY_COMM_STOP, nullptr));
    for (int32_t code : {VQXS_QUERY_POLL, VQXS_QUERY_VARS, VQXS_QUERY_WRITE_VALUE,
                         VQXS_QUERY_COMMAND, VQXS_QUERY_CALL, VQXS_QUERY_EVENT_TEXT}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(VQXS_E_NOT_SUPPORTED, vqxs_device_class_query(&bare, nullptr, code, nullptr));
    }
    g_toyc = {};
    EXPECT_EQ(0, vqxs_device_class_query(&toyc_class, nullptr, VQXS_QUERY_EVENT_TEXT, nullptr));
    EXPECT_EQ(0, vqxs_device_class_query(&toyc_class, nullptr, VQXS_QUERY_GET_INPUT, nullptr));
    EXPECT_EQ(2, g_toyc.extra_queries);
}

// The toy class's device on the scripted line "fake:toy".
class ToyClassDevice : public vqx_test::line_device_test {
  protected:
    void SetUp() override {
        line_device_test::SetUp();
        g_toyc = {};
        ASSERT_EQ(0, open_line("fake:toy"));
        device_ = std::make_unique<vqxs::device>(toyc_device_query, 3, nullptr, nullptr, nullptr,
                                                 "Zabawka", "TOYCLASS");
        ASSERT_EQ(0, vqx_test::device_wire(*device_, wiring(), "TOYCLASS", &tree_, "fake:toy"));
        script_ = vqx_test::fake_channel_script("fake:toy");
    }
    // A device function: the code, the client's bytes after the total length (total: the
    // length the client gives, -1 for the real one), the caller's rights; the answer's bytes
    // in *out.
    int function(int32_t code, const std::string &record, uint8_t rights, std::string *out,
                 int64_t total = -1) {
        return vqx_test::run_command(*device_, code, &record, rights, out, total);
    }
    static std::string le32(uint32_t v) {
        std::string s(4, '\0');
        std::memcpy(s.data(), &v, 4);
        return s;
    }

    std::shared_ptr<vqx_test::fake_script> script_;
};

TEST_F(ToyClassDevice, LogsAfterAPollThatReadWhenALogIsDue) {
    struct log_case {
        const char *what;
        bool read;
        uint8_t log_run;
        int poll_result, log_result;
        int result, logs;
    };
    const log_case cases[] = {
        {"read, log due", true, 1, 0, 0, 0, 1},
        {"read, logging off", true, 0, 0, 0, 0, 0},
        {"nothing read", false, 1, 0, 0, 0, 0},
        {"nothing read, poll failed", false, 1, VQXS_E_DEVICE_TIMEOUT, 0, VQXS_E_DEVICE_TIMEOUT, 0},
        {"the log fails", true, 1, 0, VQXS_E_WRITE_DATA_FILE, VQXS_E_WRITE_DATA_FILE, 1},
        {"the poll's result first", true, 1, VQXS_E_DEVICE_DATA, VQXS_E_WRITE_DATA_FILE,
         VQXS_E_DEVICE_DATA, 1},
    };
    for (const log_case &c : cases) {
        SCOPED_TRACE(c.what);
        g_toyc = {};
        g_toyc.read = c.read;
        g_toyc.poll_result = c.poll_result;
        g_toyc.log_result = c.log_result;
        device_->log_run = c.log_run;
        device_->log_period = 600;
        device_->log_boundary = 0;
        EXPECT_EQ(c.result, poll());
        EXPECT_EQ(c.logs, g_toyc.logs);
        if (c.logs != 0) {
            EXPECT_EQ(vqxs_time_now(), g_toyc.log_time);
        }
    }
    // A log just written is not due again.
    g_toyc = {};
    g_toyc.read = true;
    device_->log_run = 1;
    device_->log_boundary = 0;
    ASSERT_EQ(0, poll());
    ASSERT_EQ(1, g_toyc.logs);
    ASSERT_EQ(0, poll());
    EXPECT_EQ(1, g_toyc.logs);
}

// Rights come first: a caller without them is refused before the record is read and before
// the driver is asked, so nothing reaches the line; with them each function does its work.
TEST_F(ToyClassDevice, FunctionsRefuseCallersWithoutTheRowsRights) {
    struct rights_case {
        const char *what;
        int32_t code;
        std::string record;
        uint8_t rights;
        int result;
        std::string written;
        std::string answer;
    };
    const rights_case cases[] = {
        {"set, read right only", 7, le32(0x01020304), VQXS_RIGHT_READ, VQXS_E_ACCESS_DENIED, "",
         ""},
        {"set, operate right only", 7, le32(0x01020304), VQXS_RIGHT_OPERATE, VQXS_E_ACCESS_DENIED,
         "", ""},
        {"set, no right", 7, le32(0x01020304), 0, VQXS_E_ACCESS_DENIED, "", ""},
        {"set, configure right", 7, le32(0x01020304), VQXS_RIGHT_CONFIGURE, 0, le32(0x01020304),
         ""},
        {"reset, configure right only", 8, "", VQXS_RIGHT_CONFIGURE, VQXS_E_ACCESS_DENIED, "", ""},
        {"reset, operate right", 8, "", VQXS_RIGHT_OPERATE, 0, "R", ""},
        {"store, operate right only", toyc_func_store, le32(77), VQXS_RIGHT_OPERATE,
         VQXS_E_ACCESS_DENIED, "", ""},
        {"read, no right", toyc_func_read, "", 0, VQXS_E_ACCESS_DENIED, "", ""},
        {"read, read right", toyc_func_read, "", VQXS_RIGHT_READ, 0, "",
         std::string("\x08\0\0\0", 4) + le32(0)},
        {"store, configure right", toyc_func_store, le32(77), VQXS_RIGHT_CONFIGURE, 0, "", ""},
        {"read, configure right", toyc_func_read, "", VQXS_RIGHT_CONFIGURE, 0, "",
         std::string("\x08\0\0\0", 4) + le32(77)},
    };
    std::string written;
    for (const rights_case &c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.written.empty()) script_->expect(c.written);
        std::string answer;
        EXPECT_EQ(c.result, function(c.code, c.record, c.rights, &answer));
        written += c.written;
        EXPECT_EQ(written, script_->written());
        EXPECT_EQ(c.answer, answer);
    }
    EXPECT_EQ("", script_->report());
}

// A client's record that is not the row's reaches neither the handler nor the driver.
TEST_F(ToyClassDevice, ClientRecordsOfOtherLengthsAreRefusedUnsent) {
    struct record_case {
        const char *what;
        int32_t code;
        std::string record;
        int64_t total;
    };
    const record_case cases[] = {
        {"set, two bytes", 7, "\x01\x02", -1},
        {"set, total longer than the record", 7, le32(5), 12},
        {"store, nothing", toyc_func_store, "", -1},
        {"store, total longer than the record", toyc_func_store, le32(5), 9},
    };
    for (const record_case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NE(0, function(c.code, c.record, VQXS_RIGHT_CONFIGURE, nullptr, c.total));
    }
    EXPECT_EQ("", script_->written());
    std::string answer;
    ASSERT_EQ(0, function(toyc_func_read, "", VQXS_RIGHT_READ, &answer));
    EXPECT_EQ(le32(0), answer.substr(4)) << "nothing was stored";
}

} // namespace
