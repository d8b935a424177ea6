/*
 * Tests the AVL table through its plain functions, its traverser and its tree wrappers, using
 * small integers disguised as pointers so that most tests allocate no items. A recursive checker
 * recomputes heights and compares them with the stored balance factors, and walks in both
 * directions are compared with a model or a known list. Boxed integers with a live count show
 * whether copying and destroying items balance out, also when an allocator runs dry. The last
 * group sends the default log to a file and looks there for the warnings of refused calls.
 */
#include "common/avl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/log.h"

namespace {

// Items are small integers stored in the pointer itself (never 0).
void *item(intptr_t n) {
    return reinterpret_cast<void *>(n);
}

intptr_t value(const void *p) {
    return reinterpret_cast<intptr_t>(p);
}

int compare_int(const void *a, const void *b, void *) {
    // Compares instead of subtracting, as a difference could overflow or lose bits when cut to
    // int.
    return value(a) < value(b) ? -1 : value(a) > value(b) ? 1 : 0;
}

// Checks order, balance factors and the AVL height rule of a subtree; returns its height.
int verify_subtree(const avl_node *n, const void *low, const void *high, size_t &nodes, bool &ok) {
    // An empty subtree has height 0, so a leaf has height 1. low and high are exclusive limits
    // passed down from the ancestors; null means no limit, which works because no item is 0.
    if (n == nullptr) return 0;
    // Far more nodes than a test here stores, so passing this number counts as a broken tree.
    if (++nodes > 1000000) {
        ok = false;
        return 0;
    }
    if ((low != nullptr && value(n->avl_data) <= value(low)) ||
        (high != nullptr && value(n->avl_data) >= value(high)))
        ok = false;
    int left = verify_subtree(n->avl_link[0], low, n->avl_data, nodes, ok);
    int right = verify_subtree(n->avl_link[1], n->avl_data, high, nodes, ok);
    // The balance factor is the right height minus the left: a node with only a left leaf must
    // hold -1.
    if (right - left != n->avl_balance || n->avl_balance < -1 || n->avl_balance > 1) ok = false;
    return 1 + std::max(left, right);
}

::testing::AssertionResult is_valid_avl(const avl_table *t) {
    size_t nodes = 0;
    bool ok = true;
    verify_subtree(t->avl_root, nullptr, nullptr, nodes, ok);
    if (!ok) return ::testing::AssertionFailure() << "order or balance broken";
    // A tree in good order can still have lost or gained nodes, which only the stored count
    // reveals.
    if (nodes != t->avl_count)
        return ::testing::AssertionFailure() << nodes << " nodes, count " << t->avl_count;
    return ::testing::AssertionSuccess();
}

std::vector<intptr_t> walk_forward(avl_table *t) {
    std::vector<intptr_t> out;
    avl_traverser tr;
    avl_tree_iter_init(t, &tr);
    // Stops at one item more than the count, so a walk that runs in circles ends and its extra
    // item makes the caller's comparison fail.
    for (void *p; out.size() <= avl_tree_count(t) && (p = avl_tree_next(t, &tr)) != nullptr;)
        out.push_back(value(p));
    return out;
}

std::vector<intptr_t> walk_backward(avl_table *t) {
    std::vector<intptr_t> out;
    avl_traverser tr;
    // A traverser just set up stands on no item; from there a step back gives the last one.
    avl_tree_iter_init(t, &tr);
    for (void *p; out.size() <= avl_tree_count(t) && (p = avl_tree_prev(t, &tr)) != nullptr;)
        out.push_back(value(p));
    return out;
}

class AvlTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(avl_tree_create(&t, compare_int), 0); }
    void TearDown() override { avl_tree_destroy(&t); }
    void fill(std::initializer_list<intptr_t> values) {
        for (intptr_t v : values)
            ASSERT_NE(avl_probe(t, item(v)), nullptr);
    }
    avl_table *t = nullptr;
};

