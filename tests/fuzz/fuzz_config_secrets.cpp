// Hiding the secrets of a configuration text (vqxs_config_mask_secrets_text) and keeping them
// when the masked configuration comes back (vqxs_config_restore_secrets). The input is a
// configuration text as a client or a file gives it.
//
// Checked: the text masks exactly when it parses, and no value of a secret key survives in the
// masked text. When every key and value of the text fits the setters (at most CFG_TEXT_MAX
// characters; the parser takes longer ones): every value of a secret key is the placeholder and
// every other value is the original or, for a proxy path, the original with its password field
// hidden; restoring the masked tree from the original gives the original tree back, text for
// text.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/config_secrets.h"
#include "common/cfg.h"
#include "fuzz.h"

namespace {

std::string text_of(const cfg_node_t *tree) {
    char *text = nullptr;
    FUZZ_CHECK(cfg_to_text(tree, &text) == 0);
    std::string s(text);
    free(text);
    return s;
}

// Walks the masked tree beside the original one (same shape: same sections in the same order).
void check_masked(const cfg_node_t *mt, const cfg_node_t *m, const cfg_node_t *ot,
                  const cfg_node_t *o) {
    cfg_iter_t mv, ov;
    cfg_root_values_begin(m, &mv);
    cfg_root_values_begin(o, &ov);
    for (;;) {
        auto *a = static_cast<cfg_value_t *>(cfg_iter_next_item(&mv));
        auto *b = static_cast<cfg_value_t *>(cfg_iter_next_item(&ov));
        FUZZ_CHECK((a == nullptr) == (b == nullptr));
        if (a == nullptr) break;
        FUZZ_CHECK(std::strcmp(a->key, b->key) == 0);
        if (vqxs_config_secret_key(a->key)) {
            FUZZ_CHECK(std::strcmp(a->value, VQXS_CONFIG_SECRET_PLACEHOLDER) == 0);
        } else if (std::strncmp(b->value, "proxy:", 6) != 0) {
            FUZZ_CHECK(std::strcmp(a->value, b->value) == 0);
        } else {
            std::string shown;
            vqxs_config_mask_value(a->key, b->value, &shown);
            FUZZ_CHECK(shown == a->value ||
                       std::strcmp(a->value, VQXS_CONFIG_SECRET_PLACEHOLDER) == 0);
        }
    }
    cfg_iter_t mc, oc;
    cfg_node_children_begin(mt, m, &mc);
    cfg_node_children_begin(ot, o, &oc);
    for (;;) {
        auto *a = static_cast<cfg_node_t *>(cfg_iter_next_item(&mc));
        auto *b = static_cast<cfg_node_t *>(cfg_iter_next_item(&oc));
        FUZZ_CHECK((a == nullptr) == (b == nullptr));
        if (a == nullptr) break;
        FUZZ_CHECK(std::strcmp(a->name, b->name) == 0);
        check_masked(mt, a, ot, b);
    }
}

// Every value of a secret key is the placeholder.
void check_hidden(const cfg_node_t *t, const cfg_node_t *n) {
    cfg_iter_t it;
    cfg_root_values_begin(n, &it);
    while (auto *v = static_cast<cfg_value_t *>(cfg_iter_next_item(&it))) {
        if (vqxs_config_secret_key(v->key))
            FUZZ_CHECK(std::strcmp(v->value, VQXS_CONFIG_SECRET_PLACEHOLDER) == 0);
    }
    cfg_node_children_begin(t, n, &it);
    while (auto *c = static_cast<cfg_node_t *>(cfg_iter_next_item(&it)))
        check_hidden(t, c);
}

bool fits_setters(const cfg_node_t *t, const cfg_node_t *n) {
    cfg_iter_t it;
    cfg_root_values_begin(n, &it);
    while (auto *v = static_cast<cfg_value_t *>(cfg_iter_next_item(&it)))
        if (std::strlen(v->key) > CFG_TEXT_MAX || std::strlen(v->value) > CFG_TEXT_MAX)
            return false;
    cfg_node_children_begin(t, n, &it);
    while (auto *c = static_cast<cfg_node_t *>(cfg_iter_next_item(&it)))
        if (!fits_setters(t, c)) return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string text(reinterpret_cast<const char *>(data), size);
    text = text.c_str(); // the parser reads up to the first NUL

    cfg_node_t original;
    cfg_init(&original);
    int parsed = cfg_parse_text(&original, text.c_str());

    std::string masked;
    int rc = vqxs_config_mask_secrets_text(text.c_str(), &masked);
    FUZZ_CHECK((rc == 0) == (parsed == 0));
    if (rc != 0) {
        FUZZ_CHECK(masked.empty());
        cfg_destroy(&original);
        return 0;
    }

    cfg_node_t back;
    cfg_init(&back);
    FUZZ_CHECK(cfg_parse_text(&back, masked.c_str()) == 0);
    check_hidden(&back, &back);
    if (fits_setters(&original, &original)) {
        check_masked(&back, &back, &original, &original);
        FUZZ_CHECK(vqxs_config_restore_secrets(&back, &original) == 0);
        FUZZ_CHECK(text_of(&back) == text_of(&original));
    } else {
        FUZZ_CHECK(vqxs_config_restore_secrets(&back, &original) == 0);
    }

    cfg_destroy(&back);
    cfg_destroy(&original);
    return 0;
}
