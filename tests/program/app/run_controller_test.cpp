// The run logic of the main window without a window: the run blocks, the
// checks of the parameter rows, the Tecplot export, the tick's states and
// fetch rhythm against a scripted library, and the first fetch's ranges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/RunController.h"
#include "run_fakes.h"
#include "support/workdir.h"

namespace vorlantic {
namespace {

using qelta::testing::EmptyWorkDir;
using qelta::testing::file_exists;
using qelta::testing::read_file;

TEST(RunBlocks, NamedSlotsFillTheLibrarySlots) {
    struct Case {
        int caseId;
        std::vector<double> rows;
        double mach, angle, gamma;
        int axisymmetric;
    };
    const Case cases[] = {
        {2, {30, 1.5, 1.4}, 1.5, 30, 1.4, 0},   // wedge: angle, Mach, gamma
        {4, {45, 2.5, 1.67}, 2.5, 45, 1.67, 1},  // cone
        {102, {3, 2, 1.4}, 2, 3, 1.4, 0},        // airfoil
        {6, {2, 4, 1.2}, 4, 2, 1.2, 1},          // explosion
        {1, {3, 1.3}, 3, 0, 1.3, 0},             // cylinder: Mach, gamma
        {3, {5, 1.1}, 5, 0, 1.1, 1},             // sphere
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caseId);
        const RunParameters p = RunParameters::FromRows(c.caseId, c.rows, 4);
        // Entries that are not the run's keep what they held.
        constexpr int kHeld = -7;
        double real[20];
        int integer[20];
        std::fill(std::begin(real), std::end(real), kHeld);
        std::fill(std::begin(integer), std::end(integer), kHeld);
        p.Fill(real, integer);
        // The library's slots, counted from 1: real 2 Mach, 3 angle, 4 gamma;
        // integer 2 viscous, 3 axisymmetric, 4 zero, 5 case, 6 refinement
        // level.
        double realWanted[20];
        int intWanted[20];
        std::fill(std::begin(realWanted), std::end(realWanted), kHeld);
        std::fill(std::begin(intWanted), std::end(intWanted), kHeld);
        realWanted[1] = c.mach;
        realWanted[2] = c.angle;
        realWanted[3] = c.gamma;
        intWanted[1] = 0;
        intWanted[2] = c.axisymmetric;
        intWanted[3] = 0;
        intWanted[4] = c.caseId;
        intWanted[5] = 4;
        for (int k = 0; k < 20; ++k) {
            EXPECT_EQ(real[k], realWanted[k]) << "real slot " << k + 1;
            EXPECT_EQ(integer[k], intWanted[k]) << "integer slot " << k + 1;
        }
        EXPECT_TRUE(p.FilledInto(real, integer));

        // Another case, or another value in any row, is not what was filled.
        RunParameters other = p;
        other.caseId = c.caseId == 2 ? 4 : 2;
        EXPECT_FALSE(other.FilledInto(real, integer));
        for (double RunParameters::*value : {&RunParameters::mach, &RunParameters::angle, &RunParameters::gamma}) {
            other = p;
            other.*value += 0.5;
            EXPECT_FALSE(other.FilledInto(real, integer));
        }
        other = p;
        other.resolution = 1;
        EXPECT_TRUE(other.FilledInto(real, integer));
    }
}

TEST(RowChecks, RowsOutOfTheLibrarysRangeAreCorrectedAfterAMessage) {
    struct Fix {
        double value;
        const char* message;  // "" for none
        bool warning;
    };
    struct Case {
        int row;
        const char* text;
        double value;  // as read
        std::vector<Fix> fixes;
    };
    const char* below90 = "Wedge angle should be below 90 degrees.";
    const char* positive = "Wedge angle should be positive.";
    const char* strong =
        "Numerical results can be different from the reality significantly for a strong shock wave. "
        "The Mach number is set below 10.";
    const Case cases[] = {
        {1, "30", 30, {}},
        {1, "90", 90, {}},
        {1, "95", 95, {{90, below90, false}}},
        {1, "0", 0, {}},
        {1, "-5", -5, {{0.001, positive, false}}},
        {1, "abc", 30, {{30, "", false}}},  // no number: the default, silently
        {1, "", 30, {{30, "", false}}},
        {2, "1.5", 1.5, {}},
        {2, "10", 10, {}},
        {2, "12", 12, {{10, strong, true}}},
        {2, "1", 1, {}},
        {2, "0.5", 0.5, {{1.001, "Shock Mach number must be greater than 1.", false}}},
        {2, "x", 3, {{3, "", false}}},
        {3, "1.4", 1.4, {}},
        {3, "3", 3, {}},
        {3, "3.5", 3.5, {{3, "The ratio of specific heats should be at most 3.", false}}},
        {3, "0.9", 0.9, {{1.001, "The ratio of specific heats should be greater than 1.", false}}},
        {3, "1", 1, {}},
        {3, "?", 1.4, {{1.4, "", false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + " '" + c.text + "'");
        const RowCheck check = CheckBodyRow(c.row, QString::fromUtf8(c.text));
        EXPECT_EQ(check.value, c.value);
        ASSERT_EQ(check.fixes.size(), c.fixes.size());
        for (std::size_t k = 0; k < c.fixes.size(); ++k) {
            EXPECT_EQ(check.fixes[k].row, c.row);
            EXPECT_DOUBLE_EQ(check.fixes[k].value, c.fixes[k].value);
            EXPECT_STREQ(check.fixes[k].message ? check.fixes[k].message : "", c.fixes[k].message);
            EXPECT_EQ(check.fixes[k].warning, c.fixes[k].warning);
        }
    }
}

#ifdef QELTA_CHECK_BOUNDS
// The checked build stops on a row or a row count the panels do not have.
TEST(RowChecksDeathTest, RowsOutsideThePanelStop) {
    EXPECT_DEATH(CheckBodyRow(0, "1"), "row outside 1..3");
    EXPECT_DEATH(CheckBodyRow(4, "1"), "row outside 1..3");
    const double rows[] = {30, 1.5, 1.4};
    EXPECT_DEATH(RunParameters::FromRows(2, std::span<const double>(rows, 2), 0), "FromRows");
    EXPECT_DEATH(RunParameters::FromRows(1, std::span<const double>(rows, 3), 0), "FromRows");
}
#endif

using TecplotExport = EmptyWorkDir;

// Two unit squares side by side, cell columns of stride 3 (one spare row).
TEST_F(TecplotExport, WritesNodesThenCellsOfAKnownGrid) {
    const double x[] = {0, 1, 2, 0, 1, 2};
    const double y[] = {0, 0, 0, 1, 1, 1};
    const double r[] = {1, 1.25, 1.5, 1, 1.25, 1.5};
    const double p[] = {1, 2, 3, 1, 2, 3};
    const double ux[] = {0.5, -0.5, 1e-7, 0, 0, 123456.789};
    const double uy[] = {0, 0, 0, -1.0 / 3, 0, 0};
    // Corners upper right, upper left, lower left, lower right; from 1.
    const int cells[] = {5, 6, 0, 4, 5, 0, 1, 2, 0, 2, 3, 0};
    ASSERT_TRUE(WriteTecplot("two.cfd", {x, y, r, p, ux, uy, 6, cells, 2, 3}));
    EXPECT_EQ(read_file("two.cfd"),
              "title =  \"QELTA data file \"\n"
              "variables =\"x\",\"y\",\"r\",\"p\",\"ux\",\"uy\"\n"
              "zone N=6, E=2 ,F=FEPOINT,ET=QUADRILATERAL\n"
              "0.000000 0.000000 1.000000 1.000000 0.500000 0.000000\n"
              "1.000000 0.000000 1.250000 2.000000 -0.500000 0.000000\n"
              "2.000000 0.000000 1.500000 3.000000 0.000000 0.000000\n"
              "0.000000 1.000000 1.000000 1.000000 0.000000 -0.333333\n"
              "1.000000 1.000000 1.250000 2.000000 0.000000 0.000000\n"
              "2.000000 1.000000 1.500000 3.000000 123456.789000 0.000000\n"
              "5 4 1 2\n"
              "6 5 2 3\n");
}

TEST_F(TecplotExport, NoNodesYetGivesTheHeaderAlone) {
    ASSERT_TRUE(WriteTecplot("none.cfd", {}));
    EXPECT_EQ(read_file("none.cfd"),
              "title =  \"QELTA data file \"\n"
              "variables =\"x\",\"y\",\"r\",\"p\",\"ux\",\"uy\"\n"
              "zone N=0, E=0 ,F=FEPOINT,ET=QUADRILATERAL\n");
}

TEST_F(TecplotExport, AFileThatCannotBeOpenedGivesTheSystemsReason) {
    errno = 0;
    EXPECT_FALSE(WriteTecplot("missing/dir.cfd", {}));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(file_exists("missing/dir.cfd"));
}

// ---------------------------------------------------------------- the tick

// Two cells of a 2 x 1 grid of squares of side 0.5, with room for 8; the run
// ends after `steps` steps. A stop can be set for the n-th call (from 1) of
// each entry point.
class FakeLibrary : public RunLibrary {
public:
    explicit FakeLibrary(Log& log) : log_(log) {}
    int steps = 25;
    std::map<std::string, std::pair<int, QString>> stops;  // entry point: call, message
    int Capacity() override { return 8; }
    QString Start(const double* real, const int* integer) override {
        mach = real[run_slots::kMach];
        caseId = integer[run_slots::case_id];
        taken = 0;
        return Called("start");
    }
    QString Step(double& progress) override {
        progress = static_cast<double>(++taken) / steps;
        return Called("step");
    }
    QString Fetch(NodeValues& n) override {
        const double x[] = {0, 0.5, 1, 0, 0.5, 1}, y[] = {0, 0, 0, 0.5, 0.5, 0.5};
        for (int k = 0; k < 6; ++k) {
            n.FNodeX[k] = x[k];
            n.FNodeY[k] = y[k];
            n.FNodeR[k] = 1 + taken;
            n.FNodeP[k] = 1 + k;
            n.FNodeUx[k] = 0.25 * k;
            n.FNodeUy[k] = -1;
        }
        const int corners[2][4] = {{5, 4, 1, 2}, {6, 5, 2, 3}};
        for (int c = 0; c < 2; ++c)
            for (int k = 0; k < 4; ++k) n.FCellNodes[c + k * n.FCapacity] = corners[c][k];
        n.FNodeCount = 6;
        n.FCellCount = 2;
        n.FHangCount = 0;
        const QString stop = Called("fetch");
        if (!stop.isEmpty()) n.FNodeCount = n.FCellCount = 0;
        return stop;
    }
    QString CloseRecording() override { return Called("close"); }

    double mach = 0;
    int caseId = 0;
    int taken = 0;  // steps of the run

private:
    QString Called(const std::string& name) {
        log_.push_back(name);
        const int n = ++calls_[name];
        auto stop = stops.find(name);
        return stop != stops.end() && stop->second.first == n ? stop->second.second : QString();
    }
    Log& log_;
    std::map<std::string, int> calls_;
};

class RunTick : public ::testing::Test {
protected:
    Log log;
    FakeLibrary library{log};
    FakeWindow window{log};
    double wallMs = 0, cpuMs = 0;  // the clocks, moved on by the test alone
    RunController run{window, library, {[this] { return wallMs; }, [this] { return cpuMs; }}};
    static RunParameters Wedge() { return RunParameters::FromRows(2, std::vector<double>{30, 1.5, 1.4}, 0); }

    // The log since the last call, without the later redraws unless kept.
    Log Take(bool keepLater = false) {
        Log out;
        for (const std::string& e : log)
            if (keepLater || e != "later") out.push_back(e);
        log.clear();
        return out;
    }
    // Ticks while the timer is on; the number of ticks.
    int TickWhileOn(int most = 1000) {
        int ticks = 0;
        while (window.ticking && ticks < most) {
            run.Tick();
            ++ticks;
        }
        return ticks;
    }
};

TEST_F(RunTick, ARunStepsFetchesEveryTenthStepAndEndsAfterItsLastStep) {
    run.Start(Wedge);
    EXPECT_EQ(Take(), (Log{"setting up", "arrays", "start", "set up", "on"}));
    EXPECT_TRUE(run.held);
    EXPECT_EQ(library.mach, 1.5);
    EXPECT_EQ(library.caseId, 2);
    EXPECT_EQ(run.nodes.FCapacity, 8);
    EXPECT_EQ(run.FDrawInterval, 10);

    // The first tick fetches, takes the ranges and draws at once.
    run.Tick();
    EXPECT_EQ(Take(), (Log{"off", "step", "fetch", "ranges", "gauge", "draw", "on"}));
    EXPECT_EQ(run.FStepCount, 1);
    EXPECT_EQ(run.ranges.FRMax, 2);
    EXPECT_FALSE(run.drawPending);
    // Steps 2 to 10 fetch nothing.
    for (int k = 1; k < 10; ++k) run.Tick();
    Log steps;
    for (int k = 1; k < 10; ++k) steps.insert(steps.end(), {"off", "step", "on"});
    EXPECT_EQ(Take(), steps);
    // The 11th: the plot takes the fetch; its redraw comes later.
    run.Tick();
    EXPECT_EQ(Take(), (Log{"off", "step", "fetch", "take", "on"}));
    EXPECT_TRUE(run.RedrawPending());
    EXPECT_EQ(run.ranges.FRMax, 2);  // the ranges are the first fetch's
    run.Redraw();
    EXPECT_EQ(Take(), (Log{"gauge", "draw"}));
    EXPECT_FALSE(run.RedrawPending());

    // To the end: 25 steps, fetched after steps 1, 11 and 21; then the end
    // tick closes the force history and draws the last values.
    EXPECT_EQ(TickWhileOn(), 25 - 11 + 1);
    Log seen = Take();
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "step"), 14);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "fetch"), 2);
    EXPECT_EQ(Log(seen.end() - 6, seen.end()), (Log{"on", "off", "close", "fetch", "no run", "draw"}));
    EXPECT_FALSE(run.held);
    EXPECT_FALSE(window.ticking);
    EXPECT_EQ(run.FProgress, 0);
    EXPECT_EQ(run.FStepCount, 25);  // kept after the end
    EXPECT_EQ(run.nodes.FNodeCount, 6);
    EXPECT_EQ(run.nodes.FNodeR[0], 26);

    // Nothing to pause or stop; Step sets up a new run.
    run.Pause();
    run.Stop();
    EXPECT_TRUE(Take().empty());
    run.Step(Wedge);
    EXPECT_EQ(Take(), (Log{"setting up", "start", "set up", "on"}));
    EXPECT_EQ(run.FStepCount, 0);
}

