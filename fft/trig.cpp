// correctly_rounded_cos_sin (trig.hpp): Ziv's strategy in three stages.
//
// Every stage reduces the argument the same way, in integers: |x| = M 2^E
// (M an integer below 2^53) times the bits of 2/pi gives y = |x| 2/pi as a
// fixed-point number, exact but for the truncation of 2/pi far below the
// bits used (Payne and Hanek's reduction; for |x| < 2^30 every bit of 2/pi
// matters, so the constant is held from its first bit on). The quadrant is
// the nearest integer to y and the rest, |g| <= 1/2 quarter turns, the
// reduced angle. Near a multiple of pi/2 the fixed point keeps the
// cancelled bits, so the reduced angle's error stays absolute and tiny.
//
// 1. Quick estimate. y*128 rounded to the nearest integer picks a table
//    entry a = j pi/256 (|j| <= 64, cos a and sin a held in double-double);
//    the rest t (|t| <= pi/512) becomes a double-double. Then
//      cos(a + t) = cos a + (cos a (cos t - 1) - sin a sin t)
//      sin(a + t) = sin a + (sin a (cos t - 1) + cos a sin t)
//    with short Taylor polynomials for cos t - 1 and sin t, in doubles
//    around a few error-free transformations: within 2^-63 relative (the
//    analysis is at quick_estimate). When no rounding midpoint lies within
//    the bound of the estimate, its nearest double is the answer; about one
//    value in 180 goes on.
// 2. Double-double estimate: the same formulas with the leading terms of
//    the polynomials and every product and sum of the combination in
//    double-double. Its operations are Dekker's and Knuth's error-free
//    transformations (the product by Veltkamp's splitting, not a fused
//    multiply-add, which a CPU may lack and which the library's build
//    refuses) and the double-double add and multiply of Joldes, Muller and
//    Popescu (2017), whose relative errors are at most 3u^2 and 7u^2 (u =
//    2^-53). With the table's and the constants' errors below 2^-106
//    relative, the tail of the polynomials in doubles below 2^-38 of the
//    value, and the combination amplifying errors at most 3 times (|a + t|
//    >= |a|/2 when j != 0), each value is within 2^-98 relative plus 2^-190
//    absolute (the reduction) of the truth; the bound used is 2^-90
//    relative plus 2^-180. A value misses it with probability about 2^-37.
// 3. Fixed-point stage (the rest): the reduced angle r = |g| pi/2 <= pi/4
//    to 64 W bits and the Taylor series of sin r and cos r summed in W-limb
//    fixed point, each step truncated, with an error below 2^(12 - 64 W)
//    (about 3 units of the last place a term, at most a few hundred terms).
//    A value is rounded when no midpoint lies within that error of it;
//    otherwise W grows (3, 6, 12, 16 limbs). cos x and sin x of a double x
//    != 0 are never midpoints (Lindemann), and the hardest-to-round cases
//    known for double sine and cosine need about 2^-120 relative accuracy:
//    192 bits decide every case met so far, and the loop goes on to 1024.
//    Only if 1024 bits did not decide would the nearest double to the
//    1024-bit value be returned unproven.
// Below 2^-27, cos x rounds to 1 and sin x to x: 1 - cos x < x^2/2 and
// x - sin x < x^3/6 stay below half the spacing of the doubles there.
//
// Operations are kept in this order and never fused; integer arithmetic is
// exact. Nothing here calls the C library.
#include <bit>
#include <cstdint>

#include "fft/trig_detail.hpp"

