// The register map of the server's Modbus/TCP slave as the section "mbs" of its configuration
// holds it: the binding keys "<register>:<type>", the registers each type occupies, the type a
// variable gets from its info string and the search for free registers of the bulk add. No Qt:
// the fuzz target reads configuration texts through it.
#pragma once

#include <string>
#include <vector>

#include "common/cfg.h"

// The register types of a binding: 0 float, 1 and 2 16-bit unsigned and signed, 3 and 4 32-bit
// unsigned and signed.
constexpr unsigned kMbsTypeFloat = 0;
constexpr unsigned kMbsTypeU16 = 1;
constexpr unsigned kMbsTypeS16 = 2;
constexpr unsigned kMbsTypeU32 = 3;
constexpr unsigned kMbsTypeS32 = 4;
constexpr unsigned kMbsTypeCount = 5;
constexpr unsigned kMbsLastRegister = 65535;

// A run of decimal digits of at most 32 bits at p, p moved past it; false when p is not at a
// digit or the number does not fit.
bool SrvCfgMbsNumber(const char *&p, unsigned *out);

// A binding key: "<register>:<type>" in decimal, or the register, a colon and one other
// character (an older float form such as "100:f"), which is type 0. false for any other key
// (also "enable" and "port"). Numbers beyond 32 bits do not parse.
bool SrvCfgMbsParseKey(const char *key, unsigned *reg, unsigned *type);
// The key of a binding.
std::string SrvCfgMbsKey(unsigned reg, unsigned type);
// The registers a type occupies: 2 for float and 32-bit, else 1.
unsigned SrvCfgMbsWidth(unsigned type);
// The type the bulk add gives a variable of that info string (by its first letter).
unsigned SrvCfgMbsTypeOfInfo(const std::string &info);
// The registers the bindings of the section "mbs" of a configuration occupy (65536 flags);
// keys that do not parse and types above 4 are left out.
std::vector<bool> SrvCfgMbsUsedRegisters(const cfg_node_t *tree);
// The first register from start that is free (with the next one, for a two-register type);
// the search runs again from 0 when nothing is found from start. false when no place is left.
bool SrvCfgMbsFindRegister(const std::vector<bool> &used, unsigned start, unsigned type,
                           unsigned *reg);
