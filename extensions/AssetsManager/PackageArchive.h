// The updater's package archive, unpacked into a new install of its storage folder.
#ifndef FENNEC_EXTENSIONS_ASSETSMANAGER_PACKAGEARCHIVE_H
#define FENNEC_EXTENSIONS_ASSETSMANAGER_PACKAGEARCHIVE_H

#include <atomic>
#include <string>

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

    // Unpacks the zip at the folder's package path into a staged install and puts it in
    // place. Unless installed, the staging is thrown away, the current install is untouched
    // and *reason says why (one line, naming the entry where there is one). The folder must
    // be open.
    static Outcome unpack(platform::InstallFolder& folder, const std::atomic<bool>& abort, std::string* reason);
};

} // namespace extension
} // namespace fennec

#endif
