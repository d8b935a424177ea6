// The ZT522 settings dialogs' rules over records and texts from outside: a descriptions record
// decoded from arbitrary bytes (what a server sends) shown and stored again as the dialog does,
// and arbitrary typed texts through the threshold reading, the stored-text cut, the name count
// and the line rule.
//
// Input: a selector byte, then the bytes. Every stored text ends inside its field within its
// width and on a character boundary, so the stored record passes the logger's checks; a threshold
// read back is a whole number of tenths that keeps its sign; the line rule never reads outside
// the text.
#include <cstdint>
#include <cstring>
#include <string>

#include <QString>

#include "fuzz.h"
#include "loggers/zt522_dialogs.h"
#include "records/zt522_record.h"

namespace {

void fuzz_store(const QString &text, int width)
{
    char field[9];
    std::memset(field, 'x', sizeof field);
    Zt522StoreText(text, field, width);
    const size_t n = std::strlen(field);
    FUZZ_CHECK(n <= size_t(width));
    // Cut on a character boundary: the stored bytes are whole characters.
    FUZZ_CHECK(QString::fromUtf8(field, qsizetype(n)).toUtf8() == QByteArray(field, qsizetype(n)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0 || size > 4096) return 0;
    const uint8_t selector = data[0];
    ++data, --size;
    if ((selector & 1) == 0) {
        zt522_desc_t d{};
        if (fuzz::decode(zt522_desc_serialize, data, size, &d, 1) != 0) return 0;
        zt522_desc_t stored{};
        for (int i = 0; i < ZT522_CHANNELS; ++i) {
            Zt522StoreText(Zt522FieldText(d.temperature[i], 9), stored.temperature[i], 8);
            Zt522StoreText(Zt522FieldText(d.input[i], 9), stored.input[i], 8);
            Zt522StoreText(Zt522FieldText(d.active[i], 5), stored.active[i], 4);
            Zt522StoreText(Zt522FieldText(d.inactive[i], 5), stored.inactive[i], 4);
        }
        FUZZ_CHECK(zt522_desc_check(stored) == 0);
        return 0;
    }
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    fuzz_store(text, 8);
    fuzz_store(text, 4);
    if (const std::optional<int> tenths = Zt522ParseTenths(text)) {
        const QString trimmed = text.trimmed();
        FUZZ_CHECK(*tenths <= 0 || !trimmed.startsWith(QLatin1Char('-')));
    }
    FUZZ_CHECK(Zt522NameCount(text) >= 0);
    (void)Zt522NameLineFull(text, int(selector) - 40);
    (void)Zt522NameLineFull(text, int(text.size()) + 3);
    return 0;
}
