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
    }

    fennec::CCFileUtils* files() { return fennec::CCFileUtils::sharedFileUtils(); }

    TemporaryDirectory game;
    TemporaryDirectory home;
};

} // namespace fennec_test

#endif
