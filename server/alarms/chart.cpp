// Chart images of stored series (see chart.h).
#include "alarms/chart.h"

#include <gd.h>
#include <gdfonts.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/status.h"
#include "db/vqxdb.h"
#include "devices/db_cache.h"

namespace {

// The series colours in the order vqxs_chart_next_color gives them.
constexpr uint32_t kPalette[] = {0x1F4FD8, 0xD62728, 0x2CA02C, 0xFF7F0E, 0x9467BD,
                                 0x8C564B, 0xE377C2, 0x17BECF, 0x7F7F7F, 0xBCBD22};
constexpr int kPaletteSize = sizeof kPalette / sizeof kPalette[0];

constexpr const char *kFontFiles[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                      "/usr/share/fonts/dejavu/DejaVuSans.ttf"};
constexpr double kFontPoints = 7.5;
constexpr int kLineHeight = 14;   // one legend line
constexpr int kTimeRow = 16;      // the time labels under the plot
constexpr int kAxisWidth = 52;    // one value axis left of the plot
constexpr int kTop = 16;          // above the plot: the units of the axes
constexpr int kMinPlotHeight = 30;
constexpr int kMinPlotWidth = 100;
constexpr int kQuantityTemperature = 6;

int clampi(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

const char *font_file() {
    static const char *file = [] {
        for (const char *f : kFontFiles)
            if (access(f, R_OK) == 0) return f;
        return static_cast<const char *>(nullptr);
    }();
    return file;
}

// FreeType's cache is set up once for the process (libgd's own setup is not thread-safe).
bool fonts_ready() {
    static const bool ready = font_file() != nullptr && gdFontCacheSetup() == 0;
    return ready;
}

struct painter {
    gdImagePtr im;
    bool ft;
};

int rgb(gdImagePtr im, uint32_t c) {
    return gdImageColorAllocate(im, (c >> 16) & 0xff, (c >> 8) & 0xff, c & 0xff);
}

// The true-colour picture's pixels as 8-bit RGB bytes, rows top down, into rgb.
void rgb_pixels(gdImagePtr im, std::vector<uint8_t> *rgb) {
    const int w = gdImageSX(im), h = gdImageSY(im);
    rgb->resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
    uint8_t *dst = rgb->data();
    for (int y = 0; y < h; ++y) {
        const int *src = im->tpixels[y];
        for (int x = 0; x < w; ++x, dst += 3) {
            dst[0] = static_cast<uint8_t>(gdTrueColorGetRed(src[x]));
            dst[1] = static_cast<uint8_t>(gdTrueColorGetGreen(src[x]));
            dst[2] = static_cast<uint8_t>(gdTrueColorGetBlue(src[x]));
        }
    }
}

// The RGB pixels of a width x height picture (rgb_pixels) as an 8-bit RGB PNG into out; false
// when the writer fails. Every row takes the "up" filter: a chart is mostly rows like the one
// above, which that filter turns into zeros, and the adaptive trials of every filter per row
// (the picture library's own writer) cost more than the deflating itself for no smaller file.
bool png_rgb(const std::vector<uint8_t> &rgb, int width, int height, std::vector<uint8_t> *out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    out->clear();
    // libpng reports its errors by a long jump: nothing here needs unwinding past this frame.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(
        png, out,
        [](png_structp p, png_bytep data, png_size_t n) {
            auto *o = static_cast<std::vector<uint8_t> *>(png_get_io_ptr(p));
            o->insert(o->end(), data, data + n);
        },
        nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_write_info(png, info);
    const size_t stride = static_cast<size_t>(width) * 3;
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(rgb.data() + stride * static_cast<size_t>(y)));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// Whether pixels of the colour may be written straight into the rows: an opaque colour of a
// true-colour image drawn one pixel wide, which libgd would write pixel by pixel unchanged.
bool plain_pixels(gdImagePtr im, int color) {
    return gdImageTrueColor(im) && color >= 0 && gdTrueColorGetAlpha(color) == gdAlphaOpaque &&
           im->thick == 1;
}

// A filled rectangle, the same pixels as gdImageFilledRectangle gives.
void fill_rect(gdImagePtr im, int x0, int y0, int x1, int y1, int color) {
    if (!plain_pixels(im, color)) {
        gdImageFilledRectangle(im, x0, y0, x1, y1, color);
        return;
    }
    if (x0 > x1) std::swap(x0, x1);
    if (y0 > y1) std::swap(y0, y1);
    x0 = std::max(x0, im->cx1), x1 = std::min(x1, im->cx2);
    y0 = std::max(y0, im->cy1), y1 = std::min(y1, im->cy2);
    for (int y = y0; y <= y1; ++y)
        std::fill(im->tpixels[y] + x0, im->tpixels[y] + x1 + 1, color);
}

// A vertical line, the same pixels as gdImageLine gives for it.
void vline(gdImagePtr im, int x, int y0, int y1, int color) {
    if (!plain_pixels(im, color)) {
        gdImageLine(im, x, y0, x, y1, color);
        return;
    }
    if (x < im->cx1 || x > im->cx2) return;
    if (y0 > y1) std::swap(y0, y1);
    y0 = std::max(y0, im->cy1), y1 = std::min(y1, im->cy2);
    for (int y = y0; y <= y1; ++y)
        im->tpixels[y][x] = color;
}

// The widths of the label texts measured so far (one font, one size): every measure loads and
// hints the text's glyphs, and charts repeat their labels (values of the axes, days and hours).
class text_widths {
  public:
    static text_widths &shared() {
        static text_widths widths;
        return widths;
    }
    bool find(const std::string &text, int *width) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = widths_.find(text);
        if (it == widths_.end()) return false;
        *width = it->second;
        return true;
    }
    void add(const std::string &text, int width) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (widths_.size() >= kMost) widths_.clear();
        widths_.emplace(text, width);
    }

