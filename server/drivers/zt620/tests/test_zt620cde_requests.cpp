// The ZT620C, ZT620D and ZT620E call operations on the scripted fake channel and the fake
// clock: each request's command, the bytes it sends and what it makes of the answer, the model
// checks after identification, the layout refusals before anything is sent, the bounded memory
// read, and the ZT620C's "ZT944" sub-channel.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/comm/comm.h"
#include "common/sys/time.h"
#include "fake_channel.h"
#include "zt620/zt620_comm.h"
#include "zt620/zt620a.h"
#include "zt620/zt620c.h"
#include "zt620/zt620d.h"
#include "zt620/zt620e.h"
#include "request_case.h"

// A named namespace: the folder's test sources share one unity build.
namespace zt620cde_requests_test {

using bytes = std::string;

// Takes ints so that tables can mix literals and computed values; each is cut to one byte, and
// zero bytes are kept because the string carries its length.
bytes hex(std::initializer_list<int> v) {
    bytes s;
    for (int b : v)
        s += char(b);
    return s;
}
// Builds the seven-byte packet header. The size goes low byte first, unlike the multi-byte values
// inside the data, which go high byte first. A size of 257 is sent as 01 01 and 28 as 1C 00.
bytes header(uint8_t address, uint8_t command, uint16_t size) {
    return hex({0x61, address, command, size & 0xFF, size >> 8,
                zt620_control(address, command, size), 0x62});
}
// Appends one sum byte over the data, so a size announced for this data must be one larger than
// the data itself.
bytes with_sum(const bytes &data) {
    return data +
           char(zt620_sum(reinterpret_cast<const uint8_t *>(data.data()), uint32_t(data.size())));
}
// A controller's answer in sum mode: no data at all, or the data and its sum.
bytes answer(uint8_t command, const bytes &data) {
    // An empty body gets no sum byte, so its header announces size 0 and not 1; the driver takes
    // such an answer as a bare confirmation.
    const bytes body = data.empty() ? data : with_sum(data);
    return header(0, command, uint16_t(body.size())) + body;
}
// Has the shape of header(0, 0x63, 0) but is written out in full, so the handshake bytes do not
// depend on zt620_control.
const bytes k_ack = hex({0x61, 0x00, 0x63, 0x00, 0x00, 0x9D, 0x62});

// Global because the callback is a plain function without access to the fixture. Values pile up
// over all requests of a test and are cleared only in SetUp, so compare them before the next
// request that reports progress.
std::vector<int> g_progress;
int progress(void *, int, int value, int, int) {
    g_progress.push_back(value);
    return 0;
}

// Holds one scripted controller at a time. A test calls open(), scripts the traffic with sent()
// and answer(), makes the request with call() and then checks the script with finished(). The
// steps must be scripted before the call, because the exchange runs inside it.
class Zt620cdeRequests : public ::testing::Test {
  protected:
    void SetUp() override {
        // Time-outs and pauses pass on this clock, so the tests can measure waits of many seconds
        // as differences of sys_tick_ms().
        sys_fake_clock_install(1000000, 1700000000, 0);
        ASSERT_EQ(0, comm_device_library_init());
        ASSERT_EQ(0, vqx_test::fake_channel_register());
        g_progress.clear();
    }
    void TearDown() override {
        // The driver context and the device go first, while the device library, the fake channel
        // and the clock they were made with still exist.
        close();
        comm_device_library_cleanup();
        vqx_test::fake_channel_reset();
        sys_fake_clock_remove();
    }
    // A driver context of the descriptor at bus address 12, with the data layout given.
    void open(const dev_driver_t *driver, uint8_t layout) {
        // Counts on over all tests of the process, so each open() gets a path of its own and a
        // script without steps left from an earlier controller.
        static int number = 0;
        // Lets a test open one controller after another; the previous context and device are
        // released before dev_ is initialised again.
        close();
        const std::string path = "fake:zt620cde-" + std::to_string(++number);
        // The script is found by the same path that the device is created with below; that path is
        // what ties the two together.
        script_ = vqx_test::fake_channel_script(path);
        comm_device_init(&dev_);
        ASSERT_EQ(0, comm_device_create(&dev_, path.c_str()));
        ASSERT_EQ(0, comm_device_open(&dev_, nullptr, 0));
        // Set only once the device is open, because close() takes a non-null driver_ as the sign
        // that there is a device to destroy.
        driver_ = driver;
        ASSERT_EQ(0, driver_object_create(&ctx_, driver));
        // Address 12 appears in packets as 0x12, its decimal digits packed into one byte, which is
        // why the expected headers below use 0x12.
        const uint32_t address = 12;
        const dev_driver_open_t o{&dev_, path.c_str(), &address};
        ASSERT_EQ(0, driver->open(ctx_, &o));
        // Written straight into the context in place of an identification, so a test can also
        // start from a layout that the model refuses.
        comm()->layout = layout;
        // With a single attempt a scripted time-out ends the request at once, and the elapsed time
        // is one time-out, not a multiple of it.
        comm()->attempts = 1;
    }
    void close() {
        // The context was opened on the device and must go before it.
        if (ctx_ != nullptr) driver_object_destroy(&ctx_, driver_);
        if (driver_ != nullptr) comm_device_destroy(&dev_);
        driver_ = nullptr;
    }
    // The cast from the untyped context holds only as long as every driver's context begins with
    // its zt620_comm_t.
    zt620_comm_t *comm() { return static_cast<zt620_comm_t *>(ctx_); }
    // The request with the sizes of the records' types.
    template <class A, class B> int call(uint32_t code, A p1, B p2) {
        dev_driver_request_t q = vqx_test::sized_request(code, p1, p2);
        q.callback = progress;
        return driver_->call(ctx_, &q);
    }
    // Takes the sizes from the case instead of the types, which allows wrong sizes and table rows
    // that keep their record as a void pointer.
    int call(const vqx_test::request_case &c) {
        dev_driver_request_t q = c.request();
        q.callback = progress;
        return driver_->call(ctx_, &q);
    }
    // The master's request: header-only packets with the handshake, and for data the
    // announcement, the controller's go-ahead and the data with its sum.
    void sent(uint8_t command, uint8_t reply, const bytes &data = {}) {
        // The master sends six header bytes, waits for the acknowledgement and only then sends the
        // closing 0x62, so the header is split into two expected steps.
        const bytes h = header(0x12, command, 0);
        script_->expect(h.substr(0, 6)).answer(k_ack).expect("\x62");
        // The reply command is not used for a request without data; the test scripts the
        // controller's answer itself.
        if (data.empty()) return;
        script_->answer(answer(reply, ""));
        // The data packet is announced under the reply command, not the request's. Its size
        // includes the sum: the 7 clock bytes are announced as 8.
        const bytes d = header(0x12, reply, uint16_t(data.size() + 1));
        script_->expect(d.substr(0, 6)).answer(k_ack).expect("\x62");
        // Data and sum follow the header directly, with no further handshake. The controller's
        // final answer is left to the caller.
        script_->expect(with_sum(data));
    }
    // Must be called before the next open(), which replaces script_ and with it the record of what
    // was left over.
    void finished() {
        EXPECT_TRUE(script_->done());
        EXPECT_EQ("", script_->report());
    }

