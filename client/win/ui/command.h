// Command ids: menu items and tool-bar buttons carry the client's numeric command ids
// (QActions bound to an id). A command runs through the first command map of a route that
// handles it; before a menu or tool bar shows, every bound action asks the same route for its
// state (enabled, check mark, text) through a command_ui.
//
// As the client has always done it: a command with a handler but no update handler is
// enabled; a command nobody handles is disabled.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <vector>

class QAction;
class QMenu;
class QToolBar;
class QWidget;

namespace vqxw {

// The state asked of one command before its menu item or button shows.
class command_ui {
public:
    explicit command_ui(unsigned id) : id_(id) {}
    unsigned id() const { return id_; }

    void enable(bool on = true) { enabled_ = on; }
    // 0 no check mark, 1 a check mark.
    void set_check(int state) { check_ = state; }
    void set_text(const QString &text) { text_ = text; }
    void set_visible(bool on) { visible_ = on; }

    std::optional<bool> enabled() const { return enabled_; }
    std::optional<int> check() const { return check_; }
    const std::optional<QString> &text() const { return text_; }
    std::optional<bool> visible() const { return visible_; }
    // Gives the action what was set: enabled, check mark (making it checkable), text, shown.
    void apply(QAction *action) const;

private:
    unsigned id_;
    std::optional<bool> enabled_;
    std::optional<int> check_;
    std::optional<QString> text_;
    std::optional<bool> visible_;
};

class command_map {
public:
    using run_fn = std::function<void(unsigned id)>;
    using update_fn = std::function<void(command_ui &)>;
    // A range handler answers whether it took the id (false: the route goes on).
    using range_run_fn = std::function<bool(unsigned id)>;
    using range_update_fn = std::function<bool(command_ui &)>;

    void on(unsigned id, run_fn run, update_fn update = {});
    void on_update(unsigned id, update_fn update);
    void on_range(unsigned first, unsigned last, range_run_fn run, range_update_fn update = {});

    // True when a handler ran.
    bool dispatch(unsigned id) const;
    // True when this map knows the command (it then set the state as far as it cares).
    bool update(command_ui &ui) const;

private:
    struct single {
        run_fn run;
        update_fn update;
    };
    struct range {
        unsigned first, last;
        range_run_fn run;
        range_update_fn update;
    };
    std::map<unsigned, single> singles_;
    std::vector<range> ranges_;
};

// A route of maps asked in order (the active view's, the frame's, the application's ...).
bool dispatch_command(const std::vector<const command_map *> &route, unsigned id);
// Fills `ui` from the first map of the route that knows the command; disabled when none does.
void update_command(const std::vector<const command_map *> &route, command_ui &ui);

// The command id of an action (0 when it has none).
unsigned action_command(const QAction *action);
QAction *bind_action(QAction *action, unsigned id);

// The commands of one window: its own map, the route its commands take, and the menus and
// tool bars whose actions it runs and updates.
class command_target {
public:
    command_target();
    ~command_target();
    command_target(const command_target &) = delete;
    command_target &operator=(const command_target &) = delete;

    command_map &commands() { return map_; }
    // The route; by default this target's own map only.
    void set_route(std::function<std::vector<const command_map *>()> route) { route_ = std::move(route); }
    std::vector<const command_map *> route() const;

    bool run_command(unsigned id);
    command_ui query_command(unsigned id) const;

    // Creates an action for `id` on `where` (a menu, tool bar or any widget), bound and wired.
    QAction *add_action(QWidget *where, unsigned id, const QString &text);
    // Wires an existing action: triggering it runs its command through the route.
    void wire(QAction *action, unsigned id);
    // The menu's actions are updated each time before it shows.
    void watch_menu(QMenu *menu);
    void watch_tool_bar(QToolBar *bar);
    // Updates the watched tool bars (the frame calls it when the state may have changed).
    void update_tool_bars();
    void update_actions(const QList<QAction *> &actions) const;

private:
    command_map map_;
    std::function<std::vector<const command_map *>()> route_;
    QObject context_; // owns the connections: they end with this target
    std::vector<QToolBar *> bars_;
};

} // namespace vqxw
