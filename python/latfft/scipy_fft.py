"""latfft as a backend of scipy.fft:

    import scipy.fft, latfft.scipy_fft
    with scipy.fft.set_backend(latfft.scipy_fft):
        y = scipy.fft.fft(x)          # computed by latfft

It takes scipy.fft's functions with scipy's signatures and rules: fft, ifft,
fft2, ifft2, fftn, ifftn, rfft, irfft, rfft2, irfft2, rfftn, irfftn, hfft,
ihfft, hfft2, ihfft2, hfftn, ihfftn, with ``overwrite_x`` (accepted; the
input is never written), ``workers`` (threads for that call, negative counts
wrapping around ``os.cpu_count()`` as scipy's do, at most 256; None is
``scipy.fft.get_workers()``) and ``plan`` (None only, as scipy's own
backend). Everything else (dct, dst, fht, ...) returns NotImplemented, so that
scipy moves on to its next backend.

Precision: scipy keeps the input's precision (float32 in, complex64 out;
long double in, long double out). latfft computes in double and casts the
result to that type, so a single-precision result is the rounded double one
and a long-double result has double precision only.

The transforms, their order of axes and their bits are those of the latfft
module (see latfft's documentation), with scipy's argument rules on top:
axes must be distinct, and -1 in ``s`` keeps an axis' length.
"""

import operator
import os
from numbers import Number

import numpy as np

from . import _core

__ua_domain__ = "numpy.scipy.fft"

_K = _core.Kind
_CPUS = os.cpu_count() or 1


def _workers(workers):
    if workers is None:
        import scipy.fft
        workers = scipy.fft.get_workers()
    workers = operator.index(workers)
    if workers < 0:
        if workers < -_CPUS:
            raise ValueError(f"workers value out of range; got {workers}, must not be less "
                             f"than {-_CPUS}")
        workers += 1 + _CPUS
    elif workers == 0:
        raise ValueError("workers must not be zero")
    return min(workers, _core.max_threads)


def _check_plan(plan):
    if plan is not None:
        raise NotImplementedError("Passing a precomputed plan is not yet supported by "
                                  "scipy.fft functions")


def _check_norm(norm):
    if norm not in (None, "backward", "ortho", "forward"):
        raise ValueError(f'Invalid norm value {norm!r}, should be "backward", "ortho" or '
                         '"forward"')


def _asfarray(x):
    """scipy's input rule: float16 becomes float32, other non-float kinds
    float64, floating types are kept."""
    if not hasattr(x, "dtype"):
        x = np.asarray(x)
    if x.dtype == np.float16:
        return np.asarray(x, np.float32)
    if x.dtype.kind not in "fc":
        return np.asarray(x, np.float64)
    return np.asarray(x)


def _result(y, x):
    """y (computed in double) in the precision of scipy's result for x."""
    if x.dtype in (np.float32, np.complex64):
        return y.astype(np.complex64 if y.dtype.kind == "c" else np.float32)
    if x.dtype in (np.longdouble, np.clongdouble) and np.longdouble != np.float64:
        return y.astype(np.clongdouble if y.dtype.kind == "c" else np.longdouble)
    return y


def _points(n):
    if n < 1:
        raise ValueError(f"invalid number of data points ({n}) specified")


def _one(kind, x, n, axis, norm, workers, plan):
    _check_plan(plan)
    tmp = _asfarray(x)
    _check_norm(norm)
    threads = _workers(workers)
    real_in = kind in (_K.rfft, _K.ihfft)
    if real_in and not np.isrealobj(tmp):
        raise TypeError("x must be a real sequence")
    if n is not None:
        n = operator.index(n)
        _points(n)
    elif kind in (_K.irfft, _K.hfft):
        if (tmp.shape[axis] - 1) * 2 < 1:
            raise ValueError(f"Invalid number of data points ({(tmp.shape[axis] - 1) * 2}) "
                             "specified")
    else:
        _points(tmp.shape[axis])
    s = None if n is None else (n,)
    return _result(_core.transform(kind, tmp, s, (axis,), norm, threads), tmp)


def _iterable_of_int(x, name):
    if isinstance(x, Number):
        x = (x,)
    try:
        return [operator.index(a) for a in x]
    except TypeError as e:
        raise ValueError(f"{name} must be a scalar or iterable of integers") from e


def _shape_and_axes(x, s, axes):
    """scipy's _init_nd_shape_and_axes."""
    if axes is not None:
        axes = _iterable_of_int(axes, "axes")
        axes = [a + x.ndim if a < 0 else a for a in axes]
        if any(a >= x.ndim or a < 0 for a in axes):
            raise ValueError("axes exceeds dimensionality of input")
        if len(set(axes)) != len(axes):
            raise ValueError("all axes must be unique")
    if s is not None:
        s = _iterable_of_int(s, "shape")
        if axes and len(axes) != len(s):
            raise ValueError("when given, axes and shape arguments have to be of the same "
                             "length")
        if axes is None:
            if len(s) > x.ndim:
                raise ValueError("shape requires more axes than are present")
            axes = list(range(x.ndim - len(s), x.ndim))
        s = [x.shape[a] if n == -1 else n for n, a in zip(s, axes)]
    elif axes is None:
        s, axes = list(x.shape), list(range(x.ndim))
    else:
        s = [x.shape[a] for a in axes]
    if any(n < 1 for n in s):
        raise ValueError(f"invalid number of data points ({s}) specified")
    return s, axes


def _many(kind, x, s, axes, norm, workers, plan):
    _check_plan(plan)
    tmp = _asfarray(x)
    real_in = kind in (_K.rfft, _K.ihfft)
    if real_in and not np.isrealobj(tmp):
        raise TypeError("x must be a real sequence")
    inverse_real = kind in (_K.irfft, _K.hfft)
    noshape = s is None
    s, axes = _shape_and_axes(tmp, s, axes)
    threads = _workers(workers)
    if not axes:
        if real_in or inverse_real:
            raise ValueError("at least 1 axis must be transformed")
        return x
    if inverse_real and noshape:
        s[-1] = (tmp.shape[axes[-1]] - 1) * 2
        _points(s[-1])
    _check_norm(norm)
    return _result(_core.transform(kind, tmp, s, axes, norm, threads), tmp)


def _define(name, kind, nd, default_axes=None):
    if nd:
        def f(x, s=None, axes=default_axes, norm=None, overwrite_x=False, workers=None, *,
              plan=None):
            return _many(kind, x, s, axes, norm, workers, plan)
    else:
        def f(x, n=None, axis=-1, norm=None, overwrite_x=False, workers=None, *, plan=None):
            return _one(kind, x, n, axis, norm, workers, plan)
    f.__name__ = f.__qualname__ = name
    f.__doc__ = f"scipy.fft.{name} computed by latfft (see latfft.scipy_fft)."
    return f


_FUNCTIONS = {}
for _kind in (_K.fft, _K.ifft, _K.rfft, _K.irfft, _K.hfft, _K.ihfft):
    _FUNCTIONS[_kind.name] = _define(_kind.name, _kind, False)
    _FUNCTIONS[_kind.name + "n"] = _define(_kind.name + "n", _kind, True)
    _FUNCTIONS[_kind.name + "2"] = _define(_kind.name + "2", _kind, True, (-2, -1))
globals().update(_FUNCTIONS)
__all__ = sorted(_FUNCTIONS)


def __ua_function__(method, args, kwargs):
    fn = _FUNCTIONS.get(method.__name__)
    if fn is None:
        return NotImplemented
    return fn(*args, **kwargs)
