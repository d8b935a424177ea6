#include "www2_data.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <civetweb.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <strings.h>
#include <string_view>
#include <unordered_map>

#include "base/status.h"
#include "common/byteorder.h"
#include "common/list.h"
#include "common/sys/time.h"
#include "core/server.h"
#include "core/site.h"
#include "core/users.h"
#include "core/vars.h"
#include "db/infostr.h"
#include "db/tablelist.h"
#include "db/vqxdb.h"
#include "devices/db_cache.h"
#include "devices/device.h"
#include "devices/device_manager.h"
#include "web/json_writer.h"
#include "web/www2.h"
#include "web/www2_internal.h"

namespace {

// Sizes the XML fields are escaped into.
constexpr size_t kXmlName = 256, kXmlValue = 256, kXmlUnit = 32, kXmlDbUnit = 64, kXmlTime = 64,
                 kXmlSetValue = 64;

const char kHeadJson[] =
    "HTTP/1.1 200 OK\r\nCache: no-cache\r\nContent-Type: application/x-javascript\r\n\r\n";
const char kHeadXml[] = "HTTP/1.1 200 OK\r\nCache: no-cache\r\nContent-Type: text/xml\r\n\r\n"
                        "<?xml version='1.0' encoding=\"windows-1250\"?>\r\n";

// The answer under construction, bounded to the page buffer's size: an append that would pass
// it fails with 0x30000002 and the answer then turns into the error form. The text grows in
// steps and is written through a pointer; finish cuts it to what was written.
class answer {
  public:
    // convert: the text is written in Windows-1250 as it grows (the bound still counts the
    // UTF-8 text, so both forms turn into the error form at the same point).
    answer(int format, std::string *text, bool convert)
        : format_(format), convert_(convert), text_(text), used_(text->size()),
          size_(text->size()) {}
    bool json() const { return format_ == VQXS_WWW2_FORMAT_JSON; }
    int add(const char *s) { return add(s, std::strlen(s)); }
    int add(const std::string &s) { return add(s.data(), s.size()); }
    int add(const char *s, size_t n) {
        if (size_ + n > VQXS_WWW2_DATA_ANSWER_MAX) return too_much();
        put(s, n);
        return 0;
    }
    // A JSON string between double quotes, escaped by the JSON writer (and converted in the same
    // pass when the answer is); nothing is kept of a string that would pass the bound.
    int add_json_string(const char *s) {
        if (s == nullptr) s = "";
        const size_t n = std::strlen(s);
        // Every byte gives at least one.
        if (size_ + n + 2 > VQXS_WWW2_DATA_ANSWER_MAX) return too_much();
        char *start = room(6 * n + 2);
        char *w = start;
        *w++ = '"';
        size_t len = n;
        if (convert_) {
            w = vqxs_www2_json_converted(s, n, w, &len);
        } else {
            w = json_escape_to(w, std::string_view(s, n));
            len = static_cast<size_t>(w - start) - 1;
        }
        *w++ = '"';
        len += 2;
        if (size_ + len > VQXS_WWW2_DATA_ANSWER_MAX) return too_much();
        used_ += static_cast<size_t>(w - start);
        size_ += len;
        return 0;
    }
    // One variable of a JSON current-values answer from its kept texts: the separator when
    // comma, the head, the value as add_json_string writes it, the tail and the valid flag with
    // the closing brace. Nothing is kept of an item that would pass the bound.
    int add_item(bool comma, const vqxs_www2_data_cache_t &cache,
                 const vqxs_www2_data_cache_t::item &item, const char *value, bool valid) {
        const size_t n = std::strlen(value);
        const size_t fixed = (comma ? 1 : 0) + item.head_size + item.tail_size + 3;
        if (size_ + fixed + n > VQXS_WWW2_DATA_ANSWER_MAX) return too_much();
        char *start = room((comma ? 1 : 0) + item.head + 6 * n + item.tail + 3);
        char *w = start;
        if (comma) *w++ = ',';
        const char *kept = cache.text.data() + item.at;
        std::memcpy(w, kept, item.head);
        w += item.head;
        size_t len = n;
        if (convert_) {
            w = vqxs_www2_json_converted(value, n, w, &len);
        } else {
            char *from = w;
            w = json_escape_to(w, std::string_view(value, n));
            len = static_cast<size_t>(w - from);
        }
        std::memcpy(w, kept + item.head, item.tail);
        w += item.tail;
        std::memcpy(w, valid ? "1\"}" : "0\"}", 3);
        w += 3;
        if (size_ + fixed + len > VQXS_WWW2_DATA_ANSWER_MAX) return too_much();
        used_ += static_cast<size_t>(w - start);
        size_ += fixed + len;
        return 0;
    }
    // Bytes written, and what they count for the bound.
    size_t used() const { return used_; }
    size_t counted() const { return size_; }
    bool converted() const { return convert_; }
    // An XML text escaped into size bytes.
    int add_xml(const char *s, size_t size) {
        xml_.resize(size);
        if (vqxs_www2_xml_escape(s != nullptr ? s : "", xml_.data(), size) != 0) return too_much();
        return add_ascii(xml_.data(), std::strlen(xml_.data()));
    }
    // A constant of the documents (ASCII): copied as it is in either form.
    template <size_t N> int lit(const char (&s)[N]) { return add_ascii(s, N - 1); }
    int too_much() {
        message_ = VQXS_WWW2_TEXT_TOO_MUCH;
        return VQXS_E_INTERNAL;
    }
    // The text holds what was written, and only that.
    void finish() { text_->resize(used_); }
    const std::string &message() const { return message_; }
    void set_message(const char *m) { message_ = m != nullptr ? m : ""; }

