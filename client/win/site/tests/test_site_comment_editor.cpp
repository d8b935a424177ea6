// The change of a stored comment runs the logged-data viewer's comment editor, which the
// site's registration sets: its text replaces the old record, its delete box only removes it,
// Cancel writes nothing.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>

#include <string>
#include <vector>

#include "logdata/log_file_info.h"
#include "site/site.h"
#include "site/site_reports.h"
#include "site/var_link.h"
#include "ui/dialog.h"
#include "ui/message_box.h"

namespace {

// Stands in for a connected site: the override keeps each record in memory and answers 0, so the
// test can compare exactly what the comment change would have written.
class comment_editor_site : public CSite {
public:
    int WriteLogRecord(const char *table, bool append, bool remove, const site_comment_record_t &record) override
    {
        // The record is taken apart into time and text here, so the comparison does not depend on
        // its byte layout.
        writes.push_back({table, append, remove, SiteCommentTime(record), SiteCommentText(record)});
        return 0;
    }
    struct write {
        std::string table;
        bool append, remove;
        uint32_t time;
        QString text;
        // Compares all five fields, which lets whole vectors be checked at once, including the
        // order of the writes.
        bool operator==(const write &) const = default;
    };
    std::vector<write> writes;
};

} // namespace

TEST(SiteCommentEditor, ChangesOrDeletesTheCommentItShows)
{
    ASSERT_TRUE(site_modify_comment_dialog.available());
    using write = comment_editor_site::write;
    const std::string table = "Piec/komentarz";
    struct editor_case {
        const char *name;
        const char *typed;
        bool remove;
        unsigned press;
        std::vector<write> writes;
    };
    // In "changed" the typed "  nowy tekst " is stored without its outer blanks, and the old
    // record is removed before the new one is appended, both at time 1000. "deleted" leaves only
    // the removal.
    const editor_case cases[] = {
        {"changed", "  nowy tekst ", false, vqxw::IDOK,
         {{table, false, true, 1000, QStringLiteral("stary")}, {table, true, false, 1000, QStringLiteral("nowy tekst")}}},
        {"deleted", "stary", true, vqxw::IDOK, {{table, false, true, 1000, QStringLiteral("stary")}}},
        {"cancelled", "inny", false, vqxw::IDCANCEL, {}},
    };
    for (const editor_case &c : cases) {
        SCOPED_TRACE(c.name);
        comment_editor_site site;
        QString shown_table, shown_text;
        vqxw::dialog_script::run user;
        // The look step comes before fill, so it captures the text the dialog opened with, not the
        // typed one.
        user.look([&](vqxw::dialog &d) {
                shown_table = d.Control<QLabel>(CDialogLogCommentModify::IDC_TABLE)->text();
                shown_text = d.Control<QPlainTextEdit>(CDialogLogCommentModify::IDC_TEXT)->toPlainText();
            })
            .fill(CDialogLogCommentModify::IDC_TEXT, QString::fromUtf8(c.typed))
            .check(CDialogLogCommentModify::IDC_DELETE, c.remove)
            .press(c.press);
        // Must exist before ModifyComment is called, because the dialog runs inside that call and
        // takes its input from the script.
        vqxw::dialog_script script{user};
        vqxw::message_box_script boxes;
        const bool done = site.Reports().ModifyComment(QString::fromStdString(table),
                                                       SiteCommentRecord(1000, QStringLiteral("stary")));
        // Deleting also counts as done; only Cancel answers false.
        EXPECT_EQ(done, c.press == vqxw::IDOK);
        ASSERT_EQ(script.dialogs().size(), 1u);
        EXPECT_EQ(script.dialogs()[0].template_id, CDialogLogCommentModify::IDD);
        std::string display;
        GetVarDisplayName(&site, table.c_str(), display, true, false);
        EXPECT_EQ(shown_table, QString::fromStdString(display));
        EXPECT_EQ(shown_text, QStringLiteral("stary"));
        // For "cancelled" the expected list is empty, so even a lone removal would fail here.
        EXPECT_EQ(site.writes, c.writes);
    }
}
