/*
 * Lays out text on libharu pages from the top down with one shared cursor, y_, which drops as
 * lines are drawn and returns to kTop on a new page. The constructor loads the fonts and opens the
 * first page, and ready_ records whether both worked; drawing and saving do nothing without it. A
 * caller sets the title, calls BeginDocument, adds the paragraphs and saves last. BeginDocument
 * and AddParagraph select a font on the page and leave converting, wrapping and showing the text
 * to DrawText.
 */
#include "controls/pdf_writer.h"

#include <hpdf.h>

#include <algorithm>
#include <vector>

#include "common/sys/error.h"
#include "common/sys/file.h"
#include "controls/cp1250.h"

namespace {

const char kPdfFontDir[] = "/usr/share/fonts/truetype/dejavu/";
// The grey of the title band.
constexpr float kPdfBandGrey = 0.95703125f;
constexpr float kPdfTextSize = 10, kPdfTitleSize = 16;

// libharu calls this on an error. It simply returns, so failures reach the callers as null handles
// and status codes.
void pdf_ignore_error(HPDF_STATUS, HPDF_STATUS, void *) {}

std::string pdf_trim(const std::string &s) {
    size_t a = s.find_first_not_of(" \r\n");
    // A text of blanks and line ends only has no first character to keep; without this return, a +
    // 1 arithmetic would run on npos.
    if (a == std::string::npos) return std::string();
    size_t b = s.find_last_not_of(" \r\n");
    return s.substr(a, b - a + 1);
}

// Empty lines in the middle are kept; the flag decides only about the end. "a\n" gives "a" and ""
// with it, just "a" without it, and an empty text gives one empty line or none.
std::vector<std::string> pdf_split_lines(const std::string &text, bool keep_empty_last) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t lf = text.find('\n', start);
        if (lf == std::string::npos) {
            if (start < text.size() || keep_empty_last) out.push_back(text.substr(start));
            break;
        }
        out.push_back(text.substr(start, lf - start));
        start = lf + 1;
    }
    return out;
}

} // namespace

CPdfHelper::CPdfHelper(const std::string &normal_font, const std::string &bold_font) {
    HPDF_Doc doc = HPDF_New(pdf_ignore_error, nullptr);
    doc_ = doc;
    if (doc == nullptr) return;
    // Fonts come first, and && skips the page when they fail, so a true ready_ means that doc_,
    // page_, normal_ and bold_ are all set.
    ready_ = LoadFonts(normal_font, bold_font) == 0 && AddPage();
}

CPdfHelper::~CPdfHelper() {
    // Pages and fonts belong to the document and go with it, so page_, normal_ and bold_ are not
    // freed on their own.
    if (doc_ != nullptr) HPDF_Free(static_cast<HPDF_Doc>(doc_));
}

int CPdfHelper::LoadFonts(const std::string &normal_font, const std::string &bold_font) {
    HPDF_Doc doc = static_cast<HPDF_Doc>(doc_);
    auto load = [&](const std::string &file, const char *fallback, std::string *name) -> void * {
        const char *loaded = HPDF_LoadTTFontFromFile(doc, file.c_str(), HPDF_TRUE);
        // A failed load leaves the document in its error state until it is reset.
        if (loaded == nullptr) HPDF_ResetError(doc);
        *name = loaded != nullptr ? loaded : fallback;
        HPDF_Font font = HPDF_GetFont(doc, name->c_str(), "CP1250");
        // The file may load and still not work with the encoding; then the built-in font is tried.
        // When the load itself failed, the first HPDF_GetFont already asked for the fallback, so
        // there is no second try.
        if (font == nullptr && loaded != nullptr) {
            HPDF_ResetError(doc);
            *name = fallback;
            font = HPDF_GetFont(doc, fallback, "CP1250");
        }
        return font;
    };
    normal_ = load(normal_font.empty() ? std::string(kPdfFontDir) + "DejaVuSans.ttf" : normal_font,
                   "Helvetica", &normal_name_);
    bold_ = load(bold_font.empty() ? std::string(kPdfFontDir) + "DejaVuSans-Bold.ttf" : bold_font,
                 "Helvetica-Bold", &bold_name_);
    return normal_ != nullptr && bold_ != nullptr ? 0 : SYS_E_INTERNAL;
}

bool CPdfHelper::AddPage() {
    HPDF_Page page = HPDF_AddPage(static_cast<HPDF_Doc>(doc_));
    if (page == nullptr) return false;
    HPDF_Page_SetWidth(page, kPageWidth);
    HPDF_Page_SetHeight(page, kPageHeight);
    page_ = page;
    pages_++;
    y_ = kTop;
    return true;
}

float CPdfHelper::MeasureTextHeight(float size, const std::string &text) {
    if (text.empty()) return 0;
    // The empty last line counts here: "a\n" at size 9 is two lines of 12, so 24.
    return static_cast<float>(pdf_split_lines(text, true).size()) * (size + size / 3);
}

float CPdfHelper::TextWidth(const std::string &text) {
    // Measures with the font and size last set on the page, so these must be selected first, and
    // the text must already be in Windows-1250 bytes.
    return HPDF_Page_TextWidth(static_cast<HPDF_Page>(page_), text.c_str());
}

