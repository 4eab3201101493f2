/*
 * Picks A4 or Letter for a report and turns that choice into points, into a name and back. The
 * locale name found in the environment goes from PaperOfLocale to PaperOfLocaleName, which asks
 * the installed locale first and then falls back on the two letters after the underscore. What
 * neither settles ends as A4. Nothing is cached, so each call reads the environment again.
 */
#include "report/paper_size.h"

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>

namespace vs {

namespace {

// The territories that print on Letter where no locale data says so.
constexpr std::string_view kLetterTerritories[] = {"US", "CA", "MX", "CL", "CO", "CR", "GT",
                                                   "NI", "PA", "PH", "PR", "SV", "VE", "DO"};

// Answers nothing when the locale cannot be loaded, when its width is neither 216 nor 210, or when
// _NL_PAPER_WIDTH is not a macro; the caller then goes by the territory.
std::optional<Paper> PaperOfInstalledLocale(const std::string& name) {
#ifdef _NL_PAPER_WIDTH
    const locale_t locale = ::newlocale(LC_PAPER_MASK, name.c_str(), static_cast<locale_t>(0));
    if (locale == static_cast<locale_t>(0))
        return std::nullopt;
    // glibc answers the width in millimetres, as an integer in the pointer's place.
    const auto width = reinterpret_cast<std::intptr_t>(::nl_langinfo_l(_NL_PAPER_WIDTH, locale));
    ::freelocale(locale);
    if (width == 216)
        return Paper::kLetter;
    if (width == 210)
        return Paper::kA4;
#else
    (void)name;
#endif
    return std::nullopt;
}

}  // namespace

PaperSize SizeOf(Paper paper) {
    // Letter is 8.5 by 11 inches; A4 is 210 by 297 mm, so its width is 210 / 25.4 * 72 = 595.276.
    return paper == Paper::kLetter ? PaperSize{612, 792} : PaperSize{595.276, 841.89};
}

Paper PaperOfLocaleName(std::string_view name) {
    const std::string text(name);
    if (text.empty() || text == "C" || text == "POSIX" || text.starts_with("C."))
        return Paper::kA4;
    if (const std::optional<Paper> installed = PaperOfInstalledLocale(text))
        return *installed;
    // "en_US.UTF-8@euro": the territory follows the underscore.
    const std::size_t underscore = text.find('_');
    // Two characters must follow the underscore: "en_US" has it at 2 and is 5 long, so it passes,
    // while "en_U" gives A4.
    if (underscore == std::string::npos || underscore + 3 > text.size())
        return Paper::kA4;
    const std::string_view territory = std::string_view(text).substr(underscore + 1, 2);
    return std::find(std::begin(kLetterTerritories), std::end(kLetterTerritories), territory) !=
                   std::end(kLetterTerritories)
               ? Paper::kLetter
               : Paper::kA4;
}

Paper PaperOfLocale() {
    // The first variable that is set and not empty decides alone: LC_ALL=C gives A4 even beside
    // LANG=en_US.UTF-8.
    for (const char* variable : {"LC_ALL", "LC_PAPER", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0')
            return PaperOfLocaleName(value);
    }
    return Paper::kA4;
}

const char* PaperName(Paper paper) {
    return paper == Paper::kLetter ? "Letter" : "A4";
}

std::optional<Paper> PaperNamed(std::string_view name) {
    std::string lower(name);
    // tolower is undefined for negative values, hence the unsigned char.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower == "a4")
        return Paper::kA4;
    if (lower == "letter")
        return Paper::kLetter;
    return std::nullopt;
}

}  // namespace vs
