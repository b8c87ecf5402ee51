// Splitting text into runs of one face and one script: the font each character is drawn
// with (a fallback where the label's font lacks it, a colour or one-colour face as its emoji
// presentation asks) and where the runs of right-to-left text end.
#ifndef PLATFORM_LINUX_TEXT_TEXTITEMIZER_H
#define PLATFORM_LINUX_TEXT_TEXTITEMIZER_H

#include "platform_linux/text/FontLibrary.h"
#include "platform_linux/text/ShapedText.h"

#include <hb.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fennec {
namespace platform_text {

// The faces one text is drawn with: the chosen face first, then each fallback its runs
// need, all at the text's pixel size.
class FaceSet
{
public:
    FaceSet(FontLibrary& library, SizedFace* chosen, std::vector<SizedFace*>& storage)
    : m_library(library), m_faces(storage)
    {
        m_faces.clear();
        m_faces.push_back(chosen);
    }
    FaceSet(const FaceSet&) = delete;
    FaceSet& operator=(const FaceSet&) = delete;

    // The face's index, added at the text's size when new; the chosen face's index when the
    // size cannot be set (the character then draws as that face's missing glyph).
    size_t indexOf(FT_Face face)
    {
        for (size_t i = 0; i < m_faces.size(); ++i) {
            if (m_faces[i]->face == face) {
                return i;
            }
        }
        SizedFace* sized = m_library.sized(face, m_faces[0]->pixelSize);
        if (sized == nullptr) {
            return 0;
        }
        m_faces.push_back(sized);
        return m_faces.size() - 1;
    }

    FT_Face face(size_t index) const { return m_faces[index]->face; }
    const SizedFace& sized(size_t index) const { return *m_faces[index]; }
    size_t count() const { return m_faces.size(); }

private:
    FontLibrary& m_library;
    std::vector<SizedFace*>& m_faces;
};

// Scripts that take the script of the text around them.
bool isNeutralScript(hb_script_t script);

// The most characters that attach to one character (combining marks, joiners, variation
// selectors, skin tones, tags): Unicode's stream-safe limit for combining marks. Shaping takes
// time that grows with the square of the characters attached to one.
constexpr size_t kMaxAttached = 30;

// Whether a character attaches to the one before it (see kMaxAttached).
bool attachesToPrevious(uint32_t cp);

// `text` (valid UTF-8 of `length` bytes) without the characters attached to one past the
// kMaxAttached-th: the number left out, and the text without them in `kept` (whose storage is
// reused); 0, with `kept` untouched, when no character carries more. Each such text is logged
// once, by the first character that carries too many.
size_t dropExcessAttachments(const char* text, size_t length, std::string& kept);

// Which characters of a text dropExcessAttachments keeps, told one character after another.
class AttachmentLimit
{
public:
    // Whether the next character, which attaches to the one before it or not, is kept.
    bool keeps(bool attaches)
    {
        if (!attaches) {
            m_nAttached = 0;
            return true;
        }
        return ++m_nAttached <= kMaxAttached;
    }

private:
    size_t m_nAttached = 0;
};

// Splits bytes [start, end) of the text (one paragraph) into runs: a run ends where the face
// that has the next character changes, or its script does (each run is shaped in its own
// direction). Spaces and punctuation stay in the run they follow when its face has them,
// except after right-to-left text when no more of it follows (shaped with it they would be
// turned round to its far side), and except after emoji when the chosen face has them (an
// emoji font's digits and spaces are pictures and gaps of its own). A character that asks for
// emoji presentation (by default, or with U+FE0F, a keycap or a skin tone after it, or a joiner
// inside an emoji sequence before it) goes to a colour face that has it with what makes its
// picture; one followed by U+FE0E to a face that draws in one colour. Otherwise a character
// followed by a skin tone goes to a face that has both. An emoji sequence of more pictures
// than any emoji has is cut into parts, each a run of its own. Presentations no installed font
// can give are logged, once for each sequence.
void itemize(const char* text, size_t start, size_t end, FaceSet& faces, std::vector<Run>& runs);

} // namespace platform_text
} // namespace fennec

#endif
