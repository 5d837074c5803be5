import numpy as np
import latfft as fft  # in place of: from numpy import fft

x = np.random.default_rng(0).standard_normal((64, 256))
X = fft.rfft2(x)  # as numpy.fft.rfft2, with the same bits on every machine
assert np.allclose(fft.irfft2(X, s=x.shape), x)
assert np.allclose(X, np.fft.rfft2(x))
print("latfft.rfft2 agrees with numpy.fft.rfft2")
