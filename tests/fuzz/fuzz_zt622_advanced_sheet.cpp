// The ZT622 advanced settings sheet over settings records from a server: every page filled from
// the 1080-byte record and stored back into it, the sheet never shown (offscreen platform).
//
// Input: bytes 0-3 the installed-equipment mask of the current data (little-endian), the rest
// the settings record (cut to 1080 bytes, zeros after a short one); its first four bytes are the
// controller version that chooses the pages.
//
// Checked: the store sets bit 7 of `flags`; it changes only the bytes of the pages' fields and
// only the option-word bits the pages own; filling and storing again gives the same record.
#include <QApplication>

#include <cstdint>
#include <cstring>
#include <vector>

#include "climate/zt622_advanced_sheet.h"
#include "climate/zt622_regulation_pages.h"
#include "fuzz.h"
#include "records/zt622_layout.h"

namespace {

void fuzz_application() {
    static QApplication *app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "fuzz_zt622_advanced_sheet";
        static char *argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    (void)app;
}

void pass(zt622_settings_t &record, uint32_t equipment) {
    CDialogZT622Adv sheet(zt622_version(record.bytes));
    sheet.SetEquipment(equipment);
    sheet.Fill(record);
    sheet.Store(record);
}

// The bytes the pages may write: their fields, the option word, two bytes exchanged by radios.
std::vector<bool> owned_bytes() {
    std::vector<bool> owned(ZT622_S_SIZE, false);
    const std::span<const zt62x_row> tables[] = {
        CDialogZT622AdvMode::Rows(),    CDialogZT622AdvAlarm::Rows(),   CDialogZT622AdvAir::Rows(),
        CDialogZT622AdvSafety::Rows(),  CDialogZT622AdvRegTemp::Rows(), CDialogZT622AdvRegRH::Rows(),
        CDialogZT622AdvRegOld::Rows(),  CDialogZT622AdvRegGas::Rows(),  CDialogZT622AdvRegPressure::Rows()};
    for (std::span<const zt62x_row> rows : tables)
        for (const zt62x_row &r : rows)
            for (size_t k = 0; k < zt62x_type_width(r.type); k++)
                owned[r.offset + k] = true;
    for (size_t k = 0; k < 8; k++)
        owned[ZT622_S_FLAGS + k] = true;
    owned[ZT622_S_FRESH_AIR_PRIORITY] = true;
    owned[ZT622_S_AIR_INTAKE_MANUAL] = true;
    return owned;
}

uint64_t owned_flags() {
    uint64_t mask = 0;
    for (unsigned n : {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 12, 20, 21, 22, 23, 24, 25, 26, 28, 30, 31, 32,
                       33, 34, 35, 37, 39, 40, 41, 42, 43, 45, 47})
        mask |= uint64_t(1) << n;
    return mask;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 4096) return 0;
    fuzz_application();
    fuzz::reader in(data, size);
    const uint32_t equipment = in.u8() | uint32_t(in.u8()) << 8 | uint32_t(in.u8()) << 16 |
                               uint32_t(in.u8()) << 24;
    zt622_settings_t read{};
    std::memcpy(read.bytes, in.data(), std::min<size_t>(in.left(), sizeof read.bytes));

    zt622_settings_t once = read;
    pass(once, equipment);
    FUZZ_CHECK(zt622_flag(once.bytes, ZT622_FLAG_ADV_STORED));
    static const std::vector<bool> owned = owned_bytes();
    for (size_t i = 0; i < sizeof read.bytes; i++)
        FUZZ_CHECK(owned[i] || once.bytes[i] == read.bytes[i]);
    const uint64_t before = zt62x_u64(read.bytes, ZT622_S_FLAGS);
    const uint64_t after = zt62x_u64(once.bytes, ZT622_S_FLAGS);
    FUZZ_CHECK(((before ^ after) & ~owned_flags()) == 0);

    zt622_settings_t twice = once;
    pass(twice, equipment);
    FUZZ_CHECK(std::memcmp(twice.bytes, once.bytes, sizeof once.bytes) == 0);
    return 0;
}
