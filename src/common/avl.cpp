#include "common/avl.h"

#include <cstdlib>
#include <cstring>

#include "common/log.h"
#include "common/sys/error.h"

namespace {

// Level 4 (warning) under the module name "avl"; the text names the function that was misused.
void avl_warn(const char *what) {
    sys_log_print(nullptr, SYS_LOG_WARNING, "avl", "%s", what);
}

void *default_malloc(struct libavl_allocator *, size_t size) {
    return std::malloc(size);
}

void default_free(struct libavl_allocator *, void *block) {
    std::free(block);
}

// Internal path arrays. The height of an AVL tree with 2^32 nodes stays below 48, so these never
// overflow; the traverser's public stack is the smaller AVL_MAX_HEIGHT of the interface.
constexpr int path_max = 64;

int cmp_items(const struct avl_table *t, const void *a, const void *b) {
    return t->avl_compare(a, b, t->avl_param);
}

// Pushes an ancestor; a stack deeper than AVL_MAX_HEIGHT only comes from a corrupted tree.
bool trav_push(struct avl_traverser *trav, struct avl_node *node, const char *error_text) {
    if (trav->avl_height >= AVL_MAX_HEIGHT) {
        avl_warn(error_text);
        return false;
    }
    trav->avl_stack[trav->avl_height++] = node;
    return true;
}

void trav_refresh(struct avl_traverser *trav) {
    if (trav == nullptr || trav->avl_table == nullptr) {
        avl_warn("trav_refresh error");
        return;
    }
    struct avl_table *table = trav->avl_table;
    trav->avl_generation = table->avl_generation;
    trav->avl_height = 0;
    struct avl_node *node = trav->avl_node;
    if (node == nullptr) return;
    struct avl_node *i = table->avl_root;
    while (i != node) {
        // A current node that cannot be reached from the root (a corrupted table) resets the
        // traverser instead of walking off the tree.
        if (i == nullptr || trav->avl_height >= AVL_MAX_HEIGHT) {
            avl_warn("trav_refresh error");
            trav->avl_node = nullptr;
            trav->avl_height = 0;
            return;
        }
        trav->avl_stack[trav->avl_height++] = i;
        i = i->avl_link[cmp_items(table, node->avl_data, i->avl_data) > 0];
    }
}

// Rotations after an insertion made y's balance +-2; returns the new root of y's subtree.
struct avl_node *rebalance_insert(struct avl_node *y) {
    struct avl_node *w;
    if (y->avl_balance == -2) {
        struct avl_node *x = y->avl_link[0];
        if (x->avl_balance == -1) {
            w = x;
            y->avl_link[0] = x->avl_link[1];
            x->avl_link[1] = y;
            x->avl_balance = y->avl_balance = 0;
        } else {
            w = x->avl_link[1];
            x->avl_link[1] = w->avl_link[0];
            w->avl_link[0] = x;
            y->avl_link[0] = w->avl_link[1];
            w->avl_link[1] = y;
            if (w->avl_balance == -1) {
                x->avl_balance = 0;
                y->avl_balance = +1;
            } else if (w->avl_balance == 0) {
                x->avl_balance = y->avl_balance = 0;
            } else {
                x->avl_balance = -1;
                y->avl_balance = 0;
            }
            w->avl_balance = 0;
        }
    } else {
        struct avl_node *x = y->avl_link[1];
        if (x->avl_balance == +1) {
            w = x;
            y->avl_link[1] = x->avl_link[0];
            x->avl_link[0] = y;
            x->avl_balance = y->avl_balance = 0;
        } else {
            w = x->avl_link[0];
            x->avl_link[0] = w->avl_link[1];
            w->avl_link[1] = x;
            y->avl_link[1] = w->avl_link[0];
            w->avl_link[0] = y;
            if (w->avl_balance == +1) {
                x->avl_balance = 0;
                y->avl_balance = -1;
            } else if (w->avl_balance == 0) {
                x->avl_balance = y->avl_balance = 0;
            } else {
                x->avl_balance = +1;
                y->avl_balance = 0;
            }
            w->avl_balance = 0;
        }
    }
    return w;
}

void destroy_nodes(struct avl_table *table, avl_item_func *destroy, bool items) {
    // Rotating every left child up flattens the tree into a right spine that is freed on the way,
    // without recursion or a stack.
    struct avl_node *q;
    for (struct avl_node *p = table->avl_root; p != nullptr; p = q) {
        if (p->avl_link[0] == nullptr) {
            q = p->avl_link[1];
            if (items && destroy != nullptr && p->avl_data != nullptr)
                destroy(p->avl_data, table->avl_param);
            table->avl_alloc->libavl_free(table->avl_alloc, p);
        } else {
            q = p->avl_link[0];
            p->avl_link[0] = q->avl_link[1];
            q->avl_link[1] = p;
        }
    }
    table->avl_root = nullptr;
}

// Copies the subtree under `src` into `*dst`; on failure *dst holds what was made so far, with
// every node's item set (a node whose item could not be copied is not linked).
bool copy_subtree(struct avl_table *to, const struct avl_node *src, struct avl_node **dst,
                  avl_copy_func *copy) {
    *dst = nullptr;
    if (src == nullptr) return true;
    auto *n = static_cast<struct avl_node *>(
        to->avl_alloc->libavl_malloc(to->avl_alloc, sizeof(struct avl_node)));
    if (n == nullptr) return false;
    n->avl_link[0] = n->avl_link[1] = nullptr;
    n->avl_balance = src->avl_balance;
    if (copy == nullptr) {
        n->avl_data = src->avl_data;
    } else {
        n->avl_data = copy(src->avl_data, to->avl_param);
        if (n->avl_data == nullptr) {
            to->avl_alloc->libavl_free(to->avl_alloc, n);
            return false;
        }
    }
    *dst = n;
    ++to->avl_count;
    return copy_subtree(to, src->avl_link[0], &n->avl_link[0], copy) &&
           copy_subtree(to, src->avl_link[1], &n->avl_link[1], copy);
}

} // namespace

