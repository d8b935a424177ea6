// The settings dialogs of the display boards, the road-weather display, the GSM gateway and the
// serial converter over records from a server, and the SMS sheet's field checks over typed
// text: each dialog filled from the record and stored back (offscreen platform, never shown,
// its buttons pressed by a script).
//
// Input: the first byte chooses the reader, the rest is its input:
// 0/1 an ASC105/DWK display list in its wire form; 2 a C-Power50 settings record (its codec);
// 3 a VIV2UDO collision record (its codec); 4 an I-7188E identification and network record
// (their codecs, the first byte of the rest splitting them); 5 the SMS fields (number, text,
// split at the first 0xff); 6 the ZT145's period and brightness texts (split at the first ',').
//
// Checked: a list that decodes is encoded back to the same bytes, also after the settings
// dialog ran and OK left it unchanged; the C-Power50 dialog keeps every stored name on OK;
// texts stay inside their records (the sanitizers); an accepted number is "+" and digits, an
// accepted text has no Ctrl-Z or ESC and fits the request; accepted ZT145 values are in range.
#include <QApplication>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz.h"
#include "modules/display_dialogs.h"
#include "modules/gsm_dialogs.h"
#include "records/cpower50_record.h"
#include "records/instrument_records.h"
#include "records/viv2udo_record.h"
#include "ui/dialog.h"
#include "ui/message_box.h"

