/*
 * Drives a hash table that maps key pointers to value pointers, with either its default functions,
 * which look at the first 32-bit word of a key, or functions supplied by the test. The table keeps
 * the pointers and not copies of the keys, so key objects must outlive their entries. Values
 * belong to the caller unless the table is created in owning mode, in which case remove, clear and
 * destroy free them. The tests use small bucket counts to force collisions.
 */
#include "common/hashtab.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Keys whose first 32-bit word is the identity (the default hash and equality use it).
struct Key {
    uint32_t id;
    const char *tag;
};

class HashtabTest : public ::testing::Test {
  protected:
    void TearDown() override { hashtab_destroy(&h); }
    // Not initialised by the fixture: a test has to start with hashtab_init or hashtab_create,
    // because TearDown destroys h in any case.
    hashtab_t h;
};

TEST_F(HashtabTest, DefaultsAfterInitAndCreate) {
    hashtab_init(&h);
    EXPECT_EQ(h.buckets_count, 127u);
    EXPECT_EQ(h.buckets, nullptr);
    Key k{1, "a"};
    // With no buckets allocated yet, lookup and removal behave as for a missing key, while
    // insertion reports an error of its own.
    EXPECT_EQ(hashtab_find(&h, &k), nullptr);
    EXPECT_EQ(hashtab_remove(&h, &k), 87);
    EXPECT_EQ(hashtab_insert(&h, &k, nullptr), 120);

    // A bucket count of 0 selects the default of 127, and null functions select the default hash
    // and equality.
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
    // Inserting an equal key succeeds but does not displace the earlier value: the find below
    // still returns &va, never &vx.
    EXPECT_EQ(hashtab_insert(&h, &a_again, &vx), 0);
    EXPECT_EQ(hashtab_find(&h, &a_again), &va);
    EXPECT_EQ(hashtab_find(&h, &b), &vb);
    EXPECT_EQ(hashtab_find(&h, &c), &vc);

    EXPECT_EQ(hashtab_remove(&h, &b), 0);
    EXPECT_EQ(hashtab_find(&h, &b), nullptr);
    // The entries that shared the bucket with b must stay reachable after its removal.
    EXPECT_EQ(hashtab_find(&h, &a), &va);
    EXPECT_EQ(hashtab_find(&h, &c), &vc);
    EXPECT_EQ(hashtab_remove(&h, &b), 87);
    Key absent{4, "x"};
    EXPECT_EQ(hashtab_remove(&h, &absent), 87);
}

// Custom functions: keys are C strings; the predicate picks values by their parity.
uint32_t hash_text(const void *key) {
    uint32_t hash = 2166136261u;
    // The cast to unsigned char keeps bytes above 127 from being sign-extended, and the unsigned
    // multiplication wraps modulo 2^32.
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
    // A separate buffer with the same text, so the lookup succeeds only through equal_text and not
    // by comparing pointers.
    std::string key_copy = "sensor";
    EXPECT_EQ(hashtab_insert(&h, "sensor", &one), 0);
    EXPECT_EQ(hashtab_insert(&h, "gateway", &two), 0);
    EXPECT_EQ(hashtab_find(&h, key_copy.c_str()), &one);
    int want = 1, other = 2;
    EXPECT_EQ(hashtab_find_if(&h, "sensor", value_is, &want), &one);
    // The key is present, but the predicate rejects its value, which gives the same null as a
    // missing key.
    EXPECT_EQ(hashtab_find_if(&h, "sensor", value_is, &other), nullptr);
    EXPECT_EQ(hashtab_find_if(&h, "missing", value_is, &want), nullptr);
}

TEST_F(HashtabTest, IterationVisitsEveryEntryOnceAndAllowsRemovingCurrent) {
    ASSERT_EQ(hashtab_create(&h, 0, 4, nullptr, nullptr), 0);
    std::vector<Key> keys;
    for (uint32_t i = 0; i < 13; ++i)
        keys.push_back({i * 5, nullptr});
    // Inserting starts only once the vector is complete, since a later push_back could move the
    // keys and leave the table with dangling pointers.
    for (Key &k : keys)
        ASSERT_EQ(hashtab_insert(&h, &k, &k), 0);

    std::map<uint32_t, int> visits;
    hashtab_iter_t it;
    hashtab_iter_start(&h, &it);
    const void *key;
    void *value;
    // The guard ends the loop after 100 rounds should the iteration never finish; 13 entries are
    // expected.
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
    // Ids run from 0 to 60 in steps of 5; the seven even ones were removed, leaving 5, 15, 25, 35,
    // 45 and 55.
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
    // Frees the first block; the clear below frees the other two but keeps the table usable, so k2
    // can be inserted again without a new create.
    EXPECT_EQ(hashtab_remove(&h, &k1), 0);
    hashtab_clear(&h);
    EXPECT_EQ(hashtab_find(&h, &k2), nullptr);
    EXPECT_EQ(hashtab_insert(&h, &k2, std::malloc(8)), 0);
    hashtab_destroy(&h);

    ASSERT_EQ(hashtab_create(&h, 0, 0, nullptr, nullptr), 0);
    void *kept = std::malloc(8);
    EXPECT_EQ(hashtab_insert(&h, &k1, kept), 0);
    EXPECT_EQ(hashtab_remove(&h, &k1), 0);
    // Reusing the pointer after the removal is valid only because this table does not own its
    // values; the test frees it once at the end.
    EXPECT_EQ(hashtab_insert(&h, &k1, kept), 0);
    hashtab_destroy(&h);
    std::free(kept);
}

} // namespace
