/*
 * Hashes through one algorithm object that the constructor obtains, Hash only reads and the
 * destructor gives back. A failure at either step becomes a std::runtime_error, so a caller never
 * receives an unfilled digest.
 */
#include "system_sha256.h"

#ifdef _WIN32
#include <windows.h>
#include <bcrypt.h>
#else
#include <openssl/evp.h>
#endif

#include <string>

namespace ap {

#ifdef _WIN32

namespace {

// Prints the status as eight hex digits, the form in which NTSTATUS values are listed: -1073741816
// becomes 0xC0000008.
[[noreturn]] void Fail(const char* what, NTSTATUS status) {
  char code[16];
  wsprintfA(code, "0x%08lX", static_cast<unsigned long>(status));
  throw std::runtime_error(std::string("SHA-256 from the system failed: ") + what + " returned " + code);
}

}  // namespace

SystemSha256::SystemSha256() {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  const NTSTATUS status = BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0);
  // A constructor that throws runs no destructor, so no handle that failed to open is ever closed.
  if (!BCRYPT_SUCCESS(status)) Fail("BCryptOpenAlgorithmProvider", status);
  algorithm_ = algorithm;
}

SystemSha256::~SystemSha256() { BCryptCloseAlgorithmProvider(static_cast<BCRYPT_ALG_HANDLE>(algorithm_), 0); }

// An algorithm handle serves several threads at once; each call hashes alone.
Sha256Digest SystemSha256::Hash(std::string_view bytes) const {
  Sha256Digest digest;
  // The null and 0 after the handle are the place of an HMAC key: without one this is the plain
  // hash.
  const NTSTATUS status =
      BCryptHash(static_cast<BCRYPT_ALG_HANDLE>(algorithm_), nullptr, 0,
                 reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data())), static_cast<ULONG>(bytes.size()),
                 digest.data(), static_cast<ULONG>(digest.size()));
  if (!BCRYPT_SUCCESS(status)) Fail("BCryptHash", status);
  return digest;
}

#else

// The digest is fetched once: a lookup per value (as SHA256() makes it) costs
// more than hashing a phone number.
SystemSha256::SystemSha256() : algorithm_(EVP_MD_fetch(nullptr, "SHA256", nullptr)) {
  if (algorithm_ == nullptr) throw std::runtime_error("SHA-256 is not available from OpenSSL");
}

SystemSha256::~SystemSha256() { EVP_MD_free(static_cast<EVP_MD*>(algorithm_)); }

Sha256Digest SystemSha256::Hash(std::string_view bytes) const {
  Sha256Digest digest;
  // The null after the output declines the digest's length, which SHA-256 fixes at 32 bytes.
  if (!EVP_Digest(bytes.data(), bytes.size(), digest.data(), nullptr, static_cast<EVP_MD*>(algorithm_), nullptr)) {
    throw std::runtime_error("SHA-256 from OpenSSL failed");
  }
  return digest;
}

#endif

}  // namespace ap