TEST_F(RunTick, PauseStepAndStop) {
    run.Pause();
    run.Stop();  // no run yet
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(run.FProgress, 0);

    run.Start(Wedge);
    run.Pause();  // nothing before the first step
    EXPECT_TRUE(window.ticking);
    for (int k = 0; k < 12; ++k) run.Tick();
    Take();

    // Paused with node values not yet drawn: they are drawn.
    ASSERT_TRUE(run.drawPending);
    run.Pause();
    EXPECT_EQ(Take(), (Log{"off", "paused", "gauge", "draw"}));
    run.Pause();
    EXPECT_EQ(Take(), (Log{"on", "resumed"}));
    run.Pause();
    EXPECT_EQ(Take(), (Log{"off", "paused", "gauge"}));

    // Step: one tick per press, each fetched and drawn.
    run.Step(Wedge);
    EXPECT_EQ(run.FDrawInterval, 1);
    EXPECT_TRUE(run.FStepMode);
    EXPECT_EQ(TickWhileOn(), 1);
    EXPECT_EQ(Take(), (Log{"on", "off", "step", "fetch", "gauge", "draw"}));
    EXPECT_EQ(run.FStepCount, 13);
    run.Step(Wedge);
    TickWhileOn();
    EXPECT_EQ(run.FStepCount, 14);
    EXPECT_EQ(library.taken, 14);

    // Pause after a step resumes: running on, a fetch every tenth step.
    run.Pause();
    EXPECT_TRUE(window.ticking);
    EXPECT_FALSE(run.FStepMode);
    EXPECT_EQ(run.FDrawInterval, 10);
    run.Pause();
    EXPECT_FALSE(window.ticking);
    Take();

    // Stop during a pause: the next tick ends the run, without a step.
    run.Stop();
    EXPECT_EQ(run.FProgress, 1.5);
    EXPECT_EQ(TickWhileOn(), 1);
    EXPECT_EQ(Take(), (Log{"on", "off", "close", "fetch", "no run", "draw"}));
    EXPECT_FALSE(run.held);
    EXPECT_EQ(library.taken, 14);

    // Start always sets up a new run.
    run.Start(Wedge);
    EXPECT_EQ(run.FStepCount, 0);
    run.Tick();
    run.Start(Wedge);
    EXPECT_EQ(run.FStepCount, 0);
    EXPECT_EQ(library.taken, 0);
}

