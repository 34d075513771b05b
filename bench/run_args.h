// What the tools that run a case through the entry points share: their
// arguments (name=value, or a bare name for a flag), a fresh working
// directory holding a copy of the data files, items of the control files
// set from the arguments, a stop of the library that ends the tool, the
// process's CPU time, and the arrays of the node values.
#pragma once

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "qelta.h"

namespace bench {

class Args {
public:
    Args(int argc, char** argv) {
        for (int i = 1; i < argc; ++i) {
            std::string s = argv[i];
            auto eq = s.find('=');
            if (eq == std::string::npos)
                values_[s].assign(1, '1');  // a flag (GCC 12 warns falsely of = "1" here)
            else
                values_[s.substr(0, eq)] = s.substr(eq + 1);
        }
    }
    bool has(const std::string& k) const { return values_.count(k) > 0; }
    std::string text(const std::string& k, const std::string& fallback = "") const {
        auto it = values_.find(k);
        return it == values_.end() ? fallback : it->second;
    }
    double num(const std::string& k, double fallback) const {
        return has(k) ? std::strtod(text(k).c_str(), nullptr) : fallback;
    }
    void set(const std::string& k, const std::string& v) { values_[k] = v; }

private:
    std::map<std::string, std::string> values_;
};

inline std::vector<std::string> lines_of(const std::string& name) {
    std::ifstream in(name);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

// Replaces item k (from 0) of record `line` (from 0) of a control file.
inline void set_item(const std::string& file, int line, int k, const std::string& value) {
    std::vector<std::string> lines = lines_of(file);
    std::istringstream in(lines.at(line));
    std::vector<std::string> items;
    for (std::string w; in >> w;) items.push_back(w);
    items.at(k) = value;
    std::string text;
    for (const auto& w : items) text += w + " ";
    lines.at(line) = text;
    std::ofstream out(file);
    for (const auto& l : lines) out << l << "\n";
}

// Where argument `arg` is given, item k of record `line` of `file` takes it.
struct ControlItem {
    const char* arg;
    const char* file;
    int line, k;
};
inline void set_items(const Args& a, std::initializer_list<ControlItem> items) {
    for (const ControlItem& c : items)
        if (a.has(c.arg)) set_item(c.file, c.line, c.k, a.text(c.arg));
}

// A fresh working directory holding a copy of the data files `data`, made
// the current one; removed again at the end unless `keep`.
class RunDirectory {
public:
    RunDirectory(const std::string& prefix, const std::string& data, bool keep) : keep_(keep) {
        namespace fs = std::filesystem;
        dir_ = (fs::temp_directory_path() / (prefix + std::to_string(getpid()))).string();
        fs::remove_all(dir_);
        fs::copy(data, dir_, fs::copy_options::recursive);
        fs::current_path(dir_);
    }
    ~RunDirectory() {
        namespace fs = std::filesystem;
        fs::current_path(fs::temp_directory_path());
        if (!keep_) fs::remove_all(dir_);
    }
    RunDirectory(const RunDirectory&) = delete;
    RunDirectory& operator=(const RunDirectory&) = delete;

private:
    std::string dir_;
    bool keep_;
};

// After an entry-point call: a stop of the library prints "stop" and its
// message on one line and ends the tool with status 1.
inline void exit_on_stop() {
    int size = 0, length = 0;
    get_stop_message(nullptr, &size, &length);
    if (length == 0) return;
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    size = length + 1;
    get_stop_message(text.data(), &size, &length);
    text.resize(static_cast<std::size_t>(length));
    for (char& ch : text)
        if (ch == '\n') ch = ' ';
    std::printf("stop %s\n", text.c_str());
    std::exit(1);
}

// The arrays that get_cell_vertex fills, allocated as the program does
// (the capacity getIntPar(0)), and one fetch into them.
struct NodeArrays {
    const int cap = getIntPar(0);
    const std::size_t n = static_cast<std::size_t>(cap);
    std::unique_ptr<double[]> x{new double[n]}, y{new double[n]}, r{new double[n]}, p{new double[n]},
        u{new double[n]}, v{new double[n]};
    std::unique_ptr<int[]> cells{new int[4 * n]}, hang{new int[n]};
    int nnode = 0, ncell = 0, nhang = 0;
    void fetch() {
        get_cell_vertex(x.get(), y.get(), &nnode, cells.get(), &ncell, hang.get(), &nhang, r.get(), p.get(), u.get(),
                        v.get());
    }
};

// User CPU time of the process.
inline double cpu_seconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec) + 1e-6 * static_cast<double>(u.ru_utime.tv_usec);
}

}  // namespace bench
