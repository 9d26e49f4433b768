/*
 * Sets up an offscreen RGBA8 target and a full-view quad: it creates a texture, attaches it to a
 * new framebuffer, uploads a four-vertex strip covering clip space and sets the viewport, leaving
 * all of these bound. draw issues the strip with whatever program is in use, and readPixels reads
 * back the bound framebuffer. The destructor unbinds the objects before deleting them.
 */
#include "OffscreenQuad.h"

using namespace juce::gl;

OffscreenQuad::OffscreenQuad (int w, int h)
    : width (w)
    , height (h)
{
    glGenTextures (1, &texture);
    glBindTexture (GL_TEXTURE_2D, texture);
    // Null data allocates the texture storage without filling it.
    glTexImage2D (GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture (GL_TEXTURE_2D, 0);

    glGenFramebuffers (1, &framebuffer);
    glBindFramebuffer (GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D (GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);

    // Positions and texture coordinates interleaved.
    const GLfloat quad[] = { -1, -1, 0, 0, 0, -1, 1, 0, 0, 1, 1, -1, 0, 1, 0, 1, 1, 0, 1, 1 };
    glGenVertexArrays (1, &vertexArray);
    glBindVertexArray (vertexArray);
    glGenBuffers (1, &buffer);
    glBindBuffer (GL_ARRAY_BUFFER, buffer);
    glBufferData (GL_ARRAY_BUFFER, sizeof (quad), quad, GL_STATIC_DRAW);
    // A stride of 20 bytes is five floats per vertex: three position floats at offset 0, then two
    // texture coordinates at byte offset 12.
    glVertexAttribPointer (0, 3, GL_FLOAT, GL_FALSE, 20, nullptr);
    glEnableVertexAttribArray (0);
    glVertexAttribPointer (1, 2, GL_FLOAT, GL_FALSE, 20, (const void*) 12);
    glEnableVertexAttribArray (1);

    glViewport (0, 0, width, height);
}

OffscreenQuad::~OffscreenQuad()
{
    glBindVertexArray (0);
    glBindBuffer (GL_ARRAY_BUFFER, 0);
    glBindFramebuffer (GL_FRAMEBUFFER, 0);
    glDeleteBuffers (1, &buffer);
    glDeleteVertexArrays (1, &vertexArray);
    glDeleteFramebuffers (1, &framebuffer);
    glDeleteTextures (1, &texture);
}

// Four vertices as a triangle strip make the two triangles covering the view.
void OffscreenQuad::draw() const { glDrawArrays (GL_TRIANGLE_STRIP, 0, 4); }

std::vector<juce::uint8> OffscreenQuad::readPixels() const
{
    std::vector<juce::uint8> rgba ((size_t) width * (size_t) height * 4);
    // A pack alignment of 1 keeps each row exactly width * 4 bytes, so the read fits the vector
    // for any width.
    glPixelStorei (GL_PACK_ALIGNMENT, 1);
    // This reads whichever framebuffer is bound, which is this target as long as the binding from
    // construction still stands.
    glReadPixels (0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
}
