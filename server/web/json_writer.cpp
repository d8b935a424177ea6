#include "json_writer.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// Per byte: 0 copy unchanged, 1 the two-character form in kShort, 2 "\u00XX".
struct escape_table {
    uint8_t kind[256];
    char short_form[256];
    constexpr escape_table() : kind{}, short_form{} {
        for (int c = 0; c < 0x20; c++)
            kind[c] = 2;
        const struct {
            unsigned char byte;
            char form;
        } shorts[] = {{'\\', '\\'}, {'/', '/'}, {'"', '"'}, {'\n', 'n'}, {'\r', 'r'}, {'\t', 't'}};
        for (const auto &s : shorts) {
            kind[s.byte] = 1;
            short_form[s.byte] = s.form;
        }
    }
};
constexpr escape_table kEscape;
constexpr char kHex[] = "0123456789ABCDEF";

void separator_before_value(std::string &text) {
    if (!text.empty() && (text.back() == '}' || text.back() == ']')) text.push_back(',');
}

void member_prefix(std::string &text, std::string_view key) {
    if (!text.empty() && text.back() != '{') text.push_back(',');
    text.push_back('"');
    text.append(key);
    text.append("\":", 2);
}

} // namespace

void json_escape_append(std::string &out, std::string_view value) {
    const char *p = value.data();
    const char *end = p + value.size();
    const char *run = p;
    for (; p != end; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        const uint8_t kind = kEscape.kind[c];
        if (kind == 0) continue;
        out.append(run, static_cast<size_t>(p - run));
        if (kind == 1) {
            const char form[2] = {'\\', kEscape.short_form[c]};
            out.append(form, 2);
        } else {
            const char form[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
            out.append(form, 6);
        }
        run = p + 1;
    }
    out.append(run, static_cast<size_t>(end - run));
}

namespace {

// Whether one of the eight bytes of w needs an escape: below 0x20, '"', '\\' or '/'. Exact: a
// borrow that marks a byte wrongly only starts at a byte that matches.
bool word_needs_escape(uint64_t w) {
    constexpr uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
    auto zero_byte = [](uint64_t x) { return (x - kOnes) & ~x & kHigh; };
    const uint64_t below_space = (w - kOnes * 0x20) & ~w & kHigh;
    return (below_space | zero_byte(w ^ (kOnes * '"')) | zero_byte(w ^ (kOnes * '\\')) |
            zero_byte(w ^ (kOnes * '/'))) != 0;
}

} // namespace

namespace {

char *escape_byte(char *out, char ch) {
    const unsigned char c = static_cast<unsigned char>(ch);
    const uint8_t kind = kEscape.kind[c];
    if (kind == 0) {
        *out++ = ch;
    } else if (kind == 1) {
        out[0] = '\\';
        out[1] = kEscape.short_form[c];
        out += 2;
    } else {
        const char form[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
        std::memcpy(out, form, 6);
        out += 6;
    }
    return out;
}

} // namespace

char *json_escape_to(char *out, std::string_view value) {
    const char *p = value.data();
    const char *end = p + value.size();
    // Eight bytes at a time: copied when none needs an escape, else escaped one by one.
    while (end - p >= 8) {
        uint64_t w;
        std::memcpy(&w, p, sizeof w);
        if (!word_needs_escape(w)) {
            std::memcpy(out, p, sizeof w);
            out += 8;
        } else {
            for (int i = 0; i < 8; i++)
                out = escape_byte(out, p[i]);
        }
        p += 8;
    }
    for (; p != end; ++p)
        out = escape_byte(out, *p);
    return out;
}

void json_begin_array(std::string &text) {
    separator_before_value(text);
    text.push_back('[');
}

void json_begin_object(std::string &text) {
    separator_before_value(text);
    text.push_back('{');
}

void json_end_array(std::string &text) {
    text.push_back(']');
}

void json_end_object(std::string &text) {
    text.push_back('}');
}

void json_add_string(std::string &text, std::string_view key, std::string_view value) {
    member_prefix(text, key);
    text.push_back('"');
    json_escape_append(text, value);
    text.push_back('"');
}

void json_add_int(std::string &text, std::string_view key, int32_t value) {
    member_prefix(text, key);
    char buf[10];
    const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<uint32_t>(value));
    text.append(buf, static_cast<size_t>(r.ptr - buf));
}

void json_add_double(std::string &text, std::string_view key, double value) {
    member_prefix(text, key);
    if (!std::isfinite(value)) {
        text.append("null", 4);
        return;
    }
    // The largest double has 309 integer digits; with sign, point and six decimals 317.
    char buf[320];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 6);
    text.append(buf, static_cast<size_t>(r.ptr - buf));
}

void json_add_bool(std::string &text, std::string_view key, bool value) {
    member_prefix(text, key);
    if (value)
        text.append("true", 4);
    else
        text.append("false", 5);
}

void json_replace_all(std::string &text, std::string_view search, std::string_view replacement) {
    if (search.empty()) return;
    size_t at = text.find(search);
    if (at == std::string::npos) return;
    std::string out;
    out.reserve(text.size());
    size_t from = 0;
    while (at != std::string::npos) {
        out.append(text, from, at - from);
        out.append(replacement);
        from = at + search.size();
        at = text.find(search, from);
    }
    out.append(text, from, std::string::npos);
    text.swap(out);
}
