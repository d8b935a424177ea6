// The notes of logged data: the note record (table type 27, 160 bytes) and the note field
// record (table type 28, 644 bytes) as the database layer keeps them, a note type as the
// server configuration defines it ("note" sections with their "note_record" fields), the
// readers of a notes table's notes and field records over a time range, and the rules of the
// notes view that need no window: its field columns, the row of a field in the details list,
// the wrapping of a printed line and the page plan of a printed note.
//
// The decoders take outside bytes (the server's answers, the cache): every fixed text field is
// cut at its first NUL or at its size, whichever comes first, and nothing is read past the
// record.
//
// Threads: any; the readers take the database's lock themselves only where they say so.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "common/list.h"

class CSite;
struct cfg_node_t;
struct vqxdb_t;

constexpr size_t kNoteRecordSize = 160;
constexpr size_t kNoteFieldRecordSize = 644;

// One note (table type 27): id at 0, description at 4 (64 bytes), last change at 68, the
// period at 72 and 76, the device's name at 80 (80 bytes).
struct vqxdb_note_t {
    uint32_t id = 0;
    std::string name;
    int32_t t = 0;
    int32_t time_from = 0;
    int32_t time_to = 0;
    std::string device;
};

// One field value of a note (table type 28): note id at 0, field name at 4 (128 bytes), value
// at 132 (512 bytes).
struct vqxdb_note_entity_t {
    uint32_t note_id = 0;
    std::string key_col;
    std::string data_col;
};

// False (and *out untouched) when the bytes are fewer than a record.
bool NoteFromBytes(std::span<const uint8_t> bytes, vqxdb_note_t *out);
bool NoteEntityFromBytes(std::span<const uint8_t> bytes, vqxdb_note_entity_t *out);
// The record's bytes (texts cut to their field, always terminated); for the tests' tables and
// the engine's.
std::vector<uint8_t> NoteToBytes(const vqxdb_note_t &note);
std::vector<uint8_t> NoteEntityToBytes(const vqxdb_note_entity_t &entity);

// A field of a note type: its name, its "pos" when it has one, its "type".
struct log_note_field_def_t {
    bool has_name = false;
    std::string name;
    bool has_pos = false;
    int pos = 0;
    int type = 0;
};

// A note type: the section below "note" whose "name" is the type's name.
struct log_note_type_t {
    bool found = false;
    uint32_t id = 0;
    std::string name;
    std::vector<log_note_field_def_t> fields; // in the configuration's order
};

// The note type of that name (byte for byte) in the configuration; found false when none.
log_note_type_t LogNoteTypeFromConfig(const cfg_node_t *config, const std::string &type_name);

// The names of the field columns: for pos 0, 1, 2 and on the first field whose "pos"
// (default 0) is pos and that has a name; the first pos without one ends them.
std::vector<std::string> LogNoteFieldColumns(const log_note_type_t &type);

// The row of a field in the details list: its definition's "pos" when that row exists and its
// name cell is still empty (named[row] false), else the free row nearest the end (the last row
// whose name cell is empty, row 0 when none).
int LogNoteDetailsRow(const log_note_type_t &type, const std::string &key,
                      const std::vector<bool> &named);

// A text broken into lines at spaces so that each line's width (measure) stays within width;
// a single word wider than the line stays whole on its own line.
std::vector<std::string> LogNoteWrap(const std::string &text, int width,
                                     const std::function<int(const std::string &)> &measure);

// The printed note's pages: every field's page index (from 0) and the number of pages, from
// the same pass the print makes (the fields start below the header and the lines of page 1;
// a field that does not fit under the previous one starts the next page below its header;
// a position past the bottom after the last field starts one more page for the signature).
struct log_note_page_plan_t {
    std::vector<int> page_of_field;
    int pages = 1;
};
log_note_page_plan_t LogNotePagePlan(const std::vector<int> &field_lines, int top, int line_height,
                                     int bottom);
// Where the fields begin on every page, and where they begin on a page after the first, in
// line heights below the top margin.
constexpr double kNotePrintFirstFieldLines = 9.0;
constexpr double kNotePrintPageFieldLines = 3.0;

// The notes of the notes table whose period meets [from, to] (time_to >= from and time_from
// <= to), ordered by t, and the field records of those notes, ordered by note id. A cache the
// site serves asks the server; field records are never kept in a cache, so with a site they
// come from the server too. Without the site the database answers itself. 0 or a code.
int ReadNotesInRange(CSite *site, vqxdb_t *database, const char *table, int32_t from, int32_t to,
                     std::vector<vqxdb_note_t> *out);
int ReadNoteEntitiesInRange(CSite *site, vqxdb_t *database, const char *table, int32_t from,
                            int32_t to, std::vector<vqxdb_note_entity_t> *out);
