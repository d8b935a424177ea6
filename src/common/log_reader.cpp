#include "common/log_reader.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <string>

#include "common/sys/error.h"

namespace {

constexpr size_t LOG_READER_BLOCK = 4096;

bool log_reader_digits(const char *p, int n, int *out) {
    int v = 0;
    for (int i = 0; i < n; i++) {
        if (p[i] < '0' || p[i] > '9') return false;
        v = v * 10 + (p[i] - '0');
    }
    *out = v;
    return true;
}

int log_reader_level_of(const char *w) {
    static const struct {
        const char *word;
        int level;
    } words[] = {{"CRT", 2}, {"ERR", 3}, {"WRN", 4}, {"NTC", 5}, {"INF", 6}, {"DBG", 7}};
    for (const auto &e : words)
        if (memcmp(w, e.word, 3) == 0) return e.level;
    return -1;
}

void log_reader_push_front(log_list_t *list, log_entry_t *e) {
    e->next = list->first;
    list->first = e;
    list->count++;
}

// Keeps one line when it passes; 0, or 8 when memory runs out.
int log_reader_take(log_list_t *out, const char *line, size_t len, int32_t level_limit,
                    int32_t start_time) {
    int32_t level = 0, time = 0;
    const char *text = nullptr;
    size_t text_len = 0;
    if (log_line_parse(line, len, &level, &time, &text, &text_len) != 0) return 0;
    if (level > level_limit || time < start_time || text_len == 0) return 0;
    if (text_len > LOG_ENTRY_TEXT_MAX) text_len = LOG_ENTRY_TEXT_MAX;
    auto *e = static_cast<log_entry_t *>(calloc(1, sizeof(log_entry_t)));
    char *copy = static_cast<char *>(malloc(text_len + 1));
    if (e == nullptr || copy == nullptr) {
        free(e);
        free(copy);
        return SYS_ERROR_NOT_ENOUGH_MEMORY;
    }
    memcpy(copy, text, text_len);
    copy[text_len] = 0;
    e->time = time;
    e->text = copy;
    e->level = level;
    log_reader_push_front(out, e);
    return 0;
}

} // namespace

void log_list_init(log_list_t *list) {
    list->level = 0;
    list->count = 0;
    list->first = nullptr;
}

void log_list_free(log_list_t *list) {
    log_entry_t *e = list->first;
    while (e != nullptr) {
        log_entry_t *next = e->next;
        free(e->text);
        free(e);
        e = next;
    }
    list->first = nullptr;
    list->count = 0;
}

int log_line_parse(const char *line, size_t len, int32_t *level, int32_t *time, const char **text,
                   size_t *text_len) {
    // "YYYY.MM.DD hh:mm:ss" then ".mmm LVL " or " LVL ".
    if (line == nullptr || len < 23) return -1;
    int f[6];
    static const int at[6] = {0, 5, 8, 11, 14, 17};
    static const int width[6] = {4, 2, 2, 2, 2, 2};
    for (int i = 0; i < 6; i++)
        if (!log_reader_digits(line + at[i], width[i], &f[i])) return -1;
    if (line[4] != '.' || line[7] != '.' || line[10] != ' ' || line[13] != ':' ||
        line[16] != ':')
        return -1;
    size_t word_at;
    int ms = 0;
    if (line[19] == '.' && len >= 27 && log_reader_digits(line + 20, 3, &ms) && line[23] == ' ')
        word_at = 24;
    else if (line[19] == ' ')
        word_at = 20;
    else
        return -1;
    int lv = log_reader_level_of(line + word_at);
    if (lv < 0) return -1;
    size_t text_at = word_at + 4;
    // The word is followed by a blank, or ends the line.
    if (len > word_at + 3 && line[word_at + 3] != ' ') return -1;
    if (f[1] < 1 || f[1] > 12 || f[2] < 1 || f[2] > 31 || f[3] > 23 || f[4] > 59 || f[5] > 60)
        return -1;
    struct tm tm {};
    tm.tm_year = f[0] - 1900;
    tm.tm_mon = f[1] - 1;
    tm.tm_mday = f[2];
    tm.tm_hour = f[3];
    tm.tm_min = f[4];
    tm.tm_sec = f[5];
    tm.tm_isdst = -1; // the system decides daylight saving
    errno = 0;
    time_t t = mktime(&tm);
    if ((t == time_t(-1) && errno != 0) || t < 0 || t > INT32_MAX) return -1;
    *level = lv;
    *time = int32_t(t);
    *text = len > text_at ? line + text_at : line + len;
    *text_len = len > text_at ? len - text_at : 0;
    return 0;
}

