/*
 * Computes SHA-256 through OpenSSL's EVP interface and writes it as hexadecimal text.
 * Sha256OfArchiveFile loads the whole file into memory, within the size limit of an archive, and
 * passes it to Sha256Text; in both an empty text stands for failure.
 */
#include "library/file_digest.h"

#include <openssl/evp.h>

#include <memory>
#include <vector>

#include "archive/archive_file.h"
#include "archive/folder_files.h"

namespace vs {

namespace {

struct DigestContextDeleter {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

}  // namespace

std::string Sha256Text(std::span<const std::uint8_t> bytes) {
    const std::unique_ptr<EVP_MD_CTX, DigestContextDeleter> context(EVP_MD_CTX_new());
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // The calls run in order and stop at the first failure; a context that could not be allocated
    // is caught first.
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1 ||
        EVP_DigestUpdate(context.get(), bytes.data(), bytes.size()) != 1 ||
        EVP_DigestFinal_ex(context.get(), digest, &length) != 1) {
        return {};
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * length);
    for (unsigned int i = 0; i < length; ++i) {
        // High half first: the byte 0xA7 becomes "a7".
        text.push_back(kHex[digest[i] >> 4]);
        text.push_back(kHex[digest[i] & 0x0F]);
    }
    return text;
}

FileDigest Sha256OfArchiveFile(const std::string& path) {
    FileDigest out;
    std::vector<std::uint8_t> bytes;
    std::uint64_t size = 0;
    // One byte more than an archive can have tells a longer file from one that fits.
    if (!ReadRegularFile(path, kMaxArchiveFile + 1, bytes, size) || bytes.size() != size ||
        size > kMaxArchiveFile) {
        return out;
    }
    // Set before hashing, so a length alone does not mean success; Ok() looks at the digest.
    out.length = size;
    out.sha256 = Sha256Text(bytes);
    return out;
}

}  // namespace vs
