// Decimal numbers in their C form ('.' as the decimal separator) whatever the calling
// thread's locale. The engine's threads run with the user's language locale, whose decimal
// separator may be a comma; strtod, atof, sscanf("%f") and printf("%f") follow that locale, so
// a device's "45.6" would read as 45 and a value written for a device or a stored file would
// come out as "45,6". Texts from devices, peers and files are read and written with these.
#pragma once

#include <cstddef>

// strtod and strtof of the C locale: leading blanks skipped, an optional sign, digits with an
// optional '.' fraction and exponent, "inf", "nan" and hexadecimal forms; *end (when end is not
// NULL) is set past the number, or to text when there is none (the result is then 0). Out of
// range gives +-HUGE_VAL (or 0 for an underflow) as strtod does.
double numtext_strtod(const char *text, char **end);
float numtext_strtof(const char *text, char **end);

// value with exactly `decimals` digits after a '.' ("%.*f" of the C locale), ended by '\0';
// the length, or 0 (and an empty buffer when size > 0) when it does not fit in size bytes.
size_t numtext_fixed(char *buffer, size_t size, double value, int decimals);
