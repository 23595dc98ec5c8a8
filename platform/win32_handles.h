// One small owner per Win32 resource, so that every path out of a scope
// releases what it took. Windows only: for the files of the pending file and
// for the window program.
#pragma once

#include <windows.h>
#include <ole2.h>
#include <shellapi.h>

#include <cstddef>
#include <utility>

namespace ap::win32 {

// Owns one resource and releases it through Traits::Close when it goes.
// Traits::Invalid() is the value that owns nothing.
template <typename Traits>
class Unique {
 public:
  using Value = typename Traits::Value;

  Unique() = default;
  explicit Unique(Value value) : value_(value) {}
  Unique(Unique&& other) noexcept : value_(std::exchange(other.value_, Traits::Invalid())) {}
  Unique& operator=(Unique&& other) noexcept {
    reset(std::exchange(other.value_, Traits::Invalid()));
    return *this;
  }
  Unique(const Unique&) = delete;
  Unique& operator=(const Unique&) = delete;
  ~Unique() { reset(); }

  Value get() const { return value_; }
  explicit operator bool() const { return value_ != Traits::Invalid(); }
  Value release() { return std::exchange(value_, Traits::Invalid()); }
  void reset(Value value = Traits::Invalid()) {
    if (value_ != Traits::Invalid()) Traits::Close(value_);
    value_ = value;
  }

