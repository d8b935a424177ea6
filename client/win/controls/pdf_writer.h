// CPdfHelper: writes a simple text document as a PDF file (the note export of the logged-data
// viewer): A4 pages of 595 x 841 points, a title on a light grey band at the top of the first
// page, then paragraphs of 10-point text, normal or bold, left-aligned or centred as a block,
// wrapped at blanks within the column from x 40 to x 555 (a word wider than the column stands
// alone on its line), and a new page before a paragraph that would start below y 90.
//
// Built on libharu. The fonts are DejaVu Sans and DejaVu Sans Bold, embedded, with the
// Windows-1250 encoding ("CP1250"); Helvetica and Helvetica-Bold are the fallback. Texts are
// UTF-8 here and handed to the library as Windows-1250.
//
// SaveToFile writes the whole document to a new file beside the target and renames it over the
// target only after a complete write: on any failure the old file stays and the answer is
// false. A writer that could not create its document, fonts or first page does nothing.
#pragma once

#include <string>
#include <vector>

class CPdfHelper {
  public:
    static constexpr float kPageWidth = 595, kPageHeight = 841;
    static constexpr float kTop = 801, kLeft = 40, kRight = 555, kBottomMargin = 90;

    // Font files tried first (empty: the built-in DejaVu paths).
    explicit CPdfHelper(const std::string &normal_font = std::string(),
                        const std::string &bold_font = std::string());
    virtual ~CPdfHelper();
    CPdfHelper(const CPdfHelper &) = delete;
    CPdfHelper &operator=(const CPdfHelper &) = delete;

    bool Ready() const { return ready_; }
    // The names of the fonts in use ("Helvetica" when the file could not be loaded).
    const std::string &NormalFontName() const { return normal_name_; }

    void SetTitle(const std::string &title) { title_ = title; }
    void BeginDocument();
    void AddParagraph(const std::string &text, bool bold, bool centred);
    // The current writing position (points from the bottom of the page).
    float Y() const { return y_; }
    int PageCount() const { return pages_; }
    bool SaveToFile(const std::string &path);

    // Lines of text of size s take s + s/3; an empty text takes nothing.
    static float MeasureTextHeight(float size, const std::string &text);

  private:
    int LoadFonts(const std::string &normal_font, const std::string &bold_font);
    bool AddPage();
    void DrawText(float left, float right, float size, bool centred, const std::string &text);
    void WrapLine(float left, float right, const std::string &line, std::vector<std::string> &out);
    float TextWidth(const std::string &text);

    std::string title_;
    bool ready_ = false;
    void *doc_ = nullptr; // HPDF_Doc
    void *page_ = nullptr;
    void *normal_ = nullptr, *bold_ = nullptr; // HPDF_Font
    std::string normal_name_, bold_name_;
    float y_ = kTop;
    float title_bottom_ = kTop;
    int pages_ = 0;
};
