/*
 * Turns raw progress calls into fixed-size records and decides, without any window, what a dialog
 * shows for each. A call is first copied into a record, which can be compared with another and is
 * then translated into one display step. Retry counts and percentages are handled by one helper
 * for both dialogs; the site dialog looks up larger values in a constant table that pairs a code
 * with a rule and its strings. The functions keep no state between calls, so the result depends on
 * the arguments alone.
 */
#include "site/progress_record.h"

#include <algorithm>
#include <cstring>

#include "site/site_string_ids.h"

namespace {

// The first data byte of a record (its percentage), when data came with it.
bool progress_first_byte(const progress_record_t &r, int *value) {
    // Both tests matter: a call with a length but a null data pointer leaves has_text false. The
    // cast below keeps bytes from 128 up positive, and on false the caller's value stays
    // untouched.
    if (!r.has_text || r.length < 1) return false;
    *value = static_cast<uint8_t>(r.text[0]);
    return true;
}

// The data read as int32; -1 when the data is too short.
int32_t progress_int32(const progress_record_t &r) {
    // A short record and a transmitted -1 look the same to the callers, which treat both as no
    // number known yet.
    if (!r.has_text || r.length < 4) return -1;
    int32_t n;
    // Copied rather than read through a cast pointer, because the char array has no alignment
    // guarantee for an int32. The bytes are taken in the machine's own order.
    std::memcpy(&n, r.text, sizeof n);
    return n;
}

// How a table row turns the record's data into a display step; progress_site_show has one case per
// rule, so a new rule needs a case there too.
enum progress_rule {
    RULE_NOTHING,
    RULE_STATUS,     // the text into the status line (%s: the record's text)
    RULE_BAR_BYTE,   // bar at the first data byte with the label; no data: bar hidden
    RULE_BAR_ZERO,   // bar at 0 with the label
    RULE_BAR_INT32,  // data int32 n: -1 bar at 0 with the first label, else n with the second
    RULE_BAR_DB,     // data int32 n: not 0 nor -1 the second label with n, else n with the first
    RULE_BAR_UPDATE, // first data byte b: b with the second label, 0 with the first
};

// One code's wording. The second string is read only by the rules that choose between two labels;
// the other rows leave it 0.
struct progress_row {
    int code;
    progress_rule rule;
    unsigned text;
    unsigned text2;
};

// Codes 200 to 219 come from the server, codes from 1000 from the client library.
const progress_row progress_rows[] = {
    {101, RULE_NOTHING, 0, 0},
    {102, RULE_NOTHING, 0, 0},
    {103, RULE_NOTHING, 0, 0},
    {200, RULE_STATUS, vqxw::IDS_PROGRESS_INIT, 0},
    {1000, RULE_STATUS, vqxw::IDS_PROGRESS_INIT, 0},
    {201, RULE_STATUS, vqxw::IDS_PROGRESS_READ_CONFIG_FILE, 0},
    {202, RULE_STATUS, vqxw::IDS_PROGRESS_OPEN_LOG, 0},
    {204, RULE_STATUS, vqxw::IDS_PROGRESS_OPEN_DATABASE, 0},
    {205, RULE_STATUS, vqxw::IDS_PROGRESS_OPEN_PORT, 0},
    {206, RULE_STATUS, vqxw::IDS_PROGRESS_CLOSE_PORT, 0},
    {207, RULE_STATUS, vqxw::IDS_PROGRESS_OPEN_ALARM_OUTPUT, 0},
    {208, RULE_STATUS, vqxw::IDS_PROGRESS_CLOSE_ALARM_OUTPUT, 0},
    {209, RULE_STATUS, vqxw::IDS_PROGRESS_OPEN_ACCESS_POINTS, 0},
    {210, RULE_STATUS, vqxw::IDS_PROGRESS_END_COMMUNICATION, 0},
    {212, RULE_STATUS, vqxw::IDS_PROGRESS_FINISHED, 0},
    {1021, RULE_STATUS, vqxw::IDS_PROGRESS_FINISHED, 0},
    {213, RULE_BAR_BYTE, vqxw::IDS_PROGRESS_PROCESSING_PERCENT, 0},
    {1022, RULE_BAR_BYTE, vqxw::IDS_PROGRESS_PROCESSING_PERCENT, 0},
    {214, RULE_BAR_ZERO, vqxw::IDS_PROGRESS_TRANSMISSION, 0},
    {215, RULE_STATUS, vqxw::IDS_PROGRESS_PROXY_SERVER, 0},
    {216, RULE_STATUS, vqxw::IDS_PROGRESS_READ_INDEX, 0},
    {1015, RULE_STATUS, vqxw::IDS_PROGRESS_READ_INDEX, 0},
    {217, RULE_STATUS, vqxw::IDS_PROGRESS_RESTORE_DATABASE, 0},
    {218, RULE_STATUS, vqxw::IDS_PROGRESS_STOP_CO2, 0},
    {219, RULE_BAR_BYTE, vqxw::IDS_PROGRESS_COUNT_PERCENT, 0},
    {1001, RULE_STATUS, vqxw::IDS_PROGRESS_CONNECTING, 0},
    {1002, RULE_STATUS, vqxw::IDS_PROGRESS_DISCONNECTING, 0},
    {1003, RULE_BAR_INT32, vqxw::IDS_PROGRESS_SENDING, vqxw::IDS_PROGRESS_SENDING_PERCENT},
    {1004, RULE_BAR_INT32, vqxw::IDS_PROGRESS_RECEIVING, vqxw::IDS_PROGRESS_RECEIVING_PERCENT},
    {1005, RULE_STATUS, vqxw::IDS_PROGRESS_IDENTITY, 0},
    {1006, RULE_STATUS, vqxw::IDS_PROGRESS_IDENTITY, 0},
    {1007, RULE_STATUS, vqxw::IDS_PROGRESS_TLS, 0},
    {1009, RULE_STATUS, vqxw::IDS_PROGRESS_LOGIN, 0},
    {1011, RULE_STATUS, vqxw::IDS_PROGRESS_READ_CONFIG, 0},
    {1012, RULE_STATUS, vqxw::IDS_PROGRESS_WRITE_CONFIG, 0},
    {1013, RULE_STATUS, vqxw::IDS_PROGRESS_READ_DATA, 0},
    {1014, RULE_STATUS, vqxw::IDS_PROGRESS_READ_VARIABLES, 0},
    {1016, RULE_STATUS, vqxw::IDS_PROGRESS_END_READ_DATA, 0},
    {1017, RULE_STATUS, vqxw::IDS_PROGRESS_OPEN_LIBRARIES, 0},
    {1018, RULE_STATUS, vqxw::IDS_PROGRESS_CLOSE_LIBRARIES, 0},
    {1019, RULE_STATUS, vqxw::IDS_PROGRESS_DELETE_DATA, 0},
    {1020, RULE_STATUS, vqxw::IDS_PROGRESS_CHECK_CONFIG, 0},
    {1023, RULE_BAR_ZERO, vqxw::IDS_PROGRESS_WAIT_TRANSMISSION, 0},
    {1024, RULE_STATUS, vqxw::IDS_PROGRESS_PROXY, 0},
    {1025, RULE_STATUS, vqxw::IDS_PROGRESS_CLIENT_LIST, 0},
    {1026, RULE_STATUS, vqxw::IDS_PROGRESS_COPY_FILE, 0},
    {1027, RULE_STATUS, vqxw::IDS_PROGRESS_MESSAGES, 0},
    {1028, RULE_STATUS, vqxw::IDS_PROGRESS_ACK_WARNING, 0},
    {1029, RULE_STATUS, vqxw::IDS_PROGRESS_RETRY_SERVER, 0},
    // A screen file's name before a screen-file command.
    {1031, RULE_STATUS, vqxw::IDS_PROGRESS_CHECK_FILE, 0},
    {1032, RULE_BAR_BYTE, vqxw::IDS_PROGRESS_DOWNLOAD_PERCENT, 0},
    {PROGRESS_CODE_DB_PROCESSING, RULE_BAR_DB, vqxw::IDS_PROGRESS_DB_PROCESSING,
     vqxw::IDS_PROGRESS_DB_PROCESSING_PERCENT},
    {PROGRESS_CODE_DB_UPDATE, RULE_BAR_UPDATE, vqxw::IDS_PROGRESS_DB_UPDATE,
     vqxw::IDS_PROGRESS_DB_UPDATE_PERCENT},
};

// Leaves set_colour false, so a bar built from a code asks for no colour; the retry and percentage
// branches set theirs afterwards.
progress_show_t progress_bar(int position, unsigned string_id, int arg = PROGRESS_ARG_NONE,
                             int64_t number = 0) {
    progress_show_t s;
    s.what = PROGRESS_SHOW_BAR;
    s.position = position;
    s.string_id = string_id;
    s.arg = arg;
    s.number = number;
    return s;
}

// A retry count or a percentage (value up to 100); nothing for a progress code.
bool progress_count_or_percentage(const progress_record_t &r, progress_show_t *s) {
    if (r.value < 0) {
        // Widened before the negation, because the smallest int32 has no positive counterpart in
        // 32 bits. For -2147483648 the label gets 2147483648 while the bar position is capped at
        // 2147483647; for -3 both are 3.
        const int64_t retry = -static_cast<int64_t>(r.value);
        *s = progress_bar(static_cast<int>(std::min<int64_t>(retry, INT32_MAX)),
                          vqxw::IDS_PROGRESS_RETRY, PROGRESS_ARG_NUMBER, retry);
        s->set_colour = true;
        s->colour = PROGRESS_COLOUR_RED;
        return true;
    }
    // Negative values have left already, so this is 0 to 100. String id 0 means a bar without a
    // label, and blue is set explicitly so that a percentage after a retry does not ask for red.
    if (r.value <= 100) {
        *s = progress_bar(r.value, 0);
        s->set_colour = true;
        s->colour = PROGRESS_COLOUR_BLUE;
        return true;
    }
    // The step has not been touched here, so the caller's default of showing nothing survives.
    return false;
}

} // namespace