TEST(RunRedraws, DueAtAShareOfTheTimeOrAfterAQuarterSecond) {
    struct Case {
        double since, sinceCpu, cost, gap;
        bool due;
    };
    const Case cases[] = {
        {0, 0, 0, 0, true},  // free redraws: at every fetch
        // A fifth of the processor time, whatever else ran meanwhile.
        {20, 0, 10, 5, false}, {80, 49, 10, 5, false}, {50, 50, 10, 5, true}, {120, 50, 10, 5, true},
        // Long redraws wait, but not past a quarter second.
        {100, 100, 100, 20, false}, {229, 229, 100, 20, false}, {230, 230, 100, 20, true},
        {200, 200, 300, 0, false}, {250, 10, 300, 0, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RunController::RedrawDue(c.since, c.sinceCpu, c.cost, c.gap), c.due)
            << c.since << " " << c.sinceCpu << " " << c.cost << " " << c.gap;
}

// The redraws after the first fetch follow the clocks: at every fetch while
// they are free; else when the processor time since the last redraw began
// is five times that redraw's, or when the wall time since then and the gap
// between the last two fetches make a quarter of a second.
TEST_F(RunTick, LaterRedrawsKeepTheirShareOfTheProcessorTime) {
    struct Case {
        const char* name;
        double stepWall, stepCpu;  // ms a step takes
        double drawWall, drawCpu;  // ms a redraw takes
        std::vector<int> redrawnAt;  // the steps whose fetch is redrawn later
    };
    const Case cases[] = {
        {"free redraws", 1, 1, 0, 0, {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150, 160, 170,
                                      180, 190, 200, 210, 220}},
        // 10 ms of the redraw and 40 steps of 1 ms: a fifth.
        {"a fifth of the processor", 1, 1, 10, 10, {40, 80, 120, 160, 200}},
        // A waiting library: 230 ms since the redraw began and a gap of 20.
        {"a quarter second", 2, 0, 10, 10, {110, 220}},
    };
    library.steps = 1000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window.onDraw = [this, &c] {
            wallMs += c.drawWall;
            cpuMs += c.drawCpu;
        };
        run.Start(Wedge);
        std::vector<int> redrawnAt;
        double lastFetch = 0, fetchGap = 0;
        bool pending = false;  // a fetch not yet drawn
        for (int k = 0; k <= 220; ++k) {
            Take();
            wallMs += c.stepWall;
            cpuMs += c.stepCpu;
            if (k % 10 == 0) {
                fetchGap = k == 0 ? 0 : wallMs - lastFetch;
                lastFetch = wallMs;
                pending = k > 0;  // the first is drawn at once
            }
            run.Tick();
            const Log seen = Take(true);
            const bool later = std::count(seen.begin(), seen.end(), "later") == 1;
            EXPECT_EQ(run.RedrawPending(), pending);
            EXPECT_EQ(run.fetchGap, fetchGap);
            if (!later) continue;
            // The redraw as an event of its own.
            EXPECT_EQ(seen, (Log{"off", "step", "fetch", "take", "later", "on"}));
            redrawnAt.push_back(k);
            run.Redraw();
            EXPECT_EQ(Take(), (Log{"gauge", "draw"}));
            EXPECT_FALSE(run.RedrawPending());
            pending = false;
        }
        EXPECT_EQ(redrawnAt, c.redrawnAt);
        run.End();
    }
}

