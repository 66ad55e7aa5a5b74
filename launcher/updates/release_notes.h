#pragma once

#include <string>
#include <string_view>
#include <vector>

// The part of Markdown that the launcher shows of a release's notes.
namespace launcher {

struct NotesBlock {
  enum class Kind { Paragraph, Heading, Item, Quote };

  Kind kind = Kind::Paragraph;
  std::string text;  // plain
  int level = 0;     // an item's nesting, 0 to 3

  friend bool operator==(const NotesBlock&, const NotesBlock&) = default;
};

[[nodiscard]] std::vector<NotesBlock> ParseReleaseNotes(std::string_view markdown);

// Drops images, HTML tags and emphasis marks, and keeps only the text of links.
[[nodiscard]] std::string StripMarkdown(std::string_view text);

}  // namespace launcher
