// The GL entry points the engine calls, in front of the driver's. Each passes its call straight
// on, unless the render thread runs and the caller is another thread: then the call goes into
// the stream (GLCommandStream.h). The driver's functions are the next ones of the same name
// (dlsym with RTLD_NEXT).
//
// What a recorded call points at must still hold when the render thread reaches it, so its
// data is copied into the ring: buffer and texture data, uniform arrays, names to delete. A
// vertex array in the caller's memory is only read at the draw, so the draw copies the vertices
// it uses and points the attribute at the copy; for that, the entry points follow the state
// that says which attributes are in the caller's memory (bound buffers, vertex array objects).
#include "platform/CCGL.h"
#include "platform_linux/gl/GLCommandStream.h"
#include "platform_linux/gl/GLStreamEntryPointList.h"

#include <EGL/egl.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace fennec {
namespace {

// Looks for the next definition of `name` after this module in the loader's order. A plain lookup
// could find the function of the same name defined below, and each entry point would then call
// itself. Names the loader does not know are asked of EGL, so the result is null only when both
// fail.
template <typename Function>
Function resolve(const char* name)
{
    void* function = dlsym(RTLD_NEXT, name);
    if (function == nullptr) {
        function = reinterpret_cast<void*>(eglGetProcAddress(name));
    }
    return reinterpret_cast<Function>(function);
}

// The driver's entry points.
struct Driver
{
// Both the member's type and its initializer come from the GL header's declaration. The `::` is
// needed because the member has the same name as the global function. `params` and `args` are
// ignored here, which is why the hand-written list below leaves them empty.
#define FN_GL_DRIVER(name, params, args) decltype(&::name) name = resolve<decltype(&::name)>(#name);
#define FN_GL_DRIVER_RETURNS(ret, name, params, args) FN_GL_DRIVER(name, params, args)
    // The same list later defines the entry points, so a name added to it gets its driver pointer
    // and its wrapper together. A function written by hand below needs its own line here.
    FN_GL_STREAM_ENTRY_POINTS(FN_GL_DRIVER, FN_GL_DRIVER, FN_GL_DRIVER_RETURNS)
#undef FN_GL_DRIVER_RETURNS
    FN_GL_DRIVER(glBufferData, , )
    FN_GL_DRIVER(glBufferSubData, , )
    FN_GL_DRIVER(glTexImage2D, , )
    FN_GL_DRIVER(glTexSubImage2D, , )
    FN_GL_DRIVER(glVertexAttribPointer, , )
    FN_GL_DRIVER(glDrawArrays, , )
    FN_GL_DRIVER(glDrawElements, , )
    FN_GL_DRIVER(glBindBuffer, , )
    FN_GL_DRIVER(glEnableVertexAttribArray, , )
    FN_GL_DRIVER(glDisableVertexAttribArray, , )
    FN_GL_DRIVER(glDeleteBuffers, , )
    FN_GL_DRIVER(glDeleteTextures, , )
    FN_GL_DRIVER(glDeleteFramebuffers, , )
    FN_GL_DRIVER(glDeleteRenderbuffers, , )
    FN_GL_DRIVER(glPixelStorei, , )
    FN_GL_DRIVER(glUniform1fv, , )
    FN_GL_DRIVER(glUniform2fv, , )
    FN_GL_DRIVER(glUniform3fv, , )
    FN_GL_DRIVER(glUniform4fv, , )
    FN_GL_DRIVER(glUniform1iv, , )
    FN_GL_DRIVER(glUniform2iv, , )
    FN_GL_DRIVER(glUniform3iv, , )
    FN_GL_DRIVER(glUniform4iv, , )
    FN_GL_DRIVER(glUniformMatrix2fv, , )
    FN_GL_DRIVER(glUniformMatrix3fv, , )
    FN_GL_DRIVER(glUniformMatrix4fv, , )
    FN_GL_DRIVER(glFinish, , )
#undef FN_GL_DRIVER
};

// Filled during static initialization, one lookup for each member. The entry points read it
// without a check, so GL may be called only after that.
Driver driver;

// The extensions' entry points, as the driver gave them (glStreamEntryPoint).
CCGLExtensionEntryPoints extensions;

// ---- recording plain calls ----

template <typename... A>
struct Packed
{
    // The arguments are held by value, and a pointer among them is kept as a bare address. Only a
    // buffer offset, or memory that outlives the replay, may be posted this way; other data goes
    // through recordWithData.
    void (*function)(A...);
    std::tuple<A...> args;
};

// One instance exists for each signature. The record itself carries no type information: the
// replay function given to commit is what knows how to read the payload, so it must be
// instantiated with the same A... as the Packed that was written.
template <typename... A>
void replayPacked(uint8_t* payload)
{
    Packed<A...>* packed = reinterpret_cast<Packed<A...>*>(payload);
    std::apply(packed->function, packed->args);
}

// poster(f)(args...) records f(args...).
template <typename... A>
struct Poster
{
    void (*function)(A...);
    void operator()(A... args) const
    {
        // The record is built in place in the reserved bytes and must be complete before commit,
        // which hands over the function that will read it.
        new (GLCommandStream::reserve(sizeof(Packed<A...>))) Packed<A...>{function, std::tuple<A...>(args...)};
        GLCommandStream::commit(&replayPacked<A...>);
    }
};

// Takes the parameter types from the function pointer, so the arguments convert to exactly what
// the driver expects. Splitting the work in two lets a macro put its parenthesised argument list
// straight after poster(...).
template <typename... A>
Poster<A...> poster(void (*function)(A...))
{
    return Poster<A...>{function};
}

// 0 stays 0, 1 becomes 16, 16 stays 16 and 17 becomes 32. Writers and replay functions both use it
// to find the data behind a command's header, so the two sides must keep the same rounding.
size_t roundUp16(size_t bytes)
{
    return (bytes + 15) & ~size_t(15);
}

// ---- the state followed ----

const GLuint kFollowedAttribs = 16;

// The defaults are GL's initial values for an attribute. `pointer` is an address or an offset into
// a buffer, and only the attribute's bit in VertexArray::client tells which.
struct AttribPointer
{
    const void* pointer = nullptr;
    GLint size = 4;
    GLenum type = GL_FLOAT;
    GLboolean normalized = GL_FALSE;
    GLsizei stride = 0;
};

// Bit i of both masks stands for attribute i, and a draw has to copy just the attributes in
// `enabled & client`. The element buffer is kept here because GL makes that binding part of the
// vertex array object, while the GL_ARRAY_BUFFER binding is not and lives in FollowedState.
struct VertexArray
{
    uint32_t enabled = 0;
    uint32_t client = 0;  // attributes whose pointer is in the caller's memory
    GLuint elementBuffer = 0;
    AttribPointer attribs[kFollowedAttribs];
};

// What an element buffer holds, as uploaded: a draw of vertices in memory through it must know
// which vertices its indices reach.
struct ElementData
{
    // A second copy of the buffer's contents, kept in step by glBufferData and glBufferSubData. It
    // is needed because the driver's copy cannot be read back cheaply while recording.
    std::vector<uint8_t> bytes;
    bool known = false;
    // The last draw's indices and the vertices they reach: a batch draws the same runs of
    // the same buffer every frame.
    uintptr_t lastOffset = 0;
    // 0 means that no range is remembered. A recorded draw has at least one index, so its byte
    // count cannot match 0, and the upload functions drop the range just by clearing this field.
    size_t lastBytes = 0;
    GLenum lastType = 0;
    GLuint lastFirst = 0, lastLast = 0;
};

// What GL's state will be once the calls made so far have run, which may be ahead of what the
// driver has been told. It has no lock of its own: the entry points change it only where follows()
// holds.
struct FollowedState
{
    GLuint arrayBuffer = 0;
    std::unordered_map<GLuint, ElementData> elements;
    GLint unpackAlignment = 4;
    VertexArray defaultArray;
    // An unordered_map keeps its elements in place when it grows, and `current` relies on that. A
    // container that moves its elements would leave `current` dangling after a new array is bound.
    std::unordered_map<GLuint, VertexArray> arrays;
    // Points into this same object or into `arrays`, and is never null. A copied FollowedState
    // would still point at the original's default array, so the state is reset member by member.
    VertexArray* current = &defaultArray;
};

FollowedState state;

// The state is the recording thread's (or, with no render thread, the caller's): calls the
// render thread makes itself do not change what the recorder knows.
bool follows()
{
    return !GLCommandStream::onRenderThread();
}

// Serves for vertex components and for indices. 0 means an unknown type, which recordDraw and
// glDrawElements take as a reason not to record the draw.
size_t typeBytes(GLenum type)
{
    switch (type) {
    case GL_BYTE:
    case GL_UNSIGNED_BYTE:
        return 1;
    case GL_SHORT:
    case GL_UNSIGNED_SHORT:
    case GL_HALF_FLOAT_OES:
        return 2;
    case GL_FLOAT:
    case GL_FIXED:
    case GL_INT:
    case GL_UNSIGNED_INT:
        return 4;
    default:
        return 0;
    }
}

// Bytes of an image of `width` x `height` pixels as the unpack alignment lays its rows out;
// 0 for a format and type this does not know.
size_t imageBytes(GLsizei width, GLsizei height, GLenum format, GLenum type)
{
    // An empty image gives 0 too, so an upload with pixels but no area is not recorded; it goes to
    // the driver while the caller waits.
    if (width <= 0 || height <= 0) {
        return 0;
    }
    size_t pixel = 0;
    switch (type) {
    case GL_UNSIGNED_BYTE:
        switch (format) {
        case GL_RGBA:
        case GL_BGRA_EXT:
            pixel = 4;
            break;
        case GL_RGB:
            pixel = 3;
            break;
        case GL_LUMINANCE_ALPHA:
            pixel = 2;
            break;
        case GL_LUMINANCE:
        case GL_ALPHA:
            pixel = 1;
            break;
        default:
            return 0;
        }
        break;
    // These types pack a whole pixel into two bytes, so the format does not matter to the size.
    case GL_UNSIGNED_SHORT_4_4_4_4:
    case GL_UNSIGNED_SHORT_5_5_5_1:
    case GL_UNSIGNED_SHORT_5_6_5:
        pixel = 2;
        break;
    default:
        return 0;
    }
    const size_t row = size_t(width) * pixel;
    // The parameter of glPixelStorei is stored as given, so the lower bound of 1 keeps the
    // division below from dividing by zero.
    const size_t alignment = size_t(std::max(1, state.unpackAlignment));
    const size_t stride = (row + alignment - 1) / alignment * alignment;
    // The last row is counted without its padding, since the caller's memory may end right after
    // it. For 3 x 2 pixels of GL_RGB at alignment 4, a row is 9 bytes and the stride 12, so the
    // image takes 12 + 9 = 21 bytes, not 24.
    return stride * size_t(height - 1) + row;
}

// ---- calls with data to copy ----

struct BufferData
{
    // `size` is kept even without data, because glBufferData with a null pointer still allocates
    // that much. `hasData` tells that case from an upload whose bytes follow the header.
    GLenum target;
    GLsizeiptr size;
    GLenum usage;
    bool hasData;
};

void replayBufferData(uint8_t* payload)
{
    const BufferData* c = reinterpret_cast<const BufferData*>(payload);
    driver.glBufferData(c->target, c->size, c->hasData ? payload + roundUp16(sizeof(BufferData)) : nullptr, c->usage);
}

struct BufferSubData
{
    GLenum target;
    GLintptr offset;
    GLsizeiptr size;
};

void replayBufferSubData(uint8_t* payload)
{
    const BufferSubData* c = reinterpret_cast<const BufferSubData*>(payload);
    // No flag is needed here: glBufferSubData records the call only when it has data.
    driver.glBufferSubData(c->target, c->offset, c->size, payload + roundUp16(sizeof(BufferSubData)));
}

// One layout serves both texture calls. The fields that only the other call uses are recorded as 0
// and not read in the replay.
struct TexImage
{
    GLenum target;
    GLint level;
    GLint internalFormat;  // glTexImage2D
    GLint x, y;            // glTexSubImage2D
    GLsizei width, height;
    GLint border;
    GLenum format, type;
    bool hasPixels;
};

const void* pixelsOf(uint8_t* payload, const TexImage* c)
{
    // Null must reach the driver as null: glTexImage2D then allocates the level without filling
    // it, as for a render target.
    return c->hasPixels ? payload + roundUp16(sizeof(TexImage)) : nullptr;
}

void replayTexImage(uint8_t* payload)
{
    const TexImage* c = reinterpret_cast<const TexImage*>(payload);
    driver.glTexImage2D(c->target, c->level, c->internalFormat, c->width, c->height, c->border, c->format, c->type,
                        pixelsOf(payload, c));
}

void replayTexSubImage(uint8_t* payload)
{
    const TexImage* c = reinterpret_cast<const TexImage*>(payload);
    driver.glTexSubImage2D(c->target, c->level, c->x, c->y, c->width, c->height, c->format, c->type,
                           pixelsOf(payload, c));
}

// Records `command` with `bytes` of data after it; false when the data is too large to copy.
template <typename Command>
bool recordWithData(const Command& command, const void* data, size_t bytes, GLCommandStream::Command replay)
{
    // The total is reserved in one piece, so the header and its data lie together and the replay
    // finds the data from the payload pointer alone. When this fails nothing has been written, and
    // the caller can still make the call another way.
    uint8_t* payload = GLCommandStream::reserve(roundUp16(sizeof(Command)) + bytes);
    if (payload == nullptr) {
        return false;
    }
    new (payload) Command(command);
    // `data` may be null when there are no bytes, and memcpy must not be given a null pointer even
    // for a length of 0.
    if (bytes != 0) {
        memcpy(payload + roundUp16(sizeof(Command)), data, bytes);
    }
    GLCommandStream::commit(replay);
    return true;
}

// The driver function travels in the record, so one replay for each component type covers the
// vectors of one to four components.
template <typename T>
struct ArrayCall
{
    void (*function)(GLint, GLsizei, const T*);
    GLint location;
    GLsizei count;
};

template <typename T>
void replayArrayCall(uint8_t* payload)
{
    const ArrayCall<T>* c = reinterpret_cast<const ArrayCall<T>*>(payload);
    c->function(c->location, c->count, reinterpret_cast<const T*>(payload + roundUp16(sizeof(ArrayCall<T>))));
}

template <typename T>
void uniformArray(void (*function)(GLint, GLsizei, const T*), GLint location, GLsizei count, const T* values,
                  size_t perElement)
{
    // The size counts components: glUniform3fv with a count of 2 copies 2 * 3 * 4 = 24 bytes. A
    // null pointer or a count that is not positive is not recorded, so the driver judges the
    // caller's own arguments.
    if (GLCommandStream::recording() && values != nullptr && count > 0 &&
        recordWithData(ArrayCall<T>{function, location, count}, values, size_t(count) * perElement * sizeof(T),
                       &replayArrayCall<T>)) {
        return;
    }
    // Reached when nothing is being recorded as well as when the copy was refused. The lambda
    // captures by reference, which is sound only because the caller waits until it has run; the
    // same holds for the other uses of call below.
    GLCommandStream::call([&] { function(location, count, values); });
}

struct MatrixCall
{
    void (*function)(GLint, GLsizei, GLboolean, const GLfloat*);
    GLint location;
    GLsizei count;
    GLboolean transpose;
};

void replayMatrixCall(uint8_t* payload)
{
    const MatrixCall* c = reinterpret_cast<const MatrixCall*>(payload);
    c->function(c->location, c->count, c->transpose,
                reinterpret_cast<const GLfloat*>(payload + roundUp16(sizeof(MatrixCall))));
}

// `side` is the matrix's width, so each matrix has side * side floats: two 3 x 3 matrices take 2 *
// 9 * 4 = 72 bytes. Matrices have their own record because of the extra `transpose` argument.
void uniformMatrix(void (*function)(GLint, GLsizei, GLboolean, const GLfloat*), GLint location, GLsizei count,
                   GLboolean transpose, const GLfloat* values, size_t side)
{
    if (GLCommandStream::recording() && values != nullptr && count > 0 &&
        recordWithData(MatrixCall{function, location, count, transpose}, values,
                       size_t(count) * side * side * sizeof(GLfloat), &replayMatrixCall)) {
        return;
    }
    GLCommandStream::call([&] { function(location, count, transpose, values); });
}

struct NamesCall
{
    void (*function)(GLsizei, const GLuint*);
    GLsizei count;
};

void replayNamesCall(uint8_t* payload)
{
    const NamesCall* c = reinterpret_cast<const NamesCall*>(payload);
    c->function(c->count, reinterpret_cast<const GLuint*>(payload + roundUp16(sizeof(NamesCall))));
}

// The names are copied because the caller may reuse its array, often a local variable, as soon as
// this returns. State that depends on the deleted objects has to be updated by the entry point, as
// glDeleteBuffers does.
void deleteNames(void (*function)(GLsizei, const GLuint*), GLsizei count, const GLuint* names)
{
    if (GLCommandStream::recording() && names != nullptr && count > 0 &&
        recordWithData(NamesCall{function, count}, names, size_t(count) * sizeof(GLuint), &replayNamesCall)) {
        return;
    }
    GLCommandStream::call([&] { function(count, names); });
}

// ---- draws ----

struct DrawAttrib
{
    GLuint index;
    GLint size;
    GLenum type;
    GLboolean normalized;
    GLsizei stride;
    ptrdiff_t pointer;  // vertex 0's place, from the payload's start (may lie before it)
};

// Positions in the payload are kept as offsets, and replayDraw turns them into addresses from the
// payload pointer it is given. `attribs` is filled only up to `attribCount`.
struct Draw
{
    GLenum mode;
    GLint first;
    GLsizei count;
    GLenum indexType;   // 0: glDrawArrays
    ptrdiff_t indices;  // from the payload's start when copied, else the element buffer's offset
    bool indicesCopied;
    GLuint arrayBuffer;  // bound when the draw was made
    uint32_t attribCount;
    DrawAttrib attribs[kFollowedAttribs];
};

void replayDraw(uint8_t* payload)
{
    const Draw* d = reinterpret_cast<const Draw*>(payload);
    // Only attributes in the caller's memory are listed. With none, the pointers recorded earlier
    // by glVertexAttribPointer are already right and the bindings are left alone.
    if (d->attribCount != 0) {
        // Pointers into memory are set with no array buffer bound.
        if (d->arrayBuffer != 0) {
            driver.glBindBuffer(GL_ARRAY_BUFFER, 0);
        }
        for (uint32_t i = 0; i < d->attribCount; ++i) {
            const DrawAttrib& a = d->attribs[i];
            // The address is worked out in integers because a.pointer may be negative: vertex 0
            // can lie before the payload although only later vertices are read.
            driver.glVertexAttribPointer(a.index, a.size, a.type, a.normalized, a.stride,
                                         reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(payload) + a.pointer));
        }
        // The calls recorded after this draw expect the binding the caller had, so it is put back
        // before anything else runs.
        if (d->arrayBuffer != 0) {
            driver.glBindBuffer(GL_ARRAY_BUFFER, d->arrayBuffer);
        }
    }
    if (d->indexType == 0) {
        // `first` is passed unchanged. The attribute pointers were shifted to where vertex 0 would
        // be, so vertex `first` lands on the first copied one.
        driver.glDrawArrays(d->mode, d->first, d->count);
        return;
    }
    // GL reads the last argument as an address when no element buffer is bound and as an offset
    // into the buffer otherwise. Copied indices therefore need a real address, and the other kind
    // must stay the plain offset.
    const void* indices = d->indicesCopied
                              ? reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(payload) + d->indices)
                              : reinterpret_cast<const void*>(d->indices);
    driver.glDrawElements(d->mode, d->count, d->indexType, indices);
}

