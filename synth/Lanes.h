#pragma once

namespace vrtx
{

/** Four values side by side, one per voice, for modules whose per-sample work is a long chain of dependent
    operations: four chains in one register cost about what one costs alone.

    The types are the compiler's vector extensions, so every operation is the plain IEEE operation done per
    lane and a lane computes bit for bit what the same expression computes on a double or float alone. The
    compiler maps them onto whatever registers the target has (two SSE2 registers on the x86-64 baseline). */
namespace lanes
{

constexpr int kCount = 4;

typedef double Doubles __attribute__((vector_size(kCount * sizeof(double))));
typedef float Floats __attribute__((vector_size(kCount * sizeof(float))));

[[gnu::always_inline]] inline Doubles broadcast(double v)
{
    return Doubles{ v, v, v, v };
}

[[gnu::always_inline]] inline Floats toFloats(Doubles v)
{
    return __builtin_convertvector(v, Floats);
}

[[gnu::always_inline]] inline Doubles toDoubles(Floats v)
{
    return __builtin_convertvector(v, Doubles);
}

typedef long long Bits __attribute__((vector_size(kCount * sizeof(long long))));
constexpr long long kSignBit = static_cast<long long>(1ULL << 63);

/** As std::fabs: the sign bit cleared. */
[[gnu::always_inline]] inline Doubles abs(Doubles v)
{
    return (Doubles)((Bits)v & ~kSignBit);
}

/** The magnitude of m with the sign bit of s, as std::copysign does. */
[[gnu::always_inline]] inline Doubles copySign(Doubles m, Doubles s)
{
    return (Doubles)(((Bits)m & ~kSignBit) | ((Bits)s & kSignBit));
}

[[gnu::always_inline]] inline double get(const Doubles& v, int lane)
{
    return v[lane];
}

[[gnu::always_inline]] inline void set(Doubles& v, int lane, double value)
{
    v[lane] = value;
}

} // namespace lanes

} // namespace vrtx
