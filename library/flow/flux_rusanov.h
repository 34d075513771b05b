// The Rusanov (local Lax-Friedrichs) flux: the mean of the two physical
// fluxes less half the largest signal speed s = max(|un_L| + c_L,
// |un_R| + c_R) times the jump of the conserved state,
// F = |n| ((F_L + F_R)/2 - s (U_R - U_L)/2), with |n| = hypot(n_x, n_y).
// A first-order update with it stays positive while the step is below the
// cell's area over half the sum of s |n| of its edges: the positivity
// fallback advances cells with it.
#pragma once

#include "common/lanes.h"
#include "common/thermo.h"
#include "flow/flux_common.h"

namespace qelta {

namespace fluxes {

// s = max(|un_L| + c_L, |un_R| + c_R).
template <class T>
inline T rusanov_signal(const SideOf<T>& l, const SideOf<T>& r, double gamma) {
    return lane_max(lane_abs(l.un) + thermo::sound_speed(gamma, l.p, l.rho),
                    lane_abs(r.un) + thermo::sound_speed(gamma, r.p, r.rho));
}

}  // namespace fluxes

// Of one edge, or of two or four in the lanes of a Pair or a Quad.
template <class T>
inline FluxOf<T> flux_rusanov(const FaceStateOf<T>& left, const FaceStateOf<T>& right, double gamma, T nx, T ny) {
    using namespace fluxes;
    FrameOf<T> f(nx, ny, lane_hypot(nx, ny));
    SideOf<T> l(left, f, gamma), r(right, f, gamma);
    const T half = T{} + 0.5, s = rusanov_signal(l, r, gamma);
    return f.len * (half * (physical_flux(l, f) + physical_flux(r, f)) - (half * s) * (conserved(r) - conserved(l)));
}

// s |n| of flux_rusanov's edge: the edge's share in the bound of the step.
template <class T>
inline T rusanov_speed(const FaceStateOf<T>& left, const FaceStateOf<T>& right, double gamma, T nx, T ny) {
    using namespace fluxes;
    FrameOf<T> f(nx, ny, lane_hypot(nx, ny));
    return rusanov_signal(SideOf<T>(left, f, gamma), SideOf<T>(right, f, gamma), gamma) * f.len;
}

}  // namespace qelta
