/*
 * Turns a finished DownloadReport into output on stdout, either a table with footnotes and remarks
 * or one JSON object. Both forms walk the kArchiveSlotCount rows and join two sources by the same
 * index: the slot, with the image read from the logger, and the RowOutcome, with what became of it
 * in the folder. Each form is built completely in memory before it is written, and neither changes
 * the report nor returns a status, so the caller has to work out the exit code itself.
 */
#include "cli/get_report.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>

#include <nlohmann/json.hpp>

#include "archive/archive_notes.h"
#include "archive/iso_time.h"
#include "archive/text_encoding.h"
#include "cli/terminal_text.h"
#include "cli/text_table.h"
#include "workflow/archive_list.h"

namespace vs::cli {

namespace {

// The error_code overload keeps a failed lookup of the working directory from throwing; the path
// is then returned as given. lexically_normal works on the text alone: "./a/../b.dtf" under /data
// becomes "/data/b.dtf" without a look at symbolic links.
std::string AbsolutePath(const std::string& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

// Why a row's data were skipped or read: the table's last column.
std::string WhyCell(const RowOutcome& outcome) {
    // If both reasons are set, the skip is the one shown.
    if (!outcome.skippedBecause.empty())
        return "skipped: " + outcome.skippedBecause;
    if (!outcome.readBecause.empty())
        return "read: " + outcome.readBecause;
    return "";
}

// kFailed, kNotRead and kEmpty fall to the default and leave the cell blank, as none of them has a
// file to name.
std::string FileCell(const RowOutcome& outcome) {
    switch (outcome.status) {
        case RowStatus::kSaved:
            return "saved " + PrintableText(outcome.path);
        case RowStatus::kUnchanged:
            return "unchanged " + PrintableText(outcome.path);
        case RowStatus::kNotSaved:
            return "not saved";
        default:
            return "";
    }
}

}  // namespace

// These words go into the JSON output, so changing one breaks the programs that compare against
// it.
const char* StatusName(RowStatus status) {
    switch (status) {
        case RowStatus::kSaved:
            return "saved";
        case RowStatus::kUnchanged:
            return "unchanged";
        case RowStatus::kFailed:
            return "failed";
        case RowStatus::kNotRead:
            return "not-read";
        case RowStatus::kNotSaved:
            return "not-saved";
        case RowStatus::kEmpty:
            return "empty";
    }
    // Reached only with a value outside the enumerators above; it counts as a failure rather than
    // a success.
    return "failed";
}

void PrintArchiveTable(const DownloadReport& report) {
    const ArchiveSlots& slots = report.slots;
    const ArchiveListTexts texts = FillArchiveList(slots);
    TextRow headings{"Row", "Archive"};
    for (const ArchiveListColumn& column : kArchiveListColumns)
        headings.push_back(column.heading);
    headings.push_back("File");
    headings.push_back("Why");

    std::vector<TextRow> rows;
    std::vector<std::string> notes;  // one footnote for each kind of unchecked archive
    for (std::size_t k = 0; k < kArchiveSlotCount; ++k) {
        const std::optional<std::uint16_t> archive = slots.ArchiveNumberOfRow(k);
        TextRow row{std::to_string(k), archive ? std::to_string(*archive) : ""};
        for (const std::string& cell : texts.rows[k].cells)
            row.push_back(PrintableText(cell));
        // The blanking starts at cell 2 to keep the row and archive numbers, and must come before
        // the File and Why cells are appended, or it would clear those too. Writing row[2] relies
        // on the list having at least one column of its own.
        if (IsUnread(slots[k])) {
            for (std::size_t c = 2; c < row.size(); ++c)
                row[c].clear();
            row[2] = "(not read)";
        }
        const std::string& note = texts.rows[k].checkNote;
        // Three rows with the same note give one footnote, placed where the first of them came.
        if (!note.empty() && std::find(notes.begin(), notes.end(), note) == notes.end())
            notes.push_back(note);
        row.push_back(FileCell(report.rows[k]));
        row.push_back(WhyCell(report.rows[k]));
        rows.push_back(std::move(row));
    }
    const std::string table = FormatTable(headings, rows);

    std::string text;
    if (texts.loggerText || texts.serialText) {
        const std::string left = PrintableText(texts.loggerText.value_or(""));
        const std::string right = texts.serialText.value_or("");
        // The line above the table is as wide as the table's first line, so the serial text ends
        // at its right edge. With a table 80 wide, a left text of 20 and a right one of 10, the
        // left is padded to 70. In a table only 25 wide the width becomes 32, which keeps two
        // spaces between them.
        std::size_t width = table.find('\n');
        width = std::max(width, DisplayWidth(left) + 2 + DisplayWidth(right));
        text += PadRight(left, width - DisplayWidth(right)) + right + "\n\n";
    }
    text += table;
    for (std::size_t i = 0; i < notes.size(); ++i)
        text += std::string(i == 0 ? "\n" : "") + "* " + notes[i] + "\n";
    for (std::size_t k = 0; k < kArchiveSlotCount; ++k) {
        if (report.rows[k].outgrewCopy)
            text += "row " + std::to_string(k) + ": " + PrintableText(report.rows[k].path) +
                    " held a shorter copy of this deployment, saved while it was recording; "
                    "it now holds all of it\n";
    }
    // What a reader of the saved file will say about it.
    for (std::size_t k = 0; k < kArchiveSlotCount; ++k) {
        // The image may be dereferenced only after Readable() has said yes.
        if (slots[k].Readable()) {
            for (const std::string& note : ArchiveNotes(*slots[k].image))
                text += "row " + std::to_string(k) + ": " + note + "\n";
        }
    }
    std::fputs(text.c_str(), stdout);
}

// A value that is not known is written as null, so a row keeps the same keys whatever happened to
// it. The exceptions are "replaced_shorter_copy" and "error", which appear only when they apply.
void PrintRunJson(const DownloadReport& report, const std::string& device,
                  const std::string& error) {
    const ArchiveSlots& slots = report.slots;
    nlohmann::ordered_json object{{"result", report.result}, {"port", TextToUtf8(device)}};
    if (!error.empty())
        object["error"] = TextToUtf8(error);
    // The logger is identified from row 0 alone: if that row is unreadable this is null, even when
    // other rows were read.
    if (slots[0].Readable()) {
        object["logger"] = {{"text", PrintableText(slots[0].image->LoggerText())},
                            {"serial", slots[0].image->SerialNumber()}};
    } else {
        object["logger"] = nullptr;
    }
    nlohmann::ordered_json archives = nlohmann::ordered_json::array();
    for (std::size_t k = 0; k < kArchiveSlotCount; ++k) {
        const ArchiveSlot& slot = slots[k];
        const RowOutcome& outcome = report.rows[k];
        nlohmann::ordered_json row{{"row", k}};
        const std::optional<std::uint16_t> archive = slots.ArchiveNumberOfRow(k);
        row["archive"] = archive ? nlohmann::ordered_json(*archive) : nullptr;
        // A row the run never came to has no result at all, which 0 (success) would hide.
        row["result"] =
            IsUnread(slot) ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(slot.result);
        if (slot.Readable()) {
            const LoggerImage& image = *slot.image;
            row["deployment"] = image.DeploymentNumber();
            row["points"] = image.PointCount();
            row["start"] = SampleIsoTime(image, 0);
            // The index is the point count itself, so 100 points ask for the time at index 100,
            // not 99.
            row["end"] = SampleIsoTime(image, image.PointCount());
            row["description"] = PrintableText(image.Description());
            row["checked"] = CopyCheckText(slot.read.check);
            row["last_block_checked"] = slot.FullyChecked();
        } else {
            // This list must name the same keys as the branch above; a key added there and not
            // here would be missing from unreadable rows.
            for (const char* key : {"deployment", "points", "start", "end", "description",
                                    "checked", "last_block_checked"}) {
                row[key] = nullptr;
            }
        }
        auto because = [](const std::string& text) {
            return text.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(text);
        };
        row["skipped_because"] = because(outcome.skippedBecause);
        row["read_because"] = because(outcome.readBecause);
        // A path is given only for a file that holds the data now; for the other statuses it stays
        // null, even if the outcome has a path.
        const bool hasFile =
            outcome.status == RowStatus::kSaved || outcome.status == RowStatus::kUnchanged;
        row["file"] =
            hasFile ? nlohmann::ordered_json(TextToUtf8(AbsolutePath(outcome.path))) : nullptr;
        row["status"] = StatusName(outcome.status);
        if (outcome.outgrewCopy)
            row["replaced_shorter_copy"] = true;
        // The outcome's own error goes before the slot's reading failure when both are set.
        if (!outcome.error.empty())
            row["error"] = TextToUtf8(outcome.error);
        else if (!slot.failure.empty())
            row["error"] = TextToUtf8(slot.failure);
        archives.push_back(std::move(row));
    }
    object["archives"] = std::move(archives);
    nlohmann::ordered_json library{{"file", TextToUtf8(report.libraryPath)},
                                   {"updated", report.libraryProblem.empty()}};
    if (!report.libraryProblem.empty())
        library["error"] = TextToUtf8(report.libraryProblem);
    object["library"] = std::move(library);
    // With the replace handler, bytes that are not valid UTF-8 become replacement characters; the
    // default handler would throw and lose the whole object.
    std::printf(
        "%s\n",
        object.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace).c_str());
}

}  // namespace vs::cli
