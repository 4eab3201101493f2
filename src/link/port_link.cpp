/*
 * Switches the line speed by turning the rate into a settings text that the back end's Configure
 * applies.
 */
#include "link/port_link.h"

#include <string>

#include "link/line_settings.h"

namespace vs {

LinkStatus PortLink::SetSpeed(std::uint32_t baud, int, int, int) {
    const std::string settings = SpeedSettingsText(baud, static_cast<std::uint16_t>(port));
    if (settings.empty()) {
        return kLinkFailed;
    }
    return Configure(settings.c_str(), 0);
}

}  // namespace vs
