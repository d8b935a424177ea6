// The per-alarm output parameters: an action's "out_cfg" entries of a "vqxs.cfg" text (the
// client writes them) taken into a notice and read as every output kind reads them, on a pool
// of one output of each kind that delivers nowhere (no hooks, no device, a missing program).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "alarms/alarm_out.h"
#include "alarms/out_exec.h"
#include "alarms/out_relay.h"
#include "alarms/out_sms.h"
#include "common/cfg.h"
#include "common/sys/time.h"
#include "fuzz.h"

namespace {

const char *const kOutputs =
    "/alarm/out/1\ntype exec\nid 1\ncmd vqx-no-such-program\n"
    "/alarm/out/2\ntype GSM\nid 2\ndevice_id 1\ndefault_action sms:1\n"
    "/alarm/out/3\ntype ZT432\nid 3\ndevice_id 1\naction r1a:on\npulse_mode 1\n"
    "/alarm/out/4\ntype DWK\nid 4\ndevice_id 1\n"
    "/alarm/out/5\ntype phone\nid 5\n"
    "/alarm/out/6\ntype sound\nid 6\ndevice vqx-no-such-device\n";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string text(reinterpret_cast<const char *>(data), size);
    // The calls of a telephone output wait between numbers: on the fake clock, at once.
    sys_fake_clock_install(1000, 1700000000, 0);
    cfg_node_t tree;
    cfg_init(&tree);
    cfg_parse_text(&tree, text.c_str());
    cfg_node_t outputs;
    cfg_init(&outputs);
    FUZZ_CHECK(cfg_parse_text(&outputs, kOutputs) == 0);
    vqxs_alarm_out_options_t options;
    vqxs_alarm_out_options_init(&options);
    options.threads = 0;
    options.retry_count = 0;
    options.run_timeout_ms = 0;
    vqxs_alarm_out_pool_t *pool = nullptr;
    FUZZ_CHECK(vqxs_alarm_out_pool_open(&pool, &outputs, nullptr, &options) == 0);

    cfg_iter_t actions;
    if (cfg_children_begin(&tree, "alarm/action", &actions)) {
        while (auto *action = static_cast<const cfg_node_t *>(cfg_iter_next_item(&actions))) {
            cfg_iter_t refs;
            char path[1024];
            if (cfg_node_path(&tree, action, path, sizeof path) != 0) continue;
            std::string out_cfg = std::string(path[0] == '/' ? path + 1 : path) + "/out_cfg";
            if (!cfg_children_begin(&tree, out_cfg.c_str(), &refs)) continue;
            while (auto *ref = static_cast<const cfg_node_t *>(cfg_iter_next_item(&refs))) {
                vqxs_alarm_notice_t n{};
                n.kind = VQXS_ALARM_NOTICE_TEST;
                vqxs_alarm_notice_take_keys(&n, &tree, ref);
                FUZZ_CHECK(n.key_count <= VQXS_ALARM_NOTICE_KEYS_MAX);
                std::vector<std::string> args, numbers, refused;
                if (const char *cmd = vqxs_alarm_notice_key(&n, "cmd"))
                    vqxs_alarm_exec_split(cmd, &args);
                if (const char *sms = vqxs_alarm_notice_key(&n, "action")) {
                    vqxs_alarm_sms_numbers(sms, &numbers, &refused);
                    vqxs_alarm_relay_action_t relay;
                    vqxs_alarm_relay_action(sms, &relay);
                }
                // The exec output would run what the keys name: leave it out.
                for (uint32_t id = 2; id <= 6; ++id)
                    vqxs_alarm_out_notify(pool, id, &n);
                vqxs_alarm_out_pool_step(pool, nullptr);
            }
        }
    }
    vqxs_alarm_out_pool_close(pool);
    cfg_destroy(&outputs);
    cfg_destroy(&tree);
    sys_fake_clock_remove();
    return 0;
}
