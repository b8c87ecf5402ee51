// The frame test support: application object, director fixture, recording nodes.
#include "support/FrameFixture.h"

#include <memory>

#include "platform/ios/EAGLView.h"
#include "platform_linux/frame/CCDirectorCaller.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"
#include "support/GLTestContext.h"

namespace fennec_test {

// Gives frame tests one application object, a fresh director for each test, and a platform view
// over the shared headless surface. The application and the platform view are kept from test to
// test, while the director is ended both before and after each one. HeadlessViewTest builds on
// DirectorTest: it binds the platform view's framebuffer, sizes the engine's view and then hands
// that to the director. The nodes at the end give tests something to look at, either a flat colour
// in the frame or a log of calls.
static const int HeadlessViewTestSize = 64;

// Returns the slot itself and not the object, so that releaseTestApplication can empty it and the
// next testApplication call can fill it again.
static std::unique_ptr<TestApplication>& testApplicationSlot()
{
    static std::unique_ptr<TestApplication> application;
    return application;
}

TestApplication& testApplication()
{
    std::unique_ptr<TestApplication>& application = testApplicationSlot();
    if (!application) {
        application.reset(new TestApplication());
    }
    return *application;
}

// References obtained from testApplication earlier are dangling after this.
void releaseTestApplication()
{
    testApplicationSlot().reset();
}

void endSharedDirector()
{
    // Asking sharedDirector() first would create a director only to end it.
    if (!fennec::CCDirector::hasSharedDirector()) {
        return;
    }
    fennec::CCDirector::sharedDirector()->end();
    // end() only asks for the shutdown; the next turn of the main loop carries it out.
    fennec::CCDirector::sharedDirector()->mainLoop();
}

void DirectorTest::SetUp()
{
    // The application outlives the test, so a launch function left by an earlier one must be
    // cleared.
    testApplication().launch = nullptr;
    endSharedDirector();
    fennec::CCDirectorCaller::destroy();
}

void DirectorTest::TearDown()
{
    endSharedDirector();
    fennec::CCDirectorCaller::destroy();
}

// The platform view over the shared headless surface, made as the application shell makes it
// at launch. A test that makes a view of its own takes the shared place, which is empty again
// once that view goes: the next test that asks gets a new one.
static fennec::EAGLView* headlessPlatformView()
{
    // Holds one reference of its own, taken by the retain below and given up when the view is
    // replaced.
    static fennec::EAGLView* platformView = nullptr;
    if (platformView != nullptr && fennec::EAGLView::sharedEGLView() == platformView) {
        return platformView;
    }
    // Without a surface nothing is stored, so a later call tries again.
    fennec::GLSurface* surface = sharedHeadlessSurface();
    if (surface == nullptr) {
        return nullptr;
    }
    if (platformView != nullptr) {
        platformView->release();
    }
    // Must come before the view is made, which is to sit on this surface.
    fennec::GLSurface::setMainSurface(surface);
    platformView = fennec::EAGLView::viewWithFrame(fennec::CCRectMake(0, 0, HeadlessViewTestSize, HeadlessViewTestSize),
                                                   fennec::kEAGLColorFormatRGBA8, GL_DEPTH24_STENCIL8_OES);
    if (platformView != nullptr) {
        platformView->retain();
        platformView->layoutSubviews();
    }
    return platformView;
}

void HeadlessViewTest::SetUp()
{
    DirectorTest::SetUp();
    fennec::EAGLView* platformView = headlessPlatformView();
    ASSERT_NE(platformView, nullptr) << "no headless GL";
    sharedHeadlessSurface();
    glBindFramebuffer(GL_FRAMEBUFFER, platformView->renderer()->defaultFrameBuffer());

    view = fennec::CCEGLView::sharedOpenGLView();
    // Frame and design size are equal, so one point is one pixel and tests can probe at node
    // coordinates.
    view->setFrameSize(kPixels, kPixels);
    view->setDesignResolutionSize(kPixels, kPixels, fennec::kResolutionShowAll);
    fennec::CCDirector* director = fennec::CCDirector::sharedDirector();
    director->setOpenGLView(view);
    director->setProjection(fennec::kCCDirectorProjection2D);
}

void HeadlessViewTest::TearDown()
{
    DirectorTest::TearDown();
    // The cache is not part of the director, so it is dropped separately; otherwise the next test
    // could skip GL calls on stale state.
    fennec::ccGLInvalidateStateCache();
}

std::vector<uint8_t> HeadlessViewTest::readFrame()
{
    return sharedHeadlessSurface()->readPixels();
}

std::string HeadlessViewTest::probe(const std::vector<uint8_t>& pixels, int x, int y, const uint8_t rgba[4])
{
    // Turns y over, as the pixel rows run the other way: y = 0 reads row kPixels - 1.
    return probePixel(pixels, kPixels, x, kPixels - 1 - y, rgba, 2);
}

FillNode* FillNode::create(const fennec::CCSize& size, const uint8_t rgba[4])
{
    FillNode* node = new FillNode();
    node->init();
    node->setContentSize(size);
    for (int i = 0; i < 4; ++i) {
        node->colour[i] = rgba[i];
    }
    node->setShaderProgram(fennec::CCShaderCache::sharedShaderCache()->programForKey(kCCShader_Position_uColor));
    // The caller gets no reference of its own and must retain the node or add it to a parent.
    node->autorelease();
    return node;
}

void FillNode::draw()
{
    const fennec::CCSize size = getContentSize();
    // Strip order: the first three corners make one triangle, and the last three make the other
    // half of the rectangle.
    const GLfloat vertices[] = { 0, 0, size.width, 0, 0, size.height, size.width, size.height };
    fennec::CCGLProgram* program = getShaderProgram();
    // Uniforms go to the program in use, so this comes before they are set.
    program->use();
    program->setUniformsForBuiltins();
    const GLint colourLocation = glGetUniformLocation(program->getProgram(), "u_color");
    program->setUniformLocationWith4f(colourLocation, colour[0] / 255.0f, colour[1] / 255.0f, colour[2] / 255.0f,
                                      colour[3] / 255.0f);
    fennec::ccGLEnableVertexAttribs(fennec::kCCVertexAttribFlag_Position);
    glVertexAttribPointer(fennec::kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, vertices);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // Direct GL calls are not counted by themselves, so the node adds its own draw.
    ++fennec::g_uNumberOfDraws;
}

RecordingNode* RecordingNode::create(const std::string& name, std::vector<std::string>* log)
{
    RecordingNode* node = new RecordingNode();
    node->name = name;
    // The log belongs to the caller and must outlive the node. It is set before init(), so that a
    // call recorded there would already have it.
    node->log = log;
    node->init();
    node->autorelease();
    return node;
}

void RecordingNode::update(float dt)
{
    updates.push_back(dt);
    // Recorded before the base call, so this entry precedes whatever that call sets off.
    record("update");
    CCNode::update(dt);
}

void RecordingNode::onTimer(float dt)
{
    timerTicks.push_back(dt);
    record("timer");
}

RecordingAction* RecordingAction::create()
{
    RecordingAction* action = new RecordingAction();
    action->autorelease();
    return action;
}

RecordingScene* RecordingScene::create(const std::string& name, std::vector<std::string>* log)
{
    // Built in the same order as RecordingNode, with the same borrowed log and autoreleased
    // result.
    RecordingScene* scene = new RecordingScene();
    scene->name = name;
    scene->log = log;
    scene->init();
    scene->autorelease();
    return scene;
}

} // namespace fennec_test
