// CCParticleBatchNode on real GL: the children's slices of the shared atlas through insertion,
// growth, reordering, removal, deaths and auto-removal, a changed total inside the batch, a
// growth that cannot happen, one draw call for all emitters, and the misuse checks.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "CCDirector.h"
#include "kazmath/GL/matrix.h"
#include "particle_nodes/CCParticleBatchNode.h"
#include "particle_nodes/ParticleTestSupport.h"
#include "support/GLCallCounter.h"
#include "support/GLFactsOverride.h"
#include "support/MisuseCheck.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureAtlas.h"

// Reads quads straight out of the shared atlas to check where a batch node puts each emitter's
// particles. The fixture's emitters keep their particles still at a known x, so the bottom-left x
// of a quad tells which emitter wrote it. A test makes a batch and some emitters, adds them as
// children, emits by hand and then compares atlas indices and quads; the screen test also draws
// the batch and reads pixels. Every node from the two factory helpers is recorded in one list,
// which the tear-down empties before it releases the texture they share.
USING_NS_FN;
using namespace fennec_test;

namespace {

// The factory helpers are public because the lambdas in the misuse table call them through a plain
// fixture pointer; a test class derived from this one may not reach protected members that way.
class CCParticleBatchNodeTest : public ParticleGLTest
{
protected:
    void SetUp() override
    {
        ParticleGLTest::SetUp();
        // All 256 bytes are 255, an opaque white texture, so a drawn quad shows the particle's own
        // colour unchanged.
        std::vector<unsigned char> pixels(8 * 8 * 4, 255);
        m_pTexture = new CCTexture2D();
        m_pTexture->initWithData(pixels.data(), kCCTexture2DPixelFormat_RGBA8888, 8, 8, CCSizeMake(8, 8));
    }
    void TearDown() override
    {
        // The nodes go before the texture they were given, and the base tear-down comes last.
        for (CCNode* node : m_made) {
            discard(node);
        }
        m_pTexture->release();
        ParticleGLTest::TearDown();
    }

public:
    // An emitter whose particles stay at (x, 0) with size 2, so its quads read back as
    // bottom-left x = x - 1; it emits only through addParticle.
    CCParticleSystemQuad* emitter(unsigned int total, float x, CCTexture2D* texture = nullptr)
    {
        // The reference from new belongs to m_made, so a test must not release the emitter itself,
        // even after removing it from a parent.
        CCParticleSystemQuad* e = new CCParticleSystemQuad();
        EXPECT_TRUE(e->initWithTotalParticles(total));
        e->setTexture(texture != nullptr ? texture : m_pTexture);
        e->setPositionType(kCCPositionTypeGrouped);
        e->setDuration(kCCParticleDurationInfinity);
        e->setSourcePosition(ccp(x, 0));
        // Far longer than the steps the tests take, so particles die only where a test sets a
        // shorter life first.
        e->setLife(100);
        e->setStartSize(2);
        // The size must not change with age, or x - 1 would stop being the left edge after an
        // update.
        e->setEndSize(kCCParticleStartSizeEqualToEndSize);
        e->setStartColor(ccc4f(1, 1, 1, 1));
        e->setEndColor(ccc4f(1, 1, 1, 1));
        m_made.push_back(e);
        return e;
    }
    CCParticleBatchNode* batch(unsigned int capacity)
    {
        CCParticleBatchNode* node = CCParticleBatchNode::createWithTexture(m_pTexture, capacity);
        // The list holds plain pointers, so this reference is what keeps the node alive until
        // TearDown.
        node->retain();
        m_made.push_back(node);
        return node;
    }
protected:
    // Two emitters of 100 at z 0 whose first particles stand at x = 10 and x = 20.
    void addTwoLiveEmitters(CCParticleBatchNode* node, CCParticleSystemQuad** a, CCParticleSystemQuad** b,
                            unsigned int live)
    {
        *a = emitter(100, 10);
        *b = emitter(100, 20);
        // Both join before they emit, so the particles are written into the slices 0 to 99 and 100
        // to 199. With live = 3, quads 0 to 2 read 9 and quads 100 to 102 read 19.
        node->addChild(*a);
        node->addChild(*b);
        emit(*a, live);
        emit(*b, live);
    }
    static void emit(CCParticleSystem* e, unsigned int count)
    {
        for (unsigned int i = 0; i < count; ++i) {
            e->addParticle();
        }
        // A step without time writes the quads of the new particles but does not age them, so the
        // atlas can be read right after emit.
        e->updateWithNoTime();
    }
    // Asks the node for its atlas on each call and returns a reference into the live array. A
    // later write changes what the reference shows and a growth may leave it dangling, so copy the
    // quad to keep an old value. The index is not checked.
    static const ccV3F_C4B_T2F_Quad& quadAt(CCParticleBatchNode* node, unsigned int index)
    {
        return node->getTextureAtlas()->getQuads()[index];
    }
    // Compares the whole quad byte by byte: positions, colours and texture coordinates must all be
    // zero. That is stricter than a slot freed by a death, which keeps its colours and texture
    // coordinates.
    static bool isZero(const ccV3F_C4B_T2F_Quad& quad)
    {
        const ccV3F_C4B_T2F_Quad zero = {};
        return memcmp(&quad, &zero, sizeof(quad)) == 0;
    }

