/*
 * Checks the embedded scene shaders on a real OpenGL context: that the two source strings match
 * the shader files on disk, that they compile and link in a core profile, and what the drawn frame
 * looks like for given uniform values. The fixture owns one harness, created by the first SetUp
 * that runs and released in TearDownTestSuite. render hands the harness a lambda that builds the
 * program afresh, sets every uniform from a SceneValues and copies the drawn frame out. The pixel
 * tests then compare whole frames or check each pixel's colour against a closed formula.
 */
#include "gl/GlTestSupport.h"
#include "gl/OpenGLComponent.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace juce::gl;

namespace
{
// The uniforms the view sets, as one value each.
struct SceneValues
{
    // Number of spheres: the tests treat 0 as walls only and 1 to 5 as that many spheres.
    int vulms = 3;
    float vulmage = 0.3f;
    float feed = 0.4f;
    // Five entries, matching the count of 5 passed to glUniform1fv for flangerLFO.
    std::array<float, 5> lfo{ 0.1f, 0.5f, 0.9f, 0.3f, 0.7f };
    std::array<float, 2> slider{ 0.0f, 1.0f };
    float random = 0.1f;
    float time = 12.0f;
};

// Size of the offscreen frame that render draws, and of wholeView, over which frames are compared.
constexpr int viewWidth = 270;
constexpr int viewHeight = 180;

class SceneShaders : public ::testing::Test
{
protected:
    // One context for the whole suite, opened by the first test that runs: a suite-wide set-up would
    // open its window even where every test is skipped for want of a display.
    void SetUp() override
    {
        // Later tests reuse the harness, so the context opens once per suite run, and only when a
        // test actually runs.
        if (harness == nullptr)
            harness = std::make_unique<gltest::Harness>();
    }

    // Runs once after the last test; it closes the context even though SetUp opened it.
    static void TearDownTestSuite() { harness.reset(); }

    // Builds the embedded program; the driver's log on failure.
    static std::unique_ptr<juce::OpenGLShaderProgram> build (juce::String& log)
    {
        const auto sources = OpenGLComponent::ShaderSources::embedded();
        auto program = std::make_unique<juce::OpenGLShaderProgram> (harness->getContext());

        // The chain short-circuits at the first failing step, so getLastError holds that step's
        // message and the caller gets an empty pointer.
        if (!program->addShader (sources.vertex, GL_VERTEX_SHADER)
            || !program->addShader (sources.fragment, GL_FRAGMENT_SHADER) || !program->link())
        {
            log = program->getLastError();
            return {};
        }

        return program;
    }

    // On a build failure ASSERT_NE returns from the inner lambda only, so the failure is recorded
    // and the default Frame is returned.
    static gltest::Frame render (const SceneValues& values)
    {
        gltest::Frame frame;
        harness->run (
            [&]
            {
                juce::String log;
                auto program = build (log);
                ASSERT_NE (program, nullptr) << log;

                frame = gltest::onRenderThread::drawProgram (
                    program->getProgramID(),
                    viewWidth,
                    viewHeight,
                    [&]
                    {
                        // Each location is looked up by name; a name the linked program lacks
                        // gives -1, which glUniform calls ignore, so a missing uniform fails no
                        // call here.
                        const auto id = program->getProgramID();
                        glUniform2f (glGetUniformLocation (id, "iResolution"), viewWidth, viewHeight);
                        glUniform1i (glGetUniformLocation (id, "iVulms"), values.vulms);
                        glUniform1f (glGetUniformLocation (id, "iVulmage"), values.vulmage);
                        glUniform1f (glGetUniformLocation (id, "iFeed"), values.feed);
                        glUniform1fv (glGetUniformLocation (id, "flangerLFO"), 5, values.lfo.data());
                        glUniform2f (
                            glGetUniformLocation (id, "iSlider"), values.slider[0], values.slider[1]);
                        glUniform1f (glGetUniformLocation (id, "iRandom"), values.random);
                        glUniform1f (glGetUniformLocation (id, "iTime"), values.time);
                    });
            });
        return frame;
    }

    // Inline static, so the member needs no out-of-class definition and is shared by every test of
    // the suite.
    static inline std::unique_ptr<gltest::Harness> harness;
};

const juce::Rectangle<int> wholeView{ 0, 0, viewWidth, viewHeight };
} // namespace

// Each embedded source must equal its file byte for byte and use CRLF line ends: as many carriage
// returns as line feeds, and no two carriage returns adjacent.
TEST (ShaderSources, AreTheFilesByteForByteWithCrlfLineEnds)
{
    const auto sources = OpenGLComponent::ShaderSources::embedded();
    const struct
    {
        const juce::String& text;
        const char* file;
    } cases[] = { { sources.vertex, "BasicVertex" }, { sources.fragment, "BasicFragment" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        // VULMER_SOURCE_DIR is a string macro from the build; the path joins it with the shader
        // folder and the case's file name.
        const juce::File file (juce::String (VULMER_SOURCE_DIR) + "/src/resources/shaders/" + c.file);
        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes));
        EXPECT_EQ (c.text, bytes.toString());

        EXPECT_TRUE (c.text.startsWith ("#version 330 core\r\n"));
        // Counts a character by the length lost on removing it: a 10-character text with 3 line
        // feeds leaves 7, giving 3.
        const auto lineFeeds = c.text.length() - c.text.removeCharacters ("\n").length();
        // More than five lines keeps an empty or truncated source from passing the checks
        // trivially.
        EXPECT_GT (lineFeeds, 5);
        EXPECT_EQ (c.text.length() - c.text.removeCharacters ("\r").length(), lineFeeds);
        EXPECT_FALSE (c.text.contains ("\r\r")) << "every carriage return belongs to a line end";
    }
}

