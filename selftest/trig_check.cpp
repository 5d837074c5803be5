// The selftest's check values of correctly_rounded_cos_sin and the C
// library's name (trig_check.hpp).
#include "selftest/trig_check.hpp"

#include <bit>
#include <cstdint>
#include <iterator>

#include "fft/trig.hpp"

#if defined(__GLIBC__)
#include <gnu/libc-version.h>
#endif

namespace latfft::selftest {
namespace {

// (x, cos x, sin x), each value MPFR's correctly rounded one: angles of the
// 2^23-double twiddle table where glibc 2.36's cos or sin is not correctly
// rounded, arguments near rounding midpoints (small x, where the value is x
// or 1 minus a fraction of an ulp), doubles near multiples of pi/2, tiny
// arguments, and a few ordinary and chirp-like angles.
struct CheckValue {
    double x;
    double cos;
    double sin;
};
constexpr CheckValue check_values[] = {
    {0x1.790a4aeda8c68p-8, 0x1.fffdd4b113477p-1, 0x1.7909c29e07372p-8},
    {0x1.2da134b171b6bp-6, 0x1.ffe9c9e16669fp-1, 0x1.2d9cd813c8999p-6},
    {0x1.a613f00ee9f25p-6, 0x1.ffd48241d34a6p-1, 0x1.a607fc8bd1c32p-6},
    {0x1.b287155e97f7ep-6, 0x1.ffd1e7cc578e1p-1, 0x1.b27a0b10dbc4ep-6},
    {0x1.fc7d765fb41a2p-6, 0x1.ffc0e1295a7d9p-1, 0x1.fc6890d8de82bp-6},
    {0x1.0d6a866e0fd46p-5, 0x1.ffb91f5ffc1d6p-1, 0x1.0d5e17ba4aacbp-5},
    {0x1.1a366bbd3f6acp-5, 0x1.ffb23afbdb1edp-1, 0x1.1a2821ab0f2c3p-5},
    {0x1.1f2c68e1397fcp-5, 0x1.ffaf78f5c32afp-1, 0x1.1f1d5a7eb1551p-5},
    {0x1.4f747439b348bp-25, 0x1.ffffffffffff9p-1, 0x1.4f747439b3489p-25},
    {0x1.8db9cb7511e9ep-25, 0x1.ffffffffffff6p-1, 0x1.8db9cb7511e9bp-25},
    {0x1.184a0aa58192p-24, 0x1.fffffffffffedp-1, 0x1.184a0aa58191cp-24},
    {0x1.30c7efbee12aep-24, 0x1.fffffffffffe9p-1, 0x1.30c7efbee12a9p-24},
    {0x1.06800e629d673p-23, 0x1.fffffffffffbdp-1, 0x1.06800e629d667p-23},
    {0x1.0de601024fb89p-23, 0x1.fffffffffffb9p-1, 0x1.0de601024fb7cp-23},
    {0x1.6a09e667f3bcdp-27, 0x1.fffffffffffffp-1, 0x1.6a09e667f3bcdp-27},
    {0x1.3988e1409212fp-26, 0x1.ffffffffffffep-1, 0x1.3988e1409212fp-26},
    {0x1.94c583ada5b53p-26, 0x1.ffffffffffffdp-1, 0x1.94c583ada5b52p-26},
    {0x1.deeea11683f49p-26, 0x1.ffffffffffffdp-1, 0x1.deeea11683f48p-26},
    {0x1.921fb54442d18p+0, 0x1.1a62633145c07p-54, 0x1p+0},
    {0x1.921fb54442d18p+1, -0x1p+0, 0x1.1a62633145c07p-53},
    {0x1.2d97c7f3321d2p+2, -0x1.a79394c9e8a0ap-53, -0x1p+0},
    {0x1.921fb54442d18p+2, 0x1p+0, -0x1.1a62633145c07p-52},
    {0x1.921fb54442d17p+2, 0x1p+0, -0x1.469898cc51702p-50},
    {0x1p-30, 0x1p+0, 0x1p-30},
    {0x1.8p-27, 0x1.fffffffffffffp-1, 0x1.8p-27},
    {0x1.921fb54442d18p-1, 0x1.6a09e667f3bcdp-1, 0x1.6a09e667f3bccp-1},
    {0x1p+0, 0x1.14a280fb5068cp-1, 0x1.aed548f090ceep-1},
    {0x1p-1, 0x1.c1528065b7d5p-1, 0x1.eaee8744b05fp-2},
    {0x1.8p+2, 0x1.eb9b7097822f5p-1, -0x1.1e1f18ab0a2cp-2},
    {-0x1.4p+1, -0x1.9a2f7ef858b7dp-1, -0x1.326af0dcfcab1p-1},
    {0x1.35a9cc082a523p+1, -0x1.80217293d0d5bp-1, 0x1.528209c96b3cp-1},
    {0x1.9216717190765p+1, -0x1.fffffea8a4de2p-1, 0x1.287a5609204f2p-12},
    {0x1.2efdec30a2e8ap-4, 0x1.fe998dc5aa61ap-1, 0x1.2eb733d6dbe3bp-4},
};

bool same(double a, double b)
{
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

}  // namespace

std::string c_library()
{
#if defined(__GLIBC__)
    return std::string("glibc ") + gnu_get_libc_version();
#else
    return "unknown";
#endif
}

int trig_check_mismatches(int& total)
{
    total = static_cast<int>(std::size(check_values));
    int mismatches = 0;
    for (const CheckValue& v : check_values) {
        const CosSin f = correctly_rounded_cos_sin(v.x);
        mismatches += same(f.cos, v.cos) && same(f.sin, v.sin) ? 0 : 1;
    }
    return mismatches;
}

}  // namespace latfft::selftest
