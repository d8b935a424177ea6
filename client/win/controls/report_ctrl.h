// The report list control's windows over CReportModel (report_model.h):
//
// CFlatHeaderCtrl, a QHeaderView that paints flat in the button colours with a sort arrow,
// keeps per-item options (minimum and maximum width, fixed width, automatic width, tip), holds a
// resized item within its limits and lets the user reorder items by dragging them, with the
// dragged item drawn at the cursor and a red marker at the drop place; the owner may refuse the
// start and the end of a drag. CReportCtrl, the list on a QAbstractScrollArea: rows painted from
// the first visible row through an off-screen buffer, selection by mouse and keys, in-place
// editing with CReportEditCtrl, tips for cut texts in CReportTipCtrl.
//
// Threads: the user-interface thread.
#pragma once

#include <QAbstractScrollArea>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QStandardItemModel>
#include <QTimer>
#include <functional>
#include <optional>
#include <string>

#include "controls/report_model.h"
#include "ui/draw_surface.h"
#include "ui/message.h"

class CReportCtrl;

// The client's list separator for exports ("options/format" "list-separator", else the
// locale's; ';' without a configuration).
char report_list_separator();
// Shows the message of a string id as an error box over the window.
void report_show_error(QWidget *parent, unsigned id);

class CFlatHeaderCtrl : public QHeaderView {
    Q_OBJECT
public:
    explicit CFlatHeaderCtrl(QWidget *parent = nullptr);
    ~CFlatHeaderCtrl() override;

    // The items: titles, formats and widths in item index order, and the display order.
    void SetItems(const std::vector<report_header_item> &items, const std::vector<std::string> &titles,
                  const std::vector<int> &order);
    int ItemCount() const { return static_cast<int>(m_options.size()); }
    bool SetItemOptions(int item, const _HDITEMEX &options);
    bool GetItemOptions(int item, _HDITEMEX &options) const;
    void SetSortMarker(int column, bool ascending);
    int GetSortMarker(bool *ascending = nullptr) const;
    int GetHeight() const { return height(); }
    int MeasureItemWidth(int item, bool withArrow) const;
    // The width of an item of that format and title in this header's font and image list.
    int MeasureWidth(uint32_t format, const QString &title, bool withArrow) const;
    // The list of the items' images (not owned; may be null); its image size is the list's.
    void SetImageList(const vqxw::image_list *images);
    const vqxw::image_list *GetImageList() const { return m_imageList; }
    // The display order (position -> item).
    std::vector<int> Order() const;
    int DropOrder() const { return m_dropOrder; }
    bool IsDragging() const { return m_dragging; }

    // The owner's answers: non-zero refuses the start of a drag / the reorder at its end.
    std::function<int(int item)> onBeginDrag;
    std::function<int(int item)> onEndDrag;

