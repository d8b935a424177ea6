// CDialogZT622Setup: the set-up sheet "Ustawienia sprzętowe" of a ZT622 controller, the
// hardware configuration kept in its 1080-byte settings record: the general options, the
// network addresses, the air conditioning, the measuring inputs (of the controller and of its IO
// module), the relays, the analog outputs (of both), the open/close and MP-bus actuators, the
// CO2/O2 measurement, the hall, the heat pump and the central watering sections.
//
// The record's version decides the pages and what they offer; every page is built and takes part
// in the load and the store whether or not the sheet shows it, except the measuring inputs: below
// version 21 only the old inputs page, from 21 the inputs page and the IO-module inputs page. The
// sheet edits its own copy of the record: Fill copies the record in and loads the pages, the
// network page reads that copy when first shown and writes it each time it is left, and Store
// (after OK) stores the other pages into the copy and hands the copy back. Every field the pages
// do not touch comes back as it was read.
//
// RunZT622SetupSheet is the modal edit the device's set-up command reaches (zt62x_sheets.h).
//
// Threads: user-interface thread.
#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "climate/climate_co2_page.h"
#include "climate/climate_page.h"
#include "climate/zt62x_binding.h"
#include "zt622/zt622_settings.h"

class CDeviceGeneric;
class QButtonGroup;

namespace zt622_setup {

// The additional heat exchanger: radio index (0 none, 1 additional heating, 2 pre-cooling, 3 main
// cooling, 4 automatic) from the stored byte, and the byte a choice stores.
int AuxExchangerChoice(uint8_t code);
uint8_t AuxExchangerCode(int choice);

// The CO2 meter code as the meter radio (FUJI, TELAIRE, EE80, IGM, TOVRAN 0-10 V, K480 #1,
// K480 #2, other 0-10 V) and the calibration radio (0 default, 1 own); a code outside the table
// shows the other meter with its own calibration.
void MeterChoice(int32_t code, int *meter, int *calibration);
int32_t MeterCode(int meter, int calibration);

// The kinds of measuring inputs and the function codes their lists offer, in list order.
enum class input_kind { psychrometer, ac, plain, anemometer };
std::span<const uint8_t> InputCodes(input_kind kind);
// The list item of a stored code (0, "wyłączony", for a code the kind does not offer).
int InputItem(input_kind kind, uint8_t code);
// The code of a psychrometer's pair input.
uint8_t PairCode(uint8_t psychrometer);

// The function lists of the relays and of the analog outputs and actuators: the number of
// entries a version offers (the item index is the code) and their texts.
int RelayFunctionCount(int32_t version);
int OutputFunctionCount(int32_t version);
QString RelayFunctionText(int code);
QString OutputFunctionText(int code);

// The packed analog-output word: function code, 64 without a feedback signal, 128 for 2-10 V.
int32_t VoutWord(int function, bool feedback, bool range_2_10);

// The open/close actuators' relays: the number (1..8) of the first of the relays holding that
// function, 0 when none does; an actuator k (0..3) opens through function 22 + 2k and closes
// through 23 + 2k.
int FirstRelayWith(std::span<const int32_t> relays, int32_t function);
constexpr int32_t OpenRelayFunction(int k) { return 22 + 2 * k; }
constexpr int32_t CloseRelayFunction(int k) { return 23 + 2 * k; }
// True when an actuator with a function other than "off" lacks its opening or closing relay.
bool ActuatorsLackRelays(std::span<const int32_t> actuators, std::span<const int32_t> relays);

// The air speeds rise strictly from 10 % to 100 % ventilation.
bool SpeedsRise(std::span<const int32_t> speeds);

// The value edits of each page, by page (index as in the sheet's page enum).
std::span<const zt62x_row> Rows(int page);

} // namespace zt622_setup

// A page of the set-up sheet: the sheet's version and copy of the record, its load and store.
class CZT622SetupPage : public CClimatePage {
    Q_OBJECT
  public:
    CZT622SetupPage(unsigned template_id, int32_t version, int page, QWidget *parent = nullptr);
    // The page's controls from the record and back (its value edits through its row table).
    virtual void Fill(const uint8_t *record);
    virtual void Store(uint8_t *record) const;