    // Kept for the life of the controller so that further steps can be added between requests on
    // the same open device.
    std::shared_ptr<vqx_test::fake_script> script_;
    comm_device_t dev_{};
    const dev_driver_t *driver_ = nullptr;
    void *ctx_ = nullptr;
};

// A state answer with known values in a few places: byte 22 holds 6 and is read back as a measure
// time of 60, the character '2' becomes range 2, and 01 23 becomes serial 0x0123. The argument
// fills bytes 67 and 68, high byte first, so 200 gives 00 C8.
bytes zt620c_state_bytes(int16_t value_b) {
    bytes w(ZT620C_STATE_SIZE, '\0');
    w[22] = 6;
    w[63] = 0x04;
    w[64] = '2';
    w[65] = 0x01;
    w[66] = 0x23;
    // Going through uint16_t avoids shifting a negative number: 0x8000 gives the bytes 80 00.
    w[67] = char(uint16_t(value_b) >> 8);
    w[68] = char(value_b & 0xFF);
    return w;
}

// Requests that send a fixed form and answer nothing, for every model.
TEST_F(Zt620cdeRequests, OrdersSendTheirCommandAndBytes) {
    uint32_t time = 1700000000; // 14 November 2023, 22:13:20 UTC
    // The negative value is sent in two's complement, high byte first: 655 is 02 8F and -12 is FF
    // F4.
    zt62x_outside_air_t air{655, -12};
    vqxs_zt62x_gas_set_t gas{};
    gas.internal = 1;
    gas.external = 0;
    // This value must not show up in the sent bytes. Of the four results only the O2 pair is sent:
    // 209 as 00 D1 and -32768 as 80 00.
    gas.int_co2 = 1500;
    gas.int_o2 = 209;
    gas.ext_co2 = -32768;
    gas.ext_o2 = -32768;
    zt620c_settings_t c_settings{};
    // Tells the two layouts apart. Layout 2 sends 73 bytes with 1000 as 03 E8 at offset 69, while
    // layout 1 ends after 68 bytes and drops the value.
    c_settings.f47 = 1000;
    // The record is all zero, so the 55 and AA marks expected at offsets 0, 20, 53 and 62 can only
    // come from the driver.
    zt620d_settings_t d_settings{};
    // The same record is sent as 123 bytes in layout 4 and as 128 bytes in layout 6; the layout,
    // not the record, decides the length.
    zt620e_settings_t e_settings{};
    // Two decimal digits to a byte, century first: 20 23 is the year, then month 11, day 14 and
    // the time 22:13:20.
    const bytes clock = hex({0x20, 0x23, 0x11, 0x14, 0x22, 0x13, 0x20});
    struct row {
        const char *name;
        const dev_driver_t *driver;
        uint8_t layout;
        uint32_t code;
        void *param1;
        uint32_t size1;
        // In every row the reply is the command plus one. The same command number can mean
        // different orders: 71 sets the clock on the ZT620C and ZT620D but erases the log on the
        // ZT620E.
        uint8_t command, reply;
        bytes sent; // request data
        uint32_t timeout_ms;
    } rows[] = {
        {"C clock", &dev_zt620c_driver, 1, ZT620C_REQ_CLOCK_SET, &time, sizeof time, 71, 72, clock, 4000},
        {"C erase", &dev_zt620c_driver, 1, ZT620C_REQ_LOG_ERASE, nullptr, 0, 75, 76, {}, 4000},
        {"C outside air", &dev_zt620c_driver, 1, ZT620C_REQ_OUTSIDE_AIR, &air, sizeof air, 79, 80,
         hex({0x02, 0x8F, 0xFF, 0xF4}), 4000},
        // The O2 form: internal, its O2, external, its O2; the CO2 results stay home.
        {"C gas", &dev_zt620c_driver, 1, ZT620C_REQ_GAS_SET, &gas, sizeof gas, 77, 78,
         hex({0x01, 0x00, 0xD1, 0x00, 0x80, 0x00}), 4000},
        {"C settings 1", &dev_zt620c_driver, 1, ZT620C_REQ_SETTINGS_WRITE, &c_settings,
         sizeof c_settings, 69, 70,
         bytes(68, '\0'), 30000},
        {"C settings 2", &dev_zt620c_driver, 2, ZT620C_REQ_SETTINGS_WRITE, &c_settings,
         sizeof c_settings, 69, 70,
         bytes(69, '\0') + hex({0x03, 0xE8, 0, 0}), 30000},
        {"D clock", &dev_zt620d_driver, 1, ZT620D_REQ_CLOCK_SET, &time, sizeof time, 71, 72, clock, 4000},
        {"D erase", &dev_zt620d_driver, 1, ZT620D_REQ_LOG_ERASE, nullptr, 0, 75, 76, {}, 4000},
        {"D settings", &dev_zt620d_driver, 1, ZT620D_REQ_SETTINGS_WRITE, &d_settings,
         sizeof d_settings, 69, 70,
         bytes("\x55") + bytes(19, '\0') + "\xAA" + bytes(32, '\0') + "\x55" + bytes(8, '\0') +
             "\xAA",
         30000},
        {"E clock", &dev_zt620e_driver, 6, ZT620E_REQ_CLOCK_SET, &time, sizeof time, 73, 74, clock, 4000},
        {"E erase", &dev_zt620e_driver, 6, ZT620E_REQ_LOG_ERASE, nullptr, 0, 71, 72, {}, 4000},
        {"E settings 4", &dev_zt620e_driver, 4, ZT620E_REQ_SETTINGS_WRITE, &e_settings,
         sizeof e_settings, 67, 68,
         bytes(123, '\0'), 30000},
        {"E settings 6", &dev_zt620e_driver, 6, ZT620E_REQ_SETTINGS_WRITE, &e_settings,
         sizeof e_settings, 67, 68,
         bytes(128, '\0'), 30000},
    };
    // Each row runs twice on fresh controllers, first answered and then silent.
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        open(r.driver, r.layout);
        sent(r.command, r.reply, r.sent);
        // An empty answer under the reply command closes the order; for orders with data it comes
        // after the go-ahead that sent() has already scripted.
        script_->answer(answer(r.reply, ""));
        EXPECT_EQ(0, call({r.name, r.code, r.param1, r.size1, nullptr, 0}));
        finished();
        // A controller that does not answer: the exchange waits the request's time-out.
        open(r.driver, r.layout);
        sent(r.command, r.reply, r.sent);
        // The silence begins only after the whole request has gone out, so the wait measured is
        // the one for the final answer.
        script_->time_out();
        const uint64_t start = sys_tick_ms();
        EXPECT_EQ(1460, call({r.name, r.code, r.param1, r.size1, nullptr, 0}));
        // Compared exactly, so neither the handshake nor the go-ahead may use up any time of the
        // fake clock, and no second attempt may follow.
        EXPECT_EQ(sys_tick_ms() - start, r.timeout_ms);
    }
}

