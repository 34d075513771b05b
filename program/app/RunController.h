// The run logic of the main window, without a window: the library's run
// blocks with named slots, the checks of the parameter rows and the Tecplot
// export of the node values.
#pragma once

#include <QString>

#include <span>
#include <vector>

namespace vorlantic {

// Slots of the library's run blocks, counted from 0 here (slot k of the
// library is element k - 1).
namespace run_slots {
// Reals.
inline constexpr int kMach = 1;
inline constexpr int kAngle = 2;  // the body's angle, degrees
inline constexpr int kGamma = 3;  // ratio of specific heats
// Integers.
inline constexpr int kViscous = 1;
inline constexpr int kAxisymmetric = 2;
inline constexpr int kCaseId = 4;
inline constexpr int kResolution = 5;  // the highest refinement level
}  // namespace run_slots

// What a run is set up from.
struct RunParameters {
    int caseId = 0;
    double mach = 0, angle = 0, gamma = 0;
    int resolution = 0;

    // The cases whose panel has two rows, Mach number and ratio of specific
    // heats, and no angle: the cylinder and the sphere.
    static bool TwoRows(int caseId) { return caseId == 1 || caseId == 3; }
    // The sphere, the cone and the explosion.
    static bool Axisymmetric(int caseId) { return caseId == 3 || caseId == 4 || caseId == 6; }
    // From the rows of the panel shown for caseId, in order (two or three).
    static RunParameters FromRows(int caseId, std::span<const double> rows, int resolution);
    // The library's blocks (each of at least 6 entries); other entries are
    // left as they are.
    void Fill(double* real, int* integer) const;
    // The blocks hold this case and these values (the resolution aside).
    bool FilledInto(const double* real, const int* integer) const;
};

// A parameter row set to a new value, after its message when it has one (a
// row that is no number takes its default silently).
struct RowFix {
    int row = 0;
    double value = 0;
    const char* message = nullptr;
    bool warning = false;  // else an error
};

// The check of row 1 (angle), 2 (shock Mach number) or 3 (ratio of specific
// heats) of the wedge and the cone: the value read, and the row's fixes in
// the order they are made.
struct RowCheck {
    double value = 0;
    std::vector<RowFix> fixes;
};
RowCheck CheckBodyRow(int row, const QString& text);

// The node values of a fetch as the library lays them out: one entry per
// node in each column; node k (0..3) of cell c at c + k stride, numbered
// from 1.
struct NodeValuesView {
    const double *x = nullptr, *y = nullptr, *r = nullptr, *p = nullptr, *ux = nullptr, *uy = nullptr;
    int nodeCount = 0;
    const int* cellNodes = nullptr;
    int cellCount = 0;
    int stride = 0;
};

// Writes the node values in Tecplot's ASCII format; false when the file
// cannot be opened or written, errno then holding the system's reason.
bool WriteTecplot(const QString& fileName, const NodeValuesView& nodes);

}  // namespace vorlantic
