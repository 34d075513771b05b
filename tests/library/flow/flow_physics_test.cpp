// Whole time steps of the schemes against flows with known answers.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "case/cases.h"
#include "case/units.h"
#include "common/run.h"
#include "common/storage.h"
#include "flow/sweep.h"
#include "flow/timestep.h"
#include "grid/gradients.h"
#include "grid/grid_files.h"
#include "grid/grid_store.h"
#include "support/block_grid.h"
#include "support/library_fixture.h"
#include "support/riemann_reference.h"

using namespace qelta;
using qelta::testing::block_grid;
using qelta::testing::Gas1D;
using qelta::testing::RiemannReference;
using qelta::testing::split_cell;

namespace {

constexpr double gam = 1.4;

// A scheme to run, with its flux code for schemes 7 and 8.
struct SchemeRun {
    int scheme;
    int iflux = 0;
};
// Schemes 1 to 5, scheme 7 with every flux code, and scheme 8.
const SchemeRun scheme_runs[] = {{1},    {2},    {3},     {4},     {5},     {7, 1},  {7, 2}, {7, 3},
                                 {7, 4}, {7, 11}, {7, 12}, {7, 13}, {7, 14}, {8, 1}, {8, 2}};

struct FlowPhysics : qelta::testing::LibraryTest {
    void SetUp() override {
        LibraryTest::SetUp();
        qelta::testing::inviscid_run_parameters();
        run.ipar(5) = 2;
    }
    static void fill(const std::function<Gas1D(double, double)>& f, double v = 0) {
        qelta::testing::fill_cells([&](double x, double y) {
            Gas1D q = f(x, y);
            return sweep::Prim{q.rho, q.p, q.u, v};
        });
    }
    // Boundary types by the side the edge lies on.
    static void boundary_types(int west, int east, int south, int north, double x0, double x1, double y0) {
        for (int i = 1; i <= grid.nbedge; ++i) {
            int e = list_bedge(i);
            double xm = 0.5 * (xyedge(e, 1) + xyedge(e, 3)), ym = 0.5 * (xyedge(e, 2) + xyedge(e, 4));
            bool vertical = xyedge(e, 1) == xyedge(e, 3);
            ibtype(e) = vertical ? (std::fabs(xm - x0) < 1e-12 ? west : (std::fabs(xm - x1) < 1e-12 ? east : 1))
                                 : (std::fabs(ym - y0) < 1e-12 ? south : north);
        }
    }
    static void advance_to(double t_end) {
        run.t0 = 0;
        run.tend = t_end;
        while (run.time < t_end) {
            timestep(useradv_step);
            run.time += run.dt;
            run.nstep += 1;
        }
    }
};

// A uniform stream through open boundaries stays uniform, on a grid with
// hanging nodes, and in an axisymmetric run.
TEST_F(FlowPhysics, UniformStreamStaysUniform) {
    for (SchemeRun k : scheme_runs)
        for (int iaxis : {0, 1}) {
            int scheme = k.scheme;
            init_common();
            run.time = 0;
            run.ischeme = scheme;
            run.iflux = k.iflux;
            run.iaxis = iaxis;
            block_grid(6, 4, -1, 0, 0.5);
            split_cell(8);
            split_cell(15);
            lsq_matrix();
            boundary_types(2, 2, iaxis ? 6 : 2, 2, -1, 2, 0);
            double v = iaxis ? 0 : 0.3;
            fill([](double, double) { return Gas1D{1.3, 0.7, 1.1}; }, v);
            advance_to(0.5);
            for (int i = 1; i <= grid.ncell; ++i) {
                int c = list_cel(i);
                EXPECT_NEAR(r(c), 1.3, 1e-12) << "scheme " << scheme << " flux " << k.iflux << " axi " << iaxis
                                              << " cell " << c;
                EXPECT_NEAR(ux(c), 0.7, 1e-12);
                EXPECT_NEAR(uy(c), v, 1e-12);
                EXPECT_NEAR(p(c), 1.1, 1e-12);
            }
        }
}

// L1 error of the density after the Sod problem on a strip of n cells;
// scheme 0 is the first-order Godunov sweep.
double sod_error(int scheme, int n, int iflux = 0) {
    init_common();
    run.time = 0;
    run.nstep = 0;
    run.ischeme = scheme;
    run.iflux = iflux;
    block_grid(n, 1, 0, 0, 1.0 / n);
    lsq_matrix();
    Gas1D l{1, 0, 1}, r0{0.125, 0, 0.1};
    FlowPhysics::fill([&](double x, double) { return x < 0.5 ? l : r0; });
    const double t = 0.2;
    if (scheme == 0) {
        run.t0 = 0;
        run.tend = t;
        while (run.time < t) {
            get_dt();
            lsq_edge_terms();
            sweep_first_order_godunov();
            cons_to_prim();
            run.time += run.dt;
        }
    } else {
        FlowPhysics::advance_to(t);
    }
    RiemannReference exact(l, r0, gam);
    double err = 0;
    for (int i = 1; i <= grid.ncell; ++i) {
        int c = list_cel(i);
        err += std::fabs(r(c) - exact.sample((xc(c) - 0.5) / run.time).rho) / n;
    }
    return err;
}

// Each scheme's error bound on 100 cells and the factor by which its error
// falls at least per halving of the cells. Schemes 3, 4 and 7 reach about
// 1.8 with 0.008 on 100 cells; the first-order scheme 8, like scheme 0,
// only about 1.57 (h^0.65, smeared contact and shock) with 0.017 to 0.019.
struct SodCase {
    SchemeRun k;
    double error, factor;
};
const SodCase sod_cases[] = {{{0}, 0.03, 1.4},     {{1}, 0.03, 1.4},     {{2}, 0.03, 1.4},
                             {{3}, 0.01, 1.65},    {{4}, 0.01, 1.65},
                             {{7, 1}, 0.01, 1.65}, {{7, 2}, 0.01, 1.65}, {{7, 3}, 0.01, 1.65},
                             {{7, 4}, 0.01, 1.65}, {{8, 1}, 0.02, 1.5},  {{8, 4}, 0.02, 1.5}};

TEST_F(FlowPhysics, ShockTubeConvergesToTheExactSolution) {
    for (const SodCase& c : sod_cases) {
        int scheme = c.k.scheme, iflux = c.k.iflux;
        double e1 = sod_error(scheme, 100, iflux), e2 = sod_error(scheme, 200, iflux);
        double e3 = sod_error(scheme, 400, iflux);
        EXPECT_LT(e1, c.error) << "scheme " << scheme << " flux " << iflux;
        EXPECT_GT(e1 / e2, c.factor) << "scheme " << scheme << " flux " << iflux << ": " << e1 << " " << e2;
        EXPECT_GT(e2 / e3, c.factor) << "scheme " << scheme << " flux " << iflux << ": " << e2 << " " << e3;
    }
}

// A Mach 2 shock running down a channel into gas at rest: the plateau
// behind it holds the normal-shock state and the shock moves at its speed.
TEST_F(FlowPhysics, MovingShockKeepsItsStateAndSpeed) {
    for (SchemeRun k : scheme_runs) {
        int scheme = k.scheme;
        init_common();
        run.time = 0;
        run.ischeme = scheme;
        run.iflux = k.iflux;
        const int n = 200;
        block_grid(n, 2, -1, 0, 2.0 / n);
        lsq_matrix();
        boundary_types(2, 1, 1, 1, -1, 1, 0);
        double W = 2 * std::sqrt(gam), rho2 = 8.0 / 3, p2 = 4.5, u2 = W * (1 - 1 / rho2);
        const double x0 = -0.6;
        fill([&](double x, double) { return x < x0 ? Gas1D{rho2, u2, p2} : Gas1D{1, 0, 1}; });
        const double t = 0.4;
        advance_to(t);
        // Shock position: where the density crosses the mean of its two sides.
        double mid = 0.5 * (1 + rho2), xs = 0;
        double plateau = 0;
        int count = 0;
        for (int i = 1; i < n; ++i)  // lower row: cells 1..n
            if ((r(i) - mid) * (r(i + 1) - mid) <= 0 && r(i) > mid)
                xs = xc(i) + (r(i) - mid) / (r(i) - r(i + 1)) * (xc(i + 1) - xc(i));
        for (int i = 1; i <= n; ++i) {
            if (xc(i) > -0.8 && xc(i) < xs - 0.2) {
                plateau += r(i);
                ++count;
            }
        }
        ASSERT_GT(count, 10);
        EXPECT_NEAR(plateau / count, rho2, 0.01 * rho2) << "scheme " << scheme << " flux " << k.iflux;
        EXPECT_NEAR((xs - x0) / run.time, W, 0.01 * W) << "scheme " << scheme << " flux " << k.iflux;
    }
}

// The Riemann time-step estimate: the fastest face speed |u| + c over the
// centroid distance (interior) or area over length (walls).
TEST_F(FlowPhysics, RiemannTimeStepEstimate) {
    block_grid(4, 4, 0, 0, 0.5);
    double c = std::sqrt(gam);
    fill([](double, double) { return Gas1D{1, 0, 1}; });
    EXPECT_NEAR(riemann_dt(), 0.5 * 0.5 / c, 1e-12);
    fill([](double, double) { return Gas1D{1, 1, 1}; });
    EXPECT_NEAR(riemann_dt(), 0.5 * 0.5 / (1 + c), 1e-12);
    EXPECT_EQ(run.prand, 0);  // no shared variable is borrowed
}

}  // namespace
