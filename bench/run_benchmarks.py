#!/usr/bin/env python3
"""Runs the FFT benchmark and writes docs/benchmarks.md and docs/benchmarks.png.

Usage: bench/run_benchmarks.py [path/to/fft_bench] [extra benchmark flags...]
       bench/run_benchmarks.py --any-length [--note TEXT] [path/to/fft_bench] [flags...]

FFTW's plans (FFTW_MEASURE and FFTW_PATIENT, planned without a time limit)
are kept as FFTW wisdom in build/bench/fftw-wisdom (or LATFFT_FFTW_WISDOM),
so only the first run plans them (minutes at the largest sizes). The threads
benchmark (threads_bench) runs once per thread count, pinned with taskset to
that many cores, and adds a table and docs/threads.png.

The real-input benchmark (rfft_bench, beside fft_bench) runs too when it is
there, and adds its tables and a plot panel. The section of lengths that are
not powers of two (between the ANY_BEGIN and ANY_END markers) comes from
any_length_bench, rfft_bench's even lengths (rfftany/), accuracy (`any`,
`real`) and bench/python_bench.py (`--any-length`, `--memory`), each pinned
to one core (LATFFT_BENCH_CPU, 0 by default); `--any-length` measures only
that section and puts it in place in docs/benchmarks.md, leaving the rest.
bench/python_bench.py runs with LATFFT_PYTHON when set, else with Debian's
/usr/bin/python3 and the module of the benchmarks' build tree
(build/bench/python), else with the Python of build/venv.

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
    """{(kind, size): {engine: (ns, gflops, heap, plan_s, plan_capped,
    plan_in_wisdom)}}, medians only (each run when there are no aggregates)."""
    table = defaultdict(dict)
    aggregated = any(b.get("run_type") == "aggregate" for b in data["benchmarks"])
    for b in data["benchmarks"]:
        if b.get("error_occurred") or (aggregated and b.get("aggregate_name") != "median"):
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


# any_length_bench's rows in the report's order: name, label, target of ours
# over FFTW_MEASURE (lengths of small primes, then with a large prime factor).
ANY_LENGTH_ROWS = [
    ("1000", "1000", 1.0), ("1080", "1080", 1.0), ("1536", "1536", 1.0), ("1920", "1920", 1.0),
    ("59049", "3^10", 1.0), ("78125", "5^7", 1.0), ("117649", "7^6", 1.0),
    ("100000", "10^5", 1.0), ("1000000", "10^6", 1.0), ("248832", "2^10 x 3^5", 1.0),
    ("1000x1000", "1000 x 1000", 1.0), ("1920x1080", "1920 x 1080", 1.0),
    ("4099", "4099 (prime)", 1.5), ("65537", "65537 (prime)", 1.5),
    ("1000003", "1000003 (prime)", 1.5), ("20014", "2 x 10007", 1.5),
]
# rfft_bench's even lengths that are not powers of two (rfftany/...), target
# of rfft over FFTW's r2c.
REAL_ANY_ROWS = [(1000, 1.0), (1920, 1.0), (1000000, 1.0)]

ANY_BEGIN = "<!-- any-length rows: begin (bench/run_benchmarks.py --any-length rewrites them) -->"
ANY_END = "<!-- any-length rows: end -->"


def collect_any(data):
    """{size name: {engine: (ns, heap, plan_s, plan_capped, plan_in_wisdom)}}
    for any_length_bench, medians only."""
    table = defaultdict(dict)
    aggregated = any(b.get("run_type") == "aggregate" for b in data["benchmarks"])
    for b in data["benchmarks"]:
        if b.get("error_occurred") or (aggregated and b.get("aggregate_name") != "median"):
            continue
        _, engine, size = b["run_name"].split("/")
        ns = b["real_time"] * {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[b["time_unit"]]
        table[size][engine] = (ns, b["heap_requests"], b.get("plan_s"), b.get("plan_capped"),
                               b.get("plan_in_wisdom"))
    return table


def planning_note(held):
    """FFTW's planning of [(label, (ns, heap, plan_s, capped, in_wisdom))]."""
    plans = [f"{label}: {v[2]:.3g} s" for label, v in held if v[2] is not None]
    capped = [label for label, v in held if v[3] == 1]
    missing = [label for label, v in held if v[4] == 0]
    return ("FFTW_MEASURE planning time (not in the times above; from saved wisdom when an "
            "earlier run planned it): " + ", ".join(plans) + ". " +
            ("Hit the time limit: " + ", ".join(capped) + ". " if capped else
             "No plan hit a time limit. ") +
            ("Not held in the wisdom: " + ", ".join(missing) + "." if missing else
             "The wisdom holds every plan."))