// The refused layouts lie on both sides of the served ones: 0 and 3 around the ZT620C's 1 and 2, 0
// and 7 around the ZT620E's 1 to 6. The ZT620D serves layout 1 only.
TEST_F(Zt620cdeRequests, BlockRequestsRefuseLayoutsTheyDoNotServeBeforeSendingAnything) {
    zt620c_settings_t c_settings{};
    zt620d_state_t d_state{};
    zt620d_settings_t d_settings{};
    zt620e_state_t e_state{};
    zt620e_settings_t e_settings{};
    struct {
        const dev_driver_t *driver;
        uint8_t layout;
        vqx_test::request_case request;
    } rows[] = {
        {&dev_zt620c_driver, 0,
         {"C settings read", ZT620C_REQ_SETTINGS_READ, nullptr, 0, &c_settings, sizeof c_settings}},
        {&dev_zt620c_driver, 3,
         {"C settings write", ZT620C_REQ_SETTINGS_WRITE, &c_settings, sizeof c_settings, nullptr, 0}},
        {&dev_zt620d_driver, 2, {"D state", ZT620D_REQ_STATE, nullptr, 0, &d_state, sizeof d_state}},
        {&dev_zt620d_driver, 0,
         {"D settings read", ZT620D_REQ_SETTINGS_READ, nullptr, 0, &d_settings, sizeof d_settings}},
        {&dev_zt620d_driver, 6,
         {"D settings write", ZT620D_REQ_SETTINGS_WRITE, &d_settings, sizeof d_settings, nullptr, 0}},
        {&dev_zt620e_driver, 0, {"E state", ZT620E_REQ_STATE, nullptr, 0, &e_state, sizeof e_state}},
        {&dev_zt620e_driver, 7,
         {"E settings write", ZT620E_REQ_SETTINGS_WRITE, &e_settings, sizeof e_settings, nullptr, 0}},
    };
    for (const auto &r : rows) {
        open(r.driver, r.layout);
        // The records have their right sizes, so the result can only concern the layout. It
        // differs from the 87 that a wrong size or an unknown code gives.
        EXPECT_EQ(0x20000002, call(r.request)) << r.request.what << " layout " << int(r.layout);
        // Nothing is scripted for these controllers; the empty output shows that the check comes
        // before the first header byte.
        EXPECT_TRUE(script_->written().empty());
    }
    // Codes no model knows reach the common call, which answers 87.
    for (const dev_driver_t *d : {&dev_zt620c_driver, &dev_zt620d_driver, &dev_zt620e_driver}) {
        // Layout 1 is served by all three models, so the layout cannot be the reason for the
        // refusal.
        open(d, 1);
        EXPECT_EQ(87, call(99, nullptr, nullptr));
    }
}

