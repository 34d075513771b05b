// The run logic of the main window, without a window: the library's run
// blocks with named slots, the checks of the parameter rows, the run's
// states and its tick (a step, the node values fetched every few steps, the
// redraws), the ranges of the first fetch and the Tecplot export of the node
// values. The window observes a run through RunObserver and forwards its
// button presses and timer ticks; the library is reached through
// RunLibrary.
#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace vorlantic {

// Slots of the library's run blocks, counted from 0 here (slot k of the
// library is element k - 1).
namespace run_slots {
// Reals.
inline constexpr int kMach = 1;
inline constexpr int kAngle = 2;  // the body's angle, degrees
inline constexpr int kGamma = 3;  // ratio of specific heats
// Integers.
inline constexpr int ns = 1;        // 0 inviscid, 1 viscous
inline constexpr int iaxis = 2;     // 0 plane, 1 axisymmetric
inline constexpr int not_read = 3;  // read by no run; written 0
inline constexpr int case_id = 4;
inline constexpr int lmax = 5;      // the highest refinement level
}  // namespace run_slots

// What a run is set up from.
struct RunParameters {
    int caseId = 0;
    double mach = 0, angle = 0, gamma = 0;
    int resolution = 0;

    // The cases whose panel has two rows, Mach number and ratio of specific
    // heats, and no angle: the cylinder and the sphere.
    static bool TwoRows(int caseId) { return caseId == 1 || caseId == 3; }
    // The sphere, the cone and the explosion.
    static bool Axisymmetric(int caseId) { return caseId == 3 || caseId == 4 || caseId == 6; }
    // From the rows of the panel shown for caseId, in order (two or three).
    static RunParameters FromRows(int caseId, std::span<const double> rows, int resolution);
    // The library's blocks (each of at least 6 entries): reals 1 to 3 and
    // integers 1 to 5, counted from 0; other entries are left as they are.
    void Fill(double* real, int* integer) const;
    // The blocks hold this case and these values (the resolution aside).
    bool FilledInto(const double* real, const int* integer) const;
};

// A parameter row set to a new value, after its message when it has one (a
// row that is no number takes its default silently).
struct RowFix {
    int row = 0;
    double value = 0;
    const char* message = nullptr;
    bool warning = false;  // else an error
};

// The check of row 1 (angle), 2 (shock Mach number) or 3 (ratio of specific
// heats) of the wedge and the cone: the value read, and the row's fixes in
// the order they are made.
struct RowCheck {
    double value = 0;
    std::vector<RowFix> fixes;
};
RowCheck CheckBodyRow(int row, const QString& text);

// The node values of a fetch as the library lays them out: one entry per
// node in each column; node k (0..3) of cell c at c + k stride, numbered
// from 1.
struct NodeValuesView {
    const double *x = nullptr, *y = nullptr, *r = nullptr, *p = nullptr, *ux = nullptr, *uy = nullptr;
    int nodeCount = 0;
    const int* cellNodes = nullptr;
    int cellCount = 0;
    int stride = 0;
};

// Writes the node values in Tecplot's ASCII format; false when the file
// cannot be opened or written, errno then holding the system's reason.
bool WriteTecplot(const QString& fileName, const NodeValuesView& nodes);

// The node values of the last fetch and the arrays they are fetched into,
// made at the first run with room for FCapacity nodes and cells.
struct NodeValues {
    // Coordinates, density, pressure and velocity of each node.
    std::unique_ptr<double[]> FNodeX, FNodeY, FNodeR, FNodeP, FNodeUx, FNodeUy;
    // 4 FCapacity: node k (0..3) of cell c (from 0) at c + k FCapacity;
    // numbers from 1.
    std::unique_ptr<int[]> FCellNodes;
    std::unique_ptr<int[]> FHangNodes;
    int FNodeCount = 0, FCellCount = 0, FHangCount = 0;
    int FCapacity = 0;

    void Allocate(int capacity);
    NodeValuesView View() const;
};

// The value ranges of a run's first fetch, the shortest distance from node 0
// of a cell to its other nodes, and the scale that draws the largest
// velocity as an arrow that long.
struct FetchRanges {
    // Density from 0 to 1 until a first fetch.
    double FRMin = 0, FRMax = 1, FPMin = 0, FPMax = 0, FUxMin = 0, FUxMax = 0, FUyMin = 0, FUyMax = 0;
    double FMinEdge = 0;
    double vectorScale = 0;

    // Nothing changes when the fetch holds no node; the edge only with cells.
    void Take(const NodeValues& nodes);
    // The contours' reference values of density, pressure and the two
    // velocity components: the peaks of density and pressure for the wedge
    // and the cone, the middle of each range otherwise.
    void MidValues(int caseId, double (&mid)[4]) const;
};

// The kinds of entry-point call, by what their stop ends. Run (the set-up
// and a step) and NodeValues (a fetch): the run ends. Files: the calls that
// open or close the library's logs and force history (initial_optics,
// close_recording_file, close_optics), whose stop is told and changes
// nothing else. Photograph (the run ends) and Schematic (nothing ends) are
// the window's own calls, as are initial_optics and close_optics: the
// controller makes none of them.
enum class LibraryCall { Run, NodeValues, Photograph, Schematic, Files };

