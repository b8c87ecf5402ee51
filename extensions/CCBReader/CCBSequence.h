// The timeline records of a scene file: keyframes, the animated properties (and the
// callback and sound channels) that hold them, the named sequences, and the owned copy
// of a file's bytes the reader works on.
#ifndef FENNEC_EXTENSIONS_CCBREADER_CCBSEQUENCE_H
#define FENNEC_EXTENSIONS_CCBREADER_CCBSEQUENCE_H

#include <string>

#include "cocoa/CCArray.h"
#include "cocoa/CCObject.h"

namespace fennec {

// The pointer and the length are kept as a pair with no setter for either, so getSize() goes on
// describing the block that getBytes() returns for as long as the object lives.
class CCData : public CCObject
{
public:
    // Copies the bytes; the caller keeps its own buffer.
    CCData(const unsigned char* pBytes, unsigned long nSize);
    ~CCData() override;

    // Points into this object's own buffer, so it must not be used after the CCData is gone. The
    // pointer is writable, and a write through it changes the stored bytes for every holder.
    unsigned char* getBytes() const { return m_pBytes; }
    unsigned long getSize() const { return m_nSize; }

private:
    unsigned char* m_pBytes = NULL;
    unsigned long m_nSize = 0;
};

namespace extension {

class CCBKeyframe : public CCObject
{
public:
    ~CCBKeyframe() override;

    // NULL until setValue() supplies an object. The static type is just CCObject, so a caller has
    // to know from the property being animated which class to cast to.
    CCObject* getValue() const { return m_pValue; }
    void setValue(CCObject* pValue);
    float getTime() const { return m_fTime; }
    void setTime(float fTime) { m_fTime = fTime; }
    int getEasingType() const { return m_nEasingType; }
    void setEasingType(int nEasingType) { m_nEasingType = nEasingType; }
    float getEasingOpt() const { return m_fEasingOpt; }
    void setEasingOpt(float fEasingOpt) { m_fEasingOpt = fEasingOpt; }

private:
    CCObject* m_pValue = NULL;
    float m_fTime = 0.0f;
    int m_nEasingType = 0;
    float m_fEasingOpt = 0.0f;
};

class CCBSequenceProperty : public CCObject
{
public:
    CCBSequenceProperty();
    ~CCBSequenceProperty() override;
    virtual bool init();

    // The pointer belongs to m_name and goes stale at the next setName() or when the property is
    // destroyed.
    const char* getName() const { return m_name.c_str(); }
    // NULL is stored as an empty name, because assigning a null pointer to a std::string is
    // undefined; getName() therefore returns a valid string in either case.
    void setName(const char* pName) { m_name = pName != NULL ? pName : ""; }
    int getType() const { return m_nType; }
    void setType(int nType) { m_nType = nType; }
    // The array has no setter, so keyframes are added and read through the pointer returned here.
    CCArray* getKeyframes() const { return m_pKeyframes; }

private:
    std::string m_name;
    int m_nType = 0;
    CCArray* m_pKeyframes = NULL;
};

class CCBSequence : public CCObject
{
public:
    ~CCBSequence() override;

    float getDuration() const { return m_fDuration; }
    void setDuration(float fDuration) { m_fDuration = fDuration; }
    const char* getName() const { return m_name.c_str(); }
    void setName(const char* pName) { m_name = pName != NULL ? pName : ""; }
    int getSequenceId() const { return m_nSequenceId; }
    void setSequenceId(int nId) { m_nSequenceId = nId; }
    int getChainedSequenceId() const { return m_nChainedSequenceId; }
    void setChainedSequenceId(int nId) { m_nChainedSequenceId = nId; }
    CCBSequenceProperty* getCallbackChannel() const { return m_pCallbackChannel; }
    void setCallbackChannel(CCBSequenceProperty* pChannel);
    CCBSequenceProperty* getSoundChannel() const { return m_pSoundChannel; }
    void setSoundChannel(CCBSequenceProperty* pChannel);

private:
    float m_fDuration = 0.0f;
    std::string m_name;
    int m_nSequenceId = 0;
    // Starts at 0 like m_nSequenceId, so an untouched record reads as chained to its own id; set
    // both ids when filling one.
    int m_nChainedSequenceId = 0;
    // Both channels stay NULL until their setters are called, so test the getters' results before
    // use.
    CCBSequenceProperty* m_pCallbackChannel = NULL;
    CCBSequenceProperty* m_pSoundChannel = NULL;
};

} // namespace extension
} // namespace fennec

#endif
