/*
 * Puts report lists where dialogs have placeholder labels, routes their events and the buttons
 * beside them to shared handlers, and fills them with the devices of one type. Filling records
 * each device's key in a vector and the key's index in the row's item data. Looking up the
 * selection reads that index back, so both calls must be given the same vector.
 */
#include "devcfg/report_list_place.h"
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <cstring>
#include <string>
#include "common/cfg.h"
#include "controls/report_ctrl.h"
#include "srvcfg/site_config_tree.h"
#include "ui/dialog.h"
#include "ui/strings.h"

namespace vqxw {

CReportCtrl *report_list_in_place(QWidget *owner, QLayout *layout, QLabel *place, unsigned id, uint32_t style,
                                  bool framed)
{
    auto *list = new CReportCtrl(owner, style);
    list->setObjectName(dialog::ControlName(id));
    if (framed) {
        list->setFrameShape(QFrame::StyledPanel);
        list->setFrameShadow(QFrame::Sunken);
    }
    list->setMinimumSize(place->minimumSize());
    // replaceWidget hands back the label's old layout item, which the caller then owns, hence the
    // delete. The label itself is not destroyed and would still show, so it is hidden next.
    delete layout->replaceWidget(place, list);
    place->hide();
    return list;
}

void define_report_columns(CReportCtrl &list, std::span<const unsigned> titles, std::span<const int> widths)
{
    // Stops at the shorter of the two spans, so a title without a width defines no column.
    for (size_t c = 0; c < titles.size() && c < widths.size(); c++) {
        CReportModel::structSUBITEM column;
        column.title = load_string(titles[c]).toStdString();
        column.width = widths[c];
        list.DefineColumn(static_cast<int>(c), column);
        list.ActivateColumn(static_cast<int>(c), static_cast<int>(c));
    }
}

void route_device_list(CReportCtrl &list, std::function<void()> selection_changed, std::function<void(bool)> edit,
                       std::function<void()> remove)
{
    // The handlers are stored in the list's callback, so whatever they capture must live as long
    // as the list can notify. All three must be set, as calling an empty std::function throws.
    // edit(true) is the call for an existing row, edit(false) the one for adding. The result is 1
    // only for the Insert and Delete keys handled here.
    list.SetParent([selection_changed = std::move(selection_changed), edit = std::move(edit),
                    remove = std::move(remove)](CReportModel::notification &n) -> intptr_t {
        if (n.code == RCN_ITEMCHANGED) {
            selection_changed();
        } else if (n.code == RCN_DBLCLICK && n.item >= 0) {
            edit(true);
        } else if (n.code == RCN_KEYDOWN) {
            if (n.keys == static_cast<uint32_t>(Qt::Key_Insert)) {
                edit(false);
                return 1;
            }
            if (n.keys == static_cast<uint32_t>(Qt::Key_Delete)) {
                remove();
                return 1;
            }
        }
        return 0;
    });
}

void route_device_buttons(QObject *context, QPushButton *add_button, QPushButton *edit_button,
                          QPushButton *delete_button, std::function<void(bool)> edit, std::function<void()> remove)
{
    // With context as the receiver, Qt drops these connections when it is destroyed, so the
    // handlers are not called after that.
    QObject::connect(add_button, &QPushButton::clicked, context, [edit] { edit(false); });
    QObject::connect(edit_button, &QPushButton::clicked, context, [edit] { edit(true); });
    QObject::connect(delete_button, &QPushButton::clicked, context, [remove = std::move(remove)] { remove(); });
}

std::string selected_list_section(CReportCtrl *list, const std::vector<std::string> &sections)
{
    if (list == nullptr)
        return {};
    const int item = list->GetFirstSelectedItem();
    if (item < 0)
        return {};
    const intptr_t index = list->GetItemData(item);
    // No selection, a negative index or one past the end of the vector all give an empty string,
    // which callers must take as no device.
    return index >= 0 && static_cast<size_t>(index) < sections.size() ? sections[static_cast<size_t>(index)]
                                                                       : std::string();
}

void fill_device_kind_list(CReportCtrl &list, const CSiteConfig *config, const char *type, int image,
                           std::vector<std::string> &sections,
                           const std::function<void(const cfg_node_t *tree, const cfg_node_t *node, int item)> &columns)
{
    // Both are emptied before the configuration is tested, so a null one leaves an empty list and
    // not the rows of the previous fill.
    list.DeleteAllItems();
    sections.clear();
    if (config == nullptr)
        return;
    const cfg_node_t *tree = config->Tree();
    cfg_iter_t it;
    if (!cfg_children_begin(tree, "device", &it))
        return;
    while (auto *node = static_cast<const cfg_node_t *>(cfg_iter_next_item(&it))) {
        const char *t = cfg_get_value(tree, node, "type");
        // The type must match exactly, case included; a device without one is left out.
        if (t == nullptr || std::strcmp(t, type) != 0)
            continue;
        const int item = list.InsertItem(list.GetItemCount(), cfg_get_string(tree, node, "name", ""), image);
        // The size is taken before the key is appended, so it is the index the key is about to
        // get: the third matching device stores 2 and its key becomes sections[2]. Devices of
        // other types don't count, so this is not the device's place in the tree.
        list.SetItemData(item, static_cast<intptr_t>(sections.size()));
        sections.emplace_back(cfg_iter_key(&it));
        columns(tree, node, item);
    }
}

} // namespace vqxw
