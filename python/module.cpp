// The compiled core of the latfft Python package. numpy.fft's semantics live
// here, once, for every function of latfft and latfft.scipy_fft: the lengths
// and axes of a transform (numpy's _cook_nd_args), zero-padding and cutting,
// the order in which axes are transformed, the size limits (limits.hpp, the
// C++ layer's), the empty-axis error and the norm. The Python files only
// parse arguments.
//
// A transform is numpy's sequence of 1D steps: fftn transforms the last
// listed axis first, then backwards; rfftn the last listed axis (real to
// half spectrum) first, then the others forwards; irfftn the others forwards,
// then the last (half spectrum to real). An axis listed twice is transformed
// twice, refitted to its new length in between, as numpy does. The results
// are the C++ layer's bits (then scaled once, by a real factor on both
// parts, as numpy's pocketfft scales):
//   - each 1D step along any axis: fft_axis (each line the bits of fft of
//     that line), or rfft / irfft of each line;
//   - distinct axes whose last two are the array's last two, in order:
//     fft_2d (rfft_2d, irfft_2d) of every plane over those two, the other
//     axes by fft_axis, in the order of fft_nd (rfft_nd, irfft_nd); over
//     every axis of an array of rank 2 to 8, the bits of fft_nd (rfft_nd,
//     irfft_nd) themselves;
//   - hfft is irfft of the conjugated input, ihfft the conjugate of rfft.
// Zero-padding and cutting are done for every axis at once, before the
// first transform; numpy pads each axis just before its own transform, which
// differs at most in the sign of a zero.
//
// Each Python thread has its own workspace; the GIL is released while a
// transform runs, so that Python threads transform at the same time.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <unistd.h>

#include <cxxabi.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstring>
#include <exception>
#include <numeric>
#include <span>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "fft/limits.hpp"
#include "fft/nd.hpp"
#include "fft/real_fft.hpp"
#include "fft/workspace.hpp"

namespace py = pybind11;

namespace {

using C = std::complex<double>;
using Shape = std::vector<std::size_t>;

// The transforms, as numpy and scipy name them.
enum class Kind { fft, ifft, rfft, irfft, hfft, ihfft };

// What one step does along its axis.
enum class Op { c2c, r2c, c2r };

struct Step {
    std::size_t axis;
    std::size_t n;  // the transform's length (the real length for r2c and c2r)
    Op op;
};

// The workspace of the calling Python thread: `threads` 0 is the one that
// latfft.set_threads configures; any other count (scipy's workers=) is
// another workspace, kept at the count of its last call.
latfft::FftWorkspace& workspace(int threads)
{
    thread_local latfft::FftWorkspace own;
    if (threads == 0) {
        return own;
    }
    thread_local latfft::FftWorkspace per_call;
    if (per_call.threads() != threads) {
        per_call.set_threads(threads);
    }
    return per_call;
}

// The calling thread stops here for good: the interpreter is finalising
// and this (daemon) thread may not take the GIL back. CPython would end it
// with pthread_exit, whose unwinding would run the destructors of the Python
// objects on its stack without the GIL (a crash), or abort in a noexcept
// destructor such as gil_scoped_release's. It sleeps until the process ends.
[[noreturn]] void stay_out_of_the_finalising_interpreter()
{
    for (;;) {
        pause();
    }
}

// Runs `work` (which makes no Python call) without the GIL, and takes the
// GIL back in ordinary code, not in a destructor. A daemon thread that
// comes back while the interpreter finalises never returns into it
// (pybind11's gil_scoped_release::disarm with a _Py_IsFinalizing check is
// the same idea; the forced unwinding caught here closes the window between
// that check and PyEval_RestoreThread).
template <class Work>
void without_gil(Work&& work)
{
    std::exception_ptr error;
    PyThreadState* state = PyEval_SaveThread();
    try {
        work();
    } catch (...) {
        error = std::current_exception();
    }
    if (_Py_IsFinalizing()) {
        stay_out_of_the_finalising_interpreter();
    }
    try {
        PyEval_RestoreThread(state);
    } catch (abi::__forced_unwind&) {
        stay_out_of_the_finalising_interpreter();
    }
    if (error) {
        std::rethrow_exception(error);
    }
}

const py::module_& numpy()
{
    // Never destroyed: it would outlive the interpreter.
    static const auto* np = new py::module_(py::module_::import("numpy"));
    return *np;
}

[[noreturn]] void raise(PyObject* type, const std::string& message)
{
    PyErr_SetString(type, message.c_str());
    throw py::error_already_set();
}

long long as_integer(py::handle v)
{
    const py::object index = py::reinterpret_steal<py::object>(PyNumber_Index(v.ptr()));
    if (!index) {
        throw py::error_already_set();  // numpy's TypeError for 2.5, '8', ...
    }
    int overflow = 0;
    const long long x = PyLong_AsLongLongAndOverflow(index.ptr(), &overflow);
    if (x == -1 && PyErr_Occurred()) {
        throw py::error_already_set();
    }
    if (overflow != 0) {
        raise(PyExc_ValueError, "latfft: size " + py::str(index).cast<std::string>() +
                                    " is not supported (1 to 2^28, or a power of two up to 2^29)");
    }
    return x;
}

// numpy's normalize_axis_index: AxisError (a ValueError and an IndexError).
std::size_t normalized_axis(long long axis, std::size_t ndim)
{
    const auto d = static_cast<long long>(ndim);
    if (axis < -d || axis >= d) {
        const py::object error = numpy().attr("AxisError")(axis, d);
        PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error.ptr())), error.ptr());
        throw py::error_already_set();
    }
    return static_cast<std::size_t>(axis < 0 ? axis + d : axis);
}

