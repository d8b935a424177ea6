// Compact JSON writer: appends to one growing text without white space. Whether a separator
// is needed is decided from the last character of the text alone, so the writer keeps no state
// of its own and knows nothing of nesting depth. Free of the engine: the cloud documents and
// the web data interface use it.
//
// Keys are written exactly as passed (they are constants of the callers); values go through
// json_escape_append. Texts are 8-bit as the engine holds them (UTF-8): no character set is
// converted, bytes of 128 and more are copied unchanged.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// "," when the text ends with "}" or "]", then "[" or "{".
void json_begin_array(std::string &text);
void json_begin_object(std::string &text);
void json_end_array(std::string &text);
void json_end_object(std::string &text);

// Members: "," when the text is not empty and does not end with "{", then "key": and the value.
// A string value is escaped between double quotes.
void json_add_string(std::string &text, std::string_view key, std::string_view value);
// The unsigned decimal form of the 32-bit pattern: -1 is written 4294967295.
void json_add_int(std::string &text, std::string_view key, int32_t value);
// Fixed point with six decimals and a point whatever the process locale ("%f" in the C
// locale: 12.5 is 12.500000); NaN and the infinities, which JSON cannot carry, are null.
void json_add_double(std::string &text, std::string_view key, double value);
void json_add_bool(std::string &text, std::string_view key, bool value);

// Replaces every occurrence of `search` (never empty) from the start; the search goes on right
// after each inserted replacement, so inserted text is never searched again.
void json_replace_all(std::string &text, std::string_view search, std::string_view replacement);

// Appends `value` escaped for a JSON string (without the quotes): "\" becomes "\\", "/" becomes
// "\/", a double quote "\"", a line feed, carriage return and tab "\n", "\r", "\t", every other
// byte below 0x20 "\u00XX" (upper-case hex); every other byte is copied.
void json_escape_append(std::string &out, std::string_view value);
// The same escaping written at out, which has room for 6 bytes per byte of value (the longest
// form); answers the end of what was written. For callers that fill a buffer of their own.
char *json_escape_to(char *out, std::string_view value);
