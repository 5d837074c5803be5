#!/usr/bin/env python3
"""Runs the FFT benchmark and writes docs/benchmarks.md and docs/benchmarks.png.

Usage: bench/run_benchmarks.py [path/to/fft_bench] [extra benchmark flags...]

FFTW_PATIENT's plans are kept as FFTW wisdom in build/bench/fftw-wisdom (or
LATFFT_FFTW_WISDOM), so only the first run plans them (minutes at the
largest sizes). The threads benchmark (threads_bench) runs once per thread
count, pinned with taskset to that many cores, and adds a table and
docs/threads.png.

The real-input benchmark (rfft_bench, beside fft_bench) and the any-length
one (any_length_bench) run too when they are there, and add their tables (the
real-input one also a plot panel); so does bench/python_bench.py, with the
Python of build/venv (the README's set-up) or of LATFFT_PYTHON.

The raw results are kept in build/bench/results/; LATFFT_BENCH_REUSE=1 writes
the report from them without measuring again.

Each benchmark runs several times in random interleaving and the median is
reported, so that a burst of load on a shared machine does not land on one
engine only. Ratios compare engines measured in the same run. The plot needs
gnuplot (Debian package gnuplot-nox).
"""
import json
import os
import platform
import subprocess
import sys
import tempfile
from collections import defaultdict
from datetime import date

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DOCS = os.path.join(ROOT, "docs")


RESULTS = os.path.join(ROOT, "build", "bench", "results")


def run(binary, extra, prefix=(), name=None):
    """One benchmark run's JSON, also kept in build/bench/results/<name>.json;
    with LATFFT_BENCH_REUSE=1 a kept result is read instead of measured."""
    os.makedirs(RESULTS, exist_ok=True)
    path = os.path.join(RESULTS, (name or os.path.basename(binary)) + ".json")
    if os.environ.get("LATFFT_BENCH_REUSE") == "1" and os.path.exists(path):
        with open(path) as f:
            return json.load(f)
    cmd = list(prefix) + [binary, "--benchmark_repetitions=5",
                          "--benchmark_enable_random_interleaving=true",
                          "--benchmark_report_aggregates_only=true", "--benchmark_min_time=0.3",
                          "--benchmark_out=" + path, "--benchmark_out_format=json"] + extra
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL)
    with open(path) as f:
        return json.load(f)


def errors(data):
    """Benchmarks that reported an error (such as failing the FFTW check)."""
    found = {}
    for b in data["benchmarks"]:
        if b.get("error_occurred"):
            found[b["run_name"]] = b.get("error_message", "error")
    return found


