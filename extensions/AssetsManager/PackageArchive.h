// The updater's package archive, unpacked into a new install of its storage folder.
#ifndef FENNEC_EXTENSIONS_ASSETSMANAGER_PACKAGEARCHIVE_H
#define FENNEC_EXTENSIONS_ASSETSMANAGER_PACKAGEARCHIVE_H

#include <atomic>

namespace fennec {

namespace platform {
class InstallFolder;
}

namespace extension {

class PackageArchive
{
public:
    // Unpacks the zip at the folder's package path into a staged install and puts it in
    // place. False (logged, the staging thrown away, the current install untouched) for an
    // archive its checks refuse, a damaged or short entry, a failed write, or once abort is
    // set. The folder must be open.
    static bool unpack(platform::InstallFolder& folder, const std::atomic<bool>& abort);
};

} // namespace extension
} // namespace fennec

#endif