    CCTexture2D* m_pTexture = nullptr;
    // In order of creation; each entry stands for one reference that TearDown gives up.
    std::vector<CCNode*> m_made;
};

TEST_F(CCParticleBatchNodeTest, SlicesFollowTheZOrderAndTheAtlasGrowsToExactlyWhatIsNeeded)
{
    CCParticleBatchNode* node = batch(500);
    CCTextureAtlas* atlas = node->getTextureAtlas();
    CCParticleSystemQuad* a = emitter(100, 10);
    CCParticleSystemQuad* b = emitter(200, 20);
    node->addChild(a);
    node->addChild(b);
    EXPECT_EQ(a->getAtlasIndex(), 0u);
    EXPECT_EQ(b->getAtlasIndex(), 100u);
    EXPECT_EQ(atlas->getTotalQuads(), 300u);
    EXPECT_EQ(node->getTextureAtlas(), atlas) << "no reallocation below the capacity";
    EXPECT_EQ(atlas->getCapacity(), 500u);
    EXPECT_EQ(a->getBatchNode(), node);
    EXPECT_EQ(a->getQuads(), nullptr) << "a batched emitter gives up its own quads";

    emit(a, 1);
    emit(b, 1);
    EXPECT_FLOAT_EQ(quadAt(node, 0).bl.vertices.x, 9);
    EXPECT_FLOAT_EQ(quadAt(node, 100).bl.vertices.x, 19);

    {
        CapturedLog log;
        // 300 quads are in use and 300 more are asked for, so the capacity of 500 is too small and
        // the atlas grows to exactly 600, with no spare room.
        node->addChild(emitter(300, 30));
        EXPECT_NE(log.text().find("fennec: CCParticleBatchNode: resizing TextureAtlas capacity from [500] to [600]."),
                  std::string::npos)
            << log.text();
    }
    EXPECT_EQ(node->getTextureAtlas()->getCapacity(), 600u);
    EXPECT_FLOAT_EQ(quadAt(node, 100).bl.vertices.x, 19) << "the growth keeps the quads";

    // In front of the others: the first slice, and everything else moves up.
    CCParticleSystemQuad* front = emitter(100, 40);
    // Besides the shift, this needs 700 quads and so a second growth: a goes from 0 to 100 and b
    // from 100 to 200, each taking its written quads along.
    node->addChild(front, -1);
    EXPECT_EQ(front->getAtlasIndex(), 0u);
    EXPECT_EQ(a->getAtlasIndex(), 100u);
    EXPECT_EQ(b->getAtlasIndex(), 200u);
    EXPECT_FLOAT_EQ(quadAt(node, 100).bl.vertices.x, 9);
    EXPECT_FLOAT_EQ(quadAt(node, 200).bl.vertices.x, 19);
    // Slot 0 held a's quad until now; a copy left behind would read 9.
    EXPECT_FLOAT_EQ(quadAt(node, 0).bl.vertices.x, 0) << "the new slice holds no stale quad";
    EXPECT_EQ(node->getChildren()->objectAtIndex(0), front);
}

TEST_F(CCParticleBatchNodeTest, ReorderingMovesTheSliceAndRewritesItsQuadsAtOnce)
{
    CCParticleBatchNode* node = batch(500);
    CCParticleSystemQuad* a = nullptr;
    CCParticleSystemQuad* b = nullptr;
    addTwoLiveEmitters(node, &a, &b, 2);

    // Moved without a step: only the rewrite that comes with the reorder can show it.
    a->setPosition(ccp(5, 0));
    node->reorderChild(a, 1);
    EXPECT_EQ(b->getAtlasIndex(), 0u);
    EXPECT_EQ(a->getAtlasIndex(), 100u);
    EXPECT_EQ(a->getZOrder(), 1);
    EXPECT_EQ(node->getChildren()->objectAtIndex(0), b);
    EXPECT_FLOAT_EQ(quadAt(node, 0).bl.vertices.x, 19);
    EXPECT_FLOAT_EQ(quadAt(node, 1).bl.vertices.x, 19);
    // Emitter at 5, source at 10, half the size is 1: 5 + 10 - 1 = 14. The old position would have
    // given 9.
    EXPECT_FLOAT_EQ(quadAt(node, 100).bl.vertices.x, 14);
    EXPECT_FLOAT_EQ(quadAt(node, 101).bl.vertices.x, 14);

    // The same z again changes nothing.
    node->reorderChild(a, 1);
    EXPECT_EQ(a->getAtlasIndex(), 100u);
}

TEST_F(CCParticleBatchNodeTest, RemovingAChildClosesTheGapAndTheEmitterDrawsAloneAgain)
{
    CCParticleBatchNode* node = batch(500);
    CCParticleSystemQuad* a = nullptr;
    CCParticleSystemQuad* b = nullptr;
    addTwoLiveEmitters(node, &a, &b, 3);

    node->removeChild(a, false);
    EXPECT_EQ(a->getParent(), nullptr);
    EXPECT_EQ(a->getBatchNode(), nullptr);
    EXPECT_EQ(b->getAtlasIndex(), 0u);
    EXPECT_EQ(node->getTextureAtlas()->getTotalQuads(), 100u);
    EXPECT_FLOAT_EQ(quadAt(node, 0).bl.vertices.x, 19);
    // b moved down from 100 to 199 into 0 to 99, so its old slots must be blank. The assert stops
    // at the first bad quad instead of reporting up to a hundred.
    for (unsigned int i = 100; i < 200; ++i) {
        ASSERT_TRUE(isZero(quadAt(node, i))) << "freed quad " << i;
    }

    // Alone again, with the batch's texture over the whole of it, and drawn by itself.
    ASSERT_NE(a->getQuads(), nullptr);
    EXPECT_EQ(a->getTexture(), m_pTexture);
    EXPECT_FLOAT_EQ(a->getQuads()[0].tr.texCoords.u, 1);
    ScratchFramebuffer frame(16, 16);
    ASSERT_TRUE(frame.complete());
    CCNode* parent = CCNode::create();
    parent->addChild(a);
    // The emitter now has quads of its own, and this step fills them before the draw. It is short
    // enough that no particle dies.
    a->update(0.01f);
    // The counter is global and keeps running, so only the difference counts.
    const unsigned int draws = g_uNumberOfDraws;
    a->draw();
    EXPECT_EQ(g_uNumberOfDraws, draws + 1);
    EXPECT_FLOAT_EQ(a->getQuads()[0].bl.vertices.x, 9);
    parent->removeChild(a, false);
}

TEST_F(CCParticleBatchNodeTest, DeathsDisableTheirSlotAndTheNextBirthReusesIt)
{
    CCParticleBatchNode* node = batch(10);
    CCParticleSystemQuad* e = emitter(3, 10);
    node->addChild(e);
    // Life and source position are taken at birth, so each change affects only the particles added
    // after it: the first lives 1 s at x = 10, the other two 100 s at x = 20 and x = 30.
    e->setLife(1);
    e->addParticle();
    e->setLife(100);
    e->setSourcePosition(ccp(20, 0));
    e->addParticle();
    e->setSourcePosition(ccp(30, 0));
    e->addParticle();
    e->updateWithNoTime();
    // A copy, not a reference, because the death below overwrites this slot.
    const ccV3F_C4B_T2F_Quad before = quadAt(node, 0);
    ASSERT_FLOAT_EQ(before.bl.vertices.x, 9);

    e->update(1.0f);  // the first particle dies; the last takes its record
    EXPECT_EQ(e->getParticleCount(), 2u);
    const ccV3F_C4B_T2F_Quad& freed = quadAt(node, 0);
    // With its four corners on one point the quad has no area and draws nothing, though it stays
    // among the quads of the batch.
    for (const ccV3F_C4B_T2F* v : {&freed.bl, &freed.br, &freed.tl, &freed.tr}) {
        EXPECT_EQ(v->vertices.x, 0);
        EXPECT_EQ(v->vertices.y, 0);
    }
    EXPECT_EQ(memcmp(&freed.tr.colors, &before.tr.colors, sizeof(ccColor4B)), 0) << "colours stay";
    EXPECT_EQ(freed.tr.texCoords.u, before.tr.texCoords.u) << "texture coordinates stay";
    EXPECT_FLOAT_EQ(quadAt(node, 2).bl.vertices.x, 29) << "the moved particle keeps its own slot";
    // After a death the order of the records and the order of the slots differ: record 0 now holds
    // the particle that writes slot 2. Finding a quad by record number would hit the wrong one.
    EXPECT_EQ(e->getParticles()[0].atlasIndex, 2u);

    e->setSourcePosition(ccp(50, 0));
    e->addParticle();
    e->updateWithNoTime();
    EXPECT_FLOAT_EQ(quadAt(node, 0).bl.vertices.x, 49) << "the next birth reuses the freed slot";
}

TEST_F(CCParticleBatchNodeTest, ThreeEmittersAreOneDrawCallAndShowOnScreen)
{
    ScratchFramebuffer frame(64, 64);
    ASSERT_TRUE(frame.complete());
    // With both matrices at identity, vertex positions are already device coordinates. A centre at
    // x lands on pixel (x + 1) / 2 * 64, so -0.5, 0 and 0.5 give 16, 32 and 48.
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLLoadIdentity();
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLLoadIdentity();
    glViewport(0, 0, 64, 64);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);

