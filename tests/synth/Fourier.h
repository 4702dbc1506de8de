/*
 * Computes a forward, unscaled Fourier transform by reordering the input and then merging blocks
 * of 2, 4, 8 and so on up to the full size.
 */
#pragma once

#include <cmath>
#include <complex>
#include <cstddef>
#include <utility>
#include <vector>

namespace vrtx::testing
{

/** In-place radix-2 transform; the size must be a power of two. Slow and plain: for measuring renders. */
inline void fft(std::vector<std::complex<double>>& data)
{
    const std::size_t n = data.size();
    for (std::size_t i = 1, j = 0; i < n; ++i)
    {
        // Steps j as a bit-reversed counter: for n = 8 it runs 4, 2, 6, 1, 5, 3, 7.
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        // Swapping only when i < j keeps a pair from being swapped back.
        if (i < j)
            std::swap(data[i], data[j]);
    }
    for (std::size_t length = 2; length <= n; length <<= 1)
    {
        const std::complex<double> step = std::polar(1.0, -2.0 * M_PI / double(length));
        for (std::size_t start = 0; start < n; start += length)
        {
            std::complex<double> w = 1.0;
            for (std::size_t k = 0; k < length / 2; ++k, w *= step)
            {
                // Both values are copied first because the two writes replace them.
                const std::complex<double> even = data[start + k];
                const std::complex<double> odd = data[start + k + length / 2] * w;
                data[start + k] = even + odd;
                data[start + k + length / 2] = even - odd;
            }
        }
    }
}

} // namespace vrtx::testing
