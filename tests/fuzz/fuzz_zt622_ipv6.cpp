// The IPv6 address texts the ZT622 set-up sheet's network page reads from its edits.
//
// Input: the text (UTF-8, any bytes).
//
// Checked: an empty (or blank) text gives sixteen zero bytes; a refused text leaves the output
// as it was; an accepted address, written out again and read back, gives the same bytes.
#include <QApplication>
#include <QString>

#include <cstdint>
#include <cstring>

#include "climate/zt622_setup_sheet.h"
#include "controls/format.h"
#include "fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    uint8_t out[16];
    std::memset(out, 0xA5, sizeof out);
    const bool ok = CDialogZT622SetupNet::ParseIPv6Address(text, out);
    if (!ok) {
        for (uint8_t b : out)
            FUZZ_CHECK(b == 0xA5);
        return 0;
    }
    if (text.trimmed().isEmpty()) {
        for (uint8_t b : out)
            FUZZ_CHECK(b == 0);
        return 0;
    }
    char buffer[64];
    FormatIPv6Address(buffer, out, 255, false);
    uint8_t again[16];
    FUZZ_CHECK(CDialogZT622SetupNet::ParseIPv6Address(QString::fromLatin1(buffer), again));
    FUZZ_CHECK(std::memcmp(again, out, 16) == 0);
    return 0;
}
