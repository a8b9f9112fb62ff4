// The test main of the suites that run against a real X server: a private Xvfb with openbox for
// the whole run, and one QApplication on it through Qt's xcb platform.
#include "support/TestFiles.h"
#include "x11/XServerSession.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

namespace {

// Started by the test environment, so that listing the tests needs no X server.
class X11Environment : public ::testing::Environment {
public:
    X11Environment(int& argc, char** argv) : m_argc(argc), m_argv(argv) {}

    void SetUp() override
    {
        m_folder = std::make_unique<quelton::testing::TemporaryFolder>("quelton-x11");
        const std::string error =
            m_session.start(QUELTON_XVFB, QUELTON_OPENBOX, m_folder->path().string());
        ASSERT_EQ(error, "");
        setenv("DISPLAY", m_session.display().c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        unsetenv("WAYLAND_DISPLAY");
        m_application = std::make_unique<QApplication>(m_argc, m_argv);
    }

    void TearDown() override
    {
        // The application's connection goes before its server.
        m_application.reset();
        m_session.stop();
        if (::testing::UnitTest::GetInstance()->Failed()) {
            for (const char* log : {"xvfb.log", "openbox.log"})
                std::cerr << "--- " << log << ":\n" << quelton::testing::readBytes(*m_folder / log);
        }
        m_folder.reset();
    }

private:
    int& m_argc;
    char** m_argv;
    std::unique_ptr<quelton::testing::TemporaryFolder> m_folder;
    quelton::testing::XServerSession m_session;
    std::unique_ptr<QApplication> m_application;
};

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleMock(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new X11Environment(argc, argv));
    return RUN_ALL_TESTS();
}
