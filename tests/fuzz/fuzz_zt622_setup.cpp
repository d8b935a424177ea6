// The ZT622 set-up sheet over settings records from a server: every page filled from the record
// and stored back into it, the sheet never shown (offscreen platform).
//
// Input: byte 0 bit 0 the IO module's presence; the rest is the 1080-byte settings record as
// the server sends it (a shorter input is padded with zero bytes, a longer one cut).
//
// Checked: the sheet stores what it normalises once for good (filling and storing again gives
// the same record), and no byte is read or written outside the record (the sanitizers).
#include <QApplication>

#include <cstdint>
#include <cstring>

#include "climate/zt622_setup_sheet.h"
#include "fuzz.h"
#include "records/zt622_layout.h"

namespace {

void fuzz_application() {
    static QApplication *app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "fuzz_zt622_setup";
        static char *argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    (void)app;
}

void fill_and_store(zt622_settings_t &r, bool io_module) {
    CDialogZT622Setup sheet(nullptr, zt62x_i32(r.bytes, ZT622_S_VERSION), io_module);
    sheet.Fill(r);
    sheet.Store(r);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    fuzz_application();
    const bool io_module = (data[0] & 1) != 0;
    zt622_settings_t r{};
    std::memcpy(r.bytes, data + 1, std::min<size_t>(size - 1, sizeof r.bytes));
    fill_and_store(r, io_module);
    zt622_settings_t twice = r;
    fill_and_store(twice, io_module);
    FUZZ_CHECK(std::memcmp(twice.bytes, r.bytes, sizeof r.bytes) == 0);
    return 0;
}