TEST_F(AvlTest, StaysBalancedAndOrderedUnderRandomInsertsAndDeletes) {
    // The fixed seed makes a failing run repeatable.
    std::mt19937 rng(12345);
    // 2000 values over 20000 rounds make repeated inserts and deletes of absent items frequent.
    std::uniform_int_distribution<intptr_t> pick(1, 2000);
    std::set<intptr_t> model;
    for (int round = 0; round < 20000; ++round) {
        intptr_t v = pick(rng);
        // Two rounds in three insert on average, so the tree fills up while deletions go on.
        if (rng() % 3 != 0) {
            void **slot = avl_probe(t, item(v));
            ASSERT_NE(slot, nullptr);
            // The slot holds v whether it was stored just now or before; the set ignores repeats
            // in the same way.
            EXPECT_EQ(value(*slot), v);
            model.insert(v);
        } else {
            void *removed = avl_delete(t, item(v));
            // A null from avl_delete must coincide with the model not holding the value.
            EXPECT_EQ(removed != nullptr, model.erase(v) == 1) << v;
        }
        if (round % 500 == 0) {
            ASSERT_TRUE(is_valid_avl(t)) << "round " << round;
        }
    }
    ASSERT_TRUE(is_valid_avl(t));
    std::vector<intptr_t> expected(model.begin(), model.end());
    EXPECT_EQ(walk_forward(t), expected);
    std::reverse(expected.begin(), expected.end());
    EXPECT_EQ(walk_backward(t), expected);

    // Emptying the table item by item must also clear the root, not only the count.
    for (intptr_t v : model)
        ASSERT_EQ(value(avl_delete(t, item(v))), v);
    EXPECT_EQ(t->avl_root, nullptr);
    EXPECT_EQ(avl_tree_count(t), 0u);
}

TEST_F(AvlTest, SortedInsertionKeepsLogarithmicHeight) {
    // Ascending keys are the worst case of an unbalanced tree; an AVL tree of 4095 items is at
    // most about 1.44 * log2(4096) high.
    for (intptr_t v = 1; v <= 4095; ++v)
        ASSERT_NE(avl_probe(t, item(v)), nullptr);
    ASSERT_TRUE(is_valid_avl(t));
    size_t nodes = 0;
    bool ok = true;
    // log2(4096) is 12 and 1.44 * 12 is 17.28, so 17 levels are the most allowed.
    EXPECT_LE(verify_subtree(t->avl_root, nullptr, nullptr, nodes, ok), 17);
}

TEST_F(AvlTest, EqualItemsAreStoredOnce) {
    // Two distinct items that compare equal: the odd comparison looks at the value halved.
    auto halves = [](const void *a, const void *b, void *) {
        // 10 and 11 both halve to 5 and so count as equal, while the pointers still tell which of
        // them is stored.
        return compare_int(item(value(a) / 2), item(value(b) / 2), nullptr);
    };
    avl_table *h = avl_create(halves, nullptr, nullptr);
    ASSERT_NE(h, nullptr);

    void **slot = avl_probe(h, item(10));
    ASSERT_NE(slot, nullptr);
    // Probing with an equal item gives the slot of the first and leaves 10 in it.
    EXPECT_EQ(avl_probe(h, item(11)), slot);
    EXPECT_EQ(*slot, item(10));
    EXPECT_EQ(avl_count(h), 1u);

    // avl_insert returns the equal item already there and keeps it; null, as for 20 below, means
    // the new item was stored.
    EXPECT_EQ(avl_insert(h, item(11)), item(10));
    EXPECT_EQ(avl_insert(h, item(20)), nullptr);
    // avl_replace puts 11 in the place of 10 and hands back the old item, which the table no
    // longer holds.
    EXPECT_EQ(avl_replace(h, item(11)), item(10));
    EXPECT_EQ(avl_find(h, item(10)), item(11));
    // With no equal item to replace, 30 is simply added, giving 11, 20 and 30.
    EXPECT_EQ(avl_replace(h, item(30)), nullptr);
    EXPECT_EQ(avl_count(h), 3u);
    EXPECT_EQ(avl_delete(h, item(10)), item(11));
    EXPECT_EQ(avl_find(h, item(11)), nullptr);
    avl_destroy(h, nullptr);
}

