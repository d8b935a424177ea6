// The notes of logged data (log_notes.h).
#include "logdata/log_notes.h"

#include <cstdlib>
#include <cstring>

#include "common/cfg.h"
#include "db/table_types.h"
#include "db/vqxdb.h"
#include "logdata/log_data_read.h"
#include "logdata/logdata_host.h"

namespace {

constexpr size_t notes_name_at = 4, notes_name_size = 64, notes_t_at = 68, notes_from_at = 72,
                 notes_to_at = 76, notes_device_at = 80, notes_device_size = 80;
constexpr size_t notes_key_at = 4, notes_key_size = 128, notes_value_at = 132,
                 notes_value_size = 512;

uint32_t notes_u32(const uint8_t *p)
{
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void notes_put_u32(uint8_t *p, uint32_t v) { std::memcpy(p, &v, sizeof v); }

// A fixed text field: up to its first NUL, never past its size.
std::string notes_text(const uint8_t *p, size_t size)
{
    const void *nul = std::memchr(p, 0, size);
    const size_t n = nul != nullptr ? static_cast<size_t>(static_cast<const uint8_t *>(nul) - p) : size;
    return std::string(reinterpret_cast<const char *>(p), n);
}

// Cut to size - 1 bytes on a character boundary (no UTF-8 sequence is split), terminated.
void notes_put_text(uint8_t *p, size_t size, const std::string &text)
{
    size_t n = std::min(text.size(), size - 1);
    if (n < text.size())
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    std::memcpy(p, text.data(), n);
    p[n] = 0;
}

// Moves the records of a list (each of at least size bytes) through decode into out.
template <class T>
void notes_take(list_t *records, size_t size, bool (*decode)(std::span<const uint8_t>, T *),
                std::vector<T> *out)
{
    list_node_t *it = list_first(records);
    while (const void *r = list_next(records, &it)) {
        T item;
        if (decode(std::span<const uint8_t>(static_cast<const uint8_t *>(r), size), &item))
            out->push_back(std::move(item));
    }
}

} // namespace

bool NoteFromBytes(std::span<const uint8_t> bytes, vqxdb_note_t *out)
{
    if (bytes.size() < kNoteRecordSize) return false;
    const uint8_t *p = bytes.data();
    out->id = notes_u32(p);
    out->name = notes_text(p + notes_name_at, notes_name_size);
    out->t = static_cast<int32_t>(notes_u32(p + notes_t_at));
    out->time_from = static_cast<int32_t>(notes_u32(p + notes_from_at));
    out->time_to = static_cast<int32_t>(notes_u32(p + notes_to_at));
    out->device = notes_text(p + notes_device_at, notes_device_size);
    return true;
}

bool NoteEntityFromBytes(std::span<const uint8_t> bytes, vqxdb_note_entity_t *out)
{
    if (bytes.size() < kNoteFieldRecordSize) return false;
    const uint8_t *p = bytes.data();
    out->note_id = notes_u32(p);
    out->key_col = notes_text(p + notes_key_at, notes_key_size);
    out->data_col = notes_text(p + notes_value_at, notes_value_size);
    return true;
}

std::vector<uint8_t> NoteToBytes(const vqxdb_note_t &note)
{
    std::vector<uint8_t> r(kNoteRecordSize, 0);
    notes_put_u32(r.data(), note.id);
    notes_put_text(r.data() + notes_name_at, notes_name_size, note.name);
    notes_put_u32(r.data() + notes_t_at, static_cast<uint32_t>(note.t));
    notes_put_u32(r.data() + notes_from_at, static_cast<uint32_t>(note.time_from));
    notes_put_u32(r.data() + notes_to_at, static_cast<uint32_t>(note.time_to));
    notes_put_text(r.data() + notes_device_at, notes_device_size, note.device);
    return r;
}

std::vector<uint8_t> NoteEntityToBytes(const vqxdb_note_entity_t &entity)
{
    std::vector<uint8_t> r(kNoteFieldRecordSize, 0);
    notes_put_u32(r.data(), entity.note_id);
    notes_put_text(r.data() + notes_key_at, notes_key_size, entity.key_col);
    notes_put_text(r.data() + notes_value_at, notes_value_size, entity.data_col);
    return r;
}

log_note_type_t LogNoteTypeFromConfig(const cfg_node_t *config, const std::string &type_name)
{
    log_note_type_t type;
    if (config == nullptr) return type;
    cfg_iter_t it;
    if (!cfg_children_begin(config, "note", &it)) return type;
    while (const char *section = cfg_iter_next(&it)) {
        const char *name = cfg_get_value_at(config, ("note/" + std::string(section)).c_str(), "name");
        if (name == nullptr || type_name != name) continue;
        type.found = true;
        type.name = name;
        const std::string type_path = "note/" + std::string(section);
        type.id = cfg_get_uint(config, cfg_find_node(config, nullptr, type_path.c_str()), "id", 0);
        const std::string fields_path = type_path + "/note_record";
        cfg_iter_t fit;
        if (!cfg_children_begin(config, fields_path.c_str(), &fit)) return type;
        while (auto *node = static_cast<cfg_node_t *>(cfg_iter_next_item(&fit))) {
            log_note_field_def_t f;
            const char *field_name = cfg_get_value(config, node, "name");
            if (field_name != nullptr) f.name = field_name;
            f.has_pos = cfg_get_value(config, node, "pos") != nullptr;
            f.pos = cfg_get_int(config, node, "pos", 0);
            f.type = cfg_get_int(config, node, "type", 0);
            f.has_name = field_name != nullptr;
            type.fields.push_back(std::move(f));
        }
        return type;
    }
    return type;
}

std::vector<std::string> LogNoteFieldColumns(const log_note_type_t &type)
{
    std::vector<std::string> columns;
    for (int pos = 0;; ++pos) {
        const log_note_field_def_t *hit = nullptr;
        for (const log_note_field_def_t &f : type.fields) {
            if (!f.has_name || (f.has_pos ? f.pos : 0) != pos) continue;
            hit = &f;
            break;
        }
        if (hit == nullptr) break;
        columns.push_back(hit->name);
    }
    return columns;
}

int LogNoteDetailsRow(const log_note_type_t &type, const std::string &key,
                      const std::vector<bool> &named)
{
    const int rows = static_cast<int>(named.size());
    int pos = -1;
    for (const log_note_field_def_t &f : type.fields) {
        if (!f.has_name || f.name != key) continue;
        pos = f.has_pos ? f.pos : -1;
        break;
    }
    if (pos >= 0 && pos < rows && !named[static_cast<size_t>(pos)]) return pos;
    for (int row = rows - 1; row >= 0; --row)
        if (!named[static_cast<size_t>(row)]) return row;
    return 0;
}

std::vector<std::string> LogNoteWrap(const std::string &text, int width,
                                     const std::function<int(const std::string &)> &measure)
{
    std::vector<std::string> lines;
    size_t start = 0;
    size_t previous = std::string::npos; // the last space of the current line
    const auto too_wide = [&](size_t end) { return measure(text.substr(start, end - start)) > width; };
    for (size_t i = 1; i < text.size(); ++i) {
        if (text[i] != ' ' || i <= start) continue;
        if (!too_wide(i)) {
            previous = i;
            continue;
        }
        if (previous != std::string::npos) {
            lines.push_back(text.substr(start, previous - start));
            start = previous + 1;
            previous = i;
        } else {
            // A single word wider than the line stays whole.
            lines.push_back(text.substr(start, i - start));
            start = i + 1;
            previous = std::string::npos;
        }
    }
    // The last word may still push the rest past the line.
    if (previous != std::string::npos && start < text.size() && too_wide(text.size())) {
        lines.push_back(text.substr(start, previous - start));
        start = previous + 1;
    }
    lines.push_back(start < text.size() ? text.substr(start) : std::string());
    return lines;
}

log_note_page_plan_t LogNotePagePlan(const std::vector<int> &field_lines, int top, int line_height,
                                     int bottom)
{
    log_note_page_plan_t plan;
    const auto restart = [&] {
        return top + static_cast<int>(kNotePrintPageFieldLines * line_height);
    };
    int y = top + static_cast<int>(kNotePrintFirstFieldLines * line_height);
    int page = 0;
    for (size_t i = 0; i < field_lines.size(); ++i) {
        plan.page_of_field.push_back(page);
        y += field_lines[i] * line_height;
        if (i + 1 < field_lines.size() && y + field_lines[i + 1] * line_height > bottom) {
            ++page;
            y = restart();
        }
    }
    if (y > bottom) {
        ++page;
        y = restart();
    }
    plan.pages = page + 1;
    return plan;
}

int ReadNotesInRange(CSite *site, vqxdb_t *database, const char *table, int32_t from, int32_t to,
                     std::vector<vqxdb_note_t> *out)
{
    if (database == nullptr || table == nullptr || out == nullptr) return LOGDATA_E_INPUT;
    list_t records;
    list_init(&records, true);
    int rc = 0;
    if (LogDataServedBySite(database)) {
        rc = LogDataReadSiteNotes(site, table, from, to, &records);
    } else if (vqxdb_table_t *t = vqxdb_table_find(database, VQXDB_TYPE_NOTE, table)) {
        rc = vqxdb_table_get_note_info(database, t, from, to, &records, 0);
    }
    if (rc == 0) notes_take(&records, kNoteRecordSize, &NoteFromBytes, out);
    list_destroy(&records);
    return rc;
}

int ReadNoteEntitiesInRange(CSite *site, vqxdb_t *database, const char *table, int32_t from,
                            int32_t to, std::vector<vqxdb_note_entity_t> *out)
{
    if (database == nullptr || table == nullptr || out == nullptr) return LOGDATA_E_INPUT;
    list_t records;
    list_init(&records, true);
    int rc = 0;
    if (site != nullptr) {
        rc = LogDataReadSiteNoteFields(site, table, from, to, &records);
    } else if (vqxdb_table_t *t = vqxdb_table_find(database, VQXDB_TYPE_NOTE, table)) {
        rc = vqxdb_table_get_note_entity_by_time(database, t, from, to, &records, 0);
    }
    if (rc == 0) notes_take(&records, kNoteFieldRecordSize, &NoteEntityFromBytes, out);
    list_destroy(&records);
    return rc;
}
