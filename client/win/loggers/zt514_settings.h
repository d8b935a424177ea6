// The rules of a ZT514 logger's settings without widgets: the 540-byte settings image
// (records/zt514_record.h) read and written by its fields, the settings assembled from a logger
// record, the per-section change flags, the threshold coding of the alarm page, the checks of
// the pages' texts (names, PIN, addresses, ports, operator codes, field widths) and the operator
// table of the GSM page, which the client's settings may replace ("zt514/operator<n>" sections
// with the keys name, smsc, apn, user and password; "zt514/relay-host" the relay's host name).
//
// Texts are UTF-8 in the image; a text copied in is cut on a character boundary to its field's
// width less one and the rest of the field is zero. The pages refuse texts that do not fit
// before they are copied, so nothing is cut behind the user's back.
//
// Secrets (SIM PIN, APN password, relay password) come from the engine as its placeholder
// "****" when set: written back unchanged, the engine keeps the logger's value.
//
// Pure functions; no locks.
#pragma once

#include <QString>

#include <cstdint>
#include <vector>

#include "records/zt514_record.h"

// Places of the image's flags and fields beyond the record header's section offsets.
enum : int {
    ZT514S_SIGNAL = VQXC_ZT514_S_SWITCHES1,           // 8: alarm signalling of inputs 1-8
    ZT514S_POWER_SIGNAL = VQXC_ZT514_S_SWITCHES1 + 8, // power-loss signalling
    ZT514S_SMS = VQXC_ZT514_S_SWITCHES1 + 9,          // 4: SMS to numbers 1-4
    ZT514S_LOGGING_ON = VQXC_ZT514_S_SWITCHES1 + 13,
    ZT514S_PROXY_ON = VQXC_ZT514_S_SWITCHES1 + 14,
    ZT514S_ENERGY = VQXC_ZT514_S_SWITCHES1 + 15,
    ZT514S_STORE_DP = VQXC_ZT514_S_SWITCHES2,         // then WM, ENT
    ZT514S_RAIN_02 = VQXC_ZT514_S_SWITCHES2 + 3,
    ZT514S_ACTIVE = VQXC_ZT514_S_SWITCHES2 + 4,       // 8: inputs 1-8 measured
    ZT514S_LOG_PERIOD = VQXC_ZT514_S_LOGGING,
    ZT514S_MEAS_PERIOD = VQXC_ZT514_S_LOGGING + 1,
    ZT514S_INPUT_DELAY = VQXC_ZT514_S_DELAYS,
    ZT514S_POWER_DELAY = VQXC_ZT514_S_DELAYS + 1,
};

// The widths of the text fields (bytes, the terminating zero included).
enum : int {
    ZT514S_NAME_WIDTH = 32,
    ZT514S_ACCOUNT_WIDTH = 6,
    ZT514S_PASSWORD_WIDTH = 24,
    ZT514S_PIN_WIDTH = 6,
    ZT514S_TEXT_WIDTH = 50,
    ZT514S_NUMBER_WIDTH = 16,
};
// The five 50-byte texts and the five 16-byte numbers by their index.
enum : int { ZT514S_APN, ZT514S_APN_USER, ZT514S_APN_PASSWORD, ZT514S_SERVER, ZT514S_PORT };
enum : int { ZT514S_SMSC, ZT514S_SMS1 };

// The change flags in their order.
enum : int {
    ZT514S_CHANGED_NAME,
    ZT514S_CHANGED_PROXY,
    ZT514S_CHANGED_GSM,
    ZT514S_CHANGED_CONNECTION,
    ZT514S_CHANGED_SWITCHES1,
    ZT514S_CHANGED_SWITCHES2,
    ZT514S_CHANGED_LOGGING,
    ZT514S_CHANGED_THRESHOLDS,
};

// The engine's stand-in for a secret that is set.
inline constexpr const char *kZt514SecretPlaceholder = "****";

