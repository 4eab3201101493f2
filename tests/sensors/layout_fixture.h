// Channel descriptions and blocks for the layout tests: a few parameters, the rest as the
// archive image would pass them.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

#include "sensors/channel_layout.h"

namespace vs::test {

using Bytes = std::vector<std::uint8_t>;

// `count` channels, all enabled, none grouped.
inline ChannelDescription PlainChannels(std::uint16_t count) {
    ChannelDescription d;
    d.channelCount = count;
    for (std::uint16_t i = 0; i < count; ++i) {
        d.enabled[i] = 1;
    }
    return d;
}

inline ChannelDescription WithDisabled(ChannelDescription d, std::initializer_list<int> off) {
    for (const int i : off) {
        d.enabled[i] = 0;
    }
    return d;
}

inline ChannelDescription WithGrouped(ChannelDescription d, int channel, std::uint16_t identifier) {
    d.grouped[channel] = 1;
    d.sensorIdentifier[channel] = identifier;
    return d;
}

inline Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// Text with its terminating zero, as local names lie in a block.
inline Bytes Text(const char* s) {
    Bytes b;
    while (*s != '\0') {
        b.push_back(static_cast<std::uint8_t>(*s++));
    }
    b.push_back(0);
    return b;
}

inline Bytes Block(std::span<const std::uint8_t> block) {
    return Bytes(block.begin(), block.end());
}

}  // namespace vs::test
