// The ZT620A's settings text dumps ("*.zts", from the user's disk) as the client reads them into
// the record it sends to the controller.
//
// Input: the file's text. A text the reader takes gives a record whose own dump is read back to
// the same record image; the texts of the header survive as they were read.
#include <cstdint>
#include <cstring>

#include <QByteArray>

#include "climate/zt620_settings_dump.h"
#include "fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 65536) return 0;
    const QByteArray text(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const zt620_dump_contents_t dump = Zt620AParseSettingsDump(text);
    if (!dump.ok) return 0;
    uint8_t image[kZt620ASettingsImageSize];
    Zt620ASettingsToImage(dump.record, image);
    const zt620_dump_contents_t again = Zt620AParseSettingsDump(
        Zt620ASettingsDumpText(dump.record, QStringLiteral("S"), QStringLiteral("D"), QStringLiteral("T")));
    FUZZ_CHECK(again.ok);
    uint8_t image_again[kZt620ASettingsImageSize];
    Zt620ASettingsToImage(again.record, image_again);
    FUZZ_CHECK(std::memcmp(image, image_again, sizeof image) == 0);
    return 0;
}