struct libavl_allocator avl_allocator_default = {default_malloc, default_free};

struct avl_table *avl_create(avl_comparison_func *compare, void *param,
                             struct libavl_allocator *allocator) {
    if (compare == nullptr) {
        avl_warn("avl_create error");
        return nullptr;
    }
    if (allocator == nullptr) allocator = &avl_allocator_default;
    auto *table =
        static_cast<struct avl_table *>(allocator->libavl_malloc(allocator, sizeof(avl_table)));
    if (table == nullptr) return nullptr;
    table->avl_root = nullptr;
    table->avl_compare = compare;
    table->avl_param = param;
    table->avl_alloc = allocator;
    table->avl_count = 0;
    table->avl_generation = 0;
    return table;
}

void **avl_probe(struct avl_table *table, void *item) {
    if (table == nullptr || item == nullptr) {
        avl_warn("avl_probe error");
        return nullptr;
    }
    // A head node stands above the root so that the root's slot is a link like any other.
    struct avl_node head {};
    head.avl_link[0] = table->avl_root;

    struct avl_node *z = &head;           // parent of y
    struct avl_node *y = table->avl_root; // deepest node on the path with a nonzero balance
    unsigned char da[path_max];           // directions taken from y downwards
    int k = 0;
    int dir = 0;
    struct avl_node *q = &head;
    for (struct avl_node *p = y; p != nullptr; q = p, p = p->avl_link[dir]) {
        int cmp = cmp_items(table, item, p->avl_data);
        if (cmp == 0) return &p->avl_data;
        if (p->avl_balance != 0) {
            z = q;
            y = p;
            k = 0;
        }
        if (k >= path_max) {
            avl_warn("avl_probe error");
            return nullptr;
        }
        dir = cmp > 0;
        da[k++] = static_cast<unsigned char>(dir);
    }

    auto *n = static_cast<struct avl_node *>(
        table->avl_alloc->libavl_malloc(table->avl_alloc, sizeof(struct avl_node)));
    if (n == nullptr) return nullptr;
    n->avl_link[0] = n->avl_link[1] = nullptr;
    n->avl_data = item;
    n->avl_balance = 0;
    q->avl_link[dir] = n;
    ++table->avl_count;
    ++table->avl_generation;

    if (y != nullptr) {
        // Only the nodes from y down had balance 0 before; each now leans towards the new node.
        k = 0;
        for (struct avl_node *p = y; p != n; p = p->avl_link[da[k]], ++k)
            p->avl_balance += da[k] == 0 ? -1 : +1;
        if (y->avl_balance == -2 || y->avl_balance == +2)
            z->avl_link[y != z->avl_link[0]] = rebalance_insert(y);
    }
    table->avl_root = head.avl_link[0];
    return &n->avl_data;
}

