// Run control of the main window: Start, Pause, Step, Stop and the run
// timer's ticks forwarded to the run controller, and what the window shows
// of a run: the gauge, the pause button, the plot's redraws.
#include "app/Main.h"

#include <QAction>
#include <QLabel>
#include <QPalette>
#include <QTimer>
#include <QToolButton>

#include "app/MainShared.h"
#include "platform/Errors.h"
#include "controls/MyOpenGL.h"
#include "controls/MyProgressBar.h"
#include "controls/Shapes.h"
#include "controls/ValueListEditor.h"

namespace vorlantic {

void TfrmMain::tbRun1Click() {
    // The reader is called inside the controller's SetUp, after the parameter blocks have been
    // made.
    FRunControl.Start([this] { return ShownParameters(RowValue); });
}

void TfrmMain::tbPauseClick() { FRunControl.Pause(); }

void TfrmMain::StepbyStepClick() {
    FRunControl.Step([this] { return ShownParameters(RowValue); });
}

void TfrmMain::StopComputationClick() { FRunControl.Stop(); }

// Tick stops the timer first and restarts it itself, unless stepping.
void TfrmMain::Timer1Timer() { FRunControl.Tick(); }

void TfrmMain::EndRun() { FRunControl.End(); }

bool TfrmMain::RunTicking() const { return Timer1->isActive(); }

void TfrmMain::SetRunTicking(bool on) {
    if (on)
        Timer1->start();
    else
        Timer1->stop();
}

// Called once, when the node arrays are first allocated. The photograph arrays match their
// capacity, with four cell nodes per cell.
void TfrmMain::RunArraysMade() {
    const std::size_t n = static_cast<std::size_t>(FRunControl.nodes.FCapacity);
    FPhotoX = std::make_unique<double[]>(n);
    FPhotoY = std::make_unique<double[]>(n);
    FPhotoValue = std::make_unique<double[]>(n);
    FPhotoCellNodes = std::make_unique<int[]>(4 * n);
    // Written by the library before it is read.
    FPhotoImage = std::make_unique_for_overwrite<double[]>(kPictureValues);
}

// Lets DrawExecute draw run values again.
void TfrmMain::RunSettingUp() { FPlotShowsRun = true; }

void TfrmMain::RunSetUp() {
    MyProgressBar1->SetTextForeColor(palette().color(QPalette::Highlight));
    SetImageIndex(tbPause, kImagePause);
    MyOpenGL1->DraftOn = false;
    Label1->setText(FCaseText);
}

void TfrmMain::ShowRunPaused(bool paused) {
    const int image = paused ? kImageResume : kImagePause;
    const char* key = paused ? "Resume" : "Pause";
    SetImageIndex(tbPause, image);
    SetImageIndex(mnuPause1, image);
    tbPause->setToolTip(Text(key));
    mnuPause1->setText(key);
}

void TfrmMain::ShowRunProgress() {
    // For example, a span of 100 and progress 0.37 give 37.
    auto span = MyProgressBar1->MaxValue() - MyProgressBar1->MinValue();
    MyProgressBar1->SetProgress(static_cast<std::int64_t>(static_cast<double>(span) * FRunControl.FProgress));
    MyProgressBar1->SetText(Text("SimulationRunning") + " ($p%)...");
}

void TfrmMain::DrawRun() { DrawExecute(); }

void TfrmMain::PlotTakesFetch() {
    // In photo mode the arrays wait for the redraw, which traces.
    if (!FPhotoMode) DrawExecute(false);
}

void TfrmMain::RedrawRunLater() {
    // A zero delay runs this after the events already queued. The pending flag is checked again,
    // since Pause or a tick may have redrawn meanwhile.
    QTimer::singleShot(0, this, [this] {
        if (FRunControl.RedrawPending()) platform::CallHandler([this] { FRunControl.Redraw(); });
    });
}

void TfrmMain::RunRangesTaken() { FPlot->VectorScale = FRunControl.ranges.vectorScale; }

void TfrmMain::ShowNoRun() {
    FOpticsIntPar[1] = 0;
    // The gauge goes back to zero with its start text in red, and the parameter list can be edited
    // again.
    MyProgressBar1->SetProgress(0);
    MyProgressBar1->SetTextForeColor(kGaugeRed);
    MyProgressBar1->SetText(Text("StartSimulation"));
    ValList->setEnabled(true);
}

}  // namespace vorlantic
