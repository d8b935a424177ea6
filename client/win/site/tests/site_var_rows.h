// A variable of the site "Zaklad" put into a variables table as the server lists it: a
// two-byte reading in tenths of degrees, numbered in the order of adding.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "client/site_tables.h"

namespace site_test {

inline void add_var(vqxc_vars_t &t, const char *name, uint8_t kind, uint32_t owner, int16_t raw, bool valid = true,
                    const vqxc::var_group *group = nullptr)
{
    auto v = std::make_unique<vqxc::var_entry>();
    v->name = name;
    v->full_name = std::string("Zaklad/") + name;
    v->info = "w4.1|degC|8888.8|6|4|0|ffff|ffff|ffff|7";
    v->width = 2;
    v->status = kind;
    v->def32 = owner;
    v->number = ++t.counter;
    v->valid = valid;
    std::memcpy(v->value, &raw, 2);
    v->group = group;
    t.vars[name] = std::move(v);
}

} // namespace site_test
