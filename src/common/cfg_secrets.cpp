#include "common/cfg_secrets.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/log.h"
#include "common/sys/error.h"

namespace {

// How a row of the table matches a key (case-insensitive).
enum class secret_match {
    plain, // the key is exactly the text, and no secret whatever the other rows say
    whole, // the key is exactly the text
    part,  // the text appears anywhere in the key
    word,  // the text is one of the key's words (runs of letters and digits)
};

struct secret_row {
    const char *text;
    secret_match match;
};

// The keys whose values are secrets. The whole names are those the configuration uses today
// (accounts, SQL and ODBC exports, relay proxy, SMTP output, GPRS modems, GSM modems' PIN and
// PUK); the parts and words catch the names of the same kind that later sections add. The
// plain rows are settings about passwords (counters, periods, switches), not passwords.
constexpr secret_row secret_table[] = {
    {"password_lock", secret_match::plain},
    {"password_enable", secret_match::plain},
    {"change_password_period", secret_match::plain},
    {"invalid_password", secret_match::plain},
    {"password", secret_match::whole},
    {"smtp_password", secret_match::whole},
    {"gprs_password", secret_match::whole},
    {"pin", secret_match::whole},
    {"puk", secret_match::whole},
    {"password", secret_match::part},
    {"passwd", secret_match::part},
    {"passphrase", secret_match::part},
    {"secret", secret_match::part},
    {"token", secret_match::part},
    {"pin", secret_match::word},
    {"puk", secret_match::word},
    {"key", secret_match::word},
    {"pwd", secret_match::word},
    {"pass", secret_match::word},
};

constexpr char proxy_prefix[] = "proxy:";

bool config_secrets_word_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool config_secrets_has_part(const char *key, const char *part) {
    size_t n = strlen(part);
    for (const char *p = key; *p; p++)
        if (strncasecmp(p, part, n) == 0) return true;
    return false;
}

bool config_secrets_has_word(const char *key, const char *word) {
    size_t n = strlen(word);
    for (const char *p = key; *p;) {
        while (*p && !config_secrets_word_char(*p))
            p++;
        const char *start = p;
        while (*p && config_secrets_word_char(*p))
            p++;
        if (static_cast<size_t>(p - start) == n && strncasecmp(start, word, n) == 0) return true;
    }
    return false;
}

// "proxy:" host "/" port "/" password ["/" rest]: the password field replaced. False when the
// value is no proxy path with a password field.
bool config_secrets_mask_proxy(const char *value, std::string *out) {
    if (strncmp(value, proxy_prefix, sizeof proxy_prefix - 1) != 0) return false;
    const char *host = value + sizeof proxy_prefix - 1;
    const char *s1 = strchr(host, '/');
    const char *s2 = s1 != nullptr ? strchr(s1 + 1, '/') : nullptr;
    if (s2 == nullptr) return false;
    const char *end = strchr(s2 + 1, '/');
    out->assign(value, static_cast<size_t>(s2 + 1 - value));
    out->append(VQXS_CONFIG_SECRET_PLACEHOLDER);
    if (end != nullptr) out->append(end);
    return true;
}

// One value to replace, found during a walk and set after it (a tree must not change while
// it is walked).
struct config_secrets_edit {
    cfg_node_t *node;
    std::string key;
    std::string value;
};

// Calls each(node, key, value) for every value of every section below node, node included.
template <class F>
void config_secrets_walk(const cfg_node_t *tree, const cfg_node_t *node, F &each) {
    cfg_iter_t values;
    if (cfg_root_values_begin(node, &values)) {
        while (auto *v = static_cast<cfg_value_t *>(cfg_iter_next_item(&values))) {
            if (v->key != nullptr && v->value != nullptr) each(node, v->key, v->value);
        }
    }
    cfg_iter_t children;
    if (cfg_node_children_begin(tree, node, &children)) {
        while (auto *child = static_cast<cfg_node_t *>(cfg_iter_next_item(&children)))
            config_secrets_walk(tree, child, each);
    }
}

// As config_secrets_apply for masking: a value whose key the setters refuse (longer than a
// file may hold it) cannot be replaced, so it is removed.
int config_secrets_apply_mask(cfg_node_t *tree, const std::vector<config_secrets_edit> &edits) {
    for (const config_secrets_edit &e : edits) {
        int rc = e.key.size() > CFG_TEXT_MAX
                     ? (cfg_delete_value(tree, e.node, e.key.c_str()) ? 0 : SYS_ERROR_INVALID_DATA)
                     : cfg_set_string(tree, e.node, e.key.c_str(), e.value.c_str());
        if (rc != 0) return rc;
    }
    return 0;
}

} // namespace

bool vqxs_config_secret_key(const char *key) {
    if (key == nullptr) return false;
    for (const secret_row &row : secret_table) {
        switch (row.match) {
        case secret_match::plain:
            if (strcasecmp(key, row.text) == 0) return false;
            break;
        case secret_match::whole:
            if (strcasecmp(key, row.text) == 0) return true;
            break;
        case secret_match::part:
            if (config_secrets_has_part(key, row.text)) return true;
            break;
        case secret_match::word:
            if (config_secrets_has_word(key, row.text)) return true;
            break;
        }
    }
    return false;
}

bool vqxs_config_mask_value(const char *key, const char *value, std::string *out) {
    if (value == nullptr) value = "";
    if (vqxs_config_secret_key(key)) {
        out->assign(VQXS_CONFIG_SECRET_PLACEHOLDER);
        return true;
    }
    if (config_secrets_mask_proxy(value, out)) return *out != value;
    out->assign(value);
    return false;
}

int vqxs_config_mask_secrets(cfg_node_t *tree) {
    if (tree == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    std::vector<config_secrets_edit> edits;
    std::string shown;
    auto each = [&](const cfg_node_t *node, const char *key, const char *value) {
        if (vqxs_config_mask_value(key, value, &shown))
            edits.push_back({const_cast<cfg_node_t *>(node), key, shown});
    };
    config_secrets_walk(tree, tree, each);
    for (config_secrets_edit &e : edits) {
        // A proxy path that the longer placeholder pushes over the value limit is hidden whole.
        if (e.value.size() > CFG_TEXT_MAX) e.value = VQXS_CONFIG_SECRET_PLACEHOLDER;
    }
    return config_secrets_apply_mask(tree, edits);
}

int vqxs_config_mask_secrets_text(const char *text, std::string *out) {
    out->clear();
    if (text == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    cfg_node_t tree;
    cfg_init(&tree);
    int rc = cfg_parse_text(&tree, text);
    if (rc == 0) rc = vqxs_config_mask_secrets(&tree);
    char *masked = nullptr;
    if (rc == 0) rc = cfg_to_text(&tree, &masked);
    cfg_destroy(&tree);
    if (rc != 0) {
        sys_log_print(nullptr, SYS_LOG_WARNING, "config",
                      "cannot hide the secrets of a configuration text (0x%x)",
                      static_cast<unsigned>(rc));
        return rc;
    }
    try {
        out->assign(masked);
    } catch (...) {
        free(masked);
        return SYS_ERROR_NOT_ENOUGH_MEMORY;
    }
    free(masked);
    return 0;
}

