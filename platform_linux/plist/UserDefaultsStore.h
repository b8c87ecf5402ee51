// The platform's user defaults: a typed key-value store kept as a binary property list in the
// game's writable directory (mode 0600), written on synchronize and at exit. Values convert
// between kinds the way the phone's number and string objects do. Every entry the file holds is
// kept, whatever its kind, and a file that could not be read is never replaced.
#ifndef PLATFORM_LINUX_PLIST_USERDEFAULTSSTORE_H
#define PLATFORM_LINUX_PLIST_USERDEFAULTSSTORE_H

#include "platform_linux/plist/PropertyListTree.h"

#include <sys/stat.h>

#include <map>
#include <set>
#include <string>

namespace fennec {
namespace platform {

class UserDefaultsStore
{
public:
    // A store file larger than this is not read (and so never replaced), and a save that would
    // write a larger one is refused.
    static const size_t kLargestFile = 64 * 1024 * 1024;

    // The process's store, loaded from "UserDefaults.plist" in the writable directory on
    // first use.
    static UserDefaultsStore& standard();
    // Drops the process's store without writing it; the next standard() reads the file
    // again, as a fresh start of the game would.
    static void resetStandard();

    explicit UserDefaultsStore(const std::string& path);
    ~UserDefaultsStore();

    // Every use reads the file again while it could not be read (no descriptor free, no access,
    // not a regular file, ...): meanwhile the store holds this run's values alone.

    // Whether anything is stored under key, of any kind.
    bool hasObject(const std::string& key);
    // Whether what key holds (or that it holds nothing) is what the file holds: no change of it
    // waits for a save.
    bool isSaved(const std::string& key);
    // Whether key holds what the getters read: a boolean, an integer within 64 bits, a real or a
    // string. An entry of another kind (a date, data, an array, ...) is said once for each key.
    bool holdsSetting(const std::string& key);

    // Each replaces whatever key held. False, with a line, when the key or the string is not
    // UTF-8 text: nothing changes then.
    bool setBool(const std::string& key, bool value);
    bool setInteger(const std::string& key, int value);
    bool setFloat(const std::string& key, float value);
    bool setDouble(const std::string& key, double value);
    bool setString(const std::string& key, const std::string& value);

    // Conversions of the setting under key; false/0/"" when there is none.
    bool boolValue(const std::string& key);
    int intValue(const std::string& key);
    float floatValue(const std::string& key);
    double doubleValue(const std::string& key);
    std::string stringValue(const std::string& key);

    // Writes the store; false (logged) when it was not written: the file could not be read (a
    // save would replace what it holds), the values do not read back, or the write failed.
    bool synchronize();

    const std::string& path() const { return m_path; }

    // The phone's string conversions: leading white space skipped, the leading number read.
    static bool textBoolValue(const std::string& text);
    static int textIntValue(const std::string& text);
    static double textDoubleValue(const std::string& text);

private:
    struct Setting
    {
        PropertyListValue value;
        // Set as a float: its text is the float's shortest, until the next start reads a real.
        bool single = false;
    };

    bool ensureRead();
    bool load();
    bool takeFileValues(PropertyListValue& top);
    bool unreadable(const std::string& reason);
    // The store's values as a property list; false, with why, when they do not read back.
    bool encode(std::string* bytes, std::string* why);
    bool acceptsKey(const std::string& key);
    bool store(const std::string& key, const Setting& setting);
    const Setting* setting(const std::string& key);

    std::string m_path;
    std::map<std::string, Setting> m_values;
    // Whether m_values holds what the file holds (or there is no file).
    bool m_read = false;
    // Settings made while the file could not be read, laid over it once it reads.
    std::map<std::string, Setting> m_changes;
    // A damaged file that could not be set aside, as fstat saw it: it is read again only once
    // it has changed, not at every use.
    bool m_damagedSeen = false;
    struct stat m_damagedStatus = {};
    bool m_dirty = false;
    // Keys set or removed since the file was last read or written.
    std::set<std::string> m_unsaved;
    std::string m_unreadable; // why the file could not be read, once said
    bool m_notSavedSaid = false;
    std::set<std::string> m_otherKindsSaid;
};

} // namespace platform
} // namespace fennec

#endif
