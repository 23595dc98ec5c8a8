// A streaming XML parser (expat) for the parts of workbooks, read as they
// inflate and stopped wherever the handler has what it needs, such as a
// whole row. Only what such parts hold is accepted: no DTD (a DOCTYPE is
// refused, so no entity can be declared, let alone expanded), elements
// nested at most kMaxXmlDepth deep, no single markup token longer than
// kMaxXmlToken bytes. Every refusal is a TableFileError (Damaged) that names
// the part, the line and the column.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "byte_source.h"
#include "text.h"

struct XML_ParserStruct;  // expat's parser

namespace ap {

inline constexpr std::size_t kMaxXmlDepth = 256;
inline constexpr std::size_t kMaxXmlToken = std::size_t{64} << 20;

// An element's or attribute's name: its namespace (with namespaces followed)
// or prefix (without), empty for none, and its local name.
// Names and values of parts are short ("row", "c", "A1"): walked inline,
// unit by unit, they cost less than calls to the library's string functions,
// tens of millions of times over in a large sheet.
inline bool SameShortText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}
inline std::string_view ShortText(const char* text) {
  std::size_t size = 0;
  while (text[size] != '\0') ++size;
  return {text, size};
}

struct XmlName {
  std::string_view space;
  std::string_view local;
  bool operator==(std::string_view name) const { return SameShortText(local, name); }
};

// How a name reads: the namespace and the local name, or the prefix and the local name.
inline XmlName SplitXmlName(const char* name, char separator) {
  const char* last = nullptr;
  const char* at = name;
  for (; *at != '\0'; ++at) {
    if (*at == separator) last = at;
  }
  if (last == nullptr) return {{}, {name, static_cast<std::size_t>(at - name)}};
  return {{name, static_cast<std::size_t>(last - name)}, {last + 1, static_cast<std::size_t>(at - last - 1)}};
}

// The attributes of a start tag, as expat hands them over.
class XmlAttributes {
 public:
  XmlAttributes(const char** pairs, char separator) : pairs_(pairs), separator_(separator) {}
  // The value of the attribute of that local name, in a namespace (or with a
  // prefix) that ends with `spaceSuffix` (empty: any, or none); empty when
  // there is none.
  std::string_view Get(std::string_view local, std::string_view spaceSuffix = {}) const;
  // Calls `visit(XmlName, std::string_view value)` for each attribute, in one pass.
  template <typename Visit>
  void ForEach(Visit visit) const {
    for (const char** pair = pairs_; *pair != nullptr; pair += 2) visit(SplitXmlName(pair[0], separator_), ShortText(pair[1]));
  }

 private:
  const char** pairs_;
  char separator_;
};

class XmlHandler {
 public:
  virtual ~XmlHandler() = default;
  virtual void StartElement(XmlName name, const XmlAttributes& attributes) = 0;
  virtual void EndElement(XmlName name) = 0;
  // Character data in UTF-8, in pieces; references already resolved.
  virtual void Characters(std::string_view) {}
};

class XmlReader {
 public:
  // `part` names the part in messages. Without `wantsText` no character data
  // is reported, which is faster for a scan of the structure. Following
  // `namespaces` costs time; parts whose names are told by their local names
  // alone (Office Open XML's) go without, their prefixes given as the names'
  // spaces.
  XmlReader(ByteSource& source, XmlHandler& handler, std::string_view part, bool wantsText = true,
            bool namespaces = false);
  ~XmlReader();
  XmlReader(const XmlReader&) = delete;
  XmlReader& operator=(const XmlReader&) = delete;

  // Parses on until the handler calls Pause() or the document ends; false
  // once it has ended (and ever after). Rethrows what a handler throws.
  bool Continue();
  // From a handler: stop after this event; Continue() goes on from there.
  void Pause();
  // Before the first Continue(), for a piece of a document parsed on its
  // own: how deep its first element stands, counted as nesting.
  void StartAtDepth(std::size_t depth) { depth_ = depth; }
  // How many bytes of the part lie before the event being handled.
  std::uint64_t Position() const;
  // "<part>, строка L, позиция C" of the event being handled.
  Text Where() const;
  // Refuses the part as damaged at the current place.
  [[noreturn]] void Fail(TextView what) const;

 private:
  struct Callbacks;

  ::XML_ParserStruct* parser_;
  ByteSource& source_;
  XmlHandler& handler_;
  std::string part_;
  bool wantsText_;
  char separator_;
  std::size_t depth_ = 0;
  std::size_t fedSinceEvent_ = 0;  // bytes given to expat since it last reported anything
  bool suspended_ = false;
  bool fedLast_ = false;
  bool ended_ = false;
  std::exception_ptr failure_;
};

// Appends UTF-8, as expat gives it, as UTF-16 (a sequence cut short at the end as U+FFFD).
void AppendUtf8AsUtf16(std::string_view utf8, Text& out);

// The text of XML character data in UTF-16.
inline Text Utf16Of(std::string_view utf8) {
  Text text;
  AppendUtf8AsUtf16(utf8, text);
  return text;
}

}  // namespace ap
