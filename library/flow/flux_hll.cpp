// HLL and HLLC fluxes and their relatives.
#include <algorithm>
#include <cmath>

#include "common/run.h"
#include "common/thermo.h"
#include "flow/flux_common.h"

namespace qelta {

using namespace fluxes;

namespace {

// F = (S_R+ F_L - S_L- F_R + S_L- S_R+ (U_R - U_L)) / (S_R+ - S_L-)
// (Harten, Lax, van Leer 1983), per unit length.
Flux hll_unit(const Side& l, const Side& r, const Frame& f, double sl, double sr) {
    // a <= 0 <= b. Example: S_L = -2, S_R = 3 give a = -2, b = 3 and a divisor of 5; with S_L > 0,
    // a = 0 and the result reduces to F_L.
    double a = std::min(sl, 0.0), b = std::max(sr, 0.0);
    Flux fl = physical_flux(l, f), fr = physical_flux(r, f);
    // The outer factor 1/(b - a) scales all four components at once through the scalar operator*.
    return (1 / (b - a)) * (b * fl - a * fr + (a * b) * (conserved(r) - conserved(l)));
}

// F_K + S_K (U*_K - U_K) from side K of the contact.
Flux hllc_side(const Side& k, const Frame& f, double sk, const HllcStar& st) {
    double d = sk - st.s_star;
    // Star density rho_K (S_K - un_K)/(S_K - S*), from mass conservation across the S_K wave.
    double rho = k.rho * (sk - k.un) / d;
    // The normal velocity component is replaced by S* and the tangential one kept.
    double u = k.u + f.nx * (st.s_star - k.un);
    double v = k.v + f.ny * (st.s_star - k.un);
    // Star energy from the energy jump condition across the S_K wave, using p* and S*.
    double E = ((sk - k.un) * k.E - k.p * k.un + st.s_star * st.p_star) / d;
    Flux ustar{rho, E, rho * u, rho * v};
    // Rankine–Hugoniot across the S_K wave: F*_K = F_K + S_K (U*_K - U_K).
    return physical_flux(k, f) + sk * (ustar - conserved(k));
}

// Wave speeds of the HLLC flux, both clamped to their side of 0.
WaveSpeeds hllc_speeds(double gamma, const Side& l, const Side& r, double cl, double cr) {
    WaveSpeeds w = wave_speeds(gamma, l, r, cl, cr);
    // hllc_star therefore sees speeds already clamped to S_L <= 0 <= S_R.
    return {std::min(w.left, 0.0), std::max(w.right, 0.0)};
}

}  // namespace

Flux flux_hll(const FaceState& left, const FaceState& right, double gamma, double nx, double ny) {
    Frame f(nx, ny);
    Side l(left, f, gamma), r(right, f, gamma);
    double cl = clamped_sound_speed(gamma, l.rho, l.p), cr = clamped_sound_speed(gamma, r.rho, r.p);
    // The speeds are passed unclamped; hll_unit clamps them at 0.
    WaveSpeeds s = wave_speeds(gamma, l, r, cl, cr);
    return f.len * hll_unit(l, r, f, s.left, s.right);
}

Flux flux_hll_minus(const FaceState& left, const FaceState& right, double gamma, double nx, double ny) {
    Frame f(nx, ny);
    Side l(left, f, gamma), r(right, f, gamma);
    // The "-" variant subtracts the tangential dissipation that the "+" variants add.
    return flux_hll(left, right, gamma, nx, ny) - f.len * tangential_term(gamma, l, r, f);
}

Flux flux_hllc(const FaceState& left, const FaceState& right, double gamma, double nx, double ny) {
    Frame f(nx, ny);
    Side l(left, f, gamma), r(right, f, gamma);
    double cl = clamped_sound_speed(gamma, l.rho, l.p), cr = clamped_sound_speed(gamma, r.rho, r.p);
    WaveSpeeds s = hllc_speeds(gamma, l, r, cl, cr);
    HllcStar st = hllc_star(l, r, s.left, s.right);
    // S* > 0: the left star state; S* <= 0: the right one.
    Flux unit = st.s_star > 0 ? hllc_side(l, f, s.left, st) : hllc_side(r, f, s.right, st);
    return f.len * unit;
}

Flux flux_hllc_plus(const FaceState& left, const FaceState& right, double gamma, double nx, double ny) {
    Frame f(nx, ny);
    Side l(left, f, gamma), r(right, f, gamma);
    return flux_hllc(left, right, gamma, nx, ny) + f.len * tangential_term(gamma, l, r, f);
}

ScalarFlux flux_hllc_scalars(const ScalarFaceState& left, const ScalarFaceState& right, double gamma, double nx,
                             double ny) {
    Frame f(nx, ny);
    Side l({left.rho, left.u, left.v, left.p}, f, gamma), r({right.rho, right.u, right.v, right.p}, f, gamma);
    double cl = clamped_sound_speed(gamma, l.rho, l.p), cr = clamped_sound_speed(gamma, r.rho, r.p);
    WaveSpeeds s = hllc_speeds(gamma, l, r, cl, cr);
    HllcStar st = hllc_star(l, r, s.left, s.right);
    // As in flux_hllc, S* = 0 takes the right side.
    bool from_left = st.s_star > 0;
    const Side& k = from_left ? l : r;
    double sk = from_left ? s.left : s.right;
    // Star energy from p*/(gamma - 1) and the star velocity.
    double d = sk - st.s_star;
    double rho = k.rho * (sk - k.un) / d;
    double u = k.u + f.nx * (st.s_star - k.un);
    double v = k.v + f.ny * (st.s_star - k.un);
    // Unlike hllc_side, the star energy is rebuilt from p* and the star density and velocity, not
    // from the energy jump condition.
    double E = thermo::total_energy(gamma - 1, rho, u, v, st.p_star);
    Flux unit = physical_flux(k, f) + sk * (Flux{rho, E, rho * u, rho * v} - conserved(k));
    Flux F = f.len * unit;
    const ScalarFaceState& ks = from_left ? left : right;
    // Each scalar moves with the mass flux at the value of the side chosen by S*.
    return {F.mass, F.energy, F.xmom, F.ymom, F.mass * ks.s1, F.mass * ks.s2};
}

namespace {

// HLL with Davis speeds on the four main fluxes and two advected scalars.
ScalarFlux hll_scalars(const ScalarFaceState& left, const ScalarFaceState& right, double gamma, const Frame& f) {
    Side l({left.rho, left.u, left.v, left.p}, f, gamma), r({right.rho, right.u, right.v, right.p}, f, gamma);
    double cl = clamped_sound_speed(gamma, l.rho, l.p), cr = clamped_sound_speed(gamma, r.rho, r.p);
    // Davis speeds here, where flux_hll uses the two-rarefaction estimates.
    WaveSpeeds s = davis_speeds(l, r, cl, cr);
    Flux F = f.len * hll_unit(l, r, f, s.left, s.right);
    // The same clamping as hll_unit, repeated for the scalar fluxes.
    double a = std::min(s.left, 0.0), b = std::max(s.right, 0.0);
    auto scalar = [&](double ql, double qr) {
        double fl = l.rho * l.un * ql, fr = r.rho * r.un * qr;
        // The HLL formula on the advected quantity rho q: flux rho un q, conserved value rho q.
        return f.len * (b * fl - a * fr + a * b * (r.rho * qr - l.rho * ql)) / (b - a);
    };
    return {F.mass, F.energy, F.xmom, F.ymom, scalar(left.s1, right.s1), scalar(left.s2, right.s2)};
}

}  // namespace

ScalarFlux flux_hll_scalars(const ScalarFaceState& left, const ScalarFaceState& right, double gamma, double nx,
                            double ny) {
    return hll_scalars(left, right, gamma, Frame(nx, ny));
}

ScalarFlux flux_hll_blend_scalars(const ScalarFaceState& left, const ScalarFaceState& right, double gamma, double nx,
                                  double ny, double w) {
    Frame f(nx, ny);
    ScalarFlux h = hll_scalars(left, right, gamma, f);
    Side l({left.rho, left.u, left.v, left.p}, f, gamma), r({right.rho, right.u, right.v, right.p}, f, gamma);
    // Central part: the mean of the two physical fluxes, scaled by the edge length as the HLL part
    // is.
    Flux c = (0.5 * f.len) * (physical_flux(l, f) + physical_flux(r, f));
    double c1 = 0.5 * f.len * (l.rho * l.un * left.s1 + r.rho * r.un * right.s1);
    double c2 = 0.5 * f.len * (l.rho * l.un * left.s2 + r.rho * r.un * right.s2);
    // w = 0 gives the central flux, w = 1 pure HLL; w = 0.25 gives 0.75 central + 0.25 HLL.
    auto mix = [w](double central, double upwind) { return (1 - w) * central + w * upwind; };
    return {mix(c.mass, h.mass), mix(c.energy, h.energy), mix(c.xmom, h.xmom), mix(c.ymom, h.ymom), mix(c1, h.s1),
            mix(c2, h.s2)};
}

ScalarFlux flux_godunov_scalars(const ScalarFaceState& left, const ScalarFaceState& right, double gamma, double nx,
                                double ny) {
    // Only the scalar fluxes of this HLL call are used; its four main fluxes are replaced by the
    // exact Godunov ones.
    ScalarFlux h = hll_scalars(left, right, gamma, Frame(nx, ny));
    Flux g = flux_godunov({left.rho, left.u, left.v, left.p}, {right.rho, right.u, right.v, right.p}, gamma, nx, ny);
    return {g.mass, g.energy, g.xmom, g.ymom, h.s1, h.s2};
}

}  // namespace qelta

