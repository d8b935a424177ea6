// The ZT622 floor humidification dialog (form zt622_floor_hum_dialog.ui, dialog 775).
//
// CDialogZT622FloorHum shows the controller's floor humidification state and edits its mode
// (four radios and "Z chemią") and five values. The opener sets m_state, m_mode (the radio's
// index, -1 for none), m_chemicals and each value edit's value and range, runs it modally and,
// after IDOK, reads them back. The enabling follows the radios; disabled edits keep their
// values. With "okresowo" the period must not be 0 nor shorter than the humidification time.
//
// Zt622RunFloorHumDialog is what the ZT622 device object opens: it fills the dialog from the
// settings record (the mode byte and the five fields of zt622_floor_hum_rows) and, after OK,
// writes them back. A stored mode without a radio is written back unchanged when no radio was
// chosen.
//
// Threads: user-interface thread.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>

#include "climate/zt62x_binding.h"
#include "ui/dialog.h"
#include "zt622/zt622_settings.h"

namespace Ui {
class CDialogZT622FloorHum;
}

class CDeviceGeneric;
class CZT620ValueEdit;

// The value edits' rows over the settings record.
extern const zt62x_row zt622_floor_hum_rows[5];

// The radio and "Z chemią" of a stored mode (0 off, 1 once, 2 once with chemicals, 3 periodic,
// 4 by RH deviation); radio -1 for a code without a radio.
struct zt622_floor_hum_choice {
    int radio = -1;
    bool chemicals = false;
};
zt622_floor_hum_choice Zt622FloorHumChoice(uint8_t mode);
// The mode of a choice; `stored` when no radio is chosen.
uint8_t Zt622FloorHumMode(const zt622_floor_hum_choice &choice, uint8_t stored);
// The state's text: "wyłączone", "oczekiwanie", "w trakcie", else "?".
QString Zt622FloorHumStateText(int state);

class CDialogZT622FloorHum : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 775;
    static constexpr unsigned IDC_STATE = 3131, IDC_TIME = 3134, IDC_OFF = 3132, IDC_ONCE = 3133,
                              IDC_PERIODIC = 3136, IDC_BY_RH = 3139, IDC_CHEMICALS = 3135,
                              IDC_PERIOD = 3138, IDC_DEVIATION = 3137, IDC_EXCEED = 3142,
                              IDC_MIN_INTERVAL = 3143;

    explicit CDialogZT622FloorHum(QWidget *parent = nullptr);
    ~CDialogZT622FloorHum() override;

    int m_state = 0;
    int m_mode = 0;
    bool m_chemicals = false;

    CZT620ValueEdit *Edit(unsigned id) const;
    // Applies the enabling of the radios' state.
    void UpdateEnabling();

protected:
    void DoDataExchange(vqxw::data_exchange &dx) override;
    void OnInitDialog() override;
    void OnOK() override;

private:
    int CheckedRadio() const;
    std::unique_ptr<Ui::CDialogZT622FloorHum> form_;
};

// The record's mode, values and the state into the dialog, and the dialog's choice back.
void Zt622FillFloorHum(CDialogZT622FloorHum &dialog, const zt622_settings_t &record,
                       uint8_t state);
void Zt622StoreFloorHum(const CDialogZT622FloorHum &dialog, zt622_settings_t &record);
bool Zt622RunFloorHumDialog(CDeviceGeneric &device, zt622_settings_t &record, uint8_t state);
