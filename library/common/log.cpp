#include "common/log.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "common/out_file.h"

namespace qelta {

namespace {

OutFile units[max_unit + 1];

OutFile* unit_slot(int unit) { return (unit >= 0 && unit <= max_unit) ? &units[unit] : nullptr; }

void open_file(int unit, std::string_view name, OutFile::Kind kind) {
    OutFile* u = unit_slot(unit);
    if (!u) fatal_stop({free_text("Unit number out of range: ", unit)});
    if (u->is_open() && kind == OutFile::Kind::grows && !u->whole() && u->name() == name) return;
    if (u->is_open() && u->whole()) u->abandon();  // left unfinished by a stop
    if (u->is_open())
        if (int err = u->close()) fatal_stop({write_failure(u->name(), err)});
    // A growing log reaches its file record by record; a file written whole
    // is read only once it is complete.
    if (int err = u->create(name, kind, kind == OutFile::Kind::grows)) fatal_stop({create_failure(name, err)});
}

}  // namespace

void open_unit(int unit, std::string_view name) { open_file(unit, name, OutFile::Kind::grows); }

void open_whole_file(int unit, std::string_view name) { open_file(unit, name, OutFile::Kind::whole); }

void close_unit(int unit) {
    OutFile* u = unit_slot(unit);
    if (!u || !u->is_open()) return;
    if (int err = u->close()) fatal_stop({write_failure(u->name(), err)});
}

bool unit_is_open(int unit) {
    OutFile* u = unit_slot(unit);
    return u && u->is_open();
}

void write_record(int unit, std::string_view text) {
    OutFile* u = unit_slot(unit);
    if (!u || !u->is_open()) {
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fputc('\n', stderr);
        return;
    }
    if (int err = u->write_line(text)) fatal_stop({write_failure(u->name(), err)});
}

void flush_units() {
    for (OutFile& u : units)
        if (u.is_open())
            if (int err = u.flush()) fatal_stop({write_failure(u.name(), err)});
    std::fflush(stdout);
    std::fflush(stderr);
}

namespace {

int entry_depth = 0;  // entry-point calls in progress

}  // namespace

EntryCall::EntryCall() { ++entry_depth; }
EntryCall::~EntryCall() { --entry_depth; }

std::string write_stop_records(std::initializer_list<std::string_view> records, int unit) {
    // Written without the check of write_record: a unit that fails here
    // closes, and its failure joins the stop's records.
    std::string failure;
    OutFile* u = unit_slot(unit);
    for (std::string_view r : records) {
        if (u && u->is_open()) {
            std::string record(1, ' ');
            free_item(record, r);
            if (int err = u->write_line(record)) failure = write_failure(u->name(), err);
        }
#ifndef QELTA_FUZZ
        std::fprintf(stderr, "QELTA: %.*s\n", static_cast<int>(r.size()), r.data());
#endif
    }
#ifndef QELTA_FUZZ
    if (!failure.empty()) std::fprintf(stderr, "QELTA: %s\n", failure.c_str());
#endif
    std::fflush(stdout);
    std::fflush(stderr);
    return failure;
}

void fatal_stop(std::initializer_list<std::string_view> records, int unit) {
    const std::string failure = write_stop_records(records, unit);
#ifndef QELTA_FUZZ
    // No destructors run: the stop may come from inside a call of the
    // program's, which has no way to hear of it.
    if (entry_depth == 0) std::_Exit(1);
#endif
    std::string text;
    for (std::string_view r : records) {
        if (!text.empty()) text += '\n';
        text += r;
    }
    if (!failure.empty()) text += (text.empty() ? "" : "\n") + failure;
    throw Stop(text.empty() ? std::string("fatal stop") : text);
}

void fatal_stop(std::initializer_list<std::string_view> records) { fatal_stop(records, run.iolog); }

}  // namespace qelta
