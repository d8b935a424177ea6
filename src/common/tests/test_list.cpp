/*
 * Checks the doubly linked list by comparing its contents with plain vectors of numbers. Small
 * integers are cast to pointers and stored as items, so a list's order reads as a sequence such as
 * 1, 15, 2. Most fixture tests change the list and then pass it to one helper that walks it in
 * both directions and tests links, ends and count together. The fixture's list does not own its
 * items, because they are not heap blocks. Ownership and item copying use real memory and have
 * their own tests outside the fixture.
 */
#include "common/list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// The pointer is only compared or cast back, never dereferenced. Such items must not go into an
// owning list, which would try to free them.
void *list_item(uintptr_t n) {
    return reinterpret_cast<void *>(n);
}

// Walks the list both ways, checks links, head, tail and count against each other and returns
// the items in order.
std::vector<uintptr_t> items_checked(const list_t &l) {
    std::vector<uintptr_t> forward;
    const list_node_t *prev = nullptr;
    // The size test lets the walk collect at most count + 1 items. A chain that loops back on
    // itself therefore ends, and the size comparison below fails instead of the test hanging.
    for (const list_node_t *n = l.head; n != nullptr && forward.size() <= l.count; n = n->next) {
        EXPECT_EQ(n->prev, prev);
        forward.push_back(reinterpret_cast<uintptr_t>(n->data));
        prev = n;
    }
    // For an empty list prev is still null here, so the tail has to be null as well.
    EXPECT_EQ(l.tail, prev);
    EXPECT_EQ(forward.size(), l.count);

    std::vector<uintptr_t> backward;
    list_node_t *it = list_last(&l);
    // list_prev hands back the item of the node in it and then moves it towards the head.
    // Inserting at the front turns the backward walk into forward order, so the two vectors
    // compare directly; guard bounds the loop as above.
    for (uint32_t guard = 0; it != nullptr && guard <= l.count; ++guard)
        backward.insert(backward.begin(), reinterpret_cast<uintptr_t>(list_prev(&l, &it)));
    EXPECT_EQ(forward, backward);
    return forward;
}

using ids = std::vector<uintptr_t>;

class ListTest : public ::testing::Test {
  protected:
    void SetUp() override { list_init(&l, false); }
    void TearDown() override { list_destroy(&l); }
    // A failed ASSERT_NE leaves only this helper, not the test that called it, so the test goes on
    // with a shorter list.
    void fill(std::initializer_list<uintptr_t> values) {
        for (uintptr_t v : values)
            ASSERT_NE(list_append(&l, list_item(v)), nullptr);
    }
    list_t l;
};

TEST_F(ListTest, InsertsAtHeadTailAndAroundNodes) {
    // The node pointer stays valid while neighbours are added. The list grows as 2; 1 2; 1 2 4; 1
    // 2 3 4; 1 15 2 3 4.
    list_node_t *two = list_append(&l, list_item(2));
    list_prepend(&l, list_item(1));
    list_append(&l, list_item(4));
    list_insert_after(&l, two, list_item(3));
    list_insert_before(&l, two, list_item(15));
    EXPECT_EQ(items_checked(l), (ids{1, 15, 2, 3, 4}));

    // Without a node the insertions fall back to append and prepend.
    list_insert_after(&l, nullptr, list_item(9));
    list_insert_before(&l, nullptr, list_item(0));
    EXPECT_EQ(items_checked(l), (ids{0, 1, 15, 2, 3, 4, 9}));

    // Inserting after the last node and before the first one must also move tail and head, which
    // the walk checks.
    list_insert_after(&l, list_last(&l), list_item(10));
    list_insert_before(&l, list_first(&l), list_item(99));
    EXPECT_EQ(items_checked(l), (ids{99, 0, 1, 15, 2, 3, 4, 9, 10}));
    EXPECT_EQ(list_first_data(&l), list_item(99));
    EXPECT_EQ(list_last_data(&l), list_item(10));
}

