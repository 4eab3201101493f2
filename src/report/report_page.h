// Pages of a report as they are filled from the top down: text set with pango, rules and
// tables, a new page when the next block does not fit, each page with its header and footer.
#pragma once

#include <cairo.h>
#include <pango/pangocairo.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "report/paper_size.h"

namespace vs {

enum class TextStyle { kBody, kBold, kSmall, kSmallBold, kHeading, kTitle };
enum class TextAlign { kLeft, kRight, kCenter };

class ReportPages {
public:
    // `footer` goes at the foot of every page beside its number.
    ReportPages(cairo_t* cr, PaperSize paper, std::string footer);
    ~ReportPages();
    ReportPages(const ReportPages&) = delete;
    ReportPages& operator=(const ReportPages&) = delete;

    cairo_t* Cairo() const { return cr_; }
    double Left() const { return kMargin; }
    double Width() const { return paper_.width - 2 * kMargin; }
    double Y() const { return y_; }
    void Advance(double height) { y_ += height; }

    // Starts a new page unless `height` still fits on this one.
    void Need(double height);
    void NewPage();
    // Ends the last page.
    void Finish();

    // Sets `text` at (x, y), wrapped to `width` (none when 0); answers its height.
    double Text(double x, double y, std::string_view text, TextStyle style, double width = 0,
                TextAlign align = TextAlign::kLeft);
    double TextHeight(std::string_view text, TextStyle style, double width = 0);
    double TextWidth(std::string_view text, TextStyle style);
    // A paragraph at the cursor, over the whole width.
    void Paragraph(std::string_view text, TextStyle style, double spaceAfter = 4);

    // A table at the cursor: columns take `widths` (parts of the whole width), the header is
    // bold and repeated on a new page.
    void Table(std::span<const std::string> header,
               const std::vector<std::vector<std::string>>& rows, std::span<const double> widths,
               TextStyle style = TextStyle::kSmall);

private:
    static constexpr double kMargin = 42;  // 15 mm
    void Footer();
    PangoLayout* Layout(std::string_view text, TextStyle style, double width, TextAlign align);
    double RowHeight(const std::vector<std::string>& cells, std::span<const double> widths,
                     TextStyle style);
    void Row(const std::vector<std::string>& cells, std::span<const double> widths, TextStyle style,
             double height);

    cairo_t* cr_;
    PaperSize paper_;
    std::string footer_;
    PangoLayout* layout_ = nullptr;
    PangoFontDescription* fonts_[6]{};
    double y_ = kMargin;
    int page_ = 1;
    bool started_ = false;
};

}  // namespace vs
