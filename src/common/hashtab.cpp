#include "common/hashtab.h"

#include <cstdlib>
#include <cstring>

#include "common/sys/error.h"

namespace {

uint32_t first_word(const void *key) {
    uint32_t word;
    std::memcpy(&word, key, sizeof(word));
    return word;
}

uint32_t default_hash(const void *key) {
    return first_word(key);
}

bool default_equal(const void *stored_key, const void *key) {
    return first_word(stored_key) == first_word(key);
}

hashtab_entry_t *find_entry(const hashtab_t *table, const void *key) {
    if (table->buckets == nullptr) return nullptr;
    uint32_t bucket = table->hash(key) % table->buckets_count;
    for (hashtab_entry_t *e = table->buckets[bucket]; e != nullptr; e = e->next) {
        if (table->equal(e->key, key)) return e;
    }
    return nullptr;
}

hashtab_entry_t *first_from(const hashtab_t *table, uint32_t bucket) {
    for (; bucket < table->buckets_count; ++bucket) {
        if (table->buckets[bucket] != nullptr) return table->buckets[bucket];
    }
    return nullptr;
}

} // namespace

void hashtab_init(hashtab_t *table) {
    table->mode = 0;
    table->count = 0;
    table->buckets_count = HASHTAB_DEFAULT_BUCKETS;
    table->buckets = nullptr;
    table->hash = default_hash;
    table->equal = default_equal;
}

int hashtab_create(hashtab_t *table, int mode, uint32_t bucket_count, hashtab_hash_func *hash,
                   hashtab_equal_func *equal) {
    hashtab_init(table);
    table->mode = mode;
    if (bucket_count != 0) table->buckets_count = bucket_count;
    if (hash != nullptr) table->hash = hash;
    if (equal != nullptr) table->equal = equal;
    table->buckets =
        static_cast<hashtab_entry_t **>(std::calloc(table->buckets_count, sizeof(*table->buckets)));
    return table->buckets != nullptr ? 0 : SYS_ERROR_NOT_ENOUGH_MEMORY;
}

int hashtab_insert(hashtab_t *table, const void *key, void *value) {
    if (table->buckets == nullptr) return SYS_ERROR_INVALID_STATE;
    if (find_entry(table, key) != nullptr) return 0;
    auto *e = static_cast<hashtab_entry_t *>(std::malloc(sizeof(hashtab_entry_t)));
    if (e == nullptr) return SYS_ERROR_NOT_ENOUGH_MEMORY;
    e->bucket = table->hash(key) % table->buckets_count;
    e->key = key;
    e->value = value;
    e->next = table->buckets[e->bucket];
    table->buckets[e->bucket] = e;
    ++table->count;
    return 0;
}

void *hashtab_find(const hashtab_t *table, const void *key) {
    hashtab_entry_t *e = find_entry(table, key);
    return e != nullptr ? e->value : nullptr;
}

void *hashtab_find_if(const hashtab_t *table, const void *key, hashtab_predicate_func *predicate,
                      void *argument) {
    if (table->buckets == nullptr) return nullptr;
    uint32_t bucket = table->hash(key) % table->buckets_count;
    for (hashtab_entry_t *e = table->buckets[bucket]; e != nullptr; e = e->next) {
        if (table->equal(e->key, key) && predicate(e->value, argument)) return e->value;
    }
    return nullptr;
}

int hashtab_remove(hashtab_t *table, const void *key) {
    if (table->buckets == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    uint32_t bucket = table->hash(key) % table->buckets_count;
    for (hashtab_entry_t **link = &table->buckets[bucket]; *link != nullptr;
         link = &(*link)->next) {
        hashtab_entry_t *e = *link;
        if (table->equal(e->key, key)) {
            *link = e->next;
            if (table->mode == 1) std::free(e->value);
            std::free(e);
            return 0;
        }
    }
    return SYS_ERROR_INVALID_PARAMETER;
}

void hashtab_clear(hashtab_t *table) {
    if (table->buckets != nullptr) {
        for (uint32_t i = 0; i < table->buckets_count; ++i) {
            hashtab_entry_t *e = table->buckets[i];
            while (e != nullptr) {
                hashtab_entry_t *next = e->next;
                if (table->mode == 1) std::free(e->value);
                std::free(e);
                e = next;
            }
            table->buckets[i] = nullptr;
        }
    }
    table->count = 0;
}

void hashtab_destroy(hashtab_t *table) {
    hashtab_clear(table);
    std::free(table->buckets);
    hashtab_init(table);
}

void hashtab_iter_start(const hashtab_t *table, hashtab_iter_t *iter) {
    iter->state = table->count != 0 ? HASHTAB_ITER_START : HASHTAB_ITER_NONE;
    iter->entry = nullptr;
}

bool hashtab_iterate(const hashtab_t *table, hashtab_iter_t *iter, const void **key, void **value) {
    hashtab_entry_t *e = nullptr;
    if (iter->state == HASHTAB_ITER_START && table->buckets != nullptr)
        e = first_from(table, 0);
    else if (iter->state == HASHTAB_ITER_AT)
        e = iter->entry;
    if (e == nullptr) {
        iter->state = HASHTAB_ITER_NONE;
        iter->entry = nullptr;
        return false;
    }
    if (key != nullptr) *key = e->key;
    if (value != nullptr) *value = e->value;
    // Advance now, so that the caller may remove the entry just handed out.
    iter->entry = e->next != nullptr ? e->next : first_from(table, e->bucket + 1);
    iter->state = iter->entry != nullptr ? HASHTAB_ITER_AT : HASHTAB_ITER_NONE;
    return true;
}