def met(ratio, target):
    return "yes" if ratio <= target else "no"


def any_complex_markdown(table):
    lines = ["### Complex transforms beside FFTW_MEASURE and GSL", "",
             "Forward, unscaled, in place, through the C++ layer (`latfft::fft`, `fft_2d`;",
             "`bench/any_length_bench.cpp`), beside FFTW_MEASURE and GSL's mixed-radix",
             "transform with its wavetable (2D: GSL's 1D transform over the rows, then the",
             "columns). GSL is not timed where a prime factor exceeds 2^15 (it takes N p",
             "operations: seconds to minutes per transform). Medians of 5 interleaved",
             "repetitions, in us; ratios are ours over the peer, `target` the most ours over",
             "FFTW_MEASURE may be.", "",
             "| size | target | ours/FFTW_MEASURE | met | ours/GSL | heap | latfft (us) | "
             "FFTW_MEASURE (us) | GSL mixed (us) |", "|---" * 9 + "|"]
    held = []
    for name, label, target in ANY_LENGTH_ROWS:
        row = table.get(name, {})
        ours, fftw, gsl = row.get("latfft"), row.get("fftw_measure"), row.get("gsl_mixed")
        ratio = lambda a, b: f"{a[0] / b[0]:.2f}" if a and b else "-"
        cell = lambda v: f"{v[0] / 1e3:.1f}" if v else "-"
        lines.append(f"| {label} | {target:.1f} | {ratio(ours, fftw)} | "
                     f"{met(ours[0] / fftw[0], target) if ours and fftw else '-'} | "
                     f"{ratio(ours, gsl)} | {f'{ours[1]:.0f}' if ours else '-'} | "
                     f"{cell(ours)} | {cell(fftw)} | {cell(gsl)} |")
        if fftw:
            held.append((label, fftw))
    return lines + ["", planning_note(held), ""]


def any_real_markdown(table):
    lines = ["### Real input at even lengths", "",
             "`rfft` of N real values to N/2 + 1 points and `irfft` back, unscaled",
             "(`bench/rfft_bench.cpp`, `rfftany/`), beside FFTW_MEASURE's r2c and c2r (the",
             "faster of its out-of-place and in-place layouts) and our complex transform of",
             "the N values. Medians of 5 interleaved repetitions, in us.", "",
             "| N | target | rfft/FFTW r2c | met | irfft/FFTW c2r | rfft/complex | heap | "
             "rfft (us) | FFTW r2c (us) | irfft (us) | FFTW c2r (us) | complex (us) |",
             "|---" * 12 + "|"]
    held = []
    for n, target in REAL_ANY_ROWS:
        fwd, inv = table.get(("rfftany", n), {}), table.get(("irfftany", n), {})
        ours, back, full = fwd.get("latfft"), inv.get("latfft"), fwd.get("latfft_complex")
        r2c, c2r = best_fftw(fwd), best_fftw(inv)
        if not (ours and back and r2c and c2r and full):
            lines.append(f"| {n} | {target:.1f} |" + " - |" * 10)
            continue
        lines.append(f"| {n} | {target:.1f} | {ours[0] / r2c[0]:.2f} | "
                     f"{met(ours[0] / r2c[0], target)} | {back[0] / c2r[0]:.2f} | "
                     f"{ours[0] / full[0]:.2f} | {ours[2]:.0f} | {ours[0] / 1e3:.1f} | "
                     f"{r2c[0] / 1e3:.1f} {r2c[1]} | {back[0] / 1e3:.1f} | "
                     f"{c2r[0] / 1e3:.1f} {c2r[1]} | {full[0] / 1e3:.1f} |")
        for kind, row in (("r2c", fwd), ("c2r", inv)):
            for e in ("fftw_measure_oop", "fftw_measure_inplace"):
                if e in row:
                    v = row[e]
                    held.append((f"{kind} {e.split('_')[-1]} {n}", (v[0], v[2], v[3], v[4], v[5])))
    return lines + ["", planning_note(held), ""]


