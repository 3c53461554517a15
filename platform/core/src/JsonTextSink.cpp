// Compact JSON text held in chunks, moved to a temporary file once it passes what is
// held in memory, and written out as it is or re-indented. The indentation is the
// stream's own: an item starts on a new line indented one level deeper than its
// container, a container with items closes on a line of its own, an empty one stays
// "{}" or "[]", and a key is followed by ": ".
#include "JsonOutput.h"

#include <Halvoran/HostAPI.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <vector>

#include <fcntl.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <pthread.h>
#include <unistd.h>

namespace Halvoran {

namespace {

constexpr std::size_t kChunkSize = 1 << 20;

// A temporary file in folder that no name leads to: made without one where the file
// system can, else made under a name that cannot be guessed and unlinked at once,
// with every signal held back between the two so that no handler or stop finds it
// named. -1 with errno set when it cannot be made.
int unnamedFile(const std::string& folder) {
#ifdef O_TMPFILE
    const int unnamed = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (unnamed >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
        return unnamed;
#endif
    std::string pattern = folder + "/telmur-json.XXXXXX";
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    const int error = errno;
    if (fd >= 0)
        ::unlink(pattern.c_str());
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    errno = error;
    return fd;
}

// Writes every byte; the errno of the first failure, 0 when none.
int writeAll(int fd, const char* bytes, std::size_t size) {
    while (size) {
        const ssize_t wrote = ::write(fd, bytes, size);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return wrote < 0 ? errno : EIO;
        bytes += wrote;
        size -= static_cast<std::size_t>(wrote);
    }
    return 0;
}

} // namespace

// The text in order: first what the temporary file holds, then the chunks, each with
// its used bytes from its start.
struct JsonTextSink::Impl final : detail::Sink {
    struct Chunk {
        std::unique_ptr<char[]> bytes;
        std::size_t used = 0;
    };
    std::vector<Chunk> chunks;
    std::string folder; // where the temporary file goes; empty: none
    std::uint64_t holdInMemory;
    int fd = -1;              // the temporary file, once made
    std::uint64_t inFile = 0; // the bytes it holds
    int error = 0;

    Impl(std::string folder, std::uint64_t hold) : folder(std::move(folder)), holdInMemory(hold) {}
    ~Impl() override {
        if (fd >= 0)
            ::close(fd);
    }

    // Moves every chunk's bytes to the temporary file (made first), keeping the
    // first chunk's memory, emptied, for what comes next; false when that fails.
    bool moveToFile() {
        if (fd < 0 && (fd = unnamedFile(folder)) < 0) {
            error = errno;
            return false;
        }
        for (const Chunk& chunk : chunks) {
            if ((error = writeAll(fd, chunk.bytes.get(), chunk.used)) != 0)
                return false;
            inFile += chunk.used;
        }
        chunks.resize(1);
        chunks.front().used = 0;
        return true;
    }

    bool next(std::size_t used, std::size_t size, char*& begin, char*& end) override {
        if (!chunks.empty())
            chunks.back().used += used;
        // The rest of the last chunk while it holds size bytes (Output asks for a
        // few kilobytes at most), else the room of the chunks moved to the file, or
        // a new chunk.
        if (chunks.empty() || kChunkSize - chunks.back().used < size) {
            const bool toFile =
                !folder.empty() && !chunks.empty() && size <= kChunkSize &&
                (fd >= 0 || std::uint64_t{chunks.size()} * kChunkSize >= holdInMemory);
            if (toFile) {
                if (!moveToFile())
                    return false;
            } else {
                const std::size_t capacity = std::max(kChunkSize, size);
                try {
                    chunks.push_back({std::unique_ptr<char[]>(new char[capacity]), 0});
                } catch (const std::bad_alloc&) {
                    return false;
                }
                begin = chunks.back().bytes.get();
                end = begin + capacity;
                return true;
            }
        }
        begin = chunks.back().bytes.get() + chunks.back().used;
        end = chunks.back().bytes.get() + kChunkSize;
        return true;
    }
    bool finish(std::size_t used) override {
        if (!chunks.empty())
            chunks.back().used += used;
        return true;
    }

