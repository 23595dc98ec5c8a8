#include "native_file.h"

#include <windows.h>

#include <algorithm>

#include "core/parallel_conversion.h"
#include "utf8_path.h"

namespace ap::platform {

namespace {

// Paths past MAX_PATH are opened in the "\\?\" form.
std::wstring LongPathForm(const std::filesystem::path& path) {
  const std::wstring& text = path.native();
  // MAX_PATH counts the closing null, so 259 characters still fit the plain form. The prefix test
  // must precede the next one, because a prefixed path also starts with two backslashes.
  if (text.size() < MAX_PATH || text.starts_with(L"\\\\?\\")) return text;
  // The share's own two backslashes are dropped: \\server\share\f becomes \\?\UNC\server\share\f.
  if (text.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + text.substr(2);
  // C:\dir\f becomes \\?\C:\dir\f. A path such as C:dir stays as it is, since the prefix keeps
  // Windows from resolving relative parts.
  if (text.size() >= 3 && text[1] == L':' && text[2] == L'\\') return L"\\\\?\\" + text;
  return text;
}

bool Exists(const std::filesystem::path& path) {
  return GetFileAttributesW(LongPathForm(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

// Others may read the file while it is written (a virus scanner does), but
// neither write, delete nor rename it.
std::unique_ptr<NativeFile> NativeFile::CreateNew(const std::filesystem::path& path, ErrorCode& error) {
  win32::UniqueFile file(CreateFileW(LongPathForm(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    error = GetLastError();
    return nullptr;
  }
  return std::unique_ptr<NativeFile>(new NativeFile(path, std::move(file)));
}

NativeFile::~NativeFile() = default;

void NativeFile::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    // WriteFile counts in 32 bits, so large input goes out in pieces of at most 1 GiB: 2.5 GiB
    // takes three calls if each is written whole.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(handle_.get(), bytes.data(), chunk, &written, nullptr) || written == 0) {
      const DWORD error = GetLastError();
      // A call that succeeds but writes nothing may leave no error code; a full disk is then
      // reported.
      throw FileError(path_, error != ERROR_SUCCESS ? error : ERROR_HANDLE_DISK_FULL);
    }
    bytes.remove_prefix(written);
  }
}

void NativeFile::Sync() {
  if (!FlushFileBuffers(handle_.get())) throw FileError(path_, GetLastError());
}

void NativeFile::Close() {
  // The wrapper gives the handle up before it is closed, so the destructor does not close it a
  // second time when this throws.
  if (!CloseHandle(handle_.release())) throw FileError(path_, GetLastError());
}

std::filesystem::path AbsolutePath(const std::filesystem::path& path) {
  const wchar_t* given = path.empty() ? L"." : path.c_str();
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetFullPathNameW(given, static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0) return path;
    if (length < full.size()) return std::wstring_view(full.data(), length);
    full.resize(length);  // the room it asks for, its end included
  }
}

bool NameTaken(ErrorCode error) { return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS; }

RenameResult RenameFile(const std::filesystem::path& from, const std::filesystem::path& to, bool replace) {
  // Write-through makes the call return only once the move is on the disk, completing what Commit
  // began with Sync. Without the replace flag, an existing target makes the move fail.
  const DWORD flags = replace ? MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH : 0;
  if (MoveFileExW(LongPathForm(from).c_str(), LongPathForm(to).c_str(), flags)) return {RenameOutcome::Done, 0};
  // Read before Exists runs, whose own system call may overwrite the last error.
  const DWORD error = GetLastError();
  // A folder of that name refuses with "access denied".
  if (!replace && (NameTaken(error) || Exists(to))) return {RenameOutcome::NameTaken, error};
  // Tested after the taken name, so that a rename that keeps the existing file returns at once
  // instead of being retried for a name it cannot have.
  if (error == ERROR_SHARING_VIOLATION) return {RenameOutcome::SharingViolation, error};
  return {RenameOutcome::Failed, error};
}

void RemoveFile(const std::filesystem::path& path) noexcept { DeleteFileW(LongPathForm(path).c_str()); }

const ErrorCode kIsAFolder = ERROR_DIRECTORY;

// The first code comes from opening a file that another program does not share, the second from
// reading a range it has locked.
bool HeldByAnotherProgram(ErrorCode error) { return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION; }

namespace {

// Shared every way: a spreadsheet that has the file open for writing still
// lets it be read; only a program that refuses readers keeps it from us.
std::string ReadUpTo(const std::filesystem::path& path, std::size_t most, const std::atomic<bool>* stop) {
  const std::wstring name = LongPathForm(path);
  const DWORD attributes = GetFileAttributesW(name.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) throw FileError(path, kIsAFolder);
  const win32::UniqueFile file(CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                           nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file) throw FileError(path, GetLastError());
  // Room for the whole file and a byte more, where its end shows: made once,
  // grown only when the file turns out longer than it was; filled in place.
  // Between two looks at the stop: a disk that gives half a megabyte a
  // second still lets a stop through within half a second. Reading the
  // whole file in such pieces is as fast here as in larger ones.
  constexpr std::size_t kPiece = std::size_t{256} << 10;
  LARGE_INTEGER size = {};
  const std::size_t expected = GetFileSizeEx(file.get(), &size) ? static_cast<std::size_t>(size.QuadPart) + 1 : kPiece;
  std::string bytes(std::min(expected, most), '\0');
  std::size_t filled = 0;
  for (;;) {
    if (stop != nullptr && stop->load()) throw ConversionStopped();
    if (filled == bytes.size()) {
      if (filled >= most) break;
      bytes.resize(std::min(most, filled + std::max(kPiece, filled / 2)));
    }
    DWORD read = 0;
    const auto want = static_cast<DWORD>(std::min(kPiece, bytes.size() - filled));
    if (!ReadFile(file.get(), bytes.data() + filled, want, &read, nullptr)) {
      const DWORD error = GetLastError();
      if (error != ERROR_BROKEN_PIPE) throw FileError(path, error);
      read = 0;  // a pipe whose writer is done ends there, as a file does
    }
    if (read == 0) break;
    filled += read;
  }
  bytes.resize(filled);
  return bytes;
}

}  // namespace

std::string ReadWholeFile(const std::filesystem::path& path, const std::atomic<bool>* stop) {
  return ReadUpTo(path, std::string().max_size(), stop);
}

std::string ReadFileStart(const std::filesystem::path& path, std::size_t most) { return ReadUpTo(path, most, nullptr); }

std::vector<std::string> NamesInFolder(const std::filesystem::path& folder, std::string_view prefix) {
  std::vector<std::string> names;
  const std::filesystem::path pattern = folder / PathFromUtf8(std::string(prefix) + "*");
  WIN32_FIND_DATAW entry;
  const win32::UniqueFindHandle search(
      FindFirstFileExW(LongPathForm(pattern).c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr, 0));
  // A folder without a match also ends here, as the search then yields no handle.
  if (!search) return names;
  // The first match is already in `entry` when the search opens, so it is stored before the next
  // is asked for.
  do {
    names.push_back(Utf8OfPath(entry.cFileName));
  } while (FindNextFileW(search.get(), &entry));
  return names;
}

}  // namespace ap::platform
