// Typed, defaulted lookups over one JSON value, for the armature JSON reader: a member of the wrong
// type reads as the default, never as an error, and nothing here throws.
#ifndef FENNEC_EXTENSIONS_CCARMATURE_EXTERNAL_TOOL_JSON_CSJSONDICTIONARY_H
#define FENNEC_EXTENSIONS_CCARMATURE_EXTERNAL_TOOL_JSON_CSJSONDICTIONARY_H

#include <json/value.h>

namespace cs {

class CSJsonDictionary
{
public:
    CSJsonDictionary();
    ~CSJsonDictionary();

    // Empties the value, then parses the text (comments are not allowed). False when the text did
    // not parse; the value is then null.
    bool initWithDescription(const char* pszDescription);
    void initWithValue(const Json::Value& value);

    // Numbers and booleans (1 or 0) count; an integer lookup truncates toward zero and saturates at
    // the ends of the int range.
    int getItemIntValue(const char* pszKey, int nDefaultValue);
    double getItemFloatValue(const char* pszKey, double fDefaultValue);
    // Only a boolean counts.
    bool getItemBoolvalue(const char* pszKey, bool bDefaultValue);
    // Only a string counts; valid while this dictionary lives. NULL otherwise.
    const char* getItemStringValue(const char* pszKey);

    // Elements of an array member, or members of an object member; 0 otherwise.
    int getArrayItemCount(const char* pszArrayKey);
    // A new dictionary holding a copy of the element when it is an object or an array; the caller
    // deletes it. NULL otherwise.
    CSJsonDictionary* getSubItemFromArray(const char* pszArrayKey, int nIndex);

private:
    // The member under the key, or NULL when the value is no object or has no such member.
    const Json::Value* member(const char* pszKey) const;

    Json::Value m_cValue;

    CSJsonDictionary(const CSJsonDictionary&) = delete;
    CSJsonDictionary& operator=(const CSJsonDictionary&) = delete;
};

} // namespace cs

#endif