namespace qelta {

namespace {

struct ThermalSide {
    double rho, u, v, p, rho2, un, E, c;
    ThermalSide(const ThermalFaceState& s, const fluxes::Frame& f) : rho(s.rho), u(s.u), v(s.v), p(s.p), rho2(s.rho2) {
        // p/rho, clamped to [0.05, 200], is the temperature that selects the polynomial set; the
        // pressure itself stays unclamped.
        double t = std::clamp(s.p / s.rho, 0.05, 200.0);
        un = s.u * f.nx + s.v * f.ny;
        // rho t h/RT stands for rho h; subtracting p leaves the internal energy, to which the
        // kinetic energy is added.
        E = s.rho * t * thermo::h_over_rt(t) - s.p + thermo::kinetic_energy(s.rho, s.u, s.v);
        // The sound speed uses the ratio of specific heats of the polynomials at this temperature,
        // not a fixed gamma.
        c = thermo::sound_speed_at(thermo::thermal_gamma(t), t);
    }
};

}  // namespace

TwoGasFlux flux_hll_thermal(const ThermalFaceState& left, const ThermalFaceState& right, double nx, double ny) {
    fluxes::Frame f(nx, ny);
    ThermalSide l(left, f), r(right, f);
    // Both speeds include 0, so sl <= 0 <= sr.
    double sl = std::min({l.un - l.c, r.un - r.c, 0.0}), sr = std::max({l.un + l.c, r.un + r.c, 0.0});
    auto hll = [&](double fl, double fr, double ql, double qr) {
        // The HLL formula of hll_unit on one component, times the edge length.
        return f.len * (sr * fl - sl * fr + sl * sr * (qr - ql)) / (sr - sl);
    };
    // The fifth component advects the partial density rho2 through the same HLL formula.
    return {hll(l.rho * l.un, r.rho * r.un, l.rho, r.rho), hll(l.un * (l.E + l.p), r.un * (r.E + r.p), l.E, r.E),
            hll(l.rho * l.u * l.un + l.p * f.nx, r.rho * r.u * r.un + r.p * f.nx, l.rho * l.u, r.rho * r.u),
            hll(l.rho * l.v * l.un + l.p * f.ny, r.rho * r.v * r.un + r.p * f.ny, l.rho * l.v, r.rho * r.v),
            hll(l.rho2 * l.un, r.rho2 * r.un, l.rho2, r.rho2)};
}

}  // namespace qelta
