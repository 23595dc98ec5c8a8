/*
 * Runs expat as a parser that can be stopped and resumed: Continue() reads a chunk from the
 * source, expat calls the static callbacks, and these pass the events to the handler until it
 * pauses or the document ends. Callbacks and Continue() share a kept exception, the nesting depth
 * and a count of the bytes fed since the last event. A refusal inside a callback is thrown by
 * Fail(), caught before it reaches expat and thrown again by Continue(). AppendUtf8AsUtf16() turns
 * UTF-8 into the UTF-16 of texts and messages.
 */
#include "xml_reader.h"

#include <expat.h>

#include <cstring>
#include <new>

#include "damaged_file.h"
#include "text_format.h"

namespace ap {

namespace {

// Between a namespace and a local name in the names expat reports; no XML
// name or URI holds this character.
constexpr char kNamespaceSeparator = '\x01';
// Without namespaces expat reports names as written, so "x:row" splits into the space "x" and the
// local name "row".
constexpr char kPrefixSeparator = ':';
constexpr int kChunk = 128 * 1024;

// Codes without a case of their own share the general wording. Continue() asks only after it has
// ruled out a kept exception, so a parse stopped by a handler's failure is not described here.
TextView ExpatProblem(XML_Error error) {
  switch (error) {
    case XML_ERROR_NO_MEMORY: return u"не хватает памяти";
    case XML_ERROR_NO_ELEMENTS: return u"нет ни одного элемента";
    case XML_ERROR_UNCLOSED_TOKEN:
    case XML_ERROR_PARTIAL_CHAR: return u"разметка обрывается";
    case XML_ERROR_TAG_MISMATCH: return u"закрывающий тег не совпадает с открытым";
    case XML_ERROR_DUPLICATE_ATTRIBUTE: return u"атрибут повторяется";
    case XML_ERROR_JUNK_AFTER_DOC_ELEMENT: return u"лишнее после корневого элемента";
    case XML_ERROR_UNDEFINED_ENTITY: return u"неизвестная ссылка на сущность";
    case XML_ERROR_BAD_CHAR_REF: return u"неверная ссылка на символ";
    case XML_ERROR_UNKNOWN_ENCODING: return u"неизвестная кодировка";
    case XML_ERROR_INCORRECT_ENCODING: return u"байты не в объявленной кодировке";
    case XML_ERROR_UNCLOSED_CDATA_SECTION: return u"секция CDATA не закрыта";
    case XML_ERROR_UNBOUND_PREFIX: return u"префикс без пространства имён";
    case XML_ERROR_AMPLIFICATION_LIMIT_BREACH: return u"сущности раскрываются слишком сильно";
    default: return u"ошибка разметки XML";
  }
}

}  // namespace

// Takes the first match in the tag's order. The view points into expat's memory for the current
// start tag, so a handler that needs the value later must copy it. An empty value and a missing
// attribute look the same to the caller.
std::string_view XmlAttributes::Get(std::string_view local, std::string_view spaceSuffix) const {
  for (const char** pair = pairs_; *pair != nullptr; pair += 2) {
    const XmlName name = SplitXmlName(pair[0], separator_);
    if (name == local && name.space.ends_with(spaceSuffix)) return ShortText(pair[1]);
  }
  return {};
}

// expat calls C functions; no exception may pass through it, so a handler's
// is kept and the parser stopped, and Continue() rethrows it.
struct XmlReader::Callbacks {
  static XmlReader& Self(void* data) { return *static_cast<XmlReader*>(data); }

  template <typename Body>
  static void Guarded(void* data, Body body) {
    XmlReader& self = Self(data);
    // Any event proves that expat has finished a token, so the count towards kMaxXmlToken begins
    // anew.
    self.fedSinceEvent_ = 0;
    // expat may still report an event after it was told to stop, such as the end of an empty
    // element; the handler must not see it, and the first exception must stay the one that is
    // kept.
    if (self.failure_) return;
    try {
      body(self);
    } catch (...) {
      self.failure_ = std::current_exception();
      XML_StopParser(self.parser_, XML_FALSE);
    }
  }

