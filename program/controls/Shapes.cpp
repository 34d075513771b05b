/*
 * Draws objects with fixed-function OpenGL. TGLObject links objects into a chain with IDs, and
 * StartDraw/EndDraw apply and undo each object's colour, translation, Z rotation and scale,
 * pushing its ID as a selection name in select mode. TGLQuadrilaterals renders a quad mesh read
 * through borrowed pointers (copies hold their own arrays): colour-filled cells, grid edges, node
 * vector arrows and contour lines cut from triangles, or in photo mode a sampled image. Buffers
 * and caches persist between draws, and each line layer chooses smoothing from the pixels it is
 * expected to cover.
 */
#include "controls/Shapes.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vorlantic {

// A series' lines are drawn straight from its storage as vertex pairs.
static_assert(sizeof(TLine) == 4 * sizeof(double));

// ---------------------------------------------------------------- TGLObject

void TGLObject::GetCenterCoords(float* xy) {
    // The base object has no extent, so its centre and bounds all sit at the origin;
    // TGLQuadrilaterals replaces these with its mesh or image bounds.
    xy[0] = 0;
    xy[1] = 0;
}

void TGLObject::GetMinCoords(float& x, float& y) { x = y = 0; }

void TGLObject::GetMaxCoords(float& x, float& y) { x = y = 0; }

// ConstructObject builds a fresh object of the derived kind, and only appearance is carried over
// here. The caller owns the returned object.
TGLObject* TGLObject::CreateCopy() {
    TGLObject* copy = ConstructObject();
    CopyAppearanceTo(*copy);
    return copy;
}

// TransX, TransY and the original position are not copied here; ConstructObject receives them
// instead.
void TGLObject::CopyAppearanceTo(TGLObject& copy) const {
    copy.ColorR = ColorR;
    copy.ColorG = ColorG;
    copy.ColorB = ColorB;
    copy.TransZ = TransZ;
    copy.RotZ = RotZ;
    copy.ScaleX = ScaleX;
    copy.ScaleY = ScaleY;
    copy.ScaleZ = ScaleZ;
}

// Walks to the end of the chain and numbers the new object one above the tail, so IDs rise by one
// along a chain built only through this call. Objects appended this way are later deleted by
// FreeLinkedObjects on the head.
TGLObject* TGLObject::AddObject(TGLObject* obj) {
    TGLObject* tail = this;
    while (tail->Next) tail = tail->Next;
    obj->ObjectID = tail->ObjectID + 1;
    tail->Next = obj;
    return obj;
}

// Deletes every object after this one but not this one. Next is cleared first, so the head is left
// as a chain of one.
void TGLObject::FreeLinkedObjects() {
    TGLObject* obj = Next;
    Next = nullptr;
    while (obj) {
        TGLObject* next = obj->Next;
        delete obj;
        obj = next;
    }
}

// A linear scan from this object onward, so objects before it are never found; returns nullptr
// when no ID matches.
TGLObject* TGLObject::GetObjectWithID(int id) {
    for (TGLObject* obj = this; obj; obj = obj->Next)
        if (obj->ObjectID == id) return obj;
    return nullptr;
}

// The lowest byte is red, the next green and the third blue, each scaled to 0..1: 0x0000FF gives
// red 1, green 0, blue 0.
void TGLObject::SetColor(int color) {
    ColorR = (color & 0xFF) / 255.0f;
    ColorG = ((color >> 8) & 0xFF) / 255.0f;
    ColorB = ((color >> 16) & 0xFF) / 255.0f;
}

// Sets both the current and the remembered position, so a later BackToOriginalXY returns here.
void TGLObject::SetOriginalXY(float x, float y) {
    TransX = OriginalX = x;
    TransY = OriginalY = y;
}

void TGLObject::BackToOriginalXY() {
    TransX = OriginalX;
    TransY = OriginalY;
}

void TGLObject::GetCenterXY(float& x, float& y) const {
    x = TransX;
    y = TransY;
}

// Rotation accumulates rather than being set, and a result above 360 is brought back once: 350 +
// 20 gives 10.
void TGLObject::SetRotationAlongAxisZ(float degrees) {
    RotZ += degrees;
    if (RotZ > 360) RotZ -= 360;
}

// With uniform set, ScaleY copies ScaleX after both increments, so dy has no effect. ScaleZ is
// always reset to 1.
void TGLObject::AddScale(float dx, float dy, bool uniform) {
    ScaleX += dx;
    ScaleY += dy;
    ScaleZ = 1;
    if (uniform) ScaleY = ScaleX;
}

void TGLObject::SetScale(float x, float y, bool uniform) {
    ScaleX = x;
    ScaleY = uniform ? x : y;
    ScaleZ = 1;
}

// Resets the transform only; colour and the original position are kept.
void TGLObject::Restore() {
    TransX = TransY = TransZ = 0;
    ScaleX = ScaleY = ScaleZ = 1;
    RotZ = 0;
}

