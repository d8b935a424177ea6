// The table of typed driver requests: a request whose records are not those of its row is
// refused with 87 before its handler runs (the scripted channel shows nothing was written), a
// fitting one reaches its handler with its records, and callers cannot make a request with a
// record of another type.
#include "common/driver_request.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/comm/comm.h"
#include "fake_channel.h"

namespace {

using vqx_test::fake_channel_script;

struct toy_frame_t {
    char bytes[4];
};
struct toy_reading_t {
    uint32_t value;
};
// A head and the bytes that follow it in the same record.
struct toy_text_t {
    uint8_t length;
};

using toy_send = dev_request<1, toy_frame_t>;
using toy_read = dev_request<2, dev_none, toy_reading_t>;
using toy_text = dev_request<3, dev_at_least<toy_text_t>>;
using toy_ping = dev_request<4>;
using toy_ask = dev_request<5, toy_frame_t, toy_reading_t>;

struct toy_ctx_t {
    comm_device_t *comm;
};

int toy_write(toy_ctx_t *c, const void *bytes, uint32_t length) {
    return comm_device_write(c->comm, &length, bytes, 100);
}

int toy_do_send(toy_ctx_t *c, const toy_frame_t &in) {
    return toy_write(c, in.bytes, 4);
}
int toy_do_read(toy_ctx_t *c, toy_reading_t &out) {
    out.value = 42;
    return toy_write(c, "?", 1);
}
int toy_do_text(toy_ctx_t *c, const toy_text_t &in, dev_driver_request_t *request) {
    if (sizeof in + in.length > request->size1) return 13;
    return toy_write(c, &in + 1, in.length);
}
int toy_do_ping(toy_ctx_t *c) {
    return toy_write(c, "!", 1);
}
int toy_do_ask(toy_ctx_t *c, const toy_frame_t &in, toy_reading_t &out) {
    out.value = uint32_t(uint8_t(in.bytes[0]));
    return toy_write(c, in.bytes, 1);
}

using toy_rows_of = dev_requests<toy_ctx_t>;
constexpr dev_request_row_t toy_rows[] = {
    toy_rows_of::row<toy_send, toy_do_send>(), toy_rows_of::row<toy_read, toy_do_read>(),
    toy_rows_of::row<toy_text, toy_do_text>(), toy_rows_of::row<toy_ping, toy_do_ping>(),
    toy_rows_of::row<toy_ask, toy_do_ask>(),
};
constexpr dev_request_table_t toy_requests = dev_request_table("toy", toy_rows);

int toy_call(void *context, dev_driver_request_t *request) {
    return dev_request_call(&toy_requests, context, request);
}

const dev_driver_t toy_driver = {.call = toy_call};

// What a caller can make: the records of the kind, of its types, and nothing else.
template <class K, class... A> constexpr bool toy_makes = requires(A... a) {
    dev_request_make<K>(a...);
};
static_assert(toy_makes<toy_send, const toy_frame_t *>);
static_assert(toy_makes<toy_send, toy_frame_t *>);
static_assert(!toy_makes<toy_send, toy_reading_t *>, "a record of another type");
static_assert(!toy_makes<toy_send>, "a request without its record");
static_assert(!toy_makes<toy_send, const toy_frame_t *, toy_reading_t *>, "a record too many");
static_assert(!toy_makes<toy_read, const toy_reading_t *>, "an answer record must be writable");
static_assert(toy_makes<toy_text, dev_bytes<const toy_text_t>>);
static_assert(!toy_makes<toy_text, const toy_text_t *>, "a variable record comes with its length");
static_assert(toy_makes<toy_ping>);

class DriverRequestTable : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(0, comm_device_library_init());
        ASSERT_EQ(0, vqx_test::fake_channel_register());
    }
    void TearDown() override {
        comm_device_library_cleanup();
        vqx_test::fake_channel_reset();
    }
    // Runs the request on a channel of its own whose script expects `written`: the call's
    // result, and what reached the channel in *out.
    int run(const std::string &path, dev_driver_request_t request, const std::string &written,
            std::string *out) {
        auto script = fake_channel_script(path);
        if (!written.empty()) script->expect(written);
        comm_device_t dev;
        comm_device_init(&dev);
        int rc = comm_device_create(&dev, path.c_str());
        if (rc == 0) rc = comm_device_open(&dev, nullptr, 0);
        toy_ctx_t ctx{&dev};
        if (rc == 0) rc = toy_driver.call(&ctx, &request);
        comm_device_destroy(&dev);
        *out = script->written();
        EXPECT_EQ("", script->report());
        return rc;
    }
};

// A request made by hand, as a caller that fills the fields itself would.
dev_driver_request_t toy_by_hand(uint32_t code, void *param1, void *param2) {
    dev_driver_request_t r{};
    r.code = code;
    r.param1 = param1;
    r.param2 = param2;
    return r;
}

