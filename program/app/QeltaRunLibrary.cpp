// The run's calls of the library itself, each followed by a look at its
// stop.
#include "app/QeltaRunLibrary.h"

#include <string>

#include "qelta.h"

namespace vorlantic {

namespace {

// Each entry point returns the library's stop message, which is empty on success.
// RunController::Answered uses it to end the run.
class Qelta final : public RunLibrary {
public:
    int Capacity() override { return getIntPar(0); }
    QString Start(const double* real, const int* integer) override {
        initialize_qelta(real, integer);
        return LibraryStopMessage();
    }
    QString Step(double& progress) override {
        step(&progress);
        return LibraryStopMessage();
    }
    QString Fetch(NodeValues& n) override {
        get_cell_vertex(n.FNodeX.get(), n.FNodeY.get(), &n.FNodeCount, n.FCellNodes.get(), &n.FCellCount,
                        n.FHangNodes.get(), &n.FHangCount, n.FNodeR.get(), n.FNodeP.get(), n.FNodeUx.get(),
                        n.FNodeUy.get());
        return LibraryStopMessage();
    }
    QString CloseRecording() override {
        close_recording_file();
        return LibraryStopMessage();
    }
};

}  // namespace

RunLibrary& QeltaRunLibrary() {
    // One instance, made on the first call.
    static Qelta library;
    return library;
}

QString LibraryStopMessage() {
    int size = 0, length = 0;
    // The first call passes no buffer and only learns the message length.
    get_stop_message(nullptr, &size, &length);
    if (length <= 0) return {};
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    // Room for the message plus its terminator.
    size = length + 1;
    get_stop_message(text.data(), &size, &length);
    // Drops the terminator.
    text.resize(static_cast<std::size_t>(length));
    return QString::fromStdString(text);
}

}  // namespace vorlantic
