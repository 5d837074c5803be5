// The engine's work-array contract, its internal permutations and table, and
// the exact results it must give on small inputs (signs of zeros included).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "fft/fft.hpp"
#include "fft/fft_detail.hpp"
#include "fft/power_of_two_plan.hpp"
#include "fft/trig.hpp"
#include "support.hpp"

namespace latfft::test {
namespace {

using fft_detail::bit_reverse;
using fft_detail::bit_reverse_conjugate;
using fft_detail::make_twiddles;

// This is the double nearest the square root of 1/2, the cosine and sine of 45 degrees. The
// bitwise checks below depend on its exact last digit, so a rounder literal would make them fail.
constexpr double c45 = 0.7071067811865476;

// --- Work-array lengths --------------------------------------------------

TEST(FftLengths, OneDimensionalTable)
{
    // n counts doubles, two per point. In these rows the table length is n / 4 from n = 16 on and
    // 0 below that. From n = 8 on, the int length is 2 plus the square root of n / 4, rounded up
    // to a power of two: n = 32 gives n / 4 = 8, root 2.83, so 2 + 4 = 6.
    struct Row {
        int n, ints, doubles;
    };
    const Row rows[] = {{2, 2, 0},        {4, 2, 0},         {8, 4, 0},
                        {16, 4, 4},       {32, 6, 8},        {64, 6, 16},
                        {128, 10, 32},    {256, 10, 64},     {512, 18, 128},
                        {1024, 18, 256},  {2048, 34, 512},   {4096, 34, 1024},
                        {8192, 66, 2048}, {16384, 66, 4096}, {1 << 24, 2 + 2048, 1 << 22}};
    // Only the length functions run here, so the row of 2^24 doubles allocates nothing.
    for (const Row& r : rows) {
        EXPECT_EQ(fft_int_work_length(r.n), r.ints) << "n = " << r.n;
        EXPECT_EQ(fft_twiddle_table_length(r.n), r.doubles) << "n = " << r.n;
    }
    static_assert(fft_int_work_length(16384) == 66);  // usable in constant expressions
}

TEST(FftLengths, TwoDimensionalTable)
{
    // Each row equals the one-dimensional row for n = 2 * x doubles. For example, x = 8 gives 4
    // ints and 4 doubles, as n = 16 does above, because both dimensions share a table sized by the
    // longer one.
    struct Row {
        int x, ints, doubles;  // x = max(n1, n2/2) points
    };
    const Row rows[] = {{1, 2, 0},        {2, 2, 0},       {4, 4, 0},       {8, 4, 4},
                        {16, 6, 8},       {32, 6, 16},     {64, 10, 32},    {128, 10, 64},
                        {256, 18, 128},   {512, 18, 256},  {1024, 34, 512}, {2048, 34, 1024},
                        {4096, 66, 2048}, {8192, 66, 4096}};
    for (const Row& r : rows) {
        // The longer dimension decides, whichever it is.
        EXPECT_EQ(fft_2d_int_work_length(r.x, 2), r.ints) << "x = " << r.x;
        EXPECT_EQ(fft_2d_int_work_length(1, 2 * r.x), r.ints) << "x = " << r.x;
        EXPECT_EQ(fft_2d_twiddle_table_length(r.x, 2), r.doubles) << "x = " << r.x;
        // Here the row length 2 * x decides while the column count of points is half as large. For
        // x = 1 the half would be 0 rows, so it is raised to 1.
        EXPECT_EQ(fft_2d_twiddle_table_length(r.x / 2 > 0 ? r.x / 2 : 1, 2 * r.x), r.doubles);
    }
    // The shape of the 4 x 4 matrix adapter: 4 ints, no table entry.
    EXPECT_EQ(fft_2d_int_work_length(4, 8), 4);
    EXPECT_EQ(fft_2d_twiddle_table_length(4, 8), 0);
}

// --- Twiddle table -------------------------------------------------------

TEST(MakeTwiddles, TinySizesRecordTheSizeOnly)
{
    for (const int nt : {0, 1, 2}) {
        // The -7 fill marks untouched storage. The expected {nt, 1, -7} shows that two ints are
        // written and no more, and w[0] shows that no table entry is written for these sizes.
        std::vector<int> iw{-7, -7, -7};
        std::vector<double> w{-7.0};
        make_twiddles(nt, iw.data(), w.data());
        EXPECT_EQ(iw, (std::vector<int>{nt, 1, -7})) << "nt = " << nt;
        EXPECT_EQ(w[0], -7.0);
    }
}

TEST(MakeTwiddles, FourAndEightHoldTheListedEntries)
{
    std::vector<int> iw(4, -7);
    std::vector<double> w(8, -7.0);
    make_twiddles(4, iw.data(), w.data());
    EXPECT_EQ(iw[0], 4);
    EXPECT_EQ(iw[1], 1);
    EXPECT_EQ(iw[2], 0);
    EXPECT_TRUE(same_bits({w.begin(), w.begin() + 4}, {1.0, 0.0, c45, c45}));
    EXPECT_EQ(w[4], -7.0) << "nt = 4 writes exactly 4 doubles";

    // The second call reuses the same arrays, so the new table must overwrite the nt = 4 one,
    // including the last four doubles that were still at -7.
    make_twiddles(8, iw.data(), w.data());
    EXPECT_EQ(iw[2], 0);
    EXPECT_EQ(iw[3], 4);
    const double c = w[4];
    const double s = w[5];
    // The four entries stand for 0, 45, 22.5 and 67.5 degrees. Since cos 67.5 = sin 22.5, the last
    // is the third with its halves swapped. Reading c and s from the table first checks that
    // mirroring alone; their values are checked separately below.
    EXPECT_TRUE(same_bits(w, {1.0, 0.0, c45, c45, c, s, s, c}));
    // The 22.5-degree entry is the factor of angle 2 * (p/4), p the double
    // nearest pi/4 (trig_test.cpp checks the factors against MPFR).
    const CosSin f = correctly_rounded_cos_sin(2 * (quarter_pi / 4));
    EXPECT_TRUE(same_bits({c, s}, {f.cos, f.sin}));
}

TEST(MakeTwiddles, SixteenIsInBitReversedOrderWithMirroredEntries)
{
    std::vector<int> iw(4, -7);
    std::vector<double> w(16, -7.0);
    make_twiddles(16, iw.data(), w.data());
    // Stored order: angles (degrees) 0, 45, 22.5, 67.5, 11.25, 56.25, 33.75,
    // 78.75, that is j * delta, delta = p/8 (p the double nearest pi/4), for
    // these j; entries above 45 degrees are (sine, cosine) of 16 - j.
    const int js[] = {0, 8, 4, 12, 2, 10, 6, 14};
    // delta is 5.625 degrees. For q = 3, js[q] is 12, so j becomes 16 - 12 = 4 and the factor is
    // taken at 22.5 degrees. The expected pair is then (sine, cosine), which is the entry for 67.5
    // degrees.
    const double delta = quarter_pi / 8;
    for (int q = 0; q < 8; ++q) {
        const int j = js[q] <= 8 ? js[q] : 16 - js[q];
        const CosSin f = correctly_rounded_cos_sin(j * delta);
        const double c = f.cos;
        // The argument is a double close to pi/4, not pi/4 itself, so its rounded sine need not
        // have the same bits as its rounded cosine. Using the cosine twice keeps the two halves of
        // this entry identical.
        const double s = j == 8 ? f.cos : f.sin;  // 45 degrees: both from the cosine
        const std::vector<double> expected =
            js[q] <= 8 ? std::vector<double>{c, s} : std::vector<double>{s, c};
        EXPECT_TRUE(same_bits({w[2 * q], w[2 * q + 1]}, expected)) << "entry " << q;
    }
    // An entry above 45 degrees is the (sine, cosine) of its mirror, bit for bit.
    EXPECT_TRUE(same_bits({w[6], w[7]}, {w[5], w[4]}));      // 67.5 vs 22.5
    EXPECT_TRUE(same_bits({w[10], w[11]}, {w[13], w[12]}));  // 56.25 vs 33.75
    EXPECT_TRUE(same_bits({w[14], w[15]}, {w[9], w[8]}));    // 78.75 vs 11.25
    // The first half is the nt = 8 table.
    std::vector<int> iw8(4);
    std::vector<double> w8(8);
    make_twiddles(8, iw8.data(), w8.data());
    // Bit-reversed order makes this prefix property possible: doubling the table appends the finer
    // angles and leaves the coarser ones in place. A smaller transform can therefore read the
    // front of a larger table without a rebuild.
    EXPECT_TRUE(same_bits({w.begin(), w.begin() + 8}, w8));
}

// --- The power-of-two plan -----------------------------------------------

// Every length an int counts (1 to 2^30 points), across every boundary of a
// power of 4: each stage's span is the product of the radices before it,
// the radices multiply to the length, and only the last stage may be
// radix-2.
TEST(PowerOfTwoPlan, StagesAreRadixFourThenOneLastStageThatCompletesTheLength)
{
    using fft_detail::StageKind;
    // An odd exponent needs one radix-2 stage at the end. For bits = 5 there are (5 + 1) / 2 = 3
    // stages with spans 1, 4 and 16 and radices 4, 4 and 2, and 4 * 4 * 2 = 32. For bits = 0 the
    // plan is empty and the product stays 1.
    for (int bits = 0; bits <= 30; ++bits) {
        const int points = 1 << bits;
        const auto plan =
            fft_detail::power_of_two_plan(points, fft_detail::SignPolicy::conjugate_data, 1);
        ASSERT_EQ(plan.count(), (bits + 1) / 2) << "points = " << points;
        long long product = 1;
        for (int k = 0; k < plan.count(); ++k) {
            const auto s = plan.stage(k);
            EXPECT_EQ(s.span, product) << "points = " << points << ", stage " << k;
            const bool last = k + 1 == plan.count();
            // Evenness of the exponent selects the closing stage: 4 points give a single
            // radix4_last, 2 points a single radix2_last, and 8 points a radix4 followed by a
            // radix2_last.
            const StageKind expected = !last           ? StageKind::radix4
                                       : bits % 2 == 0 ? StageKind::radix4_last
                                                       : StageKind::radix2_last;
            EXPECT_EQ(s.kind, expected) << "points = " << points << ", stage " << k;
            product *= s.kind == StageKind::radix2_last ? 2 : 4;
        }
        EXPECT_EQ(product, points);
    }
}

// --- Permutations --------------------------------------------------------

// Points labelled (k, 100 + k), so every move is visible.
std::vector<double> labelled(int points)
{
    // Imaginary labels start at 100, so none is zero and a missed or doubled sign change shows
    // even at point 0.
    std::vector<double> a;
    for (int k = 0; k < points; ++k) {
        a.push_back(k);
        a.push_back(100 + k);
    }
    return a;
}

// Builds the expected array: position i holds the labelled point order[i]. Bit reversal is its own
// inverse, so the list reads the same whether it names sources or destinations.
std::vector<double> moved(const std::vector<int>& order, bool conjugated)
{
    std::vector<double> a;
    for (const int k : order) {
        a.push_back(k);
        a.push_back(conjugated ? -(100.0 + k) : 100.0 + k);
    }
    return a;
}

TEST(BitReverse, ExchangesTheListedPoints)
{
    // order lists the point found at each position afterwards. With 8 points, position 1 (binary
    // 001) receives point 4 (binary 100), while 0, 2, 5 and 7 read the same both ways and stay
    // put.
    struct Case {
        int points;
        std::vector<int> order;
    };
    const Case cases[] = {{1, {0}},
                          {2, {0, 1}},
                          {4, {0, 2, 1, 3}},
                          {8, {0, 4, 2, 6, 1, 5, 3, 7}},
                          {16, {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15}}};
    for (const Case& c : cases) {
        std::vector<int> offsets(8, -7);
        std::vector<double> a = labelled(c.points);
        // The length argument counts doubles, hence twice the number of points.
        bit_reverse(2 * c.points, offsets.data(), a.data());
        EXPECT_TRUE(same_bits(a, moved(c.order, false))) << c.points << " points";
    }
    // The offsets are a second output and count doubles as well: the 8 in the second slot is where
    // point 4 starts, the partner of point 1 in the 8-point order above.
    std::vector<int> offsets(4, -7);
    std::vector<double> a = labelled(8);
    bit_reverse(16, offsets.data(), a.data());
    EXPECT_EQ(offsets[0], 0);
    EXPECT_EQ(offsets[1], 8);
}

TEST(BitReverseConjugate, SamePermutationWithEveryPointConjugatedOnce)
{
    for (const int points : {2, 4, 8, 16, 32, 64, 128}) {
        std::vector<int> offsets(16);
        std::vector<double> plain = labelled(points);
        std::vector<double> conj = labelled(points);
        bit_reverse(2 * points, offsets.data(), plain.data());
        bit_reverse_conjugate(2 * points, offsets.data(), conj.data());
        // The expected result is the plain permutation with each imaginary part negated. This also
        // covers points that the permutation leaves in place, which a conjugation done only while
        // exchanging pairs would miss.
        for (std::size_t i = 1; i < plain.size(); i += 2) {
            plain[i] = -plain[i];
        }
        EXPECT_TRUE(same_bits(conj, plain)) << points << " points";
    }
}

// --- One-dimensional transform: exact small cases -------------------------

struct Fft1 {
    // One in-place transform with its own work arrays. The lengths 66 and 4096 are those listed
    // above for n = 16384, so they suffice for data up to that size. run returns the object so
    // that a result can be read in the same expression, and a second run reuses the data and the
    // table left by the first.
    std::vector<double> a;
    Work w{66, 4096};
    explicit Fft1(std::vector<double> data) : a(std::move(data)) {}
    Fft1& run(int direction)
    {
        complex_fft(static_cast<int>(a.size()), direction, a.data(), w.int_work.data(),
                    w.table.data());
        return *this;
    }
};

std::vector<double> points_3_and_4()
{
    std::vector<double> a(16, 0.0);
    // Doubles 6 and 8 are the real parts of points 3 and 4.
    a[6] = 1.0;
    a[8] = 1.0;
    return a;
}

TEST(ComplexFft, SixteenDoublesForwardAndBackToTheBit)
{
    Fft1 f(points_3_and_4());
    f.run(+1);
    // With +1, output k is the sum of the roots at 3k and 4k eighths of a turn. For k = 1 these
    // are at 135 and 180 degrees, giving -0.7071 - 1 = -1.7071 and 0.7071.
    const std::vector<double> forward = {2, 0,  -1.7071067811865475, 0.7071067811865476,
                                         1, -1, -0.2928932188134524, 0.7071067811865476,
                                         0, 0,  -0.2928932188134524, -0.7071067811865476,
                                         1, 1,  -1.7071067811865475, -0.7071067811865476};
    EXPECT_TRUE(same_bits(f.a, forward));
    EXPECT_EQ(f.w.int_work[0], 4);

    // Back with -1, on the same arrays and on fresh ones: 8 times the input,
    // with the residues and negative zeros this operation order leaves.
    const std::vector<double> back = {0, -0.0, 3.1401849173675503e-16,  -0.0, 0, 0, 8, -0.0,
                                      8, 0,    -3.1401849173675503e-16, 0,    0, 0, 0, 0};
    // Neither direction scales the result, so the round trip over 8 points multiplies the input by
    // 8. This run finds a table already built; the fresh one below must build it under -1 and
    // still give the same bits.
    f.run(-1);
    EXPECT_TRUE(same_bits(f.a, back));
    Fft1 fresh(forward);
    fresh.run(-1);
    EXPECT_TRUE(same_bits(fresh.a, back));
}

TEST(ComplexFft, ImpulseAtPointOneGivesExactRootsOfUnity)
{
    std::vector<double> impulse(16, 0.0);
    impulse[2] = 1.0;
    const std::vector<double> roots = {1,  0, c45,  c45,  0, 1,  -c45, c45,
                                       -1, 0, -c45, -c45, 0, -1, c45,  -c45};
    Fft1 plus(impulse);
    plus.run(+1);
    EXPECT_TRUE(same_values(plus.a, roots));
    Fft1 minus(impulse);
    minus.run(-1);
    std::vector<double> conj = roots;
    // Reversing the direction conjugates the roots. Negating the zero imaginary parts gives -0.0,
    // which equals 0.0 as a number, so the comparison is by value and not by bits.
    for (std::size_t i = 1; i < conj.size(); i += 2) {
        conj[i] = -conj[i];
    }
    EXPECT_TRUE(same_values(minus.a, conj));
}

TEST(ComplexFft, TinyLengthsAndTheirWorkArrayStates)
{
    // n = 2: identity; make_twiddles(0) leaves int_work[0] at 0.
    Fft1 one({3.5, -0.0});
    one.run(-1);
    EXPECT_TRUE(same_bits(one.a, {3.5, -0.0}));
    EXPECT_EQ(one.w.int_work[0], 0);
    EXPECT_EQ(one.w.int_work[1], 1);

    // n = 4: (x0 + x1, x0 - x1) in both directions, int_work[0] = 1.
    for (const int direction : {1, -1}) {
        // The points are (1, 2) and (0.25, -4), so the sum is (1.25, -2) and the difference (0.75,
        // 6), all exact in binary. The recorded size is n / 4 = 1.
        Fft1 two({1.0, 2.0, 0.25, -4.0});
        two.run(direction);
        EXPECT_TRUE(same_bits(two.a, {1.25, -2.0, 0.75, 6.0})) << "direction " << direction;
        EXPECT_EQ(two.w.int_work[0], 1);
    }

    // n = 8: int_work[0] = 2 and the table is never touched.
    Fft1 four({1, 0, 0, 0, 0, 0, 0, 0});
    // The fill of -7 makes any write to the first entry visible. With n / 4 = 2, make_twiddles
    // records the size and writes no factor.
    four.w.table.assign(4096, -7.0);
    four.run(1);
    EXPECT_TRUE(same_bits(four.a, {1, 0, 1, 0, 1, 0, 1, 0}));
    EXPECT_EQ(four.w.int_work[0], 2);
    EXPECT_EQ(four.w.table[0], -7.0);
}

TEST(ComplexFft, OnlyTheSignOfTheDirectionMatters)
{
    // Inputs made of -1, -0, +0 and +1 produce many exact cancellations, so a different order of
    // operations would show in the signs of zeros that same_bits compares.
    const std::vector<double> input = generate(64, 42, Kind::zr);
    Fft1 plus(input);
    plus.run(1);
    Fft1 minus(input);
    minus.run(-1);
    // Zero belongs with the positive directions. The large magnitudes here and below guard against
    // code that multiplies by the direction or tests it for equality with 1 or -1.
    for (const int direction : {0, 2, 1 << 30}) {
        Fft1 f(input);
        EXPECT_TRUE(same_bits(f.run(direction).a, plus.a)) << "direction " << direction;
    }
    for (const int direction : {-2, -1000, -(1 << 30) - 1}) {
        Fft1 f(input);
        EXPECT_TRUE(same_bits(f.run(direction).a, minus.a)) << "direction " << direction;
    }
}

// --- Two-dimensional transform: exact small cases ------------------------

TEST(ComplexFft2d, FourByFourImpulseIsExact)
{
    std::vector<double> input(32, 0.0);
    input[2] = 1.0;  // row 0, point 1
    Matrix m(4, 8, input);
    // Four ints are what this shape needs. The table needs no entry, so its single double only
    // serves as a marker for stray writes.
    Work w(4, 1);
    w.table[0] = -7.0;
    complex_fft_2d(4, 8, 1, m.rows.data(), w.int_work.data(), w.table.data());
    // These are the powers of i: 1, i, -1, -i. The impulse lies in row 0, so the column transforms
    // copy this result unchanged into the other rows.
    const std::vector<double> row = {1, 0, 0, 1, -1, 0, 0, -1};
    for (int r = 0; r < 4; ++r) {
        EXPECT_TRUE(same_bits({m.rows[r], m.rows[r] + 8}, row)) << "row " << r;
    }
    // The first int is max(2 * 4, 8) / 4 = 2 and the second is the 1 that make_twiddles records.
    EXPECT_EQ(w.int_work, (std::vector<int>{2, 1, 0, 2}));
    EXPECT_EQ(w.table[0], -7.0) << "a 4 x 4 transform needs no twiddle factor";

    complex_fft_2d(4, 8, -1, m.rows.data(), w.int_work.data(), w.table.data());
    std::vector<double> want(32, 0.0);
    want[2] = 16.0;
    EXPECT_TRUE(same_bits(m.data, want)) << "16 times the input, with positive zeros";
}

TEST(ComplexFft2d, TwoByTwoIsTheSignFormulaInBothDirections)
{
    // The values are multiples of 1/4 and small, so each sum is exact and the order of additions
    // cannot change the bits. No expected result is zero either, so no sign of zero is in
    // question.
    const double x00r = 1, x00i = 2, x01r = 0.5, x01i = -3, x10r = 4, x10i = 0.25, x11r = -2,
                 x11i = 8;
    const std::vector<double> input = {x00r, x00i, x01r, x01i, x10r, x10i, x11r, x11i};
    std::vector<double> want;
    for (int k1 = 0; k1 < 2; ++k1) {
        for (int k2 = 0; k2 < 2; ++k2) {
            // The factors are only 1 and -1, which are their own conjugates, so one formula serves
            // both directions. For k1 = 0 and k2 = 1 the real part is 1 - 0.5 + 4 + 2 = 6.5.
            const double s2 = k2 ? -1 : 1, s1 = k1 ? -1 : 1;
            want.push_back(x00r + s2 * x01r + s1 * x10r + s1 * s2 * x11r);
            want.push_back(x00i + s2 * x01i + s1 * x10i + s1 * s2 * x11i);
        }
    }
    for (const int direction : {1, -1}) {
        Matrix m(2, 4, input);
        Work w(2, 1);
        complex_fft_2d(2, 4, direction, m.rows.data(), w.int_work.data(), w.table.data());
        EXPECT_TRUE(same_bits(m.data, want)) << "direction " << direction;
        EXPECT_EQ(w.int_work[0], 1);
    }
}

TEST(ComplexFft2d, OnePointIsTheIdentityAndBuildsNothing)
{
    // The -0.0 is deliberate: adding +0.0 to it would give +0.0, so even a harmless-looking
    // addition would fail the bitwise check.
    Matrix m(1, 2, {-0.0, 5.0});
    Work w(2, 1);
    complex_fft_2d(1, 2, -1, m.rows.data(), w.int_work.data(), w.table.data());
    EXPECT_TRUE(same_bits(m.data, {-0.0, 5.0}));
    EXPECT_EQ(w.int_work[0], 0);
    EXPECT_EQ(w.int_work[1], 1);
}

// One row, or one column, is the one-dimensional transform: bit for bit with
// +1 (the same stages run), equal as values with -1 (the one-dimensional path
// conjugates the data, the two-dimensional one the factors).
TEST(ComplexFft2d, SingleRowOrColumnAgreesWithTheOneDimensionalTransform)
{
    for (int points = 1; points <= 512; points *= 2) {
        for (const Kind kind : {Kind::rand, Kind::zr}) {
            for (const int direction : {1, -1}) {
                const std::vector<double> input =
                    generate(2 * static_cast<std::size_t>(points), 7, kind);
                Fft1 one(input);
                one.run(direction);

                // The same doubles are laid out once as a single row and below as a column of
                // one-point rows, so the two calls exercise the row and the column code on equal
                // data.
                Matrix row(1, 2 * points, input);
                Work wr(fft_2d_int_work_length(1, 2 * points),
                        fft_2d_twiddle_table_length(1, 2 * points));
                complex_fft_2d(1, 2 * points, direction, row.rows.data(), wr.int_work.data(),
                               wr.table.data());

                Matrix column(points, 2, input);
                Work wc(fft_2d_int_work_length(points, 2), fft_2d_twiddle_table_length(points, 2));
                complex_fft_2d(points, 2, direction, column.rows.data(), wc.int_work.data(),
                               wc.table.data());

                SCOPED_TRACE(::testing::Message() << points << " points, direction " << direction
                                                  << (kind == Kind::zr ? ", zr" : ""));
                if (direction > 0) {
                    EXPECT_TRUE(same_bits(row.data, one.a));
                } else {
                    EXPECT_TRUE(same_values(row.data, one.a));
                }
                // The column is held to equal values in both directions; the bitwise check above
                // applies to the row alone.
                EXPECT_TRUE(same_values(column.data, one.a));
            }
        }
    }
}

TEST(ComplexFft2d, RebuildsOnlyWhenTheLongerDimensionOutgrowsTheTable)
{
    // The three calls share iw and table, and their order matters: each must meet the size
    // recorded by the one before. The arrays are large enough for the last shape, whose n = 64
    // needs 6 ints and 16 doubles.
    std::vector<int> iw(8, 0);
    std::vector<double> table(64, 0.0);
    make_twiddles(4, iw.data(), table.data());
    Matrix small(8, 16, generate(128, 1, Kind::rand));
    complex_fft_2d(8, 16, 1, small.rows.data(), iw.data(), table.data());
    EXPECT_EQ(iw[0], 4) << "n = max(2 * 8, 16) = 16 fits the nt = 4 table";
    Matrix wide(8, 32, generate(256, 1, Kind::rand));
    complex_fft_2d(8, 32, 1, wide.rows.data(), iw.data(), table.data());
    EXPECT_EQ(iw[0], 8) << "n = 32 needs nt = 8";
    // Here the column is the longer dimension: 32 points take 64 doubles against 4 in a row.
    // Sizing by the row alone would keep the nt = 8 table, which is too small for the columns.
    Matrix tall(32, 4, generate(128, 1, Kind::rand));
    complex_fft_2d(32, 4, 1, tall.rows.data(), iw.data(), table.data());
    EXPECT_EQ(iw[0], 16) << "n = 2 * 32 = 64 needs nt = 16";
}

}  // namespace
}  // namespace latfft::test
