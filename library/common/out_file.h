// Files the library writes. Every write and the closing are checked, and a
// failure is returned as the system's error number for the caller's stop
// (write_failure names the file and the reason). A file written whole (the
// grid data file, the binary record files) is written under a temporary
// name beside it and takes its own name only once it is complete, so that
// no reader ever finds it cut short; a failure removes the temporary and
// leaves any earlier file of that name as it was.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace qelta {

class OutFile {
public:
    enum class Kind { grows, whole };

    OutFile() = default;
    ~OutFile() { abandon(); }
    OutFile(const OutFile&) = delete;
    OutFile& operator=(const OutFile&) = delete;

    // Creates the file afresh; 0, or the error number when it cannot (the
    // file is then not open). Text files are line-buffered, so that each
    // record reaches the file as it is written.
    int create(std::string_view name, Kind kind, bool line_buffered);
    bool is_open() const { return f_ != nullptr; }
    bool whole() const { return !temp_.empty(); }
    // The name of the file, also after a failure closed it.
    const std::string& name() const { return name_; }

    // 0, or the error number of a write the system refused; the file is
    // then abandoned.
    int write(const void* data, std::size_t n);
    // The same for one line: the text and its line end.
    int write_line(std::string_view text);
    // Writes out what is buffered; 0 or the error number, as write.
    int flush();
    // Closes the file, a whole one under its own name; 0 or the error
    // number (the file is closed either way, a whole one's temporary gone).
    int close();
    // Closes without checks; a whole file's temporary is removed.
    void abandon();

private:
    int failed(int err);

    std::FILE* f_ = nullptr;
    std::string name_;
    std::string temp_;  // whole files: the name written under
};

// "Cannot write the file "<name>": <the system's reason>"
std::string write_failure(std::string_view name, int err);
// "Cannot create the file "<name>": <the system's reason>"
std::string create_failure(std::string_view name, int err);

}  // namespace qelta
