// The parts of an Office Open XML package (.xlsx) and their relationships:
// which part a relationship points to is a name inside the archive, worked
// out from the names alone.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "zip_archive.h"

namespace ap {

struct Relationship {
  std::string id;
  std::string type;    // its URI; compared by its last segment ("worksheet", "sharedStrings")
  std::string target;  // the part it points to, resolved; empty for an external target
};

// The relationships of `part` ("xl/workbook.xml" has them in
// "xl/_rels/workbook.xml.rels"; "" is the package's own, "_rels/.rels").
// None when there is no such part.
std::vector<Relationship> ReadRelationships(const ZipArchive& archive, std::string_view part);

// The target of the first relationship whose type ends with "/<kind>"; empty when none.
std::string TargetOfType(const std::vector<Relationship>& relationships, std::string_view kind);

// A relationship's target as a part name: relative to the folder of
// `source`, or from the package's root when it starts with '/'; "." and ".."
// resolved, and never above the root.
std::string ResolvePartName(std::string_view source, std::string_view target);

// The part of the package's main document ("xl/workbook.xml" in what Excel
// writes), or empty when the package names none.
std::string MainDocumentPart(const ZipArchive& archive);

}  // namespace ap