void *avl_insert(struct avl_table *table, void *item) {
    void **p = avl_probe(table, item);
    return p == nullptr || *p == item ? nullptr : *p;
}

void *avl_replace(struct avl_table *table, void *item) {
    void **p = avl_probe(table, item);
    if (p == nullptr || *p == item) return nullptr;
    void *old = *p;
    *p = item;
    return old;
}

void *avl_delete(struct avl_table *table, const void *item) {
    if (table == nullptr || item == nullptr) {
        avl_warn("avl_delete error");
        return nullptr;
    }
    struct avl_node head {};
    head.avl_link[0] = table->avl_root;

    struct avl_node *pa[path_max]; // nodes on the path, pa[0] the head
    unsigned char da[path_max];    // direction taken from each
    int k = 0;
    struct avl_node *p = &head;
    for (int cmp = -1; cmp != 0; cmp = cmp_items(table, item, p->avl_data)) {
        int dir = cmp > 0;
        if (k >= path_max - 1) {
            avl_warn("avl_delete error");
            return nullptr;
        }
        pa[k] = p;
        da[k++] = static_cast<unsigned char>(dir);
        p = p->avl_link[dir];
        if (p == nullptr) return nullptr;
    }
    void *found = p->avl_data;

    if (p->avl_link[1] == nullptr) {
        pa[k - 1]->avl_link[da[k - 1]] = p->avl_link[0];
    } else {
        struct avl_node *r = p->avl_link[1];
        if (r->avl_link[0] == nullptr) {
            r->avl_link[0] = p->avl_link[0];
            r->avl_balance = p->avl_balance;
            pa[k - 1]->avl_link[da[k - 1]] = r;
            da[k] = 1;
            pa[k++] = r;
        } else {
            // Move p's in-order successor s into p's place; the path records s where p was.
            struct avl_node *s;
            int j = k++;
            for (;;) {
                if (k >= path_max) {
                    avl_warn("avl_delete error");
                    table->avl_root = head.avl_link[0];
                    return nullptr;
                }
                da[k] = 0;
                pa[k++] = r;
                s = r->avl_link[0];
                if (s->avl_link[0] == nullptr) break;
                r = s;
            }
            s->avl_link[0] = p->avl_link[0];
            r->avl_link[0] = s->avl_link[1];
            s->avl_link[1] = p->avl_link[1];
            s->avl_balance = p->avl_balance;
            pa[j - 1]->avl_link[da[j - 1]] = s;
            da[j] = 1;
            pa[j] = s;
        }
    }
    table->avl_alloc->libavl_free(table->avl_alloc, p);

    // Walk back up while the subtree on the path got shorter.
    while (--k > 0) {
        struct avl_node *y = pa[k];
        if (da[k] == 0) {
            ++y->avl_balance;
            if (y->avl_balance == +1) break;
            if (y->avl_balance == +2) {
                struct avl_node *x = y->avl_link[1];
                if (x->avl_balance == -1) {
                    struct avl_node *w = x->avl_link[0];
                    x->avl_link[0] = w->avl_link[1];
                    w->avl_link[1] = x;
                    y->avl_link[1] = w->avl_link[0];
                    w->avl_link[0] = y;
                    if (w->avl_balance == +1) {
                        x->avl_balance = 0;
                        y->avl_balance = -1;
                    } else if (w->avl_balance == 0) {
                        x->avl_balance = y->avl_balance = 0;
                    } else {
                        x->avl_balance = +1;
                        y->avl_balance = 0;
                    }
                    w->avl_balance = 0;
                    pa[k - 1]->avl_link[da[k - 1]] = w;
                } else {
                    y->avl_link[1] = x->avl_link[0];
                    x->avl_link[0] = y;
                    pa[k - 1]->avl_link[da[k - 1]] = x;
                    if (x->avl_balance == 0) {
                        x->avl_balance = -1;
                        y->avl_balance = +1;
                        break;
                    }
                    x->avl_balance = y->avl_balance = 0;
                }
            }
        } else {
            --y->avl_balance;
            if (y->avl_balance == -1) break;
            if (y->avl_balance == -2) {
                struct avl_node *x = y->avl_link[0];
                if (x->avl_balance == +1) {
                    struct avl_node *w = x->avl_link[1];
                    x->avl_link[1] = w->avl_link[0];
                    w->avl_link[0] = x;
                    y->avl_link[0] = w->avl_link[1];
                    w->avl_link[1] = y;
                    if (w->avl_balance == -1) {
                        x->avl_balance = 0;
                        y->avl_balance = +1;
                    } else if (w->avl_balance == 0) {
                        x->avl_balance = y->avl_balance = 0;
                    } else {
                        x->avl_balance = -1;
                        y->avl_balance = 0;
                    }
                    w->avl_balance = 0;
                    pa[k - 1]->avl_link[da[k - 1]] = w;
                } else {
                    y->avl_link[0] = x->avl_link[1];
                    x->avl_link[1] = y;
                    pa[k - 1]->avl_link[da[k - 1]] = x;
                    if (x->avl_balance == 0) {
                        x->avl_balance = +1;
                        y->avl_balance = -1;
                        break;
                    }
                    x->avl_balance = y->avl_balance = 0;
                }
            }
        }
    }
    table->avl_root = head.avl_link[0];
    --table->avl_count;
    ++table->avl_generation;
    return found;
}