// OpenGL applies the last call first, so a vertex is scaled, then rotated about Z, then
// translated. Each call must be matched by EndDraw with the same mode so the matrix and name
// stacks stay balanced.
void TGLObject::StartDraw(unsigned mode) {
    glColor3f(ColorR, ColorG, ColorB);
    if (mode == kSelectMode) glPushName(ObjectID);
    glPushMatrix();
    glTranslatef(TransX, TransY, TransZ);
    if (RotZ != 0) glRotatef(RotZ, 0, 0, 1);
    glScalef(ScaleX, ScaleY, ScaleZ);
}

// Undoes StartDraw in reverse order.
void TGLObject::EndDraw(unsigned mode) {
    glPopMatrix();
    if (mode == kSelectMode) glPopName();
}

namespace {

// An arrow from (x0, y0) to the tip (x1, y1) along one axis, with two head
// strokes back from the tip by `head` and `head` across.
void axisArrow(double x0, double y0, double x1, double y1, double head, bool alongX) {
    // Emits vertex pairs for GL_LINES, three segments in all, so it must run between
    // glBegin(GL_LINES) and glEnd. The x head strokes point back and up and back and down; the y
    // strokes point back to the right and to the left.
    glVertex2d(x0, y0);
    glVertex2d(x1, y1);
    if (alongX) {
        glVertex2d(x1, y1);
        glVertex2d(x1 - head, y1 + head);
        glVertex2d(x1, y1);
        glVertex2d(x1 - head, y1 - head);
    } else {
        glVertex2d(x1, y1);
        glVertex2d(x1 + head, y1 - head);
        glVertex2d(x1, y1);
        glVertex2d(x1 - head, y1 - head);
    }
}

}  // namespace

// Both axes are red and span -len to +len about the object's origin; the line width is reset to 1
// afterwards.
void TGLObject::DrawLocalAxis(double lenX, double lenY, double head, double lineWidth) {
    glLineWidth(static_cast<float>(lineWidth));
    glColor3f(1, 0, 0);
    glBegin(GL_LINES);
    axisArrow(-lenX, 0, lenX, 0, head, true);
    axisArrow(0, -lenY, 0, lenY, head, false);
    glEnd();
    glLineWidth(1);
}

void TGLObject::DrawLocalAxis(float minX, float minY, float maxX, float maxY, float head, float lineWidth) {
    double cx = 0.5 * (minX + maxX), cy = 0.5 * (minY + maxY);
    // Each half-axis is 0.6 of the box extent plus the head size: a box 0..10 with head 1 gives
    // 6.6, so the x axis runs from -1.6 to 11.6 about the centre 5.
    double hx = 0.6 * ((maxX - minX) + head), hy = 0.6 * ((maxY - minY) + head);
    glLineWidth(lineWidth);
    glBegin(GL_LINES);
    glColor3f(1, 0, 0);
    axisArrow(cx - hx, cy, cx + hx, cy, head, true);
    glColor3f(0, 1, 0);
    axisArrow(cx, cy - hy, cx, cy + hy, head, false);
    glEnd();
    glLineWidth(1);
}

// -------------------------------------------------------- TGLQuadrilaterals

