#include "file_drop_target.h"

#include <shellapi.h>

#include <string>
#include <thread>

#include "platform/win32_handles.h"
#include "wide_text.h"

namespace ap::ui {

namespace {

constexpr int kUnknown = -1;

FORMATETC FilesFormat() { return {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}; }

// Whether the path is a folder, told into the answer once its disk answers.
std::shared_ptr<std::atomic<int>> AskWhetherFolder(const Text& path) noexcept {
  try {
    auto answer = std::make_shared<std::atomic<int>>(kUnknown);
    std::thread([answer, path] {
      const DWORD attributes = GetFileAttributesW(WidePtr(path));
      answer->store(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
    }).detach();
    return answer;
  } catch (...) {
    return nullptr;  // no memory or no thread: a folder is told by the drop's own message
  }
}

}  // namespace

std::vector<Text> FilesOfDrop(HDROP drop) {
  std::vector<Text> paths(DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0));
  for (UINT k = 0; k < paths.size(); ++k) {
    std::wstring path(DragQueryFileW(drop, k, nullptr, 0), L'\0');
    path.resize(DragQueryFileW(drop, k, path.data(), static_cast<UINT>(path.size() + 1)));
    paths[k] = ToText(path);
  }
  return paths;
}

std::vector<Text> DraggedFiles(IDataObject* data) {
  FORMATETC format = FilesFormat();
  win32::StorageMedium medium;
  if (data == nullptr || FAILED(data->GetData(&format, medium.out()))) return {};
  const win32::GlobalLockGuard lock(medium.get().hGlobal);
  if (lock.data() == nullptr) return {};
  return FilesOfDrop(static_cast<HDROP>(medium.get().hGlobal));
}

HRESULT FileDropTarget::QueryInterface(REFIID id, void** object) {
  if (object == nullptr) return E_POINTER;
  if (id == IID_IUnknown || id == IID_IDropTarget) {
    *object = static_cast<IDropTarget*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG FileDropTarget::AddRef() { return ++references_; }

ULONG FileDropTarget::Release() {
  const ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}

bool FileDropTarget::KnownFolder() const noexcept { return folder_ && folder_->load() == 1; }

bool FileDropTarget::Welcome() const noexcept {
  try {
    return welcome && !paths_.empty() && welcome(paths_, KnownFolder());
  } catch (...) {
    return false;
  }
}

// A copy where the files are welcome and their source lets them be copied
// (`effect` comes with what it allows); else no drop.
bool FileDropTarget::Answer(DWORD* effect) const noexcept {
  if (effect == nullptr) return false;
  const bool copy = (*effect & DROPEFFECT_COPY) != 0 && Welcome();
  *effect = copy ? DROPEFFECT_COPY : DROPEFFECT_NONE;
  return copy;
}

HRESULT FileDropTarget::DragEnter(IDataObject* data, DWORD, POINTL, DWORD* effect) {
  try {
    paths_ = DraggedFiles(data);
  } catch (...) {
    paths_.clear();
  }
  folder_ = paths_.size() == 1 ? AskWhetherFolder(paths_[0]) : nullptr;
  Answer(effect);
  return S_OK;
}

// Asked again as the drag moves: a run may have ended, a folder come to be known.
HRESULT FileDropTarget::DragOver(DWORD, POINTL, DWORD* effect) {
  Answer(effect);
  return S_OK;
}

HRESULT FileDropTarget::DragLeave() {
  paths_.clear();
  folder_.reset();
  return S_OK;
}

// Files that are no welcome now are no drop; those whose folder is not known
// yet go on, to be refused by the drop's own message if they are one.
HRESULT FileDropTarget::Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) {
  if (paths_.empty()) {
    try {
      paths_ = DraggedFiles(data);
    } catch (...) {
    }
  }
  const bool taken = Answer(effect);
  if (taken && dropped) {
    try {
      dropped(std::move(paths_));
    } catch (...) {
      if (effect != nullptr) *effect = DROPEFFECT_NONE;
    }
  }
  DragLeave();
  return S_OK;
}

}  // namespace ap::ui
