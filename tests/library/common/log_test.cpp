/*
 * Tests the numbered output units that the run log and other text files use. open_unit binds a
 * unit to a file and creates it afresh, unless the unit already writes that same file.
 * write_record adds a line, and close_unit writes it out. Records for a unit that is not open go
 * to stderr. fatal_stop writes its lines to the log unit and, prefixed "QELTA: ", to stderr, then
 * exits with code 1, or throws Stop while an EntryCall is alive. open_whole_file writes under a
 * temporary ".part" name that takes the real name on closing.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/log.h"
#include "common/run.h"
#include "support/workdir.h"

using namespace qelta;
using qelta::testing::read_file;
using qelta::testing::read_lines;
using qelta::testing::write_file;
using Lines = std::vector<std::string>;

namespace {

struct LogUnits : qelta::testing::WorkDir {
    void SetUp() override {
        WorkDir::SetUp();
        // The log checks below read, after a death test, what its child wrote.
        GTEST_FLAG_SET(death_test_style, "fast");
    }
    // Units buffer their records, so they are flushed before the file is read from disk.
    static Lines lines(const std::string& name) {
        flush_units();
        return read_lines(name);
    }
};

TEST_F(LogUnits, OpenCreatesTheFileAfresh) {
    write_file("record.txt", "old line 1\nold line 2\n");
    open_unit(6, "record.txt");
    EXPECT_TRUE(unit_is_open(6));
    // The old lines are gone as soon as the unit opens, before any record is written.
    EXPECT_EQ(read_file("record.txt"), "");
    write_record(6, "new");
    EXPECT_EQ(lines("record.txt"), Lines{"new"});
}

TEST_F(LogUnits, ReopeningOnTheSameFileKeepsItOpen) {
    open_unit(6, "record.txt");
    write_record(6, "first run");
    // The second open on the same file changes nothing, so "first run" survives; compare
    // CloseThenOpenStartsAfresh, where the close makes the reopen truncate.
    open_unit(6, "record.txt");
    write_record(6, "second run");
    EXPECT_EQ(lines("record.txt"), (Lines{"first run", "second run"}));
}

TEST_F(LogUnits, CloseThenOpenStartsAfresh) {
    open_unit(6, "record.txt");
    write_record(6, "first run");
    close_unit(6);
    EXPECT_FALSE(unit_is_open(6));
    EXPECT_EQ(read_lines("record.txt"), Lines{"first run"});  // closing writes it out
    open_unit(6, "record.txt");
    write_record(6, "second run");
    EXPECT_EQ(lines("record.txt"), Lines{"second run"});
}

TEST_F(LogUnits, OpeningOnAnotherFileMovesTheUnit) {
    open_unit(6, "a.txt");
    write_record(6, "to a");
    // Moving unit 6 to b.txt still leaves "to a" written whole in a.txt.
    open_unit(6, "b.txt");
    write_record(6, "to b");
    EXPECT_EQ(lines("a.txt"), Lines{"to a"});
    EXPECT_EQ(lines("b.txt"), Lines{"to b"});
}

TEST_F(LogUnits, UnitsWriteTheirOwnFiles) {
    open_unit(6, "record.txt");
    open_unit(7, "zoptics.txt");
    write_record(7, "optics");
    write_record(6, "run");
    write_record(7, "optics again");
    EXPECT_EQ(lines("record.txt"), Lines{"run"});
    EXPECT_EQ(lines("zoptics.txt"), (Lines{"optics", "optics again"}));
}

// write_free and write_log start their records with a blank, while log_fixed writes its text as
// given; write_log goes to run.iolog, here 9, and prints the false flag as F after the suffix.
TEST_F(LogUnits, FreeRecordsStartWithABlank) {
    run.iolog = 9;
    open_unit(9, "record.txt");
    write_free(9, "steps", 20);
    write_log("CFL number", 0.5, " steady", false);
    log_fixed("fixed as it stands");
    // An empty record still gives an empty line.
    write_record(9, "");
    EXPECT_EQ(lines("record.txt"), (Lines{" steps" + std::string(10, ' ') + "20",
                                          " CFL number" + std::string(22, ' ') + "0.5 steady F",
                                          "fixed as it stands", ""}));
}

TEST_F(LogUnits, UnopenedUnitWritesToStderr) {
    // An unopened unit in range, a negative unit and one above max_unit all fall back to stderr;
    // the anchors demand exactly the text and one newline.
    for (int unit : {6, 42, -1, max_unit + 1}) {
        EXPECT_EXIT(
            {
                write_record(unit, "a record without a file");
                std::exit(0);
            },
            ::testing::ExitedWithCode(0), "^a record without a file\n$")
            << "unit " << unit;
    }
    // Writing to unit 42 does not open it.
    EXPECT_FALSE(unit_is_open(42));
}

TEST_F(LogUnits, ClosedUnitWritesToStderr) {
    open_unit(6, "record.txt");
    write_record(6, "in the file");
    close_unit(6);
    EXPECT_EXIT(
        {
            write_record(6, "after close");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "^after close\n$");
    // The record sent after the close reaches stderr only, not the file.
    EXPECT_EQ(read_lines("record.txt"), Lines{"in the file"});
}

TEST_F(LogUnits, FatalStopWritesLogAndStderrThenExits) {
    run.iolog = 8;
    open_unit(8, "record.txt");
    open_unit(6, "other.txt");
    write_log("before the stop");
    // Unit 6 is open on other.txt, but the stop writes only to run.iolog, unit 8, with a leading
    // blank on each line.
    EXPECT_EXIT(fatal_stop({"Something went wrong", "in record 3"}), ::testing::ExitedWithCode(1),
                "^QELTA: Something went wrong\nQELTA: in record 3\n$");
    EXPECT_EQ(lines("record.txt"), (Lines{" before the stop", " Something went wrong", " in record 3"}));
    EXPECT_EQ(lines("other.txt"), Lines{});
}

TEST_F(LogUnits, FatalStopOnAGivenUnit) {
    run.iolog = 6;
    open_unit(6, "record.txt");
    open_unit(7, "zoptics.txt");
    // The second argument sends the stop's lines to unit 7 instead of run.iolog, which gets
    // nothing.
    EXPECT_EXIT(fatal_stop({"optics failed"}, 7), ::testing::ExitedWithCode(1), "^QELTA: optics failed\n$");
    EXPECT_EQ(lines("zoptics.txt"), Lines{" optics failed"});
    EXPECT_EQ(lines("record.txt"), Lines{});
}

TEST_F(LogUnits, FatalStopWithoutLogGoesToStderrOnly) {
    run.iolog = 6;
    // run.iolog names a unit that was never opened, so only stderr receives the stop and no record
    // file is created.
    EXPECT_EXIT(fatal_stop({"no log"}), ::testing::ExitedWithCode(1), "^QELTA: no log\n$");
    EXPECT_FALSE(qelta::testing::file_exists("record.txt"));
}

TEST_F(LogUnits, FatalStopFlushesFullyBufferedStdout) {
    // stdout to a file is fully buffered: without the flush the text is lost
    // by the exit that runs no handlers.
    EXPECT_EXIT(
        {
            if (!std::freopen("stdout.txt", "w", stdout)) std::exit(2);
            std::printf("pending output");
            fatal_stop({"stop"});
        },
        ::testing::ExitedWithCode(1), "QELTA: stop");
    // The parent reads the file that the child redirected stdout to before it exited.
    EXPECT_EQ(read_file("stdout.txt"), "pending output");
}

// Inside an entry-point call the stop writes as ever, then throws for the
// entry point to catch; once the call has ended it ends the process again.
TEST_F(LogUnits, FatalStopInsideAnEntryCallThrows) {
    run.iolog = 6;
    open_unit(6, "record.txt");
    ::testing::internal::CaptureStderr();
    try {
        EntryCall outer;
        {
            // The inner call ends here, but the outer one is still alive, so the stop below must
            // still throw.
            EntryCall inner;
        }
        fatal_stop({"Something went wrong", "in record 3"});
        ADD_FAILURE() << "no stop";
    } catch (const Stop& stop) {
        // what() joins the stop's lines with newlines and carries no "QELTA: " prefix.
        EXPECT_STREQ(stop.what(), "Something went wrong\nin record 3");
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "QELTA: Something went wrong\nQELTA: in record 3\n");
    EXPECT_EQ(lines("record.txt"), (Lines{" Something went wrong", " in record 3"}));
    // Once the outer call is gone, the same stop ends the process.
    EXPECT_EXIT(fatal_stop({"after the call"}), ::testing::ExitedWithCode(1), "^QELTA: after the call\n$");
}

// A file written whole keeps its earlier contents until it is closed, and
// no temporary is left.
TEST_F(LogUnits, WholeFileTakesItsNameWhenClosed) {
    write_file("grid.dat", "earlier\n");
    open_whole_file(11, "grid.dat");
    write_record(11, "new");
    flush_units();
    // A flush alone does not expose the new record: the name still holds the earlier contents.
    EXPECT_EQ(read_file("grid.dat"), "earlier\n");
    close_unit(11);
    EXPECT_EQ(read_file("grid.dat"), "new\n");
    EXPECT_FALSE(qelta::testing::file_exists("grid.dat.part"));
}

// A run log on a full disk (a link to /dev/full): the records of a stop
// cannot be written there, and the stop's text says so; the log is closed,
// and opened again it starts afresh.
TEST_F(LogUnits, StopWhoseLogFailsSaysSo) {
    ASSERT_EQ(symlink("/dev/full", "record.txt"), 0);
    run.iolog = 6;
    open_unit(6, "record.txt");
    const std::string full = std::string("Cannot write the file \"record.txt\": ") + std::strerror(ENOSPC);
    ::testing::internal::CaptureStderr();
    try {
        EntryCall call;
        fatal_stop({"Something went wrong"});
    } catch (const Stop& stop) {
        // The failed write to the log adds its own line to the stop's text.
        EXPECT_EQ(stop.what(), "Something went wrong\n" + full);
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "QELTA: Something went wrong\nQELTA: " + full + "\n");
    // The write failure leaves the unit closed.
    EXPECT_FALSE(unit_is_open(6));
    // With the link removed, the next open creates an ordinary file.
    std::remove("record.txt");
    open_unit(6, "record.txt");
    write_record(6, "next run");
    EXPECT_EQ(lines("record.txt"), Lines{"next run"});
}

TEST_F(LogUnits, OpenFailuresStop) {
    EXPECT_EXIT(open_unit(8, "no_such_dir/x.txt"), ::testing::ExitedWithCode(1),
                "QELTA: Cannot create the file \"no_such_dir/x\\.txt\"");
    // The stop names the unit number that was out of range.
    EXPECT_EXIT(open_unit(max_unit + 1, "x.txt"), ::testing::ExitedWithCode(1), "QELTA: Unit number out of range: +100");
    // Neither failed open leaves an x.txt behind.
    EXPECT_FALSE(qelta::testing::file_exists("x.txt"));
}

}  // namespace
