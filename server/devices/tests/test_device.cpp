// The device object with a function class over a scripted driver: construction from the
// configuration, the query dispatch and its defaults, the default driver call and its result
// mapping, the command execution with the built-in commands, the client flags and the poll
// bookkeeping on the fake clock, the default event texts, and a subclass.
#include "devices/device.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/config.h"
#include "base/status.h"
#include "base/vqxs.h"
#include "common/cfg.h"
#include "common/fifo.h"
#include "common/sys/error.h"
#include "common/sys/time.h"
#include "config_home.h"
#include "devices/device_status.h"
#include "devices/relay_order.h"
#include "vqx_test.h"

namespace {

// ---- the scripted driver ---------------------------------------------------------------------

struct device_fake_state {
    int result = 0;
    int open_result = 0;
    uint32_t calls = 0;
    // Counts the opens that reached the driver, so a test can tell a second vqxs_device_open
    // answered by the device from one passed on.
    uint32_t opens = 0;
    // A copy of the request, pointers included. Tests compare those pointers with the addresses of
    // their own locals, which are still alive after the call.
    dev_driver_request_t last{};
    const dev_driver_open_t *last_open_param = nullptr;
    const void *open_param = nullptr;
};
// Shared by the driver functions and the tests. The fixture's SetUp starts it afresh for each
// test; DeviceSubclass does not use the fixture and resets it itself.
device_fake_state g_fake;

// Records the request and answers the scripted result without touching any output parameter, so
// what a test sees afterwards comes from the device's own handling of that result.
int device_fake_call(void *, dev_driver_request_t *request) {
    ++g_fake.calls;
    g_fake.last = *request;
    return g_fake.result;
}

// Keeps the parameter's address, not its text: a test has to compare it with the same pointer it
// passed in.
int device_fake_open(void *, const dev_driver_open_t *open) {
    ++g_fake.opens;
    g_fake.open_param = open->param;
    return g_fake.open_result;
}

// Both functions ignore their context argument. The nonzero context size is there so that the
// device has a driver context to hold, which ConstructionFromTheConfiguration checks.
const dev_driver_t g_device_fake_driver = {
    .context_size = 16,
    .open = device_fake_open,
    .call = device_fake_call,
};

// ---- the test class --------------------------------------------------------------------------

struct device_test_data {
    // Two 32-bit fields leave no padding, so the record can be compared as plain bytes. Encoded,
    // it gives three words: the total length 12, then a, then b.
    uint32_t a;
    uint32_t b;
};

// Counts encoding passes and leaves out sizing and decoding. DeviceObject::SetUp does not clear
// it, so a test that reads it must set it to 0 first or use DeviceObjectFlat.
int g_device_test_encodes = 0;   // records the serializer encoded
// Read when the device asks for the class descriptor during construction. Setting it after
// DeviceObject::SetUp would have no effect on the device already built.
bool g_device_test_flat = false; // the class says its record is plain bytes

// One routine serves sizing, encoding and decoding, so the field order here is the byte order in
// every mode. The version argument is ignored: the bytes are the same at any data version, and a
// test can see a new encoding only by the counter.
int device_test_data_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    if (mode == PBUF_MODE_ENCODE) ++g_device_test_encodes;
    auto *r = static_cast<device_test_data *>(record);
    int rc = pbuf_field_u32(pb, mode, &r->a, size);
    if (rc == 0) rc = pbuf_field_u32(pb, mode, &r->b, size);
    return rc;
}

// Describes the command's work by filling the event's list, reached through param5. Each line
// added becomes a user event of its own, and the driver is not called.
int device_test_two_lines(vqxs_device_t *, vqxs_device_request_t *request) {
    auto *event = static_cast<vqxs_device_user_event_t *>(request->param5);
    vqxdb_text_list_printf(&event->list, "first %u", 1u);
    vqxdb_text_list_printf(&event->list, "second");
    return 0;
}

// No length is passed along with this table, so the row with code -1 has to stay last. Row 200 has
// no execute function and ends in a plain driver call; row 201 runs its function, whose two lines
// appear as events instead of the row's own text.
const vqxs_device_command_entry_t g_device_test_commands[] = {
    {200, VQXS_RIGHT_OPERATE, nullptr, nullptr, nullptr, nullptr, 0},
    {201, VQXS_RIGHT_OPERATE, nullptr, nullptr, device_test_two_lines, "unused", 0},
    {-1, 0, nullptr, nullptr, nullptr, nullptr, 0},
};

// Counts the variable queries that reached the class; cleared in SetUp.
int g_device_vars_asked = 0;

// The class side of the dispatch. Answering VQXS_E_NOT_SUPPORTED hands the query back to the
// device, which then applies its default; tests of the defaults depend on which cases are absent
// here.
int device_test_query(vqxs_device_t *device, int32_t code, void *arg) {
    switch (code) {
    // The answer is a truth value, not a status code: 1 for the type "DEVTEST", 0 for another.
    // Zero therefore means "no match" here, while it means success in the cases below.
    case VQXS_QUERY_MATCH:
        return std::strcmp(static_cast<vqxs_device_match_t *>(arg)->type, "DEVTEST") == 0;
    // These sizes and counts shape the object the fixture builds: three inputs, two variables, a
    // record of 8 bytes and a private block that must be non-null.
    case VQXS_QUERY_DESCRIPTOR: {
        auto *info = static_cast<vqxs_device_class_info_t *>(arg);
        info->driver = &g_device_fake_driver;
        info->private_size = 16;
        info->data_size = sizeof(device_test_data);
        info->data_serializer = device_test_data_serialize;
        info->data_flat = g_device_test_flat;
        info->input_count = 3;
        info->var_count = 2;
        return 0;
    }
    // Overwrites the interval the caller put in; a poll entered with 1000 ms comes back with 500.
    case VQXS_QUERY_POLL:
        static_cast<vqxs_device_poll_t *>(arg)->interval_ms = 500;
        return 0;
    // Codes below 200 are declined so that the device can look among its built-in commands, such
    // as 100 and 105. From 200 up the class table decides, and a code it lacks, such as 299, ends
    // as VQXS_E_QUERY.
    case VQXS_QUERY_COMMAND: {
        auto *command = static_cast<vqxs_device_command_t *>(arg);
        if (command->code >= 200)
            return vqxs_device_command(device, command, g_device_test_commands, nullptr,
                                       nullptr);
        return VQXS_E_NOT_SUPPORTED;
    }
    case VQXS_QUERY_VARS:
        ++g_device_vars_asked;
        return 0;
    // VQXS_QUERY_CALL ends here too, which is what sends requests such as code 42 on to the
    // driver.
    default:
        return VQXS_E_NOT_SUPPORTED;
    }
}

