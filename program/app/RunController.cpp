#include "app/RunController.h"

#include <QFile>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <string>

#include "platform/StrictConvert.h"
#include "qelta_limits.h"

namespace vorlantic {

RunParameters RunParameters::FromRows(int caseId, std::span<const double> rows, int resolution) {
    RunParameters p;
    p.caseId = caseId;
    p.resolution = resolution;
    if (TwoRows(caseId)) {
        p.mach = rows[0];
        p.gamma = rows[1];
    } else {
        p.angle = rows[0];
        p.mach = rows[1];
        p.gamma = rows[2];
    }
    return p;
}

void RunParameters::Fill(double* real, int* integer) const {
    using namespace run_slots;
    real[kMach] = mach;
    real[kAngle] = angle;
    real[kGamma] = gamma;
    integer[kViscous] = 0;
    integer[kAxisymmetric] = Axisymmetric(caseId) ? 1 : 0;
    integer[kCaseId] = caseId;
    integer[kResolution] = resolution;
}

bool RunParameters::FilledInto(const double* real, const int* integer) const {
    using namespace run_slots;
    return integer[kCaseId] == caseId && real[kMach] == mach && real[kAngle] == angle && real[kGamma] == gamma;
}

RowCheck CheckBodyRow(int row, const QString& text) {
    using namespace qelta::limits;
    // The window's own cap of the Mach number, far below the library's.
    constexpr double kMaxMach = 10;
    // What a text that is no number reads as.
    constexpr double kNotANumber = -1.0001;

    struct Limits {
        double fallback;
        double low;  // a value not at least this is raised
        const char* lowMessage;
        double raised;
        double high;  // a value above this is lowered to it
        const char* highMessage;
        bool highWarns;
    };
    static const Limits limits[] = {
        {30, min_body_angle, "Wedge angle should be positive.", 0.001, max_body_angle,
         "Wedge angle should be below 90 degrees.", false},
        {3, min_shock_mach, "Shock Mach number must be greater than 1.", 1.001, kMaxMach,
         "Numerical results can be different from the reality significantly for a strong shock wave. "
         "The Mach number is set below 10.",
         true},
        {1.4, 1, "The ratio of specific heats should be greater than 1.", min_gamma, max_gamma,
         "The ratio of specific heats should be at most 3.", false},
    };
    const Limits& l = limits[row - 1];

    RowCheck check;
    check.value = platform::StrToFloatDef(text, kNotANumber);
    if (check.value == kNotANumber) {
        check.value = l.fallback;
        check.fixes.push_back({row, l.fallback});
    }
    if (!(check.value >= l.low)) check.fixes.push_back({row, l.raised, l.lowMessage});
    if (check.value > l.high) check.fixes.push_back({row, l.high, l.highMessage, l.highWarns});
    return check;
}

namespace {

// printf's "%f" in the C locale: six decimals.
void AppendFixed(std::string& out, double value) {
    char buffer[400];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    if (ec == std::errc()) out.append(buffer, end);
}

}  // namespace

// Tecplot ASCII, finite-element points, one zone of quadrilaterals: x, y,
// density, pressure and velocity per node, then the four nodes (from 1) of
// each cell. A file cut short by a failed write is removed.
bool WriteTecplot(const QString& fileName, const NodeValuesView& nodes) {
    const QByteArray path = QFile::encodeName(fileName);
    errno = 0;
    std::FILE* file = std::fopen(path.constData(), "w+");
    if (!file) return false;
    int reason = 0;  // of the first call that failed
    auto check = [&reason](bool done) {
        if (!done && reason == 0) reason = errno != 0 ? errno : EIO;
        errno = 0;
    };
    std::string text = "title =  \"QELTA data file \"\n";
    text += "variables =\"x\",\"y\",\"r\",\"p\",\"ux\",\"uy\"\n";
    text += "zone N=" + std::to_string(nodes.nodeCount) + ", E=" + std::to_string(nodes.cellCount) +
            " ,F=FEPOINT,ET=QUADRILATERAL\n";
    check(std::fputs(text.c_str(), file) >= 0);
    const double* columns[] = {nodes.x, nodes.y, nodes.r, nodes.p, nodes.ux, nodes.uy};
    for (int n = 0; reason == 0 && nodes.x && n < nodes.nodeCount; ++n) {
        text.clear();
        for (int k = 0; k < 6; ++k) {
            if (k > 0) text += ' ';
            AppendFixed(text, columns[k][n]);
        }
        text += '\n';
        check(std::fputs(text.c_str(), file) >= 0);
    }
    for (int c = 0; reason == 0 && nodes.cellNodes && c < nodes.cellCount; ++c) {
        text.clear();
        for (int k = 0; k < 4; ++k) {
            if (k > 0) text += ' ';
            text += std::to_string(nodes.cellNodes[c + static_cast<std::size_t>(k) * nodes.stride]);
        }
        text += '\n';
        check(std::fputs(text.c_str(), file) >= 0);
    }
    check(std::fflush(file) == 0);
    check(std::fclose(file) == 0);
    if (reason == 0) return true;
    std::remove(path.constData());
    errno = reason;
    return false;
}

}  // namespace vorlantic