// The library entry points that make up a run, the message of a stop
// returned (empty when the call ran to its end).
class RunLibrary {
public:
    virtual ~RunLibrary() = default;
    virtual int Capacity() = 0;
    virtual QString Start(const double* real, const int* integer) = 0;
    virtual QString Step(double& progress) = 0;
    virtual QString Fetch(NodeValues& nodes) = 0;
    // Closes the force history.
    virtual QString CloseRecording() = 0;
};
// The library's own is in QeltaRunLibrary.h.

// What a window shows of a run.
class RunObserver {
public:
    virtual ~RunObserver() = default;
    // The run timer, one tick at a time.
    virtual bool RunTicking() const = 0;
    virtual void SetRunTicking(bool on) = 0;
    // The node arrays were made (at the first run).
    virtual void RunArraysMade() = 0;
    // A set-up begins: the plot follows the run from now on.
    virtual void RunSettingUp() = 0;
    // The library has set up the run.
    virtual void RunSetUp() = 0;
    virtual void ShowRunPaused(bool paused) = 0;
    // The gauge at the run's progress.
    virtual void ShowRunProgress() = 0;
    // The plot drawn from the node values and painted at once.
    virtual void DrawRun() = 0;
    // The plot takes the node values just fetched, to be painted later.
    virtual void PlotTakesFetch() = 0;
    // A redraw is due: as an event of its own, it redraws (Redraw) while
    // RedrawPending.
    virtual void RedrawRunLater() = 0;
    // The first fetch's ranges are taken.
    virtual void RunRangesTaken() = 0;
    // The gauge back at its start and the panel open for edits.
    virtual void ShowNoRun() = 0;
    // A stop of one of the controller's calls: of Run and NodeValues after
    // the run has ended, of Files (the force history) with the run as it
    // was. The window tells the stops of its own calls (Photograph,
    // Schematic and its Files) here too.
    virtual void RunLibraryStopped(LibraryCall call, const QString& message) = 0;
};

// The clocks the redraw rhythm follows, in ms: the wall time and the
// processor time of the program.
struct RunClock {
    std::function<double()> wallMs;
    std::function<double()> cpuMs;
    // A steady wall clock and ProcessCpuMs.
    static RunClock System();
};

// The states of a run: none held; running (the timer re-armed each tick);
// paused (timer off); stepping (one tick per press, each redrawn). A tick
// takes a step and fetches the node values every FDrawInterval steps; the
// first fetch of a run takes the ranges and is drawn at once, later ones are
// drawn as RedrawDue allows. The tick after the progress reached 1 (the end,
// or Stop) closes the force history and draws the last node values.
class RunController {
public:
    RunController(RunObserver& observer, RunLibrary& library, RunClock clock = RunClock::System());

    // Start: a new run, ticking; Step: one tick, setting up a new run when
    // none is held; readParameters may throw, before the library is called.
    void Start(const std::function<RunParameters()>& readParameters);
    void Step(const std::function<RunParameters()>& readParameters);
    void Pause();
    // The next tick ends the run.
    void Stop();
    void Tick();
    // Ends the run where it is: no more ticks, the force history closed.
    void End();
    // The window closes: a run held ends, the blocks and the node arrays are
    // freed and the counts zeroed.
    void Release();
    // A case chosen while a run is held: the run goes on when the panel
    // shows its case and values, else it ends. True when it goes on.
    bool KeepRun(bool panelShowsRun);
    // The gauge and the plot redrawn now, the redraw's cost measured.
    void Redraw();
    // Node values of the run fetched and not drawn yet.
    bool RedrawPending() const { return held && drawPending; }

    // Whether the redraw at a fetch is due: at every fetch unless that would
    // take more than a fifth of the window's processor time (with the redraws
    // that start and end a run, the window then costs at most about half as
    // much again as the library); then it waits for its share, but not past
    // a quarter of a second. Node values fetched and not yet drawn are drawn
    // on Pause. Times in ms: since the last redraw began, in wall and in
    // processor time, that redraw's processor time, and the wall time between
    // the last two fetches.
    static bool RedrawDue(double sinceDrawMs, double sinceDrawCpuMs, double drawCpuMs, double fetchGapMs);
    bool RedrawDue() const;
    // Processor time of the program, all its threads (the rasteriser's
    // too), ms.
    static double ProcessCpuMs();

    // The blocks of the last set-up (each of the library's block size).
    std::unique_ptr<double[]> FRealPar;
    std::unique_ptr<int[]> FIntPar;
    NodeValues nodes;
    FetchRanges ranges;
    int FStepCount = 0;  // ticks of the run; 0 before its first step
    double FProgress = 0;
    // A run is set up and has not ended: running, paused or stepping.
    bool held = false;
    bool FStepMode = false;
    int FDrawInterval = 0;
    int FDrawIntervalBase = 10;
    double fetchGap = 0;       // between the last two fetches, ms
    bool drawPending = false;  // node values fetched since the last redraw

private:
    // New blocks from the parameters and the library's set-up; false when
    // it stopped.
    bool SetUp(const std::function<RunParameters()>& readParameters);
    bool Answered(LibraryCall call, const QString& message);
    bool Fetch();
    void CloseRecording();
    void ShowNoRun();

    RunObserver& observer_;
    RunLibrary& library_;
    RunClock clock_;
    std::optional<double> drawStart_;  // wall time when the last redraw of the run began
    std::optional<double> lastFetch_;  // wall time of the run's last fetch
    double drawCpuStart_ = 0;          // processor time when that redraw began
    double drawCost_ = 0;              // processor time of that redraw
};

}  // namespace vorlantic
