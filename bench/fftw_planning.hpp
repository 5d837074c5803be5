// How the benchmarks plan FFTW, so that FFTW is timed at its best.
//
// The planner runs without a time limit: a plan that hits FFTW's limit is an
// inferior one, and FFTW keeps no wisdom of it. LATFFT_FFTW_TIMELIMIT=seconds
// sets a limit for a quick run; each plan then says whether it was cut short.
// With LATFFT_FFTW_WISDOM=file, FFTW's wisdom is read from the file first
// (when it exists) and written back at the end, so that only the first run
// pays for FFTW_MEASURE and FFTW_PATIENT. A program that calls
// fftw_init_threads() must not share the file: such a process rejects wisdom
// made without thread support.
#pragma once

#include <fftw3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace latfft::bench {

// The planner's time limit in seconds: none (FFTW_NO_TIMELIMIT) unless
// LATFFT_FFTW_TIMELIMIT sets one.
inline double planner_time_limit()
{
    const char* limit = std::getenv("LATFFT_FFTW_TIMELIMIT");
    return limit != nullptr ? std::atof(limit) : FFTW_NO_TIMELIMIT;
}

// The wisdom file of LATFFT_FFTW_WISDOM: read when made, written by save().
class FftwWisdom {
public:
    FftwWisdom() : path_(std::getenv("LATFFT_FFTW_WISDOM"))
    {
        if (path_ != nullptr) {
            fftw_import_wisdom_from_filename(path_);  // fails harmlessly when absent
        }
    }
    // False (with a message) when the file could not be written.
    bool save() const
    {
        if (path_ != nullptr && fftw_export_wisdom_to_filename(path_) == 0) {
            std::fprintf(stderr, "could not write FFTW wisdom to %s\n", path_);
            return false;
        }
        return true;
    }

private:
    const char* path_;
};

// A plan and what a report says of its planning.
struct TimedPlan {
    fftw_plan plan = nullptr;
    double seconds = 0.0;  // planning time (that of a lookup when from wisdom)
    int capped = -1;       // 1: a limit was set and planning reached it (or no wisdom kept)
    int in_wisdom = -1;    // 1: FFTW's wisdom holds the plan after planning
};

// make(flags) returns the plan for the planner flags. FFTW_ESTIMATE plans are
// neither limited nor looked up in the wisdom (FFTW keeps none of them).
template <class Make>
TimedPlan timed_plan(Make make, unsigned flags)
{
    TimedPlan p;
    const double limit = flags == FFTW_ESTIMATE ? FFTW_NO_TIMELIMIT : planner_time_limit();
    fftw_set_timelimit(limit);
    const auto start = std::chrono::steady_clock::now();
    p.plan = make(flags);
    p.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (flags != FFTW_ESTIMATE) {
        fftw_plan held = make(flags | FFTW_WISDOM_ONLY);
        p.in_wisdom = held != nullptr ? 1 : 0;
        if (held != nullptr) {
            fftw_destroy_plan(held);
        }
        // FFTW keeps no wisdom of a plan that its limit cut short, and a plan
        // cut short may come back well before the limit.
        p.capped = limit > 0 && (p.seconds >= limit || p.in_wisdom == 0) ? 1 : 0;
    }
    return p;
}

// FFTW keeps what it measured for the process's lifetime, and a benchmark's
// engine is made again for each round of iterations: only the first plan of
// a shape (`key`, planner flags included) shows the planning cost. Returns
// the seconds first recorded for the key.
inline double first_planning_seconds(const std::string& key, double seconds)
{
    static std::map<std::string, double> first;
    return first.try_emplace(key, seconds).first->second;
}

}  // namespace latfft::bench
