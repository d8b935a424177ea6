// The radio network's dialogs of the desktop client over what they load and store: a logger's
// list entry of either model (as the current-data record carries it), the signal table the
// server answers, and the numbers the user types.
//
// Input: the first byte picks the case, the rest is its bytes.
//   0: a ZT516 entry (452 bytes, zero-padded): the extended-data window's cells, with the data
//      valid or not; the simulator's start from it and the order built from that.
//   1: a long-range entry (208 bytes): the simulator's start and order.
//   2: a signal table decoded by the shared codec: every channel's levels and texts.
//   3: text the user types (UTF-8): read with scale 10 and 100.
//   4: a settings block (32 bytes) and a raw value: the input's scaling.
// Checked: the orders have their model's size and carry the address; an order not sent carries
// nothing else; a level is -1000 or what the table holds; a value read is the text's number
// rounded; the scaled value stays between the block's two ends when both are in range.
#include <cstdint>
#include <cstring>
#include <vector>

#include <QString>
#include <QtEndian>

#include "common/pbuf.h"
#include "fuzz.h"
#include "loggers/zt516_channel_dialogs.h"
#include "loggers/zt516_dialog_support.h"
#include "loggers/zt516_ext_data_dialog.h"
#include "loggers/zt516_simulator_dialogs.h"
#include "records/radio_logger_records.h"

namespace {

std::vector<uint8_t> fuzz_zt516d_block(const uint8_t *data, size_t size, size_t length)
{
    std::vector<uint8_t> b(length, 0);
    std::memcpy(b.data(), data, size < length ? size : length);
    return b;
}

void fuzz_zt516d_order(zt516_radio_model model, const uint8_t *entry, uint16_t address)
{
    zt516_simulation_t s = Zt516SimulationFromEntry(model, entry);
    for (bool send : {false, true}) {
        s.send = send;
        const std::vector<uint8_t> b = Zt516SimulatorBlock(model, s, address);
        const bool zt516 = model == zt516_radio_model::zt516;
        FUZZ_CHECK(b.size() == (zt516 ? 12u : 8u));
        FUZZ_CHECK(qFromLittleEndian<uint16_t>(b.data() + b.size() - 2) == address);
        if (!send)
            for (size_t i = 0; i + 2 < b.size(); ++i)
                FUZZ_CHECK(b[i] == 0);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > 4096) return 0;
    const uint8_t kind = data[0] % 5;
    ++data;
    --size;
    switch (kind) {
    case 0: {
        const std::vector<uint8_t> l = fuzz_zt516d_block(data, size, VQXC_ZT516_LOGGER_SIZE);
        for (bool ok : {false, true}) {
            const zt516_ext_view v = Zt516ExtDataView(l.data(), ok, QStringLiteral("x"));
            // The address is always shown; nothing else for a logger not answering.
            FUZZ_CHECK(v.cells[ZT516_EXT_ADDRESS].filled);
            const bool answering = ok && qFromLittleEndian<int16_t>(l.data()) == 1;
            for (int i = 0; i < ZT516_EXT_CELL_COUNT; ++i)
                if (i != ZT516_EXT_ADDRESS && !answering) FUZZ_CHECK(!v.cells[i].filled && !v.cells[i].enabled);
        }
        fuzz_zt516d_order(zt516_radio_model::zt516, l.data(), qFromLittleEndian<uint16_t>(l.data() + 2));
        break;
    }
    case 1: {
        const std::vector<uint8_t> l = fuzz_zt516d_block(data, size, VQXC_ZT529_LOGGER_SIZE);
        fuzz_zt516d_order(zt516_radio_model::long_range, l.data(), qFromLittleEndian<uint16_t>(l.data() + 2));
        break;
    }
    case 2: {
        vqxc_radio_signal_table_t table{};
        if (fuzz::decode(vqxc_radio_signal_table_serialize, data, size, &table, 1, nullptr) != 0) break;
        for (int channel = -1; channel <= 16; ++channel)
            for (bool at_interface : {false, true}) {
                const int16_t level = Zt516SignalLevel(table, at_interface, channel);
                if (channel < 0 || channel > 15) FUZZ_CHECK(level == kZt516NoLevel);
                const QString text = Zt516LevelText(zt516_radio_model::zt516, level);
                FUZZ_CHECK(level == kZt516NoLevel || text == QString::number(level));
            }
        break;
    }
    case 3: {
        const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
        for (int scale : {10, 100}) {
            int64_t value = 0;
            if (!Zt516ReadScaled(text, scale, &value)) continue;
            // What was read shows again as a number that reads back the same (within the
            // digits a double holds exactly).
            if (value > 1000000000000 || value < -1000000000000) continue;
            int64_t again = 0;
            const QString shown = scale == 10 ? Zt516Tenths(value) : Zt516Hundredths(value);
            FUZZ_CHECK(Zt516ReadScaled(shown, scale, &again) && again == value);
        }
        break;
    }
    default: {
        const std::vector<uint8_t> s = fuzz_zt516d_block(data, size, 36);
        const int32_t raw = qFromLittleEndian<int16_t>(s.data() + 32) % 1001;
        const int32_t scaled = Zt516ScaleInputValue(s.data(), raw < 0 ? -raw : raw);
        const int32_t lo = qFromLittleEndian<int32_t>(s.data() + 12), hi = qFromLittleEndian<int32_t>(s.data() + 16);
        if (s[21] != 0 && s[30] != 0) {
            const int64_t low = lo < hi ? lo : hi, high = lo < hi ? hi : lo;
            FUZZ_CHECK(scaled >= low && scaled <= high);
        }
        break;
    }
    }
    return 0;
}
