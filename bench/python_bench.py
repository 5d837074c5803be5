#!/usr/bin/env python3
"""latfft's Python module beside numpy.fft, timed in one run on one core:
call overhead on small arrays and speed from 2^12 points up (1D), then
transforms along an axis and of every axis of arrays (the shapes of
docs/benchmarks.md's Python section). Prints Markdown tables; each time is the
best of 5 repetitions, numpy's measured right after ours on the same array.

Usage: python3 bench/python_bench.py   (with latfft importable, e.g. from the
venv that the README's set-up makes)
"""
import os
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


def main():
    # One core: the first one this process may run on.
    os.sched_setaffinity(0, {min(os.sched_getaffinity(0))})
    rng = np.random.default_rng(1)
    one_dimensional(rng)
    print()
    arrays(rng)


if __name__ == "__main__":
    main()
