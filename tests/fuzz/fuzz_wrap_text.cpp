// The word wrapping of device views over texts that come from devices and servers.
//
// Input: a byte for the line length, then one UTF-8 text. No line of the result is longer
// than the line length, and the result is the text with line breaks inserted only.
#include <QString>
#include <cstdint>

#include "device/view_helpers.h"
#include "fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > 4096) return 0;
    const int n = static_cast<int8_t>(data[0]);
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char *>(data + 1), static_cast<qsizetype>(size - 1));
    const QString out = WrapText(text, n);
    if (n < 1) {
        FUZZ_CHECK(out == text);
        return 0;
    }
    FUZZ_CHECK(out.size() >= text.size());
    // Taking out the inserted breaks gives the text back.
    qsizetype i = 0;
    for (const QChar c : out) {
        if (i < text.size() && text[i] == c) {
            ++i;
            continue;
        }
        FUZZ_CHECK(c == QLatin1Char('\n'));
    }
    FUZZ_CHECK(i == text.size());
    qsizetype line = 0;
    for (const QChar c : out) {
        if (c == QLatin1Char('\n')) {
            line = 0;
            continue;
        }
        FUZZ_CHECK(++line <= n);
    }
    return 0;
}
