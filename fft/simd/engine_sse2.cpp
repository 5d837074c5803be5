// The sse2 path of the engine: SSE2. Compiled for
// that instruction set and entered only when the running CPU supports it.
#include "fft/simd/vectors.hpp"

// After the vector types it is instantiated with.
#include "fft/simd/engine.hpp"
#include "fft/simd/mixed_stages.hpp"

namespace latfft::fft_detail {

const PathEntries sse2_entries = wide_entries<V2, V2>();
const MixedEntries sse2_mixed_entries = {&run_mixed_plan<V2>, &run_mixed_plan_lines<V2>,
                                         &run_mixed_plan_rows<V2>, &chirp_products<V2>};

}  // namespace latfft::fft_detail
