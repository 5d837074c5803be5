// The real-input split on the avx path's vectors: AVX.
// Compiled for that instruction set and entered only when the running CPU
// supports it.
#include "fft/simd/vectors.hpp"

// After the vector types it is instantiated with.
#include "fft/simd/real_fused.hpp"

namespace latfft::fft_detail {

const RealSplitEntries avx_real_split = fused_split_entries<V4, V4>();

}  // namespace latfft::fft_detail