// numpy's _cook_nd_args (and, for one axis, the n and axis of fft):
// `s` and `axes` None or sequences; the axes in range, the lengths as given.
struct Cooked {
    std::vector<std::size_t> axes;
    std::vector<long long> lengths;
};

Cooked cook(const py::array& a, const py::object& s, const py::object& axes, bool inverse_real)
{
    const auto ndim = static_cast<std::size_t>(a.ndim());
    std::vector<long long> listed, lengths;
    if (!axes.is_none()) {
        for (const py::handle v : axes) {
            listed.push_back(as_integer(v));
        }
    }
    if (!s.is_none()) {
        for (const py::handle v : s) {
            lengths.push_back(as_integer(v));
        }
    }
    if (axes.is_none()) {
        const auto count = static_cast<long long>(s.is_none() ? ndim : lengths.size());
        for (long long i = -count; i < 0; ++i) {
            listed.push_back(i);
        }
    }
    Cooked c;
    for (const long long ax : listed) {
        c.axes.push_back(normalized_axis(ax, ndim));
    }
    if (s.is_none()) {
        for (const std::size_t ax : c.axes) {
            lengths.push_back(static_cast<long long>(a.shape(static_cast<py::ssize_t>(ax))));
        }
        if (inverse_real && !c.axes.empty()) {
            lengths.back() = (lengths.back() - 1) * 2;
        }
    }
    if (lengths.size() != c.axes.size()) {
        raise(PyExc_ValueError, "Shape and axes have different lengths.");
    }
    c.lengths = std::move(lengths);
    return c;
}

// numpy's order of the 1D steps.
std::vector<Step> steps_of(Kind kind, const Cooked& c)
{
    const std::size_t d = c.axes.size();
    std::vector<Step> steps;
    const auto step = [&](std::size_t i, Op op) {
        const long long n = c.lengths[i];
        if (n < 1) {
            raise(PyExc_ValueError,
                  "Invalid number of FFT data points (" + std::to_string(n) + ") specified.");
        }
        const auto len = static_cast<std::size_t>(n);
        if (!latfft::supported_length(len, op == Op::c2c ? latfft::power_of_two_limit
                                                         : latfft::real_power_of_two_limit)) {
            raise(PyExc_ValueError, "latfft: size " + std::to_string(n) +
                                        " is not supported (1 to 2^28, or a power of two up to " +
                                        (op == Op::c2c ? "2^29)" : "2^30 for a real length)"));
        }
        steps.push_back({c.axes[i], len, op});
    };
    switch (kind) {
    case Kind::fft:
    case Kind::ifft:
        for (std::size_t i = d; i-- > 0;) {
            step(i, Op::c2c);
        }
        break;
    case Kind::rfft:
    case Kind::ihfft:
        step(d - 1, Op::r2c);
        for (std::size_t i = 0; i + 1 < d; ++i) {
            step(i, Op::c2c);
        }
        break;
    case Kind::irfft:
    case Kind::hfft:
        for (std::size_t i = 0; i + 1 < d; ++i) {
            step(i, Op::c2c);
        }
        step(d - 1, Op::c2r);
        break;
    }
    return steps;
}