// Every model's table, and the common one they hand the other codes to, refuse records of other
// sizes (short, long, missing, stray) with 87 before a byte goes to the controller. A firmware
// update of a ZT620A without its result record no longer identifies the controller first, and a
// log given back without its answer record is refused by every model, as the ZT620A did.
TEST_F(Zt620cdeRequests, RecordsOfOtherSizesAreRefusedBeforeAnythingIsSent) {
    // One zeroed buffer stands for every record type, since only the sizes matter here. It is
    // aligned for any of the records and static, so the lambdas below can use it without a
    // capture.
    alignas(8) static uint8_t record[1024];
    using vqx_test::request_case;
    // Size 0 also passes a null pointer, which makes the case a missing record and not an empty
    // one.
    auto in = [](const char *what, uint32_t code, uint32_t size) {
        return request_case{what, code, size != 0 ? record : nullptr, size, nullptr, 0};
    };
    auto out = [](const char *what, uint32_t code, uint32_t size) {
        return request_case{what, code, nullptr, 0, size != 0 ? record : nullptr, size};
    };
    // The rows add to or subtract from these true sizes, so they keep testing a wrong size when a
    // record grows. For example, time + 4 asks for 8 bytes where the clock takes 4.
    const uint32_t time = sizeof(uint32_t), ident = sizeof(zt62x_ident_t);
    const uint32_t range = sizeof(zt620a_log_request_t), memory = sizeof(zt620a_memory_t);
    const uint32_t air = sizeof(zt62x_outside_air_t), gas = sizeof(vqxs_zt62x_gas_set_t);
    struct {
        const dev_driver_t *driver;
        uint8_t layout;
        request_case request;
    } rows[] = {
        {&dev_zt62x_driver, 1, in("command 229 with a stray record", ZT62X_REQ_CMD229, 4)},
        {&dev_zt62x_driver, 1, out("boot identification short", ZT62X_REQ_BOOT_IDENT, ident - 1)},
        {&dev_zt62x_driver, 1, out("clock read without its answer", ZT62X_REQ_CLOCK_GET, 0)},
        {&dev_zt62x_driver, 1, in("clock set long", ZT62X_REQ_CLOCK_SET, time + 4)},
        {&dev_zt62x_driver, 1,
         {"firmware without its result", ZT62X_REQ_FIRMWARE, record, sizeof(zt62x_firmware_t),
          nullptr, 0}},
        {&dev_zt62x_driver, 1, out("identification long", ZT62X_REQ_IDENT, ident + 2)},
        {&dev_zt620a_driver, 8,
         {"firmware without its result", ZT620A_REQ_FIRMWARE, record, sizeof(zt62x_firmware_t),
          nullptr, 0}},
        {&dev_zt620a_driver, 8, out("identification short", ZT620A_REQ_IDENT, ident - 1)},
        {&dev_zt620a_driver, 8, out("state short", ZT620A_REQ_STATE, sizeof(zt620a_state_t) - 2)},
        {&dev_zt620a_driver, 8, in("settings write without the settings", ZT620A_REQ_SETTINGS_WRITE, 0)},
        {&dev_zt620a_driver, 8, in("clock set short", ZT620A_REQ_CLOCK_SET, 2)},
        {&dev_zt620a_driver, 8, in("log read without its answer", ZT620A_REQ_LOG_READ, range)},
        {&dev_zt620a_driver, 8, in("log erase with a stray record", ZT620A_REQ_LOG_ERASE, 4)},
        {&dev_zt620a_driver, 8, in("outside air long", ZT620A_REQ_OUTSIDE_AIR, air + 4)},
        {&dev_zt620a_driver, 8, out("memory without its buffer record", ZT620A_REQ_MEMORY, 0)},
        {&dev_zt620a_driver, 8, out("log free without the log", ZT620A_REQ_LOG_FREE, 0)},
        {&dev_zt620a_driver, 8, in("gas order short", ZT620A_REQ_GAS_SET, gas - 4)},
        {&dev_zt620c_driver, 1, out("identification short", ZT62X_REQ_IDENT, ident - 1)},
        {&dev_zt620c_driver, 1, out("state without its answer", ZT620C_REQ_STATE, 0)},
        {&dev_zt620c_driver, 1, out("settings read long", ZT620C_REQ_SETTINGS_READ,
                                    sizeof(zt620c_settings_t) + 2)},
        {&dev_zt620c_driver, 1, in("clock set without the time", ZT620C_REQ_CLOCK_SET, 0)},
        {&dev_zt620c_driver, 1, out("log read without the range", ZT620C_REQ_LOG_READ,
                                    sizeof(zt620c_log_answer_t))},
        {&dev_zt620c_driver, 1, in("outside air of one value", ZT620C_REQ_OUTSIDE_AIR, 2)},
        {&dev_zt620c_driver, 1, in("device init with a stray record", ZT620C_REQ_DEVICE_INIT, 4)},
        {&dev_zt620c_driver, 1, out("log free without the log", ZT620C_REQ_LOG_FREE, 0)},
        {&dev_zt620c_driver, 1, in("gas order long", ZT620C_REQ_GAS_SET, gas + 4)},
        {&dev_zt620d_driver, 1,
         {"firmware without its result", ZT620D_REQ_FIRMWARE, record, sizeof(zt62x_firmware_t),
          nullptr, 0}},
        {&dev_zt620d_driver, 1, out("state short", ZT620D_REQ_STATE, sizeof(zt620d_state_t) - 2)},
        {&dev_zt620d_driver, 1, in("settings write long", ZT620D_REQ_SETTINGS_WRITE,
                                   sizeof(zt620d_settings_t) + 4)},
        {&dev_zt620d_driver, 1, in("clock set long", ZT620D_REQ_CLOCK_SET, time + 4)},
        {&dev_zt620d_driver, 1, in("device init with a stray record", ZT620D_REQ_DEVICE_INIT, 4)},
        {&dev_zt620d_driver, 1, out("memory short", ZT620D_REQ_MEMORY_READ, memory - 4)},
        {&dev_zt620d_driver, 1, out("log free without the log", ZT620D_REQ_LOG_FREE, 0)},
        {&dev_zt620e_driver, 6, out("state long", ZT620E_REQ_STATE, sizeof(zt620e_state_t) + 2)},
        {&dev_zt620e_driver, 6, in("settings write short", ZT620E_REQ_SETTINGS_WRITE,
                                   sizeof(zt620e_settings_t) - 2)},
        {&dev_zt620e_driver, 6, in("clock set short", ZT620E_REQ_CLOCK_SET, 2)},
        {&dev_zt620e_driver, 6, in("log read without its answer", ZT620E_REQ_LOG_READ, range)},
        {&dev_zt620e_driver, 6, in("log erase with a stray record", ZT620E_REQ_LOG_ERASE, 4)},
        {&dev_zt620e_driver, 6, out("log free without the log", ZT620E_REQ_LOG_FREE, 0)},
    };
    // The ZT620C, ZT620D and ZT620E rows use layouts those models serve, so an 87 there comes from
    // the record sizes and not from the layout.
    for (const auto &r : rows) {
        SCOPED_TRACE(r.request.what);
        open(r.driver, r.layout);
        EXPECT_EQ(87, call(r.request));
        EXPECT_TRUE(script_->written().empty());
    }
}