  private:
    // n bytes of ASCII text, the same in both forms.
    int add_ascii(const char *s, size_t n) {
        if (size_ + n > VQXS_WWW2_DATA_ANSWER_MAX) return too_much();
        std::memcpy(room(n), s, n);
        used_ += n;
        size_ += n;
        return 0;
    }
    // Writes n bytes of UTF-8 text, converted when the answer is.
    void put(const char *s, size_t n) {
        if (convert_ && !ascii(s, n)) {
            char *start = room(VQXS_WWW2_CONVERT_ROOM * n);
            used_ += static_cast<size_t>(vqxs_www2_convert_to(s, n, text_form(), start) - start);
        } else {
            std::memcpy(room(n), s, n);
            used_ += n;
        }
        size_ += n;
    }
    static bool ascii(const char *s, size_t n) {
        unsigned char any = 0;
        for (size_t i = 0; i < n; i++)
            any |= static_cast<unsigned char>(s[i]);
        return any < 0x80;
    }
    int text_form() const { return json() ? VQXS_WWW2_TEXT_JSON : VQXS_WWW2_TEXT_XML; }
    // n bytes of room at the end of what was written.
    char *room(size_t n) {
        if (text_->size() - used_ < n) {
            const size_t grown =
                text_->capacity() > text_->size() ? text_->capacity() : text_->size() * 2;
            text_->resize(std::max(grown, used_ + n));
        }
        return text_->data() + used_;
    }

