// Mobile-app logger reports and a killed engine: an engine with a VQA device stores the reports
// an emulated logger's logs give and is killed with SIGKILL at a random moment, again and again
// on the same files. Every time the data cache opens again (the next engine starts on it), the
// class's cache file is whole (the old or the new one, never a mix), every report the class had
// taken as stored (the newest sample its unit's reading positions name, saved just before the
// driver is told with request 4) is in the database, and no sample is there twice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/byteorder.h"
#include "crash.h"
#include "logger_crash.h"
#include "ztdp/vqa.h"

namespace {

constexpr uint32_t kVqaCrashShift = 2 * 3600;

// Each trial's logger has two new logs (ids after the last trial's) of 50 and 10 records a
// minute apart, its clock two hours after the last trial's.
std::vector<std::string> vqacrash_emulator(uint16_t port, const std::string &start) {
    const uint32_t trial = (uint32_t(std::stoul(start)) - crash_test::kLoggerFirstStart) /
                           kVqaCrashShift;
    const std::string logs =
        std::to_string(2 * trial + 1) + ":50," + std::to_string(2 * trial + 2) + ":10";
    return {"voyage", "--model", "vqa", "--udp", "127.0.0.1:" + std::to_string(port),
            "--logger", "41", "--logs", logs, "--start", start, "--awake", "1"};
}

// The newest sample of input 1 that unit 41's reading positions in the cache file name.
bool vqacrash_taken(const std::filesystem::path &file, uint32_t *taken) {
    *taken = 0;
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return true;
    const std::string bytes = vqx_test::read_file(file);
    const vqa_unit_layout_t &L = vqa_unit_vqa;
    if (bytes.size() < 2 || bytes[0] != 0 || bytes[1] != 1 || (bytes.size() - 2) % L.size != 0)
        return false;
    for (const std::string &rec : vqx_test::cache_file_records(file, L.size)) {
        const auto *u = reinterpret_cast<const uint8_t *>(rec.data());
        if (vqx::get_le32(u) != 41) continue;
        vqa_positions_t pos{};
        uint8_t hidden = 0;
        vqa_positions_get(&vqa_model_vqa, u + L.class_block, &pos, &hidden);
        *taken = uint32_t(pos.newest[0]);
    }
    return true;
}

const crash_test::logger_case kVqaCrash = {
    "VQA",
    "Rx",
    "vqa_5.dat",
    "Lab/Rx/41/T",
    "VqaCrashEngine.DISABLED_Stores",
    "vqxs_vqa_crash_",
    "report",
    kVqaCrashShift,
    true,
    vqacrash_taken,
    vqacrash_emulator,
};

// ---- the engine (child) ----

TEST(VqaCrashEngine, DISABLED_Stores) {
    if (!vqx_test::crash::in_child()) GTEST_SKIP();
    crash_test::logger_child(kVqaCrash);
}

// ---- the series (parent) ----

TEST(VqaCrash, StoredReportsAndTheUnitFileSurviveAKill) { crash_test::logger_series(kVqaCrash); }

} // namespace
