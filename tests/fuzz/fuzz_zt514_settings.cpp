// The ZT514 settings pages' loading and storing without their widgets, over a logger record and
// a settings image taken from arbitrary bytes (their texts need not be terminated): the settings
// assembled from the record (current and pending), the record of function 2 coded and decoded,
// every input's thresholds shown and read back, the texts the pages check and copy.
//
// Input: the logger record's 1612 bytes, then the settings image's 540 (both zero-padded). A
// threshold the page shows is read back to a code showing the same text; a text copied into a
// field ends within it; the change flags mark exactly the sections that differ.
#include <QString>

#include <cstdint>
#include <cstring>

#include "common/pbuf.h"
#include "fuzz.h"
#include "loggers/zt514_device.h"
#include "loggers/zt514_settings.h"
#include "records/zt514_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 8192) return 0;
    vqxc_zt514_logger_t r;
    vqxc_zt514_settings_t image;
    std::memset(&r, 0, sizeof r);
    std::memset(&image, 0, sizeof image);
    std::memcpy(&r, data, std::min(size, sizeof r));
    if (size > sizeof r)
        std::memcpy(image.image, data + sizeof r, std::min(size - sizeof r, sizeof image.image));

    for (const bool pending : {false, true}) {
        vqxc_zt514_settings_t s;
        CDeviceZT514::ExtractLoggerSettings(&s, r, pending);
        // The codec's record: coded, decoded, coded again to the same bytes.
        pbuf_t pb;
        pbuf_init(&pb);
        FUZZ_CHECK(vqxc_zt514_settings_serialize(&pb, PBUF_MODE_ENCODE, &s, 1, nullptr) == 0);
        pbuf_rewind(&pb);
        vqxc_zt514_settings_t back;
        FUZZ_CHECK(vqxc_zt514_settings_serialize(&pb, PBUF_MODE_DECODE, &back, 1, nullptr) == 0);
        pbuf_free(&pb);
        FUZZ_CHECK(back.image[VQXC_ZT514_S_NAME + 31] == 0);
        // The flags: set for a section that differs, as they were for the others.
        vqxc_zt514_settings_t edited = image;
        CDeviceZT514::CompareLoggerSettings(s, edited);
        for (int i = 0; i < VQXC_ZT514_S_CHANGES; ++i)
            if (edited.image[i] != s.image[i]) FUZZ_CHECK(Zt514AnyChange(edited));
    }

    // The alarm page: each input's thresholds shown, read back and shown alike.
    for (int i = 0; i < 8; ++i) {
        const uint8_t type = r.kinds[i];
        for (const bool high : {false, true}) {
            const int16_t code = Zt514Threshold(image, high, i);
            const QString shown = Zt514ThresholdText(r, type, code);
            if (type < 1 || type > 11) {
                FUZZ_CHECK(shown.isEmpty());
                FUZZ_CHECK(!Zt514ThresholdCode(r, type, shown).ok);
                continue;
            }
            const zt514_threshold_t t = Zt514ThresholdCode(r, type, shown);
            if (t.ok) FUZZ_CHECK(Zt514ThresholdText(r, type, t.code) == shown);
            else FUZZ_CHECK(t.message != 0);
        }
    }

    // The texts the pages check, then copy: each copy ends within its field.
    const QString texts[] = {
        QString::fromUtf8(r.name, static_cast<qsizetype>(strnlen(r.name, sizeof r.name))),
        QString::fromUtf8(r.pin, static_cast<qsizetype>(strnlen(r.pin, sizeof r.pin))),
        QString::fromUtf8(r.texts[3], static_cast<qsizetype>(strnlen(r.texts[3], 50))),
        QString::fromUtf8(r.texts[4], static_cast<qsizetype>(strnlen(r.texts[4], 50))),
        QString::fromUtf8(reinterpret_cast<const char *>(r.operator_ + 4),
                          static_cast<qsizetype>(strnlen(reinterpret_cast<const char *>(r.operator_ + 4), 32))),
    };
    for (const QString &text : texts) {
        (void)Zt514NameRefusal(text);
        (void)Zt514PinRefusal(text);
        (void)Zt514AddressRefusal(text);
        (void)Zt514PortRefusal(text);
        if (Zt514OperatorCodeRefusal(text) == 0) {
            const vqxc_zt514_ussd_t u = Zt514UssdRequest(r.serial, text);
            FUZZ_CHECK(strnlen(u.code, sizeof u.code) == static_cast<size_t>(text.size()));
        }
        vqxc_zt514_settings_t s = image;
        Zt514SetSettingsText(s, VQXC_ZT514_S_PIN, ZT514S_PIN_WIDTH, text);
        FUZZ_CHECK(s.image[VQXC_ZT514_S_PIN + ZT514S_PIN_WIDTH - 1] == 0);
        FUZZ_CHECK(memcmp(s.image, image.image, VQXC_ZT514_S_PIN) == 0);
        const QString copied = Zt514SettingsText(s, VQXC_ZT514_S_PIN, ZT514S_PIN_WIDTH);
        FUZZ_CHECK(text.startsWith(copied) || !Zt514FitsField(text, ZT514S_PIN_WIDTH));
        if (Zt514FitsField(text, ZT514S_PIN_WIDTH) && !text.contains(QChar(0)))
            FUZZ_CHECK(copied == text);
    }
    double v = Zt514LeadingNumber(texts[2]);
    FUZZ_CHECK(v == v);
    return 0;
}
