#include "support/balance.h"

#include <cmath>

#include "case/cases.h"
#include "common/run.h"
#include "flow/sweep.h"
#include "flow/timestep.h"
#include "grid/geometry.h"

namespace qelta::testing {

Conserved totals() {
    Conserved s{};
    for (int i = 1; i <= grid.ncell; ++i) {
        int c = list_cel(i);
        for (int k = 1; k <= ncons; ++k) s[k - 1] += area(c) * cons(c, k);
    }
    return s;
}

namespace {

// The side of its cell that boundary edge e lies on: k of the cell's edge
// that is e or whose half e is.
int side_in_cell(int e, int c) {
    for (int k = 1; k <= 4; ++k) {
        int m = icedge(c, k);
        if (m == e || (lsplit(m) && (isubedge(m, 1) == e || isubedge(m, 2) == e))) return k;
    }
    return 0;
}

bool closed(int e) {
    int type = ibtype(e);
    return type == boundary::slip_wall || (run.ns == 1 && boundary::no_slip(type)) ||
           (run.iaxis == 1 && type == boundary::symmetry_axis);
}

}  // namespace

BoundaryInflow boundary_inflow() {
    BoundaryInflow in;
    // Scheme 1's fluxes carry dt already.
    const double h = run.ischeme == 1 ? 1.0 : run.dt;
    for (int i = 1; i <= grid.nbedge; ++i) {
        int e = list_bedge(i);
        int c = iright(e), k = side_in_cell(e, c);
        // The cell is iright of its edges 2 and 3: the flux enters it there.
        double sign = left_of_edge(k) ? -1.0 : 1.0;
        Conserved& to = closed(e) ? in.walls : in.open;
        for (int j = 1; j <= ncons; ++j) {
            double f = sweep::stored_flux(e, j);
            in.finite = in.finite && std::isfinite(f);
            to[j - 1] += sign * h * f;
        }
    }
    return in;
}

StepBalance balanced_step() {
    StepBalance b;
    Conserved before = totals();
    FlowGradients fit = flow_step();
    BoundaryInflow in = boundary_inflow();
    Conserved flowed = totals();
    adaptation_step(fit, useradv_step);
    b.after = totals();
    for (int k = 0; k < ncons; ++k) {
        b.flow_residual[k] = flowed[k] - before[k] - in.open[k];
        b.adapt_residual[k] = b.after[k] - flowed[k];
        b.wall_inflow[k] = in.walls[k];
    }
    b.finite = in.finite;
    run.time += run.dt;
    run.nstep += 1;
    return b;
}

}  // namespace qelta::testing
