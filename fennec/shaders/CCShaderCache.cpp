// The shader cache and the recipe of each built-in program.
#include "shaders/CCShaderCache.h"

#include "cocoa/CCDictionary.h"
#include "platform/CCCommon.h"
#include "shaders/CCGLProgram.h"
#include "shaders/ccShaders.h"

#include <cstring>

// Builds the built-in GL programs from a table of recipes and hands out one shared program for
// each key. A request looks in the dictionary first and falls back to the table, so a program a
// game stored under a built-in key is the one returned. Beside the dictionary, two slots remember
// the textured, coloured program and the plain textured one as built here, and
// programForOpaqueWhite compares against them to tell whether the cheaper program may stand in.
// Every store goes through addProgram, which empties a slot when a different program takes its
// key.
NS_FN_BEGIN

namespace {

// Row numbers of kBuiltinPrograms. kCCShaderType_MAX sizes that table and bounds the loops over
// it, so a value added here needs a row there: a row left out would be zeroed, and its null key
// would reach strcmp in programForKey.
enum {
    kCCShaderType_PositionTextureColor,
    kCCShaderType_PositionTextureGray,
    kCCShaderType_PositionTextureColorAlphaTest,
    kCCShaderType_PositionColor,
    kCCShaderType_PositionTexture,
    kCCShaderType_PositionTexture_uColor,
    kCCShaderType_PositionTextureA8Color,
    kCCShaderType_Position_uColor,
    kCCShaderType_PositionLengthTexureColor,
    kCCShaderType_ControlSwitch,

    kCCShaderType_MAX,
};

struct AttributeBinding
{
    const char* name;
    GLuint index;
};

// Only the first attributeCount entries of attributes are filled; the rest have null names and
// must not be bound.
struct BuiltinProgram
{
    const char* key;
    const GLchar* const* vertexSource;
    const GLchar* const* fragmentSource;
    AttributeBinding attributes[3];
    int attributeCount;
};

const AttributeBinding kPosition = {kCCAttributeNamePosition, kCCVertexAttrib_Position};
const AttributeBinding kColor = {kCCAttributeNameColor, kCCVertexAttrib_Color};
const AttributeBinding kTexCoord = {kCCAttributeNameTexCoord, kCCVertexAttrib_TexCoords};

// Sources are reached through pointers to their variables: those are set up during static
// initialisation, possibly after this table.
const BuiltinProgram kBuiltinPrograms[kCCShaderType_MAX] = {
    {kCCShader_PositionTextureColor, &ccPositionTextureColor_vert, &ccPositionTextureColor_frag,
     {kPosition, kColor, kTexCoord}, 3},
    {kCCShader_PositionTextureGray, &ccPositionTextureColor_vert, &ccPositionTextureGray_frag,
     {kPosition, kColor, kTexCoord}, 3},
    {kCCShader_PositionTextureColorAlphaTest, &ccPositionTextureColor_vert,
     &ccPositionTextureColorAlphaTest_frag, {kPosition, kColor, kTexCoord}, 3},
    {kCCShader_PositionColor, &ccPositionColor_vert, &ccPositionColor_frag,
     {kPosition, kColor}, 2},
    {kCCShader_PositionTexture, &ccPositionTexture_vert, &ccPositionTexture_frag,
     {kPosition, kTexCoord}, 2},
    {kCCShader_PositionTexture_uColor, &ccPositionTexture_uColor_vert,
     &ccPositionTexture_uColor_frag, {kPosition, kTexCoord}, 2},
    {kCCShader_PositionTextureA8Color, &ccPositionTextureA8Color_vert,
     &ccPositionTextureA8Color_frag, {kPosition, kColor, kTexCoord}, 3},
    {kCCShader_Position_uColor, &ccPosition_uColor_vert, &ccPosition_uColor_frag, {kPosition}, 1},
    {kCCShader_PositionLengthTexureColor, &ccPositionColorLengthTexture_vert,
     &ccPositionColorLengthTexture_frag,
     {kPosition, {"a_texcoord", kCCVertexAttrib_TexCoords}, kColor}, 3},
    {kCCShader_ControlSwitch, &ccPositionTextureColor_vert, &ccExSwitchMask_frag,
     {kPosition, kColor, kTexCoord}, 3},
};

CCShaderCache* s_pSharedShaderCache = nullptr;

} // namespace

// After a purge the next call makes a fresh, empty cache, so pointers to the old one must not be
// kept across it.
CCShaderCache* CCShaderCache::sharedShaderCache()
{
    if (!s_pSharedShaderCache) {
        s_pSharedShaderCache = new CCShaderCache();
        if (!s_pSharedShaderCache->init()) {
            CC_SAFE_DELETE(s_pSharedShaderCache);
        }
    }
    return s_pSharedShaderCache;
}

void CCShaderCache::purgeSharedShaderCache()
{
    CC_SAFE_RELEASE_NULL(s_pSharedShaderCache);
}

CCShaderCache::CCShaderCache() : m_pPrograms(nullptr), m_pBuiltColoured(nullptr), m_pBuiltPlain(nullptr) {}