// A redraw at a fetch that ends the run (a stop of the photograph) ends the
// tick too: no step is counted and the timer stays off.
TEST_F(RunTick, ARedrawThatEndsTheRunEndsItsTick) {
    window.onDraw = [this] { run.End(); };
    for (bool stepping : {false, true}) {
        SCOPED_TRACE(stepping ? "stepping" : "running");
        if (stepping)
            run.Step(Wedge);
        else
            run.Start(Wedge);
        Take();
        run.Tick();
        EXPECT_EQ(Take(), (Log{"off", "step", "fetch", "ranges", "gauge", "draw", "close", "no run"}));
        EXPECT_FALSE(run.held);
        EXPECT_FALSE(window.ticking);
        EXPECT_EQ(run.FStepCount, 0);
    }
}

// A row that is no number: the blocks are new and empty, the library is
// not called, and a run held goes on as it was.
TEST_F(RunTick, ARowThatIsNoNumberLeavesEmptyBlocksAndNoCall) {
    auto noNumber = []() -> RunParameters { throw std::runtime_error("no number"); };
    EXPECT_THROW(run.Start(noNumber), std::runtime_error);
    ASSERT_NE(run.FRealPar, nullptr);
    EXPECT_EQ(run.FRealPar[run_slots::kMach], 0);
    EXPECT_EQ(run.FIntPar[run_slots::case_id], 0);
    EXPECT_TRUE(Take().empty());
    EXPECT_FALSE(run.held);

    run.Start(Wedge);
    run.Tick();
    Take();
    EXPECT_THROW(run.Start(noNumber), std::runtime_error);
    EXPECT_TRUE(Take().empty());
    EXPECT_TRUE(run.held);
    EXPECT_TRUE(window.ticking);
    EXPECT_EQ(run.FStepCount, 1);
}

