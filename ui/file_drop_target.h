// Files dragged over the window are answered before they are let go: the
// system shows the no-drop cursor when the window would not take them now.
// An OLE drop target, since WM_DROPFILES cannot say no.
#pragma once

#include <windows.h>
#include <oleidl.h>
#include <shellapi.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "core/text.h"

namespace ap::ui {

class FileDropTarget final : public IDropTarget {
 public:
  // Made with one reference, its owner's.
  FileDropTarget() { ++living_; }
  FileDropTarget(const FileDropTarget&) = delete;
  FileDropTarget& operator=(const FileDropTarget&) = delete;

  // How many are alive: once their windows are gone, none should be, unless
  // someone still holds a reference (the system, for a target never revoked).
  static int Living() { return living_.load(); }

  // Whether a drop of the files would be taken now, `folder` when one of them
  // is known to be a folder; asked as they come in and while they move.
  std::function<bool(const std::vector<Text>& paths, bool folder)> welcome;
  // The files let go over the window where they were welcome, or where a
  // folder was not known yet; called once the drop's source is let go.
  std::function<void(std::vector<Text> paths)> dropped;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keys, POINTL at, DWORD* effect) override;
  HRESULT STDMETHODCALLTYPE DragOver(DWORD keys, POINTL at, DWORD* effect) override;
  HRESULT STDMETHODCALLTYPE DragLeave() override;
  HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keys, POINTL at, DWORD* effect) override;

 private:
  ~FileDropTarget() { --living_; }
  bool Welcome() const noexcept;
  bool Answer(DWORD* effect) const noexcept;
  bool KnownFolder() const noexcept;

  std::atomic<ULONG> references_ = 1;
  std::vector<Text> paths_;  // of the drag over the window
  // Whether its one path is a folder: -1 while not known. Asked on a thread
  // of its own, since the disk may not answer; the answer outlives this
  // object if it comes late.
  std::shared_ptr<std::atomic<int>> folder_;
  static inline std::atomic<int> living_ = 0;
};

// The files of a drag's data (CF_HDROP); none when it holds no files.
std::vector<Text> DraggedFiles(IDataObject* data);

// The files of a drop's HDROP.
std::vector<Text> FilesOfDrop(HDROP drop);

}  // namespace ap::ui
