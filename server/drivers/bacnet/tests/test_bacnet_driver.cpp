// BACnet driver against a BACnet/IP device of ours on loopback: path forms, the shared layer's
// attach and detach, discovery, ReadPropertyMultiple with values of each kind and property
// errors, an Error-PDU, WriteProperty, a device that never binds, and the object scan with its
// progress and cancel.
#include "bacnet/bacnet_driver.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <cstring>
#include <string>
#include <vector>

#include "bacnet_peer.h"
#include "peers.h"

namespace {

using bacnet_test::peer_object;

// Each row is type, instance, name, description, units and present value; note that request items
// put the instance first. The instances run from 0 to 4999 so that the scan has to reach both
// ends, and the empty description lets it show how a missing text is reported.
const std::vector<peer_object> kObjects = {
    {0, 0, "Hall temperature", "Air in the hall", 62, 21.5},
    {0, 3, "Hall humidity", "", 29, 45.0},
    {2, 1, "Set point", "Heating set point", 62, 20.0},
    {3, 5, "Door contact", "Main door", 95, 1},
    {1, 4999, "Valve", "Last instance", 98, 0},
};

// Each test gets its own peer and its own contexts. The stack settings belong to the process, so
// SetUp writes them again with the port of the new peer.
class BacnetDriverTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(peer_.ok());
        // The settings are read when the socket opens, so they have to be in place before a test
        // opens its first context. Starting from a fresh struct keeps the defaults for whatever is
        // not set here.
        bacnet_stack_settings_t s;
        s.port = 0; // any free port
        // Broadcasts are sent to the loopback address and the port of the peer, so a Who-Is
        // reaches this peer and no device on a real network.
        snprintf(s.broadcast, sizeof s.broadcast, "127.0.0.1");
        s.broadcast_port = peer_.port();
        s.apdu_timeout_ms = 1000;
        s.apdu_retries = 1;
        bacnet_stack_configure(&s);
    }
    void TearDown() override {
        // The loop takes references because driver_object_destroy wants the address of the handle.
        // Every context has to go, as the attach count outlives the test and
        // PathsAndTheSharedLayer begins by requiring it to be 0.
        for (void *&ctx : contexts_) {
            dev_bacnet_driver.close(ctx);
            driver_object_destroy(&ctx, &dev_bacnet_driver);
        }
    }
    void *open(const char *path, int expected = 0) {
        void *ctx = nullptr;
        EXPECT_EQ(driver_object_create(&ctx, &dev_bacnet_driver), 0);
        dev_driver_open_t o{nullptr, "", path};
        EXPECT_EQ(dev_bacnet_driver.open(ctx, &o), expected) << path;
        // The context is recorded even when open was expected to fail: it was created all the same
        // and TearDown has to destroy it.
        contexts_.push_back(ctx);
        return ctx;
    }
    static int call(void *ctx, uint32_t code, void *p1, void *p2,
                    dev_progress_callback_t cb = nullptr, void *user = nullptr) {
        dev_driver_request_t r{code, p1, p2, cb, user, nullptr};
        // The records of the requests: the value written, else lists.
        r.size1 = p1 == nullptr ? 0 : code == BACNET_WRITE_VALUE ? sizeof(bacnet_value_t) : sizeof(list_t);
        // In these tests the second argument is a list or null. Its size has to agree with the
        // pointer, so null goes with 0.
        r.size2 = p2 == nullptr ? 0 : sizeof(list_t);
        return dev_bacnet_driver.call(ctx, &r);
    }

    // The number must match the instance in the paths the tests open, bacnet:2001, or the driver
    // would look for a device that nobody answers for.
    bacnet_test::bacnet_peer peer_{2001, kObjects};
    std::vector<void *> contexts_;
};

// Pass false for a request list whose items live on the stack, so that list_destroy does not try
// to free them. Answer lists keep the default, since the driver allocates what it puts there.
// Values and objects are cleared with their own functions before this destructor runs.
struct bacnet_list {
    list_t list;
    explicit bacnet_list(bool owns = true) { list_init(&list, owns); }
    ~bacnet_list() { list_destroy(&list); }
    // The list stores untyped pointers and the cast is unchecked, so T must be the type the
    // request puts there: char for a discovery, bacnet_value_t for a read, bacnet_object_t for a
    // scan.
    template <typename T> std::vector<T *> items() const {
        std::vector<T *> out;
        for (list_node_t *n = list_first(&list); n != nullptr;)
            out.push_back(static_cast<T *>(list_next(&list, &n)));
        return out;
    }
};

