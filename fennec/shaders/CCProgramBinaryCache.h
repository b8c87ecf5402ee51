// Linked GL programs kept on disk between runs: compiling the first shader starts the
// driver's whole GLSL compiler, which costs a game's first frame more than the rest of its
// drawing. A program the driver linked before is handed back to it instead, when it can take
// it; anything it refuses, and any file that is not whole, means compiling as usual.
#ifndef FENNEC_SHADERS_CCPROGRAMBINARYCACHE_H
#define FENNEC_SHADERS_CCPROGRAMBINARYCACHE_H

#include "platform/CCGL.h"

#include <string>
#include <utility>
#include <vector>

NS_FN_BEGIN

// Attribute name -> the location it was bound to before linking.
typedef std::vector<std::pair<std::string, GLuint>> CCProgramAttributes;

struct CCProgramBinary
{
    GLenum format = 0;
    CCProgramAttributes attributes;
    std::vector<unsigned char> bytes;
};

// The file that holds the program of these sources (each the list of parts given to the
// compiler) for the current context's driver; empty when the driver hands out no binaries or
// there is no writable folder.
std::string ccProgramBinaryPath(const std::vector<const char*>& vertexParts,
                                const std::vector<const char*>& fragmentParts);

// False, with nothing read, for a missing, short, oversized or damaged file.
bool ccReadProgramBinary(const std::string& path, CCProgramBinary& binary);

// Gives the binary to the program; true when the program is linked from it.
bool ccLoadProgramBinary(GLuint program, const CCProgramBinary& binary);

// Saves the linked program under path (replacing any file there whole); false when the
// driver gives nothing or the file cannot be written.
bool ccSaveProgramBinary(const std::string& path, GLuint program, const CCProgramAttributes& attributes);

NS_FN_END

#endif