// ---- user events -----------------------------------------------------------------------------

struct device_event_seen {
    // Strings of its own, because the tests read them after the command that produced the event
    // has returned.
    std::string user, title, text;
};
std::vector<device_event_seen> g_device_events;

// Stands in for the real event writer between SetUp and TearDown. Returning 0 reports the event as
// written.
int device_event_capture(vqxs_device_user_event_t *event) {
    g_device_events.push_back({event->user, event->title, event->text});
    return 0;
}

// A missing text becomes an empty string, since a std::string must not be built from a null
// pointer; a search in it then simply finds nothing.
std::string device_last_error_text() {
    int code = 0, kind = 0, sys = 0;
    const char *text = nullptr;
    sys_error_get(&code, &kind, &sys, &text);
    return text != nullptr ? text : "";
}

// ---- fixture ---------------------------------------------------------------------------------

class DeviceObject : public ::testing::Test {
  protected:
    // Prepares the clock, the scripted driver and the queue before the device exists, builds the
    // device under the configuration lock, then attaches it to the queue, group node and closing
    // flag.
    void SetUp() override {
        // The device is built and used on this clock. The wall time 1700000000 is the one
        // LogSettingsRoundTrip derives its boundary from.
        sys_fake_clock_install(5000000, 1700000000, 0);
        g_fake = device_fake_state{};
        g_device_events.clear();
        g_device_vars_asked = 0;
        vqxs_device_set_user_event_writer(device_event_capture);
        ASSERT_EQ(access_queue_init(&queue_), 0);
        ASSERT_EQ(access_request_init(&group_node_), 0);

        // The lock is held from the first edit until the device is built, because the constructor
        // takes the raw tree and node pointers.
        cfg_node_t *tree = vqxs_config_lock(home_.cfg());
        cfg_set_string_at(tree, "site", "name", "SITE");
        cfg_node_t *node = cfg_add_node(tree, nullptr, "device/d1");
        // The three inputs cover three naming cases: forbidden characters are replaced ("a/b:c\"d"
        // becomes "a_b_c_d"), a plain name is kept, and an empty one falls back to "input 3". Just
        // the second is switched off; the others have no active key and come out active.
        cfg_set_string(tree, node, "input1", "a/b:c\"d");
        cfg_set_int(tree, node, "active2", 0);
        cfg_set_string(tree, node, "input2", "second");
        cfg_set_string(tree, node, "input3", "");
        cfg_set_int(tree, node, "poll_period", 2500);
        // auto_log_archive and auto_sync_clock are left out on purpose of the test data: an absent
        // key has to read as -1, distinct from a configured 0.
        cfg_set_int(tree, node, "auto_log_read", 1);
        // The lock is released by hand, so a throwing constructor must pass through the catch
        // block; otherwise the configuration would stay locked during the clean-up.
        try {
            dev_ = std::make_unique<vqxs::device>(device_test_query, 7, home_.cfg(), tree, node,
                                                  "Hall", "DEVTEST");
        } catch (...) {
            vqxs_config_unlock(home_.cfg());
            throw;
        }
        vqxs_config_unlock(home_.cfg());
        // The device receives addresses of fixture members, not copies. The queue, node and flag
        // must therefore outlive it, and a later change of closing_ is seen by the device at once.
        vqxs_device_attach_t att{};
        att.config = home_.cfg();
        att.queue = &queue_;
        att.node = &group_node_;
        att.closing = &closing_;
        dev_->attach(&att);
    }
    void TearDown() override {
        // The device goes first because it holds pointers to the node and the queue destroyed
        // after it.
        dev_.reset();
        access_request_destroy(&group_node_);
        access_queue_destroy(&queue_);
        vqxs_device_set_user_event_writer(nullptr);
        sys_fake_clock_remove();
    }

    vqxs_device_t *view() { return dev_->view(); }

    // Sends a command down the same query path as any other caller, with the class asked first.
    // The rights are given separately from the input bytes, as CommandRightsComeFromTheSessionOnly
    // needs, and "ola" is the user expected in the events.
    int run_command(int32_t code, uint8_t rights, pbuf_t *input, pbuf_t *output) {
        vqxs_device_command_t command{};
        command.priority = VQXS_DEVICE_PRIORITY;
        command.code = code;
        command.input = input;
        command.output = output;
        command.rights = rights;
        command.user_name = "ola";
        return vqxs_device_query(view(), VQXS_QUERY_COMMAND, &command);
    }

    // Reads the value stored in the tree, where view() shows the live one. Tests pass a default
    // that differs from the expected value, so a key that was never written fails the check. It
    // takes the lock itself, so call it with the lock released.
    int config_int(const char *key, int def) {
        cfg_node_t *tree = vqxs_config_lock(home_.cfg());
        int v = cfg_get_int_at(tree, "device/d1", key, def);
        vqxs_config_unlock(home_.cfg());
        return v;
    }

    // SetUp gives it the site "SITE" and the device node "d1".
    vqx_test::config_home home_;
    access_queue_t queue_{};
    access_request_t group_node_{};
    std::atomic<bool> closing_{false};
    // Declared last, so it is destroyed before the members it points to even without the reset in
    // TearDown.
    std::unique_ptr<vqxs::device> dev_;
};

