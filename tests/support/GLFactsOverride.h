// Stands in for the driver's facts while it lives: the configuration is gathered from the given
// maximum texture size and extension list, and purged again afterwards so that the next user
// gathers the real ones.
#ifndef TESTS_SUPPORT_GLFACTSOVERRIDE_H
#define TESTS_SUPPORT_GLFACTSOVERRIDE_H

#include <string>

#include "CCConfiguration.h"

namespace fennec_test {

class GLFactsOverride
{
public:
    GLFactsOverride(int maxTextureSize, const std::string& extensions)
    {
        fennec::CCConfiguration::purgeConfiguration();
        fennec::CCConfiguration::setGLFactsProvider([maxTextureSize, extensions](fennec::CCGLFacts& facts) {
            facts.maxTextureSize = maxTextureSize;
            facts.extensions = extensions;
            return true;
        });
        fennec::CCConfiguration::sharedConfiguration()->gatherGPUInfo();
    }
    ~GLFactsOverride()
    {
        fennec::CCConfiguration::purgeConfiguration();
        fennec::CCConfiguration::setGLFactsProvider(nullptr);
    }
    GLFactsOverride(const GLFactsOverride&) = delete;
    GLFactsOverride& operator=(const GLFactsOverride&) = delete;
};

}  // namespace fennec_test

#endif