  static void Start(void* data, const XML_Char* name, const XML_Char** attributes) {
    Guarded(data, [&](XmlReader& self) {
      // Counted before the handler sees the element: from a starting depth of 0 the 256th level
      // passes and the 257th is refused. The number in the message is written out, so it has to
      // change together with kMaxXmlDepth.
      if (++self.depth_ > kMaxXmlDepth) self.Fail(u"элементы вложены глубже 256 уровней");
      self.handler_.StartElement(SplitXmlName(name, self.separator_), XmlAttributes(attributes, self.separator_));
    });
  }
  static void End(void* data, const XML_Char* name) {
    Guarded(data, [&](XmlReader& self) {
      --self.depth_;
      self.handler_.EndElement(SplitXmlName(name, self.separator_));
    });
  }
  static void Characters(void* data, const XML_Char* text, int size) {
    Guarded(data, [&](XmlReader& self) {
      if (self.wantsText_) self.handler_.Characters(std::string_view(text, static_cast<std::size_t>(size)));
    });
  }
  // The empty body is enough: Guarded() itself resets the count of fed bytes, so a long run of
  // comments is not taken for one endless token.
  static void Other(void* data, const XML_Char*) {
    Guarded(data, [](XmlReader&) {});
  }
  static void Instruction(void* data, const XML_Char*, const XML_Char*) {
    Guarded(data, [](XmlReader&) {});
  }
  static void Doctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    Guarded(data, [](XmlReader& self) { self.Fail(u"объявление DOCTYPE в части книги"); });
  }
  // Entities are declared inside a DOCTYPE, whose start has already failed by then; this is a
  // second barrier.
  static void Entity(void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*, const XML_Char*,
                     const XML_Char*, const XML_Char*) {
    Guarded(data, [](XmlReader& self) { self.Fail(u"объявление сущности в части книги"); });
  }
};

XmlReader::XmlReader(ByteSource& source, XmlHandler& handler, std::string_view part, bool wantsText,
                     bool namespaces)
    : parser_(namespaces ? XML_ParserCreateNS(nullptr, kNamespaceSeparator) : XML_ParserCreate(nullptr)),
      source_(source),
      handler_(handler),
      part_(part),
      wantsText_(wantsText),
      separator_(namespaces ? kNamespaceSeparator : kPrefixSeparator) {
  if (parser_ == nullptr) throw std::bad_alloc();
  XML_SetUserData(parser_, this);
  XML_SetElementHandler(parser_, Callbacks::Start, Callbacks::End);
  // Character data is always followed, if only to know that expat is not
  // holding a token of unbounded length.
  XML_SetCharacterDataHandler(parser_, Callbacks::Characters);
  XML_SetCommentHandler(parser_, Callbacks::Other);
  XML_SetProcessingInstructionHandler(parser_, Callbacks::Instruction);
  XML_SetStartDoctypeDeclHandler(parser_, Callbacks::Doctype);
  XML_SetEntityDeclHandler(parser_, Callbacks::Entity);
  XML_SetParamEntityParsing(parser_, XML_PARAM_ENTITY_PARSING_NEVER);
}

XmlReader::~XmlReader() { XML_ParserFree(parser_); }

