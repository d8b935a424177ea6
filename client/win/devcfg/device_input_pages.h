// The model pages of the maker's devices whose channels the operator switches on and names:
// the inputs of the ZT416, ZT420, ZT428, ZT434, ZT654, ZT681 and ZT684 and the relay outputs of
// the ZT821. All eight share one shape: an optional bus address, per channel an active flag
// ("active<k>", 1 or 0) and a name ("input<k>"), and on some a page option ("enable_av",
// "time_utc", "comm_mode"). A kind table row gives what sets each page apart; the form
// (named_inputs_form_t) loads the device key set, finds a refused name and writes the keys in
// the engine's order; the page class is its thin view.
//
// Control ids of every form: the address 1400 (ZT428: its check box 1401 and label 1402), the
// address group 1403, the channel group 1404, per channel row r the active box 1410+r and the
// name edit 1430+r, the page option 1450 (a check box, or the radio buttons 1450 and 1451).
#pragma once

#include <QString>
#include <array>

#include "devcfg/device_page.h"

class CConfigTree;

// What sets one page of the family apart.
struct named_inputs_kind_t {
    enum address_t { no_address, modbus_address, optional_address };
    enum option_t { no_option, enable_av, time_utc, comm_mode };
    unsigned first;          // the number of the first channel (its keys' k)
    unsigned count;          // the channels, numbered first..first+count-1
    bool active;             // the channels have active flags
    address_t address;       // modbus: 1..247 (default 1); optional: 1..99 or 0 for none
    option_t option;
    bool quote_only;         // a name is refused only for a quotation mark (else the name set)
    unsigned default_name;   // the text id of a missing name, "... %u" with k
    unsigned first_default;  // the text id of the first channel's missing name (0: as the others)
    bool bold_address;       // the address group's caption in bold
    bool bold_channels;      // the channel group's caption in bold
};

// Shows the caption of the page's group box group_id in bold, its controls in normal weight.
void DeviceBoldGroupCaption(QWidget *page, unsigned group_id);

// The kinds of the family, by their page's form id (null for another id).
const named_inputs_kind_t *NamedInputsKind(unsigned form_id);

// Whether a channel name is accepted: not empty and without a quotation mark, and with
// quote_only false none of : ; / \ ` ' | either. Blanks are not trimmed.
bool DeviceChannelNameValid(const QString &name, bool quote_only);

struct named_inputs_form_t {
    static constexpr unsigned kMaxChannels = 16;

    explicit named_inputs_form_t(const named_inputs_kind_t &kind) : kind_(&kind) {}

    unsigned address = 1;
    bool define_address = false; // optional address only
    std::array<bool, kMaxChannels> active{};
    std::array<QString, kMaxChannels> names{};
    int option = 0; // "enable_av" 1/0, or the radio index of "time_utc" / "comm_mode"

    const named_inputs_kind_t &Kind() const { return *kind_; }
    void Load(const CConfigTree &keys);
    // The row of the first refused name, -1 when all pass.
    int RefusedName() const;
    // Writes the keys in order; false when the tree refused one (its box shown), the keys
    // written before it staying.
    bool Apply(CConfigTree &keys) const;

private:
    const named_inputs_kind_t *kind_;
};

// The page base of the family: loads the form when the page is made, exchanges it with the
// form's controls, and refuses a bad name with message 5104 naming the channel.
class CDialogConfigDeviceNamedInputs : public CDialogConfigDeviceCommon {
    Q_OBJECT
public:
    CDialogConfigDeviceNamedInputs(unsigned form_id, CDialogConfigDevice &sheet);
    ~CDialogConfigDeviceNamedInputs() override;
    bool Apply() override;
    named_inputs_form_t m_form;

protected:
    // The derived page sets up its form's controls first, then calls this.
    void ConnectControls();
    void DoDataExchange(vqxw::data_exchange &dx) override;
    void OnInitDialog() override;

private:
    void EnableAddress();
};

class CDialogConfigDeviceZT416 : public CDialogConfigDeviceNamedInputs {
public:
    static constexpr unsigned IDD = 300;
    explicit CDialogConfigDeviceZT416(CDialogConfigDevice &sheet);
};
class CDialogConfigDeviceZT420 : public CDialogConfigDeviceNamedInputs {
public:
    static constexpr unsigned IDD = 536;
    explicit CDialogConfigDeviceZT420(CDialogConfigDevice &sheet);
};
class CDialogConfigDeviceZT434 : public CDialogConfigDeviceNamedInputs {
public:
    static constexpr unsigned IDD = 549;
    explicit CDialogConfigDeviceZT434(CDialogConfigDevice &sheet);
};
class CDialogConfigDeviceZT428 : public CDialogConfigDeviceNamedInputs {
public:
    static constexpr unsigned IDD = 287;
    explicit CDialogConfigDeviceZT428(CDialogConfigDevice &sheet);
};
class CDialogConfigDeviceZT654 : public CDialogConfigDeviceNamedInputs {
public:
    static constexpr unsigned IDD = 551;
    explicit CDialogConfigDeviceZT654(CDialogConfigDevice &sheet);
};
class CDialogConfigDeviceZT681 : public CDialogConfigDeviceNamedInputs {
public:
    static constexpr unsigned IDD = 280;
    explicit CDialogConfigDeviceZT681(CDialogConfigDevice &sheet);
};
class CDialogConfigDeviceZT684 : public CDialogConfigDeviceNamedInputs {
public:
    static constexpr unsigned IDD = 357;
    explicit CDialogConfigDeviceZT684(CDialogConfigDevice &sheet);
};
class CDialogConfigDeviceZT821 : public CDialogConfigDeviceNamedInputs {
public:
    static constexpr unsigned IDD = 596;
    explicit CDialogConfigDeviceZT821(CDialogConfigDevice &sheet);
};

// The pages' registration with the device sheet (devcfg_register.cpp).
void DeviceRegisterInputPages();
