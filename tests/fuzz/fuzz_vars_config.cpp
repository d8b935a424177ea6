// The variables table's reading of the configuration: aliases, user variables with their
// formulas and symbol sections (from a "vqxs.cfg" text), the formulas evaluated with their
// symbols replaced, command 10's reply, and the revision-2 name conversion.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/cfg.h"
#include "common/pbuf.h"
#include "core/var_manager.h"
#include "core/vars.h"
#include "fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string text(reinterpret_cast<const char *>(data), size);
    cfg_node_t tree;
    cfg_init(&tree);
    cfg_parse_text(&tree, text.c_str()); // what was read before a refused token stays

    vqxs_vars_t t;
    FUZZ_CHECK(vqxs_vars_init(&t, nullptr) == 0);
    vqxs_vars_load_aliases(&t, &tree);
    vqxs_vars_load_user_vars(&t, &tree);
    FUZZ_CHECK(vqxs_var_lock(&t) == 0);
    vqxs_var(&t);
    for (vqxs_var_t *v : t.computed_vars)
        FUZZ_CHECK(v->formula_expansion.size() < 512);
    FUZZ_CHECK(vqxs_var_unlock(&t) == 0);

    pbuf_t pb;
    pbuf_init(&pb);
    FUZZ_CHECK(vqxs_vars_serialize(&t, 0, &pb) == 0);
    pbuf_rewind(&pb);
    uint32_t counter = 0;
    FUZZ_CHECK(pbuf_get_u32(&pb, &counter) == 0 && counter == t.change_counter);
    pbuf_free(&pb);
    vqxs_vars_destroy(&t);

    vqxs_vars_config_convert(&tree);
    cfg_destroy(&tree);
    return 0;
}