TEST_F(Zt620cdeRequests, ReadsConvertTheirAnswers) {
    // ZT620C state, then settings of layout 2
    open(&dev_zt620c_driver, 2);
    sent(65, 66);
    script_->answer(answer(66, zt620c_state_bytes(200)));
    zt620c_state_t cs{};
    ASSERT_EQ(0, call(ZT620C_REQ_STATE, nullptr, &cs));
    // The raw 6 in byte 22 is scaled by ten.
    EXPECT_EQ(cs.measure_time, 60);
    EXPECT_EQ(cs.zt944.serial, 0x0123);
    EXPECT_EQ(cs.zt944.range, 2);
    sent(67, 68);
    // 73 bytes is the length of layout 2, the same as the settings write sends for it; layout 1
    // has 68.
    bytes block(73, '\0');
    // The raw 2 comes out as 60 in f19, so the field is converted and not copied.
    block[27] = 2;
    script_->answer(answer(68, block));
    zt620c_settings_t settings{};
    ASSERT_EQ(0, call(ZT620C_REQ_SETTINGS_READ, nullptr, &settings));
    EXPECT_EQ(settings.f19, 60);
    finished();

    // ZT620D state and marked settings; a wrong mark is 13 and keeps the record
    open(&dev_zt620d_driver, 1);
    sent(65, 66);
    bytes dstate(ZT620D_STATE_SIZE, '\0');
    dstate[38] = 42;
    script_->answer(answer(66, dstate));
    zt620d_state_t ds{};
    ASSERT_EQ(0, call(ZT620D_REQ_STATE, nullptr, &ds));
    EXPECT_EQ(ds.humidifying, 42);
    bytes dset(ZT620D_SETTINGS_SIZE, '\0');
    // The four marks frame two blocks, bytes 0 to 20 and bytes 53 to 62, each opened by 55 and
    // closed by AA.
    dset[0] = 0x55;
    dset[20] = char(0xAA);
    dset[53] = 0x55;
    dset[62] = char(0xAA);
    // One byte carries two fields: 0x83 splits into relay number 3 in the low bits and the
    // inversion flag in the top bit.
    dset[15] = char(0x83);
    sent(67, 68);
    script_->answer(answer(68, dset));
    zt620d_settings_t dsettings{};
    ASSERT_EQ(0, call(ZT620D_REQ_SETTINGS_READ, nullptr, &dsettings));
    EXPECT_EQ(dsettings.relay_no[0], 3u);
    EXPECT_EQ(dsettings.relay_inv[0], 1u);
    // Breaks only the last mark. answer() computes a new sum over the changed data, so the
    // transfer itself is good and the 13 comes from the mark check.
    dset[62] = 0;
    sent(67, 68);
    script_->answer(answer(68, dset));
    // A value the answer does not contain; if the driver converted fields before it had checked
    // all marks, this one would be overwritten.
    dsettings.f1 = 77;
    EXPECT_EQ(13, call(ZT620D_REQ_SETTINGS_READ, nullptr, &dsettings));
    EXPECT_EQ(dsettings.f1, 77);
    finished();

    // ZT620E state by layout
    for (uint8_t layout = 1; layout <= 6; ++layout) {
        SCOPED_TRACE(int(layout));
        open(&dev_zt620e_driver, layout);
        sent(65, 66);
        // The answer must have the exact length of its layout, while the value checked sits in
        // byte 67 in all six.
        bytes e(zt620e_state_size(layout), '\0');
        // These neighbours hold other numbers than byte 67, so reading from a wrong offset would
        // show up as 100 or 50 instead of 120.
        e[51] = 100; // value 17
        e[65] = 50;  // value 24
        e[67] = 120; // value 25
        script_->answer(answer(66, e));
        zt620e_state_t es{};
        ASSERT_EQ(0, call(ZT620E_REQ_STATE, nullptr, &es));
        EXPECT_EQ(es.value66, 120);
        finished();
    }
}

