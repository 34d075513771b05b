/*
 * Test helpers that open a shown view, grab its framebuffer or the screen under a widget, map
 * world points to pixels, compare colours and pictures, and save PNGs. BlockField builds node and
 * cell arrays in its constructor, may move inner nodes with jitter, then attach gives the plot raw
 * pointers into its vectors, so the field must outlive the plot's use of them.
 */
#include "render_support.h"

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>

namespace vorlantic::testing {

std::unique_ptr<TMyOpenGL> shownView(int w, int h) {
    auto v = std::make_unique<TMyOpenGL>();
    v->resize(w, h);
    v->SetBackColor(Qt::white);
    v->show();
    // Returns null when the window is never exposed; a further 20 ms wait follows exposure.
    if (!QTest::qWaitForWindowExposed(v.get())) return nullptr;
    QTest::qWait(20);
    return v;
}

QImage frame(TMyOpenGL& v) { return v.grabFramebuffer().convertToFormat(QImage::Format_RGB32); }

QImage onScreen(const QWidget& w) {
    const QPoint at = w.mapToGlobal(QPoint(0, 0));
    QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), w.width(), w.height());
    return shot.toImage().convertToFormat(QImage::Format_RGB32);
}

QPoint pixelOf(const TMyOpenGL& v, double x, double y) {
    // Linear map with y flipped so ViewYMax is row 0; e.g. x = 0.5 over -1/6..7/6 on 400 pixels
    // gives (2/3)/(4/3)*400 = 200.
    double px = (x - v.ViewXMin) / (v.ViewXMax - v.ViewXMin) * v.width();
    double py = (v.ViewYMax - y) / (v.ViewYMax - v.ViewYMin) * v.height();
    // Floor gives negative columns for points left of or above the window.
    return QPoint(static_cast<int>(std::floor(px)), static_cast<int>(std::floor(py)));
}

int distance(const QColor& a, const QColor& b) {
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

int differing(const QImage& a, const QImage& b) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) n += distance(a.pixelColor(x, y), b.pixelColor(x, y)) > 2;
    return n;
}

BlockField::BlockField(int nx_, int ny_, double x0, double x1, double y0, double y1, int capacity_)
    : nx(nx_), ny(ny_), capacity(capacity_) {
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i) {
            // Nodes are stored row by row, node (i, j) at j*(nx+1)+i, (nx+1)*(ny+1) in all.
            x.push_back(x0 + (x1 - x0) * i / nx);
            y.push_back(y0 + (y1 - y0) * j / ny);
        }
    u.assign(x.size(), 0);
    v.assign(x.size(), 0);
    f.assign(x.size(), 0);
    cells.assign(4 * static_cast<std::size_t>(capacity), 0);
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            int c = j * nx + i;
            // One-based index of the cell's lower-left node; for nx = 4 the first cell has ll = 1
            // and corners 7, 6, 1, 2.
            int ll = j * (nx + 1) + i + 1;
            int corner[4] = {ll + nx + 2, ll + nx + 1, ll, ll + 1};
            // Corner k of cell c lives at c + k*capacity, so capacity must be at least nx*ny.
            for (int k = 0; k < 4; ++k) cells[c + static_cast<std::size_t>(k) * capacity] = corner[k];
        }
}

void BlockField::jitter(double cells, unsigned seed) {
    if (cells == 0) return;
    // Spacings are read before any node moves, from the first two nodes in x and the first node of
    // the second row in y.
    const double hx = nx > 0 ? x[1] - x[0] : 0, hy = ny > 0 ? y[nx + 1] - y[0] : 0;
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> shift(-cells, cells);
    // Boundary nodes are skipped, so the outline stays fixed.
    for (int j = 1; j < ny; ++j)
        for (int i = 1; i < nx; ++i) {
            const std::size_t n = static_cast<std::size_t>(j) * (nx + 1) + i;
            x[n] += shift(rng) * hx;
            y[n] += shift(rng) * hy;
        }
}

void BlockField::attach(TGLQuadrilaterals& plot) {
    plot.setVariables(x.data(), y.data(), nodes(), cells.data(), u.data(), v.data(), f.data());
    plot.CellStride = capacity;
    // Only the nx*ny filled cells are drawn, whatever the capacity.
    plot.CellCount = nx * ny;
}

QString savePicture(const QImage& image, const QString& name) {
    QString dir = VORLANTIC_PICTURE_DIR;
    QDir().mkpath(dir);
    QString path = dir + "/" + name + ".png";
    image.save(path, "PNG");
    // The second copy is written only when the environment variable is set.
    if (const char* extra = std::getenv("VORLANTIC_PICTURES")) {
        QDir().mkpath(extra);
        image.save(QString(extra) + "/" + name + ".png", "PNG");
    }
    return path;
}

}  // namespace vorlantic::testing
