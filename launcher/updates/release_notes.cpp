/*
 * Turns a release's Markdown into a flat list of plain-text blocks, one line at a time.
 * NotesParser keeps one block open: lines that continue it are joined to its text, and a line that
 * starts something else closes it through Begin. Markup is stripped only when a block is closed,
 * so a link broken over two lines is whole by then. Finish has to come last, since it closes the
 * block that is still open.
 */
#include "launcher/updates/release_notes.h"

#include <algorithm>
#include <optional>

#include "base/text.h"

namespace launcher {
namespace {

using Kind = NotesBlock::Kind;

constexpr size_t kNowhere = std::string_view::npos;
constexpr std::string_view kBlanks = " \t";
constexpr size_t kDeepestLevel = 3;

std::string_view SkipAny(std::string_view text, std::string_view characters) {
  // When the text has no other character the search gives npos, which substr would throw on; the
  // minimum makes it an empty view instead.
  return text.substr(std::min(text.find_first_not_of(characters), text.size()));
}

struct Link {
  std::string_view label;
  // The whole markup, not the label alone: "[a](b)" has the label "a" and the length 6.
  size_t length;
};

// "[label](address)" at the start of the text.
std::optional<Link> ReadLink(std::string_view text) {
  if (!text.starts_with('[')) return std::nullopt;
  const size_t middle = text.find("](");
  // Without a "](" this search starts at npos and finds nothing, so the one check below covers
  // both failures.
  const size_t end = text.find(')', middle);
  if (end == kNowhere) return std::nullopt;
  return Link{text.substr(1, middle - 1), end + 1};
}

// The length of the markup at the start of the text that leaves nothing behind; 0 for none.
size_t DroppedLength(std::string_view text) {
  if (text.starts_with("![")) {
    const std::optional<Link> image = ReadLink(text.substr(1));
    return image ? image->length + 1 : 0;
  }
  if (text.size() > 1 && text[0] == '<') {
    const char next = base::AsciiLower(text[1]);
    // A "<" counts as a tag only before a letter, "/" or "!", so "a < b" and "<3" keep theirs, as
    // does a tag that is never closed.
    const size_t end = (next >= 'a' && next <= 'z') || next == '/' || next == '!' ? text.find('>') : kNowhere;
    return end == kNowhere ? 0 : end + 1;
  }
  // A single underscore stays, since it is common inside file and option names.
  if (text.starts_with("__")) return 2;
  return text[0] == '*' || text[0] == '`' ? 1 : 0;
}

// What follows "- ", "* ", "+ ", "1. " or "1) ".
std::optional<std::string_view> ItemText(std::string_view line) {
  constexpr size_t kMostDigits = 3;
  const size_t digits = line.size() - SkipAny(line, "0123456789").size();
  const std::string_view markers = digits == 0 ? "-*+" : ".)";
  // The size check comes before the two characters after the digits are read. "12. Fix" has two
  // digits, then "." and a blank, which leaves "Fix"; "2024. " has too many digits and stays
  // ordinary text.
  if (digits > kMostDigits || line.size() < digits + 2 || markers.find(line[digits]) == kNowhere) return std::nullopt;
  return line[digits + 1] == ' ' ? std::optional(line.substr(digits + 2)) : std::nullopt;
}

class NotesParser {
 public:
  void AddLine(std::string_view line) {
    const std::string_view indented = SkipAny(line, kBlanks);
    const std::string_view content = indented.substr(0, indented.find_last_not_of(" \t\r") + 1);
    // A line of nothing but HTML tags ends the open block, just as a blank line does.
    if (content.empty() || (content[0] == '<' && base::Trim(StripMarkdown(content)).empty())) {
      Begin({});
    } else if (content[0] == '>') {
      AddQuote(SkipAny(content.substr(1), kBlanks));
    } else if (content[0] == '#') {
      Begin({});
      blocks_.push_back({Kind::Heading, StripMarkdown(SkipAny(SkipAny(content, "#"), kBlanks))});
    } else if (const std::optional<std::string_view> item = ItemText(content)) {
      // Two blanks make a level and a tab counts as one blank: five give level 2, and eight or
      // more stay at 3.
      const size_t level = std::min((line.size() - indented.size()) / 2, kDeepestLevel);
      Begin({Kind::Item, std::string(*item), static_cast<int>(level)});
    } else {
      // Plain text after a quote starts a paragraph of its own, while after an item it continues
      // the item.
      if (pending_.kind == Kind::Quote) Begin({});
      Continue(content);
    }
  }

  std::vector<NotesBlock> Finish() {
    Begin({});
    return std::move(blocks_);
  }

 private:
  void AddQuote(std::string_view text) {
    // The marker line of an alert, such as "[!NOTE]", is skipped; the quoted lines after it form
    // the quote.
    const bool alertMarker = text.starts_with("[!");
    if (alertMarker) return;
    if (pending_.kind != Kind::Quote) Begin({Kind::Quote});
    Continue(text);
  }

  void Begin(NotesBlock next) {
    // An open block without text is dropped, so closing twice in a row adds nothing.
    if (!pending_.text.empty()) blocks_.push_back({pending_.kind, StripMarkdown(pending_.text), pending_.level});
    pending_ = std::move(next);
  }

  void Continue(std::string_view text) {
    if (!pending_.text.empty()) pending_.text += ' ';
    pending_.text += text;
  }

  NotesBlock pending_;
  std::vector<NotesBlock> blocks_;
};

}  // namespace

std::vector<NotesBlock> ParseReleaseNotes(std::string_view markdown) {
  NotesParser parser;
  for (const std::string_view line : base::Split(markdown, '\n')) parser.AddLine(line);
  return parser.Finish();
}

std::string StripMarkdown(std::string_view text) {
  std::string plain;
  // Each pass removes at least one character, so the loop ends. "**Fix** [log](x)" becomes "Fix
  // log".
  while (!text.empty()) {
    if (const size_t dropped = DroppedLength(text)) {
      text.remove_prefix(dropped);
    } else if (const std::optional<Link> link = ReadLink(text)) {
      plain += link->label;
      text.remove_prefix(link->length);
    } else {
      plain += text.front();
      text.remove_prefix(1);
    }
  }
  return plain;
}

}  // namespace launcher
