// Shock reflection over the wedge (case 2) or the cone (case 4): runs the
// case through the entry points in a fresh copy of the data files, then
// measures on the final cell state the kind of reflection, the Mach stem's
// angle to the wall (90: perpendicular; with two standard errors, or
// `short=1` where the stem is too short to give it), the triple-point
// trajectory angle,
// the wall pressure just behind the stem's foot (behind the reflection
// point of a regular reflection) and the reflected shock's angle to the
// wall, and prints them beside two- and three-shock theory.
//
// Theory: tests/support/shock_reflection.h.
//
//   qelta_mach_reflection case=2 mach=8 angle=45 level=4 [gamma=1.4]
//        [scheme=2] [iflux=1] [minlev=] [cfl=] [data=DIR] [dump=FILE] [front] [wall] [keep] [theory]
// data: the data files to copy (the source tree's by default); dump: the
// final cells (centroid, r, p, u, v, level, corners) into FILE; front: the
// points of the leading front and the stem's sub-cell points to standard
// error; wall: the wall cells (s, p, size) to standard error.
// Prints one line of name=value pairs (theory alone with `theory`).

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "common/run.h"
#include "common/storage.h"
#include "grid/geometry.h"
#include "qelta.h"
#include "run_args.h"
#include "support/shock_reflection.h"

namespace fs = std::filesystem;

namespace {

constexpr double deg = 0.017453292519943295;
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// ---- The run --------------------------------------------------------------

// ---- The final state ------------------------------------------------------

struct Cell {
    qelta::Vec2 c[4];
    double x, y, r, p, u, v, size;
    int level;
};

// Cells painted onto a raster of square pixels; NaN outside the gas.
struct Raster {
    double x0 = 0, y0 = 0, h = 0;
    int nx = 0, ny = 0;
    std::vector<float> p;
    // The pixel's value; NaN outside the raster or the gas.
    double at(double x, double y) const {
        int i = static_cast<int>(std::floor((x - x0) / h)), j = static_cast<int>(std::floor((y - y0) / h));
        // Next to a wall: a neighbour whose centre lies in the gas.
        for (int k = 0; k < 9; ++k) {
            int ii = i + (k == 0 ? 0 : (k - 1) % 3 - 1), jj = j + (k == 0 ? 0 : (k - 1) / 3 - 1);
            if (ii < 0 || jj < 0 || ii >= nx || jj >= ny) continue;
            float v = p[static_cast<std::size_t>(jj) * nx + ii];
            if (!std::isnan(v)) return static_cast<double>(v);
        }
        return NaN;
    }
};

bool inside(const qelta::Vec2 (&q)[4], double x, double y) {
    for (int k = 0; k < 4; ++k) {
        const qelta::Vec2 &a = q[k], &b = q[(k + 1) % 4];
        if ((b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x) < -1e-14) return false;
    }
    return true;
}

Raster paint(const std::vector<Cell>& cells, double h) {
    Raster R;
    double xmin = 1e9, xmax = -1e9, ymin = 1e9, ymax = -1e9;
    for (const auto& c : cells)
        for (const auto& q : c.c) {
            xmin = std::min(xmin, q.x), xmax = std::max(xmax, q.x);
            ymin = std::min(ymin, q.y), ymax = std::max(ymax, q.y);
        }
    R.h = h;
    R.x0 = xmin;
    R.y0 = ymin;
    R.nx = static_cast<int>(std::ceil((xmax - xmin) / h));
    R.ny = static_cast<int>(std::ceil((ymax - ymin) / h));
    R.p.assign(static_cast<std::size_t>(R.nx) * R.ny, std::numeric_limits<float>::quiet_NaN());
    for (const auto& c : cells) {
        double bx0 = 1e9, bx1 = -1e9, by0 = 1e9, by1 = -1e9;
        for (const auto& q : c.c) {
            bx0 = std::min(bx0, q.x), bx1 = std::max(bx1, q.x);
            by0 = std::min(by0, q.y), by1 = std::max(by1, q.y);
        }
        int i0 = std::max(0, static_cast<int>((bx0 - R.x0) / h) - 1);
        int i1 = std::min(R.nx - 1, static_cast<int>((bx1 - R.x0) / h) + 1);
        int j0 = std::max(0, static_cast<int>((by0 - R.y0) / h) - 1);
        int j1 = std::min(R.ny - 1, static_cast<int>((by1 - R.y0) / h) + 1);
        for (int j = j0; j <= j1; ++j)
            for (int i = i0; i <= i1; ++i)
                if (inside(c.c, R.x0 + (i + 0.5) * h, R.y0 + (j + 0.5) * h))
                    R.p[static_cast<std::size_t>(j) * R.nx + i] = static_cast<float>(c.p);
    }
    return R;
}

// Straight line s = a + b n by least squares; NaN slope for fewer than 3 points.
struct Line {
    double a = NaN, b = NaN;
    int count = 0;
};
Line fit(const std::vector<std::pair<double, double>>& pts) {  // (n, s)
    Line L;
    L.count = static_cast<int>(pts.size());
    if (pts.size() < 3) return L;
    double sn = 0, ss = 0, snn = 0, sns = 0, k = static_cast<double>(pts.size());
    for (auto [n, s] : pts) sn += n, ss += s, snn += n * n, sns += n * s;
    double den = k * snn - sn * sn;
    if (!(std::fabs(den) > 0)) return L;
    L.b = (k * sns - sn * ss) / den;
    L.a = (ss - L.b * sn) / k;
    return L;
}

double median(std::vector<double> v) {
    if (v.empty()) return NaN;
    std::sort(v.begin(), v.end());
    std::size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : 0.5 * (v[m - 1] + v[m]);
}

}  // namespace