  private:
    static constexpr size_t kMost = 4096;
    std::mutex mutex_;
    std::unordered_map<std::string, int> widths_;
};

// Width of a text in pixels.
int text_width(const painter &p, const std::string &text) {
    if (p.ft) {
        int width = 0;
        if (text_widths::shared().find(text, &width)) return width;
        int box[8];
        char *err = gdImageStringFT(nullptr, box, 0, const_cast<char *>(font_file()), kFontPoints,
                                    0, 0, 0, const_cast<char *>(text.c_str()));
        if (err == nullptr) {
            text_widths::shared().add(text, box[2] - box[0]);
            return box[2] - box[0];
        }
    }
    return static_cast<int>(text.size()) * gdFontGetSmall()->w;
}

std::atomic<bool> g_text_tiles_on{true};

// The pixels that drawn texts left on a background of one colour, by text, ink and background:
// charts draw the same texts again and again (values of the axes, days and hours, units, the
// legends of a sheet drawn anew), and every draw loads, hints and renders each glyph anew. A
// tile holds the pixels a draw reached, placed relative to the text's origin. Drawing a text at
// whole pixels only moves its pixels, and each pixel it reaches depends on nothing but the
// glyphs and what that pixel was before: where every pixel the tile reaches still has the
// background colour, the tile's pixels are the very pixels a drawing of its own would leave.
// Bounded: the tiles are dropped together when they hold too many pixels.
class text_tiles {
  public:
    struct tile {
        int dx = 0, dy = 0; // the rectangle's top left, from the text's origin
        int w = 0, h = 0;
        std::vector<int> pixels;     // w * h, rows top down
        std::vector<uint8_t> reached; // w * h: 1 where the draw wrote the pixel
    };
    using tile_ptr = std::shared_ptr<const tile>;

    static text_tiles &shared() {
        static text_tiles tiles;
        return tiles;
    }
    static std::string key(const std::string &text, int ink, int background) {
        std::string k = text;
        k.push_back('\0');
        k.append(reinterpret_cast<const char *>(&ink), sizeof ink);
        k.append(reinterpret_cast<const char *>(&background), sizeof background);
        return k;
    }
    tile_ptr find(const std::string &k) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = tiles_.find(k);
        return it == tiles_.end() ? nullptr : it->second;
    }
    void add(const std::string &k, tile_ptr t) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (pixels_ + t->pixels.size() > kMostPixels) {
            tiles_.clear();
            pixels_ = 0;
        }
        pixels_ += t->pixels.size();
        tiles_[k] = std::move(t);
    }
    void clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        tiles_.clear();
        pixels_ = 0;
    }

  private:
    static constexpr size_t kMostPixels = size_t{1} << 21; // 10 MiB with the marks
    std::mutex mutex_;
    std::unordered_map<std::string, tile_ptr> tiles_;
    size_t pixels_ = 0;
};

// The room a tile is made in around the text's measured width, and its baseline.
constexpr int kTileRoom = 16;
constexpr int kTileAbove = 24;
constexpr int kTileHeight = 40;

