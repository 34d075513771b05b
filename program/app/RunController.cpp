#include "app/RunController.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <utility>

#include "platform/StrictConvert.h"
#include "qelta_limits.h"

namespace vorlantic {

namespace {

// In the checked build a call outside what a function takes stops the
// program.
void Require([[maybe_unused]] bool holds, [[maybe_unused]] const char* what) {
#ifdef QELTA_CHECK_BOUNDS
    if (!holds) {
        std::fprintf(stderr, "Vorlantic: %s\n", what);
        std::abort();
    }
#endif
}

}  // namespace

RunParameters RunParameters::FromRows(int caseId, std::span<const double> rows, int resolution) {
    Require(rows.size() == (TwoRows(caseId) ? 2u : 3u), "FromRows: two rows for the cylinder and sphere, else three");
    RunParameters p;
    p.caseId = caseId;
    p.resolution = resolution;
    if (TwoRows(caseId)) {
        p.mach = rows[0];
        p.gamma = rows[1];
    } else {
        p.angle = rows[0];
        p.mach = rows[1];
        p.gamma = rows[2];
    }
    return p;
}

void RunParameters::Fill(double* real, int* integer) const {
    using namespace run_slots;
    real[kMach] = mach;
    real[kAngle] = angle;
    real[kGamma] = gamma;
    integer[ns] = 0;
    integer[iaxis] = Axisymmetric(caseId) ? 1 : 0;
    integer[not_read] = 0;
    integer[case_id] = caseId;
    integer[lmax] = resolution;
}

bool RunParameters::FilledInto(const double* real, const int* integer) const {
    using namespace run_slots;
    return integer[case_id] == caseId && real[kMach] == mach && real[kAngle] == angle && real[kGamma] == gamma;
}

RowCheck CheckBodyRow(int row, const QString& text) {
    using namespace qelta::limits;
    // The window's own cap of the Mach number, far below the library's.
    constexpr double kMaxMach = 10;
    // What a text that is no number reads as.
    constexpr double kNotANumber = -1.0001;

    struct Limits {
        double fallback;
        double low;  // a value not at least this is raised
        const char* lowMessage;
        double raised;
        double high;  // a value above this is lowered to it
        const char* highMessage;
        bool highWarns;
    };
    static const Limits limits[] = {
        {30, min_body_angle, "Wedge angle should be positive.", 0.001, max_body_angle,
         "Wedge angle should be below 90 degrees.", false},
        {3, min_shock_mach, "Shock Mach number must be greater than 1.", 1.001, kMaxMach,
         "Numerical results can be different from the reality significantly for a strong shock wave. "
         "The Mach number is set below 10.",
         true},
        {1.4, 1, "The ratio of specific heats should be greater than 1.", min_gamma, max_gamma,
         "The ratio of specific heats should be at most 3.", false},
    };
    Require(row >= 1 && row <= 3, "CheckBodyRow: row outside 1..3");
    const Limits& l = limits[row - 1];

    RowCheck check;
    check.value = platform::StrToFloatDef(text, kNotANumber);
    if (check.value == kNotANumber) {
        check.value = l.fallback;
        check.fixes.push_back({row, l.fallback});
    }
    if (!(check.value >= l.low)) check.fixes.push_back({row, l.raised, l.lowMessage});
    if (check.value > l.high) check.fixes.push_back({row, l.high, l.highMessage, l.highWarns});
    return check;
}

namespace {

// printf's "%f" in the C locale: six decimals.
void AppendFixed(std::string& out, double value) {
    char buffer[400];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    if (ec == std::errc()) out.append(buffer, end);
}

}  // namespace

// Tecplot ASCII, finite-element points, one zone of quadrilaterals: x, y,
// density, pressure and velocity per node, then the four nodes (from 1) of
// each cell. A file cut short by a failed write is removed.
bool WriteTecplot(const QString& fileName, const NodeValuesView& nodes) {
    const QByteArray path = QFile::encodeName(fileName);
    errno = 0;
    std::FILE* file = std::fopen(path.constData(), "w+");
    if (!file) return false;
    int reason = 0;  // of the first call that failed
    auto check = [&reason](bool done) {
        if (!done && reason == 0) reason = errno != 0 ? errno : EIO;
        errno = 0;
    };
    std::string text = "title =  \"QELTA data file \"\n";
    text += "variables =\"x\",\"y\",\"r\",\"p\",\"ux\",\"uy\"\n";
    text += "zone N=" + std::to_string(nodes.nodeCount) + ", E=" + std::to_string(nodes.cellCount) +
            " ,F=FEPOINT,ET=QUADRILATERAL\n";
    check(std::fputs(text.c_str(), file) >= 0);
    const double* columns[] = {nodes.x, nodes.y, nodes.r, nodes.p, nodes.ux, nodes.uy};
    for (int n = 0; reason == 0 && nodes.x && n < nodes.nodeCount; ++n) {
        text.clear();
        for (int k = 0; k < 6; ++k) {
            if (k > 0) text += ' ';
            AppendFixed(text, columns[k][n]);
        }
        text += '\n';
        check(std::fputs(text.c_str(), file) >= 0);
    }
    for (int c = 0; reason == 0 && nodes.cellNodes && c < nodes.cellCount; ++c) {
        text.clear();
        for (int k = 0; k < 4; ++k) {
            if (k > 0) text += ' ';
            text += std::to_string(nodes.cellNodes[c + static_cast<std::size_t>(k) * nodes.stride]);
        }
        text += '\n';
        check(std::fputs(text.c_str(), file) >= 0);
    }
    check(std::fflush(file) == 0);
    check(std::fclose(file) == 0);
    if (reason == 0) return true;
    std::remove(path.constData());
    errno = reason;
    return false;
}

void NodeValues::Allocate(int size) {
    FCapacity = size;
    const std::size_t n = static_cast<std::size_t>(size);
    FNodeX = std::make_unique<double[]>(n);
    FNodeY = std::make_unique<double[]>(n);
    FNodeR = std::make_unique<double[]>(n);
    FNodeP = std::make_unique<double[]>(n);
    FNodeUx = std::make_unique<double[]>(n);
    FNodeUy = std::make_unique<double[]>(n);
    FCellNodes = std::make_unique<int[]>(4 * n);
    FHangNodes = std::make_unique<int[]>(n);
}

NodeValuesView NodeValues::View() const {
    return {FNodeX.get(), FNodeY.get(), FNodeR.get(), FNodeP.get(), FNodeUx.get(), FNodeUy.get(), FNodeCount,
            FCellNodes.get(), FCellCount, FCapacity};
}

void FetchRanges::Take(const NodeValues& nodes) {
    const int count = nodes.FNodeCount;
    if (count <= 0) return;
    auto range = [count](const double* values, double& lo, double& hi) {
        auto [a, b] = std::minmax_element(values, values + count);
        lo = *a;
        hi = *b;
    };
    range(nodes.FNodeR.get(), FRMin, FRMax);
    range(nodes.FNodeP.get(), FPMin, FPMax);
    range(nodes.FNodeUx.get(), FUxMin, FUxMax);
    range(nodes.FNodeUy.get(), FUyMin, FUyMax);

    auto node = [&nodes](int c, int k) {
        return nodes.FCellNodes[c + static_cast<std::size_t>(k) * nodes.FCapacity] - 1;
    };
    auto distance = [&nodes](int a, int b) {
        return std::hypot(nodes.FNodeX[b] - nodes.FNodeX[a], nodes.FNodeY[b] - nodes.FNodeY[a]);
    };
    if (nodes.FCellCount > 0) {
        FMinEdge = distance(node(0, 0), node(0, 1));
        for (int c = 0; c < nodes.FCellCount; ++c)
            for (int k = 1; k < 4; ++k) FMinEdge = std::min(FMinEdge, distance(node(c, 0), node(c, k)));
    }

    double speed = std::hypot(FUxMax, FUyMax);
    if (speed == 0) {
        // Both maxima 0: the largest speed at any node, else unit speed.
        for (int n = 0; n < count; ++n) speed = std::max(speed, std::hypot(nodes.FNodeUx[n], nodes.FNodeUy[n]));
        if (speed == 0) speed = 1;
    }
    vectorScale = FMinEdge / speed;
}

void FetchRanges::MidValues(int caseId, double (&mid)[4]) const {
    const bool peaks = caseId == 2 || caseId == 4;
    mid[0] = peaks ? FRMax : (FRMax + FRMin) / 2;
    mid[1] = peaks ? FPMax : (FPMax + FPMin) / 2;
    mid[2] = (FUxMax + FUxMin) / 2;
    mid[3] = (FUyMax + FUyMin) / 2;
}

RunClock RunClock::System() {
    return {[] {
                using namespace std::chrono;
                return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
            },
            &RunController::ProcessCpuMs};
}

RunController::RunController(RunObserver& observer, RunLibrary& library, RunClock clock)
    : observer_(observer), library_(library), clock_(std::move(clock)) {}

bool RunController::SetUp(const std::function<RunParameters()>& readParameters) {
    FRealPar = std::make_unique<double[]>(qelta::limits::parameter_block);
    FIntPar = std::make_unique<int[]>(qelta::limits::parameter_block);
    // The blocks are made before the rows are read: a row that is no number
    // leaves them empty.
    readParameters().Fill(FRealPar.get(), FIntPar.get());

    held = true;
    observer_.RunSettingUp();
    FStepCount = 0;
    drawStart_.reset();
    lastFetch_.reset();
    drawPending = false;
    const int capacity = library_.Capacity();
    nodes.FCapacity = capacity;
    if (!nodes.FNodeX) {
        nodes.Allocate(capacity);
        observer_.RunArraysMade();
    }
    if (!Answered(LibraryCall::Run, library_.Start(FRealPar.get(), FIntPar.get()))) return false;
    FProgress = 0;
    observer_.RunSetUp();
    return true;
}

void RunController::Start(const std::function<RunParameters()>& readParameters) {
    FDrawInterval = FDrawIntervalBase;
    FStepMode = false;
    if (SetUp(readParameters)) observer_.SetRunTicking(true);
}

void RunController::Step(const std::function<RunParameters()>& readParameters) {
    FDrawInterval = 1;
    FStepMode = true;
    // With no run held (none yet, or the last one ended) Step sets up a new
    // one: an ended run is not stepped on past its end.
    if (!held && !SetUp(readParameters)) return;
    observer_.SetRunTicking(true);
}

void RunController::Pause() {
    // Nothing to pause before the first step, nor once the run has ended.
    if (FStepCount == 0 || !held) return;
    observer_.SetRunTicking(!observer_.RunTicking());
    if (observer_.RunTicking()) {
        observer_.ShowRunPaused(false);
        FStepMode = false;
        FDrawInterval = FDrawIntervalBase;
    } else {
        observer_.ShowRunPaused(true);
        // The paused plot and gauge show the last node values and step.
        if (drawPending)
            Redraw();
        else
            observer_.ShowRunProgress();
    }
}

void RunController::Stop() {
    // Before the first run there is no run to end and no array to fetch into;
    // after its end or a stop of the library no run is left.
    if (!nodes.FNodeX || !held) return;
    FProgress = 1.5;
    observer_.SetRunTicking(true);
}

void RunController::Tick() {
    observer_.SetRunTicking(false);
    if (FProgress >= 1) {
        held = false;
        CloseRecording();
        if (!Fetch()) return;
        ShowNoRun();  // the gauge first: the redraw shows it with the plot
        Redraw();
        return;
    }
    if (!Answered(LibraryCall::Run, library_.Step(FProgress))) return;
    if (FStepCount % FDrawInterval == 0) {
        if (!Fetch()) return;
        const double now = clock_.wallMs();
        fetchGap = lastFetch_ ? now - *lastFetch_ : 0;
        lastFetch_ = now;
        if (FStepCount == 0) {
            ranges.Take(nodes);
            if (nodes.FNodeCount > 0) observer_.RunRangesTaken();
        }
        if (FStepCount == 0 || FStepMode) {
            Redraw();
            if (!held) return;  // the redraw's photograph stopped
        } else {
            // The plot takes the new counts and arrays at once, so that
            // whatever paints it meanwhile shows one state. A redraw that is
            // due follows as an event of its own: a click that came during
            // the step is answered before it.
            drawPending = true;
            observer_.PlotTakesFetch();
            if (RedrawDue()) observer_.RedrawRunLater();
        }
    }
    ++FStepCount;
    if (!FStepMode) observer_.SetRunTicking(true);
}

void RunController::End() {
    observer_.SetRunTicking(false);
    if (held) {
        held = false;
        CloseRecording();
        FStepCount = 0;
    }
    ShowNoRun();
}

void RunController::Release() {
    if (held) End();
    FRealPar.reset();
    FIntPar.reset();
    nodes = NodeValues();
    FStepCount = 0;
    drawPending = false;
}

bool RunController::KeepRun(bool panelShowsRun) {
    if (!held) return false;
    if (panelShowsRun) return true;
    End();
    return false;
}

void RunController::ShowNoRun() {
    FProgress = 0;
    observer_.ShowNoRun();
}

bool RunController::Answered(LibraryCall call, const QString& message) {
    if (message.isEmpty()) return true;
    // The run ends before the stop is told: no tick steps it meanwhile. The
    // force history's own stop ends nothing.
    if (call != LibraryCall::Files) End();
    // The library has left the arrays half filled.
    if (call == LibraryCall::NodeValues) nodes.FNodeCount = nodes.FCellCount = nodes.FHangCount = 0;
    observer_.RunLibraryStopped(call, message);
    return false;
}

bool RunController::Fetch() { return Answered(LibraryCall::NodeValues, library_.Fetch(nodes)); }

void RunController::CloseRecording() { Answered(LibraryCall::Files, library_.CloseRecording()); }

bool RunController::RedrawDue(double sinceDrawMs, double sinceDrawCpuMs, double drawCpuMs, double fetchGapMs) {
    // Redraws take a share s of the window's processor time when each starts
    // 1/s times a redraw's time after the last began; at the last fetch
    // before a quarter of a second has passed the plot is redrawn all the
    // same.
    constexpr double kShare = 0.2;
    constexpr double kLongestGapMs = 250;
    return sinceDrawCpuMs >= drawCpuMs / kShare || sinceDrawMs + fetchGapMs >= kLongestGapMs;
}

bool RunController::RedrawDue() const {
    return !drawStart_ ||
           RedrawDue(clock_.wallMs() - *drawStart_, clock_.cpuMs() - drawCpuStart_, drawCost_, fetchGap);
}

double RunController::ProcessCpuMs() { return 1000.0 * static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

void RunController::Redraw() {
    drawStart_ = clock_.wallMs();
    drawCpuStart_ = clock_.cpuMs();
    // The gauge with the plot: the window is composed once for both.
    if (held) observer_.ShowRunProgress();
    observer_.DrawRun();
    drawCost_ = clock_.cpuMs() - drawCpuStart_;
    drawPending = false;
}

}  // namespace vorlantic
