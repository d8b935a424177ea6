#include "base/config_secrets.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/status.h"
#include "common/log.h"
#include "common/sys/error.h"

namespace {

// One value to replace, found during a walk and set after it (a tree must not change while
// it is walked).
struct config_secrets_edit {
    cfg_node_t *node;
    std::string key;
    std::string value;
};

int config_secrets_apply(cfg_node_t *tree, const std::vector<config_secrets_edit> &edits) {
    for (const config_secrets_edit &e : edits) {
        int rc = cfg_set_string(tree, e.node, e.key.c_str(), e.value.c_str());
        if (rc != 0) return rc;
    }
    return 0;
}

// The child of old_node with exactly this name, or NULL. Names that do not look up as one path
// component (a '/' inside, over-long) are searched one by one.
const cfg_node_t *config_secrets_old_child(const cfg_node_t *old_tree, const cfg_node_t *old_node,
                                           const char *name) {
    const cfg_node_t *found = cfg_find_node(old_tree, old_node, name);
    if (found != nullptr && found->parent == old_node && found->name != nullptr &&
        strcmp(found->name, name) == 0)
        return found;
    cfg_iter_t it;
    if (!cfg_node_children_begin(old_tree, old_node, &it)) return nullptr;
    while (auto *child = static_cast<const cfg_node_t *>(cfg_iter_next_item(&it)))
        if (child->name != nullptr && strcmp(child->name, name) == 0) return child;
    return nullptr;
}

// The values of node whose placeholders stand for what old_node holds under the same key, then
// the children with their counterparts (old_node may be NULL: a section the old tree lacks).
void config_secrets_restore_walk(const cfg_node_t *new_tree, const cfg_node_t *node,
                                 const cfg_node_t *old_tree, const cfg_node_t *old_node,
                                 std::vector<config_secrets_edit> &edits) {
    std::string shown;
    cfg_iter_t values;
    if (cfg_root_values_begin(node, &values)) {
        while (auto *v = static_cast<cfg_value_t *>(cfg_iter_next_item(&values))) {
            if (v->key == nullptr || v->value == nullptr) continue;
            // Only a value that carries the placeholder can be a masked one.
            if (strstr(v->value, VQXS_CONFIG_SECRET_PLACEHOLDER) == nullptr) continue;
            const char *old_value =
                old_node != nullptr ? cfg_get_value(old_tree, old_node, v->key) : nullptr;
            if (old_value != nullptr) {
                vqxs_config_mask_value(v->key, old_value, &shown);
                bool hidden_whole = strcmp(v->value, VQXS_CONFIG_SECRET_PLACEHOLDER) == 0 &&
                                    shown.size() > CFG_TEXT_MAX;
                if (shown == v->value || hidden_whole) {
                    // A text the setters refuse (longer than a file may hold it) cannot be put
                    // back: the placeholder stays.
                    if (strlen(old_value) > CFG_TEXT_MAX || strlen(v->key) > CFG_TEXT_MAX)
                        vqxs_log(SYS_LOG_WARNING, "config: stored value of %s too long to keep",
                                 v->key);
                    else if (strcmp(old_value, v->value) != 0)
                        edits.push_back({const_cast<cfg_node_t *>(node), v->key, old_value});
                    continue;
                }
            }
            if (strcmp(v->value, VQXS_CONFIG_SECRET_PLACEHOLDER) == 0 &&
                vqxs_config_secret_key(v->key)) {
                char path[CFG_TOKEN_SIZE];
                if (cfg_node_path(new_tree, node, path, sizeof path) != 0) path[0] = '\0';
                vqxs_log(SYS_LOG_WARNING,
                         "config: no stored value of %s/%s to keep for its placeholder", path,
                         v->key);
            }
        }
    }
    cfg_iter_t children;
    if (!cfg_node_children_begin(new_tree, node, &children)) return;
    while (auto *child = static_cast<const cfg_node_t *>(cfg_iter_next_item(&children))) {
        const cfg_node_t *old_child =
            old_node != nullptr && child->name != nullptr
                ? config_secrets_old_child(old_tree, old_node, child->name)
                : nullptr;
        config_secrets_restore_walk(new_tree, child, old_tree, old_child, edits);
    }
}

} // namespace

int vqxs_config_restore_secrets(cfg_node_t *new_tree, const cfg_node_t *old_tree,
                                unsigned *restored) {
    if (restored != nullptr) *restored = 0;
    if (new_tree == nullptr || old_tree == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    std::vector<config_secrets_edit> edits;
    config_secrets_restore_walk(new_tree, new_tree, old_tree, old_tree, edits);
    int rc = config_secrets_apply(new_tree, edits);
    if (rc == 0 && restored != nullptr) *restored = static_cast<unsigned>(edits.size());
    return rc;
}