// Checks the object as SetUp leaves it, before any poll. Configured values, defaults for absent
// keys and values from the class descriptor all meet here.
TEST_F(DeviceObject, ConstructionFromTheConfiguration) {
    vqxs_device_t *d = view();
    EXPECT_EQ(d->id, 7u);
    EXPECT_STREQ(d->name, "Hall");
    EXPECT_STREQ(d->type, "DEVTEST");
    EXPECT_STREQ(d->section, "device/d1");
    // Site name, a slash, then the device name: "SITE" and "Hall" give "SITE/Hall".
    EXPECT_STREQ(d->db_name, "SITE/Hall");
    EXPECT_EQ(d->status, uint32_t(VQXS_DEVICE_STATUS_ESTABLISHING));
    EXPECT_EQ(d->first_status, uint32_t(VQXS_DEVICE_STATUS_ESTABLISHING));
    EXPECT_EQ(d->data_version, 1);
    // No log_period key was set, so this is the default.
    EXPECT_EQ(d->log_period, 600u);
    EXPECT_EQ(d->serial, -1);
    EXPECT_EQ(d->firmware_ok, 1);
    EXPECT_EQ(d->poll_period, 2500u);
    EXPECT_EQ(d->auto_log_read, 1);
    // The key is absent, hence -1 and not 0.
    EXPECT_EQ(d->auto_log_archive, -1);
    EXPECT_EQ(d->auto_sync_clock, -1);
    EXPECT_EQ(d->driver, &g_device_fake_driver);
    EXPECT_NE(d->driver_ctx, nullptr);
    EXPECT_NE(d->private_data, nullptr);
    EXPECT_EQ(dev_->data_size(), sizeof(device_test_data));
    EXPECT_EQ(d->access_queue, &queue_);

    const auto &inputs = dev_->inputs();
    ASSERT_EQ(inputs.size(), 3u);
    EXPECT_EQ(inputs[0].name, "a_b_c_d");
    EXPECT_EQ(inputs[0].active, 1);
    EXPECT_EQ(inputs[1].name, "second");
    EXPECT_EQ(inputs[1].active, 0);
    EXPECT_EQ(inputs[2].name, "input 3");
    EXPECT_EQ(dev_->vars().size(), 2u);
    // The flat view and the object convert both ways.
    EXPECT_EQ(vqxs::device::from_view(d), dev_.get());
    EXPECT_EQ(vqxs::device::from_view(nullptr), nullptr);
}

// Code 42 is not handled by the test class, so the device falls back to its default and calls the
// driver. The request's params must arrive unchanged, with param5 showing up as extra.
TEST_F(DeviceObject, CallNotHandledByTheClassRunsTheDriverThroughTheQueue) {
    int in = 1, out = 2, extra = 3;
    vqxs_device_request_t request{};
    request.priority = VQXS_DEVICE_PRIORITY;
    request.node = &group_node_;
    request.code = 42;
    request.param1 = &in;
    request.param2 = &out;
    request.param5 = &extra;
    EXPECT_EQ(vqxs_device_query(view(), VQXS_QUERY_CALL, &request), 0);
    EXPECT_EQ(request.queue, &queue_); // none given: the device's queue
    EXPECT_EQ(g_fake.calls, 1u);
    EXPECT_EQ(g_fake.last.code, 42u);
    EXPECT_EQ(g_fake.last.param1, &in);
    EXPECT_EQ(g_fake.last.param2, &out);
    EXPECT_EQ(g_fake.last.extra, &extra);

    // The helper fills in the queue, node and priority that were set by hand or defaulted above.
    // vqxs_device_call then goes to the driver, raising the count from 1 to 2.
    vqxs_device_request_t init{};
    vqxs_device_request_init(&init, view(), 9, &in, nullptr);
    EXPECT_EQ(init.queue, &queue_);
    EXPECT_EQ(init.node, &group_node_);
    EXPECT_EQ(init.priority, VQXS_DEVICE_PRIORITY);
    EXPECT_EQ(init.code, 9u);
    EXPECT_EQ(vqxs_device_call(view(), &init), 0);
    EXPECT_EQ(g_fake.calls, 2u);
}

// A relay order the class does not map is unsupported and never reaches the driver.
TEST_F(DeviceObject, AnUnmappedRelayOrderNeverReachesTheDriver) {
    vqxs_relay_order_t order{};
    std::snprintf(order.keyword, sizeof order.keyword, "dout1");
    order.on = 1;
    vqxs_device_request_t request{};
    vqxs_device_request_init(&request, view(), VQXS_RELAY_ORDER, &order, nullptr);
    // Set separately because the init helper takes no sizes.
    request.size1 = sizeof order;
    EXPECT_EQ(vqxs_device_query(view(), VQXS_QUERY_CALL, &request), VQXS_E_NOT_SUPPORTED);
    // With the ordinary fallback this would be 1, as for code 42; a relay order is the exception
    // to that fallback.
    EXPECT_EQ(g_fake.calls, 0u);
}

TEST_F(DeviceObject, DriverResultsMapToEngineCodes) {
    struct map_case {
        int driver;
        int engine;
    };
    // The last two rows, 87 and 0x20000002, have no mapping of their own and end in VQXS_E_SYSTEM.
    const map_case cases[] = {
        {0, 0},
        {5, VQXS_E_ACCESS_DENIED},
        {13, VQXS_E_DEVICE_DATA},
        {31, VQXS_E_DEVICE_FAILURE},
        {995, VQXS_E_ABORTED},
        {1226, VQXS_E_ABORTED},
        {1006, VQXS_E_INVALID_FILE},
        {1117, VQXS_E_IO},
        {1237, VQXS_E_RETRY},
        {1460, VQXS_E_DEVICE_TIMEOUT},
        {0x20000000, VQXS_E_LOCKED},
        {0x20000006, VQXS_E_CANCELLED},
        {0x20000007, VQXS_E_INVALID_DEVICE},
        {0x20000008, VQXS_E_DEVICE_EXCEPTION},
        {87, VQXS_E_SYSTEM},
        {0x20000002, VQXS_E_SYSTEM},
    };
    for (const auto &c : cases) {
        g_fake.result = c.driver;
        vqxs_device_request_t request{};
        vqxs_device_request_init(&request, view(), 1, nullptr, nullptr);
        EXPECT_EQ(vqxs_device_call(view(), &request), c.engine) << c.driver;
        // The fallback has a fixed message form, while a mapped failure is required just to name
        // the device. Success is not checked for a text.
        if (c.engine == VQXS_E_SYSTEM) {
            EXPECT_NE(device_last_error_text().find("device <Hall> call error"), std::string::npos);
        } else if (c.engine != 0) {
            EXPECT_NE(device_last_error_text().find("<Hall>"), std::string::npos);
        }
    }
    // While the group closes an unmapped result ends quietly; mapped ones stay.
    closing_ = true;
    // The same two results, one unmapped and one mapped, now with the closing flag set: 87 gives
    // VQXS_E_LOCKED where the table above had VQXS_E_SYSTEM, and 1460 keeps its timeout.
    vqxs_device_request_t request{};
    vqxs_device_request_init(&request, view(), 1, nullptr, nullptr);
    g_fake.result = 87;
    EXPECT_EQ(vqxs_device_call(view(), &request), VQXS_E_LOCKED);
    g_fake.result = 1460;
    EXPECT_EQ(vqxs_device_call(view(), &request), VQXS_E_DEVICE_TIMEOUT);
    // The mapping function itself reports "no mapping" as -1; the choice between VQXS_E_SYSTEM and
    // VQXS_E_LOCKED is made by the call, which knows whether the group is closing.
    EXPECT_EQ(vqxs_device_map_driver_result(42), -1);
}

