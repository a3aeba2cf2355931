/*
 * Writes a file so that it replaces its target in one step. The constructor creates a new
 * temporary file beside the target, write buffers bytes into it, and commit flushes, syncs, closes
 * and renames it over the target. Every failure goes through fail, which calls discard to close
 * and delete the temporary file before throwing. The destructor also calls discard, so an object
 * dropped before commit leaves only the old target. A negative fd_ marks the file as closed, and
 * an empty temp_ marks that nothing is left to delete.
 */
#include "AtomicFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "Error.h"

namespace jetwrite {
namespace {

constexpr std::size_t kBufferSize = 1 << 16;

std::string describe(const std::filesystem::path& p) {
    return p.string();
}

// The name joins the process id, a counter within the process and the low 24 bits of the clock, so
// objects in one process, or processes writing beside the same target, get different names.
std::string uniqueSuffix() {
    static std::atomic<unsigned> counter{0};
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    char buf[64];
    std::snprintf(buf, sizeof buf, ".tmp%ld.%u.%llx", static_cast<long>(getpid()), counter++,
                  static_cast<unsigned long long>(ticks) & 0xFFFFFFull);
    return buf;
}

}  // namespace

AtomicFile::AtomicFile(std::filesystem::path target) : target_(std::move(target)) {
    if (target_.filename().empty())
        throw Error(
            {JW_TR("jetwriter",
                   "cannot write \"%1\": the name ends in a slash and names a folder, not a file"),
             {describe(target_)}});
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The temporary file sits in the target's folder, so the rename in commit stays within one
        // file system, where rename replaces the target in one step.
        temp_ = target_.parent_path() / ("." + target_.filename().string() + uniqueSuffix());
        // O_EXCL makes the open fail rather than take over a file that already has this name. Only
        // that failure (EEXIST) tries another name, up to 100 times; any other ends the loop.
        fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            buffer_.reserve(kBufferSize);
            return;
        }
        if (errno != EEXIST) break;
    }
    // errno is saved before temp_.clear() can change it.
    const int err = errno;
    temp_.clear();
    throw Error({JW_TR("jetwriter", "cannot create a file beside \"%1\""), {describe(target_)}},
                err);
}

AtomicFile::~AtomicFile() {
    discard();
}

void AtomicFile::write(std::string_view bytes) {
    if (fd_ < 0) throw Error("cannot write " + describe(target_) + ": file already closed");
    // Example: with 60000 bytes buffered, 10000 more would pass 65536, so the buffer is written
    // out first and the 10000 bytes start it again. A chunk of 65536 bytes or more bypasses the
    // buffer.
    if (buffer_.size() + bytes.size() > kBufferSize) flush();
    if (bytes.size() >= kBufferSize)
        writeAll(bytes);
    else
        buffer_.append(bytes);
}

void AtomicFile::flush() {
    writeAll(buffer_);
    buffer_.clear();
}

void AtomicFile::writeAll(std::string_view bytes) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        // write may take fewer bytes than asked; the loop goes on from where it stopped, and
        // retries after EINTR.
        const ssize_t n = ::write(fd_, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(JW_TR("jetwriter", "cannot write \"%1\""), errno);
        }
        // A write of zero bytes would loop forever, so it is taken as an I/O error.
        if (n == 0) fail(JW_TR("jetwriter", "cannot write \"%1\""), EIO);
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

void AtomicFile::commit() {
    if (fd_ < 0) throw Error("cannot write " + describe(target_) + ": file already closed");
    flush();
    // EINVAL means this file cannot be synced, and that is not taken as a failure.
    if (::fsync(fd_) != 0 && errno != EINVAL)
        fail(JW_TR("jetwriter", "cannot write \"%1\""), errno);
    const int fd = fd_;
    // fd_ is marked closed before close, so a failing close does not lead discard to close the
    // same descriptor again.
    fd_ = -1;
    if (::close(fd) != 0) fail(JW_TR("jetwriter", "cannot write \"%1\""), errno);
    if (::rename(temp_.c_str(), target_.c_str()) != 0)
        fail(JW_TR("jetwriter", "cannot put the new file in place at \"%1\""), errno);
    // After the rename the temporary name no longer exists; clearing it keeps the destructor from
    // unlinking anything.
    temp_.clear();
}

void AtomicFile::fail(const char* text, int err) {
    discard();
    throw Error({text, {describe(target_)}}, err);
}

void AtomicFile::discard() noexcept {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        temp_.clear();
    }
}

void writeFileAtomically(const std::filesystem::path& target, std::string_view bytes) {
    AtomicFile file(target);
    file.write(bytes);
    file.commit();
}

}  // namespace jetwrite
