// CDialogLogDataGraphAxisRange (dialog 161, "Zakres osi Y wykresu"): the range of one value axis
// of the graph settings dialog, in the axis' display unit and decimals, or the automatic range
// (1091). The minimum (1092) and the maximum (1093) are decimal numbers in the client's decimal
// separator; GraphAxisParseNumber reads them (no Qt, the fuzz target runs it).
#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <string>

#include "ui/dialog.h"

namespace Ui {
class CDialogLogDataGraphAxisRange;
}

// The text of an axis limit as an integer of decimals decimal places: a "-" only first, the
// separator at most once, digits; more digits after the separator than decimals are cut off,
// fewer are filled with zeros; empty is 0. False for any other character, and for a number whose
// digits or scaled value do not fit a signed 32-bit integer.
bool GraphAxisParseNumber(const std::string &text, char separator, int decimals, int32_t *out);

class CDialogLogDataGraphAxisRange : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 161;
    static constexpr unsigned IDC_AUTO = 1091;
    static constexpr unsigned IDC_MIN = 1092;
    static constexpr unsigned IDC_MAX = 1093;
    static constexpr unsigned IDC_MIN_UNIT = 1094;
    static constexpr unsigned IDC_MAX_UNIT = 1095;
    static constexpr unsigned IDC_GROUP = 1096;

    explicit CDialogLogDataGraphAxisRange(QWidget *parent = nullptr);
    ~CDialogLogDataGraphAxisRange() override;

    // Set before DoModal, read after IDOK: the limits in the display scale (decimals places).
    QString m_axisName;
    QString m_unit;
    int32_t m_min = 0;
    int32_t m_max = 0;
    int m_decimals = 0;
    bool m_auto = false;

protected:
    void DoDataExchange(vqxw::data_exchange &dx) override;
    void OnInitDialog() override;
    void OnOK() override;

private:
    void EnableEdits();
    bool ParseEdit(unsigned id, int32_t *out);

    std::unique_ptr<Ui::CDialogLogDataGraphAxisRange> form_;
};
