#!/usr/bin/env python3
"""latfft's Python module beside numpy.fft (and scipy.fft), timed in one run on
one core.

Usage: python3 bench/python_bench.py [--any-length | --memory [N]]
with latfft importable: from the build tree (PYTHONPATH=build/bench/python
with Debian's /usr/bin/python3) or from the venv that the README's set-up
makes.

- No option: call overhead on small arrays and speed from 2^12 points up
  (1D), then transforms along an axis and of every axis of arrays (the shapes
  of docs/benchmarks.md's Python section). Each time is the best of 5
  repetitions, numpy's measured right after ours on the same array.
- --any-length: lengths that are not powers of two (fft at 1000 and 1920,
  fft2 of 1080 x 1920, rfft at 1000 and 1920) beside numpy.fft and scipy.fft
  (one worker, its default), the three timed in turn, best of 7 rounds; each
  result is first checked against numpy's.
- --memory [N]: the peak memory of one complex fft of N points (10^7 by
  default) from Python, each module in a fresh child process: the peak
  resident set (getrusage's ru_maxrss) over the resident set just before the
  call, which holds the input (tracemalloc would not see C++ allocations).
Prints Markdown tables.
"""
import json
import os
import resource
import subprocess
import sys
import timeit

import numpy as np

import latfft

REPEAT = 5


def best(f, x, points=2e5):
    number = max(1, int(points / max(x.size, 1)))
    return min(timeit.repeat(lambda: f(x), number=number, repeat=REPEAT)) / number


def one_dimensional(rng):
    print("| N | function | latfft (us) | numpy.fft (us) | latfft/numpy |")
    print("|---|---|---|---|---|")
    # Powers of two, then lengths that are not (Bluestein's transform).
    for n in [1 << k for k in (4, 6, 8, 12, 14, 16, 18, 20)] + [1000, 1080, 100000, 1000000]:
        label = f"2^{n.bit_length() - 1}" if n & (n - 1) == 0 else str(n)
        x = rng.uniform(-1, 1, n) + 1j * rng.uniform(-1, 1, n)
        r = x.real.copy()
        for name, arg in (("fft", x), ("ifft", x), ("rfft", r)):
            ours = best(getattr(latfft, name), arg)
            theirs = best(getattr(np.fft, name), arg)
            print(f"| {label} | {name} | {ours * 1e6:.2f} | {theirs * 1e6:.2f} | "
                  f"{ours / theirs:.2f} |")


# call, shape, the call on a module (latfft or numpy.fft)
ARRAYS = [
    ("fft(x, axis=-1)", (10000, 64), lambda m, x: m.fft(x, axis=-1)),
    ("fft(x, axis=0)", (10000, 64), lambda m, x: m.fft(x, axis=0)),
    ("fft(x, axis=-1)", (100000, 16), lambda m, x: m.fft(x, axis=-1)),
    ("fft(x, axis=0)", (64, 10000), lambda m, x: m.fft(x, axis=0)),
    ("fft(x, axis=0)", (4096, 1024), lambda m, x: m.fft(x, axis=0)),
    ("fft(x, axis=-1)", (1000, 1000), lambda m, x: m.fft(x, axis=-1)),
    ("fft(x, axis=-1)", (1000, 1024), lambda m, x: m.fft(x, axis=-1)),
    ("fft2(x)", (1080, 1920), lambda m, x: m.fft2(x)),
    ("fft2(x)", (1024, 2048), lambda m, x: m.fft2(x)),
    ("fftn(x)", (128, 128, 128), lambda m, x: m.fftn(x)),
    ("fftn(x)", (64, 64, 64), lambda m, x: m.fftn(x)),
    ("rfftn(x)", (128, 128, 128), lambda m, x: m.rfftn(x.real)),
]


def arrays(rng):
    print("| call | shape | latfft (ms) | numpy.fft (ms) | latfft/numpy |")
    print("|---|---|---|---|---|")
    for call, shape, f in ARRAYS:
        x = rng.standard_normal(shape) + 1j * rng.standard_normal(shape)
        ours = best(lambda a: f(latfft, a), x, points=2e7)
        theirs = best(lambda a: f(np.fft, a), x, points=2e7)
        print(f"| `{call}` | {' x '.join(map(str, shape))} | {ours * 1e3:.2f} | "
              f"{theirs * 1e3:.2f} | {ours / theirs:.2f} |")


