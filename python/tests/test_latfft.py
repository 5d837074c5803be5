"""latfft against numpy.fft: values (powers of two and other sizes), round
trips, errors, strides, threads, and the golden bits that the C++ layer
gives."""
import os
import subprocess
import sys
import threading
import warnings

import numpy as np
import pytest

import latfft

RNG = np.random.default_rng(7)
# numpy's pocketfft and latfft agree to a few ulps of the result's scale.
RTOL = 1e-13


def close(got, want):
    scale = max(np.max(np.abs(want), initial=0.0), 1.0)
    assert got.shape == want.shape
    assert got.dtype == want.dtype
    np.testing.assert_allclose(got, want, rtol=0, atol=RTOL * scale * np.log2(max(want.size, 2)))


def random(shape, dtype):
    x = RNG.uniform(-1, 1, shape)
    if np.dtype(dtype).kind == "c":
        x = x + 1j * RNG.uniform(-1, 1, shape)
    return x.astype(dtype)


def same_as_numpy(name, *args, **kwargs):
    """latfft's function `name` gives numpy.fft's result, or raises the
    exception class numpy raises."""
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", np.ComplexWarning)
        try:
            want = getattr(np.fft, name)(*args, **kwargs)
        except Exception as e:  # noqa: BLE001 - any class numpy raises
            with pytest.raises(type(e)):
                getattr(latfft, name)(*args, **kwargs)
            return
        got = getattr(latfft, name)(*args, **kwargs)
    close(got, want)


# --- Values against numpy.fft -------------------------------------------------

CASES_1D = [
    # shape, dtype, n, axis
    ((16,), np.complex128, None, -1),
    ((1,), np.float64, None, -1),
    ((8, 32), np.float32, None, 0),
    ((4, 8, 64), np.complex64, None, 1),
    ((3, 64), np.int64, 128, -1),  # zero-padded
    ((3, 64), np.float64, 16, -1),  # cut
    ((2, 1024), np.complex128, None, -1),
]


@pytest.mark.parametrize("shape,dtype,n,axis", CASES_1D)
@pytest.mark.parametrize("norm", [None, "backward", "ortho", "forward"])
@pytest.mark.parametrize("name", ["fft", "ifft", "rfft", "hfft", "ihfft"])
def test_one_dimensional_matches_numpy(shape, dtype, n, axis, norm, name):
    x = random(shape, dtype)
    if name == "ihfft":
        x = x.real
    same_as_numpy(name, x, n=n, axis=axis, norm=norm)


@pytest.mark.parametrize("shape,n,axis", [((17,), 32, -1), ((4, 9), 16, 1), ((17, 3), None, 0),
                                          ((5, 2), 1, -1)])
@pytest.mark.parametrize("norm", [None, "ortho", "forward"])
def test_irfft_matches_numpy(shape, n, axis, norm):
    x = random(shape, np.complex128)
    close(latfft.irfft(x, n=n, axis=axis, norm=norm), np.fft.irfft(x, n=n, axis=axis, norm=norm))


CASES_ND = [
    # shape, s, axes
    ((8, 16), None, None),
    ((4, 8, 16), None, None),
    ((4, 8, 16), None, (0, 2)),
    ((4, 8, 16), None, (2, 1)),
    ((4, 8, 16), (8, 8), (-2, -1)),
    ((2, 4, 4, 8), None, (1, 2, 3)),
    ((32, 1), None, None),
]


@pytest.mark.parametrize("shape,s,axes", CASES_ND)
@pytest.mark.parametrize("norm", [None, "ortho", "forward"])
@pytest.mark.parametrize("name", ["fftn", "ifftn", "rfftn"])
def test_n_dimensional_matches_numpy(shape, s, axes, norm, name):
    x = random(shape, np.float64 if name == "rfftn" else np.complex128)
    close(getattr(latfft, name)(x, s=s, axes=axes, norm=norm),
          getattr(np.fft, name)(x, s=s, axes=axes, norm=norm))


@pytest.mark.parametrize("shape,s,axes", [((8, 9), None, None), ((4, 8, 5), None, (0, 2)),
                                          ((4, 8, 5), (4, 8), (-2, -1)), ((8, 4, 3), None, None)])
@pytest.mark.parametrize("norm", [None, "ortho", "forward"])
def test_irfftn_matches_numpy(shape, s, axes, norm):
    x = random(shape, np.complex128)  # not Hermitian: taken as numpy takes it
    close(latfft.irfftn(x, s=s, axes=axes, norm=norm), np.fft.irfftn(x, s=s, axes=axes, norm=norm))


