// A folder of downloaded resources that is replaced whole, never changed in place.
//
// The storage path (".../name/") is a symbolic link to one complete install kept in a work
// folder beside it (".../.name.fennec-update/install-XXXXXX"). A new install is staged as
// hard links of the current one, the package is written over them, and the link is swapped
// with rename(2): whoever follows the storage path sees the old install or the new one,
// whole, at every instant, also when the process is killed. A storage path that is still a
// plain folder becomes the first install at the first switch. The work folder also holds
// the downloaded package and a lock that keeps two workers off one folder.
#ifndef PLATFORM_LINUX_FILES_INSTALLFOLDER_H
#define PLATFORM_LINUX_FILES_INSTALLFOLDER_H

#include <string>

namespace fennec {
namespace platform {

class InstallFolder
{
public:
    // storagePath ends with "/"; an empty path or "/" makes an install folder that fails
    // every step.
    explicit InstallFolder(const std::string& storagePath);
    ~InstallFolder();
    InstallFolder(const InstallFolder&) = delete;
    InstallFolder& operator=(const InstallFolder&) = delete;

    // Where the package is downloaded to.
    const std::string& packagePath() const { return m_packagePath; }
    const std::string& workFolder() const { return m_workFolder; }

    // At start: finishes a switch that a kill interrupted between moving a plain storage
    // folder away and putting the link in its place, and removes what earlier runs left
    // (see removeLeftovers). Does nothing while a worker holds the folder.
    void recover();

    // Makes the work folder and takes its lock; false (with the reason in *error) when the
    // folder cannot be made or another worker holds it.
    bool open(std::string* error);

    // Removes what earlier runs left: installs that are not current, folders moved away and
    // a link never put in place. Needs the lock.
    void removeLeftovers();

    // Starts a new install from hard links of the current one (copies where links cannot be
    // made); false with the reason in *error.
    bool beginStaging(std::string* error);

    // Within the staged install: makes every level of the relative folder path. Each level
    // is opened without following symbolic links, so nothing is written through one. False
    // when a level cannot be made or is not a plain folder.
    bool makeDirectories(const std::string& relativePath);
    // A new, empty file at the relative path (its folders made on the way), replacing a file
    // of that name; the file is never opened through a link nor shared with the current
    // install. A descriptor open for writing, or -1; the caller flushes it to disk (fsync)
    // before closing it, so that a switch never points at data still in memory.
    int createFile(const std::string& relativePath);

    // Puts the staged install in place of the current one in one step and removes the old
    // one; false (the current install untouched and in use) with the reason in *error.
    bool commit(std::string* error);
    // Throws the staged install away.
    void discardStaging();

private:
    int openStagedFolder(const std::string& relativePath, bool create);
    std::string currentInstallName() const;

    std::string m_linkPath;     // the storage path without its final "/"
    std::string m_parentPath;   // the folder that holds it, with "/"
    std::string m_linkPrefix;   // the link's target up to the install name
    std::string m_workFolder;   // with "/"
    std::string m_pendingLink;  // the new link before it is renamed over the storage path
    std::string m_packagePath;
    int m_lockFd = -1;
    int m_stagingFd = -1;
    std::string m_stagingName;
};

} // namespace platform
} // namespace fennec

#endif