namespace {

// The quad through nodes n of (X, Y), grown by `grow` along both diagonals so
// that neighbouring quads overlap; vertex(node, x, y) emits each corner.
template <class Vertex>
void grownQuad(const double* X, const double* Y, const int n[4], double grow, const Vertex& vertex) {
    // Opposite corners move apart by grow times their diagonal. The unit square
    // (0,0),(1,0),(1,1),(0,1) with grow 0.01 becomes
    // (-0.01,-0.01),(1.01,-0.01),(1.01,1.01),(-0.01,1.01), which closes the hairline seams between
    // neighbouring cells.
    double d02x = grow * (X[n[0]] - X[n[2]]), d02y = grow * (Y[n[0]] - Y[n[2]]);
    double d13x = grow * (X[n[1]] - X[n[3]]), d13y = grow * (Y[n[1]] - Y[n[3]]);
    vertex(n[0], X[n[0]] + d02x, Y[n[0]] + d02y);
    vertex(n[1], X[n[1]] + d13x, Y[n[1]] + d13y);
    vertex(n[2], X[n[2]] - d02x, Y[n[2]] - d02y);
    vertex(n[3], X[n[3]] - d13x, Y[n[3]] - d13y);
}

// Pixels per world unit of the drawing under way (model-view, projection and
// viewport): the longer of the images of a unit step in x and in y.
double PixelsPerUnit() {
    double mv[16], pr[16];
    GLint vp[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, mv);
    glGetDoublev(GL_PROJECTION_MATRIX, pr);
    glGetIntegerv(GL_VIEWPORT, vp);
    // Rows 0 and 1, columns 0 and 1 of pr mv (both column-major).
    auto m = [&](int row, int col) {
        double sum = 0;
        // Element (row, col) of a column-major matrix sits at index row + 4 col, so this sums row
        // of pr times column of mv.
        for (int k = 0; k < 4; ++k) sum += pr[row + 4 * k] * mv[k + 4 * col];
        return sum;
    };
    // Clip space spans 2 units across the viewport, so half the viewport size converts to pixels.
    // An orthographic view of 0..100 across 800 pixels gives 0.02 x 400 = 8 pixels per unit.
    const double hw = 0.5 * vp[2], hh = 0.5 * vp[3];
    return std::max(std::hypot(m(0, 0) * hw, m(1, 0) * hh), std::hypot(m(0, 1) * hw, m(1, 1) * hh));
}

// Line smoothing for one layer, and the state before it back afterwards.
// Smoothing is on while the layer's lines cover at most an eighth of the
// view's pixels: sparse lines show their steps. Denser lines merge into a
// texture where smoothing only blurs, and there it costs the most.
// Unsmoothed lines of one opaque colour cover their pixels whole: they are
// drawn without blending, which gives the same pixels for less work.
class LayerSmoothing {
public:
    explicit LayerSmoothing(double linePixels)
        : smooth_(glIsEnabled(GL_LINE_SMOOTH)), blend_(glIsEnabled(GL_BLEND)) {
        GLint vp[4];
        glGetIntegerv(GL_VIEWPORT, vp);
        // An 800 x 600 viewport switches smoothing on up to 60000 pixels of line.
        if (linePixels <= 0.125 * static_cast<double>(vp[2]) * vp[3]) {
            glEnable(GL_LINE_SMOOTH);
        } else {
            glDisable(GL_LINE_SMOOTH);
            glDisable(GL_BLEND);
        }
    }
    // The previous states are restored whichever branch the constructor took.
    ~LayerSmoothing() {
        Set(GL_LINE_SMOOTH, smooth_);
        Set(GL_BLEND, blend_);
    }
    LayerSmoothing(const LayerSmoothing&) = delete;
    LayerSmoothing& operator=(const LayerSmoothing&) = delete;

private:
    static void Set(GLenum cap, bool on) {
        if (on)
            glEnable(cap);
        else
            glDisable(cap);
    }
    bool smooth_, blend_;
};

// Blending off for a layer of opaque colours (alpha 1), and back on after it
// when it was on: source over destination gives the source there.
class OpaqueLayer {
public:
    OpaqueLayer() : blend_(glIsEnabled(GL_BLEND)) { glDisable(GL_BLEND); }
    ~OpaqueLayer() {
        if (blend_) glEnable(GL_BLEND);
    }
    OpaqueLayer(const OpaqueLayer&) = delete;
    OpaqueLayer& operator=(const OpaqueLayer&) = delete;

private:
    bool blend_;
};

}  // namespace

TGLQuadrilaterals::TGLQuadrilaterals(float x, float y) { SetOriginalXY(x, y); }

// CellNodes holds 1-based node numbers corner by corner: corner k of cell c is at c + k
// CellStride, and the result is 0-based. The range check runs only when QELTA_CHECK_BOUNDS is
// defined; otherwise the caller must keep c and the stored numbers in range.
int TGLQuadrilaterals::CellNode(int c, int k) const {
    int node = CellNodes[c + k * CellStride] - 1;
#ifdef QELTA_CHECK_BOUNDS
    if (c < 0 || c >= CellStride || node < 0 || node >= NodeCount) {
        std::fprintf(stderr, "Vorlantic: node %d of cell %d is %d, outside 1..%d\n", k, c, node + 1, NodeCount);
        std::abort();
    }
#endif
    return node;
}

// Only pointers are stored, so the caller's arrays must outlive every draw. CellStride and
// CellCount are set elsewhere.
void TGLQuadrilaterals::setVariables(const double* x, const double* y, int nodeCount, const int* cellNodes,
                                     const double* u, const double* v, const double* values) {
    NodeX = x;
    NodeY = y;
    NodeU = u;
    NodeV = v;
    CellNodes = cellNodes;
    Values = values;
    NodeCount = nodeCount;
    // Without values or nodes, ValueMin and ValueMax keep their previous contents.
    if (!values || nodeCount <= 0) return;
    ValueMin = ValueMax = values[0];
    for (int i = 1; i < nodeCount; ++i) {
        ValueMin = std::min(ValueMin, values[i]);
        ValueMax = std::max(ValueMax, values[i]);
    }
}

// Clears the geometry and counts while leaving U, V and Values; with NodeX null, Draw skips every
// mesh layer.
void TGLQuadrilaterals::DetachFlowData() {
    NodeX = nullptr;
    NodeY = nullptr;
    CellNodes = nullptr;
    NodeCount = 0;
    CellStride = 0;
    CellCount = 0;
}

