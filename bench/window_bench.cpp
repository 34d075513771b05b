// The main window's cost against the library it drives. Each round runs, in
// processes of their own and in turn:
//   - the library alone: the default wedge at the chosen resolution through
//     the entry points, with the window's fetches (after steps 1, 11, 21, ...
//     and at the end);
//   - the real main window: the same run started with the Start button and
//     run to its end through the window's own timer loop;
//   - optionally the window of an earlier build (--before DIR: the directory
//     holding that build's vorlantic_window_bench and libQELTA.so).
// The window processes draw into a private X server (Xvfb) that the bench
// starts. Figures are CPU time from the set-up to the end of the run, per
// step; the X server's CPU during a window run is reported apart. Prints the
// rounds and their medians.
//
// --probe runs one window at the chosen resolution and, while it runs,
// clicks Pause (and Resume) and the Mesh box from another thread at random
// moments, as a user would: the time until the click reached the control and
// until the window showed it (the window's repaint after the click handled,
// for the Mesh box one with the plot drawn again), and the window's CPU time
// meanwhile (what the wait would be on a core of its own); after the run,
// the time of a repaint of the gauge alone and of redraws with the default
// and with 2000 contour lines.
//
// Run it pinned to one core, for instance:
//   taskset -c 3 build/bin/vorlantic_window_bench --resolution 5 --rounds 5
//   taskset -c 3 build/bin/vorlantic_window_bench --resolution 6 --probe
#include <time.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/ContourLineSettings.h"
#include "app/ContourSettings.h"
#include "app/Main.h"
#include "app/ObjectDetails.h"
#include "app/about.h"
#include "controls/MyOpenGL.h"
#include "controls/MyProgressBar.h"
#include "platform/Dialogs.h"
#include "platform/MessageBoxes.h"
#include "qelta.h"
#include "run_args.h"
#include "support/x_server.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// CPU seconds of the whole process (every thread), readable from any thread.
double process_cpu() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

double ms_since(Clock::time_point t0, Clock::time_point t1) {
    return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    std::size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

double percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size())))];
}

// ------------------------------------------------------------------ library

// The window's run through the entry points: the default wedge (30 degrees,
// Mach 1.5, gamma 1.4), node values after the first step and every tenth.
int library_child(int level) {
    bench::RunDirectory dir("vorlantic-bench-", QELTA_DATA_DIR, false);
    double real[20] = {};
    int ints[20] = {};
    real[1] = 1.5;
    real[2] = 30;
    real[3] = 1.4;
    ints[4] = 2;
    ints[5] = level;
    const double t0 = process_cpu();
    bench::NodeArrays nodes;
    double fetchCpu = 0, hashCpu = 0;
    int fetches = 0;
    // FNV-1a of every fetched value, to compare builds bit for bit.
    std::uint64_t hash = 1469598103934665603ull;
    auto mix = [&hash](const void* data, std::size_t bytes) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < bytes; ++i) hash = (hash ^ p[i]) * 1099511628211ull;
    };
    auto fetch = [&] {
        const double f0 = process_cpu();
        nodes.fetch();
        const double f1 = process_cpu();
        fetchCpu += f1 - f0;
        ++fetches;
        const std::size_t n = static_cast<std::size_t>(nodes.nnode);
        for (const auto* a : {&nodes.x, &nodes.y, &nodes.r, &nodes.p, &nodes.u, &nodes.v})
            mix(a->get(), n * sizeof(double));
        for (int k = 0; k < 4; ++k) mix(nodes.cells.get() + k * nodes.n, nodes.ncell * sizeof(int));
        mix(nodes.hang.get(), 2 * static_cast<std::size_t>(nodes.nhang) * sizeof(int));
        hashCpu += process_cpu() - f1;
    };
    initialize_qelta(real, ints);
    double progress = 0;
    int count = 0;
    while (progress < 1) {
        step(&progress);
        if (count % 10 == 0) fetch();
        ++count;
    }
    close_recording_file();
    fetch();
    const double cpu = process_cpu() - t0 - hashCpu;
    std::printf("cpu %.6f steps %d cells %d fetch_ms %.3f step_ms %.3f fetch_hash %016llx\n", cpu, count, nodes.ncell,
                1000 * fetchCpu / fetches, 1000 * (cpu - fetchCpu) / count, static_cast<unsigned long long>(hash));
    return 0;
}