int main(int argc, char** argv) {
    bench::Args a(argc, argv);
    auto num = [&a](const char* k, double d) { return a.num(k, d); };
    const int id = static_cast<int>(num("case", 2));
    const double ms = num("mach", 8), angle = num("angle", 45), g = num("gamma", 1.4);
    const int lmax = static_cast<int>(num("level", 4));

    qelta::testing::RegularReflection rt = qelta::testing::two_shock(g, ms, angle);
    qelta::testing::MachReflectionTheory mt = qelta::testing::three_shock(g, ms, angle);
    const double p1 = qelta::testing::normal_shock_pressure(g, ms);
    std::printf("case=%d mach=%g angle=%g level=%d theory: p1=%.4g rr=%d rr_p=%.4g rr_refl=%.3f mr=%d mr_chi=%.3f "
                "mr_p=%.4g",
                id, ms, angle, lmax, p1, rt.exists, rt.p_wall, rt.reflected, mt.exists, mt.chi, mt.p_foot);
    if (a.has("theory")) {
        std::printf("\n");
        return 0;
    }

    if (a.has("dump")) a.set("dump", fs::absolute(a.text("dump")).string());
    bench::RunDirectory dir("qelta-mref-", a.has("data") ? fs::absolute(a.text("data")).string() : QELTA_DATA_DIR,
                            a.has("keep"));
    bench::set_items(a, {{"scheme", "controladv.dat", 3, 0},
                         {"iflux", "controladv.dat", 3, 1},
                         {"minlev", "control.dat", 0, 0},
                         {"cfl", "control.dat", 1, 0}});

    double real[20] = {};
    int ints[20] = {};
    real[1] = ms;
    real[2] = angle;
    real[3] = g;
    ints[2] = (id == 4) ? 1 : 0;
    ints[4] = id;
    ints[5] = lmax;
    initialize_qelta(real, ints);
    bench::exit_on_stop();
    double progress = 0, cpu0 = bench::cpu_seconds();
    long steps = 0;
    while (progress < 1) {
        step(&progress);
        bench::exit_on_stop();
        ++steps;
    }
    double cpu = bench::cpu_seconds() - cpu0;

    using namespace qelta;
    const double th = run.wangle * deg;
    const double ct = std::cos(th), st = std::sin(th);
    auto s_of = [&](double x, double y) { return x * ct + y * st; };
    auto n_of = [&](double x, double y) { return -x * st + y * ct; };
    auto lab = [&](double s, double n) { return Vec2{s * ct - n * st, s * st + n * ct}; };

    std::vector<Cell> cells;
    int top = 0;
    for (int i = 1; i <= grid.ncell; ++i) {
        int c = list_cel(i);
        Corners k = cell_corners(c);
        Cell z{{k.ll, k.lr, k.ur, k.ul}, xc(c), yc(c), r(c), p(c), ux(c), uy(c), 0, level(c)};
        double A = 0.5 * std::fabs(cross(k.ur - k.ll, k.ul - k.lr));
        z.size = std::sqrt(A);
        top = std::max(top, z.level);
        cells.push_back(z);
    }
    // The cell size of the finest level away from the walls.
    std::vector<double> finest;
    for (const auto& c : cells)
        if (c.level == top) finest.push_back(c.size);
    std::sort(finest.begin(), finest.end());
    const double h = finest[finest.size() * 3 / 4];
    if (a.has("dump")) {
        std::FILE* f = std::fopen(a.text("dump").c_str(), "w");
        if (!f) {
            std::printf("cannot write %s\n", a.text("dump").c_str());
            return 1;
        }
        std::fprintf(f, "# angle %.17g time %.17g t0 %.17g W %.17g\n", run.wangle, run.time, run.t0,
                     ms * std::sqrt(g));
        for (const auto& c : cells) {
            std::fprintf(f, "%.9g %.9g %.9g %.9g %.9g %.9g %d", c.x, c.y, c.r, c.p, c.u, c.v, c.level);
            for (const auto& q : c.c) std::fprintf(f, " %.9g %.9g", q.x, q.y);
            std::fprintf(f, "\n");
        }
        std::fclose(f);
    }

    // The wall row: cells on the body's surface (the wall from the apex),
    // ordered along it.
    struct WallCell {
        double s, p, size;
    };
    std::vector<WallCell> wall;
    for (int i = 1; i <= grid.nbedge; ++i) {
        int e = list_bedge(i);
        Vec2 m = 0.5 * (edge_start(e) + edge_end(e));
        double s = s_of(m.x, m.y), n = n_of(m.x, m.y);
        if (std::fabs(n) > 1e-6 || s < 1e-9) continue;
        int c = iright(e);
        wall.push_back({s, p(c), std::sqrt(0.5 * std::fabs(twice_plane_area(c)))});
    }
    std::sort(wall.begin(), wall.end(), [](const WallCell& x, const WallCell& y) { return x.s < y.s; });
    if (a.has("wall"))
        for (const auto& w : wall) std::fprintf(stderr, "wall s %.5f p %.6g size %.5f\n", w.s, w.p, w.size);

    const double W = ms * std::sqrt(g);
    const double tau = run.time - run.t0;
    const double xi = W * tau;  // incident shock x
    const double pthr = 1 + 0.5 * (p1 - 1);
    Raster R = paint(cells, 0.5 * h);
    auto P = [&](double s, double n) {
        Vec2 q = lab(s, n);
        return R.at(q.x, q.y);
    };

    // The foot of the front on the wall: from the far end, the first wall
    // cell above pthr.
    double s_foot = NaN;
    for (std::size_t k = wall.size(); k-- > 1;) {
        if (wall[k - 1].p > pthr && wall[k].p <= pthr) {
            double t = (pthr - wall[k].p) / (wall[k - 1].p - wall[k].p);
            s_foot = wall[k].s + t * (wall[k - 1].s - wall[k].s);
            break;
        }
    }

    // The front along lines parallel to the wall at n = (j + 1/2) h/2.
    std::vector<std::pair<double, double>> front;  // (n, s)
    const double ds = 0.25 * h;
    if (angle < 89.5) {
        for (int j = 0; j < R.ny * 2; ++j) {
            double n = (j + 0.5) * 0.5 * h;
            double s = 4.0;
            while (s > 0 && std::isnan(P(s, n))) s -= ds;
            if (s <= 0) break;
            double prev = P(s, n), sp = s;
            if (prev > pthr) break;  // no gas at rest left on this line
            bool found = false;
            for (s -= ds; s > -2; s -= ds) {
                double v = P(s, n);
                if (std::isnan(v)) break;
                if (v > pthr) {
                    double t = (pthr - prev) / (v - prev);
                    front.push_back({n, sp + t * (s - sp)});
                    found = true;
                    break;
                }
                prev = v, sp = s;
            }
            if (!found) break;
        }
    }
    if (a.has("front"))
        for (auto [n, s] : front) std::fprintf(stderr, "front n %.5f s %.5f x %.5f\n", n, s, lab(s, n).x);
    // Distance of the front ahead of the incident shock's line, along s.
    double xi_run = xi;
    auto s_inc = [&](double n) { return (xi_run + n * st) / ct; };
    std::string kind = "none";
    int stem_pts = 0;
    bool short_stem = false;
    double stem_angle = NaN, stem_err = NaN, stem_rms = NaN;
    double chi = NaN, p_wall = NaN, refl = NaN, n_t = NaN, xi_off = NaN;
    if (angle >= 89.5) {
        kind = "regular";
    } else if (!front.empty() && angle >= 0.5) {
        // The incident line checked on the top points of the front.
        std::vector<double> off;
        for (std::size_t k = front.size() > 5 ? front.size() - 5 : 0; k < front.size(); ++k)
            off.push_back(lab(front[k].second, front[k].first).x - xi);
        xi_off = median(off);
        // The numerical incident shock where it is within 3 h of the exact one.
        if (std::fabs(xi_off) < 3 * h) xi_run = xi + xi_off;
        double d0 = (front[0].second - s_inc(front[0].first)) * ct;  // along x
        kind = d0 > 2 * h ? "mach" : "regular";
        if (kind == "mach") {
            // Highest point of the stem: the first n where the front is within
            // 1.5 h (in x) of the incident line.
            double n_top = NaN;
            for (auto [n, s] : front)
                if ((s - s_inc(n)) * ct < 1.5 * h) {
                    n_top = n;
                    break;
                }
            if (!std::isnan(n_top)) {
                std::vector<std::pair<double, double>> low, up;
                for (auto [n, s] : front) {
                    if (n >= std::max(0.1 * n_top, 1.0 * h) && n <= 0.5 * n_top) low.push_back({n, s});
                    if (n >= 0.5 * n_top && n <= n_top - 1.0 * h) up.push_back({n, s});
                }
                // The stem's angle from sub-cell points: on each inner edge
                // between two cells one behind the other along the wall that
                // straddle pthr (the higher pressure behind), the point where
                // the pressure, linear between the centroids, crosses pthr;
                // in the lower half of the stem, within 3 h of the front.
                // The painted front steps by whole cells and cannot give the
                // angle of a stem a few cells tall.
                std::vector<std::pair<double, double>> sub;  // (n, s)
                auto front_s = [&](double n) {
                    double best = NaN, dn = 1e9;
                    for (auto [fn, fs] : front)
                        if (std::fabs(fn - n) < dn) dn = std::fabs(fn - n), best = fs;
                    return best;
                };
                for (int i = 1; i <= grid.nedge; ++i) {
                    int e = list_edg(i);
                    if (lbedge(e)) continue;
                    int A = ileft(e), B = iright(e);
                    double sa = s_of(xc(A), yc(A)), na = n_of(xc(A), yc(A));
                    double sb = s_of(xc(B), yc(B)), nb = n_of(xc(B), yc(B));
                    if (sa > sb) std::swap(A, B), std::swap(sa, sb), std::swap(na, nb);
                    if (std::fabs(sb - sa) < std::fabs(nb - na) || !(p(A) > pthr && p(B) <= pthr)) continue;
                    double t = (p(A) - pthr) / (p(A) - p(B));
                    double n = na + t * (nb - na), sx = sa + t * (sb - sa);
                    if (n < std::max(0.1 * n_top, 1.0 * h) || n > 0.5 * n_top) continue;
                    if (std::fabs(sx - front_s(n)) > 3 * h) continue;
                    sub.push_back({n, sx});
                }
                if (a.has("front"))
                    for (auto [n, sx] : sub) std::fprintf(stderr, "stem n %.5f s %.5f\n", n, sx);
                // Too short: under 8 cells (its lower half, past the wall
                // row, spans under 3) or under 4 points.
                Line S = fit(sub);
                stem_pts = static_cast<int>(sub.size());
                short_stem = n_top < 8 * h || stem_pts < 4 || std::isnan(S.b);
                if (!short_stem) {
                    // Uncertainty: two standard errors of the slope, from the
                    // scatter about the line but at least 0.1 h a point (the
                    // scatter of long stems).
                    double r2 = 0, nm = 0, nn = 0;
                    for (auto [n, sx] : sub) r2 += std::pow(sx - S.a - S.b * n, 2), nm += n;
                    nm /= stem_pts;
                    for (auto [n, sx] : sub) nn += (n - nm) * (n - nm);
                    stem_rms = std::sqrt(r2 / stem_pts) / h;
                    double sigma = std::max(std::sqrt(r2 / (stem_pts - 2)), 0.1 * h);
                    double sb = sigma / std::sqrt(nn);
                    stem_angle = 90 + std::atan(S.b) / deg;
                    stem_err = (std::atan(std::fabs(S.b) + 2 * sb) - std::atan(std::fabs(S.b))) / deg;
                }
                Line U = fit(up.size() >= 3 ? up : low);
                // Intersection with the exact incident shock s = (xi + n st)/ct.
                if (!std::isnan(U.b)) {
                    n_t = (U.a - xi / ct) / (st / ct - U.b);
                    double s_t = U.a + U.b * n_t;
                    chi = std::atan2(n_t, s_t) / deg;
                }
            }
        }
    }
    // Wall pressure: the median of the wall cells from 6 h to 16 h behind the
    // foot of the stem, where the captured shock has settled. Behind the
    // reflection point of a regular reflection the gas of two-shock theory
    // lies between the wall and the straight part of the reflected shock, a
    // layer n = d tan(refl) thick at d behind it: the band is 25 h long from
    // d = 15 h, or from where the layer is 4 h thick. It ends where the
    // signals from behind have reached the wall (rt.uniform of the path from
    // the apex; near the detachment angle the flow behind the reflected shock
    // is barely supersonic in the point's frame, and the two-shock state
    // holds only near the point). None (thin) where it is under 8 h long,
    // or would reach beyond 0.6 of the wall behind the reflection point,
    // which near 90 degrees the resolution cannot meet.
    double s_ref = s_foot, band0 = 15 * h, band1 = 40 * h;
    bool thin = false;
    if (kind == "regular" && angle < 89.5 && rt.exists) {
        band0 = std::max(15 * h, 4 * h / std::tan(rt.reflected * deg));
        band1 = band0 + 25 * h;
        if (!std::isnan(s_ref)) {
            band1 = std::min(band1, rt.uniform * s_ref);
            thin = band1 > 0.6 * s_ref || band1 - band0 < 8 * h;
        }
    }
    if (angle >= 89.5) {
        std::vector<double> v;
        for (const auto& w : wall)
            if (w.s > 0.2 && w.s < 0.8) v.push_back(w.p);
        p_wall = median(v);
    } else if (!std::isnan(s_ref) && !thin) {
        std::vector<double> v;
        for (const auto& w : wall)
            if (kind == "mach" ? (w.s > s_ref - 16 * h && w.s < s_ref - 6 * h)
                               : (w.s > s_ref - band1 && w.s < s_ref - band0))
                v.push_back(w.p);
        p_wall = median(v);
    }
    // Reflected shock of a regular reflection: from 3 h behind the reflection
    // point (from the band where the layer is thin) to the band's end, along
    // lines normal to the wall from the wall outwards, where the pressure
    // falls below the middle of the wall pressure and p1.
    if (kind == "regular" && angle < 89.5 && !std::isnan(s_ref) && !std::isnan(p_wall)) {
        double pmid = 0.5 * (p_wall + p1);
        std::vector<std::pair<double, double>> pts;  // (s, n)
        for (double s = s_ref - (band0 > 15 * h ? band0 : 3 * h); s > s_ref - band1 && s > 0; s -= 0.5 * h) {
            double n = 0.25 * h, prev = P(s, n);
            for (n += 0.25 * h; n < 1; n += 0.25 * h) {
                double v = P(s, n);
                if (std::isnan(v)) break;
                if (v < pmid && prev >= pmid) {
                    double t = (pmid - prev) / (v - prev);
                    pts.push_back({s, n - 0.25 * h + t * 0.25 * h});
                    break;
                }
                prev = v;
            }
        }
        Line L = fit(pts);  // n = a + b s
        if (!std::isnan(L.b)) refl = std::atan(-L.b) / deg;
    }
    std::printf(" | kind=%s stem=%.2f stem_err=%.2f stem_pts=%d stem_rms=%.2f%s chi=%.3f n_t=%.4f stem_cells=%.1f "
                "p_wall=%.4g refl=%.2f band=%.0f-%.0fh%s s_foot=%.4f "
                "xi=%.4f xi_off=%.2g h=%.4g steps=%ld cells=%d cpu=%.2f\n",
                kind.c_str(), stem_angle, stem_err, stem_pts, stem_rms, short_stem ? " short=1" : "", chi, n_t, n_t / h,
                p_wall, refl, band0 / h, band1 / h, thin ? " thin=1" : "", s_foot, xi, xi_off, h, steps, grid.ncell,
                cpu);
    return 0;
}
