// A table as JSON that carries what it means, in the table-schema form that data tools read
// (pandas: read_json(path, orient="table")):
//
//   {"schema_version": 1, "zone": "Europe/Berlin", "interval_seconds": 8,
//    "deployments": [{"serial": ..., "deployment": ..., "description": ..., ...}],
//    "columns": [{"name": "Temperature (°C)", "quantity": "Temperature", "unit": "°C",
//                 "channels": [0]}],
//    "schema": {"fields": [{"name": "Sample", "type": "integer"}, ...], ...},
//    "data": [{"Sample": 0, "Time": "1999-01-05T10:40:00+01:00", "Temperature (°C)": 21.5},
//             ...]}
//
// Each value is named by its column; a value that is not a finite number, and a column that
// a deployment does not have, is null. "interval_seconds" is null when the deployments were
// recorded at different intervals (each deployment gives its own).
#pragma once

#include <string>

#include "archive/sample_table.h"
#include "archive/table_text.h"

namespace vs {

// The version of the layout above; it grows when a field changes its meaning or goes.
inline constexpr int kTableJsonSchemaVersion = 1;

void WriteJsonTable(const SampleTable& table, const TableTextOptions& options, std::string& out);

}  // namespace vs
