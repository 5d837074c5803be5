// The plan rule of plan.hpp: factors and the stages' factors.
#include "fft/plan.hpp"

#include <cstdint>

#include "fft/trig.hpp"

namespace latfft::detail {

std::vector<int> plan_factors(std::size_t n)
{
    std::vector<int> f;
    while (n % 8 == 0) {
        f.push_back(8);
        n /= 8;
    }
    if (n % 4 == 0) {
        f.push_back(4);
        n /= 4;
    } else if (n % 2 == 0) {
        f.push_back(2);
        n /= 2;
    }
    for (std::size_t p = 3; p * p <= n; p += 2) {
        while (n % p == 0) {
            f.push_back(static_cast<int>(p));
            n /= p;
        }
    }
    if (n > 1) {
        f.push_back(static_cast<int>(n));  // n <= 2^28 here
    }
    return f;
}

bool takes_mixed_radix(std::size_t n)
{
    // Without plan_factors' list: this runs on every transform of a length
    // that is not in the cache, which allocates nothing.
    while (n % 2 == 0 && n > 1) {
        n /= 2;
    }
    for (std::size_t p = 3; p <= static_cast<std::size_t>(bluestein_prime_bound); p += 2) {
        while (n % p == 0) {
            n /= p;
        }
    }
    return n == 1;
}

void build_mixed_plan(std::size_t n, MixedPlan& plan)
{
    plan.n = n;
    plan.stages.clear();
    plan.twiddle_re.clear();
    plan.twiddle_im.clear();
    plan.root_re.clear();
    plan.root_im.clear();
    const std::uint64_t period = n;
    std::size_t l1 = 1;
    for (const int p : plan_factors(n)) {
        const auto radix = static_cast<std::size_t>(p);
        const std::size_t ido = n / (l1 * radix);
        PlanStage s{p, l1, ido, plan.twiddle_re.size(), plan.root_re.size()};
        for (std::size_t m = 1; m < radix; ++m) {
            for (std::size_t i = 0; i < ido; ++i) {
                const std::uint64_t u = (static_cast<std::uint64_t>(m) * i * l1) % period;
                const CosSin w = unit_root(u, period);
                plan.twiddle_re.push_back(w.cos);
                plan.twiddle_im.push_back(w.sin);
            }
        }
        for (std::size_t u = 0; u < radix; ++u) {
            const CosSin c = unit_root(u, radix);
            plan.root_re.push_back(c.cos);
            plan.root_im.push_back(c.sin);
        }
        plan.stages.push_back(s);
        l1 *= radix;
    }
    // The outer stages of depth first: the fewest whose parts hold at most
    // depth_block_points points, leaving at least two stages to the parts
    // before the last two.
    plan.depth_outer = 0;
    plan.depth_blocks = 1;
    std::size_t outer = 0, blocks = 1;
    while (outer < plan.stages.size() && n / blocks > depth_block_points) {
        blocks *= static_cast<std::size_t>(plan.stages[outer].radix);
        ++outer;
    }
    if (n > depth_first_points && outer + 4 <= plan.stages.size()) {
        plan.depth_outer = outer;
        plan.depth_blocks = blocks;
    }
    plan.scratch_points = n + (plan.depth_outer > 0 ? n / plan.depth_blocks : 0);
}

}  // namespace latfft::detail
