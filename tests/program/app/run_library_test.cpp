// One run of the library itself through the run controller: a wedge from
// its start to its end tick, checked against the normal-shock relations.
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "app/QeltaRunLibrary.h"
#include "app/RunController.h"
#include "run_fakes.h"
#include "support/workdir.h"

namespace vorlantic {
namespace {

// The library's run calls, logged with the step count of each fetch.
class LoggedLibrary : public RunLibrary {
public:
    explicit LoggedLibrary(const RunController*& run) : run_(run) {}
    std::vector<int> fetchedAt;
    int steps = 0, closes = 0;
    QString stops;
    int Capacity() override { return library_.Capacity(); }
    QString Start(const double* real, const int* integer) override { return Told(library_.Start(real, integer)); }
    QString Step(double& progress) override {
        ++steps;
        return Told(library_.Step(progress));
    }
    QString Fetch(NodeValues& nodes) override {
        fetchedAt.push_back(run_->FStepCount);
        return Told(library_.Fetch(nodes));
    }
    QString CloseRecording() override {
        ++closes;
        return Told(library_.CloseRecording());
    }

private:
    QString Told(const QString& stop) {
        stops += stop;
        return stop;
    }
    RunLibrary& library_ = QeltaRunLibrary();
    const RunController*& run_;
};

using LibraryRun = qelta::testing::WorkDir;

// A wedge run at the lowest resolution, from Start to its end tick.
TEST_F(LibraryRun, AWedgeRunsToItsEndFetchingEveryTenthStep) {
    Log log;
    FakeWindow window(log);
    const RunController* watched = nullptr;
    LoggedLibrary library(watched);
    RunController run(window, library);
    watched = &run;
    run.Start([] { return RunParameters::FromRows(2, std::vector<double>{30, 1.5, 1.4}, 0); });
    ASSERT_TRUE(window.ticking);
    FetchRanges first;
    for (int ticks = 0; window.ticking && ticks < 100000; ++ticks) {
        run.Tick();
        if (ticks == 0) first = run.ranges;
    }
    ASSERT_TRUE(library.stops.isEmpty()) << library.stops.toStdString();
    ASSERT_FALSE(window.ticking);
    EXPECT_FALSE(run.held);
    EXPECT_EQ(run.FStepCount, library.steps);
    EXPECT_EQ(library.closes, 1);
    ASSERT_GT(library.steps, 10);
    std::vector<int> expected;
    for (int k = 0; k < library.steps; k += 10) expected.push_back(k);
    expected.push_back(library.steps);  // the end tick's
    EXPECT_EQ(library.fetchedAt, expected);

    // The first fetch holds the gas at rest (density and pressure 1) and the
    // gas behind the Mach 1.5 shock: the normal-shock relations give
    // rho2 / rho1 = (g + 1) M^2 / ((g - 1) M^2 + 2) and
    // p2 / p1 = 1 + 2 g (M^2 - 1) / (g + 1); the scheme overshoots a little.
    const double m2 = 1.5 * 1.5, g = 1.4;
    EXPECT_NEAR(first.FRMin, 1, 1e-9);
    EXPECT_NEAR(first.FPMin, 1, 1e-9);
    EXPECT_NEAR(first.FRMax, (g + 1) * m2 / ((g - 1) * m2 + 2), 0.01);
    EXPECT_NEAR(first.FPMax, 1 + 2 * g * (m2 - 1) / (g + 1), 0.02);
    EXPECT_GT(first.FMinEdge, 0);
    EXPECT_GT(first.vectorScale, 0);

    // The last fetch, written whole: corners numbered from 1 within the nodes.
    const NodeValues& n = run.nodes;
    ASSERT_GT(n.FCellCount, 0);
    for (int c = 0; c < n.FCellCount; ++c)
        for (int k = 0; k < 4; ++k) {
            const int node = n.FCellNodes[c + static_cast<std::size_t>(k) * n.FCapacity];
            ASSERT_TRUE(node >= 1 && node <= n.FNodeCount) << c << " " << k;
        }
    ASSERT_TRUE(WriteTecplot("final.cfd", n.View()));
    EXPECT_EQ(qelta::testing::read_lines("final.cfd").size(), std::size_t(3 + n.FNodeCount + n.FCellCount));
}

}  // namespace
}  // namespace vorlantic
