// Every name a damaged file at a path could be set aside as (".damaged", ".damaged.1", ... up to
// the 100,000 copies a folder keeps) taken by a link to nothing, so that the file cannot be set
// aside while the folder is writable: a save there would succeed, and must not be made.
#ifndef FENNEC_TESTS_SUPPORT_TAKENCOPYNAMES_H
#define FENNEC_TESTS_SUPPORT_TAKENCOPYNAMES_H

#include <unistd.h>

#include <string>

namespace fennec_test {

// False when a name could not be taken.
inline bool takeEveryCopyName(const std::string& path)
{
    const unsigned long kCopies = 100000;
    for (unsigned long copy = 0; copy < kCopies; ++copy) {
        const std::string name = path + ".damaged" + (copy == 0 ? std::string() : "." + std::to_string(copy));
        if (symlink("nothing", name.c_str()) != 0) {
            return false;
        }
    }
    return true;
}

} // namespace fennec_test

#endif