// The application with a call after each repaint of a window is done (it
// has been drawn and handed to the X server).
class BenchApplication : public QApplication {
public:
    using QApplication::QApplication;
    std::function<void(QObject*)> afterRepaint;
    bool notify(QObject* receiver, QEvent* event) override {
        const bool repaint = event->type() == QEvent::UpdateRequest;
        const bool result = QApplication::notify(receiver, event);
        if (repaint && afterRepaint) afterRepaint(receiver);
        return result;
    }
};

// ------------------------------------------------------------------ window

struct Window {
    std::unique_ptr<vorlantic::TfrmMain> main;
    vorlantic::TfrmMain* w = nullptr;
    int swaps = 0;

    Window(int width, int height) {
        main = std::make_unique<vorlantic::TfrmMain>();
        w = main.get();
        vorlantic::frmMain = w;
        vorlantic::frmProperty = new vorlantic::TfrmProperty(w);
        vorlantic::AboutBox = new vorlantic::TAboutBox(w);
        vorlantic::frmContourSettings = new vorlantic::TfrmContourSettings(w);
        vorlantic::frmContourLineSettings = new vorlantic::TfrmContourLineSettings(w);
        w->resize(width, height);
        w->show();
        if (!QTest::qWaitForWindowExposed(w)) std::fprintf(stderr, "the window was not exposed\n");
        QObject::connect(w->MyOpenGL1, &vorlantic::TMyOpenGL::frameSwapped, [this] { ++swaps; });
        QTest::qWait(200);
    }

    bool running() const { return w->FRunControl.held || w->Timer1->isActive(); }

    // Runs the event loop until the run has ended.
    void wait_for_end() {
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!running()) loop.quit();
        });
        poll.start(20);
        loop.exec();
    }
};

int window_child(int level, int width, int height) {
    bench::RunDirectory dir("vorlantic-bench-", QELTA_DATA_DIR, false);
    {
        Window win(width, height);
        win.w->TrackBar1->setValue(level);
        const int swaps0 = win.swaps;
        const double t0 = process_cpu();
        const auto w0 = Clock::now();
        win.w->tbRun1->click();
        win.wait_for_end();
        const double cpu = process_cpu() - t0;
        const double wall = ms_since(w0, Clock::now()) / 1000;
        std::printf("cpu %.6f steps %d cells %d wall %.3f frames %d\n", cpu, win.w->FRunControl.FStepCount,
                    win.w->FRunControl.nodes.FCellCount, wall, win.swaps - swaps0);
    }
    return 0;
}

// ------------------------------------------------------------------ probe

// Clicks posted from another thread: the press and release at the centre of
// a widget, and the moment they were posted.
struct Clicker {
    std::atomic<bool> stop{false};
    std::mutex lock;
    Clock::time_point posted;
    double postedCpu = 0;