// A picture of the room's size filled with one colour (NULL without memory).
std::unique_ptr<gdImage, void (*)(gdImagePtr)> tile_room(int width, int fill) {
    std::unique_ptr<gdImage, void (*)(gdImagePtr)> room(
        gdImageCreateTrueColor(width, kTileHeight), gdImageDestroy);
    if (room != nullptr)
        for (int y = 0; y < kTileHeight; ++y)
            std::fill(room->tpixels[y], room->tpixels[y] + width, fill);
    return room;
}

// The tile of a text drawn in FreeType on the background colour, or nothing when a pixel it
// reaches lies on the edge of the room it is drawn in (or it reaches none). The pixels it
// reaches are those a draw without blending writes into a room of fully transparent pixels:
// each gets the ink with the glyph's coverage as its alpha, never fully transparent.
text_tiles::tile_ptr make_tile(const painter &p, int color, int background,
                               const std::string &text) {
    const int room_w = text_width(p, text) + 2 * kTileRoom;
    constexpr int kUnreached = gdTrueColorAlpha(0, 0, 0, gdAlphaTransparent);
    auto marks = tile_room(room_w, kUnreached);
    auto drawn = tile_room(room_w, background);
    if (marks == nullptr || drawn == nullptr) return nullptr;
    gdImageAlphaBlending(marks.get(), 0);
    for (gdImagePtr room : {marks.get(), drawn.get()})
        if (gdImageStringFT(room, nullptr, color, const_cast<char *>(font_file()), kFontPoints, 0,
                            kTileRoom, kTileAbove, const_cast<char *>(text.c_str())) != nullptr)
            return nullptr;
    int x0 = room_w, y0 = kTileHeight, x1 = -1, y1 = -1;
    for (int y = 0; y < kTileHeight; ++y)
        for (int x = 0; x < room_w; ++x)
            if (marks->tpixels[y][x] != kUnreached) {
                x0 = std::min(x0, x), x1 = std::max(x1, x);
                y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
    if (x1 < 0 || x0 < 1 || y0 < 1 || x1 >= room_w - 1 || y1 >= kTileHeight - 1) return nullptr;
    auto t = std::make_shared<text_tiles::tile>();
    t->dx = x0 - kTileRoom;
    t->dy = y0 - kTileAbove;
    t->w = x1 - x0 + 1;
    t->h = y1 - y0 + 1;
    const size_t n = static_cast<size_t>(t->w) * static_cast<size_t>(t->h);
    t->pixels.resize(n);
    t->reached.resize(n);
    for (int y = 0; y < t->h; ++y)
        for (int x = 0; x < t->w; ++x) {
            const size_t i = static_cast<size_t>(y) * static_cast<size_t>(t->w) +
                             static_cast<size_t>(x);
            t->pixels[i] = drawn->tpixels[y0 + y][x0 + x];
            t->reached[i] = marks->tpixels[y0 + y][x0 + x] != kUnreached;
        }
    return t;
}

// Draws a FreeType text from its tile where the picture allows it (a true-colour picture that
// blends, no clipping, every pixel the tile reaches inside it and of one colour); false when it
// did not.
bool draw_tiled_text(const painter &p, int x, int y, int color, const std::string &text) {
    gdImagePtr im = p.im;
    if (!g_text_tiles_on.load(std::memory_order_relaxed) || !gdImageTrueColor(im) ||
        !im->alphaBlendingFlag || color < 0 || im->cx1 != 0 || im->cy1 != 0 ||
        im->cx2 != gdImageSX(im) - 1 || im->cy2 != gdImageSY(im) - 1 || x < 0 || y < 0 ||
        x >= gdImageSX(im) || y >= gdImageSY(im))
        return false;
    const int background = im->tpixels[y][x];
    const std::string k = text_tiles::key(text, color, background);
    text_tiles::tile_ptr t = text_tiles::shared().find(k);
    if (t == nullptr) {
        if ((t = make_tile(p, color, background, text)) == nullptr) return false;
        text_tiles::shared().add(k, t);
    }
    const int x0 = x + t->dx, y0 = y + t->dy;
    if (x0 < 0 || y0 < 0 || x0 + t->w > gdImageSX(im) || y0 + t->h > gdImageSY(im)) return false;
    for (int r = 0; r < t->h; ++r) {
        const int *row = im->tpixels[y0 + r] + x0;
        const uint8_t *reached = t->reached.data() + static_cast<ptrdiff_t>(r) * t->w;
        for (int c = 0; c < t->w; ++c)
            if (reached[c] && row[c] != background) return false;
    }
    for (int r = 0; r < t->h; ++r) {
        int *row = im->tpixels[y0 + r] + x0;
        const size_t at = static_cast<size_t>(r) * static_cast<size_t>(t->w);
        for (int c = 0; c < t->w; ++c)
            if (t->reached[at + static_cast<size_t>(c)]) row[c] = t->pixels[at + static_cast<size_t>(c)];
    }
    return true;
}

// Draws text with its baseline at y.
void draw_text(const painter &p, int x, int y, int color, const std::string &text) {
    if (p.ft && draw_tiled_text(p, x, y, color, text)) return;
    if (p.ft && gdImageStringFT(p.im, nullptr, color, const_cast<char *>(font_file()),
                                kFontPoints, 0, x, y, const_cast<char *>(text.c_str())) == nullptr)
        return;
    // The built-in font knows no UTF-8: other characters become '?'.
    std::string ascii;
    for (size_t i = 0; i < text.size(); i++) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            ascii += static_cast<char>(c);
        } else if ((c & 0xc0) == 0xc0) {
            ascii += '?';
        }
    }
    gdFontPtr f = gdFontGetSmall();
    gdImageString(p.im, f, x, y - f->h + 2,
                  reinterpret_cast<unsigned char *>(const_cast<char *>(ascii.c_str())), color);
}

