// The alarm dialogs' readers of an alarm's sections over a server's configuration text (the
// text comes from the server): the output references of every alarm copied into the dialogs'
// working tree and back, their names, kinds and settings texts, the alarms' outputs and groups
// texts, the comparison of two alarms' outputs, and the variable condition's load and save.
//
// Input: a configuration text. Checked: a load that succeeds stores back, after which the
// alarm has as many references as the working tree held; an alarm's outputs equal its own.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "alarmcond/alarm_config_texts.h"
#include "alarmcond/alarm_event.h"
#include "alarmcond/alarm_event_helper.h"
#include "alarmcond/alarmcond_string_ids.h"
#include "common/cfg.h"
#include "fuzz.h"
#include "srvcfg/site_config_tree.h"
#include "ui/message_box.h"
#include "ui/strings.h"

namespace {

int alarmevfuzz_references(const cfg_node_t *tree)
{
    int n = 0;
    cfg_iter_t it;
    if (cfg_children_begin(tree, "out_cfg", &it))
        while (auto *r = static_cast<const cfg_node_t *>(cfg_iter_next_item(&it)))
            n += cfg_get_uint(tree, r, "cfg_id", 0) != 0 ? 1 : 0;
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 16384) return 0;
    static const bool strings = [] {
        vqxw::add_strings("alarmcond", vqxw::alarmcond_strings());
        return true;
    }();
    (void)strings;
    const std::string text(reinterpret_cast<const char *>(data), size);
    CSiteConfig config;
    if (cfg_parse_text(config.Tree(), text.c_str()) != 0) return 0;
    vqxw::message_box_script boxes;
    std::vector<cfg_node_t *> alarms;
    cfg_iter_t it;
    if (cfg_children_begin(config.Tree(), "alarm/action", &it))
        while (auto *a = static_cast<cfg_node_t *>(cfg_iter_next_item(&it)))
            if (alarms.size() < 64) alarms.push_back(a);
    for (cfg_node_t *alarm : alarms) {
        (void)GetAlarmOutputsText(&config, alarm);
        (void)GetAlarmGroupsText(&config, alarm);
        CAlarmEventVar var;
        if (var.Load(config.Tree(), alarm)) {
            cfg_node_t scratch;
            cfg_init(&scratch);
            cfg_node_t *node = cfg_add_node(&scratch, nullptr, "a");
            if (node != nullptr && var.Save(&scratch, node)) {
                CAlarmEventVar back;
                if (!back.Load(&scratch, node)) abort();
            }
            cfg_destroy(&scratch);
        }
        CAlarmEventHelper helper;
        helper.m_kind = "var";
        helper.m_config = &config;
        if (!helper.SameOutputs(alarm, alarm)) {
            // Only a reference without an output id makes an alarm differ from itself.
            bool zero = false;
            const cfg_node_t *refs = cfg_find_node(config.Tree(), alarm, "out_cfg");
            cfg_iter_t r;
            if (refs != nullptr && cfg_node_children_begin(config.Tree(), refs, &r))
                while (auto *ref = static_cast<const cfg_node_t *>(cfg_iter_next_item(&r)))
                    zero = zero || (cfg_get_uint(config.Tree(), ref, "cfg_id", 0) & 0xffffu) == 0;
            if (!zero) abort();
        }
        if (!helper.LoadOutputs(alarm)) continue;
        const int held = alarmevfuzz_references(helper.PrivateTree());
        cfg_iter_t refs;
        if (cfg_children_begin(helper.PrivateTree(), "out_cfg", &refs))
            while (auto *ref = static_cast<const cfg_node_t *>(cfg_iter_next_item(&refs))) {
                (void)helper.GetOutputName(ref);
                (void)helper.GetOutputKind(ref);
                (void)helper.GetParamsText(ref);
                (void)helper.HasOwnParams(ref);
            }
        if (!helper.StoreOutputs(alarm)) abort();
        if (helper.CountOutputs(alarm) != held) abort();
    }
    for (size_t k = 1; k < alarms.size() && k < 8; ++k) {
        CAlarmEventHelper helper;
        helper.m_config = &config;
        (void)helper.SameOutputs(alarms[k - 1], alarms[k]);
    }
    return 0;
}
