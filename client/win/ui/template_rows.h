// The rows of the application's document templates, each given by the folder that owns its
// view at start-up registration (ui/registration.h): resource, document and view classes, the
// subsystem whose window it opens, the view's help context. A row keeps its own number: the
// application's templates are made in row-number order and looked up by it (CApp::Template),
// whatever order the folders register in. The template factories of a folder's views come in
// the same registration (add_template_factories): they run once the application has made its
// templates from the rows.
//
// Threads: user-interface thread.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

namespace vqxw {

class doc_template_registry;

struct template_row_t {
    int row;            // 1..: the row number, unique
    unsigned resource_id;
    const char *document_class;
    const char *view_class;
    int subsystem;
    unsigned help_context = 0; // F1 on the view (0: none of its own)
};

// Adds a folder's rows; a row whose number is taken already is refused (logged).
void add_template_rows(const template_row_t *rows, size_t count);
template <size_t N> void add_template_rows(const template_row_t (&rows)[N])
{
    add_template_rows(rows, N);
}
// Every row added, by row number.
const std::vector<template_row_t> &template_rows();

// What a folder gives the templates of its views (their factories), run on the application's
// templates after they were made from the rows, in the order added.
using template_factories_t = std::function<void(doc_template_registry &templates)>;
void add_template_factories(template_factories_t factories);
void apply_template_factories(doc_template_registry &templates);

} // namespace vqxw
