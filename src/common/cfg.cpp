// Configuration tree and its text format.
#include "common/cfg.h"

#include <cerrno>
#include <charconv>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/convert.h"
#include "common/log.h"
#include "common/sys/error.h"
#include "common/sys/fault.h"
#include "common/sys/file.h"
#include "common/sys/time.h"

namespace {

const char log_name[] = "cfg";

enum { iter_empty = 0, iter_children = 1, iter_values = 2 };

int node_compare(const void *a, const void *b, void *) {
    return string_compare_natural(static_cast<const cfg_node_t *>(a)->name,
                                  static_cast<const cfg_node_t *>(b)->name, nullptr);
}

int value_compare(const void *a, const void *b, void *) {
    return string_compare_natural(static_cast<const cfg_value_t *>(a)->key,
                                  static_cast<const cfg_value_t *>(b)->key, nullptr);
}

const cfg_node_t *start_node(const cfg_node_t *tree, const cfg_node_t *node) {
    return node ? node : tree;
}

cfg_node_t *mutable_node(const cfg_node_t *node) {
    return const_cast<cfg_node_t *>(node);
}

void mark_modified(cfg_node_t *node) {
    if (node && node->tree) node->tree->modified = 1;
}

// ---- Sections ------------------------------------------------------------------------------

void node_free(void *item, void *param);

void node_free_contents(cfg_node_t *node) {
    if (node->children) avl_destroy(node->children, node_free);
    if (node->values) avl_destroy(node->values, [](void *value, void *) { free(value); });
    node->children = nullptr;
    node->values = nullptr;
}

void node_free(void *item, void *) {
    auto *node = static_cast<cfg_node_t *>(item);
    node_free_contents(node);
    free(node);
}

cfg_node_t *child_find(const cfg_node_t *parent, const char *name) {
    if (!parent->children) return nullptr;
    cfg_node_t probe{};
    probe.name = name;
    return static_cast<cfg_node_t *>(avl_find(parent->children, &probe));
}

// The child named by the first length bytes of name, created when missing; NULL when memory
// runs out.
cfg_node_t *child_get(cfg_node_t *parent, const char *name, size_t length) {
    auto *node = static_cast<cfg_node_t *>(malloc(sizeof(cfg_node_t) + length + 1));
    if (!node) return nullptr;
    char *stored = reinterpret_cast<char *>(node + 1);
    memcpy(stored, name, length);
    stored[length] = '\0';
    *node = cfg_node_t{};
    node->tree = parent->tree;
    node->name = stored;
    node->parent = parent;

    if (!parent->children && avl_tree_create(&parent->children, node_compare) != 0) {
        free(node);
        return nullptr;
    }
    void **slot = avl_probe(parent->children, node);
    if (!slot) {
        free(node);
        return nullptr;
    }
    if (*slot != node) {
        free(node);
        return static_cast<cfg_node_t *>(*slot);
    }
    mark_modified(parent);
    return node;
}

// Looking up stops at a leading '/' or an empty component and returns the node reached; only
// the first CFG_TEXT_MAX characters of a component take part in the search.
cfg_node_t *path_find(const cfg_node_t *start, const char *path) {
    const cfg_node_t *walk = start;
    if (!path || *path == '/') return mutable_node(walk);
    char name[CFG_TEXT_MAX + 1];
    const char *p = path;
    while (*p) {
        const char *end = strchr(p, '/');
        size_t length = end ? static_cast<size_t>(end - p) : strlen(p);
        if (length == 0) break;
        size_t used = length < CFG_TEXT_MAX ? length : CFG_TEXT_MAX;
        memcpy(name, p, used);
        name[used] = '\0';
        walk = child_find(walk, name);
        if (!walk || !end) break;
        p = end + 1;
    }
    return mutable_node(walk);
}

// Creating skips empty components, so "/a/b", "a/b" and "a//b" name the same section.
cfg_node_t *path_create(cfg_node_t *start, const char *path) {
    cfg_node_t *walk = start;
    const char *p = path;
    while (walk && *p) {
        const char *end = strchr(p, '/');
        size_t length = end ? static_cast<size_t>(end - p) : strlen(p);
        if (length > 0) walk = child_get(walk, p, length);
        if (!end) break;
        p = end + 1;
    }
    return walk;
}

cfg_node_t *parts_find(const cfg_node_t *tree, va_list parts) {
    const cfg_node_t *walk = tree;
    while (const char *part = va_arg(parts, const char *)) {
        if (walk) walk = path_find(walk, part);
    }
    return mutable_node(walk);
}

cfg_node_t *parts_create(cfg_node_t *tree, va_list parts) {
    cfg_node_t *walk = tree;
    while (const char *part = va_arg(parts, const char *)) {
        if (walk) walk = path_create(walk, part);
    }
    return walk;
}

// ---- Values --------------------------------------------------------------------------------

const char *value_find(const cfg_node_t *node, const char *key) {
    if (!node || !key || !node->values) return nullptr;
    cfg_value_t probe{key, nullptr};
    auto *entry = static_cast<const cfg_value_t *>(avl_find(node->values, &probe));
    return entry ? entry->value : nullptr;
}

// Copies text into out, turning each "_@lr" into CR and each "_@nl" into LF; returns the
// length written.
size_t decode_line_breaks(const char *text, size_t length, char *out) {
    size_t n = 0;
    for (size_t i = 0; i < length; ++i) {
        if (text[i] == '_' && i + 3 < length && text[i + 1] == '@') {
            if (text[i + 2] == 'l' && text[i + 3] == 'r') {
                out[n++] = '\r';
                i += 3;
                continue;
            }
            if (text[i + 2] == 'n' && text[i + 3] == 'l') {
                out[n++] = '\n';
                i += 3;
                continue;
            }
        }
        out[n++] = text[i];
    }
    out[n] = '\0';
    return n;
}

// Stores key = text in node without the setters' limits: one allocation for the entry and
// both texts, replacing an entry with the same key.
int value_store(cfg_node_t *node, const char *key, const char *text) {
    size_t key_length = strlen(key);
    size_t text_length = strlen(text);
    auto *entry =
        static_cast<cfg_value_t *>(sys_fault_malloc(sizeof(cfg_value_t) + key_length + text_length + 2));
    if (!entry) return SYS_ERROR_NOT_ENOUGH_MEMORY;
    char *stored_key = reinterpret_cast<char *>(entry + 1);
    memcpy(stored_key, key, key_length + 1);
    char *stored_text = stored_key + key_length + 1;
    decode_line_breaks(text, text_length, stored_text);
    entry->key = stored_key;
    entry->value = stored_text;

    if (!node->values && avl_tree_create(&node->values, value_compare) != 0) {
        free(entry);
        return SYS_ERROR_NOT_ENOUGH_MEMORY;
    }
    void **slot = avl_probe(node->values, entry);
    if (!slot) {
        free(entry);
        return SYS_ERROR_NOT_ENOUGH_MEMORY;
    }
    if (*slot != entry) {
        free(*slot);
        *slot = entry;
    }
    mark_modified(node);
    return 0;
}

// A key must survive the text form: an empty key would vanish, one holding a line break
// would split its line, and one starting with '/' would be read back as a section line.
bool setter_arguments_ok(const char *key, const char *text) {
    if (!key || !text || !*key || *key == '/') return false;
    if (strpbrk(key, "\r\n")) return false;
    return strlen(key) <= CFG_TEXT_MAX && strlen(text) <= CFG_TEXT_MAX;
}

int set_checked(cfg_node_t *node, const char *key, const char *text, int refusal) {
    if (!node) return refusal;
    if (!setter_arguments_ok(key, text)) return refusal;
    return value_store(node, key, text);
}

bool value_delete(cfg_node_t *node, const char *key) {
    if (!node || !key || !node->values) return false;
    cfg_value_t probe{key, nullptr};
    void *entry = avl_delete(node->values, &probe);
    if (!entry) return false;
    free(entry);
    mark_modified(node);
    return true;
}

// The 32-bit strtoul of the original platform: a magnitude beyond 32 bits saturates, and a
// minus sign negates modulo 2^32.
unsigned parse_uint32(const char *text) {
    const char *p = text;
    bool negative = false;
    if (*p == '-') {
        negative = true;
        ++p;
    }
    if (*p < '0' || *p > '9') return 0;
    uint64_t magnitude = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        magnitude = magnitude * 10 + static_cast<unsigned>(*p - '0');
        if (magnitude > UINT32_MAX) return UINT32_MAX;
    }
    uint32_t value = static_cast<uint32_t>(magnitude);
    return negative ? 0u - value : value;
}

