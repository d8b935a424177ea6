/*
 * Checks how commands travel a route of maps, how actions follow a target's state, how a registry
 * opens, finds and closes documents, and how lists of command ids are accepted. The document tests
 * share a small document and a template builder whose switches produce the failing cases. Each
 * test makes its own maps, target or registry. The id-list test instead adds to lists reached
 * through free functions, so the order of its cases matters.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QToolBar>
#include <algorithm>
#include <span>

#include "ui/command.h"
#include "ui/command_ids.h"
#include "ui/doc_template.h"

TEST(UiCommands, RouteOrderRangesAndDefaultStates)
{
    std::vector<unsigned> ran;
    vqxw::command_map view, frame;
    // Both maps take 100, and the view stands first in the route, so the frame's 9999 must not
    // show up in the ids that ran.
    view.on(100, [&](unsigned id) { ran.push_back(id); });
    frame.on(100, [&](unsigned) { ran.push_back(9999); });
    frame.on(200, [&](unsigned id) { ran.push_back(id); },
             [](vqxw::command_ui &ui) {
                 ui.enable(false);
                 ui.set_check(1);
                 ui.set_text("Pasek");
             });
    // Dynamic ids: the range takes only the ids it knows.
    frame.on_range(40000, 45999, [&](unsigned id) {
        // Returning false tells the dispatcher that the id was not handled, so 40002 ends as an
        // unhandled command although it lies in the range.
        if (id != 40001) return false;
        ran.push_back(id);
        return true;
    });
    const std::vector<const vqxw::command_map *> route{&view, &frame};

    EXPECT_TRUE(vqxw::dispatch_command(route, 100));
    EXPECT_TRUE(vqxw::dispatch_command(route, 200));
    EXPECT_TRUE(vqxw::dispatch_command(route, 40001));
    EXPECT_FALSE(vqxw::dispatch_command(route, 40002));
    EXPECT_FALSE(vqxw::dispatch_command(route, 300));
    EXPECT_EQ(ran, (std::vector<unsigned>{100, 200, 40001}));

    struct row {
        unsigned id;
        bool enabled;
    };
    // 100 has a handler and no updater, so it is enabled; 200 is disabled by its updater; 300 is
    // in no map, so it is disabled. 40002 is enabled because its range has a handler, even though
    // that handler turns it down when dispatched.
    for (const row &r : {row{100, true}, row{200, false}, row{300, false}, row{40002, true}}) {
        vqxw::command_ui ui(r.id);
        vqxw::update_command(route, ui);
        ASSERT_TRUE(ui.enabled().has_value()) << r.id;
        EXPECT_EQ(*ui.enabled(), r.enabled) << r.id;
    }
    vqxw::command_ui ui(200);
    vqxw::update_command(route, ui);
    EXPECT_EQ(ui.check(), 1);
    EXPECT_EQ(ui.text(), QString("Pasek"));
}

TEST(UiCommands, ActionsRunAndUpdateThroughTheTarget)
{
    vqxw::command_target target;
    bool visible = true;
    int toggles = 0;
    // The handler flips the flag and the updater only reads it, so the check mark follows the flag
    // at the next update.
    target.commands().on(59393, [&](unsigned) { ++toggles; visible = !visible; },
                         [&](vqxw::command_ui &ui) { ui.set_check(visible ? 1 : 0); });
    QMenu menu;
    QAction *status = target.add_action(&menu, 59393, "Pasek &statusu");
    QAction *nobody = target.add_action(&menu, 12345, "x");
    EXPECT_EQ(vqxw::action_command(status), 59393u);
    target.update_actions(menu.actions());
    EXPECT_TRUE(status->isChecked());
    // No map of the target handles 12345, so the update disables its action.
    EXPECT_FALSE(nobody->isEnabled());
    // The trigger turns visible from true to false, which the next update shows as an unchecked
    // action.
    status->trigger();
    EXPECT_EQ(toggles, 1);
    target.update_actions(menu.actions());
    EXPECT_FALSE(status->isChecked());

    QToolBar bar;
    QAction *b = target.add_action(&bar, 59393, "s");
    // The bar is handed over once; update_tool_bars then reaches its actions without being given a
    // list.
    target.watch_tool_bar(&bar);
    target.update_tool_bars();
    EXPECT_FALSE(b->isChecked());
}

namespace {

class ui_doc_test_document : public vqxw::document {
public:
    explicit ui_doc_test_document(bool refuse = false) : refuse_(refuse) {}
    bool on_open_document(const QString &) override { return !refuse_; }
    bool can_close_frame() override { return closable; }
    bool closable = true;

private:
    bool refuse_;
};

vqxw::doc_template ui_doc_template(const QString &view_class, bool with_factories = true,
                                   bool refuse = false)
{
    vqxw::doc_template t;
    t.resource_id = 225;
    t.document_class = "CDocDevice";
    t.view_class = view_class;
    if (with_factories) {
        // The flag is captured by value because the factory runs after this function has returned.
        t.make_document = [refuse] { return std::make_unique<ui_doc_test_document>(refuse); };
        t.make_view = [](vqxw::document &d) { return new QLabel(d.path_name()); };
        t.make_frame = [](vqxw::document &, QWidget *view) {
            auto *frame = new QWidget;
            // Once parented, the view is deleted with its frame, which the test of the last view
            // relies on.
            view->setParent(frame);
            return frame;
        };
    }
    return t;
}

} // namespace

TEST(UiDocTemplates, OpenFindVisitInOrder)
{
    vqxw::doc_template_registry reg;
    auto *a = reg.add(ui_doc_template("CViewA"));
    auto *b = reg.add(ui_doc_template("CViewB"));
    EXPECT_EQ(reg.find_template("CViewB"), b);
    // An unknown view class gives null.
    EXPECT_EQ(reg.find_template("CViewC"), nullptr);

    // Opened b first: visits still go by registration order.
    vqxw::document *b1 = reg.open_document(b, "1:");
    vqxw::document *a1 = reg.open_document(a, "1:3");
    vqxw::document *a2 = reg.open_document(a, "2:");
    ASSERT_TRUE(a1 && a2 && b1);
    QWidget *second = reg.add_view(a1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(a1->views().size(), 2u);

    EXPECT_EQ(reg.find_document("1:"), b1);
    // Giving a template limits the search to its own documents, and "1:" was opened from b.
    EXPECT_EQ(reg.find_document(a, "1:"), nullptr);
    EXPECT_EQ(reg.find_document("2:"), a2);
    // The whole path has to match: "2" does not find "2:".
    EXPECT_EQ(reg.find_document("2"), nullptr);

    std::vector<QString> order;
    reg.for_each_view([&](vqxw::document &d, QWidget *) { order.push_back(d.path_name()); });
    // "1:3" comes twice because a1 has two views, and b's document comes last although it was
    // opened first.
    EXPECT_EQ(order, (std::vector<QString>{"1:3", "1:3", "2:", "1:"}));
}

TEST(UiDocTemplates, DocumentGoesWithItsLastView)
{
    vqxw::doc_template_registry reg;
    auto *a = reg.add(ui_doc_template("CViewA"));
    vqxw::document *d = reg.open_document(a, "1:");
    QWidget *second = reg.add_view(d);
    QWidget *first = d->frame_of(d->views().front());
    ASSERT_NE(first, nullptr);
    // Deleting the frame takes its view along; the document stays, as the second view still holds
    // it.
    delete first;
    ASSERT_EQ(reg.document_count(), 1u);
    EXPECT_EQ(d->views().size(), 1u);
    // With no view left the document is gone too, so d must not be used from here on.
    delete second;
    EXPECT_EQ(reg.document_count(), 0u);
    EXPECT_EQ(reg.find_document("1:"), nullptr);
}

TEST(UiDocTemplates, FailuresAndClosing)
{
    vqxw::doc_template_registry reg;
    // Without factories the open fails with a code of its own, and the error text names the view
    // class.
    auto *missing = reg.add(ui_doc_template("CViewLogData", false));
    auto *refusing = reg.add(ui_doc_template("CViewR", true, true));
    auto *a = reg.add(ui_doc_template("CViewA"));

    int code = -1;
    QString error;
    EXPECT_EQ(reg.open_document(missing, "1:", &code, &error), nullptr);
    EXPECT_EQ(code, vqxw::DOC_OPEN_NO_FACTORY);
    EXPECT_TRUE(error.contains("CViewLogData"));
    EXPECT_EQ(reg.open_document(refusing, "1:", &code), nullptr);
    EXPECT_EQ(code, vqxw::DOC_OPEN_REFUSED);
    // This template has all its factories but was never added to the registry, which is enough for
    // a refusal.
    vqxw::doc_template stranger = ui_doc_template("X");
    EXPECT_EQ(reg.open_document(&stranger, "1:", &code), nullptr);
    EXPECT_EQ(code, vqxw::DOC_OPEN_BAD_TEMPLATE);
    // None of the three failed opens leaves a document behind.
    EXPECT_EQ(reg.document_count(), 0u);

    // The cast holds because the template's factory makes exactly this type.
    auto *keep = static_cast<ui_doc_test_document *>(reg.open_document(a, "1:"));
    reg.open_document(a, "2:");
    keep->closable = false;
    // With true the documents are asked first: "1:" refuses and stays, while "2:" closes, leaving
    // one. With false the refusal no longer counts.
    EXPECT_FALSE(reg.close_all_documents(true));
    EXPECT_EQ(reg.document_count(), 1u);
    EXPECT_TRUE(reg.close_all_documents(false));
    EXPECT_EQ(reg.document_count(), 0u);
}

// A folder's command ids are refused whole when one of them is another folder's already or is
// given twice; the ids of the list that came first stay.
TEST(UiCommands, FolderListWithANumberAlreadyGivenIsRefusedWhole)
{
    static const unsigned first[] = {60001, 60002};
    static const unsigned taken[] = {60003, 60002};
    static const unsigned twice[] = {60004, 60004};
    // Both numbers stood in refused lists. That this list is accepted shows that a refusal
    // reserves none of its numbers, not even 60003, which was free when its list was turned down.
    static const unsigned after[] = {60003, 60004};
    const struct {
        const char *folder;
        std::span<const unsigned> ids;
        bool added;
    } cases[] = {{"first", first, true}, {"taken", taken, false}, {"twice", twice, false},
                 {"after", after, true}};
    for (const auto &c : cases) {
        EXPECT_EQ(vqxw::add_command_ids(c.folder, c.ids), c.added) << c.folder;
        const auto refused = vqxw::refused_command_ids();
        EXPECT_EQ(std::find(refused.begin(), refused.end(), c.folder) != refused.end(), !c.added)
            << c.folder;
    }
    static constexpr unsigned apart[] = {32862, 33001};
    static constexpr unsigned repeated[] = {32862, 33001, 32862};
    // A fixed id inside the dynamic range fails the check even when no other id equals it.
    static constexpr unsigned in_range[] = {32862, vqxw::ID_DYNAMIC_FIRST + 1};
    // Being usable in static_assert, the check can stop a bad list at compile time.
    static_assert(vqxw::command_ids_apart(apart));
    static_assert(!vqxw::command_ids_apart(repeated));
    static_assert(!vqxw::command_ids_apart(in_range));
}
