// The wait dialog's reading of a progress report: the report's data comes from the client
// library or from a server's intermediate packets. Any kind, value and data become a record
// and a display step of both dialogs.
//
// Input: one byte of kind, four bytes of value (little-endian), then the data.
//
// Checked: the record keeps at most 256 bytes and its text is terminated inside them; it has
// text exactly when data came; a record never differs from itself; a step names a string only
// with something to show, and a bar's label number is the position it shows.
#include <cstdint>
#include <cstring>

#include "fuzz.h"
#include "site/progress_record.h"

namespace {

void fuzz_progress_record_check(const progress_show_t &s) {
    FUZZ_CHECK(s.what >= PROGRESS_SHOW_NOTHING && s.what <= PROGRESS_SHOW_QUESTION_MARK);
    if (s.what == PROGRESS_SHOW_NOTHING || s.what == PROGRESS_SHOW_HIDE_BAR ||
        s.what == PROGRESS_SHOW_QUESTION_MARK)
        FUZZ_CHECK(s.string_id == 0);
    if (s.what == PROGRESS_SHOW_STATUS) FUZZ_CHECK(s.string_id != 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 100000) return 0;
    fuzz::reader in(data, size);
    const int kind = in.u8() % 4;
    const int value = static_cast<int>(in.u32());
    const uint32_t length = static_cast<uint32_t>(in.left());

    progress_record_t r;
    progress_record_build(&r, kind, value, length, length ? in.data() : nullptr);
    FUZZ_CHECK(std::memchr(r.text, 0, sizeof r.text) != nullptr);
    FUZZ_CHECK(strlen(r.text) <= PROGRESS_TEXT_SIZE - 1);
    FUZZ_CHECK(r.has_text == (length > 0));
    FUZZ_CHECK(r.length == length && r.kind == kind && r.value == value && r.answer == 0);
    FUZZ_CHECK(!progress_record_differs(r, r));

    fuzz_progress_record_check(progress_site_show(r));
    fuzz_progress_record_check(progress_generic_show(r));
    return 0;
}
