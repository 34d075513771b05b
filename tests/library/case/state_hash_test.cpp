// Short runs of the solver's main paths leave the state that the solver has
// always left, bit for bit: the fingerprints of the flow state of the active
// cells, of the lists and grid arrays, of the clock and of the restart file
// "runsave" equal the ones recorded before the edge sweeps, the gradients
// and the adaptation were rearranged for speed. A change of the arithmetic
// (a division turned into a multiplication by the reciprocal, a sum taken in
// another order) shows here first; only a deliberate change of the results
// may record new values.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "case/restart.h"
#include "case_blocks.h"
#include "qelta.h"
#include "restart_state.h"
#include "support/workdir.h"

using namespace qelta;

namespace {

struct HashRun {
    const char* name;
    int id, iaxis, ns, level;
    double angle;
    int scheme, iflux, steps;
    const char* expected;  // nstep, ncell, clock, flow, grid, restart file
};

void PrintTo(const HashRun& k, std::ostream* os) { *os << k.name; }

// Record 4 of "controladv.dat": the scheme and the flux code.
void choose_scheme(int scheme, int iflux) {
    std::vector<std::string> lines = qelta::testing::read_lines("controladv.dat");
    lines.at(3) = std::to_string(scheme) + " " + std::to_string(iflux);
    std::string text;
    for (const auto& l : lines) text += l + "\n";
    qelta::testing::write_file("controladv.dat", text);
}

// One run of the table: its fingerprints, on one line. The restart file
// is removed afterwards, so that the next run in this directory starts afresh.
std::string run_print(const HashRun& k) {
    choose_scheme(k.scheme, k.iflux);
    qelta::testing::CaseBlocks b(k.id, k.angle, k.iaxis, k.level, k.ns);
    initialize_qelta(b.real, b.ints);
    double progress = 0;
    for (int s = 1; s <= k.steps; ++s) step(&progress);
    write_restart();
    close_recording_file();
    char restart[32];
    std::snprintf(restart, sizeof restart, " %016" PRIx64, qelta::testing::file_print("runsave"));
    std::remove("runsave");
    return qelta::testing::step_print(progress).line() + restart;
}

const HashRun hash_runs[] = {
    {"WedgeScheme1", 2, 0, 0, 4, 30, 1, 1, 100,
     "100 6200 b828d2db4270f0e2 ad997072ccdfa776 bdc203e0561b4598 8c504af9cb820d87"},
    {"WedgeScheme2", 2, 0, 0, 4, 30, 2, 1, 101,
     "101 5720 74a93fb818e4df0e 789b2c5d6f3a4b73 9c6acd9648e21842 53a6ce05db18c314"},
    {"Cone", 4, 1, 0, 4, 20, 2, 1, 40,
     "40 6800 058407fb66d55585 65b51b5605809f9f 60f15fc43e7d4bf5 bc86003f06c2fe52"},
    {"ViscousSphere", 101, 1, 1, 2, 50, 2, 1, 20,
     "20 23826 40dcd46631bfd25f 25bd0bb5cc25c791 05e06c815a8399ae b7651bce99de5c7a"},
    {"WedgeScheme3", 2, 0, 0, 3, 30, 3, 1, 40,
     "40 5240 407a4cd26febea7e 1b175588ce245e67 158ad413caab94f9 1b654958824773a6"},
    {"WedgeScheme4", 2, 0, 0, 3, 30, 4, 1, 40,
     "40 5000 0837e1bd98a02b79 d185cf6745500641 f079bd07ffa54818 1e89d1ce89095066"},
    {"WedgeScheme5", 2, 0, 0, 3, 30, 5, 1, 40,
     "40 4760 07dc5297e0e7888f 52495cf9ae0df63a e4b916803d4d5811 3cbd158102c4a629"},
    {"ConeScheme1", 4, 1, 0, 3, 20, 1, 1, 40,
     "40 4280 3aed646cc6d81116 c2d9b8fe695e77ba 4cc9324d871527ff 3c682165aa73afc5"},
    {"WedgeScheme8", 2, 0, 0, 3, 30, 8, 2, 40,
     "40 5600 114fbdc4d0e1c40e cdf7e6d8e3198094 326d1bdd064d5778 585ea2ff3c4c0ee9"},
    {"WedgeScheme7", 2, 0, 0, 3, 30, 7, 2, 30,
     "30 5360 3c87560b9f9a8126 a91644464b1917ed c413b19a3343c062 324816c848fbab8d"},
};

class StateHash : public qelta::testing::WorkDir, public ::testing::WithParamInterface<HashRun> {};

TEST_P(StateHash, EqualsTheRecordedOne) {
    const HashRun& k = GetParam();
    EXPECT_EQ(run_print(k), k.expected);
}

INSTANTIATE_TEST_SUITE_P(Runs, StateHash, ::testing::ValuesIn(hash_runs),
                         [](const ::testing::TestParamInfo<HashRun>& info) { return std::string(info.param.name); });

// The same runs one after another in one process, in the table's order and
// then backwards, so that every run follows others of every kind (a viscous
// run before inviscid ones, an axisymmetric one before plane ones): a run
// leaves nothing that changes the next one's results or restart file.
using StateHashInOneProcess = qelta::testing::WorkDir;

TEST_F(StateHashInOneProcess, EveryRunAfterTheOthers) {
    std::vector<const HashRun*> order;
    for (const HashRun& k : hash_runs) order.push_back(&k);
    for (auto it = std::rbegin(hash_runs); it != std::rend(hash_runs); ++it) order.push_back(&*it);
    const HashRun* before = nullptr;
    for (const HashRun* k : order) {
        SCOPED_TRACE(std::string(k->name) + " after " + (before ? before->name : "nothing"));
        EXPECT_EQ(run_print(*k), k->expected);
        before = k;
    }
}

}  // namespace
