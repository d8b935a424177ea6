// Configuration tree: named sections holding key/value texts, and its plain-text file format.
//
// A tree is its root node, kept by value inside the owner's record and initialised in place
// (cfg_init); it must not be moved or copied bytewise afterwards, since every section points
// back at it. The tree owns all its sections and value entries; the texts handed out by the
// getters and iterators stay valid until that value or section is changed or deleted.
// Children and values are kept in natural name order (string_compare_natural): dev2 before
// dev10, "A" and "a" two different entries with "A" first.
//
// Paths are components separated by '/', relative to a starting node (the root when NULL).
// Looking up stops at an empty component or a leading '/' (the node reached so far is the
// result); creating skips empty components, so "/a/b", "a/b" and "a//b" all name a/b.
//
// Text format, one item per line (LF, CR or both end a line):
//   /dev/3                  a section line: the following values belong to section dev/3
//   key value               a value line; either token may be "quoted" with \" \\ \# escapes
//   /"a b/c"                a section line whose names need quotes: quoted after the '/'
//   # comment               anything after '#' outside quotes is ignored
// A CR or LF inside a value is written as _@lr / _@nl, and every value stored (parsed or
// set) has those sequences turned back into line breaks.
//
// No locks: the owner serialises every access to a tree (the server under its configuration
// mutex). Texts are bytes; no character-set conversion is made.
#pragma once

#include <cstddef>
#include <string>

#include "common/avl.h"

// A token of the text format holds at most CFG_TOKEN_SIZE - 1 characters.
#define CFG_TOKEN_SIZE 1024
// Keys and values given to the setters hold at most this many characters; so do the
// components of a path that is looked up.
#define CFG_TEXT_MAX 511
// cfg_copy_subtree works on full section paths of at most this many characters.
#define CFG_COPY_PATH_MAX 127

struct cfg_node_t;

// One value entry; the key and value texts are stored in the same allocation.
struct cfg_value_t {
    const char *key;
    const char *value;
};

// A section. The root has no name and no parent, points at itself as its tree and carries
// the tree's modified flag.
struct cfg_node_t {
    cfg_node_t *tree;
    const char *name;    // stored in the same allocation as the node; NULL for the root
    avl_table *children; // cfg_node_t items by name; NULL until the first child
    avl_table *values;   // cfg_value_t items by key; NULL until the first value
    cfg_node_t *parent;
    unsigned char modified; // root only: changed since the last load or save
};

// Walks the child sections or the values of one section.
struct cfg_iter_t {
    avl_table *table; // NULL for an empty walk
    avl_traverser trav;
    int kind; // 0 empty, 1 child sections, 2 values
};

// ---- Life ----------------------------------------------------------------------------------

void cfg_init(cfg_node_t *tree);
// Frees everything; the record must be initialised again before use. An empty or zeroed
// record is left alone.
void cfg_destroy(cfg_node_t *tree);
// Frees every section and value; the tree stays usable and is marked modified.
void cfg_clear(cfg_node_t *tree);
bool cfg_is_modified(const cfg_node_t *tree);
// Replaces tree by a copy of source made through the text form.
int cfg_copy(cfg_node_t *tree, const cfg_node_t *source);

// ---- Sections ------------------------------------------------------------------------------

// Creates (or finds) the section of path below the root: 0, 87 for a NULL path, 8 when memory
// runs out.
int cfg_add_section(cfg_node_t *tree, const char *path);
// Creates (or finds) the section of path below node (the root when NULL) and marks the tree
// modified; NULL on failure.
cfg_node_t *cfg_add_node(cfg_node_t *tree, cfg_node_t *node, const char *path);
// The one rule for naming a new section by the time: the decimal text ("%lu") of the current
// time in seconds (sys_time_now: the system layer's clock, which tests replace) that no child
// of node (the root when NULL) has. step -1 lowers the number by one while it is taken; step +1
// takes the clock again at each attempt k = 0, 1, 2... and tries its reading plus k. Nothing is
// created; empty without a tree. Two sections made one after the other within a second thus
// get two names.
std::string cfg_unique_child_name(const cfg_node_t *tree, const cfg_node_t *node, int step);
// A new child of node (the root when NULL) named by cfg_unique_child_name with step -1: made
// one after another they descend.
cfg_node_t *cfg_add_node_unique(cfg_node_t *tree, cfg_node_t *node);
// The section of path below node (the root when NULL); NULL when missing.
cfg_node_t *cfg_find_node(const cfg_node_t *tree, const cfg_node_t *node, const char *path);
// The section's name; NULL for the root.
const char *cfg_node_name(const cfg_node_t *tree, const cfg_node_t *node);
// The full path ("/a/b"; the root's is empty) into buffer, cut to fit; 87 without a buffer or
// with size 0.
int cfg_node_path(const cfg_node_t *tree, const cfg_node_t *node, char *buffer, size_t size);
// Deletes the section of path and everything below it; false when missing or when the path
// names the root (use cfg_clear).
bool cfg_delete_section(cfg_node_t *tree, const char *path);
// Deletes node and everything below it: 0, or 87 for NULL or the root.
int cfg_node_delete(cfg_node_t *tree, cfg_node_t *node);