bool XmlReader::Continue() {
  while (!ended_) {
    XML_Status status;
    if (suspended_) {
      // Cleared first, because the handler may pause again within the rest of the same buffer.
      // Nothing new is read until expat has worked through that rest.
      suspended_ = false;
      status = XML_ResumeParser(parser_);
    } else {
      void* const buffer = XML_GetBuffer(parser_, kChunk);
      if (buffer == nullptr) throw std::bad_alloc();
      std::size_t count;
      try {
        count = source_.Read(static_cast<char*>(buffer), kChunk);
      } catch (...) {
        // A source that threw is not read again: later calls return false.
        ended_ = true;
        throw;
      }
      // An empty read means the end of the source; the final call with no bytes lets expat report
      // elements or tokens left open.
      fedLast_ = count == 0;
      fedSinceEvent_ += count;
      // With full chunks of 128 KiB, 512 of them without an event make exactly 64 MiB and still
      // pass; the 513th is refused before expat parses it.
      if (fedSinceEvent_ > kMaxXmlToken) {
        ended_ = true;
        Fail(u"элемент разметки длиннее 64 МиБ");
      }
      status = XML_ParseBuffer(parser_, static_cast<int>(count), fedLast_);
    }
    // Must come before the status check: a parse stopped by a callback also returns
    // XML_STATUS_ERROR, and the handler's own exception would be lost behind a general markup
    // message.
    if (failure_) {
      ended_ = true;
      std::rethrow_exception(failure_);
    }
    if (status == XML_STATUS_ERROR) {
      ended_ = true;
      Fail(ExpatProblem(XML_GetErrorCode(parser_)));
    }
    if (status == XML_STATUS_SUSPENDED) {
      suspended_ = true;
      return true;
    }
    // fedLast_ outlives a pause, so a document paused during its final call ends here once the
    // resumed parse runs through.
    if (fedLast_) ended_ = true;
  }
  return false;
}

void XmlReader::Pause() { XML_StopParser(parser_, XML_TRUE); }

std::uint64_t XmlReader::Position() const {
  const XML_Index index = XML_GetCurrentByteIndex(parser_);
  // expat gives a negative index when it has no current position.
  return index < 0 ? 0 : static_cast<std::uint64_t>(index);
}

Text XmlReader::Where() const {
  Text where;
  AppendUtf8AsUtf16(part_, where);
  // expat counts lines from 1 but columns from 0, hence the added one.
  AppendAll(where, u", строка ", static_cast<std::uint64_t>(XML_GetCurrentLineNumber(parser_)), u", позиция ",
            static_cast<std::uint64_t>(XML_GetCurrentColumnNumber(parser_)) + 1);
  return where;
}

void XmlReader::Fail(TextView what) const { throw Damaged(Concat(Where(), u": ", what)); }

void AppendUtf8AsUtf16(std::string_view utf8, Text& out) {
  const std::size_t start = out.size();
  // Sequences of one to three bytes give one unit and those of four bytes give two, so the byte
  // count is an upper bound; the final resize drops what was not used.
  out.resize(start + utf8.size());  // never more units than bytes
  char16_t* at = out.data() + start;
  const auto byte = [&utf8](std::size_t i) { return static_cast<unsigned char>(utf8[i]); };
  for (std::size_t i = 0; i < utf8.size();) {
    const unsigned char lead = byte(i);
    // The lead byte alone sets the length; the bytes after it are not checked, so the input must
    // be well-formed UTF-8 except for a cut at its end.
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (utf8.size() - i < length) {
      *at++ = 0xFFFD;
      break;
    }
    if (lead < 0x80) {
      *at++ = lead;
      i += 1;
    } else if (lead < 0xE0) {
      *at++ = static_cast<char16_t>((lead & 0x1F) << 6 | (byte(i + 1) & 0x3F));
      i += 2;
    } else if (lead < 0xF0) {
      *at++ = static_cast<char16_t>((lead & 0x0F) << 12 | (byte(i + 1) & 0x3F) << 6 | (byte(i + 2) & 0x3F));
      i += 3;
    } else {
      // Beyond U+FFFF a surrogate pair is needed: F0 9F 98 80 gives 0x1F600, less 0x10000 is
      // 0xF600, whose upper bits 0x3D and lower bits 0x200 make D83D DE00.
      const char32_t cp = (lead & 0x07) << 18 | (byte(i + 1) & 0x3F) << 12 | (byte(i + 2) & 0x3F) << 6 |
                          (byte(i + 3) & 0x3F);
      *at++ = static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      *at++ = static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
      i += 4;
    }
  }
  out.resize(static_cast<std::size_t>(at - out.data()));
}

}  // namespace ap
