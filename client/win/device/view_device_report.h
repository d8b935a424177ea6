// The device views that show a two-column list of named values ("Parametr" / "Wartość") with
// group rows and a filter box: CDataReportCtrl is the list (a tree report whose group rows hold
// name rows), CViewDeviceDataReport the view that holds it, fits itself to it (at most 600
// pixels high) and filters its rows by the text of the box on the device tool bar (read once a
// second, trimmed and in upper case).
//
// The layout rules are functions of their own, so that they are checked without a window.
//
// Threads: user-interface thread only.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>

#include "controls/report_ctrl.h"
#include "device/view_device_data.h"
#include "ui/strings.h"

// The column widths of a report view's list on a resize: in group mode (when both initial
// widths together exceed 50) the free width (client width less both margins, less the
// scroll bar while the list scrolls) split in the ratio of the initial widths; otherwise the
// value column grows to the client width less the name column and 5 (less the scroll bar while
// the list scrolls or the view is not set up) but never below its initial width.
struct data_report_widths_t {
    int name = 0;
    int value = 0;
};
data_report_widths_t DataReportColumnWidths(bool group_mode, int client_width, int margin,
                                            int scroll_bar_width, bool list_scrolls,
                                            bool initialised, int initial_name, int initial_value,
                                            int current_name);

// The view's size fitted to the list's content: content plus the margins (twice across, once
// down); above 600 pixels high the height is 600 and the scroll bar's width is added. The
// list sits at (margin, margin) with its whole content size.
struct data_report_fit_t {
    QSize view;
    QRect report;
    bool capped = false;
};
data_report_fit_t DataReportFit(const QSize &content, int margin, int scroll_bar_width);
constexpr int kDataReportMaxHeight = 600;

class CDataReportCtrl : public CReportCtrl {
    Q_OBJECT
public:
    static constexpr int kNameWidth = 200;
    static constexpr int kValueWidth = 270;
    // Colour indexes of the table.
    enum : int { kGroupBack = 0, kGroupText = 1, kValueBack = 2, kValueText = 3 };

    explicit CDataReportCtrl(QWidget *parent = nullptr);

    // The list's set-up: styles, colours and the two columns; widths of 0 or less take the
    // defaults. An empty rectangle takes 5 + scroll bar + both widths by 300.
    bool CreateReport(bool group_mode, bool white_background, int name_width, int value_width,
                      const QRect &rect, QWidget *parent);
    bool GroupMode() const { return group_mode_; }
    int InitialNameWidth() const { return initial_name_; }
    int InitialValueWidth() const { return initial_value_; }

    // Rows, appended as the last child of parent (null: the top level); with expand the row
    // shows its children. Group rows show their text; name rows "%s:" of it (empty: empty).
    report_tree_node *AddGroup(unsigned string_id, report_tree_node *parent, bool expand);
    report_tree_node *AddGroupText(const QString &text, report_tree_node *parent, bool expand);
    report_tree_node *AddItem(unsigned string_id, report_tree_node *parent, bool expand);
    report_tree_node *AddItemText(const QString &text, report_tree_node *parent, bool expand);
    void SetName(report_tree_node *row, const QString &text);
    // The value, then the row's default colours (a group row: 1 on 0; a value row: 3 on 2).
    void SetValue(report_tree_node *row, const QString &text);
    void SetItemState(report_tree_node *row, int text_colour, int back_colour);
    // A colour (Windows RGB) at the next free index (from 6); its index.
    int AddColor(uint32_t colour);
    QString Name(report_tree_node *row) const;
    QString Value(report_tree_node *row) const;

    // Width from the name column's left to the value column's right; height: the rows times
    // the row height, plus 18, plus the header's height when there is one.
    QSize GetContentSize() const;
    void GetSysColors() override;

private:
    report_tree_node *AddRow(const QString &text, report_tree_node *parent, bool expand);
    void SetColourTable();

    bool group_mode_ = false;
    bool white_background_ = true;
    int initial_name_ = kNameWidth;
    int initial_value_ = kValueWidth;
    int next_colour_ = 6;
};

class CViewDeviceDataReport : public CViewDeviceData {
    Q_OBJECT
public:
    static constexpr unsigned kDialogId = 778;
    static constexpr unsigned kFilterTimer = 1025;
    static constexpr unsigned kReportId = 1700;
    static constexpr int kFilterWidth = 200;
    static constexpr int kFilterEditWidth = 160;

    explicit CViewDeviceDataReport(CDocDevice &document, QWidget *parent = nullptr);
    ~CViewDeviceDataReport() override;

    // Makes the list (the margin 5 in group mode, else 0) and fits the frame to it.
    bool CreateReport(bool group_mode, bool white_background, int name_width, int value_width,
                      const QRect &rect = QRect());
    // Fits the view and its frame to the list's content.
    void ResizeToReport();
    void on_timer(unsigned id) override;
    // The filter's step: the box's text, trimmed and in upper case, filters the rows when it
    // changed.
    void OnFilterTimer();

    CDataReportCtrl *Report() const { return report_; }
    QLineEdit *FilterEdit() const { return filter_edit_; }
    const QString &FilterText() const { return filter_; }
    int Margin() const { return margin_; }

    void SetNameF(report_tree_node *row, const QString &text) { report_->SetName(row, text.left(255)); }
    template <class... A> void SetValueF(report_tree_node *row, const QString &format, const A &...args)
    {
        report_->SetValue(row, vqxw::format_text(format, args...).left(255));
    }
    // "%d %s", or "%d" without a unit.
    void SetValueNumber(report_tree_node *row, int value, const char *unit);
    void SetValueFormatted(report_tree_node *row, int32_t value, int decimals, const char *unit);
    void SetValueTime(report_tree_node *row, uint32_t time);
    // 1 when the row exists.
    int SetItemImage(report_tree_node *row, int image);

    // The filter box on the device tool bar (default on).
    bool wantsFilter = true;

protected:
    void OnToolBarReady() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void LayOut();

    CDataReportCtrl *report_ = nullptr;
    QLabel *filter_label_ = nullptr;
    QLineEdit *filter_edit_ = nullptr;
    QString filter_;
    int margin_ = 0;
    bool ready_ = false;
};
