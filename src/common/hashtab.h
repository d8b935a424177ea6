// Chained hash table of key and value pointers with caller-supplied hash and equality functions.
//
// Keys are not copied: the caller keeps a key alive as long as its entry (a key may live inside
// its value). Values belong to the caller in mode 0; in mode 1 the table frees a value with
// free() when its entry is removed or cleared, so such values must come from malloc.
//
// Iteration: hashtab_iter_start, then hashtab_iterate until it returns false. The iterator has
// moved on before an entry is handed out, so the entry just returned may be removed.
//
// No locks: the table is protected by the lock of its owner.
#pragma once

#include <cstdint>

#define HASHTAB_DEFAULT_BUCKETS 127

// Key → hash value; default: the key's first 32-bit word.
typedef uint32_t hashtab_hash_func(const void *key);
// (stored key, key) → true when equal; default: the first 32-bit words are equal.
typedef bool hashtab_equal_func(const void *stored_key, const void *key);
typedef bool hashtab_predicate_func(void *value, void *argument);

struct hashtab_entry_t {
    uint32_t bucket;
    const void *key;
    void *value;
    hashtab_entry_t *next;
};

struct hashtab_t {
    int32_t mode;   // 1: removing an entry frees its value; 0: values are not freed
    uint32_t count; // insertions since the last clear; only tells an empty table
    uint32_t buckets_count;
    hashtab_entry_t **buckets;
    hashtab_hash_func *hash;
    hashtab_equal_func *equal;
};

// state: HASHTAB_ITER_START before the first entry, HASHTAB_ITER_NONE at the end, otherwise
// HASHTAB_ITER_AT with `entry` the next entry to hand out.
#define HASHTAB_ITER_START (-1)
#define HASHTAB_ITER_NONE 0
#define HASHTAB_ITER_AT 1

struct hashtab_iter_t {
    int32_t state;
    hashtab_entry_t *entry;
};

void hashtab_init(hashtab_t *table);
// 0, or 8 when memory runs out. bucket_count 0 and NULL functions take the defaults.
int hashtab_create(hashtab_t *table, int mode, uint32_t bucket_count, hashtab_hash_func *hash,
                   hashtab_equal_func *equal);
// An equal key already present keeps its value and gives 0. 8 when memory runs out, 120 when
// the table has not been created.
int hashtab_insert(hashtab_t *table, const void *key, void *value);
void *hashtab_find(const hashtab_t *table, const void *key);
void *hashtab_find_if(const hashtab_t *table, const void *key, hashtab_predicate_func *predicate,
                      void *argument);
// 0, or 87 when no key is equal.
int hashtab_remove(hashtab_t *table, const void *key);
void hashtab_clear(hashtab_t *table);
void hashtab_destroy(hashtab_t *table);

void hashtab_iter_start(const hashtab_t *table, hashtab_iter_t *iter);
bool hashtab_iterate(const hashtab_t *table, hashtab_iter_t *iter, const void **key, void **value);