    // Calls piece(bytes, size) with the text held, in order, from the byte from of
    // the file on; false when reading the file back fails or piece answers false.
    template <class Piece> bool forEachHeld(Piece&& piece, std::uint64_t from = 0) const;
    // Moves the bytes of the file into the pipe without reading them, as far as
    // that goes; answers how far.
    std::uint64_t spliceInto(int pipe) const {
        loff_t at = 0;
        while (static_cast<std::uint64_t>(at) < inFile) {
            const ssize_t moved = ::splice(
                fd, &at, pipe, nullptr,
                static_cast<std::size_t>(inFile - static_cast<std::uint64_t>(at)), SPLICE_F_MORE);
            if (moved < 0 && errno == EINTR)
                continue;
            if (moved <= 0)
                break;
        }
        return static_cast<std::uint64_t>(at);
    }
    // Calls put(bytes, size) with the text in order, indented when asked.
    template <class Put> bool forEachPiece(bool indented, Put&& put) const;
};

template <class Piece>
bool JsonTextSink::Impl::forEachHeld(Piece&& piece, std::uint64_t from) const {
    if (from < inFile) {
        std::unique_ptr<char[]> buffer(new char[kChunkSize]);
        for (std::uint64_t at = from; at < inFile;) {
            const std::size_t part =
                static_cast<std::size_t>(std::min<std::uint64_t>(kChunkSize, inFile - at));
            const ssize_t got = ::pread(fd, buffer.get(), part, static_cast<off_t>(at));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0) {
                if (got == 0)
                    errno = EIO; // the file is shorter than what was written
                return false;
            }
            if (!piece(buffer.get(), static_cast<std::size_t>(got)))
                return false;
            at += static_cast<std::uint64_t>(got);
        }
    }
    for (const Chunk& chunk : chunks)
        if (chunk.used && !piece(chunk.bytes.get(), chunk.used))
            return false;
    return true;
}

namespace {

// A line end and more than the deepest indentation, copied whole as a block of
// fixed size (no call, whatever the depth); the line is as long as its depth.
constexpr std::size_t kLineBlock = 80;
static_assert(kLineBlock >= 1 + detail::kMaxIndent);
constexpr std::array<char, kLineBlock> kLineSpaces = [] {
    std::array<char, kLineBlock> line{};
    line[0] = '\n';
    for (std::size_t i = 1; i < kLineBlock; ++i)
        line[i] = ' ';
    return line;
}();

// Re-indents compact text given to it in pieces, into a buffer of its own that
// it hands to put(bytes, size) when full. Outside strings compact text holds
// only brackets, commas, colons and the bytes of numbers and literals. Its
// state lives in locals while a piece is read, so that the bytes it stores do
// not make the compiler read it back from memory after each one.
template <class Put> class Reindenter {
public:
    explicit Reindenter(Put& put) : m_put(put), m_buffer(new char[kChunkSize]) {
        m_out = m_buffer.get();
    }

    bool feed(const char* in, std::size_t size);
    bool finish() {
        const std::size_t used = static_cast<std::size_t>(m_out - m_buffer.get());
        return !used || m_put(m_buffer.get(), used);
    }

private:
    Put& m_put;
    std::unique_ptr<char[]> m_buffer;
    char* m_out;
    std::size_t m_level = 0;
    bool m_inString = false;
    bool m_escaped = false;
    bool m_opened = false; // the byte before was an opening bracket
};

template <class Put> bool Reindenter<Put>::feed(const char* in, std::size_t size) {
    char* const begin = m_buffer.get();
    // Past end, the buffer still holds a whole block of a line and a few
    // bytes more.
    char* const end = begin + kChunkSize - (kLineBlock + 48);
    char* out = m_out;
    std::size_t level = m_level;
    bool inString = m_inString;
    bool escaped = m_escaped;
    bool opened = m_opened;
    auto line = [&out](std::size_t depth) {
        std::memcpy(out, kLineSpaces.data(), kLineBlock);
        out += 1 + detail::indentOf(depth);
    };
    const char* const inEnd = in + size;
    bool ok = true;
    while (in < inEnd) {
        if (out >= end) {
            if (!(ok = m_put(begin, static_cast<std::size_t>(out - begin))))
                break;
            out = begin;
        }
        if (inString) {
            if (escaped) {
                *out++ = *in++;
                escaped = false;
                continue;
            }
#if defined(__SSE2__)
            // Sixteen bytes copied at once, kept up to the first that ends the
            // string or escapes.
            if (inEnd - in >= 16) {
                const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
                const auto found = static_cast<unsigned>(
                    _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')),
                                                   _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\')))));
                const unsigned run = found ? static_cast<unsigned>(__builtin_ctz(found)) : 16;
                in += run;
                out += run;
                if (!found)
                    continue;
            }
#endif
            const char c = *in++;
            *out++ = c;
            if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        const char c = *in++;
        if (opened) {
            opened = false;
            if (c == '}' || c == ']') {
                *out++ = c;
                --level;
                continue;
            }
            line(level);
        }
        switch (c) {
        case '{':
        case '[':
            *out++ = c;
            ++level;
            opened = true;
            break;
        case '}':
        case ']':
            --level;
            line(level);
            *out++ = c;
            break;
        case ',':
            *out++ = ',';
            line(level);
            break;
        case ':':
            *out++ = ':';
            *out++ = ' ';
            break;
        case '"':
            *out++ = c;
            inString = true;
            break;
        default:
            *out++ = c;
            break;
        }
    }
    m_out = out;
    m_level = level;
    m_inString = inString;
    m_escaped = escaped;
    m_opened = opened;
    return ok;
}

} // namespace

template <class Put> bool JsonTextSink::Impl::forEachPiece(bool indented, Put&& put) const {
    if (!indented)
        return forEachHeld(put);
    Reindenter<Put> reindent(put);
    return forEachHeld(
               [&reindent](const char* in, std::size_t size) { return reindent.feed(in, size); }) &&
           reindent.finish();
}

JsonTextSink::JsonTextSink(std::string folder, std::uint64_t holdInMemory)
    : impl_(std::make_unique<Impl>(std::move(folder), holdInMemory)) {}

JsonTextSink::~JsonTextSink() = default;

detail::Sink& JsonTextSink::sink() {
    return *impl_;
}

std::uint64_t JsonTextSink::size() const {
    std::uint64_t total = impl_->inFile;
    for (const Impl::Chunk& chunk : impl_->chunks)
        total += chunk.used;
    return total;
}

const std::string& JsonTextSink::folder() const {
    return impl_->folder;
}

int JsonTextSink::fileError() const {
    return impl_->error;
}

bool JsonTextSink::writeTo(std::FILE* out, bool indented, int pipe) const {
    if (!out)
        return false;
    const auto put = [out](const char* bytes, std::size_t size) {
        return std::fwrite(bytes, 1, size, out) == size;
    };
    try {
        if (indented || pipe < 0 || !impl_->inFile)
            return impl_->forEachPiece(indented, put);
        // What is in the file goes into the pipe as it is; whatever that does not
        // move (a pipe that refuses it, a system without splice) is written as the
        // rest is, and fails as a write fails.
        if (std::fflush(out) != 0)
            return false;
        return impl_->forEachHeld(put, impl_->spliceInto(pipe));
    } catch (const std::bad_alloc&) {
        return false;
    }
}

std::string JsonTextSink::toString(bool indented) const {
    std::string text;
    impl_->forEachPiece(indented, [&text](const char* bytes, std::size_t size) {
        text.append(bytes, size);
        return true;
    });
    return text;
}

} // namespace Halvoran
