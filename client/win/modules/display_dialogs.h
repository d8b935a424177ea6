// The display boards' settings dialogs (ASC105, DWK, ZT140 and ZT145: the list of variables a
// board shows in turn, with the ASC105's and the DWK's display attributes and the ZT145's
// change period and brightness), their variable choice, and the C-Power50 road-weather
// display's configuration (the variable of each of its five lines). The device objects
// (device/display_device.h, device/single_view_devices.h) read the settings, run these through
// their slots and write what OK left.
//
// The ASC105 and DWK lists reach the dialogs in their wire form (little-endian: a 16-bit count,
// per entry the name as a string of a 32-bit length counting the terminating zero, then the
// attributes: three 32-bit codes for the ASC105, two bytes for the DWK), decoded and encoded
// here; a list that does not decode whole is not edited.
//
// The user-interface thread only.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "device/display_device.h"
#include "device/single_view_devices.h"
#include "ui/dialog.h"

class CSite;
class QTreeWidget;
namespace Ui {
class CDisplaySettingsForm;
class CDisplayVarSelectForm;
class CDialogCPower50Cfg;
}

// The boards.
enum class display_board_t { asc105, dwk, zt140, zt145 };

// The longest variable name an entry holds (its field is 256 bytes with the zero).
constexpr int DISPLAY_NAME_MAX = 255;

// One shown variable: its name and its attributes (ASC105: speed, colour, font; DWK: font
// type, effect; none for the ZT140 and ZT145).
struct display_entry_t {
    std::string name;
    uint32_t attr[3] = {0, 0, 0};
};
// The attribute defaults of a new entry.
display_entry_t DisplayNewEntry(display_board_t board);

// The ASC105 and DWK list's wire form, decoded (nullopt: not a whole list, a name without its
// zero or longer than an entry holds) and encoded.
std::optional<std::vector<display_entry_t>> DisplayListDecode(display_board_t board,
                                                              const QByteArray &bytes);
QByteArray DisplayListEncode(display_board_t board, const std::vector<display_entry_t> &list);

// The ZT145's period and brightness as typed: checked on the whole number (nothing narrowed
// before its check). 0 when both hold, else the message of the first that does not.
unsigned Zt145SettingsCheck(const QString &period, const QString &brightness, uint16_t *period_out,
                            uint8_t *brightness_out);

// An attribute box's items: text and code.
struct display_choice_t {
    const char8_t *text;
    uint32_t code;
};
// ASC105 speeds, colours, fonts; DWK font types, effects.
const std::vector<display_choice_t> &DisplayChoices(unsigned box, display_board_t board);
// The item an attribute box selects for a stored code (-1: none).
int DisplayChoiceIndex(unsigned box, display_board_t board, uint32_t code);

// The site's variables in table order (name, display text); empty without a table.
using display_vars_t = std::vector<std::pair<std::string, QString>>;
display_vars_t DisplaySiteVariables(CSite *site);

// The variable choice (CDialogASC105VarSelect 624, CDialogDWKVarSelect 737,
// CDialogZT140VarSelect 864 by the board).
class CDialogDisplayVarSelect : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDC_VARIABLE = 2397;
    static constexpr unsigned IDC_SPEED = 2676;
    static constexpr unsigned IDC_COLOUR = 2677;
    static constexpr unsigned IDC_FONT = 2678;
    static constexpr unsigned IDC_EFFECT = 2679;

    CDialogDisplayVarSelect(display_board_t board, const display_vars_t &vars,
                            QWidget *parent = nullptr);
    ~CDialogDisplayVarSelect() override;

    // In: the entry's values; after IDOK: the chosen ones.
    display_entry_t m_entry;

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    display_board_t board_;
    const display_vars_t &vars_;
    std::unique_ptr<Ui::CDisplayVarSelectForm> form_;
};
class CDialogASC105VarSelect : public CDialogDisplayVarSelect {
public:
    static constexpr unsigned IDD = 624;
    CDialogASC105VarSelect(const display_vars_t &vars, QWidget *parent = nullptr)
        : CDialogDisplayVarSelect(display_board_t::asc105, vars, parent) {}
};
class CDialogDWKVarSelect : public CDialogDisplayVarSelect {
public:
    static constexpr unsigned IDD = 737;
    CDialogDWKVarSelect(const display_vars_t &vars, QWidget *parent = nullptr)
        : CDialogDisplayVarSelect(display_board_t::dwk, vars, parent) {}
};
class CDialogZT140VarSelect : public CDialogDisplayVarSelect {
public:
    static constexpr unsigned IDD = 864;
    CDialogZT140VarSelect(const display_vars_t &vars, QWidget *parent = nullptr)
        : CDialogDisplayVarSelect(display_board_t::zt140, vars, parent) {}
};

