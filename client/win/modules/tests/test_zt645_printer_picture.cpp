// A picture of the ZT645's printer options under Xvfb: the header editor shows its wide text in
// red, the narrow text in blue and the normal text in black, the print modes' samples beside
// their radios; on a panel older than 2.06 the header and the print modes are greyed.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTextEdit>

#include "controls/print_header.h"
#include "modules/zt645_printer_dialogs.h"
#include "picture_support.h"
#include "ui/dialog.h"
#include "ui/message_box.h"

namespace {

using Zt645PanelPicture = vqxc_test::picture_in_process_test;

QByteArray picture_block(const std::string &header)
{
    QByteArray b(kZt645PrinterBlock, '\0');
    b[1] = 1; // Kafka-r
    b[3] = 1; // line spacing 2
    b[4] = 2; // memory and printer
    for (size_t i = 0; i < header.size(); ++i)
        b[5 + static_cast<int>(i)] = header[i];
    return b;
}

bool reddish(QColor c) { return c.red() > 180 && c.green() < 90 && c.blue() < 90; }
bool bluish(QColor c) { return c.blue() > 180 && c.red() < 90 && c.green() < 90; }

} // namespace

TEST_F(Zt645PanelPicture, PrinterOptionsWithTheColouredHeader)
{
    ModulesSetZT645PrinterDialogs();
    // "WIDE" wide, "narrow" narrow, a line break, "Hala ż" normal (ż in Mazovia).
    const std::string header = std::string("\x01WIDE\x02narrow\x10\x03Hala \xA7", 20);
    struct shown {
        int red = 0, blue = 0, dark = 0, editor_dark = 0, wide_radio_dark = 0;
    };
    shown modern, old;
    for (const int version : {206, 205}) {
        shown &s = version == 206 ? modern : old;
        panel_block_form_t form;
        form.title = QStringLiteral("Drukarnia");
        form.block = picture_block(header);
        form.first_word = version;
        vqxw::dialog_script::run user;
        user.look([&](vqxw::dialog &d) {
                ASSERT_TRUE(vqxc_test::picture_show_exposed(d, QPoint(30, 30)));
                const QImage shot = vqxc_test::picture_settled_grab(
                    version == 206 ? "zt645_printer_picture.png" : "zt645_printer_old_picture.png");
                ASSERT_FALSE(shot.isNull());
                auto *editor = d.Control<QTextEdit>(CDialogZT645PrinterFlags::IDC_HEADER);
                const QRect inside = vqxc_test::picture_global(editor, editor->viewport()->geometry());
                s.red = vqxc_test::picture_count(shot, inside, reddish);
                s.blue = vqxc_test::picture_count(shot, inside, bluish);
                s.editor_dark = vqxc_test::picture_count(
                    shot, inside, [](QColor c) { return vqxc_test::picture_dark(c, 60); });
                auto *kafka = d.Control<QAbstractButton>(1094);
                s.dark = vqxc_test::picture_count(shot, vqxc_test::picture_global(kafka),
                                                  [](QColor c) { return vqxc_test::picture_dark(c); });
                auto *wide = d.Control<QAbstractButton>(CDialogZT645PrinterFlags::IDC_WIDE);
                s.wide_radio_dark = vqxc_test::picture_count(
                    shot, vqxc_test::picture_global(wide), [](QColor c) { return vqxc_test::picture_dark(c); });
                d.hide();
            })
            .press(vqxw::IDCANCEL);
        vqxw::dialog_script script{user};
        EXPECT_FALSE(zt645_printer_dialog(nullptr, form));
    }
    EXPECT_GT(modern.red, 20);         // "WIDE" in red
    EXPECT_GT(modern.blue, 20);        // "narrow" in blue
    EXPECT_GT(modern.editor_dark, 20); // "Hala ż" in black
    EXPECT_GT(modern.dark, 10);        // "Kafka-r"
    EXPECT_GT(modern.wide_radio_dark, 10); // "Szeroki" enabled
    // An older panel: the print modes greyed, the printer type as before.
    EXPECT_GT(old.dark, 10);
    EXPECT_EQ(old.wide_radio_dark, 0);
}