// numpy's norm argument as the one real factor of the whole transform.
// hfft and ihfft are numpy's irfft and rfft with the norm swapped: hfft
// scales as a forward transform, ihfft as a backward one.
double norm_factor(const py::object& norm, Kind kind, const std::vector<Step>& steps)
{
    enum { backward_norm, ortho_norm, forward_norm } mode = backward_norm;
    if (!norm.is_none()) {
        const std::string text = py::str(norm);
        if (py::isinstance<py::str>(norm) && text == "backward") {
            mode = backward_norm;
        } else if (py::isinstance<py::str>(norm) && text == "ortho") {
            mode = ortho_norm;
        } else if (py::isinstance<py::str>(norm) && text == "forward") {
            mode = forward_norm;
        } else {
            raise(PyExc_ValueError, "Invalid norm value " + text +
                                        "; should be \"backward\", \"ortho\" or \"forward\".");
        }
    }
    double points = 1.0;
    for (const Step& s : steps) {
        points *= static_cast<double>(s.n);
    }
    const bool forward_scaling = kind == Kind::fft || kind == Kind::rfft || kind == Kind::hfft;
    switch (mode) {
    case ortho_norm: return 1.0 / std::sqrt(points);
    case forward_norm: return forward_scaling ? 1.0 / points : 1.0;
    case backward_norm: break;
    }
    return forward_scaling ? 1.0 : 1.0 / points;
}

std::size_t product(const Shape& shape, std::size_t from, std::size_t to)
{
    return std::accumulate(shape.begin() + static_cast<std::ptrdiff_t>(from),
                           shape.begin() + static_cast<std::ptrdiff_t>(to), std::size_t{1},
                           std::multiplies<>());
}

std::size_t product(const Shape& shape) { return product(shape, 0, shape.size()); }

// A C-contiguous numpy array of `shape` and its data.
template <class T>
struct Buffer {
    py::array_t<T> array;
    Shape shape;
    T* data() { return array.mutable_data(); }
    const T* cdata() const { return array.data(); }
};

template <class T>
Buffer<T> make_buffer(const Shape& shape)
{
    std::vector<py::ssize_t> dims(shape.begin(), shape.end());
    return {py::array_t<T>(dims), shape};  // numpy's MemoryError if it cannot
}

// Copies the leading block min(from, to) of the strided array `src` (of
// shape `from`, byte strides `strides`) into the C-contiguous `dst` of shape
// `to`, whose other values are zeros: numpy's cutting and zero-padding.
template <class T>
void fit_copy(const char* src, const Shape& from, const std::vector<py::ssize_t>& strides, T* dst,
              const Shape& to)
{
    const std::size_t nd = to.size();
    Shape common(nd);
    bool padded = false;
    for (std::size_t k = 0; k < nd; ++k) {
        common[k] = std::min(from[k], to[k]);
        padded = padded || common[k] < to[k];
    }
    if (padded) {
        std::fill_n(dst, product(to), T{});
    }
    if (product(common) == 0) {
        return;
    }
    if (nd == 0) {
        std::memcpy(dst, src, sizeof(T));
        return;
    }
    // Visit the rows of `common` (all axes but the last) in order.
    std::vector<std::size_t> index(nd, 0);
    const std::size_t row = common[nd - 1];
    const py::ssize_t step = strides[nd - 1];
    for (;;) {
        const char* s = src;
        std::size_t offset = 0;
        for (std::size_t k = 0; k + 1 < nd; ++k) {
            s += static_cast<py::ssize_t>(index[k]) * strides[k];
            offset = offset * to[k] + index[k];
        }
        T* d = dst + offset * to[nd - 1];
        if (step == static_cast<py::ssize_t>(sizeof(T))) {
            std::memcpy(d, s, row * sizeof(T));
        } else {
            for (std::size_t j = 0; j < row; ++j) {
                std::memcpy(d + j, s + static_cast<py::ssize_t>(j) * step, sizeof(T));
            }
        }
        std::size_t k = nd - 1;
        while (k-- > 0) {
            if (++index[k] < common[k]) {
                break;
            }
            index[k] = 0;
        }
        if (k == static_cast<std::size_t>(-1)) {
            return;
        }
    }
}

// A copy of a few points costs less than giving the GIL away and taking it
// back (transforms always release it).
template <class Copy>
void copy_with_gil_released_if_long(std::size_t points, Copy&& copy)
{
    constexpr std::size_t long_copy = std::size_t{1} << 14;
    if (points < long_copy) {
        copy();
    } else {
        without_gil(copy);
    }
}

std::vector<py::ssize_t> byte_strides(const py::array& a)
{
    return {a.strides(), a.strides() + a.ndim()};
}

