// GSM status words, their texts and the channel-free answer parsers (see gsm_status.h).
#include "gsm/gsm_status.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "common/convert.h"

namespace {

struct gsm_text_row {
    uint16_t number;
    const char *text;
};

// Each table sorted by number: looked up by binary search.
const gsm_text_row gsm_generic_texts[] = {
    {1, "UNKNOWN"},           {2, "UNKNOWN_ANSWER"},    {3, "GENERIC_ERROR"},
    {4, "NO_CARRIER"},        {5, "BUSY"},              {6, "NO_DIALTONE"},
    {7, "NO_ANSWER"},         {8, "HW_NOT_READY"},      {9, "TIMEOUT"},
    {10, "REG_TIMEOUT"},      {11, "DATA_LINK_TIMEOUT"}, {12, "DATA_XFER_TIMEOUT"},
    {13, "INVALID_STATE"},    {14, "INVALID_FIRMWARE"},
};

const gsm_text_row gsm_cme_texts[] = {
    {0, "PHONE_FAILURE"},
    {1, "NO_CONNECTION_TO_PHONE"},
    {2, "TX_LINK_RESERVED"},
    {3, "OPERATION_NOT_ALLOWED"},
    {4, "OPERATION_NOT_SUPPORTED"},
    {5, "PH_SIM_PIN_REQUIRED"},
    {6, "PH_FSIM_PIN_REQUIRED"},
    {7, "PH_FSIM_PUK_REQUIRED"},
    {10, "SIM_NOT_INSERTED"},
    {11, "SIM_PIN_REQUIRED"},
    {12, "SIM_PUK_REQUIRED"},
    {13, "SIM_FAILURE"},
    {14, "SIM_BUSY"},
    {15, "SIM_WRONG"},
    {16, "INCORRECT_PASSWORD"},
    {17, "SIM_PIN2_REQUIRED"},
    {18, "SIM_PUK2_REQUIRED"},
    {20, "MEMORY_FULL"},
    {21, "INVALID_INDEX"},
    {22, "NOT_FOUND"},
    {23, "MEMORY_FAILURE"},
    {24, "TEXT_STRING_TOO_LONG"},
    {25, "INVALID_CHAR_IN_TEXT_STRING"},
    {26, "DIAL_STRING_TOO_LONG"},
    {27, "INVALID_CHAR_IN_DIAL_STRING"},
    {30, "NO_NETWORK_SERVICE"},
    {31, "NETWORK_TIMEOUT"},
    {32, "NETWORK_NOT_ALLOWED"},
    {40, "NET_PIN_REQUIRED"},
    {41, "NET_PUK_REQUIRED"},
    {42, "NETSUB_PIN_REQUIRED"},
    {43, "NETSUB_PUK_REQUIRED"},
    {44, "SP_PIN_REQUIRED"},
    {45, "SP_PUK_REQUIRED"},
    {46, "CORP_PIN_REQUIRED"},
    {47, "CORP_PUK_REQUIRED"},
    {99, "RESOURCE_LIMITATION"},
    {100, "UNKNOWN"},
    {103, "ILLEGAL_MS"},
    {106, "ILLEGAL_ME"},
    {107, "GPRS_SERVICES_NOT_ALLOWED"},
    {111, "PLMN_NOT_ALLOWED"},
    {112, "LOCATION_AREA_NOT_ALLOWED"},
    {113, "ROAMING_NOT_ALLOWED"},
    {132, "SERVICE_OPTION_NOT_ALLOWED"},
    {133, "SERVICE_OPTION_NOT_SUBSCRIBED"},
    {134, "SERVICE_OPTION_OUT_OF_ORDER"},
    {148, "UNSPECIFIED_GPRS_ERROR"},
    {149, "PDP_AUTHENTICATION_FAILURE"},
    {150, "INVALID_MOBILE_CLASS"},
    {151, "OPERATION_ERROR_BARRED_FIX_DIAL_ONLY"},
    {160, "DNS_ERROR_RESOLVE_FAILED"},
    {161, "SOCKET_ERROR_OPEN_FAILED"},
    {512, "CALL_BARRED_BY_BLACKLIST"},
    {513, "PHONE_LINK_RESERVED"},
    {514, "INVALID_DIAL_STRING"},
    {515, "PHONE_BUSY"},
    {550, "PH_SIM_PUK_REQUIRED"},
    {551, "NTF_SIM_PIN_REQUIRED"},
    {552, "NTF_SIM_PUK_REQUIRED"},
    {553, "PH_NET_PIN_REQUIRED"},
    {554, "PH_NET_PUK_REQUIRED"},
    {555, "PH_SP_PIN_REQUIRED"},
    {556, "PH_SP_PUK_REQUIRED"},
    {1000, "SIM_BLOCKED"},
    {1001, "INVALID_PIN"},
    {1002, "INVALID_PUK"},
};
static_assert(std::size(gsm_cme_texts) == 67, "the +CME table has 67 rows");

const gsm_text_row gsm_cms_texts[] = {
    {0, "OK"},
    {1, "UNASSIGNED_NUMBER"},
    {8, "OPERATOR_DETERMINED_BARRING"},
    {10, "CALL_BARRED"},
    {21, "TRANSFER_REJECTED"},
    {27, "DETINATION_OUT_OF_SERVICE"},
    {28, "UNIDENTIFIED_SUBSCRIBER"},
    {29, "FACILITY_REJECTED"},
    {30, "UNKNOWN_SUBSCRIBER"},
    {38, "NETWORK_OUT_OF_ORDER"},
    {41, "TEMPORARY_FAILURE"},
    {42, "CONGESTION"},
    {47, "RESOURCES_UNAVAILABLE"},
    {50, "FACILITY_NOT_SUBSCRIBED"},
    {69, "FACILITY_NOT_IMPLEMENTED"},
    {81, "INVALID_SMS_TRANSFER_REF_VALUE"},
    {95, "INVALID_MESSAGE"},
    {96, "INVALID_MANDATORY_INFORMATION"},
    {97, "MESSAGE_TYPE_NOT_IMPLEMENTED"},
    {98, "MESSAGE_NOT_COMPATIBLE"},
    {99, "INFORMATION_ELEMENT_NOT_IMPLEMENTED"},
    {111, "PROTOCOL_ERROR"},
    {127, "INTERNETWORKING_ERROR"},
    {128, "TELEMATIC_INTERNETWORKING_NOT_SUPPORTED"},
    {129, "SM_TYPE_0_NOT_SUPPORTED"},
    {130, "CANNOT_REPLACE_SM"},
    {143, "UNSPECIFIED_TP_PID_ERROR"},
    {144, "DCS_NOT_SUPPORTED"},
    {145, "MESSAGE_CLASS_NOT_SUPPORTED"},
    {159, "UNSPECIFIED_TP_DCS_ERROR"},
    {160, "COMMAND_CANNOT_BE_ACTIONED"},
    {161, "COMMAND_UNSUPPORTED"},
    {175, "UNSPECIFIED_TP_COMMAND_ERROR"},
    {176, "TPDU_NOT_SUPPORTED"},
    {192, "SC_BUSY"},
    {193, "NO_SC_SUBSCRIPTION"},
    {194, "SC_SYSTEM_FAILURE"},
    {195, "INVALID_SME_ADDRESS"},
    {196, "DESTINATION_SME_BARRED"},
    {197, "SM_REJECTED_DUPLICATE_SM"},
    {198, "TP_VPF_NOT_SUPPORTED"},
    {199, "TP_VP_NOT_SUPPORTED"},
    {208, "SIM_SMS_STORAGE_FULL"},
    {209, "NO_SMS_STORAGE_IN_SIM"},
    {210, "ERROR_IN_MS"},
    {211, "MEMORY_CAPACITY_EXCEEDED"},
    {212, "SIM_APP_TOOLKIT_BUSY"},
    {255, "UNSPECIFIED_ERROR"},
    {300, "ME_FAILURE"},
    {301, "SMS_SERVICE_OF_ME_RESERVED"},
    {302, "OPERATION_NOT_ALLOWED"},
    {303, "OPERATION_NOT_SUPPORTED"},
    {304, "INVALID_PDU_PARAMETER"},
    {305, "INVALID_TEXT_MODE"},
    {310, "SIM_NOT_INSERTED"},
    {311, "SIM_PIN_REQUIRED"},
    {312, "PH_SIM_PIN_REQUIRED"},
    {313, "SIM_FAILURE"},
    {314, "SIM_BUSY"},
    {315, "SIM_WRONG"},
    {316, "SIM_PUK_REQUIRED"},
    {317, "SIM_PIN2_REQUIRED"},
    {318, "SIM_PUK2_REQUIRED"},
    {320, "MEMORY_FAILURE"},
    {321, "INVALID_MEMORY_INDEX"},
    {322, "MEMORY_FULL"},
    {330, "SMSC_ADDRESS_UNKNOWN"},
    {331, "NO_NETWORK_SERVICE"},
    {332, "NETWORK_TIMEOUT"},
    {340, "NO_CNMA_ACK_EXPECTED"},
    {500, "UNKNOWN_ERROR"},
    {512, "MM_ESTABLISHMENT_FAILURE"},
    {513, "LOWER_LAYER_FAILURE"},
    {514, "CP_ERROR"},
    {515, "PLEASE_WAIT"},
    {533, "MISSING_OR_UNKNOWN_APN"},
};
static_assert(std::size(gsm_cms_texts) == 76, "the +CMS table has 76 rows");

// Class maps: the listed codes of each class.
const uint16_t gsm_cme_class1[] = {3,   4,   5,   6,   7,   10,  11,  12,  16,  17,  18,  20,
                                   21,  22,  24,  25,  26,  27,  32,  40,  41,  42,  43,  44,
                                   45,  46,  47,  103, 106, 107, 111, 112, 113, 132, 133, 149,
                                   150, 512, 514, 550, 551, 552, 553, 554, 555, 556};
const uint16_t gsm_cme_class2[] = {14, 30, 31, 134, 515};
const uint16_t gsm_cme_class3[] = {0, 1, 2, 13, 15, 23, 100, 148, 513};

const uint16_t gsm_cms_class1[] = {1,   8,   10,  21,  27,  28,  29,  30,  47,  50,  69,  81,  95,
                                   96,  97,  98,  99,  128, 129, 130, 143, 144, 145, 159, 160, 161,
                                   175, 176, 193, 194, 195, 196, 197, 198, 199, 208, 209, 211, 212,
                                   301, 302, 303, 304, 305, 310, 311, 312, 322, 330};
const uint16_t gsm_cms_class2[] = {38, 41, 42, 111, 127, 192, 314, 331, 332, 340, 513, 515, 533};
const uint16_t gsm_cms_class3[] = {210, 255, 300, 313, 315, 316, 317, 318, 320, 321, 500, 512, 514};

template <size_t N> const char *gsm_lookup(const gsm_text_row (&table)[N], uint32_t number) {
    const gsm_text_row *end = table + N;
    const gsm_text_row *row = std::lower_bound(
        table, end, number, [](const gsm_text_row &r, uint32_t n) { return r.number < n; });
    return row != end && row->number == number ? row->text : "?";
}

template <size_t N> bool gsm_listed(const uint16_t (&codes)[N], uint32_t code) {
    return std::find(codes, codes + N, code) != codes + N;
}

uint32_t gsm_word(uint32_t cls, uint32_t table, uint32_t number) {
    return (cls << 14) | (table << 12) | (number & 0xFFFu);
}

// The class of a code in one of the two maps, 0 when unlisted.
template <size_t A, size_t B, size_t C>
uint32_t gsm_class_of(const uint16_t (&c1)[A], const uint16_t (&c2)[B], const uint16_t (&c3)[C],
                      uint32_t code) {
    if (gsm_listed(c1, code)) return 1;
    if (gsm_listed(c2, code)) return 2;
    if (gsm_listed(c3, code)) return 3;
    return 0;
}

const char *gsm_skip_blanks(const char *p) {
    while (*p == ' ' || *p == '\t') ++p;
    return p;
}

bool gsm_starts(const char *text, const char *prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// The code after an error prefix: decimal digits after blanks; a missing or overlong number
// gives a code no table lists.
uint32_t gsm_error_code(const char *p) {
    p = gsm_skip_blanks(p);
    if (!std::isdigit(static_cast<unsigned char>(*p))) return 0xFFFFFFFFu;
    uint64_t value = 0;
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
        value = value * 10 + static_cast<uint64_t>(*p - '0');
        if (value > 0xFFFFFFFFull) return 0xFFFFFFFFu;
    }
    return static_cast<uint32_t>(value);
}

} // namespace

