// Grid adaptation: quadtree refinement and coarsening, and the two run-start
// drivers.
#pragma once

#include "common/storage.h"

namespace qelta {

struct FlowGradients;

// The gradients that the children of a split are reconstructed with: the
// stored ones, or (least squares only) those that lsq_edge_terms would give
// the present state, fitted for the cells to split alone.
enum class SplitGradients { stored, fitted };

// A cell that wants to split while a coarser edge neighbour keeps it from
// splitting: it waits, and the neighbour, kept for refinement, splits in a
// later call (wait); or the call splits that neighbour first, and any
// coarser cell that keeps the neighbour from splitting before it, then the
// cell itself (split_first), so that a moving shock never outruns the
// refinement ahead of it by a call for each level.
enum class CoarserNeighbours { wait, split_first };

// The cells that the last call of adapt made active: the children of its
// splits that it did not merge again, then the fathers of its merges. Only
// they, and the edge neighbours of them, have other neighbours, edges or
// states than before the call.
inline int adapted_count = 0;
inline CellArray<int> adapted_cell;
// The cells it took out of the active grid: the parents of its splits and
// the children of its merges.
inline int removed_count = 0;
inline CellArray<int> removed_cell;

// One adaptation of the whole grid: the marks of every call, then, on even
// step counts (or whatever the step when any_step is set), the splits of the
// marked cells, the merges of the families that may merge, the zones of the
// cell and edge lists, the edge lists and the boundary links. The primitive
// state of new and merged cells is left to the caller's cons_to_prim.
// With `fit`, the gradients fitted for the cells to split go into it
// (FlowGradients::set), and the cells taken out keep its gradients in grad
// and gradt (FlowGradients::store_cells, before the maps follow the grid).
void adapt(bool any_step = false, SplitGradients gradients = SplitGradients::stored,
           CoarserNeighbours coarser = CoarserNeighbours::wait, FlowGradients* fit = nullptr);
// The second half of an even-step call: merges, zone compaction, counts,
// edge lists, boundary links and the least-squares matrices (or the family
// list), after the splits of the first half, whose counts are stored: the
// call found nedge_before active edges, and iwork(1..changed, 2) holds,
// ascending, the positions among 1..nedge_before that its splits gave other
// edges; `fit` as for adapt.
void coarsen_and_rebuild(int nedge_before, int changed, FlowGradients* fit = nullptr);
// Uniform refinement to minlev at run start.
void refine_uniform();

}  // namespace qelta