// The input as T (numpy's forced cast, as its pocketfft converts: object
// arrays of numbers, numeric strings, datetime64 ...), cut and zero-padded
// to `to`. Only the part that is kept is converted, and the sizes are
// checked before anything is allocated. With `read_only` (the transform only
// reads it), an input that is already an aligned C-contiguous array of T of
// that shape is used as it is (through cdata() only: it may not be writable).
// With `first` (a callable, not nullptr), the copy goes in blocks along axis
// 0, and first(block, block_shape) transforms each block right after its
// copy, while it is in the cache (without the GIL).
// Whether `a` is already an aligned C-contiguous array of T of shape `to`,
// which a transform can read as it is.
template <class T>
bool usable_as_is(const py::array& a, const Shape& to)
{
    constexpr int usable = static_cast<int>(py::array::c_style) |
                           static_cast<int>(py::detail::npy_api::NPY_ARRAY_ALIGNED_);
    if (static_cast<std::size_t>(a.ndim()) != to.size() || !py::isinstance<py::array_t<T>>(a) ||
        (a.flags() & usable) != usable) {
        return false;
    }
    for (std::size_t k = 0; k < to.size(); ++k) {
        if (static_cast<std::size_t>(a.shape(static_cast<py::ssize_t>(k))) != to[k]) {
            return false;
        }
    }
    return true;
}

template <class T, class First = std::nullptr_t>
Buffer<T> fitted_input(const py::array& a, const Shape& to, bool read_only = false,
                       First first = nullptr)
{
    const std::size_t nd = to.size();
    Shape from(nd);
    bool cutting = false;
    for (std::size_t k = 0; k < nd; ++k) {
        from[k] = static_cast<std::size_t>(a.shape(static_cast<py::ssize_t>(k)));
        cutting = cutting || to[k] < from[k];
    }
    py::array view = a;
    if (cutting) {
        py::tuple cut(nd);
        for (std::size_t k = 0; k < nd; ++k) {
            cut[k] = py::slice(0, static_cast<py::ssize_t>(std::min(from[k], to[k])), 1);
        }
        view = a[cut];
    }
    if (read_only && !cutting && usable_as_is<T>(view, to)) {
        return {py::array_t<T>(view), to};
    }
    if (!py::isinstance<py::array_t<T>>(view)) {
        view = py::array_t<T, py::array::forcecast>(view);
    }
    for (std::size_t k = 0; k < nd; ++k) {
        from[k] = static_cast<std::size_t>(view.shape(static_cast<py::ssize_t>(k)));
    }
    Buffer<T> out = make_buffer<T>(to);
    const auto* src = static_cast<const char*>(view.data());
    const auto strides = byte_strides(view);
    T* dst = out.data();
    if constexpr (std::is_null_pointer_v<First>) {
        copy_with_gil_released_if_long(product(to), [&] { fit_copy(src, from, strides, dst, to); });
    } else if (product(to) == 0) {
        return out;  // nothing to copy or transform
    } else {
        // Blocks of about 2^14 points (256 KiB of complex points).
        const std::size_t row = product(to, 1, nd);
        const std::size_t block = std::max<std::size_t>(1, (std::size_t{1} << 14) / row);
        without_gil([&] {
            for (std::size_t i0 = 0; i0 < to[0]; i0 += block) {
                Shape sub_to = to, sub_from = from;
                sub_to[0] = std::min(to[0], i0 + block) - i0;
                sub_from[0] = from[0] > i0 ? std::min(from[0] - i0, sub_to[0]) : 0;
                const char* sub_src =
                    sub_from[0] > 0 ? src + static_cast<py::ssize_t>(i0) * strides[0] : src;
                fit_copy(sub_src, sub_from, strides, dst + i0 * row, sub_to);
                first(dst + i0 * row, sub_to);
            }
        });
    }
    return out;
}

// The buffer cut or zero-padded to `length` along `axis` (a repeated axis).
template <class T>
void refit(Buffer<T>& b, std::size_t axis, std::size_t length)
{
    Shape to = b.shape;
    to[axis] = length;
    Buffer<T> out = make_buffer<T>(to);
    const auto strides = byte_strides(b.array);
    const auto* src = reinterpret_cast<const char*>(b.data());
    T* dst = out.data();
    copy_with_gil_released_if_long(product(to), [&] { fit_copy(src, b.shape, strides, dst, to); });
    b = std::move(out);
}

// Lines along `axis` of a row-major shape: `outer` blocks of `n` points at
// stride `inner`.
struct Lines {
    std::size_t outer, n, inner;
};

