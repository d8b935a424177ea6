// Printing of a report list through the drawing surface: the measure of columns and pages at
// the start of a print, and one page with its header block (window title, "p/n" page number,
// rule, wrapped column titles), the rows of its page down for the columns of its page across
// (column 0 on every page), and on the last page the print-time line when one is given.
// Pages run down a section of columns before across. Units are 0.01 mm, y upwards, 10 mm
// margins, an 8-point DejaVu Sans font.
#pragma once

#include <string>

#include "controls/report_model.h"
#include "ui/draw_surface.h"

// The print font: DejaVu Sans, pinned so that printouts look the same on every machine.
vqxw::draw_font report_print_font();

// Sets the page mapping and the print font on the surface and measures columns and pages.
// extraLines are further lines under the header block (a message line of a view).
report_print_layout report_print_begin(const CReportModel &model, vqxw::draw_surface &surface,
                                       int extraLines = 0);

// Prints page (1-based). title is the window title; signature is the print-time line, printed
// on the last page only (empty: none); message is a view's message line (empty: none).
void report_print_page(const CReportModel &model, const report_print_layout &layout,
                       vqxw::draw_surface &surface, int page, const std::string &title,
                       const std::string &signature, const std::string &message = {});

// The print-time line: "Data i czas wydruku: <time>" with the user when one is given; empty
// when the client option "show-signature" is off.
std::string report_signature_line(bool show, uint32_t now, const std::string &user);
