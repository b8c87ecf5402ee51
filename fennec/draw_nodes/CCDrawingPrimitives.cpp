// The drawing primitives: one shared program with a uniform colour, and one scratch vertex
// array that every call reuses, so that drawing every frame allocates nothing once the
// array has grown to the largest figure.
#include "draw_nodes/CCDrawingPrimitives.h"

#include <cmath>
#include <new>
#include <stdexcept>
#include <vector>

#include "CCDirector.h"
#include "actions/CCActionCatmullRom.h"
#include "cocoa/CCPointArray.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"

// Every primitive turns its arguments into pairs of floats, on the stack for points and lines and
// in the scratch array for larger figures. It then follows one path: take the program if needed,
// set its uniforms, aim the position attribute at those pairs in client memory, and draw. The draw
// colour and the point size are state shared by the whole file, changed by the setters and read by
// later calls, while the solid figures pass a colour of their own. The next figure overwrites the
// scratch array, so vertices must be drawn before anything else reserves it.
NS_FN_BEGIN

namespace {

bool s_bInitialized = false;
CCGLProgram* s_pShader = nullptr;
// glGetUniformLocation returns -1 for a name the program lacks, so -1 stands for "no location"
// until lazy_init has looked it up.
GLint s_nColorLocation = -1;
ccColor4F s_tColor = {1.0f, 1.0f, 1.0f, 1.0f};
GLint s_nPointSizeLocation = -1;
// Held as it goes to the shader, with the content scale factor already applied by ccPointSize; the
// starting 1 is not scaled.
GLfloat s_fPointSize = 1.0f;

// A static inside the function is built on the first call, so drawing does not depend on the order
// in which other files' statics are set up.
std::vector<ccVertex2F>& scratchVertices()
{
    static std::vector<ccVertex2F> vertices;
    return vertices;
}

// Far beyond any figure a screen can show; a script asking for more (a negative segment
// count turned unsigned) is refused like a failed allocation instead of exhausting memory.
const size_t kMaxScratchVertices = size_t(1) << 24;

// The scratch array with room for count vertices, or NULL when that much memory cannot be had.
ccVertex2F* reserveVertices(size_t count)
{
    if (count > kMaxScratchVertices) {
        return nullptr;
    }
    std::vector<ccVertex2F>& vertices = scratchVertices();
    // The vector's size is a high-water mark: after a circle of 32 segments has asked for 34
    // vertices, a request for 10 leaves it at 34. Growing may move the storage, which makes
    // pointers from earlier calls stale. If growing fails, the old contents stay usable for
    // smaller figures.
    if (vertices.size() < count) {
        try {
            vertices.resize(count);
        } catch (const std::bad_alloc&) {
            return nullptr;
        } catch (const std::length_error&) {
            return nullptr;
        }
    }
    return vertices.data();
}

// The retain keeps the program alive even if the cache lets go of it. The flag is set even when
// the cache returned no program, so the lookup is not repeated until ccDrawFree clears the flag;
// until then prepareDraw returns false and nothing is drawn.
void lazy_init()
{
    if (s_bInitialized) {
        return;
    }
    s_pShader = CCShaderCache::sharedShaderCache()->programForKey(kCCShader_Position_uColor);
    CC_SAFE_RETAIN(s_pShader);
    if (s_pShader) {
        s_nColorLocation = glGetUniformLocation(s_pShader->getProgram(), "u_color");
        CHECK_GL_ERROR_DEBUG();
        s_nPointSizeLocation = glGetUniformLocation(s_pShader->getProgram(), "u_pointSize");
        CHECK_GL_ERROR_DEBUG();
    }
    s_bInitialized = true;
}

// Everything a primitive does before its draw call: program, built-ins, colour, position array.
bool prepareDraw(const ccColor4F& color, const void* vertices)
{
    lazy_init();
    if (!s_pShader) {
        return false;
    }
    // Uniform calls write to the program in use, so the program has to be made current before the
    // built-ins and the colour are set.
    s_pShader->use();
    s_pShader->setUniformsForBuiltins();
    s_pShader->setUniformLocationWith4fv(s_nColorLocation, &color.r, 1);
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position);
    // Client-side arrays read from memory only while no array buffer is bound.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // This records only an address; GL reads the vertices at the draw call. They must therefore
    // stay alive and unchanged until glDrawArrays has returned. Stride 0 means that the float
    // pairs lie directly one after another.
    glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, vertices);
    return true;
}

// The common end of all figures but the single point, which has one more uniform to set. Without a
// program it returns before the draw counter moves.
void drawVertices(GLenum mode, const ccVertex2F* vertices, GLsizei count, const ccColor4F& color)
{
    if (!prepareDraw(color, vertices)) {
        return;
    }
    glDrawArrays(mode, 0, count);
    g_uNumberOfDraws++;
}

} // namespace

void ccDrawInit()
{
    lazy_init();
}

