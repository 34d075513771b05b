#include "support/shock_reflection.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace qelta::testing {

namespace {

constexpr double deg = 0.017453292519943295;

struct Oblique {
    double p;      // pressure ratio
    double theta;  // deflection
    double m2;     // Mach number behind
};

Oblique oblique(double g, double m, double phi) {
    double mn = m * std::sin(phi), mn2 = mn * mn;
    double th = std::atan(2 / std::tan(phi) * (mn2 - 1) / (m * m * (g + std::cos(2 * phi)) + 2));
    double mnb = std::sqrt((1 + 0.5 * (g - 1) * mn2) / (g * mn2 - 0.5 * (g - 1)));
    return {1 + 2 * g / (g + 1) * (mn2 - 1), th, mnb / std::sin(phi - th)};
}

// The weak shock angle that turns a stream of Mach m by theta, if any.
std::optional<double> weak_angle(double g, double m, double theta) {
    double lo = std::asin(1 / m), hi = 0.5 * M_PI;
    // The angle of largest deflection by golden-section search.
    double a = lo, b = hi;
    for (int i = 0; i < 200; ++i) {
        double c = b - 0.618033988749895 * (b - a), d = a + 0.618033988749895 * (b - a);
        if (oblique(g, m, c).theta > oblique(g, m, d).theta) b = d;
        else a = c;
    }
    double top = 0.5 * (a + b);
    if (oblique(g, m, top).theta < theta) return std::nullopt;
    a = lo + 1e-13;
    b = top;
    for (int i = 0; i < 200; ++i) {
        double c = 0.5 * (a + b);
        if (oblique(g, m, c).theta < theta) a = c;
        else b = c;
    }
    return 0.5 * (a + b);
}

// Residual of the flow directions behind the reflected shock and the stem,
// with equal pressures; none where the pressures cannot match.
std::optional<double> three_shock_residual(double g, double ms, double tw, double chi) {
    double m0 = ms / std::cos((tw + chi) * deg);
    Oblique s1 = oblique(g, m0, (90 - tw - chi) * deg);
    Oblique s3 = oblique(g, m0, (90 - chi) * deg);
    double pr = s3.p / s1.p;
    if (pr < 1) return std::nullopt;
    double mn = std::sqrt((pr - 1) * (g + 1) / (2 * g) + 1);
    if (mn > s1.m2) return std::nullopt;
    Oblique s2 = oblique(g, s1.m2, std::asin(mn / s1.m2));
    return s1.theta - s2.theta - s3.theta;
}

}  // namespace

double normal_shock_pressure(double g, double m) { return 1 + 2 * g / (g + 1) * (m * m - 1); }

RegularReflection two_shock(double g, double ms, double tw) {
    RegularReflection r;
    if (tw >= 89.999) {
        // Head-on: the reflected shock leaves the gas behind the incident one at rest.
        double p1 = normal_shock_pressure(g, ms);
        double rho1 = (g + 1) * ms * ms / ((g - 1) * ms * ms + 2);
        double u1 = ms * std::sqrt(g) * (1 - 1 / rho1);
        double c1 = std::sqrt(g * p1 / rho1);
        // Reflected shock Mach number mr in the gas 1: u1 = c1 (mr^2 - 1)/mr 2/(g+1).
        double k = u1 * (g + 1) / (2 * c1);
        double mr = 0.5 * (k + std::sqrt(k * k + 4));
        r.exists = true;
        r.p_wall = p1 * normal_shock_pressure(g, mr);
        r.reflected = 0;
        return r;
    }
    double m0 = ms / std::cos(tw * deg);
    Oblique s1 = oblique(g, m0, (90 - tw) * deg);
    if (!(s1.m2 > 1)) return r;
    auto phi2 = weak_angle(g, s1.m2, s1.theta);
    if (!phi2) return r;
    Oblique s2 = oblique(g, s1.m2, *phi2);
    r.exists = true;
    r.p_wall = s1.p * s2.p;
    r.reflected = (*phi2 - s1.theta) / deg;
    // Sound speed behind from the total enthalpy of the steady frame.
    double c2 = std::sqrt((1 / (g - 1) + 0.5 * m0 * m0) / (1 / (g - 1) + 0.5 * s2.m2 * s2.m2));
    r.uniform = std::max(0.0, c2 * (s2.m2 - 1) / m0);
    return r;
}

MachReflectionTheory three_shock(double g, double ms, double tw) {
    MachReflectionTheory m;
    if (tw < 0.5 || tw > 89.5) return m;
    auto f = [&](double c) { return three_shock_residual(g, ms, tw, c); };
    double prev_c = 0;
    std::optional<double> prev;
    for (int i = 1; i <= 4000 && tw + i * 0.01 < 90; ++i) {
        double c = i * 0.01;
        auto v = f(c);
        if (v && prev && ((*v > 0) != (*prev > 0))) {
            double a = prev_c, b = c;
            bool sa = *prev > 0;
            for (int k = 0; k < 100; ++k) {
                double mid = 0.5 * (a + b);
                auto fm = f(mid);
                if (!fm) break;
                if ((*fm > 0) == sa) a = mid;
                else b = mid;
            }
            m.exists = true;
            m.chi = 0.5 * (a + b);
            double mf = ms * std::cos(m.chi * deg) / std::cos((tw + m.chi) * deg);
            m.p_foot = normal_shock_pressure(g, mf);
            return m;
        }
        prev = v;
        prev_c = c;
    }
    return m;
}

}  // namespace qelta::testing
