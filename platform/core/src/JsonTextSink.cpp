// Compact JSON text held in chunks, and written out as it is or re-indented. The
// indentation is the stream's own: an item starts on a new line indented one
// level deeper than its container, a container with items closes on a line of
// its own, an empty one stays "{}" or "[]", and a key is followed by ": ".
#include "JsonOutput.h"

#include <Halvoran/HostAPI.h>

#include <vector>

namespace Halvoran {

namespace {

constexpr std::size_t kChunkSize = 1 << 20;

} // namespace

// The chunks in order; each holds its used bytes from its start.
struct JsonTextSink::Impl final : detail::Sink {
    struct Chunk {
        std::unique_ptr<char[]> bytes;
        std::size_t used = 0;
    };
    std::vector<Chunk> chunks;

    bool next(std::size_t used, std::size_t size, char*& begin, char*& end) override {
        if (!chunks.empty())
            chunks.back().used += used;
        // The rest of the last chunk while it holds size bytes (Output asks
        // for a few kilobytes at most), else a new chunk.
        if (chunks.empty() || kChunkSize - chunks.back().used < size) {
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
        begin = chunks.back().bytes.get() + chunks.back().used;
        end = chunks.back().bytes.get() + kChunkSize;
        return true;
    }
    bool finish(std::size_t used) override {
        if (!chunks.empty())
            chunks.back().used += used;
        return true;
    }

    // Calls put(bytes, size) with the text in order, indented when asked.
    template <class Put> bool forEachPiece(bool indented, Put&& put) const;
};

template <class Put> bool JsonTextSink::Impl::forEachPiece(bool indented, Put&& put) const {
    if (!indented) {
        for (const Chunk& chunk : chunks)
            if (chunk.used && !put(chunk.bytes.get(), chunk.used))
                return false;
        return true;
    }
    // Re-indents into a buffer of its own. Outside strings compact text holds
    // only brackets, commas, colons and the bytes of numbers and literals.
    std::unique_ptr<char[]> buffer(new char[kChunkSize]);
    char* out = buffer.get();
    char* const end = out + kChunkSize - (detail::kMaxIndent + 8);
    std::size_t level = 0;
    bool inString = false;
    bool escaped = false;
    bool opened = false; // the byte before was an opening bracket
    auto line = [&](std::size_t depth) {
        const std::size_t n = 1 + detail::indentOf(depth);
        std::memcpy(out, detail::kLine, n);
        out += n;
    };
    for (const Chunk& chunk : chunks) {
        const char* in = chunk.bytes.get();
        const char* const inEnd = in + chunk.used;
        while (in < inEnd) {
            if (out >= end) {
                if (!put(buffer.get(), static_cast<std::size_t>(out - buffer.get())))
                    return false;
                out = buffer.get();
            }
            const char c = *in++;
            if (inString) {
                *out++ = c;
                if (escaped)
                    escaped = false;
                else if (c == '\\')
                    escaped = true;
                else if (c == '"')
                    inString = false;
                continue;
            }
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
    }
    return out == buffer.get() || put(buffer.get(), static_cast<std::size_t>(out - buffer.get()));
}

JsonTextSink::JsonTextSink() : impl_(std::make_unique<Impl>()) {}

JsonTextSink::~JsonTextSink() = default;

detail::Sink& JsonTextSink::sink() {
    return *impl_;
}

std::uint64_t JsonTextSink::size() const {
    std::uint64_t total = 0;
    for (const Impl::Chunk& chunk : impl_->chunks)
        total += chunk.used;
    return total;
}

bool JsonTextSink::writeTo(std::FILE* out, bool indented) const {
    if (!out)
        return false;
    try {
        return impl_->forEachPiece(indented, [out](const char* bytes, std::size_t size) {
            return std::fwrite(bytes, 1, size, out) == size;
        });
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
