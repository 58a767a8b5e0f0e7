/*
 * Checks how haveDisplay judges an environment, and that the text for a missing display names the
 * program and two ways to run it. The rows build their environment in memory from nothing, so the
 * result does not depend on the display of the machine that runs the test.
 */
#include "tv/Display.h"

#include <gtest/gtest.h>

namespace
{

struct EnvRow {
    const char* note;
    const char* platform; // nullptr: not set
    const char* display;
    const char* wayland;
    bool usable;
};
void PrintTo(const EnvRow& r, std::ostream* os)
{
    *os << r.note;
}

class DisplayEnvironment : public ::testing::TestWithParam<EnvRow>
{
};

TEST_P(DisplayEnvironment, TellsWhetherWindowsCanBeShown)
{
    QProcessEnvironment env;
    if (GetParam().platform)
        env.insert("QT_QPA_PLATFORM", GetParam().platform);
    // A null pointer leaves the variable out, while an empty string sets it to nothing; neither
    // may count as a display.
    if (GetParam().display)
        env.insert("DISPLAY", GetParam().display);
    if (GetParam().wayland)
        env.insert("WAYLAND_DISPLAY", GetParam().wayland);
    EXPECT_EQ(tv::haveDisplay(env), GetParam().usable);
}

// The platform value may carry options after ':' and alternatives after ';'. In xcb;offscreen, xcb
// has no display to use but offscreen needs none, so one usable entry is enough.
INSTANTIATE_TEST_SUITE_P(
    Rows, DisplayEnvironment,
    ::testing::Values(EnvRow{"nothing at all", nullptr, nullptr, nullptr, false},
                      EnvRow{"an X display", nullptr, ":0", nullptr, true},
                      EnvRow{"a Wayland display", nullptr, nullptr, "wayland-0", true},
                      EnvRow{"an empty DISPLAY is none", nullptr, "", nullptr, false},
                      EnvRow{"offscreen needs no server", "offscreen", nullptr, nullptr, true},
                      EnvRow{"vnc with options", "vnc:size=800x600", nullptr, nullptr, true},
                      EnvRow{"xcb asked for without a display", "xcb", nullptr, nullptr, false},
                      EnvRow{"wayland asked for without a display", "wayland-egl", nullptr, nullptr,
                             false},
                      EnvRow{"a list with a fallback", "xcb;offscreen", nullptr, nullptr, true}));

TEST(Display, TheTextSaysWhatToDo)
{
    const QString t = tv::noDisplayText("Tovera");
    EXPECT_TRUE(t.startsWith("Tovera needs a graphical display"));
    EXPECT_TRUE(t.contains("xvfb-run -a Tovera"));
    EXPECT_TRUE(t.contains("QT_QPA_PLATFORM=vnc Tovera"));
}

} // namespace