def python_command(build):
    """The interpreter that runs bench/python_bench.py and its environment:
    LATFFT_PYTHON as it is when set; else Debian's /usr/bin/python3 with the
    module of the benchmarks' build tree (PYTHONPATH), so that it is the same
    code as the C++ rows; else the README's venv."""
    env = dict(os.environ)
    if "LATFFT_PYTHON" in os.environ:
        return os.environ["LATFFT_PYTHON"], env
    tree = os.path.join(build, "python")
    if os.path.exists(os.path.join(tree, "latfft", "__init__.py")) and os.path.exists(
            "/usr/bin/python3"):
        env["PYTHONPATH"] = tree + (os.pathsep + env["PYTHONPATH"] if env.get("PYTHONPATH")
                                    else "")
        return "/usr/bin/python3", env
    venv = os.path.join(ROOT, "build", "venv", "bin", "python")
    return (venv, env) if os.path.exists(venv) else (None, env)


def python_bench(build, *args, prefix=()):
    """bench/python_bench.py's output with args, or None without a Python;
    `build`: the benchmarks' build tree."""
    python, env = python_command(build)
    if python is None:
        return None
    return subprocess.run(list(prefix) + [python, os.path.join(ROOT, "bench", "python_bench.py"),
                                          *args], check=True, capture_output=True, text=True,
                          env=env, cwd=os.path.join(ROOT, "build")).stdout.rstrip()


def python_markdown(build):
    """bench/python_bench.py's table, when a Python with latfft is at hand."""
    out = python_bench(build)
    if out is None:
        return []
    return ["## The Python module beside numpy.fft", "",
            "`latfft`'s functions beside numpy 1.24's `numpy.fft` (pocketfft's C version, one",
            "thread) on the same arrays, on one core, best of 5 timings each, from",
            "`bench/python_bench.py`. The small sizes of the first table measure the cost of a",
            "call. The second takes arrays along one axis and over every axis; for lengths",
            "that are not powers of two (1000, 1080, 1920, 10000) see also \"Lengths that",
            "are not powers of two\" below.", "", out, ""]


def git_commit():
    """The measured code's commit: short hash and subject (and whether the tree
    had changes)."""
    try:
        head = subprocess.run(["git", "-C", ROOT, "log", "-1", "--format=%h (%s)"], check=True,
                              capture_output=True, text=True).stdout.strip()
        dirty = subprocess.run(["git", "-C", ROOT, "status", "--porcelain", "--untracked-files=no"],
                               check=True, capture_output=True, text=True).stdout.strip()
        return head + (", with uncommitted changes" if dirty else "")
    except (OSError, subprocess.CalledProcessError):
        return "unknown"


def run_accuracy(binary, which):
    """bench/accuracy.cpp's table `which` ('any' or 'real'), pinned to one core."""
    path = os.path.join(os.path.dirname(binary), "accuracy")
    if not os.path.exists(path):
        return None
    return subprocess.run(list(pin()) + [path, which], check=True, capture_output=True,
                          text=True).stdout.rstrip()


