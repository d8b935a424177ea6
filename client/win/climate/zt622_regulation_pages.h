// The regulation pages of the ZT622 advanced settings sheet (zt622_advanced_sheet.h): the
// temperature and humidity regulators from version 15 ("Regulacja temperatury", "Regulacja
// wilgotności"), the combined page of the older versions ("Regulacja"), the CO2/O2 and the
// pressure regulators. Each parameter set is OZK 0.0-25.0, Kp 0.00-99.99, Ti and Td 1-9999 s;
// each "Błąd" 0.0-25.0 and each "Czas [s]" 0-60000 s. The button 2234 of the first three pages
// asks (No the default) and sets the page's defaults, which reach the record only with OK.
//
// Everything here runs on the user-interface thread but the record rules, which are pure.
#pragma once

#include <memory>
#include <span>

#include "climate/climate_page.h"
#include "climate/zt62x_binding.h"

namespace Ui {
class CDialogZT622AdvRegTemp;
class CDialogZT622AdvRegRH;
class CDialogZT622AdvRegOld;
class CDialogZT622AdvRegGas;
class CDialogZT622AdvRegPressure;
} // namespace Ui

// The temperature regulation mode of bits 32 and 33: "1-stopniowa" (0) while bit 32 is clear,
// "2-stopniowa" (1) with bit 32 alone, "ręczne sterowanie" (2) with both; storing 0 clears both,
// 1 sets bit 32 and clears bit 33, 2 sets both.
int zt622_temp_mode(const uint8_t *record);
void zt622_set_temp_mode(uint8_t *record, int index);

// A page default: the value edit and its value as the edit holds it (scaled); the pages set
// their radio groups' defaults beside the table.
struct zt622_default {
    unsigned control;
    int32_t value;
};

class CDialogZT622AdvRegTemp : public CClimatePage {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 589;
    static constexpr unsigned IDC_DEFAULTS = 2234;
    explicit CDialogZT622AdvRegTemp(int32_t version, QWidget *parent = nullptr);
    ~CDialogZT622AdvRegTemp() override;
    static std::span<const zt62x_row> Rows();
    static std::span<const zt622_default> Defaults();

    void Fill(const uint8_t *record);
    void Store(uint8_t *record) const;

protected:
    void OnInitDialog() override;

private:
    void UpdateEnabling();
    void OnDefaults();
    int32_t version_;
    std::unique_ptr<Ui::CDialogZT622AdvRegTemp> form_;
};

class CDialogZT622AdvRegRH : public CClimatePage {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 808;
    static constexpr unsigned IDC_DEFAULTS = 2234;
    explicit CDialogZT622AdvRegRH(int32_t version, QWidget *parent = nullptr);
    ~CDialogZT622AdvRegRH() override;
    static std::span<const zt62x_row> Rows();
    static std::span<const zt622_default> Defaults();

    void Fill(const uint8_t *record);
    void Store(uint8_t *record) const;

protected:
    void OnInitDialog() override;

private:
    void UpdateEnabling();
    void OnDefaults();
    int32_t version_;
    std::unique_ptr<Ui::CDialogZT622AdvRegRH> form_;
};

class CDialogZT622AdvRegOld : public CClimatePage {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 807;
    static constexpr unsigned IDC_DEFAULTS = 2234;
    explicit CDialogZT622AdvRegOld(int32_t version, QWidget *parent = nullptr);
    ~CDialogZT622AdvRegOld() override;
    static std::span<const zt62x_row> Rows();
    static std::span<const zt622_default> Defaults();

    void Fill(const uint8_t *record);
    void Store(uint8_t *record) const;

protected:
    void OnInitDialog() override;

private:
    void OnDefaults();
    int32_t version_;
    std::unique_ptr<Ui::CDialogZT622AdvRegOld> form_;
};

// "Regulacja CO2/O2": loaded and stored from version 15 only; below it the page keeps what its
// controls were made with and nothing of it reaches the record.
class CDialogZT622AdvRegGas : public CClimatePage {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 852;
    explicit CDialogZT622AdvRegGas(int32_t version, QWidget *parent = nullptr);
    ~CDialogZT622AdvRegGas() override;
    static std::span<const zt62x_row> Rows();

    void Fill(const uint8_t *record);
    void Store(uint8_t *record) const;

protected:
    void OnInitDialog() override;

private:
    void UpdateEnabling();
    int32_t version_;
    std::unique_ptr<Ui::CDialogZT622AdvRegGas> form_;
};

class CDialogZT622AdvRegPressure : public CClimatePage {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 5461;
    explicit CDialogZT622AdvRegPressure(int32_t version, QWidget *parent = nullptr);
    ~CDialogZT622AdvRegPressure() override;
    static std::span<const zt62x_row> Rows();

    void Fill(const uint8_t *record);
    void Store(uint8_t *record) const;

protected:
    void OnInitDialog() override;

private:
    void UpdateEnabling();
    int32_t version_;
    std::unique_ptr<Ui::CDialogZT622AdvRegPressure> form_;
};
