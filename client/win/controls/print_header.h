// The print header of the paper-printing recorders: the text a recorder prints above its
// charts, line by line, each character in one of three print modes (normal, narrow, wide).
//
// The device carries it as bytes: the characters in Windows-1250, 0x10 for a line break, and a
// mode byte (0x01 wide, 0x02 narrow, 0x03 normal) at the start and wherever the mode changes.
// print_header_encode and print_header_decode convert between those bytes and the characters
// with their modes (no widget); CPrintHeaderEdit shows the modes as text colours (normal black,
// narrow blue, wide red) and types new text in the chosen mode. A line break takes the mode of
// the character before it.
//
// CListCtrlEx is a list that selects every row on Ctrl+A; CListControlWithColor shows a colour
// swatch in its second column (the row's colour, dark red when it has none).
#pragma once

#include <QStyledItemDelegate>
#include <QTextEdit>
#include <QTreeWidget>
#include <cstdint>
#include <string>
#include <vector>

enum print_header_mode : int { PRINT_NORMAL = 0, PRINT_NARROW = 1, PRINT_WIDE = 2 };

struct print_header_cell {
    std::string ch; // one UTF-8 character, "\n" for a line break
    int mode = PRINT_NORMAL;
    bool operator==(const print_header_cell &o) const { return ch == o.ch && mode == o.mode; }
};

// The device bytes of the cells (carriage returns dropped; a character outside Windows-1250, or
// one of the control bytes, becomes '?').
std::string print_header_encode(const std::vector<print_header_cell> &cells);
// The cells of device bytes; text before the first mode byte is normal.
std::vector<print_header_cell> print_header_decode(const std::string &bytes);

class CPrintHeaderEdit : public QTextEdit {
    Q_OBJECT
  public:
    static constexpr uint32_t kWideColour = 0x0000FF;   // red
    static constexpr uint32_t kNarrowColour = 0xFF0000; // blue
    static constexpr uint32_t kNormalColour = 0x000000;

    explicit CPrintHeaderEdit(QWidget *parent = nullptr);
    std::string GetEncodedText() const;
    void SetEncodedText(const std::string &bytes);
    void SetNormalMode() { mode_ = PRINT_NORMAL; }
    void SetNarrowMode() { mode_ = PRINT_NARROW; }
    void SetWideMode() { mode_ = PRINT_WIDE; }
    int Mode() const { return mode_; }

  protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

  private:
    int mode_ = PRINT_NORMAL;
    int saved_caret_ = 0;
};

class CListCtrlEx : public QTreeWidget {
    Q_OBJECT
  public:
    explicit CListCtrlEx(QWidget *parent = nullptr);

  protected:
    void keyPressEvent(QKeyEvent *event) override;
};

class CListControlWithColor : public CListCtrlEx {
    Q_OBJECT
  public:
    // The role of column 1 that holds a row's colour (a Windows RGB value as unsigned).
    static constexpr int kColourRole = Qt::UserRole + 1;
    static constexpr uint32_t kNoColour = 0x000080; // dark red
    explicit CListControlWithColor(QWidget *parent = nullptr);
};
