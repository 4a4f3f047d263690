// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ExcludePatterns.h"

namespace tandrel {

namespace {

// Turns the user's globs into prepared patterns and finds the last one that matches an entry. The
// constructor strips the markers off each text, folds it to upper case and notes how it can be
// matched. LastMatch then tests an entry's last component through NameMatches, or its whole path
// through ComponentsMatch. Both fall back on GlobMatches, which also folds case itself and so
// accepts patterns that were not prepared.
constexpr char kSeparator = '\\';

// Works on single bytes: those of 0x80 and above pass unchanged, so UTF-8 sequences stay intact.
unsigned char Fold(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b >= 'a' && b <= 'z' ? static_cast<unsigned char>(b - 0x20) : b;
}

std::string Folded(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(Fold(c));
  return out;
}

// The length of the character at `pos`: a whole UTF-8 sequence, or one byte where the bytes
// form none (names need not be valid text).
std::size_t CharLengthAt(std::string_view text, std::size_t pos) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  // Continuation bytes and leads that valid UTF-8 never uses count as one byte, so a scan always
  // moves on; a lead of 0xE3 asks for three.
  const std::size_t length = lead < 0xC2 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 1;
  if (length == 1 || pos + length > text.size()) return 1;
  for (std::size_t k = 1; k < length; ++k)
    if ((static_cast<unsigned char>(text[pos + k]) & 0xC0) != 0x80) return 1;
  return length;
}

// Matches the set that begins at pattern[p] ('[') against byte `b`; sets `end` to the position
// after the set. A '[' without its ']' is an ordinary byte.
bool SetMatches(std::string_view pattern, std::size_t p, unsigned char b, std::size_t& end,
                bool& isSet) {
  std::size_t k = p + 1;
  bool negate = false;
  if (k < pattern.size() && (pattern[k] == '!' || pattern[k] == '^')) {
    negate = true;
    ++k;
  }
  bool found = false;
  bool first = true;
  // A `]` in first place, also after the negation, is a member and does not close the set: `[]a]`
  // holds `]` and `a`.
  while (k < pattern.size() && (first || pattern[k] != ']')) {
    first = false;
    const unsigned char low = Fold(pattern[k]);
    unsigned char high = low;
    // A `-` just before the closing `]` is no range, so `[a-]` holds `a` and `-`. Both ends of a
    // range are folded, as `b` must already be.
    if (k + 2 < pattern.size() && pattern[k + 1] == '-' && pattern[k + 2] != ']') {
      high = Fold(pattern[k + 2]);
      k += 3;
    } else {
      ++k;
    }
    if (b >= low && b <= high) found = true;
  }
  // The closing `]` never came: only the `[` is consumed, and the caller goes on with the bytes
  // after it as ordinary pattern text.
  if (k >= pattern.size()) {
    isSet = false;
    end = p + 1;
    return b == '[';
  }
  isSet = true;
  end = k + 1;
  return found != negate;
}

// Whether one component of a path pattern is `**`.
bool AnyFolders(std::string_view component) { return component == "**"; }

std::vector<std::string_view> Components(std::string_view path) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  // Gives at least one component, an empty one for an empty path. The views point into `path`,
  // which must outlive them.
  for (;;) {
    const std::size_t end = path.find(kSeparator, start);
    out.push_back(path.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return out;
    start = end + 1;
  }
}

bool ComponentsMatch(const std::vector<std::string>& pattern, std::size_t p,
                     const std::vector<std::string_view>& path, std::size_t q) {
  while (p < pattern.size()) {
    if (AnyFolders(pattern[p])) {
      // Tries `**` as no folder first, then as one more each time. For `a\**\c` on `a\b\c`, skip 1
      // compares `c` with `b` and fails, and skip 2 matches. Going up to path.size() lets a
      // trailing `**` match nothing.
      for (std::size_t skip = q; skip <= path.size(); ++skip)
        if (ComponentsMatch(pattern, p + 1, path, skip)) return true;
      return false;
    }
    if (q >= path.size() || !GlobMatches(pattern[p], path[q])) return false;
    ++p;
    ++q;
  }
  // The path must be used up too: `docs\build` does not match `docs\build\x`.
  return q == path.size();
}

std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

}  // namespace

std::vector<std::string> SplitPatterns(std::string_view text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  // With `<=`, a text ending in `;` gives one more, empty piece, which is dropped; `start` then
  // passes the size and the loop ends.
  while (start <= text.size()) {
    std::size_t end = text.find(';', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view one = Trimmed(text.substr(start, end - start));
    if (!one.empty()) out.emplace_back(one);
    start = end + 1;
  }
  return out;
}

std::string JoinPatterns(const std::vector<std::string>& patterns) {
  std::string out;
  for (const std::string& pattern : patterns) {
    const std::string_view one = Trimmed(pattern);
    // A pattern holding a `;` is left out, since SplitPatterns would read it back as two.
    if (one.empty() || one.find(';') != std::string_view::npos) continue;
    if (!out.empty()) out += ';';
    out += one;
  }
  return out;
}

bool GlobMatches(std::string_view pattern, std::string_view name) {
  std::size_t p = 0, n = 0;
  // Where to go on after the last `*`: its pattern position and the name position it covers.
  std::size_t starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size()) {
      const char c = pattern[p];
      if (c == '*') {
        // Lets the `*` cover nothing at first and records where to resume. For `*ab` on `aab`, the
        // `b` fails at the second `a`; the star then takes one character and `ab` matches the
        // rest.
        starP = ++p;
        starN = n;
        continue;
      }
      if (name[n] != kSeparator) {
        if (c == '?') {
          ++p;
          n += CharLengthAt(name, n);
          continue;
        }
        if (c == '[') {
          std::size_t end;
          bool isSet;
          if (SetMatches(pattern, p, Fold(name[n]), end, isSet)) {
            p = end;
            ++n;
            continue;
          }
        } else if (Fold(c) == Fold(name[n])) {
          ++p;
          ++n;
          continue;
        }
      } else if (c == kSeparator) {
        ++p;
        ++n;
        continue;
      }
    }
    // A mismatch: the last `*` takes one more character, unless that would be a separator.
    if (starP == std::string_view::npos || name[starN] == kSeparator) return false;
    // Steps by a whole character, so that a `?` after the `*` is not retried from the middle of a
    // UTF-8 sequence.
    starN += CharLengthAt(name, starN);
    p = starP;
    n = starN;
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // The name is used up, so whatever is left of the pattern would need another character: `ab?`
  // fails on `ab`.
  return p == pattern.size();
}