// Clearing the pointer as well as the flag makes a second call harmless and sends the next
// primitive back through lazy_init, which also looks up both uniform locations again.
void ccDrawFree()
{
    CC_SAFE_RELEASE(s_pShader);
    s_pShader = nullptr;
    s_bInitialized = false;
}

void ccDrawPoint(const CCPoint& point)
{
    const ccVertex2F p = {point.x, point.y};
    if (!prepareDraw(s_tColor, &p)) {
        return;
    }
    // Set after prepareDraw, because only then is the shared program the one in use. The local
    // vertex p is still in scope when the draw reads it.
    s_pShader->setUniformLocationWith1f(s_nPointSizeLocation, s_fPointSize);
    glDrawArrays(GL_POINTS, 0, 1);
    g_uNumberOfDraws++;
}

void ccDrawLine(const CCPoint& origin, const CCPoint& destination)
{
    const ccVertex2F vertices[2] = {{origin.x, origin.y}, {destination.x, destination.y}};
    drawVertices(GL_LINES, vertices, 2, s_tColor);
}

void ccDrawRect(CCPoint origin, CCPoint destination)
{
    ccDrawLine(CCPoint(origin.x, origin.y), CCPoint(destination.x, origin.y));
    ccDrawLine(CCPoint(destination.x, origin.y), CCPoint(destination.x, destination.y));
    ccDrawLine(CCPoint(destination.x, destination.y), CCPoint(origin.x, destination.y));
    ccDrawLine(CCPoint(origin.x, destination.y), CCPoint(origin.x, origin.y));
}

void ccDrawSolidRect(CCPoint origin, CCPoint destination, ccColor4F color)
{
    // The corners go round the outline, so the fan splits into triangles 0-1-2 and 0-2-3, which
    // together cover the rectangle. Listing them row by row would fold the two triangles over each
    // other.
    const CCPoint vertices[4] = {origin, CCPoint(destination.x, origin.y), destination,
                                 CCPoint(origin.x, destination.y)};
    ccDrawSolidPoly(vertices, 4, color);
}

// Copies the points into the packed float pairs that GL reads, then draws them in the given mode.
// A null pointer or a zero count draws nothing, so callers may pass an empty list.
static void drawPointList(const CCPoint* points, unsigned int count, GLenum mode, const ccColor4F& color)
{
    if (!points || count == 0) {
        return;
    }
    ccVertex2F* vertices = reserveVertices(count);
    if (!vertices) {
        return;
    }
    for (unsigned int i = 0; i < count; ++i) {
        vertices[i].x = points[i].x;
        vertices[i].y = points[i].y;
    }
    drawVertices(mode, vertices, static_cast<GLsizei>(count), color);
}

void ccDrawPoly(const CCPoint* vertices, unsigned int numOfVertices, bool closePolygon)
{
    // A loop adds the edge from the last point back to the first without needing a repeated
    // vertex.
    drawPointList(vertices, numOfVertices, closePolygon ? GL_LINE_LOOP : GL_LINE_STRIP, s_tColor);
}

void ccDrawSolidPoly(const CCPoint* poli, unsigned int numberOfPoints, ccColor4F color)
{
    // The fan starts at the first point, so a convex polygon is filled exactly, while a concave
    // one can be filled outside its outline.
    drawPointList(poli, numberOfPoints, GL_TRIANGLE_FAN, color);
}

// The rim takes segments + 1 vertices, the last repeating the first a full turn later to close the
// strip: 4 segments give 0, 90, 180, 270 and 360 degrees. The centre is stored after them and
// drawn only on request, as one spoke from the starting point. The angle is added before scaling,
// so it moves the starting point along the ellipse without tilting the axes.
void ccDrawCircle(const CCPoint& center, float radius, float angle, unsigned int segments, bool drawLineToCenter,
                  float scaleX, float scaleY)
{
    // No segments give no figure (and a division by zero below).
    if (segments == 0) {
        return;
    }
    // Widened before the addition, so a huge segment count cannot wrap round to a small one and
    // get past the limit in reserveVertices.
    ccVertex2F* vertices = reserveVertices(size_t(segments) + 2);
    if (!vertices) {
        return;
    }
    const float coef = 2.0f * static_cast<float>(M_PI) / segments;
    for (unsigned int i = 0; i <= segments; ++i) {
        const float rads = i * coef;
        vertices[i].x = radius * cosf(rads + angle) * scaleX + center.x;
        vertices[i].y = radius * sinf(rads + angle) * scaleY + center.y;
    }
    vertices[segments + 1].x = center.x;
    vertices[segments + 1].y = center.y;
    const GLsizei count = static_cast<GLsizei>(drawLineToCenter ? segments + 2 : segments + 1);
    drawVertices(GL_LINE_STRIP, vertices, count, s_tColor);
}

void ccDrawCircle(const CCPoint& center, float radius, float angle, unsigned int segments, bool drawLineToCenter)
{
    ccDrawCircle(center, radius, angle, segments, drawLineToCenter, 1.0f, 1.0f);
}