// A draw made on the render thread while the caller waits: its arrays in memory are still
// there, and are pointed at first (their pointers were not recorded).
template <typename DrawCall>
void waitedDraw(DrawCall drawCall)
{
    // The lambda reads this on the thread that makes the draw. The caller is blocked meanwhile and
    // cannot change the followed state under it.
    const VertexArray& va = *state.current;
    const uint32_t client = va.enabled & va.client;
    const GLuint arrayBuffer = state.arrayBuffer;
    GLCommandStream::call([&] {
        if (client != 0 && arrayBuffer != 0) {
            driver.glBindBuffer(GL_ARRAY_BUFFER, 0);
        }
        // Sets only enabled attributes in the caller's memory, with their original addresses. As
        // in replayDraw, the array buffer is unbound around this, or GL would take the addresses
        // for offsets into it.
        for (GLuint i = 0; i < kFollowedAttribs; ++i) {
            if ((client & (1u << i)) != 0) {
                const AttribPointer& a = va.attribs[i];
                driver.glVertexAttribPointer(i, a.size, a.type, a.normalized, a.stride, a.pointer);
            }
        }
        if (client != 0 && arrayBuffer != 0) {
            driver.glBindBuffer(GL_ARRAY_BUFFER, arrayBuffer);
        }
        drawCall();
    });
}

