/*
 * Draws report sections into a PDF held in memory and passes it to the export writer only when
 * complete, so a failed rendering writes nothing. For a list of files, threads first turn archives
 * into sections; then a single thread draws them in order on one cairo context, with ReportPages
 * keeping the position on the page. Colour and line width are state of that context, so a change
 * made for one piece of text lasts until it is set back.
 */
#include "report/report_writer.h"

#include <cairo-pdf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <memory>
#include <optional>
#include <thread>

#include "archive/archive_file.h"
#include "archive/text_encoding.h"
#include "core/version.h"
#include "report/report_page.h"
#include "report/report_plot.h"
#include "report/report_rows.h"

namespace vs {

namespace {

constexpr double kPlotHeight = 170;
constexpr std::size_t kMostExcursions = 12;  // of each measurement

// Column widths as shares of the table's width, one per column in the order of the matching
// header; each list adds up to no more than 1.
constexpr double kFactWidths[] = {0.18, 0.82};
constexpr double kStatisticsWidths[] = {0.15, 0.07,  0.065, 0.065, 0.065, 0.065,
                                        0.06, 0.115, 0.115, 0.115, 0.09};
constexpr double kExcursionWidths[] = {0.18, 0.1, 0.24, 0.24, 0.12, 0.12};

// Cairo calls this repeatedly with successive pieces of the PDF, the last of them when the surface
// is finished, so the string behind `closure` must live until then.
cairo_status_t AppendToString(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// With description "Cold room" the title reads "Logger 1234, deployment 3: Cold room"; with an
// empty one the colon goes too.
std::string SectionTitle(const ReportSection& section) {
    const std::string description = PrintableText(section.image->Description());
    return "Logger " + std::to_string(section.image->SerialNumber()) + ", deployment " +
           std::to_string(section.image->DeploymentNumber()) +
           (description.empty() ? "" : ": " + description);
}

void DrawSection(ReportPages& pages, const ReportSection& section, const ReportOptions& options,
                 const std::string& made) {
    pages.NewPage();
    pages.Paragraph(SectionTitle(section), TextStyle::kTitle, 2);
    // Grey for the "made" line only; black has to be set again or the tables would inherit the
    // grey.
    cairo_set_source_rgb(pages.Cairo(), 0.35, 0.35, 0.35);
    pages.Paragraph(made, TextStyle::kSmall, 8);
    cairo_set_source_rgb(pages.Cairo(), 0, 0, 0);

    std::vector<std::vector<std::string>> facts;
    for (auto& [name, value] : FactRows(section, options.base))
        facts.push_back({name, value});
    pages.Table({}, facts, kFactWidths, TextStyle::kBody);
    pages.Advance(10);

    for (const std::vector<std::size_t>& group : PlotGroups(section.series)) {
        // The plot gets a fixed rectangle of height 170 at the current position, so its room is
        // requested first and the same 178 (plot and gap of 8) is stepped over afterwards.
        pages.Need(kPlotHeight + 8);
        DrawPlot(pages, section, group, pages.Left(), pages.Y(), pages.Width(), kPlotHeight,
                 options.base);
        pages.Advance(kPlotHeight + 8);
    }

    pages.Need(40);
    pages.Paragraph("Statistics", TextStyle::kHeading, 4);
    const std::vector<std::string> statisticsHeader = StatisticsHeader();
    pages.Table(statisticsHeader, StatisticsRows(section), kStatisticsWidths);
    pages.Advance(10);

    std::size_t left = 0;
    const TextRows excursions = ExcursionRows(section, options.base, kMostExcursions, left);
    // Empty rows alone are ambiguous: with no limits set the whole block is left out, while limits
    // without a counted excursion get the "None" line. Figures on a single evaluation are enough
    // to show the block.
    bool limited = false;
    for (const MeasurementEvaluation& e : section.evaluations)
        limited = limited || e.figures.has_value();
    if (limited) {
        pages.Need(40);
        pages.Paragraph("Excursions", TextStyle::kHeading, 4);
        if (excursions.empty()) {
            pages.Paragraph("None: every limited measurement stayed within its limits.",
                            TextStyle::kBody);
        } else {
            const std::vector<std::string> excursionHeader = ExcursionHeader();
            pages.Table(excursionHeader, excursions, kExcursionWidths);
            if (left > 0) {
                pages.Advance(2);
                pages.Paragraph("and " + std::to_string(left) +
                                    " more, listed in full by vaultscan stats --json",
                                TextStyle::kSmall);
            }
        }
        pages.Advance(6);
    }

    for (const std::string& line : NoteLines(section, options))
        pages.Paragraph(line, TextStyle::kSmall, 2);

    // Room to sign what the page says.
    pages.Need(60);
    pages.Advance(30);
    // Read after the advance, so the three lines share one height and the space above them stays
    // free for writing.
    const double y = pages.Y();
    cairo_t* cr = pages.Cairo();
    cairo_set_line_width(cr, 0.5);
    const double w = pages.Width();
    // Starts and ends are shares of the page width: at a width of 500 the lines run 0 to 160, 180
    // to 290 and 310 to 500, leaving gaps of 20.
    const double starts[] = {0, 0.36, 0.62};
    const double ends[] = {0.32, 0.58, 1.0};
    const char* captions[] = {"Checked by", "Date", "Signature"};
    for (int k = 0; k < 3; ++k) {
        cairo_move_to(cr, pages.Left() + starts[k] * w, y);
        cairo_line_to(cr, pages.Left() + ends[k] * w, y);
        cairo_stroke(cr);
        pages.Text(pages.Left() + starts[k] * w, y + 2, captions[k], TextStyle::kSmall);
    }
    pages.Advance(16);
}

// A PDF is no text for a terminal, nor for another device.
bool RefusedDevice(const std::string& output) {
    if (IsStandardOutput(output))
        return ::isatty(STDOUT_FILENO) == 1;
    struct stat status {};
    // A path that cannot be examined, such as a file not yet created, is not refused here;
    // /dev/null is a character device but is let through.
    return ::stat(output.c_str(), &status) == 0 && S_ISCHR(status.st_mode) && output != "/dev/null";
}

}  // namespace

// Any earlier content of `pdf` is dropped, and on failure it is left empty, never half a document.
// `problem` is set only on failure.
bool RenderReport(std::span<const ReportSection> sections, const ReportOptions& options,
                  std::string& pdf, std::string& problem) {
    pdf.clear();
    const PaperSize paper = SizeOf(options.paper.value_or(PaperOfLocale()));
    cairo_surface_t* surface =
        cairo_pdf_surface_create_for_stream(AppendToString, &pdf, paper.width, paper.height);
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, "Deployment report");
    const std::string creator = VersionLine("Vaultscan");
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, creator.c_str());
    cairo_t* cr = cairo_create(surface);
    const std::string made =
        "Made " + FormatIsoTime(std::time(nullptr), 0, options.base) + " by " + creator;
    {
        // The inner block ends the life of `pages` before the context it draws on is destroyed.
        ReportPages pages(cr, paper, creator);
        for (const ReportSection& section : sections)
            DrawSection(pages, section, options, made);
        pages.Finish();
    }
    cairo_destroy(cr);
    // Finishing writes out what cairo still holds, so the status is read after it, to include
    // errors from that last step, and before the surface is destroyed.
    cairo_surface_finish(surface);
    const cairo_status_t status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        problem = std::string("the report could not be drawn: ") + cairo_status_to_string(status);
        pdf.clear();
        return false;
    }
    return true;
}

