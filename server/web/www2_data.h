// The web server's JSON and XML data interface: current values, stored measurements and the
// setting of variables under six fixed addresses of "/json/" and "/xml/".
//
// The answer is built here as UTF-8 text, HTTP head included, and converted to Windows-1250
// (for the web server while it is built, vqxs_www2_data_answer_converted; JSON: "\uXXXX" for a
// character without a Windows-1250 form; XML escapes every character outside ASCII as a numeric
// reference by its code point). Texts of the site (names, units, values) go through the JSON
// writer's escaping or through vqxs_www2_xml_escape, so names holding quotes, backslashes or line
// feeds give valid documents.
//
// The builders reach the site only through a row of functions (vqxs_www2_data_site_t), so
// tests drive them with a scripted site; vqxs_www2_api fills the row from the engine (the
// variables table under its lock, the data cache under its lock, the request user's
// visibility) for the request it answers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Answer formats.
#define VQXS_WWW2_FORMAT_JSON 1
#define VQXS_WWW2_FORMAT_XML 2

// Operations of the address table.
enum {
    VQXS_WWW2_DATA_NONE = 0,
    VQXS_WWW2_DATA_DB = 1,
    VQXS_WWW2_DATA_CURRENT = 2,
    VQXS_WWW2_DATA_SET = 3,
};

// The longest answer (the size of the web server's page buffer, terminator included).
#define VQXS_WWW2_DATA_ANSWER_MAX (1048576u - 1u)
// Pairs of one set request.
#define VQXS_WWW2_DATA_SET_MAX 40

// The text of an answer that does not fit, and of the results of a set request.
#define VQXS_WWW2_TEXT_TOO_MUCH "VQX server error: too much data to send"
#define VQXS_WWW2_TEXT_NO_VARIABLE "variable doesn't exist"
#define VQXS_WWW2_TEXT_SET_FAILED "value setting error"
// What a stored-data request takes, the end of its error when it names nothing to read.
#define VQXS_WWW2_TEXT_DB_PARAMETERS                                                              \
    "db_data takes device=NAME;NAME (device names, not numbers) or var=DEVICE/VARIABLE;..., "     \
    "with time_m, time_h or time_d (the span in minutes, hours or days, default 60 minutes) or "  \
    "time_from and time_to (seconds since 1970)"

// One variable of the site as the current-values answer shows it.
struct vqxs_www2_data_var_t {
    const char *name;
    const char *value; // formatted value (decimal comma); NULL without a valid value
    const char *unit;  // empty without a type description
    // The walk's revision of the variables' descriptions, 0 for none: while it stays the same,
    // the variable at place index of the walk keeps its name and unit (see
    // vqxs_www2_data_cache_t).
    uint64_t revision = 0;
    uint32_t index = 0;
};

// What a JSON current-values answer keeps for the next one: the texts around each variable's
// value (its name and unit with the constants between them), escaped and converted as the answer
// was, by place in the walk, for one revision of the descriptions in one form. A walk of another
// revision, or an answer of the other form, starts it again. One answer at a time uses it.
struct vqxs_www2_data_cache_t {
    struct item {
        uint32_t at = 0;             // first byte in text
        uint32_t head = 0, tail = 0; // bytes before and after the value
        // What they count for the answer's bound (the UTF-8 text).
        uint32_t head_size = 0, tail_size = 0;
        bool written = false;
    };
    uint64_t revision = 0;
    bool converted = false;
    std::vector<item> items;
    std::string text;
};

// One stored record.
struct vqxs_www2_data_record_t {
    int64_t time;      // seconds since 1970
    std::string value; // formatted value; empty when not valid
    bool valid;
};

// What the builders ask of the site. Functions answer 0 or an error code (the message text then
// names the cause, see message).
struct vqxs_www2_data_site_t {
    void *ctx;
    // Calls each for every variable of the variables table, in the table's order, under the
    // table's lock.
    int (*current)(void *ctx, void (*each)(void *each_ctx, const vqxs_www2_data_var_t *var),
                   void *each_ctx);
    // Appends "<device>/<table>" for each stored measurement table of the device.
    int (*device_tables)(void *ctx, const char *device, std::vector<std::string> *out);
    // The records of the stored table name (without the site prefix) from from to to, in the
    // order read, and the unit of its type description; *found false when there is no such
    // table (nothing is read then).
    int (*read_table)(void *ctx, const char *name, int64_t from, int64_t to, bool *found,
                      std::string *unit, std::vector<vqxs_www2_data_record_t> *records);
    // Sets variable name to value (converted to its type): 0 with the stored value formatted
    // back and its unit, VQXS_WWW2_SET_MISSING without such a variable, VQXS_WWW2_SET_REFUSED
    // when the store or the device refused.
    int (*set_value)(void *ctx, const char *name, double value, std::string *value_text,
                     std::string *unit);
    // Whether the request's user may see this variable or table (the device filter).
    bool (*allowed)(void *ctx, const char *name);
    // Seconds since 1970 now.
    int64_t (*now)(void *ctx);
    // The cause of the last failed call, for the error answer.
    const char *(*message)(void *ctx);
};