void *avl_find(const struct avl_table *table, const void *item) {
    if (table == nullptr || item == nullptr) {
        avl_warn("avl_find error");
        return nullptr;
    }
    for (struct avl_node *p = table->avl_root; p != nullptr;) {
        int cmp = cmp_items(table, item, p->avl_data);
        if (cmp == 0) return p->avl_data;
        p = p->avl_link[cmp > 0];
    }
    return nullptr;
}

struct avl_node *avl_find_floor(const struct avl_table *table, const void *key) {
    if (table == nullptr || key == nullptr) {
        avl_warn("avl_find error");
        return nullptr;
    }
    struct avl_node *best = nullptr;
    for (struct avl_node *p = table->avl_root; p != nullptr;) {
        int cmp = cmp_items(table, key, p->avl_data);
        if (cmp == 0) return p;
        if (cmp > 0) {
            best = p;
            p = p->avl_link[1];
        } else {
            p = p->avl_link[0];
        }
    }
    return best;
}

void avl_assert_insert(struct avl_table *table, void *item) {
    void **p = avl_probe(table, item);
    if (p == nullptr || *p != item) avl_warn("avl_assert_insert error");
}

void *avl_assert_delete(struct avl_table *table, void *item) {
    void *found = avl_delete(table, item);
    if (found == nullptr) avl_warn("avl_assert_delete error");
    return found;
}

struct avl_table *avl_copy(const struct avl_table *org, avl_copy_func *copy, avl_item_func *destroy,
                           struct libavl_allocator *allocator) {
    if (org == nullptr) {
        avl_warn("avl_copy error");
        return nullptr;
    }
    struct avl_table *to = avl_create(org->avl_compare, org->avl_param,
                                      allocator != nullptr ? allocator : org->avl_alloc);
    if (to == nullptr) return nullptr;
    if (!copy_subtree(to, org->avl_root, &to->avl_root, copy)) {
        // Shared items still belong to the original table: only items made by the copy function
        // go to the destroy function.
        destroy_nodes(to, destroy, copy != nullptr);
        to->avl_alloc->libavl_free(to->avl_alloc, to);
        return nullptr;
    }
    return to;
}

void avl_destroy(struct avl_table *table, avl_item_func *destroy) {
    if (table == nullptr) {
        avl_warn("avl_destroy error");
        return;
    }
    destroy_nodes(table, destroy, true);
    table->avl_alloc->libavl_free(table->avl_alloc, table);
}

void avl_t_init(struct avl_traverser *trav, struct avl_table *table) {
    if (trav == nullptr) return;
    trav->avl_table = table;
    trav->avl_node = nullptr;
    trav->avl_height = 0;
    trav->avl_generation = table != nullptr ? table->avl_generation : 0;
}

