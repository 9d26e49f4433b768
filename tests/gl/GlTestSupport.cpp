#include "gl/GlTestSupport.h"

#include "OffscreenQuad.h"
#include "gui/GuiTestSupport.h"
#include "host/ScreenPixels.h"

#include <dlfcn.h>
#include <link.h>

#include <atomic>
#include <set>

using namespace juce::gl;

namespace gltest
{
namespace
{
    // Mesa unloads its driver when the last display closes at exit; the leak checker then finds the
    // driver's blocks with nothing left pointing at them and reports them. Keeping the driver
    // loaded to the end keeps those reports to real leaks.
    void keepDriverLoaded()
    {
        static std::atomic<bool> kept{ false };

        if (kept)
            return;

        dl_iterate_phdr (
            [] (dl_phdr_info* info, size_t, void*)
            {
                const juce::String name (info->dlpi_name);

                if (name.endsWith ("_dri.so")
                    && dlopen (info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) != nullptr)
                    kept = true;

                return 0;
            },
            nullptr);
    }
} // namespace

bool runOnRenderThread (juce::OpenGLContext& context, std::function<void()> work, int timeoutMs)
{
    auto done = std::make_shared<std::atomic<bool>> (false);

    context.executeOnGLThread (
        [work = std::move (work), done] (juce::OpenGLContext&)
        {
            work();
            *done = true;
        },
        false);

    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (!done->load() && juce::Time::getMillisecondCounter() < end)
        guitest::pumpMessages (2);

    keepDriverLoaded();
    return done->load();
}

bool completeFrame (juce::OpenGLContext& context)
{
    return runOnRenderThread (context, [] {}) && runOnRenderThread (context, [] {});
}

int countDifferingPixels (const Frame& a, const Frame& b, juce::Rectangle<int> area, int tolerance)
{
    int count = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            for (int channel = 0; channel < 3; ++channel)
                if (std::abs ((int) a.at (x, y)[channel] - (int) b.at (x, y)[channel]) > tolerance)
                {
                    ++count;
                    break;
                }

    return count;
}

int countColours (const Frame& frame, juce::Rectangle<int> area)
{
    std::set<juce::uint32> colours;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto* p = frame.at (x, y);
            colours.insert ((juce::uint32) p[0] << 16 | (juce::uint32) p[1] << 8 | p[2]);
        }

    return (int) colours.size();
}

//==============================================================================
struct Harness::Renderer : juce::OpenGLRenderer
{
    void newOpenGLContextCreated() override {}
    void renderOpenGL() override {}
    void openGLContextClosing() override {}
};

Harness::Harness()
    : renderer (std::make_unique<Renderer>())
    , component (std::make_unique<juce::Component>())
{
    component->setSize (64, 64);
    context.setOpenGLVersionRequired (juce::OpenGLContext::openGL3_2);
    context.setRenderer (renderer.get());
    context.setComponentPaintingEnabled (false);
    context.setContinuousRepainting (false);
    context.attachTo (*component);
    window = std::make_unique<guitest::TestWindow> (*component);
}

Harness::~Harness()
{
    context.detach();
    window.reset();
}

//==============================================================================
namespace onRenderThread
{
    Frame drawProgram (GLuint program, int width, int height, const std::function<void()>& setUniforms)
    {
        const OffscreenQuad target (width, height);

        glDisable (GL_BLEND);
        glClearColor (1.0f, 0.0f, 1.0f, 0.0f);
        glClear (GL_COLOR_BUFFER_BIT);

        glUseProgram (program);
        setUniforms();
        target.draw();

        Frame frame{ width, height, target.readPixels() };
        glUseProgram (0);
        return frame;
    }

    GLuint findSceneProgram()
    {
        // GL has no list of programs; names are small integers handed out from 1 upwards.
        for (GLuint name = 1; name < 8192; ++name)
        {
            if (glIsProgram (name) == GL_FALSE)
                continue;

            GLint linked = GL_FALSE;
            glGetProgramiv (name, GL_LINK_STATUS, &linked);

            if (linked == GL_TRUE && glGetUniformLocation (name, "iVulms") >= 0)
                return name;
        }

        return 0;
    }

    std::atomic<int> errors{ 0 };

