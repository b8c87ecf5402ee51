// Namespace and declaration helpers shared by every engine header.
#ifndef FENNEC_PLATFORM_CCPLATFORMMACROS_H
#define FENNEC_PLATFORM_CCPLATFORMMACROS_H

// Macros for opening and closing the engine's namespaces, generating accessors and handling owned
// or reference-counted pointers.
#define NS_FN_BEGIN namespace fennec {
#define NS_FN_END }
#define USING_NS_FN using namespace fennec

#define NS_FN_EXT_BEGIN namespace fennec { namespace extension {
#define NS_FN_EXT_END } }
#define USING_NS_FN_EXT using namespace fennec::extension

// A getter/setter pair over a protected member, the shape most engine classes use.
#define CC_SYNTHESIZE(varType, varName, funName)                      \
protected:                                                            \
    varType varName;                                                  \
public:                                                               \
    virtual varType get##funName(void) const { return varName; }      \
    virtual void set##funName(varType var) { varName = var; }

// The do-while makes each macro one statement, so it works under an unbraced if. The argument is
// evaluated more than once and must have no side effects.
#define CC_SAFE_DELETE(p)       do { delete (p); (p) = nullptr; } while (0)
#define CC_SAFE_DELETE_ARRAY(p) do { delete[] (p); (p) = nullptr; } while (0)
#define CC_SAFE_FREE(p)         do { free(p); (p) = nullptr; } while (0)
// Leaves the pointer as it was; use CC_SAFE_RELEASE_NULL when it may be read again.
#define CC_SAFE_RELEASE(p)      do { if (p) { (p)->release(); } } while (0)
#define CC_SAFE_RELEASE_NULL(p) do { if (p) { (p)->release(); (p) = nullptr; } } while (0)
#define CC_SAFE_RETAIN(p)       do { if (p) { (p)->retain(); } } while (0)
// A bare if, because a do-while wrapper would catch the break itself.
#define CC_BREAK_IF(cond)       if (cond) break

#define CC_UNUSED_PARAM(unusedparam) (void)(unusedparam)

#endif
