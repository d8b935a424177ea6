// Two small modal dialogs of the ZT620 controllers.
//
// CDialogZT620CO2Cal (form zt620_co2_cal_dialog.ui, dialog 443): the two-point calibration of a
// CO2 meter the controller reads as a voltage. The opener sets the caption's name, the current
// coefficients (a: ppm per volt, b: ppm at 0 V) and the reader of the controller's raw input
// (thousandths of a volt) with its argument; after IDOK it takes a and b. Stage 1 takes the low
// point, stage 2 the high point and computes the coefficients (Zt620Co2Calibrate), which
// "Akceptuj" hands back. Points less than 1 V or 1000 ppm apart end the dialog with IDCANCEL
// after their message.
//
// CDialogZT620Info (form zt620_info_dialog.ui, dialog 347): the four texts of a controller
// (type, ROM version, program version, protocol) under "<name> - Informacje".
//
// Threads: user-interface thread; the reader runs there too.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>

#include "ui/dialog.h"

namespace Ui {
class CDialogZT620CO2Cal;
class CDialogZT620Info;
}

// The calibration's points: concentration (ppm) and voltage (mV) of the low and high point.
struct zt620_co2_points_t {
    int32_t low_ppm = 0, low_mv = 0, high_ppm = 0, high_mv = 0;
};
// The points the dialog opens with for coefficients a and b: 400 and 5000 ppm at the voltages
// the coefficients give, brought into the ranges the edits accept.
zt620_co2_points_t Zt620Co2OpeningPoints(int32_t a, int32_t b);
// The coefficients of two points: 0 with a and b, or the string id of the refusal (the points
// less than 1000 mV or 1000 ppm apart).
unsigned Zt620Co2Calibrate(const zt620_co2_points_t &p, int32_t *a, int32_t *b);

class CZT620ValueEdit;

class CDialogZT620CO2Cal : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 443;
    static constexpr unsigned IDC_LOW_PPM = 2224, IDC_LOW_V = 2222, IDC_LOW_READ = 2226,
                              IDC_LOW_NEXT = 2230, IDC_HIGH_PPM = 2227, IDC_HIGH_V = 2231,
                              IDC_HIGH_READ = 2232, IDC_HIGH_NEXT = 2233, IDC_SLOPE = 2195,
                              IDC_OFFSET = 2196;

    explicit CDialogZT620CO2Cal(QWidget *parent = nullptr);
    ~CDialogZT620CO2Cal() override;

    QString m_name;
    int m_a = 0;
    int m_b = 0;
    uint16_t (*m_reader)(void *argument) = nullptr;
    void *m_reader_argument = nullptr;

    void OnLowRead();
    void OnLowNext();
    void OnHighRead();
    void OnHighNext();

protected:
    void DoDataExchange(vqxw::data_exchange &dx) override;
    void OnInitDialog() override;

private:
    void ReadInto(CZT620ValueEdit *edit);
    void Enable(std::initializer_list<unsigned> ids, bool on);

    std::unique_ptr<Ui::CDialogZT620CO2Cal> form_;
};

class CDialogZT620Info : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 347;
    static constexpr unsigned IDC_TYPE = 1813, IDC_ROM = 1930, IDC_PROGRAM = 1931,
                              IDC_PROTOCOL = 1932;

    explicit CDialogZT620Info(QWidget *parent = nullptr);
    ~CDialogZT620Info() override;

    QString m_name, m_program, m_protocol, m_rom, m_type;

protected:
    void OnInitDialog() override;

private:
    std::unique_ptr<Ui::CDialogZT620Info> form_;
};