TEST_F(DeviceObject, OpenDriverOnceAndItsFailure) {
    const char *param = "p";
    EXPECT_EQ(vqxs_device_open(view(), param), 0);
    // Answered without the driver: the count stays 1 and the parameter recorded is still that of
    // the first open.
    EXPECT_EQ(vqxs_device_open(view(), nullptr), 0);
    EXPECT_EQ(g_fake.opens, 1u);
    EXPECT_EQ(g_fake.open_param, param);
}

TEST_F(DeviceObject, OpenDriverResults) {
    struct open_case {
        int driver;
        int expected;
    };
    // Result 50 passes through unchanged, while 2 is turned into a connection error.
    const open_case cases[] = {{50, 50}, {2, VQXS_E_DEVICE_CONNECTION}};
    for (const auto &c : cases) {
        // Makes the device count as not yet opened, so each row reaches the driver with its own
        // scripted result.
        view()->driver_opened = 0;
        g_fake.open_result = c.driver;
        EXPECT_EQ(vqxs_device_open(view(), nullptr), c.expected) << c.driver;
    }
}

// A flag lives 10000 ms from its last request, counted for each bit. Bits 0 and 2 are asked at
// time 0 and both survive the poll at 9999 ms. Bit 2 is then asked again, so the poll at 10000 ms
// drops bit 0 and leaves 0x4.
TEST_F(DeviceObject, PollCountsAndExpiresClientFlags) {
    dev_->request_client_flags(0x5);
    sys_fake_clock_advance(9999);
    vqxs_device_poll_t poll{};
    poll.interval_ms = 1000;
    // The query both runs the class's poll, which sets 500 ms, and does the bookkeeping of the
    // count and the flags.
    EXPECT_EQ(vqxs_device_query(view(), VQXS_QUERY_POLL, &poll), 0);
    EXPECT_EQ(poll.interval_ms, 500u);
    EXPECT_EQ(view()->poll_count, 1u);
    EXPECT_EQ(view()->client_flags, 0x5u);
    dev_->request_client_flags(0x4); // bit 2 asked again
    sys_fake_clock_advance(1);
    EXPECT_EQ(vqxs_device_query(view(), VQXS_QUERY_POLL, &poll), 0);
    EXPECT_EQ(view()->client_flags, 0x4u);
    EXPECT_EQ(view()->poll_count, 2u);
}

TEST_F(DeviceObject, CallAfterPollMakesTheDeviceDueOnce) {
    // 60 seconds ahead, in nanoseconds, so the device is clearly not due until the call brings it
    // forward.
    dev_->next_poll = vqxs_device_now_ns() + 60000000000ull;
    dev_->poll_after_call = 1;
    sys_fake_clock_advance(100);
    // Taken before the call, yet exactly equal to the time the device uses, since the fake clock
    // stands still between advances.
    uint64_t first = vqxs_device_now_ns();
    vqxs_device_request_t request{};
    vqxs_device_request_init(&request, view(), 1, nullptr, nullptr);
    EXPECT_EQ(vqxs_device_query(view(), VQXS_QUERY_CALL, &request), 0);
    EXPECT_EQ(dev_->next_poll, first);
    EXPECT_EQ(dev_->poll_after_call, 0);
    // Moves the clock away from the first value. If the second call pulled next_poll forward too,
    // it would now differ.
    sys_fake_clock_advance(100);
    EXPECT_EQ(vqxs_device_query(view(), VQXS_QUERY_CALL, &request), 0);
    EXPECT_EQ(dev_->next_poll, first);
}

TEST_F(DeviceObject, UnknownCommandFails) {
    // All right bits are given, so the failure comes from the unknown code and not from a missing
    // right. The class declines 77 as below 200, and no built-in command has it.
    EXPECT_EQ(run_command(77, 0xff, nullptr, nullptr), VQXS_E_QUERY);
    EXPECT_EQ(g_fake.calls, 0u);
}

