// The ZT620 controllers' settings sheets over settings records from a server: each sheet's pages
// filled from the record and stored back into it, the sheet never shown (offscreen platform).
//
// Input: byte 0 the ZT620A record's format version (taken modulo 9), byte 1 the controller's ROM
// major version, bytes 2-3 the loaded program's version, byte 4 the ZT620C variant, byte 5 the
// ZT620C/ZT620D protocol version; the rest is one serialized settings record, decoded as a
// ZT620A, a ZT620C, a ZT620D and a ZT620E record (each kind its sheets run over when it decodes).
//
// Checked, the records compared as the codecs send them: a sheet whose pages were not edited
// stores what it normalises once for good (filling and storing again gives the same record), and
// two sheets over one record write apart (either order of the two gives the same record). Each
// sheet's fill and store gives the record back as read, byte by byte as sent, but for the
// normalisations the sheet is known for: the ZT620A settings sheet clears the unused bit 6 of the
// three phases' option bytes; the advanced sheet sets bit 7 of the control mode and (current
// layouts) writes the deviations' shared option bit 15 into both when either has it; the set-up
// sheet writes bit 7 of the probes as 0 and a CO2 meter code outside its table as 1; the ZT620C
// sheets rebuild their bit sets from their controls alone (control mode bits 0-1, set-up flags
// bits 0, 1 and 3) and write a meter type other than 0 as 1; the ZT620D sheet rebuilds only its
// two bit sets (control mode and probes); the ZT620E settings sheet rebuilds the control mode
// (bits 0-4) and the circuits (bits 0-5), writes the predicted-RH choice as 0 or 1 and an output's
// range bits as the one 2-10 V bit; the ZT620E PID sheet changes nothing.
#include <QApplication>
#include <QByteArray>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "client/device.h"
#include "climate/zt620_advanced_sheet.h"
#include "climate/zt620_fields.h"
#include "climate/zt620_settings_sheet.h"
#include "climate/zt620a_setup_sheet.h"
#include "climate/zt620c_sheets.h"
#include "climate/zt620d_settings_sheet.h"
#include "climate/zt620e_sheets.h"
#include "common/pbuf.h"
#include "device/device_generic.h"
#include "fuzz.h"
#include "records/zt620a_record.h"
#include "records/zt620c_record.h"
#include "records/zt620d_record.h"
#include "records/zt620e_record.h"

