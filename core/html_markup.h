// A lenient scanner of HTML as browsers read it, enough for tables: text
// and tags in order, comments and the contents of <script> and <style>
// passed over, attributes and character references read as browsers do.
// It builds no tree and needs no well-formed input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "text.h"

namespace ap {

struct HtmlTag {
  bool end = false;      // </name>
  TextView name;         // as written; compare with SameHtmlName
  TextView attributes;   // what stands between the name and '>'
};

class HtmlScanner {
 public:
  explicit HtmlScanner(TextView text, std::size_t from = 0) : text_(text), at_(from) {}
  enum class Piece { Characters, Tag, End };
  // The next run of text (character references not yet decoded) or tag.
  Piece Next();
  TextView text() const { return piece_; }  // of Characters
  const HtmlTag& tag() const { return tag_; }
  // Where the piece last returned ends.
  std::size_t position() const { return at_; }

 private:
  TextView text_;
  std::size_t at_;
  TextView piece_;
  HtmlTag tag_;
  TextView rawTextEnd_;  // after <script> or <style>: the end tag that closes its text
};

// Whether an element's name is `lower` (ASCII lower case), in any letter case.
bool SameHtmlName(TextView name, std::u16string_view lower);

// The value of the attribute `lower` (ASCII lower case), references not
// decoded; nullopt when the tag has none.
std::optional<TextView> HtmlAttribute(TextView attributes, std::u16string_view lower);

// Text with its character references (&amp; &#1078; &#x416;) decoded.
void AppendHtmlText(TextView raw, Text& out);

// A number of an attribute such as colspan, as browsers read it: its leading
// digits; nullopt without any.
std::optional<std::uint64_t> HtmlNumber(TextView value);

}  // namespace ap