    CCParticleBatchNode* node = batch(30);
    // Normalised device coordinates: a square of 0.5 at -0.5, 0 and 0.5 across the middle.
    for (float x : {-0.5f, 0.0f, 0.5f}) {
        CCParticleSystemQuad* e = emitter(10, x);
        // A width of 0.25 covers 8 of the 64 pixels, so the squares span about 12 to 20, 28 to 36
        // and 44 to 52. Pixel 24, probed below for black, lies in the first gap.
        e->setStartSize(0.25f);
        node->addChild(e);
        emit(e, 1);
    }
    // Reset after the emitting, so that only the visit is counted.
    resetGLCallCounts();
    const unsigned int draws = g_uNumberOfDraws;
    node->visit();
    EXPECT_EQ(glCallCounts().drawElements, 1);
    EXPECT_EQ(g_uNumberOfDraws, draws + 1);

    const std::vector<unsigned char> pixels = frame.read();
    const uint8_t white[4] = {255, 255, 255, 255};
    const uint8_t black[4] = {0, 0, 0, 255};
    EXPECT_EQ(probePixel(pixels, 64, 16, 32, white, 0), "");
    EXPECT_EQ(probePixel(pixels, 64, 32, 32, white, 0), "");
    EXPECT_EQ(probePixel(pixels, 64, 48, 32, white, 0), "");
    EXPECT_EQ(probePixel(pixels, 64, 24, 32, black, 0), "");
}