    void countErrors()
    {
        glEnable (GL_DEBUG_OUTPUT);
        glEnable (GL_DEBUG_OUTPUT_SYNCHRONOUS);
        glDebugMessageCallback (
            [] (GLenum, GLenum type, GLuint, GLenum, GLsizei, const GLchar* message, const void*)
            {
                if (type == GL_DEBUG_TYPE_ERROR)
                {
                    ++errors;
                    std::fprintf (stderr, "GL error: %s\n", message);
                }
            },
            nullptr);
    }
} // namespace onRenderThread

int errorCount() { return onRenderThread::errors.load(); }

//==============================================================================
namespace
{
    UniformSnapshot readUniformsNow (juce::OpenGLContext& context)
    {
        UniformSnapshot snapshot;

        runOnRenderThread (context,
                           [&snapshot]
                           {
                               const auto program = onRenderThread::findSceneProgram();
                               snapshot.program = program;

                               if (program == 0)
                                   return;

                               const auto location = [program] (const char* name)
                               { return glGetUniformLocation (program, name); };

                               glGetUniformfv (program, location ("iResolution"), snapshot.resolution.data());
                               glGetUniformiv (program, location ("iVulms"), &snapshot.vulms);
                               glGetUniformfv (program, location ("iVulmage"), &snapshot.vulmage);
                               glGetUniformfv (program, location ("iFeed"), &snapshot.feed);
                               glGetUniformfv (program, location ("iSlider"), snapshot.slider.data());
                               glGetUniformfv (program, location ("iRandom"), &snapshot.random);
                               glGetUniformfv (program, location ("iTime"), &snapshot.time);
                               glGetUniformfv (program, location ("iSphereScale"), &snapshot.sphereScale);

                               for (int k = 0; k < 5; ++k)
                               {
                                   const auto name = "flangerLFO[" + std::to_string (k) + "]";
                                   glGetUniformfv (
                                       program, location (name.c_str()), &snapshot.lfo[(size_t) k]);
                               }
                           });

        return snapshot;
    }
} // namespace

UniformSnapshot readSceneUniforms (juce::Component& view)
{
    auto* context = juce::OpenGLContext::getContextAttachedTo (view);

    if (context == nullptr)
        return {};

    // Work handed to the render thread does not always come with a frame (the framework may give
    // up waiting for the message thread), so a new frame is recognised by its new jitter draw.
    const auto before = readUniformsNow (*context);

    if (before.program == 0)
        return completeFrame (*context) ? readUniformsNow (*context) : UniformSnapshot{};

    for (int attempt = 0; attempt < 200; ++attempt)
    {
        // Handing over work interrupts a frame that waits for the message thread; leave it time to
        // finish before the next look.
        context->triggerRepaint();
        guitest::pumpMessages (20);
        const auto now = readUniformsNow (*context);

        if (now.program != before.program || now.random != before.random)
            return now;
    }

    return {};
}

Frame grabScreen (juce::Rectangle<int> area)
{
    const auto pixels = ScreenPixels::grab (area.getX(), area.getY(), area.getWidth(), area.getHeight());
    Frame frame{ pixels.width, pixels.height, std::vector<juce::uint8> (pixels.rgb.size() * 4) };

    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
        {
            const auto rgb = pixels.at (x, pixels.height - 1 - y);
            auto* out = frame.rgba.data() + 4 * ((size_t) y * (size_t) pixels.width + (size_t) x);
            out[0] = (juce::uint8) (rgb >> 16);
            out[1] = (juce::uint8) (rgb >> 8);
            out[2] = (juce::uint8) rgb;
            out[3] = 255;
        }

    return frame;
}

Frame readViewFrame (juce::Component& view)
{
    auto* context = juce::OpenGLContext::getContextAttachedTo (view);

    if (context == nullptr || (readSceneUniforms (view).program == 0 && !completeFrame (*context)))
        return {};

    // The swapped picture travels to the X server with the framework's next flush of its connection.
    guitest::pumpMessages (100);
    const auto scale = context->getRenderingScale();
    return grabScreen ((view.getScreenBounds().toDouble() * scale).getSmallestIntegerContainer());
}
} // namespace gltest
