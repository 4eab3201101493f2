/*
 * Puts a logger's sampling interval and the state of its ring memory into short English phrases,
 * working only from the arguments and keeping no state.
 */
#include "archive/archive_summary.h"

#include <cstdio>

namespace vs {

std::string IntervalText(std::uint32_t halfSeconds) {
    char text[64];
    std::snprintf(text, sizeof text, "%g s", halfSeconds / 2.0);
    std::string shown = text;
    const std::uint32_t seconds = halfSeconds / 2;
    // Only whole seconds from a minute up get the breakdown, and zero parts are left out: 7260
    // half seconds give "3630 s (1 h 30 s)", while 121 give just "60.5 s".
    if (seconds >= 60 && halfSeconds % 2 == 0) {
        std::string parts;
        const std::uint32_t amounts[] = {seconds / 3600, seconds / 60 % 60, seconds % 60};
        const char* units[] = {" h", " min", " s"};
        for (int k = 0; k < 3; ++k) {
            if (amounts[k] == 0)
                continue;
            if (!parts.empty())
                parts += ' ';
            parts += std::to_string(amounts[k]) + units[k];
        }
        shown += " (" + parts + ")";
    }
    return shown;
}

std::string WrapText(const LoggerImage& image) {
    if (image.IsWrapped()) {
        const std::uint16_t count = image.WrapCount();
        const std::string filled =
            "yes, the memory was filled " +
            (count == 1 ? std::string("once") : std::to_string(count) + " times");
        // Without an end marker no count of overwritten samples is given, so this return comes
        // before IndexOffset() is used.
        if (image.EndMarkerPlacement() == MarkerPlacement::kMissing)
            return filled + "; where the logger stopped is not marked";
        return filled + "; " + std::to_string(image.IndexOffset()) +
               " earlier samples were overwritten";
    }
    return image.WrapMode() ? "no (wrap mode on, not filled yet)" : "no";
}

}  // namespace vs
