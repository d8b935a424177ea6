/*
 * Carries numbered commands from Qt actions to handlers. A command_map holds handlers for single
 * ids and for ranges, and a route is a list of maps asked in order until one takes the id; running
 * a command and asking for its state walk the same route. An action keeps its id in a property,
 * and triggering a wired one runs that id through its target. States are refreshed when a watched
 * menu opens, and for tool bars when update_tool_bars is called.
 */
#include "ui/command.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QToolBar>
#include <QWidget>

namespace vqxw {

namespace {
constexpr const char *command_property = "vqxw_command";
}

void command_map::on(unsigned id, run_fn run, update_fn update)
{
    singles_[id] = single{std::move(run), std::move(update)};
}

// Keeps a run handler already set for the id. A later on() for the same id replaces both, so this
// call has to come after it.
void command_map::on_update(unsigned id, update_fn update)
{
    singles_[id].update = std::move(update);
}

void command_map::on_range(unsigned first, unsigned last, range_run_fn run, range_update_fn update)
{
    ranges_.push_back(range{first, last, std::move(run), std::move(update)});
}

// A single entry without a run handler falls through to the ranges. A range whose handler returns
// false passes the id on to the next range, then to the next map.
bool command_map::dispatch(unsigned id) const
{
    auto it = singles_.find(id);
    if (it != singles_.end() && it->second.run) {
        it->second.run(id);
        return true;
    }
    for (const auto &r : ranges_)
        if (id >= r.first && id <= r.last && r.run && r.run(id)) return true;
    return false;
}

bool command_map::update(command_ui &ui) const
{
    auto it = singles_.find(ui.id());
    if (it != singles_.end()) {
        // Unlike in dispatch, a single entry settles the answer for this map: its ranges are not
        // asked, even when both handlers are empty.
        if (it->second.update) it->second.update(ui);
        else if (it->second.run) ui.enable(true);
        else return false;
        return true;
    }
    for (const auto &r : ranges_) {
        if (ui.id() < r.first || ui.id() > r.last) continue;
        if (r.update) {
            if (r.update(ui)) return true;
        } else if (r.run) {
            ui.enable(true);
            return true;
        }
    }
    return false;
}

bool dispatch_command(const std::vector<const command_map *> &route, unsigned id)
{
    for (const command_map *m : route)
        if (m != nullptr && m->dispatch(id)) return true;
    return false;
}

void update_command(const std::vector<const command_map *> &route, command_ui &ui)
{
    for (const command_map *m : route)
        if (m != nullptr && m->update(ui)) return;
    ui.enable(false);
}

unsigned action_command(const QAction *action)
{
    if (action == nullptr) return 0;
    return action->property(command_property).toUInt();
}

QAction *bind_action(QAction *action, unsigned id)
{
    if (action != nullptr) action->setProperty(command_property, id);
    return action;
}

command_target::command_target() = default;
command_target::~command_target() = default;

std::vector<const command_map *> command_target::route() const
{
    if (route_) return route_();
    return {&map_};
}

bool command_target::run_command(unsigned id)
{
    return dispatch_command(route(), id);
}

command_ui command_target::query_command(unsigned id) const
{
    command_ui ui(id);
    update_command(route(), ui);
    return ui;
}

QAction *command_target::add_action(QWidget *where, unsigned id, const QString &text)
{
    auto *action = new QAction(text, where);
    wire(action, id);
    if (where != nullptr) where->addAction(action);
    return action;
}

void command_target::wire(QAction *action, unsigned id)
{
    if (action == nullptr) return;
    bind_action(action, id);
    // context_ is the receiver, so the connection ends with it and an action that outlives the
    // target cannot call into a dead object.
    QObject::connect(action, &QAction::triggered, &context_, [this, id] { run_command(id); });
}

void command_target::watch_menu(QMenu *menu)
{
    if (menu == nullptr) return;
    QObject::connect(menu, &QMenu::aboutToShow, &context_,
                     [this, menu] { update_actions(menu->actions()); });
}

void command_target::watch_tool_bar(QToolBar *bar)
{
    if (bar == nullptr) return;
    bars_.push_back(bar);
    QObject::connect(bar, &QObject::destroyed, &context_, [this, bar] {
        std::erase(bars_, bar);
    });
}

void command_ui::apply(QAction *action) const
{
    if (action == nullptr) return;
    if (enabled_) action->setEnabled(*enabled_);
    if (check_) {
        // Qt ignores setChecked on an action that is not checkable, so this comes first.
        action->setCheckable(true);
        action->setChecked(*check_ != 0);
    }
    if (text_) action->setText(*text_);
    if (visible_) action->setVisible(*visible_);
}

void command_target::update_tool_bars()
{
    for (QToolBar *bar : bars_) update_actions(bar->actions());
}

void command_target::update_actions(const QList<QAction *> &actions) const
{
    for (QAction *a : actions) {
        const unsigned id = action_command(a);
        // A missing property reads as 0, so actions not bound to a command keep their state.
        if (id == 0 || a->isSeparator()) continue;
        query_command(id).apply(a);
    }
}

} // namespace vqxw