TEST_F(BacnetDriverTest, PathsAndTheSharedLayer) {
    // The instance follows the C prefixes: 0x10 is 16 and 010 is octal, 8. A path without an
    // interface leaves the name empty, and a path of another scheme is refused with 67.
    struct Case {
        const char *path;
        int result;
        uint32_t instance;
        const char *interface_name;
    } cases[] = {
        {"bacnet:2001/127.0.0.1", 0, 2001, "127.0.0.1"},
        {"bacnet:0x10", 0, 16, ""},
        {"bacnet:010", 0, 8, ""},
        {"serial:/dev/ttyS0", 67, 0, ""},
    };
    // An interface that does not exist: the layer cannot be set up, and the requests say so.
    ASSERT_EQ(bacnet_attached_count(), 0u);
    // The open itself succeeds with an unknown interface; the failure shows in the first request,
    // which returns 67 without a packet reaching the peer.
    void *nowhere = open("bacnet:5/no-such-if0");
    bacnet_request_item_t item{0, 0, 85};
    bacnet_list request(false), answers;
    list_append(&request.list, &item);
    EXPECT_EQ(call(nowhere, BACNET_READ_MULTIPLE, &request.list, &answers.list), 67);
    EXPECT_EQ(peer_.rpm_count(), 0);

    // Taken after the context above was opened, so the sums below count just the contexts of the
    // table.
    const uint32_t before = bacnet_attached_count();
    for (const Case &c : cases) {
        auto *ctx = static_cast<bacnet_ctx_t *>(open(c.path, c.result));
        if (c.result != 0) continue;
        EXPECT_EQ(ctx->device_instance, c.instance) << c.path;
        EXPECT_STREQ(ctx->interface_name, c.interface_name) << c.path;
    }
    // Four, although one of the opens was refused: a context counts as attached from its creation,
    // not from a successful open.
    EXPECT_EQ(bacnet_attached_count(), before + 4);
    void *last = contexts_.back();
    // Removed from the vector first, or TearDown would close and destroy the same context again.
    // Destroying it without a close must be enough to detach it.
    contexts_.pop_back();
    driver_object_destroy(&last, &dev_bacnet_driver);
    EXPECT_EQ(bacnet_attached_count(), before + 3);
    // A request code the driver does not know gives 87. The context is the one with the unknown
    // interface, whose reads give 67, so the code is judged before the state of the layer.
    dev_driver_request_t r{9, nullptr, nullptr, nullptr, nullptr, nullptr};
    EXPECT_EQ(dev_bacnet_driver.call(contexts_[0], &r), 87);
}

