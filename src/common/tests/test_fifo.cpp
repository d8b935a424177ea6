/*
 * Exercises a fifo of length-tagged records in its two shapes: a fixed ring that refuses a put
 * when its slots are taken, and an extendable one that spills further records into an overflow
 * list. The fixture only initialises fifo_, so a test has to call object_fifo_create before it
 * uses put_text or get_text. Single-threaded checks pass a timeout of 0 to get an immediate answer
 * from a full or empty fifo, while threaded ones pass 20000 so that a missed wake-up ends as a
 * failed expectation instead of a hang. The queued field is read directly, which is sound only
 * while no other thread uses the fifo.
 */
#include "common/fifo.h"

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

// A fifo created by the fixture of each test and always destroyed.
class Fifo : public ::testing::Test {
  protected:
    void SetUp() override { object_fifo_init(&fifo_); }
    void TearDown() override { object_fifo_destroy(&fifo_); }

    // ASSERT_EQ leaves only this helper: after a failed put the calling test records the failure
    // but continues with its next line.
    void put_text(const std::string &s, uint32_t timeout = 0) {
        ASSERT_EQ(0, object_fifo_put(&fifo_, s.data(), static_cast<uint32_t>(s.size()), timeout));
    }
    // Folds the result code into the returned text, so one comparison covers both outcomes: a get
    // that times out yields "<rc 1460>".
    std::string get_text(uint32_t timeout = 0) {
        std::vector<char> buf(fifo_.item_size + 1, 0);
        uint32_t n = 0xDEAD;
        int rc = object_fifo_get(&fifo_, buf.data(), &n, timeout);
        if (rc) return "<rc " + std::to_string(rc) + ">";
        return std::string(buf.data(), n);
    }

    object_fifo_t fifo_;
};

TEST_F(Fifo, FullRingRefusesPutUntilGetFreesSlot) {
    // Records of up to 8 bytes, 2 slots, not extendable.
    ASSERT_EQ(0, object_fifo_create(&fifo_, 8, 2, 0));
    EXPECT_EQ(0, object_fifo_is_extendable(&fifo_));
    put_text("one");
    put_text("two");
    EXPECT_EQ(SYS_ERROR_TIMEOUT, object_fifo_put(&fifo_, "x", 1, 0));
    // Repeating the refused put shows that a refusal leaves the ring as it was: one get must then
    // free exactly one slot for "three".
    EXPECT_EQ(SYS_ERROR_TIMEOUT, object_fifo_put(&fifo_, "x", 1, 0));
    EXPECT_EQ("one", get_text());
    put_text("three");
    EXPECT_EQ("two", get_text());
    EXPECT_EQ("three", get_text());
    EXPECT_EQ("<rc 1460>", get_text());
    EXPECT_EQ(0u, fifo_.queued);
}

TEST_F(Fifo, ExtendableKeepsArrivalOrderThroughOverflow) {
    ASSERT_EQ(0, object_fifo_create(&fifo_, 16, 2, 1));
    EXPECT_EQ(1, object_fifo_is_extendable(&fifo_));
    const std::vector<std::string> records = {"a", "bb", "", "dddd", "eeeee"};
    for (const auto &r : records)
        put_text(r);
    EXPECT_EQ(5u, fifo_.queued);
    // Interleaving a put with the gets keeps the order too.
    EXPECT_EQ("a", get_text());
    // The get above has freed a place, yet "f" must still line up behind the four older records,
    // including those in the overflow list.
    put_text("f");
    for (size_t i = 1; i < records.size(); i++)
        EXPECT_EQ(records[i], get_text());
    EXPECT_EQ("f", get_text());
    EXPECT_EQ("<rc 1460>", get_text());
    EXPECT_EQ(0u, fifo_.queued);
}

TEST_F(Fifo, NullDataAndNullDestinationCarryLengthOnly) {
    ASSERT_EQ(0, object_fifo_create(&fifo_, 12, 3, 0));
    // OBJECT_FIFO_ITEM_SIZE in place of a length means the fifo's own item size, here 12. With
    // null data only the length is meaningful, so the content is not checked.
    ASSERT_EQ(0, object_fifo_put(&fifo_, nullptr, OBJECT_FIFO_ITEM_SIZE, 0));
    const char full[12] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'A', 'B'};
    ASSERT_EQ(0, object_fifo_put(&fifo_, full, OBJECT_FIFO_ITEM_SIZE, 0));
    uint32_t n = 0;
    // A null destination still consumes the record; otherwise the next get would not return the
    // twelve characters of full.
    ASSERT_EQ(0, object_fifo_get(&fifo_, nullptr, &n, 0));
    EXPECT_EQ(12u, n);
    EXPECT_EQ(std::string(full, 12), get_text());
    put_text("abc");
    ASSERT_EQ(0, object_fifo_get(&fifo_, nullptr, nullptr, 0));
    EXPECT_EQ(0u, fifo_.queued);
}

