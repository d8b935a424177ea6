/*
 * Converts a recorder's header between device bytes, cells of character and mode, and coloured
 * text in an editor. The text colour is the only place where the editor keeps a character's mode,
 * so SetEncodedText and typing set the colour, and GetEncodedText reads it back before
 * print_header_encode makes the bytes. The list classes at the end are separate: one adds Ctrl+A,
 * the other builds on it and paints swatches through a delegate.
 */
#include "controls/print_header.h"

#include <QKeyEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>

#include "controls/cp1250.h"
#include "controls/text_progress.h"

namespace {

constexpr char kPrintWide = 0x01, kPrintNarrow = 0x02, kPrintNormal = 0x03, kPrintLine = 0x10;

uint32_t print_header_colour(int mode) {
    return mode == PRINT_WIDE     ? CPrintHeaderEdit::kWideColour
           : mode == PRINT_NARROW ? CPrintHeaderEdit::kNarrowColour
                                  : CPrintHeaderEdit::kNormalColour;
}

// The reverse of print_header_colour. The match is exact, and a colour other than the wide and
// narrow ones reads as normal.
int print_header_mode_of(const QColor &c) {
    if (c == colorref_to_qcolor(CPrintHeaderEdit::kWideColour)) return PRINT_WIDE;
    if (c == colorref_to_qcolor(CPrintHeaderEdit::kNarrowColour)) return PRINT_NARROW;
    return PRINT_NORMAL;
}

// The swatch of the second column.
class list_colour_delegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *p, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override {
        QStyledItemDelegate::paint(p, option, index);
        if (index.column() != 1) return;
        const QVariant v = index.data(CListControlWithColor::kColourRole);
        const uint32_t colour = v.isValid() ? v.toUInt() : CListControlWithColor::kNoColour;
        // The painter is shared with the other cells, so its pen and brush are put back after the
        // swatch.
        p->save();
        p->setPen(QPen(Qt::black, 1));
        p->setBrush(colorref_to_qcolor(colour));
        // A one-pixel outline covers one pixel more than the rectangle's width; in a cell 20 wide
        // it spans pixels 1 to 18 and leaves a margin on both sides.
        p->drawRect(option.rect.adjusted(1, 1, -2, -2));
        p->restore();
    }
};

} // namespace

std::string print_header_encode(const std::vector<print_header_cell> &cells) {
    std::string out;
    // No mode equals -1, so the first cell kept writes its mode byte: normal "A", a break and wide
    // "B" give 03 41 10 01 42.
    int previous = -1;
    for (const print_header_cell &c : cells) {
        if (c.ch == "\r") continue;
        // A break writes a mode byte only when it comes first. Later its own mode is ignored, and
        // a change waits for the next character.
        if (c.ch != "\n" || previous < 0) {
            if (c.mode == PRINT_WIDE && previous != PRINT_WIDE)
                out += kPrintWide;
            else if (c.mode == PRINT_NARROW && previous != PRINT_NARROW)
                out += kPrintNarrow;
            else if (c.mode == PRINT_NORMAL && previous != PRINT_NORMAL)
                out += kPrintNormal;
            previous = c.mode;
        }
        if (c.ch == "\n") {
            out += kPrintLine;
            continue;
        }
        const std::string b = cp1250_from_utf8(c.ch);
        char ch = b.size() == 1 ? b[0] : '?';
        // These bytes would be read back as a mode change or a line break, so as characters they
        // are replaced.
        if (ch == kPrintWide || ch == kPrintNarrow || ch == kPrintNormal || ch == kPrintLine ||
            ch == '\0')
            ch = '?';
        out += ch;
    }
    return out;
}

// Mode bytes produce no cell; they set the mode for the cells that follow, line breaks included.
std::vector<print_header_cell> print_header_decode(const std::string &bytes) {
    std::vector<print_header_cell> cells;
    int mode = PRINT_NORMAL;
    for (char b : bytes) {
        if (b == kPrintWide)
            mode = PRINT_WIDE;
        else if (b == kPrintNarrow)
            mode = PRINT_NARROW;
        else if (b == kPrintNormal)
            mode = PRINT_NORMAL;
        else if (b == kPrintLine)
            cells.push_back({"\n", mode});
        else if (b != '\r')
            cells.push_back({cp1250_to_utf8(std::string(1, b)), mode});
    }
    return cells;
}

CPrintHeaderEdit::CPrintHeaderEdit(QWidget *parent) : QTextEdit(parent) {
    // Pasted text arrives plain, so it brings no foreign colours that would be read as modes.
    setAcceptRichText(false);
}

std::string CPrintHeaderEdit::GetEncodedText() const {
    std::vector<print_header_cell> cells;
    int mode = PRINT_NORMAL;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        // Fragments do not contain the break between blocks, so it is added here with the mode of
        // the last character seen; mode lives outside the loop for this.
        if (block != document()->begin()) cells.push_back({"\n", mode});
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            mode = print_header_mode_of(f.charFormat().foreground().color());
            const QString text = f.text();
            for (qsizetype i = 0; i < text.size(); ++i) {
                // A surrogate pair is kept as one cell, so a character outside Windows-1250
                // becomes one '?' and not two.
                const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
                cells.push_back({text.mid(i, n).toStdString(), mode});
                i += n - 1;
            }
        }
    }
    return print_header_encode(cells);
}

void CPrintHeaderEdit::SetEncodedText(const std::string &bytes) {
    clear();
    QTextCursor cursor(document());
    for (const print_header_cell &c : print_header_decode(bytes)) {
        QTextCharFormat format;
        format.setForeground(colorref_to_qcolor(print_header_colour(c.mode)));
        if (c.ch == "\n")
            cursor.insertBlock(QTextBlockFormat(), format);
        else
            cursor.insertText(QString::fromStdString(c.ch), format);
    }
}

// The format is set before the base class handles the key, since that is where the character is
// inserted.
void CPrintHeaderEdit::keyPressEvent(QKeyEvent *event) {
    // Typed text takes the colour of the current mode.
    QTextCharFormat format = currentCharFormat();
    format.setForeground(colorref_to_qcolor(print_header_colour(mode_)));
    setCurrentCharFormat(format);
    QTextEdit::keyPressEvent(event);
}

void CPrintHeaderEdit::focusOutEvent(QFocusEvent *event) {
    saved_caret_ = textCursor().selectionStart();
    QTextEdit::focusOutEvent(event);
}

// The base class runs first, then the caret goes to the saved place. Setting the position also
// drops the selection, so the caret stands where the selection began.
void CPrintHeaderEdit::focusInEvent(QFocusEvent *event) {
    QTextEdit::focusInEvent(event);
    QTextCursor c = textCursor();
    c.setPosition(saved_caret_);
    setTextCursor(c);
}

CListCtrlEx::CListCtrlEx(QWidget *parent) : QTreeWidget(parent) {
    // Ctrl+A needs a mode in which several rows can be selected together.
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setRootIsDecorated(false);
}

void CListCtrlEx::keyPressEvent(QKeyEvent *event) {
    // Only the Ctrl bit is tested, so Ctrl+Shift+A selects all rows too.
    if (event->key() == Qt::Key_A && (event->modifiers() & Qt::ControlModifier) != 0) {
        selectAll();
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

CListControlWithColor::CListControlWithColor(QWidget *parent) : CListCtrlEx(parent) {
    // The view does not take ownership of its delegate; the parent passed here deletes it with the
    // list.
    setItemDelegate(new list_colour_delegate(this));
}

#include "moc_print_header.cpp"
