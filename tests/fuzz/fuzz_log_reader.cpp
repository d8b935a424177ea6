// The log reader over any text: each line of the input (split at LF) goes through the line
// parser, and the whole input is decoded as a log list record, as a client receives it.
//
// Checked: a parsed line has a level of 2..7, a text inside the line that starts at offset 24
// or 28, and a time of at least 0; a decoded list has as many entries as its count, texts of
// at most 255 characters, and its encoding reads back the same list.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "common/log_reader.h"
#include "fuzz.h"

namespace {

void check_line(const char *line, size_t len) {
    int32_t level = 0, time = -1;
    const char *text = nullptr;
    size_t text_len = 0;
    if (log_line_parse(line, len, &level, &time, &text, &text_len) != 0) return;
    FUZZ_CHECK(level >= 2 && level <= 7);
    FUZZ_CHECK(time >= 0);
    FUZZ_CHECK(text >= line && text + text_len == line + len);
    const size_t at = size_t(text - line);
    FUZZ_CHECK(at == len || at == 24 || at == 28);
}

void check_list(const uint8_t *data, size_t size) {
    pbuf_t pb;
    pbuf_init(&pb);
    if (pbuf_assign(&pb, data, uint32_t(size)) != 0) return;
    log_list_t list;
    log_list_init(&list);
    if (log_list_serialize(&pb, PBUF_MODE_DECODE, &list, nullptr) == 0) {
        uint32_t n = 0;
        for (const log_entry_t *e = list.first; e != nullptr; e = e->next) {
            FUZZ_CHECK(std::strlen(e->text) <= LOG_ENTRY_TEXT_MAX);
            n++;
        }
        FUZZ_CHECK(n == list.count);
        pbuf_t out;
        pbuf_init(&out);
        uint32_t sized = 0;
        FUZZ_CHECK(log_list_serialize(&out, PBUF_MODE_SIZE, &list, &sized) == 0);
        FUZZ_CHECK(log_list_serialize(&out, PBUF_MODE_ENCODE, &list, nullptr) == 0);
        FUZZ_CHECK(out.length == sized);
        // A text with a NUL inside is kept up to the NUL, so it is the list read back from its
        // own encoding that must match, not the input bytes.
        out.cursor = 0;
        log_list_t again;
        log_list_init(&again);
        FUZZ_CHECK(log_list_serialize(&out, PBUF_MODE_DECODE, &again, nullptr) == 0);
        FUZZ_CHECK(again.level == list.level && again.count == list.count);
        for (const log_entry_t *x = list.first, *y = again.first; x != nullptr;
             x = x->next, y = y->next) {
            FUZZ_CHECK(y != nullptr && x->level == y->level && x->time == y->time);
            FUZZ_CHECK(std::strcmp(x->text, y->text) == 0);
        }
        log_list_free(&again);
        pbuf_free(&out);
    } else {
        FUZZ_CHECK(list.first == nullptr && list.count == 0);
    }
    log_list_free(&list);
    pbuf_free(&pb);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const bool tz_set = [] {
        setenv("TZ", "UTC", 1);
        tzset();
        return true;
    }();
    (void)tz_set;
    const char *text = reinterpret_cast<const char *>(data);
    size_t start = 0;
    for (size_t i = 0; i <= size; i++) {
        if (i == size || text[i] == '\n') {
            check_line(text + start, i - start);
            start = i + 1;
        }
    }
    check_list(data, size);
    return 0;
}
