/*
 * Checks the message catalogue's CP1251 texts byte for byte: their opening and closing bytes,
 * blanks and line feeds, a few whole captions, which slots are filled, and that unknown ids give
 * empty text. It also checks that messageText hands out independent copies, that the CP1251
 * conversions round-trip and mark what they cannot map, and, at compile time, that slot ids and
 * text ids cannot stand in for each other. Expected bytes are built from numbers rather than from
 * UTF-8 literals.
 */
#include "Cp1251.h"
#include "MessageCatalogue.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

namespace {

// CP1251 bytes of the few letters the table below needs, so that expectations are written
// independently of the UTF-8 literals in the catalogue.
std::string bytes(std::initializer_list<int> codes) {
    // Values above 127 wrap into a negative char, which keeps the byte itself.
    std::string out;
    for (int c : codes) out += static_cast<char>(c);
    return out;
}

const std::string kOshibka = bytes({0xCE, 0xD8, 0xC8, 0xC1, 0xCA, 0xC0});  // ОШИБКА

struct TextCase {
    const char* name;
    std::string actual;
    std::string prefix;  // expected first bytes
    std::string suffix;  // expected last bytes
    size_t leadBlanks;
    size_t endBlanks;  // before any final line feeds
};

// The count of leading blanks; an empty or all-blank text would give npos, not its length.
size_t countLead(const std::string& s) {
    return s.find_first_not_of(' ');
}
// Steps back over trailing line feeds, then counts the blanks before them; for "x   \n\n" the last
// text byte is the third blank and the count is 3. A text of only line feeds gives 0, and stepping
// below index 0 wraps to npos, which ends the loop.
size_t countEnd(const std::string& s) {
    const size_t lastText = s.find_last_not_of('\n');
    size_t n = 0;
    for (size_t i = lastText; i != std::string::npos && s[i] == ' '; --i) ++n;
    return n;
}

TEST(Catalogue, TextsHaveTheirExactEnds) {
    const catalogue::MessageCatalogue& c = catalogue::catalogue();
    // Slot texts are read through slotTexts by SlotId, the others through messageText by TextId;
    // the two id kinds are kept apart.
    const TextCase cases[] = {
        {"NoDatabaseFile", c.slotTexts[catalogue::kNoDatabaseFile], kOshibka + "\n\n",
         std::string(6, ' ') + "\n\n", 0, 6},
        {"CannotOpenDatabase", c.slotTexts[catalogue::kCannotOpenDatabase], kOshibka + "\n\n",
         std::string(6, ' ') + "\n\n", 0, 6},
        {"NoStudentsTable", c.slotTexts[catalogue::kNoStudentsTable], kOshibka + "\n\n", ".      ",
         0, 6},
        {"CannotCreateRecord", c.slotTexts[catalogue::kCannotCreateRecord], kOshibka + "\n\n",
         "\"db1.out\".   ", 0, 3},
        {"CannotWriteRecord", c.slotTexts[catalogue::kCannotWriteRecord], kOshibka + "\n\n",
         "\"db1.out\".   ", 0, 3},
        {"CannotOpenStudents", c.slotTexts[catalogue::kCannotOpenStudents], kOshibka + "\n\n",
         ".      ", 0, 6},
        {"CannotOpenMonitor", c.slotTexts[catalogue::kCannotOpenMonitor], kOshibka + "\n\n",
         ":    \n\n", 0, 4},
        {"CannotReadMonitor", c.slotTexts[catalogue::kCannotReadMonitor], kOshibka + "\n\n",
         ":    \n\n", 0, 4},
        {"WrongMonitor", c.slotTexts[catalogue::kWrongMonitor], kOshibka + "\n\n", ":    \n\n", 0,
         4},
        {"CannotOpenPasswordFile", catalogue::messageText(catalogue::kCannotOpenPasswordFile),
         kOshibka + "\n" + bytes({0xCF}), "\"vdmdat01.bin\".   ", 0, 3},
        {"CannotReadPasswordFile", catalogue::messageText(catalogue::kCannotReadPasswordFile),
         kOshibka + "\n" + bytes({0xCF}), "\"vdmdat01.bin\".   ", 0, 3},
        {"BrokenPasswordFile", catalogue::messageText(catalogue::kBrokenPasswordFile),
         kOshibka + "\n" + bytes({0xCD}), "\"vdmdat01.bin\".   ", 0, 3},
        {"CannotOpenHandOff", catalogue::messageText(catalogue::kCannotOpenHandOff),
         kOshibka + "\n" + bytes({0xCF}), "\"vdm_out.txt\".   ", 0, 3},
        {"CannotWriteHandOff", catalogue::messageText(catalogue::kCannotWriteHandOff),
         kOshibka + "\n" + bytes({0xCF}), "\"vdm_out.txt\".   ", 0, 3},
        {"RecordBookPrompt", catalogue::messageText(catalogue::kRecordBookPrompt),
         " " + bytes({0xC2}), ":", 1, 0},
        {"SignedInLabel", catalogue::messageText(catalogue::kSignedInLabel), " " + bytes({0xC2}),
         ":", 1, 0},
    };
    for (const TextCase& t : cases) {
        SCOPED_TRACE(t.name);
        // An ASSERT, so the substr below never runs with a suffix longer than the text, where size
        // minus suffix size would wrap.
        ASSERT_GE(t.actual.size(), t.prefix.size() + t.suffix.size());
        EXPECT_EQ(t.actual.substr(0, t.prefix.size()), t.prefix);
        EXPECT_EQ(t.actual.substr(t.actual.size() - t.suffix.size()), t.suffix);
        EXPECT_EQ(countLead(t.actual), t.leadBlanks);
        EXPECT_EQ(countEnd(t.actual), t.endBlanks);
        // Line breaks are bare line feeds; no text carries a carriage return.
        EXPECT_EQ(t.actual.find('\r'), std::string::npos);
    }
}

TEST(Catalogue, WholeTextsByteForByte) {
    const catalogue::MessageCatalogue& c = catalogue::catalogue();
    // Сообщение программы "Рулевион"
    const std::string caption =
        bytes({0xD1, 0xEE, 0xEE, 0xE1, 0xF9, 0xE5, 0xED, 0xE8, 0xE5}) + " " +
        bytes({0xEF, 0xF0, 0xEE, 0xE3, 0xF0, 0xE0, 0xEC, 0xEC, 0xFB}) + " \"" +
        bytes({0xD0, 0xF3, 0xEB, 0xE5, 0xE2, 0xE8, 0xEE, 0xED}) + "\"";
    EXPECT_EQ(c.caption, caption);
    // The caption field and the box title text must be the same bytes.
    EXPECT_EQ(catalogue::messageText(catalogue::kBoxTitle), caption);
    EXPECT_EQ(catalogue::messageText(catalogue::kExitCaption),
              bytes({0xC2, ' ', 0xDB, ' ', 0xD5, ' ', 0xCE, ' ', 0xC4}));
    EXPECT_EQ(catalogue::messageText(catalogue::kTrainerCaption),
              bytes({0xD2, ' ', 0xF0, ' ', 0xE5, ' ', 0xED, ' ', 0xE5, ' ', 0xF0}));
    EXPECT_EQ(catalogue::messageText(catalogue::kHelpCaption),
              bytes({0xCF, ' ', 0xEE, ' ', 0xEC, ' ', 0xEE, ' ', 0xF9, ' ', 0xFC}));
    EXPECT_EQ(catalogue::messageText(catalogue::kReturnCaption),
              bytes({0xC2, ' ', 0xEE, ' ', 0xE7, ' ', 0xE2, ' ', 0xF0, ' ', 0xE0, ' ', 0xF2}));
    EXPECT_EQ(catalogue::messageText(catalogue::kCancelCaption),
              bytes({0xCE, 0xF2, 0xEC, 0xE5, 0xED, 0xE0}));
    EXPECT_EQ(catalogue::messageText(catalogue::kOkCaption),
              bytes({206, 202}));  // Cyrillic, not Latin OK
    EXPECT_EQ(catalogue::messageText(catalogue::kWrongPassword),
              text::fromUtf8("Пароль неправильный"));
    EXPECT_EQ(catalogue::messageText(catalogue::kRecordBookPrompt).substr(0, 9),
              bytes({' ', 0xC2, 0xE2, 0xE5, 0xE4, 0xE8, 0xF2, 0xE5, ' '}));
    EXPECT_NE(catalogue::messageText(catalogue::kRecordBookPrompt).find(static_cast<char>(0xB9)),
              std::string::npos);  // №
}

TEST(Catalogue, LineFeedsAndQuotedOk) {
    const catalogue::MessageCatalogue& c = catalogue::catalogue();
    const std::string& s115 = c.slotTexts[catalogue::kStudentNotFound];
    // The byte before the first line feed is a full stop, followed by three line feeds and then
    // the next line's first byte.
    const size_t firstBreak = s115.find('\n');
    ASSERT_NE(firstBreak, std::string::npos);
    EXPECT_EQ(s115.substr(firstBreak - 1, 5), ".\n\n\n" + bytes({0xCF}));
    // Fourteen letters plus two line feeds make the 16 bytes taken.
    EXPECT_EQ(s115.substr(firstBreak + 3, 16), bytes({0xCF, 0xD0, 0xC5, 0xC4, 0xD3, 0xCF, 0xD0,
                                                      0xC5, 0xC6, 0xC4, 0xC5, 0xCD, 0xC8, 0xC5}) +
                                                   "\n\n");
    EXPECT_EQ(s115.back(), '.');

    const std::string& s137 = c.slotTexts[catalogue::kDrivingQuestion];
    EXPECT_NE(s137.find("  \"OK\",  "), std::string::npos);  // Latin letters, two blanks each side
    EXPECT_EQ(s137.substr(s137.size() - 1), "?");
    // Exactly four line feeds in the whole question.
    EXPECT_EQ(std::count(s137.begin(), s137.end(), '\n'), 4);
}

TEST(Catalogue, EmptySlotsAndUnknownIds) {
    const catalogue::MessageCatalogue& c = catalogue::catalogue();
    const catalogue::SlotId filled[] = {
        catalogue::kNoDatabaseFile,     catalogue::kCannotOpenDatabase,
        catalogue::kNoStudentsTable,    catalogue::kStudentNotFound,
        catalogue::kCannotCreateRecord, catalogue::kCannotWriteRecord,
        catalogue::kCannotOpenStudents, catalogue::kCannotOpenMonitor,
        catalogue::kCannotReadMonitor,  catalogue::kWrongMonitor,
        catalogue::kDrivingQuestion};
    // Every slot below kSlotCount must be empty unless listed above, and every listed one must
    // have text.
    for (int slot = 0; slot < catalogue::MessageCatalogue::kSlotCount; ++slot) {
        const bool isFilled = std::find(std::begin(filled), std::end(filled),
                                        catalogue::SlotId{slot}) != std::end(filled);
        EXPECT_EQ(c.slotTexts[static_cast<size_t>(slot)].empty(), !isFilled) << "slot " << slot;
    }
    // Each of these ids, including the extremes of int32, has no text, and messageText gives an
    // empty string for it.
    for (std::int32_t id : {-1, 3, 6, 36, 137, 1000, INT32_MIN, INT32_MAX})
        EXPECT_EQ(catalogue::messageText(catalogue::TextId{id}), "") << id;
}

TEST(Catalogue, MessageTextHandsOutFreshCopies) {
    std::string first = catalogue::messageText(catalogue::kPasswordPrompt);
    const std::string second = catalogue::messageText(catalogue::kPasswordPrompt);
    // Changing one copy must not change what a later call returns.
    first[0] = 'x';
    EXPECT_NE(first, second);
    EXPECT_EQ(catalogue::messageText(catalogue::kPasswordPrompt), second);
}

TEST(Cp1251, RoundTripsEveryByteAndMarksTheUnmappable) {
    // Byte 0 is checked with embedded NULs below; 0x98 maps to 0xFFFD, which has no CP1251 form
    // and comes back as '?'.
    for (int b = 1; b < 256; ++b) {
        if (b == 0x98) continue;  // the one unassigned byte
        const std::string one(1, static_cast<char>(b));
        EXPECT_EQ(text::fromUtf8(text::toUtf8(one)), one) << b;
    }
    EXPECT_EQ(text::fromUtf8("Ёж ё № €"), bytes({0xA8, 0xE6, ' ', 0xB8, ' ', 0xB9, ' ', 0x88}));
    // Each character without a CP1251 form gives one '?': two for the CJK pair, one for the
    // four-byte sequence.
    EXPECT_EQ(text::fromUtf8("日本 \xF0\x9F\x9A\x97"), "?? ?");  // no CP1251 form
    EXPECT_EQ(text::fromUtf8("a\xC3"), "a?");                    // cut sequence
    // The two-byte overlong form of NUL is malformed UTF-8 and is not taken as a NUL byte.
    EXPECT_EQ(text::fromUtf8("\xC0\x80"), "?");                  // overlong
    EXPECT_EQ(text::fromUtf8(std::string("a\0b", 3)), std::string("a\0b", 3));
}

// A slot, a bare number or another text's id in the place of a text id was once a silent wrong
// text (slot 15 and text 15 are different messages); now it does not compile.
static_assert(!std::is_invocable_v<decltype(&catalogue::messageText), catalogue::SlotId>);
// A plain int is not accepted either, so a text id must be written as TextId.
static_assert(!std::is_invocable_v<decltype(&catalogue::messageText), int>);
static_assert(std::is_invocable_v<decltype(&catalogue::messageText), catalogue::TextId>);
// True when indexing SlotTexts with Id compiles; it holds for SlotId and not for TextId.
template <class Id>
concept IndexesSlotTexts = requires(const catalogue::SlotTexts& texts, Id id) {
    texts[id];
};
static_assert(IndexesSlotTexts<catalogue::SlotId>);
static_assert(!IndexesSlotTexts<catalogue::TextId>);

}  // namespace