uint16_t Zt514SettingsU16(const vqxc_zt514_settings_t &s, int at);
void Zt514SetSettingsU16(vqxc_zt514_settings_t &s, int at, uint16_t value);
int16_t Zt514Threshold(const vqxc_zt514_settings_t &s, bool high, int input);
void Zt514SetThreshold(vqxc_zt514_settings_t &s, bool high, int input, int16_t code);
// A text field at that place and width: read up to its first zero; written zero-filled.
QString Zt514SettingsText(const vqxc_zt514_settings_t &s, int at, int width);
void Zt514SetSettingsText(vqxc_zt514_settings_t &s, int at, int width, const QString &text);
int Zt514TextAt(int index);   // the place of text 0..4
int Zt514NumberAt(int index); // the place of number 0..4

// The settings of a logger: its pending copy unchanged (flags as stored), or assembled from its
// current settings with the change flags clear.
void Zt514ExtractSettings(vqxc_zt514_settings_t *settings, const vqxc_zt514_logger_t &record,
                          bool use_pending);
// Sets the change flag of every section in which edited differs from before.
void Zt514CompareSettings(const vqxc_zt514_settings_t &before, vqxc_zt514_settings_t &edited);
bool Zt514AnyChange(const vqxc_zt514_settings_t &s);

// ---- the alarm page's thresholds ----

// A threshold of an input type as the page shows it (no unit); "" for a type outside 1..11.
QString Zt514ThresholdText(const vqxc_zt514_logger_t &record, uint8_t type, int16_t code);
// The unit label of a type ("" outside 1..11).
QString Zt514ThresholdUnit(uint8_t type);
// The whole millimetres of the rain threshold's bound (3276.7 mm are taken): the count it is
// stored as is shown again as tenths of a millimetre within 16 bits.
constexpr int kZt514RainBoundMm = 3276;
struct zt514_threshold_t {
    bool ok = false;
    int16_t code = 0;
    unsigned message = 0; // the refusal's text (0: none)
    int argument = 0;     // its number, when it has one
};
// The code of a typed threshold ("," read as "."): its range is checked whether the input is
// measured or not (a value out of range would wrap in 16 bits), then coded by type.
zt514_threshold_t Zt514ThresholdCode(const vqxc_zt514_logger_t &record, uint8_t type,
                                     const QString &text);

// ---- text checks ----

// The number at the start of a text (blanks allowed before it), "," as "."; 0 when none.
double Zt514LeadingNumber(const QString &text);
// A whole number typed in an edit (blanks around allowed); false when the text is none.
bool Zt514WholeNumber(const QString &text, long long *value);
// Whether a text fits a field of that width (its UTF-8 bytes below the width).
bool Zt514FitsField(const QString &text, int width);
// The name page's refusal of a trimmed name (0: taken): too long, a forbidden character.
unsigned Zt514NameRefusal(const QString &name);
// The PIN's refusal (0: taken): empty, the engine's placeholder or 4 to 5 digits.
unsigned Zt514PinRefusal(const QString &pin);
// A server address made only of digits and dots must be four octets of 0..255 (0: taken).
unsigned Zt514AddressRefusal(const QString &address);
// A port: empty, or a number of 1..65535 (0: taken).
unsigned Zt514PortRefusal(const QString &port);
// The operator code: 1 to 29 characters (the engine's field) of digits, "*", "#" and "+".
constexpr int kZt514OperatorCodeMax = 29;
unsigned Zt514OperatorCodeRefusal(const QString &code);
// The request of function 19: the logger number and the code, zero-filled.
vqxc_zt514_ussd_t Zt514UssdRequest(uint16_t logger, const QString &code);

// ---- the operator table ----

struct zt514_operator_t {
    QString name, smsc, apn, user, password;
};
// The built-in rows in the page's order.
std::vector<zt514_operator_t> Zt514BuiltInOperators();
// The rows of the client's settings when they have any, else the built-in ones.
std::vector<zt514_operator_t> Zt514Operators();
// The relay's host name the server page fills in, and its port.
QString Zt514RelayHost();
inline constexpr const char *kZt514RelayPort = "19522";