void CPdfHelper::BeginDocument() {
    if (ready_ && !title_.empty()) {
        HPDF_Page page = static_cast<HPDF_Page>(page_);
        // A one-line title takes 16 + 5.33 = 21.33 points, so the band runs from 779.67 up to 801,
        // and DrawText leaves y_ at its lower edge.
        const float h = MeasureTextHeight(kPdfTitleSize, title_);
        HPDF_Page_SetRGBFill(page, kPdfBandGrey, kPdfBandGrey, kPdfBandGrey);
        HPDF_Page_Rectangle(page, kLeft, kTop - h, kRight - kLeft, h);
        HPDF_Page_Fill(page);
        // The fill colour also colours text, so it goes back to black before the title is drawn
        // over the band.
        HPDF_Page_SetRGBFill(page, 0, 0, 0);
        y_ = kTop;
        HPDF_Page_SetFontAndSize(page, static_cast<HPDF_Font>(bold_), kPdfTitleSize);
        DrawText(kLeft, kRight, kPdfTitleSize, true, title_);
        title_bottom_ = y_;
    }
    // Paragraphs start 10 points below the title: at 769.67 after a one-line title, at 791 when
    // there is none.
    y_ = title_bottom_ - 10;
}

void CPdfHelper::AddParagraph(const std::string &text, bool bold, bool centred) {
    if (!ready_) return;
    if (y_ < kBottomMargin && !AddPage()) return;
    // The font is part of the page's state, so it is set after a possible AddPage and before
    // DrawText measures anything.
    HPDF_Page_SetFontAndSize(static_cast<HPDF_Page>(page_),
                             static_cast<HPDF_Font>(bold ? bold_ : normal_), kPdfTextSize);
    DrawText(kLeft, kRight, kPdfTextSize, centred, text);
}

// Breaks at the last blank that still fits. With room for ten equal letters, "aaaa bbbb cccc" has
// its last blank at 9; the whole is too wide, so it becomes "aaaa bbbb" and "cccc".
void CPdfHelper::WrapLine(float left, float right, const std::string &line,
                          std::vector<std::string> &out) {
    const float width = right - left;
    size_t start = 0;
    size_t previous = std::string::npos;
    for (size_t blank = line.find(' ', 1); blank != std::string::npos;
         blank = line.find(' ', blank + 1)) {
        // Without an earlier blank after start there is nowhere to break, so a word that is too
        // wide stays whole until the next blank ends it.
        if (TextWidth(line.substr(start, blank - start)) > width && previous != std::string::npos &&
            previous > start) {
            out.push_back(pdf_trim(line.substr(start, previous - start)));
            start = previous + 1;
        }
        previous = blank;
    }
    // The last word may still overflow a line that holds more than it.
    const std::string rest = line.substr(start);
    if (TextWidth(rest) > width && previous != std::string::npos && previous > start) {
        out.push_back(pdf_trim(line.substr(start, previous - start)));
        out.push_back(pdf_trim(line.substr(previous + 1)));
    } else {
        out.push_back(pdf_trim(rest));
    }
}

void CPdfHelper::DrawText(float left, float right, float size, bool centred,
                          const std::string &text) {
    if (!ready_) return;
    HPDF_Page page = static_cast<HPDF_Page>(page_);
    std::vector<std::string> lines;
    for (const std::string &piece : pdf_split_lines(cp1250_from_utf8(text), false))
        if (!piece.empty()) WrapLine(left, right, piece, lines);
    // An empty text still draws one empty line, so an empty paragraph works as a gap of 13.33
    // points at size 10.
    if (lines.empty()) lines.emplace_back();
    float x = left;
    if (centred) {
        float widest = 0;
        for (const std::string &l : lines) widest = std::max(widest, TextWidth(l));
        // The widest line sets one x for the whole block: at 115 points it is (40 + 555 - 115) / 2
        // = 240. The max keeps an overlong line from starting left of the column.
        x = std::max(left, (left + right - widest) / 2);
    }
    for (const std::string &l : lines) {
        // Text is placed by its baseline, so the cursor drops by the size before the line and by a
        // third of it afterwards.
        y_ -= size;
        HPDF_Page_BeginText(page);
        HPDF_Page_MoveTextPos(page, x, y_);
        HPDF_Page_ShowText(page, l.c_str());
        HPDF_Page_EndText(page);
        y_ -= size / 3;
    }
}

bool CPdfHelper::SaveToFile(const std::string &path) {
    if (!ready_) return false;
    HPDF_Doc doc = static_cast<HPDF_Doc>(doc_);
    if (HPDF_SaveToStream(doc) != HPDF_OK) return false;
    std::vector<HPDF_BYTE> data(HPDF_GetStreamSize(doc));
    HPDF_UINT32 size = static_cast<HPDF_UINT32>(data.size());
    // Reading starts at the stream's current position, so it is rewound after saving.
    HPDF_ResetStream(doc);
    if (size == 0) return false;
    const HPDF_STATUS rc = HPDF_ReadFromStream(doc, data.data(), &size);
    // Reaching the end of the stream is a normal result here; size now holds the bytes really read
    // and must match the full length.
    if ((rc != HPDF_OK && rc != HPDF_STREAM_EOF) || size != data.size()) return false;
    // Written beside the target and renamed over it only when complete.
    return sys_file_write_atomic(path.c_str(), data.data(), data.size(), SYS_FILE_MODE_KEEP) == 0;
}
