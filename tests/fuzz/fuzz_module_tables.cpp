// The desktop client's ZTDM9 module classes (ZT424, ZT438) and ZT522 class over a current-data
// record as a server sends it: the record taken by a client device, then the accessors of the
// module image, the command table and its enabling, the firmware version, the channel names and
// fault texts; for the ZT522 the logging state and the records its commands build.
//
// Input: byte 0 the class (0 ZT424, 1 ZT438, 2 ZT522), byte 1 the device state (0 working),
// the rest the record: a module image cut or padded with zeros to its 11812 bytes, or the ZT522
// record at its version. Checked: every channel name fits its field, the fault texts end where
// the tables end, the version text fits the report's 29 characters, the logging state is 1..3.
#include <QString>

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "client/device.h"
#include "common/pbuf.h"
#include "fuzz.h"
#include "loggers/zt522_device.h"
#include "loggers/ztdm9_device.h"

namespace {

bool fuzz_module_take(vqxc::device &library, int32_t version, int32_t state, const uint8_t *data,
                      size_t size) {
    pbuf_t pb;
    pbuf_init(&pb);
    FUZZ_CHECK(pbuf_put_u32(&pb, uint32_t(size + 4)) == 0);
    FUZZ_CHECK(size == 0 || pbuf_put_bytes(&pb, data, uint32_t(size)) == 0);
    pbuf_rewind(&pb);
    const int rc = library.update(version, state, 0, &pb);
    pbuf_free(&pb);
    return rc == 0;
}

void fuzz_module_ztdm9(bool zt438, int32_t state, const uint8_t *data, size_t size) {
    std::vector<uint8_t> image(VQXS_ZTDM9_RECORD_SIZE, 0);
    std::memcpy(image.data(), data, size < image.size() ? size : image.size());
    // The accessors over the raw image.
    const auto *r = reinterpret_cast<const vqxs_ztdm9_data_t *>(image.data());
    for (uint32_t j = 0; j < ZTDM9_MAX_RECORD_PORTS; ++j) {
        (void)ztdm9_rec_port_status_kind(r, j);
        (void)ztdm9_port_kind_named(ztdm9_rec_port_kind(r, j));
        for (uint32_t c = 0; c < 3; ++c) {
            char name[ZTDM9_R_NAME_SIZE];
            ztdm9_rec_text(r, ztdm9_rec_port_channel(j, c), ZTDM9_R_NAME_SIZE, name);
            FUZZ_CHECK(std::strlen(name) < ZTDM9_R_NAME_SIZE);
        }
    }
    const ztdp_version_t v = ztdm9_rec_version(r, ZTDM9_R_FIRMWARE);
    char text[30];
    (void)ztdp_format_version(text, sizeof text, &v);
    (void)ztdm9_rec_faults(r);

    vqxc::device library(nullptr, nullptr, nullptr, "x", 5, "Modul", zt438 ? "ZT438" : "ZT424");
    if (!fuzz_module_take(library, VQXS_ZTDM9_RECORD_VERSION, state, image.data(), image.size()))
        return;
    std::unique_ptr<CDeviceZTDM9> device;
    if (zt438)
        device = std::make_unique<CDeviceZT438>(&library, nullptr);
    else
        device = std::make_unique<CDeviceZT424>(&library, nullptr);
    for (const site_command_row_t *row = device->GetCommandTable();
         row->command != SITE_COMMAND_TABLE_END; ++row)
        (void)device->IsCommandEnabled(row->command, 0);
    for (const CDeviceComponentVersion &c : device->GetComponentVersions())
        FUZZ_CHECK(c.version.size() <= 29);
    const int last_fault = zt438 ? 22 : 21;
    for (int i = 0; i <= 24; ++i)
        FUZZ_CHECK(device->GetFaultBitText(i).isEmpty() == (i > last_fault));
    // Without communication the names would be asked after an error box: only a working one.
    if (state != 0) return;
    for (int i = -1; i <= 48; ++i) {
        const std::optional<QString> name = device->GetChannelName(i);
        // The internal sensor's and the battery's names are the program's texts; the others
        // come from the record's 17-byte fields.
        const bool fixed = zt438 ? i == 23 || i == 24 : i == 11;
        if (name && !fixed)
            FUZZ_CHECK(name->toUtf8().size() < ZTDM9_R_NAME_SIZE || name->contains(QChar(0xFFFD)));
    }
}

void fuzz_module_zt522(int32_t state, const uint8_t *data, size_t size) {
    vqxc::device library(nullptr, nullptr, nullptr, "x", 5, "Drukarka", "ZT522");
    if (!fuzz_module_take(library, VQXS_ZT522_RECORD_VERSION, state, data, size)) return;
    CDeviceZT522 device(&library, nullptr);
    for (const site_command_row_t *row = device.GetCommandTable();
         row->command != SITE_COMMAND_TABLE_END; ++row)
        (void)device.IsCommandEnabled(row->command, 0);
    zt522_data_t r;
    if (!device.CopyRecord(&r)) return;
    const int logging = device.GetLoggingState();
    FUZZ_CHECK(logging >= ZT522_LOG_EMPTY && logging <= ZT522_LOG_RUNNING);
    FUZZ_CHECK(device.IsLoggingActive() == (r.logging_running != 0 || r.logging_pending != 0));
    const zt522_settings_rec_t s = Zt522SettingsOf(r);
    FUZZ_CHECK(s.measure_period == r.measure_period);
    const zt522_alarms_rec_t a = Zt522AlarmsOf(r);
    FUZZ_CHECK(std::memcmp(a.low, r.low, sizeof a.low) == 0);
    (void)Zt522LogSettingsOf(r);
    QString text;
    for (int f = 0; f < 20; ++f) device.GetFunctionText(f, text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2 || size > 65536) return 0;
    const int32_t state = data[1] == 0 ? 0 : 3;
    switch (data[0] % 3) {
    case 0: fuzz_module_ztdm9(false, state, data + 2, size - 2); break;
    case 1: fuzz_module_ztdm9(true, state, data + 2, size - 2); break;
    default: fuzz_module_zt522(state, data + 2, size - 2); break;
    }
    return 0;
}
