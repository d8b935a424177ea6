#include "common/driver_object.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "common/comm/comm.h"
#include "fake_channel.h"

namespace {

// Driver objects: a recording driver whose init and fini results are set per case.
struct Record {
    static inline std::vector<std::string> calls;
    static inline int init_result = 0;
    static inline int fini_result = 0;
};

struct TestContext {
    uint32_t words[4];
};

int record_init(void *context) {
    auto *c = static_cast<TestContext *>(context);
    bool zeroed = c == nullptr || (c->words[0] == 0 && c->words[3] == 0);
    Record::calls.push_back(zeroed ? "init" : "init-dirty");
    if (c != nullptr) c->words[0] = 0xABCD;
    return Record::init_result;
}

int record_fini(void *context) {
    // Reading the context proves it is still allocated (ASan would report a use after free).
    auto *c = static_cast<TestContext *>(context);
    Record::calls.push_back(c == nullptr ? "fini-null" : "fini-" + std::to_string(c->words[0]));
    return Record::fini_result;
}

TEST(DriverObject, CreateAndDestroyRunInitAndFini) {
    struct Case {
        uint32_t size;
        bool with_functions;
        int init_result, fini_result;
        int expect_create, expect_destroy;
        std::vector<std::string> expect_calls;
    } cases[] = {
        {0, false, 0, 0, 0, 0, {}},
        {0, true, 0, 0, 0, 0, {"init", "fini-null"}},
        {sizeof(TestContext), true, 0, 0, 0, 0, {"init", "fini-43981"}},
        {sizeof(TestContext), true, 1460, 0, 1460, 0, {"init", "fini-43981"}},
        {sizeof(TestContext), true, 0, 31, 0, 31, {"init", "fini-43981"}},
        {sizeof(TestContext), false, 0, 0, 0, 0, {}},
    };
    for (const Case &c : cases) {
        Record::calls.clear();
        Record::init_result = c.init_result;
        Record::fini_result = c.fini_result;
        dev_driver_t driver{};
        driver.name = "";
        driver.context_size = c.size;
        if (c.with_functions) {
            driver.init = record_init;
            driver.fini = record_fini;
        }
        void *context = reinterpret_cast<void *>(uintptr_t{1});
        EXPECT_EQ(driver_object_create(&context, &driver), c.expect_create);
        EXPECT_EQ(context == nullptr, c.size == 0);
        EXPECT_EQ(driver_object_destroy(&context, &driver), c.expect_destroy);
        EXPECT_EQ(context, nullptr);
        EXPECT_EQ(Record::calls, c.expect_calls) << "size " << c.size;
    }
}

TEST(DriverObject, MissingDescriptorOrContext) {
    void *context = nullptr;
    EXPECT_EQ(driver_object_create(&context, nullptr), 87);
    EXPECT_EQ(driver_object_destroy(&context, nullptr), 87);

    // Ending a driver whose context was never made (or ended already) does not call fini.
    Record::calls.clear();
    dev_driver_t driver{};
    driver.context_size = sizeof(TestContext);
    driver.fini = record_fini;
    EXPECT_EQ(driver_object_destroy(&context, &driver), 0);
    EXPECT_TRUE(Record::calls.empty());
}

// A sample driver written the way a driver file under server/drivers/<family>/ is: its context
// type, its operations and its descriptor. It speaks a line protocol: request 1 sends the text
// of param1 behind the address given at open and returns the answer line in param2.
constexpr uint32_t k_sample_query = 1;

struct sample_ctx_t {
    comm_device_t *comm = nullptr;
    std::string address;     // from the open parameter
    std::string last_answer; // longer than a short-string buffer: it lives on the heap
    int attempts = 3;        // a member initializer: present only when the object was constructed
    static inline int alive = 0;
    sample_ctx_t() { alive++; }
    ~sample_ctx_t() { alive--; }
};

int sample_open(void *context, const dev_driver_open_t *open) {
    auto *c = static_cast<sample_ctx_t *>(context);
    c->comm = open->comm;
    c->address = open->param != nullptr ? static_cast<const char *>(open->param) : "00";
    return 0;
}

int sample_query(sample_ctx_t *c, dev_driver_request_t *request) {
    std::string frame = c->address + static_cast<const char *>(request->param1) + "\r\n";
    if (int rc = dev_driver_progress(request, 0); rc != 0) return rc;
    uint32_t n = uint32_t(frame.size());
    if (int rc = comm_device_write(c->comm, &n, frame.data(), 100); rc != 0) return rc;
    c->last_answer.clear();
    for (int i = 0; i < 256; i++) { // one answer line, byte by byte
        char ch;
        uint32_t one = 1;
        if (int rc = comm_device_read(c->comm, &one, &ch, 100); rc != 0) return rc;
        if (ch == '\n') break;
        if (ch != '\r') c->last_answer += ch;
    }
    *static_cast<std::string *>(request->param2) = c->last_answer;
    return dev_driver_progress(request, 100);
}

int sample_call(void *context, dev_driver_request_t *request) {
    auto *c = static_cast<sample_ctx_t *>(context);
    switch (request->code) {
    case k_sample_query:
        return sample_query(c, request);
    default:
        return SYS_ERROR_INVALID_PARAMETER;
    }
}

const dev_driver_t dev_sample_driver = {
    VQX_CONTEXT(sample_ctx_t),
    .open = sample_open,
    .call = sample_call,
};

struct progress_log {
    std::vector<int> values;
    int stop_at = -1; // the value whose report answers "stop"
};

int on_progress(void *user, int kind, int value, int r1, int r2) {
    auto *log = static_cast<progress_log *>(user);
    EXPECT_EQ(kind, DEV_PROGRESS_KIND);
    EXPECT_EQ(r1 + r2, 0);
    log->values.push_back(value);
    return value == log->stop_at ? 0x20000006 : 0;
}

class SampleDriver : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(0, comm_device_library_init());
        ASSERT_EQ(0, vqx_test::fake_channel_register());
        script_ = vqx_test::fake_channel_script("fake:line");
        comm_device_init(&comm_);
        ASSERT_EQ(0, comm_device_create(&comm_, "fake:line"));
        ASSERT_EQ(0, comm_device_open(&comm_, nullptr, 0));
    }
    void TearDown() override {
        comm_device_destroy(&comm_);
        comm_device_library_cleanup();
        vqx_test::fake_channel_reset();
    }

    std::shared_ptr<vqx_test::fake_script> script_;
    comm_device_t comm_;
};