TEST_F(CCParticleBatchNodeTest, AnEmitterThatRemovesItselfGivesBackItsSlice)
{
    CCParticleBatchNode* node = batch(100);
    CCParticleSystemQuad* shortLived = emitter(20, 10);
    CCParticleSystemQuad* stays = emitter(30, 20);
    node->addChild(shortLived);
    node->addChild(stays);
    shortLived->setLife(0.5f);
    shortLived->setAutoRemoveOnFinish(true);
    emit(shortLived, 5);
    // The step is longer than the 0.5 s lives, so all five particles die in it and the emitter
    // leaves the batch during its own update. The reference in m_made keeps it valid for the
    // checks that follow.
    shortLived->update(1.0f);
    EXPECT_EQ(shortLived->getParent(), nullptr);
    EXPECT_EQ(node->getChildrenCount(), 1u);
    EXPECT_EQ(stays->getAtlasIndex(), 0u);
    EXPECT_EQ(node->getTextureAtlas()->getTotalQuads(), 30u);
}

// Raising a batched emitter's total moves the later slices before the emitter can use its new
// slots; lowering it closes the gap.
TEST_F(CCParticleBatchNodeTest, AChangedTotalInsideTheBatchMovesTheLaterSlicesFirst)
{
    CCParticleBatchNode* node = batch(200);
    CCParticleSystemQuad* a = emitter(100, 10);
    CCParticleSystemQuad* b = emitter(100, 20);
    node->addChild(a);
    node->addChild(b);
    emit(b, 1);

    // The batch is full at 200. Fifty more make 250, so the atlas grows and b's slice moves from
    // 100 to 150.
    a->setTotalParticles(150);
    EXPECT_EQ(a->getTotalParticles(), 150u);
    EXPECT_EQ(b->getAtlasIndex(), 150u);
    EXPECT_EQ(node->getTextureAtlas()->getTotalQuads(), 250u);
    EXPECT_EQ(node->getTextureAtlas()->getCapacity(), 250u);
    // Fills a's slice to its last slot, 149; one slot too many would overwrite b's first quad at
    // 150.
    emit(a, 150);
    EXPECT_EQ(a->getParticleCount(), 150u);
    EXPECT_FLOAT_EQ(quadAt(node, 149).bl.vertices.x, 9);
    EXPECT_FLOAT_EQ(quadAt(node, 150).bl.vertices.x, 19) << "the next emitter's quads are untouched";

    a->setTotalParticles(40);
    EXPECT_EQ(b->getAtlasIndex(), 40u);
    EXPECT_EQ(node->getTextureAtlas()->getTotalQuads(), 140u);
    EXPECT_FLOAT_EQ(quadAt(node, 40).bl.vertices.x, 19);
    // 40 + 100 = 140 quads remain, so index 140 is the first one given back.
    EXPECT_TRUE(isZero(quadAt(node, 140)));
    emit(a, 40);
    EXPECT_FLOAT_EQ(quadAt(node, 40).bl.vertices.x, 19);
}