TEST_F(ListTest, RemovesAtHeadTailAndMiddle) {
    fill({1, 2, 3, 4, 5});
    EXPECT_TRUE(list_remove_first(&l));
    EXPECT_TRUE(list_remove_last(&l));
    EXPECT_EQ(items_checked(l), (ids{2, 3, 4}));
    // In 2, 3, 4 the node after the first is 3, so its neighbours 2 and 4 have to be linked to
    // each other.
    list_remove_node(&l, list_node_next(&l, list_first(&l)));
    EXPECT_EQ(items_checked(l), (ids{2, 4}));
    list_remove_node(&l, nullptr);
    EXPECT_EQ(list_count(&l), 2u);

    // From 2, 4 this takes 4. The next removal takes 2, which is head and tail at once, so both
    // pointers must become null.
    EXPECT_TRUE(list_remove_last(&l));
    EXPECT_TRUE(list_remove_first(&l));
    EXPECT_EQ(l.head, nullptr);
    EXPECT_EQ(l.tail, nullptr);
    EXPECT_EQ(l.count, 0u);
    EXPECT_FALSE(list_remove_first(&l));
    EXPECT_FALSE(list_remove_last(&l));
    EXPECT_EQ(list_first_data(&l), nullptr);
    EXPECT_EQ(list_last_data(&l), nullptr);

    // The emptied list takes new items normally.
    fill({7});
    EXPECT_EQ(items_checked(l), (ids{7}));
}