TEST_F(Zt620cdeRequests, LogReadsFollowTheModelAndReportProgress) {
    zt620a_log_request_t range{1000, 0x7FFFFFFF, 2};
    // The range on the wire is ten bytes, high byte first: start 1000 as 00 00 03 E8, the end in
    // four bytes and the last field, 2, in two.
    const bytes range_bytes = hex({0, 0, 0x03, 0xE8, 0x7F, 0xFF, 0xFF, 0xFF, 0, 2});
    // ZT620D: two records from a base time; the release request empties the answer.
    open(&dev_zt620d_driver, 1);
    sent(73, 74, range_bytes);
    // A 14-byte header whose last four bytes are the base time, 0x03E8 or 1000.
    bytes log = hex({0, 1, 0, 2, 0, 2, 0, 4, 0, 5, 0, 0, 0x03, 0xE8});
    log += bytes(ZT620D_LOG_RECORD, '\0');
    bytes second(ZT620D_LOG_RECORD, '\0');
    // The record's time is an offset from the base: 60 here gives 1000 + 60 = 1060, while the
    // first record, all zero, stays at 1000.
    second[3] = 60;
    log += second;
    script_->answer(answer(74, log));
    zt620d_log_answer_t d{};
    ASSERT_EQ(0, call(ZT620D_REQ_LOG_READ, &range, &d));
    ASSERT_EQ(d.record_count, 2);
    EXPECT_EQ(d.records[1].time, 1060u);
    // One report at the start and one after each of the two records. It is checked here because
    // the later log reads use the same list.
    EXPECT_EQ(g_progress, (std::vector<int>{0, 50, 100}));
    // Sends nothing to the controller; it gives back the records allocated by the read and leaves
    // the answer empty.
    EXPECT_EQ(0, call(ZT620D_REQ_LOG_FREE, nullptr, &d));
    EXPECT_EQ(d.records, nullptr);
    EXPECT_EQ(d.record_count, 0);
    finished();

    // ZT620E layout 4: 58-byte records; an answer one byte short is 13.
    open(&dev_zt620e_driver, 4);
    sent(69, 70, range_bytes);
    // The header promises one record, but only 57 of its 58 bytes follow. The sum matches, so the
    // length check alone must refuse it.
    log = hex({0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}) + bytes(57, '\0');
    script_->answer(answer(70, log));
    zt620e_log_answer_t e{};
    EXPECT_EQ(13, call(ZT620E_REQ_LOG_READ, &range, &e));
    // A failed read leaves no records behind, so there is nothing to give back.
    EXPECT_EQ(e.records, nullptr);
    finished();

    // ZT620C: 10-byte header, no base time.
    open(&dev_zt620c_driver, 1);
    sent(73, 74, range_bytes);
    // The record carries its full time, 0x03E9 or 1001, with nothing added. Its run of FF bytes
    // has to come out as the no-value mark 0x8000 and not as a temperature.
    log = hex({0, 0, 0, 0, 0, 1, 0, 0, 0, 0}) + hex({0, 0, 0x03, 0xE9, 0, 4}) +
          hex({0xFF, 0xFF, 0xFF, 0xFF, 0xFF}) + bytes(16, '\0');
    script_->answer(answer(74, log));
    zt620c_log_answer_t c{};
    ASSERT_EQ(0, call(ZT620C_REQ_LOG_READ, &range, &c));
    ASSERT_EQ(c.record_count, 1);
    EXPECT_EQ(c.records[0].time, 1001u);
    EXPECT_EQ(c.records[0].t_compost4, int16_t(0x8000));
    EXPECT_EQ(0, call(ZT620C_REQ_LOG_FREE, nullptr, &c));
    finished();
}