namespace {

using codec = int (*)(pbuf_t *, int, void *, int32_t, uint32_t *);

// One application for the whole run, on the platform that draws nothing.
void fuzz_application() {
    static QApplication *app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "fuzz_zt620_sheets";
        static char *argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    (void)app;
}

// The record as its codec sends it (padding and unsent bits left out).
template <typename T> std::vector<uint8_t> sent(codec c, const T &record, int32_t version) {
    T copy = record;
    pbuf_t out;
    pbuf_init(&out);
    FUZZ_CHECK(c(&out, PBUF_MODE_ENCODE, &copy, version, nullptr) == 0);
    std::vector<uint8_t> bytes(out.data, out.data + out.length);
    pbuf_free(&out);
    return bytes;
}

template <typename T> bool decoded(codec c, const std::string &bytes, T &record, int32_t version) {
    pbuf_t in;
    pbuf_init(&in);
    FUZZ_CHECK(pbuf_assign(&in, reinterpret_cast<const uint8_t *>(bytes.data()),
                           uint32_t(bytes.size())) == 0);
    std::memset(&record, 0, sizeof record);
    const bool ok = c(&in, PBUF_MODE_DECODE, &record, version, nullptr) == 0;
    pbuf_free(&in);
    return ok;
}

// Each sheet's fill and store over a record, the sheet made anew each time.
template <typename T> using sheet_pass = std::function<void(T &)>;

template <typename T>
void fuzz_sheets(codec c, int32_t version, const T &record,
                 const std::vector<sheet_pass<T>> &sheets) {
    std::vector<T> once(sheets.size(), record);
    for (size_t i = 0; i < sheets.size(); i++) {
        sheets[i](once[i]);
        T twice = once[i];
        sheets[i](twice);
        FUZZ_CHECK(sent(c, twice, version) == sent(c, once[i], version));
    }
    for (size_t i = 0; i < sheets.size(); i++)
        for (size_t j = i + 1; j < sheets.size(); j++) {
            T ij = once[i];
            sheets[j](ij);
            T ji = once[j];
            sheets[i](ji);
            FUZZ_CHECK(sent(c, ij, version) == sent(c, ji, version));
        }
}

// The record a sheet stored against the one it should have stored, as sent: the first byte that
// differs is named before the run stops.
template <typename T> void same_as_sent(codec c, int32_t version, const T &stored, const T &want,
                                        const char *sheet) {
    const std::vector<uint8_t> got = sent(c, stored, version), expected = sent(c, want, version);
    FUZZ_CHECK(got.size() == expected.size());
    for (size_t i = 0; i < got.size(); i++)
        if (got[i] != expected[i]) {
            std::fprintf(stderr, "%s: byte %zu stored as 0x%02x, expected 0x%02x\n", sheet, i,
                         unsigned(got[i]), unsigned(expected[i]));
            FUZZ_CHECK(got[i] == expected[i]);
        }
}

template <typename T> T passed(const sheet_pass<T> &sheet, const T &record) {
    T stored = record;
    sheet(stored);
    return stored;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 4096) return 0;
    fuzz_application();
    fuzz::reader in(data, size);
    const int32_t a_version = in.u8() % 9;
    const unsigned rom_major = in.u8();
    const unsigned program_version = in.u8() * 256u + in.u8();
    const uint8_t variant = in.u8();
    const uint8_t protocol = in.u8();
    const std::string bytes = in.rest();

    zt620a_settings_t a;
    if (decoded(vqxs_zt620a_settings_serialize, bytes, a, a_version)) {
        const sheet_pass<zt620a_settings_t> settings = [](zt620a_settings_t &r) {
            CDialogZT620Settings sheet(r.layout);
            FillZT620Settings(sheet, r);
            StoreZT620Settings(sheet, r);
        };
        const sheet_pass<zt620a_settings_t> advanced = [](zt620a_settings_t &r) {
            CDialogZT620SettingsAdvanced sheet(r.layout);
            sheet.Fill(r);
            sheet.Store(r);
            FUZZ_CHECK((r.hw_f & zt620_mode_bits::stored) != 0);
        };
        const sheet_pass<zt620a_settings_t> setup = [rom_major,
                                                     program_version](zt620a_settings_t &r) {
            // Opened from a device, as the program does (the old layouts' CO2 page needs one).
            static vqxc::device library(nullptr, nullptr, nullptr, "1", 7, "Fuzz", "ZT620A");
            static CDeviceGeneric device(&library, nullptr);
            CDialogZT620Setup sheet(&device, rom_major, r.layout, program_version);
            FillZT620Setup(sheet, r);
            StoreZT620Setup(sheet, r);
        };
        fuzz_sheets(vqxs_zt620a_settings_serialize, a_version, a, {settings, advanced, setup});

        namespace f = zt620a_fields;
        zt620a_settings_t want = a;
        for (const auto *flags : {&f::phase1_flags, &f::phase2_flags, &f::phase3_flags})
            zt620_set(want, *flags, zt620_get(want, *flags) & ~0x40);
        same_as_sent(vqxs_zt620a_settings_serialize, a_version, passed(settings, a), want, "settings");

        want = a;
        want.hw_f |= zt620_mode_bits::stored;
        if (a.layout != 1 && ((zt620_get(a, f::air_rh_delta) | zt620_get(a, f::air_t_delta)) & 0x8000) != 0) {
            zt620_set(want, f::air_rh_delta, zt620_get(a, f::air_rh_delta) | 0x8000);
            zt620_set(want, f::air_t_delta, zt620_get(a, f::air_t_delta) | 0x8000);
        }
        same_as_sent(vqxs_zt620a_settings_serialize, a_version, passed(advanced, a), want, "advanced");

        want = a;
        zt620_set(want, f::t_config, zt620_get(a, f::t_config) & 0x7F);
        if (a.layout != 1 && a.layout != 2) {
            const int32_t meter = zt620_get(a, f::co2_meter);
            if (meter != 255 && (meter < 1 || meter > 6))
                zt620_set(want, f::co2_meter, 1);
        }
        same_as_sent(vqxs_zt620a_settings_serialize, a_version, passed(setup, a), want, "setup");
    }

