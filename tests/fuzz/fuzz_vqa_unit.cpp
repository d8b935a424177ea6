// The unit records of the VQA and VOYAGE-LOGGER-B receivers as they come back from the device
// class's cache file (the driver's request 5 decodes them): the record, the reading positions
// and the hide flag of its class block.
//
// Input: byte 0 picks the model (bit 0), the rest is the record (cut or padded to its size).
//
// Checked: the events of the decoded record are within the model's count and inputs, its texts
// terminated within their fields; encoding it again and decoding that gives the same encoding.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz.h"
#include "ztdp/vqa.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    const vqa_model_t *m = (data[0] & 1) ? &vqa_model_vgb : &vqa_model_vqa;
    std::vector<uint8_t> unit(m->unit->size, 0);
    std::memcpy(unit.data(), data + 1, std::min<size_t>(size - 1, unit.size()));
    auto s = std::make_unique<vqa_state_t>();
    vqa_unit_decode(m, unit.data(), s.get());
    FUZZ_CHECK(s->current.events <= m->events_max);
    for (uint32_t e = 0; e < m->events_max; ++e) FUZZ_CHECK(s->current.event_input[e] <= m->inputs);
    FUZZ_CHECK(s->dev_name[sizeof s->dev_name - 1] == 0);
    for (const auto &t : s->texts) FUZZ_CHECK(t[VQA_TEXT_SIZE - 1] == 0);
    for (const auto &t : s->names) FUZZ_CHECK(t[VQA_TEXT_SIZE - 1] == 0);
    std::vector<uint8_t> once(m->unit->size), twice(m->unit->size);
    vqa_unit_encode(m, s.get(), once.data());
    auto back = std::make_unique<vqa_state_t>();
    vqa_unit_decode(m, once.data(), back.get());
    vqa_unit_encode(m, back.get(), twice.data());
    FUZZ_CHECK(once == twice);
    vqa_positions_t pos{};
    uint8_t hidden = 0;
    vqa_positions_get(m, unit.data() + m->unit->class_block, &pos, &hidden);
    return 0;
}
