// A game folder (the bundle), a writable folder and a cache folder in temporary
// directories, a fresh file service, and an autorelease pool drained after each test.
#ifndef FENNEC_TESTS_PLATFORM_FILESERVICEFIXTURE_H
#define FENNEC_TESTS_PLATFORM_FILESERVICEFIXTURE_H

#include "cocoa/CCAutoreleasePool.h"
#include "platform/CCFileUtils.h"
#include "platform_linux/files/PlatformDirectories.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

namespace fennec_test {

class FileServiceFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_previousBundle = fennec::platform::bundleDirectory();
        fennec::platform::setBundleDirectory(game.path());
        fennec::platform::setWritableDirectory(home.path() + "Documents/");
        fennec::platform::setCacheDirectory(home.path() + "Caches/");
        fennec::CCFileUtils::purgeFileUtils();
        fennec::CCPoolManager::sharedPoolManager()->push();
    }

    void TearDown() override
    {
        fennec::CCPoolManager::sharedPoolManager()->pop();
        fennec::CCFileUtils::purgeFileUtils();
        // Later tests get the process's own folders back, not removed temporary ones.
        fennec::platform::setBundleDirectory(m_previousBundle);
        fennec::platform::setWritableDirectory("");
        fennec::platform::setCacheDirectory("");
    }

    fennec::CCFileUtils* files() { return fennec::CCFileUtils::sharedFileUtils(); }

    TemporaryDirectory game;
    TemporaryDirectory home;

private:
    std::string m_previousBundle;
};

} // namespace fennec_test

#endif