void *avl_t_first(struct avl_traverser *trav, struct avl_table *table) {
    if (trav == nullptr || table == nullptr) {
        avl_warn("avl_t_first error");
        return nullptr;
    }
    avl_t_init(trav, table);
    struct avl_node *x = table->avl_root;
    if (x != nullptr) {
        while (x->avl_link[0] != nullptr) {
            if (trav->avl_height >= AVL_MAX_HEIGHT) {
                avl_warn("avl_t_first error");
                avl_t_init(trav, table);
                return nullptr;
            }
            trav->avl_stack[trav->avl_height++] = x;
            x = x->avl_link[0];
        }
    }
    trav->avl_node = x;
    return x != nullptr ? x->avl_data : nullptr;
}

void *avl_t_last(struct avl_traverser *trav, struct avl_table *table) {
    if (trav == nullptr || table == nullptr) {
        avl_warn("avl_t_last error");
        return nullptr;
    }
    avl_t_init(trav, table);
    struct avl_node *x = table->avl_root;
    if (x != nullptr) {
        while (x->avl_link[1] != nullptr) {
            if (trav->avl_height >= AVL_MAX_HEIGHT) {
                avl_warn("avl_t_last error");
                avl_t_init(trav, table);
                return nullptr;
            }
            trav->avl_stack[trav->avl_height++] = x;
            x = x->avl_link[1];
        }
    }
    trav->avl_node = x;
    return x != nullptr ? x->avl_data : nullptr;
}

void *avl_t_find(struct avl_traverser *trav, struct avl_table *table, void *item) {
    if (trav == nullptr || table == nullptr || item == nullptr) {
        avl_warn("avl_t_find error");
        return nullptr;
    }
    avl_t_init(trav, table);
    for (struct avl_node *p = table->avl_root; p != nullptr;) {
        int cmp = cmp_items(table, item, p->avl_data);
        if (cmp == 0) {
            trav->avl_node = p;
            return p->avl_data;
        }
        if (trav->avl_height >= AVL_MAX_HEIGHT) {
            avl_warn("avl_t_find error");
            break;
        }
        trav->avl_stack[trav->avl_height++] = p;
        p = p->avl_link[cmp > 0];
    }
    avl_t_init(trav, table);
    return nullptr;
}

void *avl_t_insert(struct avl_traverser *trav, struct avl_table *table, void *item) {
    if (trav == nullptr || table == nullptr || item == nullptr) {
        avl_warn("avl_t_insert error");
        return nullptr;
    }
    void **p = avl_probe(table, item);
    if (p == nullptr) {
        avl_t_init(trav, table);
        return nullptr;
    }
    // Position on the stored item (which may be an earlier equal one) with a fresh stack.
    return avl_t_find(trav, table, *p);
}

void *avl_t_copy(struct avl_traverser *trav, const struct avl_traverser *src) {
    if (trav == nullptr || src == nullptr) {
        avl_warn("avl_t_copy error");
        return nullptr;
    }
    if (trav != src) {
        trav->avl_table = src->avl_table;
        trav->avl_node = src->avl_node;
        trav->avl_generation = src->avl_generation;
        trav->avl_height = src->avl_height <= AVL_MAX_HEIGHT ? src->avl_height : 0;
        std::memcpy(trav->avl_stack, src->avl_stack, sizeof(trav->avl_stack[0]) * trav->avl_height);
    }
    return trav->avl_node != nullptr ? trav->avl_node->avl_data : nullptr;
}

void *avl_t_next(struct avl_traverser *trav) {
    if (trav == nullptr || trav->avl_table == nullptr) {
        avl_warn("avl_t_next error");
        return nullptr;
    }
    if (trav->avl_generation != trav->avl_table->avl_generation) trav_refresh(trav);
    struct avl_node *x = trav->avl_node;
    if (x == nullptr) return avl_t_first(trav, trav->avl_table);
    if (x->avl_link[1] != nullptr) {
        // The successor is the leftmost node of the right subtree.
        if (!trav_push(trav, x, "avl_t_next max_hight error")) return nullptr;
        x = x->avl_link[1];
        while (x->avl_link[0] != nullptr) {
            if (!trav_push(trav, x, "avl_t_next max_hight error")) return nullptr;
            x = x->avl_link[0];
        }
    } else {
        struct avl_node *y;
        do {
            if (trav->avl_height == 0) {
                trav->avl_node = nullptr;
                return nullptr;
            }
            y = x;
            x = trav->avl_stack[--trav->avl_height];
        } while (y == x->avl_link[1]);
    }
    trav->avl_node = x;
    return x->avl_data;
}