const char *gsm_text_generic(uint32_t number) { return gsm_lookup(gsm_generic_texts, number); }
const char *gsm_text_cme(uint32_t number) { return gsm_lookup(gsm_cme_texts, number); }
const char *gsm_text_cms(uint32_t number) { return gsm_lookup(gsm_cms_texts, number); }

const char *gsm_status_text(uint32_t word) {
    switch (gsm_status_table(word)) {
    case GSM_TABLE_GENERIC: return gsm_text_generic(gsm_status_number(word));
    case GSM_TABLE_CME: return gsm_text_cme(gsm_status_number(word));
    case GSM_TABLE_CMS: return gsm_text_cms(gsm_status_number(word));
    default: return "?";
    }
}

uint32_t gsm_cme_word(uint32_t code) {
    const uint32_t cls = gsm_class_of(gsm_cme_class1, gsm_cme_class2, gsm_cme_class3, code);
    return cls == 0 ? GSM_WORD_CME_UNKNOWN : gsm_word(cls, GSM_TABLE_CME, code);
}

uint32_t gsm_cms_word(uint32_t code, uint32_t family) {
    const uint32_t cls = gsm_class_of(gsm_cms_class1, gsm_cms_class2, gsm_cms_class3, code);
    // Codes from 512 up are the Wavecom/Sierra modems' own; from another modem they name
    // nothing we know.
    if (code >= 512 && (family != GSM_FAMILY_WAVECOM || cls == 0)) return GSM_WORD_CMS_HIGH;
    return cls == 0 ? GSM_WORD_CMS_UNKNOWN : gsm_word(cls, GSM_TABLE_CMS, code);
}

