// The sizes the C++ layer takes, in one place: workspace.hpp, real_fft.hpp
// and the Python module check against these and nothing else, so that every
// interface refuses the same sizes with the same bounds.
//
// Lengths count points of the transformed axis: complex points for the
// complex transforms, real values for the real length N of rfft and irfft.
#pragma once

#include <cstddef>

namespace latfft {

// Any length from 1 up to this one: a length that is not a power of two
// takes a chirp-z convolution of at least 2n - 1 points, which must fit the
// engine.
inline constexpr std::size_t any_length_limit = std::size_t{1} << 28;

// Powers of two up to this many complex points go to the engine as they are.
inline constexpr std::size_t power_of_two_limit = std::size_t{1} << 29;

// The real length N of rfft and irfft: a power of two up to this one is a
// complex transform of N/2 points.
inline constexpr std::size_t real_power_of_two_limit = std::size_t{1} << 30;

// The most threads one workspace takes (FftWorkspace::set_threads).
inline constexpr int max_threads = 256;

// Whether a transform of n points is taken, with `pow2_limit` the largest
// power of two (power_of_two_limit, or real_power_of_two_limit for a real
// length).
constexpr bool supported_length(std::size_t n, std::size_t pow2_limit = power_of_two_limit)
{
    return n != 0 && (n <= any_length_limit || ((n & (n - 1)) == 0 && n <= pow2_limit));
}

}  // namespace latfft
