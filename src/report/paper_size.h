// The paper a report is laid out for: A4, or Letter where the user's locale prints on it
// (LC_PAPER, as LC_ALL, LC_PAPER and LANG give it).
#pragma once

#include <string_view>

#include "report/report_section.h"

namespace vs {

struct PaperSize {
    double width = 0;  // points (1/72 inch)
    double height = 0;
};

PaperSize SizeOf(Paper paper);

// The paper of the locale named by the environment; A4 where it says nothing.
Paper PaperOfLocale();

// The paper of locale `name` ("en_US.UTF-8"): what the installed locale says, else what its
// territory uses; A4 for "C", "POSIX" and anything unknown.
Paper PaperOfLocaleName(std::string_view name);

// "A4", "Letter"; and back, case ignored (none for another text).
const char* PaperName(Paper paper);
std::optional<Paper> PaperNamed(std::string_view name);

}  // namespace vs