Lines lines_of(const Shape& shape, std::size_t axis)
{
    return {product(shape, 0, axis), shape[axis], product(shape, axis + 1, shape.size())};
}

// A few contiguous lines (one, for a 1D array) fill few of fft_axis's
// vector lanes: c2c_axis gives them to fft one by one, whose bits fft_axis
// promises anyway.
constexpr std::size_t few_lines = 8;

bool few_contiguous_lines(const Lines& l) { return l.inner == 1 && l.outer < few_lines; }

void c2c_axis(C* x, const Shape& shape, std::size_t axis, int direction, latfft::FftWorkspace& ws)
{
    const Lines l = lines_of(shape, axis);
    if (few_contiguous_lines(l)) {
        for (std::size_t o = 0; o < l.outer; ++o) {
            latfft::fft(std::span<C>(x + o * l.n, l.n), direction, ws);
        }
        return;
    }
    const std::size_t collapsed[] = {l.outer, l.n, l.inner};
    latfft::fft_axis(std::span<C>(x, l.outer * l.n * l.inner), collapsed, 1, direction, ws);
}

// Real lines of length n into half spectra (h = n/2 + 1 points) along an
// axis, or back: each line gathered into a scratch line, transformed by rfft
// or irfft and scattered.
void r2c_axis(const double* x, const Shape& shape, std::size_t axis, C* y, latfft::FftWorkspace& ws)
{
    const Lines l = lines_of(shape, axis);
    const std::size_t h = l.n / 2 + 1;
    if (l.inner == 1) {
        for (std::size_t o = 0; o < l.outer; ++o) {
            latfft::rfft(std::span<const double>(x + o * l.n, l.n), std::span<C>(y + o * h, h), ws);
        }
        return;
    }
    std::vector<double> line(l.n);
    std::vector<C> half(h);
    for (std::size_t o = 0; o < l.outer; ++o) {
        for (std::size_t i = 0; i < l.inner; ++i) {
            const double* in = x + o * l.n * l.inner + i;
            for (std::size_t j = 0; j < l.n; ++j) {
                line[j] = in[j * l.inner];
            }
            latfft::rfft(line, half, ws);
            C* out = y + o * h * l.inner + i;
            for (std::size_t k = 0; k < h; ++k) {
                out[k * l.inner] = half[k];
            }
        }
    }
}

// `shape` is the real one; x holds its half spectra along `axis`.
void c2r_axis(const C* x, const Shape& shape, std::size_t axis, double* y, latfft::FftWorkspace& ws)
{
    const Lines l = lines_of(shape, axis);
    const std::size_t h = l.n / 2 + 1;
    if (l.inner == 1) {
        for (std::size_t o = 0; o < l.outer; ++o) {
            latfft::irfft(std::span<const C>(x + o * h, h), std::span<double>(y + o * l.n, l.n),
                          ws);
        }
        return;
    }
    std::vector<C> half(h);
    std::vector<double> line(l.n);
    for (std::size_t o = 0; o < l.outer; ++o) {
        for (std::size_t i = 0; i < l.inner; ++i) {
            const C* in = x + o * h * l.inner + i;
            for (std::size_t k = 0; k < h; ++k) {
                half[k] = in[k * l.inner];
            }
            latfft::irfft(half, line, ws);
            double* out = y + o * l.n * l.inner + i;
            for (std::size_t j = 0; j < l.n; ++j) {
                out[j * l.inner] = line[j];
            }
        }
    }
}

// Every plane over the last two axes, by `transform(plane_in, plane_out)`.
template <class In, class Out, class Transform>
void each_plane(In* x, std::size_t in_plane, Out* y, std::size_t out_plane, std::size_t planes,
                Transform transform)
{
    for (std::size_t p = 0; p < planes; ++p) {
        transform(x + p * in_plane, y + p * out_plane);
    }
}

// Whether `axes` are distinct and end with the array's last two, in order
// (the 2D and ND entries apply), and whether they are every axis in order.
struct Fusion {
    bool planes = false, every_axis = false;
};

Fusion fusion_of(const std::vector<std::size_t>& axes, std::size_t ndim)
{
    std::vector<std::size_t> sorted = axes;
    std::sort(sorted.begin(), sorted.end());
    const bool distinct = std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end();
    Fusion f;
    const std::size_t d = axes.size();
    f.planes = distinct && d >= 2 && axes[d - 1] == ndim - 1 && axes[d - 2] == ndim - 2;
    f.every_axis = f.planes && d == ndim && ndim <= latfft::max_rank &&
                   std::is_sorted(axes.begin(), axes.end());
    return f;
}