// The settings dialog of a board (CDialogASC105Settings 623, CDialogDWKSettings 736,
// CDialogZT140Settings 863, CDialogZT145Settings 3148): edits the caller's list in place.
class CDialogASC105Settings : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 623;
    static constexpr unsigned IDC_LIST = 2399;
    static constexpr unsigned IDC_ADD = 1702;
    static constexpr unsigned IDC_EDIT = 1703;
    static constexpr unsigned IDC_DELETE = 1704;
    static constexpr unsigned IDC_PERIOD = 3596;
    static constexpr unsigned IDC_BRIGHTNESS = 3597;

    // vars: the site's variables (DisplaySiteVariables); site: for the rows' display names
    // (null: the names themselves).
    CDialogASC105Settings(CSite *site, const QString &title, std::vector<display_entry_t> &list,
                          display_vars_t vars, QWidget *parent = nullptr)
        : CDialogASC105Settings(display_board_t::asc105, IDD, site, title, list, std::move(vars),
                                parent) {}
    ~CDialogASC105Settings() override;

    // The list control filled with the entries' display names in list order, each row's data
    // its entry's index.
    static void FillList(QTreeWidget *list, const std::vector<display_entry_t> &entries,
                         CSite *site);

    // ZT145: the period and brightness (in: shown; after IDOK: the checked values).
    uint16_t m_period = 0;
    uint8_t m_brightness = 0;

protected:
    CDialogASC105Settings(display_board_t board, unsigned template_id, CSite *site,
                          const QString &title, std::vector<display_entry_t> &list,
                          display_vars_t vars, QWidget *parent);
    void OnInitDialog() override;
    void OnOK() override;

private:
    void OnAdd();
    void OnEdit();
    void OnDelete();
    // The variable dialog run on an entry: true on OK (the entry changed).
    bool RunVarSelect(display_entry_t &entry);
    int Selected() const;

    display_board_t board_;
    CSite *site_;
    std::vector<display_entry_t> &list_;
    display_vars_t vars_;
    std::unique_ptr<Ui::CDisplaySettingsForm> form_;
};
class CDialogDWKSettings : public CDialogASC105Settings {
public:
    static constexpr unsigned IDD = 736;
    CDialogDWKSettings(CSite *site, const QString &title, std::vector<display_entry_t> &list,
                       display_vars_t vars, QWidget *parent = nullptr)
        : CDialogASC105Settings(display_board_t::dwk, IDD, site, title, list, std::move(vars),
                                parent) {}
};
class CDialogZT140Settings : public CDialogASC105Settings {
public:
    static constexpr unsigned IDD = 863;
    CDialogZT140Settings(CSite *site, const QString &title, std::vector<display_entry_t> &list,
                         display_vars_t vars, QWidget *parent = nullptr)
        : CDialogASC105Settings(display_board_t::zt140, IDD, site, title, list, std::move(vars),
                                parent) {}
};
class CDialogZT145Settings : public CDialogASC105Settings {
public:
    static constexpr unsigned IDD = 3148;
    CDialogZT145Settings(CSite *site, const QString &title, std::vector<display_entry_t> &list,
                         display_vars_t vars, QWidget *parent = nullptr)
        : CDialogASC105Settings(display_board_t::zt145, IDD, site, title, list, std::move(vars),
                                parent) {}
};

// The C-Power50's configuration: five lines, each a server variable.
class CDialogCPower50Cfg : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 5459;
    static constexpr unsigned IDC_FIRST = 3902; // .. 3906

    CDialogCPower50Cfg(const vqxc_cpower50_settings_t &settings, display_vars_t vars,
                       QWidget *parent = nullptr);
    ~CDialogCPower50Cfg() override;

    // The record's copy (after IDOK: the chosen names).
    vqxc_cpower50_settings_t m_settings{};

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    display_vars_t vars_;
    std::vector<std::string> names_;
    std::unique_ptr<Ui::CDialogCPower50Cfg> form_;
};

// The openers of the device objects' slots: true on OK, the list or record to write.
bool RunAsc105SettingsDialog(QWidget *parent, CSite *site, QByteArray &list);
bool RunDwkSettingsDialog(QWidget *parent, CSite *site, QByteArray &list);
bool RunZt140SettingsDialog(QWidget *parent, CSite *site, display_board_form_t &form);
bool RunZt145SettingsDialog(QWidget *parent, CSite *site, display_board_form_t &form);
bool RunCPower50SettingsDialog(QWidget *parent, CSite *site, vqxc_cpower50_settings_t &settings);
