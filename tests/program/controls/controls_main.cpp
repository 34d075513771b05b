// Test driver of the controls: one QApplication around the test cases. With
// VORLANTIC_TEST_XVFB the process first starts a private X server (Xvfb
// chooses a free display and reports it), since OpenGL widgets need a real
// window; otherwise the tests run on Qt's offscreen platform. Message boxes
// are recorded and answered at once (shown_messages.h).
#include <gtest/gtest.h>
#include <signal.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "shown_messages.h"
#include "support/x_server.h"

namespace vorlantic::testing {

std::vector<platform::MessageRequest>& ShownMessages() {
    static std::vector<platform::MessageRequest> shown;
    return shown;
}

}  // namespace vorlantic::testing

namespace {

// Once the tests have run, their result stands: a teardown that hangs (the X
// connection or the server not ending, seen once in many runs) ends the
// process with that result after a minute rather than holding the runner
// until its timeout.
volatile sig_atomic_t test_result = 0;

void end_with_test_result(int) { _exit(test_result); }

void bound_teardown(int rc) {
    test_result = rc;
    signal(SIGALRM, end_with_test_result);
    alarm(60);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
#ifdef VORLANTIC_TEST_XVFB
    qelta::testing::XServer server;
    if (!server.become_display()) return 1;
#else
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
#endif
    vorlantic::platform::ScopedMessageHook hook([](const vorlantic::platform::MessageRequest& request) {
        vorlantic::testing::ShownMessages().push_back(request);
        return vorlantic::platform::MsgResult::Ok;
    });
    int rc;
    {
        QApplication app(argc, argv);
        rc = RUN_ALL_TESTS();
        bound_teardown(rc);
    }
    return rc;
}
