// The plateau behind the moving shock of the 0-degree wedge (case 2): how far
// density and pressure stray from the exact normal-shock state behind a
// shock into gas at rest (rho = p = 1), on the adaptive grid or a uniform
// one. The flow is one-dimensional until the shock meets the end wall.
//
// The steps run as step does (the flow half, then the adaptation), with the
// totals of mass and energy taken before and after every adaptation: it
// moves them only by round-off. At every `every`-th step from the progress
// `from` on, the shock position xs is the largest centroid x of a cell
// whose density lies above the mean of the two states; the cells behind it
// fall into three bands:
//   near   xs - band <= x <= xs - skip h   (h the finest cell size),
//   middle x_start + band <= x < xs - band (x_start where the start-up
//          error of the initial jump has drifted with the gas),
//   back   x < x_start - band, to the inflow boundary.
// Printed: per band, the largest relative deviation of density and
// pressure over all those steps, with where it sat (step, distance behind
// the shock, level of the cell and the range of levels of its edge
// neighbours); the largest relative change of the totals by an adaptation;
// with `trace` the worst cell of the near band at every measured step; with
// `cut=y` the cells on the line y at the last step (or at the steps
// cutfrom..cutto, within cutw of the shock).
//
//   qelta_plateau_noise [level=5] [minlev=1] [scheme=2] [mach=2] [cfl=]
//                       [from=0.3] [every=2] [band=0.05] [skip=6]
//                       [trace] [cut=y [cutfrom=n cutto=n cutw=0.03]] [steps=N]

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "common/run.h"
#include "common/storage.h"
#include "grid/geometry.h"
#include "qelta.h"
#include "run_args.h"
#include "support/balance.h"

using namespace qelta;

namespace {

// Level of the neighbour of c across its edge k: across a hanging edge the
// finer (fine) or coarser of the two; c itself at the boundary.
int neighbour_level(int c, int k, bool fine) {
    int e = icedge(c, k);
    if (lbedge(e)) return level(c);
    if (lsplit(e)) {
        int a = level(far_side(isubedge(e, 1), k)), b = level(far_side(isubedge(e, 2), k));
        return fine ? std::max(a, b) : std::min(a, b);
    }
    return level(neighbour(c, k));
}

// The largest deviation of a band and where it sat.
struct Worst {
    double dev = 0;  // the larger of the density and pressure deviations
    double dr = 0, dp = 0;
    int step = 0;
    double behind = 0;  // distance behind the shock
    double x = 0, y = 0;
    int lev = 0, nb_min = 0, nb_max = 0;

    void take(int c, double r_dev, double p_dev, double dist) {
        double d = std::max(r_dev, p_dev);
        if (d <= dev) return;
        dev = d;
        dr = r_dev;
        dp = p_dev;
        step = run.nstep;
        behind = dist;
        x = xc(c);
        y = yc(c);
        lev = level(c);
        nb_min = 99;
        nb_max = -1;
        for (int k = 1; k <= 4; ++k) {
            nb_min = std::min(nb_min, neighbour_level(c, k, false));
            nb_max = std::max(nb_max, neighbour_level(c, k, true));
        }
    }
    void print(const char* name) const {
        std::printf("%-6s max dev %.3e (rho %.3e, p %.3e) step %d, %.4f behind the shock at (%.4f, %.4f), "
                    "level %d, neighbours %d..%d\n",
                    name, dev, dr, dp, step, behind, x, y, lev, nb_min, nb_max);
    }
};

}  // namespace

