// The ZT622 settings sheet over settings records from a server: the sheet built for the
// record's version and the variant, every page made (its rules run over the record's values),
// the record filled in and stored back, the sheet never shown (offscreen platform).
//
// Input: byte 0 bit 0 the S variant; the rest the 1080-byte settings record (cut or padded with
// zeros), held in a buffer of exactly that size so that any read or write outside it is caught.
//
// Checked: without edits the sheet changes only the bytes it rebuilds from its check boxes and
// radios (the option bytes of phases 0-3 and 6, the gas bytes, the phase-2 change bits); every
// other byte, its own fields included, comes back as read.
#include <QApplication>

#include <cstdint>
#include <cstring>
#include <memory>

#include "climate/zt622_settings_sheet.h"
#include "fuzz.h"
#include "records/zt622_layout.h"

namespace {

void fuzz_application() {
    static QApplication *app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "fuzz_zt622_settings_sheet";
        static char *argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    (void)app;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 4096) return 0;
    fuzz_application();
    fuzz::reader in(data, size);
    const bool variant_s = (in.u8() & 1) != 0;
    const size_t n = in.left() < ZT622_S_SIZE ? in.left() : size_t(ZT622_S_SIZE);
    std::unique_ptr<uint8_t[]> read(new uint8_t[ZT622_S_SIZE]());
    std::memcpy(read.get(), in.data(), n);
    std::unique_ptr<uint8_t[]> record(new uint8_t[ZT622_S_SIZE]);
    std::memcpy(record.get(), read.get(), ZT622_S_SIZE);

    const int32_t version = zt62x_i32(read.get(), ZT622_S_VERSION);
    CDialogZT622Settings sheet(variant_s, version);
    sheet.Fill(record.get());
    sheet.SetStartPage(ZT622SettingsStartPage(variant_s, version, zt62x_i32(read.get(), ZT622_S_PHASE)));
    for (int i = 0; i < sheet.GetPageCount(); i++)
        FUZZ_CHECK(sheet.MakePage(i) != nullptr);
    sheet.Store(record.get());

    uint8_t *want = read.get();
    for (uint32_t at : {ZT622_S_PHASE_1_FLAGS, ZT622_S_PHASE_2_FLAGS, ZT622_S_PHASE_3_FLAGS})
        want[at] &= uint8_t(~0x40);
    for (uint32_t at : {ZT622_S_PHASE_1_GAS, ZT622_S_PHASE_2_GAS, ZT622_S_PHASE_3_GAS})
        want[at] &= 1;
    want[ZT622_S_PHASE_2_CHANGE] &= 0xE0;
    want[ZT622_S_PHASE_0_FLAGS] &= 0x40;
    want[ZT622_S_PHASE_6_FLAGS] &= 0x03;
    FUZZ_CHECK(std::memcmp(record.get(), want, ZT622_S_SIZE) == 0);
    return 0;
}