bool gsm_is_error_line(const char *line) {
    const char *p = gsm_skip_blanks(line);
    return gsm_starts(p, "ERROR") || gsm_starts(p, "+CME ERROR:") || gsm_starts(p, "+CMS ERROR:");
}

uint32_t gsm_parse_error(const char *line, uint32_t family) {
    const char *p = gsm_skip_blanks(line);
    if (gsm_starts(p, "+CME ERROR:")) return gsm_cme_word(gsm_error_code(p + 11));
    if (gsm_starts(p, "+CMS ERROR:")) return gsm_cms_word(gsm_error_code(p + 11), family);
    static const struct {
        const char *text;
        uint32_t word;
    } plain[] = {
        {"ERROR", GSM_WORD_ERROR},         {"BUSY", GSM_WORD_BUSY},
        {"NO CARRIER", GSM_WORD_NO_CARRIER}, {"NO DIALTONE", GSM_WORD_NO_DIALTONE},
        {"NO ANSWER", GSM_WORD_NO_ANSWER},
    };
    for (const auto &w : plain)
        if (std::strcmp(p, w.text) == 0) return w.word;
    return GSM_WORD_UNEXPECTED;
}

long gsm_field_number(const char **cursor) {
    const char *p = *cursor;
    long value = 0;
    bool negative = false;
    bool digits = false;
    p = gsm_skip_blanks(p);
    if (*p == '-' || *p == '+') negative = *p++ == '-';
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
        digits = true;
        if (value < 100000000L) value = value * 10 + (*p - '0');
    }
    while (*p != '\0' && *p != ',') ++p;
    if (*p == ',') ++p;
    *cursor = p;
    if (!digits) return 0;
    return negative ? -value : value;
}

