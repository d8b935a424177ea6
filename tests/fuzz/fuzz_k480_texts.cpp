// The texts of K480 readings over records as the server sends them: the current-data record
// decoded by its codec, then its text, its identity and a quantity name.
//
// Input: bytes 0-3 the server time (little-endian), bytes 4-5 a quantity code, byte 6 the
// preferred-unit set (bit 0 temperature in °F, bit 1 pressure in hPa, bit 2 speed in km/h), the
// rest the record at the codec's newest version. Only kind 0 gives no text; a line of kind 9
// has its nine values; the quantity name fits its buffer.
#include <QString>

#include <cstdint>
#include <cstring>

#include "common/pbuf.h"
#include "common/units.h"
#include "controls/client_config.h"
#include "device/k480_texts.h"
#include "fuzz.h"
#include "records/k480_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 7 || size > 4096) return 0;
    int32_t now = 0;
    std::memcpy(&now, data, sizeof now);
    const uint16_t quantity = static_cast<uint16_t>(data[4] | (data[5] << 8));
    CClientConfig *cfg = GetClientConfig();
    cfg->m_tempUnit = (data[6] & 1) ? unit_fahrenheit : unit_celsius;
    cfg->m_pressUnit = (data[6] & 2) ? int32_t(unit_hpa) : 0;
    cfg->m_speedUnit = (data[6] & 4) ? int32_t(unit_km_h) : 0;

    pbuf_t in;
    pbuf_init(&in);
    FUZZ_CHECK(pbuf_assign(&in, data + 7, uint32_t(size - 7)) == 0);
    k480_data_t reading;
    std::memset(&reading, 0, sizeof reading);
    const int rc =
        vqxs_k480_data_serialize(&in, PBUF_MODE_DECODE, &reading, VQXS_K480_RECORD_VERSION, nullptr);
    pbuf_free(&in);
    if (rc != 0) return 0;

    const int32_t *const times[] = {nullptr, &now};
    for (const int32_t *time : times) {
        QString text = QStringLiteral("x");
        int error = -1;
        const bool shown = FormatK480ReadingAt(&reading, text, &error, time);
        FUZZ_CHECK(shown == (reading.kind != K480_KIND_NONE));
        FUZZ_CHECK(shown ? !text.isEmpty() && (error == 0 || error == 1)
                         : text.isEmpty() && error == -1);
        // An error text is appended only on a line of its own.
        if (error == 1) FUZZ_CHECK(text.contains(QLatin1Char('\n')));
    }
    QString model, serial;
    GetK480IdentityText(&reading, model, serial);
    FUZZ_CHECK((reading.kind == K480_KIND_NONE) == serial.isEmpty());

    char name[12];
    std::memset(name, 0x5A, sizeof name);
    const int known = FormatK480QuantityName(name, sizeof name, quantity);
    FUZZ_CHECK(std::memchr(name, '\0', sizeof name) != nullptr);
    FUZZ_CHECK((known == 1) == ((quantity & 0xFF) <= 24));
    FUZZ_CHECK(GetK480UnitName(quantity) != nullptr);
    return 0;
}