def pin():
    """taskset to the one core LATFFT_BENCH_CPU names (0 by default)."""
    return ("taskset", "-c", os.environ.get("LATFFT_BENCH_CPU", "0"))


def any_length_section(binary, any_data, real_table, failed, note=""):
    """The section of lengths that are not powers of two, between ANY_BEGIN and
    ANY_END: the benchmark tables from any_data and real_table, then accuracy
    and Python, measured here; `binary` is a benchmark in the build tree's
    bench/ (the others are found beside it), `failed` the benchmarks that
    reported an error."""
    build = os.path.dirname(os.path.dirname(os.path.abspath(binary)))
    lines = [ANY_BEGIN, "## Lengths that are not powers of two, against the targets", ""]
    if note:
        lines += [note, ""]
    lines += [f"Measured {date.today().isoformat()} on {cpu_name()}, one core "
              f"(`taskset -c {pin()[2]}`), by `bench/run_benchmarks.py`",
              "(`--any-length` runs this section alone), at commit",
              f"{git_commit()}.",
              "FFTW is planned without a time limit, from the wisdom file of the other",
              "tables (bench/fftw_planning.hpp).", ""]
    lines += any_complex_markdown(collect_any(any_data))
    if real_table:
        lines += any_real_markdown(real_table)
    accuracy = [run_accuracy(binary, which) for which in ("any", "real")]
    if accuracy[0]:
        lines += ["### Accuracy", "",
                  "Relative rms error against FFTW in long double on random values in [-1, 1)",
                  "(`bench/accuracy.cpp`), beside FFTW_MEASURE's and GSL's; `ours/FFTW` is our",
                  "error over FFTW's (target: at most 1.5). Complex transforms (3^12 as well):",
                  "", accuracy[0], "",
                  "Real input (irfft's input: the exact spectrum rounded to double):", "",
                  accuracy[1], ""]
    fast = python_bench(build, "--any-length", prefix=pin())
    if fast is not None:
        memory = python_bench(build, "--memory", prefix=pin())
        lines += ["### From Python", "",
                  "`bench/python_bench.py --any-length`: latfft beside numpy.fft (numpy 1.24,",
                  "pocketfft's C version) and scipy.fft (one worker, its default) on the same",
                  "arrays, each result checked against numpy's first, the three timed in turn,",
                  "best of 7 rounds. Target: at most 0.5 of numpy's time for `fft` and `fft2`.",
                  "", fast, "",
                  "`bench/python_bench.py --memory`: one complex `fft` of 10^7 points, each",
                  "module in a fresh process; the peak resident set (ru_maxrss) over the one",
                  "just before the call (which holds the 16 bytes per point of the input), per",
                  "point. Target: at most 1.5 times numpy's.", "", memory, ""]
    mine = {k: v for k, v in failed.items() if k.startswith(("any/", "rfftany/", "irfftany/"))}
    if mine:
        lines += ["Not timed (a `-` above):", ""]
        lines += [f"- `{name}`: {message}" for name, message in sorted(mine.items())] + [""]
    return lines + [ANY_END, ""]


def write_any_length_section(lines):
    """Puts the section into docs/benchmarks.md in place of the one there (or
    before "## Threads", or at the end)."""
    path = os.path.join(DOCS, "benchmarks.md")
    with open(path) as f:
        text = f.read()
    block = "\n".join(lines)
    if ANY_BEGIN in text and ANY_END in text:
        start = text.index(ANY_BEGIN)
        end = text.index(ANY_END) + len(ANY_END) + 1
        text = text[:start] + block + text[end:]
    elif "\n## Threads\n" in text:
        at = text.index("\n## Threads\n") + 1
        text = text[:at] + block + "\n" + text[at:]
    else:
        text = text.rstrip("\n") + "\n\n" + block
    with open(path, "w") as f:
        f.write(text)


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