TEST_F(ListTest, RemovingCurrentNodeDuringIterationContinuesWithNext) {
    fill({1, 2, 3, 4, 5, 6});
    ids seen;
    list_node_t *it = list_first(&l);
    while (it != nullptr && seen.size() < 10) {
        // list_next moves it on to the following node, so the node just read must be remembered
        // first. By the time current is removed, it already points past it. The limit of 10 ends
        // the loop if the links go wrong.
        list_node_t *current = it;
        auto v = reinterpret_cast<uintptr_t>(list_next(&l, &it));
        seen.push_back(v);
        if (v % 2 == 0) list_remove_node(&l, current);
    }
    EXPECT_EQ(seen, (ids{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(items_checked(l), (ids{1, 3, 5}));

    it = nullptr;
    EXPECT_EQ(list_next(&l, &it), nullptr);
    EXPECT_EQ(list_prev(&l, &it), nullptr);
}

TEST_F(ListTest, IndexAndSearch) {
    fill({10, 20, 10, 30});
    EXPECT_EQ(list_get_at(&l, 0), list_item(10));
    EXPECT_EQ(list_get_at(&l, 3), list_item(30));
    EXPECT_EQ(list_get_at(&l, 4), nullptr);
    EXPECT_EQ(list_get_at(&l, UINT32_MAX), nullptr);

    // A null start node searches from the head; a given node searches behind it and leaves the
    // node itself out. In 10, 20, 10, 30 the first call finds index 0, the second index 2, and the
    // third nothing.
    list_node_t *first = list_find_node(&l, nullptr, list_item(10));
    ASSERT_EQ(first, list_first(&l));
    list_node_t *second = list_find_node(&l, first, list_item(10));
    ASSERT_NE(second, nullptr);
    // Only the node holding 20 lies between the two matches, so both steps must reach the same
    // node.
    EXPECT_EQ(list_node_prev(&l, second), list_node_next(&l, first));
    EXPECT_EQ(list_find_node(&l, second, list_item(10)), nullptr);
    EXPECT_EQ(list_find_node(&l, nullptr, list_item(40)), nullptr);

    // A NULL item is never searched for, even when stored.
    list_append(&l, nullptr);
    EXPECT_EQ(list_find_node(&l, nullptr, nullptr), nullptr);

    list_node_set_data(&l, second, list_item(11));
    EXPECT_EQ(list_node_data(&l, second), list_item(11));
    // With a null node the setter changes nothing and the getters return null.
    list_node_set_data(&l, nullptr, list_item(12));
    EXPECT_EQ(list_node_data(&l, nullptr), nullptr);
    EXPECT_EQ(list_node_next(&l, nullptr), nullptr);
    EXPECT_EQ(list_node_prev(&l, nullptr), nullptr);
}

TEST_F(ListTest, AppendsAndPrependsOtherListsKeepingOrder) {
    // Prepending keeps the other list's own order: 1, 2 put before 3 gives 1, 2, 3 and not 2, 1,
    // 3. Either side may be empty.
    struct Case {
        ids base, other;
        bool prepend;
        ids expected;
    } cases[] = {
        {{3}, {1, 2}, true, {1, 2, 3}}, {{}, {1, 2}, true, {1, 2}}, {{1}, {2, 3}, false, {1, 2, 3}},
        {{1, 2}, {}, false, {1, 2}},    {{}, {}, true, {}},
    };
    for (const Case &c : cases) {
        list_t base, other;
        list_init(&base, false);
        list_init(&other, false);
        for (uintptr_t v : c.base)
            list_append(&base, list_item(v));
        for (uintptr_t v : c.other)
            list_append(&other, list_item(v));
        EXPECT_TRUE(c.prepend ? list_prepend_list(&base, &other) : list_append_list(&base, &other));
        EXPECT_EQ(items_checked(base), c.expected);
        // The source list keeps its items, so both lists are destroyed separately.
        EXPECT_EQ(items_checked(other), c.other);
        list_destroy(&base);
        list_destroy(&other);
    }

    // Adding a list to itself doubles it once instead of running forever.
    fill({1, 2});
    EXPECT_TRUE(list_append_list(&l, &l));
    EXPECT_EQ(items_checked(l), (ids{1, 2, 1, 2}));
    EXPECT_TRUE(list_prepend_list(&l, &l));
    EXPECT_EQ(items_checked(l), (ids{1, 2, 1, 2, 1, 2, 1, 2}));
}

TEST(ListOwnership, OwningListFreesItemsNonOwningDoesNot) {
    // ASan reports a leak if an owning list forgets an item, or a double free if a non-owning
    // list frees one the test frees as well.
    list_t owning;
    list_init(&owning, true);
    for (int i = 0; i < 4; ++i)
        list_append(&owning, std::malloc(16));
    // Four blocks go in. Three leave through the three single removals and the last through
    // list_clear, so each way of removing has to free its item.
    list_remove_node(&owning, list_first(&owning));
    list_remove_first(&owning);
    list_remove_last(&owning);
    list_clear(&owning);
    EXPECT_EQ(owning.count, 0u);
    // Clearing keeps the ownership flag, so the list can take further blocks. Destroying resets
    // it, and a second destroy finds nothing left to free.
    EXPECT_EQ(owning.owns, 1);
    list_append(&owning, std::malloc(8));
    list_destroy(&owning);
    EXPECT_EQ(owning.owns, 0);
    EXPECT_EQ(owning.head, nullptr);
    list_destroy(&owning);

    list_t shared;
    list_init(&shared, false);
    void *block = std::malloc(16);
    list_append(&shared, block);
    // Removal leaves the block allocated, which is why it can be appended again and is freed by
    // the test at the end.
    list_remove_first(&shared);
    list_append(&shared, block);
    list_destroy(&shared);
    std::free(block);
}

TEST(ListCopy, CopiesItemBytesIntoNewBlocks) {
    int a = 1, b = 2;
    list_t from, to;
    // The source holds addresses of local variables and must not own them. The target owns its
    // items because the copies are heap blocks.
    list_init(&from, false);
    list_init(&to, true);
    list_append(&from, &a);
    list_append(&from, &b);
    list_append(&to, std::malloc(sizeof(int)));
    *static_cast<int *>(list_first_data(&to)) = 0;

    // Copies go behind what the target already holds: the 0 stays at index 0, and 1 and 2 follow
    // at indexes 1 and 2.
    ASSERT_TRUE(list_copy_items(&from, &to, sizeof(int)));
    ASSERT_EQ(list_count(&to), 3u);
    EXPECT_NE(list_get_at(&to, 1), &a);
    EXPECT_EQ(*static_cast<int *>(list_get_at(&to, 1)), 1);
    EXPECT_EQ(*static_cast<int *>(list_get_at(&to, 2)), 2);
    list_destroy(&to);
    list_destroy(&from);
}

} // namespace