    static constexpr int kSpacing = 6;
    static constexpr int kArrow = 8;

signals:
    void orderChanged();
    void itemWidthChanged(int item, int width);
    void dividerDoubleClicked(int item);

protected:
    void paintEvent(QPaintEvent *event) override;
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    bool event(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    int HandleAt(int x) const;
    int DropOrderAt(int x) const;
    void OnSectionResized(int logical, int oldSize, int newSize);

    QStandardItemModel m_model;
    std::vector<_HDITEMEX> m_options;
    std::vector<std::string> m_titles;
    std::vector<uint32_t> m_formats;
    std::vector<int> m_images;
    const vqxw::image_list *m_imageList = nullptr;
    int m_sortColumn = -1;
    bool m_sortAscending = false;
    int m_pressed = -1;
    QPoint m_pressPos;
    QPoint m_mousePos; // of the last press or move
    bool m_dragging = false;
    bool m_cancelled = false; // a drag was cancelled; its release is swallowed
    int m_dragX = 0;
    int m_dropOrder = -1;
    bool m_applying = false;
};

class CReportHeaderCtrl : public CFlatHeaderCtrl {
    Q_OBJECT
public:
    explicit CReportHeaderCtrl(CReportCtrl *owner);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    CReportCtrl *m_owner;
};

class QPushButton;

// The in-place editor; with the button flag it has a square "..." button at its right, and
// the button taking the focus asks the owner for a new text instead of ending the edit.
class CReportEditCtrl : public QLineEdit {
    Q_OBJECT
public:
    CReportEditCtrl(QWidget *parent, int item, int definition, bool button = false);
    ~CReportEditCtrl() override;
    int item() const { return m_item; }
    int definition() const { return m_definition; }
    int lastKey() const { return m_lastKey; }
    bool HasButton() const { return m_hasButton; }
    // The "..." button, null while it is not shown.
    QPushButton *Button() const;
    // Places the editor over the cell's text rectangle: with the button flag and a width of more
    // than its height + 10 the editor gives up a square of its height to the button.
    void Place(const QRect &rect);

signals:
    // Once: the editor is done (Tab, Enter, Esc or the focus went elsewhere).
    void editEnded(CReportEditCtrl *editor);
    // The "..." button took the focus.
    void buttonFocused(CReportEditCtrl *editor);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void End();
    bool m_ended = false;
    int m_item;
    int m_definition;
    bool m_hasButton;
    QPointer<QPushButton> m_button;
    int m_lastKey = 13;
};

// The tip: a frameless top-level window over a cell whose text is cut. Its opacity (alpha
// 0-255) rises from the last value in 20 ms steps of 10 while it is not opaque; hiding makes it
// opaque and 100 ms later transparent again, so a tip shown again at once does not fade in.
// The mouse and keys it gets go on to the control (or the window under the cursor): a click on
// the tip selects the row under it.
class CReportTipCtrl : public vqxw::window<QWidget> {
    Q_OBJECT
public:
    explicit CReportTipCtrl(CReportCtrl *owner);
    // Shows text over the cell rectangle (global coordinates) when the text is wider.
    void Show(const QRect &cell, const QString &text, const QFont &font);
    void Hide();
    int Alpha() const { return m_alpha; }
    // The area (tip coordinates) in which the mouse leaves the tip shown.
    QRect TextRect() const { return m_textRect; }
    void on_timer(unsigned id) override;

    static constexpr unsigned kFadeTimer = 1;  // 20 ms: alpha + 10
    static constexpr unsigned kResetTimer = 2; // 100 ms after hiding: alpha 0

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    void SetAlpha(int alpha);
    // Hides the tip and hands the mouse event to the window under the cursor (the control's
    // list when that is the tip or nothing of this program).
    void Forward(QMouseEvent *event, QEvent::Type type);
    CReportCtrl *m_owner;
    QRect m_last;
    QRect m_textRect;
    QString m_text;
    int m_alpha = 0;
    int64_t m_lastClick = -1; // ms of the last left press, -1 none
};

// Hit flags.
constexpr uint32_t RCHT_NOWHERE = 0x0001;
constexpr uint32_t RCHT_ONIMAGE = 0x0002;
constexpr uint32_t RCHT_ONCHECK = 0x0004;
constexpr uint32_t RCHT_ONTEXT = 0x0008;
constexpr uint32_t RCHT_ONPREVIEW = 0x0010;
constexpr uint32_t RCHT_ONBUTTON = 0x0020;
constexpr uint32_t RCHT_ONEDITROW = 0x0040;
constexpr uint32_t RCHT_ABOVE = 0x0100;
constexpr uint32_t RCHT_BELOW = 0x0200;
constexpr uint32_t RCHT_TORIGHT = 0x0400;
constexpr uint32_t RCHT_TOLEFT = 0x0800;

class CReportCtrl : public QAbstractScrollArea, public CReportModel {
    Q_OBJECT
public:
    struct hit_record {
        QPoint point;
        uint32_t flags = 0;
        report_tree_node *tree = nullptr;
        int item = -2;
        int subItem = -1;
        int row = -2;
        int position = -1;
        QRect cell;
    };