// ---- Values --------------------------------------------------------------------------------

// The value text of key in node (the root when NULL); NULL when missing.
const char *cfg_get_value(const cfg_node_t *tree, const cfg_node_t *node, const char *key);
const char *cfg_get_value_at(const cfg_node_t *tree, const char *path, const char *key);
// The path is given as parts, each looked up below the previous one, ended by NULL.
const char *cfg_get_value_v(const cfg_node_t *tree, const char *key, ...) __attribute__((sentinel));
const char *cfg_get_string(const cfg_node_t *tree, const cfg_node_t *node, const char *key,
                           const char *def);

// Sets key to text in node (the root when NULL), replacing an entry with the same key, and
// marks the tree modified. 87 for a missing argument, an empty key, one starting with '/' or
// holding a line break (the text form could not carry it back), or a key or text of more
// than CFG_TEXT_MAX characters; 8 when memory runs out.
int cfg_set_string(cfg_node_t *tree, cfg_node_t *node, const char *key, const char *text);
// As cfg_set_string in the section of path, created when missing; the refusals give
// 0x20000003 instead of 87.
int cfg_set_string_at(cfg_node_t *tree, const char *path, const char *key, const char *text);
// The path parts, each created below the previous one, follow the value and end with NULL.
int cfg_set_string_v(cfg_node_t *tree, const char *key, const char *text, ...)
    __attribute__((sentinel));
int cfg_set_int_v(cfg_node_t *tree, const char *key, int value, ...) __attribute__((sentinel));
int cfg_set_int(cfg_node_t *tree, cfg_node_t *node, const char *key, int value);
int cfg_set_uint(cfg_node_t *tree, cfg_node_t *node, const char *key, unsigned value);
// Six decimals ("%f"), always with '.' as the separator whatever the locale.
int cfg_set_double(cfg_node_t *tree, cfg_node_t *node, const char *key, double value);
int cfg_set_int_at(cfg_node_t *tree, const char *path, const char *key, int value);
// false when the key (or the section) is missing.
bool cfg_delete_value(cfg_node_t *tree, cfg_node_t *node, const char *key);
bool cfg_delete_value_at(cfg_node_t *tree, const char *path, const char *key);
// Copies key's text from source to destination (either NULL for the root of tree) when the
// source has it; 0 when it has not.
int cfg_copy_value(cfg_node_t *tree, cfg_node_t *destination, const cfg_node_t *source,
                   const char *key);

// Typed getters. The default is returned when the value is missing or does not start as a
// number would: cfg_get_int needs '-' or a digit first (then atoi rules: 12abc gives 12);
// cfg_get_uint and cfg_get_double also accept '.' first. cfg_get_uint reads as a 32-bit
// strtoul (-1 gives 4294967295); cfg_get_double reads '.' as the separator whatever the
// locale. A leading '+' or blank always gives the default.
int cfg_get_int(const cfg_node_t *tree, const cfg_node_t *node, const char *key, int def);
int cfg_get_int_at(const cfg_node_t *tree, const char *path, const char *key, int def);
int cfg_get_int_v(const cfg_node_t *tree, const char *key, int def, ...) __attribute__((sentinel));
unsigned cfg_get_uint(const cfg_node_t *tree, const cfg_node_t *node, const char *key,
                      unsigned def);
double cfg_get_double(const cfg_node_t *tree, const cfg_node_t *node, const char *key, double def);

