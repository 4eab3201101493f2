// An archive in engineering units, for people and for other programs: the description of an
// archive (what `vaultscan info` shows, as JSON), and every sample with every measurement as
// CSV or JSON. Times are ISO 8601 in local time with the offset from UTC, or in UTC; values
// are written as "%g". The exports leave out measurements that archives do not store
// (stored_measurements.h); the description lists every measurement with its "stored" flag. Texts
// from the file are printable (PrintableText), and a CSV cell never starts like a spreadsheet
// formula.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "archive/archive_file.h"
#include "archive/iso_time.h"
#include "image/logger_image.h"

namespace vs {

// The archive's fields for a person or a program: serial, logger_text, deployment,
// description, points, used_length, end_marker, memory_size, header_size, wrapped, wrap_mode,
// wrap_count, index_offset, interval_half_seconds, sample_size, start, end (the time of
// sample n for n points, as the archive list shows it), channels and measurements (column,
// quantity, unit, inputs, stored). The image must be complete (retrieved or loaded).
nlohmann::ordered_json DescribeArchive(const LoggerImage& image, TimeBase times = TimeBase::kLocal);

// An archive file's fields as `info --json` and `export --format json` give them: file,
// result, file_size, trailing_bytes, then the archive's description. The file must hold an
// archive.
nlohmann::ordered_json ArchiveInfoJson(const std::string& path, const ArchiveFile& file,
                                       TimeBase times);

// The header row "Sample,Time,<column>..." and one row per sample: index, ISO time, values;
// one column per stored measurement.
void ExportCsv(const LoggerImage& image, std::string& out, TimeBase times = TimeBase::kLocal);

// {"info": `info`, "samples": [{"sample": 0, "time": "...", "values": [...]}, ...]} with the
// values of info's stored measurements, in their order; a value that is not a finite number
// is null.
void ExportJson(const LoggerImage& image, const nlohmann::ordered_json& info, std::string& out,
                TimeBase times = TimeBase::kLocal);

}  // namespace vs
