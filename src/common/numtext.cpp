#include "common/numtext.h"

#include <charconv>
#include <clocale>
#include <cstdlib>
#include <locale.h>

namespace {

// Made once and never freed: the C locale object outlives every thread that reads numbers.
locale_t numtext_c_locale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

} // namespace

double numtext_strtod(const char *text, char **end) {
    const locale_t c = numtext_c_locale();
    return c ? strtod_l(text, end, c) : strtod(text, end);
}

float numtext_strtof(const char *text, char **end) {
    const locale_t c = numtext_c_locale();
    return c ? strtof_l(text, end, c) : strtof(text, end);
}

size_t numtext_fixed(char *buffer, size_t size, double value, int decimals) {
    if (buffer == nullptr || size == 0) return 0;
    const auto result = std::to_chars(buffer, buffer + size - 1, value, std::chars_format::fixed,
                                      decimals < 0 ? 0 : decimals);
    if (result.ec != std::errc()) {
        buffer[0] = '\0';
        return 0;
    }
    *result.ptr = '\0';
    return size_t(result.ptr - buffer);
}