// The element buffer's data a draw reads, or NULL when it is not known.
ElementData* elementData(GLuint buffer, uintptr_t offset, size_t bytes)
{
    // The offset is compared first so that the subtraction cannot wrap below zero. With 12 bytes
    // held, offset 8 and 6 bytes wanted, 6 is more than the 4 left and the result is null.
    auto found = state.elements.find(buffer);
    if (found == state.elements.end() || !found->second.known || offset > found->second.bytes.size() ||
        bytes > found->second.bytes.size() - offset) {
        return nullptr;
    }
    return &found->second;
}

// Returns the largest index and gives the smallest through `smallest`, both from one pass. `count`
// must be at least 1, since the first index is read before the loop; glDrawElements checks that.
template <typename Index>
GLuint largestIndex(const void* indices, GLsizei count, GLuint& smallest)
{
    const Index* index = static_cast<const Index*>(indices);
    Index low = index[0], high = index[0];
    for (GLsizei i = 1; i < count; ++i) {
        low = std::min(low, index[i]);
        high = std::max(high, index[i]);
    }
    smallest = low;
    return high;
}

// `copiedAt` is unknown until all spans are merged, so recordDraw first fills it with 0.
struct Span
{
    uintptr_t low, high;  // bytes [low, high) of the caller's memory
    size_t copiedAt;      // from the payload's start
};

