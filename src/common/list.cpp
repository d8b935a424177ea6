#include "common/list.h"

#include <cstdlib>
#include <cstring>

namespace {

list_node_t *new_node(void *item) {
    auto *node = static_cast<list_node_t *>(std::malloc(sizeof(list_node_t)));
    if (node != nullptr) {
        node->next = nullptr;
        node->prev = nullptr;
        node->data = item;
    }
    return node;
}

void link_after(list_t *list, list_node_t *at, list_node_t *node) {
    node->prev = at;
    node->next = at->next;
    if (at->next != nullptr)
        at->next->prev = node;
    else
        list->tail = node;
    at->next = node;
    ++list->count;
}

void link_before(list_t *list, list_node_t *at, list_node_t *node) {
    node->next = at;
    node->prev = at->prev;
    if (at->prev != nullptr)
        at->prev->next = node;
    else
        list->head = node;
    at->prev = node;
    ++list->count;
}

} // namespace

void list_zero(list_t *list) {
    list->head = nullptr;
    list->tail = nullptr;
    list->count = 0;
    list->owns = 0;
}

void list_init(list_t *list, bool owns) {
    list_zero(list);
    list->owns = owns ? 1 : 0;
}

void list_clear(list_t *list) {
    list_node_t *node = list->head;
    while (node != nullptr) {
        list_node_t *next = node->next;
        if (list->owns) std::free(node->data);
        std::free(node);
        node = next;
    }
    list->head = nullptr;
    list->tail = nullptr;
    list->count = 0;
}

void list_destroy(list_t *list) {
    list_clear(list);
    list_zero(list);
}

list_node_t *list_append(list_t *list, void *item) {
    if (list->tail != nullptr) return list_insert_after(list, list->tail, item);
    list_node_t *node = new_node(item);
    if (node == nullptr) return nullptr;
    list->head = list->tail = node;
    list->count = 1;
    return node;
}

list_node_t *list_prepend(list_t *list, void *item) {
    if (list->head != nullptr) return list_insert_before(list, list->head, item);
    return list_append(list, item);
}

list_node_t *list_insert_after(list_t *list, list_node_t *node, void *item) {
    if (node == nullptr) return list_append(list, item);
    list_node_t *added = new_node(item);
    if (added != nullptr) link_after(list, node, added);
    return added;
}

list_node_t *list_insert_before(list_t *list, list_node_t *node, void *item) {
    if (node == nullptr) return list_prepend(list, item);
    list_node_t *added = new_node(item);
    if (added != nullptr) link_before(list, node, added);
    return added;
}

bool list_append_list(list_t *list, const list_t *other) {
    // Bounded by the count taken at the start, so appending a list to itself terminates.
    list_node_t *node = other->head;
    for (uint32_t n = other->count; n > 0 && node != nullptr; --n, node = node->next) {
        if (list_append(list, node->data) == nullptr) return false;
    }
    return true;
}

bool list_prepend_list(list_t *list, const list_t *other) {
    // Inserting each item before the old head (or at the end of an empty list) keeps the other
    // list's order.
    list_node_t *old_head = list->head;
    list_node_t *node = other->head;
    for (uint32_t n = other->count; n > 0 && node != nullptr; --n, node = node->next) {
        list_node_t *added = old_head != nullptr ? list_insert_before(list, old_head, node->data)
                                                 : list_append(list, node->data);
        if (added == nullptr) return false;
    }
    return true;
}

bool list_copy_items(const list_t *from, list_t *to, size_t size) {
    for (list_node_t *node = from->head; node != nullptr; node = node->next) {
        void *copy = std::malloc(size != 0 ? size : 1);
        if (copy == nullptr) return false;
        if (size != 0 && node->data != nullptr)
            std::memcpy(copy, node->data, size);
        else if (size != 0)
            std::memset(copy, 0, size);
        if (list_append(to, copy) == nullptr) {
            std::free(copy);
            return false;
        }
    }
    return true;
}

uint32_t list_count(const list_t *list) {
    return list->count;
}

list_node_t *list_first(const list_t *list) {
    return list->head;
}

list_node_t *list_last(const list_t *list) {
    return list->tail;
}

void *list_first_data(const list_t *list) {
    return list->head != nullptr ? list->head->data : nullptr;
}

void *list_last_data(const list_t *list) {
    return list->tail != nullptr ? list->tail->data : nullptr;
}

void *list_node_data(const list_t *, const list_node_t *node) {
    return node != nullptr ? node->data : nullptr;
}

void list_node_set_data(list_t *, list_node_t *node, void *item) {
    if (node != nullptr) node->data = item;
}

list_node_t *list_node_next(const list_t *, const list_node_t *node) {
    return node != nullptr ? node->next : nullptr;
}

list_node_t *list_node_prev(const list_t *, const list_node_t *node) {
    return node != nullptr ? node->prev : nullptr;
}

void *list_next(const list_t *, list_node_t **iterator) {
    list_node_t *node = *iterator;
    if (node == nullptr) return nullptr;
    *iterator = node->next;
    return node->data;
}

void *list_prev(const list_t *, list_node_t **iterator) {
    list_node_t *node = *iterator;
    if (node == nullptr) return nullptr;
    *iterator = node->prev;
    return node->data;
}

void *list_get_at(const list_t *list, uint32_t index) {
    if (index >= list->count) return nullptr;
    list_node_t *node = list->head;
    while (index-- > 0 && node != nullptr)
        node = node->next;
    return node != nullptr ? node->data : nullptr;
}

list_node_t *list_find_node(const list_t *list, const list_node_t *start, const void *item) {
    if (item == nullptr) return nullptr;
    list_node_t *node = start != nullptr ? start->next : list->head;
    for (; node != nullptr; node = node->next) {
        if (node->data == item) return node;
    }
    return nullptr;
}

void list_remove_node(list_t *list, list_node_t *node) {
    if (node == nullptr) return;
    if (node->prev != nullptr)
        node->prev->next = node->next;
    else
        list->head = node->next;
    if (node->next != nullptr)
        node->next->prev = node->prev;
    else
        list->tail = node->prev;
    --list->count;
    if (list->owns) std::free(node->data);
    std::free(node);
}

bool list_remove_first(list_t *list) {
    if (list->head == nullptr) return false;
    list_remove_node(list, list->head);
    return true;
}

bool list_remove_last(list_t *list) {
    if (list->tail == nullptr) return false;
    list_remove_node(list, list->tail);
    return true;
}
