// The flow schemes that solve_euler_step runs, by scheme code.
#pragma once

#include "common/array1.h"
#include "flow/sweep.h"

namespace qelta {

using Sweep = void (*)();
using FittedSweep = void (*)(const FlowGradients& cells, const sweep::Parameters& k);
using WholeStep = void (*)(const sweep::Parameters& k);

// A scheme's sweep for plane and axisymmetric runs. A sweep scheme runs as
// gradients, sweep, conversion to primitives; a whole-step scheme fits the
// gradients of each of its passes itself (and stores them), and converts.
// The `fitted` sweeps take the cells and gradients that the fit hands them
// and the parameters of the step, the `whole` steps the parameters; an
// entry with the plain sweeps alone (the tests' stand-ins) reads the stored
// gradients and the run record.
struct SchemeEntry {
    Sweep plane;
    Sweep axi;
    bool whole_step;
    FittedSweep plane_fitted = nullptr;
    FittedSweep axi_fitted = nullptr;
    WholeStep whole = nullptr;
};

constexpr int nscheme = 8;

// Whole steps of the schemes whose interior flux is the one of code iflux:
// scheme 7, the two-pass midpoint rule with limited faces and its own
// viscous terms; scheme 8, one first-order pass. sweep_scheme7_old is an
// earlier form of scheme 7 that nothing runs. With the parameters k of the
// step, or (without arguments) those of the run.
void sweep_scheme7(const sweep::Parameters& k);
void sweep_scheme8(const sweep::Parameters& k);
void sweep_scheme7_old(const sweep::Parameters& k);
void sweep_scheme7();
void sweep_scheme8();
void sweep_scheme7_old();
// Sets the eight grad columns of every active cell to 0 (gradt is kept).
void zero_gradients();

// Codes 5 (the blend) and 6 (deleted) are handled by the dispatch itself; an
// entry without a sweep is a scheme that this build does not have.
inline Array1<SchemeEntry, nscheme> scheme_sweeps = {{
    {sweep_scheme1, sweep_scheme1, false, sweep_scheme1, sweep_scheme1},
    {sweep_scheme2, sweep_scheme2_axi, false, sweep_scheme2, sweep_scheme2_axi},
    {sweep_scheme3, sweep_scheme3, false, sweep_scheme3, sweep_scheme3},
    {sweep_scheme4, sweep_scheme4, false, sweep_scheme4, sweep_scheme4},
    {},  // 5, the blend
    {},  // 6, deleted
    {sweep_scheme7, sweep_scheme7, true, nullptr, nullptr, sweep_scheme7},
    {sweep_scheme8, sweep_scheme8, true, nullptr, nullptr, sweep_scheme8},
}};

}  // namespace qelta
