// CConfigTree: the client's wrapper over one configuration tree of the common library
// (common/cfg.h). It adds typed reading with defaults, writing under the client's length
// limits with their warning boxes, a new uniquely numbered section, and copying a section into
// another tree. Everything else (iteration, deleting, the modified flag, load and save) is
// called on Tree() through the common library.
//
// This file and its .cpp use no Qt: the boxes they show go through ConfigShowWarningBox and
// ConfigShowErrorBox, which the windows define (shell/config_boxes.cpp: the layer's message box
// and the client's error box) and the fuzz target replaces.
#pragma once

#include <string>

#include "common/cfg.h"
#include "ui/setting_key.h"
#include "controls/controls_string_ids.h" // plain constants, no Qt

// A key or value text of this many characters or more is refused by the setters.
constexpr size_t kConfigTextLimit = 512;

// The warning box (exclamation icon, OK) of string id formatted with argument.
void ConfigShowWarningBox(unsigned string_id, const char *argument);
// The client's error box: the code with its description after the message of string id
// formatted with argument.
void ConfigShowErrorBox(unsigned code, unsigned string_id, const char *argument);
// While the program stops, nobody is there to answer a box: the boxes of both kinds are not
// shown (what failed is in the log already). Set once by the stop.
void ConfigSetBoxesQuiet(bool quiet);

// The plain text-to-integer conversion of configuration values: optional blanks and sign,
// decimal digits up to the first other character; a text that starts with no number is 0, and
// a number beyond the 32-bit range is cut to its limit.
int ConfigTextToInt(const char *text);

class CConfigTree {
  public:
    CConfigTree();
    ~CConfigTree();
    CConfigTree(const CConfigTree &) = delete;
    CConfigTree &operator=(const CConfigTree &) = delete;

    // The root of the tree, for the common library's operations.
    cfg_node_t *Tree() { return &m_tree; }
    const cfg_node_t *Tree() const { return &m_tree; }

    // The value of key in the section of path converted by ConfigTextToInt; def when the key
    // (or the section) is missing.
    int GetInt(const char *section, const char *key, int def) const;
    // The same for a section named by its parts, one per level, ended by nullptr.
    int GetIntF(int def, const char *key, const char *part, ...) const __attribute__((sentinel));
    // The value text of key in the section named by its parts (ended by nullptr); nullptr
    // when a section or the key is missing.
    const char *GetStringF(const char *key, const char *part, ...) const __attribute__((sentinel));

    // Writes value as "%d" into the section of path, creating it. A key of kConfigTextLimit
    // characters or more is refused with the warning box and 87, the tree unchanged.
    int SetInt(const char *section, const char *key, int value);
    // The same for a text; the warning box (key or value too long) only when warn is set.
    int SetString(const char *section, const char *key, const char *text, bool warn);

    // The same by a declared key (ui/setting_key.h): its section, key and default. A text
    // reads as its default when missing.
    int Get(const vqxw::int_setting &k) const { return GetInt(k.section, k.key, k.def); }
    const char *Get(const vqxw::text_setting &k) const
    {
        const char *v = cfg_get_value_at(&m_tree, k.section, k.key);
        return v != nullptr ? v : k.def;
    }
    int Set(const vqxw::int_setting &k, int value) { return SetInt(k.section, k.key, value); }
    int Set(const vqxw::text_setting &k, const char *text, bool warn)
    {
        return SetString(k.section, k.key, text, warn);
    }
    // Removes the key (nothing when it is not there).
    template <class T> void Delete(const vqxw::setting_key<T> &k) { cfg_delete_value_at(&m_tree, k.section, k.key); }

    // A new child of parent (the root when nullptr) named by the current time in seconds,
    // lowered by one while the parent has a child of that name.
    cfg_node_t *AddNumberedSection(cfg_node_t *parent);
    // Copies the section at source (with everything below it) of this tree to destination
    // of dest, creating it. 0 and nothing done when this tree has no such section.
    int CopyTo(CConfigTree &dest, const char *source, const char *destination) const;

  protected:
    cfg_node_t m_tree;
};
