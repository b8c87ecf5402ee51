// Long texts laid out and drawn by the system-font rasteriser, as a label given a chat message
// is: the time per thousand characters (code points) of plain text, of emoji joined into one
// sequence (U+1FAFF U+FE0F U+200D, which no font has; a letter in place of the emoji; U+1F600,
// which the colour font has; families), of one letter under thousands of combining marks, of
// one emoji under thousands of joiners or of U+FE0F, and of letters each under the 30 marks a
// character may carry. Each is run at two lengths: the time per thousand characters stays the
// same when layout is linear in the text. The baselines are the
// same units separated by spaces: the ratios at the end are the joined units' times to the
// separated ones' (the same number of units, a space more in each of the latter).
#include "platform_linux/text/TextRasterizer.h"

#include "support/RatioReporter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>

using namespace fennec::platform_text;

namespace {

const std::string kJoinedEmojiUnit = "\xF0\x9F\xAB\xBF\xEF\xB8\x8F\xE2\x80\x8D";  // U+1FAFF U+FE0F U+200D
const std::string kJoinedLetterUnit = "a\xEF\xB8\x8F\xE2\x80\x8D";                  // a U+FE0F U+200D
const std::string kJoinedColourUnit = "\xF0\x9F\x98\x80\xEF\xB8\x8F\xE2\x80\x8D";  // U+1F600 U+FE0F U+200D
const std::string kAcute = "\xCC\x81";                                            // U+0301
const std::string kGrinning = "\xF0\x9F\x98\x80";                                  // U+1F600
const std::string kJoiner = "\xE2\x80\x8D";                                        // U+200D
const std::string kEmojiSelector = "\xEF\xB8\x8F";                                 // U+FE0F
// A family (man, woman, girl) and a joiner to the next one.
const std::string kJoinedFamilyUnit =
    "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7\xE2\x80\x8D";

struct Text {
    std::string utf8;
    size_t characters = 0;

    void add(const std::string& unit, size_t unitCharacters, size_t times)
    {
        for (size_t i = 0; i < times; ++i) {
            utf8 += unit;
        }
        characters += unitCharacters * times;
    }
};

Text plainText(size_t characters)
{
    const std::string sentence = "The fox jumps over 12,345 lazy dogs at 01:23. ";
    Text text;
    text.add(sentence, sentence.size(), characters / sentence.size());
    return text;
}

Text joinedUnits(const std::string& unit, size_t units, bool spaced)
{
    const size_t characters =
        size_t(std::count_if(unit.begin(), unit.end(), [](char c) { return (c & 0xC0) != 0x80; }));
    Text text;
    text.add(spaced ? unit + " " : unit, spaced ? characters + 1 : characters, units);
    return text;
}

Text marksOnOneLetter(size_t marks)
{
    Text text;
    text.add("a", 1, 1);
    text.add(kAcute, 1, marks);
    return text;
}

Text emojiUnder(const std::string& attached, size_t count)
{
    Text text;
    text.add(kGrinning, 1, 1);
    text.add(attached, 1, count);
    return text;
}

Text lettersUnderMarks(size_t letters)
{
    Text text;
    std::string unit = "a";
    for (int i = 0; i < 30; ++i) {
        unit += kAcute;
    }
    text.add(unit, 31, letters);
    return text;
}

// The text in a box as wide as a phone's screen, wrapped, as a chat window shows it.
void layOut(benchmark::State& state, const Text& text)
{
    TextStyle style;
    style.fontName = "DejaVu Sans";
    style.fontSize = 16;
    style.boxWidth = 960;
    TextBitmap bitmap;
    bool drawn = false;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        drawn = rasterizeText(text.utf8.c_str(), style, bitmap);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // Too long for one bitmap, a text would still be laid out whole before it is refused.
    state.counters["drawn"] = drawn;
    state.counters["ms_per_1000_chars"] =
        seconds * 1000.0 / double(state.iterations()) / (double(text.characters) / 1000.0);
}

void BM_PlainText(benchmark::State& state)
{
    layOut(state, plainText(size_t(state.range(0))));
}

void BM_JoinedEmoji(benchmark::State& state)
{
    layOut(state, joinedUnits(kJoinedEmojiUnit, size_t(state.range(0)), false));
}

void BM_SpacedEmoji(benchmark::State& state)
{
    layOut(state, joinedUnits(kJoinedEmojiUnit, size_t(state.range(0)), true));
}

void BM_JoinedLetters(benchmark::State& state)
{
    layOut(state, joinedUnits(kJoinedLetterUnit, size_t(state.range(0)), false));
}

void BM_SpacedLetters(benchmark::State& state)
{
    layOut(state, joinedUnits(kJoinedLetterUnit, size_t(state.range(0)), true));
}

void BM_JoinedColourEmoji(benchmark::State& state)
{
    layOut(state, joinedUnits(kJoinedColourUnit, size_t(state.range(0)), false));
}

void BM_SpacedColourEmoji(benchmark::State& state)
{
    layOut(state, joinedUnits(kJoinedColourUnit, size_t(state.range(0)), true));
}

void BM_MarksOnOneLetter(benchmark::State& state)
{
    layOut(state, marksOnOneLetter(size_t(state.range(0))));
}

void BM_JoinedFamilies(benchmark::State& state)
{
    layOut(state, joinedUnits(kJoinedFamilyUnit, size_t(state.range(0)), false));
}

void BM_SpacedFamilies(benchmark::State& state)
{
    layOut(state, joinedUnits(kJoinedFamilyUnit, size_t(state.range(0)), true));
}

void BM_JoinersOnOneEmoji(benchmark::State& state)
{
    layOut(state, emojiUnder(kJoiner, size_t(state.range(0))));
}

void BM_SelectorsOnOneEmoji(benchmark::State& state)
{
    layOut(state, emojiUnder(kEmojiSelector, size_t(state.range(0))));
}

void BM_LettersUnderThirtyMarks(benchmark::State& state)
{
    layOut(state, lettersUnderMarks(size_t(state.range(0))));
}

BENCHMARK(BM_PlainText)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JoinedEmoji)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpacedEmoji)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JoinedLetters)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpacedLetters)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JoinedColourEmoji)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpacedColourEmoji)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JoinedFamilies)->Arg(1000)->Arg(6000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpacedFamilies)->Arg(1000)->Arg(6000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JoinersOnOneEmoji)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectorsOnOneEmoji)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MarksOnOneLetter)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LettersUnderThirtyMarks)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // A cost ratio of the whole texts' times (no counter has this name): 2x means the joined
    // units take twice as long as the same units apart.
    fennec_bench::RatioReporter reporter("real_time");
    reporter.ratioTo("BM_JoinedEmoji", "BM_SpacedEmoji");
    reporter.ratioTo("BM_JoinedLetters", "BM_SpacedLetters");
    reporter.ratioTo("BM_JoinedColourEmoji", "BM_SpacedColourEmoji");
    reporter.ratioTo("BM_JoinedFamilies", "BM_SpacedFamilies");
    return fennec_bench::runWithRatios(argc, argv, reporter);
}