TEST_F(Zt620cdeRequests, IdentificationChecksTheModelLetterAndLayout) {
    // The application's answer (twice mode): ROM 5.1, FLASH 2.3, model letter, layout.
    auto ident_answer = [](char letter, uint8_t layout) {
        // Fourteen bytes, with the model letter at offset 6, the FLASH version in the two bytes
        // after it and the layout last.
        bytes a = hex({0x05, 0x01, 0x15, 0x11, 0x96, 0x19, letter, 0x02, 0x03, 0x01, 0x02, 0x24,
                       0x20, layout});
        // In this mode the data is sent twice in place of a sum, so the packet holds 28 bytes and
        // its header counts no sum byte.
        return a + a;
    };
    // A wrong letter or an unserved layout gives state 2 and leaves the FLASH version at 0. For
    // the ZT620E layout 5 is refused here, although its state request can read layouts 1 to 6.
    struct {
        const dev_driver_t *driver;
        char letter;
        uint8_t layout;
        uint8_t state;
        uint16_t flash;
    } rows[] = {
        {&dev_zt620c_driver, 'C', 1, 0, 0x0203}, {&dev_zt620c_driver, 'C', 2, 0, 0x0203},
        {&dev_zt620c_driver, 'C', 3, 2, 0},      {&dev_zt620c_driver, 'D', 1, 2, 0},
        {&dev_zt620d_driver, 'D', 1, 0, 0x0203}, {&dev_zt620d_driver, 'D', 2, 2, 0},
        {&dev_zt620e_driver, 'E', 6, 0, 0x0203}, {&dev_zt620e_driver, 'E', 5, 2, 0},
        {&dev_zt620e_driver, 'A', 6, 2, 0},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(std::string(1, r.letter) + std::to_string(r.layout));
        // Starts from layout 0, which no row reports, so the layout checked at the end must have
        // come from the answer.
        open(r.driver, 0);
        // boot identification (10 bytes, twice the same 5), the application query, its answer
        const bytes boot = hex({0x51, 0x15, 0x11, 0x96, 0x19});
        // Three exchanges in a fixed order: boot identification, application query, application
        // identification. Each has its own handshake.
        script_->expect(header(0x12, 230, 0).substr(0, 6)).answer(k_ack).expect("\x62");
        script_->answer(header(0, 103, 10) + boot + boot);
        script_->expect(header(0x12, 249, 0).substr(0, 6)).answer(k_ack).expect("\x62");
        // Three bytes sent twice, again without a sum.
        script_->answer(header(0, 122, 6) + hex({1, 0, 0, 1, 0, 0}));
        script_->expect(header(0x12, 191, 0).substr(0, 6)).answer(k_ack).expect("\x62");
        const bytes app = ident_answer(r.letter, r.layout);
        script_->answer(header(0, 63, uint16_t(app.size())) + app);
        zt62x_ident_t id{};
        // A model that does not match is no failed request: the call returns 0 and the caller has
        // to look at app_state.
        ASSERT_EQ(0, call(ZT62X_REQ_IDENT, nullptr, &id));
        EXPECT_EQ(id.app_state, r.state);
        EXPECT_EQ(comm()->flash_version, r.flash);
        EXPECT_EQ(comm()->layout, r.layout) << "the reported layout stays";
        finished();
    }
}

