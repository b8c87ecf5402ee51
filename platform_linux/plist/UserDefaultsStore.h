// The platform's user defaults: a typed key-value store kept as a binary property list in the
// game's writable directory (mode 0600), written on synchronize and at exit. Values convert
// between kinds the way the phone's number and string objects do. Every entry the file holds is
// kept, whatever its kind, and a file that could not be read is never replaced. Running out of
// memory anywhere in it is a refusal with a line, never an exception out of a save.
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
    // not a regular file, no memory, ...): meanwhile the store holds this run's values alone. A
    // file past a bound of the reader (its nesting, its values or their memory), or damaged and
    // not set aside, reads the same way until it changes: it is read again only then.

    // Whether anything is stored under key, of any kind.
    bool hasObject(const std::string& key);
    // Whether what key holds (or that it holds nothing) is what the file holds: no change of it
    // waits for a save.
    bool isSaved(const std::string& key);
    // Whether key holds what the getters read: a boolean, an integer within 64 bits, a real or a
    // string. An entry of another kind (a date, data, an array, ...) is said once for each key.
    bool holdsSetting(const std::string& key);

    // Each replaces whatever key held. False, with a line, when the key or the string is not
    // UTF-8 text or there is no memory for it: nothing changes then.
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
    // save would replace what it holds), the values would not read back as they are or not at
    // the next start, there is no memory, or the write failed. When the file changed since this
    // store read or wrote it (another instance of the game saved), it is read again first: the
    // keys set since this store's last save win, every other key is the file's.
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

    // What the store keeps of its own for each entry beside the tree's key and value.
    static uint64_t recordPerEntry();

    bool ensureRead();
    bool load();
    bool loadFile();
    bool takeFileValues(PropertyListValue& top, const struct stat& status);
    bool keepOwnValues();
    void markRead();
    bool unreadable(const char* reason);
    bool readAgainIfChanged();
    bool save();
    // The store's values as a property list; false, with why, when they do not read back.
    bool encode(std::string* bytes, std::string* why);
    bool acceptsKey(const std::string& key);
    template <typename Make>
    bool set(const std::string& key, Make make);
    bool store(const std::string& key, const Setting& setting);
    const Setting* setting(const std::string& key);

    std::string m_path;
    std::map<std::string, Setting> m_values;
    // Whether m_values holds what the file holds (or there is no file), with this run's changes.
    bool m_read = false;
    // The file as this store last read or wrote it; none when there was no file.
    bool m_fileKnown = false;
    struct stat m_fileStatus = {};
    // A file that reads the same way until it changes (past a bound, or damaged and not set
    // aside), as fstat saw it: it is read again only once it has changed, not at every use.
    bool m_refusedUntilChanged = false;
    struct stat m_refusedStatus = {};
    bool m_dirty = false;
    // Keys set or removed since the file was last written: laid over the file whenever it is
    // read, and this run's values of them are the ones a save keeps.
    std::set<std::string> m_unsaved;
    std::string m_unreadable; // why the file could not be read, once said
    bool m_notSavedSaid = false;
    std::set<std::string> m_otherKindsSaid;
};

} // namespace platform
} // namespace fennec

#endif
