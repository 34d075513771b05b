// Scheme 2: one-step MUSCL-Hancock reconstruction with limited gradients,
// a half-step predictor at the cell centres and the AUFS flux; at walls of
// plane flow the pressure of the face state's Riemann problem against its
// mirror image.
#include <cmath>

#include "flow/flux_aufs.h"
#include "flow/sweep.h"
#include "grid/gradients.h"

namespace qelta {

using namespace sweep;

namespace {

// Four or two edges at a time, one in each lane, each with the operations
// of one.
void interior_edges(const FlowGradients& cells, const Parameters& parameters, bool axi) {
    each_interior_edge_lanes(cells, parameters, [axi]<class T>(const InteriorEdges<T>& e, const Parameters& k) {
        const double tau = 0.5 * k.dt;
        refinement_indicator(e, e.qr.r, k);
        PrimOf<T> slope = centred_slopes(e.ql, e.qr, e.d);
        T inv_radius = axi ? 2 / e.y_sum : T{};
        T gamma = T{} + k.gam;
        PrimOf<T> left = predicted_face(e.ql, e.gl, e.tx, e.ty, slope, tau, inv_radius, gamma, e.olx, e.oly);
        PrimOf<T> right = predicted_face(e.qr, e.gr, e.tx, e.ty, slope, tau, inv_radius, gamma, e.orx, e.ory);
        T w = axi ? e.y_sum : T{} + 1.0;
        store_flux(e, flux_aufs<T>(face_state(left), face_state(right), k.gam, w * e.Nx, w * e.Ny));
    });
}

// A wall passes no mass and no energy: its flux is p* N, with p* the
// pressure that the face state meets on the wall (wall_pressure). The
// cell's side of the edge decides whether N points into the wall.
Flux wall_flux(int e, const BoundaryEdge& b, const Prim& f, double gam) {
    Vec2 n = b.n_unit;
    double cross = (xyedge(e, 1) - xc(b.cell)) * (xyedge(e, 4) - yc(b.cell)) -
                   (xyedge(e, 3) - xc(b.cell)) * (xyedge(e, 2) - yc(b.cell));
    double un = f.u * n.x + f.v * n.y;
    double towards_wall = cross < 0 ? -un : un;
    double ps = wall_pressure({f.r, towards_wall, 0, f.p}, gam);
    return edglen(e) * Flux{0, 0, ps * n.x, ps * n.y};
}

}  // namespace

void sweep::scheme2_boundary_edges(const FlowGradients& cells, const Parameters& k, bool axi) {
    const double tau = 0.5 * k.dt;
    for (int i = 1; i <= grid.nbedge; ++i) {
        int e = list_bedge(i);
        store_indicator(e, 0);
        BoundaryEdge b(e, k);
        if (axi && ibtype(e) == boundary::symmetry_axis) {
            store_flux(e, {0, 0, 0, 0});
            continue;
        }
        Prim q = cell_prim(b.cell);
        Grad g = cells.grad(b.cell);
        if (axi && b.wall) g = wall_corrected(b.cell, g, b.n_unit, b.o);
        Prim f = positive_face(extrapolate(half_step(q, g, tau, axi ? 1 / yc(b.cell) : 0.0, k.gam), g, b.o), q);
        if (!axi && b.wall)
            store_flux(e, wall_flux(e, b, f, k.gam));
        else
            store_flux(e, open_flux(f, b.N, axi ? b.y_sum : 1.0, !b.wall, k));
    }
}

void sweep_scheme2(const FlowGradients& cells, const Parameters& k) {
    interior_edges(cells, k, false);
    scheme2_boundary_edges(cells, k, false);
    finish(cells, k, false, false);
}

void sweep_scheme2_axi(const FlowGradients& cells, const Parameters& k) {
    interior_edges(cells, k, true);
    scheme2_boundary_edges(cells, k, true);
    finish(cells, k, false, true);
}

void sweep_scheme2() { sweep_scheme2(pack_cells(), run_parameters()); }
void sweep_scheme2_axi() { sweep_scheme2_axi(pack_cells(), run_parameters()); }

}  // namespace qelta