// Records a draw of vertices [first, last] whose client arrays and client indices (`indices`
// of `indexBytes`, or none) are copied; false when they are too large to copy or of a type
// this does not know, and the draw must be made while the caller waits.
bool recordDraw(Draw& draw, GLuint first, GLuint last, const void* indices, size_t indexBytes)
{
    const VertexArray& va = *state.current;
    const uint32_t client = va.enabled & va.client;
    Span spans[kFollowedAttribs];
    uint32_t spanCount = 0;
    draw.attribCount = 0;
    // The payload is laid out as the Draw, then the merged vertex spans, then the indices. Its
    // full size is worked out before anything is reserved.
    size_t bytes = roundUp16(sizeof(Draw));
    for (GLuint i = 0; i < kFollowedAttribs; ++i) {
        if ((client & (1u << i)) == 0) {
            continue;
        }
        const AttribPointer& a = va.attribs[i];
        const size_t element = size_t(a.size) * typeBytes(a.type);
        // The first attribute that cannot be copied refuses the whole draw, as a draw must have
        // all its arrays in place. Nothing has been reserved yet, so returning here leaves the
        // stream untouched.
        if (element == 0 || a.pointer == nullptr) {
            return false;
        }
        // A stride of 0 means tightly packed in GL. The original 0 is still what gets recorded, as
        // the driver reads it the same way.
        const size_t stride = a.stride != 0 ? size_t(a.stride) : element;
        const uintptr_t base = reinterpret_cast<uintptr_t>(a.pointer);
        // The last vertex adds only its element, not a full stride, so nothing past the caller's
        // array is read. Three floats with stride 20 for vertices 2 to 4 give [base + 40, base +
        // 92), which is 52 bytes.
        spans[spanCount++] = Span{base + first * stride, base + last * stride + element, 0};
        draw.attribs[draw.attribCount++] = DrawAttrib{i, a.size, a.type, a.normalized, a.stride, 0};
    }
    // Interleaved attributes share their bytes: overlapping spans are copied once.
    std::sort(spans, spans + spanCount, [](const Span& a, const Span& b) { return a.low < b.low; });
    // Needs the spans sorted by `low`, so that a span can only join the latest merged one. A
    // position at byte 0 and a texture coordinate at byte 12, stride 20, vertices 0 to 3, give [0,
    // 72) and [12, 80), which become [0, 80).
    uint32_t merged = 0;
    for (uint32_t i = 0; i < spanCount; ++i) {
        if (merged != 0 && spans[i].low <= spans[merged - 1].high) {
            // The larger end is kept because a span may lie wholly inside the one before it.
            spans[merged - 1].high = std::max(spans[merged - 1].high, spans[i].high);
        } else {
            spans[merged++] = spans[i];
        }
    }
    for (uint32_t i = 0; i < merged; ++i) {
        // Each span starts at a multiple of 16 from the payload's start, and so do the indices
        // after the last one.
        spans[i].copiedAt = bytes;
        bytes += roundUp16(spans[i].high - spans[i].low);
    }
    const size_t indicesAt = bytes;
    bytes += indexBytes;

    uint8_t* payload = GLCommandStream::reserve(bytes);
    if (payload == nullptr) {
        return false;
    }
    for (uint32_t i = 0; i < merged; ++i) {
        memcpy(payload + spans[i].copiedAt, reinterpret_cast<const void*>(spans[i].low), spans[i].high - spans[i].low);
    }
    for (uint32_t i = 0; i < draw.attribCount; ++i) {
        DrawAttrib& a = draw.attribs[i];
        // The original pointer is taken from the vertex array, because the copy in `draw` still
        // holds 0.
        const uintptr_t pointer = reinterpret_cast<uintptr_t>(va.attribs[a.index].pointer);
        // The span holding this attribute's first vertex.
        const size_t stride = a.stride != 0 ? size_t(a.stride) : size_t(a.size) * typeBytes(a.type);
        const uintptr_t firstByte = pointer + first * stride;
        const Span* span = spans;
        for (uint32_t s = 0; s < merged; ++s) {
            // Every attribute's first byte lies in one of the merged spans, as merging only widens
            // them. Testing that byte is enough, since the rest of the attribute's range was
            // merged into the same span.
            if (spans[s].low <= firstByte && firstByte < spans[s].high) {
                span = &spans[s];
            }
        }
        // Places vertex 0 so that the vertex numbers of the draw stay valid. With first 100,
        // stride 20 and the span copied at 512, the pointer becomes 512 - 2000 = -1488, and vertex
        // 100 is read at -1488 + 2000 = 512.
        a.pointer = ptrdiff_t(span->copiedAt) + ptrdiff_t(pointer - span->low);
    }
    // Without copied indices `draw.indices` keeps the element buffer offset that glDrawElements
    // put there.
    if (indexBytes != 0) {
        memcpy(payload + indicesAt, indices, indexBytes);
        draw.indices = ptrdiff_t(indicesAt);
        draw.indicesCopied = true;
    }
    draw.arrayBuffer = state.arrayBuffer;
    // The header goes in last, once its attribute pointers and index position are final.
    new (payload) Draw(draw);
    GLCommandStream::commit(&replayDraw);
    return true;
}

} // namespace