def run_any_length(binary, extra):
    """any_length_bench and rfft_bench's even lengths, pinned to one core:
    (any_length_bench's JSON, rfft_bench's table of its rfftany rows, errors)."""
    bench_dir = os.path.dirname(binary)
    any_data = run(os.path.join(bench_dir, "any_length_bench"), extra, prefix=pin())
    real_data = run(os.path.join(bench_dir, "rfft_bench"),
                    ["--benchmark_filter=^i?rfftany/"] + extra, prefix=pin(),
                    name="rfft_bench_any")
    failed = errors(any_data)
    failed.update(errors(real_data))
    return any_data, collect(real_data), failed


USAGE = """usage: bench/run_benchmarks.py [path/to/fft_bench] [benchmark flags...]
       bench/run_benchmarks.py --any-length [--note TEXT] [path/to/fft_bench] [benchmark flags...]
--any-length measures and rewrites only the section of lengths that are not
powers of two in docs/benchmarks.md (TEXT: a paragraph put at its top)."""


def main():
    args = sys.argv[1:]
    if args[:1] in (["-h"], ["--help"]):
        print(USAGE)
        return
    only_any = args[:1] == ["--any-length"]
    note = ""
    if only_any:
        args = args[1:]
        if args[:1] == ["--note"]:
            if len(args) < 2:
                sys.exit(USAGE)
            note, args = args[1], args[2:]
    binary = (args.pop(0) if args and not args[0].startswith("-") else
              os.path.join(ROOT, "build/bench/bench/fft_bench"))
    os.environ.setdefault("LATFFT_FFTW_WISDOM", os.path.join(ROOT, "build", "bench", "fftw-wisdom"))
    os.makedirs(DOCS, exist_ok=True)
    build = os.path.dirname(os.path.dirname(os.path.abspath(binary)))
    if only_any:
        any_data, real_any, failed = run_any_length(binary, args)
        write_any_length_section(any_length_section(binary, any_data, real_any, failed, note))
        return
    data = run(binary, args)
    table = collect(data)
    found = {e for row in table.values() for e in row}
    order = ["latfft", "latfft_reference", "latfft_sse2", "latfft_avx", "latfft_avx512",
             "fftw_estimate", "fftw_measure", "fftw_patient", "gsl_radix2", "gsl_mixed", "eigen"]
    engines = [e for e in order if e in found]
    failed = errors(data)
    real_binary = os.path.join(os.path.dirname(binary), "rfft_bench")
    real_table = {}
    if os.path.exists(real_binary):
        real_data = run(real_binary, ["--benchmark_filter=^i?rfft(1d|2d)/"] + args)
        real_table = collect(real_data)
        failed.update(errors(real_data))
    extra = []
    any_binary = os.path.join(os.path.dirname(binary), "any_length_bench")
    if os.path.exists(any_binary) and os.path.exists(real_binary):
        any_data, real_any, any_failed = run_any_length(binary, args)
        extra += any_length_section(binary, any_data, real_any, any_failed, note)
    threads_binary = os.path.join(os.path.dirname(binary), "threads_bench")
    if os.path.exists(threads_binary):
        threads_table = run_threads(threads_binary, args)
        extra += threads_markdown(threads_table)
        write_threads_plot(threads_table)
    axes_binary = os.path.join(os.path.dirname(binary), "axes_bench")
    if os.path.exists(axes_binary):
        bandwidth = ""
        if os.path.exists(threads_binary):
            bandwidth = ", ".join(f"{t} threads {v[1]:.1f} GB/s" for (g, _, _, t), v in
                                  sorted(threads_table.items(), key=lambda kv: kv[0][3])
                                  if g == "bandwidth" and v[1])
        extra += axes_markdown(run_axes(axes_binary, args), bandwidth)
    extra += python_markdown(build)
    bounds = collect_bounds(data)
    write_markdown(table, engines, data["context"], failed, real_table, extra, bounds)
    write_plot(table, engines, real_table, flop_bound(bounds))


if __name__ == "__main__":
    main()