TEST_F(Fifo, RejectsOversizedRecordAndBadShape) {
    ASSERT_EQ(0, object_fifo_create(&fifo_, 4, 2, 1));
    // Being extendable adds room for more records, not for longer ones: 5 bytes exceed the item
    // size of 4.
    EXPECT_EQ(SYS_ERROR_INVALID_PARAMETER, object_fifo_put(&fifo_, "12345", 5, 0));
    EXPECT_EQ(0u, fifo_.queued);
    object_fifo_t zero;
    object_fifo_init(&zero);
    EXPECT_EQ(SYS_ERROR_INVALID_PARAMETER, object_fifo_create(&zero, 4, 0, 0));
    object_fifo_destroy(&zero);
    object_fifo_destroy(&zero); // an empty record: nothing to do
}

TEST_F(Fifo, FlushEmptiesRingButNotExtendable) {
    ASSERT_EQ(0, object_fifo_create(&fifo_, 4, 3, 0));
    put_text("1");
    put_text("2");
    put_text("3");
    EXPECT_EQ(0, object_fifo_flush(&fifo_));
    EXPECT_EQ(0u, fifo_.queued);
    EXPECT_EQ("<rc 1460>", get_text());
    // All three slots are free again.
    put_text("4");
    put_text("5");
    put_text("6");
    // "5" and "6" stay queued on purpose or not, so TearDown also destroys a fifo that still holds
    // records.
    EXPECT_EQ("4", get_text());

    object_fifo_t ext;
    object_fifo_init(&ext);
    ASSERT_EQ(0, object_fifo_create(&ext, 4, 1, 1));
    ASSERT_EQ(0, object_fifo_put(&ext, "z", 1, 0));
    // The refused flush must leave "z" queued, and the destroy below then disposes of a fifo that
    // is not empty.
    EXPECT_EQ(SYS_ERROR_INVALID_STATE, object_fifo_flush(&ext));
    EXPECT_EQ(1u, ext.queued);
    object_fifo_destroy(&ext);
}

TEST_F(Fifo, BlockedProducerResumesWhenConsumerTakes) {
    ASSERT_EQ(0, object_fifo_create(&fifo_, 4, 1, 0));
    put_text("a");
    // Starts at -1 so that a producer that never stored its result is not mistaken for success.
    std::atomic<int> rc{-1};
    std::thread producer([&] { rc = object_fifo_put(&fifo_, "b", 1, 20000); });
    // Whether the producer is already blocked or has not yet started, "b" can enter only after
    // this get empties the single slot, so the order is fixed without any sleep.
    EXPECT_EQ("a", get_text(20000));
    EXPECT_EQ("b", get_text(20000));
    producer.join();
    EXPECT_EQ(0, rc.load());
}