TEST_F(AvlTest, FindFloorGivesGreatestItemNotAboveKey) {
    fill({10, 20, 30});
    struct {
        intptr_t key;
        intptr_t expected; // 0: no node
    } cases[] = {{25, 20}, {20, 20}, {5, 0}, {10, 10}, {31, 30}, {11, 10}};
    // Key 25 lies between 20 and 30 and gives 20; key 5 lies below the smallest item, so there is
    // no node at all.
    for (const auto &c : cases) {
        avl_node *n = avl_find_floor(t, item(c.key));
        EXPECT_EQ(n != nullptr ? value(n->avl_data) : 0, c.expected) << c.key;
    }
}

TEST_F(AvlTest, TraverserStepsAndPositions) {
    // Inserted in this order the tree needs no rotation: 50 is the root, 20 and 80 its children,
    // and 25 the left child of 30.
    fill({50, 20, 80, 10, 30, 70, 90, 25});
    avl_traverser tr;
    EXPECT_EQ(avl_t_first(&tr, t), item(10));
    // Stepping back from the first item leaves the traverser on no item, not on the first.
    EXPECT_EQ(avl_t_prev(&tr), nullptr);
    EXPECT_EQ(avl_t_cur(&tr), nullptr);
    // From the position before the first item, next gives the first and prev the last.
    EXPECT_EQ(avl_t_next(&tr), item(10));
    avl_t_init(&tr, t);
    EXPECT_EQ(avl_t_prev(&tr), item(90));
    EXPECT_EQ(avl_t_last(&tr, t), item(90));
    EXPECT_EQ(avl_t_next(&tr), nullptr);

    // 30 has no right child, so the next item is found by climbing past 20 to 50; the previous
    // one, 25, lies below it.
    EXPECT_EQ(avl_t_find(&tr, t, item(30)), item(30));
    EXPECT_EQ(avl_t_next(&tr), item(50));
    EXPECT_EQ(avl_t_find(&tr, t, item(30)), item(30));
    EXPECT_EQ(avl_t_prev(&tr), item(25));
    // A failed search takes the traverser off the item it stood on.
    EXPECT_EQ(avl_t_find(&tr, t, item(31)), nullptr);
    EXPECT_EQ(avl_t_cur(&tr), nullptr);

    avl_traverser copy;
    avl_t_find(&tr, t, item(70));
    EXPECT_EQ(avl_t_copy(&copy, &tr), item(70));
    EXPECT_EQ(avl_t_next(&copy), item(80));
    // Moving the copy must leave the original on 70.
    EXPECT_EQ(avl_t_cur(&tr), item(70));

    EXPECT_EQ(avl_t_insert(&tr, t, item(60)), item(60));
    EXPECT_EQ(avl_t_next(&tr), item(70));
    // 20 is stored already: the traverser moves onto the stored item and the table does not grow.
    EXPECT_EQ(avl_t_insert(&tr, t, item(20)), item(20));
    EXPECT_EQ(avl_t_next(&tr), item(25));
    // Returns the item that was stored before, here the same value.
    EXPECT_EQ(avl_t_replace(&tr, item(25)), item(25));

    // The copy was made before the insertions: it rebuilds its stack and still steps correctly.
    EXPECT_EQ(avl_t_next(&copy), item(90));
    EXPECT_EQ(avl_t_prev(&copy), item(80));
    EXPECT_EQ(avl_t_prev(&copy), item(70));
    // 60 was added after the copy was made, yet the copy finds it on its way back.
    EXPECT_EQ(avl_t_prev(&copy), item(60));
}

