// The platform's SHA-256: OpenSSL's libcrypto on Linux, the system's CNG
// (bcrypt.dll) on Windows. Vetted implementations, not one of our own.
#pragma once

#include <stdexcept>
#include <string_view>

#include "core/sha256.h"

namespace ap {

class SystemSha256 final : public Sha256 {
 public:
  SystemSha256();  // throws std::runtime_error when the platform offers none
  ~SystemSha256();
  SystemSha256(const SystemSha256&) = delete;
  SystemSha256& operator=(const SystemSha256&) = delete;

  Sha256Digest Hash(std::string_view bytes) const override;

 private:
  void* algorithm_ = nullptr;  // the algorithm, opened once for every thread: CNG's provider, OpenSSL's digest
};

}  // namespace ap