// A quiet put holds its record back: no consumer takes it, nor does a flush drop it, until it
// is announced; a consumer already waiting is woken by the announcement. It takes a slot like
// any put, and records leave in the order they were put, quiet or not (an announcement, or a
// plain put, lets the oldest record out).
TEST_F(Fifo, QuietPutWaitsForItsAnnouncement) {
    for (int extendable = 0; extendable < 2; extendable++) {
        SCOPED_TRACE(extendable);
        // The first pass destroys a fifo that was merely initialised, the second the one from the
        // previous pass. Create follows without a new init, so destroy must leave the record
        // reusable.
        object_fifo_destroy(&fifo_);
        ASSERT_EQ(0, object_fifo_create(&fifo_, 8, 2, extendable));
        ASSERT_EQ(0, object_fifo_put_quiet(&fifo_, "q1", 2));
        EXPECT_EQ("<rc 1460>", get_text());
        if (!extendable) {
            EXPECT_EQ(0, object_fifo_flush(&fifo_));
            ASSERT_EQ(0, object_fifo_put_quiet(&fifo_, "q2", 2));
            // Both slots are taken: a further put finds none.
            EXPECT_EQ(SYS_ERROR_TIMEOUT, object_fifo_put_quiet(&fifo_, "x", 1));
            EXPECT_EQ(SYS_ERROR_TIMEOUT, object_fifo_put(&fifo_, "x", 1, 0));
        } else {
            ASSERT_EQ(0, object_fifo_put_quiet(&fifo_, "q2", 2));
            put_text("p3"); // into the overflow list, announced at once
        }
        // The refused puts of "x" are not counted, and the flush above has not removed the
        // unannounced "q1".
        EXPECT_EQ(extendable ? 3u : 2u, fifo_.queued);
        if (extendable) {
            // Announcing "p3" released the oldest record, "q1", not "p3" itself. Three records
            // thus need three releases: that plain put and the two announcements below.
            EXPECT_EQ("q1", get_text());
        } else {
            EXPECT_EQ(0, object_fifo_announce(&fifo_));
            EXPECT_EQ("q1", get_text());
        }
        std::atomic<int> rc{-1};
        std::string taken;
        std::thread consumer([&] {
            std::vector<char> buf(fifo_.item_size, 0);
            uint32_t n = 0;
            rc = object_fifo_get(&fifo_, buf.data(), &n, 20000);
            taken.assign(buf.data(), n);
        });
        // May run before or after the consumer starts waiting; the announcement must be remembered
        // in the first case and wake it in the second.
        EXPECT_EQ(0, object_fifo_announce(&fifo_));
        consumer.join();
        EXPECT_EQ(0, rc.load());
        EXPECT_EQ("q2", taken);
        if (extendable) {
            EXPECT_EQ(0, object_fifo_announce(&fifo_));
            EXPECT_EQ("p3", get_text());
        }
        EXPECT_EQ("<rc 1460>", get_text());
        EXPECT_EQ(0u, fifo_.queued);
    }
    EXPECT_EQ(SYS_ERROR_INVALID_PARAMETER, object_fifo_put_quiet(&fifo_, "123456789", 9));
}

// Several producers and consumers: every record arrives exactly once and the records of each
// producer leave in the order it put them.
TEST_F(Fifo, ManyProducersAndConsumersLoseNothing) {
    for (int extendable = 0; extendable < 2; extendable++) {
        SCOPED_TRACE(extendable);
        object_fifo_destroy(&fifo_);
        ASSERT_EQ(0, object_fifo_create(&fifo_, 8, 4, extendable));
        constexpr int producers = 4, per_producer = 500, consumers = 2;
        std::vector<std::thread> threads;
        std::vector<std::vector<uint32_t>> seen(consumers);
        std::atomic<int> errors{0};
        for (int p = 0; p < producers; p++) {
            threads.emplace_back([&, p] {
                for (uint32_t i = 0; i < per_producer; i++) {
                    // Packs producer and sequence number into one word: producer 2, record 5 gives
                    // 2 * 65536 + 5 = 131077. Sequence numbers must stay below 65536 to be
                    // unpacked correctly.
                    uint32_t v = static_cast<uint32_t>(p) << 16 | i;
                    if (object_fifo_put(&fifo_, &v, sizeof(v), 20000)) errors++;
                }
            });
        }
        for (int c = 0; c < consumers; c++) {
            threads.emplace_back([&, c] {
                // Each consumer takes 4 * 500 / 2 = 1000 records, so gets match puts and no stop
                // signal is needed. This relies on the total being divisible by the number of
                // consumers.
                for (int i = 0; i < producers * per_producer / consumers; i++) {
                    uint8_t buf[8];
                    uint32_t n = 0, v = 0;
                    if (object_fifo_get(&fifo_, buf, &n, 20000) || n != sizeof(v)) {
                        errors++;
                        return;
                    }
                    std::memcpy(&v, buf, sizeof(v));
                    // No lock is needed: seen has its final size before the threads start, and
                    // each consumer appends only to its own element.
                    seen[c].push_back(v);
                }
            });
        }
        for (auto &t : threads)
            t.join();
        EXPECT_EQ(0, errors.load());
        std::vector<int> count(producers * per_producer, 0);
        for (const auto &s : seen) {
            // Order is checked within one consumer's list, where a producer's numbers may have
            // gaps but must rise. Between consumers no order is known, as they record
            // independently.
            std::vector<int> last(producers, -1);
            for (uint32_t v : s) {
                int p = static_cast<int>(v >> 16), i = static_cast<int>(v & 0xFFFF);
                // Must stop the test, because p indexes last and count below.
                ASSERT_LT(p, producers);
                EXPECT_GT(i, last[p]) << "producer " << p << " out of order";
                last[p] = i;
                count[p * per_producer + i]++;
            }
        }
        for (int n : count)
            ASSERT_EQ(1, n);
        EXPECT_EQ(0u, fifo_.queued);
    }
}

} // namespace
