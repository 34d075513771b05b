// The flow cases: grid names, initial states, boundary types and the hooks
// that act during a run.
#pragma once

#include "grid/body.h"

namespace qelta {

void set_background_grid();
// The case's base grid from its files (load_grid), a wedge or cone grid
// bent to the asked angle, and its body.
void load_case_grid();
// The run's base grid: the case's (ibgrid 1) or the built-in three cells,
// with the case's body either way.
void load_base_grid();
// The body of case id that the adaptation puts new wall points onto: the
// cylinder and sphere of cases 1 and 3 (radius 1/2), the sphere of case 101
// (radius 1), the airfoil of case 102; none for the straight walls of the
// others.
Body case_body(int id);
void set_initial_conditions();
void set_boundary_conditions();
// The type set_boundary_conditions gives boundary edge e: by its midpoint,
// a no-slip wall in viscous runs, the axis in axisymmetric ones (axis_tol
// as from axis_tolerance).
int case_boundary_type(int e, double axis_tol);
// The case's part of a step (timestep's CaseStep), which acts on an
// adaptive grid, and for the airfoil on a fixed one too: the airfoil's
// energy deposition once past half the run, after which it returns true,
// and refinement kept along no-slip walls.
bool useradv_step();
// Marks the cells that the circle's rim passes through and adapts once.
void refine_circle(double x0, double y0, double radius);
void energy_source();
void mark_interface();

}  // namespace qelta
