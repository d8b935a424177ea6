// The fixture of the recorder class tests: a serial class test with the panel emulator Emu
// (with_panel, a panel's received lines) on the line, whose device writes its measurements
// through the engine's write path into a fake main database, the values written kept in order,
// and the device's record as a client decodes it, checked to encode back to the same bytes.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/byteorder.h"
#include "common/pbuf.h"
#include "db/vqxdb.h"
#include "devices/db_cache.h"
#include "devices/device_services.h"
#include "records/device_records.h"
#include "support_serial_class.h"

namespace vqx_test {

// A measurement written: its table, time and value.
struct logged_value {
    std::string table;
    uint32_t time;
    int32_t value;
};

// The measurements written since the fixture's set-up, in order.
inline std::vector<logged_value> &logged_values() {
    static std::vector<logged_value> values;
    return values;
}

inline int logged_value_write(vqxdb_t *, const char *name, const char *, const void *record) {
    const auto *r = static_cast<const uint8_t *>(record);
    logged_values().push_back({name, vqx::get_le32(r), int32_t(vqx::get_le32(r + 4))});
    return 0;
}

template <class Emu> class recorder_class_test : public serial_class_test {
  protected:
    // The engine side with the clock at `now` and the fake main database the writes go to.
    void start_recorder_engine(uint32_t now) {
        ASSERT_NO_FATAL_FAILURE(start_engine(now));
        logged_values().clear();
        ASSERT_EQ(vqxdb_global_init(), 0);
        vqxs_db_reset(vqxs_db_main());
        ASSERT_EQ(vqxdb_open(vqxs_db_main(), "fake:", 0, nullptr, 0), 0);
        vqxs_device_set_data_writer(logged_value_write);
    }
    void stop_recorder_engine() {
        vqxs_device_set_data_writer(nullptr);
        vqxs_db_reset(vqxs_db_main());
        vqxdb_global_done();
        stop_engine();
    }
    // The snapshot decoded with model's codec in the model table, all of it read; the record
    // encoded again must give the same bytes.
    template <class Record> Record round_trip_record(const char *model) {
        const vqxc_device_model_t *row = vqxc_device_model_find(model);
        Record r{};
        EXPECT_NE(row, nullptr);
        if (row == nullptr) return r;
        pbuf_t *snap = device_->snapshot();
        std::vector<uint8_t> bytes(snap->data + 4, snap->data + snap->length);
        pbuf_t pb;
        pbuf_init(&pb);
        pbuf_assign(&pb, bytes.data(), uint32_t(bytes.size()));
        EXPECT_EQ(row->codec(&pb, PBUF_MODE_DECODE, &r, device_->data_version, nullptr), 0);
        EXPECT_EQ(pb.cursor, pb.length);
        pbuf_free(&pb);
        pbuf_t again;
        pbuf_init(&again);
        EXPECT_EQ(row->codec(&again, PBUF_MODE_ENCODE, &r, device_->data_version, nullptr), 0);
        EXPECT_EQ(std::vector<uint8_t>(again.data, again.data + again.length), bytes);
        pbuf_free(&again);
        return r;
    }
    // The device and the line closed, the emulator stopped.
    void finish() {
        close_line(emu_.get());
        emu_.reset();
        pair_.reset();
    }
    // Runs device function code with the request record (NULL: none); the answer's record
    // bytes go to *answer.
    template <class T>
    int function(int32_t code, vqxs_record_serializer_t codec, T *in, uint8_t rights,
                 std::vector<uint8_t> *answer = nullptr, uint32_t cut = 0) {
        return run_function(*device_, code, codec, in, rights, answer, cut);
    }
    // The lines the panel received.
    std::vector<std::string> received() {
        std::vector<std::string> out;
        emu_->with_panel([&](auto &p) { out = p.received; });
        return out;
    }
    void clear_received() {
        emu_->with_panel([](auto &p) { p.received.clear(); });
    }
    // How many of the received lines start with code.
    size_t sent_with(const std::string &code) {
        const auto r = received();
        return size_t(std::count_if(r.begin(), r.end(), [&](const std::string &line) {
            return line.compare(0, code.size(), code) == 0;
        }));
    }

    std::unique_ptr<Emu> emu_;
};

} // namespace vqx_test
