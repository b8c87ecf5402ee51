// The updater's package archive, unpacked into a new install of its storage folder.
#ifndef FENNEC_EXTENSIONS_ASSETSMANAGER_PACKAGEARCHIVE_H
#define FENNEC_EXTENSIONS_ASSETSMANAGER_PACKAGEARCHIVE_H

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace fennec {

namespace platform {
class InstallFolder;
}

namespace extension {

class PackageArchive
{
public:
    enum Outcome
    {
        kInstalled,
        // The package itself is at fault (not a zip archive, damaged, or refused by the
        // checks): unpacking it again would fail again.
        kBadPackage,
        // Nothing wrong was found in the package, but the install could not be written or
        // switched, or the unpacking was stopped.
        kNotWritten,
    };

    // Reads the package at path whole, at most AssetsManager::kMaxPackageBytes, into memory:
    // the bytes checked and unpacked are these, whatever happens to the file meanwhile, and
    // nothing maps a file that another program could cut (which would end the game with
    // SIGBUS). False with *reason when it cannot be read; *atFault then tells a package to
    // throw away (missing, not a regular file, too large, cut short while read) from one the
    // system could not read now (no descriptor or memory free).
    static bool read(const std::string& path, std::vector<char>* bytes, bool* atFault, std::string* reason);

    // Unpacks the zip in `package` into a staged install of the folder and puts it in place.
    // Unless installed, the staging is thrown away, the current install is untouched and
    // *reason says why (one line, naming the entry where there is one). The folder must be
    // open.
    static Outcome unpack(platform::InstallFolder& folder, const std::vector<char>& package,
                          const std::atomic<bool>& abort, std::string* reason);
    // The same for the package at the folder's package path, read as above first.
    static Outcome unpack(platform::InstallFolder& folder, const std::atomic<bool>& abort, std::string* reason);

    // Called by read() once the package is open and its size known, before a byte of it is
    // read: the point where a file cut by another program shows, which tests make certain by
    // cutting it there. Set while no update runs; an empty one removes it.
    typedef std::function<void(const std::string& path)> OpenedHook;
    static void setOpenedHook(OpenedHook hook);
};

} // namespace extension
} // namespace fennec

#endif
