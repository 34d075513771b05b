#include "flow/timestep.h"

#include <algorithm>
#include <cmath>

#include "common/log.h"
#include "common/run.h"
#include "common/storage.h"
#include "common/thermo.h"
#include "flow/positivity.h"
#include "flow/schemes.h"
#include "flow/sweep.h"
#include "flow/viscous.h"
#include "grid/adapt.h"
#include "grid/geometry.h"
#include "grid/gradients.h"
#include "grid/grid_checks.h"
#include "grid/grid_store.h"
#include "grid/layout.h"

namespace qelta {

void timestep(CaseStep& case_step) { adaptation_step(flow_step(), case_step); }

// One step, stage by stage; each stage reads what it is handed:
//  1. the loop order (grid/layout.h), rebuilt or merged after an adaptation;
//  2. the step limit: dt and the signal speeds wspeed of the state; where
//     nothing changes the state before the fit (an inviscid run), the same
//     pass packs the cells (flow_cells) for it;
//  3. in a viscous run, the viscous terms and the repair, which change the
//     state: the fit packs the cells after them (as after any change of the
//     state between the limit and the fit, a source term say);
//  4. the gradient fit of the packed cells, its gradients left in the pack;
//  5. the sweep of the pack, its gradients and the parameters of the step
//     (sweep::Parameters: gamma, dt, CFL, the filter and mark constants,
//     the flux code): the edge fluxes, then the update of every cell.
//     Schemes 3 and 4 sweep twice, the first stage with dt/2; in a viscous
//     run its viscous chain fits and stores the gradients of the half-step
//     state, and the second stage fits the start of the step again (and
//     stores that). The whole-step schemes 7 and 8 are handed the
//     parameters alone: they fit and store the gradients of each of their
//     passes themselves (8 stores zeros), and leave no fit for step 7;
//  6. the primitives of the new state and the positivity fallback;
//  7. (adaptation_step) the case's step and the adaptation, handed the fit:
//     it stores the gradients of the cells it takes out, and gives the
//     cells it splits their own; the loop order of the new grid; the
//     primitives of the new cells and the repair.
FlowGradients flow_step() {
    layout::refresh();  // 1
    if (run.ns == 0) {
        const CellPack pack = step_limit_and_pack();  // 2
        return scheme_step(&pack, true);              // 4 to 6
    }
    get_dt();  // 2
    if (run.ns != 1) fatal_stop({free_text("Unknown parameter ns: ", run.ns), "Stop in timestep"});
    if (run.ischeme != 7) viscous_terms();  // 3; scheme 7 carries its own
    fix_negative_cells();
    return scheme_step(nullptr, true);  // 4 to 6
}

void adaptation_step(FlowGradients& fit, CaseStep& case_step, CoarserNeighbours coarser) {
    if (run.lmax > run.minlev) {
        // The flow half of the step leaves the primitives of every cell
        // converted from its state; adapt changes the states of the cells it
        // makes active alone, so that only they need converting, unless the
        // case's step changed the flow (the airfoil's blast).
        const bool flow_changed = case_step();
        // adapt reads the gradients of the cells it splits, and of no other
        // cell; every later reader renews them first. The cells it takes out
        // keep the fit's gradients in grad and gradt.
        adapt(false, SplitGradients::fitted, coarser, &fit);
        layout::refresh();
        if (!flow_changed)
            cons_to_prim_of(adapted_cell, adapted_count);
        else
            cons_to_prim();
        fix_negative_cells();
    } else {
        case_step();
    }
}

namespace {

// The step limit of every active cell through visit(limit), limit(c) setting
// wspeed(c).
template <class Visit>
void limit_step(Visit visit) {
    double dc = run.big;  // convective limit h/(|u| + c)
    double dv = run.big;  // viscous limit h^2/(h S + 2 mu/(rho Re))
    const viscous::Transport tr = viscous::run_transport();
    const CellArray<double>& size = cell_sizes();
    // The minima do not depend on the order of the cells.
    auto limit = [&](int c) {
        double a = thermo::sound_speed_magnitude(run.gam, p(c), r(c));
        double u = std::sqrt(std::fabs(ux(c) * ux(c) + uy(c) * uy(c)));
        double s = u + a;
        wspeed(c) = s;
        double h = size(c);
        dc = std::min(dc, h / s);
        if (run.ns == 1) {
            double mu = tr.mu(tem(c));
            dv = std::min(dv, h * h / (h * s + 2 * mu / (r(c) * run.reyn)));
        }
    };
    visit(limit);
    run.dt = run.cfl * dc;
    if (run.ns == 1 && dv <= run.cfl * dc) run.dt = dv;
    // The last step ends just past t0 + tend, so that it reports progress 1.
    if (run.time + run.dt - run.t0 > run.tend)
        run.dt = (run.tend + run.t0 - run.time) * static_cast<double>(1.000001f);
}

}  // namespace

void get_dt() {
    // In number order, the columns read front to back.
    layout::refresh();
    limit_step([](auto& limit) { layout::each_active_cell(limit); });
}

CellPack step_limit_and_pack() {
    CellPack pack;
    limit_step([&pack](auto& limit) { pack = pack_flow_cells([&limit](int c, int) { limit(c); }); });
    return pack;
}

FlowGradients solve_euler_step() { return scheme_step(nullptr, true); }

FlowGradients scheme_step(bool mend) { return scheme_step(nullptr, mend); }

FlowGradients scheme_step(const CellPack* packed, bool mend) {
    int s = run.ischeme;
    if (s == 5) return hybrid_step(packed, 2, 1);
    if (s == 6) fatal_stop({"Solver has been deleted"});
    if (s < 1 || s > nscheme) {
        fatal_stop({free_text("Unknown parameter ischeme: ", s), "Stop in solve_euler_step"});
    }
    const SchemeEntry& scheme = scheme_sweeps(s);
    Sweep sweep = (run.iaxis == 1) ? scheme.axi : scheme.plane;
    if (!sweep) {
        fatal_stop({free_text("Scheme ", s, " is not built in this version"), "Stop in solve_euler_step"});
    }
    const sweep::Parameters k = sweep::run_parameters();
    if (scheme.whole_step) {
        // With fits of its own, stored; none left for the adaptation.
        if (scheme.whole)
            scheme.whole(k);
        else
            sweep();
        return {};
    }
    FlowGradients fit = packed ? fit_flow_gradients(*packed) : fit_flow_gradients();
    if (FittedSweep fitted = (run.iaxis == 1) ? scheme.axi_fitted : scheme.plane_fitted) {
        fitted(fit, k);
    } else {
        fit.store();  // the sweep reads the stored gradients
        sweep();
    }
    // The primitive columns hold the start state until the conversion. The
    // sweep's update tested the cells as it left them.
    const bool suspect = mend && s == 2 && sweep::update_left_suspect();
    if (suspect) positivity::keep_start_from_primitives();
    cons_to_prim();
    if (suspect) positivity::mend(sweep::stored_flux);
    return fit;
}

void viscous_terms() { viscous_terms(run.dt); }

void viscous_terms(double dt) {
    ghost_gradients();
    viscous_flux(dt);
    cons_to_prim();
}

namespace {

inline void convert(int c, double gam1) {
    r(c) = cr(c);
    ux(c) = cux(c) / cr(c);
    uy(c) = cuy(c) / cr(c);
    p(c) = thermo::pressure(gam1, cp(c), cux(c), cuy(c), ux(c), uy(c));
    tem(c) = p(c) / r(c);
}

}  // namespace

void cons_to_prim() { cons_to_prim(run.gam1); }

void cons_to_prim(double gam1) {
    // Through a lambda, so that the pass inlines the conversion.
    layout::each_active_cell([gam1](int c) { convert(c, gam1); });
}

void cons_to_prim_of(const CellArray<int>& cells, int n) {
    const double gam1 = run.gam1;
    for (int i = 1; i <= n; ++i) convert(cells(i), gam1);
}

void check_negative(double& pmin, double& rmin) {
    pmin = run.big;
    rmin = run.big;
    // A value that is not a number is the minimum from there on: it fails
    // every test of positivity.
    for (int i = 1; i <= grid.ncell; ++i) {
        int c = list_cel(i);
        if (p(c) < pmin || std::isnan(p(c))) pmin = p(c);
        if (r(c) < rmin || std::isnan(r(c))) rmin = r(c);
    }
    if (pmin >= 0 && rmin >= 0) return;
    int cell_p = 0, cell_r = 0;  // the last cell in list order holding the minimum
    for (int i = 1; i <= grid.ncell; ++i) {
        int c = list_cel(i);
        if (p(c) == pmin || (std::isnan(p(c)) && std::isnan(pmin))) cell_p = c;
        if (r(c) == rmin || (std::isnan(r(c)) && std::isnan(rmin))) cell_r = c;
    }
    if (!(pmin >= 0)) {
        write_log("Warning...Found negative pressure:");
        dump_cell(cell_p);
    }
    if (!(rmin >= 0)) {
        write_log("Warning...Found negative density:");
        dump_cell(cell_r);
    }
}

namespace {

constexpr int max_repair_nbr = 8;

bool non_positive(int c) { return !(p(c) > 0) || !(r(c) > 0); }  // NaN too

// Edge neighbours of c (through both halves of a split edge), at most eight.
int repair_neighbours(int c, int nb[max_repair_nbr]) {
    int n = 0;
    for (int k = 1; k <= 4; ++k) {
        int e = icedge(c, k);
        if (lbedge(e)) continue;
        if (lsplit(e)) {
            nb[n++] = far_side(isubedge(e, 1), k);
            nb[n++] = far_side(isubedge(e, 2), k);
        } else {
            nb[n++] = far_side(e, k);
        }
    }
    return n;
}

void log_repair(int c, int n, const int nb[], const double w[]) {
    write_log("Found a negative cell:", c);
    write_log("Smoothed for ", n, " cells");
    std::string ids, weights = "Weighting ";
    for (int j = 0; j < n; ++j) {
        ids += fmt_i(nb[j], 8);
        weights += fmt_f(w[j], 6, 2);
    }
    log_fixed(ids);
    log_fixed(weights);
}

void repair_cell(int c, bool log) {
    int nb[max_repair_nbr];
    double w[max_repair_nbr];
    int n = repair_neighbours(c, nb);
    for (int j = 0; j < n; ++j) w[j] = (level(nb[j]) < level(c)) ? 0.25 : 1.0;  // coarser: a quarter
    if (log) log_repair(c, n, nb, w);

    double avg[ncons + 1];
    double vol = area(c);
    for (int k = 1; k <= ncons; ++k) avg[k] = area(c) * cons(c, k);
    for (int j = 0; j < n; ++j) {
        vol += w[j] * area(nb[j]);
        for (int k = 1; k <= ncons; ++k) avg[k] += w[j] * area(nb[j]) * cons(nb[j], k);
    }
    for (int k = 1; k <= ncons; ++k) avg[k] /= vol;

    if (log) {
        write_log(cr(c), cp(c), cux(c), cuy(c));
        write_log(avg[1], avg[2], avg[3], avg[4]);
    }
    for (int k = 1; k <= ncons; ++k) cons(c, k) = avg[k];
    for (int j = 0; j < n; ++j)
        for (int k = 1; k <= ncons; ++k) cons(nb[j], k) = (1 - w[j]) * cons(nb[j], k) + w[j] * avg[k];
}

// The passes of fix_negative_cells; the offending cells of each pass are
// listed in `list`. False when cells are left after the last pass.
template <class List>
bool repair_passes(List& list, bool log) {
    for (int pass = 1;; ++pass) {
        // The offending cells, in list order.
        int n = 0;
        for (int i = 1; i <= grid.ncell; ++i)
            if (non_positive(list_cel(i))) list(++n) = list_cel(i);
        if (n == 0) return true;
        if (pass > max_repair_passes) {
            if (log)
                fatal_stop({free_text("Could not repair", n, " cells with non-positive pressure or density in",
                                      max_repair_passes, " passes"),
                            "Stop in fix_negative_cells"});
            return false;
        }
        if (log) write_log("Found negatives", run.nstep, n);
        for (int j = 1; j <= n; ++j) repair_cell(list(j), log);
        cons_to_prim();
    }
}

CellArray<int> trial_list;           // the offending cells of a trial pass
CellColumns<double, ncons> trial_copy;  // the state before the trial

}  // namespace

void fix_negative_cells() {
    // In number order, after an adaptation too.
    layout::refresh();
    bool any = false;
    layout::each_active_cell([&](int c) { any = any || non_positive(c); });
    if (!any) return;
    // Where averaging cannot mend the state, the cells are lifted towards
    // positive local means first.
    if (!repair_would_mend()) positivity::lift_to_local_means();
    auto list = [](int j) -> int& { return iwork(j, 2); };
    repair_passes(list, true);
}

bool repair_would_mend() {
    for (int i = 1; i <= grid.ncell; ++i) {
        int c = list_cel(i);
        for (int k = 1; k <= ncons; ++k) trial_copy(c, k) = cons(c, k);
    }
    auto list = [](int j) -> int& { return trial_list(j); };
    bool mended = repair_passes(list, false);
    for (int i = 1; i <= grid.ncell; ++i) {
        int c = list_cel(i);
        for (int k = 1; k <= ncons; ++k) cons(c, k) = trial_copy(c, k);
    }
    cons_to_prim();
    return mended;
}

}  // namespace qelta
