#include "common/thermo.h"

#include <gtest/gtest.h>

#include <cmath>

#include "common/lanes.h"
#include "common/run.h"

using namespace qelta;

namespace {

struct GasState {
    double gam, rho, u, v, p;
};

const GasState states[] = {
    {1.4, 1, 0, 0, 1},            // the gas at rest of the cases
    {1.4, 0.125, 0.75, -0.3, 0.1},
    {5.0 / 3, 20, -3, 4, 20},
    {1.2, 1e-3, 40, 0.5, 1e-4},   // a fast, thin jet: energy mostly kinetic
};

// E from the primitives and p back from E and the momenta, both ways; the
// enthalpy is E + p.
TEST(Thermo, PressureAndTotalEnergyAreInverse) {
    for (const GasState& s : states) {
        const double gam1 = s.gam - 1;
        const double e = thermo::total_energy(gam1, s.rho, s.u, s.v, s.p);
        const double mx = s.rho * s.u, my = s.rho * s.v;
        const double tol = 1e-13 * e;
        EXPECT_NEAR(thermo::pressure(gam1, e, mx, my, mx / s.rho, my / s.rho), s.p, tol) << s.rho;
        EXPECT_NEAR(thermo::pressure_of_momenta(gam1, s.rho, e, mx, my), s.p, tol) << s.rho;
        EXPECT_NEAR(thermo::total_enthalpy(s.gam, gam1, s.rho, s.u, s.v, s.p), e + s.p, tol) << s.rho;
        EXPECT_NEAR(thermo::kinetic_energy(s.rho, s.u, s.v), e - s.p / gam1, tol) << s.rho;
    }
}

// c^2 = gamma p / rho: sqrt(gamma) for the gas at rest; the same from the
// temperature p/rho, of the magnitudes of a negative state, and lane by
// lane.
TEST(Thermo, SoundSpeed) {
    EXPECT_EQ(thermo::sound_speed(1.4, 1.0, 1.0), std::sqrt(1.4));
    for (const GasState& s : states) {
        const double c = thermo::sound_speed(s.gam, s.p, s.rho);
        EXPECT_NEAR(c * c, s.gam * s.p / s.rho, 1e-14 * c * c) << s.rho;
        EXPECT_NEAR(thermo::sound_speed_at(s.gam, s.p / s.rho), c, 1e-15 * c) << s.rho;
        EXPECT_EQ(thermo::sound_speed_magnitude(s.gam, -s.p, s.rho), c) << s.rho;
    }
    const Pair c = thermo::sound_speed(1.4, Pair{1, 0.1}, Pair{1, 0.125});
    EXPECT_EQ(c[0], thermo::sound_speed(1.4, 1.0, 1.0));
    EXPECT_EQ(c[1], thermo::sound_speed(1.4, 0.1, 0.125));
}

// dh/dT = cp in each range of the thermal polynomials, h/R = T h/RT, and
// gamma = cp/(cp - R); the range is the upper one above the dividing
// temperature.
TEST(Thermo, ThermalPolynomialsAgree) {
    gas.thcoef.fill(0);
    const double upper[] = {3.5, 0.02, -1e-3, 2e-5, -1e-7, -0.4};
    const double lower[] = {3.2, 0.1, 0.03, -2e-3, 5e-5, -0.9};
    for (int k = 1; k <= 6; ++k) {
        gas.thcoef(k, thermo::upper_range) = upper[k - 1];
        gas.thcoef(k, thermo::lower_range) = lower[k - 1];
    }
    gas.thermal_tmid = 3;
    // Above the dividing temperature the upper set, at it the lower.
    EXPECT_EQ(thermo::cp_over_r(4), 3.5 + 4 * (0.02 + 4 * (-1e-3 + 4 * (2e-5 + 4 * -1e-7))));
    EXPECT_EQ(thermo::cp_over_r(3), 3.2 + 3 * (0.1 + 3 * (0.03 + 3 * (-2e-3 + 3 * 5e-5))));
    for (double t : {0.5, 2.0, 4.0, 10.0}) {
        const double d = 1e-5 * t;
        const double dh = (thermo::h_over_r(t + d) - thermo::h_over_r(t - d)) / (2 * d);
        EXPECT_NEAR(dh, thermo::cp_over_r(t), 1e-8) << t;
        EXPECT_NEAR(thermo::h_over_r(t), t * thermo::h_over_rt(t), 1e-13 * std::fabs(thermo::h_over_r(t))) << t;
        const double cp = thermo::cp_over_r(t);
        EXPECT_EQ(thermo::thermal_gamma(t), cp / (cp - 1)) << t;
    }
}

}  // namespace
