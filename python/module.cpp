// The compiled core of the latfft Python package: transforms along the last
// axis (or the last two) of C-contiguous numpy arrays, batch by batch, through
// the C++ layer, so that Python results have the C++ layer's bits. The
// numpy.fft-compatible interface (n, axes, norm) is in latfft/__init__.py.
//
// Each Python thread has its own workspace, and the GIL is released while a
// transform runs, so that Python threads transform at the same time.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <complex>
#include <cstddef>
#include <span>
#include <stdexcept>

#include "fft/real_fft.hpp"
#include "fft/workspace.hpp"

namespace py = pybind11;

namespace {

using C = std::complex<double>;
using ComplexArray = py::array_t<C, py::array::c_style | py::array::forcecast>;
using RealArray = py::array_t<double, py::array::c_style | py::array::forcecast>;

latfft::FftWorkspace& workspace()
{
    thread_local latfft::FftWorkspace ws;
    return ws;
}

// The lengths of the last `dims` axes and the number of such blocks.
struct Blocks {
    std::size_t count = 1, rows = 1, cols = 1;
};

Blocks blocks_of(const py::array& a, int dims)
{
    if (a.ndim() < dims) {
        throw py::value_error("latfft: the array needs at least " + std::to_string(dims) +
                              (dims == 1 ? " axis" : " axes"));
    }
    Blocks b;
    const auto nd = static_cast<std::size_t>(a.ndim());
    for (std::size_t i = 0; i < nd; ++i) {
        const auto len = static_cast<std::size_t>(a.shape(static_cast<py::ssize_t>(i)));
        if (i + 1 == nd) {
            b.cols = len;
        } else if (dims == 2 && i + 2 == nd) {
            b.rows = len;
        } else {
            b.count *= len;
        }
    }
    return b;
}

// Multiplies n values by `scale` unless it is 1 (numpy's norm factors).
template <typename T>
void scale_by(T* v, std::size_t n, double scale)
{
    if (scale != 1.0) {
        for (std::size_t i = 0; i < n; ++i) {
            v[i] *= scale;
        }
    }
}

// Complex to complex, in place on a copy, along the last axis (dims 1) or the
// last two (dims 2). direction: -1 forward, +1 backward, both unscaled; then
// times `scale`.
ComplexArray c2c(ComplexArray in, int direction, int dims, double scale)
{
    ComplexArray out(py::array::ShapeContainer(in.shape(), in.shape() + in.ndim()));
    const Blocks b = blocks_of(in, dims);
    const std::size_t block = b.rows * b.cols;
    std::copy_n(in.data(), b.count * block, out.mutable_data());
    if (block == 0) {
        return out;
    }
    C* data = out.mutable_data();
    py::gil_scoped_release unlocked;
    for (std::size_t i = 0; i < b.count; ++i) {
        const std::span<C> s(data + i * block, block);
        dims == 1 ? latfft::fft(s, direction, workspace())
                  : latfft::fft_2d(s, b.rows, b.cols, direction, workspace());
    }
    scale_by(data, b.count * block, scale);
    return out;
}

// Real to half spectrum along the last axis (or the last two).
ComplexArray r2c(RealArray in, int dims, double scale)
{
    const Blocks b = blocks_of(in, dims);
    std::vector<py::ssize_t> shape(in.shape(), in.shape() + in.ndim());
    shape.back() = static_cast<py::ssize_t>(b.cols / 2 + 1);
    ComplexArray out(shape);
    const std::size_t real = b.rows * b.cols, half = b.rows * (b.cols / 2 + 1);
    if (real == 0) {
        throw py::value_error("latfft: invalid number of data points (0)");
    }
    const double* x = in.data();
    C* y = out.mutable_data();
    py::gil_scoped_release unlocked;
    for (std::size_t i = 0; i < b.count; ++i) {
        const std::span<const double> s(x + i * real, real);
        const std::span<C> t(y + i * half, half);
        dims == 1 ? latfft::rfft(s, t, workspace())
                  : latfft::rfft_2d(s, b.rows, b.cols, t, workspace());
    }
    scale_by(y, b.count * half, scale);
    return out;
}

// Half spectrum to `n` real values along the last axis (or the last two);
// the last axis of `in` holds n/2 + 1 points.
RealArray c2r(ComplexArray in, std::size_t n, int dims, double scale)
{
    const Blocks b = blocks_of(in, dims);
    if (b.cols != n / 2 + 1) {
        throw py::value_error("latfft: the last axis holds " + std::to_string(b.cols) +
                              " points, " + std::to_string(n) + " values need " +
                              std::to_string(n / 2 + 1));
    }
    std::vector<py::ssize_t> shape(in.shape(), in.shape() + in.ndim());
    shape.back() = static_cast<py::ssize_t>(n);
    RealArray out(shape);
    const std::size_t real = b.rows * n, half = b.rows * b.cols;
    const C* x = in.data();
    double* y = out.mutable_data();
    py::gil_scoped_release unlocked;
    for (std::size_t i = 0; i < b.count; ++i) {
        const std::span<const C> s(x + i * half, half);
        const std::span<double> t(y + i * real, real);
        dims == 1 ? latfft::irfft(s, t, workspace())
                  : latfft::irfft_2d(s, b.rows, n, t, workspace());
    }
    scale_by(y, b.count * real, scale);
    return out;
}

}  // namespace

PYBIND11_MODULE(_core, m)
{
    m.doc() = "latfft's compiled transforms (use the functions of the latfft package)";
    // The C++ layer's std::invalid_argument (an unsupported size) is numpy's ValueError.
    py::register_exception_translator([](std::exception_ptr p) {
        try {
            if (p) {
                std::rethrow_exception(p);
            }
        } catch (const std::invalid_argument& e) {
            PyErr_SetString(PyExc_ValueError, e.what());
        }
    });
    m.def("c2c", &c2c, py::arg("a"), py::arg("direction"), py::arg("dims"), py::arg("scale") = 1.0);
    m.def("r2c", &r2c, py::arg("a"), py::arg("dims"), py::arg("scale") = 1.0);
    m.def("c2r", &c2r, py::arg("a"), py::arg("n"), py::arg("dims"), py::arg("scale") = 1.0);
    m.def(
        "set_threads", [](int count) { workspace().set_threads(count); }, py::arg("count"));
    m.def("threads", [] { return workspace().threads(); });
}