struct parsed_series {
    const vqxs_chart_series_t *s;
    vqxdb_info_t info{};
    bool described = false;
    // The window's values in time order, NaN for no reading (the line breaks there), and the
    // same values as the statistics read them.
    std::vector<std::pair<int32_t, double>> values;
    std::vector<series_value_t> raw;
    int axis = -1;
    double lo = 0, hi = 0; // value range within the window
    bool any = false;
};

struct axis_t {
    std::string unit;
    double lo = 0, hi = 0;
    int decimals = 0;
    uint32_t color = 0;
    bool any = false;
};

// Decimals of the axis labels: the format's, or kFloatDecimals for floats.
constexpr int kFloatDecimals = 2;
int info_decimals(const vqxdb_info_t &info) {
    if (info.format[0] == 'f') return kFloatDecimals;
    int d = 0;
    for (int32_t s = info.scale; s >= 10; s /= 10) d++;
    return d;
}

std::string number_text(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    for (char *c = buf; *c != '\0'; c++)
        if (*c == '.') *c = ',';
    return buf;
}

std::string time_text(int32_t t, bool with_date, bool with_time) {
    time_t tt = t;
    struct tm tm;
    localtime_r(&tt, &tm);
    char buf[32];
    if (with_date && with_time)
        std::strftime(buf, sizeof buf, "%d.%m %H:%M", &tm);
    else if (with_date)
        std::strftime(buf, sizeof buf, "%d.%m", &tm);
    else
        std::strftime(buf, sizeof buf, "%H:%M", &tm);
    return buf;
}

// The first tick at or after t of a step that is a whole number of local minutes, hours or days.
int64_t first_tick(int64_t t, int64_t step) {
    time_t tt = static_cast<time_t>(t);
    struct tm tm;
    localtime_r(&tt, &tm);
    const int64_t off = tm.tm_gmtoff;
    int64_t local = t + off;
    int64_t tick = (local + step - 1) / step * step;
    return tick - off;
}

void draw_time_axis(const painter &p, const vqxs_chart_t *c, int left, int right, int bottom,
                    int axis_color, int grid_color) {
    const int64_t span = static_cast<int64_t>(c->to) - c->from;
    if (span <= 0 || right <= left) return;
    static const int64_t kSteps[] = {60,    120,   300,    600,    900,    1800,   3600,
                                     7200,  10800, 21600,  43200,  86400,  172800, 345600,
                                     432000, 604800, 1209600};
    const int width = right - left;
    const int most = std::max(1, width / 70);
    int64_t step = kSteps[sizeof kSteps / sizeof kSteps[0] - 1];
    for (int64_t s : kSteps)
        if (span / s <= most) {
            step = s;
            break;
        }
    const bool days = step >= 86400;
    gdImageLine(p.im, left, bottom, right, bottom, axis_color);
    for (int64_t t = first_tick(c->from, step); t <= c->to; t += step) {
        // A daylight-saving change moves local midnight: keep day ticks on local midnights.
        int64_t tick = days ? first_tick(t - 3 * 3600, 86400) : t;
        if (tick < c->from) continue;
        const int x = left + static_cast<int>((tick - c->from) * width / span);
        gdImageLine(p.im, x, bottom - 1, x, bottom + 3, axis_color);
        gdImageDashedLine(p.im, x, kTop, x, bottom - 2, grid_color);
        const std::string label = time_text(static_cast<int32_t>(tick), days, false);
        const int w = text_width(p, label);
        draw_text(p, clampi(x - w / 2, 0, c->width - w), bottom + kTimeRow - 3, axis_color, label);
    }
}