TEST_F(Zt620cdeRequests, MemoryReadCopiesAtMostTheCallersBufferAndInitWaitsTenSeconds) {
    // The rows cover an empty answer, an exact fit, one byte too many, and an answer long enough
    // to need several packets.
    struct {
        size_t answer;
        uint32_t room;
        int result;
    } rows[] = {{0, 16, 0}, {16, 16, 0}, {17, 16, 13}, {300, 512, 0}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.answer);
        open(&dev_zt620d_driver, 1);
        sent(87, 88);
        bytes data(r.answer, '\x5C');
        if (r.answer > 256) {
            // long answers come as a multi-packet transfer
            const bytes all = data;
            // The first packet announces the total length, high byte first: 300 goes as 01 2C, and
            // with the sum the packet size is 3.
            script_->answer(header(0, 0x23, 3) +
                            with_sum(hex({int(r.answer >> 8), int(r.answer & 0xFF)})));
            // A full block is 256 data bytes and its own sum, hence 257. The remaining 44 bytes
            // follow in a packet of 45.
            script_->answer(header(0, 0x23, 257) + with_sum(all.substr(0, 256)));
            script_->answer(header(0, 0x23, uint16_t(r.answer - 256 + 1)) +
                            with_sum(all.substr(256)));
        } else {
            script_->answer(answer(88, data));
        }
        // One byte more than the driver is told about. That last byte must keep its 0xEE even when
        // the answer is refused as too long.
        std::vector<uint8_t> buffer(r.room + 1, 0xEE);
        zt620a_memory_t memory{buffer.data(), r.room, 0};
        EXPECT_EQ(r.result, call(ZT620D_REQ_MEMORY_READ, nullptr, &memory));
        if (r.result == 0) {
            EXPECT_EQ(memory.length, r.answer);
            if (r.answer > 0) {
                EXPECT_EQ(buffer[r.answer - 1], 0x5C);
            }
        }
        EXPECT_EQ(buffer[r.room], 0xEE) << "nothing past the caller's buffer";
    }

    open(&dev_zt620d_driver, 1);
    sent(81, 82);
    script_->time_out();
    const uint64_t start = sys_tick_ms();
    EXPECT_EQ(1460, call(ZT620D_REQ_DEVICE_INIT, nullptr, nullptr));
    // The 30-second time-out and the ten-second pause add up, so the pause is kept even when the
    // controller does not answer.
    EXPECT_GE(sys_tick_ms() - start, 30000u + 10000u);
}

TEST_F(Zt620cdeRequests, Zt944SubChannelHandsOutTheStoredReadingAsAKindTwentyFrame) {
    open(&dev_zt620c_driver, 1);
    // The sub-channel is reached through the driver's channel table, as a sensor driver would
    // reach it, and works on the same context as the state requests.
    const dev_subdriver_t &row = dev_zt620c_driver.channels[0];
    ASSERT_STREQ(row.prefix, "ZT944");
    zt944_subchannel_t sub;
    ASSERT_EQ(0, row.attach(ctx_, &sub, ""));
    uint8_t byte = 0;
    uint32_t one = 1;

    // No reading yet: every read pauses 500 ms and times out, as a silent sensor.
    uint64_t start = sys_tick_ms();
    EXPECT_EQ(1460, row.read(ctx_, &sub, &one, &byte, -1));
    EXPECT_EQ(sys_tick_ms() - start, 500u);
    uint32_t two = 2;
    // The channel hands out one byte per read; a count of two is refused.
    EXPECT_EQ(87, row.read(ctx_, &sub, &two, &byte, -1));

    // The state request stores the sensor's reading in the driver context. The reads that follow
    // take it from there and cause no traffic of their own.
    sent(65, 66);
    script_->answer(answer(66, zt620c_state_bytes(200)));
    zt620c_state_t s{};
    ASSERT_EQ(0, call(ZT620C_REQ_STATE, nullptr, &s));

    uint8_t expected[K480_FRAME_MAX];
    // The expected frame is made from the converted state record, so this checks that the channel
    // delivers the formatter's bytes unchanged, not the formatter itself.
    const size_t n = k480_format_kind20(&s.zt944, expected);
    ASSERT_EQ(n, 18u);
    std::vector<uint8_t> frame;
    start = sys_tick_ms();
    for (size_t i = 0; i < n; ++i) {
        ASSERT_EQ(0, row.read(ctx_, &sub, &one, &byte, -1));
        frame.push_back(byte);
        // The start time is not renewed inside the loop, so the total must stay at 500 ms through
        // all 18 bytes.
        EXPECT_EQ(sys_tick_ms() - start, 500u) << "only the first byte waits";
    }
    EXPECT_EQ(frame, std::vector<uint8_t>(expected, expected + n));
    EXPECT_EQ(frame.back(), K480_CR);
    // The read past CR starts a new frame, with its pause.
    start = sys_tick_ms();
    ASSERT_EQ(0, row.read(ctx_, &sub, &one, &byte, -1));
    // The same stored reading is handed out again; no new state request is needed for another
    // frame.
    EXPECT_EQ(byte, expected[0]);
    EXPECT_EQ(sys_tick_ms() - start, 500u);

    // A failed exchange makes the next request forget the reading.
    ASSERT_EQ(0, row.attach(ctx_, &sub, ""));
    sent(65, 66);
    script_->time_out();
    EXPECT_EQ(1460, call(ZT620C_REQ_STATE, nullptr, &s));
    // No steps are scripted for this request, yet it must succeed. It is the request after the
    // failure, and so the point at which the stored reading is dropped.
    EXPECT_EQ(0, call(ZT620C_REQ_DEVICE_INIT, nullptr, nullptr));
    EXPECT_EQ(1460, row.read(ctx_, &sub, &one, &byte, -1));

    // A sensor without a value (value B 0x8000) is silent too.
    sent(65, 66);
    script_->answer(answer(66, zt620c_state_bytes(int16_t(0x8000))));
    ASSERT_EQ(0, call(ZT620C_REQ_STATE, nullptr, &s));
    // The state request itself succeeds; only the sub-channel treats the missing value as silence.
    EXPECT_EQ(1460, row.read(ctx_, &sub, &one, &byte, -1));
    finished();
}

} // namespace zt620cde_requests_test
