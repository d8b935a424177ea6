#include "controls/config_tree.h"

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/log.h"
#include "common/sys/error.h"

namespace {

const char config_tree_log_name[] = "client config";

// The section reached from the root through the parts of ap (one level each, up to nullptr).
const cfg_node_t *config_tree_walk(const cfg_node_t *tree, const char *first, va_list ap) {
    const cfg_node_t *node = tree;
    for (const char *part = first; part; part = va_arg(ap, const char *)) {
        if (node) node = cfg_find_node(tree, node, part);
    }
    return node;
}

// Refuses an over-long key or value: the box when asked, a log line, and 87.
int config_tree_check_lengths(const char *key, const char *text, bool warn) {
    if (strlen(key) >= kConfigTextLimit) {
        sys_log_print(nullptr, SYS_LOG_WARNING, config_tree_log_name,
                      "configuration key of %zu characters refused", strlen(key));
        if (warn) ConfigShowWarningBox(vqxw::IDS_CONFIG_KEY_TOO_LONG, key);
        return SYS_ERROR_INVALID_PARAMETER;
    }
    if (strlen(text) >= kConfigTextLimit) {
        sys_log_print(nullptr, SYS_LOG_WARNING, config_tree_log_name,
                      "configuration value of %zu characters for key %s refused", strlen(text),
                      key);
        if (warn) ConfigShowWarningBox(vqxw::IDS_CONFIG_VALUE_TOO_LONG, text);
        return SYS_ERROR_INVALID_PARAMETER;
    }
    return 0;
}

} // namespace

int ConfigTextToInt(const char *text) {
    if (!text) return 0;
    errno = 0;
    char *end = nullptr;
    long long v = strtoll(text, &end, 10);
    if (end == text) return 0;
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

CConfigTree::CConfigTree() {
    cfg_init(&m_tree);
}

CConfigTree::~CConfigTree() {
    cfg_destroy(&m_tree);
}

int CConfigTree::GetInt(const char *section, const char *key, int def) const {
    const char *v = cfg_get_value_at(&m_tree, section, key);
    return v ? ConfigTextToInt(v) : def;
}

int CConfigTree::GetIntF(int def, const char *key, const char *part, ...) const {
    va_list ap;
    va_start(ap, part);
    const cfg_node_t *node = config_tree_walk(&m_tree, part, ap);
    va_end(ap);
    const char *v = node ? cfg_get_value(&m_tree, node, key) : nullptr;
    return v ? ConfigTextToInt(v) : def;
}

const char *CConfigTree::GetStringF(const char *key, const char *part, ...) const {
    va_list ap;
    va_start(ap, part);
    const cfg_node_t *node = config_tree_walk(&m_tree, part, ap);
    va_end(ap);
    return node ? cfg_get_value(&m_tree, node, key) : nullptr;
}

int CConfigTree::SetInt(const char *section, const char *key, int value) {
    char text[16];
    snprintf(text, sizeof text, "%d", value);
    return SetString(section, key, text, true);
}

int CConfigTree::SetString(const char *section, const char *key, const char *text, bool warn) {
    if (!section || !key || !text) return SYS_ERROR_INVALID_PARAMETER;
    int rc = config_tree_check_lengths(key, text, warn);
    if (rc != 0) return rc;
    rc = cfg_set_string_at(&m_tree, section, key, text);
    // The remaining refusals (empty key, a key with a line break...) keep the client's code.
    return rc == static_cast<int>(SYS_E_SYSTEM) ? SYS_ERROR_INVALID_PARAMETER : rc;
}

cfg_node_t *CConfigTree::AddNumberedSection(cfg_node_t *parent) {
    cfg_node_t *node = cfg_add_node_unique(&m_tree, parent);
    if (node) m_tree.modified = 1;
    return node;
}

int CConfigTree::CopyTo(CConfigTree &dest, const char *source, const char *destination) const {
    if (!source || !destination || !cfg_find_node(&m_tree, nullptr, source)) return 0;
    return cfg_copy_subtree(&m_tree, dest.Tree(), source, destination);
}
