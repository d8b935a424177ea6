// The ZT420 alarm and logging dialogs' readings of typed text: the threshold edits ("," as the
// decimal point), the tenths edits (hysteresis, delays, postponement) and the interval edits.
//
// Input: the text (UTF-8, invalid sequences replaced).
//
// Checked: a threshold is a finite float; a tenths value is the leading number times ten,
// truncated, within 0..65535, and none only when that does not fit; the interval edits' values
// stay in their clamps.
#include <QString>

#include <cmath>
#include <cstdint>

#include "fuzz.h"
#include "modules/zt420_dialogs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    if (const std::optional<float> t = Zt420ParseThreshold(text))
        FUZZ_CHECK(std::isfinite(*t));
    const std::optional<double> number = Zt420LeadingNumber(text);
    const std::optional<uint16_t> tenths = Zt420ParseTenths(text);
    if (number) {
        const double scaled = std::trunc(*number * 10.0);
        FUZZ_CHECK(tenths.has_value() == (scaled >= 0.0 && scaled <= 65535.0));
        if (tenths)
            FUZZ_CHECK(double(*tenths) == scaled);
    } else {
        FUZZ_CHECK(!tenths);
    }
    const int hours = Zt420ClampHours(Zt420LeadingInt(text));
    const int minutes = Zt420ClampMinutes(Zt420LeadingInt(text));
    FUZZ_CHECK(hours >= 0 && hours <= 24 && minutes >= 0 && minutes <= 59);
    return 0;
}
