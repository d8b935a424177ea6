// The client windows' text readers: printf-style texts of the string table (later also from
// language files) filled from typed arguments, and the number parsers of dialog fields.
//
// Input: one UTF-8 text, used as a format and as a field's contents. A format never reads an
// argument that is not there and its output stays bounded; a parsed number prints back to the
// same value.
#include <QString>
#include <cmath>
#include <cstdint>

#include "fuzz.h"
#include "ui/ddx.h"
#include "ui/strings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 4096) return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));

    const QString out = vqxw::format_text(text, QStringLiteral("tekst"), -5, 7u, 1.5, "zażółć");
    // Each directive gives at most its capped width or precision plus its argument.
    FUZZ_CHECK(out.size() <= (text.size() + 1) * 1400);
    const QString none = vqxw::format_text(text);
    FUZZ_CHECK(none.size() <= (text.size() + 1) * 1400);

    if (const auto v = vqxw::ddx_parse_int(text)) {
        FUZZ_CHECK(vqxw::ddx_parse_int(QString::number(*v)) == v);
        FUZZ_CHECK(vqxw::ddx_parse_double(text).has_value());
    }
    if (const auto v = vqxw::ddx_parse_unsigned(text)) {
        FUZZ_CHECK(vqxw::ddx_parse_unsigned(QString::number(*v)) == v);
    }
    if (const auto d = vqxw::ddx_parse_double(text)) {
        FUZZ_CHECK(std::isfinite(*d));
    }
    return 0;
}
