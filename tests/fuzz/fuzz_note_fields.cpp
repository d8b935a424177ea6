// The field records of notes (table type 28, 644 bytes each) as the notes view reads them from
// a server's answer or a cache: each record decoded, its value wrapped into printed lines, the
// records placed in the details list over a note type made of their own names, and the pages
// of the printed note planned.
//
// Input: whole records of 644 bytes; a record's first byte past the note id also gives the
// field's "pos" in the note type (the byte, less 8, so that some have none) and its third byte
// the line width of the wrap.
//
// Checked: a decoded text holds no NUL and stays within its field (127 and 511 bytes), and
// writes back to the same texts; a shorter buffer is refused; the wrapped lines joined by
// single spaces give the value again, and a line wider than the width is one word; every
// record gets a row of the details list; the page plan gives every field a page within the
// count, in order, and a page's fields fit below its top.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz.h"
#include "logdata/log_notes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 24 * kNoteFieldRecordSize) return 0;
    std::vector<vqxdb_note_entity_t> fields;
    log_note_type_t type;
    type.found = true;
    std::vector<int> widths;
    for (size_t at = 0; at + kNoteFieldRecordSize <= size; at += kNoteFieldRecordSize) {
        const std::span<const uint8_t> bytes(data + at, kNoteFieldRecordSize);
        vqxdb_note_entity_t f;
        FUZZ_CHECK(NoteEntityFromBytes(bytes, &f));
        FUZZ_CHECK(f.key_col.size() <= 128 && f.data_col.size() <= 512);
        FUZZ_CHECK(f.key_col.find('\0') == std::string::npos && f.data_col.find('\0') == std::string::npos);
        // Written back, texts of a full field lose their last byte (the terminator's place),
        // cut on a character boundary.
        vqxdb_note_entity_t again;
        FUZZ_CHECK(NoteEntityFromBytes(NoteEntityToBytes(f), &again));
        FUZZ_CHECK(again.note_id == f.note_id);
        FUZZ_CHECK(f.key_col.compare(0, again.key_col.size(), again.key_col) == 0 && again.key_col.size() <= 127);
        FUZZ_CHECK(f.data_col.compare(0, again.data_col.size(), again.data_col) == 0 && again.data_col.size() <= 511);
        if (f.data_col.size() < 512) FUZZ_CHECK(again.data_col == f.data_col);
        vqxdb_note_entity_t none;
        FUZZ_CHECK(!NoteEntityFromBytes(bytes.first(kNoteFieldRecordSize - 1), &none));

        log_note_field_def_t def;
        def.has_name = true;
        def.name = f.key_col;
        def.has_pos = bytes[4] >= 8;
        def.pos = bytes[4] - 8;
        type.fields.push_back(def);
        widths.push_back(1 + bytes[6]);
        fields.push_back(std::move(f));
    }

    // The details list: one row per record, each record placed in a row.
    std::vector<bool> named(fields.size(), false);
    for (const vqxdb_note_entity_t &f : fields) {
        const int row = LogNoteDetailsRow(type, f.key_col, named);
        FUZZ_CHECK(row >= 0 && (fields.empty() || row < static_cast<int>(fields.size())));
        named[static_cast<size_t>(row)] = true;
    }
    for (bool n : named) FUZZ_CHECK(n);

    // The printed lines, a byte a unit of width.
    const auto measure = [](const std::string &t) { return static_cast<int>(t.size()); };
    std::vector<int> lines;
    for (size_t i = 0; i < fields.size(); ++i) {
        const std::string text = fields[i].key_col + ": " + fields[i].data_col;
        const std::vector<std::string> wrapped = LogNoteWrap(text, widths[i], measure);
        FUZZ_CHECK(!wrapped.empty());
        std::string joined;
        for (size_t k = 0; k < wrapped.size(); ++k) {
            if (k > 0) joined += ' ';
            joined += wrapped[k];
            if (measure(wrapped[k]) > widths[i])
                FUZZ_CHECK(wrapped[k].find(' ', 1) == std::string::npos);
        }
        FUZZ_CHECK(joined == text);
        lines.push_back(static_cast<int>(wrapped.size()));
    }

    const int top = 40, line = 12, bottom = 40 + 30 * line;
    const log_note_page_plan_t plan = LogNotePagePlan(lines, top, line, bottom);
    FUZZ_CHECK(plan.pages >= 1 && plan.page_of_field.size() == lines.size());
    int y = top + static_cast<int>(kNotePrintFirstFieldLines * line);
    for (size_t i = 0; i < lines.size(); ++i) {
        const int page = plan.page_of_field[i];
        FUZZ_CHECK(page < plan.pages);
        if (i > 0) {
            FUZZ_CHECK(page == plan.page_of_field[i - 1] || page == plan.page_of_field[i - 1] + 1);
            if (page != plan.page_of_field[i - 1]) y = top + static_cast<int>(kNotePrintPageFieldLines * line);
            else FUZZ_CHECK(y + lines[i] * line <= bottom);
        }
        y += lines[i] * line;
    }
    return 0;
}
