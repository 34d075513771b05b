/*
 * Implements OutFile's checked writes. Each call clears errno, checks the stdio result and the
 * stream's error flag, and on failure abandons the file and returns the error number. A whole file
 * is opened under its name plus ".part" and is renamed only when close succeeds.
 */
#include "common/out_file.h"

#include <cerrno>
#include <cstring>

namespace qelta {

namespace {

// The error number of a call that failed; EIO when the call left none.
int error_number() { return errno != 0 ? errno : EIO; }

std::string quoted(std::string_view name) {
    std::string q(1, '"');
    q.append(name);
    q += '"';
    return q;
}

}  // namespace

std::string write_failure(std::string_view name, int err) {
    return "Cannot write the file " + quoted(name) + ": " + std::strerror(err);
}

std::string create_failure(std::string_view name, int err) {
    return "Cannot create the file " + quoted(name) + ": " + std::strerror(err);
}

int OutFile::create(std::string_view name, Kind kind, bool line_buffered) {
    abandon();
    name_ = std::string(name);
    temp_ = kind == Kind::whole ? name_ + ".part" : std::string();
    // Cleared so that error_number can tell an fopen that set errno from one that left none, which
    // then reports EIO.
    errno = 0;
    f_ = std::fopen((temp_.empty() ? name_ : temp_).c_str(), "w");
    if (!f_) {
        const int err = error_number();
        name_.clear();
        temp_.clear();
        return err;
    }
    if (line_buffered) std::setvbuf(f_, nullptr, _IOLBF, 1 << 16);
    return 0;
}

int OutFile::failed(int err) {
    abandon();
    return err;
}

int OutFile::write(const void* data, std::size_t n) {
    errno = 0;
    // ferror also catches an earlier buffered write that failed without fwrite's count showing it.
    if ((n > 0 && std::fwrite(data, 1, n, f_) != n) || std::ferror(f_)) return failed(error_number());
    return 0;
}

int OutFile::write_line(std::string_view text) {
    errno = 0;
    if ((!text.empty() && std::fwrite(text.data(), 1, text.size(), f_) != text.size()) ||
        std::fputc('\n', f_) == EOF || std::ferror(f_))
        return failed(error_number());
    return 0;
}

int OutFile::flush() {
    errno = 0;
    if (std::fflush(f_) != 0 || std::ferror(f_)) return failed(error_number());
    return 0;
}

int OutFile::close() {
    int err = flush();
    if (err != 0) return err;
    errno = 0;
    const bool closed = std::fclose(f_) == 0;
    f_ = nullptr;
    if (!closed) err = error_number();
    if (!temp_.empty()) {
        errno = 0;
        // The rename runs only after a clean fclose, and any error removes the temporary, leaving
        // an earlier file of that name as it was. A failed flush has already abandoned the file,
        // removing the temporary, at the early return above.
        if (err == 0 && std::rename(temp_.c_str(), name_.c_str()) != 0) err = error_number();
        if (err != 0) std::remove(temp_.c_str());
    }
    temp_.clear();
    return err;
}

void OutFile::abandon() {
    if (f_) std::fclose(f_);
    f_ = nullptr;
    if (!temp_.empty()) std::remove(temp_.c_str());
    temp_.clear();
}

}  // namespace qelta
