#include "loggers/zt514_settings.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "controls/client_config.h"
#include "controls/value_cell.h"
#include "loggers/loggers_string_ids.h"
#include "loggers/zt514_device.h"
#include "srvcfg/srvcfg_string_ids.h"

namespace {

// The sections of the image that the change flags stand for: [from, to) and their flag.
struct zt514s_section_t {
    int from, to, flag;
};
constexpr zt514s_section_t kZt514Sections[] = {
    {VQXC_ZT514_S_INTERVAL, VQXC_ZT514_S_SWITCHES1, ZT514S_CHANGED_CONNECTION},
    {VQXC_ZT514_S_SWITCHES1, VQXC_ZT514_S_SWITCHES2, ZT514S_CHANGED_SWITCHES1},
    {VQXC_ZT514_S_SWITCHES2, VQXC_ZT514_S_SWITCHES2 + 12, ZT514S_CHANGED_SWITCHES2},
    {VQXC_ZT514_S_LOGGING, VQXC_ZT514_S_LOW, ZT514S_CHANGED_LOGGING},
    {VQXC_ZT514_S_LOW, VQXC_ZT514_S_RENAME, ZT514S_CHANGED_THRESHOLDS},
    {VQXC_ZT514_S_RENAME, VQXC_ZT514_S_PROXY, ZT514S_CHANGED_NAME},
    {VQXC_ZT514_S_PROXY, VQXC_ZT514_S_GSM, ZT514S_CHANGED_PROXY},
    {VQXC_ZT514_S_GSM, VQXC_ZT514_S_CHANGES, ZT514S_CHANGED_GSM},
};
static_assert(VQXC_ZT514_S_CHANGES - VQXC_ZT514_S_GSM == 337, "the GSM section");
static_assert(VQXC_ZT514_S_RENAME - VQXC_ZT514_S_LOW == 34, "the threshold section");

void zt514s_copy(vqxc_zt514_settings_t &s, int at, const void *from, size_t size)
{
    std::memcpy(s.image + at, from, size);
}

// The threshold ranges by input type and their texts.
struct zt514s_range_t {
    double low, high;
    unsigned message;
};
const zt514s_range_t *zt514s_range(uint8_t type)
{
    using namespace vqxw;
    static const zt514s_range_t ranges[12] = {
        {0, 0, 0},
        {-100, 260, IDS_ZT514CFG_T1_RANGE},
        {-200, 550, IDS_ZT514CFG_T2_RANGE},
        {0, 100, IDS_ZT514CFG_RH_RANGE},
        {-3276.8, 3276.7, IDS_ZT514CFG_HPA_RANGE},
        {-3276.8, 3276.7, IDS_ZT514CFG_PA_RANGE},
        {0.045, 188006, IDS_ZT514CFG_LUX_RANGE},
        {0, 6553.5, IDS_ZT514CFG_RAD_RANGE},
        {0, 6553.5, IDS_ZT514CFG_RAD_RANGE},
        // Up to the largest count shown within 16 bits (3276.7 mm); the text names whole mm.
        {0, kZt514RainBoundMm + 0.7, IDS_ZT514CFG_RAIN_RANGE},
        {0, 100, IDS_ZT514CFG_WIND_RANGE},
        {0, 359, IDS_ZT514CFG_DIR_RANGE},
    };
    return type >= 1 && type <= 11 ? &ranges[type] : nullptr;
}

// Half away from zero, once.
long long zt514s_round(double v) { return static_cast<long long>(v < 0 ? v - 0.5 : v + 0.5); }

} // namespace

uint16_t Zt514SettingsU16(const vqxc_zt514_settings_t &s, int at)
{
    return static_cast<uint16_t>(s.image[at] | (s.image[at + 1] << 8));
}

void Zt514SetSettingsU16(vqxc_zt514_settings_t &s, int at, uint16_t value)
{
    s.image[at] = static_cast<uint8_t>(value);
    s.image[at + 1] = static_cast<uint8_t>(value >> 8);
}

int16_t Zt514Threshold(const vqxc_zt514_settings_t &s, bool high, int input)
{
    return static_cast<int16_t>(
        Zt514SettingsU16(s, (high ? VQXC_ZT514_S_HIGH : VQXC_ZT514_S_LOW) + 2 * input));
}

