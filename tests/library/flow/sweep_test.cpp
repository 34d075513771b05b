#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "case/cases.h"
#include "case/units.h"
#include "common/run.h"
#include "common/storage.h"
#include "flow/flux.h"
#include "flow/schemes.h"
#include "flow/sweep.h"
#include "flow/timestep.h"
#include "grid/gradients.h"
#include "grid/grid_files.h"
#include "grid/grid_store.h"
#include "support/block_grid.h"
#include "support/library_fixture.h"

using namespace qelta;
using qelta::testing::block_grid;
using qelta::testing::fill_cells;
using qelta::testing::split_cell;

namespace {

struct Sweeps : qelta::testing::LibraryTest {
    void SetUp() override {
        LibraryTest::SetUp();
        qelta::testing::inviscid_run_parameters();
    }
    double total(int k) {
        double s = 0;
        for (int i = 1; i <= grid.ncell; ++i) s += area(list_cel(i)) * cons(list_cel(i), k);
        return s;
    }
};

struct SweepCase {
    const char* name;
    void (*sweep)();
    int iaxis;
    int iflux = 0;  // flux code of schemes 7 and 8
};

// Every edge's flux and indicator stored as the sweeps store them: nothing
// crosses, indicators 0.
void store_still_edges() {
    for (int i = 1; i <= grid.nedge; ++i) {
        sweep::store_flux(list_edg(i), {0, 0, 0, 0});
        sweep::store_indicator(list_edg(i), 0);
    }
}

// Scheme 5, the blend of schemes 2 and 1, with its gradients.
void scheme5() { hybrid_step(2, 1); }

const SweepCase sweep_cases[] = {
    {"scheme 1", sweep_scheme1, 0},
    {"scheme 2", sweep_scheme2, 0},
    {"scheme 1 axisymmetric", sweep_scheme1, 1},
    {"scheme 2 axisymmetric", sweep_scheme2_axi, 1},
    {"scheme 3", sweep_scheme3, 0},
    {"scheme 4", sweep_scheme4, 0},
    {"scheme 3 axisymmetric", sweep_scheme3, 1},
    {"scheme 4 axisymmetric", sweep_scheme4, 1},
    {"scheme 5", scheme5, 0},
    {"scheme 5 axisymmetric", scheme5, 1},
    {"HLLC predictor", sweep_predictor_hllc, 0},
    {"two-gas predictor", sweep_predictor_two_gas, 0},
    {"two-gas predictor axisymmetric", sweep_predictor_two_gas, 1},
    {"scheme 7 Godunov", sweep_scheme7, 0, 1},    {"scheme 7 AUFS", sweep_scheme7, 0, 2},
    {"scheme 7 HLLC", sweep_scheme7, 0, 3},       {"scheme 7 HLL", sweep_scheme7, 0, 4},
    {"scheme 7 Godunov+", sweep_scheme7, 0, 11},  {"scheme 7 AUFS-", sweep_scheme7, 0, 12},
    {"scheme 7 HLLC+", sweep_scheme7, 0, 13},     {"scheme 7 HLL-", sweep_scheme7, 0, 14},
    {"scheme 7 Godunov axisymmetric", sweep_scheme7, 1, 1},
    {"scheme 7 AUFS axisymmetric", sweep_scheme7, 1, 2},
    {"scheme 7 HLLC axisymmetric", sweep_scheme7, 1, 3},
    {"scheme 7 HLL axisymmetric", sweep_scheme7, 1, 4},
    {"scheme 7 Godunov+ axisymmetric", sweep_scheme7, 1, 11},
    {"scheme 7 AUFS- axisymmetric", sweep_scheme7, 1, 12},
    {"scheme 7 HLLC+ axisymmetric", sweep_scheme7, 1, 13},
    {"scheme 7 HLL- axisymmetric", sweep_scheme7, 1, 14},
    {"scheme 7, earlier form", sweep_scheme7_old, 0, 4},
    {"scheme 7, earlier form, axisymmetric", sweep_scheme7_old, 1, 4},
    {"scheme 8 Godunov", sweep_scheme8, 0, 1},    {"scheme 8 AUFS", sweep_scheme8, 0, 2},
    {"scheme 8 Godunov axisymmetric", sweep_scheme8, 1, 1},
    {"scheme 8 AUFS axisymmetric", sweep_scheme8, 1, 2},
};

// Gas at rest in a closed box: every edge carries only p N and the source
// G p_h balances the radial pressure terms of axisymmetric cells.
TEST_F(Sweeps, GasAtRestStaysAtRest) {
    for (const auto& k : sweep_cases) {
        init_common();
        run.iaxis = k.iaxis;
        run.iflux = k.iflux;
        block_grid(4, 3, -1, 0, 0.5);
        check_axis();  // the lower edges lie on the axis in axisymmetric runs
        lsq_matrix();
        fill_cells([](double, double) { return sweep::Prim{1.2, 2.0, 0, 0}; });
        get_dt();
        k.sweep();
        for (int i = 1; i <= grid.ncell; ++i) {
            int c = list_cel(i);
            EXPECT_NEAR(cr(c), 1.2, 1e-14) << k.name;
            EXPECT_NEAR(cp(c), 2.0 / 0.4, 1e-13) << k.name;
            EXPECT_NEAR(cux(c), 0, 1e-14) << k.name;
            EXPECT_NEAR(cuy(c), 0, 1e-13) << k.name << " cell " << c;
        }
    }
}

// Slip walls all round: mass and energy do not cross them.
TEST_F(Sweeps, ClosedBoxConservesMassAndEnergy) {
    for (const auto& k : sweep_cases) {
        if (k.iaxis) continue;
        init_common();
        run.iaxis = 0;
        run.iflux = k.iflux;
        block_grid(5, 4, 0, 0, 0.25);
        fill_cells([](double x, double y) {
            return sweep::Prim{1 + 0.5 * x + 0.2 * std::sin(7 * y), 1 + y * y, 0.3 * std::cos(3 * x), -0.2 * x};
        });
        lsq_matrix();
        lsq_edge_terms();  // second order
        get_dt();
        double mass = total(1), energy = total(2);
        k.sweep();
        EXPECT_NEAR(total(1), mass, 1e-13 * mass) << k.name;
        EXPECT_NEAR(total(2), energy, 1e-13 * energy) << k.name;
    }
}

// The plane wall of scheme 2: a face state moving into the wall meets its
// mirror image; nothing crosses, and the wall feels the star pressure of
// the two colliding streams.
TEST_F(Sweeps, SlipWallTakesTheStarPressureOfTheCollision) {
    run.iaxis = 0;
    block_grid(1, 1, 0, 0, 1);
    fill_cells([](double, double) { return sweep::Prim{1, 1, 0.5, 0}; });  // towards the east wall
    run.dt = 0.01;
    sweep_scheme2();
    int east = icedge(1, 1);
    NormalState s = exact_riemann({1, 0.5, 0, 1}, 1.4, {1, -0.5, 0, 1}, 1.4);
    EXPECT_NEAR(sweep::stored_flux(east, 1), 0, 1e-15);
    EXPECT_NEAR(sweep::stored_flux(east, 2), 0, 1e-15);
    EXPECT_NEAR(sweep::stored_flux(east, 3), s.p * 1.0, 1e-12);  // N = (1, 0) times the length 1
    EXPECT_GT(s.p, 1.0);
}

// Walls pass no mass and no energy, whatever state the gas next to them
// reconstructs: a face pressure above zero, at zero or below it at the west
// wall, gas moving into the wall or away from it. The wall still feels a
// finite pressure, and the cells stay finite.
TEST_F(Sweeps, WallsPassNoMassAndNoEnergy) {
    struct WallState {
        const char* name;
        double p_west;  // pressure of the column at the west wall (1 elsewhere)
        double px;      // its pressure gradient: the face pressure p_west - px/2
        double u;
    } states[] = {
        {"positive face pressure", 1.0, 0.5, -0.5},
        {"zero face pressure", 0.5, 1.0, -0.5},
        {"negative face pressure, gas into the wall", 0.02, 1.0, -0.5},
        {"negative face pressure, gas away from the wall", 0.02, 1.0, 0.5},
    };
    for (const auto& k : sweep_cases) {
        for (const auto& w : states) {
            SCOPED_TRACE(std::string(k.name) + ", " + w.name);
            init_common();
            run.iaxis = k.iaxis;
            run.iflux = k.iflux;
            block_grid(3, 3, 0, 1, 1);  // above the axis: slip walls all round
            lsq_matrix();
            fill_cells([&](double x, double) { return sweep::Prim{1.0, x < 1 ? w.p_west : 1.0, w.u, 0}; });
            for (int c = 1; c <= grid.ncell; ++c) rho2(c) = 0.3;  // the two-gas sweep's second gas
            lsq_edge_terms();
            for (int i = 1; i <= grid.ncell; ++i) {
                int c = list_cel(i);
                if (xc(c) > 1) continue;
                grad(c, 3) = w.px;
                grad(c, 4) = 0;
                gradt(c, 1) = w.px / r(c);
                gradt(c, 2) = 0;
            }
            get_dt();
            k.sweep();
            for (int i = 1; i <= grid.nbedge; ++i) {
                int e = list_bedge(i);
                EXPECT_EQ(sweep::stored_flux(e, 1), 0) << "edge " << e;
                EXPECT_EQ(sweep::stored_flux(e, 2), 0) << "edge " << e;
                EXPECT_TRUE(std::isfinite(sweep::stored_flux(e, 3)) && std::isfinite(sweep::stored_flux(e, 4)))
                    << "edge " << e;
            }
            for (int i = 1; i <= grid.ncell; ++i) {
                int c = list_cel(i);
                EXPECT_TRUE(std::isfinite(cr(c)) && std::isfinite(cp(c)) && std::isfinite(cux(c)) &&
                            std::isfinite(cuy(c)))
                    << "cell " << c;
            }
        }
    }
}

// A face state that is not positive is replaced by the cell's own state
// before the wall's Riemann problem: the wall feels the pressure of the
// cell's gas against its mirror image.
TEST_F(Sweeps, WallFaceThatIsNotPositiveTakesTheCellState) {
    run.iaxis = 0;
    block_grid(1, 1, 0, 0, 1);
    lsq_matrix();
    fill_cells([](double, double) { return sweep::Prim{1, 0.3, 0.5, 0}; });  // towards the east wall
    get_dt();
    grad(1, 3) = 1.0;  // 0.3 - 0.5 at the west wall
    sweep_scheme2();
    int west = icedge(1, 3);
    // The gas leaves the west wall at 0.5.
    EXPECT_EQ(sweep::stored_flux(west, 1), 0);
    EXPECT_EQ(sweep::stored_flux(west, 2), 0);
    EXPECT_DOUBLE_EQ(std::fabs(sweep::stored_flux(west, 3)), wall_pressure({1, -0.5, 0, 0.3}, 1.4));
}

// Without viscosity the no-slip types are open boundaries.
TEST_F(Sweeps, NoSlipWallOfAnInviscidRunIsOpen) {
    run.iaxis = 0;
    struct Case {
        void (*sweep)();
    } cases[] = {{sweep_scheme1}, {sweep_scheme2}, {sweep_scheme3}, {sweep_scheme4}, {sweep_scheme8}};
    run.iflux = 4;
    for (auto k : cases) {
        double flux[2];
        for (int type : {2, 3}) {
            init_common();
            block_grid(1, 1, 0, 0, 1);
            lsq_matrix();
            ibtype(icedge(1, 1)) = type;
            fill_cells([](double, double) { return sweep::Prim{1, 1, 0.5, 0}; });
            get_dt();
            k.sweep();
            flux[type - 2] = sweep::stored_flux(icedge(1, 1), 1);
        }
        EXPECT_GT(flux[0], 0);
        EXPECT_EQ(flux[0], flux[1]);
    }
}

// The marks from the cell's largest edge indicator.
TEST_F(Sweeps, MarksFollowTheIndicator) {
    run.iaxis = 0;
    block_grid(1, 1, 0, 0, 1);
    fill_cells([](double, double) { return sweep::Prim{1, 1, 0, 0}; });
    run.dt = 0;
    struct Case {
        double ind, area_min;
        bool keep, refine, coarsen;
    } cases[] = {
        {0.3, 0, false, true, false},   {0.2, 0, false, false, false},  // equal to refine_tol: no
        {0.05, 0, false, false, false}, {0.04, 0, false, false, true},  // equal to coarse_tol: no
        {0.3, 1.0, false, true, false},                                  // area equal to area_min may refine
        {0.3, 1.1, false, false, false}, {0.0, 0, true, true, false},    // kept
        {0.0, 1.1, true, false, true},                                   // kept, but too small
    };
    for (auto k : cases) {
        store_still_edges();
        sweep::store_indicator(icedge(1, 3), k.ind);
        run.area_min = k.area_min;
        lkeep(1) = k.keep;
        sweep::finish(sweep::pack_cells(), false, false);
        EXPECT_EQ(static_cast<bool>(lrefine(1)), k.refine) << k.ind << " " << k.area_min << " " << k.keep;
        EXPECT_EQ(static_cast<bool>(lcoarse(1)), k.coarsen) << k.ind << " " << k.area_min << " " << k.keep;
    }
}

// A hanging mother edge carries the sum of its halves' fluxes and the larger
// of their indicators; the coarse cell is updated with the sum.
TEST_F(Sweeps, HangingEdgeSumsItsHalves) {
    run.iaxis = 0;
    block_grid(2, 1, 0, 0, 1);
    fill_cells([](double, double) { return sweep::Prim{1, 1, 0, 0}; });
    split_cell(1);
    ASSERT_EQ(grid.nsplit, 1);
    int mother = list_split(1);
    store_still_edges();
    int h1 = isubedge(mother, 1), h2 = isubedge(mother, 2);
    sweep::store_indicator(h1, 0.3);
    sweep::store_indicator(h2, 0.7);
    sweep::store_flux(h1, {0.25, 0, 0, 0});
    sweep::store_flux(h2, {0.5, 0, 0, 0});
    run.dt = 1;
    double before = cr(2);
    sweep::finish(sweep::pack_cells(), false, false);
    EXPECT_EQ(sweep::stored_indicator(mother), 0.7);
    EXPECT_EQ(sweep::stored_flux(mother, 1), 0.75);
    // The mother is cell 2's west edge (edge 3): the flux enters cell 2.
    ASSERT_EQ(icedge(2, 3), mother);
    EXPECT_DOUBLE_EQ(cr(2), before + 0.75 / area(2));
}

// The cell update and the readers take only what the latest pass stored:
// an edge or an indicator the pass left out, a second update of one pass, a
// grid changed after the stores, and a flux read on another grid or before
// the pass stored it stop the run. A stage without marks needs no indicators.
TEST_F(Sweeps, OnlyFluxesOfTheLatestPassAreRead) {
    run.iaxis = 0;
    block_grid(2, 2, 0, 0, 1);
    fill_cells([](double x, double) { return sweep::Prim{1 + x, 1, 0.5, 0}; });
    get_dt();
    struct Case {
        const char* name;
        std::function<void()> act;
        const char* message;  // "" where it runs to its end
    } cases[] = {
        {"edge left out",
         [] {
             for (int i = 1; i <= grid.nedge; ++i) sweep::store_indicator(list_edg(i), 0);
             for (int i = 2; i <= grid.nedge; ++i) sweep::store_flux(list_edg(i), {0, 0, 0, 0});
             sweep::finish(sweep::pack_cells(), false, false);
         },
         "Edge +[0-9]+ has no flux of this sweep pass"},
        {"indicator left out",
         [] {
             for (int i = 1; i <= grid.nedge; ++i) sweep::store_flux(list_edg(i), {0, 0, 0, 0});
             for (int i = 2; i <= grid.nedge; ++i) sweep::store_indicator(list_edg(i), 0);
             sweep::finish(sweep::pack_cells(), false, false);
         },
         "Edge +[0-9]+ has no indicator of this sweep pass"},
        {"stage without indicators",
         [] {
             for (int i = 1; i <= grid.nedge; ++i) sweep::store_flux(list_edg(i), {0, 0, 0, 0});
             sweep::finish_stage(sweep::run_parameters(), false, [](int c, int) { return p(c); }, false);
         },
         ""},
        {"second update", [] { sweep::finish(sweep::pack_cells(), false, false); }, "No edge fluxes of a sweep pass"},
        {"grid changed",
         [] {
             store_still_edges();
             split_cell(1);
             sweep::finish(sweep::pack_cells(), false, false);
         },
         "The grid changed during a sweep pass"},
        {"read on another grid",
         [] {
             split_cell(1);
             sweep::stored_flux(list_bedge(1), 1);
         },
         "Edge +[0-9]+ has no flux of the latest sweep pass"},
        {"read before the pass stored it",
         [] {
             sweep::store_flux(list_iedge(1), {0, 0, 0, 0});
             sweep::stored_flux(list_iedge(2), 1);
         },
         "Edge +[0-9]+ has no flux of the latest sweep pass"},
    };
    for (const auto& k : cases) {
        sweep_scheme2();
        if (*k.message) {
            EXPECT_EXIT(k.act(), ::testing::ExitedWithCode(1), k.message) << k.name;
        } else {
            k.act();
        }
    }
}

// Mach exactly 1 on the wedge makes the noise term 0: a flat region must
// still give a finite indicator.
TEST_F(Sweeps, IndicatorStaysFiniteWithoutANoiseTerm) {
    run.iaxis = 0;
    run.eps_filter = 0;
    run.iflux = 2;
    run.lmax = 1;  // schemes 7 and 8 mark only when the grid adapts
    block_grid(3, 1, 0, 0, 1);
    lsq_matrix();
    fill_cells([](double, double) { return sweep::Prim{1, 1, 0, 0}; });
    get_dt();
    using Sweep = void (*)();
    for (Sweep s : std::initializer_list<Sweep>{sweep_scheme1, sweep_scheme2, sweep_scheme3, sweep_scheme4,
                                                sweep_scheme7, sweep_scheme8}) {
        s();
        for (int i = 1; i <= grid.niedge; ++i) EXPECT_EQ(sweep::stored_indicator(list_iedge(i)), 0);
        for (int c = 1; c <= 3; ++c) EXPECT_FALSE(lrefine(c));
    }
}

// Scheme 1 with an extrapolated face density below zero: the cell's own
// value is used and the fluxes stay finite.
TEST_F(Sweeps, SchemeOneFaceValuesStayPositive) {
    run.iaxis = 0;
    block_grid(3, 1, 0, 0, 1);
    fill_cells([](double x, double) { return sweep::Prim{x < 1 ? 0.1 : 1.0, 1, 0, 0}; });
    get_dt();
    for (int c = 1; c <= 3; ++c) grad(c, 1) = 5;  // steep: 1 + 5 (-0.5) < 0 on the left face of cell 3
    sweep_scheme1();
    for (int i = 1; i <= grid.nedge; ++i)
        for (int k = 1; k <= 4; ++k) EXPECT_TRUE(std::isfinite(sweep::stored_flux(list_edg(i), k)));
    for (int c = 1; c <= 3; ++c) EXPECT_TRUE(std::isfinite(cr(c)) && std::isfinite(cp(c)));
}

// Schemes 1 and 2 give every interior edge, bit for bit, the flux and the
// indicator it gets alone when they take it in a pair or among four (where
// the processor has AVX2; elsewhere two at most): 39 interior edges, so
// that four at a time leave a pair and one alone, around a refined cell,
// across a jump, with steep gradients that take scheme 1's face densities
// below zero.
TEST_F(Sweeps, EdgesInLanesGetTheFluxesOfEdgesAlone) {
    for (const auto& k : {sweep_cases[0], sweep_cases[1], sweep_cases[2], sweep_cases[3]}) {
        std::vector<std::uint64_t> alone;
        for (int lanes : {1, 2, 4}) {
            init_common();
            run.iaxis = k.iaxis;
            block_grid(5, 4, 0, 0, 0.25);
            split_cell(8);
            check_axis();
            lsq_matrix();
            fill_cells([](double x, double y) {
                return x < 0.6 ? sweep::Prim{1, 1, 0.3 * std::cos(3 * y), -0.2 * x * y} : sweep::Prim{0.125, 0.1, 0, 0.1};
            });
            lsq_edge_terms();
            for (int c : {3, 9, 14}) grad(c, 1) = 20;
            get_dt();
            sweep::max_edge_lanes = lanes;
            k.sweep();
            ASSERT_EQ(grid.niedge, 39);
            std::vector<std::uint64_t> got;
            for (int i = 1; i <= grid.niedge; ++i) {
                int e = list_iedge(i);
                for (int m = 1; m <= 4; ++m) got.push_back(std::bit_cast<std::uint64_t>(sweep::stored_flux(e, m)));
                got.push_back(std::bit_cast<std::uint64_t>(sweep::stored_indicator(e)));
            }
            if (lanes == 1)
                alone = got;
            else
                EXPECT_EQ(got, alone) << k.name << ", " << lanes << " lanes";
        }
    }
}

// The sweeps that carry more variables conserve them in a closed box, and
// keep a uniform turbulence field uniform.
TEST_F(Sweeps, CarriedVariablesAreConserved) {
    run.iaxis = 0;
    block_grid(5, 4, 0, 0, 0.25);
    fill_cells([](double x, double y) { return sweep::Prim{1 + 0.5 * x, 1 + y, 0.3 * std::cos(3 * x), -0.2 * x}; });
    gas.thcoef.fill(0);
    gas.thcoef(1, 1) = gas.thcoef(1, 2) = 3.5;  // a constant cp: gamma 1.4
    for (int c = 1; c <= grid.ncell; ++c) {
        tk(c) = 2;
        te(c) = 0.5;
        rho2(c) = 0.25 * r(c) * (1 + yc(c));
    }
    lsq_matrix();
    lsq_edge_terms();
    turb_gradients();
    get_dt();
    auto sum = [](auto f) {
        double s = 0;
        for (int c = 1; c <= grid.ncell; ++c) s += area(c) * f(c);
        return s;
    };
    double k0 = sum([](int c) { return cr(c) * tk(c); });
    double m2 = sum([](int c) { return rho2(c); });
    sweep_predictor_k_epsilon();
    EXPECT_NEAR(sum([](int c) { return cr(c) * tk(c); }), k0, 1e-13 * k0);
    for (int c = 1; c <= grid.ncell; ++c) EXPECT_NEAR(tk(c), 2, 1e-12);
    sweep_predictor_thermal();
    EXPECT_NEAR(sum([](int c) { return rho2(c); }), m2, 1e-13 * m2);
}

// ---- Schemes 3 and 4 ----

struct TwoStageCase {
    const char* name;
    void (*sweep)();
    void (*stage1)();
    Flux (*flux)(const FaceState&, const FaceState&, double, double, double);
};

const TwoStageCase two_stage_cases[] = {
    {"scheme 3", sweep_scheme3, sweep_scheme3_stage1, flux_aufs},
    {"scheme 4", sweep_scheme4, sweep_scheme4_stage1, flux_godunov2},
};

using Strip = std::array<FaceState, 3>;

// One update of a strip of three unit cells with open ends:
// U_c - tau (F_c+1/2 - F_c-1/2), with F between the face states `faces`
// of the neighbours and the face state's own flux at the two ends.
Strip strip_update(const Strip& q0, const Strip& faces, double tau, const TwoStageCase& k) {
    auto open_end = [](const FaceState& q) {
        return Flux{q.rho * q.u, q.u * (3.5 * q.p + 0.5 * q.rho * (q.u * q.u + q.v * q.v)), q.rho * q.u * q.u + q.p,
                    q.rho * q.v * q.u};
    };
    Flux F[4] = {open_end(faces[0]), k.flux(faces[0], faces[1], 1.4, 1, 0), k.flux(faces[1], faces[2], 1.4, 1, 0),
                 open_end(faces[2])};
    Strip out;
    for (int c = 0; c < 3; ++c) {
        const FaceState& q = q0[c];
        double rho = q.rho - tau * (F[c + 1].mass - F[c].mass);
        double mx = q.rho * q.u - tau * (F[c + 1].xmom - F[c].xmom);
        double my = q.rho * q.v - tau * (F[c + 1].ymom - F[c].ymom);
        double E = q.p / 0.4 + 0.5 * q.rho * (q.u * q.u + q.v * q.v) - tau * (F[c + 1].energy - F[c].energy);
        out[c] = {rho, mx / rho, my / rho, 0.4 * (E - 0.5 * (mx * mx + my * my) / rho)};
    }
    return out;
}

// With zero gradients the faces are the cell values: the first stage is a
// half step from U0, the second the whole step from U0 with the fluxes of
// the half-step values (the midpoint rule). The first stage leaves the state
// and dt as they were and the half-step values in uold.
TEST_F(Sweeps, TwoStagesAreAMidpointStep) {
    const Strip q0 = {FaceState{1.0, 0.3, 0, 1.0}, {0.5, 0.1, 0, 0.6}, {0.8, -0.2, 0, 0.9}};
    for (const auto& k : two_stage_cases) {
        init_common();
        block_grid(3, 1, 0, 0, 1);
        ibtype(icedge(1, 3)) = ibtype(icedge(3, 1)) = 2;  // open west and east ends
        fill_cells([&](double x, double) {
            const FaceState& q = q0[static_cast<int>(x)];
            return sweep::Prim{q.rho, q.p, q.u, q.v};
        });
        for (int c = 1; c <= 3; ++c) {
            for (int j = 1; j <= 8; ++j) grad(c, j) = 0;
            gradt(c, 1) = gradt(c, 2) = 0;
        }
        run.dt = 0.1;
        Strip half = strip_update(q0, q0, 0.05, k), whole = strip_update(q0, half, 0.1, k);
        k.stage1();
        EXPECT_EQ(run.dt, 0.1) << k.name;
        bool temperature = std::string(k.name) == "scheme 3";
        for (int c = 1; c <= 3; ++c) {
            const FaceState& h = half[c - 1];
            EXPECT_EQ(r(c), q0[c - 1].rho) << k.name;
            EXPECT_EQ(cr(c), q0[c - 1].rho) << k.name;
            EXPECT_NEAR(uold(c, 1), h.rho, 1e-14) << k.name << " cell " << c;
            EXPECT_NEAR(uold(c, 2), temperature ? h.p / h.rho : h.p, 1e-14) << k.name << " cell " << c;
            EXPECT_NEAR(uold(c, 3), h.u, 1e-14) << k.name << " cell " << c;
            EXPECT_NEAR(uold(c, 4), 0, 1e-15) << k.name << " cell " << c;
        }
        k.sweep();
        EXPECT_EQ(run.dt, 0.1) << k.name;
        cons_to_prim();
        for (int c = 1; c <= 3; ++c) {
            const FaceState& w = whole[c - 1];
            EXPECT_NEAR(r(c), w.rho, 1e-13) << k.name << " cell " << c;
            EXPECT_NEAR(ux(c), w.u, 1e-13) << k.name << " cell " << c;
            EXPECT_NEAR(uy(c), 0, 1e-14) << k.name << " cell " << c;
            EXPECT_NEAR(p(c), w.p, 1e-13) << k.name << " cell " << c;
        }
    }
}

// Boundary rules: a slip wall passes exactly no mass and energy and the
// pressure of the extrapolated half-step state; without viscosity a no-slip
// type is open; the symmetry axis passes nothing in an axisymmetric run and
// is open in a plane one.
TEST_F(Sweeps, TwoStageBoundaryRules) {
    for (const auto& k : two_stage_cases) {
        bool temperature = std::string(k.name) == "scheme 3";
        // The fluxes of the one cell's east (1) or south (4) edge with that
        // edge of type `type`.
        auto run_cell = [&](int side, int type, int iaxis) {
            init_common();
            run.iaxis = iaxis;
            block_grid(1, 1, 0, 1, 1);  // off the x axis: y1 + y2 = 2 on the south edge
            ibtype(icedge(1, side)) = type;
            fill_cells([](double, double) { return sweep::Prim{1.2, 1.5, 0.5, -0.3}; });
            for (int j = 1; j <= 8; ++j) grad(1, j) = 0.05 * j;
            run.dt = 0.05;
            k.sweep();
            int e = icedge(1, side);
            auto F = [e](int k) { return sweep::stored_flux(e, k); };
            return Flux{F(1), F(2), F(3), F(4)};
        };
        auto same = [&](const Flux& a, const Flux& b, const char* what) {
            EXPECT_EQ(a.mass, b.mass) << k.name << ": " << what;
            EXPECT_EQ(a.energy, b.energy) << k.name << ": " << what;
            EXPECT_EQ(a.xmom, b.xmom) << k.name << ": " << what;
            EXPECT_EQ(a.ymom, b.ymom) << k.name << ": " << what;
        };
        Flux wall = run_cell(1, 1, 0);
        double p_half = temperature ? uold(1, 1) * uold(1, 2) : uold(1, 2);
        EXPECT_EQ(wall.mass, 0) << k.name;
        EXPECT_EQ(wall.energy, 0) << k.name;
        EXPECT_NEAR(wall.xmom, p_half + grad(1, 3) * 0.5, 1e-14) << k.name;  // o = (0.5, 0), N = (1, 0)
        EXPECT_EQ(wall.ymom, 0) << k.name;

        Flux open = run_cell(1, 2, 0);
        EXPECT_GT(open.mass, 0) << k.name;
        same(run_cell(1, 3, 0), open, "no-slip type 3 of an inviscid run");
        same(run_cell(1, 4, 0), open, "no-slip type 4 of an inviscid run");

        same(run_cell(4, 6, 0), run_cell(4, 2, 0), "axis of a plane run");
        Flux axis = run_cell(4, 6, 1), open_axi = run_cell(4, 2, 1);
        same(axis, Flux{0, 0, 0, 0}, "axis of an axisymmetric run");
        EXPECT_NE(open_axi.mass, 0) << k.name;
    }
}

// dt comes back after the step whatever ns is. Without viscosity the first
// stage computes no gradients (those before the sweep stay, even when they
// are not least-squares ones); with viscosity the viscous chain shapes the
// half step and the gradients of the start of the step are computed again.
TEST_F(Sweeps, FirstStageKeepsDtAndTheGradients) {
    run.reyn = 50;
    run.prand = 0.72;
    run.sut_mu = 111.0 / 293;
    run.sut_k = 194.0 / 293;
    run.twall = 1;
    for (const auto& k : two_stage_cases) {
        auto start = [this](int ns) {
            init_common();
            run.ns = ns;
            block_grid(4, 3, 0, 0, 0.25);
            fill_cells([](double x, double y) { return sweep::Prim{1 + 0.2 * x, 1 + 0.1 * y, 0.4 * y * y, 0.1 * x}; });
            lsq_matrix();
            lsq_edge_terms();
            get_dt();
        };
        auto gradients_equal = [&](const CellColumns<double, 8>& g, const char* what) {
            for (int c = 1; c <= grid.ncell; ++c)
                for (int j = 1; j <= 8; ++j) ASSERT_EQ(grad(c, j), g(c, j)) << k.name << ": " << what;
        };
        static CellColumns<double, 8> saved;

        start(0);
        for (int c = 1; c <= grid.ncell; ++c)
            for (int j = 1; j <= 8; ++j) grad(c, j) += 0.01 * j;  // not least-squares ones
        saved = grad;
        double dt = run.dt;
        k.sweep();
        EXPECT_EQ(run.dt, dt) << k.name;
        gradients_equal(saved, "inviscid");

        start(0);
        k.sweep();
        double inviscid = cux(6);
        start(1);
        saved = grad;
        dt = run.dt;
        k.sweep();
        EXPECT_EQ(run.dt, dt) << k.name;
        gradients_equal(saved, "viscous");
        EXPECT_GT(std::fabs(cux(6) - inviscid), 1e-8) << k.name;  // the shear of the half step is damped
    }
}

// Schemes 3 and 4 set the marks in every step, also when the grid does not
// adapt (minlev = lmax).
TEST_F(Sweeps, TwoStageSchemesMarkInEveryStep) {
    for (int scheme : {3, 4}) {
        init_common();
        run.ischeme = scheme;
        run.minlev = run.lmax = 0;
        block_grid(6, 1, 0, 0, 1);
        lsq_matrix();
        fill_cells([](double x, double) { return sweep::Prim{x < 3 ? 2.0 : 1.0, 1, 0, 0}; });
        for (int c = 1; c <= 6; ++c) {
            lrefine(c) = c == 1;
            lcoarse(c) = c != 1;
        }
        timestep(useradv_step);
        EXPECT_TRUE(lrefine(3) && lrefine(4)) << "scheme " << scheme;  // the jump
        EXPECT_FALSE(lrefine(1)) << "scheme " << scheme;
        EXPECT_TRUE(lcoarse(1)) << "scheme " << scheme;  // flat far from the jump
        EXPECT_FALSE(lcoarse(3) || lcoarse(4)) << "scheme " << scheme;
    }
}

// The two-component sweep conserves mass, energy and the partial density in
// a closed box, plane and axisymmetric, and keeps a uniform composition
// uniform.
TEST_F(Sweeps, TwoGasSweepCarriesTheComposition) {
    gas.thcoef.fill(0);
    gas.thcoef(1, 1) = gas.thcoef(1, 2) = 2.5;  // a monatomic second gas: gamma 5/3
    for (int iaxis : {0, 1}) {
        for (bool uniform : {false, true}) {
            init_common();
            run.iaxis = iaxis;
            block_grid(5, 4, 0, 0, 0.25);
            check_axis();
            fill_cells([](double x, double y) {
                return sweep::Prim{1 + 0.5 * x, 1 + y, 0.3 * std::cos(3 * x), -0.2 * x * y};
            });
            for (int c = 1; c <= grid.ncell; ++c) rho2(c) = r(c) * (uniform ? 0.4 : 0.2 * (1 + yc(c)));
            lsq_matrix();
            lsq_edge_terms();
            get_dt();
            double mass = total(1), energy = total(2), partial = 0;
            for (int c = 1; c <= grid.ncell; ++c) partial += area(c) * rho2(c);
            sweep_predictor_two_gas();
            double after = 0;
            for (int c = 1; c <= grid.ncell; ++c) after += area(c) * rho2(c);
            EXPECT_NEAR(total(1), mass, 1e-13 * mass) << "axi " << iaxis;
            EXPECT_NEAR(total(2), energy, 1e-13 * energy) << "axi " << iaxis;
            EXPECT_NEAR(after, partial, 1e-13 * partial) << "axi " << iaxis;
            if (uniform) {
                for (int c = 1; c <= grid.ncell; ++c) EXPECT_NEAR(rho2(c) / cr(c), 0.4, 1e-14) << "axi " << iaxis;
            }
        }
    }
}

// In the second stage the radial pressure source of an axisymmetric cell
// takes the half-step pressure: for the unit cell between y = 1 and 2,
// G = (2 + 2) - (1 + 1) = 2.
TEST_F(Sweeps, SecondStageRadialSourceTakesTheHalfStepPressure) {
    for (const auto& k : two_stage_cases) {
        bool temperature = std::string(k.name) == "scheme 3";
        init_common();
        run.iaxis = 1;
        block_grid(1, 1, 0, 1, 1);
        fill_cells([](double, double) { return sweep::Prim{1.2, 1.5, 0.2, -0.3}; });
        for (int j = 1; j <= 8; ++j) grad(1, j) = 0.05 * j;
        run.dt = 0.05;
        double cuy0 = cuy(1);
        k.sweep();
        auto F = [](int side) { return sweep::stored_flux(icedge(1, side), 4); };
        double balance = F(2) - F(1) + F(3) - F(4);
        double P = temperature ? uold(1, 1) * uold(1, 2) : uold(1, 2);
        ASSERT_GT(std::fabs(P - p(1)), 1e-4);  // the half step moved the pressure
        EXPECT_NEAR(cuy(1), cuy0 + run.dt / area(1) * (balance + 2 * P), 1e-14) << k.name;
    }
}

}  // namespace