namespace {

void fuzz_modules_application() {
    static QApplication *app = [] {
        if (QApplication *running = qobject_cast<QApplication *>(QCoreApplication::instance()))
            return running;
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "fuzz_modules_settings";
        static char *argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    (void)app;
}

template <class T>
bool fuzz_decode(const uint8_t *data, size_t size, T &out,
                 int (*codec)(pbuf_t *, int, void *, int32_t, uint32_t *), int32_t version) {
    pbuf_t pb;
    pbuf_init(&pb);
    bool ok = pbuf_assign(&pb, data, uint32_t(size)) == 0 &&
              codec(&pb, PBUF_MODE_DECODE, &out, version, nullptr) == 0;
    pbuf_free(&pb);
    return ok;
}

void fuzz_display_list(display_board_t board, const QByteArray &bytes) {
    const auto list = DisplayListDecode(board, bytes);
    if (!list)
        return;
    FUZZ_CHECK(DisplayListEncode(board, *list) == bytes);
    std::vector<display_entry_t> edited = *list;
    vqxw::dialog_script::run user;
    user.press(vqxw::IDOK);
    vqxw::dialog_script script{user};
    vqxw::message_box_script boxes;
    if (board == display_board_t::asc105) {
        CDialogASC105Settings d(nullptr, QString(), edited, {});
        FUZZ_CHECK(d.DoModal() == vqxw::IDOK);
    } else {
        CDialogDWKSettings d(nullptr, QString(), edited, {});
        FUZZ_CHECK(d.DoModal() == vqxw::IDOK);
    }
    FUZZ_CHECK(DisplayListEncode(board, edited) == bytes);
}

void fuzz_cpower50(const uint8_t *data, size_t size) {
    vqxc_cpower50_settings_t settings{};
    if (!fuzz_decode(data, size, settings, &vqxc_cpower50_settings_serialize, 1))
        return;
    const display_vars_t vars = {{"Hala/T", QStringLiteral("Hala - T")}};
    CDialogCPower50Cfg d(settings, vars);
    vqxw::dialog_script::run user;
    user.press(vqxw::IDOK).press(vqxw::IDCANCEL);
    vqxw::dialog_script script{user};
    vqxw::message_box_script boxes;
    bool all = true;
    for (int i = 0; i < VQXC_CPOWER50_NAMES; ++i)
        all = all && settings.names[i][0] != '\0';
    const int result = d.DoModal();
    FUZZ_CHECK((result == vqxw::IDOK) == all);
    if (result == vqxw::IDOK)
        for (int i = 0; i < VQXC_CPOWER50_NAMES; ++i)
            FUZZ_CHECK(std::strncmp(d.m_settings.names[i], settings.names[i], VQXC_CPOWER50_NAME) == 0);
}

void fuzz_collisions(const uint8_t *data, size_t size) {
    viv2udo_collision_form_t form;
    if (!fuzz_decode(data, size, form.record, &vqxc_viv2udo_collisions_serialize, 1))
        return;
    form.has_data = true;
    (void)Viv2udoCollisionText(true, form.record);
    vqxw::dialog_script::run user;
    user.press(vqxw::IDOK);
    vqxw::dialog_script script{user};
    RunViv2udoCollisionDialog(nullptr, form);
}

void fuzz_converter(const uint8_t *data, size_t size) {
    if (size == 0)
        return;
    const size_t split = data[0] < size ? data[0] : size - 1;
    i7188e_info_form_t form;
    if (!fuzz_decode(data + 1, split, form.info, &vqxs_i7188e_data_serialize, 1) ||
        !fuzz_decode(data + 1 + split, size - 1 - split, form.net, &vqxs_i7188e_net_serialize, 1))
        return;
    const std::array<QString, 7> texts = I7188eInfoTexts(form.info, form.net);
    FUZZ_CHECK(texts[3].size() == 17);
    vqxw::dialog_script::run user;
    user.press(vqxw::IDCANCEL);
    vqxw::dialog_script script{user};
    RunI7188eInfoDialog(nullptr, form);
}

void fuzz_sms(const uint8_t *data, size_t size) {
    const uint8_t *end = static_cast<const uint8_t *>(std::memchr(data, 0xff, size));
    const size_t first = end != nullptr ? size_t(end - data) : size;
    const QString number = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(first));
    const QString text = first < size ? QString::fromUtf8(reinterpret_cast<const char *>(data + first + 1),
                                                          qsizetype(size - first - 1))
                                      : QString();
    if (GsmNumberValid(number)) {
        FUZZ_CHECK(number.size() >= 1 && number.size() <= GSM_NUMBER_MAX);
        for (qsizetype i = 0; i < number.size(); ++i)
            FUZZ_CHECK((number[i] >= QLatin1Char('0') && number[i] <= QLatin1Char('9')) ||
                       (i == 0 && number[i] == QLatin1Char('+')));
        FUZZ_CHECK(number != QStringLiteral("+"));
    }
    if (GsmSmsTextValid(text)) {
        FUZZ_CHECK(text.toUtf8().size() <= GSM_SMS_TEXT_MAX);
        FUZZ_CHECK(!text.contains(QChar(0x1a)) && !text.contains(QChar(0x1b)));
    }
}

void fuzz_zt145(const uint8_t *data, size_t size) {
    const QString all = QString::fromLatin1(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype comma = all.indexOf(QLatin1Char(','));
    uint16_t period = 0;
    uint8_t brightness = 0;
    if (Zt145SettingsCheck(all.left(comma), comma >= 0 ? all.mid(comma + 1) : QString(), &period,
                           &brightness) == 0) {
        FUZZ_CHECK(period >= 5 && period <= 30);
        FUZZ_CHECK(brightness >= 1 && brightness <= 49);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    fuzz_modules_application();
    const uint8_t *rest = data + 1;
    const size_t n = size - 1;
    switch (data[0] % 7) {
    case 0:
    case 1:
        fuzz_display_list(data[0] % 7 == 0 ? display_board_t::asc105 : display_board_t::dwk,
                          QByteArray(reinterpret_cast<const char *>(rest), qsizetype(n)));
        break;
    case 2: fuzz_cpower50(rest, n); break;
    case 3: fuzz_collisions(rest, n); break;
    case 4: fuzz_converter(rest, n); break;
    case 5: fuzz_sms(rest, n); break;
    default: fuzz_zt145(rest, n); break;
    }
    return 0;
}
