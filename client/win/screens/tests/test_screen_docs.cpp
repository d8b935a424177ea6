// The screen documents without a server: the editor's controls (a new one dropped when its
// variable choice is cancelled, ids, removal and the flags they set) and the runtime document's
// controls and stored records.
#include <gtest/gtest.h>

#include <QWidget>

#include <memory>
#include <string>

#include "screens/collective_control.h"
#include "screens/screen_docs.h"
#include "screens/screen_model.h"

namespace {

// A control whose window is a plain widget.
class sdt_fake_control : public CCollectiveControl {
  public:
    bool CreateControl(QWidget *parent, const std::string &, bool, bool) override
    {
        SetControlWindow(new QWidget(parent));
        return true;
    }
};

CCollectiveControlType sdt_record(int id)
{
    CCollectiveControlType r;
    r.control_type = COLLECTIVE_CONTROL_TYPE_WIND;
    r.SetDefaults();
    r.control_id = id;
    return r;
}

TEST(ScreenDocs, EditorControlsAndTheirFlags)
{
    ASSERT_TRUE(RegisterCollectiveControlClass(COLLECTIVE_CONTROL_TYPE_WIND,
                                               [] { return std::make_unique<sdt_fake_control>(); }));
    QWidget view;
    CDocCollectiveEditor editor;
    int applied = 0;
    editor.apply_background = [&](CCollectiveControl &) { ++applied; };

    // Without a variable choice, and with one cancelled: no control, nothing modified. (The
    // folder's own choice, set by its registration, comes back at the end.)
    const auto registered = screen_choose_variable.get();
    screen_choose_variable.clear();
    EXPECT_EQ(editor.AddControl(&view, sdt_record(1), true, &view), nullptr);
    bool answer = false;
    screen_choose_variable.set([&](CCollectiveControl &, QWidget *) { return answer; });
    EXPECT_EQ(editor.AddControl(&view, sdt_record(1), true, &view), nullptr);
    EXPECT_TRUE(editor.Controls().empty());
    EXPECT_EQ(editor.modified, 0);
    EXPECT_EQ(editor.controls_changed, 0);

    // Chosen, and one made from a stored record: both kept in edit mode, flags set.
    answer = true;
    CCollectiveControl *first = editor.AddControl(&view, sdt_record(1), true, &view);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(editor.AddControl(&view, sdt_record(2), false, &view), nullptr);
    ASSERT_NE(editor.AddControl(&view, sdt_record(4), false, &view), nullptr);
    EXPECT_EQ(editor.Controls().size(), 3u);
    EXPECT_EQ(editor.modified, 1);
    EXPECT_EQ(editor.controls_changed, 1);
    EXPECT_EQ(applied, 5);
    CCollectiveControlType next = sdt_record(0);
    editor.AssignControlId(next);
    EXPECT_EQ(next.control_id, 3);

    // Removing: only a control of the document, which then frees its id.
    editor.modified = editor.controls_changed = 0;
    sdt_fake_control stranger;
    editor.RemoveControl(&stranger);
    EXPECT_EQ(editor.Controls().size(), 3u);
    EXPECT_EQ(editor.modified, 0);
    editor.RemoveControl(first);
    EXPECT_EQ(editor.Controls().size(), 2u);
    EXPECT_EQ(editor.modified, 1);
    EXPECT_EQ(editor.controls_changed, 1);
    editor.AssignControlId(next);
    EXPECT_EQ(next.control_id, 1);
    screen_choose_variable.set(registered);

    // The runtime document keeps its records apart from the controls it makes.
    CDocCollective doc;
    CCollectiveScreen screen;
    screen.name = "Hala";
    screen.picture_file = "tlo.png";
    screen.records = {sdt_record(7), sdt_record(8)};
    doc.SetScreen(screen);
    EXPECT_EQ(doc.GetControlCount(), 2u);
    // Without a site there is no local folder, so no picture path.
    EXPECT_EQ(doc.picture_path, "");
    CCollectiveControlType stored;
    ASSERT_TRUE(doc.GetStoredControl(1, &stored));
    EXPECT_EQ(stored.control_id, 8);
    EXPECT_FALSE(doc.GetStoredControl(2, &stored));
    ASSERT_NE(doc.CreateControl(&view, stored, &view), nullptr);
    EXPECT_EQ(doc.Controls().size(), 1u);
    EXPECT_EQ(doc.Controls()[0]->Record().control_id, 8);
}

} // namespace