// Photo mode reports the image box; otherwise node extremes are scanned each call, and with no
// mesh the bounds fall back to 0..1, giving centre (0.5, 0.5).
void TGLQuadrilaterals::GetMinCoords(float& x, float& y) {
    if (PhotoMode) {
        x = static_cast<float>(ImageX0);
        y = static_cast<float>(ImageY0);
    } else if (NodeX && NodeY && NodeCount > 0) {
        x = static_cast<float>(*std::min_element(NodeX, NodeX + NodeCount));
        y = static_cast<float>(*std::min_element(NodeY, NodeY + NodeCount));
    } else {
        x = y = 0;
    }
}

void TGLQuadrilaterals::GetMaxCoords(float& x, float& y) {
    if (PhotoMode) {
        x = static_cast<float>(ImageX1);
        y = static_cast<float>(ImageY1);
    } else if (NodeX && NodeY && NodeCount > 0) {
        x = static_cast<float>(*std::max_element(NodeX, NodeX + NodeCount));
        y = static_cast<float>(*std::max_element(NodeY, NodeY + NodeCount));
    } else {
        x = y = 1;
    }
}

void TGLQuadrilaterals::GetCenterCoords(float* xy) {
    float x0, y0, x1, y1;
    GetMinCoords(x0, y0);
    GetMaxCoords(x1, y1);
    xy[0] = 0.5f * (x0 + x1);
    xy[1] = 0.5f * (y0 + y1);
}

// The copy starts at this object's current position, which becomes its original position too.
TGLObject* TGLQuadrilaterals::ConstructObject() { return new TGLQuadrilaterals(TransX, TransY); }

// The copy owns its arrays in its own vectors, so it stays drawable after the source's arrays go
// away. Contour series are copied by value.
TGLObject* TGLQuadrilaterals::CreateCopy() {
    auto* copy = static_cast<TGLQuadrilaterals*>(TGLObject::CreateCopy());
    copy->NodeCount = NodeCount;
    copy->CellStride = CellStride;
    copy->CellCount = CellCount;
    copy->ValueMin = ValueMin;
    copy->ValueMax = ValueMax;
    copy->ValueMid = ValueMid;
    copy->ShowGrid = ShowGrid;
    copy->ShowContour = ShowContour;
    copy->ShowVector = ShowVector;
    copy->ShowContourLines = ShowContourLines;
    copy->ContourLineCount = ContourLineCount;
    copy->VectorScale = VectorScale;
    copy->PhotoMode = PhotoMode;
    copy->ImageRGB = ImageRGB;
    copy->ContourSeries = ContourSeries;
    // Each node array is NodeCount long; a null source stays null in the copy.
    auto own = [this](const double* from, std::vector<double>& store) -> const double* {
        if (!from) return nullptr;
        store.assign(from, from + NodeCount);
        return store.data();
    };
    copy->NodeX = own(NodeX, copy->copyX_);
    copy->NodeY = own(NodeY, copy->copyY_);
    copy->NodeU = own(NodeU, copy->copyU_);
    copy->NodeV = own(NodeV, copy->copyV_);
    copy->Values = own(Values, copy->copyValues_);
    if (CellNodes) {
        // The cell table has four columns of CellStride entries, corner-major as CellNode reads
        // it.
        copy->copyCells_.assign(CellNodes, CellNodes + 4 * static_cast<long>(CellStride));
        copy->CellNodes = copy->copyCells_.data();
    }
    return copy;
}

// Layers draw in order contour, grid, vectors, contour lines, each over the ones before.
void TGLQuadrilaterals::Draw(unsigned mode) {
    StartDraw(mode);
    if (NodeX && !PhotoMode) {
        if (ShowContour) DrawContour(Values);
        if (ShowGrid) DrawGrid();
        if (ShowVector) DrawVector();
        // A selection pass hits the lines of the last drawing: its projection
        // is the pick region's, and the lines are those on the screen.
        if (ShowContourLines) {
            if (mode == kSelectMode)
                DrawContourSeries();
            else
                DrawContourLines(Values);
        }
    }
    // In photo mode the image replaces the mesh layers; the grid still draws over it when mesh
    // coordinates are present.
    if (PhotoMode && ImageGridX && ImageGridY && Intensity && Image) {
        DrawGrayScale();
        if (ShowGrid) DrawGrid();
    }
    EndDraw(mode);
}

// The offset is added here, so the grid lines need no translation. The result tells DrawGrid
// whether the cached grid length is stale.
bool TGLQuadrilaterals::CollectNodePoints(const double* x, const double* y, int count) {
    const std::size_t size = 2 * static_cast<std::size_t>(std::max(count, 0));
    bool changed = nodeXY_.size() != size;
    nodeXY_.resize(size);
    for (int n = 0; n < count; ++n) {
        const float px = static_cast<float>(x[n] + OffsetX), py = static_cast<float>(y[n] + OffsetY);
        // Once a difference is found the comparison is skipped, but every point is still written.
        changed = changed || nodeXY_[2 * n] != px || nodeXY_[2 * n + 1] != py;
        nodeXY_[2 * n] = px;
        nodeXY_[2 * n + 1] = py;
    }
    return changed;
}

