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
// two sheets over one record write apart (either order of the two gives the same record). The
// ZT620A advanced sheet always sets bit 7 of the control mode; the ZT620D sheet rebuilds only its
// two bit sets (control mode and probes) and gives every other field back as read.
#include <QApplication>
#include <QByteArray>

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "climate/zt620_advanced_sheet.h"
#include "climate/zt620_fields.h"
#include "climate/zt620_settings_sheet.h"
#include "climate/zt620a_setup_sheet.h"
#include "climate/zt620c_sheets.h"
#include "climate/zt620d_settings_sheet.h"
#include "climate/zt620e_sheets.h"
#include "common/pbuf.h"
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
            CDialogZT620Setup sheet(nullptr, rom_major, r.layout, program_version);
            FillZT620Setup(sheet, r);
            StoreZT620Setup(sheet, r);
        };
        fuzz_sheets(vqxs_zt620a_settings_serialize, a_version, a, {settings, advanced, setup});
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
    }
    return 0;
}
