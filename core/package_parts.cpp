#include "package_parts.h"

#include "xml_reader.h"

namespace ap {

namespace {

// Relationship files are small: anything larger is not one.
constexpr std::uint64_t kMaxRelationshipsSize = 16 << 20;

class RelationshipsHandler : public XmlHandler {
 public:
  RelationshipsHandler(std::string_view source, std::vector<Relationship>& out) : source_(source), out_(out) {}
  void StartElement(XmlName name, const XmlAttributes& attributes) override {
    if (name != "Relationship") return;
    Relationship relationship{std::string(attributes.Get("Id")), std::string(attributes.Get("Type")), {}};
    if (attributes.Get("TargetMode") != "External") relationship.target = ResolvePartName(source_, attributes.Get("Target"));
    out_.push_back(std::move(relationship));
  }
  void EndElement(XmlName) override {}

 private:
  std::string_view source_;
  std::vector<Relationship>& out_;
};

}  // namespace

std::vector<Relationship> ReadRelationships(const ZipArchive& archive, std::string_view part) {
  const std::size_t slash = part.rfind('/');
  const std::string folder(slash == std::string_view::npos ? std::string_view{} : part.substr(0, slash + 1));
  const std::string name(slash == std::string_view::npos ? part : part.substr(slash + 1));
  const std::string relsPart = folder + "_rels/" + name + ".rels";
  std::vector<Relationship> relationships;
  const ZipEntry* const entry = archive.Find(relsPart);
  if (entry == nullptr) return relationships;
  const std::string bytes = archive.ReadAll(*entry, kMaxRelationshipsSize);
  MemorySource source(bytes);
  RelationshipsHandler handler(part, relationships);
  XmlReader reader(source, handler, entry->name, false);
  while (reader.Continue()) {
  }
  return relationships;
}

std::string TargetOfType(const std::vector<Relationship>& relationships, std::string_view kind) {
  for (const Relationship& relationship : relationships) {
    const std::string_view type = relationship.type;
    if (type.size() > kind.size() && type.ends_with(kind) && type[type.size() - kind.size() - 1] == '/') {
      return relationship.target;
    }
  }
  return {};
}

std::string ResolvePartName(std::string_view source, std::string_view target) {
  std::vector<std::string_view> segments;
  const auto add = [&segments](std::string_view path) {
    while (!path.empty()) {
      const std::size_t slash = path.find('/');
      const std::string_view segment = path.substr(0, slash);
      if (segment == "..") {
        if (!segments.empty()) segments.pop_back();
      } else if (!segment.empty() && segment != ".") {
        segments.push_back(segment);
      }
      if (slash == std::string_view::npos) break;
      path.remove_prefix(slash + 1);
    }
  };
  if (!target.starts_with('/')) {
    const std::size_t slash = source.rfind('/');
    if (slash != std::string_view::npos) add(source.substr(0, slash));
  }
  add(target);
  std::string name;
  for (const std::string_view segment : segments) {
    if (!name.empty()) name += '/';
    name += segment;
  }
  return name;
}

std::string MainDocumentPart(const ZipArchive& archive) {
  return TargetOfType(ReadRelationships(archive, ""), "officeDocument");
}

}  // namespace ap