void progress_record_build(progress_record_t *record, int kind, int value, uint32_t length,
                           const void *data) {
    *record = progress_record_t{};
    record->kind = kind;
    record->value = value;
    // The length as reported, not the number of bytes kept: it can exceed the size of text, or be
    // positive with no data at all.
    record->length = length;
    if (data != nullptr && length > 0) {
        const size_t copy = std::min<size_t>(length, PROGRESS_TEXT_SIZE);
        std::memcpy(record->text, data, copy);
        // Written after the copy, since it may replace a copied byte. With length 10 the
        // terminator goes to index 10; with length 300, 256 bytes are copied and index 255 is then
        // overwritten, leaving 255 characters.
        record->text[std::min<size_t>(length, PROGRESS_TEXT_SIZE - 1)] = '\0';
        record->has_text = true;
    }
}

bool progress_record_differs(const progress_record_t &a, const progress_record_t &b) {
    // strcmp stays inside the arrays because a built record is always terminated, and a default
    // one is all zeros.
    return a.value != b.value || a.length != b.length || a.kind != b.kind ||
           a.has_text != b.has_text || std::strcmp(a.text, b.text) != 0;
}

progress_show_t progress_generic_show(const progress_record_t &r) {
    progress_show_t s;
    int byte = 0;
    // Without data this code falls through to the helper, which rejects values above 100, so the
    // step stays at nothing.
    if (r.value == PROGRESS_CODE_DB_UPDATE && progress_first_byte(r, &byte))
        return progress_bar(byte, vqxw::IDS_PROGRESS_DB_UPDATE_PERCENT, PROGRESS_ARG_NUMBER, byte);
    // The result can be ignored: on false, s still holds its defaults.
    progress_count_or_percentage(r, &s);
    return s;
}