TEST_F(SampleDriver, ContextIsConstructedOpenedCalledAndDestroyed) {
    void *context = nullptr;
    ASSERT_EQ(driver_object_create(&context, &dev_sample_driver), 0);
    ASSERT_NE(context, nullptr);
    auto *c = static_cast<sample_ctx_t *>(context);
    EXPECT_EQ(sample_ctx_t::alive, 1);
    EXPECT_EQ(c->attempts, 3);

    dev_driver_open_t open{&comm_, comm_.path, "07"};
    ASSERT_EQ(dev_sample_driver.open(context, &open), 0);

    const std::string answer = "07 temperature 21.5 humidity 40.1";
    script_->expect("07READ\r\n").answer(answer + "\r\n");
    std::string got;
    progress_log log;
    dev_driver_request_t request{
        k_sample_query, const_cast<char *>("READ"), &got, on_progress, &log, nullptr};
    EXPECT_EQ(dev_sample_driver.call(context, &request), 0);
    EXPECT_EQ(got, answer);
    EXPECT_EQ(log.values, (std::vector<int>{0, 100}));
    EXPECT_TRUE(script_->done()) << script_->report();

    // A callback that answers non-zero ends the request with its answer, before any exchange.
    log = {{}, 0};
    EXPECT_EQ(dev_sample_driver.call(context, &request), 0x20000006);
    EXPECT_EQ(script_->written(), "07READ\r\n");
    // Without a callback nobody is told; an unknown code answers 87.
    request.callback = nullptr;
    request.code = 99;
    EXPECT_EQ(dev_sample_driver.call(context, &request), SYS_ERROR_INVALID_PARAMETER);

    // The strings the context holds are freed with it (LeakSanitizer checks).
    EXPECT_EQ(driver_object_destroy(&context, &dev_sample_driver), 0);
    EXPECT_EQ(context, nullptr);
    EXPECT_EQ(sample_ctx_t::alive, 0);
}

// A context whose constructor fails leaves nothing behind and init never runs.
struct refusing_ctx_t {
    std::string name;
    refusing_ctx_t() { throw std::bad_alloc(); }
};

TEST(DriverObject, FailedConstructionLeavesNoContext) {
    Record::calls.clear();
    const dev_driver_t driver = {VQX_CONTEXT(refusing_ctx_t), .init = record_init};
    void *context = reinterpret_cast<void *>(uintptr_t{1});
    EXPECT_EQ(driver_object_create(&context, &driver), SYS_ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(context, nullptr);
    EXPECT_TRUE(Record::calls.empty());
    EXPECT_EQ(driver_object_destroy(&context, &driver), 0);
}

TEST(DriverObject, ContextTypeMustMatchTheSize) {
    dev_driver_t driver{};
    driver.context_size = sizeof(sample_ctx_t) + 8;
    driver.context_type = &vqx::context_type<sample_ctx_t>;
    void *context = nullptr;
    EXPECT_EQ(driver_object_create(&context, &driver), SYS_E_INTERNAL);
    EXPECT_EQ(context, nullptr);
    EXPECT_EQ(sample_ctx_t::alive, 0);
}

} // namespace