// Goes back to the values a new GL context starts with. Only the record of the state changes: the
// driver is not called, and its entry points and those of the extensions are kept.
void glStreamResetState()
{
    state.arrayBuffer = 0;
    state.elements.clear();
    state.unpackAlignment = 4;
    state.defaultArray = VertexArray();
    state.arrays.clear();
    // `current` may have pointed at an array that the clear above destroyed.
    state.current = &state.defaultArray;
}

} // namespace fennec

using fennec::driver;
using fennec::GLCommandStream;

// `args` comes with its parentheses, so `driver.name args` is a complete call. Fit only for
// functions that return nothing and neither read nor write the caller's memory through a pointer,
// since the caller goes on before the driver is reached.
#define FN_GL_POSTS(name, params, args)                  \
    extern "C" void GL_APIENTRY name params              \
    {                                                    \
        if (GLCommandStream::recording()) {              \
            fennec::poster(driver.name) args;            \
            return;                                      \
        }                                                \
        driver.name args;                                \
    }
// For functions whose pointers refer to the caller's memory: the caller is held until the driver
// has returned, so nothing needs copying.
#define FN_GL_WAITS(name, params, args)                                 \
    extern "C" void GL_APIENTRY name params                             \
    {                                                                   \
        if (GLCommandStream::recording()) {                             \
            GLCommandStream::call([&] { driver.name args; });           \
            return;                                                     \
        }                                                               \
        driver.name args;                                               \
    }
// The result is written by the lambda and read after the wait. It starts out as zero.
#define FN_GL_RETURNS(ret, name, params, args)                          \
    extern "C" ret GL_APIENTRY name params                              \
    {                                                                   \
        if (GLCommandStream::recording()) {                             \
            ret result {};                                              \
            GLCommandStream::call([&] { result = driver.name args; });  \
            return result;                                              \
        }                                                               \
        return driver.name args;                                        \
    }
// The list sorts its functions by what they need: the first macro posts, the second waits, the
// third waits for a result.
FN_GL_STREAM_ENTRY_POINTS(FN_GL_POSTS, FN_GL_WAITS, FN_GL_RETURNS)
#undef FN_GL_POSTS
#undef FN_GL_WAITS
#undef FN_GL_RETURNS

extern "C" void GL_APIENTRY glBindBuffer(GLenum target, GLuint buffer)
{
    // Followed when the call is made, not when it is replayed: glVertexAttribPointer and the draws
    // ask for the bindings at record time, when the driver may still be behind.
    if (fennec::follows()) {
        if (target == GL_ARRAY_BUFFER) {
            fennec::state.arrayBuffer = buffer;
        } else if (target == GL_ELEMENT_ARRAY_BUFFER) {
            fennec::state.current->elementBuffer = buffer;
        }
    }
    if (GLCommandStream::recording()) {
        fennec::poster(driver.glBindBuffer)(target, buffer);
        return;
    }
    driver.glBindBuffer(target, buffer);
}

extern "C" void GL_APIENTRY glEnableVertexAttribArray(GLuint index)
{
    // Higher indices have no bit in the mask and are only passed on.
    if (fennec::follows() && index < fennec::kFollowedAttribs) {
        fennec::state.current->enabled |= 1u << index;
    }
    if (GLCommandStream::recording()) {
        fennec::poster(driver.glEnableVertexAttribArray)(index);
        return;
    }
    driver.glEnableVertexAttribArray(index);
}

extern "C" void GL_APIENTRY glDisableVertexAttribArray(GLuint index)
{
    if (fennec::follows() && index < fennec::kFollowedAttribs) {
        fennec::state.current->enabled &= ~(1u << index);
    }
    if (GLCommandStream::recording()) {
        fennec::poster(driver.glDisableVertexAttribArray)(index);
        return;
    }
    driver.glDisableVertexAttribArray(index);
}

