/*
 * Makes the texts of error messages: from a system code, or from the exception being handled,
 * whatever its type.
 */
#include "app_error.h"

#include <new>

#include "platform/system_error.h"
#include "wide_text.h"

namespace ap::ui {

Text SystemErrorText(DWORD code) { return FromUtf8(platform::SystemErrorMessage(code)); }

Text WithFullStop(Text message) {
  // "Out of memory" gains a stop; a text ending in "!" (0x21, below "." at 0x2E) does not.
  if (!message.empty() && message.back() > u'.') message += u'.';
  return message;
}

Text MessageOfCurrentError() {
  try {
    // Rethrown to learn its type; with no exception being handled this ends the program.
    throw;
  } catch (const AppError& error) {
    return error.message();
  } catch (const std::bad_alloc&) {
    return u"Out of memory";
  } catch (const std::exception& error) {
    const std::string what = error.what();  // our own errors are AppError; others speak ASCII
    return Text(what.begin(), what.end());
  } catch (...) {
    return u"Unknown error";
  }
}

}  // namespace ap::ui
