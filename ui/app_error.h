// The one kind of error the window program shows: a platform failure with a
// message for the user.
#pragma once

#include <windows.h>

#include <exception>
#include <string>

#include "core/text.h"
#include "core/utf8.h"

namespace ap::ui {

class AppError : public std::exception {
 public:
  explicit AppError(Text message) : message_(std::move(message)), utf8_(ToUtf8(message_)) {}
  const Text& message() const { return message_; }
  const char* what() const noexcept override { return utf8_.c_str(); }

 private:
  Text message_;
  std::string utf8_;
};

// The system's description of an error code, without trailing blanks, line
// breaks and periods.
Text SystemErrorText(DWORD code);

// The message for the error box: a full stop is added unless the message is
// empty or already ends in punctuation at or below ".".
Text WithFullStop(Text message);

// The message for the user of the error being handled; called in a catch block.
Text MessageOfCurrentError();

// When an error that ended a handler is shown: at once, or once the message
// being handled is done (a modal box may not open while a window paints).
enum class ErrorReport { Now, AfterThisMessage };

}  // namespace ap::ui