    zt620c_settings_t c;
    if (decoded(vqxs_zt620c_settings_serialize, bytes, c, 1)) {
        const sheet_pass<zt620c_settings_t> settings = [variant](zt620c_settings_t &r) {
            CDialogZT620CSettings sheet(variant);
            FillZT620CSettings(sheet, r);
            StoreZT620CSettings(sheet, r);
        };
        const sheet_pass<zt620c_settings_t> setup = [rom_major, protocol](zt620c_settings_t &r) {
            CDialogZT620CSetup sheet;
            sheet.SetVersions(uint8_t(rom_major), protocol);
            FillZT620CSetup(sheet, r);
            StoreZT620CSetup(sheet, r);
        };
        fuzz_sheets(vqxs_zt620c_settings_serialize, 1, c, {settings, setup});

        zt620c_settings_t want = c;
        want.f34 &= 0x03;
        same_as_sent(vqxs_zt620c_settings_serialize, 1, passed(settings, c), want, "C settings");
        want = c;
        want.f35 &= 0x0B;
        want.f46 = want.f46 != 0 ? 1 : 0;
        same_as_sent(vqxs_zt620c_settings_serialize, 1, passed(setup, c), want, "C setup");
    }

    zt620d_settings_t d;
    if (decoded(vqxs_zt620d_settings_serialize, bytes, d, 1)) {
        const sheet_pass<zt620d_settings_t> settings = [protocol](zt620d_settings_t &r) {
            CDialogZT620DSettings sheet(protocol);
            sheet.Fill(r);
            sheet.Store(r);
        };
        fuzz_sheets(vqxs_zt620d_settings_serialize, 1, d, {settings});
        // Only the two bit sets are rebuilt from the pages; every other field comes back as read.
        zt620d_settings_t stored = d;
        settings(stored);
        stored.f1 = d.f1;
        stored.f3 = d.f3;
        FUZZ_CHECK(sent(vqxs_zt620d_settings_serialize, stored, 1) ==
                   sent(vqxs_zt620d_settings_serialize, d, 1));
    }

    zt620e_settings_t e;
    if (decoded(vqxs_zt620e_settings_serialize, bytes, e, 1)) {
        const sheet_pass<zt620e_settings_t> settings = [](zt620e_settings_t &r) {
            CDialogZT620ESettings sheet;
            sheet.Fill(r);
            sheet.Store(r);
        };
        const sheet_pass<zt620e_settings_t> pid = [](zt620e_settings_t &r) {
            CDialogZT620ESettingsPID sheet;
            sheet.Fill(r);
            sheet.Store(r);
        };
        fuzz_sheets(vqxs_zt620e_settings_serialize, 1, e, {settings, pid});

        zt620e_settings_t want = e;
        want.bytes1_6[1] &= 0x1F;
        want.flags &= 0x3F;
        want.bytes1_6[2] = want.bytes1_6[2] != 0 ? 1 : 0;
        for (int n = 0; n < ZT620E_VOUT_COUNT; n++) {
            uint8_t &g = want.groups[4 * n];
            g = uint8_t((g & 0x3F) | ((g & 0xC0) != 0 ? 0x80 : 0));
        }
        same_as_sent(vqxs_zt620e_settings_serialize, 1, passed(settings, e), want, "E settings");
        same_as_sent(vqxs_zt620e_settings_serialize, 1, passed(pid, e), e, "E PID");
    }
    return 0;
}
