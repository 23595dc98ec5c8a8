// A real TForm1 for each test, with its result files going to a folder of the
// test's own and its errors and Notepad calls recorded instead of shown.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/result_file.h"
#include "core/text_split.h"
#include "ui/app_error.h"
#include "core/utf8.h"
#include "ui/text_controls.h"
#include "ui/uMain.h"
#include "ui/wide_text.h"
#include "platform/win32_handles.h"

namespace ap::ui::testing {

// Handles the messages waiting for this thread's windows.
inline void Pump() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

// Handles this thread's messages, as the message loop would, while `going`
// holds: the window works meanwhile, and so do its runs.
template <typename Condition>
void PumpWhile(Condition going) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
  MSG message;
  while (going()) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "still waiting after 3 minutes";
    if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    } else {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
  }
}

// Holds the given keys down in this thread's keyboard state for a scope, so
// that a key message sent meanwhile sees Ctrl or Shift as held.
class KeysHeld {
 public:
  explicit KeysHeld(std::initializer_list<BYTE> keys) {
    GetKeyboardState(saved_);
    BYTE state[256];
    std::copy(std::begin(saved_), std::end(saved_), state);
    for (const BYTE key : keys) state[key] = 0x80;
    SetKeyboardState(state);
  }
  ~KeysHeld() { SetKeyboardState(saved_); }

 private:
  BYTE saved_[256];
};

// Puts one or more formats on the clipboard, as another program would.
inline void PutOnClipboard(const std::vector<std::pair<UINT, std::string>>& formats) {
  const win32::ClipboardSession clipboard(nullptr);
  ASSERT_TRUE(clipboard.open());
  EmptyClipboard();
  for (const auto& [format, bytes] : formats) {
    win32::GlobalMemory block(GlobalAlloc(GMEM_MOVEABLE, bytes.size()));
    {
      const win32::GlobalLockGuard lock(block.get());
      std::memcpy(lock.data(), bytes.data(), bytes.size());
    }
    if (SetClipboardData(format, block.get())) block.release();
  }
}

inline std::string Utf16Bytes(TextView text, bool terminate = true) {
  std::string bytes(reinterpret_cast<const char*>(text.data()), text.size() * 2);
  if (terminate) bytes.append(2, '\0');
  return bytes;
}

inline void PutTextOnClipboard(TextView text) { PutOnClipboard({{CF_UNICODETEXT, Utf16Bytes(text)}}); }

inline std::vector<UINT> ClipboardFormats() {
  std::vector<UINT> formats;
  const win32::ClipboardSession clipboard(nullptr);
  if (!clipboard.open()) return formats;
  for (UINT format = EnumClipboardFormats(0); format != 0; format = EnumClipboardFormats(format)) formats.push_back(format);
  return formats;
}

// Runs ui_test_helper, which lives beside this test program.
class Helper {
 public:
  explicit Helper(const std::wstring& arguments) {
    std::wstring folder(MAX_PATH, L'\0');
    folder.resize(GetModuleFileNameW(nullptr, folder.data(), MAX_PATH));
    folder.resize(folder.find_last_of(L'\\') + 1);
    std::wstring command = L"\"" + folder + L"ui_test_helper.exe\" " + arguments;
    STARTUPINFOW startup = {sizeof startup};
    PROCESS_INFORMATION info = {};
    if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
      process_.reset(info.hProcess);
      id_ = info.dwProcessId;
      const win32::UniqueHandle thread(info.hThread);
    }
  }
  ~Helper() {
    if (process_ && WaitForSingleObject(process_.get(), 10000) != WAIT_OBJECT_0) TerminateProcess(process_.get(), 1);
  }
  bool started() const { return static_cast<bool>(process_); }
  DWORD id() const { return id_; }
  // Ends a helper that would not end by itself.
  void End() {
    if (process_ && TerminateProcess(process_.get(), 0)) WaitForSingleObject(process_.get(), 10000);
  }

 private:
  win32::UniqueHandle process_;
  DWORD id_ = 0;
};

inline std::string FileBytes(const Text& path) {
  const win32::UniqueFile file(CreateFileW(WidePtr(path), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!file) return "<missing>";
  std::string bytes(GetFileSize(file.get(), nullptr), '\0');
  DWORD read = 0;
  ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
  bytes.resize(read);
  return bytes;
}

inline std::string Utf8(TextView text) { return ToUtf8(text); }

// Deletes a folder and all below it, however long its paths.
inline void RemoveTree(const std::wstring& folder) {
  const std::wstring base = folder.starts_with(L"\\\\?\\") ? folder : L"\\\\?\\" + folder;
  WIN32_FIND_DATAW entry;
  const win32::UniqueFindHandle search(FindFirstFileW((base + L"\\*").c_str(), &entry));
  if (search) {
    do {
      const std::wstring name = entry.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring path = base + L"\\" + name;
      if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(path);
      } else {
        DeleteFileW(path.c_str());
      }
    } while (FindNextFileW(search.get(), &entry));
  }
  RemoveDirectoryW(base.c_str());
}

