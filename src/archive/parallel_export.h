// Archive files exported in a form chosen once for all of them, many files at a time: each
// is read, turned into text and handed over on one of the processor's cores while the others
// are still being read.
#pragma once

#include <functional>
#include <span>
#include <string>

#include "archive/archive_file.h"
#include "archive/csv_writer.h"
#include "archive/sample_table.h"
#include "archive/table_text.h"

namespace vs {

enum class TextFormat {
    kCsv,
    kJson,  // the table-schema JSON of json_writer.h
};

struct TextExport {
    TextFormat format = TextFormat::kCsv;
    CsvStyle csv;
    TemperatureUnits units = TemperatureUnits::kBoth;
    TableTextOptions text;
};

// Writes the table in the chosen form to `out`, leaving out the temperatures of the unit not
// asked for.
void WriteTableText(SampleTable table, const TextExport& settings, std::string& out);

// The text of one archive: its own table (ArchiveTable) in the chosen form.
std::string ExportText(const LoggerImage& image, const TextExport& settings);

// Reads inputs[i] and calls deliver(i, file, text) for every i, on up to `threads` threads (0:
// one per core); `text` is the export of a file that holds an archive, empty for one that does
// not (`file` says why). `deliver` is called from several threads at once; it may move the
// text away. Returns when every input has been delivered.
void ExportFilesInParallel(std::span<const std::string> inputs, const TextExport& settings,
                           unsigned threads,
                           const std::function<void(std::size_t index, const ArchiveFile& file,
                                                    std::string& text)>& deliver);

}  // namespace vs
