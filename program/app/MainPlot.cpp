// The plot panel of the main window: the flow plot or its simulated
// photograph, the view (fit, pan, zoom), the plot check boxes, the legend,
// the copy of the picture and the photograph's menu.
#include "app/Main.h"

#include <QAction>
#include <QCoreApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

#include <algorithm>

#include "app/ContourLineSettings.h"
#include "app/ContourSettings.h"
#include "app/MainShared.h"
#include "app/about.h"
#include "controls/MyOpenGL.h"
#include "controls/Shapes.h"
#include "platform/Dialogs.h"
#include "controls/MyProgressBar.h"

namespace vorlantic {

// Hands the plot the run's node arrays, or in photo mode the traced photograph, with the check
// boxes' choices. It paints at once only when paint is true; PlotTakesFetch passes false so the
// arrays change without a paint.
void TfrmMain::DrawExecute(bool paint) {
    // Nothing before the first fetch of the first run: the optics would
    // stop on a grid of no nodes. Nor once a case or values have been chosen
    // since: the schematic shows them, and the node values of the last run
    // do not come back under their labels.
    const NodeValues& nodes = FRunControl.nodes;
    if (!FPlot || !nodes.FNodeR || nodes.FNodeCount <= 0 || !FPlotShowsRun) return;
    // A step count of 0 means the first fetch of a run. Only then are the view fitted and the mid
    // values taken, so later fetches keep the user's pan and zoom. A failed fit (photograph trace
    // stopped) draws nothing.
    if (FRunControl.FStepCount == 0) {
        if (!FitView()) return;
        FRunControl.ranges.MidValues(FCaseId, FMidValue);
    }
    FPlot->CellNodes = nodes.FCellNodes.get();
    FPlot->NodeCount = nodes.FNodeCount;
    // Cell node lists are stored column by column: node k of cell c sits at c + k * capacity, as
    // FetchRanges::Take and WriteTecplot also read them.
    FPlot->CellStride = nodes.FCapacity;
    FPlot->CellCount = nodes.FCellCount;
    FPlot->ImageRGB = FOpticsIntPar[kColour];

    if (FPhotoMode) {
        // Before tracing, the image place takes its flow offset and the recording unit is read
        // from the combo box.
        ioparainput();
        // When the trace fails, nothing below runs and the plot keeps the arrays it had.
        if (!TracePhotograph(true)) return;
        MyOpenGL1->SetView(FPhotoX0, FPhotoX1, FPhotoY0, FPhotoY1, 0, 1);
        FPlot->Image = FPhotoImage.get();
        FPlot->ImageNx = FPhotoWidth;
        FPlot->ImageNy = FPhotoHeight;
        FPlot->ImageX0 = FPhotoX0;
        FPlot->ImageY0 = FPhotoY0;
        FPlot->ImageX1 = FPhotoX1;
        FPlot->ImageY1 = FPhotoY1;
        MyOpenGL1->DraftOn = false;
        MyOpenGL1->LegendOn = false;
        FPlot->ImageGridX = FPhotoX.get();
        FPlot->ImageGridY = FPhotoY.get();
        FPlot->Intensity = FPhotoValue.get();
        // In photo mode the Contour box is labelled "Photo" by sbGrayscaleClick and chooses
        // whether the photograph's intensity image is shown.
        FPlot->PhotoMode = chkContour->isChecked();
        FPlot->ShowContour = FPlot->ShowContourLines = FPlot->ShowVector = false;
        FPlot->ShowGrid = chkMesh->isChecked();
        // The grid drawn is the traced image grid.
        FPlot->NodeX = FPhotoX.get();
        FPlot->NodeY = FPhotoY.get();
        FPlot->CellNodes = FPhotoCellNodes.get();
        FPlot->NodeCount = FPhotoNodeCount;
        FPlot->CellCount = FPhotoCellCount;
    } else {
        FPlot->PhotoMode = false;
        FPlot->NodeX = nodes.FNodeX.get();
        FPlot->NodeY = nodes.FNodeY.get();
        FPlot->ShowGrid = chkMesh->isChecked();
        FPlot->ShowVector = chkVector->isChecked();
        FPlot->ShowContour = chkContour->isChecked();
        FPlot->ShowContourLines = chkContourLines->isChecked();
        MyOpenGL1->DraftOn = false;
        // One level more than lines, within what the plot draws.
        FPlot->ContourLineCount = std::min(FContourLevels, kMaxContourLevels - 1) + 1;

        // Index into the array below: 0 density, 1 pressure, 2 and 3 the velocity components. Any
        // other setting, such as 5, falls back to density.
        int variable = FContourVariable >= 1 && FContourVariable <= 3 ? FContourVariable : 0;
        const double* values[] = {nodes.FNodeR.get(), nodes.FNodeP.get(), nodes.FNodeUx.get(), nodes.FNodeUy.get()};
        FPlot->setVariables(nodes.FNodeX.get(), nodes.FNodeY.get(), nodes.FNodeCount, nodes.FCellNodes.get(),
                            nodes.FNodeUx.get(), nodes.FNodeUy.get(), values[variable]);
        // FMidValue was filled on the first fetch. For case ids 2 and 4 its density and pressure
        // entries are their maxima, not the middle of the range.
        FPlot->ValueMid = FMidValue[variable];

        // The legend is hidden whenever no contours are drawn. It comes back only if the user has
        // not switched it off. With FShowLegend false, LegendOn is left as it is.
        if (!chkContour->isChecked() && !chkContourLines->isChecked())
            MyOpenGL1->LegendOn = false;
        else if (FShowLegend)
            MyOpenGL1->LegendOn = true;
        // Read from the plot after setVariables, so they belong to the variable just chosen.
        MyOpenGL1->LegendMin = FPlot->ValueMin;
        MyOpenGL1->LegendMax = FPlot->ValueMax;
        MyOpenGL1->LegendMid = FPlot->ValueMid;
    }
    if (paint) {
        // Painted now, and in one composition with whatever else waits to be
        // painted (the gauge): each composition draws the whole window again
        // through OpenGL.
        MyOpenGL1->update();
        QCoreApplication::sendPostedEvents(MyOpenGL1->window(), QEvent::UpdateRequest);
    }
}

// Fits the view to the bounding box of the run's nodes, or of the traced grid in photo mode, plus
// an 8% margin on each side. It returns false only when the trace fails. With no nodes, the box
// from the last fit is used.
bool TfrmMain::FitView() {
    auto box = [this](const double* x, const double* y, int count) {
        if (count <= 0) return;
        auto [xa, xb] = std::minmax_element(x, x + count);
        auto [ya, yb] = std::minmax_element(y, y + count);
        FXMin = *xa;
        FXMax = *xb;
        FYMin = *ya;
        FYMax = *yb;
    };
    const NodeValues& nodes = FRunControl.nodes;
    if (FPhotoMode && nodes.FNodeR && nodes.FNodeCount > 0) {
        ioparainput();
        // Traced without painting, only to learn the grid's extent.
        if (!TracePhotograph(false)) return false;
        box(FPhotoX.get(), FPhotoY.get(), FPhotoNodeCount);
    } else if (nodes.FNodeX && nodes.FNodeCount > 0) {
        box(nodes.FNodeX.get(), nodes.FNodeY.get(), nodes.FNodeCount);
    }
    // For example, x from 0 to 10 gives a margin of 0.8 and a view from -0.8 to 10.8.
    double mx = 0.08 * (FXMax - FXMin), my = 0.08 * (FYMax - FYMin);
    MyOpenGL1->SetView(FXMin - mx, FXMax + mx, FYMin - my, FYMax + my, 0, 1);
    // Room for the legend on the right; the photograph has none and shows
    // its whole picture.
    FPlot->SetOriginalXY(FPhotoMode ? 0.0f : static_cast<float>(-0.04 * (FXMax - FXMin)), 0);
    MyOpenGL1->update();
    return true;
}

// The image place carries kWithoutFlow on top of the place when flow is left out. The offset is
// stripped first, so repeated calls never add it twice: place 3 becomes 3 + kWithoutFlow at most.
void TfrmMain::ioparainput() {
    if (FOpticsIntPar[kImagePlace] > kWithoutFlow) FOpticsIntPar[kImagePlace] -= kWithoutFlow;
    if (!FIncludeFlow) FOpticsIntPar[kImagePlace] += kWithoutFlow;
    FOpticsIntPar[kRecordingUnit] = cbRecordingUnit->currentIndex();
}

void TfrmMain::chkMeshClick() { DrawExecute(); }

void TfrmMain::chkVectorClick() { DrawExecute(); }

void TfrmMain::chkContourClick() {
    // The settings dialog opens only when contours are switched on in plot mode. Switching them
    // off just redraws.
    if (chkContour->isChecked() && !FPhotoMode && frmContourSettings) platform::ShowModal(*frmContourSettings);
    DrawExecute();
}

void TfrmMain::chkContourLinesClick() {
    if (chkContourLines->isChecked() && frmContourLineSettings) platform::ShowModal(*frmContourLineSettings);
    DrawExecute();
}

// Acts only while contours are shown.
void TfrmMain::mnuContours1Click() {
    if (chkContour->isChecked()) {
        if (frmContourSettings) platform::ShowModal(*frmContourSettings);
        DrawExecute();
    }
}

// Ignored when neither contour kind is drawn. FShowLegend remembers the choice, so DrawExecute
// keeps it.
void TfrmMain::sbLegendClick() {
    if (!FPlot->ShowContour && !FPlot->ShowContourLines) return;
    MyOpenGL1->LegendOn = !MyOpenGL1->LegendOn;
    FShowLegend = MyOpenGL1->LegendOn;
    MyOpenGL1->update();
}

// Each pan moves a tenth of the fitted size. For x from 0 to 10, each click moves 1 unit.
void TfrmMain::tbLeftClick() {
    MyOpenGL1->ViewTransX -= static_cast<float>(0.1 * (FXMax - FXMin));
    MyOpenGL1->update();
}

void TfrmMain::tbRightClick() {
    MyOpenGL1->ViewTransX += static_cast<float>(0.1 * (FXMax - FXMin));
    MyOpenGL1->update();
}

void TfrmMain::tbUpClick() {
    MyOpenGL1->ViewTransY += static_cast<float>(0.1 * (FYMax - FYMin));
    MyOpenGL1->update();
}

void TfrmMain::tbDownClick() {
    MyOpenGL1->ViewTransY -= static_cast<float>(0.1 * (FYMax - FYMin));
    MyOpenGL1->update();
}

namespace {

// Zoom steps of a tenth of the fitted size, from a tenth of it to ten times
// it: the plot neither vanishes nor turns over.
constexpr float kZoomStep = 0.1f, kSmallestScale = 0.1f, kLargestScale = 10;

// For example, 1.0 becomes 1.1 on zoom in. A scale of 10 stays 10, and 0.1 stays 0.1 on zoom out.
float Zoomed(float scale, float step) { return std::clamp(scale + step, kSmallestScale, kLargestScale); }

}  // namespace

// Both axes step alike, so scales that start equal stay equal.
void TfrmMain::tbZoomInClick() {
    MyOpenGL1->ViewScaleX = Zoomed(MyOpenGL1->ViewScaleX, kZoomStep);
    MyOpenGL1->ViewScaleY = Zoomed(MyOpenGL1->ViewScaleY, kZoomStep);
    MyOpenGL1->update();
}

void TfrmMain::tbZoomOutClick() {
    MyOpenGL1->ViewScaleX = Zoomed(MyOpenGL1->ViewScaleX, -kZoomStep);
    MyOpenGL1->ViewScaleY = Zoomed(MyOpenGL1->ViewScaleY, -kZoomStep);
    MyOpenGL1->update();
}

void TfrmMain::tbRestoreClick() {
    // The view as the last fit left it: zoom, pans and a dragged plot
    // undone. The schematic, when it is shown, stays.
    const bool draft = MyOpenGL1->DraftOn;
    const int type = MyOpenGL1->DraftType;
    MyOpenGL1->RestoreToInit();
    MyOpenGL1->DraftOn = draft;
    MyOpenGL1->DraftType = type;
    MyOpenGL1->update();
}

// Copies the whole drawing area.
void TfrmMain::tbCopy1Click() { MyOpenGL1->CopyPicture(MyOpenGL1->rect()); }

void TfrmMain::tbAbout1Click() {
    if (AboutBox) AboutBox->show();
}

// Toggles between the flow plot and the simulated photograph. The Watch menu is visible only in
// photo mode. With no fetched values the method stops after the tooltip, before the check boxes
// change or the view is fitted.
void TfrmMain::sbGrayscaleClick() {
    FPhotoMode = !FPhotoMode;
    Watch1->menuAction()->setVisible(FPhotoMode);
    UpdateMenuBar();
    if (FPhotoMode) {
        PanelBottom->show();
        TabSheetModelResize();
    }
    sbGrayscale->setToolTip(FPhotoMode ? "Conventional plot" : "Simulated photo");
    if (!FRunControl.nodes.FNodeR || FRunControl.nodes.FNodeCount <= 0) return;
    chkContour->setText(FPhotoMode ? "Photo" : "Contour");
    FitLeftPanelTexts();
    chkContourLines->setVisible(!FPhotoMode);
    chkVector->setVisible(!FPhotoMode);
    SetImageIndex(sbGrayscale, FPhotoMode ? kImagePhoto : kImagePlot);
    // The photograph's extent differs from the nodes', so the view is refitted. Drawing happens
    // only if that fit succeeds.
    if (FitView()) DrawExecute();
}

// Checks the menu item for image place 1, 2 or 3, and none for any other value. WatchNoCheck
// strips the flow offset first, so the switch sees the bare place.
void TfrmMain::WatchDefault() {
    Watch1->menuAction()->setVisible(FPhotoMode);
    WatchNoCheck();
    switch (FOpticsIntPar[kImagePlace]) {
        case 1: Imageonleftwindow1->setChecked(true); break;
        case 2: Imageonrightwindow1->setChecked(true); break;
        case 3: Imageonrecordingplane1->setChecked(true); break;
        default: break;
    }
    // Resets to including flow, whatever was chosen before.
    FIncludeFlow = true;
    UpdateMenuBar();
}

void TfrmMain::WatchNoCheck() {
    for (QAction* item : {Imageonleftwindow1, Imageonrightwindow1, Imageonrecordingplane1}) item->setChecked(false);
    if (FOpticsIntPar[kImagePlace] > kWithoutFlow) FOpticsIntPar[kImagePlace] -= kWithoutFlow;
}

void TfrmMain::ImagePlaceClick(QAction* item, int place) {
    WatchNoCheck();
    item->setChecked(true);
    // Stored bare; DrawExecute's ioparainput adds the flow offset again when flow is left out.
    FOpticsIntPar[kImagePlace] = place;
    DrawExecute();
}

void TfrmMain::Imageonleftwindow1Click() { ImagePlaceClick(Imageonleftwindow1, 1); }

void TfrmMain::Imageonrightwindow1Click() { ImagePlaceClick(Imageonrightwindow1, 2); }

void TfrmMain::Imageonrecordingplane1Click() { ImagePlaceClick(Imageonrecordingplane1, 3); }

void TfrmMain::Includeflowperturbations1Click() {
    FIncludeFlow = !FIncludeFlow;
    // The text names what the next click does.
    Includeflowperturbations1->setText(FIncludeFlow ? "Remove flow data" : "Add flow data");
    DrawExecute();
}

void TfrmMain::colororgrayscale1Click() {
    // Only 1 counts as colour: any other value switches to 1.
    if (FOpticsIntPar[kColour] == 1) {
        colororgrayscale1->setText("Switch to color from grayscale");
        FOpticsIntPar[kColour] = 0;
    } else {
        colororgrayscale1->setText("Switch to grayscale from color");
        FOpticsIntPar[kColour] = 1;
    }
    DrawExecute();
}

void TfrmMain::dofirstorderraytracing1Click() {
    // Only 1 flips to 0; any other value becomes 1.
    if (FOpticsIntPar[kRayOrder] == 1) {
        dofirstorderraytracing1->setText("Do second-order ray tracing");
        FOpticsIntPar[kRayOrder] = 0;
    } else {
        dofirstorderraytracing1->setText("Do first-order ray tracing ");
        FOpticsIntPar[kRayOrder] = 1;
    }
    DrawExecute();
}

}  // namespace vorlantic