// A path that the test run gives in an environment variable, in the backslash
// form the program shows; empty when the run gives none.
inline Text PathFromEnvironment(const char* variable) {
  const char* value = std::getenv(variable);
  if (value == nullptr) return {};
  Text path = FromUtf8(value);
  std::replace(path.begin(), path.end(), u'/', u'\\');
  return path;
}

// A folder that the test run prepared, named by an environment variable;
// empty when the run could not prepare it.
inline Text PreparedFolder(const char* variable, const char16_t* marker) {
  const Text path = PathFromEnvironment(variable);
  if (path.empty()) return {};
  const Text folder = path + u"\\";
  if (GetFileAttributesW(WidePtr(folder + marker)) == INVALID_FILE_ATTRIBUTES) return {};
  return folder;
}

// Whether the window has an OLE drop target of its own: a second one is
// refused while it has.
inline bool HasDropTarget(HWND window) {
  class NoTarget final : public IDropTarget {
   public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
      *object = id == IID_IUnknown || id == IID_IDropTarget ? this : nullptr;
      return *object != nullptr ? S_OK : E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }  // lives on the caller's stack
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject*, DWORD, POINTL, DWORD* effect) override { return None(effect); }
    HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD* effect) override { return None(effect); }
    HRESULT STDMETHODCALLTYPE DragLeave() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Drop(IDataObject*, DWORD, POINTL, DWORD* effect) override { return None(effect); }

   private:
    static HRESULT None(DWORD* effect) {
      *effect = DROPEFFECT_NONE;
      return S_OK;
    }
  } target;
  const HRESULT result = RegisterDragDrop(window, &target);
  if (SUCCEEDED(result)) RevokeDragDrop(window);
  return result == DRAGDROP_E_ALREADYREGISTERED;
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    folderPath_ = std::filesystem::temp_directory_path() / (std::string("audienceprep-ui-") + info->name());
    RemoveTree(folderPath_.wstring());
    std::filesystem::create_directories(folderPath_);
    folder_ = ToText(folderPath_.wstring()) + u"\\";
    MakeForm();
  }

  void TearDown() override {
    form_.reset();
    Pump();
    RemoveTree(folderPath_.wstring());
  }

  // A new window in the place of the test's window.
  void MakeForm() {
    form_.reset();
    form_ = std::make_unique<TForm1>();
    form_->resultFilePlace.folder = [this] { return folder_; };
    form_->resultFilePlace.tickCount = [this] { return tick_; };
    form_->resultFilePlace.open = [this](const Text& path) { opened_.push_back(path); };
    form_->showError = [this](const Text& message) { errors_.push_back(message); };
    form_->Show(SW_SHOWNOACTIVATE);
    Pump();
  }

  TForm1& form() { return *form_; }
  StringList Log() { return WindowLines(form_->Memo2); }
  // Clicks the button and waits for the run it starts to end.
  void Click(HWND button) {
    SendMessageW(button, BM_CLICK, 0, 0);
    WaitForRun();
  }
  void WaitForRun() {
    PumpWhile([this] { return form_->Running(); });
    Pump();
  }
  void SetInput(const Text& text) { SetWindowTextW(form_->RichEdit1, WidePtr(text)); }
  Text InputText() { return WindowText(form_->RichEdit1); }
  Text ResultPath(std::uint32_t tick) { return folder_ + ResultFileName(tick); }
  std::vector<std::wstring> FilesInFolder() {
    std::vector<std::wstring> names;
    for (const auto& entry : std::filesystem::directory_iterator(folderPath_)) names.push_back(entry.path().filename().wstring());
    return names;
  }
  // The window as between runs.
  void ExpectIdle() {
    EXPECT_FALSE(form_->Running());
    for (const HWND control : {form_->RichEdit1, form_->Button1, form_->Button2, form_->CheckBox1, form_->Button3}) {
      EXPECT_TRUE(IsWindowEnabled(control)) << Utf8(WindowText(control));
    }
    EXPECT_EQ(WindowText(form_->Button1), u"Обработать таблицу из окна выше");
    EXPECT_EQ(WindowText(form_->Button2), u"Обработать таблицу из буфера обмена");
    EXPECT_EQ(WindowText(form_->Button3), u"Открыть файл…");
    EXPECT_TRUE(HasDropTarget(form_->handle()));  // file drops answered
    EXPECT_FALSE(IsWindowVisible(form_->ProgressBar1));
    EXPECT_FALSE(FromClipboard);
  }

  std::filesystem::path folderPath_;
  Text folder_;
  std::uint32_t tick_ = 1000;
  std::vector<Text> opened_, errors_;
  std::unique_ptr<TForm1> form_;
};

}  // namespace ap::ui::testing
