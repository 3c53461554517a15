// Where JSON text goes: a FILE through a large buffer, or a string.
#pragma once

#include "JsonText.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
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

// Writing to a FILE stops at the first failed write.
class Output {
public:
    // A document written whole goes out through a buffer of a megabyte; a
    // stream, whose writes come between the building of the rest, through a
    // smaller one, which a small document does not fill out.
    static constexpr std::size_t kBufferSize = 1 << 20;
    static constexpr std::size_t kStreamBufferSize = 128 << 10;

    explicit Output(std::FILE* file, std::size_t bufferSize = kBufferSize)
        : m_file(file), m_buffer(new char[bufferSize]), m_begin(m_buffer.get()), m_cur(m_begin),
          m_end(m_begin + bufferSize) {}
    // Writes into text, which is given the expected size at once.
    Output(std::string& text, std::uint64_t expected) : m_text(&text) {
        text.resize(expected);
        m_begin = m_cur = text.data();
        m_end = m_begin + text.size();
    }

    void put(const char* bytes, std::size_t size) {
        if (static_cast<std::size_t>(m_end - m_cur) < size) {
            putSlow(bytes, size);
            return;
        }
        std::memcpy(m_cur, bytes, size);
        m_cur += size;
    }
    void put(char c) {
        if (m_cur == m_end) {
            putSlow(&c, 1);
            return;
        }
        *m_cur++ = c;
    }
    // Room for size bytes (at most the buffer's size when writing to a FILE)
    // at the returned place, which the caller fills and ends with advance().
    char* room(std::size_t size) {
        if (static_cast<std::size_t>(m_end - m_cur) < size)
            makeRoom(size);
        return m_cur;
    }
    void advance(char* end) { m_cur = end; }
    bool failed() const { return m_failed; }
    // Writes out what is buffered; false when a write failed.
    bool finish() {
        if (m_text)
            m_text->resize(static_cast<std::size_t>(m_cur - m_begin));
        else
            flush();
        return !m_failed;
    }

private:
    void flush() {
        const auto used = static_cast<std::size_t>(m_cur - m_begin);
        if (used && !m_failed && std::fwrite(m_begin, 1, used, m_file) != used)
            m_failed = true;
        m_cur = m_begin;
    }
    // Grows the string to hold size more bytes, or empties the buffer into
    // the FILE.
    void makeRoom(std::size_t size) {
        if (m_text) {
            const auto used = static_cast<std::size_t>(m_cur - m_begin);
            m_text->resize(std::max(used + size, 2 * m_text->size()));
            m_begin = m_text->data();
            m_cur = m_begin + used;
            m_end = m_begin + m_text->size();
        } else {
            flush();
        }
    }
    void putSlow(const char* bytes, std::size_t size) {
        makeRoom(size);
        if (!m_text && size >= static_cast<std::size_t>(m_end - m_begin)) {
            if (!m_failed && std::fwrite(bytes, 1, size, m_file) != size)
                m_failed = true;
            return;
        }
        std::memcpy(m_cur, bytes, size);
        m_cur += size;
    }

    std::FILE* m_file = nullptr;
    std::string* m_text = nullptr;
    std::unique_ptr<char[]> m_buffer;
    char* m_begin;
    char* m_cur;
    char* m_end;
    bool m_failed = false;
};

// A line end and the deepest indentation; a line at some level is its start.
constexpr char kLine[] = "\n                                                                ";
static_assert(sizeof kLine == kMaxIndent + 2);

} // namespace Halvoran::detail
