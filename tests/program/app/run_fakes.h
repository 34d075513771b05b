// What the run controller's tests watch: everything the library and the
// window are asked, in order, and a window that logs what it is told.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/RunController.h"

namespace vorlantic {

// Everything the library and the window are asked, in order.
using Log = std::vector<std::string>;

class FakeWindow : public RunObserver {
public:
    explicit FakeWindow(Log& log) : log_(log) {}
    bool ticking = false;
    // What a redraw does besides drawing: a photograph that stops ends the
    // run.
    std::function<void()> onDraw;
    bool RunTicking() const override { return ticking; }
    void SetRunTicking(bool on) override {
        if (on != ticking) log_.push_back(on ? "on" : "off");
        ticking = on;
    }
    void RunArraysMade() override { log_.push_back("arrays"); }
    void RunSettingUp() override { log_.push_back("setting up"); }
    void RunSetUp() override { log_.push_back("set up"); }
    void ShowRunPaused(bool paused) override { log_.push_back(paused ? "paused" : "resumed"); }
    void ShowRunProgress() override { log_.push_back("gauge"); }
    void DrawRun() override {
        log_.push_back("draw");
        if (onDraw) onDraw();
    }
    void PlotTakesFetch() override { log_.push_back("take"); }
    void RedrawRunLater() override { log_.push_back("later"); }
    void RunRangesTaken() override { log_.push_back("ranges"); }
    void ShowNoRun() override { log_.push_back("no run"); }
    void RunLibraryStopped(LibraryCall call, const QString& message) override {
        log_.push_back("stopped " + std::to_string(static_cast<int>(call)) + " " + message.toStdString());
    }

private:
    Log& log_;
};

}  // namespace vorlantic
