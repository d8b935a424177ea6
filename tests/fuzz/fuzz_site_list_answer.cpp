// A list answer of the server (command 17) as the site cuts it into lines: no line is empty or
// holds "\n", there are no more lines than line ends, and an answer that begins with a line
// end, or has none, gives no line.
//
// Input: the answer's text (any bytes).
#include <cstdint>
#include <cstring>
#include <string>

#include "site/site_files.h"
#include "fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 65536) return 0;
    const char *text = reinterpret_cast<const char *>(data);
    const QStringList lines = SiteSplitListAnswer(text, size);
    for (const QString &line : lines) {
        FUZZ_CHECK(!line.isEmpty());
        FUZZ_CHECK(!line.contains(QLatin1Char('\n')));
    }
    size_t ends = 0;
    for (size_t i = 0; i < size; ++i)
        ends += data[i] == '\n';
    FUZZ_CHECK(static_cast<size_t>(lines.size()) <= ends);
    if (ends == 0 || data[0] == '\n') FUZZ_CHECK(lines.isEmpty());
    return 0;
}