TEST_F(DriverRequestTable, RefusesRecordsOfOtherSizesBeforeTheHandlerRuns) {
    toy_frame_t frame{{'A', 'B', 'C', 'D'}};
    toy_reading_t reading{};
    // A text record: the head, then its three bytes.
    uint8_t text[4] = {3, 'x', 'y', 'z'};
    const auto *text_head = reinterpret_cast<const toy_text_t *>(text);

    struct request_case {
        const char *what;
        dev_driver_request_t request;
        int result;
        const char *written;
    };
    auto with = [](dev_driver_request_t r, auto change) {
        change(r);
        return r;
    };
    const request_case cases[] = {
        {"send as made", dev_request_make<toy_send>(&frame), 0, "ABCD"},
        {"send one byte short",
         with(dev_request_make<toy_send>(&frame), [](dev_driver_request_t &r) { r.size1 = 3; }), 87,
         ""},
        {"send one byte long",
         with(dev_request_make<toy_send>(&frame), [](dev_driver_request_t &r) { r.size1 = 5; }), 87,
         ""},
        {"send without its record", dev_request_make<toy_send>(nullptr), 87, ""},
        {"send sized but no pointer",
         with(dev_request_make<toy_send>(&frame),
              [](dev_driver_request_t &r) { r.param1 = nullptr; }),
         87, ""},
        {"send with a stray answer record",
         with(dev_request_make<toy_send>(&frame),
              [&](dev_driver_request_t &r) {
                  r.param2 = &reading;
                  r.size2 = sizeof reading;
              }),
         87, ""},
        {"a record made by hand without sizes", toy_by_hand(1, &frame, nullptr), 87, ""},
        {"read as made", dev_request_make<toy_read>(&reading), 0, "?"},
        {"read without its answer record", toy_by_hand(2, nullptr, nullptr), 87, ""},
        {"read with a stray request record",
         with(dev_request_make<toy_read>(&reading),
              [&](dev_driver_request_t &r) {
                  r.param1 = &frame;
                  r.size1 = sizeof frame;
              }),
         87, ""},
        {"text of head and bytes", dev_request_make<toy_text>({text_head, 4}), 0, "xyz"},
        {"text of its head alone",
         dev_request_make<toy_text>({text_head, uint32_t(sizeof(toy_text_t))}), 13, ""},
        {"text shorter than its head", dev_request_make<toy_text>({text_head, 0}), 87, ""},
        {"ping", dev_request_make<toy_ping>(), 0, "!"},
        {"ping with a stray record",
         with(dev_request_make<toy_ping>(),
              [&](dev_driver_request_t &r) {
                  r.param1 = &frame;
                  r.size1 = sizeof frame;
              }),
         87, ""},
        {"ask as made", dev_request_make<toy_ask>(&frame, &reading), 0, "A"},
        {"ask with a short answer record",
         with(dev_request_make<toy_ask>(&frame, &reading),
              [](dev_driver_request_t &r) { r.size2 = 2; }),
         87, ""},
        {"a code without a row", toy_by_hand(9, nullptr, nullptr), 87, ""},
    };
    int n = 0;
    for (const request_case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string written;
        EXPECT_EQ(c.result, run("fake:toy" + std::to_string(++n), c.request, c.written, &written));
        EXPECT_EQ(c.written, written);
    }
}

TEST(DriverRequestHandlers, GetTheCallersRecords) {
    toy_frame_t frame{{'\x07', 0, 0, 0}};
    toy_reading_t reading{};
    comm_device_t dev;
    comm_device_init(&dev);
    ASSERT_EQ(0, comm_device_library_init());
    ASSERT_EQ(0, vqx_test::fake_channel_register());
    auto script = fake_channel_script("fake:toy");
    script->expect("\x07").expect("?");
    ASSERT_EQ(0, comm_device_create(&dev, "fake:toy"));
    ASSERT_EQ(0, comm_device_open(&dev, nullptr, 0));
    toy_ctx_t ctx{&dev};
    EXPECT_EQ(0, dev_request_run<toy_ask>(toy_driver, &ctx, &frame, &reading));
    EXPECT_EQ(7u, reading.value);
    EXPECT_EQ(0, dev_request_run<toy_read>(toy_driver, &ctx, &reading));
    EXPECT_EQ(42u, reading.value);
    EXPECT_EQ("", script->report());
    comm_device_destroy(&dev);
    comm_device_library_cleanup();
    vqx_test::fake_channel_reset();
}

// A request record the handler also writes into: the caller reads it back, and a record of
// another size is refused untouched.
using toy_count = dev_request<7, dev_in_out<toy_reading_t>>;
int toy_do_count(toy_ctx_t *, toy_reading_t &counted) {
    ++counted.value;
    return 0;
}
constexpr dev_request_row_t toy_count_rows[] = {toy_rows_of::row<toy_count, toy_do_count>()};
constexpr dev_request_table_t toy_count_requests = dev_request_table("toy", toy_count_rows);