// An atlas that cannot grow keeps its quads where the emitters write them; the child that
// needed the room is refused, and so is a total that needs it.
TEST_F(CCParticleBatchNodeTest, AGrowthThatCannotHappenKeepsTheAtlasAndRefusesTheChange)
{
    // 16-bit indices reach 65536 vertices, which at four a quad is 16384 quads. The 16000 here
    // fit, but 16000 + 1000 do not.
    GLFactsOverride without32BitIndices(4096, "GL_OES_vertex_array_object GL_OES_mapbuffer");
    CCParticleBatchNode* node = batch(16000);
    CCParticleSystemQuad* a = emitter(16000, 10);
    node->addChild(a);
    emit(a, 2);
    CCTextureAtlas* atlas = node->getTextureAtlas();

    CCParticleSystemQuad* b = emitter(1000, 20);
    {
        CapturedLog log;
        node->addChild(b);
        EXPECT_NE(log.text().find("increaseAtlasCapacity : fennec: WARNING: Not enough memory to resize the atlas"),
                  std::string::npos)
            << log.text();
    }
    EXPECT_EQ(b->getParent(), nullptr);
    EXPECT_EQ(b->getBatchNode(), nullptr);
    EXPECT_EQ(node->getTextureAtlas(), atlas);
    EXPECT_EQ(atlas->getCapacity(), 16000u);
    EXPECT_EQ(atlas->getTotalQuads(), 16000u);
    EXPECT_FLOAT_EQ(quadAt(node, 1).bl.vertices.x, 9);
    // Another step after the refusal shows that a still writes into the atlas the node kept.
    a->update(0.01f);
    EXPECT_FLOAT_EQ(quadAt(node, 1).bl.vertices.x, 9);

    CCParticleSystemQuad* c = emitter(300, 30);
    // Makes room for exactly the 300 quads of c, still below the limit of 16384.
    node->getTextureAtlas()->resizeCapacity(16300);
    node->addChild(c);
    ASSERT_EQ(c->getBatchNode(), node);
    // Needs 16200 + 300 = 16500 quads, over the limit, so the total stays at 16000 and c's slice
    // must not move.
    a->setTotalParticles(16200);
    EXPECT_EQ(a->getTotalParticles(), 16000u);
    EXPECT_EQ(c->getAtlasIndex(), 16000u);
}

