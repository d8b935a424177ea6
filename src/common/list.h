// Doubly linked list of untyped item pointers: the general container of the system.
//
// A list may own its items: then removing a node (or clearing the list) also frees the item with
// free(), so owned items must come from malloc/calloc/realloc. A non-owning list never touches
// its items. Nodes are always owned by the list.
//
// Iteration: node = list_first(l); while (node) { item = list_next(l, &node); ... }. list_next
// has already moved the iterator when the item is handed out, so the node of the current item
// may be removed inside the loop.
//
// No locks: a list is protected by the lock of the object that holds it.
#pragma once

#include <cstddef>
#include <cstdint>

struct list_node_t {
    list_node_t *next;
    list_node_t *prev;
    void *data;
};

struct list_t {
    list_node_t *head;
    list_node_t *tail;
    uint32_t count;
    uint8_t owns; // when set, removing a node frees its item with free()
};

void list_zero(list_t *list);
void list_init(list_t *list, bool owns);
void list_clear(list_t *list);
void list_destroy(list_t *list);

// The adding functions return the new node, or NULL when memory runs out (the list unchanged).
list_node_t *list_append(list_t *list, void *item);
list_node_t *list_prepend(list_t *list, void *item);
list_node_t *list_insert_after(list_t *list, list_node_t *node, void *item);
list_node_t *list_insert_before(list_t *list, list_node_t *node, void *item);

// Item pointers are shared, not copied. On an allocation failure the items added so far stay.
bool list_append_list(list_t *list, const list_t *other);
bool list_prepend_list(list_t *list, const list_t *other);
// Appends to `to` a malloc'ed copy of `size` bytes of every item of `from`.
bool list_copy_items(const list_t *from, list_t *to, size_t size);

uint32_t list_count(const list_t *list);
list_node_t *list_first(const list_t *list);
list_node_t *list_last(const list_t *list);
void *list_first_data(const list_t *list);
void *list_last_data(const list_t *list);
void *list_node_data(const list_t *list, const list_node_t *node);
void list_node_set_data(list_t *list, list_node_t *node, void *item);
list_node_t *list_node_next(const list_t *list, const list_node_t *node);
list_node_t *list_node_prev(const list_t *list, const list_node_t *node);

// Return the item at *iterator and move *iterator to the next (previous) node.
void *list_next(const list_t *list, list_node_t **iterator);
void *list_prev(const list_t *list, list_node_t **iterator);

void *list_get_at(const list_t *list, uint32_t index);
// First node after `start` (or from the head when start is NULL) holding exactly `item`.
list_node_t *list_find_node(const list_t *list, const list_node_t *start, const void *item);

void list_remove_node(list_t *list, list_node_t *node);
bool list_remove_first(list_t *list);
bool list_remove_last(list_t *list);
