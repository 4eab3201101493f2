/*
 * Fills the pages of a cairo surface from the top down and breaks to a new page when the next
 * block would run into the space kept for the footer. The cursor y_ is the shared state: Paragraph
 * and Table measure a block, make room for it, draw it at the cursor and move the cursor on, while
 * Text draws at a given place and leaves the cursor alone. One pango layout serves all measuring
 * and drawing and is set up afresh for each text. A footer is drawn when its page ends, so Finish
 * must follow the last block.
 */
#include "report/report_page.h"

#include <algorithm>
#include <numeric>

namespace vs {

namespace {

// In the order of TextStyle.
constexpr const char* kFontDescriptions[] = {"DejaVu Sans 9",       "DejaVu Sans Bold 9",
                                             "DejaVu Sans 7.5",     "DejaVu Sans Bold 7.5",
                                             "DejaVu Sans Bold 12", "DejaVu Sans Bold 14"};
constexpr double kCellPadding = 3;
// Blocks stop 42 + 24 = 66 points above the paper's lower edge, at 775.89 on A4; the footer starts
// 34 points above that edge.
constexpr double kFooterHeight = 24;

}  // namespace

ReportPages::ReportPages(cairo_t* cr, PaperSize paper, std::string footer)
    : cr_(cr), paper_(paper), footer_(std::move(footer)) {
    layout_ = pango_cairo_create_layout(cr_);
    // Font sizes are points, as the page's units are: pango would take 96 units to the inch.
    pango_cairo_context_set_resolution(pango_layout_get_context(layout_), 72);
    // The layout must be told that its context changed, or it may keep what it worked out at the
    // old resolution.
    pango_layout_context_changed(layout_);
    // The style's number is the index, so a new TextStyle needs its description at the same
    // position and a larger fonts_.
    for (std::size_t k = 0; k < std::size(kFontDescriptions); ++k)
        fonts_[k] = pango_font_description_from_string(kFontDescriptions[k]);
}

ReportPages::~ReportPages() {
    for (PangoFontDescription* font : fonts_)
        pango_font_description_free(font);
    // Only the layout and the fonts belong to this object; cr_ stays with the caller.
    g_object_unref(layout_);
}

// Every call returns the same layout with new contents, so a result holds only until the next
// call.
PangoLayout* ReportPages::Layout(std::string_view text, TextStyle style, double width,
                                 TextAlign align) {
    pango_layout_set_font_description(layout_, fonts_[static_cast<int>(style)]);
    pango_layout_set_text(layout_, text.data(), static_cast<int>(text.size()));
    // Pango counts 1024 units to the point, so 100 points become 102400; -1 turns wrapping off.
    pango_layout_set_width(layout_, width > 0 ? static_cast<int>(width * PANGO_SCALE) : -1);
    pango_layout_set_wrap(layout_, PANGO_WRAP_WORD_CHAR);
    pango_layout_set_alignment(layout_, align == TextAlign::kRight    ? PANGO_ALIGN_RIGHT
                                        : align == TextAlign::kCenter ? PANGO_ALIGN_CENTER
                                                                      : PANGO_ALIGN_LEFT);
    return layout_;
}

double ReportPages::TextHeight(std::string_view text, TextStyle style, double width) {
    int w = 0;
    int h = 0;
    pango_layout_get_size(Layout(text, style, width, TextAlign::kLeft), &w, &h);
    return static_cast<double>(h) / PANGO_SCALE;
}

double ReportPages::TextWidth(std::string_view text, TextStyle style) {
    int w = 0;
    int h = 0;
    pango_layout_get_size(Layout(text, style, 0, TextAlign::kLeft), &w, &h);
    return static_cast<double>(w) / PANGO_SCALE;
}

double ReportPages::Text(double x, double y, std::string_view text, TextStyle style, double width,
                         TextAlign align) {
    PangoLayout* layout = Layout(text, style, width, align);
    cairo_move_to(cr_, x, y);
    // Brings the layout in line with the present transformation of cr_ before it is drawn.
    pango_cairo_update_layout(cr_, layout);
    pango_cairo_show_layout(cr_, layout);
    int w = 0;
    int h = 0;
    pango_layout_get_size(layout, &w, &h);
    return static_cast<double>(h) / PANGO_SCALE;
}

void ReportPages::Footer() {
    const double y = paper_.height - kMargin + 8;
    cairo_set_source_rgb(cr_, 0.35, 0.35, 0.35);
    // Four fifths of the width leave the right end of the line free for the page number.
    Text(Left(), y, footer_, TextStyle::kSmall, Width() * 0.8);
    Text(Left(), y, "Page " + std::to_string(page_), TextStyle::kSmall, Width(), TextAlign::kRight);
    cairo_set_source_rgb(cr_, 0, 0, 0);
}

void ReportPages::NewPage() {
    // The first call has no page to end, so it draws no footer and page_ stays 1.
    if (started_) {
        Footer();
        cairo_show_page(cr_);
        ++page_;
    }
    started_ = true;
    y_ = kMargin;
}

void ReportPages::Need(double height) {
    if (!started_ || y_ + height > paper_.height - kMargin - kFooterHeight)
        NewPage();
}

// Call this once: a report without blocks still gets one page, and a second call would emit a
// further one.
void ReportPages::Finish() {
    if (!started_)
        NewPage();
    Footer();
    cairo_show_page(cr_);
}

void ReportPages::Paragraph(std::string_view text, TextStyle style, double spaceAfter) {
    const double height = TextHeight(text, style, Width());
    Need(height);
    Text(Left(), y_, text, style, Width());
    y_ += height + spaceAfter;
}

// Cells without a width are ignored, as in Row. Each cell wraps inside its column less 3 points on
// either side; a column of 6 points or less would turn wrapping off.
double ReportPages::RowHeight(const std::vector<std::string>& cells, std::span<const double> widths,
                              TextStyle style) {
    double height = 0;
    for (std::size_t c = 0; c < cells.size() && c < widths.size(); ++c) {
        height =
            std::max(height, TextHeight(cells[c], style, widths[c] * Width() - 2 * kCellPadding));
    }
    return height + 2 * kCellPadding;
}

// Does not look for room: the caller has done so, and passes the height RowHeight gave for the
// same cells and style.
void ReportPages::Row(const std::vector<std::string>& cells, std::span<const double> widths,
                      TextStyle style, double height) {
    double x = Left();
    for (std::size_t c = 0; c < cells.size() && c < widths.size(); ++c) {
        Text(x + kCellPadding, y_ + kCellPadding, cells[c], style,
             widths[c] * Width() - 2 * kCellPadding);
        x += widths[c] * Width();
    }
    y_ += height;
    cairo_set_line_width(cr_, 0.3);
    cairo_set_source_rgb(cr_, 0.7, 0.7, 0.7);
    cairo_move_to(cr_, Left(), y_);
    cairo_line_to(cr_, Left() + Width(), y_);
    cairo_stroke(cr_);
    cairo_set_source_rgb(cr_, 0, 0, 0);
}

void ReportPages::Table(std::span<const std::string> header,
                        const std::vector<std::vector<std::string>>& rows,
                        std::span<const double> widths, TextStyle style) {
    const std::vector<std::string> head(header.begin(), header.end());
    const TextStyle headStyle =
        style == TextStyle::kSmall ? TextStyle::kSmallBold : TextStyle::kBold;
    const double headHeight = RowHeight(head, widths, headStyle);
    const auto heading = [&] {
        // The shading goes first, as cairo would otherwise paint it over the text.
        cairo_set_source_rgb(cr_, 0.92, 0.93, 0.95);
        cairo_rectangle(cr_, Left(), y_, Width(), headHeight);
        cairo_fill(cr_);
        cairo_set_source_rgb(cr_, 0, 0, 0);
        Row(head, widths, headStyle, headHeight);
    };
    // Asking for the heading and the first row together keeps a heading from standing alone at the
    // foot of a page.
    const double first = rows.empty() ? 0 : RowHeight(rows.front(), widths, style);
    Need(headHeight + first);
    if (!head.empty())
        heading();
    for (const std::vector<std::string>& row : rows) {
        const double height = RowHeight(row, widths, style);
        // The test Need makes, written out because the heading has to be drawn again after a
        // break.
        if (y_ + height > paper_.height - kMargin - kFooterHeight) {
            NewPage();
            if (!head.empty())
                heading();
        }
        Row(row, widths, style, height);
    }
}

}  // namespace vs
