// AudiencePrep.exe: start-up and the message loop.
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>
#include <shellapi.h>

#include <new>
#include <vector>

#include "platform/win32_handles.h"
#include "ui/app_error.h"
#include "ui/uMain.h"
#include "ui/wide_text.h"

namespace {

// The files given on the command line: one dropped on AudiencePrep.exe, or
// opened with it.
std::vector<ap::Text> FilesOfCommandLine() {
  int count = 0;
  wchar_t** const words = CommandLineToArgvW(GetCommandLineW(), &count);
  const ap::win32::LocalMemory owner(words);
  std::vector<ap::Text> files;
  for (int k = 1; k < count && words != nullptr; ++k) files.push_back(ap::ui::ToText(words[k]));
  return files;
}

void ShowStartupError(const ap::Text& message) {
  MessageBoxW(nullptr, ap::ui::WidePtr(ap::ui::WithFullStop(message)), ap::ui::WidePtr(ap::ui::ApplicationTitle()),
              MB_ICONERROR | MB_OK);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int showCommand) {
  const INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  // The shell, which starts Notepad, wants COM on the calling thread.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);

  int status = 0;
  try {
    ap::ui::TForm1 form;  // created hidden; being the first window, it is the main one
    ap::ui::Form1 = &form;
    form.SetMainForm();
    form.Show(showCommand);
    if (const std::vector<ap::Text> files = FilesOfCommandLine(); !files.empty()) form.OpenFiles(files);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    ap::ui::Form1 = nullptr;
  } catch (const ap::ui::AppError& error) {
    // Only creating the window can fail here; event handlers report their own errors.
    ShowStartupError(error.message());
    status = 1;
  } catch (const std::bad_alloc&) {
    ShowStartupError(u"Out of memory");
    status = 1;
  }
  if (SUCCEEDED(com)) CoUninitialize();
  return status;
}
