// The avx512 path of the engine: AVX-512F, with AVX for the narrow first stages. Compiled for
// that instruction set and entered only when the running CPU supports it.
#include "fft/simd/vectors.hpp"

// After the vector types it is instantiated with.
#include "fft/simd/engine.hpp"
#include "fft/simd/mixed_stages.hpp"

namespace latfft::fft_detail {
// Internal linkage, as mixed_stages.hpp's template.
namespace {  // NOLINT(cert-dcl59-cpp)
// The mixed-radix stages across k in four lanes of AVX (mixed_stages.hpp).
template <>
struct NarrowLanes<V8> {
    using type = V4;
};
}  // namespace

const PathEntries avx512_entries = wide_entries<V8, V4>();
const MixedEntries avx512_mixed_entries = {&run_mixed_plan<V8>, &run_mixed_plan_lines<V8>,
                                           &run_mixed_plan_rows<V8>, &chirp_products<V8>};

}  // namespace latfft::fft_detail
