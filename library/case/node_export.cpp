/*
 * Fills the caller's node arrays with the present flow. Cell values are turned to primitives,
 * their gradients are renewed, and the results are averaged to the nodes; for case 102 the nodes
 * are then turned to the airfoil's frame. cell_vertex_values wraps the raw arrays for this path
 * and reports the cell count.
 */
#include "case/node_export.h"

#include <cmath>

#include "common/run.h"
#include "common/storage.h"
#include "flow/timestep.h"
#include "grid/gradients.h"

namespace qelta {

namespace {

constexpr double pi = 3.141592653589793;

}  // namespace

void case_node_values(const NodeExchange& out, int& nnode, int& nhang) {
    cons_to_prim();
    lsq_edge_terms();
    cell_gradients();
    node_values_out(out, nnode, nhang);
    if (case_id() == 102) turn_to_airfoil_frame(out, nnode);
}

// With t = -(angle of attack): x' = 0.25 + cos t (x - 0.25) - sin t y,
// y' = sin t (x - 0.25) + cos t y, and the velocities by the same turn.
void turn_to_airfoil_frame(const NodeExchange& out, int nnode) {
    // The turn is in radians and stored as such in wangle. For an angle of attack of 90: theta =
    // -pi/2, cs = 0, sn = -1, so node (1.25, 0) goes to (0.25, -1).
    const double theta = -run.rpar(3) * pi / 180;
    run.wangle = theta;
    const double cs = std::cos(theta);
    const double sn = std::sin(theta);
    // Nodes are numbered from 1 through nnode, which node_values_out has just set.
    for (int n = 1; n <= nnode; ++n) {
        const double x = out.node_x.nth(n) - 0.25;
        const double y = out.node_y.nth(n);
        out.node_x.nth(n) = 0.25 + cs * x - sn * y;
        out.node_y.nth(n) = sn * x + cs * y;
        const double u = out.node_ux.nth(n);
        const double v = out.node_uy.nth(n);
        out.node_ux.nth(n) = cs * u - sn * v;
        out.node_uy.nth(n) = sn * u + cs * v;
    }
}

void cell_vertex_values(double* node_x, double* node_y, int* nnode, int* cell_nodes, int* ncell, int* hang_nodes,
                        int* nhang, double* node_r, double* node_p, double* node_ux, double* node_uy) {
    *ncell = grid.ncell;
    // nnode and nhang are written through the references by node_values_out.
    case_node_values(node_exchange(node_x, node_y, cell_nodes, hang_nodes, node_r, node_p, node_ux, node_uy), *nnode,
                     *nhang);
}

}  // namespace qelta