void gsm_field_text(const char **cursor, char *out, size_t size) {
    const char *p = gsm_skip_blanks(*cursor);
    size_t n = 0;
    bool quoted = false;
    for (; *p != '\0'; ++p) {
        if (*p == '"') {
            quoted = !quoted;
            continue;
        }
        if (*p == ',' && !quoted) break;
        if (n + 1 < size) out[n++] = *p;
    }
    if (*p == ',') ++p;
    if (size > 0) out[n] = '\0';
    *cursor = p;
}

bool gsm_number_valid(const char *number, size_t max_digits) {
    if (number == nullptr) return false;
    const char *p = number[0] == '+' ? number + 1 : number;
    size_t n = 0;
    for (; *p != '\0'; ++p, ++n)
        if (!std::isdigit(static_cast<unsigned char>(*p)) && *p != '*' && *p != '#') return false;
    return n >= 1 && n <= max_digits;
}

bool gsm_code_valid(const char *code) {
    if (code == nullptr) return false;
    size_t n = 0;
    for (; code[n] != '\0'; ++n)
        if (!std::isdigit(static_cast<unsigned char>(code[n])) || n >= 8) return false;
    return n >= 1;
}

std::string gsm_hex(const uint8_t *bytes, size_t length) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(length * 2);
    for (size_t i = 0; i < length; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

std::string gsm_pdu_address(const char *number, bool length_in_octets) {
    const bool international = number[0] == '+';
    std::string digits = international ? number + 1 : number;
    // The semi-octets of '*' and '#' are 0xA and 0xB.
    for (char &d : digits)
        d = d == '*' ? 'A' : d == '#' ? 'B' : d;
    std::string swapped;
    for (size_t i = 0; i < digits.size(); i += 2) {
        swapped += i + 1 < digits.size() ? digits[i + 1] : 'F';
        swapped += digits[i];
    }
    const size_t length = length_in_octets ? 1 + (digits.size() + 1) / 2 : digits.size();
    const uint8_t head[2] = {static_cast<uint8_t>(length),
                             static_cast<uint8_t>(international ? 145 : 129)};
    return gsm_hex(head, 2) + swapped;
}

namespace {

// The default alphabet by septet, each character as UTF-8; septet 0x1B is the escape to the
// extension table and stands for no character.
const char *const gsm_alphabet[128] = {
    "@",  "£", "$",  "¥", "è", "é", "ù", "ì", "ò", "Ç", "\n", "Ø", "ø", "\r", "Å", "å",
    "Δ",  "_", "Φ",  "Γ", "Λ", "Ω", "Π", "Ψ", "Σ", "Θ", "Ξ",  "",  "Æ", "æ",  "ß", "É",
    " ",  "!", "\"", "#", "¤", "%", "&", "'", "(", ")", "*",  "+", ",", "-",  ".", "/",
    "0",  "1", "2",  "3", "4", "5", "6", "7", "8", "9", ":",  ";", "<", "=",  ">", "?",
    "¡",  "A", "B",  "C", "D", "E", "F", "G", "H", "I", "J",  "K", "L", "M",  "N", "O",
    "P",  "Q", "R",  "S", "T", "U", "V", "W", "X", "Y", "Z",  "Ä", "Ö", "Ñ",  "Ü", "§",
    "¿",  "a", "b",  "c", "d", "e", "f", "g", "h", "i", "j",  "k", "l", "m",  "n", "o",
    "p",  "q", "r",  "s", "t", "u", "v", "w", "x", "y", "z",  "ä", "ö", "ñ",  "ü", "à",
};

constexpr char gsm_escape = 0x1B;

// The extension table: the septet that follows the escape, and its character.
const struct {
    uint8_t septet;
    const char *text;
} gsm_alphabet_extension[] = {
    {0x14, "^"}, {0x28, "{"}, {0x29, "}"}, {0x2F, "\\"}, {0x3C, "["},
    {0x3D, "~"}, {0x3E, "]"}, {0x40, "|"}, {0x65, "€"},
};

// The bytes of the UTF-8 character at text[at]: 1 for ASCII and for a byte that begins no
// complete sequence.
size_t gsm_utf8_length(const std::string &text, size_t at) {
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    const size_t n = lead >= 0xF0 && lead <= 0xF7   ? 4
                     : lead >= 0xE0 && lead <= 0xEF ? 3
                     : lead >= 0xC0 && lead <= 0xDF ? 2
                                                    : 1;
    if (at + n > text.size()) return 1;
    for (size_t i = 1; i < n; ++i)
        if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return 1;
    return n;
}

// The septets of one character (its UTF-8 bytes); empty when the alphabet lacks it.
std::string gsm_character_septets(const std::string &character) {
    for (size_t septet = 0; septet < std::size(gsm_alphabet); ++septet)
        if (septet != static_cast<size_t>(gsm_escape) && character == gsm_alphabet[septet])
            return std::string(1, static_cast<char>(septet));
    for (const auto &e : gsm_alphabet_extension)
        if (character == e.text) return std::string{gsm_escape, static_cast<char>(e.septet)};
    return {};
}

} // namespace

std::string gsm_text_septets(const std::string &text, size_t max_septets) {
    std::string out;
    for (size_t at = 0; at < text.size() && text[at] != '\0';) {
        const size_t length = gsm_utf8_length(text, at);
        const std::string character = text.substr(at, length);
        std::string septets = gsm_character_septets(character);
        if (septets.empty()) {
            char ascii[2];
            string_to_ascii(character.c_str(), ascii, sizeof ascii);
            septets = gsm_character_septets(std::string(1, ascii[0]));
            if (septets.empty()) septets = gsm_character_septets("?");
        }
        if (out.size() + septets.size() > max_septets) break;
        out += septets;
        at += length;
    }
    return out;
}

std::string gsm_pack_septets(const std::string &text) {
    std::string out;
    uint32_t bits = 0;
    int count = 0;
    for (unsigned char c : text) {
        bits |= static_cast<uint32_t>(c & 0x7F) << count;
        count += 7;
        while (count >= 8) {
            out += static_cast<char>(bits & 0xFF);
            bits >>= 8;
            count -= 8;
        }
    }
    if (count > 0) out += static_cast<char>(bits & 0xFF);
    return out;
}
