/*
 * An OpenGL plot widget. A native QWindow inside a window container carries a
 * compatibility-profile context, made on the first show or resize with a size. Each frame clears,
 * applies the view's translation, scale and rotations to a linked list of drawable objects, then
 * draws the case schematic, the axis arrows and the colour legend as overlays sized from the
 * visible window. The world window is fitted to the client's aspect into the view window and an
 * orthographic matrix, which zoom, pan, picking and the overlays all reuse. Pointer input reaches
 * the widget through the surface and drives a rubber-band zoom, selection-mode picking and drags.
 * A failed frame is cleared and reported once, until a frame succeeds.
 */
#include "controls/MyOpenGL.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QExposeEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QPainter>
#include <QRegion>
#include <QSurfaceFormat>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <numbers>
#include <stdexcept>

#include "platform/Errors.h"
#include "platform/FloatText.h"
#include "platform/MessageBoxes.h"

namespace vorlantic {

namespace {

// Room in the selection buffer. Each hit record takes at least three entries, so at most 512 / 3
// records fit, which sizes ChooseHit's list of names.
constexpr int kSelectBufferSize = 512;
// DrawGLText calls list FontListBase + byte for each Latin-1 byte, so there is one list for each
// byte value.
constexpr int kFontLists = 256;  // glyphs 0..254 and an empty list for 255

// Column-major 4x4 identity: the diagonal is at indices 0, 5, 10 and 15.
void identity(double m[16]) {
    std::fill(m, m + 16, 0.0);
    m[0] = m[5] = m[10] = m[15] = 1;
}

// Orthographic projection onto the box, column-major as OpenGL keeps it.
void ortho(double m[16], double l, double r, double b, double t, double n, double f) {
    std::fill(m, m + 16, 0.0);
    m[0] = 2 / (r - l);
    m[5] = 2 / (t - b);
    // Negative, as in glOrtho: eye depth -n maps to -1 and -f maps to +1. The view uses n = -Depth
    // and f = Depth.
    m[10] = -2 / (f - n);
    m[12] = -(r + l) / (r - l);
    m[13] = -(t + b) / (t - b);
    m[14] = -(f + n) / (f - n);
    m[15] = 1;
}

// Emits two vertices only, so callers wrap it in glBegin(GL_LINES) and glEnd.
void line(double x0, double y0, double x1, double y1) {
    glVertex2d(x0, y0);
    glVertex2d(x1, y1);
}

}  // namespace

// The native window the view draws into. Pointer input goes on to the view,
// at the same positions: the window fills it.
class TPlotSurface : public QWindow {
public:
    // An OpenGL surface type, so that MakeContext can make a QOpenGLContext current on this
    // window.
    explicit TPlotSurface(TMyOpenGL* view) : view_(view) { setSurfaceType(QSurface::OpenGLSurface); }

protected:
    // Draws straight away rather than through update(), because the native window's pixels come
    // only from the context's swap.
    void exposeEvent(QExposeEvent*) override {
        if (isExposed()) view_->DrawFrame();
    }
    bool event(QEvent* event) override {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::MouseMove:
            case QEvent::Wheel:
            case QEvent::Enter:
            case QEvent::Leave:
                // The same event object goes to the view and is then marked handled here. Its
                // positions stay valid because resizeEvent makes the container fill the view.
                QCoreApplication::sendEvent(view_, event);
                return true;
            default:
                return QWindow::event(event);
        }
    }

private:
    TMyOpenGL* view_;
};

// The zoom band: a native window above the plot's, its frame alone, so that
// the plot shows through.
class TBandFrame : public QWidget {
public:
    // A native window of its own lets the band stack above the plot's native window. Keeping its
    // ancestors non-native leaves the container alone. Mouse transparency lets presses and moves
    // fall through to the surface below.
    explicit TBandFrame(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_DontCreateNativeAncestors);
        setAttribute(Qt::WA_NativeWindow);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Highlight));
    }
    void resizeEvent(QResizeEvent*) override {
        constexpr int line = 2;
        // The mask is the rectangle less its 2-pixel inset, so only a 2-pixel ring of the
        // highlight fill shows and the plot stays visible inside it.
        setMask(QRegion(rect()) - QRegion(rect().adjusted(line, line, -line, -line)));
    }
};

TMyOpenGL::TMyOpenGL(QWidget* parent) : QWidget(parent) {
    // Immediate mode, matrix stack, stipple and selection need the
    // compatibility profile; no alpha in the picture, 16 depth bits.
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(2, 1);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setDepthBufferSize(16);
    format.setAlphaBufferSize(0);
    // The container takes ownership of the surface window, which is a Qt rule for
    // createWindowContainer.
    surface_ = new TPlotSurface(this);
    surface_->setFormat(format);
    container_ = QWidget::createWindowContainer(surface_, this);
    container_->setFocusPolicy(Qt::NoFocus);
    // The view paints nothing of its own: its window covers it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    // Tracking reports moves with no button held, so the pointer's coordinates text keeps
    // updating.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // Identity matrices until the first fit, so UnProjectBand and the overlays have defined inputs
    // before any frame.
    identity(ModelMatrix);
    identity(ProjMatrix);
    UpdateAxisGeometry();
}

TMyOpenGL::~TMyOpenGL() {
    // Objects go first. Deleting the font lists needs the context current, and makeCurrent only
    // makes it current when it already exists.
    DeleteAll();
    if (context_) {
        if (makeCurrent()) DeleteGLFont();
        doneCurrent();
        delete context_;
        context_ = nullptr;
    }
}

double TMyOpenGL::DevicePixelRatio() const { return devicePixelRatioF(); }

// ------------------------------------------------------------ context

bool TMyOpenGL::isValid() const { return context_ != nullptr; }

// Returns whether the context is current. The first success creates it and then runs the one-time
// set-up in order: default state, font lists, then the OnInitRC signal. A failure sets
// contextFailed_, so later calls return false at once without retrying.
bool TMyOpenGL::MakeContext() {
    if (context_) return context_->makeCurrent(surface_);
    if (contextFailed_) return false;
    // A context can only be made current on a window that has a native handle.
    if (!surface_->handle()) surface_->create();
    auto context = std::make_unique<QOpenGLContext>();
    context->setFormat(surface_->requestedFormat());
    if (!surface_->handle() || !context->create() || !context->makeCurrent(surface_)) {
        contextFailed_ = true;
        return false;
    }
    // Ownership moves to the raw pointer, which the destructor deletes.
    context_ = context.release();
    defaultInitRC();
    SetDefaultGLFont();
    emit OnInitRC();
    return true;
}

bool TMyOpenGL::makeCurrent() { return MakeContext(); }

void TMyOpenGL::doneCurrent() {
    if (context_) context_->doneCurrent();
}

