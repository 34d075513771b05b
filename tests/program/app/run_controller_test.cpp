// The run logic of the main window without a window: the run blocks, the
// checks of the parameter rows and the Tecplot export.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "app/RunController.h"
#include "support/workdir.h"

namespace vorlantic {
namespace {

using qelta::testing::EmptyWorkDir;
using qelta::testing::file_exists;
using qelta::testing::read_file;

TEST(RunBlocks, NamedSlotsFillTheLibrarySlots) {
    struct Case {
        int caseId;
        std::vector<double> rows;
        double mach, angle, gamma;
        int axisymmetric;
    };
    const Case cases[] = {
        {2, {30, 1.5, 1.4}, 1.5, 30, 1.4, 0},   // wedge: angle, Mach, gamma
        {4, {45, 2.5, 1.67}, 2.5, 45, 1.67, 1},  // cone
        {102, {3, 2, 1.4}, 2, 3, 1.4, 0},        // airfoil
        {6, {2, 4, 1.2}, 4, 2, 1.2, 1},          // explosion
        {1, {3, 1.3}, 3, 0, 1.3, 0},             // cylinder: Mach, gamma
        {3, {5, 1.1}, 5, 0, 1.1, 1},             // sphere
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caseId);
        const RunParameters p = RunParameters::FromRows(c.caseId, c.rows, 4);
        double real[20] = {};
        int integer[20] = {};
        p.Fill(real, integer);
        // The library's slots, counted from 1: real 2 Mach, 3 angle, 4 gamma;
        // integer 2 viscous, 3 axisymmetric, 5 case, 6 refinement level.
        EXPECT_EQ(real[1], c.mach);
        EXPECT_EQ(real[2], c.angle);
        EXPECT_EQ(real[3], c.gamma);
        EXPECT_EQ(integer[1], 0);
        EXPECT_EQ(integer[2], c.axisymmetric);
        EXPECT_EQ(integer[4], c.caseId);
        EXPECT_EQ(integer[5], 4);
        EXPECT_EQ(real[0] + real[4] + integer[0] + integer[3] + integer[6], 0);
        EXPECT_TRUE(p.FilledInto(real, integer));

        // Another case, or another value in any row, is not what was filled.
        RunParameters other = p;
        other.caseId = c.caseId == 2 ? 4 : 2;
        EXPECT_FALSE(other.FilledInto(real, integer));
        for (double RunParameters::*value : {&RunParameters::mach, &RunParameters::angle, &RunParameters::gamma}) {
            other = p;
            other.*value += 0.5;
            EXPECT_FALSE(other.FilledInto(real, integer));
        }
        other = p;
        other.resolution = 1;
        EXPECT_TRUE(other.FilledInto(real, integer));
    }
}

TEST(RowChecks, RowsOutOfTheLibrarysRangeAreCorrectedAfterAMessage) {
    struct Fix {
        double value;
        const char* message;  // "" for none
        bool warning;
    };
    struct Case {
        int row;
        const char* text;
        double value;  // as read
        std::vector<Fix> fixes;
    };
    const char* below90 = "Wedge angle should be below 90 degrees.";
    const char* positive = "Wedge angle should be positive.";
    const char* strong =
        "Numerical results can be different from the reality significantly for a strong shock wave. "
        "The Mach number is set below 10.";
    const Case cases[] = {
        {1, "30", 30, {}},
        {1, "90", 90, {}},
        {1, "95", 95, {{90, below90, false}}},
        {1, "0", 0, {}},
        {1, "-5", -5, {{0.001, positive, false}}},
        {1, "abc", 30, {{30, "", false}}},  // no number: the default, silently
        {1, "", 30, {{30, "", false}}},
        {2, "1.5", 1.5, {}},
        {2, "10", 10, {}},
        {2, "12", 12, {{10, strong, true}}},
        {2, "1", 1, {}},
        {2, "0.5", 0.5, {{1.001, "Shock Mach number must be greater than 1.", false}}},
        {2, "x", 3, {{3, "", false}}},
        {3, "1.4", 1.4, {}},
        {3, "3", 3, {}},
        {3, "3.5", 3.5, {{3, "The ratio of specific heats should be at most 3.", false}}},
        {3, "0.9", 0.9, {{1.001, "The ratio of specific heats should be greater than 1.", false}}},
        {3, "1", 1, {}},
        {3, "?", 1.4, {{1.4, "", false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + " '" + c.text + "'");
        const RowCheck check = CheckBodyRow(c.row, QString::fromUtf8(c.text));
        EXPECT_EQ(check.value, c.value);
        ASSERT_EQ(check.fixes.size(), c.fixes.size());
        for (std::size_t k = 0; k < c.fixes.size(); ++k) {
            EXPECT_EQ(check.fixes[k].row, c.row);
            EXPECT_DOUBLE_EQ(check.fixes[k].value, c.fixes[k].value);
            EXPECT_STREQ(check.fixes[k].message ? check.fixes[k].message : "", c.fixes[k].message);
            EXPECT_EQ(check.fixes[k].warning, c.fixes[k].warning);
        }
    }
}

using TecplotExport = EmptyWorkDir;

// Two unit squares side by side, cell columns of stride 3 (one spare row).
TEST_F(TecplotExport, WritesNodesThenCellsOfAKnownGrid) {
    const double x[] = {0, 1, 2, 0, 1, 2};
    const double y[] = {0, 0, 0, 1, 1, 1};
    const double r[] = {1, 1.25, 1.5, 1, 1.25, 1.5};
    const double p[] = {1, 2, 3, 1, 2, 3};
    const double ux[] = {0.5, -0.5, 1e-7, 0, 0, 123456.789};
    const double uy[] = {0, 0, 0, -1.0 / 3, 0, 0};
    // Corners upper right, upper left, lower left, lower right; from 1.
    const int cells[] = {5, 6, 0, 4, 5, 0, 1, 2, 0, 2, 3, 0};
    ASSERT_TRUE(WriteTecplot("two.cfd", {x, y, r, p, ux, uy, 6, cells, 2, 3}));
    EXPECT_EQ(read_file("two.cfd"),
              "title =  \"QELTA data file \"\n"
              "variables =\"x\",\"y\",\"r\",\"p\",\"ux\",\"uy\"\n"
              "zone N=6, E=2 ,F=FEPOINT,ET=QUADRILATERAL\n"
              "0.000000 0.000000 1.000000 1.000000 0.500000 0.000000\n"
              "1.000000 0.000000 1.250000 2.000000 -0.500000 0.000000\n"
              "2.000000 0.000000 1.500000 3.000000 0.000000 0.000000\n"
              "0.000000 1.000000 1.000000 1.000000 0.000000 -0.333333\n"
              "1.000000 1.000000 1.250000 2.000000 0.000000 0.000000\n"
              "2.000000 1.000000 1.500000 3.000000 123456.789000 0.000000\n"
              "5 4 1 2\n"
              "6 5 2 3\n");
}

TEST_F(TecplotExport, NoNodesYetGivesTheHeaderAlone) {
    ASSERT_TRUE(WriteTecplot("none.cfd", {}));
    EXPECT_EQ(read_file("none.cfd"),
              "title =  \"QELTA data file \"\n"
              "variables =\"x\",\"y\",\"r\",\"p\",\"ux\",\"uy\"\n"
              "zone N=0, E=0 ,F=FEPOINT,ET=QUADRILATERAL\n");
}

TEST_F(TecplotExport, AFileThatCannotBeOpenedGivesTheSystemsReason) {
    errno = 0;
    EXPECT_FALSE(WriteTecplot("missing/dir.cfd", {}));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(file_exists("missing/dir.cfd"));
}

}  // namespace
}  // namespace vorlantic
