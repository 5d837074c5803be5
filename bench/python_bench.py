#!/usr/bin/env python3
"""latfft's Python module beside numpy.fft, timed in one run: call overhead on
small arrays and speed from 2^12 points up. Prints a Markdown table.

Usage: python3 bench/python_bench.py   (with latfft importable, e.g. from the
venv that the README's set-up makes)
"""
import timeit

import numpy as np

import latfft


def best(f, x, repeat=7):
    number = max(1, int(2e5 / max(x.size, 1)))
    return min(timeit.repeat(lambda: f(x), number=number, repeat=repeat)) / number


def main():
    rng = np.random.default_rng(1)
    print("| N | function | latfft (us) | numpy.fft (us) | latfft/numpy |")
    print("|---|---|---|---|---|")
    for log2n in (4, 6, 8, 12, 14, 16, 18, 20):
        n = 1 << log2n
        x = rng.uniform(-1, 1, n) + 1j * rng.uniform(-1, 1, n)
        r = x.real.copy()
        for name, arg in (("fft", x), ("ifft", x), ("rfft", r)):
            ours = best(getattr(latfft, name), arg)
            theirs = best(getattr(np.fft, name), arg)
            print(f"| 2^{log2n} | {name} | {ours * 1e6:.2f} | {theirs * 1e6:.2f} | "
                  f"{ours / theirs:.2f} |")


if __name__ == "__main__":
    main()
