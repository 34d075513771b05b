// Every file the library writes on a full disk (a link to /dev/full in the
// file's place): the write is a stop naming the file and the system's
// reason, a file written whole is not left cut short under its name, and
// with the disk mended the same calls run to their end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "case/diagnostics.h"
#include "case/restart.h"
#include "common/log.h"
#include "common/run.h"
#include "case_blocks.h"
#include "qelta.h"
#include "support/default_bench.h"
#include "support/stops.h"
#include "support/workdir.h"

using namespace qelta;
using qelta::testing::CaseBlocks;
using qelta::testing::read_file;
namespace fs = std::filesystem;

namespace {

const std::string wedge_grid = "./grid/wedge/wedge30.dat";

void start(const CaseBlocks& b) { initialize_qelta(b.real, b.ints); }
void wedge_start() { start(CaseBlocks(2, 30, 0, 1)); }
void sphere_drag_start() { start(CaseBlocks(101, 50.0, 1, 0)); }

// The stop of the calls: that of an entry point, or of an internal routine
// called as one would call it.
std::string stop_of(const std::function<void()>& calls) {
    try {
        EntryCall call;
        calls();
    } catch (const Stop& stop) {
        return stop.what();
    }
    return qelta::testing::stop_message();
}

struct FullDisk {
    const char* name;
    std::function<void()> before;  // what the calls need, written normally
    const char* file;              // the file the calls write
    bool whole;                    // written whole: the link stands at its temporary name
    std::function<void()> calls;
};

void PrintTo(const FullDisk& k, std::ostream* os) { *os << k.name; }

class WriteOnAFullDisk : public qelta::testing::WorkDir, public ::testing::WithParamInterface<FullDisk> {};

TEST_P(WriteOnAFullDisk, StopsNamingTheFileAndLeavesNoFileCutShort) {
    const FullDisk& k = GetParam();
    if (k.before) {
        k.before();
        ASSERT_EQ(qelta::testing::stop_message(), "");
    }
    const std::string file = k.file;
    const std::string link = k.whole ? file + ".part" : file;
    const std::string earlier = read_file(file);  // "" when there is none
    const bool existed = fs::exists(file);
    ASSERT_EQ(symlink("/dev/full", link.c_str()), 0) << std::strerror(errno);

    EXPECT_EQ(stop_of(k.calls), "Cannot write the file \"" + file + "\": " + std::strerror(ENOSPC));
    if (k.whole) {
        EXPECT_FALSE(fs::exists(fs::symlink_status(link))) << "the temporary is left";
        EXPECT_EQ(fs::exists(file), existed);
        EXPECT_EQ(read_file(file), earlier);
    }

    std::error_code ec;
    fs::remove(link, ec);
    EXPECT_EQ(stop_of(k.calls), "");
    EXPECT_TRUE(fs::is_regular_file(file));
}

INSTANTIATE_TEST_SUITE_P(
    Families, WriteOnAFullDisk,
    ::testing::Values(
        FullDisk{"RunLog", nullptr, "record.txt", false, sphere_drag_start},
        FullDisk{"ForceHistory", nullptr, "draghis.dat", false, sphere_drag_start},
        FullDisk{"OpticsLog", nullptr, "zoptics.txt", false,
                 [] {
                     initial_optics();
                     qelta::testing::BenchTables b = qelta::testing::default_bench();
                     double x[500], y[500], image[3];
                     int nsets = 0;
                     OPTICS_SHADOWGRAPH_A0(b.ropara, b.iopara, b.elem_par, b.elem_ipar, &b.nelem, x, y, &nsets,
                                           image);
                 }},
        // The window's run: the wedge converts its case grid afresh over the
        // grid data file that an earlier run left.
        FullDisk{"GridDataFile", wedge_start, wedge_grid.c_str(), true, wedge_start},
        FullDisk{"RestartFile", wedge_start, "runsave", true, write_restart},
        FullDisk{"DiagnosticHistory", nullptr, "pm.dat", false,
                 [] {
                     open_unit(run.iolog, "record.txt");
                     pm_error_norms(0);
                     pm_error_norms(2);
                 }}),
    [](const ::testing::TestParamInfo<FullDisk>& info) { return std::string(info.param.name); });

}  // namespace