TEST_F(DeviceObject, CommandRightsComeFromTheSessionOnly) {
    // The client's "no rights needed" byte does not open command 100.
    pbuf_t in{}, out{};
    pbuf_init(&in);
    pbuf_init(&out);
    pbuf_put_u8(&in, 0);
    // Writing leaves the position at the end; the command has to read from the start. The same is
    // needed before the buffer is used again.
    pbuf_rewind(&in);
    EXPECT_EQ(run_command(VQXS_DEVICE_CMD_COMM_READ, VQXS_RIGHT_READ, &in, &out),
              VQXS_E_ACCESS_DENIED);
    // The refusal comes before anything is written to the output.
    EXPECT_EQ(out.length, 0u);

    pbuf_rewind(&in);
    ASSERT_EQ(run_command(VQXS_DEVICE_CMD_COMM_READ, VQXS_RIGHT_CONFIGURE, &in, &out), 0);
    // u32 total length (4 + 3 + 4), three signed bytes, the poll period.
    ASSERT_EQ(out.length, 11u);
    pbuf_rewind(&out);
    uint32_t total = 0;
    vqxs_device_comm_settings_t got{};
    ASSERT_EQ(pbuf_field_u32(&out, PBUF_MODE_DECODE, &total, nullptr), 0);
    // Decoded after the length word, so the position must already be past the first four bytes.
    ASSERT_EQ(vqxs_device_comm_settings_serialize(&out, PBUF_MODE_DECODE, &got, 8, nullptr), 0);
    EXPECT_EQ(total, 11u);
    EXPECT_EQ(got.auto_log_read, 1);
    // The unset value travels as a signed byte and comes back as -1, not 255.
    EXPECT_EQ(got.auto_log_archive, -1);
    EXPECT_EQ(got.poll_period, 2500u);
    EXPECT_TRUE(g_device_events.empty()); // reading writes no user event

    // Command 105 needs the operate bit, which configure alone does not give.
    EXPECT_EQ(run_command(VQXS_DEVICE_CMD_DB_COPY, VQXS_RIGHT_CONFIGURE, nullptr, nullptr),
              VQXS_E_ACCESS_DENIED);
    pbuf_free(&in);
    pbuf_free(&out);
}

// Encodes a record as a command's input: u32 total length, then the record.
void device_encode_input(pbuf_t *pb, vqxs_record_serializer_t serializer, void *record,
                         int32_t extra_length = 0) {
    // Starts at 4 for the length word itself, then the sizing pass adds the record: 4 + 7 = 11 for
    // the communication settings. An extra_length of 1 makes the word claim 12 while 11 bytes
    // follow the start, which is how a mismatched length is produced.
    uint32_t size = 4;
    serializer(nullptr, PBUF_MODE_SIZE, record, 8, &size);
    uint32_t total = uint32_t(int32_t(size) + extra_length);
    pbuf_reset(pb, size);
    pbuf_field_u32(pb, PBUF_MODE_ENCODE, &total, nullptr);
    serializer(pb, PBUF_MODE_ENCODE, record, 8, nullptr);
    // Leaves the buffer ready to be read by the command.
    pbuf_rewind(pb);
}

TEST_F(DeviceObject, CommSettingsWriteStoresAndDescribesTheChange) {
    pbuf_t in{};
    pbuf_init(&in);
    // In order: memory read off, archive on, clock source 2, poll period 30000. Each differs from
    // what SetUp left, so every field has to change.
    vqxs_device_comm_settings_t settings{0, 1, 2, 30000};
    device_encode_input(&in, vqxs_device_comm_settings_serialize, &settings);
    ASSERT_EQ(run_command(VQXS_DEVICE_CMD_COMM_WRITE, VQXS_RIGHT_CONFIGURE, &in, nullptr), 0);
    EXPECT_EQ(view()->auto_log_read, 0);
    EXPECT_EQ(view()->auto_log_archive, 1);
    EXPECT_EQ(view()->auto_sync_clock, 2);
    EXPECT_EQ(view()->poll_period, 30000u);
    // The stored values are checked apart from the live ones above, because the command must
    // update both.
    EXPECT_EQ(config_int("auto_log_read", 9), 0);
    EXPECT_EQ(config_int("auto_log_archive", 9), 1);
    EXPECT_EQ(config_int("auto_sync_clock", 9), 2);
    EXPECT_EQ(config_int("poll_period", 9), 30000);
    // Four settings changed but three events appear: the new poll period is stored without one.
    // The events come in the order read, clock, archive, not in the order of the fields.
    ASSERT_EQ(g_device_events.size(), 3u);
    EXPECT_EQ(g_device_events[0].user, "ola");
    EXPECT_EQ(g_device_events[0].title, "Hall(DEVTEST)");
    EXPECT_EQ(g_device_events[0].text, "Automatyczny odczyt pamięci: wyłączony");
    EXPECT_EQ(g_device_events[1].text, "Automatyczna synchronizacja zegara: czas GPS");
    EXPECT_EQ(g_device_events[2].text,
              "Automatyczny zapis pamięci przy odczycie ręcznym: włączony");
    pbuf_free(&in);
}

TEST_F(DeviceObject, CommSettingsWriteRefusesBadInput) {
    struct bad_case {
        vqxs_device_comm_settings_t settings;
        int32_t length_error;
        int expected;
    };
    // Each row breaks one rule. Clock source 3 is refused although 2 was accepted in the test
    // above, and the last row has valid values but claims one byte more than the record has.
    const bad_case cases[] = {
        {{5, 0, 0, 100}, 0, VQXS_E_VQXC_DATA},  // memory read out of range
        {{0, 0, 3, 100}, 0, VQXS_E_VQXC_DATA},  // clock source out of range
        {{0, 0, 0, 100}, 1, VQXS_E_SYSTEM},     // total length does not match the record
    };
    for (const auto &c : cases) {
        pbuf_t in{};
        pbuf_init(&in);
        vqxs_device_comm_settings_t settings = c.settings;
        device_encode_input(&in, vqxs_device_comm_settings_serialize, &settings, c.length_error);
        EXPECT_EQ(run_command(VQXS_DEVICE_CMD_COMM_WRITE, VQXS_RIGHT_CONFIGURE, &in, nullptr),
                  c.expected);
        pbuf_free(&in);
    }
    // A record cut short.
    pbuf_t in{};
    pbuf_init(&in);
    // Claims the full 11 bytes, but just 5 are present, so decoding runs out of data after the
    // first setting.
    pbuf_put_u32(&in, 11);
    pbuf_put_u8(&in, 0);
    pbuf_rewind(&in);
    EXPECT_EQ(run_command(VQXS_DEVICE_CMD_COMM_WRITE, VQXS_RIGHT_CONFIGURE, &in, nullptr),
              VQXS_E_SYSTEM);
    pbuf_free(&in);
    // Nothing was stored and no user event written.
    EXPECT_EQ(view()->auto_log_read, 1);
    EXPECT_EQ(view()->poll_period, 2500u);
    EXPECT_EQ(config_int("auto_log_read", 9), 1);
    EXPECT_TRUE(g_device_events.empty());
}

