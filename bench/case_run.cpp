// One whole run of a case through the entry points, as the program drives
// it, in a fresh copy of the data files: initialize_qelta, then step until
// the progress reaches 1, fetching the node values every tenth step and at
// the end. Prints one line: "end", the steps, the active cells, the CPU
// seconds of the steps, the positivity passes the run log records, and the
// smallest density and pressure of the last state. A stop of the library
// prints "stop" and its message and ends the process with status 1.
//
// With `balance` the steps are taken one by one as step takes them, and a
// second line gives the balance of mass and energy over the run, relative
// to their final totals: the change less the inflow through the open
// boundaries (summed, and the largest of one step), the change over the
// adaptations, and what crossed the walls and the axis; and whether every
// boundary flux was a number.
//
//   qelta_case_run case=2 mach=10 angle=90 gamma=1.4 level=3 [ns=0] [iaxis=]
//                  [scheme=2] [iflux=1] [wall=2] [cfl=] [minlev=] [noise=]
//                  [steady=] [hmin=] [steps=N] [keep] [balance]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "case/run_driver.h"
#include "qelta.h"
#include "run_args.h"
#include "support/balance.h"

using bench::exit_on_stop;

int main(int argc, char** argv) {
    bench::Args a(argc, argv);
    const int id = static_cast<int>(a.num("case", 2));
    const int iaxis_default = (id == 3 || id == 4 || id == 6 || id == 101) ? 1 : 0;

    bench::RunDirectory dir("qelta-run-", QELTA_DATA_DIR, a.has("keep"));
    bench::set_items(a, {{"scheme", "controladv.dat", 3, 0},
                         {"iflux", "controladv.dat", 3, 1},
                         {"wall", "controladv.dat", 1, 0},
                         {"hmin", "controladv.dat", 1, 1},
                         {"refine", "controladv.dat", 2, 0},
                         {"coarse", "controladv.dat", 2, 1},
                         {"smooth", "controladv.dat", 0, 1},
                         {"minlev", "control.dat", 0, 0},
                         {"noise", "control.dat", 0, 2},
                         {"cfl", "control.dat", 1, 0},
                         {"steady", "control.dat", 2, 0}});

    double real[20] = {};
    int ints[20] = {};
    real[1] = a.num("mach", 2);
    real[2] = a.num("angle", 30);
    real[3] = a.num("gamma", 1.4);
    ints[1] = static_cast<int>(a.num("ns", (id == 101 || id == 102) ? 1 : 0));
    ints[2] = static_cast<int>(a.num("iaxis", iaxis_default));
    ints[4] = id;
    ints[5] = static_cast<int>(a.num("level", 3));
    const long max_steps = static_cast<long>(a.num("steps", 1e9));

    initialize_qelta(real, ints);
    exit_on_stop();
    bench::NodeArrays nodes;
    auto fetch = [&nodes] {
        nodes.fetch();
        exit_on_stop();
    };
    fetch();
    double progress = 0, cpu = 0;
    long n = 0;
    const bool balance = a.has("balance");
    qelta::testing::Conserved flow_sum{}, flow_max{}, adapt_sum{}, wall_sum{}, last{};
    bool finite = true;
    while (progress < 1 && n < max_steps) {
        double t0 = bench::cpu_seconds();
        if (balance) {
            qelta::testing::StepBalance b = qelta::testing::balanced_step();
            progress = qelta::run_progress();
            for (int k = 0; k < 2; ++k) {
                flow_sum[k] += b.flow_residual[k];
                flow_max[k] = std::max(flow_max[k], std::fabs(b.flow_residual[k]));
                adapt_sum[k] += b.adapt_residual[k];
                wall_sum[k] += b.wall_inflow[k];
            }
            finite = finite && b.finite;
            last = b.after;
        } else {
            step(&progress);
        }
        cpu += bench::cpu_seconds() - t0;
        exit_on_stop();
        ++n;
        if (n % 10 == 0) fetch();
    }
    fetch();
    close_recording_file();
    double rmin = *std::min_element(nodes.r.get(), nodes.r.get() + nodes.nnode);
    double pmin = *std::min_element(nodes.p.get(), nodes.p.get() + nodes.nnode);
    int passes = 0;
    for (const auto& l : bench::lines_of("record.txt"))
        if (l.find("Positivity fallback") != std::string::npos) ++passes;
    std::printf("end steps %ld cells %d cpu %.3f positivity %d rmin %.4g pmin %.4g\n", n, getIntPar(1), cpu,
                passes, rmin, pmin);
    if (balance)
        std::printf("balance mass %.2e (step %.2e) adapt %.2e walls %.2e energy %.2e (step %.2e) adapt %.2e walls "
                    "%.2e fluxes %s\n",
                    flow_sum[0] / last[0], flow_max[0] / last[0], adapt_sum[0] / last[0], wall_sum[0] / last[0],
                    flow_sum[1] / last[1], flow_max[1] / last[1], adapt_sum[1] / last[1], wall_sum[1] / last[1],
                    finite ? "finite" : "NOT FINITE");
    return 0;
}