# name, shape, real input, the call on a module (latfft, numpy.fft or scipy.fft)
ANY_LENGTH = [
    ("fft", (1000,), False, lambda m, x: m.fft(x)),
    ("fft", (1920,), False, lambda m, x: m.fft(x)),
    ("fft2", (1080, 1920), False, lambda m, x: m.fft2(x)),
    ("rfft", (1000,), True, lambda m, x: m.rfft(x)),
    ("rfft", (1920,), True, lambda m, x: m.rfft(x)),
]


def interleaved_best(calls, x, points=2e5, rounds=7):
    """Best time per call of each of `calls` on x, timed in turn each round so
    that a burst of load on a shared machine does not land on one only."""
    number = max(1, int(points / max(x.size, 1)))
    best_times = [float("inf")] * len(calls)
    for _ in range(rounds):
        for i, f in enumerate(calls):
            t = timeit.timeit(lambda: f(x), number=number) / number
            best_times[i] = min(best_times[i], t)
    return best_times


def any_length(rng):
    import scipy.fft

    print("| call | shape | latfft (us) | numpy.fft (us) | scipy.fft (us) | latfft/numpy | "
          "latfft/scipy |")
    print("|---|---|---|---|---|---|---|")
    modules = (latfft, np.fft, scipy.fft)
    for name, shape, real, f in ANY_LENGTH:
        x = rng.uniform(-1, 1, shape)
        if not real:
            x = x + 1j * rng.uniform(-1, 1, shape)
        want = f(np.fft, x)
        for m in (latfft, scipy.fft):
            got = f(m, x)
            if got.shape != want.shape or np.max(np.abs(got - want)) > 1e-12 * np.max(np.abs(want)):
                sys.exit(f"{m.__name__}.{name} of {shape} differs from numpy's")
        ours, theirs, scipys = interleaved_best([lambda a, m=m: f(m, a) for m in modules], x,
                                                points=2e6)
        print(f"| `{name}` | {' x '.join(map(str, shape))} | {ours * 1e6:.1f} | "
              f"{theirs * 1e6:.1f} | {scipys * 1e6:.1f} | {ours / theirs:.2f} | "
              f"{ours / scipys:.2f} |")


def resident_bytes():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")


def memory_child(module, n):
    """One fft of n points; prints the peak over the resident set before it."""
    if module == "scipy.fft":
        import scipy.fft as m
    else:
        m = latfft if module == "latfft" else np.fft
    # The input in slices, so that making it leaves no peak above it.
    x = np.empty(n, dtype=np.complex128)
    rng = np.random.default_rng(1)
    step = 1 << 20
    for i in range(0, n, step):
        j = min(n, i + step)
        x[i:j] = rng.uniform(-1, 1, j - i) + 1j * rng.uniform(-1, 1, j - i)
    before = resident_bytes()
    peak_before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024
    y = m.fft(x)
    peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024
    print(json.dumps({"before": before, "peak_before": peak_before, "peak": peak,
                      "input": x.nbytes, "output": y.nbytes}))


def memory(n):
    print("| module | peak over the input (bytes/point) | peak with the input (bytes/point) | "
          "over numpy's peak over the input |")
    print("|---|---|---|---|")
    rows = {}
    for module in ("latfft", "numpy.fft", "scipy.fft"):
        out = subprocess.run([sys.executable, os.path.abspath(__file__), "--memory-child", module,
                              str(n)], check=True, capture_output=True, text=True).stdout
        r = json.loads(out)
        if r["peak"] <= r["peak_before"]:
            sys.exit(f"{module}: the call's peak is hidden by an earlier one")
        rows[module] = (r["peak"] - r["before"]) / n, (r["peak"] - r["before"] + r["input"]) / n
    for module, (over, total) in rows.items():
        print(f"| {module} | {over:.1f} | {total:.1f} | {over / rows['numpy.fft'][0]:.2f} |")


def main():
    args = sys.argv[1:]
    if args[:1] == ["--memory-child"]:
        memory_child(args[1], int(args[2]))
        return
    # One core: the first one this process may run on.
    os.sched_setaffinity(0, {min(os.sched_getaffinity(0))})
    rng = np.random.default_rng(1)
    if args[:1] == ["--any-length"]:
        any_length(rng)
    elif args[:1] == ["--memory"]:
        memory(int(float(args[1])) if len(args) > 1 else 10**7)
    elif not args:
        one_dimensional(rng)
        print()
        arrays(rng)
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
