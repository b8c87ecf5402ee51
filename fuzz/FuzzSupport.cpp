#include "fuzz/FuzzTarget.h"

#include "cocoa/CCAutoreleasePool.h"

namespace fennec {
namespace fuzz {

void initialiseEngine()
{
    CCPoolManager::sharedPoolManager()->push();
}

void endRun()
{
    // Popping and pushing again releases everything the run autoreleased.
    CCPoolManager::sharedPoolManager()->pop();
    CCPoolManager::sharedPoolManager()->push();
}

} // namespace fuzz
} // namespace fennec