// Draws the points of one series, one column of pixels at a time: a vertical line over the
// column's range and a join to the next column, so a dense series costs one line per column.
void draw_series(const painter &p, const vqxs_chart_t *c, const parsed_series &ps, const axis_t &a,
                 int left, int right, int top, int bottom, int color) {
    const int64_t span = static_cast<int64_t>(c->to) - c->from;
    if (span <= 0 || !ps.described) return;
    const double range = a.hi - a.lo;
    const int width = right - left;
    const int height = bottom - top;
    int col = -1, col_min = 0, col_max = 0, col_last = 0;
    bool have_prev = false; // a column before this one to join to
    int prev_x = 0, prev_y = 0;
    auto end_column = [&]() {
        if (col < 0) return;
        vline(p.im, col, col_min, col_max, color);
        prev_x = col;
        prev_y = col_last;
        have_prev = true;
    };
    for (const auto &[time, v] : ps.values) {
        if (std::isnan(v)) {
            // No reading: the line breaks.
            end_column();
            col = -1;
            have_prev = false;
            continue;
        }
        const int x = left + static_cast<int>((int64_t(time) - c->from) * width / span);
        const int y = clampi(bottom - static_cast<int>(std::lround((v - a.lo) * height / range)),
                             top, bottom);
        if (x != col) {
            end_column();
            if (have_prev) gdImageLine(p.im, prev_x, prev_y, x, y, color);
            col = x;
            col_min = col_max = y;
        } else {
            col_min = std::min(col_min, y);
            col_max = std::max(col_max, y);
        }
        col_last = y;
    }
    end_column();
}

// A cell as the statistics read it (raw) and as the drawing does (value); false for no reading.
bool sample_of(const uint8_t *cell, const vqxdb_info_t &info, series_value_t *raw, double *value) {
    *raw = series_value_t{};
    vqxdb_cell_value_t cv;
    if (!vqxdb_value_is_valid(cell, &info) || !vqxdb_value_decode(cell, info.format[0], &cv))
        return false;
    if (cv.is_float) {
        if (!std::isfinite(cv.real)) return false;
        raw->real = cv.real;
        *value = cv.real;
    } else {
        raw->integer = cv.integer;
        if (info.format[0] == 'r') {
            if (!vqxdb_value_to_double(cell, &info, value, false)) return false;
        } else {
            *value = static_cast<double>(cv.integer) / (info.scale > 0 ? info.scale : 1);
        }
    }
    raw->valid = 1;
    return true;
}

// The statistics line of computed statistics: the results back in cells of the series' own
// type, formatted as its values are.
int stats_line(const vqxdb_info_t &info, const series_stats_t &st, bool with_mkt, char *out,
               size_t size) {
    auto cell_text = [&info, &st](int64_t integer, float real) {
        uint8_t cell[VQXDB_VALUE_SIZE] = {};
        char buf[256];
        if (st.is_float)
            vqxdb_value_from_double(real, &info, cell);
        else
            vqxdb_value_set_int(integer, &info, cell);
        vqxdb_value_format(cell, &info, buf, sizeof buf, ',', 0, 0);
        return std::string(buf);
    };
    const std::string mn = cell_text(st.minimum, st.minimum_real);
    const std::string mx = cell_text(st.maximum, st.maximum_real);
    const std::string av = cell_text(st.average, st.average_real);
    const std::string mk = with_mkt ? cell_text(st.mkt, st.mkt_real) : "";
    series_stats_text(out, size, mn.c_str(), mx.c_str(), av.c_str(), mk.c_str(), info.unit,
                      with_mkt);
    return 1;
}

uint64_t fnv(uint64_t h, const void *data, size_t n) {
    const auto *b = static_cast<const uint8_t *>(data);
    for (size_t i = 0; i < n; i++) {
        h ^= b[i];
        h *= 0x100000001b3ull;
    }
    return h;
}

uint64_t fnv_text(uint64_t h, const std::string &s) { return fnv(h, s.c_str(), s.size() + 1); }

bool parse_info(const std::string &text, vqxdb_info_t *info) {
    return !text.empty() && vqxdb_info_parse(info, text.c_str()) == 0 && info->format[0] != '\0';
}