// Writes settings through one command and reads them back through the other, then checks that a
// bad period leaves the accepted one in place.
TEST_F(DeviceObject, LogSettingsRoundTrip) {
    pbuf_t in{}, out{};
    pbuf_init(&in);
    pbuf_init(&out);
    vqxs_device_log_settings_t settings{true, 300};
    device_encode_input(&in, vqxs_device_log_settings_serialize, &settings);
    ASSERT_EQ(run_command(VQXS_DEVICE_CMD_LOG_WRITE, VQXS_RIGHT_CONFIGURE, &in, nullptr), 0);
    EXPECT_EQ(config_int("log_run", 0), 1);
    EXPECT_EQ(config_int("log_period", 0), 300);
    // 1700000000 is 200 s past a multiple of 300: the boundary is that multiple.
    EXPECT_EQ(view()->log_boundary, 1699999800u);
    ASSERT_EQ(g_device_events.size(), 1u);
    EXPECT_EQ(g_device_events[0].text, "Rejestracja włączona, interwał 300 s");

    ASSERT_EQ(run_command(VQXS_DEVICE_CMD_LOG_READ, VQXS_RIGHT_CONFIGURE, nullptr, &out), 0);
    // 4 + 1 + 4 bytes.
    ASSERT_EQ(out.length, 9u); // length, bool, period
    pbuf_rewind(&out);
    uint32_t total = 0;
    vqxs_device_log_settings_t got{};
    pbuf_field_u32(&out, PBUF_MODE_DECODE, &total, nullptr);
    ASSERT_EQ(vqxs_device_log_settings_serialize(&out, PBUF_MODE_DECODE, &got, 8, nullptr), 0);
    EXPECT_TRUE(got.log_run);
    EXPECT_EQ(got.log_period, 300u);

    // A period of 0 is refused even with logging switched off.
    settings = {false, 0};
    device_encode_input(&in, vqxs_device_log_settings_serialize, &settings);
    EXPECT_EQ(run_command(VQXS_DEVICE_CMD_LOG_WRITE, VQXS_RIGHT_CONFIGURE, &in, nullptr),
              VQXS_E_VQXC_DATA);
    EXPECT_EQ(view()->log_period, 300u);
    pbuf_free(&in);
    pbuf_free(&out);
}

TEST_F(DeviceObject, ClassTableCommandsAndTheirUserEvents) {
    // No execute function: a plain driver call with the command code; the default event text.
    ASSERT_EQ(run_command(200, VQXS_RIGHT_OPERATE, nullptr, nullptr), 0);
    // The command's own code becomes the request code seen by the driver.
    EXPECT_EQ(g_fake.calls, 1u);
    EXPECT_EQ(g_fake.last.code, 200u);
    ASSERT_EQ(g_device_events.size(), 1u);
    EXPECT_EQ(g_device_events[0].text, "Wywołanie komendy: 200");
    // An execute function that describes its work: one event per line.
    g_device_events.clear();
    ASSERT_EQ(run_command(201, VQXS_RIGHT_OPERATE | VQXS_RIGHT_READ, nullptr, nullptr), 0);
    ASSERT_EQ(g_device_events.size(), 2u);
    EXPECT_EQ(g_device_events[0].text, "first 1");
    EXPECT_EQ(g_device_events[1].text, "second");
    // A code in neither table.
    EXPECT_EQ(run_command(299, 0xff, nullptr, nullptr), VQXS_E_QUERY);
    // A failing driver call fails the command and writes no event.
    g_device_events.clear();
    // The scripted result stays set until changed, so the command fails in its driver call, and
    // the code is mapped as for a direct call.
    g_fake.result = 1460;
    EXPECT_EQ(run_command(200, VQXS_RIGHT_OPERATE, nullptr, nullptr), VQXS_E_DEVICE_TIMEOUT);
    EXPECT_TRUE(g_device_events.empty());
}

TEST_F(DeviceObject, DefaultCommunicationEventTexts) {
    // The alias replaces the configured site name "SITE" in the texts. It is held outside the
    // device, so it is cleared at the end to keep it from reaching later tests.
    vqxs_device_set_site_alias("Plant");
    struct text_case {
        int32_t kind;
        int16_t event;
        int32_t state;
        int32_t size;
        const char *expected; // NULL: the buffer is left untouched
    };
    // Event -1 is the communication event; its text depends on the state as well as the kind. In
    // the last row a size of 8 leaves room for seven characters and the terminator, so the text is
    // cut to "Hall\nza".
    const text_case cases[] = {
        {0, -1, 1, 64, "Hall\nzanik komunikacji"},
        {13, -1, 0, 64, "Hall\nwznowienie komunikacji"},
        {1, -1, 1, 64, "Serwer: Plant\nUrzadzenie: Hall\nZdarzenie: zanik komunikacji"},
        {4, -2, 1, 64, "Plant: Hall: wystapienie zdarzenia"},
        {4, -3, 0, 64, "Plant: Hall: zakonczenie zdarzenia"},
        {5, -1, 1, 64, "alarm-comm-lost.wav"},
        {5, -1, 0, 64, "alarm-comm-restored.wav"},
        {5, -2, 1, 64, nullptr},
        {7, -1, 1, 64, nullptr},
        {0, -1, 1, 8, "Hall\nza"},
    };
    for (const auto &c : cases) {
        char buffer[64];
        // A known content, so that an untouched buffer can be told from one that was written, even
        // with an empty text.
        std::strcpy(buffer, "untouched");
        vqxs_device_event_text_t text{};
        text.kind = c.kind;
        text.event = c.event;
        text.state = c.state;
        text.buffer = buffer;
        text.size = c.size;
        // The answer is 0 also where no text is written; a caller cannot tell the two apart by the
        // code.
        EXPECT_EQ(vqxs_device_query(view(), VQXS_QUERY_EVENT_TEXT, &text), 0);
        EXPECT_STREQ(buffer, c.expected != nullptr ? c.expected : "untouched")
            << c.kind << " " << c.event;
    }
    // A class event goes to the class (which answers "not supported" here).
    vqxs_device_event_text_t text{};
    text.event = 3;
    EXPECT_EQ(vqxs_device_query(view(), VQXS_QUERY_EVENT_TEXT, &text), VQXS_E_NOT_SUPPORTED);
    vqxs_device_set_site_alias(nullptr);
}

