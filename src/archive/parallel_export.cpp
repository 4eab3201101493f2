/*
 * Turns archives into CSV or JSON text, one at a time or many files in parallel.
 */
#include "archive/parallel_export.h"

#include "archive/json_writer.h"
#include "archive/parallel_work.h"

namespace vs {

// The table is taken by value because dropping temperature columns changes it; the caller's own
// copy keeps them.
void WriteTableText(SampleTable table, const TextExport& settings, std::string& out) {
    KeepTemperatureUnits(table, settings.units);
    if (settings.format == TextFormat::kJson) {
        WriteJsonTable(table, settings.text, out);
    } else {
        WriteCsv(table, settings.csv, settings.text, out);
    }
}

std::string ExportText(const LoggerImage& image, const TextExport& settings) {
    std::string text;
    WriteTableText(ArchiveTable(image), settings, text);
    return text;
}

void ExportFilesInParallel(std::span<const std::string> inputs, const TextExport& settings,
                           unsigned threads,
                           const std::function<void(std::size_t index, const ArchiveFile& file,
                                                    std::string& text)>& deliver) {
    // The files share the cores; each one is written on one.
    TextExport each = settings;
    each.text.threads = 1;
    RunInParallel(inputs.size(), threads, [&](std::size_t i) {
        const ArchiveFile file = ReadArchiveFile(inputs[i]);
        std::string text;
        // A file without an image is still delivered, with empty text, so that every input gets
        // its call.
        if (file.image != nullptr)
            text = ExportText(*file.image, each);
        // `text` belongs to this call alone, which is why `deliver` may move it away without a
        // lock.
        deliver(i, file, text);
    });
}

}  // namespace vs