// Each corner takes the colour of its node value, and the colours blend across the cell, giving a
// smooth field. The buffers are members, so their storage is reused from one draw to the next.
void TGLQuadrilaterals::DrawContour(const double* values) {
    if (!values || !NodeX || !NodeY || !CellNodes || CellCount <= 0) return;
    double kUp, kDown, rgb[3];
    ColorScales(kUp, kDown);
    // 1 % along both diagonals, the factor in single precision.
    const double grow = 0.01f;
    // Four corners per cell, two floats of position and three of colour each.
    const std::size_t corners = 4 * static_cast<std::size_t>(CellCount);
    quadXY_.resize(2 * corners);
    quadRGB_.resize(3 * corners);
    float* xy = quadXY_.data();
    float* colour = quadRGB_.data();
    auto vertex = [&](int n, double x, double y) {
        getColor(values[n], kUp, kDown, rgb);
        *colour++ = static_cast<float>(rgb[0]);
        *colour++ = static_cast<float>(rgb[1]);
        *colour++ = static_cast<float>(rgb[2]);
        *xy++ = static_cast<float>(x + OffsetX);
        *xy++ = static_cast<float>(y + OffsetY);
    };
    for (int c = 0; c < CellCount; ++c) {
        const int n[4] = {CellNode(c, 0), CellNode(c, 1), CellNode(c, 2), CellNode(c, 3)};
        grownQuad(NodeX, NodeY, n, grow, vertex);
    }
    // Opaque colours drawn with blending off give the same pixels for less work; blending is
    // restored at the end of the function.
    OpaqueLayer opaque;
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, quadXY_.data());
    glColorPointer(3, GL_FLOAT, 0, quadRGB_.data());
    glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(corners));
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

// The cache stands only while the node count is unchanged and a snapshot of all four cell columns
// matches the current table.
bool TGLQuadrilaterals::GridEdgesStand() const {
    const std::size_t cells = static_cast<std::size_t>(std::max(CellCount, 0));
    if (edgeNodes_ != NodeCount || edgeCells_.size() != 4 * cells) return false;
    for (std::size_t k = 0; k < 4 && cells > 0; ++k) {
        const int* column = CellNodes + k * static_cast<std::size_t>(CellStride);
        if (std::memcmp(edgeCells_.data() + k * cells, column, cells * sizeof(int)) != 0) return false;
    }
    return true;
}

// Returns the number of unique edges and builds edgeIndex_ as node pairs for indexed GL_LINES.
// Edges are cached and rebuilt only when the cell table or node count changes.
int TGLQuadrilaterals::CollectGridEdges() {
    if (!CellNodes) {
        edgeIndex_.clear();
        edgeNodes_ = -1;
        return 0;
    }
    if (GridEdgesStand()) return static_cast<int>(edgeIndex_.size() / 2);
    // New edges make the cached total grid length stale.
    gridLength_ = -1;
    const int nodes = NodeCount;
    auto valid = [nodes](int n) { return n >= 0 && n < nodes; };
    // The edges a -> b leaving each node, grouped by a (counting sort):
    // edgeStart_[a] .. edgeStart_[a + 1] - 1 in edgeTarget_.
    edgeStart_.assign(static_cast<std::size_t>(nodes) + 1, 0);
    for (int c = 0; c < CellCount; ++c)
        for (int k = 0; k < 4; ++k) {
            const int a = CellNode(c, k), b = CellNode(c, (k + 1) % 4);
            if (valid(a) && valid(b) && a != b) ++edgeStart_[a];
        }
    // After the prefix sums edgeStart_[a] is the end of a's group; the decrementing fill below
    // moves each entry back to its start. Counts 2, 1, 3 give 2, 3, 6, and after the fill 0, 2, 3
    // with 6 at the end.
    for (int a = 1; a < nodes; ++a) edgeStart_[a] += edgeStart_[a - 1];
    const int total = nodes > 0 ? edgeStart_[nodes - 1] : 0;
    edgeStart_[nodes] = total;
    edgeTarget_.resize(static_cast<std::size_t>(total));
    for (int c = 0; c < CellCount; ++c)
        for (int k = 0; k < 4; ++k) {
            const int a = CellNode(c, k), b = CellNode(c, (k + 1) % 4);
            // Edges from a node to itself, as in a cell that repeats a node, are dropped.
            if (valid(a) && valid(b) && a != b) edgeTarget_[--edgeStart_[a]] = b;
        }
    auto runs = [this](int from, int to) {
        for (int i = edgeStart_[from]; i < edgeStart_[from + 1]; ++i)
            if (edgeTarget_[i] == to) return true;
        return false;
    };
    edgeIndex_.clear();
    for (int a = 0; a < nodes; ++a)
        for (int i = edgeStart_[a]; i < edgeStart_[a + 1]; ++i) {
            const int b = edgeTarget_[i];
            // An edge shared by two cells usually appears once in each direction; keeping only a <
            // b for such pairs, and any edge whose reverse is absent, draws it once.
            if (a < b || !runs(b, a)) {
                edgeIndex_.push_back(static_cast<unsigned>(a));
                edgeIndex_.push_back(static_cast<unsigned>(b));
            }
        }
    // The snapshot compared by GridEdgesStand on the next call.
    const std::size_t cells = static_cast<std::size_t>(std::max(CellCount, 0));
    edgeCells_.resize(4 * cells);
    for (int k = 0; k < 4; ++k)
        std::copy_n(CellNodes + static_cast<std::size_t>(k) * CellStride, cells, edgeCells_.data() + k * cells);
    edgeNodes_ = nodes;
    return static_cast<int>(edgeIndex_.size() / 2);
}

