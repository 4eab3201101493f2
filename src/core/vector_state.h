// The state of the processor's vector registers that the code before a hot loop may leave
// behind. Code that uses 256-bit AVX instructions and does not clear the upper halves of the
// registers afterwards (some of what a GUI toolkit runs at start-up does not) makes every
// later 128-bit SSE instruction, which the rest of this program is built with, wait on those
// halves: decoding an archive in the GUI process ran five times slower than in the command
// line. One instruction clears them.
#pragma once

namespace vs {

// Clears the upper halves of the vector registers on a processor with AVX; nothing
// elsewhere. Cheap enough to call before every loop that decodes an archive.
void ClearUpperVectorState();

}  // namespace vs
