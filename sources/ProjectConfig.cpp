// Project settings and their normal form.
#include "ProjectConfig.h"

namespace {

// Brings project paths to one form in which locations inside the project start with this macro.
// normalize() unifies separators, completes directories with a trailing slash and only then
// substitutes the macro, because the substitution compares text prefixes. A path already starting
// with the macro passes through unchanged, so normalizing again is harmless.
const char kProjectDirMacro[] = "$PROJDIR";

bool beginsWith(const std::string& text, const std::string& prefix)
{
    // compare() clamps the range, so a text shorter than the prefix is simply unequal.
    return text.compare(0, prefix.size(), prefix) == 0;
}

void appendSlashIfMissing(std::string* path)
{
    // An empty path stays empty; a slash would turn it into the root directory.
    if (!path->empty() && path->back() != '/') {
        path->push_back('/');
    }
}

} // namespace

ProjectConfig::ProjectConfig()
: m_isWelcome(false)
, m_scriptFile("$PROJDIR/scripts/main.lua")
, m_frameSize(960, 640)
, m_frameScale(1.0f)
, m_showConsole(true)
, m_writeDebugLogToFile(true)
, m_restartProcess(true)
, m_windowOffset(0, 0)
{
    normalize();
}

ProjectConfig::~ProjectConfig()
{
}

void ProjectConfig::normalize()
{
    SimulatorConfig::makeNormalizePath(&m_projectDir, "/");
    SimulatorConfig::makeNormalizePath(&m_scriptFile, "/");
    SimulatorConfig::makeNormalizePath(&m_writablePath, "/");
    SimulatorConfig::makeNormalizePath(&m_packagePath, "/");

    // The slash keeps "/work/game" from matching "/work/game2/a.lua", and leaves no leading slash
    // on the remainder when the prefix is cut.
    appendSlashIfMissing(&m_projectDir);
    if (!m_projectDir.empty() && m_writablePath.empty()) {
        m_writablePath = m_projectDir;
    }
    appendSlashIfMissing(&m_writablePath);

    // An empty writable path means "none chosen"; the macro form would invent one.
    if (!m_writablePath.empty()) {
        m_writablePath = replaceProjectDirToMacro(m_writablePath);
    }
    m_scriptFile = replaceProjectDirToMacro(m_scriptFile);

    std::string packagePath;
    for (const std::string& part : getPackagePathArray()) {
        packagePath += replaceProjectDirToMacro(part);
        packagePath += ";";
    }
    // Removes the last ";". An empty list has none, and pop_back() on an empty string is
    // undefined.
    if (!packagePath.empty()) {
        packagePath.pop_back();
    }
    m_packagePath = packagePath;
}

std::vector<std::string> ProjectConfig::getPackagePathArray() const
{
    std::vector<std::string> parts;
    size_t start = 0;
    // After the last part, start is one past the size, which ends the loop. For "a;;b" it takes
    // the values 0, 2, 3 and 5, giving "a" and "b".
    while (start <= m_packagePath.size()) {
        size_t end = m_packagePath.find(';', start);
        if (end == std::string::npos) {
            end = m_packagePath.size();
        }
        if (end > start) {
            parts.push_back(m_packagePath.substr(start, end - start));
        }
        start = end + 1;
    }
    return parts;
}

std::string ProjectConfig::replaceProjectDirToMacro(const std::string& path) const
{
    if (!isAbsolutePath(path)) {
        if (beginsWith(path, kProjectDirMacro)) {
            return path;
        }
        return std::string(kProjectDirMacro) + "/" + path;
    }
    if (!m_projectDir.empty() && beginsWith(path, m_projectDir)) {
        // With "/work/game/" as project directory, "/work/game/lib/a.lua" becomes
        // "$PROJDIR/lib/a.lua".
        return std::string(kProjectDirMacro) + "/" + path.substr(m_projectDir.size());
    }
    return path;
}

bool ProjectConfig::isAbsolutePath(const std::string& path) const
{
    return !path.empty() && path[0] == '/';
}

void SimulatorConfig::makeNormalizePath(std::string* path, const char* directorySeparator)
{
    if (path == NULL) {
        return;
    }
    // Only the first character of the separator counts; an empty one falls back to "/" just as
    // NULL does.
    const char separator = (directorySeparator != NULL && directorySeparator[0] != '\0') ? directorySeparator[0] : '/';
    for (char& c : *path) {
        if (c == '/' || c == '\\') {
            c = separator;
        }
    }
}
