// The progress record of the wait dialog and what the dialog shows for it.
//
// A progress call of an operation (kind, value, data) becomes one record; the data comes from
// the client library or from the server's intermediate packets, so it is read as untrusted
// bytes: at most 256 of them are kept, always terminated, and numbers are read from them only
// when enough bytes came.
//
// progress_site_show and progress_generic_show turn a record into one display step (a status
// line, a bar with a label, or nothing) without touching a window: the dialogs format the
// step's string with the step's argument and apply it.
//
// No Qt here and no locks: callers copy records under their own lock.
#pragma once

#include <cstdint>

#define PROGRESS_TEXT_SIZE 256

// Kinds of a progress call.
#define PROGRESS_KIND_STATUS 1
#define PROGRESS_KIND_TRANSFER 2
#define PROGRESS_KIND_QUESTION 3

// Progress codes the generic dialog words itself.
#define PROGRESS_CODE_DB_PROCESSING 2000
#define PROGRESS_CODE_DB_UPDATE 2001

// Bar and label colours (Windows RGB): blue for progress, red for a retry.
#define PROGRESS_COLOUR_BLUE 0xFF0000u
#define PROGRESS_COLOUR_RED 0x0000FFu

// The newest progress report.
typedef struct progress_record_t {
    int32_t value = 0;   // < 0 retry count (negated), 0..100 percentage, > 100 a progress code
    uint32_t length = 0; // bytes of data that came with the call
    int32_t kind = 0;    // 1 status or percentage, 2 transfer percentage, 3 question
    char text[PROGRESS_TEXT_SIZE] = {}; // first bytes of the data, always terminated
    bool has_text = false;
    int32_t answer = 0; // answer to a question, written by the user-interface thread
} progress_record_t;

// Builds the record of one call (answer 0): text holds min(length, 256) bytes of data and is
// terminated at min(length, 255).
void progress_record_build(progress_record_t *record, int kind, int value, uint32_t length,
                           const void *data);
// Whether two records report differently (the answer is not compared).
bool progress_record_differs(const progress_record_t &a, const progress_record_t &b);

// What to show.
#define PROGRESS_SHOW_NOTHING 0
#define PROGRESS_SHOW_STATUS 1        // the string into the status line (when not empty)
#define PROGRESS_SHOW_BAR 2           // the bar at position with the string as label (0: none)
#define PROGRESS_SHOW_HIDE_BAR 3      // the bar hidden
#define PROGRESS_SHOW_QUESTION_MARK 4 // the status line "?"

// The string's argument.
#define PROGRESS_ARG_NONE 0
#define PROGRESS_ARG_TEXT 1   // the record's text
#define PROGRESS_ARG_NUMBER 2 // number

typedef struct progress_show_t {
    int what = PROGRESS_SHOW_NOTHING;
    unsigned string_id = 0;
    int arg = PROGRESS_ARG_NONE;
    int64_t number = 0;
    int position = 0;
    bool set_colour = false; // colour for bar and label
    uint32_t colour = 0;
} progress_show_t;

// The site dialog's step for a record that is not a question.
progress_show_t progress_site_show(const progress_record_t &record);
// The generic dialog's step.
progress_show_t progress_generic_show(const progress_record_t &record);
