// The ZT622/624/626 pages' binding (zt62x_binding.h).
#include "climate/zt62x_binding.h"

#include "climate/climate_page.h"
#include "controls/value_edit.h"
#include "records/zt62x_layout.h"

// Moves table-described fields between a raw record and either a map of values or a page's edits.
// The load, store, fill and store_page routines walk the rows, test each against the record
// version and pass single fields through zt62x_row_get or zt62x_row_set, which pick the width from
// the row's type. The radio and flag helpers write straight to the offset they are given. No state
// is kept and no record size is passed, so the caller must supply a record that reaches every
// offset used.
int32_t zt62x_row_get(const uint8_t *record, const zt62x_row &row)
{
    switch (row.type) {
    case zt62x_type::u8:
        return zt62x_u8(record, row.offset);
    case zt62x_type::i8:
        return zt62x_i8(record, row.offset);
    case zt62x_type::u16:
        return zt62x_u16(record, row.offset);
    case zt62x_type::i16:
        return zt62x_i16(record, row.offset);
    case zt62x_type::u32:
    case zt62x_type::i32:
        break;
    }
    // Both 32-bit types share the signed read: a u32 of 3000000000 comes back as -1294967296, and
    // zt62x_row_set puts the same bits back.
    return zt62x_i32(record, row.offset);
}

void zt62x_row_set(uint8_t *record, const zt62x_row &row, int32_t value)
{
    switch (row.type) {
    case zt62x_type::u8:
    case zt62x_type::i8:
        zt62x_put_u8(record, row.offset, uint8_t(value));
        return;
    case zt62x_type::u16:
    case zt62x_type::i16:
        zt62x_put_u16(record, row.offset, uint16_t(value));
        return;
    case zt62x_type::u32:
    case zt62x_type::i32:
        break;
    }
    zt62x_put_i32(record, row.offset, value);
}

void zt62x_store_choice(const CClimatePage &page, std::initializer_list<unsigned> ids, uint8_t *record,
                        uint32_t at)
{
    const int index = page.RadioIndex(ids);
    if (index >= 0)
        zt62x_put_u8(record, at, uint8_t(index));
}

zt62x_values zt62x_load(std::span<const zt62x_row> rows, const uint8_t *record, int32_t version)
{
    zt62x_values values;
    for (const zt62x_row &r : rows)
        if (zt62x_row_applies(r, version)) values[r.control] = zt62x_row_get(record, r);
    return values;
}

void zt62x_store(std::span<const zt62x_row> rows, const zt62x_values &values, uint8_t *record,
                 int32_t version)
{
    for (const zt62x_row &r : rows) {
        if (!zt62x_row_applies(r, version)) continue;
        const auto v = values.find(r.control);
        if (v != values.end()) zt62x_row_set(record, r, v->second);
    }
}

void zt62x_fill_page(CClimatePage &page, std::span<const zt62x_row> rows, const uint8_t *record,
                     int32_t version)
{
    for (const zt62x_row &r : rows) {
        CZT620ValueEdit *e = page.Edit(r.control);
        // A row whose control the page lacks is passed over, here and in zt62x_store_page.
        if (e == nullptr) continue;
        const bool on = zt62x_row_applies(r, version);
        if (on) e->SetRange(zt62x_row_get(record, r), r.min, r.max, r.decimals);
        e->EnableEdit(on);
    }
}

void zt62x_store_page(const CClimatePage &page, std::span<const zt62x_row> rows, uint8_t *record,
                      int32_t version)
{
    for (const zt62x_row &r : rows)
        if (zt62x_row_applies(r, version))
            if (const CZT620ValueEdit *e = page.Edit(r.control)) zt62x_row_set(record, r, e->GetValue());
}

void SetFlagBits64(uint8_t *record, uint32_t at, uint32_t low_mask, uint32_t high_mask, bool on)
{
    // The cast comes before the shift because shifting a 32-bit value by 32 is undefined;
    // high_mask 1 becomes bit 32 of the word.
    const uint64_t mask = uint64_t(high_mask) << 32 | low_mask;
    const uint64_t v = zt62x_u64(record, at);
    zt62x_put_u64(record, at, on ? (v | mask) : (v & ~mask));
}
