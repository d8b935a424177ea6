// The comment of a text table (type 17) as the cache gives it to the variable report (the time
// and up to 255 bytes of text, terminated or not), shown in its cell and turned into the record
// that deletes it.
//
// Input: the stored record's bytes. The cell text is the record's text up to its first NUL or
// 255 bytes; the shown text has no line break and at most 1023 bytes; the deletion record
// carries the time, then a prefix of the cell text of at most 254 bytes that ends on a
// character boundary, a NUL and zeros to its 259 bytes.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz.h"
#include "logdata/report_grid.h"
#include "logdata/view_report_var.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 4 || size > 4096) return 0;
    uint32_t time = 0;
    std::memcpy(&time, data, 4);
    // The copy the report's cursors keep: at most 255 bytes, terminated here.
    const char *raw = reinterpret_cast<const char *>(data + 4);
    std::string text(raw, strnlen(raw, std::min<size_t>(size - 4, 255)));

    ReportCell cell{text.data(), time, static_cast<uint8_t>(size & 1)};
    const std::string shown = ReportCellDisplayText(&cell);
    FUZZ_CHECK(shown.size() <= 1023);
    FUZZ_CHECK(shown.find('\n') == std::string::npos);

    const report_comment_record_t record = ReportCommentRecord(time, text.c_str());
    uint32_t stored = 0;
    std::memcpy(&stored, record.data(), 4);
    FUZZ_CHECK(stored == time);
    const char *kept = reinterpret_cast<const char *>(record.data() + 4);
    const size_t length = strnlen(kept, kReportCommentRecordSize - 4);
    FUZZ_CHECK(length <= 254);
    FUZZ_CHECK(text.compare(0, length, kept, length) == 0);
    // Cut short only at a character boundary, and only when the text is longer.
    FUZZ_CHECK(length == text.size() || text.size() > 254);
    if (length < text.size()) FUZZ_CHECK((static_cast<uint8_t>(text[length]) & 0xC0) != 0x80 || length == 0);
    for (size_t i = 4 + length; i < record.size(); ++i) FUZZ_CHECK(record[i] == 0);
    return 0;
}
