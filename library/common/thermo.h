// The gas's state relations, for every routine that needs them: the sound
// speed, the pressure from the conservative state, the kinetic and total
// energy and the total enthalpy per unit volume of the perfect gas, and
// cp/R, h/R and gamma of the thermal polynomials. Each is one expression in
// one order, so that every caller gets the same bits; where callers need
// another order, it is a function of its own. The sound speeds and energies
// are lane-generic (common/lanes.h) for the edge kernels.
#pragma once

#include <cmath>

#include "common/lanes.h"
#include "common/run.h"

namespace qelta::thermo {

// c = sqrt(gamma p / rho).
template <class T>
inline T sound_speed(double gamma, T p, T rho) {
    return lane_sqrt(gamma * p / rho);
}

// c = sqrt(gamma t) at the temperature t = p/rho, which the caller may bound.
template <class T>
inline T sound_speed_at(double gamma, T t) {
    return lane_sqrt(gamma * t);
}

// sqrt|gamma p / rho|: a signal speed also of a state gone negative.
inline double sound_speed_magnitude(double gamma, double p, double rho) {
    return std::sqrt(std::fabs(gamma * p / rho));
}

// p = (gamma - 1)(E - (mx u + my v)/2) from the total energy E and the
// momenta, with the velocities u = mx/rho and v = my/rho as the caller has
// them.
inline double pressure(double gam1, double e, double mx, double my, double u, double v) {
    return gam1 * (e - 0.5 * (mx * u + my * v));
}

// The same from the momenta alone: (gamma - 1)(E - (mx^2 + my^2)/2 / rho).
inline double pressure_of_momenta(double gam1, double rho, double e, double mx, double my) {
    return gam1 * (e - 0.5 * (mx * mx + my * my) / rho);
}

// rho |u|^2 / 2.
template <class T>
inline T kinetic_energy(T rho, T u, T v) {
    return 0.5 * rho * (u * u + v * v);
}

// E = p/(gamma - 1) + the kinetic energy.
template <class T>
inline T total_energy(double gam1, T p, T kinetic) {
    return p / gam1 + kinetic;
}
inline double total_energy(double gam1, double rho, double u, double v, double p) {
    return total_energy(gam1, p, kinetic_energy(rho, u, v));
}

// rho H = E + p = gamma/(gamma - 1) p + the kinetic energy.
inline double total_enthalpy(double gamma, double gam1, double rho, double u, double v, double p) {
    return gamma / gam1 * p + kinetic_energy(rho, u, v);
}

// The thermal polynomials of the gas (gas.thcoef): column upper_range above
// the dividing temperature gas.thermal_tmid, lower_range at or below it.
constexpr int upper_range = 1;
constexpr int lower_range = 2;
inline int thermal_range(double t) { return t > gas.thermal_tmid ? upper_range : lower_range; }

// cp/R = a1 + a2 T + a3 T^2 + a4 T^3 + a5 T^4.
inline double cp_over_r(double t) {
    const int j = thermal_range(t);
    const auto& a = gas.thcoef;
    return a(1, j) + t * (a(2, j) + t * (a(3, j) + t * (a(4, j) + t * a(5, j))));
}

// h/R = a1 T + a2 T^2/2 + a3 T^3/3 + a4 T^4/4 + a5 T^5/5 + a6.
inline double h_over_r(double t) {
    const int j = thermal_range(t);
    const auto& a = gas.thcoef;
    return t * (a(1, j) + t * (a(2, j) / 2 + t * (a(3, j) / 3 + t * (a(4, j) / 4 + t * a(5, j) / 5)))) + a(6, j);
}

// h/RT = a1 + a2 T/2 + a3 T^2/3 + a4 T^3/4 + a5 T^4/5 + a6/T.
inline double h_over_rt(double t) {
    const int j = thermal_range(t);
    const auto& a = gas.thcoef;
    return a(1, j) + t * (a(2, j) / 2 + t * (a(3, j) / 3 + t * (a(4, j) / 4 + t * a(5, j) / 5))) + a(6, j) / t;
}

// gamma = cp / (cp - R).
inline double thermal_gamma(double t) {
    const double c = cp_over_r(t);
    return c / (c - 1);
}

}  // namespace qelta::thermo