def collect(data):
    """{(kind, size): {engine: (ns, gflops, heap, plan_s)}}, medians only."""
    table = defaultdict(dict)
    for b in data["benchmarks"]:
        if b.get("aggregate_name") != "median" or b.get("error_occurred"):
            continue
        kind, engine, size = b["run_name"].split("/")
        if kind == "bound":
            continue
        ns = b["real_time"] * {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[b["time_unit"]]
        table[(kind, int(size))][engine] = (ns, b["GFlops"], b["heap_requests"],
                                            b.get("plan_s"), b.get("plan_capped"),
                                            b.get("plan_in_wisdom"))
    return table


def collect_bounds(data):
    """The measured bounds of one core: {'GHz': clock, bits: add+mul GFlops}."""
    bounds = {}
    for b in data["benchmarks"]:
        if b.get("aggregate_name") != "median" or b.get("error_occurred"):
            continue
        kind, what, bits = b["run_name"].split("/")
        if kind == "bound":
            bounds["GHz" if what == "clock" else int(bits)] = b.get("GHz", b.get("GFlops"))
    return bounds


REAL_KINDS = ("rfft1d", "irfft1d", "rfft2d", "irfft2d")


def best_fftw(row):
    """FFTW_MEASURE's faster layout for one real transform: (ns, which)."""
    options = [(row[e][0], e.split("_")[-1]) for e in ("fftw_measure_oop", "fftw_measure_inplace")
               if e in row]
    return min(options) if options else None


def real_markdown(table):
    lines = ["## Real input", "",
             "`rfft` of N real values (N x N in 2D) to the N/2 + 1 point half spectrum and",
             "`irfft` back, unscaled, beside FFTW_MEASURE's r2c and c2r planned out of place",
             "(`oop`) and in place (`inplace`, FFTW's padded layout), and beside our complex",
             "transform of N points. Ratios are ours over the peer from the same run; FFTW's",
             "column is its faster layout. Time per transform in ns (GFlops, 2.5 N log2 N / t).",
             ""]
    for dim, unit in (("1d", "log2 N"), ("2d", "N")):
        sizes = sorted(s for (k, s) in table if k == "rfft" + dim)
        if not sizes:
            continue
        lines += [f"| {unit} | rfft/complex | rfft/FFTW r2c | irfft/FFTW c2r | heap | rfft | "
                  "FFTW r2c | irfft | FFTW c2r | complex |", "|---" * 10 + "|"]
        for s in sizes:
            fwd, inv = table[("rfft" + dim, s)], table.get(("irfft" + dim, s), {})
            ours, back, full = fwd.get("latfft"), inv.get("latfft"), fwd.get("latfft_complex")
            r2c, c2r = best_fftw(fwd), best_fftw(inv)
            cell = lambda v: f"{v[0]:.0f} ({v[1]:.1f})" if v else "-"
            ratio = lambda a, b: f"{a[0] / b[0]:.2f}" if a and b else "-"
            lines.append(
                f"| {s} | {ratio(ours, full)} | {ratio(ours, r2c)} | {ratio(back, c2r)} | "
                f"{ours[2]:.0f} | {cell(ours)} | {r2c[0]:.0f} {r2c[1]} | {cell(back)} | "
                f"{c2r[0]:.0f} {c2r[1]} | {cell(full)} |" if ours and back and r2c and c2r else
                f"| {s} | - | - | - | - | - | - | - | - | - |")
        lines.append("")
    return lines


def any_length_markdown(table):
    """The table of lengths that are not powers of two (sizes are names here)."""
    lines = ["## Lengths that are not powers of two", "",
             "Forward complex transforms through the C++ layer (Bluestein's chirp-z",
             "transform over the engine) beside FFTW_MEASURE and GSL's mixed-radix",
             "transform with its wavetable (1D only; not timed at 1000003, where GSL",
             "takes O(N^2)). Time per transform in ns; ratios are ours over the peer.", "",
             "| size | ours/FFTW_MEASURE | ours/GSL | heap | latfft | fftw_measure | gsl_mixed |",
             "|---|---|---|---|---|---|---|"]
    for size in sorted(table, key=lambda s: [int(p) for p in s.split("x")]):
        row = table[size]
        ours, fftw, gsl = row.get("latfft"), row.get("fftw_measure"), row.get("gsl_mixed")
        ratio = lambda a, b: f"{a[0] / b[0]:.2f}" if a and b else "-"
        cell = lambda v: f"{v[0]:.0f}" if v else "-"
        heap = f"{ours[2]:.0f}" if ours else "-"
        lines.append(f"| {size} | {ratio(ours, fftw)} | {ratio(ours, gsl)} | {heap} | "
                     f"{cell(ours)} | {cell(fftw)} | {cell(gsl)} |")
    return lines + [""]


def collect_any(data):
    """{size name: {engine: (ns, -, heap)}} for any_length_bench, medians only."""
    table = defaultdict(dict)
    aggregated = any(b.get("run_type") == "aggregate" for b in data["benchmarks"])
    for b in data["benchmarks"]:
        if b.get("error_occurred") or (aggregated and b.get("aggregate_name") != "median"):
            continue
        _, engine, size = b["run_name"].split("/")
        ns = b["real_time"] * {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[b["time_unit"]]
        table[size][engine] = (ns, None, b["heap_requests"])
    return table


def python_markdown():
    """bench/python_bench.py's table, when a Python with latfft is at hand."""
    python = os.environ.get("LATFFT_PYTHON", os.path.join(ROOT, "build", "venv", "bin", "python"))
    if not os.path.exists(python):
        return []
    out = subprocess.run([python, os.path.join(ROOT, "bench", "python_bench.py")], check=True,
                         capture_output=True, text=True, cwd=os.path.join(ROOT, "build")).stdout
    return ["## The Python module beside numpy.fft", "",
            "`latfft`'s functions beside numpy 1.24's `numpy.fft` (pocketfft's C version, one",
            "thread) on the same arrays, on one core, best of 5 timings each, from",
            "`bench/python_bench.py`. The small sizes of the first table measure the cost of a",
            "call. The second takes arrays along one axis and over every axis; lengths that are",
            "not powers of two (1000, 1080, 1920, 10000) go through Bluestein's chirp-z",
            "transform, several times FFTW's and pocketfft's time at such lengths (see",
            "\"Lengths that are not powers of two\" above).", "", out.rstrip(), ""]


THREAD_COUNTS = (1, 2, 4, 6)


def shape_key(shape):
    """1D before 2D, each by its number of points: '1d_4096', '2d_64x128'."""
    kind, dims = shape.split("_")
    points = 1
    for d in dims.split("x"):
        points *= int(d)
    return kind, points


def run_threads(binary, extra):
    """{(group, engine, shape, t): ns} from one pinned run per thread count."""
    table = {}
    cores = os.cpu_count() or 1
    for t in THREAD_COUNTS:
        if t > cores:
            break
        data = run(binary, [f"--benchmark_filter=/t{t}/"] + extra,
                   prefix=("taskset", "-c", f"0-{t - 1}"), name=f"threads_bench_t{t}")
        for b in data["benchmarks"]:
            if b.get("aggregate_name") != "median" or b.get("error_occurred"):
                continue
            group, engine, shape, _count = b["run_name"].split("/")[:4]
            ns = b["real_time"] * {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[b["time_unit"]]
            table[(group, engine, shape, t)] = (ns, b.get("GB/s"))
    return table


def run_axes(binary, extra):
    """{(group, engine, case, t): ns} from axes_bench: the one-core rows pinned
    to core 0, then one pinned run per thread count for the threads rows."""
    table = {}
    runs = [("axes", "^axes/", 1)] + [("threads", f"^threads/.*/t{t}/", t) for t in THREAD_COUNTS
                                      if t > 1 and t <= (os.cpu_count() or 1)]
    for label, pattern, t in runs:
        data = run(binary, [f"--benchmark_filter={pattern}"] + extra,
                   prefix=("taskset", "-c", f"0-{t - 1}"), name=f"axes_bench_{label}_t{t}")
        for b in data["benchmarks"]:
            if b.get("aggregate_name") != "median" or b.get("error_occurred"):
                continue
            parts = b["run_name"].split("/")
            ns = b["real_time"] * {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[b["time_unit"]]
            table[(parts[0], parts[1], parts[2], t)] = ns
    return table


def axes_markdown(table, bandwidth):
    lines = ["## Axes, batches and N dimensions", "",
             "`fft_axis` and `fft_nd` (fft/nd.hpp) beside FFTW_MEASURE with the same layout:",
             "`fftw_plan_many_dft` for a batch of lines along one axis, `fftw_plan_dft` for every",
             "axis; in place, forward, from `bench/axes_bench.cpp`. Wall-clock medians in ms,",
             "one core pinned with `taskset`. `batch_RxC_axisA` transforms the lines along axis A",
             "of an R x C array.", "",
             "| case | latfft | FFTW_MEASURE | ours/FFTW |", "|---|---|---|---|"]
    for case in sorted({k[2] for k in table if k[0] == "axes"}, key=lambda c: (c[:2], c)):
        ours = table.get(("axes", "latfft", case, 1))
        fftw = table.get(("axes", "fftw_measure", case, 1))
        if ours and fftw:
            lines.append(f"| {case} | {ours / 1e6:.2f} | {fftw / 1e6:.2f} | {ours / fftw:.2f} |")
    lines += ["", "On t threads (each count pinned to t cores): our single thread over our t",
              "threads, and ours over FFTW_MEASURE with `fftw_plan_with_nthreads(t)`.", "",
              "| case | t | latfft | speed-up | ours/FFTW |", "|---|---|---|---|---|"]
    for case in sorted({k[2] for k in table if k[0] == "threads"}):
        for t in sorted({k[3] for k in table if k[0] == "threads"}):
            ours = table.get(("threads", "latfft", case, t))
            one = table.get(("threads", "latfft_1", case, t))
            fftw = table.get(("threads", "fftw_measure", case, t))
            if ours and one and fftw:
                lines.append(f"| {case} | {t} | {ours / 1e6:.2f} | {one / ours:.2f} | "
                             f"{ours / fftw:.2f} |")
    if bandwidth:
        lines += ["", "Memory bandwidth shared by the threads (from the threads run above): " +
                  bandwidth + "."]
    return lines + [""]


def threads_markdown(table):
    counts = sorted({k[3] for k in table})
    shapes = sorted({k[2] for k in table if k[0] == "threads"}, key=shape_key)
    lines = ["## Threads", "",
             "One transform on t threads: a workspace with `set_threads(t)` beside FFTW_MEASURE",
             "planned with `fftw_plan_with_nthreads(t)`, each thread count in its own run pinned",
             "to t cores (`taskset`), from `bench/threads_bench.cpp`. Wall-clock medians in ms;",
             "`speed-up` is our single thread over our t threads, in the same run; every",
             "result is checked bit for bit against our single thread before timing.", "",
             "| shape | t | latfft | FFTW_MEASURE | ours/FFTW | speed-up |", "|---|---|---|---|---|---|"]
    for shape in shapes:
        for t in counts:
            ours = table.get(("threads", "latfft", shape, t))
            one = table.get(("threads", "latfft_1", shape, t))
            fftw = table.get(("threads", "fftw_measure", shape, t))
            if not ours:
                continue
            cells = [f"{ours[0] / 1e6:.2f}", f"{fftw[0] / 1e6:.2f}" if fftw else "-",
                     f"{ours[0] / fftw[0]:.2f}" if fftw else "-",
                     f"{one[0] / ours[0]:.2f}" if one else "-"]
            lines.append(f"| {shape} | {t} | " + " | ".join(cells) + " |")
    bandwidth = [f"{t} threads {table[('bandwidth', 'copy', '256MiB', t)][1]:.1f} GB/s"
                 for t in counts if ("bandwidth", "copy", "256MiB", t) in table and
                 table[("bandwidth", "copy", "256MiB", t)][1]]
    lines += ["", "Memory bandwidth shared by the threads (memcpy of 256 MiB per run, bytes read",
              "plus written): " + ", ".join(bandwidth) + ".", "",
              "Around the threshold (a workspace with t threads; below the threshold it keeps",
              "to the calling thread). Our single thread over t threads:", "",
              "| shape | " + " | ".join(f"t = {t}" for t in counts) + " |",
              "|---" * (1 + len(counts)) + "|"]
    small = sorted({k[2] for k in table if k[0] == "threshold"}, key=shape_key)
    for shape in small:
        cells = []
        for t in counts:
            ours = table.get(("threshold", "latfft", shape, t))
            one = table.get(("threshold", "latfft_1", shape, t))
            cells.append(f"{one[0] / ours[0]:.2f}" if ours and one else "-")
        lines.append(f"| {shape} | " + " | ".join(cells) + " |")
    lines += ["", "![speed-up against threads](threads.png)", ""]
    return lines


def write_threads_plot(table):
    data_dir = tempfile.mkdtemp()
    plots = []
    for shape in sorted({k[2] for k in table if k[0] == "threads"}, key=shape_key):
        # Ours over our single thread in the same run; FFTW (which has no
        # single-thread twin in each run) over its own run at t = 1.
        for engine, name in (("latfft", "latfft"), ("fftw_measure", "FFTW_MEASURE")):
            rows = []
            for t in THREAD_COUNTS:
                mine = table.get(("threads", engine, shape, t))
                one = (table.get(("threads", "latfft_1", shape, t)) if engine == "latfft"
                       else table.get(("threads", engine, shape, 1)))
                if mine and one:
                    rows.append((t, one[0] / mine[0]))
            if rows:
                path = os.path.join(data_dir, f"{shape}-{engine}.dat")
                with open(path, "w") as f:
                    f.writelines(f"{t} {v}\n" for t, v in rows)
                plots.append((f"{name} {shape}", path))
    script = ["set terminal pngcairo size 900,560 font ',10' noenhanced",
              f"set output '{os.path.join(DOCS, 'threads.png')}'", "set grid",
              "set key top left", "set xlabel 'threads'",
              "set ylabel 'speed-up over the same engine on 1 thread'",
              "set title 'Speed-up against threads (pinned to as many cores)'",
              "plot x with lines dashtype 2 title 'linear', " +
              ", ".join(f"'{p}' using 1:2 with linespoints title '{n}'" for n, p in plots)]
    subprocess.run(["gnuplot"], input="\n".join(script), text=True, check=True)


MEMORY_BOUND = 82.4


def flop_bound(bounds):
    """The measured add+mul peak without FMA of one core, widest registers."""
    widths = [k for k in bounds if k != "GHz"]
    return bounds[max(widths)] if widths else None


def bounds_markdown(table, bounds):
    """How far the engine is from the flop and memory bounds of one core."""
    def gflops(kind, size):
        row = table.get((kind, size), {})
        return row["latfft"][1] if "latfft" in row else None
    peak = flop_bound(bounds)
    widths = sorted(k for k in bounds if k != "GHz")
    measured = ", ".join(f"{bounds[w]:.1f} GFlops with {w}-bit vectors" for w in widths)
    clock = bounds.get("GHz")
    lines = ["## Bounds of one core", "",
             "Flop bound without FMA, measured by the benchmark's `bound` group on the core",
             "it runs on: the clock from a chain of dependent integer adds (one cycle each),",
             f"{clock:.2f} GHz; the throughput of independent vector adds and multiplies in" if clock
             else "the throughput of independent vector adds and multiplies in",
             f"equal numbers: {measured}" +
             (f", that is {peak / clock:.1f} flops per cycle." if peak and clock else "."),
             "The bound below is the widest, every lane op counted as a flop. The engine's",
             "radix-4 butterfly is 22 adds and 12 multiplies for 4 points over 2 levels,",
             "nominally 40 of the `5 N log2 N` flops, so with as many add units as multiply",
             "units the adds bind and 40 / 44 of the peak is the most its mix can reach.", "",
             "Memory bound, beyond the caches (32 MiB of L3): at least one read and one write",
             "of the data, 32 bytes per point, at the one-thread copy bandwidth measured in the",
             "threads section (about 24 GB/s): 5.6 ms for 2^22 points or 2048 x 2048, 82 GFlops",
             "nominal. One pass over memory would leave a core bound by its adds; the engine",
             "crosses memory about four times at these sizes (the permutation, the blocks and",
             "the stages above them, or the row pass with its exchanges and the column strips).",
             "",
             "| size | latfft GFlops | of the flop bound | of the memory bound |", "|---|---|---|---|"]
    for kind, size, label, memory in (("fft1d", 10, "1D 1024", None),
                                      ("fft1d", 20, "1D 2^20 (in L3)", None),
                                      ("fft1d", 22, "1D 2^22", MEMORY_BOUND),
                                      ("fft2d", 2048, "2D 2048 x 2048", MEMORY_BOUND)):
        g = gflops(kind, size)
        if g is None:
            continue
        lines.append(f"| {label} | {g:.1f} | " + (f"{g / peak:.0%}" if peak else "-") + " | " +
                     (f"{g / memory:.0%}" if memory else "-") + " |")
    lines.append("")
    return lines


def cpu_name():
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.processor()


def write_markdown(table, engines, context, failed, real_table, extra, bounds):
    lines = ["# Benchmark: latfft beside FFTW, GSL and Eigen", "",
             f"Measured {date.today().isoformat()} on {cpu_name()} ({context['num_cpus']} CPUs "
             f"reported, {context['mhz_per_cpu']} MHz), one thread, by `bench/run_benchmarks.py`.",
             "Forward transforms (FFTW_FORWARD's sign), unscaled, in place where the library allows,",
             "warm cache, tables and plans made before timing. Every engine's output is checked",
             "against FFTW's before it is timed. Times are medians of 5 interleaved repetitions.",
             "`ours/FFTW_MEASURE` is latfft's default path over FFTW_MEASURE, from the same run",
             "(below 1: latfft is faster). GFlops = 5 N log2 N / t, N the total number of points.",
             "`heap` is the number of heap requests latfft made during the timed loop.",
             "FFTW's plans come from the wisdom an earlier run saved (build/bench/fftw-wisdom),",
             "planned with FFTW_MEASURE and FFTW_PATIENT without a time limit (a plan that hits",
             "FFTW's limit is an inferior one, and FFTW keeps no wisdom of it). Each plan is",
             "checked to be held in the wisdom after planning; the planning notes below name",
             "any plan that hit a limit set with LATFFT_FFTW_TIMELIMIT or that the wisdom",
             "lacks. fft_bench never calls `fftw_init_threads()`: a process that does rejects",
             "wisdom made without thread support, so the threads benchmark plans on its own.", ""]
    lines += bounds_markdown(table, bounds)
    for kind, title, unit in (("fft1d", "One-dimensional, N points", "log2 N"),
                              ("fft2d", "Two-dimensional, N x N points", "N")):
        sizes = sorted(s for (k, s) in table if k == kind)
        present = [e for e in engines if any(e in table[(kind, s)] for s in sizes)]
        lines += [f"## {title}", "",
                  f"Time per transform in ns (GFlops in parentheses).", "",
                  "| " + unit + " | ours/FFTW_MEASURE | ours/FFTW_PATIENT | heap | " +
                  " | ".join(present) + " |",
                  "|---" * (4 + len(present)) + "|"]
        for s in sizes:
            row = table[(kind, s)]
            ours = row.get("latfft")
            fftw = row.get("fftw_measure")
            patient = row.get("fftw_patient")
            ratio = f"{ours[0] / fftw[0]:.2f}" if ours and fftw else "-"
            ratio_p = f"{ours[0] / patient[0]:.2f}" if ours and patient else "-"
            heap = f"{ours[2]:.0f}" if ours else "-"
            cells = [f"{row[e][0]:.0f} ({row[e][1]:.1f})" if e in row else "-" for e in present]
            lines.append(f"| {s} | {ratio} | {ratio_p} | {heap} | " + " | ".join(cells) + " |")
        for planner, name in (("fftw_measure", "FFTW_MEASURE"), ("fftw_patient", "FFTW_PATIENT")):
            held = [(s, table[(kind, s)][planner]) for s in sizes if planner in table[(kind, s)]]
            plans = [f"{s}: {v[3]:.3g} s" for s, v in held if v[3]]
            capped = [str(s) for s, v in held if v[4] == 1]
            missing = [str(s) for s, v in held if v[5] == 0]
            lines += ["", f"{name} planning time (not in the times above; from saved wisdom",
                      "when an earlier run planned it): " + ", ".join(plans) + ". " +
                      ("Hit the time limit: " + ", ".join(capped) + ". " if capped else
                       "No plan hit a time limit. ") +
                      ("Not held in the wisdom: " + ", ".join(missing) + "." if missing else
                       "The wisdom holds every plan.")]
        lines.append("")
    if real_table:
        lines += real_markdown(real_table)
    lines += extra
    if failed:
        lines += ["## Not timed", "", "A `-` above marks a benchmark that was not timed:", ""]
        lines += [f"- `{name}`: {message}" for name, message in sorted(failed.items())]
        lines.append("")
    lines += ["![GFlops against size](benchmarks.png)", ""]
    with open(os.path.join(DOCS, "benchmarks.md"), "w") as f:
        f.write("\n".join(lines))


def write_plot(table, engines, real_table, peak):
    data_dir = tempfile.mkdtemp()
    plots = []
    for kind in ("rfft1d", "irfft1d"):
        for e in ("latfft", "fftw_measure_oop", "fftw_measure_inplace"):
            rows = sorted((s, v[e][1]) for (k, s), v in real_table.items() if k == kind and e in v)
            if rows:
                path = os.path.join(data_dir, f"{kind}-{e}.dat")
                with open(path, "w") as f:
                    f.writelines(f"{s} {g}\n" for s, g in rows)
                plots.append(("real", f"{kind} {e}", path))
    for kind, column in (("fft1d", 1), ("fft2d", 2)):
        for e in engines:
            rows = sorted((s, v[e][1]) for (k, s), v in table.items() if k == kind and e in v)
            if not rows:
                continue
            path = os.path.join(data_dir, f"{kind}-{e}.dat")
            with open(path, "w") as f:
                for s, g in rows:
                    x = s if kind == "fft1d" else 2 * (s.bit_length() - 1)  # log2 of N*N
                    f.write(f"{x} {g}\n")
            plots.append((kind, e, path))
    script = [
        f"set terminal pngcairo size {2100 if real_table else 1400},560 font ',10' noenhanced",
        f"set output '{os.path.join(DOCS, 'benchmarks.png')}'",
        f"set multiplot layout 1,{3 if real_table else 2}",
        "set grid", "set key top right", "set ylabel 'GFlops (5 N log2 N / t)'",
    ]
    panels = [("fft1d", "1D, N points"), ("fft2d", "2D, N = n x n points")]
    if real_table:
        panels.append(("real", "1D real input, N values (GFlops = 2.5 N log2 N / t)"))
    for kind, title in panels:
        lines = [f"'{p}' using 1:2 with linespoints title '{e}'" for k, e, p in plots if k == kind]
        if kind in ("fft1d", "fft2d"):
            # The bounds of one core from bounds_markdown, in the same units.
            if peak:
                lines.append(f"{peak} with lines dashtype 2 lc rgb 'black' "
                             "title 'flop bound, one core, no FMA (measured)'")
            lines.append(f"(x >= 21 ? {MEMORY_BOUND} : 1/0) with lines dashtype 3 lc rgb 'black' "
                         "title 'memory bound beyond the caches, one pass'")
        script += [f"set title '{title}'", "set xlabel 'log2 N'", "plot " + ", ".join(lines)]
    script.append("unset multiplot")
    subprocess.run(["gnuplot"], input="\n".join(script), text=True, check=True)


def main():
    binary = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build/bench/bench/fft_bench")
    os.environ.setdefault("LATFFT_FFTW_WISDOM", os.path.join(ROOT, "build", "bench", "fftw-wisdom"))
    data = run(binary, sys.argv[2:])
    table = collect(data)
    found = {e for row in table.values() for e in row}
    order = ["latfft", "latfft_reference", "latfft_sse2", "latfft_avx", "latfft_avx512",
             "fftw_estimate", "fftw_measure", "fftw_patient", "gsl_radix2", "gsl_mixed", "eigen"]
    engines = [e for e in order if e in found]
    os.makedirs(DOCS, exist_ok=True)
    failed = errors(data)
    real_binary = os.path.join(os.path.dirname(binary), "rfft_bench")
    real_table = {}
    if os.path.exists(real_binary):
        real_data = run(real_binary, sys.argv[2:])
        real_table = collect(real_data)
        failed.update(errors(real_data))
    extra = []
    any_binary = os.path.join(os.path.dirname(binary), "any_length_bench")
    if os.path.exists(any_binary):
        any_data = run(any_binary, sys.argv[2:])
        extra += any_length_markdown(collect_any(any_data))
        failed.update(errors(any_data))
    threads_binary = os.path.join(os.path.dirname(binary), "threads_bench")
    if os.path.exists(threads_binary):
        threads_table = run_threads(threads_binary, sys.argv[2:])
        extra += threads_markdown(threads_table)
        write_threads_plot(threads_table)
    axes_binary = os.path.join(os.path.dirname(binary), "axes_bench")
    if os.path.exists(axes_binary):
        bandwidth = ""
        if os.path.exists(threads_binary):
            bandwidth = ", ".join(f"{t} threads {v[1]:.1f} GB/s" for (g, _, _, t), v in
                                  sorted(threads_table.items(), key=lambda kv: kv[0][3])
                                  if g == "bandwidth" and v[1])
        extra += axes_markdown(run_axes(axes_binary, sys.argv[2:]), bandwidth)
    extra += python_markdown()
    bounds = collect_bounds(data)
    write_markdown(table, engines, data["context"], failed, real_table, extra, bounds)
    write_plot(table, engines, real_table, flop_bound(bounds))


if __name__ == "__main__":
    main()