std::atomic<unsigned> g_temp_counter{0};

} // namespace

void vqxs_chart_init(vqxs_chart_t *chart, int width, int height, int32_t from, int32_t to) {
    chart->width = clampi(width, VQXS_CHART_MIN_WIDTH, VQXS_CHART_MAX_WIDTH);
    chart->height = clampi(height, VQXS_CHART_MIN_HEIGHT, VQXS_CHART_MAX_HEIGHT);
    chart->from = from;
    chart->to = to;
    chart->background = 0xFFFFFF;
    chart->color_index = 0;
    chart->series.clear();
}

void vqxs_chart_set_color(vqxs_chart_t *chart, int red, int green, int blue) {
    chart->background = static_cast<uint32_t>(clampi(red, 0, 255)) << 16 |
                        static_cast<uint32_t>(clampi(green, 0, 255)) << 8 |
                        static_cast<uint32_t>(clampi(blue, 0, 255));
}

uint32_t vqxs_chart_next_color(vqxs_chart_t *chart, int step, int reset) {
    if (reset) chart->color_index = 0;
    const int i = ((chart->color_index % kPaletteSize) + kPaletteSize) % kPaletteSize;
    chart->color_index = (i + step) % kPaletteSize;
    if (chart->color_index < 0) chart->color_index += kPaletteSize;
    return kPalette[i];
}

void vqxs_chart_points_of(list_t *records, std::vector<vqxs_chart_point_t> *out) {
    for (list_node_t *node = list_first(records); node != nullptr;) {
        const auto *rec = static_cast<const uint8_t *>(list_next(records, &node));
        vqxs_chart_point_t pt;
        std::memcpy(&pt.time, rec, sizeof pt.time);
        std::memcpy(pt.cell, rec + VQXS_CHART_RECORD_CELL, sizeof pt.cell);
        out->push_back(pt);
    }
}

int vqxs_chart_create(vqxs_chart_t *chart, vqxdb_t *db, vqxdb_table_t *table, uint32_t color,
                      const char *hide_prefix) {
    if (table == nullptr || table->type != VQXS_CHART_TABLE_TYPE) return VQXS_E_INTERNAL;
    if (db == nullptr) db = vqxs_db_main();
    try {
        vqxs_chart_series_t s;
        s.name = table->name;
        const size_t n = hide_prefix != nullptr ? std::strlen(hide_prefix) : 0;
        if (n > 0 && s.name.compare(0, n, hide_prefix) == 0) s.name.erase(0, n);
        s.info = table->info != nullptr ? table->info : "";
        s.color = color;
        list_t list;
        list_init(&list, true);
        const int rc = vqxdb_table_read(db, table, std::max<int32_t>(0, chart->from),
                                        std::max<int32_t>(0, chart->to), &list, nullptr);
        if (rc == 0) vqxs_chart_points_of(&list, &s.points);
        list_destroy(&list);
        if (rc != 0) return rc;
        chart->series.push_back(std::move(s));
        return 0;
    } catch (...) {
        return VQXS_E_NO_MEMORY;
    }
}

int vqxs_chart_add(vqxs_chart_t *chart, const char *name, const char *info,
                   const vqxs_chart_point_t *points, size_t count, uint32_t color) {
    try {
        vqxs_chart_series_t s;
        s.name = name != nullptr ? name : "";
        s.info = info != nullptr ? info : "";
        s.color = color;
        if (count > 0) s.points.assign(points, points + count);
        chart->series.push_back(std::move(s));
        return 0;
    } catch (...) {
        return VQXS_E_NO_MEMORY;
    }
}

int vqxs_chart_file_name(const vqxs_chart_t *chart, char *out, size_t size) {
    uint64_t h = 0xcbf29ce484222325ull;
    const int32_t head[] = {chart->width, chart->height, chart->from, chart->to,
                            static_cast<int32_t>(chart->background)};
    h = fnv(h, head, sizeof head);
    for (const auto &s : chart->series) {
        h = fnv_text(h, s.name);
        h = fnv_text(h, s.info);
        h = fnv(h, &s.color, sizeof s.color);
        const uint64_t n = s.points.size();
        h = fnv(h, &n, sizeof n);
        for (const auto &pt : s.points) {
            h = fnv(h, &pt.time, sizeof pt.time);
            h = fnv(h, pt.cell, sizeof pt.cell);
        }
    }
    const int n = std::snprintf(out, size, "chart_%016llx", static_cast<unsigned long long>(h));
    if (n < 0 || static_cast<size_t>(n) >= size) {
        if (size > 0) out[0] = '\0';
        return VQXS_E_INTERNAL;
    }
    return 0;
}