int log_file_read(const sys_log_t *log, log_list_t *out, int32_t level_limit, int32_t start_time) {
    if (log == nullptr || out == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    if (log->sink != SYS_LOG_SINK_FILE || log->path == nullptr || log->path[0] == 0) return 0;
    FILE *f = fopen(log->path, "r");
    if (f == nullptr) {
        int code = sys_errno_to_code(errno);
        if (code == 0) code = SYS_ERROR_FILE_NOT_FOUND;
        sys_log_with_error(nullptr, SYS_LOG_ERROR, SYS_ERROR_KIND_SYSTEM, code, "log",
                           "unable to open log file %s for reading", log->path);
        return code;
    }
    // The current line (at most LOG_READER_LINE_MAX characters); a longer one is dropped up to
    // its line feed.
    std::string line;
    bool too_long = false;
    char block[LOG_READER_BLOCK];
    int rc = 0;
    try {
        line.reserve(LOG_READER_LINE_MAX + 1);
        for (;;) {
            size_t n = fread(block, 1, sizeof block, f);
            if (n == 0) break;
            for (size_t i = 0; i < n && rc == 0; i++) {
                char c = block[i];
                if (c == '\n' || c == '\r') {
                    if (!too_long && !line.empty())
                        rc = log_reader_take(out, line.data(), line.size(), level_limit,
                                             start_time);
                    line.clear();
                    too_long = false;
                } else if (!too_long) {
                    if (line.size() >= LOG_READER_LINE_MAX) {
                        too_long = true;
                        line.clear();
                    } else {
                        line.push_back(c);
                    }
                }
            }
            if (rc != 0) break;
        }
        if (rc == 0 && !too_long && !line.empty())
            rc = log_reader_take(out, line.data(), line.size(), level_limit, start_time);
    } catch (const std::bad_alloc &) {
        rc = SYS_ERROR_NOT_ENOUGH_MEMORY;
    }
    fclose(f);
    return rc;
}

int log_entry_serialize(pbuf_t *pb, int mode, log_read_request_t *request, uint32_t *size) {
    int rc = pbuf_field_i32(pb, mode, &request->level, size);
    if (rc == 0) rc = pbuf_field_long(pb, mode, &request->start, size);
    if (rc == 0) rc = pbuf_field_i8(pb, mode, &request->since_start, size);
    return rc;
}

int log_list_serialize(pbuf_t *pb, int mode, log_list_t *list, uint32_t *size) {
    int rc = pbuf_field_i32(pb, mode, &list->level, size);
    if (mode != PBUF_MODE_DECODE) {
        uint32_t count = list->count;
        if (rc == 0) rc = pbuf_field_size(pb, mode, &count, size);
        for (log_entry_t *e = list->first; e != nullptr && rc == 0; e = e->next) {
            rc = pbuf_field_i32(pb, mode, &e->level, size);
            uint32_t cap = LOG_ENTRY_TEXT_MAX + 1;
            if (rc == 0) rc = pbuf_field_string(pb, mode, e->text, &cap, size);
            if (rc == 0) rc = pbuf_field_long(pb, mode, &e->time, size);
        }
        return rc;
    }
    log_list_free(list);
    uint32_t count = 0;
    if (rc == 0) rc = pbuf_field_size(pb, mode, &count, size);
    // Decoded entries keep the sender's order: each is appended at the tail.
    log_entry_t **tail = &list->first;
    for (uint32_t i = 0; i < count && rc == 0; i++) {
        int32_t level = 0, time = 0;
        char text[LOG_ENTRY_TEXT_MAX + 1];
        uint32_t cap = sizeof text;
        rc = pbuf_field_i32(pb, mode, &level, size);
        if (rc == 0) rc = pbuf_field_string(pb, mode, text, &cap, size);
        if (rc == 0) rc = pbuf_field_long(pb, mode, &time, size);
        if (rc != 0) break;
        auto *e = static_cast<log_entry_t *>(calloc(1, sizeof(log_entry_t)));
        char *copy = strdup(text);
        if (e == nullptr || copy == nullptr) {
            free(e);
            free(copy);
            rc = SYS_ERROR_NOT_ENOUGH_MEMORY;
            break;
        }
        e->level = level;
        e->text = copy;
        e->time = time;
        *tail = e;
        tail = &e->next;
        list->count++;
    }
    if (rc != 0) log_list_free(list);
    return rc;
}