 private:
  Value value_ = Traits::Invalid();
};

template <typename T, auto CloseFunction>
struct NullIsNone {
  using Value = T;
  static T Invalid() { return nullptr; }
  static void Close(T value) { CloseFunction(value); }
};

struct FileHandleTraits {
  using Value = HANDLE;
  static HANDLE Invalid() { return INVALID_HANDLE_VALUE; }
  static void Close(HANDLE h) { ::CloseHandle(h); }
};

struct FindHandleTraits {
  using Value = HANDLE;
  static HANDLE Invalid() { return INVALID_HANDLE_VALUE; }
  static void Close(HANDLE h) { ::FindClose(h); }
};

inline void CloseKernelHandle(HANDLE h) { ::CloseHandle(h); }
inline void FreeGlobalBlock(HGLOBAL h) { ::GlobalFree(h); }
inline void FreeLocalBuffer(void* p) { ::LocalFree(p); }
inline void DeleteFontObject(HFONT f) { ::DeleteObject(f); }
inline void DeleteBitmapObject(HBITMAP b) { ::DeleteObject(b); }
inline void DeleteMemoryDC(HDC dc) { ::DeleteDC(dc); }
inline void DestroyMenuHandle(HMENU m) { ::DestroyMenu(m); }
inline void FinishDrop(HDROP drop) { ::DragFinish(drop); }

// A kernel object: process, thread, event. Files use UniqueFile (their "none" differs).
using UniqueHandle = Unique<NullIsNone<HANDLE, CloseKernelHandle>>;
using UniqueFile = Unique<FileHandleTraits>;
// A search of FindFirstFile.
using UniqueFindHandle = Unique<FindHandleTraits>;
// A memory block of GlobalAlloc; release() hands it on (for example to the clipboard).
using GlobalMemory = Unique<NullIsNone<HGLOBAL, FreeGlobalBlock>>;
// A buffer that the system allocated for us with LocalAlloc.
using LocalMemory = Unique<NullIsNone<void*, FreeLocalBuffer>>;
using UniqueFont = Unique<NullIsNone<HFONT, DeleteFontObject>>;
using UniqueBitmap = Unique<NullIsNone<HBITMAP, DeleteBitmapObject>>;
// A device context made by CreateCompatibleDC (those of GetDC and BeginPaint: WindowDC, PaintDC).
using UniqueMemoryDC = Unique<NullIsNone<HDC, DeleteMemoryDC>>;
using UniqueMenu = Unique<NullIsNone<HMENU, DestroyMenuHandle>>;
// The files of a drop (WM_DROPFILES), let go of once their names are read.
using DroppedFiles = Unique<NullIsNone<HDROP, FinishDrop>>;

// A COM object held by one reference, released when this goes.
template <typename Interface>
class ComReference {
 public:
  explicit ComReference(Interface* object = nullptr) : object_(object) {}
  ~ComReference() {
    if (object_ != nullptr) object_->Release();
  }
  ComReference(ComReference&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  ComReference& operator=(ComReference&& other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ComReference(const ComReference&) = delete;
  ComReference& operator=(const ComReference&) = delete;
  Interface* get() const { return object_; }
  Interface* operator->() const { return object_; }

 private:
  Interface* object_;
};

// OLE on this thread (OleInitialize), which a drop target needs, for the
// life of this object.
class OleSession {
 public:
  OleSession() : result_(::OleInitialize(nullptr)) {}
  ~OleSession() {
    if (SUCCEEDED(result_)) ::OleUninitialize();
  }
  OleSession(const OleSession&) = delete;
  OleSession& operator=(const OleSession&) = delete;
  bool ready() const { return SUCCEEDED(result_); }

 private:
  HRESULT result_;
};

// A window registered as an OLE drop target, revoked by Revoke or when this
// goes, whichever comes first. Revoking needs the window: a window that may
// be destroyed first (the user closes it) calls Revoke as it is destroyed
// (WM_DESTROY); else the system keeps its reference to the target.
class DropTargetRegistration {
 public:
  DropTargetRegistration() = default;
  ~DropTargetRegistration() { Revoke(); }
  DropTargetRegistration(const DropTargetRegistration&) = delete;
  DropTargetRegistration& operator=(const DropTargetRegistration&) = delete;
  // False when the system would not have it (OLE not ready on this thread).
  bool Register(HWND window, IDropTarget* target) {
    if (window_ == nullptr && SUCCEEDED(::RegisterDragDrop(window, target))) window_ = window;
    return window_ != nullptr;
  }
  void Revoke() {
    if (window_ != nullptr) ::RevokeDragDrop(std::exchange(window_, nullptr));
  }

 private:
  HWND window_ = nullptr;
};

// A storage medium that another program's data filled in
// (IDataObject::GetData), released (ReleaseStgMedium) when this goes.
class StorageMedium {
 public:
  StorageMedium() = default;
  ~StorageMedium() { ::ReleaseStgMedium(&medium_); }  // one left empty (TYMED_NULL) holds nothing
  StorageMedium(const StorageMedium&) = delete;
  StorageMedium& operator=(const StorageMedium&) = delete;
  STGMEDIUM* out() { return &medium_; }  // for the call that fills it
  const STGMEDIUM& get() const { return medium_; }

 private:
  STGMEDIUM medium_ = {};
};

// The window of an object of ours that has a window procedure (its user data
// points at the object): destroyed with the object, after it has let go of
// the window's messages, so that none reaches an object on its way out.
// When the window goes first (the user closed it) it is forgotten at
// WM_NCDESTROY, and its handle is never touched again.
class OwnedWindow {
 public:
  OwnedWindow() = default;
  OwnedWindow(const OwnedWindow&) = delete;
  OwnedWindow& operator=(const OwnedWindow&) = delete;
  ~OwnedWindow() {
    if (window_ == nullptr) return;
    ::SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    ::DestroyWindow(window_);
  }

  HWND get() const { return window_; }
  void Adopt(HWND window) { window_ = window; }  // at WM_NCCREATE
  void Forget() { window_ = nullptr; }           // at WM_NCDESTROY

 private:
  HWND window_ = nullptr;
};

// A timer of a window (SetTimer), killed when it goes: its WM_TIMER
// messages end with it. The window must outlive it.
class WindowTimer {
 public:
  WindowTimer(HWND window, UINT_PTR id, UINT milliseconds)
      : window_(window), id_(::SetTimer(window, id, milliseconds, nullptr)) {}
  ~WindowTimer() {
    if (id_ != 0) ::KillTimer(window_, id_);
  }
  WindowTimer(const WindowTimer&) = delete;
  WindowTimer& operator=(const WindowTimer&) = delete;

 private:
  HWND window_;
  UINT_PTR id_;
};

// The device context of a window's client area, for measuring or drawing outside WM_PAINT.
class WindowDC {
 public:
  explicit WindowDC(HWND window) : window_(window), dc_(::GetDC(window)) {}
  ~WindowDC() {
    if (dc_ != nullptr) ::ReleaseDC(window_, dc_);
  }
  WindowDC(const WindowDC&) = delete;
  WindowDC& operator=(const WindowDC&) = delete;
  HDC get() const { return dc_; }

 private:
  HWND window_;
  HDC dc_;
};

// BeginPaint and EndPaint around the drawing of WM_PAINT.
class PaintDC {
 public:
  explicit PaintDC(HWND window) : window_(window), dc_(::BeginPaint(window, &paint_)) {}
  ~PaintDC() { ::EndPaint(window_, &paint_); }
  PaintDC(const PaintDC&) = delete;
  PaintDC& operator=(const PaintDC&) = delete;
  HDC get() const { return dc_; }
  const RECT& area() const { return paint_.rcPaint; }

 private:
  HWND window_;
  PAINTSTRUCT paint_ = {};
  HDC dc_;
};

// An object selected into a device context, the previous one put back at the end.
class SelectedObject {
 public:
  SelectedObject(HDC dc, HGDIOBJ object) : dc_(dc), previous_(::SelectObject(dc, object)) {}
  ~SelectedObject() {
    if (previous_ != nullptr) ::SelectObject(dc_, previous_);
  }
  SelectedObject(const SelectedObject&) = delete;
  SelectedObject& operator=(const SelectedObject&) = delete;

 private:
  HDC dc_;
  HGDIOBJ previous_;
};

// The clipboard, open for the duration of a scope. Opening fails when another
// program holds it open; `open()` tells.
class ClipboardSession {
 public:
  explicit ClipboardSession(HWND owner)
      : open_(::OpenClipboard(owner) != FALSE), error_(open_ ? ERROR_SUCCESS : ::GetLastError()) {}
  ~ClipboardSession() {
    if (open_) ::CloseClipboard();
  }
  ClipboardSession(const ClipboardSession&) = delete;
  ClipboardSession& operator=(const ClipboardSession&) = delete;
  bool open() const { return open_; }
  DWORD error() const { return error_; }  // why it did not open

 private:
  bool open_;
  DWORD error_;
};

// A movable global memory block locked for reading or writing.
class GlobalLockGuard {
 public:
  explicit GlobalLockGuard(HGLOBAL block) : block_(block), data_(::GlobalLock(block)) {}
  ~GlobalLockGuard() {
    if (data_ != nullptr) ::GlobalUnlock(block_);
  }
  GlobalLockGuard(const GlobalLockGuard&) = delete;
  GlobalLockGuard& operator=(const GlobalLockGuard&) = delete;

  void* data() const { return data_; }
  std::size_t size() const { return data_ != nullptr ? ::GlobalSize(block_) : 0; }

 private:
  HGLOBAL block_;
  void* data_;
};

}  // namespace ap::win32
