// The desktop client's reading of the ZT684 settings' text fields into its settings sheet and
// its writing them back: whatever the record's bytes (texts that do not end in their fields
// too) and whatever the sheet's texts, each text read stays inside its field, the record
// written back has every text ended inside its field, the bytes the sheet does not edit stay
// as read, the transmission mode sets bytes 12, 116 and 122, and a text that fits comes back.
//
// Input: the record's 196 bytes as the client holds them, the sheet's mode byte, then the
// sheet's texts one a line (name, then the twelve members; missing lines keep what was read).
#include <cstdint>
#include <cstring>

#include <QByteArray>
#include <QList>
#include <QString>

#include "device/zt684_device.h"
#include "fuzz.h"

namespace {

// The fields' widths in the sheet's order (the name first).
const int zt684_fuzz_widths[1 + ZT684_SETTINGS_TEXTS] = {9, 9,  21, 21, 21, 9, 9,
                                                         9, 16, 16, 16, 16, 6};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < sizeof(zt684_settings_t) + 1 || size > 4096) return 0;
    zt684_settings_t record;
    std::memcpy(&record, data, sizeof record);
    zt684_settings_form_t form;
    Zt684SettingsToForm(record, form);
    FUZZ_CHECK(form.name.size() <= zt684_fuzz_widths[0]);
    for (int i = 0; i < ZT684_SETTINGS_TEXTS; ++i)
        FUZZ_CHECK(form.text[i].size() <= zt684_fuzz_widths[i + 1]);
    FUZZ_CHECK(form.text[0] == form.text[6]);

    form.mode = data[sizeof record];
    const QByteArray rest(reinterpret_cast<const char *>(data) + sizeof record + 1,
                          qsizetype(size - sizeof record - 1));
    const QList<QByteArray> lines = rest.split('\n');
    for (qsizetype i = 0; i < lines.size() && i < 1 + ZT684_SETTINGS_TEXTS && !rest.isEmpty();
         ++i) {
        const QString text = QString::fromLatin1(lines[i]);
        if (i == 0)
            form.name = text;
        else
            form.text[i - 1] = text;
    }

    zt684_settings_t back = record;
    Zt684SettingsFromForm(form, back);
    FUZZ_CHECK(vqxs_zt684_settings_terminated(back));
    FUZZ_CHECK(back.utc_offset == record.utc_offset && back.option_word == record.option_word);
    const auto *b = reinterpret_cast<const uint8_t *>(&back);
    FUZZ_CHECK(b[12] == (form.mode == 1 ? 1 : 0));
    FUZZ_CHECK(b[116] == (form.mode == 2 ? 1 : 0));
    FUZZ_CHECK(b[122] == (form.mode == 3 || form.mode == 4 ? 1 : 0));
    FUZZ_CHECK(b[193] == form.mode);

    zt684_settings_form_t again;
    Zt684SettingsToForm(back, again);
    auto fits = [](const QString &t, int width) {
        const QByteArray l = t.toLatin1();
        return l.size() < width && !l.contains('\0');
    };
    if (fits(form.name, zt684_fuzz_widths[0])) FUZZ_CHECK(again.name == form.name);
    // The PIN's field holds the seventh member, written after the first.
    for (int i = 1; i < ZT684_SETTINGS_TEXTS; ++i)
        if (fits(form.text[i], zt684_fuzz_widths[i + 1])) FUZZ_CHECK(again.text[i] == form.text[i]);
    FUZZ_CHECK(again.text[0] == again.text[6]);

    Zt684SettingsFormWipe(form);
    for (const QString &t : form.text)
        FUZZ_CHECK(t.isEmpty());
    return 0;
}
