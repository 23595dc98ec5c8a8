#include "pending_file.h"

#include <chrono>
#include <thread>

#include "native_file.h"
#include "temporary_name.h"
#include "utf8_path.h"

namespace ap::platform {

namespace {

constexpr std::uint32_t kMostAttempts = 1000;
// A file that a running writer has open is written to all the time; one left
// alone this long is no one's, even if its writer's name and number were
// taken by a process elsewhere (a shared folder seen from two machines of
// the same name).
constexpr auto kLeftAloneFor = std::chrono::minutes(1);
constexpr auto kSharingRetryPeriod = std::chrono::seconds(1);
constexpr auto kSharingRetryPause = std::chrono::milliseconds(20);

}  // namespace

PendingFile::PendingFile(const std::filesystem::path& folder) {
  const std::filesystem::path place = AbsolutePath(folder);
  RemoveLeftTemporaryFiles(place);
  TemporaryName name = ThisProcessTemporaryName();
  for (;; ++name.attempt) {
    path_ = place / PathFromUtf8(FormatTemporaryName(name));
    ErrorCode error = 0;
    file_ = NativeFile::CreateNew(path_, error);
    if (file_) return;
    if (!NameTaken(error) || name.attempt + 1 == kMostAttempts) throw FileError(path_, error);
  }
}

PendingFile::~PendingFile() {
  file_.reset();
  if (!named_) RemoveFile(path_);
}

void PendingFile::Write(std::string_view bytes) { file_->Write(bytes); }

bool PendingFile::Commit(const std::filesystem::path& target, Existing existing) {
  const bool replace = existing == Existing::Replace;
  if (file_) {
    if (replace) file_->Sync();
    file_->Close();
    file_.reset();
  }
  const auto deadline = std::chrono::steady_clock::now() + kSharingRetryPeriod;
  for (;;) {
    const RenameResult result = RenameFile(path_, target, replace);
    switch (result.outcome) {
      case RenameOutcome::Done: named_ = true; return true;
      case RenameOutcome::NameTaken: return false;
      case RenameOutcome::SharingViolation:
        if (std::chrono::steady_clock::now() < deadline) {
          std::this_thread::sleep_for(kSharingRetryPause);
          continue;
        }
        throw FileError(target, result.error);
      case RenameOutcome::Failed: throw FileError(target, result.error);
    }
  }
}

void RemoveLeftTemporaryFiles(const std::filesystem::path& folder) noexcept {
  try {
    const TemporaryName self = ThisProcessTemporaryName();
    if (self.computer.empty()) return;  // without our own name, no file is known to be ours
    for (const std::string& fileName : NamesInFolder(folder, kTemporaryNamePrefix)) {
      const auto name = ParseTemporaryName(fileName);
      if (!name || name->system != self.system || name->computer != self.computer) continue;
      const std::filesystem::path path = folder / PathFromUtf8(fileName);
      std::error_code error;
      const auto written = std::filesystem::last_write_time(path, error);
      if (error || std::filesystem::file_time_type::clock::now() - written < kLeftAloneFor) continue;
      if (!ProcessRunning(name->process)) RemoveFile(path);
    }
  } catch (...) {
    // Tidying up is no part of the run: whatever fails, the run goes on.
  }
}

}  // namespace ap::platform
