// First-order Godunov sweep: the cell values meet at every interior face,
// the exact Riemann solution gives the flux, integrated over the step.
#include "flow/sweep.h"

namespace qelta {

using namespace sweep;

void sweep_first_order_godunov(const FlowGradients& cells, const Parameters& k) {
    const double dt = k.dt;
    each_interior_edge(cells, [&](const InteriorEdge& g) {
        refinement_indicator(g, g.rcell.q.r, k);
        FaceState l = face_state(g.lcell.q), rt = face_state(g.rcell.q);
        store_flux(g, dt * flux_godunov(l, rt, k.gam, g.N.x, g.N.y));  // plane normal
    });
    scheme1_boundary_edges(cells, k);
    finish(cells, k, true, k.iaxis != 0);
}

void sweep_first_order_godunov() { sweep_first_order_godunov(pack_cells(), run_parameters()); }

}  // namespace qelta