// Results of set_value besides 0.
#define VQXS_WWW2_SET_MISSING 1
#define VQXS_WWW2_SET_REFUSED 2

// The parameters of one request, as read from its query. Texts are UTF-8.
struct vqxs_www2_data_request_t {
    int operation = VQXS_WWW2_DATA_NONE;
    int format = VQXS_WWW2_FORMAT_JSON;
    bool has_query = false;
    // Stored measurements: the time parameters as given ("" when missing) and the lists.
    std::string time_m, time_h, time_d, time_from, time_to;
    std::string devices; // "device": device names separated by ";"
    std::string vars;    // "var": variable names separated by ";"
    // Set values: "var<n>" and "value<n>", n = 1, 2, ... until the first missing or empty one.
    std::vector<std::pair<std::string, std::string>> pairs;
    // JSONP wrapper ("callback"); empty for none.
    std::string callback;
};

// The address table: operation and format of a path (format 1 and no operation for any other
// path).
void vqxs_www2_data_route(const char *path, int *operation, int *format);

// Builds the whole answer (HTTP head and document) of req into out. The operation's failure, and
// an answer beyond VQXS_WWW2_DATA_ANSWER_MAX, give the error form with the cause. refusal, when
// not NULL, is answered in the error form without running the operation (a set request that
// may not set, a JSONP name that is not a script name). A non-empty req->callback (checked with
// vqxs_www2_callback_valid before) wraps the JSON object. Returns 0 or the operation's error.
// cache, when not NULL, keeps the current-values texts between answers (only for walks that name
// a revision).
int vqxs_www2_data_answer(const vqxs_www2_data_site_t *site, const vqxs_www2_data_request_t *req,
                          const char *refusal, std::string *out,
                          vqxs_www2_data_cache_t *cache = nullptr);

// The same answer in Windows-1250, converted while it is built: the bytes vqxs_www2_convert
// gives of vqxs_www2_data_answer's text (the bound counts that text), without a second pass.
// Only when vqxs_www2_convert_ready.
int vqxs_www2_data_answer_converted(const vqxs_www2_data_site_t *site,
                                    const vqxs_www2_data_request_t *req, const char *refusal,
                                    std::string *out, vqxs_www2_data_cache_t *cache = nullptr);

// The time range of a stored-measurement request: [*from, *to] in seconds.
void vqxs_www2_data_time_range(const vqxs_www2_data_request_t *req, int64_t now, int64_t *from,
                               int64_t *to);

// Escapes a text for an XML attribute or element into out of size bytes: ASCII letters and
// digits, space and "*+,-.:;" are copied, every other character becomes "&#<code point>;" (at
// least three digits: "&" is "&#038;"); a byte that is not UTF-8 counts as U+FFFD. 0, or
// 0x30000002 when the result with its terminator does not fit (out is then empty).
int vqxs_www2_xml_escape(const char *text, char *out, size_t size);

// Whether a JSONP callback name is a script name path: a letter, "_" or "$", then letters,
// digits, "_", "$" or ".", at most 63 characters.
bool vqxs_www2_callback_valid(const char *name);

// What a browser tells about the page that sent a request (NULL for a missing header).
struct vqxs_www2_origin_t {
    const char *sec_fetch_site;
    const char *origin;
    const char *referer;
    const char *host; // the Host header of the request
};

// NULL when the request may set values, else the refusal text: login required and the Basic-auth
// user lacks the operate right; login not required and the peer is not a loopback address; the
// browser marks the request as coming from another site ("Sec-Fetch-Site" "cross-site" or
// "same-site", an Origin or Referer naming another host than Host).
const char *vqxs_www2_set_refusal(bool login_required, uint8_t rights, const char *peer,
                                  const vqxs_www2_origin_t *origin);