void TGLQuadrilaterals::DrawGrid() {
    if (!NodeX || !NodeY || !CellNodes) return;
    const int edges = CollectGridEdges();
    if (edges == 0) return;
    // Refreshes the points and drops the cached length if any point moved.
    if (CollectNodePoints(NodeX, NodeY, NodeCount)) gridLength_ = -1;
    if (gridLength_ < 0) {
        double length = 0;
        for (int i = 0; i < edges; ++i) {
            const float* a = &nodeXY_[2 * edgeIndex_[2 * i]];
            const float* b = &nodeXY_[2 * edgeIndex_[2 * i + 1]];
            length += std::hypot(static_cast<double>(b[0] - a[0]), static_cast<double>(b[1] - a[1]));
        }
        gridLength_ = length;
    }
    // The total length in world units times pixels per unit estimates the pixels covered, which
    // decides smoothing.
    LayerSmoothing smoothing(gridLength_ * PixelsPerUnit());
    glColor3f(0, 0, 0);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, nodeXY_.data());
    // Two indices per edge into nodeXY_, drawn black.
    glDrawElements(GL_LINES, 2 * edges, GL_UNSIGNED_INT, edgeIndex_.data());
    glDisableClientState(GL_VERTEX_ARRAY);
}

// nodeSeen_ ensures each node gets one arrow even when several cells share it. Arrows are rebuilt
// on every draw.
void TGLQuadrilaterals::DrawVector() {
    if (!NodeX || !NodeY || !NodeU || !NodeV || !CellNodes) return;
    // One arrow at each corner node, however many cells share it.
    nodeSeen_.assign(static_cast<std::size_t>(std::max(NodeCount, 0)), 0);
    arrowXY_.clear();
    double length = 0;
    auto line = [this](double x0, double y0, double x1, double y1) {
        arrowXY_.push_back(static_cast<float>(x0 + OffsetX));
        arrowXY_.push_back(static_cast<float>(y0 + OffsetY));
        arrowXY_.push_back(static_cast<float>(x1 + OffsetX));
        arrowXY_.push_back(static_cast<float>(y1 + OffsetY));
    };
    for (int c = 0; c < CellCount; ++c) {
        for (int k = 0; k < 4; ++k) {
            const int n = CellNode(c, k);
            if (n < 0 || n >= NodeCount || nodeSeen_[n]) continue;
            nodeSeen_[n] = 1;
            // Shaft (a, b) = VectorScale (u, v); head strokes to 0.8 (a, b) +- 0.3 (b, -a).
            double x = NodeX[n], y = NodeY[n];
            // With u = 1, v = 0 and VectorScale 2 the shaft runs from (x, y) to (x + 2, y), and
            // the head strokes end at (x + 1.6, y - 0.6) and (x + 1.6, y + 0.6).
            double a = NodeU[n] * VectorScale, b = NodeV[n] * VectorScale;
            line(x, y, x + a, y + b);
            line(x + a, y + b, x + 0.8 * a + 0.3 * b, y + 0.8 * b - 0.3 * a);
            line(x + a, y + b, x + 0.8 * a - 0.3 * b, y + 0.8 * b + 0.3 * a);
            // The shaft and two strokes of sqrt(0.13) of its length.
            length += 1.72 * std::hypot(a, b);
        }
    }
    if (arrowXY_.empty()) return;
    LayerSmoothing smoothing(length * PixelsPerUnit());
    glColor3f(0, 1, 0);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, arrowXY_.data());
    glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(arrowXY_.size() / 2));
    glDisableClientState(GL_VERTEX_ARRAY);
}

