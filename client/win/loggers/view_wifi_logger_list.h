// CViewZT512Data: the logger list of a ZT512 Wi-Fi logger panel. One row per logger that the
// user may see (name, type, readings, recording, communication timing, remarks), alarm cells
// white on red, notices black on orange, the cells of a logger without contact on light grey;
// under the list a filter box, the number of connected loggers out of all and the selected
// logger's name. Selecting a row makes its logger the device's selected logger, on which the
// device's per-logger commands act; a right click opens the device's menu.
//
// Rows keep their place between refreshes: a logger's row is found by its number (the row's
// data), new rows go in by the natural order of their names; a new list revision or another
// filter empties the list and refills it.
//
// Threads: user-interface thread; the record is read under the device lock (UpdateView runs
// with it held).
#pragma once

#include <QSize>
#include <QString>

#include <memory>

#include "device/view_device_data.h"
#include "records/zt512_record.h"

class CDeviceZT512;
class CReportCtrl;
class CStaticTextDisplay;
class QLabel;
class QLineEdit;
namespace vqxw {
class doc_template_registry;
class image_list;
}

// The list's colour indexes.
enum : int {
    ZT512_VIEW_ALARM_BK = 0,
    ZT512_VIEW_ALARM_TEXT = 1,
    ZT512_VIEW_NOTICE_BK = 2,
    ZT512_VIEW_NOTICE_TEXT = 3,
    ZT512_VIEW_GREY_BK = 4,
};

// The list's logical columns.
enum : int {
    ZT512_COL_NAME,
    ZT512_COL_TYPE,
    ZT512_COL_TEMPERATURE,
    ZT512_COL_HUMIDITY,
    ZT512_COL_DEW_POINT,
    ZT512_COL_DOOR,
    ZT512_COL_RECORDING,
    ZT512_COL_COMMUNICATION,
    ZT512_COL_REMARKS,
};

class CViewZT512Data : public CViewDeviceData {
    Q_OBJECT
public:
    explicit CViewZT512Data(CDocDevice &document);
    ~CViewZT512Data() override;

    CReportCtrl *List() const { return list_; }
    QLineEdit *FilterEdit() const { return filter_edit_; }
    CStaticTextDisplay *SelectedCell() const { return selected_cell_; }
    CStaticTextDisplay *CountCell() const { return count_cell_; }
    // The shown column of a logical one (the optional columns left out before it).
    int ColumnIndex(int logical) const;
    // The row of a logger number (-1: none).
    int FindRow(int number) const;

    // The filter text changed (upper-cased and trimmed); the list follows at the next refresh.
    void OnFilterChange();
    // The first selected row's logger becomes the device's selected logger.
    void OnSelectionChanged();
    // The size the frame is fitted to at the set-up (rows for the loggers there are).
    QSize sizeHint() const override;

protected:
    bool InitView() override;
    // A right click in the list opens the device's menu; the remarks column takes the rest
    // of the list's width.
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool UpdateView(bool device_ok) override;

private:
    CDeviceZT512 *Zt512() const;
    const vqxc_zt512_data_t *Data() const;
    void RebuildColumns();
    void UpdateRows();
    void UpdateRow(const vqxc_zt512_data_t &data, const vqxc_zt512_logger_t &logger);
    void UpdateSelectedLogger();
    void UpdateConnectedCount();
    void FitRemarksColumn();
    // A cell's text and colours (-1: the default).
    void SetCell(int row, int logical, const QString &text, int text_colour, int bk_colour);

    CReportCtrl *list_ = nullptr;
    QLabel *filter_label_ = nullptr;
    QLineEdit *filter_edit_ = nullptr;
    CStaticTextDisplay *selected_cell_ = nullptr;
    CStaticTextDisplay *count_cell_ = nullptr;
    std::unique_ptr<vqxw::image_list> icons_;
    QString filter_;
    QString shown_filter_;
    uint32_t revision_ = 0;
    bool have_revision_ = false;
    bool humidity_column_ = false, dew_point_column_ = false, door_column_ = false;
    QString measurement_error_;
    QSize size_;
};

class CDeviceZT527;

// The list's columns of the ZT527 view.
enum : int {
    ZT527_COL_NAME,
    ZT527_COL_TYPE,
    ZT527_COL_VALUES,
    ZT527_COL_RECORDING,
    ZT527_COL_COMMUNICATION,
    ZT527_COL_REMARKS,
};

// The values of a ZT527 logger's enabled inputs of a kind: "<input>: <value>" two blanks
// apart, each value with its unit in the user's units.
QString Zt527ChannelValues(const vqxc_zt527_logger_t &logger);
// The text of one raw value of an input of a kind (1..12; others give ""), with its unit in the
// user's units: a reading or a threshold, or (recorded) a value of the logging memory, where
// the time kind is a plain number of seconds.
QString Zt527ChannelValueText(const vqxc_zt527_logger_t &logger, uint8_t kind, uint16_t raw,
                              bool recorded);

// CViewZT527Data: the twin of the ZT512 list for a ZT527 system: six columns (the readings of
// all inputs in one), the icons with the mains plug while a shown logger is on external power,
// the remarks of problems and notices.
class CViewZT527Data : public CViewDeviceData {
    Q_OBJECT
public:
    explicit CViewZT527Data(CDocDevice &document);
    ~CViewZT527Data() override;

    CReportCtrl *List() const { return list_; }
    QLineEdit *FilterEdit() const { return filter_edit_; }
    CStaticTextDisplay *SelectedCell() const { return selected_cell_; }
    CStaticTextDisplay *CountCell() const { return count_cell_; }
    int FindRow(int number) const;
    // The image list attached: true the three-part icons.
    bool ThreePartIcons() const { return three_parts_; }
    void OnFilterChange();
    void OnSelectionChanged();
    QSize sizeHint() const override;

protected:
    bool InitView() override;
    bool UpdateView(bool device_ok) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    CDeviceZT527 *Zt527() const;
    const vqxc_zt512_data_t *Data() const;
    // Any shown logger is on external power.
    bool AnyExternalPower() const;
    void RebuildColumns();
    void UpdateRows();
    void UpdateRow(const vqxc_zt512_data_t &data, const vqxc_zt527_logger_t &logger);
    void UpdateSelectedLogger();
    void UpdateConnectedCount();
    void FitRemarksColumn();
    void SetCell(int row, int column, const QString &text, int text_colour, int bk_colour);

    CReportCtrl *list_ = nullptr;
    QLineEdit *filter_edit_ = nullptr;
    CStaticTextDisplay *selected_cell_ = nullptr;
    CStaticTextDisplay *count_cell_ = nullptr;
    std::unique_ptr<vqxw::image_list> icons_long_, icons_short_;
    QString filter_, shown_filter_;
    uint32_t revision_ = 0;
    bool have_revision_ = false;
    bool three_parts_ = false;
    QSize size_;
};

// Gives the views' templates their factories (the registry's "CViewZT512Data" and
// "CViewZT527Data").
void Zt512RegisterViews(vqxw::doc_template_registry &templates);