TEST_F(DeviceObject, PollDataFollowsStatusAndPathStatus) {
    // The first four bytes are the total length, 8, which counts itself. The literal also has a
    // terminating zero, so the size is passed explicitly below.
    const char snap[] = "\x08\x00\x00\x00\x01\x02\x03\x04";
    // Planted directly in the snapshot; no poll or driver is involved.
    pbuf_assign(dev_->snapshot(), snap, 8);
    view()->problem_flags = VQXS_DEVICE_PROBLEM_FAULTY;
    vqxs_device_poll_data_t entry{};
    pbuf_init(&entry.data);

    view()->status = VQXS_DEVICE_STATUS_OK;
    // With the device in order and no path status, the client gets the flags and the whole
    // snapshot.
    dev_->get_poll_data(&entry, 0);
    EXPECT_EQ(entry.id, 7u);
    EXPECT_EQ(entry.status, 0u);
    EXPECT_EQ(entry.flags, VQXS_DEVICE_PROBLEM_FAULTY);
    ASSERT_EQ(entry.data.length, 8u);
    EXPECT_EQ(std::memcmp(entry.data.data, snap, 8), 0);

    view()->status = VQXS_DEVICE_STATUS_TIMEOUT;
    // The snapshot still holds its 8 bytes, but a device that timed out must not hand out old
    // data, so the entry is emptied.
    dev_->get_poll_data(&entry, 0);
    EXPECT_EQ(entry.status, uint32_t(VQXS_DEVICE_STATUS_TIMEOUT));
    EXPECT_EQ(entry.data.length, 0u);

    view()->status = VQXS_DEVICE_STATUS_OK;
    // A marker value: with a path status the flags are left as they were, so 99 must survive. The
    // path status also wins over the device's own OK.
    entry.flags = 99;
    dev_->get_poll_data(&entry, VQXS_DEVICE_STATUS_PORT_MISSING);
    EXPECT_EQ(entry.status, uint32_t(VQXS_DEVICE_STATUS_PORT_MISSING));
    EXPECT_EQ(entry.flags, 99u);
    EXPECT_EQ(entry.data.length, 0u);
    pbuf_free(&entry.data);

    EXPECT_EQ(dev_->update_vars(nullptr), 0);
    EXPECT_EQ(g_device_vars_asked, 1);
    dev_->raise_last_log_time(100);
    // The time may only rise, so the lower value is ignored.
    dev_->raise_last_log_time(50);
    EXPECT_EQ(view()->last_log_time, 100u);
}

// The device of a class whose record is plain bytes.
class DeviceObjectFlat : public DeviceObject {
  protected:
    void SetUp() override {
        // Must come before the base SetUp, which builds the device and so reads the class
        // descriptor.
        g_device_test_flat = true;
        g_device_test_encodes = 0;
        DeviceObject::SetUp();
    }
    void TearDown() override {
        DeviceObject::TearDown();
        // Global state: left set, it would make devices of later DeviceObject tests flat as well.
        g_device_test_flat = false;
    }
    // The snapshot's bytes after its total length.
    std::vector<uint32_t> snapshot_words() {
        // The words start with the total length, so the record {1, 2} reads as 12, 1, 2. Bytes
        // beyond the last full word are not returned.
        const pbuf_t *s = dev_->snapshot();
        std::vector<uint32_t> words(s->length / 4);
        // An empty snapshot gives an empty vector, and the copy is skipped so that no null pointer
        // reaches memcpy.
        if (!words.empty()) std::memcpy(words.data(), s->data, words.size() * 4);
        return words;
    }
};

// Walks one device through the cases that keep or renew the snapshot. The encode counter is the
// main witness and runs 1, 1, 2, 2, 3, 4, 5; the steps build on one another, so their order
// matters.
TEST_F(DeviceObjectFlat, AnUnchangedRecordKeepsItsSnapshotAndAChangedOneIsEncoded) {
    device_test_data rec{1, 2};
    ASSERT_EQ(vqxs_device_set_status(view(), VQXS_DEVICE_STATUS_OK, &rec), 0);
    EXPECT_EQ(g_device_test_encodes, 1);
    EXPECT_EQ(snapshot_words(), (std::vector<uint32_t>{12, 1, 2}));

    // The same record again: still a poll that answered (status and record), the same bytes.
    view()->status = VQXS_DEVICE_STATUS_TIMEOUT;
    // The status was spoiled by hand just before, so the OK below can come only from this call
    // even though no encoding takes place.
    ASSERT_EQ(vqxs_device_set_status(view(), VQXS_DEVICE_STATUS_OK, &rec), 0);
    EXPECT_EQ(view()->status, uint32_t(VQXS_DEVICE_STATUS_OK));
    EXPECT_EQ(g_device_test_encodes, 1);
    EXPECT_EQ(snapshot_words(), (std::vector<uint32_t>{12, 1, 2}));

    // One field changed (the last one): encoded again.
    rec.b = 3;
    ASSERT_EQ(vqxs_device_set_status(view(), VQXS_DEVICE_STATUS_OK, &rec), 0);
    EXPECT_EQ(g_device_test_encodes, 2);
    EXPECT_EQ(snapshot_words(), (std::vector<uint32_t>{12, 1, 3}));

    // The record changed in place by the class, then the snapshot's record handed in again:
    // the record is the one handed in, the snapshot still its encoding.
    static_cast<device_test_data *>(dev_->data_record())->a = 9;
    // The live record has a = 9, but the record handed in is {1, 3}, the one the snapshot encodes.
    // The live record is restored while the count stays 2: what decides is the last encoded
    // record, not the live one.
    ASSERT_EQ(vqxs_device_set_status(view(), VQXS_DEVICE_STATUS_OK, &rec), 0);
    EXPECT_EQ(static_cast<device_test_data *>(dev_->data_record())->a, 1u);
    EXPECT_EQ(snapshot_words(), (std::vector<uint32_t>{12, 1, 3}));
    EXPECT_EQ(g_device_test_encodes, 2);

    // The record handed in is the current-data record itself, changed in place: encoded.
    static_cast<device_test_data *>(dev_->data_record())->a = 5;
    // Source and live record are the same memory here, so comparing those two would find no
    // change. The new count shows the comparison is made against what was last encoded.
    ASSERT_EQ(vqxs_device_set_status(view(), VQXS_DEVICE_STATUS_OK, dev_->data_record()), 0);
    EXPECT_EQ(g_device_test_encodes, 3);
    EXPECT_EQ(snapshot_words(), (std::vector<uint32_t>{12, 5, 3}));
    // Brings the local copy level with the device, so the next step differs in the data version
    // alone.
    rec.a = 5;

    // Another data version: encoded at it even with the same record.
    view()->data_version = 2;
    ASSERT_EQ(vqxs_device_set_status(view(), VQXS_DEVICE_STATUS_OK, &rec), 0);
    // The test serializer ignores the version and the bytes would look the same, so the counter is
    // the evidence.
    EXPECT_EQ(g_device_test_encodes, 4);

    // A snapshot emptied (a failed encoding, say) is made again.
    pbuf_reset(dev_->snapshot(), 0);
    ASSERT_EQ(vqxs_device_set_status(view(), VQXS_DEVICE_STATUS_OK, &rec), 0);
    EXPECT_EQ(g_device_test_encodes, 5);
    EXPECT_EQ(snapshot_words(), (std::vector<uint32_t>{12, 5, 3}));
}

