// Report lists that take the place of the static marking them on a page or dialog, their
// columns and the keys of a device list (Insert adds, Delete removes, a double click edits).
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

class CReportCtrl;
class CSiteConfig;
class QLabel;
class QLayout;
class QObject;
class QPushButton;
class QWidget;
struct cfg_node_t;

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

// Routes a device list page's buttons: `add_button` to `edit(false)`, `edit_button` to `edit(true)` and
// `delete_button` to `remove`, for as long as `context` lives.
void route_device_buttons(QObject *context, QPushButton *add_button, QPushButton *edit_button,
                          QPushButton *delete_button, std::function<void(bool)> edit, std::function<void()> remove);

// The entry of `sections` that the list's selected row stands for (its item data is the index); empty when no
// row is selected, the list is not built yet or the index is out of range.
std::string selected_list_section(CReportCtrl *list, const std::vector<std::string> &sections);

// Refills a device list with the devices of `config` (may be null: the list stays empty) whose
// type is `type`, in the tree's order: column 0 the name (with `image`), the item data the row's
// index into `sections` (refilled with the identifiers below "device"); `columns` fills the row's
// other cells from the device's node.
void fill_device_kind_list(CReportCtrl &list, const CSiteConfig *config, const char *type, int image,
                           std::vector<std::string> &sections,
                           const std::function<void(const cfg_node_t *tree, const cfg_node_t *node, int item)> &columns);

} // namespace vqxw
