// Set-up shared by the armature data tests: a game folder with a fresh file service, an armature
// registry and reader emptied before and after each test, and small helpers that write data files.
#ifndef TESTS_EXTENSIONS_CCARMATURE_ARMATURETESTSUPPORT_H
#define TESTS_EXTENSIONS_CCARMATURE_ARMATURETESTSUPPORT_H

#include <string>

#include <gtest/gtest.h>

#include "extensions/CCArmature/utils/CCArmatureDataManager.h"
#include "extensions/CCArmature/utils/CCDataReaderHelper.h"
#include "platform/FileServiceFixture.h"

namespace fennec_test {

inline fennec::extension::CCArmatureDataManager* armatureManager()
{
    return fennec::extension::CCArmatureDataManager::sharedArmatureDataManager();
}

// Runs the code and returns what it logged.
template <typename F>
std::string loggedBy(F code)
{
    ::testing::internal::CaptureStdout();
    code();
    return ::testing::internal::GetCapturedStdout();
}

// The colour fields of a pose record.
inline void expectColour(const fennec::extension::CCBaseData* pose, bool used, int a, int r, int g, int b)
{
    EXPECT_EQ(pose->isUseColorInfo, used);
    EXPECT_EQ(pose->a, a);
    EXPECT_EQ(pose->r, r);
    EXPECT_EQ(pose->g, g);
    EXPECT_EQ(pose->b, b);
}

class ArmatureDataFixture : public FileServiceFixture
{
protected:
    void SetUp() override
    {
        FileServiceFixture::SetUp();
        fennec::extension::CCArmatureDataManager::purgeArmatureSystem();
    }

    void TearDown() override
    {
        fennec::extension::CCArmatureDataManager::purgeArmatureSystem();
        FileServiceFixture::TearDown();
    }

    // Writes the file into the game folder and hands its name to the reader.
    void readFile(const std::string& name, const std::string& text)
    {
        game.write(name, text);
        fennec::extension::CCDataReaderHelper::addDataFromFile(name.c_str());
    }
};

} // namespace fennec_test

#endif
