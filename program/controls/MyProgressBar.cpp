/*
 * Paints a progress gauge into an off-screen image, then copies that image onto the widget.
 * Setters store a value and repaint only when it changes. The progress setters go through
 * UpdateShown, which recomputes the percentage and the filled width, and repaints only when the
 * width or the expanded text differs from what RenderGauge last recorded. RenderGauge recomputes
 * the same values, splits the client into a filled rectangle and the rest, and draws bar, text and
 * border in that order, so the border lies over the other two. Pressing sinks the border,
 * releasing raises it, and a left-button release inside the widget emits OnClick.
 */
#include "controls/MyProgressBar.h"

#include <QFontMetrics>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vorlantic {

namespace {

// TRect gives its right and bottom as edges, so width and height come from Width() and Height()
// rather than from the corners.
QRect toQRect(const platform::TRect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }

// Fills the half-open span [left, right) by [top, bottom); an empty or inverted span draws
// nothing, so callers may pass widths of zero.
void fill(QPainter& canvas, int left, int top, int right, int bottom, const QColor& color) {
    if (right > left && bottom > top) canvas.fillRect(QRect(left, top, right - left, bottom - top), color);
}

// The outline of the rectangle (left, top) .. (right, bottom), the right and
// bottom edges just outside.
void outline(QPainter& canvas, int left, int top, int right, int bottom, const QColor& color) {
    if (right - left < 1 || bottom - top < 1) return;
    canvas.setPen(color);
    canvas.setBrush(Qt::NoBrush);
    // QPainter's drawRect with a one-pixel pen covers width + 1 by height + 1 pixels, hence the
    // minus one that keeps the outline inside (left, top)..(right, bottom).
    canvas.drawRect(QRect(left, top, right - left - 1, bottom - top - 1));
}

// The line from (x, bottom) up to (x, y) and on to (right, y), the end points
// excluded.
void topLeft(QPainter& canvas, int x, int y, int bottom, int right, const QColor& color) {
    // Draws the top and left edges over an outline already drawn in the other colour, which turns
    // it into a bevel; the guards skip an edge that would have no length.
    canvas.setPen(color);
    if (bottom - 1 >= y) canvas.drawLine(x, bottom - 1, x, y);
    if (right - 1 >= x) canvas.drawLine(x, y, right - 1, y);
}

}  // namespace

