// One explicit time step: step size, viscous terms, the chosen scheme, the
// repair of non-positive cells and the grid adaptation.
#pragma once

#include "common/storage.h"
#include "grid/adapt.h"
#include "grid/gradients.h"

namespace qelta {

// The case's part of a step, between the flow and the adaptation: it may
// change the flow, and then returns true, and mark cells for refinement.
using CaseStep = bool();

void timestep(CaseStep& case_step);
// Its two halves: the step size and the flow (viscous chain, scheme,
// repair), which returns the scheme's gradient fit, then the case's step
// and, on an adaptive grid, the adaptation, handed that fit, with the repair
// of the adapted state. The steps of a run split a cell beside a coarser one
// in the same call; the run-start passes leave it to the next pass.
FlowGradients flow_step();
void adaptation_step(FlowGradients& fit, CaseStep& case_step,
                     CoarserNeighbours coarser = CoarserNeighbours::split_first);
inline void adaptation_step(FlowGradients&& fit, CaseStep& case_step,
                            CoarserNeighbours coarser = CoarserNeighbours::split_first) {
    adaptation_step(fit, case_step, coarser);
}
// Sets dt from the convective (and, for viscous runs, viscous) limit of
// every active cell, and the signal speed wspeed.
void get_dt();
// The same, packing every active cell (flow_cells) in the same pass: for a
// fit that follows with nothing changing the state in between.
CellPack step_limit_and_pack();
// One step of the scheme ischeme, returning its flow fit (none for the
// whole-step schemes, whose fits are stored).
FlowGradients solve_euler_step();
// The same; with `mend`, the positivity fallback acts on what scheme 2 (the
// blend's inner steps run without it) leaves non-positive. The fit is of
// the cells `packed`, or packs them itself where that is null.
FlowGradients scheme_step(bool mend);
FlowGradients scheme_step(const CellPack* packed, bool mend);
// The viscous chain over the run's time step, or over the step dt of a
// stage: the gradients with the viscous images (stored), the viscous
// update, the primitives.
void viscous_terms();
void viscous_terms(double dt);
// Scheme 5: the first scheme, and where it leaves a non-positive pressure or
// density, the blend of the first and second schemes' results that keeps
// the affected cells most positive.
FlowGradients hybrid_step(const CellPack* packed, int first, int second);
inline FlowGradients hybrid_step(int first, int second) { return hybrid_step(nullptr, first, second); }
// Averages every cell with a non-positive pressure or density with its
// edge neighbours until none is left.
void fix_negative_cells();
// Whether fix_negative_cells would mend the present state within its
// passes: the same passes on a copy, with no records; the state is left as
// it was.
bool repair_would_mend();
// Smallest pressure and density over the active cells, with warnings.
void check_negative(double& pmin, double& rmin);
// Primitive columns of every active cell from its conservative ones, with
// the run's gam - 1 or the given one.
void cons_to_prim();
void cons_to_prim(double gam1);
// The same for cells(1..n) alone.
void cons_to_prim_of(const CellArray<int>& cells, int n);

// cfl times the smallest edge crossing time of the exact Riemann face
// states (a time-step estimate; the run uses get_dt).
double riemann_dt();

// Passes of fix_negative_cells before it gives up with the fatal stop.
constexpr int max_repair_passes = 50;

}  // namespace qelta
