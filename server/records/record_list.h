// Helpers of the record codecs that carry a counted list of fixed-size items: the bytes left in
// the buffer (a count the rest of the buffer cannot hold is refused before any item is made)
// and the list made to hold exactly that many items (held ones reused, new ones zeroed, the
// surplus freed).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "common/list.h"
#include "common/pbuf.h"

inline uint32_t record_list_bytes_left(const pbuf_t *pb) {
    return pb->length > pb->cursor ? pb->length - pb->cursor : 0;
}

// false when memory runs out.
inline bool record_list_resize(list_t *list, uint32_t count, size_t item_size) {
    if (!list->owns && list->count == 0) list_init(list, true);
    while (list_count(list) > count) list_remove_last(list);
    while (list_count(list) < count) {
        void *item = std::calloc(1, item_size);
        if (item == nullptr || list_append(list, item) == nullptr) {
            std::free(item);
            return false;
        }
    }
    return true;
}