TEST_F(BacnetDriverTest, DiscoversAndReadsValuesOfEachKind) {
    void *ctx = open("bacnet:2001");
    bacnet_list found;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(call(ctx, BACNET_DISCOVER, nullptr, &found.list), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    // Discovery answers with strings, the device instance in decimal, and not with records.
    const auto texts = found.items<char>();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_STREQ(texts[0], "2001");

    struct Expect {
        bacnet_request_item_t item;
        uint8_t kind, valid;
        double real;
        uint32_t integer;
        const char *text;
    } expect[] = {
        {{0, 0, BACNET_PROP_PRESENT_VALUE}, BACNET_KIND_REAL, 1, 21.5, 0, nullptr},
        {{0, 0, BACNET_PROP_OBJECT_NAME}, BACNET_KIND_TEXT, 1, 0, 0, "Hall temperature"},
        {{0, 0, BACNET_PROP_UNITS}, BACNET_KIND_UNSIGNED, 1, 0, 62, nullptr},
        {{5, 3, BACNET_PROP_PRESENT_VALUE}, BACNET_KIND_UNSIGNED, 1, 0, 1, nullptr},
        {{3, 0, BACNET_PROP_DESCRIPTION}, BACNET_KIND_NONE, 0, 0, 0, nullptr}, // property error
        {{7, 2, BACNET_PROP_PRESENT_VALUE}, BACNET_KIND_NONE, 0, 0, 0, nullptr}, // no such object
    };
    bacnet_list request(false);
    // The reference matters: the list keeps the address of each item, and a copy made by the loop
    // would be gone before the request is sent.
    for (Expect &e : expect) list_append(&request.list, &e.item);
    bacnet_list answers;
    ASSERT_EQ(call(ctx, BACNET_READ_MULTIPLE, &request.list, &answers.list), 0);
    const auto values = answers.items<bacnet_value_t>();
    // Each item has its entry, in the order of the request, including the two that fail. A
    // property error or an unknown object gives an invalid entry while the read as a whole returns
    // 0.
    ASSERT_EQ(values.size(), sizeof expect / sizeof expect[0]);
    for (size_t i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(values[i]->instance, expect[i].item.instance);
        EXPECT_EQ(values[i]->type, expect[i].item.type);
        EXPECT_EQ(values[i]->kind, expect[i].kind);
        EXPECT_EQ(values[i]->valid, expect[i].valid);
        if (expect[i].kind == BACNET_KIND_REAL) {
            EXPECT_EQ(values[i]->real, expect[i].real);
        }
        if (expect[i].kind == BACNET_KIND_UNSIGNED) {
            EXPECT_EQ(values[i]->integer, expect[i].integer);
        }
        if (expect[i].text != nullptr) {
            EXPECT_STREQ(values[i]->text, expect[i].text);
        }
    }
    // The list is used again below, where the failed reads must leave it empty, so the values of
    // this read have to go first.
    bacnet_value_list_clear(&answers.list);

    // An object instance beyond 22 bits is refused before anything is sent.
    bacnet_request_item_t wide{BACNET_MAX_INSTANCE + 1, 0, 85};
    bacnet_list bad(false);
    list_append(&bad.list, &wide);
    const int before = peer_.rpm_count();
    EXPECT_EQ(call(ctx, BACNET_READ_MULTIPLE, &bad.list, &answers.list), 13);
    EXPECT_EQ(peer_.rpm_count(), before);

    // A device that answers with an Error-PDU, and one whose ACK cannot be decoded: the read
    // fails with no values.
    for (bacnet_test::peer_mode mode :
         {bacnet_test::peer_mode::rpm_error, bacnet_test::peer_mode::undecodable}) {
        SCOPED_TRACE(int(mode));
        peer_.set_mode(mode);
        EXPECT_EQ(call(ctx, BACNET_READ_MULTIPLE, &request.list, &answers.list), 13);
        // Both failures give the same code, 13, and an empty list, so a caller cannot tell a
        // refusal by the device from an answer that could not be decoded.
        EXPECT_EQ(list_count(&answers.list), 0u);
    }
}

TEST_F(BacnetDriverTest, WritesPresentValues) {
    void *ctx = open("bacnet:2001");
    struct Case {
        // The initialisers run instance, type, property, kind, real, integer, text, valid. The
        // kind decides whether the real or the integer is sent.
        bacnet_value_t value;
        int result;
        // The value the peer holds after the write; -1 is what it reports for an object it does
        // not have. The rows depend on their order: the refused text leaves the -7 that the signed
        // write before it stored.
        double stored;
    } cases[] = {
        {{1, 2, 85, BACNET_KIND_REAL, 180.0, 0, nullptr, 0}, 0, 180.0},
        {{1, 2, 85, BACNET_KIND_DOUBLE, -2.25, 0, nullptr, 0}, 0, -2.25},
        {{5, 3, 85, BACNET_KIND_BOOLEAN, 0, 0, nullptr, 0}, 0, 0},
        {{4999, 1, 85, BACNET_KIND_UNSIGNED, 0, 3, nullptr, 0}, 0, 3},
        {{1, 2, 85, BACNET_KIND_SIGNED, 0, uint32_t(-7), nullptr, 0}, 0, -7},
        {{9, 2, 85, BACNET_KIND_REAL, 1.0, 0, nullptr, 0}, 13, -1}, // no such object
        {{1, 2, 85, BACNET_KIND_TEXT, 0, 0, nullptr, 0}, 87, -7},
        {{BACNET_MAX_INSTANCE + 1, 2, 85, BACNET_KIND_REAL, 0, 0, nullptr, 0}, 87, -1},
    };
    for (Case &c : cases) {
        EXPECT_EQ(call(ctx, BACNET_WRITE_VALUE, &c.value, nullptr), c.result) << c.value.instance;
        // The last row has an instance that does not fit an object identifier, so there is nothing
        // to look up in the peer and its stored column is not used.
        if (c.value.instance <= BACNET_MAX_INSTANCE) {
            EXPECT_EQ(peer_.value(c.value.type, c.value.instance), c.stored) << c.value.instance;
        }
    }
    EXPECT_EQ(peer_.last_priority(), 16);
}

// Silence: no I-Am ever comes, so the address never binds; the read ends once the binding
// budget (retries x time-out = 1 s here) is spent.
TEST_F(BacnetDriverTest, DeviceThatNeverBindsEndsWithTimeout) {
    // Set before the open, so that the peer is already mute for anything the open or the read
    // sends.
    peer_.set_mode(bacnet_test::peer_mode::silent);
    void *ctx = open("bacnet:2001");
    bacnet_request_item_t item{0, 0, 85};
    bacnet_list request(false), answers;
    list_append(&request.list, &item);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(call(ctx, BACNET_READ_MULTIPLE, &request.list, &answers.list), 1460);
    const auto took = std::chrono::steady_clock::now() - start;
    // The lower limit shows that the driver really waited for the binding: one retry of 1000 ms.
    // The upper one leaves room for a slow machine but still catches a wait that does not end.
    EXPECT_GE(took, std::chrono::seconds(1));
    EXPECT_LT(took, std::chrono::seconds(4));
    EXPECT_GE(peer_.who_is_count(), 1);

    // Abort ends the requests until the next open.
    EXPECT_EQ(call(ctx, BACNET_ABORT, nullptr, nullptr), 0);
    EXPECT_EQ(call(ctx, BACNET_READ_MULTIPLE, &request.list, &answers.list), int(SYS_E_CLOSING));
    dev_driver_open_t o{nullptr, "", "bacnet:2001"};
    // Opening the same context again, without a new create, lifts the abort. The read that follows
    // also shows that the earlier time-out left nothing behind that blocks binding.
    ASSERT_EQ(dev_bacnet_driver.open(ctx, &o), 0);
    peer_.set_mode(bacnet_test::peer_mode::normal);
    EXPECT_EQ(call(ctx, BACNET_READ_MULTIPLE, &request.list, &answers.list), 0);
    bacnet_value_list_clear(&answers.list);
}

// While the layer listens (here during a discovery), other devices may ask about our own
// device object: ReadProperty of its identifier is answered, an unknown property is an Error,
// another service is rejected.
TEST_F(BacnetDriverTest, AnswersReadPropertyAboutOurDevice) {
    void *ctx = open("bacnet:2001");
    uint16_t port = 0;
    const int fd = vqx_test::bind_loopback(SOCK_DGRAM, false, &port);
    ASSERT_GE(fd, 0);
    std::vector<std::vector<uint8_t>> answers;
    // The questions need a thread of their own because the discovery below occupies this one. The
    // thread alone writes to answers until the join, and the checks read them after it, so no lock
    // is needed.
    std::thread asker([&] {
        // The layer's socket is open once the driver's open set it up.
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(bacnet_stack_local_port());
        std::vector<std::vector<uint8_t>> asks;
        // Confirmed request, maximum APDU code, invoke id 1 and service 12 (ReadProperty). The
        // object and property parameters are appended after it.
        std::vector<uint8_t> rp = {0x00, 0x05, 0x01, 0x0C};
        bacnet_put_context_object_id(rp, 0, BACNET_OBJECT_DEVICE, BACNET_MAX_INSTANCE);
        bacnet_put_context_unsigned(rp, 1, BACNET_PROP_OBJECT_IDENTIFIER);
        asks.push_back(rp);
        rp[2] = 2;
        // The property is the last parameter and takes a single byte, so replacing the last byte
        // changes just the property. 200 still fits one byte and the tag before it stays right.
        rp.back() = 200; // no such property
        asks.push_back(rp);
        asks.push_back({0x00, 0x05, 0x03, 0x1A}); // a service the layer does not offer
        for (const auto &apdu : asks) {
            const std::vector<uint8_t> frame = bacnet_frame(false, true, apdu);
            sendto(fd, frame.data(), frame.size(), 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
            pollfd p{fd, POLLIN, 0};
            // A missing answer ends the thread after 3 seconds instead of blocking the join for
            // good. The count of answers checked after the join then reports the loss.
            if (poll(&p, 1, 3000) <= 0) break;
            uint8_t in[1500];
            const ssize_t n = recv(fd, in, sizeof in, 0);
            if (n > 0) answers.emplace_back(in, in + n);
        }
    });
    bacnet_list found;
    // EXPECT and not ASSERT: a return from here would destroy a thread that has not been joined,
    // which ends the whole process.
    EXPECT_EQ(call(ctx, BACNET_DISCOVER, nullptr, &found.list), 0);
    asker.join();
    close(fd);
    ASSERT_EQ(answers.size(), 3u);
    bacnet_frame_t f;
    ASSERT_EQ(bacnet_frame_decode(answers[0].data(), answers[0].size(), &f), 0);
    EXPECT_EQ(f.pdu_type, BACNET_PDU_COMPLEX_ACK);
    EXPECT_EQ(f.invoke_id, 1);
    // The object identifier is type 8 << 22 | 0x3FFFFF = 0x023FFFFF. It appears twice: under
    // context tag 0 as the object asked about, and behind application tag 0xC4 as the value,
    // between the tags 0x3E and 0x3F. 0x4B is property 75.
    const std::vector<uint8_t> id_value = {0x0C, 0x02, 0x3F, 0xFF, 0xFF, 0x19, 0x4B, 0x3E,
                                           0xC4, 0x02, 0x3F, 0xFF, 0xFF, 0x3F};
    EXPECT_EQ(std::vector<uint8_t>(f.data, f.data + f.length), id_value);
    ASSERT_EQ(bacnet_frame_decode(answers[1].data(), answers[1].size(), &f), 0);
    EXPECT_EQ(f.pdu_type, BACNET_PDU_ERROR);
    EXPECT_EQ(f.error_code, 32u);
    ASSERT_EQ(bacnet_frame_decode(answers[2].data(), answers[2].size(), &f), 0);
    EXPECT_EQ(f.pdu_type, BACNET_PDU_REJECT);
    // Reject reason 9 is the standard's code for an unrecognized service.
    EXPECT_EQ(f.reason, 9);
}

// Passed as the user pointer of a scan: it records every value reported and can cancel at a chosen
// report.
struct bacnet_progress {
    std::vector<int> values;
    int cancel_at = -1; // the report that answers cancel
    static int report(void *user, int kind, int value, int, int) {
        auto *p = static_cast<bacnet_progress *>(user);
        EXPECT_EQ(kind, 1);
        p->values.push_back(value);
        // The index of the report just stored, counted from 0, is compared with cancel_at. With 0
        // the first report cancels; the default -1 matches no index, so the scan runs to its end.
        return int(p->values.size()) - 1 == p->cancel_at ? BACNET_E_CANCELLED : 0;
    }
};

TEST_F(BacnetDriverTest, ScansObjectsWithProgressAndCancel) {
    void *ctx = open("bacnet:2001");
    {
        bacnet_progress progress;
        progress.cancel_at = 0;
        bacnet_list objects;
        EXPECT_EQ(call(ctx, BACNET_SCAN_OBJECTS, nullptr, &objects.list, bacnet_progress::report,
                       &progress),
                  BACNET_E_CANCELLED);
        EXPECT_EQ(list_count(&objects.list), 0u);
        // The first report comes before the first request, so a cancel there costs no traffic and
        // leaves no objects.
        EXPECT_EQ(peer_.rpm_count(), 0);
    }
    bacnet_progress progress;
    bacnet_list objects;
    ASSERT_EQ(call(ctx, BACNET_SCAN_OBJECTS, nullptr, &objects.list, bacnet_progress::report, &progress), 0);
    // 2732 batches of names, then one batch of units and descriptions for the five objects.
    EXPECT_EQ(progress.values.size(), 2732u);
    // A request whose answer comes late on a loaded machine is sent again: a few more at most.
    EXPECT_GE(peer_.rpm_count(), 2732 + 1);
    EXPECT_LE(peer_.rpm_count(), 2732 + 1 + 3);
    EXPECT_EQ(progress.values.front(), 0);
    // The last value is 99 and not 100: a report precedes its batch, so work remains when the last
    // one is made. A caller must take completion from the result of the call.
    EXPECT_EQ(progress.values.back(), 99);
    const auto found = objects.items<bacnet_object_t>();
    ASSERT_EQ(found.size(), kObjects.size());
    // The order is by instance (0, 1, 3, 5, 4999) and not by type, so it differs from kObjects,
    // where the humidity stands before the set point.
    struct Expect {
        const char *name, *description, *unit;
    } expect[] = {
        {"Hall temperature", "Air in the hall", "°C"},
        {"Set point", "Heating set point", "°C"},
        {"Hall humidity", nullptr, "%"},
        {"Door contact", "Main door", nullptr},
        {"Valve", "Last instance", nullptr},
    };
    for (size_t i = 0; i < found.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(found[i]->name, expect[i].name);
        // The peer holds an empty description for the humidity. The scan turns it into null, so
        // code that shows an object has to expect null here, and likewise for the unit.
        if (expect[i].description == nullptr) {
            EXPECT_EQ(found[i]->description, nullptr);
        } else {
            EXPECT_STREQ(found[i]->description, expect[i].description);
        }
        if (expect[i].unit == nullptr) {
            EXPECT_EQ(found[i]->unit, nullptr);
        } else {
            EXPECT_STREQ(found[i]->unit, expect[i].unit);
        }
    }
    // Objects carry strings of their own, so they are cleared with the function made for them
    // before bacnet_list destroys the list.
    bacnet_object_list_clear(&objects.list);
}

} // namespace
