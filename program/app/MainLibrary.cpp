// The main window's link to the library: the optics' entry points (the run's
// are the run controller's), and what a stop shows. Each call is followed by
// a look at its stop: the library's own message goes into a message box; a
// stop of the set-up, a step, the node values or the photograph also ends
// the run, and the window stays usable, so that the next Start sets up a new
// run. A log that cannot be opened or closed is told the same way and ends
// nothing.
#include "app/Main.h"

#include "app/MainShared.h"
#include "controls/MyOpenGL.h"
#include "controls/Shapes.h"
#include "platform/MessageBoxes.h"
#include "qelta.h"

namespace vorlantic {

bool TfrmMain::LibraryAnswered(LibraryCall call) {
    const QString message = LibraryStopMessage();
    if (message.isEmpty()) return true;
    // The run ends before the box goes up: no tick steps it meanwhile.
    if (call == LibraryCall::Photograph) FRunControl.End();
    RunLibraryStopped(call, message);
    return false;
}

void TfrmMain::RunLibraryStopped(LibraryCall call, const QString& message) {
    if (call == LibraryCall::NodeValues || call == LibraryCall::Photograph) {
        // The library has left the arrays half filled: the plot lets go of
        // them, and only a new fetch or photograph fills them again.
        FPhotoWidth = FPhotoHeight = FPhotoNodeCount = FPhotoCellCount = 0;
        FPlot->setVariables(nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr);
        FPlot->Image = FPlot->Intensity = FPlot->ImageGridX = FPlot->ImageGridY = nullptr;
        FPlot->ImageNx = FPlot->ImageNy = 0;
        ClearPlot();
        MyOpenGL1->update();
    }
    // One box for a schematic that keeps stopping on each redraw.
    if (call == LibraryCall::Schematic) {
        if (message == FSchematicStop) return;
        FSchematicStop = message;
    }
    platform::MessageBox(message, "Error", platform::MsgButtons::Ok, platform::MsgIcon::Error, this);
}

void TfrmMain::OpenOptics() {
    initial_optics();
    LibraryAnswered(LibraryCall::Files);
    FMaxElements = getIntPar(10);
    FMaxPar = getIntPar(11);
    FMaxRays = getIntPar(12);
    FMaxRaySets = getIntPar(13);
}

void TfrmMain::CloseOptics() {
    close_optics();
    LibraryAnswered(LibraryCall::Files);
}

bool TfrmMain::TracePhotograph(bool flatten) {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0, pixel = 0;
    if (FOpticsIntPar[kWindowSet] != 0) {
        x0 = MyOpenGL1->ViewXMin;
        y0 = MyOpenGL1->ViewYMin;
        x1 = MyOpenGL1->ViewXMax;
        y1 = MyOpenGL1->ViewYMax;
        pixel = MyOpenGL1->width() > 0 ? (x1 - x0) / MyOpenGL1->width() : 0;
    }
    if (flatten) {
        FRaySetCount = 1;
        FlattenShapes();
    }
    // The node values are read only; the counts go in as copies.
    const NodeValues& nodes = FRunControl.nodes;
    int nodeCount = nodes.FNodeCount, cellCount = nodes.FCellCount, hangCount = nodes.FHangCount;
    OPTICS_SHADOWGRAPH_A(FOpticsRealPar.get(), FOpticsIntPar.get(), FElementPar.get(), FElementCode.get(),
                         &FElementCount, nodes.FNodeX.get(), nodes.FNodeY.get(), &nodeCount, nodes.FCellNodes.get(),
                         &cellCount, nodes.FHangNodes.get(), &hangCount, nodes.FNodeR.get(), FPhotoX.get(),
                         FPhotoY.get(), &FPhotoNodeCount, &FPhotoCellCount, FPhotoCellNodes.get(), FPhotoValue.get(),
                         &x0, &y0, &x1, &y1, &pixel, &FPhotoX0, &FPhotoY0, &FPhotoX1, &FPhotoY1, &FPhotoWidth,
                         &FPhotoHeight, FPhotoImage.get());
    return LibraryAnswered(LibraryCall::Photograph);
}

void TfrmMain::TraceSchematic() {
    OPTICS_SHADOWGRAPH_A0(FOpticsRealPar.get(), FOpticsIntPar.get(), FElementPar.get(), FElementCode.get(),
                          &FElementCount, FRayX.get(), FRayY.get(), &FRaySetCount, FRayResult.get());
    if (LibraryAnswered(LibraryCall::Schematic)) FSchematicStop.clear();
}

}  // namespace vorlantic
