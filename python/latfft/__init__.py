"""Bit-reproducible FFTs with numpy.fft's interface.

``import latfft as fft`` stands in for ``numpy.fft``: the same functions,
arguments (``n``/``s``, ``axis``/``axes``, ``norm``), results and errors,
computed by latfft's engine, whose results are the same bits on every
machine, build and path. The unscaled results are the C++ layer's bits:
``fft``/``ifft`` along any axis are ``latfft::fft`` of each line
(``latfft::fft_axis``), ``rfft``/``irfft`` are ``latfft::rfft``/``irfft`` of
each line; ``fft2``/``fftn`` (and the real ones) over distinct axes whose last
two are the array's last two are ``fft_2d`` (``rfft_2d``, ``irfft_2d``) of
each plane and ``fft_axis`` for the others, and over every axis ``fft_nd``
(``rfft_nd``, ``irfft_nd``). Other axes go one by one, in numpy's order.

Any size from 1 to 2^28 along each transformed axis (powers of two up to
2^29, and 2^30 for the real length of the real transforms); larger ones raise
ValueError before anything is allocated. Each Python thread has its own
workspace and the GIL is released during a transform, so threads may
transform at the same time.

``set_threads(k)`` lets the calling Python thread's transforms use k threads
(``latfft::FftWorkspace::set_threads``, 1 to 256): the same bits for every k,
faster on large arrays. ``threads()`` gives the count (1 by default).
``latfft.scipy_fft`` is a backend for ``scipy.fft.set_backend``.
"""

from numpy.fft import fftfreq, fftshift, ifftshift, rfftfreq

from . import _core

__all__ = ["fft", "ifft", "fft2", "ifft2", "fftn", "ifftn", "rfft", "irfft", "rfft2",
           "irfft2", "rfftn", "irfftn", "hfft", "ihfft", "fftfreq", "rfftfreq", "fftshift",
           "ifftshift", "set_threads", "threads"]

_K = _core.Kind


def set_threads(count):
    """Transforms from this Python thread use up to `count` threads (1 to 256)."""
    _core.set_threads(count)


def threads():
    """The number of threads this Python thread's transforms use."""
    return _core.threads()


def _one(kind, a, n, axis, norm):
    return _core.transform(kind, a, None if n is None else (n,), (axis,), norm)


def fft(a, n=None, axis=-1, norm=None):
    """The 1D discrete Fourier transform, as numpy.fft.fft."""
    return _one(_K.fft, a, n, axis, norm)


def ifft(a, n=None, axis=-1, norm=None):
    """The 1D inverse discrete Fourier transform, as numpy.fft.ifft."""
    return _one(_K.ifft, a, n, axis, norm)


def rfft(a, n=None, axis=-1, norm=None):
    """The 1D transform of real input, as numpy.fft.rfft."""
    return _one(_K.rfft, a, n, axis, norm)


def irfft(a, n=None, axis=-1, norm=None):
    """The inverse of rfft, as numpy.fft.irfft."""
    return _one(_K.irfft, a, n, axis, norm)


def hfft(a, n=None, axis=-1, norm=None):
    """The transform of a Hermitian-symmetric signal, as numpy.fft.hfft."""
    return _one(_K.hfft, a, n, axis, norm)


def ihfft(a, n=None, axis=-1, norm=None):
    """The inverse of hfft, as numpy.fft.ihfft."""
    return _one(_K.ihfft, a, n, axis, norm)


def fftn(a, s=None, axes=None, norm=None):
    """The n-D discrete Fourier transform, as numpy.fft.fftn."""
    return _core.transform(_K.fft, a, s, axes, norm)


def ifftn(a, s=None, axes=None, norm=None):
    """The n-D inverse discrete Fourier transform, as numpy.fft.ifftn."""
    return _core.transform(_K.ifft, a, s, axes, norm)


def fft2(a, s=None, axes=(-2, -1), norm=None):
    """The 2D discrete Fourier transform, as numpy.fft.fft2."""
    return _core.transform(_K.fft, a, s, axes, norm)


def ifft2(a, s=None, axes=(-2, -1), norm=None):
    """The 2D inverse discrete Fourier transform, as numpy.fft.ifft2."""
    return _core.transform(_K.ifft, a, s, axes, norm)


def rfftn(a, s=None, axes=None, norm=None):
    """The n-D transform of real input, as numpy.fft.rfftn."""
    return _core.transform(_K.rfft, a, s, axes, norm)


def irfftn(a, s=None, axes=None, norm=None):
    """The inverse of rfftn, as numpy.fft.irfftn."""
    return _core.transform(_K.irfft, a, s, axes, norm)


def rfft2(a, s=None, axes=(-2, -1), norm=None):
    """The 2D transform of real input, as numpy.fft.rfft2."""
    return _core.transform(_K.rfft, a, s, axes, norm)


def irfft2(a, s=None, axes=(-2, -1), norm=None):
    """The inverse of rfft2, as numpy.fft.irfft2."""
    return _core.transform(_K.irfft, a, s, axes, norm)
