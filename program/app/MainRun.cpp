// Run control of the main window: Start, Pause, Step and Stop, the run
// timer that advances the run one step per tick and draws every few steps,
// and the end of a run. The library's calls and their stops are in
// MainLibrary.cpp.
#include "app/Main.h"

#include <QAction>
#include <QLabel>
#include <QPalette>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <ctime>

#include "app/MainShared.h"
#include "platform/Errors.h"
#include "controls/MyOpenGL.h"
#include "controls/MyProgressBar.h"
#include "controls/Shapes.h"
#include "controls/ValueListEditor.h"

namespace vorlantic {

bool TfrmMain::PreProcessingforRun1() {
    FRealPar = std::make_unique<double[]>(kParBlock);
    FIntPar = std::make_unique<int[]>(kParBlock);
    // The blocks are made before the rows are read: a row that is no number
    // leaves them empty.
    ShownParameters(RowValue).Fill(FRealPar.get(), FIntPar.get());

    FRunHeld = true;
    FPlotShowsRun = true;
    FStepCount = 0;
    FSinceDraw.invalidate();
    FSinceFetch.invalidate();
    FDrawPending = false;
    if (!StartLibraryRun()) return false;


    FProgress = 0;
    MyProgressBar1->SetTextForeColor(palette().color(QPalette::Highlight));
    SetImageIndex(tbPause, kImagePause);
    MyOpenGL1->DraftOn = false;
    Label1->setText(FCaseText);
    return true;
}

void TfrmMain::AllocateNodeArrays() {
    std::size_t n = static_cast<std::size_t>(FCapacity);
    FNodeX = std::make_unique<double[]>(n);
    FNodeY = std::make_unique<double[]>(n);
    FNodeR = std::make_unique<double[]>(n);
    FNodeP = std::make_unique<double[]>(n);
    FNodeUx = std::make_unique<double[]>(n);
    FNodeUy = std::make_unique<double[]>(n);
    FCellNodes = std::make_unique<int[]>(4 * n);
    FHangNodes = std::make_unique<int[]>(n);
    FPhotoX = std::make_unique<double[]>(n);
    FPhotoY = std::make_unique<double[]>(n);
    FPhotoValue = std::make_unique<double[]>(n);
    FPhotoCellNodes = std::make_unique<int[]>(4 * n);
    // Written by the library before it is read.
    FPhotoImage = std::make_unique_for_overwrite<double[]>(kPictureValues);
}

void TfrmMain::tbRun1Click() {
    FDrawInterval = FDrawIntervalBase;
    FStepMode = false;
    if (PreProcessingforRun1()) Timer1->start();
}

void TfrmMain::tbPauseClick() {
    // Nothing to pause before the first step, nor once the run has ended.
    if (FStepCount == 0 || !FRunHeld) return;
    if (Timer1->isActive())
        Timer1->stop();
    else
        Timer1->start();
    if (Timer1->isActive()) {
        SetImageIndex(tbPause, kImagePause);
        SetImageIndex(mnuPause1, kImagePause);
        tbPause->setToolTip(Text("Pause"));
        mnuPause1->setText("Pause");
        FStepMode = false;
        FDrawInterval = FDrawIntervalBase;
    } else {
        SetImageIndex(tbPause, kImageResume);
        SetImageIndex(mnuPause1, kImageResume);
        tbPause->setToolTip(Text("Resume"));
        mnuPause1->setText("Resume");
        // The paused plot and gauge show the last node values and step.
        if (FDrawPending)
            RedrawRun();
        else
            ShowRunProgress();
    }
}

void TfrmMain::StepbyStepClick() {
    FDrawInterval = 1;
    FStepMode = true;
    // With no run held (none yet, or the last one ended) Step sets up a new
    // one: an ended run is not stepped on past its end.
    if (!FRunHeld && !PreProcessingforRun1()) return;
    Timer1->start();
}

void TfrmMain::StopComputationClick() {
    // Before the first run there is no run to end and no array to fetch into;
    // after its end or a stop of the library no run is left.
    if (!FNodeX || !FRunHeld) return;
    FProgress = 1.5;
    Timer1->start();
}

void TfrmMain::TakeFirstFetchRanges() {
    if (FNodeCount <= 0) return;
    auto range = [this](const double* values, double& lo, double& hi) {
        auto [a, b] = std::minmax_element(values, values + FNodeCount);
        lo = *a;
        hi = *b;
    };
    range(FNodeR.get(), FRMin, FRMax);
    range(FNodeP.get(), FPMin, FPMax);
    range(FNodeUx.get(), FUxMin, FUxMax);
    range(FNodeUy.get(), FUyMin, FUyMax);

    // Shortest distance from node 0 of a cell to its other nodes.
    auto node = [this](int c, int k) { return FCellNodes[c + static_cast<std::size_t>(k) * FCapacity] - 1; };
    auto distance = [this](int a, int b) { return std::hypot(FNodeX[b] - FNodeX[a], FNodeY[b] - FNodeY[a]); };
    if (FCellCount > 0) {
        FMinEdge = distance(node(0, 0), node(0, 1));
        for (int c = 0; c < FCellCount; ++c)
            for (int k = 1; k < 4; ++k) FMinEdge = std::min(FMinEdge, distance(node(c, 0), node(c, k)));
    }

    // The largest velocity draws an arrow as long as the shortest edge.
    double speed = std::hypot(FUxMax, FUyMax);
    if (speed == 0) {
        // Both maxima 0: the largest speed at any node, else unit speed.
        for (int n = 0; n < FNodeCount; ++n) speed = std::max(speed, std::hypot(FNodeUx[n], FNodeUy[n]));
        if (speed == 0) speed = 1;
    }
    FPlot->VectorScale = FMinEdge / speed;
}

bool TfrmMain::RedrawDue(double sinceDrawMs, double sinceDrawCpuMs, double drawCpuMs, double fetchGapMs) {
    // Redraws take a share s of the window's processor time when each starts
    // 1/s times a redraw's time after the last began; at the last fetch
    // before a quarter of a second has passed the plot is redrawn all the
    // same.
    constexpr double kShare = 0.2;
    constexpr double kLongestGapMs = 250;
    return sinceDrawCpuMs >= drawCpuMs / kShare || sinceDrawMs + fetchGapMs >= kLongestGapMs;
}

bool TfrmMain::RedrawDue() const {
    return !FSinceDraw.isValid() ||
           RedrawDue(FSinceDraw.nsecsElapsed() / 1e6, ProcessCpuMs() - FDrawCpuStart, FDrawCost, FFetchGap);
}

double TfrmMain::ProcessCpuMs() { return 1000.0 * static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

void TfrmMain::ShowRunProgress() {
    auto span = MyProgressBar1->MaxValue() - MyProgressBar1->MinValue();
    MyProgressBar1->SetProgress(static_cast<std::int64_t>(static_cast<double>(span) * FProgress));
    MyProgressBar1->SetText(Text("SimulationRunning") + " ($p%)...");
}

void TfrmMain::RedrawRun() {
    FSinceDraw.start();
    FDrawCpuStart = ProcessCpuMs();
    // The gauge with the plot: the window is composed once for both.
    if (FRunHeld) ShowRunProgress();
    DrawExecute();
    FDrawCost = ProcessCpuMs() - FDrawCpuStart;
    FDrawPending = false;
}

void TfrmMain::Timer1Timer() {
    Timer1->stop();
    if (FProgress >= 1) {
        FRunHeld = false;
        CloseRecording();
        if (!FetchNodeValues()) return;
        ShowNoRun();  // the gauge first: the redraw shows it with the plot
        RedrawRun();
        return;
    }
    if (!StepLibraryRun()) return;
    if (FStepCount % FDrawInterval == 0) {
        if (!FetchNodeValues()) return;
        FFetchGap = FSinceFetch.isValid() ? FSinceFetch.nsecsElapsed() / 1e6 : 0;
        FSinceFetch.start();
        if (FStepCount == 0) TakeFirstFetchRanges();
        if (FStepCount == 0 || FStepMode) {
            RedrawRun();
            if (!FRunHeld) return;  // the photograph stopped
        } else {
            // The plot takes the new counts and arrays at once, so that
            // whatever paints it meanwhile shows one state. A redraw that is
            // due follows as an event of its own: a click that came during
            // the step is answered before it.
            FDrawPending = true;
            if (!FPhotoMode) DrawExecute(false);
            if (RedrawDue())
                QTimer::singleShot(0, this, [this] {
                    if (FRunHeld && FDrawPending) platform::CallHandler([this] { RedrawRun(); });
                });
        }
    }
    ++FStepCount;
    if (!FStepMode) Timer1->start();
}

void TfrmMain::EndRun() {
    Timer1->stop();
    if (FRunHeld) {
        FRunHeld = false;
        CloseRecording();
        FStepCount = 0;
    }
    ShowNoRun();
}

void TfrmMain::ShowNoRun() {
    FOpticsIntPar[1] = 0;
    FProgress = 0;
    MyProgressBar1->SetProgress(0);
    MyProgressBar1->SetTextForeColor(kGaugeRed);
    MyProgressBar1->SetText(Text("StartSimulation"));
    ValList->setEnabled(true);
}

}  // namespace vorlantic
