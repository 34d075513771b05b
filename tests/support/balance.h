// The balance of the conserved variables over one time step: what the
// active cells hold before and after, and what the open boundaries let in.
// A wall passes no mass and no energy, so that in a run whose only open
// boundaries are inflows and outflows the change of the totals equals the
// inflow to round-off.
#pragma once

#include <array>

#include "common/storage.h"

namespace qelta::testing {

// Mass, energy, x and y momentum, from 0.
using Conserved = std::array<double, ncons>;

// The integral of each conserved variable over the active cells.
Conserved totals();

// What crossed the boundary edges of each kind into the domain over the
// step of the latest sweep pass (positive inwards): `open` through open
// boundaries, `walls` through slip and no-slip walls and the symmetry axis.
// Read from the fluxes of that pass, before the grid adapts.
struct BoundaryInflow {
    Conserved open{}, walls{};
    bool finite = true;  // every boundary flux a number
};
BoundaryInflow boundary_inflow();

// One time step as step_run takes it, with its balance: the change of the
// totals over the flow half less the open inflow (`flow_residual`), the
// change over the adaptation (`adapt_residual`), the wall inflow, and the
// totals after the step.
struct StepBalance {
    Conserved flow_residual{}, adapt_residual{}, wall_inflow{}, after{};
    bool finite = true;
};
StepBalance balanced_step();

}  // namespace qelta::testing
