// The optical-bench editor of the main window: building the bench, placing
// its elements on the schematic, the mouse, the rays of the schematic and the
// flattening of the bench into the element tables.
#include <QComboBox>
#include <QTabWidget>

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

#include "app/BenchShapes.h"
#include "app/Main.h"
#include "app/ObjectDetails.h"
#include "platform/Errors.h"

namespace vorlantic {

namespace {

// World box of the schematic, in bench units; the optical axis is y = 0.
constexpr double kModelX0 = -1200;
// The box spans x from -1200 to 1200 and y from -100 to 100; in an image 600 pixels wide, x =
// -1000 (the light) maps to (-1000 + 1200) * 600 / 2400 = 50.
constexpr double kModelY0 = -100;
constexpr double kModelWidth = 2400;
constexpr double kModelHeight = 200;

// Parameter slots of the elements (counted from 0).
constexpr int kGlobalX = 0, kGlobalY = 1, kGlobalZ = 2;
constexpr int kLensF = 3, kLensDiameter = 4;
constexpr int kSectionDepth = 3, kSectionDiameter = 4;
constexpr int kFilmLength = 3, kFilmNormalX = 5;
constexpr int kCutoffDiameter = 3;

// Each ray is drawn through this many of its stored points, one per element slot from slot 0,
// whatever FMaxElements is.
constexpr int kRayPoints = 5;
// TimerSectionTimer cycles FSectionPicture through 0, 1, 2 and back to 0.
constexpr int kSectionPictures = 3;

// A pixel coordinate truncated toward zero; NaN gives 0 and the value is
// held within the int range, so a degenerate image cannot overflow.
int Pixel(double value) {
    if (std::isnan(value)) return 0;
    constexpr double lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
    // Clamping comes before the cast because converting a double outside the int range to int is
    // undefined behaviour.
    return static_cast<int>(std::clamp(value, lo, hi));
}

// The pixel at or left of (above) a coordinate: edges of a placed rectangle
// keep its size also where it reaches past the left or top border.
int PixelEdge(double value) { return Pixel(std::floor(value)); }

}  // namespace

// ---------------------------------------------------------------- building

void TfrmMain::btnOKClick() {
    // The manager goes first because it holds raw pointers to these shapes; FLight and FCutoff are
    // not reset, so they are created once and keep their dragged positions across rebuilds.
    FShapeManeger.reset();
    FFirstLense.reset();
    FRecordingLense.reset();
    FSection.reset();
    FFilm.reset();
    FSectionPicture = 0;

    // The manager draws onto the bench canvas, so every shape added below is painted there by
    // DrawAll.
    FShapeManeger = std::make_unique<ShapeManeger>(&ImageModel->Canvas);

    // Index 0 puts the light and the first lens on the bench; any other index leaves both off,
    // though FLight stays alive for a later rebuild.
    if (cbIlluminatingUnit->currentIndex() == 0) {
        if (!FLight) {
            FLight = std::make_unique<TLight>(56, 46, 64, 54);
            FLight->Name = "Light";
            FLight->Params[kGlobalX] = -1000;
            FLight->Params[kGlobalY] = 0.000123;
            FLight->Params[kGlobalZ] = 0.000213;
        }
        FFirstLense = std::make_unique<TLense>(120, 10, 135, 90);
        FFirstLense->Name = "First Lense";
        FFirstLense->Params[kGlobalX] = -500;
        FFirstLense->Params[kLensF] = 500;
        FFirstLense->Params[kLensDiameter] = 430;
        // The order of Add is the list order, and so the row order FlattenShapes writes: light,
        // first lens, section, recording lens, film, cutoff.
        FShapeManeger->Add(FLight.get());
        FShapeManeger->Add(FFirstLense.get());
    }

    FSection = std::make_unique<TSection>(150, 10, 290, 90);
    FSection->Name = "Section";
    FSection->Params[kGlobalX] = 0;
    FSection->Params[kSectionDepth] = 200;
    FSection->Params[kSectionDiameter] = 100;
    FShapeManeger->Add(FSection.get());

    const int unit = cbRecordingUnit->currentIndex();
    // Units 0 and 1 add the recording lens and film, unit 1 also adds the cutoff; any other unit
    // leaves only the section, plus the light and lens when chosen.
    if (unit == 0 || unit == 1) {
        FRecordingLense = std::make_unique<TLense>(312, 10, 327, 90);
        FRecordingLense->Name = "Recording Lense";
        FRecordingLense->Params[kGlobalX] = 500;
        FRecordingLense->Params[kLensF] = 200;
        FRecordingLense->Params[kLensDiameter] = 450;
        FFilm = std::make_unique<TFilm>(409, 20, 411, 80);
        FFilm->Name = "Film";
        FFilm->Params[kGlobalX] = 900;
        FFilm->Params[kFilmLength] = -1;
        FFilm->Params[kFilmNormalX] = -1;
        FShapeManeger->Add(FRecordingLense.get());
        FShapeManeger->Add(FFilm.get());
    }
    if (unit == 1) {
        // When there is no earlier trace, the cutoff's position slots keep the values its
        // constructor gave.
        if (!FCutoff) {
            // At the image of the light source from the last schematic trace.
            FCutoff = std::make_unique<TCutoff>(409, 20, 411, 80);
            FCutoff->Name = "Cutoff";
            if (FRayResult)
                for (int i = 0; i < 3; ++i) FCutoff->Params[kGlobalX + i] = FRayResult[i];
            FCutoff->Params[kCutoffDiameter] = 10;
        }
        FShapeManeger->Add(FCutoff.get());
    }

    // Every rebuild resets the view box to the fixed schematic box.
    FModelX0 = kModelX0;
    FModelY0 = kModelY0;
    FModelWidth = kModelWidth;
    FModelHeight = kModelHeight;
    DrawModel();
    // The flow plot is redrawn only when node values exist, so a rebuild before any run leaves it
    // alone.
    if (FRunControl.nodes.FNodeR && FRunControl.nodes.FNodeCount > 0) DrawExecute();

    cbIlluminatingUnit->setEditable(false);
    cbRecordingUnit->setEditable(false);
    if (frmProperty) frmProperty->ApplyValues();
}

// ---------------------------------------------------------------- world and image

void TfrmMain::WorldToImage(double x, double y, double& px, double& py) const {
    // The y term is flipped because image rows grow downward: with h = 200, y = 0 gives py = 200 -
    // 100 * 1 = 100, the middle row.
    const double w = ImageModel->width(), h = ImageModel->height();
    px = (x - FModelX0) * (w / FModelWidth);
    py = h - (y - FModelY0) * (h / FModelHeight);
}

void TfrmMain::ImageToWorld(double px, double py, double& x, double& y) const {
    const double w = ImageModel->width(), h = ImageModel->height();
    // The exact inverse of WorldToImage: it undoes the scale and the y flip.
    x = px / (w / FModelWidth) + FModelX0;
    y = (h - py) / (h / FModelHeight) + FModelY0;
}

void TfrmMain::PlaceShape(BaseShape* shape) {
    if (!shape) return;
    // The rectangle is recentred on the shape's world position and keeps its pixel size. With w =
    // 15 and px = 100.4, the edges are floor(93.4) = 93 and floor(108.4) = 108, still 15 wide; w -
    // w / 2 puts the odd pixel on the right.
    const int w = shape->Rect.Width(), h = shape->Rect.Height();
    double px, py;
    WorldToImage(shape->Params[kGlobalX], shape->Params[kGlobalY], px, py);
    shape->SetRect(PixelEdge(px - w / 2), PixelEdge(py - h / 2), PixelEdge(px + w - w / 2), PixelEdge(py + h - h / 2));
}

void TfrmMain::PlaceShapes() {
    if (!FShapeManeger) return;
    for (BaseShape* shape : FShapeManeger->ShapeList) PlaceShape(shape);
}

void TfrmMain::ShapeToWorld(BaseShape* shape) {
    if (!shape) return;
    const TRect& r = shape->Rect;
    // The rectangle's centre, rounded down by integer division, goes back to world units; this
    // lets a dragged shape keep its new place when PlaceShapes runs again.
    ImageToWorld(r.Left + r.Width() / 2, r.Top + r.Height() / 2, shape->Params[kGlobalX], shape->Params[kGlobalY]);
}

// ---------------------------------------------------------------- element tables and rays

int TfrmMain::FlattenShapes() {
    if (!FShapeManeger || !FElementPar || !FElementCode) return 0;
    // Shapes past FMaxElements are not written, and the returned count is capped the same way.
    const int count = std::min(FShapeManeger->Count(), FMaxElements);
    for (int e = 0; e < count; ++e) {
        const BaseShape* shape = FShapeManeger->ShapeList[e];
        // Each element has a row of FMaxPar slots: with FMaxPar = 10, element 2 starts at index
        // 20. Slots past a shape's ParamCount or CodeCount keep whatever they held before.
        const int row = e * FMaxPar;
        for (int p = 0; p < std::min(shape->ParamCount, FMaxPar); ++p) FElementPar[row + p] = shape->Params[p];
        for (int c = 0; c < std::min(shape->CodeCount, FMaxPar); ++c)
            FElementCode[row + c] = static_cast<int>(shape->Codes[c]);
    }
    return count;
}

void TfrmMain::TraceRays() {
    if (!FShapeManeger || !FElementPar || !FElementCode) return;
    if (FOpticsRealPar) FOpticsRealPar[0] = 0;
    // The schematic traces a single ray set; DrawRays reads only as many sets as this.
    FRaySetCount = 1;
    FElementCount = FlattenShapes();
    // The library is called only when at least one element was flattened and every array it fills
    // exists.
    if (FElementCount > 0 && FRayX && FRayY && FRayResult && FOpticsRealPar && FOpticsIntPar)
        TraceSchematic();
}

void TfrmMain::DrawRays() {
    if (!FRayX || !FRayY) return;
    BenchCanvas& canvas = ImageModel->Canvas;
    const int sets = std::min(FRaySetCount, FMaxRaySets);
    for (int i = 0; i < sets; ++i) {
        for (int j = 0; j < FMaxRays; ++j) {
            auto point = [&](int k) {
                // The arrays are laid out ray fastest, then point, then set. With FMaxRays = 20
                // and FMaxElements = 8, ray 3 at point 2 of set 0 is index 43, and set 1 starts at
                // 160.
                const int index = j + FMaxRays * (k + FMaxElements * i);
                double px, py;
                WorldToImage(FRayX[index], FRayY[index], px, py);
                return QPoint(Pixel(px), Pixel(py));
            };
            const QPoint start = point(0);
            canvas.MoveTo(start.x(), start.y());
            for (int k = 0; k < kRayPoints; ++k) {
                const QPoint p = point(k);
                canvas.LineTo(p.x(), p.y());
            }
        }
    }
}

void TfrmMain::DrawModel() {
    // Nothing is drawn while the bench panel is hidden. The rays are traced and drawn before the
    // shapes, so the shapes are painted over them.
    if (!FShapeManeger || !PanelBottom->isVisibleTo(this)) return;
    ImageModel->Canvas.Clear();
    PlaceShapes();
    TraceRays();
    DrawRays();
    FShapeManeger->DrawAll();
    ImageModel->update();
}

void TfrmMain::TabSheetModelResize() {
    PanelModel->move(cbIlluminatingUnit->x() + cbIlluminatingUnit->width() + 2, PanelModel->y());
    // The width is clamped at zero so a narrow page gives an empty image, not a negative size.
    const int width = std::max(0, PageOpticalModel->width() - cbIlluminatingUnit->x() - PanelModel->x() - 2);
    const int height = TabSheetModel->height() + 2;
    PanelModel->resize(width, height);
    ImageModel->setGeometry(0, 0, width, height);
    ImageModel->Canvas.Clear();
    // The canvas is resized to the control before drawing, because its size follows SetSize only.
    ImageModel->Canvas.SetSize(ImageModel->width(), ImageModel->height());
    DrawModel();
}

// ---------------------------------------------------------------- mouse

void TfrmMain::ImageModelMouseDown(Qt::MouseButton button, int x, int y) {
    if (!FShapeManeger) return;
    // When the selection changes, the model is drawn again and then repainted once more from the
    // rays already traced.
    if (FShapeManeger->SelectAt(x, y)) {
        DrawModel();
        ImageModel->Canvas.Clear();
        PlaceShapes();
        DrawRays();
        FShapeManeger->DrawAll();
        ImageModel->update();
    }
    // Any button other than the right one goes to the manager's own MouseDown; the right button
    // instead opens the property window.
    if (button != Qt::RightButton) {
        FShapeManeger->MouseDown(x, y);
        return;
    }
    if (!frmProperty) return;
    // The combo is emptied first, so it stays unselected when no shape has the focus.
    frmProperty->cbObjects->setCurrentIndex(-1);
    if (BaseShape* focus = FShapeManeger->Focus()) {
        frmProperty->show();
        const auto& list = FShapeManeger->ShapeList;
        auto it = std::find(list.begin(), list.end(), focus);
        if (it != list.end()) frmProperty->cbObjects->setCurrentIndex(static_cast<int>(it - list.begin()));
    }
    frmProperty->cbObjectsChange();
}

void TfrmMain::ImageModelMouseMove(Qt::MouseButtons, int x, int y) {
    if (!FShapeManeger) return;
    FShapeManeger->HoverAt(x, y);
    // The rest runs only when DragTo reports a move.
    if (!FShapeManeger->DragTo(x, y)) return;
    ImageModel->Canvas.Clear();
    // The dragged rectangle is turned into world coordinates before DrawModel, whose PlaceShapes
    // places every shape from its world position.
    ShapeToWorld(FShapeManeger->Focus());
    DrawModel();
    if (FRunControl.nodes.FNodeR && FRunControl.nodes.FNodeCount > 0) DrawExecute();
}

void TfrmMain::ImageModelMouseUp(Qt::MouseButton, int x, int y) {
    if (!FShapeManeger) return;
    FShapeManeger->MouseUp(x, y);
    update();
    ImageModel->update();
}

void TfrmMain::ObjectProperties1Click() {
    if (!frmProperty) return;
    frmProperty->show();
    // When no object is chosen, the placeholder asks for one.
    if (frmProperty->cbObjects->currentIndex() < 0)
        frmProperty->cbObjects->setPlaceholderText("Please select an Object!");
}

// ---------------------------------------------------------------- test-section picture

void TfrmMain::TimerSectionTimer() {
    // Nothing is shown, so nothing is loaded, while the bench panel is hidden.
    if (!FSection || !PanelBottom->isVisibleTo(this)) return;
    // The name is taken before the index advances, so the pictures are shown in the order 0, 1, 2.
    const std::string name = SectionPictureName(FSectionPicture);
    FSectionPicture = (FSectionPicture + 1) % kSectionPictures;
    try {
        FSection->LoadBitmap(name);
    } catch (const std::exception& e) {
        // An empty section where the picture is missing. Each file is
        // reported once, one message at a time: the timer runs on while a
        // message is up.
        FSection->Bitmap = QImage();
        // insert().second is true only the first time a name fails in this session.
        if (!FSectionErrorShown && FSectionPicturesReported.insert(name).second) {
            // The flag stays set for as long as the message box is open, so timer ticks during
            // that time show no second box.
            FSectionErrorShown = true;
            platform::ShowException(e);
            FSectionErrorShown = false;
        }
    }
    // The bench may have been rebuilt while a message was up.
    if (!FSection) return;
    // The focus frame is drawn after the picture so that the picture does not cover it.
    FSection->Draw();
    if (FSection->Focused) FSection->DrawFocus();
    ImageModel->update();
}

}  // namespace vorlantic
