// The ZT432 alarms dialog's threshold texts as a user types them.
//
// Input: byte 0 the decimals (modulo 5: 0..3 and one beyond), the rest the text (UTF-8).
// Checked: a text read is within -32767..32767, and its rendering with the same decimals reads
// back as the same raw number.
#include <cstdint>

#include <QString>

#include "fuzz.h"
#include "modules/zt432_alarms_dialog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    const int decimals = data[0] % 5;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 1),
                                           static_cast<qsizetype>(size - 1));
    const std::optional<int16_t> raw = Zt432AlarmParseThreshold(text, decimals);
    if (!raw)
        return 0;
    FUZZ_CHECK(*raw >= -32767 && *raw <= 32767);
    const int d = decimals > 3 ? 0 : decimals;
    const std::optional<int16_t> again = Zt432AlarmParseThreshold(Zt432AlarmThresholdText(*raw, d), d);
    FUZZ_CHECK(again.has_value() && *again == *raw);
    return 0;
}