CCShaderCache::~CCShaderCache()
{
    CC_SAFE_RELEASE(m_pBuiltColoured);
    CC_SAFE_RELEASE(m_pBuiltPlain);
    CC_SAFE_RELEASE(m_pPrograms);
}

// The built-in programs are compiled when first asked for: a game uses a few of them, and
// each costs the driver a compile and a link at start-up.
bool CCShaderCache::init()
{
    m_pPrograms = new CCDictionary();
    return true;
}

// Builds new programs even for keys already filled, so it also replaces a game's program standing
// under a built-in key.
void CCShaderCache::loadDefaultShaders()
{
    for (int type = 0; type < kCCShaderType_MAX; ++type) {
        CCGLProgram* program = new CCGLProgram();
        loadDefaultShader(program, type);
        // Noted before it is added, so that the note addProgram makes finds this program in its
        // slot and leaves it there.
        noteBuiltin(program, kBuiltinPrograms[type].key, true);
        addProgram(program, kBuiltinPrograms[type].key);
        program->release();
    }
}

// An out-of-range type leaves the program without shaders.
void CCShaderCache::loadDefaultShader(CCGLProgram* program, int type)
{
    if (type < 0 || type >= kCCShaderType_MAX) {
        CCLog("fennec: %s:%d, error shader type", __FUNCTION__, __LINE__);
        return;
    }
    const BuiltinProgram& recipe = kBuiltinPrograms[type];
    program->initWithVertexShaderByteArray(*recipe.vertexSource, *recipe.fragmentSource);
    // GL applies attribute bindings only at link time, so these come before link(); uniform
    // locations exist only after it, so updateUniforms() follows.
    for (int i = 0; i < recipe.attributeCount; ++i) {
        program->addAttribute(recipe.attributes[i].name, recipe.attributes[i].index);
    }
    program->link();
    program->updateUniforms();
    // Every built-in vertex stage is the combined matrix times the position; the one for
    // points and lines keeps the exact viewport.
    program->setDrawsThroughGuardBand(strcmp(recipe.key, kCCShader_Position_uColor) != 0);
    CHECK_GL_ERROR_DEBUG();
}

CCGLProgram* CCShaderCache::programForKey(const char* key)
{
    if (!key || !m_pPrograms) {
        return nullptr;
    }
    CCGLProgram* program = static_cast<CCGLProgram*>(m_pPrograms->objectForKey(key));
    if (program != nullptr) {
        return program;
    }
    for (int type = 0; type < kCCShaderType_MAX; ++type) {
        if (strcmp(kBuiltinPrograms[type].key, key) == 0) {
            program = new CCGLProgram();
            loadDefaultShader(program, type);
            noteBuiltin(program, key, true);
            addProgram(program, key);
            // The dictionary's reference keeps the program alive; the caller gets a borrowed
            // pointer.
            program->release();
            return program;
        }
    }
    return nullptr;
}

void CCShaderCache::addProgram(CCGLProgram* program, const char* key)
{
    if (!program || !key || !m_pPrograms) {
        return;
    }
    // Storing the noted program again changes nothing, while any other program under one of the
    // two keys empties that slot.
    noteBuiltin(program, key, false);
    m_pPrograms->setObject(program, key);
}

// Keys other than the two with a slot are ignored.
void CCShaderCache::noteBuiltin(CCGLProgram* program, const char* key, bool built)
{
    CCGLProgram** slot = strcmp(key, kCCShader_PositionTextureColor) == 0 ? &m_pBuiltColoured
                         : strcmp(key, kCCShader_PositionTexture) == 0    ? &m_pBuiltPlain
                                                                          : nullptr;
    if (slot == nullptr || program == *slot) {
        return;
    }
    // Null when a game's program took the key, which leaves the slot empty.
    CCGLProgram* kept = built ? program : nullptr;
    CC_SAFE_RETAIN(kept);
    CC_SAFE_RELEASE(*slot);
    *slot = kept;
}

CCGLProgram* CCShaderCache::plainForColoured()
{
    if (m_pBuiltPlain == nullptr) {
        // Built under its key when first needed (unless a game's program stands there).
        CCGLProgram* plain = programForKey(kCCShader_PositionTexture);
        // If programForKey has just built the program, noteBuiltin has put it in the slot and the
        // two are equal. If it found a game's program, the slot is still null, they differ, and no
        // substitute is given.
        return plain == m_pBuiltPlain ? plain : nullptr;
    }
    return m_pBuiltPlain;
}

// Compares the pointer, not the key, so a game's program stored under the coloured key never
// matches.
CCGLProgram* CCShaderCache::programForOpaqueWhite(CCGLProgram* program)
{
    if (program == nullptr || program != m_pBuiltColoured) {
        return nullptr;
    }
    return plainForColoured();
}

CCGLProgram* CCShaderCache::programForOpaqueWhite(GLuint program)
{
    // Asking does not build the coloured program: while its slot is empty no GL name can match.
    if (m_pBuiltColoured == nullptr || m_pBuiltColoured->getProgram() != program) {
        return nullptr;
    }
    return plainForColoured();
}

NS_FN_END
