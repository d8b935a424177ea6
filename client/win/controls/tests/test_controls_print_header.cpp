#include <gtest/gtest.h>

#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>

#include "controls/print_header.h"

namespace {

std::vector<print_header_cell> ctlph_cells(std::initializer_list<std::pair<const char *, int>> list) {
    std::vector<print_header_cell> out;
    for (const auto &[ch, mode] : list) out.push_back({ch, mode});
    return out;
}

void ctlph_type(CPrintHeaderEdit &edit, const QString &text, int key = 0) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(&edit, &press);
}

} // namespace

TEST(CtlPrintHeader, EncodingAndDecodingTables) {
    struct Case {
        std::vector<print_header_cell> cells;
        std::string bytes;
    };
    const Case cases[] = {
        {ctlph_cells({{"A", 2}, {"B", 2}, {"C", 0}, {"\n", 0}, {"D", 1}}),
         std::string("\x01" "AB" "\x03" "C" "\x10" "\x02" "D")},
        {ctlph_cells({{"x", 1}, {"\n", 1}, {"y", 2}}), std::string("\x02x\x10\x01y")},
        {ctlph_cells({{"\n", 0}, {"ż", 0}, {"°", 0}}), std::string("\x03\x10\xBF\xB0")},
        {{}, std::string()},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(print_header_encode(c.cells), c.bytes);
        EXPECT_EQ(print_header_decode(c.bytes), c.cells);
    }
    // Text before the first mode byte is normal; a CR is never kept; characters the code page
    // lacks, and control bytes, become '?'.
    EXPECT_EQ(print_header_decode("ab\r"), ctlph_cells({{"a", 0}, {"b", 0}}));
    EXPECT_EQ(print_header_encode(ctlph_cells({{"\xE2\x82\xBD", 0}, {"\x01", 0}, {"\r", 0}})),
              std::string("\x03??"));
}

TEST(CtlPrintHeader, EditTypesInTheChosenModeAndShowsDecodedColours) {
    CPrintHeaderEdit edit;
    edit.SetWideMode();
    ctlph_type(edit, "A");
    ctlph_type(edit, "B");
    edit.SetNormalMode();
    ctlph_type(edit, "C");
    ctlph_type(edit, "\r", Qt::Key_Return);
    edit.SetNarrowMode();
    ctlph_type(edit, "D");
    EXPECT_EQ(edit.GetEncodedText(), std::string("\x01" "AB" "\x03" "C" "\x10" "\x02" "D"));

    edit.SetEncodedText(std::string("\x02x\x10\x01y"));
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("x\ny"));
    EXPECT_EQ(edit.GetEncodedText(), std::string("\x02x\x10\x01y"));
    edit.SetEncodedText(std::string());
    EXPECT_EQ(edit.toPlainText(), QString());
}

TEST(CtlListCtrl, CtrlASelectsEveryRowAndSwatchesDefaultToDarkRed) {
    CListControlWithColor list;
    list.setColumnCount(2);
    list.resize(200, 100);
    for (int i = 0; i < 3; i++) list.addTopLevelItem(new QTreeWidgetItem({QStringLiteral("seria")}));
    list.topLevelItem(1)->setData(1, CListControlWithColor::kColourRole, 0x00FF00u);
    QKeyEvent plain(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(&list, &plain);
    EXPECT_LT(list.selectedItems().size(), 3);
    QKeyEvent ctrl(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, QString());
    QCoreApplication::sendEvent(&list, &ctrl);
    EXPECT_EQ(list.selectedItems().size(), 3);
    list.clearSelection();
    const QImage image = list.viewport()->grab().toImage();
    const QRect first = list.visualItemRect(list.topLevelItem(0));
    const QRect second = list.visualItemRect(list.topLevelItem(1));
    const int x = list.header()->sectionPosition(1) + 10;
    EXPECT_EQ(image.pixelColor(x, first.center().y()), QColor(128, 0, 0));
    EXPECT_EQ(image.pixelColor(x, second.center().y()), QColor(0, 255, 0));
}
