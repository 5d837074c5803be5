// The avx path of the engine: AVX (no AVX2 instruction is used). Compiled for
// that instruction set and entered only when the running CPU supports it.
#include "fft/simd/vectors.hpp"

// After the vector types it is instantiated with.
#include "fft/simd/engine.hpp"
#include "fft/simd/mixed_stages.hpp"

namespace latfft::fft_detail {

const PathEntries avx_entries = wide_entries<V4, V4>();
const MixedEntries avx_mixed_entries = {&run_mixed_plan<V4>, &run_mixed_plan_lines<V4>,
                                        &run_mixed_plan_rows<V4>, &chirp_products<V4>};

}  // namespace latfft::fft_detail
