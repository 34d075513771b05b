// Godunov fluxes from the exact Riemann solution, the tangential term of
// the "+" and "-" variants, and the dispatch by flux code.
#include <algorithm>
#include <cmath>

#include "common/thermo.h"
#include "flow/flux_common.h"

namespace qelta {

using namespace fluxes;

namespace {

// Keeps the density, the normal and tangential velocities and the pressure of a side, the form
// exact_riemann takes; the Cartesian velocity and the energies stay behind.
NormalState in_frame(const Side& s) { return {s.rho, s.un, s.ut, s.p}; }

}  // namespace

Flux fluxes::tangential_term(double gamma, const Side& l, const Side& r, const Frame& f) {
    double cl = clamped_sound_speed(gamma, l.rho, l.p), cr = clamped_sound_speed(gamma, r.rho, r.p);
    // The mean normal Mach number is capped at 1, so 1 - mbar is never negative and the whole term
    // vanishes once |un_L + un_R| reaches c_L + c_R. Example: c_L = c_R = 1, un_L + un_R = 0.5
    // give mbar = 0.25.
    double mbar = std::min(std::fabs(l.un + r.un) / (cl + cr), 1.0);
    // 4 * 0.5 (c_L + c_R) is the 4 c_bar of the formula; with p_L + p_R = 2 and mbar = 0.25 this
    // gives b = 2 * 0.75 / 4 = 0.375.
    double b = (l.p + r.p) * (1 - mbar) / (4 * 0.5 * (cl + cr));
    double dut = l.ut - r.ut;
    // No mass term; the momentum part is b (ut_L - ut_R) times the unit tangent (-n^_y, n^_x).
    return {0, b * (l.ut * l.ut - r.ut * r.ut) / 2, b * dut * -f.ny, b * dut * f.nx};
}

// The flux of the face state of the exact Riemann solution.
Flux flux_godunov(const FaceState& left, const FaceState& right, double gamma, double nx, double ny) {
    Frame f(nx, ny);
    Side l(left, f, gamma), r(right, f, gamma);
    NormalState s = exact_riemann(in_frame(l), gamma, in_frame(r), gamma);
    // Back from the normal frame: (u, v) = un_s n^ + ut_s t^.
    double u = s.un * f.nx - s.ut * f.ny, v = s.un * f.ny + s.ut * f.nx;
    // Dotting with the unscaled normal makes every term below carry |n|, so this flux needs no
    // multiplication by f.len.
    double Un = nx * u + ny * v;  // |n| un_s
    // The energy term is Un (E + p), with E + p written as rho q^2/2 + gamma p/(gamma - 1).
    return {s.rho * Un, Un * (s.rho * (u * u + v * v) / 2 + gamma * s.p / (gamma - 1)), s.rho * u * Un + s.p * nx,
            s.rho * v * Un + s.p * ny};
}

Flux flux_godunov_plus(const FaceState& left, const FaceState& right, double gamma, double nx, double ny) {
    Frame f(nx, ny);
    Side l(left, f, gamma), r(right, f, gamma);
    // flux_godunov is already scaled by |n|, while tangential_term is per unit length and needs
    // f.len.
    return flux_godunov(left, right, gamma, nx, ny) + f.len * tangential_term(gamma, l, r, f);
}

Flux flux_godunov_plus_limited(const FaceState& left, const FaceState& right, double gamma, double nx, double ny,
                               const double extra[6]) {
    Frame f(nx, ny);
    Side l(left, f, gamma), r(right, f, gamma);
    double jump = r.ut - l.ut;
    double w = 0;
    // Without a tangential jump w stays 0 and the result is plain Godunov.
    if (jump != 0) {
        double am = extra[0] * extra[4] + extra[1] * extra[5];
        double bm = extra[2] * extra[4] + extra[3] * extra[5];
        // Example: a.m = 0.5, b.m = 1, jump = 2 give w = 1 - 0.25 = 0.75.
        w = std::clamp(1 - am * bm / jump, 0.0, 1.0);
    }
    return flux_godunov(left, right, gamma, nx, ny) + (w * f.len) * tangential_term(gamma, l, r, f);
}

// AUFS-type splitting with the face velocity and pressure of the exact
// solution: P = (0, p_s un_s, p_s n^), M = un_s/(un_s - s2).
Flux flux_godunov2(const FaceState& left, const FaceState& right, double gamma, double nx, double ny) {
    Frame f(nx, ny);
    Side l(left, f, gamma), r(right, f, gamma);
    double cl = clamped_sound_speed(gamma, l.rho, l.p), cr = clamped_sound_speed(gamma, r.rho, r.p);
    TwoRarefaction t = two_rarefaction(gamma, l.un, r.un, cl, cr);
    NormalState s = exact_riemann(in_frame(l), gamma, in_frame(r), gamma);
    // The side is chosen by the sign of the exact face velocity; un_s = 0 takes the right side.
    bool left_upwind = s.un > 0;
    // s2 lies on the far side of 0 from un_s, so un_s - s2 has the sign of un_s and M stays in [0,
    // 1]. Example: un_s = 1, s2 = -1 give M = 0.5.
    double s2 = left_upwind ? std::min({l.un - cl, t.u - t.c, 0.0}) : std::max({t.u + t.c, r.un + cr, 0.0});
    double M = s.un / (s.un - s2);
    Flux P{0, s.p * s.un, s.p * f.nx, s.p * f.ny};
    Flux A = aufs_upwind(left_upwind ? l : r, f, s2);
    return f.len * ((1 - M) * P + M * A);
}

void riemann_flux(int code, FaceState& left, FaceState& right, Flux& out, double gamma, double nx, double ny) {
    switch (code) {
    case 1: out = flux_godunov(left, right, gamma, nx, ny); break;
    case 2: out = flux_aufs(left, right, gamma, nx, ny); break;
    case 3: out = flux_hllc(left, right, gamma, nx, ny); break;
    case 4: out = flux_hll(left, right, gamma, nx, ny); break;
    case 11: out = flux_godunov_plus(left, right, gamma, nx, ny); break;
    case 12:
        // Floors the caller's states in place before AUFS-, which floors its own copies again.
        floor_aufs_state(left);
        floor_aufs_state(right);
        out = flux_aufs_minus(left, right, gamma, nx, ny);
        break;
    case 13: out = flux_hllc_plus(left, right, gamma, nx, ny); break;
    case 14: out = flux_hll_minus(left, right, gamma, nx, ny); break;
    default: break;
    }
}

const char* flux_name(int code) {
    switch (code) {
    case 1: return "Godunov";
    case 2: return "AUFS";
    case 3: return "HLLC";
    case 4: return "HLL";
    case 11: return "Godunov+";
    case 12: return "AUFS-";
    case 13: return "HLLC+";
    case 14: return "HLL-";
    default: return "";
    }
}

// Relies on flux_name returning "" exactly for the codes riemann_flux ignores.
bool known_flux_code(int code) { return flux_name(code)[0] != '\0'; }

void add_acoustic_pressure(double a, double b, double& p, double rho, double gamma) {
    // The sound speed is taken from p before the addition.
    p += a * b * rho * thermo::sound_speed(gamma, p, rho);
}

}  // namespace qelta
