"""Bit-reproducible FFTs with numpy.fft's interface.

``import latfft as fft`` stands in for ``numpy.fft``: the same functions,
arguments (``n``/``s``, ``axis``/``axes``, ``norm``) and results, computed by
latfft's engine, whose results are the same bits on every machine, build and
path. Each transform's unscaled bits are those of the C++ layer
(``latfft::fft``, ``fft_2d``, ``rfft``, ``irfft``, ``rfft_2d``, ``irfft_2d``).

Any size from 1 to 2^28 along each transformed axis (powers of two up to
2^29). Each Python thread has its own workspace and the GIL is released
during a transform, so threads may transform at the same time.

``set_threads(k)`` lets the calling Python thread's transforms use k threads
(``latfft::FftWorkspace::set_threads``): the same bits for every k, faster
on large arrays. ``threads()`` gives the count (1 by default).
"""

import numpy as np
from numpy.fft import fftfreq, fftshift, ifftshift, rfftfreq

from . import _core

__all__ = ["fft", "ifft", "fft2", "ifft2", "fftn", "ifftn", "rfft", "irfft", "rfft2",
           "irfft2", "rfftn", "irfftn", "fftfreq", "rfftfreq", "fftshift", "ifftshift",
           "set_threads", "threads"]

_FORWARD, _BACKWARD = -1, +1


def set_threads(count):
    """Transforms from this Python thread use up to `count` threads (>= 1)."""
    _core.set_threads(count)


def threads():
    """The number of threads this Python thread's transforms use."""
    return _core.threads()


def _as_array(a, real=False):
    a = np.asarray(a)
    if a.dtype.kind not in "biufc":
        raise TypeError(f"latfft: cannot transform an array of dtype {a.dtype}")
    if real:
        if a.dtype.kind == "c":
            # As numpy does: the imaginary part is dropped, with a warning.
            return np.asarray(a, dtype=np.float64)
        return a.astype(np.float64, copy=False)
    return a.astype(np.complex128, copy=False)


def _scale(norm, n, inverse):
    """The factor numpy applies for `norm` (1.0: none)."""
    if norm is None or norm == "backward":
        return 1.0 / n if inverse else 1.0
    if norm == "ortho":
        return 1.0 / np.sqrt(n)
    if norm == "forward":
        return 1.0 if inverse else 1.0 / n
    raise ValueError(f'Invalid norm value {norm!r}; should be "backward", "ortho" or "forward".')


def _check_norm(norm):
    _scale(norm, 1, False)


# The C++ layer's limits: any length up to 2^28, powers of two up to 2^29
# (2^30 for the real length of rfft and irfft).
_ANY_LIMIT, _POW2_LIMIT = 1 << 28, 1 << 30


def _fit(a, n, axis):
    """`a` cut or zero-padded to n along `axis`, as numpy does."""
    if n < 1:
        raise ValueError(f"Invalid number of FFT data points ({n}) specified.")
    if n > _ANY_LIMIT and (n & (n - 1) or n > _POW2_LIMIT):
        raise ValueError(f"latfft: size {n} is not supported (1 to 2^28, or a power of two "
                         "up to 2^29)")
    have = a.shape[axis]
    if have == n:
        return a
    if have > n:
        index = [slice(None)] * a.ndim
        index[axis] = slice(0, n)
        return a[tuple(index)]
    shape = list(a.shape)
    shape[axis] = n
    z = np.zeros(shape, dtype=a.dtype)
    index = [slice(None)] * a.ndim
    index[axis] = slice(0, have)
    z[tuple(index)] = a
    return z


def _along(a, axes, run):
    """run() on `a` with `axes` moved last (C-contiguous), moved back after.
    run() takes any layout: the core makes a C-contiguous copy when needed."""
    if len(axes) == 1 and axes[0] == a.ndim - 1:
        return run(a)  # the common case: the core copies a non-contiguous array itself
    last = list(range(a.ndim - len(axes), a.ndim))
    moved = np.ascontiguousarray(np.moveaxis(a, axes, last))
    return np.moveaxis(run(moved), last, axes)


def _apply(r, factor):
    if factor != 1.0:
        r *= factor
    return r


def _c2c(a, n, axis, norm, direction):
    a = _as_array(a)
    axis = _axis(axis, a.ndim)
    size = a.shape[axis] if n is None else _int(n)
    if a.shape[axis] != size:
        a = _fit(a, size, axis)
    factor = _scale(norm, size, direction == _BACKWARD)
    return _along(a, [axis], lambda x: _core.c2c(x, direction, 1, factor))


def _int(n):
    try:
        return int(n) if int(n) == n else _bad_n(n)
    except TypeError:
        return _bad_n(n)


def _bad_n(n):
    raise ValueError(f"Invalid number of FFT data points ({n}) specified.")


def _axis(axis, ndim):
    return np.core.multiarray.normalize_axis_index(axis, ndim)


def fft(a, n=None, axis=-1, norm=None):
    """The 1D discrete Fourier transform, as numpy.fft.fft."""
    return _c2c(a, n, axis, norm, _FORWARD)


def ifft(a, n=None, axis=-1, norm=None):
    """The 1D inverse discrete Fourier transform, as numpy.fft.ifft."""
    return _c2c(a, n, axis, norm, _BACKWARD)