void scale(double* v, std::size_t count, double factor, bool negate_odd)
{
    if (factor == 1.0 && !negate_odd) {
        return;
    }
    for (std::size_t i = 0; i < count; i += 2) {
        v[i] *= factor;
    }
    const double odd = negate_odd ? -factor : factor;
    for (std::size_t i = 1; i < count; i += 2) {
        v[i] *= odd;
    }
}

// One complex step of the step-by-step path: the buffer refitted to the
// step's length where an earlier step changed it, then the lines along its
// axis.
void c2c_step(Buffer<C>& b, const Step& st, int direction, latfft::FftWorkspace& ws)
{
    if (b.shape[st.axis] != st.n) {
        refit(b, st.axis, st.n);
    }
    C* x = b.data();
    const std::size_t count = product(b.shape);
    without_gil([&] {
        if (count > 0) {
            c2c_axis(x, b.shape, st.axis, direction, ws);
        }
    });
}

// The norm's factor on both parts, and the conjugate with `conjugate`.
py::array scaled(Buffer<C>& b, double factor, bool conjugate)
{
    C* x = b.data();
    const std::size_t count = product(b.shape);
    without_gil([&] { scale(reinterpret_cast<double*>(x), 2 * count, factor, conjugate); });
    return b.array;
}

// Lines along the last axis of at most this many points are read by
// fft_axis from the input where it is, into the output: lines of up to 32
// points through its vector batches, in registers; longer ones each copied
// into the output and transformed there while in the L1 cache. Both beat a
// copy of the input in blocks and a pass over each block ((100000, 16):
// 0.82 of numpy's time to 0.45; (10000, 64): 0.71 to 0.52). At 1024
// points the two ways are even.
constexpr std::size_t read_in_place_max = 512;

// Complex to complex over distinct axes (fft, ifft: all in one direction).
// When the first transform is along the last axis, or over the planes of the
// last two (rank 3 and more), each block of the input is transformed right
// after its copy (fitted_input); then the other steps on the whole array.
py::array c2c_distinct(const py::array& a, const Shape& fitted, const std::vector<Step>& steps,
                       const Fusion& f, int direction, double factor, latfft::FftWorkspace& ws)
{
    const std::size_t nd = fitted.size();
    std::size_t done = 0;  // the steps the blocks take
    Buffer<C> b;
    // fft_nd's stated order is the planes' then the axes', so that the planes
    // may go block by block; on several threads fft_nd shares planes itself.
    const bool planes = f.planes && nd >= 3 && !(f.every_axis && ws.threads() > 1);
    if (planes) {
        done = 2;
        b = fitted_input<C>(a, fitted, false, [&](C* x, const Shape& shape) {
            const std::size_t rows = shape[nd - 2], cols = shape[nd - 1];
            each_plane(x, rows * cols, x, 0, product(shape) / (rows * cols), [&](C* p, C*) {
                latfft::fft_2d(std::span<C>(p, rows * cols), rows, cols, direction, ws);
            });
        });
    } else if (!f.planes && nd >= 2 &&
               (steps[0].axis != nd - 1 || fitted[nd - 1] <= read_in_place_max) &&
               usable_as_is<C>(a, fitted)) {
        // A first step along another axis, or along the last one with
        // lines of at most read_in_place_max points, reads the input where
        // it is and writes the output: no copy of the input. (Longer lines
        // along the last axis take the copy in blocks below, each block
        // transformed while it is in the cache.)
        done = 1;
        b = make_buffer<C>(fitted);
        const Lines l = lines_of(fitted, steps[0].axis);
        const std::size_t collapsed[] = {l.outer, l.n, l.inner};
        const std::size_t count = l.outer * l.n * l.inner;
        const auto* in = static_cast<const C*>(a.data());
        C* out = b.data();
        without_gil([&] {
            latfft::fft_axis(std::span<const C>(in, count), std::span<C>(out, count), collapsed, 1,
                             direction, ws);
        });
    } else if (!f.planes && nd >= 2 && steps[0].axis == nd - 1) {
        done = 1;
        b = fitted_input<C>(a, fitted, false, [&](C* x, const Shape& shape) {
            c2c_axis(x, shape, nd - 1, direction, ws);
        });
    } else {
        b = fitted_input<C>(a, fitted);
    }
    C* x = b.data();
    const std::size_t count = product(b.shape);
    without_gil([&] {
        if (count == 0) {
            return;
        }
        if (done == 0 && f.every_axis) {
            latfft::fft_nd(std::span<C>(x, count), b.shape, direction, ws);
        } else if (done == 0 && f.planes) {
            const std::size_t rows = b.shape[nd - 2], cols = b.shape[nd - 1];
            each_plane(x, rows * cols, x, 0, count / (rows * cols), [&](C* p, C*) {
                latfft::fft_2d(std::span<C>(p, rows * cols), rows, cols, direction, ws);
            });
            done = 2;
        }
        if (!(f.every_axis && done == 0)) {
            for (std::size_t i = done; i < steps.size(); ++i) {
                c2c_axis(x, b.shape, steps[i].axis, direction, ws);
            }
        }
        scale(reinterpret_cast<double*>(x), 2 * count, factor, false);
    });
    return std::move(b.array);
}

