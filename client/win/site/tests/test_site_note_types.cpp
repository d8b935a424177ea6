// A note type defined through its dialog on a site of an engine child: the items added to the
// server (command 60), the note sent with the engine choosing its id (58), the note shown again
// when it is edited, and an unused item deleted (61).
#include <gtest/gtest.h>

#include <QTreeWidget>

#include <memory>
#include <string>

#include "common/cfg.h"
#include "site/site.h"
#include "site/site_note_types.h"
#include "sitedlg/note_def_dialog.h"
#include "sitedlg/note_item_dialog.h"
#include "ui/dialog.h"
#include "ui/message_box.h"
#include "site_engine_fixture.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"

namespace {

class SiteNoteTypesEngine : public engine_site_suite<SiteNoteTypesEngine> {
public:
    static vqxc_test::server_options options()
    {
        vqxc_test::server_options o;
        o.rows = engine_site_rows_with_t();
        return o;
    }

protected:
    SiteNoteTypesEngine() : engine_site_suite("sitenotetypes-home-") {}
};

vqxw::dialog_script::run notetypes_new_item(const char *name, unsigned type_button)
{
    vqxw::dialog_script::run r;
    r.fill(CDialogNotesRecordAdd::IDC_NAME, QString::fromUtf8(name)).check(type_button, true).press(vqxw::IDOK);
    return r;
}

QTreeWidgetItem *notetypes_row(vqxw::dialog &d, unsigned list, const char *name)
{
    auto *tree = d.Control<QTreeWidget>(list);
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->text(0) == QString::fromUtf8(name))
            return tree->topLevelItem(i);
    return nullptr;
}

} // namespace

TEST_F(SiteNoteTypesEngine, DefinedEditedAndAnItemDeleted)
{
    site_ = engine_site_connect(*server_, host_, parts_, "adm");
    ASSERT_TRUE(site_->IsConnected()) << server_->output();

    vqxw::message_box_script boxes;
    {
        vqxw::dialog_script::run user;
        user.press(CDialogSiteNoteEdit::IDC_NEW_ITEM)
            .press(CDialogSiteNoteEdit::IDC_NEW_ITEM)
            .look([](vqxw::dialog &d) {
                QTreeWidgetItem *row = notetypes_row(d, CDialogSiteNoteEdit::IDC_AVAILABLE, "Temperatura");
                ASSERT_NE(row, nullptr);
                row->setSelected(true);
            })
            .press(CDialogSiteNoteEdit::IDC_ADD)
            .fill(CDialogSiteNoteEdit::IDC_NAME, QStringLiteral("Obchód"))
            .press(vqxw::IDOK);
        vqxw::dialog_script script{user, notetypes_new_item("Temperatura", CDialogNotesRecordAdd::IDC_NUMBER),
                                   notetypes_new_item("Zbędne", CDialogNotesRecordAdd::IDC_TEXT)};
        ASSERT_EQ(SiteEditNoteType(*site_, nullptr, 0), vqxw::IDOK) << server_->output();
        for (const auto &b : boxes.boxes())
            ADD_FAILURE() << b.text.toStdString();
    }

    cfg_node_t config;
    cfg_init(&config);
    ASSERT_TRUE(engine_site_read_config(*site_, &config));
    uint32_t id = 0;
    std::string item;
    cfg_iter_t iter;
    cfg_children_begin(&config, "note", &iter);
    while (auto *note = static_cast<const cfg_node_t *>(cfg_iter_next_item(&iter))) {
        if (std::string(cfg_get_string(&config, note, "name", "")) != "Obchód")
            continue;
        id = cfg_get_uint(&config, note, "id", 0);
        cfg_iter_t records;
        cfg_node_children_begin(&config, cfg_find_node(&config, note, "note_record"), &records);
        while (auto *r = static_cast<const cfg_node_t *>(cfg_iter_next_item(&records)))
            item += std::string(cfg_get_string(&config, r, "name", "")) + ":" +
                    cfg_get_string(&config, r, "type", "") + ":" + cfg_get_string(&config, r, "pos", "") + ";";
    }
    EXPECT_NE(id, 0u); // the engine's number
    EXPECT_EQ(item, "Temperatura:2:0;");

    // Edited again: the note's item is chosen, the unused one deleted after the question.
    QStringList chosen;
    bool deleted_gone = false;
    {
        vqxw::message_box_script answers{vqxw::IDYES};
        vqxw::dialog_script::run user;
        user.look([&](vqxw::dialog &d) {
                auto *tree = d.Control<QTreeWidget>(CDialogSiteNoteEdit::IDC_CHOSEN);
                for (int i = 0; i < tree->topLevelItemCount(); ++i)
                    chosen << tree->topLevelItem(i)->text(0);
                QTreeWidgetItem *row = notetypes_row(d, CDialogSiteNoteEdit::IDC_AVAILABLE, "Zbędne");
                ASSERT_NE(row, nullptr);
                row->setSelected(true);
            })
            .press(CDialogSiteNoteEdit::IDC_DELETE_ITEM)
            .look([&](vqxw::dialog &d) {
                deleted_gone = notetypes_row(d, CDialogSiteNoteEdit::IDC_AVAILABLE, "Zbędne") == nullptr;
            })
            .press(vqxw::IDCANCEL);
        vqxw::dialog_script script{user};
        EXPECT_EQ(SiteEditNoteType(*site_, nullptr, id), vqxw::IDCANCEL);
        ASSERT_EQ(answers.boxes().size(), 1u);
        EXPECT_EQ(answers.boxes()[0].text, QStringLiteral("Na pewno usunąć wybrany wiersz?"));
    }
    EXPECT_EQ(chosen, QStringList{QStringLiteral("Temperatura")});
    EXPECT_TRUE(deleted_gone);
    ASSERT_TRUE(engine_site_read_config(*site_, &config));
    bool still_there = false;
    cfg_children_begin(&config, "note_record_def", &iter);
    while (auto *def = static_cast<const cfg_node_t *>(cfg_iter_next_item(&iter)))
        still_there = still_there || std::string(cfg_get_string(&config, def, "name", "")) == "Zbędne";
    EXPECT_FALSE(still_there);
    cfg_destroy(&config);
}
