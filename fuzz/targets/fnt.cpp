// Bitmap-font description files (.fnt): the info, common, page, char and kerning lines, in
// any line ending, parsed into the glyph and kerning tables a label lays text out with.
#include "fuzz/FuzzTarget.h"
#include "fuzz/MemoryFiles.h"
#include "fuzz/WholeEngine.h"

#include "label_nodes/CCLabelBMFont.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fennec::fuzz::initialiseEngine();
    fennec::fuzz::useMemoryFiles();
    fennec::fuzz::useDeviceFacts();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (fennec::fuzz::tooLarge(size, 64 * 1024)) {
        return 0;
    }
    fennec::fuzz::setMemoryFile("font.fnt", data, size);
    fennec::fuzz::runInScriptCall([] {
        fennec::CCBMFontConfiguration* font = fennec::FNTConfigLoadFile("font.fnt");
        if (font == nullptr) {
            return;
        }
        // What a label asks while laying text out: every glyph, and the kerning of neighbours.
        volatile float sum = font->getCommonHeight();
        unsigned int previous = 0;
        for (unsigned int character : font->getCharacterSet() != nullptr ? *font->getCharacterSet() : std::set<unsigned int>()) {
            const fennec::ccBMFontDef* glyph = font->fontDefForCharacter(character);
            if (glyph != nullptr) {
                sum = sum + glyph->rect.size.width + glyph->xAdvance;
            }
            sum = sum + font->kerningAmount(static_cast<unsigned short>(previous), static_cast<unsigned short>(character));
            previous = character;
        }
        sum = sum + font->getAtlasName()[0];
    });
    fennec::FNTConfigRemoveCache();
    fennec::fuzz::endRun();
    return 0;
}
