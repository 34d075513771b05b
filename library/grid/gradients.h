// Least-squares gradient reconstruction of the cell values, with mirror
// images across walls, and the minmod limiter along neighbour directions.
#pragma once

#include "common/lanes.h"
#include "common/storage.h"
#include "grid/geometry.h"
#include "grid/layout.h"

namespace qelta {

// Primitive values and their gradients (d/dx, d/dy of r, p, ux, uy), of
// one cell (double) or of several in the lanes of a Pair.
template <class T>
struct PrimOf {
    T r, p, u, v;
};
template <class T>
struct GradOf {
    T rx, ry, px, py, ux, uy, vx, vy;
};
using Prim = PrimOf<double>;
using Grad = GradOf<double>;

// Those of cell c in the storage.
inline Prim cell_prim(int c) { return {r(c), p(c), ux(c), uy(c)}; }
inline Grad cell_grad(int c) {
    return {grad(c, 1), grad(c, 2), grad(c, 3), grad(c, 4), grad(c, 5), grad(c, 6), grad(c, 7), grad(c, 8)};
}
// g into the gradient columns s of cell c: of grad, or of its own store.
inline void put_cell_grad(CellColumns<double, 8>& s, int c, const Grad& g) {
    s(c, 1) = g.rx;
    s(c, 2) = g.ry;
    s(c, 3) = g.px;
    s(c, 4) = g.py;
    s(c, 5) = g.ux;
    s(c, 6) = g.uy;
    s(c, 7) = g.vx;
    s(c, 8) = g.vy;
}
inline void set_cell_grad(int c, const Grad& g) { put_cell_grad(grad, c, g); }
// The gradients of one cell: of r, p, ux, uy and of the temperature.
struct CellGradients {
    Grad g;
    Vec2 t;
};

// A cell as the flow's whole-grid passes read it, packed by position
// (grid/layout.h): the primitive state, its temperature p/r, the centroid
// and the signal speed on one cache line, the gradients on the next.
struct alignas(64) FlowCell {
    Prim q;
    double t;
    Vec2 centre;
    double speed;  // wspeed
    Grad g;
};
inline Array1<FlowCell, MAX_CEL> flow_cells;
// The temperature gradients of the last flow fit by position (the others
// are in flow_cells).
inline Array1<Vec2, MAX_CEL> fitted_gradt;
// T = p / r
inline double temperature(double rho, double pres) { return pres / rho; }

// What flow_cells holds, handed from the pass that packed it to the passes
// that read it: the pack that wrote it and the maps it was packed on. It is
// current while nothing else has written flow_cells and the maps stand; a
// pass handed a pack that is not stops.
struct CellPack {
    long serial = 0;  // 0: nothing packed
    long maps = 0;    // layout::rebuilds() at the pack
    // flow_cells still holds it; and the maps it was packed on have not been
    // rebuilt since; and they are those of the present grid.
    bool held() const;
    bool maps_stand() const { return held() && maps == layout::rebuilds(); }
    bool current() const { return maps_stand() && layout::current(); }
};
// Stops unless `pack` is current; `where` names the pass.
void require_current(const CellPack& pack, const char* where);

// Packs the first line of active cell c at position i (its signal speed
// wspeed set).
inline void pack_flow_cell(int c, int i) {
    FlowCell& a = flow_cells(i);
    a.q = cell_prim(c);
    a.t = temperature(r(c), p(c));
    a.centre = {xc(c), yc(c)};
    a.speed = wspeed(c);
}
// Begins a pack: the maps refreshed, and a serial after that of every
// earlier pack, which stops being current.
CellPack begin_pack();
// Every active cell's first line, on the present maps (refreshed): f(c, i)
// is called for each cell c and its position i before its line is packed.
template <class F>
CellPack pack_flow_cells(F f) {
    CellPack pack = begin_pack();
    layout::each_cell_and_position(
        [&f](int c, int i) {
            f(c, i);
            pack_flow_cell(c, i);
        },
        [](int i) { __builtin_prefetch(&flow_cells(i), 1); });
    return pack;
}
CellPack pack_flow_cells();

// The gradients of the cells of a pack: those of r, p, ux, uy in
// flow_cells(i).g, the temperature's beside them. Given by a flow fit
// (fit_flow_gradients), or the stored columns packed for a sweep
// (sweep::pack_cells). A fit's gradients reach grad and gradt only through
// store (or store_cells); the adaptation changes some of them with set.
struct FlowGradients {
    CellPack cells;
    bool fitted = false;  // of a flow fit, not of the stored columns
    bool stored = false;  // in grad and gradt too
    bool current() const { return cells.current(); }
    // The packed gradients of active cell c; its temperature gradient, the
    // fit's or the stored one, of c at position i.
    const Grad& grad(int c) const {
        check_held();
        return flow_cells(layout::cell_position(c)).g;
    }
    Vec2 temperature_grad(int c, int i) const {
        check_held();
        return fitted ? fitted_gradt(i) : Vec2{gradt(c, 1), gradt(c, 2)};
    }
    // In the checked build, a read of gradients whose cells have since been
    // packed again stops.
    void check_held() const {
#ifdef QELTA_CHECK_BOUNDS
        if (!cells.held()) require_current(cells, "a read of the fit's gradients");
#endif
    }
    // A fit's gradients not yet in grad and gradt while flow_cells holds
    // them: into grad and gradt, every cell of the fit, or cells(1..n)
    // alone (as they leave the active grid).
    void store();
    void store_cells(const CellArray<int>& cells, int n);
    // Gives cell c the gradients f: in the pack while only the pack holds
    // the fit's (on maps that stand), else in grad and gradt.
    void set(int c, const CellGradients& f);
};

// Geometric least-squares matrix of every active cell.
void lsq_matrix();
// Whether the matrices are those of the present grid: no change of it since
// they were computed but the adaptation's (which keeps them up to date,
// outside family mode), and the same boundary types.
bool lsq_matrices_current();
// The matrices of cells(1..n) and of their edge neighbours, after a change of
// the grid that left every other cell with the neighbours it had: the same
// values as lsq_matrix gives them.
void lsq_matrix_around(const CellArray<int>& cells, int n);
// Unlimited gradients of r, p, ux, uy and of the temperature p/r of every
// active cell of `pack` (or packed by the fit itself), with the inviscid
// boundary images, left in the pack.
FlowGradients fit_flow_gradients(const CellPack& pack);
FlowGradients fit_flow_gradients();
// The same, stored in grad and gradt.
void lsq_edge_terms();
// The gradients that lsq_edge_terms gives cell c, for that cell alone: of
// r, p, ux, uy and of the temperature; lsq_cell_gradients stores them.
CellGradients lsq_cell_fit(int c);
void lsq_cell_gradients(int c);
// Gives cell c the gradients f in grad and gradt.
void set_cell_gradients(int c, const CellGradients& f);
// The flow fit with the viscous wall images, of the cells it packs; and the
// same, stored in grad and gradt.
FlowGradients fit_viscous_gradients();
void ghost_gradients();
// Limits the stored gradients of every active cell along its neighbour
// directions.
void cell_gradients();
// The same for one cell: across edges 1 and 3, then 4 and 2, each pair only
// when neither of its edges is a boundary edge; of the stored gradients, or
// of g, the gradients of c.
void limit_cell_gradients(int c);
void limit_cell_gradients(int c, Grad& g);
// minmod(D, g): max(0, min(D, g)) for D > 0, else min(0, max(D, g)), in
// each lane. Both are formed and one is chosen, without branches: the SSE2
// minimum and maximum choose as std::min(D, g) = g < D ? g : D,
// std::max(0.0, x) = 0 < x ? x : 0 and so on do (NaNs and signed zeros
// included), and the selection goes by the mask of D > 0.
inline Pair minmod(Pair D, Pair g) {
#if defined(__SSE2__)
    __m128d zero = _mm_setzero_pd();
    __m128d up = _mm_max_pd(_mm_min_pd(g, D), zero), down = _mm_min_pd(_mm_max_pd(g, D), zero);
    __m128d positive = _mm_cmpgt_pd(D, zero);
    return _mm_or_pd(_mm_and_pd(positive, up), _mm_andnot_pd(positive, down));
#else
    Pair zero{};
    Pair lo = g < D ? g : D, hi = D < g ? g : D;
    Pair up = zero < lo ? lo : zero, down = hi < zero ? hi : zero;
    return D > zero ? up : down;
#endif
}
inline Pair minmod(double D, Pair g) { return minmod(both(D), g); }
// The same choices, lane by lane, in four lanes.
inline Quad minmod(Quad D, Quad g) {
    const Quad zero{};
    return select(D > zero, lane_max(zero, lane_min(D, g)), lane_min(zero, lane_max(D, g)));
}
inline double minmod(double D, double g) { return minmod(both(D), both(g))[0]; }

// Minmod limiter of the gradient (gx, gy) along the unit direction (dx, dy)
// against the one-sided slope D: the component along the direction becomes
// minmod(D, 2f - D), f = g . d; the output may alias the input. For a Pair
// of gradients, two against the same direction and slope (S = double) or
// each against its own (S = Pair); for a Quad, four against their own (S =
// Quad). Inline: the sweeps call it eight times per edge.
template <class T, class S>
inline void limit_gradient(S dx, S dy, T gx, T gy, S D, T& gx_out, T& gy_out) {
    T f = gx * dx + gy * dy;
    T h = minmod(D, 2 * f - D);
    gx_out = gx + dx * (h - f);
    gy_out = gy + dy * (h - f);
}
// Least-squares gradients of the turbulence variables tk, te.
void turb_gradients();

}  // namespace qelta