TEST_F(AvlTest, DeletingEveryItemDuringIterationVisitsEachOnce) {
    std::vector<intptr_t> values;
    for (intptr_t v = 1; v <= 200; ++v)
        values.push_back(v * 3);
    // Shuffled, so the insertion order gives no help to the sorted order expected below.
    std::shuffle(values.begin(), values.end(), std::mt19937(7));
    for (intptr_t v : values)
        avl_tree_insert(t, nullptr, item(v));

    std::vector<intptr_t> seen;
    avl_traverser tr;
    avl_tree_iter_init(t, &tr);
    for (void *p; seen.size() < 1000 && (p = avl_tree_next(t, &tr)) != nullptr;) {
        seen.push_back(value(p));
        EXPECT_EQ(avl_tree_cur(t, &tr), p);
        // Deleting through the traverser lets the walk continue: the next step must give the
        // successor of the deleted item even after rebalancing.
        ASSERT_EQ(avl_tree_delete(t, &tr, p), p);
    }
    std::sort(values.begin(), values.end());
    // seen is compared unsorted, so this checks the order of the visits and that none was missed
    // or repeated.
    EXPECT_EQ(seen, values);
    EXPECT_EQ(avl_tree_count(t), 0u);
    EXPECT_EQ(t->avl_root, nullptr);
}

TEST_F(AvlTest, DeletingSomeItemsDuringIterationKeepsTheRest) {
    for (intptr_t v = 1; v <= 100; ++v)
        avl_tree_insert(t, nullptr, item(v));
    std::vector<intptr_t> seen;
    avl_traverser tr;
    avl_tree_iter_init(t, &tr);
    for (void *p; seen.size() < 1000 && (p = avl_tree_next(t, &tr)) != nullptr;) {
        seen.push_back(value(p));
        // Keeps the multiples of 3, 33 of the 100 items, so steps after a deletion and plain steps
        // are mixed.
        if (value(p) % 3 != 0) avl_tree_delete(t, &tr, p);
    }
    // Visits are counted for kept and deleted items alike.
    EXPECT_EQ(seen.size(), 100u);
    std::vector<intptr_t> rest;
    for (intptr_t v = 3; v <= 100; v += 3)
        rest.push_back(v);
    EXPECT_EQ(walk_forward(t), rest);
    EXPECT_TRUE(is_valid_avl(t));
}

TEST_F(AvlTest, TreeInsertWithTraverserPositionsOnStoredItem) {
    fill({1, 5, 9});
    avl_traverser tr;
    // 5 is in the table already; the call must still place the traverser on it, so that the next
    // step gives 9.
    void **slot = avl_tree_insert(t, &tr, item(5));
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(*slot, item(5));
    EXPECT_EQ(avl_tree_next(t, &tr), item(9));
    slot = avl_tree_insert(t, &tr, item(7));
    ASSERT_NE(slot, nullptr);
    // 7 went in between 5 and 9, so a step back from it gives 5.
    EXPECT_EQ(avl_tree_prev(t, &tr), item(5));
    EXPECT_EQ(avl_tree_count(t), 4u);
}

struct Copied {
    // Number of boxes made and not yet destroyed. It is shared by the tests below, so each must
    // bring it back to 0 for the next.
    static inline int live = 0;
};

void *copy_boxed(void *p, void *) {
    ++Copied::live;
    return new intptr_t(*static_cast<intptr_t *>(p));
}

void destroy_boxed(void *p, void *) {
    --Copied::live;
    delete static_cast<intptr_t *>(p);
}

int compare_boxed(const void *a, const void *b, void *) {
    intptr_t x = *static_cast<const intptr_t *>(a), y = *static_cast<const intptr_t *>(b);
    return x < y ? -1 : x > y ? 1 : 0;
}

// Allocator that fails after a given number of blocks, to reach copy's recovery path.
struct LimitedAllocator {
    // Must stay the first member: alloc receives a pointer to base and casts it to the whole
    // struct.
    libavl_allocator base{alloc, release};
    int left = 0;
    static void *alloc(libavl_allocator *a, size_t size) {
        auto *self = reinterpret_cast<LimitedAllocator *>(a);
        // With left = 1 the first request succeeds and later ones fail, as the count goes on
        // falling below 0.
        return self->left-- > 0 ? std::malloc(size) : nullptr;
    }
    static void release(libavl_allocator *, void *block) { std::free(block); }
};