// Something else keeps a child alive after its batch node is gone: it draws alone again
// instead of writing into the freed atlas.
TEST_F(CCParticleBatchNodeTest, AChildOutlivingItsBatchDrawsAlone)
{
    // Made without the batch helper, so m_made holds no reference and the release below destroys
    // the node, while the emitter lives on.
    CCParticleBatchNode* node = new CCParticleBatchNode();
    node->initWithTexture(m_pTexture, 10);
    CCParticleSystemQuad* a = emitter(5, 10);
    node->addChild(a);
    node->cleanup();
    node->release();
    EXPECT_EQ(a->getBatchNode(), nullptr);
    emit(a, 2);
    ASSERT_NE(a->getQuads(), nullptr);
    EXPECT_FLOAT_EQ(a->getQuads()[0].bl.vertices.x, 9);
}

TEST_F(CCParticleBatchNodeTest, ChildrenThatDoNotFitAreMisuse)
{
    // One forbidden call and the text its check must report. The lambdas capture nothing, so the
    // fixture and the batch come in as arguments.
    struct Row
    {
        const char* what;
        std::function<void(CCParticleBatchNodeTest*, CCParticleBatchNode*)> add;
        const char* message;
    };
    const Row rows[] = {
        {"no child", [](CCParticleBatchNodeTest*, CCParticleBatchNode* n) { n->addChild(nullptr, 0, 0); },
         "Argument must be non-NULL"},
        {"not an emitter", [](CCParticleBatchNodeTest*, CCParticleBatchNode* n) { n->addChild(CCNode::create()); },
         "CCParticleBatchNode only supports CCQuadParticleSystems as children"},
        {"another texture",
         [](CCParticleBatchNodeTest* t, CCParticleBatchNode* n) {
             std::vector<unsigned char> pixels(4 * 4 * 4, 255);
             CCTexture2D* other = new CCTexture2D();
             other->initWithData(pixels.data(), kCCTexture2DPixelFormat_RGBA8888, 4, 4, CCSizeMake(4, 4));
             n->addChild(t->emitter(5, 0, other));
         },
         "CCParticleSystem is not using the same texture id"},
        {"another blend function",
         [](CCParticleBatchNodeTest* t, CCParticleBatchNode* n) {
             // An ordinary emitter goes in first, so that the additive one has a blend function to
             // differ from.
             n->addChild(t->emitter(5, 0));
             CCParticleSystemQuad* additive = t->emitter(5, 0);
             additive->setBlendAdditive(true);
             n->addChild(additive);
         },
         "Can't add a PaticleSystem that uses a different blending function"},
        {"twice",
         [](CCParticleBatchNodeTest* t, CCParticleBatchNode* n) {
             CCParticleSystemQuad* e = t->emitter(5, 0);
             n->addChild(e);
             n->addChild(e);
         },
         "child already added. It can't be added again"},
        {"a quad outside the atlas", [](CCParticleBatchNodeTest*, CCParticleBatchNode* n) { n->disableParticle(0); },
         "CCParticleBatchNode::disableParticle() - index out of range"},
        {"a stranger reordered",
         [](CCParticleBatchNodeTest* t, CCParticleBatchNode* n) { n->reorderChild(t->emitter(5, 0), 1); },
         "Child doesn't belong to batch"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row gets a new batch, so children added by an earlier row cannot trigger a
        // different check.
        EXPECT_MISUSE(row.add(this, batch(10)), row.message);
    }
}

}  // namespace