  protected:
    void DoDataExchange(vqxw::data_exchange &dx) override;
    const int32_t version_;
    const int page_;
};

namespace Ui {
class CDialogZT622SetupGeneric;
class CDialogZT622SetupNet;
class CDialogZT622SetupAC;
class CDialogZT622SetupInputs;
class CDialogZT622SetupXIOInputs;
class CDialogZT622SetupInputsOld;
class CDialogZT622SetupRelays;
class CDialogZT622SetupVout;
class CDialogZT622SetupXIOVout;
class CDialogZT622SetupOCAct;
class CDialogZT622SetupBMP;
class CDialogZT622SetupGas;
class CDialogZT622SetupHall;
class CDialogZT622SetupHeatPump;
class CDialogZT622SetupColWater;
} // namespace Ui

// "Ogólne": logging period, display language and extra parameter, the analog outputs' working
// range, the collective fan's controller.
class CDialogZT622SetupGeneric : public CZT622SetupPage {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 760;
    explicit CDialogZT622SetupGeneric(int32_t version, QWidget *parent = nullptr);
    ~CDialogZT622SetupGeneric() override;
    void Fill(const uint8_t *record) override;
    void Store(uint8_t *record) const override;

  protected:
    void OnInitDialog() override;

  private:
    std::unique_ptr<Ui::CDialogZT622SetupGeneric> form_;
};

// "Sieć": IPv4 and IPv6 addresses, the communication limit and syslog. The page works on the
// sheet's copy of the record: read when first shown, written each time it is left.
class CDialogZT622SetupNet : public CZT622SetupPage {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 4612;
    CDialogZT622SetupNet(int32_t version, uint8_t *record, QWidget *parent = nullptr);
    ~CDialogZT622SetupNet() override;
    // Empty text: sixteen zero bytes; otherwise a numeric IPv6 address (no name resolution).
    // On failure out is untouched.
    static bool ParseIPv6Address(const QString &text, uint8_t out[16]);
    // The enabling rule of the page (any page with the same control ids).
    static void UpdateControls(CClimatePage &page);
    void Fill(const uint8_t *) override {}
    void Store(uint8_t *) const override {}

  protected:
    void OnInitDialog() override;
    bool OnKillActive() override;

  private:
    uint8_t *record_;
    std::unique_ptr<Ui::CDialogZT622SetupNet> form_;
};

// "Klimatyzacja": the additional heat exchanger, the pre-cooler, humidity and floor humidification.
class CDialogZT622SetupAC : public CZT622SetupPage {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 584;
    explicit CDialogZT622SetupAC(int32_t version, QWidget *parent = nullptr);
    ~CDialogZT622SetupAC() override;
    void Fill(const uint8_t *record) override;
    void Store(uint8_t *record) const override;

  protected:
    void OnInitDialog() override;

  private:
    void UpdateEnabling();
    std::unique_ptr<Ui::CDialogZT622SetupAC> form_;
};

// An input row: its function list, its "TK"/"TN" radios, its byte and probe-type bit.
struct zt622_setup_input {
    unsigned list, tk, tn;
    int input;
    zt622_setup::input_kind kind;
};

// The measuring inputs of the controller (from version 21) or of its IO module.
class CDialogZT622SetupInputs : public CZT622SetupPage {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 895;
    explicit CDialogZT622SetupInputs(int32_t version, QWidget *parent = nullptr);
    ~CDialogZT622SetupInputs() override;
    void Fill(const uint8_t *record) override;
    void Store(uint8_t *record) const override;

  protected:
    void OnInitDialog() override;
    void DoDataExchange(vqxw::data_exchange &dx) override;

  private:
    std::unique_ptr<Ui::CDialogZT622SetupInputs> form_;
};

class CDialogZT622SetupXIOInputs : public CZT622SetupPage {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 583;
    explicit CDialogZT622SetupXIOInputs(int32_t version, QWidget *parent = nullptr);
    ~CDialogZT622SetupXIOInputs() override;
    void Fill(const uint8_t *record) override;
    void Store(uint8_t *record) const override;

