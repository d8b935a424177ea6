/*
 * One switch on a case-sensitive letter gives the byte width: 'T' gives 4, but 't' gives 0.
 */
#include "records/var_value.h"

uint32_t vqx_var_value_size(char type) {
    switch (type) {
    case 'D':
    case 'T':
    case 'f':
    case 's':
    case 'u':
        return 4;
    case 'b':
    case 'c':
        return 1;
    case 'r':
        return 5;
    case 'w':
    case 'x':
        return 2;
    default:
        return 0;
    }
}