void Zt514SetThreshold(vqxc_zt514_settings_t &s, bool high, int input, int16_t code)
{
    Zt514SetSettingsU16(s, (high ? VQXC_ZT514_S_HIGH : VQXC_ZT514_S_LOW) + 2 * input,
                        static_cast<uint16_t>(code));
}

QString Zt514SettingsText(const vqxc_zt514_settings_t &s, int at, int width)
{
    const char *p = reinterpret_cast<const char *>(s.image + at);
    return QString::fromUtf8(p, static_cast<qsizetype>(strnlen(p, static_cast<size_t>(width))));
}

void Zt514SetSettingsText(vqxc_zt514_settings_t &s, int at, int width, const QString &text)
{
    std::memset(s.image + at, 0, static_cast<size_t>(width));
    const QByteArray bytes = text.toUtf8();
    qsizetype n = std::min<qsizetype>(bytes.size(), width - 1);
    // Cut on a character boundary: never the first bytes of a character alone.
    while (n > 0 && n < bytes.size() && (static_cast<uint8_t>(bytes[n]) & 0xC0) == 0x80)
        --n;
    std::memcpy(s.image + at, bytes.constData(), static_cast<size_t>(n));
}

int Zt514TextAt(int index) { return VQXC_ZT514_S_TEXTS + ZT514S_TEXT_WIDTH * index; }
int Zt514NumberAt(int index) { return VQXC_ZT514_S_NUMBERS + ZT514S_NUMBER_WIDTH * index; }

void Zt514ExtractSettings(vqxc_zt514_settings_t *settings, const vqxc_zt514_logger_t &r,
                          bool use_pending)
{
    vqxc_zt514_settings_t &s = *settings;
    std::memset(s.image, 0, sizeof s.image);
    if (use_pending) {
        std::memcpy(s.image, r.pending, VQXC_ZT514_SETTINGS_SIZE);
        return;
    }
    Zt514SetSettingsU16(s, VQXC_ZT514_S_INTERVAL, r.interval);
    zt514s_copy(s, VQXC_ZT514_S_SWITCHES1, r.switches1, sizeof r.switches1);
    zt514s_copy(s, VQXC_ZT514_S_SWITCHES2, r.switches2, sizeof r.switches2);
    zt514s_copy(s, VQXC_ZT514_S_LOGGING, r.logging, sizeof r.logging);
    for (int i = 0; i < 8; ++i) {
        Zt514SetThreshold(s, false, i, r.low[i]);
        Zt514SetThreshold(s, true, i, r.high[i]);
    }
    s.image[ZT514S_INPUT_DELAY] = r.alarm_delay;
    s.image[ZT514S_POWER_DELAY] = r.power_alarm_delay;
    s.image[VQXC_ZT514_S_RENAME] = r.rename;
    // The record's field may fill its 32 bytes; the image keeps its last byte zero.
    zt514s_copy(s, VQXC_ZT514_S_NAME, r.current_name, sizeof r.current_name - 1);
    s.image[VQXC_ZT514_S_PROXY] = r.proxy_present;
    zt514s_copy(s, VQXC_ZT514_S_ACCOUNT, r.proxy_account, sizeof r.proxy_account);
    zt514s_copy(s, VQXC_ZT514_S_PASSWORD, r.proxy_password, sizeof r.proxy_password);
    s.image[VQXC_ZT514_S_GSM] = r.gsm;
    zt514s_copy(s, VQXC_ZT514_S_PIN, r.pin, sizeof r.pin);
    for (int i = 0; i < 5; ++i) {
        zt514s_copy(s, Zt514TextAt(i), r.texts[i], sizeof r.texts[i]);
        zt514s_copy(s, Zt514NumberAt(i), r.numbers[i], sizeof r.numbers[i]);
    }
    Zt514SetSettingsU16(s, VQXC_ZT514_S_SERIAL, r.serial);
}

void Zt514CompareSettings(const vqxc_zt514_settings_t &before, vqxc_zt514_settings_t &edited)
{
    for (const zt514s_section_t &section : kZt514Sections)
        if (std::memcmp(before.image + section.from, edited.image + section.from,
                        static_cast<size_t>(section.to - section.from)) != 0)
            edited.image[VQXC_ZT514_S_CHANGES + section.flag] = 1;
}

bool Zt514AnyChange(const vqxc_zt514_settings_t &s)
{
    for (int i = 0; i < 8; ++i)
        if (s.image[VQXC_ZT514_S_CHANGES + i] != 0)
            return true;
    return false;
}

