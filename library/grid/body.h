// The body that the walls of the grid belong to. The adaptation puts the
// split point of a boundary edge onto it, so that refined walls follow the
// body rather than the chords of the base grid. The case sets it with its
// base grid; the run-start reset sets none.
#pragma once

namespace qelta {

struct Body {
    enum class Shape { none, circle, airfoil };
    Shape shape = Shape::none;
    // Circle about the origin: points in the box |x| <= radius, y <= radius
    // go onto it.
    double radius = 0;
    // Airfoil of unit chord along x from the origin: its half thickness at x
    // (0 ahead of the leading edge); points in the box |x|, |y| <= 1 go onto
    // it.
    double (*thickness)(double x) = nullptr;

    static Body circle(double r) { return {Shape::circle, r, nullptr}; }
    static Body airfoil(double (*t)(double)) { return {Shape::airfoil, 0, t}; }
};

inline Body body;

}  // namespace qelta