// An uninitialised uniform reads back as 0, so 1.9 can only come from a default written in the
// shader source.
TEST_F (SceneShaders, CompileAndLinkInACoreContextWithTheSphereScaleDefault)
{
    GLint profile = 0, major = 0, minor = 0;
    GLfloat sphereScale = 0.0f;
    juce::String log;
    bool built = false;

    ASSERT_TRUE (harness->run (
        [&]
        {
            glGetIntegerv (GL_CONTEXT_PROFILE_MASK, &profile);
            glGetIntegerv (GL_MAJOR_VERSION, &major);
            glGetIntegerv (GL_MINOR_VERSION, &minor);

            if (auto program = build (log))
            {
                built = true;
                const auto id = program->getProgramID();
                glGetUniformfv (id, glGetUniformLocation (id, "iSphereScale"), &sphereScale);
            }
        }));

    EXPECT_NE (profile & GL_CONTEXT_CORE_PROFILE_BIT, 0);
    // Folds the version into one number, 3.3 into 33 and 4.1 into 41, so at least 3.2 is required.
    EXPECT_GE (major * 10 + minor, 32);
    ASSERT_TRUE (built) << "driver log:\n" << log;
    EXPECT_FLOAT_EQ (sphereScale, 1.9f);
}

TEST_F (SceneShaders, SpheresShowOnlyWhenAskedFor)
{
    SceneValues walls;
    walls.vulms = 0;
    const auto wallsFrame = render (walls);

    // Without spheres, nothing that only moves spheres changes a pixel.
    auto wallsElsewhere = walls;
    wallsElsewhere.lfo = { 0.9f, 0.1f, 0.4f, 0.6f, 0.0f };
    wallsElsewhere.slider = { 0.8f, 0.2f };
    wallsElsewhere.feed = -0.9f;
    wallsElsewhere.vulmage = 0.7f;
    wallsElsewhere.random = -0.4f;
    // Tolerance 0: the frames must be identical, so none of these uniforms reaches a pixel while
    // vulms is 0.
    EXPECT_EQ (gltest::countDifferingPixels (wallsFrame, render (wallsElsewhere), wholeView, 0), 0);

    for (int vulms = 1; vulms <= 5; ++vulms)
    {
        SCOPED_TRACE (vulms);
        SceneValues spheres;
        spheres.vulms = vulms;
        const auto spheresFrame = render (spheres);

        // Each sphere covers a patch of a few hundred pixels at least.
        EXPECT_GT (gltest::countDifferingPixels (spheresFrame, wallsFrame, wholeView, 8), 300 * vulms);
        // More than 100 distinct colours rules out a flat fill.
        EXPECT_GT (gltest::countColours (spheresFrame, wholeView), 100);
    }
}

TEST_F (SceneShaders, EveryPixelIsOpaqueAndGradedIntoTheMutedPalette)
{
    // Red and blue follow from the lit green alone: (0.19, g, 0.28) tinted by 5 % and 46 % grey.
    const auto predicted = [] (float green)
    {
        // Inverts the green channel's formula to recover the lit value g, from which grey and then
        // red and blue are rebuilt.
        const auto g = (green - 0.54f * 0.0135f - 0.46f * 0.587f * 0.0135f
                        - 0.46f * (0.299f * 0.2020f + 0.114f * 0.2735f))
                       / (0.54f * 0.95f + 0.46f * 0.587f * 0.95f);
        const auto grey = 0.299f * 0.2020f + 0.587f * (0.95f * g + 0.0135f) + 0.114f * 0.2735f;
        return std::array<float, 2>{ 0.54f * 0.2020f + 0.46f * grey, 0.54f * 0.2735f + 0.46f * grey };
    };

    // The defaults, then the uniforms pushed to both ends of their ranges, then a middle case with
    // one LFO set.
    const SceneValues cases[] = {
        {},
        { 5, 0.99f, 0.95f, { 1, 1, 1, 1, 1 }, { 1.0f, 0.0f }, -0.5f, 99.99f },
        { 5, 0.0f, -0.95f, { 0, 0, 0, 0, 0 }, { 0.5f, 0.5f }, 0.4999f, 0.0f },
        { 1, 0.5f, 0.0f, { 0.5f, 0, 0, 0, 0 }, { 0.3f, 0.6f }, 0.0f, 57.3f },
    };

    for (const auto& values : cases)
    {
        SCOPED_TRACE (values.vulms);
        const auto frame = render (values);
        ASSERT_FALSE (frame.empty());
        int checked = 0;

        for (int y = 0; y < viewHeight; ++y)
            for (int x = 0; x < viewWidth; ++x)
            {
                const auto* p = frame.at (x, y);
                // Alpha must be exactly 255 everywhere, the black pixels skipped below included.
                ASSERT_EQ (p[3], 255) << "at " << x << ", " << y;

                if (p[0] == 0 && p[1] == 0 && p[2] == 0)
                    continue; // a ray that left the box

                if (p[1] == 255)
                    continue; // green clipped; red and blue no longer tell

                // A tolerance of 1.5 allows one step of 8-bit rounding either way plus float
                // error.
                const auto rb = predicted ((float) p[1] / 255.0f);
                ASSERT_NEAR (p[0], rb[0] * 255.0f, 1.5) << "at " << x << ", " << y;
                ASSERT_NEAR (p[2], rb[1] * 255.0f, 1.5) << "at " << x << ", " << y;
                ++checked;
            }

        // Of 270 × 180 = 48600 pixels more than 24300 must pass, so skipping black and clipped
        // pixels cannot hide a wrong palette.
        EXPECT_GT (checked, viewWidth * viewHeight / 2);
    }
}