// A case chosen during a run keeps it only when the panel shows its case
// and values.
TEST_F(RunTick, ACaseChosenDuringARunKeepsItOnlyWithItsValues) {
    EXPECT_FALSE(run.KeepRun(true));  // no run
    EXPECT_FALSE(run.KeepRun(false));
    EXPECT_TRUE(Take().empty());
    run.Start(Wedge);
    run.Tick();
    Take();
    EXPECT_TRUE(run.KeepRun(true));
    EXPECT_TRUE(Take().empty());
    EXPECT_FALSE(run.KeepRun(false));
    EXPECT_EQ(Take(), (Log{"off", "close", "no run"}));
    EXPECT_FALSE(run.held);
    EXPECT_EQ(run.FStepCount, 0);
}

// The window closes: a run held ends first; the blocks and the node arrays
// go, with their counts.
TEST_F(RunTick, ReleaseEndsARunHeldAndFreesItsArrays) {
    auto released = [this] {
        EXPECT_FALSE(run.held);
        EXPECT_FALSE(window.ticking);
        EXPECT_FALSE(run.RedrawPending());
        EXPECT_EQ(run.FRealPar, nullptr);
        EXPECT_EQ(run.FIntPar, nullptr);
        const NodeValues& n = run.nodes;
        for (const auto* column : {&n.FNodeX, &n.FNodeY, &n.FNodeR, &n.FNodeP, &n.FNodeUx, &n.FNodeUy})
            EXPECT_EQ(*column, nullptr);
        EXPECT_EQ(n.FCellNodes, nullptr);
        EXPECT_EQ(n.FHangNodes, nullptr);
        for (int count : {n.FNodeCount, n.FCellCount, n.FHangCount, n.FCapacity, run.FStepCount}) EXPECT_EQ(count, 0);
    };
    run.Release();  // before any run
    EXPECT_TRUE(Take().empty());
    released();

    run.Start(Wedge);
    for (int k = 0; k < 12; ++k) run.Tick();
    ASSERT_TRUE(run.RedrawPending());
    Take();
    run.Release();
    EXPECT_EQ(Take(), (Log{"off", "close", "no run"}));
    released();

    // After a run's end there is nothing left to end.
    run.Start(Wedge);
    EXPECT_EQ(Take(), (Log{"setting up", "arrays", "start", "set up", "on"}));
    TickWhileOn();
    Take();
    run.Release();
    EXPECT_TRUE(Take().empty());
    released();
}

