// Report lists that take the place of the static marking them on a page or dialog, their
// columns and the keys of a device list (Insert adds, Delete removes, a double click edits).
#pragma once

#include <cstdint>
#include <functional>
#include <span>

class CReportCtrl;
class QLabel;
class QLayout;
class QWidget;

namespace vqxw {

// A new list (child of `owner`, named after control `id`) put into `layout` where `place` was;
// `place` is hidden. A framed list gets the sunken panel frame.
CReportCtrl *report_list_in_place(QWidget *owner, QLayout *layout, QLabel *place, unsigned id, uint32_t style,
                                  bool framed);

// Defines and shows the columns in order, titles from the string table.
void define_report_columns(CReportCtrl &list, std::span<const unsigned> titles, std::span<const int> widths);

// Routes the list's notifications of a device list: a change of row to `selection_changed`, a
// double click on a row to `edit(true)`, Insert to `edit(false)` and Delete to `remove`.
void route_device_list(CReportCtrl &list, std::function<void()> selection_changed, std::function<void(bool)> edit,
                       std::function<void()> remove);

} // namespace vqxw
