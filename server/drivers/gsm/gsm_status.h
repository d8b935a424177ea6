// GSM status words and their texts, and the parsers of a modem's answer lines that need no
// channel: error lines to status words, comma-separated answer fields, the SMS PDU encoder.
//
// A status word (u16 in a 32-bit field) is 0 for success, else bits 0-11 the number, bits
// 12-13 the table (1 generic results, 2 +CME codes, 3 +CMS codes) and bits 14-15 the class
// (1, 2 or 3; the busy codes the driver retries are class 2). Pure functions, no state, no
// locks: the SMS output and the device class name status words with gsm_status_text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#define GSM_TABLE_GENERIC 1
#define GSM_TABLE_CME 2
#define GSM_TABLE_CMS 3

// Words the driver sets itself.
#define GSM_WORD_UNEXPECTED 0xD002u   // generic 2: unexpected answer
#define GSM_WORD_ERROR 0xD003u        // "ERROR"
#define GSM_WORD_NO_CARRIER 0x9004u   // "NO CARRIER"
#define GSM_WORD_BUSY 0x9005u         // "BUSY"
#define GSM_WORD_NO_DIALTONE 0x9006u  // "NO DIALTONE"
#define GSM_WORD_NO_ANSWER 0x9007u    // "NO ANSWER"
#define GSM_WORD_CME_UNKNOWN 0xE064u  // an unlisted +CME code (CME 100)
#define GSM_WORD_CMS_UNKNOWN 0xF1F4u  // an unlisted +CMS code (CMS 500)
#define GSM_WORD_CMS_HIGH 0xF3E8u     // +CMS 512 or more the modem family does not list (CMS 1000)
#define GSM_WORD_SIM_BLOCKED 0x63E8u  // CME 1000
#define GSM_WORD_INVALID_PIN 0x63E9u  // CME 1001
#define GSM_WORD_INVALID_PUK 0x63EAu  // CME 1002
#define GSM_WORD_PIN_REQUIRED 0x600Bu // CME 11
#define GSM_WORD_WRONG_PASSWORD 0x6010u // CME 16: the modem refused a PIN or PUK

// The modem family of the Wavecom/Sierra modems, which list +CMS codes of 512 and more.
#define GSM_FAMILY_WAVECOM 11

// Parts of a status word.
inline uint32_t gsm_status_number(uint32_t word) { return word & 0xFFFu; }
inline uint32_t gsm_status_table(uint32_t word) { return (word >> 12) & 3u; }
inline uint32_t gsm_status_class(uint32_t word) { return (word >> 14) & 3u; }

// Texts of the three tables by number; "?" for a number not in the table.
const char *gsm_text_generic(uint32_t number);
const char *gsm_text_cme(uint32_t number);
const char *gsm_text_cms(uint32_t number);
// The text of a status word by its table; "?" for table 0 or a number not in its table.
const char *gsm_status_text(uint32_t word);

// The status word of a +CME or +CMS code: the listed codes with their class, unlisted ones
// 0xE064 / 0xF1F4; +CMS codes of 512 or more give 0xF3E8 unless the family is 11 and the code
// is listed.
uint32_t gsm_cme_word(uint32_t code);
uint32_t gsm_cms_word(uint32_t code, uint32_t family);

// The status word of an error line ("+CME ERROR: n", "+CMS ERROR: n" or a plain result word
// such as "ERROR" or "BUSY"; leading blanks skipped); 0xD002 for anything else.
uint32_t gsm_parse_error(const char *line, uint32_t family);

// True when the line begins (after blanks) with "ERROR", "+CME ERROR:" or "+CMS ERROR:".
bool gsm_is_error_line(const char *line);

// Fields of an answer after its prefix ("+CSQ: 20,0" gives the fields of "20,0"). The cursor
// moves past each field and its comma.
// A number: blanks ignored, an empty field gives 0, digits with an optional sign; a field that
// is no number gives 0 too (the cursor still moves past it).
long gsm_field_number(const char **cursor);
// A text up to the next comma outside double quotes, without the quotes and leading blanks,
// cut to size - 1 characters and terminated.
void gsm_field_text(const char **cursor, char *out, size_t size);

// True when the number is an optional leading '+' followed by 1 to `max_digits` characters,
// each a digit, '*' or '#' (what the alarm output dialogs store). Only such numbers go into AT
// commands and PDUs.
bool gsm_number_valid(const char *number, size_t max_digits);
// True when the PIN or PUK is 1 to 8 digits.
bool gsm_code_valid(const char *code);

// The address field of a PDU as upper-case hexadecimal: a leading '+' selects type 145 (else
// 129), then the length octet (in digits, or in octets including the type octet when
// `length_in_octets`), the type octet and the digits in swapped pairs, an odd last digit padded
// with 'F' ('*' and '#' as the semi-octets A and B). The number must be valid (gsm_number_valid).
std::string gsm_pdu_address(const char *number, bool length_in_octets);

// The septets (one a byte, 0 to 127) of a UTF-8 text in the GSM 03.38 default alphabet, as
// the user data of an SMS: a character of the alphabet gives its septet, one of the extension
// table (^ { } \ [ ~ ] | and the euro sign) the escape 0x1B and its septet. Any other
// character is turned into plain ASCII first (Polish letters to their base letters, the degree
// sign to an apostrophe); what then is still not in the alphabet, and each byte that is no
// valid UTF-8, gives '?'. The text ends before a character whose septets do not all fit in
// max_septets.
std::string gsm_text_septets(const std::string &text, size_t max_septets);

// 7-bit text packed into octets as GSM 03.38 packs the default alphabet; the septet count is
// the text's length (each character's low 7 bits are used).
std::string gsm_pack_septets(const std::string &text);

// Upper-case hexadecimal pairs of the bytes.
std::string gsm_hex(const uint8_t *bytes, size_t length);