// A stop of the library ends the run before it is told; a stop of the force
// history ends nothing.
TEST_F(RunTick, AStopOfTheLibraryEndsTheRunBeforeItIsTold) {
    struct Case {
        const char* call;
        int n;
        int ticks;  // ticks before the stop
        Log told;   // the log of the call that stops
        int stepCount;
    };
    const Case cases[] = {
        {"start", 1, 0, {"setting up", "arrays", "start", "close", "no run", "stopped 0 S"}, 0},
        {"step", 3, 2, {"off", "step", "close", "no run", "stopped 0 S"}, 0},
        {"fetch", 2, 10, {"off", "step", "fetch", "close", "no run", "stopped 1 S"}, 0},
        // At the end tick: the run has ended already.
        {"close", 1, 25, {"off", "close", "stopped 4 S", "fetch", "no run", "draw"}, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        Log log;
        FakeLibrary library(log);
        FakeWindow window(log);
        RunController run(window, library);
        library.stops[c.call] = {c.n, "S"};
        if (c.ticks > 0) {
            run.Start(Wedge);
            for (int k = 0; k < c.ticks; ++k) run.Tick();
            log.clear();
            run.Tick();
        } else {
            run.Start(Wedge);
        }
        EXPECT_EQ(log, c.told);
        EXPECT_FALSE(run.held);
        EXPECT_FALSE(window.ticking);
        EXPECT_EQ(run.FProgress, 0);
        EXPECT_EQ(run.FStepCount, c.stepCount);
        // The node values left half filled are not shown.
        EXPECT_EQ(run.nodes.FNodeCount, std::string(c.call) == "fetch" ? 0 : c.ticks > 0 ? 6 : 0);
        // The next Start sets up a new run.
        run.Start(Wedge);
        EXPECT_TRUE(run.held);
        EXPECT_TRUE(window.ticking);
    }
}

// ---------------------------------------------------------------- first fetch

TEST(FirstFetch, RangesShortestEdgeAndArrowScale) {
    // Cells of 1 x 0.5 and 0.25 x 0.5 in arrays for 6; node k of cell c at
    // c + 6 k.
    NodeValues n;
    n.Allocate(6);
    const double x[] = {0, 1, 1.25, 0, 1, 1.25}, y[] = {0, 0, 0, 0.5, 0.5, 0.5};
    const int corners[2][4] = {{5, 4, 1, 2}, {6, 5, 2, 3}};
    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < 4; ++k) n.FCellNodes[c + 6 * k] = corners[c][k];
    struct Case {
        double ux[6], uy[6];
        double vectorScale;
    };
    const Case cases[] = {
        {{0, 1, 3, 0, 0, -2}, {0, 4, 0, -1, 0, 0}, 0.25 / 5},    // from the maxima, 3 and 4
        {{0, -3, 0, 0, 0, 0}, {0, -4, 0, -1, 0, 0}, 0.25 / 5},   // maxima 0: the largest speed
        {{0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, 0.25},          // gas at rest: unit speed
    };
    for (const Case& c : cases) {
        for (int k = 0; k < 6; ++k) {
            n.FNodeX[k] = x[k];
            n.FNodeY[k] = y[k];
            n.FNodeR[k] = 1 + 0.5 * k;
            n.FNodeP[k] = 3 - k;
            n.FNodeUx[k] = c.ux[k];
            n.FNodeUy[k] = c.uy[k];
        }
        n.FNodeCount = 6;
        n.FCellCount = 2;
        FetchRanges r;
        r.Take(n);
        EXPECT_EQ(r.FRMin, 1);
        EXPECT_EQ(r.FRMax, 3.5);
        EXPECT_EQ(r.FPMin, -2);
        EXPECT_EQ(r.FPMax, 3);
        EXPECT_EQ(r.FUxMax, *std::max_element(c.ux, c.ux + 6));
        EXPECT_EQ(r.FUyMin, *std::min_element(c.uy, c.uy + 6));
        EXPECT_EQ(r.FMinEdge, 0.25);
        EXPECT_DOUBLE_EQ(r.vectorScale, c.vectorScale);
    }
    // The contours' references: peaks of density and pressure for the wedge
    // and the cone, the middle of each range otherwise; with velocities of
    // -2..3 and -1..4.
    for (int k = 0; k < 6; ++k) {
        n.FNodeUx[k] = cases[0].ux[k];
        n.FNodeUy[k] = cases[0].uy[k];
    }
    FetchRanges r0;
    r0.Take(n);
    struct Mid {
        int caseId;
        double mid[4];  // density, pressure, x and y velocity
    };
    const Mid mids[] = {
        {1, {2.25, 0.5, 0.5, 1.5}},    // cylinder
        {2, {3.5, 3, 0.5, 1.5}},       // wedge
        {3, {2.25, 0.5, 0.5, 1.5}},    // sphere
        {4, {3.5, 3, 0.5, 1.5}},       // cone
        {6, {2.25, 0.5, 0.5, 1.5}},    // explosion
        {102, {2.25, 0.5, 0.5, 1.5}},  // airfoil
    };
    for (const Mid& m : mids) {
        SCOPED_TRACE(m.caseId);
        double mid[4];
        r0.MidValues(m.caseId, mid);
        for (int v = 0; v < 4; ++v) EXPECT_EQ(mid[v], m.mid[v]) << v;
    }

    // A fetch of no node changes nothing.
    n.FNodeCount = 0;
    FetchRanges r;
    r.Take(n);
    EXPECT_EQ(r.FRMin, 0);
    EXPECT_EQ(r.FRMax, 1);
    EXPECT_EQ(r.vectorScale, 0);
}

}  // namespace
}  // namespace vorlantic