    int format_;
    bool convert_;
    std::string *text_;
    size_t used_; // bytes of text_ written; the rest is room
    size_t size_; // bytes of the UTF-8 text written (used_ when not converted)
    std::string xml_;
    std::string message_;
};

// A decimal number up to the first character that is not part of it (as atoll reads), held
// within 32 bits as the stored times are: a span in days times 86400 then stays in range.
int64_t leading_integer(const std::string &s) {
    return std::clamp<long long>(std::strtoll(s.c_str(), nullptr, 10), INT32_MIN, INT32_MAX);
}

// A number of a set request, independent of the process locale: white space, an optional sign
// and the decimal digits with a point; the rest of the text is ignored, and a text without a
// number reads 0 (as the C library's atof does).
double leading_double(std::string text) {
    size_t comma = text.find(',');
    if (comma != std::string::npos) text[comma] = '.';
    const char *p = text.c_str();
    while (*p == ' ' || *p == '\t')
        p++;
    if (*p == '+') p++;
    double v = 0;
    std::from_chars(p, text.c_str() + text.size(), v, std::chars_format::general);
    return v;
}

void local_time_text(int64_t t, char out[80]) {
    time_t tt = static_cast<time_t>(t);
    struct tm tm {};
    localtime_r(&tt, &tm);
    std::snprintf(out, 80, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

// Splits a ";" list, leaving out empty names.
std::vector<std::string> split_names(const std::string &list) {
    std::vector<std::string> out;
    size_t from = 0;
    while (from <= list.size()) {
        size_t end = list.find(';', from);
        if (end == std::string::npos) end = list.size();
        if (end > from) out.push_back(list.substr(from, end - from));
        from = end + 1;
    }
    return out;
}

struct current_walk {
    const vqxs_www2_data_site_t *site;
    answer *out;
    vqxs_www2_data_cache_t *cache;
    int rc = 0;
    bool first = true;
};

// The kept texts of a variable of a JSON answer, written into the cache at the first answer of
// its revision: the same bytes the item-by-item form writes around the value. NULL when there is
// nothing to keep (no revision, or texts beyond the answer's bound, which the item-by-item form
// then reports).
const vqxs_www2_data_cache_t::item *kept_item(vqxs_www2_data_cache_t *cache, const answer &o,
                                              const vqxs_www2_data_var_t *var) {
    if (cache == nullptr || var->revision == 0) return nullptr;
    if (cache->revision != var->revision || cache->converted != o.converted()) {
        cache->revision = var->revision;
        cache->converted = o.converted();
        cache->items.clear();
        cache->text.clear();
    }
    if (var->index >= cache->items.size()) cache->items.resize(var->index + 1);
    vqxs_www2_data_cache_t::item &item = cache->items[var->index];
    if (item.written) return &item;
    std::string piece;
    answer a(VQXS_WWW2_FORMAT_JSON, &piece, o.converted());
    int rc = a.lit("{\"name\":");
    if (rc == 0) rc = a.add_json_string(var->name);
    if (rc == 0) rc = a.lit(",\"value\":\"");
    const size_t head = a.used(), head_size = a.counted();
    if (rc == 0) rc = a.lit("\",\"unit\":");
    if (rc == 0) rc = a.add_json_string(var->unit);
    if (rc == 0) rc = a.lit(",\"valid\":\"");
    if (rc != 0) return nullptr;
    a.finish();
    item.at = static_cast<uint32_t>(cache->text.size());
    item.head = static_cast<uint32_t>(head);
    item.tail = static_cast<uint32_t>(piece.size() - head);
    item.head_size = static_cast<uint32_t>(head_size);
    item.tail_size = static_cast<uint32_t>(a.counted() - head_size);
    cache->text += piece;
    item.written = true;
    return &item;
}

void current_item(void *p, const vqxs_www2_data_var_t *var) {
    auto *w = static_cast<current_walk *>(p);
    if (w->rc != 0 || !w->site->allowed(w->site->ctx, var->name)) return;
    answer &o = *w->out;
    const bool valid = var->value != nullptr;
    const char *value = valid ? var->value : "";
    int rc;
    const vqxs_www2_data_cache_t::item *item = o.json() ? kept_item(w->cache, o, var) : nullptr;
    if (item != nullptr) {
        rc = o.add_item(!w->first, *w->cache, *item, value, valid);
    } else if (o.json()) {
        rc = w->first ? o.lit("{\"name\":") : o.lit(",{\"name\":");
        if (rc == 0) rc = o.add_json_string(var->name);
        if (rc == 0) rc = o.lit(",\"value\":");
        if (rc == 0) rc = o.add_json_string(value);
        if (rc == 0) rc = o.lit(",\"unit\":");
        if (rc == 0) rc = o.add_json_string(var->unit);
        if (rc == 0) rc = valid ? o.lit(",\"valid\":\"1\"}") : o.lit(",\"valid\":\"0\"}");
    } else {
        rc = o.add("<var name=\"");
        if (rc == 0) rc = o.add_xml(var->name, kXmlName);
        if (rc == 0) rc = o.add("\"><value>");
        if (rc == 0) rc = o.add_xml(value, kXmlValue);
        if (rc == 0) rc = o.add("</value><unit>");
        if (rc == 0) rc = o.add_xml(var->unit, kXmlUnit);
        if (rc == 0)
            rc = o.add(valid ? "</unit><valid>1</valid></var>\r\n"
                             : "</unit><valid>0</valid></var>\r\n");
    }
    w->first = false;
    w->rc = rc;
}

int process_get_current_data(const vqxs_www2_data_site_t *site, answer &o,
                             vqxs_www2_data_cache_t *cache) {
    int rc = o.add(o.json() ? "\"current_data\":[" : "<current_data>\r\n");
    if (rc != 0) return rc;
    current_walk walk{site, &o, cache};
    rc = site->current(site->ctx, current_item, &walk);
    if (rc != 0) {
        o.set_message(site->message(site->ctx));
        return rc;
    }
    if (walk.rc != 0) return walk.rc;
    return o.add(o.json() ? "]" : "</current_data>");
}

// A stored-data request that can give nothing: one naming nothing, or devices without a stored
// table (device numbers in place of names, most often); the error says what the address takes.
int db_data_nothing_named(const std::vector<std::string> &devices, answer &o) {
    std::string text;
    if (devices.empty()) {
        text = "db_data names nothing";
    } else {
        text = "no stored measurements of device";
        for (size_t i = 0; i < devices.size(); i++)
            text += (i == 0 ? " \"" : ", \"") + devices[i] + "\"";
    }
    o.set_message((text + "; " VQXS_WWW2_TEXT_DB_PARAMETERS).c_str());
    return VQXS_E_QUERY;
}

int process_db_data(const vqxs_www2_data_site_t *site, const vqxs_www2_data_request_t *req,
                    answer &o) {
    if (!req->has_query) return db_data_nothing_named({}, o);
    int64_t from, to;
    vqxs_www2_data_time_range(req, site->now(site->ctx), &from, &to);

    std::vector<std::string> names;
    const std::vector<std::string> devices = split_names(req->devices);
    for (const std::string &device : devices) {
        int rc = site->device_tables(site->ctx, device.c_str(), &names);
        if (rc != 0) {
            o.set_message(site->message(site->ctx));
            return rc;
        }
    }
    for (const std::string &name : split_names(req->vars)) {
        bool known = false;
        for (const std::string &n : names)
            known = known || n == name;
        if (!known) names.push_back(name);
    }
    if (names.empty()) return db_data_nothing_named(devices, o);

    int rc = o.add(o.json() ? "\"db_data\":[" : "<db_data>");
    bool first_var = true;
    std::string unit;
    std::vector<vqxs_www2_data_record_t> records;
    for (const std::string &name : names) {
        if (rc != 0) return rc;
        if (!site->allowed(site->ctx, name.c_str())) continue;
        bool found = false;
        unit.clear();
        records.clear();
        rc = site->read_table(site->ctx, name.c_str(), from, to, &found, &unit, &records);
        if (rc != 0) {
            o.set_message(site->message(site->ctx));
            return rc;
        }
        if (!found) continue;
        if (o.json()) {
            rc = o.add(first_var ? "{\"name\":" : ",{\"name\":");
            if (rc == 0) rc = o.add_json_string(name.c_str());
            if (rc == 0) rc = o.add(",\"unit\":");
            if (rc == 0) rc = o.add_json_string(unit.c_str());
            if (rc == 0) rc = o.add(",\"data\":[");
        } else {
            rc = o.add("<var name=\"");
            if (rc == 0) rc = o.add_xml(name.c_str(), kXmlName);
            if (rc == 0) rc = o.add("\"><unit>\"");
            if (rc == 0) rc = o.add_xml(unit.c_str(), kXmlDbUnit);
            if (rc == 0) rc = o.add("\"</unit>");
        }
        first_var = false;
        bool first_record = true;
        for (const vqxs_www2_data_record_t &r : records) {
            if (rc != 0) return rc;
            char when[80];
            local_time_text(r.time, when);
            const char *value = r.valid ? r.value.c_str() : "";
            if (o.json()) {
                rc = o.add(first_record ? "{\"time\":\"" : ",{\"time\":\"");
                if (rc == 0) rc = o.add(when);
                if (rc == 0) rc = o.add("\",\"value\":");
                if (rc == 0) rc = o.add_json_string(value);
                if (rc == 0) rc = o.add(r.valid ? ",\"valid\":\"1\"}" : ",\"valid\":\"0\"}");
            } else {
                rc = o.add("<data><time>");
                if (rc == 0) rc = o.add_xml(when, kXmlTime);
                if (rc == 0) rc = o.add("</time><value>");
                if (rc == 0) rc = o.add_xml(value, kXmlValue);
                if (rc == 0)
                    rc = o.add(r.valid ? "</value><valid>1</valid></data>"
                                       : "</value><valid>0</valid></data>");
            }
            first_record = false;
        }
        if (rc == 0) rc = o.add(o.json() ? "]}" : "</var>");
    }
    if (rc != 0) return rc;
    return o.add(o.json() ? "]" : "</db_data>");
}

int process_set_values(const vqxs_www2_data_site_t *site, const vqxs_www2_data_request_t *req,
                       answer &o) {
    if (!req->has_query) return 0;
    int rc = o.add(o.json() ? "\"set_values\":[" : "<set_values>\r\n");
    std::string value, unit;
    size_t n = 0;
    for (const auto &pair : req->pairs) {
        if (rc != 0 || n == VQXS_WWW2_DATA_SET_MAX) break;
        if (pair.first.empty() || pair.second.empty()) break;
        value.clear();
        unit.clear();
        int set = site->set_value(site->ctx, pair.first.c_str(), leading_double(pair.second),
                                  &value, &unit);
        const char *error = set == 0                       ? ""
                            : set == VQXS_WWW2_SET_MISSING ? VQXS_WWW2_TEXT_NO_VARIABLE
                                                           : VQXS_WWW2_TEXT_SET_FAILED;
        if (set != 0) value.clear(), unit.clear();
        if (o.json()) {
            rc = o.add(n == 0 ? "{\"name\":" : ",{\"name\":");
            if (rc == 0) rc = o.add_json_string(pair.first.c_str());
            if (rc == 0) rc = o.add(",\"value\":");
            if (rc == 0) rc = o.add_json_string(value.c_str());
            if (rc == 0) rc = o.add(",\"unit\":");
            if (rc == 0) rc = o.add_json_string(unit.c_str());
            if (rc == 0) rc = o.add(",\"error\":");
            if (rc == 0) rc = o.add_json_string(error);
            if (rc == 0) rc = o.add(set == 0 ? ",\"valid\":\"1\"}" : ",\"valid\":\"0\"}");
        } else {
            rc = o.add("<var name=\"");
            if (rc == 0) rc = o.add_xml(pair.first.c_str(), kXmlName);
            if (rc == 0) rc = o.add("\"><value>");
            if (rc == 0) rc = o.add_xml(value.c_str(), kXmlSetValue);
            if (rc == 0) rc = o.add("</value><unit>");
            if (rc == 0) rc = o.add_xml(unit.c_str(), kXmlUnit);
            if (rc == 0) rc = o.add("</unit><error>");
            if (rc == 0) rc = o.add(error);
            if (rc == 0)
                rc = o.add(set == 0 ? "</error><valid>1</valid></var>\r\n"
                                    : "</error><valid>0</valid></var>\r\n");
        }
        n++;
    }
    if (rc != 0) return rc;
    return o.add(o.json() ? "]" : "</set_values>");
}

// The host part of "scheme://host[:port]/..." or of a Host header "host[:port]", lower case.
std::string host_of(const char *text, bool url) {
    std::string s = text;
    if (url) {
        size_t scheme = s.find("://");
        if (scheme == std::string::npos) return "";
        s.erase(0, scheme + 3);
    }
    size_t end = s.find_first_of("/?#");
    if (end != std::string::npos) s.resize(end);
    size_t at = s.rfind('@');
    if (at != std::string::npos) s.erase(0, at + 1);
    if (!s.empty() && s[0] == '[') {
        size_t close = s.find(']');
        s = close == std::string::npos ? "" : s.substr(0, close + 1);
    } else {
        size_t colon = s.find(':');
        if (colon != std::string::npos) s.resize(colon);
    }
    for (char &c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

} // namespace

void vqxs_www2_data_route(const char *path, int *operation, int *format) {
    static const struct {
        const char *path;
        int operation;
        int format;
    } kRoutes[] = {
        {"/json/db_data.json", VQXS_WWW2_DATA_DB, VQXS_WWW2_FORMAT_JSON},
        {"/json/current_data.json", VQXS_WWW2_DATA_CURRENT, VQXS_WWW2_FORMAT_JSON},
        {"/json/set_values.json", VQXS_WWW2_DATA_SET, VQXS_WWW2_FORMAT_JSON},
        {"/xml/db_data.xml", VQXS_WWW2_DATA_DB, VQXS_WWW2_FORMAT_XML},
        {"/xml/current_data.xml", VQXS_WWW2_DATA_CURRENT, VQXS_WWW2_FORMAT_XML},
        {"/xml/set_values.xml", VQXS_WWW2_DATA_SET, VQXS_WWW2_FORMAT_XML},
    };
    *operation = VQXS_WWW2_DATA_NONE;
    *format = VQXS_WWW2_FORMAT_JSON;
    for (const auto &r : kRoutes) {
        if (path != nullptr && std::strcmp(path, r.path) == 0) {
            *operation = r.operation;
            *format = r.format;
            return;
        }
    }
}

void vqxs_www2_data_time_range(const vqxs_www2_data_request_t *req, int64_t now, int64_t *from,
                               int64_t *to) {
    int64_t minutes = req->time_m.empty() ? 60 : leading_integer(req->time_m);
    if (!req->time_h.empty()) minutes = leading_integer(req->time_h) * 60;
    if (!req->time_d.empty()) minutes = leading_integer(req->time_d) * 1440;
    if (minutes < 0) minutes = 60;
    *to = req->time_to.empty() ? 0 : leading_integer(req->time_to);
    if (*to <= 0) *to = now;
    *from = req->time_from.empty() ? 0 : leading_integer(req->time_from);
    if (*from <= 0) *from = *to - minutes * 60;
}

namespace {

// Appends UTF-8 text to out, in Windows-1250 when convert.
void append_text(std::string *out, const std::string &text, bool convert, int form) {
    if (!convert) {
        out->append(text);
        return;
    }
    const size_t at = out->size();
    out->resize(at + VQXS_WWW2_CONVERT_ROOM * text.size());
    char *end = vqxs_www2_convert_to(text.data(), text.size(), form, out->data() + at);
    out->resize(static_cast<size_t>(end - out->data()));
}

int build_answer(const vqxs_www2_data_site_t *site, const vqxs_www2_data_request_t *req,
                 const char *refusal, std::string *out, bool convert,
                 vqxs_www2_data_cache_t *cache) {
    const bool json = req->format != VQXS_WWW2_FORMAT_XML;
    const int form = json ? VQXS_WWW2_TEXT_JSON : VQXS_WWW2_TEXT_XML;
    out->clear();
    out->append(json ? kHeadJson : kHeadXml);
    const size_t body = out->size();
    if (json) out->push_back('{');
    answer o(json ? VQXS_WWW2_FORMAT_JSON : VQXS_WWW2_FORMAT_XML, out, convert);

    int rc = 0;
    if (refusal != nullptr) {
        o.set_message(refusal);
        rc = VQXS_E_ACCESS_DENIED;
    } else if (req->operation == VQXS_WWW2_DATA_CURRENT) {
        rc = process_get_current_data(site, o, cache);
    } else if (req->operation == VQXS_WWW2_DATA_DB) {
        rc = process_db_data(site, req, o);
    } else if (req->operation == VQXS_WWW2_DATA_SET) {
        rc = process_set_values(site, req, o);
    }
    o.finish();
    if (rc != 0) {
        out->resize(body);
        std::string error;
        if (json) {
            error = "{\"error\":\"";
            json_escape_append(error, o.message());
            error.push_back('"');
        } else {
            std::string escaped(o.message().size() * 10 + 1, '\0');
            vqxs_www2_xml_escape(o.message().c_str(), escaped.data(), escaped.size());
            error = "<error>" + std::string(escaped.c_str()) + "</error>";
        }
        append_text(out, error, convert, form);
    }
    if (json) {
        out->push_back('}');
        // JSONP: the callback's name and "(" between the head and the object, ")" after it.
        if (!req->callback.empty()) {
            std::string open;
            append_text(&open, req->callback + "(", convert, form);
            out->insert(body, open);
            out->push_back(')');
        }
    }
    return rc;
}

} // namespace

int vqxs_www2_data_answer(const vqxs_www2_data_site_t *site, const vqxs_www2_data_request_t *req,
                          const char *refusal, std::string *out, vqxs_www2_data_cache_t *cache) {
    return build_answer(site, req, refusal, out, false, cache);
}

int vqxs_www2_data_answer_converted(const vqxs_www2_data_site_t *site,
                                    const vqxs_www2_data_request_t *req, const char *refusal,
                                    std::string *out, vqxs_www2_data_cache_t *cache) {
    return build_answer(site, req, refusal, out, true, cache);
}

int vqxs_www2_xml_escape(const char *text, char *out, size_t size) {
    static const char kKept[] = " *+,-.:;";
    size_t n = 0;
    const auto *p = reinterpret_cast<const unsigned char *>(text);
    while (*p != 0) {
        char form[16];
        size_t len;
        uint32_t cp;
        int used = 1;
        if (*p < 0x80) {
            cp = *p;
        } else {
            // One UTF-8 sequence (shortest form, no surrogates, at most U+10FFFF).
            int extra = (*p & 0xE0) == 0xC0   ? 1
                        : (*p & 0xF0) == 0xE0 ? 2
                        : (*p & 0xF8) == 0xF0 ? 3
                                              : 0;
            cp = extra == 1 ? *p & 0x1Fu : extra == 2 ? *p & 0x0Fu : *p & 0x07u;
            bool ok = extra != 0;
            for (int i = 1; ok && i <= extra; i++) {
                ok = (p[i] & 0xC0) == 0x80;
                if (ok) cp = (cp << 6) | (p[i] & 0x3Fu);
            }
            static const uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
            ok = ok && cp >= kMin[extra] && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
            if (ok)
                used = 1 + extra;
            else
                cp = 0xFFFD;
        }
        if (cp < 0x80 &&
            (std::isalnum(static_cast<int>(cp)) || std::strchr(kKept, static_cast<int>(cp)))) {
            form[0] = static_cast<char>(cp);
            len = 1;
        } else {
            len = static_cast<size_t>(std::snprintf(form, sizeof form, "&#%03u;", cp));
        }
        if (n + len + 1 > size) {
            if (size > 0) out[0] = '\0';
            return VQXS_E_INTERNAL;
        }
        std::memcpy(out + n, form, len);
        n += len;
        p += used;
    }
    if (size == 0) return VQXS_E_INTERNAL;
    out[n] = '\0';
    return 0;
}

bool vqxs_www2_callback_valid(const char *name) {
    if (name == nullptr) return false;
    size_t n = std::strlen(name);
    if (n == 0 || n > 63) return false;
    auto letter = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$';
    };
    if (!letter(name[0])) return false;
    for (size_t i = 1; i < n; i++) {
        char c = name[i];
        if (!letter(c) && !(c >= '0' && c <= '9') && c != '.') return false;
    }
    return true;
}

const char *vqxs_www2_set_refusal(bool login_required, uint8_t rights, const char *peer,
                                  const vqxs_www2_origin_t *origin) {
    if (login_required) {
        if (!vqxs_user_may_set_variables(rights)) return "no right to set values";
    } else if (peer == nullptr || !vqxs_user_peer_is_loopback(peer)) {
        return "values may be set only from this computer while no web user is configured";
    }
    if (origin != nullptr) {
        static const char kOtherSite[] = "request from another site refused";
        const char *fetch = origin->sec_fetch_site;
        if (fetch != nullptr &&
            (strcasecmp(fetch, "cross-site") == 0 || strcasecmp(fetch, "same-site") == 0))
            return kOtherSite;
        const std::string host = origin->host != nullptr ? host_of(origin->host, false) : "";
        for (const char *named : {origin->origin, origin->referer}) {
            if (named == nullptr) continue;
            const std::string from = host_of(named, true);
            if (from.empty() || host.empty() || from != host) return kOtherSite;
        }
    }
    return nullptr;
}

// ---- The engine's side: the site row over the running engine, and the request --------------

namespace {

// Stored measurement tables and the record layout of their type: time (32-bit, little-endian)
// and a value cell.
constexpr int kDataTableType = 2;
constexpr size_t kRecordCell = 4;

// One request's view of the engine: its site and the Basic-auth user whose view it is.
struct engine_view {
    vqxs::site *site;
    const char *user; // empty: every variable
    vqxs_users_site_t users_site;
    std::string message;
};

engine_view &view_of(void *ctx) {
    return *static_cast<engine_view *>(ctx);
}

int view_fail(engine_view &v, int rc, const char *text) {
    v.message = text;
    return rc;
}

// The last type description parsed: the variables of a device, and the records of a table,
// share theirs, so a walk parses each text once in a row.
struct info_cache {
    std::string text;
    vqxdb_info_t info{};
    std::string unit; // of the description; empty without one
    bool described = false;
    bool parsed = false;
    const vqxdb_info_t *get(std::string_view info_text) {
        if (!parsed || text != info_text) {
            text = info_text;
            described = !text.empty() && vqxdb_info_parse(&info, text.c_str()) == 0;
            unit = described ? std::string(info.unit, strnlen(info.unit, 15)) : std::string();
            parsed = true;
        }
        return described ? &info : nullptr;
    }
};

// The value of a cell as text (decimal comma) into out, when valid under the description.
bool value_into(const vqxdb_info_t *info, const uint8_t *cell, bool valid, char (&out)[256]) {
    if (info == nullptr || !valid || !vqxdb_value_is_valid(cell, info)) return false;
    vqxdb_value_format(cell, info, out, sizeof out, ',', 0, 0);
    return true;
}

// The value of a variable or record as text (decimal comma), when valid under its description.
bool value_text(info_cache &cache, const char *info_text, const uint8_t *cell, bool valid,
                std::string *out, std::string *unit) {
    const vqxdb_info_t *info = cache.get(info_text != nullptr ? info_text : "");
    if (unit != nullptr) *unit = cache.unit;
    char buf[256];
    if (!value_into(info, cell, valid, buf)) return false;
    *out = buf;
    return true;
}

// The variables of one revision of the table's descriptions in the table's order, each with its
// parsed description: while the table's change counter stays (no variable made or freed, no
// description changed), a walk reads neither the table's map nor the description texts. The
// values and valid flags are read from the variables at every walk.
struct current_order {
    struct described {
        vqxdb_info_t info{};
        std::string unit;
        bool ok = false;
    };
    struct entry {
        vqxs_var_t *var;
        uint32_t info; // in infos
    };
    std::mutex mutex;
    uint64_t revision = 0;
    std::vector<entry> vars;
    std::vector<described> infos;

    // Under the table's lock.
    void rebuild(vqxs_vars_t *table, uint64_t rev) {
        revision = 0;
        vars.clear();
        infos.clear();
        std::unordered_map<std::string_view, uint32_t> known;
        vars.reserve(vqxs_vars_count(table));
        vqxs_var_iter_t it;
        for (vqxs_var_t *var = vqxs_var_first(table, &it); var != nullptr;
             var = vqxs_var_iter_next(&it)) {
            auto [at, added] = known.emplace(var->info, static_cast<uint32_t>(infos.size()));
            if (added) {
                described d;
                d.ok = !var->info.empty() && vqxdb_info_parse(&d.info, var->info.c_str()) == 0;
                if (d.ok) d.unit.assign(d.info.unit, strnlen(d.info.unit, 15));
                infos.push_back(std::move(d));
            }
            vars.push_back({var, at->second});
        }
        revision = rev;
    }
};

// Asks for the memory of a variable's name, value and valid flag before they are read.
inline void prefetch_value(const vqxs_var_t *var) {
    __builtin_prefetch(&var->name);
    __builtin_prefetch(var->value);
    __builtin_prefetch(&var->valid);
}

current_order &the_current_order() {
    static current_order order;
    return order;
}

// The variables in the table's order under one hold of its lock; the description of a row of
// variables sharing one is parsed once, and nothing is allocated per variable. The walk names
// the table's revision (its life and change counter) when it runs over the kept order.
int engine_current(void *ctx, void (*each)(void *, const vqxs_www2_data_var_t *), void *each_ctx) {
    engine_view &v = view_of(ctx);
    vqxs_vars_t *vars = v.site->vars();
    if (vqxs_var_lock(vars) != 0) return view_fail(v, VQXS_E_SYSTEM, "unable to lock mutex");
    char value[256];
    current_order &order = the_current_order();
    std::unique_lock<std::mutex> kept(order.mutex, std::try_to_lock);
    const uint64_t revision = (static_cast<uint64_t>(vars->generation) << 32) | vars->change_counter;
    if (kept.owns_lock() && order.revision != revision) {
        try {
            order.rebuild(vars, revision);
        } catch (const std::bad_alloc &) {
            order.revision = 0;
        }
    }
    if (kept.owns_lock() && order.revision == revision) {
        // The variables lie apart in memory and each item takes long enough for the next
        // variable's read to wait for memory: they are asked for some items ahead.
        constexpr size_t kAhead = 16;
        const size_t count = order.vars.size();
        for (size_t i = 0; i < std::min(count, kAhead); i++)
            prefetch_value(order.vars[i].var);
        for (size_t i = 0; i < count; i++) {
            if (i + kAhead < count) prefetch_value(order.vars[i + kAhead].var);
            const vqxs_var_t *var = order.vars[i].var;
            const current_order::described &d = order.infos[order.vars[i].info];
            const bool valid = value_into(d.ok ? &d.info : nullptr, var->value, var->valid, value);
            vqxs_www2_data_var_t item{var->name.c_str(), valid ? value : nullptr, d.unit.c_str(),
                                      revision, static_cast<uint32_t>(i)};
            each(each_ctx, &item);
        }
    } else {
        // Another request holds the kept order: the table itself, without a revision.
        info_cache cache;
        vqxs_var_iter_t it;
        for (vqxs_var_t *var = vqxs_var_first(vars, &it); var != nullptr;
             var = vqxs_var_iter_next(&it)) {
            const bool valid = value_into(cache.get(var->info), var->value, var->valid, value);
            vqxs_www2_data_var_t item{var->name.c_str(), valid ? value : nullptr,
                                      cache.unit.c_str()};
            each(each_ctx, &item);
        }
    }
    vqxs_var_unlock(vars);
    return 0;
}

int engine_device_tables(void *ctx, const char *device, std::vector<std::string> *out) {
    engine_view &v = view_of(ctx);
    vqxdb_t *db = vqxs_db_main();
    vqxs::db_cache_hold hold(db, VQXS_DB_LOCK_WAIT);
    if (hold.status() != 0) return view_fail(v, hold.status(), "cannot lock cache data file");
    const std::string site_prefix = v.site->name() + "/";
    const std::string prefix = site_prefix + device + "/";
    vqxdb_iter_t it;
    for (vqxdb_table_t *t = vqxdb_table_find_prefix(db, kDataTableType, prefix.c_str(), &it);
         t != nullptr; t = vqxdb_table_next(db, &it)) {
        if (t->type != kDataTableType || std::strncmp(t->name, prefix.c_str(), prefix.size()) != 0)
            break;
        out->push_back(t->name + site_prefix.size());
    }
    return 0;
}

int engine_read_table(void *ctx, const char *name, int64_t from, int64_t to, bool *found,
                      std::string *unit, std::vector<vqxs_www2_data_record_t> *records) {
    engine_view &v = view_of(ctx);
    vqxdb_t *db = vqxs_db_main();
    vqxs::db_cache_hold hold(db, VQXS_DB_LOCK_WAIT);
    if (hold.status() != 0) return view_fail(v, hold.status(), "cannot lock cache data file");
    const std::string full = v.site->name() + "/" + name;
    vqxdb_table_t *t = vqxdb_table_find(db, kDataTableType, full.c_str());
    *found = t != nullptr;
    if (t == nullptr) return 0;
    auto clamp = [](int64_t s) {
        return static_cast<int32_t>(std::max<int64_t>(0, std::min<int64_t>(s, INT32_MAX)));
    };
    list_t list;
    list_init(&list, true);
    int rc = vqxdb_table_read(db, t, clamp(from), clamp(to), &list, nullptr);
    std::string value;
    info_cache cache;
    value_text(cache, t->info, nullptr, false, &value, unit);
    for (list_node_t *node = list_first(&list); rc == 0 && node != nullptr;) {
        const auto *rec = static_cast<const uint8_t *>(list_next(&list, &node));
        vqxs_www2_data_record_t r;
        r.time = static_cast<int32_t>(vqx::get_le32(rec));
        r.valid = value_text(cache, t->info, rec + kRecordCell, true, &r.value, nullptr);
        if (!r.valid) r.value.clear();
        records->push_back(std::move(r));
    }
    list_destroy(&list);
    if (rc != 0) return view_fail(v, rc, "cannot read cache data file");
    return 0;
}

int engine_set_value(void *ctx, const char *name, double value, std::string *text,
                     std::string *unit) {
    engine_view &v = view_of(ctx);
    vqxs_vars_t *vars = v.site->vars();
    if (vqxs_var_lock(vars) != 0) return VQXS_WWW2_SET_REFUSED;
    int result = VQXS_WWW2_SET_REFUSED;
    vqxs_var_t *var = vqxs_var_find(vars, name);
    vqxdb_info_t info;
    uint8_t cell[VQXS_VAR_VALUE_SIZE] = {};
    if (var == nullptr) {
        result = VQXS_WWW2_SET_MISSING;
    } else if (vqxdb_info_parse(&info, var->info.c_str()) == 0 && info.format[0] != '\0' &&
               vqxdb_value_from_double(value, &info, cell)) {
        // A server variable is stored; any other is written to its device.
        int rc = var->kind == VQXS_VAR_KIND_USER
                     ? vqxs_var_set(vars, &var, var->owner, name, nullptr, var->group_type, nullptr,
                                    cell, true, var->kind)
                     : vqxs_var_write(vars, name, cell);
        if (rc == 0) {
            info_cache cache;
            value_text(cache, var->info.c_str(), cell, true, text, unit);
            result = 0;
        }
    }
    vqxs_var_unlock(vars);
    return result;
}

bool engine_allowed(void *ctx, const char *name) {
    engine_view &v = view_of(ctx);
    if (v.user[0] == '\0') return true;
    vqxs_users_t *users = v.site->users();
    const char *slash = std::strchr(name, '/');
    if (slash != nullptr) {
        std::string device(name, std::min<size_t>(static_cast<size_t>(slash - name), 255));
        vqxs_device_t *d = vqxs_device_find_by_name(v.site->device_manager(), device.c_str());
        if (d != nullptr && !vqxs_users_device_allowed(users, v.user, static_cast<int32_t>(d->id),
                                                       0, VQXS_DEV_RIGHT_SHOWN))
            return false;
    }
    return vqxs_user_table_visible(users, &v.users_site, v.user, name);
}

int64_t engine_now(void *) {
    return static_cast<int64_t>(sys_time_now());
}

const char *engine_message(void *ctx) {
    return view_of(ctx).message.c_str();
}

// Reads one parameter of the query; an overflowing value ends the request with its error.
int query_param(vqxs_www2_t *www, const char *query, const char *name, std::string *out,
                size_t size) {
    std::vector<char> buf(size);
    int rc = vqxs_www2_get_param(www, name, query, buf.data(), size, 0, '&');
    *out = rc == 0 ? buf.data() : "";
    return rc;
}

// The request's parameters by its operation; 0 or the reader's error.
int read_request(vqxs_www2_t *www, const char *query, vqxs_www2_data_request_t *req) {
    req->has_query = query != nullptr && query[0] != '\0';
    if (!req->has_query) return 0;
    int rc = 0;
    if (req->operation == VQXS_WWW2_DATA_DB) {
        // The times count as missing when they cannot be read.
        query_param(www, query, "time_m", &req->time_m, 64);
        query_param(www, query, "time_h", &req->time_h, 64);
        query_param(www, query, "time_d", &req->time_d, 64);
        query_param(www, query, "time_from", &req->time_from, 64);
        query_param(www, query, "time_to", &req->time_to, 64);
        rc = query_param(www, query, "device", &req->devices, 256);
        if (rc == 0) rc = query_param(www, query, "var", &req->vars, 512);
    } else if (req->operation == VQXS_WWW2_DATA_SET) {
        for (int n = 1; rc == 0 && n <= VQXS_WWW2_DATA_SET_MAX; n++) {
            std::string name, value;
            char key[16];
            std::snprintf(key, sizeof key, "var%d", n);
            rc = query_param(www, query, key, &name, 256);
            std::snprintf(key, sizeof key, "value%d", n);
            if (rc == 0) rc = query_param(www, query, key, &value, 32);
            if (rc != 0 || name.empty() || value.empty()) break;
            req->pairs.emplace_back(std::move(name), std::move(value));
        }
    }
    return rc;
}

} // namespace

int vqxs_www2_api(vqxs_www2_t *www, struct mg_connection *conn,
                  const struct mg_request_info *request) {
    try {
        vqxs_www2_data_request_t req;
        vqxs_www2_data_route(request->local_uri, &req.operation, &req.format);
        const char *query = req.operation != VQXS_WWW2_DATA_NONE ? request->query_string : nullptr;
        www->message[0] = '\0';

        const char *refusal = nullptr;
        std::string refusal_text;
        if (read_request(www, query, &req) != 0) {
            refusal_text = www->message;
            refusal = refusal_text.c_str();
        }
        if (refusal == nullptr && req.format == VQXS_WWW2_FORMAT_JSON && query != nullptr) {
            std::string callback;
            if (query_param(www, query, "callback", &callback, 128) != 0 ||
                (!callback.empty() && !vqxs_www2_callback_valid(callback.c_str())))
                refusal = "invalid callback name";
            else
                req.callback = callback;
        }
        vqxs::site *site = www->server != nullptr ? www->server->site() : nullptr;
        if (refusal == nullptr && site == nullptr && req.operation != VQXS_WWW2_DATA_NONE)
            refusal = "VQX server error: no site";
        if (refusal == nullptr && req.operation == VQXS_WWW2_DATA_SET && req.has_query) {
            uint8_t rights = 0;
            if (www->login_required) {
                vqxs_users_t *users = site->users();
                std::lock_guard<std::mutex> g(users->mutex);
                auto it = users->users.find(www->basic_user);
                if (it != users->users.end()) rights = it->second.rights;
            }
            const vqxs_www2_origin_t origin{
                mg_get_header(conn, "Sec-Fetch-Site"), mg_get_header(conn, "Origin"),
                mg_get_header(conn, "Referer"), mg_get_header(conn, "Host")};
            refusal = vqxs_www2_set_refusal(www->login_required != 0, rights, request->remote_addr,
                                            &origin);
        }

        engine_view view{site, www->basic_user, {}, {}};
        vqxs_site_users_ops(site, &view.users_site);
        const vqxs_www2_data_site_t ops{&view,
                                        engine_current,
                                        engine_device_tables,
                                        engine_read_table,
                                        engine_set_value,
                                        engine_allowed,
                                        engine_now,
                                        engine_message};
        // Room for as much as the last answer had and some more (the writer asks room for the
        // longest form of a text), so a big answer does not grow in steps.
        static std::atomic<size_t> last_size{4096};
        // The kept texts of the current values, for one answer at a time.
        static std::mutex cache_mutex;
        static vqxs_www2_data_cache_t cache;
        std::unique_lock<std::mutex> cache_held(cache_mutex, std::try_to_lock);
        vqxs_www2_data_cache_t *kept = cache_held.owns_lock() ? &cache : nullptr;
        // Built in the room of the request's held answer when there is one and it goes out as
        // it is built.
        std::string own;
        std::string *room = vqxs_www2_convert_ready() ? vqxs_www2_answer_room(conn) : nullptr;
        std::string &answer = room != nullptr ? *room : own;
        answer.reserve(std::min<size_t>(last_size.load(std::memory_order_relaxed) + 65536,
                                        2 * (VQXS_WWW2_DATA_ANSWER_MAX + 1)));
        int rc, wrc = 0;
        if (vqxs_www2_convert_ready()) {
            // Converted while it is built; it goes out as it is.
            rc = vqxs_www2_data_answer_converted(&ops, &req, refusal, &answer, kept);
            if (room == nullptr)
                wrc = vqxs_www2_write(conn, answer.data(), answer.size()) ==
                              static_cast<int>(answer.size())
                          ? 0
                          : VQXS_E_IO;
        } else {
            // The writer reports that the conversion is not available.
            rc = vqxs_www2_data_answer(&ops, &req, refusal, &answer, kept);
            wrc = vqxs_www2_write_text(conn, answer.data(), answer.size(),
                                       req.format == VQXS_WWW2_FORMAT_XML ? VQXS_WWW2_TEXT_XML
                                                                          : VQXS_WWW2_TEXT_JSON);
        }
        last_size.store(std::max<size_t>(answer.size(), 4096), std::memory_order_relaxed);
        return rc != 0 ? rc : wrc;
    } catch (...) {
        return VQXS_E_NO_MEMORY;
    }
}
