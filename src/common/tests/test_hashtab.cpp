#include "common/hashtab.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "common/driver_object.h"

namespace {

// Keys whose first 32-bit word is the identity (the default hash and equality use it).
struct Key {
    uint32_t id;
    const char *tag;
};

class HashtabTest : public ::testing::Test {
  protected:
    void TearDown() override { hashtab_destroy(&h); }
    hashtab_t h;
};

TEST_F(HashtabTest, DefaultsAfterInitAndCreate) {
    hashtab_init(&h);
    EXPECT_EQ(h.buckets_count, 127u);
    EXPECT_EQ(h.buckets, nullptr);
    Key k{1, "a"};
    EXPECT_EQ(hashtab_find(&h, &k), nullptr);
    EXPECT_EQ(hashtab_remove(&h, &k), 87);
    EXPECT_EQ(hashtab_insert(&h, &k, nullptr), 120);

    ASSERT_EQ(hashtab_create(&h, 0, 0, nullptr, nullptr), 0);
    EXPECT_EQ(h.buckets_count, 127u);
    ASSERT_NE(h.buckets, nullptr);
    hashtab_destroy(&h);
    EXPECT_EQ(h.buckets, nullptr);
    hashtab_destroy(&h);

    ASSERT_EQ(hashtab_create(&h, 0, 5, nullptr, nullptr), 0);
    EXPECT_EQ(h.buckets_count, 5u);
}

TEST_F(HashtabTest, InsertFindRemove) {
    ASSERT_EQ(hashtab_create(&h, 0, 7, nullptr, nullptr), 0);
    // Ids 3, 10 and 17 share one bucket of seven; a second key object with an equal first word
    // finds the same entry.
    Key a{3, "a"}, b{10, "b"}, c{17, "c"}, a_again{3, "other"};
    int va = 1, vb = 2, vc = 3, vx = 4;
    EXPECT_EQ(hashtab_insert(&h, &a, &va), 0);
    EXPECT_EQ(hashtab_insert(&h, &b, &vb), 0);
    EXPECT_EQ(hashtab_insert(&h, &c, &vc), 0);
    EXPECT_EQ(hashtab_insert(&h, &a_again, &vx), 0);
    EXPECT_EQ(hashtab_find(&h, &a_again), &va);
    EXPECT_EQ(hashtab_find(&h, &b), &vb);
    EXPECT_EQ(hashtab_find(&h, &c), &vc);

    EXPECT_EQ(hashtab_remove(&h, &b), 0);
    EXPECT_EQ(hashtab_find(&h, &b), nullptr);
    EXPECT_EQ(hashtab_find(&h, &a), &va);
    EXPECT_EQ(hashtab_find(&h, &c), &vc);
    EXPECT_EQ(hashtab_remove(&h, &b), 87);
    Key absent{4, "x"};
    EXPECT_EQ(hashtab_remove(&h, &absent), 87);
}

// Custom functions: keys are C strings; the predicate picks values by their parity.
uint32_t hash_text(const void *key) {
    uint32_t hash = 2166136261u;
    for (const char *p = static_cast<const char *>(key); *p != '\0'; ++p)
        hash = (hash ^ static_cast<unsigned char>(*p)) * 16777619u;
    return hash;
}

bool equal_text(const void *stored, const void *key) {
    return std::strcmp(static_cast<const char *>(stored), static_cast<const char *>(key)) == 0;
}

bool value_is(void *value, void *argument) {
    return *static_cast<int *>(value) == *static_cast<int *>(argument);
}

TEST_F(HashtabTest, CustomFunctionsAndFindIf) {
    ASSERT_EQ(hashtab_create(&h, 0, 3, hash_text, equal_text), 0);
    int one = 1, two = 2;
    std::string key_copy = "sensor";
    EXPECT_EQ(hashtab_insert(&h, "sensor", &one), 0);
    EXPECT_EQ(hashtab_insert(&h, "gateway", &two), 0);
    EXPECT_EQ(hashtab_find(&h, key_copy.c_str()), &one);
    int want = 1, other = 2;
    EXPECT_EQ(hashtab_find_if(&h, "sensor", value_is, &want), &one);
    EXPECT_EQ(hashtab_find_if(&h, "sensor", value_is, &other), nullptr);
    EXPECT_EQ(hashtab_find_if(&h, "missing", value_is, &want), nullptr);
}

TEST_F(HashtabTest, IterationVisitsEveryEntryOnceAndAllowsRemovingCurrent) {
    ASSERT_EQ(hashtab_create(&h, 0, 4, nullptr, nullptr), 0);
    std::vector<Key> keys;
    for (uint32_t i = 0; i < 13; ++i)
        keys.push_back({i * 5, nullptr});
    for (Key &k : keys)
        ASSERT_EQ(hashtab_insert(&h, &k, &k), 0);

    std::map<uint32_t, int> visits;
    hashtab_iter_t it;
    hashtab_iter_start(&h, &it);
    const void *key;
    void *value;
    for (int guard = 0; guard < 100 && hashtab_iterate(&h, &it, &key, &value); ++guard) {
        EXPECT_EQ(key, value);
        auto *k = static_cast<const Key *>(key);
        ++visits[k->id];
        if (k->id % 2 == 0) {
            EXPECT_EQ(hashtab_remove(&h, k), 0);
        }
    }
    EXPECT_EQ(visits.size(), keys.size());
    for (const auto &[id, n] : visits)
        EXPECT_EQ(n, 1) << id;
    EXPECT_FALSE(hashtab_iterate(&h, &it, &key, &value));

    // The odd ids are left; outputs may be omitted.
    int left = 0;
    hashtab_iter_start(&h, &it);
    while (left < 100 && hashtab_iterate(&h, &it, nullptr, nullptr))
        ++left;
    EXPECT_EQ(left, 6);

    hashtab_clear(&h);
    hashtab_iter_start(&h, &it);
    EXPECT_EQ(it.state, HASHTAB_ITER_NONE);
    EXPECT_FALSE(hashtab_iterate(&h, &it, &key, &value));
}

TEST_F(HashtabTest, OwningModeFreesValues) {
    // ASan reports a leak if a value is not freed, a double free if mode 0 frees one.
    ASSERT_EQ(hashtab_create(&h, 1, 0, nullptr, nullptr), 0);
    Key k1{1, nullptr}, k2{2, nullptr}, k3{3, nullptr};
    EXPECT_EQ(hashtab_insert(&h, &k1, std::malloc(8)), 0);
    EXPECT_EQ(hashtab_insert(&h, &k2, std::malloc(8)), 0);
    EXPECT_EQ(hashtab_insert(&h, &k3, std::malloc(8)), 0);
    EXPECT_EQ(hashtab_remove(&h, &k1), 0);
    hashtab_clear(&h);
    EXPECT_EQ(hashtab_find(&h, &k2), nullptr);
    EXPECT_EQ(hashtab_insert(&h, &k2, std::malloc(8)), 0);
    hashtab_destroy(&h);

    ASSERT_EQ(hashtab_create(&h, 0, 0, nullptr, nullptr), 0);
    void *kept = std::malloc(8);
    EXPECT_EQ(hashtab_insert(&h, &k1, kept), 0);
    EXPECT_EQ(hashtab_remove(&h, &k1), 0);
    EXPECT_EQ(hashtab_insert(&h, &k1, kept), 0);
    hashtab_destroy(&h);
    std::free(kept);
}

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

} // namespace
