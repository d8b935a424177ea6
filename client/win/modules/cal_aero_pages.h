// The pages of the air-flow calibration station's tab control (device/cal_aero_tab_ctrl.h):
// the reference measurement (CDialogCalAeroWz, form 471), the old-type two-point calibration
// (CDialogCalAeroCal, 771), the multi-point calibration (CDialogCalAeroCalMatrix, 830) and the
// probe's correction table (CDialogCalAeroCalTable, 861). Each page is refreshed by the tab
// control with the device-OK flag, the station's record and the pending flag of the view (a
// flow-mode change of this client the station has not confirmed yet); its buttons request the
// station's functions through CDeviceCalAero.
//
// What the pages show and allow is worked out by the functions below, without widgets: the
// texts of the list rows, the enable rules, the error text of a write answer, the reference
// measurement's file name and text, and the correction table's parser.
//
// How the record's fields are read: the probe is ready when its raw reading is valid, its
// coefficient data are valid with factor_valid; the stored coefficients a_Flow, b_Flow,
// TempCalFlow, PressureCal and n_Flow are factor1, factor2, factor3, value_b (with extended) and
// factor4 (with has_factor4) of the probe's calibration factor; the two-point calibration's
// points are the zero and flow references, the multi-point points the calibration entries, the
// reference measurement's points the comparison points; the probe's speed is unusable while its
// status is known (status[5]) and its flow is off (status[4] clear).
//
// Threads: user-interface thread.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

#include "device/cal_aero_tab_ctrl.h"
#include "records/cal_aero_record.h"

class CDeviceCalAero;
class QTreeWidget;
namespace Ui {
class CDialogCalAeroCalForm;
class CDialogCalAeroCalMatrixForm;
class CDialogCalAeroWzForm;
class CDialogCalAeroCalTableForm;
} // namespace Ui

// ---- shared by the pages ----

// The reference speed of the record's flow mode (0.01 m/s; 0 for a mode outside 1..4).
uint32_t CalAeroReferenceSpeed(const cal_aero_data_t &record);
// A value in hundredths (decimals 2) or thousandths (3) as "%s%lu.%02lu" / "%s%lu.%03lu" of its
// magnitude, the prefix "-" for a negative value when signed, else none.
QString CalAeroFixedText(int64_t value, int decimals, bool with_sign);
// The error text of a write answer (six flag bytes; missing bytes count as clear): the sentences
// of the set flags joined in order; the table page's version sentence when table.
QString CalAeroWriteErrorText(const QByteArray &answer, bool table);
// The probe's speed may be used (not held without being released).
bool CalAeroProbeSpeedUsable(const cal_aero_data_t &record);

// The three cells of a calibration point ("Vw <m/s>", "U <V>", "T <°C>"); all empty for an
// invalid point, the temperature left empty without with_temperature.
QStringList CalAeroPointTexts(const cal_aero_entry_t &point, bool with_temperature);

// ---- the two-point (old-type) tab ----
struct cal_aero_cal_enables_t {
    bool add_first = false, add_second = false, clear = false, write = false;
};
cal_aero_cal_enables_t CalAeroCalEnables(bool ok, const cal_aero_data_t *record, bool pending);

// ---- the multi-point tab ----
struct cal_aero_matrix_enables_t {
    bool add_first = false, add_next = false, write = false, clear = false, remove = false;
};
// rows: the list's rows, first_valid: the "U" cell of row 0 is not empty, selected: a row is.
cal_aero_matrix_enables_t CalAeroMatrixEnables(bool ok, const cal_aero_data_t *record,
                                               bool pending, int rows, bool first_valid,
                                               bool selected);
constexpr int CAL_AERO_MATRIX_ROWS_MAX = 50;

// ---- the reference-measurement tab ----
// The five cells of a point ("Lp", "Vw", "Vm", "deltaV", "UV"), index from 0.
QStringList CalAeroWizardRow(int index, const cal_aero_point_t &point);
// The proposed file name by the probe's type, its letters kept only when they are one of
// [A-Za-z0-9_.-] (the letters are the probe's data); "?" for no known probe.
QString CalAeroWizardFileName(const cal_aero_data_t &record);
// The file's text in Windows-1250: the header and one line per row, separator list_sep, a
// list_sep inside a cell replaced by dec_sep, every line ended by "\r\n".
QByteArray CalAeroWizardCsv(const std::vector<QStringList> &rows, char list_sep, char dec_sep);

