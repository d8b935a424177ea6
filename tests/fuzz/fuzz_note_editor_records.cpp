// The notes and note field records a server answers (commands 15 and 62) as the note editor
// reads them: every text ends inside its field, and a record written back from what was read
// reads the same again.
//
// Input: records of 160 bytes (a note) or 644 bytes (a field), chosen by the first byte.
#include <cstdint>
#include <cstring>
#include <vector>

#include "logdata/view_note_editor.h"
#include "fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > 65536) return 0;
    const bool field = (data[0] & 1) != 0;
    const size_t record = field ? kNoteFieldRecordSize : kNoteRecordSize;
    std::vector<uint8_t> bytes(data + 1, data + size);
    bytes.resize(((bytes.size() + record - 1) / record) * record, 0);
    for (size_t at = 0; at < bytes.size(); at += record) {
        if (field) {
            const note_editor_field_t f = NoteEditorUnpackField(bytes.data() + at);
            FUZZ_CHECK(f.key.size() <= 128 && f.value.size() <= 512);
            FUZZ_CHECK(std::memchr(f.key.data(), 0, f.key.size()) == nullptr);
            uint8_t again[kNoteFieldRecordSize];
            NoteEditorPackField(f, again);
            const note_editor_field_t g = NoteEditorUnpackField(again);
            FUZZ_CHECK(g.note_id == f.note_id);
            FUZZ_CHECK(g.key.size() <= 127 && g.value.size() <= 511);
            FUZZ_CHECK(f.key.compare(0, g.key.size(), g.key) == 0);
            FUZZ_CHECK(f.value.compare(0, g.value.size(), g.value) == 0);
        } else {
            const note_editor_note_t n = NoteEditorUnpackNote(bytes.data() + at);
            FUZZ_CHECK(n.name.size() <= 64 && n.device.size() <= 80);
            uint8_t again[kNoteRecordSize];
            NoteEditorPackNote(n, again);
            const note_editor_note_t m = NoteEditorUnpackNote(again);
            FUZZ_CHECK(m.id == n.id && m.t == n.t && m.time_from == n.time_from && m.time_to == n.time_to);
            FUZZ_CHECK(m.name.size() <= 63 && m.device.size() <= 79);
            FUZZ_CHECK(n.name.compare(0, m.name.size(), m.name) == 0);
        }
    }
    return 0;
}