py::array transform(Kind kind, const py::object& input, const py::object& s, const py::object& axes,
                    const py::object& norm, int threads)
{
    // numpy.asarray(input), without the call for an ndarray itself.
    static PyTypeObject* const ndarray =
        reinterpret_cast<PyTypeObject*>(numpy().attr("ndarray").ptr());
    const py::array a = Py_TYPE(input.ptr()) == ndarray ? py::reinterpret_borrow<py::array>(input)
                                                        : py::array(numpy().attr("asarray")(input));
    const bool c2r_kind = kind == Kind::irfft || kind == Kind::hfft;
    const bool r2c_kind = kind == Kind::rfft || kind == Kind::ihfft;
    const Cooked cooked = cook(a, s, axes, c2r_kind);
    if (cooked.axes.empty()) {
        if (r2c_kind || c2r_kind) {
            raise(PyExc_IndexError, "latfft: a real transform needs at least one axis");
        }
        return a;  // numpy returns fftn's input as it is when there is no axis
    }
    const std::vector<Step> steps = steps_of(kind, cooked);
    const double factor = norm_factor(norm, kind, steps);
    latfft::FftWorkspace& ws = workspace(threads);
    const std::size_t nd = static_cast<std::size_t>(a.ndim());

    // Every axis cut or padded once, to the length its first step reads.
    Shape fitted(a.shape(), a.shape() + nd);
    std::vector<bool> seen(nd, false);
    bool repeated = false;
    for (const Step& st : steps) {
        repeated = repeated || seen[st.axis];
        if (!seen[st.axis]) {
            fitted[st.axis] = st.op == Op::c2r ? st.n / 2 + 1 : st.n;
            seen[st.axis] = true;
        }
    }
    const Fusion fusion = repeated ? Fusion{} : fusion_of(cooked.axes, nd);
    const int direction = kind == Kind::fft || kind == Kind::rfft || kind == Kind::ihfft
                              ? latfft::forward
                              : latfft::backward;

    if (!r2c_kind && !c2r_kind) {
        if (!repeated) {
            return c2c_distinct(a, fitted, steps, fusion, direction, factor, ws);
        }
        Buffer<C> b = fitted_input<C>(a, fitted);
        for (const Step& st : steps) {
            c2c_step(b, st, direction, ws);
        }
        return scaled(b, factor, false);
    }

    if (r2c_kind) {
        // rfft, ihfft: the real step first, then the complex ones forward.
        Buffer<double> r = fitted_input<double>(a, fitted, true);
        Shape half = r.shape;
        const std::size_t last = steps[0].axis;
        half[last] = r.shape[last] / 2 + 1;
        Buffer<C> b = make_buffer<C>(half);
        const double* x = r.cdata();
        C* y = b.data();
        const std::size_t real_count = product(r.shape);
        if (fusion.every_axis || (fusion.planes && !repeated)) {
            without_gil([&] {
                if (real_count == 0) {
                    return;
                }
                if (fusion.every_axis) {
                    latfft::rfft_nd(std::span<const double>(x, real_count),
                                    std::span<C>(y, product(half)), r.shape, ws);
                    return;
                }
                const std::size_t rows = r.shape[nd - 2], cols = r.shape[nd - 1];
                const std::size_t h = cols / 2 + 1;
                each_plane(x, rows * cols, y, rows * h, real_count / (rows * cols),
                           [&](const double* p, C* q) {
                               latfft::rfft_2d(std::span<const double>(p, rows * cols), rows, cols,
                                               std::span<C>(q, rows * h), ws);
                           });
                // The other axes in fft_nd's order (rfft_nd's, from the last).
                for (std::size_t i = steps.size() - 1; i-- > 1;) {
                    c2c_axis(y, half, steps[i].axis, latfft::forward, ws);
                }
            });
        } else {
            without_gil([&] {
                if (real_count > 0) {
                    r2c_axis(x, r.shape, last, y, ws);
                }
            });
            for (std::size_t i = 1; i < steps.size(); ++i) {
                c2c_step(b, steps[i], latfft::forward, ws);
            }
        }
        return scaled(b, factor, kind == Kind::ihfft);
    }

    // irfft, hfft: the complex steps backward, then the real one. irfft over
    // one axis or over the planes' two only reads its input.
    const bool fused = fusion.every_axis || (fusion.planes && !repeated);
    const bool read_only = kind == Kind::irfft && !repeated &&
                           (steps.size() == 1 || fusion.every_axis || (fused && steps.size() == 2));
    Buffer<C> b = fitted_input<C>(a, fitted, read_only);
    if (kind == Kind::hfft) {
        scaled(b, 1.0, true);  // the conjugate of the input
    }
    const Step& last = steps.back();
    Shape real_shape = b.shape;
    real_shape[last.axis] = last.n;
    if (fused) {
        Buffer<double> r = make_buffer<double>(real_shape);
        C* x = read_only ? nullptr : b.data();  // written by the steps before the planes
        const C* in = b.cdata();
        double* y = r.data();
        const std::size_t count = product(b.shape), real_count = product(real_shape);
        without_gil([&] {
            if (real_count > 0) {
                if (fusion.every_axis) {
                    latfft::irfft_nd(std::span<const C>(in, count),
                                     std::span<double>(y, real_count), real_shape, ws);
                } else {
                    for (std::size_t i = 0; i + 2 < steps.size(); ++i) {
                        c2c_axis(x, b.shape, steps[i].axis, latfft::backward, ws);
                    }
                    const std::size_t rows = real_shape[nd - 2], cols = real_shape[nd - 1];
                    const std::size_t h = cols / 2 + 1;
                    each_plane(in, rows * h, y, rows * cols, count / (rows * h),
                               [&](const C* p, double* q) {
                                   latfft::irfft_2d(std::span<const C>(p, rows * h), rows, cols,
                                                    std::span<double>(q, rows * cols), ws);
                               });
                }
            }
            scale(y, real_count, factor, false);
        });
        return std::move(r.array);
    }
    for (std::size_t i = 0; i + 1 < steps.size(); ++i) {
        c2c_step(b, steps[i], latfft::backward, ws);
    }
    if (b.shape[last.axis] != last.n / 2 + 1) {
        refit(b, last.axis, last.n / 2 + 1);
    }
    real_shape = b.shape;
    real_shape[last.axis] = last.n;
    Buffer<double> r = make_buffer<double>(real_shape);
    const C* x = b.cdata();
    double* y = r.data();
    const std::size_t real_count = product(real_shape);
    without_gil([&] {
        if (real_count > 0) {
            c2r_axis(x, real_shape, last.axis, y, ws);
        }
        scale(y, real_count, factor, false);
    });
    return std::move(r.array);
}

}  // namespace

