// The ZT620E's settings files ("*.set", from the user's disk) as the client reads them into the
// record it sends to the controller.
//
// Input: the file's bytes. Reading never goes past the image; the record read, written again and
// read back, is the same record (the items it carries survive a round trip); an image the client
// writes is always whole, and a file the whole-image check takes is exactly the image's size.
#include <cstdint>
#include <cstring>

#include <QByteArray>

#include "climate/zt620_settings_file.h"
#include "fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 4096) return 0;
    const QByteArray file(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const zt620e_settings_t record = CZT620ESetFile::RecordOf(file);
    FUZZ_CHECK(!CZT620ESetFile::IsWholeImage(file) || file.size() == CZT620ESetFile::kImageSize);
    const QByteArray image = CZT620ESetFile::ImageOf(record);
    FUZZ_CHECK(image.size() == CZT620ESetFile::kImageSize);
    FUZZ_CHECK(CZT620ESetFile::IsWholeImage(image));
    const zt620e_settings_t again = CZT620ESetFile::RecordOf(image);
    FUZZ_CHECK(CZT620ESetFile::ImageOf(again) == image);
    return 0;
}
