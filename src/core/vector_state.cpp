#include "core/vector_state.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace vs {

#if defined(__x86_64__) || defined(__i386__)

namespace {

// Built for AVX on its own, so that the rest of the program stays runnable on processors
// without it; called only where the processor has it.
__attribute__((target("avx"))) void ZeroUpper() {
    _mm256_zeroupper();
}

}  // namespace

void ClearUpperVectorState() {
    static const bool hasAvx = __builtin_cpu_supports("avx");
    if (hasAvx)
        ZeroUpper();
}

#else

void ClearUpperVectorState() {}

#endif

}  // namespace vs
