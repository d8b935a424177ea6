// The ZT624 and ZT626 settings and set-up sheets over raw records from a server: each sheet's
// pages filled from the record and stored back into it, the sheet never shown (offscreen
// platform).
//
// Input: the bytes of one record, read as each of the four records (a ZT624 settings record of
// 160 bytes, a ZT624 set-up record of 296, a ZT626 settings record of 144, a ZT626 set-up record
// of 252): the input's first bytes, padded with zeros or cut to the record's size.
//
// Checked: a sheet whose pages were not edited stores what it normalises once for good (filling
// and storing again gives the same record), the bytes past every field the sheet knows come back
// as read, and nothing is read or written outside the record (the sanitizers).
#include <QApplication>

#include <cstdint>
#include <cstring>
#include <vector>

#include "climate/zt624_sheets.h"
#include "fuzz.h"
#include "records/zt624_layout.h"

namespace {

void fuzz_application() {
    static QApplication *app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "fuzz_zt624_sheets";
        static char *argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    (void)app;
}

template <class Record> Record record_of(const uint8_t *data, size_t size) {
    Record r;
    std::memset(r.bytes, 0, sizeof r.bytes);
    std::memcpy(r.bytes, data, size < sizeof r.bytes ? size : sizeof r.bytes);
    return r;
}

// Fill and store once, then again: the second pass changes nothing; bytes from `tail` on
// (which no field of the sheet reaches) are as read.
template <class Sheet, class Record, class... Args>
void check_sheet(const Record &read, uint32_t tail, Args... args) {
    Record once = read;
    {
        Sheet sheet(args...);
        sheet.Fill(once);
        sheet.Store(once);
    }
    Record twice = once;
    {
        Sheet sheet(args...);
        sheet.Fill(twice);
        sheet.Store(twice);
    }
    FUZZ_CHECK(std::memcmp(once.bytes, twice.bytes, sizeof once.bytes) == 0);
    FUZZ_CHECK(std::memcmp(once.bytes + tail, read.bytes + tail, sizeof once.bytes - tail) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 4096) return 0;
    fuzz_application();
    check_sheet<CDialogZT624Settings>(record_of<zt624_settings_t>(data, size), ZT624_S_COOL_SPLIT + 2);
    check_sheet<CDialogZT626Settings>(record_of<zt626_settings_t>(data, size), ZT626_S_PHASE_1_INLET_DEV_MAX + 2);
    const zt624_setup_t u4 = record_of<zt624_setup_t>(data, size);
    check_sheet<CDialogZT624Setup>(u4, ZT624_U_CO2_CAL_B + 2, nullptr, uint32_t(zt62x_u8(u4.bytes, ZT624_U_VERSION)));
    const zt626_setup_t u6 = record_of<zt626_setup_t>(data, size);
    check_sheet<CDialogZT626Setup>(u6, ZT626_U_AIR_INLET_TIME + 2, nullptr, zt62x_u32(u6.bytes, ZT626_U_VERSION));
    return 0;
}
