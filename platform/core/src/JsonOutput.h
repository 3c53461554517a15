// Where JSON text goes: a sink (a FILE through a large buffer, a string, or text held in
// chunks) behind one buffered output.
#pragma once

#include "JsonText.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

namespace Halvoran::detail {

// The first and the last sizeof(Word) bytes of size (from sizeof(Word) to
// twice that) copied by two loads and two stores: together they cover them
// all, the middle twice.
template <class Word> void copyEnds(char* to, const char* from, std::size_t size) {
    Word head;
    Word tail;
    std::memcpy(&head, from, sizeof(Word));
    std::memcpy(&tail, from + size - sizeof(Word), sizeof(Word));
    std::memcpy(to, &head, sizeof(Word));
    std::memcpy(to + size - sizeof(Word), &tail, sizeof(Word));
}

// Copies size bytes to a place that does not overlap them. Most pieces of an
// item (a key, an id, a number) are short: up to 32 bytes they are moved
// without a call and without reading past their end.
inline void copyBytes(char* to, const char* from, std::size_t size) {
    struct Bytes16 {
        char bytes[16];
    };
    if (size > 32)
        std::memcpy(to, from, size);
    else if (size >= 16)
        copyEnds<Bytes16>(to, from, size);
    else if (size >= 8)
        copyEnds<std::uint64_t>(to, from, size);
    else if (size >= 4)
        copyEnds<std::uint32_t>(to, from, size);
    else
        for (std::size_t i = 0; i < size; ++i)
            to[i] = from[i];
}

// Where the bytes of Output go once its buffer is full: the one interface
// behind a document written to a FILE, into a string, or streamed into
// either or into held text (Halvoran::JsonTextSink).
class Sink {
public:
    virtual ~Sink() = default;
    // Takes the used bytes from the start of the buffer handed out last (none
    // before the first call) and hands out the next, of at least size bytes:
    // [begin, end). False when the bytes could not be taken or no buffer can
    // be had; Output then writes nothing more.
    virtual bool next(std::size_t used, std::size_t size, char*& begin, char*& end) = 0;
    // Takes the used bytes of the last buffer; false when they, or any
    // before them, could not be taken.
    virtual bool finish(std::size_t used) = 0;
};

// A FILE through a buffer of its own, which it empties when full.
class FileSink final : public Sink {
public:
    // bufferSize is at least Output::kMaxRoom.
    FileSink(std::FILE* file, std::size_t bufferSize)
        : m_file(file), m_size(bufferSize), m_buffer(new char[bufferSize]) {}
    bool next(std::size_t used, std::size_t, char*& begin, char*& end) override {
        if (!flush(used))
            return false;
        begin = m_buffer.get();
        end = begin + m_size;
        return true;
    }
    bool finish(std::size_t used) override { return flush(used); }

private:
    bool flush(std::size_t used) {
        if (used && !m_failed && std::fwrite(m_buffer.get(), 1, used, m_file) != used)
            m_failed = true;
        return !m_failed;
    }
    std::FILE* m_file;
    std::size_t m_size;
    std::unique_ptr<char[]> m_buffer;
    bool m_failed = false;
};

// A string, given the expected size at once and grown when that is passed.
class StringSink final : public Sink {
public:
    StringSink(std::string& text, std::uint64_t expected) : m_text(text) { text.resize(expected); }
    bool next(std::size_t used, std::size_t size, char*& begin, char*& end) override {
        m_used += used;
        try {
            m_text.resize(std::max(m_used + size, 2 * m_text.size()));
        } catch (const std::bad_alloc&) {
            return false;
        }
        begin = m_text.data() + m_used;
        end = m_text.data() + m_text.size();
        return true;
    }
    bool finish(std::size_t used) override {
        m_text.resize(m_used + used);
        return true;
    }

private:
    std::string& m_text;
    std::size_t m_used = 0;
};

// Writing stops at the first bytes the sink refuses. The buffer is the
// sink's: items are put together in it directly.
class Output {
public:
    // A document written whole goes out to a FILE through a buffer of a
    // megabyte; a stream, whose writes come between the building of the
    // rest, through a smaller one, which a small document does not fill out
    // (and whose untouched pages it never gets). Each buffer costs a FILE
    // stream two write(2): what fills the stream's own buffer, then the rest.
    static constexpr std::size_t kBufferSize = 1 << 20;
    static constexpr std::size_t kStreamBufferSize = 512 << 10;

    explicit Output(Sink& sink) : m_sink(sink) {
        if (!m_sink.next(0, 1, m_begin, m_end))
            m_failed = true;
        m_cur = m_begin;
    }

    void put(const char* bytes, std::size_t size) {
        if (static_cast<std::size_t>(m_end - m_cur) < size) {
            putSlow(bytes, size);
            return;
        }
        std::memcpy(m_cur, bytes, size);
        m_cur += size;
    }
    void put(char c) { put(&c, 1); }
    // Room for size bytes (at most kMaxRoom) at the returned place, which the
    // caller fills and ends with advance().
    static constexpr std::size_t kMaxRoom = 4096;
    char* room(std::size_t size) {
        if (static_cast<std::size_t>(m_end - m_cur) < size)
            nextBuffer(size);
        return m_cur;
    }
    void advance(char* end) { m_cur = end; }
    bool failed() const { return m_failed; }
    // Hands on what is buffered; false when the sink refused any of it.
    bool finish() {
        if (!m_failed && !m_sink.finish(static_cast<std::size_t>(m_cur - m_begin)))
            m_failed = true;
        m_cur = m_begin;
        return !m_failed;
    }

private:
    // After a failure the one buffer is used again and again, its bytes dropped.
    void nextBuffer(std::size_t size) {
        if (!m_failed &&
            !m_sink.next(static_cast<std::size_t>(m_cur - m_begin), size, m_begin, m_end))
            m_failed = true;
        if (m_failed && static_cast<std::size_t>(m_end - m_begin) < size) {
            m_begin = m_spare;
            m_end = m_begin + sizeof m_spare;
        }
        m_cur = m_begin;
    }
    void putSlow(const char* bytes, std::size_t size) {
        while (size) {
            if (m_cur == m_end)
                nextBuffer(1);
            const std::size_t part = std::min(size, static_cast<std::size_t>(m_end - m_cur));
            std::memcpy(m_cur, bytes, part);
            m_cur += part;
            bytes += part;
            size -= part;
        }
    }

    Sink& m_sink;
    char* m_begin = nullptr;
    char* m_cur = nullptr;
    char* m_end = nullptr;
    char m_spare[kMaxRoom]; // the buffer after a failure
    bool m_failed = false;
};

// A line end and the deepest indentation; a line at some level is its start.
constexpr char kLine[] = "\n                                                                ";
static_assert(sizeof kLine == kMaxIndent + 2);

} // namespace Halvoran::detail
