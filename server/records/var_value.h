// The width of a variable's value in the variables answer that engine and client exchange: the
// first letter of the variable's info string gives its type.
#pragma once

#include <cstdint>

// Bytes of a value of that type: 4 for D, T, f, s, u; 1 for b, c; 5 for r; 2 for w, x; 0 for any
// other type (the value travels without bytes).
uint32_t vqx_var_value_size(char type);
