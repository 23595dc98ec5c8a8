#include "app_error.h"

#include "wide_text.h"
#include "win32_handles.h"

namespace ap::ui {

Text SystemErrorText(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  const LocalMemory owner(buffer);
  Text text = length > 0 ? ToText({buffer, length}) : Text(u"System error ") + ToText(std::to_wstring(code));
  while (!text.empty() && (text.back() <= u' ' || text.back() == u'.')) text.pop_back();
  return text;
}

Text WithFullStop(Text message) {
  if (!message.empty() && message.back() > u'.') message += u'.';
  return message;
}

}  // namespace ap::ui