  private:
    std::unique_ptr<Ui::CDialogZT622SetupXIOInputs> form_;
};

// The measuring inputs below version 21: the probes present and their types.
class CDialogZT622SetupInputsOld : public CZT622SetupPage {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 876;
    explicit CDialogZT622SetupInputsOld(int32_t version, QWidget *parent = nullptr);
    ~CDialogZT622SetupInputsOld() override;
    void Fill(const uint8_t *record) override;
    void Store(uint8_t *record) const override;

  protected:
    void OnInitDialog() override;

  private:
    std::unique_ptr<Ui::CDialogZT622SetupInputsOld> form_;
};

// "Przekaźniki": the eight relays' functions and the duty-cycle periods of the functions used.
class CDialogZT622SetupRelays : public CZT622SetupPage {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 582;
    static constexpr int kRelays = 8;
    explicit CDialogZT622SetupRelays(int32_t version, QWidget *parent = nullptr);
    ~CDialogZT622SetupRelays() override;
    void Fill(const uint8_t *record) override;
    void Store(uint8_t *record) const override;
    // The relays' functions as the page holds them (a code without an item as it was read).
    std::array<int32_t, kRelays> Functions() const;
    void UpdatePeriodEdits();

  protected:
    void OnInitDialog() override;

  private:
    std::array<int32_t, kRelays> read_{};
    std::unique_ptr<Ui::CDialogZT622SetupRelays> form_;
};

// The analog outputs of the controller (ten rows) or of the IO module (eight rows).
class CDialogZT622SetupVout : public CZT622SetupPage {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 4600;
    explicit CDialogZT622SetupVout(int32_t version, QWidget *parent = nullptr);
    ~CDialogZT622SetupVout() override;
    void Fill(const uint8_t *record) override;
    void Store(uint8_t *record) const override;

  protected:
    CDialogZT622SetupVout(unsigned template_id, int32_t version, int page, int rows, uint32_t modes,
                          QWidget *parent);
    void OnInitDialog() override;
    const int rows_;
    const uint32_t modes_;
    std::array<int32_t, 10> read_{};

  private:
    std::unique_ptr<Ui::CDialogZT622SetupVout> form_;
};

class CDialogZT622SetupXIOVout : public CDialogZT622SetupVout {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 875;
    explicit CDialogZT622SetupXIOVout(int32_t version, QWidget *parent = nullptr);
    ~CDialogZT622SetupXIOVout() override;

  private:
    std::unique_ptr<Ui::CDialogZT622SetupXIOVout> form_;
};

// "Siłowniki typu otwórz-zamknij": four actuators, their times and the relays that open and
// close them (from the relays page).
class CDialogZT622SetupOCAct : public CZT622SetupPage {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 581;
    CDialogZT622SetupOCAct(int32_t version, const CDialogZT622SetupRelays *relays,
                           QWidget *parent = nullptr);
    ~CDialogZT622SetupOCAct() override;
    void Fill(const uint8_t *record) override;
    void Store(uint8_t *record) const override;
    void UpdateRelayColumns();

  protected:
    void OnInitDialog() override;
    bool OnSetActive() override;

  private:
    std::array<int32_t, 4> Functions() const;
    const CDialogZT622SetupRelays *relays_;
    std::array<int32_t, 4> read_{};
    std::unique_ptr<Ui::CDialogZT622SetupOCAct> form_;
};

// "Siłowniki BELIMO MP": one PP actuator or eight on the MP bus.
class CDialogZT622SetupBMP : public CZT622SetupPage {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 588;
    explicit CDialogZT622SetupBMP(int32_t version, QWidget *parent = nullptr);
    ~CDialogZT622SetupBMP() override;
    void Fill(const uint8_t *record) override;
    void Store(uint8_t *record) const override;

  protected:
    void OnInitDialog() override;

  private:
    void UpdateEnabling();
    std::array<int32_t, 9> read_{};
    QButtonGroup *mode_ = nullptr;
    std::unique_ptr<Ui::CDialogZT622SetupBMP> form_;
};