extern "C" void GL_APIENTRY glVertexAttribPointer(GLuint index, GLint size, GLenum type, GLboolean normalized,
                                                 GLsizei stride, const void* pointer)
{
    const bool followed = index < fennec::kFollowedAttribs;
    // With no array buffer bound GL takes `pointer` as an address, otherwise as an offset. What
    // counts is the binding at this call; binding another buffer later does not change the
    // attribute.
    const bool inMemory = fennec::state.arrayBuffer == 0;
    if (fennec::follows() && followed) {
        fennec::VertexArray& va = *fennec::state.current;
        va.attribs[index] = fennec::AttribPointer{pointer, size, type, normalized, stride};
        // The bit must be cleared as well as set, or an attribute moved into a buffer would still
        // be copied from its offset as if that were an address.
        va.client = inMemory ? (va.client | 1u << index) : (va.client & ~(1u << index));
    }
    if (GLCommandStream::recording()) {
        // An array in memory is set again at each draw, pointing at the draw's copy.
        if (!(inMemory && followed)) {
            fennec::poster(driver.glVertexAttribPointer)(index, size, type, normalized, stride, pointer);
        }
        return;
    }
    driver.glVertexAttribPointer(index, size, type, normalized, stride, pointer);
}

extern "C" void GL_APIENTRY glDrawArrays(GLenum mode, GLint first, GLsizei count)
{
    if (GLCommandStream::recording()) {
        fennec::Draw draw {};
        draw.mode = mode;
        draw.first = first;
        draw.count = count;
        // Vertices `first` to `first + count - 1` are used: first 4 and count 6 give 4 to 9. A
        // negative `first` or an empty count has no such range, so the driver gets those arguments
        // as they are. `indexType` stays 0, which marks the draw as one without indices.
        if (first < 0 || count <= 0 ||
            !fennec::recordDraw(draw, GLuint(first), GLuint(first) + GLuint(count) - 1, nullptr, 0)) {
            fennec::waitedDraw([&] { driver.glDrawArrays(mode, first, count); });
        }
        return;
    }
    driver.glDrawArrays(mode, first, count);
}

extern "C" void GL_APIENTRY glDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices)
{
    if (!GLCommandStream::recording()) {
        driver.glDrawElements(mode, count, type, indices);
        return;
    }
    // Vertices and indices can each be in a buffer or in the caller's memory, and the four
    // combinations differ in what must be read here. With both in buffers, nothing is read or
    // copied.
    const fennec::VertexArray& va = *fennec::state.current;
    const bool clientVertices = (va.enabled & va.client) != 0;
    const bool clientIndices = va.elementBuffer == 0;
    const size_t indexSize = fennec::typeBytes(type);
    fennec::Draw draw {};
    draw.mode = mode;
    draw.count = count;
    draw.indexType = type;
    draw.indices = reinterpret_cast<ptrdiff_t>(indices);
    // The indices as the draw reads them: the caller's, or the element buffer's known data.
    const void* read = indices;
    fennec::ElementData* element = nullptr;
    // Means something only for a positive count; the uses below are all behind that check.
    const size_t indexBytes = size_t(count) * indexSize;
    // The one case that needs the kept copy of an element buffer: the indices are in a buffer, but
    // the vertices they reach must be copied from memory. If the copy is not known, `read` becomes
    // null and the draw waits.
    if (!clientIndices && clientVertices && count > 0 && indexSize != 0) {
        element = fennec::elementData(va.elementBuffer, reinterpret_cast<uintptr_t>(indices), indexBytes);
        read = element != nullptr ? element->bytes.data() + reinterpret_cast<uintptr_t>(indices) : nullptr;
    }
    // Only a draw from memory reads the indices here (to copy them, or the vertices they reach).
    bool recorded = false;
    // With everything in buffers `read` is just an offset and may well be 0, so a null there must
    // not stop the recording. In the other cases null means that the indices cannot be read.
    if (count > 0 && indexSize != 0 && (read != nullptr || !(clientVertices || clientIndices))) {
        GLuint first = 0, last = 0;
        // Offset, length and type together name the run of indices, and an upload to the buffer
        // clears lastBytes, so a match means the same indices as last time and the scan can be
        // skipped.
        if (element != nullptr && element->lastBytes == indexBytes && element->lastType == type &&
            element->lastOffset == reinterpret_cast<uintptr_t>(indices)) {
            first = element->lastFirst;
            last = element->lastLast;
        } else if (clientVertices) {
            // Finds the range of vertices to copy: the indices 0, 1, 2, 2, 1, 3 give first 0 and
            // last 3, so four vertices are copied. Unused vertices inside the range are copied
            // too.
            switch (type) {
            case GL_UNSIGNED_BYTE:
                last = fennec::largestIndex<GLubyte>(read, count, first);
                break;
            case GL_UNSIGNED_SHORT:
                last = fennec::largestIndex<GLushort>(read, count, first);
                break;
            default:
                last = fennec::largestIndex<GLuint>(read, count, first);
                break;
            }
            // Indices in the caller's memory are scanned at each draw, as nothing tells when they
            // change.
            if (element != nullptr) {
                element->lastOffset = reinterpret_cast<uintptr_t>(indices);
                element->lastBytes = indexBytes;
                element->lastType = type;
                element->lastFirst = first;
                element->lastLast = last;
            }
        }
        // Indices from a buffer stay there, so their size is passed as 0 and only the vertices are
        // copied. If the vertices are all in buffers, first and last are not used.
        recorded = fennec::recordDraw(draw, first, last, indices, clientIndices ? indexBytes : 0);
    }
    if (!recorded) {
        fennec::waitedDraw([&] { driver.glDrawElements(mode, count, type, indices); });
    }
}

extern "C" void GL_APIENTRY glBufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage)
{
    // The upload goes to the element buffer of the bound vertex array, so that name is the key
    // under which the copy is kept.
    const GLuint elementBuffer = fennec::state.current->elementBuffer;
    if (fennec::follows() && target == GL_ELEMENT_ARRAY_BUFFER && elementBuffer != 0 && size >= 0) {
        fennec::ElementData& element = fennec::state.elements[elementBuffer];
        // A buffer allocated without data has undefined contents, so draws from memory through it
        // must wait until a full upload makes it known.
        element.known = data != nullptr;
        element.lastBytes = 0;
        if (data != nullptr) {
            const uint8_t* bytes = static_cast<const uint8_t*>(data);
            element.bytes.assign(bytes, bytes + size);
        } else {
            element.bytes.clear();
        }
    }
    // A negative size is left for the driver to reject. An upload too large for the ring also
    // falls through, and is then read straight from the caller's memory while the caller waits.
    if (GLCommandStream::recording() && size >= 0 &&
        fennec::recordWithData(fennec::BufferData{target, size, usage, data != nullptr}, data,
                               data != nullptr ? size_t(size) : 0, &fennec::replayBufferData)) {
        return;
    }
    GLCommandStream::call([&] { driver.glBufferData(target, size, data, usage); });
}