    void click(QWidget* target) {
        QPointF centre(target->width() / 2.0, target->height() / 2.0);
        QPointF global = target->mapToGlobal(centre);
        {
            std::lock_guard<std::mutex> g(lock);
            posted = Clock::now();
            postedCpu = process_cpu();
        }
        QCoreApplication::postEvent(target, new QMouseEvent(QEvent::MouseButtonPress, centre, centre, global,
                                                            Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
        QCoreApplication::postEvent(target, new QMouseEvent(QEvent::MouseButtonRelease, centre, centre, global,
                                                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    }
    Clock::time_point last_posted(double& cpu) {
        std::lock_guard<std::mutex> g(lock);
        cpu = postedCpu;
        return posted;
    }
};

// Calls back when a mouse release is delivered to the watched control,
// before the control handles it.
class ReleaseFilter : public QObject {
public:
    explicit ReleaseFilter(std::function<void()> onRelease) : onRelease_(std::move(onRelease)) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease) onRelease_();
        return false;
    }

private:
    std::function<void()> onRelease_;
};

struct Latencies {
    std::vector<double> handled, shown, shownCpu;
    void print(const char* name) const {
        auto max = [](const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); };
        std::printf("%s: %zu clicks; handled median %.1f ms, 95%% %.1f ms, max %.1f ms; shown median %.1f ms, "
                    "95%% %.1f ms, max %.1f ms; the window's CPU until shown median %.1f ms, 95%% %.1f ms, "
                    "max %.1f ms\n",
                    name, handled.size(), median(handled), percentile(handled, 0.95), max(handled), median(shown),
                    percentile(shown, 0.95), max(shown), median(shownCpu), percentile(shownCpu, 0.95),
                    max(shownCpu));
    }
};

// Wall and CPU time of redraws of the plot, each until the window showed it.
void time_redraws(Window& win, const char* name, int repeats) {
    std::vector<double> wall, cpu;
    for (int k = 0; k < repeats; ++k) {
        const int swaps = win.swaps;
        const double c0 = process_cpu();
        const auto t0 = Clock::now();
        win.w->DrawExecute();
        QDeadlineTimer deadline(5000);
        while (win.swaps == swaps && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        wall.push_back(ms_since(t0, Clock::now()));
        cpu.push_back(1000 * (process_cpu() - c0));
    }
    std::size_t segments = 0;
    for (const auto& s : win.w->FPlot->ContourSeries) segments += s.Lines.size();
    std::printf("redraw, %s: median %.1f ms (CPU %.1f ms), max %.1f ms; %d cells, %zu contour segments\n", name,
                median(wall), median(cpu), *std::max_element(wall.begin(), wall.end()),
                win.w->FRunControl.nodes.FCellCount, segments);
}

int probe_child(int level, int width, int height, unsigned seed) {
    bench::RunDirectory dir("vorlantic-bench-", QELTA_DATA_DIR, false);
    {
        // The contour dialog answered at once: the box's own redraw is timed.
        vorlantic::platform::ScopedModalHook modal([](QDialog&) { return int(QDialog::Accepted); });
        Window win(width, height);
        vorlantic::TfrmMain* w = win.w;
        w->TrackBar1->setValue(level);

        Latencies pause, mesh;
        Clicker clicker;
        std::atomic<int> handledClicks{0};
        bool waitingShow = false, plotDrawn = false;
        Clock::time_point postedAt;
        double postedCpu = 0;
        Latencies* current = nullptr;
        // A click reaches the window when its release is delivered to the
        // control; it is shown when the next repaint of the window after that
        // is done (for the Mesh box, the first with the plot drawn again).
        auto reached = [&](Latencies& l) {
            auto now = Clock::now();
            postedAt = clicker.last_posted(postedCpu);
            l.handled.push_back(ms_since(postedAt, now));
            current = &l;
            waitingShow = true;
            plotDrawn = false;
        };
        ReleaseFilter pauseFilter([&] { reached(pause); }), meshFilter([&] { reached(mesh); });
        w->tbPause->installEventFilter(&pauseFilter);
        w->chkMesh->installEventFilter(&meshFilter);
        QObject::connect(w->tbPause, &QToolButton::clicked, [&] { ++handledClicks; });
        QObject::connect(w->chkMesh, &QCheckBox::clicked, [&] { ++handledClicks; });
        QObject::connect(w->MyOpenGL1, &vorlantic::TMyOpenGL::frameSwapped, [&] { plotDrawn = true; });
        // The window's repaints are requested of its widget.
        const QObject* top = w;
        static_cast<BenchApplication*>(qApp)->afterRepaint = [&](QObject* receiver) {
            if (!waitingShow || receiver != top || (current == &mesh && !plotDrawn)) return;
            waitingShow = false;
            current->shown.push_back(ms_since(postedAt, Clock::now()));
            current->shownCpu.push_back(1000 * (process_cpu() - postedCpu));
        };

        w->tbRun1->click();
        std::thread user([&] {
            std::mt19937 random(seed);
            std::uniform_int_distribution<int> pauseMs(150, 400);
            int k = 0;
            auto wait_handled = [&](int count) {
                while (handledClicks < count && !clicker.stop)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            };
            while (!clicker.stop) {
                std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs(random)));
                if (clicker.stop) break;
                // Pause and resume, or the mesh off and on.
                QWidget* target = k % 2 == 0 ? static_cast<QWidget*>(w->tbPause) : static_cast<QWidget*>(w->chkMesh);
                int before = handledClicks;
                clicker.click(target);
                wait_handled(before + 1);
                std::this_thread::sleep_for(std::chrono::milliseconds(60));
                if (clicker.stop) break;
                clicker.click(target);
                wait_handled(before + 2);
                ++k;
            }
        });
        win.wait_for_end();
        clicker.stop = true;
        user.join();
        QTest::qWait(100);
        pause.print("Pause/Resume");
        mesh.print("Mesh box");

        // A change of the gauge alone, until the window's repaint is done.
        {
            int repaints = 0;
            static_cast<BenchApplication*>(qApp)->afterRepaint = [&](QObject* receiver) { repaints += receiver == top; };
            std::vector<double> wall, cpu;
            for (int k = 0; k < 5; ++k) {
                const int repaints0 = repaints;
                const double c0 = process_cpu();
                const auto t0 = Clock::now();
                w->MyProgressBar1->SetProgress(k % 2 ? 40 : 60);
                QDeadlineTimer deadline(5000);
                while (repaints == repaints0 && !deadline.hasExpired())
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                wall.push_back(ms_since(t0, Clock::now()));
                cpu.push_back(1000 * (process_cpu() - c0));
            }
            static_cast<BenchApplication*>(qApp)->afterRepaint = nullptr;
            std::printf("gauge repaint: median %.1f ms (CPU %.1f ms)\n", median(wall), median(cpu));
        }
        // Redraws of the final state.
        w->chkMesh->setChecked(true);
        w->chkContour->setChecked(true);
        w->chkContourLines->setChecked(false);
        time_redraws(win, "contours + mesh", 5);
        w->chkContourLines->setChecked(true);
        time_redraws(win, "contours + mesh + 31 contour levels", 5);
        w->FContourLevels = 2000;
        time_redraws(win, "contours + mesh + 2001 contour levels", 5);
    }
    return 0;
}

