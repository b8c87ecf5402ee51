// The settings of a script project: where it lives, its main script, extra package paths,
// its writable directory and the frame it asks for. Paths inside the project are kept
// relative to it through the "$PROJDIR" macro so that a project folder can move.
#ifndef FENNEC_SOURCES_PROJECTCONFIG_H
#define FENNEC_SOURCES_PROJECTCONFIG_H

#include <string>
#include <vector>

#include "cocoa/CCGeometry.h"

class ProjectConfig
{
public:
    ProjectConfig();
    ~ProjectConfig();

    void normalize();

    // The package path split at ";", empty parts dropped, in order.
    std::vector<std::string> getPackagePathArray() const;
    // A path under the project directory (or any relative path) as "$PROJDIR/..."; other
    // absolute paths unchanged.
    std::string replaceProjectDirToMacro(const std::string& path) const;
    bool isAbsolutePath(const std::string& path) const;

    const std::string& getProjectDir() const { return m_projectDir; }
    void setProjectDir(const std::string& dir) { m_projectDir = dir; }
    const std::string& getScriptFile() const { return m_scriptFile; }
    void setScriptFile(const std::string& file) { m_scriptFile = file; }
    const std::string& getPackagePath() const { return m_packagePath; }
    void setPackagePath(const std::string& path) { m_packagePath = path; }
    const std::string& getWritablePath() const { return m_writablePath; }
    void setWritablePath(const std::string& path) { m_writablePath = path; }
    const fennec::CCSize& getFrameSize() const { return m_frameSize; }
    void setFrameSize(const fennec::CCSize& size) { m_frameSize = size; }
    float getFrameScale() const { return m_frameScale; }
    void setFrameScale(float scale) { m_frameScale = scale; }
    const fennec::CCPoint& getWindowOffset() const { return m_windowOffset; }
    void setWindowOffset(const fennec::CCPoint& offset) { m_windowOffset = offset; }

private:
    // Nothing reads these four flags; they are kept so the settings stay complete.
    bool m_isWelcome;
    std::string m_projectDir;
    std::string m_scriptFile;
    std::string m_packagePath;
    std::string m_writablePath;
    fennec::CCSize m_frameSize;
    float m_frameScale;
    bool m_showConsole;
    bool m_writeDebugLogToFile;
    bool m_restartProcess;
    fennec::CCPoint m_windowOffset;
};

class SimulatorConfig
{
public:
    // Every "/" and backslash of the path becomes the separator ("/" when it is NULL).
    static void makeNormalizePath(std::string* path, const char* directorySeparator = NULL);
};

#endif
