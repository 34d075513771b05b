// Strong moving shocks in the wedge channel against the exact relations of
// a perfect gas. The channel (x from -1, y from 0 to 1) is uniform across
// its height ahead of the body, so that the shock running in and, at 90
// degrees, its reflection from the wall x = 0 are one-dimensional:
//   - the incident shock at every wedge angle, before it reaches the body:
//     its position (from the pressure integral over the channel) and the
//     plateau behind it (normal-shock relations);
//   - the normal reflection at the 90-degree wall, at the end of the run:
//     the reflected shock's position (so its speed) and the state between
//     it and the wall, at rest; and the mass in the channel;
//   - the Mach reflection at an angle served by a grid bent to it: a Mach
//     stem standing perpendicular to the wall, and the wall pressure behind
//     its foot against three-shock theory;
//   - the totals of mass and energy, step by step, against the inflow.
// The runs use the shipped control files (scheme 2); they are the runs that
// a strong shock on a steep wall once ended with a stop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "case/run_driver.h"
#include "case_blocks.h"
#include "common/run.h"
#include "common/storage.h"
#include "grid/geometry.h"
#include "qelta.h"
#include "support/balance.h"
#include "support/shock_reflection.h"
#include "support/workdir.h"

using namespace qelta;

namespace {

// The states of a shock of Mach number M running into gas at rest at
// rho = p = 1, and of its normal reflection from a wall.
struct ShockTube {
    double W;             // incident shock speed
    double r2, p2, u2;    // behind it
    double WR;            // reflected shock speed (towards -x)
    double r5, p5;        // behind the reflection, at rest
};

ShockTube exact(double g, double M) {
    ShockTube s{};
    s.W = M * std::sqrt(g);
    s.r2 = (g + 1) * M * M / ((g - 1) * M * M + 2);
    s.p2 = 1 + 2 * g / (g + 1) * (M * M - 1);
    s.u2 = s.W * (1 - 1 / s.r2);
    // The reflected shock's Mach number MR relative to gas 2 brings that gas
    // to rest: u2 = a2 (2/(g+1)) (MR - 1/MR).
    const double a2 = std::sqrt(g * s.p2 / s.r2);
    const double k = s.u2 * (g + 1) / (2 * a2);
    const double MR = 0.5 * (k + std::sqrt(k * k + 4));
    s.WR = MR * a2 - s.u2;
    s.p5 = s.p2 * (1 + 2 * g / (g + 1) * (MR * MR - 1));
    s.r5 = s.r2 * (g + 1) * MR * MR / ((g - 1) * MR * MR + 2);
    return s;
}

// Cells of the band 0.3 < y < 0.7 with x below x_max.
std::vector<int> band(double x_max) {
    std::vector<int> cells;
    for (int i = 1; i <= grid.ncell; ++i) {
        int c = list_cel(i);
        if (yc(c) > 0.3 && yc(c) < 0.7 && xc(c) < x_max) cells.push_back(c);
    }
    return cells;
}

// Where a pressure step from pa (at x = -1) to pb lies, from the integral of
// the pressure over the band from x = -1 to x_end: x_end - the length over
// which the pressure exceeds pa by pb - pa.
double step_position(const std::vector<int>& cells, double x_end, double pa, double pb) {
    double excess = 0, a = 0;
    for (int c : cells) {
        excess += (p(c) - pa) * area(c);
        a += area(c);
    }
    double length = x_end + 1;
    return -1 + length - excess / a * length / (pb - pa);
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.at(v.size() / 2);
}

// Density, pressure and x velocity over the cells of the band with x in (x0, x1).
struct Plateau {
    double r, p, u;
};
Plateau plateau(double x0, double x1) {
    std::vector<double> rs, ps, us;
    for (int c : band(x1))
        if (xc(c) > x0) {
            rs.push_back(r(c));
            ps.push_back(p(c));
            us.push_back(ux(c));
        }
    return {median(rs), median(ps), median(us)};
}

// The smallest cell width of the band, as a length.
double finest_width() {
    double h = 1;
    for (int c : band(0)) h = std::min(h, std::sqrt(area(c)));
    return h;
}

void expect_positive_and_finite() {
    for (int i = 1; i <= grid.ncell; ++i) {
        int c = list_cel(i);
        ASSERT_TRUE(r(c) > 0 && p(c) > 0 && std::isfinite(ux(c)) && std::isfinite(uy(c))) << "cell " << c;
    }
}

struct Shot {
    double mach, angle, gamma;
    int level;
};
void PrintTo(const Shot& s, std::ostream* os) {
    *os << "Mach " << s.mach << ", " << s.angle << " degrees, gamma " << s.gamma << ", resolution " << s.level;
}

qelta::testing::CaseBlocks blocks(const Shot& s) {
    qelta::testing::CaseBlocks b(2, s.angle, 0, s.level, 0, s.mach);
    b.real[3] = s.gamma;
    return b;
}

// The run of the shot from its set-up to its end, every cell positive and
// finite at the end.
void run_to_end(const Shot& s) {
    auto b = blocks(s);
    initialize_qelta(b.real, b.ints);
    double progress = 0;
    while (progress < 1) step(&progress);
    expect_positive_and_finite();
}

class IncidentShock : public qelta::testing::WorkDir, public ::testing::WithParamInterface<Shot> {};

// Halfway from its start at x = -0.2 to the foot of the body.
TEST_P(IncidentShock, RunsAtTheShockSpeedWithTheNormalShockPlateau) {
    const Shot& s = GetParam();
    auto b = blocks(s);
    initialize_qelta(b.real, b.ints);
    const ShockTube e = exact(s.gamma, s.mach);
    double progress = 0;
    while (run.time < 0.1 / e.W) step(&progress);
    const double x_s = -0.2 + e.W * run.time;
    const double h = finest_width();
    const double x_found = step_position(band(-0.02), -0.02, e.p2, 1);
    EXPECT_NEAR(x_found, x_s, h);
    Plateau q = plateau(-0.9, x_s - 0.1);
    std::printf("incident shock at %.4f, exact %.4f; behind it p %.3f (exact %.3f), rho %.4f (exact %.4f), u %.4f "
                "(exact %.4f)\n",
                x_found, x_s, q.p, e.p2, q.r, e.r2, q.u, e.u2);
    EXPECT_NEAR(q.p, e.p2, 0.005 * e.p2);
    EXPECT_NEAR(q.r, e.r2, 0.005 * e.r2);
    EXPECT_NEAR(q.u, e.u2, 0.005 * e.u2);
    expect_positive_and_finite();
}

INSTANTIATE_TEST_SUITE_P(EveryAngle, IncidentShock,
                         ::testing::Values(Shot{10, 0, 1.4, 2}, Shot{10, 15, 1.4, 2}, Shot{10, 30, 1.4, 2},
                                           Shot{10, 45, 1.4, 2}, Shot{10, 60, 1.4, 2}, Shot{10, 75, 1.4, 2},
                                           Shot{10, 90, 1.4, 2}, Shot{6, 60, 1.4, 2}, Shot{6, 75, 1.4, 2},
                                           Shot{6, 90, 1.4, 2}, Shot{10, 90, 3, 2}, Shot{10, 90, 1.001, 2}));

class NormalReflection : public qelta::testing::WorkDir, public ::testing::WithParamInterface<Shot> {};

// At the end of the run, 0.8/W after the shock met the wall.
TEST_P(NormalReflection, ReflectedShockHasTheExactSpeedAndState) {
    const Shot& s = GetParam();
    run_to_end(s);
    const ShockTube e = exact(s.gamma, s.mach);
    const double since_reflection = run.time - 0.2 / e.W;
    const double x_r = -e.WR * since_reflection;
    const double h = finest_width();
    const double x_found = step_position(band(0), 0, e.p2, e.p5);
    EXPECT_NEAR(x_found, x_r, 1.5 * h);
    std::printf("reflected shock at %.4f, exact %.4f (speed %.4f, exact %.4f); cell %.4f\n", x_found, x_r,
                -x_found / since_reflection, e.WR, h);
    Plateau q = plateau(0.7 * x_r, 0.2 * x_r);
    std::printf("behind it: p %.2f (exact %.2f), rho %.3f (exact %.3f), u %.4f\n", q.p, e.p5, q.r, e.r5, q.u);
    EXPECT_NEAR(q.p, e.p5, 0.02 * e.p5);
    EXPECT_NEAR(q.r, e.r5, 0.03 * e.r5);
    EXPECT_NEAR(q.u, 0, 0.02 * e.u2);
    // Mass: the channel's start (state 2 behind x = -0.2, rest ahead) and the
    // inflow of state 2 through x = -1, which the reflection has not reached;
    // nothing crosses the walls, to round-off.
    double mass = 0;
    for (int i = 1; i <= grid.ncell; ++i) mass += cr(list_cel(i)) * area(list_cel(i));
    EXPECT_NEAR(mass, 0.8 * e.r2 + 0.2 + e.r2 * e.u2 * run.time, 1e-12 * mass);
}

// Every step the totals change by what the inflow boundary at x = -1 lets
// in, to round-off: walls pass no mass and no energy, and the adaptation
// and the repairs keep both. Strong shocks on steep walls, where the face
// next to the wall reconstructs a negative pressure in some steps, and the
// cone, whose children are weighted by their radius.
struct Balanced {
    int id;
    double mach, angle;
    int level;
};
void PrintTo(const Balanced& k, std::ostream* os) {
    *os << (k.id == 4 ? "cone" : "wedge") << ", Mach " << k.mach << ", " << k.angle << " degrees, resolution "
        << k.level;
}

class Balance : public qelta::testing::WorkDir, public ::testing::WithParamInterface<Balanced> {};

TEST_P(Balance, TotalsChangeByTheInflow) {
    const Balanced& k = GetParam();
    qelta::testing::CaseBlocks b(k.id, k.angle, k.id == 4 ? 1 : 0, k.level, 0, k.mach);
    initialize_qelta(b.real, b.ints);
    int steps = 0;
    while (run_progress() < 1) {
        qelta::testing::StepBalance s = qelta::testing::balanced_step();
        ++steps;
        ASSERT_TRUE(s.finite) << "step " << steps;
        for (int j = 0; j < 2; ++j) {  // mass, energy
            ASSERT_EQ(s.wall_inflow[j], 0) << "step " << steps << ", variable " << j + 1;
            ASSERT_LE(std::fabs(s.flow_residual[j]), 1e-12 * s.after[j]) << "step " << steps << ", variable " << j + 1;
            ASSERT_LE(std::fabs(s.adapt_residual[j]), 1e-12 * s.after[j]) << "step " << steps << ", variable " << j + 1;
        }
    }
    expect_positive_and_finite();
    for (const auto& l : qelta::testing::read_lines("record.txt"))
        EXPECT_EQ(l.find("Positivity"), std::string::npos) << l;
}

INSTANTIATE_TEST_SUITE_P(StrongShocks, Balance,
                         ::testing::Values(Balanced{2, 10, 90, 3}, Balanced{2, 8, 60, 3}, Balanced{4, 2, 60, 3}));

INSTANTIATE_TEST_SUITE_P(SteepWall, NormalReflection,
                         ::testing::Values(Shot{10, 90, 1.4, 2}, Shot{6, 90, 1.4, 2}, Shot{10, 90, 1.4, 0}, Shot{10, 90, 1.4, 1},
                                           Shot{6, 90, 1.6666667, 2}, Shot{10, 90, 3, 1}));

class MachReflection : public qelta::testing::WorkDir, public ::testing::WithParamInterface<Shot> {};

// At the end of the run. Wall coordinates: s along the surface from the
// apex, n from it into the gas. In a band of n the front lies at s0 plus
// the area above the pressure halfway across the incident shock from s0 on,
// over the band's width (s0 behind the stem, in shocked gas); in two bands
// under the triple point it gives the stem's angle to the wall. The level
// rows of the grid of 45 degrees once laid the stem at about 45 degrees
// with half the wall pressure.
TEST_P(MachReflection, StemStandsPerpendicularWithTheThreeShockWallPressure) {
    const Shot& s = GetParam();
    run_to_end(s);
    const double tw = s.angle * M_PI / 180, ct = std::cos(tw), st = std::sin(tw);
    const double half = 0.5 * (1 + qelta::testing::normal_shock_pressure(s.gamma, s.mach));
    auto front = [&](double n0, double n1, double s0, double s1) {
        double above = 0;
        for (int i = 1; i <= grid.ncell; ++i) {
            const int c = list_cel(i);
            const double n = -xc(c) * st + yc(c) * ct, along = xc(c) * ct + yc(c) * st;
            if (n > n0 && n < n1 && along > s0 && along < s1 && p(c) > half) above += area(c);
        }
        return s0 + above / (n1 - n0);
    };
    // The incident shock's foot on the wall, had it not reflected, and the
    // stem's foot ahead of it.
    const double s_incident = (-0.2 + s.mach * std::sqrt(s.gamma) * run.time) / ct;
    const double s0 = s_incident - 0.05, s1 = s_incident + 0.2;
    const double low = front(0.005, 0.045, s0, s1), high = front(0.045, 0.085, s0, s1);
    const double stem = 90 + std::atan((high - low) / 0.04) * 180 / M_PI;
    // Wall pressure: the wall cells from 0.05 to 0.12 behind the stem's foot.
    const double foot = front(0, 0.01, s0, s1);
    std::vector<double> wall;
    for (int i = 1; i <= grid.nbedge; ++i) {
        const int e = list_bedge(i);
        const Vec2 m = 0.5 * (edge_start(e) + edge_end(e));
        const double along = m.x * ct + m.y * st;
        if (std::fabs(-m.x * st + m.y * ct) < 1e-9 && along > foot - 0.12 && along < foot - 0.05)
            wall.push_back(p(iright(e)));
    }
    ASSERT_FALSE(wall.empty());
    const double p_wall = median(wall), p_theory = qelta::testing::three_shock(s.gamma, s.mach, s.angle).p_foot;
    std::printf("stem at %.1f degrees to the wall; wall pressure behind its foot %.1f, three-shock theory %.1f\n", stem,
                p_wall, p_theory);
    EXPECT_NEAR(stem, 90, 10);
    EXPECT_NEAR(p_wall, p_theory, 0.15 * p_theory);
}

// 42 degrees takes the grid of 45 bent to it.
INSTANTIATE_TEST_SUITE_P(SwitchedGrid, MachReflection, ::testing::Values(Shot{8, 42, 1.4, 3}));

// Two-shock theory's wall behind the reflection point that the sound from
// behind has not reached: c2 (m2 - 1) t against the point's path m0 t,
// here with c2 and m2 from the temperature and density jumps of both
// oblique shocks (the theory takes c2 from the total enthalpy). It closes
// at the sonic criterion, just above the detachment angle, and opens with
// the angle.
TEST(TwoShockTheory, WallBehindTheReflectionPointIsUniformUntilTheSoundFromBehind) {
    const double g = 1.4, deg = M_PI / 180;
    struct Jump {
        double theta, t, m2;  // deflection, temperature ratio, Mach number behind
    };
    auto jump = [g](double m, double beta) {
        const double mn = m * std::sin(beta), mn2 = mn * mn;
        const double rho = (g + 1) * mn2 / ((g - 1) * mn2 + 2), pr = 1 + 2 * g / (g + 1) * (mn2 - 1);
        const double theta = std::atan(std::tan(beta) * (1 - 1 / rho) / (1 + std::tan(beta) * std::tan(beta) / rho));
        // Tangential speed kept, normal speed divided by the density ratio.
        const double ut = m * std::cos(beta), un = mn / rho, c = std::sqrt(pr / rho);
        return Jump{theta, pr / rho, std::hypot(ut, un) / c};
    };
    for (double ms : {2.0, 4.0, 8.0}) {
        double first = 0, prev = -1;
        for (double tw = 50; tw <= 60; tw += 0.05) {
            const auto r = qelta::testing::two_shock(g, ms, tw);
            if (!r.exists) continue;
            if (first == 0) {
                first = tw;
                EXPECT_LT(r.uniform, 0.03) << "Mach " << ms << " at " << tw;
            }
            EXPECT_GE(r.uniform, prev) << "Mach " << ms << " at " << tw;
            prev = r.uniform;
            const double m0 = ms / std::cos(tw * deg);
            const Jump s1 = jump(m0, (90 - tw) * deg);
            const Jump s2 = jump(s1.m2, (r.reflected * deg) + s1.theta);
            EXPECT_NEAR(s2.theta, s1.theta, 1e-9) << "the reflected shock turns the flow back along the wall";
            const double c2 = std::sqrt(s1.t * s2.t);
            EXPECT_NEAR(r.uniform, std::max(0.0, c2 * (s2.m2 - 1) / m0), 1e-9) << "Mach " << ms << " at " << tw;
        }
        EXPECT_GT(first, 50) << "Mach " << ms;
        EXPECT_GT(prev, 0.2) << "Mach " << ms;
    }
}

}  // namespace
