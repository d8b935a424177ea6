// The texts the desktop client's status trees, unit window and reading view make of a unit or
// reading record as a server sends it (each unit a raw block of its model's size): the
// receivers' units (the last data's entries, the logger slots, the texts of the unit), the
// storage logger's values and thresholds, and the ZT505's reading.
//
// Input: byte 0 picks the record (0 VQA unit, 1 VOYAGE-LOGGER-B unit, 2 DEPOT-LOGGER record,
// 3 ZT505 reading); bytes 1-8 the computer's time (seconds, microseconds) for the reading's
// age; the rest is the record, cut or padded with zeros to its size. Every entry index the
// texts read stays within the record: the entry count at most the model's, a logger slot past
// the model's none; the reading's age is "m:ss " with seconds below 60.
#include <QString>

#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz.h"
#include "loggers/depot_logger_device.h"
#include "loggers/receiver_device.h"
#include "loggers/view_receiver_status.h"
#include "loggers/view_vgb_single.h"
#include "loggers/view_zt505_data.h"
#include "records/depot_logger_record.h"
#include "records/zt505_record.h"

namespace {

// The entries of a unit's last data and its logger slots: VQA 60 and 4, VOYAGE-LOGGER-B 125
// and 30.
void fuzz_receiver_unit(const receiver_model_t &m, const std::vector<uint8_t> &b, int entries,
                        int logger_slots)
{
    const receiver_unit u(m, b.data());
    FUZZ_CHECK(u.history_count() >= 0 && u.history_count() <= entries);
    for (int k = 0; k < u.history_count(); ++k) {
        const int c = u.history_channel(k);
        (void)u.history_time(k);
        (void)u.history_lon(k);
        (void)u.history_lat(k);
        (void)ReceiverKindValue(u.kind(c), u.history_value(k));
        if (c < m.channels_named)
            (void)ReceiverChannelName(u, c, false, true, m.probe_prefix);
    }
    FUZZ_CHECK(u.logger_type(logger_slots) == 0);
    FUZZ_CHECK(u.logger_serial(logger_slots) == 0);
    for (int k = 0; k < 30; ++k) {
        (void)u.logger_type(k);
        (void)u.logger_serial(k);
        (void)u.probe_name(k);
    }
    for (int c = 0; c < m.channels_named; ++c)
        (void)ReceiverKindValue(u.kind(c), u.value(c));
    (void)u.car();
    (void)u.route();
    (void)u.ssid();
    (void)u.report_id();
    (void)u.read_report_id();
    (void)u.commands_sent();
    (void)u.comm_errors();
    (void)u.config_version();
    const QString distance = ReceiverDistanceText(u.distance());
    FUZZ_CHECK(distance.isEmpty() == (u.distance() == 0));
    (void)VgbSingleNameWidth(int(u.distance() & 0xFFFF), int(u.serial() & 0xFF), u.valid());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 9 || size > 20000) return 0;
    uint32_t now_s = 0, now_us = 0;
    std::memcpy(&now_s, data + 1, 4);
    std::memcpy(&now_us, data + 5, 4);
    const uint8_t *rest = data + 9;
    const size_t rest_size = size - 9;
    const auto padded = [&](size_t n) {
        std::vector<uint8_t> b(n, 0);
        std::memcpy(b.data(), rest, rest_size < n ? rest_size : n);
        return b;
    };
    switch (data[0] % 4) {
    case 0: fuzz_receiver_unit(receiver_model_vqa, padded(VQXC_VQA_UNIT_SIZE), 60, 4); break;
    case 1: fuzz_receiver_unit(receiver_model_vgb, padded(VQXC_VGB_UNIT_SIZE), 125, 30); break;
    case 2: {
        const std::vector<uint8_t> b = padded(VQXC_DEPOT_BLOCK_SIZE);
        vqxc_depot_data_t r{};
        std::memcpy(r.block, b.data(), VQXC_DEPOT_BLOCK_SIZE);
        for (int i = 0; i < VQXC_DEPOT_INPUTS; ++i) {
            (void)DepotFormatValue(r, i, DepotRawValue(r, i), false);
            (void)DepotFormatValue(r, i, DepotRawValue(r, i), true);
        }
        FUZZ_CHECK(DepotFormatValue(r, VQXC_DEPOT_INPUTS, 0, false).isEmpty());
        break;
    }
    default: {
        zt505_view_t v;
        FUZZ_CHECK(!Zt505ViewOf(rest, rest_size < 64 ? rest_size : 63, now_s, now_us, &v) || rest_size >= 64);
        if (rest_size < VQXS_ZT505_RECORD_SIZE)
            break;
        FUZZ_CHECK(Zt505ViewOf(rest, rest_size, now_s, now_us, &v));
        const int colon = v.elapsed.indexOf(QLatin1Char(':'));
        FUZZ_CHECK(colon > 0 && v.elapsed.size() == colon + 4 && v.elapsed.endsWith(QLatin1Char(' ')));
        FUZZ_CHECK(v.elapsed.mid(colon + 1, 2).toInt() < 60);
        FUZZ_CHECK(v.id.size() == 9 && v.mac.size() == 17);
        break;
    }
    }
    return 0;
}
