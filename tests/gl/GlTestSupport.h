#pragma once

#include <juce_opengl/juce_opengl.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace guitest
{
class TestWindow;
}

// What the OpenGL tests share: work run on a context's render thread, a context of our own to draw
// shaders with, and probes that read back what a view's context holds and shows.
namespace gltest
{
// Runs the work on the context's render thread with the context current, pumping the message
// thread meanwhile (a frame may need it). The work runs at the start of the next frame, so a second
// call sees the result of the frame the first one started. False if it did not run in time.
bool runOnRenderThread (juce::OpenGLContext& context, std::function<void()> work, int timeoutMs = 10000);

// Lets the view's context render at least one whole frame after everything done so far.
bool completeFrame (juce::OpenGLContext& context);

// RGBA pixels, row 0 at the bottom as GL reads them (screen grabs are turned to match).
struct Frame
{
    int width = 0;
    int height = 0;
    std::vector<juce::uint8> rgba;

    const juce::uint8* at (int x, int y) const
    {
        return rgba.data() + 4 * ((size_t) y * (size_t) width + (size_t) x);
    }
    bool empty() const { return rgba.empty(); }
};

// Pixels that differ from the other frame by more than the tolerance in some colour channel, counted
// inside the rectangle (GL coordinates).
int countDifferingPixels (const Frame& a, const Frame& b, juce::Rectangle<int> area, int tolerance);

// Distinct colours inside the rectangle.
int countColours (const Frame& frame, juce::Rectangle<int> area);

// A 3.2 core context of our own, attached to a small component in a real window, that only runs the
// work handed to it.
class Harness
{
public:
    Harness();
    ~Harness();

    bool run (std::function<void()> work) { return runOnRenderThread (context, std::move (work)); }
    juce::OpenGLContext& getContext() { return context; }

private:
    struct Renderer;
    std::unique_ptr<Renderer> renderer;
    std::unique_ptr<juce::Component> component;
    juce::OpenGLContext context;
    std::unique_ptr<guitest::TestWindow> window;
};

// Render-thread helpers; each expects a current context.
namespace onRenderThread
{
    // Draws the program over a framebuffer object of the given size with a full-view quad on
    // attributes 0 and 1, after setUniforms, and reads it back.
    Frame drawProgram (GLuint program, int width, int height, const std::function<void()>& setUniforms);

    // The linked program of the current context that declares the visualiser's uniforms, or 0.
    GLuint findSceneProgram();

    // Routes the context's errors to errorCount() from now on.
    void countErrors();
} // namespace onRenderThread

int errorCount();

// The uniforms of a program as GL holds them after a frame.
struct UniformSnapshot
{
    GLuint program = 0;
    std::array<GLfloat, 2> resolution{};
    GLint vulms = -1;
    GLfloat vulmage = 0.0f;
    GLfloat feed = 0.0f;
    std::array<GLfloat, 5> lfo{};
    std::array<GLfloat, 2> slider{};
    GLfloat random = 0.0f;
    GLfloat time = 0.0f;
    GLfloat sphereScale = 0.0f;
};

// The snapshot of the scene program of the context the component draws with (program 0 if it has
// none), taken from a frame that started after the call.
UniformSnapshot readSceneUniforms (juce::Component& view);

// What the screen shows in the rectangle (physical pixels), alpha left at 255.
Frame grabScreen (juce::Rectangle<int> area);

// The screen's picture of the view, from a frame that started after the call. Grabs see whatever
// window is on top, so the tests that take them never run beside other windows.
Frame readViewFrame (juce::Component& view);
} // namespace gltest