    explicit CReportCtrl(QWidget *parent = nullptr, uint32_t style = 0);
    ~CReportCtrl() override;

    void SetStyle(uint32_t style) override;
    int ModifyStyle(uint32_t remove, uint32_t add);
    CReportHeaderCtrl *GetHeaderCtrl() { return m_header; }
    int GetRowHeight() const { return m_rowHeight; }
    // Sets the row height in pixels and lays the list out again.
    void SetItemHeight(int pixels);
    // The selection colours without the focus become those with the focus.
    void SetFocusSelectionColors();
    // Geometry of an item's cell in viewport pixels: part 0 the cell (the first column less
    // the item's indent), 1 its image part (margin and image), 2 its check part (margin and
    // check), 3 its text part (after image and check and their margins, up to the right margin),
    // 4 the text part over the rest of the row; empty when the part is absent or empty.
    QRect GetSubItemRect(int item, int definition, int part) const;
    int InsertColor(int index, QRgb color);
    QRgb Color(int index) const;
    // The twelve colours from the palette.
    virtual void GetSysColors();
    virtual int GetMouseScrollLines() const;

    // Image lists (not owned; each may be null): item images, check images (index = check
    // value) and the images of selected rows. Each list's size is taken and the row height grows
    // to hold it; 0 when a list holds no image.
    int SetImageList(const vqxw::image_list *items, const vqxw::image_list *checks,
                     const vqxw::image_list *selected);
    // Paints the list area onto a surface in viewport pixels, as a paint event does.
    void Paint(vqxw::draw_surface &s, const QRect &clip);
    // Height of the new-item row's band under the header (0 without RCS_EDITROW); the rows
    // start below it.
    int ListTop() const;
    QRect EditRowRect() const;
    // The frame of the new-item row's band: SM_CYDLGFRAME.
    static constexpr int kDlgFrame = 3;

    int HitTest(hit_record &hit) const;
    QRect GetItemRect(int row) const;
    int EnsureVisible(int item, bool whole);
    int GetFirstVisibleRow() const;
    // Rows that fit the list area from the first visible row.
    int PageRows() const;

    int EditSubItem(int row, int position, int key);
    void EndEdit(bool store);

    // Printing the whole list (0.01 mm, y upwards, the print font): OnBeginPrinting measures
    // the columns and pages and gives the last page number; OnPrint prints one page (1-based),
    // headed by the parent window's text, the last page ending with the print time and the
    // print user while the client option "show-signature" is on; OnEndPrinting drops the state.
    void SetPrintUser(const std::string &name) { m_printUser = name; }
    int OnBeginPrinting(vqxw::draw_surface &surface);
    void OnPrint(vqxw::draw_surface &surface, int page);
    void OnEndPrinting();
    // The header line and the selected rows that are shown, joined by the client's list
    // separator, written to path as CSV (every field quoted) or TXT through a temporary file that
    // replaces path only once complete. 0, or the message shown: 1190 the file cannot be made,
    // 1191 a write failed, 1192 closing it failed (no file is left behind).
    int ExportSelected(const std::string &path, bool csv);
    CReportEditCtrl *Editor() const { return m_editor; }
    CReportTipCtrl *Tip() const { return m_tip; }

    // Hooks of the model.
    void OnRowChanged(int row) override;
    void OnChanged() override;
    void OnEnsureVisible(int row) override;
    void OnHideTip() override;
    int MeasureHeaderItem(int headerIndex, bool withArrow) const override;

    // The colours (indexes as the control keeps them).
    enum { CLR_BK, CLR_SEL_BK, CLR_SEL_BK_NOFOCUS, CLR_TEXT, CLR_SEL_TEXT, CLR_SEL_TEXT_NOFOCUS,
           CLR_GRID, CLR_DISABLED, CLR_LIGHT, CLR_TREE_FRAME, CLR_HIGHLIGHT, CLR_DARK, CLR_COUNT };
    QRgb m_colors[CLR_COUNT] = {};