// ---- thresholds ----

QString Zt514ThresholdText(const vqxc_zt514_logger_t &record, uint8_t type, int16_t code)
{
    if (type < 1 || type > 11)
        return {};
    int32_t value = code;
    int decimals = 1;
    if (type == 6) {
        value = static_cast<int32_t>(
            std::min<uint32_t>(Zt514DecodeIlluminance(static_cast<uint16_t>(code)), INT32_MAX));
        decimals = 3;
    } else if (type == 9) {
        value = Zt514RainCountToTenths(record, static_cast<uint16_t>(code));
    } else if (type == 11) {
        decimals = 0;
    }
    std::string shown;
    CStaticTextDisplayState::FormatValue(shown, value, static_cast<uint8_t>(decimals), 6, 35,
                                         false);
    return QString::fromUtf8(shown).trimmed();
}

QString Zt514ThresholdUnit(uint8_t type)
{
    static const char *const units[12] = {"",       "\xC2\xB0" "C", "\xC2\xB0" "C", "%",
                                          "hPa",    "Pa",           "lx",           "W/m2",
                                          "W/m2",   "mm",           "m/s",          "\xC2\xB0"};
    return type <= 11 ? QString::fromUtf8(units[type]) : QString();
}

double Zt514LeadingNumber(const QString &text)
{
    QString t = text;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    static const QRegularExpression number(QStringLiteral("^\\s*([-+]?(\\d+\\.?\\d*|\\.\\d+))"));
    const QRegularExpressionMatch m = number.match(t);
    if (!m.hasMatch())
        return 0;
    bool ok = false;
    const double v = QLocale::c().toDouble(m.captured(1), &ok);
    return ok && std::isfinite(v) ? v : 0;
}

zt514_threshold_t Zt514ThresholdCode(const vqxc_zt514_logger_t &record, uint8_t type,
                                     const QString &text)
{
    zt514_threshold_t out;
    const zt514s_range_t *range = zt514s_range(type);
    if (range == nullptr)
        return out;
    const double v = Zt514LeadingNumber(text);
    // A small tolerance: "3276.7" read as a double must not fall outside 3276.7.
    const double eps = 1e-9;
    if (v < range->low - eps || v > range->high + eps) {
        out.message = range->message;
        out.argument = type == 9 ? kZt514RainBoundMm : 0;
        return out;
    }
    long long code = 0;
    switch (type) {
    case 6: code = Zt514EncodeIlluminance(static_cast<uint32_t>(v * 1000.0)); break;
    case 9: code = Zt514RainTenthsToCount(record, static_cast<int>(zt514s_round(v * 10.0))); break;
    case 11: code = static_cast<long long>(v < 0 ? v - 0.05 : v + 0.05); break;
    default: code = zt514s_round(v * 10.0); break;
    }
    out.ok = true;
    out.code = static_cast<int16_t>(static_cast<uint16_t>(code));
    return out;
}

// ---- text checks ----

bool Zt514WholeNumber(const QString &text, long long *value)
{
    static const QRegularExpression whole(QStringLiteral("^\\s*([-+]?\\d{1,12})\\s*$"));
    const QRegularExpressionMatch m = whole.match(text);
    if (!m.hasMatch())
        return false;
    *value = m.captured(1).toLongLong();
    return true;
}

bool Zt514FitsField(const QString &text, int width) { return text.toUtf8().size() < width; }

unsigned Zt514NameRefusal(const QString &name)
{
    if (name.size() >= 32 || !Zt514FitsField(name, ZT514S_NAME_WIDTH))
        return vqxw::IDS_ZT514CFG_NAME_LONG;
    for (const QChar c : name)
        if (QStringLiteral(":;/\\`'\"|").contains(c))
            return vqxw::IDS_SRVCFG_NAME_CHARACTERS;
    return 0;
}

unsigned Zt514PinRefusal(const QString &pin)
{
    if (pin.isEmpty() || pin == QLatin1String(kZt514SecretPlaceholder))
        return 0;
    static const QRegularExpression digits(QStringLiteral("^\\d{4,5}$"));
    return digits.match(pin).hasMatch() ? 0 : vqxw::IDS_ZT514CFG_PIN;
}