// Nothing is drawn while the surface is hidden or no context can be made. Otherwise the frame goes
// to the back buffer and is swapped in, and frameSwapped follows.
void TMyOpenGL::DrawFrame() {
    if (!surface_->isExposed() || !MakeContext()) return;
    RenderGuarded(kRenderMode);
    context_->swapBuffers(surface_);
    emit frameSwapped();
}

QImage TMyOpenGL::grabFramebuffer() {
    if (!MakeContext()) return {};
    const double dpr = DevicePixelRatio();
    QSize pixels(static_cast<int>(std::lround(width() * dpr)), static_cast<int>(std::lround(height() * dpr)));
    QOpenGLFramebufferObjectFormat format;
    format.setAttachment(QOpenGLFramebufferObject::Depth);
    format.setInternalTextureFormat(GL_RGB8);
    QOpenGLFramebufferObject target(pixels.expandedTo(QSize(1, 1)), format);
    if (!target.bind()) return {};
    RenderGuarded(kRenderMode);
    QImage image = target.toImage();
    target.release();
    image.setDevicePixelRatio(dpr);
    return image;
}

// The container covers the widget, so a paint request is served by drawing the surface.
void TMyOpenGL::paintEvent(QPaintEvent*) { DrawFrame(); }

bool TMyOpenGL::event(QEvent* event) {
    bool handled = QWidget::event(event);
    // The surface window lies over the widget and shows its own cursor, so the widget's cursor is
    // copied to it.
    if (event->type() == QEvent::CursorChange) surface_->setCursor(cursor());
    // The context is made when the widget is first shown with a size; still
    // none after that: no pixel format with the features above.
    bool made = event->type() == QEvent::Show || event->type() == QEvent::Resize;
    // A context is tried only when the widget is visible, non-empty and its top-level window has a
    // native handle. Once made, MakeContext just makes it current.
    if (made && isVisible() && !size().isEmpty() && window()->windowHandle()) MakeContext();
    // Reported once, through contextReported_, and only after an attempt in which no context could
    // be made.
    if (made && !contextReported_ && !isValid() && isVisible() && !size().isEmpty() && window()->windowHandle()) {
        contextReported_ = true;
        // Shown once the show or resize event is done, outside its handling.
        QTimer::singleShot(0, this, [this] {
            platform::MessageBox("ChoosePixelFormat failed", "Error", platform::MsgButtons::Ok,
                                 platform::MsgIcon::Error, this);
        });
    }
    return handled;
}