// A curve of segments + 1 vertices at t = 0, 1/segments, ... (t summed step by step), whose
// last vertex is the destination itself, never a sum that rounding moved off it.
template <class Curve>
static void drawBezier(const CCPoint& destination, unsigned int segments, Curve pointAt)
{
    ccVertex2F* vertices = reserveVertices(size_t(segments) + 1);
    if (!vertices) {
        return;
    }
    float t = 0.0f;
    // With 4 segments this fills t = 0, 0.25, 0.5 and 0.75, and the destination becomes the fifth
    // vertex. With 0 segments the loop and its division are skipped, leaving a strip of one
    // vertex, which shows no line.
    for (unsigned int i = 0; i < segments; ++i) {
        const CCPoint p = pointAt(t);
        vertices[i].x = p.x;
        vertices[i].y = p.y;
        t += 1.0f / segments;
    }
    vertices[segments].x = destination.x;
    vertices[segments].y = destination.y;
    drawVertices(GL_LINE_STRIP, vertices, static_cast<GLsizei>(segments + 1), s_tColor);
}

void ccDrawQuadBezier(const CCPoint& origin, const CCPoint& control, const CCPoint& destination,
                      unsigned int segments)
{
    // The weights of the three points add up to 1 at every t; at t = 0.5 they are 0.25, 0.5 and
    // 0.25, so the control point pulls the curve without lying on it.
    drawBezier(destination, segments, [&](float t) {
        const float u = 1 - t;
        return CCPoint(powf(u, 2) * origin.x + 2.0f * u * t * control.x + t * t * destination.x,
                       powf(u, 2) * origin.y + 2.0f * u * t * control.y + t * t * destination.y);
    });
}

void ccDrawCubicBezier(const CCPoint& origin, const CCPoint& control1, const CCPoint& control2,
                       const CCPoint& destination, unsigned int segments)
{
    // The same scheme with four weights: at t = 0.5 they are 0.125, 0.375, 0.375 and 0.125.
    drawBezier(destination, segments, [&](float t) {
        const float u = 1 - t;
        return CCPoint(powf(u, 3) * origin.x + 3.0f * powf(u, 2) * t * control1.x + 3.0f * u * t * t * control2.x +
                           t * t * t * destination.x,
                       powf(u, 3) * origin.y + 3.0f * powf(u, 2) * t * control1.y + 3.0f * u * t * t * control2.y +
                           t * t * t * destination.y);
    });
}

void ccDrawCatmullRom(CCPointArray* points, unsigned int segments)
{
    ccDrawCardinalSpline(points, 0.5f, segments);
}

void ccDrawCardinalSpline(CCPointArray* config, float tension, unsigned int segments)
{
    // Without control points there is no curve; without segments no step along it.
    if (!config || config->count() == 0 || segments == 0) {
        return;
    }
    ccVertex2F* vertices = reserveVertices(size_t(segments) + 1);
    if (!vertices) {
        return;
    }
    const unsigned int count = config->count();
    // The range 0 to 1 is cut into one part per control point. With 4 points and 8 segments, step
    // 3 has dt = 0.375, which gives p = 1 and lt = 0.5: halfway from point 1 to point 2.
    const float deltaT = 1.0f / count;
    for (unsigned int i = 0; i <= segments; ++i) {
        const float dt = static_cast<float>(i) / segments;
        unsigned int p;
        float lt;
        // At the last step equal numbers are divided, which gives exactly 1. Without this case p
        // would come out as count, one past the last point, with lt starting again at 0.
        if (dt == 1) {
            p = count - 1;
            lt = 1;
        } else {
            p = static_cast<unsigned int>(dt / deltaT);
            lt = (dt - deltaT * p) / deltaT;
        }
        // The array's get clamps indices before the first and past the last point.
        const int index = static_cast<int>(p);
        const CCPoint point = ccCardinalSplineAt(config->get(index - 1), config->get(index), config->get(index + 1),
                                                 config->get(index + 2), tension, lt);
        vertices[i].x = point.x;
        vertices[i].y = point.y;
    }
    drawVertices(GL_LINE_STRIP, vertices, static_cast<GLsizei>(segments + 1), s_tColor);
}

void ccDrawColor4F(GLfloat r, GLfloat g, GLfloat b, GLfloat a)
{
    s_tColor.r = r;
    s_tColor.g = g;
    s_tColor.b = b;
    s_tColor.a = a;
}

void ccDrawColor4B(GLubyte r, GLubyte g, GLubyte b, GLubyte a)
{
    // Maps 0 to 0.0 and 255 to 1.0; 128 becomes about 0.502.
    ccDrawColor4F(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
}

void ccPointSize(GLfloat pointSize)
{
    // The factor is applied when the size is set, so a size of 3 at factor 2 is stored as 6 and
    // does not follow a later change of the factor.
    s_fPointSize = pointSize * CCDirector::sharedDirector()->getContentScaleFactor();
}

NS_FN_END