// Colours start from the palette, so they follow the platform theme until a setter replaces them.
TMyProgressBar::TMyProgressBar(QWidget* parent) : QWidget(parent) {
    FBarForeColor = palette().color(QPalette::Highlight);
    FBarBackColor = palette().color(QPalette::Button);
    FTextForeColor = palette().color(QPalette::Highlight);
    FTextBackColor = palette().color(QPalette::Button);
    FSingleBorderColor = palette().color(QPalette::WindowText);
    resize(150, 20);
    // The gauge image covers every pixel of the widget, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// ------------------------------------------------------------ setters

void TMyProgressBar::SetShowText(bool value) { StoreChanged(FShowText, value); }

void TMyProgressBar::SetBorderStyle(TGaugeBorders value) { StoreChanged(FBorder, value); }

// Dashed fill hides the text and any other style shows it, and this happens on each change of
// style, so a SetShowText call made earlier is overridden.
void TMyProgressBar::SetFillStyle(TGaugeStyles value) {
    if (value == FFillStyle) return;
    FFillStyle = value;
    FShowText = value != gsDashed;
    update();
}

void TMyProgressBar::SetBarForeColor(const QColor& value) { StoreChanged(FBarForeColor, value); }

void TMyProgressBar::SetBarBackColor(const QColor& value) { StoreChanged(FBarBackColor, value); }

void TMyProgressBar::SetTextForeColor(const QColor& value) { StoreChanged(FTextForeColor, value); }

void TMyProgressBar::SetTextBackColor(const QColor& value) { StoreChanged(FTextBackColor, value); }

// A minimum above the maximum is held at the maximum, so minimum <= maximum always holds, and the
// progress is pulled up into the range. The percentage is only recomputed at the next paint.
void TMyProgressBar::SetMinValue(std::int64_t value) {
    if (value == FMinValue) return;
    FMinValue = value > FMaxValue ? FMaxValue : value;
    if (FProgress < FMinValue) FProgress = FMinValue;
    update();
}

// The mirror image of SetMinValue: the maximum cannot drop below the minimum, and the progress is
// pulled down into the range.
void TMyProgressBar::SetMaxValue(std::int64_t value) {
    if (value == FMaxValue) return;
    FMaxValue = value < FMinValue ? FMinValue : value;
    if (FProgress > FMaxValue) FProgress = FMaxValue;
    update();
}

std::int64_t TMyProgressBar::Clamped(std::int64_t value) const {
    if (value < FMinValue) return FMinValue;
    if (value > FMaxValue) return FMaxValue;
    return value;
}

void TMyProgressBar::SetProgress(std::int64_t value) {
    FProgress = Clamped(value);
    UpdateShown();
}

void TMyProgressBar::SetStepValue(std::int64_t value) { FStep = value; }

// progress + delta, held at the 64-bit limits instead of wrapping round.
std::int64_t TMyProgressBar::Advanced(std::int64_t delta) const {
    std::int64_t sum;
    // __builtin_add_overflow reports whether the true sum fits. It can only overflow when delta
    // has the sign of the progress, so the sign of delta picks the limit: progress INT64_MAX - 1
    // with delta 5 gives INT64_MAX, which Clamped then brings to the maximum.
    if (__builtin_add_overflow(FProgress, delta, &sum)) sum = delta > 0 ? INT64_MAX : INT64_MIN;
    return sum;
}

void TMyProgressBar::StepIt() { StepBy(FStep); }

// Any delta is accepted, including negative ones and those that would overflow; the result always
// ends inside [minimum, maximum].
void TMyProgressBar::StepBy(std::int64_t delta) {
    FProgress = Clamped(Advanced(delta));
    UpdateShown();
}

void TMyProgressBar::SetText(const QString& value) {
    FText = value;
    UpdateShown();
}

void TMyProgressBar::SetSingleBorderColor(const QColor& value) { StoreChanged(FSingleBorderColor, value); }

void TMyProgressBar::SetInnerBorderSize(std::int64_t value) { StoreChanged(FInnerBorderSize, value); }

void TMyProgressBar::SetTextAlign(Qt::Alignment value) { StoreChanged(FAlignText, value); }

// Both values are compared with those recorded by RenderGauge; FPaintedWidth starts at -1, which
// no done width equals, so the first call always repaints.
void TMyProgressBar::UpdateShown() {
    CalculatePercentDone();
    CalculatePixelWidth();
    if (FDoneWidth != FPaintedWidth || PercentText() != FPaintedText) update();
}

// ------------------------------------------------------------ arithmetic

void TMyProgressBar::CalculatePercentDone() {
    // minimum <= progress <= maximum: the differences are exact in unsigned
    // arithmetic, even across the whole signed range.
    auto above = [this](std::int64_t v) {
        // As unsigned values the subtraction wraps modulo 2^64 and yields the true non-negative
        // distance, e.g. minimum INT64_MIN and maximum INT64_MAX give 2^64 - 1, which would
        // overflow as a signed difference.
        return static_cast<std::uint64_t>(v) - static_cast<std::uint64_t>(FMinValue);
    };
    // The range is zero only when minimum equals maximum; the gauge then shows full. With minimum
    // -10, maximum 10 and progress 0, the distances are 20 and 10, so PercentAt is 50.
    float range = static_cast<float>(above(FMaxValue));
    if (range != 0)
        FPercentAt = static_cast<float>(static_cast<double>(above(FProgress)) / range * 100);
    else
        FPercentAt = 100;
}

void TMyProgressBar::CalculatePixelWidth() {
    double w = static_cast<float>(width());
    // The width passes through single precision before the multiply. With a client 150 wide and
    // PercentAt 33.3, 150 x 33.3 x 0.01 = 49.95, which truncates to 49.
    FDoneWidth = static_cast<std::int64_t>(std::trunc(w * FPercentAt * 0.01));
}

QString TMyProgressBar::PercentText() const {
    QString text = FText;
    // The percentage is truncated, not rounded: 49.9 with the default template "$p%" gives "49%".
    // A template without "$p" is shown unchanged.
    return text.replace("$p", QString::number(static_cast<long long>(std::trunc(FPercentAt))));
}

// ------------------------------------------------------------ painting

void TMyProgressBar::PaintBar(QPainter& canvas) {
    int h = height();
    if (FFillStyle == gsNone) {
        // With gsNone the bar shows no progress: the strip from the left of the filled part past
        // the right edge gets the back colour.
        fill(canvas, FDoneRect.Left, 0, FDoneRect.Right + FRestRect.Right, h, FBarBackColor);
        return;
    }
    // The two rectangles meet at the done width, so the fore and back colours split the strip with
    // no overlap.
    fill(canvas, FDoneRect.Left, FDoneRect.Top, FDoneRect.Right, FDoneRect.Bottom, FBarForeColor);
    fill(canvas, FRestRect.Left, FRestRect.Top, FRestRect.Right, FRestRect.Bottom, FBarBackColor);
    if (FFillStyle == gsDashed) {
        // 2-pixel gaps every 10 pixels of the filled part.
        for (int i = 1; i < width(); ++i) {
            // Gaps begin at x = 10, 20, 30 ... and end at the filled edge. With a done width of 25
            // the gaps are 10..12 and 20..22, and at i = 3 x1 = 25 falls below x0 = 30, which ends
            // the loop.
            int x0 = 10 * i, x1 = std::min(10 * i + 2, FDoneRect.Right);
            if (x1 <= x0) break;
            fill(canvas, x0, 0, x1, h, FBarBackColor);
        }
    }
}

void TMyProgressBar::PaintText(QPainter& canvas) {
    if (!FShowText) return;
    QString text = PercentText();
    canvas.setFont(font());
    QFontMetrics fm(font());
    int tw = fm.horizontalAdvance(text), th = fm.height();
    // Clamping keeps the later int arithmetic on x from overflowing for any 64-bit inner border
    // size.
    int inner = static_cast<int>(std::clamp<std::int64_t>(FInnerBorderSize, -65536, 65536));  // far off either way
    int y = (height() - th) / 2;
    int x;
    // Alignment is tested by bits, right first, so a value holding both right and centre aligns
    // right. Right and left alignment keep clear of the inner border rings by 3 and 2 pixels.
    if (FAlignText & Qt::AlignRight)
        x = width() - tw - inner - 3;
    else if (FAlignText & Qt::AlignHCenter)
        x = (width() - tw) / 2;
    else
        x = inner + 2;
    // Over the filled part in the inverse pair, over the rest in the fore colour.
    canvas.setClipRect(toQRect(FDoneRect));
    // The same text is drawn twice through complementary clips, so its colour switches exactly at
    // the filled edge. Under gsNone the filled part is painted in the back colour, so it takes the
    // fore colour as well.
    canvas.setPen(FFillStyle == gsNone ? FTextForeColor : FTextBackColor);
    canvas.drawText(x, y + fm.ascent(), text);
    canvas.setClipRect(toQRect(FRestRect));
    canvas.setPen(FTextForeColor);
    canvas.drawText(x, y + fm.ascent(), text);
    canvas.setClipping(false);
}

// Each style draws an outline and then redraws its top and left edges: sunken leaves dark at
// top-left and light at bottom-right, raised the reverse. Deep and fat styles add a second ring
// inside, so the inner rings start at 2 rather than 1.
void TMyProgressBar::PaintBorder(QPainter& canvas) {
    int W = width(), H = height();
    QColor highlight = palette().color(QPalette::Light);
    QColor shadow = palette().color(QPalette::Dark);
    QColor face = palette().color(QPalette::Button);
    QColor darkShadow = palette().color(QPalette::Shadow);
    int start = 1;
    switch (FBorder) {
        case gbNone:
            return;
        case gbSingle:
            outline(canvas, 0, 0, W, H, FSingleBorderColor);
            break;
        case gbSunken:
            outline(canvas, 0, 0, W, H, highlight);
            topLeft(canvas, 0, 0, H, W, shadow);
            break;
        case gbRaised:
            outline(canvas, 0, 0, W, H, shadow);
            topLeft(canvas, 0, 0, H, W, highlight);
            break;
        case gbDeepSunken:
            outline(canvas, 0, 0, W, H, highlight);
            topLeft(canvas, 0, 0, H, W, shadow);
            outline(canvas, 1, 1, W - 1, H - 1, face);
            topLeft(canvas, 1, 1, H - 1, W - 1, darkShadow);
            start = 2;
            break;
        case gbFatRaised:
            outline(canvas, 0, 0, W, H, shadow);
            topLeft(canvas, 0, 0, H, W, highlight);
            outline(canvas, 1, 1, W - 1, H - 1, darkShadow);
            topLeft(canvas, 1, 1, H - 1, W - 1, face);
            start = 2;
            break;
    }
    // Rings past the middle of the client are empty.
    std::int64_t rings = std::min<std::int64_t>(FInnerBorderSize, (std::min(W, H) + 1) / 2);
    // Inner rings are drawn in the bar back colour and step inward one pixel each, covering the
    // bar's edge. A height of 20 caps them at (20 + 1) / 2 = 10, and a size of zero or below draws
    // none.
    for (int i = 0; i < rings; ++i) outline(canvas, start + i, start + i, W - start - i, H - start - i, FBarBackColor);
}

// The arithmetic is recomputed here because a resize changes the done width without any setter
// having run.
QImage TMyProgressBar::RenderGauge() {
    CalculatePercentDone();
    CalculatePixelWidth();
    int w = width(), h = height();
    int done = static_cast<int>(FDoneWidth);
    FDoneRect = platform::TRect{0, 0, done, h};
    FRestRect = platform::TRect{done, 0, w, h};
    // Recording the width and text before drawing lets UpdateShown skip repaints that would
    // produce the same image.
    FPaintedWidth = FDoneWidth;
    FPaintedText = PercentText();
    // At least 1 x 1, so a widget with zero width or height still gets a valid image to paint
    // into.
    QImage bitmap(std::max(w, 1), std::max(h, 1), QImage::Format_RGB32);
    bitmap.fill(FBarBackColor);
    {
        // The painter must end before the image is returned, which the inner scope ensures.
        QPainter canvas(&bitmap);
        PaintBar(canvas);
        PaintText(canvas);
        PaintBorder(canvas);
    }
    return bitmap;
}

void TMyProgressBar::paintEvent(QPaintEvent*) {
    QImage bitmap = RenderGauge();
    QPainter painter(this);
    painter.drawImage(0, 0, bitmap);
}

// ------------------------------------------------------------ mouse

void TMyProgressBar::mousePressEvent(QMouseEvent* event) {
    QWidget::mousePressEvent(event);
    // Sets the border directly rather than restoring the previous style, so any border style
    // becomes sunken on press and raised on release.
    SetBorderStyle(gbSunken);
    update();
}

void TMyProgressBar::mouseReleaseEvent(QMouseEvent* event) {
    // A click counts only for the left button released over the widget's own rectangle; dragging
    // off before release emits nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit OnClick();
    QWidget::mouseReleaseEvent(event);
    SetBorderStyle(gbRaised);
    update();
}

}  // namespace vorlantic