// Additive blending to start with. Every frame switches to alpha blending through
// EnableLineSmoothing. Depth testing is off, so the 2D plot shows in drawing order.
void TMyOpenGL::defaultInitRC() {
    glClearColor(ClearR, ClearG, ClearB, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glEnable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glFlush();
}

// Renders one character with antialiasing off and packs it into the 1-bit, bottom-up layout that
// glBitmap reads. Control codes below 32, and glyphs with no ink, return only their advance and
// empty Bits.
TGlyphBitmap TMyOpenGL::RenderGlyph(const QFont& font, int code) {
    TGlyphBitmap glyph;
    QFont sharp(font);
    sharp.setStyleStrategy(QFont::NoAntialias);
    QFontMetrics fm(sharp);
    QString text(QChar(static_cast<char16_t>(code)));
    glyph.Advance = static_cast<float>(fm.horizontalAdvance(text));
    QRect box = fm.boundingRect(text);
    if (code < 32 || box.isEmpty()) return glyph;

    // The cell from the left of the pen (or the ink) to the advance (or the
    // ink), from the ascent (or the ink) down to the descent (or the ink).
    int left = std::min(0, box.left());
    int right = std::max(static_cast<int>(glyph.Advance), box.right() + 1);
    int top = std::min(-fm.ascent(), box.top());
    int bottom = std::max(fm.descent(), box.bottom() + 1);
    glyph.Width = right - left;
    glyph.Height = bottom - top;
    glyph.XOrig = static_cast<float>(-left);
    glyph.YOrig = static_cast<float>(bottom);

    QImage image(glyph.Width, glyph.Height, QImage::Format_Grayscale8);
    image.fill(0);
    {
        QPainter painter(&image);
        painter.setFont(sharp);
        painter.setPen(Qt::white);
        // The pen sits at (-left, -top), so the base line falls on image row -top, which is 10 in
        // the example.
        painter.drawText(-left, -top, text);
    }
    // Rows are padded to whole bytes (8 pixels take 1 byte, 9 take 2), which matches the unpack
    // alignment of 1 set while the lists are compiled.
    int rowBytes = (glyph.Width + 7) / 8;
    glyph.Bits.assign(static_cast<std::size_t>(rowBytes) * glyph.Height, 0);
    for (int row = 0; row < glyph.Height; ++row) {
        // Bitmap row 0 is the bottom, and QImage row 0 is the top, so the rows are flipped.
        const uchar* line = image.constScanLine(glyph.Height - 1 - row);
        for (int x = 0; x < glyph.Width; ++x)
            if (line[x] > 127) glyph.Bits[row * rowBytes + x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
    }
    return glyph;
}

// Needs a current context. When glGenLists returns 0, no lists are made and DrawGLText draws
// nothing.
void TMyOpenGL::SetDefaultGLFont() {
    DeleteGLFont();
    FontListBase = glGenLists(kFontLists);
    if (!FontListBase) return;
    // The caller's unpack alignment is saved and restored, because the glyph rows here are packed
    // to single bytes.
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const unsigned char blank = 0;
    for (int code = 0; code < kFontLists - 1; ++code) {
        TGlyphBitmap g = RenderGlyph(font(), code);
        glNewList(FontListBase + code, GL_COMPILE);
        // A glyph without ink (a blank) as one clear pixel, so that its
        // advance is kept.
        if (g.Bits.empty())
            glBitmap(1, 1, 0, 0, g.Advance, 0, &blank);
        else
            glBitmap(g.Width, g.Height, g.XOrig, g.YOrig, g.Advance, 0, g.Bits.data());
        glEndList();
    }
    // List 255 is left empty, so byte 255 draws nothing and moves the raster position by nothing.
    glNewList(FontListBase + kFontLists - 1, GL_COMPILE);
    glEndList();
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
}

void TMyOpenGL::DeleteGLFont() {
    if (FontListBase) glDeleteLists(FontListBase, kFontLists);
    FontListBase = 0;
}

// The text starts at world point (x, y) under the matrices currently loaded, and each glyph's
// advance moves the raster position on.
void TMyOpenGL::DrawGLText(const QString& text, double x, double y) {
    if (!FontListBase) return;
    QByteArray bytes = text.toLatin1();
    glRasterPos2d(x, y);
    glListBase(FontListBase);
    glCallLists(static_cast<GLsizei>(bytes.size()), GL_UNSIGNED_BYTE, bytes.constData());
}

// Alpha blending is needed for smoothed lines. It replaces the additive blend of defaultInitRC for
// the rest of the frame.
void TMyOpenGL::EnableLineSmoothing() {
    glEnable(GL_LINE_SMOOTH);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
}

void TMyOpenGL::SetBackColor(const QColor& color) {
    BackColor = color;
    // Channels scaled to 0..1, for example 255 to 1.0 and 128 to about 0.502. They take effect at
    // the next clear.
    ClearR = static_cast<float>(color.red() / 255.0);
    ClearG = static_cast<float>(color.green() / 255.0);
    ClearB = static_cast<float>(color.blue() / 255.0);
    update();
}

void TMyOpenGL::setBackColor(int color) {
    // The integer is read with red in its lowest byte, then green, then blue. For example,
    // 0x0000FF gives red 1, green 0, blue 0. Only the clear colour changes, and it is used at the
    // next frame's clear.
    ClearR = static_cast<float>((color & 0xFF) / 255.0);
    ClearG = static_cast<float>(((color >> 8) & 0xFF) / 255.0);
    ClearB = static_cast<float>(((color >> 16) & 0xFF) / 255.0);
}

void TMyOpenGL::SetText(const QString& text) {
    // TextChanged is sent only when the text really changes, so repeated moves over one point emit
    // nothing.
    if (text == Text) return;
    Text = text;
    emit TextChanged(Text);
}

// ------------------------------------------------------------ view fit

TViewWindow TMyOpenGL::FitWorldWindow(const TWorldWindow& world, int w, int h) {
    // Widen the shorter side about the window's centre to the client's
    // aspect a = h / w.
    double a = static_cast<double>(h) / w;
    double dx = world.X1 - world.X0, dy = world.Y1 - world.Y0;
    TViewWindow v;
    // Example: world 0..4 by 0..1 in a 200 x 100 client gives a = 0.5. Since dy / dx = 0.25 < a,
    // the y range is widened about 0.5 by 4 x 0.5 / 2 = 1, giving -0.5..1.5.
    if (dy / dx >= a) {
        double cx = 0.5 * (world.X0 + world.X1);
        v.XMin = cx - dy / (2 * a);
        v.XMax = cx + dy / (2 * a);
        v.YMin = world.Y0;
        v.YMax = world.Y1;
    } else {
        double cy = 0.5 * (world.Y0 + world.Y1);
        v.XMin = world.X0;
        v.XMax = world.X1;
        v.YMin = cy - dx * a / 2;
        v.YMax = cy + dx * a / 2;
    }
    return v;
}

void TMyOpenGL::UpdateViewWindow() {
    int w = width(), h = height();
    // An empty client has no aspect and keeps the previous projection.
    if (w == 0 || h == 0) return;
    double dx = WorldX1 - WorldX0, dy = WorldY1 - WorldY0;
    // A degenerate window keeps the previous projection, as a zero client does.
    if (!std::isfinite(dx) || !std::isfinite(dy) || dx == 0 || dy == 0 || Depth == 0) return;
    TViewWindow v = FitWorldWindow(TWorldWindow{WorldX0, WorldX1, WorldY0, WorldY1, Depth}, w, h);
    ViewXMin = v.XMin;
    ViewXMax = v.XMax;
    ViewYMin = v.YMin;
    ViewYMax = v.YMax;
    double dpr = DevicePixelRatio();
    Viewport[0] = Viewport[1] = 0;
    // The viewport is in device pixels, so it covers the whole surface on high-density screens.
    Viewport[2] = static_cast<int>(std::lround(w * dpr));
    Viewport[3] = static_cast<int>(std::lround(h * dpr));
    ortho(ProjMatrix, ViewXMin, ViewXMax, ViewYMin, ViewYMax, -Depth, Depth);
    // The model matrix is reset to identity, so UnProjectBand maps pixels through the projection
    // alone.
    identity(ModelMatrix);
}

void TMyOpenGL::LoadProjection() {
    glViewport(Viewport[0], Viewport[1], Viewport[2], Viewport[3]);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // While picking, the 2 x 2 device-pixel pick region is set up before the projection is
    // multiplied in. The y value is flipped because the viewport counts from the bottom.
    if (picking_) {
        double dpr = DevicePixelRatio();
        gluPickMatrix(pickX_ * dpr, Viewport[3] - pickY_ * dpr, 2, 2, Viewport);
    }
    glMultMatrixd(ProjMatrix);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void TMyOpenGL::ResizeGL() {
    UpdateViewWindow();
    // GL matrices are loaded only inside a frame, where a context is current. Outside a frame only
    // the stored matrices change.
    if (inFrame_) LoadProjection();
}

void TMyOpenGL::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The container fills the widget, so surface events keep the widget's coordinates.
    container_->setGeometry(rect());
    UpdateViewWindow();
}

// ------------------------------------------------------------ frame

bool TMyOpenGL::RenderGuarded(unsigned mode) {
    try {
        RenderGLScene(mode);
        drawFailed_ = false;
        return true;
    } catch (const std::exception& e) {
        DiscardFrame();
        ReportDrawError(e.what());
    } catch (...) {
        DiscardFrame();
        ReportDrawError("");
    }
    return false;
}

// Pops whatever the interrupted frame left pushed on the model-view stack, turns off stipple,
// which the schematics use, and clears to the background, so that no half-drawn frame is shown or
// swapped.
void TMyOpenGL::DiscardFrame() {
    inFrame_ = false;
    glMatrixMode(GL_MODELVIEW);
    GLint depth = 1;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    for (; depth > 1; --depth) glPopMatrix();
    glLoadIdentity();
    glDisable(GL_LINE_STIPPLE);
    glClearColor(ClearR, ClearG, ClearB, 0);
    glClear(GL_COLOR_BUFFER_BIT);
}

void TMyOpenGL::ReportDrawError(const std::string& text) {
    // Only the first failure in a run of failed frames is shown. A frame that succeeds re-arms the
    // report.
    if (drawFailed_) return;
    drawFailed_ = true;
    // Shown once the paint or resize event is done.
    QTimer::singleShot(0, this, [text] { platform::ShowException(std::runtime_error(text)); });
}

void TMyOpenGL::RenderGLScene(unsigned mode) {
    // inFrame_ is set first, so ResizeGL loads the projection here and the schematic calls below
    // paint at once instead of scheduling an update.
    inFrame_ = true;
    glClearColor(ClearR, ClearG, ClearB, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    EnableLineSmoothing();
    ResizeGL();

    // Only the objects get the view's translation, scale and rotations. The overlays after the pop
    // are drawn in plain world coordinates of the visible window.
    glPushMatrix();
    glTranslatef(ViewTransX, ViewTransY, ViewTransZ);
    glScalef(ViewScaleX, ViewScaleY, 1);
    glRotatef(ViewRotX, 1, 0, 0);
    glRotatef(ViewRotY, 0, 1, 0);
    glRotatef(ViewRotZ, 0, 0, 1);
    for (TGLObject* obj = FirstObject; obj; obj = obj->Next) {
        // Only the current object is drawn as selected.
        obj->SetSelected(obj == CurrentObject);
        obj->Draw(mode);
    }
    glPopMatrix();

    if (DraftOn) DrawDraft();
    if (DrawGlobalAxisOn) DrawGlobalAxis();
    if (LegendOn) {
        DrawLegend();
        // Clears whatever matrix the legend drawing left loaded, before the frame ends.
        glLoadIdentity();
    }
    glFlush();
    inFrame_ = false;
}

// ------------------------------------------------------------ view operations

void TMyOpenGL::SetView(float x0, float x1, float y0, float y1, float z0, float z1) {
    // The initial box is kept for RestoreToInit and ViewToGlobal. The world window takes the same
    // box, and z1 becomes Depth; z0 is only stored.
    InitX0 = x0;
    InitX1 = x1;
    InitY0 = y0;
    InitY1 = y1;
    InitZ0 = z0;
    InitZ1 = z1;
    WorldX0 = x0;
    WorldX1 = x1;
    WorldY0 = y0;
    WorldY1 = y1;
    Depth = z1;
    ResizeGL();
}

void TMyOpenGL::ResetView() {
    // Resets the view transforms, modes, band and schematic. The world window is left unchanged.
    MouseDownX = MouseDownY = 0;
    DrawMode = dmZoom;
    ViewRotX = ViewRotY = ViewRotZ = 0;
    ViewTransX = ViewTransY = ViewTransZ = 0;
    ViewScaleX = ViewScaleY = 1;
    AspectCorrection = true;
    RubberBandOn = false;
    if (rubberBand_) rubberBand_->hide();
    DraftType = -1;
    DraftOn = false;
}

void TMyOpenGL::RestoreToInit() {
    ResetView();
    // Objects moved by a drag go back to where they were placed.
    for (TGLObject* obj = FirstObject; obj; obj = obj->Next) obj->BackToOriginalXY();
    DrawGlobalAxisOn = true;
    WorldX0 = InitX0;
    WorldX1 = InitX1;
    WorldY0 = InitY0;
    WorldY1 = InitY1;
    Depth = InitZ1;
    ResizeGL();
    update();
}

void TMyOpenGL::Restore() {
    ResetView();
    // The axis goes off and the initial depth range becomes 0..1. The world window stays where it
    // is.
    DrawGlobalAxisOn = false;
    InitZ0 = 0;
    InitZ1 = 1;
    update();
}

void TMyOpenGL::ZoomPrevious() {
    const TWorldWindow& p = PrevWorldWindow;
    // PrevWorldWindow is set only by Zoom. Calling this twice returns to the same window, since
    // only one step is kept.
    if (p.X1 == p.X0 || p.Y1 == p.Y0) return;  // no zoom yet
    WorldX0 = p.X0;
    WorldX1 = p.X1;
    WorldY0 = p.Y0;
    WorldY1 = p.Y1;
    Depth = p.Depth;
    ResizeGL();
    update();
}

TGLQuadrilaterals* TMyOpenGL::AddQuadrilaterals(float x, float y, float, float, int) {
    // The point is moved against the view's pan, so that it appears at (x, y) once the frame's
    // translation is applied. Only x and y of the arguments are used.
    FixCoordinates(x, y);
    auto* plot = new TGLQuadrilaterals(x, y);
    plot->SetColor(255);
    // The new object becomes current. It heads the list when the list is empty, and otherwise goes
    // on through the head's AddObject.
    CurrentObject = plot;
    if (FirstObject)
        FirstObject->AddObject(plot);
    else
        FirstObject = plot;
    update();
    return plot;
}

void TMyOpenGL::CopyPicture(const QRect& rect) {
    QImage frame = grabFramebuffer();
    double dpr = DevicePixelRatio();
    // The rectangle is in logical pixels and the image is in device pixels. At ratio 2, (10, 10,
    // 100, 50) becomes (20, 20, 200, 100).
    QRect pixels(static_cast<int>(std::lround(rect.x() * dpr)), static_cast<int>(std::lround(rect.y() * dpr)),
                 static_cast<int>(std::lround(rect.width() * dpr)), static_cast<int>(std::lround(rect.height() * dpr)));
    QGuiApplication::clipboard()->setImage(frame.copy(pixels));
}

void TMyOpenGL::DeleteAll() {
    if (FirstObject) {
        // The head frees the objects linked after it, then is deleted itself. Both pointers are
        // cleared, so nothing dangles.
        FirstObject->FreeLinkedObjects();
        delete FirstObject;
    }
    FirstObject = nullptr;
    CurrentObject = nullptr;
}

void TMyOpenGL::DeleteCurrentObject() {
    if (!CurrentObject) return;
    if (CurrentObject == FirstObject) {
        FirstObject = FirstObject->Next;
    } else {
        TGLObject* prev = FirstObject;
        while (prev && prev->Next != CurrentObject) prev = prev->Next;
        if (!prev) {  // not on the list: nothing of ours to delete
            CurrentObject = nullptr;
            return;
        }
        prev->Next = CurrentObject->Next;
    }
    // The deleted object is cut off from the list before it is deleted, so it holds no link to the
    // objects that remain.
    CurrentObject->Next = nullptr;
    delete CurrentObject;
    CurrentObject = nullptr;
    update();
}

void TMyOpenGL::FixCoordinates(float& x, float& y) const {
    // Takes away the pan translation that RenderGLScene applies to the objects.
    x -= ViewTransX;
    y -= ViewTransY;
}

void TMyOpenGL::ViewToGlobal(int px, int py, double& x, double& y) const {
    int w = std::max(width(), 1), h = std::max(height(), 1);
    // Maps against the initial box, not the current zoom, with y counted from the bottom. For
    // example, InitX 0..10 in a view 200 wide maps px 50 to x 2.5.
    x = InitX0 + (InitX1 - InitX0) * static_cast<double>(px) / w;
    y = InitY0 + (InitY1 - InitY0) * static_cast<double>(h - py) / h;
}

void TMyOpenGL::WorldPoint(double px, double py, double& x, double& y) const {
    int w = std::max(width(), 1), h = std::max(height(), 1);
    // Maps against the world window, not the aspect-fitted view window. This gives the anchor for
    // drag deltas and the coordinates in the pointer text.
    x = WorldX0 + (WorldX1 - WorldX0) * px / w;
    y = WorldY0 + (WorldY1 - WorldY0) * (h - py) / h;
}

// The band's corners are ordered, scaled to device pixels, flipped to count from the bottom, then
// unprojected through the stored matrices, so XMin <= XMax and YMin <= YMax. False when
// gluUnProject fails.
bool TMyOpenGL::UnProjectBand(int left, int top, int right, int bottom, TViewWindow& band) const {
    int h = height();
    double dpr = DevicePixelRatio();
    double wx0 = std::min(left, right) * dpr, wx1 = std::max(left, right) * dpr;
    double wy0 = std::min(h - top, h - bottom) * dpr, wy1 = std::max(h - top, h - bottom) * dpr;
    double z;
    return gluUnProject(wx0, wy0, 0, ModelMatrix, ProjMatrix, Viewport, &band.XMin, &band.YMin, &z) &&
           gluUnProject(wx1, wy1, 0, ModelMatrix, ProjMatrix, Viewport, &band.XMax, &band.YMax, &z);
}

void TMyOpenGL::Zoom(int left, int top, int right, int bottom) {
    TViewWindow band;
    if (!UnProjectBand(left, top, right, bottom, band)) return;
    // A band of 0.001 world units or less on either side leaves the view as it is. The caller
    // schedules the repaint.
    if (band.XMax - band.XMin > 0.001 && band.YMax - band.YMin > 0.001) {
        PrevWorldWindow = TWorldWindow{WorldX0, WorldX1, WorldY0, WorldY1, Depth};
        WorldX0 = band.XMin;
        WorldX1 = band.XMax;
        WorldY0 = band.YMin;
        WorldY1 = band.YMax;
        ResizeGL();
    }
}

void TMyOpenGL::Pan(int left, int top, int right, int bottom) {
    TViewWindow band;
    if (!UnProjectBand(left, top, right, bottom, band)) return;
    if (!(band.XMax - band.XMin > 0) || !(band.YMax - band.YMin > 0) || width() == 0 || height() == 0) return;
    // Refits the band and replaces only ProjMatrix, and inside a frame the loaded projection too.
    // The world window stays as it was, and UpdateViewWindow rebuilds ProjMatrix from it.
    TViewWindow v = FitWorldWindow(TWorldWindow{band.XMin, band.XMax, band.YMin, band.YMax, Depth}, width(), height());
    ortho(ProjMatrix, v.XMin, v.XMax, v.YMin, v.YMax, -Depth, Depth);
    if (inFrame_) LoadProjection();
}

void TMyOpenGL::RestoreProjMatrix() {
    // Rebuilds the projection from the world window, which replaces a projection that Pan set.
    UpdateViewWindow();
    if (inFrame_) LoadProjection();
}

void TMyOpenGL::SetDrawMode(TDrawMode mode) {
    DrawMode = mode;
    // The hand cursor shows only in move mode.
    setCursor(mode == dmMove ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

// ------------------------------------------------------------ picking

int TMyOpenGL::ChooseHit(const unsigned* buffer, int bufferSize, int hits, int currentId) {
    // Each record: name count, min and max depth, then the names.
    int names[kSelectBufferSize / 3 + 1];
    int n = 0;
    int records = hits < 0 ? INT_MAX : hits;
    long pos = 0;
    for (int r = 0; r < records && pos + 3 <= bufferSize; ++r) {
        long count = buffer[pos];
        if (pos + 3 + count > bufferSize) break;
        if (count > 0 && n < static_cast<int>(std::size(names))) names[n++] = static_cast<int>(buffer[pos + 2 + count]);
        pos += 3 + count;
    }
    if (n == 0) return 0;
    if (currentId == 0) return names[0];
    int last = -1;
    for (int k = 0; k < n; ++k)
        if (names[k] == currentId) last = k;
    if (last < 0 || n < 2) return names[0];
    return names[(last + 1) % n];
}

void TMyOpenGL::PickObject(int x, int y) {
    int hits = 0;
    if (isValid()) {
        makeCurrent();
        // The buffer is zeroed first, so that a failed pass reads as no hit.
        std::fill(std::begin(selectBuffer_), std::end(selectBuffer_), 0u);
        glSelectBuffer(kSelectBufferSize, selectBuffer_);
        glRenderMode(GL_SELECT);
        glInitNames();
        // The projection is pushed, because LoadProjection replaces it with the pick matrix during
        // the pass.
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        picking_ = true;
        pickX_ = x;
        pickY_ = y;
        // The axis is not drawn during the selection pass and is restored after it.
        bool axis = DrawGlobalAxisOn;
        DrawGlobalAxisOn = false;
        // The hit test uses the visible (aspect-fitted) window, so the
        // object under the pointer is the one picked.
        RenderGuarded(kSelectMode);
        DrawGlobalAxisOn = axis;
        picking_ = false;
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        // Leaving selection mode returns the hit count, or -1 when the buffer overflowed.
        hits = glRenderMode(GL_RENDER);
        doneCurrent();
    }
    int id = ChooseHit(selectBuffer_, kSelectBufferSize, hits, CurrentObject ? CurrentObject->ObjectID : 0);
    // No hit, or no context (0 hits), clears the current object.
    CurrentObject = (id != 0 && FirstObject) ? FirstObject->GetObjectWithID(id) : nullptr;
}

// ------------------------------------------------------------ mouse

void TMyOpenGL::ShowRubberBand() {
    // In the container, so that it has no sibling that a native window of
    // its own would make native too, above the plot's.
    if (!rubberBand_) rubberBand_ = new TBandFrame(container_);
    // Normalised, so that a drag up or to the left still gives a positive size.
    rubberBand_->setGeometry(RubberBandRect.normalized());
    rubberBand_->show();
    rubberBand_->raise();
}

// The right button toggles between zoom and select modes. A left press in zoom mode starts the
// band. Select mode picks and turns into move mode, so the drag that follows moves the picked
// object. Delete mode picks and deletes. The press point is stored in world units as the drag
// anchor.
void TMyOpenGL::mousePressEvent(QMouseEvent* event) {
    QWidget::mousePressEvent(event);
    QPoint p = event->position().toPoint();
    double wx, wy;
    WorldPoint(event->position().x(), event->position().y(), wx, wy);
    MouseDownX = static_cast<float>(wx);
    MouseDownY = static_cast<float>(wy);
    setFocus();
    if (event->button() == Qt::RightButton) {
        if (DrawMode == dmZoom) {
            DrawMode = dmSelect;
            setCursor(Qt::PointingHandCursor);
        } else {
            DrawMode = dmZoom;
            setCursor(Qt::ArrowCursor);
        }
    } else {
        setCursor(Qt::ArrowCursor);
    }
    update();
    if (event->button() == Qt::LeftButton && DrawMode == dmZoom && !RubberBandOn) {
        RubberBandOn = true;
        RubberBandRect.setCoords(p.x(), p.y(), p.x(), p.y());
        setCursor(Qt::CrossCursor);
        ShowRubberBand();
    }
    if (DrawMode == dmSelect) {
        setCursor(Qt::PointingHandCursor);
        PickObject(p.x(), p.y());
        DrawMode = dmMove;
    } else if (DrawMode == dmDelete) {
        PickObject(p.x(), p.y());
        DeleteCurrentObject();
    }
    update();
}

void TMyOpenGL::mouseMoveEvent(QMouseEvent* event) {
    QWidget::mouseMoveEvent(event);
    double x, y;
    WorldPoint(event->position().x(), event->position().y(), x, y);
    SetText(QString::asprintf(" mouse at X: %f, Y: %1f", x, y));
    // The band follows the pointer whether or not an object is current.
    if (DrawMode == dmZoom && RubberBandOn) {
        QPoint p = event->position().toPoint();
        int l, t, r, b;
        RubberBandRect.getCoords(&l, &t, &r, &b);
        RubberBandRect.setCoords(l, t, p.x(), p.y());
        ShowRubberBand();
    }
    // With no current object, only view rotation and pan go on past this point.
    if (!CurrentObject && DrawMode != dmRotateView && DrawMode != dmPan) return;

    bool left = event->buttons() & Qt::LeftButton;
    double dx = x - MouseDownX, dy = y - MouseDownY;
    // The anchor moves to the pointer after each step, so every delta counts only the motion since
    // the last event.
    auto follow = [&] {
        MouseDownX = static_cast<float>(x);
        MouseDownY = static_cast<float>(y);
        update();
    };
    switch (DrawMode) {
        case dmMove:
            if (left) {
                setCursor(Qt::PointingHandCursor);
                update();
                CurrentObject->TransX += static_cast<float>(dx);
                CurrentObject->TransY += static_cast<float>(dy);
                follow();
            }
            break;
        case dmScale:
            if (left) {
                bool uniform = event->modifiers() & Qt::ShiftModifier;
                // 0.05 of scale per world unit dragged. With Shift held, dx drives both axes and
                // the change is uniform.
                CurrentObject->AddScale(static_cast<float>(0.05 * dx), static_cast<float>(0.05 * (uniform ? dx : dy)),
                                        uniform);
                follow();
            }
            break;
        case dmRotate:
            if (left && DragExtent > 0) {
                // A drag of DragExtent world units turns a full 360 degrees. With DragExtent 4, a
                // dx of 1 gives 90 degrees. A non-positive extent turns nothing.
                CurrentObject->SetRotationAlongAxisZ(static_cast<float>(360 * dx / DragExtent));
                follow();
            }
            break;
        case dmRotateView:
            if (left && DragExtent > 0) {
                ViewRotY += static_cast<float>(360 * dx / DragExtent);
                ViewRotX -= static_cast<float>(360 * dy / DragExtent);
                follow();
            }
            break;
        case dmPan:
            if (left) {
                ViewTransX += static_cast<float>(dx);
                ViewTransY += static_cast<float>(dy);
                follow();
            } else if (event->buttons() & Qt::RightButton) {
                // A drag with the right button sets the z translation to 1, and the anchor still
                // follows the pointer.
                ViewTransZ = 1;
                follow();
            }
            break;
        default:
            break;
    }
}

void TMyOpenGL::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    setCursor(DrawMode == dmSelect || DrawMode == dmMove ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
    // Ends the band on a left release. A band under 2 pixels on either side counts as a click, and
    // the view is kept.
    if (DrawMode == dmZoom && RubberBandOn && event->button() == Qt::LeftButton) {
        if (rubberBand_) rubberBand_->hide();
        int l, t, r, b;
        RubberBandRect.getCoords(&l, &t, &r, &b);
        if (l > r) std::swap(l, r);
        if (t > b) std::swap(t, b);
        if (r - l >= 2 && b - t >= 2) {
            Zoom(l, t, r, b);
            update();
        }
        RubberBandOn = false;
    }
}

void TMyOpenGL::wheelEvent(QWheelEvent* event) {
    QPoint p = event->position().toPoint();
    double x, y;
    ViewToGlobal(p.x(), p.y(), x, y);
    int turn = event->angleDelta().y();
    if (turn < 0) {
        setCursor(Qt::SizeAllCursor);
        // Wheel down zooms into a box ±30% of the view's size about the pointer. For example, at
        // (200, 150) in a 400 x 300 view the box is 80..320 by 60..240. Wheel up goes back to the
        // initial view. Both are off while a schematic is shown.
        int dx = static_cast<int>(width() * 0.3), dy = static_cast<int>(height() * 0.3);
        SetText(QString::asprintf("mouse  wheel down at X: %f, Y: %1f", x, y));
        if (!DraftOn) {
            Zoom(p.x() - dx, p.y() - dy, p.x() + dx, p.y() + dy);
            update();
        }
    } else if (turn > 0) {
        SetText(QString::asprintf("mouse  wheel up at X: %f, Y: %1f", x, y));
        if (!DraftOn) {
            RestoreToInit();
            update();
        }
    }
    event->accept();
}

void TMyOpenGL::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    // Focus follows the pointer, so keys go to the plot without a click.
    setFocus();
}

// ------------------------------------------------------------ overlay geometry
// Case schematics, global axis and colour legend are all sized from the
// visible window, so they keep their place on the screen whatever the zoom.

TDraftBox TMyOpenGL::DraftBox(double angleDeg) const {
    double W = ViewXMax - ViewXMin, H = ViewYMax - ViewYMin;
    TDraftBox b;
    b.X0 = ViewXMin + 0.21 * W;
    b.X1 = ViewXMin + 0.8 * W;
    b.Y1 = ViewYMin + 0.8 * H;
    b.T = angleDeg * std::numbers::pi / 180;
    // Ramp of run A = 0.8 (X1 - X0) rising tan(t) A from the apex (Xc, Yb).
    double A = 0.8 * (b.X1 - b.X0);
    b.Yb = b.Y1 - std::tan(b.T) * A;
    b.Xc = b.X1 - A;
    if (ViewYMin + 0.2 * H > b.Yb) {
        b.Yb = ViewYMin + 0.2 * H;
        b.Xc = b.X1 - (b.Y1 - b.Yb) / std::tan(b.T);
    } else {
        double shift = 0.5 * (ViewYMin + ViewYMax) - 0.5 * (b.Y1 + b.Yb);
        b.Y1 += shift;
        b.Yb += shift;
    }
    b.L = 0.1 * (b.X1 - b.X0);
    return b;
}

// The box's height is half its width. The gap Xa..Xb, from 35% to 45% of the width, holds a half
// cylinder centred at 40%, with radius 5% of the box width.
TCylinderBox TMyOpenGL::CylinderBox() const {
    double W = ViewXMax - ViewXMin, H = ViewYMax - ViewYMin;
    TCylinderBox b;
    b.X0 = ViewXMin + 0.21 * W;
    b.X1 = ViewXMin + 0.8 * W;
    b.Yb = ViewYMin + 0.2 * H;
    b.Yt = b.Yb + (b.X1 - b.X0) * 5 / 10;
    b.Xa = b.X0 + (b.X1 - b.X0) * 3.5 / 10;
    b.Xb = b.X0 + (b.X1 - b.X0) * 4.5 / 10;
    b.L = 0.1 * (b.X1 - b.X0);
    return b;
}

void TMyOpenGL::UpdateAxisGeometry() {
    double W = ViewXMax - ViewXMin, H = ViewYMax - ViewYMin;
    // The arrows are 10% of the view's shorter side, start 1% in from the lower left corner and
    // have heads a tenth of their length. Recomputed from the view window, they keep their screen
    // size at any zoom.
    AxisLengthX = AxisLengthY = std::min(0.1 * W, 0.1 * H);
    AxisX0 = ViewXMin + 0.01 * W;
    AxisY0 = ViewYMin + 0.01 * H;
    AxisHead = 0.1 * AxisLengthX;
}

// The width in pixels as the bitmap font draws the text: the larger of the total advance and the
// farthest ink edge. This covers a last glyph whose ink reaches past its advance.
int TMyOpenGL::TextPixels(const QString& text) const {
    QFont sharp(font());
    sharp.setStyleStrategy(QFont::NoAntialias);
    QFontMetrics fm(sharp);
    int pen = 0, reach = 0;
    for (QChar c : text) {
        reach = std::max(reach, pen + fm.boundingRect(c).right() + 1);
        pen += fm.horizontalAdvance(c);
    }
    return std::max(pen, reach);
}

void TMyOpenGL::UpdateLegendGeometry() {
    double W = ViewXMax - ViewXMin, H = ViewYMax - ViewYMin;
    LegendX = ViewXMax - 0.1 * W;
    // Width and height come from the smaller of the view and world extents, so a world narrower
    // than the aspect-widened view keeps the bar in proportion.
    LegendWidth = 0.05 * std::min(W, WorldX1 - WorldX0);
    LegendHeight = 0.5 * std::min(H, WorldY1 - WorldY0);
    LegendY = ViewYMin + (H - LegendHeight) / 2;
    // The labels start at the bar's right edge; with a margin of 2 pixels
    // they end inside the view, the bar moved left for them when it must.
    const double pixels = std::max(1.0, width() * DevicePixelRatio());
    const QString labels[3] = {LegendLabel(LegendMin), LegendLabel(LegendMid), LegendLabel(LegendMax)};
    // Labels are measured again only when their text or the font changes.
    if (labelPixels_ < 0 || !std::equal(labels, labels + 3, measuredLabels_) || labelFont_ != font()) {
        labelPixels_ = 0;
        for (const QString& label : labels) labelPixels_ = std::max(labelPixels_, TextPixels(label));
        std::copy(labels, labels + 3, measuredLabels_);
        labelFont_ = font();
    }
    // Converts the label's pixels plus 2 into world units. Example: W 10 over 500 pixels with
    // 48-pixel labels needs 1.0, so LegendX is at most ViewXMax - 1 - 0.8 LegendWidth and never
    // left of ViewXMin.
    const double needed = (labelPixels_ + 2) * W / pixels;
    LegendX = std::max(std::min(LegendX, ViewXMax - needed - 0.8 * LegendWidth), ViewXMin);
}

void TMyOpenGL::getLegendColor(float v, float maximum, float minimum, float mid, float rgb[3]) {
    float kUp, kDown;
    // The ramp's two scales come from the extremes and mid, and then v is coloured with them.
    RampScales(maximum, minimum, mid, kUp, kDown);
    RampColor(v, mid, kUp, kDown, rgb);
}

QString TMyOpenGL::LegendLabel(double value) {
    // Scientific notation when the integer part's magnitude is over 10000. For example, 12345.6
    // gives 1.23e+04, while 10000.9 truncates to 10000 and gives 10000.90.
    bool large = std::fabs(std::trunc(value)) > 10000;
    return QString::asprintf(large ? "%.2e" : "%.2f", value);
}

// ------------------------------------------------------------ schematics

void TMyOpenGL::DrawWedge(double mach, double gamma, double angleDeg) {
    // The schematic is recorded (0 wedge, 1 cone, 2 cylinder), so that DrawDraft repaints it each
    // frame. Inside a frame it paints at once, and otherwise it schedules a repaint.
    DraftType = 0;
    DraftMach = mach;
    DraftGamma = gamma;
    DraftAngle = angleDeg;
    if (inFrame_)
        PaintWedgeOrCone(false);
    else
        update();
}

void TMyOpenGL::DrawCone(double mach, double gamma, double semiapexDeg) {
    DraftType = 1;
    DraftMach = mach;
    DraftGamma = gamma;
    DraftAngle = semiapexDeg;
    if (inFrame_)
        PaintWedgeOrCone(true);
    else
        update();
}

void TMyOpenGL::DrawCylinder(double mach, double gamma) {
    DraftType = 2;
    DraftMach = mach;
    DraftGamma = gamma;
    if (inFrame_)
        PaintCylinder();
    else
        update();
}

void TMyOpenGL::DrawSphere(double, double) {}

void TMyOpenGL::DrawDraft() {
    // Replays the recorded schematic from inside the frame, so each Draw call paints. Any other
    // DraftType, such as the -1 from ResetView, draws the text of DrawEmptyDraft.
    switch (DraftType) {
        case 0:
            DrawWedge(DraftMach, DraftGamma, DraftAngle);
            break;
        case 1:
            DrawCone(DraftMach, DraftGamma, DraftAngle);
            break;
        case 2:
            DrawCylinder(DraftMach, DraftGamma);
            break;
        case 3:
            DrawSphere(DraftMach, DraftGamma);
            break;
        default:
            DrawEmptyDraft();
            break;
    }
}

void TMyOpenGL::DrawEmptyDraft() {
    // The text starts at 30% across and half way up the visible window, in red.
    double W = ViewXMax - ViewXMin, H = ViewYMax - ViewYMin;
    glColor3f(1, 0, 0);
    DrawGLText("This case is not implemented currently!", ViewXMin + 0.3 * W, ViewYMin + 0.5 * H);
}

// A horizontal arrow of length l centred on x0 at height m, with head strokes 0.2 l back and 0.2 l
// to each side, and the Mach number text above it.
void TMyOpenGL::PaintShockArrow(double x0, double m, double l) {
    glBegin(GL_LINES);
    line(x0 - l / 2, m, x0 + l / 2, m);
    line(x0 + l / 2 - 0.2 * l, m - 0.2 * l, x0 + l / 2, m);
    line(x0 + l / 2 - 0.2 * l, m + 0.2 * l, x0 + l / 2, m);
    glEnd();
    DrawGLText("Incident Shock Mach number =" + platform::FloatToQString(DraftMach), x0 - l / 2, m + 0.2 * l);
}

void TMyOpenGL::PaintWedgeOrCone(bool cone) {
    TDraftBox b = DraftBox(DraftAngle);
    // The arc marking the angle has a radius of a fifth of the ramp's horizontal run.
    double Ra = 0.2 * (b.X1 - b.Xc);
    glPushMatrix();
    glColor3f(0, 0, 0);
    // The channel, with the ramp rising from the apex (Xc, Yb) to (X1, Y1).
    glBegin(GL_LINE_LOOP);
    glVertex2d(b.X0, b.Y1);
    glVertex2d(b.X1, b.Y1);
    glVertex2d(b.Xc, b.Yb);
    glVertex2d(b.X0, b.Yb);
    glEnd();

    glEnable(GL_LINE_STIPPLE);
    glLineStipple(1, 0x00FF);
    glBegin(GL_LINES);
    // The dashed axis through the apex. For the cone it runs 5% past X1, to meet the base ellipse.
    line(b.Xc, b.Yb, cone ? b.X1 + 0.05 * (b.X1 - b.Xc) : b.X1, b.Yb);
    glEnd();
    glBegin(GL_LINE_STRIP);
    // Twenty points from 0 to the angle T trace the arc about the apex.
    for (int i = 0; i < 20; ++i) {
        double a = b.T * i / 19;
        glVertex2d(b.Xc + std::cos(a) * Ra, b.Yb + std::sin(a) * Ra);
    }
    glEnd();
    DrawGLText(platform::FloatToQString(DraftAngle) + " degrees", b.Xc + 0.3 * (b.X1 - b.Xc),
               b.Yb + std::sin(b.T / 2) * Ra);
    glDisable(GL_LINE_STIPPLE);

    if (cone) {
        // The base: upper half of a narrow ellipse centred at (X1, Yb).
        glBegin(GL_LINE_STRIP);
        for (int i = 0; i < 100; ++i) {
            double a = std::numbers::pi * i / 99;
            glVertex2d(b.X1 + std::cos(a) * 0.05 * (b.X1 - b.Xc), b.Yb + std::sin(a) * (b.Y1 - b.Yb));
        }
        glEnd();
    }
    PaintShockArrow(b.X0, 0.5 * (b.Y1 + b.Yb), b.L);
    glPopMatrix();
}

// The box is drawn as a strip that leaves the gap Xa..Xb open on its lower side. The half circle
// fills the gap, and a dashed line closes its diameter.
void TMyOpenGL::PaintCylinder() {
    TCylinderBox b = CylinderBox();
    glPushMatrix();
    glColor3f(0, 0, 0);
    // The box, open on the axis where the cylinder sits.
    glBegin(GL_LINE_STRIP);
    glVertex2d(b.Xa, b.Yb);
    glVertex2d(b.X0, b.Yb);
    glVertex2d(b.X0, b.Yt);
    glVertex2d(b.X1, b.Yt);
    glVertex2d(b.X1, b.Yb);
    glVertex2d(b.Xb, b.Yb);
    glEnd();
    // The radius rc is half the gap, so the half circle meets both ends of the box's lower side.
    double xm = 0.5 * (b.Xa + b.Xb), rc = xm - b.Xa;
    glBegin(GL_LINE_STRIP);
    for (int i = 0; i < 20; ++i) {
        double a = std::numbers::pi * i / 19;
        glVertex2d(xm + std::cos(a) * rc, b.Yb + std::sin(a) * rc);
    }
    glEnd();
    glEnable(GL_LINE_STIPPLE);
    glLineStipple(1, 0x00FF);
    glBegin(GL_LINES);
    line(b.Xa, b.Yb, b.Xb, b.Yb);
    glEnd();
    glDisable(GL_LINE_STIPPLE);
    PaintShockArrow(b.X0, 0.5 * (b.Yt + b.Yb), b.L);
    glPopMatrix();
}

// ------------------------------------------------------------ axis and legend

void TMyOpenGL::DrawGlobalAxis() {
    // Recomputed each frame from the visible window, so that zoom does not change the arrows' size
    // on screen.
    UpdateAxisGeometry();
    double x0 = AxisX0, y0 = AxisY0, h = AxisHead;
    double tipX = x0 + AxisLengthX, tipY = y0 + AxisLengthY;
    glLineWidth(1);
    glColor3f(0, 0, 0);
    glBegin(GL_LINES);
    line(x0, y0, tipX, y0);
    line(tipX, y0, tipX - h, y0 + h);
    line(tipX, y0, tipX - h, y0 - h);
    line(x0, y0, x0, tipY);
    line(x0, tipY, x0 + h, tipY - h);
    line(x0, tipY, x0 - h, tipY - h);
    glEnd();
    DrawGLText("x", tipX, y0);
    DrawGLText("y", x0, tipY);
}

// The bar is two quads. Colours blend from the minimum to the middle value over its lower half and
// from the middle to the maximum over its upper half. The labels start at the bar's right edge.
void TMyOpenGL::DrawLegend() {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    UpdateLegendGeometry();
    double x0 = LegendX, x1 = LegendX + 0.8 * LegendWidth;
    double yMid = LegendY + LegendHeight / 2, yTop = LegendY + LegendHeight;
    float lo[3], mid[3], hi[3];
    auto ramp = [this](double v, float rgb[3]) {
        getLegendColor(static_cast<float>(v), static_cast<float>(LegendMax), static_cast<float>(LegendMin),
                       static_cast<float>(LegendMid), rgb);
    };
    ramp(LegendMin, lo);
    ramp(LegendMid, mid);
    ramp(LegendMax, hi);
    glBegin(GL_QUADS);
    glColor4f(lo[0], lo[1], lo[2], 1);
    glVertex2d(x0, LegendY);
    glVertex2d(x1, LegendY);
    glColor4f(mid[0], mid[1], mid[2], 1);
    glVertex2d(x1, yMid);
    glVertex2d(x0, yMid);
    glVertex2d(x0, yMid);
    glVertex2d(x1, yMid);
    glColor4f(hi[0], hi[1], hi[2], 1);
    glVertex2d(x1, yTop);
    glVertex2d(x0, yTop);
    glEnd();
    glColor3f(0, 0, 0);
    // The labels' ink above and below their base lines stays inside the
    // view too (a view a few lines high).
    QFontMetrics fm(font());
    // The world height of one device pixel, used to keep the labels' ascent and descent, plus one
    // pixel, inside the view.
    const double pixel = (ViewYMax - ViewYMin) / std::max(1.0, height() * DevicePixelRatio());
    const double lowest = ViewYMin + (fm.descent() + 1) * pixel, highest = ViewYMax - (fm.ascent() + 1) * pixel;
    // The clamp applies only when the view is tall enough to hold a label line. Otherwise the
    // labels stay where the bar puts them.
    auto inside = [&](double y) { return lowest <= highest ? std::clamp(y, lowest, highest) : y; };
    DrawGLText(LegendLabel(LegendMid), x1, inside(yMid));
    DrawGLText(LegendLabel(LegendMax), x1, inside(yTop));
    DrawGLText(LegendLabel(LegendMin), x1, inside(LegendY));
}

}  // namespace vorlantic
