// The configuration text parser (cfg_parse_text) and the text form's round trip: whatever
// tree a text gives (a refused text keeps what was read before the refusal), writing it and
// parsing that again gives the same tree, and writing that gives the same text. Every
// section is found again by its path and every value by its key; the typed getters run over
// every value.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/cfg.h"
#include "common/sys/error.h"
#include "fuzz.h"

namespace {

std::string describe(const cfg_node_t *tree) {
    char *text = nullptr;
    if (cfg_to_text(tree, &text) != 0) return "(no text)";
    std::string s(text);
    free(text);
    return s;
}

// The values of a section; cfg_root_values_begin walks the values of the node it is given.
void values_of(const cfg_node_t *node, cfg_iter_t *it) {
    cfg_root_values_begin(node, it);
}

// Same sections and values, in the same order, byte for byte.
bool same_node(const cfg_node_t *ta, const cfg_node_t *a, const cfg_node_t *tb,
               const cfg_node_t *b) {
    cfg_iter_t ia, ib;
    values_of(a, &ia);
    values_of(b, &ib);
    for (;;) {
        auto *va = static_cast<cfg_value_t *>(cfg_iter_next_item(&ia));
        auto *vb = static_cast<cfg_value_t *>(cfg_iter_next_item(&ib));
        if (!va || !vb) {
            if (va != vb) return false;
            break;
        }
        if (std::strcmp(va->key, vb->key) != 0 || std::strcmp(va->value, vb->value) != 0)
            return false;
    }
    cfg_node_children_begin(ta, a, &ia);
    cfg_node_children_begin(tb, b, &ib);
    for (;;) {
        auto *ca = static_cast<cfg_node_t *>(cfg_iter_next_item(&ia));
        auto *cb = static_cast<cfg_node_t *>(cfg_iter_next_item(&ib));
        if (!ca || !cb) return ca == cb;
        if (std::strcmp(ca->name, cb->name) != 0) return false;
        if (!same_node(ta, ca, tb, cb)) return false;
    }
}

// Looks every section up by its path and every value by its key, and runs the typed getters.
void walk(const cfg_node_t *tree, const cfg_node_t *node, std::string path, bool findable) {
    if (node != tree) {
        const char *name = cfg_node_name(tree, node);
        FUZZ_CHECK(name != nullptr && *name != '\0' && std::strchr(name, '/') == nullptr);
        // Lookups take at most CFG_TEXT_MAX characters of a component.
        if (std::strlen(name) > CFG_TEXT_MAX) findable = false;
        path += path.empty() ? name : "/" + std::string(name);
        if (findable) FUZZ_CHECK(cfg_find_node(tree, nullptr, path.c_str()) == node);
    }
    cfg_iter_t it;
    values_of(node, &it);
    while (auto *v = static_cast<cfg_value_t *>(cfg_iter_next_item(&it))) {
        FUZZ_CHECK(cfg_get_value(tree, node, v->key) == v->value);
        (void)cfg_get_int(tree, node, v->key, -1);
        (void)cfg_get_uint(tree, node, v->key, 7);
        (void)cfg_get_double(tree, node, v->key, 0.5);
    }
    cfg_node_children_begin(tree, node, &it);
    while (auto *child = static_cast<const cfg_node_t *>(cfg_iter_next_item(&it)))
        walk(tree, child, path, findable);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // The parser reads a C string: the input up to its first NUL.
    std::string text(reinterpret_cast<const char *>(data), size);
    text.resize(strnlen(text.c_str(), text.size()));

    cfg_node_t first, second;
    cfg_init(&first);
    cfg_init(&second);
    int rc = cfg_parse_text(&first, text.c_str());
    FUZZ_CHECK(rc == 0 || rc == SYS_E_INTERNAL);

    walk(&first, &first, "", true);

    char *written = nullptr;
    FUZZ_CHECK(cfg_to_text(&first, &written) == 0 && written != nullptr);
    rc = cfg_parse_text(&second, written);
    if (rc != 0 || !same_node(&first, &first, &second, &second)) {
        std::fprintf(stderr,
                     "round trip changed the tree (parse %d)\nwritten:\n%s\nread back:\n%s\n", rc,
                     written, describe(&second).c_str());
        std::abort();
    }
    std::string again = describe(&second);
    FUZZ_CHECK(again == written);
    free(written);

    // The copy goes through the same text form.
    cfg_node_t copy;
    cfg_init(&copy);
    FUZZ_CHECK(cfg_copy(&copy, &first) == 0);
    FUZZ_CHECK(same_node(&first, &first, &copy, &copy));
    cfg_destroy(&copy);

    cfg_destroy(&first);
    cfg_destroy(&second);
    return 0;
}