TEST(DriverRequestHandlers, WriteIntoAnInOutRecord) {
    toy_ctx_t ctx{nullptr};
    toy_reading_t counted{41};
    dev_driver_request_t made = dev_request_make<toy_count>(&counted);
    EXPECT_EQ(sizeof counted, made.size1);
    EXPECT_EQ(0u, made.size2);
    EXPECT_EQ(0, dev_request_call(&toy_count_requests, &ctx, &made));
    EXPECT_EQ(42u, counted.value);
    made.size1 = 2;
    EXPECT_EQ(87, dev_request_call(&toy_count_requests, &ctx, &made));
    EXPECT_EQ(42u, counted.value);
}

// Records the caller may leave out: the handler sees NULL for one left out (whatever pointer
// came with size 0) and the record for one of its size; any other size is refused untouched.
using toy_maybe = dev_request<8, dev_optional<toy_frame_t>, dev_optional<toy_reading_t>>;
int toy_do_maybe(toy_ctx_t *, const toy_frame_t *in, toy_reading_t *out) {
    if (out != nullptr) out->value = in != nullptr ? uint32_t(uint8_t(in->bytes[0])) : 99;
    return (in != nullptr ? 1 : 0) + (out != nullptr ? 2 : 0);
}
constexpr dev_request_row_t toy_maybe_rows[] = {toy_rows_of::row<toy_maybe, toy_do_maybe>()};
constexpr dev_request_table_t toy_maybe_requests = dev_request_table("toy", toy_maybe_rows);
static_assert(toy_makes<toy_maybe, const toy_frame_t *, toy_reading_t *>);
static_assert(!toy_makes<toy_maybe, const toy_reading_t *, toy_reading_t *>,
              "an optional record still has its type");

TEST(DriverRequestHandlers, OptionalRecordsMayBeLeftOutButNotCut) {
    toy_ctx_t ctx{nullptr};
    toy_frame_t frame{{'\x05', 0, 0, 0}};
    struct maybe_case {
        const char *what;
        bool give_in, give_out;
        uint32_t size1, size2; // sizes as given (the pointers as give_* say)
        int result;
        uint32_t value; // what the answer record holds afterwards
    };
    const maybe_case cases[] = {
        {"both", true, true, sizeof(toy_frame_t), sizeof(toy_reading_t), 3, 5},
        {"no request record", false, true, 0, sizeof(toy_reading_t), 2, 99},
        {"no answer record", true, false, sizeof(toy_frame_t), 0, 1, 7},
        {"neither", false, false, 0, 0, 0, 7},
        {"a pointer of size 0 is left out", true, true, 0, sizeof(toy_reading_t), 2, 99},
        {"a short request record", true, true, 3, sizeof(toy_reading_t), 87, 7},
        {"a long answer record", true, true, sizeof(toy_frame_t), 5, 87, 7},
        {"a size without its record", false, true, sizeof(toy_frame_t), sizeof(toy_reading_t),
         87, 7},
    };
    for (const maybe_case &c : cases) {
        SCOPED_TRACE(c.what);
        toy_reading_t reading{7};
        dev_driver_request_t r{};
        r.code = 8;
        r.param1 = c.give_in ? &frame : nullptr;
        r.param2 = c.give_out ? &reading : nullptr;
        r.size1 = c.size1;
        r.size2 = c.size2;
        EXPECT_EQ(c.result, dev_request_call(&toy_maybe_requests, &ctx, &r));
        EXPECT_EQ(c.value, reading.value);
    }
    dev_driver_request_t made = dev_request_make<toy_maybe>(nullptr, nullptr);
    EXPECT_EQ(0u, made.size1);
    EXPECT_EQ(0u, made.size2);
    EXPECT_EQ(0, dev_request_call(&toy_maybe_requests, &ctx, &made));
    const dev_request_row_t *row = dev_request_find(&toy_maybe_requests, 8);
    ASSERT_NE(nullptr, row);
    EXPECT_TRUE(row->optional1);
    EXPECT_TRUE(row->optional2);
    EXPECT_FALSE(dev_request_find(&toy_requests, 1)->optional1);
}

TEST(DriverRequestRows, RowsCarryTheKindsSizes) {
    const dev_request_row_t *send = dev_request_find(&toy_requests, 1);
    ASSERT_NE(nullptr, send);
    EXPECT_EQ(sizeof(toy_frame_t), send->size1);
    EXPECT_EQ(0u, send->size2);
    const dev_request_row_t *text = dev_request_find(&toy_requests, 3);
    ASSERT_NE(nullptr, text);
    EXPECT_TRUE(text->variable1);
    EXPECT_EQ(sizeof(toy_text_t), text->size1);
    EXPECT_EQ(nullptr, dev_request_find(&toy_requests, 6));
    EXPECT_EQ(87, dev_request_call(nullptr, nullptr, nullptr));
    dev_driver_request_t ping = dev_request_make<toy_ping>();
    EXPECT_EQ(87, dev_request_run<toy_ping>(dev_driver_t{}, nullptr));
    EXPECT_TRUE(dev_request_fits(dev_request_find(&toy_requests, 4), &ping));
}

} // namespace