locale_t c_locale() {
    static locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// ---- Text form -----------------------------------------------------------------------------

bool needs_quotes(const char *text) {
    return strpbrk(text, " \t\"\\#") != nullptr;
}

// Counts (no output buffer) or writes the text form. Writing goes into a buffer sized by a
// counting pass, so both passes must take exactly the same decisions.
class text_writer {
  public:
    explicit text_writer(char *out) : out_(out) {}
    size_t length() const { return length_; }

    void node(const cfg_node_t *node) {
        bool has_values = node->values && avl_count(node->values) > 0;
        bool has_children = node->children && avl_count(node->children) > 0;
        if (node->parent && (has_values || !has_children)) {
            section_path(node);
            put('\n');
        }
        if (has_values) {
            avl_traverser trav;
            avl_t_init(&trav, node->values);
            while (auto *entry = static_cast<const cfg_value_t *>(avl_t_next(&trav))) {
                quoted(entry->key, false);
                put(' ');
                quoted(entry->value, true);
                put('\n');
            }
        }
        if (has_children) {
            avl_traverser trav;
            avl_t_init(&trav, node->children);
            while (auto *child = static_cast<const cfg_node_t *>(avl_t_next(&trav)))
                this->node(child);
        }
    }

  private:
    void put(char c) {
        if (out_) out_[length_] = c;
        ++length_;
    }

    void put(const char *text, size_t n) {
        if (out_) memcpy(out_ + length_, text, n);
        length_ += n;
    }

    // "/" + name for each level. A closing quote ends a token, so when any name needs quotes
    // the whole path after the leading '/' goes between one pair of them: /"a b/c".
    void section_path(const cfg_node_t *node) {
        bool quote = false;
        for (const cfg_node_t *n = node; n->parent; n = n->parent)
            quote = quote || needs_quotes(n->name);
        put('/');
        if (quote) put('"');
        path_names(node, quote);
        if (quote) put('"');
    }

    void path_names(const cfg_node_t *node, bool quote) {
        if (node->parent->parent) {
            path_names(node->parent, quote);
            put('/');
        }
        escaped(node->name, quote, false);
    }

    // Quotes go around a text that the reader would otherwise split or unescape; CR and LF
    // of a value become _@lr and _@nl so that the value stays on its line.
    void quoted(const char *text, bool encode_breaks) {
        bool quote = needs_quotes(text);
        if (quote) put('"');
        escaped(text, quote, encode_breaks);
        if (quote) put('"');
    }

    // Inside quotes a backslash goes before each backslash, double quote and '#'.
    void escaped(const char *text, bool quote, bool encode_breaks) {
        const char *run = text;
        for (const char *p = text; *p; ++p) {
            char c = *p;
            bool escape = quote && (c == '\\' || c == '"' || c == '#');
            bool line_break = encode_breaks && (c == '\r' || c == '\n');
            if (!escape && !line_break) continue;
            put(run, static_cast<size_t>(p - run));
            run = p + 1;
            if (escape) {
                put('\\');
                put(c);
            } else {
                put(c == '\r' ? "_@lr" : "_@nl", 4);
            }
        }
        put(run, strlen(run));
    }

    char *out_;
    size_t length_ = 0;
};

bool is_line_end(char c) {
    return c == '\0' || c == '\r' || c == '\n';
}

unsigned line_number(const char *text, const char *at) {
    unsigned line = 1;
    for (const char *p = text; p < at; ++p) {
        if (*p == '\n' || (*p == '\r' && p[1] != '\n')) ++line;
    }
    return line;
}

// The key (or section path) of a failing line for its report, cut to fit.
void note_key(cfg_parse_error_t *where, const char *key) {
    size_t room = sizeof where->key - 1;
    if (strlen(key) <= room) {
        memcpy(where->key, key, strlen(key) + 1);
        return;
    }
    memcpy(where->key, key, room - 3);
    memcpy(where->key + room - 3, "...", 4);
}

int parse(cfg_node_t *tree, const char *text, const char *source, cfg_parse_error_t *where) {
    cfg_clear(tree);
    cfg_node_t *section = tree;
    char key[CFG_TOKEN_SIZE];
    char value[CFG_TOKEN_SIZE];
    const char *p = text;
    while (*p) {
        if (*p == '\r' || *p == '\n') {
            ++p;
            continue;
        }
        const char *line = p;
        size_t length = 0;
        bool more = false;
        int rc = cfg_read_token(&p, key, &length, &more);
        if (rc == 0 && length > 0) {
            if (key[0] == '/') {
                section = path_create(tree, key + 1);
                if (!section) rc = SYS_ERROR_NOT_ENOUGH_MEMORY;
            } else {
                value[0] = '\0';
                if (more) rc = cfg_read_token(&p, value, &length, &more);
                if (rc == 0) rc = value_store(section, key, value);
            }
        }
        if (rc != 0) {
            cfg_parse_error_t here{};
            here.line = line_number(text, line);
            note_key(&here, key);
            if (rc == SYS_E_INTERNAL)
                sys_log_print(nullptr, SYS_LOG_WARNING, log_name,
                              "%s, line %u, key <%s>: token longer than %d characters", source,
                              here.line, here.key, CFG_TOKEN_SIZE - 1);
            else
                sys_log_with_error(nullptr, SYS_LOG_ERROR, SYS_ERROR_KIND_SYSTEM, rc, log_name,
                                   "%s, line %u, key <%s>: unable to store the line", source,
                                   here.line, here.key);
            if (where) *where = here;
            return rc;
        }
        while (!is_line_end(*p))
            ++p;
    }
    return 0;
}

std::string full_path(const cfg_node_t *node);

// The first difference of two sections (and everything below them), walked in name order.
bool section_difference(const cfg_node_t *a, const cfg_node_t *b, std::string *out) {
    auto values_of = [](const cfg_node_t *n) {
        std::vector<const cfg_value_t *> list;
        if (n->values) {
            avl_traverser trav;
            avl_t_init(&trav, n->values);
            while (auto *v = static_cast<const cfg_value_t *>(avl_t_next(&trav)))
                list.push_back(v);
        }
        return list;
    };
    auto children_of = [](const cfg_node_t *n) {
        std::vector<const cfg_node_t *> list;
        if (n->children) {
            avl_traverser trav;
            avl_t_init(&trav, n->children);
            while (auto *c = static_cast<const cfg_node_t *>(avl_t_next(&trav)))
                list.push_back(c);
        }
        return list;
    };
    auto report = [&](const char *key) {
        *out = "section <" + full_path(a) + ">, key <" + key + ">";
        return true;
    };
    std::vector<const cfg_value_t *> va = values_of(a), vb = values_of(b);
    for (size_t i = 0; i < va.size() || i < vb.size(); ++i) {
        if (i >= va.size()) return report(vb[i]->key);
        if (i >= vb.size() || strcmp(va[i]->key, vb[i]->key) != 0 ||
            strcmp(va[i]->value, vb[i]->value) != 0)
            return report(va[i]->key);
    }
    std::vector<const cfg_node_t *> ca = children_of(a), cb = children_of(b);
    for (size_t i = 0; i < ca.size() || i < cb.size(); ++i) {
        if (i >= ca.size()) {
            *out = "section <" + full_path(cb[i]) + ">";
            return true;
        }
        if (i >= cb.size() || strcmp(ca[i]->name, cb[i]->name) != 0) {
            *out = "section <" + full_path(ca[i]) + ">";
            return true;
        }
        if (section_difference(ca[i], cb[i], out)) return true;
    }
    return false;
}

// The check of a saved file before it replaces the old one: read back, it must be the tree.
struct save_check {
    const cfg_node_t *tree;
    const char *path;
};

int read_file(const char *path, std::vector<char> *content);

int check_saved(const char *temporary, void *context) {
    auto *check = static_cast<save_check *>(context);
    std::vector<char> content;
    int rc = read_file(temporary, &content);
    if (rc != 0) return rc;
    cfg_node_t back;
    cfg_init(&back);
    cfg_parse_error_t where{};
    rc = parse(&back, content.data(), temporary, &where);
    if (rc != 0) {
        sys_log_print(nullptr, SYS_LOG_ERROR, log_name,
                      "%s not written: line %u, key <%s> would not read back", check->path,
                      where.line, where.key);
    } else {
        std::string difference = cfg_difference(check->tree, &back);
        if (!difference.empty()) {
            sys_log_print(nullptr, SYS_LOG_ERROR, log_name,
                          "%s not written: %s would read back otherwise", check->path,
                          difference.c_str());
            rc = SYS_ERROR_INVALID_DATA;
        }
    }
    cfg_destroy(&back);
    return rc;
}

// The new content is either completely in place or not at all; a replaced file keeps its
// permissions.
int replace_file(const cfg_node_t *tree, const char *path, const char *text, size_t length) {
    save_check check{tree, path};
    return sys_file_write_atomic_checked(path, text, length, SYS_FILE_MODE_KEEP, check_saved,
                                         &check);
}

int read_file(const char *path, std::vector<char> *content) {
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return sys_errno_to_code(errno);
    struct stat st;
    if (fstat(fd, &st) != 0) {
        int rc = sys_errno_to_code(errno);
        close(fd);
        return rc;
    }
    size_t size = static_cast<size_t>(st.st_size);
    try {
        content->resize(size + 1);
    } catch (const std::exception &) { // bad_alloc, or length_error for an absurd size
        close(fd);
        return SYS_ERROR_NOT_ENOUGH_MEMORY;
    }
    size_t done = 0;
    while (done < size) {
        ssize_t n = read(fd, content->data() + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            int rc = sys_errno_to_code(errno);
            close(fd);
            return rc;
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    close(fd);
    (*content)[done] = '\0';
    return 0;
}

bool iter_begin(const cfg_node_t *node, int kind, cfg_iter_t *iter) {
    if (!iter) return false;
    *iter = cfg_iter_t{};
    if (!node) return false;
    iter->kind = kind;
    iter->table = kind == iter_children ? node->children : node->values;
    avl_tree_iter_init(iter->table, &iter->trav);
    return true;
}

const char *item_key(const cfg_iter_t *iter, const void *item) {
    if (!item) return nullptr;
    if (iter->kind == iter_children) return static_cast<const cfg_node_t *>(item)->name;
    return static_cast<const cfg_value_t *>(item)->key;
}

int copy_section(const cfg_node_t *source, cfg_node_t *destination) {
    if (source->children) {
        avl_traverser trav;
        avl_t_init(&trav, source->children);
        while (auto *child = static_cast<const cfg_node_t *>(avl_t_next(&trav))) {
            cfg_node_t *copy = child_get(destination, child->name, strlen(child->name));
            if (!copy) return SYS_E_INTERNAL;
            int rc = copy_section(child, copy);
            if (rc != 0) return rc;
        }
    }
    if (source->values) {
        avl_traverser trav;
        avl_t_init(&trav, source->values);
        while (auto *entry = static_cast<const cfg_value_t *>(avl_t_next(&trav))) {
            int rc = cfg_set_string(destination->tree, destination, entry->key, entry->value);
            if (rc != 0) return rc;
        }
    }
    return 0;
}

std::string full_path(const cfg_node_t *node) {
    std::string path;
    for (; node && node->parent; node = node->parent)
        path.insert(0, std::string("/") + node->name);
    return path;
}

// The full path that creating path would give: empty components skipped.
std::string normalized_path(const char *path) {
    std::string out;
    const char *p = path;
    while (*p) {
        const char *end = strchr(p, '/');
        size_t length = end ? static_cast<size_t>(end - p) : strlen(p);
        if (length > 0) out.append("/").append(p, length);
        if (!end) break;
        p = end + 1;
    }
    return out;
}

} // namespace

// ---- Life ----------------------------------------------------------------------------------

void cfg_init(cfg_node_t *tree) {
    if (!tree) return;
    *tree = cfg_node_t{};
    tree->tree = tree;
}

void cfg_destroy(cfg_node_t *tree) {
    if (!tree || !tree->tree) return;
    node_free_contents(tree);
    *tree = cfg_node_t{};
}

void cfg_clear(cfg_node_t *tree) {
    if (!tree) return;
    if (!tree->tree) cfg_init(tree);
    node_free_contents(tree);
    tree->modified = 1;
}

bool cfg_is_modified(const cfg_node_t *tree) {
    return tree && tree->modified != 0;
}

int cfg_copy(cfg_node_t *tree, const cfg_node_t *source) {
    if (!tree || !source) return SYS_ERROR_INVALID_PARAMETER;
    char *text = nullptr;
    int rc = cfg_to_text(source, &text);
    if (rc != 0) return rc;
    rc = cfg_parse_text(tree, text);
    free(text);
    return rc;
}

// ---- Sections ------------------------------------------------------------------------------

int cfg_add_section(cfg_node_t *tree, const char *path) {
    if (!tree || !path) return SYS_ERROR_INVALID_PARAMETER;
    return path_create(tree, path) ? 0 : SYS_ERROR_NOT_ENOUGH_MEMORY;
}

cfg_node_t *cfg_add_node(cfg_node_t *tree, cfg_node_t *node, const char *path) {
    cfg_node_t *start = node ? node : tree;
    if (!start || !path) return nullptr;
    cfg_node_t *found = path_create(start, path);
    if (found) mark_modified(start);
    return found;
}

std::string cfg_unique_child_name(const cfg_node_t *tree, const cfg_node_t *node, int step) {
    const cfg_node_t *parent = node ? node : tree;
    if (!parent) return std::string();
    char name[16];
    unsigned long number = sys_time_now();
    // Every one of the 2^32 numbers taken is out of reach of a tree in memory; the bound only
    // keeps the loop finite.
    for (unsigned long k = 0; k <= 0xFFFFFFFFul; ++k) {
        snprintf(name, sizeof name, "%lu", number);
        if (!child_find(parent, name)) break;
        if (step < 0)
            number = (number - 1) & 0xFFFFFFFFul;
        else
            number = (static_cast<unsigned long>(sys_time_now()) + k + 1) & 0xFFFFFFFFul;
    }
    return name;
}

cfg_node_t *cfg_add_node_unique(cfg_node_t *tree, cfg_node_t *node) {
    cfg_node_t *parent = node ? node : tree;
    if (!parent) return nullptr;
    std::string name = cfg_unique_child_name(tree, parent, -1);
    return child_get(parent, name.c_str(), name.size());
}

cfg_node_t *cfg_find_node(const cfg_node_t *tree, const cfg_node_t *node, const char *path) {
    const cfg_node_t *start = start_node(tree, node);
    if (!start) return nullptr;
    return path_find(start, path);
}

const char *cfg_node_name(const cfg_node_t *tree, const cfg_node_t *node) {
    const cfg_node_t *n = start_node(tree, node);
    return n ? n->name : nullptr;
}

int cfg_node_path(const cfg_node_t *tree, const cfg_node_t *node, char *buffer, size_t size) {
    if (!buffer || size == 0) return SYS_ERROR_INVALID_PARAMETER;
    buffer[0] = '\0';
    const cfg_node_t *n = start_node(tree, node);
    if (!n) return SYS_ERROR_INVALID_PARAMETER;
    try {
        sys_strlcpy(buffer, full_path(n).c_str(), size);
    } catch (const std::bad_alloc &) {
        return SYS_ERROR_NOT_ENOUGH_MEMORY;
    }
    return 0;
}

bool cfg_delete_section(cfg_node_t *tree, const char *path) {
    if (!tree || !path) return false;
    cfg_node_t *node = path_find(tree, path);
    if (!node || !node->parent) return false;
    return cfg_node_delete(tree, node) == 0;
}

int cfg_node_delete(cfg_node_t *tree, cfg_node_t *node) {
    (void)tree;
    if (!node || !node->parent) return SYS_ERROR_INVALID_PARAMETER;
    cfg_node_t *parent = node->parent;
    if (parent->children) avl_delete(parent->children, node);
    mark_modified(parent);
    node_free(node, nullptr);
    return 0;
}

// ---- Values --------------------------------------------------------------------------------

const char *cfg_get_value(const cfg_node_t *tree, const cfg_node_t *node, const char *key) {
    return value_find(start_node(tree, node), key);
}

const char *cfg_get_value_at(const cfg_node_t *tree, const char *path, const char *key) {
    if (!tree) return nullptr;
    return value_find(path_find(tree, path), key);
}

const char *cfg_get_value_v(const cfg_node_t *tree, const char *key, ...) {
    va_list parts;
    va_start(parts, key);
    cfg_node_t *node = tree ? parts_find(tree, parts) : nullptr;
    va_end(parts);
    return value_find(node, key);
}

const char *cfg_get_string(const cfg_node_t *tree, const cfg_node_t *node, const char *key,
                           const char *def) {
    const char *value = cfg_get_value(tree, node, key);
    return value ? value : def;
}

int cfg_set_string(cfg_node_t *tree, cfg_node_t *node, const char *key, const char *text) {
    return set_checked(node ? node : tree, key, text, SYS_ERROR_INVALID_PARAMETER);
}

int cfg_set_string_at(cfg_node_t *tree, const char *path, const char *key, const char *text) {
    if (!tree || !path || !setter_arguments_ok(key, text)) return SYS_E_SYSTEM;
    cfg_node_t *node = path_create(tree, path);
    if (!node) return SYS_ERROR_NOT_ENOUGH_MEMORY;
    return value_store(node, key, text);
}

int cfg_set_string_v(cfg_node_t *tree, const char *key, const char *text, ...) {
    if (!tree) return SYS_ERROR_INVALID_PARAMETER;
    if (!setter_arguments_ok(key, text)) return SYS_ERROR_INVALID_PARAMETER;
    va_list parts;
    va_start(parts, text);
    cfg_node_t *node = parts_create(tree, parts);
    va_end(parts);
    if (!node) return SYS_ERROR_NOT_ENOUGH_MEMORY;
    return value_store(node, key, text);
}

int cfg_set_int_v(cfg_node_t *tree, const char *key, int value, ...) {
    if (!tree) return SYS_ERROR_INVALID_PARAMETER;
    char text[16];
    snprintf(text, sizeof text, "%d", value);
    if (!setter_arguments_ok(key, text)) return SYS_ERROR_INVALID_PARAMETER;
    va_list parts;
    va_start(parts, value);
    cfg_node_t *node = parts_create(tree, parts);
    va_end(parts);
    if (!node) return SYS_ERROR_NOT_ENOUGH_MEMORY;
    return value_store(node, key, text);
}

int cfg_set_int(cfg_node_t *tree, cfg_node_t *node, const char *key, int value) {
    char text[16];
    snprintf(text, sizeof text, "%d", value);
    return cfg_set_string(tree, node, key, text);
}

int cfg_set_uint(cfg_node_t *tree, cfg_node_t *node, const char *key, unsigned value) {
    char text[16];
    snprintf(text, sizeof text, "%u", value);
    return cfg_set_string(tree, node, key, text);
}

int cfg_set_double(cfg_node_t *tree, cfg_node_t *node, const char *key, double value) {
    // "%f" of the C locale: a Polish thread locale must not turn the point into a comma.
    char text[CFG_TEXT_MAX + 1];
    auto result = std::to_chars(text, text + CFG_TEXT_MAX, value, std::chars_format::fixed, 6);
    if (result.ec != std::errc()) return SYS_ERROR_INVALID_PARAMETER;
    *result.ptr = '\0';
    return cfg_set_string(tree, node, key, text);
}

int cfg_set_int_at(cfg_node_t *tree, const char *path, const char *key, int value) {
    char text[16];
    snprintf(text, sizeof text, "%d", value);
    return cfg_set_string_at(tree, path, key, text);
}

bool cfg_delete_value(cfg_node_t *tree, cfg_node_t *node, const char *key) {
    return value_delete(node ? node : tree, key);
}

bool cfg_delete_value_at(cfg_node_t *tree, const char *path, const char *key) {
    if (!tree) return false;
    return value_delete(path_find(tree, path), key);
}

int cfg_copy_value(cfg_node_t *tree, cfg_node_t *destination, const cfg_node_t *source,
                   const char *key) {
    const char *value = cfg_get_value(tree, source, key);
    if (!value) return 0;
    return cfg_set_string(tree, destination, key, value);
}

// ---- Typed getters -------------------------------------------------------------------------

namespace {

bool starts_number(const char *text, bool allow_point) {
    char c = text[0];
    return c == '-' || (c >= '0' && c <= '9') || (allow_point && c == '.');
}

int int_of(const char *text, int def) {
    if (!text || !starts_number(text, false)) return def;
    // atoi: digits after an optional sign; the int conversion wraps like the C library's.
    return static_cast<int>(strtol(text, nullptr, 10));
}

} // namespace

int cfg_get_int(const cfg_node_t *tree, const cfg_node_t *node, const char *key, int def) {
    return int_of(cfg_get_value(tree, node, key), def);
}

int cfg_get_int_at(const cfg_node_t *tree, const char *path, const char *key, int def) {
    return int_of(cfg_get_value_at(tree, path, key), def);
}

int cfg_get_int_v(const cfg_node_t *tree, const char *key, int def, ...) {
    va_list parts;
    va_start(parts, def);
    cfg_node_t *node = tree ? parts_find(tree, parts) : nullptr;
    va_end(parts);
    return int_of(value_find(node, key), def);
}

unsigned cfg_get_uint(const cfg_node_t *tree, const cfg_node_t *node, const char *key,
                      unsigned def) {
    const char *text = cfg_get_value(tree, node, key);
    if (!text || !starts_number(text, true)) return def;
    return parse_uint32(text);
}

double cfg_get_double(const cfg_node_t *tree, const cfg_node_t *node, const char *key, double def) {
    const char *text = cfg_get_value(tree, node, key);
    if (!text || !starts_number(text, true)) return def;
    locale_t c = c_locale();
    return c ? strtod_l(text, nullptr, c) : strtod(text, nullptr);
}

// ---- Iteration -----------------------------------------------------------------------------

bool cfg_children_begin(const cfg_node_t *tree, const char *path, cfg_iter_t *iter) {
    return iter_begin(tree ? path_find(tree, path) : nullptr, iter_children, iter);
}

bool cfg_node_children_begin(const cfg_node_t *tree, const cfg_node_t *node, cfg_iter_t *iter) {
    return iter_begin(start_node(tree, node), iter_children, iter);
}

bool cfg_values_begin(const cfg_node_t *tree, const char *path, cfg_iter_t *iter) {
    return iter_begin(tree ? path_find(tree, path) : nullptr, iter_values, iter);
}

bool cfg_node_values_begin(const cfg_node_t *tree, const cfg_node_t *node, cfg_iter_t *iter) {
    return iter_begin(start_node(tree, node), iter_values, iter);
}

bool cfg_root_values_begin(const cfg_node_t *tree, cfg_iter_t *iter) {
    return iter_begin(tree, iter_values, iter);
}

void *cfg_iter_next_item(cfg_iter_t *iter) {
    if (!iter || !iter->table) return nullptr;
    return avl_t_next(&iter->trav);
}

const char *cfg_iter_next(cfg_iter_t *iter) {
    void *item = cfg_iter_next_item(iter);
    if (!item) return nullptr;
    if (iter->kind == iter_children) return static_cast<const cfg_node_t *>(item)->name;
    return static_cast<const cfg_value_t *>(item)->value;
}

const char *cfg_iter_next_key(cfg_iter_t *iter) {
    return iter ? item_key(iter, cfg_iter_next_item(iter)) : nullptr;
}

const char *cfg_iter_key(cfg_iter_t *iter) {
    if (!iter || !iter->table) return nullptr;
    return item_key(iter, avl_t_cur(&iter->trav));
}

int cfg_copy_subtree(const cfg_node_t *source, cfg_node_t *destination, const char *source_path,
                     const char *destination_path) {
    if (!source || !destination || !source_path || !destination_path)
        return SYS_ERROR_INVALID_PARAMETER;
    auto is_root_path = [](const char *p) { return p[0] == '\0' || strcmp(p, "/") == 0; };
    if (is_root_path(source_path) || is_root_path(destination_path)) return 0;
    try {
        // Both paths may be written in full form (/a/b) as well as relative to the root.
        const cfg_node_t *from = path_find(source, source_path + (source_path[0] == '/' ? 1 : 0));
        if (from && !from->parent) return 0;
        std::string from_path = full_path(from);
        std::string to_path = normalized_path(destination_path);
        if (from_path.size() > CFG_COPY_PATH_MAX || to_path.size() > CFG_COPY_PATH_MAX)
            return SYS_E_INTERNAL;
        // Copying a section into its own subtree would feed the copy with itself.
        if (from && source == destination &&
            to_path.compare(0, from_path.size() + 1, from_path + "/") == 0)
            return SYS_E_INTERNAL;
        cfg_node_t *to = path_create(destination, destination_path);
        if (!to) return SYS_E_INTERNAL;
        if (!from || from == to) return 0;
        return copy_section(from, to);
    } catch (const std::bad_alloc &) {
        return SYS_ERROR_NOT_ENOUGH_MEMORY;
    }
}

// ---- Text form -----------------------------------------------------------------------------

int cfg_read_token(const char **cursor, char *token, size_t *length, bool *more) {
    if (!cursor || !*cursor || !token || !length || !more) return SYS_ERROR_INVALID_PARAMETER;
    const char *p = *cursor;
    size_t n = 0;
    bool quoted = false;
    int rc = 0;
    *more = false;
    auto store = [&](char c) {
        if (n >= CFG_TOKEN_SIZE - 1) {
            rc = SYS_E_INTERNAL;
            return false;
        }
        token[n++] = c;
        return true;
    };

    while (*p == ' ' || *p == '\t')
        ++p;
    while (rc == 0) {
        char c = *p;
        if (is_line_end(c)) break;
        if (!quoted && (c == ' ' || c == '\t' || c == '#')) {
            *more = true;
            break;
        }
        if (c == '"') {
            ++p;
            if (quoted) {
                *more = true;
                break;
            }
            quoted = true;
            continue;
        }
        if (c == '\\') {
            char next = p[1];
            if (next == '\\' || next == '"' || next == '#' || next == ' ' || next == '\t') {
                if (store(next)) p += 2;
            } else if (is_line_end(next)) {
                // A backslash at the end of the line or text escapes nothing; the line end
                // still ends the token, so the reader never passes the terminating NUL.
                if (store('\\')) ++p;
            } else if (store('\\') && store(next)) {
                p += 2;
            }
            continue;
        }
        if (store(c)) ++p;
    }
    token[n] = '\0';
    *length = n;
    *cursor = p;
    return rc;
}

int cfg_parse_text(cfg_node_t *tree, const char *text) {
    return cfg_parse_text_at(tree, text, nullptr);
}

int cfg_parse_text_at(cfg_node_t *tree, const char *text, cfg_parse_error_t *where) {
    if (where) *where = cfg_parse_error_t{};
    if (!tree || !text) return SYS_ERROR_INVALID_PARAMETER;
    return parse(tree, text, "configuration text", where);
}

std::string cfg_difference(const cfg_node_t *a, const cfg_node_t *b) {
    std::string out;
    if (!a || !b) return "section <>";
    section_difference(a, b, &out);
    return out;
}

int cfg_to_text(const cfg_node_t *tree, char **text) {
    if (!text) return SYS_ERROR_INVALID_PARAMETER;
    *text = nullptr;
    if (!tree) return SYS_ERROR_INVALID_PARAMETER;
    text_writer counter(nullptr);
    if (tree->tree) counter.node(tree);
    char *out = static_cast<char *>(malloc(counter.length() + 1));
    if (!out) return SYS_ERROR_NOT_ENOUGH_MEMORY;
    text_writer writer(out);
    if (tree->tree) writer.node(tree);
    out[writer.length()] = '\0';
    *text = out;
    return 0;
}

int cfg_load(cfg_node_t *tree, const char *path) {
    return cfg_load_at(tree, path, nullptr);
}

int cfg_load_at(cfg_node_t *tree, const char *path, cfg_parse_error_t *where) {
    if (where) *where = cfg_parse_error_t{};
    if (!tree || !path) return SYS_ERROR_INVALID_PARAMETER;
    std::vector<char> content;
    int rc = read_file(path, &content);
    if (rc != 0) {
        if (rc != SYS_ERROR_FILE_NOT_FOUND && rc != SYS_ERROR_PATH_NOT_FOUND)
            sys_log_with_error(nullptr, SYS_LOG_ERROR, SYS_ERROR_KIND_SYSTEM, rc, log_name,
                               "unable to read configuration file %s", path);
        return rc;
    }
    rc = parse(tree, content.data(), path, where);
    if (rc == 0) tree->modified = 0;
    return rc;
}

int cfg_save(cfg_node_t *tree, const char *path) {
    if (!tree || !path || !*path) return SYS_ERROR_INVALID_PARAMETER;
    char *text = nullptr;
    int rc = cfg_to_text(tree, &text);
    if (rc == 0) {
        try {
            rc = replace_file(tree, path, text, strlen(text));
        } catch (const std::bad_alloc &) {
            rc = SYS_ERROR_NOT_ENOUGH_MEMORY;
        }
        free(text);
    }
    if (rc != 0) {
        sys_log_with_error(nullptr, SYS_LOG_ERROR, SYS_ERROR_KIND_SYSTEM, rc, log_name,
                           "unable to save configuration file %s", path);
        return rc;
    }
    tree->modified = 0;
    return 0;
}
