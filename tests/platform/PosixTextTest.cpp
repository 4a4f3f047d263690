// SPDX-License-Identifier: GPL-3.0-or-later
// Text of the UTF-8 code page and the local time offset.
#include <locale.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>

#include "Locales.h"
#include "UsableLocale.h"
#include "PosixTestSupport.h"
#include "platform/posix/PosixText.h"

namespace tandrel {
namespace {

using posixtest::ScopedEnv;

// Tests that switch the locale or TZ call this after the switch, so that the platform is made
// under the setting being tested.
PosixPlatform MakePlatform() { return PosixPlatform({{'C', "/", DRIVE_FIXED}}); }

// Each character maps to one character, so ß cannot become SS, and bytes that form no character
// pass through unchanged.
TEST(PosixText, UpperCaseIsOneToOnePerCharacter) {
  auto platform = MakePlatform();
  // Some literals are cut in two, as in "\x9F" "e", because a hex escape takes in all hex digits
  // that follow and would swallow the e. The text with a zero byte is given its length, or it
  // would end at that byte.
  struct Case {
    std::string text, upper;
  } cases[] = {
      {"readme.txt", "README.TXT"},
      {"Mixed_Case-123", "MIXED_CASE-123"},
      {"\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89"},                 // été -> ÉTÉ
      {"stra\xC3\x9F" "e", "STRA\xC3\x9F" "E"},                      // ß stays ß
      {"\xCE\xB1\xCE\xB2", "\xCE\x91\xCE\x92"},                      // αβ -> ΑΒ
      {"\xEF\xBD\x81", "\xEF\xBC\xA1"},                              // fullwidth a -> A
      {"\xE6\x97\xA5\xE6\x9C\xAC.txt", "\xE6\x97\xA5\xE6\x9C\xAC.TXT"},  // 日本 unchanged
      {"a\xFF" "b", "A\xFF" "B"},                                    // invalid bytes stay
      {"x\xC3", "X\xC3"},                                            // cut sequence stays
      {"\xE2\x82" "a", "\xE2\x82" "A"},
      {"\xC3\xA9\xC3", "\xC3\x89\xC3"},
      {"\xED\xA0\x80z", "\xED\xA0\x80Z"},                            // a surrogate is no text
      {std::string("a\0b", 3), std::string("A\0B", 3)},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(platform.AnsiUpperCase(c.text), c.upper) << c.text;
}

// A whole, valid UTF-8 sequence gives its length; anything else gives 1, even a position past the
// end. A caller stepping through text by these lengths therefore moves on at bad bytes too.
TEST(PosixText, CharacterLengths) {
  auto platform = MakePlatform();
  struct Case {
    std::string text;
    std::size_t pos, length;
  } cases[] = {
      {"a", 0, 1},
      {"\xC3\xA9", 0, 2},
      {"\xC3\xA9", 1, 1},  // inside a character
      {"\xE6\x97\xA5", 0, 3},
      {"\xF0\x9F\x98\x80", 0, 4},
      {"x\xE6\x97\xA5", 1, 3},
      {"\xFF", 0, 1},
      {"\xC3", 0, 1},                // cut short
      {"\xE6\x97" "a", 0, 1},
      {"\xC0\x80", 0, 1},            // overlong
      {"\xED\xA0\x80", 0, 1},        // surrogate
      {"\xF4\x90\x80\x80", 0, 1},    // beyond U+10FFFF
      {"\\", 0, 1},
      {"a", 5, 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(platform.CharLength(c.text, c.pos), c.length) << c.text << " at " << c.pos;
}

// Each byte that belongs to no valid character becomes one replacement character, so the three
// bytes of a surrogate give three of them.
TEST(PosixText, DisplayTextReplacesWhatIsNotText) {
  auto platform = MakePlatform();
  const std::string bad = "\xEF\xBF\xBD";
  struct Case {
    std::string bytes, shown;
  } cases[] = {
      {"plain", "plain"},
      {"\xC3\xA9\xE6\x97\xA5", "\xC3\xA9\xE6\x97\xA5"},
      {"a\xFF" "b", "a" + bad + "b"},
      {"\xC3", bad},
      {"\xFE\xFF", bad + bad},
      {"\xED\xA0\x80", bad + bad + bad},
  };
  for (const auto& c : cases) EXPECT_EQ(platform.DisplayText(c.bytes), c.shown) << c.bytes;
}

// Fixed names for the known hard cases, such as case pairs, accents, broken UTF-8 and zero bytes,
// followed by 60 random ones.
std::vector<std::string> CollationSamples() {
  std::vector<std::string> names = {
      "", "a", "A", "b", "B", "ab", "aB", "a b", "a-b", "a.txt", "a1", "A.TXT", "b.txt",
      "\xC3\xA4", "\xC3\x84", "e", "\xC3\xA9", "z", "Z", "1", "10", "2", ".hidden", "_x",
      "\xE6\x97\xA5\xE6\x9C\xAC", "readme", "README", "Readme", "stra\xC3\x9F" "e", "strasse",
      "\xFF", "a\xFF", "\xFF" "a", "\xC3", "\xE2\x82", "a\xC3\xA9", "A\xFF\xFE", "\xC3\xA9\xFF",
      "\xED\xA0\x80", "\xC0\x80", std::string("a\0b", 3), std::string("a\0c", 3),
      std::string("a\0", 2)};
  // The fixed seed gives the same names on each run, and the remainder is used since the standard
  // library's distributions may differ between implementations.
  std::mt19937 random(12345);
  // The two bytes of é are picked separately, so random names hold whole characters as well as
  // stray halves.
  const std::string alphabet = "aAbB.-_ 1\xC3\xA9\xFF\x80";
  for (int i = 0; i < 60; ++i) {
    std::string name;
    // Lengths run from 0 to 5, so empty and repeated names can occur; the checks on the samples
    // must allow for them.
    const auto length = random() % 6;
    for (unsigned k = 0; k < length; ++k) name += alphabet[random() % alphabet.size()];
    names.push_back(name);
  }
  return names;
}

// Compares every pair in both orders, and each name with itself. An ASSERT that fails leaves only
// this function, and the calling test goes on with its next locale.
void ExpectCollationKeysFollowComparison(PosixPlatform& platform, const std::string& locale) {
  const auto names = CollationSamples();
  std::vector<std::string> keys;
  for (const auto& name : names) keys.push_back(platform.CollationKey(name));
  for (std::size_t i = 0; i < names.size(); ++i) {
    for (std::size_t j = 0; j < names.size(); ++j) {
      const int result = platform.lstrcmpA(names[i], names[j]);
      const int byKeys = keys[i].compare(keys[j]);
      ASSERT_TRUE(result == -1 || result == 0 || result == 1);
      // compare may return any positive or negative number, so it is brought down to its sign: 7
      // gives 1 - 0 = 1 and -3 gives 0 - 1 = -1.
      EXPECT_EQ(result, (byKeys > 0) - (byKeys < 0))
          << locale << ": '" << names[i] << "' against '" << names[j] << "'";
      // Only names of identical bytes may be equal. Names that a locale ranks alike still need a
      // fixed order between them.
      EXPECT_EQ(result == 0, names[i] == names[j]) << locale << ": " << names[i];
      // Swapping the two names must turn the sign round, as sorting relies on it.
      EXPECT_EQ(result, -platform.lstrcmpA(names[j], names[i]));
    }
  }
}

TEST(PosixText, CollationKeysOrderLikeTheComparison) {
  // The user's locale as found, then the locales a machine may be set to.
  {
    auto platform = MakePlatform();
    ExpectCollationKeysFollowComparison(platform, "as found");
  }
  for (const char* locale : {"C", "C.UTF-8", "en_US.UTF-8", "de_DE.UTF-8", "ja_JP.UTF-8"}) {
    posixtest::ScopedLocale scoped(locale);
    // A locale that is not usable on this machine is passed over without a failure.
    if (!posixtest::Usable(scoped, locale)) continue;
    auto platform = MakePlatform();
    ExpectCollationKeysFollowComparison(platform, locale);
  }
}

TEST(PosixText, ComparisonIsAWordSortInEveryLocale) {
  // Case is set aside at first and decides last (lower case first); punctuation comes before
  // digits and digits before letters; a shorter text before a longer one that it begins;
  // accented letters go with their base letter.
  const std::vector<std::string> sorted = {"_u",  "a", "a.txt", "A.TXT", "A1",
                                           "B", "b.txt", "\xC3\xA9", "Z"};
  // In the shared list a.txt and A.TXT differ only by case, so lower case goes first; A1 follows
  // both because a full stop sorts before a digit.
  struct Case {
    const char* locale;
    std::vector<std::string> sorted;
  } cases[] = {
      {"C", sorted},
      {"POSIX", sorted},
      {"C.UTF-8", sorted},
      {"en_US.UTF-8", sorted},
      {"ja_JP.UTF-8", sorted},
      {"de_DE.UTF-8", {"a", "\xC3\xA4", "z"}},
      // The language's own rules: in Swedish ä is a letter of its own after z.
      {"sv_SE.UTF-8", {"a", "z", "\xC3\xA4"}},
  };
  for (const auto& c : cases) {
    posixtest::ScopedLocale locale(c.locale);
    if (!posixtest::Usable(locale, c.locale)) continue;
    auto platform = MakePlatform();
    // Sorting starts from the reverse order, so a comparison that calls everything equal cannot
    // pass by leaving the names as they were.
    std::vector<std::string> names(c.sorted.rbegin(), c.sorted.rend());
    std::sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
      return platform.lstrcmpA(a, b) < 0;
    });
    EXPECT_EQ(names, c.sorted) << c.locale;
    // Sorted again by keys alone, because code that orders by stored keys must arrive at the same
    // list.
    std::vector<std::string> byKeys(c.sorted.rbegin(), c.sorted.rend());
    std::sort(byKeys.begin(), byKeys.end(), [&](const std::string& a, const std::string& b) {
      return platform.CollationKey(a) < platform.CollationKey(b);
    });
    EXPECT_EQ(byKeys, c.sorted) << c.locale;
  }
}

TEST(PosixText, OtherProgramsTextIsReadInTheLocalesCodeSet) {
  const std::string bad = "\xEF\xBF\xBD";
  const std::string hikaku = "\xE6\xAF\x94\xE8\xBC\x83";  // 比較 in UTF-8
  // The same bytes read differently by locale: C8 E6 begins 比較 in EUC-JP but is two bad bytes in
  // UTF-8. Bytes that cannot be read are replaced, and the text around them stays.
  struct Case {
    const char* locale;
    std::string bytes, shown;
  } cases[] = {
      {"ja_JP.eucJP", "\xC8\xE6\xB3\xD3: diff", hikaku + ": diff"},
      {"ja_JP.eucJP", "a\xFF" "b", "a" + bad + "b"},  // no character of EUC-JP
      {"ja_JP.eucJP", "x\xC8", "x" + bad},             // a character cut off at the end
      {"ja_JP.UTF-8", hikaku + "\xC8\xE6", hikaku + bad + bad},
      {"C", "plain \xFF", "plain " + bad},
      {"C.UTF-8", hikaku, hikaku},
  };
  for (const auto& c : cases) {
    posixtest::ScopedLocale locale(c.locale);
    if (!posixtest::Usable(locale, c.locale)) continue;
    auto platform = MakePlatform();
    EXPECT_EQ(platform.CommandOutputText(c.bytes), c.shown) << c.locale << ": " << c.bytes;
  }
}

TEST(PosixText, SystemErrorTextsInTheUsersLanguageAreUtf8) {
  posixtest::ScopedLocale locale("ja_JP.eucJP");
  // Unlike the other locale tests, this one fails when the locale is lacking instead of passing it
  // over.
  ASSERT_TRUE(locale.Available()) << "ja_JP.eucJP cannot be made here";
  // GNU gettext lets LANGUAGE override the locale when it chooses the language of messages, so a
  // value from the tester's environment would change the text.
  posixtest::ScopedEnv language("LANGUAGE", std::nullopt);
  // As in the program, whose toolkit takes the user's locale for the whole process.
  const std::string old = ::setlocale(LC_ALL, nullptr);
  // The name of the old locale was copied first, since a later setlocale may overwrite the string
  // it returned. Should this call fail, the locale is unchanged and nothing needs putting back.
  ASSERT_NE(::setlocale(LC_ALL, ""), nullptr);
  // Copied while the new locale is in force, as strerror chooses its text by the current locale
  // and may reuse its buffer.
  const std::string inCodeSet = std::strerror(ENOENT);
  const std::string shown = posix::LocaleTextToUtf8(inCodeSet);
  ::setlocale(LC_ALL, old.c_str());
  EXPECT_NE(inCodeSet, shown);  // the text was EUC-JP
  EXPECT_NE(shown.find("\xE3\x81\x9D\xE3\x81\xAE\xE3\x82\x88\xE3\x81\x86\xE3\x81\xAA"),
            std::string::npos)  // "そのような"
      << shown;
}

// Language and country are kept and whatever follows a full stop or an @ is dropped. The plain
// locales C and POSIX, and an empty name, give an empty result.
TEST(PosixText, CollationLocaleNames) {
  struct Case {
    const char* localeName;
    const char* collation;
  } cases[] = {{"C", ""},           {"POSIX", ""},         {"C.UTF-8", ""},      {"", ""},
               {"ja_JP.UTF-8", "ja_JP"}, {"ja_JP.eucJP", "ja_JP"}, {"de_DE@euro", "de_DE"},
               {"sv_SE.utf8", "sv_SE"}};
  for (const auto& c : cases)
    EXPECT_EQ(posix::CollationLocaleName(c.localeName), c.collation) << c.localeName;
}

TEST(PosixText, LocalTimeAddsTheOffsetInForceNow) {
  const FileTime utc = FileTimeFromUnix(899629387, 900000000);
  struct Case {
    // In TZ the sign counts hours west of UTC, the reverse of the usual offset: JST-9 is 32400
    // seconds ahead, and XYZ+3:30 is 3 * 3600 + 30 * 60 = 12600 seconds behind. None of these has
    // a summer time rule, so the date of the run does not matter.
    const char* tz;
    std::int64_t offsetSeconds;
  } cases[] = {{"UTC0", 0}, {"JST-9", 9 * 3600}, {"EST5", -5 * 3600}, {"XYZ+3:30", -12600}};
  for (const auto& c : cases) {
    ScopedEnv tz("TZ", std::string(c.tz));
    auto platform = MakePlatform();
    const FileTime local = platform.FileTimeToLocalFileTime(utc);
    // The difference is made signed before it is compared, because west of UTC local time is the
    // smaller: EST5 gives -18000 seconds in ticks.
    EXPECT_EQ(static_cast<std::int64_t>(local - utc),
              c.offsetSeconds * static_cast<std::int64_t>(kFileTimeTicksPerSecond))
        << c.tz;
    // Called again at once (the cached offset), the answer is the same.
    EXPECT_EQ(platform.FileTimeToLocalFileTime(utc), local) << c.tz;
  }
  ::tzset();
}

}  // namespace
}  // namespace tandrel