    // The text colour of a cell of a selected row (the item's own colour stays when far enough
    // from the selection background).
    static QRgb SelectedTextColor(QRgb item, bool hasItemColor, QRgb selBk, QRgb selText,
                                  bool keepItemColor);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;

    // What a cell is drawn with besides its values.
    struct cell_paint {
        uint32_t state = 0;
        bool selected = false;   // selected and the selection shown
        bool focusedRow = false;
        QRgb background = 0;     // the colour the cell was filled with
    };
    virtual void DrawCtrl(vqxw::draw_surface &s, const QRect &clip);
    virtual void DrawBackground(vqxw::draw_surface &s, const QRect &clip);
    virtual void DrawItem(vqxw::draw_surface &s, int row, const QRect &rect, bool odd);
    virtual void DrawSubItem(vqxw::draw_surface &s, QRect rect, structITEMINFO &info,
                             const cell_paint &paint);
    // Each returns the width it took (0 when nothing was drawn and no room is reserved).
    virtual int DrawImage(vqxw::draw_surface &s, const QRect &rect, const structITEMINFO &info,
                          const cell_paint &paint);
    virtual int DrawCheck(vqxw::draw_surface &s, const QRect &rect, const structITEMINFO &info);
    virtual int DrawText(vqxw::draw_surface &s, const QRect &rect, const structITEMINFO &info);
    virtual void DrawTreeButton(vqxw::draw_surface &s, const QRect &square, bool collapsed);

private:
    // The blend of a cell's image by the image draw mode: percent and colour.
    int ImageBlend(const cell_paint &paint, QRgb *color) const;
    const vqxw::draw_font &RowFont(bool bold) const;
    uint32_t HitCellPart(int item, int definition, int rel, int width) const;
    void FocusRect(vqxw::draw_surface &s, const QRect &r) const;
    void Layout();
    void SyncHeader();
    void UpdateScrollBars();
    void ApplyFont(bool fontChanged);
    void OnHeaderClicked(int logical);
    void OnHeaderWidth(int item, int width);
    void OnHeaderOrder();
    void OnDividerDoubleClick(int item);
    void OnEditEnded(CReportEditCtrl *editor);
    void OnEditButton(CReportEditCtrl *editor);
    // Opens the editor (the control's own or one the parent gave in RCN_BEGINEDIT) on the
    // remembered item and definition.
    int StartEditor(CReportEditCtrl *editor);
    // The text part of a cell (after its image and check) in viewport pixels.
    QRect CellTextRect(int row, int position) const;
    // Scrolls the list sideways so that the column at position is in view.
    void ScrollColumnIntoView(int position);
    int NextShownRow(int row, int step) const;
    int LastWholeVisibleRow() const;
    void ScrollToRow(int first);
    friend class CReportHeaderCtrl;

    CReportHeaderCtrl *m_header = nullptr;
    CReportTipCtrl *m_tip = nullptr;
    std::string m_printUser;
    std::optional<report_print_layout> m_print;
    QPointer<CReportEditCtrl> m_editor;
    int m_editItem = -2, m_editDefinition = -1; // the cell being edited
    std::vector<QRgb> m_colorTable;
    const vqxw::image_list *m_images = nullptr;
    const vqxw::image_list *m_checkImages = nullptr;
    const vqxw::image_list *m_selImages = nullptr;
    int m_imageWidth = 0, m_imageHeight = 0;
    int m_rowHeight = 10;
    vqxw::draw_font m_drawFont, m_drawBold;
    bool m_hasFocus = false;
    bool m_backgroundDrawn = false; // while painting into a buffer filled with the background
    bool m_plainKey = false;
    bool m_syncing = false;
};
