// The info string of the user-variable wizard's value step over any field texts an operator or a
// stored configuration can give: the first three bytes choose the value type, the unit row and
// the fixed-decimals box, the rest is split at '\n' into the decimals, minimum, maximum and
// initial value texts and the definition's type. None may crash; a built string has its ten
// fields with the chosen type letter, a refusal leaves no string, and the range message always
// has both bounds.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz.h"
#include "srvcfg/srvcfg_string_ids.h"
#include "srvcfg/user_var_info.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 3) return 0;
    srvcfg_var_info_input_t in;
    in.value_type = static_cast<int>(data[0] % 6) - 1;
    in.unit_row = static_cast<int>(data[1] % 25) - 1;
    in.fixed_decimals = (data[2] & 1) != 0;
    std::vector<std::string> fields(1);
    for (size_t i = 3; i < size; ++i) {
        if (data[i] == '\n' && fields.size() < 5)
            fields.emplace_back();
        else
            fields.back().push_back(static_cast<char>(data[i]));
    }
    fields.resize(5);
    in.decimals = fields[0];
    in.minimum = fields[1];
    in.maximum = fields[2];
    in.initial = fields[3];
    in.def_type = fields[4].empty() ? 0 : fields[4][0] % 4;
    const srvcfg_var_info_result_t r = SrvCfgBuildVarInfo(in);
    if (r.message == 0) {
        size_t bars = 0;
        for (char c : r.info) bars += c == '|';
        FUZZ_CHECK(bars == 9);
        FUZZ_CHECK(r.info[0] == "busf"[in.value_type]);
    } else {
        FUZZ_CHECK(r.info.empty());
        if (r.message == vqxw::IDS_SRVCFG_UVW_RANGE) FUZZ_CHECK(!r.low.empty() && !r.high.empty());
    }
    for (int d = 0; d < 10; ++d) (void)SrvCfgScaledValue(fields[1], d);
    (void)SrvCfgReadFloat(fields[2]);
    return 0;
}