ExportResult WriteReport(std::span<const ReportSection> sections, const ReportOptions& options,
                         const std::string& output) {
    // Checked before rendering, so a refused output costs no drawing.
    if (RefusedDevice(output)) {
        return {ExportProblem::kNotWritten,
                "a report is a PDF and is not written to a terminal or a device: name a file"};
    }
    std::string pdf;
    std::string problem;
    if (!RenderReport(sections, options, pdf, problem))
        return {ExportProblem::kNotWritten, problem};
    return WriteExport(sections.empty() ? std::string() : sections.front().file, output, pdf);
}

// Works in three steps: threads read the archives, the calling thread sorts sections from refusals
// in file order, then one report is written. An unreadable file doesn't stop the others.
std::vector<ExportResult> WriteReportOfFiles(const ReportRequest& request) {
    std::vector<ExportResult> problems;
    const auto tell = [&](ExportResult result) {
        // The callback has to see the result before it is moved into the list.
        if (request.problem)
            request.problem(result);
        problems.push_back(std::move(result));
    };
    // Each archive is read and worked out on its own, on every core; the drawing that follows
    // is one document, in order.
    const std::size_t count = request.files.size();
    // One slot per file in both lists, sized before the threads start: each thread writes only the
    // slots of the indices it drew, so no lock is needed and the order of the files survives
    // whatever order they finish in.
    std::vector<std::optional<ReportSection>> made(count);
    std::vector<ExportResult> refused(count);
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        // Each fetch_add hands out an index once. With 3 files and 2 threads, 0, 1 and 2 are
        // worked on, and the draws of 3 and 4 end the two loops.
        for (std::size_t i; (i = next.fetch_add(1)) < count;) {
            const std::string& path = request.files[i];
            ArchiveFile file = ReadArchiveFile(path);
            if (file.image == nullptr) {
                refused[i] = {file.error == ArchiveFileError::kUnreadable
                                  ? ExportProblem::kUnreadable
                                  : ExportProblem::kNotArchive,
                              file.message};
                continue;
            }
            made[i] = MakeReportSection(
                path, std::shared_ptr<const LoggerImage>(std::move(file.image)), request.options);
        }
    };
    // hardware_concurrency may return 0 when the number is unknown, hence at least 1. Three files
    // on eight cores take three threads.
    const std::size_t threads =
        std::min<std::size_t>(count, std::max(1u, std::thread::hardware_concurrency()));
    std::vector<std::thread> workers;
    // Counting starts at 1 because the calling thread is a worker too, through the direct call
    // below; a single file starts no extra thread.
    for (std::size_t t = 1; t < threads; ++t)
        workers.emplace_back(work);
    work();
    // All slots are complete only after the joins; nothing may read them earlier.
    for (std::thread& worker : workers)
        worker.join();
    std::vector<ReportSection> sections;
    // Refusals are told from here, not from the workers, so the callback runs on the calling
    // thread only and hears of the files in the order requested.
    for (std::size_t i = 0; i < count; ++i) {
        if (made[i])
            sections.push_back(std::move(*made[i]));
        else
            tell(std::move(refused[i]));
    }
    // Also reached when the request names no files: the list then holds just this one problem.
    if (sections.empty()) {
        tell({ExportProblem::kNotWritten, "no archive could be read: no report written"});
        return problems;
    }
    ExportResult written = WriteReport(sections, request.options, request.output);
    if (written.problem != ExportProblem::kNone)
        tell(std::move(written));
    return problems;
}

}  // namespace vs
