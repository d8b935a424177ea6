/*
 * Keeps template rows sorted by row number as they arrive, so a reader gets them in order without
 * a sort of its own. Factories stay in the order added. Both lists are function-local statics,
 * built on first use, and applying the factories leaves their list as it was.
 */
#include "ui/template_rows.h"

#include <algorithm>

#include "common/log.h"

namespace vqxw {

namespace {

std::vector<template_row_t> &rows_added()
{
    static std::vector<template_row_t> rows;
    return rows;
}

std::vector<template_factories_t> &factories_added()
{
    static std::vector<template_factories_t> factories;
    return factories;
}

} // namespace

void add_template_rows(const template_row_t *rows, size_t count)
{
    std::vector<template_row_t> &all = rows_added();
    for (size_t i = 0; i < count; ++i) {
        const template_row_t &row = rows[i];
        auto at = std::lower_bound(all.begin(), all.end(), row.row,
                                   [](const template_row_t &r, int n) { return r.row < n; });
        // With 1 and 3 held, 2 goes in before 3 and a second 3 is dropped; the batch's other rows
        // still go in.
        if (row.row < 1 || (at != all.end() && at->row == row.row)) {
            sys_log_print(nullptr, SYS_LOG_ERROR, "templates", "template row %d of %s refused",
                          row.row, row.view_class);
            continue;
        }
        all.insert(at, row);
    }
}

const std::vector<template_row_t> &template_rows() { return rows_added(); }

void add_template_factories(template_factories_t factories)
{
    // An empty std::function would throw when called.
    if (factories)
        factories_added().push_back(std::move(factories));
}

void apply_template_factories(doc_template_registry &templates)
{
    for (const template_factories_t &factories : factories_added())
        factories(templates);
}

} // namespace vqxw
