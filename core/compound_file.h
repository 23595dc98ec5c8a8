// Compound File Binary (OLE) files: binary .xls workbooks, and Office
// documents protected by a password, whose encrypted package is a stream
// named "EncryptedPackage" inside one.
#pragma once

#include <string_view>

namespace ap {

inline constexpr std::string_view kCompoundFileSignature = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";

// Whether the compound file's directory holds a stream named EncryptedPackage.
// Throws TableFileError (Damaged) when the directory cannot be read.
bool HoldsEncryptedPackage(std::string_view bytes);

}  // namespace ap
