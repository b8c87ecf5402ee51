// The platform's user defaults: a typed key-value store kept as a property list in the
// game's writable directory (mode 0600), written on synchronize and at exit. Values convert
// between kinds the way the phone's number and string objects do.
#ifndef PLATFORM_LINUX_PLIST_USERDEFAULTSSTORE_H
#define PLATFORM_LINUX_PLIST_USERDEFAULTSSTORE_H

#include <map>
#include <string>

namespace fennec {
namespace platform {

class UserDefaultsStore
{
public:
    // The process's store, loaded from "UserDefaults.plist" in the writable directory on
    // first use.
    static UserDefaultsStore& standard();
    // Drops the process's store without writing it; the next standard() reads the file
    // again, as a fresh start of the game would.
    static void resetStandard();

    explicit UserDefaultsStore(const std::string& path);
    ~UserDefaultsStore();

    bool hasObject(const std::string& key) const;
    void setBool(const std::string& key, bool value);
    void setInteger(const std::string& key, int value);
    void setFloat(const std::string& key, float value);
    void setDouble(const std::string& key, double value);
    void setString(const std::string& key, const std::string& value);
    void removeObject(const std::string& key);

    // Conversions of whatever is stored under key; false/0/"" when nothing is.
    bool boolValue(const std::string& key) const;
    int intValue(const std::string& key) const;
    float floatValue(const std::string& key) const;
    double doubleValue(const std::string& key) const;
    std::string stringValue(const std::string& key) const;

    // Writes pending changes; false (logged) when the file could not be written.
    bool synchronize();

    const std::string& path() const { return m_path; }

    // The phone's string conversions: leading white space skipped, the leading number read.
    static bool textBoolValue(const std::string& text);
    static int textIntValue(const std::string& text);
    static double textDoubleValue(const std::string& text);

private:
    struct Value
    {
        enum Kind { kBool, kInteger, kFloat, kDouble, kString };
        Kind kind;
        long long integer;
        double real;
        std::string text;
    };

    class FileReader;

    void load();
    void keepDamagedFile() const;
    void store(const std::string& key, const Value& value);
    const Value* find(const std::string& key) const;

    std::string m_path;
    std::map<std::string, Value> m_values;
    bool m_dirty;
};

} // namespace platform
} // namespace fennec

#endif