namespace latfft::trig_detail {

const std::uint64_t two_over_pi[two_over_pi_limbs] = {
    0xa2f9836e4e441529ULL, 0xfc2757d1f534ddc0ULL, 0xdb6295993c439041ULL, 0xfe5163abdebbc561ULL,
    0xb7246e3a424dd2e0ULL, 0x06492eea09d1921cULL, 0xfe1deb1cb129a73eULL, 0xe88235f52ebb4484ULL,
    0xe99c7026b45f7e41ULL, 0x3991d639835339f4ULL, 0x9c845f8bbdf9283bULL, 0x1ff897ffde05980fULL,
    0xef2f118b5a0a6d1fULL, 0x6d367ecf27cb09b7ULL, 0x4f463f669e5fea2dULL, 0x7527bac7ebe5f17bULL,
    0x3d0739f78a5292eaULL, 0x6bfb5fb11f8d5d08ULL, 0x56033046fc7b6babULL, 0xf0cfbc209af4361dULL,
};

const std::uint64_t quarter_pi_bits[quarter_pi_limbs] = {
    0xc90fdaa22168c234ULL, 0xc4c6628b80dc1cd1ULL, 0x29024e088a67cc74ULL, 0x020bbea63b139b22ULL,
    0x514a08798e3404ddULL, 0xef9519b3cd3a431bULL, 0x302b0a6df25f1437ULL, 0x4fe1356d6d51c245ULL,
    0xe485b576625e7ec6ULL, 0xf44c42e9a637ed6bULL, 0x0bff5cb6f406b7edULL, 0xee386bfb5a899fa5ULL,
    0xae9f24117c4b1fe6ULL, 0x49286651ece45b3dULL, 0xc2007cb8a163bf05ULL, 0x98da48361c55d39aULL,
    0x69163fa8fd24cf5fULL,
};

const double angle_table[65][4] = {
    {0x1.0000000000000p+0, 0x0.0p+0, 0x0.0p+0, 0x0.0p+0},
    {0x1.fff62169b92dbp-1, 0x1.5dda3c81fbd0dp-55, 0x1.921d1fcdec784p-7, 0x1.9878ebe836d9dp-61},
    {0x1.ffd886084cd0dp-1, -0x1.1354d4556e4cbp-55, 0x1.92155f7a3667ep-6, -0x1.b1d63091a0130p-64},
    {0x1.ffa72effef75dp-1, -0x1.8b4cdcdb25956p-55, 0x1.2d865759455cdp-5, 0x1.686f65ba93ac0p-61},
    {0x1.ff621e3796d7ep-1, -0x1.c57bc2e24aa15p-57, 0x1.91f65f10dd814p-5, -0x1.912bd0d569a90p-61},
    {0x1.ff095658e71adp-1, 0x1.01a8ce18a4b9ep-55, 0x1.f656e79f820e0p-5, -0x1.2e1ebe392bffep-61},
    {0x1.fe9cdad01883ap-1, 0x1.521ecd0c67e35p-57, 0x1.2d52092ce19f6p-4, -0x1.9a088a8bf6b2cp-59},
    {0x1.fe1cafcbd5b09p-1, 0x1.a23e3202a884ep-57, 0x1.5f6d00a9aa419p-4, -0x1.f4022d03f6c9ap-59},
    {0x1.fd88da3d12526p-1, -0x1.87df6378811c7p-55, 0x1.917a6bc29b42cp-4, -0x1.e2718d26ed688p-60},
    {0x1.fce15fd6da67bp-1, -0x1.5dd6f830d4c09p-56, 0x1.c3785c79ec2d5p-4, -0x1.4f39df133fb21p-61},
    {0x1.fc26470e19fd3p-1, 0x1.1ec8668ecaceep-55, 0x1.f564e56a9730ep-4, 0x1.a2704729ae56dp-59},
    {0x1.fb5797195d741p-1, 0x1.1bfac7397cc08p-56, 0x1.139f0cedaf577p-3, -0x1.523434d1b3cfap-57},
    {0x1.fa7557f08a517p-1, -0x1.7a0a8ca13571fp-55, 0x1.2c8106e8e613ap-3, 0x1.13000a89a11e0p-58},
    {0x1.f97f924c9099bp-1, -0x1.e2ae0eea5963bp-55, 0x1.45576b1293e5ap-3, -0x1.285a24119f7b1p-58},
    {0x1.f8764fa714ba9p-1, 0x1.ab256778ffcb6p-56, 0x1.5e214448b3fc6p-3, 0x1.531ff779ddac6p-57},
    {0x1.f7599a3a12077p-1, 0x1.84f31d743195cp-55, 0x1.76dd9de50bf31p-3, 0x1.1d5eeec501b2fp-57},
    {0x1.f6297cff75cb0p-1, 0x1.562172a361fd3p-56, 0x1.8f8b83c69a60bp-3, -0x1.26d19b9ff8d82p-57},
    {0x1.f4e603b0b2f2dp-1, -0x1.8ee01e695ac05p-56, 0x1.a82a025b00451p-3, -0x1.87905ffd084adp-57},
    {0x1.f38f3ac64e589p-1, -0x1.d7bafb51f72e6p-56, 0x1.c0b826a7e4f63p-3, -0x1.af1439e521935p-62},
    {0x1.f2252f7763adap-1, -0x1.20cb81c8d94abp-55, 0x1.d934fe5454311p-3, 0x1.75b92277107adp-57},
    {0x1.f0a7efb9230d7p-1, 0x1.52c7adc6b4989p-56, 0x1.f19f97b215f1bp-3, -0x1.42deef11da2c4p-57},
    {0x1.ef178a3e473c2p-1, 0x1.6310a67fe774fp-55, 0x1.04fb80e37fdaep-2, -0x1.412cdb72583ccp-63},
    {0x1.ed740e7684963p-1, 0x1.e82c791f59cc2p-56, 0x1.111d262b1f677p-2, 0x1.824c20ab7aa9ap-56},
    {0x1.ebbd8c8df0b74p-1, 0x1.c6c8c615e7277p-56, 0x1.1d3443f4cdb3ep-2, -0x1.720d41c13519ep-57},
    {0x1.e9f4156c62ddap-1, 0x1.760b1e2e3f81ep-55, 0x1.294062ed59f06p-2, -0x1.5d28da2c4612dp-56},
    {0x1.e817bab4cd10dp-1, -0x1.d0afe686b5e0ap-56, 0x1.35410c2e18152p-2, -0x1.3cb002f96e062p-56},
    {0x1.e6288ec48e112p-1, -0x1.16b56f2847754p-57, 0x1.4135c94176601p-2, 0x1.0c97c4afa2518p-56},
    {0x1.e426a4b2bc17ep-1, 0x1.a873889744882p-55, 0x1.4d1e24278e76ap-2, 0x1.2417218792858p-57},
    {0x1.e212104f686e5p-1, -0x1.014c76c126527p-55, 0x1.58f9a75ab1fddp-2, -0x1.efdc0d58cf620p-62},
    {0x1.dfeae622dbe2bp-1, -0x1.514ea88425567p-55, 0x1.64c7ddd3f27c6p-2, 0x1.10d2b4a664121p-58},
    {0x1.ddb13b6ccc23cp-1, 0x1.83c37c6107db3p-55, 0x1.7088530fa459fp-2, -0x1.44b19e0864c5dp-56},
    {0x1.db6526238a09bp-1, -0x1.adee7eae69460p-56, 0x1.7c3a9311dcce7p-2, 0x1.9a3f21ef3e8d9p-62},
    {0x1.d906bcf328d46p-1, 0x1.457e610231ac2p-56, 0x1.87de2a6aea963p-2, -0x1.72cedd3d5a610p-57},
    {0x1.d696173c9e68bp-1, -0x1.e8c61c6393d55p-56, 0x1.9372a63bc93d7p-2, 0x1.684319e5ad5b1p-57},
    {0x1.d4134d14dc93ap-1, -0x1.4ef5295d25af2p-55, 0x1.9ef7943a8ed8ap-2, 0x1.6da81290bdbabp-57},
    {0x1.d17e7743e35dcp-1, -0x1.101da3540130ap-58, 0x1.aa6c82b6d3fcap-2, -0x1.d5f106ee5ccf7p-56},
    {0x1.ced7af43cc773p-1, -0x1.e7b6bb5ab58aep-58, 0x1.b5d1009e15cc0p-2, 0x1.5b362cb974183p-57},
    {0x1.cc1f0f3fcfc5cp-1, 0x1.e57613b68f6abp-56, 0x1.c1249d8011ee7p-2, -0x1.813aabb515206p-56},
    {0x1.c954b213411f5p-1, -0x1.2fb761e946603p-58, 0x1.cc66e9931c45ep-2, 0x1.6850e59c37f8fp-58},
    {0x1.c678b3488739bp-1, 0x1.d86cac7c5ff5bp-57, 0x1.d79775b86e389p-2, 0x1.550ec87bc0575p-56},
    {0x1.c38b2f180bdb1p-1, -0x1.6e0b1757c8d07p-56, 0x1.e2b5d3806f63bp-2, 0x1.e0d891d3c6841p-58},
    {0x1.c08c426725549p-1, 0x1.b157fd80e2946p-58, 0x1.edc1952ef78d6p-2, -0x1.dd0f7c33edee6p-56},
    {0x1.bd7c0ac6f952ap-1, -0x1.825a732ac700ap-55, 0x1.f8ba4dbf89abap-2, -0x1.2ec1fc1b776b8p-60},
    {0x1.ba5aa673590d2p-1, 0x1.7ea4e370753b6p-55, 0x1.01cfc874c3eb7p-1, -0x1.34a35e7c2368cp-56},
    {0x1.b728345196e3ep-1, -0x1.bc69f324e6d61p-55, 0x1.073879922ffeep-1, -0x1.a5a014347406cp-55},
    {0x1.b3e4d3ef55712p-1, -0x1.eb6b8bf11a493p-55, 0x1.0c9704d5d898fp-1, -0x1.8d3d7de6ee9b2p-55},
    {0x1.b090a58150200p-1, -0x1.926da300ffccep-55, 0x1.11eb3541b4b23p-1, -0x1.ef23b69abe4f1p-55},
    {0x1.ad2bc9e21d511p-1, -0x1.47fbe07bea548p-55, 0x1.1734d63dedb49p-1, -0x1.7eef2ccc50575p-55},
    {0x1.a9b66290ea1a3p-1, 0x1.9f630e8b6dac8p-60, 0x1.1c73b39ae68c8p-1, 0x1.b25dd267f6600p-55},
    {0x1.a63091b02fae2p-1, -0x1.e911152248d10p-56, 0x1.21a799933eb59p-1, -0x1.3a7b177c68fb2p-55},
    {0x1.a29a7a0462782p-1, -0x1.128bb015df175p-56, 0x1.26d054cdd12dfp-1, -0x1.5da743ef3770cp-55},
    {0x1.9ef43ef29af94p-1, 0x1.b1dfcb60445c2p-56, 0x1.2bedb25faf3eap-1, -0x1.14981c796ee46p-58},
    {0x1.9b3e047f38741p-1, -0x1.30ee286712474p-55, 0x1.30ff7fce17035p-1, -0x1.efcc626f74a6fp-57},
    {0x1.9777ef4c7d742p-1, -0x1.15479a240665ep-55, 0x1.36058b10659f3p-1, -0x1.1fcb3a35857e7p-55},
    {0x1.93a22499263fbp-1, 0x1.3d419a920df0bp-55, 0x1.3affa292050b9p-1, 0x1.e3e25e3954964p-56},
    {0x1.8fbcca3ef940dp-1, -0x1.6dfa99c86f2f1p-57, 0x1.3fed9534556d4p-1, 0x1.36916608c5061p-55},
    {0x1.8bc806b151741p-1, -0x1.2c5e12ed1336dp-55, 0x1.44cf325091dd6p-1, 0x1.8076a2cfdc6b3p-57},
    {0x1.87c400fba2ebfp-1, -0x1.2dabc0c3f64cdp-55, 0x1.49a449b9b0939p-1, -0x1.27ee16d719b94p-55},
    {0x1.83b0e0bff976ep-1, -0x1.6f420f8ea3475p-56, 0x1.4e6cabbe3e5e9p-1, 0x1.3c293edceb327p-57},
    {0x1.7f8ece3571771p-1, -0x1.9c8d8ce93c917p-55, 0x1.5328292a35596p-1, -0x1.a12eb89da0257p-56},
    {0x1.7b5df226aafafp-1, -0x1.0f537acdf0ad7p-56, 0x1.57d69348ceca0p-1, -0x1.75720992bfbb2p-55},
    {0x1.771e75f037261p-1, 0x1.5cfce8d84068fp-56, 0x1.5c77bbe65018cp-1, 0x1.069ea9c0bc32ap-55},
    {0x1.72d0837efff96p-1, 0x1.0d4ef0f1d915cp-55, 0x1.610b7551d2cdfp-1, -0x1.251b352ff2a37p-56},
    {0x1.6e74454eaa8afp-1, -0x1.dbc03c84e226ep-55, 0x1.6591925f0783dp-1, 0x1.c3d64fbf5de23p-55},
    {0x1.6a09e667f3bcdp-1, -0x1.bdd3413b26456p-55, 0x1.6a09e667f3bcdp-1, -0x1.bdd3413b26456p-55},
};

namespace {

using u64 = std::uint64_t;
__extension__ using u128 = unsigned __int128;

// ---- fixed point: little-endian arrays of 64-bit limbs ----

// Bits [lo, lo + count) of v (count <= 64); bits outside v read as 0.
u64 bits_at(const u64* v, int limbs, int lo, int count)
{
    if (count <= 0) {
        return 0;
    }
    const int q = lo >= 0 ? lo / 64 : -((-lo + 63) / 64);
    const int s = lo - 64 * q;
    const u64 a = q >= 0 && q < limbs ? v[q] : 0;
    const u64 b = q + 1 >= 0 && q + 1 < limbs ? v[q + 1] : 0;
    u64 r = s == 0 ? a : (a >> s) | (b << (64 - s));
    if (count < 64) {
        r &= (u64{1} << count) - 1;
    }
    return r;
}

// Index of the highest set bit, -1 for zero.
int top_bit(const u64* v, int limbs)
{
    for (int i = limbs - 1; i >= 0; --i) {
        if (v[i] != 0) {
            return 64 * i + 63 - std::countl_zero(v[i]);
        }
    }
    return -1;
}

bool is_zero(const u64* v, int limbs) { return top_bit(v, limbs) < 0; }

// out[0 .. a_limbs + b_limbs) = a * b.
void multiply(const u64* a, int a_limbs, const u64* b, int b_limbs, u64* out)
{
    for (int i = 0; i < a_limbs + b_limbs; ++i) {
        out[i] = 0;
    }
    for (int i = 0; i < a_limbs; ++i) {
        u64 carry = 0;
        for (int j = 0; j < b_limbs; ++j) {
            const u128 p = u128{a[i]} * b[j] + out[i + j] + carry;
            out[i + j] = static_cast<u64>(p);
            carry = static_cast<u64>(p >> 64);
        }
        out[i + b_limbs] = carry;
    }
}

// a += b (both `limbs` long), modulo 2^(64 limbs); a -= b likewise.
void add_to(u64* a, const u64* b, int limbs)
{
    u64 carry = 0;
    for (int i = 0; i < limbs; ++i) {
        const u128 s = u128{a[i]} + b[i] + carry;
        a[i] = static_cast<u64>(s);
        carry = static_cast<u64>(s >> 64);
    }
}

void subtract_from(u64* a, const u64* b, int limbs)
{
    u64 borrow = 0;
    for (int i = 0; i < limbs; ++i) {
        const u64 d = a[i] - b[i] - borrow;
        borrow = (a[i] < b[i] || (a[i] == b[i] && borrow != 0)) ? 1 : 0;
        a[i] = d;
    }
}

// a = floor(a / d) for a small divisor d.
void divide_small(u64* a, int limbs, u64 d)
{
    u64 rest = 0;
    for (int i = limbs - 1; i >= 0; --i) {
        const u128 cur = (u128{rest} << 64) | a[i];
        a[i] = static_cast<u64>(cur / d);
        rest = static_cast<u64>(cur % d);
    }
}

// The reduction shared by both stages: for a positive normal |x| = m 2^e
// with 2^-27 <= |x| < 2^30, y[0 .. frac_limbs] = floor(|x| 2/pi
// 2^(64 frac_limbs)): frac_limbs limbs of fraction and one of integer part.
// The true value lies in [y, y + 1 + 2^-160) units of the last place:
// 2/pi is used to 64 (frac_limbs + 3) bits, and m 2^e < 2^30.
void reduce(u64 m, int e, int frac_limbs, u64* y)
{
    const int n = frac_limbs + 3;
    // p = m times the first n limbs of 2/pi, with two limbs of zeros above.
    u64 p[two_over_pi_limbs + 3];
    u64 carry = 0;
    for (int i = 0; i < n; ++i) {
        const u128 q = u128{m} * two_over_pi[n - 1 - i] + carry;
        p[i] = static_cast<u64>(q);
        carry = static_cast<u64>(q >> 64);
    }
    p[n] = carry;
    p[n + 1] = 0;
    p[n + 2] = 0;
    // p is |x| 2/pi 2^(64 n - e); drop 64 n - e - 64 frac_limbs = 192 - e
    // bits (215 to 271).
    const int shift = 192 - e;
    const int whole = shift / 64;
    const int part = shift % 64;
    for (int i = 0; i <= frac_limbs; ++i) {
        const u64 lo = p[whole + i];
        const u64 hi = p[whole + i + 1];
        y[i] = part == 0 ? lo : (lo >> part) | (hi << (64 - part));
    }
}

double power_of_two(int k) { return std::bit_cast<double>(static_cast<u64>(k + 1023) << 52); }

// ---- double-double arithmetic (no fused operation anywhere) ----

struct DD {
    double hi;
    double lo;
};

[[gnu::always_inline]] inline DD two_sum(double a, double b)
{
    const double s = a + b;
    const double bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

[[gnu::always_inline]] inline DD fast_two_sum(double a, double b)  // |a| >= |b| or a == 0
{
    const double s = a + b;
    return {s, b - (s - a)};
}

[[gnu::always_inline]] inline DD two_product(double a, double b)
{
    constexpr double veltkamp = 134217729.0;  // 2^27 + 1
    const double ca = veltkamp * a;
    const double ah = ca - (ca - a);
    const double al = a - ah;
    const double cb = veltkamp * b;
    const double bh = cb - (cb - b);
    const double bl = b - bh;
    const double p = a * b;
    return {p, (((ah * bh - p) + ah * bl) + al * bh) + al * bl};
}

[[gnu::always_inline]] inline DD add(DD x,
                                     DD y)  // AccurateDWPlusDW: relative error <= 3u^2 + 13u^3
{
    const DD s = two_sum(x.hi, y.hi);
    const DD t = two_sum(x.lo, y.lo);
    const DD v = fast_two_sum(s.hi, s.lo + t.hi);
    return fast_two_sum(v.hi, t.lo + v.lo);
}

[[gnu::always_inline]] inline DD mul(DD x, DD y)  // DWTimesDW1: relative error <= 7u^2
{
    const DD c = two_product(x.hi, y.hi);
    const double cl2 = x.hi * y.lo + x.lo * y.hi;
    return fast_two_sum(c.hi, c.lo + cl2);
}

DD neg(DD x) { return {-x.hi, -x.lo}; }

// ---- the rounding decisions ----

// Whether every value within `bound` of hi + lo (hi the nearest double to
// hi + lo, hi != 0) has hi as its nearest double.
bool rounds_to_hi(double hi, double lo, double bound)
{
    const u64 magnitude = std::bit_cast<u64>(hi) & ~(u64{1} << 63);
    const double a = std::bit_cast<double>(magnitude);
    const double b = hi < 0 ? -lo : lo;
    const double next = std::bit_cast<double>(b >= 0 ? magnitude + 1 : magnitude - 1);
    const double half_gap = (b >= 0 ? next - a : a - next) * 0.5;  // exact
    // half_gap - |b| carries at most one rounding: the margin covers it and
    // the rounding of the bound.
    return half_gap - (b >= 0 ? b : -b) > bound * (1.0 + 0x1p-48);
}

struct Rounded {
    double value;
    bool decided;
};

// The nearest double to v 2^(-64 w) (v has w + 1 limbs, 0 < v <= 2^(64 w)),
// decided when no midpoint lies within 2^12 units of v.
Rounded round_fixed(const u64* v, int w)
{
    const int b = top_bit(v, w + 1);
    if (b < 80) {
        return {0.0, false};
    }
    const int h = b - 53;  // the rounding bit
    u64 mantissa = bits_at(v, w + 1, b - 52, 53);
    const u64 rounding_bit = bits_at(v, w + 1, h, 1);
    // A midpoint within 2^12 of v makes bits [13, h) all the complement of
    // the rounding bit; any other pattern decides.
    bool decided = false;
    for (int lo = 13; lo < h && !decided; lo += 64) {
        const int count = h - lo < 64 ? h - lo : 64;
        const u64 chunk = bits_at(v, w + 1, lo, count);
        const u64 all = count < 64 ? (u64{1} << count) - 1 : ~u64{0};
        decided = rounding_bit != 0 ? chunk != 0 : chunk != all;
    }
    mantissa += rounding_bit;
    int exponent = b - 52 - 64 * w;
    if (mantissa == (u64{1} << 53)) {
        mantissa >>= 1;
        exponent += 1;
    }
    return {static_cast<double>(mantissa) * power_of_two(exponent), decided};
}

// (cos, sin) of q pi/2 + (c, s)'s angle: a rotation by quarter turns, then
// the sine's sign for a negative argument. Only negations: exact.
template <class T, class Neg>
void rotate(T& c, T& s, unsigned q, bool negative, Neg negate)
{
    T rc = c;
    T rs = s;
    switch (q & 3U) {
    case 1:
        rc = negate(s);
        rs = c;
        break;
    case 2:
        rc = negate(c);
        rs = negate(s);
        break;
    case 3:
        rc = s;
        rs = negate(c);
        break;
    default: break;
    }
    c = rc;
    s = negative ? negate(rs) : rs;
}

struct Split {
    u64 m;
    int e;
    bool negative;
};

Split split(double x)
{
    const u64 u = std::bit_cast<u64>(x);
    const int field = static_cast<int>((u >> 52) & 0x7FF);
    return {(u & ((u64{1} << 52) - 1)) | (u64{1} << 52), field - 1075, (u >> 63) != 0};
}

constexpr double tiny = 0x1p-27;

}  // namespace

namespace {

// What both estimates start from: |x| = (quadrant + (j + d)/128) pi/2 with
// the table entry a = j pi/256 (-64 <= j < 64) and the rest t = d pi/256
// (|t| <= pi/512) as a double-double: within |t| 2^-102 + 2^-191 of the
// exact rest (the fixed point's 2^-185 of d, the conversion's 2^-105, the
// product's 7u^2 and pi/256's 2^-107).
struct Reduced {
    DD t;
    int j;
    unsigned quadrant;
    bool negative;
};

Reduced reduce_for_table(double x)
{
    const Split a = split(x);
    u64 y[4];
    reduce(a.m, a.e, 3, y);
    // y*128 + 1/2 = n + (d + 1/2) with d in [-1/2, 1/2): add 2^184, then
    // bits 185 up are n and bits below 185 are d + 1/2.
    const u64 sum = y[2] + (u64{1} << 56);
    y[3] += sum < y[2] ? 1 : 0;
    y[2] = sum;
    const auto n = static_cast<unsigned>(((y[2] >> 57) | (y[3] << 7)) & 511U);
    const bool d_positive = ((y[2] >> 56) & 1U) != 0;
    u64 d[3] = {y[0], y[1], y[2] & ((u64{1} << 56) - 1)};
    if (!d_positive) {  // |d| = 1/2 - (d + 1/2)
        u64 top[3] = {0, 0, u64{1} << 56};
        subtract_from(top, d, 3);
        d[0] = top[0];
        d[1] = top[1];
        d[2] = top[2];
    }
    // |d| = d 2^-185 as a double-double: its first 106 bits (2^-105 relative).
    DD dd{0.0, 0.0};
    const int b = top_bit(d, 3);
    if (b >= 0) {
        // Shift the leading one to bit 191.
        const int lz = 191 - b;
        const int whole = lz / 64;
        const int part = lz % 64;
        u64 v[3] = {};
        for (int i = 2; i >= whole; --i) {
            const u64 lo = d[i - whole];
            const u64 below = i - whole - 1 >= 0 ? d[i - whole - 1] : 0;
            v[i] = part == 0 ? lo : (lo << part) | (below >> (64 - part));
        }
        const double hi = static_cast<double>(v[2] >> 11) * power_of_two(-46 - lz);
        const double lo =
            static_cast<double>(((v[2] & 0x7FF) << 42) | (v[1] >> 22)) * power_of_two(-99 - lz);
        dd = fast_two_sum(hi, lo);
    }
    if (!d_positive) {
        dd = neg(dd);
    }
    Reduced r{mul(dd, {0x1.921fb54442d18p-7, 0x1.1a62633145c07p-61}), static_cast<int>(n & 127U),
              n >> 7, a.negative};
    if (r.j >= 64) {
        r.j -= 128;
        r.quadrant += 1;
    }
    return r;
}

// The table entry: (cos a, cos a low part, sin a, sin a low part).
struct Entry {
    DD c;
    DD s;
};

Entry entry(int j)
{
    const double* e = angle_table[j < 0 ? -j : j];
    return {{e[0], e[1]}, j < 0 ? DD{-e[2], -e[3]} : DD{e[2], e[3]}};
}

DoubleDoubleCosSin finish(DD c, DD s, const Reduced& r, double relative, double absolute)
{
    rotate(c, s, r.quadrant, r.negative, neg);
    const double cos_bound = (c.hi < 0 ? -c.hi : c.hi) * relative + absolute;
    const double sin_bound = (s.hi < 0 ? -s.hi : s.hi) * relative + absolute;
    return {c.hi, c.lo, cos_bound, s.hi, s.lo, sin_bound};
}

// The quick estimate: doubles around four error-free transformations. With
// z = t_hi^2, u = 2^-53 and the table's values in double-double:
//   sin t ~ t_hi + s_l, s_l = t_lo + t_hi z (-1/6 + z/120 - z^2/5040)
//   cos t - 1 ~ c_t = z (-1/2 + z/24 - z^2/720)
// are within 2^-66.5 |t| and 2^-66.5 (the cut series below 2^-74, z's
// rounding and the missing 2 t_hi t_lo, each operation's u on terms below
// 2^-15.7 of the value). Then
//   sin(a + t) = [Sa_h + Ca_h t_hi] + (its two rounding errors + Sa_l +
//                Ca_h s_l + Ca_l t_hi + Sa_h c_t)
// with the bracket taken exactly (TwoProduct, TwoSum) and the rest, below
// 2^-15.6 (|Sa| + |t|), in doubles: 6u of it. |sin(a + t)| >= 0.3 (|Sa| +
// |t|) when j != 0, so the value is within 2^-63.3 relative; the cosine
// likewise (its terms add to at most 1.5 times it). The bound used is
// 2^-61 relative plus 2^-180 (the reduction), so about one value in 180
// goes on to the double-double estimate.
DoubleDoubleCosSin quick_estimate(const Reduced& r)
{
    const double th = r.t.hi;
    const double z = th * th;
    const double s_l = r.t.lo + (th * z) * (-0x1.5555555555555p-3 +
                                            z * (0x1.1111111111111p-7 - z * 0x1.a01a01a01a01ap-13));
    const double c_t = z * (-0.5 + z * (0x1.5555555555555p-5 - z * 0x1.6c16c16c16c17p-10));
    DD c;
    DD s;
    if (r.j == 0) {
        c = fast_two_sum(1.0, c_t);
        s = fast_two_sum(th, s_l);
    } else {
        const Entry a = entry(r.j);
        const DD ps = two_product(a.c.hi, th);
        const DD s0 = two_sum(a.s.hi, ps.hi);
        s = fast_two_sum(s0.hi, ((((s0.lo + ps.lo) + a.s.lo) + a.c.hi * s_l) + a.c.lo * th) +
                                    a.s.hi * c_t);
        const DD pc = two_product(a.s.hi, th);
        const DD c0 = two_sum(a.c.hi, -pc.hi);
        c = fast_two_sum(c0.hi, ((((c0.lo - pc.lo) + a.c.lo) - a.s.hi * s_l) - a.s.lo * th) +
                                    a.c.hi * c_t);
    }
    return finish(c, s, r, 0x1p-61, 0x1p-180);
}

// The double-double estimate: the same formulas with every leading term in
// double-double (see the top of the file): within 2^-98 relative; the bound
// used is 2^-90 relative plus 2^-180.
DoubleDoubleCosSin double_double_estimate(const Reduced& r)
{
    const DD t = r.t;
    // sin t = t + t z P(z) and cos t - 1 = z Q(z), z = t^2; the series are
    // cut where the next term is below 2^-100 of P or Q.
    const DD z = mul(t, t);
    const double zh = z.hi;
    const double p_tail =
        -0x1.a01a01a01a01ap-13 + zh * (0x1.71de3a556c734p-19 - zh * 0x1.ae64567f544e4p-26);
    const DD p_inner = add({0x1.1111111111111p-7, 0x1.1111111111111p-63}, {zh * p_tail, 0.0});
    const DD p = add({-0x1.5555555555555p-3, -0x1.5555555555555p-57}, mul(z, p_inner));
    const DD sin_t = add(t, mul(mul(t, z), p));
    const double q_tail =
        -0x1.6c16c16c16c17p-10 + zh * (0x1.a01a01a01a01ap-16 - zh * 0x1.27e4fb7789f5cp-22);
    const DD q_inner = add({0x1.5555555555555p-5, 0x1.5555555555555p-59}, {zh * q_tail, 0.0});
    const DD q_poly = add({-0.5, 0.0}, mul(z, q_inner));
    const DD cos_t_minus_1 = mul(z, q_poly);
    DD c;
    DD s;
    if (r.j == 0) {
        c = add({1.0, 0.0}, cos_t_minus_1);
        s = sin_t;
    } else {
        const Entry a = entry(r.j);
        c = add(a.c, add(mul(a.c, cos_t_minus_1), neg(mul(a.s, sin_t))));
        s = add(a.s, add(mul(a.s, cos_t_minus_1), mul(a.c, sin_t)));
    }
    return finish(c, s, r, 0x1p-90, 0x1p-180);
}

}  // namespace

DoubleDoubleCosSin estimate_cos_sin(double x, int stage) noexcept
{
    const Reduced r = reduce_for_table(x);
    return stage == 0 ? quick_estimate(r) : double_double_estimate(r);
}

FixedPointCosSin fixed_point_cos_sin(double x, int limbs) noexcept
{
    const int w = limbs;
    const int f = w + 1;  // limbs of fraction of y
    const Split a = split(x);
    u64 y[max_limbs + 2] = {};
    reduce(a.m, a.e, f, y);
    // y + 1/2 = n + (g + 1/2), g in [-1/2, 1/2): the quadrant is n mod 4.
    u64 half[max_limbs + 2] = {};
    half[f - 1] = u64{1} << 63;
    add_to(y, half, f + 1);
    const auto quadrant = static_cast<unsigned>(y[f] & 3U);
    const bool g_positive = (y[f - 1] >> 63) != 0;
    u64 g[max_limbs + 1] = {};
    for (int i = 0; i < f; ++i) {
        g[i] = y[i];
    }
    g[f - 1] &= ~(u64{1} << 63);
    if (!g_positive) {  // |g| = 1/2 - (g + 1/2)
        u64 top[max_limbs + 1] = {};
        top[f - 1] = u64{1} << 63;
        subtract_from(top, g, f);
        for (int i = 0; i < f; ++i) {
            g[i] = top[i];
        }
    }
    // 2|g| < 1 in f limbs of fraction, times pi/4: r = |g| pi/2 in w limbs.
    u64 carry = 0;
    for (int i = 0; i < f; ++i) {
        const u64 next = g[i] >> 63;
        g[i] = (g[i] << 1) | carry;
        carry = next;
    }
    u64 pi4[max_limbs + 1] = {};
    for (int i = 0; i < f; ++i) {
        pi4[i] = quarter_pi_bits[f - 1 - i];
    }
    u64 product[2 * max_limbs + 2];
    multiply(g, f, pi4, f, product);
    u64 r[max_limbs];
    for (int i = 0; i < w; ++i) {
        r[i] = product[2 * f - w + i];  // bits [2 64 f - 64 w, 2 64 f)
    }

    // term = r^k / k!; sine = r - r^3/3! + ..., versine = r^2/2! - r^4/4! + ...
    u64 term[max_limbs];
    u64 sine[max_limbs + 1] = {};
    u64 versine[max_limbs + 1] = {};
    for (int i = 0; i < w; ++i) {
        term[i] = r[i];
        sine[i] = r[i];
    }
    for (u64 k = 2; !is_zero(term, w); ++k) {
        u64 wide[2 * max_limbs];
        multiply(term, w, r, w, wide);
        for (int i = 0; i < w; ++i) {
            term[i] = wide[w + i];
        }
        divide_small(term, w, k);
        u64* sum = k % 2 == 0 ? versine : sine;
        if ((k / 2) % 2 == (k % 2 == 0 ? 1U : 0U)) {
            add_to(sum, term, w);
        } else {
            subtract_from(sum, term, w);
        }
    }
    u64 cosine[max_limbs + 1] = {};
    cosine[w] = 1;
    subtract_from(cosine, versine, w + 1);

    Rounded c = round_fixed(cosine, w);
    Rounded s = round_fixed(sine, w);
    if (!g_positive) {
        s.value = -s.value;
    }
    rotate(c, s, quadrant, a.negative, [](Rounded v) { return Rounded{-v.value, v.decided}; });
    return {{c.value, s.value}, c.decided, s.decided};
}

Traced cos_sin_traced(double x, int extra_bits) noexcept
{
    if (x > -tiny && x < tiny) {
        return {{1.0, x}, 0, 0};
    }
    const double widen = power_of_two(extra_bits);
    const Reduced r = reduce_for_table(x);
    Traced t{{0.0, 0.0}, 0, 0};
    bool cos_done = false;
    bool sin_done = false;
    for (int stage = 0; stage < 2 && !(cos_done && sin_done); ++stage) {
        const DoubleDoubleCosSin e = stage == 0 ? quick_estimate(r) : double_double_estimate(r);
        if (!cos_done && rounds_to_hi(e.cos_hi, e.cos_lo, e.cos_bound * widen)) {
            t.value.cos = e.cos_hi;
            t.cos_stage = stage;
            cos_done = true;
        }
        if (!sin_done && rounds_to_hi(e.sin_hi, e.sin_lo, e.sin_bound * widen)) {
            t.value.sin = e.sin_hi;
            t.sin_stage = stage;
            sin_done = true;
        }
    }
    for (int w = 3; !(cos_done && sin_done); w = w * 2 < max_limbs ? w * 2 : max_limbs) {
        const FixedPointCosSin slow = fixed_point_cos_sin(x, w);
        const bool last = w == max_limbs;
        if (!cos_done && (slow.cos_decided || last)) {
            t.value.cos = slow.value.cos;
            t.cos_stage = w;
            cos_done = true;
        }
        if (!sin_done && (slow.sin_decided || last)) {
            t.value.sin = slow.value.sin;
            t.sin_stage = w;
            sin_done = true;
        }
    }
    return t;
}

CosSin cos_sin(double x) noexcept { return cos_sin_traced(x, 0).value; }

}  // namespace latfft::trig_detail
