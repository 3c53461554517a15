// ACL_String: shared, reference-counted text blocks in the host allocator, and
// the case-insensitive equality and hash of the name cache.
#include <telmur/Module.h>

#include <highwayhash/sip_hash.h>

#include <cstring>
#include <iterator>

namespace {

// Lower-case letter of each code point U+0080..U+07FF.
constexpr std::uint16_t s_lowerCase[] = {
#include "base/LowerCaseTable.inc"
};
static_assert(std::size(s_lowerCase) == 0x800 - 0x80);

// The count and the terminating zero around the text.
constexpr std::size_t s_blockOverhead = sizeof(std::uint32_t) + 1;

ACL_String::Block* allocateBlock(const char* chars, std::size_t n) {
    if (n > SIZE_MAX - s_blockOverhead)
        return nullptr;
    auto* block = static_cast<ACL_String::Block*>(BaseDLL::FastMalloc(n + s_blockOverhead));
    if (!block)
        return nullptr;
    block->count = 1;
    char* text = block->text;
    std::memcpy(text, chars, n);
    text[n] = '\0';
    return block;
}

// One unit of the case-insensitive walk, told by its lead byte alone: 1 to 127 is one ASCII
// byte, a lead below 0xE0 starts a unit of two bytes and a lead from 0xE0 one of three, whatever
// the bytes after it are (a four-byte character is a unit of three bytes and one of two; a
// stray continuation byte leads a unit of two). A unit that would run past the terminating zero
// ends there: its missing bytes count as zero and the zero itself is never passed.
enum class UnitKind { End, Ascii, TwoByte, ThreeByte };

struct Unit {
    UnitKind kind;
    unsigned value; // ASCII: lower-cased byte; two-byte: lower-cased code point;
                    // three-byte: code point
    unsigned size;  // bytes taken
};

unsigned lowerAscii(unsigned c) {
    return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}

// Code points below U+0080 (a lead of 0x80 to 0x81, or a second byte that is no continuation
// byte) keep their value.
unsigned lowerTwoByte(unsigned codePoint) {
    return codePoint < 0x80 ? codePoint : s_lowerCase[codePoint - 0x80];
}

Unit nextUnit(const unsigned char* p) {
    const unsigned lead = p[0];
    if (lead == 0)
        return {UnitKind::End, 0, 0};
    if (lead < 0x80)
        return {UnitKind::Ascii, lowerAscii(lead), 1};
    const unsigned length = lead < 0xE0 ? 2 : 3;
    unsigned codePoint = lead & 0x1Fu;
    unsigned size = 1;
    for (; size < length; ++size) {
        // A byte after the zero is never read: the missing bytes count as zero.
        const unsigned c = p[size];
        if (c == 0)
            break;
        codePoint = (codePoint << 6) | (c & 0x3Fu);
    }
    codePoint <<= 6 * (length - size);
    if (length == 2)
        return {UnitKind::TwoByte, lowerTwoByte(codePoint), size};
    return {UnitKind::ThreeByte, codePoint, size};
}

const unsigned char* bytesOf(const char* s) {
    return reinterpret_cast<const unsigned char*>(s ? s : "");
}

} // namespace

ACL_String::ACL_String(const char* chars)
    : m_block(chars ? allocateBlock(chars, std::strlen(chars)) : nullptr) {}

ACL_String::ACL_String(const char* chars, std::size_t n)
    : m_block(chars ? allocateBlock(chars, n) : nullptr) {}

ACL_String::ACL_String(const ACL_String& other) noexcept : m_block(other.m_block) {
    if (m_block)
        ++m_block->count;
}

ACL_String& ACL_String::operator=(const ACL_String& other) noexcept {
    Block* old = m_block;
    m_block = other.m_block;
    if (m_block)
        ++m_block->count;
    if (old && --old->count == 0)
        BaseDLL::FastFree(old);
    return *this;
}

ACL_String& ACL_String::operator=(ACL_String&& other) noexcept {
    if (this != &other) {
        Block* old = m_block;
        m_block = other.m_block;
        other.m_block = nullptr;
        if (old && --old->count == 0)
            BaseDLL::FastFree(old);
    }
    return *this;
}

ACL_String::~ACL_String() {
    if (m_block && --m_block->count == 0)
        BaseDLL::FastFree(m_block);
}

std::size_t ACL_String::length() const noexcept {
    return m_block ? std::strlen(m_block->text) : 0;
}

bool operator==(const ACL_String& a, const ACL_String& b) noexcept {
    if (a.m_block == b.m_block)
        return true;
    if (!a.m_block || !b.m_block)
        return false;
    return std::strcmp(a.m_block->text, b.m_block->text) == 0;
}

bool ACL_String::equalsIgnoreCase(const char* a, const char* b) noexcept {
    const unsigned char* p = bytesOf(a);
    const unsigned char* q = bytesOf(b);
    for (;;) {
        const Unit u = nextUnit(p);
        const Unit v = nextUnit(q);
        if (u.kind != v.kind || u.value != v.value)
            return false;
        if (u.kind == UnitKind::End)
            return true;
        p += u.size;
        q += v.size;
    }
}

unsigned ACL_String::hashIgnoreCase(const char* s) noexcept {
    constexpr unsigned buckets = 101;
    unsigned h = 0;
    const unsigned char* p = bytesOf(s);
    for (Unit u = nextUnit(p); u.kind != UnitKind::End; p += u.size, u = nextUnit(p)) {
        switch (u.kind) {
        case UnitKind::Ascii:
            h = (h * 64 + u.value) % buckets;
            break;
        case UnitKind::TwoByte:
            h = (h + u.value) % buckets;
            break;
        case UnitKind::ThreeByte:
            // The lead's five and the second byte's six low bits, times 64, plus the third
            // byte whole, which for a continuation byte is the code point plus 0x80. A third
            // byte that is missing or no continuation byte counts by its six low bits as in
            // the equality, so that equal names always share a bucket.
            h = (h + u.value + 0x80) % buckets;
            break;
        case UnitKind::End:
            break;
        }
    }
    return h;
}

bool ACL_String::equalsIgnoreCase(const ACL_String& a, const ACL_String& b) noexcept {
    return a.m_block == b.m_block || equalsIgnoreCase(a.chars(), b.chars());
}

unsigned ACL_String::hashIgnoreCase(const ACL_String& s) noexcept {
    return hashIgnoreCase(s.chars());
}

std::uint64_t ACL_String::keyedHashIgnoreCase(const ACL_String& s,
                                              const std::uint64_t (&key)[2]) noexcept {
    // Each unit as 32 bits, its kind above its value, two units to a packet.
    using State = highwayhash::SipHash13State;
    const State::Key stateKey = {key[0], key[1]};
    State state(stateKey);
    char packet[State::kPacketSize];
    std::size_t filled = 0;
    std::uint64_t total = 0;
    const unsigned char* p = bytesOf(s.chars());
    for (Unit u = nextUnit(p); u.kind != UnitKind::End; p += u.size, u = nextUnit(p)) {
        const std::uint32_t code = (static_cast<std::uint32_t>(u.kind) << 24) | u.value;
        std::memcpy(packet + filled, &code, sizeof(code));
        filled += sizeof(code);
        total += sizeof(code);
        if (filled == sizeof(packet)) {
            state.Update(packet);
            filled = 0;
        }
    }
    highwayhash::PaddedUpdate(total, packet, filled, &state);
    return state.Finalize();
}
