// The ZT418 panel controller's and the ZT428 converter's dialogs over records from a server:
// each record decoded by its shared codec from arbitrary bytes, shown by its dialog (offscreen,
// never on screen), accepted with OK as shown and stored back; and arbitrary typed text through
// the number reading.
//
// Input: a selector byte (the dialog), a track byte, then the record's bytes (for the text
// rule: the text in UTF-8).
//
// Checked: a dialog that accepts what it showed stores the very values it was given (the
// texts of the values read back exactly); one that refuses names a value outside its range;
// every accepted value lies in its range; the default pressure always ends within 690..1200;
// the ZT428's period is accepted exactly when it lies in the range of its unit; a text read as
// a number reads the same after it is printed again.
#include <QApplication>
#include <QString>

#include <cstdint>
#include <cstring>

#include "common/pbuf.h"
#include "fuzz.h"
#include "modules/zt418_dialogs.h"
#include "modules/zt428_dialogs.h"
#include "records/zt418_record.h"
#include "ui/dialog.h"
#include "ui/message_box.h"

namespace {

void fuzz_application()
{
    static QApplication *app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "fuzz_zt418_dialogs";
        static char *argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    (void)app;
}

// Runs the dialog with OK pressed once (then Cancel): whether it accepted.
bool fuzz_ok(vqxw::dialog &d)
{
    vqxw::message_box_script boxes;
    vqxw::dialog_script script{vqxw::dialog_script::run().press(vqxw::IDOK).press(vqxw::IDCANCEL)};
    return d.DoModal() == vqxw::IDOK;
}

bool in(int64_t v, int64_t lo, int64_t hi) { return v >= lo && v <= hi; }

template <class T> bool fuzz_record(fuzz::record_codec codec, fuzz::reader &r, T *out)
{
    std::memset(static_cast<void *>(out), 0, sizeof *out);
    return fuzz::decode(codec, r.data(), r.left(), out, 1) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 4096)
        return 0;
    fuzz_application();
    fuzz::reader r(data, size);
    const int which = r.u8() % 8;
    const int track = r.u8() & 1;
    switch (which) {
    case 0: { // two-position parameters
        zt418_param_b_t rec;
        if (!fuzz_record(vqxs_zt418_param_b_serialize, r, &rec))
            return 0;
        CDialogZT418ParamB d;
        d.m_track = track;
        d.m_record = rec;
        const int32_t *v = rec.value[track];
        const bool ok = fuzz_ok(d);
        const bool radios = in(v[0], 0, 4) && in(v[1], 0, 2) && in(v[2], 0, 3) && in(v[3], 0, 1);
        const bool values = in(v[4], -999, v[0] == 4 ? 999 : 2500) && in(v[5], -127, 127) &&
                            in(v[6], -127, 127) && v[7] >= -127 && (v[1] == 0 || v[7] <= 127) &&
                            v[8] >= -127 && (v[1] == 0 || v[8] <= 127) && v[9] >= -999 &&
                            ((v[2] != 1 && v[2] != 3) || v[9] <= 2500) && v[10] >= -999 &&
                            ((v[2] != 2 && v[2] != 3) || v[10] <= 2500);
        FUZZ_CHECK(ok == (radios && values));
        if (ok)
            FUZZ_CHECK(std::memcmp(&d.m_record, &rec, sizeof rec) == 0);
        break;
    }
    case 1:   // regulator parameters
    case 2: { // PID terms
        zt418_control_t rec;
        if (!fuzz_record(vqxs_zt418_control_serialize, r, &rec))
            return 0;
        const int32_t *v = rec.value[track];
        bool ok = false, expected = false;
        zt418_control_t back{};
        if (which == 1) {
            CDialogZT418ParamT d;
            d.m_track = track;
            d.m_record = rec;
            ok = fuzz_ok(d);
            back = d.m_record;
            const int32_t *s = rec.single;
            expected = in(v[ZT418_P_TM_OPEN], 0, 9999) && in(v[ZT418_P_TM_CLOSE], 0, 9999) &&
                       in(v[ZT418_P_TM_CTLGAP], 0, 9999) && in(v[ZT418_P_TM_CTLREV], 0, 9999) &&
                       in(v[ZT418_P_TM_MINON], 0, 9999) && in(v[ZT418_P_CV_CTLGAP], 0, 255) &&
                       (track == 0 ? in(s[0], -999, 2590) && in(s[1], 0, 255)
                                   : in(s[2], 0, 9999) && in(s[3], 0, 255));
        } else {
            CDialogZT418PID d;
            d.m_track = track;
            d.m_record = rec;
            ok = fuzz_ok(d);
            back = d.m_record;
            expected = in(v[ZT418_P_KP], 0, 9999) && in(v[ZT418_P_TI], 0, 9999) &&
                       in(v[ZT418_P_TD], 0, 9999) && in(v[ZT418_P_TA], 0, 9999);
        }
        FUZZ_CHECK(ok == expected);
        if (ok)
            FUZZ_CHECK(std::memcmp(&back, &rec, sizeof rec) == 0);
        break;
    }
    case 3: { // set values
        zt418_sp_t rec;
        if (!fuzz_record(vqxs_zt418_sp_serialize, r, &rec))
            return 0;
        CDialogZT418SPValue d;
        d.m_record = rec;
        const bool ok = fuzz_ok(d);
        FUZZ_CHECK(ok == (in(rec.set_point[0], -20000, 55000) && in(rec.set_point[1], -20000, 55000)));
        if (ok)
            FUZZ_CHECK(std::memcmp(&d.m_record, &rec, sizeof rec) == 0);
        break;
    }
    case 4: { // manual output, display source, default pressure: one 16-bit word and a double
        zt418_word_t word;
        if (!fuzz_record(vqxs_zt418_word_serialize, r, &word))
            return 0;
        CDialogZT418PressDefault p;
        p.m_pressure = word.value;
        FUZZ_CHECK(fuzz_ok(p));
        FUZZ_CHECK(in(p.m_pressure, 690, 1200));
        FUZZ_CHECK(word.value < 690 || word.value > 1200 || p.m_pressure == word.value);
        CDialogZT418Display2 s;
        s.m_source = word.value;
        FUZZ_CHECK(fuzz_ok(s) == (word.value <= 4));
        CDialogZT418CV cv;
        cv.m_form.track = track;
        double value = 0;
        r.bytes(&value, sizeof value);
        cv.m_form.cv[track] = value;
        if (fuzz_ok(cv))
            FUZZ_CHECK(cv.m_form.cv[track] >= -100.0 && cv.m_form.cv[track] <= 100.0);
        break;
    }
    case 5: { // the panel information from an identification block
        zt418_info_form_t form;
        r.bytes(form.ident, sizeof form.ident);
        std::memcpy(&form.firmware, form.ident + 16, sizeof form.firmware);
        const QString text = Zt418InfoText(Zt418PanelInfo(form));
        FUZZ_CHECK(text.endsWith(QLatin1Char('\n')));
        FUZZ_CHECK(text.count(QLatin1Char('\n')) == 6);
        break;
    }
    case 6: { // the ZT428 settings: a period and a calibration as the device read them
        CDialogZT428Settings d;
        d.m_minutes = (track & 1) != 0;
        d.m_period = r.u32();
        d.m_calibration = r.u32();
        const unsigned period = d.m_period, calibration = d.m_calibration;
        const bool ok = fuzz_ok(d);
        FUZZ_CHECK(ok == Zt428PeriodValid(period, d.m_minutes));
        FUZZ_CHECK(d.m_period == period && d.m_calibration == calibration);
        break;
    }
    default: { // typed text
        const QString text = QString::fromUtf8(reinterpret_cast<const char *>(r.data()), qsizetype(r.left()));
        for (int decimals = 0; decimals <= 2; ++decimals) {
            const auto v = Zt418ParseScaled(text, decimals, true);
            if (!v)
                continue;
            FUZZ_CHECK(Zt418ParseScaled(Zt418ScaledText(*v, decimals), decimals, false) == v);
        }
        break;
    }
    }
    return 0;
}