ExcludePatterns::ExcludePatterns(const std::vector<std::string>& patterns) {
  for (const std::string& text : patterns) {
    std::string_view rest = Trimmed(text);
    Pattern pattern;
    // The markers come off from the outside in, so the `!` must go first: `!\docs\` becomes a
    // negated, folders-only path pattern with the glob `DOCS`.
    if (!rest.empty() && rest.front() == '!') {
      pattern.negated = true;
      rest.remove_prefix(1);
    }
    if (!rest.empty() && rest.back() == kSeparator) {
      pattern.foldersOnly = true;
      while (!rest.empty() && rest.back() == kSeparator) rest.remove_suffix(1);
    }
    if (!rest.empty() && rest.front() == kSeparator) {
      pattern.path = true;  // anchored at the pair's folders
      while (!rest.empty() && rest.front() == kSeparator) rest.remove_prefix(1);
    }
    if (rest.empty()) {  // nothing left to match: kept in its place, matching nothing
      // The entry keeps its place because LastMatch returns positions in the caller's list.
      pattern.never = true;
      patterns_.push_back(std::move(pattern));
      continue;
    }
    if (rest.find(kSeparator) != std::string_view::npos) pattern.path = true;
    pattern.glob = Folded(rest);
    const std::string& glob = pattern.glob;
    const auto plain = [](std::string_view part) {
      return part.find_first_of("*?[") == std::string_view::npos;
    };
    // `*.obj` becomes the ending `.OBJ` and `build*` the beginning `BUILD`; `*a*` and a lone `*`
    // stay with the general matcher.
    if (plain(glob)) {
      pattern.shape = Pattern::Shape::Name;
      pattern.fixed = glob;
    } else if (glob.size() > 1 && glob.front() == '*' && plain(std::string_view(glob).substr(1))) {
      pattern.shape = Pattern::Shape::Ending;
      pattern.fixed = glob.substr(1);
    } else if (glob.size() > 1 && glob.back() == '*' &&
               plain(std::string_view(glob).substr(0, glob.size() - 1))) {
      pattern.shape = Pattern::Shape::Beginning;
      pattern.fixed = glob.substr(0, glob.size() - 1);
    }
    if (pattern.path)
      for (const std::string_view component : Components(pattern.glob))
        pattern.components.emplace_back(component);
    patterns_.push_back(std::move(pattern));
  }
}

bool ExcludePatterns::NameMatches(const Pattern& pattern, std::string_view name) {
  const std::string& fixed = pattern.fixed;
  // Folds only `a`, as `fixed` was folded when made; `b` must be at least as long as `a`.
  const auto sameFolded = [](std::string_view a, std::string_view b) {
    for (std::size_t i = 0; i < a.size(); ++i)
      if (Fold(a[i]) != static_cast<unsigned char>(b[i])) return false;
    return true;
  };
  switch (pattern.shape) {
    case Pattern::Shape::Name:
      return name.size() == fixed.size() && sameFolded(name, fixed);
    case Pattern::Shape::Ending:
      // The length test must come first, or the subtraction below would wrap around for a short
      // name.
      return name.size() >= fixed.size() &&
             sameFolded(name.substr(name.size() - fixed.size()), fixed);
    case Pattern::Shape::Beginning:
      return name.size() >= fixed.size() && sameFolded(name.substr(0, fixed.size()), fixed);
    case Pattern::Shape::Glob:
      break;
  }
  return GlobMatches(pattern.glob, name);
}

int ExcludePatterns::LastMatch(std::string_view relative, bool folder) const {
  const std::size_t slash = relative.rfind(kSeparator);
  const std::string_view name =
      slash == std::string_view::npos ? relative : relative.substr(slash + 1);
  std::vector<std::string_view> path;  // split only when a path pattern asks
  // Runs from the last pattern back, so the first hit decides. With `*.log` and `!keep.log`,
  // `keep.log` gives 1 and `a.log` gives 0.
  for (std::size_t k = patterns_.size(); k-- > 0;) {
    const Pattern& pattern = patterns_[k];
    if (pattern.never || (pattern.foldersOnly && !folder)) continue;
    if (!pattern.path) {
      if (NameMatches(pattern, name)) return static_cast<int>(k);
      continue;
    }
    // Empty can stand for "not split yet" because Components never returns an empty list.
    if (path.empty()) path = Components(relative);
    if (ComponentsMatch(pattern.components, 0, path, 0)) return static_cast<int>(k);
  }
  return -1;
}

}  // namespace tandrel
