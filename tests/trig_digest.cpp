// Prints an FNV-1a 64 digest of correctly_rounded_cos_sin's factors over
// every angle of the twiddle table of 2^23 doubles, of the split table of
// 2^23 values and of the chirps of two lengths. Freestanding (no C++ library
// at run time, C's printf only), so that it also builds against another C
// library (musl, tests/trig_digest_musl.sh): both builds must print the same.
#include <stdint.h>
#include <stdio.h>

#include "fft/trig_detail.hpp"

namespace {

struct Digest {
    uint64_t h = 0xcbf29ce484222325ULL;
    uint64_t count = 0;
    void add(double v)
    {
        const auto bits = __builtin_bit_cast(uint64_t, v);
        for (int i = 0; i < 8; ++i) {
            h = (h ^ ((bits >> (8 * i)) & 0xFF)) * 0x100000001b3ULL;
        }
    }
    void add(latfft::CosSin f)
    {
        add(f.cos);
        add(f.sin);
        ++count;
    }
    void print(const char* what) const
    {
        printf("%s: %llu angles, fnv1a64 %016llx\n", what, static_cast<unsigned long long>(count),
               static_cast<unsigned long long>(h));
    }
};

}  // namespace

int main()
{
    using latfft::quarter_pi;
    using latfft::trig_detail::cos_sin;
    Digest twiddle;
    const int h = 1 << 22;
    const double delta = quarter_pi / h;
    for (int j = 0; j <= h; j += 2) {
        twiddle.add(cos_sin(j * delta));
    }
    twiddle.print("twiddle table of 2^23 doubles");
    Digest split;
    const double step = 8.0 * quarter_pi / static_cast<double>(1 << 23);
    for (int k = 0; k <= 1 << 20; ++k) {
        split.add(cos_sin(static_cast<double>(k) * step));
    }
    split.print("split table of 2^23 values");
    const uint64_t lengths[] = {1000003, 1259712};
    for (const uint64_t n : lengths) {
        Digest chirp;
        const double c = 4.0 * quarter_pi / static_cast<double>(n);
        for (uint64_t k = 0; k < n; ++k) {
            chirp.add(cos_sin(static_cast<double>((k * k) % (2 * n)) * c));
        }
        char what[64];
        snprintf(what, sizeof what, "chirp of %llu points", static_cast<unsigned long long>(n));
        chirp.print(what);
    }
    return fflush(stdout) == 0 ? 0 : 1;
}