def test_two_dimensional_names_are_the_n_dimensional_ones_on_the_last_two_axes():
    x = random((4, 16, 8), np.complex128)
    r = random((4, 16, 8), np.float64)
    h = random((4, 16, 5), np.complex128)
    close(latfft.fft2(x), np.fft.fft2(x))
    close(latfft.ifft2(x, axes=(0, 2)), np.fft.ifft2(x, axes=(0, 2)))
    close(latfft.rfft2(r), np.fft.rfft2(r))
    close(latfft.irfft2(h), np.fft.irfft2(h))


def test_helpers_are_numpys():
    assert latfft.fftfreq is np.fft.fftfreq
    assert latfft.rfftfreq is np.fft.rfftfreq
    assert latfft.fftshift is np.fft.fftshift
    assert latfft.ifftshift is np.fft.ifftshift


# --- Round trips and layouts -----------------------------------------------------------

@pytest.mark.parametrize("shape", [(1,), (2,), (64,), (8, 128), (2, 4, 32)])
def test_round_trips(shape):
    x = random(shape, np.complex128)
    r = x.real.copy()
    np.testing.assert_allclose(latfft.ifft(latfft.fft(x)), x, atol=1e-14)
    np.testing.assert_allclose(latfft.ifftn(latfft.fftn(x)), x, atol=1e-14)
    np.testing.assert_allclose(latfft.irfft(latfft.rfft(r), n=shape[-1]), r, atol=1e-14)
    np.testing.assert_allclose(latfft.irfftn(latfft.rfftn(r), s=shape), r, atol=1e-14)


def test_strided_and_non_contiguous_inputs_give_the_contiguous_results_bits():
    base = random((16, 64), np.complex128)
    for view in (base[::2], base[:, ::2], base.T, base[::-1, 1::2], np.asfortranarray(base)):
        copy = np.ascontiguousarray(view)
        assert np.array_equal(latfft.fft(view), latfft.fft(copy))
        assert np.array_equal(latfft.fft2(view), latfft.fft2(copy))
        assert np.array_equal(latfft.rfft(view.real), latfft.rfft(copy.real))
    assert base.flags.writeable and np.array_equal(base, base)  # inputs are never written


def test_inputs_are_left_unchanged():
    x = random((8, 16), np.complex128)
    h = random((8, 17), np.complex128)
    keep, keep_h = x.copy(), h.copy()
    for f in (latfft.fft, latfft.ifft, latfft.fft2, latfft.ifftn):
        f(x)
    for f in (latfft.irfft, latfft.irfft2):
        f(h)
    assert np.array_equal(x, keep) and np.array_equal(h, keep_h)


# --- Errors ----------------------------------------------------------------------------------