extern "C" void GL_APIENTRY glBufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, const void* data)
{
    const GLuint elementBuffer = fennec::state.current->elementBuffer;
    if (fennec::follows() && target == GL_ELEMENT_ARRAY_BUFFER && elementBuffer != 0) {
        fennec::ElementData& element = fennec::state.elements[elementBuffer];
        element.lastBytes = 0;
        // Each bound is checked before the subtraction that relies on it, so the sum of offset and
        // size is never formed and cannot overflow.
        if (element.known && data != nullptr && offset >= 0 && size >= 0 &&
            size_t(offset) <= element.bytes.size() && size_t(size) <= element.bytes.size() - size_t(offset)) {
            memcpy(element.bytes.data() + offset, data, size_t(size));
        } else {
            // A change that cannot be applied to the copy makes it unknown, as a stale copy could
            // give a wrong vertex range. Only glBufferData with data makes it known again.
            element.known = false;
        }
    }
    if (GLCommandStream::recording() && size >= 0 && data != nullptr &&
        fennec::recordWithData(fennec::BufferSubData{target, offset, size}, data, size_t(size),
                               &fennec::replayBufferSubData)) {
        return;
    }
    GLCommandStream::call([&] { driver.glBufferSubData(target, offset, size, data); });
}

extern "C" void GL_APIENTRY glTexImage2D(GLenum target, GLint level, GLint internalformat, GLsizei width,
                                        GLsizei height, GLint border, GLenum format, GLenum type, const void* pixels)
{
    if (GLCommandStream::recording()) {
        // With pixels given, 0 bytes means an empty image or a format this cannot size. Such a
        // call must not be recorded, as its replay would read pixels that were not copied.
        const size_t bytes = pixels != nullptr ? fennec::imageBytes(width, height, format, type) : 0;
        if ((pixels == nullptr || bytes != 0) &&
            fennec::recordWithData(fennec::TexImage{target, level, internalformat, 0, 0, width, height, border, format,
                                                    type, pixels != nullptr},
                                   pixels, bytes, &fennec::replayTexImage)) {
            return;
        }
    }
    GLCommandStream::call(
        [&] { driver.glTexImage2D(target, level, internalformat, width, height, border, format, type, pixels); });
}

extern "C" void GL_APIENTRY glTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width,
                                           GLsizei height, GLenum format, GLenum type, const void* pixels)
{
    if (GLCommandStream::recording()) {
        const size_t bytes = pixels != nullptr ? fennec::imageBytes(width, height, format, type) : 0;
        // Unlike glTexImage2D, a null pointer here is not recorded and goes on to the driver.
        if (bytes != 0 &&
            fennec::recordWithData(fennec::TexImage{target, level, 0, xoffset, yoffset, width, height, 0, format, type,
                                                    true},
                                   pixels, bytes, &fennec::replayTexSubImage)) {
            return;
        }
    }
    GLCommandStream::call(
        [&] { driver.glTexSubImage2D(target, level, xoffset, yoffset, width, height, format, type, pixels); });
}

extern "C" void GL_APIENTRY glPixelStorei(GLenum pname, GLint param)
{
    // imageBytes needs the alignment while recording. The call is posted as well, so the driver
    // has the same alignment when it reads the copied rows, which keep the caller's padding.
    if (fennec::follows() && pname == GL_UNPACK_ALIGNMENT) {
        fennec::state.unpackAlignment = param;
    }
    if (GLCommandStream::recording()) {
        fennec::poster(driver.glPixelStorei)(pname, param);
        return;
    }
    driver.glPixelStorei(pname, param);
}

extern "C" void GL_APIENTRY glDeleteBuffers(GLsizei n, const GLuint* buffers)
{
    if (fennec::follows() && buffers != nullptr) {
        // A deleted buffer is no longer bound.
        for (GLsizei i = 0; i < n; ++i) {
            // GL may give the name out again, and a new buffer must not start with the old one's
            // indices.
            fennec::state.elements.erase(buffers[i]);
            if (buffers[i] != 0 && buffers[i] == fennec::state.arrayBuffer) {
                fennec::state.arrayBuffer = 0;
            }
            // GL drops the binding only from the vertex array bound now; other vertex arrays keep
            // theirs, so they are not searched.
            if (buffers[i] != 0 && buffers[i] == fennec::state.current->elementBuffer) {
                fennec::state.current->elementBuffer = 0;
            }
        }
    }
    fennec::deleteNames(driver.glDeleteBuffers, n, buffers);
}

extern "C" void GL_APIENTRY glDeleteTextures(GLsizei n, const GLuint* textures)
{
    fennec::deleteNames(driver.glDeleteTextures, n, textures);
}

extern "C" void GL_APIENTRY glDeleteFramebuffers(GLsizei n, const GLuint* framebuffers)
{
    fennec::deleteNames(driver.glDeleteFramebuffers, n, framebuffers);
}

extern "C" void GL_APIENTRY glDeleteRenderbuffers(GLsizei n, const GLuint* renderbuffers)
{
    fennec::deleteNames(driver.glDeleteRenderbuffers, n, renderbuffers);
}

// `perElement` is the number of components in one array element, not bytes; uniformArray
// multiplies by the component's size.
#define FN_GL_UNIFORM_ARRAY(name, T, perElement)                                   \
    extern "C" void GL_APIENTRY name(GLint location, GLsizei count, const T* value) \
    {                                                                              \
        fennec::uniformArray(driver.name, location, count, value, perElement);     \
    }
FN_GL_UNIFORM_ARRAY(glUniform1fv, GLfloat, 1)
FN_GL_UNIFORM_ARRAY(glUniform2fv, GLfloat, 2)
FN_GL_UNIFORM_ARRAY(glUniform3fv, GLfloat, 3)
FN_GL_UNIFORM_ARRAY(glUniform4fv, GLfloat, 4)
FN_GL_UNIFORM_ARRAY(glUniform1iv, GLint, 1)
FN_GL_UNIFORM_ARRAY(glUniform2iv, GLint, 2)
FN_GL_UNIFORM_ARRAY(glUniform3iv, GLint, 3)
FN_GL_UNIFORM_ARRAY(glUniform4iv, GLint, 4)
#undef FN_GL_UNIFORM_ARRAY