int vqxs_chart_statistics(const series_mkt_t *mkt, const vqxdb_info_t *info,
                          const vqxs_chart_point_t *points, size_t count, bool with_mkt,
                          series_stats_t *out) {
    *out = series_stats_t{};
    if (info == nullptr || info->format[0] == '\0') return 0;
    try {
        std::vector<series_value_t> values(count);
        for (size_t i = 0; i < count; i++) {
            double ignored;
            sample_of(points[i].cell, *info, &values[i], &ignored);
        }
        const series_format_t f{info->format[0], info->scale};
        return CalcSeriesStatistics(mkt, values.data(), values.size(), &f, out, with_mkt);
    } catch (...) {
        return 0;
    }
}

int vqxs_chart_statistics_text(const series_mkt_t *mkt, const char *info_text,
                               const vqxs_chart_point_t *points, size_t count, char *out,
                               size_t size) {
    if (size > 0) out[0] = '\0';
    vqxdb_info_t info{};
    if (info_text == nullptr || !parse_info(info_text, &info)) return 0;
    const bool with_mkt = info.quantity == kQuantityTemperature;
    series_stats_t st;
    if (!vqxs_chart_statistics(mkt, &info, points, count, with_mkt, &st)) return 0;
    return stats_line(info, st, with_mkt, out, size);
}

