// The tools' shared helpers (addresses, code texts, readings) and drvprobe's K480 row.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "common/driver_object.h"
#include "common/pbuf.h"
#include "common/sys/time.h"
#include "drvprobe.h"
#include "k480/k480_describe.h"
#include "k480/k480_driver.h"
#include "tool_common.h"

extern const drvprobe_row_t drvprobe_row_k480;

namespace {

using ::testing::HasSubstr;

struct address_case {
    const char *typed;
    const char *path; // nullptr: refused
};

TEST(ToolAddress, HostPortAndChannelPathsGiveOnePath) {
    const address_case cases[] = {
        {"127.0.0.1:9060", "inet:tcp/127.0.0.1/9060"},
        {"localhost:9060", "inet:tcp/localhost/9060"},
        {"[::1]:9060", "inet:tcp/[::1]/9060"},
        {"inet:tcp/127.0.0.1/9060", "inet:tcp/127.0.0.1/9060"},
        {"inet:udp/10.0.0.5/502", "inet:udp/10.0.0.5/502"},
        {"demo:k480", "demo:k480"},
        {"demo:1", "demo:1"},
        {"serial:/dev/ttyUSB0", "serial:/dev/ttyUSB0"},
        {"local_internal:", "local_internal:"},
        {"local:", "local:"},
        {"", nullptr},
        {"127.0.0.1", nullptr},
        {"127.0.0.1:", nullptr},
        {":9060", nullptr},
        {"127.0.0.1:0", nullptr},
        {"127.0.0.1:65536", nullptr},
        {"127.0.0.1:90a", nullptr},
        {"::1:9060", nullptr},
        {"[::1]9060", nullptr},
        {"[::1", nullptr},
        {"host/x:9060", nullptr},
        {"[a/b]:9060", nullptr},
        {"a]:9060", nullptr},
    };
    for (const address_case &c : cases) {
        std::string path, error;
        bool ok = tool_channel_path(c.typed, &path, &error);
        if (c.path == nullptr) {
            EXPECT_FALSE(ok) << c.typed << " gave " << path;
            EXPECT_FALSE(error.empty()) << c.typed;
        } else {
            EXPECT_TRUE(ok) << c.typed << ": " << error;
            EXPECT_EQ(path, c.path) << c.typed;
        }
    }
}

TEST(ToolCodeText, CodesShowTheirTextAndNumber) {
    const struct {
        int code;
        const char *shown;
    } cases[] = {
        {0x3000002a, "login failure (#805306410/0x3000002A)"},
        {0x3000000e, "access denied (#805306382/0x3000000E)"},
        {0x3000ff00, "error #805371648/0x3000FF00"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(tool_code_text(c.code), c.shown);
    // A system code: its text from the same lookup.
    EXPECT_THAT(tool_code_text(2), HasSubstr("(#2/0x2)"));
    EXPECT_THAT(tool_code_text(2), ::testing::Not(::testing::StartsWith("error")));
}

// The families share numbers: each code is named by its own family's table, and a code of
// no family's table shows as its number.
TEST(ToolCodeText, ACodeIsNamedByItsOwnFamily) {
    using F = tool_code_family;
    const struct {
        int code;
        F family;
        const char *shown;
    } cases[] = {
        {0x3000000A, F::engine, "cannot open log file (#805306378/0x3000000A)"},
        {0x3000000A, F::client, "invalid data from server (#805306378/0x3000000A)"},
        {0x3000000A, F::system, "error #805306378/0x3000000A"},
        {0x3000001C, F::client, "login refused (#805306396/0x3000001C)"},
        {0x3000002A, F::client, "error #805306410/0x3000002A"},
        {4, F::client, "not enough memory for the answer (#4/0x4)"},
        {4, F::system, "Too many open files (#4/0x4)"},
        {4, F::engine, "Too many open files (#4/0x4)"},
        {2, F::client, "login or password missing (#2/0x2)"},
        // A system code the client library passes through keeps the system's name.
        {1460, F::client, "Connection timed out (#1460/0x5B4)"},
        {0x20000001, F::system, "out of system resources (#536870913/0x20000001)"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(tool_code_text(c.code, c.family), c.shown) << c.code;
}

// The system code of a client failure: a server's status is the engine's code less its base,
// a device's error its own number, anything else a system code.
TEST(ToolCodeText, TheSystemCodeOfAClientFailureIsNamedByWhatTheCodeSays) {
    const struct {
        int code;
        int system_code;
        const char *shown;
    } cases[] = {
        {0x30000001, 0x2a, "login failure (#805306410/0x3000002A)"},
        {0x3000001a, 0x29, "server busy (#805306409/0x30000029)"},
        {0x30000001, 0x20000002, "internal error (#536870914/0x20000002)"},
        {0x3000000e, 4, "device error #4/0x4"},
        {0x3000000b, 1460, "Connection timed out (#1460/0x5B4)"},
        {0x30000010, 4, "Too many open files (#4/0x4)"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(tool_client_system_text(c.code, c.system_code), c.shown) << c.code;
}

const char k_rh_info[] = "s9.1|%|888888.8|2|4|80000001|7fffffff|80000000|80000000|7";
const char k_formula_info[] = "f||||4|0|0|0|0|0";

struct value_case {
    const char *info;
    bool valid;
    std::vector<uint8_t> bytes;
    bool raw;
    const char *shown;
};

TEST(ToolValueText, ReadingsWithUnitsAndDecimalsInvalidWithReason) {
    const value_case cases[] = {
        {k_rh_info, true, {0x3f, 0x02, 0x00, 0x00}, false, "57.5 %"},
        {k_rh_info, true, {0xfb, 0xff, 0xff, 0xff}, false, "-0.5 %"},
        {"s9.1|°C|888888.8|1|4|80000001|7fffffff|80000000|80000000|7", true,
         {0x96, 0x00, 0x00, 0x00}, false, "15.0 °C"},
        {k_formula_info, true, {0x00, 0x00, 0x3c, 0x42}, false, "47.000"},
        {"f2.1|hPa|||4|0|0|0|0|0", true, {0x00, 0x00, 0x3c, 0x42}, false, "47.0 hPa"},
        {k_rh_info, true, {0x00, 0x00, 0x00, 0x80}, false, "— (the invalid marker: no reading)"},
        {k_rh_info, false, {0x3f, 0x02, 0x00, 0x00}, false, "— (no valid value on the server)"},
        {k_formula_info, true, {0x00, 0x00, 0xc0, 0x7f}, false, "— (not a number: no reading)"},
        {"", true, {}, false, "— (its description \"\" names no value type)"},
        {k_rh_info, true, {0x3f, 0x02, 0x00, 0x00}, true, "3f020000"},
        {k_formula_info, true, {0x00, 0x00, 0x3c, 0x42}, true, "00003c42"},
        {k_rh_info, false, {0x3f, 0x02, 0x00, 0x00}, true, "invalid"},
    };
    for (const value_case &c : cases)
        EXPECT_EQ(tool_value_text(c.info, c.valid, c.bytes.data(),
                                  static_cast<uint32_t>(c.bytes.size()), c.raw),
                  c.shown)
            << c.info << (c.raw ? " raw" : "");
}

// A variables answer of revision 0's request: the whole table, then the values in the
// engine's name order.
std::string variables_answer() {
    pbuf_t pb;
    pbuf_init(&pb);
    pbuf_put_u32(&pb, 7); // revision
    pbuf_put_u32(&pb, 0); // aliases
    pbuf_put_u32(&pb, 0); // groups
    pbuf_put_u32(&pb, 2); // variables
    for (const char *var : {"Czujnik/RH", k_rh_info, "Formula", k_formula_info}) {
        pbuf_put_string(&pb, var);
        if (std::strchr(var, '|') != nullptr) {
            pbuf_put_i16(&pb, 0);
            pbuf_put_u32(&pb, 0);
            pbuf_put_u32(&pb, 0);
        }
    }
    const uint8_t rh[] = {0x3f, 0x02, 0x00, 0x00}, formula[] = {0x00, 0x00, 0x3c, 0x42};
    for (const uint8_t *value : {rh, formula}) {
        pbuf_put_u8(&pb, 1);
        pbuf_put_u8(&pb, 0);
        pbuf_put_bytes(&pb, value, 4);
        pbuf_put_u32(&pb, 3);
        pbuf_put_u8(&pb, 0);
    }
    std::string out(reinterpret_cast<const char *>(pb.data), pb.length);
    pbuf_free(&pb);
    return out;
}

TEST(ToolVariables, AnswerDecodedIntoReadingsOrRawBytes) {
    std::string lines;
    ASSERT_EQ(tool_variables_lines(variables_answer(), false, &lines), 0);
    EXPECT_EQ(lines, "Czujnik/RH = 57.5 %\nFormula = 47.000\n");
    lines.clear();
    ASSERT_EQ(tool_variables_lines(variables_answer(), true, &lines), 0);
    EXPECT_EQ(lines, "Czujnik/RH = 3f020000\nFormula = 00003c42\n");
    std::string cut = variables_answer();
    cut.resize(cut.size() - 3);
    lines.clear();
    EXPECT_NE(tool_variables_lines(cut, false, &lines), 0);
}

TEST(ToolDeviceList, StatesShowTheirTextBesideTheNumber) {
    struct list_case {
        const char *name, *list, *shown;
    };
    const list_case cases[] = {
        {"running and without its port",
         "7;0;Modbus;MODBUS_UNIVERSAL;inet:tcp/127.0.0.1/1502\n8;3;KlimatA;ZT620A;serial:/r/bus\n",
         "7;0 (communication OK);Modbus;MODBUS_UNIVERSAL;inet:tcp/127.0.0.1/1502\n"
         "8;3 (communication port does not exist);KlimatA;ZT620A;serial:/r/bus\n"},
        {"last line without its end, a number without a meaning",
         "2;8;Czujnik;ZT652;demo:k480\n3;12;X;Y;Z", "2;8 (no answer);Czujnik;ZT652;demo:k480\n"
                                                     "3;12 (unknown state);X;Y;Z"},
        {"lines that are no device stay", "no devices\n;0;x\n1;a;b\n1;2\n",
         "no devices\n;0;x\n1;a;b\n1;2\n"},
        {"a name holding a semicolon", "4;14;A;B;C;D\n",
         "4;14 (connection broken);A;B;C;D\n"},
        {"empty", "", ""},
    };
    for (const list_case &c : cases)
        EXPECT_EQ(tool_device_list_text(c.list), c.shown) << c.name;
}

TEST(DrvprobeK480, ReadingShownWithDecimalsAndUnit) {
    EXPECT_EQ(probe_k480_reading_text(575, 1, K480_U_PERCENT), "57.5 %");
    EXPECT_EQ(probe_k480_reading_text(-5, 1, K480_U_CELSIUS), "-0.5 °C");
    EXPECT_EQ(probe_k480_reading_text(10131, 2, K480_U_HPA), "101.31 hPa");
    EXPECT_EQ(probe_k480_reading_text(42, 0, K480_U_NONE), "42");
}

// Runs drvprobe's K480 row on a "demo:" path as the tool does (parse, driver open, prepare,
// request) under the fake clock started at `calendar`.
struct demo_run {
    int parse = -1, open = -1, request = -1;
    std::string notice;
    std::string model;
    k480_data_t reading{};
};

demo_run run_demo(std::vector<std::string> words, uint32_t calendar) {
    demo_run run;
    sys_fake_clock_install(1000, calendar, 0);
    std::vector<char *> argv;
    for (std::string &w : words)
        argv.push_back(w.data());
    drvprobe_request_t request;
    request.path = "demo:k480";
    std::string error;
    run.parse = drvprobe_row_k480.parse(static_cast<int>(argv.size()), argv.data(), &request,
                                        &error);
    run.notice = request.notice;
    if (request.open_param != nullptr) run.model = static_cast<const char *>(request.open_param);
    void *context = nullptr;
    if (run.parse == 0 && driver_object_create(&context, &dev_k480_driver) == 0) {
        dev_driver_open_t open{nullptr, request.path, request.open_param};
        run.open = dev_k480_driver.open(context, &open);
        if (run.open == 0 && drvprobe_row_k480.prepare(context, &request) == 0) {
            dev_driver_request_t call = drvprobe_call_record(request);
            run.request = dev_k480_driver.call(context, &call);
            if (run.request == 0) run.reading = *static_cast<k480_data_t *>(request.param2);
        }
        dev_k480_driver.close(context);
        driver_object_destroy(&context, &dev_k480_driver);
    }
    sys_fake_clock_remove();
    return run;
}

TEST(DrvprobeK480, DemoPathWithoutTypeSimulatesTheFirstModelAndSaysSo) {
    demo_run run = run_demo({"read"}, 1800000000);
    ASSERT_EQ(run.parse, 0);
    EXPECT_EQ(run.model, k480_sim_model_keyword(0));
    EXPECT_THAT(run.notice, HasSubstr(k480_sim_model_keyword(0)));
    EXPECT_EQ(run.open, 0);
    EXPECT_EQ(run.request, 0);
    EXPECT_EQ(run.reading.kind, k480_sim_model_kind(k480_sim_model_keyword(0)));

    demo_run named = run_demo({"type=ZT652", "read"}, 1800000000);
    EXPECT_EQ(named.model, "ZT652");
    EXPECT_TRUE(named.notice.empty());
    EXPECT_EQ(named.request, 0);
}

// A fresh simulator's first step is its starting point (humidity held at 60.0, temperature
// 15.0): the probe's reading is the simulation past that point, as the engine's device shows
// it once it has run a while, so it differs from run to run and stays within the model's range.
TEST(DrvprobeK480, DemoReadingDriftsAsTheEnginesSimulationDoes) {
    std::set<uint16_t> humidities;
    std::set<int32_t> temperatures;
    for (uint32_t i = 0; i < 6; ++i) {
        demo_run run = run_demo({"type=ZT652", "read"}, 1800000000 + 7919 * i);
        ASSERT_EQ(run.request, 0);
        ASSERT_EQ(run.reading.kind, 6u);
        EXPECT_GE(run.reading.k5.value1, 300);
        EXPECT_LE(run.reading.k5.value1, 600);
        EXPECT_GE(run.reading.k5.value2, 100);
        EXPECT_LE(run.reading.k5.value2, 300);
        humidities.insert(run.reading.k5.value1);
        temperatures.insert(run.reading.k5.value2);
    }
    EXPECT_GT(humidities.size(), 1u);
    EXPECT_GT(temperatures.size(), 1u);
}

} // namespace