#define FN_GL_UNIFORM_MATRIX(name, side)                                                                \
    extern "C" void GL_APIENTRY name(GLint location, GLsizei count, GLboolean transpose, const GLfloat* value) \
    {                                                                                                   \
        fennec::uniformMatrix(driver.name, location, count, transpose, value, side);                    \
    }
FN_GL_UNIFORM_MATRIX(glUniformMatrix2fv, 2)
FN_GL_UNIFORM_MATRIX(glUniformMatrix3fv, 3)
FN_GL_UNIFORM_MATRIX(glUniformMatrix4fv, 4)
#undef FN_GL_UNIFORM_MATRIX

extern "C" void GL_APIENTRY glFinish(void)
{
    // Must wait even though it has no arguments: the caller relies on all earlier GL work being
    // complete when this returns.
    GLCommandStream::call([] { driver.glFinish(); });
}

namespace fennec {
namespace {

void GL_APIENTRY streamGenVertexArrays(GLsizei n, GLuint* arrays)
{
    // The names are written into the caller's array, so they must be there on return.
    GLCommandStream::call([&] { extensions.genVertexArrays(n, arrays); });
}

void GL_APIENTRY streamBindVertexArray(GLuint array)
{
    if (follows()) {
        // The first bind of a name creates its entry with GL's initial attribute state. From here
        // on the attribute and element buffer calls change this array's record.
        state.current = array == 0 ? &state.defaultArray : &state.arrays[array];
    }
    if (GLCommandStream::recording()) {
        poster(extensions.bindVertexArray)(array);
        return;
    }
    extensions.bindVertexArray(array);
}

void GL_APIENTRY streamDeleteVertexArrays(GLsizei n, const GLuint* arrays)
{
    if (follows() && arrays != nullptr) {
        for (GLsizei i = 0; i < n; ++i) {
            // Name 0 is the default array, which cannot be deleted, and names never bound have no
            // entry here.
            auto found = arrays[i] != 0 ? state.arrays.find(arrays[i]) : state.arrays.end();
            if (found == state.arrays.end()) {
                continue;
            }
            // Deleting the bound one binds the default one.
            if (state.current == &found->second) {
                state.current = &state.defaultArray;
            }
            // Comes after the check above, because erasing first would leave `current` pointing at
            // freed memory.
            state.arrays.erase(found);
        }
    }
    GLCommandStream::call([&] { extensions.deleteVertexArrays(n, arrays); });
}

void* GL_APIENTRY streamMapBuffer(GLenum target, GLenum access)
{
    // What is written through the mapping is not seen here.
    if (follows() && target == GL_ELEMENT_ARRAY_BUFFER && state.current->elementBuffer != 0) {
        // Draws from memory through this buffer wait from now on, even after the unmap, until
        // glBufferData uploads it anew. The remembered range needs no clearing, since elementData
        // refuses an unknown buffer before it is looked at.
        state.elements[state.current->elementBuffer].known = false;
    }
    void* mapped = nullptr;
    // The caller needs the address at once, so this cannot be posted.
    GLCommandStream::call([&] { mapped = extensions.mapBuffer(target, access); });
    return mapped;
}

GLboolean GL_APIENTRY streamUnmapBuffer(GLenum target)
{
    GLboolean unmapped = GL_FALSE;
    // The result matters to the caller: GL_FALSE says that the buffer's contents were lost while
    // it was mapped.
    GLCommandStream::call([&] { unmapped = extensions.unmapBuffer(target); });
    return unmapped;
}

void GL_APIENTRY streamDiscardFramebuffer(GLenum target, GLsizei count, const GLenum* attachments)
{
    GLCommandStream::call([&] { extensions.discardFramebuffer(target, count, attachments); });
}

void GL_APIENTRY streamGetProgramBinary(GLuint program, GLsizei bufSize, GLsizei* length, GLenum* binaryFormat,
                                        void* binary)
{
    // Waits because the length, the format and the binary are all written to the caller's memory.
    GLCommandStream::call([&] { extensions.getProgramBinary(program, bufSize, length, binaryFormat, binary); });
}

void GL_APIENTRY streamProgramBinary(GLuint program, GLenum binaryFormat, const void* binary, GLint length)
{
    // The binary is read in place during the wait, so its size does not matter to the ring.
    GLCommandStream::call([&] { extensions.programBinary(program, binaryFormat, binary, length); });
}

// Stores the driver's function and returns the wrapper in its place. The slot is filled before the
// wrapper is given out, which is why the wrappers above call through it without a null check.
template <typename Function>
void* keep(Function& slot, void* real, Function standIn)
{
    slot = reinterpret_cast<Function>(real);
    return reinterpret_cast<void*>(standIn);
}

} // namespace

void* glStreamEntryPoint(const char* name, void* real)
{
    // A missing extension must stay null, or the caller would take the wrapper for a sign that the
    // function exists.
    if (real == nullptr || name == nullptr) {
        return real;
    }
    CCGLExtensionEntryPoints& e = extensions;
    if (strcmp(name, "glGenVertexArraysOES") == 0) return keep(e.genVertexArrays, real, &streamGenVertexArrays);
    if (strcmp(name, "glBindVertexArrayOES") == 0) return keep(e.bindVertexArray, real, &streamBindVertexArray);
    if (strcmp(name, "glDeleteVertexArraysOES") == 0) {
        return keep(e.deleteVertexArrays, real, &streamDeleteVertexArrays);
    }
    if (strcmp(name, "glMapBufferOES") == 0) return keep(e.mapBuffer, real, &streamMapBuffer);
    if (strcmp(name, "glUnmapBufferOES") == 0) return keep(e.unmapBuffer, real, &streamUnmapBuffer);
    if (strcmp(name, "glDiscardFramebufferEXT") == 0) {
        return keep(e.discardFramebuffer, real, &streamDiscardFramebuffer);
    }
    if (strcmp(name, "glGetProgramBinaryOES") == 0) return keep(e.getProgramBinary, real, &streamGetProgramBinary);
    if (strcmp(name, "glProgramBinaryOES") == 0) return keep(e.programBinary, real, &streamProgramBinary);
    // A name not listed above goes back as the driver's own function, so calls through it bypass
    // the stream. An extension the engine calls while recording needs a wrapper and a line here.
    return real;
}

} // namespace fennec
