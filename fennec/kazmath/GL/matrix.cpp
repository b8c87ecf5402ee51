// The three matrix stacks. Each keeps its storage between frames: a push after a pop
// reuses the slot, so drawing a scene allocates only when it nests deeper than ever before.
#include "kazmath/GL/matrix.h"

#include "ccMacros.h"

#include <vector>

namespace {

// Deep enough for typical scene graphs, so that most games never grow a stack.
const size_t kInitialStackCapacity = 32;

struct MatrixStacks {
    std::vector<kmMat4> modelview;
    std::vector<kmMat4> projection;
    std::vector<kmMat4> texture;
    std::vector<kmMat4>* current = nullptr;
};

MatrixStacks g_stacks;

void startStack(std::vector<kmMat4>& stack)
{
    stack.reserve(kInitialStackCapacity);
    kmMat4 identity;
    kmMat4Identity(&identity);
    stack.push_back(identity);
}

MatrixStacks& stacks()
{
    if (g_stacks.current == nullptr) {
        startStack(g_stacks.modelview);
        startStack(g_stacks.projection);
        startStack(g_stacks.texture);
        g_stacks.current = &g_stacks.modelview;
    }
    return g_stacks;
}

std::vector<kmMat4>* stackForMode(kmGLEnum mode)
{
    MatrixStacks& all = stacks();
    switch (mode) {
    case KM_GL_MODELVIEW:
        return &all.modelview;
    case KM_GL_PROJECTION:
        return &all.projection;
    case KM_GL_TEXTURE:
        return &all.texture;
    default:
        return nullptr;
    }
}

kmMat4& currentTop()
{
    return stacks().current->back();
}

void releaseStack(std::vector<kmMat4>& stack)
{
    std::vector<kmMat4>().swap(stack);
}

} // namespace

void kmGLMatrixMode(kmGLEnum mode)
{
    std::vector<kmMat4>* stack = stackForMode(mode);
    CCAssert(stack != nullptr, "kmGLMatrixMode: invalid matrix mode");
    g_stacks.current = stack;
}

void kmGLPushMatrix(void)
{
    std::vector<kmMat4>& stack = *stacks().current;
    // Copy first: push_back may reallocate and invalidate a reference to the old top.
    kmMat4 top = stack.back();
    stack.push_back(top);
}

void kmGLPopMatrix(void)
{
    std::vector<kmMat4>& stack = *stacks().current;
    CCAssert(stack.size() > 1, "kmGLPopMatrix: cannot pop the last matrix of the stack");
    stack.pop_back();
}

void kmGLLoadIdentity(void)
{
    kmMat4Identity(&currentTop());
}

void kmGLLoadMatrix(const kmMat4* pIn)
{
    kmMat4Assign(&currentTop(), pIn);
}

void kmGLMultMatrix(const kmMat4* pIn)
{
    kmMat4& top = currentTop();
    kmMat4Multiply(&top, &top, pIn);
}

void kmGLMultAffine(float a, float b, float c, float d, float tx, float ty, float z)
{
    // Columns of the affine matrix: (a b 0 0), (c d 0 0), (0 0 1 0), (tx ty z 1). The third
    // column of the product is the top's own; the sums keep kmMat4Multiply's order.
    float* m = currentTop().mat;
    for (int row = 0; row < 4; ++row) {
        const float m0 = m[row];
        const float m1 = m[4 + row];
        const float m2 = m[8 + row];
        const float m3 = m[12 + row];
        m[row] = m0 * a + m1 * b;
        m[4 + row] = m0 * c + m1 * d;
        m[12 + row] = m0 * tx + m1 * ty + m2 * z + m3;
    }
}

void kmGLTranslatef(float x, float y, float z)
{
    kmMat4 translation;
    kmMat4Translation(&translation, x, y, z);
    kmGLMultMatrix(&translation);
}

void kmGLRotatef(float angle, float x, float y, float z)
{
    kmVec3 axis = {x, y, z};
    kmMat4 rotation;
    kmMat4RotationAxisAngle(&rotation, &axis, kmDegreesToRadians(angle));
    kmGLMultMatrix(&rotation);
}

void kmGLScalef(float x, float y, float z)
{
    kmMat4 scaling;
    kmMat4Scaling(&scaling, x, y, z);
    kmGLMultMatrix(&scaling);
}

void kmGLGetMatrix(kmGLEnum mode, kmMat4* pOut)
{
    std::vector<kmMat4>* stack = stackForMode(mode);
    CCAssert(stack != nullptr, "kmGLGetMatrix: invalid matrix mode");
    kmMat4Assign(pOut, &stack->back());
}

void kmGLFreeAll(void)
{
    releaseStack(g_stacks.modelview);
    releaseStack(g_stacks.projection);
    releaseStack(g_stacks.texture);
    g_stacks.current = nullptr;
}