// Returns where the level crosses edge a-b by linear interpolation: fa = 1, fb = 3 and level 2
// give t = 0.5, the midpoint.
TLineCut TGLQuadrilaterals::LineCut(double xa, double ya, double fa, double xb, double yb, double fb,
                                    double level) {
    double da = fa - level, db = fb - level;
    TLineCut cut;
    // da db <= 0 by signs, so that tiny differences cannot underflow to 0.
    bool opposite = (da <= 0 && db >= 0) || (da >= 0 && db <= 0);
    // A vertex exactly at the level is cut only by the edge ending there (t = 1), never by the
    // edge leaving it, so going round a triangle it yields one point, not two.
    if (opposite && da != 0) {
        double t = std::fabs(da) / (std::fabs(da) + std::fabs(db));
        cut.X = xa + t * (xb - xa);
        cut.Y = ya + t * (yb - ya);
        cut.Cut = true;
    }
    return cut;
}

// CutTriangle calls this with each edge in turn as a, so the segment joins the two cut edges
// opposite the one that is not cut.
void TGLQuadrilaterals::AddLine(const TLineCut& a, const TLineCut& b, const TLineCut& c, int level) {
    if (!a.Cut && b.Cut && c.Cut) ContourSeries[level].Lines.push_back(TLine{b.X, b.Y, c.X, c.Y});
}

// Levels are assumed evenly spaced from ValueMin, so division gives a first guess that the walks
// below correct. With ValueMin 0, ValueMax 10 and 11 levels, fmin 2.5 and fmax 4.2 guess 2 and 5
// and settle on 3 and 4. first > last means no level falls in the span.
void TGLQuadrilaterals::CandidateLevels(double fmin, double fmax, int& first, int& last) const {
    int n = static_cast<int>(ContourSeries.size());
    first = 0;
    last = n - 1;
    // When the step is zero, infinite or not a number, the guess stays at the full range and only
    // the walks narrow it.
    double step = (ValueMax - ValueMin) / (n - 1);
    if (step > 0 && std::isfinite(step)) {
        first = static_cast<int>(std::clamp(std::floor((fmin - ValueMin) / step), 0.0, n - 1.0));
        last = static_cast<int>(std::clamp(std::ceil((fmax - ValueMin) / step), 0.0, n - 1.0));
    }
    // Settle on the levels themselves: exactly those in [fmin, fmax].
    while (first > 0 && ContourSeries[first - 1].Level >= fmin) --first;
    while (first < n && ContourSeries[first].Level < fmin) ++first;
    while (last < n - 1 && ContourSeries[last + 1].Level <= fmax) ++last;
    while (last >= 0 && ContourSeries[last].Level > fmax) --last;
}

void TGLQuadrilaterals::CutTriangle(int a, int b, int c, const double* values, int firstLevel, int lastLevel,
                                    int stride) {
    double xa = NodeX[a], ya = NodeY[a], fa = values[a];
    double xb = NodeX[b], yb = NodeY[b], fb = values[b];
    double xc = NodeX[c], yc = NodeY[c], fc = values[c];
    // Stride thins the levels; each one that runs through the triangle contributes one segment.
    for (int j = firstLevel; j <= lastLevel; j += stride) {
        double level = ContourSeries[j].Level;
        TLineCut e1 = LineCut(xa, ya, fa, xb, yb, fb, level);
        TLineCut e2 = LineCut(xb, yb, fb, xc, yc, fc, level);
        TLineCut e3 = LineCut(xc, yc, fc, xa, ya, fa, level);
        AddLine(e1, e2, e3, j);
        AddLine(e2, e3, e1, j);
        AddLine(e3, e1, e2, j);
    }
}

// Levels run evenly from ValueMin to ValueMax inclusive. Each quad is split along its 0-2 diagonal
// into two triangles whose segments are appended to their level's series.
void TGLQuadrilaterals::ComputeContourLines(const double* values, double pixelsPerUnit) {
    int n = ContourLevels();
    // The series keep their storage from one drawing to the next.
    ContourSeries.resize(n);
    for (int j = 0; j < n; ++j) {
        // With 11 levels between 0 and 10 the levels are 0, 1, ..., 10.
        ContourSeries[j].Level = ValueMin + j * (ValueMax - ValueMin) / (n - 1);
        ContourSeries[j].Lines.clear();
    }
    if (!values || !NodeX || !NodeY || !CellNodes) return;
    for (int c = 0; c < CellCount; ++c) {
        int p[4] = {CellNode(c, 0), CellNode(c, 1), CellNode(c, 2), CellNode(c, 3)};
        const int tri[2][3] = {{p[0], p[1], p[2]}, {p[0], p[2], p[3]}};
        for (const auto& t : tri) {
            double f0 = values[t[0]], f1 = values[t[1]], f2 = values[t[2]];
            double fmin = std::min({f0, f1, f2}), fmax = std::max({f0, f1, f2});
            // A value that is not a number cuts no edge it belongs to.
            if (std::isnan(f0) || std::isnan(f1) || std::isnan(f2)) continue;
            int first, last;
            CandidateLevels(fmin, fmax, first, last);
            if (first > last) continue;
            int stride = 1;
            if (pixelsPerUnit > 0) {
                const double dx = std::max({NodeX[t[0]], NodeX[t[1]], NodeX[t[2]]}) -
                                  std::min({NodeX[t[0]], NodeX[t[1]], NodeX[t[2]]});
                const double dy = std::max({NodeY[t[0]], NodeY[t[1]], NodeY[t[2]]}) -
                                  std::min({NodeY[t[0]], NodeY[t[1]], NodeY[t[2]]});
                // When more levels cross a triangle than it spans in pixels, the stride doubles
                // until they fit: 20 levels over 3 pixels need 6.67 and get stride 8.
                const double pixels = std::max(1.0, std::ceil(std::max(dx, dy) * pixelsPerUnit));
                const double needed = (last - first + 1) / pixels;
                while (stride < needed && stride < n) stride *= 2;
            }
            // The first level used is rounded up to a multiple of the stride, so neighbouring
            // triangles with the same stride choose the same levels and their lines join: first 5
            // with stride 8 starts at 8.
            const int from = (first + stride - 1) / stride * stride;
            if (from <= last) CutTriangle(t[0], t[1], t[2], values, from, last, stride);
        }
    }
}

