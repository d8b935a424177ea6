// Ordered set of item pointers in an AVL-balanced binary search tree, with the libavl 2.0
// programming interface, plus the engine's helpers (avl_tree_*) and avl_find_floor.
//
// The table owns its nodes, never its items: avl_destroy hands every item to the caller's
// destroy function, avl_tree_destroy leaves them alone. Items are never NULL and the table
// holds at most one of a set of items that compare equal.
//
// Calls with a NULL table, item or traverser where one is needed write a warning to the log
// ("avl" / "<function> error") and return NULL or 0 instead of asserting.
//
// No locks: each table is protected by the lock of its owner. A traverser notices changes made
// through other paths by the table's generation number and rebuilds its ancestor stack.
#pragma once

#include <cstddef>
#include <cstdint>

typedef int avl_comparison_func(const void *avl_a, const void *avl_b, void *avl_param);
typedef void avl_item_func(void *avl_item, void *avl_param);
typedef void *avl_copy_func(void *avl_item, void *avl_param);

struct libavl_allocator {
    void *(*libavl_malloc)(struct libavl_allocator *allocator, size_t size);
    void (*libavl_free)(struct libavl_allocator *allocator, void *block);
};

// malloc/free.
extern struct libavl_allocator avl_allocator_default;

// Deepest ancestor stack a traverser keeps; an AVL tree of this height holds millions of items.
#define AVL_MAX_HEIGHT 32

struct avl_node {
    struct avl_node *avl_link[2]; // [0] smaller items, [1] greater items
    void *avl_data;
    signed char avl_balance; // height(right) - height(left): -1, 0 or +1
};

struct avl_table {
    struct avl_node *avl_root;
    avl_comparison_func *avl_compare;
    void *avl_param;
    struct libavl_allocator *avl_alloc;
    uint32_t avl_count;
    uint32_t avl_generation; // bumped by every insertion and deletion
};

struct avl_traverser {
    struct avl_table *avl_table;
    struct avl_node *avl_node; // NULL before the first step or after the last
    struct avl_node *avl_stack[AVL_MAX_HEIGHT];
    uint32_t avl_height;
    uint32_t avl_generation;
};

typedef struct avl_table avl_table_t;
typedef struct avl_node avl_node_t;
typedef struct avl_traverser avl_traverser_t;

// libavl 2.0 interface.
struct avl_table *avl_create(avl_comparison_func *compare, void *param,
                             struct libavl_allocator *allocator);
struct avl_table *avl_copy(const struct avl_table *org, avl_copy_func *copy, avl_item_func *destroy,
                           struct libavl_allocator *allocator);
void avl_destroy(struct avl_table *table, avl_item_func *destroy);
void **avl_probe(struct avl_table *table, void *item);
void *avl_insert(struct avl_table *table, void *item);
void *avl_replace(struct avl_table *table, void *item);
void *avl_delete(struct avl_table *table, const void *item);
void *avl_find(const struct avl_table *table, const void *item);
void avl_assert_insert(struct avl_table *table, void *item);
void *avl_assert_delete(struct avl_table *table, void *item);

#define avl_count(table) ((size_t)(table)->avl_count)

void avl_t_init(struct avl_traverser *trav, struct avl_table *table);
void *avl_t_first(struct avl_traverser *trav, struct avl_table *table);
void *avl_t_last(struct avl_traverser *trav, struct avl_table *table);
void *avl_t_find(struct avl_traverser *trav, struct avl_table *table, void *item);
void *avl_t_insert(struct avl_traverser *trav, struct avl_table *table, void *item);
void *avl_t_copy(struct avl_traverser *trav, const struct avl_traverser *src);
void *avl_t_next(struct avl_traverser *trav);
void *avl_t_prev(struct avl_traverser *trav);
void *avl_t_cur(struct avl_traverser *trav);
void *avl_t_replace(struct avl_traverser *trav, void *new_item);

// Node of the greatest item not greater than `key`; NULL when every item is greater.
struct avl_node *avl_find_floor(const struct avl_table *table, const void *key);

// Engine helpers.
// A table with param NULL and the default allocator; 0, or 8 when out of memory.
int avl_tree_create(struct avl_table **table, avl_comparison_func *compare);
// With a traverser avl_t_insert (and the traverser on the stored item), else avl_probe.
void **avl_tree_insert(struct avl_table *table, struct avl_traverser *trav, void *item);
// With a traverser, steps it back one item first so that an avl_tree_next loop continues with
// the item after the deleted one.
void *avl_tree_delete(struct avl_table *table, struct avl_traverser *trav, const void *item);
// Frees the table and its nodes, not the items; sets *table to NULL.
void avl_tree_destroy(struct avl_table **table);
uint32_t avl_tree_count(const struct avl_table *table);
// With no table the traverser is cleared and the steps below return NULL.
void avl_tree_iter_init(struct avl_table *table, struct avl_traverser *trav);
void *avl_tree_cur(struct avl_table *table, struct avl_traverser *trav);
void *avl_tree_next(struct avl_table *table, struct avl_traverser *trav);
void *avl_tree_prev(struct avl_table *table, struct avl_traverser *trav);