// "Pomiar CO2/O2": modes, directions, the system mode's controllers, the meter and its
// calibration; "Procedura kalibracyjna" runs the CO2 calibration for the own coefficients.
class CDialogZT622SetupGas : public CZT622SetupPage, public climate_co2_calibration {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 853;
    static constexpr unsigned IDC_CALIBRATE = 2219;
    explicit CDialogZT622SetupGas(int32_t version, QWidget *parent = nullptr);
    ~CDialogZT622SetupGas() override;
    void Fill(const uint8_t *record) override;
    void Store(uint8_t *record) const override;
    void OnCalibrate();

  protected:
    void OnInitDialog() override;

  private:
    void UpdateEnabling();
    std::unique_ptr<Ui::CDialogZT622SetupGas> form_;
};

// "Parametry hali": air speeds, inlet area, evaporation, crop size and unit.
class CDialogZT622SetupHall : public CZT622SetupPage {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 599;
    explicit CDialogZT622SetupHall(int32_t version, QWidget *parent = nullptr);
    ~CDialogZT622SetupHall() override;
    void Fill(const uint8_t *record) override;
    void Store(uint8_t *record) const override;

  protected:
    bool OnApply() override;

  private:
    std::unique_ptr<Ui::CDialogZT622SetupHall> form_;
};

// "Pompa ciepła": mode, functions and the working-point change.
class CDialogZT622SetupHeatPump : public CZT622SetupPage {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 609;
    explicit CDialogZT622SetupHeatPump(int32_t version, QWidget *parent = nullptr);
    ~CDialogZT622SetupHeatPump() override;
    void Fill(const uint8_t *record) override;
    void Store(uint8_t *record) const override;

  private:
    std::unique_ptr<Ui::CDialogZT622SetupHeatPump> form_;
};

// "Centralne podlewanie": the option, the start delay and the four sections.
class CDialogZT622SetupColWater : public CZT622SetupPage {
    Q_OBJECT
  public:
    static constexpr unsigned IDD = 4603;
    explicit CDialogZT622SetupColWater(int32_t version, QWidget *parent = nullptr);
    ~CDialogZT622SetupColWater() override;
    void Fill(const uint8_t *record) override;
    void Store(uint8_t *record) const override;

  protected:
    void OnInitDialog() override;

  private:
    void UpdateEnabling();
    std::unique_ptr<Ui::CDialogZT622SetupColWater> form_;
};

class CDialogZT622Setup : public vqxw::property_sheet {
    Q_OBJECT
  public:
    // The fifteen pages; the sheet shows those its version and the IO module give.
    enum page_t {
        PAGE_GENERIC, PAGE_NET, PAGE_AC, PAGE_INPUTS, PAGE_XIO_INPUTS, PAGE_INPUTS_OLD, PAGE_RELAYS,
        PAGE_VOUT, PAGE_OC_ACT, PAGE_XIO_VOUT, PAGE_BMP, PAGE_GAS, PAGE_HALL, PAGE_HEAT_PUMP,
        PAGE_COL_WATER, PAGE_COUNT
    };
    // The pages shown, in tab order.
    static std::vector<int> PagesShown(int32_t version, bool io_module);

    CDialogZT622Setup(CDeviceGeneric *device, int32_t version, bool io_module,
                      QWidget *parent = nullptr);
    ~CDialogZT622Setup() override;

    int32_t Version() const { return version_; }
    // A page object by its page_t (shown or not).
    CZT622SetupPage *Page(int page) const { return pages_[size_t(page)]; }
    // The tab of a page, -1 when the sheet does not show it.
    int TabOf(int page) const;

    void Fill(const zt622_settings_t &record);
    void Store(zt622_settings_t &record);

  private:
    CDeviceGeneric *device_;
    int32_t version_;
    std::array<uint8_t, ZT622_SETTINGS_SIZE> work_{};
    std::array<CZT622SetupPage *, PAGE_COUNT> pages_{};
    std::vector<std::unique_ptr<CZT622SetupPage>> hidden_;
    std::vector<int> shown_;
};

bool RunZT622SetupSheet(CDeviceGeneric &device, zt622_settings_t &record, bool io_module);
