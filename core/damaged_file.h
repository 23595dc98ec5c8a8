// The refusal of a workbook or address book that cannot be read.
#pragma once

#include <utility>

#include "table_file.h"
#include "text.h"

namespace ap {

// `what` says what is wrong and where, as the message after "повреждён: " reads.
inline TableFileError Damaged(Text what) {
  return TableFileError::Refused(TableFileError::Reason::Damaged, std::move(what));
}

}  // namespace ap
