/*
 * Writes framed binary records through a whole OutFile. begin writes the length word and starts
 * left_ counting down, each item subtracts its byte size, and end demands zero before writing the
 * trailing length word. Any failed write or close is the fatal stop.
 */
#include "common/record_file.h"

#include <cstring>

#include "common/log.h"

namespace qelta {

RecordWriter::RecordWriter(std::string name) : name_(std::move(name)) {
    if (int err = out_.create(name_, OutFile::Kind::whole, false)) fatal_stop({create_failure(name_, err)});
}

void RecordWriter::begin(long length) {
    ++record_;
    length_ = length;
    put(static_cast<std::uint32_t>(length), 4);
    left_ = length;
}

void RecordWriter::end() {
    if (left_ != 0)
        fatal_stop({free_text("Internal error: record", record_, " of \"" + name_ + "\" does not have its length",
                              length_)});
    put(static_cast<std::uint32_t>(length_), 4);
}

void RecordWriter::int4(int v) {
    put(static_cast<std::uint32_t>(v), 4);
    left_ -= 4;
}

void RecordWriter::real8(double v) {
    std::uint64_t u;
    // memcpy takes the double's bit pattern, which put then writes as 8 little-endian bytes.
    std::memcpy(&u, &v, sizeof u);
    put(u, 8);
    left_ -= 8;
}

void RecordWriter::text(std::string_view s) {
    for (char c : s) put(static_cast<unsigned char>(c), 1);
    left_ -= static_cast<long>(s.size());
}

void RecordWriter::close() {
    if (int err = out_.close()) fatal_stop({write_failure(name_, err)});
}

// Little-endian bytes of v.
void RecordWriter::put(std::uint64_t v, int n) {
    unsigned char b[8];
    // For example, put(0x01020304, 4) writes the bytes 04 03 02 01.
    for (int i = 0; i < n; ++i) b[i] = static_cast<unsigned char>(v >> (8 * i));
    if (int err = out_.write(b, n)) fatal_stop({write_failure(name_, err)});
}

}  // namespace qelta