int main(int argc, char** argv) {
    bench::Args a(argc, argv);
    auto num = [&a](const char* k, double d) { return a.num(k, d); };
    const int lmax = static_cast<int>(num("level", 5));
    const int minlev = static_cast<int>(num("minlev", 1));
    const double mach = num("mach", 2), gam = 1.4;
    const double from = num("from", 0.3), band = num("band", 0.05), skip = num("skip", 6);
    const int every = static_cast<int>(num("every", 2));
    const long max_steps = static_cast<long>(num("steps", 1e9));
    const bool trace = a.has("trace");

    bench::RunDirectory dir("qelta-plateau-", QELTA_DATA_DIR, false);
    bench::set_item("control.dat", 0, 0, std::to_string(minlev));
    bench::set_items(a, {{"scheme", "controladv.dat", 3, 0}, {"cfl", "control.dat", 1, 0}});

    // The exact states: gas at rest ahead, the normal-shock state behind.
    const double m2 = mach * mach;
    const double rho2 = (gam + 1) * m2 / ((gam - 1) * m2 + 2);
    const double p2 = (2 * gam * m2 - (gam - 1)) / (gam + 1);
    const double W = mach * std::sqrt(gam);
    const double u2 = W * (1 - 1 / rho2);

    double real[20] = {};
    int ints[20] = {};
    real[1] = mach;
    real[2] = 0;
    real[3] = gam;
    ints[4] = 2;
    ints[5] = lmax;
    initialize_qelta(real, ints);
    bench::exit_on_stop();
    const double x0 = run.xshock;
    const double h = 0.05 / std::pow(2.0, lmax);  // finest cell of the 0.05 base grid

    Worst near, middle, back;
    double drift = 0;  // largest relative change of a total by an adaptation
    double xs = 0;
    long n = 0;
    while (run.time < run.t0 + run.tend && n < max_steps) {
        const qelta::testing::StepBalance b = qelta::testing::balanced_step();
        for (int k = 0; k < 2; ++k) drift = std::max(drift, std::fabs(b.adapt_residual[k] / b.after[k]));
        ++n;
        const bool last = run.time >= run.t0 + run.tend || n >= max_steps;
        const double progress = run.time / (run.t0 + run.tend);
        if (progress < from || (n % every != 0 && !last)) continue;

        const double mid = 0.5 * (1 + rho2);
        xs = -1e9;
        for (int i = 1; i <= grid.ncell; ++i) {
            int c = list_cel(i);
            if (r(c) > mid) xs = std::max(xs, xc(c));
        }
        const double x_start = x0 + u2 * run.time;
        Worst step_near;
        for (int i = 1; i <= grid.ncell; ++i) {
            int c = list_cel(i);
            double behind = xs - xc(c);
            if (behind < skip * h) continue;
            double dr = std::fabs(r(c) / rho2 - 1), dp = std::fabs(p(c) / p2 - 1);
            if (behind <= band) {
                near.take(c, dr, dp, behind);
                step_near.take(c, dr, dp, behind);
            } else if (xc(c) >= x_start + band) {
                middle.take(c, dr, dp, behind);
            } else if (xc(c) < x_start - band) {
                back.take(c, dr, dp, behind);
            }
        }
        if (trace) {
            std::printf("step %d xs %.5f cells %d ", run.nstep, xs, grid.ncell);
            step_near.print("near");
        }
        const bool cut_now = a.has("cutfrom") && run.nstep >= num("cutfrom", 0) && run.nstep <= num("cutto", 0);
        if (a.has("cut") && (last || cut_now)) {
            // The cells that the line y = cut passes through, by x: x, level,
            // deviations of density, pressure and x velocity.
            const double y_cut = num("cut", 0.5);
            std::vector<std::pair<double, int>> row;
            for (int i = 1; i <= grid.ncell; ++i) {
                int c = list_cel(i);
                int e1 = icedge(c, 1), e3 = icedge(c, 3);
                double y0 = std::min({xyedge(e1, 2), xyedge(e1, 4), xyedge(e3, 2), xyedge(e3, 4)});
                double y1 = std::max({xyedge(e1, 2), xyedge(e1, 4), xyedge(e3, 2), xyedge(e3, 4)});
                bool inside = !cut_now || std::fabs(xc(c) - xs) < num("cutw", 0.03);
                if (y0 <= y_cut && y_cut < y1 && inside) row.push_back({xc(c), c});
            }
            std::sort(row.begin(), row.end());
            std::printf("cut step %d xs %.5f\n", run.nstep, xs);
            for (auto [x, c] : row)
                std::printf("cut %.6f %d %+.4e %+.4e %+.4e\n", x, level(c), r(c) / rho2 - 1, p(c) / p2 - 1,
                            ux(c) / u2 - 1);
        }
    }
    std::printf("level %d, minimum level %d, scheme %d: %ld steps, %d cells at the end, shock at %.4f\n", lmax,
                minlev, run.ischeme, n, grid.ncell, xs);
    near.print("near");
    middle.print("middle");
    back.print("back");
    std::printf("largest relative change of mass or energy by an adaptation %.2e\n", drift);
    return 0;
}