TEST(AvlCopy, CopiesShapeAndItemsAndRecoversFromFailure) {
    // Sized before the first insertion, since the table keeps pointers into it and growth would
    // move the elements.
    std::vector<intptr_t> storage(50);
    avl_table *org = avl_create(compare_boxed, nullptr, nullptr);
    ASSERT_NE(org, nullptr);
    for (size_t i = 0; i < storage.size(); ++i) {
        // Gives 50 different values, because 101 is prime and i stays below it; i = 3 gives 111 %
        // 101 = 10. The value is written before the probe, which compares through the pointer.
        storage[i] = static_cast<intptr_t>((i * 37) % 101);
        avl_probe(org, &storage[i]);
    }

    avl_table *dup = avl_copy(org, copy_boxed, destroy_boxed, nullptr);
    ASSERT_NE(dup, nullptr);
    EXPECT_EQ(dup->avl_count, org->avl_count);
    EXPECT_EQ(Copied::live, 50);
    intptr_t key = storage[10];
    void *found = avl_find(dup, &key);
    ASSERT_NE(found, nullptr);
    // The item is equal but lies at another address, so it was copied and not shared.
    EXPECT_NE(found, &storage[10]);
    EXPECT_EQ(dup->avl_root->avl_balance, org->avl_root->avl_balance);
    avl_destroy(dup, destroy_boxed);
    EXPECT_EQ(Copied::live, 0);

    // Shared items: the copy points at the original's items.
    dup = avl_copy(org, nullptr, nullptr, nullptr);
    ASSERT_NE(dup, nullptr);
    EXPECT_EQ(avl_find(dup, &key), &storage[10]);
    avl_destroy(dup, nullptr);

    // Running out of memory half way destroys what was made, copied items included.
    for (int limit : {0, 1, 20}) {
        LimitedAllocator limited;
        limited.left = limit;
        EXPECT_EQ(avl_copy(org, copy_boxed, destroy_boxed, &limited.base), nullptr);
        // Copies made before the failure must have gone through destroy_boxed.
        EXPECT_EQ(Copied::live, 0) << limit;
    }
    avl_destroy(org, nullptr);
}

TEST(AvlDestroy, PassesEveryItemToDestroyFunction) {
    avl_table *t = avl_create(compare_boxed, nullptr, nullptr);
    ASSERT_NE(t, nullptr);
    for (intptr_t v = 0; v < 30; ++v) {
        intptr_t x = v;
        // copy_boxed serves here to make the boxes. The values differ, so no box is turned away
        // and left without an owner.
        avl_probe(t, copy_boxed(&x, nullptr));
    }
    EXPECT_EQ(Copied::live, 30);
    avl_destroy(t, destroy_boxed);
    EXPECT_EQ(Copied::live, 0);

    // Neither a null table nor a null pointer to one may crash the call.
    avl_table *none = nullptr;
    avl_tree_destroy(&none);
    avl_tree_destroy(nullptr);
}

// Routes the default log into a file for the duration of a test.
class AvlLogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The test's name is part of the path, so tests running side by side do not write into one
        // file.
        path = std::string(VQX_TEST_BINARY_DIR) + "/test_avl_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".log";
        // Lines left by an aborted run would otherwise be found by the searches in the log.
        std::remove(path.c_str());
        sys_log_init(&log);
        ASSERT_EQ(sys_log_open(&log, path.c_str(), nullptr), 0);
        sys_log_set_level(&log, SYS_LOG_DEBUG);
        sys_log_set_default_first(&log);
        ASSERT_EQ(avl_tree_create(&t, compare_int), 0);
    }
    void TearDown() override {
        avl_tree_destroy(&t);
        // The default log is detached before it is closed, so that no later message goes to a
        // closed log.
        sys_log_set_default_first(nullptr);
        sys_log_close(&log);
        std::remove(path.c_str());
    }
    // Reads the file while the log is still open, so the tests rely on messages having been
    // written out by then.
    std::string logged() {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    sys_log_t log;
    std::string path;
    avl_table *t = nullptr;
};