PYBIND11_MODULE(_core, m)
{
    m.doc() = "latfft's compiled transforms (use the functions of the latfft package)";
    // The C++ layer's std::invalid_argument (an unsupported size or count) is
    // numpy's ValueError.
    py::register_exception_translator([](std::exception_ptr p) {
        try {
            if (p) {
                std::rethrow_exception(p);
            }
        } catch (const std::invalid_argument& e) {
            PyErr_SetString(PyExc_ValueError, e.what());
        }
    });
    py::enum_<Kind>(m, "Kind")
        .value("fft", Kind::fft)
        .value("ifft", Kind::ifft)
        .value("rfft", Kind::rfft)
        .value("irfft", Kind::irfft)
        .value("hfft", Kind::hfft)
        .value("ihfft", Kind::ihfft);
    m.def("transform", &transform, py::arg("kind"), py::arg("a"), py::arg("s"), py::arg("axes"),
          py::arg("norm"), py::arg("threads") = 0,
          "numpy's n-dimensional transform `kind` of `a` over `axes` with lengths `s` (each "
          "None or a sequence) and `norm`; `threads` 0 uses the calling thread's set_threads "
          "count, any other count that many threads for this call");
    m.def(
        "set_threads", [](int count) { workspace(0).set_threads(count); }, py::arg("count"));
    m.def("threads", [] { return workspace(0).threads(); });
    m.attr("max_threads") = latfft::max_threads;
}
