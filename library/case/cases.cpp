#include "case/cases.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "case/units.h"
#include "common/checks.h"
#include "common/log.h"
#include "common/run.h"
#include "common/storage.h"
#include "flow/timestep.h"
#include "flow/viscous.h"
#include "qelta_limits.h"
#include "grid/adapt.h"
#include "grid/geometry.h"
#include "grid/gradients.h"
#include "grid/grid_files.h"
#include "grid/grid_store.h"

namespace qelta {

namespace {

constexpr double deg = 0.017453292519943295;  // radians per degree
constexpr double pi = 3.141592653589793;

bool is_wedge_or_cone(int id) { return id == 2 || id == 4; }
bool is_moving_shock(int id) { return id == 1 || id == 2 || id == 3 || id == 4 || id == 101; }

// Wedge grids exist for multiples of 5 degrees; an angle above 40 and below
// 45 takes the 45-degree grid.
int wedge_grid_angle(double a) {
    int n = 5 * static_cast<int>((a + 2.5) / 5);
    if (a > 40 && a < 45) n = 45;
    return n;
}

void set_state(int c, double rho, double pres, double u, double v) {
    r(c) = rho;
    p(c) = pres;
    ux(c) = u;
    uy(c) = v;
}

double distance2(int c, double x0, double y0) {
    return (xc(c) - x0) * (xc(c) - x0) + (yc(c) - y0) * (yc(c) - y0);
}

// A moving shock at xshock running into gas at rest (rho = p = 1), or with
// isteady a uniform stream at the shock speed.
void moving_shock_state(int id) {
    double rho2, p2, w;
    normal_shock(run.gam, run.amach, 1.0, 1.0, rho2, p2, w);
    double W = run.amach * std::sqrt(run.gam);  // shock speed
    double u2 = W - w;                           // gas speed behind the shock
    run.xshock = (id == 1 || id == 3) ? static_cast<double>(-0.8f)
                 : (id == 101)        ? static_cast<double>(-1.2f)
                                      : static_cast<double>(-0.2f);
    for (int i = 1; i <= grid.ncell; ++i) {
        int c = list_cel(i);
        if (run.isteady != 0)
            set_state(c, 1, 1, W, 0);
        else if (xc(c) < run.xshock)
            set_state(c, rho2, p2, u2, 0);
        else
            set_state(c, 1, 1, 0, 0);
    }
    // t0: the time the shock takes to reach the front of the body.
    if (id == 1 || id == 3) {
        run.t0 = (-0.5 - run.xshock) / W;
        run.tend = 5 / W;
    }
    write_log("CC0");
    if (is_wedge_or_cone(id)) {
        run.t0 = -run.xshock / W;
        run.tend = 0.8 / W;
        double a = run.rpar(3);
        if (a > 45 && a < 90) run.tend /= std::min(std::tan(a * deg), 1e7);
        write_log("CC1");
    }
    if (id == 101) {
        run.t0 = (-1 - run.xshock) / W;
        run.tend = 15 / W;
    }
}

// A high-pressure, high-density disc at rest.
void explosion_state(double x0, double y0, double radius) {
    for (int i = 1; i <= grid.ncell; ++i) {
        int c = list_cel(i);
        double q = (distance2(c, x0, y0) <= radius * radius) ? 20 : 1;
        set_state(c, q, q, 0, 0);
    }
    run.t0 = 0;
    run.tend = 0.000175 / ref.t_scale;  // 175 microseconds
}

void airfoil_state() {
    run.wangle = run.rpar(3) * pi / 180;  // angle of attack
    run.lightning_done = 0;
    double V = run.amach * std::sqrt(run.gam);
    for (int i = 1; i <= grid.ncell; ++i)
        set_state(list_cel(i), 1, 1, V * std::cos(run.wangle), V * std::sin(run.wangle));
    run.tend = 10 / V;
    run.t0 = 0;
}

// Half thickness of the airfoil of unit chord,
// t(x) = 0.11893782960568898 (c1 sqrt(x) + c2 x + c3 x^2 + c4 x^3 + c5 x^4).
double airfoil_thickness(double x) {
    constexpr double scale = 0.11893782960568898;
    constexpr double c1 = 1.4911139152933968;
    constexpr double c2 = static_cast<double>(-0.6356262f);
    constexpr double c3 = static_cast<double>(-1.7895396f);
    constexpr double c4 = static_cast<double>(1.4599249f);
    constexpr double c5 = static_cast<double>(-0.52587306f);
    // No thickness ahead of the leading edge (and no NaN from sqrt there).
    if (x <= 0) return 0;
    return scale * (c1 * std::sqrt(x) + x * (c2 + x * (c3 + x * (c4 + x * c5))));
}

// The second record of the stops of an unknown case id.
std::string unknown_case(int id) {
    return "the case id " + std::to_string(id) +
           " (intPar slot 5) is none of the library's flow cases 1 to 6, 101 and 102";
}

int boundary_type(int id, double xm, double ym) {
    switch (id) {
    case 1: case 3: return (xm <= -3.99999 || xm >= 5.99999) ? 2 : 1;
    case 2: case 4: return (xm > -0.99999) ? 1 : 2;
    case 5: case 6: return 1;
    case 101: return (xm <= -19.999 || xm >= 19.999) ? 2 : 1;
    case 102: return (xm * xm + ym * ym > 9) ? 2 : 1;
    default: fatal_stop({"Error: Boundary conditions are not defined yet in user", unknown_case(id)});
    }
}

Vec2 midpoint(int e) { return 0.5 * (edge_start(e) + edge_end(e)); }

// No-slip walls at twall for viscous runs: the sphere of case 101 and the
// airfoil of case 102.
void check_viscous_case(int id) {
    if (id != 101 && id != 102)
        fatal_stop({"Error: Boundary conditions are not defined yet in user",
                    "a viscous run (intPar slot 2 = 1) has no-slip walls in the sphere (case 101) and the airfoil "
                    "(case 102) only; case " + std::to_string(id) + " runs inviscid"});
}

int viscous_type(int id, Vec2 m, int type) {
    if (id == 101 && std::fabs(m.x) <= 1.000001 && m.y <= 1.000001) return boundary::isothermal_wall;
    if (id == 102 && type == boundary::slip_wall) return boundary::isothermal_wall;
    return type;
}

void no_slip_walls(int id) {
    get_re_pr_number();
    run.twall = 1;
    check_viscous_case(id);
    for (int i = 1; i <= grid.nbedge; ++i) {
        int e = list_bedge(i);
        ibtype(e) = viscous_type(id, midpoint(e), ibtype(e));
    }
}

}  // namespace

void set_background_grid() {
    int id = case_id();
    const char* name = nullptr;
    switch (id) {
    case 1: case 3: name = "./grid/model1.neu"; break;
    case 5: case 6: name = "./grid/model5.neu"; break;
    case 101: name = "./grid/model101.neu"; break;
    case 102: name = "./grid/naca1208a.neu"; break;
    case 2: case 4: break;
    default: fatal_stop({"Error: Background grid file are not defined yet in user", unknown_case(id)});
    }
    if (name) {
        // Any direction of the stream, once round.
        if (id == 102)
            require("the angle of attack in degrees (realPar slot 3)", run.rpar(3), Range{-180, 180},
                    "initialize_qelta");
        run.meshfile = name;
        return;
    }
    double mach = run.rpar(2);
    run.cfl = (mach > 10) ? static_cast<double>(0.4f) : 0.5;
    // Finite angles are limited to the grids' range; the grid's angle is a
    // whole number computed from it.
    require("the wedge or cone angle in degrees (realPar slot 3)", run.rpar(3), Range{-unbounded, unbounded},
            "initialize_qelta");
    double a = std::clamp(run.rpar(3), limits::min_body_angle, limits::max_body_angle);
    run.wangle = a;
    run.nwangle = wedge_grid_angle(a);
    char buf[64];
    std::snprintf(buf, sizeof buf, "./grid/wedge/wedge%02d.neu", run.nwangle);
    run.meshfile = buf;
    std::snprintf(buf, sizeof buf, "./grid/wedge/wedge%02d.dat", run.nwangle);
    run.gridfile = buf;
    write_log("get base grid from", run.meshfile);
    // Weak shocks: a smaller noise term of the refinement indicator, down to
    // none at Mach 1. A steady start below Mach 1 has no shock to resolve and
    // keeps the control file's term: the formula would make it negative,
    // and without a noise term the indicator refines the smooth stream.
    if (mach >= 1 && mach < static_cast<double>(1.15f)) run.eps_filter = (mach - 1) * 0.20000002731879987;
}

Body case_body(int id) {
    switch (id) {
    case 1: case 3: return Body::circle(0.5);
    case 101: return Body::circle(1.0);
    case 102: return Body::airfoil(airfoil_thickness);
    default: return Body{};
    }
}

void load_case_grid() {
    load_grid();
    if (is_wedge_or_cone(case_id())) change_wedge_angle();
    body = case_body(case_id());
}

void load_base_grid() {
    if (run.ibgrid == 1) {
        load_case_grid();
        return;
    }
    grid_three_cells();
    body = case_body(case_id());
}

void set_initial_conditions() {
    int id = case_id();
    if (is_moving_shock(id))
        moving_shock_state(id);
    else if (id == 5)
        explosion_state(0.5, 0.5, 0.1);
    else if (id == 6)
        explosion_state(0.5, 0.0, 0.05);
    else if (id == 102)
        airfoil_state();
    else
        fatal_stop({"Error: Initial conditions are not defined yet in user", unknown_case(id)});
    write_log("ns,iaxis,isteady", run.ns, run.iaxis, run.isteady);
    set_boundary_conditions();
}

void set_boundary_conditions() {
    int id = case_id();
    for (int i = 1; i <= grid.nbedge; ++i) {
        int e = list_bedge(i);
        Vec2 m = midpoint(e);
        ibtype(e) = boundary_type(id, m.x, m.y);
    }
    if (run.ns == 1) no_slip_walls(id);
    check_axis();
    wall_edge_factors();
    prim_to_cons();
    cons_to_prim();
}

int case_boundary_type(int e, double axis_tol) {
    int id = case_id();
    Vec2 m = midpoint(e);
    int type = boundary_type(id, m.x, m.y);
    if (run.ns == 1) {
        check_viscous_case(id);
        type = viscous_type(id, m, type);
    }
    if (run.iaxis == 1 && on_axis(e, axis_tol)) type = boundary::symmetry_axis;
    return type;
}

bool useradv_step() {
    // On a fixed grid only the airfoil's step acts.
    if (run.lmax <= run.minlev && case_id() != 102) return false;
    bool blast = false;
    if (case_id() == 102 && !run.lightning_done && run.time > run.tend / 2) {
        // The blast: an energy deposition in a small circle ahead of the airfoil.
        write_log("Lightning ~~~~");
        const double x0 = -1.2f, y0 = 1.0, radius = 0.2f;
        for (int l = run.minlev; l <= run.lmax; ++l) refine_circle(x0, y0, radius);
        for (int i = 1; i <= grid.ncell; ++i) {
            int c = list_cel(i);
            if (distance2(c, x0, y0) <= radius * radius) {
                p(c) = 20;
                r(c) = 5;
            }
        }
        prim_to_cons();
        run.lightning_done = 1;
        blast = true;
    }
    if (run.ns == 1) {
        // Cells along no-slip walls stay at the finest level.
        for (int i = 1; i <= grid.nbedge; ++i) {
            int e = list_bedge(i);
            if (boundary::no_slip(ibtype(e))) {
                lrefine(ileft(e)) = true;
                lcoarse(ileft(e)) = false;
            }
        }
    }
    return blast;
}

void refine_circle(double x0, double y0, double radius) {
    // f = |x - x0|^2 - radius^2 changes sign over the corners of a cell that
    // the rim passes through.
    auto f = [&](Vec2 q) { return (q.x - x0) * (q.x - x0) + (q.y - y0) * (q.y - y0) - radius * radius; };
    for (int i = 1; i <= grid.ncell; ++i) {
        int c = list_cel(i);
        int e1 = icedge(c, 1), e3 = icedge(c, 3);
        double v[4] = {f(edge_start(e1)), f(edge_end(e1)), f(edge_start(e3)), f(edge_end(e3))};
        lrefine(c) = *std::min_element(v, v + 4) * *std::max_element(v, v + 4) < 0;
    }
    lsq_edge_terms();
    adapt(true);
    cons_to_prim();
}

namespace {

constexpr double source_x = -60, source_y = 0;  // on the axis
constexpr double source_energy = 0.33;          // in the energy unit
constexpr double source_start = 200e-6;         // s

bool has_boundary_edge(int c) {
    for (int k = 1; k <= 4; ++k)
        if (lbedge(icedge(c, k))) return true;
    return false;
}

// The active cell with a boundary edge whose centroid is nearest the source.
int nearest_boundary_cell() {
    int best = 0;
    double dmin = run.big;
    for (int i = 1; i <= grid.ncell; ++i) {
        int c = list_cel(i);
        if (!has_boundary_edge(c)) continue;
        double d = distance2(c, source_x, source_y);
        if (d < dmin) {
            dmin = d;
            best = c;
        }
    }
    if (best == 0) fatal_stop({"Error: no boundary cell for the energy source"});
    return best;
}

// Refines round the nearest cell until it reaches the finest level.
int refine_round_source() {
    int c = nearest_boundary_cell();
    for (int pass = level(c); pass < run.lmax; ++pass) {
        for (int i = 1; i <= grid.ncell; ++i) lrefine(list_cel(i)) = false;
        lrefine(c) = true;
        for (int k = 1; k <= 4; ++k) {
            int e = icedge(c, k);
            lrefine(ileft(e)) = true;
            lrefine(iright(e)) = true;
        }
        lsq_edge_terms();
        adapt(true);
        cons_to_prim();
        c = nearest_boundary_cell();
    }
    return c;
}

}  // namespace

// A point energy source on the axis: E deposited as a pressure rise
// dp = dp0 (1 - d/R) over the cells within R of the boundary cell nearest
// the source, with sum dp/(gam - 1) x volume = E and volume = pi x area
// (area is the integral of 2y over the cell).
void energy_source() {
    if (run.iaxis != 1) fatal_stop({"Error: Source energy is only defined for axisymmetric flows."});
    if (run.lsource || run.time <= source_start / ref.t_scale) return;
    int c = refine_round_source();
    double h = 0;
    for (int k = 1; k <= 4; ++k) h = std::max(h, edglen(icedge(c, k)));
    double R = 2.5 * h;
    auto weight = [&](int n) {
        double d = std::sqrt(distance2(n, xc(c), yc(c)));
        return d < R ? 1 - d / R : 0.0;
    };
    double weighted_volume = 0;
    for (int i = 1; i <= grid.ncell; ++i) weighted_volume += weight(list_cel(i)) * pi * area(list_cel(i));
    double dp0 = source_energy * run.gam1 / weighted_volume;
    for (int i = 1; i <= grid.ncell; ++i) p(list_cel(i)) += dp0 * weight(list_cel(i));
    prim_to_cons();
    write_log("Properties at the center of energy source");
    write_log("Pressure increase              :", dp0);
    write_log("Density in the nearest cell    :", r(c));
    write_log("Temperature in the nearest cell:", p(c) / r(c));
    run.lsource = true;
}

void mark_interface() {
    for (int i = 1; i <= grid.niedge; ++i) {
        int e = list_iedge(i);
        if (std::fabs(midpoint(e).x) <= 1e-6) ibtype(e) = -1;
    }
}

}  // namespace qelta