// ---- Iteration -----------------------------------------------------------------------------
// The begin functions return false (and an empty walk) when the section is missing. The tree
// must not change during a walk.

bool cfg_children_begin(const cfg_node_t *tree, const char *path, cfg_iter_t *iter);
bool cfg_node_children_begin(const cfg_node_t *tree, const cfg_node_t *node, cfg_iter_t *iter);
bool cfg_values_begin(const cfg_node_t *tree, const char *path, cfg_iter_t *iter);
bool cfg_node_values_begin(const cfg_node_t *tree, const cfg_node_t *node, cfg_iter_t *iter);
bool cfg_root_values_begin(const cfg_node_t *tree, cfg_iter_t *iter);
// Each steps to the next item and returns, NULL at the end: the child's name or the value's
// text; the value's key (or the child's name); the item itself (cfg_node_t or cfg_value_t).
const char *cfg_iter_next(cfg_iter_t *iter);
const char *cfg_iter_next_key(cfg_iter_t *iter);
void *cfg_iter_next_item(cfg_iter_t *iter);
// The key (or child name) at the current position; NULL before the first step or at the end.
const char *cfg_iter_key(cfg_iter_t *iter);

// Copies the section at source_path of source (with all its sections and values) to
// destination_path of destination, creating it; paths may be written "/a/b" or "a/b".
// Nothing is copied (0) when either path is empty or "/" or the source names the root, and
// only the destination is created when the source is missing. 0x20000002 when a full path is
// longer than CFG_COPY_PATH_MAX, when the destination lies inside the source within one tree,
// or when it cannot be created; a value refused by cfg_set_string (one longer than
// CFG_TEXT_MAX, read from a file) ends the copy with that code.
int cfg_copy_subtree(const cfg_node_t *source, cfg_node_t *destination, const char *source_path,
                     const char *destination_path);

// ---- Text form -----------------------------------------------------------------------------

// Where a text failed to parse: the line (counted from 1) and the key or section path read on
// it, cut to fit (a key that was itself too long shows its first characters and "...").
#define CFG_ERROR_KEY_SIZE 72
struct cfg_parse_error_t {
    unsigned line;
    char key[CFG_ERROR_KEY_SIZE];
};

// Reads a file and replaces the tree by its content; clears the modified flag on success.
// The mapped system error when it cannot be read, 8 when memory runs out, else as
// cfg_parse_text. The failing line is logged with its number and key.
int cfg_load(cfg_node_t *tree, const char *path);
// As cfg_load; a parse failure also fills *where (may be NULL; line 0 for any other failure).
int cfg_load_at(cfg_node_t *tree, const char *path, cfg_parse_error_t *where);
// Writes the tree to a temporary file beside path, syncs it, reads it back with the reader and
// renames it over path only when it reads back as the same tree, so a failed save leaves the
// old file as it was. Clears the modified flag on success; the mapped system error of the
// failing step, the reader's code, or 13 when the file would read back as another tree (a
// section path longer than a token, a section name holding a line break); the reason is
// logged with the section and key.
int cfg_save(cfg_node_t *tree, const char *path);
// Replaces the tree by the content of text. 0x20000002 for a token longer than
// CFG_TOKEN_SIZE - 1 characters (what was read before it stays in the tree), 8 when memory
// runs out.
int cfg_parse_text(cfg_node_t *tree, const char *text);
// As cfg_parse_text; a failure also fills *where (may be NULL).
int cfg_parse_text_at(cfg_node_t *tree, const char *text, cfg_parse_error_t *where);
// The first difference between two trees as "section <path>, key <key>" (key "" for a section
// missing on one side), or an empty text when they hold the same sections and values.
std::string cfg_difference(const cfg_node_t *a, const cfg_node_t *b);
// The text form of the tree ("\n" line ends) in a new string that the caller frees with
// free(); 0, or 8 when memory runs out (*text NULL).
int cfg_to_text(const cfg_node_t *tree, char **text);

// Reads one token at *cursor into token (CFG_TOKEN_SIZE bytes, always terminated), stores its
// length and whether more of the line may follow (the token ended at a blank, tab, '#' or
// closing quote rather than at a line end), and moves the cursor past it. 0x20000002 when the
// token would exceed CFG_TOKEN_SIZE - 1 characters.
int cfg_read_token(const char **cursor, char *token, size_t *length, bool *more);