int vqxs_chart_save(vqxs_chart_t *chart, const series_mkt_t *mkt, int format, const char *file,
                    std::vector<uint8_t> *pixels, std::vector<uint8_t> *png_out) {
    if (format != VQXS_CHART_PNG || file == nullptr || file[0] == '\0') return VQXS_E_INTERNAL;
    if (png_out != nullptr) png_out->clear();
    gdImagePtr im = gdImageCreateTrueColor(chart->width, chart->height);
    if (im == nullptr) return VQXS_E_NO_MEMORY;
    int rc = 0;
    try {
        painter p{im, fonts_ready()};
        const int bg = rgb(im, chart->background);
        fill_rect(im, 0, 0, chart->width - 1, chart->height - 1, bg);
        const int ink = rgb(im, 0x303030);
        const int grid = rgb(im, 0xD0D0D0);

        // Series with their info, axes by unit in order of first appearance.
        std::vector<parsed_series> ps;
        std::vector<axis_t> axes;
        for (const auto &s : chart->series) {
            parsed_series x;
            x.s = &s;
            x.described = parse_info(s.info, &x.info);
            if (x.described) {
                x.values.reserve(s.points.size());
                x.raw.reserve(s.points.size());
                for (const auto &pt : s.points) {
                    if (pt.time < chart->from || pt.time > chart->to) continue;
                    double v;
                    series_value_t r{};
                    if (!sample_of(pt.cell, x.info, &r, &v)) {
                        x.values.emplace_back(pt.time, std::nan(""));
                        x.raw.push_back(r);
                        continue;
                    }
                    x.values.emplace_back(pt.time, v);
                    x.raw.push_back(r);
                    if (!x.any || v < x.lo) x.lo = v;
                    if (!x.any || v > x.hi) x.hi = v;
                    x.any = true;
                }
                const std::string unit = x.info.unit;
                auto it = std::find_if(axes.begin(), axes.end(),
                                       [&unit](const axis_t &a) { return a.unit == unit; });
                if (it == axes.end()) {
                    axis_t a;
                    a.unit = unit;
                    a.color = s.color;
                    axes.push_back(a);
                    it = axes.end() - 1;
                }
                x.axis = static_cast<int>(it - axes.begin());
                axis_t &a = *it;
                a.decimals = std::max(a.decimals, info_decimals(x.info));
                if (x.any) {
                    if (!a.any || x.lo < a.lo) a.lo = x.lo;
                    if (!a.any || x.hi > a.hi) a.hi = x.hi;
                    a.any = true;
                }
            }
            ps.push_back(std::move(x));
        }
        for (auto &a : axes) {
            if (!a.any) {
                a.lo = 0;
                a.hi = 1;
            } else if (a.hi - a.lo < 1e-9) {
                a.lo -= 1;
                a.hi += 1;
            } else {
                const double pad = (a.hi - a.lo) * 0.05;
                a.lo -= pad;
                a.hi += pad;
            }
        }

        // Layout: legend lines at the bottom (as many as leave a plot), the time row above them,
        // the axes' columns on the left.
        int legend = static_cast<int>(ps.size());
        const int room = chart->height - kTop - kTimeRow - kMinPlotHeight - 4;
        legend = std::max(0, std::min(legend, room / kLineHeight));
        const int bottom = chart->height - 4 - legend * kLineHeight - kTimeRow;
        int shown_axes = static_cast<int>(axes.size());
        while (shown_axes > 0 && chart->width - 8 - 4 - shown_axes * kAxisWidth < kMinPlotWidth)
            shown_axes--;
        const int left = 4 + shown_axes * kAxisWidth;
        const int right = chart->width - 10;
        const int top = kTop;

        gdImageRectangle(im, left, top, right, bottom, grid);
        for (int i = 0; i < shown_axes; i++) {
            const axis_t &a = axes[i];
            const int x = left - i * kAxisWidth;
            const int color = rgb(im, a.color);
            gdImageLine(im, x, top, x, bottom, color);
            draw_text(p, x - kAxisWidth + 4, top - 4, color, a.unit);
            for (int k = 0; k <= 4; k++) {
                const int y = bottom - k * (bottom - top) / 4;
                gdImageLine(im, x - 3, y, x, y, color);
                if (i == 0 && k > 0 && k < 4) gdImageDashedLine(im, left + 1, y, right - 1, y, grid);
                const std::string label = number_text(a.lo + k * (a.hi - a.lo) / 4, a.decimals);
                const int w = text_width(p, label);
                draw_text(p, std::max(0, x - 5 - w), y + 4, ink, label);
            }
        }
        draw_time_axis(p, chart, left, right, bottom, ink, grid);

        for (const auto &x : ps) {
            if (x.axis < 0) continue;
            draw_series(p, chart, x, axes[x.axis], left + 1, right - 1, top + 1, bottom - 1,
                        rgb(im, x.s->color));
        }

        for (int i = 0; i < legend; i++) {
            const parsed_series &x = ps[i];
            const int y = bottom + kTimeRow + (i + 1) * kLineHeight;
            fill_rect(im, 6, y - 9, 15, y, rgb(im, x.s->color));
            series_stats_t st;
            const bool with_mkt = x.described && x.info.quantity == kQuantityTemperature;
            const series_format_t f{x.info.format[0], x.info.scale};
            char stats[512];
            std::string line = x.s->name + ": ";
            if (x.described &&
                CalcSeriesStatistics(mkt, x.raw.data(), x.raw.size(), &f, &st, with_mkt) &&
                stats_line(x.info, st, with_mkt, stats, sizeof stats))
                line += stats;
            else
                line += "brak danych";
            draw_text(p, 20, y, ink, line);
        }

        std::vector<uint8_t> own;
        std::vector<uint8_t> &rgb = pixels != nullptr ? *pixels : own;
        rgb_pixels(im, &rgb);
        std::vector<uint8_t> png;
        if (!png_rgb(rgb, chart->width, chart->height, &png)) {
            rc = VQXS_E_NO_MEMORY;
        } else {
            std::error_code ec;
            const std::filesystem::path path(file);
            if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
            char suffix[48];
            std::snprintf(suffix, sizeof suffix, ".%ld.%u.part", static_cast<long>(getpid()),
                          g_temp_counter.fetch_add(1));
            const std::string temp = std::string(file) + suffix;
            FILE *f = std::fopen(temp.c_str(), "wb");
            if (f == nullptr) {
                rc = vqxs_error_resources(errno);
            } else {
                const bool written = std::fwrite(png.data(), 1, png.size(), f) == png.size();
                const int close_errno = std::fclose(f) == 0 ? 0 : errno;
                if (!written || close_errno != 0) {
                    rc = vqxs_error_resources(close_errno != 0 ? close_errno : EIO);
                    std::remove(temp.c_str());
                } else if (std::rename(temp.c_str(), file) != 0) {
                    rc = vqxs_error_resources(errno);
                    std::remove(temp.c_str());
                } else if (png_out != nullptr) {
                    png_out->swap(png);
                }
            }
        }
    } catch (...) {
        rc = VQXS_E_NO_MEMORY;
    }
    gdImageDestroy(im);
    return rc;
}

void vqxs_chart_text_tiles(bool on) {
    g_text_tiles_on.store(on, std::memory_order_relaxed);
    if (!on) text_tiles::shared().clear();
}

void vqxs_chart_destroy(vqxs_chart_t *chart) {
    chart->series.clear();
    chart->series.shrink_to_fit();
}