TEST_F(AvlLogTest, NullArgumentsLogWarningAndReturnNeutral) {
    avl_traverser tr;
    avl_t_init(&tr, t);
    struct {
        const char *text;
        bool returned_null;
    } cases[] = {
        {"avl_find error", avl_find(t, nullptr) == nullptr},
        {"avl_probe error", avl_probe(nullptr, item(1)) == nullptr},
        {"avl_delete error", avl_delete(t, nullptr) == nullptr},
        {"avl_copy error", avl_copy(nullptr, nullptr, nullptr, nullptr) == nullptr},
        {"avl_t_first error", avl_t_first(nullptr, t) == nullptr},
        {"avl_t_last error", avl_t_last(&tr, nullptr) == nullptr},
        {"avl_t_find error", avl_t_find(&tr, t, nullptr) == nullptr},
        {"avl_t_insert error", avl_t_insert(&tr, t, nullptr) == nullptr},
        {"avl_t_copy error", avl_t_copy(&tr, nullptr) == nullptr},
        {"avl_t_next error", avl_t_next(nullptr) == nullptr},
        {"avl_t_prev error", avl_t_prev(nullptr) == nullptr},
        {"avl_t_cur error", avl_t_cur(nullptr) == nullptr},
        {"avl_t_replace error", avl_t_replace(&tr, item(1)) == nullptr},
    };
    // Returns nothing, so its log message is the only thing to check.
    avl_destroy(nullptr, nullptr);
    std::string text = logged();
    for (const auto &c : cases) {
        EXPECT_TRUE(c.returned_null) << c.text;
        EXPECT_NE(text.find(std::string("WRN avl: ") + c.text), std::string::npos) << c.text;
    }
    EXPECT_NE(text.find("avl_destroy error"), std::string::npos);
    // None of the refused calls may have stored an item.
    EXPECT_EQ(avl_tree_count(t), 0u);
}

TEST_F(AvlLogTest, TraverserWithoutTableGivesNullQuietly) {
    avl_traverser tr;
    avl_tree_iter_init(nullptr, &tr);
    EXPECT_EQ(avl_tree_next(nullptr, &tr), nullptr);
    EXPECT_EQ(avl_tree_prev(nullptr, &tr), nullptr);
    EXPECT_EQ(avl_tree_cur(nullptr, &tr), nullptr);
    // Unlike the null arguments above, a traverser without a table is an ordinary state and must
    // log nothing.
    EXPECT_EQ(logged(), "");
}

TEST_F(AvlLogTest, TooDeepAncestorStackIsRefused) {
    // Only a corrupted table is this deep: the root's right subtree is a chain of 40 left
    // children, so the successor of the root lies 41 levels down.
    auto *root = static_cast<avl_node *>(std::calloc(1, sizeof(avl_node)));
    root->avl_data = item(1000);
    avl_node *at = root;
    for (int i = 0; i < 40; ++i) {
        auto *n = static_cast<avl_node *>(std::calloc(1, sizeof(avl_node)));
        // The keys fall from 2000 to 1961, so the search order holds and only the depth is wrong.
        n->avl_data = item(2000 - i);
        // The first node goes to the right of the root, the others to the left of the node before.
        at->avl_link[at == root ? 1 : 0] = n;
        at = n;
    }
    t->avl_root = root;
    t->avl_count = 41;

    avl_traverser tr;
    // The root itself is found without any descent; the long way down starts with the next step.
    ASSERT_EQ(avl_t_find(&tr, t, item(1000)), item(1000));
    EXPECT_EQ(avl_t_next(&tr), nullptr);
    EXPECT_NE(logged().find("avl_t_next max_hight error"), std::string::npos);
    avl_destroy(t, nullptr);
    // The table is gone already; null keeps TearDown from destroying it a second time.
    t = nullptr;
}

} // namespace