def rfft(a, n=None, axis=-1, norm=None):
    """The 1D transform of real input, as numpy.fft.rfft."""
    a = _as_array(a, real=True)
    axis = _axis(axis, a.ndim)
    size = a.shape[axis] if n is None else _int(n)
    a = _fit(a, size, axis)
    factor = _scale(norm, size, False)
    return _along(a, [axis], lambda x: _core.r2c(x, 1, factor))


def irfft(a, n=None, axis=-1, norm=None):
    """The inverse of rfft, as numpy.fft.irfft."""
    a = _as_array(a)
    axis = _axis(axis, a.ndim)
    n = 2 * (a.shape[axis] - 1) if n is None else _int(n)
    if n < 1:
        _bad_n(n)
    a = _fit(a, n // 2 + 1, axis)
    factor = _scale(norm, n, True)
    return _along(a, [axis], lambda x: _core.c2r(x, n, 1, factor))


def _cook(a, s, axes, invreal=False):
    """numpy's _cook_nd_args: the lengths and axes of an n-D transform."""
    if axes is not None:
        axes = [_axis(ax, a.ndim) for ax in axes]
    if s is None:
        s = list(a.shape) if axes is None else [a.shape[ax] for ax in axes]
        if invreal and s:
            s[-1] = (a.shape[axes[-1] if axes is not None else -1] - 1) * 2
    else:
        s = [_int(v) for v in s]
    if axes is None:
        axes = [_axis(ax, a.ndim) for ax in range(-len(s), 0)]
    if len(s) != len(axes):
        raise ValueError("Shape and axes have different lengths.")
    return s, axes


def _last_two(a, axes):
    """Whether the last two of `axes` are the array's last two, in order."""
    return len(axes) >= 2 and axes[-2] == a.ndim - 2 and axes[-1] == a.ndim - 1 \
        and len(set(axes)) == len(axes)


def _c2cn(a, s, axes, norm, direction):
    _check_norm(norm)
    a = _as_array(a)
    s, axes = _cook(a, s, axes)
    for ax, n in zip(axes, s):
        a = _fit(a, n, ax)
    count = int(np.prod([a.shape[ax] for ax in axes])) if axes else 1
    if _last_two(a, axes):
        a = _core.c2c(np.ascontiguousarray(a), direction, 2)
        rest = axes[:-2]
    else:
        rest = axes
    for ax in reversed(rest):
        a = _along(a, [ax], lambda x: _core.c2c(x, direction, 1))
    return _apply(a, _scale(norm, count, direction == _BACKWARD))


def fftn(a, s=None, axes=None, norm=None):
    """The n-D discrete Fourier transform, as numpy.fft.fftn."""
    return _c2cn(a, s, axes, norm, _FORWARD)


def ifftn(a, s=None, axes=None, norm=None):
    """The n-D inverse discrete Fourier transform, as numpy.fft.ifftn."""
    return _c2cn(a, s, axes, norm, _BACKWARD)


def fft2(a, s=None, axes=(-2, -1), norm=None):
    """The 2D discrete Fourier transform, as numpy.fft.fft2."""
    return _c2cn(a, s, axes, norm, _FORWARD)


def ifft2(a, s=None, axes=(-2, -1), norm=None):
    """The 2D inverse discrete Fourier transform, as numpy.fft.ifft2."""
    return _c2cn(a, s, axes, norm, _BACKWARD)


def rfftn(a, s=None, axes=None, norm=None):
    """The n-D transform of real input, as numpy.fft.rfftn."""
    _check_norm(norm)
    a = _as_array(a, real=True)
    s, axes = _cook(a, s, axes)
    for ax, n in zip(axes, s):
        a = _fit(a, n, ax)
    count = int(np.prod([a.shape[ax] for ax in axes]))
    if _last_two(a, axes):
        a = _core.r2c(np.ascontiguousarray(a), 2)
        rest = axes[:-2]
    else:
        a = _along(a, [axes[-1]], lambda x: _core.r2c(x, 1))
        rest = axes[:-1]
    for ax in reversed(rest):
        a = _along(a, [ax], lambda x: _core.c2c(x, _FORWARD, 1))
    return _apply(a, _scale(norm, count, False))


def irfftn(a, s=None, axes=None, norm=None):
    """The inverse of rfftn, as numpy.fft.irfftn."""
    _check_norm(norm)
    a = _as_array(a)
    s, axes = _cook(a, s, axes, invreal=True)
    n = s[-1]
    if n < 1:
        _bad_n(n)
    for ax, m in zip(axes[:-1], s[:-1]):
        a = _fit(a, m, ax)
    a = _fit(a, n // 2 + 1, axes[-1])
    count = int(np.prod(s))
    two = _last_two(a, axes)
    for ax in (axes[:-2] if two else axes[:-1]):
        a = _along(a, [ax], lambda x: _core.c2c(x, _BACKWARD, 1))
    if two:
        a = _core.c2r(np.ascontiguousarray(a), n, 2)
    else:
        a = _along(a, [axes[-1]], lambda x: _core.c2r(x, n, 1))
    return _apply(a, _scale(norm, count, True))


def rfft2(a, s=None, axes=(-2, -1), norm=None):
    """The 2D transform of real input, as numpy.fft.rfft2."""
    return rfftn(a, s, axes, norm)


def irfft2(a, s=None, axes=(-2, -1), norm=None):
    """The inverse of rfft2, as numpy.fft.irfft2."""
    return irfftn(a, s, axes, norm)
