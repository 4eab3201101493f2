// When one saved copy of a deployment may take the place of another: a copy saved while the
// deployment was still being recorded is outgrown by a later read that holds all of it and
// more. Proof, not likeness: the bytes are compared, never the decoded values.
#pragma once

#include "image/logger_image.h"

namespace vs {

// Whether `longer` holds everything that `copy` holds: the same logger, deployment and start
// (the two headers agree on every byte but the used-block count, which the logger raises as it
// records), the same wrap count, and every sample of `copy` in `longer` at the same place of
// the deployment, byte for byte. Identical images extend each other. Once the ring has gone
// round further, the oldest samples of `copy` exist only there, and nothing extends it.
bool ExtendsCopy(const LoggerImage& copy, const LoggerImage& longer);

}  // namespace vs