// ---- the correction-table tab ----
constexpr int CAL_AERO_TABLE_POINTS = 12;
// The table's fields as the page edits them (the 104-byte layout of flow_records.h: vw at 4,
// vm at 52, count at 100, three decimals at 101, valid at 103; bytes 0-3 and 102 carried).
// The 104 bytes of a table (flow_table_serialize).
QByteArray CalAeroTableBytes(const flow_cal_table_t &table);
// Parses text into table: rows lines of two numbers each ("Vm Vw", separators as below), vm
// strictly increasing, scaled by 1000 (three_decimals) or 100 and rounded half away from
// zero. On success the table's values are replaced and valid set; on failure the table is
// left as it was (false). Blanks, ";", ":", tab, "\", "/" and "\r" separate; "," is the
// decimal point; a line without two numbers, or with a value the table cannot hold, is
// skipped. rows outside 1..12: false.
bool CalAeroParseTable(const QString &text, int rows, bool three_decimals, flow_cal_table_t *table);

// ---- the pages ----
class CDialogCalAeroCal : public CCalAeroTabPage {
public:
    static constexpr unsigned IDD = 771;
    CDialogCalAeroCal(QWidget *parent, CDeviceCalAero *station);
    ~CDialogCalAeroCal() override;
    void UpdateData(bool ok, const cal_aero_data_t &record, int pending) override;
    // A button's click by control id.
    void OnClicked(int id);

private:
    void Enable(const cal_aero_cal_enables_t &e);
    std::unique_ptr<Ui::CDialogCalAeroCalForm> form_;
    CDeviceCalAero *station_;
    bool pending_ = false;
};

class CDialogCalAeroCalMatrix : public CCalAeroTabPage {
public:
    static constexpr unsigned IDD = 830;
    CDialogCalAeroCalMatrix(QWidget *parent, CDeviceCalAero *station);
    ~CDialogCalAeroCalMatrix() override;
    void UpdateData(bool ok, const cal_aero_data_t &record, int pending) override;
    void OnClicked(int id);

private:
    void Enable();
    std::unique_ptr<Ui::CDialogCalAeroCalMatrixForm> form_;
    CDeviceCalAero *station_;
    bool pending_ = false;
    bool ok_ = false;
    std::unique_ptr<cal_aero_data_t> last_; // the last record (null before the first)
    uint32_t revision_ = 0;
};

class CDialogCalAeroWz : public CCalAeroTabPage {
public:
    static constexpr unsigned IDD = 471;
    CDialogCalAeroWz(QWidget *parent, CDeviceCalAero *station);
    ~CDialogCalAeroWz() override;
    void UpdateData(bool ok, const cal_aero_data_t &record, int pending) override;
    void OnClicked(int id);
    // "Zapisz": the list into a file the user chooses; false when nothing was written.
    bool SaveCsv();

private:
    void Enable();
    std::unique_ptr<Ui::CDialogCalAeroWzForm> form_;
    CDeviceCalAero *station_;
    bool pending_ = false;
    bool adding_ = false;
    uint32_t revision_ = 0;
};

class CDialogCalAeroCalTable : public CCalAeroTabPage {
public:
    static constexpr unsigned IDD = 861;
    CDialogCalAeroCalTable(QWidget *parent, CDeviceCalAero *station);
    ~CDialogCalAeroCalTable() override;
    void UpdateData(bool ok, const cal_aero_data_t &record, int pending) override;
    void OnClicked(int id);

    const flow_cal_table_t &Edited() const { return edited_; }
    bool Held() const { return held_; }
    int Rows() const { return rows_; }
    bool ThreeDecimals() const { return three_; }

private:
    void Parse(const QString &text);
    void FillList();
    void UpdateDifference();
    std::unique_ptr<Ui::CDialogCalAeroCalTableForm> form_;
    CDeviceCalAero *station_;
    flow_cal_table_t device_{};
    flow_cal_table_t edited_{};
    int rows_ = 4;
    bool three_ = false;
    bool held_ = false;
    bool pending_ = false;
};

// The page makers of the tab control's slots.
CCalAeroTabPage *CalAeroMakeWizardPage(QWidget *parent, CCalAeroTabStation *station);
CCalAeroTabPage *CalAeroMakeCalPage(QWidget *parent, CCalAeroTabStation *station);
CCalAeroTabPage *CalAeroMakeMatrixPage(QWidget *parent, CCalAeroTabStation *station);
CCalAeroTabPage *CalAeroMakeTablePage(QWidget *parent, CCalAeroTabStation *station);