progress_show_t progress_site_show(const progress_record_t &r) {
    progress_show_t s;
    // Settles every value up to 100, so the table only needs codes from 101 on.
    if (progress_count_or_percentage(r, &s)) return s;

    const progress_row *row = nullptr;
    // The first match wins, so a second row with the same code would never be reached.
    for (const auto &candidate : progress_rows)
        if (candidate.code == r.value) {
            row = &candidate;
            break;
        }
    if (row == nullptr) {
        // Every other code, and the certificate code outside a question.
        s.what = PROGRESS_SHOW_QUESTION_MARK;
        return s;
    }
    int byte = 0;
    switch (row->rule) {
    // A listed code that shows nothing differs from an unlisted one, which puts a question mark on
    // the status line.
    case RULE_NOTHING:
        return s;
    case RULE_STATUS:
        s.what = PROGRESS_SHOW_STATUS;
        s.string_id = row->text;
        s.arg = PROGRESS_ARG_TEXT;
        return s;
    case RULE_BAR_BYTE:
        // For code 213, a first byte of 45 puts the bar at 45 with 45 in the label; without data
        // the bar is hidden.
        if (!progress_first_byte(r, &byte)) {
            s.what = PROGRESS_SHOW_HIDE_BAR;
            return s;
        }
        return progress_bar(byte, row->text, PROGRESS_ARG_NUMBER, byte);
    case RULE_BAR_ZERO:
        return progress_bar(0, row->text);
    case RULE_BAR_INT32: {
        const int32_t n = progress_int32(r);
        // Covers a sent -1 as well as data under four bytes. A value of 40 goes on to the second
        // label, with both bar and number at 40.
        if (n == -1) return progress_bar(0, row->text);
        return progress_bar(n, row->text2, PROGRESS_ARG_NUMBER, static_cast<uint32_t>(n));
    }
    case RULE_BAR_DB: {
        const int32_t n = progress_int32(r);
        if (n != 0 && n != -1) return progress_bar(n, row->text2, PROGRESS_ARG_NUMBER, n);
        // Here n is 0 or -1. Passing -1 on is fine because SetProgress shows 0 for it when there
        // is a label.
        return progress_bar(n, row->text);
    }
    case RULE_BAR_UPDATE:
        // The result is not needed: without data, byte keeps its initial 0 and the first label is
        // chosen, just as for a transmitted 0.
        progress_first_byte(r, &byte);
        if (byte != 0) return progress_bar(byte, row->text2, PROGRESS_ARG_NUMBER, byte);
        return progress_bar(0, row->text);
    }
    // Each case above returns, so this is reached only by a rule value without a case and yields a
    // step that shows nothing.
    return s;
}
