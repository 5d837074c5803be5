// The real-input split on the sse2 path's vectors: SSE2.
// Compiled for that instruction set and entered only when the running CPU
// supports it.
#include "fft/simd/vectors.hpp"

// After the vector types it is instantiated with.
#include "fft/simd/real_split.hpp"

namespace latfft::fft_detail {

const RealSplitEntries sse2_real_split = real_split_entries<V2, V2>();

}  // namespace latfft::fft_detail