void *avl_t_prev(struct avl_traverser *trav) {
    if (trav == nullptr || trav->avl_table == nullptr) {
        avl_warn("avl_t_prev error");
        return nullptr;
    }
    if (trav->avl_generation != trav->avl_table->avl_generation) trav_refresh(trav);
    struct avl_node *x = trav->avl_node;
    if (x == nullptr) return avl_t_last(trav, trav->avl_table);
    if (x->avl_link[0] != nullptr) {
        if (!trav_push(trav, x, "avl_t_prev max_hight error")) return nullptr;
        x = x->avl_link[0];
        while (x->avl_link[1] != nullptr) {
            if (!trav_push(trav, x, "avl_t_prev max_hight error")) return nullptr;
            x = x->avl_link[1];
        }
    } else {
        struct avl_node *y;
        do {
            if (trav->avl_height == 0) {
                trav->avl_node = nullptr;
                return nullptr;
            }
            y = x;
            x = trav->avl_stack[--trav->avl_height];
        } while (y == x->avl_link[0]);
    }
    trav->avl_node = x;
    return x->avl_data;
}

void *avl_t_cur(struct avl_traverser *trav) {
    if (trav == nullptr) {
        avl_warn("avl_t_cur error");
        return nullptr;
    }
    return trav->avl_node != nullptr ? trav->avl_node->avl_data : nullptr;
}

void *avl_t_replace(struct avl_traverser *trav, void *new_item) {
    if (trav == nullptr || trav->avl_node == nullptr || new_item == nullptr) {
        avl_warn("avl_t_replace error");
        return nullptr;
    }
    void *old = trav->avl_node->avl_data;
    trav->avl_node->avl_data = new_item;
    return old;
}

int avl_tree_create(struct avl_table **table, avl_comparison_func *compare) {
    if (table == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    *table = avl_create(compare, nullptr, nullptr);
    return *table != nullptr ? 0 : SYS_ERROR_NOT_ENOUGH_MEMORY;
}

void **avl_tree_insert(struct avl_table *table, struct avl_traverser *trav, void *item) {
    if (trav == nullptr) return avl_probe(table, item);
    if (avl_t_insert(trav, table, item) == nullptr) return nullptr;
    return &trav->avl_node->avl_data;
}

void *avl_tree_delete(struct avl_table *table, struct avl_traverser *trav, const void *item) {
    if (trav != nullptr && trav->avl_table != nullptr) avl_t_prev(trav);
    return avl_delete(table, item);
}

void avl_tree_destroy(struct avl_table **table) {
    if (table == nullptr || *table == nullptr) return;
    avl_destroy(*table, nullptr);
    *table = nullptr;
}

uint32_t avl_tree_count(const struct avl_table *table) {
    return table != nullptr ? table->avl_count : 0;
}

void avl_tree_iter_init(struct avl_table *table, struct avl_traverser *trav) {
    if (trav == nullptr) return;
    if (table == nullptr) {
        std::memset(trav, 0, sizeof(*trav));
        return;
    }
    avl_t_init(trav, table);
}

void *avl_tree_cur(struct avl_table *, struct avl_traverser *trav) {
    if (trav == nullptr || trav->avl_table == nullptr) return nullptr;
    return avl_t_cur(trav);
}

void *avl_tree_next(struct avl_table *, struct avl_traverser *trav) {
    if (trav == nullptr || trav->avl_table == nullptr) return nullptr;
    return avl_t_next(trav);
}

void *avl_tree_prev(struct avl_table *, struct avl_traverser *trav) {
    if (trav == nullptr || trav->avl_table == nullptr) return nullptr;
    return avl_t_prev(trav);
}