// Lines are recomputed on every normal draw, so thinning follows the current zoom.
void TGLQuadrilaterals::DrawContourLines(const double* values) {
    ComputeContourLines(values, PixelsPerUnit());
    DrawContourSeries();
}

// Draws the stored series without recomputing them, which is all a selection pass uses.
void TGLQuadrilaterals::DrawContourSeries() {
    double kUp, kDown, rgb[3];
    ColorScales(kUp, kDown);
    double length = 0;
    for (const TContourSerie& serie : ContourSeries)
        for (const TLine& l : serie.Lines) length += std::hypot(l.X2 - l.X1, l.Y2 - l.Y1);
    LayerSmoothing smoothing(length * PixelsPerUnit());
    glPushMatrix();
    // Series are stored without the offset, so it is applied by translation; a translation does
    // not change the lengths used for smoothing.
    glTranslated(OffsetX, OffsetY, 0);
    glEnableClientState(GL_VERTEX_ARRAY);
    for (const TContourSerie& serie : ContourSeries) {
        if (serie.Lines.empty()) continue;
        getColor(serie.Level, kUp, kDown, rgb);
        glColor3dv(rgb);
        // X1, Y1, X2, Y2 of each line: two vertices of two doubles.
        glVertexPointer(2, GL_DOUBLE, 0, serie.Lines.data());
        glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(2 * serie.Lines.size()));
    }
    glDisableClientState(GL_VERTEX_ARRAY);
    glPopMatrix();
}

// Image samples lie on a regular (ImageNx + 1) x (ImageNy + 1) lattice stored row by row, one
// double per node, or three in RGB mode.
void TGLQuadrilaterals::DrawGrayScale() {
    if (!Image || ImageNx <= 0 || ImageNy <= 0) return;
    double dx = (ImageX1 - ImageX0) / ImageNx, dy = (ImageY1 - ImageY0) / ImageNy;
    auto corner = [this](long node, double x, double y) {
        if (ImageRGB)
            glColor3d(Image[3 * node], Image[3 * node + 1], Image[3 * node + 2]);
        else
            glColor3d(Image[node], Image[node], Image[node]);
        glVertex2d(x + OffsetX, y + OffsetY);
    };
    OpaqueLayer opaque;
    glBegin(GL_QUADS);
    for (int j = 0; j < ImageNy; ++j) {
        double y0 = ImageY0 + j * dy;
        for (int i = 0; i < ImageNx; ++i) {
            // With ImageNx = 2 a row holds 3 nodes, so cell (0, 0) has corners 0, 1, 4 and 3 in
            // counter-clockwise order.
            long n = static_cast<long>(ImageNx + 1) * j + i;
            double x0 = ImageX0 + i * dx;
            corner(n, x0, y0);
            corner(n + 1, x0 + dx, y0);
            corner(n + ImageNx + 2, x0 + dx, y0 + dy);
            corner(n + ImageNx + 1, x0, y0 + dy);
        }
    }
    glEnd();
}

// Draws Intensity over the image grid's cells with alpha 0.5; blending is left as it stands, so
// the alpha shows only when it is already on.
void TGLQuadrilaterals::DrawGrayScaleV1() {
    if (!ImageGridX || !ImageGridY || !Intensity || !CellNodes) return;
    const double grow = 0.0001;
    auto vertex = [this](int n, double x, double y) {
        // A grow of 0.0001 only closes seams between cells.
        glColor4d(Intensity[n], Intensity[n], Intensity[n], 0.5);
        glVertex2d(x + OffsetX, y + OffsetY);
    };
    glBegin(GL_QUADS);
    for (int c = 0; c < CellCount; ++c) {
        const int n[4] = {CellNode(c, 0), CellNode(c, 1), CellNode(c, 2), CellNode(c, 3)};
        grownQuad(ImageGridX, ImageGridY, n, grow, vertex);
    }
    glEnd();
}

}  // namespace vorlantic