unsigned Zt514AddressRefusal(const QString &address)
{
    static const QRegularExpression dotted(QStringLiteral("^[\\d.]+$"));
    if (!dotted.match(address).hasMatch())
        return 0; // a host name, or empty
    const QStringList octets = address.split(QLatin1Char('.'));
    if (octets.size() != 4)
        return vqxw::IDS_ZT514CFG_ADDRESS;
    for (const QString &o : octets) {
        if (o.isEmpty() || o.size() > 3 || o.toInt() > 255)
            return vqxw::IDS_ZT514CFG_ADDRESS;
    }
    return 0;
}

unsigned Zt514PortRefusal(const QString &port)
{
    if (port.isEmpty())
        return 0;
    static const QRegularExpression digits(QStringLiteral("^\\d{1,5}$"));
    if (!digits.match(port).hasMatch())
        return vqxw::IDS_ZT514CFG_PORT_RANGE;
    const int n = port.toInt();
    return n >= 1 && n <= 65535 ? 0 : vqxw::IDS_ZT514CFG_PORT_RANGE;
}

unsigned Zt514OperatorCodeRefusal(const QString &code)
{
    if (code.size() > kZt514OperatorCodeMax)
        return vqxw::IDS_ZT514CFG_CODE_LONG;
    static const QRegularExpression allowed(QStringLiteral("^[0-9*#+]+$"));
    return allowed.match(code).hasMatch() ? 0 : vqxw::IDS_ZT514CFG_CODE_CHARS;
}

vqxc_zt514_ussd_t Zt514UssdRequest(uint16_t logger, const QString &code)
{
    vqxc_zt514_ussd_t r;
    std::memset(&r, 0, sizeof r);
    r.serial = logger;
    const QByteArray bytes = code.toLatin1();
    std::memcpy(r.code, bytes.constData(),
                std::min<size_t>(static_cast<size_t>(bytes.size()), sizeof r.code - 1));
    return r;
}

// ---- the operator table ----

std::vector<zt514_operator_t> Zt514BuiltInOperators()
{
    const auto row = [](const char *name, const char *smsc, const char *apn, const char *user,
                        const char *password) {
        return zt514_operator_t{QString::fromUtf8(name), QString::fromUtf8(smsc),
                                QString::fromUtf8(apn), QString::fromUtf8(user),
                                QString::fromUtf8(password)};
    };
    return {
        row("PL - Cyfrowy Polsat", "+48699050340", "internet.cp ", "", ""),
        row("PL - heyah", "+48602951111", "internet", "heyahgsm", "heyahgsm"),
        row("PL - Lycamobile", "+48729200111", "", "", ""),
        row("PL - mBank mobile", "+48601000310", "mbank.plus.pl", "", ""),
        row("PL - Mobilking", "+48882883884", "wapMOBILKING", "mobilking", "mobilking"),
        row("PL - Orange", "+48501200777", "internet", "internet", "internet"),
        row("PL - Play", "+48790998250", "internet", "", ""),
        row("PL - Plus", "+48601000310", "internet", "internet", "internet"),
        row("PL - T-Mobile", "+48602951111", "internet", "", ""),
        row("PL - Virgin Mobile", "+48790998250", "internet", "", ""),
        row("PL - wRodzinie", "+48881101010", "", "", ""),
    };
}

std::vector<zt514_operator_t> Zt514Operators()
{
    std::vector<zt514_operator_t> rows;
    const CClientConfig *config = GetClientConfig();
    if (config != nullptr) {
        // "zt514/operator1", "zt514/operator2", ... up to the first one missing.
        for (int k = 1; k <= 64; ++k) {
            const std::string path = "zt514/operator" + std::to_string(k);
            const auto value = [&](const char *key) {
                const char *v = cfg_get_value_at(config->Tree(), path.c_str(), key);
                return v != nullptr ? QString::fromUtf8(v) : QString();
            };
            if (cfg_get_value_at(config->Tree(), path.c_str(), "name") == nullptr)
                break;
            rows.push_back({value("name"), value("smsc"), value("apn"), value("user"),
                            value("password")});
        }
    }
    return rows.empty() ? Zt514BuiltInOperators() : rows;
}

QString Zt514RelayHost()
{
    const CClientConfig *config = GetClientConfig();
    const char *host =
        config != nullptr ? cfg_get_value_at(config->Tree(), "zt514", "relay-host") : nullptr;
    return host != nullptr && *host != '\0' ? QString::fromUtf8(host)
                                            : QStringLiteral("relay.tovran.pl");
}