// ------------------------------------------------------------------ driver

// CPU seconds the X server has used so far.
double server_cpu(const qelta::testing::XServer& server) {
    std::ifstream in("/proc/" + std::to_string(server.pid()) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string f;
    double utime = 0, stime = 0;
    for (int k = 3; k <= 15 && fields >> f; ++k) {
        if (k == 14) utime = std::strtod(f.c_str(), nullptr);
        if (k == 15) stime = std::strtod(f.c_str(), nullptr);
    }
    return (utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Runs a child and returns its output; libDir, when set, is put first on the
// library path.
std::string run_child(const std::string& binary, const std::vector<std::string>& args, const std::string& libDir) {
    std::string command;
    if (!libDir.empty()) command += "LD_LIBRARY_PATH='" + libDir + "' ";
    command += "'" + binary + "'";
    for (const auto& a : args) command += " " + a;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return {};
    std::string out;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    pclose(pipe);
    return out;
}

std::map<std::string, double> fields_of(const std::string& line) {
    std::map<std::string, double> f;
    std::istringstream in(line);
    std::string key, value;
    while (in >> key >> value) f[key] = std::strtod(value.c_str(), nullptr);
    return f;
}

std::string self_path() {
    std::error_code ec;
    return fs::read_symlink("/proc/self/exe", ec).string();
}

}  // namespace

int main(int argc, char** argv) {
    std::map<std::string, std::string> a;
    for (int i = 1; i < argc; ++i) {
        std::string s = argv[i];
        if (s.rfind("--", 0) != 0) continue;
        s = s.substr(2);
        if (i + 1 < argc && std::strncmp(argv[i + 1], "--", 2) != 0)
            a[s] = argv[++i];
        else
            a[s] = "1";
    }
    const bool quick = a.count("quick");
    const int level = a.count("resolution") ? std::atoi(a["resolution"].c_str()) : (quick ? 0 : 3);
    const int rounds = a.count("rounds") ? std::atoi(a["rounds"].c_str()) : (quick ? 1 : 5);
    const int width = a.count("width") ? std::atoi(a["width"].c_str()) : 1280;
    const int height = a.count("height") ? std::atoi(a["height"].c_str()) : 960;
    const unsigned seed = a.count("seed") ? static_cast<unsigned>(std::atoi(a["seed"].c_str())) : 1;

    if (a.count("child")) {
        const std::string kind = a["child"];
        if (kind == "library") return library_child(level);
        std::setlocale(LC_NUMERIC, "C");
        BenchApplication app(argc, argv);
        std::setlocale(LC_NUMERIC, "C");
        QApplication::setApplicationName("Vorlantic");
        // A message box would wait for a user: the bench reports it instead.
        vorlantic::platform::ScopedMessageHook messages([](const vorlantic::platform::MessageRequest& r) {
            std::fprintf(stderr, "message: %s\n", r.text.toStdString().c_str());
            return vorlantic::platform::MsgResult::Ok;
        });
        if (kind == "window") return window_child(level, width, height);
        if (kind == "probe") return probe_child(level, width, height, seed);
        return 2;
    }

    qelta::testing::XServer server;
    if (!server.become_display()) return 1;
    const std::string self = self_path();
    const std::string res = "--resolution " + std::to_string(level);
    const std::string size = "--width " + std::to_string(width) + " --height " + std::to_string(height);

    if (a.count("probe")) {
        std::string out = run_child(self, {"--child probe", res, size, "--seed " + std::to_string(seed)}, "");
        std::printf("resolution %d, window %d x %d\n%s", level, width, height, out.c_str());
        return out.empty() ? 1 : 0;
    }

    struct Kind {
        std::string name, binary, libDir, child;
        std::vector<double> perStep = {}, xPerStep = {};
        double steps = 0;
    };
    std::vector<Kind> kinds = {Kind{"library", self, "", "library"}, Kind{"window", self, "", "window"}};
    if (a.count("before")) {
        const std::string dir = a["before"];
        kinds.push_back(Kind{"window before", dir + "/vorlantic_window_bench", dir, "window"});
    }
    std::printf("resolution %d, window %d x %d, %d rounds\n", level, width, height, rounds);
    for (int r = 0; r < rounds; ++r) {
        for (std::size_t k = 0; k < kinds.size(); ++k) {
            Kind& kind = kinds[(k + static_cast<std::size_t>(r)) % kinds.size()];
            const double x0 = server_cpu(server);
            std::string out = run_child(kind.binary, {"--child " + kind.child, res, size}, kind.libDir);
            const double x = server_cpu(server) - x0;
            auto f = fields_of(out);
            if (!f.count("cpu") || f["steps"] <= 0) {
                std::fprintf(stderr, "%s: no result: %s\n", kind.name.c_str(), out.c_str());
                return 1;
            }
            kind.steps = f["steps"];
            kind.perStep.push_back(1000 * f["cpu"] / f["steps"]);
            kind.xPerStep.push_back(1000 * x / f["steps"]);
            std::printf("round %d %-14s %s", r + 1, kind.name.c_str(), out.c_str());
            std::fflush(stdout);
        }
    }
    const double library = median(kinds[0].perStep);
    for (const Kind& k : kinds) {
        const double m = median(k.perStep), x = median(k.xPerStep);
        std::printf("median %-14s %.0f steps: %.3f ms CPU a step", k.name.c_str(), k.steps, m);
        if (k.child == "window") {
            // Each round's ratio to the library run next to it in time: the
            // load of the machine changes less between the two.
            std::vector<double> ratios;
            for (std::size_t r = 0; r < k.perStep.size(); ++r) ratios.push_back(k.perStep[r] / kinds[0].perStep[r]);
            std::printf(" (X server %.3f ms); %.2f times the library alone, %.2f with the X server; median of the "
                        "rounds' ratios %.2f",
                        x, m / library, (m + x) / library, median(ratios));
        }
        std::printf("\n");
    }
    return 0;
}