TEST_F(DeviceObject, ARecordNotPlainBytesIsEncodedAtEveryStatus) {
    device_test_data rec{1, 2};
    // The plain fixture does not clear the counter, and earlier tests may have raised it.
    g_device_test_encodes = 0;
    ASSERT_EQ(vqxs_device_set_status(view(), VQXS_DEVICE_STATUS_OK, &rec), 0);
    ASSERT_EQ(vqxs_device_set_status(view(), VQXS_DEVICE_STATUS_OK, &rec), 0);
    EXPECT_EQ(g_device_test_encodes, 2);
}

TEST(DeviceStatus, NumbersAndTexts) {
    // Of the numbers 0 to 22, just 0, 5 and 7 count as communicating.
    for (uint32_t s = 0; s <= 22; ++s)
        EXPECT_EQ(vqxs_device_status_communicating(s), s == 0 || s == 5 || s == 7) << s;
    EXPECT_STREQ(vqxs_device_status_text(VQXS_DEVICE_STATUS_OPENING), "opening the connection");
    EXPECT_STREQ(vqxs_device_status_text(VQXS_DEVICE_STATUS_ACCESS_DENIED),
                 "no authorization, access denied");
    // A number without a text of its own gets a general one, not a null pointer.
    EXPECT_STREQ(vqxs_device_status_text(12), "unknown status");
}

// ---- a subclass ------------------------------------------------------------------------------

class device_test_sub : public vqxs::device {
  public:
    // There is no class function and no configuration; queries go to the virtual methods instead.
    device_test_sub() : vqxs::device(nullptr, 3, nullptr, nullptr, nullptr, "Sub", "SUBTEST") {}

  protected:
    // No private size or record size is given, so the device has no private block.
    void get_descriptor(vqxs_device_class_info_t *info) override {
        info->input_count = 2;
        info->var_count = 1;
        info->driver = &g_device_fake_driver;
    }
    // Shifts the default names: the first input is "input 0" here, where the function class starts
    // at 1.
    uint32_t first_input_number() override { return 0; }
    // Fails on purpose, to show that the poll bookkeeping does not depend on success.
    int poll(vqxs_device_poll_t *) override { return VQXS_E_DEVICE_TIMEOUT; }
};

TEST(DeviceSubclass, DispatchesToVirtualsAndBaseDefaults) {
    sys_fake_clock_install(1000, 1700000000, 0);
    g_fake = device_fake_state{};
    device_test_sub sub;
    // Called once the object is complete. During the base constructor a virtual call would not
    // reach the overrides of this subclass, so the descriptor could not come from here.
    sub.load_class_descriptor(nullptr, nullptr);
    ASSERT_EQ(sub.inputs().size(), 2u);
    EXPECT_EQ(sub.inputs()[0].name, "input 0");
    EXPECT_EQ(sub.vars().size(), 1u);
    EXPECT_EQ(sub.view()->private_data, nullptr); // subclasses keep their own fields

    EXPECT_EQ(vqxs_device_query(sub.view(), VQXS_QUERY_MATCH, nullptr), VQXS_E_INTERNAL);
    // The base read_config and stop are not to be called: a logic error.
    EXPECT_EQ(vqxs_device_query(sub.view(), VQXS_QUERY_CONFIG, nullptr), VQXS_E_INTERNAL);
    EXPECT_EQ(vqxs_device_query(sub.view(), VQXS_QUERY_STOP, nullptr), VQXS_E_INTERNAL);
    // Unlike the plain stop above, this one has a usable default that succeeds.
    EXPECT_EQ(vqxs_device_query(sub.view(), VQXS_QUERY_COMM_STOP, nullptr), 0);
    EXPECT_EQ(vqxs_device_query(sub.view(), 99, nullptr), VQXS_E_NOT_SUPPORTED);
    vqxs_device_poll_t poll{};
    EXPECT_EQ(vqxs_device_query(sub.view(), VQXS_QUERY_POLL, &poll), VQXS_E_DEVICE_TIMEOUT);
    // The poll counts although it failed.
    EXPECT_EQ(sub.view()->poll_count, 1u);

    // Without an access queue the default call refuses instead of touching the driver.
    vqxs_device_request_t request{};
    // The device was never attached, so the request gets no queue from it.
    vqxs_device_request_init(&request, sub.view(), 1, nullptr, nullptr);
    EXPECT_EQ(vqxs_device_query(sub.view(), VQXS_QUERY_CALL, &request), VQXS_E_INTERNAL);
    EXPECT_EQ(g_fake.calls, 0u);
    sys_fake_clock_remove();
}

} // namespace
