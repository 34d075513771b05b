// Node values of the present flow as the program receives them (the entry
// point get_cell_vertex) and as the snapshot files hold them.
#pragma once

#include "grid/node_values.h"

namespace qelta {

// The primitive columns and the cell gradients renewed from the state, the
// cell values averaged to the nodes (node_values_out) and, for the airfoil
// (case 102), turned to its frame.
void case_node_values(const NodeExchange& out, int& nnode, int& nhang);

// The airfoil's frame: points and velocities of nodes 1..nnode turned by
// minus the angle of attack about (0.25, 0); wangle becomes that angle.
void turn_to_airfoil_frame(const NodeExchange& out, int nnode);

// get_cell_vertex, whole: node values for the program, cell values averaged
// to the nodes, the cell-to-node table and the hanging-node pairs.
void cell_vertex_values(double* node_x, double* node_y, int* nnode, int* cell_nodes, int* ncell, int* hang_nodes,
                        int* nhang, double* node_r, double* node_p, double* node_ux, double* node_uy);

}  // namespace qelta
