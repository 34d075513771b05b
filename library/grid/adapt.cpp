// The refinement half of the grid adaptation: the marks, the split list and
// its capacity test, and the split of every listed cell into four children
// whose states carry the parent's gradients. Children, inner edges and halves
// take the next free numbers of list_cel and list_edg; the split edges and
// the parents move into the top zones by in-place rotations.
//
// Family layout (P the parent, E1..E4 the inner edges from the centre M to
// the split points P1..P4 of P's edges 1..4):
//   child 1 (south-east): edges sub(1,1), E1, E4, sub(4,2)
//   child 2 (north-east): edges sub(1,2), sub(2,2), E2, E1
//   child 3 (north-west): edges E2, sub(2,1), sub(3,2), E3
//   child 4 (south-west): edges E4, E3, sub(3,1), sub(4,1)
// where sub(k,h) is half h of P's edge k.
#include "grid/adapt.h"

#include <algorithm>
#include <cmath>

#include "common/log.h"
#include "common/run.h"
#include "common/storage.h"
#include "common/thermo.h"
#include "grid/body.h"
#include "grid/geometry.h"
#include "grid/gradients.h"
#include "grid/grid_store.h"
#include "grid/layout.h"

namespace qelta {

namespace {

constexpr int cells_per_split = 4;   // children
constexpr int edges_per_split = 12;  // 4 inner edges and 2 halves on each side, at most

// One entry of the family layout: inner edge `inner` (1..4), or, when
// inner = 0, half `half` of the parent's edge `side`.
struct Slot {
    int inner, side, half;
};

constexpr Slot family_layout[4][4] = {
    {{0, 1, 1}, {1, 0, 0}, {4, 0, 0}, {0, 4, 2}},
    {{0, 1, 2}, {0, 2, 2}, {2, 0, 0}, {1, 0, 0}},
    {{2, 0, 0}, {0, 2, 1}, {0, 3, 2}, {3, 0, 0}},
    {{4, 0, 0}, {3, 0, 0}, {0, 3, 1}, {0, 4, 1}},
};

// Inner edge i of a family, through the children: E1 = edge 2 of child 1,
// E2 = edge 3 of child 2, E3 = edge 4 of child 3, E4 = edge 1 of child 4.
int inner_edge(int parent, int i) {
    constexpr int child_edge[4] = {2, 3, 4, 1};
    return icedge(ichild(parent, i), child_edge[i - 1]);
}

int split_cell_at(int k) { return list_cel(iwork(k, 1)); }

// ---- Step 1 ----

void warn_low_minlev() {
    if (run.minlev < 1 && run.irecon == 2) write_log("Warning: MINLEV is less than 1 in ADAPT");
}

// ---- Step 2: marks ----

// Child k of a family looks out of the family across its own edge k; a
// single cell is its own "child" on all four sides.
struct Outlook {
    int cell[4];
};

// Refinement is allowed when no edge neighbour is coarser; when it is wanted
// but not allowed, the coarser neighbours are kept for refinement (keep(nb)).
template <class Keep>
bool refine_allowed(const Outlook& o, bool wanted, Keep keep) {
    bool allowed = true;
    for (int k = 1; k <= 4; ++k) {
        int c = o.cell[k - 1];
        if (!lbedge(icedge(c, k)) && level(neighbour(c, k)) < level(c)) allowed = false;
    }
    if (wanted && !allowed) {
        for (int k = 1; k <= 4; ++k) {
            int c = o.cell[k - 1], nb = neighbour(c, k);
            if (level(nb) < level(c)) keep(nb);
        }
    }
    return allowed;
}

// The cells that mark_leaves keeps for refinement: at most one for each
// side of an active cell.
Array1<int, 4 * MAX_CEL> cells_to_keep;

// The split decision in iwork_ad of a cell that splits later in the call,
// once its coarser neighbours have split (1: now, 0: not in this call).
constexpr int split_later = 2;

bool no_coarser_neighbour(int c) {
    return refine_allowed({{c, c, c, c}}, false, [](int) {});
}

// The cells that keep_blockers lists, each once.
CellArray<int> blockers;

// The cells kept by the pass, and the coarser neighbours that keep them from
// splitting in turn, out to cells that may split: all kept for refinement
// and split later in the call.
void keep_blockers(int kept) {
    int n = 0;
    auto later = [&n](int c) {
        if (iwork_ad(c)) return;  // split now, or listed already
        iwork_ad(c) = split_later;
        lkeep(c) = true;
        blockers(++n) = c;
    };
    for (int i = 1; i <= kept; ++i) later(cells_to_keep(i));
    for (int j = 1; j <= n; ++j) {
        int c = blockers(j);
        for (int k = 1; k <= 4; ++k)
            if (!lbedge(icedge(c, k)) && level(neighbour(c, k)) < level(c)) later(neighbour(c, k));
    }
}

// One pass: a cell takes its lkeep into lrefine, then, if wanted, looks at
// its neighbours (only a wanted cell does). Every cell takes in the lkeep it
// had before the pass: those that the pass keeps for refinement are set
// after it. No decision reads anything else that another one writes: the
// cells may go in any order. With split_first a wanted cell that a coarser
// neighbour keeps from splitting splits later in the call, after the cells
// kept for it (keep_blockers).
void mark_leaves(bool split_first) {
    int kept = 0;
    auto keep = [&kept](int nb) { cells_to_keep(++kept) = nb; };
    layout::each_active_cell([&keep, split_first](int c) {
        lrefine(c) = lrefine(c) || lkeep(c);
        bool wanted = lrefine(c) && level(c) < run.lmax;
        iwork_ad(c) = wanted && refine_allowed({{c, c, c, c}}, wanted, keep);
        if (split_first && wanted && !iwork_ad(c)) iwork_ad(c) = split_later;
    });
    for (int i = 1; i <= kept; ++i) lkeep(cells_to_keep(i)) = true;
    if (split_first && kept > 0) keep_blockers(kept);
}

// Family mode: the four children of a listed family split together.
void mark_families() {
    // Only the listed families decide; a cell outside them (a merged father
    // holding its merge decision, say) must not split on a stale word.
    for (int i = 1; i <= grid.ncell; ++i) iwork_ad(list_cel(i)) = false;
    for (int i = 1; i <= grid.nfam; ++i) {
        int f = list_fam(i);
        Outlook o{{ichild(f, 1), ichild(f, 2), ichild(f, 3), ichild(f, 4)}};
        bool any = false;
        for (int c : o.cell) any = any || lrefine(c);
        bool wanted = level(f) < run.lmax - 1 && any;
        bool allowed = refine_allowed(o, wanted, [](int nb) { lkeep(nb) = true; });
        for (int c : o.cell) iwork_ad(c) = wanted && allowed;
    }
}

void mark_cells(bool split_first) {
    if (run.irecon == 2 && grid.nfam > 0)
        mark_families();
    else
        mark_leaves(split_first);
}

// ---- Step 4: split list and capacity ----

int list_cells_to_split() {
    int m = 0;
    for (int i = 1; i <= grid.ncell; ++i)
        if (iwork_ad(list_cel(i))) iwork(++m, 1) = i;
    return m;
}

// The first m listed cells, or as many of them as `room` splits allow,
// with the warning that the storage is full.
int fit_room(int m, int room) {
    if (m <= room) return m;
    write_log("Warning: Out of the Given memory in COMMON");
    return room;
}

// m splits need 4 m free cell numbers and up to 12 m free edge numbers; a
// call that would overflow either zone splits only the first cells listed.
int fit_capacity(int m) {
    int free_cells = MAX_CEL - grid.nfather - grid.ncell;
    int free_edges = MAX_EDG - grid.nmother - grid.nedge;
    return fit_room(m, std::min(free_cells / cells_per_split, free_edges / edges_per_split));
}

// ---- Step 5 ----

// The gradients that the children of the k-th split are reconstructed with.
using SplitGradientList = Array1<Grad, MAX_CEL / cells_per_split>;
SplitGradientList split_gradients;

// Least squares: the stored gradients, or the fitted ones (given to the
// parent), limited; else the stored ones as they are: out(k) for the cell
// at iwork(k, 1), k = 1..m.
void relimit_gradients(int m, SplitGradients gradients, FlowGradients* fit, SplitGradientList& out) {
    for (int k = 1; k <= m; ++k) {
        int c = split_cell_at(k);
        if (run.irecon == 1 && gradients == SplitGradients::fitted) {
            CellGradients f = lsq_cell_fit(c);
            limit_cell_gradients(c, f.g);
            if (fit)
                fit->set(c, f);
            else
                set_cell_gradients(c, f);
            out(k) = f.g;
            continue;
        }
        if (run.irecon == 1) limit_cell_gradients(c);
        out(k) = cell_grad(c);
    }
}

// ---- Step 6: children and inner edges ----

double mean(double a, double b) { return 0.5 * (a + b); }

void init_inner_edge(int e, int left, int right, double w1, double w2) {
    ileft(e) = left;
    iright(e) = right;
    edgratio(e, 1) = w1;
    edgratio(e, 2) = w2;
    lsplit(e) = false;
    lbedge(e) = false;
    ibtype(e) = 0;
}

// The edges of this call's parents, by number, a bit each: the scan of the
// active edges (step 7) reads these bits rather than lsplit, which is set
// for them and for no other active edge.
BitArray1<MAX_EDG> parent_edge_bits;
void mark_parent_edge(int e, bool on) { parent_edge_bits.set(e, on); }
bool parent_edge(int e) { return parent_edge_bits(e); }

void create_family(int k, int parent) {
    removed_cell(++removed_count) = parent;
    int ch[4];
    for (int j = 1; j <= 4; ++j) {
        int c = list_cel(grid.ncell + cells_per_split * (k - 1) + j);
        ch[j - 1] = c;
        ichild(parent, j) = c;
        level(c) = level(parent) + 1;
        lfather(c) = false;
        lkeep(c) = false;
        adapted_cell(++adapted_count) = c;
    }
    // A new family never passes the all-children-coarsen test in its own call.
    lcoarse(ch[0]) = false;

    int in[4];
    for (int i = 1; i <= 4; ++i) in[i - 1] = list_edg(grid.nedge + 4 * (k - 1) + i);
    int pe[4];
    for (int s = 1; s <= 4; ++s) pe[s - 1] = icedge(parent, s);
    // The weight at the end of an inner edge away from the centre is the mean
    // of the parent's two parallel edges there.
    init_inner_edge(in[0], ch[1], ch[0], 1.0, mean(edgratio(pe[3], 2), edgratio(pe[1], 2)));
    init_inner_edge(in[1], ch[2], ch[1], 1.0, mean(edgratio(pe[0], 2), edgratio(pe[2], 2)));
    init_inner_edge(in[2], ch[2], ch[3], mean(edgratio(pe[1], 1), edgratio(pe[3], 1)), 1.0);
    init_inner_edge(in[3], ch[3], ch[0], mean(edgratio(pe[0], 1), edgratio(pe[2], 1)), 1.0);
    for (int j = 1; j <= 4; ++j)
        for (int s = 1; s <= 4; ++s) {
            const Slot& slot = family_layout[j - 1][s - 1];
            if (slot.inner != 0) icedge(ch[j - 1], s) = in[slot.inner - 1];
        }
    for (int s = 1; s <= 4; ++s) {
        lsplit(pe[s - 1]) = true;
        mark_parent_edge(pe[s - 1], true);
    }
}

void create_children(int m) {
    for (int k = 1; k <= m; ++k) create_family(k, split_cell_at(k));
}

// ---- Step 7: halves ----

// Q = (w1 S + w2 E)/(w1 + w2) with the end weights of the edge.
Vec2 split_point(int e) {
    double w1 = edgratio(e, 1), w2 = edgratio(e, 2);
    return (1 / (w1 + w2)) * (w1 * edge_start(e) + w2 * edge_end(e));
}

// Circle of radius R about the origin: q R/|q| for q in the box |x| <= R, y <= R.
Vec2 onto_circle(Vec2 q, double radius) {
    if (std::fabs(q.x) <= radius && q.y <= radius) return (radius / norm(q)) * q;
    return q;
}

// The point on the surface above (below) the chord midpoint xa, then the
// abscissa moved along the edge towards the end farther from that point:
// x' = x1 + (x2 - x1)(1/2 + (d2 - d1)/(4 max(d1, d2))), y' = +-|t(x')|.
Vec2 onto_airfoil(int e, Vec2 q, double (*thickness)(double)) {
    if (!(std::fabs(q.x) <= 1.0 && std::fabs(q.y) <= 1.0)) return q;
    Vec2 s = edge_start(e), t = edge_end(e);
    double xa = 0.5 * (s.x + t.x);
    double ya = std::fabs(thickness(xa));
    if (q.y < 0) ya = -ya;
    Vec2 a{xa, ya};
    double d1 = norm(a - s), d2 = norm(a - t);
    double x = s.x + (t.x - s.x) * (0.5 + 0.25 * (d2 - d1) / std::max(d1, d2));
    double y = std::fabs(thickness(x));
    if (ya < 0) y = -y;
    return {x, y};
}

// A new point on a boundary edge lies on the body.
Vec2 onto_body(int e, Vec2 q) {
    switch (body.shape) {
    case Body::Shape::circle:
        return onto_circle(q, body.radius);
    case Body::Shape::airfoil:
        return onto_airfoil(e, q, body.thickness);
    case Body::Shape::none:
        break;
    }
    return q;
}

void make_half(int mother, int h, int e, Vec2 a, Vec2 b) {
    set_edge(e, a, b);
    edglen(e) = norm(b - a);
    edgratio(e, 1) = (h == 1) ? edgratio(mother, 1) : 1.0;
    edgratio(e, 2) = (h == 1) ? 1.0 : edgratio(mother, 2);
    lsplit(e) = false;
    isubedge(e, 1) = isubedge(e, 2) = 0;
    lbedge(e) = lbedge(mother);
    ibtype(e) = ibtype(mother);
    ileft(e) = ileft(mother);
    iright(e) = iright(mother);
    isubedge(mother, h) = e;
}

// Halves every active edge flagged in step 6; returns their number s.
int split_edges(int m) {
    int s = 0;
    for (int i = 1; i <= grid.nedge; ++i) {
        int e = list_edg(i);
        if (!parent_edge(e)) continue;
        iwork(++s, 2) = i;
        Vec2 q = split_point(e);
        if (ibtype(e) > 0) q = onto_body(e, q);
        int last = grid.nedge + 4 * m + 2 * s;
        make_half(e, 1, list_edg(last - 1), edge_start(e), q);
        make_half(e, 2, list_edg(last), q, edge_end(e));
    }
    for (int k = 1; k <= m; ++k)
        for (int side = 1; side <= 4; ++side) mark_parent_edge(icedge(split_cell_at(k), side), false);
    return s;
}

// ---- Step 8: centre points ----

// M = ((wa P4 + wb P2)/(wa + wb) + (wc P3 + wd P1)/(wc + wd))/2: the mean of
// the weighted division points of the lines P4-P2 and P3-P1.
void place_centre(int parent) {
    int e1 = icedge(parent, 1), e2 = icedge(parent, 2), e3 = icedge(parent, 3), e4 = icedge(parent, 4);
    Vec2 p1 = edge_start(isubedge(e1, 2)), p2 = edge_start(isubedge(e2, 2));
    Vec2 p3 = edge_end(isubedge(e3, 1)), p4 = edge_end(isubedge(e4, 1));
    double wa = edgratio(e1, 1) + edgratio(e3, 1), wb = edgratio(e1, 2) + edgratio(e3, 2);
    double wc = edgratio(e2, 1) + edgratio(e4, 1), wd = edgratio(e2, 2) + edgratio(e4, 2);
    Vec2 south_north = (1 / (wa + wb)) * (wa * p4 + wb * p2);
    Vec2 west_east = (1 / (wc + wd)) * (wc * p3 + wd * p1);
    Vec2 mid = 0.5 * (south_north + west_east);
    const Vec2 ends[4][2] = {{mid, p1}, {mid, p2}, {p3, mid}, {p4, mid}};
    for (int i = 1; i <= 4; ++i) {
        int e = inner_edge(parent, i);
        set_edge(e, ends[i - 1][0], ends[i - 1][1]);
        edglen(e) = norm(ends[i - 1][1] - ends[i - 1][0]);
    }
}

void place_centre_points(int m) {
    for (int k = 1; k <= m; ++k) place_centre(split_cell_at(k));
}

// ---- Step 9 ----

// The j-th split edge leaves its active slot to the last created edge, whose
// slot takes a free number from just below the mother zone.
void edges_to_mother_zone(int m, int s) {
    int last = grid.nedge + 4 * m + 2 * s;
    int top = MAX_EDG - grid.nmother;
    for (int j = 1; j <= s; ++j) {
        int pos = iwork(j, 2);
        int e = list_edg(pos);
        list_edg(pos) = list_edg(last - (j - 1));
        list_edg(last - (j - 1)) = list_edg(top - (j - 1));
        list_edg(top - (j - 1)) = e;
    }
}

// ---- Step 10: children ----

// The children's halves: icedge on the child's side, the child as the
// halves' cell on that side.
void link_halves(int parent) {
    for (int j = 1; j <= 4; ++j) {
        int c = ichild(parent, j);
        for (int k = 1; k <= 4; ++k) {
            const Slot& slot = family_layout[j - 1][k - 1];
            if (slot.inner != 0) continue;
            int h = isubedge(icedge(parent, slot.side), slot.half);
            icedge(c, k) = h;
            own_side(h, k) = c;
        }
    }
}

// Centroid and area of a child; axisymmetric areas are the integral of 2y
// over the cell.
void child_geometry(int c) {
    PlaneShape s = plane_shape(c);
    xc(c) = s.x;
    yc(c) = s.y;
    area(c) = (run.iaxis == 0) ? s.area : cell_area(c);
}

// Gradients of the conservative variables (columns of cons) from those of
// r, p, ux, uy: grad(r u) = u grad r + r grad u,
// grad E = q grad r + r (ux grad ux + uy grad uy) + grad p/(gam - 1), q = |u|^2/2.
struct ConsGradients {
    double x[ncons], y[ncons];
};

ConsGradients conservative_gradients(int c, const Grad& prim, double u, double v) {
    double rho = cr(c), q = 0.5 * (u * u + v * v);
    const double r_of[2] = {prim.rx, prim.ry}, p_of[2] = {prim.px, prim.py};
    const double u_of[2] = {prim.ux, prim.uy}, v_of[2] = {prim.vx, prim.vy};
    ConsGradients g{};
    for (int d = 0; d < 2; ++d) {
        double rd = r_of[d], pd = p_of[d], ud = u_of[d], vd = v_of[d];
        double* out = (d == 0) ? g.x : g.y;
        out[0] = rd;
        out[1] = rd * q + rho * (u * ud + v * vd) + pd / run.gam1;
        out[2] = rd * u + rho * ud;
        out[3] = rd * v + rho * vd;
    }
    return g;
}

// U_child = U_parent + grad U . (x_child - x_parent) conserves sum U A over
// the family where sum A_child (x_child - x_parent) = 0, as in plane runs.
// An axisymmetric area weighs the plane centroid's offset by the radius
// (A = 2 y A_plane), so there the offsets are taken from the family's mean
// offset sum A_child d_child / sum A_child instead.
void reconstruct_family(int parent, const Grad& prim) {
    double rho = cr(parent), u = cux(parent) / rho, v = cuy(parent) / rho;
    r(parent) = rho;
    ux(parent) = u;
    uy(parent) = v;
    p(parent) = thermo::pressure(run.gam1, cp(parent), cux(parent), cuy(parent), u, v);
    lrefine(parent) = false;
    lcoarse(parent) = false;
    ConsGradients g = conservative_gradients(parent, prim, u, v);
    link_halves(parent);
    for (int j = 1; j <= 4; ++j) child_geometry(ichild(parent, j));
    Vec2 mean{0, 0};
    if (run.iaxis != 0) {
        double a = 0;
        for (int j = 1; j <= 4; ++j) {
            int c = ichild(parent, j);
            a += area(c);
            mean = mean + area(c) * Vec2{xc(c) - xc(parent), yc(c) - yc(parent)};
        }
        mean = (1 / a) * mean;
    }
    for (int j = 1; j <= 4; ++j) {
        int c = ichild(parent, j);
        double dx = xc(c) - xc(parent), dy = yc(c) - yc(parent);
        if (run.iaxis != 0) dx -= mean.x, dy -= mean.y;
        for (int k = 1; k <= ncons; ++k) cons(c, k) = cons(parent, k) + g.x[k - 1] * dx + g.y[k - 1] * dy;
    }
}

void reconstruct_children(int m) {
    for (int k = 1; k <= m; ++k) reconstruct_family(split_cell_at(k), split_gradients(k));
}

// ---- Step 11 ----

// The k-th parent leaves its active slot to a child from the end of the new
// block, whose slot takes a free number from just below the father zone.
void parents_to_father_zone(int m) {
    int last = grid.ncell + cells_per_split * m;
    int top = MAX_CEL - grid.nfather;
    for (int k = 1; k <= m; ++k) {
        int pos = iwork(k, 1);
        int parent = list_cel(pos);
        lfather(parent) = true;
        list_cel(pos) = list_cel(last - (k - 1));
        list_cel(last - (k - 1)) = list_cel(top - (k - 1));
        list_cel(top - (k - 1)) = parent;
    }
}

// Steps 6 to 11 for the m cells at iwork(1..m, 1) with split_gradients(1..m);
// returns the number s of edges split.
int split_cells(int m) {
    create_children(m);                                 // 6
    int s = split_edges(m);                             // 7
    place_centre_points(m);                             // 8
    edges_to_mother_zone(m, s);                         // 9
    reconstruct_children(m);                            // 10
    parents_to_father_zone(m);                          // 11
    return s;
}

// ---- Splits in rounds (split_first) ----

// The listed cells still to split: their positions in list_cel (which stay
// theirs while other cells split) and their gradients.
Array1<int, MAX_CEL / cells_per_split> listed_at;
SplitGradientList listed_gradients;
// The positions that the rounds' splits gave other edges, ascending, and
// the scratch of their merge.
EdgeArray<int> changed_at, merged_at;

// The positions iwork(1..s, 2) of a round's split edges that lie in
// 1..nedge_before, merged into changed_at(1..n); returns the new n.
int merge_changed(int n, int s, int nedge_before) {
    while (s > 0 && iwork(s, 2) > nedge_before) --s;  // ascending: those within come first
    int i = 1, j = 1, k = 0;
    while (i <= n || j <= s) {
        int a = i <= n ? changed_at(i) : MAX_EDG + 1, b = j <= s ? iwork(j, 2) : MAX_EDG + 1;
        merged_at(++k) = std::min(a, b);
        i += a <= b;
        j += b <= a;
    }
    for (int p = 1; p <= k; ++p) changed_at(p) = merged_at(p);
    return k;
}

// The m listed cells (at iwork(1..m, 1)) split in rounds: in each, those
// that no coarser neighbour keeps from splitting, in list order, as many as
// fit; the counts of each round are stored before the next. The gradients
// of all are those of the grid the call found. Only as many as the free
// cell numbers allow are listed.
void split_in_rounds(int m, SplitGradients gradients, FlowGradients* fit) {
    m = fit_room(m, (MAX_CEL - grid.nfather - grid.ncell) / cells_per_split);
    relimit_gradients(m, gradients, fit, listed_gradients);  // 5
    for (int k = 1; k <= m; ++k) listed_at(k) = iwork(k, 1);
    const int nedge_before = grid.nedge;
    int left = m, changed = 0;
    for (;;) {
        int now = 0, wait = 0;
        for (int k = 1; k <= left; ++k) {
            if (no_coarser_neighbour(list_cel(listed_at(k)))) {
                iwork(++now, 1) = listed_at(k);
                split_gradients(now) = listed_gradients(k);
            } else {
                listed_at(++wait) = listed_at(k);
                listed_gradients(wait) = listed_gradients(k);
            }
        }
        if (now == 0) break;
        const int fit = fit_capacity(now);
        int s = split_cells(fit);
        changed = merge_changed(changed, s, nedge_before);
        grid.ncell += 3 * fit;
        grid.nfather += fit;
        grid.nedge += 4 * fit + s;
        grid.nmother += s;
        if (fit < now) break;
        left = wait;
    }
    for (int j = 1; j <= changed; ++j) iwork(j, 2) = changed_at(j);
    coarsen_and_rebuild(nedge_before, changed, fit);    // 12
}

}  // namespace

void adapt(bool any_step, SplitGradients gradients, CoarserNeighbours coarser, FlowGradients* fit) {
    adapted_count = removed_count = 0;
    const bool splits = any_step || run.nstep % 2 != 1;
    warn_low_minlev();                                  // 1
    mark_cells(splits && coarser == CoarserNeighbours::split_first);  // 2
    if (!splits) return;                                // 3: odd steps only mark
    int m = list_cells_to_split();                      // 4
    split_in_rounds(m, gradients, fit);                 // 5 to 12
}

}  // namespace qelta