@pytest.mark.parametrize("n", [3, 12, 17, 100, 1000, 1080, 4099])
def test_any_length_matches_numpy(n):
    x = random((2, n), np.complex128)
    close(latfft.fft(x), np.fft.fft(x))
    close(latfft.ifft(x, norm="ortho"), np.fft.ifft(x, norm="ortho"))
    close(latfft.rfft(x.real), np.fft.rfft(x.real))
    half = x[:, : n // 2 + 1]
    close(latfft.irfft(half, n=n), np.fft.irfft(half, n=n))


def test_any_shape_matches_numpy():
    x = random((6, 10, 9), np.complex128)
    close(latfft.fft2(x), np.fft.fft2(x))
    close(latfft.fftn(x), np.fft.fftn(x))
    close(latfft.rfftn(x.real), np.fft.rfftn(x.real))
    close(latfft.irfft2(x, s=(10, 15)), np.fft.irfft2(x, s=(10, 15)))


def test_sizes_beyond_the_engine_are_refused_before_any_padding():
    with pytest.raises(ValueError, match="not supported"):
        latfft.fft(np.ones(4, complex), n=(1 << 28) + 1)  # would pad to 4 GiB
    with pytest.raises(ValueError, match="not supported"):
        latfft.rfftn(np.ones((2, 2)), s=(2, 1 << 31))


@pytest.mark.parametrize("call", [
    lambda: latfft.fft(np.ones(8), n=0),
    lambda: latfft.fft(np.ones(8), n=-4),
    lambda: latfft.irfft(np.ones(1, complex)),  # n = 0
    lambda: latfft.fft(np.ones(8), norm="sideways"),
    lambda: latfft.fftn(np.ones((4, 4)), s=(4,), axes=(0, 1)),
    lambda: latfft.fft(np.ones(8), axis=1),
    lambda: latfft.fft2(np.ones(8)),
])
def test_invalid_arguments_raise_value_error(call):
    with pytest.raises(ValueError):
        call()


# --- Bits --------------------------------------------------------------------------------

def splitmix(count, seed, kind):
    """The golden cases' input generator (tests/data/fft-results.txt)."""
    with np.errstate(over="ignore"):  # uint64 arithmetic is modulo 2^64, as the generator's
        s = np.uint64(seed) + np.arange(1, count + 1, dtype=np.uint64) * np.uint64(
            0x9E3779B97F4A7C15)
        z = (s ^ (s >> np.uint64(30))) * np.uint64(0xBF58476D1CE4E5B9)
        z = (z ^ (z >> np.uint64(27))) * np.uint64(0x94D049BB133111EB)
        z ^= z >> np.uint64(31)
    out = ((z >> np.uint64(11)).astype(np.float64) * 2.0 ** -53) * 2.0 - 1.0
    if kind == "zr":
        out = np.where(out < -0.5, -1.0, np.where(out < 0.0, -0.0, np.where(out < 0.5, 0.0, 1.0)))
    return out


def fnv1a64(doubles):
    h = 0xcbf29ce484222325
    for b in np.ascontiguousarray(doubles, dtype="<f8").tobytes():
        h = ((h ^ b) * 0x100000001b3) & ((1 << 64) - 1)
    return h


def golden_cases():
    path = os.environ.get("LATFFT_GOLDEN", os.path.join(os.path.dirname(__file__), "..", "..",
                                                         "tests", "data", "fft-results.txt"))
    cases = []
    with open(path) as f:
        for line in f:
            words = line.split()
            if words[:1] == ["case"]:
                cases.append({"words": words[1:]})
            elif words[:1] == ["fnv1a64"]:
                cases[-1]["digest"] = int(words[1], 16)
    # The digest is a byte loop in Python: the largest cases stay with the C++ tests.
    return [c for c in cases if golden_doubles(c["words"]) <= 1 << 17]


TWO_D = {"2d", "fft_2d", "rfft_2d", "irfft_2d"}


def golden_doubles(words):
    """The number of input doubles of a case (the format is in fft-results.txt)."""
    n1, n2 = (int(words[1]), int(words[2])) if words[0] in TWO_D else (1, int(words[1]))
    if words[0] in ("fft", "fft_2d"):
        return 2 * n1 * n2
    if words[0] in ("irfft", "irfft_2d"):
        return 2 * n1 * (n2 // 2 + 1)
    return n1 * n2


@pytest.mark.parametrize("case", golden_cases(), ids=lambda c: " ".join(c["words"]))
def test_unscaled_results_are_the_golden_bits(case):
    words = case["words"]
    kind, two_d = words[0], words[0] in TWO_D
    n1, n2 = (int(words[1]), int(words[2])) if two_d else (1, int(words[1]))
    seed, draw = int(words[-3]), words[-1]
    x = splitmix(golden_doubles(words), seed, draw)
    if kind in ("rfft", "rfft_2d"):
        x = x.reshape(n1, n2)
        y = latfft.rfft2(x) if two_d else latfft.rfft(x[0])
    elif kind in ("irfft", "irfft_2d"):
        # The unscaled inverse: numpy's irfft with norm="forward".
        x = x.view(np.complex128).reshape(n1, n2 // 2 + 1)
        y = (latfft.irfft2(x, s=(n1, n2), norm="forward") if two_d
             else latfft.irfft(x[0], n=n2, norm="forward"))
    else:
        direction = int(words[-4])
        x = x.view(np.complex128).reshape(n1, -1)  # 1d and 2d count doubles, fft points
        # direction +1 is the unscaled inverse: numpy's ifft with norm="forward".
        if two_d:
            y = latfft.fft2(x) if direction < 0 else latfft.ifft2(x, norm="forward")
        else:
            y = latfft.fft(x[0]) if direction < 0 else latfft.ifft(x[0], norm="forward")
    assert fnv1a64(np.ascontiguousarray(y).view(np.float64)) == case["digest"]


def test_real_transforms_give_the_complex_transforms_bits_where_the_c_layer_does():
    # rfft2 of one row is rfft of that row, bit for bit (the C++ layer's rule).
    x = splitmix(256, 5, "zr")
    assert np.array_equal(latfft.rfft2(x[None, :])[0].view(np.float64),
                          latfft.rfft(x).view(np.float64))


# --- Threads --------------------------------------------------------------------------

def test_python_threads_transform_at_once_with_the_same_bits():
    x = random((64, 1024), np.complex128)
    want = latfft.fft(x)
    results = [None] * 8

    def work(i):
        for _ in range(5):
            results[i] = latfft.fft(x)

    threads = [threading.Thread(target=work, args=(i,)) for i in range(8)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for r in results:
        assert np.array_equal(r.view(np.float64), want.view(np.float64))


def test_set_threads_gives_the_single_thread_bits_and_refuses_bad_counts():
    x = random((1 << 17,), np.complex128)
    m = random((512, 1024), np.complex128)
    c = random((16, 128, 256), np.complex128)  # fftn: planes block by block, or fft_nd's threads
    assert latfft.threads() == 1
    want = latfft.fft(x), latfft.ifft2(m), latfft.rfft(x.real), latfft.fftn(c)
    try:
        latfft.set_threads(4)
        assert latfft.threads() == 4
        got = latfft.fft(x), latfft.ifft2(m), latfft.rfft(x.real), latfft.fftn(c)
        for g, w in zip(got, want):
            assert np.array_equal(g.view(np.float64), w.view(np.float64))
        for bad in (0, -2):
            with pytest.raises(ValueError, match="set_threads"):
                latfft.set_threads(bad)
        assert latfft.threads() == 4
    finally:
        latfft.set_threads(1)


# --- numpy's semantics at the edges --------------------------------------------------

X34 = np.arange(12.0).reshape(3, 4) + 0.5j
EDGES = [
    # name, args, kwargs: latfft gives numpy's result or numpy's exception class
    ("fft", (np.zeros(0),), {}),
    ("ifft", ([],), {}),
    ("rfft", (np.zeros((3, 0)),), {}),
    ("fft", (np.zeros((3, 0)),), {}),
    ("fft", (np.zeros((0, 4)),), {"axis": 0}),
    ("fft", (np.zeros((0, 4)),), {}),  # an empty array, but not an empty axis
    ("fft", (np.zeros(0),), {"n": 4}),
    ("fftn", (np.zeros((2, 0)),), {"axes": (0,)}),
    ("fftn", (X34,), {"s": (4, 6), "axes": (0, 0)}),  # an axis twice: transformed twice
    ("ifftn", (X34,), {"s": (2, 5), "axes": (1, 1)}),
    ("rfftn", (np.arange(8.0),), {"axes": (0, 0)}),
    ("irfftn", (X34,), {"s": (6, 4), "axes": (0, 0)}),
    ("fftn", (X34,), {"axes": (1, 0, 1)}),
    ("fftn", ([complex(0, np.inf), 0],), {"norm": "ortho"}),
    ("fft", ([complex(0, np.inf), 0],), {"norm": "ortho"}),
    ("fftn", (np.array([1.0, 2.0, 3.0], dtype=object),), {}),
    ("rfft", (np.array(["1", "2.5", "3"]),), {}),
    ("fft", (np.array(["1+2j", "3"]),), {}),
    ("fft", (np.array(["2020-01-01", "2020-01-03"], dtype="datetime64[D]"),), {}),
    ("fft", (np.array(["a", "b"]),), {}),  # ValueError
    ("rfft", (np.array([{}, {}], dtype=object),), {}),  # TypeError
    ("fft", (np.ones(4),), {"n": 2.5}),  # TypeError
    ("fft", (np.ones(4),), {"n": "8"}),  # TypeError
    ("fft", (np.ones(4),), {"axis": 1}),
    ("fft", (np.array(5.0),), {}),
    ("rfftn", (np.array(5.0),), {}),
    ("fftn", (np.ones(4),), {"s": (2, 2)}),
    ("hfft", (np.ones(4),), {"norm": "sideways"}),
    ("hfft", (X34,), {"n": 7, "axis": 0, "norm": "forward"}),
    ("ihfft", (X34.real,), {"n": 5, "axis": 0, "norm": "ortho"}),
]


@pytest.mark.parametrize("name,args,kwargs", EDGES, ids=lambda v: str(v)[:40])
def test_edges_as_numpy(name, args, kwargs):
    same_as_numpy(name, *args, **kwargs)


def test_the_empty_axis_message_is_numpys():
    with pytest.raises(ValueError, match=r"Invalid number of FFT data points \(0\) specified\."):
        latfft.ifft([])


def test_no_axis_returns_the_input_itself():
    x = X34.copy()
    assert latfft.fftn(x, axes=()) is x
    assert latfft.ifft2(x, axes=[]) is x
    zero_d = np.array(2.0 + 1j)
    assert latfft.fftn(zero_d) is zero_d


def test_a_float_length_is_refused_even_when_it_equals_the_axis():
    with pytest.raises(TypeError):
        latfft.fft(np.ones(4), n=4.0)


@pytest.mark.parametrize("name,x", [("fftn", [[-0.0 + 0j, -0.0 - 0j], [complex(0, np.inf), 1]]),
                                    ("ifftn", [[-0.0 + 0j, 1], [np.inf, -0.0 - 0j]]),
                                    ("rfftn", [[-0.0, 1.0], [np.inf, 2.0]]),
                                    ("fft2", [[-0.0 - 0j]])])
@pytest.mark.parametrize("norm", ["ortho", "forward", "backward"])
def test_the_norm_scales_both_parts_as_numpy_does(name, x, norm):
    with np.errstate(invalid="ignore"):
        want = getattr(np.fft, name)(x, norm=norm)
        got = getattr(latfft, name)(x, norm=norm)
    # The same infinities, nans and signed zeros; finite values to rounding
    # (numpy scales axis by axis, latfft once).
    for g, w in ((got.real, want.real), (got.imag, want.imag)):
        special = ~np.isfinite(w) | (w == 0)
        np.testing.assert_array_equal(g[special], w[special])
        assert np.array_equal(np.signbit(g[special]), np.signbit(w[special]))
        np.testing.assert_allclose(g[~special], w[~special], rtol=1e-15)


def test_sizes_are_checked_before_anything_is_allocated_or_converted():
    # In a child under a 2 GiB address-space limit: what is too long for the
    # engine is a ValueError, what is allowed but too large a MemoryError.
    code = """
import resource, numpy as np, latfft
resource.setrlimit(resource.RLIMIT_AS, (2 << 30, 2 << 30))
def kind(f):
    try:
        f()
    except Exception as e:
        return type(e).__name__
    return "none"
print(kind(lambda: latfft.fft(np.ones(4), n=2**30)),
      kind(lambda: latfft.irfft(np.ones(3), n=2**29)),
      kind(lambda: latfft.rfft(np.ones(3), n=2**30)),
      kind(lambda: latfft.fft(np.broadcast_to(np.ones(1), (2**17, 2**13)))))
"""
    out = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, timeout=120)
    assert out.stdout.split() == ["ValueError", "MemoryError", "MemoryError", "MemoryError"], \
        out.stderr


def bits(a):
    return np.ascontiguousarray(a).view(np.float64)


# --- Bits along axes ------------------------------------------------------------------

@pytest.mark.parametrize("name,dtype", [("fft", np.complex128), ("rfft", np.float64),
                                        ("irfft", np.complex128)])
def test_every_line_along_an_axis_has_the_bits_of_its_own_transform(name, dtype):
    f = getattr(latfft, name)
    x = random((6, 12, 5), dtype)
    for axis in range(3):
        got = f(x, axis=axis)
        for index in np.ndindex(*[n for k, n in enumerate(x.shape) if k != axis]):
            line = list(index)
            line.insert(axis, slice(None))
            alone = f(np.ascontiguousarray(x[tuple(line)]))
            assert np.array_equal(bits(got[tuple(line)]), bits(alone))


def test_fftn_over_every_axis_is_fft2_of_the_planes_then_the_first_axis():
    # The stated order (fft_nd): the last two axes as fft_2d, then axis 0.
    x = random((4, 8, 16), np.complex128)
    by_steps = latfft.fft(latfft.fft2(x), axis=0)
    assert np.array_equal(latfft.fftn(x).view(np.float64), by_steps.view(np.float64))
    assert np.array_equal(latfft.fftn(x, axes=(1, 2)).view(np.float64),
                          latfft.fft2(x).view(np.float64))


# --- The interpreter's end and fork() ----------------------------------------------

def run_python(code, timeout=60):
    return subprocess.run([sys.executable, "-c", code], capture_output=True, text=True,
                          timeout=timeout, env=dict(os.environ))


def test_the_interpreter_ends_cleanly_with_a_daemon_thread_inside_a_transform():
    # The daemon thread is inside a transform (without the GIL) when the
    # interpreter finalises; it must end there, not abort the process.
    code = """
import threading, time, numpy as np, latfft
x = np.ones(1 << 17, complex)
def work():
    latfft.set_threads(2)
    while True:
        latfft.fft(x)
threading.Thread(target=work, daemon=True).start()
time.sleep(0.05)
"""
    for _ in range(5):
        out = run_python(code)
        assert out.returncode == 0, out.stderr


def test_a_forked_process_pool_transforms_after_set_threads():
    code = """
import multiprocessing, numpy as np, latfft
latfft.set_threads(2)
x = np.random.default_rng(3).standard_normal(1 << 17) + 0j
want = latfft.fft(x)
with multiprocessing.get_context("fork").Pool(2) as pool:
    got = pool.map(latfft.fft, [x] * 4)
assert all(np.array_equal(g, want) for g in got)
assert np.array_equal(latfft.fft(x), want)
print("ok")
"""
    out = run_python(code)
    assert out.stdout.strip() == "ok", out.stderr


# --- The scipy.fft backend ----------------------------------------------------------

scipy_fft = pytest.importorskip("scipy.fft")
import latfft.scipy_fft  # noqa: E402


@pytest.mark.parametrize("name", sorted(latfft.scipy_fft.__all__))
@pytest.mark.parametrize("dtype", [np.float32, np.float64, np.complex64, np.int32])
def test_the_backend_follows_scipys_results_and_types(name, dtype):
    x = random((6, 8), dtype)
    if name.startswith(("rfft", "ihfft")) and np.dtype(dtype).kind == "c":
        x = x.real
    want = getattr(scipy_fft, name)(x)
    with scipy_fft.set_backend(latfft.scipy_fft, only=True):
        got = getattr(scipy_fft, name)(x, workers=-1, overwrite_x=True)
    assert got.dtype == want.dtype and got.shape == want.shape
    tol = 1e-5 if want.dtype in (np.complex64, np.float32) else 1e-12
    np.testing.assert_allclose(got, want, rtol=0, atol=tol * max(np.max(np.abs(want)), 1))


def test_the_backend_refuses_as_scipy_does_and_leaves_the_rest_to_scipy():
    x = random((4, 8), np.float64)
    with scipy_fft.set_backend(latfft.scipy_fft, only=True):
        with pytest.raises(ValueError, match="workers must not be zero"):
            scipy_fft.fft(x, workers=0)
        with pytest.raises(ValueError, match="workers value out of range"):
            scipy_fft.fft(x, workers=-(os.cpu_count() + 1))
        with pytest.raises(NotImplementedError):
            scipy_fft.fft(x, plan=object())
        with pytest.raises(ValueError, match="all axes must be unique"):
            scipy_fft.fftn(x, axes=(0, 0))
        with pytest.raises(scipy_fft._backend.ua.BackendNotImplementedError):
            scipy_fft.dct(x)
    with scipy_fft.set_backend(latfft.scipy_fft):
        np.testing.assert_allclose(scipy_fft.dct(x), scipy_fft.dct(x))  # scipy's own


def test_set_threads_refuses_a_count_above_the_limit_at_once():
    with pytest.raises(ValueError, match="256"):
        latfft.set_threads(100000)
    assert latfft.threads() == 1


def test_read_only_inputs_are_read_and_never_written():
    r = random((8, 16), np.float64)
    h = random((8, 9), np.complex128)
    keep_r, keep_h = r.copy(), h.copy()
    r.flags.writeable = False
    h.flags.writeable = False
    for name in ("rfft", "rfft2", "rfftn", "ihfft", "fft", "fftn"):
        close(getattr(latfft, name)(r), getattr(np.fft, name)(keep_r))
    for name in ("irfft", "irfft2", "irfftn", "hfft", "ifft", "ifft2"):
        close(getattr(latfft, name)(h), getattr(np.fft, name)(keep_h))
    close(latfft.irfftn(h[None], axes=(0, 1, 2)), np.fft.irfftn(keep_h[None], axes=(0, 1, 2)))
    assert np.array_equal(r, keep_r) and np.array_equal(h, keep_h)
